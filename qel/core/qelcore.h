// The interpreter's window-free core: the run heap, variables and scopes,
// the non-local exit, the reader, the evaluator and the built-in table. What
// the program's windows and song give a run comes through a QelHost.
#pragma once
#include "qel/qel.h"
#include <stdio.h>
#include <string>

enum { QELV_NOVAR = 6 };                // lookup: no variable of that name

// error codes; the text of each is QelErrorText
enum {
    QELE_SYNTAX = 1, QELE_DIVZERO = 2, QELE_ARGCOUNT = 3, QELE_UNKNOWNPROC = 4, QELE_UNKNOWNVAR = 5,
    QELE_CONST = 6, QELE_MEMORY = 7, QELE_QUOTE = 8, QELE_COMPLEX = 9, QELE_TYPES = 10,
    QELE_REDEFINED = 11, QELE_EVALSTACK = 12, QELE_CODESTACK = 13, QELE_RANGE = 14,
    QELE_ONLYINBODY = 15, QELE_NOTINBODY = 16, QELE_ERROR = 17, QELE_MISC = 18, QELE_PARENS = 19,
    QELE_UNDEF = 20, QELE_EXIT = 21, QELE_CANCEL = 22, QELE_INCLUDE = 23, QELE_DISABLED = 24,
    QELE_NODLL = 25, QELE_NOPROC = 26, QELE_COUNT = 27
};
LPCSTR QelErrorText(int nCode);

enum { QEL_BUCKETS = 64, QEL_MAXITEMS = 255, QEL_MAXFILE = 65535 };
// how often a long loop lets the program answer its messages, in milliseconds
enum { QEL_ANSWER_MS = 50 };

struct QelVar {
    QelValue v;
    QelVar* pNext;                      // the next entry of the bucket
    WORD bConst;
    char szName[1];                     // the name, in the same block
};

struct QelScope {
    QelScope* pOuter;                   // NULL for the outermost
    QelVar* apBucket[QEL_BUCKETS];
};

typedef QelValue (*PFNQELBUILTIN)(int nItems, QelItem** ppItems, QelScope* pScope);
struct QelBuiltin {
    LPCSTR pszName;
    short nArgs;                        // items after the name, -1 any
    PFNQELBUILTIN pfn;                  // may be NULL
    WORD idCmd;                         // menu command, 0 none
};
enum { QEL_BUILTINS = 95 };
extern QelBuiltin QelBuiltinTable[QEL_BUILTINS];
void SortQelFunctionTable();
const QelBuiltin* QelFindBuiltin(LPCSTR pszName);

// What a run needs of the program. The defaults are a program without a song,
// windows or keyboard.
class QelHost {
public:
    virtual ~QelHost() {}
    // the song
    virtual DWORD GetNow() { return 0; }
    virtual void SetNow(DWORD) {}
    virtual BOOL IsPlaying() { return FALSE; }
    virtual BOOL GetSelection(DWORD* pdwFrom, DWORD* pdwThru) { *pdwFrom = *pdwThru = 0; return FALSE; }
    virtual DWORD GetEnd() { return 0; }
    virtual int GetTimebase() { return 120; }
    virtual void TickToMbt(DWORD dwTick, int* pnMeas, int* pnBeat, int* pnTick);
    virtual DWORD MbtToTick(int nMeas, int nBeat, int nTick);
    // messages
    virtual void ErrorMsg(LPCSTR) {}                    // with the program caption and a beep
    virtual void OutOfMemory() { ErrorMsg("Out of memory."); }
    virtual void StatusLine(LPCSTR) {}                  // NULL: the default text
    virtual BOOL PauseBox(LPCSTR) { return TRUE; }      // FALSE for Cancel
    // nType 1 int, 9 unsigned, 3 measure:beat:tick; FALSE for Cancel
    virtual BOOL Prompt(int, LPCSTR, LONG*, LONG, LONG) { return FALSE; }
    virtual void Beep() {}
    virtual void ArrowCursor() {}
    virtual void WaitCursor() {}
    // Escape, or a reason to end the run; CancelBox is shown before the run ends
    virtual BOOL EscapePressed() { return FALSE; }
    virtual void CancelBox() {}
    virtual DWORD TickCount();
    virtual void Idle() {}                              // one pass of a wait
    // the messages waiting now, handled without waiting (inside a long loop)
    virtual void KeepAnswering() {}
    // menu commands
    virtual BOOL IsCommandEnabled(int) { return TRUE; }
    virtual void SetHelpContext(int) {}
    virtual void SendCommand(int) {}
    // the rows that need the program's windows and song (forEachEvent, DLL,
    // the Track view, the filter, Search, the settings); by default they are refused
    virtual QelValue CallProgram(const QelBuiltin* pRow, int nItems, QelItem** ppItems, QelScope* pScope);
    // delete of the current event of a forEachEvent body
    virtual void DeleteCurrentEvent() {}
    // include: the file opened for reading, or NULL
    virtual FILE* OpenInclude(LPCSTR pszName) { return fopen(pszName, "rb"); }
};

