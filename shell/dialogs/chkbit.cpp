// "ChkBit": a two-state push button showing a bitmap resource or its text.
#include "shell/dialogs/controls.h"
#include <windowsx.h>
#include <string.h>
#include <string>
#include <vector>

// Implements a button that flips between off and on at each press and shows either its text or a
// picture named by that text. Each window keeps its state and font in its extra bytes, while
// loaded pictures sit in one cache shared by all the buttons. A press stores the new state, posts
// a notification to the parent and repaints at once. Painting reads state, style and enabled flag
// afresh, fills the background, draws the content and puts the frame on top. The class must be
// registered before a button is created.
const char g_szChkBitClass[] = "ChkBit";

// Byte offsets of two pointer-sized slots: 0 and 8 in a 64-bit build, 0 and 4 in a 32-bit one.
// RegisterChkBitClass reserves exactly these two, so a further slot needs a larger cbWndExtra.
enum { CB_STATE = 0, CB_FONT = sizeof(LONG_PTR) };     // window extra
// Longer window text is cut to 64 characters when painted, and that applies to a bitmap name as
// well.
enum { CHKBIT_MAXTEXT = 64 };

static int ChkBitState(HWND hwnd)
{
    return (int)GetWindowLongPtr(hwnd, CB_STATE);
}

static void ChkBitRepaintNow(HWND hwnd)
{
    InvalidateRect(hwnd, NULL, FALSE);      // painting covers the whole client area
    // Paints now instead of when the message queue runs dry, so the button changes under the
    // finger even if the parent's reaction takes long.
    UpdateWindow(hwnd);
}

static void ChkBitNotify(HWND hwnd, int nCode)
{
    // Posted, not sent: the parent reacts only after the mouse handler has finished, and may then
    // destroy the button without harm to it.
    PostMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), nCode), (LPARAM)hwnd);
}

static BOOL ChkBitOnCreate(HWND hwnd, LPCREATESTRUCT)
{
    SetWindowLongPtr(hwnd, CB_STATE, 0);
    SetWindowLongPtr(hwnd, CB_FONT, 0);
    return TRUE;
}

// the loaded pictures, one per name, for the whole run: loading a resource
// for every paint of every button made each view's opening slow
struct ChkBitPicture {
    std::string name;
    // Compared on each lookup; a difference means the cached bitmap still shows an earlier colour
    // scheme.
    COLORREF acr[4];        // the 3-D colours its greys were mapped to
    HBITMAP hbm;
    BITMAP bm;
};

static void Read3dColors(COLORREF* pcr)
{
    static const int s_an[4] = { COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DFACE, COLOR_3DLIGHT };
    for (int i = 0; i < 4; i++)
        pcr[i] = GetSysColor(s_an[i]);
}

// Answers the cached picture, loading it on first use or after a colour change, or NULL when it
// cannot be loaded. The cache keeps ownership of the bitmap. The pointer holds only until the next
// call, since adding an entry may move the vector's contents.
static const ChkBitPicture* ChkBitFindPicture(LPCSTR pszName)
{
    static std::vector<ChkBitPicture> s_a;
    COLORREF acr[4];
    Read3dColors(acr);
    ChkBitPicture* p = NULL;
    for (ChkBitPicture& e : s_a)
        if (e.name == pszName) {
            if (!memcmp(e.acr, acr, sizeof acr))
                return &e;
            p = &e;     // the colours changed: loaded again
            break;
        }
    // greys of a picture with a colour table become the system's 3-D colours
    HBITMAP hbm = (HBITMAP)LoadImage(GetModuleHandle(NULL), pszName, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS);
    BITMAP bm;
    // A failure leaves the cache as it was and is not remembered, so the next paint tries again.
    if (!hbm || !GetObject(hbm, sizeof bm, &bm)) {
        if (hbm) DeleteObject(hbm);
        return NULL;
    }
    // The old bitmap goes only once its replacement is loaded, and the entry is reused so that a
    // name never has two.
    if (p) {
        DeleteObject(p->hbm);
    } else {
        s_a.push_back({ pszName, {}, NULL, {} });
        p = &s_a.back();
    }
    memcpy(p->acr, acr, sizeof acr);
    p->hbm = hbm;
    p->bm = bm;
    return p;
}

