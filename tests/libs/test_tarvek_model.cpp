// Clips, their advise sinks, tracks, songs, clone/merge/swap and the merged view.
#include <gtest/gtest.h>
#include "tarvek_testutil.h"
#include <algorithm>
#include <random>

namespace {

// A song with one track, number 3, and one clip filled with notes at the given times. Each note's
// key is its index in that list, so after a sort or merge Keys() tells where every event came from
// even when times are equal.
struct Fixture {
    CSEQ* s;
    CTRACK* t;
    CSTREAM* c;
    explicit Fixture(std::vector<LONG> times = {})
    {
        s = CSEQ::CREATE();
        t = CTRACK::CREATE(s, 3);
        c = CSTREAM::CREATE(t, 1, FALSE, TRUE);
        // Events are appended in the order given, not sorted, so a test can start with a clip that
        // is out of time order.
        for (size_t i = 0; i < times.size(); i++) c->APPEND(MakeEvent(0x90, times[i], (int)i, 100, 10));
    }
    // Destroying the song takes the track and the clip with it. Tests may destroy either of them
    // earlier, because this touches only the song pointer.
    ~Fixture() { CSEQ::DESTROY(s); }
    std::vector<LONG> Times() const
    {
        std::vector<LONG> v;
        for (int i = 0; i < c->GETCOUNT(); i++) v.push_back(c->GETAT(i).GETTIME());
        return v;
    }
    // A null argument means the fixture's own clip.
    std::vector<int> Keys(CSTREAM* p = nullptr) const
    {
        if (!p) p = c;
        std::vector<int> v;
        for (int i = 0; i < p->GETCOUNT(); i++) v.push_back(p->GETAT(i).GETKEY());
        return v;
    }
};

// GE gives the first event at or after a time and GT the first one after it; both give the event
// count when there is none.
TEST(TarvekStream, IndexForTimeOnEqualTimes)
{
    Fixture f({10, 20, 20, 20, 30});
    // For time 20 the answers are 1 and 4, and their difference is the number of events at that
    // time, three. A time before the first event, even a negative one, gives 0.
    static const struct { LONG t; int ge, gt; } s_a[] = {
        {0, 0, 0}, {10, 0, 1}, {11, 1, 1}, {20, 1, 4}, {25, 4, 4}, {30, 4, 5}, {31, 5, 5}, {-5, 0, 0},
    };
    for (const auto& c : s_a) {
        EXPECT_EQ(f.c->INDEXFORTIMEGE(c.t), c.ge) << c.t;
        EXPECT_EQ(f.c->INDEXFORTIMEGT(c.t), c.gt) << c.t;
    }
    // An empty clip answers 0, which is both its start and its end.
    Fixture e;
    EXPECT_EQ(e.c->INDEXFORTIMEGE(0), 0);
    EXPECT_EQ(e.c->INDEXFORTIMEGT(0), 0);
}

// Records every notification as text; may unadvise itself on a chosen call.
struct Sink : ISTREAMADVISESINK, ISTREAMEVENTSADVISESINK {
    std::vector<std::string> log;
    CSTREAM* pUnadviseOn = nullptr;
    // The log's size never equals -1, so by default a sink stays registered.
    int nUnadviseAfter = -1;
    // Logs the call first and then checks the log's size, so with nUnadviseAfter set to 1 the sink
    // leaves from inside its first notification, while the clip is still calling its sinks.
    void Note(const char* psz, int a, int b)
    {
        char sz[64];
        snprintf(sz, sizeof sz, "%s %d %d", psz, a, b);
        log.push_back(sz);
        if ((int)log.size() == nUnadviseAfter && pUnadviseOn) pUnadviseOn->UNADVISEEVENTS(this);
    }
    // Writes to the log directly and not through Note, so hearing of the destruction never
    // triggers an unadvise on a clip that is going away.
    void ONSTREAMDESTROYED(CSTREAM*) override { log.push_back("destroyed"); }
    void ONEVENTSINSERTED(CSTREAM*, int i, int n) override { Note("ins", i, n); }
    void ONEVENTSREMOVED(CSTREAM*, int i, int n) override { Note("rem", i, n); }
    void ONEVENTSEXCHANGED(CSTREAM*, int a, int b) override { Note("xch", a, b); }
    // The second number is filler, which makes "chg 0 0" mean a change at index 0.
    void ONEVENTCHANGED(CSTREAM*, int i) override { Note("chg", i, 0); }
};

// Runs each kind of edit on a fresh clip and compares the exact list of notifications, so both a
// missing and a superfluous call are caught.
TEST(TarvekStream, SinksHearEveryRoad)
{
    // Indices hold at the moment of the call. Merging 15 and 40 into 10, 20, 30 reports index 1
    // and then 4, because the first insertion has already made the clip longer. Three copies
    // inserted together are one call, and a removal of 50 events from index 2 reports the single
    // one that existed. A swap reports nothing here.
    static const struct { const char* pszRoad; std::vector<std::string> log; } s_a[] = {
        {"insert", {"ins 1 3"}},
        {"remove", {"rem 1 2"}},
        {"remove past end", {"rem 2 1"}},
        {"merge", {"ins 1 1", "ins 4 1"}},
        {"swap", {}},
        {"setat", {"chg 0 0"}},
    };
    for (const auto& c : s_a) {
        Fixture f({10, 20, 30});
        Fixture g({15, 40});
        // Declared after the fixtures, so it goes out of scope before them. That is why it has to
        // be unadvised at the end of the loop: the clip would otherwise outlive a sink it still
        // points to.
        Sink sink;
        ASSERT_TRUE(f.c->ADVISEEVENTS(&sink));
        std::string r = c.pszRoad;
        if (r == "insert") { EXPECT_TRUE(f.c->INSERTAT(1, MakeEvent(0x90, 15), 3)); }
        if (r == "remove") { EXPECT_TRUE(f.c->REMOVEAT(1, 2)); }
        if (r == "remove past end") { EXPECT_TRUE(f.c->REMOVEAT(2, 50)); }
        if (r == "merge") { EXPECT_TRUE(f.c->MERGEFROM(g.c, 2, 0)); }
        if (r == "swap") f.c->SWAPWITH(g.c);
        // The new time 99 is later than the other events, yet just a change is reported: SETAT
        // does not move the event to its sorted place.
        if (r == "setat") { EXPECT_TRUE(f.c->SETAT(0, MakeEvent(0x90, 99))); }
        EXPECT_EQ(sink.log, c.log) << r;
        f.c->UNADVISEEVENTS(&sink);
    }
}

// A listener that mirrors the clip can follow a sort only through the exchanges reported. The test
// acts as such a listener, and checks that the result is sorted and stable as well.
TEST(TarvekStream, TemporalSortReportsExchangesThatReplayToTheResult)
{
    static const std::vector<LONG> s_aCase[] = {
        {30, 20, 10}, {5, 5, 1, 5, 1}, {1, 2, 3}, {9, 0, 8, 1, 7, 2, 6, 3}, {4, 4, 4, 0},
        // a stretch out of order inside sorted ones, ties at both of its edges
        {1, 2, 5, 5, 3, 5, 8, 9}, {0, 0, 4, 2, 2, 7, 7}, {1, 3, 3, 2, 3, 3, 9}, {2, 2, 2, 1, 2, 2},
        {0, 1, 2, 9, 3, 4, 5, 6, 7, 8, 9, 10},
    };
    std::vector<std::vector<LONG>> cases(std::begin(s_aCase), std::end(s_aCase));
    // a few notes moved inside a long sorted clip, as a drag leaves it
    unsigned seed = 7;
    // The pseudo-random steps start from a fixed seed, so each run tests the same 20 clips.
    for (int r = 0; r < 20; r++) {
        std::vector<LONG> t;
        // Three events on each tick from 0 to 190 in steps of 10, which gives many ties for the
        // stability check.
        for (int i = 0; i < 60; i++) t.push_back(i / 3 * 10);
        for (int k = 0; k < 1 + r % 4; k++) {
            seed = seed * 1103515245u + 12345u;
            int at = (int)(seed >> 8) % 60;
            // Moves a note by -25 to +24 ticks, enough to pass several neighbours. The next line
            // keeps the time from going below zero.
            t[at] += (LONG)((seed >> 20) % 50) - 25;
            if (t[at] < 0) t[at] = 0;
        }
        cases.push_back(t);
    }
    for (const auto& times : cases) {
        Fixture f(times);
        Sink sink;
        f.c->ADVISEEVENTS(&sink);
        // The keys before the sort are 0, 1, 2 and so on. For times 30, 20, 10 the replay has to
        // turn 0 1 2 into 2 1 0, by whichever exchanges the sort chooses.
        std::vector<int> before = f.Keys();
        f.c->TEMPORALSORT();
        // replay the exchanges on the old key order: it must give the new order
        for (const auto& s : sink.log) {
            int a, b;
            // Anything but an exchange in the log, such as a removal or insertion, fails to parse
            // and stops the test.
            ASSERT_EQ(sscanf(s.c_str(), "xch %d %d", &a, &b), 2) << s;
            std::swap(before[a], before[b]);
        }
        EXPECT_EQ(before, f.Keys());
        std::vector<LONG> t = f.Times();
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
        // stable: equal times keep their order (keys were given in input order)
        for (size_t i = 1; i < t.size(); i++)
            if (t[i] == t[i - 1]) { EXPECT_LT(f.Keys()[i - 1], f.Keys()[i]); }
        f.c->UNADVISEEVENTS(&sink);
    }
}

// Checks that a sink leaving in the middle of a notification does not make the clip skip the sinks
// after it.
TEST(TarvekStream, SeveralSinksAndUnadviseInsideACallback)
{
    Fixture f({10, 20, 30});
    Sink a, b, c;
    a.pUnadviseOn = f.c;
    a.nUnadviseAfter = 1;           // a leaves during its first call
    f.c->ADVISEEVENTS(&a);
    f.c->ADVISEEVENTS(&b);
    f.c->ADVISEEVENTS(&c);
    // ADVISE and ADVISEEVENTS are separate registrations: a gives up the event calls early but is
    // still told of the clip's destruction.
    f.c->ADVISE(&a);
    f.c->ADVISE(&b);
    f.c->REMOVEAT(0, 1);
    // The second removal finds a gone, so it has one entry while b and c have two.
    f.c->REMOVEAT(0, 1);
    EXPECT_EQ(a.log.size(), 1u);
    EXPECT_EQ(b.log.size(), 2u);
    EXPECT_EQ(c.log.size(), 2u);
    EXPECT_TRUE(f.c->UNADVISEEVENTS(&c));
    // Unadvising a sink that is no longer registered returns false and does nothing else visible
    // here.
    EXPECT_FALSE(f.c->UNADVISEEVENTS(&c));
    f.c->UNADVISEEVENTS(&b);
    // The track pointer is read before the clip is destroyed, to check afterwards that the track
    // has dropped the clip from its list.
    CTRACK* t = f.t;
    CSTREAM::DESTROY(f.c);
    EXPECT_EQ(a.log.back(), "destroyed");
    EXPECT_EQ(b.log.back(), "destroyed");
    EXPECT_EQ(t->m_streams.GETCOUNT(), 0);
}

TEST(TarvekStream, DestroyingTheTrackTellsItsClips)
{
    Fixture f({1});
    Sink a;
    f.c->ADVISE(&a);
    // The clips go with their track, and their sinks hear of it just as when a clip is destroyed
    // directly.
    CTRACK::DESTROY(f.t);
    EXPECT_EQ(a.log, std::vector<std::string>{"destroyed"});
    // A null second argument asks only whether the number is in use.
    EXPECT_FALSE(f.s->m_tracks.LOOKUP(3, NULL));
}

// Times may not go above SEQ_MAXTIME or below zero. An edit that would break this is refused as a
// whole, and the clip keeps its events as they were.
TEST(TarvekStream, EditsPast24BitsAreRefused)
{
    Fixture f({0, SEQ_MAXTIME - 5});
    Fixture g({10});
    // The last argument is added to each merged time, so the event at 10 would land at SEQ_MAXTIME
    // + 10.
    EXPECT_FALSE(f.c->MERGEFROM(g.c, 1, SEQ_MAXTIME));
    EXPECT_EQ(f.c->GETCOUNT(), 2);
    EXPECT_FALSE(f.c->SETSTARTTIME(10, TRUE));       // would push the last event past the top
    EXPECT_EQ(f.Times(), (std::vector<LONG>{0, SEQ_MAXTIME - 5}));
    // With FALSE only the clip's start changes and the events stay where they are, so the same
    // start is accepted.
    EXPECT_TRUE(f.c->SETSTARTTIME(10, FALSE));
    Fixture h({100, 200});
    h.c->SETSTARTTIME(100, FALSE);
    // With TRUE the events move along with the start. From 100 to 40 is a shift of -60, which
    // takes 100 and 200 to 40 and 140.
    EXPECT_TRUE(h.c->SETSTARTTIME(40, TRUE));
    EXPECT_EQ(h.Times(), (std::vector<LONG>{40, 140}));
    EXPECT_FALSE(h.c->SETSTARTTIME(-100, TRUE));
}

// At equal times the clip's own events come before the merged ones, and merged ones keep their
// order in the source.
TEST(TarvekStream, MergeKeepsEqualTimesInArrivalOrder)
{
    Fixture f({10, 20});
    Fixture g({20, 5, 20});
    ASSERT_TRUE(f.c->MERGEFROM(g.c, 3, 0));
    EXPECT_EQ(f.Times(), (std::vector<LONG>{5, 10, 20, 20, 20}));
    // The second clip's keys 0, 1, 2 stand at times 20, 5, 20. Key 1 goes first at 5, then the
    // clip's own 0 and 1, then the merged 0 and 2. The source need not be sorted.
    EXPECT_EQ(f.Keys(), (std::vector<int>{1, 0, 1, 0, 2}));
    // The source grows while it is being read. The first two events, at 5 and 10, are taken and
    // arrive at 105 and 110, which makes seven events with 110 as the last.
    ASSERT_TRUE(f.c->MERGEFROM(f.c, 2, 100));       // from itself
    EXPECT_EQ(f.c->GETCOUNT(), 7);
    EXPECT_EQ(f.c->GETAT(6).GETTIME(), 110);
}

// A clone has to be a deep copy, while a swap exchanges contents and leaves each clip object in
// its own track.
TEST(TarvekStream, CloneAndSwapAreIndependent)
{
    Fixture f({10, 20});
    CEVENT e(EVK_LYRIC, "one");
    e.SETTIME(30);
    f.c->APPEND(e);
    f.c->SETNAME("orig");
    f.c->SETSTARTTIME(5, FALSE);
    // The two flags work separately: without events the clone is empty, and without properties it
    // has start 0 and no name.
    static const struct { BOOL bEvents, bProps; int nCount; LONG lStart; const char* pszName; } s_a[] = {
        {TRUE, TRUE, 3, 5, "orig"}, {FALSE, TRUE, 0, 5, "orig"}, {TRUE, FALSE, 3, 0, ""}, {FALSE, FALSE, 0, 0, ""},
    };
    for (const auto& c : s_a) {
        CSTREAM* k = f.c->CREATECLONE(f.t, c.bEvents, c.bProps);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->GETCOUNT(), c.nCount);
        EXPECT_EQ(k->GETSTARTTIME(), c.lStart);
        EXPECT_STREQ(k->GETNAME(), c.pszName);
        EXPECT_EQ(k->GETTRACK(), f.t);
        // Event 2 is the lyric. Changing its text in the clone must not reach the original, so the
        // two may not end up sharing one editable string.
        if (c.bEvents) {
            CEVENT x = k->GETAT(2);
            x.SETTEXT("changed");
            k->SETAT(2, x);
            EXPECT_STREQ(f.c->GETAT(2).GETTEXT(), "one");
        }
        CSTREAM::DESTROY(k);
    }
    Fixture g({99});
    g.c->SETNAME("other");
    CSTREAM* pA = f.c;
    // Pointers that others hold to either clip remain valid and then show the other's events and
    // name.
    f.c->SWAPWITH(g.c);
    EXPECT_EQ(f.c, pA);                     // identities stay
    EXPECT_EQ(f.Keys(), std::vector<int>{0});
    EXPECT_STREQ(f.c->GETNAME(), "other");
    EXPECT_STREQ(g.c->GETAT(2).GETTEXT(), "one");
    EXPECT_EQ(f.c->GETTRACK(), f.t);
    EXPECT_EQ(g.c->GETTRACK(), g.t);
}

