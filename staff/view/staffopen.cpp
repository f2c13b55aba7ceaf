// Opening a Staff view over the selected tracks: the meter check, each
// track's automatic clef, the rows; the Staff View Layout dialog.
#include "staff/view/staffview.h"
#include <stdio.h>
#include <new>
#include "resource.h"
#include "res_staff.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "core/trackhelp.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/viewbase/viewproto.h"

// Turns a set of selected tracks into an open Staff view, and lets a dialog change how those
// tracks are laid out. Opening first refuses songs with an unusable meter, then gathers the tracks
// into the view's dictionary, assigns clefs and rows, and hands the record to an MDI child through
// its create structure. The row tables built at opening are the same ones the dialog edits, so row
// numbers, clefs and the row count must change together. The dialog hook finds its view through a
// file-level pointer set just for the dialog's run.
BOOL IsStaffMeterTooLong(int nBeats, int nBeatValue)
{
    // positions within a measure are held in 32nds below 128
    int nUnit = (BYTE)(32 >> (nBeatValue > 5 ? 5 : nBeatValue));
    // The shift makes nBeatValue a power-of-two exponent: 2 gives 8, so 4/4 is 4 * 8 = 32 units.
    // Beyond 5 a beat is shorter than one unit, and the zero makes the test below refuse it.
    if (nBeatValue > 5) nUnit = 0;
    // The sum must stay under 128: 15 beats of 8 units give 120 and pass, 16 give 128 and are
    // refused. Zero beats or a zero unit count as too long as well.
    return nUnit * (BYTE)nBeats >= 128 || (BYTE)nBeats == 0 || nUnit == 0;
}

// Returns 1 at the first unusable meter, after telling the user, and 0 when the view may open. The
// whole meter map is searched, so one bad meter far from the selected tracks still stops the
// opening.
int CheckStaffMeters()
{
    if (!g_pSeq)
        return 0;
    const CMETERMAP& map = g_pSeq->m_meterMap;
    for (int i = 0; i < map.GETCOUNT(); i++) {
        CMETERKEY mk = map.GETAT(i);
        if (IsStaffMeterTooLong(mk.m_bBeats, mk.m_bBeatValue)) {
            ErrorMsgId(IDS_STAFF_METERTOOLONG);
            return 1;
        }
    }
    return 0;
}

// Picks a clef or split from the range of keys a track uses. It works on a fresh attribute of 0,
// so nothing of an earlier setting is carried into the result.
DWORD StaffAutoAttr(int nLowest, int nHighest)
{
    // A highest key below 0 means that no note was found.
    if (nHighest < 0)
        return StaffAttrSetClef(0, CLEF_TREBLE);
    // Both ends must reach well past middle C: 48 to 72 gets a split at 60, while 49 to 72 stays
    // on one staff.
    if (nLowest <= 48 && nHighest >= 72)
        return StaffAttrSetSplit(0, 60);
    // Comparing the sum with 120 compares the midpoint with 60 without halving: keys 55 and 65
    // give 120 and treble, 50 and 69 give 119 and bass.
    return StaffAttrSetClef(0, ((nLowest + nHighest) & ~1) >= 120 ? CLEF_TREBLE : CLEF_BASS);
}

// A split or a clef already chosen for the track is returned untouched. Otherwise the notes are
// scanned and the result is stored on the track as well as returned, so opening a view can alter
// the track's attribute.
DWORD ChooseStaffClef(CTRACK* pTrack)
{
    DWORD dw = TrackGetStaffAttr(pTrack);
    if (StaffAttrGetSplit(dw) || (StaffAttrGetClef(dw) & 0xFFFF) != STAFF_CLEF_AUTO)
        return dw;
    // These start outside the key range, so the first note replaces both, and a track without
    // notes leaves nHigh at -1 for StaffAutoAttr to recognise.
    int nLow = 128, nHigh = -1;
    for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
        CSTREAM* p = pTrack->m_streams.GETAT(c);
        for (int i = 0; i < p->GETCOUNT(); i++) {
            const CEVENT& e = p->GETAT(i);
            if (e.GETKIND() != EVK_NOTE) continue;
            int k = e.GETKEY();
            if (k < nLow) nLow = k;
            if (k > nHigh) nHigh = k;
        }
        // The range carries over from stream to stream, so the value stored after the last one
        // covers the whole track. A track with no streams skips this and keeps its automatic
        // attribute.
        dw = StaffAutoAttr(nLow, nHigh);
        TrackSetStaffAttr(pTrack, dw);
    }
    return dw;
}

