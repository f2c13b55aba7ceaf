// Printing through a real print queue (a private cupsd that the test command
// starts, see scripts/printq.sh) and the print preview on a real frame.
#include <gtest/gtest.h>
#include "support/printqueue.h"
#include <windows.h>
#include <commdlg.h>
#include <winspool.h>
#include <algorithm>
#include <memory>
#include <dlgs.h>
#include <stdio.h>
#include <string.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "resource.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/hooks.h"
#include "app/frame/frame.h"
#include "app/frame/statusline.h"
#include "views/print/print.h"

namespace {

// ---- the test page procedure: a numbered mark at a place of its own on each page

struct PageCall { int nAction, nPage; };
// Both the script of TestPageProc's answers and the log of its calls. A test sets the answers
// first, runs a print or a preview, then reads the log; assigning a fresh TestPages resets both at
// once.
struct TestPages {
    int nPages = 2;
    BOOL bCountKnown = TRUE;        // PP_PAGECOUNT answers nPages, else 0
    BOOL bBeginFails = FALSE;
    BOOL bCanConfigure = FALSE;
    int nConfigureAnswer = 0;
    std::vector<PageCall> calls;
    std::vector<POINT> renderOrigins;                   // the DC's window origin at each render
    // Runs inside each render, while the job is still under way, so a test can look at the status
    // box or cancel from here. It may stay empty.
    std::function<void(int nPage)> onRender;
    int Count(int nAction) const
    {
        int n = 0;
        for (auto& c : calls) n += c.nAction == nAction;
        return n;
    }
    std::vector<int> Pages(int nAction) const
    {
        std::vector<int> v;
        for (auto& c : calls) if (c.nAction == nAction) v.push_back(c.nPage);
        return v;
    }
};
// Global because TestPageProc is a plain callback that finds its script here. SetUp replaces it,
// so no answers or calls pass from one test to the next.
TestPages g_pages;

// page n: a filled block one inch wide and half an inch high, n inches from the left, one inch down
RECT MarkOf(int nPage, const PRINTINFO* ppi)
{
    // With 600 units to the inch, page 2 gives left 1200, top 600, right 1800, bottom 900. Marks
    // of neighbouring pages touch but do not overlap, so the middle of one page's mark is blank on
    // the other page.
    RECT rc = { nPage * ppi->cxInch, ppi->cyInch, (nPage + 1) * ppi->cxInch, ppi->cyInch + ppi->cyInch / 2 };
    return rc;
}

int CALLBACK TestPageProc(int nAction, int nPage, HDC hdc, PRINTINFO* ppi)
{
    // Logged before it is answered, so refused calls count too. PP_END has no case of its own: it
    // is logged here and gets the 0 at the end.
    g_pages.calls.push_back({ nAction, nPage });
    switch (nAction) {
    case PP_BEGIN: return !g_pages.bBeginFails;
    case PP_CANCONFIGURE: return g_pages.bCanConfigure;
    case PP_CONFIGURE: return g_pages.nConfigureAnswer;
    case PP_PAGECOUNT: return g_pages.bCountKnown ? g_pages.nPages : 0;
    // The refusal of the first page past the last one is what ends a run that has no page range,
    // and what lets the preview count the pages when PP_PAGECOUNT answers 0.
    case PP_PREPAREPAGE: return nPage >= 1 && nPage <= g_pages.nPages;
    case PP_RENDERPAGE: {
        POINT pt;
        // The window origin shows how far a zoomed preview has moved the page. The zoom test reads
        // it here instead of measuring pixels.
        GetWindowOrgEx(hdc, &pt);
        g_pages.renderOrigins.push_back(pt);
        RECT rc = MarkOf(nPage, ppi);
        FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        if (g_pages.onRender) g_pages.onRender(nPage);
        return 1;
    }
    }
    return 0;
}

// ---- window-free parts

TEST(PrintParts, ParsePrinterDeviceFindsWholeItemsAfterCommas)
{
    // nAt is the offset of the match in the list, and -1 stands for a null result. "winspool," has
    // 9 characters, so LPT1: is found at 9; "LPT1:," adds 6, which puts LPT2: at 15.
    struct { LPCSTR pszItem, pszList; int nAt; } cases[] = {
        { "LPT1:", "winspool,LPT1:,LPT2:", 9 },
        { "LPT2:", "winspool,LPT1:,LPT2:", 15 },
        { "LPT1", "x,LPT1:", -1 },                  // the whole item must match
        { "lpt1:", "x,LPT1:", -1 },                 // case counts
        { "LPT1:", "x, LPT1:", -1 },                // the blank belongs to the item
        { "winspool", "winspool,LPT1:", -1 },       // the first text is no item
        { "CUPS:MolvTest", "wineps.drv,CUPS:MolvTest", 11 },
        { "", "x,", 2 },
    };
    for (auto& c : cases) {
        LPCSTR p = ParsePrinterDevice(c.pszItem, c.pszList);
        EXPECT_EQ(p ? (int)(p - c.pszList) : -1, c.nAt) << c.pszItem << " in " << c.pszList;
    }
    EXPECT_EQ(ParsePrinterDevice(nullptr, "a,b"), nullptr);
}

TEST(PrintParts, UncollatedCopiesAreSplitByTheDriversLimit)
{
    // Seven copies with a limit of 3 go as 3, 2, 2, since 3 and 3 would leave a single copy for
    // the last pass.
    struct { int nCount, nLimit; BOOL bDevMode; std::vector<int> passes; } cases[] = {
        { 5, 4, TRUE, { 3, 2 } },                   // never 4 and then 1
        { 5, 2, TRUE, { 1, 1, 1, 1, 1 } },          // a limit of 2 prints singles
        { 4, 4, TRUE, { 4 } },
        { 2, 4, TRUE, { 2 } },
        { 7, 3, TRUE, { 3, 2, 2 } },
        { 3, 9999, FALSE, { 1, 1, 1 } },            // no DEVMODE: singles
        { 1, 9999, TRUE, { 1 } },
    };
    for (auto& c : cases) {
        std::vector<int> got;
        // Runs the passes as a print job would, taking each answer off the remaining copies. The
        // bound of 20 ends the loop if an answer of 0 should ever leave the remainder unchanged.
        for (int nRemaining = c.nCount; nRemaining > 0 && got.size() < 20;) {
            int k = CopiesThisPass(nRemaining, c.nCount, c.nLimit, c.bDevMode);
            got.push_back(k);
            nRemaining -= k;
        }
        EXPECT_EQ(got, c.passes) << c.nCount << " copies, limit " << c.nLimit;
    }
}

TEST(PrintParts, StatusTextsAndTheirBound)
{
    char sz[PRINT_STATUS_CCH];
    // More than one pass means collated copies, and the pass number is shown. Otherwise nFirst and
    // k give the copies of this pass: first 3 with k 2 reads "3-4", first 5 with k 1 reads "copy
    // 5".
    struct { int nPass, nPasses, nCount, nFirst, k; LPCSTR pszWant; } cases[] = {
        { 2, 3, 1, 1, 1, "Printing page 4, collated copy 2, of 'T' on the D (W) on P..." },
        { 1, 1, 5, 3, 2, "Printing page 4, uncollated copies 3-4 of, 'T' on the D (W) on P..." },
        { 1, 1, 5, 5, 1, "Printing page 4, uncollated copy 5, of 'T' on the D (W) on P..." },
        { 1, 1, 1, 1, 1, "Printing page 4 of 'T' on the D (W) on P..." },
    };
    for (auto& c : cases) {
        FormatPrintStatus(sz, sizeof sz, 4, c.nPass, c.nPasses, c.nCount, c.nFirst, c.k, "T", "D", "W", "P");
        EXPECT_STREQ(sz, c.pszWant);
    }
    // long names are cut at the buffer, never written past it
    std::string sLong(1000, 'x');
    // The 16 extra bytes lie behind the size that the function is told. They must still hold '#'
    // afterwards, and the text must fill the stated size but for its terminator.
    char buf[PRINT_STATUS_CCH + 16];
    memset(buf, '#', sizeof buf);
    FormatPrintStatus(buf, PRINT_STATUS_CCH, 1, 1, 1, 1, 1, 1, sLong.c_str(), sLong.c_str(), "W", "P");
    EXPECT_EQ(strlen(buf), (size_t)PRINT_STATUS_CCH - 1);
    for (size_t i = PRINT_STATUS_CCH; i < sizeof buf; i++) EXPECT_EQ(buf[i], '#');
}

// ---- the printer queue and the printed files

// the print dialog's answer: copies, collation and a page range (0 = all), then OK
CModalDriver::Action AnswerPrintDialog(int nCopies, BOOL bCollate, int nFrom = 0, int nTo = 0)
{
    // Captured by value, as the action runs after this function has returned, when the dialog is
    // up.
    return [=](HWND hwnd, const SeenDialog&) {
        SetDlgItemInt(hwnd, edt3, (UINT)nCopies, FALSE);
        CheckDlgButton(hwnd, chx2, bCollate ? BST_CHECKED : BST_UNCHECKED);
        if (nFrom) {
            // CheckRadioButton only changes the buttons and sends no notification. The click is
            // therefore sent as well, so that the dialog itself learns that a page range was
            // chosen.
            CheckRadioButton(hwnd, rad1, rad3, rad3);
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(rad3, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, rad3));
            SetDlgItemInt(hwnd, edt1, (UINT)nFrom, FALSE);
            SetDlgItemInt(hwnd, edt2, (UINT)nTo, FALSE);
        }
        // Posted and not sent, so the dialog closes only after this action has returned to the
        // driver.
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, IDOK));
    };
}

