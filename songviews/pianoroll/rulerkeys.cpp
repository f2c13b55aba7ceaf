// The Piano roll's ruler (measures, Now, zoom, the tools' read-outs) and its
// keyboard (key names, sounding a key, moving or copying all notes of a key).
#include "songviews/pianoroll/pianoroll.h"
#include <stdio.h>
#include "core/song.h"
#include "core/undo.h"
#include "res_pianoroll.h"
#include "resource.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "app/frame/statusline.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "app/hooks.h"
#include "orvutil.h"

// one pane holds the mouse at a time: this state is the program's
static CEVENT s_audition;
// A double-click sets s_bKeyDrag; a plain press just sounds keys. s_bKeyCopy is settled at the
// press, so letting go of Ctrl during the drag does not turn a copy into a move.
static BOOL s_bKeyDrag = FALSE, s_bKeyCopy = FALSE;
// The key the drag began on. The drop takes this key's notes and shifts them by the distance to
// the key under the mouse.
static int s_nSourceKey = 0;
// Last key and time written to the ruler. -1 and 0x7FFFFFFF stand for nothing written yet, so that
// the next read-out is drawn and not skipped as a repeat.
static int s_nLastKey = -1;
static LONG s_lLastKeyTime = 0x7FFFFFFF;
static int s_nLastVel = -1;
static LONG s_lLastVelTime = 0x7FFFFFFF;

// Called at the end of each ruler paint. Without it, a mouse still on the same key and time would
// count as already shown and the read-out would stay blank.
void ResetNoteStatusCache()
{
    s_nLastKey = -1;
    s_lLastKeyTime = 0x7FFFFFFF;
    s_nLastVel = -1;
    s_lLastVelTime = 0x7FFFFFFF;
}

