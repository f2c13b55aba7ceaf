// The Faders view window: layout, painting, mouse routing, scrolling, the
// song hints and following the song at Now. It is single-instance and keeps
// its state here.
#include "utilviews/faders/fadersview.h"
#include <new>
#include <windowsx.h>
#include "resource.h"
#include "res_faders.h"
#include "core/song.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "shell/helpers/classrows.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/dialogs/msgbox.h"
#include "app/commands/menus.h"
#include "app/frame/frame.h"
#include "app/frame/statusline.h"
#include "utilviews/faders/fadergroups.h"
#include "utilviews/faders/faderparams.h"
#include "utilviews/faders/fadertakes.h"

// Shows 128 controls in a scrolling window and ties them to the song. Creation builds the controls
// and loads the song's layout into them; closing or a commit message packs them back into the
// song. Mouse input goes to the control under the pointer, or to the one that has the capture,
// with the group, take or Shift drag opened before the control sees the press and closed after it
// sees the release. Song hints arrive as window messages and either refresh bindings or move the
// controls to the values at Now. The control pointers live only from WM_CREATE to WM_DESTROY.
short g_bFaderUpdate = 1;

namespace {

const char s_szPlacement[] = "Faders View";
enum { ID_SNAPSHOT = 0, ID_RECORD = 1, ID_UPDATE = 2, ID_IMPORT = 5 };

HWND s_hwnd;
// Indexed row * 32 + column, as in FaderLayout. Outside FadersOnCreate the slots are all filled or
// all NULL.
CFaderControl* s_ap[FADER_COUNT];
int s_nFirst, s_nMaxScroll;
// Song time up to which the controls have followed; the next search starts here.
LONG s_lLastFollow;
UINT s_nLastSizeType;

int Cx() { return g_cxChar > 0 ? g_cxChar : 8; }
int Cy() { return g_cyLine > 0 ? g_cyLine : 16; }
int StripWidth() { return 6 * Cx(); }
int ButtonRowHeight() { return 10 * Cy() / 4 + 2 * Cy(); }
int KnobRowHeight() { return 10 * Cy() / 4 + 5 * Cx() + Cy(); }
// With an 8 by 16 character cell this is 464: the button strip, row 0 and the two knob rows use 32
// + 72 + 96 + 96 = 296 and the rest, less the window frame, goes to the sliders.
int MinHeight() { return 4 * (10 * Cy() / 4) + 10 * Cx() + 14 * Cy(); }

void DeleteControls()
{
    for (CFaderControl*& p : s_ap) {
        delete p;
        p = NULL;
    }
}

// the song's layout into the controls
void ApplyLayout(const FaderLayout& layout)
{
    // The groups are emptied first, as the loop puts every control into its group again.
    ResetFaderGroups();
    g_bFaderUpdate = layout.bUpdate;
    for (int i = 0; i < FADER_COUNT; i++) {
        CFaderControl* c = s_ap[i];
        const FaderCell& cell = layout.aCells[i];
        c->nKind = cell.nKind;
        c->nMin = cell.nMin;
        c->nMax = cell.nMax;
        c->nTrack = cell.nTrack;
        c->SetFaderNumber(cell.nNumber);
        // Without bRescale, so the loaded ranges stay as they were saved.
        SetFaderGroup(c, cell.nGroup);
        // Written directly and not through SetFaderValue, so loading a song moves no group
        // followers.
        c->nValue = cell.nValue;
    }
}

void InvalidateControls(HWND hwnd, BOOL bErase)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    rc.top = 2 * Cy();
    InvalidateRect(hwnd, &rc, bErase);
}

void LoadFadersFromSong(HWND hwnd)
{
    FaderLayout layout;
    BOOL bRefused = FALSE;
    if (g_pSeq)
        ReadSongFadersLayout(g_pSeq, &layout, &bRefused);
    else
        ResetFaderLayout(&layout);
    ApplyLayout(layout);
    CheckDlgButton(hwnd, ID_UPDATE, g_bFaderUpdate ? BST_CHECKED : BST_UNCHECKED);
    if (bRefused)
    {
        char sz[160];
        LoadString(GetModuleHandle(NULL), IDS_FADERS_DAMAGED, sz, sizeof sz);
        MsgLine("%s", sz);
    }
    InvalidateControls(hwnd, FALSE);
    UpdateWindow(hwnd);
}

