// Insert > Wave File and the wave chooser with its preview hook.
#include "audio/files/insertwave.h"
#include <windowsx.h>
#include <commdlg.h>
#include <dlgs.h>
#include <mmsystem.h>
#include <string.h>
#include "orvutil.h"
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "app/hooks.h"
#include "core/trackhelp.h"
#include "app/controlbar/controlbar.h"
#include "app/frame/frame.h"
#include "core/song.h"
#include "core/songfile.h"
#include "core/eventedit.h"
#include "core/transport/transport.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"

// Brings a wave file into the song as one or two audio events at the current time, through a file
// chooser that can play the file first. InsertWaveFile makes two empty events, ChooseAndImportWave
// runs the dialog and has them filled, and after that the tracks, clips and ports are touched. The
// chooser's checkbox sets this flag, which outlives the dialog and decides whether the right event
// is given to the import at all. A right event without duration means, for naming as for
// inserting, that the left one stands alone.
BOOL g_bStereoSplit = TRUE;

// the preview device "wave" is open and playing
static BOOL s_bPreviewPlaying;

void WaveNameFromTitle(LPCSTR pszTitle, LPSTR pszName, int cchName)
{
    if (cchName <= 0)
        return;
    int n = 0;
    for (; pszTitle[n] && pszTitle[n] != '.' && n < cchName - 1; n++)
        pszName[n] = pszTitle[n];
    pszName[n] = 0;
    CharLowerBuff(pszName, (DWORD)n);
    if (n)
        CharUpperBuff(pszName, 1);
}

// Checks the kind and the pointer, since an event can be of the audio kind and still hold no audio
// event, as when MakeAudioEvent runs out of memory.
static BOOL IsAudioEvent(const CEVENT* p)
{
    return p && p->GETKIND() == EVK_AUDIO && p->GETAUDEVENT();
}

