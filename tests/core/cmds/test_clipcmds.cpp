// Split, Combine, Name and Series of Controllers: their effects on small
// songs, Undo and Redo against the song's dumps, and their dialogs.
#include "cmdtest.h"
#include <algorithm>
#include <vector>
#include "core/clipselection.h"
#include "core/timeselection.h"
#include "core/cmds/combinecmd.h"
#include "core/cmds/nameclipcmd.h"
#include "core/cmds/seriescmd.h"
#include "core/cmds/splitcmd.h"
#include "res_cmds.h"
#include "support/modaldriver.h"

// Runs the clip commands on small songs built in memory and compares the result, as text, with
// what is expected. A test gives its song to Use, which dumps it as the state before the command,
// then runs the command through Do, DoUndoRedo, InvokeFromScript or Invoke with a modal driver.
// ClipTimes, ClipStarts and Series turn clips into short strings, so that one comparison covers
// number, order and content. A command that goes into the undo history is left to it; one that
// does not is a local, or is freed by the test. Tests that loop over a table rebuild the fixture
// for each row.
std::string ClipTimes(CSEQ* pSeq, int nTrack)
{
    CTRACK* t = nullptr;
    if (!pSeq->m_tracks.LOOKUP(nTrack, &t) || !t)
        return "no track";
    // by start, so the order of the track's array does not matter
    std::vector<CSTREAM*> clips;
    for (int c = 0; c < t->m_streams.GETCOUNT(); c++)
        clips.push_back(t->m_streams[c]);
    // Empty clips go last, because they have no first event to compare: the order is false when a
    // is empty and true when only b is. Clips with the same first time keep their order in the
    // array.
    std::stable_sort(clips.begin(), clips.end(), [](CSTREAM* a, CSTREAM* b) {
        return a->GETCOUNT() && b->GETCOUNT() ? a->GETAT(0).GETTIME() < b->GETAT(0).GETTIME() : a->GETCOUNT() > 0;
    });
    std::string s;
    for (CSTREAM* p : clips) {
        // The bar is written only once some text exists, so an empty clip after a filled one shows
        // as a trailing " |", while a track with nothing but empty clips gives "".
        if (!s.empty()) s += " |";
        for (int i = 0; i < p->GETCOUNT(); i++)
            s += " " + std::to_string(p->GETAT(i).GETTIME());
    }
    return s;
}

namespace {

// one track, one clip with notes at the given ticks
CSEQ* SongWithNotes(const std::vector<LONG>& times, int nDur = 50)
{
    // CREATE with a parent also links the child into it, which is why tests can reach the clip as
    // m_tracks[0]->m_streams[0]. An empty list of times still gives a track with one empty clip.
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(s, 0);
    CSTREAM* p = CSTREAM::CREATE(t);
    for (LONG l : times)
        p->APPEND(Note(l, 60, 64, nDur));
    return s;
}

CClipSelection* AllClips(CSEQ* pSeq)
{
    // The caller owns the selection. It is made from the song, so tests put it into m_pSel, which
    // TearDown resets before it destroys the song.
    CClipSelection* pSel = new CClipSelection(pSeq);
    pSel->SelectAll();
    return pSel;
}

using ClipCmds = CmdTest;

TEST_F(ClipCmds, SplitAtATime)
{
    static const struct { LONG lTime; const char* pszAfter; } s_aCases[] = {
        { 0, " 100 200 300" },              // before the first event: untouched
        { 100, " 100 200 300" },            // at the first: nothing stays before
        { 200, " 100 | 200 300" },          // an event at the time goes to the new clip
        { 250, " 100 200 | 300" },
        { 301, " 100 200 300" },            // after the last
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.lTime);
        // The fixture is rebuilt by hand for each row, so that no song, view or undo entry of the
        // row before is left. TearDown has to come first: Use merely overwrites m_pSeq, and the
        // old song would never be destroyed.
        TearDown();
        SetUp();
        Use(SongWithNotes({ 100, 200, 300 }), nullptr);
        // Use was given no selection and so added no view. The selection is therefore set and
        // handed to the view here.
        m_pSel.reset(AllClips(m_pSeq));
        m_pViews->AddView(m_pSel.get());
        CSplitClipsCmd* pCmd = new CSplitClipsCmd;
        pCmd->m_nMode = SPLIT_ATTIME;
        pCmd->m_lTime = c.lTime;
        ASSERT_TRUE(pCmd->Do(m_pSel.get()));
        EXPECT_EQ(c.pszAfter, ClipTimes(m_pSeq, 0));
        // A command that the history did not take still belongs to the test. After a TRUE it must
        // not be deleted here.
        if (!AddToUndoHistory(pCmd))
            delete pCmd;
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    }
}

