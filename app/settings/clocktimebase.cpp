// Settings > Clock and Settings > Timebase: one radio group each.
#include "app/settings/settings.h"
#include "app/controlbar/controlbar.h"
#include "tarvek.h"
#include "res_settings.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/dialogs/dlgfield.h"
#include "app/frame/frame.h"
#include "shell/viewbase/viewproto.h"

static DlgField s_aClockFields[] = {
    { IDC_SET_RADIO1, FK_RADIO, 0, IDC_SET_RADIO1, IDC_CLOCK_LAST },
};

void SettingsClock()
{
    if (!g_pSeq)
        return;
    // a source the dialog does not know keeps the index last used
    if (g_pSeq->m_nClockSource <= 3)
        s_aClockFields[0].lValue = g_pSeq->m_nClockSource;
    if (!DoFieldDialog(g_hwndFrame, "Clock", s_aClockFields, 1, NULL))
        return;
    g_pSeq->SETCLOCKSOURCE((int)s_aClockFields[0].lValue);
    SetClockButton(g_pSeq->m_nClockSource);
    CountSongChange();
}

static const WORD s_awTimebases[] = { 48, 72, 96, 120, 144, 168, 192, 216, 240, 360, 384, 480 };

static DlgField s_aTimebaseFields[] = {
    { IDC_SET_RADIO1, FK_RADIO, 0, IDC_SET_RADIO1, IDC_TIMEBASE_LAST },
};

void SettingsTimebase()
{
    if (!g_pSeq)
        return;
    int nOld = g_pSeq->m_nTimebase;
    for (int i = 0; i < (int)(sizeof s_awTimebases / sizeof s_awTimebases[0]); i++)
        if (s_awTimebases[i] == nOld)
            s_aTimebaseFields[0].lValue = i;
    if (!DoFieldDialog(g_hwndFrame, "Timebase", s_aTimebaseFields, 1, NULL))
        return;
    int i = (int)s_aTimebaseFields[0].lValue;
    if (i < 0 || i >= (int)(sizeof s_awTimebases / sizeof s_awTimebases[0]))
        return;
    int nNew = s_awTimebases[i];
    if (nNew == nOld || !ConfirmNotUndoable())
        return;
    HCURSOR hcurOld = SetCursor(LoadCursor(NULL, IDC_WAIT));
    BOOL bSet = g_pSeq->SETPPQ(nNew);
    SetCursor(hcurOld);
    if (bSet) {
        // the history holds ticks of the old timebase: undone, a step would
        // bring back material at the wrong places, as the warning said
        ClearUndoHistory();
        NotifyViews(NULL, HINT_TIMEBASE, MAKELONG(nOld, nNew));
    }
}
