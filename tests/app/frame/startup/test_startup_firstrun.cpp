// The first run's search for an older installation, over fake drives made of
// folders: its bounds, its cancel, the drives it leaves alone, and the list
// the user chooses from.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <set>
#include <string>
#include <vector>
#include "orvutil.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "resource.h"
#include "app/frame/oldinipath.h"
#include "app/frame/oldinisearch.h"
#include "shell/helpers/inifile.h"

namespace {

// A failed assert only returns from this helper, so the caller goes on, but the test is already
// marked as failed. Binary mode keeps the line end exactly as written.
void WriteIni(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fputs("[WinMolv]\r\n", f);
    fclose(f);
}

// two drives; drive 1 holds installations 1, 4 and 10 folder levels down
class FirstRunSearch : public ::testing::Test {
protected:
    // Each drive is a temporary folder whose last character is cut off, because Dir and MakeIni
    // put their own backslash after the drive.
    void SetUp() override
    {
        EnsureShellTestSetup();
        for (const char* pszDrive : { "drive1", "drive2" }) {
            std::string s = TempTestDir(pszDrive);
            m_drives.push_back(s.substr(0, s.size() - 1));
        }
        MakeIni(0, "a");
        MakeIni(0, "b\\c\\d\\e");
        MakeIni(0, "f\\g\\h\\i\\j\\k\\l\\m\\n\\o");
        MakeIni(1, "old");
    }
    // The list holds pointers to strings, so it is emptied through the helper and not just dropped
    // with the fixture.
    void TearDown() override { EmptyCandidateList(&m_list); }
    // CreateDirectory makes one level at a time, so the path grows name by name: "b\c\d\e" creates
    // b, b\c, b\c\d and b\c\d\e, and the INI file goes into the last. Its result is not looked at,
    // since a level may exist already; a folder that is really missing shows up in WriteIni.
    void MakeIni(int iDrive, const std::string& sub)
    {
        std::string dir = m_drives[iDrive];
        size_t i = 0;
        while (i != std::string::npos) {
            size_t j = sub.find('\\', i);
            // For the last name j is npos, which makes substr take the rest of the string and then
            // ends the loop through i.
            dir += "\\" + sub.substr(i, j == std::string::npos ? j : j - i);
            CreateDirectory(dir.c_str(), NULL);
            i = j == std::string::npos ? j : j + 1;
        }
        WriteIni(dir + "\\WINMOLV.INI");
    }
    // Ends in a backslash, the form in which the search lists its folders, so that the result can
    // be compared with Found().
    std::string Dir(int iDrive, const std::string& sub) const { return m_drives[iDrive] + "\\" + sub + "\\"; }
    // Clears the results of the search before, so one test can run several bounds in a row and see
    // only what the latest one found.
    OldIniSearchEnd Search(const OldIniSearchBounds& bounds)
    {
        EmptyCandidateList(&m_list);
        m_szBest[0] = 0;
        m_nBestDate = 0;
        return FindOldIniFilesOn("C:\\nowhere\\", m_drives, "*.ini", bounds, m_szBest, sizeof m_szBest,
                                 &m_nBestDate, &m_list);
    }
    // Copies the texts into a set, so the tests do not depend on the order in which folders are
    // found.
    std::set<std::string> Found() const
    {
        std::set<std::string> s;
        for (int i = 0; i < m_list.GETCOUNT(); i++) s.insert(((CSTRING*)m_list.GETAT(i))->GETTEXT());
        return s;
    }
    std::vector<std::string> m_drives;
    CPTRARRAY m_list;
    char m_szBest[256] = "";
    int m_nBestDate = 0;
};

struct Poll {
    int nPolls = 0;
    // The count is at least 1 by the time it is compared, so 0 never matches.
    int nCancelAt = 0;      // 0: never
    std::vector<std::string> dirs;
};

// Counts first and compares afterwards, so the answer is TRUE on exactly the chosen call: with
// nCancelAt 3 the first two calls return FALSE and the third asks for the cancel.
BOOL CountPolls(LPCSTR pszDir, void* pContext)
{
    Poll* p = (Poll*)pContext;
    p->dirs.push_back(pszDir);
    return ++p->nPolls == p->nCancelAt;
}

// Keeps its value between tests, so a test that uses the clock sets it first.
DWORD s_dwFakeNow;
DWORD FakeClock() { return s_dwFakeNow += 10; }      // each look at the clock: 10 ms later

// Depths 3 and 4 lie on either side of the folder four levels down, which shows that the bound
// itself is still searched. Stopping at the depth bound still counts as a complete search.
TEST_F(FirstRunSearch, DepthBoundLimitsTheLevelsOfEachDrive)
{
    static const struct { int nMaxDepth; std::vector<std::string> want; } s_aCases[] = {
        { 0, {} },
        { 1, { "0:a", "1:old" } },
        { 3, { "0:a", "1:old" } },
        { 4, { "0:a", "0:b\\c\\d\\e", "1:old" } },
        { 10, { "0:a", "0:b\\c\\d\\e", "0:f\\g\\h\\i\\j\\k\\l\\m\\n\\o", "1:old" } },
    };
    for (const auto& c : s_aCases) {
        OldIniSearchBounds bounds = { c.nMaxDepth, 60000, NULL, NULL, NULL };
        EXPECT_EQ(Search(bounds), OLDINI_COMPLETE) << c.nMaxDepth;
        std::set<std::string> want;
        // The digit before the colon is the drive and the rest is the folder: "0:b\c\d\e" becomes
        // b\c\d\e on drive 0.
        for (const std::string& s : c.want) want.insert(Dir(s[0] - '0', s.substr(2)));
        EXPECT_EQ(Found(), want) << "depth " << c.nMaxDepth;
    }
    // the first run's own bound stops short of the deepest one
    Search(DefaultOldIniBounds());
    // Together the two checks hold the default depth at 4 or more and below 10.
    EXPECT_EQ(Found().count(Dir(0, "f\\g\\h\\i\\j\\k\\l\\m\\n\\o")), 0u);
    EXPECT_EQ(Found().count(Dir(0, "b\\c\\d\\e")), 1u);
}

TEST_F(FirstRunSearch, TimeBoundEndsTheWholeSearch)
{
    Poll poll;
    // The start reads 10 and the folders read 20, 30, 40 and 50. The first three... are within the
    // limit at 10, 20 and 30 ms, as is the fourth at 40; the fifth look gives 50 ms, over 45, and
    // ends the search before another poll.
    s_dwFakeNow = 0;
    // the start, then one look per folder: 45 ms lets four folders in
    OldIniSearchBounds bounds = { 20, 45, FakeClock, CountPolls, &poll };
    EXPECT_EQ(Search(bounds), OLDINI_TIMEOUT);
    EXPECT_EQ(poll.nPolls, 4);
    EXPECT_EQ(Found().count(Dir(1, "old")), 0u) << "the second drive was searched after the time ran out";
}

TEST_F(FirstRunSearch, CancelEndsTheSearchAtOnce)
{
    // One cancel comes at the very first folder, the other when the search is already under way.
    for (int nCancelAt : { 1, 3 }) {
        Poll poll;
        poll.nCancelAt = nCancelAt;
        OldIniSearchBounds bounds = { 20, 60000, NULL, CountPolls, &poll };
        EXPECT_EQ(Search(bounds), OLDINI_CANCELLED) << nCancelAt;
        EXPECT_EQ(poll.nPolls, nCancelAt) << "folders were still searched after the cancel";
        EXPECT_EQ(Found().count(Dir(1, "old")), 0u) << nCancelAt;
        // Stops here if there was no poll, as the next line reads the first element.
        ASSERT_FALSE(poll.dirs.empty());
        EXPECT_EQ(poll.dirs[0], m_drives[0] + "\\") << "the poll is told where the search is";
    }
}

// A timer callback gets no context pointer, so the window and what was seen of it pass between the
// test and CancelSearchLater through these two variables.
HWND s_hwndSearch;
BOOL s_bSearchVisible;

// a little later in the search: the window as the user sees it, then Cancel
void CALLBACK CancelSearchLater(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    // A timer repeats until it is killed. This one belongs to no window, so its id alone
    // identifies it.
    KillTimer(NULL, idTimer);
    // If the search has ended already, nothing is posted and s_bSearchVisible stays FALSE, which
    // fails the test.
    if (!IsWindow(s_hwndSearch)) return;
    s_bSearchVisible = IsWindowVisible(s_hwndSearch);
    // Paints before returning, so the screenshot does not catch a window still waiting for its
    // WM_PAINT.
    RedrawWindow(s_hwndSearch, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot("firstrun_search", s_hwndSearch);
    // Posted, not sent, so the search meets the Cancel in its own message handling after this
    // callback has returned.
    PostMessage(s_hwndSearch, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// the user's Cancel in the search's window ends the transfer, with nothing more asked
TEST_F(FirstRunSearch, CancelInTheSearchWindowEndsTheTransfer)
{
    // enough folders that the search is still on when the user gets to Cancel
    for (int i = 0; i < 300; i++) CreateDirectory((m_drives[1] + "\\w" + std::to_string(i)).c_str(), NULL);
    char szTitle[128];
    LoadString(GetModuleHandle(NULL), IDS_FIRST_RUN_SEARCHING, szTitle, sizeof szTitle);
    s_hwndSearch = NULL;
    s_bSearchVisible = FALSE;
    // The first dialog is answered with OK; the second is the search window, which is only noted
    // here. The timer callback runs when this thread dispatches messages, so the Cancel gets
    // through only if the search keeps doing that.
    CModalDriver driver({ CModalDriver::Press(IDOK), [&](HWND hwnd, const SeenDialog&) {
        s_hwndSearch = hwnd;
        SetTimer(NULL, 0, 1, CancelSearchLater);
    } });
    DWORD dwStart = GetTickCount();
    EXPECT_FALSE(TransferOldConfigFrom(m_drives));
    EXPECT_LT(GetTickCount() - dwStart, 5000u);
    // A third dialog would be the choice list. The assert also guards the access to seen[1].
    ASSERT_EQ(driver.seen.size(), 2u) << "the search went on to the choice";
    EXPECT_EQ(driver.seen[1].sCaption, szTitle);
    EXPECT_TRUE(s_bSearchVisible) << "the search's window was hidden, its Cancel out of reach";
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_FALSE(IsWindow(s_hwndSearch)) << "the search's window stayed";
}

// Different spellings of the host's root are all refused, while "/mnt" shows that a folder
// directly below it is still searched. Without a host path the drive type alone decides.
TEST(FirstRunDrives, HostRootAndNetworkDrivesAreLeftAlone)
{
    static const struct { BOOL bFixed; const char* pszHost; BOOL bSearched; } s_aCases[] = {
        { TRUE, NULL, TRUE },
        { TRUE, "/home/molv/.wine/drive_c", TRUE },
        { TRUE, "/", FALSE },
        { TRUE, "//", FALSE },
        { TRUE, "/.", FALSE },
        { TRUE, "/mnt", TRUE },
        { FALSE, NULL, FALSE },                 // removable, remote, CD
        { FALSE, "/media/net", FALSE },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsSearchableDrive(c.bFixed, c.pszHost), c.bSearched) << (c.pszHost ? c.pszHost : "(none)");

    // under Wine the drive that maps the host's root is not among them
    typedef char* (CDECL * PFNUNIXNAME)(LPCWSTR);
    // Only Wine exports this function; on Windows the pointer is NULL and the loop checks just the
    // drive type.
    PFNUNIXNAME pfnUnix = (PFNUNIXNAME)(void*)GetProcAddress(GetModuleHandle("kernel32"), "wine_get_unix_file_name");
    for (const std::string& sDrive : SearchableDrives()) {
        std::string sRoot = sDrive + "\\";
        EXPECT_EQ(GetDriveType(sRoot.c_str()), (UINT)DRIVE_FIXED) << sDrive;
        if (!pfnUnix) continue;
        WCHAR wsz[8];
        MultiByteToWideChar(CP_ACP, 0, sRoot.c_str(), -1, wsz, 8);
        char* pszUnix = pfnUnix(wsz);
        if (!pszUnix) continue;
        EXPECT_STRNE(pszUnix, "/") << sDrive << " is the host's root";
        // The string comes from the process heap and is the caller's to free. The check above does
        // not leave the function on failure, so this is still reached.
        HeapFree(GetProcessHeap(), 0, pszUnix);
    }
}

// ---------------------------------------------------------------------------
// The list to choose from

struct VisibleEntry {
    std::string sText, sVisible;
};

// the part of each entry that the list box has room for
std::vector<VisibleEntry> VisibleEntries(HWND hwndList)
{
    std::vector<VisibleEntry> entries;
    RECT rc;
    GetClientRect(hwndList, &rc);
    HDC hdc = GetDC(hwndList);
    // Text must be measured in the list's own font, or the widths would be those of the device
    // context's default one.
    HGDIOBJ hOld = SelectObject(hdc, (HFONT)SendMessage(hwndList, WM_GETFONT, 0, 0));
    int n = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char sz[MAX_PATH + 16] = "";
        SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)sz);
        VisibleEntry e{ sz, "" };
        // Tries the whole text first and then one character less each time, so the first length
        // that fits is the longest. If none fits, sVisible stays empty.
        for (size_t cch = e.sText.size(); cch > 0; cch--) {
            SIZE size;
            GetTextExtentPoint32(hdc, sz, (int)cch, &size);
            if (size.cx <= rc.right - 2) {
                e.sVisible = e.sText.substr(0, cch);
                break;
            }
        }
        entries.push_back(e);
    }
    SelectObject(hdc, hOld);
    ReleaseDC(hwndList, hdc);
    return entries;
}

TEST(FirstRunChoice, LongPathsWithOneStartShowTheirOwnEnds)
{
    EnsureShellTestSetup();
    const std::string sStart = "C:\\Program Files\\Molveran Music Software\\Older Installations\\Kept\\";
    static const char* const s_apszEnds[] = { "Studio One\\", "Studio Two\\", "Home\\", "C:\\" };
    CPTRARRAY list;
    std::vector<std::string> paths;
    for (const char* psz : s_apszEnds) {
        // "C:\" has its colon at index 1 and is taken as a whole path; the other ends are put
        // after the common start.
        paths.push_back(psz[1] == ':' ? std::string(psz) : sStart + psz);
        list.ADD(new CSTRING(paths.back().c_str()));
    }
    std::vector<VisibleEntry> entries;
    LRESULT iSel = LB_ERR;
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
        HWND hwndList = GetDlgItem(hwnd, IDC_INIUPGRADE_LIST);
        entries = VisibleEntries(hwndList);
        iSel = SendMessage(hwndList, LB_GETCURSEL, 0, 0);
        ShowWindow(hwnd, SW_SHOW);      // the dialog shows itself once its queue is empty
        RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot("firstrun_choice", hwnd);
        // Moves away from the preselected entry 2, so the result shows that the choice is read
        // from the list.
        SendMessage(hwndList, LB_SETCURSEL, 1, 0);
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } });
    char szChosen[MAX_PATH] = "";
    ChooseOldConfigDir(NULL, &list, paths[2].c_str(), szChosen, sizeof szChosen);
    // Done before the asserts, which would leave the test without emptying the list.
    EmptyCandidateList(&list);
    ASSERT_EQ(driver.seen.size(), 1u);
    ASSERT_EQ(entries.size(), paths.size());
    std::set<std::string> visible;
    for (size_t i = 0; i < entries.size(); i++) {
        const std::string& sVisible = entries[i].sVisible;
        visible.insert(sVisible);
        std::string sEnd = paths[i].substr(paths[i].size() - strlen(s_apszEnds[i]));
        // When less is visible than the expected end, the subtraction would wrap around, so the
        // whole visible text is compared instead.
        EXPECT_EQ(sVisible.size() >= sEnd.size() ? sVisible.substr(sVisible.size() - sEnd.size()) : sVisible, sEnd)
            << "entry " << i << " shows \"" << sVisible << "\" of " << paths[i];
        EXPECT_EQ(sVisible.compare(0, 3, paths[i], 0, 3), 0) << "the drive stays in view: " << sVisible;
    }
    EXPECT_EQ(visible.size(), paths.size()) << "entries that look alike";
    EXPECT_EQ(entries[3].sText, "C:\\") << "a short path is shown whole";
    EXPECT_EQ(iSel, 2) << "the preselected folder";
    EXPECT_EQ(std::string(szChosen), paths[1]) << "the choice is the whole path";
}

