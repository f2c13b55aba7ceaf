// Output ports without MIDI devices: silent ports, immediate output, the port file.
#include <gtest/gtest.h>
#include "tarvek.h"
#include <stdio.h>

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

} // namespace
