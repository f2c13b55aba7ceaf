// Export Audio to Wave: the routed tracks mixed into a stereo file, the
// selection's range, the level offset, and the refusals with their messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <set>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "res_audiocmds.h"
#include "audio/files/exportwave.h"
#include "core/selection.h"
#include "support/modaldriver.h"
#include "wavetest.h"

namespace {

// the frames of a 16-bit stereo file: left and right
struct Stereo {
    std::vector<short> l, r;
    LONG lRate = 0;
};

Stereo ReadStereo(const std::string& sPath)
{
    std::string b = FileBytes(sPath);
    Stereo s;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE")) {
        ADD_FAILURE() << "not a wave file: " << sPath;
        return s;
    }
    auto u16 = [&](size_t at) { return (int)(BYTE)b[at] | (int)(BYTE)b[at + 1] << 8; };
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 2) << "stereo";
    EXPECT_EQ(u16(34), 16) << "16-bit";
    s.lRate = (LONG)(u16(24) | u16(26) << 16);
    for (size_t at = 44; at + 4 <= b.size(); at += 4) {
        s.l.push_back((short)u16(at));
        s.r.push_back((short)u16(at + 2));
    }
    return s;
}

// a selection of some clips and tracks over a sample range
class CRangeSelection : public CSelection {
public:
    CRangeSelection(std::vector<CSTREAM*> clips, std::set<int> tracks, long lFrom, long lThru)
        : CSelection(g_pSeq), m_clips(std::move(clips)), m_tracks(std::move(tracks)), m_lFrom(lFrom), m_lThru(lThru) {}
    CSelection* Clone(CSEQ*) override { return nullptr; }
    void SelectAll() override {}
    void SelectNone() override {}
    void SelectByTime(long, long) override {}
    BOOL MakeSnapshot(CShadowSeq**, CSelection**) override { return FALSE; }
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}
    long GetFromSample() override { return m_lFrom; }
    long GetThruSample() override { return m_lThru; }
    BOOL IsTrackSelected(int n) override { return m_tracks.count(n) != 0; }
    BOOL HasClips() override { return !m_clips.empty(); }
    BOOL IsClipSelected(CSTREAM* p) override
    {
        for (CSTREAM* c : m_clips) if (c == p) return TRUE;
        return FALSE;
    }
    BOOL ForEachClip(IClipVisitor* v) override
    {
        for (CSTREAM* c : m_clips) if (v->Visit(this, c) == 2) return FALSE;
        return TRUE;
    }
private:
    std::vector<CSTREAM*> m_clips;
    std::set<int> m_tracks;
    long m_lFrom, m_lThru;
};

class ExportTest : public WaveTest {
protected:
    // an audio event of n samples of value v at the tick on a track routed to the port
    CSTREAM* AddAudio(int nTrack, int nPort, LONG lTick, const std::vector<short>& samples, int nVelPlus = 0)
    {
        CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
        if (!pTrack) {
            pTrack = CTRACK::CREATE(g_pSeq, nTrack);
            CSTREAM::CREATE(pTrack, 1, FALSE, TRUE);
        }
        pTrack->SETPORT(nPort);
        pTrack->SETVELPLUS(nVelPlus);
        CSTREAM* pClip = pTrack->m_streams.GETAT(0);
        CEVENT e(EVK_AUDIO);
        std::string sPath = Wave("part.wav", samples);
        EXPECT_TRUE(ImportWaveInto(&e, nullptr, sPath.c_str(), "part.wav"));
        e.SETTIME(lTick);
        EXPECT_TRUE(pClip->APPEND(e));
        return pClip;
    }
    LONG SampleOfTick(LONG t) { return g_pSeq->m_pTempoMap->TICK2SAMPLE(t, 44100); }
};

// Every track on an audio output is mixed to its side of the file; both-sides
// tracks feed the two, other ports and unrouted channels nothing. Import then
// export gives the same samples.
TEST_F(ExportTest, RoutedTracksMixIntoTheirSides)
{
    std::vector<short> a = Ramp(500, 96), b(300, -7000), c(200, 1200);
    AddAudio(0, -1, 0, a);              // channel 0: left
    AddAudio(1, -2, 0, b);              // channel 1: right
    AddAudio(2, 3, 0, c);               // a MIDI port
    AddAudio(3, -4, 0, c);              // channel 3: no bus
    std::string sOut = Work("out.wav");
    AnswerDialog(sOut);
    EXPECT_EQ(ExportAudioOfSelection(nullptr), 1);
    Stereo s = ReadStereo(sOut);
    EXPECT_EQ(s.lRate, 44100);
    ASSERT_EQ(s.l.size(), 500u) << "the longer side's length";
    EXPECT_EQ(s.l, a);
    std::vector<short> bPadded = b;
    bPadded.resize(500, 0);
    EXPECT_EQ(s.r, bPadded);
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_TRUE(DialogCalls()[0].bSave);
    EXPECT_EQ(DialogCalls()[0].sFirstFilter, "Wave");
    EXPECT_STREQ(g_szWaveDir, NoSlashDir(Work("")).c_str());

    // channel 2 feeds both sides
    ResetSong();
    AddAudio(0, -3, 0, c);
    AnswerDialog(sOut);
    EXPECT_EQ(ExportAudioOfSelection(nullptr), 1);
    s = ReadStereo(sOut);
    EXPECT_EQ(s.l, c);
    EXPECT_EQ(s.r, c);
}

