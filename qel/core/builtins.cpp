// The built-in table and the handlers that need no window.
#include "qel/core/qelcore.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Runs the built-in functions of the language: QelFindBuiltin turns a name into a table entry,
// whose handler gets the item count n, the items pp with the function's own name in pp[0], and the
// scope. Arguments arrive unevaluated, so each handler decides which to evaluate, in what order
// and how often; that is how a loop repeats its body and a switch skips branches. Handlers answer
// a QelValue, or leave through QelThrow on errors, cancel and exit. Song, screen and clock are
// reached through QelCurrentHost(), while the state of a running event loop sits in g_pQelRun. The
// table is sorted in place before the first search, so its written order holds only until then.
static QelValue Nil() { return g_qvNil; }

// ---------------------------------------------------------------------------
// Sequence and control

static QelValue FnNothing(int, QelItem**, QelScope*) { return Nil(); }

// Evaluates the items in order and answers the last one's value; with no items the answer is nil.
static QelValue FnDo(int n, QelItem** pp, QelScope* pScope)
{
    QelValue v = Nil();
    for (int i = 1; i < n; i++) {
        // The previous result is released before the next item runs, so only the last value
        // survives to be returned.
        QelFreeValue(&v);
        v = QelEval(pp[i], pScope);
    }
    return v;
}

// The condition and the body are evaluated afresh on each pass, and the body's value is dropped,
// so a loop answers nil.
static QelValue FnWhile(int, QelItem** pp, QelScope* pScope)
{
    QelHost* pHost = QelCurrentHost();
    DWORD dwAnswered = pHost->TickCount();
    while (QelEvalInt(pp[1], pScope, -32767, 32767)) {
        QelValue v = QelEval(pp[2], pScope);
        QelFreeValue(&v);
        // a long loop keeps the program answering: paints, Escape, a client that went away
        DWORD dwNow = pHost->TickCount();
        // Unsigned subtraction gives the true elapsed time even when the tick count wraps between
        // the two readings.
        if (dwNow - dwAnswered >= QEL_ANSWER_MS) {
            pHost->KeepAnswering();
            // Takes the time read before KeepAnswering, so time spent in there counts towards the
            // next interval.
            dwAnswered = dwNow;
        }
    }
    return Nil();
}

// Items after the selector come in pairs of tag and result. Tags are evaluated one by one until
// one equals the selector, and only that pair's result is evaluated.
static QelValue FnSwitch(int n, QelItem** pp, QelScope* pScope)
{
    if (n < 2)
        return Nil();
    short x = QelEvalInt(pp[1], pScope, -32767, 32767);
    // The i + 1 < n test keeps pp[i + 1] in range: with n = 7 the pairs start at 2 and 4, and the
    // unpaired item 6 is ignored.
    for (int i = 2; i + 1 < n; i += 2)
        if (QelEvalInt(pp[i], pScope, -32767, 32767) == x)
            return QelEval(pp[i + 1], pScope);
    return Nil();
}

// ---------------------------------------------------------------------------
// Assignment, comparison, arithmetic

static QelValue FnAssign(int, QelItem** pp, QelScope* pScope)
{
    // pp[1] is passed on as the variable's name, not evaluated. The answer is then read back from
    // the variable, so it is what the variable holds after the assignment.
    QelAssignVar(QelEval(pp[2], pScope), pp[1], pScope);
    return QelLookupVar(1, pp[1], pScope);
}

static BOOL IsSigned(WORD wType) { return wType == QELV_INT || wType == QELV_LONG; }

