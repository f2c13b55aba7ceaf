// A library that is not an audio extension: none of the exports.
#include <windows.h>

extern "C" __declspec(dllexport) DWORD SOMETHINGELSE() { return 0x0100; }
