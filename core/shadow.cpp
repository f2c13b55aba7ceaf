#include "core/shadow.h"
#include <new>
#include "tarvek.h"
#include "shell/helpers/mainwnd.h"
#include "shell/viewbase/viewproto.h"

CShadowSeq::CShadowSeq()
    : m_pShadow(NULL), m_pSeq(NULL), m_bStructure(0),
      m_bTempoCopied(0), m_bMeterCopied(0), m_bMarkerCopied(0)
{
}

// Clone selections go before the shadow song: they may hold on to its clips.
// Destroying the song takes every clone and whatever lies on the shadow side.
CShadowSeq::~CShadowSeq()
{
    for (int i = 0; i < m_selClones.GETCOUNT(); i++) {
        void* pKey;
        void* pValue;
        m_selClones.GETAT(i, &pKey, &pValue);
        ((CSelection*)pKey)->RemoveObserver(this);
        delete (CSelection*)pValue;
    }
    m_selClones.REMOVEALL();
    if (m_pShadow)
        CSEQ::DESTROY(m_pShadow);       // frees its own tempo map only, never the shared one
}

void CShadowSeq::OnSelectionDestroyed(CSelection* pSel)
{
    void* pClone;
    if (!m_selClones.LOOKUP(pSel, &pClone))
        return;
    m_selClones.REMOVE(pSel);           // the selection refuses RemoveObserver now; none is needed
    delete (CSelection*)pClone;
}

// Every open view's selection gets a clone over the shadow song.
static BOOL CloneViewSelections(CShadowSeq* pShadow)
{
    if (!g_hwndMDIClient)
        return TRUE;
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        CSelection* pSel = (CSelection*)SendMessage(hwnd, WMU_GETSELECTION, 0, 0);
        if (!pSel || pShadow->m_selClones.LOOKUP(pSel, NULL))
            continue;                   // two windows may hand out one selection
        CSelection* pClone = pSel->Clone(pShadow->m_pShadow);
        if (!pClone)
            return FALSE;
        if (!pShadow->m_selClones.ADD(pSel, pClone)) {
            delete pClone;
            return FALSE;
        }
        if (!pSel->AddObserver(pShadow)) {
            pShadow->m_selClones.REMOVE(pSel);
            delete pClone;
            return FALSE;
        }
    }
    return TRUE;
}

CShadowSeq* CreateShadowSeq(CSEQ* pSeq)
{
    if (!pSeq)
        return NULL;
    CShadowSeq* pShadow = new (std::nothrow) CShadowSeq;
    if (!pShadow)
        return NULL;
    pShadow->m_pShadow = CSEQ::CREATE();
    if (!pShadow->m_pShadow) {
        delete pShadow;
        return NULL;
    }
    pSeq->COPYPROPSTO(pShadow->m_pShadow);
    // the clones convert times on the song's own map until an edit copies it
    pShadow->m_pShadow->SHARETEMPOMAP(pSeq->m_pTempoMap);
    pShadow->m_pSeq = pSeq;
    if (!CloneViewSelections(pShadow)) {
        delete pShadow;
        return NULL;
    }
    return pShadow;
}

void DestroyShadowSeq(CShadowSeq* pShadow)
{
    delete pShadow;
}

BOOL ShadowCloneTrack(CShadowSeq* pShadow, int nTrack, CTRACK** ppClone)
{
    CTRACK* pTrack;
    if (!pShadow || !pShadow->m_pSeq->m_tracks.LOOKUP(nTrack, &pTrack) || !pTrack)
        return FALSE;
    CTRACK* pClone;
    if (!pShadow->m_pShadow->m_tracks.LOOKUP(nTrack, &pClone) || !pClone) {
        // a clone made earlier, or a track the edit created, is taken as it is
        pClone = pTrack->CREATECLONE(pShadow->m_pShadow, FALSE, TRUE);
        if (!pClone)
            return FALSE;
        if (!pShadow->m_trackClones.ADD(pTrack, pClone)) {
            CTRACK::DESTROY(pClone);
            return FALSE;
        }
        pShadow->m_bStructure = 1;
    }
    if (ppClone)
        *ppClone = pClone;
    return TRUE;
}

