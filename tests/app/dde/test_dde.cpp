// The DDE server in this process, asked by a real DDEML client in another:
// this program started again as a child that runs a list of client commands
// and writes what the server answered, line by line.
#include <gtest/gtest.h>
#include <windows.h>
#include <dde.h>
#include <functional>
#include <ddeml.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "support/childprogram.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "support/tempdirs.h"
#include "app/dde/ddeserver.h"
#include "shell/helpers/inifile.h"
#include "app/hooks.h"
#include "qel/qel.h"
#include "resource.h"

namespace {

const char s_szScriptVar[] = "MOLV_DDE_SCRIPT";
const char s_szOutVar[] = "MOLV_DDE_OUT";

std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> v;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('\n', i);
        if (j == std::string::npos) j = s.size();
        std::string line = s.substr(i, j - i);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        v.push_back(line);
        i = j + 1;
    }
    return v;
}

// ---------------------------------------------------------------------------
// The client side, run in the child

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return NULL;
}

// dwResult: the status word of the server's acknowledgement
std::string Outcome(DWORD idInst, HDDEDATA h, DWORD dwResult)
{
    if (h) return "ack";
    if (dwResult & DDE_FBUSY) return "busy";
    switch (DdeGetLastError(idInst)) {
    case DMLERR_BUSY: return "busy";
    case DMLERR_NOTPROCESSED: return "notprocessed";
    case DMLERR_EXECACKTIMEOUT: case DMLERR_POKEACKTIMEOUT: case DMLERR_ADVACKTIMEOUT:
    case DMLERR_DATAACKTIMEOUT: return "timeout";
    }
    return "error";
}

// An execute by the bare DDE messages, as a program without DDEML sends it:
// the status word of the answer tells busy from refused, which DDEML's
// client under Wine does not pass on.
HWND s_hwndRawServer;

LRESULT CALLBACK RawClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DDE_ACK && !s_hwndRawServer) {     // the answer to the initiate, sent
        s_hwndRawServer = (HWND)wParam;
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// waits (bounded) for a posted DDE message to hwnd
BOOL WaitRaw(HWND hwnd, UINT msgWanted, MSG* pmsg, DWORD dwMs = 5000)
{
    DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMs) {
        if (PeekMessage(pmsg, hwnd, msgWanted, msgWanted, PM_REMOVE))
            return TRUE;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_POSTMESSAGE);
    }
    return FALSE;
}

std::string RawExecute(const std::string& text, DWORD dwWaitMs = 5000)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RawClientProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "MolvRawDdeClient";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
    if (!hwnd) return "no window";
    s_hwndRawServer = NULL;
    ATOM aApp = GlobalAddAtomA("WINMOLV"), aTopic = GlobalAddAtomA("System");
    DWORD_PTR dwIgnored;
    SendMessageTimeoutA(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)hwnd, MAKELPARAM(aApp, aTopic),
                        SMTO_ABORTIFHUNG, 5000, &dwIgnored);
    GlobalDeleteAtom(aApp);
    GlobalDeleteAtom(aTopic);
    std::string out = "no server";
    if (HWND hwndServer = s_hwndRawServer) {
        HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
        memcpy(GlobalLock(hMem), text.c_str(), text.size() + 1);
        GlobalUnlock(hMem);
        PostMessageA(hwndServer, WM_DDE_EXECUTE, (WPARAM)hwnd, (LPARAM)hMem);
        MSG msg;
        if (WaitRaw(hwnd, WM_DDE_ACK, &msg, dwWaitMs)) {
            UINT_PTR uLo = 0, uHi = 0;
            UnpackDDElParam(WM_DDE_ACK, msg.lParam, &uLo, &uHi);
            FreeDDElParam(WM_DDE_ACK, msg.lParam);
            out = (uLo & 0x8000) ? "ack" : (uLo & 0x4000) ? "busy" : "nack";
            GlobalFree((HGLOBAL)uHi);
        } else {
            out = "timeout";
        }
        PostMessageA(hwndServer, WM_DDE_TERMINATE, (WPARAM)hwnd, 0);
        WaitRaw(hwnd, WM_DDE_TERMINATE, &msg);
    }
    DestroyWindow(hwnd);
    return out;
}

