// The notes pane: the grid and the note bars, hit tests, Note Properties, the
// select tool with its band and drag, and the Drag Move and Drag Copy commands.
#include <new>
#include "songviews/pianoroll/pianoroll.h"
#include <algorithm>
#include <vector>
#include "core/editcmd.h"
#include "core/eventedit.h"
#include "core/song.h"
#include "core/undo.h"
#include "res_frame.h"
#include "res_pianoroll.h"
#include "resource.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/helpers/helpers.h"
#include "app/hooks.h"
#include "shell/viewbase/viewproto.h"

// ---------------------------------------------------------------------------
// painting

void BeginNotePainter(NotePainter* p, CPianoRollView* pView, HDC hdc)
{
    p->pView = pView;
    p->hdc = hdc;
    // Null pens mean no bevel: drum diamonds have none, and DrawNote also leaves it out when a pen
    // could not be created.
    p->hpenHigh = p->hpenShadow = NULL;
    if (!pView->m_bDrum) {
        p->hpenHigh = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNHIGHLIGHT));
        p->hpenShadow = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
    }
    // The DC's own pen and brush are kept for EndNotePainter, so each Begin needs its End before
    // the DC is released.
    p->hpenOld = SelectObject(hdc, GetStockObject(BLACK_PEN));
    p->hbrOld = SelectObject(hdc, GetActiveClipsBrush());
}

void EndNotePainter(NotePainter* p)
{
    // The old objects go back first, because a pen still selected into a DC must not be deleted.
    // The clips brush is shared and is not deleted here.
    SelectObject(p->hdc, p->hpenOld);
    SelectObject(p->hdc, p->hbrOld);
    if (p->hpenHigh) DeleteObject(p->hpenHigh);
    if (p->hpenShadow) DeleteObject(p->hpenShadow);
}

// An unselected note is filled with whatever brush the DC holds, which NotePanePaint sets for each
// clip; the black brush for a selected note is therefore swapped out again at the end.
void DrawNote(NotePainter* p, const RECT& rc, BOOL bSelected)
{
    HDC hdc = p->hdc;
    HGDIOBJ hbrPrev = bSelected ? SelectObject(hdc, GetStockObject(BLACK_BRUSH)) : NULL;
    if (p->pView->m_bDrum) {
        // The diamond is built from halved sizes around its centre: a rectangle of 11 by 7 at 0,0
        // gives the points (5,0), (10,3), (5,6) and (0,3).
        int hw = (rc.right - rc.left) / 2, hh = (rc.bottom - rc.top) / 2;
        int mx = rc.left + hw, my = rc.top + hh;
        POINT pts[4] = { { mx, my - hh }, { mx + hw, my }, { mx, my + hh }, { mx - hw, my } };
        Polygon(hdc, pts, 4);
    } else {
        HGDIOBJ hpen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
        // Bars less than six pixels high have no room for the bevel and keep the plain outline.
        if (rc.top + 5 < rc.bottom && p->hpenHigh && p->hpenShadow) {
            SelectObject(hdc, p->hpenHigh);
            MoveToEx(hdc, rc.left + 1, rc.top + 1, NULL); LineTo(hdc, rc.right - 1, rc.top + 1);
            MoveToEx(hdc, rc.left + 1, rc.top + 1, NULL); LineTo(hdc, rc.left + 1, rc.bottom - 1);
            SelectObject(hdc, p->hpenShadow);
            MoveToEx(hdc, rc.right - 2, rc.top + 2, NULL); LineTo(hdc, rc.right - 2, rc.bottom - 1);
            MoveToEx(hdc, rc.left + 1, rc.bottom - 2, NULL); LineTo(hdc, rc.right - 1, rc.bottom - 2);
        }
        SelectObject(hdc, hpen);
    }
    if (hbrPrev) SelectObject(hdc, hbrPrev);
}

static int NoteWidth(CPianoRollView* v, const CEVENT& e)
{
    // At zoom 100 a quarter note is 120 pixels wide. With timebase 480 and zoom 50, a length of
    // 240 gives 60, then 30 pixels.
    LONG w = v->DisplayedLength(e) * 120 / v->m_nTimebase * v->m_nZoomX / 100;
    return w > 32767 ? 32767 : (int)w;
}

