// The Piano roll's pencil, eraser and scrub tools.
#include <new>
#include "songviews/pianoroll/pianoroll.h"
#include <initializer_list>
#include "core/eventedit.h"
#include "core/song.h"
#include "resource.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/helpers.h"
#include "shell/viewbase/viewproto.h"
#include "orvutil.h"

// Turns mouse input on the note pane into note edits or sounds, through three tools that share one
// handler interface. The pencil classifies the press with NoteHitTest, then runs a drag under
// mouse capture: a resize writes to the clip as it goes, while a move or a new note lives in
// m_working and a floating sprite until release. The eraser deletes whatever note is hit, and the
// scrub tool sounds the notes under a vertical line. For pencil and scrub, capture marks a drag in
// progress: moves without it just update status or cursor, and a release without it is ignored.
static int ClampKey(int k) { return k < 0 ? 0 : k > 127 ? 127 : k; }

// ---------------------------------------------------------------------------
// the pencil

CNotePencilTool::CNotePencilTool()
    : CNoteTool(LoadCursor(GetModuleHandle(NULL), "PENCIL")),
      m_bMoveTime(0), m_bChangeKey(0), m_bResize(0), m_pClip(NULL), m_nIndex(-1), m_bMovingExisting(0),
      m_lGrabTicks(0), m_xGrab(0), m_yGrab(0), m_xSprite(0), m_ySprite(0), m_cxSprite(0), m_cySprite(0),
      m_hbmBack(NULL), m_hbmImage(NULL), m_hbmWork(NULL), m_bSpriteShown(0)
{
    if (!m_hCursor) m_hCursor = LoadCursor(NULL, IDC_CROSS);
}

CNotePencilTool::~CNotePencilTool()
{
    FreeBitmaps();
}

// Also clears m_bSpriteShown, because a sprite cannot be taken off the screen once its saved
// background is gone. It can be called repeatedly, since the handles are set to NULL after
// deletion.
void CNotePencilTool::FreeBitmaps()
{
    if (m_hbmBack) DeleteObject(m_hbmBack);
    if (m_hbmImage) DeleteObject(m_hbmImage);
    if (m_hbmWork) DeleteObject(m_hbmWork);
    m_hbmBack = m_hbmImage = m_hbmWork = NULL;
    m_bSpriteShown = 0;
}

// Copies between a DC and a bitmap; bToMem picks the direction, TRUE meaning from hdcTo into the
// bitmap. The old object is selected back at the end so that hbm is free to be selected into
// another DC or deleted.
static void Blit(HDC hdcTo, int x, int y, int cx, int cy, HDC hdcMem, HBITMAP hbm, int xs, int ys, BOOL bToMem)
{
    HGDIOBJ old = SelectObject(hdcMem, hbm);
    if (bToMem) BitBlt(hdcMem, xs, ys, cx, cy, hdcTo, x, y, SRCCOPY);
    else BitBlt(hdcTo, x, y, cx, cy, hdcMem, xs, ys, SRCCOPY);
    SelectObject(hdcMem, old);
}

// Saves the pixels under the sprite before drawing the image over them. The pending paint is
// flushed first, otherwise stale pixels would be saved and a later WM_PAINT could draw over the
// sprite. It does nothing without both bitmaps, so a failed allocation costs the sprite but not
// the drag.
void CNotePencilTool::ShowSprite(HWND hwnd)
{
    if (m_bSpriteShown || !m_hbmBack || !m_hbmImage) return;
    UpdateWindow(hwnd);
    HDC hdc = GetDC(hwnd);
    HDC hdcMem = CreateCompatibleDC(hdc);
    Blit(hdc, m_xSprite, m_ySprite, m_cxSprite, m_cySprite, hdcMem, m_hbmBack, 0, 0, TRUE);
    Blit(hdc, m_xSprite, m_ySprite, m_cxSprite, m_cySprite, hdcMem, m_hbmImage, 0, 0, FALSE);
    DeleteDC(hdcMem);
    ReleaseDC(hwnd, hdc);
    m_bSpriteShown = 1;
}

