// The real audio path: the engine over the system's wave devices (ORVAUDMM),
// which Wine's pulse driver connects to the private sound server the test
// command starts (scripts/soundsrv.sh): what the server's source carries (a
// known signal fed without end) becomes the take.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "common/testdirs.h"
#include "tarvek.h"
#include "orvaud.h"

namespace {

std::string SoundDir()
{
    const char* p = getenv("MOLV_SOUND_DIR");
    if (!p || !*p) return "";
    std::string s = std::string("Z:") + p;
    for (char& c : s) if (c == '/') c = '\\';
    return s + "\\";
}

std::vector<short> ReadSamples(const std::string& path, long lFromByte = 0)
{
    std::vector<short> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return v;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    lFromByte &= ~1L;
    if (n > lFromByte) {
        v.resize((size_t)(n - lFromByte) / 2);
        fseek(f, lFromByte, SEEK_SET);
        v.resize(fread(v.data(), 2, v.size(), f));
    }
    fclose(f);
    return v;
}

class RealPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = SoundDir();
        ASSERT_FALSE(m_dir.empty()) << "MOLV_SOUND_DIR names no sound server (the test command starts one)";
        char szTemp[MAX_PATH];
        GetTempPathA(sizeof szTemp, szTemp);
        m_wave = std::string(szTemp) + "molv-realpath\\";
        CreateDirectoryA(m_wave.c_str(), NULL);
        ASSERT_EQ(SEQOPEN((ProgramDir() + "ORVAUDMM.DLL").c_str()), SEQOPEN_OK);
        ASSERT_TRUE(AUDSETWAVEFILEDIR(m_wave.c_str()));
        ASSERT_TRUE(AUDISHARDWAREINSTALLED()) << "no wave device: the sound server is not reached";
        ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(44100));
        AUDSETPROGRESSADVISE(NULL);
    }
    void TearDown() override
    {
        CAUDTRANSPORT::SETTRACKS(NULL);
        SEQCLOSE();
        AUDSETWAVEFILEDIR(NULL);
        RemoveDirectoryA(m_wave.c_str());
    }
    std::string m_dir, m_wave;
};

// Recording through the wave input: the take is the known signal the source
// carries, after alignment.
TEST_F(RealPath, WhatTheSourceCarriesIsTheTake)
{
    std::vector<short> period = ReadSamples(m_dir + "feed.raw");
    ASSERT_EQ(period.size(), 4410u) << "the feed's period";
    int nInputs = CAUDCHANNELS::GETINPUTCOUNT();
    ASSERT_GE(nInputs, 1);
    ASSERT_TRUE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(0, 4));
    for (int i = 1; i < nInputs; i++) CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(i, -1);
    ASSERT_TRUE(CAUDCHANNELS::ARMRECORD(0, TRUE));
    CAUDTRANSPORT::SETPOSITION(0);
    ASSERT_TRUE(CAUDTRANSPORT::STARTRECORD());
    ASSERT_TRUE(CAUDTRANSPORT::START());
    DWORD dwStart = GetTickCount();
    while (CAUDTRANSPORT::GETPOSITION() < 2 * 44100 && GetTickCount() - dwStart < 10000) Sleep(10);
    CAUDTRANSPORT::STOP();
    ASSERT_EQ(CAUDTRANSPORT::GETTAKECOUNT(), 1);
    int nTrack = -1;
    CAUDEVENT* p = CAUDTRANSPORT::TAKETAKE(0, &nTrack);
    ASSERT_TRUE(p);
    EXPECT_EQ(nTrack, 4);
    std::vector<short> take((size_t)p->GETDURATION());
    ASSERT_TRUE(take.empty() || p->GETWAVEDATA(0, (LONG)take.size(), take.data()));
    p->DESTROY();
    ASSERT_GE(take.size(), 44100u) << "the take is shorter than a second";
    // past the first tenth of a second, where the input starts up
    const size_t nSkip = 4410, nFit = 512;
    long best = -1;
    long long bestErr = -1;
    for (long k = 0; k < 4410; k++) {
        long long err = 0;
        for (size_t i = 0; i < nFit; i++) err += llabs((long long)take[nSkip + i] - period[(nSkip + i + (size_t)k) % 4410]);
        if (bestErr < 0 || err < bestErr) {
            bestErr = err;
            best = k;
        }
    }
    int nMax = 0, nOff = 0;
    for (size_t i = nSkip; i < take.size(); i++) {
        int e = abs(take[i] - period[(i + (size_t)best) % 4410]);
        if (e > nMax) nMax = e;
        if (e > 4) nOff++;
    }
    EXPECT_LE(nMax, 64) << "largest difference after alignment " << best;
    EXPECT_EQ(nOff, 0) << "samples more than 4 off, of " << take.size() - nSkip;
}

}  // namespace
