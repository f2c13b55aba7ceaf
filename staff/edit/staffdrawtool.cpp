// The Staff view's Draw tool (inserts, moves, Ctrl-copies and deletes single
// events of the chosen kind, with a ghost under the pointer and the note heard
// while it is placed) and its Erase tool. Every change is one undoable step.
#include "staff/edit/staffedit.h"
#include <new>
#include "resource.h"
#include "res_staffedit.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/eventedit.h"
#include "core/eventselection.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/colors.h"
#include "staff/edit/staffparams.h"
#include "staff/edit/staffentry.h"
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"
#include "staff/view/stafftext.h"
#include "staff/layout/stafflayout.h"

namespace {

// STAFFHIT_TIEDHEAD is not in the list. The Erase tool relies on that to leave a tied continuation
// alone, and the Draw tool turns it away with a message of its own.
BOOL IsEventCode(int n)
{
    return n == STAFFHIT_HEAD || n == STAFFHIT_LYRIC || n == STAFFHIT_CHORD || n == STAFFHIT_EXPRESSION ||
           n == STAFFHIT_HAIRPIN || n == STAFFHIT_PEDAL;
}

// the read-out: time, key and track over a note or its place, else the time
void ShowHitPosition(HWND hwndPane, int nCode, const StaffHit& hit)
{
    // A range test, so it depends on the order of the hit codes: whatever lies between the head
    // and the note place counts as a note.
    BOOL bNote = nCode >= STAFFHIT_HEAD && nCode <= STAFFHIT_NOTEPLACE;
    ShowStaffPosition(hit.ev.GETTIME(), hwndPane, bNote ? hit.ev.GETKEY() : -1, bNote ? hit.pTrack : NULL);
}

// The counterpart of IsEventCode for free places. During a drag the ghost follows the pointer to
// these alone, and Release edits nothing on any other code.
BOOL IsPlaceCode(int n)
{
    return n == STAFFHIT_NOTEPLACE || n == STAFFHIT_LYRICPLACE || n == STAFFHIT_CHORDPLACE ||
           n == STAFFHIT_EXPRESSIONPLACE || n == STAFFHIT_HAIRPINPLACE || n == STAFFHIT_PEDALPLACE;
}

// The mouse handlers start here, because messages can still arrive while the view is closing or no
// song is loaded. On NULL they neither draw nor edit.
CStaffView* PaneView(HWND hwndPane)
{
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwndPane));
    return pv && !pv->m_bGone && g_pSeq ? pv : NULL;
}

// the failed edit's end: the message, and the view goes
void FailStaffEdit(HWND hwndPane)
{
    ErrorMsgId(IDS_OUT_OF_MEMORY);
    // The view is closed here, so callers return at once and do not use it again.
    CloseStaffView(GetParent(hwndPane));
}

BOOL InsertStaffEvent(HWND hwndPane, CTRACK* pTrack, const CEVENT& e)
{
    // A missing track or clip ends like a failed insertion: message, view closed, FALSE. A caller
    // that inserts several events must stop at the first FALSE.
    CSTREAM* pClip = pTrack ? pTrack->FINDSTREAMNEARTIME(e.GETTIME()) : NULL;
    if (!pClip || !InsertEventUndoable(pClip, pClip->INDEXFORTIMEGE(e.GETTIME()), &e, NULL)) {
        FailStaffEdit(hwndPane);
        return FALSE;
    }
    return TRUE;
}

// the ghost's note of a note kind, on the draw channel through its track's port and channel
void SendGhostNote(CStaffView* pv, const StaffHit& hit, int nKind, int nVelocity)
{
    // The kind is passed in so that a note can be stopped by the kind it was started for, even if
    // another has been chosen meanwhile.
    if (!hit.pTrack || hit.ev.GETKIND() != EVK_NOTE || nKind < STAFFKIND_WHOLE) return;
    CEVENT e(hit.ev);
    e.SETCHANNEL(pv->m_input.nChannel);
    e.SETVELOCITY(nVelocity);
    // In MIDI a note-on with velocity 0 ends the note, which is how EraseStaffDrawGhost silences
    // the ghost through this same path.
    CTHEOUTPORTS::RENDEREVENT(hit.pTrack->m_nPort, e, hit.pTrack->m_nChannel, 0, 0, 0, 0);
}

// the note heard while it is placed
void PlayStaffGhostNote(CStaffView* pv, const StaffHit& hit)
{
    SendGhostNote(pv, hit, pv->m_nDrawKind, pv->m_input.nVelocity);
}

