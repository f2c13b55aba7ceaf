/*
 * Creates the shared interface fonts at the configured point size, measures the bold one for
 * layout and installs the music font. CreateFonts stops with FALSE at the first interface font
 * that fails, leaving the earlier ones in their globals for DeleteFonts to release. A music font
 * failure is only reported. Code that uses the handles or measurements must run after CreateFonts,
 * and must not use the handles after DeleteFonts.
 */
#include "shell/helpers/fonts.h"
#include <string.h>
#include "shell/helpers/inifile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/musicfont.h"
#include "resource.h"

HFONT g_hfontNormal;
HFONT g_hfontBold;
HFONT g_hfontItalic;
HFONT g_hfontSerifBold;
HFONT g_hfontSmall;
int g_nBaseFontSize = 8;
int g_cxChar;
int g_cyLine;

static const char s_szSourceName[] = "mvinit";

static HFONT MakeFont(int nHeight, int nWeight, BOOL bItalic, BYTE bPitchFamily, LPCSTR pszFace)
{
    LOGFONT lf = {};
    lf.lfHeight = nHeight;
    lf.lfWeight = nWeight;
    lf.lfItalic = (BYTE)bItalic;
    lf.lfPitchAndFamily = bPitchFamily;
    lstrcpyn(lf.lfFaceName, pszFace, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

// reports a font that could not be made; pszFace names it to the user
static BOOL CheckFont(HFONT hfont, LPCSTR pszFace, int nLine)
{
    if (hfont) return TRUE;
    UnexpectedSituation(pszFace, s_szSourceName, nLine);
    return FALSE;
}

static void MeasureBoldFont()
{
    HDC hdc = CreateDC("DISPLAY", NULL, NULL, NULL);
    // Without a display context the measurements keep their previous values.
    if (!hdc) return;
    HGDIOBJ hOld = SelectObject(hdc, g_hfontBold);
    TEXTMETRIC tm;
    if (GetTextMetrics(hdc, &tm)) {
        g_cxChar = tm.tmAveCharWidth;
        g_cyLine = tm.tmHeight + tm.tmExternalLeading;
    }
    // Also covers a failed GetTextMetrics, which would leave the initial 0 as the line height.
    if (g_cyLine < 8) g_cyLine = 8;
    // The bold font must be selected out again, since a font still selected into a DC must not be
    // deleted.
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
}

BOOL CreateFonts()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    g_nBaseFontSize = GetIniInt(NULL, "BaseFontSize", 8, NULL);

    HDC hdc = CreateDC("DISPLAY", NULL, NULL, NULL);
    int nLogPixelsY = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
    if (hdc) DeleteDC(hdc);
    // A negative height asks for the character height without internal leading. At 8 points and 96
    // dpi, 8 * 96 / 72 rounds to 11, so -11; the small font, 2 points less, gets -8.
    int nHeight = -MulDiv(g_nBaseFontSize, nLogPixelsY, 72);
    int nSmallHeight = -MulDiv(g_nBaseFontSize - 2, nLogPixelsY, 72);

    char szSans[LF_FACESIZE], szSerif[LF_FACESIZE], szTiny[64];
    LoadString(hInst, IDS_FONT_SANS, szSans, sizeof szSans);
    LoadString(hInst, IDS_FONT_SERIF, szSerif, sizeof szSerif);
    LoadString(hInst, IDS_TINY_FONT, szTiny, sizeof szTiny);

    const BYTE bSwiss = VARIABLE_PITCH | FF_SWISS;
    g_hfontNormal = MakeFont(nHeight, FW_NORMAL, FALSE, bSwiss, szSans);
    if (!CheckFont(g_hfontNormal, szSans, __LINE__)) return FALSE;
    g_hfontBold = MakeFont(nHeight, FW_SEMIBOLD, FALSE, bSwiss, szSans);
    if (!CheckFont(g_hfontBold, szSans, __LINE__)) return FALSE;
    g_hfontItalic = MakeFont(nHeight, FW_NORMAL, TRUE, bSwiss, szSans);
    if (!CheckFont(g_hfontItalic, szSans, __LINE__)) return FALSE;
    g_hfontSerifBold = MakeFont(nHeight, FW_SEMIBOLD, FALSE, VARIABLE_PITCH | FF_ROMAN, szSerif);
    if (!CheckFont(g_hfontSerifBold, szSerif, __LINE__)) return FALSE;
    g_hfontSmall = MakeFont(nSmallHeight, FW_NORMAL, FALSE, bSwiss, "");
    // szTiny serves only to name the font in the error report; it was not passed to MakeFont.
    if (!CheckFont(g_hfontSmall, szTiny, __LINE__)) return FALSE;

    MeasureBoldFont();
    // the Staff view's symbols: a failure only informs, start-up goes on
    MusicFontResult nResult;
    if (!InstallMusicFont(GetModuleHandle(NULL), &nResult))
        ErrorMsgId(nResult);
    return TRUE;
}

void DeleteFonts()
{
    // Pointers to the globals let the loop clear each handle after deleting it, so a second call,
    // or one after a partly failed CreateFonts, skips the empty ones.
    HFONT* aFonts[] = { &g_hfontNormal, &g_hfontBold, &g_hfontItalic, &g_hfontSerifBold, &g_hfontSmall };
    for (HFONT* phf : aFonts) {
        if (*phf) DeleteObject(*phf);
        *phf = NULL;
    }
    RemoveMusicFont();
}
