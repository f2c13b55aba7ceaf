// The ports over the multimedia API (under Wine usually without any device).
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include "tarvek.h"
#include <stdio.h>
#include <string>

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
    // system-exclusive output is queued to the device: it goes without waiting,
    // and closing the ports gives the device's headers back
    static const BYTE s_ab[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    CEVENT x(EVK_SYSX);
    ASSERT_TRUE(x.SETSYSXDATA(s_ab, sizeof s_ab));
    for (int i = 0; i < 20; i++) EXPECT_TRUE(CTHEOUTPORTS::RENDEREVENT(0, x, 0));
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    for (int i = 0; i < SEQGETTHEMIDIOUTDEVICES()->GETCOUNT(); i++) CTHEOUTPORTS::ADDMIDIOUTPORT(SEQGETTHEMIDIOUTDEVICES()->GETAT(i)->GETNAME());
}

// A read-only file is not replaced: the write fails and the old file stays,
// without a temporary file left beside it.
TEST(PortsWinTest, WritesKeepAReadOnlyFile)
{
    static const char s_szOld[] = "[Instrument Definitions 1]\n";
    for (const char* psz : { "tv_readonly.ins", "tv_readonly.cfg" }) {
        FILE* f = fopen(psz, "wb");
        ASSERT_TRUE(f);
        fputs(s_szOld, f);
        fclose(f);
        ASSERT_TRUE(SetFileAttributesA(psz, FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_FALSE(SEQWRITEINSTRUMENTFILE("tv_readonly.ins"));
    EXPECT_FALSE(CTHEOUTPORTS::SAVECONFIG("tv_readonly.cfg"));
    EXPECT_FALSE(CTHEINSTRMAP::WRITEFILE("tv_readonly.cfg"));
    for (const char* psz : { "tv_readonly.ins", "tv_readonly.cfg" }) {
        char sz[64] = "";
        FILE* f = fopen(psz, "rb");
        ASSERT_TRUE(f);
        sz[fread(sz, 1, sizeof sz - 1, f)] = 0;
        fclose(f);
        EXPECT_STREQ(sz, s_szOld) << psz;
        std::string sTemp = std::string(psz) + ".tmp";
        EXPECT_EQ(GetFileAttributesA(sTemp.c_str()), INVALID_FILE_ATTRIBUTES) << psz;
        SetFileAttributesA(psz, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(psz);
    }
}