// Serves the comparisons and also && and ||. Both operands are evaluated before the operator is
// looked at, so && and || do not stop early and side effects on the right always happen.
static QelValue FnCompare(int, QelItem** pp, QelScope* pScope)
{
    QelValue l = QelEval(pp[1], pScope);
    QelValue r = QelEval(pp[2], pScope);
    // After this the type of l stands for both operands, which is why the code below looks at
    // l.wType alone.
    QelPromoteOperands(&l, &r);
    LONG ls = 0, rs = 0;
    DWORD lu = 0, ru = 0;
    switch (l.wType) {
    // Only the low 16 bits count for an int, and the cast through short restores the sign: a low
    // word of 0xFFFF compares as -1.
    case QELV_INT: ls = (short)(WORD)l.dwValue; rs = (short)(WORD)r.dwValue; break;
    case QELV_WORD: lu = (WORD)l.dwValue; ru = (WORD)r.dwValue; break;
    case QELV_LONG: ls = (LONG)l.dwValue; rs = (LONG)r.dwValue; break;
    default: lu = l.dwValue; ru = r.dwValue; break;
    }
    BOOL bSigned = IsSigned(l.wType);
    BOOL bLess = bSigned ? ls < rs : lu < ru;
    BOOL bEqual = bSigned ? ls == rs : lu == ru;
    BOOL bLeftSet = bSigned ? ls != 0 : lu != 0;
    BOOL bRightSet = bSigned ? rs != 0 : ru != 0;
    LPCSTR op = pp[0];
    BOOL b = FALSE;
    // The first character picks the operator, and the second matters only for < and >. A single =
    // never gets here, as the table sends it to FnAssign.
    switch (op[0]) {
    case '<': b = op[1] == '=' ? bLess || bEqual : bLess; break;
    case '>': b = op[1] == '=' ? !bLess : !bLess && !bEqual; break;
    case '=': b = bEqual; break;
    case '!': b = !bEqual; break;
    case '&': b = bLeftSet && bRightSet; break;
    case '|': b = bLeftSet || bRightSet; break;
    }
    return QelMakeValue(QELV_INT, b ? 1 : 0);
}

// Works in the common type of the promoted operands and answers in that same type, so results wrap
// instead of widening: int 30000 + 30000 gives 60000, which reads back as -5536.
static QelValue Compute(char op, QelValue l, QelValue r)
{
    QelPromoteOperands(&l, &r);
    WORD t = l.wType;
    // The 16-bit types are tested on their low word alone, because the upper half of dwValue may
    // hold leftover bits that would hide a zero divisor. The tests by order count on the 16-bit
    // type codes coming before the 32-bit ones.
    if ((op == '/' || op == '%')
        && ((t <= QELV_WORD && (WORD)r.dwValue == 0) || (t >= QELV_LONG && r.dwValue == 0)))
        QelThrow(QELE_DIVZERO, NULL);
    DWORD res = 0;
    if (t == QELV_INT || t == QELV_LONG) {
        LONG a = t == QELV_INT ? (short)(WORD)l.dwValue : (LONG)l.dwValue;
        LONG b = t == QELV_INT ? (short)(WORD)r.dwValue : (LONG)r.dwValue;
        switch (op) {
        // Adding and subtracting as DWORD makes overflow wrap; signed overflow would be undefined
        // in C++. The product is formed in 64 bits and cut down for the same reason.
        case '+': res = (DWORD)a + (DWORD)b; break;
        case '-': res = (DWORD)a - (DWORD)b; break;
        case '*': res = (DWORD)((long long)a * b); break;
        // the most negative long over -1 wraps to itself, remainder 0
        case '/': res = b == -1 ? 0u - (DWORD)a : (DWORD)(a / b); break;
        case '%': res = b == -1 ? 0 : (DWORD)(a % b); break;
        }
    } else {
        DWORD a = t == QELV_WORD ? (WORD)l.dwValue : l.dwValue;
        DWORD b = t == QELV_WORD ? (WORD)r.dwValue : r.dwValue;
        switch (op) {
        case '+': res = a + b; break;
        case '-': res = a - b; break;
        case '*': res = (DWORD)((unsigned long long)a * b); break;
        case '/': res = a / b; break;
        case '%': res = a % b; break;
        }
    }
    if (t <= QELV_WORD)
        res = (WORD)res;
    return QelMakeValue(t, res);
}

