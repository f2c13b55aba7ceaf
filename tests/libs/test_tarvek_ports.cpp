// Output ports without MIDI devices: silent ports, immediate output, the port file.
#include <gtest/gtest.h>
#include "tarvek.h"
#include <stdio.h>
#include <string>
#ifdef _WIN32
#include "common/testdirs.h"
#endif

namespace {

TEST(PortsTest, SilentPortsAndImmediateOutput)
{
    SEQSETCAPTURE(TRUE);
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIPORTCOUNT(), 1);     // always one port, silent without a device
    ASSERT_TRUE(CTHEOUTPORTS::ADDMIDIOUTPORT("Missing Synth"));
    ASSERT_TRUE(CTHEOUTPORTS::ADDMIDIOUTPORT("Other"));
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIPORTCOUNT(), 2);
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(1), "Other");
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIOUTDEV(0), nullptr);
    static const struct { CEVENT e; int nCh, nKeyPlus, nVelPlus; DWORD dwWant; } s_aCases[] = {
        { CEVENT(EVK_NOTE, 60, 100), 3, 2, 50, 0x7F3E93 },
        { CEVENT(EVK_NOTE, 60, 0), 3, 0, 50, 0x003C93 },         // a stop stays velocity 0
        { CEVENT(EVK_CONTROL, 7, 90), -1, 0, 0, 0x5A07B0 },
        { CEVENT(EVK_WHEEL), 1, 0, 0, 0x0000E1 },
    };
    for (const auto& c : s_aCases) {
        SEQCLEARCAPTURE();
        EXPECT_TRUE(CTHEOUTPORTS::RENDEREVENT(1, c.e, c.nCh, 0, 0, c.nKeyPlus, c.nVelPlus));
        ASSERT_EQ(SEQGETCAPTURECOUNT(), 1);
        SEQCAPTURED cap;
        SEQGETCAPTURED(0, &cap);
        EXPECT_EQ(cap.dwMsg, c.dwWant);
        EXPECT_EQ(cap.nPort, 1);
        EXPECT_EQ(cap.lTick, -1);
    }
    SEQCLEARCAPTURE();
    EXPECT_FALSE(CTHEOUTPORTS::RENDEREVENT(-1, CEVENT(EVK_NOTE, 60, 100), 0));   // audio port
    EXPECT_EQ(SEQGETCAPTURECOUNT(), 0);
    SEQSETCAPTURE(FALSE);
}

TEST(PortsTest, AudioPortNumbers)
{
    for (int ch = 0; ch < 3; ch++) {
        int nPort = CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(ch);
        EXPECT_LT(nPort, 0);
        EXPECT_EQ(CTHEOUTPORTS::GETAUDIOOUTCHAN(nPort), ch);
    }
    EXPECT_EQ(CTHEOUTPORTS::GETAUDIOOUTCHAN(0), -1);
}

// the audio ports -count..-1 answer names; past them, as past the MIDI ports, none
void ExpectAudioPorts(int nCount)
{
    EXPECT_EQ(CTHEOUTPORTS::GETAUDIOPORTCOUNT(), nCount);
    for (int ch = 0; ch < nCount; ch++)
        EXPECT_EQ(CTHEOUTPORTS::GETNAME(CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(ch)),
                  "Audio " + std::to_string(ch + 1));
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(-1 - nCount), "-none-");
}

TEST(PortsTest, AudioPortCountAndNames)
{
    int nWas = CTHEOUTPORTS::GETAUDIOPORTCOUNT();
    for (int n : { 3, 0, 1 }) {
        CTHEOUTPORTS::SETAUDIOPORTCOUNT(n);
        ExpectAudioPorts(n);
    }
    CTHEOUTPORTS::SETAUDIOPORTCOUNT(-4);
    ExpectAudioPorts(0);
    CTHEOUTPORTS::SETAUDIOPORTCOUNT(nWas);
}

#ifdef _WIN32
// opening the engine over the audio extension brings the audio outputs; closing takes them away
TEST(PortsTest, OpeningTheEngineMakesTheAudioPorts)
{
    SEQCLOSE();
    ExpectAudioPorts(0);
    ASSERT_EQ(SEQOPEN((ProgramDir() + "ORVAUDMM.DLL").c_str()), SEQOPEN_OK);
    ExpectAudioPorts(CTHEOUTPORTS::AUDIOCHANNELS);
    EXPECT_GE(CTHEOUTPORTS::GETAUDIOPORTCOUNT(), 3);    // left, right and a mono output at least
    EXPECT_EQ(SEQOPEN("NOSUCH.DLL"), SEQOPEN_ALREADYOPEN);
    ExpectAudioPorts(CTHEOUTPORTS::AUDIOCHANNELS);
    SEQCLOSE();
    ExpectAudioPorts(0);
    EXPECT_EQ(SEQOPEN("NOSUCH.DLL"), SEQOPEN_NOAUDEXT);
    ExpectAudioPorts(0);
}
#endif

