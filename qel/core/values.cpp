// Values, the run heap, variables in hashed scopes, the pseudo-variables and
// the error exit.
#include "qel/core/qelcore.h"
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <time.h>

// Stores what a running script works with and carries its failures out. Memory comes from the heap
// of the run that g_pQelRun points at. Values that hold text own a block of that heap, and scopes
// chain outwards with their variables hashed into buckets. Lookup walks the chain from the inside
// and then falls back to names answered by the host. A failure leaves its text in the run state
// and throws a QelException carrying the code, from which the report is built.
QelValue g_qvNil = { QELV_NIL, { 0 } };
QelRunState* g_pQelRun;

// Indexed directly by error code, so the order must follow the QELE_ codes: entry 2 is "Divide by
// zero". A code added without its text here would leave a NULL entry at the end.
static const char* const s_apszErrors[QELE_COUNT] = {
    " ",
    "Syntax error",
    "Divide by zero",
    "Wrong number of arguments",
    "Unknown procedure",
    "Unknown variable",
    "Attempt to change constant",
    "Out of memory",
    "Expected closing quote",
    "Expression too complex",
    "Types do not match",
    "Variable redefined",
    "Evaluation stack overflow",
    "Code stack overflow",
    "Value out of range",
    "Valid only in (forEachEvent), or, body expression",
    "Not valid in (forEachEvent), or, body expression",
    "Program called (error):",
    "Miscellaneous error",
    "Mismatched parentheses",
    "'undef' of undefined variable",
    "Program called (exit)",
    "User pressed Cancel",
    "Cannot open include file",
    "Command is disabled on the menu",
    "Cannot load Dynamic Link Library",
    "Proc does not exist in Dynamic Link Library",
};

// A code outside the table, negative ones included, gets the miscellaneous text, so the result can
// be used as a string for whatever code arrives.
LPCSTR QelErrorText(int nCode)
{
    return nCode >= 0 && nCode < QELE_COUNT ? s_apszErrors[nCode] : s_apszErrors[QELE_MISC];
}

// ---------------------------------------------------------------------------
// The host's defaults

void QelHost::TickToMbt(DWORD dwTick, int* pnMeas, int* pnBeat, int* pnTick)
{
    // 4/4 at the host's timebase, measures and beats from 1
    DWORD tb = (DWORD)(GetTimebase() > 0 ? GetTimebase() : 120);
    *pnMeas = (int)(dwTick / (4 * tb)) + 1;
    *pnBeat = (int)(dwTick / tb % 4) + 1;
    *pnTick = (int)(dwTick % tb);
}

// Inverse of TickToMbt, with the same fallback timebase of 120. At 120, measure 2, beat 3, tick 10
// gives 1 * 480 + 2 * 120 + 10 = 730.
DWORD QelHost::MbtToTick(int nMeas, int nBeat, int nTick)
{
    LONG tb = GetTimebase() > 0 ? GetTimebase() : 120;
    return (DWORD)(((LONG)nMeas - 1) * 4 * tb + ((LONG)nBeat - 1) * tb + nTick);
}

// Milliseconds from the monotonic clock, so setting the system time does not disturb it. The cut
// to 32 bits wraps after about 49.7 days; compare two readings by unsigned subtraction.
DWORD QelHost::TickCount()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (DWORD)((unsigned long long)ts.tv_sec * 1000 + (unsigned long long)ts.tv_nsec / 1000000);
}

// The default for a host without program commands: it raises an error naming the row. The local
// string may die in the unwinding because QelThrow copies the text first.
QelValue QelHost::CallProgram(const QelBuiltin* pRow, int, QelItem**, QelScope*)
{
    std::string s = std::string("(") + pRow->pszName + ") is not available here";
    QelThrow(QELE_MISC, s.c_str());
}

// ---------------------------------------------------------------------------
// The run heap

QelHeap::QelHeap(size_t cbLimit) : m_pFirst(NULL), m_cbInUse(0), m_cbLimit(cbLimit) {}

// Releases whatever is still linked, so blocks left behind by an error exit go with the run.
// Pointers into this heap are dead afterwards.
QelHeap::~QelHeap()
{
    while (m_pFirst) {
        Block* p = m_pFirst;
        m_pFirst = p->pNext;
        free(p);
    }
}

