// The Play List view and its sequencing: the list of songs, the rows, the
// ".SET" files, and the transport's events that play the songs one after
// another (the next one preloaded, so that a song without a delay follows at
// once).
#include "utilviews/playlist/playlist.h"
#include <commdlg.h>
#include <stdio.h>
#include <string.h>
#include "orvutil.h"
#include "orvfile.h"
#include "tarvek.h"
#include "resource.h"
#include "res_playlist.h"
#include "core/song.h"
#include "core/songfile.h"
#include "core/undo.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/progress.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/classrows.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"
#include "app/commands/dispatch.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"

// Keeps a list of songs with their delays, shows it in an owner-drawn list box and plays it
// through the transport. The vector and the list box change together, the box having one extra row
// at the bottom that marks the end and serves as the place to append. PreloadNextSong loads the
// song at s_nNext into its entry and, when it has no delay, hands it to the transport.
// PlayListTransportEvent then makes that song the current one through SwitchToEntry, moves
// s_nPlaying and s_nNext on and preloads again. Both indices are shifted on each insertion and
// deletion so that they follow their songs.
static const char s_szPlacement[] = "Play List view";
static const char s_szSection[] = "Play List view";

static HWND s_hwndView;
// An entry's pSeq is set while its song is preloaded and waiting, and the entry owns it until the
// song becomes current or is unloaded.
static std::vector<PlayListEntry> s_list;
// Row numbers in s_list. A value of EndRow() or more means no song, which is why they are tested
// with IsSongRow before use.
static int s_nPlaying, s_nNext;
static BOOL s_bChanged;
static std::string s_sPath, s_sName;
// s_bOpening marks songs this view opens itself, so that they are not added to the list again.
// s_bAutoStart tells the next start event that its song is already current.
static BOOL s_bOpening, s_bAutoStart;
static WNDPROC s_pfnListProc;
static PFNPLAYLISTTICKS s_pfnTicks;

static DWORD Ticks() { return s_pfnTicks ? s_pfnTicks() : GetTickCount(); }
void SetPlayListTickSource(PFNPLAYLISTTICKS pfn) { s_pfnTicks = pfn; }

HWND GetPlayListViewWnd() { return s_hwndView; }
const std::vector<PlayListEntry>& GetPlayList() { return s_list; }
int GetPlayListPlaying() { return s_nPlaying; }
int GetPlayListNext() { return s_nNext; }

static int EndRow() { return (int)s_list.size(); }
static BOOL IsSongRow(int r) { return r >= 0 && r < EndRow(); }
static HWND List() { return s_hwndView ? GetDlgItem(s_hwndView, PL_LIST) : NULL; }
// Gives -1 both without a view and without a selection. The end row counts as a selection and
// gives EndRow().
static int Selected() { return List() ? (int)SendMessage(List(), LB_GETCURSEL, 0, 0) : -1; }
static BOOL IsOn() { return s_hwndView && IsDlgButtonChecked(s_hwndView, PL_ON) == BST_CHECKED; }

// A string that cannot be loaded comes back empty, and the buffer limits the text to 255
// characters.
static std::string LoadStr(UINT id)
{
    char sz[256];
    if (!LoadString(GetModuleHandle(NULL), id, sz, sizeof sz))
        sz[0] = 0;
    return sz;
}

static std::string FolderOf(const std::string& sPath)
{
    size_t n = sPath.rfind('\\');
    return n == std::string::npos ? std::string() : sPath.substr(0, n);
}

// A path without a backslash, or a folder too long for the buffer, leaves the working directory as
// it was.
static void SetFileDir(const std::string& sPath)
{
    std::string sDir = FolderOf(sPath);
    if (!sDir.empty() && sDir.size() < sizeof g_szWorkDir)
        lstrcpyn(g_szWorkDir, sDir.c_str(), sizeof g_szWorkDir);
}

static void Repaint()
{
    if (List())
        InvalidateRect(List(), NULL, TRUE);
}

static void PlayListSetTitle(HWND hwnd)
{
    if (!hwnd)
        return;
    char sz[512];
    std::string sName = s_sName.empty() ? LoadStr(IDS_PL_UNTITLED) : s_sName;
    snprintf(sz, sizeof sz, LoadStr(IDS_PL_TITLE).c_str(), sName.c_str(), s_bChanged ? '*' : ' ');
    SetWindowText(hwnd, sz);
}

static void PlayListEnableButtons(HWND hwnd)
{
    if (!hwnd)
        return;
    BOOL bSong = IsSongRow(Selected());
    // The end row can be selected but has no song, so deleting and setting a delay are off there.
    EnableWindow(GetDlgItem(hwnd, PL_DELETE), bSong);
    EnableWindow(GetDlgItem(hwnd, PL_DELAY), bSong);
    EnableWindow(GetDlgItem(hwnd, PL_CLEAR), !s_list.empty());
    EnableWindow(GetDlgItem(hwnd, PL_SAVE), !s_list.empty());
}

static void Changed(HWND hwnd)
{
    s_bChanged = TRUE;
    PlayListEnableButtons(hwnd);
    PlayListSetTitle(hwnd);
}

// ---- entries

static void PlayListUnloadSong(int r)
{
    if (!IsSongRow(r))
        return;
    PlayListEntry& e = s_list[r];
    // The current song may still be in use by the rest of the program, so it is left alone.
    if (!e.pSeq || e.pSeq == g_pSeq)
        return;
    // The transport has to let go of the song before it is destroyed, or it would keep a dangling
    // pointer.
    if (r == s_nNext)
        CTRANSPORT::SETNEXTSEQ(NULL);
    CSEQ::DESTROY(e.pSeq);
    e.pSeq = NULL;
}

