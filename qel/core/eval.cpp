// The evaluator: atoms are variables or literals; a list is split in place on
// a private copy and handed to the built-in named by its first item.
#include "qel/core/qelcore.h"
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// the machine stack a run may use before "Code stack overflow"
static const size_t s_cbStackLimit = 384 * 1024;

static BOOL IsCutSpace(char c)
{
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 would be
    // where char is signed.
    return isspace((unsigned char)c) || c == '\t' || c == '\n' || c == '\r';
}

// QelEval calls this on entry, so a cancel takes effect at the next atom or list and unwinds as an
// ordinary QELE_CANCEL throw. g_pQelRun is tested because it is NULL between runs.
void QelCheckCancel()
{
    QelHost* pHost = QelCurrentHost();
    if ((g_pQelRun && g_pQelRun->bCancel) || pHost->EscapePressed()) {
        pHost->CancelBox();
        QelThrow(QELE_CANCEL, NULL);
    }
}

// Separators are overwritten with zeros, then each start of a non-zero stretch becomes an item.
// "(add 1 (mul 2 3))" gives "add", "1" and "(mul 2 3)": the inner list keeps its blanks and
// parentheses because they lie at depth 2. The items point into pszCopy and live only as long as
// it does.
int QelSplitList(char* pszCopy, LPCSTR pszText, QelItem** apItems)
{
    int nDepth = 0;
    BOOL bQuoted = FALSE;
    char* p = pszCopy;
    char* pEnd = NULL;
    for (; *p; p++) {
        char c = *p;
        // The quotes stay in the text, since QelParseLiteral knows a string by its opening quote.
        // Between them, blanks, parentheses and semicolons are plain characters.
        if (c == '"') {
            bQuoted = !bQuoted;
            continue;
        }
        if (bQuoted)
            continue;
        if (c == '(') {
            if (nDepth++ == 0) *p = 0;
        } else if (c == ')') {
            if (nDepth-- == 1) *p = 0;
        } else if (c == ';') {
            *p = 0;
            if (p[1]) p[1] = 0;
            // A semicolon ends the split at whatever depth it stands; pEnd keeps the text after it
            // out of the item scan.
            pEnd = p;
            break;
        } else if (nDepth <= 1 && IsCutSpace(c)) {
            *p = 0;
        }
    }
    if (!pEnd)
        pEnd = p;
    // Tested before the depth, because an open quote hides the parentheses after it and makes
    // nDepth meaningless.
    if (bQuoted)
        QelThrow(QELE_QUOTE, pszText);
    if (nDepth != 0)
        QelThrow(QELE_PARENS, pszText);
    int n = 0;
    for (char* q = pszCopy; q < pEnd; q++) {
        // A run of several blanks yields no empty items, and the test for the first character
        // keeps q[-1] inside the buffer.
        if (*q && (q == pszCopy || !q[-1])) {
            // The array has QEL_MAXITEMS + 1 slots; stopping here leaves the last one for the
            // closing NULL.
            if (n == QEL_MAXITEMS)
                QelThrow(QELE_COMPLEX, pszText);
            apItems[n++] = q;
        }
    }
    apItems[n] = NULL;
    return n;
}

