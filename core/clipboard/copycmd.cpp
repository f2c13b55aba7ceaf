#include "core/clipboard/copycmd.h"
#include <new>
#include <string.h>
#include <utility>
#include "tarvek.h"
#include "resource.h"
#include "core/clipboard/clipsong.h"
#include "core/cmds/sortclips.h"
#include "core/trackhelp.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/mainwnd.h"

enum { MAPWALK_TEMPO, MAPWALK_METER, MAPWALK_MARKER };
enum { KIND_EVENTS, KIND_TEMPOS, KIND_METERS, KIND_MARKERS, KIND_COUNT };

// one table each, so that each command offers its own last choice again
static DlgField s_aCopyFields[KIND_COUNT] = {
    { IDC_CLIP_EVENTS, FK_CHECK, 1, 0, 0 }, { IDC_CLIP_TEMPOS, FK_CHECK, 0, 0, 0 },
    { IDC_CLIP_METERS, FK_CHECK, 0, 0, 0 }, { IDC_CLIP_MARKERS, FK_CHECK, 0, 0, 0 },
};
static DlgField s_aCutFields[KIND_COUNT] = {
    { IDC_CLIP_EVENTS, FK_CHECK, 1, 0, 0 }, { IDC_CLIP_TEMPOS, FK_CHECK, 0, 0, 0 },
    { IDC_CLIP_METERS, FK_CHECK, 0, 0, 0 }, { IDC_CLIP_MARKERS, FK_CHECK, 0, 0, 0 },
};
static BOOL s_abOffered[KIND_COUNT];    // for the dialog's hook

void ClipKindsOffered(CSelection* pSel, BOOL abOffered[4])
{
    int nMeasure;
    abOffered[KIND_EVENTS] = pSel->HasEvents();
    abOffered[KIND_TEMPOS] = pSel->HasTempos();
    // only whole measures go with their meters
    abOffered[KIND_METERS] = pSel->HasMeterKeys() && IsOnMeasureStart(pSel->GetFrom(), &nMeasure)
                             && IsOnMeasureStart(pSel->GetThru() + 1, &nMeasure);
    abOffered[KIND_MARKERS] = pSel->HasMarkers();
}

static LRESULT CALLBACK ClipKindsDlgHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        static const int s_aId[KIND_COUNT] = { IDC_CLIP_EVENTS, IDC_CLIP_TEMPOS, IDC_CLIP_METERS, IDC_CLIP_MARKERS };
        for (int i = 0; i < KIND_COUNT; i++)
            EnableWindow(GetDlgItem(hDlg, s_aId[i]), s_abOffered[i]);
        return TRUE;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

CClipTakeCmd::CClipTakeCmd(BOOL bCut)
    : m_bEvents(TRUE), m_bTempos(TRUE), m_bMeters(TRUE), m_bMarkers(TRUE), m_lFrom(0), m_lThru(0),
      m_nFromMeasure(0), m_nThruMeasure(0), m_bCopied(FALSE), m_bCut((WORD)bCut), m_nMapWalk(0), m_nKind(0),
      m_pLastSource(NULL), m_pLastDest(NULL)
{
}

