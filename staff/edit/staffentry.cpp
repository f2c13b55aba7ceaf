// In-place lyric and expression entry in the staff pane.
#include "staff/edit/staffentry.h"
#include <string.h>
#include <algorithm>
#include "resource.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/eventedit.h"
#include "core/eventselection.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"

// Runs an edit box in the pane for typing lyrics or expressions and writes each text into a clip
// through undoable edits. The two Enter functions turn the hit into an EntryPlace by way of
// EntryPlaceOf and hand it to RunEntry, which loops: show the box, store its text with StoreEntry,
// map the ending key to a walk, find the next place and scroll to it. The EntryPlace is the state
// carried from pass to pass, so StoreEntry must keep its index, event and bExisting in step with
// the clip. The view may vanish during a pass, so ViewAlive is asked before pv is used again.
void ToggleStaffLyricCaret(HWND hwndPane, CStaffView* pv, int x, int y)
{
    int w = pv->m_metrics.nHeadWidth, u = pv->m_metrics.nStaffSpace;
    HDC hdc = GetDC(hwndPane);
    // R2_NOT inverts the pixels under the pen, so a second call with the same x, y and metrics
    // restores them. Changed arguments between the two calls would leave marks behind.
    int nRop = SetROP2(hdc, R2_NOT);
    HGDIOBJ hOld = SelectObject(hdc, GetStockObject(BLACK_PEN));
    MoveToEx(hdc, x - w / 2 + 1, y - 1, NULL);
    LineTo(hdc, x, y - u);
    LineTo(hdc, x + w / 2, y);
    SelectObject(hdc, hOld);
    SetROP2(hdc, nRop);
    ReleaseDC(hwndPane, hdc);
}

namespace {

// where the box stands: the event being typed and its place
struct EntryPlace {
    CSTREAM* pClip = NULL;
    int nIndex = -1;            // the event's index, or where a new one goes
    // Chooses the kind of edit in StoreEntry: TRUE modifies or deletes the event at nIndex, FALSE
    // inserts a new one there.
    BOOL bExisting = FALSE;
    CEVENT ev;                  // the lyric or expression being typed
    LONG lAnchor = 0;           // the note's time (lyrics) or the expression's
};

BOOL ViewAlive(HWND hwndPane, CStaffView* pv)
{
    // The order matters: pv is dereferenced only after the window lookup has returned that same
    // pointer, so a stale pv is compared but not read.
    return IsWindow(hwndPane) && StaffViewFromHwnd(GetParent(hwndPane)) == pv && !pv->m_bGone;
}

void EndEntry(HWND hwndPane)
{
    UpdateWindow(hwndPane);
    // Focus goes to the pane's parent only if the pane holds it, so a window the user has since
    // moved to keeps its focus.
    if (GetFocus() == hwndPane) SetFocus(GetParent(hwndPane));
}

// stores the typed text: FALSE when the view is gone (after the message)
BOOL StoreEntry(HWND hwndPane, CStaffView* pv, EntryPlace* pPlace, LPCSTR pszText)
{
    BOOL bOk = TRUE;
    // Empty text deletes an existing event and does nothing for a new place. Clearing bExisting
    // matters because the box can reopen at this same place, and text typed then must be inserted,
    // not written over whatever event now has that index.
    if (!*pszText) {
        if (pPlace->bExisting) {
            bOk = DeleteEventUndoable(pPlace->pClip, pPlace->nIndex, NULL);
            pPlace->bExisting = FALSE;
            pPlace->ev.SETTEXT("");
        }
    } else if (!pPlace->bExisting) {
        // The text is set on a copy, so a failed insert leaves the place as it was.
        CEVENT e(pPlace->ev);
        bOk = e.SETTEXT(pszText) && InsertEventUndoable(pPlace->pClip, pPlace->nIndex, &e, NULL);
        if (bOk) {
            pPlace->ev = e;
            pPlace->bExisting = TRUE;
            // the new event's index: the first of its time that is it
            for (int i = pPlace->pClip->INDEXFORTIMEGE(e.GETTIME()); i < pPlace->pClip->GETCOUNT(); i++) {
                const CEVENT& x = pPlace->pClip->GETAT(i);
                if (x.GETTIME() != e.GETTIME()) break;
                if (x.GETKIND() == e.GETKIND() && !strcmp(x.GETTEXT(), pszText)) { pPlace->nIndex = i; break; }
            }
        }
    } else if (strncmp(pPlace->ev.GETTEXT(), pszText, 31)) {
        CEVENT e(pPlace->ev);
        // Read before the edit, because the modified event may get another index and drop out of
        // the selection; it is selected again below only if that happened.
        BOOL bSelected = pv->m_pSelection &&
                         pv->m_pSelection->IsEventSelected(pPlace->pClip, pPlace->nIndex, 0, NULL, NULL);
        int nNew = -1;
        bOk = e.SETTEXT(pszText) &&
              ModifyEventUndoable(pPlace->pClip, pPlace->nIndex, pPlace->pClip, &e, NULL, TRUE, &nNew);
        if (bOk) {
            pPlace->ev = e;
            if (nNew >= 0) pPlace->nIndex = nNew;
            if (bSelected && ViewAlive(hwndPane, pv) &&
                !pv->m_pSelection->IsEventSelected(pPlace->pClip, pPlace->nIndex, 0, NULL, NULL))
                pv->m_pSelection->SelectEventRange(pPlace->pClip, pPlace->nIndex);
        }
    }
    if (!bOk) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        // The view is tested again after the message, as it may have gone in the meantime. FALSE
        // tells RunEntry to return without touching pv.
        if (ViewAlive(hwndPane, pv)) CloseStaffView(GetParent(hwndPane));
        return FALSE;
    }
    return ViewAlive(hwndPane, pv);
}