static void DrawTimeLines(CPianoRollView* v, HDC hdc, const RECT& rcPaint, LONG lEnd, HPEN hpen, BOOL bMeasures)
{
    const CMETERMAP& mm = v->m_pTrack->GETSEQ()->m_meterMap;
    HGDIOBJ old = SelectObject(hdc, hpen);
    // Asking for the line after m_lLeft - 1 includes one that falls exactly on the left edge.
    LONG t = v->m_lLeft > 0 ? (bMeasures ? mm.TICKNEXTMEAS(v->m_lLeft - 1) : mm.TICKNEXTBEAT(v->m_lLeft - 1)) : 0;
    for (int guard = 0; t < lEnd && guard < 100000; guard++) {
        int x = v->XOfTime(t);
        if (x >= rcPaint.left && x <= rcPaint.right) {
            MoveToEx(hdc, x, rcPaint.top, NULL);
            LineTo(hdc, x, rcPaint.bottom);
        }
        LONG n = bMeasures ? mm.TICKNEXTMEAS(t) : mm.TICKNEXTBEAT(t);
        // Ends the loop if the meter map does not move forward; the guard bounds the number of
        // lines as well.
        if (n <= t) break;
        t = n;
    }
    SelectObject(hdc, old);
}

static void NotePanePaint(CPianoRollView* v, HWND hwnd)
{
    int h = v->RowHeight();
    int T = v->m_nTopKey;
    int lowKey = T - v->RowsShown();
    if (lowKey <= 0) lowKey = 0;
    LONG lEnd = v->RightEdgeTime();
    PAINTSTRUCT ps;
    HDC hdc = BeginPaintFill(hwnd, &ps);
    const RECT& rp = ps.rcPaint;
    LONG P = v->m_nTimebase;
    // Beat lines are left out when a pixel covers more than an eighth of the timebase. With 480,
    // zoom 10 gives 40 ticks against a limit of 60 and draws them, while zoom 6 gives 64 and does
    // not.
    if ((100 / v->m_nZoomX) * P / 120 <= P / 8)
        DrawTimeLines(v, hdc, rp, lEnd, GetRulesPen(), FALSE);
    // Drawn after the beats, so a measure's line covers the beat line at the same place.
    DrawTimeLines(v, hdc, rp, lEnd, GetMajorRulesPen(), TRUE);
    HGDIOBJ old = SelectObject(hdc, GetRulesPen());
    int r = rp.top / h;
    if (r < 1) r = 1;
    for (int y = r * h, k = T - r; y <= rp.bottom && k >= -1; y += h, k--) {
        // The line at y - 1 lies above key k, so k % 12 == 11 marks the border between two
        // octaves. Key -1 stands for the line under key 0 and needs its own test, as -1 % 12 is -1
        // in C++.
        BOOL bMajor = k == -1 || k % 12 == 11;
        if (!bMajor && v->m_nZoomY >= 4) continue;
        SelectObject(hdc, bMajor ? GetMajorRulesPen() : GetRulesPen());
        MoveToEx(hdc, rp.left, y - 1, NULL);
        LineTo(hdc, rp.right, y - 1);
    }
    SelectObject(hdc, old);
    if (!v->m_bSuppressNotes) {
        NotePainter np;
        BeginNotePainter(&np, v, hdc);
        BOOL bActive = g_hwndActiveView == v->m_hwnd;
        // The scan begins at ScanStart rather than at the left edge, so that notes begun earlier
        // can still be drawn; those that end before the edge are dropped below.
        LONG lScan = v->ScanStart();
        for (int c = 0; c < v->m_pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* s = v->m_pTrack->m_streams[c];
            SelectObject(hdc, s == v->m_pClip ? GetActiveClipsBrush() : GetInactiveClipsBrush());
            const CEVENT* pe = s->GETDATA();
            int n = s->GETCOUNT();
            for (int i = s->INDEXFORTIMEGE(lScan); i < n; i++) {
                const CEVENT& e = pe[i];
                LONG t = e.GETTIME();
                // Events stand in time order within a clip, so nothing later can be in view.
                if (t >= lEnd) break;
                if (e.GETKIND() != EVK_NOTE) continue;
                int k = e.GETKEY();
                if (k < lowKey || k > T) continue;
                if (t + v->DisplayedLength(e) < v->m_lLeft) continue;
                RECT rc;
                rc.left = v->XOfTime(t);
                rc.top = (T - k) * h;
                rc.right = rc.left + NoteWidth(v, e);
                // One pixel less than the row leaves the rule between the rows uncovered.
                rc.bottom = rc.top + h - 1;
                if (rc.right < rp.left || rc.left > rp.right || rc.bottom < rp.top || rc.top > rp.bottom) continue;
                // The selection is shown only while this view is the active one.
                DrawNote(&np, rc, bActive && v->m_sel.IsEventSelected(s, i, 0, NULL, NULL));
            }
        }
        EndNotePainter(&np);
    }
    EndPaint(hwnd, &ps);
}

