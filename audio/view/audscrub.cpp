// The Audio view's scrub tool: while the left button is held the audio under
// the pointer plays through the engine's scrubbing, the row under the pointer
// alone, or every row from the time ruler; the release moves Now there and
// selects the event under it.
#include "audio/view/audtools.h"
#include <algorithm>
#include "tarvek.h"
#include "orvaud.h"
#include "orvutil.h"
#include "core/song.h"
#include "shell/helpers/services.h"
#include "audio/view/audselection.h"
#include "audio/view/audselecttool.h"
#include "audio/meters/audmeters.h"

CAudScrubTool::CAudScrubTool() : CAudTool(LoadCursor(GetModuleHandle(NULL), "SCRUB")), scrubTracks(16) {}

CAudScrubTool::~CAudScrubTool()
{
    // Scrubbing ends first, so the transport is given pSavedTracks back before the tracks it was
    // playing are deleted.
    EndScrubbing();
    FreeTracks();
}

// One engine track per row, numbered by the row, so the row heard is always
// the row under the pointer (rows without audio get an empty one).
BOOL CAudScrubTool::Attach(CAudioView* p)
{
    m_pView = p;
    FreeTracks();
    for (size_t r = 0; r < p->rows.size(); r++) {
        const AudioTrackRow& row = p->rows[r];
        CAUDTRACK* pTrack = new (std::nothrow) CAUDTRACK;
        if (!pTrack)
            return FALSE;
        // The array owns a track only once SETAT succeeds, so a refused one is deleted here. After
        // a later failure the tracks already stored stay in the array for the next FreeTracks.
        if (!scrubTracks.SETAT((int)r, pTrack)) {
            delete pTrack;
            return FALSE;
        }
        CTRACK* pSong = nullptr;
        // A row whose song track cannot be found gets port 0, which takes the -1 branch below like
        // every port that is not negative.
        int nPort = g_pSeq && g_pSeq->m_tracks.LOOKUP(row.nTrack, &pSong) && pSong ? pSong->m_nPort : 0;
        pTrack->SETOUTPUTCHANNEL(nPort < 0 ? CTHEOUTPORTS::GETAUDIOOUTCHAN(nPort) : -1);
        // A rebuild in mid-scrub must keep what is being heard: with bInRuler nothing is muted,
        // otherwise every row but nSoloRow. Outside a scrub the tracks start unmuted, and the next
        // press sets them.
        AudTrackSetMute(pTrack, bScrubbing ? !bInRuler && (int)r != nSoloRow : FALSE);
        for (const AudioRowItem& it : row.items) {
            if (!AudioItemIsValid(it))
                continue;
            AudEventSetStart(it.pAudio, it.lStart);
            if (!pTrack->ADD(it.pAudio))
                return FALSE;
        }
    }
    // rebuilt while scrubbing: the transport takes the new tracks
    if (bScrubbing)
        CAUDTRANSPORT::SETTRACKS(&scrubTracks);
    return TRUE;
}

void CAudScrubTool::Detach()
{
    // the transport never holds tracks that are gone
    if (CAUDTRANSPORT::GETTRACKS() == &scrubTracks)
        CAUDTRANSPORT::SETTRACKS(pSavedTracks);
    FreeTracks();
}

void CAudScrubTool::FreeTracks()
{
    // GETAT walks by position, while LOOKUP in TrackOfRow finds by row number. The array is
    // emptied after the loop so that no deleted pointer can be found or freed again.
    for (int i = 0; i < scrubTracks.GETCOUNT(); i++) {
        CAUDTRACK* pTrack = nullptr;
        if (scrubTracks.GETAT(i, NULL, &pTrack))
            delete pTrack;
    }
    scrubTracks.REMOVEALL();
}