BOOL ShadowCloneStream(CShadowSeq* pShadow, CSTREAM* pClip, CSTREAM** ppClone)
{
    if (!pShadow || !pClip)
        return FALSE;
    void* pValue;
    if (pShadow->m_streamClones.LOOKUP(pClip, &pValue)) {
        if (ppClone)
            *ppClone = (CSTREAM*)pValue;
        return TRUE;
    }
    // only a clip of the song has a clone to make
    if (pClip->GETSEQ() != pShadow->m_pSeq)
        return FALSE;
    CTRACK* pTrackClone;
    if (!ShadowCloneTrack(pShadow, pClip->GETTRACK()->m_nNumber, &pTrackClone))
        return FALSE;
    CSTREAM* pClone = pClip->CREATECLONE(pTrackClone, TRUE, TRUE);
    if (!pClone)
        return FALSE;
    if (!pShadow->m_streamClones.ADD(pClip, pClone)) {
        CSTREAM::DESTROY(pClone);
        return FALSE;
    }
    for (int i = 0; i < pShadow->m_selClones.GETCOUNT(); i++)
        ((CSelection*)pShadow->m_selClones.GETAT(i))->ReplaceClip(pClip, pClone);
    if (ppClone)
        *ppClone = pClone;
    return TRUE;
}

// A second call keeps what the edit did to the copy.
BOOL ShadowCopyTempoMap(CShadowSeq* pShadow)
{
    if (!pShadow)
        return FALSE;
    if (pShadow->m_bTempoCopied)
        return TRUE;
    CSEQ* pShadowSeq = pShadow->m_pShadow;
    if (!pShadowSeq->UNSHARETEMPOMAP()
        || !pShadow->m_pSeq->m_pTempoMap->COPYTO(pShadowSeq->m_pTempoMap, 0, 0x7FFFFFFF, NULL)) {
        pShadowSeq->SHARETEMPOMAP(pShadow->m_pSeq->m_pTempoMap);
        return FALSE;
    }
    pShadow->m_bTempoCopied = 1;
    return TRUE;
}

BOOL ShadowCopyMeterMap(CShadowSeq* pShadow)
{
    if (!pShadow)
        return FALSE;
    if (pShadow->m_bMeterCopied)
        return TRUE;
    if (!pShadow->m_pSeq->m_meterMap.COPYTO(&pShadow->m_pShadow->m_meterMap, 1, 0x7FFF, NULL))
        return FALSE;
    pShadow->m_bMeterCopied = 1;
    return TRUE;
}

BOOL ShadowCopyMarkerMap(CShadowSeq* pShadow)
{
    if (!pShadow)
        return FALSE;
    if (pShadow->m_bMarkerCopied)
        return TRUE;
    CMARKERMAP* pCopy = &pShadow->m_pShadow->m_markerMap;
    if (!pShadow->m_pSeq->m_markerMap.COPYTO(pCopy, 0, 0x7FFFFFFF, NULL)) {
        pCopy->REMOVEALL();             // a later try starts from nothing, not from half a copy
        return FALSE;
    }
    pShadow->m_bMarkerCopied = 1;
    return TRUE;
}

static void DropClone(CPTRTOPTRDICT& dict, void* pClone, WORD& bStructure)
{
    for (int i = 0; i < dict.GETCOUNT(); i++) {
        if (dict.GETAT(i) == pClone) {
            dict.ELEMENTAT(i) = NULL;
            bStructure = 1;
            return;
        }
    }
}

void ShadowDropTrackClone(CShadowSeq* pShadow, CTRACK* pClone)
{
    if (pShadow && pClone)
        DropClone(pShadow->m_trackClones, pClone, pShadow->m_bStructure);
}

void ShadowMarkTrackMoved(CShadowSeq* pShadow, CTRACK* pTrack)
{
    if (pShadow && pTrack && pShadow->m_trackClones.SET(pTrack, NULL))
        pShadow->m_bStructure = 1;
}

void ShadowDropStreamClone(CShadowSeq* pShadow, CSTREAM* pClone)
{
    if (pShadow && pClone)
        DropClone(pShadow->m_streamClones, pClone, pShadow->m_bStructure);
}

void ShadowMarkStreamMoved(CShadowSeq* pShadow, CSTREAM* pClip)
{
    if (pShadow && pClip && pShadow->m_streamClones.SET(pClip, NULL))
        pShadow->m_bStructure = 1;
}

// ---------------------------------------------------------------------------
// The swap

