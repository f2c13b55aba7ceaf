// The shadow copy: a private song holding clones of what an edit touches, and
// the swap that exchanges them with the originals (Undo and Redo swap again).
#pragma once
#include <windows.h>
#include "core/selection.h"

class CSEQ;
class CTRACK;
class CSTREAM;

typedef CPTRTOPTRDICT SelectionCloneDict;   // view selection -> its clone over the shadow song
typedef CPTRTOPTRDICT TrackCloneDict;       // track -> its clone, NULL for a track moved at each swap
typedef CPTRTOPTRDICT StreamCloneDict;      // clip -> its clone, NULL for a clip moved at each swap

class CShadowSeq : public ISelectionObserver {
public:
    CShadowSeq();
    virtual ~CShadowSeq();
    CShadowSeq(const CShadowSeq&) = delete;
    CShadowSeq& operator=(const CShadowSeq&) = delete;
    void OnSelectionDestroyed(CSelection* pSel) override;

    CSEQ* m_pShadow;                // the shadow song, created by the engine
    CSEQ* m_pSeq;                   // the song this shadow belongs to
    SelectionCloneDict m_selClones;
    WORD m_bStructure;              // some track or clip was cloned, created, removed or marked
    TrackCloneDict m_trackClones;
    StreamCloneDict m_streamClones;
    WORD m_bTempoCopied;
    WORD m_bMeterCopied;
    WORD m_bMarkerCopied;
};

// NULL when memory or the engine fails; nothing is left behind then.
CShadowSeq* CreateShadowSeq(CSEQ* pSeq);
void DestroyShadowSeq(CShadowSeq* pShadow);         // NULL allowed
// the clip's clone, made on first use (NULL for a clip marked to move)
BOOL ShadowCloneStream(CShadowSeq* pShadow, CSTREAM* pClip, CSTREAM** ppClone);
// the shadow song's track of that number, cloned from the song's on first use; ppClone may be NULL
BOOL ShadowCloneTrack(CShadowSeq* pShadow, int nTrack, CTRACK** ppClone);
BOOL ShadowCopyTempoMap(CShadowSeq* pShadow);
BOOL ShadowCopyMeterMap(CShadowSeq* pShadow);
BOOL ShadowCopyMarkerMap(CShadowSeq* pShadow);
// the edit destroyed this clone: its source leaves the song at the swap
void ShadowDropTrackClone(CShadowSeq* pShadow, CTRACK* pClone);
// a track created in the shadow, or a song track taken away, moves at each swap
void ShadowMarkTrackMoved(CShadowSeq* pShadow, CTRACK* pTrack);
void ShadowDropStreamClone(CShadowSeq* pShadow, CSTREAM* pClone);
void ShadowMarkStreamMoved(CShadowSeq* pShadow, CSTREAM* pClip);
// exchanges shadow and song inside an engine pause and tells the views; cannot fail
void SwapShadowSeq(CShadowSeq* pShadow);
