// Which single-instance views were open: written when the frame goes, and
// opened again after the frame comes up.
#include <windows.h>
#include "shell/helpers/inifile.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"
#include "audio/meters/audmeters.h"

// One row serves both directions, so the key saved is the key read back. A window from pfnGetWnd
// means open, and the rows' order is the order of reopening. The lambda turns ShowAudioMeters'
// result into the BOOL the column needs.
static const struct {
    const char* pszKey;
    HWND (*pfnGetWnd)();
    BOOL (*pfnOpen)();
} s_aOpenViews[] = {
    { "Tempo", GetTempoViewWnd, OpenTempoView },
    { "Meter", GetMeterViewWnd, OpenMeterView },
    { "Marker", GetMarkersViewWnd, OpenMarkersView },
    { "BigTime", GetBigTimeViewWnd, OpenBigTimeView },
    { "Faders", GetFadersViewWnd, OpenFadersView },
    { "Sysx", GetSysxViewWnd, OpenSysxView },
    { "AudioMeters", GetAudioMetersWindow, [] { return (BOOL)(ShowAudioMeters() != NULL); } },
    { "PlayList", GetPlayListViewWnd, OpenPlayListView },
};

// Must run while the views still exist, since both the state messages and the open marks depend on
// live windows.
void SaveOpenViews()
{
    if (!g_bRememberWindows)
        return;
    if (g_hwndMDIClient) {
        // taken first: a view saving its state must not change the walk
        HWND ahwnd[256];
        int n = 0;
        for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd && n < 256; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
            ahwnd[n++] = hwnd;
        // Handling the message in one view may destroy another, so each handle is checked again
        // just before use.
        for (int i = 0; i < n; i++)
            if (IsWindow(ahwnd[i]))
                SendMessage(ahwnd[i], WMU_SAVEVIEWSTATE, 0, 0);
    }
    // Closed views are written as 0, which overrides a 1 from an earlier session.
    for (const auto& v : s_aOpenViews)
        WriteIniInt(g_szOpenViewsSection, v.pszKey, v.pfnGetWnd() ? 1 : 0, NULL);
}

void RestoreOpenViews()
{
    // A missing key reads as 0 and leaves its view closed. A view that fails to open does not stop
    // the rest.
    for (const auto& v : s_aOpenViews)
        if (GetIniInt(g_szOpenViewsSection, v.pszKey, 0, NULL))
            v.pfnOpen();
}