// Puts the saved background back at the sprite's last position. It has to run before the pane
// scrolls, because ScrollWindow would carry the sprite's pixels along while m_xSprite and
// m_ySprite stayed put.
void CNotePencilTool::RestoreSprite(HWND hwnd)
{
    if (!m_bSpriteShown) return;
    UpdateWindow(hwnd);
    HDC hdc = GetDC(hwnd);
    HDC hdcMem = CreateCompatibleDC(hdc);
    Blit(hdc, m_xSprite, m_ySprite, m_cxSprite, m_cySprite, hdcMem, m_hbmBack, 0, 0, FALSE);
    DeleteDC(hdcMem);
    ReleaseDC(hwnd, hdc);
    m_bSpriteShown = 0;
}

// Moves the sprite without leaving traces: old background back, new background saved, image drawn,
// in that order. Saving first would store part of the sprite itself as background where the two
// positions overlap. A hidden sprite is simply shown at the new place, which is how it returns
// after a scroll.
void CNotePencilTool::MoveSprite(HWND hwnd, int x, int y)
{
    if (!m_bSpriteShown) { m_xSprite = (short)x; m_ySprite = (short)y; ShowSprite(hwnd); return; }
    if (x == m_xSprite && y == m_ySprite) return;
    RECT rOld = { m_xSprite, m_ySprite, m_xSprite + m_cxSprite, m_ySprite + m_cySprite };
    RECT rNew = { x, y, x + m_cxSprite, y + m_cySprite };
    RECT rI, rU;
    UnionRect(&rU, &rOld, &rNew);
    // The work bitmap is twice the sprite in both directions, enough for the union of two
    // overlapping positions. A sprite 40 wide going from x 100 to 110 gives a union 50 wide, with
    // the old position at offset 0 and the new one at 10. Positions that do not overlap are
    // handled directly on the screen.
    BOOL bOverlap = IntersectRect(&rI, &rOld, &rNew) && m_hbmWork &&
                    rU.right - rU.left <= 2 * m_cxSprite && rU.bottom - rU.top <= 2 * m_cySprite;
    UpdateWindow(hwnd);
    HDC hdc = GetDC(hwnd);
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (bOverlap) {
        // in the work bitmap: the union from the screen, the old background
        // back, the new background saved, the image drawn; then one blit
        HDC hdcWork = CreateCompatibleDC(hdc);
        HGDIOBJ oldW = SelectObject(hdcWork, m_hbmWork);
        int cx = rU.right - rU.left, cy = rU.bottom - rU.top;
        BitBlt(hdcWork, 0, 0, cx, cy, hdc, rU.left, rU.top, SRCCOPY);
        Blit(hdcWork, rOld.left - rU.left, rOld.top - rU.top, m_cxSprite, m_cySprite, hdcMem, m_hbmBack, 0, 0, FALSE);
        Blit(hdcWork, rNew.left - rU.left, rNew.top - rU.top, m_cxSprite, m_cySprite, hdcMem, m_hbmBack, 0, 0, TRUE);
        Blit(hdcWork, rNew.left - rU.left, rNew.top - rU.top, m_cxSprite, m_cySprite, hdcMem, m_hbmImage, 0, 0, FALSE);
        BitBlt(hdc, rU.left, rU.top, cx, cy, hdcWork, 0, 0, SRCCOPY);
        SelectObject(hdcWork, oldW);
        DeleteDC(hdcWork);
    } else {
        Blit(hdc, rOld.left, rOld.top, m_cxSprite, m_cySprite, hdcMem, m_hbmBack, 0, 0, FALSE);
        Blit(hdc, rNew.left, rNew.top, m_cxSprite, m_cySprite, hdcMem, m_hbmBack, 0, 0, TRUE);
        Blit(hdc, rNew.left, rNew.top, m_cxSprite, m_cySprite, hdcMem, m_hbmImage, 0, 0, FALSE);
    }
    DeleteDC(hdcMem);
    ReleaseDC(hwnd, hdc);
    m_xSprite = (short)x;
    m_ySprite = (short)y;
}

