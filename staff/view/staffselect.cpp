// The Staff view's Select tool.
#include "staff/view/staffselect.h"
#include <new>
#include <stdlib.h>
#include "core/eventselection.h"
#include "core/song.h"
#include "core/undo.h"
#include "res_frame.h"
#include "shell/dialogs/pitchname.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"
#include "staff/view/staffdrag.h"
#include "staff/view/staffview.h"
#include "orvutil.h"

namespace {

// Runs the Select tool as a small state machine: a press on an event waits as PRESSED and becomes
// DRAGGING after a timer or a short move, while a press elsewhere starts a BAND. Vertical
// positions are handled as codes, where 0 to 127 are note keys and the STAFFLINE values are text
// or pedal lines. Feedback is drawn by inverting pixels, so each shape must be drawn again
// unchanged to remove it before its rectangle moves. Rectangles are kept in layout coordinates,
// which include the scroll origin. Releasing the button either selects what the band covers or
// turns the drag into an undoable command.
int FirstMeasureOf(const CStaffView* pv)
{
    int m = 1, b, k;
    g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &m, &b, &k);
    return m < 1 ? 1 : m;
}

BOOL IsNoteCode(int nCode) { return nCode >= 0 && nCode <= 127; }

// The result indexes m_anLow and m_anHigh: notes 0, texts 1, pedals 2.
int CategoryOf(int nCode)
{
    return IsNoteCode(nCode) ? 0 : nCode == STAFFLINE_PEDAL ? 2 : 1;
}

// the row of the entry an event is drawn on
int RowOfEvent(const CStaffView* pv, int nEntry, const CEVENT& e)
{
    const StaffTrackEntry& t = pv->m_aTracks[nEntry];
    if (!t.bSplit)
        return t.bFirstRow;
    // The split key itself belongs to the upper staff: with a split at 60, key 59 is drawn below
    // and 60 above.
    if (e.GETKIND() == EVK_NOTE)
        return e.GETKEY() < t.bSplit ? t.bFirstRow + 1 : t.bFirstRow;
    // Pedal events go under the lower staff, other non-note events with the upper one.
    return e.GETKIND() == EVK_CONTROL ? t.bFirstRow + 1 : t.bFirstRow;
}

int TopLine(const CStaffView* pv, int nRow) { return pv->m_aRows[nRow].m_y; }
// Five staff lines enclose four spaces.
int BottomLine(const CStaffView* pv, int nRow) { return pv->m_aRows[nRow].m_y + 4 * pv->m_metrics.nStaffSpace; }

int KeyStepY(const CStaffView* pv, int nRow, int nKey, int nSteps)
{
    // Keys outside 0 to 127 are clamped, and the low byte of the result is the staff step that
    // nSteps is added to.
    int n = KeyToStaffStep(nKey < 0 ? 0 : nKey > 127 ? 127 : nKey, 0, 0);
    return StaffStepY(pv, nRow, (n & 0xFF) + nSteps);
}

// the outline's edges of a code on a row
int TopEdgeY(const CStaffView* pv, int nRow, int nCode)
{
    int u = pv->m_metrics.nStaffSpace;
    switch (nCode) {
    case STAFFLINE_CHORDGRID: return TopLine(pv, nRow) - 7 * u;
    case STAFFLINE_CHORD: return TopLine(pv, nRow) - 3 * u;
    case STAFFLINE_LYRIC: return BottomLine(pv, nRow);
    case STAFFLINE_PEDAL: return BottomLine(pv, nRow) + u / 2;
    case STAFFLINE_EXPRESSION: return BottomLine(pv, nRow) + 2 * u;
    }
    // A note's edge lies two steps beyond its own position, so the outline clears the head;
    // BottomEdgeY does the same downward.
    return KeyStepY(pv, nRow, nCode, 2);
}

int BottomEdgeY(const CStaffView* pv, int nRow, int nCode)
{
    int u = pv->m_metrics.nStaffSpace;
    switch (nCode) {
    case STAFFLINE_CHORDGRID: case STAFFLINE_CHORD: return TopLine(pv, nRow) - u;
    case STAFFLINE_LYRIC: return BottomLine(pv, nRow) + 2 * u;
    case STAFFLINE_PEDAL: return BottomLine(pv, nRow) + 3 * u + u / 2;
    case STAFFLINE_EXPRESSION: return BottomLine(pv, nRow) + 5 * u;
    }
    return KeyStepY(pv, nRow, nCode, -2);
}

// the band's code at a layout y of a row: below the staff, above it, or the key there
int BandCodeAt(const CStaffView* pv, int nRow, int yLayout, int nKey)
{
    // This is a coarse answer on purpose: anything below the staff is LYRIC and anything above it
    // CHORD. SelectBand later tells the other lines apart by distance.
    if (yLayout > BottomLine(pv, nRow)) return STAFFLINE_LYRIC;
    if (yLayout < TopLine(pv, nRow)) return STAFFLINE_CHORD;
    return nKey;
}

