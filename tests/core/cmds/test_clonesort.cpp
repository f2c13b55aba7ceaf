// Track Clone and Sort: their records in the undo history, the clone onto an
// empty and a full track, the dialog's presets, and the sort keys and orders.
#include "cmdtest.h"
#include "core/clipselection.h"
#include "core/cmds/trackclonecmd.h"
#include "core/cmds/transposecmd.h"
#include "core/cmds/tracksortcmd.h"
#include "core/snapshot.h"
#include "res_cmds.h"
#include "support/modaldriver.h"

namespace {

// track 0 (the current track) "Src" with two clips; tracks 1 and 2 with clips
class CloneSort : public CmdTest {
protected:
    // Track 0 is completed before Use gets the song, because the tests compare m_sBefore with the
    // song as it stands at the end of this method.
    void SetUp() override
    {
        CmdTest::SetUp();
        CSEQ* s = MakeSong(3, 1, 2);
        CTRACK* p = nullptr;
        s->m_tracks.LOOKUP(0, &p);
        p->SETNAME("Src");
        p->SETPATCH(33);
        CSTREAM::CREATE(p)->APPEND(Note(2000, 70, 80));
        Use(s, nullptr);
    }
};

// The argument is a slot counted from 0, the result a track number counted from 1: source slot 0
// skips slots 1 and 2, which hold clips, and slot 3 is reported as 4.
TEST_F(CloneSort, TheDialogProposesTheFirstFreeNumber)
{
    // tracks 2 and 3 (1 and 2 inside) have clips, track 4 is missing
    EXPECT_EQ(4, ProposeCloneDestination(0));
    // A track that exists but holds no clips still counts as free, so the answer does not move on
    // to 5.
    CTRACK::CREATE(m_pSeq, 3);                  // present, without clips
    EXPECT_EQ(4, ProposeCloneDestination(0));
    // The search begins after the source: from slot 254 the next slot is 255, shown as 256, the
    // highest number a clone accepts.
    EXPECT_EQ(256, ProposeCloneDestination(254));
}

// CloneTrack copies the current track; its arguments are events, properties and the destination
// slot counted from 0. Undo and redo are checked by comparing the text of the whole song.
TEST_F(CloneSort, CloneEventsAndPropertiesToANewTrack)
{
    CloneTrack(TRUE, TRUE, 5);
    ASSERT_NE(nullptr, Track(5));
    EXPECT_STREQ("Src", Track(5)->m_strName.GETTEXT());
    EXPECT_EQ(33, Track(5)->m_nPatch);
    EXPECT_EQ(ClipTimes(m_pSeq, 0), ClipTimes(m_pSeq, 5));
    EXPECT_NE(Clip(m_pSeq, 0, 0), Clip(m_pSeq, 5, 0)) << "copies, not the same clips";
    std::string sAfter = SongText(m_pSeq);
    // Making the track, its properties and its clips is filed as a single record, so one UndoLast
    // has to take all of it back.
    ASSERT_EQ(1, GetUndoCount());
    EXPECT_STREQ("Clone", GetUndoEntry(0)->GetName());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(sAfter, SongText(m_pSeq));
}

// an edit of the clone filed after the clone: both undone and redone, the
// edit comes back on the same track and clips it was made on
TEST_F(CloneSort, RedoOfACloneGivesBackTheTrackALaterEditChanged)
{
    // Both passes need a fresh song. The framework has already run SetUp once, so each pass tears
    // down first and sets up again; the framework's own TearDown then matches the last SetUp.
    for (BOOL bOntoEmpty : { FALSE, TRUE }) {
        SCOPED_TRACE(bOntoEmpty ? "onto an empty track" : "onto a new number");
        TearDown();
        SetUp();
        // Null on the first pass, so the later comparison of pOld with Track(5) covers both cases:
        // the slot is empty again, or the very same old track is back in it.
        CTRACK* pOld = bOntoEmpty ? CTRACK::CREATE(m_pSeq, 5) : nullptr;
        m_sBefore = SongText(m_pSeq);
        CloneTrack(TRUE, TRUE, 5);
        ASSERT_NE(nullptr, Track(5));
        CTRACK* pClone = Track(5);
        std::string sCloned = SongText(m_pSeq);

        CClipSelection* pSel = new CClipSelection(m_pSeq);
        ASSERT_TRUE(pSel->AddClip(Clip(m_pSeq, 5, 0)));
        // m_pSel takes over the selection while the raw pointer stays in use below. Adding it to
        // the views lets it hear of the clips that go away on undo.
        m_pSel.reset(pSel);
        m_pViews->AddView(pSel);
        CTransposeCmd* pEdit = new CTransposeCmd;
        pEdit->m_nAmount = 5;
        // The edit is run by hand and then filed, which leaves the clone below it in the history:
        // the first UndoLast takes back the transposition, the second the clone.
        ASSERT_TRUE(pEdit->Do(pSel));
        ASSERT_TRUE(AddToUndoHistory(pEdit));
        std::string sEdited = SongText(m_pSeq), sIdentity = SongIdentity(m_pSeq);
        // If the transposition changed nothing, the comparisons after undo and redo would pass
        // without proving anything.
        ASSERT_NE(sCloned, sEdited);

        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(sCloned, SongText(m_pSeq));
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(pOld, Track(5));
        EXPECT_FALSE(pSel->HasClips()) << "the undone clone's clips leave the view's selection";
        ASSERT_TRUE(RedoNext());
        // A freshly built clone would give the same song text, yet would not be the object the
        // transposition was made on. Hence the pointer check beside the text check.
        EXPECT_EQ(pClone, Track(5)) << "the same track, not a new clone";
        EXPECT_EQ(sCloned, SongText(m_pSeq));
        ASSERT_TRUE(RedoNext());
        EXPECT_EQ(sEdited, SongText(m_pSeq));
        EXPECT_EQ(sIdentity, SongIdentity(m_pSeq));
        // The records were made on this pass's song, so they are dropped before the next pass
        // tears that song down.
        ClearUndoHistory();
    }
}

// Slot 1 has a clip from MakeSong. The driver must exist before the call, since CloneTrack does
// not return until the message box is answered.
TEST_F(CloneSort, CloneEventsOntoAFullTrackIsRefused)
{
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    CloneTrack(TRUE, FALSE, 1);
    ASSERT_EQ(1u, driver.seen.size());
    EXPECT_NE(std::string::npos, driver.seen[0].AllText().find("Cannot clone events to a non-empty track."));
    EXPECT_EQ(0, GetUndoCount());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
}

// Cloning events puts a new track object in the slot instead of filling the old one. The old
// track, with its name and port, is kept aside so that undo can put back the same object.
TEST_F(CloneSort, CloneEventsOntoAnEmptyTrackKeepsThatTrackForUndo)
{
    CTRACK* pOld = CTRACK::CREATE(m_pSeq, 7);
    pOld->SETNAME("Empty but named");
    pOld->SETPORT(3);
    // Taken again because the track in slot 7 was added after SetUp; the earlier text would not
    // match after undo.
    m_sBefore = SongText(m_pSeq);
    CloneTrack(TRUE, FALSE, 7);
    ASSERT_NE(nullptr, Track(7));
    EXPECT_NE(pOld, Track(7));
    EXPECT_EQ(ClipTimes(m_pSeq, 0), ClipTimes(m_pSeq, 7));
    std::string sAfter = SongText(m_pSeq);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(pOld, Track(7)) << "the old track itself comes back";
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(sAfter, SongText(m_pSeq));
    // the history lets go of the parked track with the record
    ClearUndoHistory();
}

// Without events the destination track stays in place and just takes the name and patch, so the
// step is filed as a snapshot and not as a clone record.
TEST_F(CloneSort, ClonePropertiesOntoAnExistingTrackIsOneSnapshotStep)
{
    std::string sClips = ClipTimes(m_pSeq, 2);
    CloneTrack(FALSE, TRUE, 2);
    EXPECT_STREQ("Src", Track(2)->m_strName.GETTEXT());
    EXPECT_EQ(33, Track(2)->m_nPatch);
    EXPECT_EQ(sClips, ClipTimes(m_pSeq, 2)) << "its own clips stay";
    ASSERT_EQ(1, GetUndoCount());
    EXPECT_NE(nullptr, dynamic_cast<CSnapshotCmd*>(GetUndoEntry(0)));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
}

// Slots run from 0 to 255, so 256 and -1 fall just outside either end. With both flags off there
// is nothing to copy even though slot 5 is valid.
TEST_F(CloneSort, CloneOfNothingOrOutsideTheSlotsFilesNothing)
{
    CloneTrack(FALSE, FALSE, 5);
    CloneTrack(TRUE, TRUE, 256);
    CloneTrack(TRUE, TRUE, -1);
    EXPECT_EQ(0, GetUndoCount());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
}

TEST_F(CloneSort, TheCloneDialogsPresets)
{
    struct Seen { BOOL bEvents, bParams; int nTo; } seen = {};
    // Runs while the dialog is open, the one time its controls can be read. OK is posted, not
    // sent, so the dialog closes after this callback has returned.
    auto look = [&](HWND h, const SeenDialog&) {
        seen.bEvents = IsDlgButtonChecked(h, IDC_CLONE_EVENTS);
        seen.bParams = IsDlgButtonChecked(h, IDC_CLONE_PARAMS);
        seen.nTo = (int)GetDlgItemInt(h, IDC_CLONE_TO, NULL, TRUE);
        PostMessage(h, WM_COMMAND, IDOK, 0);
    };
    {
        CModalDriver driver({ look });
        TrackCloneCmd(1, nullptr, nullptr);
        EXPECT_EQ("Clone", driver.seen.at(0).sCaption);
    }
    EXPECT_TRUE(seen.bEvents);
    EXPECT_TRUE(seen.bParams);
    // The dialog shows numbers from 1, so 4 here is the track found in slot 3 below.
    EXPECT_EQ(4, seen.nTo);
    ASSERT_NE(nullptr, Track(3));
    EXPECT_EQ(ClipTimes(m_pSeq, 0), ClipTimes(m_pSeq, 3));

    // a source without clips: Events starts unticked, and a tick there is dropped
    Track(0)->m_streams.GETAT(0);
    // Destroying a clip takes it out of the track's list, so index 0 is a different clip each time
    // round until the count reaches zero.
    while (Track(0)->m_streams.GETCOUNT())
        CSTREAM::DESTROY(Track(0)->m_streams[0]);
    // The clips were destroyed without a record, so the clone filed earlier no longer fits the
    // song and is dropped.
    ClearUndoHistory();
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog& d) {
            CheckDlgButton(h, IDC_CLONE_EVENTS, BST_CHECKED);
            look(h, d);
        } });
        TrackCloneCmd(1, nullptr, nullptr);
    }
    // Number 4 was filled by the first clone, so the next free number is 5, which is slot 4.
    EXPECT_EQ(5, seen.nTo);
    ASSERT_NE(nullptr, Track(4));
    EXPECT_EQ(0, Track(4)->m_streams.GETCOUNT());
    EXPECT_STREQ("Src", Track(4)->m_strName.GETTEXT());
}

