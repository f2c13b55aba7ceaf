// The low-memory helper library: at start-up the program releases the one
// reference the library holds on itself.
#pragma once
#include <windows.h>

class ORVLOMEM {
public:
    // The module handle to hand to FreeLibrary once, or NULL when there is none.
    static HINSTANCE GETINSTANCE();
};
