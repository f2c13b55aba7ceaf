// The window classes of the frame, the controls, the control bar and every
// view with its panes, registered once before any window exists.
#include "app/frame/startup.h"
#include "resource.h"
#include "orvaud.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/viewbase/view.h"
#include "views/print/print.h"
#include "songviews/track/trackview.h"
#include "songviews/eventlist/eventlist.h"
#include "songviews/controllers/controllers.h"
#include "songviews/lyrics/lyricsview.h"
#include "staff/view/staffopen.h"

namespace {

enum ClassBrush { BR_NONE, BR_FACE, BR_WHITE };

// cursor names: a program resource, or the system's arrow
const LPCSTR CUR_ARROW = IDC_ARROW;

struct ClassRow {
    LPCSTR pszClass;
    UINT uStyle;
    int cbWndExtra;
    LPCSTR pszIcon;         // program resource, NULL for none
    LPCSTR pszCursor;       // CUR_ARROW, a program resource, or NULL for none
    ClassBrush brush;
    WNDPROC pfnProc;
};

// A view's own procedure replaces these once the view exists: an MDI view
// window gets the views' default, a pane (a plain child) the system's.
LRESULT CALLBACK ViewWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefViewProc(hwnd, msg, wParam, lParam);
}

const WNDPROC VIEW = ViewWindowProc;
const WNDPROC PANE = DefWindowProc;

const ClassRow s_aEnvelopeRows[] = {
    { "EnvCtl", 0, 4, NULL, CUR_ARROW, BR_FACE, PANE },
};
const ClassRow s_aTempoRows[] = {
    { "TEMPO.1", 0, 0, "TmpoView", CUR_ARROW, BR_FACE, VIEW },
    { "TEMPO.2", 0, 0, NULL, NULL, BR_NONE, PANE },
    { "TEMPO.3", CS_HREDRAW, 0, NULL, CUR_ARROW, BR_FACE, PANE },
    { "TEMPO.4", 0, 0, NULL, CUR_ARROW, BR_NONE, PANE },
};
const ClassRow s_aMeterRows[] = {
    { "METER.1", 0, 0, "MetrView", CUR_ARROW, BR_FACE, VIEW },
};
const ClassRow s_aEventListRows[] = {
    { "EV.1", CS_DBLCLKS, 0, "EvtView", CUR_ARROW, BR_NONE, EventListWndProc },
};
const ClassRow s_aAudioRows[] = {
    { "AV.1", CS_DBLCLKS, 0, "AudView", CUR_ARROW, BR_NONE, VIEW },
    { "AV.2", CS_DBLCLKS, 0, NULL, NULL, BR_NONE, PANE },
    { "AV.3", CS_DBLCLKS, 0, NULL, NULL, BR_NONE, PANE },
    { "AV.4", CS_DBLCLKS, 0, NULL, NULL, BR_NONE, PANE },
};
const ClassRow s_aAudioMeterRows[] = {
    { "AM.1", CS_DBLCLKS, 0, "AudMeter", CUR_ARROW, BR_FACE, VIEW },
};
const ClassRow s_aPianoRollRows[] = {
    { "NV.1", 0, 0, "NoteView", CUR_ARROW, BR_FACE, VIEW },
    { "NV.2", 0, 0, NULL, NULL, BR_NONE, PANE },
    { "NV.3", CS_HREDRAW, 0, NULL, CUR_ARROW, BR_FACE, PANE },
    { "NV.4", CS_VREDRAW | CS_DBLCLKS, 0, NULL, "FINGER", BR_WHITE, PANE },
    { "NV.5", CS_HREDRAW | CS_DBLCLKS, 0, NULL, "SIZEBARV", BR_NONE, PANE },
    { "NV.6", 0, 0, NULL, "PENCIL", BR_NONE, PANE },
    { "NV.7", CS_VREDRAW, 0, NULL, CUR_ARROW, BR_NONE, PANE },
};
const ClassRow s_aStaffRows[] = {
    { "SV.1", CS_HREDRAW | CS_VREDRAW, sizeof(LONG_PTR), "StafView", CUR_ARROW, BR_FACE, StaffViewWndProc },
    { "SV.2", CS_HREDRAW | CS_VREDRAW, 0, NULL, CUR_ARROW, BR_WHITE, StaffPaneWndProc },
    { "SV.3", CS_HREDRAW | CS_VREDRAW, 0, NULL, CUR_ARROW, BR_NONE, StaffRulerWndProc },
    { "SV.4", CS_HREDRAW | CS_VREDRAW, 0, NULL, CUR_ARROW, BR_WHITE, PANE },
};
const ClassRow s_aMarkersRows[] = {
    { "MV.1", 0, 0, "MarkView", CUR_ARROW, BR_FACE, VIEW },
};
const ClassRow s_aControllersRows[] = {
    { "CV.1", 0, 0, "ContView", CUR_ARROW, BR_FACE, ControllersWndProc },
    { "CV.2", 0, 0, NULL, NULL, BR_NONE, CtrlGraphWndProc },
    { "CV.3", CS_HREDRAW, 0, NULL, CUR_ARROW, BR_FACE, CtrlRulerWndProc },
    { "CV.4", 0, 0, NULL, CUR_ARROW, BR_NONE, CtrlScaleWndProc },
};
const ClassRow s_aBigTimeRows[] = {
    { "BIGDIG.1", CS_BYTEALIGNWINDOW | CS_HREDRAW | CS_VREDRAW, 0, NULL, CUR_ARROW, BR_NONE, VIEW },
};
const ClassRow s_aSysxRows[] = {
    { "SYSX.1", 0, 0, "SysxView", CUR_ARROW, BR_FACE, VIEW },
};
const ClassRow s_aFadersRows[] = {
    { "FV.1", 0, 0, "FadeView", CUR_ARROW, BR_FACE, VIEW },
};
const ClassRow s_aLyricsRows[] = {
    { "LV.1", 0, 0, "LyrcView", CUR_ARROW, BR_FACE, LyricsWndProc },
};
// the print preview is a full-window child of the frame, not an MDI view
const ClassRow s_aPrintRows[] = {
    { "PRINT.1", CS_HREDRAW | CS_VREDRAW, 0, NULL, CUR_ARROW, BR_FACE, PreviewFrameWndProc },
    { "PRINT.2", CS_HREDRAW | CS_VREDRAW, 0, NULL, "MAGNIFY", BR_WHITE, PreviewPageWndProc },
};
const ClassRow s_aPlayListRows[] = {
    { "PL.1", 0, 0, "PlayList", CUR_ARROW, BR_FACE, VIEW },
};