// the Now line inverted over the part of it inside rc (layout coordinates)
void InvertNowIn(HDC hdc, const CStaffView* pv, const RECT& rc)
{
    int x = pv->m_nNowMarkerX;
    // Inverting twice restores the pixels, so calls in pairs leave the line as it was.
    if (x != (int)STAFF_X_NONE && x >= rc.left && x < rc.right)
        PatBlt(hdc, x, rc.top, 1, rc.bottom - rc.top, DSTINVERT);
}

// a 3-pixel frame drawn inverting and not filled: the same call again takes it away
void InvertFrame(HDC hdc, const RECT& rc)
{
    int nRop = SetROP2(hdc, R2_NOT);
    HPEN hpen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    // If no pen can be made, the thin stock pen stands in. R2_NOT inverts the screen whatever the
    // pen's colour.
    HGDIOBJ hOldPen = SelectObject(hdc, hpen ? (HGDIOBJ)hpen : GetStockObject(BLACK_PEN));
    // Rectangle fills its inside with the current brush; the null brush leaves it untouched.
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    if (hpen) DeleteObject(hpen);
    SetROP2(hdc, nRop);
}

} // namespace

// A press takes the capture and shows a ghost, moves carry the ghost along, and the release turns
// press and pointer place into an insert, a move, a copy or a text entry. m_press keeps where it
// all began, m_ghost and the fields after it what is on the screen now. A ghost must be erased
// before those fields change, since they are what its removal works from.
class CStaffDrawTool : public CStaffTool {
public:
    CStaffDrawTool() : CStaffTool(LoadCursor(GetModuleHandle(NULL), "PENCIL")) {}
    ~CStaffDrawTool() override;
    BOOL UsesKindButtons() const override { return TRUE; }
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    // A cancel runs through the normal release under its own code, so ghost, capture and dragged
    // note are cleared in one place.
    void OnCancelMode(HWND hwnd) override { OnLButtonUp(hwnd, 0, 0, STAFFTOOL_END_CANCEL); }
    void Refresh(HWND hwndPane, CStaffView* pv) override;
    BOOL Toggle(HWND, int, int) override { m_bChromatic = !m_bChromatic; return m_bChromatic; }

private:
    void ShowStaffDrawGhost(HWND hwnd, CStaffView* pv, const StaffHit& hit);
    void EraseStaffDrawGhost(HWND hwnd, CStaffView* pv, HDC hdc);
    void PaintGhostHead(HDC hdc, CStaffView* pv, const StaffHit& hit);
    void GhostRect(CStaffView* pv, const StaffHit& hit, RECT* prc);
    void Release(HWND hwnd, CStaffView* pv, int x, int y);
    void PickFromEvent(CStaffView* pv, int nCode, const StaffHit& hit);

    // Given to the hit test during a drag and at the release; each press starts with it off.
    BOOL m_bChromatic = FALSE;
    BOOL m_bPressEvent = FALSE;     // the press is on an event that moves (else an insert or a copy)
    // Names the clip and index that a later move or deletion works on, and holds the event a copy
    // is made from.
    StaffHit m_press = {};
    StaffHit m_ghost = {};
    BOOL m_bGhost = FALSE;
    int m_nGhostKind = 0;           // the kind the ghost was shown for: it goes the same way
    LONG m_lGhostTime = 0;          // the ghost hit's time; 0x7FFFFFFF after a refresh
    HBITMAP m_hbmSaved = NULL;      // the screen under a note's ghost
    RECT m_rcGhost = {};            // pane coordinates plus the scroll origin
    // A new event counts as moved from the start, a pressed one once the pointer has left its
    // place. A press that did not move opens the text entry or changes nothing.
    BOOL m_bMoved = FALSE;
    BOOL m_bScrolled = FALSE;       // the view scrolled sideways during this press
    int m_nPressCode = 0;
};

CStaffDrawTool::~CStaffDrawTool()
{
    if (m_hbmSaved) DeleteObject(m_hbmSaved);
}