void LayoutControls(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int cy = Cy(), hb = ButtonRowHeight(), hk = KnobRowHeight();
    int ay[FADER_ROWS] = { 2 * cy, 2 * cy + hb, 2 * cy + hb + hk, 2 * cy + hb + 2 * hk };
    int ah[FADER_ROWS] = { hb, hk, hk, rc.bottom - 2 * cy - hb - 2 * hk };
    for (int i = 0; i < FADER_COUNT; i++) {
        int r = i / FADER_COLUMNS, c = i % FADER_COLUMNS;
        // Columns before s_nFirst get a negative x and so lie outside the window: with s_nFirst 3
        // and 48 pixel strips, column 5 is at 96 and column 2 at -48.
        s_ap[i]->Move((c - s_nFirst) * StripWidth(), ay[r]);
        s_ap[i]->Resize(StripWidth(), ah[r]);
    }
}

CTRACK* TrackOf(int n)
{
    CTRACK* p = NULL;
    return g_pSeq && g_pSeq->m_tracks.LOOKUP(n, &p) ? p : NULL;
}

// the control's value from the song's events between lFrom and lTo
void FollowOne(CFaderControl* c, LONG lFrom, LONG lTo)
{
    CTRACK* pTrack = TrackOf(c->nTrack);
    if (!pTrack)
        return;
    int nKind = c->nKind == FADERKIND_NOTE ? EVK_NOTE : EVK_CONTROL;
    // Each stream is searched backwards from the last event not after lTo, so its first match is
    // its latest. lBest carries over, which ends the search of a later stream once its events are
    // older. With matches at 150 in one stream and 180 in the next, 180 wins; at equal times the
    // later stream wins.
    LONG lBest = -1;
    int nBest = -1;
    for (int s = 0; s < pTrack->m_streams.GETCOUNT(); s++) {
        const CSTREAM* p = pTrack->m_streams[s];
        for (int i = p->INDEXFORTIMEGT(lTo) - 1; i >= 0; i--) {
            const CEVENT& e = p->GETAT(i);
            if (e.GETTIME() < lFrom || e.GETTIME() < lBest)
                break;
            if (e.ISMIDI() && e.GETKIND() == nKind && (e.m_bData1 & 0x7F) == c->nNumber) {
                lBest = e.GETTIME();
                nBest = nKind == EVK_NOTE ? e.GETVELOCITY() : (e.m_bData2 & 0x7F);
                break;
            }
        }
    }
    // Volume and pan fall back to the track's own settings, but only when the search began at 0: a
    // shorter window without events just means that nothing changed. A setting outside 0..127 is
    // ignored.
    if (nBest < 0 && lFrom == 0 && c->nKind == FADERKIND_CONTROLLER && (c->nNumber == 7 || c->nNumber == 10)) {
        int n = c->nNumber == 7 ? pTrack->m_nVolume : pTrack->m_nPan;
        if (n >= 0 && n <= 127)
            nBest = n;
    }
    if (nBest >= 0 && nBest != c->nValue)
        c->SetFaderValue(nBest, TRUE, FALSE, FALSE);
}

void FollowSongAtNow(LONG lTime, BOOL bReset, int nTrack)
{
    if (!g_bFaderUpdate || !s_hwnd)
        return;
    // When time runs back, the last value before the new time may lie anywhere earlier, so the
    // search restarts at 0: from 960 to 480 it covers 0..480.
    if (lTime < s_lLastFollow || bReset)
        s_lLastFollow = 0;
    CFaderControl* pHeld = GetCapturedFader();
    for (CFaderControl* c : s_ap) {
        if (!c->bActive || c == pHeld || (nTrack != -1 && c->nTrack != nTrack))
            continue;
        // the user's hand wins over the song
        if (pHeld && pHeld->nGroup >= 0 && c->nGroup == pHeld->nGroup)
            continue;
        FollowOne(c, s_lLastFollow, lTime);
    }
    s_lLastFollow = lTime;
}

