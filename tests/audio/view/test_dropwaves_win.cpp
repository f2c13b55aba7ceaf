// Wave files dropped on the Audio view's clips pane of a real frame: a drop
// handle as the shell makes it, sent as WM_DROPFILES at a chosen row and time.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "audtoolfixture.h"
#include "support/testviews.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"
#include "shell/helpers/settings.h"
#include "shell/dialogs/colors.h"
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "core/song.h"
#include "core/undo.h"
#include "app/frame/frame.h"
#include "core/transport/transport.h"
#include "audio/view/audioview.h"

namespace {

// Writes the bytes low first, as RIFF wants them: 300 becomes 2C 01 00 00. The braced list fixes
// the length at four, so zero bytes stay in the string; building it from a C string would stop at
// the first one.
std::string U32(DWORD d) { return { (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; }
std::string U16(WORD w) { return { (char)w, (char)(w >> 8) }; }

// interleaved 16-bit frames at the engine's rate
std::string WaveBytes(const std::vector<short>& frames, int nChannels)
{
    // Builds a whole PCM file in memory from the inside out, because each chunk's size must be
    // known before its header is written. 300 mono samples give 600 data bytes, a body of 4 + 8 +
    // 16 + 8 + 600 = 636 and a file of 644.
    std::string data;
    for (short v : frames) data += U16((WORD)v);
    // The engine's own rate goes in the header, so the tests can compare the imported samples one
    // for one with those written.
    DWORD dwRate = (DWORD)CAUDTRANSPORT::GETSAMPLERATE();
    std::string fmt = U16(1) + U16((WORD)nChannels) + U32(dwRate) + U32(dwRate * 2 * nChannels) +
                      U16((WORD)(2 * nChannels)) + U16(16);
    std::string body = "WAVE" + std::string("fmt ") + U32((DWORD)fmt.size()) + fmt + "data" +
                       U32((DWORD)data.size()) + data;
    // The RIFF size counts from "WAVE" on and leaves out the eight bytes before it.
    return "RIFF" + U32((DWORD)body.size()) + body;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode: text mode would put a CR before each 0x0A byte among the samples and shift what
    // follows.
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A straight ramp makes a lost, shifted or swapped sample show up in a plain vector comparison.
// The cast to short needs nFirst + i * nStep to stay within 16 bits.
std::vector<short> Ramp(int n, int nStep, int nFirst = 0)
{
    std::vector<short> v((size_t)n);
    for (int i = 0; i < n; i++) v[(size_t)i] = (short)(nFirst + i * nStep);
    return v;
}

// a drop handle as the shell makes it, the point in the target's client coordinates
HDROP MakeDrop(const std::vector<std::string>& files, POINT pt)
{
    // The header, each path with its terminating null, and one more null that ends the list.
    size_t cb = sizeof(DROPFILES) + 1;
    for (const std::string& f : files) cb += f.size() + 1;
    // The zero fill matters: it supplies the closing null of the list, leaves fWide at 0 so the
    // paths are read as ANSI, and leaves fNC at 0 so the point is taken as client coordinates.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
    DROPFILES* pdf = (DROPFILES*)GlobalLock(h);
    // An offset from the start of the block, not a pointer; the paths are copied right behind the
    // header.
    pdf->pFiles = sizeof(DROPFILES);
    pdf->pt = pt;
    char* p = (char*)(pdf + 1);
    for (const std::string& f : files) {
        memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    GlobalUnlock(h);
    // Not freed here: by the WM_DROPFILES convention the window that receives the handle releases
    // it with DragFinish.
    return (HDROP)h;
}

struct Placed {
    LONG lStart;
    std::string sName;
    std::vector<short> samples;
};

class DropWaves : public AudioViewTestBase {
protected:
    void SetUp() override
    {
        // A fatal assertion leaves just the function it stands in, so a failed start has to be
        // asked for here before going on.
        StartAudioViewTest("dropwaves");
        if (HasFatalFailure()) return;
        // With this scale the x passed to At() is also the sample a test expects: a drop at x 123
        // starts at sample 123.
        GetAudioViewSettings()->nHZoomNumer = 1;       // a pixel a sample
        GetAudioViewSettings()->lHZoomDenom = 1;
        for (int n : { 0, 1 }) {
            CTRACK* pTrack = CTRACK::CREATE(g_pSeq, n);
            ASSERT_TRUE(pTrack);
            ASSERT_TRUE(CSTREAM::CREATE(pTrack));
            pTrack->SETPORT(0);                         // a MIDI port
        }
        TestView(g_hwndTrackView)->pTrack = Track(0);
        g_nChanges = 0;
        WriteFile(m_dir + "\\KICK.WAV", WaveBytes(Ramp(300, 3), 1));
        WriteFile(m_dir + "\\snare.Wav", WaveBytes(Ramp(200, -5, 100), 1));
        std::vector<short> lr;
        // Left and right interleaved with different slopes, so that swapped channels can't pass.
        for (int i = 0; i < 250; i++) {
            lr.push_back((short)(7 * i));
            lr.push_back((short)(-11 * i));
        }
        WriteFile(m_dir + "\\Pad.loop.wav", WaveBytes(lr, 2));
        WriteFile(m_dir + "\\notes.txt", "not audio");
        std::string bad = WaveBytes(Ramp(300, 3), 1);
        // Thirty bytes end inside the fmt chunk: the RIFF and WAVE tags are there, but the format
        // is incomplete and no data chunk follows.
        WriteFile(m_dir + "\\cut.wav", bad.substr(0, 30));
        std::string noChannels = bad;
        // Byte 22 is the low byte of the channel count (12 bytes of RIFF header, 8 of chunk
        // header, 2 of format tag). The high byte is already 0, so the file claims no channels.
        noChannels[22] = 0;
        WriteFile(m_dir + "\\none.wav", noChannels);

        ASSERT_TRUE(OpenAudioView());
        m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
        ASSERT_TRUE(m_hwnd);
        SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)m_hwnd, 0);
        m_p = AudioViewFromWindow(m_hwnd);
        ASSERT_TRUE(m_p);
        m_p->shownTracks = { 0, 1 };
        RefreshAudioRows(m_p, -1);
        ASSERT_EQ(m_p->rows.size(), 2u);
        m_hwndClips = GetDlgItem(m_hwnd, AV_ID_CLIPS);
        ASSERT_TRUE(m_hwndClips);
        ASSERT_TRUE(GetWindowLong(m_hwndClips, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
        CTestFrame::Pump();
    }
    void TearDown() override
    {
        CloseAudioView();
        EndAudioViewTest();
        g_nChanges = 0;
    }
    CTRACK* Track(int n)
    {
        CTRACK* p = nullptr;
        return g_pSeq->m_tracks.LOOKUP(n, &p) ? p : nullptr;
    }
    // the point of sample x in the middle of row r
    POINT At(int x, int nRow)
    {
        // Halfway between two row tops. A row one past the last is allowed too, which is how a
        // drop below the rows is made.
        return { x, (AudioRowTop(m_p, nRow) + AudioRowTop(m_p, nRow + 1)) / 2 };
    }
    // the files dropped at the point; the texts of the boxes shown
    std::vector<std::string> Drop(const std::vector<std::string>& names, POINT pt)
    {
        std::vector<std::string> files;
        for (const std::string& n : names) files.push_back(m_dir + "\\" + n);
        // Must exist before the message is sent: a message box runs its own loop inside
        // SendMessage, which returns once the box is closed. An empty result of Drop means no box
        // came up.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        SendMessage(m_hwndClips, WM_DROPFILES, (WPARAM)MakeDrop(files, pt), 0);
        CTestFrame::Pump();
        std::vector<std::string> texts;
        for (const SeenDialog& d : driver.seen) texts.push_back(d.AllText());
        return texts;
    }
    // the audio of a track by its exact first sample
    std::vector<Placed> AudioOf(int n)
    {
        std::vector<Placed> v;
        CTRACK* pTrack = Track(n);
        // A missing track gives an empty list, not a failure.
        for (int c = 0; pTrack && c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* pClip = pTrack->m_streams[c];
            for (int i = 0; i < pClip->GETCOUNT(); i++) {
                const CEVENT& e = pClip->GETAT(i);
                CAUDEVENT* pAud = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : nullptr;
                if (!pAud) continue;
                // The event's own time falls on a tick; taking the offset off gives the exact
                // sample. A tick at sample 1000 with an offset of 12 means the audio starts at
                // 988.
                Placed pl{ e.GETSAMPLETIME(g_pSeq) - AudEventGetTickOffset(pAud), pAud->GETDESCRIPTION(), {} };
                pl.samples.resize((size_t)pAud->GETDURATION());
                EXPECT_TRUE(pAud->GETWAVEDATA(0, pAud->GETDURATION(), pl.samples.data()));
                v.push_back(pl);
            }
        }
        return v;
    }
    // 9999 stands for a missing track, so a port comparison fails instead of dereferencing null.
    int Port(int n) { return Track(n) ? Track(n)->m_nPort : 9999; }
    HWND m_hwndClips = NULL;
    CAudioView* m_p = nullptr;
};

int AudioPort(int nChannel) { return CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(nChannel); }

TEST_F(DropWaves, TwoFilesGoOneAfterTheOtherOnTheRowsTrack)
{
    EXPECT_TRUE(Drop({ "KICK.WAV", "snare.Wav" }, At(123, 1)).empty());
    std::vector<Placed> a = AudioOf(1);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].lStart, 123);
    EXPECT_EQ(a[0].sName, "Kick");
    EXPECT_EQ(a[0].samples, Ramp(300, 3));
    EXPECT_EQ(a[1].lStart, 123 + 300);
    EXPECT_EQ(a[1].sName, "Snare");
    EXPECT_EQ(a[1].samples, Ramp(200, -5, 100));
    EXPECT_TRUE(AudioOf(0).empty());
    EXPECT_EQ(Port(1), AudioPort(2));        // mono on a MIDI port: the audio port of channel 2
    EXPECT_EQ(Port(0), 0);
    EXPECT_EQ(g_pSeq->m_nClockSource, 3);
    EXPECT_GT(g_nChanges, 0);
    // the view shows them
    ASSERT_EQ(m_p->rows[1].items.size(), 2u);
    EXPECT_EQ(m_p->rows[1].items[1].lStart, 423);
    // each insertion is its own step
    ASSERT_TRUE(UndoLast());
    // The last file inserted goes first; the other one stays until the second Undo.
    EXPECT_EQ(AudioOf(1).size(), 1u);
    ASSERT_TRUE(UndoLast());
    EXPECT_TRUE(AudioOf(1).empty());
}

TEST_F(DropWaves, AStereoFileFillsTheNextRowsTrackOrTheTrackAfterTheLast)
{
    static const struct { int nRow; int nLeft, nRight; } s_aCases[] = {
        { 0, 0, 1 },        // the next row's track
        { 1, 1, 2 },        // the last row: one more than its track, made for it
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.nRow);
        EXPECT_TRUE(Drop({ "Pad.loop.wav" }, At(40, c.nRow)).empty());
        std::vector<Placed> l = AudioOf(c.nLeft), r = AudioOf(c.nRight);
        ASSERT_EQ(l.size(), 1u);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(l[0].lStart, 40);
        EXPECT_EQ(r[0].lStart, 40);
        // The name ends at the first dot, not at the extension.
        EXPECT_EQ(l[0].sName, "Pad");
        EXPECT_EQ(r[0].sName, "Pad");
        EXPECT_EQ(l[0].samples, Ramp(250, 7));
        EXPECT_EQ(r[0].samples, Ramp(250, -11));
        EXPECT_EQ(Port(c.nLeft), AudioPort(0));
        EXPECT_EQ(Port(c.nRight), AudioPort(1));
        while (UndoLast()) {}
        // Tracks already on audio ports keep them, so the ports are put back by hand. Otherwise
        // track 1, given channel 1 as the right side of the first case, would still have it in the
        // second, where channel 0 is expected.
        for (int n : { 0, 1 }) Track(n)->SETPORT(0);
    }
}

TEST_F(DropWaves, TracksOnAudioPortsKeepThem)
{
    // The reverse of what a stereo drop assigns to MIDI tracks, so kept ports can be told from
    // newly assigned ones.
    Track(0)->SETPORT(AudioPort(1));
    Track(1)->SETPORT(AudioPort(0));
    EXPECT_TRUE(Drop({ "Pad.loop.wav" }, At(0, 0)).empty());
    EXPECT_EQ(AudioOf(0).size(), 1u);
    EXPECT_EQ(Port(0), AudioPort(1));
    EXPECT_EQ(Port(1), AudioPort(0));
}

TEST_F(DropWaves, ABadFileStopsTheDropWithItsMessageAndInsertsNothing)
{
    // The bad file comes in the middle, last and first: good files on either side of it must not
    // be inserted either.
    static const struct { std::vector<std::string> files; const char* pszMessage; } s_aCases[] = {
        { { "KICK.WAV", "notes.txt", "snare.Wav" }, "Not a wave file" },
        { { "KICK.WAV", "cut.wav" }, "Unable to import wave file.  The audio disk may be full." },
        { { "none.wav", "KICK.WAV" }, "Unable to import wave file.  The audio disk may be full." },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.files[1]);
        std::vector<std::string> texts = Drop(c.files, At(10, 0));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.pszMessage);
        EXPECT_TRUE(AudioOf(0).empty());
        EXPECT_TRUE(AudioOf(1).empty());
        EXPECT_EQ(Port(0), 0);
        // The counter isn't reset between cases, so it must stay at zero through all three.
        EXPECT_EQ(g_nChanges, 0);
        EXPECT_FALSE(UndoLast());
    }
    // the engine kept nothing of the files read before the bad one
    EXPECT_TRUE(Drop({ "KICK.WAV" }, At(10, 0)).empty());
    EXPECT_EQ(AudioOf(0).size(), 1u);
}