RECT GetNoteRect(CPianoRollView* v, CSTREAM* s, int i)
{
    const CEVENT& e = s->GETAT(i);
    RECT rc;
    rc.left = v->XOfTime(e.GETTIME());
    rc.right = v->XOfTime(e.GETTIME() + v->DisplayedLength(e));
    rc.top = (v->m_nTopKey - e.GETKEY()) * v->RowHeight();
    rc.bottom = rc.top + v->RowHeight() - 1;
    return rc;
}

void InvalidateNote(CPianoRollView* v, CSTREAM* s, int i)
{
    RECT rc = GetNoteRect(v, s, i);
    // Widens the area by a pixel on the far edges, which InvalidateRect treats as outside the
    // rectangle.
    rc.right++; rc.bottom++;
    InvalidateRect(v->m_hwndNotes, &rc, TRUE);
}

// Returns 0 for a miss, else which part of the note was hit: thirds 1 to 3, or halves 1 and 2 in
// drum mode. For a note at 960 with length 480, times up to 1120 give 1, up to 1280 give 2, and
// later ones 3. The first match in clip order wins. A miss still hands back the current clip and
// the time, with index -1.
int NoteHitTest(CPianoRollView* v, int x, int y, CSTREAM** ppClip, int* pnIndex, LONG* plTime)
{
    int k = v->KeyOfY(y);
    if (k < 0) k = 0;
    if (k > 127) k = 127;
    LONG lEnd = v->RightEdgeTime();
    LONG lScan = v->ScanStart();
    LONG tx = v->TimeOfX(x);
    for (int c = 0; c < v->m_pTrack->m_streams.GETCOUNT(); c++) {
        CSTREAM* s = v->m_pTrack->m_streams[c];
        for (int i = s->INDEXFORTIMEGE(lScan); i < s->GETCOUNT(); i++) {
            const CEVENT& e = s->GETAT(i);
            LONG t = e.GETTIME();
            if (t >= lEnd) break;
            if (e.GETKIND() != EVK_NOTE || e.GETKEY() != k) continue;
            LONG len = v->DisplayedLength(e);
            if (v->XOfTime(t) > x || v->XOfTime(t + len) < x) continue;
            if (ppClip) *ppClip = s;
            if (pnIndex) *pnIndex = i;
            // Rounding between pixels and ticks can put the point just before the note's start, so
            // the time is raised to it.
            LONG tt = tx < t ? t : tx;
            if (plTime) *plTime = tt;
            if (v->m_bDrum) return tt <= t + (LONG)((DWORD)len / 2) ? 1 : 2;
            if (tt > t + (LONG)((DWORD)(2 * len) / 3)) return 3;
            if (tt > t + (LONG)((DWORD)len / 3)) return 2;
            return 1;
        }
    }
    if (ppClip) *ppClip = v->m_pClip;
    if (pnIndex) *pnIndex = -1;
    if (plTime) *plTime = tx;
    return 0;
}

BOOL ModifyNoteKeepSelection(CPianoRollView* v, CSTREAM* pClip, int nIndex, CSTREAM* pNewClip,
                             const CEVENT& eNote, HWND hwndSender, BOOL bAfterEqual)
{
    // Read before the edit, since afterwards nIndex may belong to another event. The note is then
    // selected again at its new index, unless the edit already left it so.
    BOOL bWasSelected = v->m_sel.IsEventSelected(pClip, nIndex, 0, NULL, NULL);
    int nNew = -1;
    if (!ModifyEventUndoable(pClip, nIndex, pNewClip, &eNote, hwndSender, bAfterEqual, &nNew))
        return FALSE;
    if (bWasSelected && nNew >= 0 && !v->m_sel.IsEventSelected(pNewClip, nNew, 0, NULL, NULL))
        v->m_sel.SelectEventRange(pNewClip, nNew);
    return TRUE;
}

int KeySignatureAt(CPianoRollView* v, LONG lTime)
{
    const CMETERMAP& mm = v->m_pTrack->GETSEQ()->m_meterMap;
    int i = mm.INDEXFORTIME(lTime);
    int ks = i >= 0 && i < mm.GETCOUNT() ? mm.GETAT(i).m_cKey : 0;
    int k = v->m_pTrack->m_nKeyPlus;
    // Five steps round the circle of fifths lower the key by a semitone, so an m_nKeyPlus of 2
    // turns signature 0 into (10 + 1206) % 12 - 6 = -2, two flats. The 1206 keeps the dividend
    // positive for negative offsets and centres the result on -6 to 5.
    if (k != 0) ks = ((k * 5 + ks + 1206) % 12) - 6;
    return ks;
}

