// The About box: shown modeless and topmost as the start-up splash, and
// modal for the Help menu's About command; both run AboutDlgProc.
#pragma once
#include <windows.h>
#include "app/hooks.h"        // ShowAboutBox

extern HWND g_hwndAbout;            // the splash, NULL when there is none
extern BOOL g_bAboutIsSplash;       // TRUE from the splash's creation to its removal
extern BOOL g_bAboutClickParity;    // tested, then flipped, by every press in the About box
extern BOOL g_bAboutIconPhase;      // flipped by every tick of the icon timer

INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// What ends the credits display. It is polled: it ends when dwMaxMs have
// passed, or when pfnButtonDown reports the button down after it was seen up
// (the press that started the credits does not end them).
struct CreditsEnd {
    DWORD dwMaxMs;
    BOOL (*pfnButtonDown)(void* pv);
    void* pv;
};

// the About box's: 10 seconds, the left mouse button
extern CreditsEnd g_creditsEnd;

// Shows the credits over the whole screen until the end comes, then puts the
// screen back as it was. FALSE when the display or its bitmaps could not be
// had; the screen is then left untouched.
BOOL RunCredits(const CreditsEnd& end);