// the y of a row's line for a code (the band's anchor)
int CodeLineY(const CStaffView* pv, int nRow, int nCode)
{
    // Gives the reference height for a code from BandCodeAt, so a band corner can be stored as
    // code plus offset and found again after scrolling.
    if (nCode == STAFFLINE_LYRIC) return BottomLine(pv, nRow);
    if (nCode == STAFFLINE_CHORD) return TopLine(pv, nRow);
    return KeyStepY(pv, nRow, nCode, 0);
}

// Inverts a rectangle's outline on the screen, so a second call with the same rectangle and origin
// removes it. The pen's colour has no effect under R2_NOT; its width and style tell a drag outline
// from a selection band.
void DrawFeedback(HWND hwnd, const RECT& rcLayout, const CStaffView* pv, BOOL bOutline)
{
    RECT rc = rcLayout;
    // Just the copy is put in order. The caller's rectangle keeps its anchor corner even when
    // dragged up or to the left.
    if (rc.left > rc.right) { LONG t = rc.left; rc.left = rc.right; rc.right = t; }
    if (rc.top > rc.bottom) { LONG t = rc.top; rc.top = rc.bottom; rc.bottom = t; }
    OffsetRect(&rc, -pv->m_nOriginX, -pv->m_nOriginY);
    HDC hdc = GetDC(hwnd);
    int nRop = SetROP2(hdc, R2_NOT);
    HPEN hpen = CreatePen(bOutline ? PS_SOLID : PS_DOT, bOutline ? 3 : 1, RGB(0, 0, 0));
    HGDIOBJ hOldPen = SelectObject(hdc, hpen ? (HGDIOBJ)hpen : GetStockObject(BLACK_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    // Rectangle leaves out the right and bottom edges, so the extra 1 includes them and keeps an
    // empty band visible.
    Rectangle(hdc, rc.left, rc.top, rc.right + 1, rc.bottom + 1);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    if (hpen) DeleteObject(hpen);
    SetROP2(hdc, nRop);
    ReleaseDC(hwnd, hdc);
}

void SelectionChanged(CStaffView* pv)
{
    if (pv->m_hwndPane) InvalidateRect(pv->m_hwndPane, NULL, FALSE);
    UpdateFromThruDisplay();
}

} // namespace

// Gives the vertical code of an event, or FALSE for kinds this tool ignores. pnCode may be NULL,
// and it is left unwritten on FALSE.
BOOL StaffLineCode(const CEVENT& e, int* pnCode)
{
    int n;
    switch (e.GETKIND()) {
    case EVK_NOTE: n = e.GETKEY(); break;
    case EVK_LYRIC: n = STAFFLINE_LYRIC; break;
    case EVK_EXPRESSION: case EVK_HAIRPIN: n = STAFFLINE_EXPRESSION; break;
    // A chord counts as a grid just when grids are shown and it has strings to draw, so its
    // outline matches what is on the staff.
    case EVK_CHORD: n = g_bStaffShowChordGrids && e.GETGRIDSTRINGCOUNT() > 0 ? STAFFLINE_CHORDGRID : STAFFLINE_CHORD; break;
    case EVK_CONTROL:
        // Of the controllers, just number 64, the sustain pedal, has a place on the staff.
        if (e.GETKEY() != 64) return FALSE;
        n = STAFFLINE_PEDAL;
        break;
    default: return FALSE;
    }
    if (pnCode) *pnCode = n;
    return TRUE;
}

// A clip without a track, or one whose track is not in the view, gives 0, which callers cannot
// tell from the first entry.
int StaffTrackIndexOfClip(const CStaffView* pv, const CSTREAM* pClip)
{
    CTRACK* pTrack = pClip ? pClip->GETTRACK() : NULL;
    for (int i = 0; pTrack && i < pv->m_nTrackCount; i++)
        if (pv->m_aTracks[i].nTrack == pTrack->m_nNumber)
            return i;
    return 0;
}

CStaffSelectTool::CStaffSelectTool() : CStaffTool(LoadCursor(NULL, IDC_ARROW))
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    m_hcurMove = LoadCursor(hInst, "DRAGMOVE");
    m_hcurCopy = LoadCursor(hInst, "DRAGCOPY");
    m_hcurNoDrop = LoadCursor(hInst, "NODROP");
}

CStaffSelectTool::~CStaffSelectTool() = default;