static BOOL IsKnownClef(int n)
{
    return n == CLEF_TREBLE || n == CLEF_BASS || n == CLEF_TENOR || n == CLEF_OCTAVE_TREBLE || n == CLEF_ALTO;
}

// Rebuilds the entry and row tables from the track dictionary. Entries are packed, so an entry's
// index can differ from its dictionary index when an empty one is skipped.
void FillStaffTracks(CStaffView* pv)
{
    pv->m_nTrackCount = 0;
    int nRows = 0;
    for (int i = 0; i < pv->m_trackDict.GETCOUNT(); i++) {
        int n;
        CTRACK* pTrack;
        if (!pv->m_trackDict.GETAT(i, &n, &pTrack) || !pTrack) continue;
        DWORD dw = ChooseStaffClef(pTrack);
        int nSplit = StaffAttrGetSplit(dw);
        int nNeed = nSplit ? 2 : 1;
        // A split track needs two free rows. With one row left it ends the list here, even if a
        // later track would fit on a single row.
        if (nRows + nNeed > STAFF_MAX_ROWS) {
            // the rest does not fit: left out of the view
            while (pv->m_trackDict.GETCOUNT() > i) {
                // Removal goes by track number while reading goes by index, and index i is read
                // again each time because the entries behind it move up.
                int m;
                CTRACK* p;
                pv->m_trackDict.GETAT(i, &m, &p);
                pv->m_trackDict.REMOVE(m);
            }
            break;
        }
        StaffTrackEntry& e = pv->m_aTracks[pv->m_nTrackCount++];
        e.nTrack = (short)n;
        e.bFirstRow = (BYTE)nRows;
        // The split key doubles as the flag: 0 means one row, anything else means two.
        e.bSplit = (BYTE)nSplit;
        if (nSplit) {
            pv->m_anRowClef[nRows] = CLEF_TREBLE;
            pv->m_anRowClef[nRows + 1] = CLEF_BASS;
        } else {
            // The cast lets a 16-bit value with its top bit set become negative, which IsKnownClef
            // turns down, so the row falls back to treble.
            int nClef = (short)(StaffAttrGetClef(dw) & 0xFFFF);
            pv->m_anRowClef[nRows] = (signed char)(IsKnownClef(nClef) ? nClef : CLEF_TREBLE);
        }
        nRows += nNeed;
    }
    pv->m_nRowCount = (BYTE)nRows;
}

BOOL OpenStaffView()
{
    CLockPtrSet set(16, 0);
    // The set is filled by the middle test, so the emptiness test has to come after it.
    if (!g_pSeq || !FillTrackSetFromActiveView(TRUE, &set) || set.IsEmpty())
        return FALSE;
    return OpenStaffViewOver(set) != NULL;
}

// Returns NULL when nothing was opened. Until a window exists the record belongs to this function,
// which is why the early exits below delete it.
HWND OpenStaffViewOver(const CLockPtrSet& set)
{
    // The meter check comes last because it can put up a message, which would be pointless with no
    // song or no tracks.
    if (!g_pSeq || set.IsEmpty() || CheckStaffMeters())
        return FALSE;
    CStaffView* pv = new (std::nothrow) CStaffView;
    if (!pv) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return NULL;
    }
    g_nStaffPpq = g_pSeq->m_nTimebase;
    for (int i = 0; i < set.GetCount(); i++) {
        CTRACK* pTrack = (CTRACK*)set.GetAt(i);
        if (!pTrack) continue;
        // A track without streams is given one before it joins the view. If that fails the whole
        // opening is given up, not just this track.
        if (!pTrack->m_streams.GETCOUNT() && !EnsureTrackHasStream(pTrack->m_nNumber, TRUE)) {
            delete pv;
            return NULL;
        }
        pv->m_trackDict.ADD(pTrack->m_nNumber, pTrack);
    }
    FillStaffTracks(pv);
    if (!pv->m_nTrackCount) {
        delete pv;
        return NULL;
    }
    RECT rc;
    GetClientRect(g_hwndMDIClient, &rc);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "SV.1";
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = 0;
    mcs.cx = rc.right;
    // Full width, two thirds of the height, centred: a client height of 600 gives cy 400 and y
    // 100.
    mcs.cy = 2 * rc.bottom / 3;
    mcs.y = (rc.bottom - mcs.cy) / 2;
    BOOL bMax = FALSE;
    // The MDI client writes the active child's maximized state to bMax, and the new view opens in
    // the same state.
    SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
    mcs.style = bMax ? WS_MAXIMIZE : 0;
    mcs.lParam = (LPARAM)pv;
    HWND hwnd = CreateViewWindow("SV.1", &mcs);
    if (!hwnd) {
        // a window that got as far as WM_CREATE freed the record in WM_DESTROY
        if (!pv->m_hwnd)
            delete pv;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return NULL;
    }
    return hwnd;
}