BOOL CClipTakeCmd::Invoke(CSelection* pSel)
{
    DlgField* pFields = m_bCut ? s_aCutFields : s_aCopyFields;
    ClipKindsOffered(pSel, s_abOffered);
    int nOffered = 0;
    for (int i = 0; i < KIND_COUNT; i++) {
        if (!s_abOffered[i])
            pFields[i].lValue = 0;
        else
            nOffered++;
    }
    BOOL abChosen[KIND_COUNT];
    if (nOffered == 1) {
        for (int i = 0; i < KIND_COUNT; i++)
            abChosen[i] = s_abOffered[i];
    } else {
        if (!DoFieldDialog(g_hwndFrame, m_bCut ? IDD_CUT : IDD_COPY, pFields, KIND_COUNT, ClipKindsDlgHook))
            return FALSE;
        QelRecordHook(pFields, KIND_COUNT, GetScriptName());
        for (int i = 0; i < KIND_COUNT; i++)
            abChosen[i] = pFields[i].lValue != 0;
    }
    if (!abChosen[KIND_EVENTS] && !abChosen[KIND_TEMPOS] && !abChosen[KIND_METERS] && !abChosen[KIND_MARKERS])
        return FALSE;
    m_bEvents = (WORD)abChosen[KIND_EVENTS];
    m_bTempos = (WORD)abChosen[KIND_TEMPOS];
    m_bMeters = (WORD)abChosen[KIND_METERS];
    m_bMarkers = (WORD)abChosen[KIND_MARKERS];
    return Do(pSel);
}

// Without arguments all four kinds; with the four a recorded Copy or Cut has,
// the kinds its dialog had ticked.
QelValue CClipTakeCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    if (nItems > 1) {
        DlgField aBind[KIND_COUNT];
        memcpy(aBind, m_bCut ? s_aCutFields : s_aCopyFields, sizeof aBind);
        QelBindCommandArgs(nItems, ppItems, pCtx, KIND_COUNT, aBind);    // a bad argument ends the script here
        m_bEvents = aBind[KIND_EVENTS].lValue != 0;
        m_bTempos = aBind[KIND_TEMPOS].lValue != 0;
        m_bMeters = aBind[KIND_METERS].lValue != 0;
        m_bMarkers = aBind[KIND_MARKERS].lValue != 0;
        if (!m_bEvents && !m_bTempos && !m_bMeters && !m_bMarkers)
            return g_qvNil;
    }
    Do(pSel);
    return g_qvNil;
}

BOOL CClipTakeCmd::TakeInto(CSelection* pSel)
{
    m_lFrom = pSel->GetFrom();
    m_lThru = pSel->GetThru();
    m_bCopied = FALSE;
    ClearClipboardSong(&ClipboardSong);
    if (!CreateClipboardSong(&ClipboardSong))
        return FALSE;
    int nFrom = 0, nThru = 0;
    if (m_bMeters && !(IsOnMeasureStart(m_lFrom, &nFrom) && IsOnMeasureStart(m_lThru + 1, &nThru)))
        m_bMeters = FALSE;
    m_nFromMeasure = (WORD)nFrom;
    m_nThruMeasure = (WORD)nThru;
    ClipboardSong.lLength = m_lThru - m_lFrom + 1;
    m_nKind = pSel->GetKind();
    m_pLastSource = m_pLastDest = NULL;
    m_touched.clear();
    CSEQ* pSeq = pSel->GetSeq();
    CSEQ* pClip = ClipboardSong.pSeq;
    // the clip starts in the tempo and meter in force at From
    CTEMPO t0 = pSeq->m_pTempoMap->GETAT(pSeq->m_pTempoMap->INDEXFORTIME(m_lFrom));
    t0.m_lTime = 0;
    CMETERKEY mk0 = pSeq->m_meterMap.GETAT(pSeq->m_meterMap.INDEXFORTIME(m_lFrom));
    mk0.m_nMeasure = 1;
    BOOL bOk = (!m_bTempos || pClip->m_pTempoMap->SETAT(0, t0)) && (!m_bMeters || pClip->m_meterMap.SETAT(0, mk0));
    // the maps first: a cut of whole clips leaves the selection empty, and so its range
    if (bOk && m_bTempos) {
        m_nMapWalk = MAPWALK_TEMPO;
        bOk = pSel->ForEachTempo(this);
    }
    if (bOk && m_bMeters) {
        m_nMapWalk = MAPWALK_METER;
        bOk = pSel->ForEachMeterKey(this);
    }
    if (bOk && m_bMarkers) {
        m_nMapWalk = MAPWALK_MARKER;
        bOk = pSel->ForEachMarker(this);
    }
    if (bOk && m_bEvents) {
        if (m_nKind == SELKIND_CLIPS)
            bOk = pSel->ForEachClip(this);
        else if (m_nKind == SELKIND_EVENTS)
            bOk = pSel->ForEachEvent(this) && (!m_bCut || (pSel->ForEachClip(this) && RemoveEmptiedClips()));
        else
            bOk = FALSE;
    }
    if (!bOk) {
        ClearClipboardSong(&ClipboardSong);
        return FALSE;
    }
    if (m_bCopied)
        AnnounceClipboardFormats(&ClipboardSong);
    else
        ClearClipboardSong(&ClipboardSong);     // nothing taken: nothing on the clipboard
    return TRUE;
}