void CStaffSelectTool::SetDragCursor(UINT nKeyFlags)
{
    // A forbidden drop outranks the copy key.
    HCURSOR h = !m_bDropAllowed ? m_hcurNoDrop : (nKeyFlags & MK_CONTROL) ? m_hcurCopy : m_hcurMove;
    // A cursor resource that failed to load is replaced by a system cursor with a similar meaning.
    SetCursor(h ? h : LoadCursor(NULL, m_bDropAllowed ? IDC_SIZEALL : IDC_NO));
}

void CStaffSelectTool::OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwnd));
    // A press while the pane already holds the capture would restart a gesture in progress, so it
    // is ignored.
    if (!pv || !pv->m_pSelection || GetCapture() == hwnd)
        return;
    m_bChromatic = FALSE;
    StaffHit h;
    int n = StaffHitTest(FirstMeasureOf(pv), TRUE, hwnd, FALSE, &h, x, y, pv);
    int nCode = 0;
    BOOL bEvent = (n == STAFFHIT_HEAD || n == STAFFHIT_LYRIC || n == STAFFHIT_CHORD || n == STAFFHIT_EXPRESSION
                   || n == STAFFHIT_HAIRPIN || n == STAFFHIT_PEDAL)
                  && StaffLineCode(h.ev, &nCode);
    if (n == STAFFHIT_HEAD) nCode = h.ev.GETKEY();
    CEventSelection* pSel = pv->m_pSelection;
    BOOL bChanged = FALSE;
    m_ptPress.x = x;
    m_ptPress.y = y;
    if (bEvent) {
        POINT pt = h.pt;
        ClientToScreen(hwnd, &pt);
        // The pointer jumps to the event's own position, and m_ptPress takes the same point, so
        // the jump is not mistaken for the start of a drag.
        SetCursorPos(pt.x, pt.y);
        m_ptPress = h.pt;
        BOOL bSelected = pSel->IsEventSelected(h.pStream, h.nIndex, 0, NULL, NULL);
        if (nKeyFlags & MK_SHIFT) {
            if (bSelected) {
                pSel->DeselectEventRange(h.pStream, h.nIndex);
                SelectionChanged(pv);
                // Leaves before the state, timer and capture are set, so no drag can start from an
                // event that was just deselected.
                return;         // a Shift-click on a selected event only deselects it
            }
            pSel->SelectEventRange(h.pStream, h.nIndex);
            bChanged = TRUE;
        } else if (!bSelected) {
            // This runs just for an unselected event. Pressing one that is already selected keeps
            // the whole selection, so a group can be dragged by any of its members.
            if (!pSel->IsEmpty()) pSel->SelectNone();
            pSel->SelectEventRange(h.pStream, h.nIndex);
            bChanged = TRUE;
        }
        m_nState = PRESSED;
        // Holding still for 200 ms starts the drag too, not just moving.
        SetTimer(hwnd, STAFFTOOL_TIMER_DRAG, 200, NULL);
        SetCapture(hwnd);
        m_nHitCode = n;
        m_hit = h;
        // The anchor values stay fixed for the whole drag while the current ones follow accepted
        // moves; Drop uses the difference.
        m_lAnchorTime = m_lCurTime = h.ev.GETTIME();
        m_nAnchorTrack = m_nCurTrack = h.nEntry;
        m_nAnchorRow = m_nCurRow = h.nRow;
        m_nAnchorCode = m_nCurCode = nCode;
        m_nAnchorStep = m_nCurStep = h.nStep;
    } else {
        m_nState = BAND;
        SetCapture(hwnd);
        m_hit = h;
        m_rc.left = m_rc.right = x + pv->m_nOriginX;
        m_rc.top = m_rc.bottom = y + pv->m_nOriginY;
        m_lAnchorTime = m_lCurTime = h.ev.GETTIME();
        m_nAnchorRow = m_nCurRow = h.nRow;
        int nSlot = h.nSlot >= 1 ? h.nSlot : 1;
        // The corner is remembered relative to its measure, because measure positions change when
        // the view scrolls. m_dyAnchor does the same for the height.
        m_dxAnchor = m_rc.left - pv->m_aSlots[nSlot].m_x;
        m_nAnchorCode = m_nCurCode = BandCodeAt(pv, h.nRow, m_rc.top, h.ev.GETKEY());
        m_dyAnchor = m_rc.top - CodeLineY(pv, h.nRow, m_nAnchorCode);
        // Shift keeps the old selection, and the band adds to it.
        if (!(nKeyFlags & MK_SHIFT) && !pSel->IsEmpty()) {
            pSel->SelectNone();
            bChanged = TRUE;
        }
    }
    if (bChanged)
        SelectionChanged(pv);
}

