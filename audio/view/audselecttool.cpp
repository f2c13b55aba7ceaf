// The Audio view's Select, Time-select and Scissors tools: a click selects
// the event under it, Shift toggles, a band selects (and with Scissors cuts)
// the events in it, a drag on a selected event moves or copies the selection,
// with outlines that jump to the snapped drop place.
#include "audio/view/audselecttool.h"
#include <new>
#include <algorithm>
#include <functional>
#include "tarvek.h"
#include "orvaud.h"
#include "orvutil.h"
#include "core/song.h"
#include "core/undo.h"
#include "core/shadow.h"
#include "core/eventselection.h"
#include "shell/helpers/services.h"
#include "audio/view/audselection.h"
#include "audio/cmds/splitcombine.h"

int AudioRowOfUnits(LONG v)
{
    // Rounds down on both sides of zero: -1 and -32768 give row -1, and -32769 gives row -2. Plain
    // division would put -1 in row 0. Adding 1 before the negation also keeps the lowest LONG from
    // overflowing.
    return v >= 0 ? (int)(v / AUDIO_ROW_UNITS) : -(int)((-(v + 1)) / AUDIO_ROW_UNITS) - 1;
}

BOOL AudioSelectionBounds(CAudioView* p, RECT* prc)
{
    // The rectangle is emptied first, so a caller that ignores a FALSE result still gets an empty
    // box.
    SetRectEmpty(prc);
    CAudioEventSelection* pEvents = p->pSelection ? p->pSelection->pEvents : nullptr;
    if (!pEvents)
        return FALSE;
    BOOL bAny = FALSE;
    for (int r = 0; r < (int)p->rows.size(); r++)
        for (const AudioRowItem& it : p->rows[r].items) {
            if (!AudioItemIsValid(it) || !pEvents->IsEventSelected(it.pClip, it.nIndex, 0, NULL, NULL))
                continue;
            RECT rc;
            AudioEventRect(p, &rc, it, r);
            if (!bAny)
                *prc = rc;
            else
                UnionRect(prc, prc, &rc);
            bAny = TRUE;
        }
    return bAny;
}

void InvalidateAudioSelection(CAudioView* p)
{
    // The handles are tested because InvalidateRect with a NULL window would repaint every window
    // on the screen.
    if (p->hwndClips)
        InvalidateRect(p->hwndClips, NULL, FALSE);
    if (p->hwndTrackPane)
        InvalidateRect(p->hwndTrackPane, NULL, FALSE);
}

// the earliest exact start of the selected audio events
static LONG SelectedFromSample(CAudioView* p)
{
    // The caller must have made sure of p->pSelection and its pEvents. The result is 0 when
    // nothing is selected.
    CAudioEventSelection* pEvents = p->pSelection->pEvents;
    BOOL bAny = FALSE;
    LONG l = 0;
    for (const AudioTrackRow& row : p->rows)
        for (const AudioRowItem& it : row.items)
            if (AudioItemIsValid(it) && (!bAny || it.lStart < l) &&
                pEvents->IsEventSelected(it.pClip, it.nIndex, 0, NULL, NULL)) {
                l = it.lStart;
                bAny = TRUE;
            }
    return l;
}

// ---- the tool

CAudSelectTool::CAudSelectTool(BOOL bScissors)
    : CAudTool(bScissors ? LoadCursor(GetModuleHandle(NULL), "SCISSORS") : LoadCursor(NULL, IDC_ARROW)),
      bScissors(bScissors)
{
    hcurMove = LoadCursor(GetModuleHandle(NULL), "DRAGMOVE");
    hcurCopy = LoadCursor(GetModuleHandle(NULL), "DRAGCOPY");
}

CAudSelectTool::~CAudSelectTool()
{
    // The cursor's confinement belongs to the system and would outlive the tool if it went away
    // with the button held.
    if (bPressed)
        ClipCursor(NULL);
}

BOOL CAudSelectTool::Attach(CAudioView* pView)
{
    m_pView = pView;
    return pView != nullptr;
}