void RefreshActive(int nTrack)
{
    for (CFaderControl* c : s_ap)
        if ((nTrack == -1 || c->nTrack == nTrack) && c->UpdateFaderActive())
            InvalidateRect(s_hwnd, &c->rcFrame, FALSE);
}

// the control whose strip (bStrip) or control area holds the point
CFaderControl* ControlAt(int x, int y, BOOL bStrip)
{
    POINT pt = { x, y };
    for (CFaderControl* c : s_ap)
        if (PtInRect(bStrip ? &c->rcStrip : &c->rcArea, pt))
            return c;
    return NULL;
}

void ScrollTo(HWND hwnd, int nPos)
{
    nPos = nPos < 0 ? 0 : nPos > s_nMaxScroll ? s_nMaxScroll : nPos;
    if (nPos == s_nFirst)
        return;
    s_nFirst = nPos;
    LayoutControls(hwnd);
    InvalidateControls(hwnd, TRUE);
    UpdateWindow(hwnd);
    SetScrollPos(hwnd, SB_HORZ, s_nFirst, TRUE);
}

BOOL CreateButton(HWND hwnd, int id, LPCSTR pszText, DWORD dwStyle, int x, int cx, int cy)
{
    HWND h = CreateWindow("BUTTON", pszText, WS_CHILD | WS_VISIBLE | dwStyle, x, 0, cx, cy, hwnd,
                          (HMENU)(INT_PTR)id, GetModuleHandle(NULL), NULL);
    if (!h)
        return FALSE;
    SendMessage(h, WM_SETFONT, (WPARAM)g_hfontBold, FALSE);
    return TRUE;
}

// ---- handlers

// a half-made view leaves nothing behind
BOOL FadersCreateFailed()
{
    // FALSE makes HANDLE_MSG answer WM_CREATE with -1, on which Windows destroys the window and
    // the creation fails.
    DeleteControls();
    s_hwnd = NULL;
    return FALSE;
}

BOOL FadersOnCreate(HWND hwnd, LPCREATESTRUCT)
{
    s_hwnd = hwnd;
    s_nFirst = 0;
    s_lLastFollow = 0;
    for (int c = 0; c < FADER_COLUMNS; c++) {
        CFaderControl** ap = s_ap + c;
        ap[0] = new (std::nothrow) CFaderButton(c, -1);
        ap[FADER_COLUMNS] = new (std::nothrow) CFaderKnob(c, -1);
        ap[2 * FADER_COLUMNS] = new (std::nothrow) CFaderKnob(c, 10);
        ap[3 * FADER_COLUMNS] = new (std::nothrow) CFaderSlider(c, 7);
    }
    for (CFaderControl* c : s_ap) {
        if (!c)
            return FadersCreateFailed();
        c->hwndOwner = hwnd;
    }
    char szRecord[32], szUpdate[32], szImport[32];
    HINSTANCE hInst = GetModuleHandle(NULL);
    LoadString(hInst, IDS_FADERS_RECORD, szRecord, sizeof szRecord);
    LoadString(hInst, IDS_FADERS_UPDATE, szUpdate, sizeof szUpdate);
    LoadString(hInst, IDS_FADERS_IMPORT, szImport, sizeof szImport);
    int cx = Cx(), cy = Cy();
    int x1 = 6 * cx, w1 = (lstrlen(szRecord) + 5) * cx;
    int x2 = x1 + w1 + cx, w2 = (lstrlen(szUpdate) + 5) * cx;
    int x5 = x2 + w2 + cx, w5 = (lstrlen(szImport) + 4) * cx;
    if (!CreateButton(hwnd, ID_SNAPSHOT, "", BS_OWNERDRAW, 0, 4 * cx, 3 * cy / 2)
        || !CreateButton(hwnd, ID_RECORD, szRecord, BS_AUTOCHECKBOX, x1, w1, 2 * cy)
        || !CreateButton(hwnd, ID_UPDATE, szUpdate, BS_AUTOCHECKBOX, x2, w2, 2 * cy)
        || !CreateButton(hwnd, ID_IMPORT, szImport, BS_PUSHBUTTON, x5, w5, 3 * cy / 2))
        return FadersCreateFailed();
    g_bFaderRecord = FALSE;
    g_bFaderUpdate = 1;
    CheckDlgButton(hwnd, ID_UPDATE, BST_CHECKED);
    LoadFadersFromSong(hwnd);
    return TRUE;
}

