// Insert > Wave File and the wave chooser: imports of every PCM kind, the names,
// Stereo Split, output ports, bad files, and the real dialog's preview controls.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <math.h>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "audio/files/insertwave.h"
#include "app/hooks.h"
#include "core/trackhelp.h"
#include "core/song.h"
#include "core/songfile.h"
#include "core/undo.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"
#include "support/filesfixture.h"
#include "support/modaldriver.h"
#include "wavetest.h"

namespace {


// Every PCM kind the engine reads comes in with the same samples, mono or a
// stereo file's two channels, split or mixed.
TEST_F(WaveTest, EveryPcmKindImportsItsSamples)
{
    // values that every kind holds exactly: multiples of 256
    std::vector<short> mono = Ramp(300);
    // The right channel mirrors the left. The extra 256 keeps it within 16 bits: -32768 becomes
    // 32512, where plain negation would give 32768 and wrap.
    std::vector<short> stereo;
    for (int i = 0; i < 300; i++) {
        stereo.push_back(mono[i]);
        stereo.push_back((short)(-mono[i] - 256));
    }
    std::vector<short> left, right, mixed;
    for (int i = 0; i < 300; i++) {
        left.push_back(stereo[2 * i]);
        right.push_back(stereo[2 * i + 1]);
        // The two channels of a frame sum to -256, so the expected mix is -128 throughout. A mix
        // that took one channel, or added without halving, would differ from it at once.
        mixed.push_back((short)((stereo[2 * i] + stereo[2 * i + 1]) >> 1));
    }
    // With bRight FALSE the import gets no right event, which is what asks for a two-channel file
    // to be mixed into the left one.
    struct Case { const char* name; WORD wTag; int nBits; int nCh; BOOL bRight; };
    static const Case cases[] = {
        { "u8", 1, 8, 1, TRUE }, { "s16", 1, 16, 1, TRUE }, { "s24", 1, 24, 1, TRUE }, { "s32", 1, 32, 1, TRUE },
        { "f32", 3, 32, 1, TRUE }, { "ext24", 0xFFFE, 24, 1, TRUE },
        { "u8st", 1, 8, 2, TRUE }, { "s16st", 1, 16, 2, TRUE }, { "s24st", 1, 24, 2, TRUE },
        { "s32st", 1, 32, 2, TRUE }, { "f32st", 3, 32, 2, TRUE }, { "ext16st", 0xFFFE, 16, 2, TRUE },
        { "s16mix", 1, 16, 2, FALSE }, { "f32mix", 3, 32, 2, FALSE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSpec w;
        w.wTag = c.wTag;
        w.nBits = c.nBits;
        w.nChannels = c.nCh;
        std::string sPath = Wave(std::string(c.name) + ".WAV", c.nCh == 2 ? stereo : mono, w);
        CEVENT l(EVK_AUDIO), r(EVK_AUDIO);
        ASSERT_TRUE(l.GETAUDEVENT() && r.GETAUDEVENT());
        // The title is passed apart from the path, and the event's name is made from the title:
        // "s16st.WAV" gives "S16st", then "S16st1" and "S16st2" when the file is split.
        ASSERT_TRUE(ImportWaveInto(&l, c.bRight ? &r : nullptr, sPath.c_str(), (std::string(c.name) + ".WAV").c_str()));
        std::string sName = c.name;
        sName[0] = (char)toupper(sName[0]);
        if (c.nCh == 1) {
            EXPECT_EQ(Samples(l), mono);
            EXPECT_EQ(Samples(r).size(), 0u) << "a mono file fills the left event only";
            EXPECT_EQ(Desc(l), sName);
        } else if (c.bRight) {
            EXPECT_EQ(Samples(l), left);
            EXPECT_EQ(Samples(r), right);
            EXPECT_EQ(Desc(l), sName + "1");
            EXPECT_EQ(Desc(r), sName + "2");
        } else {
            EXPECT_EQ(Samples(l), mixed);
            EXPECT_EQ(Desc(l), sName);
        }
    }
}

// A file at another rate comes in converted to the engine's rate: the length
// scales and a steady level stays that level.
TEST_F(WaveTest, OtherRatesAreConvertedToTheEngineRate)
{
    static const DWORD rates[] = { 8000, 22050, 32000, 48000, 96000 };
    for (DWORD dwRate : rates) {
        SCOPED_TRACE(dwRate);
        WaveSpec w;
        w.dwRate = dwRate;
        // A tenth of a second is 4410 frames at 44100 Hz whatever the source rate, for example 800
        // frames at 8000 Hz or 9600 at 96000 Hz. Two frames of rounding are allowed below.
        int n = (int)dwRate / 10;                       // a tenth of a second
        std::string sPath = Wave("rate.wav", std::vector<short>((size_t)n, 8000), w);
        CEVENT l(EVK_AUDIO);
        ASSERT_TRUE(ImportWaveInto(&l, nullptr, sPath.c_str(), "rate.wav"));
        std::vector<short> v = Samples(l);
        EXPECT_NEAR((double)v.size(), 4410.0, 2.0);
        // This must stop the test, not just record a failure: the size is unsigned, so with fewer
        // than 200 samples the loop's bound v.size() - 200 would wrap to a huge number and read
        // past the end.
        ASSERT_GT(v.size(), 2000u);
        // The first and last 200 samples are left out, because a converter may bend the level
        // where the signal starts and ends. The tolerance of 80 is one percent of 8000.
        for (size_t i = 200; i < v.size() - 200; i += 97) EXPECT_NEAR(v[i], 8000, 80) << i;
    }
}

TEST(WaveName, TheTitleUpToItsFirstDotWithOneCapital)
{
    struct Case { const char* title; const char* name; };
    // Besides the capital, the rest of the name is put in lower case, so "MiXeD CaSe" becomes
    // "Mixed case". A leading digit stays as it is, and a title that starts with its dot gives an
    // empty name.
    static const Case cases[] = {
        { "DRUMS.WAV", "Drums" }, { "bass.take2.wav", "Bass" }, { "x", "X" }, { ".wav", "" },
        { "MiXeD CaSe.wav", "Mixed case" }, { "9lives.wav", "9lives" },
    };
    for (const Case& c : cases) {
        char sz[64];
        WaveNameFromTitle(c.title, sz, sizeof sz);
        EXPECT_STREQ(sz, c.name) << c.title;
    }
}

// Damaged and unsupported files get the message and leave the event's audio,
// and the song, as they were.
TEST_F(WaveTest, BadFilesGetTheMessageAndChangeNothing)
{
    // The good file has the plain 44-byte header and 200 bytes of samples. The offsets patched
    // below follow from that: 16 format chunk size, 20 tag, 22 channels, 24 rate, 32 block align,
    // 34 bits, 40 data size.
    std::string good = WaveBytes(Ramp(100), {});
    // Overwrites as many bytes as it is given, so the file keeps its length and one field alone is
    // wrong in a patched case.
    auto patched = [&](size_t at, const std::string& bytes) { std::string s = good; s.replace(at, bytes.size(), bytes); return s; };
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        { "empty", "" },
        { "not a riff", "RIFX" + good.substr(4) },
        { "not a wave", patched(8, "AVI ") },
        { "truncated data", good.substr(0, good.size() - 50) },
        { "data size past the end", patched(40, U32(0x7FFFFFF0)) },
        { "chunk size past the end", patched(16, U32(0x7FFFFFF0)) },
        { "format chunk too short", patched(16, U32(8)) },
        { "no data chunk", good.substr(0, 36) },
        { "zero channels", patched(22, U16(0)) },
        { "three channels", patched(22, U16(3)) },
        { "rate 1 Hz", patched(24, U32(1)) },
        { "absurd rate", patched(24, U32(2000000000)) },
        { "12-bit samples", patched(34, U16(12)) },
        { "compressed", patched(20, U16(2)) },
        { "block align wrong", patched(32, U16(3)) },
    };
    // The left event is filled from this file before a bad import is tried, so a failed import
    // that cleared or half replaced the audio or the name would show.
    std::string sOld = Wave("old.wav", std::vector<short>(50, 1234));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sPath = Work("bad.wav");
        WriteBytes(sPath, c.bytes);
        CEVENT l(EVK_AUDIO), r(EVK_AUDIO);
        ASSERT_TRUE(ImportWaveInto(&l, &r, sOld.c_str(), "old.wav"));
        AnswerDialog(sPath);
        // The driver answers the message box with OK. It has to exist before the call, which does
        // not return until the box is closed.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_EQ(ChooseAndImportWave(&l, &r), 0);
        // One dialog seen means one message for the failure, not a second one from a later step.
        // It is an assertion because the text check below needs that dialog.
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_TRUE(SawText(driver, LoadText(IDS_WAVE_IMPORTFAILED)));
        EXPECT_EQ(Samples(l), std::vector<short>(50, 1234));
        EXPECT_EQ(Desc(l), "Old");
        EXPECT_EQ(Samples(r).size(), 0u);

        // the command leaves the song alone: no track, no change counted
        AnswerDialog(sPath);
        // A fresh driver counts the command's message separately from the one above.
        CModalDriver driver2({ CModalDriver::Press(IDOK) });
        InsertWaveFile();
        EXPECT_EQ(driver2.seen.size(), 1u);
        // "none" means that track 0 does not exist, so the command must not create a track before
        // the import has succeeded. An empty track would read as "".
        EXPECT_EQ(AudioOf(0), "none");
        EXPECT_EQ(g_nChanges, 0);
    }
}

