/*
 * Turns a window placement into a line of five numbers and back, and judges, one direction at a
 * time, whether such a place can be used.
 */
#include "shell/viewbase/placetext.h"
#include <stdio.h>

static BOOL IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

int ParsePlacementValue(LPCSTR pszValue, int* apn[5])
{
    int nTaken = 0;
    const char* p = pszValue ? pszValue : "";
    while (nTaken < 5) {
        while (IsBlank(*p))
            p++;
        if (!*p)
            break;
        BOOL bNegative = *p == '-';
        if (bNegative)
            p++;
        if (*p < '0' || *p > '9')
            break;                      // not a number: the rest is ignored
        long long lValue = 0;
        while (*p >= '0' && *p <= '9') {
            lValue = lValue * 10 + (*p++ - '0');
            // The bound holds for the digits before the sign, so -2147483648, the value of
            // PLACEMENT_SYSDEFAULT, is never read from text.
            if (lValue > 0x7FFFFFFFLL)
                return nTaken;          // no sensible place or size
        }
        if (*p && !IsBlank(*p))
            break;                      // "12x": not a number either
        if (apn[nTaken])
            *apn[nTaken] = (int)(bNegative ? -lValue : lValue);
        // A skipped entry still counts, so later numbers keep their places.
        nTaken++;
    }
    return nTaken;
}

void FormatPlacementValue(LPSTR pszText, int cchText, int nShow, int x, int y, int cx, int cy)
{
    snprintf(pszText, (size_t)cchText, "%d %d %d %d %d", nShow, x, y, cx, cy);
}

// one direction: the size, and the part of [nPos, nPos + nSize) inside [nLow, nHigh)
static BOOL IsSpanSound(int nPos, int nSize, int nLow, int nHigh, int nMin)
{
    if (nSize == PLACEMENT_SYSDEFAULT)
        return TRUE;
    if (nSize < nMin)
        return FALSE;
    if (nPos == PLACEMENT_SYSDEFAULT)
        return TRUE;
    // With nPos -50, nSize 100 and the low edge 0, the start is 0 and the end 50; a least size of
    // 64 refuses it. The end is summed in 64 bits so that a far position cannot wrap.
    long long llStart = nPos > nLow ? nPos : nLow;
    long long llEnd = (long long)nPos + nSize;
    if (llEnd > nHigh)
        llEnd = nHigh;
    return llEnd - llStart >= nMin;
}

BOOL IsPlacementSound(const PlacementArea& area, int x, int y, int cx, int cy)
{
    return IsSpanSound(x, cx, area.left, area.right, area.cxMin)
        && IsSpanSound(y, cy, area.top, area.bottom, area.cyMin);
}