void FadersOnDestroy(HWND hwnd)
{
    // The order matters: the placement is taken while the window still exists, and the capture,
    // the takes and the groups refer to controls, so these are deleted after them.
    SaveViewPlacement(hwnd, s_szPlacement);
    ReleaseFaderCapture();
    // no take outlives the controls it was made of
    CommitFaderTakesBeforeClose();
    ResetFaderGroups();
    DeleteControls();
    s_hwnd = NULL;
}

void FadersOnSize(HWND hwnd, UINT state, int cx, int)
{
    if (state != SIZE_MINIMIZED && s_ap[0]) {
        // Hints do not move the controls while the window is minimized, so they catch up here with
        // a search from 0.
        if (s_nLastSizeType == SIZE_MINIMIZED)
            FollowSongAtNow(g_pSeq ? g_pSeq->m_lNow : 0, TRUE, -1);
        // With strips of 48 pixels, a width of 480 shows 10 of them and the limit is 22; at 1600
        // all 32 fit and the limit is 0.
        s_nMaxScroll = FADER_COLUMNS - cx / StripWidth();
        if (s_nMaxScroll < 0)
            s_nMaxScroll = 0;
        // After widening, the old first column would leave blank space at the right, so it is
        // pulled back and everything is redrawn.
        if (s_nFirst > s_nMaxScroll) {
            s_nFirst = s_nMaxScroll;
            InvalidateRect(hwnd, NULL, TRUE);
        }
        SetScrollRange(hwnd, SB_HORZ, 0, s_nMaxScroll, FALSE);
        SetScrollPos(hwnd, SB_HORZ, s_nFirst, TRUE);
        LayoutControls(hwnd);
        InvalidateControls(hwnd, FALSE);
        UpdateWindow(hwnd);
    }
    s_nLastSizeType = state;
}

void FadersOnHScroll(HWND hwnd, UINT code, int nPos)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int nPage = rc.right / StripWidth();
    // SB_THUMBTRACK is not handled, so dragging the thumb scrolls only at its release.
    switch (code) {
    case SB_LINELEFT: ScrollTo(hwnd, s_nFirst - 1); break;
    case SB_LINERIGHT: ScrollTo(hwnd, s_nFirst + 1); break;
    case SB_PAGELEFT: ScrollTo(hwnd, s_nFirst - nPage); break;
    case SB_PAGERIGHT: ScrollTo(hwnd, s_nFirst + nPage); break;
    case SB_THUMBPOSITION: ScrollTo(hwnd, nPos); break;
    case SB_TOP: ScrollTo(hwnd, 0); break;
    case SB_BOTTOM: ScrollTo(hwnd, s_nMaxScroll); break;
    }
}

void FadersOnKeyDown(HWND hwnd, UINT vk)
{
    static const struct { UINT vk, code; } s_aKeys[] = {
        { VK_PRIOR, SB_PAGELEFT }, { VK_NEXT, SB_PAGERIGHT }, { VK_END, SB_BOTTOM },
        { VK_HOME, SB_TOP }, { VK_LEFT, SB_LINELEFT }, { VK_RIGHT, SB_LINERIGHT },
    };
    for (const auto& k : s_aKeys)
        if (k.vk == vk) {
            FadersOnHScroll(hwnd, k.code, 0);
            return;
        }
    DlgMnemonicToButton(hwnd, vk);
}

