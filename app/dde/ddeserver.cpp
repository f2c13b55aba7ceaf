// The DDEML server of the program. It runs on the program's one thread: DDEML
// calls back from inside the message loop, and an execute request runs its
// program before the next message is handled.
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

const DdeScriptService s_qel = { QelIsRunning, RunQelText };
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

// the answer text of an item, NULL for an unknown one; an item whose handle
// could not be made matches nothing
LPCSTR ItemAnswer(HSZ hszItem)
{
    int i = 0;
    while (i < ITEM_COUNT && !(s_ahszItems[i] && DdeCmpStringHandles(hszItem, s_ahszItems[i]) == 0))
        i++;
    switch (i) {
    case ITEM_STATUS: return s_pScript->pfnIsRunning() ? "Busy" : "Ready";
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

HDDEDATA DdeOnExecute(HDDEDATA hData)
{
    s_szReturn[0] = 0;
    if (!s_bExecute)
        return (HDDEDATA)(INT_PTR)DDE_FNOTPROCESSED;
    if (s_pScript->pfnIsRunning())
        return (HDDEDATA)(INT_PTR)DDE_FBUSY;
    DWORD cb = 0;
    LPBYTE p = DdeAccessData(hData, &cb);
    if (!p)
        return (HDDEDATA)(INT_PTR)DDE_FNOTPROCESSED;
    // the data need not end in a NUL: the text is taken by its size
    std::string text((const char*)p, strnlen((const char*)p, cb));
    DdeUnaccessData(hData);
    BOOL bOk = s_pScript->pfnRunText(text.c_str(), s_szReturn, sizeof s_szReturn);
    s_szReturn[sizeof s_szReturn - 1] = 0;
    // a failed program is answered busy, as clients of the program expect
    return (HDDEDATA)(INT_PTR)(bOk ? DDE_FACK : DDE_FBUSY);
}

HDDEDATA CALLBACK DdeCallback(UINT uType, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA hData, ULONG_PTR,
                              ULONG_PTR)
{
    switch (uType) {
    case XTYP_CONNECT:
        return (HDDEDATA)(INT_PTR)(DdeCmpStringHandles(hsz1, s_hszTopic) == 0);
    case XTYP_REQUEST:
        return DdeCmpStringHandles(hsz1, s_hszTopic) == 0 ? DdeOnRequest(hsz2) : NULL;
    case XTYP_EXECUTE:
        return DdeCmpStringHandles(hsz1, s_hszTopic) == 0 ? DdeOnExecute(hData) : NULL;
    case XTYP_DISCONNECT:
        // a client gone while its program waits: the program ends at its next wait
        if (s_pScript == &s_qel && QelIsRunning())
            QelCancelRun();
        break;
    }
    return NULL;
}

} // namespace

void SetDdeScriptService(const DdeScriptService* pService)
{
    s_pScript = pService ? pService : &s_qel;
}

BOOL DdeStart()
{
    s_szReturn[0] = 0;
    s_bExecute = GetIniInt(NULL, "DdeExecute", 1, NULL) != 0;
    s_idInst = 0;
    if (DdeInitialize(&s_idInst, DdeCallback, APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_POKES, 0)
        != DMLERR_NO_ERROR) {
        s_idInst = 0;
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
