// The About box's hidden credits: drawn straight on the screen, over every
// window, and taken off again block by block.
#include "app/frame/about.h"
#include <random>
#include <time.h>
#include <vector>
#include "orvutil.h"
#include "resource.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"

static const int s_nGrid = 10;          // blocks across and down
static const int s_nSwaps = 100;
static const DWORD s_dwPollMs = 15;

static BOOL IsLeftButtonDown(void*)
{
    // the physical key of the logical left button
    int vk = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return GetAsyncKeyState(vk) < 0;
}

CreditsEnd g_creditsEnd = { 10000, IsLeftButtonDown, NULL };

namespace {

struct BlockSwap {
    int x1, y1, x2, y2;
};

// The screen's DC and the two bitmaps the display needs, all or nothing.
struct CreditsScreen {
    HDC hdc = NULL, hdcMem = NULL;
    HBITMAP hbmBlock = NULL, hbmBox = NULL;
    int cx = 0, cy = 0;             // the screen
    int cxBlock = 0, cyBlock = 0;
    RECT rcBox = {};

    BOOL Open()
    {
        hdc = CreateDC("DISPLAY", NULL, NULL, NULL);
        if (!hdc)
            return FALSE;
        cx = GetDeviceCaps(hdc, HORZRES);
        cy = GetDeviceCaps(hdc, VERTRES);
        cxBlock = cx / s_nGrid;
        cyBlock = cy / s_nGrid;
        int cxBox = cx * 3 / 4, cyBox = 4 * g_cyLine;
        SetRect(&rcBox, (cx - cxBox) / 2, (cy - cyBox) / 2, (cx - cxBox) / 2 + cxBox, (cy - cyBox) / 2 + cyBox);
        hdcMem = CreateCompatibleDC(hdc);
        hbmBlock = CreateCompatibleBitmap(hdc, cxBlock, cyBlock);
        hbmBox = CreateCompatibleBitmap(hdc, cxBox, cyBox);
        return hdcMem && hbmBlock && hbmBox && cxBlock > 0 && cyBlock > 0 && cyBox > 0;
    }
    ~CreditsScreen()
    {
        if (hdcMem) DeleteDC(hdcMem);
        if (hbmBlock) DeleteObject(hbmBlock);
        if (hbmBox) DeleteObject(hbmBox);
        if (hdc) DeleteDC(hdc);
    }
    // the same swap made twice puts both blocks back
    void Swap(const BlockSwap& s)
    {
        HGDIOBJ hOld = SelectObject(hdcMem, hbmBlock);
        BitBlt(hdcMem, 0, 0, cxBlock, cyBlock, hdc, s.x1, s.y1, SRCCOPY);
        BitBlt(hdc, s.x1, s.y1, cxBlock, cyBlock, hdc, s.x2, s.y2, SRCCOPY);
        BitBlt(hdc, s.x2, s.y2, cxBlock, cyBlock, hdcMem, 0, 0, SRCCOPY);
        SelectObject(hdcMem, hOld);
    }
    // bSave: the box's background to the bitmap, else back to the screen
    void CopyBox(BOOL bSave)
    {
        HGDIOBJ hOld = SelectObject(hdcMem, hbmBox);
        int cxBox = rcBox.right - rcBox.left, cyBox = rcBox.bottom - rcBox.top;
        if (bSave)
            BitBlt(hdcMem, 0, 0, cxBox, cyBox, hdc, rcBox.left, rcBox.top, SRCCOPY);
        else
            BitBlt(hdc, rcBox.left, rcBox.top, cxBox, cyBox, hdcMem, 0, 0, SRCCOPY);
        SelectObject(hdcMem, hOld);
    }
};

std::vector<BlockSwap> ShuffleBlocks(CreditsScreen& scr)
{
    std::minstd_rand rng((unsigned)time(NULL));
    std::vector<BlockSwap> swaps;
    swaps.reserve(s_nSwaps);
    for (int i = 0; i < s_nSwaps; i++) {
        BlockSwap s;
        s.x1 = (int)(rng() % s_nGrid) * scr.cxBlock;
        s.y1 = (int)(rng() % s_nGrid) * scr.cyBlock;
        s.x2 = (int)(rng() % s_nGrid) * scr.cxBlock;
        s.y2 = (int)(rng() % s_nGrid) * scr.cyBlock;
        scr.Swap(s);
        swaps.push_back(s);
    }
    return swaps;
}

int AtLeast2(int n) { return n > 2 ? n : 2; }

// embossed: a shadow, then the text itself up and to the left of it
void DrawCreditsBox(CreditsScreen& scr)
{
    HDC hdc = scr.hdc;
    HGDIOBJ hPenOld = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ hBrushOld = SelectObject(hdc, g_hbrFace ? (HGDIOBJ)g_hbrFace : GetSysColorBrush(COLOR_BTNFACE));
    Rectangle(hdc, scr.rcBox.left + 1, scr.rcBox.top + 1, scr.rcBox.right - 1, scr.rcBox.bottom - 1);
    SelectObject(hdc, hBrushOld);
    SelectObject(hdc, hPenOld);

    char szCredits[256];
    LoadString(GetModuleHandle(NULL), IDS_ABOUT_CREDITS, szCredits, sizeof szCredits);
    HGDIOBJ hFontOld = g_hfontBold ? SelectObject(hdc, g_hfontBold) : NULL;
    int nBkOld = SetBkMode(hdc, TRANSPARENT);
    int nExtraOld = SetTextCharacterExtra(hdc, g_cxChar / 4);
    COLORREF crOld = GetTextColor(hdc);
    RECT rc = scr.rcBox;
    rc.top += g_cyLine;
    BOOL bMono = GETNUMBEROFCOLORS() <= 2;
    if (!bMono) {
        SetTextColor(hdc, GetSysColor(COLOR_BTNSHADOW));
        DrawText(hdc, szCredits, -1, &rc, DT_CENTER | DT_WORDBREAK);
    }
    OffsetRect(&rc, -AtLeast2(g_cxChar / 8), -AtLeast2(g_cyLine / 8));
    SetTextColor(hdc, bMono ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(hdc, szCredits, -1, &rc, DT_CENTER | DT_WORDBREAK);
    SetTextColor(hdc, crOld);
    SetTextCharacterExtra(hdc, nExtraOld);
    SetBkMode(hdc, nBkOld);
    if (hFontOld)
        SelectObject(hdc, hFontOld);
}

// The press that opened the credits is usually still held when they appear:
// only a press after the button was seen up ends them.
void WaitForCreditsEnd(const CreditsEnd& end)
{
    DWORD dwStart = GetTickCount();
    BOOL bSeenUp = FALSE;
    for (;;) {
        BOOL bDown = end.pfnButtonDown && end.pfnButtonDown(end.pv);
        if (bDown && bSeenUp)
            return;
        bSeenUp = bSeenUp || !bDown;
        if (GetTickCount() - dwStart >= end.dwMaxMs)
            return;
        // nothing is dispatched, but the system keeps taking in the mouse
        MSG msg;
        PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE);
        Sleep(s_dwPollMs);
    }
}

} // namespace

BOOL RunCredits(const CreditsEnd& end)
{
    CreditsScreen scr;
    if (!scr.Open())
        return FALSE;
    std::vector<BlockSwap> swaps = ShuffleBlocks(scr);
    scr.CopyBox(TRUE);
    DrawCreditsBox(scr);
    GdiFlush();
    WaitForCreditsEnd(end);
    scr.CopyBox(FALSE);
    for (auto it = swaps.rbegin(); it != swaps.rend(); ++it)
        scr.Swap(*it);
    GdiFlush();
    return TRUE;
}