// Handles both the plain and the assigning operators; a second character of = in the name, as in
// +=, stores the result in the variable named by pp[1]. The answer is the computed value itself,
// not one read back as in FnAssign.
static QelValue FnArith(int, QelItem** pp, QelScope* pScope)
{
    QelValue l = QelEval(pp[1], pScope);
    QelValue r = QelEval(pp[2], pScope);
    QelValue v = Compute(pp[0][0], l, r);
    if (pp[0][1] == '=')
        QelAssignVar(v, pp[1], pScope);
    return v;
}

// Answers the new value, after the step, for both ++ and --.
static QelValue FnIncrement(int, QelItem** pp, QelScope* pScope)
{
    QelValue v = QelEval(pp[1], pScope);
    // Adding 0xFFFFFFFF is the same as subtracting 1 modulo 2^32, so one addition serves both
    // directions.
    DWORD d = pp[0][0] == '+' ? 1u : 0xFFFFFFFFu;
    // A 16-bit value steps within its low word and carries nothing upwards: 0xFFFF plus 1 becomes
    // 0 with the upper half unchanged.
    if (v.wType <= QELV_WORD)
        v.dwValue = (v.dwValue & 0xFFFF0000u) | (WORD)(v.dwValue + d);
    else if (v.wType <= QELV_DWORD)
        v.dwValue += d;
    QelValue vAnswer = v;
    // A string is not stepped, but the answer gets its own copy so that it does not share a buffer
    // with the value handed to QelAssignVar.
    if (v.wType == QELV_STRING)
        vAnswer = QelMakeString(QelStrDup(v.pszValue));
    QelAssignVar(v, pp[1], pScope);
    return vAnswer;
}

// State of the generator, touched only by NextRandom. It starts at 1 and is never reseeded, so
// each start of the program gives the same sequence.
static DWORD s_dwRandom = 1;

// A linear congruential step answering bits 16 to 30 of the new state, thus 0 to 32767. The first
// call makes the state 2745024 and answers 41.
static int NextRandom()
{
    s_dwRandom = s_dwRandom * 214013u + 2531011u;
    return (int)((s_dwRandom >> 16) & 0x7FFF);
}

static QelValue FnRandom(int, QelItem** pp, QelScope* pScope)
{
    short lo = QelEvalInt(pp[1], pScope, -32767, 32767);
    short hi = QelEvalInt(pp[2], pScope, -32767, 32767);
    // The cast can wrap: -32767 to 32767 spans 65535 values, which becomes -1 as a short and is
    // caught by the test below.
    short range = (short)(hi - lo + 1);
    // Drawn before the range is checked, so the sequence moves on even when the answer is simply
    // lo.
    LONG r = NextRandom();
    // an empty or wrapped range answers lo
    if (range <= 0)
        return QelMakeValue(QELV_INT, (DWORD)(WORD)lo);
    // The product stays below 2^31, as both factors are at most 32767. The final remainder is
    // needed at the top end: with range 10, r = 32767 gives 327670 / 32766 = 10, which it folds
    // back to 0.
    LONG lPick = ((r * range) / 32766) % range;
    return QelMakeValue(QELV_INT, (DWORD)(WORD)(short)(lo + lPick));
}

// ---------------------------------------------------------------------------
// The body of forEachEvent

static QelValue FnIndex(int, QelItem**, QelScope*)
{
    if (!g_pQelRun->bInsideBody)
        QelThrow(QELE_ONLYINBODY, "(index)");
    return QelMakeValue(QELV_DWORD, (DWORD)g_pQelRun->nCurIndex);
}

// Deletes the current event at most once: bDeleted makes a second call in the same state do
// nothing.
static QelValue FnDelete(int, QelItem**, QelScope*)
{
    if (!g_pQelRun->bInsideBody)
        QelThrow(QELE_ONLYINBODY, "(delete)");
    if (!g_pQelRun->bDeleted) {
        QelCurrentHost()->DeleteCurrentEvent();
        g_pQelRun->bDeleted = TRUE;
    }
    return Nil();
}

// Looks the entry up again by its own name, because a handler is not told which entry called it,
// and the host needs the entry to tell apart the many functions that share this handler.
static QelValue FnProgram(int n, QelItem** pp, QelScope* pScope)
{
    return QelCurrentHost()->CallProgram(QelFindBuiltin(pp[0]), n, pp, pScope);
}