// Two windows open in turn: the clone dialog, given 257, one above the limit, and then the message
// box. The second callback answers the box and also cancels the dialog, which would otherwise stay
// open and keep TrackCloneCmd from returning.
TEST_F(CloneSort, TheCloneDialogRefusesATrackOutsideItsLimits)
{
    HWND hwndDialog = NULL;
    CModalDriver driver({
        [&](HWND h, const SeenDialog&) { hwndDialog = h; SetDlgItemText(h, IDC_CLONE_TO, "257"); PostMessage(h, WM_COMMAND, IDOK, 0); },
        [&](HWND h, const SeenDialog&) { PostMessage(h, WM_COMMAND, IDOK, 0); PostMessage(hwndDialog, WM_COMMAND, IDCANCEL, 0); },
    });
    TrackCloneCmd(1, nullptr, nullptr);
    EXPECT_EQ(2u, driver.seen.size());
    EXPECT_EQ(0, GetUndoCount());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
}

// the names of slots 0..n-1, "-" for an empty slot
std::string Names(CSEQ* s, int n)
{
    // Every slot adds a name or a dash followed by a space, so expected strings end in a space
    // too.
    std::string out;
    for (int i = 0; i < n; i++) {
        CTRACK* p = nullptr;
        out += s->m_tracks.LOOKUP(i, &p) && p ? std::string(p->m_strName.GETTEXT()) : std::string("-");
        out += " ";
    }
    return out;
}