enum { WALK_END = 0, WALK_NEXT = 1, WALK_BACK = -1 };

// Maps the key that ended the box to a direction. Space (32) and code 45 step on only in lyrics;
// for an expression they give WALK_END, like the keys not listed, which means the text is stored
// and entry stops.
int WalkOfKey(int nKey, BOOL bShift, BOOL bLyric)
{
    switch (nKey) {
    case 9: return bShift ? WALK_BACK : WALK_NEXT;
    case VK_RIGHT: return WALK_NEXT;
    case VK_LEFT: return WALK_BACK;
    case 32: case 45: return bLyric ? WALK_NEXT : WALK_END;
    }
    return WALK_END;
}

// the next or previous syllable's place from the merged clips of the track
BOOL FindLyricPlace(CMULTISTREAM& ms, const EntryPlace& cur, int nWalk, int nTol, EntryPlace* pNext)
{
    // Starts the scan at the current event's time in the merged list, which must be in time order
    // for the early exits below to hold.
    int i = ms.REBUILD(cur.ev.GETTIME());
    int n = ms.GETCOUNT();
    CSTREAM* pCand = NULL;
    int nCand = -1;
    LONG tCand = 0;
    auto takeLyric = [&](CSTREAM* p, int k) {
        pNext->pClip = p;
        pNext->nIndex = k;
        pNext->bExisting = TRUE;
        pNext->ev = p->GETAT(k);
        pNext->lAnchor = pNext->ev.GETTIME();
        return TRUE;
    };
    auto takeNote = [&]() {
        pNext->pClip = pCand;
        // The new lyric goes into the candidate note's own clip, which need not be the clip of the
        // previous syllable. The index is looked up by time rather than taken from the note.
        pNext->nIndex = pCand->INDEXFORTIMEGE(tCand);
        pNext->bExisting = FALSE;
        pNext->ev = CEVENT(EVK_LYRIC, "");
        pNext->ev.SETTIME(tCand);
        pNext->lAnchor = tCand;
        return TRUE;
    };
    LONG t0 = cur.lAnchor;
    if (nWalk == WALK_NEXT) {
        // A lyric later than the anchor wins at once; a note must lie more than nTol later, which
        // skips the other notes of a loosely played chord. That note is then held back until the
        // scan passes its tolerance, in case it already has a lyric. With nTol 8 and the anchor at
        // 0, a note at 5 is skipped and one at 120 is held; a lyric at 126 is taken, but an event
        // at 129 means a new lyric at 120.
        for (int j = i; j < n; j++) {
            CSTREAM* p;
            int k;
            if (!ms.GETAT(j, &p, &k)) continue;
            const CEVENT& e = p->GETAT(k);
            LONG t = e.GETTIME();
            BOOL bLyric = e.GETKIND() == EVK_LYRIC, bNote = e.GETKIND() == EVK_NOTE;
            if (!pCand) {
                if (bLyric && t > t0 && !(p == cur.pClip && k == cur.nIndex && cur.bExisting)) return takeLyric(p, k);
                if (bNote && t > t0 + nTol) { pCand = p; nCand = k; tCand = t; }
            } else {
                if (t > tCand + nTol) return takeNote();
                if (bLyric) return takeLyric(p, k);
            }
        }
    } else {
        // The same search backwards. When the start index lies past the end, the scan begins at
        // the last event, and an empty list gives -1 and no pass at all.
        for (int j = (i < n ? i : n - 1); j >= 0; j--) {
            CSTREAM* p;
            int k;
            if (!ms.GETAT(j, &p, &k)) continue;
            const CEVENT& e = p->GETAT(k);
            LONG t = e.GETTIME();
            BOOL bLyric = e.GETKIND() == EVK_LYRIC, bNote = e.GETKIND() == EVK_NOTE;
            if (!pCand) {
                if (bLyric && t < t0) return takeLyric(p, k);
                if (bNote && t <= t0 - nTol) { pCand = p; nCand = k; tCand = t; }
            } else {
                if (t < tCand - nTol) return takeNote();
                if (bLyric) return takeLyric(p, k);
            }
        }
    }
    (void)nCand;
    // The list can end while a note is still held; it then gets the new lyric. FALSE means nothing
    // lies in that direction.
    return pCand ? takeNote() : FALSE;
}

