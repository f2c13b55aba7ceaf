/*
 * Turns an Edit command id into a new command object that the caller owns; nothrow allocation
 * makes a lack of memory look like an unknown id.
 */
#include "core/clipboard/clipcmds.h"
#include <new>
#include "resource.h"
#include "core/clipboard/copycmd.h"
#include "core/clipboard/cutcmd.h"
#include "core/clipboard/deletecmd.h"
#include "core/clipboard/pastecmd.h"

CEditCmd* NewClipboardCmd(int id)
{
    switch (id) {
    case IDM_EDIT_COPY:   return new (std::nothrow) CCopyCmd;
    case IDM_EDIT_CUT:    return new (std::nothrow) CCutCmd;
    case IDM_EDIT_PASTE:  return new (std::nothrow) CPasteCmd;
    case IDM_EDIT_DELETE: return new (std::nothrow) CDeleteCmd;
    }
    return NULL;
}