void CStaffSelectTool::OnTimer(HWND hwndPane, UINT nId)
{
    // Killed first, which makes it a one-shot timer whatever the state.
    KillTimer(hwndPane, nId);
    if (nId == STAFFTOOL_TIMER_DRAG && m_nState == PRESSED)
        StartDrag(hwndPane, GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
}

void CStaffSelectTool::StartDrag(HWND hwnd, UINT nKeyFlags)
{
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwnd));
    KillTimer(hwnd, STAFFTOOL_TIMER_DRAG);
    if (!pv) return;
    m_nState = DRAGGING;
    m_bDropAllowed = TRUE;
    SetDragCursor(nKeyFlags);
    // The extents are measured once here and then shifted along by MoveDrag, which avoids walking
    // the selection on each move.
    ComputeExtents(pv);
    pv->m_bSnapOn = (short)(IsDlgButtonChecked(GetParent(hwnd), SV_ID_SNAP) == BST_CHECKED);
    m_bOutline = FALSE;
}

// Finds the time range, the first and last track and the code limits of the selection. MoveDrag
// tests these limits instead of the single events, and ComputeOutline draws from them.
void CStaffSelectTool::ComputeExtents(CStaffView* pv)
{
    m_lEarliest = 0x7FFFFFFF;
    m_lLatest = -1;
    m_nMinTrack = 0x7FFF;
    m_nMaxTrack = -1;
    for (int c = 0; c < CATS; c++) {
        m_anLow[c] = STAFFLINE_LOWEST_NONE;
        m_anHigh[c] = STAFFLINE_HIGHEST_NONE;
    }
    struct Walk : IEventVisitor {
        CStaffSelectTool* t;
        CStaffView* pv;
        int Visit(CSelection*, CSTREAM* pClip, int i) override
        {
            const CEVENT& e = pClip->GETAT(i);
            int nCode;
            if (!StaffLineCode(e, &nCode)) return VISIT_NEXT;
            int nTrack = StaffTrackIndexOfClip(pv, pClip);
            LONG lTime = e.GETTIME();
            // A hairpin reaches to its end; other events, notes included, count by their start.
            LONG lEnd = e.GETKIND() == EVK_HAIRPIN ? lTime + e.GETDURATION() : lTime;
            if (lTime < t->m_lEarliest) t->m_lEarliest = lTime;
            if (lEnd > t->m_lLatest) t->m_lLatest = lEnd;
            int c = CategoryOf(nCode);
            // each category keeps its own extreme of the extreme tracks
            if (nTrack < t->m_nMinTrack) { t->m_nMinTrack = nTrack; t->m_anHigh[c] = nCode; }
            else if (nTrack == t->m_nMinTrack && nCode > t->m_anHigh[c]) t->m_anHigh[c] = nCode;
            if (nTrack > t->m_nMaxTrack) { t->m_nMaxTrack = nTrack; t->m_anLow[c] = nCode; }
            else if (nTrack == t->m_nMaxTrack && nCode < t->m_anLow[c]) t->m_anLow[c] = nCode;
            return VISIT_NEXT;
        }
    } w;
    w.t = this;
    w.pv = pv;
    pv->m_pSelection->ForEachEvent(&w);
    // With nothing drawable in the selection, the pressed event's track and time stand in, so
    // later code never sees the start values.
    if (m_nMaxTrack < 0) { m_nMinTrack = m_nMaxTrack = m_nAnchorTrack; m_lEarliest = m_lLatest = m_lAnchorTime; }
}