// each line of the script: a command word and its argument
std::string RunClientCommand(DWORD idInst, HCONV* phconv, const std::string& line)
{
    size_t sp = line.find(' ');
    std::string cmd = line.substr(0, sp), arg = sp == std::string::npos ? "" : line.substr(sp + 1);
    const DWORD dwTimeout = 5000;
    if (cmd == "connect") {         // connect SERVICE TOPIC, "*" for none
        size_t sp2 = arg.find(' ');
        std::string service = arg.substr(0, sp2), topic = arg.substr(sp2 + 1);
        HSZ hszS = service == "*" ? NULL : DdeCreateStringHandle(idInst, service.c_str(), CP_WINANSI);
        HSZ hszT = topic == "*" ? NULL : DdeCreateStringHandle(idInst, topic.c_str(), CP_WINANSI);
        if (*phconv) DdeDisconnect(*phconv);
        *phconv = DdeConnect(idInst, hszS, hszT, NULL);
        if (hszS) DdeFreeStringHandle(idInst, hszS);
        if (hszT) DdeFreeStringHandle(idInst, hszT);
        return *phconv ? "connected" : "refused";
    }
    if (cmd == "rawexec")
        return RawExecute(arg);
    if (cmd == "rawexecslow")       // waits 10 s for the answer, then ends the conversation
        return RawExecute(arg, 10000);
    if (cmd == "disconnect") {
        BOOL b = *phconv && DdeDisconnect(*phconv);
        *phconv = NULL;
        return b ? "disconnected" : "not connected";
    }
    if (!*phconv)
        return "not connected";
    if (cmd == "request" || cmd == "poke" || cmd == "advise") {
        HSZ hszItem = DdeCreateStringHandle(idInst, arg.c_str(), CP_WINANSI);
        std::string out;
        if (cmd == "request") {
            HDDEDATA h = DdeClientTransaction(NULL, 0, *phconv, hszItem, CF_TEXT, XTYP_REQUEST, dwTimeout, NULL);
            if (!h) {
                out = "none";
            } else {
                DWORD cb = 0;
                LPBYTE p = DdeAccessData(h, &cb);
                std::string text = p ? std::string((const char*)p, strnlen((const char*)p, cb)) : "";
                // the size says whether the text came with its NUL
                out = "[" + std::to_string(cb == text.size() + 1 ? 1 : 0) + "] " + text;
                if (p) DdeUnaccessData(h);
                DdeFreeDataHandle(h);
            }
        } else if (cmd == "poke") {
            char sz[] = "x";
            DWORD dwResult = 0;
            out = Outcome(idInst, DdeClientTransaction((LPBYTE)sz, sizeof sz, *phconv, hszItem, CF_TEXT, XTYP_POKE,
                                                       dwTimeout, &dwResult), dwResult);
        } else {
            DWORD dwResult = 0;
            out = Outcome(idInst, DdeClientTransaction(NULL, 0, *phconv, hszItem, CF_TEXT, XTYP_ADVSTART,
                                                       dwTimeout, &dwResult), dwResult);
        }
        DdeFreeStringHandle(idInst, hszItem);
        return out;
    }
    if (cmd == "exec" || cmd == "execraw" || cmd == "execlong") {
        // execraw: the text alone, without a NUL after it; execlong: waits 30 s for the answer
        DWORD cb = (DWORD)arg.size() + (cmd == "execraw" ? 0 : 1);
        std::string data = arg + '\0';
        DWORD dwResult = 0;
        return Outcome(idInst, DdeClientTransaction((LPBYTE)&data[0], cb, *phconv, NULL, 0, XTYP_EXECUTE,
                                                    cmd == "execlong" ? 30000 : dwTimeout, &dwResult), dwResult);
    }
    return "unknown command";
}

// As any client's message loop would between transactions: what the server's
// library posts after its answer (this one also acknowledges every request it
// answered with data) reaches the conversation window. It may come a moment
// later: until 100 ms pass quietly, at most a second.
void DrainClientMessages()
{
    DWORD dwStart = GetTickCount(), dwQuiet = dwStart;
    while (GetTickCount() - dwQuiet < 100 && GetTickCount() - dwStart < 1000) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
            dwQuiet = GetTickCount();
        }
    }
}

