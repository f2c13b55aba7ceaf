// The program's own controls: "SemiStatic" (flicker-free text that reports
// clicks), "ChkBit" (a two-state button with a bitmap or a text) and
// "SpinCtrl" (up/down arrows that scroll a buddy window).
//
// Start-up calls the three Register functions before any window exists and
// the three Init functions before the frame is made.
#pragma once
#include <windows.h>

extern const char g_szSemiStaticClass[];    // "SemiStatic"
extern const char g_szChkBitClass[];        // "ChkBit"
extern const char g_szSpinCtrlClass[];      // "SpinCtrl"

// SemiStatic: the low 4 style bits give the alignment; WS_BORDER paints a
// sunken frame. A click posts WM_COMMAND (id, notification 0) to the parent,
// a double click notification 5 (BN_DOUBLECLICKED).
#define SEMISTATIC_LEFT     0x0000
#define SEMISTATIC_CENTER   0x0001
#define SEMISTATIC_RIGHT    0x0002
#define SEMISTATIC_ALIGNMASK 0x000F

// ChkBit: without CHKBIT_TEXT the window text names a bitmap resource.
// A click toggles and posts WM_COMMAND notification 0; the second press of a
// double click posts notification 5 without toggling again.
#define CHKBIT_TEXT         0x00010000L
#define CHKBIT_GETSTATE     (WM_USER)       // answers 0 off, 1 on
#define CHKBIT_SETSTATE     (WM_USER + 1)   // wParam the state; repaints on change, no notification

// SpinCtrl: created with the buddy's handle as the creation parameter. While
// the buddy is enabled, the left button sends it WM_VSCROLL SB_LINEUP or
// SB_LINEDOWN, the right button SB_PAGEUP or SB_PAGEDOWN, with lParam the
// spin control's handle. It never takes the dialog focus (DLGC_STATIC); while
// tracking it takes the focus and gives it to the buddy afterwards, unless it
// has SPINCTRL_KEEPFOCUS. WS_BORDER paints a sunken frame.
#define SPINCTRL_KEEPFOCUS  0x00010000L

// Step timing of a held arrow: the first step at once, the second after
// SPIN_FIRSTDELAY, every further one after SPIN_REPEATDELAY (ms).
enum { SPIN_FIRSTDELAY = 500, SPIN_REPEATDELAY = 50 };

BOOL RegisterSemiStaticClass(HINSTANCE hInst);
BOOL RegisterChkBitClass(HINSTANCE hInst);
BOOL RegisterSpinCtrlClass(HINSTANCE hInst);
// all three, FALSE at the first failure
BOOL RegisterControlClasses(HINSTANCE hInst);

// the window-free initialisations of start-up; each answers TRUE
BOOL InitSemiStatic();
BOOL InitSpinCtrl();
BOOL InitChkBit();

// A "SpinCtrl" child of hwndParent attached to hwndBuddy; dwStyle is added to
// WS_CHILD | WS_VISIBLE. NULL when it cannot be made.
HWND CreateSpinCtrl(HWND hwndParent, HWND hwndBuddy, int x, int y, int cx, int cy,
                    DWORD dwStyle, int id);

// The spin control's parts for a client rectangle cx x cy: 1 up, 2 middle,
// 3 down, 0 outside.
enum { SPIN_NONE = 0, SPIN_UP = 1, SPIN_MIDDLE = 2, SPIN_DOWN = 3 };
int SpinHitTest(int cx, int cy, POINT pt);
void GetSpinPartRect(int cx, int cy, int nPart, RECT* prc);

// What the tracking loop reads from the system, replaceable so that the step
// timing can be checked on a virtual clock. NULL puts the system's back.
struct SpinCtrlInput {
    DWORD (*pfnNow)();                      // ms
    void (*pfnWait)(DWORD ms);              // until a message arrives or ms pass
    BOOL (*pfnButtonDown)();                // any mouse button held
    void (*pfnGetCursor)(POINT* ppt);       // screen coordinates
    void (*pfnSetCursor)(int x, int y);
};
void SetSpinCtrlInput(const SpinCtrlInput* pInput);
