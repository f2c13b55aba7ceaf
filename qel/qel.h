// The scripting language: what the rest of the program calls of it.
#pragma once
#include "orvtypes.h"

// a value: type 0 int, 1 word, 2 long, 3 dword, 4 string, 5 nil
enum { QELV_INT = 0, QELV_WORD = 1, QELV_LONG = 2, QELV_DWORD = 3, QELV_STRING = 4, QELV_NIL = 5 };
struct QelValue {
    WORD wType;
    union {
        DWORD dwValue;          // int and word in the low half
        LPSTR pszValue;         // a string's text in the run heap, owned by the value
    };
};

// a call's argument item: a text inside the evaluator's frame
typedef char QelItem;
// the scope a call runs in
struct QelScope;
typedef QelScope QelContext;

extern QelValue g_qvNil;        // the interpreter's one nil value

struct DlgField;

// Runs a program text under the wait cursor; the buffer (may be NULL) is emptied
// and gets at most cbBuf - 1 characters of the result. 0 when a run is active
// already (nothing done), else 1, also after an error.
short QelRunText(LPCSTR pszText, LPSTR pszBuf, int cbBuf);
BOOL QelIsRunning();
// Runs a script file (NULL asks with the open dialog, a name beginning with '.'
// the start-up script); the run's answer, 0 when nothing ran.
short QelRunFile(LPCSTR pszFile);
// Ends the active run at its next evaluation as if Escape was pressed (a DDE
// client that went away); nothing without a run.
void QelCancelRun();
// While a script runs the song it works on stays: every road that would replace
// it (a file dropped on the window, Open, New, a recent file) asks this first
// and is refused when it answers TRUE. Only the running script's own File Open
// or File New may, between QelBeginScriptSongChange and QelEndScriptSongChange
// (inside a forEachEvent body the begin raises "Not valid in (forEachEvent)").
BOOL QelHoldsSong();
void QelBeginScriptSongChange(LPCSTR pszRow);
void QelEndScriptSongChange();

// hooks that receive the script text of a command just performed; they do nothing
void QelNotifyHook(LPCSTR pszFormat, ...);
void QelRecordHook(DlgField* pFields, int nFields, LPCSTR pszScriptName);

// a script command's arguments into its dialog field table (item count = nFields + 1)
void QelBindCommandArgs(int nItems, QelItem** ppItems, QelContext* pCtx, int nFields, DlgField* pFields);

// the typed argument evaluators: out of bounds raise "Value out of range"
LPSTR QelEvalString(QelItem* pItem, QelContext* pCtx);
short QelEvalInt(QelItem* pItem, QelContext* pCtx, short nMin, short nMax);
WORD QelEvalWord(QelItem* pItem, QelContext* pCtx, WORD wMin, WORD wMax);
LONG QelEvalLong(QelItem* pItem, QelContext* pCtx, LONG lMin, LONG lMax);
DWORD QelEvalDword(QelItem* pItem, QelContext* pCtx, DWORD dwMin, DWORD dwMax);
// raises "Wrong number of arguments" inside a run; does nothing outside one
void QelArgCountError(QelItem* pItem);

// the script name of an event filter kind ("NOTE", ... "Unknown!")
LPCSTR QelKindName(short nKind);

// start-up steps
BOOL InitQelViewClass();
BOOL LoadQelSettings(HINSTANCE hInst);
// kept for the Track view's track pane: stores the value, answers the one before
short QelSwapWord(short n);
