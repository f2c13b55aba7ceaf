// The base of every command that changes the song through a selection: it
// stops recording, makes the shadow copy and the working selection, lets the
// command prepare and apply its change, and swaps the shadow in.
#pragma once
#include <windows.h>
#include "core/undo.h"
#include "qel/qel.h"

class CSelection;
class CShadowSeq;
class CTRACK;
class CSTREAM;

class CEditCmd : public CUndoable {
public:
    CEditCmd();
    ~CEditCmd() override;                           // destroys the shadow

    LPCSTR GetName() override;                      // the menu item's text of GetCommandId
    BOOL CanUndo() override;
    BOOL CanRedo() override;
    BOOL Undo() override;
    BOOL Redo() override;
    virtual LPCSTR GetScriptName();                 // "" unless recorded under a name
    virtual int GetCommandId() = 0;
    virtual BOOL Invoke(CSelection* pSel);          // asks for parameters, then Do
    virtual QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx);
    virtual BOOL Do(CSelection* pSel);
    virtual BOOL Apply(CSelection* pWork);          // the work on the working selection
    // extra cloning before the work (maps, tracks, clips outside the selection)
    virtual BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow);

    // passed on to the shadow while the command has one
    void DropTrackClone(CTRACK* pClone);
    void MarkTrackMoved(CTRACK* pTrack);
    void DropStreamClone(CSTREAM* pClone);
    void MarkStreamMoved(CSTREAM* pClip);

    CShadowSeq* m_pShadow;
    WORD m_nState;                                  // CMDSTATE_
};