// The clip leaves the old track's list when it enters the new one, so it is never listed, or
// freed, by two tracks.
TEST(TarvekStream, ParentTrackMoves)
{
    Fixture f({1});
    CTRACK* t2 = CTRACK::CREATE(f.s, 9);
    ASSERT_TRUE(f.c->SETPARENTTRACK(t2, TRUE));
    EXPECT_EQ(f.t->m_streams.GETCOUNT(), 0);
    EXPECT_EQ(t2->m_streams.GETAT(0), f.c);
    EXPECT_EQ(f.c->GETSEQ(), f.s);
}

// A take's clips kept aside: copied from a track's clips, edited, destroyed,
// and the clips stay the song's.
TEST(TarvekStream, ClipListCopiesAndNeverOwns)
{
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(s, 3);
    CSTREAM* a = CSTREAM::CREATE(t);
    CSTREAM* b = CSTREAM::CREATE(t);
    // This clip belongs to another track, which shows that a list can mix clips from several
    // tracks.
    CSTREAM* c = CSTREAM::CREATE(CTRACK::CREATE(s, 4));
    {
        CSTREAMPTRLIST list;
        list.ADD(c);
        ASSERT_TRUE(list.COPY(t->m_streams));       // replaces what was there
        ASSERT_EQ(list.GETCOUNT(), 2);
        EXPECT_EQ(list.GETAT(0), a);
        EXPECT_EQ(list[1], b);
        // Copying a list onto itself must leave it intact, so COPY may not empty the target before
        // it has read the source.
        EXPECT_TRUE(list.COPY(list));
        EXPECT_EQ(list.GETCOUNT(), 2);
        CSTREAMPTRLIST copy;
        ASSERT_TRUE(copy.COPY(list));
        // ADD returns the index of the new entry, here 2 after the two copied ones.
        EXPECT_EQ(copy.ADD(c), 2);
        // Removal closes the gap, so b and c move down to 0 and 1 and index 2 answers null.
        EXPECT_TRUE(copy.REMOVE(a));
        EXPECT_EQ(copy.GETAT(0), b);
        EXPECT_EQ(copy.GETAT(1), c);
        EXPECT_EQ(copy.GETAT(2), nullptr);
        EXPECT_EQ(list.GETCOUNT(), 2);              // the copy is its own
    }
    // Both lists have gone out of scope by now, and the track still has its two clips.
    EXPECT_EQ(t->m_streams.GETCOUNT(), 2);
    EXPECT_EQ(a->GETTRACK(), t);
    CSEQ::DESTROY(s);
}