static QelValue FnDll(int n, QelItem** pp, QelScope* pScope)
{
    // n includes the name itself, so at least two arguments are required.
    if (n < 3)
        QelThrow(QELE_ARGCOUNT, pp[0]);
    return FnProgram(n, pp, pScope);
}

// ---------------------------------------------------------------------------
// Song time

static QelValue FnTimePart(int, QelItem** pp, QelScope* pScope)
{
    DWORD t = QelEvalDword(pp[1], pScope, 0, 0xFFFFFFFFu);
    int m = 0, b = 0, k = 0;
    QelCurrentHost()->TickToMbt(t, &m, &b, &k);
    // The first letter of the function's name selects the part: m for the measure, b for the beat,
    // anything else the tick.
    int n = pp[0][0] == 'm' ? m : pp[0][0] == 'b' ? b : k;
    return QelMakeValue(QELV_INT, (DWORD)(WORD)(short)n);
}

static QelValue FnMakeTime(int, QelItem** pp, QelScope* pScope)
{
    short m = QelEvalInt(pp[1], pScope, 1, 32767);
    short b = QelEvalInt(pp[2], pScope, 1, 32767);
    short t = QelEvalInt(pp[3], pScope, -32767, 32767);
    return QelMakeValue(QELV_DWORD, QelCurrentHost()->MbtToTick(m, b, t));
}

// ---------------------------------------------------------------------------
// Declarations

static QelValue FnDeclare(int n, QelItem** pp, QelScope* pScope)
{
    static const struct { LPCSTR psz; WORD wType; } s_aTypes[] = {
        { "int", QELV_INT }, { "word", QELV_WORD }, { "long", QELV_LONG }, { "dword", QELV_DWORD },
        { "string", QELV_STRING },
    };
    WORD wType = QELV_INT;
    for (const auto& t : s_aTypes)
        if (strcmp(pp[0], t.psz) == 0)
            wType = t.wType;
    if (n != 2 && n != 3)
        QelThrow(QELE_ARGCOUNT, pp[0]);
    QelValue v;
    if (n == 3)
        v = QelEvalAs(wType, pScope, pp[2]);
    else if (wType == QELV_STRING)
        v = QelMakeString(QelStrDup(""));
    else
        v = QelMakeValue(wType, 0);
    QelDefineVar(0, v, pp[1], pScope);
    return QelLookupVar(1, pp[1], pScope);
}

static QelValue FnUndef(int, QelItem** pp, QelScope* pScope)
{
    if (!QelUndefVar(1, pp[1], pScope))
        QelThrow(QELE_UNDEF, pp[1]);
    return Nil();
}

// ---------------------------------------------------------------------------
// Text output and prompts

static QelValue FnMessage(int n, QelItem** pp, QelScope* pScope)
{
    char sz[128];
    QelFormatItems(sizeof sz, n, pp, pScope, sz);
    QelCurrentHost()->StatusLine(sz);
    return Nil();
}

static QelValue FnPause(int n, QelItem** pp, QelScope* pScope)
{
    char sz[128];
    QelFormatItems(sizeof sz, n, pp, pScope, sz);
    QelHost* pHost = QelCurrentHost();
    // Blanks the status line and shows the arrow while the user is being asked. The wait cursor
    // comes back before the result is tested, so a cancel does not leave the arrow behind.
    pHost->StatusLine(" ");
    pHost->ArrowCursor();
    BOOL bOk = pHost->PauseBox(sz);
    pHost->WaitCursor();
    if (!bOk)
        QelThrow(QELE_CANCEL, NULL);
    return Nil();
}

static QelValue FnFormat(int n, QelItem** pp, QelScope* pScope)
{
    char sz[256];
    QelFormatItems(sizeof sz, n, pp, pScope, sz);
    return QelMakeString(QelStrDup(sz));
}