// the dialogs seen besides the job's status box
int OtherDialogs(const std::vector<SeenDialog>& seen)
{
    int n = 0;
    // The caption alone tells the status box from other dialogs. In the tests that use this count,
    // 1 means that only the print dialog came up and no message box followed it.
    for (auto& d : seen) n += d.sCaption != "Molveran Sonvale";
    return n;
}

// Gives each test a frame, a song titled "Test Song" and a fresh g_pages. Most tests answer the
// modal dialogs through a CModalDriver set up beforehand, because PrintView does not return until
// the job is over; they then compare g_pages.calls and the file that reached the queue.
class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here does not keep TearDown from running, which is why TearDown checks the song
        // and the printer handles before it frees them.
        if (QueueDir().empty())
            GTEST_SKIP() << "no print queue: run through ctest, which starts one";
        EnsurePreviewClasses();
        m_frame.reset(new CTestFrame(800, 700));
        g_pSeq = CSEQ::CREATE();
        // The title is part of the status text that the page range test compares.
        g_pSeq->SETINFO(SEQINFO_TITLE, "Test Song");
        g_pages = TestPages();
    }
    void TearDown() override
    {
        // The frame's windows go before the song is destroyed, while g_pSeq is still valid for
        // them.
        m_frame.reset();
        // each test starts from the default printer
        if (g_hDevNames) GlobalFree(g_hDevNames);
        if (g_hDevMode) GlobalFree(g_hDevMode);
        g_hDevNames = g_hDevMode = NULL;
        if (g_pSeq) CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
    }
    // prints through the dialog's answer; the new job's file, or empty
    std::string Print(CModalDriver::Action answer, int nCurPage = 0, CModalDriver* pDriver = nullptr)
    {
        // The job files are listed before printing, because the new job is known only by not being
        // in this list.
        auto before = JobFiles();
        CModalDriver own({ answer, CModalDriver::Press(IDOK) });
        CModalDriver* p = pDriver ? pDriver : &own;
        (void)p;
        PrintView(TestPageProc, nCurPage);
        m_seen = p->seen;
        return WaitForNewJob(before);
    }
    // the printed page's mark on the page, in points, from the printer's metrics
    static void ExpectMark(const Box& b, int nPage, const PRINTINFO& pi)
    {
        // Turns printer units into points, 72 to the inch, and allows 2 points of difference. The
        // offset is added because the mark is measured from the printable area and the box from
        // the paper's edge: at 600 units to the inch and an offset of 100, page 1's left edge is
        // (100 + 600) * 72 / 600 = 84 points. Box heights count from the bottom of the paper, so
        // they are taken from the page height.
        RECT rc = MarkOf(nPage, &pi);
        double xl = (pi.xOffset + rc.left) * 72.0 / pi.cxInch, xr = (pi.xOffset + rc.right) * 72.0 / pi.cxInch;
        double yt = (pi.yOffset + rc.top) * 72.0 / pi.cyInch, yb = (pi.yOffset + rc.bottom) * 72.0 / pi.cyInch;
        EXPECT_NEAR(b.l, xl, 2.0) << "page " << nPage;
        EXPECT_NEAR(b.r, xr, 2.0) << "page " << nPage;
        EXPECT_NEAR(m_cyPagePt - b.t, yt, 2.0) << "page " << nPage;
        EXPECT_NEAR(m_cyPagePt - b.b, yb, 2.0) << "page " << nPage;
    }
    static PRINTINFO DefaultPrinterInfo()
    {
        // Stays all zero when there is no default printer or no DC for it, so a caller can check
        // cxInch before relying on the metrics.
        PRINTINFO pi = {};
        char szName[256];
        DWORD cch = sizeof szName;
        if (!GetDefaultPrinter(szName, &cch)) return pi;
        HDC hdc = CreateDC("WINSPOOL", szName, NULL, NULL);
        if (!hdc) return pi;
        GetPrintInfo(hdc, &pi);
        // A side effect that ExpectMark needs: a test calls this function before it compares
        // marks, so that the page height is that of the real printer.
        m_cyPagePt = GetDeviceCaps(hdc, PHYSICALHEIGHT) * 72.0 / pi.cyInch;
        DeleteDC(hdc);
        // The DC is deleted, so its handle must not travel with the metrics, which stay usable
        // without it.
        pi.hdc = NULL;
        return pi;
    }
    static double m_cyPagePt;
    std::unique_ptr<CTestFrame> m_frame;
    std::vector<SeenDialog> m_seen;
};
// Stands in until DefaultPrinterInfo has measured the printer's page.
double Printing::m_cyPagePt = 842;