CAUDTRACK* CAudScrubTool::TrackOfRow(int nRow) const
{
    CAUDTRACK* pTrack = nullptr;
    // A row of -1, which nSoloRow uses for none, gives null, so callers can pass it unchecked.
    return nRow >= 0 && scrubTracks.LOOKUP(nRow, &pTrack) ? pTrack : nullptr;
}

void CAudScrubTool::MuteAll(BOOL bMute)
{
    for (int i = 0; i < scrubTracks.GETCOUNT(); i++) {
        CAUDTRACK* pTrack = nullptr;
        if (scrubTracks.GETAT(i, NULL, &pTrack) && pTrack)
            AudTrackSetMute(pTrack, bMute);
    }
}

void CAudScrubTool::OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys)
{
    (void)bDouble;
    CAudioView* p = m_pView;
    // A scrub takes over the engine's transport, so it is refused while that is playing or
    // recording, and during another scrub.
    if (!p || bScrubbing || (hwnd != p->hwndClips && hwnd != p->hwndRuler) || g_bPlaying ||
        CAUDTRANSPORT::ISRECORDING() || CTRANSPORT::ISRECORDING())
        return;
    EnableAudioMeterTest(TRUE);
    pSavedTracks = CAUDTRANSPORT::GETTRACKS();
    CAUDTRANSPORT::SETTRACKS(&scrubTracks);
    CAUDTRANSPORT::ENABLESCRUBBING(TRUE);
    bScrubbing = TRUE;
    p->bScrubbing = TRUE;
    hwndPane = hwnd;
    bInRuler = hwnd == p->hwndRuler;
    // From the ruler the pointer is held at the ruler's height but may travel the full width of
    // the screen.
    if (bInRuler) {
        RECT rc;
        GetWindowRect(hwnd, &rc);
        rc.left = 0;
        rc.right = GetSystemMetrics(SM_CXSCREEN);
        ClipCursor(&rc);
    }
    // From the clips pane every row starts silent; with nSoloRow at -1 the direct OnMouseMove call
    // below then unmutes the row under the pointer and starts the sound without waiting for a
    // movement.
    MuteAll(!bInRuler);
    SetCapture(hwnd);
    SetTimer(p->m_hwnd, 1, 50, NULL);
    nSoloRow = -1;
    OnMouseMove(hwnd, x, y, nKeys);
}

void CAudScrubTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeys)
{
    (void)nKeys;
    CAudioView* p = m_pView;
    if (!p || !bScrubbing || hwnd != hwndPane)
        return;
    SetToolCursor(this);
    // leaving the clips pane upwards hears every row, coming back the row alone
    if (hwnd == p->hwndClips && p->vScale.lOrigin == 0 && (y < 0) != (bInRuler != FALSE)) {
        // This applies only with the top row in view. At y = -3 all rows are unmuted and bInRuler
        // turns on; back at y = 5 all are muted again, and nSoloRow = -1 makes the code below
        // unmute the pointed row.
        MuteAll(bInRuler);
        bInRuler = !bInRuler;
        nSoloRow = -1;
    }
    // Scrolling goes before the conversions below, since they depend on the origins and on x and
    // y, whose addresses it is given.
    BOOL bScrolled = hwnd == p->hwndClips && AudioAutoScroll(p, &y, &x);
    if (!bInRuler) {
        LONG v = PixelsToSamples(y, p->vScale);
        // With 32768 units per row, v = 70000 is row 2. The test for v >= 0 is needed because
        // division truncates towards zero and would put a point just above the rows in row 0.
        int nRow = v >= 0 && v / AUDIO_ROW_UNITS < (LONG)p->rows.size() ? (int)(v / AUDIO_ROW_UNITS) : -1;
        if (nRow != nSoloRow) {
            if (CAUDTRACK* pOld = TrackOfRow(nSoloRow))
                AudTrackSetMute(pOld, TRUE);
            nSoloRow = nRow;
            if (CAUDTRACK* pNew = TrackOfRow(nSoloRow))
                AudTrackSetMute(pNew, FALSE);
        }
    }
    CAUDTRANSPORT::SCRUBTO(PixelsToSamples(std::max(x, 0), p->hScale));
    CAUDTRANSPORT::PUMPDATA();
    if (bScrolled)
        GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, NULL, 100);
}

