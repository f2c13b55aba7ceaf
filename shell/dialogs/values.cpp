// Typed values of the current song under the current time format.
#include "shell/dialogs/values.h"
#include <ctype.h>
#include <string.h>
#include "tarvek.h"
#include "shell/helpers/cursong.h"

// Applies the typed-value functions to the current song and the global time format. A call reads a
// WORD or a LONG from the caller's memory as the type demands, works on it as a LONG in a context
// built at that moment, and writes a result back only on success. Texts bypass the context.
int g_timeFormat = 0;

int SetTimeFormat(int nFormat)
{
    int nOld = g_timeFormat;
    g_timeFormat = nFormat;
    return nOld;
}

int GetTimeFormat() { return g_timeFormat; }

ValueContext CurrentValueContext() { return ValueContextOf(g_pSeq, g_timeFormat); }

BOOL FormatValue(const void* pValue, int nType, LPSTR pszText, int a, int cchText)
{
    if (IsTextValueType(nType)) {
        FormatTextValue((LPCSTR)pValue, nType, pszText, cchText);
        return TRUE;
    }
    // Zero-extension is enough even for a negative number: FormatValueIn casts 65535 back to short
    // and shows -1.
    LONG l = IsWordValueType(nType) ? *(const WORD*)pValue : *(const LONG*)pValue;
    return FormatValueIn(CurrentValueContext(), l, nType, pszText, a, cchText);
}

BOOL ParseValue(LPCSTR pszText, int nType, void* pValue, int a, int b)
{
    if (IsTextValueType(nType)) {
        ParseTextValue(pszText, nType, (LPSTR)pValue, b);
        return TRUE;
    }
    LONG l;
    if (!ParseValueIn(CurrentValueContext(), pszText, nType, &l, a, b)) return FALSE;
    if (IsWordValueType(nType)) *(WORD*)pValue = (WORD)l;
    else *(LONG*)pValue = l;
    return TRUE;
}

// Judges single keystrokes only: "1-2" passes character by character for VT_INT and fails later in
// ParseValue.
BOOL IsValueChar(int ch, int nType)
{
    if (IsTextValueType(nType)) return TRUE;
    ch = tolower((unsigned char)ch);
    if (ch >= '0' && ch <= '9') return TRUE;
    if (nType == VT_TIME) nType = g_timeFormat ? VT_SMPTE : VT_MBT;
    const char* pszMore = "";
    switch (nType) {
    case VT_INT: case VT_LONG: case VT_INTERVAL: pszMore = "-+"; break;
    case VT_MBT: case VT_SMPTE: pszMore = ": |."; break;
    case VT_OFFSET: pszMore = ": |.-+"; break;
    case VT_HEX: pszMore = "abcdef"; break;
    case VT_HUNDREDTHS: pszMore = "-+."; break;
    case VT_PITCH: pszMore = "\"b #xabcdefg ?"; break;
    }
    // strchr also finds the terminator, so a ch of 0 has to be excluded first.
    return ch != 0 && strchr(pszMore, ch) != NULL;
}

BOOL StepValue(int ch, int nType, int a, int b, void* pValue)
{
    if (IsTextValueType(nType)) return FALSE;
    BOOL bWord = IsWordValueType(nType);
    LONG l = bWord ? *(WORD*)pValue : *(LONG*)pValue;
    if (!StepValueIn(CurrentValueContext(), ch, nType, a, b, &l)) return FALSE;
    if (bWord) *(WORD*)pValue = (WORD)l;
    else *(LONG*)pValue = l;
    return TRUE;
}