// Sets up one drag from the hit code: 0 starts a new note, 1 moves in time, 3 resizes, and the
// remaining code changes the key. A new note can move both ways, an existing one along a single
// axis per drag. Nothing is inserted here; that waits for OnLButtonUp.
void CNotePencilTool::OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeyFlags)
{
    if (bDouble) return;
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    m_bMoveTime = m_bChangeKey = m_bResize = 0;
    m_bMovingExisting = 0;
    CSTREAM* s = NULL;
    int i = -1;
    LONG tc = 0;
    int code = NoteHitTest(v, x, y, &s, &i, &tc);
    // Makes the hit clip current, so a Ctrl copy, which OnLButtonUp inserts into v->m_pClip, lands
    // in the clip of its source note.
    if (code) PianoRollSetCurrentClip(v, s);
    m_pClip = s;
    m_nIndex = i;
    int h = v->RowHeight();
    CEVENT note(EVK_NOTE);
    if (code == 0) {
        note.SETCHANNEL(v->m_nNewChannel);
        note.SETTIME(SnapToGrid(tc, &v->m_snap));
        note.SETKEY(ClampKey(v->KeyOfY(y)));
        note.SETVELOCITY(v->m_nNewVelocity);
        note.SETDURATION(v->m_nNewDuration);
        m_lGrabTicks = 0;
        m_bMoveTime = m_bChangeKey = 1;
    } else if (code == 3) {
        m_bResize = 1;
        // Keeps the note as it was, for the cancel path in OnLButtonUp, since resizing alters the
        // clip during the drag. Capture is taken before the OnMouseMove call because without it
        // that method would treat the call as plain hovering.
        m_first = s->GETAT(i);
        SetCursor(LoadCursor(NULL, IDC_SIZEWE));
        SetCapture(hwnd);
        OnMouseMove(hwnd, x, y, nKeyFlags);
        return;
    } else {
        note = s->GETAT(i);
        // Ticks between the note's start and the grabbed point. Subtracting them later keeps the
        // note from jumping its start to the pointer: grabbed at 1000 in a note starting at 960,
        // the offset is 40.
        m_lGrabTicks = tc - note.GETTIME();
        if (code == 1) { m_bMoveTime = 1; SetCursor(LoadCursor(NULL, IDC_SIZEWE)); }
        else { m_bChangeKey = 1; SetCursor(LoadCursor(NULL, IDC_SIZENS)); }
    }
    m_working = note;
    m_first = note;
    if (m_bChangeKey) {
        m_sounding = note;
        AuditionNote(v, m_sounding, TRUE);
    }
    m_xSprite = (short)v->XOfTime(note.GETTIME());
    m_ySprite = (short)((y / h) * h);
    // The same scaling as XOfTime, applied to a length. With a timebase of 480 and a zoom of 50, a
    // 480 tick note is 480 * 120 / 480 = 120, then 60 pixels wide. The result is held to 1..32767
    // so that it fits a short and gives a usable bitmap.
    LONG w = v->DisplayedLength(note) * 120 / v->m_nTimebase * v->m_nZoomX / 100;
    m_cxSprite = (short)(w > 32767 ? 32767 : w < 1 ? 1 : w);
    m_cySprite = (short)(h - 1 > 0 ? h - 1 : 1);
    m_xGrab = (short)(x - m_xSprite);
    m_yGrab = (short)(y - m_ySprite);
    // With Ctrl held an existing note counts as a new one: the original stays where it is and a
    // copy is inserted on release.
    m_bMovingExisting = code != 0 && !(nKeyFlags & MK_CONTROL);
    BOOL bSelected = FALSE;
    if (m_bMovingExisting) {
        UpdateWindow(hwnd);
        RECT r = { m_xSprite, m_ySprite, m_xSprite + m_cxSprite + 1, m_ySprite + m_cySprite + 1 };
        // Repaints the note's area with the flag raised, before ShowSprite saves the background.
        // RDW_UPDATENOW makes the paint happen inside this call, so the flag covers just this one
        // repaint.
        v->m_bSuppressNotes = 1;
        RedrawWindow(hwnd, &r, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        v->m_bSuppressNotes = 0;
        bSelected = v->m_sel.IsEventSelected(s, i, 0, NULL, NULL);
    }
    FreeBitmaps();
    HDC hdc = GetDC(hwnd);
    m_hbmBack = CreateCompatibleBitmap(hdc, m_cxSprite, m_cySprite);
    m_hbmImage = CreateCompatibleBitmap(hdc, m_cxSprite, m_cySprite);
    m_hbmWork = CreateCompatibleBitmap(hdc, 2 * m_cxSprite, 2 * m_cySprite);
    if (m_hbmImage) {
        HDC hdcMem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(hdcMem, m_hbmImage);
        PatBlt(hdcMem, 0, 0, m_cxSprite, m_cySprite, WHITENESS);
        NotePainter np;
        BeginNotePainter(&np, v, hdcMem);
        RECT r = { 0, 0, m_cxSprite, m_cySprite };
        DrawNote(&np, r, bSelected);
        EndNotePainter(&np);
        SelectObject(hdcMem, old);
        DeleteDC(hdcMem);
    }
    ReleaseDC(hwnd, hdc);
    ShowSprite(hwnd);
    ShowNoteStatus(v, m_working.GETKEY(), m_working.GETTIME());
    SetCapture(hwnd);
}

// the resized duration of a note: snapped to the grid less a tick, never past 16 bits
int PencilResizeDuration(LONG lDuration, int nSnap)
{
    if (lDuration > 65535) lDuration = 65535;
    if (nSnap > 1) {
        // Rounds to the nearest grid multiple, then takes one tick off so that the note ends just
        // before the next grid point. With a grid of 120, 500 becomes 480 and then 479.
        DWORD d = ((DWORD)lDuration + (DWORD)nSnap / 2) / (DWORD)nSnap * (DWORD)nSnap;
        // A length that rounds to zero gets one full grid step: 30 on a grid of 120 becomes 119,
        // not -1.
        if (d < (DWORD)nSnap) d = nSnap;
        // Rounding up can pass 65536, so the largest multiple that fits is used: 65535 on a grid
        // of 1000 rounds to 66000, drops to 65000 and returns 64999. A result of exactly 65536 is
        // allowed, as the subtraction makes it 65535.
        if (d > 65536) d = 65536 / nSnap * nSnap;
        lDuration = (LONG)d - 1;
    }
    return (int)lDuration;
}

// Without capture this just reports the position and picks the cursor. During a drag it first
// scrolls if the pointer has left the pane, then resizes the note or moves the sprite.
void CNotePencilTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    (void)nKeyFlags;
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (GetCapture() != hwnd) {
        ShowNoteStatus(v, ClampKey(v->KeyOfY(y)), v->TimeOfX(x));
        int code = NoteHitTest(v, x, y, NULL, NULL, NULL);
        SetCursor(code == 1 || code == 3 ? LoadCursor(NULL, IDC_SIZEWE)
                  : code == 2 ? LoadCursor(NULL, IDC_SIZENS) : m_hCursor);
        return;
    }
    int cx = GetClientWidth(hwnd), cy = GetClientHeight(hwnd);
    int h = v->RowHeight();
    BOOL bScrolled = FALSE;
    if (m_bMoveTime || m_bResize) {
        // The pointer is pinned to the pane's edge and the sprite taken off before the pane
        // scrolls by one step. MoveSprite shows it again further down.
        if (x < 0) { x = 0; RestoreSprite(hwnd); bScrolled = PianoRollOnHScroll(v, SB_LINEUP, 0); }
        else if (x >= cx) { x = cx - 1; RestoreSprite(hwnd); bScrolled = PianoRollOnHScroll(v, SB_LINEDOWN, 0); }
    }
    if (m_bChangeKey) {
        if (y < 0) { y = 0; RestoreSprite(hwnd); bScrolled |= PianoRollScrollKeys(v, SB_LINEUP, 0); }
        else if (y >= cy) { y = cy - 1; RestoreSprite(hwnd); bScrolled |= PianoRollScrollKeys(v, SB_LINEDOWN, 0); }
    }
    if (m_bResize) {
        LONG t = v->TimeOfX(x);
        CEVENT e = m_pClip->GETAT(m_nIndex);
        // A pointer at or left of the note's start changes nothing, which also keeps the length
        // passed to PencilResizeDuration positive.
        if (t > e.GETTIME()) {
            int d = PencilResizeDuration(t - e.GETTIME(), v->m_snap.nTicks);
            if (d != e.GETDURATION()) {
                RECT r;
                // The damaged area is the note's row between its old and new right ends, with 3
                // pixels to spare on both sides. The two ends are measured before and after
                // SETDURATION.
                r.top = (v->m_nTopKey - e.GETKEY()) * h;
                r.bottom = r.top + h;
                int xOld = v->XOfTime(e.GETTIME() + v->DisplayedLength(e));
                e.SETDURATION(d);
                int xNew = v->XOfTime(e.GETTIME() + v->DisplayedLength(e));
                {
                    // The inner block limits the pauser to the write itself, so it is gone before
                    // the repaint below.
                    CPAUSER pauser(v->m_pTrack->GETSEQ());
                    m_pClip->SETAT(m_nIndex, e);
                }
                // The last edited note sets the length, velocity and channel that the next new
                // note starts with.
                v->m_nNewDuration = (WORD)d;
                v->m_nNewVelocity = (WORD)e.GETVELOCITY();
                v->m_nNewChannel = (WORD)e.GETCHANNEL();
                r.left = (xOld < xNew ? xOld : xNew) - 3;
                r.right = (xOld < xNew ? xNew : xOld) + 3;
                InvalidateRect(hwnd, &r, TRUE);
                UpdateWindow(hwnd);
                ShowTimeStatus(v, d, TRUE);
            }
        }
        if (y >= 0 && y < cy) ShowNoteStatus(v, e.GETKEY(), v->TimeOfX(x));
    } else if (m_bMoveTime || m_bChangeKey) {
        if (m_bMoveTime) {
            if (v->m_snap.nTicks > 1) {
                LONG ts = SnapToGrid(v->TimeOfX(x) - m_lGrabTicks, &v->m_snap);
                // Recomputes the grab offset so that x - m_xGrab falls exactly on the snapped
                // time. If the snapped time is at pixel 120 and the pointer at 133, the offset
                // becomes 13 and the sprite goes to 120.
                m_xGrab = (short)(x - v->XOfTime(ts));
            }
        } else {
            // Cancels out in x - m_xGrab below, so a drag that changes only the key leaves the
            // sprite's column alone.
            x = m_xGrab + m_xSprite;
        }
        int k = m_working.GETKEY();
        if (m_bChangeKey) {
            // Rounds the sprite's top to the nearest row: with rows of 16 and a top at 40, (40 +
            // 8) / 16 gives 3 rows below the top key.
            k = ClampKey(v->m_nTopKey - (y - m_yGrab + h / 2) / h);
            if (k != m_working.GETKEY()) {
                // The old note is stopped before the new key is stored. m_sounding holds the very
                // note that was started, so the stop matches it.
                AuditionNote(v, m_sounding, FALSE);
                m_working.SETKEY(k);
                m_sounding = m_working;
                AuditionNote(v, m_sounding, TRUE);
            }
        } else {
            y = m_yGrab + m_ySprite;
        }
        MoveSprite(hwnd, x - m_xGrab, y - m_yGrab);
        ShowNoteStatus(v, k, v->TimeOfX(x - m_xGrab));
    }
    // Asked for only when a scroll call reported movement, so it ends once the view reaches its
    // limit.
    if (bScrolled) GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, NULL, 100);
}