// a disabled button's picture: its marks embossed in the 3-D colours, the
// colour of its corner taken for the background
static void ChkBitDrawGreyed(HDC hdc, HDC hdcMem, const BITMAP& bm, int x, int y, int w, int h)
{
    HDC hdcMono = CreateCompatibleDC(hdc);
    HBITMAP hbmMono = hdcMono ? CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, NULL) : NULL;
    // Without the monochrome copy the disabled button shows just its background and frame.
    if (!hbmMono) {
        if (hdcMono) DeleteDC(hdcMono);
        return;
    }
    HGDIOBJ hOldMono = SelectObject(hdcMono, hbmMono);
    // A blit from colour to monochrome turns pixels of the source's background colour into 1 and
    // others into 0. The picture's top left pixel must therefore belong to its background.
    COLORREF crOldBk = SetBkColor(hdcMem, GetPixel(hdcMem, 0, 0));
    BitBlt(hdcMono, 0, 0, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);     // background 1, marks 0
    SetBkColor(hdcMem, crOldBk);
    // A blit from monochrome to colour paints 0 bits in the text colour and 1 bits in the
    // background colour. Black and white make them all zeros and all ones, which the raster
    // operation below relies on.
    COLORREF crOldText = SetTextColor(hdc, RGB(0, 0, 0)), crOldBack = SetBkColor(hdc, RGB(255, 255, 255));
    // Computes ((D ^ P) & S) ^ P: where the source is all ones the destination stays, where it is
    // zero the brush is painted.
    const DWORD ropBrushWhereZero = 0x00B8074A;
    // The highlight goes first, one pixel right and down, then the shadow at the true position. In
    // the other order the highlight would cover part of the marks.
    for (int i = 0; i < 2; i++) {
        HBRUSH hbr = CreateSolidBrush(GetSysColor(i == 0 ? COLOR_3DHILIGHT : COLOR_3DSHADOW));
        HGDIOBJ hOldBrush = SelectObject(hdc, hbr);
        StretchBlt(hdc, x + 1 - i, y + 1 - i, w, h, hdcMono, 0, 0, bm.bmWidth, bm.bmHeight, ropBrushWhereZero);
        SelectObject(hdc, hOldBrush);
        DeleteObject(hbr);
    }
    SetTextColor(hdc, crOldText);
    SetBkColor(hdc, crOldBack);
    SelectObject(hdcMono, hOldMono);
    DeleteObject(hbmMono);
    DeleteDC(hdcMono);
}

