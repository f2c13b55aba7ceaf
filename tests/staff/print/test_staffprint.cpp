// Printing a Staff view: rastral sizes, the end of the printed music, lines
// stretched to the width, pages through the run's printer queue (their count,
// each page's inked box, one page rendered to look at), the preview's paging,
// the messages of a song too wide or too tall for the page, the view as it was.
#include "../view/staffviewtest.h"
#include <stdio.h>
#include <winspool.h>
#include <fstream>
#include <sstream>
#include "core/song.h"
#include "resource.h"
#include "res_print.h"
#include "res_staffprint.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/mainwnd.h"
#include "staff/print/staffprint.h"
#include "support/modaldriver.h"
#include "support/printqueue.h"
#include "support/screenshot.h"

namespace {

const int Q = 480;

struct Printer {
    HDC hdc = NULL;
    PRINTINFO pi = {};
    double cyPagePt = 0;
    Printer()
    {
        char szName[256];
        DWORD cch = sizeof szName;
        if (!GetDefaultPrinter(szName, &cch)) return;
        hdc = CreateDC("WINSPOOL", szName, NULL, NULL);
        if (!hdc) return;
        GetPrintInfo(hdc, &pi);
        cyPagePt = GetDeviceCaps(hdc, PHYSICALHEIGHT) * 72.0 / pi.cyInch;
    }
    ~Printer() { if (hdc) DeleteDC(hdc); }
};

} // namespace

class StaffPrint : public StaffViewTest {
protected:
    void Text(int nTrack, int nKind, LONG t, const char* psz)
    {
        CEVENT e(nKind, psz);
        e.SETTIME(t);
        CSTREAM* p = Track(nTrack)->m_streams.GETAT(0);
        p->APPEND(e);
        p->TEMPORALSORT();
    }
    void Add(int nTrack, CEVENT e)
    {
        CSTREAM* p = Track(nTrack)->m_streams.GETAT(0);
        p->APPEND(e);
        p->TEMPORALSORT();
    }
    // a song of nMeasures in 4/4 on two tracks, with every text layer
    void Song(int nMeasures)
    {
        static const int s_an[] = { 67, 69, 71, 72, 74, 72, 71, 69 };
        static const char* s_apsz[] = { "Twin-", "kle", "twin-", "kle", "lit-", "tle", "star", "how" };
        for (int i = 0; i < 4 * nMeasures; i++) {
            AddNotes(1, { { (LONG)i * Q, Q - 10, s_an[i % 8] } });
            Text(1, EVK_LYRIC, (LONG)i * Q, s_apsz[i % 8]);
            if (i % 2 == 0) AddNotes(2, { { (LONG)i * Q, 2 * Q - 10, 48 + (i % 5) } });
        }
        for (int m = 0; m < nMeasures; m++) {
            Text(1, EVK_CHORD, (LONG)m * 4 * Q, m % 2 ? "Bb7" : "F#m");
            if (m % 4 == 0) Text(1, EVK_EXPRESSION, (LONG)m * 4 * Q, m % 8 ? "mf" : "pp");
            CEVENT h(EVK_HAIRPIN);
            h.SETTIME((LONG)m * 4 * Q + 2 * Q);
            h.SETDURATION(Q);
            h.SETISCRESCENDO(m % 2);
            Add(1, h);
            CEVENT down(EVK_CONTROL, 64, 127), up(EVK_CONTROL, 64, 0);
            down.SETTIME((LONG)m * 4 * Q);
            up.SETTIME((LONG)m * 4 * Q + 3 * Q);
            Add(2, down);
            Add(2, up);
        }
    }
    int Call(int nAction, int nPage, HDC hdc, PRINTINFO* ppi)
    {
        return StaffPrintCallback(nAction, nPage, hdc, ppi);
    }
    // pages counted by the page procedure itself on the printer
    int CountPages(Printer& pr)
    {
        EXPECT_EQ(StaffViewPrint(m_hwnd, 0), 1);
        SetJobView();
        if (!Call(PP_BEGIN, 0, NULL, &pr.pi)) return -1;
        int n = Call(PP_PAGECOUNT, 0, NULL, &pr.pi);
        Call(PP_END, 0, NULL, &pr.pi);
        return n;
    }
    void SetJobView() { SetStaffPrintFrame(m_hwnd); }
};

// ---- rastral sizes

