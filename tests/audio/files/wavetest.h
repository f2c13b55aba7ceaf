// Shared pieces of the wave file tests: wave files of every sample kind, the
// samples and names of audio events, and a fixture with the engine's hooks.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "app/hooks.h"
#include "core/trackhelp.h"
#include "audio/files/insertwave.h"
#include "core/song.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"
#include "support/filesfixture.h"


// Low byte first, as RIFF files store numbers: U32(44100) gives the bytes 44 AC 00 00.
inline std::string U32(DWORD d) { return { (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; }
inline std::string U16(WORD w) { return { (char)w, (char)(w >> 8) }; }

// A wave file of the frames (interleaved 16-bit values) in the given sample kind.
struct WaveSpec {
    WORD wTag = 1;              // 1 PCM, 3 float, 0xFFFE extensible
    int nBits = 16;
    int nChannels = 1;
    DWORD dwRate = 44100;
};

// Scales a 16-bit value to the full range of the sample kind: 16384 becomes 0.5 as float and
// 0x40000000 as 32-bit.
inline std::string SampleBytes(short v, const WaveSpec& w)
{
    BOOL bFloat = w.wTag == 3;
    if (bFloat) {
        float f = v / 32768.0f;
        DWORD u;
        memcpy(&u, &f, 4);
        return U32(u);
    }
    switch (w.nBits) {
    // 8-bit samples are unsigned with silence at 128, so -32768 becomes 0 and 256 becomes 129. The
    // low byte is lost, and only multiples of 256 survive the round trip.
    case 8: return { (char)(BYTE)((v >> 8) + 128) };
    case 24: return { 0, (char)v, (char)(v >> 8) };
    case 32: return U32((DWORD)(int)v << 16);
    default: return U16((WORD)v);
    }
}

inline std::string WaveBytes(const std::vector<short>& frames, const WaveSpec& w)
{
    std::string data;
    for (short v : frames) data += SampleBytes(v, w);
    int nBytes = w.nBits / 8;
    std::string fmt = U16(w.wTag) + U16((WORD)w.nChannels) + U32(w.dwRate) +
                      U32(w.dwRate * nBytes * w.nChannels) + U16((WORD)(nBytes * w.nChannels)) + U16((WORD)w.nBits);
    // The 22 counts the bytes after it: 2 for valid bits, 4 for the speaker mask (3 is left and
    // right, 4 is centre) and 16 for the sub-format. The string needs its explicit length because
    // it contains zero bytes.
    if (w.wTag == 0xFFFE) {
        // the sub-format's first two bytes name PCM
        fmt += U16(22) + U16((WORD)w.nBits) + U32(w.nChannels == 2 ? 3 : 4) + U16(1) +
               std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE" + std::string("fmt ") + U32((DWORD)fmt.size()) + fmt + "data" + U32((DWORD)data.size()) + data;
    // Chunks are padded to an even length. The pad byte counts in the RIFF size but not in the
    // data chunk's own size.
    if (data.size() & 1) body += '\0';
    return "RIFF" + U32((DWORD)body.size()) + body;
}

inline std::vector<short> Samples(const CEVENT& e)
{
    CAUDEVENT* p = e.GETAUDEVENT();
    std::vector<short> v(p ? (size_t)p->GETDURATION() : 0);
    // An event without audio or with no length gives an empty vector and skips the read.
    if (!v.empty()) EXPECT_TRUE(p->GETWAVEDATA(0, (LONG)v.size(), v.data()));
    return v;
}

// Drops the last character unseen, so the argument has to end with the slash.
inline std::string NoSlashDir(const std::string& s) { return s.substr(0, s.size() - 1); }

inline std::string Desc(const CEVENT& e) { return e.GETAUDEVENT() ? e.GETAUDEVENT()->GETDESCRIPTION() : "?"; }

class WaveTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        m_sWaveDir = Work("engine");
        ASSERT_TRUE(CreateDirectory(m_sWaveDir.c_str(), NULL));
        ASSERT_TRUE(AUDSETWAVEFILEDIR(m_sWaveDir.c_str()));
        SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
        // Kept before the rate is changed, so that TearDown can restore it for tests that follow.
        m_lRate = CAUDTRANSPORT::GETSAMPLERATE();
        ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(44100));
        ResetSong();
        g_nChanges = 0;
        g_bStereoSplit = TRUE;
        lstrcpyn(g_szWaveDir, "C:\\windows", sizeof g_szWaveDir);
    }
    void TearDown() override
    {
        // The song and the undo history can both hold audio events, so they are emptied while the
        // audio hooks are still set.
        ResetSong();
        ClearUndoHistory();
        SEQSETAUDIOHOOKS(NULL);
        CAUDTRANSPORT::SETSAMPLERATE(m_lRate);
        AUDSETWAVEFILEDIR(NULL);
        FilesTest::TearDown();
    }
    std::string Wave(const std::string& sName, const std::vector<short>& frames, const WaveSpec& w = {})
    {
        std::string s = Work(sName);
        WriteBytes(s, WaveBytes(frames, w));
        return s;
    }
    // the audio events of a track: "start:duration:name" each
    std::string AudioOf(int nTrack)
    {
        CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
        // A missing track reads "none" and a track without audio reads "", so tests can tell the
        // two apart.
        if (!pTrack) return "none";
        std::string s;
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* pClip = pTrack->m_streams.GETAT(c);
            for (int i = 0; i < pClip->GETCOUNT(); i++) {
                const CEVENT& e = pClip->GETAT(i);
                if (e.GETKIND() != EVK_AUDIO) continue;
                s += std::to_string(e.GETTIME()) + ":" + std::to_string(e.GETAUDEVENT()->GETDURATION()) + ":" + Desc(e) + " ";
            }
        }
        return s;
    }
    std::string m_sWaveDir;
    LONG m_lRate = 44100;
};

// n values stepping by nStep, wrapping through the 16-bit range
inline std::vector<short> Ramp(int n, int nStep = 256)
{
    std::vector<short> v;
    // With the default step the values run from -32768 to 32512 in 256 samples and then start
    // again, all multiples of 256.
    for (int i = 0; i < n; i++) v.push_back((short)(((i * nStep) % 65536) - 32768));
    return v;
}