TEST(TarvekTrack, NumbersAndSongs)
{
    CSEQ* s = CSEQ::CREATE();
    CSEQ* o = CSEQ::CREATE();
    // Valid numbers run from 0 to 255. The order of the rows matters: the last one asks for 0
    // again, which fails because the first row has taken it.
    static const struct { int n; bool bOk; } s_a[] = { {0, true}, {255, true}, {256, false}, {-1, false}, {0, false} };
    for (const auto& c : s_a) EXPECT_EQ(CTRACK::CREATE(s, c.n) != nullptr, c.bOk) << c.n;
    CTRACK* t = CTRACK::CREATE(s, 10);
    EXPECT_FALSE(t->SETTRACKNUMBER(255));           // taken
    EXPECT_TRUE(t->SETTRACKNUMBER(11));
    int n; CTRACK* p;
    std::vector<int> order;
    // The dictionary is walked by rising number, not in order of creation: 255 was created before
    // the track that is now 11.
    for (int i = 0; s->m_tracks.GETAT(i, &n, &p); i++) order.push_back(n);
    EXPECT_EQ(order, (std::vector<int>{0, 11, 255}));
    CTRACK* x = CTRACK::CREATE(o, 11);
    EXPECT_FALSE(t->SETPARENTSEQ(o));               // o has an 11
    // Destroying x frees number 11 in the other song, and the same move that was refused then
    // succeeds.
    CTRACK::DESTROY(x);
    EXPECT_TRUE(t->SETPARENTSEQ(o));
    EXPECT_FALSE(s->m_tracks.LOOKUP(11, NULL));
    EXPECT_TRUE(o->m_tracks.LOOKUP(11, &p));
    EXPECT_EQ(p, t);
    EXPECT_EQ(t->m_pSeq, o);
    // The track has moved to the other song, so it is not freed here but with o.
    CSEQ::DESTROY(s);
    CSEQ::DESTROY(o);
}