// Turns the extents into the outline rectangle. For each of its top and bottom edges it picks a
// row and a code, and a split track makes that choice depend on which of its two staves holds
// something.
void CStaffSelectTool::ComputeOutline(CStaffView* pv)
{
    int w = pv->m_metrics.nHeadWidth;
    // One head width on each side makes the frame enclose the note heads, not just their time
    // positions.
    m_rc.left = StaffTimeToXClamped(pv->m_hwndPane, pv, m_lEarliest) + pv->m_nOriginX - w;
    m_rc.right = StaffTimeToXClamped(pv->m_hwndPane, pv, m_lLatest) + pv->m_nOriginX + w;
    // top: the topmost track's highest code
    const StaffTrackEntry& top = pv->m_aTracks[m_nMinTrack < pv->m_nTrackCount ? m_nMinTrack : 0];
    int nTextHigh = m_anHigh[CAT_TEXTS] > m_anHigh[CAT_PEDALS] ? m_anHigh[CAT_TEXTS] : m_anHigh[CAT_PEDALS];
    int nRow = top.bFirstRow, nCode;
    if (!top.bSplit) {
        nCode = m_anHigh[CAT_NOTES] > nTextHigh ? m_anHigh[CAT_NOTES] : nTextHigh;
    } else if (m_anHigh[CAT_NOTES] >= top.bSplit) {
        nCode = m_anHigh[CAT_NOTES] > m_anHigh[CAT_TEXTS] ? m_anHigh[CAT_NOTES] : m_anHigh[CAT_TEXTS];
    } else if (m_anHigh[CAT_TEXTS] != STAFFLINE_HIGHEST_NONE) {
        nCode = m_anHigh[CAT_TEXTS];
    } else {
        nRow = top.bFirstRow + 1;
        nCode = m_anHigh[CAT_NOTES] > m_anHigh[CAT_PEDALS] ? m_anHigh[CAT_NOTES] : m_anHigh[CAT_PEDALS];
    }
    m_rc.top = nCode == STAFFLINE_HIGHEST_NONE ? TopLine(pv, nRow) : TopEdgeY(pv, nRow, nCode);
    // bottom: the bottommost track's lowest code
    const StaffTrackEntry& bot = pv->m_aTracks[m_nMaxTrack < pv->m_nTrackCount ? m_nMaxTrack : 0];
    int nTextLow = m_anLow[CAT_TEXTS] < m_anLow[CAT_PEDALS] ? m_anLow[CAT_TEXTS] : m_anLow[CAT_PEDALS];
    nRow = bot.bFirstRow;
    if (!bot.bSplit) {
        nCode = m_anLow[CAT_NOTES] < nTextLow ? m_anLow[CAT_NOTES] : nTextLow;
    } else if (m_anLow[CAT_NOTES] < bot.bSplit) {
        nRow = bot.bFirstRow + 1;
        nCode = m_anLow[CAT_NOTES] < m_anLow[CAT_PEDALS] ? m_anLow[CAT_NOTES] : m_anLow[CAT_PEDALS];
    } else if (m_anLow[CAT_PEDALS] == STAFFLINE_LOWEST_NONE) {
        nCode = m_anLow[CAT_NOTES] < m_anLow[CAT_TEXTS] ? m_anLow[CAT_NOTES] : m_anLow[CAT_TEXTS];
    } else {
        nRow = bot.bFirstRow + 1;
        nCode = m_anLow[CAT_PEDALS];
    }
    m_rc.bottom = nCode == STAFFLINE_LOWEST_NONE ? BottomLine(pv, nRow) : BottomEdgeY(pv, nRow, nCode);
}

void CStaffSelectTool::DrawOutline(HWND hwnd, CStaffView* pv)
{
    DrawFeedback(hwnd, m_rc, pv, TRUE);
    // The flag records whether the outline is on the screen now, so callers know if a call will
    // show it or remove it.
    m_bOutline = !m_bOutline;
}

void CStaffSelectTool::DrawBand(HWND hwnd, CStaffView* pv)
{
    DrawFeedback(hwnd, m_rc, pv, FALSE);
}

// Scrolls when the pointer has left the pane and pulls the coordinates back inside. TRUE means the
// view really moved; at the end of the song or rows the positions stay the same and the result is
// FALSE.
BOOL CStaffSelectTool::AutoScroll(HWND hwnd, CStaffView* pv, int* px, int* py)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    HWND hwndView = GetParent(hwnd);
    LONG lFirst = pv->m_lFirstTick;
    int nTop = pv->m_nTopRow;
    if (*px < 0) { *px = 0; SendMessage(hwndView, WM_HSCROLL, SB_LINELEFT, 0); }
    else if (*px >= rc.right) { *px = rc.right - 1; SendMessage(hwndView, WM_HSCROLL, SB_LINERIGHT, 0); }
    if (*py < 0) { *py = 0; SendMessage(hwndView, WM_VSCROLL, SB_LINEUP, 0); }
    else if (*py >= rc.bottom) { *py = rc.bottom - 1; SendMessage(hwndView, WM_VSCROLL, SB_LINEDOWN, 0); }
    if (lFirst == pv->m_lFirstTick && nTop == pv->m_nTopRow)
        return FALSE;
    m_bOutline = FALSE;         // the repaint took it away
    UpdateWindow(pv->m_hwndRuler);
    UpdateWindow(hwnd);
    ShowStaffPosition(StaffXToTime(*px, hwnd), hwnd, -1, NULL);
    // Asks for another move while the button is held, so scrolling goes on with a still pointer.
    GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, NULL, 100);
    return TRUE;
}