// QelEval comes here only after the variable lookup has missed. The value's type follows from the
// spelling and from whether the number fits 16 bits.
QelValue QelParseLiteral(LPCSTR pszAtom)
{
    size_t cch = strlen(pszAtom);
    char c = pszAtom[0];
    if (c == '"') {
        LPCSTR pClose = strchr(pszAtom + 1, '"');
        if (!pClose)
            QelThrow(QELE_SYNTAX, pszAtom);
        // For "ab" in quotes the closing quote is at index 3, so 3 - 0 - 1 = 2 characters are
        // copied.
        return QelMakeString(QelStrDupN(pszAtom + 1, (size_t)(pClose - pszAtom - 1)));
    }
    if (c == '0' && (pszAtom[1] == 'x' || pszAtom[1] == 'X')) {
        if (cch > 19)
            QelThrow(QELE_SYNTAX, pszAtom);
        DWORD dw = 0;
        for (LPCSTR p = pszAtom + 2; *p; p++) {
            int d;
            if (*p >= '0' && *p <= '9') d = *p - '0';
            else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
            else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
            else QelThrow(QELE_SYNTAX, pszAtom);
            dw = dw * 16 + (DWORD)d;
        }
        // 0xFFFF is still a word; 0x10000 is the first dword.
        return QelMakeValue(dw >> 16 ? QELV_DWORD : QELV_WORD, dw);
    }
    if (isdigit((unsigned char)c) || c == '-') {
        if (cch > 19)
            QelThrow(QELE_SYNTAX, pszAtom);
        // a decimal conversion that stops at the first non-digit, kept in 32 bits
        LPCSTR p = pszAtom;
        BOOL bMinus = *p == '-';
        if (bMinus) p++;
        DWORD dw = 0;
        for (; *p >= '0' && *p <= '9'; p++)
            dw = dw * 10 + (DWORD)(*p - '0');
        if (bMinus)
            dw = 0u - dw;
        // The width test sees the value after negation: 5 is a word and 70000 a dword, but -5 is
        // 0xFFFFFFFB, whose high half is set, so it becomes a long.
        WORD wType = dw >> 16 ? (bMinus ? QELV_LONG : QELV_DWORD) : (bMinus ? QELV_INT : QELV_WORD);
        return QelMakeValue(wType, dw);
    }
    // The character is sign-extended to 16 bits and the high half stays zero: 'A' gives 65, byte
    // 0x80 gives 0xFF80, which reads as -128.
    if (c == '\'' && cch >= 3 && pszAtom[2] == '\'')
        return QelMakeValue(QELV_INT, (DWORD)(WORD)(short)(signed char)pszAtom[1]);
    QelThrow(QELE_SYNTAX, pszAtom);
}

namespace {
// one evaluation frame, given back on every way out
class CFrameGuard {
public:
    explicit CFrameGuard(QelFrame* pFrame) : m_pFrame(pFrame) {}
    // Runs on a normal return and while a QelThrow unwinds, so nDepth stays in step with the
    // frames in use. Item pointers die here with the copy.
    ~CFrameGuard()
    {
        QelFree(m_pFrame->pszCopy);
        m_pFrame->pszCopy = NULL;
        g_pQelRun->nDepth--;
    }
private:
    QelFrame* m_pFrame;
};
}

QelValue QelEval(LPCSTR pszText, QelScope* pScope)
{
    QelCheckCancel();
    char cHere;
    // The address of a local shows how far the machine stack has grown downward from pStackBase.
    // This bounds native recursion; nDepth below separately counts list frames.
    if (g_pQelRun && g_pQelRun->pStackBase && (size_t)(g_pQelRun->pStackBase - &cHere) > s_cbStackLimit)
        QelThrow(QELE_CODESTACK, pszText);
    if (pszText[0] != '(') {
        // Variables win over literals, and a miss shows as QELV_NOVAR instead of an error.
        QelValue v = QelLookupVar(0, pszText, pScope);
        return v.wType == QELV_NOVAR ? QelParseLiteral(pszText) : v;
    }
    QelRunState* pRun = g_pQelRun;
    if (!pRun || pRun->nDepth >= pRun->nFrames)
        QelThrow(QELE_EVALSTACK, pszText);
    size_t cch = strlen(pszText);
    // Splitting destroys the text, and pszText may itself be an item of an outer frame, so the
    // work is done on a copy.
    char* pszCopy = (char*)pRun->pHeap->Alloc(cch + 1);
    if (!pszCopy)
        QelThrow(QELE_EVALSTACK, pszText);
    memcpy(pszCopy, pszText, cch + 1);
    QelFrame* pFrame = &pRun->aFrames[pRun->nDepth++];
    pFrame->pszCopy = pszCopy;
    // The guard must stand before QelSplitList, the first call that can throw once the frame is
    // taken.
    CFrameGuard guard(pFrame);
    int n = QelSplitList(pszCopy, pszText, pFrame->apItems);
    if (n == 0)
        QelThrow(QELE_UNKNOWNPROC, pszText);
    QelItem** ppItems = pFrame->apItems;
    const QelBuiltin* pRow = QelFindBuiltin(ppItems[0]);
    if (!pRow)
        QelThrow(QELE_UNKNOWNPROC, ppItems[0]);
    // n counts the name too: a row with nArgs 2 needs n == 3.
    if (pRow->nArgs != -1 && pRow->nArgs != n - 1)
        QelThrow(QELE_ARGCOUNT, ppItems[0]);
    if (!pRow->pfn && !pRow->idCmd)
        QelThrow(QELE_MISC, ppItems[0]);
    QelHost* pHost = QelCurrentHost();
    if (pRow->idCmd) {
        if (pRun->bInsideBody)
            QelThrow(QELE_NOTINBODY, pRow->pszName);
        if (!pHost->IsCommandEnabled(pRow->idCmd))
            QelThrow(QELE_DISABLED, ppItems[0]);
        pHost->SetHelpContext(pRow->idCmd);
    }
    QelValue v = g_qvNil;
    // Items are passed as unevaluated text; the built-in evaluates what it needs. In a row with
    // both pfn and idCmd, the command only governs the checks, help context and cursor here.
    if (pRow->pfn) {
        v = pRow->pfn(n, ppItems, pScope);
    } else {
        pHost->SendCommand(pRow->idCmd);
    }
    if (pRow->idCmd)
        pHost->WaitCursor();
    return v;
}