// Inserts before the selected row and moves the selection down by one, so that repeated calls keep
// their order: from row 2, three songs land in rows 2, 3 and 4. Without a selection, or with a
// full list, nothing changes and the result is FALSE. Pass bRedraw as FALSE when the caller has
// already turned the list box's drawing off.
BOOL AddPlayListEntry(int nDelay, BOOL bRedraw, HWND hwnd, CSEQ* pSeq, LPCSTR pszPath)
{
    HWND hwndList = List();
    int r = Selected();
    if (!hwndList || r < 0 || (int)s_list.size() >= PL_MAXSONGS)
        return FALSE;
    std::string sPath = pszPath ? pszPath : "";
    CharLowerBuff(sPath.data(), (DWORD)sPath.size());
    s_list.insert(s_list.begin() + r, PlayListEntry{ sPath, pSeq, nDelay });
    if (bRedraw)
        SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    // The list box holds no text, just rows. What a row shows is drawn from s_list, so the two
    // must keep the same order.
    SendMessage(hwndList, LB_INSERTSTRING, r, 0);
    // An index at or below the new row moves down with its song. The value for no song shifts too:
    // with three songs it is 3, and after an insertion at row 1 it is 4, the new end.
    if (s_nPlaying >= r)
        s_nPlaying++;
    if (s_nNext >= r)
        s_nNext++;
    SendMessage(hwndList, LB_SETCURSEL, r + 1, 0);
    if (bRedraw) {
        SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
        Repaint();
    }
    Changed(hwnd);
    return TRUE;
}

BOOL DeletePlayListEntry(HWND hwnd)
{
    int r = Selected();
    if (!IsSongRow(r))
        return FALSE;
    if (s_list[r].pSeq && s_list[r].pSeq == g_pSeq) {
        MessageBeep((UINT)-1);
        return FALSE;
    }
    // The song has to be unloaded while its row number is still valid, since the erase below drops
    // the entry that owns it.
    PlayListUnloadSong(r);
    s_list.erase(s_list.begin() + r);
    SendMessage(List(), LB_DELETESTRING, r, 0);
    // Row r still exists after the deletion, because at the least the end row has moved up into
    // it.
    SendMessage(List(), LB_SETCURSEL, r, 0);
    if (s_nNext >= r && s_nNext > 0)
        s_nNext--;
    if (s_nPlaying >= r && s_nPlaying > 0)
        s_nPlaying--;
    Repaint();
    Changed(hwnd);
    return TRUE;
}

void ClearPlayList(HWND hwnd)
{
    // Clearing the vector would lose the pointers to preloaded songs, so they are destroyed first.
    for (int r = 0; r < EndRow(); r++)
        PlayListUnloadSong(r);
    s_list.clear();
    s_nPlaying = s_nNext = 0;
    if (HWND hwndList = List()) {
        SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
        // This lone row is the end row. Selecting it gives AddPlayListEntry a place to insert in
        // an empty list.
        SendMessage(hwndList, LB_ADDSTRING, 0, 0);
        SendMessage(hwndList, LB_SETCURSEL, 0, 0);
        Repaint();
    }
    PlayListEnableButtons(hwnd);
    // The flag is cleared before the title is set, so that the star goes away.
    s_bChanged = FALSE;
    s_sPath.clear();
    s_sName.clear();
    PlayListSetTitle(hwnd);
}

// The dialog structure keeps pointers into the caller's buffers and strings, so these must live
// until the dialog has closed.
static void PrepareDialog(OPENFILENAME& ofn, char* pszFilter, int cchFilter, char* pszFile, int cchFile,
                          std::string& sTitle, std::string& sExt, UINT idFilter, UINT idTitle, UINT idExt)
{
    LOADSTRINGLIST(GetModuleHandle(NULL), idFilter, pszFilter, cchFilter);
    sTitle = LoadStr(idTitle);
    sExt = LoadStr(idExt);
    ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_hwndFrame;
    ofn.lpstrFilter = pszFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = pszFile;
    ofn.nMaxFile = cchFile;
    ofn.lpstrInitialDir = g_szWorkDir[0] ? g_szWorkDir : NULL;
    ofn.lpstrTitle = sTitle.c_str();
    ofn.lpstrDefExt = sExt.c_str();
}

static void AddSongsToPlayList(HWND hwnd)
{
    char szFilter[256], szFile[MAX_PATH] = "";
    std::string sTitle, sExt;
    OPENFILENAME ofn;
    PrepareDialog(ofn, szFilter, sizeof szFilter, szFile, sizeof szFile, sTitle, sExt, IDS_PL_ADDFILTERS,
                  IDS_PL_ADDTITLE, IDS_PL_ADDEXT);
    ofn.Flags = OFN_HIDEREADONLY;
    if (!RunFileDialog(&ofn, FALSE))
        return;
    if (!AddPlayListEntry(0, TRUE, hwnd, NULL, szFile))
        ErrorMsg(LoadStr((int)s_list.size() >= PL_MAXSONGS ? IDS_PL_TOOMANY : IDS_OUT_OF_MEMORY).c_str());
    else
        SetFileDir(szFile);
}

static void PlayListOnDropFiles(HWND hwnd, HDROP hDrop)
{
    UINT n = DragQueryFile(hDrop, 0xFFFFFFFF, NULL, 0);
    for (UINT i = 0; i < n; i++) {
        UINT cch = DragQueryFile(hDrop, i, NULL, 0);
        // The extra character makes room for the terminator that DragQueryFile writes. The resize
        // below cuts it off again.
        std::string s(cch + 1, 0);
        DragQueryFile(hDrop, i, s.data(), cch + 1);
        s.resize(cch);
        CharLowerBuff(s.data(), (DWORD)s.size());
        if (s.find(".wrk") == std::string::npos && s.find(".mid") == std::string::npos
            && s.find(".mff") == std::string::npos)
            continue;
        // The first failure ends the loop, so a drop of many files on a full list shows one
        // message, not one for each file.
        if (!AddPlayListEntry(0, TRUE, hwnd, NULL, s.c_str())) {
            ErrorMsg(LoadStr((int)s_list.size() >= PL_MAXSONGS ? IDS_PL_TOOMANY : IDS_OUT_OF_MEMORY).c_str());
            break;
        }
    }
    DragFinish(hDrop);
}

