// The printout's layout: word wrap of the comments, paragraphs, pages, and a
// page drawn into a memory DC.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "core/fileinfo/fileinfoprint.h"
#include "core/song.h"
#include "views/print/print.h"

namespace {

// every character 10 pixels wide
int Measure10(LPCSTR, int cch) { return cch * 10; }

// Turns the line records back into text, with a pilcrow where a paragraph ends, so one comparison
// covers start, length and paragraph flag. The records hold offsets into psz, not copies.
std::vector<std::string> Wrapped(const char* psz, int cxMax)
{
    std::vector<CommentLine> lines;
    WrapComments(psz, cxMax, Measure10, &lines);
    std::vector<std::string> out;
    for (const CommentLine& l : lines)
        out.push_back(std::string(psz + l.iStart, l.cch) + (l.bParagraphEnd ? "\xB6" : ""));
    return out;
}

TEST(FileInfoPrint, WordWrap)
{
    using V = std::vector<std::string>;
    // Lines keep the blank they were broken at, and that blank counts in the width: "one two " is
    // 8 characters, 80 pixels. An empty text gives no line at all, while an empty paragraph gives
    // a line of no characters with its mark.
    static const struct { const char* pszText; int cxMax; V expect; } s_aCases[] = {
        { "one two three", 1000, V{ "one two three" } },
        { "one two three", 90, V{ "one two ", "three" } },          // 80 fits below 90, 140 not
        { "one two three", 80, V{ "one ", "two ", "three" } },      // the width must stay below
        { "   lead", 1000, V{ "lead" } },                           // leading blanks skipped
        { "abcdefghijkl mn", 50, V{ "abcdefghijkl ", "mn" } },      // too long: alone on its line
        { "first.\r\nsecond.", 1000, V{ "first.\xB6", "second." } },
        { "a\r\n\r\nb", 1000, V{ "a\xB6", "\xB6", "b" } },
        { "", 1000, V{} },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(c.expect, Wrapped(c.pszText, c.cxMax)) << c.pszText << " / " << c.cxMax;
}

TEST(FileInfoPrint, PagesHoldWhatFitsAboveTheBottomMargin)
{
    // h 10, margin 50, page 400: page 1 starts its comments at 50 + 15 * 8 = 170,
    // the others at 65; lines must end by 350
    std::vector<CommentLine> lines(60, CommentLine{ 0, 1, FALSE });
    // Receives the index of the first line on each page, so its size is the number of pages.
    std::vector<int> first;
    PaginateComments(lines, 10, 400, 50, &first);
    // 60 lines split into 18, 28 and 14.
    ASSERT_EQ(3u, first.size());
    EXPECT_EQ(0, first[0]);
    EXPECT_EQ(18, first[1]);            // (350 - 170) / 10
    EXPECT_EQ(18 + 28, first[2]);       // (350 - 65) / 10
    // a paragraph's end takes a line more
    std::vector<CommentLine> paras(10, CommentLine{ 0, 1, TRUE });
    // The vector still holds the three pages from before; a size of 2 shows that it is refilled,
    // not added to.
    PaginateComments(paras, 10, 400, 50, &first);
    ASSERT_EQ(2u, first.size());
    // Each paragraph takes 20 of the 180 pixels, so nine fit and the tenth goes to page 2.
    EXPECT_EQ(9, first[1]);
    // no comments: page 1 all the same
    PaginateComments({}, 10, 400, 50, &first);
    EXPECT_EQ(1u, first.size());
}

TEST(FileInfoPrint, PagesDrawnIntoAMemoryDc)
{
    // The page functions take no song and work on the current one, so the test puts its own in
    // place and restores the old one at the end.
    CSEQ* pOld = g_pSeq;
    g_pSeq = CSEQ::CREATE();
    g_pSeq->SETINFO(SEQINFO_TITLE, "Printed");
    std::string sLong;
    // 400 words in eight paragraphs of 50.
    for (int i = 0; i < 400; i++)
        sLong += "word" + std::to_string(i) + (i % 50 == 49 ? "\r\n" : " ");
    g_pSeq->SETINFO(SEQINFO_COMMENTS, sLong.c_str());
    HDC hdc = CreateCompatibleDC(NULL);
    // A new memory DC holds a monochrome bitmap, so this one is monochrome as well, enough to draw
    // text on.
    HBITMAP hbm = CreateCompatibleBitmap(hdc, 600, 800);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    int nPages = CountFileInfoPages(hdc, 600, 800, 96);
    EXPECT_GE(nPages, 2) << "long comments go on to page 2";
    for (int n = 1; n <= nPages; n++)
        EXPECT_TRUE(DrawFileInfoPage(hdc, 600, 800, 96, n)) << n;
    // Pages count from 1, so both the page after the last and page 0 are refused.
    EXPECT_FALSE(DrawFileInfoPage(hdc, 600, 800, 96, nPages + 1));
    EXPECT_FALSE(DrawFileInfoPage(hdc, 600, 800, 96, 0));
    // A bitmap cannot be deleted while it is selected into a DC.
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = pOld;
}

// The page procedure the preview and the print job run: its run, its pages,
// ink on each page drawn, and nothing past the last.
TEST(FileInfoPrint, PageProcedurePreparesAndDrawsEveryPage)
{
    CSEQ* pOld = g_pSeq;
    g_pSeq = CSEQ::CREATE();
    g_pSeq->SETINFO(SEQINFO_TITLE, "Printed");
    static const struct { const char* pszName; int nWords; bool bTwoPages; } s_aCases[] = {
        { "no comments: page 1 alone", 0, false },
        { "long comments: page 2 too", 600, true },
    };
    // This DC stands for the printer during layout; the pages are drawn into DCs of their own
    // below.
    HDC hdcInfo = CreateCompatibleDC(NULL);
    HBITMAP hbmInfo = CreateCompatibleBitmap(hdcInfo, 1, 1);
    HGDIOBJ hOldInfo = SelectObject(hdcInfo, hbmInfo);
    PRINTINFO pi = { hdcInfo, 600, 800, 96, 96, 0, 0 };
    // Both cases share one PRINTINFO, so the second also shows that a run starts afresh after the
    // one before it.
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        std::string s;
        for (int i = 0; i < c.nWords; i++) s += "word" + std::to_string(i) + " ";
        g_pSeq->SETINFO(SEQINFO_COMMENTS, s.c_str());
        // Opens the run that the page calls below belong to, so the test stops here if it fails.
        ASSERT_EQ(PrintFileInfo(PP_BEGIN, 0, hdcInfo, &pi), 1);
        EXPECT_EQ(PrintFileInfo(PP_CANCONFIGURE, 0, hdcInfo, &pi), 1);
        EXPECT_EQ(PrintFileInfo(PP_PREPAREPAGE, 1, hdcInfo, &pi), 1);
        // Preparing a page doubles as the question whether it exists: 1 for yes, 0 past the end.
        EXPECT_EQ(PrintFileInfo(PP_PREPAREPAGE, 2, hdcInfo, &pi), c.bTwoPages ? 1 : 0);
        int nPages = c.bTwoPages ? 2 : 1;
        EXPECT_EQ(PrintFileInfo(PP_PREPAREPAGE, 40, hdcInfo, &pi), 0);
        for (int n = 1; n <= nPages; n++) {
            // A fresh DC and bitmap per page, so ink from page 1 cannot pass for ink on page 2.
            HDC hdc = CreateCompatibleDC(NULL);
            HBITMAP hbm = CreateCompatibleBitmap(hdcInfo, 600, 800);
            HGDIOBJ hOld = SelectObject(hdc, hbm);
            RECT rc = { 0, 0, 600, 800 };
            // A new bitmap's contents are undefined; once filled with white, anything else is ink.
            FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
            EXPECT_EQ(PrintFileInfo(PP_RENDERPAGE, n, hdc, &pi), 1) << n;
            int nInk = 0;
            // Every second pixel each way is a quarter of the page, 120000 reads instead of
            // 480000, since GetPixel is slow.
            for (int y = 0; y < 800; y += 2)
                for (int x = 0; x < 600; x += 2)
                    if (GetPixel(hdc, x, y) != RGB(255, 255, 255)) nInk++;
            EXPECT_GT(nInk, 0) << "page " << n << " has ink";
            SelectObject(hdc, hOld);
            DeleteObject(hbm);
            DeleteDC(hdc);
        }
        // Closes this case's run before the next one begins.
        PrintFileInfo(PP_END, 0, hdcInfo, &pi);
    }
    SelectObject(hdcInfo, hOldInfo);
    DeleteObject(hbmInfo);
    DeleteDC(hdcInfo);
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = pOld;
}

} // namespace
