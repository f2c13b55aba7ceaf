// The status line at the bottom of the frame, its escape mode for long
// operations, and the full-window child that takes the frame's place.
#pragma once
#include <windows.h>
#include "shell/helpers/services.h"      // MsgLine, g_bEndFullWindowChild

extern BOOL g_bEscapeMode;
extern BOOL g_bEscapeSteady;
extern int g_nEscapeBlink;          // 0 to 4; 0 draws the text invisible
extern BOOL g_bFullWindowChild;

enum { MSGLINE_CCH = 256 };         // the text buffer, with its terminator

// SemiStatic alignment bits of the status line
enum { MSGLINE_LEFT = 0, MSGLINE_CENTRE = 1, MSGLINE_RIGHT = 2, MSGLINE_ALIGNMASK = 0x000F };

// Window-free: formats into a buffer of cch characters, cutting what does not fit.
void FormatMsgLineV(LPSTR pszBuf, int cch, LPCSTR pszFormat, va_list args);

void BeginEscapeMode();
void EndEscapeMode();
BOOL IsEscapeMode();
void SetEscapeText(LPCSTR pszText);
void SetEscapeTextSteady();
BOOL CheckEscape();

// Window-free: the blink phase after one timer tick; *pbRedraw says whether the line must repaint.
int NextEscapeBlink(int nPhase, BOOL bSteady, BOOL* pbRedraw);

