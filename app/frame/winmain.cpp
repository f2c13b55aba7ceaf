// The life of the program: a chain of start-up steps, each failure reported
// with its own message after its clean-up, then the message loop.
#include <windows.h>
#include <stdlib.h>
#include "resource.h"
#include "orvlomem.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/msgbox.h"
#include "app/frame/msgloop.h"
#include "app/frame/openengine.h"
#include "app/frame/startup.h"
#include "app/frame/statusline.h"
#include "app/frame/wallpaper.h"

static BOOL SetQueueSize(int nMessages)
{
    return SetMessageQueue(nMessages);
}

// the engine is open: everything that fails from here on closes it, then tells why
static BOOL StartWithEngine(HINSTANCE hInst, int nCmdShow)
{
    if (!RequestMessageQueue(SetQueueSize)) {
        CloseEngine();
        ErrorMsgId(IDS_NO_MSG_QUEUE);
        return FALSE;
    }
    if (!CreateFonts()) {
        CloseEngine();
        ErrorMsgId(IDS_NO_GDI);
        return FALSE;
    }
    LoadWallpaper();
    // the arguments after the program's own name
    int argc = __argc > 1 ? __argc - 1 : 0;
    char* const* argv = __argc > 1 ? __argv + 1 : NULL;
    // the system draws dialogs and controls three-dimensional itself: no kit to
    // register before the main initialisation
    if (!InitApplication(hInst, argc, argv, nCmdShow)) {
        ShowAboutBox(3);        // a splash would stay over the message until the end
        CloseEngine();
        DeleteFonts();
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    if (!DdeStart()) {
        DeleteFonts();
        SaveMainWindowState();
        CloseEngine();
        ErrorMsgId(IDS_NO_DDE);
        return FALSE;
    }
    return TRUE;
}

int WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, int nCmdShow)
{
    // Win32 reports no previous instance: the frame window and the instance
    // mutex are the test
    if (!ActivatePrevInstance())
        return 0;
    if (HINSTANCE hLoMem = ORVLOMEM::GETINSTANCE())
        FreeLibrary(hLoMem);
    SetIniFile(NULL, "WINMOLV.INI");
    if (!IsAcmInstalled()) {
        ErrorMsgId(IDS_NO_ACM);
        return 0;
    }
    // the classes come before the engine: the first start's search window,
    // shown while the engine opens, is made of them
    if (!RegisterClasses()) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return 0;
    }
    if (!OpenEngine())
        return 0;
    if (!StartWithEngine(hInst, nCmdShow))
        return 0;
    if (!SetTimer(g_hwndFrame, 1, 300, NULL))
        ErrorMsgId(IDS_NO_TIMERS);
    MsgLine(NULL);
    MessageLoop();
    DdeStop();
    return 0;
}
