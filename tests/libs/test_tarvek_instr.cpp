// Instrument files, the General MIDI fallback and the instrument map.
#include <gtest/gtest.h>
#include "tarvek.h"
#include <stdio.h>
#include <string>

namespace {

// Mode "wb" and the explicit size put the string on disk byte for byte, including NULs and
// carriage returns that some tests need. ASSERT_TRUE returns from this helper and not from its
// caller, so a failed open is recorded as a fatal failure while the calling test runs on.
void WriteFile(const char* psz, const std::string& s)
{
    FILE* f = fopen(psz, "wb");
    ASSERT_TRUE(f);
    fwrite(s.data(), 1, s.size(), f);
    fclose(f);
}

class InstrTest : public ::testing::Test {
protected:
    // The instruments, name lists and map are shared by the whole process. Loading the General
    // MIDI set before and after a test gives it a known start and keeps its edits from the next
    // one.
    void SetUp() override { SEQLOADGENERALMIDI(); }
    void TearDown() override { SEQLOADGENERALMIDI(); remove("tv_instr.ins"); remove("tv_instrmap.ini"); }
};

TEST_F(InstrTest, GeneralMidiIsTheFallback)
{
    // The failed read comes first, so the checks below also show that the loaded set is still
    // there after it.
    EXPECT_FALSE(SEQREADINSTRUMENTFILE("tv_no_such_file.ins"));
    CINSTRUMENT* p = CTHEINSTRMAP::GET(0, 0);
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->GETNAME(), "General MIDI");
    EXPECT_STREQ(p->GETPATCHNAMELIST(5)->GET(0), "Acoustic Grand Piano");
    EXPECT_STREQ(p->GETPATCHNAMELIST(-1)->GET(127), "Gunshot");
    EXPECT_STREQ(p->GETCONTROLLERNAMELIST()->GET(7), "Channel Volume");
    EXPECT_FALSE(p->GETISDRUM(0, 0));
    // Channels count from 0 here, so 9 is the percussion channel that General MIDI calls channel
    // 10.
    CINSTRUMENT* d = CTHEINSTRMAP::GET(0, 9);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->GETISDRUM(0, 0));
    EXPECT_STREQ(d->GETNOTENAMELIST(0, 0)->GET(38), "Acoustic Snare");
    // Key 84 lies above the General MIDI percussion range. With key 60 as C4, two octaves up gives
    // C6.
    EXPECT_STREQ(d->GETNOTENAMELIST(0, 0)->GET(60 + 24), "C6");   // unnamed keys: the pitch
    EXPECT_TRUE(SEQGETTHENOTENAMES()->GETAT(0)->ISDIATONIC());
}

