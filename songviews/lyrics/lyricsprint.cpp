// Printing a Lyrics view: whole words on pages under a header with the song's
// title and the page number.
#include "songviews/lyrics/lyricsview.h"
#include <stdio.h>
#include <string.h>
#include <string>
#include "resource.h"
#include "res_lyrics.h"
#include "orvutil.h"
#include "core/fileinfo/fileinfodlg.h"
#include "views/print/print.h"

// These two remember what layout has found so far: the highest page reached, and the last page
// once the end of the text was seen. 0x7FFF means the end is not known yet.
WORD g_nLyricsPagesLaidOut;
WORD g_nLyricsLastPage = 0x7FFF;
// The print callback has no argument for the view, so LyricsOnPrint leaves the window here before
// printing starts.
HWND g_hwndLyricsPrinting;

// Joins syllables by dropping each hyphen and the spaces right after it: "Hal- le- lu- jah" prints
// as "Hallelujah".
std::string LyricsPrintText(const char* psz)
{
    std::string s;
    for (const char* p = psz; *p; p++) {
        if (*p == '-') {
            while (p[1] == ' ') p++;
            continue;
        }
        s += *p;
    }
    return s;
}

// Lays out pages 1..n, drawing page n when bDraw; TRUE when page n exists.
static BOOL LayOut(CLyricsView* pView, int n, HDC hdc, PRINTINFO* ppi, BOOL bDraw)
{
    // No page starts are kept between calls, so the text is read and broken from page 1 each time,
    // even to draw page n alone.
    int cch = GetWindowTextLength(pView->m_hwndEdit);
    std::string sField((size_t)cch + 1, '\0');
    GetWindowText(pView->m_hwndEdit, &sField[0], cch + 1);
    std::string s = LyricsPrintText(sField.c_str());
    LOGFONT lf = {};
    // Points to device units: 12 points at 600 units per inch give 100. The minus sign asks for
    // character height without internal leading.
    lf.lfHeight = -MulDiv(pView->m_pCurrentFont->nSize, ppi->cyInch, 72);
    lf.lfWeight = 400;
    lstrcpyn(lf.lfFaceName, pView->m_pCurrentFont->szFace, LF_FACESIZE);
    HFONT hfontInfo = CreateFontIndirect(&lf);
    if (!hfontInfo) return FALSE;
    HGDIOBJ hOldInfo = SelectObject(ppi->hdc, hfontInfo);
    // Line breaks are measured on ppi->hdc alone and hdc gets its own font for drawing, so
    // measuring and drawing a page break the text alike.
    HFONT hfontDraw = bDraw ? CREATEMATCHINGFONT(ppi->hdc, hdc) : NULL;
    if (bDraw && !hfontDraw) {
        SelectObject(ppi->hdc, hOldInfo);
        DeleteObject(hfontInfo);
        return FALSE;
    }
    HGDIOBJ hOldDraw = bDraw ? SelectObject(hdc, hfontDraw) : NULL;
    int m = ppi->cyInch / 2;
    char szFormat[32], szHeader[MAX_PATH + 32];
    if (!LoadString(GetModuleHandle(NULL), IDS_LYRICS_PAGEHEADER, szFormat, sizeof szFormat))
        lstrcpy(szFormat, "%s, Page %d");
    snprintf(szHeader, sizeof szHeader, szFormat, GetSongTitleOrName(), n);
    size_t pos = 0;
    int p = 1;
    SIZE sz;
    GetTextExtentPoint32(ppi->hdc, "X", 1, &sz);
    int cyLine = sz.cy;
    // The test for page 1 gives an empty text one page with just the header.
    for (; p <= n && (pos < s.size() || p == 1); p++) {
        BOOL bThis = bDraw && p == n;
        int y = m;
        GetTextExtentPoint32(ppi->hdc, szHeader, lstrlen(szHeader), &sz);
        if (bThis) TextOut(hdc, (ppi->cxPage - sz.cx) / 2, y, szHeader, lstrlen(szHeader));
        y += sz.cy / 2 + sz.cy;
        while (pos < s.size() && y + cyLine <= ppi->cyPage - m) {
            while (pos < s.size() && s[pos] == ' ') pos++;
            size_t end = pos;
            // words up to the width, the first one always
            while (end < s.size() && s[end] != '\r' && s[end] != '\n') {
                size_t w = end;
                while (w < s.size() && s[w] != ' ' && s[w] != '\r' && s[w] != '\n') w++;
                size_t wEnd = w;
                while (w < s.size() && s[w] == ' ') w++;
                GetTextExtentPoint32(ppi->hdc, s.c_str() + pos, (int)(wEnd - pos), &sz);
                // The first word of a line is taken even when it is too wide; otherwise pos would
                // not advance and the loop would not end.
                if (end > pos && sz.cx + 2 * m >= ppi->cxPage) break;
                end = w;
            }
            size_t lineEnd = end;
            while (lineEnd > pos && s[lineEnd - 1] == ' ') lineEnd--;
            if (bThis) TextOut(hdc, m, y, s.c_str() + pos, (int)(lineEnd - pos));
            y += cyLine;
            pos = end;
            if (pos < s.size() && s[pos] == '\r') pos++;
            if (pos < s.size() && s[pos] == '\n') pos++;
            // The first line break ended the line above. Each further CR LF pair is a blank line
            // and takes one line's height, while the page has room.
            while (pos + 1 < s.size() && s[pos] == '\r' && s[pos + 1] == '\n' && y + cyLine <= ppi->cyPage - m) {
                pos += 2;
                y += cyLine;
            }
        }
    }
    // p has gone one past the last page laid out. Asking for page 3 of a two-page text leaves
    // nLast at 2, and the result is FALSE.
    int nLast = p - 1;
    if (nLast > g_nLyricsPagesLaidOut) g_nLyricsPagesLaidOut = (WORD)nLast;
    if (pos >= s.size()) g_nLyricsLastPage = (WORD)nLast;
    SelectObject(ppi->hdc, hOldInfo);
    DeleteObject(hfontInfo);
    if (bDraw) {
        SelectObject(hdc, hOldDraw);
        DeleteObject(hfontDraw);
    }
    return nLast == n;
}

