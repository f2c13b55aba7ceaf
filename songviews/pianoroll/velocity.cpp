// The Piano roll's velocity pane: a bar per note at its start, a scale, a
// scroll bar and a size bar; a mouse stroke sets the velocities under it.
#include "songviews/pianoroll/pianoroll.h"
#include <stdlib.h>
#include <new>
#include "core/eventedit.h"
#include "core/song.h"
#include "core/undo.h"
#include "res_pianoroll.h"
#include "resource.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/msgbox.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"
#include "orvutil.h"

// one pane holds the mouse at a time
// A velocity stroke: its records change their notes quietly, and the stroke,
// its undo and its redo each tell the views once.
class CDrawVelocitiesCmd : public CCompoundCmd {
public:
    explicit CDrawVelocitiesCmd(CTRACK* pTrack) : CCompoundCmd(IDS_DRAW_VELOCITIES), m_pTrack(pTrack) {}
    // The base class changes the notes first, as the argument of Tell, so the views read the new
    // state when they are told. Its result is passed on unchanged.
    BOOL Undo() override { return Tell(CCompoundCmd::Undo()); }
    BOOL Redo() override { return Tell(CCompoundCmd::Redo()); }
private:
    BOOL Tell(BOOL bDone)
    {
        NotifyViews(NULL, HINT_TRACKEVENTS, m_pTrack ? m_pTrack->m_nNumber : -1);
        return bDone;
    }
    CTRACK* m_pTrack;
};

// Last mouse position in the size bar. SizeBarFeedback may rewrite s_ySize to keep the height
// within its limits.
static int s_xSize = 0, s_ySize = 0;
// One byte for each pixel column of the pane, holding a y position and not a velocity. Allocated
// at the button press and freed by EndStroke; NULL means no stroke is on.
static BYTE* s_pColumns = NULL;
static int s_nColumns = 0;
// First and last column the stroke has written. Low above high means none.
static int s_nLowCol = 0, s_nHighCol = -1;
static int s_nLimit = 0;
static BOOL s_bLine = FALSE;
static POINT s_ptStart = { 0, 0 };
// -32767 marks that the stroke has no previous point yet.
static POINT s_ptPrev = { -32767, -32767 };

// ---------------------------------------------------------------------------
// the size bar

static void SizeBarFeedback(CPianoRollView* v)
{
    RECT rc;
    GetClientRect(v->m_hwnd, &rc);
    int H = rc.bottom, l = g_cyLine, l3 = l / 3, sy = GetSystemMetrics(SM_CYHSCROLL);
    // The height the pane would get. y is measured from the size bar, so dragging up is negative
    // and makes it taller: height 60 and y -20 give 80.
    int d = v->m_nVelHeight - s_ySize;
    BOOL bChanged = TRUE;
    if (d < 0) d = 0;
    else if (d > 128) d = 128;
    else if (d > H - 3 * l - l3 - sy) {
        d = H - 3 * l - l3 - 2 * GetSystemMetrics(SM_CYBORDER) - sy;
        if (d < 0) d = 0;
    } else bChanged = FALSE;
    // The limited height is turned back into a y, so that the next call starts from it. With
    // height 60 and y -100, 160 becomes 128 and s_ySize -68.
    if (bChanged) s_ySize = v->m_nVelHeight - d;
    RECT band = { 0, H - l3 - d - sy, rc.right, H - d - sy };
    HDC hdc = GetDC(v->m_hwnd);
    // Nothing is resized during the drag; an inverted band shows where the bar would go, and
    // inverting it again removes it.
    InvertRect(hdc, &band);
    ReleaseDC(v->m_hwnd, hdc);
}