// Scans the merged list from its start for the next expression and from its end for the previous
// one, so the first match is the nearest. The strict comparison passes over other expressions at
// the same time. It finds existing events only and leaves pNext alone on FALSE.
BOOL FindExpressionPlace(CMULTISTREAM& ms, LONG t0, int nWalk, EntryPlace* pNext)
{
    ms.REBUILD(t0);
    int n = ms.GETCOUNT();
    for (int step = 0; step < n; step++) {
        int j = nWalk == WALK_NEXT ? step : n - 1 - step;
        CSTREAM* p;
        int k;
        if (!ms.GETAT(j, &p, &k)) continue;
        const CEVENT& e = p->GETAT(k);
        if (e.GETKIND() != EVK_EXPRESSION) continue;
        if (nWalk == WALK_NEXT ? e.GETTIME() > t0 : e.GETTIME() < t0) {
            pNext->pClip = p;
            pNext->nIndex = k;
            pNext->bExisting = TRUE;
            pNext->ev = e;
            pNext->lAnchor = e.GETTIME();
            return TRUE;
        }
    }
    return FALSE;
}

// the box kept at least a pixel inside the pane
void ClampBox(HWND hwndPane, int cx, int cy, int* px, int* py)
{
    // The lower limit is applied last, so in a pane smaller than the box the left and top edges
    // stay visible. For a pane 200 wide and a box of 80, x is held to 1 to 119.
    RECT rc;
    GetClientRect(hwndPane, &rc);
    *px = std::max(1, std::min(*px, (int)rc.right - cx - 1));
    *py = std::max(1, std::min(*py, (int)rc.bottom - cy - 1));
}

// the box's x for the place's time, the view turned to it; FALSE when it cannot be shown
BOOL PlaceX(HWND hwndPane, CStaffView* pv, LONG t, int* px)
{
    int nSlot = 0;
    LONG lOffset = 0;
    int x = StaffTimeToX(hwndPane, pv, t, TRUE, &nSlot, &lOffset);
    // The view is checked before its origin is read, since turning it to the time runs code that
    // may end it.
    if (!ViewAlive(hwndPane, pv) || x == STAFF_X_NONE) return FALSE;
    *px = x - pv->m_nOriginX;
    return TRUE;
}

