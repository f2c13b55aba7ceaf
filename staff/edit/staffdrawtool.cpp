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
#include "staff/edit/staffparams.h"
#include "staff/edit/staffentry.h"
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"

namespace {

BOOL IsEventCode(int n)
{
    return n == STAFFHIT_HEAD || n == STAFFHIT_LYRIC || n == STAFFHIT_CHORD || n == STAFFHIT_EXPRESSION ||
           n == STAFFHIT_HAIRPIN || n == STAFFHIT_PEDAL;
}

BOOL IsPlaceCode(int n)
{
    return n == STAFFHIT_NOTEPLACE || n == STAFFHIT_LYRICPLACE || n == STAFFHIT_CHORDPLACE ||
           n == STAFFHIT_EXPRESSIONPLACE || n == STAFFHIT_HAIRPINPLACE || n == STAFFHIT_PEDALPLACE;
}

CStaffView* PaneView(HWND hwndPane)
{
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwndPane));
    return pv && !pv->m_bGone && g_pSeq ? pv : NULL;
}

// the failed edit's end: the message, and the view goes
void FailStaffEdit(HWND hwndPane)
{
    ErrorMsgId(IDS_OUT_OF_MEMORY);
    CloseStaffView(GetParent(hwndPane));
}

BOOL InsertStaffEvent(HWND hwndPane, CTRACK* pTrack, const CEVENT& e)
{
    CSTREAM* pClip = pTrack ? pTrack->FINDSTREAMNEARTIME(e.GETTIME()) : NULL;
    if (!pClip || !InsertEventUndoable(pClip, pClip->INDEXFORTIMEGE(e.GETTIME()), &e, NULL)) {
        FailStaffEdit(hwndPane);
        return FALSE;
    }
    return TRUE;
}

void PlayGhostNote(CStaffView* pv, const StaffHit& hit, BOOL bOn)
{
    if (!hit.pTrack || hit.ev.GETKIND() != EVK_NOTE || pv->m_nDrawKind < STAFFKIND_WHOLE) return;
    CEVENT e(hit.ev);
    e.SETCHANNEL(pv->m_input.nChannel);
    e.SETVELOCITY(bOn ? pv->m_input.nVelocity : 0);
    CTHEOUTPORTS::RENDEREVENT(hit.pTrack->m_nPort, e, hit.pTrack->m_nChannel, 0, 0, 0, 0);
}

} // namespace

class CStaffDrawTool : public CStaffTool {
public:
    CStaffDrawTool() : CStaffTool(LoadCursor(GetModuleHandle(NULL), "PENCIL")) {}
    ~CStaffDrawTool() override;
    BOOL UsesKindButtons() const override { return TRUE; }
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override { OnLButtonUp(hwnd, 0, 0, STAFFTOOL_END_CANCEL); }
    void Refresh(HWND hwndPane, CStaffView* pv) override;
    BOOL Toggle(HWND, int, int) override { m_bChromatic = !m_bChromatic; return m_bChromatic; }

private:
    void ShowGhost(HWND hwnd, CStaffView* pv, const StaffHit& hit);
    void EraseGhost(HWND hwnd, CStaffView* pv);
    void GhostRect(CStaffView* pv, const StaffHit& hit, RECT* prc);
    void Release(HWND hwnd, CStaffView* pv, int x, int y);
    void PickFromEvent(CStaffView* pv, int nCode, const StaffHit& hit);

    BOOL m_bChromatic = FALSE;
    BOOL m_bPressEvent = FALSE;     // the press is on an event that moves (else an insert or a copy)
    StaffHit m_press = {};
    StaffHit m_ghost = {};
    BOOL m_bGhost = FALSE;
    RECT m_rcGhost = {};            // pane coordinates plus the scroll origin
    BOOL m_bMoved = FALSE;
    int m_nPressCode = 0;
};

CStaffDrawTool::~CStaffDrawTool() = default;

void CStaffDrawTool::GhostRect(CStaffView* pv, const StaffHit& hit, RECT* prc)
{
    int u = pv->m_metrics.nStaffSpace > 0 ? pv->m_metrics.nStaffSpace : 1, w = pv->m_metrics.nHeadWidth;
    int x = hit.pt.x + pv->m_nOriginX, y = hit.pt.y + pv->m_nOriginY;
    const CStaffRow& row = pv->m_aRows[hit.nRow];
    int yBottom = row.m_y + 4 * u, yTop = row.m_y;
    switch (pv->m_nDrawKind) {
    case STAFFKIND_LYRIC: SetRect(prc, x - 2 * w, yBottom, x + 2 * w, yBottom + 2 * u); break;
    case STAFFKIND_CHORD: SetRect(prc, x - 2 * w, yTop - 3 * u, x + 2 * w, yTop - u); break;
    case STAFFKIND_EXPRESSION: SetRect(prc, x - w, yBottom + 2 * u, x + 2 * w, yBottom + 5 * u); break;
    case STAFFKIND_HAIRPIN: SetRect(prc, x - w, yBottom + 2 * u, x + 4 * w, yBottom + 4 * u); break;
    case STAFFKIND_PEDAL: SetRect(prc, x - w, yBottom + u / 2, x + w, yBottom + 3 * u + u / 2); break;
    default: SetRect(prc, x - w, y - u, x + w, y + u); break;      // the head's place
    }
}

