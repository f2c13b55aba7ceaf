// Tempo, meter/key and marker maps: conversions with changes in them.
#include <gtest/gtest.h>
#include "tarvek_testutil.h"

namespace {

// 120 ppq; 4/4 from measure 1, 3/4 from 3, 6/8 from 5 (times 0, 960, 1680)
static CSEQ* MeterSong()
{
    CSEQ* s = CSEQ::CREATE();
    // The beat value is a power of two, so 2 is a quarter and 3 an eighth. The time is passed as 0
    // and worked out from the measure: two measures of 480 ticks put this entry at 960, and two of
    // 360 put the next at 1680.
    s->m_meterMap.ADD(CMETERKEY{3, 3, 2, 2, 0});
    s->m_meterMap.ADD(CMETERKEY{5, 6, 3, -3, 0});
    return s;
}

TEST(TarvekMeter, TickToMbtAndBack)
{
    CSEQ* s = MeterSong();
    const CMETERMAP& m = s->m_meterMap;
    // Rows sit on both sides of each change. Tick 1745 is 65 past the start of measure 5, and an
    // eighth is 60 ticks, so it reads as beat 2, tick 5.
    static const struct { LONG t; int m, b, k; } s_a[] = {
        {0, 1, 1, 0}, {479, 1, 4, 119}, {480, 2, 1, 0}, {960, 3, 1, 0}, {1319, 3, 3, 119},
        {1320, 4, 1, 0}, {1680, 5, 1, 0}, {1745, 5, 2, 5}, {2040, 6, 1, 0}, {2041, 6, 1, 1},
    };
    for (const auto& c : s_a) {
        int mm, b, k;
        m.TICK2MBT(c.t, &mm, &b, &k);
        EXPECT_EQ(mm, c.m) << c.t;
        EXPECT_EQ(b, c.b) << c.t;
        EXPECT_EQ(k, c.k) << c.t;
        EXPECT_EQ(m.MBT2TICK(c.m, c.b, c.k), c.t);
        EXPECT_EQ(m.TICK2MEAS(c.t), c.m);
    }
    // Measure 2 starts at 480 and four more beats of 120 reach 960, the start of measure 3.
    EXPECT_EQ(m.MBT2TICK(2, 5, 0), 960);        // beats past the measure run on
    EXPECT_EQ(m.MBT2TICK(2, 1, 0), 480);        // the length of the first measure
    // An entry takes effect on its own tick: 1000 is past the change at 960 and gets its key, 959
    // still has the first one.
    EXPECT_EQ(m.GETAT(m.INDEXFORTIME(1000)).m_cKey, 2);
    EXPECT_EQ(m.GETAT(m.INDEXFORTIME(959)).m_cKey, 0);
    CSEQ::DESTROY(s);
}

TEST(TarvekMeter, NextAndPreviousMeasureAndBeat)
{
    CSEQ* s = MeterSong();
    const CMETERMAP& m = s->m_meterMap;
    // Next is strictly later and previous strictly earlier, with 0 as the floor. Inside a measure,
    // previous means its own start: 481 goes to 480, while 480 goes to 0. At 1680 the two
    // directions use different meters: one eighth forward to 1740, one quarter back to 1560.
    static const struct { LONG t, nextMeas, prevMeas, nextBeat, prevBeat; } s_a[] = {
        {0, 480, 0, 120, 0},
        {119, 480, 0, 120, 0},
        {480, 960, 0, 600, 360},
        {481, 960, 480, 600, 480},
        {1000, 1320, 960, 1080, 960},
        {1319, 1320, 960, 1320, 1200},
        {1680, 2040, 1320, 1740, 1560},
        {1681, 2040, 1680, 1740, 1680},
    };
    for (const auto& c : s_a) {
        EXPECT_EQ(m.TICKNEXTMEAS(c.t), c.nextMeas) << c.t;
        EXPECT_EQ(m.TICKPREVMEAS(c.t), c.prevMeas) << c.t;
        EXPECT_EQ(m.TICKNEXTBEAT(c.t), c.nextBeat) << c.t;
        EXPECT_EQ(m.TICKPREVBEAT(c.t), c.prevBeat) << c.t;
    }
    CSEQ::DESTROY(s);
}

TEST(TarvekMeter, TextForms)
{
    CSEQ* s = MeterSong();
    char sz[32];
    s->m_meterMap.TICK2MBTSTR(1745, sz);
    EXPECT_STREQ(sz, "5:02:005");
    // Missing fields are filled from the right end, beat as 1 and tick as 0, so "7" is the start
    // of measure 7. Outer spaces and a negative tick are accepted; a fourth field is not.
    static const struct { const char* psz; BOOL bOk; int m, b, k; } s_a[] = {
        {"5:02:005", TRUE, 5, 2, 5}, {"7", TRUE, 7, 1, 0}, {"3:2", TRUE, 3, 2, 0}, {" 12:1:-30 ", TRUE, 12, 1, -30},
        {"", FALSE, 0, 0, 0}, {"a:1:0", FALSE, 0, 0, 0}, {"1:2:3:4", FALSE, 0, 0, 0},
    };
    for (const auto& c : s_a) {
        int m = 0, b = 0, k = 0;
        EXPECT_EQ(s->m_meterMap.MBTSTR2MBT(c.psz, &m, &b, &k), c.bOk) << c.psz;
        if (c.bOk) { EXPECT_EQ(m, c.m); EXPECT_EQ(b, c.b); EXPECT_EQ(k, c.k); }
    }
    CSEQ::DESTROY(s);
}

TEST(TarvekMeter, EntryZeroStaysAndValuesAreBounded)
{
    CSEQ* s = MeterSong();
    CMETERMAP& m = s->m_meterMap;
    // The first entry can't be removed, so the map has a meter from tick 0 on.
    EXPECT_FALSE(m.REMOVEAT(0));
    // Beats 0 becomes 1, beat value 9 becomes 6 and key 12 becomes 7. The count stays 3, because
    // an entry for the same measure replaces the old one.
    ASSERT_TRUE(m.ADD(CMETERKEY{3, 0, 9, 12, 0}));       // replaces measure 3, bounded
    EXPECT_EQ(m.GETCOUNT(), 3);
    CMETERKEY k = m.GETAT(1);
    EXPECT_EQ(k.m_bBeats, 1);
    EXPECT_EQ(k.m_bBeatValue, 6);
    EXPECT_EQ(k.m_cKey, 7);
    // A 64th at 120 ppq is 480 / 64 = 7.5 ticks, cut to 7, so the entry for measure 5 moves from
    // 1680 to 974.
    EXPECT_EQ(m.GETAT(2).m_lTime, 960 + 2 * 7);          // two measures of one 64th (7 ticks)
    // GETAT gives a copy here, so the change reaches the map through SETAT. The entry then sorts
    // to index 1, and its time is recomputed as one 4/4 measure, 480. An index held from before
    // such an edit may name another entry.
    CMETERKEY moved = m.GETAT(2);
    moved.m_nMeasure = 2;                                // before measure 3: re-sorted
    ASSERT_TRUE(m.SETAT(2, moved, TRUE));
    EXPECT_EQ(m.GETAT(1).m_nMeasure, 2);
    EXPECT_EQ(m.GETAT(1).m_lTime, 480);
    CSEQ::DESTROY(s);
}

// 120 ppq: 120 bpm to tick 480 (2 s), then 60 bpm
static CSEQ* TempoSong()
{
    CSEQ* s = CSEQ::CREATE();
    // Tempos are stored in hundredths of a beat per minute, so 6000 is 60 bpm.
    s->m_pTempoMap->ADD(CTEMPO{480, 6000});
    return s;
}

TEST(TarvekTempo, TicksAndSamples)
{
    CSEQ* s = TempoSong();
    const CTEMPOMAP* m = s->m_pTempoMap;
    // At 120 bpm a second is 240 ticks, so tick 480 is 2 s or 88200 samples. The 60 ticks up to
    // 540 run at 60 bpm and take half a second, another 22050. The values divide evenly, so both
    // directions can be compared exactly.
    static const struct { LONG t; LONG s44; } s_a[] = {
        {0, 0}, {240, 44100}, {480, 88200}, {540, 110250}, {600, 132300},
    };
    for (const auto& c : s_a) {
        EXPECT_EQ(m->TICK2SAMPLE(c.t, 44100), c.s44) << c.t;
        EXPECT_EQ(m->SAMPLE2TICK(c.s44, 44100), c.t) << c.t;
    }
    EXPECT_EQ(m->TICK2SAMPLE(600, 48000), 144000);
    // Samples before the start are held at tick 0.
    EXPECT_EQ(m->SAMPLE2TICK(-5, 44100), 0);
    EXPECT_EQ(m->INDEXFORTIME(479), 0);
    EXPECT_EQ(m->INDEXFORTIME(480), 1);
    CSEQ::DESTROY(s);
}

TEST(TarvekTempo, FramesInEachSmpteFormat)
{
    CSEQ* s = TempoSong();
    CTEMPOMAP* m = s->m_pTempoMap;
    // Tick 600 is 3 s in this song. At 29.97 frames a second that is 89.91 frames, and the count
    // is cut to 89, not rounded.
    static const struct { int nFmt; int nFps100; LONG t; LONG lFrame; } s_a[] = {
        {SMPTE_24, 2400, 600, 72}, {SMPTE_25, 2500, 600, 75}, {SMPTE_30, 3000, 600, 90},
        {SMPTE_30DROP, 2997, 600, 89}, {SMPTE_30, 3000, 0, 0},
    };
    for (const auto& c : s_a) {
        m->SETSMPTEFORMAT(c.nFmt);
        EXPECT_EQ(m->GETFPS100(), c.nFps100);
        EXPECT_EQ(m->TICK2FRAME(c.t), c.lFrame) << c.nFmt;
    }
    m->SETSMPTEFORMAT(SMPTE_25);
    // A frame at 25 a second is 40 ms, or 9.6 ticks at 120 bpm. Round mode 0 goes down to 9, 1 to
    // the nearest, 10, and 2 up to 10. Two frames are 19.2 ticks, which separates nearest, 19,
    // from up, 20. A negative frame gives tick 0.
    static const struct { LONG f; int nRound; LONG t; } s_aBack[] = {
        {1, 0, 9}, {1, 1, 10}, {1, 2, 10}, {2, 0, 19}, {2, 1, 19}, {2, 2, 20}, {75, 1, 600}, {-3, 1, 0},
    };
    for (const auto& c : s_aBack) EXPECT_EQ(m->FRAME2TICK(c.f, c.nRound), c.t) << c.f << " " << c.nRound;
    m->SETSMPTEFORMAT(SMPTE_30);
    // The offset is a count of frames: 108000 at 30 a second is one hour. It is added when a tick
    // becomes a label and taken off on the way back, so frame 108090 is 90 frames into the song,
    // which is 3 s or tick 600.
    m->SETFRAMEOFFSET(108000);
    char sz[16];
    m->TICK2HMSFSTR(0, sz);
    EXPECT_STREQ(sz, "01:00:00:00");
    m->TICK2HMSFSTR(600, sz);
    EXPECT_STREQ(sz, "01:00:03:00");
    EXPECT_EQ(m->FRAME2TICK(108090, 1), 600);
    CSEQ::DESTROY(s);
}

TEST(TarvekTempo, DropFrameLabels)
{
    CSEQ* s = CSEQ::CREATE();
    CTEMPOMAP* m = s->m_pTempoMap;
    m->SETSMPTEFORMAT(SMPTE_30DROP);
    // Drop frame skips labels 00 and 01 at each minute except every tenth, so frame 1800 is
    // labelled 0:01:00:02. Ten minutes are 18000 - 9 * 2 = 17982 frames, and an hour is six times
    // that, 107892. No frame is lost, so each label must convert back to its frame.
    static const struct { LONG f; HMSF x; } s_a[] = {
        {0, {0, 0, 0, 0}}, {1799, {0, 0, 59, 29}}, {1800, {0, 1, 0, 2}}, {17981, {0, 9, 59, 29}},
        {17982, {0, 10, 0, 0}}, {107892, {1, 0, 0, 0}},
    };
    for (const auto& c : s_a) {
        HMSF x;
        m->FRAME2HMSF(c.f, &x);
        EXPECT_EQ(x.h, c.x.h) << c.f;
        EXPECT_EQ(x.m, c.x.m) << c.f;
        EXPECT_EQ(x.s, c.x.s) << c.f;
        EXPECT_EQ(x.f, c.x.f) << c.f;
        EXPECT_EQ(m->HMSF2FRAME(c.x), c.f);
    }
    CSEQ::DESTROY(s);
}

TEST(TarvekTempo, SmpteText)
{
    CSEQ* s = MeterSong();
    CTEMPOMAP* m = s->m_pTempoMap;
    // Short text is read from the right, unlike the measure form: "7" is 7 frames and "3:04" is 3
    // seconds and 4 frames.
    static const struct { const char* psz; BOOL bOk; HMSF x; } s_a[] = {
        {"01:02:03:04", TRUE, {1, 2, 3, 4}}, {"3:04", TRUE, {0, 0, 3, 4}}, {"7", TRUE, {0, 0, 0, 7}},
        {"x", FALSE, {}}, {"1:2:3:4:5", FALSE, {}}, {"", FALSE, {}},
    };
    for (const auto& c : s_a) {
        HMSF x = {};
        EXPECT_EQ(m->HMSFSTR2HMSF(c.psz, &x), c.bOk) << c.psz;
        if (c.bOk) { EXPECT_EQ(x.h, c.x.h); EXPECT_EQ(x.m, c.x.m); EXPECT_EQ(x.s, c.x.s); EXPECT_EQ(x.f, c.x.f); }
    }
    int mm, b, k;
    // This check is why the test uses the song with meters: the time goes through the tempo map to
    // a tick, then through the meter map to measure 2.
    ASSERT_TRUE(m->HMSFSTR2MBT("00:00:02:00", &mm, &b, &k));   // 2 s at 120 bpm = tick 480
    EXPECT_EQ(mm, 2); EXPECT_EQ(b, 1); EXPECT_EQ(k, 0);
    CSEQ::DESTROY(s);
}

TEST(TarvekTempo, EditsKeepEntryZero)
{
    CSEQ* s = TempoSong();
    CTEMPOMAP* m = s->m_pTempoMap;
    EXPECT_FALSE(m->REMOVEAT(0));
    ASSERT_TRUE(m->ADD(CTEMPO{480, 30000}));           // same time replaces, clamped
    EXPECT_EQ(m->GETCOUNT(), 2);
    EXPECT_EQ(m->GETAT(1).m_wTempo, SEQ_MAXTEMPO);
    ASSERT_TRUE(m->ADD(CTEMPO{960, 100}));
    EXPECT_EQ(m->GETAT(2).m_wTempo, SEQ_MINTEMPO);
    ASSERT_TRUE(m->SETAT(0, CTEMPO{77, 9000}, TRUE));  // entry 0 keeps time 0
    EXPECT_EQ(m->GETAT(0).m_lTime, 0);
    int n = 0;
    // With no destination the changes are simply removed. Both ends of the range count, since the
    // entries at 480 and 960 go, while entry 0 stays.
    ASSERT_TRUE(m->CUTTO(NULL, 480, 960, FALSE, &n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m->GETCOUNT(), 1);
    // The added change gives CLEAR something to remove. CLEAR leaves one entry that takes the new
    // tempo but has its time of 55 forced to 0.
    m->ADD(CTEMPO{100, 6000});
    m->CLEAR(CTEMPO{55, 14000});
    EXPECT_EQ(m->GETCOUNT(), 1);
    EXPECT_EQ(m->GETAT(0).m_lTime, 0);
    EXPECT_EQ(m->GETAT(0).m_wTempo, 14000);
    CSEQ::DESTROY(s);
}

TEST(TarvekTempo, CutToADestinationIsAllOrNothing)
{
    CSEQ* s = TempoSong();
    CTEMPOMAP* m = s->m_pTempoMap;
    ASSERT_TRUE(m->ADD(CTEMPO{960, 9000}));
    CSEQ* d = CSEQ::CREATE();
    // The -1 shows that a refused cut leaves the count untouched.
    int n = -1;
    // the changes would land past 24 bits in the destination: neither map changes
    EXPECT_FALSE(m->CUTTO(d->m_pTempoMap, -SEQ_MAXTIME, 960, FALSE, &n));
    EXPECT_EQ(n, -1);
    EXPECT_EQ(m->GETCOUNT(), 3);
    EXPECT_EQ(d->m_pTempoMap->GETCOUNT(), 1);
    // The old changes still give the time: 2 s up to tick 480, then 480 ticks at 60 bpm, 4 s more.
    EXPECT_DOUBLE_EQ(m->TICK2SECONDS(960), 2 + 480 * 60.0 / (60 * 120));
    // Times in the destination count from the start of the cut, so 480 becomes 80 and 960 becomes
    // 560. They join the destination's own entry 0, which makes 3.
    ASSERT_TRUE(m->CUTTO(d->m_pTempoMap, 400, 960, TRUE, &n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m->GETCOUNT(), 1);
    ASSERT_EQ(d->m_pTempoMap->GETCOUNT(), 3);
    EXPECT_EQ(d->m_pTempoMap->GETAT(1).m_lTime, 80);
    EXPECT_EQ(d->m_pTempoMap->GETAT(2).m_lTime, 560);
    // The first 80 ticks run at the destination's own 120 bpm and the other 480 at the 60 bpm that
    // came across. The last change starts at 560 itself and adds no time.
    EXPECT_DOUBLE_EQ(d->m_pTempoMap->TICK2SECONDS(560), 80 * 60.0 / (120 * 120) + 480 * 60.0 / (60 * 120));
    // A map can't be cut into itself.
    EXPECT_FALSE(m->CUTTO(m, 0, 960, FALSE, &n));
    CSEQ::DESTROY(d);
    CSEQ::DESTROY(s);
}

TEST(TarvekMarker, LocksKeepTheirSmpteLabel)
{
    // 120 ppq at 120 bpm: tick 1200 is 5 s, label 00:00:05:00; the label stays at every
    // rate (at 30 drop it comes 5 ms later). lOffset: the tick after a second of offset.
    static const struct { int nFmt; int nFps100; LONG lAt, lOffset; } s_a[] = {
        {SMPTE_25, 2500, 1200, 960}, {SMPTE_24, 2400, 1200, 960}, {SMPTE_30DROP, 2997, 1201, 969},
        {SMPTE_30, 3000, 1200, 960},
    };
    for (const auto& c : s_a) {
        CSEQ* s = CSEQ::CREATE();
        CMARKER m;
        m.m_lTime = 1200; m.m_strName = "hit"; m.m_wLocked = 1;
        ASSERT_TRUE(s->m_markerMap.ADD(m));
        // a change of rate alone, then what a caller may do after it
        s->m_pTempoMap->SETSMPTEFORMAT(c.nFmt);
        EXPECT_EQ(s->m_markerMap.ELEMENTAT(0)->m_lTime, c.lAt) << c.nFmt;
        // The change of format has already moved the marker, so the same request again must report
        // no change and must not move it twice.
        EXPECT_FALSE(s->m_markerMap.RECALCLOCKEDMARKERTIMES(3000, c.nFps100, 0, 0)) << c.nFmt;
        s->m_markerMap.SORT(0);
        EXPECT_EQ(s->m_markerMap.ELEMENTAT(0)->m_lTime, c.lAt) << c.nFmt;
        char sz[16];
        s->m_pTempoMap->TICK2HMSFSTR(s->m_markerMap.ELEMENTAT(0)->m_lTime, sz);
        // Drop frame is left out because tick 1201 is a fraction before frame 150, and a cut frame
        // count would show the label one frame early.
        if (c.nFmt != SMPTE_30DROP) { EXPECT_STREQ(sz, "00:00:05:00") << c.nFmt; }
        // an offset of a second moves the label's tick
        LONG lOffset = c.nFps100 / 100;
        s->m_pTempoMap->SETFRAMEOFFSET(lOffset);
        EXPECT_TRUE(s->m_markerMap.RECALCLOCKEDMARKERTIMES(c.nFps100, c.nFps100, 0, lOffset));
        EXPECT_EQ(s->m_markerMap.ELEMENTAT(0)->m_lTime, c.lOffset) << c.nFmt;
        // a new timebase keeps the label
        ASSERT_TRUE(s->SETPPQ(240));
        s->m_markerMap.SORT(0);
        // Doubling the timebase doubles the tick. One tick of slack allows for rounding, as the
        // new tick may come from the frame count and not from the old tick.
        EXPECT_NEAR(s->m_markerMap.ELEMENTAT(0)->m_lTime, 2 * c.lOffset, 1) << c.nFmt;
        // and so does the work file, which keeps the frame count at the song's rate
        CSEQ* t = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(t, SaveSong(s, SEQFMT_WORK)), SEQRES_SUCCESS);
        t->m_pTempoMap->SETSMPTEFORMAT(SMPTE_30);
        t->m_pTempoMap->SETFRAMEOFFSET(0);
        // Taking the offset back restores the full 5 s label at 30 frames a second. At 240 ppq and
        // 120 bpm a second is 480 ticks, so each row must end at 2400 whatever rate it was saved
        // with.
        t->m_markerMap.RECALCLOCKEDMARKERTIMES(3000, 3000, lOffset, 0);
        EXPECT_EQ(t->m_markerMap.ELEMENTAT(0)->m_lTime, 2400) << c.nFmt;
        CSEQ::DESTROY(t);
        CSEQ::DESTROY(s);
    }
}

TEST(TarvekMarker, SortedLookupAndLocks)
{
    CSEQ* s = TempoSong();
    CMARKERMAP& mm = s->m_markerMap;
    // The markers arrive out of time order, and two share tick 600, to test the sorting and the
    // tie.
    static const struct { LONG t; const char* psz; WORD wLocked; } s_a[] = {
        {600, "b", 1}, {100, "a", 0}, {600, "c", 0}, {2000, "d", 0},
    };
    for (const auto& c : s_a) {
        CMARKER m;
        m.m_lTime = c.t; m.m_strName = c.psz; m.m_wLocked = c.wLocked;
        ASSERT_TRUE(mm.ADD(m));
    }
    // The lookup gives the last marker at or before the tick, or -1 before the first. At 600 it is
    // index 2, the later of the two equal ones.
    static const struct { LONG t; int i; } s_aFind[] = { {0, -1}, {100, 0}, {599, 0}, {600, 2}, {5000, 3} };
    for (const auto& c : s_aFind) EXPECT_EQ(mm.INDEXFORTIME(c.t), c.i) << c.t;
    EXPECT_STREQ(mm.ELEMENTAT(1)->m_strName.GETTEXT(), "b");    // equal times keep arrival order
    // a tempo change before a locked marker moves it to keep its SMPTE place (3 s)
    s->m_pTempoMap->ADD(CTEMPO{0, 6000});
    mm.SORT(0);
    EXPECT_EQ(mm.ELEMENTAT(1)->m_lTime, 360);
    EXPECT_STREQ(mm.ELEMENTAT(1)->m_strName.GETTEXT(), "b");
    EXPECT_EQ(mm.ELEMENTAT(2)->m_lTime, 600);           // unlocked ones keep their ticks
    // an offset change moves it by the offset
    int nFps = s->m_pTempoMap->GETFPS100();
    // Thirty frames are one second, 120 ticks at 60 bpm. A later start label brings the same SMPTE
    // place earlier in the song, so 360 becomes 240.
    EXPECT_TRUE(mm.RECALCLOCKEDMARKERTIMES(nFps, nFps, 0, 30));
    CMARKER b;
    ASSERT_TRUE(mm.GETAT(1, &b));
    EXPECT_EQ(b.m_lTime, 240);
    EXPECT_FALSE(mm.GETAT(9, &b));
    CMARKER longName;
    longName.m_strName = std::string(300, 'x').c_str();
    // A name that is too long is cut and does not make ADD fail. No time was set on this marker,
    // and it sorts ahead of the one at 100, hence index 0.
    ASSERT_TRUE(mm.ADD(longName));
    EXPECT_EQ(mm.ELEMENTAT(0)->m_strName.GETLENGTH(), SEQ_MAXMARKERNAME);
    CSEQ::DESTROY(s);
}

} // namespace
