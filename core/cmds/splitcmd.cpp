/*
 * Cuts clips in two, once or many times. Invoke turns the dialog's fields into a mode, a time and
 * a count before it calls Do; Apply then sends the working selection's clips through m_visitor, in
 * one walk or in one walk for each cut time. The visitor reads the mode and m_lTime from the
 * command, so Apply must set m_lTime before each walk of a repeated cut. SplitAt makes the cut
 * itself, and a failed clone there stops the walk.
 */
#include "core/cmds/splitcmd.h"
#include "tarvek.h"
#include "resource.h"
#include "res_cmds.h"
#include "core/shadow.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"

// the last choices stay from run to run; the time is Now at every run
static DlgField s_aSplitFields[] = {
    { IDC_SPLIT_ATTIME, FK_RADIO, 0, IDC_SPLIT_ATTIME, IDC_SPLIT_SILENT },
    { IDC_SPLIT_TIME, VT_TIME, 0, 0, 0 },
    { IDC_SPLIT_START, VT_INT, 1, 1, 32767 },
    { IDC_SPLIT_EVERY, VT_INT, 8, 1, 32767 },
    { IDC_SPLIT_SILENCE, VT_INT, 1, 1, 32767 },
};

static char s_szName[64];

CSplitClipsCmd::CSplitClipsCmd() : m_nMode(SPLIT_ATTIME), m_lTime(0), m_nCount(1)
{
    // The visitor reaches the mode, time and count through this pointer, so a plain copy of the
    // command would still visit with the original's values.
    m_visitor.m_pCmd = this;
}

CSplitClipsCmd::~CSplitClipsCmd() {}

LPCSTR CSplitClipsCmd::GetName()
{
    LoadString(GetModuleHandle(NULL), IDS_SPLIT_CLIPS, s_szName, sizeof s_szName);
    return s_szName;
}

LPCSTR CSplitClipsCmd::GetScriptName() { return ""; }
int CSplitClipsCmd::GetCommandId() { return IDM_CLIP_SPLIT; }

LRESULT CALLBACK SplitClipsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_INITDIALOG)
        return DlgDefaultProc(hDlg, msg, wParam, lParam);
    BOOL bFocusOk = TRUE;
    // Without markers that choice has nothing to cut at. If it is still checked from an earlier
    // run, the check moves to the first button before the markers button is disabled.
    if (!g_pSeq || g_pSeq->m_markerMap.GETCOUNT() == 0) {
        if (IsDlgButtonChecked(hDlg, IDC_SPLIT_MARKERS))
            CheckRadioButton(hDlg, IDC_SPLIT_ATTIME, IDC_SPLIT_SILENT, IDC_SPLIT_ATTIME);
        if ((HWND)wParam == GetDlgItem(hDlg, IDC_SPLIT_MARKERS)) {
            SetFocus(GetDlgItem(hDlg, IDC_SPLIT_ATTIME));
            // FALSE tells Windows that the focus was set here; TRUE would let it go to the control
            // in wParam.
            bFocusOk = FALSE;
        }
        EnableWindow(GetDlgItem(hDlg, IDC_SPLIT_MARKERS), FALSE);
    }
    return bFocusOk;
}

BOOL CSplitClipsCmd::Invoke(CSelection* pSel)
{
    s_aSplitFields[1].lValue = g_pSeq ? g_pSeq->m_lNow : 0;
    if (!DoFieldDialog(g_hwndFrame, IDD_SPLIT_CLIPS, s_aSplitFields, 5, SplitClipsDlgProc))
        return FALSE;
    m_nMode = (int)s_aSplitFields[0].lValue;
    // The markers mode takes no value from the dialog, so it has no case here.
    switch (m_nMode) {
    case SPLIT_ATTIME:
        m_lTime = (long)s_aSplitFields[1].lValue;
        break;
    case SPLIT_REPEAT:
        m_lTime = g_pSeq->m_meterMap.MBT2TICK((int)s_aSplitFields[2].lValue, 1, 0);
        m_nCount = (int)s_aSplitFields[3].lValue;
        break;
    case SPLIT_SILENT:
        m_nCount = (int)s_aSplitFields[4].lValue;
        break;
    }
    return Do(pSel);
}

// The maps are read from the song itself: the shadow holds copies only when
// the selection's kind makes them.
static CSEQ* SongOf(CShadowSeq* pShadow, CSelection* pWork)
{
    return pShadow ? pShadow->m_pSeq : pWork->GetSeq();
}