static void ApplyVelHeight(CPianoRollView* v, int nHeight)
{
    if (nHeight < 0) nHeight = 0;
    if (nHeight > 128) nHeight = 128;
    v->m_nVelHeight = (WORD)nHeight;
    WriteIniInt(g_szPianoRollSection, "VelCY", nHeight, NULL);
    // At full height all 128 values fit, so the top has to be 127; a lower top left from scrolling
    // would hide the loudest ones.
    if (nHeight == 128) v->m_nVelTop = 127;
    RECT rc;
    GetClientRect(v->m_hwnd, &rc);
    PianoRollLayout(v, rc.right, rc.bottom);
    InvalidateRect(v->m_hwndSizeBar, NULL, TRUE);
    InvalidateRect(v->m_hwndVelPane, NULL, TRUE);
    InvalidateRect(v->m_hwndVelScale, NULL, TRUE);
}

LRESULT CALLBACK VelSizeBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (!v) return DefWindowProc(hwnd, msg, wParam, lParam);
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        int sx = GetSystemMetrics(SM_CXVSCROLL);
        // The bar proper stops short of the right end by the width of a vertical scroll bar; that
        // corner is filled black.
        RECT r1 = rc, r2 = rc;
        r1.right -= sx;
        r2.left = r1.right;
        DRAW3DRECTOUTSET(hdc, &r1);
        FillRect(hdc, &r2, (HBRUSH)GetStockObject(BLACK_BRUSH));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        s_xSize = x;
        s_ySize = y;
        SizeBarFeedback(v);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture()) {
            // The first call removes the band at the old position, the second draws it at the new
            // one. The position must change between them, not before.
            SizeBarFeedback(v);
            s_xSize = x;
            s_ySize = y;
            SizeBarFeedback(v);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture()) {
            SizeBarFeedback(v);
            ReleaseCapture();
            ApplyVelHeight(v, v->m_nVelHeight - y);
        }
        return 0;
    // Switches between closed and full height: any open height closes, 0 opens to 128. The button
    // release that follows finds no capture and does nothing.
    case WM_LBUTTONDBLCLK:
        ReleaseCapture();
        ApplyVelHeight(v, v->m_nVelHeight == 0 ? 128 : 0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// scrolling

void VelocityScroll(CPianoRollView* v, int nCode, int nPos)
{
    // m_nVelTop is the value at y 0, and row y stands for m_nVelTop - y. Scrolling up therefore
    // raises it, and it is kept between the pane's height and 127.
    int Hv = GetClientHeight(v->m_hwndVelPane);
    int VT = v->m_nVelTop, n = VT;
    switch (nCode) {
    case SB_LINEUP: if (VT <= 126) n = VT + 1; break;
    case SB_LINEDOWN: if (VT > Hv) n = VT - 1; break;
    case SB_PAGEUP:
        // With a pane 40 high and the top at 60, a page up gives 100; the next would pass 127 and
        // goes to the top instead.
        if (VT + Hv < 127) { n = VT + Hv; break; }
        // fall through
    case SB_TOP: if (VT <= 126) n = 127; break;
    case SB_PAGEDOWN:
        // With a pane 40 high, pages down go from 127 to 87 and 47; from 47 a full page would pass
        // the bottom, so the top becomes 40.
        if (VT >= 2 * Hv) { n = VT - Hv; break; }
        // fall through
    case SB_BOTTOM: if (VT > Hv) n = Hv; break;
    case SB_THUMBTRACK:
        // The thumb counts down from 127: position 30 puts 97 at the top. The pane's height is the
        // least top, as it brings value 0 to the lower edge.
        if (nPos + VT != 127) { n = 127 - nPos; if (n < Hv) n = Hv; }
        break;
    }
    // A pane 128 high would give a top of 128 from the bottom limit.
    if (n > 127) n = 127;
    if (n == VT) return;
    v->m_nVelTop = (WORD)n;
    InvalidateRect(v->m_hwndVelScale, NULL, TRUE);
    InvalidateRect(v->m_hwndVelPane, NULL, TRUE);
    UpdateVelocityScroll(v);
}

void UpdateVelocityScroll(CPianoRollView* v)
{
    int Hv = GetClientHeight(v->m_hwndVelPane);
    int m = 127 - v->m_nVelTop;
    // The range is normally 127 less the pane's height. When the top is below that height, as it
    // can be after the pane has grown, the range is widened to hold the present position.
    if (127 - Hv > m) m = 127 - Hv;
    if (m < 0) m = 0;
    EnableWindow(v->m_hwndVelScroll, m != 0);
    // Not redrawn here; SetScrollPos below redraws the bar once for both changes.
    SetScrollRange(v->m_hwndVelScroll, SB_CTL, 0, m, FALSE);
    SetScrollPos(v->m_hwndVelScroll, SB_CTL, 127 - v->m_nVelTop, TRUE);
}

// ---------------------------------------------------------------------------
// painting

static void VelocityPanePaint(CPianoRollView* v, HWND hwnd)
{
    int Hv = GetClientHeight(hwnd), Wv = GetClientWidth(hwnd);
    LONG P = v->m_nTimebase;
    // Time at the right edge. With width 600, zoom 200 and timebase 120 it is 300 ticks after
    // m_lLeft.
    LONG E = v->m_lLeft + ((LONG)Wv * 100 / v->m_nZoomX) * P / 120;
    int VT = v->m_nVelTop;
    // Bars of notes softer than this end below the pane and are skipped. With top 127 and height
    // 40 it is 86, whose bar would begin at y 41.
    int m = VT - Hv - 1 > 0 ? VT - Hv - 1 : 0;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaintFill(hwnd, &ps);
    const RECT& rp = ps.rcPaint;
    // Value 0 lies at y VT, so the lines and bars end there even if the pane goes on below.
    int yEnd = VT + 1 < rp.bottom ? VT + 1 : rp.bottom;
    if (yEnd > rp.top) {
        const CMETERMAP& mm = v->m_pTrack->GETSEQ()->m_meterMap;
        HGDIOBJ old = SelectObject(hdc, GetRulesPen());
        // Beats first, then measures, so that the measure pen has the last word where both fall on
        // one column.
        for (int pass = 0; pass < 2; pass++) {
            BOOL bMeas = pass == 1;
            // Beat lines are left out when they would crowd together. With timebase 120 the limit
            // is 15 ticks: zoom 7 gives 14 and draws them, zoom 6 gives 16 and does not.
            if (!bMeas && !((100 / v->m_nZoomX) * P / 120 <= P / 8)) continue;
            SelectObject(hdc, bMeas ? GetMajorRulesPen() : GetRulesPen());
            // Asking from one tick before the left edge lets a line exactly on the edge be found.
            // At time 0 there is no tick before, so 0 itself is used.
            LONG t = v->m_lLeft > 0 ? (bMeas ? mm.TICKNEXTMEAS(v->m_lLeft - 1) : mm.TICKNEXTBEAT(v->m_lLeft - 1)) : 0;
            for (int g = 0; t < E && g < 100000; g++) {
                int x = v->XOfTime(t);
                if (x >= rp.left && x <= rp.right) { MoveToEx(hdc, x, rp.top, NULL); LineTo(hdc, x, yEnd); }
                LONG n = bMeas ? mm.TICKNEXTMEAS(t) : mm.TICKNEXTBEAT(t);
                if (n <= t) break;
                t = n;
            }
        }
        SelectObject(hdc, GetRulesPen());
        // Lines stand at multiples of 20: with top 127 the first is at y 7 for 120, the next at y
        // 27 for 100.
        for (int y = VT % 20, val = VT - y; y <= yEnd && val >= 0; y += 20, val -= 20) {
            MoveToEx(hdc, rp.left, y, NULL);
            LineTo(hdc, rp.right, y);
        }
        if (yEnd >= VT) { MoveToEx(hdc, 0, VT, NULL); LineTo(hdc, rp.right, VT); }
        for (int c = 0; c < v->m_pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* s = v->m_pTrack->m_streams[c];
            SelectObject(hdc, s == v->m_pClip ? GetActiveClipsPen() : GetInactiveClipsPen());
            for (int i = s->INDEXFORTIMEGE(v->m_lLeft); i < s->GETCOUNT(); i++) {
                const CEVENT& e = s->GETAT(i);
                // The events are in time order, so the first one past the right edge ends this
                // stream.
                if (e.GETTIME() >= E) break;
                if (e.GETKIND() != EVK_NOTE || e.GETVELOCITY() < m) continue;
                int x = v->XOfTime(e.GETTIME());
                if (x < rp.left || x > rp.right) continue;
                int top = VT - e.GETVELOCITY();
                // A note louder than the top value gets a bar cut off at the pane's upper edge.
                if (top < 0) top = 0;
                MoveToEx(hdc, x, yEnd, NULL); LineTo(hdc, x, top);
                // A second line beside the first makes the bar two pixels wide.
                MoveToEx(hdc, x + 1, yEnd, NULL); LineTo(hdc, x + 1, top);
            }
        }
        SelectObject(hdc, old);
    }
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    EndPaint(hwnd, &ps);
}

static void VelocityScalePaint(CPianoRollView* v, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(hdc, g_hfontNormal);
    int VT = v->m_nVelTop;
    int yMax = VT < ps.rcPaint.bottom ? VT : ps.rcPaint.bottom;
    char sz[8];
    // The same steps as in VelocityPanePaint, so that each number stands at the line it belongs
    // to. Both panes must change together.
    for (int y = VT % 20, val = VT - y; y <= yMax && val >= 0; y += 20, val -= 20) {
        MoveToEx(hdc, 0, y, NULL);
        LineTo(hdc, ps.rcPaint.right, y);
        wsprintf(sz, "%d", val);
        TextOut(hdc, 0, y + 1, sz, lstrlen(sz));
    }
    if (VT <= ps.rcPaint.bottom) {
        MoveToEx(hdc, 0, VT, NULL);
        LineTo(hdc, ps.rcPaint.right, VT);
        TextOut(hdc, 0, VT + 1, "0", 1);
    }
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

// ---------------------------------------------------------------------------
// drawing velocities

static void EndStroke(HWND hwnd)
{
    free(s_pColumns);
    s_pColumns = NULL;
    s_nColumns = 0;
    s_bLine = FALSE;
    // The stroke was drawn straight onto the pane; a full repaint removes it and shows the notes
    // as they now are.
    InvalidateRect(hwnd, NULL, TRUE);
}

static void DrawStrokeLine(HWND hwnd, POINT a, POINT b)
{
    HDC hdc = GetDC(hwnd);
    HPEN hpen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(hdc, hpen ? (HGDIOBJ)hpen : GetStockObject(BLACK_PEN));
    // R2_NOT inverts what lies under the line, whatever the pen's colour, so drawing the same line
    // again takes it away.
    int rop = SetROP2(hdc, R2_NOT);
    MoveToEx(hdc, a.x, a.y, NULL);
    LineTo(hdc, b.x, b.y);
    SetROP2(hdc, rop);
    SelectObject(hdc, old);
    if (hpen) DeleteObject(hpen);
    ReleaseDC(hwnd, hdc);
}

// the value of column c of a straight stroke from (sx, sy) to (ex, ey)
int VelocityLineValue(int c, int sx, int sy, int ex, int ey)
{
    // A vertical stroke would divide by zero. Otherwise it interpolates y positions: from (10, 20)
    // to (30, 60), column 15 gives 20 + 5 * 40 / 20 = 30.
    if (ex == sx || ey == sy) return sy;
    return (int)(sy + (LONG)(c - sx) * (ey - sy) / (ex - sx));
}

// a stroke's velocity for a pane value VT - y, kept a sounding note
int StrokeVelocity(int nVelTop, int y)
{
    // y grows downward, so the value falls with it: top 127 and y 27 give 100. y 127 gives 0,
    // raised to 1 because velocity 0 means note off.
    int n = nVelTop - y;
    return n < 1 ? 1 : n > 127 ? 127 : n;
}

static void VelocityOnButtonDown(HWND hwnd, int x, int y)
{
    int Wv = GetClientWidth(hwnd);
    if (Wv <= 0) return;
    s_pColumns = (BYTE*)malloc(Wv);
    if (!s_pColumns) { ErrorMsgId(IDS_OUT_OF_MEMORY); return; }
    s_nColumns = Wv;
    int Hv = GetClientHeight(hwnd);
    // The lowest y a stroke can store: the pane's height, but at most 127.
    s_nLimit = Hv >= 128 ? 127 : Hv;
    // unwritten columns stand at the bottom until the stroke reaches them
    memset(s_pColumns, s_nLimit, Wv);
    // Shift is read at the press and holds for the whole stroke: a straight line instead of
    // freehand.
    s_bLine = GetKeyState(VK_SHIFT) < 0;
    if (s_bLine) { s_ptStart.x = x; s_ptStart.y = y; }
    // Low starts at the last column and high at the first, so that the first column written sets
    // both. The press itself writes none.
    s_nLowCol = Wv - 1;
    s_nHighCol = 0;
    s_ptPrev.x = s_ptPrev.y = -32767;
    SetCapture(hwnd);
}

static void VelocityOnMouseMove(CPianoRollView* v, HWND hwnd, int x, int y)
{
    // The read-out follows the mouse even when no button is down.
    ShowVelocityStatus(v, v->m_nVelTop - y, v->TimeOfX(x));
    if (GetCapture() != hwnd || !s_pColumns) return;
    if (s_bLine) {
        // Removes the line to the previous point before drawing the new one. In line mode no
        // column is written until the button is released.
        if (s_ptPrev.x != -32767) DrawStrokeLine(hwnd, s_ptStart, s_ptPrev);
        POINT pt = { x, y };
        DrawStrokeLine(hwnd, s_ptStart, pt);
        s_ptPrev = pt;
        return;
    }
    int c = x < 0 ? 0 : x >= s_nColumns ? s_nColumns - 1 : x;
    int val = y < 0 ? 0 : y > s_nLimit ? s_nLimit : y;
    // On the first move the previous point is the present one, so there is no gap to fill.
    if (s_ptPrev.x == -32767) { s_ptPrev.x = c; s_ptPrev.y = val; }
    s_pColumns[c] = (BYTE)val;
    if (c < s_nLowCol) s_nLowCol = c;
    if (c > s_nHighCol) s_nHighCol = c;
    int pc = s_ptPrev.x;
    // A fast mouse jumps over columns. These take the value at the left end of the jump in both
    // directions: between column 10 at 30 and column 14 at 50, columns 11 to 13 get 30.
    if (c > pc) for (int i = pc + 1; i < c; i++) s_pColumns[i] = s_pColumns[pc];
    else for (int i = c + 1; i < pc; i++) s_pColumns[i] = (BYTE)val;
    if (pc < s_nLowCol) s_nLowCol = pc;
    if (pc > s_nHighCol) s_nHighCol = pc;
    HDC hdc = GetDC(hwnd);
    HBRUSH hbr = CreateSolidBrush(GetRoleColor(CR_DRAWING));
    HPEN hpen = CreatePen(PS_SOLID, 0, GetRoleColor(CR_DRAWING));
    HGDIOBJ ob = SelectObject(hdc, hbr), op = SelectObject(hdc, hpen);
    // Feedback for this move alone; the notes themselves change when the button is released.
    Rectangle(hdc, c < pc ? c : pc, val, (c < pc ? pc : c) + 1, s_nLimit + 1);
    SelectObject(hdc, ob);
    SelectObject(hdc, op);
    DeleteObject(hbr);
    DeleteObject(hpen);
    ReleaseDC(hwnd, hdc);
    s_ptPrev.x = c;
    s_ptPrev.y = val;
}

static void VelocityOnButtonUp(CPianoRollView* v, HWND hwnd, int x, int y)
{
    if (!GetCapture()) return;
    if (!s_pColumns) { ReleaseCapture(); return; }
    CTempCursor wait;
    BeginWaitCursor(&wait);
    if (s_bLine) {
        if (s_ptPrev.x != -32767) DrawStrokeLine(hwnd, s_ptStart, s_ptPrev);
        int ex = x < 0 ? 0 : x >= s_nColumns ? s_nColumns - 1 : x;
        int ey = y < 0 ? 0 : y > s_nLimit ? s_nLimit : y;
        int sx = s_ptStart.x, sy = s_ptStart.y;
        // The stroke may run either way; the range is put in order while sx and ex keep their
        // direction for the interpolation.
        s_nLowCol = sx < ex ? sx : ex;
        s_nHighCol = sx < ex ? ex : sx;
        if (s_nLowCol < 0) s_nLowCol = 0;
        if (s_nHighCol > s_nColumns - 1) s_nHighCol = s_nColumns - 1;
        for (int c = s_nLowCol; c <= s_nHighCol; c++) {
            int val = VelocityLineValue(c, sx, sy, ex, ey);
            s_pColumns[c] = (BYTE)(val < 0 ? 0 : val > 255 ? 255 : val);
        }
    }
    if (s_nHighCol >= s_nLowCol) {
        // One compound holds a record for each changed note, so a single undo takes back the whole
        // stroke.
        CCompoundCmd* pCmd = new (std::nothrow) CDrawVelocitiesCmd(v->m_pTrack);
        if (pCmd) {
            // The columns are turned into times to find the events, and each event's time is
            // turned back into a column for its value.
            LONG t1 = v->TimeOfX(s_nLowCol), t2 = v->TimeOfX(s_nHighCol);
            for (int ci = 0; ci < v->m_pTrack->m_streams.GETCOUNT(); ci++) {
                CSTREAM* s = v->m_pTrack->m_streams[ci];
                for (int i = s->INDEXFORTIMEGE(t1); i < s->GETCOUNT(); i++) {
                    const CEVENT& e = s->GETAT(i);
                    if (e.GETTIME() > t2) break;
                    if (e.GETKIND() != EVK_NOTE) continue;
                    int c = v->XOfTime(e.GETTIME());
                    // a note on the column before the first written takes the nearest written value
                    if (c < s_nLowCol) c = s_nLowCol;
                    if (c > s_nHighCol) c = s_nHighCol;
                    CEVENT n = e;
                    n.SETVELOCITY(StrokeVelocity(v->m_nVelTop, s_pColumns[c]));
                    // Notes that already have this velocity get no record.
                    if (n.GETVELOCITY() == e.GETVELOCITY()) continue;
                    // quiet: the stroke tells the views once, below, not once a note
                    CModifyEventCmd* pRec = new (std::nothrow) CModifyEventCmd(s, i, s, n, TRUE);
                    if (pRec) pRec->m_bQuiet = TRUE;
                    // A note that cannot be changed is passed over and the stroke goes on with the
                    // rest.
                    if (pRec && !pRec->Perform(NULL, NULL)) { delete pRec; pRec = NULL; }
                    // A record the compound cannot take is undone at once; otherwise its note
                    // would stay changed with no way to undo it.
                    if (pRec && !AddToCompound(pCmd, pRec)) { pRec->Undo(); delete pRec; }
                }
            }
            // Once accepted, the command belongs to the undo history; if refused, it is still this
            // function's to delete.
            if (!AddToUndoHistory(pCmd)) delete pCmd;
        }
    }
    EndTempCursor(&wait);
    EndStroke(hwnd);
    NotifyViews(NULL, HINT_TRACKEVENTS, v->m_pTrack->m_nNumber);   // once for the stroke, this view too
    ReleaseCapture();
}

LRESULT CALLBACK VelocityPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (!v) return DefWindowProc(hwnd, msg, wParam, lParam);
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    switch (msg) {
    case WM_PAINT: VelocityPanePaint(v, hwnd); return 0;
    case WM_LBUTTONDOWN: VelocityOnButtonDown(hwnd, x, y); return 0;
    case WM_MOUSEMOVE: VelocityOnMouseMove(v, hwnd, x, y); return 0;
    case WM_LBUTTONUP: VelocityOnButtonUp(v, hwnd, x, y); return 0;
    case WM_CANCELMODE:
        // Drops the stroke without touching the notes, since they are not changed before the
        // button is released.
        if (GetCapture()) { ReleaseCapture(); EndStroke(hwnd); }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK VelocityScaleWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (v && msg == WM_PAINT) { VelocityScalePaint(v, hwnd); return 0; }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
