// The wave picture cache over a fake audio event: one picture per event and
// width, replacement by the smallest reference count, the scratch entry for
// events wider than the screen, pictures not ready yet, and the rows that
// wait for them.
#include "trackviewtest.h"
#include "songviews/track/wavecache.h"
#include "orvaud.h"
#include "tarvek.h"
#include "core/selection.h"
#include "core/song.h"

namespace {

class CFakeEvent : public IWavePictureSource {
public:
    CFakeEvent(DWORD dwId, LONG lRefs, LONG lDuration) : m_dwId(dwId), m_lRefs(lRefs), m_lDuration(lDuration) {}
    DWORD GetId() override { return m_dwId; }
    LONG GetRefCount() override { return m_lRefs; }
    LONG GetDuration() override { return m_lDuration; }
    BOOL GetWavePicture(LONG, LONG, short* p, int nWidth, BOOL* pbPending) override
    {
        m_nCalls++;
        *pbPending = m_bPending;
        if (m_bFail) return FALSE;
        for (int i = 0; p && i < nWidth; i++) {
            p[2 * i] = (short)-(i + 1);
            p[2 * i + 1] = (short)(i + 1);
        }
        return TRUE;
    }
    DWORD m_dwId;
    LONG m_lRefs, m_lDuration;
    BOOL m_bPending = FALSE, m_bFail = FALSE;
    int m_nCalls = 0;
};

using WaveCache = TrackViewTest;

TEST_F(WaveCache, OnePicturePerEventAndWidthAndTheLeastUsedGoesFirst)
{
    CWavePictureCache cache;
    cache.m_nEntries = 4;
    ASSERT_TRUE(cache.Init(View(), 200));
    EXPECT_FALSE(cache.Init(View(), 200)) << "only once";
    CFakeEvent a(1, 5, 1000);
    const short* p = cache.Lookup(&a, 100, 0, 1000, 100);
    ASSERT_TRUE(p && p != WAVEPICTURE_PENDING);
    EXPECT_EQ(p[0], -1);
    EXPECT_EQ(a.m_nCalls, 1);
    // the same width again comes from the cache, from the column of lFrom
    p = cache.Lookup(&a, 100, 500, 1000, 50);
    EXPECT_EQ(a.m_nCalls, 1);
    EXPECT_EQ(p[0], -51);
    // another zoom is another entry
    cache.Lookup(&a, 60, 0, 1000, 60);
    EXPECT_EQ(a.m_nCalls, 2);
    CFakeEvent b(2, 1, 1000), c(3, 9, 1000), d(4, 7, 1000);
    cache.Lookup(&b, 100, 0, 1000, 100);
    cache.Lookup(&c, 100, 0, 1000, 100);
    // full: the entry with the smallest count (b's) makes room
    cache.Lookup(&d, 100, 0, 1000, 100);
    int nB = b.m_nCalls;
    cache.Lookup(&b, 100, 0, 1000, 100);
    EXPECT_EQ(b.m_nCalls, nB + 1) << "b was replaced";
    int nC = c.m_nCalls;
    cache.Lookup(&c, 100, 0, 1000, 100);
    EXPECT_EQ(c.m_nCalls, nC) << "c kept its picture";
}

TEST_F(WaveCache, WideEventsPendingPicturesAndFailuresAreNotCached)
{
    CWavePictureCache cache;
    cache.m_nEntries = 2;
    ASSERT_TRUE(cache.Init(View(), 100));
    CFakeEvent wide(1, 1, 100000);
    EXPECT_TRUE(cache.Lookup(&wide, 500, 0, 1000, 80));
    EXPECT_TRUE(cache.Lookup(&wide, 500, 0, 1000, 80));
    EXPECT_EQ(wide.m_nCalls, 2) << "the scratch entry keeps nothing";
    EXPECT_EQ(cache.Lookup(&wide, 500, 0, 1000, 101), nullptr) << "wider than the screen";
    CFakeEvent slow(2, 1, 1000);
    slow.m_bPending = TRUE;
    EXPECT_EQ(cache.Lookup(&slow, 50, 0, 1000, 50), WAVEPICTURE_PENDING);
    slow.m_bPending = FALSE;
    EXPECT_TRUE(cache.Lookup(&slow, 50, 0, 1000, 50) != WAVEPICTURE_PENDING);
    EXPECT_EQ(slow.m_nCalls, 2) << "a pending answer stored nothing";
    CFakeEvent bad(3, 1, 1000);
    bad.m_bFail = TRUE;
    EXPECT_EQ(cache.Lookup(&bad, 50, 0, 1000, 50), nullptr);
    // a zero-length event: no division, the first column
    CFakeEvent empty(4, 1, 0);
    const short* p = cache.Lookup(&empty, 10, 5, 0, 10);
    ASSERT_TRUE(p && p != WAVEPICTURE_PENDING);
    EXPECT_EQ(p[0], -1);
}

TEST_F(WaveCache, EntriesWithoutABufferAreSkipped)
{
    CWavePictureCache cache;
    cache.m_nEntries = 3;
    ASSERT_TRUE(cache.Init(View(), 100));
    // as after a failed allocation: entries 1 and 2 got no buffer
    for (int i : { 1, 2 }) {
        delete[] cache.m_pEntries[i].pPicture;
        cache.m_pEntries[i].pPicture = nullptr;
    }
    CFakeEvent a(1, 1, 100), b(2, 1, 100);
    EXPECT_TRUE(cache.Lookup(&a, 20, 0, 100, 20));
    EXPECT_TRUE(cache.Lookup(&b, 20, 0, 100, 20)) << "the one entry with a buffer is reused";
    EXPECT_EQ(cache.m_pEntries[3].dwId, 2u);
    EXPECT_EQ(cache.m_pEntries[1].dwId, 0u);
}

TEST_F(WaveCache, WaitingRowsArePaintedWhenTheEngineIsDone)
{
    CWavePictureCache& cache = View()->m_waveCache;
    cache.MarkRowWaiting(2);
    cache.MarkRowWaiting(2);
    EXPECT_EQ(cache.m_waitingRows.size(), 1u);
    EXPECT_TRUE(cache.m_bTimerRunning);
    UpdateWindow(View()->m_hwndClips);
    CFakeEvent busy(1, 1, 0);
    busy.m_bPending = TRUE;
    cache.OnTimer(&busy);
    EXPECT_TRUE(cache.m_bTimerRunning) << "still building";
    g_bPlaying = TRUE;
    cache.OnTimer(nullptr);
    EXPECT_TRUE(cache.m_bTimerRunning) << "not while playing";
    g_bPlaying = FALSE;
    cache.OnTimer(nullptr);
    EXPECT_FALSE(cache.m_bTimerRunning);
    EXPECT_TRUE(cache.m_waitingRows.empty());
    RECT rc;
    ASSERT_TRUE(GetUpdateRect(View()->m_hwndClips, &rc, FALSE));
    EXPECT_EQ(rc.top, View()->m_cyRuler + 2 * TrackViewRowHeight(View()));
    EXPECT_EQ(rc.bottom, View()->m_cyRuler + 3 * TrackViewRowHeight(View()));
}

CFakeEvent* s_pHookEvent;

IWavePictureSource* FakeHook(const CEVENT&)
{
    return s_pHookEvent;
}

// An audio clip in the pane: its waveform, checkerboard bars while playing, and
// the picture once the engine is done.
TEST_F(WaveCache, AudioEventsShowTheirPictureOrABarWhilePlaying)
{
    View()->m_nTimebase = (WORD)g_pSeq->m_nTimebase;
    View()->m_lTimeOrigin = 0;
    View()->m_nZoomY = 4;
    View()->m_nZoomX = 20;
    View()->m_bDrawClipContents = 1;
    CTRACK* pTrack = CTRACK::CREATE(g_pSeq, 0);
    CSTREAM* pClip = CSTREAM::CREATE(pTrack);
    CEVENT e(EVK_AUDIO);
    e.SETTIME(0);
    pClip->APPEND(e);
    CEVENT end(EVK_NOTE);                       // the clip reaches past the audio
    end.SETTIME(8 * g_pSeq->m_nTimebase);
    pClip->APPEND(end);
    CFakeEvent wave(7, 1, SelTickToSample(g_pSeq, 4 * g_pSeq->m_nTimebase));
    s_pHookEvent = &wave;
    SetWavePictureHook(FakeHook);
    SetForegroundWindow(m_frame->hwnd());
    RedrawWindow(View()->m_hwndClips, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GE(wave.m_nCalls, 1) << "the picture was asked for";
    EXPECT_EQ(View()->m_waveCache.m_waitingRows.size(), 0u);
    // while playing: no picture asked for, a bar, the row waits
    wave.m_nCalls = 0;
    g_bPlaying = TRUE;
    RedrawWindow(View()->m_hwndClips, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(wave.m_nCalls, 0);
    EXPECT_EQ(View()->m_waveCache.m_waitingRows.size(), 1u);
    g_bPlaying = FALSE;
    View()->m_waveCache.OnTimer(nullptr);
    EXPECT_TRUE(View()->m_waveCache.m_waitingRows.empty());
    // a picture still being built leaves the row waiting
    View()->m_nZoomX = 10;                      // another width: another picture
    wave.m_bPending = TRUE;
    RedrawWindow(View()->m_hwndClips, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(View()->m_waveCache.m_waitingRows.size(), 1u);
    SetWavePictureHook(nullptr);
    s_pHookEvent = nullptr;
    View()->m_waveCache.OnTimer(nullptr);
}

} // namespace

namespace {

// Without a hook the cache asks the audio engine for its own pictures.
TEST(WavePictureSource, AudioEventsGiveTheEnginesPictures)
{
    SetWavePictureHook(nullptr);
    CEVENT note(EVK_NOTE);
    EXPECT_EQ(GetWavePictureHook()(note), nullptr);
    CAUDEVENT* pAud = CAUDEVENT::CREATE();
    ASSERT_TRUE(pAud);
    ASSERT_TRUE(pAud->INSERTSILENCE(0, 4800));
    CEVENT e(pAud);
    IWavePictureSource* p = GetWavePictureHook()(e);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetDuration(), 4800);
    EXPECT_NE(p->GetId(), 0u);
    short asPicture[2 * 8];
    for (short& s : asPicture) s = 99;
    BOOL bPending = TRUE;
    ASSERT_TRUE(p->GetWavePicture(0, 4800, asPicture, 8, &bPending));
    EXPECT_FALSE(bPending);
    for (short s : asPicture) EXPECT_EQ(s, 0) << "silence";
}

} // namespace
