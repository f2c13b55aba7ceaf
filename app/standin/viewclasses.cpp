// Stand-ins: the classes of the views not built yet, with the views' default
// procedure (an MDI view window) or the system's (a pane), until each view's
// own registration replaces its function here.
#include "app/hooks.h"
#include "orvaud.h"
#include "shell/helpers/classrows.h"
#include "shell/viewbase/view.h"

namespace {

LRESULT CALLBACK StandInViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefViewProc(hwnd, msg, wParam, lParam);
}

const WNDPROC VIEW = StandInViewProc;
const WNDPROC PANE = DefWindowProc;
#define ARROW CLASS_SYSCURSOR(IDC_ARROW)
#define NOCURSOR NULL, FALSE

} // namespace

BOOL RegisterEnvelopeClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "EnvCtl", 0, 4, NULL, ARROW, BR_FACE, PANE },
    };
    return RegisterClassRows(hInst, s_aRows);
}

// then the audio engine gets the audio editing's progress object
BOOL RegisterAudioViewClasses(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "AV.1", CS_DBLCLKS, 0, "AudView", ARROW, BR_NONE, VIEW },
        { "AV.2", CS_DBLCLKS, 0, NULL, NOCURSOR, BR_NONE, PANE },
        { "AV.3", CS_DBLCLKS, 0, NULL, NOCURSOR, BR_NONE, PANE },
        { "AV.4", CS_DBLCLKS, 0, NULL, NOCURSOR, BR_NONE, PANE },
    };
    if (!RegisterClassRows(hInst, s_aRows))
        return FALSE;
    AUDSETPROGRESSADVISE(GetProgressAdvise());
    return TRUE;
}

BOOL RegisterStaffViewClasses(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "SV.1", CS_HREDRAW | CS_VREDRAW, 4, "StafView", ARROW, BR_FACE, VIEW },
        { "SV.2", CS_HREDRAW | CS_VREDRAW, 0, NULL, ARROW, BR_WHITE, PANE },
        { "SV.3", CS_HREDRAW | CS_VREDRAW, 0, NULL, ARROW, BR_NONE, PANE },
        { "SV.4", CS_HREDRAW | CS_VREDRAW, 0, NULL, ARROW, BR_WHITE, PANE },
    };
    return RegisterClassRows(hInst, s_aRows) && InitStaffViewClass();
}

BOOL RegisterBigTimeViewClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "BIGDIG.1", CS_BYTEALIGNWINDOW | CS_HREDRAW | CS_VREDRAW, 0, NULL, ARROW, BR_NONE, VIEW },
    };
    return RegisterClassRows(hInst, s_aRows);
}

BOOL RegisterSysxViewClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "SYSX.1", 0, 0, "SysxView", ARROW, BR_FACE, VIEW },
    };
    return RegisterClassRows(hInst, s_aRows);
}

BOOL RegisterFadersViewClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "FV.1", 0, 0, "FadeView", ARROW, BR_FACE, VIEW },
    };
    return RegisterClassRows(hInst, s_aRows);
}

BOOL RegisterPlayListViewClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "PL.1", 0, 0, "PlayList", ARROW, BR_FACE, VIEW },
    };
    return RegisterClassRows(hInst, s_aRows);
}