// a 3-pixel frame drawn inverting: the same call again takes it away
static void InvertFrame(HWND hwnd, CStaffView* pv, const RECT& rc)
{
    HDC hdc = GetDC(hwnd);
    RECT r = rc;
    OffsetRect(&r, -pv->m_nOriginX, -pv->m_nOriginY);
    RECT a[4] = { { r.left, r.top, r.right, r.top + 3 }, { r.left, r.bottom - 3, r.right, r.bottom },
                  { r.left, r.top + 3, r.left + 3, r.bottom - 3 }, { r.right - 3, r.top + 3, r.right, r.bottom - 3 } };
    for (const RECT& q : a) InvertRect(hdc, &q);
    ReleaseDC(hwnd, hdc);
}

void CStaffDrawTool::EraseGhost(HWND hwnd, CStaffView* pv)
{
    if (!m_bGhost) return;
    InvertFrame(hwnd, pv, m_rcGhost);
    PlayGhostNote(pv, m_ghost, FALSE);
    m_bGhost = FALSE;
}

void CStaffDrawTool::ShowGhost(HWND hwnd, CStaffView* pv, const StaffHit& hit)
{
    EraseGhost(hwnd, pv);
    GhostRect(pv, hit, &m_rcGhost);
    PlayGhostNote(pv, hit, TRUE);
    InvertFrame(hwnd, pv, m_rcGhost);
    CopyStaffHit(&m_ghost, hit);
    m_bGhost = TRUE;
}

void CStaffDrawTool::PickFromEvent(CStaffView* pv, int nCode, const StaffHit& hit)
{
    static const struct { int nCode, nKind; } s_a[] = {
        { STAFFHIT_LYRIC, STAFFKIND_LYRIC }, { STAFFHIT_CHORD, STAFFKIND_CHORD },
        { STAFFHIT_EXPRESSION, STAFFKIND_EXPRESSION }, { STAFFHIT_HAIRPIN, STAFFKIND_HAIRPIN },
        { STAFFHIT_PEDAL, STAFFKIND_PEDAL },
    };
    for (const auto& r : s_a)
        if (r.nCode == nCode) pv->m_nDrawKind = (short)r.nKind;
    const CEVENT& e = hit.ev;
    if (nCode == STAFFHIT_CHORD) StaffChordTemplate() = e;
    if (nCode == STAFFHIT_HAIRPIN) StaffHairpinTemplate() = e;
    if (nCode == STAFFHIT_PEDAL) {
        StaffLastPickedPedal() = e;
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
    if (nCode == STAFFHIT_TIEDHEAD) {
        ErrorMsgId(IDS_STAFF_TIEDHEAD);
        return;
    }
    m_nPressCode = nCode;
    if (IsEventCode(nCode)) {
        // the stored event, not the layout's copy
        if (hit.pStream && hit.nIndex >= 0) hit.ev = hit.pStream->GETAT(hit.nIndex);
        PickFromEvent(pv, nCode, hit);
        PickStaffSettingsFromHit(hwnd, pv, nCode, hit);
        m_bPressEvent = !(nKeyFlags & MK_CONTROL);
        SetCursor(LoadCursor(GetModuleHandle(NULL), m_bPressEvent ? "DRAGMOVE" : "DRAGCOPY"));
        CopyStaffHit(&m_press, hit);
        m_bMoved = FALSE;
    } else {
        if (nCode == STAFFHIT_PEDALPLACE) StaffLastPickedPedal() = CEVENT(0);
        SetCursor(LoadCursor(GetModuleHandle(NULL), "DRAGCOPY"));
        m_bPressEvent = FALSE;
        CopyStaffHit(&m_press, hit);
        m_bMoved = TRUE;
    }
    SetCapture(hwnd);
    m_bGhost = FALSE;
    ShowGhost(hwnd, pv, hit);
}

void CStaffDrawTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CStaffView* pv = PaneView(hwnd);
    if (!pv) return;
    if (GetCapture() != hwnd) {
        StaffHit hit;
        int nCode = StaffHitTest(StaffFirstMeasure(pv), TRUE, hwnd, FALSE, &hit, x, y, pv);
        SetCursor(IsEventCode(nCode) ? LoadCursor(NULL, IDC_ARROW)
                  : IsPlaceCode(nCode) ? m_hCursor : LoadCursor(GetModuleHandle(NULL), "NODROP"));
        return;
    }
    (void)nKeyFlags;
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT pt = { x, y };
    if (!PtInRect(&rc, pt)) {
        SetCursor(LoadCursor(GetModuleHandle(NULL), "NODROP"));
        EraseGhost(hwnd, pv);
        m_bMoved = TRUE;
        return;
    }
    StaffHit hit;
    int nCode = StaffHitTest(StaffFirstMeasure(pv), FALSE, hwnd, m_bChromatic, &hit, x, y, pv);
    if (!IsPlaceCode(nCode)) {
        SetCursor(LoadCursor(GetModuleHandle(NULL), "NODROP"));
        EraseGhost(hwnd, pv);
        m_bMoved = TRUE;
        return;
    }
    SetCursor(LoadCursor(GetModuleHandle(NULL), m_bPressEvent ? "DRAGMOVE" : "DRAGCOPY"));
    BOOL bNote = pv->m_nDrawKind >= STAFFKIND_WHOLE;
    LONG lHalf = (LONG)(g_nStaffPpq >> (pv->m_nResolution + 1));
    BOOL bMove = !m_bGhost || (bNote ? hit.ev.GETKEY() != m_ghost.ev.GETKEY() || hit.nStep != m_ghost.nStep
                                     : hit.nRow != m_ghost.nRow);
    if (!bMove) {
        LONG d = hit.ev.GETTIME() - m_press.ev.GETTIME();
        bMove = m_bMoved ? hit.ev.GETTIME() != m_ghost.ev.GETTIME() : (d < 0 ? -d : d) > lHalf;
    }
    if (bMove) {
        ShowGhost(hwnd, pv, hit);
        m_bMoved = TRUE;
    }
}