CAudTool* NewAudioSelectTool(BOOL bScissors)
{
    return new (std::nothrow) CAudSelectTool(bScissors);
}

BOOL CAudSelectTool::TimeMode() const
{
    return m_pView && m_pView->pSelection && m_pView->pSelection->bTimeSelect;
}

LONG CAudSelectTool::SnapIf(LONG l) const
{
    // Cuts and time ranges land on the snap grid; a band that selects events keeps the exact
    // samples.
    return bScissors || TimeMode() ? SnapSampleTime(m_pView, l) : l;
}

// a point of any pane in clips-pane coordinates
static POINT ToClips(CAudioView* p, HWND hwnd, int x, int y)
{
    POINT pt = { x, y };
    if (hwnd && hwnd != p->hwndClips) {
        ClientToScreen(hwnd, &pt);
        ScreenToClient(p->hwndClips, &pt);
    }
    return pt;
}

static void SetDragCursor(CAudSelectTool* pTool, HCURSOR hMove, HCURSOR hCopy, BOOL bCopy)
{
    (void)pTool;
    HCURSOR h = bCopy ? hCopy : hMove;
    // A cursor that failed to load is skipped, since SetCursor(NULL) would take the pointer off
    // the screen.
    if (h)
        SetCursor(h);
}

// A press ends in one of three ways: an event is held for a drag (bHit), a band is begun (bBand),
// or nothing is held, as after Shift has taken an event out of the selection. Only the first two
// set bPressed and take the capture, without which OnMouseMove and OnLButtonUp do nothing.
void CAudSelectTool::OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys)
{
    (void)bDouble;
    CAudioView* p = m_pView;
    if (!p || !p->pSelection || !p->pSelection->pEvents || hwnd == p->hwndRuler)
        return;
    CAudioEventSelection* pEvents = p->pSelection->pEvents;
    POINT pt = ToClips(p, hwnd, x, y);
    ptDown = ptLast = pt;
    lAnchorSample = SnapIf(std::max(0L, PixelsToSamples(pt.x, p->hScale)));
    lAnchorV = PixelsToSamples(pt.y, p->vScale);
    lCurSample = lAnchorSample;
    lCurV = lAnchorV;
    bDragging = FALSE;
    bBand = bScissors;
    BOOL bRight = (nKeys & MK_RBUTTON) != 0;
    BOOL bShift = (nKeys & MK_SHIFT) != 0;
    // The event is the one the view has recorded as hit, not the result of a new test on x and y.
    // Time mode ignores it, so a press there begins a range even on top of an event.
    BOOL bHit = !TimeMode() && p->bHit && p->hitClip && p->nHitRow >= 0;
    BOOL bOnEvent = bHit && !bScissors;
    if (bOnEvent) {
        const AudioRowItem* pItem = nullptr;
        for (const AudioRowItem& it : p->rows[p->nHitRow].items)
            if (it.pClip == p->hitClip && it.nIndex == p->nHitIndex)
                pItem = &it;
        if (!pItem || !AudioItemIsValid(*pItem)) {
            // The recorded hit no longer matches a valid item, so the press goes on as one on
            // empty ground.
            bHit = bOnEvent = FALSE;
        } else {
            AudioEventRect(p, &rcClip, *pItem, p->nHitRow);
            BOOL bRedraw = FALSE;
            // An unselected event replaces the selection, or joins it with Shift. A selected one
            // is removed with Shift, and without it the selection stays whole so that the group
            // can be dragged.
            if (!pEvents->IsEventSelected(p->hitClip, p->nHitIndex, 0, NULL, NULL)) {
                if (!bShift) {
                    InvalidateAudioSelection(p);
                    pEvents->SelectNone();
                }
                pEvents->SelectRange(p->hitClip, p->nHitIndex);
                bRedraw = TRUE;
            } else if (bShift) {
                pEvents->DeselectRange(p->hitClip, p->nHitIndex);
                // The event has just left the selection, so there is nothing to drag and no
                // capture is taken.
                bHit = FALSE;
                bRedraw = TRUE;
            } else {
                SetDragCursor(this, hcurMove, hcurCopy, (nKeys & MK_CONTROL) != 0);
            }
            if (bHit) {
                // The bounds are taken after the selection has changed, so they include the event
                // just pressed. The copy in rcDragDown stays put, and DrawOutlines measures the
                // drag against it.
                AudioSelectionBounds(p, &rcDrag);
                rcDragDown = rcDrag;
                // the exact first start: the selection's own From is its tick's sample
                lSelFrom = SelectedFromSample(p);
                lDownOrigin = p->hScale.lOrigin;
                // The gap in pixels between the block's left edge and the pixel of its first
                // sample; GetDragOutline adds it back at the drop place.
                nDownOffset = rcDrag.left - SamplesToPixels(lSelFrom, p->hScale);
                if (!bRight) {
                    POINT scr = { pt.x, pt.y };
                    ClientToScreen(p->hwndClips, &scr);
                    int top = AudioRowTop(p, 0), bottom = AudioRowTop(p, (int)p->rows.size());
                    // Lets the pointer move only as far as the block stays within the rows. With
                    // the pointer at 300, a block from 60 to 100 and rows from 0 to 160, it may go
                    // from 240 to 360; the extra 1 is there because the bottom edge is exclusive.
                    RECT rcConfine = { 0, scr.y - (rcDrag.top - top), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                       scr.y + (bottom - rcDrag.bottom) + 1 };
                    rcConfine.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
                    // Until here right holds only a width. On a desktop that begins at -1920 and
                    // is 3840 wide it becomes 1920.
                    rcConfine.right += rcConfine.left;
                    ClipCursor(&rcConfine);
                }
            }
            if (bRedraw) {
                InvalidateRect(p->hwndClips, &rcClip, FALSE);
                UpdateWindow(p->hwndClips);
                InvalidateRect(p->hwndTrackPane, NULL, FALSE);
                UpdateFromThruDisplay();
            }
        }
    } else {
        bHit = FALSE;
    }
    if (!bOnEvent && !bRight) {
        // Shift keeps the selected events so that the band can toggle them; a time range always
        // starts afresh.
        if (!bShift || TimeMode()) {
            InvalidateAudioSelection(p);
            p->pSelection->SelectNone();
            // Painting is forced before the band is drawn, because a later paint would wipe the
            // inverted pixels and the next erase would then draw a band instead of removing it.
            UpdateWindow(p->hwndClips);
        }
        bBand = TRUE;
        HDC hdc = GetDC(p->hwndClips);
        DrawBand(hdc);
        ReleaseDC(p->hwndClips, hdc);
    }
    if (bHit || bBand) {
        bPressed = TRUE;
        // The capture goes to the clips pane even when the press came from another one, because
        // the later handlers check for that window.
        SetCapture(p->hwndClips);
    }
}