void CStaffSelectTool::MoveBand(HWND hwnd, CStaffView* pv, int x, int y)
{
    // Must run before m_rc changes. After a scroll the repaint has already removed the band, and
    // drawing it again would leave a stray one.
    if (!AutoScroll(hwnd, pv, &x, &y))
        DrawBand(hwnd, pv);         // off again
    StaffHit h;
    StaffHitTest(FirstMeasureOf(pv), FALSE, hwnd, FALSE, &h, x, y, pv);
    ShowStaffPosition(h.ev.GETTIME(), hwnd, -1, NULL);
    // the anchor where its measure is now
    int nSlot = 0;
    LONG lOffset = 0;
    if (StaffTimeToSlot(pv, m_lAnchorTime, &nSlot, &lOffset) && nSlot >= 1)
        m_rc.left = pv->m_aSlots[nSlot].m_x + m_dxAnchor;
    else
        m_rc.left = m_lAnchorTime < pv->m_lFirstTick ? pv->m_nOriginX - 1 : pv->m_nOriginX + 0x4000;
    m_rc.top = CodeLineY(pv, m_nAnchorRow, m_nAnchorCode) + m_dyAnchor;
    m_rc.right = x + pv->m_nOriginX;
    m_rc.bottom = y + pv->m_nOriginY;
    m_lCurTime = h.ev.GETTIME();
    m_nCurRow = h.nRow;
    m_nCurCode = BandCodeAt(pv, h.nRow, m_rc.bottom, h.ev.GETKEY());
    DrawBand(hwnd, pv);
}

// Follows the pointer with the drag, accepting a position just when the entire selection fits
// there. A refused position leaves the extents and current values alone, so the next move is
// measured from the last accepted one.
void CStaffSelectTool::MoveDrag(HWND hwnd, CStaffView* pv, int x, int y, UINT nKeyFlags)
{
    AutoScroll(hwnd, pv, &x, &y);
    StaffHit h;
    int n = StaffHitTest(FirstMeasureOf(pv), FALSE, hwnd, m_bChromatic, &h, x, y, pv);
    BOOL bNote = IsNoteCode(m_nAnchorCode);
    // A note needs a real place on a staff; lyrics, chords and the like may also be held away from
    // the steps.
    BOOL bUsable = n == STAFFHIT_NOTEPLACE || (n == STAFFHIT_OFFSTEPS && !bNote);
    BOOL bAllowed = FALSE;
    if (bUsable && h.nEntry < pv->m_nTrackCount) {
        LONG dt = h.ev.GETTIME() - m_lCurTime;
        int dTrack = h.nEntry - m_nCurTrack;
        // Dragging a non-note keeps its code, so dCode is 0 and no pitch changes.
        int nCode = bNote ? h.ev.GETKEY() : m_nAnchorCode;
        int dCode = nCode - m_nCurCode;
        bAllowed = TRUE;
        if (dt || dTrack || dCode) {
            BOOL bNotes = m_anLow[CAT_NOTES] != STAFFLINE_LOWEST_NONE || m_anHigh[CAT_NOTES] != STAFFLINE_HIGHEST_NONE;
            int nLow = m_anLow[CAT_NOTES], nHigh = m_anHigh[CAT_NOTES];
            // The extremes decide for the group: with a highest key of 120, a move of 8 would give
            // 128 and is refused. The unset markers are skipped, since adding to them would mean
            // nothing.
            bAllowed = m_lEarliest + dt >= 0 && m_lLatest + dt <= SEQ_MAXTIME && m_nMinTrack + dTrack >= 0
                       && m_nMaxTrack + dTrack < pv->m_nTrackCount
                       && (!bNotes || !bNote || ((nLow == STAFFLINE_LOWEST_NONE || nLow + dCode >= 0)
                                                 && (nHigh == STAFFLINE_HIGHEST_NONE || nHigh + dCode <= 127)));
            if (bAllowed) {
                m_lEarliest += dt;
                m_lLatest += dt;
                m_nMinTrack += dTrack;
                m_nMaxTrack += dTrack;
                if (bNote) {
                    for (int c = 0; c < CATS; c++) {
                        if (c != CAT_NOTES) continue;
                        if (m_anLow[c] != STAFFLINE_LOWEST_NONE) m_anLow[c] += dCode;
                        if (m_anHigh[c] != STAFFLINE_HIGHEST_NONE) m_anHigh[c] += dCode;
                    }
                }
                m_lCurTime = h.ev.GETTIME();
                m_nCurTrack = h.nEntry;
                m_nCurRow = h.nRow;
                m_nCurCode = nCode;
                m_nCurStep = h.nStep;
                // The old outline is removed while m_rc still describes it; ComputeOutline then
                // overwrites the rectangle.
                if (m_bOutline) DrawOutline(hwnd, pv);
                ComputeOutline(pv);
            }
        }
        if (bAllowed)
            ShowStaffPosition(h.ev.GETTIME(), hwnd, bNote ? h.ev.GETKEY() : -1, h.pTrack);
    } else if (n == STAFFHIT_OFFSTEPS) {
        ShowStaffPosition(h.ev.GETTIME(), hwnd, -1, NULL);
    }
    m_bDropAllowed = bAllowed;
    SetDragCursor(nKeyFlags);
    // Draws the outline if it was just removed, if the view scrolled, or if the drag has only
    // begun.
    if (!m_bOutline) {
        if (m_rc.right <= m_rc.left) ComputeOutline(pv);
        DrawOutline(hwnd, pv);
    }
}

void CStaffSelectTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwnd));
    if (!pv) return;
    // Without the capture this is a hover, which just updates the cursor and the read-out.
    if (GetCapture() != hwnd) {
        SetToolCursor(this);
        StaffHit h;
        int n = StaffHitTest(FirstMeasureOf(pv), TRUE, hwnd, FALSE, &h, x, y, pv);
        if (n >= STAFFHIT_HEAD && n <= STAFFHIT_NOTEPLACE)
            ShowStaffPosition(h.ev.GETTIME(), hwnd, h.ev.GETKEY(), h.pTrack);
        else if (n < STAFFHIT_OFFSTEPS || n == STAFFHIT_OFFSTEPS)
            ShowStaffPosition(h.ev.GETTIME(), hwnd, -1, NULL);
        return;
    }
    switch (m_nState) {
    case PRESSED:
        // One pixel of jitter is allowed, so a click does not turn into a drag.
        if (abs(x - m_ptPress.x) > 1 || abs(y - m_ptPress.y) > 1) {
            StartDrag(hwnd, nKeyFlags);
            // The move that starts the drag is also applied to it, so its distance is not lost.
            MoveDrag(hwnd, pv, x, y, nKeyFlags);
        }
        break;
    case DRAGGING: MoveDrag(hwnd, pv, x, y, nKeyFlags); break;
    case BAND: MoveBand(hwnd, pv, x, y); break;
    }
}

// Adds the events inside the band to the selection. An event must lie within the time range and
// between the two row and code limits; those already selected are passed over.
void CStaffSelectTool::SelectBand(CStaffView* pv)
{
    int u = pv->m_metrics.nStaffSpace;
    LONG t1 = m_lAnchorTime, t2 = m_lCurTime;
    if (t2 < t1) { LONG t = t1; t1 = t2; t2 = t; }
    int nTopRow = m_nAnchorRow, nTopCode = m_nAnchorCode, nBotRow = m_nCurRow, nBotCode = m_nCurCode;
    int yTop = m_rc.top, yBot = m_rc.bottom;
    // Time and height are put in order separately, because a band can run right and up at once.
    if (yBot < yTop) {
        int n = nTopRow; nTopRow = nBotRow; nBotRow = n;
        n = nTopCode; nTopCode = nBotCode; nBotCode = n;
        n = yTop; yTop = yBot; yBot = n;
    }
    // below or above a staff the band's edge reaches text lines by how far it goes
    if (nTopCode == STAFFLINE_LYRIC) {
        int yb = BottomLine(pv, nTopRow);
        // With a staff bottom at 100 and a space of 8, a top edge down to 108 includes lyrics and
        // one down to 124 starts at expressions. Lower still, no event on that row qualifies.
        nTopCode = yTop <= yb + u ? STAFFLINE_LYRIC : yTop <= yb + 3 * u ? STAFFLINE_EXPRESSION : STAFFLINE_HIGHEST_NONE;
    } else if (nTopCode == STAFFLINE_CHORD && yTop <= TopLine(pv, nTopRow) - 6 * u) {
        nTopCode = STAFFLINE_CHORDGRID;
    }
    if (nBotCode == STAFFLINE_LYRIC) {
        int yb = BottomLine(pv, nBotRow);
        // With the same numbers, a bottom edge at 132 or more reaches expressions, at 120 or more
        // pedals, and otherwise just lyrics.
        nBotCode = yBot >= yb + 4 * u ? STAFFLINE_EXPRESSION : yBot >= yb + 2 * u + u / 2 ? STAFFLINE_PEDAL
                                                                                          : STAFFLINE_LYRIC;
    } else if (nBotCode == STAFFLINE_CHORD && yBot < TopLine(pv, nBotRow) - u - u / 2) {
        // The band ends too high above this staff to touch its chord line, so the limit shuts out
        // the row itself; rows above it still count.
        nBotCode = STAFFLINE_LOWEST_NONE;
    }
    CEventSelection* pSel = pv->m_pSelection;
    for (int i = 0; i < pv->m_nTrackCount; i++) {
        CTRACK* pTrack = NULL;
        if (!g_pSeq->m_tracks.LOOKUP(pv->m_aTracks[i].nTrack, &pTrack) || !pTrack) continue;
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* pClip = pTrack->m_streams.GETAT(c);
            for (int k = pClip->INDEXFORTIMEGE(t1); k < pClip->GETCOUNT(); k++) {
                const CEVENT& e = pClip->GETAT(k);
                // Events are in time order, so the first one past the range ends this clip.
                if (e.GETTIME() > t2) break;
                int nCode;
                if (!StaffLineCode(e, &nCode)) continue;
                // Pedal events that are not shown must not be selected unseen.
                if (nCode == STAFFLINE_PEDAL && !g_bStaffShowPedalEvents) continue;
                LONG lEnd = e.GETKIND() == EVK_HAIRPIN ? e.GETTIME() + e.GETDURATION() : e.GETTIME();
                // A hairpin counts just when its end lies in the band too.
                if (lEnd > t2) continue;
                int nRow = RowOfEvent(pv, i, e);
                // On the limiting row a higher code means higher up; rows strictly between the
                // limits are taken whole.
                BOOL bBelowTop = nRow > nTopRow || (nRow == nTopRow && nCode <= nTopCode);
                BOOL bAboveBottom = nRow < nBotRow || (nRow == nBotRow && nCode >= nBotCode);
                if (bBelowTop && bAboveBottom && !pSel->IsEventSelected(pClip, k, 0, NULL, NULL))
                    pSel->SelectEventRange(pClip, k);
            }
        }
    }
    SelectionChanged(pv);
}

