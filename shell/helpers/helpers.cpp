/*
 * Drawing, keyboard and geometry helpers for windows. The two key routines pick a child control,
 * by the '&' letter in its text or by a table, and hand it to PressButton, which toggles an
 * automatic check box and posts WM_COMMAND to the parent. FillPrintRect puts its corners in order,
 * then chooses a way to paint by device type and mapping mode. PaintThroughPicture runs a callback
 * between BeginPaint and EndPaint and keeps its bitmap in static variables from one call to the
 * next.
 */
#include "shell/helpers/helpers.h"
#include <uxtheme.h>
#include <string.h>
#include <utility>

// ChkBit's state messages: a control of another class that has the automatic
// check box style is toggled through these.
static const UINT s_msgChkBitGetState = WM_USER;
static const UINT s_msgChkBitSetState = WM_USER + 1;

void DrawXorFrame(HDC hdc, int nLeft, int nTop, int nWidth, int nHeight)
{
    HPEN hpen = CreatePen(PS_SOLID, 3, 0);
    HGDIOBJ hpenOld = SelectObject(hdc, hpen);
    HGDIOBJ hbrOld = SelectObject(hdc, GetStockObject(HOLLOW_BRUSH));
    // R2_NOT inverts the pixels under the pen whatever its colour, so a second call with the same
    // numbers restores them.
    int nRopOld = SetROP2(hdc, R2_NOT);
    // Rectangle leaves out the right and bottom edges, hence the added 1: left 10 and width 20 put
    // the right side at 30.
    Rectangle(hdc, nLeft, nTop, nLeft + nWidth + 1, nTop + nHeight + 1);
    SetROP2(hdc, nRopOld);
    SelectObject(hdc, hbrOld);
    SelectObject(hdc, hpenOld);
    DeleteObject(hpen);
}

static BOOL IsButtonClass(HWND hwnd)
{
    char szClass[16];
    return GetClassName(hwnd, szClass, sizeof szClass) && lstrcmpi(szClass, "BUTTON") == 0;
}

static char UpperChar(char ch)
{
    // CharUpper takes a value with a zero high part as one character, not a string. Going through
    // BYTE stops a character above 0x7F from being sign-extended into something that looks like a
    // pointer.
    return (char)(BYTE)(UINT_PTR)CharUpper((LPSTR)(UINT_PTR)(BYTE)ch);
}

// The mnemonic is the character after the first single '&'; "&&" shows an '&'.
static BOOL TextHasMnemonic(const char* pszText, char chKey)
{
    // Stepping by 2 passes both signs of a pair: in "A&&B&C" the search resumes at 'B' and finds
    // 'C'. A '&' at the very end returns before the step could leave the string.
    for (const char* p = pszText; (p = strchr(p, '&')) != NULL; p += 2) {
        if (p[1] != '&')
            return p[1] != '\0' && UpperChar(p[1]) == UpperChar(chKey);
    }
    return FALSE;
}

// Toggles an automatic check box, then tells the window as a click would.
static void PressButton(HWND hwnd, HWND hwndCtl)
{
    if ((GetWindowLong(hwndCtl, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        BOOL bButton = IsButtonClass(hwndCtl);
        LRESULT nState = SendMessage(hwndCtl, bButton ? BM_GETCHECK : s_msgChkBitGetState, 0, 0);
        SendMessage(hwndCtl, bButton ? BM_SETCHECK : s_msgChkBitSetState, nState ? 0 : 1, 0);
    }
    // Posted, so the parent handles it from its message loop, after the new check state is in
    // place; the high word 0 equals BN_CLICKED.
    PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwndCtl), 0), (LPARAM)hwndCtl);
}

BOOL DlgMnemonicToButton(HWND hwnd, UINT chKey)
{
    // The key is narrowed to a char below; without this limit 0x141 would pass for 'A'.
    if (chKey == 0 || chKey > 0xFF)
        return FALSE;
    for (HWND hwndCtl = GetWindow(hwnd, GW_CHILD); hwndCtl; hwndCtl = GetWindow(hwndCtl, GW_HWNDNEXT)) {
        char szText[256];
        if (!IsButtonClass(hwndCtl) || !GetWindowText(hwndCtl, szText, sizeof szText)
            || !TextHasMnemonic(szText, (char)chKey))
            continue;
        if (IsWindowEnabled(hwndCtl))
            PressButton(hwnd, hwndCtl);
        else
            MessageBeep(0);
        // A disabled match ends the search too, so a later button with the same letter is not
        // tried.
        return TRUE;
    }
    return FALSE;
}

BOOL DlgKeyTableToButton(HWND hwnd, UINT nKey, const DlgKeyButton* pTable)
{
    for (; pTable && pTable->wKey; pTable++) {
        if (pTable->wKey != nKey)
            continue;
        HWND hwndCtl = GetDlgItem(hwnd, pTable->idCtl);
        // a disabled window or control swallows the key
        if (IsWindowEnabled(hwnd) && hwndCtl && IsWindowEnabled(hwndCtl))
            PressButton(hwnd, hwndCtl);
        return TRUE;
    }
    return FALSE;
}