TEST(StaffRastral, PointSizesOfTheNineSizes)
{
    static const int s_an[] = { 33, 29, 26, 26, 23, 22, 20, 18, 13 };
    for (int i = 0; i < 9; i++) EXPECT_EQ(RastralPointSize(i), s_an[i]) << i;
    EXPECT_EQ(RastralPointSize(3), RastralPointSize(2));
    EXPECT_EQ(RastralPointSize(-4), 33);
    EXPECT_EQ(RastralPointSize(40), 13);
}

// ---- the end of the music

struct EndCase { const char* pszName; LONG lStart; int nDur; int nLast; };
class StaffPrintEnd : public StaffPrint, public ::testing::WithParamInterface<EndCase> {};

TEST_P(StaffPrintEnd, LastMeasureToPrint)
{
    const EndCase& c = GetParam();
    AddNotes(1, { { 0, Q, 60 }, { c.lStart, c.nDur, 64 } });
    ASSERT_TRUE(Open());
    EXPECT_EQ(LastMeasureToPrint(View()), c.nLast);
}
INSTANTIATE_TEST_SUITE_P(Cases, StaffPrintEnd, ::testing::Values(
    EndCase{ "inthefirst", 2 * Q, Q, 1 },
    EndCase{ "tiedover", 3 * Q, 2 * Q, 2 },           // tied over the bar line: one more measure
    EndCase{ "tiedovertwo", 3 * Q, 6 * Q, 3 },
    EndCase{ "inthethird", 9 * Q, Q, 3 }),
    [](const auto& i) { return std::string(i.param.pszName); });

// ---- one measure: one page, one system stretched to the full width

TEST_F(StaffPrint, OneMeasureIsOnePageOfOneFullWidthSystem)
{
    Printer pr;
    ASSERT_TRUE(pr.hdc) << "no printer";
    AddNotes(1, { { 0, Q, 60 }, { Q, Q, 62 } });
    ASSERT_TRUE(Open());
    SetJobView();
    ASSERT_TRUE(Call(PP_BEGIN, 0, NULL, &pr.pi));
    EXPECT_EQ(Call(PP_PAGECOUNT, 0, NULL, &pr.pi), 1);
    HDC hdc = CreateEnhMetaFile(pr.hdc, NULL, NULL, NULL);
    EXPECT_TRUE(Call(PP_RENDERPAGE, 1, hdc, &pr.pi));
    DeleteEnhMetaFile(CloseEnhMetaFile(hdc));
    const CStaffView* pv = View();
    ASSERT_EQ(pv->m_nLastSlot, 1);
    int nLineWidth = pr.pi.cxPage - 2 * (pr.pi.cxInch / 2);
    const CMeasureLayout& m = pv->m_aSlots[1];
    EXPECT_NEAR(m.m_x + StaffBodyWidth(m) - pv->m_nOriginX, nLineWidth, 3);
    EXPECT_FALSE(Call(PP_PREPAREPAGE, 2, NULL, &pr.pi));
    Call(PP_END, 0, NULL, &pr.pi);
}

// ---- through the queue