// Performs the move or copy as one command. A drag that ends where it began does nothing and
// leaves no undo step.
void CStaffSelectTool::Drop(CStaffView* pv, UINT nKeyFlags)
{
    LONG dt = m_lCurTime - m_lAnchorTime;
    int dTrack = m_nCurTrack - m_nAnchorTrack;
    BOOL bNote = IsNoteCode(m_nAnchorCode);
    // Chromatic mode counts in keys, the normal mode in staff steps, and the command is told
    // which. For a non-note both codes are equal, so the result is 0.
    int dPitch = m_bChromatic || !bNote ? m_nCurCode - m_nAnchorCode : m_nCurStep - m_nAnchorStep;
    if (!dt && !dTrack && !dPitch)
        return;
    HCURSOR hOld = SetCursor(LoadCursor(NULL, IDC_WAIT));
    CStaffDragCmd* pCmd = new (std::nothrow)
        CStaffDragCmd((nKeyFlags & MK_CONTROL) != 0, pv, dt, dTrack, dPitch, m_bChromatic, pv->m_hwnd);
    // Once it has run and the undo history has accepted it, the command belongs to the history; on
    // failure of either it is deleted here.
    if (pCmd && !(pCmd->Invoke(pv->m_pSelection) && AddToUndoHistory(pCmd)))
        delete pCmd;
    SetCursor(hOld);
}

// Ends the gesture for a real button release and for a cancel or delete, which arrive as special
// values in nKeyFlags.
void CStaffSelectTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    if (GetCapture() != hwnd)
        return;
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwnd));
    int nState = m_nState;
    m_nState = IDLE;        // the capture going away comes back here: nothing to do then
    BOOL bCancel = nKeyFlags == STAFFTOOL_END_CANCEL, bDelete = nKeyFlags == STAFFTOOL_END_DELETE;
    if (pv && nState == BAND) {
        // Removes the band before the selection repaint is asked for.
        DrawBand(hwnd, pv);
        if (!bCancel && !bDelete)
            SelectBand(pv);
    } else if (pv && nState == DRAGGING) {
        if (m_bOutline) DrawOutline(hwnd, pv);
        if (m_bDropAllowed && !bCancel) {
            if (bDelete) {
                // Posted, not sent, so the deletion runs after this tool has released the mouse
                // and tidied up. With Ctrl held the drag is a copy, and nothing is deleted.
                if (GetKeyState(VK_CONTROL) >= 0) PostMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_DELETE, 0);
            } else {
                Drop(pv, nKeyFlags);
            }
        }
    }
    (void)x;
    (void)y;
    ReleaseCapture();
    SetToolCursor(this);
    // A quick click ends before the 200 ms are over, so its timer is still running.
    if (nState == PRESSED) KillTimer(hwnd, STAFFTOOL_TIMER_DRAG);
    if (pv) {
        pv->m_bSnapOn = 0;
        Refresh(hwnd, pv);
    }
    m_bChromatic = FALSE;
}

// Switches between staff steps and single keys in mid-drag. The next mouse move hit-tests in the
// new mode, and the press and release handlers set it back to steps.
BOOL CStaffSelectTool::Toggle(HWND, int, int)
{
    m_bChromatic = !m_bChromatic;
    return m_bChromatic;
}

void CStaffSelectTool::OnKey(CStaffView*, BOOL bCtrlDown)
{
    // Just the cursor changes here; whether the drop copies is decided by the key flags at
    // release.
    if (m_nState == DRAGGING)
        SetDragCursor(bCtrlDown ? MK_CONTROL : 0);
}
