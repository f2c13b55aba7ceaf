// The main message loop, the key translation chain and the message-filter
// hook that gives dialogs F1 help, the key bindings and the virtual piano.
#pragma once
#include <windows.h>

extern HACCEL g_hAccelBasic;
extern HACCEL g_hAccelNonText;
extern HACCEL g_hAccelDosView;
extern BOOL g_bTextEntry;       // non-zero: plain keys reach a text field

// the three tables from the resources; FALSE when one is missing
BOOL LoadAcceleratorTables(HINSTANCE hInst);

// Until WM_QUIT; answers its exit code.
int MessageLoop();
// One pass each; FALSE when WM_QUIT was taken.
BOOL PlayingMessagePump();
BOOL IdleMessagePump();
void TranslateAndDispatch(MSG* pMsg);
void SetTextEntryMode(BOOL bTextEntry);

LRESULT CALLBACK MsgFilterHook(int nCode, WPARAM wParam, LPARAM lParam);
BOOL InstallMsgFilterHook();
void RemoveMsgFilterHook();
