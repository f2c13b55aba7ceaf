/*
 * Runs the real program as a child process for tests and steers it from outside through its
 * windows. MakeProgramFolder prepares a private folder, Start launches the copy in it on the
 * test's own desktop, and the wait methods poll until a frame appears, the program settles or it
 * exits. Each of these waits also calls AnswerBoxes, since an open message box would hold the
 * child up. Rules given to AnswerWith must be in place before the box they concern appears,
 * because a box is answered once.
 */
#include "childprogram.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include "common/testdirs.h"

namespace {

const LPCSTR s_apszProgramFiles[] = { "WINMOLV.EXE", "ORVAUDMM.DLL", "MASTER.INS", "ORVNOTE.TTR" };

// Deletes plain files and leaves subfolders alone. The name is appended directly, so dir must end
// in a backslash.
void EmptyFolder(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileA((dir + fd.cFileName).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

struct EnumRequest {
    DWORD dwPid;            // 0: any process
    LPCSTR pszClass;
    std::vector<HWND>* pOut;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lParam)
{
    EnumRequest* p = (EnumRequest*)lParam;
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hwnd, &dwPid);
    char sz[64];
    // The class name is compared with case, and a process id of 0 lets every process through.
    if ((!p->dwPid || dwPid == p->dwPid) && GetClassNameA(hwnd, sz, sizeof sz)
        && !lstrcmpA(sz, p->pszClass))
        p->pOut->push_back(hwnd);
    return TRUE;
}

std::string BoxText(HWND hwndBox)
{
    std::string s;
    for (HWND h = GetWindow(hwndBox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char szClass[32], szText[512];
        if (GetClassNameA(h, szClass, sizeof szClass) && !lstrcmpiA(szClass, "Static")
            && GetWindowTextA(h, szText, sizeof szText))
            s += szText;
    }
    return s;
}

} // namespace

LPCSTR TestDesktopName()
{
    // the children start on this program's own desktop, where no other test
    // program's frame can pass for a first instance
    static char s_szName[128];
    // Asked for once and kept in a static buffer, so the pointer stays valid for the whole run.
    if (!s_szName[0]) {
        DWORD cb = 0;
        GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, s_szName,
                                  sizeof s_szName - 1, &cb);
    }
    return s_szName;
}

std::string MakeProgramFolder(LPCSTR pszName, const std::string& iniText, LPCSTR pszSkip)
{
    char szTemp[MAX_PATH];
    GetTempPathA(sizeof szTemp, szTemp);
    char szDir[MAX_PATH];
    // The process id keeps test programs that run at the same time apart. The same name used twice
    // in one program gives the same folder, which is why it is emptied first.
    snprintf(szDir, sizeof szDir, "%smolvstart%lu_%s\\", szTemp, GetCurrentProcessId(), pszName);
    CreateDirectoryA(szDir, NULL);
    std::string dir = szDir;
    // the folder lives in the program's temporary folder, removed at its end
    EmptyFolder(dir);
    for (LPCSTR pszFile : s_apszProgramFiles) {
        if (pszSkip && !lstrcmpiA(pszSkip, pszFile)) continue;
        EXPECT_TRUE(CopyFileA((ProgramDir() + pszFile).c_str(), (dir + pszFile).c_str(), FALSE)) << pszFile;
    }
    FILE* pf = fopen((dir + "WINMOLV.INI").c_str(), "wb");
    if (pf) {
        fwrite(iniText.data(), 1, iniText.size(), pf);
        fclose(pf);
    }
    return dir;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadTextFile(const std::string& path)
{
    std::string s;
    FILE* pf = fopen(path.c_str(), "rb");
    if (!pf) return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pf)) > 0) s.append(buf, n);
    fclose(pf);
    return s;
}

std::vector<HWND> ProcessWindows(DWORD dwPid, LPCSTR pszClass)
{
    std::vector<HWND> v;
    EnumRequest req = { dwPid, pszClass, &v };
    // Sees the top-level windows of the calling thread's desktop, which is the one Start puts the
    // children on.
    EnumWindows(CollectWindow, (LPARAM)&req);
    return v;
}

