/*
 * Runs engine effects on the selected audio and reports the engine's failures. Prepare stores the
 * sample range, then Apply visits the working selection, Visit collects its audio events in a
 * temporary track and ApplyEffect works on that track. FileAudioFade wraps a fade in a command,
 * invokes it and offers it to the undo history. AudioEngineFailed ends a failed engine call with
 * the message and a FALSE to pass on.
 */
#include "audio/cmds/audcmd.h"
#include <new>
#include <string.h>
#include "tarvek.h"
#include "resource.h"
#include "res_audiocmds.h"
#include "res_audiofiles.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/services.h"
#include "core/undo.h"

BOOL CAudCmd::Prepare(CSelection* pSel, CShadowSeq*)
{
    CSEQ* pSeq = pSel->GetSeq();
    pTempoMap = pSeq ? pSeq->m_pTempoMap : nullptr;
    lFrom = pSel->GetFromSample();
    lThru = pSel->GetThruSample();
    lSampleRate = CAUDTRANSPORT::GETSAMPLERATE();
    return TRUE;
}

BOOL CAudFxCmd::Apply(CSelection* pWork)
{
    // The track lives on this stack frame, so pGatherTrack must be cleared again before the
    // return.
    CAUDTRACK track;
    pGatherTrack = &track;
    bGatherFailed = FALSE;
    BOOL bOk = pWork->ForEachEvent(this);
    if (!bOk && bGatherFailed)
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    // A selection without audio leaves the track empty and counts as success, with no effect run.
    if (bOk && track.GETLENGTH() > 0)
        bOk = ApplyEffect(pWork);
    pGatherTrack = nullptr;
    return bOk;
}

int CAudFxCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    const CEVENT& e = pClip->GETAT(nIndex);
    if (e.GETKIND() != EVK_AUDIO || !e.GETAUDEVENT())
        return VISIT_NEXT;
    if (pGatherTrack->ADD(e.GETAUDEVENT()))
        return VISIT_NEXT;
    // Tells Apply that memory stopped the visit; another failed visit gets no message there.
    bGatherFailed = TRUE;
    return VISIT_STOP;
}

BOOL CAudFadeFxCmd::ApplyFadeFx()
{
    return fade.APPLY(pGatherTrack, nApplyMode, lFrom, lThru) || AudioEngineFailed();
}

short ReportAudioError()
{
    int nStatus = AUDST_OK, nDetail = 0;
    AUDGETLASTERROR(&nStatus, &nDetail);
    switch (nStatus) {
    case AUDST_OK:
        return 1;
    case AUDST_CANCELLED: {
        char sz[256];
        if (LoadString(GetModuleHandle(NULL), IDS_AUDCMD_CANCELLED, sz, sizeof sz))
            MsgLine("%s", sz);
        return 0;
    }
    case AUDST_BADARG:
        // an edit that would make an event longer than the engine keeps
        if (nDetail == AUDDET_TOOLONG) {
            ErrorMsgId(IDS_AUDIO_TOOLONG);
            return 0;
        }
        break;
    case AUDST_WRITEFAULT:
        if (nDetail == AUDDET_DISKFULL) {
            ErrorMsgId(IDS_WAVE_WRITEFAILED);
            return 0;
        }
        break;
    }
    ErrorMsgId(IDS_OUT_OF_MEMORY);
    return 0;
}

BOOL AudioEngineFailed()
{
    ReportAudioError();
    return FALSE;
}

LPCSTR GetAudioCommandName(int idCmd)
{
    // The result lives in one static buffer: the next call overwrites it, so copy it if it must
    // last.
    static char s_sz[64];
    s_sz[0] = '\0';
    HMENU hMenu = LoadMenu(GetModuleHandle(NULL), "AUDIORBUTTON");
    if (!hMenu)
        return s_sz;
    if (GetMenuString(hMenu, (UINT)idCmd, s_sz, sizeof s_sz, MF_BYCOMMAND) <= 0)
        s_sz[0] = '\0';
    DestroyMenu(hMenu);
    // cut at "...", a tab or a backspace; no '&'
    if (char* p = strstr(s_sz, "..."))
        *p = '\0';
    // Compacts in place, as pOut can't overtake p: "Re&verse\tR" becomes "Reverse".
    char* pOut = s_sz;
    for (char* p = s_sz; *p && *p != '\t' && *p != '\b'; p++)
        if (*p != '&')
            *pOut++ = *p;
    *pOut = '\0';
    return s_sz;
}

LPCSTR CAudCodeFadeCmd::GetName()
{
    if (!szName[0])
        LoadString(GetModuleHandle(NULL), idName, szName, sizeof szName);
    return szName;
}

BOOL FileAudioFade(CSelection* pSel, const AUDFADEPARAMS* pFade, int nApplyMode, UINT idName)
{
    CAudCodeFadeCmd* pCmd = new (std::nothrow) CAudCodeFadeCmd(pFade, nApplyMode, idName);
    if (!pCmd) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // Once the history takes the command it must not be deleted here.
    if (pSel && pCmd->Invoke(pSel) && pCmd->CanUndo() && AddToUndoHistory(pCmd))
        return TRUE;
    // Read before the delete: a fade that was done but not taken by the history still answers
    // TRUE.
    BOOL bDone = pCmd->CanUndo();
    delete pCmd;
    return bDone;
}