static QelValue FnPrompt(int, QelItem** pp, QelScope* pScope)
{
    // The fourth letter tells the three functions apart. getTime takes only two arguments, so
    // pp[3] and pp[4] may be read only for the other two.
    char c = pp[0][3];                          // getInt, getWord, getTime
    LONG l, lMin = 0, lMax = 0;
    int nType;
    WORD wType;
    if (c == 'I') {
        l = QelEvalInt(pp[1], pScope, -32767, 32767);
        nType = 1;
        wType = QELV_INT;
    } else if (c == 'W') {
        l = QelEvalWord(pp[1], pScope, 0, 65535);
        nType = 9;
        wType = QELV_WORD;
    } else {
        // A time passes through the signed l with its bits unchanged and is cast back to DWORD
        // below.
        l = (LONG)QelEvalDword(pp[1], pScope, 0, 0xFFFFFFFFu);
        nType = 3;
        wType = QELV_DWORD;
    }
    LPSTR pszPrompt = QelEvalString(pp[2], pScope);
    if (c == 'I') {
        lMin = QelEvalInt(pp[3], pScope, -32767, 32767);
        lMax = QelEvalInt(pp[4], pScope, -32767, 32767);
    } else if (c == 'W') {
        lMin = QelEvalWord(pp[3], pScope, 0, 65535);
        lMax = QelEvalWord(pp[4], pScope, 0, 65535);
    }
    QelHost* pHost = QelCurrentHost();
    pHost->ArrowCursor();
    BOOL bOk = pHost->Prompt(nType, pszPrompt, &l, lMin, lMax);
    pHost->WaitCursor();
    // Released before the cancel test, since QelThrow does not come back here.
    QelFree(pszPrompt);
    if (!bOk)
        QelThrow(QELE_CANCEL, NULL);
    QelValue v = QelMakeValue(wType, wType <= QELV_WORD ? (DWORD)(WORD)l : (DWORD)l);
    QelAssignVar(v, pp[1], pScope);
    return v;
}

// ---------------------------------------------------------------------------
// Program control

static QelValue FnError(int n, QelItem** pp, QelScope*)
{
    // The item is passed as written, without being evaluated.
    QelThrow(QELE_ERROR, n > 1 ? pp[1] : NULL);
}

// Ends the run by the same route as an error, with its own code, so it leaves from any depth of
// nesting.
static QelValue FnExit(int, QelItem**, QelScope*)
{
    QelThrow(QELE_EXIT, NULL);
}

static QelValue FnBeep(int, QelItem**, QelScope*)
{
    QelCurrentHost()->Beep();
    return Nil();
}

static QelValue FnDelay(int, QelItem** pp, QelScope* pScope)
{
    DWORD ms = QelEvalDword(pp[1], pScope, 0, 0xFFFFFFFFu);
    QelHost* pHost = QelCurrentHost();
    DWORD dwStart = pHost->TickCount();
    // elapsed time, so the tick count's wrap does not matter
    while (pHost->TickCount() - dwStart < ms) {
        QelCheckCancel();
        pHost->Idle();
    }
    return Nil();
}

namespace {
// Owns an open file and closes it when the scope is left. Close clears the pointer, so calling it
// early and again from the destructor closes the file once.
class CFileGuard {
public:
    explicit CFileGuard(FILE* pf) : m_pf(pf) {}
    ~CFileGuard() { Close(); }
    void Close() { if (m_pf) fclose(m_pf); m_pf = NULL; }
    FILE* m_pf;
};
// Holds the expression being evaluated, so that its text is freed if the evaluation throws.
class CExprGuard {
public:
    ~CExprGuard() { free(m_p); }
    char* m_p = NULL;
};
}