// Not a test of its own: the child's part, started by RunClient below.
TEST(DdeClient, DISABLED_RunScript)
{
    const char* pszScript = getenv(s_szScriptVar);
    const char* pszOut = getenv(s_szOutVar);
    ASSERT_TRUE(pszScript && pszOut);
    DWORD idInst = 0;
    ASSERT_EQ((UINT)DMLERR_NO_ERROR, DdeInitialize(&idInst, ClientCallback, APPCMD_CLIENTONLY, 0));
    HCONV hconv = NULL;
    std::string out;
    for (const std::string& line : Lines(ReadTextFile(pszScript))) {
        if (line.empty()) continue;
        out += RunClientCommand(idInst, &hconv, line) + "\n";
        DrainClientMessages();
    }
    if (hconv) DdeDisconnect(hconv);
    DdeUninitialize(idInst);
    FILE* pf = fopen(pszOut, "wb");
    ASSERT_TRUE(pf);
    fwrite(out.data(), 1, out.size(), pf);
    fclose(pf);
}

// ---------------------------------------------------------------------------
// The server side

// Starts the client with the script and serves it until it ends (bounded);
// answers its output lines.
std::vector<std::string> RunClient(const std::vector<std::string>& script, const char* pszDir = "dde")
{
    std::string dir = TempTestDir(pszDir);
    std::string scriptPath = dir + "script.txt", outPath = dir + "out.txt";
    std::string text;
    for (const std::string& s : script) text += s + "\n";
    FILE* pf = fopen(scriptPath.c_str(), "wb");
    if (!pf) return {};
    fwrite(text.data(), 1, text.size(), pf);
    fclose(pf);
    DeleteFile(outPath.c_str());

    char szExe[MAX_PATH];
    GetModuleFileName(NULL, szExe, sizeof szExe);
    std::string cmd = std::string("\"") + szExe
        + "\" --gtest_filter=DdeClient.DISABLED_RunScript --gtest_also_run_disabled_tests --gtest_brief=1";
    SetEnvironmentVariable(s_szScriptVar, scriptPath.c_str());
    SetEnvironmentVariable(s_szOutVar, outPath.c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.lpDesktop = (LPSTR)TestDesktopName();
    PROCESS_INFORMATION pi = {};
    BOOL bStarted = CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi);
    SetEnvironmentVariable(s_szScriptVar, NULL);
    SetEnvironmentVariable(s_szOutVar, NULL);
    EXPECT_TRUE(bStarted);
    if (!bStarted) return {};
    // the server answers from this thread's messages while the client runs
    DWORD dwStart = GetTickCount();
    BOOL bEnded = FALSE;
    while (GetTickCount() - dwStart < 60000) {
        DWORD dw = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT);
        if (dw == WAIT_OBJECT_0) {
            bEnded = TRUE;
            break;
        }
        MSG msg;
        for (int i = 0; i < 200 && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); i++) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    if (!bEnded) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    DWORD dwExit = 1;
    GetExitCodeProcess(pi.hProcess, &dwExit);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_TRUE(bEnded) << "the client did not end";
    EXPECT_EQ(0u, dwExit) << "the client failed";
    return Lines(ReadTextFile(outPath));
}

// a scripting service the test controls
struct FakeScript {
    static BOOL s_bRunning, s_bSucceed;
    static std::vector<std::string> s_texts;
    static int s_cbSeen, s_nCancels;
    static const char* s_pszAnswer;
    static std::vector<std::function<void()>> s_during;      // what happens while each program runs
    static BOOL IsRunning() { return s_bRunning; }
    static BOOL RunText(LPCSTR psz, LPSTR pszRet, int cb)
    {
        s_texts.push_back(psz);
        s_cbSeen = cb;
        if (!s_during.empty()) {
            std::function<void()> during = std::move(s_during.front());
            s_during.erase(s_during.begin());
            s_bRunning = TRUE;
            if (during) during();
            s_bRunning = FALSE;
        }
        if (pszRet && cb > 0) lstrcpyn(pszRet, s_pszAnswer, cb);
        return s_bSucceed;
    }
    static void Cancel() { s_nCancels++; }
};
BOOL FakeScript::s_bRunning, FakeScript::s_bSucceed;
std::vector<std::string> FakeScript::s_texts;
int FakeScript::s_cbSeen, FakeScript::s_nCancels;
const char* FakeScript::s_pszAnswer = "";
std::vector<std::function<void()>> FakeScript::s_during;

