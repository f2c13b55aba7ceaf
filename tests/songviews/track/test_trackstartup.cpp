// The built program: the Track view is open from the start, closing it only
// minimises it, and its settings are written at exit.
#include <gtest/gtest.h>
#include <windows.h>
#include "support/childprogram.h"
#include "resource.h"

namespace {

const DWORD START_MS = 20000;
const DWORD EXIT_MS = 15000;

HWND FindChild(HWND hwndParent, LPCSTR pszClass)
{
    // With no child to start after, the search begins at the first direct child and goes no
    // deeper. That is why the test finds the MDI client first and then looks for the view inside
    // it.
    return FindWindowExA(hwndParent, NULL, pszClass, NULL);
}

std::string IniValue(const std::string& folder, LPCSTR pszSection, LPCSTR pszKey)
{
    char sz[256];
    // The "<missing>" default tells an absent key from one that is there but empty.
    GetPrivateProfileStringA(pszSection, pszKey, "<missing>", sz, sizeof sz, (folder + "WINMOLV.INI").c_str());
    return sz;
}

TEST(TrackViewStartup, OpenFromTheStartAndOnlyMinimisedByClose)
{
    // Only ZoomY is given beforehand. NameX and PanCX can therefore be read at the end only if the
    // program wrote them itself.
    std::string folder = MakeProgramFolder("trackview",
        "[WinMolv]\r\nCopied 3.0 Configuration=1\r\n[Track View]\r\nZoomY=3\r\n");
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwndFrame = child.WaitForFrame(START_MS);
    ASSERT_TRUE(hwndFrame != NULL);
    ASSERT_TRUE(child.WaitUntilReady(hwndFrame, START_MS));
    HWND hwndClient = FindChild(hwndFrame, "MDIClient");
    ASSERT_TRUE(hwndClient != NULL);
    HWND hwndView = FindChild(hwndClient, "TV.1");
    ASSERT_TRUE(hwndView != NULL) << "the Track view is there at start-up";
    char sz[64] = "";
    GetWindowTextA(hwndView, sz, sizeof sz);
    EXPECT_STREQ(sz, "Track");
    EXPECT_TRUE(IsWindowVisible(hwndView));
    for (LPCSTR psz : { "TV.2", "TV.3", "TV.4" })
        EXPECT_TRUE(FindChild(hwndView, psz) != NULL) << psz;
    // The close is posted to another process and returns at once, so the loop below polls up to 3
    // seconds for the view to become an icon.
    PostMessageA(hwndView, WM_CLOSE, 0, 0);
    DWORD dwStart = GetTickCount();
    while (!IsIconic(hwndView) && GetTickCount() - dwStart < 3000) Sleep(20);
    EXPECT_TRUE(IsWindow(hwndView));
    EXPECT_TRUE(IsIconic(hwndView));
    PostMessageA(hwndFrame, WM_COMMAND, IDM_FILE_EXIT, 0);
    // A box may hold up the exit. It is answered and the wait runs once more before the test
    // fails.
    if (!child.WaitForExit(EXIT_MS)) {
        child.AnswerBoxes();
        ASSERT_TRUE(child.WaitForExit(EXIT_MS));
    }
    EXPECT_EQ(IniValue(folder, "Track View", "ZoomY"), "3");
    EXPECT_EQ(IniValue(folder, "Track View", "NameX"), "1");
    EXPECT_EQ(IniValue(folder, "Track View", "PanCX"), "4");
}

} // namespace
