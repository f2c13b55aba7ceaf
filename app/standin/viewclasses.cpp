// Stand-ins: the classes of the views not built yet, with the views' default
// procedure (an MDI view window) or the system's (a pane), until each view's
// own registration replaces its function here.
#include "app/hooks.h"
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

BOOL RegisterAudioMeterClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "AM.1", CS_DBLCLKS, 0, "AudMeter", ARROW, BR_FACE, VIEW },
    };
    return RegisterClassRows(hInst, s_aRows);
}