TEST(TarvekTrack, CloneCopyAndSwapProperties)
{
    CSEQ* s = BuildRichSong();
    CSEQ* o = CSEQ::CREATE();
    CTRACK* t;
    ASSERT_TRUE(s->m_tracks.LOOKUP(0, &t));
    static const struct { BOOL bClips, bProps; int nClips; const char* pszName; } s_a[] = {
        {TRUE, TRUE, 2, "Piano"}, {FALSE, TRUE, 0, "Piano"}, {TRUE, FALSE, 2, ""},
    };
    for (const auto& c : s_a) {
        // The clone goes to a different song because it keeps the number 0, which is taken in its
        // own.
        CTRACK* k = t->CREATECLONE(o, c.bClips, c.bProps);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->m_nNumber, 0);
        EXPECT_EQ(k->m_streams.GETCOUNT(), c.nClips);
        EXPECT_STREQ(k->m_strName.GETTEXT(), c.pszName);
        EXPECT_EQ(t->CREATECLONE(o, FALSE, FALSE), nullptr);   // o has track 0 now
        if (c.bClips) {
            // The lyric is changed in the clone to show that the original's text is not affected.
            CEVENT e = k->m_streams.GETAT(0)->GETAT(7);
            ASSERT_EQ(e.GETKIND(), EVK_LYRIC);
            e.SETTEXT("zz");
            k->m_streams.GETAT(0)->SETAT(7, e);
            EXPECT_STREQ(t->m_streams.GETAT(0)->GETAT(7).GETTEXT(), "la-");
        }
        // Each round has to remove its clone, as the next one needs number 0 in the same song
        // again.
        CTRACK::DESTROY(k);
    }
    CTRACK* u = CTRACK::CREATE(o, 5);
    // Copying properties brings over settings such as the key shift, but neither the track's
    // number nor its clips.
    t->COPYPROPSTO(u);
    EXPECT_EQ(u->m_nNumber, 5);
    EXPECT_EQ(u->m_nKeyPlus, -12);
    EXPECT_EQ(u->m_streams.GETCOUNT(), 0);
    u->SETPAN(1);
    u->SETNAME("U");
    t->SWAPPROPSWITH(u);
    EXPECT_EQ(t->m_nPan, 1);
    EXPECT_STREQ(t->m_strName.GETTEXT(), "U");
    EXPECT_EQ(u->m_nPan, 64);
    EXPECT_EQ(t->m_streams.GETCOUNT(), 2);           // clips stay
    CSEQ::DESTROY(o);
    CSEQ::DESTROY(s);
}

