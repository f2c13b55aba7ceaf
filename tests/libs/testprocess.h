// The running test program's process number, to keep the names of its
// temporary files apart from those of programs running beside it.
#pragma once
#ifdef _WIN32
#include <windows.h>
inline unsigned long TestProcessNumber() { return GetCurrentProcessId(); }
#else
#include <unistd.h>
inline unsigned long TestProcessNumber() { return (unsigned long)getpid(); }
#endif
