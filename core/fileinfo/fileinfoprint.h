// The printout of the file information: a header on every page, the six
// texts and a rule on page 1, then the comments word-wrapped over the pages.
// The layout is window-free (text widths come from a measure function); the
// drawing takes any DC.
#pragma once
#include <windows.h>
#include <functional>
#include <vector>

// A line of the comments: its characters, and whether a carriage return
// ends its paragraph (a blank line follows then).
struct CommentLine {
    int iStart;
    int cch;
    BOOL bParagraphEnd;
};
typedef std::function<int(LPCSTR psz, int cch)> TextMeasure;

// Lines no wider than cxMax (less than it); a word too long for a line stands alone.
void WrapComments(LPCSTR pszText, int cxMax, const TextMeasure& measure, std::vector<CommentLine>* pLines);

// The first line of each page for a line height h, a page cyPage high and the
// margin m; page 1 always exists, even without comments.
void PaginateComments(const std::vector<CommentLine>& lines, int h, int cyPage, int m,
                      std::vector<int>* pFirstLines);

// Draws page nPage (from 1) of the current song's information with the DC's
// font on a page of cxPage x cyPage pixels at nDpiY; FALSE when there is no such page.
BOOL DrawFileInfoPage(HDC hdc, int cxPage, int cyPage, int nDpiY, int nPage);
// How many pages the printout has.
int CountFileInfoPages(HDC hdc, int cxPage, int cyPage, int nDpiY);

struct PRINTINFO;
// The page procedure of the printout (see views/print/print.h).
int CALLBACK PrintFileInfo(int nAction, int nPage, HDC hdc, PRINTINFO* ppi);