// ---- files

BOOL SavePlayListAs(LPCSTR pszPath)
{
    BOOL bOk = FALSE;
    {
        CBUFDISKFILE file(8192);
        if (file.OPEN(pszPath, CFILE::modeCreate | CFILE::modeWrite)) {
            bOk = TRUE;
            for (const PlayListEntry& e : s_list) {
                std::string s = FormatPlayListLine(e.sPath, e.nDelay);
                // A write that comes up short is a failure, as is a failed close.
                if (file.WRITE(s.data(), (DWORD)s.size()) < s.size()) {
                    bOk = FALSE;
                    break;
                }
            }
            if (!file.CLOSE())
                bOk = FALSE;
            // A half-written file is removed rather than left to be loaded later as a shorter
            // list.
            if (!bOk)
                DeleteFile(pszPath);
        }
    }
    if (bOk) {
        s_sPath = pszPath;
        const char* pSlash = strrchr(pszPath, '\\');
        s_sName = pSlash ? pSlash + 1 : pszPath;
        SetFileDir(s_sPath);
        s_bChanged = FALSE;
    } else {
        ErrorMsgId(IDS_PL_CANNOTSAVE);
        s_bChanged = TRUE;
    }
    PlayListSetTitle(s_hwndView);
    return bOk;
}

// A cancelled dialog gives FALSE, which QuerySavePlayList passes on, so that the action that asked
// is cancelled as well.
BOOL SavePlayList()
{
    char szFilter[64], szFile[MAX_PATH];
    lstrcpyn(szFile, s_sName.c_str(), sizeof szFile);
    std::string sTitle, sExt;
    OPENFILENAME ofn;
    PrepareDialog(ofn, szFilter, sizeof szFilter, szFile, sizeof szFile, sTitle, sExt, IDS_PL_SETFILTERS,
                  IDS_PL_SAVETITLE, IDS_PL_SETEXT);
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    if (!RunFileDialog(&ofn, TRUE))
        return FALSE;
    return SavePlayListAs(szFile);
}

BOOL LoadPlayListFrom(HWND hwnd, LPCSTR pszPath)
{
    // a file that cannot be opened leaves the list as it was
    CBUFDISKFILE file(8192);
    if (!file.OPEN(pszPath, CFILE::modeRead)) {
        ErrorMsgId(IDS_PL_CANNOTLOAD);
        return FALSE;
    }
    ClearPlayList(hwnd);
    HWND hwndList = List();
    // Drawing is off for the whole load, which is why the entries below are added with bRedraw
    // FALSE.
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    // lines of any length, ended by CR or LF
    std::string sLine;
    BOOL bMore = TRUE, bFull = FALSE;
    // Adds the line collected so far and empties it. A CR LF pair runs this twice, the second time
    // with an empty line. Once an entry cannot be added, bFull stops the reading after a single
    // message.
    auto flush = [&]() {
        std::string sSongPath;
        int nDelay = 0;
        if (!bFull && ParsePlayListLine(sLine, &sSongPath, &nDelay)
            && !AddPlayListEntry(nDelay, FALSE, hwnd, NULL, sSongPath.c_str())) {
            bFull = TRUE;
            ErrorMsg(LoadStr((int)s_list.size() >= PL_MAXSONGS ? IDS_PL_TOOMANY : IDS_OUT_OF_MEMORY).c_str());
        }
        sLine.clear();
    };
    while (bMore && !bFull) {
        char ab[4096];
        DWORD cb = file.READ(ab, sizeof ab);
        // A short read means the end of the file. A file of exactly 4096 bytes takes a second
        // read, which brings nothing.
        bMore = cb == sizeof ab;
        for (DWORD i = 0; i < cb && !bFull; i++) {
            if (ab[i] == '\r' || ab[i] == '\n')
                flush();
            else if (ab[i])
                sLine += ab[i];
        }
    }
    // The last line may have no line end, so what is left over is added here.
    if (!bFull)
        flush();
    file.CLOSE();
    // Both indices started at 0, where the first entry went in, and were pushed down by each
    // addition. They are put back on the first song.
    s_nPlaying = s_nNext = 0;
    SendMessage(hwndList, LB_SETCURSEL, 0, 0);
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    Repaint();
    PlayListEnableButtons(hwnd);
    // Each addition marked the list as changed, but a freshly loaded list has nothing to save.
    s_bChanged = FALSE;
    s_sPath = pszPath;
    const char* pSlash = strrchr(pszPath, '\\');
    s_sName = pSlash ? pSlash + 1 : pszPath;
    PlayListSetTitle(hwnd);
    SetFileDir(s_sPath);
    return TRUE;
}

void LoadPlayList(HWND hwnd)
{
    // Playback is tested first, so the user is not asked about saving when the load is refused
    // anyway.
    if (g_bPlaying || !QuerySavePlayList(hwnd))
        return;
    char szFilter[64], szFile[MAX_PATH];
    lstrcpyn(szFile, s_sName.c_str(), sizeof szFile);
    std::string sTitle, sExt;
    OPENFILENAME ofn;
    PrepareDialog(ofn, szFilter, sizeof szFilter, szFile, sizeof szFile, sTitle, sExt, IDS_PL_SETFILTERS,
                  IDS_PL_LOADTITLE, IDS_PL_SETEXT);
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (RunFileDialog(&ofn, FALSE))
        LoadPlayListFrom(hwnd, szFile);
}

// TRUE means the caller may go on and discard the list: nothing had changed, the user said no, or
// the save succeeded.
BOOL QuerySavePlayList(HWND)
{
    if (!s_bChanged)
        return TRUE;
    std::string sText = (s_sPath.empty() ? LoadStr(IDS_PL_UNTITLEDSET) : s_sPath) + LoadStr(IDS_HAS_CHANGED_SAVE);
    MessageBeep(MB_ICONQUESTION);
    switch (MsgBoxYesNoCancel(g_hwndFrame, sText.c_str(), 0, 1015)) {
    case IDYES: return SavePlayList();
    case IDNO: return TRUE;
    }
    return FALSE;
}