void CAudScrubTool::OnTimer(HWND hwnd, UINT nId)
{
    (void)hwnd;
    if (nId != 1 || !bScrubbing || !m_pView)
        return;
    // The timer keeps the engine fed while the mouse rests; the line follows the transport's
    // position, not the pointer.
    CAUDTRANSPORT::PUMPDATA();
    DrawAudioNowLine(m_pView, CAUDTRANSPORT::GETPOSITION(), TRUE);
}

// scrubbing off and everything as it was before; the row-redraw timer shares
// id 1, so it is set again when rows are waiting
BOOL CAudScrubTool::EndScrubbing()
{
    if (!bScrubbing)
        return FALSE;
    // The flag drops first, so a call that comes back here while the capture is released returns
    // FALSE at once.
    bScrubbing = FALSE;
    CAudioView* p = m_pView;
    CAUDTRANSPORT::ENABLESCRUBBING(FALSE);
    if (CAUDTRANSPORT::GETTRACKS() == &scrubTracks)
        CAUDTRANSPORT::SETTRACKS(pSavedTracks);
    pSavedTracks = nullptr;
    if (p) {
        KillTimer(p->m_hwnd, 1);
        if (p->bRedrawTimer)
            SetTimer(p->m_hwnd, 1, 200, NULL);
        p->bScrubbing = FALSE;
    }
    if (hwndPane && GetCapture() == hwndPane)
        ReleaseCapture();
    // hwndPane tells where the press was. bInRuler would not do, because it also turns on when the
    // pointer leaves the clips pane upwards.
    if (p && hwndPane == p->hwndRuler)
        ClipCursor(NULL);
    hwndPane = NULL;
    return TRUE;
}

void CAudScrubTool::Cancel(HWND hwnd)
{
    (void)hwnd;
    EndScrubbing();
}

void CAudScrubTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeys)
{
    (void)nKeys;
    CAudioView* p = m_pView;
    // EndScrubbing returns FALSE when no scrub was running, so a stray release neither moves Now
    // nor changes the selection.
    if (!EndScrubbing() || !p)
        return;
    if (!g_bPlaying && !CTRANSPORT::ISRECORDING() && g_pSeq) {
        LONG t = PixelsToSamples(std::max(x, 0), p->hScale);
        p->bSkipNowUpdate = FALSE;
        DrawAudioNowLine(p, SnapSampleTime(p, t), TRUE);
        p->bSkipNowUpdate = TRUE;
        LONG lTicks = SampleToSnappedTicks(p, t);
        if (lTicks != g_pSeq->m_lNow) {
            CPAUSER pause(g_pSeq);
            g_pSeq->SETNOW(lTicks);
        } else {
            p->bSkipNowUpdate = FALSE;
        }
    }
    if (hwnd != p->hwndClips || !p->pSelection)
        return;
    AudioHit hit;
    if (!AudioHitTest(p, x, y, &hit))
        return;
    const AudioRowItem& it = p->rows[hit.nRow].items[hit.nItem];
    CAudSelection* pSel = p->pSelection;
    InvalidateAudioSelection(p);
    pSel->SelectNone();
    // In event mode the event itself is selected; in time mode its start and end become the range,
    // on its row's track alone.
    if (!pSel->bTimeSelect) {
        pSel->pEvents->SelectRange(it.pClip, it.nIndex);
    } else {
        pSel->pTime->SetSelFrom(it.lStart);
        pSel->pTime->SetSelThru(it.lEnd);
        pSel->pTime->SelectTrack(p->rows[hit.nRow].nTrack, TRUE);
    }
    InvalidateAudioSelection(p);
    UpdateFromThruDisplay();
}