const DdeScriptService s_fake = { FakeScript::IsRunning, FakeScript::RunText, FakeScript::Cancel };

// serves messages until pfnDone answers TRUE or dwMs pass; TRUE when it did
BOOL ServeUntil(const std::function<bool()>& pfnDone, DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    while (!pfnDone()) {
        if (GetTickCount() - dwStart >= dwMs)
            return FALSE;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return TRUE;
}

class DdeServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureShellTestSetup();
        FakeScript::s_bRunning = FakeScript::s_bSucceed = FALSE;
        FakeScript::s_texts.clear();
        FakeScript::s_cbSeen = FakeScript::s_nCancels = 0;
        FakeScript::s_pszAnswer = "";
        FakeScript::s_during.clear();
    }
    void TearDown() override
    {
        DdeStop();
        SetDdeScriptService(NULL);
        WriteIniString(NULL, "DdeExecute", NULL, NULL);
        g_bPlaying = FALSE;
    }
    void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& want)
    {
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); i++) {
            if (want[i] == "(refused)")     // refused, or acknowledged by the library without effect
                EXPECT_TRUE(got[i] == "notprocessed" || got[i] == "ack") << "line " << i << ": " << got[i];
            else if (want[i] == "(failed)")     // DDEML's client under Wine reports busy as not processed
                EXPECT_TRUE(got[i] == "busy" || got[i] == "notprocessed") << "line " << i << ": " << got[i];
            else if (want[i] == "(any)")     // some text, whichever the scripting service wrote
                EXPECT_TRUE(got[i].size() > 4 && got[i].compare(0, 4, "[1] ") == 0) << "line " << i << ": " << got[i];
            else
                EXPECT_EQ(want[i], got[i]) << "line " << i;
        }
    }
};

const char s_szItems[] = "Topics\tSysItems\tFormats\tTopicItemList\tPlaying\tReturnMessage\tStatus";

// every item, the refusals of DDEML and of the server, and a program that the
// scripting service cannot run
TEST_F(DdeServer, AnswersItemsAndRefusesWhatItDoesNotServe)
{
    SetDdeScriptService(&s_fake);
    FakeScript::s_pszAnswer = "cannot run";
    ASSERT_TRUE(DdeStart());
    std::vector<std::string> got = RunClient({
        "connect WINMOLV Other",
        "connect WINMOLV *",
        "connect winmolv system",
        "request Status", "request status", "request Playing", "request ReturnMessage",
        "request Topics", "request SysItems", "request TopicItemList", "request Formats",
        "request Bogus",
        "poke Status", "advise Status",
        "exec (((",
        "request ReturnMessage",
        "rawexec (((",
        "disconnect",
    });
    ExpectLines(got, {
        "refused", "refused", "connected",
        "[1] Ready", "[1] Ready", "[1] No", "[1] ",
        "[1] System", std::string("[1] ") + s_szItems, std::string("[1] ") + s_szItems, "[1] TEXT",
        "none",
        "(refused)", "notprocessed",
        "(failed)",
        "(any)",
        "busy",         // a program that fails is answered busy
        "disconnected",
    });
}

// the busy state, Playing, and an execute refused while a program runs
TEST_F(DdeServer, BusyWhileAProgramRuns)
{
    SetDdeScriptService(&s_fake);
    FakeScript::s_bRunning = TRUE;
    g_bPlaying = TRUE;
    ASSERT_TRUE(DdeStart());
    std::vector<std::string> got = RunClient({
        "connect WINMOLV System", "request Status", "request Playing", "exec (Play)", "rawexec (Play)",
        "request ReturnMessage",
    });
    ExpectLines(got, { "connected", "[1] Busy", "[1] Yes", "(failed)", "busy", "[1] " });
    EXPECT_TRUE(FakeScript::s_texts.empty());       // not run
}

