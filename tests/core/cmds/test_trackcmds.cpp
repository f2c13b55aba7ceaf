// The track property commands, Kill and Wipe on a time selection of tracks,
// their prompts, and Solo and Un-Solo.
#include "cmdtest.h"
#include <functional>
#include "core/cmds/killtrackscmd.h"
#include "core/cmds/solo.h"
#include "core/cmds/trackcmd.h"
#include "core/cmds/trackportcmd.h"
#include "core/cmds/tracksortcmd.h"
#include "core/cmds/wipetrackscmd.h"
#include "core/timeselection.h"
#include "app/commands/dispatch.h"
#include "support/modaldriver.h"
#include "res_cmds.h"

namespace {

// tracks 0..4 with one clip each, tracks 1 and 3 selected over the whole song
class TrackCmds : public CmdTest {
protected:
    void SetUp() override
    {
        CmdTest::SetUp();
        CSEQ* s = MakeSong(5, 1, 3);
        // One selected track starts muted and the other playing, so the status command is tried in
        // both directions. The solo tests also need a muted track, to tell restored flags from
        // tracks that were simply unmuted.
        Track0(s, 1)->SETISMUTE(TRUE);
        CTimeSelection* pSel = new CTimeSelection(s);
        pSel->SetSelThru(100000);
        pSel->SelectTrack(1, TRUE);
        pSel->SelectTrack(3, TRUE);
        Use(s, pSel);
    }
    // Finds a track by its number and gives null when there is none. It takes the song as an
    // argument because SetUp needs a track before Use has handed the song to the fixture.
    static CTRACK* Track0(CSEQ* s, int n)
    {
        CTRACK* p = nullptr;
        return s->m_tracks.LOOKUP(n, &p) ? p : nullptr;
    }
};

// One row of the property table: make builds the command with its value set, and get reads the
// property back as a long so that fields of different types compare alike. The Before and After
// values belong to tracks 1 and 3, and nHint is the hint the command must send.
struct PropCase {
    const char* pszWhat;
    std::function<CTrackCmd*()> make;
    std::function<long(CTRACK*)> get;
    long lBefore1, lBefore3, lAfter1, lAfter3;
    int nHint;
};

TEST_F(TrackCmds, EachPropertyCommandSetsTheSelectedTracksOnly)
{
    // This generic lambda returns the pointer in its own type, so one helper serves the different
    // integer commands.
    auto intCmd = [](auto* p, int v) { p->m_nValue = (short)v; return p; };
    // Channel, bank, patch, volume and pan start at -1, so a volume of 0 is a real change and not
    // the starting value.
    std::vector<PropCase> cases = {
        { "status swaps", [] { return new CTrackStatusCmd; }, [](CTRACK* t) { return (long)t->m_bMute; }, 1, 0, 0, 1, HINT_TRACKPROPS },
        { "archive", [] { return new CTrackArchiveCmd; }, [](CTRACK* t) { return (long)t->m_bArchived; }, 0, 0, 1, 1, HINT_TRACKPROPS },
        { "time+", [] { auto* p = new CTrackTimePlusCmd; p->m_lValue = -480; return p; },
          [](CTRACK* t) { return (long)t->m_lTimePlus; }, 0, 0, -480, -480, HINT_TRACKPROPS },
        { "key+", [&] { return intCmd(new CTrackKeyPlusCmd, -127); }, [](CTRACK* t) { return (long)t->m_nKeyPlus; }, 0, 0, -127, -127, HINT_TRACKKEY },
        { "vel+", [&] { return intCmd(new CTrackVelPlusCmd, 127); }, [](CTRACK* t) { return (long)t->m_nVelPlus; }, 0, 0, 127, 127, HINT_TRACKPROPS },
        { "port", [] { auto* p = new CTrackPortCmd; p->m_nValue = -2; return p; }, [](CTRACK* t) { return (long)t->m_nPort; }, 0, 0, -2, -2, HINT_TRACKPORT },
        { "channel", [&] { return intCmd(new CTrackChannelCmd, 15); }, [](CTRACK* t) { return (long)t->m_nChannel; }, -1, -1, 15, 15, HINT_TRACKPORT },
        { "bank", [&] { return intCmd(new CTrackBankCmd, 16833); }, [](CTRACK* t) { return (long)t->m_nBank; }, -1, -1, 16833, 16833, HINT_TRACKBANK },
        { "patch", [&] { return intCmd(new CTrackPatchCmd, 127); }, [](CTRACK* t) { return (long)t->m_nPatch; }, -1, -1, 127, 127, HINT_TRACKPATCH },
        { "volume", [&] { return intCmd(new CTrackVolumeCmd, 0); }, [](CTRACK* t) { return (long)t->m_nVolume; }, -1, -1, 0, 0, HINT_TRACKMIX },
        { "pan", [&] { return intCmd(new CTrackPanCmd, 64); }, [](CTRACK* t) { return (long)t->m_nPan; }, -1, -1, 64, 64, HINT_TRACKMIX },
    };
    for (const PropCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Each case starts with an empty history and a new baseline, so an earlier case cannot
        // stand in for this one.
        ClearUndoHistory();
        m_sBefore = SongText(m_pSeq);
        EXPECT_EQ(c.lBefore1, c.get(Track(1)));
        EXPECT_EQ(c.lBefore3, c.get(Track(3)));
        // Track 2 is not selected; its value is kept to show that the command leaves it alone.
        long lOther = c.get(Track(2));
        Heard().clear();
        // The command stays applied and in the history afterwards, so the After values can be read
        // here and UndoLast can take them back below.
        DoUndoRedo(c.make());
        EXPECT_EQ(c.lAfter1, c.get(Track(1)));
        EXPECT_EQ(c.lAfter3, c.get(Track(3)));
        EXPECT_EQ(lOther, c.get(Track(2)));
        bool bHint = false;
        // The hints of doing, undoing and redoing are all in this list, so one match is enough.
        // The value must be -1 and not a track number.
        for (const HeardHint& h : Heard())
            bHint |= h.nHint == c.nHint && h.lValue == -1;
        EXPECT_TRUE(bHint);
        ASSERT_TRUE(UndoLast());                // back for the next case
    }
}

TEST_F(TrackCmds, NameSetsTheNameAndTellsTheName)
{
    CTrackNameCmd* pCmd = new CTrackNameCmd;
    pCmd->m_strValue = "Bass";
    Heard().clear();
    DoUndoRedo(pCmd);
    EXPECT_STREQ("Bass", Track(1)->m_strName.GETTEXT());
    EXPECT_STREQ("Bass", Track(3)->m_strName.GETTEXT());
    EXPECT_STREQ("T2", Track(2)->m_strName.GETTEXT());
    // Entry 0 is the newest command in the history, the one just run.
    EXPECT_STREQ("Name", GetUndoEntry(0)->GetName());
}

// The value a prompt of a property command stores for what the user typed,
// or a refusal (an error box, then Cancel).
struct PromptCase { int idm; const char* pszTyped; bool bOk; long lStored; };

TEST_F(TrackCmds, PromptsHoldTheirLimits)
{
    // The channel is typed from 1 and stored from 0, so 16 is stored as 15 and 0 as -1. The other
    // accepted values are stored as typed. lStored is not read for a refused row.
    static const PromptCase s_aCases[] = {
        { IDM_TRACK_CHANNEL, "0", true, -1 },       // no forced channel
        { IDM_TRACK_CHANNEL, "16", true, 15 },
        { IDM_TRACK_CHANNEL, "17", false, 0 },
        { IDM_TRACK_PATCH, "-1", true, -1 },
        { IDM_TRACK_PATCH, "127", true, 127 },
        { IDM_TRACK_PATCH, "128", false, 0 },
        { IDM_TRACK_VOLUME, "128", false, 0 },
        { IDM_TRACK_PAN, "-2", false, 0 },
        { IDM_TRACK_KEYPLUS, "-127", true, -127 },
        { IDM_TRACK_KEYPLUS, "128", false, 0 },
        { IDM_TRACK_BANK, "16833", true, 16833 },
        { IDM_TRACK_BANK, "16834", false, 0 },
    };
    for (const PromptCase& c : s_aCases) {
        SCOPED_TRACE(std::to_string(c.idm) + " " + c.pszTyped);
        // The command never enters the undo history here, so the test keeps ownership and frees it
        // after each row.
        std::unique_ptr<CTrackIntCmd> pCmd;
        switch (c.idm) {
        case IDM_TRACK_CHANNEL: pCmd.reset(new CTrackChannelCmd); break;
        case IDM_TRACK_PATCH:   pCmd.reset(new CTrackPatchCmd); break;
        case IDM_TRACK_VOLUME:  pCmd.reset(new CTrackVolumeCmd); break;
        case IDM_TRACK_PAN:     pCmd.reset(new CTrackPanCmd); break;
        case IDM_TRACK_KEYPLUS: pCmd.reset(new CTrackKeyPlusCmd); break;
        case IDM_TRACK_BANK:    pCmd.reset(new CTrackBankCmd); break;
        }
        // Invoke is called directly and not through the menu, so the test sets the menu id itself.
        // It goes back to 0 after the loop.
        g_nHelpContext = (UINT)c.idm;
        HWND hwndPrompt = NULL;
        // The second step runs only when the typed value is refused: it closes the error box and
        // then cancels the prompt, which would otherwise stay open. hwndPrompt is captured by
        // reference to carry the handle from the first step to the second.
        CModalDriver driver({
            [&](HWND h, const SeenDialog& seen) {
                hwndPrompt = h;
                // The edit is found by its window class, so the test does not depend on the
                // prompt's control ids.
                for (const SeenControl& ctl : seen.controls)
                    if (!lstrcmpi(ctl.sClass.c_str(), "Edit")) SetDlgItemText(h, ctl.id, c.pszTyped);
                PostMessage(h, WM_COMMAND, IDOK, 0);
            },
            [&](HWND h, const SeenDialog&) {
                PostMessage(h, WM_COMMAND, IDOK, 0);
                PostMessage(hwndPrompt, WM_COMMAND, IDCANCEL, 0);
            },
        });
        BOOL bDone = pCmd->Invoke(m_pSel.get());
        EXPECT_EQ(c.bOk, !!bDone);
        // An accepted value shows the prompt alone; a refused one adds the error box.
        EXPECT_EQ(c.bOk ? 1u : 2u, driver.seen.size());
        if (c.bOk) {
            EXPECT_EQ(c.lStored, pCmd->m_nValue);
        } else {
            EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        }
        // A successful Invoke has already changed the song, so it is undone on the command itself.
        // The baseline is taken again because later refused rows compare against it.
        if (bDone) {
            ASSERT_TRUE(pCmd->Undo());
            m_sBefore = SongText(m_pSeq);
        }
    }
    g_nHelpContext = 0;
}

TEST_F(TrackCmds, KillRemovesTheTracksAndUndoGivesTheSameObjectsBack)
{
    // The identity text and the pointer are kept because a rebuilt track could have the same
    // contents and still be another object, which would leave older pointers to it dangling.
    std::string sIdentity = SongIdentity(m_pSeq);
    CTRACK* p1 = Track(1);
    Heard().clear();
    DoUndoRedo(new CKillTracksCmd);
    EXPECT_EQ(nullptr, Track(1));
    EXPECT_EQ(nullptr, Track(3));
    EXPECT_NE(nullptr, Track(2));
    // one deletion hint per selected number, from the command itself
    int nDeleted1 = 0, nDeleted3 = 0;
    for (const HeardHint& h : Heard()) {
        nDeleted1 += h.nHint == HINT_TRACKDELETED && h.lValue == 1;
        nDeleted3 += h.nHint == HINT_TRACKDELETED && h.lValue == 3;
    }
    // DoUndoRedo carries the deletion out more than once, so the count is a minimum and not
    // exactly one.
    EXPECT_GE(nDeleted1, 1);
    EXPECT_GE(nDeleted3, 1);
    // DoUndoRedo ends with the tracks removed, so one more undo is needed before the objects can
    // be compared.
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(sIdentity, SongIdentity(m_pSeq));
    EXPECT_EQ(p1, Track(1));
}

TEST_F(TrackCmds, WipeKeepsTheTracksAndTheirProperties)
{
    // These values differ from the defaults, so a track that was deleted and made anew would show
    // up. The baseline is taken after them, since they are part of the song that Undo must
    // restore.
    Track(3)->SETNAME("Keys");
    Track(3)->SETPORT(2);
    Track(3)->SETCHAN(9);
    m_sBefore = SongText(m_pSeq);
    DoUndoRedo(new CWipeTracksCmd);
    ASSERT_NE(nullptr, Track(3));
    EXPECT_EQ(0, Track(3)->m_streams.GETCOUNT());
    EXPECT_EQ(0, Track(1)->m_streams.GETCOUNT());
    EXPECT_EQ(1, Track(2)->m_streams.GETCOUNT());
    EXPECT_STREQ("Keys", Track(3)->m_strName.GETTEXT());
    EXPECT_EQ(2, Track(3)->m_nPort);
    EXPECT_EQ(9, Track(3)->m_nChannel);
}

using WipeRange = CmdTest;

// every clip of a selected track that meets the range goes, from either side
TEST_F(WipeRange, TakesEveryClipThatMeetsTheRange)
{
    // With From 1000 and Thru 2000 a clip goes when it starts no later than Thru and its last
    // event is no earlier than From. For 500 to 1100 both hold; for 2100 to 2400 the first fails.
    static const struct { LONG lStart, lLast; BOOL bGoes; } s_aClips[] = {
        { 0, 400, FALSE },          // ends before From
        { 500, 1100, TRUE },        // reaches into the range from before
        { 800, 2500, TRUE },        // spans it
        { 1000, 2000, TRUE },       // exactly the range
        { 1200, 1300, TRUE },       // inside
        { 1800, 2300, TRUE },       // starts in the range, goes on past Thru
        { 2100, 2400, FALSE },      // starts after Thru
    };
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(s, 0);
    CTRACK::CREATE(s, 1);
    for (const auto& c : s_aClips) {
        CSTREAM* p = CSTREAM::CREATE(t);
        // A clip has just two notes, at its ends. The one from 800 to 2500 therefore has no event
        // inside the range and must still go, so looking for events in the range would not be
        // enough.
        p->APPEND(Note(c.lStart, 60, 64, 10));
        p->APPEND(Note(c.lLast, 62, 64, 10));
        p->SETSTARTTIME(c.lStart, FALSE);
    }
    CTimeSelection* pSel = new CTimeSelection(s);
    pSel->SetSelFrom(1000);
    pSel->SetSelThru(2000);
    pSel->SelectTrack(0, TRUE);
    Use(s, pSel);
    DoUndoRedo(new CWipeTracksCmd);
    std::string sLeft, sWant;
    // Both texts list start times in table order, here " 0 2100", so a wrong survivor shows by its
    // time.
    for (const auto& c : s_aClips)
        if (!c.bGoes) sWant += " " + std::to_string(c.lStart);
    for (int i = 0; i < Track(0)->m_streams.GETCOUNT(); i++)
        sLeft += " " + std::to_string(Track(0)->m_streams[i]->GETSTARTTIME());
    EXPECT_EQ(sWant, sLeft);
}

// --- Solo ---

std::string Mutes(CSEQ* s)
{
    std::string out;
    // A track gives its number and m for muted or p for playing, in the order of the song's track
    // list, as in "0p 1m ".
    for (int i = 0; i < s->m_tracks.GETCOUNT(); i++)
        out += std::to_string(s->m_tracks[i]->m_nNumber) + (s->m_tracks[i]->m_bMute ? "m " : "p ");
    return out;
}

TEST_F(TrackCmds, SoloAnotherSoloThenUnsolo)
{
    // track 1 is muted, the others play
    int n = -5;
    EXPECT_FALSE(GetSoloTrack(&n));
    SoloTrack(2);
    EXPECT_TRUE(GetSoloTrack(&n));
    EXPECT_EQ(2, n);
    EXPECT_EQ("0m 1m 2p 3m 4m ", Mutes(m_pSeq));
    // The second solo must not save the flags again: at this point track 2 plays and the rest are
    // muted, and Un-Solo would restore that in place of the state before the first solo.
    SoloTrack(3);
    EXPECT_EQ("0m 1m 2m 3p 4m ", Mutes(m_pSeq));
    // a track made during the solo keeps its own flag
    CTRACK* pNew = CTRACK::CREATE(m_pSeq, 9);
    // Track 9 was made after the flags were saved and has none to restore, so it must still be
    // muted at the end.
    pNew->SETISMUTE(TRUE);
    UnsoloTracks();
    EXPECT_FALSE(GetSoloTrack(&n));
    EXPECT_EQ("0p 1m 2p 3p 4p 9m ", Mutes(m_pSeq));
}

TEST_F(TrackCmds, SortDuringASoloRestoresEachTrackItsOwnFlag)
{
    // names that reverse the order under a descending sort
    for (int i = 0; i < 5; i++)
        Track(i)->SETNAME(std::string(1, (char)('a' + i)).c_str());
    // The pointer follows the track through the sort, which changes its number from 1 to 3.
    CTRACK* pMuted = Track(1);
    SoloTrack(0);
    SortTracks(SORTKEY_NAME, FALSE);            // e d c b a
    EXPECT_EQ(pMuted, Track(3));
    int n = -1;
    ASSERT_TRUE(GetSoloTrack(&n));
    EXPECT_EQ(4, n);                            // the soloed track moved with the sort
    // The saved flags have to follow the tracks and not their numbers; by number, the track now at
    // 1 would be muted, which played before.
    UnsoloTracks();
    // the track that was muted before the solo, and only it, is muted again
    EXPECT_EQ("0p 1p 2p 3m 4p ", Mutes(m_pSeq));
}

TEST_F(TrackCmds, SoloOfAMissingNumberMutesEverything)
{
    // No track has number 40, so none is left playing, yet the solo counts as active and reports
    // 40. Un-Solo still brings back the earlier flags.
    SoloTrack(40);
    EXPECT_EQ("0m 1m 2m 3m 4m ", Mutes(m_pSeq));
    int n = 0;
    EXPECT_TRUE(GetSoloTrack(&n));
    EXPECT_EQ(40, n);
    UnsoloTracks();
    EXPECT_EQ("0p 1m 2p 3p 4p ", Mutes(m_pSeq));
}

} // namespace