// one text entry loop: bLyric the lyric rules, else the expression rules
void RunEntry(HWND hwndPane, CStaffView* pv, const StaffHit& hit, EntryPlace place, BOOL bLyric)
{
    if (!hit.pTrack) return;
    int w = pv->m_metrics.nHeadWidth, u = pv->m_metrics.nStaffSpace > 0 ? pv->m_metrics.nStaffSpace : 1;
    int cx = (bLyric ? 8 : 10) * w, cy = 3 * u;
    int nRow = hit.nRow;
    int x = hit.pt.x;
    // A dictionary holding just this track limits the merged stream to its clips. It is declared
    // before ms, which is given its address, and so outlives it.
    CINTTOTRACKPTRDICT dict(1, 1);
    if (!dict.ADD(hit.pTrack->m_nNumber, hit.pTrack)) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    CMULTISTREAM ms(&dict);
    // A sixteenth of a beat, rounded: 120 ticks per beat give 8, 480 give 30.
    int nTol = (g_nStaffPpq + 8) / 16;
    for (;;) {
        UpdateWindow(hwndPane);
        const CStaffRow& row = pv->m_aRows[nRow];
        // Lyrics stand 7 staff spaces below the row's top. Expressions stand 5 below the lowest
        // note, or below the 4-space line when the row has no such extent.
        int yBase = bLyric ? row.m_y + 4 * u + 3 * u
                           : (row.m_nNoteBottom > row.m_y ? row.m_nNoteBottom : row.m_y + 4 * u) + 5 * u;
        int left = x - cx / 2, top = yBase - pv->m_nOriginY;
        ClampBox(hwndPane, cx, cy, &left, &top);
        char sz[32];
        lstrcpyn(sz, place.ev.GETTEXT(), sizeof sz);
        int nKey = 0;
        ToggleStaffLyricCaret(hwndPane, pv, x, top);
        BOOL bStored = InPlaceEdit(hwndPane, pv->m_hfText, left, top, cx, cy, bLyric ? VT_MULTILINE : VT_TEXT, sz,
                                   0, sizeof sz, WS_BORDER, 0, &nKey);
        if (!ViewAlive(hwndPane, pv)) return;
        // Must repeat the first call's x and top exactly to take the caret away; both stay
        // unchanged while the box is open.
        ToggleStaffLyricCaret(hwndPane, pv, x, top);
        // Escape, a failed edit or no ending key drops the typed text, as StoreEntry has not run
        // yet.
        if (!bStored || nKey == 27 || nKey == 0) {
            EndEntry(hwndPane);
            return;
        }
        if (!StoreEntry(hwndPane, pv, &place, sz)) return;
        int nWalk = WalkOfKey(nKey, GetKeyState(VK_SHIFT) < 0, bLyric);
        if (nWalk == WALK_END) {
            EndEntry(hwndPane);
            return;
        }
        EntryPlace next;
        BOOL bFound = bLyric ? FindLyricPlace(ms, place, nWalk, nTol, &next)
                             : FindExpressionPlace(ms, place.ev.GETTIME(), nWalk, &next);
        // With nowhere to go the place stays, and the box reopens on the text just stored.
        if (bFound) place = next;
        else MessageBeep(0);
        if (!PlaceX(hwndPane, pv, place.lAnchor, &x)) {
            if (ViewAlive(hwndPane, pv)) EndEntry(hwndPane);
            return;
        }
    }
}

} // namespace

// the event under the hit, or a new one of kind nKind at time t of clip pClip
static BOOL EntryPlaceOf(const StaffHit& hit, BOOL bExisting, CSTREAM* pClip, LONG t, int nKind, EntryPlace* pPlace)
{
    if (bExisting) {
        // An existing event is edited in the hit's own clip; without a clip and index no box
        // opens.
        if (!hit.pStream || hit.nIndex < 0) return FALSE;
        pPlace->pClip = hit.pStream;
        pPlace->nIndex = hit.nIndex;
        pPlace->ev = hit.pStream->GETAT(hit.nIndex);
        pPlace->bExisting = TRUE;
    } else {
        if (!pClip) return FALSE;
        pPlace->pClip = pClip;
        pPlace->nIndex = pClip->INDEXFORTIMEGE(t);
        pPlace->ev = CEVENT(nKind, "");
        pPlace->ev.SETTIME(t);
    }
    pPlace->lAnchor = pPlace->ev.GETTIME();
    return TRUE;
}

void EnterStaffLyrics(HWND hwndPane, CStaffView* pv, const StaffHit& hit, BOOL bExisting)
{
    // a new syllable goes at the note's time
    LONG t = hit.pStream && hit.nIndex >= 0 ? hit.pStream->GETAT(hit.nIndex).GETTIME() : hit.ev.GETTIME();
    EntryPlace place;
    if (EntryPlaceOf(hit, bExisting, hit.pStream, t, EVK_LYRIC, &place)) RunEntry(hwndPane, pv, hit, place, TRUE);
}

void EnterStaffExpression(HWND hwndPane, CStaffView* pv, const StaffHit& hit, BOOL bExisting)
{
    // a new expression goes into the track's clip nearest its time
    LONG t = hit.ev.GETTIME();
    // The clip is looked up only for a new expression, as an existing one already has its own.
    // With no track or clip, EntryPlaceOf refuses and no box opens.
    CSTREAM* pClip = !bExisting && hit.pTrack ? hit.pTrack->FINDSTREAMNEARTIME(t) : NULL;
    EntryPlace place;
    if (EntryPlaceOf(hit, bExisting, pClip, t, EVK_EXPRESSION, &place)) RunEntry(hwndPane, pv, hit, place, FALSE);
}
