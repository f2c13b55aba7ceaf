// The Track view as a musician first sees it: a 16-track song opened through
// the program's own File Open path, its names and headers read back from the
// sheet, and a picture of it kept with the test's screenshots.
#include "trackviewtest.h"
#include <stdlib.h>
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/songfile.h"
#include "core/clipselection.h"
#include "shell/dialogs/colors.h"
#include "app/hooks.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"

namespace {

using TrackShot = TrackViewTest;

std::string DataFile(const char* pszName)
{
    const char* psz = getenv("MOLV_TEST_DATA");
    return std::string(psz ? psz : "tests/songviews/track/data") + "/" + pszName;
}

TEST_F(TrackShot, ASixteenTrackSongShowsItsTracksUnderTheColumnHeaders)
{
    // a clip of the old song stays selected across the open: the selection lets it go
    AddTrack(0, "old");
    View()->m_sel.m_pClips->AddClip(Track(0)->m_streams.GETAT(0));
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        ASSERT_TRUE(OpenSong(DataFile("SONG16.MID").c_str()));
    }
    CTestFrame::Pump();
    EXPECT_TRUE(View()->m_sel.m_pClips->IsEmpty());
    EXPECT_EQ(View()->m_sel.GetSeq(), g_pSeq);
    static const char* const s_apszNames[16] = { "Piano", "Bass", "Drums", "Strings", "Brass", "Flute",
        "Guitar", "Organ", "Choir", "Pad", "Lead", "Harp", "Marimba", "Cello", "Trumpet", "Sax" };
    int nFirst = -1;
    for (int n = 0; n < 256 && nFirst < 0; n++)
        if (Track(n)) nFirst = n;
    ASSERT_GE(nFirst, 0);
    for (int i = 0; i < 16; i++) {
        char sz[64];
        FormatTrackCell(View(), TVCOL_NAME, nFirst + i, sz, sizeof sz);
        EXPECT_STREQ(sz, s_apszNames[i]) << "row " << nFirst + i + 1;
        FormatTrackCell(View(), TVCOL_NUMBER, nFirst + i, sz, sizeof sz);
        EXPECT_EQ(atoi(sz), nFirst + i + 1);
    }
    static const char* const s_apszHeaders[TVCOL_COUNT] = { " ", "Name", " ", "Source", "Key+", "Vel+",
        "Time+", "Port", "Chn", "Bank", "Patch", "Vol", "Pan" };
    for (int i = 0; i < TVCOL_COUNT; i++) {
        char sz[32] = "";
        LoadString(GetModuleHandle(NULL), View()->m_aCol[i].wHeader, sz, sizeof sz);
        EXPECT_STREQ(sz, s_apszHeaders[i]);
    }
    // the names are on the screen: text pixels in the Name cells, none below the last track
    SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)g_hwndTrackView, 0);
    RedrawWindow(g_hwndTrackView, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    CTestFrame::Pump();
    SaveScreenshot("trackview-16-tracks");
    HDC hdc = GetDC(Sheet());
    COLORREF crBack = GetRoleColor(CR_WINDOWBKGND);
    auto inkIn = [&](RECT rc) {
        int n = 0;
        for (int y = rc.top + 2; y < rc.bottom - 1; y++)
            for (int x = rc.left + g_cxChar / 2; x < rc.right - 2; x++)
                n += GetPixel(hdc, x, y) != crBack;
        return n;
    };
    EXPECT_GT(inkIn(GetCellRect(View(), TVCOL_NAME, nFirst)), 10);
    EXPECT_GT(inkIn(GetCellRect(View(), TVCOL_NAME, nFirst + 15)), 10);
    EXPECT_EQ(inkIn(GetCellRect(View(), TVCOL_NAME, nFirst + 17)), 0);
    ReleaseDC(Sheet(), hdc);
}

} // namespace