// Ends the drag. nKeyFlags doubles as an end code: NOTEEND_DELETE and NOTEEND_CANCEL select those
// outcomes, and other values commit the edit.
void CNotePencilTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    if (GetCapture() != hwnd) return;
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    ReleaseCapture();
    int nEnd = (int)nKeyFlags;
    int nTrack = v->m_pTrack->m_nNumber;
    if (m_bResize) {
        m_bResize = 0;
        if (nEnd == NOTEEND_DELETE) {
            if (!DeleteEventUndoable(m_pClip, m_nIndex, NULL)) ErrorMsgId(IDS_OUT_OF_MEMORY);
        } else if (nEnd == NOTEEND_CANCEL) {
            {
                CPAUSER pauser(v->m_pTrack->GETSEQ());
                m_pClip->SETAT(m_nIndex, m_first);
            }
            NotifyViews(NULL, HINT_TRACKEVENTS, nTrack);
        } else {
            NotifyViews(v->m_hwnd, HINT_TRACKEVENTS, nTrack);
        }
        ShowTimeStatus(v, 0, FALSE);
    } else if (m_bMoveTime || m_bChangeKey) {
        if (m_bChangeKey) AuditionNote(v, m_sounding, FALSE);
        int h = v->RowHeight();
        if (nEnd == NOTEEND_DELETE) {
            if (m_bMovingExisting) {
                RestoreSprite(hwnd);
                if (!DeleteEventUndoable(m_pClip, m_nIndex, NULL)) ErrorMsgId(IDS_OUT_OF_MEMORY);
            } else {
                // A new note or a Ctrl copy is not in a clip yet, so removing the sprite is
                // enough.
                RestoreSprite(hwnd);
            }
        } else if (nEnd == NOTEEND_CANCEL) {
            RestoreSprite(hwnd);
            // The clip was not touched during a move. The notification makes the views repaint,
            // this one included, which brings back the note blanked out at the start.
            NotifyViews(NULL, HINT_TRACKEVENTS, nTrack);
        } else {
            CEVENT fin = m_working;
            if (m_bMoveTime) {
                LONG t = v->TimeOfX(x) - m_lGrabTicks;
                fin.SETTIME(SnapToGrid(t < 0 ? 0 : t, &v->m_snap));
            }
            if (m_bChangeKey) fin.SETKEY(ClampKey(v->m_nTopKey - (y - m_yGrab + h / 2) / h));
            MoveSprite(hwnd, v->XOfTime(fin.GETTIME()), (v->m_nTopKey - fin.GETKEY()) * h);
            BOOL bOk = TRUE;
            if (m_bMovingExisting) {
                // Has to come before the change, while m_nIndex still refers to the note at its
                // old place.
                InvalidateNote(v, m_pClip, m_nIndex);
                RestoreSprite(hwnd);
                bOk = ModifyNoteKeepSelection(v, m_pClip, m_nIndex, m_pClip, fin, v->m_hwnd, TRUE);
            } else {
                RestoreSprite(hwnd);
                if (v->m_pClip)
                    bOk = InsertEventUndoable(v->m_pClip, v->m_pClip->INDEXFORTIMEGE(fin.GETTIME()), &fin, v->m_hwnd);
            }
            if (!bOk) ErrorMsgId(IDS_OUT_OF_MEMORY);
            // the sender is not told: its pane is redrawn here
            InvalidateRect(hwnd, NULL, TRUE);
            v->m_nNewDuration = (WORD)fin.GETDURATION();
            v->m_nNewVelocity = (WORD)fin.GETVELOCITY();
            v->m_nNewChannel = (WORD)fin.GETCHANNEL();
            int cyv = GetClientHeight(v->m_hwndVelPane);
            // Repaints a 2 pixel strip in the velocity pane at the old start, skipped if that lies
            // left of the view, and another at the new start.
            if (m_first.GETTIME() >= v->m_lLeft) {
                int xf = v->XOfTime(m_first.GETTIME());
                RECT rv = { xf, 0, xf + 2, cyv };
                InvalidateRect(v->m_hwndVelPane, &rv, TRUE);
            }
            int xn = v->XOfTime(fin.GETTIME());
            RECT rv = { xn, 0, xn + 2, cyv };
            InvalidateRect(v->m_hwndVelPane, &rv, TRUE);
        }
    }
    FreeBitmaps();
    m_bMoveTime = m_bChangeKey = 0;
}

