// Printing a Staff view: page numbers, the title block on page 1, systems laid
// out by the staff layout engine at the line width (whole measures only),
// stretched to the full width and spread over the page's height; the
// rastral size dialog.
#include "staff/print/staffprint.h"
#include <stdio.h>
#include <string.h>
#include <vector>
#include "resource.h"
#include "res_staff.h"
#include "res_staffprint.h"
#include "core/song.h"
#include "core/fileinfo/fileinfodlg.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"
#include "shell/dialogs/msgbox.h"

namespace {

// the music font's point size of each rastral size, named by IDS_STAFF_RASTRAL0 + the size
const int RastralTable[STAFF_RASTRAL_SIZES] = { 33, 29, 26, 26, 23, 22, 20, 18, 13 };

// the state of the job that runs (one at a time, for every Staff view)
struct StaffPrintJob {
    // The callback gets no view passed to it and finds it through this handle, which must
    // therefore be set before a job starts.
    HWND hwndFrame = NULL;
    PRINTINFO* ppi = NULL;
    int nRastral = 2, nPoints = 26;
    // From here to bSavedSuppress lies the state of the view before the job: BeginStaffPrint fills
    // it and EndStaffPrint puts it back.
    signed char nSavedTopRow = 0;
    short bSavedWithHeader = 1;
    LONG lSavedFirstTick = 0;
    int nSavedOriginX = 0, nSavedOriginY = 0;
    HDC hdcSavedMeasure = NULL;
    BOOL bSavedSuppress = FALSE;
    // The last page a warning was shown for; -1 lets the first one through.
    int nWarnedPage = -1;
    int nPagesLaidOut = 0;
    // Stays STAFF_PAGES_UNCOUNTED until a layout has passed the last measure. Pages above this
    // number are refused, so that constant must be larger than a real page number.
    int nTotal = STAFF_PAGES_UNCOUNTED;
    // the first measure of each page laid out so far ([p] for page p)
    std::vector<int> aPageFirst;
    HFONT hfTitle = NULL, hfHeaderText = NULL;
    int nFontDpi = 0;
} s_job;

int ClampSize(int n) { return n < 0 ? 0 : n >= STAFF_RASTRAL_SIZES ? STAFF_RASTRAL_SIZES - 1 : n; }

CStaffView* JobView()
{
    return s_job.hwndFrame ? StaffViewFromHwnd(s_job.hwndFrame) : NULL;
}

// The height is negative, which asks GDI for the character height without the internal leading: 10
// points at 600 dpi give -83.
HFONT MakeHeaderFont(int nPoints, int nWeight, int nDpi)
{
    LOGFONT lf = {};
    lf.lfHeight = -MulDiv(nPoints, nDpi, 72);
    lf.lfWeight = nWeight;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    LoadString(GetModuleHandle(NULL), IDS_STAFF_TEXTFACE, lf.lfFaceName, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

// Can be called when one or both fonts are absent, and again after that, since the handles are
// cleared.
void DeleteHeaderFonts()
{
    if (s_job.hfTitle) DeleteObject(s_job.hfTitle);
    if (s_job.hfHeaderText) DeleteObject(s_job.hfHeaderText);
    s_job.hfTitle = s_job.hfHeaderText = NULL;
    s_job.nFontDpi = 0;
}

// Keeps the fonts as long as the resolution is the same. Either both exist afterwards or neither
// does.
BOOL MakeHeaderFonts(int nDpi)
{
    if (s_job.hfTitle && s_job.hfHeaderText && s_job.nFontDpi == nDpi)
        return TRUE;
    DeleteHeaderFonts();
    s_job.hfTitle = MakeHeaderFont(24, 600, nDpi);
    s_job.hfHeaderText = MakeHeaderFont(10, 400, nDpi);
    if (!s_job.hfTitle || !s_job.hfHeaderText) {
        DeleteHeaderFonts();
        return FALSE;
    }
    s_job.nFontDpi = nDpi;
    return TRUE;
}

enum { HDR_LEFT, HDR_CENTRE, HDR_RIGHT };

// one line of the title block; y advances by the font's height when the text is not empty
BOOL DrawHeaderLine(HDC hdcDraw, const PRINTINFO* ppi, LPCSTR psz, int nAlign, HFONT hf, int* py, BOOL bDraw)
{
    // A missing or empty text takes no height, and the FALSE lets the caller leave out the space
    // after it too.
    if (!psz || !*psz)
        return FALSE;
    int nDpi = ppi->cxInch;
    HGDIOBJ hOld = SelectObject(ppi->hdc, hf);
    // The height is taken from the printer's DC even if the drawing goes to another one, so that
    // the page breaks come out the same with and without drawing.
    TEXTMETRIC tm = {};
    GetTextMetrics(ppi->hdc, &tm);
    SelectObject(ppi->hdc, hOld);
    if (bDraw) {
        HGDIOBJ hOldDraw = SelectObject(hdcDraw, hf);
        UINT uAlign = SetTextAlign(hdcDraw, TA_TOP | (nAlign == HDR_LEFT ? TA_LEFT : nAlign == HDR_CENTRE ? TA_CENTER : TA_RIGHT));
        int x = nAlign == HDR_LEFT ? nDpi / 2 : nAlign == HDR_CENTRE ? ppi->cxPage / 2 : ppi->cxPage - nDpi / 2;
        TextOut(hdcDraw, x, *py, psz, lstrlen(psz));
        SetTextAlign(hdcDraw, uAlign);
        SelectObject(hdcDraw, hOldDraw);
    }
    *py += tm.tmHeight;
    return TRUE;
}

// Without bDraw the block is only measured: *py moves by the same amount, so the systems of page 1
// start at the same height in both cases.
void DrawTitleBlock(HDC hdcDraw, const PRINTINFO* ppi, int* py, BOOL bDraw)
{
    int nDpi = ppi->cyInch;
    if (DrawHeaderLine(hdcDraw, ppi, GetSongTitleOrName(), HDR_CENTRE, s_job.hfTitle, py, bDraw))
        *py += nDpi / 8;
    if (DrawHeaderLine(hdcDraw, ppi, GetSongSubtitle(), HDR_CENTRE, s_job.hfHeaderText, py, bDraw))
        *py += nDpi / 8;
    BOOL bAny = DrawHeaderLine(hdcDraw, ppi, GetSongAuthor(), HDR_RIGHT, s_job.hfHeaderText, py, bDraw);
    // The |= makes each call run even if an earlier line was drawn; a || would skip the rest.
    bAny |= DrawHeaderLine(hdcDraw, ppi, GetSongCopyright(), HDR_RIGHT, s_job.hfHeaderText, py, bDraw);
    if (GetIniInt("WinMolv", "StaffViewPrintWinmolvText", 0, NULL)) {
        char szFormat[32], szProduct[128], sz[160];
        if (!LoadString(GetModuleHandle(NULL), IDS_STAFF_PRINTPRODUCT, szFormat, sizeof szFormat))
            lstrcpy(szFormat, "%s");
        if (!LoadString(GetModuleHandle(NULL), IDS_APP_TITLE, szProduct, sizeof szProduct))
            szProduct[0] = 0;
        _snprintf(sz, sizeof sz, szFormat, szProduct);
        // _snprintf writes no closing zero when the text fills the buffer.
        sz[sizeof sz - 1] = 0;
        bAny |= DrawHeaderLine(hdcDraw, ppi, sz, HDR_RIGHT, s_job.hfHeaderText, py, bDraw);
    }
    if (GetIniInt("WinMolv", "StaffViewPrintWindowText", 0, NULL) && s_job.hwndFrame) {
        char sz[81];
        GetWindowText(s_job.hwndFrame, sz, sizeof sz);
        bAny |= DrawHeaderLine(hdcDraw, ppi, sz, HDR_RIGHT, s_job.hfHeaderText, py, bDraw);
    }
    // The lines on the right form one group, with a single eighth of an inch after the last of
    // them.
    if (bAny)
        *py += nDpi / 8;
    if (DrawHeaderLine(hdcDraw, ppi, GetSongInstructions(), HDR_LEFT, s_job.hfHeaderText, py, bDraw))
        *py += nDpi / 8;
}

// Measures from the top of the layout to the lower edge of the last row's space, so the row
// positions must be up to date. Without rows it is 0.
int SystemHeight(const CStaffView* pv)
{
    if (!pv->m_nRowCount) return 0;
    const CStaffRow& r = pv->m_aRows[pv->m_nRowCount - 1];
    return r.m_y + r.m_nSpaceBelow + 4 * pv->m_metrics.nStaffSpace;
}

void Warn(int nPage, UINT idText, int nValue)
{
    if (s_job.nWarnedPage == nPage)
        return;
    // The page is noted before the text is loaded, so only the first problem of a page is
    // reported, however many times that page is laid out in a row.
    s_job.nWarnedPage = nPage;
    char szFormat[256], sz[300];
    if (!LoadString(GetModuleHandle(NULL), idText, szFormat, sizeof szFormat))
        return;
    _snprintf(sz, sizeof sz, szFormat, nValue);
    sz[sizeof sz - 1] = 0;
    ErrorMsg(sz);
}

// Lays out (and with bDraw draws) the systems of one page from *pnFirst;
// FALSE when a system cannot be placed at all.
BOOL PaginateStaffPage(HDC hdc, CStaffView* pv, BOOL bDraw, BOOL bCounting, int nPage, int* pnFirst, int* pnLast,
                       int* pxOrigin, int* py, int nLineWidth, int nBottom)
{
    int u = StaffSystemUnits(pv->m_aTracks, pv->m_nTrackCount);
    // The starting values are kept because the second pass has to begin at the same measure and
    // height as the first.
    const int yPage = *py, nFirst0 = *pnFirst;
    int E = 0, U = 1, nSystems = 0;
    // Drawing takes two passes: pass 0 counts the systems and finds the spare height, and pass 1
    // lays them out again and paints them spread. Without drawing, one pass is enough to find the
    // next page's first measure.
    for (int nPass = bDraw ? 0 : 1; nPass < 2; nPass++) {
        BOOL bDrawing = nPass == 1 && bDraw;
        *py = yPage;
        *pnFirst = nFirst0;
        int i = 0, gLast = 0, nShift = 0;
        BOOL bFinal = FALSE;
        while (!bFinal) {
            pv->m_lFirstTick = StaffMeasureStart(pv->m_pSeq, *pnFirst);
            pv->m_bWithHeader = 1;
            pv->m_nTopRow = 0;
            if (BuildStaffLayout(pv, -1, *pnFirst, nLineWidth) == STAFFBUILD_GONE)
                return FALSE;
            int nLast = pv->m_nLastSlot - 1;        // the last measure may be cut: it starts the next line
            int g = SystemHeight(pv);
            // Either not even one whole measure fits the line, or the system is too high for the
            // page even at its top. Past this test the first system of a page fits, so each page
            // takes in at least one measure.
            if (nLast < 1 || nBottom < g + yPage) {
                // While the pages are being counted the failure stays silent.
                if (!bCounting) {
                    if (nLast >= 1) Warn(nPage, IDS_STAFF_ROWSDONTFIT, pv->m_nRowCount);
                    else Warn(nPage, IDS_STAFF_MEASURETOOWIDE, *pnFirst);
                }
                return FALSE;
            }
            if (nBottom < *py + g)
                break;              // the page is full
            // LastMeasureToPrint searches up to m_nLastSlot, so the cut measure has to be taken
            // off first.
            pv->m_nLastSlot = (short)nLast;
            // The end of the music stays -1 until a system reaches it, so it is asked for again on
            // each line.
            if (*pnLast < 0)
                *pnLast = LastMeasureToPrint(pv);
            if (*pnLast >= 0) {
                // n measures are left to print. From measure 9 with the last one 10, n is 2, and a
                // line with room for 4 is cut to 2 and ends the job. At least one measure is
                // printed even if the end lies before the line.
                int n = *pnLast - *pnFirst + 1;
                if (nLast >= n) {
                    nLast = n < 1 ? 1 : n;
                    bFinal = TRUE;
                }
            }
            pv->m_nLastSlot = (short)nLast;
            if (bDrawing) {
                JustifySystem(nLineWidth, pv);
                // nShift runs on from system to system, so each one also moves down by all the
                // space given out above it.
                if (E > 0) {
                    int anShift[STAFF_MAX_ROWS] = {};
                    SpreadSystemRows(pv->m_aTracks, pv->m_nTrackCount, i, bFinal || i + 1 >= nSystems, E, U,
                                     &nShift, anShift);
                    for (int r = 0; r < pv->m_nRowCount; r++)
                        pv->m_aRows[r].m_y += anShift[r];
                }
                POINT ptOrg = {};
                GetWindowOrgEx(hdc, &ptOrg);
                int nOriginX = pv->m_nOriginX, nOriginY = pv->m_nOriginY;
                // The view's origin is shifted for the painting alone, so that the system lands at
                // its place on the page. It is put back afterwards, along with the window origin
                // of the DC.
                pv->m_nOriginX = nOriginX + ptOrg.x - *pxOrigin;
                pv->m_nOriginY = nOriginY + ptOrg.y - *py;
                PaintStaves(hdc, NULL, pv, *pnFirst, nOriginX, nLineWidth, bFinal);
                pv->m_nOriginX = nOriginX;
                pv->m_nOriginY = nOriginY;
                SetWindowOrgEx(hdc, ptOrg.x, ptOrg.y, NULL);
            }
            *pnFirst += nLast;
            *py += g;
            gLast = g;
            i++;
        }
        if (nPass == 0) {
            // the spare height of the page spread over its k systems
            nSystems = i;
            // *py now stands below the last system, so what is left down to nBottom can be shared
            // out in pass 1.
            E = StaffPageSpare(nBottom - *py, nSystems, u, bFinal, gLast, &U);
        }
    }
    return TRUE;
}

// pages 1..nPage from the first page not yet known; TRUE when page nPage exists
BOOL LayOutPages(HDC hdcDraw, CStaffView* pv, PRINTINFO* ppi, int nAction, int nPage, int* pnReached)
{
    // nAction is 3 to count all pages, 4 to lay out up to nPage and 5 to draw nPage as well. The
    // loop leaves the first measure of each page in aPageFirst, from which later calls go on.
    const int nDpi = ppi->cxInch, nDpiY = ppi->cyInch;
    // The side and bottom margins are half an inch. A page of 5100 by 6600 dots at 600 dpi gives a
    // line of 4500 and a bottom of 6300.
    const int nLineWidth = ppi->cxPage - 2 * (nDpi / 2), nBottom = ppi->cyPage - nDpiY / 2;
    // Entry 0 is only a filler, so that the index is the page number; page 1 starts at measure 1.
    if (s_job.aPageFirst.size() < 2)
        s_job.aPageFirst.assign(2, 1);
    int nLastMeasure = -1;
    // the pages known so far need not be laid out again
    int p = nAction == 3 ? (int)s_job.aPageFirst.size() - 1 : 1;
    if (nAction != 3) {
        // A known page is started at once. Otherwise the work goes on from the last known one:
        // with pages up to 3 known, page 6 takes the layout of 3, 4, 5 and 6.
        p = nPage < (int)s_job.aPageFirst.size() ? nPage : (int)s_job.aPageFirst.size() - 1;
    }
    int nFirst = s_job.aPageFirst[p];
    HGDIOBJ hOld = SelectObject(ppi->hdc, s_job.hfHeaderText);
    BOOL bPassed = FALSE;
    (void)bPassed;
    for (; p <= 9999; p++) {
        *pnReached = p;
        if ((int)s_job.aPageFirst.size() <= p) s_job.aPageFirst.push_back(nFirst);
        else s_job.aPageFirst[p] = nFirst;
        // The pages before the wanted one are laid out only to find where it starts.
        BOOL bDraw = nAction == 5 && p == nPage;
        if (nAction == 3) {
            char szFormat[64];
            if (LoadString(GetModuleHandle(NULL), IDS_STAFF_PAGINATING, szFormat, sizeof szFormat))
                MsgLine(szFormat, p);
        }
        int xOrigin = nDpi / 2, y = nDpiY / 4;
        char sz[16];
        int n = wsprintf(sz, "%d", p);
        if (bDraw) {
            HGDIOBJ hOldDraw = SelectObject(hdcDraw, s_job.hfHeaderText);
            // Odd pages have their number on the right and even ones on the left, as in a bound
            // book.
            UINT uAlign = SetTextAlign(hdcDraw, TA_TOP | ((p & 1) ? TA_RIGHT : TA_LEFT));
            TextOut(hdcDraw, (p & 1) ? ppi->cxPage - nDpi / 2 : xOrigin, y, sz, n);
            SetTextAlign(hdcDraw, uAlign);
            SelectObject(hdcDraw, hOldDraw);
        }
        y += nDpiY / 16;
        if (p == 1)
            DrawTitleBlock(hdcDraw, ppi, &y, bDraw);
        if (!PaginateStaffPage(hdcDraw, pv, bDraw, nAction == 3, p, &nFirst, &nLastMeasure, &xOrigin, &y,
                               nLineWidth, nBottom)) {
            SelectObject(ppi->hdc, hOld);
            return FALSE;
        }
        if (p > s_job.nPagesLaidOut) s_job.nPagesLaidOut = p;
        // PaginateStaffPage leaves nFirst at the measure after the page. Once that lies past the
        // last measure, p is the final page and the total is known.
        bPassed = nLastMeasure >= 0 && nFirst > nLastMeasure;
        if (bPassed) {
            s_job.nTotal = p;
            break;
        }
        if (nAction != 3 && p >= nPage)
            break;
    }
    SelectObject(ppi->hdc, hOld);
    // If the music ends before nPage, the loop stops at a lower page and the result is FALSE.
    return nAction == 3 ? TRUE : *pnReached == nPage;
}

} // namespace

// ---- rastral sizes

int RastralPointSize(int nSize)
{
    return RastralTable[ClampSize(nSize)];
}

// A missing entry gives size 2, and a value outside the table is brought to its nearest end.
int GetPrintRastralSize()
{
    return ClampSize(GetIniInt(g_szStaffSection, "RastralSizePrint", 2, NULL));
}

// Only the numbers change here. The staff fonts get the new size when BeginStaffPrint next makes
// them.
void SetPrintRastralSize(int nSize)
{
    s_job.nRastral = ClampSize(nSize);
    s_job.nPoints = RastralPointSize(s_job.nRastral);
    WriteIniInt(g_szStaffSection, "RastralSizePrint", s_job.nRastral, NULL);
}

// ---- the spread of a page

int StaffSystemUnits(const StaffTrackEntry* aEntries, int nEntries)
{
    // Counts the units of space that SpreadSystemRows gives to one system between two others: 2
    // above and 2 below each track, 2 more inside a split one, and 1 extra at each edge of the
    // system. A split and a single track make 2 + 6 + 4 = 12.
    int u = 2;
    for (int j = 0; j < nEntries; j++)
        u += aEntries[j].bSplit ? 6 : 4;
    return u;
}

int StaffPageSpare(int nLeft, int nSystems, int u, BOOL bLastPage, int nSystemHeight, int* pnUnits)
{
    *pnUnits = nSystems * u - 6;
    // The 6 units taken off are the 3 above the first system and the 3 below the last, which get
    // no space. Three systems of 12 leave 30. A lone single staff leaves 0, and the 0 returned
    // here keeps the caller from dividing by it.
    if (nSystems * u < 7 || *pnUnits <= 0 || nLeft <= 0)
        return 0;
    if (bLastPage && nLeft > nSystemHeight)
        return 0;           // a short last page stays at the top
    return nLeft;
}

// Turns units into distances, each unit being E / U, and adds them up in *pnShift. With E = 60 and
// U = 30, the first system of a split and a single track has its rows moved by 0, 4 and 12, and
// the next system starts from 18. *pnShift must be 0 at the top of the page.
void SpreadSystemRows(const StaffTrackEntry* aEntries, int nEntries, int iSystem, BOOL bPageLast, int E, int U,
                      int* pnShift, int* anRowShift)
{
    for (int j = 0; j < nEntries; j++) {
        const StaffTrackEntry& e = aEntries[j];
        *pnShift += MulDiv(j > 0 ? 2 : iSystem == 0 ? 0 : 3, E, U);
        if (e.bFirstRow < STAFF_MAX_ROWS) anRowShift[e.bFirstRow] = *pnShift;
        if (e.bSplit && e.bFirstRow + 1 < STAFF_MAX_ROWS) {
            *pnShift += MulDiv(2, E, U);
            anRowShift[e.bFirstRow + 1] = *pnShift;
        }
        BOOL bLastStaff = j + 1 == nEntries;
        *pnShift += MulDiv(!bLastStaff ? 2 : bPageLast ? 0 : 3, E, U);
    }
}

// ---- the layout of a printed line

int LastMeasureToPrint(const CStaffView* pv)
{
    int m0 = StaffMeasureOfTick(pv->m_pSeq, pv->m_lFirstTick);
    // H is half a step of the view's resolution. A last event closer than that to the bar line is
    // counted in the next measure.
    LONG H = g_nStaffPpq >> (pv->m_nResolution + 1);
    int s = StaffMeasureOfTick(pv->m_pSeq, StaffLastEventStart(pv->m_pSeq) + H) - m0 + 1;
    // When the last event lies before this line, the search starts in its first measure. That
    // happens if a tie led over the end of the line before.
    if (s < 1) s = 1;
    // As long as the last segment of some voice is tied on, the music goes on into the next
    // measure. If the search runs off the laid-out slots, the result is -1 and the end is still
    // open.
    while (s <= pv->m_nLastSlot && s < STAFF_SLOTS) {
        BOOL bTied = FALSE;
        const CMeasureLayout& m = pv->m_aSlots[s];
        for (int r = 0; r < pv->m_nRowCount && !bTied; r++)
            for (const CStaffVoice* v = m.m_apVoices[r]; v && !bTied; v = v->m_pNext) {
                const CVoiceSegment* pLast = v->m_pFirst;
                while (pLast && pLast->m_pNext) pLast = pLast->m_pNext;
                for (const CNoteItem* q = pLast ? pLast->m_pNotes : NULL; q; q = q->m_pNext)
                    if (q->m_bFlags & NOTEF_TIEDNEXT) bTied = TRUE;
            }
        if (!bTied)
            return m0 + s - 1;
        s++;
    }
    return -1;
}

// Stretches the bodies of the measures until the line is full, while the clef, signs and leadings
// keep their width. It must run after m_nLastSlot is set to the last whole measure.
void JustifySystem(int nLineWidth, CStaffView* pv)
{
    int nLast = pv->m_nLastSlot < STAFF_SLOTS ? pv->m_nLastSlot : STAFF_SLOTS - 1;
    if (nLast < 1)
        return;
    long long T = 0;
    for (int k = 1; k <= nLast; k++)
        T += StaffBodyWidth(pv->m_aSlots[k]);
    if (T <= 0)
        return;
    int c = StaffBodyWidth(pv->m_aSlots[nLast]);
    // This is the part of the line that does not stretch. If the right edge is at 900 and the
    // bodies take 600, it is 300; on a line of 1000 the bodies then get 700, and each whole-note
    // width grows by 7/6.
    long long nOther = (pv->m_aSlots[nLast].m_x - pv->m_nOriginX) - T + c;
    long long T2 = nLineWidth - nOther;
    if (T2 <= 0)
        return;
    int nGrowth = 0;
    for (int k = 1; k <= nLast; k++) {
        CMeasureLayout& m = pv->m_aSlots[k];
        // A measure moves by the growth of those before it, and only then adds its own. The growth
        // is taken from the rounded widths, so the measures still join.
        m.m_x += nGrowth;
        int nOld = StaffBodyWidth(m);
        m.m_nWholeWidth = (int)((long long)m.m_nWholeWidth * T2 / T);
        nGrowth += StaffBodyWidth(m) - nOld;
    }
    // The slot after the last one moves as well, so that it still starts where the line ends.
    if (nLast + 1 < STAFF_SLOTS)
        pv->m_aSlots[nLast + 1].m_x += nGrowth;
}

// ---- the job

BOOL BeginStaffPrint(HDC, HWND hwndFrame, PRINTINFO* ppi)
{
    CStaffView* pv = StaffViewFromHwnd(hwndFrame);
    if (!pv || !ppi || !ppi->hdc || pv->m_bGone)
        return FALSE;
    s_job.hwndFrame = hwndFrame;
    s_job.ppi = ppi;
    s_job.nRastral = GetPrintRastralSize();
    s_job.nPoints = RastralPointSize(s_job.nRastral);
    // The view's state is saved before anything is changed, since EndStaffPrint restores all of
    // it, also when the fonts fail below.
    s_job.bSavedSuppress = g_bStaffSuppressPaint;
    g_bStaffSuppressPaint = TRUE;       // the pane keeps its picture; it repaints after the job
    pv->m_bPrinting = TRUE;
    s_job.nSavedTopRow = pv->m_nTopRow;
    s_job.bSavedWithHeader = pv->m_bWithHeader;
    s_job.lSavedFirstTick = pv->m_lFirstTick;
    s_job.nSavedOriginX = pv->m_nOriginX;
    s_job.nSavedOriginY = pv->m_nOriginY;
    pv->m_nTopRow = 0;
    pv->m_bWithHeader = 1;
    DeleteStaffFonts(pv);
    BOOL bOk = CreateStaffFontsOn(pv, ppi->hdc, s_job.nPoints);
    s_job.hdcSavedMeasure = pv->m_hdcMeasure;
    pv->m_hdcMeasure = ppi->hdc;        // lyric and chord widths on the printer
    // The row heights are multiples of the staff space, so they can only be reset once the
    // printer's fonts have been made.
    ComputeRowHeights(pv, NULL);
    s_job.nWarnedPage = -1;
    s_job.nPagesLaidOut = 0;
    s_job.nTotal = STAFF_PAGES_UNCOUNTED;
    // Another font size or paper breaks the pages elsewhere, so what was known about them is
    // dropped.
    s_job.aPageFirst.assign(2, 1);
    if (!bOk) {
        EndStaffPrint(NULL, hwndFrame, ppi);
        return FALSE;
    }
    return TRUE;
}

void EndStaffPrint(HDC, HWND hwndFrame, PRINTINFO*)
{
    CStaffView* pv = StaffViewFromHwnd(hwndFrame);
    // Cleared even if the view is gone, so that the callback refuses further pages.
    s_job.ppi = NULL;
    if (!pv)
        return;
    pv->m_hdcMeasure = s_job.hdcSavedMeasure;
    s_job.hdcSavedMeasure = NULL;
    pv->m_nTopRow = s_job.nSavedTopRow;
    pv->m_bWithHeader = s_job.bSavedWithHeader;
    pv->m_lFirstTick = s_job.lSavedFirstTick;
    pv->m_nOriginX = s_job.nSavedOriginX;
    pv->m_nOriginY = s_job.nSavedOriginY;
    // The order matters: the screen fonts come first, then the row heights taken from them, then
    // the layout built on both.
    DeleteStaffFonts(pv);
    BOOL bFonts = CreateStaffFonts(pv, hwndFrame);
    pv->m_bPrinting = FALSE;
    g_bStaffSuppressPaint = s_job.bSavedSuppress;
    ComputeRowHeights(pv, NULL);
    // A view without fonts cannot be shown, so it is closed and pv is not touched again.
    if (!bFonts) {
        CloseStaffView(hwndFrame);
        return;
    }
    if (RebuildStaffView(hwndFrame, pv, -1) == STAFFBUILD_GONE)
        return;
    // A paint that was held back during the job is made up for now, unless painting was already
    // suppressed before it.
    if (g_bStaffPaintPending && !g_bStaffSuppressPaint) {
        g_bStaffPaintPending = FALSE;
        if (pv->m_hwndPane) InvalidateRect(pv->m_hwndPane, NULL, FALSE);
    }
}

int CALLBACK StaffPrintCallback(int nAction, int nPage, HDC hdc, PRINTINFO* ppi)
{
    CStaffView* pv = JobView();
    switch (nAction) {
    case PP_BEGIN:
        if (!pv || !ppi || !MakeHeaderFonts(ppi->cyInch))
            return 0;
        if (!BeginStaffPrint(hdc, s_job.hwndFrame, ppi)) {
            DeleteHeaderFonts();
            return 0;
        }
        return 1;
    case PP_CANCONFIGURE:
        return 1;
    case PP_CONFIGURE: {
        int nOld = GetPrintRastralSize();
        // Returns 1 only if the size really changed, so that an unchanged choice does not restart
        // the job.
        if (!StaffPrintConfigure() || GetPrintRastralSize() == nOld)
            return 0;
        // the fonts of the new size: the job starts over
        if (pv && s_job.ppi) {
            // EndStaffPrint clears s_job.ppi, so the pointer is kept for the new start.
            PRINTINFO* p = s_job.ppi;
            EndStaffPrint(NULL, s_job.hwndFrame, p);
            BeginStaffPrint(NULL, s_job.hwndFrame, p);
        }
        return 1;
    }
    case PP_PAGECOUNT: {
        if (!pv || !s_job.ppi) return 0;
        if (s_job.nTotal != STAFF_PAGES_UNCOUNTED) return s_job.nTotal;
        int nReached = 0;
        BOOL bOk = LayOutPages(hdc, pv, s_job.ppi, 3, 0, &nReached);
        // If a page cannot be laid out, the count is the page at which it stopped.
        return bOk ? s_job.nTotal : nReached;
    }
    case PP_PREPAREPAGE: {
        if (!pv || !s_job.ppi || nPage < 1) return 0;
        // Pages that were laid out before need no second layout to be known to exist.
        if (nPage <= s_job.nPagesLaidOut) return 1;
        if (nPage > s_job.nTotal) return 0;
        int nReached = 0;
        return LayOutPages(hdc, pv, s_job.ppi, 4, nPage, &nReached);
    }
    case PP_RENDERPAGE: {
        if (!pv || !s_job.ppi || nPage < 1 || nPage > s_job.nTotal) return 0;
        int nReached = 0;
        return LayOutPages(hdc, pv, s_job.ppi, 5, nPage, &nReached);
    }
    case PP_END:
        DeleteHeaderFonts();
        EndStaffPrint(hdc, s_job.hwndFrame, ppi);
        return 1;
    }
    return 0;
}

LRESULT StaffViewPrint(HWND hwndFrame, int nRequest)
{
    switch (nRequest) {
    case 0:
        return 1;
    case 1:
        // The frame must be set before the call, because the callback looks up its view through
        // it.
        s_job.hwndFrame = hwndFrame;
        PrintViewSimple(StaffPrintCallback);
        return 1;
    case 2:
        s_job.hwndFrame = hwndFrame;
        PrintPreview(StaffPrintCallback);
        return 1;
    }
    return 0;
}

void SetStaffPrintFrame(HWND hwndFrame) { s_job.hwndFrame = hwndFrame; }

// Both values outlive the job and hold until the next BeginStaffPrint.
int StaffPrintPagesLaidOut() { return s_job.nPagesLaidOut; }
int StaffPrintPageCount() { return s_job.nTotal; }

// ---- the rastral size dialog

static INT_PTR CALLBACK StaffPrintConfigDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        HWND hCombo = GetDlgItem(hDlg, IDC_STAFF_RASTRAL);
        for (int i = 0; i < STAFF_RASTRAL_SIZES; i++) {
            char sz[64];
            LoadString(GetModuleHandle(NULL), IDS_STAFF_RASTRAL0 + i, sz, sizeof sz);
            SendMessage(hCombo, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        // The position in the list is used as the size itself, so the list has to keep the order
        // in which the strings were added.
        SendMessage(hCombo, CB_SETCURSEL, GetPrintRastralSize(), 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            int n = (int)SendDlgItemMessage(hDlg, IDC_STAFF_RASTRAL, CB_GETCURSEL, 0, 0);
            // The result is the size plus 1, which keeps size 0 apart from the 0 of a cancelled
            // dialog. No selection also counts as cancelled.
            EndDialog(hDlg, n >= 0 && n < STAFF_RASTRAL_SIZES ? n + 1 : 0);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hDlg, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

BOOL StaffPrintConfigure()
{
    // The active window becomes the owner so that the dialog blocks the window it was opened from;
    // without one the main frame takes its place.
    HWND hwndOwner = GetActiveWindow();
    INT_PTR n = DialogBox(GetModuleHandle(NULL), IDD_STAFFPRINTCONFIG, hwndOwner ? hwndOwner : g_hwndFrame,
                          StaffPrintConfigDlgProc);
    // DialogBox returns -1 or 0 when it fails, so this covers failure as well as cancelling.
    if (n <= 0)
        return FALSE;
    int nSize = (int)n - 1;
    if (nSize == GetPrintRastralSize())
        return FALSE;
    SetPrintRastralSize(nSize);
    return TRUE;
}