// ---- the Delay dialog: at once, after a key press, or after some seconds

static DlgField s_aDelayFields[] = {
    { IDC_PL_NODELAY, FK_RADIO, 0, IDC_PL_NODELAY, IDC_PL_WAIT },
    { IDC_PL_SECONDS, VT_INT, 1, 1, PL_MAXDELAY },
};

static LRESULT CALLBACK PlayListDelayDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hwndSeconds = GetDlgItem(hDlg, IDC_PL_SECONDS);
    if (msg == WM_INITDIALOG) {
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        // Choice 2 is the wait in seconds, the one choice that uses the number field.
        BOOL bWait = s_aDelayFields[0].lValue == 2;
        EnableWindow(hwndSeconds, bWait);
        if (bWait) {
            SetFocus(hwndSeconds);
            SendMessage(hwndSeconds, EM_SETSEL, 0, -1);
            // FALSE tells the dialog manager to keep the focus that was just set.
            return FALSE;
        }
        return TRUE;
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_PL_NODELAY: case IDC_PL_WAITKEY:
            // The unused field goes back to 1, the lowest value its range accepts.
            SetWindowText(hwndSeconds, "1");
            EnableWindow(hwndSeconds, FALSE);
            break;
        case IDC_PL_WAIT:
            EnableWindow(hwndSeconds, TRUE);
            SetFocus(hwndSeconds);
            SendMessage(hwndSeconds, EM_SETSEL, 0, -1);
            break;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

static void PlayListDelayDialog(HWND hwnd)
{
    int r = Selected();
    if (!IsSongRow(r))
        return;
    int nDelay = s_list[r].nDelay;
    // The delay is one number: 0 for at once, negative for a key press, positive for seconds. A
    // delay of 45 opens with choice 2 and 45, while -1 opens with choice 1 and shows 1 in the
    // disabled field. The switch below turns the choice back into such a number.
    s_aDelayFields[0].lValue = nDelay == 0 ? 0 : nDelay < 0 ? 1 : 2;
    s_aDelayFields[1].lValue = nDelay > 0 ? nDelay : 1;
    UINT nOldHelp = SetHelpContext(IDM_VIEW_PLAYLIST);
    BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_PLAYLISTDELAY, s_aDelayFields, 2, PlayListDelayDlgProc);
    SetHelpContext(nOldHelp);
    if (!bOk)
        return;
    switch (s_aDelayFields[0].lValue) {
    case 0: s_list[r].nDelay = 0; break;
    case 1: s_list[r].nDelay = -1; break;
    default: s_list[r].nDelay = (int)(WORD)s_aDelayFields[1].lValue; break;
    }
    Repaint();
    Changed(hwnd);
}

// ---- sequencing

// TRUE when the entry has its song: a song file or a bundle
static BOOL LoadEntrySong(PlayListEntry& e)
{
    e.pSeq = CSEQ::CREATE();
    if (!e.pSeq)
        return FALSE;
    BOOL bLoaded = FALSE;
    CBUFDISKFILE file(8192);
    if (file.OPEN(e.sPath.c_str(), CFILE::modeRead)) {
        // The result decides the way on: a file that is not a song is tried as a bundle, missing
        // audio brings a message but still counts as loaded, and a partial load is accepted.
        int nRes = e.pSeq->LOAD(&file, e.sPath.c_str());
        file.CLOSE();
        if (nRes == SEQRES_NOTASONG) {
            // a bundle: its song into a fresh one, once the engine took its audio
            CSEQ::DESTROY(e.pSeq);
            e.pSeq = CSEQ::CREATE();
            bLoaded = e.pSeq && LoadBundle(e.pSeq, e.sPath.c_str()) == 1;
        } else if (nRes == SEQRES_MISSINGAUDIO) {
            ErrorMsgId(IDS_FILE_MISSING_AUDIO);
            bLoaded = TRUE;
        } else {
            bLoaded = nRes == SEQRES_SUCCESS || nRes == SEQRES_PARTIAL;
        }
    }
    if (!bLoaded) {
        CSEQ::DESTROY(e.pSeq);
        // With pSeq back at NULL the entry counts as not loaded, and a later preload tries again.
        e.pSeq = NULL;
    }
    return bLoaded;
}

void PreloadNextSong(HWND hwnd)
{
    // Loading may take a while, so pending changes to the list are painted first.
    if (List())
        UpdateWindow(List());
    CTRANSPORT::SETNEXTSEQ(NULL);
    if (IsSongRow(s_nNext)) {
        PlayListEntry& e = s_list[s_nNext];
        // A song that is already loaded is used again and just rewound.
        if (!e.pSeq) {
            CTempCursor wait;
            BeginWaitCursor(&wait);
            LoadEntrySong(e);
            EndTempCursor(&wait);
        }
        if (e.pSeq) {
            e.pSeq->REWIND();
            // Just a song without a delay is given to the transport. One with a delay stays in its
            // entry until event 3 has done the waiting.
            if (e.nDelay == 0)
                CTRANSPORT::SETNEXTSEQ(e.pSeq);
        } else {
            // A song that cannot be loaded switches the play list off. Setting the check mark from
            // code sends no click, so the PL_ON branch of PlayListOnCommand does not run.
            if (hwnd)
                CheckDlgButton(hwnd, PL_ON, BST_UNCHECKED);
            ErrorMsgId(IDS_PL_CANNOTLOAD);
        }
    }
    Repaint();
}