static void ChkBitDrawBitmap(HDC hdc, LPCSTR pszName, int cx, int cy, BOOL bEnabled)
{
    const ChkBitPicture* p = ChkBitFindPicture(pszName);
    if (!p)
        return;
    const BITMAP& bm = p->bm;
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (!hdcMem)
        return;
    HGDIOBJ hOld = SelectObject(hdcMem, p->hbm);
    // One side too large is enough to stretch both, without keeping proportions. A 20 x 16 picture
    // in a 24 x 24 button is centred at (2, 4); a 30 x 16 one is squeezed to 24 x 24 and placed at
    // (1, 1).
    BOOL bStretch = bm.bmWidth > cx || bm.bmHeight > cy;
    int x = bStretch ? 1 : (cx - bm.bmWidth) / 2, y = bStretch ? 1 : (cy - bm.bmHeight) / 2;
    int w = bStretch ? cx : bm.bmWidth, h = bStretch ? cy : bm.bmHeight;
    if (!bEnabled)
        ChkBitDrawGreyed(hdc, hdcMem, bm, x, y, w, h);
    else if (bStretch)
        StretchBlt(hdc, x, y, w, h, hdcMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    else
        BitBlt(hdc, x, y, w, h, hdcMem, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before this returns, as it stays in the cache and can be
    // selected into only one DC at a time.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
}

// The null brush keeps the inside untouched, so frames can be laid over content already drawn.
static void DrawHollowRect(HDC hdc, COLORREF cr, int nWidth, int l, int t, int r, int b)
{
    HPEN hpen = CreatePen(PS_SOLID, nWidth, cr);
    HGDIOBJ hOldPen = SelectObject(hdc, hpen);
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, l, t, r, b);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    DeleteObject(hpen);
}

static void ChkBitOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int w = rc.right, h = rc.bottom;
    BOOL bOn = ChkBitState(hwnd) != 0;
    int nText, nBack;
    // Disabled takes precedence over on for the colours; the frame below still shows whether the
    // button is on.
    if (!IsWindowEnabled(hwnd)) {
        nText = COLOR_BTNSHADOW;
        nBack = COLOR_BTNFACE;
    } else if (bOn) {
        nText = COLOR_HIGHLIGHTTEXT;
        nBack = COLOR_HIGHLIGHT;
    } else {
        nText = COLOR_BTNTEXT;
        nBack = COLOR_BTNFACE;
    }
    FillRect(hdc, &rc, GetSysColorBrush(nBack));
    SetTextColor(hdc, GetSysColor(nText));
    SetBkColor(hdc, GetSysColor(nBack));

    char szText[CHKBIT_MAXTEXT + 1];
    int cch = GetWindowText(hwnd, szText, sizeof szText);
    if (GetWindowLong(hwnd, GWL_STYLE) & CHKBIT_TEXT) {
        HGDIOBJ hOldFont = NULL;
        // With no font set, the DC's own default font is used.
        if (HFONT hfont = (HFONT)GetWindowLongPtr(hwnd, CB_FONT))
            hOldFont = SelectObject(hdc, hfont);
        SetBkMode(hdc, TRANSPARENT);
        DrawText(hdc, szText, cch, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (hOldFont)
            SelectObject(hdc, hOldFont);
    } else if (cch) {
        ChkBitDrawBitmap(hdc, szText, w, h, IsWindowEnabled(hwnd));
    }

    // Each pair of rectangles is shifted so that only two sides of each fall inside the window.
    // With w = h = 20, the one from 1 to 21 shows its left and top edges at 1, and the one from -1
    // to 19 its right and bottom edges at 18.
    COLORREF crShadow = GetSysColor(COLOR_BTNSHADOW), crWhite = RGB(255, 255, 255);
    if (bOn) {      // pressed
        DrawHollowRect(hdc, crShadow, 2, 1, 1, w + 1, h + 1);
        DrawHollowRect(hdc, crWhite, 1, -1, -1, w - 1, h - 1);
    } else {        // raised
        DrawHollowRect(hdc, crWhite, 1, 1, 1, w + 1, h + 1);
        DrawHollowRect(hdc, crShadow, 1, -1, -1, w - 1, h - 1);
    }
    // Drawn last, to cover whatever the wide pen left on the outermost pixels.
    DrawHollowRect(hdc, RGB(0, 0, 0), 1, 0, 0, w, h);
    EndPaint(hwnd, &ps);
}

static void ChkBitOnLButtonDown(HWND hwnd, BOOL bDoubleClick, int, int, UINT)
{
    if (bDoubleClick) {
        // the first press of the double click toggled already
        ChkBitNotify(hwnd, BN_DOUBLECLICKED);
        return;
    }
    // Stored before the notification, so a parent that asks with CHKBIT_GETSTATE gets the new
    // state.
    SetWindowLongPtr(hwnd, CB_STATE, !ChkBitState(hwnd));
    ChkBitNotify(hwnd, 0);
    ChkBitRepaintNow(hwnd);
}

static LRESULT ChkBitOnSetState(HWND hwnd, int nState)
{
    // Reduced to 0 or 1 so that any nonzero value counts as on, and setting 5 on a button already
    // on repaints nothing.
    int nNew = nState ? 1 : 0;
    if (nNew != ChkBitState(hwnd)) {
        SetWindowLongPtr(hwnd, CB_STATE, nNew);
        ChkBitRepaintNow(hwnd);
    }
    return 0;
}

static LRESULT CALLBACK ChkBitWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    HANDLE_MSG(hwnd, WM_CREATE, ChkBitOnCreate);
    HANDLE_MSG(hwnd, WM_LBUTTONDOWN, ChkBitOnLButtonDown);
    // The message macro passes TRUE for bDoubleClick here and FALSE for a plain press, which is
    // how one handler tells them apart.
    HANDLE_MSG(hwnd, WM_LBUTTONDBLCLK, ChkBitOnLButtonDown);
    case WM_PAINT: ChkBitOnPaint(hwnd); return 0;
    case CHKBIT_GETSTATE: return ChkBitState(hwnd);
    case CHKBIT_SETSTATE: return ChkBitOnSetState(hwnd, (int)wParam);
    case WM_SETFONT:
        // Only the handle is kept. The sender still owns the font and must keep it alive while the
        // button uses it.
        SetWindowLongPtr(hwnd, CB_FONT, (LONG_PTR)wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, NULL, TRUE);
        return 0;
    case WM_GETFONT: return GetWindowLongPtr(hwnd, CB_FONT);
    case WM_ENABLE: InvalidateRect(hwnd, NULL, TRUE); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterChkBitClass(HINSTANCE hInst)
{
    WNDCLASS wc = {};
    // Without this style the second press of a double click would arrive as a plain press and
    // toggle the button back.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ChkBitWndProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = g_szChkBitClass;
    return RegisterClass(&wc) != 0;
}

// Has nothing to prepare, as pictures are loaded when first painted.
BOOL InitChkBit()
{
    return TRUE;
}