int LyricsPrintPage(CLyricsView* pView, int nAction, int n, HDC hdc, PRINTINFO* ppi)
{
    switch (nAction) {
    case PP_BEGIN:
        g_nLyricsPagesLaidOut = 0;
        g_nLyricsLastPage = 0x7FFF;
        return 1;
    case PP_END:
        return 1;
    case PP_PREPAREPAGE:
        // A page already reached needs no new layout, and one past the known end is refused
        // without any.
        if (n <= g_nLyricsPagesLaidOut) return 1;
        if (n > g_nLyricsLastPage) return 0;
        return LayOut(pView, n, hdc, ppi, FALSE);
    case PP_RENDERPAGE:
        return LayOut(pView, n, hdc, ppi, TRUE);
    }
    return 0;
}

static int CALLBACK LyricsPrintCallback(int nAction, int nPage, HDC hdc, PRINTINFO* ppi)
{
    // Looked up from the handle on each call, so a view that is gone yields 0 instead of a stale
    // pointer.
    CLyricsView* pView = LyricsViewFromHwnd(g_hwndLyricsPrinting);
    return pView ? LyricsPrintPage(pView, nAction, nPage, hdc, ppi) : 0;
}

LRESULT LyricsOnPrint(CLyricsView* pView, int nAction)
{
    switch (nAction) {
    case 0:
        return 1;
    case 1:
        g_hwndLyricsPrinting = pView->m_hwnd;
        PrintViewSimple(LyricsPrintCallback);
        return 1;
    case 2:
        g_hwndLyricsPrinting = pView->m_hwnd;
        PrintPreview(LyricsPrintCallback);
        return 1;
    }
    return 0;
}