// the starts of the track's clips, by start
std::string ClipStarts(CSEQ* pSeq, int nTrack)
{
    CTRACK* t = nullptr;
    pSeq->m_tracks.LOOKUP(nTrack, &t);
    std::vector<LONG> v;
    // This reads the clip's own start, which can lie before its first event: a clip starting at 50
    // may have its first note at 100. A missing track leaves t null and gives "".
    for (int c = 0; t && c < t->m_streams.GETCOUNT(); c++)
        v.push_back(t->m_streams[c]->GETSTARTTIME());
    std::sort(v.begin(), v.end());
    std::string s;
    for (LONG l : v)
        s += " " + std::to_string(l);
    return s;
}

// a tail that kept the head's start would be drawn over the head
TEST_F(ClipCmds, TheTailStartsWhereTheClipWasCut)
{
    // A measure is 480 ticks here. Repeating from 0 cuts at 480 and 960, and the second tail
    // starts at 480 although its first note is at 600. For silence, the note at 1000 ends in
    // measure 3 and the next is at 2400 in measure 6, so only there is a measure empty, and the
    // tail starts at that note.
    static const struct { const char* pszName; int nMode; LONG lTime; int nCount; const char* pszStarts; } s_aCases[] = {
        { "at a time between events", SPLIT_ATTIME, 250, 1, " 50 250" },
        { "at an event's time", SPLIT_ATTIME, 200, 1, " 50 200" },
        { "every measure from 1", SPLIT_REPEAT, 0, 1, " 50 480 960" },
        { "when silent, at the first event after the gap", SPLIT_SILENT, 0, 1, " 50 2400" },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        TearDown();
        SetUp();
        // notes at 100, 200, 300 (measure 1), 600 (2), 1000 (3), 2400 (6) at 120 ticks a beat
        CSEQ* s = SongWithNotes({ 100, 200, 300, 600, 1000, 2400 });
        // The start has to be set before Use takes its dump, or Undo would be compared with a song
        // that still had the old start.
        s->m_tracks[0]->m_streams[0]->SETSTARTTIME(50, FALSE);
        Use(s, nullptr);
        CTimeSelection* pSel = new CTimeSelection(s);
        pSel->SelectTrack(0, TRUE);
        // Thru limits the repeated cuts: 1000 lies in measure 3, so the last cut is at 960 and the
        // note at 2400 stays in the third clip. The other modes need a Thru beyond 2400 to take in
        // the last note.
        pSel->SetSelThru(c.nMode == SPLIT_REPEAT ? 1000 : 3000);
        m_pSel.reset(pSel);
        m_pViews->AddView(pSel);
        CSplitClipsCmd* pCmd = new CSplitClipsCmd;
        pCmd->m_nMode = c.nMode;
        pCmd->m_lTime = c.lTime;
        pCmd->m_nCount = c.nCount;
        DoUndoRedo(pCmd);
        EXPECT_EQ(c.pszStarts, ClipStarts(m_pSeq, 0));
    }
}