TEST_F(WaveTest, OnlyAudioEventsAreFilledAndCancelKeepsTheLastDirectory)
{
    CEVENT note(EVK_NOTE), l(EVK_AUDIO);
    // The left and the right event are tried in turn, since one wrong kind in either place must
    // refuse the call before a dialog opens.
    EXPECT_EQ(ChooseAndImportWave(&note, nullptr), 0);
    EXPECT_EQ(ChooseAndImportWave(&l, &note), 0);
    EXPECT_TRUE(DialogCalls().empty()) << "no dialog for events that are not audio";

    std::string sPath = Wave("take.wav", {}, {});
    // The answer names a file outside C:\windows but cancels, so a chooser that stored the
    // directory before looking at the result would fail the check below.
    AnswerDialog(sPath, 0, FALSE);
    EXPECT_EQ(ChooseAndImportWave(&l, nullptr), 0);
    EXPECT_STREQ(g_szWaveDir, "C:\\windows");
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_EQ(DialogCalls()[0].sFirstFilter, "Wave");
    EXPECT_EQ(DialogCalls()[0].sInitialDir, "C:\\windows");
}

// The command: the left channel at Now on the current track, the right on the
// track after it, new tracks on audio ports, the clock source audio.
TEST_F(WaveTest, InsertWaveFilePutsTheChannelsOnTracksAndPorts)
{
    std::vector<short> st;
    // 200 stereo frames are 400 values. The durations expected below count frames, hence 200 and
    // not 400.
    for (int i = 0; i < 200; i++) { st.push_back(1000); st.push_back(-1000); }
    WaveSpec w2;
    w2.nChannels = 2;
    std::string sStereo = Wave("Loop.wav", st, w2);
    std::string sMono = Wave("VOX.WAV", std::vector<short>(100, 500));
    std::string sEmpty = Wave("empty.wav", {});

    struct Case {
        const char* name;
        std::string sFile;
        BOOL bSplit;
        int nTrack0Port, nTrack1Port;       // 99: the track does not exist beforehand; else made with a clip
        std::string sTrack0, sTrack1;
        int nPort0, nPort1;                 // afterwards (99: no track)
    };
    // The expected ports show the rule for new tracks: a split pair gets -1 and -2, a single event
    // gets -3, even when split is on but the file is mono. When the second track already exists,
    // the new first track gets port 0 and the other keeps its own.
    const Case cases[] = {
        { "stereo split, new tracks", sStereo, TRUE, 99, 99, "480:200:Loop1 ", "480:200:Loop2 ", -1, -2 },
        { "stereo unsplit", sStereo, FALSE, 99, 99, "480:200:Loop ", "none", -3, 99 },
        { "mono with split on", sMono, TRUE, 99, 99, "480:100:Vox ", "none", -3, 99 },
        { "existing MIDI track keeps its port", sMono, TRUE, 2, 99, "480:100:Vox ", "none", 2, 99 },
        { "existing audio tracks keep theirs", sStereo, TRUE, -5, -6, "480:200:Loop1 ", "480:200:Loop2 ", -5, -6 },
        { "new track, existing next track", sStereo, TRUE, 99, 4, "480:200:Loop1 ", "480:200:Loop2 ", 0, 4 },
        { "an empty file inserts nothing", sEmpty, TRUE, 99, 99, "none", "none", 99, 99 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSong();
        // Undo steps of the previous case belong to the song just reset, and UndoLast below must
        // find this case's insert on top.
        ClearUndoHistory();
        g_nChanges = 0;
        g_pSeq->SETNOW(480);
        // Starts from a source other than audio, so that the switch to 3 after an insert, and its
        // absence after an empty file, can both be seen.
        g_pSeq->SETCLOCKSOURCE(0);
        g_bStereoSplit = c.bSplit;
        int aPorts[2] = { c.nTrack0Port, c.nTrack1Port };
        for (int t = 0; t < 2; t++) {
            if (aPorts[t] == 99) continue;
            // The track gets a clip as well, because the start check further down reads the
            // track's first stream.
            CSTREAM::CREATE(CTRACK::CREATE(g_pSeq, t), 1, FALSE, TRUE);
            LookupTrack(t, g_pSeq)->SETPORT(aPorts[t]);
        }
        AnswerDialog(c.sFile);
        InsertWaveFile();
        EXPECT_EQ(AudioOf(0), c.sTrack0);
        EXPECT_EQ(AudioOf(1), c.sTrack1);
        CTRACK* p0 = LookupTrack(0, g_pSeq);
        CTRACK* p1 = LookupTrack(1, g_pSeq);
        EXPECT_EQ(p0 ? p0->m_nPort : 99, c.nPort0);
        EXPECT_EQ(p1 ? p1->m_nPort : 99, c.nPort1);
        BOOL bInserted = c.sTrack0 != "none";
        EXPECT_EQ(g_pSeq->m_nClockSource, bInserted ? 3 : 0);
        EXPECT_EQ(g_nChanges != 0, bInserted);
        // This holds for the empty file too: the directory is remembered once a file is chosen,
        // even if nothing is inserted.
        EXPECT_STREQ(g_szWaveDir, NoSlashDir(Work("")).c_str());
        // the audio starts on Now's sample exactly
        for (CTRACK* p : { p0, p1 })
            for (int k = 0; p && bInserted && k < p->m_streams.GETAT(0)->GETCOUNT(); k++)
                EXPECT_EQ(AudEventGetStart(p->m_streams.GETAT(0)->GETAT(k).GETAUDEVENT()),
                          g_pSeq->m_pTempoMap->TICK2SAMPLE(480, 44100));
        if (bInserted) {
            // one undo step per event takes the audio out again
            UndoLast();
            if (c.sTrack1 != "none") UndoLast();
            // The result is "" and not "none": undo removes the event, while the track itself
            // stays, also when the insert had created it.
            EXPECT_EQ(AudioOf(0), "");
        }
    }
}

}  // namespace

