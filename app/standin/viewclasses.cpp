// Stand-ins: the classes of the controls and views not built yet, with the
// system's procedure, until each owner's registration replaces its function here.
#include "app/hooks.h"
#include "shell/helpers/classrows.h"
#include "shell/viewbase/view.h"

namespace {

const WNDPROC PANE = DefWindowProc;
#define ARROW CLASS_SYSCURSOR(IDC_ARROW)

} // namespace

BOOL RegisterEnvelopeClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "EnvCtl", 0, 4, NULL, ARROW, BR_FACE, PANE },
    };
    return RegisterClassRows(hInst, s_aRows);
}