TEST_F(ClipCmds, SplitRepeatedlyCutsFromTheLastMeasureBack)
{
    CSEQ* s = SongWithNotes({});
    CSTREAM* p = s->m_tracks[0]->m_streams[0];
    for (int m = 1; m <= 30; m++)
        p->APPEND(Note(s->m_meterMap.MBT2TICK(m, 1, 0), 60, 64));
    CTestEventSelection* pSel = new CTestEventSelection(s);
    // Only the first event is selected, yet the cuts are expected throughout the clip.
    pSel->Select(p, 0);
    Use(s, pSel);
    pSel->m_lThru = Measure(20) + 10;       // Thru in measure 20
    CSplitClipsCmd* pCmd = new CSplitClipsCmd;
    pCmd->m_nMode = SPLIT_REPEAT;
    pCmd->m_lTime = Measure(1);
    pCmd->m_nCount = 8;
    std::string sExpect;
    for (int m = 1; m <= 30; m++) {
        // Steps of 8 from measure 1 give 9, 17 and 25. The last one lies past Thru's measure 20:
        // cutting ends at the first step that reaches that measure, not at the last one before it.
        // Measures 25 to 30 therefore form a fourth clip.
        if (m == 9 || m == 17 || m == 25) sExpect += " |";
        sExpect += " " + std::to_string(Measure(m));
    }
    DoUndoRedo(pCmd);
    EXPECT_EQ(sExpect, ClipTimes(m_pSeq, 0));
}

TEST_F(ClipCmds, SplitRepeatedlyEveryZeroMeasuresIsRefused)
{
    // a script's count of 0 would never end
    Use(SongWithNotes({ 0, 1000, 5000 }), nullptr);
    m_pSel.reset(AllClips(m_pSeq));
    CSplitClipsCmd* pCmd = new CSplitClipsCmd;
    pCmd->m_nMode = SPLIT_REPEAT;
    pCmd->m_nCount = 0;
    // The refusal has to come before any change, since nothing is filed that could undo a
    // half-done split.
    EXPECT_FALSE(pCmd->Do(m_pSel.get()));
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    delete pCmd;
}

TEST_F(ClipCmds, SplitWithoutTheDialogChangesNothing)
{
    // the members of a command started from a script: mode 0 at time 0, every 1
    Use(SongWithNotes({ 0, 100, 200 }), nullptr);
    m_pSel.reset(AllClips(m_pSeq));
    // The first event is at 0, so a cut at the default time 0 leaves nothing before it and makes
    // no second clip.
    CSplitClipsCmd cmd;
    EXPECT_EQ(SPLIT_ATTIME, cmd.m_nMode);
    EXPECT_EQ(0, cmd.m_lTime);
    EXPECT_EQ(1, cmd.m_nCount);
    cmd.InvokeFromScript(m_pSel.get(), 1, nullptr, nullptr);
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
}

TEST_F(ClipCmds, SplitAtEachMarker)
{
    Use(SongWithNotes({ 0, 100, 200, 300, 400 }), nullptr);
    m_pSel.reset(AllClips(m_pSeq));
    m_pViews->AddView(m_pSel.get());
    // no marker: nothing changes, and the command still succeeds
    CSplitClipsCmd* pNone = new CSplitClipsCmd;
    pNone->m_nMode = SPLIT_MARKERS;
    EXPECT_TRUE(pNone->Do(m_pSel.get()));
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    delete pNone;

    for (LONG t : { 150L, 300L }) {
        CMARKER m;
        m.m_lTime = t;
        m_pSeq->m_markerMap.ADD(m);
    }
    // Use took its dump before the markers were added, so it is taken again as the state that Undo
    // has to restore.
    m_sBefore = SongText(m_pSeq);
    CSplitClipsCmd* pCmd = new CSplitClipsCmd;
    pCmd->m_nMode = SPLIT_MARKERS;
    DoUndoRedo(pCmd);
    // The marker at 150 falls between two events and cuts before 200. The one at 300 meets an
    // event, which goes to the new clip.
    EXPECT_EQ(" 0 100 | 200 | 300 400", ClipTimes(m_pSeq, 0));
}