// Cancels the thread's windows owned by the frame, except the control bar and the MDI client, and
// ends any mouse capture or menu in the active child. SwitchToEntry does this before the song they
// may be working on is replaced.
static void CloseOwnedPopups()
{
    DWORD dwThread = GetCurrentThreadId();
    EnumThreadWindows(dwThread, [](HWND hwnd, LPARAM) -> BOOL {
        if (GetWindow(hwnd, GW_OWNER) == g_hwndFrame && hwnd != g_hwndControlBar && hwnd != g_hwndMDIClient)
            SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }, 0);
    HWND hwndActive = g_hwndMDIClient ? (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0) : NULL;
    if (hwndActive)
        SendMessage(hwndActive, WM_CANCELMODE, 0, 0);
}

// Needs an entry with a loaded song. The views are told, popups closed and the undo history
// cleared while the old song still exists. It is destroyed last, after the new one has taken its
// place.
static void SwitchToEntry(int r, BOOL bMayPopInfo)
{
    PlayListEntry& e = s_list[r];
    NotifyViews(NULL, HINT_SONGCLOSING, 0);
    CloseOwnedPopups();
    ClearUndoHistory();
    CSEQ* pOld = SetCurrentSeq(e.pSeq, e.sPath.c_str(), s_hwndView, bMayPopInfo);
    if (pOld && pOld != e.pSeq)
        CSEQ::DESTROY(pOld);
    // The song now belongs to the program as its current one. Clearing the pointer keeps a later
    // unload of this row from destroying it.
    e.pSeq = NULL;
}

// The preloaded song is dropped while s_nNext still points to it. The row that was playing becomes
// the selection, and since event 0 starts from the selection, the next start begins there.
static void StopPath()
{
    PlayListUnloadSong(s_nNext);
    if (HWND hwndList = List()) {
        SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
        SendMessage(hwndList, LB_SETCURSEL, s_nPlaying, 0);
        SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    }
    s_nPlaying = s_nNext = EndRow();
    Repaint();
    PlayListEnableButtons(s_hwndView);
}

// the wait before a song with a delay; FALSE when the user said no
static BOOL WaitBeforeNext(int nDelay)
{
    SendAutoSysxBanks(FALSE);
    UpdatePatchCache();
    if (nDelay < 0)
        return MsgBoxOkCancel(s_hwndView, LoadStr(IDS_PL_STARTNEXT).c_str(), 0, IDM_VIEW_PLAYLIST) == IDOK;
    char szText[64];
    snprintf(szText, sizeof szText, LoadStr(IDS_PL_WAITSECONDS).c_str(), nDelay);
    // A delay of 5 gives 5000 milliseconds. The elapsed time below is an unsigned difference, so
    // it stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100 is 512.
    DWORD dwStart = Ticks(), nMs = (DWORD)nDelay * 1000;
    for (;;) {
        DWORD dwNow = Ticks();
        if (TicksElapsed(dwNow, dwStart, nMs))
            break;
        if (!ProgressPct(g_hwndFrame, (LONG)(dwNow - dwStart), (LONG)nMs, szText, TRUE))
            return FALSE;
        Sleep(10);
    }
    ProgressPct(g_hwndFrame, 0, 0, szText, TRUE);
    return TRUE;
}

// Returns 0 when the play list is off or the event is unknown, else 1. Event 0 picks the song to
// play, 2 moves on to the preloaded song, 3 moves on after a delay or stops, and 4 stops.
int PlayListTransportEvent(int nEvent)
{
    if (!IsOn()) {
        CTRANSPORT::SETNEXTSEQ(NULL);
        return 0;
    }
    switch (nEvent) {
    case 0:
        // Event 3 has already made the song current and keeps the indices itself, so the selection
        // is not consulted here. The flag serves for one start.
        if (s_bAutoStart) {
            s_bAutoStart = FALSE;
            CTRANSPORT::SETPLAYSEQ(g_pSeq);
            return 1;
        }
        s_nNext = s_nPlaying = Selected() < 0 ? EndRow() : Selected();
        if (IsSongRow(s_nNext)) {
            // A song that is already open is not opened again. The comparison ignores case because
            // the list holds its paths in lower case.
            if (lstrcmpi(s_list[s_nNext].sPath.c_str(), GetSongDisplayName(FALSE))) {
                BOOL bAsk = g_bAskSysxAutoSend;
                // The question about sending is held back while the song opens, and the user's
                // setting is restored afterwards.
                g_bAskSysxAutoSend = FALSE;
                s_bOpening = TRUE;
                OpenSong(s_list[s_nNext].sPath.c_str());
                s_bOpening = FALSE;
                g_bAskSysxAutoSend = bAsk;
            }
            // With row 2 selected, row 2 plays and row 3 is next. From the end row both indices
            // stay at the end, so the current song plays and nothing follows.
            s_nNext++;
        }
        CTRANSPORT::SETPLAYSEQ(g_pSeq);
        PreloadNextSong(s_hwndView);
        s_bAutoStart = FALSE;
        return 1;
    case 1:
        return 1;
    case 2:
        if (IsSongRow(s_nNext) && s_list[s_nNext].pSeq) {
            SwitchToEntry(s_nNext, TRUE);
            // With row 2 playing and row 3 next, this leaves row 3 playing and row 4 next, which
            // is then preloaded.
            s_nPlaying = s_nNext++;
        } else {
            s_nPlaying = s_nNext;
        }
        PreloadNextSong(s_hwndView);
        return 1;
    case 3:
        if (IsSongRow(s_nNext) && s_list[s_nNext].pSeq && s_list[s_nNext].nDelay != 0) {
            int nDelay = s_list[s_nNext].nDelay;
            // The new song becomes current before the wait, so it is already in the views while
            // the user waits. A refusal falls through to StopPath.
            SwitchToEntry(s_nNext, FALSE);
            if (WaitBeforeNext(nDelay)) {
                // This has to be set before playback starts, since the start event reads it. The
                // following song is loaded after the start, so that its loading does not hold the
                // start back.
                s_bAutoStart = TRUE;
                PlayFromNow();
                s_nPlaying = s_nNext++;
                PreloadNextSong(s_hwndView);
                return 1;
            }
        }
        StopPath();
        return 1;
    case 4:
        StopPath();
        return 1;
    }
    return 0;
}