// a program that runs: acknowledged, its message kept and bounded, its text
// taken by its size whether or not a NUL ends it
TEST_F(DdeServer, RunsExecutesThroughTheScriptingService)
{
    SetDdeScriptService(&s_fake);
    FakeScript::s_bSucceed = TRUE;
    static const std::string s_long(200, 'm');
    FakeScript::s_pszAnswer = s_long.c_str();
    ASSERT_TRUE(DdeStart());
    std::vector<std::string> got = RunClient({
        "connect WINMOLV System", "exec (+ 1 2)", "request ReturnMessage", "execraw (Rewind)",
        "rawexec (Stop)",
    });
    ExpectLines(got, { "connected", "ack", "[1] " + std::string(63, 'm'), "ack", "ack" });
    ASSERT_EQ(3u, FakeScript::s_texts.size());
    EXPECT_EQ("(+ 1 2)", FakeScript::s_texts[0]);
    EXPECT_EQ("(Rewind)", FakeScript::s_texts[1]);
    EXPECT_EQ(DDE_RETURNMESSAGE_SIZE, FakeScript::s_cbSeen);
}

// the switch that keeps other programs from running scripts
TEST_F(DdeServer, ExecuteCanBeSwitchedOff)
{
    SetDdeScriptService(&s_fake);
    FakeScript::s_bSucceed = TRUE;
    WriteIniInt(NULL, "DdeExecute", 0, NULL);
    ASSERT_TRUE(DdeStart());
    std::vector<std::string> got = RunClient({ "connect WINMOLV System", "exec (Play)", "rawexec (Play)",
                                               "request Status" });
    ExpectLines(got, { "connected", "notprocessed", "nack", "[1] Ready" });
    EXPECT_TRUE(FakeScript::s_texts.empty());
}

// Only the client whose execute runs ends the run by going away: another
// client that comes and goes meanwhile does not.
TEST_F(DdeServer, OnlyTheClientWhoseProgramRunsEndsIt)
{
    SetDdeScriptService(&s_fake);
    FakeScript::s_bSucceed = TRUE;
    std::vector<std::string> other;
    int nCancelsAfterOther = -1;
    BOOL bCancelled = FALSE;
    FakeScript::s_during = {
        [&] {
            other = RunClient({ "connect WINMOLV System", "request Status", "disconnect" }, "dde-other");
            nCancelsAfterOther = FakeScript::s_nCancels;
            // the program goes on until its own client gives up
            bCancelled = ServeUntil([] { return FakeScript::s_nCancels > 0; }, 20000);
        },
    };
    ASSERT_TRUE(DdeStart());
    // the first client waits answering other programs, so that the second can connect meanwhile
    std::vector<std::string> got = RunClient({ "rawexecslow (first)", "connect WINMOLV System", "request Status",
                                               "exec (next)", "request ReturnMessage" });
    ExpectLines(other, { "connected", "[1] Busy", "disconnected" });
    EXPECT_EQ(0, nCancelsAfterOther);
    EXPECT_TRUE(bCancelled) << "the client that gave up did not end its program";
    EXPECT_EQ(1, FakeScript::s_nCancels);
    // the server serves on: the next execute runs and is answered
    ExpectLines(got, { "timeout", "connected", "[1] Ready", "ack", "[1] " });
    EXPECT_EQ((std::vector<std::string>{ "(first)", "(next)" }), FakeScript::s_texts);
}

// A script the program runs itself (a key binding) is no client's: a
// conversation that ends while it runs leaves it running.
TEST_F(DdeServer, AScriptOfTheProgramOutlivesAnyConversation)
{
    ASSERT_TRUE(DdeStart());            // the scripting language's own service
    static std::vector<std::string> s_other;
    s_other.clear();
    // the client starts from inside the script's wait
    SetTimer(NULL, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(NULL, id);
        s_other = RunClient({ "connect WINMOLV System", "request Status", "disconnect" }, "dde-other");
    });
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    char sz[64] = "";
    ASSERT_EQ(1, QelRunText("(delay 300)\n(format \"went on\")", sz, sizeof sz));
    EXPECT_STREQ("NILwent on", sz);
    ExpectLines(s_other, { "connected", "[1] Busy", "disconnected" });
    EXPECT_TRUE(driver.seen.empty()) << driver.seen[0].AllText();
}

TEST_F(DdeServer, StartsAgainAfterStop)
{
    ASSERT_TRUE(DdeStart());
    DdeStop();
    DdeStop();                  // a second stop does nothing
    ASSERT_TRUE(DdeStart());
    std::vector<std::string> got = RunClient({ "connect WINMOLV System", "request Formats" });
    ExpectLines(got, { "connected", "[1] TEXT" });
    DdeStop();
    got = RunClient({ "connect WINMOLV System" });
    ExpectLines(got, { "refused" });
}

