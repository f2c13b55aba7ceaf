// A real frame on the test display, made and destroyed by each test that needs one.
#pragma once
#include <windows.h>

// The classes a frame is made of, each registered by its owner when it is
// not there yet: the frame, the custom controls and the control bar.
void EnsureFrameClasses();

class CTestFrame {
public:
    CTestFrame(int cx = 640, int cy = 480);
    ~CTestFrame();
    HWND hwnd() const { return m_hwnd; }
    // dispatches what is waiting (bounded), leaving WM_QUIT alone
    static void Pump();
private:
    HWND m_hwnd;
};