// ---------------------------------------------------------------------------
// the eraser

CNoteEraserTool::CNoteEraserTool() : CNoteTool(LoadCursor(GetModuleHandle(NULL), "ERASER"))
{
    if (!m_hCursor) m_hCursor = LoadCursor(NULL, IDC_NO);
}

// Does nothing where no note is hit. The index is used straight after the hit test, before another
// edit can shift it.
static void DeleteNoteAt(HWND hwnd, int x, int y, CPianoRollView* v)
{
    CSTREAM* s = NULL;
    int i = -1;
    if (!NoteHitTest(v, x, y, &s, &i, NULL)) return;
    if (!DeleteEventUndoable(s, i, NULL)) ErrorMsgId(IDS_OUT_OF_MEMORY);
    (void)hwnd;
}

void CNoteEraserTool::OnLButtonDown(HWND hwnd, BOOL, int x, int y, UINT)
{
    DeleteNoteAt(hwnd, x, y, PianoRollFromHwnd(hwnd));
}

// Dragging with the button down deletes the notes met on the way, one hit test per mouse move,
// without taking capture.
void CNoteEraserTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    SetToolCursor(this);
    if (nKeyFlags & MK_LBUTTON) DeleteNoteAt(hwnd, x, y, PianoRollFromHwnd(hwnd));
}

