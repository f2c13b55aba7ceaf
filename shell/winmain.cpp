#include <windows.h>
#include "frame.h"

int WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, int nCmdShow)
{
    if (!RegisterFrameClass(hInst) || !CreateFrameWindow(hInst, nCmdShow))
        return 0;
    MessageLoop();
    return 0;
}