// One query returns the closest clip, the other only a clip whose span contains the time, both
// ends included.
TEST(TarvekTrack, FindStreamNearAndAtTime)
{
    Fixture f;
    CSTREAM* a = f.c;
    a->APPEND(MakeEvent(0x90, 100, 60, 1, 100));
    a->SETSTARTTIME(100, FALSE);                      // spans 100..200
    CSTREAM* b = CSTREAM::CREATE(f.t);
    b->SETSTARTTIME(1000, FALSE);
    b->APPEND(MakeEvent(0x90, 1000, 60, 1, 500));      // spans 1000..1500
    // The gap from 200 to 1000 has its middle at 600, so 599 is nearer to a and 601 nearer to b. A
    // null ppAt means that no clip spans the time.
    static const struct { LONG t; CSTREAM** ppNear; CSTREAM** ppAt; } s_a[] = {
        {0, &a, nullptr}, {150, &a, &a}, {200, &a, &a}, {599, &a, nullptr}, {601, &b, nullptr}, {1200, &b, &b}, {9999, &b, nullptr},
    };
    for (const auto& c : s_a) {
        EXPECT_EQ(f.t->FINDSTREAMNEARTIME(c.t), *c.ppNear) << c.t;
        EXPECT_EQ(f.t->FINDSTREAMATTIME(c.t), c.ppAt ? *c.ppAt : nullptr) << c.t;
    }
    // Only the start changes, the note stays at 1000. Sorting goes by clip start, so b at 0 now
    // precedes a at 100.
    b->SETSTARTTIME(0, FALSE);
    f.t->SORTSTREAMSBYTIME();
    EXPECT_EQ(f.t->m_streams.GETAT(0), b);
    // This value is the start of the last note, without its duration; the song's end on the next
    // line adds the 500 ticks.
    EXPECT_EQ(f.t->GETLASTEVENTSTARTTIME(), 1000);
    EXPECT_EQ(f.s->GETENDTIME(), 1500);
}

// Halving the timebase halves what is measured in ticks: durations, clip starts, tempo changes,
// markers, meter positions and the current position.
TEST(TarvekSeq, SetPpqRescalesEverything)
{
    CSEQ* s = BuildRichSong();          // 480 ppq
    ASSERT_TRUE(s->SETPPQ(240));
    CTRACK* t;
    s->m_tracks.LOOKUP(0, &t);
    EXPECT_EQ(t->m_streams.GETAT(0)->GETAT(0).m_wDuration, 240);
    EXPECT_EQ(t->m_streams.GETAT(1)->GETSTARTTIME(), 1920);
    EXPECT_EQ(s->m_pTempoMap->GETAT(1).m_lTime, 960);
    EXPECT_EQ(s->m_markerMap.ELEMENTAT(0)->m_lTime, 240);
    EXPECT_EQ(s->m_lNow, 480);
    // The second meter entry comes after two bars of three beats, so it is at 1440 with 240 ticks
    // a beat.
    EXPECT_EQ(s->m_meterMap.GETAT(1).m_lTime, 2 * 3 * 240);
    EXPECT_FALSE(s->SETPPQ(10));
    EXPECT_FALSE(s->SETPPQ(961));
    // a rescale that would pass 24 bits changes nothing
    CSTREAM* c = t->m_streams.GETAT(0);
    // Doubling the timebase would double this time to just above SEQ_MAXTIME. The dumps before and
    // after have to be equal, which means the range is checked before anything is rescaled.
    c->APPEND(MakeEvent(0x90, SEQ_MAXTIME / 2 + 10));
    std::string before = DumpSong(s);
    EXPECT_FALSE(s->SETPPQ(480));
    EXPECT_EQ(DumpSong(s), before);
    CSEQ::DESTROY(s);
}

