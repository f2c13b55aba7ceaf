// What the filter's script built-ins need from the scripting language, until
// it is in the tree: argument evaluation with limits and the kind names.
#pragma once
#include <windows.h>
#include "shell/standin/undo_needs.h"   // QelItem, QelContext

// one argument as an int or an unsigned word; outside min..max the script's range error
int QelEvalInt(QelItem* pItem, QelContext* pCtx, int nMin, int nMax);
WORD QelEvalWord(QelItem* pItem, QelContext* pCtx, WORD wMin, WORD wMax);
// the script name of an event kind code, "Unknown!" for any other
LPCSTR QelKindName(int nKind);

struct DlgField;
// a command's script arguments into its field table, one per field in table
// order; a wrong count raises the argument-count error and answers FALSE
BOOL QelBindCommandArgs(int nItems, QelItem** ppItems, QelContext* pCtx, int nFields, DlgField* pFields);
