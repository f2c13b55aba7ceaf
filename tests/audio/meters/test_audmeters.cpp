// The Audio Meters view on a real frame: one bar per input showing the level
// of injected input during a test, the test leaving destinations and the
// transport's tracks as they were, and the disk bar's colours.
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "app/hooks.h"
#include "audio/meters/audmeters.h"
#include "core/song.h"
#include "songviews/track/trackview.h"
#include "shell/viewbase/viewproto.h"
#include "support/framefixture.h"
#include "support/tempdirs.h"

namespace {

class MetersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc;
        // A window class stays registered for the whole process, so the second test of this
        // fixture must not register it again.
        if (!GetClassInfo(GetModuleHandle(NULL), "AM.1", &wc))
            ASSERT_TRUE(RegisterAudioMeterClass(GetModuleHandle(NULL)));
        m_frame = std::make_unique<CTestFrame>(800, 600);
        m_sWaveDir = TempTestDir("meters_wave");
        ASSERT_TRUE(AUDSETWAVEFILEDIR(m_sWaveDir.c_str()));
        AUDSETCAPTURE(TRUE, 2);
        // Input 0 goes to track 3 and input 1 to none. The tests look for the 3 to see that a
        // meter test restored the routing.
        CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(0, 3);
        CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(1, -1);
    }
    void TearDown() override
    {
        // The view is closed and its messages are pumped while the frame still exists; the frame
        // goes last.
        CloseAudioMeters();
        CTestFrame::Pump();
        EXPECT_EQ(GetAudioMetersWindow(), (HWND)NULL);
        CAUDTRANSPORT::STOP();
        CAUDTRANSPORT::SETTRACKS(NULL);
        AUDSETCAPTURE(FALSE, 0);
        AUDSETWAVEFILEDIR(NULL);
        m_frame.reset();
    }
    // the colour at a fraction of a bar's inside
    static COLORREF BarPixel(HWND hwnd, int id, double dFraction)
    {
        // The bar's rectangle is moved into the view's coordinates and shrunk by one pixel to
        // leave out the border. With 100 pixels inside, a fraction of 0.80 reads the pixel 80 to
        // the right of the inner left edge.
        HWND hwndBar = GetDlgItem(hwnd, id);
        RECT rc;
        GetClientRect(hwndBar, &rc);
        MapWindowPoints(hwndBar, hwnd, (POINT*)&rc, 2);
        InflateRect(&rc, -1, -1);
        HDC hdc = GetDC(hwnd);
        COLORREF cr = GetPixel(hdc, rc.left + (int)((rc.right - rc.left) * dFraction), (rc.top + rc.bottom) / 2);
        ReleaseDC(hwnd, hdc);
        return cr;
    }
    std::unique_ptr<CTestFrame> m_frame;
    std::string m_sWaveDir;
};

