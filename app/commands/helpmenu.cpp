// The help context, the help file through WinHelp, and the README.
#include <windows.h>
#include <shellapi.h>
#include <string.h>
#include "resource.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "app/commands/menus.h"
#include "shell/dialogs/msgbox.h"
#include "app/frame/startup.h"

// Turns help requests into WinHelp calls and opens the README that lies beside the program.
// ShowHelp makes sure the help file exists, places the help window the first time, then lets
// HelpCommandFor translate the context into a command and its data. Two static flags carry over
// between calls: one limits the placing to a single time, the other lets QuitHelp stay silent when
// no help was requested.
UINT g_nHelpContext;

static BOOL s_bHelpPlaced;      // the window position goes to WinHelp once
static BOOL s_bHelpStarted;     // WinHelp was asked for something since start-up

UINT SetHelpContext(UINT nContext)
{
    UINT nOld = g_nHelpContext;
    g_nHelpContext = nContext;
    return nOld;
}

UINT GetHelpContext()
{
    return g_nHelpContext;
}

UINT HelpCommandFor(int nContext, LPCSTR pszKey, ULONG_PTR* pdwData)
{
    switch (nContext) {
    case HELPCTX_CONTENTS:
        *pdwData = 0;
        return HELP_INDEX;
    // The key travels to WinHelp as a pointer in the data argument, so the caller's string must
    // stay valid until that call is made.
    case HELPCTX_SEARCH:
    case HELPCTX_SEARCH2:
        *pdwData = (ULONG_PTR)(pszKey ? pszKey : "");
        return HELP_PARTIALKEY;
    case HELPCTX_HELPONHELP:
        *pdwData = 0;
        return HELP_HELPONHELP;
    // Going through UINT keeps a negative context from being sign-extended when ULONG_PTR is 64
    // bits wide.
    default:
        *pdwData = (ULONG_PTR)(UINT)nContext;
        return HELP_CONTEXT;
    }
}

BOOL IsHelpFilePresent()
{
    if (!g_szHelpFile[0])
        return FALSE;
    DWORD dw = GetFileAttributes(g_szHelpFile);
    // The failure value has every bit set, so it is ruled out before the directory bit is tested.
    return dw != INVALID_FILE_ATTRIBUTES && !(dw & FILE_ATTRIBUTE_DIRECTORY);
}

static void PlaceHelpWindow()
{
    if (s_bHelpPlaced)
        return;
    s_bHelpPlaced = TRUE;
    // in WinHelp's 1024-unit screen: the right four fifths
    HELPWININFO hwi = {};
    hwi.wStructSize = sizeof hwi;
    hwi.x = 205;
    hwi.y = 0;
    // 205 + 819 = 1024, so the window ends exactly at the right edge.
    hwi.dx = 819;
    hwi.dy = 1024;
    hwi.wMax = 0;
    WinHelp(g_hwndFrame, g_szHelpFile, HELP_SETWINPOS, (ULONG_PTR)&hwi);
}

void ShowHelp(int nContext, LPCSTR pszKey)
{
    g_bMenuHelpPending = FALSE;
    // without the file the help program would only open an error box of its own
    if (!IsHelpFilePresent()) {
        MessageBeep(0);
        return;
    }
    s_bHelpStarted = TRUE;
    PlaceHelpWindow();
    if (HWND hwndCapture = GetCapture())
        SendMessage(hwndCapture, WM_CANCELMODE, 0, 0);
    ULONG_PTR dwData;
    UINT uCommand = HelpCommandFor(nContext, pszKey, &dwData);
    WinHelp(g_hwndFrame, g_szHelpFile, uCommand, dwData);
}

void QuitHelp()
{
    if (s_bHelpStarted && g_szHelpFile[0])
        WinHelp(g_hwndFrame, g_szHelpFile, HELP_QUIT, 0);
    s_bHelpStarted = FALSE;
}

void ViewReadme()
{
    char szDir[MAX_PATH], szFile[MAX_PATH + 16];
    DWORD n = GetModuleFileName(NULL, szDir, sizeof szDir);
    // A failed or cut path counts as no directory; the README is then asked for by its bare name.
    if (n == 0 || n >= sizeof szDir)
        szDir[0] = '\0';
    char* pSlash = strrchr(szDir, '\\');
    if (pSlash) pSlash[1] = '\0';
    else szDir[0] = '\0';
    lstrcpy(szFile, szDir);
    lstrcat(szFile, "README.WRI");
    INT_PTR nResult = (INT_PTR)ShellExecute(g_hwndFrame, NULL, szFile, NULL, szDir[0] ? szDir : NULL,
                                            SW_SHOWMAXIMIZED);
    if (nResult >= 32)
        return;
    ErrorMsgId(nResult == SE_ERR_FNF ? IDS_NO_README : IDS_README_ERROR);
}