TEST_F(InstrTest, FileRoundTrips)
{
    // The new list is based on the default one and overrides index 3 alone. Index 4 therefore
    // still reads "4" through the base, which shows after reloading that the file kept the link
    // between the lists.
    CREALNAMELIST* pl = new CREALNAMELIST("My Synth", CINSTRUMENT::GETDEFAULTPATCHNAMES());
    pl->SETNAME(3, "Warm Pad");
    ASSERT_TRUE(SEQGETTHEPATCHNAMES()->ADD(pl));
    CINSTRUMENT* pi = new CINSTRUMENT("Synth X");
    pi->SETPATCHNAMELIST(2, pl);
    pi->SETBANKSELECT(BANKSELECT_CTRL32);
    pi->SETISDRUM(2, 10, TRUE);
    ASSERT_TRUE(SEQGETTHEINSTRUMENTS()->ADD(pi));
    CTHEINSTRMAP::SET(1, 4, pi);
    ASSERT_TRUE(SEQWRITEINSTRUMENTFILE("tv_instr.ins"));
    // Without this reload the instrument would still be in memory, and the read below would prove
    // nothing. From here on the test finds it by name and leaves the old pointers pl and pi alone.
    SEQLOADGENERALMIDI();
    EXPECT_FALSE(SEQGETTHEINSTRUMENTS()->FIND("Synth X", nullptr));
    ASSERT_TRUE(SEQREADINSTRUMENTFILE("tv_instr.ins"));
    CINSTRUMENT* q = nullptr;
    ASSERT_TRUE(SEQGETTHEINSTRUMENTS()->FIND("Synth X", &q));
    EXPECT_EQ(q->GETBANKSELECT(), BANKSELECT_CTRL32);
    EXPECT_STREQ(q->GETPATCHNAMELIST(2)->GET(3), "Warm Pad");
    EXPECT_STREQ(q->GETPATCHNAMELIST(2)->GET(4), "4");             // from the based-on list
    EXPECT_STREQ(q->GETPATCHNAMELIST(1)->GET(4), "4");             // no list for bank 1
    // The drum flag belongs to one bank and patch pair: 2 and 10 was set, its neighbour 2 and 11
    // was not.
    EXPECT_TRUE(q->GETISDRUM(2, 10));
    EXPECT_FALSE(q->GETISDRUM(2, 11));
    EXPECT_TRUE(SEQGETTHEINSTRUMENTS()->FIND("General MIDI", nullptr));
    CSEQSTRINGSET titles;
    ASSERT_TRUE(SEQREADINSTRUMENTTITLES("tv_instr.ins", &titles));
    // The count is the two General MIDI instruments, melodic and drums, plus Synth X.
    EXPECT_EQ(titles.GETCOUNT(), 3);
    EXPECT_TRUE(titles.CONTAINS("Synth X"));
    ASSERT_TRUE(SEQEXPORTINSTRUMENT("tv_instr.ins", "Synth X"));
    SEQLOADGENERALMIDI();
    CSEQSTRINGSET one;
    one.ADD("Synth X");
    // An import adds to what is loaded: the two General MIDI instruments and the one title in the
    // set give the 3 checked below. The patch name check shows that the list an instrument refers
    // to travels with it.
    ASSERT_TRUE(SEQIMPORTINSTRUMENTS("tv_instr.ins", &one));
    ASSERT_TRUE(SEQGETTHEINSTRUMENTS()->FIND("Synth X", &q));
    EXPECT_STREQ(q->GETPATCHNAMELIST(2)->GET(3), "Warm Pad");
    EXPECT_EQ(SEQGETTHEINSTRUMENTS()->GETCOUNT(), 3);
}

TEST_F(InstrTest, BadFilesKeepWhatWasLoaded)
{
    using namespace std::string_literals;
    // Each text breaks the rule named beside it; index 128, for example, is one past the last
    // patch, 127. The entries with a NUL need the s suffix, because a std::string built from a
    // plain literal would end at the first NUL and the bad byte would never reach the file.
    static const struct { const char* pszWhy; std::string sText; } s_aBad[] = {
        { "no header", "[Patch Names: A]\n0=x\n" },
        { "unknown section", "[Instrument Definitions 1]\n[Sounds: A]\n" },
        { "index out of range", "[Instrument Definitions 1]\n[Patch Names: A]\n128=x\n" },
        { "unknown list", "[Instrument Definitions 1]\n[Instrument: I]\nPatches.-1=Missing\n" },
        { "based-on cycle", "[Instrument Definitions 1]\n[Patch Names: A]\nBasedOn=B\n[Patch Names: B]\nBasedOn=A\n" },
        { "bad bank select", "[Instrument Definitions 1]\n[Instrument: I]\nBankSelect=9\n" },
        { "duplicate instrument", "[Instrument Definitions 1]\n[Instrument: I]\n[Instrument: I]\n" },
        { "line without =", "[Instrument Definitions 1]\n[Instrument: I]\nBankSelect\n" },
        // names are C strings: a NUL would cut a name or leave an instrument
        // that cannot be written back
        { "NUL in a name", "[Instrument Definitions 1]\n[Patch Names: A]\n1=x\r\0\n"s },
        { "NUL in a title", "[Instrument Definitions 1]\n[Instrument: \0Synth X]\n"s },
    };
    for (const auto& c : s_aBad) {
        SCOPED_TRACE(c.pszWhy);
        WriteFile("tv_instr.ins", c.sText);
        EXPECT_FALSE(SEQREADINSTRUMENTFILE("tv_instr.ins"));
        // A false return is not enough: the two instruments and the map entry must have survived
        // the attempt. Since nothing is reloaded between rows, damage done by one bad file would
        // also show in the rows after it.
        EXPECT_EQ(SEQGETTHEINSTRUMENTS()->GETCOUNT(), 2);
        ASSERT_TRUE(CTHEINSTRMAP::GET(0, 0));
        EXPECT_STREQ(CTHEINSTRMAP::GET(0, 0)->GETNAME(), "General MIDI");
    }
}

