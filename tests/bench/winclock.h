// Time and the median of runs for the Win32 benchmarks.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <vector>

inline double NowMs()
{
    static LARGE_INTEGER s_freq;
    // The counter's frequency is fixed while the system runs, so one query serves all later calls.
    if (!s_freq.QuadPart) QueryPerformanceFrequency(&s_freq);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart * 1000.0 / s_freq.QuadPart;
}

// Sorts its own copy, so the caller's runs keep their order. An even count gives the upper middle
// value; an empty vector is not allowed.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// dispatches what is waiting, bounded
inline void PumpMessages()
{
    MSG msg;
    // The bound ends the loop even when handlers keep posting new messages.
    for (int i = 0; i < 1000 && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); i++) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

inline void ReportRuns(const char* pszWhat, std::vector<double> v)
{
    printf("%-44s median %6.2f ms, worst %6.2f ms (%d runs)\n", pszWhat, Median(v),
           *std::max_element(v.begin(), v.end()), (int)v.size());
}