void CStaffDrawTool::GhostRect(CStaffView* pv, const StaffHit& hit, RECT* prc)
{
    int u = pv->m_metrics.nStaffSpace > 0 ? pv->m_metrics.nStaffSpace : 1, w = pv->m_metrics.nHeadWidth;
    // With the scroll origin added, the rectangle still fits the same place in the music after the
    // pane has scrolled.
    int x = hit.pt.x + pv->m_nOriginX;
    const CStaffRow& row = pv->m_aRows[hit.nRow];
    // Four spaces lie between the five staff lines, so this is the lowest line.
    int yBottom = row.m_y + 4 * u, yTop = row.m_y;
    switch (pv->m_nDrawKind) {
    case STAFFKIND_LYRIC: SetRect(prc, x - 2 * w, yBottom, x + 2 * w, yBottom + 2 * u); break;
    case STAFFKIND_CHORD: {
        BOOL bGrid = g_bStaffShowChordGrids && StaffChordTemplate().GETGRIDSTRINGCOUNT() > 0;
        // With u 8 and yTop 100 the frame ends at 92 and starts at 76, or at 44 when the template
        // has a grid to show.
        SetRect(prc, x - 2 * w, yTop - u - (bGrid ? 6 : 2) * u, x + 2 * w, yTop - u);
        break;
    }
    case STAFFKIND_EXPRESSION: SetRect(prc, x - w, yBottom + 2 * u, x + 2 * w, yBottom + 5 * u); break;
    case STAFFKIND_HAIRPIN: {
        CEVENT e = StaffHairpinTemplate();
        e.SETTIME(hit.ev.GETTIME());
        // The template, set to the hit's time, gives the frame the extent of the hairpin that a
        // new one would get there.
        StaffHairpinRect(x, StaffFirstMeasure(pv), hit.nRow, e, pv, prc);
        break;
    }
    case STAFFKIND_PEDAL: SetRect(prc, x - w, yBottom + u / 2, x + w, yBottom + 3 * u + u / 2); break;
    default: {
        // a note: a strip over the pane's height, the head in its middle
        RECT rcPane;
        GetClientRect(pv->m_hwndPane, &rcPane);
        // Five head widths centred on x: with w 10 and x 100 the strip runs from 75 to 125. Its
        // full height has room for the head on any step.
        int xLeft = x - w / 2 - 2 * w;
        SetRect(prc, xLeft, pv->m_nOriginY, xLeft + 5 * w, pv->m_nOriginY + rcPane.bottom);
        break;
    }
    }
}

// the input note's head at the hit in the sounding-note colour
void CStaffDrawTool::PaintGhostHead(HDC hdc, CStaffView* pv, const StaffHit& hit)
{
    int d = pv->m_input.nDur32;
    // Lengths in 32nds: below 16 the quarter's head, 16 to 31 the half's, so a dotted half (24) is
    // included, and from 32 the whole's.
    int cxHead = d < 16 ? pv->m_boxHead.cx : d < 32 ? pv->m_boxHalfHead.cx : pv->m_boxWholeHead.cx;
    if (cxHead <= 0) cxHead = pv->m_metrics.nHeadWidth;
    int xHead = hit.pt.x + pv->m_nOriginX - cxHead / 2;
    // The ghost is not in the layout, so a cleared item with just its step and spelling stands in
    // for a laid-out note.
    CNoteItem note = {};
    note.m_nStep = (signed char)hit.nStep;
    note.m_bSpelling = hit.bSpelling;
    int nBkMode = SetBkMode(hdc, TRANSPARENT);
    UINT uAlign = SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
    HGDIOBJ hOldFont = SelectObject(hdc, pv->m_hfMusic);
    DrawNoteGlyph(hdc, pv, hit.nRow, &note, d, xHead, xHead, 0, GetRoleColor(CR_NOTEON), FALSE, FALSE);
    SelectObject(hdc, hOldFont);
    SetTextAlign(hdc, uAlign);
    SetBkMode(hdc, nBkMode);
}