// Reads the whole file into memory, then evaluates its expressions one after another in the
// caller's scope, dropping their values.
static QelValue FnInclude(int, QelItem** pp, QelScope* pScope)
{
    LPSTR pszName = QelEvalString(pp[1], pScope);
    CFileGuard file(QelCurrentHost()->OpenInclude(pszName));
    if (!file.m_pf)
        QelThrow(QELE_INCLUDE, pszName);
    long cb = -1;
    if (fseek(file.m_pf, 0, SEEK_END) == 0)
        cb = ftell(file.m_pf);
    // The size limit also keeps cb + 1 from overflowing in the allocation below.
    if (cb < 0 || cb >= QEL_MAXFILE || fseek(file.m_pf, 0, SEEK_SET) != 0)
        QelThrow(QELE_INCLUDE, pszName);
    char* pText = (char*)QelAlloc((size_t)cb + 1);
    size_t cbRead = fread(pText, 1, (size_t)cb, file.m_pf);
    // Terminates at the count actually read, which can be less than cb, for instance when a
    // text-mode stream converts line ends.
    pText[cbRead] = 0;
    // Closed before anything is evaluated, so nested includes do not pile up open files.
    file.Close();
    UINT uPos = 0;
    CExprGuard expr;
    while ((expr.m_p = QelReadExpr(FALSE, &uPos, pText)) != NULL) {
        QelValue v = QelEval(expr.m_p, pScope);
        QelFreeValue(&v);
        free(expr.m_p);
        // Cleared after the free so that the guard cannot free the same text again if the next
        // read throws.
        expr.m_p = NULL;
    }
    QelFree(pText);
    QelFree(pszName);
    return Nil();
}

// ---------------------------------------------------------------------------
// The table, in the order it is built; sorted by name at start-up

QelBuiltin QelBuiltinTable[QEL_BUILTINS] = {
    { "if", -1, FnNothing, 0 },
    { "do", -1, FnDo, 0 },
    { "switch", -1, FnSwitch, 0 },
    { "while", 2, FnWhile, 0 },
    { "forEachEvent", 1, FnProgram, 0 },
    { "=", 2, FnAssign, 0 },
    { "<", 2, FnCompare, 0 }, { ">", 2, FnCompare, 0 }, { "<=", 2, FnCompare, 0 },
    { ">=", 2, FnCompare, 0 }, { "==", 2, FnCompare, 0 }, { "!=", 2, FnCompare, 0 },
    { "&&", 2, FnCompare, 0 }, { "||", 2, FnCompare, 0 },
    { "+", 2, FnArith, 0 }, { "-", 2, FnArith, 0 }, { "*", 2, FnArith, 0 }, { "/", 2, FnArith, 0 },
    { "%", 2, FnArith, 0 }, { "+=", 2, FnArith, 0 }, { "-=", 2, FnArith, 0 }, { "*=", 2, FnArith, 0 },
    { "/=", 2, FnArith, 0 }, { "%=", 2, FnArith, 0 },
    { "random", 2, FnRandom, 0 },
    { "++", 1, FnIncrement, 0 }, { "--", 1, FnIncrement, 0 },
    { "index", 0, FnIndex, 0 },
    { "delete", 0, FnDelete, 0 },
    { "insert", -1, FnNothing, 0 },
    { "meas", 1, FnTimePart, 0 }, { "beat", 1, FnTimePart, 0 }, { "tick", 1, FnTimePart, 0 },
    { "makeTime", 3, FnMakeTime, 0 },
    { "SetTempo", 2, FnNothing, 0 },
    { "GetTempo", 1, FnNothing, 0 }, { "DeleteTempo", 1, FnNothing, 0 },
    { "SetMeterAndKey", 4, FnNothing, 0 },
    { "GetMeterTop", 1, FnNothing, 0 }, { "GetMeterBottom", 1, FnNothing, 0 },
    { "GetKeySig", 1, FnNothing, 0 }, { "DeleteMeterAndKey", 1, FnNothing, 0 },
    { "int", -1, FnDeclare, 0 }, { "word", -1, FnDeclare, 0 }, { "long", -1, FnDeclare, 0 },
    { "dword", -1, FnDeclare, 0 }, { "string", -1, FnDeclare, 0 },
    { "undef", 1, FnUndef, 0 },
    { "message", -1, FnMessage, 0 },
    { "pause", -1, FnPause, 0 },
    { "format", -1, FnFormat, 0 },
    { "getInt", 4, FnPrompt, 0 }, { "getWord", 4, FnPrompt, 0 },
    { "getTime", 2, FnPrompt, 0 },
    { "error", -1, FnError, 0 },
    { "exit", 0, FnExit, 0 },
    { "beep", 0, FnBeep, 0 },
    { "include", 1, FnInclude, 0 },
    { "delay", 1, FnDelay, 0 },
    { "sendMIDI", -1, FnNothing, 0 },
    { "DLL", -1, FnDll, 0 },
    { "SetCurrentTrack", 1, FnProgram, 0 },
    { "GetCurrentTrack", 0, FnProgram, 0 },
    { "ClearFileChanged", 0, FnProgram, 0 },
    { "TrackDelete", 1, FnNothing, 0 },
    { "TrackInsert", 0, FnNothing, 0 },
    { "ResetFilter", 2, FnProgram, 0 },
    { "SetFilterKind", 3, FnProgram, 0 },
    { "SetFilterRange", 5, FnProgram, 0 },
    { "Play", 0, NULL, 201 },
    { "Record", 0, NULL, 202 },
    { "Rewind", 0, NULL, 203 },
    { "GotoSearch", -1, FnProgram, 408 },
    { "GotoSearchNext", -1, FnProgram, 409 },
    { "SettingsMetronome", -1, FnProgram, 802 },
    { "SettingsMidiThru", -1, FnProgram, 805 },
    { "SettingsMidiOut", -1, FnProgram, 806 },
    { "SettingsMidiIn", -1, FnProgram, 804 },
    { "SettingsRecordFilter", -1, FnProgram, 807 },
    { "SettingsChannelTable", -1, FnProgram, 808 },
    // the names the edit commands and Track Clone record, run with what they recorded
    { "EditCopy", -1, FnProgram, 504 }, { "EditCut", -1, FnProgram, 505 },
    { "EditPaste", -1, FnProgram, 506 }, { "EditQuantize", -1, FnProgram, 508 },
    { "EditInterpolate", -1, FnProgram, 509 }, { "EditLength", -1, FnProgram, 510 },
    { "EditSlide", -1, FnProgram, 511 }, { "EditRetrograde", -1, FnProgram, 512 },
    { "EditTranspose", -1, FnProgram, 513 }, { "EditFitToTime", -1, FnProgram, 514 },
    { "EditFitImprovisation", -1, FnProgram, 515 }, { "EditVelocityScale", -1, FnProgram, 518 },
    { "EditGrooveQuantize", -1, FnProgram, 519 }, { "EditControlFill", -1, FnProgram, 605 },
    { "TrackClone", -1, FnProgram, 665 },
};

