// Drawing helpers: 3-D edges, bitmap buttons, flicker-free text, matching fonts.
#include "orvutil.h"

static void FillPart(HDC hdc, int x, int y, int cx, int cy, HBRUSH hbr)
{
    if (cx <= 0 || cy <= 0) return;
    RECT rc = { x, y, x + cx, y + cy };
    FillRect(hdc, &rc, hbr);
}

// Top and left in hbrTopLeft, bottom and right (with the top-right and bottom-left corners) in hbrBottomRight.
static void Draw3DEdge(HDC hdc, const RECT* prc, HBRUSH hbrTopLeft, HBRUSH hbrBottomRight)
{
    if (!prc) return;
    int cx = prc->right - prc->left, cy = prc->bottom - prc->top;
    if (cx <= 0 || cy <= 0) return;
    FillPart(hdc, prc->left, prc->top, cx - 1, 1, hbrTopLeft);
    FillPart(hdc, prc->left, prc->top, 1, cy - 1, hbrTopLeft);
    FillPart(hdc, prc->left, prc->bottom - 1, cx, 1, hbrBottomRight);
    FillPart(hdc, prc->right - 1, prc->top, 1, cy, hbrBottomRight);
}

void DRAW3DRECTINSET(HDC hdc, const RECT* prc)
{
    Draw3DEdge(hdc, prc, GetSysColorBrush(COLOR_BTNSHADOW), GetSysColorBrush(COLOR_BTNHIGHLIGHT));
}

void DRAW3DRECTOUTSET(HDC hdc, const RECT* prc)
{
    Draw3DEdge(hdc, prc, GetSysColorBrush(COLOR_BTNHIGHLIGHT), GetSysColorBrush(COLOR_BTNSHADOW));
}

BOOL DRAWBITMAPBUTTON(HINSTANCE hInst, LPCSTR pszBitmap, const DRAWITEMSTRUCT* pdis)
{
    if (!pdis || !pdis->hDC) return FALSE;
    HDC hdc = pdis->hDC;
    RECT rc = pdis->rcItem;
    BOOL bPressed = (pdis->itemState & ODS_SELECTED) != 0;
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    if (bPressed) DRAW3DRECTINSET(hdc, &rc);
    else DRAW3DRECTOUTSET(hdc, &rc);

    // greys of a picture with a colour table become the system's 3-D colours
    HBITMAP hbm = pszBitmap ? (HBITMAP)LoadImageA(hInst, pszBitmap, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS) : NULL;
    BITMAP bm;
    if (hbm && GetObjectA(hbm, sizeof bm, &bm)) {
        int x = rc.left + (rc.right - rc.left - bm.bmWidth) / 2;
        int y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2;
        if (bPressed) { x++; y++; }     // the picture sinks with the face
        if (pdis->itemState & ODS_DISABLED) {
            DrawStateA(hdc, NULL, NULL, (LPARAM)hbm, 0, x, y, bm.bmWidth, bm.bmHeight, DST_BITMAP | DSS_DISABLED);
        } else {
            HDC hdcMem = CreateCompatibleDC(hdc);
            if (hdcMem) {
                HGDIOBJ hOld = SelectObject(hdcMem, hbm);
                BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
                SelectObject(hdcMem, hOld);
                DeleteDC(hdcMem);
            }
        }
    }
    if (pdis->itemState & ODS_FOCUS) {
        RECT rcFocus = rc;
        InflateRect(&rcFocus, -3, -3);
        DrawFocusRect(hdc, &rcFocus);
    }
    if (!hbm) return FALSE;
    DeleteObject(hbm);
    return TRUE;
}