// The slots read "b A - - a -" at the start. The gap shows that sorting closes up the tracks, and
// two names differ in case alone.
class Sort : public CmdTest {
protected:
    void SetUp() override
    {
        CmdTest::SetUp();
        // tracks 1 "b", 2 "A", 5 "a" (0, 1 and 4 inside)
        CSEQ* s = CSEQ::CREATE();
        static const struct { int n; const char* psz; int nPort; } s_aTracks[] = { { 0, "b", 1 }, { 1, "A", -1 }, { 4, "a", 3 } };
        for (const auto& t : s_aTracks) {
            CTRACK* p = CTRACK::CREATE(s, t.n);
            p->SETNAME(t.psz);
            p->SETPORT(t.nPort);
        }
        Use(s, nullptr);
    }
};

TEST_F(Sort, ByKeyAndOrder)
{
    // Ports are b 1, A -1 and a 3: descending gives 3, 1, -1, or "a b A", and ascending the
    // reverse. Empty slots come last in both orders.
    static const struct { int nKey; BOOL bAscending; const char* pszAfter; } s_aCases[] = {
        { SORTKEY_NAME, TRUE, "A a b - - - " },
        { SORTKEY_NAME, FALSE, "b a A - - - " },
        { SORTKEY_PORT, FALSE, "a b A - - - " },        // the audio output last among present tracks
        { SORTKEY_PORT, TRUE, "A b a - - - " },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszAfter);
        SortTracks(c.nKey, c.bAscending);
        EXPECT_EQ(c.pszAfter, Names(m_pSeq, 6));
        EXPECT_EQ(3, m_pSeq->m_tracks.GETCOUNT());
        // Undoing each case lets the next one start from the unsorted song.
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        ClearUndoHistory();
    }
}