// Set once the table is in order; the binary search relies on that order.
static BOOL s_bSorted;

// A Shell sort in place. The last gap of 1 is a plain insertion sort and alone guarantees the
// order; the wider gaps just shorten its moves. All QEL_BUILTINS slots need a name, as strcmp
// reads each one.
void SortQelFunctionTable()
{
    if (s_bSorted)
        return;
    static const int s_anGaps[] = { 40, 20, 10, 5, 2, 1 };
    for (int nGap : s_anGaps)
        for (int i = nGap; i < QEL_BUILTINS; i++)
            for (int j = i - nGap; j >= 0 && strcmp(QelBuiltinTable[j].pszName, QelBuiltinTable[j + nGap].pszName) > 0;
                 j -= nGap) {
                QelBuiltin t = QelBuiltinTable[j];
                QelBuiltinTable[j] = QelBuiltinTable[j + nGap];
                QelBuiltinTable[j + nGap] = t;
            }
    s_bSorted = TRUE;
}

// Binary search that sorts first if needed, answering NULL for an unknown name. It must compare
// with strcmp just as the sort does; the match is case-sensitive, and capitals sort before small
// letters in ASCII. Because entries move only during the sort, the returned pointer stays good
// afterwards.
const QelBuiltin* QelFindBuiltin(LPCSTR pszName)
{
    SortQelFunctionTable();
    int lo = 0, hi = QEL_BUILTINS - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(pszName, QelBuiltinTable[mid].pszName);
        if (c == 0)
            return &QelBuiltinTable[mid];
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return NULL;
}