TEST_F(ClipCmds, SplitWhenSilent)
{
    // a note ending in measure 4, the next starting in measure 6 or 5
    static const struct { int nNextMeasure; bool bCut; } s_aCases[] = { { 6, true }, { 5, false } };
    // With a count of 1, one whole empty measure is enough for a cut. From measure 4 to 6, measure
    // 5 is empty; from 4 to 5 there is none between. The short duration of 20 ticks keeps the
    // first note from reaching into the next measure.
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.nNextMeasure);
        TearDown();
        SetUp();
        CSEQ* s = CSEQ::CREATE();
        LONG lStart = s->m_meterMap.MBT2TICK(4, 1, 0);
        LONG lNext = s->m_meterMap.MBT2TICK(c.nNextMeasure, 1, 0);
        CSTREAM* p = CSTREAM::CREATE(CTRACK::CREATE(s, 0));
        p->APPEND(Note(lStart, 60, 64, 20));
        p->APPEND(Note(lNext, 60, 64, 20));
        Use(s, nullptr);
        m_pSel.reset(AllClips(m_pSeq));
        m_pViews->AddView(m_pSel.get());
        CSplitClipsCmd* pCmd = new CSplitClipsCmd;
        pCmd->m_nMode = SPLIT_SILENT;
        pCmd->m_nCount = 1;
        ASSERT_TRUE(pCmd->Do(m_pSel.get()));
        std::string sHead = " " + std::to_string(lStart);
        EXPECT_EQ(sHead + (c.bCut ? " |" : "") + " " + std::to_string(lNext), ClipTimes(m_pSeq, 0));
        delete pCmd;
    }
}

TEST_F(ClipCmds, CombineMergesIntoTheFirstClipVisited)
{
    CSEQ* s = MakeSong(2, 2, 2);                // clips at 0 and 1000 on tracks 0 and 1
    CClipSelection* pSel = new CClipSelection(s);
    // the working copy visits the clips in the order they were added
    pSel->AddClip(Clip(s, 0, 0));
    pSel->AddClip(Clip(s, 0, 1));
    // The second clip of track 1 is not added, so it must come through the merge untouched.
    pSel->AddClip(Clip(s, 1, 0));
    Use(s, pSel);
    // The pointer is kept across Do, Undo and Redo, so the check below also relies on the track
    // object surviving all three.
    CTRACK* pFirst = Track(0);
    DoUndoRedo(new CCombineClipsCmd);
    ASSERT_EQ(1, pFirst->m_streams.GETCOUNT()) << "one clip on track 0";
    EXPECT_EQ(" 0 0 100 100 1000 1100", ClipTimes(m_pSeq, 0));
    // track 1 keeps its other clip only
    EXPECT_EQ(" 1000 1100", ClipTimes(m_pSeq, 1));
}

TEST_F(ClipCmds, NameGivesEveryClipTheName)
{
    CSEQ* s = MakeSong(2, 1, 2);
    Use(s, nullptr);
    m_pSel.reset(AllClips(s));
    m_pViews->AddView(m_pSel.get());
    CNameClipCmd* pCmd = new CNameClipCmd;
    pCmd->m_strName = "Verse";
    DoUndoRedo(pCmd);
    EXPECT_STREQ("Verse", Clip(s, 0, 0)->GETNAME());
    EXPECT_STREQ("Verse", Clip(s, 1, 0)->GETNAME());
    // DoUndoRedo ends with the command redone, so one more Undo is needed to see the old, empty
    // names.
    ASSERT_TRUE(UndoLast());
    EXPECT_STREQ("", Clip(s, 0, 0)->GETNAME());
}

