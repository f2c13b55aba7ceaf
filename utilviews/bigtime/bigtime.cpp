// The Big Time view. Its settings live in [Big Time] of the INI file and are
// read at every opening; the digits are drawn off-screen and copied in one
// piece so that they do not flicker during playback.
#include "utilviews/bigtime/bigtime.h"
#include <commdlg.h>
#include <stdio.h>
#include "tarvek.h"
#include "resource.h"
#include "res_bigtime.h"
#include "core/song.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/classrows.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"

// Shows the song's current position as large digits in an MDI child window, either as measure,
// beat and tick or as SMPTE time. Opening reads the settings, builds the font and the window size
// that fits it, and then creates the window, because each step needs the result of the one before.
// Painting fetches the position from g_pSeq itself, so a song-change message only has to
// invalidate the window. The file-level statics serve a single window; mouse clicks change them
// and write them back to the INI file.
static const char s_szPlacement[] = "Big Time";
static const char s_szSection[] = "Big Time";
// Sample text whose extent sets the window size, so the size does not depend on the position being
// shown.
static const char s_szWidest[] = "10000:99:000";

HWND g_hwndBigTime;
HFONT g_hFontBigTime;
static char s_szFace[LF_FACESIZE] = "Arial";
static int s_nSize = 30;
static COLORREF s_crText = RGB(255, 0, 0);
static BOOL s_bSmpte;
// Outer window size, frame and caption included, as last computed by MeasureBigTimeFont.
static int s_cxFit, s_cyFit;
static BOOL s_bMinimized;
// Measure and beat last drawn in the minimised display, or -1 before the first such drawing.
static int s_nIconMeasure = -1, s_nIconBeat = -1;

HWND GetBigTimeViewWnd() { return g_hwndBigTime; }

void FormatBigTime(LONG lNow, BOOL bSmpte, LPSTR pszText, int cchText)
{
    if (cchText <= 0)
        return;
    // Terminated up front, so the caller has a valid empty string even if the formatter writes
    // nothing.
    pszText[0] = 0;
    FormatValue(&lNow, bSmpte ? VT_SMPTE : VT_MBT, pszText, 0, cchText);
}

static LONG CurrentNow() { return g_pSeq ? g_pSeq->m_lNow : 0; }

static void ReadBigTimeSettings()
{
    GetIniString(s_szSection, "FontName", "Arial", s_szFace, sizeof s_szFace, NULL);
    s_nSize = GetIniInt(s_szSection, "FontSize", 30, NULL);
    // A height of zero would let GDI pick its own default, and a negative size would flip the sign
    // of lfHeight and so its meaning.
    if (s_nSize <= 0)
        s_nSize = 30;
    char sz[16];
    GetIniString(s_szSection, "FontColor", "255", sz, sizeof sz, NULL);
    // The value is a decimal COLORREF with red in the low byte: 255 is pure red, 65280 pure green.
    // The mask clears the high byte, which GDI reads as a colour type and not as part of the
    // colour.
    s_crText = (COLORREF)strtoul(sz, NULL, 10) & 0xFFFFFF;
    s_bSmpte = GetIniInt(s_szSection, "SMPTE", 0, NULL) != 0;
}