BOOL ImportWaveInto(CEVENT* pLeft, CEVENT* pRight, LPCSTR pszPath, LPCSTR pszTitle)
{
    // Both events are checked before the import, so a bad right event does not leave the left one
    // filled.
    if (!IsAudioEvent(pLeft) || (pRight && !IsAudioEvent(pRight)))
        return FALSE;
    CAUDEVENT* pL = pLeft->GETAUDEVENT();
    CAUDEVENT* pR = pRight ? pRight->GETAUDEVENT() : NULL;
    if (!pL->IMPORTRIFFWAVE(pszPath, pR, 0))
        return FALSE;
    char szName[CAUDEVENT::DESCMAX + 1], szDesc[CAUDEVENT::DESCMAX + 1];
    // One character less than the buffer allows, to leave room for the digit: at most DESCMAX - 1
    // characters, the digit and the null fill szDesc exactly.
    WaveNameFromTitle(pszTitle, szName, sizeof szName - 1);
    // The right event has a duration only if the import put audio there. A file titled kick.wav
    // then gives Kick1 on the left and Kick2 on the right; otherwise the left event is plain Kick.
    if (pR && pR->GETDURATION() != 0) {
        wsprintf(szDesc, "%s2", szName);
        pR->SETDESCRIPTION(szDesc);
        wsprintf(szDesc, "%s1", szName);
        pL->SETDESCRIPTION(szDesc);
    } else {
        pL->SETDESCRIPTION(szName);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// The preview hook

static void SetPlayText(HWND hDlg, UINT idText)
{
    char sz[32];
    LoadString(GetModuleHandle(NULL), idText, sz, sizeof sz);
    SetDlgItemText(hDlg, IDC_WAVE_PLAY, sz);
}

// Serves the notification, a failed start and the end of the dialog alike. Closing a device that
// is not open just fails, and the result is ignored.
static void ClosePreview(HWND hDlg)
{
    s_bPreviewPlaying = FALSE;
    mciSendString("close wave", NULL, 0, NULL);
    SetPlayText(hDlg, IDS_WAVE_PLAY);
}

// Adds the Play button and the split box to the common dialog. Their places and sizes are taken
// from the dialog's own Cancel button and the combo box cmb1, so they follow its layout.
static void WavePreviewOnInit(HWND hDlg)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    HWND hwndCancel = GetDlgItem(hDlg, IDCANCEL);
    HWND hwndRef = GetDlgItem(hDlg, cmb1);
    RECT rcCancel = {}, rcRef = {};
    if (hwndCancel) {
        GetWindowRect(hwndCancel, &rcCancel);
        // Two points are one RECT: both corners go from screen to client coordinates, in which
        // child windows are placed.
        MapWindowPoints(NULL, hDlg, (POINT*)&rcCancel, 2);
    }
    if (hwndRef) {
        GetWindowRect(hwndRef, &rcRef);
        MapWindowPoints(NULL, hDlg, (POINT*)&rcRef, 2);
    }
    int cx = rcCancel.right - rcCancel.left, cy = rcCancel.bottom - rcCancel.top;
    int cyRef = rcRef.bottom - rcRef.top;
    if (cyRef <= 0)
        cyRef = cy;
    // Play below Cancel, the box below Play, both at Cancel's left edge
    int yPlay = rcCancel.bottom + cyRef / 2;
    int yBox = yPlay + cy + cyRef / 2;
    RECT rcDlg;
    GetClientRect(hDlg, &rcDlg);
    // Example: with Cancel's bottom at 60, cy 24 and cyRef 20, Play is at 70 and the box at 104,
    // ending at 128. If the client area ends at 120, the window grows by 104 + 24 + 10 - 120 = 18.
    // The difference is added to the outer height, so the frame keeps its size.
    if (yBox + cy > rcDlg.bottom) {
        RECT rcWnd;
        GetWindowRect(hDlg, &rcWnd);
        SetWindowPos(hDlg, NULL, 0, 0, rcWnd.right - rcWnd.left,
                     rcWnd.bottom - rcWnd.top + (yBox + cy + cyRef / 2 - rcDlg.bottom), SWP_NOMOVE | SWP_NOZORDER);
    }
    char szPlay[32], szSplit[32];
    LoadString(hInst, IDS_WAVE_PLAY, szPlay, sizeof szPlay);
    LoadString(hInst, IDS_WAVE_SPLIT, szSplit, sizeof szSplit);
    HWND hwndPlay = CreateWindow("BUTTON", szPlay, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                 rcCancel.left, yPlay, cx, cy, hDlg, (HMENU)(INT_PTR)IDC_WAVE_PLAY, hInst, NULL);
    HWND hwndSplit = CreateWindow("BUTTON", szSplit, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                  rcCancel.left, yBox, cx, cy, hDlg, (HMENU)(INT_PTR)IDC_WAVE_SPLIT, hInst, NULL);
    // New controls start with the system font and must be given the dialog's.
    HFONT hfont = (HFONT)SendMessage(hDlg, WM_GETFONT, 0, 0);
    if (hfont) {
        SendMessage(hwndPlay, WM_SETFONT, (WPARAM)hfont, FALSE);
        SendMessage(hwndSplit, WM_SETFONT, (WPARAM)hfont, FALSE);
    }
    // Off until the file name field holds a file that exists; the hook checks this on each change
    // of the field.
    EnableWindow(hwndPlay, FALSE);
    EnableWindow(hwndSplit, TRUE);
    CheckDlgButton(hDlg, IDC_WAVE_SPLIT, g_bStereoSplit ? BST_CHECKED : BST_UNCHECKED);
    // Last, because the window may have grown above.
    CENTERWINDOW(hDlg, TRUE);
}

static void WavePreviewOnPlay(HWND hDlg)
{
    char szFile[128];
    GetDlgItemText(hDlg, edt1, szFile, sizeof szFile);
    HWND hwndList = GetDlgItem(hDlg, lst1);
    if (hwndList)
        SetFocus(hwndList);
    if (s_bPreviewPlaying) {
        // the notification that follows closes the device
        mciSendString("stop wave notify", NULL, 0, hDlg);
        s_bPreviewPlaying = FALSE;
    } else {
        // Set before the open; if a command fails, ClosePreview clears it again and puts the Play
        // text back.
        s_bPreviewPlaying = TRUE;
        SetPlayText(hDlg, IDS_WAVE_STOP);
        char szCmd[128 + 40];
        wsprintf(szCmd, "open waveaudio!%s alias wave", szFile);
        if (mciSendString(szCmd, NULL, 0, NULL) != 0)
            ClosePreview(hDlg);
        if (mciSendString("play wave notify", NULL, 0, hDlg) != 0) {
            ErrorMsgId(IDS_WAVE_CANNOTPLAY);
            ClosePreview(hDlg);
        }
    }
    if (hwndList)
        SetFocus(hwndList);
}

// Apart from the set-up, the hook returns 0, so the common dialog still handles each message
// itself. OK and Cancel thus close the preview here and then end the dialog as usual.
UINT_PTR CALLBACK WavePreviewHookProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        WavePreviewOnInit(hDlg);
        return 1;
    case WM_COMMAND: {
        int id = LOWORD(wParam), nNotify = HIWORD(wParam);
        if (id == edt1 && nNotify == EN_CHANGE) {
            if (HWND hwndPlay = GetDlgItem(hDlg, IDC_WAVE_PLAY)) {
                char szFile[128];
                GetDlgItemText(hDlg, edt1, szFile, sizeof szFile);
                OFSTRUCT of = {};
                of.cBytes = sizeof of;
                // OF_EXIST opens the file and closes it at once, just to see that it is there. An
                // empty name is sorted out before that.
                EnableWindow(hwndPlay, szFile[0] && OpenFile(szFile, &of, OF_EXIST) != HFILE_ERROR);
            }
        } else if (id == IDC_WAVE_PLAY && nNotify == BN_CLICKED) {
            WavePreviewOnPlay(hDlg);
        } else if (id == IDC_WAVE_SPLIT && nNotify == BN_CLICKED) {
            g_bStereoSplit = IsDlgButtonChecked(hDlg, IDC_WAVE_SPLIT) == BST_CHECKED;
        } else if ((id == IDOK || id == IDCANCEL) && s_bPreviewPlaying) {
            ClosePreview(hDlg);
        }
        break;
    }
    case MM_MCINOTIFY:
        ClosePreview(hDlg);
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The chooser

short ChooseAndImportWave(CEVENT* pLeft, CEVENT* pRight)
{
    // ImportWaveInto checks the same, but by then the user would already have chosen a file.
    if (!IsAudioEvent(pLeft) || (pRight && !IsAudioEvent(pRight)))
        return 0;
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szFilter[64], szDefExt[8], szFile[128] = "", szTitle[128] = "";
    LOADSTRINGLIST(hInst, IDS_WAVE_FILTER, szFilter, sizeof szFilter);
    LoadString(hInst, IDS_WAVE_DEFEXT, szDefExt, sizeof szDefExt);
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_hwndFrame;
    ofn.hInstance = hInst;
    ofn.lpstrFilter = szFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = sizeof szFile;
    ofn.lpstrFileTitle = szTitle;
    ofn.nMaxFileTitle = sizeof szTitle;
    ofn.lpstrInitialDir = g_szWaveDir;
    ofn.lpstrDefExt = szDefExt;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHOWHELP | OFN_HIDEREADONLY | OFN_ENABLEHOOK |
                OFN_NOCHANGEDIR;
    ofn.lpfnHook = WavePreviewHookProc;
    s_bPreviewPlaying = FALSE;
    BOOL bChosen = RunFileDialog(&ofn, FALSE);
    // Reached with the flag set when the dialog ended without OK or Cancel passing through the
    // hook.
    if (s_bPreviewPlaying) {
        // however the dialog ended, the preview device does not outlive it
        s_bPreviewPlaying = FALSE;
        mciSendString("close wave", NULL, 0, NULL);
    }
    if (!bChosen)
        return 0;
    // Remembers the folder, as the export does, so both dialogs start where the last file was
    // chosen.
    if (LPSTR p = strrchr(szFile, '\\')) {
        int n = (int)(p - szFile);
        if (n >= (int)sizeof g_szWaveDir)
            n = sizeof g_szWaveDir - 1;
        memcpy(g_szWaveDir, szFile, n);
        g_szWaveDir[n] = 0;
    }
    // Without a title from the dialog, the part of the path after the last backslash names the
    // events.
    if (!szTitle[0]) {
        LPCSTR p = strrchr(szFile, '\\');
        lstrcpyn(szTitle, p ? p + 1 : szFile, sizeof szTitle);
    }
    CTempCursor wait;
    BeginWaitCursor(&wait);
    // With the split off, the right event is not passed on and keeps no duration, so
    // InsertWaveFile later leaves the next track alone.
    BOOL bOk = ImportWaveInto(pLeft, g_bStereoSplit ? pRight : NULL, szFile, szTitle);
    EndTempCursor(&wait);
    if (!bOk) {
        ErrorMsgId(IDS_WAVE_IMPORTFAILED);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Insert > Wave File

static int PortOfTrack(int nTrack)
{
    // A missing track counts as port 0, which IsAudioPort takes as not audio, so a track made
    // later may be given an audio port.
    CTRACK* pTrack = nTrack <= SEQ_MAXTRACK ? LookupTrack(nTrack, g_pSeq) : NULL;
    return pTrack ? pTrack->m_nPort : 0;
}

static BOOL IsAudioPort(int nPort)
{
    return nPort < 0;
}

// Expects that EnsureTrackHasStream has run for the track, as it needs a clip to insert into. The
// event goes before the first one at its time or later, which keeps the clip in time order, and
// the insertion can be undone.
static BOOL InsertIntoTrack(int nTrack, const CEVENT& e)
{
    CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
    CSTREAM* pClip = pTrack ? pTrack->FINDSTREAMNEARTIME(e.GETTIME()) : NULL;
    if (!pClip || !InsertEventUndoable(pClip, pClip->INDEXFORTIMEGE(e.GETTIME()), &e, NULL)) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    return TRUE;
}

static void SetTrackPort(int nTrack, int nPort)
{
    if (CTRACK* pTrack = LookupTrack(nTrack, g_pSeq)) {
        pTrack->SETPORT(nPort);
        NotifyViews(NULL, HINT_TRACKPROPS, nTrack);
    }
}

static void MakeAudioEvent(CEVENT* p, LONG lTime)
{
    // When no audio event can be made, p is left without one, and the caller finds out through
    // GETAUDEVENT.
    if (CAUDEVENT* pAud = CAUDEVENT::CREATE())
        *p = CEVENT(pAud);
    // After the assignment, which replaces the whole event along with its time.
    p->SETTIME(lTime);
}

void InsertWaveFile()
{
    if (!g_pSeq)
        return;
    int t = GetTrackViewCurrentTrack();
    // the last track has no track after it for a right channel
    BOOL bHasNext = t < SEQ_MAXTRACK;
    // Read before the tracks are made, since the choice of ports below depends on what was there
    // at the start.
    int nOldPort = PortOfTrack(t), nOldNextPort = bHasNext ? PortOfTrack(t + 1) : 0;
    int nMade = 0, nNextMade = 0;
    LONG lNow = g_pSeq->m_lNow;
    CEVENT left(EVK_AUDIO), right(EVK_AUDIO);
    MakeAudioEvent(&left, lNow);
    MakeAudioEvent(&right, lNow);
    if (!left.GETAUDEVENT() || !right.GETAUDEVENT()) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    if (!ChooseAndImportWave(&left, bHasNext ? &right : NULL))
        return;
    // A file without audio ends the command with no message and no change to the song.
    if (left.GETAUDEVENT()->GETDURATION() == 0)
        return;
    // the track is made only once there is audio for it: a cancelled or failed
    // choice leaves the song as it was
    if (!EnsureTrackHasStream(t, TRUE, &nMade) || !InsertIntoTrack(t, left))
        return;
    BOOL bRight = FALSE;
    // Needs audio on the right as well as a next track. If that track cannot be given a clip, the
    // left event stays and is treated as standing alone.
    if (bHasNext && right.GETAUDEVENT()->GETDURATION() > 0) {
        if (EnsureTrackHasStream(t + 1, TRUE, &nNextMade)) {
            if (!InsertIntoTrack(t + 1, right))
                return;
            bRight = TRUE;
        }
    }
    // Ports change only where a track had to be made ready here, and one that was already on an
    // audio port keeps it. A pair made together gets channels 0 and 1, a left event standing alone
    // gets channel 2.
    if (nMade) {
        if (bRight && nNextMade) {
            if (!IsAudioPort(nOldPort))
                SetTrackPort(t, CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(0));
            if (!IsAudioPort(nOldNextPort))
                SetTrackPort(t + 1, CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(1));
        } else if (!bRight && !IsAudioPort(nOldPort)) {
            SetTrackPort(t, CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(2));
        }
    }
    // The clock source is left alone while the song plays or records. The button is set along with
    // it, so that the two agree.
    if (!g_bPlaying && !g_bRecording) {
        g_pSeq->SETCLOCKSOURCE(3);
        SetClockButton(3);
        // The title is redrawn at the first change alone: with g_nChanges at 0 it is updated, at 1
        // or more just the count goes up.
        if (g_nChanges++ == 0)
            UpdateMainTitle();
    }
}
