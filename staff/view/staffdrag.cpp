// The Staff view's Drag Move and Drag Copy command.
#include "staff/view/staffdrag.h"
#include <new>
#include "core/shadow.h"
#include "core/song.h"
#include "core/eventselection.h"
#include "res_trackview.h"
#include "shell/dialogs/pitchname.h"
#include "staff/view/staffview.h"

// Numbers below 0 land in 0..11 (-1 gives 11, -12 gives 0, -13 gives 11 again) and those above 127
// in 116..127 (128 gives 116, 139 gives 127).
int StaffFoldKey(int nKey)
{
    if (nKey < 0) return 11 - ((-1 - nKey) % 12);
    if (nKey > 127) return (nKey + 4) % 12 + 116;
    return nKey;
}

int StaffStepKeyAnyOctave(int nStep, int nKeySig)
{
    // StaffStepToKey is asked only for steps from 0 up: a negative step is raised 7 at a time and
    // each octave is taken off the key again as 12. Step -1 is looked up as step 6, less 12, so
    // the result can be negative and StaffMoveKeyBySteps folds it afterwards.
    int nOctaves = 0;
    while (nStep < 0) { nStep += 7; nOctaves++; }
    return (short)LOWORD(StaffStepToKey(nStep, nKeySig, NULL)) - 12 * nOctaves;
}

int StaffMoveKeyBySteps(int nKey, int nSpelling, int nKeySig, int nSteps)
{
    int n = KeyToStaffStep(nKey, nKeySig, nSpelling);
    // A negative answer means the key has no staff step, and the note keeps its key. Otherwise the
    // low byte is the step.
    if (n < 0)
        return nKey;
    int nStep = (n & 0xFF) + nSteps;
    while (nStep < -1) nStep += 7;      // folded up by octaves
    return StaffFoldKey(StaffStepKeyAnyOctave(nStep, nKeySig));
}

CStaffDragCmd::CStaffDragCmd(BOOL bCopy, const CStaffView* pv, LONG lTime, int nTrackDelta, int nPitch,
                             BOOL bChromatic, HWND hwndView)
    : m_bCopy(bCopy), m_lTime(lTime), m_nTrackDelta(nTrackDelta), m_nPitch(nPitch), m_bChromatic(bChromatic),
      m_hwndView(hwndView), m_nTracks(pv->m_nTrackCount), m_pViewSel(pv->m_pSelection)
{
    for (int i = 0; i < m_nTracks; i++)
        m_anTracks[i] = pv->m_aTracks[i].nTrack;
}

LPCSTR CStaffDragCmd::GetName()
{
    // The buffer is shared by all commands, so the returned name lasts only until the next call.
    static char sz[64];
    if (!LoadString(GetModuleHandle(NULL), m_bCopy ? IDS_DRAG_COPY : IDS_DRAG_MOVE, sz, sizeof sz))
        lstrcpy(sz, m_bCopy ? "Drag Copy" : "Drag Move");
    return sz;
}

int CStaffDragCmd::IndexOfTrack(int nTrack) const
{
    for (int i = 0; i < m_nTracks; i++)
        if (m_anTracks[i] == nTrack)
            return i;
    return -1;
}

BOOL CStaffDragCmd::Prepare(CSelection* pSel, CShadowSeq* pShadow)
{
    // Kept for Visit and Apply, which find the cloned clips through it; Apply fails if Prepare has
    // not set it.
    m_pPrepared = pShadow;
    for (int i = 0; i < m_nTracks; i++) {
        // The track at i receives events when the one m_nTrackDelta before it is selected, and
        // gives events when its own target is still in the list. With delta 1 and only index 0
        // selected, index 0 is cloned as source and index 1 as target; a selected last track has
        // no target and is not cloned on its own account.
        int j = i - m_nTrackDelta;
        BOOL bSource = pSel->IsTrackSelected(m_anTracks[i]) && i + m_nTrackDelta >= 0
                       && i + m_nTrackDelta < m_nTracks;
        BOOL bTarget = j >= 0 && j < m_nTracks && pSel->IsTrackSelected(m_anTracks[j]);
        if (!bSource && !bTarget)
            continue;
        CTRACK* pTrack = NULL;
        if (!g_pSeq->m_tracks.LOOKUP(m_anTracks[i], &pTrack) || !pTrack)
            continue;
        if (!ShadowCloneTrack(pShadow, m_anTracks[i], NULL))
            return FALSE;
        // All clips are cloned, because the clip nearest an event's new time is known only once
        // Visit runs.
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++)
            if (!ShadowCloneStream(pShadow, pTrack->m_streams.GETAT(c), NULL))
                return FALSE;
    }
    return TRUE;
}

