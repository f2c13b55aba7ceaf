/*
 * Lays out, counts and draws the printed song information, and answers the actions of a print run.
 * WrapComments cuts the comments into lines that are offsets into the text, PaginateComments picks
 * the line each page begins with, and LayOut runs both with the font selected in the DC. No layout
 * is kept: counting and drawing each work it out again, so they agree only for the same font and
 * page size. PrintFileInfo keeps the run's font and the last page number in statics between its
 * calls.
 */
#include "core/fileinfo/fileinfoprint.h"
#include <string>
#include "tarvek.h"
#include "resource.h"
#include "res_fileinfo.h"
#include "core/fileinfo/fileinfodlg.h"
#include <commdlg.h>
#include "orvutil.h"
#include "views/print/print.h"
#include <algorithm>

// Takes words greedily: each pass of the outer loop makes one line and moves i past it. Blanks
// that end the text add no line, while a line break met at once gives a line of no characters. A
// null text gives no lines.
void WrapComments(LPCSTR pszText, int cxMax, const TextMeasure& measure, std::vector<CommentLine>* pLines)
{
    pLines->clear();
    const char* p = pszText ? pszText : "";
    int i = 0;
    while (p[i]) {
        while (p[i] == ' ')                         // leading blanks of a line
            i++;
        if (!p[i])
            break;
        int iStart = i, iEnd = i;
        // words: runs up to and including a blank
        while (p[iEnd] && p[iEnd] != '\r' && p[iEnd] != '\n') {
            int j = iEnd;
            while (p[j] && p[j] != ' ' && p[j] != '\r' && p[j] != '\n')
                j++;
            if (p[j] == ' ')
                j++;
            // The first word is taken whatever its width; without iEnd > iStart a word that is too
            // wide would leave iEnd in place and the outer loop would never end. The blank after a
            // word is measured with it.
            if (iEnd > iStart && measure(p + iStart, j - iStart) >= cxMax)
                break;
            iEnd = j;
        }
        CommentLine line = { iStart, iEnd - iStart, FALSE };
        // CR LF counts as one break, and so does a lone CR or LF: "a\r\n\r\nb" gives "a", an empty
        // line and "b", the first two ending paragraphs.
        if (p[iEnd] == '\r' || p[iEnd] == '\n') {
            line.bParagraphEnd = TRUE;
            iEnd += p[iEnd] == '\r' && p[iEnd + 1] == '\n' ? 2 : 1;
        }
        pLines->push_back(line);
        i = iEnd;
    }
}

// the header's and each field's step
static int FieldStep(int h) { return h + h / 2; }

// Must step y just as DrawFileInfoPage does, or lines would be drawn below the margin. With h 20,
// m 50 and cyPage 400 the comments of page 1 begin at 50 + 8 * 30 = 290 and the bottom is 350, so
// lines go at 290, 310 and 330 and the next one opens page 2 at 80.
void PaginateComments(const std::vector<CommentLine>& lines, int h, int cyPage, int m,
                      std::vector<int>* pFirstLines)
{
    pFirstLines->assign(1, 0);
    int yBottom = cyPage - m;
    // page 1: the header, six texts and the rule
    int y = m + FieldStep(h) * 8;
    for (int i = 0; i < (int)lines.size(); i++) {
        if (y + h > yBottom && y > m + FieldStep(h)) {
            pFirstLines->push_back(i);
            y = m + FieldStep(h);
        }
        y += h;
        if (lines[i].bParagraphEnd)
            y += h;
    }
}

static std::string LoadText(UINT id)
{
    char sz[256];
    LoadString(GetModuleHandle(NULL), id, sz, sizeof sz);
    return sz;
}

struct FileInfoLayout {
    int m, h, cxMax;
    std::vector<CommentLine> lines;
    std::vector<int> firstLines;
};

