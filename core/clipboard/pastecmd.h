// Paste: the internal clipboard song into the song at a time and track, once
// or repeated, as new clips or into the clips there.
#pragma once
#include "core/editcmd.h"

class CSEQ;
struct DlgField;

class CPasteCmd : public CEditCmd {
public:
    CPasteCmd();
    LPCSTR GetScriptName() override { return "EditPaste"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;
    BOOL Apply(CSelection* pWork) override;

    LONG m_lStart;
    WORD m_nStartTrack;         // from 0
    WORD m_bToOneTrack;
    WORD m_nRepeats;
    LONG m_lInterval;
    WORD m_bIntoClips;          // 0: as new clips
    WORD m_bEvents, m_bTempos, m_bMeters, m_bMarkers;

private:
    BOOL TakePasteFields(const DlgField* f);    // FALSE when no kind is chosen
    int DestTrack(int nClipTrack, CSEQ* pClip) const;
    BOOL Offset(int r, LONG* plOffset) const;
    CTRACK* DestTrackIn(CSEQ* pWork, int nTrack, CTRACK* pPropsFrom);
    BOOL PasteMergedToOneTrack(CSEQ* pWork, CSEQ* pClip);
    BOOL PasteClips(CSEQ* pWork, CSEQ* pClip);
    BOOL PasteMaps(CSEQ* pWork, CSEQ* pClip);
};
