/*
 * Takes messages off the thread's queue and offers each one to a chain of key translators before
 * it is dispatched. MessageLoop chooses a pump afresh on every pass from g_bPlaying: one polls and
 * runs the transport when the queue is empty, the other blocks until a message comes. Both post
 * WM_QUIT again so that MessageLoop can collect its code. Dialogs run a modal loop of their own,
 * so the hook gives them a shorter key chain.
 */
#include "app/frame/msgloop.h"
#include "resource.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"

HACCEL g_hAccelBasic;
HACCEL g_hAccelNonText;
HACCEL g_hAccelDosView;
BOOL g_bTextEntry;

static HHOOK s_hMsgFilterHook;

BOOL LoadAcceleratorTables(HINSTANCE hInst)
{
    g_hAccelBasic = LoadAccelerators(hInst, IDR_ACCEL_BASIC);
    g_hAccelNonText = LoadAccelerators(hInst, IDR_ACCEL_NONTEXT);
    g_hAccelDosView = LoadAccelerators(hInst, IDR_ACCEL_DOSVIEW);
    return g_hAccelBasic && g_hAccelNonText && g_hAccelDosView;
}

void SetTextEntryMode(BOOL bTextEntry)
{
    g_bTextEntry = bTextEntry;
}

// The first translator that takes the message ends the chain, so a key binding wins over an
// accelerator on the same key.
void TranslateAndDispatch(MSG* pMsg)
{
    if (TranslateBindingKey(pMsg))
        return;
    if (g_bDosViewKeys && g_hAccelDosView && TranslateAccelerator(g_hwndFrame, g_hAccelDosView, pMsg))
        return;
    if (g_hwndMDIClient && TranslateMDISysAccel(g_hwndMDIClient, pMsg))
        return;
    if (g_hAccelBasic && TranslateAccelerator(g_hwndFrame, g_hAccelBasic, pMsg))
        return;
    // Left out during text entry, so plain keys go on to TranslateMessage and arrive as
    // characters.
    if (!g_bTextEntry && g_hAccelNonText && TranslateAccelerator(g_hwndFrame, g_hAccelNonText, pMsg))
        return;
    TranslateMessage(pMsg);
    DispatchMessage(pMsg);
}

BOOL PlayingMessagePump()
{
    MSG msg;
    if (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);   // kept for MessageLoop's answer
            return FALSE;
        }
        TranslateAndDispatch(&msg);
    } else {
        NotifyViews(NULL, HINT_IDLE, 0);
        if (g_bPlaying)
            TransportIdle();
    }
    return TRUE;
}

BOOL IdleMessagePump()
{
    MSG msg;
    if (GetMessage(&msg, NULL, 0, 0) <= 0) {
        PostQuitMessage((int)msg.wParam);
        return FALSE;
    }
    TranslateAndDispatch(&msg);
    // GetMessage blocks, so the idle hint goes out here, once the queue has run dry, and not
    // between messages still waiting.
    if (!PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE | PM_NOYIELD))
        NotifyViews(NULL, HINT_IDLE, 0);
    return TRUE;
}

int MessageLoop()
{
    while (g_bPlaying ? PlayingMessagePump() : IdleMessagePump())
        ;
    // the pumps left WM_QUIT in the queue again so its code can be answered
    MSG msg;
    if (PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
        return (int)msg.wParam;
    return 0;
}

LRESULT CALLBACK MsgFilterHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    // The hook contract: a negative code is passed on unexamined.
    if (nCode < 0)
        return CallNextHookEx(s_hMsgFilterHook, nCode, wParam, lParam);
    MSG* pMsg = (MSG*)lParam;
    if (nCode != MSGF_DIALOGBOX || pMsg->message != WM_KEYDOWN)
        return 0;
    // GetKeyState gives the keys as they were when this message was taken, not as they are now.
    BOOL bCtrl = GetKeyState(VK_CONTROL) < 0;
    BOOL bShift = GetKeyState(VK_SHIFT) < 0;
    if (pMsg->wParam == VK_F1 && !bCtrl && !bShift && GetHelpContext() != 0) {
        PostMessage(g_hwndFrame, WMU_CONTEXTHELP, GetHelpContext(), 0);
        return 1;
    }
    if (TranslateBindingKey(pMsg))
        return 1;
    if (pMsg->wParam == 'K' && bCtrl && !bShift) {
        PostMessage(g_hwndFrame, WM_COMMAND, IDM_RT_VIRTUALPIANO, 0);
        return 1;
    }
    return 0;
}

BOOL InstallMsgFilterHook()
{
    // No module handle is needed for a hook on the process's own thread. A second call keeps the
    // first hook.
    if (!s_hMsgFilterHook)
        s_hMsgFilterHook = SetWindowsHookEx(WH_MSGFILTER, MsgFilterHook, NULL, GetCurrentThreadId());
    return s_hMsgFilterHook != NULL;
}

void RemoveMsgFilterHook()
{
    if (s_hMsgFilterHook)
        UnhookWindowsHookEx(s_hMsgFilterHook);
    s_hMsgFilterHook = NULL;
}