BOOL HandAudioEngineProgress(HINSTANCE)
{
    AUDSETPROGRESSADVISE(GetProgressAdvise());
    return TRUE;
}

BOOL StaffViewClassDone(HINSTANCE)
{
    return InitStaffViewClass();
}

BOOL QelViewClass(HINSTANCE)
{
    return InitQelViewClass();
}

BOOL ProbeLyricsHyphenator(HINSTANCE)
{
    ProbeHyphenator();
    return TRUE;
}

// One step of the chain: something to do first, the rows, something after.
struct ClassStep {
    BOOL (*pfnBefore)(HINSTANCE);
    const ClassRow* pRows;
    int nRows;
    BOOL (*pfnAfter)(HINSTANCE);
};

#define ROWS(a) a, (int)(sizeof a / sizeof a[0])

const ClassStep s_aClassSteps[] = {
    { RegisterFrameClass, NULL, 0, NULL },
    { RegisterControlClasses, NULL, 0, NULL },     // SemiStatic, ChkBit, SpinCtrl
    { NULL, ROWS(s_aEnvelopeRows), NULL },
    { RegisterControlBarClass, NULL, 0, NULL },    // "CPL.1"
    { RegisterTrackViewClasses, NULL, 0, NULL },
    { NULL, ROWS(s_aTempoRows), NULL },
    { NULL, ROWS(s_aMeterRows), NULL },
    { NULL, ROWS(s_aEventListRows), NULL },
    { NULL, ROWS(s_aAudioRows), HandAudioEngineProgress },
    { NULL, ROWS(s_aAudioMeterRows), NULL },
    { NULL, ROWS(s_aPianoRollRows), NULL },
    { NULL, ROWS(s_aStaffRows), StaffViewClassDone },
    { NULL, ROWS(s_aMarkersRows), NULL },
    { NULL, ROWS(s_aControllersRows), NULL },
    { NULL, ROWS(s_aBigTimeRows), NULL },
    { NULL, ROWS(s_aSysxRows), NULL },
    { NULL, ROWS(s_aFadersRows), NULL },
    { QelViewClass, NULL, 0, NULL },
    { ProbeLyricsHyphenator, ROWS(s_aLyricsRows), NULL },
    { NULL, ROWS(s_aPrintRows), NULL },
    { NULL, ROWS(s_aPlayListRows), NULL },
};

BOOL RegisterClassRow(HINSTANCE hInst, const ClassRow& row)
{
    WNDCLASS wc = {};
    wc.style = row.uStyle;
    wc.lpfnWndProc = row.pfnProc;
    wc.cbWndExtra = row.cbWndExtra;
    wc.hInstance = hInst;
    // a picture the resources lack leaves the class without one
    wc.hIcon = row.pszIcon ? LoadIcon(hInst, row.pszIcon) : NULL;
    if (row.pszCursor == CUR_ARROW)
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    else if (row.pszCursor)
        wc.hCursor = LoadCursor(hInst, row.pszCursor);
    if (row.brush == BR_FACE)
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    else if (row.brush == BR_WHITE)
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = row.pszClass;
    return RegisterClass(&wc) != 0;
}

BOOL RunClassStep(HINSTANCE hInst, const ClassStep& step)
{
    if (step.pfnBefore && !step.pfnBefore(hInst))
        return FALSE;
    for (int i = 0; i < step.nRows; i++)
        if (!RegisterClassRow(hInst, step.pRows[i]))
            return FALSE;
    return !step.pfnAfter || step.pfnAfter(hInst);
}

} // namespace

BOOL RegisterClasses()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (const ClassStep& step : s_aClassSteps)
        if (!RunClassStep(hInst, step))
            return FALSE;
    return TRUE;
}