QelValue QelEvalAs(WORD wType, QelScope* pScope, LPCSTR pszItem)
{
    QelValue v = QelEval(pszItem, pScope);
    if (v.wType != wType && !QelConvertValue(wType, &v)) {
        // The throw would otherwise leave a string's text in the run heap until the run ends.
        QelFreeValue(&v);
        QelThrow(QELE_TYPES, pszItem);
    }
    return v;
}

short QelEvalInt(QelItem* pItem, QelContext* pScope, short nMin, short nMax)
{
    // The cut to 16 bits restores the sign: 0xFFFB becomes -5. Both limits are inclusive.
    short n = (short)(WORD)QelEvalAs(QELV_INT, pScope, pItem).dwValue;
    if (n < nMin || n > nMax)
        QelThrow(QELE_RANGE, pItem);
    return n;
}

WORD QelEvalWord(QelItem* pItem, QelContext* pScope, WORD wMin, WORD wMax)
{
    WORD w = (WORD)QelEvalAs(QELV_WORD, pScope, pItem).dwValue;
    if (w < wMin || w > wMax)
        QelThrow(QELE_RANGE, pItem);
    return w;
}

LONG QelEvalLong(QelItem* pItem, QelContext* pScope, LONG lMin, LONG lMax)
{
    LONG l = (LONG)QelEvalAs(QELV_LONG, pScope, pItem).dwValue;
    if (l < lMin || l > lMax)
        QelThrow(QELE_RANGE, pItem);
    return l;
}

DWORD QelEvalDword(QelItem* pItem, QelContext* pScope, DWORD dwMin, DWORD dwMax)
{
    DWORD dw = QelEvalAs(QELV_DWORD, pScope, pItem).dwValue;
    if (dw < dwMin || dw > dwMax)
        QelThrow(QELE_RANGE, pItem);
    return dw;
}

LPSTR QelEvalString(QelItem* pItem, QelContext* pScope)
{
    // the value is a fresh copy already: the caller owns it
    return QelEvalAs(QELV_STRING, pScope, pItem).pszValue;
}