// the controller events of a clip: "time:value" for kind and channel
std::string Series(CSTREAM* p, int nKind, int nChannel, int nCtrl = -1)
{
    std::string s;
    for (int i = 0; i < p->GETCOUNT(); i++) {
        const CEVENT& e = p->GETAT(i);
        if (e.GETKIND() != nKind || e.GETCHANNEL() != nChannel) continue;
        // The default of -1 lets every controller through; the wheel has no controller number to
        // filter by.
        if (nCtrl >= 0 && e.m_bData1 != nCtrl) continue;
        // GETWHEEL counts from 0 to 16383, while the command takes -8192 to 8191, so a Begin of
        // -8192 reads back as 0.
        int v = nKind == EVK_WHEEL ? e.GETWHEEL() : e.m_bData2;
        s += " " + std::to_string(e.GETTIME()) + ":" + std::to_string(v);
    }
    return s;
}

TEST_F(ClipCmds, SeriesOfControllers)
{
    // The count is the smaller of the number of values and the number of ticks, both ends
    // included. From 0 to 1270 there are 1271 ticks but 128 values, so 128 events, 10 ticks apart;
    // from 0 to 10 there are only 11 ticks, so 11 events that skip values. When From equals Thru,
    // the single event carries the End value, 100.
    static const struct { LONG lFrom, lThru; int nCtrl, nBegin, nEnd, nCount; const char* pszFirst; const char* pszLast; } s_aCases[] = {
        { 0, 1270, 7, 0, 127, 128, " 0:0", " 1270:127" },
        { 0, 10, 7, 0, 127, 11, " 0:0", " 10:127" },            // one event per tick
        { 0, 100, 7, 127, 0, 101, " 0:127", " 100:0" },         // downwards
        { 0, 480, SERIES_WHEEL, -8192, 8191, 481, " 0:0", " 480:16383" },
        { 50, 500, 7, 64, 64, 1, " 50:64", " 50:64" },          // begin = end
        { 50, 50, 7, 0, 100, 1, " 50:100", " 50:100" },         // From = Thru
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.nCount);
        TearDown();
        SetUp();
        Use(MakeSong(2, 1, 1), nullptr);
        m_pSel.reset(AllClips(m_pSeq));
        m_pViews->AddView(m_pSel.get());
        CControlFillCmd* pCmd = new CControlFillCmd;
        pCmd->m_lFrom = c.lFrom;
        pCmd->m_lThru = c.lThru;
        pCmd->m_nController = c.nCtrl;
        pCmd->m_nBegin = c.nBegin;
        pCmd->m_nEnd = c.nEnd;
        pCmd->m_nChannel = 2;
        DoUndoRedo(pCmd);
        int nKind = c.nCtrl == SERIES_WHEEL ? EVK_WHEEL : EVK_CONTROL;
        for (int t = 0; t < 2; t++) {           // every clip gets the same series
            std::string s = Series(Clip(m_pSeq, t, 0), nKind, 2);
            // Each event writes exactly one colon, so the colons count the events.
            int n = (int)std::count(s.begin(), s.end(), ':');
            EXPECT_EQ(c.nCount, n);
            EXPECT_EQ(0u, s.find(c.pszFirst)) << s.substr(0, 40);
            // The last event has to end the string, not merely occur in it.
            EXPECT_EQ(s.size() - strlen(c.pszLast), s.rfind(c.pszLast));
            // times never go back and the events stay sorted
            for (int i = 1; i < Clip(m_pSeq, t, 0)->GETCOUNT(); i++)
                EXPECT_LE(Clip(m_pSeq, t, 0)->GETAT(i - 1).GETTIME(), Clip(m_pSeq, t, 0)->GETAT(i).GETTIME());
        }
    }
}