// the shortening on its own, with one unit per character
int CharCount(LPCSTR, int cch, void*) { return cch; }

TEST(FirstRunChoice, PathsAreCutInTheMiddle)
{
    // With one unit per character the widths can be counted. At 16, "C:\", the dots and
    // "start\one\" take 3 + 3 + 10; at 10, only "one\" fits behind them. "onename\" would need 14,
    // so the drive goes and the last 7 characters follow the dots.
    static const struct { const char* pszPath; int cxMax; const char* pszShown; } s_aCases[] = {
        { "C:\\a\\b\\", 20, "C:\\a\\b\\" },
        { "C:\\long\\common\\start\\one\\", 16, "C:\\...start\\one\\" },
        { "C:\\long\\common\\start\\one\\", 10, "C:\\...one\\" },
        // not even the last name beside the drive: the end alone
        { "C:\\long\\common\\start\\onename\\", 10, "...nename\\" },
        { "\\\\server\\share\\x\\y\\z\\", 17, "\\\\server\\...\\y\\z\\" },
    };
    for (const auto& c : s_aCases) {
        char sz[MAX_PATH];
        CompactPathMiddle(c.pszPath, c.cxMax, CharCount, NULL, sz, sizeof sz);
        EXPECT_STREQ(sz, c.pszShown) << c.pszPath << " in " << c.cxMax;
        EXPECT_LE((int)strlen(sz), c.cxMax) << c.pszPath;
    }
}

} // namespace
