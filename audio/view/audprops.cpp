// The Audio Event Properties dialog: the hit event's time, exact start
// sample, level and name. Time and Sample are kept in step through the song's
// tempo map while either is typed.
#include "audio/view/audknob.h"
#include <stdio.h>
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "shell/helpers/services.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "resource.h"
#include "res_audedit.h"
#include "res_audioview.h"

namespace {

// the dialog is modal: one runs at a time
char s_szName[256];
DlgField s_aFields[] = {
    { IDC_AEP_TIME, VT_MBT, 0, 0, 0 },
    { IDC_AEP_SAMPLE, VT_LONG, 0, 0, 0 },
    { IDC_AEP_VELOCITY, VT_INT, 0, 0, 127 },
    { IDC_AEP_NAME, VT_TEXT, (LONG_PTR)s_szName, 0, 255 },
};
LONG s_lDuration;
LONG s_lLastTime, s_lLastSample;
BOOL s_bGuard;
int s_idFocus;

LRESULT AudEvtParamsOnInit(HWND hDlg)
{
    char szSamples[64], sz[96];
    if (!LoadString(GetModuleHandle(NULL), IDS_AV_SNAPSAMPLES, szSamples, sizeof szSamples))
        lstrcpyn(szSamples, "Samples", sizeof szSamples);
    snprintf(sz, sizeof sz, "%ld %s", (long)s_lDuration, szSamples);
    SetDlgItemText(hDlg, IDC_AEP_DURATION, sz);
    if (HWND hwndFocus = GetDlgItem(hDlg, s_idFocus))
        PostMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)hwndFocus, TRUE);
    s_bGuard = TRUE;
    return 1;
}

// one field written from the other, without the write echoing back
void SetLinkedField(HWND hDlg, int id, LONG lValue, int nKind)
{
    s_bGuard = FALSE;
    DlgSetFieldValue(hDlg, id, lValue, nKind, 0);
    s_bGuard = TRUE;
}

void AudEvtParamsOnCommand(HWND hDlg, int id, UINT nNotify)
{
    if (!s_bGuard || nNotify != EN_CHANGE || !g_pSeq)
        return;
    LONG lRate = CAUDTRANSPORT::GETSAMPLERATE();
    BOOL bOk = FALSE;
    if (id == IDC_AEP_TIME) {
        LONG t = DlgGetFieldValue(hDlg, id, &bOk, VT_MBT, 0, 0);
        if (bOk && t != s_lLastTime) {
            LONG s = g_pSeq->m_pTempoMap->TICK2SAMPLE(t, lRate);
            SetLinkedField(hDlg, IDC_AEP_SAMPLE, s, VT_LONG);
            s_lLastSample = s;
            s_lLastTime = t;
        }
    } else if (id == IDC_AEP_SAMPLE) {
        LONG s = DlgGetFieldValue(hDlg, id, &bOk, VT_LONG, 0, 0);
        if (bOk && s >= 0 && s != s_lLastSample) {
            LONG t = g_pSeq->m_pTempoMap->SAMPLE2TICK(s, lRate);
            SetLinkedField(hDlg, IDC_AEP_TIME, t, VT_MBT);
            s_lLastTime = t;
            s_lLastSample = s;
        }
    }
}

// A start before the song's first sample or past its last tick is refused
// like any other bad value, with the field selected.
BOOL AudEvtParamsCheckStart(HWND hDlg)
{
    BOOL bOk = FALSE;
    LONG s = DlgGetFieldValue(hDlg, IDC_AEP_SAMPLE, &bOk, VT_LONG, 0, 0);
    if (!bOk)
        return TRUE;                    // the field check says so
    if (s >= 0 && g_pSeq && g_pSeq->m_pTempoMap->SAMPLE2TICK(s, CAUDTRANSPORT::GETSAMPLERATE()) <= SEQ_MAXTIME)
        return TRUE;
    DlgFieldError(hDlg, VT_LONG, 0, 0);
    DlgSelectField(hDlg, IDC_AEP_SAMPLE);
    return FALSE;
}

} // namespace

LRESULT CALLBACK AudEvtParamsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return AudEvtParamsOnInit(hDlg);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && !AudEvtParamsCheckStart(hDlg))
            return 0;
        AudEvtParamsOnCommand(hDlg, LOWORD(wParam), HIWORD(wParam));
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

void AudioEventPropertiesDlg(CAudioView* p, int idFocus)
{
    const CEVENT* pe = AudioHitEvent(p);
    if (!pe || !g_pSeq)
        return;
    CSTREAM* pClip = p->hitClip;
    int nIndex = p->nHitIndex;
    CAUDEVENT* pAudio = p->pHitAudio;
    LONG lTime = pe->GETTIME();
    LONG lSample = pe->GETSAMPLETIME(g_pSeq) - AudEventGetTickOffset(pAudio);
    s_aFields[0].lValue = lTime;
    s_aFields[1].lValue = lSample;
    s_aFields[2].lValue = (WORD)pe->GETAUDEVENTVEL();
    lstrcpyn(s_szName, pAudio->GETDESCRIPTION(), sizeof s_szName);
    s_lDuration = (LONG)pAudio->GETDURATION();
    s_lLastTime = lTime;
    s_lLastSample = lSample;
    UINT nOldContext = SetHelpContext(IDM_AUDIO_EVENTPROPS);
    s_bGuard = FALSE;
    s_idFocus = idFocus;
    BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_AV_EVENTPROPS, s_aFields, 4, AudEvtParamsDlgProc);
    s_bGuard = FALSE;
    SetHelpContext(nOldContext);
    if (!bOk)
        return;
    // the dialog ran its own loop: the event must still be the one shown
    const CEVENT* pNow = LiveAudioEvent(p, pClip, nIndex, pAudio);
    if (!pNow) {
        MessageBeep(0);
        return;
    }
    CEVENT copy(*pNow);
    LONG lNewTime = (LONG)s_aFields[0].lValue, lNewSample = (LONG)s_aFields[1].lValue;
    BOOL bMoved = lNewTime != lTime || lNewSample != lSample;
    if (bMoved) {
        if (!copy.SETTIME(lNewTime)) {
            MessageBeep(0);
            return;
        }
        AudEventSetTickOffset(copy.GETAUDEVENT(), copy.GETSAMPLETIME(g_pSeq) - lNewSample);
    }
    copy.SETAUDEVENTVEL((WORD)s_aFields[2].lValue);
    copy.GETAUDEVENT()->SETDESCRIPTION(s_szName);
    // a move rebuilds the row in every view, this one too; else only the event repaints here
    ReplaceAudioEvent(p, pClip, nIndex, copy, !bMoved);
}