namespace {

TEST_F(TrackCmds, ThePortListPicksAPort)
{
    int nMidi = CTHEOUTPORTS::GETMIDIPORTCOUNT();
    int nAudio = CTHEOUTPORTS::GETAUDIOPORTCOUNT();
    int nItems = 0;
    CTrackPortCmd* pCmd = new CTrackPortCmd;
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            HWND hList = GetDlgItem(h, IDC_PORT_LIST);
            nItems = (int)SendMessage(hList, LB_GETCOUNT, 0, 0);
            // The last row has index nAudio + nMidi - 1 and must give port nMidi - 1, so the MIDI
            // ports come after the audio ports in the list.
            SendMessage(hList, LB_SETCURSEL, nItems - 1, 0);
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        ASSERT_TRUE(pCmd->Invoke(m_pSel.get()));
    }
    EXPECT_EQ(nAudio + nMidi, nItems);
    EXPECT_EQ(nMidi - 1, Track(1)->m_nPort);
    EXPECT_EQ(nMidi - 1, Track(3)->m_nPort);
    // Invoke has already applied the command, so it is added to the history without being run
    // again. The history keeps it from here on, and the test does not delete it.
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
}

TEST_F(TrackCmds, TheNamePromptNamesTheTracks)
{
    g_nHelpContext = IDM_TRACK_NAME;
    CTrackNameCmd* pCmd = new CTrackNameCmd;
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog& seen) {
            for (const SeenControl& ctl : seen.controls)
                if (!lstrcmpi(ctl.sClass.c_str(), "Edit")) SetDlgItemText(h, ctl.id, "Strings");
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        ASSERT_TRUE(pCmd->Invoke(m_pSel.get()));
        // at throws when no dialog was seen, so the test fails there and does not read past the
        // end of the list.
        EXPECT_EQ("Name", driver.seen.at(0).sCaption);
    }
    g_nHelpContext = 0;
    EXPECT_STREQ("Strings", Track(1)->m_strName.GETTEXT());
    // This command was not given to the undo history, so the test has to free it.
    delete pCmd;
}

} // namespace
