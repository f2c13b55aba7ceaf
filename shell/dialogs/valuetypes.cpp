// Typed values in a given context: formatting, parsing and stepping. No window
// calls and no current song; values.cpp binds these to the current song.
#include "shell/dialogs/values.h"
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <ctype.h>
#include "tarvek.h"
#include "shell/dialogs/pitchname.h"

// Turns numeric values into text, text back into values, and moves values by step keys, with the
// song's maps, timebase and time format passed in as a context. Numbers travel in a LONG, and
// 16-bit types are kept zero-extended in it and cast to short where their sign matters. The
// formatter and parser are matched pairs, so a change to one notation needs the same change in the
// other. The context borrows the song's maps and must not outlive them; without a song it points
// to shared static defaults.
ValueContext ValueContextOf(const CSEQ* pSeq, int nTimeFormat)
{
    static CMETERMAP s_meters;      // no song: the default 4/4 and tempo at 120 ticks
    static CTEMPOMAP s_tempos;
    ValueContext ctx;
    if (pSeq) {
        ctx.pMeters = &pSeq->m_meterMap;
        ctx.pTempos = pSeq->m_pTempoMap;
        // FormatValueIn divides by the timebase, so 0 must not get through.
        ctx.nTimebase = pSeq->m_nTimebase ? pSeq->m_nTimebase : 120;
    } else {
        ctx.pMeters = &s_meters;
        ctx.pTempos = &s_tempos;
        ctx.nTimebase = 120;
    }
    ctx.nTimeFormat = nTimeFormat;
    return ctx;
}

// The answer decides how many bytes callers read and write through pValue; a wrong entry would
// touch the memory next to a WORD.
BOOL IsWordValueType(int nType)
{
    switch (nType) {
    case VT_INT: case VT_PITCH: case VT_INTERVAL: case VT_COARSE: case VT_HEX:
    case VT_WORD: case VT_HUNDREDTHS: case VT_FIXED26: case VT_DURATION:
        return TRUE;
    }
    return FALSE;
}

BOOL IsTextValueType(int nType) { return nType == VT_TEXT || nType == VT_MULTILINE; }

static BOOL IsSignedWordType(int nType)
{
    return nType == VT_INT || nType == VT_INTERVAL || nType == VT_COARSE || nType == VT_HUNDREDTHS;
}

static int TimeTypeOf(const ValueContext& ctx, int nType)
{
    if (nType == VT_TIME) return ctx.nTimeFormat ? VT_SMPTE : VT_MBT;
    return nType;
}

// as lstrcpyn: at most cch - 1 characters and the terminator; no source, no change
static void CopyText(LPSTR pszTo, LPCSTR pszFrom, int cch)
{
    if (!pszFrom || cch <= 0) return;
    int i = 0;
    for (; i < cch - 1 && pszFrom[i]; i++)
        pszTo[i] = pszFrom[i];
    pszTo[i] = 0;
}

static void CopyOut(LPSTR pszText, int cchText, const char* psz)
{
    if (cchText <= 0) return;
    CopyText(pszText, psz, cchText);
}

// ---------------------------------------------------------------------------
// Formatting

void FormatTextValue(LPCSTR pszValue, int nType, LPSTR pszText, int cchText)
{
    if (cchText <= 0) return;
    if (!pszValue) pszValue = "";
    int i = 0;
    for (; pszValue[i] && i < cchText - 1; i++)
        pszText[i] = (nType == VT_MULTILINE && pszValue[i] == '\n') ? (char)CH_PILCROW : pszValue[i];
    pszText[i] = 0;
}