// The table is static, so NoteParamsDialog must set each value, and the pitch field's key
// signature, before every opening.
static DlgField s_aNoteFields[5] = {
    { (WORD)32535, (WORD)VT_MBT, 0, 0, 0 },
    { (WORD)513, (WORD)VT_PITCH, 0, 0, 127 },
    { (WORD)514, (WORD)VT_INT, 0, 0, 127 },
    { (WORD)515, (WORD)VT_DURATION, 0, 0, -1 },
    { (WORD)5168, (WORD)VT_INT, 0, 1, 16 },
};

void NoteParamsDialog(CPianoRollView* v, int x, int y)
{
    CSTREAM* s = NULL;
    int i = -1;
    LONG t = 0;
    if (!NoteHitTest(v, x, y, &s, &i, &t)) { MessageBeep(0); return; }
    PianoRollSetCurrentClip(v, s);
    // A copy, so the values do not depend on the clip while the dialog is open.
    CEVENT e = s->GETAT(i);
    s_aNoteFields[0].lValue = e.GETTIME();
    // The pitch field packs the key into the low byte and the enharmonic spelling into the next;
    // both are unpacked the same way after OK.
    s_aNoteFields[1].lValue = e.GETKEY() | (e.GETENHARMONICSPELLING() << 8);
    s_aNoteFields[1].a = (short)KeySignatureAt(v, t);
    s_aNoteFields[2].lValue = e.GETVELOCITY();
    s_aNoteFields[3].lValue = (WORD)e.GETDURATION();
    // The cast keeps the duration within 0 to 65535 instead of letting it turn negative.
    s_aNoteFields[4].lValue = e.GETCHANNEL() + 1;
    UINT nOld = SetHelpContext(IDM_VIEW_PIANOROLL);
    BOOL bOk = DoFieldDialog(v->m_hwnd, "NoteParams", s_aNoteFields, 5, NULL);
    SetHelpContext(nOld);
    if (!bOk) return;
    CEVENT n(EVK_NOTE);
    n.SETTIME((LONG)s_aNoteFields[0].lValue);
    n.SETKEY((int)(s_aNoteFields[1].lValue & 0xFF));
    n.SETENHARMONICSPELLING((int)((s_aNoteFields[1].lValue >> 8) & 0xFF));
    n.SETVELOCITY((int)s_aNoteFields[2].lValue);
    n.SETDURATION((int)(WORD)s_aNoteFields[3].lValue);
    // Channels are shown as 1 to 16 and stored as 0 to 15.
    n.SETCHANNEL((int)s_aNoteFields[4].lValue - 1);
    if (!ModifyNoteKeepSelection(v, s, i, s, n, NULL, TRUE)) ErrorMsgId(IDS_OUT_OF_MEMORY);
    // The edited duration, velocity and channel become the view's values for new notes.
    v->m_nNewDuration = (WORD)n.GETDURATION();
    v->m_nNewVelocity = (WORD)n.GETVELOCITY();
    v->m_nNewChannel = (WORD)n.GETCHANNEL();
}

// Ends a drag without a real mouse release: the end code travels in the key flags argument. For
// NOTEEND_CANCEL and NOTEEND_DELETE the select tool makes no use of the position.
void NotePaneOnLButtonUp(CPianoRollView* v, int nEndCode)
{
    v->m_pTool->OnLButtonUp(v->m_hwndNotes, 0, 0, (UINT)nEndCode);
}

