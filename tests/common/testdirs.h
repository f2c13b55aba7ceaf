// Where a test program finds the build's folders under Wine.
#pragma once
#include <windows.h>
#include <string>

// The test program's own folder, with its trailing backslash.
inline std::string ExeDir()
{
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    std::string s(sz, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// The program folder of the build: bin/ beside the tests' tests/.
inline std::string ProgramDir()
{
    return ExeDir() + "..\\bin\\";
}
