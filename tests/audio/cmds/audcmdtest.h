// The audio commands' fixture: a frame with a song of audio events made from
// sample arrays (a sine, silence with bursts, a stereo pair), selections of
// the Audio view's kind over them, and the samples and exact starts read back.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <memory>
#include <string>
#include <vector>
#include "support/testviews.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "core/song.h"
#include "core/undo.h"
#include "core/trackhelp.h"
#include "audio/view/audselection.h"
#include "audio/cmds/audcmd.h"

namespace audtest {

// One cycle takes nPeriod samples, so the default 100 gives 441 Hz at 44100 samples a second, with
// sample 25 at the full nAmp. nAmp must fit a short, since nothing clamps the result here.
inline std::vector<short> Sine(int n, int nPeriod = 100, int nAmp = 16000)
{
    std::vector<short> v((size_t)n);
    for (int i = 0; i < n; i++) v[i] = (short)lround(nAmp * sin(2 * 3.14159265358979323846 * i / nPeriod));
    return v;
}

// silence with a burst of a sine every nEvery samples, nBurst long
inline std::vector<short> Bursts(int n, int nEvery, int nBurst, int nAmp)
{
    std::vector<short> v((size_t)n, 0);
    // The first burst starts at sample 0. The sine's phase runs on from i, not from the burst's
    // start, so bursts are identical only when nEvery is a multiple of 40.
    for (int i = 0; i < n; i++)
        if (i % nEvery < nBurst) v[i] = (short)lround(nAmp * sin(2 * 3.14159265358979323846 * i / 40));
    return v;
}

// A sawtooth from -10000 that wraps below 10000. With the default step 7, which shares no factor
// with 20000, no value recurs within 20000 samples, so a shifted or misplaced copy shows up in a
// comparison.
inline std::vector<short> Ramp(int n, int nStep = 7)
{
    std::vector<short> v((size_t)n);
    for (int i = 0; i < n; i++) v[i] = (short)((i * nStep) % 20000 - 10000);
    return v;
}

// A mono 16-bit PCM file image with a 44-byte header. The RIFF size leaves out its own first 8
// bytes: 100 samples give cb = 200, a RIFF size of 236 and 244 bytes in all.
inline std::string WaveBytes(const std::vector<short>& s, LONG lRate)
{
    // The braces build the string from single chars, so zero bytes are kept; a C string would end
    // at the first one.
    auto u32 = [](DWORD d) { return std::string{ (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; };
    auto u16 = [](WORD w) { return std::string{ (char)w, (char)(w >> 8) }; };
    DWORD cb = (DWORD)(2 * s.size());
    std::string r = "RIFF" + u32(36 + cb) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32((DWORD)lRate) +
                    u32((DWORD)lRate * 2) + u16(2) + u16(16) + "data" + u32(cb);
    r.append((const char*)s.data(), cb);
    return r;
}

// Clamps before the cast, so 40000 gives 32767 instead of wrapping to a negative sample.
inline short Sat(double d) { return (short)(d > 32767 ? 32767 : d < -32768 ? -32768 : lround(d)); }

}  // namespace audtest

class AudCmdTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        m_dir = TempTestDir("audcmds");
        ASSERT_TRUE(AUDSETWAVEFILEDIR(m_dir.c_str()));
        SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
        // The old rate and progress object are read before they are replaced, because TearDown
        // puts both back.
        m_lOldRate = CAUDTRANSPORT::GETSAMPLERATE();
        ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(44100));
        m_pOldAdvise = AUDGETPROGRESSADVISE();
        AUDSETPROGRESSADVISE(NULL);
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
    }
    // The selection and the undo history go before the song they were made on, and the audio hooks
    // stay in place until the song is destroyed.
    void TearDown() override
    {
        CAUDFX::FAILAFTER(0);
        m_sel.reset();
        ClearUndoHistory();
        CTestFrame::Pump();
        ViewsTest::TearDown();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        AUDSETPROGRESSADVISE(m_pOldAdvise);
        CAUDTRANSPORT::SETSAMPLERATE(m_lOldRate);
        SEQSETAUDIOHOOKS(NULL);
        AUDSETWAVEFILEDIR(NULL);
        RemoveTestTree(m_dir);
    }

    // Makes the track and its one stream on first use, so callers can name any track number. Later
    // calls return the same stream 0.
    CSTREAM* Clip(int nTrack)
    {
        CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
        if (!pTrack) {
            pTrack = CTRACK::CREATE(g_pSeq, nTrack);
            if (!pTrack) return nullptr;
            CSTREAM::CREATE(pTrack);
        }
        return pTrack->m_streams.GETAT(0);
    }
    // an audio event of the samples starting exactly at lStart on the track; its index
    int AddAudio(int nTrack, LONG lStart, const std::vector<short>& s)
    {
        // The counter gives each import its own file name within the test's directory.
        std::string sPath = m_dir + "\\in" + std::to_string(m_nFiles++) + ".wav";
        FILE* f = fopen(sPath.c_str(), "wb");
        // EXPECT with a return, as ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(f);
        if (!f) return -1;
        std::string b = audtest::WaveBytes(s, 44100);
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
        CAUDEVENT* pAud = CAUDEVENT::CREATE();
        EXPECT_TRUE(pAud->IMPORTRIFFWAVE(sPath.c_str(), NULL, 0));
        DeleteFile(sPath.c_str());
        CEVENT e(pAud);
        // Ticks need not fall on the wanted sample, so the exact start is stored apart, with the
        // tick's distance from it. If t converts back to sample 1010 for an lStart of 1000, the
        // offset is 10.
        LONG t = g_pSeq->m_pTempoMap->SAMPLE2TICK(lStart, 44100);
        e.SETTIME(t);
        AudEventSetStart(pAud, lStart);
        AudEventSetTickOffset(pAud, g_pSeq->m_pTempoMap->TICK2SAMPLE(t, 44100) - lStart);
        CSTREAM* pClip = Clip(nTrack);
        int i = pClip->INDEXFORTIMEGT(t);
        EXPECT_TRUE(pClip->INSERTAT(i, e));
        EXPECT_EQ(Start(nTrack, i), lStart) << "the fixture's exact start";
        // The index holds only until something is inserted earlier in the same clip, by AddNote as
        // well.
        return i;
    }
    void AddNote(int nTrack, LONG lTick)
    {
        CEVENT e(EVK_NOTE);
        e.SETTIME(lTick);
        e.SETKEY(60);
        e.SETDURATION(120);
        CSTREAM* pClip = Clip(nTrack);
        pClip->INSERTAT(pClip->INDEXFORTIMEGT(lTick), e);
    }
    // NULL for a missing track or an index past the end; i must not be negative.
    CAUDEVENT* Aud(int nTrack, int i)
    {
        CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
        if (!pTrack || i >= pTrack->m_streams.GETAT(0)->GETCOUNT()) return nullptr;
        return pTrack->m_streams.GETAT(0)->GETAT(i).GETAUDEVENT();
    }
    // Empty when there is no event or it has no length, so a test can compare the result without a
    // NULL check.
    std::vector<short> Samples(int nTrack, int i)
    {
        CAUDEVENT* p = Aud(nTrack, i);
        std::vector<short> v(p ? (size_t)p->GETDURATION() : 0);
        if (!v.empty()) { EXPECT_TRUE(p->GETWAVEDATA(0, (LONG)v.size(), v.data())); }
        return v;
    }
    LONG Start(int nTrack, int i)
    {
        CAUDEVENT* p = Aud(nTrack, i);
        return p ? AudEventGetStart(p) : -1;
    }
    // Unlike Start, this needs the track and the event to exist.
    LONG Tick(int nTrack, int i) { return LookupTrack(nTrack, g_pSeq)->m_streams.GETAT(0)->GETAT(i).GETTIME(); }

    // the Audio view's kind of selection: events by clip and index, or a range on tracks
    CAudSelection* EventSel(std::vector<std::pair<int, int>> events)
    {
        // The fixture owns the selection; the returned pointer lasts until the next EventSel,
        // TimeSel or TearDown.
        m_sel.reset(new CAudSelection(g_pSeq));
        for (auto [nTrack, i] : events) {
            CSTREAM* pClip = Clip(nTrack);
            // Several events may share a clip, which is added only the first time.
            if (m_sel->pEvents->FindStream(pClip) < 0) { EXPECT_TRUE(m_sel->pEvents->AddStream(pClip, NULL)); }
            EXPECT_TRUE(m_sel->pEvents->SelectRange(pClip, i));
        }
        return m_sel.get();
    }
    CAudSelection* TimeSel(std::vector<int> tracks, LONG lFrom, LONG lThru)
    {
        m_sel.reset(new CAudSelection(g_pSeq));
        m_sel->bTimeSelect = 1;
        for (int n : tracks) m_sel->pTime->SelectTrack(n, TRUE);
        m_sel->pTime->SetSelFrom(lFrom);
        m_sel->pTime->SetSelThru(lThru);
        return m_sel.get();
    }
    // Invoke as the frame runs it; TRUE when it was filed in the history
    BOOL Run(CEditCmd* pCmd, CSelection* pSel, BOOL* pbInvoked = nullptr)
    {
        // Takes over pCmd: the history keeps it on TRUE, otherwise it is deleted here and the
        // caller must not touch it. pbInvoked tells a command that failed from one that ran but
        // was not filed.
        BOOL b = pCmd && pCmd->Invoke(pSel);
        if (pbInvoked) *pbInvoked = b;
        if (b && pCmd->CanUndo() && AddToUndoHistory(pCmd)) return TRUE;
        delete pCmd;
        return FALSE;
    }

    std::string m_dir;
    int m_nFiles = 0;
    LONG m_lOldRate = 44100;
    CAUDPROGRESSADVISE* m_pOldAdvise = nullptr;
    std::unique_ptr<CAudSelection> m_sel;
};

// A progress object that stops the work after n reports.
class CStopAfter : public CAUDPROGRESSADVISE {
public:
    explicit CStopAfter(int n) : nLeft(n) {}
    BOOL OnProgress(DWORD, DWORD dwTotal, LPCSTR, BOOL) override
    {
        // Reports with no total neither count nor use up the allowance.
        if (dwTotal == 0) return TRUE;
        nCalls++;
        // With n = 2 the first two counted reports return TRUE and the third FALSE, leaving nCalls
        // at 3 if the work stops there.
        return nLeft-- > 0;
    }
    int nLeft, nCalls = 0;
};