TEST_F(Printing, TheQueueIsThePrintersDefault)
{
    char szName[256];
    DWORD cch = sizeof szName;
    ASSERT_TRUE(GetDefaultPrinter(szName, &cch));
    EXPECT_STREQ(szName, "MolvTest");
    char szEntry[80];
    GetProfileString("devices", "MolvTest", "", szEntry, sizeof szEntry);
    // The entry has the form driver, comma, port. TheChosenPrinterFollowsWinIni splits it at this
    // comma.
    EXPECT_NE(strchr(szEntry, ','), nullptr) << szEntry;
}

TEST_F(Printing, AllPagesPrintUntilThePageProcedureHasNoMore)
{
    g_pages.nPages = 3;
    PRINTINFO pi = DefaultPrinterInfo();
    ASSERT_GT(pi.cxInch, 0);
    std::string sJob = Print(AnswerPrintDialog(1, FALSE));
    ASSERT_FALSE(sJob.empty()) << "no job reached the queue";
    // Three pages take four prepare calls: the answer to the fourth is 0, which ends the run
    // without a render.
    EXPECT_EQ(g_pages.Pages(PP_PREPAREPAGE), (std::vector<int>{ 1, 2, 3, 4 }));
    EXPECT_EQ(g_pages.Pages(PP_RENDERPAGE), (std::vector<int>{ 1, 2, 3 }));
    EXPECT_EQ(g_pages.Count(PP_BEGIN), 1);
    EXPECT_EQ(g_pages.Count(PP_END), 1);
    std::string sPs = ReadFile(sJob);
    EXPECT_NE(sPs.find("%%Title: Molveran Sonvale"), std::string::npos);
    EXPECT_EQ(CountOf(sPs, "%%Page: "), 3);
    auto boxes = PageBoxes(sJob);
    ASSERT_EQ(boxes.size(), 3u);
    for (int i = 0; i < 3; i++) ExpectMark(boxes[i], i + 1, pi);
}

TEST_F(Printing, CollatedCopiesPrintTheRunAgainAndUncollatedOnesEachPage)
{
    PRINTINFO pi = DefaultPrinterInfo();
    g_pages.nPages = 2;
    std::string sJob = Print(AnswerPrintDialog(2, TRUE));
    ASSERT_FALSE(sJob.empty());
    EXPECT_EQ(g_pages.Pages(PP_RENDERPAGE), (std::vector<int>{ 1, 2, 1, 2 }));
    auto boxes = PageBoxes(sJob);
    ASSERT_EQ(boxes.size(), 4u);
    // The whole run comes twice, so the four printed pages carry marks 1, 2, 1, 2, which i % 2 + 1
    // gives.
    for (int i = 0; i < 4; i++) ExpectMark(boxes[i], i % 2 + 1, pi);

    // uncollated: the driver makes the copies of each page at once
    g_pages = TestPages();
    g_pages.nPages = 2;
    sJob = Print(AnswerPrintDialog(2, FALSE));
    ASSERT_FALSE(sJob.empty());
    EXPECT_EQ(g_pages.Pages(PP_RENDERPAGE), (std::vector<int>{ 1, 2 }));
    std::string sPs = ReadFile(sJob);
    EXPECT_EQ(CountOf(sPs, "%%Page: "), 2);
    // the queue was asked for two copies of the job
    std::string sCopies = ReadFile(sJob.substr(0, sJob.size() - 4) + ".copies");
    // The last four characters of the job file's name are replaced by ".copies" to find the file
    // with the number of copies. The pages themselves are in the job only once.
    EXPECT_EQ(sCopies, "2\n");
    // the copies are the job's, not the printer's from now on
    auto* pdm = (DEVMODE*)GlobalLock(g_hDevMode);
    ASSERT_TRUE(pdm);
    EXPECT_EQ(pdm->dmCopies, 1);
    GlobalUnlock(g_hDevMode);

    // collation of a single page prints its copies uncollated
    g_pages = TestPages();
    g_pages.nPages = 1;
    // Collation is ticked here, but the range from 1 to 1 leaves a single page, so one render with
    // three copies is expected and not three renders.
    sJob = Print(AnswerPrintDialog(3, TRUE, 1, 1));
    ASSERT_FALSE(sJob.empty());
    EXPECT_EQ(g_pages.Pages(PP_RENDERPAGE), (std::vector<int>{ 1 }));
    EXPECT_EQ(ReadFile(sJob.substr(0, sJob.size() - 4) + ".copies"), "3\n");
}