// ---- the view

static void PlayListOpenEntry(HWND hwnd)
{
    int r = Selected();
    if (!IsSongRow(r)) {
        MessageBeep(0);
        return;
    }
    // During playback the chosen song is not opened but queued: it replaces the preloaded one and
    // follows the current song. With the play list off, the double click does nothing.
    if (g_bPlaying) {
        if (!IsOn())
            return;
        PlayListUnloadSong(s_nNext);
        s_nNext = r;
        PreloadNextSong(hwnd);
        return;
    }
    s_bOpening = TRUE;
    OpenSong(s_list[r].sPath.c_str());
    s_bOpening = FALSE;
    s_nNext = s_nPlaying = r;
    Repaint();
}

static void PlayListOnSongChanged(HWND hwnd, int nHint)
{
    if (nHint != HINT_SONGOPENED)
        return;
    // Songs the user opens elsewhere are collected while the play list is on and this view is the
    // active one. A name that is empty or starts with a parenthesis is not added.
    if (IsOn() && g_hwndActiveView == hwnd && !s_bOpening) {
        LPCSTR pszPath = GetSongDisplayName(FALSE);
        if (pszPath && pszPath[0] && pszPath[0] != '(')
            AddPlayListEntry(0, TRUE, hwnd, NULL, pszPath);
    }
    s_bOpening = FALSE;
}