// ---- setting a track's clef or split from the dialog

static void CountChange()
{
    // The old value is tested, so the title is refreshed just for the step from no changes to one.
    if (g_nChanges++ == 0)
        UpdateMainTitle();
}

// Looks the track up by number each time, so a track that is no longer in the song gives NULL
// instead of a stale pointer.
static CTRACK* EntryTrack(CStaffView* pv, int iEntry)
{
    CTRACK* p = NULL;
    return pv->m_pSeq && pv->m_pSeq->m_tracks.LOOKUP(pv->m_aTracks[iEntry].nTrack, &p) ? p : NULL;
}

// Opens (nBy 1) or closes (nBy -1) the row below the entry's first row. When opening, the caller
// must have checked that a row is free, since the clef table is written at index m_nRowCount.
static void ShiftRows(CStaffView* pv, int iEntry, int nBy)
{
    StaffTrackEntry& e = pv->m_aTracks[iEntry];
    int nFrom = e.bFirstRow + 1;
    // Copying from the bottom up keeps a clef from being overwritten before it has moved. With 4
    // rows and the entry on row 1, row 3 goes to 4 and row 2 to 3, leaving row 2 for the caller to
    // fill.
    if (nBy > 0)
        for (int r = pv->m_nRowCount; r > nFrom; r--) pv->m_anRowClef[r] = pv->m_anRowClef[r - 1];
    else
        for (int r = nFrom; r + 1 < pv->m_nRowCount; r++) pv->m_anRowClef[r] = pv->m_anRowClef[r + 1];
    for (int i = iEntry + 1; i < pv->m_nTrackCount; i++)
        pv->m_aTracks[i].bFirstRow = (BYTE)(pv->m_aTracks[i].bFirstRow + nBy);
    pv->m_nRowCount = (BYTE)(pv->m_nRowCount + nBy);
}

// nItem is the index in the clef list, where 2 means split. FALSE comes back just when a split is
// refused for lack of rows; a choice that changes nothing returns TRUE.
BOOL SetStaffTrackClef(CStaffView* pv, int iEntry, int nItem)
{
    // The 0 keeps the table in step with the list and is not used, because item 2 is handled
    // before the lookup.
    static const int s_anClef[] = { CLEF_TREBLE, CLEF_BASS, 0, CLEF_ALTO, CLEF_TENOR, CLEF_OCTAVE_TREBLE };
    StaffTrackEntry& e = pv->m_aTracks[iEntry];
    CTRACK* pTrack = EntryTrack(pv, iEntry);
    if (nItem == 2) {
        // Choosing split again keeps the present split key rather than resetting it to 60.
        if (e.bSplit)
            return TRUE;
        if (pv->m_nRowCount >= STAFF_MAX_ROWS) {
            char szFormat[128], sz[160];
            LoadString(GetModuleHandle(NULL), IDS_STAFF_TOOMANYSTAVES, szFormat, sizeof szFormat);
            _snprintf(sz, sizeof sz, szFormat, STAFF_MAX_ROWS);
            // _snprintf leaves the text unterminated when it fills the buffer.
            sz[sizeof sz - 1] = 0;
            MsgBoxEx(GetActiveWindow(), sz, MB_OK | MB_ICONEXCLAMATION, 0);
            return FALSE;
        }
        // The rows below must move first, or the bass clef written to the second row would replace
        // the next track's clef.
        ShiftRows(pv, iEntry, 1);
        e.bSplit = 60;
        pv->m_anRowClef[e.bFirstRow] = CLEF_TREBLE;
        pv->m_anRowClef[e.bFirstRow + 1] = CLEF_BASS;
        if (pTrack) TrackSetStaffAttr(pTrack, StaffAttrSetSplit(TrackGetStaffAttr(pTrack), 60));
        CountChange();
        return TRUE;
    }
    // This also catches the -1 a combo box reports when nothing is selected.
    if (nItem < 0 || nItem > 5)
        return TRUE;
    int nClef = s_anClef[nItem];
    // Leaving a split gives its second row back before the single clef is set.
    if (e.bSplit) {
        ShiftRows(pv, iEntry, -1);
        e.bSplit = 0;
    }
    pv->m_anRowClef[e.bFirstRow] = (signed char)nClef;
    if (pTrack) TrackSetStaffAttr(pTrack, StaffAttrSetClef(TrackGetStaffAttr(pTrack), nClef));
    CountChange();
    return TRUE;
}