void CAudSelectTool::OnRButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys)
{
    // The added flag makes the shared press code select the event without confining the cursor.
    OnLButtonDown(hwnd, bDouble, x, y, nKeys | MK_RBUTTON);
    // the menu that follows takes the mouse: nothing is held for a drag
    if (bPressed && !bBand) {
        bPressed = FALSE;
        if (m_pView && GetCapture() == m_pView->hwndClips)
            ReleaseCapture();
    }
}

// Inverts the pixels, so a second call with the same anchor, current point and scales removes the
// band. Anything that changes one of these must erase first.
void CAudSelectTool::DrawBand(HDC hdc)
{
    CAudioView* p = m_pView;
    // An anchor scrolled out to the left or top is held at -1, which keeps that border just
    // outside the pane.
    int x0 = std::max(SamplesToPixels(lAnchorSample, p->hScale) - 1, -1);
    int y0 = std::max(SamplesToPixels(lAnchorV, p->vScale) - 1, -1);
    // The right edge follows the snapped sample, the bottom edge the mouse itself.
    int x1 = SamplesToPixels(lCurSample, p->hScale) + 1, y1 = ptLast.y + 1;
    int nOld = SetROP2(hdc, R2_NOT);
    HPEN hpen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    HGDIOBJ hOldPen = SelectObject(hdc, hpen);
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, x0, y0, x1, y1);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    DeleteObject(hpen);
    SetROP2(hdc, nOld);
}