TEST_F(InstrTest, DeletingLeavesNoDanglingReference)
{
    CINSTRUMENT* pGm = CTHEINSTRMAP::GET(0, 0);
    CNAMELIST* pPatches = pGm->GETPATCHNAMELIST(-1);
    ASSERT_FALSE(pPatches->ISBUILTIN());
    EXPECT_TRUE(SEQGETTHEINSTRUMENTS()->ISNAMELISTINUSE(pPatches));
    // The list is deleted while the instrument still refers to it. Afterwards the instrument must
    // return the default list itself, compared by pointer, and the global collection must no
    // longer find the deleted one by name.
    delete pPatches;
    EXPECT_EQ(pGm->GETPATCHNAMELIST(-1), CINSTRUMENT::GETDEFAULTPATCHNAMES());
    EXPECT_FALSE(SEQGETTHEPATCHNAMES()->FIND("General MIDI", nullptr));
    EXPECT_TRUE(CTHEINSTRMAP::ISINSTRUMENTINUSE(pGm));
    // The same rule one level up: the map entry that pointed to the instrument becomes null and
    // its title is gone. TearDown reloads the set, so later tests don't notice.
    delete pGm;
    EXPECT_EQ(CTHEINSTRMAP::GET(0, 0), nullptr);
    EXPECT_FALSE(SEQGETTHEINSTRUMENTS()->FIND("General MIDI", nullptr));
}

TEST_F(InstrTest, InstrumentMapFile)
{
    CINSTRUMENT* pDrums = CTHEINSTRMAP::GET(0, 9);
    // Putting the drums on channel 0 gives the file something that differs from the General MIDI
    // setup. After RESET, the pointer can match again only if READFILE resolves the saved name to
    // the instrument that is still loaded.
    CTHEINSTRMAP::SET(0, 0, pDrums);
    CTHEINSTRMAP::SET(0, 1, nullptr);
    ASSERT_TRUE(CTHEINSTRMAP::WRITEFILE("tv_instrmap.ini"));
    CTHEINSTRMAP::RESET();
    ASSERT_TRUE(CTHEINSTRMAP::READFILE("tv_instrmap.ini"));
    EXPECT_EQ(CTHEINSTRMAP::GET(0, 0), pDrums);
    EXPECT_EQ(CTHEINSTRMAP::GET(0, 1), nullptr);
    using namespace std::string_literals;
    // Numbers in the file are not the map's zero-based ones: 0.1 is refused although its title is
    // loaded and the map has port 0, channel 1.
    static const std::string s_asBad[] = { "[Instruments]\n0.1=General MIDI\n", "[Instruments]\n1.17=x\n",
                                           "[Instruments]\nbad\n", "[Instruments]\n0.0=General MIDI\0x\n"s };
    for (const std::string& sBad : s_asBad) {
        WriteFile("tv_instrmap.ini", sBad);
        EXPECT_FALSE(CTHEINSTRMAP::READFILE("tv_instrmap.ini")) << sBad;
        EXPECT_EQ(CTHEINSTRMAP::GET(0, 0), pDrums);
    }
    EXPECT_FALSE(CTHEINSTRMAP::READFILE("tv_no_such_map.ini"));
}