TEST_F(DropWaves, BelowTheLastRowNothingHappens)
{
    EXPECT_TRUE(Drop({ "KICK.WAV" }, At(10, 2)).empty());
    EXPECT_TRUE(AudioOf(0).empty());
    EXPECT_TRUE(AudioOf(1).empty());
    EXPECT_FALSE(Track(2));
    EXPECT_EQ(g_nChanges, 0);
}

} // namespace

namespace {

// A drop while the song plays stops it for the import and starts it again at Now.
TEST_F(DropWaves, ADropWhilePlayingStopsAndRestartsPlayback)
{
    // Starts from a source other than 3, so that finding 3 afterwards proves the drop changed it.
    g_pSeq->SETCLOCKSOURCE(0);
    SEQUSEVIRTUALCLOCK(TRUE);
    ASSERT_TRUE(PlayFromNow());
    ASSERT_TRUE(g_bPlaying);
    EXPECT_TRUE(Drop({ "KICK.WAV" }, At(50, 0)).empty());
    EXPECT_EQ(AudioOf(0).size(), 1u);
    EXPECT_TRUE(g_bPlaying);
    // the clock source changes only while the transport stands: it was stopped for the drop
    EXPECT_EQ(g_pSeq->m_nClockSource, 3);
    StopTransport();
    SEQUSEVIRTUALCLOCK(FALSE);
}

}  // namespace