std::vector<HWND> AllFrames()
{
    return ProcessWindows(0, "MolveranMDIFrame");
}

CChildProgram::~CChildProgram()
{
    if (m_pi.hProcess) {
        if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_pi.hProcess, 1);
            // Termination is only requested by the call above; the wait lets the process really
            // end before its handles are closed.
            WaitForSingleObject(m_pi.hProcess, 5000);
        }
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
    }
}

BOOL CChildProgram::Start(const std::string& folder, const std::string& args)
{
    // The quotes keep a path with spaces in one piece. The folder must end in a backslash.
    std::string cmd = "\"" + folder + "WINMOLV.EXE\"";
    if (!args.empty()) cmd += " " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.lpDesktop = (LPSTR)TestDesktopName();
    return CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, folder.c_str(), &si, &m_pi);
}

BOOL CChildProgram::AnswerBoxes()
{
    BOOL bAny = FALSE;
    for (HWND hwnd : ProcessWindows(m_pi.dwProcessId, "#32770")) {
        HWND hwndOk = GetDlgItem(hwnd, IDOK);
        // a dialog without a visible OK (the splash) is left alone
        if (!IsWindowVisible(hwnd) || !hwndOk || !IsWindowVisible(hwndOk)) continue;
        // Counts a box that was answered earlier but is still open, so callers do not take the
        // program for quiet while it closes.
        bAny = TRUE;
        bool bKnown = false;
        for (HWND h : m_answered) bKnown = bKnown || h == hwnd;
        if (bKnown) continue;
        m_answered.push_back(hwnd);
        std::string text = BoxText(hwnd);
        boxes.push_back(text);
        int id = IDOK;
        for (const auto& r : m_rules)
            if (text.rfind(r.first, 0) == 0) {
                id = r.second;
                break;
            }
        HWND hwndButton = GetDlgItem(hwnd, id);
        // Posted rather than sent, so the test does not block while the child handles the click.
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)(hwndButton ? hwndButton : hwndOk));
    }
    return bAny;
}

void CChildProgram::AnswerWith(const std::string& textStart, int idButton)
{
    m_rules.emplace_back(textStart, idButton);
}

BOOL CChildProgram::WaitUntilReady(HWND hwndFrame, DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    int nQuiet = 0;
    while (GetTickCount() - dwStart < dwMs) {
        BOOL bBox = AnswerBoxes();
        // An open modal box normally disables its frame, so the frame must be enabled as well as
        // the process idle.
        BOOL bIdle = WaitForInputIdle(m_pi.hProcess, 0) == 0;
        // two quiet looks in a row: no box was just about to open
        nQuiet = !bBox && bIdle && IsWindowEnabled(hwndFrame) ? nQuiet + 1 : 0;
        if (nQuiet >= 2) return TRUE;
        // Doubles as the pause between looks and ends at once if the child exits.
        if (WaitForSingleObject(m_pi.hProcess, 100) != WAIT_TIMEOUT) return FALSE;
    }
    return FALSE;
}

BOOL CChildProgram::IsRunning() const
{
    return m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

HWND CChildProgram::WaitForFrame(DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMs) {
        AnswerBoxes();
        for (HWND hwnd : ProcessWindows(m_pi.dwProcessId, "MolveranMDIFrame"))
            if (IsWindowVisible(hwnd)) return hwnd;
        // A child that exits before showing a frame ends the wait early with NULL.
        if (WaitForSingleObject(m_pi.hProcess, 50) != WAIT_TIMEOUT) return NULL;
    }
    return NULL;
}

BOOL CChildProgram::WaitForExit(DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMs) {
        AnswerBoxes();
        if (WaitForSingleObject(m_pi.hProcess, 50) != WAIT_TIMEOUT) return TRUE;
    }
    return FALSE;
}

DWORD CChildProgram::ExitCode() const
{
    // Also the result when the program was never started.
    DWORD dw = STILL_ACTIVE;
    if (m_pi.hProcess) GetExitCodeProcess(m_pi.hProcess, &dw);
    return dw;
}