TEST_F(Printing, APageRangeAndTheStatusBox)
{
    g_pages.nPages = 5;
    std::vector<std::string> statuses;
    // The status box exists only while PrintView runs, so its text is gathered during the renders
    // and compared afterwards. A missing box gives an empty text, which then fails the comparison.
    g_pages.onRender = [&](int) {
        HWND hDlg = FindWindow("#32770", "Molveran Sonvale");
        char sz[PRINT_STATUS_CCH] = "";
        if (hDlg) GetDlgItemText(hDlg, IDC_PRINTING_STATUS, sz, sizeof sz);
        statuses.push_back(sz);
        EXPECT_FALSE(IsWindowEnabled(g_hwndFrame));     // the owner waits for the job
    };
    std::string sJob = Print(AnswerPrintDialog(1, FALSE, 2, 3));
    ASSERT_FALSE(sJob.empty());
    EXPECT_EQ(g_pages.Pages(PP_RENDERPAGE), (std::vector<int>{ 2, 3 }));
    ASSERT_EQ(statuses.size(), 2u);
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. What
    // follows the bracket comes from the printer's driver and port and is left open.
    EXPECT_EQ(statuses[0].rfind("Printing page 2 of 'Test Song' on the MolvTest (", 0), 0u) << statuses[0];
    EXPECT_EQ(statuses[1].rfind("Printing page 3 of 'Test Song'", 0), 0u) << statuses[1];
    EXPECT_TRUE(IsWindowEnabled(g_hwndFrame));
    EXPECT_EQ(FindWindow("#32770", "Molveran Sonvale"), (HWND)NULL);
}

TEST_F(Printing, CancellingTheJobStopsItWithoutAMessage)
{
    g_pages.nPages = 4;
    g_pages.onRender = [](int nPage) {
        HWND hDlg = FindWindow("#32770", "Molveran Sonvale");
        // Sent during the render of page 2, which is already logged by then. The log must
        // therefore end with 2, and page 3 must not follow.
        if (nPage == 2 && hDlg) SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
    };
    auto before = JobFiles();
    CModalDriver driver({ AnswerPrintDialog(1, FALSE), CModalDriver::Press(IDOK) });
    PrintView(TestPageProc, 0);
    EXPECT_EQ(g_pages.Pages(PP_RENDERPAGE), (std::vector<int>{ 1, 2 }));
    // A cancelled job has begun, so it still gets its one PP_END.
    EXPECT_EQ(g_pages.Count(PP_END), 1);
    EXPECT_EQ(OtherDialogs(driver.seen), 1);           // the print dialog, no error box
    EXPECT_TRUE(IsWindowEnabled(g_hwndFrame));
    EXPECT_EQ(FindWindow("#32770", "Molveran Sonvale"), (HWND)NULL);
}

// The user's own click on the status box's Cancel, while a job prints: the
// job stops between pages and the rest is never rendered.
TEST_F(Printing, AClickOnCancelInTheStatusBoxStopsTheJobBetweenPages)
{
    g_pages.nPages = 6;
    // An assertion that fails inside the hook leaves only the lambda, and the job goes on. This
    // flag then stays FALSE and fails the test after PrintView.
    BOOL bClickQueued = FALSE;
    g_pages.onRender = [&](int nPage) {
        if (nPage != 2) return;
        HWND hDlg = FindWindow("#32770", "Molveran Sonvale");
        ASSERT_TRUE(hDlg);
        HWND hwndCancel = GetDlgItem(hDlg, IDCANCEL);
        ASSERT_TRUE(IsWindowVisible(hwndCancel));
        RECT rc;
        GetWindowRect(hwndCancel, &rc);
        // A real click at the middle of the button, in screen coordinates. Unlike the message sent
        // in the test before, it has to come through the queue, so the job stops only if it takes
        // messages out between pages.
        ASSERT_TRUE(ClickAt({ (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 }));
        // the whole click reaches this thread's queue; nothing here takes it out
        bClickQueued = WaitForQueuedClick(3000);
    };
    CModalDriver driver({ AnswerPrintDialog(1, FALSE), CModalDriver::Press(IDOK) });
    PrintView(TestPageProc, 0);
    ASSERT_TRUE(bClickQueued) << "the injected click never reached the queue";
    EXPECT_EQ(g_pages.Pages(PP_RENDERPAGE), (std::vector<int>{ 1, 2 }));
    EXPECT_EQ(g_pages.Count(PP_END), 1);
    EXPECT_EQ(OtherDialogs(driver.seen), 1);           // the print dialog, no error box
    EXPECT_TRUE(IsWindowEnabled(g_hwndFrame));
    EXPECT_EQ(FindWindow("#32770", "Molveran Sonvale"), (HWND)NULL);
}

TEST_F(Printing, NothingPrintsWhenTheDialogOrThePageProcedureDeclines)
{
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        // Cancelling the dialog comes before any call of the page procedure, so the log must stay
        // empty, even of PP_BEGIN.
        EXPECT_FALSE(PrintView(TestPageProc, 3));
        ASSERT_EQ(driver.seen.size(), 1u);
    }
    EXPECT_TRUE(g_pages.calls.empty());
    g_pages.bBeginFails = TRUE;
    {
        // no job to wait for
        CModalDriver driver({ AnswerPrintDialog(1, FALSE), CModalDriver::Press(IDOK) });
        PrintView(TestPageProc, 0);
        m_seen = driver.seen;
    }
    EXPECT_EQ(g_pages.Count(PP_BEGIN), 1);
    EXPECT_EQ(g_pages.Count(PP_PREPAREPAGE), 0);
    EXPECT_EQ(g_pages.Count(PP_END), 0);                // no end without a beginning
    EXPECT_EQ(OtherDialogs(m_seen), 1);                // and no error box
}