static void PlayListOnDrawItem(const DRAWITEMSTRUCT* pdis)
{
    int r = (int)pdis->itemID;
    // An item number of -1 stands for no row, which Windows sends when an empty list box has the
    // focus.
    if (r < 0)
        return;
    HDC hdc = pdis->hDC;
    RECT rc = pdis->rcItem;
    BOOL bSel = (pdis->itemState & ODS_SELECTED) != 0;
    SetTextColor(hdc, GetSysColor(bSel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(bSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
    HFONT hfont = g_hfontNormal ? g_hfontNormal : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    HFONT hfontBold = g_hfontBold ? g_hfontBold : hfont;
    HGDIOBJ hOld = SelectObject(hdc, hfont);
    int cx = g_cxChar;
    if (!IsSongRow(r)) {
        SelectObject(hdc, g_hfontItalic ? g_hfontItalic : hfont);
        std::string s = LoadStr(IDS_PL_END);
        TextOut(hdc, rc.left, rc.top, s.c_str(), (int)s.size());
    } else {
        const PlayListEntry& e = s_list[r];
        std::string sStatus;
        if (r == s_nPlaying)
            sStatus = LoadStr(IDS_PL_PLAYING);
        else if (r == s_nNext)
            sStatus = LoadStr(e.pSeq ? IDS_PL_READY : IDS_PL_LOADING);
        TextOut(hdc, rc.left, rc.top, sStatus.c_str(), (int)sStatus.size());
        // The number column starts past the widest status text, measured in characters: a
        // seven-letter word puts its centre at 9 character widths from the left edge.
        int x = rc.left + ((int)LoadStr(IDS_PL_PLAYING).size() + 1) * cx + cx;
        char sz[32];
        snprintf(sz, sizeof sz, "%d", r + 1);
        SetTextAlign(hdc, TA_CENTER);
        TextOut(hdc, x, rc.top, sz, lstrlen(sz));
        SetTextAlign(hdc, TA_LEFT);
        x += 3 * cx;
        std::string sPath = e.sPath, sDir, sName = e.sPath, sExt;
        // The folder is split off before the dot is looked for, so a dot in a folder name is not
        // taken for an extension: c:\my.set\tune.wrk gives the name tune and the extension .wrk.
        size_t nSlash = sPath.find_last_of("\\/:");
        if (nSlash != std::string::npos) {
            sDir = sPath.substr(0, nSlash + 1);
            sName = sPath.substr(nSlash + 1);
        }
        size_t nDot = sName.rfind('.');
        if (nDot != std::string::npos) {
            sExt = sName.substr(nDot);
            sName = sName.substr(0, nDot);
        }
        BOOL bFull = s_hwndView && IsDlgButtonChecked(s_hwndView, PL_FULLPATH) == BST_CHECKED;
        // Draws a piece and moves x on by its measured width, so pieces in normal and bold type
        // join without gap or overlap.
        auto piece = [&](const std::string& s, HFONT hf) {
            SelectObject(hdc, hf);
            SIZE size = {};
            GetTextExtentPoint32(hdc, s.c_str(), (int)s.size(), &size);
            TextOut(hdc, x, rc.top, s.c_str(), (int)s.size());
            x += size.cx;
        };
        if (bFull)
            piece(sDir, hfont);
        piece(sName, hfontBold);
        if (bFull)
            piece(sExt, hfont);
        x += cx;
        SelectObject(hdc, hfont);
        if (e.nDelay < 0) {
            std::string s = LoadStr(IDS_PL_WAITKEY);
            TextOut(hdc, x, rc.top, s.c_str(), (int)s.size());
        } else if (e.nDelay > 0) {
            snprintf(sz, sizeof sz, LoadStr(IDS_PL_WAITSEC).c_str(), e.nDelay);
            TextOut(hdc, x, rc.top, sz, lstrlen(sz));
        }
    }
    if (pdis->itemState & ODS_FOCUS)
        DrawFocusRect(hdc, &rc);
    // The original font goes back before the list box gets its device context again.
    SelectObject(hdc, hOld);
}

static void PlayListOnCommand(HWND hwnd, int id, UINT nCode)
{
    if (id == PL_LIST) {
        if (nCode == LBN_SELCHANGE)
            PlayListEnableButtons(hwnd);
        else if (nCode == LBN_DBLCLK)
            PlayListOpenEntry(hwnd);
        return;
    }
    if (id == PL_ON) {
        if (g_bPlaying) {
            // The check box has already toggled itself when the click arrives, so IsOn gives the
            // new state. Switching on in mid-song queues the row after the playing one, and
            // switching off withdraws and unloads it. Without playback nothing is needed, as event
            // 0 sets up the rows.
            if (IsOn()) {
                s_nNext = s_nPlaying + 1;
                PreloadNextSong(hwnd);
            } else {
                CTRANSPORT::SETNEXTSEQ(NULL);
                PlayListUnloadSong(s_nNext);
                s_nNext = EndRow();
            }
            Repaint();
        }
    } else if (nCode == 0) {
        switch (id) {
        case PL_ADD: AddSongsToPlayList(hwnd); break;
        case PL_DELETE: if (!DeletePlayListEntry(hwnd)) MessageBeep(0); break;
        case PL_DELAY: PlayListDelayDialog(hwnd); break;
        case PL_NEXT: if (g_bPlaying && IsOn()) CTRANSPORT::SWITCHTONEXTSEQ(); break;
        case PL_CLEAR: if (QuerySavePlayList(hwnd)) ClearPlayList(hwnd); break;
        case PL_LOAD: LoadPlayList(hwnd); break;
        case PL_SAVE: SavePlayList(); break;
        case PL_FULLPATH: Repaint(); break;
        default: return;
        }
    } else {
        return;
    }
    // The focus returns to the list after a button, so that its keys and letter shortcuts go on
    // working.
    if (List())
        SetFocus(List());
}

// dragging a row: the row where the button went down, and how
enum { DRAG_NONE, DRAG_MOVE, DRAG_COPY };
static int s_nDragSource, s_nDragMode;

static void SelectRow(int r)
{
    SendMessage(List(), LB_SETCURSEL, r, 0);
}

static void PlayListDrop(HWND hwndView)
{
    int nSource = s_nDragSource, nTarget = Selected();
    if (!IsSongRow(nSource) || nTarget < 0)
        return;
    // A copy is needed, because adding and deleting rows moves the entries in the vector.
    PlayListEntry e = s_list[nSource];
    if (s_nDragMode == DRAG_MOVE) {
        // Dropping a row on itself or just before its follower would not change the order.
        if (nTarget == nSource || nTarget == nSource + 1) {
            SelectRow(nSource);
            return;
        }
        SelectRow(nTarget);
        // The new row goes in before the old one is deleted, so a failed addition loses nothing.
        if (!AddPlayListEntry(e.nDelay, TRUE, hwndView, NULL, e.sPath.c_str()))
            return;
        // An insertion above the source pushes it down by one. From 4 to 1, the old row is now 5
        // and the moved song is selected at 1. From 1 to 4, the old row is still 1, and its
        // deletion brings the moved song to 3.
        SelectRow(nTarget < nSource ? nSource + 1 : nSource);
        DeletePlayListEntry(hwndView);
        SelectRow(nSource < nTarget ? nTarget - 1 : nTarget);
    } else if (nTarget != nSource) {
        SelectRow(nTarget);
        AddPlayListEntry(e.nDelay, TRUE, hwndView, NULL, e.sPath.c_str());
        SelectRow(nTarget);
    }
    PlayListEnableButtons(hwndView);
}

static LRESULT CALLBACK PlayListBoxSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hwndView = GetParent(hwnd);
    switch (msg) {
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_DELETE: DeletePlayListEntry(hwndView); return 0;
        case VK_RETURN: PlayListOpenEntry(hwndView); return 0;
        case VK_INSERT: AddSongsToPlayList(hwndView); return 0;
        }
        break;
    case WM_CHAR:
        // A typed letter works as the shortcut marked by & in a button's text, without Alt. The
        // letter of a disabled button is swallowed.
        for (int id = PL_ON; id <= PL_FULLPATH; id++) {
            HWND hwndButton = GetDlgItem(hwndView, id);
            char sz[64];
            GetWindowText(hwndButton, sz, sizeof sz);
            const char* pAmp = strchr(sz, '&');
            if (pAmp && pAmp[1]
                && CharUpper((LPSTR)(UINT_PTR)(BYTE)pAmp[1]) == CharUpper((LPSTR)(UINT_PTR)(BYTE)wParam)) {
                if (IsWindowEnabled(hwndButton))
                    SendMessage(hwndButton, BM_CLICK, 0, 0);
                return 0;
            }
        }
        break;
    case WM_LBUTTONDOWN: {
        // The list box handles the press first, so that Selected gives the row under the mouse as
        // the source.
        LRESULT l = CallWindowProc(s_pfnListProc, hwnd, msg, wParam, lParam);
        s_nDragSource = Selected();
        s_nDragMode = DRAG_NONE;
        return l;
    }
    case WM_MOUSEMOVE: {
        LRESULT l = CallWindowProc(s_pfnListProc, hwnd, msg, wParam, lParam);
        // The drag starts once the selection has left the source row, with the Ctrl key at that
        // moment deciding between copy and move. The end row cannot be dragged, and nothing can be
        // during playback.
        if (GetCapture() == hwnd && (wParam & MK_LBUTTON) && !g_bPlaying && s_nDragMode == DRAG_NONE
            && Selected() != s_nDragSource && IsSongRow(s_nDragSource)) {
            BOOL bCopy = (wParam & MK_CONTROL) != 0;
            s_nDragMode = bCopy ? DRAG_COPY : DRAG_MOVE;
            SetCursor(LoadCursor(GetModuleHandle(NULL), bCopy ? "DRAGCOPY" : "DRAGMOVE"));
        }
        return l;
    }
    case WM_LBUTTONUP: {
        LRESULT l = CallWindowProc(s_pfnListProc, hwnd, msg, wParam, lParam);
        if (s_nDragMode != DRAG_NONE) {
            SetCursor(LoadCursor(NULL, IDC_ARROW));
            PlayListDrop(hwndView);
            s_nDragMode = DRAG_NONE;
        }
        return l;
    }
    case WM_CANCELMODE: {
        LRESULT l = CallWindowProc(s_pfnListProc, hwnd, msg, wParam, lParam);
        if (s_nDragMode != DRAG_NONE) {
            SetCursor(LoadCursor(NULL, IDC_ARROW));
            // A cancelled drag puts the selection back on the row it came from.
            SelectRow(s_nDragSource);
            s_nDragMode = DRAG_NONE;
        }
        return l;
    }
    }
    return CallWindowProc(s_pfnListProc, hwnd, msg, wParam, lParam);
}

static BOOL PlayListOnCreate(HWND hwnd)
{
    s_hwndView = hwnd;
    s_list.clear();
    int cx = g_cxChar, cy = g_cyLine;
    HFONT hfont = g_hfontNormal ? g_hfontNormal : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    // The button ids run without a gap from PL_ON to PL_FULLPATH. They also choose the caption and
    // the position: id 3 sits 7 line heights down.
    for (int id = PL_ON; id <= PL_FULLPATH; id++) {
        DWORD dwStyle = id == PL_ON || id == PL_FULLPATH ? BS_AUTOCHECKBOX : BS_PUSHBUTTON;
        HWND hwndButton = CreateWindow("BUTTON", LoadStr(IDS_PL_BUTTON_FIRST + id).c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | dwStyle, cx + 1, (1 + 2 * id) * cy, 14 * cx, 7 * cy / 4, hwnd,
            (HMENU)(UINT_PTR)id, GetModuleHandle(NULL), NULL);
        if (!hwndButton)
            return FALSE;
        SendMessage(hwndButton, WM_SETFONT, (WPARAM)hfont, FALSE);
    }
    CheckDlgButton(hwnd, PL_FULLPATH, GetIniInt(s_szSection, "ShowFullPath", 1, NULL) ? BST_CHECKED : BST_UNCHECKED);
    HWND hwndList = CreateWindow("LISTBOX", NULL,
        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED
            | LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT,
        16 * cx, cy, 100, 100, hwnd, (HMENU)(UINT_PTR)PL_LIST, GetModuleHandle(NULL), NULL);
    if (!hwndList)
        return FALSE;
    s_pfnListProc = (WNDPROC)SetWindowLongPtr(hwndList, GWLP_WNDPROC, (LONG_PTR)PlayListBoxSubclassProc);
    // The list box is still empty here. This gives it the end row that adding songs depends on.
    ClearPlayList(hwnd);
    DragAcceptFiles(hwnd, TRUE);
    return TRUE;
}

static void PlayListOnDestroy(HWND hwnd)
{
    DragAcceptFiles(hwnd, FALSE);
    // The child windows still exist during WM_DESTROY, so the check box can be read.
    WriteIniInt(s_szSection, "ShowFullPath", IsDlgButtonChecked(hwnd, PL_FULLPATH) == BST_CHECKED, NULL);
    SaveViewPlacement(hwnd, s_szPlacement);
    for (int r = 0; r < EndRow(); r++)
        PlayListUnloadSong(r);
    CTRANSPORT::SETNEXTSEQ(NULL);
    s_list.clear();
    // Cleared last, because the steps before may still look up the list box through it.
    s_hwndView = NULL;
}

BOOL OpenPlayListView()
{
    // A second call finds the open view and succeeds without creating another.
    if (s_hwndView)
        return TRUE;
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "PL.1";
    mcs.szTitle = GetMenuItemText(IDM_VIEW_PLAYLIST);
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    return CreateViewWindow(s_szPlacement, &mcs) != NULL;
}

LRESULT CALLBACK PlayListWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        if (!PlayListOnCreate(hwnd)) {
            s_hwndView = NULL;
            return -1;
        }
        break;
    case WM_DESTROY:
        PlayListOnDestroy(hwnd);
        break;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            int cx = g_cxChar, cy = g_cyLine, H = HIWORD(lParam);
            MoveWindow(GetDlgItem(hwnd, PL_LIST), 16 * cx, cy, LOWORD(lParam) - 17 * cx,
                       H - 2 * cy > 4 * cy ? H - 2 * cy : 4 * cy, TRUE);
        }
        break;
    case WM_SETFOCUS:
        if (List())
            SetFocus(List());
        break;
    case WM_CLOSE:
        // Returning here without the default handling keeps the view open when the user cancels or
        // the save fails.
        if (!QuerySavePlayList(hwnd))
            return 0;
        ClearPlayList(hwnd);
        break;
    case WM_QUERYENDSESSION:
        // FALSE asks Windows not to end the session.
        return QuerySavePlayList(hwnd);
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pmis = (MEASUREITEMSTRUCT*)lParam;
        RECT rc;
        GetClientRect(hwnd, &rc);
        pmis->itemWidth = rc.right;
        pmis->itemHeight = g_cyLine;
        return TRUE;
    }
    case WM_DRAWITEM:
        if (((const DRAWITEMSTRUCT*)lParam)->CtlID == PL_LIST) {
            PlayListOnDrawItem((const DRAWITEMSTRUCT*)lParam);
            return TRUE;
        }
        break;
    case WM_COMMAND:
        PlayListOnCommand(hwnd, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DROPFILES:
        PlayListOnDropFiles(hwnd, (HDROP)wParam);
        return 0;
    case WMU_SONGCHANGED:
        PlayListOnSongChanged(hwnd, (int)wParam);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return IDM_VIEW_PLAYLIST;
    case WMU_SAVEVIEWSTATE:
        SaveViewPlacement(hwnd, s_szPlacement);
        return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterPlayListViewClass(HINSTANCE hInst)
{
    // The class name must match the one OpenPlayListView passes, or the view cannot be created.
    static const ClassRow s_aRows[] = {
        { "PL.1", 0, 0, "PlayList", CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, PlayListWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}