void CStaffDrawTool::EraseStaffDrawGhost(HWND hwnd, CStaffView* pv, HDC hdcIn)
{
    if (!m_bGhost) return;
    // Cleared first, so a second call does nothing; inverting a frame once more would draw it
    // again.
    m_bGhost = FALSE;
    HDC hdc = hdcIn ? hdcIn : GetDC(hwnd);
    if (!hdc) return;
    POINT ptOrg;
    SetWindowOrgEx(hdc, pv->m_nOriginX, pv->m_nOriginY, &ptOrg);
    const RECT& r = m_rcGhost;
    // The kind remembered with the ghost decides, not the one chosen now: a frame must be inverted
    // again, a note's strip copied back.
    if (m_nGhostKind >= STAFFKIND_WHOLE) {
        // the screen as it was, then the note stops
        HDC hdcMem = m_hbmSaved ? CreateCompatibleDC(hdc) : NULL;
        if (hdcMem) {
            HGDIOBJ hOld = SelectObject(hdcMem, m_hbmSaved);
            BitBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, hdcMem, 0, 0, SRCCOPY);
            SelectObject(hdcMem, hOld);
            DeleteDC(hdcMem);
        } else {
            // InvalidateRect takes pane coordinates, so the scroll origin comes off again.
            RECT rc = r;
            OffsetRect(&rc, -pv->m_nOriginX, -pv->m_nOriginY);
            InvalidateRect(hwnd, &rc, FALSE);
        }
        if (m_hbmSaved) DeleteObject(m_hbmSaved);
        m_hbmSaved = NULL;
        SendGhostNote(pv, m_ghost, m_nGhostKind, 0);
    } else {
        InvertFrame(hdc, r);
    }
    SetWindowOrgEx(hdc, ptOrg.x, ptOrg.y, NULL);
    if (!hdcIn) ReleaseDC(hwnd, hdc);
}

void CStaffDrawTool::ShowStaffDrawGhost(HWND hwnd, CStaffView* pv, const StaffHit& hit)
{
    // The old ghost goes while m_rcGhost, m_ghost and m_hbmSaved still describe it. Its note also
    // stops before the next one sounds.
    EraseStaffDrawGhost(hwnd, pv, NULL);
    // GhostRect indexes the rows with nRow, so the range is tested before it is called.
    if (hit.ev.GETKIND() == 0 || hit.nRow < 0 || hit.nRow >= pv->m_nRowCount) return;
    GhostRect(pv, hit, &m_rcGhost);
    PlayStaffGhostNote(pv, hit);
    CopyStaffHit(&m_ghost, hit);
    m_bGhost = TRUE;
    m_nGhostKind = pv->m_nDrawKind;
    m_lGhostTime = hit.ev.GETTIME();
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    POINT ptOrg;
    SetWindowOrgEx(hdc, pv->m_nOriginX, pv->m_nOriginY, &ptOrg);
    const RECT& r = m_rcGhost;
    if (pv->m_nDrawKind >= STAFFKIND_WHOLE) {
        // what the head covers is kept to be put back; without it no head is drawn
        int cx = r.right - r.left, cy = r.bottom - r.top;
        HDC hdcMem = CreateCompatibleDC(hdc);
        // If the copy cannot be made, the note still sounds but no head is painted, and the erase
        // falls back to invalidating the rectangle.
        m_hbmSaved = hdcMem && cx > 0 && cy > 0 ? CreateCompatibleBitmap(hdc, cx, cy) : NULL;
        if (m_hbmSaved) {
            HGDIOBJ hOld = SelectObject(hdcMem, m_hbmSaved);
            // Copied before the Now line is touched, so what is put back later includes the line.
            BitBlt(hdcMem, 0, 0, cx, cy, hdc, r.left, r.top, SRCCOPY);
            SelectObject(hdcMem, hOld);
            // the Now line shows through the head
            InvertNowIn(hdc, pv, r);
            // The inversion before this call takes the Now line off the strip, the one after it
            // lays the line over the finished head.
            PaintGhostHead(hdc, pv, hit);
            InvertNowIn(hdc, pv, r);
        }
        if (hdcMem) DeleteDC(hdcMem);
    } else {
        InvertFrame(hdc, r);
    }
    SetWindowOrgEx(hdc, ptOrg.x, ptOrg.y, NULL);
    ReleaseDC(hwnd, hdc);
}