LRESULT CALLBACK NotePaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    // Messages that arrive before the view or its tool exists get the default handling.
    if (!v || !v->m_pTool) return DefWindowProc(hwnd, msg, wParam, lParam);
    // The casts to short keep coordinates negative when a captured mouse leaves the pane at the
    // left or top, which OnMouseMove tests for scrolling.
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    switch (msg) {
    case WM_PAINT: NotePanePaint(v, hwnd); return 0;
    case WM_LBUTTONDOWN: v->m_pTool->OnLButtonDown(hwnd, FALSE, x, y, (UINT)wParam); return 0;
    case WM_MOUSEMOVE: v->m_pTool->OnMouseMove(hwnd, x, y, (UINT)wParam); return 0;
    case WM_LBUTTONUP: v->m_pTool->OnLButtonUp(hwnd, x, y, (UINT)wParam); return 0;
    case WM_CANCELMODE: v->m_pTool->OnCancelMode(hwnd); return 0;
    case WM_TIMER: v->m_pTool->OnTimer(hwnd, (UINT)wParam); return 0;
    case WM_RBUTTONDOWN: NoteParamsDialog(v, x, y); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// the drag commands

class CDragNotesCmd : public CEditCmd {
public:
    CDragNotesCmd(BOOL bCopy, LONG lTime, int nKey, HWND hwnd)
        : m_bCopy(bCopy), m_lTimeOffset(lTime), m_nKeyOffset((short)nKey), m_hwndSender(hwnd) {}
    LPCSTR GetName() override
    {
        // Static, so the returned pointer outlives the call; the next call overwrites the text.
        static char sz[64];
        if (!LoadString(GetModuleHandle(NULL), m_bCopy ? IDS_DRAG_COPY : IDS_DRAG_MOVE, sz, sizeof sz))
            lstrcpy(sz, m_bCopy ? "Drag Copy" : "Drag Move");
        return sz;
    }
    LPCSTR GetScriptName() override { return ""; }
    int GetCommandId() override { return -1; }
    BOOL Apply(CSelection* pWork) override
    {
        // the events are listed first: the copies appended below are never walked
        struct Collect : IEventVisitor {
            std::vector<std::pair<CSTREAM*, int>> list;
            int Visit(CSelection*, CSTREAM* s, int i) override { list.emplace_back(s, i); return 0; }
        } col;
        // Growing the list can throw; catching it here fails the command before any event has been
        // changed.
        try {
            if (!pWork->ForEachEvent(&col)) return FALSE;
        } catch (...) {
            return FALSE;
        }
        for (auto& r : col.list) {
            CEVENT e = r.first->GETAT(r.second);
            if (e.GETKIND() != EVK_NOTE) continue;
            LONG t = e.GETTIME() + m_lTimeOffset;
            // Each note is held at 0 on its own, so spacing can shrink there: an offset of -240
            // takes notes at 120 and 480 to 0 and 240.
            e.SETTIME(t < 0 ? 0 : t);
            int k = e.GETKEY() + m_nKeyOffset;
            if (k > 127) k = 127;
            if (k < 0) k = 0;
            e.SETKEY(k);
            // A copy is appended at the clip's end and a move overwrites in place, so the indexes
            // gathered above stay valid through the loop.
            BOOL b = m_bCopy ? r.first->INSERTAT(r.first->GETCOUNT(), e, 1) : r.first->SETAT(r.second, e);
            if (!b) return FALSE;
        }
        // Sorting waits until every note is done, because it would shift the remaining indexes;
        // the views are told only once the clips are back in time order.
        struct Sort : IClipVisitor {
            int Visit(CSelection*, CSTREAM* s) override { s->TEMPORALSORT(); return 0; }
        } sort;
        pWork->ForEachClip(&sort);
        NotifyViews(m_hwndSender, HINT_TRACKEVENTS, -1);
        return TRUE;
    }
    WORD m_bCopy;
    LONG m_lTimeOffset;
    short m_nKeyOffset;
    HWND m_hwndSender;
};

// Returns null when memory runs out, which RunDragNotesCmd accepts.
CDragNotesCmd* NewDragNotesCmd(BOOL bCopy, LONG lTimeOffset, int nKeyOffset, HWND hwndSender)
{
    return new (std::nothrow) CDragNotesCmd(bCopy, lTimeOffset, nKeyOffset, hwndSender);
}

// Takes over the command. On success the undo history holds it, and otherwise it is deleted here,
// so the caller must not use pCmd afterwards.
BOOL RunDragNotesCmd(CDragNotesCmd* pCmd, CSelection* pSel)
{
    if (!pCmd) return FALSE;
    if (pCmd->Invoke(pSel) && AddToUndoHistory(pCmd)) return TRUE;
    delete pCmd;
    return FALSE;
}

// ---------------------------------------------------------------------------
// the select tool

CNoteSelectTool::CNoteSelectTool()
    : CNoteTool(LoadCursor(NULL, IDC_ARROW)), m_nState(0), m_rc(), m_ptGrab(), m_ptStart(), m_hwndPane(NULL)
{
    // Either cursor may fail to load; the places that set them then fall back to a system cursor.
    HINSTANCE hInst = GetModuleHandle(NULL);
    m_hcurMove = LoadCursor(hInst, "DRAGMOVE");
    m_hcurCopy = LoadCursor(hInst, "DRAGCOPY");
}

CNoteSelectTool::~CNoteSelectTool()
{
    if (m_hcurMove) DestroyCursor(m_hcurMove);
    if (m_hcurCopy) DestroyCursor(m_hcurCopy);
}

// Drawing inverts the pixels, so a second call with the same rectangle and style erases the first.
// Every outline on screen must be matched by such a call before m_rc changes or the pane scrolls.
static void DrawFeedback(HWND hwnd, const RECT* prc, BOOL bOutline)
{
    HDC hdc = GetDC(hwnd);
    int rop = SetROP2(hdc, R2_NOT);
    // Dotted pens exist only at a width of one pixel, hence the 0 for the band; the drag outline
    // is solid and three pixels wide.
    HPEN hpen = CreatePen(bOutline ? PS_SOLID : PS_DOT, bOutline ? 3 : 0, RGB(0, 0, 0));
    HGDIOBJ op = SelectObject(hdc, hpen ? (HGDIOBJ)hpen : GetStockObject(BLACK_PEN));
    HGDIOBJ ob = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, prc->left, prc->top, prc->right, prc->bottom);
    SelectObject(hdc, op);
    SelectObject(hdc, ob);
    if (hpen) DeleteObject(hpen);
    SetROP2(hdc, rop);
    ReleaseDC(hwnd, hdc);
}