void CStaffDrawTool::Refresh(HWND hwndPane, CStaffView* pv)
{
    if (hwndPane && GetCapture() == hwndPane) {
        m_bMoved = TRUE;
        m_ghost.ev.SETTIME(0);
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
        BOOL bChanged = hit.nRow != m_press.nRow || t != m_press.ev.GETTIME() ||
                        (m_nPressCode == STAFFHIT_HEAD && hit.ev.GETKEY() != m_press.ev.GETKEY());
        if (m_bMoved && bChanged) {
            StaffHit target;
            CopyStaffHit(&target, m_press);
            target.pTrack = hit.pTrack;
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
        LONG lBar = g_pSeq->m_meterMap.MBT2TICK(m, 1, 0);
        LONG lGrid = nPpq >> pv->m_nResolution;
        LONG lOff = lGrid > 0 ? (t - lBar + lGrid / 2) / lGrid * lGrid : t - lBar;
        int n32 = (int)(lOff * 8 / nPpq);
        if (nDur32 > 0 && n32 % (2 * nDur32) == 0) {
            // evenly spaced: two thirds of the note value each, rounded, not truncated
            for (int i = 1; i <= 2; i++) {
                CEVENT next(e);
                next.SETTIME(t + MulDiv(i * nDur32, nPpq, 12));
                if (!InsertStaffEvent(hwnd, hit.pTrack, next)) return;
            }
        }
    }
    if (nCode == STAFFHIT_PEDALPLACE && StaffLastPickedPedal().GETKIND() != EVK_CONTROL) {
        CEVENT up(e);
        up.SETTIME(t + 2 * g_nStaffPpq);
        up.m_bData2 = (BYTE)(up.m_bData2 & 0x80);
        InsertStaffEvent(hwnd, hit.pTrack, up);
    }
}

void CStaffDrawTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    if (GetCapture() != hwnd) return;
    CStaffView* pv = PaneView(hwnd);
    ReleaseCapture();
    if (!pv) return;
    EraseGhost(hwnd, pv);
    if (nKeyFlags == STAFFTOOL_END_CANCEL) {
        InvalidateRect(hwnd, NULL, FALSE);
        return;
    }
    if (nKeyFlags == STAFFTOOL_END_DELETE) {
        if (m_bPressEvent && m_press.pStream && !DeleteEventUndoable(m_press.pStream, m_press.nIndex, NULL))
            FailStaffEdit(hwnd);
        return;
    }
    Release(hwnd, pv, x, y);
}

CStaffTool* NewStaffDrawTool()
{
    return new (std::nothrow) CStaffDrawTool;
}

// ---------------------------------------------------------------------------
// The Erase tool: every event it is dragged over goes, one step each

class CStaffEraseTool : public CStaffTool {
public:
    CStaffEraseTool() : CStaffTool(LoadCursor(GetModuleHandle(NULL), "ERASER")) {}
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override
    {
        OnMouseMove(hwnd, x, y, nKeyFlags | MK_LBUTTON);
    }
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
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
    // a tied continuation is never taken for its note
    if (!(nKeyFlags & MK_LBUTTON) || !IsEventCode(nCode) || !hit.pStream || hit.nIndex < 0) return;
    if (!DeleteEventUndoable(hit.pStream, hit.nIndex, NULL)) FailStaffEdit(hwnd);
}

CStaffTool* NewStaffEraseTool()
{
    return new (std::nothrow) CStaffEraseTool;
}