static HFONT MakeBigTimeFont(HDC hdc)
{
    LOGFONT lf = {};
    // A negative height asks for the character height without internal leading. 30 points at 96
    // dpi gives -40.
    lf.lfHeight = -MulDiv(s_nSize, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    lf.lfWeight = 900;
    lf.lfCharSet = ANSI_CHARSET;
    lstrcpyn(lf.lfFaceName, s_szFace, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

// Rebuilds the font from s_szFace and s_nSize and refreshes the fitted size. The old font can be
// deleted here because the drawing functions deselect it when they finish.
void MeasureBigTimeFont(BOOL bResize, HWND hwnd)
{
    if (g_hFontBigTime)
        DeleteObject(g_hFontBigTime);
    // At opening there is no view window yet, so the frame supplies the DC. If both are NULL,
    // GetDC returns the screen DC, and ReleaseDC gets the same handle either way.
    HWND hwndDC = g_hwndFrame ? g_hwndFrame : hwnd;
    HDC hdc = GetDC(hwndDC);
    g_hFontBigTime = MakeBigTimeFont(hdc);
    if (!g_hFontBigTime) {
        // The fallback replaces the statics, so the font dialog later starts from it, but the INI
        // file keeps the user's choice.
        s_nSize = 8;
        if (!LoadString(GetModuleHandle(NULL), IDS_BIGTIME_FALLBACKFONT, s_szFace, sizeof s_szFace))
            lstrcpy(s_szFace, "MS Sans Serif");
        g_hFontBigTime = MakeBigTimeFont(hdc);
    }
    HGDIOBJ hOld = SelectObject(hdc, g_hFontBigTime ? (HGDIOBJ)g_hFontBigTime : GetStockObject(SYSTEM_FONT));
    SIZE size = {};
    GetTextExtentPoint32(hdc, s_szWidest, lstrlen(s_szWidest), &size);
    SelectObject(hdc, hOld);
    ReleaseDC(hwndDC, hdc);
    // Two frame widths cover the borders and the third is slack: with a frame of 4 and text 400
    // wide, the window becomes 412 wide.
    s_cxFit = 3 * GetSystemMetrics(SM_CXFRAME) + size.cx;
    s_cyFit = 3 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + size.cy;
    if (bResize && hwnd) {
        InvalidateRect(hwnd, NULL, TRUE);
        // A maximised window keeps its size and is only repainted with the new font.
        if (!IsZoomed(hwnd))
            SetWindowPos(hwnd, NULL, 0, 0, s_cxFit, s_cyFit, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
}

BOOL OpenBigTimeView()
{
    // g_hwndBigTime is set in WM_CREATE and cleared in WM_DESTROY, so a second call creates
    // nothing while the view exists.
    if (g_hwndBigTime)
        return TRUE;
    ReadBigTimeSettings();
    MeasureBigTimeFont(FALSE, NULL);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "BIGDIG.1";
    mcs.szTitle = GetMenuItemText(IDM_VIEW_BIGTIME);
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = CW_USEDEFAULT;
    mcs.cx = s_cxFit;
    mcs.cy = s_cyFit;
    return CreateViewWindow(s_szPlacement, &mcs) != NULL;
}

// the minimised display: measure and beat in the UI font on white
static void DrawBigTimeIcon(HDC hdc, const RECT& rc)
{
    // Without a song the display reads as measure 1, beat 1.
    int nMeasure = 1, nBeat = 1, nTick = 0;
    if (g_pSeq)
        g_pSeq->m_meterMap.TICK2MBT(CurrentNow(), &nMeasure, &nBeat, &nTick);
    // Remembered so that HINT_NOW can tell whether the visible text would change.
    s_nIconMeasure = nMeasure;
    s_nIconBeat = nBeat;
    // The null brush leaves only the outline; the opaque text call below fills the inside, one
    // pixel in from each edge.
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(hdc, hOldBrush);
    RECT rcIn = rc;
    InflateRect(&rcIn, -1, -1);
    char szFormat[16], sz[32];
    if (!LoadString(GetModuleHandle(NULL), IDS_BIGTIME_ICONTEXT, szFormat, sizeof szFormat))
        lstrcpy(szFormat, "%d:%d");
    snprintf(sz, sizeof sz, szFormat, nMeasure, nBeat);
    HGDIOBJ hOldFont = SelectObject(hdc, g_hfontNormal ? (HGDIOBJ)g_hfontNormal : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkColor(hdc, RGB(255, 255, 255));
    SetTextAlign(hdc, TA_CENTER | TA_TOP);
    SIZE size = {};
    GetTextExtentPoint32(hdc, sz, lstrlen(sz), &size);
    ExtTextOut(hdc, (rcIn.left + rcIn.right) / 2, (rcIn.top + rcIn.bottom - size.cy) / 2,
               ETO_OPAQUE | ETO_CLIPPED, &rcIn, sz, lstrlen(sz), NULL);
    SelectObject(hdc, hOldFont);
}

// the digits over the whole client area: red (or the chosen colour) on
// black, black on white
static void DrawBigTimeDigits(HDC hdc, const RECT& rc)
{
    char sz[VALUE_TEXTMAX];
    FormatBigTime(CurrentNow(), s_bSmpte, sz, sizeof sz);
    HGDIOBJ hOldFont = SelectObject(hdc, g_hFontBigTime ? (HGDIOBJ)g_hFontBigTime : GetStockObject(SYSTEM_FONT));
    SetTextColor(hdc, s_crText);
    SetBkColor(hdc, s_crText == RGB(0, 0, 0) ? RGB(255, 255, 255) : RGB(0, 0, 0));
    SetTextAlign(hdc, TA_CENTER | TA_TOP);
    SIZE size = {};
    GetTextExtentPoint32(hdc, sz, lstrlen(sz), &size);
    // ETO_OPAQUE fills all of rc along with the text, which is why WM_ERASEBKGND can do nothing.
    ExtTextOut(hdc, (rc.left + rc.right) / 2, (rc.top + rc.bottom - size.cy) / 2, ETO_OPAQUE, &rc, sz,
               lstrlen(sz), NULL);
    SelectObject(hdc, hOldFont);
}

static void BigTimeDraw(HWND hwnd, HDC hdc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (s_bMinimized || IsIconic(hwnd))
        DrawBigTimeIcon(hdc, rc);
    else
        DrawBigTimeDigits(hdc, rc);
}

static void BigTimePaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // An empty client area gets neither bitmap nor drawing, but BeginPaint and EndPaint still run
    // to validate the update region.
    HDC hdcMem = rc.right > 0 && rc.bottom > 0 ? CreateCompatibleDC(hdc) : NULL;
    HBITMAP hbm = hdcMem ? CreateCompatibleBitmap(hdc, rc.right, rc.bottom) : NULL;
    if (hbm) {
        HGDIOBJ hOld = SelectObject(hdcMem, hbm);
        BigTimeDraw(hwnd, hdcMem);
        BitBlt(hdc, 0, 0, rc.right, rc.bottom, hdcMem, 0, 0, SRCCOPY);
        // The bitmap must leave the DC before it is deleted, since GDI does not delete a selected
        // bitmap.
        SelectObject(hdcMem, hOld);
        DeleteObject(hbm);
    } else if (rc.right > 0 && rc.bottom > 0) {
        BigTimeDraw(hwnd, hdc);     // no memory for the bitmap: straight on screen
    }
    if (hdcMem)
        DeleteDC(hdcMem);
    EndPaint(hwnd, &ps);
}

static void BigTimeToggleSmpte(HWND hwnd)
{
    s_bSmpte = !s_bSmpte;
    WriteIniInt(s_szSection, "SMPTE", s_bSmpte ? 1 : 0, NULL);
    InvalidateRect(hwnd, NULL, TRUE);
}

static void BigTimeChooseFont(HWND hwnd)
{
    LOGFONT lf = {};
    HDC hdc = GetDC(hwnd);
    // Same formula as MakeBigTimeFont, so the dialog opens at the size in use.
    lf.lfHeight = -MulDiv(s_nSize, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    ReleaseDC(hwnd, hdc);
    lf.lfWeight = 900;
    lf.lfCharSet = ANSI_CHARSET;
    lstrcpyn(lf.lfFaceName, s_szFace, LF_FACESIZE);
    CHOOSEFONT cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = hwnd;
    cf.lpLogFont = &lf;
    cf.rgbColors = s_crText;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_ANSIONLY | CF_NOVECTORFONTS
               | CF_LIMITSIZE | CF_FORCEFONTEXIST;
    cf.nSizeMin = 18;
    cf.nSizeMax = 96;
    cf.nFontType = SCREEN_FONTTYPE;
    // Cancelling leaves the font, the colour and the INI file as they were.
    if (!ChooseFont(&cf))
        return;
    lstrcpyn(s_szFace, lf.lfFaceName, sizeof s_szFace);
    // iPointSize is in tenths of a point: 360 becomes 36.
    s_nSize = cf.iPointSize / 10;
    s_crText = cf.rgbColors & 0xFFFFFF;
    char sz[16];
    WriteIniString(s_szSection, "FontName", s_szFace, NULL);
    WriteIniInt(s_szSection, "FontSize", s_nSize, NULL);
    // Written in decimal because ReadBigTimeSettings parses base 10; pure blue is stored as
    // 16711680.
    snprintf(sz, sizeof sz, "%ld", (long)s_crText);
    WriteIniString(s_szSection, "FontColor", sz, NULL);
    MeasureBigTimeFont(TRUE, hwnd);
}

static void BigTimeOnSongChanged(HWND hwnd, int nHint, LPARAM lValue)
{
    switch (nHint) {
    // These changes can alter the text for an unchanged position, so they repaint without
    // comparing.
    case HINT_TEMPO: case HINT_METER: case HINT_TIMEBASE:
        InvalidateRect(hwnd, NULL, FALSE);
        break;
    case HINT_NOW:
        // The minimised display shows no ticks, so a move within the same beat is skipped: with
        // 5:2 drawn, another tick in 5:2 does nothing and 5:3 repaints.
        if (s_bMinimized && g_pSeq) {
            int nMeasure, nBeat, nTick;
            g_pSeq->m_meterMap.TICK2MBT((LONG)lValue, &nMeasure, &nBeat, &nTick);
            if (nMeasure == s_nIconMeasure && nBeat == s_nIconBeat)
                break;
        }
        InvalidateRect(hwnd, NULL, FALSE);
        break;
    }
}

LRESULT CALLBACK BigTimeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        g_hwndBigTime = hwnd;
        s_bMinimized = FALSE;
        s_nIconMeasure = s_nIconBeat = -1;
        break;
    case WM_DESTROY:
        if (g_hFontBigTime)
            DeleteObject(g_hFontBigTime);
        // Cleared so that MeasureBigTimeFont does not delete the same handle again at the next
        // opening.
        g_hFontBigTime = NULL;
        SaveViewPlacement(hwnd, s_szPlacement);
        g_hwndBigTime = NULL;
        break;
    case WM_SIZE:
        s_bMinimized = wParam == SIZE_MINIMIZED;
        break;
    case WM_ERASEBKGND:
        return 1;       // the paint covers every pixel
    case WM_PAINT:
        BigTimePaint(hwnd);
        return 0;
    case WM_PRINTCLIENT:
        // Draws straight into the caller's DC, without the off-screen bitmap.
        BigTimeDraw(hwnd, (HDC)wParam);
        return 0;
    case WM_LBUTTONDOWN:
        BigTimeToggleSmpte(hwnd);
        return 0;
    case WM_RBUTTONDOWN:
        BigTimeChooseFont(hwnd);
        return 0;
    case WMU_SONGCHANGED:
        BigTimeOnSongChanged(hwnd, (int)wParam, lParam);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return IDM_VIEW_BIGTIME;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterBigTimeViewClass(HINSTANCE hInst)
{
    // The class name must match the one OpenBigTimeView puts in szClass. The redraw styles repaint
    // the whole client area on resizing, which keeps the text centred.
    static const ClassRow s_aRows[] = {
        { "BIGDIG.1", CS_BYTEALIGNWINDOW | CS_HREDRAW | CS_VREDRAW, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_NONE,
          BigTimeWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}