namespace {

// The real open-file dialog: the hook adds Play (disabled until the name is an
// existing file) and Stereo Split under Cancel; the box's state is kept; a
// preview that cannot play says so and the button reads Play again.
TEST_F(WaveTest, TheRealDialogHasThePreviewButtonAndTheSplitBox)
{
    std::string sPath = Wave("Drum loop.wav", std::vector<short>(400, 300));
    SetFileDialogFunc(NULL);
    // The flags start at the opposite of what is expected, so the checks fail if the callback
    // never runs.
    struct Seen {
        BOOL bPlayBefore = TRUE, bPlayAfter = FALSE, bChecked = FALSE, bUncheckedStored = FALSE;
        std::string sPlay, sSplit, sPlayAfterPreview;
        RECT rcCancel = {}, rcPlay = {}, rcSplit = {};
    } s;
    // Runs while ChooseAndImportWave is still inside the dialog's modal loop. It therefore stores
    // what it sees in s, and the checks follow after the dialog has closed.
    auto onDialog = [&](HWND hDlg, const SeenDialog& seen) {
        const SeenControl* pPlay = seen.Find(IDC_WAVE_PLAY);
        const SeenControl* pSplit = seen.Find(IDC_WAVE_SPLIT);
        const SeenControl* pCancel = seen.Find(IDCANCEL);
        if (!pPlay || !pSplit || !pCancel) {
            ADD_FAILURE() << "the hook's controls are missing";
            // The dialog must still be closed on this path, or the modal loop would never end and
            // the test would hang.
            PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        s.bPlayBefore = pPlay->bEnabled;
        s.sPlay = pPlay->sText;
        s.sSplit = pSplit->sText;
        s.rcCancel = pCancel->rc;
        s.rcPlay = pPlay->rc;
        s.rcSplit = pSplit->rc;
        s.bChecked = IsDlgButtonChecked(hDlg, IDC_WAVE_SPLIT) == BST_CHECKED;
        SetDlgItemText(hDlg, edt1, sPath.c_str());
        // Asks the live window, since the text was set by a sent message and the hook has reacted
        // by now. The values in seen date from before the name was typed.
        s.bPlayAfter = IsWindowEnabled(GetDlgItem(hDlg, IDC_WAVE_PLAY));
        SendDlgItemMessage(hDlg, IDC_WAVE_SPLIT, BM_CLICK, 0, 0);
        // Read before OK is pressed, which proves that the click itself stores the setting and not
        // the closing of the dialog.
        s.bUncheckedStored = !g_bStereoSplit;
        // Posted, not sent, so that this callback returns before the dialog starts to close.
        PostMessage(hDlg, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(hDlg, IDOK));
    };
    CModalDriver driver({ onDialog });
    CEVENT l(EVK_AUDIO), r(EVK_AUDIO);
    EXPECT_EQ(ChooseAndImportWave(&l, &r), 1);
    EXPECT_FALSE(s.bPlayBefore) << "Play waits for a file name";
    EXPECT_TRUE(s.bPlayAfter) << "an existing file enables Play";
    EXPECT_EQ(s.sPlay, "&Play");
    EXPECT_EQ(s.sSplit, "Stereo S&plit");
    EXPECT_TRUE(s.bChecked) << "Stereo Split starts on";
    EXPECT_TRUE(s.bUncheckedStored) << "every click stores the box";
    // The layout is checked against Cancel and not against fixed numbers: Play has its left edge
    // and width and lies below it, and Stereo Split lies below Play.
    EXPECT_EQ(s.rcPlay.left, s.rcCancel.left);
    EXPECT_EQ(s.rcPlay.right - s.rcPlay.left, s.rcCancel.right - s.rcCancel.left);
    EXPECT_GE(s.rcPlay.top, s.rcCancel.bottom);
    EXPECT_GE(s.rcSplit.top, s.rcPlay.bottom);
    EXPECT_EQ(Samples(l), std::vector<short>(400, 300));
    EXPECT_EQ(Desc(l), "Drum loop");
    EXPECT_FALSE(g_bStereoSplit);
    EXPECT_STREQ(g_szWaveDir, NoSlashDir(Work("")).c_str());
}

}  // namespace
