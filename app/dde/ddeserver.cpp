// The DDEML server of the program. It runs on the program's one thread: DDEML
// calls back from inside the message loop. An execute request is held by the
// library (CBR_BLOCK) while its program runs from a message of the server's
// own window, and answered once the run is over: a program's boxes and waits
// never run inside the library's callback, where a client that gives up would
// take the conversation from under the library's answer.
#include "app/dde/ddeserver.h"
#include <ddeml.h>
#include <string.h>
#include <string>
#include "shell/helpers/inifile.h"
#include "app/hooks.h"
#include "qel/qel.h"

namespace {

DWORD s_idInst;
HSZ s_hszService, s_hszTopic;
BOOL s_bExecute = TRUE;
char s_szReturn[DDE_RETURNMESSAGE_SIZE];

BOOL RunQelText(LPCSTR pszText, LPSTR pszReturn, int cbReturn)
{
    return QelRunText(pszText, pszReturn, cbReturn) != 0;
}

const DdeScriptService s_qel = { QelIsRunning, RunQelText, QelCancelRun };
const DdeScriptService* s_pScript = &s_qel;

const char s_szItems[] = "Topics\tSysItems\tFormats\tTopicItemList\tPlaying\tReturnMessage\tStatus";

// the items in the order they are compared
enum { ITEM_STATUS, ITEM_PLAYING, ITEM_RETURNMESSAGE, ITEM_TOPICS, ITEM_SYSITEMS, ITEM_FORMATS,
       ITEM_TOPICITEMLIST, ITEM_COUNT };
const LPCSTR s_apszItems[ITEM_COUNT] = {
    "Status", "Playing", "ReturnMessage", "Topics", "SysItems", "Formats", "TopicItemList",
};
// made once for the server's life: a handle made and freed for each comparison
// would take the client's own item atom with it
HSZ s_ahszItems[ITEM_COUNT];

// The execute in hand, from the library's first call until its answer is
// given: one at a time, every other execute meanwhile is answered busy.
struct ExecuteInHand {
    HCONV hconv;            // NULL: none, or its client went away
    std::string text;
    BOOL bRunning, bDone, bOk;
};
ExecuteInHand s_exec;
HWND s_hwndServer;          // a message-only window; the run is posted to it
const char s_szServerClass[] = "MolvDdeServer";
enum { WMU_DDERUN = WM_APP + 1 };

BOOL IsBusy()
{
    return s_exec.hconv || s_exec.bRunning || s_pScript->pfnIsRunning();
}

// the answer text of an item, NULL for an unknown one; an item whose handle
// could not be made matches nothing
LPCSTR ItemAnswer(HSZ hszItem)
{
    int i = 0;
    while (i < ITEM_COUNT && !(s_ahszItems[i] && DdeCmpStringHandles(hszItem, s_ahszItems[i]) == 0))
        i++;
    switch (i) {
    case ITEM_STATUS: return IsBusy() ? "Busy" : "Ready";
    case ITEM_PLAYING: return g_bPlaying ? "Yes" : "No";
    case ITEM_RETURNMESSAGE: return s_szReturn;
    case ITEM_TOPICS: return "System";
    case ITEM_SYSITEMS: case ITEM_TOPICITEMLIST: return s_szItems;
    case ITEM_FORMATS: return "TEXT";
    }
    return NULL;
}

HDDEDATA DdeOnRequest(HSZ hszItem)
{
    LPCSTR psz = ItemAnswer(hszItem);
    if (!psz)
        return NULL;
    // the requested format is not looked at: every answer is text
    return DdeCreateDataHandle(s_idInst, (LPBYTE)psz, lstrlen(psz) + 1, 0, hszItem, CF_TEXT, 0);
}

HDDEDATA Answer(UINT n) { return (HDDEDATA)(INT_PTR)n; }

HDDEDATA DdeOnExecute(HCONV hconv, HDDEDATA hData)
{
    // the library asks again for the execute it held: its run is over
    if (s_exec.hconv == hconv && s_exec.bDone) {
        BOOL bOk = s_exec.bOk;
        s_exec = ExecuteInHand();
        // a failed program is answered busy, as clients of the program expect
        return Answer(bOk ? DDE_FACK : DDE_FBUSY);
    }
    if (!s_bExecute) {
        s_szReturn[0] = 0;
        return Answer(DDE_FNOTPROCESSED);
    }
    if (IsBusy())
        return Answer(DDE_FBUSY);
    s_szReturn[0] = 0;
    DWORD cb = 0;
    LPBYTE p = DdeAccessData(hData, &cb);
    if (!p)
        return Answer(DDE_FNOTPROCESSED);
    // the data need not end in a NUL: the text is taken by its size
    std::string text((const char*)p, strnlen((const char*)p, cb));
    DdeUnaccessData(hData);
    s_exec = ExecuteInHand();
    s_exec.hconv = hconv;
    s_exec.text = std::move(text);
    if (!s_hwndServer || !PostMessage(s_hwndServer, WMU_DDERUN, 0, 0)) {
        s_exec = ExecuteInHand();
        return Answer(DDE_FNOTPROCESSED);
    }
    return CBR_BLOCK;
}

// the held execute's program, run from the server window's message
void RunHeldExecute()
{
    HCONV hconv = s_exec.hconv;
    if (!hconv || s_exec.bRunning || s_exec.bDone)
        return;
    s_exec.bRunning = TRUE;
    std::string text = s_exec.text;     // kept here: the conversation may end during the run
    // the answer is written apart, so that an execute refused meanwhile cannot cut it
    char szReturn[DDE_RETURNMESSAGE_SIZE] = "";
    BOOL bOk = s_pScript->pfnRunText(text.c_str(), szReturn, sizeof szReturn);
    s_exec.bRunning = FALSE;
    szReturn[sizeof szReturn - 1] = 0;
    memcpy(s_szReturn, szReturn, sizeof s_szReturn);
    if (s_exec.hconv != hconv) {
        s_exec = ExecuteInHand();      // its client went away: no one to answer
        return;
    }
    s_exec.bDone = TRUE;
    s_exec.bOk = bOk;
    // the library calls DdeOnExecute again with the held transaction, now or
    // from a message it posts; an answer still unasked after that is dropped
    if (!DdeEnableCallback(s_idInst, hconv, EC_ENABLEALL) || !PostMessage(s_hwndServer, WMU_DDERUN, 1, 0))
        s_exec = ExecuteInHand();
}

LRESULT CALLBACK DdeServerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_DDERUN) {
        if (wParam == 0)
            RunHeldExecute();
        else if (s_exec.bDone)
            s_exec = ExecuteInHand();
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void DdeOnDisconnect(HCONV hconv)
{
    if (hconv != s_exec.hconv)
        return;
    // only the client that started the run ends it (at its next wait or evaluation)
    if (s_exec.bRunning && s_pScript->pfnCancel)
        s_pScript->pfnCancel();
    s_exec.hconv = NULL;
    if (!s_exec.bRunning)
        s_exec = ExecuteInHand();
}

HDDEDATA CALLBACK DdeCallback(UINT uType, UINT, HCONV hconv, HSZ hsz1, HSZ hsz2, HDDEDATA hData, ULONG_PTR,
                              ULONG_PTR)
{
    switch (uType) {
    case XTYP_CONNECT:
        return (HDDEDATA)(INT_PTR)(DdeCmpStringHandles(hsz1, s_hszTopic) == 0);
    case XTYP_REQUEST:
        return DdeCmpStringHandles(hsz1, s_hszTopic) == 0 ? DdeOnRequest(hsz2) : NULL;
    case XTYP_EXECUTE:
        return DdeCmpStringHandles(hsz1, s_hszTopic) == 0 ? DdeOnExecute(hconv, hData) : NULL;
    case XTYP_DISCONNECT:
        DdeOnDisconnect(hconv);
        break;
    }
    return NULL;
}

BOOL CreateServerWindow()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASSA wc = {};
    if (!GetClassInfoA(hInst, s_szServerClass, &wc)) {
        wc.lpfnWndProc = DdeServerWndProc;
        wc.hInstance = hInst;
        wc.lpszClassName = s_szServerClass;
        if (!RegisterClassA(&wc))
            return FALSE;
    }
    s_hwndServer = CreateWindowA(s_szServerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, hInst, NULL);
    return s_hwndServer != NULL;
}

} // namespace