// The program itself serves from its start to its end.
TEST(DdeProgram, ServesWhileTheProgramRuns)
{
    std::string folder = MakeProgramFolder("dde", "[WinMolv]\r\nCopied 3.0 Configuration=1\r\n");
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwndFrame = child.WaitForFrame(30000);
    ASSERT_TRUE(hwndFrame);
    ASSERT_TRUE(child.WaitUntilReady(hwndFrame, 30000));
    SaveScreenshot("program-started");
    DWORD idInst = 0;
    ASSERT_EQ((UINT)DMLERR_NO_ERROR, DdeInitialize(&idInst, ClientCallback, APPCMD_CLIENTONLY, 0));
    HCONV hconv = NULL;
    std::vector<std::string> got;
    for (const char* psz : { "connect WINMOLV System", "request Status", "request Playing", "rawexec (+ 1 2)",
                             "request ReturnMessage" }) {
        got.push_back(RunClientCommand(idInst, &hconv, psz));
        DrainClientMessages();
    }
    EXPECT_EQ("connected", got[0]);
    EXPECT_EQ("[1] Ready", got[1]);
    EXPECT_EQ("[1] No", got[2]);
    EXPECT_EQ("ack", got[3]);       // the scripting language ran it
    EXPECT_EQ("[1] 3 ", got[4]);
    if (hconv) DdeDisconnect(hconv);
    hconv = NULL;
    PostMessageA(hwndFrame, WM_COMMAND, IDM_FILE_EXIT, 0);
    ASSERT_TRUE(child.WaitForExit(15000));
    EXPECT_EQ(0u, child.ExitCode());
    EXPECT_EQ("refused", RunClientCommand(idInst, &hconv, "connect WINMOLV System"));
    if (hconv) DdeDisconnect(hconv);
    DdeUninitialize(idInst);
    EXPECT_TRUE(child.boxes.empty()) << child.boxes[0];
}

} // namespace


namespace {

// a dialog of the child that was not up before, visible within dwMs; NULL if none came
HWND WaitForNewDialog(CChildProgram& child, const std::vector<HWND>& before, DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMs) {
        for (HWND hwnd : ProcessWindows(child.Pid(), "#32770")) {
            bool bOld = false;
            for (HWND h : before) bOld = bOld || h == hwnd;
            if (!bOld && IsWindowVisible(hwnd)) return hwnd;
        }
        Sleep(50);
    }
    return NULL;
}