TEST_F(Printing, ChoosingAnotherPrinterInTheDialogCountsAsANewSetup)
{
    g_pages.nPages = 1;
    auto before = JobFiles();
    {
        CModalDriver driver({ AnswerPrintDialog(1, FALSE), CModalDriver::Press(IDOK) });
        // The result tells whether the dialog changed the printer, not whether the job was
        // printed: this job prints and the result is still FALSE.
        EXPECT_FALSE(PrintView(TestPageProc, 0));       // the same printer
    }
    // The first job must be in the queue before the files are listed again. Arriving later, it
    // would be taken for the second job.
    WaitForNewJob(before);
    before = JobFiles();
    {
        CModalDriver driver({ [](HWND hwnd, const SeenDialog& seen) {
            HWND hwndCombo = GetDlgItem(hwnd, cmb4);
            // CB_SELECTSTRING changes the selection without a notification, so CBN_SELCHANGE is
            // sent by hand. The search value -1 starts at the top of the list.
            SendMessage(hwndCombo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"MolvTest2");
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), (LPARAM)hwndCombo);
            AnswerPrintDialog(1, FALSE)(hwnd, seen);
        }, CModalDriver::Press(IDOK) });
        EXPECT_TRUE(PrintView(TestPageProc, 0));
    }
    std::string sJob = WaitForNewJob(before);
    EXPECT_FALSE(sJob.empty());
    ASSERT_TRUE(g_hDevNames);
    auto* p = (DEVNAMES*)GlobalLock(g_hDevNames);
    // The offsets in DEVNAMES count from the start of the structure, so they are added to its
    // address as a character pointer.
    EXPECT_STREQ((LPCSTR)p + p->wDeviceOffset, "MolvTest2");
    GlobalUnlock(g_hDevNames);
}

TEST_F(Printing, PrintSetupChoosesThePrinterOfLaterJobs)
{
    {
        CModalDriver driver({ [](HWND hwnd, const SeenDialog& seen) {
            HWND hwndCombo = GetDlgItem(hwnd, cmb1);
            // The printer list has one of two control ids, depending on the dialog shown. The
            // notification below takes the id from the control that was found.
            if (!hwndCombo) hwndCombo = GetDlgItem(hwnd, cmb4);
            SendMessage(hwndCombo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"MolvTest2");
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwndCombo), CBN_SELCHANGE), (LPARAM)hwndCombo);
            CModalDriver::Press(IDOK)(hwnd, seen);
        } });
        SendMessage(g_hwndFrame, WM_COMMAND, IDM_FILE_PRINTSETUP, 0);
        ASSERT_EQ(driver.seen.size(), 1u);
    }
    ASSERT_TRUE(g_hDevNames);
    // The expression locks the handle twice, hence the two unlocks that follow.
    EXPECT_EQ(std::string((LPCSTR)GlobalLock(g_hDevNames) + ((DEVNAMES*)GlobalLock(g_hDevNames))->wDeviceOffset), "MolvTest2");
    GlobalUnlock(g_hDevNames);
    GlobalUnlock(g_hDevNames);
    // the print dialog starts from it
    CModalDriver driver({ [](HWND hwnd, const SeenDialog& seen) {
        // The dialog is opened only to read its printer and is then cancelled, so nothing prints
        // and PrintView returns FALSE.
        char sz[64] = "";
        GetDlgItemText(hwnd, cmb4, sz, sizeof sz);
        EXPECT_STREQ(sz, "MolvTest2");
        CModalDriver::Press(IDCANCEL)(hwnd, seen);
    } });
    EXPECT_FALSE(PrintView(TestPageProc, 0));
    EXPECT_EQ(driver.seen.size(), 1u);
}

// DEVNAMES of a device, driver and port
HGLOBAL MakeDevNames(LPCSTR pszDevice, LPCSTR pszDriver, LPCSTR pszPort, WORD wDefault)
{
    // The lengths include the terminators, so each copy below brings its own zero along.
    size_t a = strlen(pszDevice) + 1, b = strlen(pszDriver) + 1, c = strlen(pszPort) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8 + a + b + c);
    auto* p = (DEVNAMES*)GlobalLock(h);
    // The texts follow the 8-byte header in the order device, driver, port. For "MolvTest" and
    // "old.drv" a is 9 and b is 8, so the device starts at 8, the driver at 17 and the port at 25.
    p->wDriverOffset = (WORD)(8 + a);
    p->wDeviceOffset = 8;
    p->wOutputOffset = (WORD)(8 + a + b);
    p->wDefault = wDefault;
    memcpy((char*)p + 8, pszDevice, a);
    memcpy((char*)p + 8 + a, pszDriver, b);
    memcpy((char*)p + 8 + a + b, pszPort, c);
    GlobalUnlock(h);
    return h;
}

std::string DevNamesText(HGLOBAL h, int n)
{
    auto* p = (DEVNAMES*)GlobalLock(h);
    // n picks the text: 0 the device, 1 the driver, any other value the port. The text is copied
    // into a string before the unlock, after which the pointer may no longer hold.
    WORD off = n == 0 ? p->wDeviceOffset : n == 1 ? p->wDriverOffset : p->wOutputOffset;
    std::string s = (const char*)p + off;
    GlobalUnlock(h);
    return s;
}