TEST_F(ExportTest, ATrackVelocityOffsetRaisesTheLevel)
{
    struct Case { int nVelPlus; short expected; };
    static const Case cases[] = { { 0, 1000 }, { 10, 1156 }, { -64, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nVelPlus);
        ResetSong();
        AddAudio(0, -1, 0, std::vector<short>(100, 1000), c.nVelPlus);
        std::string sOut = Work("vel.wav");
        AnswerDialog(sOut);
        EXPECT_EQ(ExportAudioOfSelection(nullptr), 1);
        Stereo s = ReadStereo(sOut);
        ASSERT_EQ(s.l.size(), 100u);
        EXPECT_NEAR(s.l[50], c.expected, 1);
    }
}

// An event ending exactly at the range's start is taken, one starting exactly at
// its end is not; a selection without audio in its range exports the whole song.
TEST_F(ExportTest, TheSelectionsRangeAndEventsChooseWhatIsExported)
{
    LONG s480 = SampleOfTick(480), s960 = SampleOfTick(960);
    std::vector<short> early((size_t)s480, 100);        // 0 .. s480: ends at the start
    CSTREAM* pClip = AddAudio(0, -1, 0, early);
    AddAudio(0, -1, 960, std::vector<short>(100, 300));  // starts at the end
    AddAudio(0, -1, 480, std::vector<short>(50, 200));   // inside
    {
        CRangeSelection sel({ pClip }, { 0 }, s480, s960);
        std::string sOut = Work("sel.wav");
        AnswerDialog(sOut);
        EXPECT_EQ(ExportAudioOfSelection(&sel), 1);
        Stereo s = ReadStereo(sOut);
        ASSERT_EQ((LONG)s.l.size(), s960 - s480);
        EXPECT_EQ(s.l[0], 200) << "inside";
        EXPECT_EQ(s.l[60], 0);
        EXPECT_EQ(s.l.back(), 0) << "the event at the end is left out";
    }
    {
        // the range holds no audio: the selection is not used
        CRangeSelection sel({ pClip }, { 0 }, s960 + 1000, s960 + 2000);
        std::string sOut = Work("all.wav");
        AnswerDialog(sOut);
        EXPECT_EQ(ExportAudioOfSelection(&sel), 1);
        EXPECT_EQ((LONG)ReadStereo(sOut).l.size(), s960 + 100);
    }
}

TEST_F(ExportTest, NothingToExportCancelAndAFailedWriteSaySoAndKeepTheOldFile)
{
    // no audio: the message, no dialog
    {
        AddAudio(0, 3, 0, std::vector<short>(100, 5));   // on a MIDI port only
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_EQ(ExportAudioOfSelection(nullptr), 0);
        EXPECT_TRUE(SawText(driver, LoadText(IDS_WAVE_NOAUDIOSELECTED)));
        EXPECT_TRUE(DialogCalls().empty());
    }
    ResetSong();
    AddAudio(0, -1, 0, std::vector<short>(100, 5));
    std::string sOld = Work("old.wav");
    WriteBytes(sOld, "old bytes");
    {
        CModalDriver driver({});
        AnswerDialog(sOld, 0, FALSE);
        EXPECT_EQ(ExportAudioOfSelection(nullptr), 0);
        EXPECT_TRUE(driver.seen.empty()) << "Cancel says nothing";
        EXPECT_EQ(FileBytes(sOld), "old bytes");
    }
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        AnswerDialog(Work("no such folder\\out.wav"));
        EXPECT_EQ(ExportAudioOfSelection(nullptr), 0);
        EXPECT_TRUE(SawText(driver, LoadText(IDS_WAVE_WRITEFAILED)));
    }
}

// A range longer than the longest audio event makes a file whose sizes do not
// fit its header: the message says so before a file is asked for.
TEST_F(ExportTest, ARangeLongerThanTheLongestEventIsRefusedBeforeAFileIsChosen)
{
    CSTREAM* pClip = AddAudio(0, -1, 0, std::vector<short>(100, 5));
    CRangeSelection sel({ pClip }, { 0 }, 0, CAUDEVENT::MAXDURATION + 1);
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_EQ(ExportAudioOfSelection(&sel), 0);
    EXPECT_TRUE(SawText(driver, LoadText(IDS_AUDIO_TOOLONG)));
    EXPECT_TRUE(DialogCalls().empty());
}

}  // namespace