void CStaffDrawTool::PickFromEvent(CStaffView* pv, int nCode, const StaffHit& hit)
{
    static const struct { int nCode, nKind; } s_a[] = {
        { STAFFHIT_LYRIC, STAFFKIND_LYRIC }, { STAFFHIT_CHORD, STAFFKIND_CHORD },
        { STAFFHIT_EXPRESSION, STAFFKIND_EXPRESSION }, { STAFFHIT_HAIRPIN, STAFFKIND_HAIRPIN },
        { STAFFHIT_PEDAL, STAFFKIND_PEDAL },
    };
    // A note head is not in the table and leaves the kind as it was; PickStaffSettingsFromHit sets
    // it from the note's length.
    for (const auto& r : s_a)
        if (r.nCode == nCode) pv->m_nDrawKind = (short)r.nKind;
    const CEVENT& e = hit.ev;
    // The template takes over the picked chord, so a Ctrl-copy and the chords drawn later repeat
    // it.
    if (nCode == STAFFHIT_CHORD) StaffChordTemplate() = e;
    if (nCode == STAFFHIT_HAIRPIN) StaffHairpinTemplate() = e;
    if (nCode == STAFFHIT_PEDAL) {
        StaffLastPickedPedal() = e;
        // The low seven bits are the pedal's position, down from 64 on: 127 also replaces the down
        // template, while 0 is kept just as the last picked pedal.
        if ((e.m_bData2 & 0x7F) >= 64) StaffPedalDownTemplate() = e;
        pv->m_input.nChannel = (BYTE)e.GETCHANNEL();
    }
    // the kind button follows the picked event
    for (int id = STAFFKIND_LYRIC; id <= STAFFKIND_32ND; id++)
        SendDlgItemMessage(GetParent(pv->m_hwndPane), id, CHKBIT_SETSTATE, id == pv->m_nDrawKind, 0);
}

void CStaffDrawTool::OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CStaffView* pv = PaneView(hwnd);
    if (!pv) return;
    m_bChromatic = FALSE;
    StaffHit hit;
    int nCode = StaffHitTest(StaffFirstMeasure(pv), TRUE, hwnd, FALSE, &hit, x, y, pv);
    if (nCode < 1 || nCode > 13) {
        MessageBeep(0);
        return;
    }
    // Leaving before SetCapture means that the moves and the release that follow find no press to
    // work on.
    if (nCode == STAFFHIT_TIEDHEAD) {
        ErrorMsgId(IDS_STAFF_TIEDHEAD);
        return;
    }
    m_nPressCode = nCode;
    if (IsEventCode(nCode)) {
        // the stored event, not the layout's copy
        if (hit.pStream && hit.nIndex >= 0) hit.ev = hit.pStream->GETAT(hit.nIndex);
        // The kind goes first, then PickStaffSettingsFromHit corrects it for a head and fills the
        // input. Both must be done before the ghost is shown, which takes its kind, length and
        // channel from there.
        PickFromEvent(pv, nCode, hit);
        PickStaffSettingsFromHit(hwnd, pv, nCode, hit);
        // With Ctrl the press is a copy: no note is marked as dragged, and the release inserts
        // instead of replacing.
        m_bPressEvent = !(nKeyFlags & MK_CONTROL);
        SetCursor(LoadCursor(GetModuleHandle(NULL), m_bPressEvent ? "DRAGMOVE" : "DRAGCOPY"));
        CopyStaffHit(&m_press, hit);
        if (m_bPressEvent && nCode == STAFFHIT_HEAD) {
            // the note being moved shows grey until the release
            pv->m_pDraggedClip = hit.pStream;
            pv->m_nDraggedIndex = (short)hit.nIndex;
            RedrawStaffNote(hwnd, pv, hit);
        }
        m_bMoved = FALSE;
    } else {
        // An event of kind 0 records that no pedal was picked, which makes the release add an up
        // event to the new pedal.
        if (nCode == STAFFHIT_PEDALPLACE) StaffLastPickedPedal() = CEVENT(0);
        SetCursor(LoadCursor(GetModuleHandle(NULL), "DRAGCOPY"));
        m_bPressEvent = FALSE;
        CopyStaffHit(&m_press, hit);
        m_bMoved = TRUE;
    }
    m_bScrolled = FALSE;
    // The capture is the sign of a press in progress; the moves, Refresh and the release all test
    // for it.
    SetCapture(hwnd);
    m_bGhost = FALSE;
    if (m_hbmSaved) DeleteObject(m_hbmSaved);
    m_hbmSaved = NULL;
    ShowStaffDrawGhost(hwnd, pv, hit);
}

void CStaffDrawTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CStaffView* pv = PaneView(hwnd);
    if (!pv) return;
    // Without a press only the cursor and the read-out follow the pointer: an arrow over events,
    // the tool's own cursor over free places.
    if (GetCapture() != hwnd) {
        StaffHit hit;
        int nCode = StaffHitTest(StaffFirstMeasure(pv), TRUE, hwnd, FALSE, &hit, x, y, pv);
        SetCursor(IsEventCode(nCode) ? LoadCursor(NULL, IDC_ARROW)
                  : IsPlaceCode(nCode) ? m_hCursor : LoadCursor(GetModuleHandle(NULL), "NODROP"));
        ShowHitPosition(hwnd, nCode, hit);
        return;
    }
    (void)nKeyFlags;
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT pt = { x, y };
    if (!PtInRect(&rc, pt)) {
        SetCursor(LoadCursor(GetModuleHandle(NULL), "NODROP"));
        // Taken off the screen before the view scrolls beneath it.
        EraseStaffDrawGhost(hwnd, pv, NULL);
        m_bMoved = TRUE;
        if (StaffToolAutoScroll(hwnd, pv, &x, &y) & STAFFSCROLLED_HORZ) m_bScrolled = TRUE;
        return;
    }
    StaffHit hit;
    int nCode = StaffHitTest(StaffFirstMeasure(pv), FALSE, hwnd, m_bChromatic, &hit, x, y, pv);
    if (!IsPlaceCode(nCode)) {
        if (nCode == STAFFHIT_OFFSTEPS) ShowStaffPosition(hit.ev.GETTIME(), hwnd, -1, NULL);
        SetCursor(LoadCursor(GetModuleHandle(NULL), "NODROP"));
        EraseStaffDrawGhost(hwnd, pv, NULL);
        m_bMoved = TRUE;
        return;
    }
    SetCursor(LoadCursor(GetModuleHandle(NULL), m_bPressEvent ? "DRAGMOVE" : "DRAGCOPY"));
    BOOL bNote = pv->m_nDrawKind >= STAFFKIND_WHOLE;
    // Half a unit of the resolution: at 480 ticks per quarter and resolution 1 the unit is 240 and
    // this is 120.
    LONG lHalf = (LONG)(g_nStaffPpq >> (pv->m_nResolution + 1));
    // A missing ghost, a new pitch or step, or a new row for the other kinds shows the ghost at
    // once. A change of time alone is judged below.
    BOOL bMove = !m_bGhost || (bNote ? hit.ev.GETKEY() != m_ghost.ev.GETKEY() || hit.nStep != m_ghost.nStep
                                     : hit.nRow != m_ghost.nRow);
    if (!bMove) {
        LONG d = hit.ev.GETTIME() - m_press.ev.GETTIME();
        // Until the first move the time must differ from the press by more than half a unit, so a
        // slight shake does not turn a click into a move. After that any other time counts.
        bMove = m_bMoved ? hit.ev.GETTIME() != m_lGhostTime : (d < 0 ? -d : d) > lHalf;
    }
    if (bMove) {
        ShowStaffDrawGhost(hwnd, pv, hit);
        ShowStaffPosition(hit.ev.GETTIME(), hwnd, hit.ev.GETKEY(), hit.pTrack);
        m_bMoved = TRUE;
    }
}

void CStaffDrawTool::Refresh(HWND hwndPane, CStaffView* pv)
{
    if (hwndPane && GetCapture() == hwndPane) {
        // The settings have changed under a held button, so the ghost no longer fits them. Both
        // values make the next move show it anew, even at the time it already has.
        m_bMoved = TRUE;
        m_lGhostTime = 0x7FFFFFFF;          // no time of a hit: the next move shows it again
    }
    CStaffTool::Refresh(hwndPane, pv);
}