TEST_F(Printing, TheChosenPrinterFollowsWinIni)
{
    char szEntry[80];
    GetProfileString("devices", "MolvTest", "", szEntry, sizeof szEntry);
    // Splits the entry at its comma, so the expected driver and port come from the system and are
    // not fixed in the test.
    std::string sDriver(szEntry, strchr(szEntry, ',') - szEntry);
    std::string sPort = strchr(szEntry, ',') + 1;
    // a moved port: the entry's driver and port, the default bit set
    g_hDevNames = MakeDevNames("MolvTest", "old.drv", "LPT9:", 0);
    // Works on the global handle and may put another one in its place, so the test reads
    // g_hDevNames again afterwards and keeps no copy of the old handle.
    GetCurrentPrinter();
    ASSERT_TRUE(g_hDevNames);
    EXPECT_EQ(DevNamesText(g_hDevNames, 0), "MolvTest");
    EXPECT_EQ(DevNamesText(g_hDevNames, 1), sDriver);
    EXPECT_EQ(DevNamesText(g_hDevNames, 2), sPort);
    auto* p = (DEVNAMES*)GlobalLock(g_hDevNames);
    EXPECT_EQ(p->wDefault & DN_DEFAULTPRN, DN_DEFAULTPRN);
    GlobalUnlock(g_hDevNames);
    // Freed and cleared here, since the next case puts its own block into the same global.
    GlobalFree(g_hDevNames);
    g_hDevNames = NULL;

    // another printer is no default one: its bit is cleared, its port kept
    g_hDevNames = MakeDevNames("MolvTest2", sDriver.c_str(), "CUPS:MolvTest2", DN_DEFAULTPRN);
    GetCurrentPrinter();
    ASSERT_TRUE(g_hDevNames);
    p = (DEVNAMES*)GlobalLock(g_hDevNames);
    EXPECT_EQ(p->wDefault & DN_DEFAULTPRN, 0);
    GlobalUnlock(g_hDevNames);
    EXPECT_EQ(DevNamesText(g_hDevNames, 2), "CUPS:MolvTest2");
    GlobalFree(g_hDevNames);
    g_hDevNames = NULL;

    // a printer that is gone: said once, then the default printer
    g_hDevNames = MakeDevNames("Gone Printer", "x.drv", "LPT1:", 0);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        GetCurrentPrinter();
        // Exactly one message is expected. Both handles are then NULL, the state that means the
        // default printer.
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_NE(driver.seen[0].AllText().find("Gone Printer printer no longer available.  Switching to default printer."),
                  std::string::npos) << driver.seen[0].AllText();
    }
    EXPECT_EQ(g_hDevNames, (HGLOBAL)NULL);
    EXPECT_EQ(g_hDevMode, (HGLOBAL)NULL);
}

// ---- the preview, driven step by step from a timer while it runs

class PreviewScript {
public:
    // Each step checks what the step before it brought about and then sets off the next change.
    // The last one has to lead to the end of the preview, or Tick reports that the steps ran out.
    std::vector<std::function<void()>> steps;
    void Run(PrintPageProc pfn)
    {
        // PrintPreview returns only when the preview has closed, so the steps run from a timer
        // during its message loop. Tick is static and finds the running script through s_p, which
        // is cleared only after the timer is gone.
        s_p = this;
        m_i = 0;
        UINT_PTR id = SetTimer(NULL, 0, 150, Tick);
        PrintPreview(pfn);
        KillTimer(NULL, id);
        s_p = nullptr;
    }
    static HWND Frame() { return GetPreviewWindow(); }
    static HWND Page() { return Frame() ? GetDlgItem(Frame(), IDC_PREVIEW_PAGE) : NULL; }
    size_t m_i = 0;
    int m_nTicks = 0;
    BOOL m_bBusy = FALSE;
private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        PreviewScript* p = s_p;
        // a step may run a modal loop of its own: no step starts inside another
        if (!p || !Frame() || p->m_bBusy) return;
        // Ticks count only while the preview is open and no step is running. At 150 ms each, 200
        // of them give a script at least 30 seconds.
        if (++p->m_nTicks > 200 || p->m_i >= p->steps.size()) {
            // a bound on every preview: it closes whatever happened
            ADD_FAILURE_AT(__FILE__, __LINE__) << (p->m_i >= p->steps.size() ? "steps ran out" : "preview timed out");
            PostMessage(Frame(), WM_COMMAND, IDC_PREVIEW_CLOSE, 0);
            return;
        }
        p->m_bBusy = TRUE;
        // The index moves on before the step runs, so no step runs twice, even if it ends the
        // preview. After Run, m_i equal to the number of steps proves that each one was started.
        p->steps[p->m_i++]();
        p->m_bBusy = FALSE;
    }
    static PreviewScript* s_p;
};
PreviewScript* PreviewScript::s_p;

void Key(UINT vk)
{
    // Sent straight to the preview's frame, so it works whichever window has the focus. The
    // effects are checked in the next step, when the message loop has had time to paint.
    SendMessage(PreviewScript::Frame(), WM_KEYDOWN, vk, 0);
}

std::string StatusText()
{
    char sz[256] = "";
    GetWindowText(g_hwndMsgLine, sz, sizeof sz);
    return sz;
}