// The block comes back zeroed, which callers build on: a new scope has empty buckets without
// further setup. NULL means that the limit or the system's memory is exhausted.
void* QelHeap::Alloc(size_t cb)
{
    // Testing cb alone first keeps a huge request from wrapping the sum and passing as a small
    // one. The limit counts requested bytes, without the block headers.
    if (cb > m_cbLimit || m_cbInUse + cb > m_cbLimit)
        return NULL;
    Block* p = (Block*)calloc(1, sizeof(Block) + cb);
    if (!p)
        return NULL;
    p->cb = cb;
    p->pPrev = NULL;
    p->pNext = m_pFirst;
    if (m_pFirst)
        m_pFirst->pPrev = p;
    m_pFirst = p;
    m_cbInUse += cb;
    return p + 1;
}

// Finds the header by stepping back from pv, so pv must be exactly what Alloc of this same heap
// returned and must not have been freed before.
void QelHeap::Free(void* pv)
{
    if (!pv)
        return;
    Block* p = (Block*)pv - 1;
    if (p->pPrev) p->pPrev->pNext = p->pNext;
    else m_pFirst = p->pNext;
    if (p->pNext) p->pNext->pPrev = p->pPrev;
    m_cbInUse -= p->cb;
    free(p);
}

// Outside a run, or in a run without a host, the shared default host answers, so callers need no
// NULL test.
QelHost* QelCurrentHost()
{
    static QelHost s_none;
    return g_pQelRun && g_pQelRun->pHost ? g_pQelRun->pHost : &s_none;
}

// Raises the memory error instead of returning NULL, also when no run is active. Callers use the
// result unchecked, but must not hold anything that unwinding would not release.
void* QelAlloc(size_t cb)
{
    void* p = g_pQelRun && g_pQelRun->pHeap ? g_pQelRun->pHeap->Alloc(cb) : NULL;
    if (!p)
        QelThrow(QELE_MEMORY, NULL);
    return p;
}

void QelFree(void* p)
{
    if (p && g_pQelRun && g_pQelRun->pHeap)
        g_pQelRun->pHeap->Free(p);
}

// Copies exactly cch bytes and adds the terminator, so a piece from the middle of a longer text
// can be passed.
LPSTR QelStrDupN(LPCSTR psz, size_t cch)
{
    LPSTR p = (LPSTR)QelAlloc(cch + 1);
    memcpy(p, psz, cch);
    p[cch] = 0;
    return p;
}

LPSTR QelStrDup(LPCSTR psz)
{
    return QelStrDupN(psz ? psz : "", psz ? strlen(psz) : 0);
}

QelValue QelMakeValue(WORD wType, DWORD dw)
{
    QelValue v;
    // Clears the whole union first: where pointers are wider than a DWORD, the upper bytes would
    // otherwise stay undefined.
    v.pszValue = NULL;
    v.wType = wType;
    v.dwValue = dw;
    return v;
}

// Takes over psz without copying. It must be a run heap block, since QelFreeValue hands it to
// QelFree.
QelValue QelMakeString(LPSTR psz)
{
    QelValue v;
    v.wType = QELV_STRING;
    v.pszValue = psz;
    return v;
}

// Numbers and nil need no release. The pointer is cleared, so freeing the same value object twice
// does nothing the second time.
void QelFreeValue(QelValue* pv)
{
    if (pv->wType == QELV_STRING) {
        QelFree(pv->pszValue);
        pv->pszValue = NULL;
    }
}

// ---------------------------------------------------------------------------
// The error exit

void QelThrow(short nCode, LPCSTR pszText)
{
    if (g_pQelRun) {
        g_pQelRun->bHasErrorText = pszText != NULL;
        // kept apart: the text may lie in a frame that unwinding frees
        g_pQelRun->sErrorText.assign(pszText ? pszText : "", pszText ? strnlen(pszText, 256) : 0);
    }
    // Only the code travels in the exception; QelRun catches it and joins it with the text stored
    // above.
    throw QelException{ nCode };
}

// The flag is set only while QelRun evaluates under its catch. Elsewhere this returns, so a caller
// has to be ready to go on after it.
void QelArgCountError(QelItem* pItem)
{
    if (g_pQelRun && g_pQelRun->bInsideCatch)
        QelThrow(QELE_ARGCOUNT, pItem);
}

// The report is cut to 127 characters to fit the buffer. Code 2 without a text gives "QEL Error
// 002:" and "Divide by zero" on the next line.
std::string QelErrorReport(int nCode, LPCSTR pszText)
{
    char sz[128];
    if (pszText && *pszText) {
        // For this code the script's own text is the whole message, with no number or heading.
        if (nCode == QELE_ERROR)
            snprintf(sz, sizeof sz, "%s", pszText);
        else
            snprintf(sz, sizeof sz, "QEL Error %03d:\n  %s\n%s", nCode, QelErrorText(nCode), pszText);
    } else {
        snprintf(sz, sizeof sz, "QEL Error %03d:\n  %s", nCode, QelErrorText(nCode));
    }
    return sz;
}

