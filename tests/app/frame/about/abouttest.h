// Shared by the About box's tests: a scripted left button for the credits'
// end, and the credits' end swapped for it while a test runs.
#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "app/frame/about.h"

// The button's state at each poll; past the script's end its last entry holds.
struct ButtonScript {
    std::vector<BOOL> states;
    int nPolls = 0;
    std::function<void()> onPoll;       // called at every poll, before the answer
    static BOOL Poll(void* pv)
    {
        ButtonScript* p = (ButtonScript*)pv;
        if (p->onPoll) p->onPoll();
        int i = p->nPolls++;
        if (p->states.empty()) return FALSE;
        return p->states[i < (int)p->states.size() ? i : (int)p->states.size() - 1];
    }
    CreditsEnd End(DWORD dwMaxMs) { return CreditsEnd{ dwMaxMs, Poll, this }; }
};

// While it lives the About box's credits end after one poll and are counted.
class CCreditsCounter {
public:
    CCreditsCounter() : m_saved(g_creditsEnd) { g_creditsEnd = m_script.End(0); }
    ~CCreditsCounter() { g_creditsEnd = m_saved; }
    int Runs() const { return m_script.nPolls; }
private:
    ButtonScript m_script;
    CreditsEnd m_saved;
};
