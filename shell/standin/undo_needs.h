// What the undo code needs from services not in the tree yet.
#pragma once
#include <windows.h>

// the scripting language's value: type 0 int, 1 word, 2 long, 3 dword, 4 string, 5 nil
enum { QELV_INT = 0, QELV_WORD = 1, QELV_LONG = 2, QELV_DWORD = 3, QELV_STRING = 4, QELV_NIL = 5 };
struct QelValue {
    WORD wType;
    DWORD dwValue;
};
class QelItem;                  // a script call's argument item
class QelContext;               // the running script's context
extern QelValue g_qvNil;        // the interpreter's one nil value

struct DlgField;
// a command's parameter table after its dialog closed with OK
void QelRecordHook(DlgField* pFields, int nFields, LPCSTR pszScriptName);
// a script call's arguments, after the command's own name, bound into its table;
// FALSE (an error reported) when they do not fit
BOOL QelBindCommandArgs(int nItems, QelItem** ppItems, QelContext* pCtx, DlgField* pFields, int nFields);