// While a band is pulled, left and top hold the anchor and right and bottom the moving corner, so
// they may be the wrong way round for drawing and comparing.
static RECT Normalized(RECT r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

static void ShowStatusAt(CPianoRollView* v, int x, int y)
{
    int k = v->KeyOfY(y);
    ShowNoteStatus(v, k < 0 ? 0 : k > 127 ? 127 : k, v->TimeOfX(x));
}

// Starts one of two gestures, kept in m_nState: 1 is a press on a note that may become a drag, 2
// the drag itself, 3 a selection band, and 0 idle. OnTimer or OnMouseMove turns 1 into 2, and
// OnLButtonUp returns to 0.
void CNoteSelectTool::OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeyFlags)
{
    if (bDouble) return;
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    m_hwndPane = hwnd;
    CSTREAM* s = NULL;
    int i = -1;
    LONG t = 0;
    if (NoteHitTest(v, x, y, &s, &i, &t)) {
        PianoRollSetCurrentClip(v, s);
        BOOL bDrag = TRUE, bChanged = FALSE;
        BOOL bSel = v->m_sel.IsEventSelected(s, i, 0, NULL, NULL);
        if (nKeyFlags & MK_SHIFT) {
            // Shift takes a selected note out of the selection, and such a press starts no drag.
            if (bSel) { v->m_sel.DeselectEventRange(s, i); bDrag = FALSE; }
            else v->m_sel.SelectEventRange(s, i);
            bChanged = TRUE;
        } else if (!bSel) {
            if (!v->m_sel.IsEmpty()) { v->m_sel.SelectNone(); InvalidateRect(hwnd, NULL, TRUE); }
            v->m_sel.SelectEventRange(s, i);
            bChanged = TRUE;
        }
        if (bChanged) { InvalidateNote(v, s, i); UpdateFromThruDisplay(); }
        if (!bDrag) return;
        m_nState = 1;
        // Holding the button for 200 ms starts the drag even if the mouse does not move.
        SetTimer(hwnd, 1, 200, NULL);
        SetCapture(hwnd);
        SetRectEmpty(&m_rc);
        for (int c = 0; c < v->m_pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* cs = v->m_pTrack->m_streams[c];
            // The outline encloses the selected notes of every clip from ScanStart on, with no
            // stop at the right edge, so it can reach beyond the pane.
            for (int j = cs->INDEXFORTIMEGE(v->ScanStart()); j < cs->GETCOUNT(); j++) {
                if (cs->GETAT(j).GETKIND() != EVK_NOTE || !v->m_sel.IsEventSelected(cs, j, 0, NULL, NULL)) continue;
                RECT r = GetNoteRect(v, cs, j);
                if (IsRectEmpty(&m_rc)) m_rc = r;
                else UnionRect(&m_rc, &m_rc, &r);
            }
        }
        // m_ptStart remembers where the outline began, and m_ptGrab where inside it the mouse took
        // hold. A press at x 110 on an outline starting at 100 gives a grab of 10.
        m_ptStart.x = m_rc.left;
        m_ptStart.y = m_rc.top;
        m_ptGrab.x = x - m_rc.left;
        m_ptGrab.y = y - m_rc.top;
        // Paints the changed selection now, before any inverted outline is drawn over the pane.
        UpdateWindow(hwnd);
        ShowStatusAt(v, x, y);
    } else {
        m_nState = 3;
        SetCapture(hwnd);
        if (!(nKeyFlags & MK_SHIFT) && !v->m_sel.IsEmpty()) {
            v->m_sel.SelectNone();
            InvalidateRect(hwnd, NULL, TRUE);
        }
        m_rc.left = m_rc.right = x;
        m_rc.top = m_rc.bottom = y;
        UpdateWindow(hwnd);
    }
}

