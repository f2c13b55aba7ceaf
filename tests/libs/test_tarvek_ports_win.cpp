// The ports over the multimedia API (under Wine usually without any device).
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include "tarvek.h"

TEST(PortsWinTest, DeviceListsFollowTheMultimediaApi)
{
    EXPECT_EQ(SEQGETTHEMIDIOUTDEVICES()->GETCOUNT(), (int)midiOutGetNumDevs());
    EXPECT_EQ(SEQGETTHEMIDIINDEVICES()->GETCOUNT(), (int)midiInGetNumDevs());
    EXPECT_GE(CTHEOUTPORTS::GETMIDIPORTCOUNT(), 1);
    // whatever the devices, an immediate note goes out without an error
    CEVENT e(EVK_NOTE, 60, 100);
    EXPECT_TRUE(CTHEOUTPORTS::RENDEREVENT(0, e, 0));
    e.SETVELOCITY(0);
    EXPECT_TRUE(CTHEOUTPORTS::RENDEREVENT(0, e, 0));
}