TEST(TarvekSeq, SetPpqMergesTempoChangesThatMeetOnATick)
{
    CSEQ* s = CSEQ::CREATE();
    ASSERT_TRUE(s->SETPPQ(960));
    static const CTEMPO s_a[] = { {100, 6000}, {105, 7000}, {96000, 8000}, {192000, 9000} };
    for (const auto& t : s_a) ASSERT_TRUE(s->m_pTempoMap->ADD(t));
    // Going from 960 to 48 divides times by 20: 100 gives 5, and 105 gives 5.25, which also
    // becomes 5.
    ASSERT_TRUE(s->SETPPQ(48));
    std::vector<std::pair<LONG, int>> got;
    for (int i = 0; i < s->m_pTempoMap->GETCOUNT(); i++)
        got.emplace_back(s->m_pTempoMap->GETAT(i).m_lTime, s->m_pTempoMap->GETAT(i).m_wTempo);
    // 100 and 105 both land on 5: the later one stays
    EXPECT_EQ(got, (std::vector<std::pair<LONG, int>>{{0, 12000}, {5, 7000}, {4800, 8000}, {9600, 9000}}));
    // Five ticks at 120 beats a minute, then 4795 ticks at 70. This also proves that the map's
    // seconds were computed again after the merge of the two entries.
    EXPECT_DOUBLE_EQ(s->m_pTempoMap->TICK2SECONDS(4800), 5 * 60.0 / (120 * 48) + 4795 * 60.0 / (70 * 48));
    CSEQ::DESTROY(s);
}

// A song may borrow another song's tempo map. It then must not free the map, and it gets a copy of
// its own before it edits.
TEST(TarvekSeq, SharedTempoMapIsNeverFreedTwice)
{
    CSEQ* s = BuildRichSong();
    CSEQ* shadow = CSEQ::CREATE();
    s->COPYPROPSTO(shadow);
    EXPECT_EQ(shadow->m_nTimebase, 480);
    EXPECT_STREQ(shadow->GETINFO(SEQINFO_AUTHOR), "A. Writer");
    shadow->SHARETEMPOMAP(s->m_pTempoMap);
    EXPECT_EQ(shadow->m_pTempoMap, s->m_pTempoMap);
    EXPECT_TRUE(shadow->ISTEMPOMAPSHARED());
    ASSERT_TRUE(shadow->UNSHARETEMPOMAP());
    EXPECT_NE(shadow->m_pTempoMap, s->m_pTempoMap);
    EXPECT_EQ(shadow->m_pTempoMap->GETCOUNT(), s->m_pTempoMap->GETCOUNT());
    // After unsharing, the new entry goes into the shadow's own copy, and the song still counts
    // three.
    shadow->m_pTempoMap->ADD(CTEMPO{100, 5000});
    EXPECT_EQ(s->m_pTempoMap->GETCOUNT(), 3);
    // Swapping contents brings the edit back into the song's map without replacing the map object,
    // so pointers to it stay good.
    shadow->m_pTempoMap->SWAPWITH(s->m_pTempoMap);
    EXPECT_EQ(s->m_pTempoMap->GETCOUNT(), 4);
    // the edit through the shadow keeps the song's tempo ratios
    EXPECT_EQ(s->m_pTempoMap->m_abRatio[1], 128);
    EXPECT_EQ(s->m_pTempoMap->m_nRatioInEffect, 1);
    shadow->SHARETEMPOMAP(s->m_pTempoMap);
    CSEQ::DESTROY(shadow);               // while sharing: the map stays the song's
    EXPECT_EQ(s->m_pTempoMap->GETCOUNT(), 4);
    CSEQ::DESTROY(s);
}

// The swap covers settings and info texts, and the tracks stay where they are.
TEST(TarvekSeq, SwapPropsAndBags)
{
    CSEQ* s = BuildRichSong();
    CSEQ* o = CSEQ::CREATE();
    s->SWAPPROPSWITH(o);
    EXPECT_EQ(o->m_nClockSource, 2);
    EXPECT_EQ(s->m_nClockSource, 0);
    EXPECT_STREQ(o->GETINFO(SEQINFO_TITLE), "Title");
    EXPECT_STREQ(s->GETINFO(SEQINFO_TITLE), "");
    EXPECT_EQ(s->m_tracks.GETCOUNT(), 2);            // tracks are not properties
    CSEQBAG* b = s->m_bags.FIND("FILESTATS");
    ASSERT_NE(b, nullptr);
    CSEQBAG* dup = CSEQBAG::CREATE();
    dup->SETNAME("FILESTATS");
    EXPECT_FALSE(s->m_bags.ADD(dup));                // one bag per name
    // A refused bag was not taken over by the collection, so the caller still has to destroy it.
    CSEQBAG::DESTROY(dup);
    EXPECT_TRUE(s->m_bags.REMOVE(b, TRUE));
    EXPECT_EQ(s->m_bags.FIND("FILESTATS"), nullptr);
    EXPECT_FALSE(s->m_bags.ADD(nullptr));
    CSEQ::DESTROY(o);
    CSEQ::DESTROY(s);
}

// The hook is a plain function without a context argument, so it leaves its results in these two
// statics.
static int s_nPauseCalls;
static BOOL s_bPaused;
static void PauseHook(CSEQ*, BOOL b) { s_nPauseCalls++; s_bPaused = b; }

// Pausers count their nesting on the song, and the hook is called only when the count leaves zero
// and when it returns there.
TEST(TarvekSeq, PauserNests)
{
    CSEQ* s = CSEQ::CREATE();
    SEQSETPAUSEHOOK(PauseHook);
    s_nPauseCalls = 0;
    {
        CPAUSER a(s);
        EXPECT_TRUE(s_bPaused);
        {
            // The inner pauser just raises the count to 2. Its end must not resume the song while
            // the outer one still lives.
            CPAUSER b(s);
            EXPECT_EQ(s->m_nPauseCount, 2);
        }
        EXPECT_TRUE(s_bPaused);
        EXPECT_EQ(s_nPauseCalls, 1);
    }
    EXPECT_FALSE(s_bPaused);
    EXPECT_EQ(s_nPauseCalls, 2);
    EXPECT_EQ(s->m_nPauseCount, 0);
    // The hook is set for no particular song, so it is cleared to keep later tests from calling
    // PauseHook.
    SEQSETPAUSEHOOK(NULL);
    CSEQ::DESTROY(s);
}