// ---------------------------------------------------------------------------
// scrub

CNoteScrubTool::CNoteScrubTool() : CNoteTool(LoadCursor(GetModuleHandle(NULL), "SCRUB")), m_xLine(-32767)
{
    if (!m_hCursor) m_hCursor = LoadCursor(NULL, IDC_IBEAM);
}

// Moves the line from xOld to xNew and switches the notes whose state changes. -32767 stands for
// no line, so the same method starts, continues and ends a scrub.
void CNoteScrubTool::Update(HWND hwnd, int xOld, int xNew)
{
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    HDC hdc = GetDC(hwnd);
    // R2_NOT inverts the pixels, so drawing the line a second time at the same x restores what was
    // there.
    int rop = SetROP2(hdc, R2_NOT);
    int cy = GetClientHeight(hwnd);
    for (int xx : { xOld, xNew }) {
        if (xx == -32767) continue;
        MoveToEx(hdc, xx, 0, NULL);
        LineTo(hdc, xx, cy);
    }
    SetROP2(hdc, rop);
    ReleaseDC(hwnd, hdc);
    // With no line the time is set beyond the notes, so none counts as being under it.
    LONG tOld = xOld == -32767 ? 0x7FFFFFFF : v->TimeOfX(xOld);
    LONG tNew = xNew == -32767 ? 0x7FFFFFFF : v->TimeOfX(xNew);
    LONG lEnd = v->RightEdgeTime() + (LONG)v->m_nTimebase * v->m_nScanBack;
    for (int c = 0; c < v->m_pTrack->m_streams.GETCOUNT(); c++) {
        CSTREAM* s = v->m_pTrack->m_streams[c];
        for (int i = s->INDEXFORTIMEGE(v->ScanStart()); i < s->GETCOUNT(); i++) {
            const CEVENT& e = s->GETAT(i);
            LONG t = e.GETTIME();
            if (t > lEnd) break;
            if (e.GETKIND() != EVK_NOTE) continue;
            LONG len = v->DisplayedLength(e);
            // Notes that run past lEnd are left out for both the old and the new position.
            if (t + len > lEnd) continue;
            // The end is exclusive. For a note from 480 to 960, moving from 400 to 500 starts it
            // and moving from 959 to 960 stops it; a move within it sends nothing.
            BOOL bWas = t <= tOld && tOld < t + len;
            BOOL bNow = t <= tNew && tNew < t + len;
            if (bWas != bNow) AuditionNote(v, e, bNow);
        }
    }
}

void CNoteScrubTool::OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int, UINT)
{
    if (bDouble) return;
    Update(hwnd, -32767, x);
    m_xLine = (short)x;
    SetCapture(hwnd);
}

void CNoteScrubTool::OnMouseMove(HWND hwnd, int x, int y, UINT)
{
    SetToolCursor(this);
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (GetCapture() != hwnd) {
        ShowNoteStatus(v, ClampKey(v->KeyOfY(y)), v->TimeOfX(x));
        return;
    }
    if (x < 0) x = 0;
    if (x != m_xLine) {
        Update(hwnd, m_xLine, x);
        m_xLine = (short)x;
    }
}

void CNoteScrubTool::OnLButtonUp(HWND hwnd, int, int, UINT)
{
    if (GetCapture() != hwnd) return;
    // Erases the line and stops the notes under it, so it needs m_xLine before that is reset.
    Update(hwnd, m_xLine, -32767);
    m_xLine = -32767;
    ReleaseCapture();
}