void FadersOnCommand(HWND hwnd, int id, UINT code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case ID_SNAPSHOT:
        if (!g_bPlaying)
            FaderSnapshot(s_ap);
        break;
    case ID_RECORD:
        g_bFaderRecord = IsDlgButtonChecked(hwnd, ID_RECORD) == BST_CHECKED;
        break;
    case ID_UPDATE:
        g_bFaderUpdate = IsDlgButtonChecked(hwnd, ID_UPDATE) == BST_CHECKED;
        // Switching on searches from 0, since the controls were not followed while it was off.
        if (g_bFaderUpdate)
            FollowSongAtNow(g_pSeq ? g_pSeq->m_lNow : 0, TRUE, -1);
        break;
    }
    // The clicked button has taken the focus; without this the scroll keys would no longer reach
    // the view.
    SetFocus(hwnd);
}

void FadersPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (ps.rcPaint.bottom > 2 * Cy()) {
        // Only the columns in the update rectangle are drawn: left edge 100 with 48 pixel strips
        // and s_nFirst 3 starts at column 5. The right end is limited because a wide window
        // extends past column 31.
        int c0 = ps.rcPaint.left / StripWidth() + s_nFirst;
        int c1 = ps.rcPaint.right / StripWidth() + s_nFirst;
        if (c1 > FADER_COLUMNS - 1)
            c1 = FADER_COLUMNS - 1;
        for (int r = 0; r < FADER_ROWS; r++)
            for (int c = c0; c <= c1; c++) {
                CFaderControl* p = s_ap[r * FADER_COLUMNS + c];
                if (p->rcFrame.bottom > ps.rcPaint.top && p->rcFrame.top < ps.rcPaint.bottom)
                    p->PaintCell(hdc);
            }
    }
    EndPaint(hwnd, &ps);
}

