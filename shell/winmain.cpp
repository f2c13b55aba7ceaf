/*
 * Brings the program up in a fixed order, engine first, then fonts, wallpaper, window classes and
 * the frame, and then runs the message loop. A failure in class registration or frame creation
 * closes the engine, deletes the fonts, reports and returns 0.
 */
#include <windows.h>
#include "resource.h"
#include "shell/controls.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/hooks.h"
#include "shell/inifile.h"
#include "shell/msgbox.h"
#include "shell/msgloop.h"
#include "shell/openengine.h"
#include "shell/statusline.h"
#include "shell/wallpaper.h"

int WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, int nCmdShow)
{
    // TODO: the whole start-up chain (single instance, engine, classes, command line, splash, views)
    SetIniFile(NULL, "WINMOLV.INI");
    if (!OpenEngine())
        return 0;
    if (!CreateFonts()) {
        ErrorMsgId(IDS_NO_GDI);
        CloseEngine();
        return 0;
    }
    LoadWallpaper();
    if (!RegisterFrameClass(hInst) || !RegisterControlClasses(hInst) || !LoadAcceleratorTables(hInst)) {
        CloseEngine();
        DeleteFonts();
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return 0;
    }
    RECT rc;
    GetWindowRect(GetDesktopWindow(), &rc);
    if (!CreateFrameWindow(hInst, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nCmdShow)) {
        CloseEngine();
        DeleteFonts();
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return 0;
    }
    ShowWindow(g_hwndFrame, nCmdShow);
    if (g_hwndMDIClient)
        SendMessage(g_hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
    // A missing timer is reported but does not stop the program; the message loop still runs.
    if (!SetTimer(g_hwndFrame, 1, 300, NULL))
        ErrorMsgId(IDS_NO_TIMERS);
    MsgLine(NULL);
    MessageLoop();
    return 0;
}
