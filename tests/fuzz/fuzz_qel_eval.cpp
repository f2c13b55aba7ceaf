// libFuzzer target: any bytes as a program text, read and run by the
// interpreter. Loops and waits end through a bounded Escape, prompts and
// pauses answer OK, include opens nothing; every run must end and give
// back its heap.
#include "qel/core/qelcore.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace {
class CFuzzHost : public QelHost {
public:
    long nPolls = 0;
    DWORD dwClock = 0;
    BOOL EscapePressed() override { return ++nPolls > 20000; }
    DWORD TickCount() override { return dwClock += 50; }
    BOOL Prompt(int, LPCSTR, LONG* pl, LONG lMin, LONG) override { *pl = lMin; return TRUE; }
    FILE* OpenInclude(LPCSTR) override { return NULL; }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    if (cb > 4096)
        return 0;
    std::string sText((const char*)pData, cb);
    sText = sText.c_str();                  // a program text ends at its first zero
    CFuzzHost host;
    char szResult[64];
    szResult[0] = 0;
    if (QelRun(sText.c_str(), szResult, sizeof szResult - 1, &host) != 1 || strlen(szResult) > 62)
        abort();
    return 0;
}