// A moved track goes to the side it does not lie on, unless that side has its number.
static void SwapTracks(CShadowSeq* pShadow, TrackNumberSet& changed)
{
    for (int i = 0; i < pShadow->m_trackClones.GETCOUNT(); i++) {
        void* pKey;
        void* pValue;
        pShadow->m_trackClones.GETAT(i, &pKey, &pValue);
        CTRACK* pTrack = (CTRACK*)pKey;
        int nTrack = pTrack->m_nNumber;
        if (pValue) {
            pTrack->SWAPPROPSWITH((CTRACK*)pValue);
            NotifyViews(NULL, HINT_TRACKPROPS, nTrack);
            continue;
        }
        CSEQ* pDest = pTrack->m_pSeq == pShadow->m_pSeq ? pShadow->m_pShadow : pShadow->m_pSeq;
        if (!pDest->m_tracks.LOOKUP(nTrack, NULL))
            pTrack->SETPARENTSEQ(pDest);
        // hinted even when the move was skipped
        if (pDest == pShadow->m_pShadow)
            NotifyViews(NULL, HINT_TRACKDELETED, nTrack);
        else
            changed.Add(nTrack);
    }
}

// Clips exchange their contents with their clones, moved clips change sides;
// every view selection follows each one.
static void SwapStreams(CShadowSeq* pShadow, TrackNumberSet& changed)
{
    for (int i = 0; i < pShadow->m_streamClones.GETCOUNT(); i++) {
        void* pKey;
        void* pValue;
        pShadow->m_streamClones.GETAT(i, &pKey, &pValue);
        CSTREAM* pClip = (CSTREAM*)pKey;
        CSTREAM* pClone = (CSTREAM*)pValue;
        if (pClone) {
            pClip->SWAPWITH(pClone);
            changed.Add(pClip->GETTRACK()->m_nNumber);
        } else {
            CSEQ* pDest = pClip->GETSEQ() == pShadow->m_pSeq ? pShadow->m_pShadow : pShadow->m_pSeq;
            int nTrack = pClip->GETTRACK()->m_nNumber;
            CTRACK* pDestTrack;
            if (pDest->m_tracks.LOOKUP(nTrack, &pDestTrack) && pDestTrack) {
                if (pDest == pShadow->m_pShadow)   // views let go while the clip is still in the song
                    NotifyViews(NULL, HINT_CLIPREMOVING, (LPARAM)pClip);
                else
                    changed.Add(nTrack);
                pClip->SETPARENTTRACK(pDestTrack, TRUE);
            }
        }
        // read afresh for each clip: a hint above may have closed a view
        for (int k = 0; k < pShadow->m_selClones.GETCOUNT(); k++) {
            void* pSel;
            void* pSelClone;
            pShadow->m_selClones.GETAT(k, &pSel, &pSelClone);
            ((CSelection*)pSel)->ExchangeClip((CSelection*)pSelClone, pClip, pClone);
        }
    }
}

void SwapShadowSeq(CShadowSeq* pShadow)
{
    if (!pShadow)
        return;
    CSEQ* pSeq = pShadow->m_pSeq;
    CSEQ* pShadowSeq = pShadow->m_pShadow;
    // inside the engine pause, or playback reads a half-swapped track
    CPAUSER pause(pSeq);
    pShadowSeq->SETNOW(pSeq->m_lNow);
    pSeq->SWAPPROPSWITH(pShadowSeq);
    if (pShadow->m_bStructure) {
        TrackNumberSet changed;
        SwapTracks(pShadow, changed);
        SwapStreams(pShadow, changed);
        for (int i = 0; i < changed.GetCount(); i++)
            NotifyViews(NULL, HINT_TRACKEVENTS, changed.GetAt(i));
    }
    if (pShadow->m_bTempoCopied) {
        pSeq->m_pTempoMap->SWAPWITH(pShadowSeq->m_pTempoMap);
        NotifyViews(NULL, HINT_TEMPO, -1);
    }
    if (pShadow->m_bMeterCopied) {
        pSeq->m_meterMap.SWAPWITH(&pShadowSeq->m_meterMap);
        NotifyViews(NULL, HINT_METER, -1);
    }
    if (pShadow->m_bMarkerCopied) {
        pSeq->m_markerMap.SWAPWITH(&pShadowSeq->m_markerMap);
        NotifyViews(NULL, HINT_MARKERS, -1);
    }
}