// the clip song's track of the source's number, made as a clone with its properties
CTRACK* CClipTakeCmd::ClipTrackFor(CTRACK* pSource)
{
    CSEQ* pClip = ClipboardSong.pSeq;
    CTRACK* pTrack = NULL;
    if (pClip->m_tracks.LOOKUP(pSource->m_nNumber, &pTrack) && pTrack)
        return pTrack;
    return pSource->CREATECLONE(pClip, FALSE, TRUE);
}

int CClipTakeCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    // the events of one clip come one after another: its destination is looked up once
    if (pClip != m_pLastSource || !m_pLastDest) {
        m_pLastSource = pClip;
        m_pLastDest = NULL;
        CTRACK* pTrack = ClipTrackFor(pClip->GETTRACK());
        CSTREAM* pDest = NULL;
        if (pTrack) {
            pDest = pTrack->m_streams.GETCOUNT() ? pTrack->m_streams[0] : pClip->CREATECLONE(pTrack, FALSE, TRUE);
            // the events of every clip of the track go into this one, which starts where the first began
            if (pDest && pTrack->m_streams.GETCOUNT() == 1 && pDest->ISEMPTY())
                pDest->SETSTARTTIME(pClip->GETSTARTTIME() > m_lFrom ? pClip->GETSTARTTIME() - m_lFrom : 0, FALSE);
        }
        if (!pDest || !pDest->RESERVE(pDest->GETCOUNT() + pClip->GETCOUNT() - nIndex)) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return VISIT_STOP;
        }
        m_pLastDest = pDest;
    }
    CSTREAM* pDest = m_pLastDest;
    const CEVENT& src = pClip->GETAT(nIndex);
    CEVENT e(src);
    BOOL bOk = !(e.HASPAYLOAD() && src.GETPAYLOADHANDLE() && !e.GETPAYLOADHANDLE())
               && e.SETTIME(e.GETTIME() - m_lFrom);
    if (bOk) {
        // in time order the event goes last, after every event of equal or earlier time;
        // the clip song's clips have no sinks to tell
        int nCount = pDest->GETCOUNT();
        if (nCount == 0 || pDest->GETAT(nCount - 1).GETTIME() <= e.GETTIME())
            bOk = pDest->APPENDRAW(std::move(e));
        else
            bOk = pDest->INSERTAT(pDest->INDEXFORTIMEGT(e.GETTIME()), e);
    }
    if (!bOk) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return VISIT_STOP;
    }
    m_bCopied = TRUE;
    if (!m_bCut)
        return VISIT_NEXT;
    if (m_touched.empty() || m_touched.back() != pClip)
        m_touched.push_back(pClip);
    return pClip->REMOVEAT(nIndex, 1) ? VISIT_REMOVED : VISIT_STOP;
}

// a clip emptied by the cut whose start lies before the range: the clip walk
// no longer meets it (an empty clip ends at its start)
BOOL CClipTakeCmd::RemoveEmptiedClips()
{
    for (CSTREAM* pClip : m_touched)
        if (pClip->ISEMPTY()) {
            DropStreamClone(pClip);
            CSTREAM::DESTROY(pClip);
        }
    m_touched.clear();
    return TRUE;
}