RECT CAudSelectTool::GetDragOutline() const
{
    // the block's left edge at the drop place; vertically it follows the mouse
    RECT rc = rcDrag;
    // Relies on the lDropSample that DrawOutlines has just computed.
    int left = SamplesToPixels(lDropSample, m_pView->hScale) + nDownOffset;
    OffsetRect(&rc, left - rc.left, 0);
    return rc;
}

// Besides drawing, this works out lDropSample, which EndDrag later uses as the drop place. Like
// the band, the outlines are removed by a second call with unchanged state.
void CAudSelectTool::DrawOutlines(HDC hdc)
{
    CAudioView* p = m_pView;
    // the drop: the block's From moved by the pixels dragged, snapped, never before 0
    // (a scroll since the press moved the block under the pointer as well)
    LONG lMoved = MulDiv64(rcDrag.left - rcDragDown.left, (LONG)p->hScale.lDenom, p->hScale.nNumer) +
                  (p->hScale.lOrigin - lDownOrigin);
    // At 1 pixel per 512 samples a drag of 10 pixels is 5120 samples; a scroll of 1024 since the
    // press makes it 6144, so a block that began at 2000 is dropped at 8144 before snapping.
    LONG lDrop = std::max(0L, lSelFrom + lMoved);
    lDropSample = SnapSampleTime(p, lDrop);
    if (lDropSample <= 0)
        lDropSample = 0;
    RECT rcOut = GetDragOutline();
    int dx = rcOut.left - rcDrag.left;
    RECT rcOne = rcClip;
    OffsetRect(&rcOne, dx, 0);
    // The pressed event's outline is drawn one pixel smaller. With a single event selected both
    // rectangles would otherwise coincide, and the second inversion would cancel the first.
    InflateRect(&rcOne, -1, -1);
    int nOld = SetROP2(hdc, R2_NOT);
    HPEN hpen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    HGDIOBJ hOldPen = SelectObject(hdc, hpen);
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, rcOne.left, rcOne.top, rcOne.right, rcOne.bottom);
    Rectangle(hdc, rcOut.left, rcOut.top, rcOut.right, rcOut.bottom);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    DeleteObject(hpen);
    SetROP2(hdc, nOld);
}

void CAudSelectTool::EraseDrawn()
{
    CAudioView* p = m_pView;
    // Between the press and the first move of a drag nothing has been drawn, so drawing now would
    // leave an outline behind.
    if (!p || (!bBand && !bDragging))
        return;
    HDC hdc = GetDC(p->hwndClips);
    if (bBand)
        DrawBand(hdc);
    if (bDragging)
        DrawOutlines(hdc);
    ReleaseDC(p->hwndClips, hdc);
}

void CAudSelectTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeys)
{
    CAudioView* p = m_pView;
    if (!p || !bPressed || GetCapture() != p->hwndClips)
        return;
    if (!bBand)
        SetDragCursor(this, hcurMove, hcurCopy, (nKeys & MK_CONTROL) != 0);
    // The old drawing goes before the scroll, which changes the origins it was drawn with.
    EraseDrawn();
    POINT pt = ToClips(p, hwnd, x, y);
    BOOL bScrolled = AudioAutoScroll(p, (int*)&pt.y, (int*)&pt.x);
    HDC hdc = GetDC(p->hwndClips);
    if (!bBand) {
        bDragging = TRUE;
        // Both boxes follow the raw mouse steps. Snapping is applied only to the outline in
        // DrawOutlines, so its rounding does not add up from move to move.
        OffsetRect(&rcClip, pt.x - ptLast.x, pt.y - ptLast.y);
        OffsetRect(&rcDrag, pt.x - ptLast.x, pt.y - ptLast.y);
        DrawOutlines(hdc);
    }
    // The steps above need the previous point and the band below needs the new one, so ptLast
    // changes between them.
    ptLast = pt;
    lCurV = PixelsToSamples(pt.y, p->vScale);
    lCurSample = SnapIf(std::max(0L, PixelsToSamples(pt.x, p->hScale)));
    if (bBand)
        DrawBand(hdc);
    ReleaseDC(p->hwndClips, hdc);
    if (bScrolled)
        GENERATEMOUSEMOVEWHILELBUTTONISDOWN(p->hwndClips, NULL, 100);
}

void CAudSelectTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeys)
{
    (void)hwnd; (void)x; (void)y;
    CAudioView* p = m_pView;
    if (!p || !bPressed)
        return;
    // the state goes first: the release below tells the view the capture is lost
    EraseDrawn();
    // The erase above has also brought lDropSample up to date for EndDrag. A press without
    // movement sets neither flag for a held event, so a click ends with the selection made at the
    // press.
    BOOL bWasBand = bBand, bWasDrag = bDragging;
    bBand = bDragging = bPressed = FALSE;
    ClipCursor(NULL);
    if (GetCapture() == p->hwndClips)
        ReleaseCapture();
    if (bWasBand)
        EndBand(nKeys);
    else if (bWasDrag)
        EndDrag(nKeys);
}

void CAudSelectTool::SelectInBand(int nFirst, int nEnd, UINT nKeys)
{
    CAudioView* p = m_pView;
    CAudioEventSelection* pEvents = p->pSelection->pEvents;
    for (int r = nFirst; r < nEnd; r++)
        for (const AudioRowItem& it : p->rows[r].items) {
            // Leaving the loop here relies on the row's items being in order of their starts.
            if (it.lStart > lCurSample)
                break;
            // Only events wholly inside the band count. For a band from 1000 to 5000 an event with
            // exactly those ends is taken, and one from 900 to 2000 is not.
            if (it.lStart < lAnchorSample || it.lEnd > lCurSample || !AudioItemIsValid(it))
                continue;
            if ((nKeys & MK_SHIFT) && pEvents->IsEventSelected(it.pClip, it.nIndex, 0, NULL, NULL))
                pEvents->DeselectRange(it.pClip, it.nIndex);
            else
                pEvents->SelectRange(it.pClip, it.nIndex);
            RECT rc;
            AudioEventRect(p, &rc, it, r);
            InvalidateRect(p->hwndClips, &rc, FALSE);
        }
}

void CAudSelectTool::EndBand(UINT nKeys)
{
    CAudioView* p = m_pView;
    // A band drawn leftwards or upwards is put in order first, since the range and row tests below
    // expect the anchor to be the smaller.
    if (lAnchorSample > lCurSample)
        std::swap(lAnchorSample, lCurSample);
    if (lAnchorV > lCurV)
        std::swap(lAnchorV, lCurV);
    int nRows = (int)p->rows.size();
    int nFirst, nEnd;
    if (bScissors || TimeMode()) {
        // Cuts and time ranges take every row the band touches: from 10000 to 70000 that is rows 0
        // to 2, with nEnd 3.
        nFirst = AudioRowOfUnits(lAnchorV);
        nEnd = AudioRowOfUnits(lCurV) + 1;
    } else {
        // Selecting events takes only the rows covered from top to bottom: the same band from
        // 10000 to 70000 gives nFirst 1 and nEnd 2, so row 1 alone.
        nFirst = AudioRowOfUnits(lAnchorV + AUDIO_ROW_UNITS - 1);
        nEnd = AudioRowOfUnits(lCurV);
    }
    // The band may reach above or below the rows. When no row is left, nFirst is not below nEnd
    // and the loops do nothing.
    nFirst = std::max(nFirst, 0);
    nEnd = std::min(nEnd, nRows);
    if (bScissors) {
        // The cuts come first, so that the pieces they make end at the band's edges and
        // SelectInBand finds them wholly inside it.
        ScissorsCut(nFirst, nEnd);
        SelectInBand(nFirst, nEnd, nKeys);
    } else if (TimeMode()) {
        CSampleTimeSelection* pTime = p->pSelection->pTime;
        pTime->SetSelFrom(lAnchorSample);
        pTime->SetSelThru(lCurSample);
        for (int r = nFirst; r < nEnd; r++)
            pTime->SelectTrack(p->rows[r].nTrack, TRUE);
    } else {
        SelectInBand(nFirst, nEnd, nKeys);
    }
    InvalidateAudioSelection(p);
    UpdateFromThruDisplay();
    UpdateWindow(p->hwndClips);
}

