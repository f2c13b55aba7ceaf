// The song-map views' classes, registered by their owners once per program.
#pragma once
#include <windows.h>
#include "shell/dialogs/controls.h"
#include "mapviews/mapclasses.h"

inline void EnsureMapViewClasses()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc;
    if (!GetClassInfo(hInst, g_szChkBitClass, &wc))
        RegisterChkBitClass(hInst);
    if (!GetClassInfo(hInst, "TEMPO.1", &wc))
        RegisterTempoViewClasses(hInst);
    if (!GetClassInfo(hInst, "METER.1", &wc))
        RegisterMeterViewClass(hInst);
    if (!GetClassInfo(hInst, "MV.1", &wc))
        RegisterMarkersViewClass(hInst);
}