// Builds the changed event in a local copy, appends it to the target clip, and for a move then
// removes the old one. Apply drives it through ForEachEvent; VISIT_STOP is the answer to every
// failure.
int CStaffDragCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    CEVENT e = pClip->GETAT(nIndex);
    LONG t = e.GETTIME() + m_lTime;
    if (m_lTime && !e.SETTIME(t))
        return VISIT_STOP;      // past the song's last tick: nothing is moved
    CSTREAM* pTarget = pClip;
    if (m_nTrackDelta) {
        int i = IndexOfTrack(pClip->GETTRACK()->m_nNumber) + m_nTrackDelta;
        CTRACK* pTrack = NULL;
        if (i < 0 || i >= m_nTracks || !g_pSeq->m_tracks.LOOKUP(m_anTracks[i], &pTrack) || !pTrack)
            return VISIT_STOP;
        // The time is already the shifted one here, so the clip is picked by where the event
        // lands. The song's own clip is only the key to its clone, and the clone is what gets
        // written.
        CSTREAM* pNear = pTrack->FINDSTREAMNEARTIME(e.GETTIME());
        void* pv = NULL;
        if (!pNear || !m_pPrepared->m_streamClones.LOOKUP(pNear, &pv) || !pv)
            return VISIT_STOP;
        pTarget = (CSTREAM*)pv;
    }
    if (m_nPitch && e.GETKIND() == EVK_NOTE) {
        int nKey;
        if (m_bChromatic) {
            // Key 126 raised by 5 semitones is 131, which folds to 119, the same pitch class.
            nKey = StaffFoldKey(e.GETKEY() + m_nPitch);
        } else {
            int nSig = g_pSeq->m_meterMap.GETAT(g_pSeq->m_meterMap.INDEXFORTIME(e.GETTIME())).m_cKey;
            nKey = StaffMoveKeyBySteps(e.GETKEY(), e.GETENHARMONICSPELLING(), nSig, m_nPitch);
        }
        e.SETKEY(nKey);
        e.SETENHARMONICSPELLING(0);     // spelled by the key signature
    }
    // Appending keeps nIndex valid for the removal below even when source and target are the same
    // clip, and it gathers the new events at the tail, where Apply finds them. The order by time
    // is restored only after the walk.
    if (!pTarget->INSERTAT(pTarget->GETCOUNT(), e, 1))
        return VISIT_STOP;
    if (m_bCopy)
        return VISIT_NEXT;
    void* pCount = NULL;
    if (!m_pCounts->LOOKUP(pClip, &pCount))
        return VISIT_STOP;
    pClip->REMOVEAT(nIndex, 1);
    // The counts are stored as pointer-sized integers in the dictionary. Each removal lowers the
    // boundary between the old events and the appended ones.
    m_pCounts->SET(pClip, (void*)((INT_PTR)pCount - 1));
    return VISIT_REMOVED;
}

BOOL CStaffDragCmd::Apply(CSelection* pWork)
{
    CShadowSeq* pShadow = m_pPrepared;
    if (!pShadow)
        return FALSE;
    if (!m_bCopy) {
        m_pCounts = new (std::nothrow) CPTRTOPTRDICT(16, 0);
        if (!m_pCounts)
            return FALSE;
        // The counts must be taken before the walk, while no clip has appended events yet.
        for (int i = 0; i < pShadow->m_streamClones.GETCOUNT(); i++) {
            void* pKey = NULL;
            void* pClone = NULL;
            pShadow->m_streamClones.GETAT(i, &pKey, &pClone);
            if (pClone && !m_pCounts->SET(pClone, (void*)(INT_PTR)((CSTREAM*)pClone)->GETCOUNT())) {
                delete m_pCounts;
                m_pCounts = nullptr;
                return FALSE;
            }
        }
    }
    // The walk must finish before clips are sorted, since sorting would mix the appended events
    // with the rest.
    BOOL bOk = pWork->ForEachEvent(this);
    void* pClonedSel = NULL;
    if (!m_bCopy && !pShadow->m_selClones.LOOKUP(m_pViewSel, &pClonedSel))
        bOk = FALSE;
    // The moved events are marked in the clone of the view's selection. For a copy the pointer
    // stays null and is not used.
    CEventSelection* pSel = dynamic_cast<CEventSelection*>((CSelection*)pClonedSel);
    for (int i = 0; bOk && i < pShadow->m_streamClones.GETCOUNT(); i++) {
        void* pKey = NULL;
        void* pv = NULL;
        pShadow->m_streamClones.GETAT(i, &pKey, &pv);
        CSTREAM* pClone = (CSTREAM*)pv;
        if (!pClone)
            continue;
        if (!m_bCopy) {
            // a move leaves exactly the moved events selected
            void* pCount = NULL;
            if (!m_pCounts->LOOKUP(pClone, &pCount) || !pSel) {
                bOk = FALSE;
                break;
            }
            // A clip of 10 events with 3 moved within it ends with a count of 7 and 10 events in
            // all, so 7..9 are selected. This relies on the appended order and has to come before
            // TEMPORALSORT.
            for (int k = (int)(INT_PTR)pCount; k < pClone->GETCOUNT(); k++)
                pSel->SelectEventRange(pClone, k);
        }
        pClone->TEMPORALSORT();
    }
    delete m_pCounts;
    m_pCounts = nullptr;
    return bOk;
}