TEST_F(Sort, UndoTellsTheInversePermutation)
{
    // This selection lives on the stack while the views point to it, which is why m_pViews is
    // reset before the test ends.
    CTestEventSelection sel(m_pSeq);
    m_pViews->AddView(&sel);
    CTRACK* pA = Track(1);
    SortTracks(SORTKEY_NAME, TRUE);
    EXPECT_EQ(pA, Track(0)) << "tracks keep their objects";
    std::string sAfter = SongText(m_pSeq);
    CSortTracksCmd* pCmd = dynamic_cast<CSortTracksCmd*>(GetUndoEntry(0));
    ASSERT_NE(nullptr, pCmd);
    EXPECT_STREQ("Sort", pCmd->GetName());
    // entry i: the number the track now numbered i had before
    EXPECT_EQ(1, pCmd->m_awPerm[0]);
    EXPECT_EQ(4, pCmd->m_awPerm[1]);
    EXPECT_EQ(0, pCmd->m_awPerm[2]);
    // Forgets what was heard during the sort, so the hint found below can come from the undo
    // alone.
    Heard().clear();
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    const WORD* pw = nullptr;
    for (const HeardHint& h : Heard())
        if (h.nHint == HINT_TRACKSREORDERED) pw = (const WORD*)h.lValue;
    ASSERT_NE(nullptr, pw);
    // Checks that the hint carries the inverse of m_awPerm over all slots: m_awPerm[1] is 4, so
    // pw[4] must be 1. The record is still readable after the undo because it waits for redo.
    for (int i = 0; i < SORT_SLOTS; i++)
        EXPECT_EQ(i, pw[pCmd->m_awPerm[i]]) << i;
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(sAfter, SongText(m_pSeq));
    m_pViews.reset();
}

TEST_F(Sort, TheDialogKeepsItsChoices)
{
    {
        CModalDriver driver({ [](HWND h, const SeenDialog&) {
            // The radio button is found by adding the key to IDC_SORT_NAME, so the control ids
            // must follow the order of the SORTKEY values.
            CheckRadioButton(h, IDC_SORT_NAME, IDC_SORT_CHANNEL, IDC_SORT_NAME + SORTKEY_PORT);
            CheckRadioButton(h, IDC_SORT_DESCENDING, IDC_SORT_ASCENDING, IDC_SORT_DESCENDING);
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        TrackSortCmd();
        EXPECT_EQ("Sort Tracks", driver.seen.at(0).sCaption);
    }
    EXPECT_EQ("a b A - - - ", Names(m_pSeq, 6));
    // Both start as FALSE, so the checks at the end fail if the second dialog does not show the
    // stored choices.
    BOOL bPort = FALSE, bDescending = FALSE;
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            bPort = IsDlgButtonChecked(h, IDC_SORT_NAME + SORTKEY_PORT);
            bDescending = IsDlgButtonChecked(h, IDC_SORT_DESCENDING);
            PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        } });
        TrackSortCmd();
    }
    EXPECT_TRUE(bPort);
    EXPECT_TRUE(bDescending);
}

TEST(SortCompare, MissingTracksGoLastEitherWay)
{
    CSEQ* s = CSEQ::CREATE();
    CTRACK* p = CTRACK::CREATE(s, 0);
    for (int nKey = SORTKEY_NAME; nKey <= SORTKEY_CHANNEL; nKey++)
        for (BOOL bAsc : { FALSE, TRUE }) {
            // A present track against a missing one compares negative for ascending and positive
            // for descending; a descending sort turns the sign round, which leaves the missing
            // track last either way.
            int c = CompareTracksForSort(nKey, bAsc, p, nullptr);
            EXPECT_TRUE(bAsc ? c < 0 : c > 0) << nKey << " " << bAsc;
        }
    // An unknown key compares as equal, even against a missing track.
    EXPECT_EQ(0, CompareTracksForSort(99, TRUE, p, nullptr));
    CSEQ::DESTROY(s);
}

} // namespace
