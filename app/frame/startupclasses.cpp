// The window classes of the frame, the controls, the control bar and every
// view with its panes, registered once before any window exists. Each owner
// registers its own classes; this file only fixes the order.
#include "app/frame/startup.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "views/print/print.h"
#include "songviews/track/trackview.h"
#include "songviews/eventlist/eventlist.h"
#include "songviews/pianoroll/pianoroll.h"
#include "songviews/controllers/controllers.h"
#include "songviews/lyrics/lyricsview.h"
#include "mapviews/mapclasses.h"
#include "staff/view/staffopen.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"
#include "audio/cmds/envelope.h"

namespace {

BOOL QelViewClass(HINSTANCE)
{
    return InitQelViewClass();
}

BOOL (* const s_apfnClassSteps[])(HINSTANCE) = {
    RegisterFrameClass,             // "MolveranMDIFrame"
    RegisterControlClasses,         // "SemiStatic", "ChkBit", "SpinCtrl"
    RegisterEnvelopeClass,          // "EnvCtl"
    RegisterControlBarClass,        // "CPL.1"
    RegisterTrackViewClasses,       // "TV.1" to "TV.4"
    RegisterTempoViewClasses,       // "TEMPO.1" to "TEMPO.4"
    RegisterMeterViewClass,         // "METER.1"
    RegisterEventListClass,         // "EV.1"
    RegisterAudioViewClasses,       // "AV.1" to "AV.4", then the audio engine's progress object
    RegisterAudioMeterClass,        // "AM.1"
    RegisterPianoRollClasses,       // "NV.1" to "NV.7"
    RegisterStaffViewClasses,       // "SV.1" to "SV.4"
    RegisterMarkersViewClass,       // "MV.1"
    RegisterControllersClasses,     // "CV.1" to "CV.4"
    RegisterBigTimeViewClass,       // "BIGDIG.1"
    RegisterSysxViewClass,          // "SYSX.1"
    RegisterFadersViewClass,        // "FV.1"
    QelViewClass,                   // none
    RegisterLyricsClass,            // the hyphenator probed, then "LV.1"
    RegisterPreviewClasses,         // "PRINT.1", "PRINT.2"
    RegisterPlayListViewClass,      // "PL.1"
};

} // namespace

BOOL RegisterClasses()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (auto pfn : s_apfnClassSteps)
        if (!pfn(hInst))
            return FALSE;
    return TRUE;
}