void SetStaffTrackSplit(CStaffView* pv, int iEntry, int nKey)
{
    StaffTrackEntry& e = pv->m_aTracks[iEntry];
    if (!e.bSplit)
        return;
    // The lower limit is 1 because a stored 0 would read as "not split" while the entry still held
    // two rows.
    if (nKey < 1) nKey = 1;
    if (nKey > 127) nKey = 127;
    e.bSplit = (BYTE)nKey;
    if (CTRACK* pTrack = EntryTrack(pv, iEntry))
        TrackSetStaffAttr(pTrack, StaffAttrSetSplit(TrackGetStaffAttr(pTrack), nKey));
    CountChange();
}

// ---- the dialog

namespace {

CStaffView* s_pDlgView;
// StaffLayoutDialog addresses these by index, so their order matters. The split field is the
// exception: the hook applies it while the dialog is open.
DlgField s_aLayoutFields[] = {
    { IDC_STAFF_SPLIT, VT_PITCH, 60, 0, 127 },
    { IDC_STAFF_BEAMRESTS, FK_CHECK, 0, 0, 0 },
    { IDC_STAFF_SHOWPEDALS, FK_CHECK, 1, 0, 0 },
    { IDC_STAFF_SHOWGRIDS, FK_CHECK, 1, 0, 0 },
};
const int LAYOUT_FIELDS = (int)(sizeof s_aLayoutFields / sizeof s_aLayoutFields[0]);

// The reverse of the table in SetStaffTrackClef; a treble clef or an unlisted one gives item 0.
int ClefItem(const CStaffView* pv, const StaffTrackEntry& e)
{
    if (e.bSplit) return 2;
    switch (pv->m_anRowClef[e.bFirstRow]) {
    case CLEF_BASS: return 1;
    case CLEF_ALTO: return 3;
    case CLEF_TENOR: return 4;
    case CLEF_OCTAVE_TREBLE: return 5;
    }
    return 0;
}

void ShowLayoutTrack(HWND hDlg)
{
    CStaffView* pv = s_pDlgView;
    int i = (int)SendDlgItemMessage(hDlg, IDC_STAFF_TRACKS, LB_GETCURSEL, 0, 0);
    if (i < 0 || i >= pv->m_nTrackCount) return;
    const StaffTrackEntry& e = pv->m_aTracks[i];
    int nKey = pv->m_aSlots[0].m_aKeys[e.bFirstRow].nKey;
    // An unsplit track shows 60, the key a new split would get, in a disabled field.
    DlgSetFieldValue(hDlg, IDC_STAFF_SPLIT, e.bSplit ? e.bSplit : 60, VT_PITCH, nKey);
    EnableWindow(GetDlgItem(hDlg, IDC_STAFF_SPLIT), e.bSplit != 0);
    SendDlgItemMessage(hDlg, IDC_STAFF_CLEF, CB_SETCURSEL, ClefItem(pv, e), 0);
}

LRESULT CALLBACK StaffLayoutHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CStaffView* pv = s_pDlgView;
    if (msg == WM_INITDIALOG) {
        // The default handling runs first, and its result is what the dialog gets back after the
        // lists are filled.
        LRESULT r = DlgDefaultProc(hDlg, msg, wParam, lParam);
        HINSTANCE hInst = GetModuleHandle(NULL);
        // The list index is later used directly as the entry index, so names have to be added in
        // entry order.
        for (int i = 0; i < pv->m_nTrackCount && i < STAFF_MAX_TRACKS; i++) {
            char sz[128];
            CTRACK* pTrack = EntryTrack(pv, i);
            LPCSTR pszName = pTrack ? pTrack->m_strName.GETTEXT() : NULL;
            if (pszName && *pszName) {
                lstrcpyn(sz, pszName, sizeof sz);
            } else {
                char szFormat[64];
                LoadString(hInst, IDS_STAFF_UNTITLED, szFormat, sizeof szFormat);
                _snprintf(sz, sizeof sz, szFormat, pv->m_aTracks[i].nTrack + 1);
                sz[sizeof sz - 1] = 0;
            }
            SendDlgItemMessage(hDlg, IDC_STAFF_TRACKS, LB_ADDSTRING, 0, (LPARAM)sz);
        }
        SendDlgItemMessage(hDlg, IDC_STAFF_TRACKS, LB_SETCURSEL, 0, 0);
        // The string ids run in the same order as the items SetStaffTrackClef and ClefItem count
        // on.
        for (UINT id = IDS_STAFF_CLEF_TREBLE; id <= IDS_STAFF_CLEF_OCTAVE; id++) {
            char sz[64];
            LoadString(hInst, id, sz, sizeof sz);
            SendDlgItemMessage(hDlg, IDC_STAFF_CLEF, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        ShowLayoutTrack(hDlg);
        return r;
    }
    if (msg == WM_COMMAND) {
        int id = LOWORD(wParam), nCode = HIWORD(wParam);
        int i = (int)SendDlgItemMessage(hDlg, IDC_STAFF_TRACKS, LB_GETCURSEL, 0, 0);
        if (id == IDC_STAFF_TRACKS && nCode == LBN_SELCHANGE) {
            ShowLayoutTrack(hDlg);
            return 0;
        }
        if (id == IDC_STAFF_CLEF && nCode == CBN_SELCHANGE && i >= 0 && i < pv->m_nTrackCount) {
            SetStaffTrackClef(pv, i, (int)SendDlgItemMessage(hDlg, IDC_STAFF_CLEF, CB_GETCURSEL, 0, 0));
            // Showing the track again puts the list back to the real clef when a split was
            // refused.
            ShowLayoutTrack(hDlg);
            return 0;
        }
        if (id == IDC_STAFF_SPLIT && nCode == EN_KILLFOCUS && i >= 0 && i < pv->m_nTrackCount
            && pv->m_aTracks[i].bSplit) {
            BOOL bOk = FALSE;
            LONG l = DlgGetFieldValue(hDlg, IDC_STAFF_SPLIT, &bOk, VT_PITCH, 0, 127);
            // Input that does not parse is dropped, and the refresh below restores the key in
            // force. Accepted changes reach the track at once, not when the dialog closes.
            if (bOk)
                SetStaffTrackSplit(pv, i, (int)l);
            ShowLayoutTrack(hDlg);
            return 0;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

} // namespace

BOOL StaffLayoutDialog(HWND hwnd, CStaffView* pv)
{
    g_bStaffSuppressPaint = TRUE;
    g_bStaffPaintPending = FALSE;
    s_pDlgView = pv;
    s_aLayoutFields[1].lValue = g_bStaffBeamRests;
    s_aLayoutFields[2].lValue = g_bStaffShowPedalEvents;
    s_aLayoutFields[3].lValue = g_bStaffShowChordGrids;
    BOOL bOk = DoFieldDialog(hwnd ? hwnd : g_hwndFrame, "StaffLayout", s_aLayoutFields, LAYOUT_FIELDS, StaffLayoutHook);
    g_bStaffBeamRests = s_aLayoutFields[1].lValue != 0;
    // Kept before the new value overwrites it, so the pedal message is posted just when the
    // setting really changed.
    BOOL bPedalsBefore = g_bStaffShowPedalEvents;
    g_bStaffShowPedalEvents = s_aLayoutFields[2].lValue != 0;
    g_bStaffShowChordGrids = s_aLayoutFields[3].lValue != 0;
    WriteIniInt(g_szStaffSection, "BeamRests", g_bStaffBeamRests, NULL);
    WriteIniInt(g_szStaffSection, "ShowPedalEvents", g_bStaffShowPedalEvents, NULL);
    WriteIniInt(g_szStaffSection, "ShowChordGrids", g_bStaffShowChordGrids, NULL);
    // A split set or removed in the dialog changes the number of rows, and with it the scroll
    // range.
    if (hwnd)
        SetStaffRowScroll(hwnd, pv);
    g_bStaffSuppressPaint = FALSE;
    s_pDlgView = NULL;
    if (bPedalsBefore != g_bStaffShowPedalEvents)
        PostToStaffViews(NULL, WMU_STAFFPEDALS, 0, 0);
    // every other Staff view lays its tracks out again
    PostToStaffViews(hwnd, WMU_SONGCHANGED, HINT_TRACKEVENTS, -1);
    return bOk;
}