TEST_F(MetersTest, ATestShowsTheInjectedLevelAndPutsEverythingBack)
{
    HWND hwnd = ShowAudioMeters();
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(ShowAudioMeters(), hwnd) << "one view";
    EXPECT_EQ(SendMessage(hwnd, WMU_GETVIEWCOMMAND, 0, 0), IDM_VIEW_AUDIOMETERS);
    for (int id : { IDC_METERS_BAR0, IDC_METERS_BAR0 + 1, IDC_METERS_DISKBAR, IDC_METERS_DISKTEXT, IDC_METERS_TEST, IDOK })
        EXPECT_TRUE(GetDlgItem(hwnd, id)) << id;
    EXPECT_FALSE(GetDlgItem(hwnd, IDC_METERS_BAR0 + 2)) << "a bar per input";
    char sz[64];
    GetDlgItemText(hwnd, IDC_METERS_DISKTEXT, sz, sizeof sz);
    // Forces the pending paint, so that the text read next is the one the view shows once drawn.
    UpdateWindow(hwnd);
    GetDlgItemText(hwnd, IDC_METERS_DISKTEXT, sz, sizeof sz);
    EXPECT_EQ(std::string(sz).rfind("Available Disk Space: ", 0), 0u) << sz;

    // The dictionary can stay empty, because the later checks compare its address to see that the
    // transport got the same tracks back.
    CINTTOAUDTRACKPTRDICT songTracks;
    CAUDTRANSPORT::SETTRACKS(&songTracks);
    SendDlgItemMessage(hwnd, IDC_METERS_TEST, BM_CLICK, 0, 0);
    ASSERT_TRUE(IsAudioMeterTestRunning());
    GetDlgItemText(hwnd, IDC_METERS_TEST, sz, sizeof sz);
    EXPECT_STREQ(sz, "&Stop");
    EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(0), -1) << "the test records nowhere";
    EXPECT_TRUE(CAUDTRANSPORT::ISRECORDING());

    // a peak of -6 dB on input 0: 28 of 32 steps
    std::vector<short> half(2000);
    // Half of full scale is about -6 dB. The bar is then lit to 28/32, or 0.875 of its width,
    // which is why 0.80 must be green and 0.95 black.
    for (size_t i = 0; i < half.size(); i++) half[i] = (short)(i % 2 ? 16384 : -16384);
    AUDINJECTINPUT(0, half.data(), (LONG)half.size());
    // The timer message is sent by hand, so the bar is updated at once and the test does not
    // depend on real time.
    SendMessage(hwnd, WM_TIMER, 1, 0);
    EXPECT_EQ(BarPixel(hwnd, IDC_METERS_BAR0, 0.80), RGB(0, 255, 0));
    EXPECT_EQ(BarPixel(hwnd, IDC_METERS_BAR0, 0.95), RGB(0, 0, 0));
    EXPECT_EQ(BarPixel(hwnd, IDC_METERS_BAR0 + 1, 0.05), RGB(0, 0, 0)) << "a silent input";

    // T stops it: destinations and tracks come back
    SendMessage(hwnd, WM_CHAR, 't', 0);
    CTestFrame::Pump();
    EXPECT_FALSE(IsAudioMeterTestRunning());
    EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(0), 3);
    EXPECT_EQ(CAUDTRANSPORT::GETTRACKS(), &songTracks);
    EXPECT_FALSE(CAUDTRANSPORT::ISRECORDING());
    EXPECT_EQ(CAUDTRANSPORT::GETTAKECOUNT(), 0) << "nothing recorded";
    GetDlgItemText(hwnd, IDC_METERS_TEST, sz, sizeof sz);
    EXPECT_STREQ(sz, "&Test");

    // the song closing, or the transport taking over, ends a test the same way
    struct Case { const char* name; void (*end)(); BOOL bEnabledAfter; };
    static const Case cases[] = {
        { "song closing", [] { NotifyViews(NULL, HINT_SONGCLOSING, 0); }, TRUE },
        { "transport", [] { EnableAudioMeterTest(FALSE); }, FALSE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The transport case leaves the button disabled, and a click on a disabled button would
        // start nothing. Enabling it first makes the cases independent of their order.
        EnableAudioMeterTest(TRUE);
        SendDlgItemMessage(hwnd, IDC_METERS_TEST, BM_CLICK, 0, 0);
        ASSERT_TRUE(IsAudioMeterTestRunning());
        c.end();
        EXPECT_FALSE(IsAudioMeterTestRunning());
        EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(0), 3);
        EXPECT_EQ(CAUDTRANSPORT::GETTRACKS(), &songTracks);
        // When the song closes the button stays usable; when the transport takes over it stays
        // disabled until the view is told otherwise.
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(hwnd, IDC_METERS_TEST)), c.bEnabledAfter);
    }
    // songTracks is a local variable, so the transport must let go of it before the function ends.
    CAUDTRANSPORT::SETTRACKS(NULL);
    // Close closes the view
    SendDlgItemMessage(hwnd, IDOK, BM_CLICK, 0, 0);
    // The view is expected to be gone only after the messages that the click left behind are
    // handled.
    CTestFrame::Pump();
    EXPECT_FALSE(IsWindow(hwnd));
}

// Routing an input to a track in the Track view ends a running test first, so
// the test's end does not put the old routing back over the new one.
TEST_F(MetersTest, RoutingAnInputEndsTheTestAndKeepsTheNewRoute)
{
    HWND hwnd = ShowAudioMeters();
    ASSERT_TRUE(hwnd);
    SendDlgItemMessage(hwnd, IDC_METERS_TEST, BM_CLICK, 0, 0);
    ASSERT_TRUE(IsAudioMeterTestRunning());
    // Track 7 takes the first input: the 1 here is the mapper's input 0, as the check below shows.
    SetAudioInputOfTrack(7, 1);
    EXPECT_FALSE(IsAudioMeterTestRunning());
    EnableAudioMeterTest(TRUE);
    // The fixture had routed this input to track 3. A 3 here would mean that the old routing was
    // put back after the new one was set.
    EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(0), 7);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, IDC_METERS_TEST)));
}

TEST(DiskSpace, TheBarsColourFollowsTheFreePercentage)
{
    // The cases sit on both sides of the limits: red up to 1 percent, yellow from 2 to 10, green
    // from 11.
    struct Case { int nPercent; COLORREF cr; };
    static const Case cases[] = {
        { 0, RGB(255, 0, 0) }, { 1, RGB(255, 0, 0) }, { 2, RGB(255, 255, 0) }, { 10, RGB(255, 255, 0) },
        { 11, RGB(0, 255, 0) }, { 100, RGB(0, 255, 0) },
    };
    for (const Case& c : cases) EXPECT_EQ(DiskSpaceColor(c.nPercent), c.cr) << c.nPercent;
}

}  // namespace
