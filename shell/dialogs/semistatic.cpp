// "SemiStatic": a static text that repaints without flicker and reports clicks.
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "orvutil.h"
#include <windowsx.h>

const char g_szSemiStaticClass[] = "SemiStatic";

enum { SS_FONT = 0 };          // window extra: the font, 0 until set
enum { SEMISTATIC_MAXTEXT = 255 };   // the longest text, the status line's

static HFONT SemiStaticFont(HWND hwnd)
{
    return (HFONT)GetWindowLongPtr(hwnd, SS_FONT);
}

static BOOL SemiStaticOnCreate(HWND hwnd, LPCREATESTRUCT)
{
    // A font for painting before any WM_SETFONT arrives. The control just borrows its font and
    // does not delete it.
    SetWindowLongPtr(hwnd, SS_FONT, (LONG_PTR)g_hfontNormal);
    return TRUE;
}

static void SemiStaticOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HGDIOBJ hOldFont = NULL;
    if (HFONT hfont = SemiStaticFont(hwnd))
        hOldFont = SelectObject(hdc, hfont);
    HGDIOBJ hOldBrush = NULL;
    HWND hwndParent = GetParent(hwnd);
    // The parent chooses colours and brush as it would for a button. In the "OngoingProcess"
    // dialog this ends in DefCtlColor.
    if (HBRUSH hbr = hwndParent ? (HBRUSH)SendMessage(hwndParent, WM_CTLCOLORBTN, (WPARAM)hdc, (LPARAM)hwnd) : NULL)
        hOldBrush = SelectObject(hdc, hbr);
    // Comes after the parent's answer, so that grey wins over the text colour the parent set.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(hdc, GetSysColor(COLOR_BTNSHADOW));

    char szText[SEMISTATIC_MAXTEXT + 1];
    // GetWindowText cuts longer text to 255 characters and the terminator.
    int cch = GetWindowText(hwnd, szText, sizeof szText);
    DWORD dwAlign = GetWindowLong(hwnd, GWL_STYLE) & SEMISTATIC_ALIGNMASK;
    UINT uFormat = (dwAlign == SEMISTATIC_CENTER ? DT_CENTER : dwAlign == SEMISTATIC_RIGHT ? DT_RIGHT : DT_LEFT)
                   | DT_WORDBREAK | DT_VCENTER;
    RECT rc;
    GetClientRect(hwnd, &rc);
    DRAWTEXTNF(hdc, &rc, szText, cch, uFormat);

    if (hOldBrush)
        SelectObject(hdc, hOldBrush);
    // The borrowed font must be out of the device context before EndPaint gives it back.
    if (hOldFont)
        SelectObject(hdc, hOldFont);
    EndPaint(hwnd, &ps);
}

// the sunken frame of WS_BORDER; without it the window has no frame to paint
static void SemiStaticOnNcPaint(HWND hwnd)
{
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER))
        return;
    HDC hdc = GetWindowDC(hwnd);
    RECT rc = { 0, 0, 0, 0 };
    RECT rcWnd;
    // A window DC has its origin at the window's top left corner, so the screen rectangle is
    // reduced to width and height.
    GetWindowRect(hwnd, &rcWnd);
    rc.right = rcWnd.right - rcWnd.left;
    rc.bottom = rcWnd.bottom - rcWnd.top;
    DRAW3DRECTINSET(hdc, &rc);
    ReleaseDC(hwnd, hdc);
}

static void SemiStaticNotify(HWND hwnd, int nCode)
{
    // posted: the parent may destroy the control in its handler
    PostMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), nCode), (LPARAM)hwnd);
}

static LRESULT CALLBACK SemiStaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // HANDLE_MSG turns the handler's TRUE into 0, which lets the creation go on; FALSE would
    // become -1 and stop it.
    HANDLE_MSG(hwnd, WM_CREATE, SemiStaticOnCreate);
    case WM_PAINT: SemiStaticOnPaint(hwnd); return 0;
    case WM_NCPAINT: SemiStaticOnNcPaint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;       // painting fills the whole client area
    // DefWindowProc stores the text and the new text appears with the next WM_PAINT. For the
    // status line that is when ShowOngoingProcess pumps messages right after setting it.
    case WM_SETTEXT: {
        LRESULT lr = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, NULL, FALSE);
        return lr;
    }
    case WM_ENABLE: InvalidateRect(hwnd, NULL, FALSE); return 0;
    case WM_SETFONT:
        SetWindowLongPtr(hwnd, SS_FONT, (LONG_PTR)wParam);
        // The low word of lParam is the sender's redraw flag; with FALSE the new font shows at the
        // next repaint.
        if (LOWORD(lParam))
            InvalidateRect(hwnd, NULL, FALSE);
        return 0;
    case WM_GETFONT: return GetWindowLongPtr(hwnd, SS_FONT);
    case WM_LBUTTONDOWN: SemiStaticNotify(hwnd, 0); return 0;
    // The first press of a double click has already been reported with code 0, so the parent gets
    // both notifications.
    case WM_LBUTTONDBLCLK: SemiStaticNotify(hwnd, BN_DOUBLECLICKED); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterSemiStaticClass(HINSTANCE hInst)
{
    WNDCLASS wc = {};
    // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive. CS_HREDRAW repaints everything when the
    // width changes, since wrapping and alignment depend on it.
    wc.style = CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = SemiStaticWndProc;
    // Room for the font at offset SS_FONT; Get/SetWindowLongPtr fail without it.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = g_szSemiStaticClass;
    return RegisterClass(&wc) != 0;
}

BOOL InitSemiStatic()
{
    return TRUE;
}

BOOL RegisterControlClasses(HINSTANCE hInst)
{
    // Stops at the first failure, leaving the classes after it unregistered. Registering a class
    // twice for one instance fails too, so call this once.
    return RegisterSemiStaticClass(hInst) && RegisterChkBitClass(hInst) && RegisterSpinCtrlClass(hInst);
}