// Printers and plotters: the pattern escape when the driver has it, else
// what the device draws best.
static void FillDeviceRect(HDC hdc, int nTechnology, const RECT& rc)
{
    int nEscape = DRAWPATTERNRECT;
    if (Escape(hdc, QUERYESCSUPPORT, sizeof nEscape, (LPCSTR)&nEscape, NULL) > 0) {
        POINT ptOrg = {};
        GetWindowOrgEx(hdc, &ptOrg);        // fails on a metafile: origin 0
        DRAWPATRECT dpr = {};
        // The escape gets a position relative to the window origin: left 130 with origin 100 gives
        // 30.
        dpr.ptPosition.x = rc.left - ptOrg.x;
        dpr.ptPosition.y = rc.top - ptOrg.y;
        dpr.ptSize.x = rc.right - rc.left;
        dpr.ptSize.y = rc.bottom - rc.top;
        dpr.wStyle = 0;                     // black
        if (Escape(hdc, DRAWPATTERNRECT, sizeof dpr, (LPCSTR)&dpr, NULL) > 0)
            return;
    }
    if (nTechnology == DT_PLOTTER) {
        HGDIOBJ hpenOld = SelectObject(hdc, GetStockObject(BLACK_PEN));
        HGDIOBJ hbrOld = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
        SelectObject(hdc, hbrOld);
        SelectObject(hdc, hpenOld);
        return;
    }
    PatBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, BLACKNESS);
}

void FillPrintRect(HDC hdc, int nLeft, int nTop, int nRight, int nBottom)
{
    RECT rc = { nLeft, nTop, nRight, nBottom };
    if (rc.right < rc.left) std::swap(rc.left, rc.right);
    if (rc.bottom < rc.top) std::swap(rc.top, rc.bottom);
    if (rc.right == rc.left) rc.right++;
    if (rc.bottom == rc.top) rc.bottom++;

    int nTechnology = GetDeviceCaps(hdc, TECHNOLOGY);
    if (nTechnology != DT_RASDISPLAY) {
        FillDeviceRect(hdc, nTechnology, rc);
        return;
    }
    if (GetMapMode(hdc) != MM_TEXT) {
        // a unit can be less than a pixel: keep at least one pixel each way,
        // widened the way the logical axis runs on the device
        SIZE szWindow, szViewport;
        GetWindowExtEx(hdc, &szWindow);
        GetViewportExtEx(hdc, &szViewport);
        // RECT is laid out as two POINTs, so one call converts both corners. At ten units to the
        // pixel, 11 and 14 both land on pixel 1, the empty case handled next.
        LPtoDP(hdc, (POINT*)&rc, 2);
        if (rc.right == rc.left)
            rc.right = rc.left + ((szWindow.cx < 0) != (szViewport.cx < 0) ? -1 : 1);
        if (rc.bottom == rc.top)
            rc.bottom = rc.top + ((szWindow.cy < 0) != (szViewport.cy < 0) ? -1 : 1);
        // ordered on the device, so a flipped axis fills the same pixels
        if (rc.right < rc.left) std::swap(rc.left, rc.right);
        if (rc.bottom < rc.top) std::swap(rc.top, rc.bottom);
        // PatBlt works in logical units; on a flipped axis the extent comes out negative, which it
        // accepts.
        DPtoLP(hdc, (POINT*)&rc, 2);
    }
    PatBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, BLACKNESS);
}

int GetClientWidth(HWND hwnd)
{
    return ClientRectOf(hwnd).right;
}

int GetClientHeight(HWND hwnd)
{
    return ClientRectOf(hwnd).bottom;
}

RECT ClientRectOf(HWND hwnd)
{
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    return rc;
}

RECT WindowRectOf(HWND hwnd)
{
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    return rc;
}

BOOL PointInRect(const RECT& rc, POINT pt)
{
    return PtInRect(&rc, pt);
}

void ClientToScreenXY(HWND hwnd, int* px, int* py)
{
    POINT pt = { *px, *py };
    ClientToScreen(hwnd, &pt);
    *px = pt.x;
    *py = pt.y;
}

HWND SetPlainLook(HWND hwnd)
{
    if (hwnd)
        SetWindowTheme(hwnd, L" ", L" ");
    return hwnd;
}

void PaintThroughPicture(HWND hwnd, PFNPAINTINTO pfn, void* pData)
{
    // one picture for every window, grown to the largest
    static HBITMAP s_hbm;
    static SIZE s_size;
    static BOOL s_bBusy;
    PAINTSTRUCT ps;
    HDC hdcScreen = BeginPaint(hwnd, &ps);
    if (!hdcScreen)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Each side keeps its larger value: holding 800 by 200 and needing 300 by 600 makes 800 by
    // 600. While busy, the bitmap is selected in an outer call's DC and must not be deleted.
    if (!s_bBusy && (!s_hbm || s_size.cx < rc.right || s_size.cy < rc.bottom)) {
        if (s_hbm)
            DeleteObject(s_hbm);
        s_size.cx = s_size.cx > rc.right ? s_size.cx : rc.right;
        s_size.cy = s_size.cy > rc.bottom ? s_size.cy : rc.bottom;
        s_hbm = CreateCompatibleBitmap(hdcScreen, s_size.cx > 1 ? s_size.cx : 1, s_size.cy > 1 ? s_size.cy : 1);
        if (!s_hbm)
            s_size.cx = s_size.cy = 0;
    }
    HDC hdc = s_hbm && !s_bBusy ? CreateCompatibleDC(hdcScreen) : NULL;
    if (!hdc) {
        pfn(hdcScreen, ps, pData);
    } else {
        s_bBusy = TRUE;
        HGDIOBJ hOld = SelectObject(hdc, s_hbm);
        IntersectClipRect(hdc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
        // The bitmap still holds pixels of earlier paints, so pfn must cover all of ps.rcPaint,
        // background included; the copy takes the whole rectangle.
        pfn(hdc, ps, pData);
        BitBlt(hdcScreen, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, hdc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        SelectObject(hdc, hOld);
        DeleteDC(hdc);
        s_bBusy = FALSE;
    }
    EndPaint(hwnd, &ps);
}