// One cut of the selected audio at t, its own undo step. Undo gives the view's
// selection back as the predicate says, not the events the cut was made on.
static void CutAndKeep(CAudioView* p, LONG t, const std::function<bool(int, const CEVENT&)>& keep)
{
    CSplitAudioCmd* pCmd = new (std::nothrow) CSplitAudioCmd;
    if (!pCmd)
        return;
    // A split that fails or has nothing to undo is dropped, so that no empty step enters the
    // history.
    if (!pCmd->SplitAt(t, p->pSelection) || !pCmd->CanUndo()) {
        delete pCmd;
        return;
    }
    // the shadow's copy of the view's selection is what Undo puts back
    void* pValue = nullptr;
    CShadowSeq* pShadow = pCmd->m_pShadow;
    if (pShadow && pShadow->m_selClones.LOOKUP(p->pSelection, &pValue) && pValue)
        if (CAudSelection* pClone = dynamic_cast<CAudSelection*>((CSelection*)pValue))
            for (int s = 0; pClone->pEvents && s < pClone->pEvents->GetStreamCount(); s++) {
                CStreamEventSelection* ps = pClone->pEvents->GetStream(s);
                CSTREAM* pClip = ps->GetClip();
                // Only clips that belong to the shadow sequence and sit on a track are rewritten,
                // as the predicate needs the track's number.
                if (!pClip || pClip->GETSEQ() != pShadow->m_pShadow || !pClip->GETTRACK())
                    continue;
                ps->SelectNone();
                for (int i = 0; i < pClip->GETCOUNT(); i++)
                    if (keep(pClip->GETTRACK()->m_nNumber, pClip->GETAT(i)))
                        ps->SelectEvent(i, TRUE);
            }
    // The history owns the command once it accepts it; a refused one is still ours to delete.
    if (!AddToUndoHistory(pCmd))
        delete pCmd;
}

