// Whole-track changes of the Track view: the Track Properties dialog, which
// audio input records into which track, and the undoable Insert Track and
// Delete Track.
#include "songviews/track/trackview.h"
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include "resource.h"
#include "res_trackview.h"
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "core/editcmd.h"
#include "core/eventedit.h"
#include "core/timeselection.h"
#include "core/undo.h"
#include "core/trackhelp.h"
#include "app/instruments/instruments.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "app/frame/statusline.h"
#include "shell/helpers/fonts.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "audio/meters/audmeters.h"

// ---------------------------------------------------------------------------
// Tracks and audio inputs

BOOL CreateMissingTrack(int nTrack, BOOL* pbCreated)
{
    *pbCreated = FALSE;
    // An existing track leaves *pbCreated FALSE, so a caller can tell a new track from an old one
    // and repaint its rows only when needed. With no song open the result is the allocation
    // message and FALSE.
    if (LookupTrack(nTrack, g_pSeq))
        return TRUE;
    CTRACK* pTrack = g_pSeq ? CTRACK::CREATE(g_pSeq, nTrack) : nullptr;
    if (!pTrack) {
        ErrorMsgId(IDS_CANNOT_ALLOCATE_TRACK);
        return FALSE;
    }
    pTrack->SETISMUTE(FALSE);
    *pbCreated = TRUE;
    return TRUE;
}

// Returns the input as a 1-based number: a track fed by input index 0 gives 1, and the lowest
// index wins. 0 means no audio input. -1 means no input is mapped to the track but the enabled
// ChannelTrackTable lists it, so callers must test the sign before using the result as an input.
int GetAudioInputOfTrack(int nTrack)
{
    int nInputs = CAUDCHANNELS::GETINPUTCOUNT();
    for (int i = 0; i < nInputs; i++)
        if (CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(i) == nTrack)
            return i + 1;
    if (ChannelTrackTable.wEnable)
        for (WORD w : ChannelTrackTable.awTrack)
            if (w == nTrack)
                return -1;
    return 0;
}

void UseAudioClock()
{
    if (g_bPlaying || !g_pSeq)
        return;
    g_pSeq->SETCLOCKSOURCE(3);
    // The post-increment makes the title refresh only on the step from 0 to 1 changes; later
    // changes just count up.
    if (g_nChanges++ == 0)
        UpdateMainTitle();
}

// nInput is 1-based, and anything below 1 just clears the routing. Returns the track that lost the
// input, or -1. For example, with track 4 on input 1 and track 7 on input 2, a call with (4, 2)
// frees input 1, takes input 2 from track 7, gives it to track 4 and returns 7.
int SetAudioInputOfTrack(int nTrack, int nInput)
{
    // an input test puts back the routing it found: it ends before the routing changes
    EnableAudioMeterTest(TRUE);
    int nOld = GetAudioInputOfTrack(nTrack);
    // This must come before the lookup of nWas. If the track is given the input it already has,
    // the input is free by then, so nWas is -1 and the track is not reported as having lost it. A
    // result of -1 from the channel table fails the test and is left alone.
    if (nOld > 0)
        CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(nOld - 1, -1);
    if (nInput < 1)
        return -1;
    int nWas = CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(nInput - 1);
    if (nWas != -1)
        CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(nInput - 1, -1);
    CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(nInput - 1, nTrack);
    UseAudioClock();
    return nWas;
}

