// Typed values: one type code decides how a value is shown, typed, parsed,
// range-checked and stepped by the keys + - [ ] ( ) { }. No window calls here:
// valuetypes.cpp works in a given context, values.cpp in the current song's;
// the prompt and the in-place editor are in valueedit.cpp.
#pragma once
#include "orvtypes.h"

class CSEQ;
class CMETERMAP;
class CTEMPOMAP;

// ValueType codes (15 to 17 are dialog-field kinds, not value types)
enum ValueType {
    VT_TEXT = 0, VT_INT = 1, VT_LONG = 2, VT_MBT = 3, VT_SMPTE = 4, VT_PITCH = 5,
    VT_INTERVAL = 6, VT_COARSE = 7, VT_HEX = 8, VT_WORD = 9, VT_HUNDREDTHS = 10,
    VT_FIXED26 = 11, VT_DURATION = 12, VT_OFFSET = 13, VT_TIME = 14, VT_MULTILINE = 18
};

enum { VALUE_TEXTMAX = 65 };        // a formatted value and its terminator fit
enum { CH_PILCROW = 0xB6 };         // a line feed as shown in one-line edits

// What the time types need: the song's maps and timebase and the time format.
struct ValueContext {
    const CMETERMAP* pMeters;
    const CTEMPOMAP* pTempos;
    int nTimebase;
    int nTimeFormat;                // 0 measure:beat:tick, else SMPTE
};
// the context of a song (NULL: default maps at 120 ticks) under a time format
ValueContext ValueContextOf(const CSEQ* pSeq, int nTimeFormat);
// the current song and g_timeFormat
ValueContext CurrentValueContext();

extern int g_timeFormat;
int SetTimeFormat(int nFormat);     // answers the previous format
int GetTimeFormat();

// pValue: a WORD for the 16-bit types, a LONG for the 32-bit ones, the
// caller's text buffer itself for texts (0, 18; b is its size).
BOOL IsWordValueType(int nType);
BOOL IsTextValueType(int nType);

// FALSE for the field kinds 15 to 17 and unknown codes (text untouched).
// cchText bounds the output, texts included.
BOOL FormatValue(const void* pValue, int nType, LPSTR pszText, int a, int cchText = VALUE_TEXTMAX);
BOOL ParseValue(LPCSTR pszText, int nType, void* pValue, int a, int b);
BOOL IsValueChar(int ch, int nType);
// TRUE when ch is a step key for the type, whether or not the value changed
BOOL StepValue(int ch, int nType, int a, int b, void* pValue);

// The same on a numeric value held in a LONG (16-bit types zero-extended);
// texts are not handled here.
BOOL FormatValueIn(const ValueContext& ctx, LONG lValue, int nType, LPSTR pszText, int a,
                   int cchText = VALUE_TEXTMAX);
BOOL ParseValueIn(const ValueContext& ctx, LPCSTR pszText, int nType, LONG* plValue, int a, int b);
BOOL StepValueIn(const ValueContext& ctx, int ch, int nType, int a, int b, LONG* plValue);

// Texts: format (line feeds to pilcrows for 18) and parse (at most cbBuf - 1
// characters, pilcrows back to line feeds for 18).
void FormatTextValue(LPCSTR pszValue, int nType, LPSTR pszText, int cchText);
void ParseTextValue(LPCSTR pszText, int nType, LPSTR pszBuf, int cbBuf);

#ifdef _WIN32
// The one-value prompt and the in-place cell editor (valueedit.cpp).
// pszTitle and pszPrompt may be string ids (MAKEINTRESOURCE).
BOOL PromptValue(HWND hwndOwner, LPCSTR pszTitle, LPCSTR pszPrompt, void* pValue, int nType,
                 int a, int b, UINT nHelpContext);
BOOL PromptValueSimple(HWND hwndOwner, UINT idTitle, UINT idPrompt, void* pValue, int nType,
                       int a, int b, UINT nHelpContext);
BOOL InPlaceEdit(HWND hwndParent, HFONT hfont, int nLeft, int nTop, int nWidth, int nHeight,
                 int nType, void* pValue, int a, int b, DWORD dwExtraStyle, int chFirst,
                 int* pnEndKey);
#endif