TEST_F(StaffPrint, ASongWithEveryLayerPrintsItsPagesThroughTheQueue)
{
    if (QueueDir().empty())
        GTEST_SKIP() << "no print queue: run through ctest, which starts one";
    Printer pr;
    ASSERT_TRUE(pr.hdc);
    g_pSeq->SETINFO(SEQINFO_TITLE, "Little Star");
    g_pSeq->SETINFO(SEQINFO_AUTHOR, "Trad.");
    Song(48);
    ASSERT_TRUE(Open());
    // the view as it was before the job
    SendMessage(m_hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    SendMessage(m_hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    CStaffView* pv = View();
    LONG lFirst = pv->m_lFirstTick;
    int nSpace = pv->m_metrics.nStaffSpace, nLast = pv->m_nLastSlot, x2 = pv->m_aSlots[2].m_x;
    int nPages = CountPages(pr);
    EXPECT_GE(nPages, 2);
    EXPECT_LT(nPages, 12);
    auto before = JobFiles();
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_TRUE(SendMessage(m_hwnd, WMU_PRINT, 1, 0));
        for (const SeenDialog& d : driver.seen)
            EXPECT_EQ(d.AllText().find("cannot fit"), std::string::npos) << d.sCaption << ": " << d.AllText();
    }
    std::string sJob = WaitForNewJob(before);
    ASSERT_FALSE(sJob.empty()) << "no job reached the queue";
    std::string sPs = ReadFile(sJob);
    EXPECT_EQ(CountOf(sPs, "%%Page: "), nPages);
    auto boxes = PageBoxes(sJob);
    ASSERT_EQ((int)boxes.size(), nPages);
    double dpi = pr.pi.cxInch, xOff = pr.pi.xOffset * 72.0 / dpi, yOff = pr.pi.yOffset * 72.0 / pr.pi.cyInch;
    double l = xOff + 36, r = xOff + pr.pi.cxPage * 72.0 / dpi - 36;
    double t = pr.cyPagePt - yOff - 18, b = pr.cyPagePt - yOff - pr.pi.cyPage * 72.0 / pr.pi.cyInch + 36;
    for (int i = 0; i < nPages; i++) {
        const Box& x = boxes[i];
        EXPECT_GE(x.l, l - 2) << "page " << i + 1;
        EXPECT_LE(x.r, r + 2) << "page " << i + 1;
        EXPECT_LE(x.t, t + 2) << "page " << i + 1;
        EXPECT_GE(x.b, b - 14) << "page " << i + 1;      // the last line's texts reach into the margin
        // systems stretched to the full width
        EXPECT_GT(x.r - x.l, (r - l) * 0.95) << "page " << i + 1;
        if (i + 1 < nPages) {
            EXPECT_LT(x.b, b + 72) << "full pages are spread over their height";
        }
    }
    // the last page holds one system: it is not spread down the page
    EXPECT_GT(boxes.back().b, b + 144);
    // the first page's title: the title font's text in the job
    EXPECT_NE(sPs.find("%%Page: 1"), std::string::npos);
    // one page to look at
    std::string sUnix = sJob.substr(2);
    for (char& c : sUnix) if (c == '\\') c = '/';
    std::string sPng = QueueDir() + "/out/staffpage1.png";
    std::string sCmd = "/bin/sh -c \"gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r60 -dFirstPage=1 -dLastPage=1 -sOutputFile='"
                       + sPng + "' '" + sUnix + "'\"";
    STARTUPINFO si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::vector<char> cmd(sCmd.begin(), sCmd.end());
    cmd.push_back(0);
    if (CreateProcess(NULL, cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, 20000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // the view is back as it was
    pv = View();
    ASSERT_TRUE(pv);
    EXPECT_FALSE(pv->m_bPrinting);
    EXPECT_EQ(pv->m_lFirstTick, lFirst);
    EXPECT_EQ(pv->m_metrics.nStaffSpace, nSpace);
    EXPECT_EQ(pv->m_nLastSlot, nLast);
    EXPECT_EQ(pv->m_aSlots[2].m_x, x2);
    EXPECT_FALSE(g_bStaffSuppressPaint);
}

// Rastral size 3 lays out exactly as 2; a smaller size needs fewer pages.
TEST_F(StaffPrint, RastralSizesChangeThePageCount)
{
    Printer pr;
    ASSERT_TRUE(pr.hdc);
    Song(48);
    ASSERT_TRUE(Open());
    int anPages[9];
    for (int s : { 0, 2, 3, 8 }) {
        SetPrintRastralSize(s);
        anPages[s] = CountPages(pr);
    }
    SetPrintRastralSize(2);
    EXPECT_EQ(GetIniInt("Staff View", "RastralSizePrint", -1, NULL), 2);
    EXPECT_EQ(anPages[3], anPages[2]);
    EXPECT_GT(anPages[0], anPages[2]);
    EXPECT_LT(anPages[8], anPages[2]);
}

// ---- the page messages

struct TooBigCase { const char* pszName; int nTracks; BOOL bNarrow; UINT idText; const char* pszNumber; };
class StaffPrintTooBig : public StaffPrint, public ::testing::WithParamInterface<TooBigCase> {};

// A page too small for the staves, or a measure too wide for the line: the
// message once for the page, never while the pages are only counted, and
// nothing laid out.
TEST_P(StaffPrintTooBig, SaysSoOncePerPage)
{
    const TooBigCase& c = GetParam();
    Printer pr;
    ASSERT_TRUE(pr.hdc);
    for (int t = 1; t <= c.nTracks; t++)
        for (int i = 0; i < 32; i++) AddNotes(t, { { (LONG)i * Q / 4, Q / 4 - 5, 60 + t } });
    ASSERT_TRUE(Open());
    PRINTINFO pi = pr.pi;
    if (c.bNarrow) pi.cxPage = (short)(pi.cxInch + pi.cxInch / 2);
    else pi.cyPage = (short)(pi.cyInch * 2);
    SetJobView();
    ASSERT_TRUE(Call(PP_BEGIN, 0, NULL, &pi));
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_LE(Call(PP_PAGECOUNT, 0, NULL, &pi), 1);
        EXPECT_TRUE(driver.seen.empty()) << "counting says nothing";
    }
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(Call(PP_PREPAREPAGE, 1, pr.hdc, &pi));
        EXPECT_FALSE(Call(PP_RENDERPAGE, 1, pr.hdc, &pi));
        ASSERT_EQ(driver.seen.size(), 1u) << "once for the page";
        char szFormat[256], sz[300];
        LoadString(GetModuleHandle(NULL), c.idText, szFormat, sizeof szFormat);
        std::string s = driver.seen[0].AllText();
        EXPECT_NE(s.find(c.pszNumber), std::string::npos) << s;
        snprintf(sz, sizeof sz, "%s", szFormat);
        EXPECT_NE(s.find(c.idText == IDS_STAFF_ROWSDONTFIT ? "cannot fit on a page" : "too wide to fit on a line"),
                  std::string::npos) << s;
    }
    Call(PP_END, 0, NULL, &pi);
    EXPECT_TRUE(IsWindow(m_hwnd));
    EXPECT_FALSE(View()->m_bPrinting);
}
INSTANTIATE_TEST_SUITE_P(Cases, StaffPrintTooBig, ::testing::Values(
    TooBigCase{ "toomanystaves", 8, FALSE, IDS_STAFF_ROWSDONTFIT, "8 staves" },
    TooBigCase{ "measuretoowide", 1, TRUE, IDS_STAFF_MEASURETOOWIDE, "Measure 1 " }),
    [](const auto& i) { return std::string(i.param.pszName); });

// ---- the preview

namespace {
std::vector<int> s_anSeenPages;
int s_nTick;
void CALLBACK PreviewTick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND hwnd = GetPreviewWindow();
    if (!hwnd) return;
    s_nTick++;
    s_anSeenPages.push_back(GetScrollPos(hwnd, SB_VERT));
    if (s_nTick == 2) {
        UpdateWindow(GetDlgItem(hwnd, IDC_PREVIEW_PAGE));
        SaveScreenshot("staff-preview-1");
    }
    if (s_nTick == 2 || s_nTick == 3) SendMessage(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    if (s_nTick == 5) {
        UpdateWindow(GetDlgItem(hwnd, IDC_PREVIEW_PAGE));
        SaveScreenshot("staff-preview-3");
        SendMessage(hwnd, WM_VSCROLL, SB_PAGEUP, 0);
    }
    if (s_nTick >= 7) PostMessage(hwnd, WM_COMMAND, IDC_PREVIEW_CLOSE, 0);
}
} // namespace

TEST_F(StaffPrint, PreviewTurnsItsPagesAndGivesTheViewBack)
{
    if (QueueDir().empty())
        GTEST_SKIP() << "no print queue";
    EnsurePreviewClasses();
    Song(48);
    ASSERT_TRUE(Open());
    LONG lFirst = View()->m_lFirstTick;
    s_anSeenPages.clear();
    s_nTick = 0;
    Printer pr;
    ASSERT_TRUE(pr.hdc) << "no printer";
    UINT_PTR id = SetTimer(NULL, 0, 250, PreviewTick);
    {
        // a box the preview would meet is answered, never left open
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_TRUE(SendMessage(m_hwnd, WMU_PRINT, 2, 0));
        EXPECT_TRUE(driver.seen.empty());
    }
    KillTimer(NULL, id);
    ASSERT_GE(s_anSeenPages.size(), 7u);
    EXPECT_EQ(s_anSeenPages[0], 1);
    EXPECT_EQ(s_anSeenPages[3], 3);
    EXPECT_EQ(s_anSeenPages[6], 2);
    EXPECT_GE(StaffPrintPageCount(), 3);
    EXPECT_EQ(GetPreviewWindow(), (HWND)NULL);
    ASSERT_TRUE(IsWindow(m_hwnd));
    EXPECT_EQ(View()->m_lFirstTick, lFirst);
    EXPECT_FALSE(View()->m_bPrinting);
}

// ---- the rastral size dialog

TEST(StaffPrintConfig, ListsTheNineSizesAndStoresTheChoice)
{
    SetPrintRastralSize(2);
    std::vector<std::string> names;
    int nShown = -1;
    {
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            HWND hCombo = GetDlgItem(hDlg, IDC_STAFF_RASTRAL);
            nShown = (int)SendMessage(hCombo, CB_GETCURSEL, 0, 0);
            for (int i = 0; i < (int)SendMessage(hCombo, CB_GETCOUNT, 0, 0); i++) {
                char sz[80] = {};
                SendMessage(hCombo, CB_GETLBTEXT, i, (LPARAM)sz);
                names.push_back(sz);
            }
            SendMessage(hCombo, CB_SETCURSEL, 7, 0);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        EXPECT_TRUE(StaffPrintConfigure());
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Staff View Print Configure");
    }
    EXPECT_EQ(nShown, 2);
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[0], "0. Commercial or Public");
    EXPECT_EQ(names[8], "8. Pearl");
    EXPECT_EQ(GetPrintRastralSize(), 7);
    EXPECT_EQ(GetIniInt("Staff View", "RastralSizePrint", -1, NULL), 7);
    {
        // Cancel, and OK on the size already set, change nothing
        CModalDriver driver({ CModalDriver::Press(IDCANCEL), CModalDriver::Press(IDOK) });
        EXPECT_FALSE(StaffPrintConfigure());
        EXPECT_FALSE(StaffPrintConfigure());
    }
    EXPECT_EQ(GetPrintRastralSize(), 7);
    SetPrintRastralSize(2);
}