TEST(PortsTest, ConfigRoundTripsAndBadFileKeepsPorts)
{
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    CTHEOUTPORTS::ADDMIDIOUTPORT("Alpha");
    CTHEOUTPORTS::ADDMIDIOUTPORT("Beta");
    ASSERT_TRUE(CTHEOUTPORTS::SAVECONFIG("tv_ports.cfg"));
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    ASSERT_TRUE(CTHEOUTPORTS::LOADCONFIG("tv_ports.cfg"));
    ASSERT_EQ(CTHEOUTPORTS::GETMIDIPORTCOUNT(), 2);
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(0), "Alpha");
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(1), "Beta");
    FILE* f = fopen("tv_ports.cfg", "w");
    ASSERT_TRUE(f);
    fputs("Port=Gamma\nnonsense\n", f);
    fclose(f);
    EXPECT_FALSE(CTHEOUTPORTS::LOADCONFIG("tv_ports.cfg"));
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(0), "Alpha");
    EXPECT_FALSE(CTHEOUTPORTS::LOADCONFIG("tv_no_such_ports.cfg"));
    remove("tv_ports.cfg");
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
}

// Stand-in devices: their ports, their open state, and two devices of one name
// serving two ports (each port its own device, also after a save and a load).
TEST(PortsTest, FakeDevicesAndTwoDevicesOfOneName)
{
    static const SEQFAKEMIDIDEVICE s_a[] = {
        { "Synth", FALSE, TRUE }, { "Synth", FALSE, TRUE }, { "Broken", FALSE, FALSE },
        { "Keys", TRUE, TRUE }, { "Dead In", TRUE, FALSE },
    };
    SEQSETFAKEMIDIDEVICES(s_a, 5);
    CMIDIOUTDEVPTRLIST* pOut = SEQGETTHEMIDIOUTDEVICES();
    CMIDIINDEVPTRLIST* pIn = SEQGETTHEMIDIINDEVICES();
    ASSERT_EQ(pOut->GETCOUNT(), 3);
    ASSERT_EQ(pIn->GETCOUNT(), 2);
    ASSERT_EQ(CTHEOUTPORTS::GETMIDIPORTCOUNT(), 3);
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIOUTDEV(0), pOut->GETAT(0));
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIOUTDEV(1), pOut->GETAT(1));
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIOUTDEV(2), nullptr);        // did not open: silent
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(2), "Broken");
    EXPECT_TRUE(pOut->GETAT(0)->ISOPEN());
    EXPECT_TRUE(pOut->GETAT(0)->SENDSHORT(0x403C90));
    EXPECT_TRUE(pIn->GETAT(0)->OPEN());
    EXPECT_FALSE(pIn->GETAT(1)->OPEN());
    EXPECT_FALSE(pIn->GETAT(1)->ISOPEN());

    ASSERT_TRUE(CTHEOUTPORTS::SAVECONFIG("tv_fake.cfg"));
    pIn->GETAT(0)->CLOSE();
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    EXPECT_FALSE(pOut->GETAT(0)->ISOPEN());
    ASSERT_TRUE(CTHEOUTPORTS::LOADCONFIG("tv_fake.cfg"));
    EXPECT_TRUE(pIn->GETAT(0)->ISOPEN());
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIOUTDEV(0), pOut->GETAT(0));
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIOUTDEV(1), pOut->GETAT(1));
    // a third port of that name shares the first device
    ASSERT_TRUE(CTHEOUTPORTS::ADDMIDIOUTPORT("Synth"));
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIOUTDEV(3), pOut->GETAT(0));
    remove("tv_fake.cfg");
    pIn->GETAT(0)->CLOSE();
    SEQSETFAKEMIDIDEVICES(NULL, 0);
    for (int i = 0; i < pOut->GETCOUNT(); i++) EXPECT_STRNE(pOut->GETAT(i)->GETNAME(), "Broken");
}

} // namespace

// ---------------------------------------------------------------------------
// The long-message queue of an output device, over a driver that is done with
// a message only when the test says so.

#include "../../libs/tarvek/tvmidiio.h"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

typedef std::vector<BYTE> Bytes;

struct SlowDriver : public TvLongOut::DRIVER {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Bytes> begun;               // what the driver was handed, in order
    std::vector<bool> done;
    std::vector<int> ended;
    int nResets = 0;
    bool bResetGivesBack = true, bEndedTooSoon = false;