// a black pixel at the middle of the page's mark in the page window
BOOL MarkShows(int nPage, const PRINTINFO& pi)
{
    HWND hwnd = PreviewScript::Page();
    // Carries out a pending paint first, as the pixel would otherwise still show the old page.
    UpdateWindow(hwnd);
    RECT rcClient;
    GetClientRect(hwnd, &rcClient);
    RECT rc = MarkOf(nPage, &pi);
    // Scales the middle of the mark from page units to the window. With a page 4800 wide, 600
    // units to the inch and a window of 400 pixels, page 1 gives 900 * 400 / 4800 = 75. This holds
    // only when the window shows the whole page, so not while zoomed. The 64-bit product cannot
    // overflow on fine printers.
    int x = (int)((rc.left + rc.right) / 2 * (long long)rcClient.right / pi.cxPage);
    int y = (int)((rc.top + rc.bottom) / 2 * (long long)rcClient.bottom / pi.cyPage);
    HDC hdc = GetDC(hwnd);
    COLORREF cr = GetPixel(hdc, x, y);
    ReleaseDC(hwnd, hdc);
    return cr == RGB(0, 0, 0);
}

TEST_F(Printing, PreviewPagesZoomAndCloses)
{
    PRINTINFO pi = DefaultPrinterInfo();
    g_pages.nPages = 2;
    g_pages.bCountKnown = FALSE;        // counted by preparing pages
    PreviewScript s;
    std::vector<std::string> shots;
    s.steps = {
        [&] {
            // the first paint came after the count
            auto& c = g_pages.calls;
            auto itRender = std::find_if(c.begin(), c.end(), [](const PageCall& pc) { return pc.nAction == PP_RENDERPAGE; });
            ASSERT_NE(itRender, c.end());
            auto nPrepared = std::count_if(c.begin(), itRender, [](const PageCall& pc) { return pc.nAction == PP_PREPAREPAGE; });
            // Pages 1 and 2 are accepted and page 3 is refused, which makes three prepare calls
            // and the total of 2 in the status text.
            EXPECT_EQ(nPrepared, 3);
            EXPECT_EQ(StatusText(), "Page 1 of 2");
            EXPECT_TRUE(MarkShows(1, pi));
            EXPECT_FALSE(MarkShows(2, pi));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(PreviewScript::Frame(), IDC_PREVIEW_CONFIGURE)));
            shots.push_back(SaveScreenshot("preview_page1", g_hwndFrame));
            Key(VK_NEXT);
        },
        [&] {
            EXPECT_EQ(StatusText(), "Page 2 of 2");
            EXPECT_TRUE(MarkShows(2, pi));
            EXPECT_FALSE(MarkShows(1, pi));
            shots.push_back(SaveScreenshot("preview_page2", g_hwndFrame));
            // Emptied so that the next step can prove by a render count of 0 that the key past the
            // last page drew nothing.
            g_pages.calls.clear();
            Key(VK_DOWN);               // past the last page: a beep, the page stays
        },
        [&] {
            EXPECT_EQ(StatusText(), "Page 2 of 2");
            EXPECT_EQ(g_pages.Count(PP_RENDERPAGE), 0);
            Key(VK_HOME);
        },
        [&] {
            EXPECT_EQ(StatusText(), "Page 1 of 2");
            // The vertical bar's position is the page number while the preview is not zoomed.
            EXPECT_EQ(GetScrollPos(PreviewScript::Frame(), SB_VERT), 1);
            g_pages.renderOrigins.clear();
            Key('Z');                   // the top-left corner at double size
        },
        [&] {
            ASSERT_FALSE(g_pages.renderOrigins.empty());
            POINT pt = g_pages.renderOrigins.back();
            // The zoomed view starts a sixteenth of an inch outside the page, hence the negative
            // origin. The division drops the remainder: 600 units to the inch give -37.
            EXPECT_EQ(pt.x, -(pi.cxInch / 16));
            EXPECT_EQ(pt.y, -(pi.cyInch / 16));
            int nMin = 0, nMax = 0;
            GetScrollRange(PreviewScript::Frame(), SB_HORZ, &nMin, &nMax);
            // The horizontal range serves as the sign of the zoom in this test: 100 while zoomed,
            // 1 when the whole page is shown.
            EXPECT_EQ(nMax, 100);
            RECT rcFrame, rcPage;
            GetClientRect(PreviewScript::Frame(), &rcFrame);
            GetWindowRect(PreviewScript::Page(), &rcPage);
            EXPECT_EQ(rcPage.right - rcPage.left, rcFrame.right);  // the page window spans the frame
            shots.push_back(SaveScreenshot("preview_zoomed", g_hwndFrame));
            g_pages.renderOrigins.clear();
            Key(VK_RIGHT);
        },
        [&] {
            ASSERT_FALSE(g_pages.renderOrigins.empty());
            // Scrolling right raises the origin. Only the direction is checked, not the size of
            // the step.
            EXPECT_GT(g_pages.renderOrigins.back().x, -(pi.cxInch / 16));
            Key(VK_HOME);               // zoomed: to the top of the page
        },
        [&] {
            Key('Z');
        },
        [&] {
            int nMin = 0, nMax = 0;
            GetScrollRange(PreviewScript::Frame(), SB_HORZ, &nMin, &nMax);
            EXPECT_EQ(nMax, 1);
            EXPECT_TRUE(MarkShows(1, pi));
            // a click zooms about the clicked spot, which stays under the pointer
            HWND hwndPage = PreviewScript::Page();
            RECT rcClient;
            GetClientRect(hwndPage, &rcClient);
            RECT rc = MarkOf(1, &pi);
            int x = (int)((rc.left + rc.right) / 2 * (long long)rcClient.right / pi.cxPage);
            int y = (int)((rc.top + rc.bottom) / 2 * (long long)rcClient.bottom / pi.cyPage);
            // The click lands in the middle of the black mark, so after zooming the next step must
            // find black under the pointer.
            SendMessage(hwndPage, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        },
        [&] {
            int nMin = 0, nMax = 0;
            GetScrollRange(PreviewScript::Frame(), SB_HORZ, &nMin, &nMax);
            EXPECT_EQ(nMax, 100);
            HWND hwndPage = PreviewScript::Page();
            UpdateWindow(hwndPage);
            // the pointer's move reaches the display in its own time: look again, bounded
            POINT pt;
            HDC hdc = GetDC(hwndPage);
            for (DWORD t0 = GetTickCount(); ; Sleep(20)) {
                GetCursorPos(&pt);
                ScreenToClient(hwndPage, &pt);
                // Looks every 20 ms until the pixel is black or 2 seconds have passed. The
                // unsigned difference stays right when the tick count wraps.
                if (GetPixel(hdc, pt.x, pt.y) == RGB(0, 0, 0) || GetTickCount() - t0 > 2000) break;
            }
            EXPECT_EQ(GetPixel(hdc, pt.x, pt.y), RGB(0, 0, 0)) << pt.x << "," << pt.y;
            int cxInchOnScreen = 0;
            // Measures the black run through the pointer, first to the right and then to the left.
            // The second loop starts at 1, so the pointer's own pixel is counted once.
            for (int dx = 0; dx < 400 && GetPixel(hdc, pt.x + dx, pt.y) == RGB(0, 0, 0); dx++) cxInchOnScreen++;
            for (int dx = 1; dx < 400 && GetPixel(hdc, pt.x - dx, pt.y) == RGB(0, 0, 0); dx++) cxInchOnScreen++;
            ReleaseDC(hwndPage, hdc);
            EXPECT_GT(cxInchOnScreen, 0);
            shots.push_back(SaveScreenshot("preview_clicked", g_hwndFrame));
            Key(VK_ESCAPE);
        },
    };
    s.Run(TestPageProc);
    EXPECT_EQ(s.m_i, s.steps.size());
    EXPECT_EQ(GetPreviewWindow(), (HWND)NULL);
    // The count starts from the clear in the second step, so one PP_END shows that paging and
    // zooming did not end the run and that closing did so once.
    EXPECT_EQ(g_pages.Count(PP_END), 1);
    EXPECT_TRUE(IsWindowVisible(g_hwndMDIClient));
    for (auto& sh : shots) EXPECT_FALSE(sh.empty());
}