void FadersOnDrawItem(HWND, const DRAWITEMSTRUCT* pdis)
{
    if (pdis->CtlID != ID_SNAPSHOT)
        return;
    RECT rc = pdis->rcItem;
    BOOL bDown = (pdis->itemState & ODS_SELECTED) != 0;
    DrawFrameControl(pdis->hDC, &rc, DFC_BUTTON, DFCS_BUTTONPUSH | (bDown ? DFCS_PUSHED : 0));
    HBITMAP hbm = LoadBitmap(GetModuleHandle(NULL), "SNAPSHOT");
    if (!hbm)
        return;
    BITMAP bm;
    GetObject(hbm, sizeof bm, &bm);
    HDC hdcMem = CreateCompatibleDC(pdis->hDC);
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    int x = rc.left + (rc.right - rc.left - bm.bmWidth) / 2 + bDown, y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2 + bDown;
    BitBlt(pdis->hDC, x, y, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    DeleteObject(hbm);
}

void FadersOnLButtonDown(HWND hwnd, BOOL, int x, int y, UINT keys)
{
    CFaderControl* c = GetCapturedFader();
    if (!c) {
        c = ControlAt(x, y, TRUE);
        if (!c)
            return;
        POINT pt = { x, y };
        // In the strip but outside the control area only the group box reacts, opening the dialog
        // with the group list focused.
        if (!PtInRect(&c->rcArea, pt)) {
            RECT rcGroup;
            c->GetGroupBoxRect(&rcGroup);
            if (PtInRect(&rcGroup, pt))
                FaderParamsDialog(hwnd, c, TRUE);
            return;
        }
    }
    if (!c->bActive) {
        MessageBeep(0);
        return;
    }
    // Must precede c->LButtonDown, so that a value set by the press already moves the group and
    // falls into the take. A Shift drag is about the control's own range, so it makes no group
    // current and opens no take.
    if (keys & MK_SHIFT) {
        BeginFaderShiftDrag(c);
    } else {
        SetFaderGroupCurrent(c);
        BeginFaderTake(c);
    }
    c->LButtonDown(hwnd, x, y, keys);
}

void FadersOnMouseMove(HWND hwnd, int x, int y, UINT keys)
{
    CFaderControl* c = GetCapturedFader();
    if (!c)
        c = ControlAt(x, y, FALSE);
    if (c && c->bActive)
        c->MouseMove(hwnd, x, y, keys);
}

void FadersOnLButtonUp(HWND hwnd, int x, int y, UINT keys)
{
    CFaderControl* c = GetCapturedFader();
    if (!c)
        c = ControlAt(x, y, FALSE);
    if (!c || !c->bActive)
        return;
    // The control finishes first, while its group and take are still open for a last value change.
    c->LButtonUp(hwnd, x, y, keys);
    if (IsFaderGroupCurrent(c))
        ClearFaderGroupCurrent();
    EndFaderTake();
    if (EndFaderShiftDrag(c) && g_nChanges++ == 0)
        UpdateMainTitle();
}

void FadersOnRButtonDown(HWND hwnd, int x, int y)
{
    // Over empty ground ControlAt gives NULL, which the dialog function turns down.
    if (GetCapturedFader())
        MessageBeep(0);
    else
        FaderParamsDialog(hwnd, ControlAt(x, y, TRUE), FALSE);
}

void FadersOnCancelMode(HWND)
{
    // The capturing control must be fetched before the capture is released. The other steps run
    // without a capture too, so that no drag state is left over.
    if (CFaderControl* c = GetCapturedFader())
        c->MouseLeave();
    ReleaseFaderCapture();
    ClearFaderGroupCurrent();
    CancelFaderShiftDrag();
    EndFaderTake();
}

void FadersOnSongChanged(HWND hwnd, int nHint, LPARAM lValue)
{
    BOOL bIconic = IsIconic(hwnd);
    LONG lNow = g_pSeq ? g_pSeq->m_lNow : 0;
    // The meaning of lValue depends on the hint: a track number with -1 for all, a time, two
    // packed words or a pointer. While the window is minimized nothing is followed; FadersOnSize
    // makes up for it.
    switch (nHint) {
    case HINT_INSTRUMENTS:
        InvalidateControls(hwnd, FALSE);
        break;
    case HINT_TRACKPROPS:
    case HINT_TRACKPORT:
        RefreshActive((int)lValue);
        break;
    case HINT_TRACKMIX:
        // The reset makes the search start at 0, which FollowOne needs before it looks at the
        // track's volume and pan.
        if (!bIconic) FollowSongAtNow(lNow, TRUE, (int)lValue);
        break;
    case HINT_NOW:
        if (!bIconic) FollowSongAtNow((LONG)lValue, FALSE, -1);
        break;
    case HINT_TRACKEVENTS:
        RefreshActive((int)lValue);
        if (!bIconic) FollowSongAtNow(lNow, TRUE, (int)lValue);
        break;
    case HINT_TRACKDELETED:
        for (CFaderControl* c : s_ap)
            if ((lValue == -1 || c->nTrack == (int)lValue) && c->bActive) {
                c->bActive = FALSE;
                InvalidateRect(hwnd, &c->rcFrame, FALSE);
            }
        break;
    case HINT_TRACKSSHIFTED: {
        // The high word is signed: with first track 5 and shift -1, track 7 becomes 6; with shift
        // 2, track 254 is held at 255.
        int nFirst = LOWORD(lValue), n = (short)HIWORD(lValue);
        for (CFaderControl* c : s_ap)
            if (c->nTrack >= nFirst) {
                int t = c->nTrack + n;
                c->SetFaderTrack(t < 0 ? 0 : t > SEQ_MAXTRACK ? SEQ_MAXTRACK : t);
            }
        InvalidateControls(hwnd, FALSE);
        break;
    }
    case HINT_TRACKSREORDERED:
        // the table of the 256 new track numbers, by old number
        if (const WORD* aw = (const WORD*)lValue)
            for (CFaderControl* c : s_ap) {
                int t = aw[c->nTrack & 0xFF];
                c->SetFaderTrack(t > SEQ_MAXTRACK ? SEQ_MAXTRACK : t);
            }
        InvalidateControls(hwnd, FALSE);
        break;
    case HINT_SONGCLOSING: {
        // Clears the closing song's bindings and groups from the controls; the layout is not saved
        // here.
        FaderLayout layout;
        ResetFaderLayout(&layout);
        ApplyLayout(layout);
        break;
    }
    case HINT_SONGOPENED:
        LoadFadersFromSong(hwnd);
        break;
    }
}

} // namespace

