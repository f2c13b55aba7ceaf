// The frame's 300 ms timer: idle broadcast, transport service, automatic save
// and the blinking of the escape-mode text.
#pragma once
#include <windows.h>

extern int g_nTimerTicks;               // 0 to 2
extern DWORD g_dwLastAutoSave;          // starts 0xFFFFFFFF
extern int g_nLastAutoSaveChanges;

struct AutoSaveClock {
    DWORD dwLastSave;       // system time of the last timed save
    int nLastChanges;       // the change count at the last counted save
};

// Window-free: whether a save is due now (it also counts only with changes),
// updating the clock; dwNow is the system time in milliseconds.
BOOL AutoSaveDue(AutoSaveClock* pClock, int nMinutes, int nChangesSetting, int nChanges, DWORD dwNow);