// The height of the text laid out in a box cx wide with the format's line rules.
static int TextHeight(HDC hdc, LPCSTR psz, int cch, int cx, UINT uFormat)
{
    RECT rc = { 0, 0, cx, 0 };
    DrawTextA(hdc, psz, cch, &rc, (uFormat & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
    return rc.bottom - rc.top;
}

// Places the text vertically itself: DrawText does so only for single lines.
static int DrawTextPlaced(HDC hdc, const RECT& rcBox, LPCSTR psz, int cch, UINT uFormat)
{
    int cyText = TextHeight(hdc, psz, cch, rcBox.right - rcBox.left, uFormat);
    RECT rc = rcBox;
    int cyBox = rcBox.bottom - rcBox.top;
    if (uFormat & DT_VCENTER) rc.top += (cyBox - cyText) / 2;
    else if (uFormat & DT_BOTTOM) rc.top += cyBox - cyText;
    DrawTextA(hdc, psz, cch, &rc, uFormat & ~(DT_VCENTER | DT_BOTTOM));
    return cyText;
}

int DRAWTEXTNF(HDC hdc, const RECT* prc, LPCSTR psz, int cch, UINT uFormat)
{
    if (!hdc || !prc || !psz) return 0;
    if (uFormat & DT_CALCRECT) {
        RECT rc = *prc;
        return DrawTextA(hdc, psz, cch, &rc, uFormat);
    }
    int cx = prc->right - prc->left, cy = prc->bottom - prc->top;
    if (cx <= 0 || cy <= 0) return 0;
    HBRUSH hbr = (HBRUSH)GetCurrentObject(hdc, OBJ_BRUSH);
    HDC hdcMem = CreateCompatibleDC(hdc);
    HBITMAP hbm = hdcMem ? CreateCompatibleBitmap(hdc, cx, cy) : NULL;
    if (!hbm) {
        // no memory for the off-screen copy: draw in place
        if (hdcMem) DeleteDC(hdcMem);
        FillRect(hdc, prc, hbr);
        return DrawTextPlaced(hdc, *prc, psz, cch, uFormat);
    }
    HGDIOBJ hOldBm = SelectObject(hdcMem, hbm);
    HGDIOBJ hOldFont = SelectObject(hdcMem, GetCurrentObject(hdc, OBJ_FONT));
    SetTextColor(hdcMem, GetTextColor(hdc));
    SetBkColor(hdcMem, GetBkColor(hdc));
    SetBkMode(hdcMem, GetBkMode(hdc));
    RECT rcBox = { 0, 0, cx, cy };
    FillRect(hdcMem, &rcBox, hbr);
    int cyText = DrawTextPlaced(hdcMem, rcBox, psz, cch, uFormat);
    BitBlt(hdc, prc->left, prc->top, cx, cy, hdcMem, 0, 0, SRCCOPY);
    SelectObject(hdcMem, hOldFont);
    SelectObject(hdcMem, hOldBm);
    DeleteObject(hbm);
    DeleteDC(hdcMem);
    return cyText;
}

HFONT CREATEMATCHINGFONT(HDC hdcFrom, HDC hdcTo)
{
    // both contexts are taken to share logical units (a preview maps the printer's),
    // so the font's own description gives the same metrics again; heights taken
    // back from the metrics would be rounded twice and come out a pixel off
    if (!hdcFrom || !hdcTo) return NULL;
    LOGFONTA lf;
    HGDIOBJ hFont = GetCurrentObject(hdcFrom, OBJ_FONT);
    if (!hFont || GetObjectA(hFont, sizeof lf, &lf) != (int)sizeof lf) return NULL;
    TEXTMETRICA tm;
    if (lf.lfHeight == 0 && GetTextMetricsA(hdcFrom, &tm))
        lf.lfHeight = tm.tmHeight;      // the default size: its cell height
    return CreateFontIndirectA(&lf);
}

LONG GETNUMBEROFCOLORS()
{
    HDC hdc = GetDC(NULL);
    if (!hdc) return 2;
    int nBits = GetDeviceCaps(hdc, BITSPIXEL) * GetDeviceCaps(hdc, PLANES);
    ReleaseDC(NULL, hdc);
    if (nBits >= 24) return 16777216;
    if (nBits <= 0) return 2;
    return 1L << nBits;
}