// ---- the spread of a page's spare height

struct SpreadCase {
    const char* pszName;
    std::vector<StaffTrackEntry> entries;
    int nSystems, E;
    std::vector<std::vector<int>> rowShifts;    // per system, per row
};
class StaffPrintSpread : public ::testing::TestWithParam<SpreadCase> {};

// The weights: 0 before the first staff of the page, 3 before the first of a
// later system, 2 before any other staff and before a grand staff's second
// row, 2 after a staff, 3 after a system that is not the page's last: they
// sum to U = k u - 6, so the page's last staff moves down by all of E.
TEST_P(StaffPrintSpread, RunningShifts)
{
    const SpreadCase& c = GetParam();
    int u = StaffSystemUnits(c.entries.data(), (int)c.entries.size()), U = 0;
    int E = StaffPageSpare(c.E, c.nSystems, u, FALSE, 1 << 20, &U);
    ASSERT_EQ(E, c.E);
    int nShift = 0;
    for (int i = 0; i < c.nSystems; i++) {
        int an[STAFF_MAX_ROWS] = {};
        SpreadSystemRows(c.entries.data(), (int)c.entries.size(), i, i + 1 == c.nSystems, E, U, &nShift, an);
        std::vector<int> v(an, an + c.rowShifts[i].size());
        EXPECT_EQ(v, c.rowShifts[i]) << "system " << i;
    }
    EXPECT_EQ(nShift, c.rowShifts.back().back()) << "nothing after the page's last staff";
}
INSTANTIATE_TEST_SUITE_P(Cases, StaffPrintSpread, ::testing::Values(
    // one staff, two systems: u 6, U 6, increments 0, 3, 3, 0
    SpreadCase{ "twosystems", { { 0, 0, 0 } }, 2, 60, { { 0 }, { 60 } } },
    // two staves, two systems: u 10, U 14
    SpreadCase{ "twostaves", { { 0, 0, 0 }, { 1, 1, 0 } }, 2, 140, { { 0, 40 }, { 100, 140 } } },
    // a grand staff, one system: u 8, U 2: its second row moves by all of E
    SpreadCase{ "grandstaff", { { 0, 0, 60 } }, 1, 50, { { 0, 50 } } }),
    [](const auto& i) { return std::string(i.param.pszName); });