void QelDefinePredefined(QelScope* pScope)
{
    static const char* const s_apszInts[] = {
        "Event.Kind", "Event.Chan", "Note.Key", "Note.Vel", "Patch.Num", "Patch.Bank", "Control.Num",
        "Control.Val", "KeyAft.Key", "KeyAft.Val", "ChanAft.Val", "Wheel.Val",
    };
    for (LPCSTR psz : s_apszInts)
        QelDefineVar(0, QelMakeValue(QELV_INT, 0), psz, pScope);
    QelDefineVar(0, QelMakeValue(QELV_WORD, 0), "Note.Dur", pScope);
    QelDefineVar(0, QelMakeValue(QELV_DWORD, 0), "Event.Time", pScope);
    static const struct { LPCSTR psz; short n; } s_aConsts[] = {
        { "NOTE", 144 }, { "KEYAFT", 160 }, { "CONTROL", 176 }, { "PATCH", 192 }, { "CHANAFT", 208 },
        { "WHEEL", 224 }, { "SYSX", 0 }, { "TEXT", 1 }, { "LYRIC", 2 }, { "WAVE", 3 }, { "MCI", 4 },
        { "VERSION", 31 }, { "TRUE", 1 }, { "FALSE", 0 },
    };
    // The event kinds here must agree with the cases in QelKindName.
    for (const auto& c : s_aConsts)
        QelDefineConst(c.n, c.psz, pScope);
    QelDefineConst((short)QelCurrentHost()->GetTimebase(), "TIMEBASE", pScope);
    QelDefineVar(0, g_qvNil, "NOTHING", pScope);
    QelDefineVar(0, g_qvNil, "NIL", pScope);
}

// Matches the exact number, so 145 gives "Unknown!". The result is a literal and must not be
// freed.
LPCSTR QelKindName(short nKind)
{
    switch (nKind) {
    case 144: return "NOTE";
    case 160: return "KEYAFT";
    case 176: return "CONTROL";
    case 192: return "PATCH";
    case 208: return "CHANAFT";
    case 224: return "WHEEL";
    case 0: return "SYSX";
    case 1: return "TEXT";
    case 2: return "LYRIC";
    case 3: return "WAVE";
    case 4: return "MCI";
    }
    return "Unknown!";
}

// ---------------------------------------------------------------------------
// Formatting

short QelFormatValue(int cbSize, QelValue v, LPSTR pszBuf)
{
    // The value is appended, so pszBuf must already hold a terminated string.
    size_t cch = strlen(pszBuf);
    size_t cbReserve;
    switch (v.wType) {
    case QELV_INT: case QELV_WORD: cbReserve = 6; break;
    case QELV_LONG: cbReserve = 13; break;
    case QELV_DWORD: cbReserve = 12; break;
    case QELV_STRING: cbReserve = strlen(v.pszValue); break;
    case QELV_NIL: cbReserve = 4; break;
    default: QelThrow(QELE_TYPES, NULL);
    }
    short nDone = 0;
    // The reserve depends on the type, not the digits: with cbSize 10 a word is accepted after 3
    // characters but refused after 4. The real buffer must be one byte larger than cbSize.
    if (cbSize > 0 && cch + cbReserve < (size_t)cbSize) {
        // the room the caller held back for the terminator is part of the buffer
        size_t cbLeft = (size_t)cbSize + 1 - cch;
        char* p = pszBuf + cch;
        switch (v.wType) {
        case QELV_INT: snprintf(p, cbLeft, "%d ", (int)(short)(WORD)v.dwValue); break;
        case QELV_WORD: snprintf(p, cbLeft, "%u ", (unsigned)(WORD)v.dwValue); break;
        case QELV_LONG: snprintf(p, cbLeft, "%ld ", (long)(LONG)v.dwValue); break;
        case QELV_DWORD: snprintf(p, cbLeft, "%lu ", (unsigned long)v.dwValue); break;
        case QELV_STRING: snprintf(p, cbLeft, "%s", v.pszValue); break;
        case QELV_NIL: snprintf(p, cbLeft, "NIL"); break;
        }
        nDone = 1;
    }
    // The value is consumed whether or not it was written, so the caller must not use its string
    // afterwards.
    QelFreeValue(&v);
    return nDone;
}

void QelFormatItems(int cbSize, int nItems, QelItem** ppItems, QelScope* pScope, LPSTR pszBuf)
{
    pszBuf[0] = 0;
    // Item 0 is the built-in's name. The first value that does not fit has already been evaluated,
    // but the items after it are not.
    for (int i = 1; i < nItems; i++)
        if (!QelFormatValue(cbSize - 1, QelEval(ppItems[i], pScope), pszBuf))
            break;
}
