// The program as a run's host.
#include "qel/win/winhost.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/selection.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"      // MsgLine
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "resource.h"

// Answers a run's questions and carries out its requests with the current song, the active
// selection and the frame window. With no song open, times read as 0, the timebase as 120, and
// tick conversions fall back to the QelHost base class. During waits and long loops KeepAnswering
// pumps window messages, and it can cancel the run when the program is closing.
DWORD CWinQelHost::GetNow() { return g_pSeq ? (DWORD)g_pSeq->m_lNow : 0; }

void CWinQelHost::SetNow(DWORD dw)
{
    if (!g_pSeq)
        return;
    // Compared as unsigned before the cast, so that a value such as 0xFFFFFFFF becomes SEQ_MAXTIME
    // and not a negative time.
    g_pSeq->SETNOW((LONG)(dw > (DWORD)SEQ_MAXTIME ? (DWORD)SEQ_MAXTIME : dw));
    NotifyViews(NULL, HINT_IDLE, 0);
}

BOOL CWinQelHost::IsPlaying() { return g_bPlaying; }

BOOL CWinQelHost::GetSelection(DWORD* pdwFrom, DWORD* pdwThru)
{
    CSelection* pSel = GetActiveSelection();
    // Without a selection both outputs keep what the caller had in them.
    if (!pSel)
        return FALSE;
    *pdwFrom = (DWORD)pSel->GetFrom();
    *pdwThru = (DWORD)pSel->GetThru();
    return TRUE;
}

DWORD CWinQelHost::GetEnd() { return g_pSeq ? (DWORD)g_pSeq->GETLASTEVENTSTARTTIME() : 0; }

int CWinQelHost::GetTimebase() { return g_pSeq ? g_pSeq->m_nTimebase : 120; }

void CWinQelHost::TickToMbt(DWORD dwTick, int* pnMeas, int* pnBeat, int* pnTick)
{
    if (!g_pSeq) {
        QelHost::TickToMbt(dwTick, pnMeas, pnBeat, pnTick);
        return;
    }
    g_pSeq->m_meterMap.TICK2MBT((LONG)(dwTick > (DWORD)SEQ_MAXTIME ? (DWORD)SEQ_MAXTIME : dwTick), pnMeas, pnBeat, pnTick);
}

DWORD CWinQelHost::MbtToTick(int nMeas, int nBeat, int nTick)
{
    if (!g_pSeq)
        return QelHost::MbtToTick(nMeas, nBeat, nTick);
    return (DWORD)g_pSeq->m_meterMap.MBT2TICK(nMeas, nBeat, nTick);
}

void CWinQelHost::ErrorMsg(LPCSTR psz) { ::ErrorMsg(psz); }
void CWinQelHost::OutOfMemory() { ErrorMsgId(IDS_OUT_OF_MEMORY); }

void CWinQelHost::StatusLine(LPCSTR psz)
{
    if (psz)
        MsgLine("%s", psz);
    else
        MsgLine(NULL);
}

BOOL CWinQelHost::PauseBox(LPCSTR psz)
{
    return AppMessageBox(GetActiveWindow(), psz, "QEL (pause)", MB_OKCANCEL | MB_ICONINFORMATION, 0, NULL) == IDOK;
}

BOOL CWinQelHost::Prompt(int nType, LPCSTR pszPrompt, LONG* pl, LONG lMin, LONG lMax)
{
    BOOL bOk;
    if (IsWordValueType(nType)) {
        // PromptValue works through a pointer to storage of the type's own size, so word types
        // need a WORD here. On the way back VT_INT is sign-extended: 0xFFFF returns as -1, but as
        // 65535 for the other word types. The value is written back whatever the answer was.
        WORD w = (WORD)*pl;
        bOk = PromptValue(GetActiveWindow(), "QEL", pszPrompt, &w, nType, (int)lMin, (int)lMax, 562);
        *pl = nType == VT_INT ? (LONG)(short)w : (LONG)w;
    } else {
        LONG l = *pl;
        bOk = PromptValue(GetActiveWindow(), "QEL", pszPrompt, &l, nType, (int)lMin, (int)lMax, 562);
        *pl = l;
    }
    return bOk;
}

void CWinQelHost::Beep() { MessageBeep(0); }
void CWinQelHost::ArrowCursor() { SetCursor(LoadCursor(NULL, IDC_ARROW)); }
void CWinQelHost::WaitCursor() { SetCursor(LoadCursor(NULL, IDC_WAIT)); }

// The high bit tells whether the key is down at this moment; the low bit, a press since an earlier
// call, is ignored.
BOOL CWinQelHost::EscapePressed() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

void CWinQelHost::CancelBox() { MessageBox(g_hwndFrame, "", "", MB_OKCANCEL); }

DWORD CWinQelHost::TickCount() { return GetTickCount(); }

// A wait or a long loop keeps the program answering: paints, timers, the DDE
// conversation. Inside a forEachEvent body the song is being rebuilt in its
// shadow: no key or click may edit it meanwhile, so only the other messages go.
void CWinQelHost::KeepAnswering()
{
    UINT uRemove = PM_REMOVE;
    // With no PM_QS flag PeekMessage takes every kind of message; naming these three leaves input
    // messages waiting in the queue.
    if (g_pQelRun && g_pQelRun->bInsideBody)
        uRemove |= PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    MSG msg;
    int n = 0;
    // At most 32 messages go per call, so a steady stream of them cannot keep the run from going
    // on.
    while (n++ < 32 && PeekMessage(&msg, NULL, 0, 0, uRemove)) {
        if (msg.message == WM_QUIT) {
            // The quit message has just been taken off the queue, so it is posted again for the
            // program's main loop to see. The run is cancelled so that control gets back there.
            PostQuitMessage((int)msg.wParam);
            QelCancelRun();
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void CWinQelHost::Idle()
{
    KeepAnswering();
    // Gives up the processor for a moment, so that a waiting run does not spin.
    Sleep(1);
}

// The leading colons reach the global function of the same name; without them the method would
// call itself.
BOOL CWinQelHost::IsCommandEnabled(int id) { return ::IsCommandEnabled(id); }
void CWinQelHost::SetHelpContext(int id) { ::SetHelpContext((UINT)id); }
// Sent and not posted, so the command has been handled before the script goes on.
void CWinQelHost::SendCommand(int id) { SendMessage(g_hwndFrame, WM_COMMAND, (WPARAM)id, 0); }

QelValue CWinQelHost::CallProgram(const QelBuiltin* pRow, int nItems, QelItem** ppItems, QelScope* pScope)
{
    return QelProgramRow(pRow, nItems, ppItems, pScope, m_bOutside);
}

void CWinQelHost::DeleteCurrentEvent()
{
    if (g_pQelRun && g_pQelRun->pCurStream)
        ((CSTREAM*)g_pQelRun->pCurStream)->REMOVEAT(g_pQelRun->nCurIndex, 1);
}
