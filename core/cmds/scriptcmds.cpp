/*
 * Turns a command id from a script into an edit command, runs it on the active selection and
 * offers it to the undo history. IsScriptEditCmd decides which ids belong here and
 * NewScriptEditCmd builds the object, so a new id has to be added to both unless NewShapeCmd
 * already knows it.
 */
#include "core/cmds/scriptcmds.h"
#include <memory>
#include "resource.h"
#include "core/editcmd.h"
#include "core/undo.h"
#include "core/clipboard/clipcmds.h"
#include "core/cmds/cmdfactory.h"
#include "core/cmds/shapecmds.h"
#include "shell/viewbase/view.h"
#include "shell/helpers/services.h"

static CEditCmd* NewScriptEditCmd(int idCmd)
{
    switch (idCmd) {
    case IDM_EDIT_COPY: case IDM_EDIT_CUT:
        // The audio range command gets the first try; NULL falls back to the clipboard command.
        if (CEditCmd* pCmd = CreateAudioRangeCommand(idCmd))
            return pCmd;
        return NewClipboardCmd(idCmd);
    case IDM_EDIT_PASTE:
        return NewClipboardCmd(idCmd);
    case IDM_INSERT_CONTROLLERS:
        return NewClipTrackCmd(idCmd);
    }
    return NewShapeCmd(idCmd);
}

static BOOL IsScriptEditCmd(int idCmd)
{
    switch (idCmd) {
    case IDM_EDIT_COPY: case IDM_EDIT_CUT: case IDM_EDIT_PASTE: case IDM_EDIT_QUANTIZE:
    case IDM_EDIT_INTERPOLATE: case IDM_EDIT_LENGTH: case IDM_EDIT_SLIDE: case IDM_EDIT_RETROGRADE:
    case IDM_EDIT_TRANSPOSE: case IDM_EDIT_FITTOTIME: case IDM_EDIT_FITIMPROV: case IDM_EDIT_SCALEVELOCITY:
    case IDM_EDIT_GROOVEQUANTIZE: case IDM_INSERT_CONTROLLERS:
        return TRUE;
    }
    return FALSE;
}

BOOL RunEditCmdFromScript(int idCmd, int nItems, QelItem** ppItems, QelContext* pCtx, QelValue* pv)
{
    if (!IsScriptEditCmd(idCmd))
        return FALSE;
    *pv = g_qvNil;
    std::unique_ptr<CEditCmd> pCmd(NewScriptEditCmd(idCmd));
    CSelection* pSel = GetActiveSelection();
    // The id was recognised, so the answer is TRUE with nil although nothing ran.
    if (!pCmd || !pSel)
        return TRUE;
    // the script's error leaves through here; the command goes with it
    *pv = pCmd->InvokeFromScript(pSel, nItems, ppItems, pCtx);
    // If the history does not take the command, the unique_ptr deletes it on return.
    if (pCmd->CanUndo() && AddToUndoHistory(pCmd.get()))
        pCmd.release();                 // the history owns it now
    return TRUE;
}