TEST_F(Printing, PreviewConfigureRecountsAndAVanishedPrinterEndsIt)
{
    g_pages.nPages = 3;
    g_pages.bCanConfigure = TRUE;
    g_pages.nConfigureAnswer = 1;
    PreviewScript s;
    s.steps = {
        [&] {
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(PreviewScript::Frame(), IDC_PREVIEW_CONFIGURE)));
            EXPECT_EQ(StatusText(), "Page 1 of 3");
            // The page count changes before the key is sent, so "Page 1 of 5" in the next step can
            // only come from a new count.
            g_pages.nPages = 5;
            g_pages.calls.clear();
            Key('N');
        },
        [&] {
            // Configuring ends the current run and begins a new one, so that the procedure can
            // take up the changed settings.
            EXPECT_EQ(g_pages.Count(PP_CONFIGURE), 1);
            EXPECT_EQ(g_pages.Count(PP_END), 1);
            EXPECT_EQ(g_pages.Count(PP_BEGIN), 1);
            EXPECT_EQ(StatusText(), "Page 1 of 5");
            // the chosen printer leaves WIN.INI while the preview runs
            g_hDevNames = MakeDevNames("Gone Printer", "x.drv", "LPT1:", 0);
            // Calls the frame's handler directly, as if the system had announced the change. The
            // script has no closing step: the preview has to end because of the missing printer.
            FrameOnWinIniChange("devices");
        },
    };
    s.Run(TestPageProc);
    EXPECT_EQ(s.m_i, s.steps.size());
    EXPECT_EQ(GetPreviewWindow(), (HWND)NULL);
    if (g_hDevNames) GlobalFree(g_hDevNames);
    g_hDevNames = NULL;
}

TEST_F(Printing, APreviewWhoseProcedureCannotBeginAgainEndsWithOneEnd)
{
    g_pages.nPages = 2;
    g_pages.bCanConfigure = TRUE;
    g_pages.nConfigureAnswer = 1;
    PreviewScript s;
    s.steps = {
        [&] {
            // Set only now, so the preview's first PP_BEGIN has succeeded and the one after
            // configuring fails. That gives two begins but only one end.
            g_pages.bBeginFails = TRUE;
            Key('N');
        },
    };
    s.Run(TestPageProc);
    EXPECT_EQ(GetPreviewWindow(), (HWND)NULL);
    EXPECT_EQ(g_pages.Count(PP_BEGIN), 2);
    EXPECT_EQ(g_pages.Count(PP_END), 1);        // only the run that began is ended
    EXPECT_TRUE(IsWindowVisible(g_hwndMDIClient));
}

TEST_F(Printing, PrintFromThePreview)
{
    g_pages.nPages = 2;
    PreviewScript s;
    std::string sJob;
    s.steps = {
        [&] { Key(VK_NEXT); },
        [&] {
            auto before = JobFiles();
            g_pages.calls.clear();
            // the page shown, alone
            CModalDriver driver({ AnswerPrintDialog(1, FALSE, 2, 2), CModalDriver::Press(IDOK) });
            // Returns when the job is done, and the print dialog has run inside this step
            // meanwhile. Tick's busy flag keeps the timer from starting the next step in that
            // time.
            SendMessage(PreviewScript::Frame(), WM_COMMAND, IDC_PREVIEW_PRINT, 0);
            sJob = WaitForNewJob(before);
            // Only the first render is checked, as the preview may paint its page again after the
            // job and add to the same log.
            EXPECT_EQ(g_pages.Pages(PP_RENDERPAGE).front(), 2);
            EXPECT_EQ(g_pages.Count(PP_END), 2);     // the preview's run, then the job's
            EXPECT_EQ(g_pages.Count(PP_BEGIN), 2);   // the job's, then the preview's again
            Key(VK_ESCAPE);
        },
    };
    s.Run(TestPageProc);
    ASSERT_FALSE(sJob.empty());
    EXPECT_EQ(CountOf(ReadFile(sJob), "%%Page: "), 1);
}

}  // namespace
