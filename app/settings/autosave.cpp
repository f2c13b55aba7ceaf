// Settings > Auto Save: minutes and changes between automatic saves, kept in the INI file.
#include "app/settings/settings.h"
#include "res_settings.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"

// Shows the two auto-save limits in a field dialog and, once it is confirmed, copies them to the
// globals and then to the INI file.
static DlgField s_aAutoSaveFields[] = {
    { IDC_AUTOSAVE_MINUTES, VT_WORD, 0, 0, (short)0xFFFF },
    { IDC_AUTOSAVE_CHANGES, VT_WORD, 0, 0, (short)0xFFFF },
};

void SettingsAutoSave()
{
    // Loaded on each call, so the dialog shows the values in force.
    s_aAutoSaveFields[0].lValue = (WORD)g_nAutoSaveMinutes;
    s_aAutoSaveFields[1].lValue = (WORD)g_nAutoSaveChanges;
    if (!DoFieldDialog(g_hwndFrame, "AutoSave", s_aAutoSaveFields, 2, NULL))
        return;
    // The WORD cast keeps large entries positive: 65535 stays 65535.
    g_nAutoSaveMinutes = (WORD)s_aAutoSaveFields[0].lValue;
    g_nAutoSaveChanges = (WORD)s_aAutoSaveFields[1].lValue;
    WriteIniInt(NULL, "AutoSaveMinutes", g_nAutoSaveMinutes, NULL);
    WriteIniInt(NULL, "AutoSaveChanges", g_nAutoSaveChanges, NULL);
}