BOOL CSplitClipsCmd::Apply(CSelection* pWork)
{
    const CMETERMAP& meters = SongOf(m_pShadow, pWork)->m_meterMap;
    switch (m_nMode) {
    case SPLIT_ATTIME:
    case SPLIT_SILENT:
        return pWork->ForEachClip(&m_visitor);
    case SPLIT_REPEAT: {
        if (m_nCount < 1)
            return FALSE;
        // With s = 1, t = 20 and a count of 8, m climbs to 9, 17 and 25, and cuts are tried at 25,
        // 17 and 9. The first may lie past the last event of a clip, which the visitor then leaves
        // whole.
        int s = meters.TICK2MEAS(m_lTime), t = meters.TICK2MEAS(pWork->GetThru());
        int m = s;
        while (m < t)
            m += m_nCount;
        // from the last cut back, so each cut falls in the clip that keeps the start
        for (; m > s; m -= m_nCount) {
            m_lTime = meters.MBT2TICK(m, 1, 0);
            if (!pWork->ForEachClip(&m_visitor))
                return FALSE;
        }
        return TRUE;
    }
    case SPLIT_MARKERS: {
        const CMARKERMAP& markers = SongOf(m_pShadow, pWork)->m_markerMap;
        for (int i = markers.GETCOUNT() - 1; i >= 0; i--) {
            CMARKER marker;
            if (!markers.GETAT(i, &marker))
                continue;
            m_lTime = marker.m_lTime;
            if (!pWork->ForEachClip(&m_visitor))
                return FALSE;
        }
        return TRUE;
    }
    }
    return FALSE;
}

// The clip keeps its events before index i; a new clip of the same track
// takes the rest and starts at the cut, not where the clip started.
int CSplitClipsCmd::SplitAt(CSTREAM* pClip, int i, LONG lCut)
{
    int n = pClip->GETCOUNT();
    // The clone is made before anything is removed, so a failure leaves the clip complete. With 10
    // events and i = 4 the clip keeps 0 to 3 and the clone keeps the other 6.
    CSTREAM* pClone = pClip->CREATECLONE(pClip->GETTRACK(), TRUE, TRUE);
    if (!pClone)
        return VISIT_STOP;
    MarkStreamMoved(pClone);
    pClip->REMOVEAT(i, n - i);
    pClone->REMOVEAT(0, i);
    pClone->SETSTARTTIME(lCut, FALSE);
    return VISIT_NEXT;
}

int CSplitClipsCmd::SplitWhenSilent(CSTREAM* pClip)
{
    CSEQ* pSeq = m_pShadow ? m_pShadow->m_pSeq : pClip->GETSEQ();
    const CMETERMAP& meters = pSeq->m_meterMap;
    for (int b = pClip->GETCOUNT() - 1; b >= 1;) {
        const CEVENT& p = pClip->GETAT(b - 1);
        LONG lEnd = p.GETTIME() + p.GETTICKDURATION(pSeq);
        // The test is strict, so m_nCount whole measures must be empty. With a count of 1, a note
        // ending in measure 3 and the next starting in 5 are cut apart; a next start in 4 is not.
        if (meters.TICK2MEAS(lEnd) + m_nCount < meters.TICK2MEAS(pClip->GETAT(b).GETTIME())) {
            // the cut lies in the silence; the tail starts with its first event
            if (SplitAt(pClip, b, pClip->GETAT(b).GETTIME()) == VISIT_STOP)
                return VISIT_STOP;
            // The clip now ends just before the cut, so the walk goes on from its new last event.
            b = pClip->GETCOUNT() - 1;
        } else {
            b--;
        }
    }
    return VISIT_NEXT;
}

int CSplitClipsCmd::CVisitor::Visit(CSelection*, CSTREAM* pClip)
{
    if (m_pCmd->m_nMode == SPLIT_SILENT)
        return m_pCmd->SplitWhenSilent(pClip);
    int i = pClip->INDEXFORTIMEGE(m_pCmd->m_lTime);
    // Index 0 or the count would leave one half without events, so such a clip is not cut.
    if (i > 0 && i < pClip->GETCOUNT())
        return m_pCmd->SplitAt(pClip, i, m_pCmd->m_lTime);
    return VISIT_NEXT;
}