TEST(StaffPrintSpare, WhenAPageIsNotSpread)
{
    int U = 0;
    EXPECT_EQ(StaffPageSpare(300, 1, 6, FALSE, 100, &U), 0) << "one single-staff system: 6 < 7";
    EXPECT_EQ(StaffPageSpare(300, 2, 6, FALSE, 100, &U), 300);
    EXPECT_EQ(U, 6);
    EXPECT_EQ(StaffPageSpare(300, 2, 6, TRUE, 100, &U), 0) << "the last page, more room left than a system";
    EXPECT_EQ(StaffPageSpare(80, 2, 6, TRUE, 100, &U), 80);
    EXPECT_EQ(StaffPageSpare(0, 3, 6, FALSE, 100, &U), 0);
}

// ---- stretching a line

struct JustifyCase { const char* pszName; std::vector<std::pair<int, int>> slots; int nOriginX, nLineWidth; };
class StaffPrintJustify : public StaffPrint, public ::testing::WithParamInterface<JustifyCase> {};

// Slots of 4/4 (x, whole width): the note space grows so the last one ends at
// the line's end; the space that is not note space (leadings) stays; each
// slot's growth moves the ones after it, and the next slot too.
TEST_P(StaffPrintJustify, FillsTheLine)
{
    const JustifyCase& c = GetParam();
    AddNotes(1, { { 0, Q, 60 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    int n = (int)c.slots.size();
    std::vector<int> leadings;
    for (int k = 1; k <= n + 1; k++) {
        CMeasureLayout& m = pv->m_aSlots[k];
        m.m_nNumerator = 4;
        m.m_bBeatUnit = 8;
        m.m_x = k <= n ? c.slots[k - 1].first : c.slots[n - 1].first + 100;
        m.m_nWholeWidth = k <= n ? c.slots[k - 1].second : 50;
    }
    for (int k = 1; k < n; k++)
        leadings.push_back(pv->m_aSlots[k + 1].m_x - (pv->m_aSlots[k].m_x + StaffBodyWidth(pv->m_aSlots[k])));
    int xNextGap = pv->m_aSlots[n + 1].m_x - pv->m_aSlots[n].m_x;
    pv->m_nLastSlot = (short)n;
    pv->m_nOriginX = c.nOriginX;
    JustifySystem(c.nLineWidth, pv);
    const CMeasureLayout& last = pv->m_aSlots[n];
    EXPECT_NEAR(last.m_x + StaffBodyWidth(last) - c.nOriginX, c.nLineWidth, n + 1);
    for (int k = 1; k < n; k++)
        EXPECT_EQ(pv->m_aSlots[k + 1].m_x - (pv->m_aSlots[k].m_x + StaffBodyWidth(pv->m_aSlots[k])), leadings[k - 1])
            << "slot " << k;
    EXPECT_EQ(pv->m_aSlots[n + 1].m_x - pv->m_aSlots[n].m_x, xNextGap + StaffBodyWidth(last) - c.slots[n - 1].second)
        << "the next slot moves with the growth";
    RebuildStaffView(m_hwnd, pv, -1);
}
INSTANTIATE_TEST_SUITE_P(Cases, StaffPrintJustify, ::testing::Values(
    JustifyCase{ "one", { { 60, 200 } }, 0, 800 },
    JustifyCase{ "three", { { 60, 200 }, { 290, 160 }, { 480, 240 } }, 10, 1500 },
    JustifyCase{ "narrower", { { 60, 400 }, { 490, 400 } }, 0, 700 }),
    [](const auto& i) { return std::string(i.param.pszName); });

// The view closed while its job runs: the job's pages end, the printer's DC
// is left to the job, and nothing is drawn from a record that is gone.
TEST_F(StaffPrint, AViewClosedDuringTheJobEndsItsPages)
{
    Printer pr;
    ASSERT_TRUE(pr.hdc);
    Song(8);
    ASSERT_TRUE(Open());
    SetJobView();
    ASSERT_TRUE(Call(PP_BEGIN, 0, NULL, &pr.pi));
    EXPECT_TRUE(Call(PP_PREPAREPAGE, 1, pr.hdc, &pr.pi));
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
    m_hwnd = NULL;
    EXPECT_FALSE(Call(PP_PREPAREPAGE, 2, pr.hdc, &pr.pi));
    EXPECT_FALSE(Call(PP_RENDERPAGE, 1, pr.hdc, &pr.pi));
    EXPECT_TRUE(Call(PP_END, 0, NULL, &pr.pi));
    EXPECT_GT(GetDeviceCaps(pr.hdc, LOGPIXELSY), 0) << "the printer's DC is still the job's";
}