    static size_t Index(const TvLongOut::MSG* p) { return (size_t)p->pvDriver; }
    BOOL Begin(TvLongOut::MSG* p) override
    {
        std::lock_guard<std::mutex> lock(m);
        p->pvDriver = (void*)begun.size();
        begun.push_back(p->ab);
        done.push_back(false);
        cv.notify_all();
        return TRUE;
    }
    BOOL WaitDone(TvLongOut::MSG* p, DWORD dwMs) override
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::milliseconds(dwMs), [&] { return (bool)done[Index(p)]; });
        return done[Index(p)];
    }
    void End(TvLongOut::MSG* p) override
    {
        std::lock_guard<std::mutex> lock(m);
        if (!done[Index(p)]) bEndedTooSoon = true;
        ended.push_back((int)Index(p));
        cv.notify_all();
    }
    void Reset() override
    {
        std::lock_guard<std::mutex> lock(m);
        nResets++;
        if (bResetGivesBack) for (size_t i = 0; i < done.size(); i++) done[i] = true;
        cv.notify_all();
    }
    void Finish(size_t i)
    {
        std::lock_guard<std::mutex> lock(m);
        done[i] = true;
        cv.notify_all();
    }
    // waits (5 s at most) until the driver has been handed nBegun and given back nEnded
    bool Reach(size_t nBegun, size_t nEnded)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(5), [&] { return begun.size() == nBegun && ended.size() == nEnded; });
    }
};

TEST(LongOutTest, SendsInOrderOneAtATimeAndNeverTakesBackWhatTheDriverHolds)
{
    static const struct { const char* pszName; bool bResetGivesBack; BOOL bAllBack; std::vector<int> endedAtClose; } s_aCases[] = {
        { "the reset gives the held message back", true, TRUE, { 0, 1 } },
        { "the driver keeps it: it stays", false, FALSE, { 0 } },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        SlowDriver drv;
        drv.bResetGivesBack = c.bResetGivesBack;
        {
            TvLongOut q(&drv, 50);
            Bytes ab = { 0xF0, 0x01, 0xF7 };
            for (BYTE b = 1; b <= 3; b++) {
                ab[1] = b;
                EXPECT_TRUE(q.Send(ab.data(), (DWORD)ab.size()));    // never waits for the driver
            }
            ab[1] = 0x7F;                                            // the queue has copies
            ASSERT_TRUE(drv.Reach(1, 0));                            // the next waits for the first
            drv.Finish(0);
            ASSERT_TRUE(drv.Reach(2, 1));
            EXPECT_EQ(drv.begun[0], (Bytes{ 0xF0, 0x01, 0xF7 }));
            EXPECT_EQ(drv.begun[1], (Bytes{ 0xF0, 0x02, 0xF7 }));
            // closing with the second held: the third never goes
            EXPECT_EQ(q.Close(), c.bAllBack);
            EXPECT_EQ(drv.nResets, 1);
            EXPECT_EQ(drv.begun.size(), 2u);
            EXPECT_EQ(drv.ended, c.endedAtClose);
            EXPECT_FALSE(q.Send(ab.data(), (DWORD)ab.size()));       // closed
            drv.Finish(1);                                           // done at last: the queue may go
        }
        EXPECT_FALSE(drv.bEndedTooSoon);
    }
}

// what sends a run of messages (a bank) paces itself by the driver
TEST(LongOutTest, WaitIdleLastsUntilTheDriverIsDoneWithEverything)
{
    SlowDriver drv;
    TvLongOut q(&drv, 50);
    EXPECT_TRUE(q.WaitIdle(0));                  // nothing sent
    Bytes ab = { 0xF0, 0x01, 0xF7 };
    ASSERT_TRUE(q.Send(ab.data(), (DWORD)ab.size()));
    ASSERT_TRUE(q.Send(ab.data(), (DWORD)ab.size()));
    ASSERT_TRUE(drv.Reach(1, 0));
    EXPECT_FALSE(q.WaitIdle(30));                // the driver holds the first, the second waits
    drv.Finish(0);
    ASSERT_TRUE(drv.Reach(2, 1));
    EXPECT_FALSE(q.WaitIdle(30));                // the second is with the driver
    std::thread t([&] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); drv.Finish(1); });
    EXPECT_TRUE(q.WaitIdle(5000));
    t.join();
    EXPECT_EQ(drv.ended, (std::vector<int>{ 0, 1 }));
    EXPECT_TRUE(q.Close());
    EXPECT_TRUE(q.WaitIdle(0));                  // closed: nothing more goes out
}

TEST(LongOutTest, WhatWaitsIsBounded)
{
    SlowDriver drv;
    TvLongOut q(&drv, 50);
    Bytes ab(1 << 20, 0);
    ab.front() = 0xF0;
    ab.back() = 0xF7;
    ASSERT_TRUE(q.Send(ab.data(), (DWORD)ab.size()));
    ASSERT_TRUE(drv.Reach(1, 0));                // held by the driver; the rest waits
    int nTaken = 0;
    for (int i = 0; i < 2 * TvLongOut::MAXQUEUED / (1 << 20); i++) nTaken += q.Send(ab.data(), (DWORD)ab.size()) ? 1 : 0;
    EXPECT_EQ(nTaken, TvLongOut::MAXQUEUED / (1 << 20));
    EXPECT_TRUE(q.Close());
}

} // namespace
