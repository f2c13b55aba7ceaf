// The song-map views register their own window classes at start-up; each
// answers FALSE at the first class that cannot be registered.
#pragma once
#include <windows.h>

BOOL RegisterTempoViewClasses(HINSTANCE hInst);     // "TEMPO.1" to "TEMPO.4"
BOOL RegisterMeterViewClass(HINSTANCE hInst);       // "METER.1"
BOOL RegisterMarkersViewClass(HINSTANCE hInst);     // "MV.1"