TEST(TarvekMultiStream, MergesClipsOfTracks)
{
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t1 = CTRACK::CREATE(s, 1);
    CTRACK* t2 = CTRACK::CREATE(s, 2);
    CSTREAM* a = CSTREAM::CREATE(t1);
    CSTREAM* b = CSTREAM::CREATE(t2);
    for (LONG t : {10, 30, 30}) a->APPEND(MakeEvent(0x90, t));
    for (LONG t : {5, 30, 40}) b->APPEND(MakeEvent(0x90, t));
    CINTTOTRACKPTRDICT d(1, 1);
    // The tracks are added in reverse to show that ties follow the track number and not the order
    // of adding.
    d.ADD(2, t2);
    d.ADD(1, t1);
    CMULTISTREAM m(&d);
    // The merged times are 5, 10, 30, 30, 30, 40, and the result 2 is the index of the first entry
    // at time 30.
    EXPECT_EQ(m.REBUILD(30), 2);
    ASSERT_EQ(m.GETCOUNT(), 6);
    static const struct { CSTREAM** pp; int nIndex; } s_aOrder[] = {
        {&b, 0}, {&a, 0}, {&a, 1}, {&a, 2}, {&b, 1}, {&b, 2},    // equal times: track order
    };
    for (int i = 0; i < 6; i++) {
        CSTREAM* p; int k;
        ASSERT_TRUE(m.GETAT(i, &p, &k));
        EXPECT_EQ(p, *s_aOrder[i].pp) << i;
        EXPECT_EQ(k, s_aOrder[i].nIndex) << i;
        EXPECT_EQ(m.INDEXFOREVENT(p, k), i);
    }
    EXPECT_EQ(m.INDEXFORTIMEGE(31), 5);
    EXPECT_EQ(m.INDEXFORTIMEGT(30), 5);
    // A time after the last entry gives the count, 6, which is not a valid entry index.
    EXPECT_EQ(m.INDEXFORTIMEGE(99), 6);
    EXPECT_FALSE(m.GETAT(6, NULL, NULL));
    // An event index that the clip does not have yields -1.
    EXPECT_EQ(m.INDEXFOREVENT(a, 9), -1);
    CSEQ::DESTROY(s);
}

// Any number of clips, empty ones and an unsorted one among them, merge like a stable
// sort of the clips' events taken in track and clip order.
TEST(TarvekMultiStream, MergesManyClipsLikeAStableSort)
{
    static const std::vector<std::vector<LONG>> s_aCases[] = {
        { { 1, 4, 9 }, {}, { 0, 4, 4, 12 }, { 4 }, { 2, 3, 20 } },
        { { 5 }, { 5 }, { 5 } },
        { { 7, 3, 3 }, { 1, 3 }, {} },                  // the first clip is out of order
    };
    for (const auto& clips : s_aCases) {
        CSEQ* s = CSEQ::CREATE();
        CINTTOTRACKPTRDICT d(1, 1);
        struct Ref { LONG t; CSTREAM* p; int k; };
        std::vector<Ref> ref;
        for (size_t c = 0; c < clips.size(); c++) {
            CTRACK* t = CTRACK::CREATE(s, (int)c);
            d.ADD((int)c, t);
            CSTREAM* p = CSTREAM::CREATE(t);
            for (LONG tm : clips[c]) p->APPEND(MakeEvent(0x90, tm));
            // The reference is listed by track, then by event index, so equal times start out in
            // the order that the stable sort has to keep.
            for (int k = 0; k < p->GETCOUNT(); k++) ref.push_back({ p->GETAT(k).GETTIME(), p, k });
        }
        // In the last case the clips 7, 3, 3 and 1, 3 give the second clip's event 0, then the
        // first clip's 1 and 2, the second's 1, and the first's 0 at the end.
        std::stable_sort(ref.begin(), ref.end(), [](const Ref& a, const Ref& b) { return a.t < b.t; });
        CMULTISTREAM m(&d);
        m.REBUILD(0);
        ASSERT_EQ(m.GETCOUNT(), (int)ref.size());
        for (size_t i = 0; i < ref.size(); i++) {
            CSTREAM* p; int k;
            ASSERT_TRUE(m.GETAT((int)i, &p, &k));
            EXPECT_EQ(p, ref[i].p) << i;
            EXPECT_EQ(k, ref[i].k) << i;
        }
        CSEQ::DESTROY(s);
    }
}