// The font must already be selected in the DC, since the line height and the word widths both come
// from it. The margin is half an inch, 300 pixels at 600 dpi.
static void LayOut(HDC hdc, int cxPage, int cyPage, int nDpiY, FileInfoLayout* pLayout)
{
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    pLayout->m = nDpiY / 2;
    pLayout->h = tm.tmHeight;
    pLayout->cxMax = cxPage - 2 * pLayout->m;
    WrapComments(GetSongComments(), pLayout->cxMax, [hdc](LPCSTR psz, int cch) {
        SIZE size = {};
        GetTextExtentPoint32(hdc, psz, cch, &size);
        return (int)size.cx;
    }, &pLayout->lines);
    PaginateComments(pLayout->lines, pLayout->h, cyPage, pLayout->m, &pLayout->firstLines);
}

int CountFileInfoPages(HDC hdc, int cxPage, int cyPage, int nDpiY)
{
    FileInfoLayout layout;
    LayOut(hdc, cxPage, cyPage, nDpiY, &layout);
    return (int)layout.firstLines.size();
}

BOOL DrawFileInfoPage(HDC hdc, int cxPage, int cyPage, int nDpiY, int nPage)
{
    FileInfoLayout layout;
    LayOut(hdc, cxPage, cyPage, nDpiY, &layout);
    if (nPage < 1 || nPage > (int)layout.firstLines.size())
        return FALSE;
    const int m = layout.m, h = layout.h;
    SetBkMode(hdc, TRANSPARENT);
    char szHeader[512];
    wsprintf(szHeader, LoadText(IDS_FILEINFO_PRINTHEADER).c_str(), GetSongTitleOrName(), nPage);
    RECT rcHeader = { m, m, cxPage - m, m + h };
    DrawText(hdc, szHeader, -1, &rcHeader, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    int y = m + FieldStep(h);
    if (nPage == 1) {
        static const struct { UINT idLabel; LPCSTR (*pfnText)(); } s_aFields[] = {
            { IDS_FILEINFO_TITLE, GetSongTitle },       { IDS_FILEINFO_SUBTITLE, GetSongSubtitle },
            { IDS_FILEINFO_INSTRUCTIONS, GetSongInstructions }, { IDS_FILEINFO_AUTHOR, GetSongAuthor },
            { IDS_FILEINFO_COPYRIGHT, GetSongCopyright }, { IDS_FILEINFO_KEYWORDS, GetSongKeywords },
        };
        // The texts start after the width of this one string, not of the labels themselves, so it
        // has to be at least as wide as the widest of the six.
        std::string sWidest = LoadText(IDS_FILEINFO_LABELWIDTH);
        SIZE size = {};
        GetTextExtentPoint32(hdc, sWidest.c_str(), (int)sWidest.size(), &size);
        for (const auto& f : s_aFields) {
            std::string sLabel = LoadText(f.idLabel);
            TextOut(hdc, m, y, sLabel.c_str(), (int)sLabel.size());
            LPCSTR pszText = f.pfnText();
            TextOut(hdc, m + size.cx, y, pszText, lstrlen(pszText));
            y += FieldStep(h);
        }
        RECT rcRule = { m, y, cxPage - m, y + 1 };
        FillRect(hdc, &rcRule, (HBRUSH)GetStockObject(BLACK_BRUSH));
        y += FieldStep(h);
    }
    int iFirst = layout.firstLines[nPage - 1];
    // A page ends where the next one begins; the last page takes the remaining lines.
    int iEnd = nPage < (int)layout.firstLines.size() ? layout.firstLines[nPage] : (int)layout.lines.size();
    LPCSTR pszComments = GetSongComments();
    for (int i = iFirst; i < iEnd; i++) {
        const CommentLine& line = layout.lines[i];
        TextOut(hdc, m, y, pszComments + line.iStart, line.cch);
        y += h;
        if (line.bParagraphEnd)
            y += h;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// The page procedure of the print preview and the print job

namespace {

LOGFONT s_lfPrint;              // the printout's font, its height in points
// 0 means that InitPrintFont has not set the defaults yet, so a chosen size must stay above 0.
int s_nPrintPoints;
HFONT s_hfontPrint;             // on the information context, for the run
int s_nLastPage = 32767;        // the text's last page once known

void InitPrintFont()
{
    if (s_nPrintPoints)
        return;
    s_nPrintPoints = 12;
    s_lfPrint.lfWeight = FW_NORMAL;
    s_lfPrint.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpyn(s_lfPrint.lfFaceName, LoadText(IDS_FILEINFO_FONT).c_str(), LF_FACESIZE);
}

} // namespace

int CALLBACK PrintFileInfo(int nAction, int nPage, HDC hdc, PRINTINFO* ppi)
{
    switch (nAction) {
    case PP_BEGIN: {
        InitPrintFont();
        LOGFONT lf = s_lfPrint;
        // A negative height asks for the character height without internal leading: 12 points at
        // 600 pixels an inch give -100.
        lf.lfHeight = -MulDiv(s_nPrintPoints, ppi->cyInch, 72);
        s_hfontPrint = CreateFontIndirect(&lf);
        s_nLastPage = 32767;
        return s_hfontPrint != NULL;
    }
    case PP_CANCONFIGURE:
        return 1;
    case PP_CONFIGURE: {
        InitPrintFont();
        // The dialog works on a copy, so Cancel leaves the font as it was.
        LOGFONT lf = s_lfPrint;
        HDC hdcScreen = GetDC(NULL);
        lf.lfHeight = -MulDiv(s_nPrintPoints, GetDeviceCaps(hdcScreen, LOGPIXELSY), 72);
        ReleaseDC(NULL, hdcScreen);
        CHOOSEFONT cf = {};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = GetActiveWindow();
        cf.hDC = ppi ? ppi->hdc : NULL;
        cf.lpLogFont = &lf;
        cf.Flags = CF_BOTH | CF_SCALABLEONLY | CF_ANSIONLY | CF_NOVECTORFONTS | CF_NOSIMULATIONS
                   | CF_WYSIWYG | CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT | CF_PRINTERFONTS;
        if (!cf.hDC)
            cf.Flags &= ~(CF_PRINTERFONTS | CF_WYSIWYG | CF_BOTH);
        if (!ChooseFont(&cf))
            return 0;
        s_lfPrint = lf;
        // iPointSize is in tenths of a point, so 120 gives 12.
        s_nPrintPoints = std::max(1, cf.iPointSize / 10);
        if (s_hfontPrint && ppi) {
            // the run goes on with the new font
            LOGFONT lfRun = s_lfPrint;
            lfRun.lfHeight = -MulDiv(s_nPrintPoints, ppi->cyInch, 72);
            // The old font is deleted only once the new one exists, so a failure leaves the run
            // with a font.
            if (HFONT hfont = CreateFontIndirect(&lfRun)) {
                DeleteObject(s_hfontPrint);
                s_hfontPrint = hfont;
            }
        }
        // Another font can change the page count, so the known last page is forgotten.
        s_nLastPage = 32767;
        return 1;
    }
    case PP_PAGECOUNT:
        return 0;
    case PP_PREPAREPAGE: {
        // Once a page has been counted, requests past the end are answered without another layout.
        if (nPage > s_nLastPage)
            return 0;
        HGDIOBJ hOld = SelectObject(ppi->hdc, s_hfontPrint);
        int nPages = CountFileInfoPages(ppi->hdc, ppi->cxPage, ppi->cyPage, ppi->cyInch);
        SelectObject(ppi->hdc, hOld);
        s_nLastPage = nPages;
        return nPage <= nPages;
    }
    case PP_RENDERPAGE: {
        // The objects go back in reverse order: when both DCs are the same, hOld is the print font
        // and hOldInfo the DC's first font. The matching font is deleted after that, as a font
        // must not be deleted while selected.
        HGDIOBJ hOldInfo = SelectObject(ppi->hdc, s_hfontPrint);
        HFONT hfont = hdc == ppi->hdc ? NULL : CREATEMATCHINGFONT(ppi->hdc, hdc);
        HGDIOBJ hOld = SelectObject(hdc, hfont ? hfont : s_hfontPrint);
        BOOL bDrawn = DrawFileInfoPage(hdc, ppi->cxPage, ppi->cyPage, ppi->cyInch, nPage);
        SelectObject(hdc, hOld);
        SelectObject(ppi->hdc, hOldInfo);
        if (hfont)
            DeleteObject(hfont);
        return bDrawn;
    }
    case PP_END:
        if (s_hfontPrint)
            DeleteObject(s_hfontPrint);
        s_hfontPrint = NULL;
        return 1;
    }
    return 0;
}
