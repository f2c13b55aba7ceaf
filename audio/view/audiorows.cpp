// The Audio view's rows: the audio events of each shown track sorted by start
// sample, the extents they give the scales, the snap times and hit testing.
#include "audio/view/audioview.h"
#include <algorithm>
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "app/commands/menus.h"
#include "audio/view/audselection.h"

// Refills one row from the track's clips. FALSE means a missing clip or a failed AddStream; the
// items gathered up to then stay in the row.
static BOOL FillAudioTrackRow(CAudioView* p, AudioTrackRow* pRow, CTRACK* pTrack)
{
    CAudioEventSelection* pEvents = p->pSelection ? p->pSelection->pEvents : nullptr;
    pRow->items.clear();
    pRow->pActiveClip = nullptr;
    // A copy of the start times for the search. Both vectors take their insert at the same index,
    // or the order of the items would break.
    std::vector<LONG> starts;
    for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
        CSTREAM* pClip = pTrack->m_streams[c];
        if (!pClip)
            return FALSE;
        // every clip of a shown track can have its audio selected
        if (pEvents && pEvents->FindStream(pClip) < 0 && !pEvents->AddStream(pClip, NULL))
            return FALSE;
        for (int i = 0; i < pClip->GETCOUNT(); i++) {
            const CEVENT& e = pClip->GETAT(i);
            CAUDEVENT* pAud = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : nullptr;
            if (!pAud)
                continue;
            LONG s = e.GETSAMPLETIME(g_pSeq) - AudEventGetTickOffset(pAud);
            LONG lEnd = s + std::max(0L, (LONG)pAud->GETDURATION());
            int p = FindRowIndex(starts.data(), (int)starts.size(), TRUE, s);
            if (p < 0) p = 0;
            pRow->items.insert(pRow->items.begin() + p, AudioRowItem{ pClip, i, pAud, s, lEnd });
            starts.insert(starts.begin() + p, s);
            // The first clip with an audio event is the active one until a hit test switches it.
            if (!pRow->pActiveClip)
                pRow->pActiveClip = pClip;
        }
    }
    return TRUE;
}

// After an edit a stored index may point at another event or past the end; comparing with pAudio
// finds this out. pClip is called here, so the clip itself must still exist.
BOOL AudioItemIsValid(const AudioRowItem& it)
{
    if (!it.pClip || it.nIndex < 0 || it.nIndex >= it.pClip->GETCOUNT())
        return FALSE;
    const CEVENT& e = it.pClip->GETAT(it.nIndex);
    return e.GETKIND() == EVK_AUDIO && e.GETAUDEVENT() == it.pAudio;
}

int AudioRowOfTrack(const CAudioView* p, int nTrack)
{
    for (size_t r = 0; r < p->rows.size(); r++)
        if (p->rows[r].nTrack == nTrack)
            return (int)r;
    return -1;
}

static void CollectAudioSnapTimes(CAudioView* p)
{
    p->snapTimes.clear();
    for (const auto& row : p->rows)
        for (const auto& it : row.items) {
            p->snapTimes.push_back(it.lStart);
            p->snapTimes.push_back(it.lEnd);
        }
    // SnapToNearestTime gets ascending times without repeats: events 0 to 100 and 100 to 250 give
    // 0, 100, 250.
    std::sort(p->snapTimes.begin(), p->snapTimes.end());
    p->snapTimes.erase(std::unique(p->snapTimes.begin(), p->snapTimes.end()), p->snapTimes.end());
}

static void SetAudioCaption(CAudioView* p)
{
    if (!p->m_hwnd)
        return;
    // only a new text: the frame's title of a maximised view repaints on every change
    char sz[256], szOld[256] = "";
    FormatViewCaption(sz, sizeof sz, GetMenuItemText(572), p->shownTracks.size() == 1 ? p->shownTracks[0] : -1);
    GetWindowText(p->m_hwnd, szOld, sizeof szOld);
    if (lstrcmp(sz, szOld))
        SetWindowText(p->m_hwnd, sz);
}