// Sorted clips are merged on demand: whatever order the entries are asked for in
// (onward, backward, in jumps, at random), each is the one a stable sort gives.
TEST(TarvekMultiStream, OnDemandMergeAnswersLikeTheTableInAnyOrder)
{
    static const struct { int nTracks, nClipsPerTrack, nEvents, nTimes; } s_aCases[] = {
        { 2, 1, 300, 50 },          // many equal times
        { 5, 3, 2000, 100000 },     // several clips a track, some empty
        { 64, 5, 4000, 3000 },      // many clips
    };
    // A fixed seed gives the same songs and the same access order on each run.
    std::mt19937 rng(7);
    for (const auto& c : s_aCases) {
        CSEQ* s = CSEQ::CREATE();
        CINTTOTRACKPTRDICT d(1, 1);
        struct Ref { LONG t; CSTREAM* p; int k; };
        std::vector<Ref> ref;
        for (int n = 0; n < c.nTracks; n++) {
            CTRACK* t = CTRACK::CREATE(s, n);
            d.ADD(n, t);
            for (int k = 0; k < c.nClipsPerTrack; k++) {
                CSTREAM* p = CSTREAM::CREATE(t);
                // Ranges from 0 to about twice the average share, so empty clips can occur. In the
                // second case the limit is 2 * 2000 / 15 = 266 events a clip.
                int nEvents = (int)(rng() % (2 * c.nEvents / (c.nTracks * c.nClipsPerTrack) + 1));
                std::vector<LONG> times;
                for (int e = 0; e < nEvents; e++) times.push_back((LONG)(rng() % c.nTimes));
                // Clips are sorted here because an unsorted one is covered by the test above.
                std::sort(times.begin(), times.end());
                for (LONG tm : times) p->APPEND(MakeEvent(0x90, tm));
            }
        }
        for (int n = 0; n < c.nTracks; n++) {
            CTRACK* t = (CTRACK*)d[n];
            for (int k = 0; k < t->m_streams.GETCOUNT(); k++) {
                CSTREAM* p = t->m_streams.GETAT(k);
                for (int e = 0; e < p->GETCOUNT(); e++) ref.push_back({ p->GETAT(e).GETTIME(), p, e });
            }
        }
        std::stable_sort(ref.begin(), ref.end(), [](const Ref& a, const Ref& b) { return a.t < b.t; });
        CMULTISTREAM m(&d);
        m.REBUILD(0);
        const int N = (int)ref.size();
        ASSERT_EQ(m.GETCOUNT(), N);
        // One merged view answers all these requests in turn, so a position left over from an
        // earlier request must not affect a later answer.
        std::vector<int> order;
        for (int i = 0; i < N; i++) order.push_back(i);                 // onward
        for (int i = N - 1; i >= 0; i--) order.push_back(i);            // backward
        for (int i = 0; i < N; i += 700) order.push_back(i);            // jumps past the steps
        for (int i = 0; i < 300; i++) order.push_back((int)(rng() % N));
        for (int i : order) {
            CSTREAM* p; int k;
            ASSERT_TRUE(m.GETAT(i, &p, &k)) << i;
            ASSERT_EQ(p, ref[i].p) << i;
            ASSERT_EQ(k, ref[i].k) << i;
        }
        // The reverse lookup: a clip and an event index have to lead back to the merged position.
        for (int i = 0; i < N; i += 13) EXPECT_EQ(m.INDEXFOREVENT(ref[i].p, ref[i].k), i);
        // The step adapts to the range of times. With 50 times it is 1 and tests each of them;
        // with 100000 it is 1031.
        for (LONG t = 0; t <= c.nTimes; t += c.nTimes / 97 + 1) {
            // lower_bound finds the first entry not before t, as GE does, and upper_bound the
            // first one after t, as GT does.
            auto lo = std::lower_bound(ref.begin(), ref.end(), t, [](const Ref& a, LONG v) { return a.t < v; });
            auto hi = std::upper_bound(ref.begin(), ref.end(), t, [](LONG v, const Ref& a) { return v < a.t; });
            EXPECT_EQ(m.INDEXFORTIMEGE(t), lo - ref.begin()) << t;
            EXPECT_EQ(m.INDEXFORTIMEGT(t), hi - ref.begin()) << t;
        }
        EXPECT_FALSE(m.GETAT(N, NULL, NULL));
        EXPECT_FALSE(m.GETAT(-1, NULL, NULL));
        CSEQ::DESTROY(s);
    }
}

// A clip that lost events since the merge never yields an index past its end.
TEST(TarvekMultiStream, ClipShortenedSinceTheMergeYieldsNoIndexPastItsEnd)
{
    CSEQ* s = CSEQ::CREATE();
    CINTTOTRACKPTRDICT d(1, 1);
    CSTREAM* ap[2];
    for (int n = 0; n < 2; n++) {
        CTRACK* t = CTRACK::CREATE(s, n);
        d.ADD(n, t);
        ap[n] = CSTREAM::CREATE(t);
        // The second clip is one tick behind the first, so the merged entries alternate between
        // them: 0, 1, 10, 11.
        for (int e = 0; e < 100; e++) ap[n]->APPEND(MakeEvent(0x90, e * 10 + n));
    }
    // The first round merges two clips and the second a single one. Between them the shortened
    // clip is filled up to 100 events again, with times at 2000 so that it stays sorted.
    for (int nSources : { 2, 1 }) {
        if (nSources == 1) d.REMOVE(1);
        CMULTISTREAM m(&d);
        m.REBUILD(0);
        // The events go after REBUILD, and the view is not rebuilt, so it still works from the
        // longer clip.
        ap[0]->REMOVEAT(50, 50);
        for (int i = 0; i < m.GETCOUNT(); i++) {
            CSTREAM* p; int k;
            // GETAT may refuse an entry whose event is gone. When it does answer, the index has to
            // be inside the clip as it is now.
            if (m.GETAT(i, &p, &k)) {
                EXPECT_LT(k, p->GETCOUNT()) << i;
            }
        }
        // Goes through the entries again from the end in steps of 7, since jumps and backward
        // requests may be answered in a different way from onward ones.
        for (int i = m.GETCOUNT() - 1; i >= 0; i -= 7) {
            CSTREAM* p; int k;
            if (m.GETAT(i, &p, &k)) {
                EXPECT_LT(k, p->GETCOUNT()) << i;
            }
        }
        while (ap[0]->GETCOUNT() < 100) ap[0]->APPEND(MakeEvent(0x90, 2000));
    }
    CSEQ::DESTROY(s);
}

} // namespace
