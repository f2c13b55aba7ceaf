// The edit commands a script calls by the names they record: the menu id of
// the script's row makes the command, which runs on the active selection with
// the call's arguments and is filed in the undo history as from the menu.
#pragma once
#include <windows.h>
#include "qel/qel.h"

// FALSE when idCmd is not such a command; otherwise TRUE with the command's
// answer in *pv (a bad argument raises the script's error, nothing is filed)
BOOL RunEditCmdFromScript(int idCmd, int nItems, QelItem** ppItems, QelContext* pCtx, QelValue* pv);
