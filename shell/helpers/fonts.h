// The user-interface fonts and their metrics, made once at start-up.
#pragma once
#include <windows.h>

extern HFONT g_hfontNormal;
extern HFONT g_hfontBold;
extern HFONT g_hfontItalic;
extern HFONT g_hfontSerifBold;
extern HFONT g_hfontSmall;
extern int g_nBaseFontSize;     // points, from BaseFontSize
extern int g_cxChar;            // average width of the bold font
extern int g_cyLine;            // line height of the bold font, at least 8

// FALSE (already reported) when a font cannot be made; the caller adds its own message
BOOL CreateFonts();
void DeleteFonts();