int CClipTakeCmd::Visit(CSelection*, CSTREAM* pClip)
{
    if (m_bCut && m_nKind == SELKIND_EVENTS) {
        // after the event walk: a clip left empty goes
        if (!pClip->ISEMPTY())
            return VISIT_NEXT;
        ForgetTouched(m_touched, pClip);
        DropStreamClone(pClip);
        CSTREAM::DESTROY(pClip);
        return VISIT_REMOVED;
    }
    if (m_nKind != SELKIND_CLIPS)
        return VISIT_STOP;
    CTRACK* pTrack = ClipTrackFor(pClip->GETTRACK());
    CSTREAM* pCopy = pTrack ? pClip->CREATECLONE(pTrack, TRUE, TRUE) : NULL;
    if (!pCopy || !pCopy->SETSTARTTIME(pClip->GETSTARTTIME() - m_lFrom, TRUE)) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return VISIT_STOP;
    }
    m_bCopied = TRUE;
    if (!m_bCut)
        return VISIT_NEXT;
    DropStreamClone(pClip);
    CSTREAM::DESTROY(pClip);
    return VISIT_REMOVED;
}

int CClipTakeCmd::Visit(CSelection* pSel, int nIndex)
{
    switch (m_nMapWalk) {
    case MAPWALK_TEMPO: return VisitTempo(pSel, nIndex);
    case MAPWALK_METER: return VisitMeterKey(pSel, nIndex);
    }
    return VisitMarker(pSel, nIndex);
}

int CClipTakeCmd::VisitTempo(CSelection* pSel, int nIndex)
{
    CTEMPOMAP* pMap = pSel->GetSeq()->m_pTempoMap;
    CTEMPO t = pMap->GETAT(nIndex);
    t.m_lTime -= m_lFrom;
    if (!ClipboardSong.pSeq->m_pTempoMap->ADD(t))
        return VISIT_STOP;
    m_bCopied = TRUE;
    ClipboardSong.bHasTempo = TRUE;
    if (!m_bCut || nIndex == 0)
        return VISIT_NEXT;
    return pMap->REMOVEAT(nIndex) ? VISIT_REMOVED : VISIT_STOP;
}

int CClipTakeCmd::VisitMeterKey(CSelection* pSel, int nIndex)
{
    CMETERMAP* pMap = &pSel->GetSeq()->m_meterMap;
    CMETERKEY mk = pMap->GETAT(nIndex);
    mk.m_nMeasure = (short)(mk.m_nMeasure - m_nFromMeasure + 1);
    if (!ClipboardSong.pSeq->m_meterMap.ADD(mk))
        return VISIT_STOP;
    m_bCopied = TRUE;
    ClipboardSong.bHasMeter = TRUE;
    if (!m_bCut || nIndex == 0)
        return VISIT_NEXT;
    return pMap->REMOVEAT(nIndex) ? VISIT_REMOVED : VISIT_STOP;
}

int CClipTakeCmd::VisitMarker(CSelection* pSel, int nIndex)
{
    CMARKERMAP* pMap = &pSel->GetSeq()->m_markerMap;
    CMARKER m;
    if (!pMap->GETAT(nIndex, &m))
        return VISIT_STOP;
    m.m_lTime -= m_lFrom;
    if (!ClipboardSong.pSeq->m_markerMap.ADD(m))
        return VISIT_STOP;
    m_bCopied = TRUE;
    if (!m_bCut)
        return VISIT_NEXT;
    return pMap->REMOVEAT(nIndex) ? VISIT_REMOVED : VISIT_STOP;
}

int CCopyCmd::GetCommandId() { return IDM_EDIT_COPY; }

// Copy reads the view's own selection: nothing in the song changes, nothing to undo
BOOL CCopyCmd::Do(CSelection* pSel)
{
    if (!pSel || m_nState != CMDSTATE_NEW)
        return FALSE;
    return TakeInto(pSel);
}