// ---------------------------------------------------------------------------
// Conversion and promotion

BOOL QelConvertValue(WORD wType, QelValue* pv)
{
    // FALSE also means "already that type", not just "impossible", so callers compare the types
    // before taking it as a mismatch.
    if (pv->wType > QELV_DWORD || wType > QELV_DWORD || pv->wType == wType)
        return FALSE;
    switch (wType) {
    case QELV_INT:
    case QELV_WORD:
        break;                                  // retag: the low half is the value
    case QELV_LONG:
    case QELV_DWORD:
        // Widening must rebuild the high half, which may hold leftovers from an earlier retag. The
        // int 0xFFFF becomes 0xFFFFFFFF (-1), while the word 0xFFFF becomes 65535. In the other
        // direction, the long 70000 retagged as int reads as 4464.
        if (pv->wType == QELV_INT)
            pv->dwValue = (DWORD)(LONG)(short)(WORD)pv->dwValue;
        else if (pv->wType == QELV_WORD)
            pv->dwValue = (DWORD)(WORD)pv->dwValue;
        break;
    }
    pv->wType = wType;
    return TRUE;
}

// Brings both operands to one type in place. A long or dword wins over int and word; between two
// of equal width the left one decides, so int with word gives int and word with int gives word.
void QelPromoteOperands(QelValue* pLeft, QelValue* pRight)
{
    if (pLeft->wType > QELV_DWORD || pRight->wType > QELV_DWORD)
        QelThrow(QELE_TYPES, NULL);
    if (pLeft->wType == pRight->wType)
        return;
    if (pLeft->wType >= QELV_LONG)
        QelConvertValue(pLeft->wType, pRight);
    else if (pRight->wType >= QELV_LONG)
        QelConvertValue(pRight->wType, pLeft);
    else
        QelConvertValue(pLeft->wType, pRight);
}

// For numeric values only: a string would have its pointer bits read as a number. A dword above
// 0x7FFFFFFF comes out negative.
LONG QelValueAsLong(const QelValue& v)
{
    switch (v.wType) {
    case QELV_INT: return (short)(WORD)v.dwValue;
    case QELV_WORD: return (WORD)v.dwValue;
    default: return (LONG)v.dwValue;
    }
}

// ---------------------------------------------------------------------------
// Scopes and variables

int QelHashName(LPCSTR pszName)
{
    // Length plus the first two characters, so names alike in these share a bucket and are told
    // apart by strcmp. Characters count as signed, which can make the remainder negative; the last
    // step brings it back into the bucket range.
    size_t cch = strlen(pszName);
    int h = (int)cch;
    if (cch > 0) h += (signed char)pszName[0];
    if (cch > 1) h += (signed char)pszName[1];
    h %= QEL_BUCKETS;
    return h < 0 ? h + QEL_BUCKETS : h;
}

QelScope* QelNewScope(QelScope* pOuter)
{
    QelScope* p = (QelScope*)QelAlloc(sizeof(QelScope));
    p->pOuter = pOuter;
    return p;
}

static void QelFreeVar(QelVar* pVar)
{
    QelFreeValue(&pVar->v);
    QelFree(pVar);
}

static void QelFreeScopeVars(QelScope* pScope)
{
    for (int i = 0; i < QEL_BUCKETS; i++) {
        while (QelVar* p = pScope->apBucket[i]) {
            // The head is moved on before the variable is freed, as its link lies in the freed
            // block.
            pScope->apBucket[i] = p->pNext;
            QelFreeVar(p);
        }
    }
}

// Deletes this scope alone; the outer scopes stay with their owners.
void QelDeleteScope(QelScope* pScope)
{
    if (!pScope)
        return;
    QelFreeScopeVars(pScope);
    QelFree(pScope);
}

static QelVar* FindInScope(LPCSTR pszName, QelScope* pScope)
{
    for (QelVar* p = pScope->apBucket[QelHashName(pszName)]; p; p = p->pNext)
        if (strcmp(p->szName, pszName) == 0)
            return p;
    return NULL;
}

// The innermost match wins, so a local hides an outer variable of the same name.
static QelVar* FindInChain(LPCSTR pszName, QelScope* pScope)
{
    for (; pScope; pScope = pScope->pOuter)
        if (QelVar* p = FindInScope(pszName, pScope))
            return p;
    return NULL;
}