// what the release at (x, y) makes of the press
void CStaffDrawTool::Release(HWND hwnd, CStaffView* pv, int x, int y)
{
    // an event pressed and not moved: its text is typed, anything else stays
    if (m_bPressEvent && !m_bMoved) {
        if (m_nPressCode == STAFFHIT_LYRIC) EnterStaffLyrics(hwnd, pv, m_press, TRUE);
        else if (m_nPressCode == STAFFHIT_EXPRESSION) EnterStaffExpression(hwnd, pv, m_press, TRUE);
        else InvalidateRect(hwnd, NULL, FALSE);
        return;
    }
    // a new syllable or expression is typed where the press was
    if (!m_bPressEvent && m_nPressCode == STAFFHIT_LYRICPLACE) {
        EnterStaffLyrics(hwnd, pv, m_press, FALSE);
        return;
    }
    if (!m_bPressEvent && m_nPressCode == STAFFHIT_EXPRESSIONPLACE) {
        EnterStaffExpression(hwnd, pv, m_press, FALSE);
        return;
    }
    StaffHit hit;
    // The typed kinds above use the place of the press; everything from here on uses the place
    // under the pointer at the release.
    int nCode = StaffHitTest(StaffFirstMeasure(pv), FALSE, hwnd, m_bChromatic, &hit, x, y, pv);
    CEVENT e;
    LONG t = hit.ev.GETTIME();
    switch (nCode) {
    case STAFFHIT_NOTEPLACE:
        e = hit.ev;
        if (m_nPressCode == STAFFHIT_HEAD) {
            // a moved or copied note keeps what it was, at its new time and pitch
            CEVENT moved(m_press.ev);
            moved.SETTIME(t);
            moved.SETKEY(hit.ev.GETKEY());
            e = moved;
        }
        break;
    case STAFFHIT_LYRICPLACE: case STAFFHIT_EXPRESSIONPLACE:
        // A Ctrl-copied lyric or expression takes its text from the press; without a clip the text
        // is empty.
        e = CEVENT(nCode == STAFFHIT_LYRICPLACE ? EVK_LYRIC : EVK_EXPRESSION,
                   m_press.pStream ? m_press.ev.GETTEXT() : "");
        e.SETTIME(t);
        break;
    case STAFFHIT_CHORDPLACE: e = StaffChordTemplate(); e.SETTIME(t); break;
    case STAFFHIT_HAIRPINPLACE: e = StaffHairpinTemplate(); e.SETTIME(t); break;
    case STAFFHIT_PEDALPLACE:
        e = StaffPedalDownTemplate();
        e.SETTIME(t);
        e.SETCHANNEL(pv->m_input.nChannel);
        if (StaffLastPickedPedal().GETKIND() == EVK_CONTROL)
            e.m_bData2 = (BYTE)((e.m_bData2 & 0x80) | (StaffLastPickedPedal().m_bData2 & 0x7F));
        break;
    default:
        return;         // as a cancel
    }
    if (m_bPressEvent) {
        // An event dropped on its old row and time, and for a note its old pitch, is not replaced,
        // so nothing is edited for it.
        BOOL bChanged = hit.nRow != m_press.nRow || t != m_press.ev.GETTIME() ||
                        (m_nPressCode == STAFFHIT_HEAD && hit.ev.GETKEY() != m_press.ev.GETKEY());
        if (m_bMoved && bChanged) {
            StaffHit target;
            CopyStaffHit(&target, m_press);
            // Clip and index still name the pressed event, while the track is the one under the
            // release, so an event can move to another staff.
            target.pTrack = hit.pTrack;
            // A moved event other than a note keeps its own content: the pressed event at its new
            // time takes the place of the one built from a template above.
            if (m_nPressCode != STAFFHIT_HEAD) {
                CEVENT moved(m_press.ev);
                moved.SETTIME(t);
                e = moved;
            }
            ReplaceStaffEvent(hwnd, pv, target, e);
        } else if (m_nPressCode == STAFFHIT_LYRIC) {
            EnterStaffLyrics(hwnd, pv, m_press, TRUE);
        } else if (m_nPressCode == STAFFHIT_EXPRESSION) {
            EnterStaffExpression(hwnd, pv, m_press, TRUE);
        } else {
            InvalidateRect(hwnd, NULL, FALSE);
        }
        return;
    }
    if (!InsertStaffEvent(hwnd, hit.pTrack, e)) return;
    if (nCode == STAFFHIT_NOTEPLACE && pv->m_input.nTupletScale != 32) {
        // a triplet on a boundary of its group: its two partners follow
        int nPpq = g_nStaffPpq, nDur32 = pv->m_input.nDur32;
        int m = 1, b = 1, k = 0;
        g_pSeq->m_meterMap.TICK2MBT(t, &m, &b, &k);
        // Groups are counted from the start of the bar, so whether t is a boundary depends on its
        // place in the bar.
        LONG lBar = g_pSeq->m_meterMap.MBT2TICK(m, 1, 0);
        LONG lGrid = nPpq >> pv->m_nResolution;
        // Rounded to the nearest grid line, so a time slightly off the line is still taken for the
        // boundary.
        LONG lOff = lGrid > 0 ? (t - lBar + lGrid / 2) / lGrid * lGrid : t - lBar;
        int n32 = (int)(lOff * 8 / nPpq);
        // Three triplet notes fill two plain values, so for quarters (nDur32 8) a group is 16
        // 32nds. At 480 ticks per quarter, 960 ticks into the bar gives 16 and the partners
        // follow; 480 gives 8 and the note stays alone.
        if (nDur32 > 0 && n32 % (2 * nDur32) == 0) {
            // evenly spaced: two thirds of the note value each, rounded, not truncated
            for (int i = 1; i <= 2; i++) {
                CEVENT next(e);
                // For quarters at 480 ticks the partners start at t + 320 and t + 640. Each is
                // reckoned from t, so rounding does not add up from one to the next.
                next.SETTIME(t + MulDiv(i * nDur32, nPpq, 12));
                if (!InsertStaffEvent(hwnd, hit.pTrack, next)) return;
            }
        }
    }
    // With no pedal picked, a new one comes as a pair: at 480 ticks per quarter the up event
    // follows 960 ticks later, with 0 in its low seven bits.
    if (nCode == STAFFHIT_PEDALPLACE && StaffLastPickedPedal().GETKIND() != EVK_CONTROL) {
        CEVENT up(e);
        up.SETTIME(t + 2 * g_nStaffPpq);
        up.m_bData2 = (BYTE)(up.m_bData2 & 0x80);
        InsertStaffEvent(hwnd, hit.pTrack, up);
    }
}

void CStaffDrawTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    // A press that OnLButtonDown refused took no capture, so its release ends here.
    if (GetCapture() != hwnd) return;
    CStaffView* pv = PaneView(hwnd);
    // Done before pv is tested, so the pane does not keep the mouse when the view is gone.
    ReleaseCapture();
    if (!pv) return;
    // The ghost leaves the screen and its note falls silent before an edit or a text entry begins.
    EraseStaffDrawGhost(hwnd, pv, NULL);
    BOOL bDragged = pv->m_pDraggedClip != NULL;
    // Cleared before RedrawStaffNote below, so the note is no longer drawn as the dragged one.
    pv->m_pDraggedClip = NULL;
    pv->m_nDraggedIndex = -1;
    if (nKeyFlags == STAFFTOOL_END_CANCEL) {
        // the view scrolled under a moved note: its track is laid out again
        if (m_bPressEvent && m_nPressCode == STAFFHIT_HEAD && m_bScrolled && m_press.pTrack)
            SendMessage(GetParent(hwnd), WMU_SONGCHANGED, HINT_TRACKEVENTS, m_press.pTrack->m_nNumber);
        else if (bDragged)
            RedrawStaffNote(hwnd, pv, m_press);
        else
            InvalidateRect(hwnd, NULL, FALSE);
        return;
    }
    if (bDragged) RedrawStaffNote(hwnd, pv, m_press);
    if (nKeyFlags == STAFFTOOL_END_DELETE) {
        // A Ctrl press or a press on a free place owns no event to delete, so this code then just
        // ends the press.
        if (m_bPressEvent && m_press.pStream && !DeleteEventUndoable(m_press.pStream, m_press.nIndex, NULL))
            FailStaffEdit(hwnd);
        return;
    }
    Release(hwnd, pv, x, y);
}

CStaffTool* NewStaffDrawTool()
{
    // The nothrow form gives NULL when memory runs out, so the caller has to test the result.
    return new (std::nothrow) CStaffDrawTool;
}

// ---------------------------------------------------------------------------
// The Erase tool: every event it is dragged over goes, one step each

class CStaffEraseTool : public CStaffTool {
public:
    CStaffEraseTool() : CStaffTool(LoadCursor(GetModuleHandle(NULL), "ERASER")) {}
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override
    {
        // The button flag is added so that a plain click erases just as a drag does.
        OnMouseMove(hwnd, x, y, nKeyFlags | MK_LBUTTON);
    }
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    // Each event is deleted as soon as the pointer reaches it, so a release or a cancel has
    // nothing left to finish or undo.
    void OnLButtonUp(HWND, int, int, UINT) override {}
    void OnCancelMode(HWND) override {}
};

void CStaffEraseTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CStaffView* pv = PaneView(hwnd);
    if (!pv) return;
    SetToolCursor(this);
    StaffHit hit;
    int nCode = StaffHitTest(StaffFirstMeasure(pv), TRUE, hwnd, FALSE, &hit, x, y, pv);
    // Comes before the button test, so the read-out also follows the pointer when nothing is being
    // erased.
    ShowHitPosition(hwnd, nCode, hit);
    // a tied continuation is never taken for its note
    if (!(nKeyFlags & MK_LBUTTON) || !IsEventCode(nCode) || !hit.pStream || hit.nIndex < 0) return;
    if (!DeleteEventUndoable(hit.pStream, hit.nIndex, NULL)) FailStaffEdit(hwnd);
}

CStaffTool* NewStaffEraseTool()
{
    return new (std::nothrow) CStaffEraseTool;
}
