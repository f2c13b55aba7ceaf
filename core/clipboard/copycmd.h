// Copy and Cut: the selection's events or clips, tempo changes, meter/key
// changes and markers into the internal clipboard song. Copy reads the view's
// selection and changes nothing; Cut works on the shadow and removes what it
// took, so the removal is what Undo takes back.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"
#include <vector>

struct DlgField;

class CClipTakeCmd : public CEditCmd, public IEventVisitor, public IClipVisitor, public ITempoVisitor,
                     public IMeterKeyVisitor, public IMarkerVisitor {
public:
    explicit CClipTakeCmd(BOOL bCut);
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;

    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;    // an event
    int Visit(CSelection* pSel, CSTREAM* pClip) override;                // a clip
    int Visit(CSelection* pSel, int nIndex) override;                    // tempo, meter/key or marker: see m_nMapWalk

    WORD m_bEvents, m_bTempos, m_bMeters, m_bMarkers;
    LONG m_lFrom, m_lThru;
    WORD m_nFromMeasure, m_nThruMeasure;
    WORD m_bCopied;

protected:
    // the steps Copy's Do and Cut's Apply share
    BOOL TakeInto(CSelection* pSel);
    BOOL RemoveEmptiedClips();

private:
    CTRACK* ClipTrackFor(CTRACK* pSource);
    int VisitTempo(CSelection* pSel, int nIndex);
    int VisitMeterKey(CSelection* pSel, int nIndex);
    int VisitMarker(CSelection* pSel, int nIndex);
    WORD m_bCut;
    WORD m_nMapWalk;        // which map the index visits walk
    int m_nKind;
    CSTREAM* m_pLastSource;     // the clip of the last event taken, and where its events go
    CSTREAM* m_pLastDest;
    // the clips Cut took events from: one left empty goes even when the range walk misses it
    std::vector<CSTREAM*> m_touched;
};

class CCopyCmd : public CClipTakeCmd {
public:
    CCopyCmd() : CClipTakeCmd(FALSE) {}
    BOOL CanUndo() override { return FALSE; }
    BOOL CanRedo() override { return FALSE; }
    BOOL Undo() override { return FALSE; }
    BOOL Redo() override { return FALSE; }
    LPCSTR GetScriptName() override { return "EditCopy"; }
    int GetCommandId() override;
    BOOL Do(CSelection* pSel) override;
};

// the kinds a selection offers, in the order of the dialog's check boxes
void ClipKindsOffered(CSelection* pSel, BOOL abOffered[4]);