// Refills the row of nTrack, or rebuilds all rows when nTrack is negative or not shown, then
// brings extents, scroll bars, cache and caption into line. The tool is detached meanwhile and
// attached at the end, so it does not act on items being replaced.
BOOL RefreshAudioRows(CAudioView* p, int nTrack)
{
    if (p->pTool)
        p->pTool->Detach();
    BOOL bOk = TRUE;
    if (nTrack < 0 || AudioRowOfTrack(p, nTrack) < 0) {
        p->rows.clear();
        // a rebuild starts with nothing selected and no per-clip selections
        if (CAudioEventSelection* pEvents = p->pSelection ? p->pSelection->pEvents : nullptr) {
            p->pSelection->SelectNone();
            // Removes from the front until the list is empty. A refused removal ends the loop,
            // which would otherwise spin on the same stream.
            while (pEvents->GetStreamCount() > 0 && pEvents->GetStream(0)->GetClip())
                if (!pEvents->RemoveStream(pEvents->GetStream(0)->GetClip()))
                    break;
        }
        for (int n : p->shownTracks) {
            CTRACK* pTrack = nullptr;
            if (!g_pSeq || !g_pSeq->m_tracks.LOOKUP(n, &pTrack) || !pTrack)
                continue;
            AudioTrackRow row;
            row.nTrack = n;
            // The fill stands before &&, so one failed track does not keep the following ones from
            // being filled.
            bOk = FillAudioTrackRow(p, &row, pTrack) && bOk;
            p->rows.push_back(std::move(row));
        }
    } else {
        int r = AudioRowOfTrack(p, nTrack);
        CTRACK* pTrack = nullptr;
        if (g_pSeq && g_pSeq->m_tracks.LOOKUP(nTrack, &pTrack) && pTrack)
            bOk = FillAudioTrackRow(p, &p->rows[r], pTrack);
        else
            p->rows[r].items.clear();
    }
    CollectAudioSnapTimes(p);
    LONG lLastEnd = 0;
    for (const auto& row : p->rows)
        for (const auto& it : row.items)
            lLastEnd = std::max(lLastEnd, it.lEnd);
    p->hScale.lExtent = AudioExtentFor(p->lNowSample, lLastEnd);
    // At least one row, so that an empty view does not get a vertical extent of 0.
    int nRows = std::max(1, (int)p->rows.size());
    p->vScale.lExtent = nRows * (LONG)AUDIO_ROW_UNITS;
    p->vScale.nMinExtentPx = 16 * nRows;
    UpdateScaleScrollBar(p, FALSE);
    UpdateScaleScrollBar(p, TRUE);
    // Cached pictures may belong to events that have just changed.
    FlushWavePictureCache(&p->cache);
    SetAudioCaption(p);
    if (p->hwndClips)
        InvalidateRect(p->hwndClips, NULL, TRUE);
    if (p->hwndTrackPane)
        InvalidateRect(p->hwndTrackPane, NULL, TRUE);
    if (p->pTool)
        p->pTool->Attach(p);
    return bOk;
}

int AudioRowTop(const CAudioView* p, int nRow)
{
    return SamplesToPixels((LONG)nRow * AUDIO_ROW_UNITS, p->vScale);
}

void AudioEventRect(const CAudioView* p, RECT* prc, const AudioRowItem& it, int nRow)
{
    RECT rcClient = { 0, 0, 0, 0 };
    if (p->hwndClips)
        GetClientRect(p->hwndClips, &rcClient);
    int W = rcClient.right, H = rcClient.bottom;
    // Held to one pane size beyond the edges, so a long event at high zoom gives no extreme
    // coordinates: in a pane 800 wide, left is at least -800 and right at most 1600.
    prc->left = std::max(-W, SamplesToPixels(it.lStart, p->hScale));
    prc->right = std::min(2 * W, SamplesToPixels(it.lEnd, p->hScale));
    prc->top = std::max(-H, AudioRowTop(p, nRow));
    prc->bottom = std::min(2 * H, AudioRowTop(p, nRow + 1));
}

BOOL AudioHitTest(CAudioView* p, int x, int y, AudioHit* pHit)
{
    return AudioHitTestEx(p, x, y, TRUE, pHit);
}

BOOL AudioHitTestEx(CAudioView* p, int x, int y, BOOL bSwitch, AudioHit* pHit)
{
    *pHit = AudioHit();
    LONG t = PixelsToSamples(x, p->hScale);
    LONG v = PixelsToSamples(y, p->vScale);
    // Must come before the division, which rounds towards 0 and would turn a small negative v into
    // row 0.
    if (v < 0)
        return FALSE;
    int r = v / AUDIO_ROW_UNITS;
    if (r >= (int)p->rows.size())
        return FALSE;
    const AudioTrackRow& row = p->rows[r];
    std::vector<LONG> starts;
    starts.reserve(row.items.size());
    for (const auto& it : row.items)
        starts.push_back(it.lStart);
    // Goes backwards from the later starts, because PaintAudioClips draws in list order and later
    // items lie on top. It may go on to the first item, as an early long event can still cover t:
    // with 0 to 1000 and 200 to 300, t = 500 passes over the second and hits the first.
    for (int i = FindRowIndex(starts.data(), (int)starts.size(), TRUE, t) - 1; i >= 0; i--) {
        const AudioRowItem& it = row.items[i];
        if (it.lStart <= t && t < it.lEnd && AudioItemIsValid(it)) {
            pHit->nRow = r;
            pHit->nItem = i;
            if (bSwitch && row.pActiveClip != it.pClip) {
                p->rows[r].pActiveClip = it.pClip;
                if (p->hwndClips) InvalidateRect(p->hwndClips, NULL, FALSE);
            }
            AudioEventRect(p, &pHit->rc, it, r);
            pHit->nZone = AudioHitZone(pHit->rc.left, pHit->rc.top, pHit->rc.right, pHit->rc.bottom, x, y,
                                       p->sizeM.cx, p->sizeM.cy, p->cyKnob);
            return TRUE;
        }
    }
    return FALSE;
}