// A track with no channel of its own reads the port's channel 0; other numbers
// outside 0..15 and ports outside the map have none.
TEST_F(InstrTest, NoChannelReadsChannelZero)
{
    CINSTRUMENT* pDrums = CTHEINSTRMAP::GET(0, 9);
    ASSERT_TRUE(pDrums);
    // The drums on port 2, channel 0 act as a tag: getting them back for channel -1 shows that
    // channel 0 was read. Port 0 keeps its melodic instrument there, so the same request on that
    // port must not return the drums.
    ASSERT_TRUE(CTHEINSTRMAP::SET(2, 0, pDrums));
    static const struct { int nPort, nChannel; bool bDrums, bNone; } s_a[] = {
        { 2, -1, true, false }, { 2, 0, true, false }, { 2, 1, false, false },
        { 0, -1, false, false }, { 2, -2, false, true }, { 2, 16, false, true },
        { -1, -1, false, true }, { CTHEINSTRMAP::MAXPORTS, -1, false, true },
    };
    for (const auto& c : s_a) {
        CINSTRUMENT* p = CTHEINSTRMAP::GET(c.nPort, c.nChannel);
        // The two checks are separate because a row may expect neither: port 2, channel 1 has an
        // instrument, but not the drums.
        EXPECT_EQ(p == nullptr, c.bNone) << c.nPort << "/" << c.nChannel;
        EXPECT_EQ(p == pDrums, c.bDrums) << c.nPort << "/" << c.nChannel;
    }
    EXPECT_FALSE(CTHEINSTRMAP::SET(2, -1, nullptr));    // the map itself has no channel -1
}

TEST(FindBankPatchTest, PatchInEffectForwardBackwardAndAfterAnEdit)
{
    CSEQ* pSeq = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(pSeq, 0);
    // The track's own bank 1 and patch 2 apply until the first patch event, as the step at time 0
    // checks.
    t->SETBANK(1); t->SETPATCH(2);
    CSTREAM* a = CSTREAM::CREATE(t);
    CSTREAM* b = CSTREAM::CREATE(t);
    CEVENT p1(EVK_PATCH, 5, 10); p1.SETTIME(100); a->APPEND(p1);
    // This event sits in the second stream, yet the steps below pass stream a and still expect it
    // from 300 on. The search thus covers the track's streams together. Its bank of -1 is reported
    // as it is and does not leave bank 5 standing.
    CEVENT p2(EVK_PATCH, -1, 20); p2.SETTIME(300); b->APPEND(p2);
    CEVENT p3(EVK_PATCH, 7, 30); p3.SETTIME(500); a->APPEND(p3);
    static const struct { LONG t; int nBank, nPatch; } s_aSteps[] = {
        { 0, 1, 2 }, { 100, 5, 10 }, { 299, 5, 10 }, { 300, -1, 20 }, { 800, 7, 30 },
        { 200, 5, 10 },                                  // backwards: scanned again
    };
    // One finder serves the whole table, so the order of the rows matters: five steps go forward
    // from the remembered place, then 200 comes after 800 and forces a fresh scan.
    CFINDBANKPATCH f;
    for (const auto& c : s_aSteps) {
        f.FINDBANKPATCH(c.t, a, t);
        EXPECT_EQ(f.m_nBank, c.nBank) << c.t;
        EXPECT_EQ(f.m_nPatch, c.nPatch) << c.t;
    }
    // Time 150 goes in front of the event at 300, which keeps the stream in time order. At 200 the
    // right answer changes from patch 10, set at 100, to patch 40, but the finder gives it only
    // after INVALIDATE, so code that edits events has to call that.
    CEVENT p4(EVK_PATCH, 2, 40); p4.SETTIME(150); b->INSERTAT(0, p4);
    f.FINDBANKPATCH(200, a, t);
    EXPECT_EQ(f.m_nPatch, 10);                           // remembered until told to forget
    f.INVALIDATE();
    f.FINDBANKPATCH(200, a, t);
    EXPECT_EQ(f.m_nPatch, 40);
    CSEQ::DESTROY(pSeq);
}

} // namespace