QelVar* QelDefineVar(WORD bConst, QelValue v, LPCSTR pszName, QelScope* pScope)
{
    // Only this scope is searched: a name may be defined again further in, but not twice at the
    // same level.
    if (FindInScope(pszName, pScope))
        QelThrow(QELE_REDEFINED, pszName);
    size_t cch = strlen(pszName);
    QelVar* p = (QelVar*)QelAlloc(sizeof(QelVar) + cch);
    memcpy(p->szName, pszName, cch + 1);
    // The variable now owns the value, and a string's text is freed along with it.
    p->v = v;
    p->bConst = bConst;
    int h = QelHashName(pszName);
    p->pNext = pScope->apBucket[h];
    pScope->apBucket[h] = p;
    return p;
}

void QelDefineConst(short n, LPCSTR pszName, QelScope* pScope)
{
    QelDefineVar(1, QelMakeValue(QELV_INT, (DWORD)(WORD)n), pszName, pScope);
}

// The caller owns the result. Script variables are tried before the host's names, so a variable
// called Now hides the song position. With bReport 0 an unknown name gives QELV_NOVAR instead of
// an error.
QelValue QelLookupVar(short bReport, LPCSTR pszName, QelScope* pScope)
{
    if (QelVar* p = FindInChain(pszName, pScope)) {
        // A copy, so that freeing the result, or assigning the variable its own text, leaves the
        // stored one intact.
        if (p->v.wType == QELV_STRING)
            return QelMakeString(QelStrDup(p->v.pszValue));
        return p->v;
    }
    QelHost* pHost = QelCurrentHost();
    if (strcmp(pszName, "Now") == 0)
        return QelMakeValue(QELV_DWORD, pHost->GetNow());
    if (strcmp(pszName, "From") == 0 || strcmp(pszName, "Thru") == 0) {
        DWORD dwFrom = 0, dwThru = 0;
        if (!pHost->GetSelection(&dwFrom, &dwThru))
            dwFrom = dwThru = 0;
        return QelMakeValue(QELV_DWORD, pszName[0] == 'F' ? dwFrom : dwThru);
    }
    if (strcmp(pszName, "End") == 0)
        return QelMakeValue(QELV_DWORD, pHost->GetEnd());
    if (bReport)
        QelThrow(QELE_UNKNOWNVAR, pszName);
    return QelMakeValue(QELV_NOVAR, 0);
}

// Takes over v on every path: it is stored, or freed before the error is raised. An existing
// variable keeps its type and the new value is converted to it.
void QelAssignVar(QelValue v, LPCSTR pszName, QelScope* pScope)
{
    if (QelVar* p = FindInChain(pszName, pScope)) {
        if (p->bConst) {
            QelFreeValue(&v);
            QelThrow(QELE_CONST, pszName);
        }
        if (v.wType != p->v.wType && !QelConvertValue(p->v.wType, &v)) {
            QelFreeValue(&v);
            QelThrow(QELE_TYPES, pszName);
        }
        QelFreeValue(&p->v);
        p->v = v;
        return;
    }
    // No variable matched, so the name can only be one of the host's, which take a number.
    if (v.wType != QELV_DWORD && !QelConvertValue(QELV_DWORD, &v)) {
        QelFreeValue(&v);
        QelThrow(QELE_TYPES, pszName);
    }
    if (strcmp(pszName, "Now") == 0) {
        QelHost* pHost = QelCurrentHost();
        // a time taken below 0 (Now - 480 near the start) wrapped: it is 0, not the song's end
        if (!pHost->IsPlaying())
            pHost->SetNow((LONG)v.dwValue < 0 ? 0 : v.dwValue);
        return;
    }
    if (strcmp(pszName, "From") == 0 || strcmp(pszName, "Thru") == 0)
        return;
    QelThrow(QELE_UNKNOWNVAR, pszName);
}

// Removes the first match and answers 1, or 0 when there is none. With bSearch 0 only the given
// scope is looked at.
short QelUndefVar(short bSearch, LPCSTR pszName, QelScope* pScope)
{
    for (; pScope; pScope = bSearch ? pScope->pOuter : NULL) {
        // Walking the links rather than the variables lets the first entry of a bucket be unlinked
        // just like a later one.
        QelVar** pp = &pScope->apBucket[QelHashName(pszName)];
        for (; *pp; pp = &(*pp)->pNext) {
            if (strcmp((*pp)->szName, pszName) == 0) {
                QelVar* p = *pp;
                *pp = p->pNext;
                QelFreeVar(p);
                return 1;
            }
        }
    }
    return 0;
}