// Works on a copy, so the caller's event keeps its velocity. A note is stopped by sending it again
// with velocity 0, which MIDI takes as note off; the caller must therefore still hold the key it
// started with.
void AuditionNote(CPianoRollView* v, const CEVENT& e, BOOL bOn)
{
    CEVENT n = e;
    if (!bOn) n.SETVELOCITY(0);
    CTHEOUTPORTS::RENDEREVENT(v->m_pTrack->m_nPort, n, v->m_pTrack->m_nChannel, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// read-outs

static void RulerText(CPianoRollView* v, int xFrom, int xTo, LPCSTR psz)
{
    HDC hdc = GetDC(v->m_hwndRuler);
    if (!hdc) return;
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(hdc, g_hfontNormal);
    // The opaque fill covers the whole strip from xFrom to xTo, so a short text also wipes out
    // what is left of a longer one before it.
    RECT rc = { xFrom, 0, xTo, g_cyLine };
    ExtTextOut(hdc, xFrom, 0, ETO_OPAQUE | ETO_CLIPPED, &rc, psz, lstrlen(psz), NULL);
    SelectObject(hdc, old);
    ReleaseDC(v->m_hwndRuler, hdc);
}

void ShowNoteStatus(CPianoRollView* v, int nKey, LONG lTime)
{
    // Clamped before the comparison, so that all positions left of the song's start count as time
    // 0 and are drawn once.
    if (lTime < 0) lTime = 0;
    if (nKey == s_nLastKey && lTime == s_lLastKeyTime) return;
    s_nLastKey = nKey;
    s_lLastKeyTime = lTime;
    char szTime[VALUE_TEXTMAX], szName[40], sz[128];
    FormatValue(&lTime, VT_TIME, szTime, 0);
    GetKeyName(v, nKey, lTime, szName);
    wsprintf(sz, "%s   %s (%d)", szTime, szName, nKey);
    // This strip runs to column 59 and so covers the duration field at 45 to 59 too; the velocity
    // read-out stops at 45 and leaves that field alone.
    RulerText(v, g_cxChar, 59 * g_cxChar, sz);
}

void ShowVelocityStatus(CPianoRollView* v, int nValue, LONG lTime)
{
    if (lTime < 0) lTime = 0;
    if (nValue == s_nLastVel && lTime == s_lLastVelTime) return;
    s_nLastVel = nValue;
    s_lLastVelTime = lTime;
    char szTime[VALUE_TEXTMAX], sz[128];
    FormatValue(&lTime, VT_TIME, szTime, 0);
    wsprintf(sz, "%s   %d", szTime, nValue);
    RulerText(v, g_cxChar, 45 * g_cxChar, sz);
}

// Keeps no cache, unlike the other two read-outs. With bShow FALSE the text is empty and
// RulerText's fill erases the duration.
void ShowTimeStatus(CPianoRollView* v, LONG lDuration, BOOL bShow)
{
    char sz[VALUE_TEXTMAX] = "";
    if (bShow) FormatValue(&lDuration, VT_DURATION, sz, 0);
    RulerText(v, 45 * g_cxChar, 59 * g_cxChar, sz);
}

// ---------------------------------------------------------------------------
// the ruler

static void DrawNowMarker(CPianoRollView* v, HDC hdc, LONG t)
{
    RECT rc;
    GetClientRect(v->m_hwndRuler, &rc);
    int x = v->XOfTime(t);
    RECT r = { x, rc.bottom - g_cyLine, x + g_cxChar, rc.bottom };
    // Inverting is its own undo: a second call with the same time, at the same scroll and zoom,
    // takes the marker away. Callers have to know whether it is on screen before they call.
    InvertRect(hdc, &r);
}

static void PianoRulerPaint(CPianoRollView* v, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(hdc, g_hfontNormal);
    RECT rc;
    GetClientRect(hwnd, &rc);
    LONG E = v->TimeOfX(rc.right);
    int l = g_cyLine, c = g_cxChar;
    RECT band = rc;
    // The measure band is one text line high and ends a quarter line above the bottom. With
    // g_cyLine 16 and a ruler 40 high, it runs from 20 to 36.
    band.bottom -= l / 4;
    band.top = band.bottom - l;
    RECT rTmp;
    const CMETERMAP& mm = v->m_pTrack->GETSEQ()->m_meterMap;
    if (IntersectRect(&rTmp, &band, &ps.rcPaint)) {
        // Starts at the first beat of the measure that holds the left edge, not at the edge, so a
        // measure cut off on the left still gets its box and number.
        LONG t = mm.MBT2TICK(mm.TICK2MEAS(v->m_lLeft), 1, 0);
        for (int guard = 0; t < E && guard < 10000; guard++) {
            LONG next = mm.TICKNEXTMEAS(t);
            // A meter map that does not move forward would loop here for ever; this test and the
            // guard count both end it.
            if (next <= t) break;
            RECT box = { v->XOfTime(t) + 1, band.top, v->XOfTime(next) + 1, band.bottom };
            char sz[16];
            wsprintf(sz, "%d", mm.TICK2MEAS(t));
            SetBkMode(hdc, TRANSPARENT);
            DrawText(hdc, sz, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            DRAW3DRECTOUTSET(hdc, &box);
            t = next;
        }
    }
    SetBkMode(hdc, OPAQUE);
    MoveToEx(hdc, 0, rc.top, NULL);
    LineTo(hdc, 0, rc.bottom);
    char sz[16];
    wsprintf(sz, "x=%d%% ", v->m_nZoomX);
    RECT rz = { rc.right - 8 * c, 0, rc.right, l };
    DrawText(hdc, sz, -1, &rz, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    // Drawn last because it inverts the pixels already there; boxes painted after it would cover
    // it. A Now outside the visible times gets no marker.
    if (v->m_lNowShown >= v->m_lLeft && v->m_lNowShown < E) DrawNowMarker(v, hdc, v->m_lNowShown);
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
    ResetNoteStatusCache();     // the read-outs were painted over
}

// Moves the Now marker and, if need be, the view. While Now stays in view the marker is inverted
// at the old and the new place; once it leaves, the view jumps to it, unless a stroke in the notes
// or velocity pane, or Scroll Lock, holds the view still.
void PianoRulerSetNow(CPianoRollView* v, LONG lNow)
{
    LONG E = v->RightEdgeTime();
    BOOL bShown = v->m_lNowShown >= v->m_lLeft && v->m_lNowShown < E;
    if (lNow < v->m_lLeft || lNow >= E) {
        HWND hwndCap = GetCapture();
        // Bit 0 of GetKeyState is the toggle, so Scroll Lock counts while it is switched on, not
        // while the key is held down.
        if ((hwndCap && (hwndCap == v->m_hwndNotes || hwndCap == v->m_hwndVelPane)) || (GetKeyState(VK_SCROLL) & 1)) {
            // The view stays and Now is outside it, so the old marker is taken off and no new one
            // is drawn.
            if (bShown) {
                HDC hdc = GetDC(v->m_hwndRuler);
                DrawNowMarker(v, hdc, v->m_lNowShown);
                ReleaseDC(v->m_hwndRuler, hdc);
            }
        } else {
            // Rounds Now down to a multiple of the zoom, which puts it at or just right of the
            // left edge. With m_nZoomX 50 and lNow 1234 the new left is 1200.
            v->m_lLeft = (LONG)v->m_nZoomX * (lNow / (LONG)v->m_nZoomX);
            PianoRollUpdateHScroll(v, v->m_lLeft);
            InvalidateRect(v->m_hwndRuler, NULL, TRUE);
            InvalidateRect(v->m_hwndNotes, NULL, TRUE);
            InvalidateRect(v->m_hwndVelPane, NULL, TRUE);
            BOOL bNames = FALSE;
            // The notes pane is being repainted in full anyway, so the drum answer is not asked
            // for here.
            UpdateNoteNames(v, lNow, FALSE, &bNames, NULL);
            if (bNames) InvalidateRect(v->m_hwndKeyboard, NULL, TRUE);
        }
    } else {
        HDC hdc = GetDC(v->m_hwndRuler);
        // If the time has not changed, the marker is inverted twice and ends up shown, as it
        // should.
        if (bShown) DrawNowMarker(v, hdc, v->m_lNowShown);
        DrawNowMarker(v, hdc, lNow);
        ReleaseDC(v->m_hwndRuler, hdc);
        BOOL bNames = FALSE, bDrum = FALSE;
        UpdateNoteNames(v, lNow, FALSE, &bNames, &bDrum);
        if (bNames) InvalidateRect(v->m_hwndKeyboard, NULL, TRUE);
        if (bDrum) InvalidateRect(v->m_hwndNotes, NULL, TRUE);
    }
    // Stored even when Now is out of view: the range test on it tells the next call, and the next
    // paint, whether a marker is on the ruler.
    v->m_lNowShown = lNow;
}

static void RulerSetNowAt(CPianoRollView* v, int x)
{
    CSEQ* pSeq = v->m_pTrack->GETSEQ();
    // the idle broadcast brings the change back as HINT_NOW
    pSeq->SETNOW(v->TimeOfX(x));
}

LRESULT CALLBACK PianoRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (!v) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        PianoRulerPaint(v, hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        // While playing, a click beeps and a drag is ignored, so the mouse cannot move Now under
        // the player.
        if (g_bPlaying) MessageBeep(0);
        else RulerSetNowAt(v, (short)LOWORD(lParam));
        return 0;
    case WM_MOUSEMOVE:
        // The ruler takes no capture, so the drag moves Now just while the mouse is over this
        // pane.
        if (!g_bPlaying && (wParam & MK_LBUTTON)) RulerSetNowAt(v, (short)LOWORD(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// the keyboard

static void KeyboardPanePaint(CPianoRollView* v, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // Row i shows key T - i and covers y from i * h to (i + 1) * h - 1; higher keys are further
    // up.
    int h = v->RowHeight(), T = v->m_nTopKey, c = g_cxChar;
    int R = (ps.rcPaint.right / c + 1) * c;
    int nRows = ps.rcPaint.bottom / h + 1;
    SetBkMode(hdc, TRANSPARENT);
    // Without a name list, or with a diatonic one, a piano is drawn; otherwise each row carries
    // the name of its key.
    if (!v->m_pNames || v->m_pNames->ISDIATONIC()) {
        HGDIOBJ oldF = SelectObject(hdc, g_hfontNormal);
        HGDIOBJ oldB = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        for (int i = 0; i < nRows && T - i >= 0; i++) {
            int k = T - i, y = (i + 1) * h - 1;
            // k % 12 is the place in the octave, 0 being C: key 60 gives 0, key 61 gives 1, a
            // black key.
            switch (k % 12) {
            case 0: {
                MoveToEx(hdc, 0, y, NULL);
                LineTo(hdc, R, y);
                char sz[32];
                KeyToNoteName(k, 0, sz, 0);
                SIZE size;
                GetTextExtentPoint32(hdc, sz, lstrlen(sz), &size);
                // The name is centred on the line below C. With T 72 and h 8, key 60 is row 12 and
                // its line is at 103; a text 14 high starts at 96. In the top row it is held at 0,
                // or it would be cut off.
                int ty = y - size.cy / 2;
                TextOut(hdc, 0, ty < 0 ? 0 : ty, sz, lstrlen(sz));
                break;
            }
            case 1: case 3: case 6: case 8: case 10:
                // From m_nZoomY 4 up, just the C lines and their names are drawn.
                if (v->m_nZoomY < 4) {
                    Rectangle(hdc, 0, i * h, 8 * c, (i + 1) * h - 1);
                    // The line through the middle of a black key carries on to the right as the
                    // border between the two white keys beside it.
                    MoveToEx(hdc, 3 * c, i * h + h / 2, NULL);
                    LineTo(hdc, R, i * h + h / 2);
                }
                break;
            // F and E have no black key between them, so their border needs a line of its own.
            case 5:
                if (v->m_nZoomY < 4) {
                    MoveToEx(hdc, 0, y, NULL);
                    LineTo(hdc, R, y);
                }
                break;
            }
        }
        SelectObject(hdc, oldB);
        SelectObject(hdc, oldF);
    } else {
        LOGFONT lf = {};
        // The font is as high as a row, so that names follow the vertical zoom without running
        // into each other.
        lf.lfHeight = h;
        lf.lfWeight = 400;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        HFONT hf = CreateFontIndirect(&lf);
        SelectObject(hdc, hf ? hf : g_hfontNormal);
        for (int i = 0; i < nRows && T - i >= 0; i++) {
            LPCSTR psz = v->m_pNames->GET(T - i);
            SIZE size;
            GetTextExtentPoint32(hdc, psz, lstrlen(psz), &size);
            TextOut(hdc, 0, h / 2 + i * h - size.cy / 2, psz, lstrlen(psz));
        }
        // A font must not be deleted while it is selected into a DC, so a stock font takes its
        // place first.
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        if (hf) DeleteObject(hf);
    }
    EndPaint(hwnd, &ps);
}

void InvertKeyRow(CPianoRollView* v, int nKey)
{
    // Pending paints are done first. A paint arriving after the inversion would wipe it, and the
    // call meant to remove it would then leave the row inverted.
    UpdateWindow(v->m_hwndNotes);
    HDC hdc = GetDC(v->m_hwndNotes);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    int h = v->RowHeight();
    PatBlt(hdc, 0, (v->m_nTopKey - nKey) * h, GetClientWidth(v->m_hwndNotes), h, DSTINVERT);
    SelectObject(hdc, old);
    ReleaseDC(v->m_hwndNotes, hdc);
}

static int ClampKey(int k) { return k < 0 ? 0 : k > 127 ? 127 : k; }

static void KeyboardOnLButtonDown(CPianoRollView* v, HWND hwnd, BOOL bDouble, int y, UINT nFlags)
{
    SetCapture(hwnd);
    // The captured mouse can be above or below the pane, so the key is held within 0 to 127.
    int k = ClampKey(v->KeyOfY(y));
    CEVENT n(EVK_NOTE);
    n.SETCHANNEL(v->m_nNewChannel);
    n.SETKEY(k);
    n.SETVELOCITY(v->m_nNewVelocity);
    // Kept so that the mouse move and the drop can stop exactly the note that was started.
    s_audition = n;
    AuditionNote(v, s_audition, TRUE);
    if (!bDouble) return;
    s_bKeyDrag = TRUE;
    // Copying is not offered during playback; Ctrl is ignored then and the drag is a move.
    s_bKeyCopy = !g_bPlaying && (nFlags & MK_CONTROL);
    s_nSourceKey = k;
    HCURSOR hc = LoadCursor(GetModuleHandle(NULL), s_bKeyCopy ? "DRAGCOPY" : "DRAGMOVE");
    SetCursor(hc ? hc : LoadCursor(NULL, IDC_SIZENS));
    InvertKeyRow(v, k);
    char sz[64];
    if (!LoadString(GetModuleHandle(NULL), s_bKeyCopy ? IDS_DRAG_COPY : IDS_DRAG_MOVE, sz, sizeof sz)) sz[0] = 0;
    MsgLine("%s", sz);
}

static void KeyboardOnMouseMove(CPianoRollView* v, HWND hwnd, int y)
{
    if (!GetCapture()) return;
    int k = ClampKey(v->KeyOfY(y));
    // Nothing happens until the mouse reaches another key, so a held key is not struck again with
    // each move.
    if (k == s_audition.GETKEY()) return;
    // The old note is stopped and its row restored before SETKEY; afterwards the old key would be
    // lost and its note would hang.
    AuditionNote(v, s_audition, FALSE);
    if (s_bKeyDrag) InvertKeyRow(v, s_audition.GETKEY());
    s_audition.SETKEY(k);
    AuditionNote(v, s_audition, TRUE);
    BOOL bScrolled = FALSE;
    if (y < 0) bScrolled = PianoRollScrollKeys(v, SB_LINEUP, 0);
    else if (y >= GetClientHeight(hwnd)) bScrolled = PianoRollScrollKeys(v, SB_LINEDOWN, 0);
    // The new row is inverted after the scroll, since its place depends on m_nTopKey.
    if (s_bKeyDrag) InvertKeyRow(v, k);
    // A mouse held still outside the pane sends no moves of its own, so after a scroll another one
    // is asked for.
    if (bScrolled) GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, v->m_hwnd, 100);
}

// Narrows the selection in KeyboardPaneDrop to the notes of one key; other kinds of event stay out
// of it.
class CNoteKeyPredicate : public IEventPredicate {
public:
    explicit CNoteKeyPredicate(int nKey) : m_nKey((short)nKey) {}
    BOOL IsEventInSet(const CEVENT& e) override { return e.GETKIND() == EVK_NOTE && e.GETKEY() == m_nKey; }
    short m_nKey;
};

static void KeyboardPaneDrop(CPianoRollView* v)
{
    if (!GetCapture()) return;
    BOOL bDrag = s_bKeyDrag;
    // Cleared here because a plain press does not reset it; left set, the next press would act as
    // a drag.
    s_bKeyDrag = FALSE;
    ReleaseCapture();
    AuditionNote(v, s_audition, FALSE);
    if (!bDrag) return;
    MsgLine(NULL);
    int nTarget = s_audition.GETKEY();
    InvertKeyRow(v, nTarget);
    // Dropped where it started: the row has been restored and there is no change to make or undo.
    if (nTarget == s_nSourceKey) return;
    CTRACK* t = v->m_pTrack;
    CINTTOTRACKPTRDICT dict(16, 0);
    dict.ADD(t->m_nNumber, t);
    CNoteKeyPredicate pred(s_nSourceKey);
    CEventSelection sel(t->GETSEQ(), &dict, 0, &pred);
    sel.SelectAll();
    // The key shift is signed: dragging from 60 to 57 gives -3. It applies to each selected note,
    // and the selection is limited to this track by dict.
    CDragNotesCmd* pCmd = NewDragNotesCmd(s_bKeyCopy, 0, nTarget - s_nSourceKey, NULL);
    if (!RunDragNotesCmd(pCmd, &sel)) ErrorMsgId(IDS_OUT_OF_MEMORY);
}

LRESULT CALLBACK KeyboardPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (!v) return DefWindowProc(hwnd, msg, wParam, lParam);
    // The cast keeps the sign: above the pane a captured mouse reports a negative y, which would
    // otherwise read as some 65000 and scroll the wrong way.
    int y = (short)HIWORD(lParam);
    switch (msg) {
    case WM_PAINT: KeyboardPanePaint(v, hwnd); return 0;
    case WM_LBUTTONDOWN: KeyboardOnLButtonDown(v, hwnd, FALSE, y, (UINT)wParam); return 0;
    case WM_LBUTTONDBLCLK: KeyboardOnLButtonDown(v, hwnd, TRUE, y, (UINT)wParam); return 0;
    case WM_MOUSEMOVE: KeyboardOnMouseMove(v, hwnd, y); return 0;
    case WM_LBUTTONUP: KeyboardPaneDrop(v); return 0;
    case WM_CANCELMODE: if (GetCapture()) KeyboardPaneDrop(v); return 0;
    case WM_RBUTTONDOWN:
        if (NoteNamesDialog(v)) {
            InvalidateRect(hwnd, NULL, TRUE);
            InvalidateRect(v->m_hwndNotes, NULL, TRUE);
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
