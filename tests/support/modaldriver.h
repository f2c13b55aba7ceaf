// Answers the modal dialogs that the code under test opens on this thread:
// each new dialog is inspected once it runs its own message loop, then the
// test's action (by default: press a button) is taken. A watchdog ends any
// dialog or menu still open a few seconds after it appeared, so no test can
// hang on a box; the test fails then, unless it said it expects that.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "tempdirs.h"

struct SeenControl {
    std::string sClass, sText;
    int id;
    DWORD dwStyle;
    BOOL bVisible, bEnabled;
    RECT rc;                    // in the dialog's client coordinates
};

struct SeenDialog {
    HWND hwnd;
    std::string sCaption;
    std::vector<SeenControl> controls;
    int idFocus;                // the control with the focus, -1 none
    RECT rcClient;
    UINT nHelpContext;          // GetHelpContext() while it was shown
    int cyUnits8;               // the pixels of 8 vertical dialog units
    const SeenControl* Find(int id) const
    {
        for (const SeenControl& c : controls) if (c.id == id) return &c;
        return nullptr;
    }
    std::vector<int> ButtonIds() const
    {
        std::vector<int> ids;
        for (const SeenControl& c : controls) if (!lstrcmpi(c.sClass.c_str(), "Button")) ids.push_back(c.id);
        return ids;
    }
    std::string AllText() const
    {
        std::string s;
        for (const SeenControl& c : controls) if (!lstrcmpi(c.sClass.c_str(), "Static")) s += c.sText;
        return s;
    }
};

class CModalDriver {
public:
    // the action for each dialog in turn; a dialog past the list gets the last one
    using Action = std::function<void(HWND hwnd, const SeenDialog& seen)>;
    explicit CModalDriver(std::vector<Action> actions);
    ~CModalDriver();
    static Action Press(int id);        // posts a click of button id
    static Action PressAll(std::vector<int> ids);

    std::vector<SeenDialog> seen;
    BOOL bWatchdogFired = FALSE;
    // the test leaves a dialog open on purpose: the watchdog ending it is no failure
    void ExpectWatchdog() { m_bExpectWatchdog = TRUE; }
private:
    static LRESULT CALLBACK CbtProc(int nCode, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK GetMsgProc(int nCode, WPARAM wParam, LPARAM lParam);
    static void CALLBACK WatchdogProc(HWND, UINT, UINT_PTR, DWORD);
    std::vector<Action> m_actions;
    std::vector<HWND> m_known;
    std::vector<std::pair<HWND, DWORD>> m_watched;     // open, and since when
    HHOOK m_hCbt, m_hGetMsg;
    UINT_PTR m_idTimer;
    BOOL m_bExpectWatchdog = FALSE;
};

// ends each dialog or menu of this thread open for dwLimitMs since it was
// first seen (pWatched keeps what is open, and since when); TRUE if one was ended
BOOL EndStaleModals(std::vector<std::pair<HWND, DWORD>>* pWatched, DWORD dwLimitMs);

// fonts and an INI file in a temp folder, made once for all shell tests
void EnsureShellTestSetup();

// posts each message to the window with the focus once a modal loop runs
// (an in-place edit, say) and the focus has moved from where it was at the
// call (to the edit); after 5 s without a move, to wherever it is
void TypeLater(std::vector<std::pair<UINT, WPARAM>> keys);

// a real left click at the screen point: each input carries the place, so a
// pointer event the display sends late (from before a SetCursorPos, say)
// cannot take the click elsewhere; TRUE when the input was taken
BOOL ClickAt(POINT ptScreen);
// waits at most dwMs for a button release to reach this thread's queue
// (nothing taken out of it); TRUE when it is there
BOOL WaitForQueuedClick(DWORD dwMs);