BOOL FormatValueIn(const ValueContext& ctx, LONG lValue, int nType, LPSTR pszText, int a, int cchText)
{
    char sz[64];
    nType = TimeTypeOf(ctx, nType);
    WORD w = (WORD)lValue;
    switch (nType) {
    case VT_INT: case VT_INTERVAL: case VT_COARSE:
        snprintf(sz, sizeof sz, "%d", (short)w);
        break;
    case VT_LONG:
        snprintf(sz, sizeof sz, "%ld", (long)lValue);
        break;
    case VT_MBT:
        ctx.pMeters->TICK2MBTSTR(lValue, sz);
        break;
    case VT_SMPTE:
        ctx.pTempos->TICK2HMSFSTR(lValue, sz);
        break;
    case VT_PITCH:
        KeyToNoteName(w & 0xFF, a, sz, w >> 8);
        break;
    case VT_HEX:
        snprintf(sz, sizeof sz, "%x", w);
        break;
    case VT_WORD:
        snprintf(sz, sizeof sz, "%u", w);
        break;
    case VT_HUNDREDTHS: {
        int v = (short)w;       // a minus sign in front: the plain formula gives no text for them
        // -5 / 100 is 0 and would lose its sign, so the sign is written apart: -5 gives "-0.05"
        // and -250 gives "-2.50".
        snprintf(sz, sizeof sz, "%s%d.%02d", v < 0 ? "-" : "", abs(v) / 100, abs(v) % 100);
        break;
    }
    case VT_FIXED26:
        // The low six bits are 64ths and the two bits above them the whole part: 96 is 64 + 32 and
        // gives "1.50".
        snprintf(sz, sizeof sz, "%d.%02d", (w >> 6) & 3, ((w & 63) * 100 + 32) / 64);
        break;
    case VT_DURATION:
        // At a timebase of 120, 90 is shown as "90" and 300 as "2:060".
        if (w < ctx.nTimebase) snprintf(sz, sizeof sz, "%u", w);
        else snprintf(sz, sizeof sz, "%u:%03u", w / ctx.nTimebase, w % ctx.nTimebase);
        break;
    case VT_OFFSET:
        // A sign marks a plain tick count: at a timebase of 120, 30 becomes "+30", while 500 is
        // written as measure:beat:tick. ParseValueIn tells the two forms apart by that sign.
        if (lValue <= 0) snprintf(sz, sizeof sz, "%ld", (long)lValue);
        else if (lValue < ctx.nTimebase) snprintf(sz, sizeof sz, "+%ld", (long)lValue);
        else ctx.pMeters->TICK2MBTSTR(lValue, sz);
        break;
    default:
        return FALSE;
    }
    CopyOut(pszText, cchText, sz);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Parsing

// optional blanks, an optional sign, digits, optional blanks; nothing else
static BOOL ParseDecimal(LPCSTR psz, long long* pll)
{
    while (*psz == ' ') psz++;
    BOOL bNeg = FALSE;
    if (*psz == '-' || *psz == '+') bNeg = *psz++ == '-';
    // An empty text, a lone sign or a blank after the sign stops here.
    if (*psz < '0' || *psz > '9') return FALSE;
    long long v = 0;
    while (*psz >= '0' && *psz <= '9') {
        v = v * 10 + (*psz++ - '0');
        // Tested at each digit, so v cannot overflow however long the text is; 4294967295 still
        // passes, and callers apply their own limits.
        if (v > 0xFFFFFFFFLL) return FALSE;
    }
    while (*psz == ' ') psz++;
    if (*psz) return FALSE;
    *pll = bNeg ? -v : v;
    return TRUE;
}

// Up to two digits of hundredths after the point: one digit counts tens,
// further digits are cut. FALSE when anything but digits follows.
static BOOL ParseHundredthsDigits(LPCSTR psz, int* pn)
{
    int n = 0, nDigits = 0;
    for (; *psz >= '0' && *psz <= '9'; psz++, nDigits++)
        if (nDigits < 2) n = n * 10 + (*psz - '0');
    while (*psz == ' ') psz++;
    if (*psz) return FALSE;
    // "5" becomes 50 and "257" gives 25; no digits at all give 0, so "3." is accepted.
    if (nDigits == 1) n *= 10;
    *pn = n;
    return TRUE;
}

static BOOL ParseHundredths(LPCSTR psz, long long* pll)
{
    while (*psz == ' ') psz++;
    BOOL bNeg = FALSE;
    if (*psz == '-' || *psz == '+') bNeg = *psz++ == '-';
    long long nWhole = 0;
    BOOL bAny = FALSE;
    for (; *psz >= '0' && *psz <= '9'; psz++) {
        nWhole = nWhole * 10 + (*psz - '0');
        if (nWhole > 1000000) return FALSE;
        bAny = TRUE;
    }
    int nFrac = 0;
    if (*psz == '.') {
        if (!ParseHundredthsDigits(psz + 1, &nFrac)) return FALSE;
        // The fraction has been checked by now, so a digit, a blank or the end follows the point.
        // This refuses a point with no digit on either side.
        bAny = bAny || psz[1] >= '0';
    } else {
        while (*psz == ' ') psz++;
        if (*psz) return FALSE;
    }
    if (!bAny) return FALSE;
    long long v = nWhole * 100 + nFrac;
    *pll = bNeg ? -v : v;
    return TRUE;
}

static BOOL ParseFixed26(LPCSTR psz, long long* pll)
{
    int nWhole;
    if (*psz >= '0' && *psz <= '9') nWhole = *psz - '0';
    else if (*psz == '.') nWhole = 0;
    else return FALSE;
    // The fraction is rounded to 64ths, at most 63, so OR can join it to the whole part: "1.50"
    // gives 64 + (50 * 64 + 50) / 100 = 96.
    int nFrac = 0;
    LPCSTR pszPoint = strchr(psz, '.');
    if (pszPoint && !ParseHundredthsDigits(pszPoint + 1, &nFrac)) return FALSE;
    *pll = ((nFrac * 64 + 50) / 100) | (nWhole * 64);
    return TRUE;
}

// measure:beat:tick; blanks and "|" separate as ":" does
static BOOL ParseMbt(const ValueContext& ctx, LPCSTR pszText, LONG* pl)
{
    char sz[VALUE_TEXTMAX];
    CopyText(sz, pszText, sizeof sz);
    char* p = sz;
    while (*p == ' ') p++;
    int n = (int)strlen(p);
    while (n > 0 && p[n - 1] == ' ') p[--n] = 0;
    // Changes the copy, not the caller's text: "2|3 60" becomes "2:3:60".
    for (char* q = p; *q; q++)
        if (*q == ' ' || *q == '|') *q = ':';
    int m, b, t;
    if (!ctx.pMeters->MBTSTR2MBT(p, &m, &b, &t)) return FALSE;
    LONG l = ctx.pMeters->MBT2TICK(m, b, t);
    *pl = l < 0 ? 0 : l;
    return TRUE;
}

static BOOL ParseDuration(const ValueContext& ctx, LPCSTR psz, long long* pll)
{
    char sz[VALUE_TEXTMAX];
    CopyText(sz, psz, sizeof sz);
    // A colon takes precedence over blank, bar and point. Without a separator the number is plain
    // ticks: at a timebase of 120, "2:60" and "300" both give 300.
    char* pSep = strchr(sz, ':');
    for (const char* pszSeps = " |."; !pSep && *pszSeps; pszSeps++)
        pSep = strchr(sz, *pszSeps);
    long long nBeats = 0, nTicks;
    if (pSep) {
        *pSep = 0;
        if (!ParseDecimal(sz, &nBeats) || !ParseDecimal(pSep + 1, &nTicks)) return FALSE;
    } else if (!ParseDecimal(sz, &nTicks)) {
        return FALSE;
    }
    if (nBeats < 0 || nTicks < 0) return FALSE;
    long long v = nBeats * ctx.nTimebase + nTicks;
    if (v > 0xFFFF) return FALSE;   // the value is 16 bits wide
    *pll = v;
    return TRUE;
}

static BOOL ParseHex(LPCSTR psz, long long* pll)
{
    while (*psz == ' ') psz++;
    // At least one digit is required, and a "0x" prefix is refused because the scan stops at the
    // x. "1F" gives 31.
    if (!isxdigit((unsigned char)*psz)) return FALSE;
    long long v = 0;
    for (; isxdigit((unsigned char)*psz); psz++) {
        int d = isdigit((unsigned char)*psz) ? *psz - '0' : (tolower((unsigned char)*psz) - 'a' + 10);
        v = v * 16 + d;
        if (v > 0xFFFF) return FALSE;
    }
    while (*psz == ' ') psz++;
    if (*psz) return FALSE;
    *pll = v;
    return TRUE;
}

// Decimal input stays in 64 bits until the range test, so an oversized number is refused instead
// of wrapping. plValue is written only on success. VT_PITCH hands a to the name parser; the time
// types, VT_LONG, VT_DURATION and VT_HEX ignore both a and b.
BOOL ParseValueIn(const ValueContext& ctx, LPCSTR pszText, int nType, LONG* plValue, int a, int b)
{
    nType = TimeTypeOf(ctx, nType);
    long long v = 0;
    switch (nType) {
    case VT_INT: case VT_INTERVAL: case VT_COARSE:
        // The limits are read as signed here but as WORDs for VT_WORD: a = -1 means -1 here and
        // 65535 there.
        if (!ParseDecimal(pszText, &v) || v < (short)a || v > (short)b) return FALSE;
        break;
    case VT_WORD:
        if (!ParseDecimal(pszText, &v) || v < (WORD)a || v > (WORD)b) return FALSE;
        break;
    case VT_LONG:
        if (!ParseDecimal(pszText, &v) || v < -2147483647LL || v > 2147483647LL) return FALSE;
        break;
    case VT_MBT:
        return ParseMbt(ctx, pszText, plValue);
    case VT_SMPTE: {
        // the first tick of the typed frame, so that the text shows again as typed
        HMSF x;
        if (!ctx.pTempos->HMSFSTR2HMSF(pszText, &x)) return FALSE;
        *plValue = ctx.pTempos->FRAME2TICK(ctx.pTempos->HMSF2FRAME(x), 2);
        return TRUE;
    }
    case VT_OFFSET:
        if (strchr(pszText, '-') || strchr(pszText, '+')) {
            if (!ParseDecimal(pszText, &v) || v < -2147483647LL || v > 2147483647LL) return FALSE;
            break;
        }
        return ParseMbt(ctx, pszText, plValue);
    case VT_PITCH: {
        int nChoice = 0;
        int nKey = ParseNoteName(pszText, TRUE, a, &nChoice);
        if (nKey < 0) return FALSE;
        // The key takes the low byte and the choice the high one, as FormatValueIn expects: key 60
        // with choice 2 becomes 60 + 512 = 572.
        v = nKey + nChoice * 256;
        break;
    }
    case VT_HUNDREDTHS:
        if (!ParseHundredths(pszText, &v) || v < (short)a || v > (short)b) return FALSE;
        break;
    case VT_FIXED26:
        if (!ParseFixed26(pszText, &v) || v < (short)a || v > (short)b) return FALSE;
        break;
    case VT_DURATION:
        if (!ParseDuration(ctx, pszText, &v)) return FALSE;
        break;
    case VT_HEX:
        if (!ParseHex(pszText, &v)) return FALSE;
        break;
    default:
        return FALSE;
    }
    *plValue = IsWordValueType(nType) ? (LONG)(WORD)v : (LONG)v;
    return TRUE;
}

void ParseTextValue(LPCSTR pszText, int nType, LPSTR pszBuf, int cbBuf)
{
    if (cbBuf <= 0) return;
    CopyText(pszBuf, pszText, cbBuf);
    // The BYTE cast is needed because a signed char holding 0xB6 is negative and would not match
    // CH_PILCROW.
    if (nType == VT_MULTILINE)
        for (char* p = pszBuf; *p; p++)
            if ((BYTE)*p == CH_PILCROW) *p = '\n';
}

// ---------------------------------------------------------------------------
// Stepping

static int Down(int v, int a, int s) { return (WORD)(v - a) < s ? a : v - s; }
// Like Down, stops at the limit when less than a full step is left: with b = 127, v = 120 and s =
// 10 the distance is 7, so the result is 127.
static int Up(int v, int b, int s) { return (WORD)(b - v) < s ? b : v + s; }

static BOOL IsStepKey(int ch) { return ch && strchr("+-[](){}", ch) != NULL; }

// Frames back to ticks round up: the nearest tick can fall in the frame before,
// which would show the same text again and leave "+" stuck at low timebases.
static LONG StepSmpte(const ValueContext& ctx, int ch, LONG t)
{
    const CTEMPOMAP* pT = ctx.pTempos;
    LONG f = pT->TICK2FRAME(t);
    HMSF x;
    switch (ch) {
    case '+': return pT->FRAME2TICK(f + 1, 2);
    case '-': return f > pT->m_lFrameOffset ? pT->FRAME2TICK(f - 1, 2) : t;
    case ']':
        pT->FRAME2HMSF(f, &x);
        // Goes to frame 0 of the next second. From second 59 this passes s = 60, so HMSF2FRAME has
        // to carry it.
        x.s++; x.f = 0;
        return pT->FRAME2TICK(pT->HMSF2FRAME(x), 2);
    case '[':
        pT->FRAME2HMSF(f, &x);
        // At second 0 the step does nothing; it does not borrow from the minute.
        if (x.s <= 0) return t;
        x.s--; x.f = 0;
        return pT->FRAME2TICK(pT->HMSF2FRAME(x), 2);
    }
    return t;
}

static LONG StepMbt(const ValueContext& ctx, int ch, int a, int b, LONG t)
{
    // Here a and b are step sizes, not limits. 0 picks the default: one tick for the small step,
    // the neighbouring beat for the large one.
    LONG lSmall = (WORD)a ? (WORD)a : 1, lLarge = (WORD)b;
    switch (ch) {
    case '+': return t + lSmall;
    // A step that would go below 0 is dropped, not shortened: t = 3 with a step of 5 stays 3.
    case '-': return t >= lSmall ? t - lSmall : t;
    case ']': return lLarge ? t + lLarge : ctx.pMeters->TICKNEXTBEAT(t);
    case '[':
        if (!lLarge) return ctx.pMeters->TICKPREVBEAT(t);
        return t >= lLarge ? t - lLarge : t;
    }
    return t;
}

static LONG StepOffset(const ValueContext& ctx, int ch, LONG t)
{
    const LONG lMax = 16777215;
    switch (ch) {
    case '+': return t < lMax ? t + 1 : t;
    case '-': return t > -lMax ? t - 1 : t;
    case ']':
        // Near the start the large step is 10 ticks, further on a beat. With beats of 120 ticks
        // from tick 0, 100 goes to 110, but 115 goes to the next beat. Going down, the change lies
        // one beat higher, at 240.
        if (t + 10 < ctx.pMeters->MBT2TICK(1, 2, 0)) return t + 10;
        return ctx.pMeters->TICKNEXTBEAT(t);
    case '[':
        if (t < ctx.pMeters->MBT2TICK(1, 3, 0)) return t > -lMax ? t - 10 : t;
        return ctx.pMeters->TICKPREVBEAT(t);
    }
    return t;
}

static LONG StepLong(int ch, LONG v)
{
    switch (ch) {
    case '+': return v < 2147483647L ? v + 1 : v;
    case '-': return v > -2147483647L ? v - 1 : v;
    // Compared before adding, because signed overflow is undefined; within 10 of the end the value
    // stays as it is.
    case ']': return v < 2147483637L ? v + 10 : v;
    case '[': return v > -2147483637L ? v - 10 : v;
    }
    return v;
}

static int StepPitch(int ch, int nKey)
{
    switch (ch) {
    case '+': return nKey < 127 ? nKey + 1 : nKey;
    case '-': return nKey > 0 ? nKey - 1 : nKey;
    // An octave that would leave 0 to 127 is not taken, which keeps the note's name: 115 goes to
    // 127, 116 stays.
    case ']': return nKey <= 115 ? nKey + 12 : nKey;
    case '[': return nKey >= 12 ? nKey - 12 : nKey;
    }
    return nKey;
}

// the small and the large step of the 16-bit numeric types
static BOOL WordSteps(int nType, int* pnSmall, int* pnLarge)
{
    switch (nType) {
    case VT_INT: case VT_FIXED26: *pnSmall = 1; *pnLarge = 10; return TRUE;
    case VT_COARSE: *pnSmall = 1; *pnLarge = 100; return TRUE;
    case VT_HEX: *pnSmall = 1; *pnLarge = 16; return TRUE;
    case VT_WORD: *pnSmall = 1; *pnLarge = 10; return TRUE;
    case VT_HUNDREDTHS: *pnSmall = 100; *pnLarge = 1000; return TRUE;
    }
    return FALSE;
}

static int StepWord(const ValueContext& ctx, int ch, int nType, int a, int b, int v)
{
    if (nType == VT_DURATION) {
        // a duration has no range of its own (a and b mean nothing): all of 16 bits
        int nQuarter = ctx.nTimebase / 4;
        // The large step is a quarter of the timebase, 30 at 120, and is cut off at 0 and 65535.
        switch (ch) {
        case '+': return v < 65535 ? v + 1 : v;
        case '-': return v > 0 ? v - 1 : v;
        case ']': return v + nQuarter > 65535 ? 65535 : v + nQuarter;
        case '[': return v - nQuarter < 0 ? 0 : v - nQuarter;
        }
        return v;
    }
    if (nType == VT_INTERVAL) {
        switch (ch) {
        case '+': return Up(v, b, 1);
        case '-': return Down(v, a, 1);
        // An octave is taken whole or not at all: v = 5 with b = 12 stays 5.
        case ']': return b - v >= 12 ? v + 12 : v;
        case '[': return v - a >= 12 ? v - 12 : v;
        }
        return v;
    }
    // There are four step sizes: { } move by 0.01, ( ) by 0.10, and through WordSteps + - by 1.00
    // and [ ] by 10.00.
    if (nType == VT_HUNDREDTHS) {
        switch (ch) {
        case '}': return Up(v, b, 1);
        case '{': return Down(v, a, 1);
        case ')': return Up(v, b, 10);
        case '(': return Down(v, a, 10);
        }
    }
    int nSmall, nLarge;
    if (!WordSteps(nType, &nSmall, &nLarge)) return v;
    switch (ch) {
    case '+': return Up(v, b, nSmall);
    case '-': return Down(v, a, nSmall);
    case ']': return Up(v, b, nLarge);
    case '[': return Down(v, a, nLarge);
    }
    return v;
}

BOOL StepValueIn(const ValueContext& ctx, int ch, int nType, int a, int b, LONG* plValue)
{
    nType = TimeTypeOf(ctx, nType);
    // VT_TIME is numbered above VT_OFFSET, so it must be resolved before this test or it would be
    // refused.
    if (IsTextValueType(nType) || nType > VT_OFFSET || nType < 0 || !IsStepKey(ch)) return FALSE;
    LONG v = *plValue;
    switch (nType) {
    case VT_LONG: v = StepLong(ch, v); break;
    case VT_MBT: v = StepMbt(ctx, ch, a, b, v); break;
    case VT_SMPTE: v = StepSmpte(ctx, ch, v); break;
    case VT_OFFSET: v = StepOffset(ctx, ch, v); break;
    // The mask drops the choice in the high byte, so a stepped pitch is stored with choice 0.
    case VT_PITCH: v = StepPitch(ch, (WORD)v & 0x7F); break;
    default:
        // The limit tests need the sign: a stored 65531 goes in as -5, so a VT_INT with a = -10
        // stops at -10 on [.
        if (IsSignedWordType(nType) || nType == VT_FIXED26)
            v = (WORD)StepWord(ctx, ch, nType, (short)a, (short)b, (short)(WORD)v);
        else
            v = (WORD)StepWord(ctx, ch, nType, (WORD)a, (WORD)b, (WORD)v);
        break;
    }
    *plValue = v;
    return TRUE;
}
