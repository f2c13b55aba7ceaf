// The print preview: a frame ("PRINT.1") with its buttons in place of the
// main window's client area, and the page ("PRINT.2") drawn by the page
// procedure in printer pixels, fitted or at twice the fitted size.
#include "views/print/print.h"
#include <commdlg.h>
#include <windowsx.h>
#include <string>
#include "resource.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"
#include "shell/helpers/fonts.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/helpers/classrows.h"

namespace {

// Runs a preview session around one page procedure, s_pfn, with its state in these statics, so one
// preview can run at a time. PrintPreview opens the printer's information context, sends PP_BEGIN
// and shows the frame; after the frame closes it sends PP_END and frees the context. The first
// paint counts the pages, and painting maps printer pixels to the page window and has the
// procedure render s_nPage. PreviewFrameLayout sets the fitted size and scroll limits that zooming
// and the zoomed mapping rely on. A changed configuration or a printout ends the job and begins it
// anew.
HDC s_hic;                  // the printer's information context while a preview runs
PRINTINFO s_pi;
PrintPageProc s_pfn;
BOOL s_bBegun;              // PP_BEGIN answered and no PP_END since
int s_nPage;
int s_nCount;               // -1 not counted yet
BOOL s_bZoom;
// The page point shown at the page window's top left corner; 0, 0 while fitted.
int s_xOrg, s_yOrg;         // logical, printer pixels
int s_cxFit, s_cyFit;       // fitted page size less the borders
int s_cxVis, s_cyVis;       // the visible logical size when zoomed
// The limits for s_xOrg and s_yOrg while zoomed, set by PreviewFrameLayout.
struct { int xMin, xMax, yMin, yMax; } s_lim;
// Keeps PreviewPagePaint from rendering between the End before a printout and the Begin after it.
BOOL s_bPrintingFromPreview;
HWND s_hwndFrame;           // "PRINT.1"
HWND s_hwndPage;            // "PRINT.2"

std::string LoadText(UINT id)
{
    char sz[128] = "";
    LoadString(GetModuleHandle(NULL), id, sz, sizeof sz);
    return sz;
}

// At least 1, because the page size is used as a divisor and as a mapping extent.
int PageW() { return s_pi.cxPage > 0 ? s_pi.cxPage : 1; }
int PageH() { return s_pi.cyPage > 0 ? s_pi.cyPage : 1; }
int Clamp(int n, int lo, int hi) { return n < lo ? lo : n > hi ? hi : n; }

BOOL Begin()
{
    // A 0 from PP_BEGIN means that the job did not start, and End will then send no PP_END.
    s_bBegun = s_pfn && s_pfn(PP_BEGIN, 0, NULL, &s_pi) != 0;
    return s_bBegun;
}

void End()
{
    if (s_bBegun && s_pfn)
        s_pfn(PP_END, 0, NULL, NULL);
    // Clearing the flag makes a second End harmless, which PrintPreview's closing call relies on
    // when a restart has failed.
    s_bBegun = FALSE;
}

BOOL CreatePreviewIC()
{
    if (s_hic) {
        DeleteDC(s_hic);
        s_hic = NULL;
    }
    GetCurrentPrinter();
    if (g_hDevNames) {
        auto* pdn = (DEVNAMES*)GlobalLock(g_hDevNames);
        DEVMODE* pdm = g_hDevMode ? (DEVMODE*)GlobalLock(g_hDevMode) : NULL;
        // DEVNAMES holds its strings as character offsets from its own start, so the pointers
        // passed here are good only while the block is locked. Without a DEVMODE, pdm is NULL and
        // the driver's defaults apply.
        if (pdn)
            s_hic = CreateIC((LPCSTR)pdn + pdn->wDriverOffset, (LPCSTR)pdn + pdn->wDeviceOffset,
                             (LPCSTR)pdn + pdn->wOutputOffset, pdm);
        if (pdm) GlobalUnlock(g_hDevMode);
        GlobalUnlock(g_hDevNames);
    } else {
        PRINTDLG pd = {};
        pd.lStructSize = sizeof pd;
        pd.hwndOwner = g_hwndFrame;
        // Fetches the default printer without showing a dialog, and an information context instead
        // of a full printer DC.
        pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
        if (PrintDlg(&pd) && pd.hDC) {
            s_hic = pd.hDC;
        } else {
            // no printer: the user may set one up; the preview does not start
            PRINTDLG ps = {};
            ps.lStructSize = sizeof ps;
            ps.hwndOwner = g_hwndFrame;
            ps.Flags = PD_PRINTSETUP;
            PrintDlg(&ps);
            pd.hDevMode = ps.hDevMode;
            pd.hDevNames = ps.hDevNames;
        }
        // The globals take over the handles from whichever dialog ran last. After a printer setup
        // s_hic is still NULL, so this call fails, but the next preview can use the choice.
        g_hDevMode = pd.hDevMode;
        g_hDevNames = pd.hDevNames;
    }
    if (!s_hic)
        return FALSE;
    // The page size and resolution belong to this printer, so a new context also calls for a new
    // layout.
    GetPrintInfo(s_hic, &s_pi);
    return TRUE;
}

void SetPreviewMapping(HDC hdc)
{
    // The mode comes first, because the extents set below are ignored in MM_TEXT.
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExtEx(hdc, PageW(), PageH(), NULL);
    RECT rc = { 0, 0, 1, 1 };
    if (s_hwndPage) GetClientRect(s_hwndPage, &rc);
    // Both modes let the page procedure draw in printer pixels. For a page 2400 wide fitted into
    // 400 pixels, one screen pixel covers 6 printer pixels when fitted and 3 when zoomed.
    if (s_bZoom)
        SetViewportExtEx(hdc, 2 * s_cxFit, 2 * s_cyFit, NULL);
    else
        SetViewportExtEx(hdc, rc.right > 0 ? rc.right : 1, rc.bottom > 0 ? rc.bottom : 1, NULL);
    SetWindowOrgEx(hdc, s_xOrg, s_yOrg, NULL);
}

// a DC of the page window that draws nothing
HDC GetNullDC()
{
    HDC hdc = GetDC(s_hwndPage);
    SetPreviewMapping(hdc);
    HRGN hrgn = CreateRectRgn(0, 0, 0, 0);
    // Windows copies the region into the DC, so it can be deleted at once. The empty clip hides
    // output while the mapping still lets the page procedure measure; the caller releases the DC.
    SelectClipRgn(hdc, hrgn);
    DeleteObject(hrgn);
    return hdc;
}

void ShowPageStatus()
{
    MsgLine(LoadText(IDS_PRINT_PAGEOF).c_str(), s_nPage, s_nCount);
}

void UpdatePageScroll()
{
    // The upper end is at least 2, because a range with equal ends would hide the bar and so
    // change the frame's client width.
    SetScrollRange(s_hwndFrame, SB_VERT, 1, s_nCount > 2 ? s_nCount : 2, FALSE);
    SetScrollPos(s_hwndFrame, SB_VERT, s_nPage, TRUE);
}

void PaginatePreview()
{
    if (!s_hwndPage || !s_pfn)
        return;
    CTempCursor wait;
    BeginWaitCursor(&wait);
    HDC hdc = GetNullDC();
    // A procedure that cannot tell its page count answers 0 or less, and the pages are then
    // prepared one by one until one is refused: if 1 to 3 succeed and 4 fails, the count is 3.
    int n = s_pfn(PP_PAGECOUNT, 0, hdc, &s_pi);
    if (n <= 0) {
        n = 0;
        // bounded like the print dialog's page range
        for (int i = 1; i <= 9999; i++) {
            MsgLine(LoadText(IDS_PRINT_PAGINATING).c_str(), i);
            if (!s_pfn(PP_PREPAREPAGE, i, hdc, &s_pi))
                break;
            n = i;
        }
    }
    ReleaseDC(s_hwndPage, hdc);
    EndTempCursor(&wait);
    // At least one page is kept even when none could be prepared, and the current page is pulled
    // back into the new count.
    s_nCount = n < 1 ? 1 : n;
    if (s_nPage > s_nCount) s_nPage = s_nCount;
    if (s_nPage < 1) s_nPage = 1;
}

void PreviewFrameLayout(int w, int h)
{
    int chr = g_cxChar > 0 ? g_cxChar : 8, lh = g_cyLine > 0 ? g_cyLine : 16;
    int s = GetSystemMetrics(SM_CYHSCROLL);
    // H is the height without the horizontal bar and U the height with it, so both modes work out
    // the same fit. With a bar of 17, a fitted client height of 600 and the zoomed 583 both give H
    // = 600 and U = 583.
    int H = s_bZoom ? h + s : h;
    int U = s_bZoom ? h : h - s;
    // Leaves a character's width at either side and two and a half lines in height, for the
    // buttons above and a gap below.
    int A = w - 2 * chr, B = H - 5 * lh / 2;
    if (A < 1) A = 1;
    if (B < 1) B = 1;
    int cxFit, cyFit, x, y;
    // Cross-multiplied to compare the shapes without fractions. With A = 600, B = 500 and a page
    // of 2000 by 3000, 1000000 is not above 1800000, so the height decides: 500 high and 333 wide.
    if ((long long)B * PageW() > (long long)A * PageH()) {
        cxFit = A;
        cyFit = (int)((long long)A * PageH() / PageW());
        x = chr;
        y = (H - cyFit) / 2;
    } else {
        cyFit = B;
        cxFit = (int)((long long)B * PageW() / PageH());
        x = (w - cxFit) / 2;
        y = 2 * lh;
    }
    int cxBorder = GetSystemMetrics(SM_CXBORDER), cyBorder = GetSystemMetrics(SM_CYBORDER);
    // The page window has a border, so its drawing area is smaller than the window by a border on
    // either side.
    s_cxFit = cxFit - 2 * cxBorder;
    s_cyFit = cyFit - 2 * cyBorder;
    if (s_cxFit < 1) s_cxFit = 1;
    if (s_cyFit < 1) s_cyFit = 1;
    // Zoomed, the page is 2 * s_cxFit pixels wide. With a page of 2400, a fit of 400 and a window
    // of 800, 800 * 2400 / 800 = 2400 printer pixels are visible.
    s_cxVis = (int)((long long)w * PageW() / (2 * s_cxFit));
    s_cyVis = (int)((long long)(U - 3 * lh / 2) * PageH() / (2 * s_cyFit));
    // A sixteenth of an inch may show beyond the page's edges: 37 printer pixels at 600 to the
    // inch. Where page and margins fit into the window, the upper limit falls back to the lower
    // one and the origin cannot move.
    int mx = s_pi.cxInch / 16, my = s_pi.cyInch / 16;
    s_lim.xMin = -mx;
    s_lim.xMax = mx + PageW() - s_cxVis > -mx ? mx + PageW() - s_cxVis : -mx;
    s_lim.yMin = -my;
    s_lim.yMax = my + PageH() - s_cyVis > -my ? my + PageH() - s_cyVis : -my;
    if (!s_hwndPage)
        return;
    // Zoomed, the page window fills the frame below the button row; fitted, it is just as large as
    // the page.
    if (s_bZoom)
        MoveWindow(s_hwndPage, 0, 3 * lh / 2, w, U - 3 * lh / 2, TRUE);
    else
        MoveWindow(s_hwndPage, x, y, cxFit, cyFit, TRUE);
}

void RelayoutFrame()
{
    RECT rc;
    GetClientRect(s_hwndFrame, &rc);
    PreviewFrameLayout(rc.right, rc.bottom);
    // MoveWindow to an unchanged place repaints nothing, but the mapping or the printer may have
    // changed.
    InvalidateRect(s_hwndPage, NULL, TRUE);
}

void SetZoom(BOOL bZoom)
{
    // Set before the scroll bar appears or goes, since that resizes the client area and the
    // resulting WM_SIZE runs PreviewFrameLayout, which reads this flag.
    s_bZoom = bZoom;
    if (s_bZoom) {
        // Unequal ends make the horizontal bar appear, and the 1 to 1 range below hides it. The
        // thumb stays at 1; it does not follow s_xOrg.
        SetScrollRange(s_hwndFrame, SB_HORZ, 1, 100, FALSE);
        SetScrollPos(s_hwndFrame, SB_HORZ, 1, TRUE);
    } else {
        // The fitted page has to start at the window's corner. Zooming in leaves the origin alone,
        // so callers may set it beforehand.
        s_xOrg = s_yOrg = 0;
        SetScrollRange(s_hwndFrame, SB_HORZ, 1, 1, TRUE);
    }
    RelayoutFrame();
}

void PreviewFrameOnCommand(HWND hwnd, int id)
{
    switch (id) {
    case IDC_PREVIEW_CLOSE:
        RunFullWindowChild(NULL);
        break;
    case IDC_PREVIEW_ZOOM:
        SetZoom(!s_bZoom);
        break;
    case IDC_PREVIEW_CONFIGURE: {
        if (!s_pfn) break;
        HDC hdc = GetDC(s_hwndPage);
        SetPreviewMapping(hdc);
        // The DC is mapped but not clipped, unlike the one used for counting. A nonzero answer
        // means that something changed, so the job is restarted and the pages counted again.
        int nChanged = s_pfn(PP_CONFIGURE, 0, hdc, &s_pi);
        ReleaseDC(s_hwndPage, hdc);
        if (nChanged) {
            End();
            if (!Begin()) {
                RunFullWindowChild(NULL);
                break;
            }
            PaginatePreview();
        }
        InvalidateRect(s_hwndPage, NULL, TRUE);
        break;
    }
    case IDC_PREVIEW_PRINT: {
        // The preview's job has to be over before PrintView uses the same page procedure.
        End();
        s_bPrintingFromPreview = TRUE;
        BOOL bChanged = PrintView(s_pfn, s_nPage);
        BOOL bGoOn;
        if (bChanged) {
            bGoOn = CreatePreviewIC() && Begin();
            if (bGoOn) {
                // A different printer can have another page size, so the layout comes before the
                // count, whose DC is mapped from it. Rendering stays off until both are done.
                RelayoutFrame();
                s_nCount = -1;
                PaginatePreview();
            }
        } else {
            // With the printer unchanged, the context, layout and page count still hold, and a new
            // job is enough.
            bGoOn = Begin();
        }
        s_bPrintingFromPreview = FALSE;
        if (!bGoOn) {
            RunFullWindowChild(NULL);
            break;
        }
        InvalidateRect(s_hwndPage, NULL, TRUE);
        break;
    }
    }
    // A clicked button keeps the focus, and the keys are handled by the frame, so the focus goes
    // back there unless the preview is ending.
    if (IsWindow(hwnd) && !g_bEndFullWindowChild)
        SetFocus(hwnd);
}

void GoToPage(int nPage)
{
    // Also catches steps past either end, since the scroll handler passes s_nPage + 1 without a
    // check.
    if (nPage == s_nPage || nPage > s_nCount || nPage < 1) {
        MessageBeep(0);
        return;
    }
    CTempCursor wait;
    BeginWaitCursor(&wait);
    HDC hdc = GetNullDC();
    // The new page is prepared without drawing before s_nPage changes, so the next paint finds it
    // ready to render.
    s_pfn(PP_PREPAREPAGE, nPage, hdc, &s_pi);
    ReleaseDC(s_hwndPage, hdc);
    EndTempCursor(&wait);
    s_nPage = nPage;
    InvalidateRect(s_hwndPage, NULL, TRUE);
    UpdatePageScroll();
    ShowPageStatus();
}

// moves one origin coordinate; a beep when it stays at its limit
void MoveOrigin(int* pn, int nCode, int nQuarter, int nMin, int nMax)
{
    int n = *pn;
    switch (nCode) {
    // The horizontal codes have the same values as these vertical ones, so one switch serves both
    // axes. Thumb codes end in default and are ignored.
    case SB_LINEUP: case SB_PAGEUP: n -= nQuarter; break;
    case SB_LINEDOWN: case SB_PAGEDOWN: n += nQuarter; break;
    case SB_TOP: n = nMin; break;
    case SB_BOTTOM: n = nMax; break;
    default: return;
    }
    n = Clamp(n, nMin, nMax);
    if (n == *pn) {
        MessageBeep(0);
        return;
    }
    *pn = n;
    InvalidateRect(s_hwndPage, NULL, TRUE);
}

void PreviewFrameOnVScroll(int nCode, int nPos)
{
    if (s_bZoom) {
        // A step is a quarter of the visible part, 400 for 1600 visible, and at least 1 so that a
        // tiny window can still move.
        MoveOrigin(&s_yOrg, nCode, s_cyVis / 4 > 0 ? s_cyVis / 4 : 1, s_lim.yMin, s_lim.yMax);
        return;
    }
    int n = s_nPage;
    switch (nCode) {
    case SB_LINEUP: case SB_PAGEUP: n = s_nPage > 1 ? s_nPage - 1 : 1; break;
    case SB_LINEDOWN: case SB_PAGEDOWN: n = s_nPage + 1; break;
    // Clamped because the bar runs to 2 even for a single page. SB_THUMBTRACK is not handled, so
    // the page changes when the thumb is released, not during the drag.
    case SB_THUMBPOSITION: n = Clamp(nPos, 1, s_nCount); break;
    case SB_TOP: n = 1; break;
    case SB_BOTTOM: n = s_nCount; break;
    default: return;
    }
    GoToPage(n);
}

void PreviewFrameOnHScroll(int nCode)
{
    if (s_bZoom)
        MoveOrigin(&s_xOrg, nCode, s_cxVis / 4 > 0 ? s_cxVis / 4 : 1, s_lim.xMin, s_lim.xMax);
}

void PreviewFrameOnKeyDown(HWND hwnd, UINT vk)
{
    switch (vk) {
    // Keys are posted as the messages that the buttons and scroll bars send, so both take the same
    // path, with the same limits and beeps.
    case VK_ESCAPE: PostMessage(hwnd, WM_COMMAND, IDC_PREVIEW_CLOSE, 0); break;
    case VK_PRIOR: case VK_UP: PostMessage(hwnd, WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: case VK_DOWN: PostMessage(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_HOME: PostMessage(hwnd, WM_VSCROLL, SB_TOP, 0); break;
    case VK_END: PostMessage(hwnd, WM_VSCROLL, SB_BOTTOM, 0); break;
    case VK_LEFT: PostMessage(hwnd, WM_HSCROLL, SB_PAGELEFT, 0); break;
    case VK_RIGHT: PostMessage(hwnd, WM_HSCROLL, SB_PAGERIGHT, 0); break;
    case 'N': PostMessage(hwnd, WM_COMMAND, IDC_PREVIEW_CONFIGURE, 0); break;
    case 'P': PostMessage(hwnd, WM_COMMAND, IDC_PREVIEW_PRINT, 0); break;
    case 'Z':
        // Zooming in by key starts at the page's top left corner, margin included. The limits are
        // ready even while fitted, as the layout works them out in both modes.
        if (!s_bZoom) {
            s_xOrg = s_lim.xMin;
            s_yOrg = s_lim.yMin;
        }
        PostMessage(hwnd, WM_COMMAND, IDC_PREVIEW_ZOOM, 0);
        break;
    }
}

BOOL PreviewFrameOnCreate(HWND hwnd)
{
    s_hwndFrame = hwnd;
    int chr = g_cxChar > 0 ? g_cxChar : 8, lh = g_cyLine > 0 ? g_cyLine : 16;
    struct { UINT idText; int id; } aButtons[] = {
        { IDS_PREVIEW_PRINT, IDC_PREVIEW_PRINT }, { IDS_PREVIEW_ZOOM, IDC_PREVIEW_ZOOM },
        { IDS_PREVIEW_CONFIGURE, IDC_PREVIEW_CONFIGURE }, { IDS_PREVIEW_CLOSE, IDC_PREVIEW_CLOSE },
    };
    HINSTANCE hInst = GetModuleHandle(NULL);
    // Buttons are 12 characters wide and start 13 apart: with a character of 8 they begin at 0,
    // 104, 208 and 312.
    for (int i = 0; i < 4; i++) {
        char sz[64] = "";
        LoadString(hInst, aButtons[i].idText, sz, sizeof sz);
        HWND hwndButton = CreateWindow("BUTTON", sz, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 13 * chr * i, 0,
                                       12 * chr, 3 * lh / 2, hwnd, (HMENU)(INT_PTR)aButtons[i].id, hInst, NULL);
        if (!hwndButton)
            return FALSE;
        if (g_hfontNormal) SendMessage(hwndButton, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    }
    EnableWindow(GetDlgItem(hwnd, IDC_PREVIEW_CONFIGURE), s_pfn && s_pfn(PP_CANCONFIGURE, 0, NULL, &s_pi) != 0);
    // Created without a size; the frame's WM_SIZE places it through PreviewFrameLayout.
    s_hwndPage = CreateWindow("PRINT.2", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, hwnd,
                              (HMENU)IDC_PREVIEW_PAGE, hInst, NULL);
    if (!s_hwndPage)
        return FALSE;
    // The vertical bar shows from the start, while equal ends keep the horizontal one hidden until
    // zooming.
    SetScrollRange(hwnd, SB_VERT, 1, 2, FALSE);
    SetScrollRange(hwnd, SB_HORZ, 1, 1, FALSE);
    return TRUE;
}

void PreviewFramePaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The same height as the buttons, so the double line runs just under them.
    int y = 3 * (g_cyLine > 0 ? g_cyLine : 16) / 2;
    HGDIOBJ hOld = SelectObject(hdc, GetStockObject(BLACK_PEN));
    MoveToEx(hdc, 0, y, NULL);
    LineTo(hdc, rc.right, y);
    HPEN hpen = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
    SelectObject(hdc, hpen);
    MoveToEx(hdc, 0, y + 1, NULL);
    LineTo(hdc, rc.right, y + 1);
    SelectObject(hdc, hOld);
    DeleteObject(hpen);
    EndPaint(hwnd, &ps);
}

void PreviewPagePaint(HWND hwnd)
{
    // Counting waits for the first paint, when the layout has given the page window the size from
    // which the fitted mapping is taken.
    if (s_nCount == -1)
        PaginatePreview();
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!s_bPrintingFromPreview && s_pfn) {
        SetPreviewMapping(hdc);
        if (s_bZoom) {
            // the window around the page in the button face, the page outlined
            RECT rcPage = { 0, 0, PageW(), PageH() };
            // Regions used for clipping are in device units, so the page's corners are converted
            // before the mapping is switched off.
            LPtoDP(hdc, (POINT*)&rcPage, 2);
            RECT rcClient;
            GetClientRect(hwnd, &rcClient);
            int nSaved = SaveDC(hdc);
            // FillRgn reads its region in logical units; with MM_TEXT and a zero origin these
            // match the device units. RestoreDC then brings the page mapping back.
            SetMapMode(hdc, MM_TEXT);
            SetWindowOrgEx(hdc, 0, 0, NULL);
            HRGN hrgn = CreateRectRgnIndirect(&rcClient);
            HRGN hrgnPage = CreateRectRgnIndirect(&rcPage);
            CombineRgn(hrgn, hrgn, hrgnPage, RGN_DIFF);
            HBRUSH hbr = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRgn(hdc, hrgn, hbr);
            DeleteObject(hbr);
            DeleteObject(hrgn);
            RestoreDC(hdc, nSaved);
            // The null brush leaves the inside of the rectangle unfilled, so just the outline is
            // drawn.
            HGDIOBJ hOld = SelectObject(hdc, GetStockObject(NULL_BRUSH));
            Rectangle(hdc, 0, 0, PageW(), PageH());
            SelectObject(hdc, hOld);
            // Keeps the page procedure from drawing over the surround. The fitted window needs no
            // such clip, as it ends where the page does.
            SelectClipRgn(hdc, hrgnPage);
            DeleteObject(hrgnPage);
        }
        CTempCursor wait;
        BeginWaitCursor(&wait);
        s_pfn(PP_RENDERPAGE, s_nPage, hdc, &s_pi);
        EndTempCursor(&wait);
        UpdatePageScroll();
        ShowPageStatus();
    }
    EndPaint(hwnd, &ps);
}

void PreviewZoomAt(HWND hwnd, int x, int y)
{
    POINT pt = { x, y };
    HDC hdc = GetDC(hwnd);
    SetPreviewMapping(hdc);
    // pt now holds the clicked spot in printer pixels, which stay valid when the zoom changes.
    DPtoLP(hdc, &pt, 1);
    ReleaseDC(hwnd, hdc);
    if (!s_bZoom) {
        // Centres the clicked spot as far as the limits allow. On a page 2400 wide fitted into 400
        // pixels, a click at 200 is 1200; with 1600 visible, the origin becomes 400.
        s_xOrg = Clamp(pt.x - s_cxVis / 2, s_lim.xMin, s_lim.xMax);
        s_yOrg = Clamp(pt.y - s_cyVis / 2, s_lim.yMin, s_lim.yMax);
    }
    // Sent, not posted, so that the layout and zoom are already new when the spot is mapped back
    // and the cursor placed over it.
    SendMessage(s_hwndFrame, WM_COMMAND, IDC_PREVIEW_ZOOM, 0);
    hdc = GetDC(s_hwndPage);
    SetPreviewMapping(hdc);
    LPtoDP(hdc, &pt, 1);
    ReleaseDC(s_hwndPage, hdc);
    ClientToScreen(s_hwndPage, &pt);
    SetCursorPos(pt.x, pt.y);
}

}  // namespace

LRESULT CALLBACK PreviewFrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: return PreviewFrameOnCreate(hwnd) ? 0 : -1;
    case WM_SIZE: PreviewFrameLayout(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_PAINT: PreviewFramePaint(hwnd); return 0;
    case WM_COMMAND: PreviewFrameOnCommand(hwnd, LOWORD(wParam)); return 0;
    case WM_VSCROLL: PreviewFrameOnVScroll(LOWORD(wParam), (short)HIWORD(wParam)); return 0;
    case WM_HSCROLL: PreviewFrameOnHScroll(LOWORD(wParam)); return 0;
    case WM_KEYDOWN: PreviewFrameOnKeyDown(hwnd, (UINT)wParam); return 0;
    case WM_DESTROY:
        // Cleared so that GetPreviewWindow answers NULL and the layout and counting leave the lost
        // page window alone.
        if (s_hwndFrame == hwnd) {
            s_hwndFrame = NULL;
            s_hwndPage = NULL;
        }
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PreviewPageWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: PreviewPagePaint(hwnd); return 0;
    case WM_LBUTTONDOWN: PreviewZoomAt(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND GetPreviewWindow()
{
    return s_hwndFrame;
}

void PrintPreview(PrintPageProc pfn)
{
    if (!pfn)
        return;
    s_pfn = pfn;
    // Comes before Begin, because PP_BEGIN is handed the page measurements that this call fills
    // in.
    if (!CreatePreviewIC()) {
        s_pfn = NULL;
        return;
    }
    s_nPage = 1;
    // Makes the first paint count the pages.
    s_nCount = -1;
    s_bZoom = FALSE;
    s_xOrg = s_yOrg = 0;
    if (Begin()) {
        // Does not return until the preview is over, so the job and the context last as long as
        // the frame.
        RunFullWindowChild("PRINT.1");
        End();
    }
    // May be NULL already when a change of printer from within the preview failed.
    if (s_hic) DeleteDC(s_hic);
    s_hic = NULL;
    s_pfn = NULL;
    MsgLine(NULL);
}

void FrameOnWinIniChange(LPCSTR pszSection)
{
    // s_hic is set while a preview runs, so changes at other times, or to other sections, are
    // ignored.
    if (!s_hic || !g_hDevNames || !pszSection || lstrcmpi(pszSection, "devices"))
        return;
    auto* pdn = (DEVNAMES*)GlobalLock(g_hDevNames);
    if (!pdn)
        return;
    char szEntry[80] = "";
    // An empty answer means that the previewed printer has no entry in the section any more, and
    // the preview is closed. The name lies in the locked block, so the unlock has to wait until
    // after this call.
    GetProfileString("devices", (LPCSTR)pdn + pdn->wDeviceOffset, "", szEntry, sizeof szEntry);
    GlobalUnlock(g_hDevNames);
    if (!*szEntry)
        RunFullWindowChild(NULL);
}

// the preview is a full-window child of the frame, not an MDI view
BOOL RegisterPreviewClasses(HINSTANCE hInst)
{
    // Both classes repaint fully on a size change, which the page needs because its scale follows
    // the window's size. PrintPreview opens its frame by the name registered here, so this has to
    // run first.
    static const ClassRow s_aRows[] = {
        { "PRINT.1", CS_HREDRAW | CS_VREDRAW, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, PreviewFrameWndProc },
        { "PRINT.2", CS_HREDRAW | CS_VREDRAW, 0, NULL, "MAGNIFY", FALSE, BR_WHITE, PreviewPageWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}