// The run heap: every block of a run, all freed at its end. Blocks come
// zero-filled; the heap refuses to grow past its limit.
class QelHeap {
public:
    explicit QelHeap(size_t cbLimit);
    ~QelHeap();
    QelHeap(const QelHeap&) = delete;
    QelHeap& operator=(const QelHeap&) = delete;
    void* Alloc(size_t cb);             // NULL when the limit is reached
    void Free(void* p);                 // NULL allowed
    size_t InUse() const { return m_cbInUse; }
private:
    struct Block { Block* pPrev; Block* pNext; size_t cb; };
    Block* m_pFirst;
    size_t m_cbInUse;
    size_t m_cbLimit;
};

struct QelFrame {
    char* pszCopy;                      // the list text, split in place
    QelItem* apItems[QEL_MAXITEMS + 1];
};

// The run's state: there is one run at a time.
struct QelRunState {
    QelHost* pHost;
    QelHeap* pHeap;
    QelScope* pGlobal;
    QelFrame* aFrames;
    int nFrames;                        // MaxEvalStack
    int nDepth;
    BOOL bInsideCatch;
    std::string sErrorText;
    BOOL bHasErrorText;
    BOOL bInsideBody;
    void* pCurStream;
    int nCurIndex;
    BOOL bDeleted;
    BOOL bCancel;                       // QelCancelRun
    BOOL bSongChange;                   // the script's own File Open or File New is under way
    const char* pStackBase;
};
extern QelRunState* g_pQelRun;          // NULL between runs

// the settings of [QEL View]
struct QelSettings {
    int nMaxEvalStack;                  // 1..63
    UINT cbHeapInit;
    size_t cbHeapLimit;
};
extern QelSettings g_qelSettings;

// The non-local exit: thrown by QelThrow, caught by QelRun only.
struct QelException {
    short nCode;
};
[[noreturn]] void QelThrow(short nCode, LPCSTR pszText);

QelHost* QelCurrentHost();
void* QelAlloc(size_t cb);              // raises 7 when the heap is exhausted
void QelFree(void* p);
LPSTR QelStrDup(LPCSTR psz);
LPSTR QelStrDupN(LPCSTR psz, size_t cch);
QelValue QelMakeValue(WORD wType, DWORD dw);
QelValue QelMakeString(LPSTR psz);      // takes the text
void QelFreeValue(QelValue* pv);        // frees a string's text

// values
BOOL QelConvertValue(WORD wType, QelValue* pv);
void QelPromoteOperands(QelValue* pLeft, QelValue* pRight);
LONG QelValueAsLong(const QelValue& v);   // the value widened to 32 bits (int sign-, word zero-extended)

// scopes and variables
int QelHashName(LPCSTR pszName);
QelScope* QelNewScope(QelScope* pOuter);
void QelDeleteScope(QelScope* pScope);
QelVar* QelDefineVar(WORD bConst, QelValue v, LPCSTR pszName, QelScope* pScope);
void QelDefineConst(short n, LPCSTR pszName, QelScope* pScope);
QelValue QelLookupVar(short bReport, LPCSTR pszName, QelScope* pScope);
void QelAssignVar(QelValue v, LPCSTR pszName, QelScope* pScope);
short QelUndefVar(short bSearch, LPCSTR pszName, QelScope* pScope);

// reader: an expression text (free it with free()) or NULL at the end
char* QelReadExpr(BOOL bEndIsError, UINT* puPos, LPCSTR pszText);

// evaluator
QelValue QelEval(LPCSTR pszText, QelScope* pScope);
QelValue QelEvalAs(WORD wType, QelScope* pScope, LPCSTR pszItem);
QelValue QelParseLiteral(LPCSTR pszAtom);
int QelSplitList(char* pszCopy, LPCSTR pszText, QelItem** apItems);
void QelCheckCancel();
void QelDefinePredefined(QelScope* pScope);

// formatting: append while the length plus the value's reserve stays below cbSize
short QelFormatValue(int cbSize, QelValue v, LPSTR pszBuf);
void QelFormatItems(int cbSize, int nItems, QelItem** ppItems, QelScope* pScope, LPSTR pszBuf);
// the error report of a run that ended with nCode (pszText NULL or empty for none)
std::string QelErrorReport(int nCode, LPCSTR pszText);

// A whole run of a program text against the host; the result (the values of the
// top-level expressions, or "#ERROR#") goes to pszBuf while it fits cbSize.
// 0 when a run is active already, else 1.
short QelRun(LPCSTR pszText, LPSTR pszBuf, int cbSize, QelHost* pHost);