TEST_F(ClipCmds, SeriesReplacesOnlyItsOwnControllerAndChannel)
{
    CSEQ* s = MakeSong(1, 1, 0);
    CSTREAM* p = Clip(s, 0, 0);
    p->APPEND(MakeEvent(EVK_CONTROL | 0, 100, 7, 1));     // cc7 channel 1: replaced
    p->APPEND(MakeEvent(EVK_CONTROL | 1, 100, 7, 2));     // another channel
    p->APPEND(MakeEvent(EVK_CONTROL | 0, 100, 10, 3));    // another controller
    p->APPEND(MakeEvent(EVK_CONTROL | 0, 900, 7, 4));     // outside the range
    Use(s, nullptr);
    m_pSel.reset(AllClips(s));
    m_pViews->AddView(m_pSel.get());
    CControlFillCmd* pCmd = new CControlFillCmd;
    pCmd->m_lFrom = 0;
    pCmd->m_lThru = 200;
    // Equal ends give a single event at From, so the old controller 7 event at 100 disappears
    // without a successor at that time. Controller and channel are left at the command's defaults,
    // 7 and the first channel, which the results depend on.
    pCmd->m_nBegin = pCmd->m_nEnd = 50;
    DoUndoRedo(pCmd);
    EXPECT_EQ(" 0:50 900:4", Series(p, EVK_CONTROL, 0, 7));
    EXPECT_EQ(" 100:2", Series(p, EVK_CONTROL, 1, 7));
    EXPECT_EQ(" 100:3", Series(p, EVK_CONTROL, 0, 10));
}

TEST_F(ClipCmds, SeriesFromAScriptWritesOneVolumeEvent)
{
    Use(MakeSong(1, 1, 1), nullptr);
    m_pSel.reset(AllClips(m_pSeq));
    m_pViews->AddView(m_pSel.get());
    CControlFillCmd cmd;
    cmd.InvokeFromScript(m_pSel.get(), 1, nullptr, nullptr);
    CSTREAM* p = Clip(m_pSeq, 0, 0);
    ASSERT_EQ(2, p->GETCOUNT());
    // Order matters at equal times: a controller placed after the note would let the note start
    // with the old volume.
    EXPECT_EQ(EVK_CONTROL, p->GETAT(0).GETKIND());      // before the note of the same time
    EXPECT_EQ(7, p->GETAT(0).m_bData1);
    EXPECT_EQ(0, p->GETAT(0).m_bData2);
}

TEST_F(ClipCmds, SplitDialogWithoutMarkersDisablesTheMarkerChoice)
{
    Use(SongWithNotes({ 0, 100, 200 }), nullptr);
    m_pSel.reset(AllClips(m_pSeq));
    m_pViews->AddView(m_pSel.get());
    // Now has to be set before Invoke, because the dialog takes its starting time from it; the
    // handler below never fills in the time.
    m_pSeq->SETNOW(100);
    CSplitClipsCmd* pCmd = new CSplitClipsCmd;
    {
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            CheckRadioButton(hDlg, IDC_SPLIT_ATTIME, IDC_SPLIT_SILENT, IDC_SPLIT_ATTIME);
            // OK is posted, not sent, so the dialog acts on it after this handler has returned.
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        ASSERT_TRUE(pCmd->Invoke(m_pSel.get()));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_EQ("Split Clips", driver.seen[0].sCaption);
        EXPECT_FALSE(driver.seen[0].Find(IDC_SPLIT_MARKERS)->bEnabled);
        EXPECT_TRUE(driver.seen[0].Find(IDC_SPLIT_REPEAT)->bEnabled);
    }
    // the time field held Now
    EXPECT_EQ(" 0 | 100 200", ClipTimes(m_pSeq, 0));
    EXPECT_TRUE(AddToUndoHistory(pCmd));
    EXPECT_STREQ("Split Clips", GetUndoEntry(0)->GetName());
}