void SetDdeScriptService(const DdeScriptService* pService)
{
    s_pScript = pService ? pService : &s_qel;
}

BOOL DdeStart()
{
    s_szReturn[0] = 0;
    s_exec = ExecuteInHand();
    if (!s_hwndServer && !CreateServerWindow())
        return FALSE;
    s_bExecute = GetIniInt(NULL, "DdeExecute", 1, NULL) != 0;
    s_idInst = 0;
    if (DdeInitialize(&s_idInst, DdeCallback, APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_POKES, 0)
        != DMLERR_NO_ERROR) {
        s_idInst = 0;
        DdeStop();
        return FALSE;
    }
    s_hszService = DdeCreateStringHandle(s_idInst, "WINMOLV", CP_WINANSI);
    s_hszTopic = DdeCreateStringHandle(s_idInst, "System", CP_WINANSI);
    for (int i = 0; i < ITEM_COUNT; i++)
        s_ahszItems[i] = DdeCreateStringHandle(s_idInst, s_apszItems[i], CP_WINANSI);
    if (s_hszService && s_hszTopic
        && DdeNameService(s_idInst, s_hszService, NULL, DNS_REGISTER | DNS_FILTERON) != NULL)
        return TRUE;
    DdeStop();      // the start-up ends without calling it
    return FALSE;
}

void DdeStop()
{
    s_exec = ExecuteInHand();
    if (s_hwndServer)
        DestroyWindow(s_hwndServer);
    s_hwndServer = NULL;
    if (!s_idInst)
        return;
    if (s_hszService) DdeFreeStringHandle(s_idInst, s_hszService);
    if (s_hszTopic) DdeFreeStringHandle(s_idInst, s_hszTopic);
    s_hszService = s_hszTopic = NULL;
    for (HSZ& hsz : s_ahszItems) {
        if (hsz) DdeFreeStringHandle(s_idInst, hsz);
        hsz = NULL;
    }
    DdeNameService(s_idInst, NULL, NULL, DNS_UNREGISTER);
    DdeUninitialize(s_idInst);
    s_idInst = 0;
}