// A client that gives up while the program's pause box is up (each command
// on a conversation of its own, as a command-line DDE tool sends them): once
// the box is answered the program serves every client and opens its dialogs.
TEST(DdeProgram, AClientThatGivesUpDuringAPauseLeavesTheProgramWorking)
{
    std::string folder = MakeProgramFolder("ddepause", "[WinMolv]\r\nCopied 3.0 Configuration=1\r\n");
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwndFrame = child.WaitForFrame(30000);
    ASSERT_TRUE(hwndFrame);
    ASSERT_TRUE(child.WaitUntilReady(hwndFrame, 30000));
    DWORD idInst = 0;
    ASSERT_EQ((UINT)DMLERR_NO_ERROR, DdeInitialize(&idInst, ClientCallback, APPCMD_CLIENTONLY, 0));
    HCONV hconv = NULL;
    auto Once = [&](const char* psz) {
        std::string s = RunClientCommand(idInst, &hconv, "connect WINMOLV System");
        if (s == "connected") s = RunClientCommand(idInst, &hconv, psz);
        RunClientCommand(idInst, &hconv, "disconnect");
        return s;
    };
    EXPECT_EQ("timeout", Once("exec (do (message \"Hello from QEL\") (pause \"Stop here?\"))"));
    // OK on the box, and at once the next programs
    EXPECT_TRUE(child.AnswerBoxes());
    ASSERT_EQ(1u, child.boxes.size());
    EXPECT_NE(std::string::npos, child.boxes[0].find("Stop here?")) << child.boxes[0];
    static const struct { const char* pszCommand; const char* pszAnswer; } s_aSteps[] = {
        { "exec (do (message \"Hello from QEL\") (delay 3000))", "ack" },
        { "exec (do (SetTempo 9000 0))", "ack" },
        { "exec (message \"Hello from QEL\")", "ack" },
        { "request Status", "[1] Ready" },
        { "exec (+ 1 2)", "ack" },
        { "request ReturnMessage", "[1] 3 " },
    };
    for (const auto& step : s_aSteps)
        EXPECT_EQ(step.pszAnswer, Once(step.pszCommand)) << step.pszCommand;
    EXPECT_EQ(1u, child.boxes.size()) << "no program ended with a message: " << child.boxes.back();
    // GoTo > Time and File > Open open their dialogs
    for (int id : { IDM_GOTO_TIME, IDM_FILE_OPEN }) {
        std::vector<HWND> before = ProcessWindows(child.Pid(), "#32770");
        PostMessageA(hwndFrame, WM_COMMAND, (WPARAM)id, 0);
        HWND hwndDlg = WaitForNewDialog(child, before, 10000);
        EXPECT_TRUE(hwndDlg) << "command " << id << " opened nothing";
        if (hwndDlg) PostMessageA(hwndDlg, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(child.WaitUntilReady(hwndFrame, 10000));
    }
    DdeUninitialize(idInst);
    PostMessageA(hwndFrame, WM_COMMAND, IDM_FILE_EXIT, 0);
    ASSERT_TRUE(child.WaitForExit(15000));
    EXPECT_EQ(0u, child.ExitCode());
}

// A long loop or wait started by a client keeps the program answering (the
// frame, other clients), and ends when that client goes away.
TEST(DdeProgram, ALoopKeepsTheProgramAnsweringUntilItsClientGoes)
{
    std::string folder = MakeProgramFolder("ddeloop", "[WinMolv]\r\nCopied 3.0 Configuration=1\r\n");
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwndFrame = child.WaitForFrame(30000);
    ASSERT_TRUE(hwndFrame);
    ASSERT_TRUE(child.WaitUntilReady(hwndFrame, 30000));
    DWORD idInst = 0;
    ASSERT_EQ((UINT)DMLERR_NO_ERROR, DdeInitialize(&idInst, ClientCallback, APPCMD_CLIENTONLY, 0));
    for (const char* pszProgram : { "(while 1 (+ 1 1))", "(delay 600000)" }) {
        SCOPED_TRACE(pszProgram);
        child.boxes.clear();
        HCONV hconvLoop = NULL, hconv = NULL;
        EXPECT_EQ("connected", RunClientCommand(idInst, &hconvLoop, "connect WINMOLV System"));
        EXPECT_EQ("timeout", RunClientCommand(idInst, &hconvLoop, std::string("exec ") + pszProgram));
        DWORD_PTR dwIgnored = 0;
        EXPECT_NE(0, (int)SendMessageTimeoutA(hwndFrame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &dwIgnored))
            << "the frame does not answer during the run";
        // another client, from a process of its own
        std::vector<std::string> other = RunClient({ "connect WINMOLV System", "request Status", "disconnect" },
                                                   "dde-loop");
        EXPECT_EQ((std::vector<std::string>{ "connected", "[1] Busy", "disconnected" }), other);
        EXPECT_TRUE(child.boxes.empty());
        // the run's client goes: the run ends with the user's cancel
        RunClientCommand(idInst, &hconvLoop, "disconnect");
        DWORD dwStart = GetTickCount();
        while (child.boxes.size() < 2 && GetTickCount() - dwStart < 10000) {
            child.AnswerBoxes();
            Sleep(100);
        }
        ASSERT_EQ(2u, child.boxes.size());
        EXPECT_NE(std::string::npos, child.boxes[1].find("User pressed Cancel")) << child.boxes[1];
        ASSERT_TRUE(child.WaitUntilReady(hwndFrame, 10000));
        EXPECT_EQ("connected", RunClientCommand(idInst, &hconv, "connect WINMOLV System"));
        EXPECT_EQ("[1] Ready", RunClientCommand(idInst, &hconv, "request Status"));
        RunClientCommand(idInst, &hconv, "disconnect");
    }
    DdeUninitialize(idInst);
    PostMessageA(hwndFrame, WM_COMMAND, IDM_FILE_EXIT, 0);
    ASSERT_TRUE(child.WaitForExit(15000));
    EXPECT_EQ(0u, child.ExitCode());
}

} // namespace
