// Helpers of the audio engine's tests: a fresh wave folder per test, events
// made from sample arrays, and wave files built byte by byte.
#pragma once
#include "testprocess.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <stdint.h>
#include <string>
#include <vector>
#include "orvaud.h"

namespace audtest {

typedef std::vector<int16_t> Samples;
constexpr double kPi = 3.14159265358979323846;

// a wave folder of the test's own, removed afterwards
class WaveDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                (std::string("orvaud-") + std::to_string(TestProcessNumber()) + "-" + t->test_suite_name() + "-"
                 + t->name());
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        std::filesystem::create_directories(m_dir / "wave");
        ASSERT_TRUE(AUDSETWAVEFILEDIR((m_dir / "wave").string().c_str()));
        CAUDTRANSPORT::SETSAMPLERATE(44100);
        AUDSETPROGRESSADVISE(NULL);
    }
    void TearDown() override
    {
        AUDSETWAVEFILEDIR(NULL);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Path(const char* pszName) const { return (m_dir / pszName).string(); }
    std::filesystem::path m_dir;
};

inline Samples Data(const CAUDEVENT* p)
{
    Samples s((size_t)p->GETDURATION());
    EXPECT_TRUE(p->GETWAVEDATA(0, p->GETDURATION(), s.data()));
    return s;
}

// an event over these samples, made through a wave file import
CAUDEVENT* MakeEvent(const Samples& s, LONG lStart = 0);

inline Samples Ramp(size_t n, int nFrom = 0, int nStep = 1)
{
    Samples s(n);
    for (size_t i = 0; i < n; i++) s[i] = (int16_t)(nFrom + (int)i * nStep);
    return s;
}

// a RIFF WAVE image: a format chunk of these fields and the data bytes
struct WaveSpec {
    WORD wTag = 1;
    WORD wChannels = 1;
    DWORD dwRate = 44100;
    WORD wBits = 16;
    WORD wAlign = 0;            // 0: channels x bytes
    bool bExtensible = false;
    WORD wSubTag = 1;
};
std::vector<BYTE> WaveBytes(const WaveSpec& w, const std::vector<BYTE>& data);
std::vector<BYTE> Pcm16(const Samples& interleaved);
void WriteBytes(const std::string& path, const std::vector<BYTE>& b);
std::vector<BYTE> ReadBytes(const std::string& path);

}