HWND GetFadersViewWnd() { return s_hwnd; }
int GetFadersFirstColumn() { return s_nFirst; }

CFaderControl* GetFaderControl(int nRow, int nColumn)
{
    if (!s_hwnd || nRow < 0 || nRow >= FADER_ROWS || nColumn < 0 || nColumn >= FADER_COLUMNS)
        return NULL;
    return s_ap[nRow * FADER_COLUMNS + nColumn];
}

// Needs the view to be open, as it reads all the controls without a test. The assignment keeps
// only the FaderCell part of each.
void GetFadersLayout(FaderLayout* pLayout)
{
    pLayout->bUpdate = g_bFaderUpdate ? 1 : 0;
    for (int i = 0; i < FADER_COUNT; i++)
        pLayout->aCells[i] = *s_ap[i];
}

BOOL SaveFadersLayout()
{
    if (!s_hwnd || !g_pSeq)
        return FALSE;
    FaderLayout layout;
    GetFadersLayout(&layout);
    if (!WriteSongFadersLayout(g_pSeq, layout)) {
        ErrorMsgId(1);
        return FALSE;
    }
    return TRUE;
}

BOOL OpenFadersView()
{
    if (s_hwnd)
        return TRUE;
    RECT rc = {};
    if (g_hwndMDIClient)
        GetClientRect(g_hwndMDIClient, &rc);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "FV.1";
    mcs.szTitle = GetMenuItemText(IDM_VIEW_FADERS);
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = 0;
    mcs.cx = rc.right * 3 / 4;
    // A client area 800 high gives 700; at 400 high, 350 is below a MinHeight of 464, which is
    // used instead.
    mcs.cy = rc.bottom * 7 / 8 > MinHeight() ? rc.bottom * 7 / 8 : MinHeight();
    mcs.style = WS_HSCROLL;
    return CreateViewWindow(s_szPlacement, &mcs) != NULL;
}

LRESULT CALLBACK FadersWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The HANDLE_MSG cases return at once, while those that break also go to DefViewProc.
    switch (msg) {
    HANDLE_MSG(hwnd, WM_CREATE, FadersOnCreate);
    HANDLE_MSG(hwnd, WM_PAINT, FadersPaint);
    HANDLE_MSG(hwnd, WM_DRAWITEM, FadersOnDrawItem);
    HANDLE_MSG(hwnd, WM_LBUTTONDOWN, FadersOnLButtonDown);
    HANDLE_MSG(hwnd, WM_MOUSEMOVE, FadersOnMouseMove);
    HANDLE_MSG(hwnd, WM_LBUTTONUP, FadersOnLButtonUp);
    case WM_DESTROY: FadersOnDestroy(hwnd); break;
    case WM_SIZE: FadersOnSize(hwnd, (UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_HSCROLL: FadersOnHScroll(hwnd, LOWORD(wParam), (short)HIWORD(wParam)); return 0;
    case WM_KEYDOWN: FadersOnKeyDown(hwnd, (UINT)wParam); return 0;
    case WM_COMMAND: FadersOnCommand(hwnd, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_CANCELMODE: FadersOnCancelMode(hwnd); break;
    case WM_RBUTTONDOWN: FadersOnRButtonDown(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    // Saved here since the controls are gone once WM_DESTROY has been handled.
    case WM_CLOSE: SaveFadersLayout(); break;
    case WM_GETMINMAXINFO: {
        // The default handling comes first, so it cannot replace the minimum height set after it.
        LRESULT r = DefViewProc(hwnd, msg, wParam, lParam);
        ((MINMAXINFO*)lParam)->ptMinTrackSize.y = MinHeight();
        return r;
    }
    case WMU_SONGCHANGED: FadersOnSongChanged(hwnd, (int)wParam, lParam); return 0;
    case WMU_GETVIEWCOMMAND: return IDM_VIEW_FADERS;
    case WMU_COMMITEDITS: SaveFadersLayout(); return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterFadersViewClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "FV.1", 0, 0, "FadeView", CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, FadersWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}

// after the frame: the view loads its texts from the string table where it shows them
BOOL InitFadersView(HWND)
{
    return TRUE;
}
