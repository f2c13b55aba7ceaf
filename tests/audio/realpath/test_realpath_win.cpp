// The real audio path: the engine over the system's wave devices (ORVAUDMM),
// which Wine's pulse driver connects to the private sound server the test
// command starts (scripts/soundsrv.sh). What the program plays reaches the
// server's sink, whose monitor is being recorded; what the server's source
// carries (a known signal fed without end) becomes the take.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <limits.h>
#include <algorithm>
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

long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d) ? (long)d.nFileSizeLow : -1;
}

// a distinctive signal: a sweep from 200 Hz up, at a level no rounding hides
std::vector<short> Sweep(int n)
{
    std::vector<short> v((size_t)n);
    double ph = 0;
    for (int i = 0; i < n; i++) {
        ph += 2 * 3.14159265358979323846 * (200.0 + 3000.0 * i / n) / 44100.0;
        v[(size_t)i] = (short)lround(12000 * sin(ph));
    }
    return v;
}

CAUDEVENT* EventOf(const std::vector<short>& s, const std::string& dir, LONG lStart)
{
    auto u32 = [](DWORD d) { return std::string{ (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; };
    auto u16 = [](WORD w) { return std::string{ (char)w, (char)(w >> 8) }; };
    DWORD cb = (DWORD)(2 * s.size());
    std::string b = "RIFF" + u32(36 + cb) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(44100) + u32(88200) +
                    u16(2) + u16(16) + "data" + u32(cb);
    b.append((const char*)s.data(), cb);
    std::string path = dir + "sweep.wav";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
    CAUDEVENT* p = CAUDEVENT::CREATE();
    if (p && !p->IMPORTRIFFWAVE(path.c_str(), NULL, 0)) {
        p->DESTROY();
        return nullptr;
    }
    DeleteFileA(path.c_str());
    AudEventSetStart(p, lStart);
    return p;
}

// where want lies in rec (rec's index of want's first sample), by the least
// difference of a window from the middle of rec's loud part; LONG_MIN when
// nothing loud came
long Align(const std::vector<short>& rec, const std::vector<short>& want)
{
    long i0 = -1, i1 = -1;
    for (size_t i = 0; i < rec.size(); i++)
        if (abs(rec[i]) >= 2000) {
            if (i0 < 0) i0 = (long)i;
            i1 = (long)i;
        }
    const long nWin = 256;
    long m = (i0 + i1) / 2;
    if (i0 < 0 || m + nWin > (long)rec.size()) return LONG_MIN;
    long best = 0;
    long long bestErr = -1;
    for (long j = 0; j + nWin <= (long)want.size(); j++) {
        long long err = 0;
        for (long i = 0; i < nWin && (bestErr < 0 || err < bestErr); i++)
            err += llabs((long long)rec[(size_t)(m + i)] - want[(size_t)(j + i)]);
        if (bestErr < 0 || err < bestErr) {
            bestErr = err;
            best = j;
        }
    }
    return m - best;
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

// An audio track played through the wave output comes back from the sink's
// monitor sample for sample.
TEST_F(RealPath, WhatItPlaysIsWhatTheSinkHeard)
{
    std::string monitor = m_dir + "monitor.raw";
    ASSERT_GE(FileSize(monitor), 0) << "the monitor is not being recorded";
    const std::vector<short> sweep = Sweep(44100);
    CAUDEVENT* p = EventOf(sweep, m_wave, 4410);
    ASSERT_TRUE(p);
    CAUDTRACK t;
    t.ADD(p);
    t.SETOUTPUTCHANNEL(2);          // both sides alike: the mono recording is the signal
    CINTTOAUDTRACKPTRDICT d;
    d.SETAT(0, &t);
    CAUDTRANSPORT::SETTRACKS(&d);
    CAUDTRANSPORT::SETPOSITION(0);
    long lBefore = FileSize(monitor);
    ASSERT_TRUE(CAUDTRANSPORT::START());
    DWORD dwStart = GetTickCount();
    while (CAUDTRANSPORT::GETPOSITION() < 4410 + 44100 + 8820 && GetTickCount() - dwStart < 10000) Sleep(10);
    LONG lPos = CAUDTRANSPORT::GETPOSITION();
    CAUDTRANSPORT::STOP();
    EXPECT_GE(lPos, 4410 + 44100 + 8820) << "the output did not advance in real time";
    // what the monitor got so far reaches the file within a moment
    long lWant = lBefore + 2L * (4410 + 44100 + 8820);
    while (FileSize(monitor) < lWant && GetTickCount() - dwStart < 15000) Sleep(20);
    std::vector<short> rec = ReadSamples(monitor, lBefore);
    CAUDTRANSPORT::SETTRACKS(NULL);
    p->DESTROY();
    long k = Align(rec, sweep);
    ASSERT_NE(k, LONG_MIN) << "nothing loud reached the sink in " << rec.size() << " samples";
    // from where the sink took the stream in, sample for sample to the end,
    // then silence: no gap, no repeat, no change of level or rate
    long nSweep = (long)sweep.size();
    ASSERT_LE(k + nSweep + 2000, (long)rec.size());
    long h = nSweep;
    while (h > 0 && k + h - 1 >= 0 && abs(rec[(size_t)(k + h - 1)] - sweep[(size_t)(h - 1)]) <= 4) h--;
    EXPECT_LE(h, 4410) << "the recording matches the wave only from sample " << h;
    for (long i = 0; i < 2000; i++)
        ASSERT_LE(abs(rec[(size_t)(k + nSweep + i)]), 4) << "after the wave, at " << i;
    for (long i = std::max(0L, k - 4410); i < k + h; i++)
        if (k + h > 0 && i < k) ASSERT_LE(abs(rec[(size_t)i]), 4) << "before the wave, at " << i - k;
    printf("[          ] the sink heard the wave from sample %ld of %ld on\n", h, nSweep);
}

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

// Closing the engine right after a stop: the device threads still closing
// their devices must be done before the extension goes.
TEST_F(RealPath, ClosingRightAfterAStopIsSafe)
{
    CAUDTRACK t;
    CINTTOAUDTRACKPTRDICT d;
    d.SETAT(0, &t);
    for (int i = 0; i < 10; i++) {
        CAUDTRANSPORT::SETTRACKS(&d);
        ASSERT_TRUE(CAUDTRANSPORT::START()) << "run " << i;
        ASSERT_TRUE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(0, 4));
        ASSERT_TRUE(CAUDCHANNELS::ARMRECORD(0, TRUE));
        ASSERT_TRUE(CAUDTRANSPORT::STARTRECORD());
        Sleep(20);
        CAUDTRANSPORT::STOP();
        for (int k = CAUDTRANSPORT::GETTAKECOUNT(); k > 0; k--) {
            int nTrack = -1;
            if (CAUDEVENT* p = CAUDTRANSPORT::TAKETAKE(0, &nTrack)) p->DESTROY();
        }
        CAUDTRANSPORT::SETTRACKS(NULL);
        SEQCLOSE();
        ASSERT_EQ(SEQOPEN((ProgramDir() + "ORVAUDMM.DLL").c_str()), SEQOPEN_OK) << "run " << i;
        ASSERT_TRUE(AUDSETWAVEFILEDIR(m_wave.c_str()));
        ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(44100));
    }
}