TEST_F(ClipCmds, BadDialogValuesAreRefused)
{
    Use(MakeSong(1, 1, 4), nullptr);
    m_pSel.reset(AllClips(m_pSeq));
    m_pViews->AddView(m_pSel.get());
    // Split: measure 0; Series: a controller value above 127 (the wheel allows it)
    struct Case { const char* pszWhat; std::function<CEditCmd*()> make; std::function<void(HWND)> fill; };
    std::vector<Case> cases = {
        { "split start 0", [] { return new CSplitClipsCmd; }, [](HWND h) {
              CheckRadioButton(h, IDC_SPLIT_ATTIME, IDC_SPLIT_SILENT, IDC_SPLIT_REPEAT);
              SetDlgItemText(h, IDC_SPLIT_START, "0"); } },
        { "cc7 end 200", [] { return new CControlFillCmd; }, [](HWND h) {
              // Entry 0 is the wheel, so controller n is entry n + 1 and 8 selects controller 7.
              // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand
              // on the next line.
              SendDlgItemMessage(h, IDC_FILL_WHAT, CB_SETCURSEL, 8, 0);
              SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_FILL_WHAT, CBN_SELCHANGE), (LPARAM)GetDlgItem(h, IDC_FILL_WHAT));
              SetDlgItemText(h, IDC_FILL_END, "200"); } },
        { "channel 17", [] { return new CControlFillCmd; }, [](HWND h) { SetDlgItemText(h, IDC_FILL_CHANNEL, "17"); } },
        { "From after Thru", [] { return new CControlFillCmd; }, [](HWND h) {
              SetDlgItemText(h, 32533, "1:03:000");
              SetDlgItemText(h, 32534, "1:01:000"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::unique_ptr<CEditCmd> pCmd(c.make());
        // The second handler is given the error box's window, so the first one stores the dialog's
        // here. It is declared before the driver, whose handlers refer to it.
        HWND hwndDialog = NULL;
        CModalDriver driver({
            [&](HWND h, const SeenDialog&) { hwndDialog = h; c.fill(h); PostMessage(h, WM_COMMAND, IDOK, 0); },
            // the error box: the dialog stays open, and is then cancelled
            [&](HWND h, const SeenDialog&) {
                // The posts are handled in order: OK closes the box, then Cancel ends the dialog.
                // Without the Cancel, Invoke would not return.
                PostMessage(h, WM_COMMAND, IDOK, 0);
                PostMessage(hwndDialog, WM_COMMAND, IDCANCEL, 0);
            },
        });
        EXPECT_FALSE(pCmd->Invoke(m_pSel.get()));
        // Two windows mean the dialog and one error box; an accepted value would have shown the
        // dialog alone.
        EXPECT_EQ(2u, driver.seen.size());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    }
}

TEST_F(ClipCmds, SeriesDialogListsTheWheelAndControllers)
{
    Use(MakeSong(1, 1, 1), nullptr);
    m_pSel.reset(AllClips(m_pSeq));
    m_pViews->AddView(m_pSel.get());
    int nItems = 0;
    char szFirst[32] = "", szLast[32] = "";
    CControlFillCmd* pCmd = new CControlFillCmd;
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            HWND hList = GetDlgItem(h, IDC_FILL_WHAT);
            nItems = (int)SendMessage(hList, CB_GETCOUNT, 0, 0);
            SendMessage(hList, CB_GETLBTEXT, 0, (LPARAM)szFirst);
            SendMessage(hList, CB_GETLBTEXT, nItems - 1, (LPARAM)szLast);
            SendMessage(hList, CB_SETCURSEL, 11, 0);        // controller 10
            SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_FILL_WHAT, CBN_SELCHANGE), (LPARAM)hList);
            SetDlgItemText(h, IDC_FILL_CHANNEL, "3");
            SetDlgItemText(h, IDC_FILL_BEGIN, "5");
            SetDlgItemText(h, IDC_FILL_END, "5");
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        ASSERT_TRUE(pCmd->Invoke(m_pSel.get()));
        EXPECT_EQ("Insert Series of Controllers", driver.seen[0].sCaption);
    }
    // The wheel and controllers 0 to 120 make 1 + 121 entries.
    EXPECT_EQ(122, nItems);
    EXPECT_STREQ("Pitch Wheel", szFirst);
    EXPECT_STREQ("120", szLast);
    EXPECT_EQ(10, pCmd->m_nController);
    // The dialog counts channels from 1 and the command from 0, so the 3 typed in is stored as 2.
    EXPECT_EQ(2, pCmd->m_nChannel);
    delete pCmd;
}

} // namespace