void CNoteSelectTool::OnTimer(HWND hwnd, UINT nId)
{
    if (nId != 1) return;
    KillTimer(hwnd, 1);
    // The button may already be up again by the time the message arrives.
    if (m_nState != 1) return;
    m_nState = 2;
    SetCursor(GetKeyState(VK_CONTROL) < 0 ? (m_hcurCopy ? m_hcurCopy : LoadCursor(NULL, IDC_CROSS))
                                          : (m_hcurMove ? m_hcurMove : LoadCursor(NULL, IDC_SIZEALL)));
    // The first drawing of the outline; later moves begin by erasing exactly this one.
    DrawFeedback(hwnd, &m_rc, TRUE);
}

void CNoteSelectTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (GetCapture() != hwnd) {
        SetToolCursor(this);
        ShowStatusAt(v, x, y);
        return;
    }
    if (m_nState == 1) {
        // Movement of less than two pixels both ways still counts as a click. Nothing has been
        // drawn in state 1, so the change to 2 has nothing to erase.
        if (abs(x - (m_rc.left + m_ptGrab.x)) < 2 && abs(y - (m_rc.top + m_ptGrab.y)) < 2) return;
        KillTimer(hwnd, 1);
        m_nState = 2;
        SetCursor((nKeyFlags & MK_CONTROL) ? (m_hcurCopy ? m_hcurCopy : LoadCursor(NULL, IDC_CROSS))
                                           : (m_hcurMove ? m_hcurMove : LoadCursor(NULL, IDC_SIZEALL)));
    } else if (m_nState == 3) {
        // The old band or outline is erased before any scrolling, since scrolled pixels would no
        // longer match m_rc.
        RECT r = Normalized(m_rc);
        DrawFeedback(hwnd, &r, FALSE);
    } else if (m_nState == 2) {
        DrawFeedback(hwnd, &m_rc, TRUE);
    } else {
        return;
    }
    BOOL bScrolled = FALSE;
    int cx = GetClientWidth(hwnd), cy = GetClientHeight(hwnd);
    int d = v->QuarterStep(), h = v->RowHeight();
    int dx = 0, dy = 0;
    // Outside the pane the position is pulled back to the edge and the view scrolls one step; dx
    // and dy record how far the content moved on screen.
    if (x < 0) { x = 0; if (PianoRollOnHScroll(v, SB_LINEUP, 0)) { dx = d; bScrolled = TRUE; } }
    else if (x >= cx) { x = cx - 1; if (PianoRollOnHScroll(v, SB_LINEDOWN, 0)) { dx = -d; bScrolled = TRUE; } }
    if (y < 0) { y = 0; if (PianoRollScrollKeys(v, SB_LINEUP, 0)) { dy = h; bScrolled = TRUE; } }
    else if (y >= cy) { y = cy - 1; if (PianoRollScrollKeys(v, SB_LINEDOWN, 0)) { dy = -h; bScrolled = TRUE; } }
    // The rectangle and the drag's starting point move with the content, so a band stays anchored
    // and a drop is still measured from where the notes really were.
    if (dx || dy) {
        OffsetRect(&m_rc, dx, dy);
        m_ptStart.x += dx;
        m_ptStart.y += dy;
        UpdateWindow(v->m_hwndRuler);
    }
    if (m_nState == 3) {
        m_rc.right = x;
        m_rc.bottom = y;
        RECT r = Normalized(m_rc);
        DrawFeedback(hwnd, &r, FALSE);
    } else {
        // Keeps the grabbed spot under the mouse: with a grab of 10, a mouse at 150 puts the left
        // edge at 140.
        OffsetRect(&m_rc, x - m_ptGrab.x - m_rc.left, y - m_ptGrab.y - m_rc.top);
        DrawFeedback(hwnd, &m_rc, TRUE);
        ShowStatusAt(v, x, y);
    }
    // A mouse at rest outside the pane sends no further moves, so one is asked for to keep the
    // scrolling going.
    if (bScrolled) GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, NULL, 100);
}

void CNoteSelectTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    if (GetCapture() != hwnd) return;
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    int nEnd = (int)nKeyFlags;
    // nKeyFlags holds either the mouse keys or one of the end codes from NotePaneOnLButtonUp.
    BOOL bEndCode = nEnd == NOTEEND_CANCEL || nEnd == NOTEEND_DELETE;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    WORD nState = m_nState;
    m_nState = 0;       // a re-entrant release (the capture going) finds nothing to do
    if (nState == 3) {
        RECT r = Normalized(m_rc);
        DrawFeedback(hwnd, &r, FALSE);
        if (!bEndCode) {
            m_rc.right = x;
            m_rc.bottom = y;
            r = Normalized(m_rc);
            LONG t1 = v->TimeOfX(r.left), t2 = v->TimeOfX(r.right);
            int h = v->RowHeight();
            // Every row the band touches counts. With rows of 10 pixels and top key 100, a band
            // from y 25 to 48 takes keys 98 down to 96.
            int kLow = v->m_nTopKey - r.bottom / h, kHigh = v->m_nTopKey - r.top / h;
            for (int c = 0; c < v->m_pTrack->m_streams.GETCOUNT(); c++) {
                CSTREAM* s = v->m_pTrack->m_streams[c];
                for (int i = s->INDEXFORTIMEGE(t1); i < s->GETCOUNT(); i++) {
                    const CEVENT& e = s->GETAT(i);
                    if (e.GETTIME() > t2) break;
                    if (e.GETKIND() != EVK_NOTE || e.GETKEY() < kLow || e.GETKEY() > kHigh) continue;
                    // A note must also end inside the band; one that reaches past its right side
                    // is not taken.
                    if (e.GETTIME() + e.GETDURATION() > t2) continue;
                    if (v->m_sel.IsEventSelected(s, i, 0, NULL, NULL)) continue;
                    v->m_sel.SelectEventRange(s, i);
                    InvalidateNote(v, s, i);
                }
            }
            UpdateFromThruDisplay();
        }
    } else if (nState == 2) {
        DrawFeedback(hwnd, &m_rc, TRUE);
        if (nEnd == NOTEEND_DELETE) {
            // Posted, so the deletion runs after this release has finished. With Ctrl down the
            // drag is a copy, and nothing is deleted.
            if (GetKeyState(VK_CONTROL) >= 0) PostMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_DELETE, 0);
        } else if (nEnd != NOTEEND_CANCEL) {
            OffsetRect(&m_rc, x - m_ptGrab.x - m_rc.left, y - m_ptGrab.y - m_rc.top);
            auto ticks = [v](LONG px) { return (px * 100 / v->m_nZoomX) * (LONG)v->m_nTimebase / 120; };
            // Both ends are snapped and subtracted, so the notes shift by the distance between two
            // snapped positions and are not each snapped. With timebase 480 and zoom 100, 60
            // pixels are 240 ticks.
            LONG lDt = SnapToGrid(ticks(m_rc.left), &v->m_snap) - SnapToGrid(ticks(m_ptStart.x), &v->m_snap);
            int h = v->RowHeight();
            // Half a row is added to round to the nearest one. With rows of 10, a start at 40 and
            // a drop at 26 give 4 - 3 = 1, one key up.
            int nDk = m_ptStart.y / h - (m_rc.top + h / 2) / h;
            // A drop in the same place runs no command, and so leaves no undo step.
            if (lDt || nDk) {
                CDragNotesCmd* pCmd = NewDragNotesCmd((nKeyFlags & MK_CONTROL) != 0, lDt, nDk, v->m_hwnd);
                if (pCmd) RunDragNotesCmd(pCmd, &v->m_sel);
            }
        }
    }
    ReleaseCapture();
    SetToolCursor(this);
    // A click released before the timer fired must stop it here.
    if (nState == 1) KillTimer(hwnd, 1);
}

// Only the cursor changes during the drag; whether the drop moves or copies is decided by the Ctrl
// flag at the release.
void CNoteSelectTool::OnCtrlKey(BOOL bDown)
{
    if (m_nState != 2) return;
    HCURSOR h = bDown ? (m_hcurCopy ? m_hcurCopy : LoadCursor(NULL, IDC_CROSS))
                      : (m_hcurMove ? m_hcurMove : LoadCursor(NULL, IDC_SIZEALL));
    if (GetCursor() != h) {
        SetCursor(h);
        POINT pt;
        GetCursorPos(&pt);
        SetCursorPos(pt.x, pt.y);
    }
}