// Two Source cells can change with one choice: that of the current track and that of the track the
// input was taken from. When no track lost the input, nLost is -1 and is skipped, as is a cell
// whose rectangle is empty.
void RouteAudioInputToCurrentTrack(CTrackView* pView, int nInput)
{
    int nLost = SetAudioInputOfTrack(pView->m_nCurrentTrack, nInput);
    for (int n : { nLost, (int)pView->m_nCurrentTrack }) {
        if (n < 0) continue;
        RECT rc = GetCellRect(pView, TVCOL_SOURCE, n);
        if (!IsRectEmpty(&rc))
            RedrawWindow(pView->m_hwndSheet, &rc, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// ---------------------------------------------------------------------------
// Track Properties

namespace {

// These are indexes into s_aFields, so the two lists must stay in the same order; F_COUNT sizes
// the table and is passed to DoFieldDialog.
enum { F_PORT, F_CHAN, F_BANK, F_PATCH, F_KEY, F_VEL, F_PAN, F_VOL, F_SOURCE, F_COUNT };

// The last two numbers are the accepted range, and TrackParamsHook repeats the same limits for its
// live updates, so change both together. Pan and Volume start at -1 where Key+ and Vel+ go down to
// -127. The FK_OWN19 rows are combo boxes whose values the hook stores itself on OK.
DlgField s_aFields[F_COUNT] = {
    { IDC_TP_PORT, FK_OWN19, 0, 0, 0 },
    { IDC_TP_CHANNEL, FK_OWN19, 0, 0, 0 },
    { IDC_TP_BANK, FK_OWN19, 0, 0, 0 },
    { IDC_TP_PATCH, FK_OWN19, 0, 0, 0 },
    { IDC_TP_KEYPLUS, VT_INTERVAL, 0, -127, 127 },
    { IDC_TP_VELPLUS, VT_INT, 0, -127, 127 },
    { IDC_TP_PAN, VT_INT, 0, -1, 127 },
    { IDC_TP_VOLUME, VT_INT, 0, -1, 127 },
    { IDC_TP_SOURCE, FK_OWN19, 0, 0, 0 },
};

// Valid only while DoFieldDialog runs: TrackParamsDialog sets it just before and clears it after.
// The hook has no other way to reach the track.
CTRACK* s_pParamsTrack;
// the track as the dialog found it: an OK refused for a bad value has already
// written the boxes into the fields, so Cancel restores from here
struct TRACKSTART { int nPort, nChan, nBank, nPatch, nKey, nVel, nPan, nVol; } s_start;
int s_nFocusId;
// Set while the Bank box's edit handler runs, so that text the handler writes into the box does
// not start the handler again.
BOOL s_bInBankEdit;

// Field values are kept as 16-bit words, and FieldInt restores the sign. A patch of -1 is stored
// as 65535 and comes back as -1; without the cast through short it would be read as 65535.
WORD AsWord(int n) { return (WORD)(short)n; }
int FieldInt(int i) { return (short)(WORD)s_aFields[i].lValue; }

// Looks up by the track's current port and channel, so SETPORT and SETCHAN have to run before the
// lists are refilled. The callers also cope with a null result.
CINSTRUMENT* InstrumentOf(CTRACK* pTrack)
{
    CINSTRUMENT* p = CTHEINSTRMAP::GET(pTrack->m_nPort, pTrack->m_nChannel);
    return p ? p : SEQGETTHEDEFAULTINSTRUMENT();
}

// Rebuilds the list for the track's present bank. Entry 0 is "---", so patch n sits at index n +
// 1: no patch (-1) selects index 0 and patch 127 selects index 128. The handlers subtract 1 again
// when they read the choice.
void FillPatchList(HWND hDlg, CTRACK* pTrack)
{
    HWND hList = GetDlgItem(hDlg, IDC_TP_PATCH);
    EnableWindow(hList, TRUE);
    EnableWindow(GetDlgItem(hDlg, IDC_TP_BANK), TRUE);
    // Redrawing is held off while the 129 entries are added, then turned on again with one
    // repaint.
    SendMessage(hList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hList, CB_RESETCONTENT, 0, 0);
    SendMessage(hList, CB_ADDSTRING, 0, (LPARAM)"---");
    CINSTRUMENT* pInstr = InstrumentOf(pTrack);
    CNAMELIST* pNames = pInstr ? pInstr->GETPATCHNAMELIST(pTrack->m_nBank) : nullptr;
    for (int i = 0; i < 128; i++) {
        char sz[64];
        LPCSTR psz = pNames ? pNames->GET(i) : "";
        // A patch without a name, or a bank without a name list, shows the plain patch number.
        if (!psz[0]) {
            _snprintf(sz, sizeof sz, "%d", i);
            sz[sizeof sz - 1] = 0;
            psz = sz;
        }
        SendMessage(hList, CB_ADDSTRING, 0, (LPARAM)psz);
    }
    SendMessage(hList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hList, NULL, TRUE);
    SendMessage(hList, CB_SETCURSEL, pTrack->m_nPatch + 1, 0);
}

// the instrument's banks as "n - title"; the box's text the chosen one's, else the number
void FillBankCombo(HWND hDlg, CTRACK* pTrack)
{
    HWND hBox = GetDlgItem(hDlg, IDC_TP_BANK);
    SendMessage(hBox, CB_RESETCONTENT, 0, 0);
    int nSel = -1;
    if (CINSTRUMENT* pInstr = InstrumentOf(pTrack)) {
        for (int i = 0; i < pInstr->m_bankNames.GETCOUNT(); i++) {
            LONG l;
            CNAMELIST* p;
            // A negative bank is left out because the text could not be read back: GetBankFromText
            // takes anything that does not begin with a digit as -1.
            if (!pInstr->m_bankNames.GETAT(i, &l, &p) || l < 0)
                continue;
            char sz[160];
            // The number has to come first, since GetBankFromText reads only the leading digits:
            // "5 - Strings" gives back 5.
            _snprintf(sz, sizeof sz, "%ld - %s", l, p ? p->GETTITLE() : "");
            sz[sizeof sz - 1] = 0;
            // The index comes from the combo box and not from i, because skipped entries make the
            // two differ.
            int k = (int)SendMessage(hBox, CB_ADDSTRING, 0, (LPARAM)sz);
            if (l == pTrack->m_nBank) nSel = k;
        }
    }
    char sz[32];
    if (nSel >= 0) {
        SendMessage(hBox, CB_SETCURSEL, nSel, 0);
    } else {
        // A bank the instrument has no name for still shows its number, so reading the box back
        // does not lose it.
        if (pTrack->m_nBank >= 0) _snprintf(sz, sizeof sz, "%u", (unsigned)pTrack->m_nBank);
        else lstrcpy(sz, "---");
        SetWindowText(hBox, sz);
    }
}

int BankFromCombo(HWND hDlg)
{
    char sz[129];
    GetDlgItemText(hDlg, IDC_TP_BANK, sz, sizeof sz);
    return GetBankFromText(sz);
}

// The bank is set first because FillPatchList takes the names from pTrack->m_nBank.
void OnBankChanged(HWND hDlg, CTRACK* pTrack)
{
    pTrack->SETBANK(BankFromCombo(hDlg));
    FillPatchList(hDlg, pTrack);
}

void TrackParamsOnInit(HWND hDlg, CTRACK* pTrack)
{
    char szFmt[64], sz[256];
    LoadString(GetModuleHandle(NULL), IDS_TRACKPARAMS_TITLE, szFmt, sizeof szFmt);
    int n = _snprintf(sz, sizeof sz, szFmt, pTrack->m_nNumber + 1);
    // A title that did not fit gives a negative or too large count; n then falls back to 0 so the
    // name is copied from the start of the buffer and the remaining size stays right.
    if (n < 0 || n >= (int)sizeof sz) n = 0;
    lstrcpyn(sz + n, pTrack->m_strName.GETTEXT(), (int)sizeof sz - n);
    SetDlgItemText(hDlg, IDC_TP_TITLE, sz);

    int nAudio = CTHEOUTPORTS::GETAUDIOPORTCOUNT();
    HWND hPort = GetDlgItem(hDlg, IDC_TP_PORT);
    // Audio ports have negative numbers and come first. With two audio ports p runs -2, -1, 0, 1
    // and so on, so port p is at index p + nAudio: port -2 at 0 and port 0 at 2. The item data, 3
    // for audio and 1 for MIDI, is what DrawPortItem uses to pick the picture and prefix.
    for (int p = -nAudio; p < CTHEOUTPORTS::GETMIDIPORTCOUNT(); p++) {
        int k = (int)SendMessage(hPort, CB_ADDSTRING, 0, (LPARAM)CTHEOUTPORTS::GETNAME(p));
        SendMessage(hPort, CB_SETITEMDATA, k, p < 0 ? 3 : 1);
    }
    SendMessage(hPort, CB_SETCURSEL, pTrack->m_nPort + nAudio, 0);

    HWND hChan = GetDlgItem(hDlg, IDC_TP_CHANNEL);
    // "---" at index 0 stands for channel -1. Channels are stored from 0 and shown from 1, so
    // channel 0 is at index 1 with the text "1".
    SendMessage(hChan, CB_ADDSTRING, 0, (LPARAM)"---");
    for (int c = 1; c <= 16; c++) {
        _snprintf(sz, sizeof sz, "%d", c);
        SendMessage(hChan, CB_ADDSTRING, 0, (LPARAM)sz);
    }
    SendMessage(hChan, CB_SETCURSEL, pTrack->m_nChannel + 1, 0);
    FillBankCombo(hDlg, pTrack);
    FillPatchList(hDlg, pTrack);

    HWND hSource = GetDlgItem(hDlg, IDC_TP_SOURCE);
    // "MIDI" takes index 0 and the audio inputs follow from index 1, which matches the 1-based
    // numbers of GetAudioInputOfTrack. The selection index can therefore be used as the field
    // value without conversion.
    int k = (int)SendMessage(hSource, CB_ADDSTRING, 0, (LPARAM)"MIDI");
    SendMessage(hSource, CB_SETITEMDATA, k, 1);
    for (int i = 0; i < CAUDCHANNELS::GETINPUTCOUNT(); i++) {
        if (!CAUDCHANNELS::GETINPUTDESCRIPTION(i, sz, sizeof sz) || !sz[0])
            _snprintf(sz, sizeof sz, "%d", i + 1);
        sz[sizeof sz - 1] = 0;
        k = (int)SendMessage(hSource, CB_ADDSTRING, 0, (LPARAM)sz);
        SendMessage(hSource, CB_SETITEMDATA, k, 3);
    }
    SendMessage(hSource, CB_SETCURSEL, FieldInt(F_SOURCE), 0);
    EnableWindow(hSource, !g_bPlaying && !CTRANSPORT::ISRECORDING());
}

// Settings > Assign Instruments on the track's port and channel; the bank and
// patch lists then name what the new instrument has
void TrackParamsOnAssign(HWND hDlg, CTRACK* pTrack)
{
    // An audio port is negative and an unset channel is -1; both open the dialog at 0 instead.
    if (!InstrumentAssignDialog(hDlg, max(0, (int)pTrack->m_nPort), max(0, (int)pTrack->m_nChannel)))
        return;
    FillBankCombo(hDlg, pTrack);
    FillPatchList(hDlg, pTrack);
}

void DrawPortItem(const DRAWITEMSTRUCT* pdis)
{
    HDC hdc = pdis->hDC;
    RECT rc = pdis->rcItem;
    BOOL bSel = (pdis->itemState & ODS_SELECTED) != 0;
    // An itemID of -1 means there is no item to draw, so only the focus rectangle may follow.
    if (pdis->itemID != (UINT)-1) {
        FillRect(hdc, &rc, GetSysColorBrush(bSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(bSel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        BOOL bAudio = pdis->itemData == 3;
        HBITMAP hbm = LoadBitmap(GetModuleHandle(NULL), bAudio ? "DSTAUD1" : "DSTMIDI1");
        int x = rc.left + 2;
        if (hbm) {
            BITMAP bm;
            GetObject(hbm, sizeof bm, &bm);
            HDC hdcMem = CreateCompatibleDC(hdc);
            HGDIOBJ hOld = SelectObject(hdcMem, hbm);
            BitBlt(hdc, x, rc.top + 1, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
            // The bitmap has to be out of the memory DC before DeleteObject, because GDI does not
            // delete a bitmap that is still selected.
            SelectObject(hdcMem, hOld);
            DeleteDC(hdcMem);
            DeleteObject(hbm);
            x += bm.bmWidth + 2;
        }
        char szPrefix[32], szText[256], sz[300];
        LoadString(GetModuleHandle(NULL), bAudio ? IDS_TV_AUDIOPREFIX : IDS_TV_MIDIPREFIX, szPrefix, sizeof szPrefix);
        szText[0] = 0;
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; a text of 256
        // characters or more leaves szText empty.
        if (SendMessage(pdis->hwndItem, CB_GETLBTEXTLEN, pdis->itemID, 0) < (LRESULT)sizeof szText)
            SendMessage(pdis->hwndItem, CB_GETLBTEXT, pdis->itemID, (LPARAM)szText);
        _snprintf(sz, sizeof sz, "%s%s", szPrefix, szText);
        sz[sizeof sz - 1] = 0;
        TextOut(hdc, x, rc.top + 1, sz, lstrlen(sz));
    }
    if (pdis->itemState & ODS_FOCUS)
        DrawFocusRect(hdc, &rc);
}

// Edits go straight to the track while the dialog is open, so they can be heard during playback;
// this is why Cancel has to write the old values back. Commands other than Assign go on to
// DlgDefaultProc afterwards, including OK and Cancel.
LRESULT CALLBACK TrackParamsHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CTRACK* pTrack = s_pParamsTrack;
    switch (msg) {
    case WM_INITDIALOG: {
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        TrackParamsOnInit(hDlg, pTrack);
        SetFocus(GetDlgItem(hDlg, s_nFocusId));
        // FALSE keeps the focus just set; TRUE would let the dialog manager move it to its default
        // control.
        return FALSE;
    }
    // Windows can send this before WM_INITDIALOG, so the height is worked out here from the
    // resources. It is the larger of the text line and the tallest bitmap plus 2, as DrawPortItem
    // starts one pixel down: a 16-pixel bitmap needs 18.
    case WM_MEASUREITEM: {
        auto* pmis = (MEASUREITEMSTRUCT*)lParam;
        int cy = g_cyLine;
        HBITMAP hbmA = LoadBitmap(GetModuleHandle(NULL), "DSTAUD1");
        HBITMAP hbmM = LoadBitmap(GetModuleHandle(NULL), "DSTMIDI1");
        for (HBITMAP hbm : { hbmA, hbmM })
            if (hbm) {
                BITMAP bm;
                GetObject(hbm, sizeof bm, &bm);
                cy = max(cy, (int)bm.bmHeight + 2);
                DeleteObject(hbm);
            }
        pmis->itemHeight = cy;
        return TRUE;
    }
    case WM_DRAWITEM:
        DrawPortItem((const DRAWITEMSTRUCT*)lParam);
        return TRUE;
    case WM_COMMAND: {
        if (LOWORD(wParam) == IDC_TP_ASSIGN && HIWORD(wParam) == BN_CLICKED) {
            TrackParamsOnAssign(hDlg, pTrack);
            return TRUE;
        }
        // a live change pauses the engine while it is made, not while the dialog waits
        CPAUSER pause(g_pSeq);
        int id = LOWORD(wParam), nCode = HIWORD(wParam);
        int nAudio = CTHEOUTPORTS::GETAUDIOPORTCOUNT();
        auto sel = [&](int nId) { return (int)SendDlgItemMessage(hDlg, nId, CB_GETCURSEL, 0, 0); };
        switch (id) {
        case IDOK:
            // Turns each list index back into the track's value, the reverse of TrackParamsOnInit:
            // with two audio ports, index 0 is port -2. This runs before DlgDefaultProc handles
            // the OK.
            s_aFields[F_PORT].lValue = AsWord(sel(IDC_TP_PORT) - nAudio);
            s_aFields[F_CHAN].lValue = AsWord(sel(IDC_TP_CHANNEL) - 1);
            s_aFields[F_BANK].lValue = AsWord(BankFromCombo(hDlg));
            s_aFields[F_PATCH].lValue = AsWord(sel(IDC_TP_PATCH) - 1);
            s_aFields[F_SOURCE].lValue = AsWord(max(0, sel(IDC_TP_SOURCE)));
            break;
        case IDCANCEL: {
            CPAUSER pause(g_pSeq);
            pTrack->SETPORT(s_start.nPort);
            pTrack->SETCHAN(s_start.nChan);
            pTrack->SETBANK(s_start.nBank);
            pTrack->SETPATCH(s_start.nPatch);
            pTrack->SETKEYPLUS(s_start.nKey);
            pTrack->SETVELPLUS(s_start.nVel);
            pTrack->SETPAN(s_start.nPan);
            pTrack->SETVOLUME(s_start.nVol);
            SetEchoFromTrack(pTrack);
            break;
        }
        case IDC_TP_BANK:
            if (nCode == CBN_SELCHANGE) {
                // On CBN_SELCHANGE the edit part still holds the previous text, so the chosen
                // entry is read from the list and not through BankFromCombo.
                int k = sel(IDC_TP_BANK);
                char sz[160] = "";
                if (k >= 0 && SendDlgItemMessage(hDlg, IDC_TP_BANK, CB_GETLBTEXTLEN, k, 0) < (LRESULT)sizeof sz)
                    SendDlgItemMessage(hDlg, IDC_TP_BANK, CB_GETLBTEXT, k, (LPARAM)sz);
                pTrack->SETBANK(GetBankFromText(sz));
                FillPatchList(hDlg, pTrack);
            } else if (nCode == CBN_EDITCHANGE && !s_bInBankEdit) {
                s_bInBankEdit = TRUE;
                char sz[129];
                GetDlgItemText(hDlg, IDC_TP_BANK, sz, sizeof sz);
                // Text that starts with neither a digit nor "---", an emptied box included, is
                // replaced by "---" and selected whole, so the next key typed replaces it.
                // OnBankChanged then reads the corrected text, which means bank -1.
                if (!(sz[0] >= '0' && sz[0] <= '9') && lstrcmp(sz, "---")) {
                    SetDlgItemText(hDlg, IDC_TP_BANK, "---");
                    SendDlgItemMessage(hDlg, IDC_TP_BANK, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
                }
                OnBankChanged(hDlg, pTrack);
                s_bInBankEdit = FALSE;
            }
            break;
        case IDC_TP_PAN:
        case IDC_TP_VOLUME:
        case IDC_TP_KEYPLUS:
        case IDC_TP_VELPLUS:
            if (nCode == EN_CHANGE) {
                char sz[VALUE_TEXTMAX];
                GetDlgItemText(hDlg, id, sz, sizeof sz);
                int nType = id == IDC_TP_KEYPLUS ? VT_INTERVAL : VT_INT;
                int a = id == IDC_TP_PAN || id == IDC_TP_VOLUME ? -1 : -127;
                int b = 127;
                WORD w;
                // Text that does not parse within the limits leaves the track as it was, so a
                // half-typed value has no effect.
                if (ParseValue(sz, nType, &w, a, b)) {
                    int n = (short)w;
                    if (id == IDC_TP_PAN) pTrack->SETPAN(n);
                    else if (id == IDC_TP_VOLUME) pTrack->SETVOLUME(n);
                    else {
                        if (id == IDC_TP_KEYPLUS) pTrack->SETKEYPLUS(n);
                        else pTrack->SETVELPLUS(n);
                        // The echo is refreshed only for Key+ and Vel+; Pan and Volume do not go
                        // through it.
                        SetEchoFromTrack(pTrack);
                    }
                }
            }
            break;
        case IDC_TP_PATCH:
            if (nCode == CBN_SELCHANGE)
                pTrack->SETPATCH(sel(IDC_TP_PATCH) - 1);
            break;
        case IDC_TP_PORT:
        case IDC_TP_CHANNEL:
            if (nCode == CBN_SELCHANGE) {
                if (id == IDC_TP_PORT) pTrack->SETPORT(sel(IDC_TP_PORT) - nAudio);
                else pTrack->SETCHAN(sel(IDC_TP_CHANNEL) - 1);
                // the bank as the Bank box's own handlers read it
                pTrack->SETBANK(BankFromCombo(hDlg));
                SetEchoFromTrack(pTrack);
                // Port and channel decide the instrument, so both lists are rebuilt once the track
                // holds the new values. The bank was read before this because FillBankCombo
                // empties the box.
                FillPatchList(hDlg, pTrack);
                FillBankCombo(hDlg, pTrack);
            }
            break;
        }
        break;
    }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

int FocusIdOfColumn(int nColumnId)
{
    switch (nColumnId) {
    case TVCOL_SOURCE: return IDC_TP_SOURCE;
    case TVCOL_KEY: return IDC_TP_KEYPLUS;
    case TVCOL_VEL: return IDC_TP_VELPLUS;
    case TVCOL_CHAN: return IDC_TP_CHANNEL;
    case TVCOL_BANK: return IDC_TP_BANK;
    case TVCOL_PATCH: return IDC_TP_PATCH;
    case TVCOL_VOL: return IDC_TP_VOLUME;
    case TVCOL_PAN: return IDC_TP_PAN;
    }
    // Any column without a box of its own opens the dialog on Port.
    return IDC_TP_PORT;
}

} // namespace

// Only the leading digits count, so both "12" and "12 - Brass" give 12, while "---" and an empty
// text give -1, meaning no bank.
int GetBankFromText(LPCSTR psz)
{
    if (!(psz[0] >= '0' && psz[0] <= '9'))
        return -1;
    long l = strtol(psz, NULL, 10);
    return (int)max(-1L, min(l, 16833L));
}

BOOL TrackParamsDialog(CTrackView* pView, int nColumnId)
{
    int nTrack = pView->m_nCurrentTrack;
    BOOL bCreated = FALSE;
    if (!CreateMissingTrack(nTrack, &bCreated))
        return FALSE;
    if (bCreated) {
        InvalidateTrackRow(pView, pView->m_hwndSheet, nTrack);
        InvalidateTrackRow(pView, pView->m_hwndClips, nTrack);
    }
    CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
    s_aFields[F_PORT].lValue = AsWord(pTrack->m_nPort);
    s_aFields[F_CHAN].lValue = AsWord(pTrack->m_nChannel);
    s_aFields[F_BANK].lValue = AsWord(pTrack->m_nBank);
    s_aFields[F_PATCH].lValue = AsWord(pTrack->m_nPatch);
    s_aFields[F_KEY].lValue = AsWord(pTrack->m_nKeyPlus);
    s_aFields[F_VEL].lValue = AsWord(pTrack->m_nVelPlus);
    s_aFields[F_PAN].lValue = AsWord(pTrack->m_nPan);
    s_aFields[F_VOL].lValue = AsWord(pTrack->m_nVolume);
    // A track that is listed only in the channel table gives -1 and is shown as "MIDI", index 0.
    s_aFields[F_SOURCE].lValue = AsWord(max(0, GetAudioInputOfTrack(nTrack)));
    s_start = TRACKSTART{ pTrack->m_nPort, pTrack->m_nChannel, pTrack->m_nBank, pTrack->m_nPatch,
                          pTrack->m_nKeyPlus, pTrack->m_nVelPlus, pTrack->m_nPan, pTrack->m_nVolume };
    s_pParamsTrack = pTrack;
    s_nFocusId = FocusIdOfColumn(nColumnId);
    UINT nOldHelp = SetHelpContext(HELP_TRACKPARAMS);
    // Has to be read before the dialog opens, since the hook changes the port live and the
    // comparison below needs the old one.
    int nOldPort = pTrack->m_nPort;
    BOOL bOk = DoFieldDialog(pView->m_hwndSheet, IDD_TRACKPARAMS, s_aFields, F_COUNT, TrackParamsHook);
    SetHelpContext(nOldHelp);
    s_pParamsTrack = nullptr;
    // On Cancel the hook has already put the track's values back, so nothing is left to write.
    if (!bOk)
        return FALSE;
    {
        CPAUSER pause(g_pSeq);
        pTrack->SETPORT(FieldInt(F_PORT));
        pTrack->SETCHAN(FieldInt(F_CHAN));
        pTrack->SETBANK(FieldInt(F_BANK));
        pTrack->SETPATCH(FieldInt(F_PATCH));
        pTrack->SETKEYPLUS(FieldInt(F_KEY));
        pTrack->SETVELPLUS(FieldInt(F_VEL));
        pTrack->SETPAN(FieldInt(F_PAN));
        pTrack->SETVOLUME(FieldInt(F_VOL));
    }
    // Routing is changed only while stopped, and a track that gave -1 is left to the channel
    // table. A Source value of 0 removes the track's audio input.
    if (!g_bPlaying && GetAudioInputOfTrack(nTrack) >= 0)
        RouteAudioInputToCurrentTrack(pView, FieldInt(F_SOURCE));
    // The clips pane needs a repaint only when the track moves between audio (negative) and MIDI
    // ports: -1 to 2 does, 0 to 2 does not.
    if ((nOldPort < 0) != (pTrack->m_nPort < 0))
        InvalidateTrackRow(pView, pView->m_hwndClips, nTrack);
    InvalidateTrackRow(pView, pView->m_hwndSheet, nTrack);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Insert and Delete Track

namespace {

// Keeps only the first number and the shift, not the tracks. Insert at 5 is (5, 1): Do moves 5 and
// up by one, and Undo is Renumber(6, -1). Deleting 5 uses (6, -1), undone by Renumber(5, 1). A
// refused move leaves the state unchanged, so a record whose Do failed can be neither undone nor
// redone.
class CTrackRenumberRecord : public CUndoable {
public:
    CTrackRenumberRecord(int nFirst, int nShift) : m_nState(CMDSTATE_NEW), m_nFirst((WORD)nFirst), m_nShift((short)nShift) {}
    LPCSTR GetName() override
    {
        static char s_sz[64];
        LoadString(GetModuleHandle(NULL), IDS_INSERT_TRACK, s_sz, sizeof s_sz);
        return s_sz;
    }
    BOOL CanUndo() override { return m_nState == CMDSTATE_DONE; }
    BOOL CanRedo() override { return m_nState == CMDSTATE_UNDONE; }
    // a renumbering that a track made since would collide with is refused, and said so
    BOOL Undo() override
    {
        if (!Renumber(m_nFirst + m_nShift, -m_nShift))
            return FALSE;
        m_nState = CMDSTATE_UNDONE;
        return TRUE;
    }
    BOOL Redo() override
    {
        if (!Renumber(m_nFirst, m_nShift))
            return FALSE;
        m_nState = CMDSTATE_DONE;
        return TRUE;
    }
    BOOL Do()
    {
        if (!Renumber(m_nFirst, m_nShift))
            return FALSE;
        m_nState = CMDSTATE_DONE;
        return TRUE;
    }
    WORD m_nState;
    WORD m_nFirst;
    short m_nShift;
private:
    static BOOL Renumber(int nFirst, int nShift)
    {
        int nBlocking = RenumberBlockedBy(nFirst, nShift);
        if (nBlocking < 0)
            return SetTrackNumbers(nFirst, nShift);
        MessageBeep((UINT)-1);
        char szFmt[128];
        LoadString(GetModuleHandle(NULL), IDS_RENUMBER_BLOCKED, szFmt, sizeof szFmt);
        // Track numbers start at 0 internally and at 1 on screen, hence the + 1.
        MsgLine(szFmt, nBlocking + 1);
        return FALSE;
    }
};

// Kill of the selected tracks, with their clips, through the shadow copy.
class CDeleteTrackKillCmd : public CEditCmd, public ITrackVisitor {
public:
    int GetCommandId() override { return IDM_TRACK_KILL; }
    BOOL Apply(CSelection* pWork) override
    {
        if (!pWork->ForEachTrack(this))
            return FALSE;
        // The views are told only after all the tracks were visited, and by number, because the
        // track objects are gone by then.
        for (int n = 0; n < TV_TRACKS; n++)
            if (pWork->IsTrackSelected(n))
                NotifyViews(NULL, HINT_TRACKDELETED, n);
        return TRUE;
    }
    int Visit(CSelection*, CTRACK* pTrack) override
    {
        // The stream clones go first, while the track's stream list can still be read; after
        // DESTROY it cannot.
        for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++)
            DropStreamClone(pTrack->m_streams.GETAT(i));
        CTRACK::DESTROY(pTrack);
        DropTrackClone(pTrack);
        return VISIT_REMOVED;
    }
};

BOOL IsTransportBusy()
{
    return g_bPlaying || CTRANSPORT::ISRECORDING();
}

} // namespace

// Returns the first track number in the way, or -1 when the move is possible. Moving 6 and up by
// -1 needs only row 5 free; moving up by 1 needs only row TV_TRACKS - 1 free.
int RenumberBlockedBy(int nFirst, int nShift)
{
    if (!g_pSeq || !nShift)
        return -1;
    // moving down, the rows just before nFirst must be free; moving up, the last rows
    int nFrom = nShift < 0 ? nFirst + nShift : TV_TRACKS - nShift;
    int nTo = nShift < 0 ? nFirst - 1 : TV_TRACKS - 1;
    for (int n = max(0, nFrom); n <= nTo; n++)
        if (LookupTrack(n, g_pSeq))
            return n;
    // A move that would take numbers below 0 is refused even when no track is in the way: nFirst 0
    // with shift -1 gives nFrom -1 and returns 0.
    return nFrom < 0 ? 0 : -1;
}

BOOL SetTrackNumbers(int nFirst, int nShift)
{
    if (!g_pSeq)
        return TRUE;
    if (RenumberBlockedBy(nFirst, nShift) >= 0)
        return FALSE;                   // nothing moves rather than some
    {
        CPAUSER pause(g_pSeq);
        CINTTOTRACKPTRDICT& tracks = g_pSeq->m_tracks;
        // collected first: renumbering reorders the dictionary
        CTRACK* apTracks[TV_TRACKS];
        int nCount = 0;
        for (int i = 0; i < tracks.GETCOUNT() && nCount < TV_TRACKS; i++) {
            int n;
            CTRACK* p;
            if (tracks.GETAT(i, &n, &p) && n >= nFirst)
                apTracks[nCount++] = p;
        }
        // The order keeps each target number free when it is needed. Moving down starts at the
        // lowest track: 6 to 5, then 7 to 6. Moving up starts at the highest: 7 to 8, 6 to 7, 5 to
        // 6. The other way round, a track would be given a number its neighbour still holds. This
        // relies on the dictionary listing tracks by rising number.
        if (nShift < 0)
            for (int i = 0; i < nCount; i++)
                apTracks[i]->SETTRACKNUMBER(apTracks[i]->m_nNumber + nShift);
        else
            for (int i = nCount - 1; i >= 0; i--)
                apTracks[i]->SETTRACKNUMBER(apTracks[i]->m_nNumber + nShift);
    }
    // The shift travels in the high word, so -1 arrives as 0xFFFF and the receiver has to read it
    // as a signed short.
    NotifyViews(NULL, HINT_TRACKSSHIFTED, MAKELPARAM(nFirst, nShift));
    return TRUE;
}

// Makes room by moving the current track and those after it up by one; no track object is created,
// so the current row is left empty.
void InsertTrackCmd(CTrackView* pView)
{
    if (IsTransportBusy()) {
        MessageBeep((UINT)-1);
        return;
    }
    // the last track number cannot move down
    if (LookupTrack(255, g_pSeq)) {
        MessageBeep((UINT)-1);
        char sz[128];
        LoadString(GetModuleHandle(NULL), IDS_INSERT_TRACK_FULL, sz, sizeof sz);
        MsgLine("%s", sz);
        return;
    }
    auto* pRec = new (std::nothrow) CTrackRenumberRecord(pView->m_nCurrentTrack, 1);
    if (!pRec) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    pRec->Do();
    // The history owns the record once it accepts it; otherwise it is still ours to delete.
    if (!AddToUndoHistory(pRec))
        delete pRec;
}

// Builds one undo step from two parts: the kill of the track, then the move of the later tracks
// down by one. The kill must come first, since RenumberBlockedBy refuses the move while row nTrack
// is occupied. An empty row skips the kill and only closes the gap.
void DeleteTrackCmd(CTrackView* pView)
{
    if (IsTransportBusy()) {
        MessageBeep((UINT)-1);
        return;
    }
    auto* pCompound = new (std::nothrow) CCompoundCmd(IDS_DELETE_TRACK);
    if (!pCompound) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    int nTrack = pView->m_nCurrentTrack;
    if (LookupTrack(nTrack, g_pSeq)) {
        CTimeSelection* pSel = new (std::nothrow) CTimeSelection(g_pSeq);
        CDeleteTrackKillCmd* pKill = pSel ? new (std::nothrow) CDeleteTrackKillCmd : nullptr;
        BOOL bInvoked = FALSE, bDone = FALSE;
        if (pKill) {
            // From 0 to the largest signed 32-bit time, so the selection covers the track's whole
            // length.
            pSel->SelectByTime(0, 2147483647L);
            pSel->SelectTrack(nTrack, TRUE);
            bInvoked = pKill->Invoke(pSel);
            bDone = bInvoked && AddToCompound(pCompound, pKill);
        }
        delete pSel;
        if (!bDone) {
            // The compound did not take the kill command, so its effect is undone and the object
            // deleted here. If Invoke failed there is nothing to undo.
            if (bInvoked) pKill->Undo();
            delete pKill;
            AbortCompound(pCompound);
            delete pCompound;
            return;
        }
    }
    auto* pRec = new (std::nothrow) CTrackRenumberRecord(nTrack + 1, -1);
    // The comma runs Do before the record is added. CanUndo below is true only if Do really moved
    // the tracks, so a refused move is not reversed.
    if (!pRec || (pRec->Do(), !AddToCompound(pCompound, pRec))) {
        if (pRec && pRec->CanUndo()) pRec->Undo();
        delete pRec;
        AbortCompound(pCompound);
        delete pCompound;
        return;
    }
    if (!AddToUndoHistory(pCompound))
        delete pCompound;
}