void CAudSelectTool::ScissorsCut(int nFirst, int nEnd)
{
    CAudioView* p = m_pView;
    CAudioEventSelection* pEvents = p->pSelection->pEvents;
    // the selection before the cut, by the audio itself: a cut appends and re-sorts,
    // and the swap of the edit puts copies of the events in the song
    struct Kept {
        int nTrack;
        DWORD dwId;
        LONG lStart, lEnd;
        bool operator==(const Kept& o) const { return nTrack == o.nTrack && dwId == o.dwId && lStart == o.lStart && lEnd == o.lEnd; }
    };
    auto KeyOf = [&](int r, const AudioRowItem& it) { return Kept{ p->rows[r].nTrack, AudEventGetId(it.pAudio), it.lStart, it.lEnd }; };
    std::vector<Kept> kept;
    for (int r = 0; r < (int)p->rows.size(); r++)
        for (const AudioRowItem& it : p->rows[r].items)
            if (AudioItemIsValid(it) && pEvents->IsEventSelected(it.pClip, it.nIndex, 0, NULL, NULL))
                kept.push_back(KeyOf(r, it));
    // A band without width has both edges on one sample and makes a single cut.
    LONG aCuts[2] = { lAnchorSample, lCurSample };
    for (int c = 0; c < (aCuts[1] != aCuts[0] ? 2 : 1); c++) {
        LONG t = aCuts[c];
        pEvents->SelectNone();
        BOOL bAny = FALSE;
        for (int r = nFirst; r < nEnd; r++)
            for (const AudioRowItem& it : p->rows[r].items)
                if (it.lStart < t && t < it.lEnd && AudioItemIsValid(it)) {
                    // The tests are strict, so an event that starts or ends exactly at t is left
                    // alone, as there is nothing on one side to split off.
                    pEvents->SelectRange(it.pClip, it.nIndex);
                    bAny = TRUE;
                }
        if (bAny)
            CutAndKeep(p, t, [&](int nTrack, const CEVENT& e) {
                const CAUDEVENT* pAud = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : nullptr;
                if (!pAud)
                    return false;
                // Built from the same four values as KeyOf, with a negative length counted as 0,
                // so that the two can be compared for equality.
                Kept k = { nTrack, AudEventGetId(pAud), AudEventGetStart(pAud), AudEventGetStart(pAud) + std::max(0L, (LONG)pAud->GETDURATION()) };
                return std::find(kept.begin(), kept.end(), k) != kept.end();
            });
        // The second cut must see what the first one made. An event from 0 to 1000 cut at 300 and
        // 700 needs the piece from 300 to 1000 in the rows before the cut at 700.
        RefreshAudioRows(p, -1);
    }
    // Events that were not cut match their old key and are selected again. A cut one has a new
    // start or end in each piece, so it stays unselected here.
    pEvents->SelectNone();
    for (int r = 0; r < (int)p->rows.size(); r++)
        for (const AudioRowItem& it : p->rows[r].items)
            if (AudioItemIsValid(it) && std::find(kept.begin(), kept.end(), KeyOf(r, it)) != kept.end())
                pEvents->SelectRange(it.pClip, it.nIndex);
}

void CAudSelectTool::EndDrag(UINT nKeys)
{
    CAudioView* p = m_pView;
    // Both values are exact samples: the snapped place from the last outline and the selection's
    // first start at the press.
    LONG lDelta = lDropSample - lSelFrom;
    int nRowDelta = AudioRowOfUnits(lCurV) - AudioRowOfUnits(lAnchorV);
    // A drag that ends where it began makes no command and so no undo step.
    if (lDelta == 0 && nRowDelta == 0)
        return;
    // Ctrl as it stands at the release decides between moving and copying, whatever it was at the
    // press.
    CAudDragCmd* pCmd = new (std::nothrow) CAudDragCmd(p, lDelta, nRowDelta, (nKeys & MK_CONTROL) != 0);
    if (!pCmd)
        return;
    if (!pCmd->Invoke(p->pSelection) || !AddToUndoHistory(pCmd))
        delete pCmd;
}

void CAudSelectTool::OnKey(HWND hwnd, UINT nKey, BOOL bDown, LPARAM lKeyData)
{
    (void)hwnd; (void)lKeyData;
    // The cursor changes on the key alone only while a block is held; a band has no copy form.
    if (nKey != VK_CONTROL || !bPressed || bBand || !m_pView || GetCapture() != m_pView->hwndClips)
        return;
    HCURSOR h = bDown ? hcurCopy : hcurMove;
    if (h && GetCursor() != h) {
        SetCursor(h);
        RefreshCursor();
    }
}

void CAudSelectTool::Cancel(HWND hwnd)
{
    (void)hwnd;
    CAudioView* p = m_pView;
    ClipCursor(NULL);
    if (!p)
        return;
    EraseDrawn();
    // The state is cleared before the capture is released, so that a Cancel brought on by the
    // release finds nothing held. No command is made, so the events stay where they were.
    BOOL bWas = bPressed;
    bBand = bDragging = bPressed = FALSE;
    if (bWas && GetCapture() == p->hwndClips)
        ReleaseCapture();
    SetToolCursor(this);
}
