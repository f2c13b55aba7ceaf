// The DDE server: service "WINMOLV", topic "System". Other programs ask for a
// few status items and send program texts of the scripting language to run.
#pragma once
#include <windows.h>

// TRUE when the service is registered. [WinMolv] DdeExecute=0 refuses every
// execute request (answered as not processed); requests still work.
BOOL DdeStart();
void DdeStop();

enum { DDE_RETURNMESSAGE_SIZE = 64 };

// The scripting service as the server calls it, replaceable so that the
// execute answers can be checked without a real program run. NULL puts the
// scripting language's own back.
struct DdeScriptService {
    BOOL (*pfnIsRunning)();
    BOOL (*pfnRunText)(LPCSTR pszText, LPSTR pszReturn, int cbReturn);
    // the client whose execute runs went away; may be NULL
    void (*pfnCancel)();
};
void SetDdeScriptService(const DdeScriptService* pService);
