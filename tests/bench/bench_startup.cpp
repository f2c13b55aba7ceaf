// Start-up: from starting WINMOLV.EXE with a MIDI file to its frame showing
// that song, on a warm prefix. A Win32 program run under Wine by `make bench`.
// The program runs from a folder of its own with a settled INI file, on a
// desktop of its own (no window manager to wait for). Reports the median and
// the worst of the runs, and the same less the splash's 750 ms (goal: under
// 1.5 s beside the splash).
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "orvfile.h"
#include "winclock.h"

namespace {

enum { NRUNS = 7, NTRACKS = 16, NNOTES = 1000, WAIT_MS = 20000, SPLASH_MS = 750 };

const char* const s_apszFiles[] = { "WINMOLV.EXE", "ORVAUDMM.DLL", "MASTER.INS", "ORVNOTE.TTR" };

std::string ThisFolder()
{
    char sz[MAX_PATH];
    GetModuleFileNameA(NULL, sz, sizeof sz);
    std::string s = sz;
    return s.substr(0, s.find_last_of('\\') + 1);
}

// a folder holding the program, what it needs beside it and a song
bool MakeFolder(const std::string& dir)
{
    CreateDirectoryA(dir.c_str(), NULL);
    std::string bin = ThisFolder() + "..\\bin\\";
    for (const char* psz : s_apszFiles)
        if (!CopyFileA((bin + psz).c_str(), (dir + psz).c_str(), FALSE)) {
            fprintf(stderr, "cannot copy %s from %s\n", psz, bin.c_str());
            return false;
        }
    FILE* pf = fopen((dir + "WINMOLV.INI").c_str(), "wb");
    if (!pf) return false;
    fputs("[WinMolv]\r\nCopied 3.0 Configuration=1\r\n", pf);
    fclose(pf);
    CSEQ* s = CSEQ::CREATE();
    s->SETPPQ(480);
    for (int n = 0; n < NTRACKS; n++) {
        CTRACK* t = CTRACK::CREATE(s, n);
        t->m_nChannel = (short)(n % 16);
        CSTREAM* c = CSTREAM::CREATE(t);
        for (int i = 0; i < NNOTES; i++) {
            CEVENT e(EVK_NOTE);
            e.SETTIME(i * 240);
            e.m_bData1 = (BYTE)(48 + (i * 7 + n) % 36);
            e.m_bData2 = 100;
            e.m_wDuration = 200;
            c->APPEND(e);
        }
    }
    s->m_nFileFormat = SEQFMT_MIDI1;
    CBUFDISKFILE f(65536);
    bool bOk = f.OPEN((dir + "BENCH.MID").c_str(), CFILE::modeWrite | CFILE::modeCreate) && s->SAVE(&f) == SEQRES_SUCCESS;
    bOk = f.CLOSE() && bOk;
    CSEQ::DESTROY(s);
    return bOk;
}

struct Found {
    DWORD dwPid;
    HWND hwnd;
    HWND hwndBox;
};

BOOL CALLBACK FindFrame(HWND hwnd, LPARAM lParam)
{
    Found* p = (Found*)lParam;
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hwnd, &dwPid);
    char sz[64];
    if (dwPid == p->dwPid && GetClassNameA(hwnd, sz, sizeof sz)) {
        if (!lstrcmpA(sz, "MolveranMDIFrame")) p->hwnd = hwnd;
        else if (!lstrcmpA(sz, "#32770") && IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) && GetDlgItem(hwnd, IDOK))
            p->hwndBox = hwnd;      // a box over the frame, not the splash
    }
    return TRUE;
}

// a box the program put up (no MIDI or audio device, say) is told and answered
void AnswerBox(HWND hwndBox)
{
    static HWND s_hwndLast;
    if (hwndBox == s_hwndLast) return;
    s_hwndLast = hwndBox;
    for (HWND h = GetWindow(hwndBox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char szClass[32], szText[512];
        if (GetClassNameA(h, szClass, sizeof szClass) && !lstrcmpiA(szClass, "Static") && GetWindowTextA(h, szText, sizeof szText))
            fprintf(stderr, "box: %s\n", szText);
    }
    PostMessageA(hwndBox, WM_COMMAND, IDOK, 0);
}

// the frame once its title names the song, or NULL after WAIT_MS
HWND WaitForSong(DWORD dwPid, HANDLE hProcess)
{
    double t0 = NowMs();
    while (NowMs() - t0 < WAIT_MS) {
        if (WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0) return NULL;
        Found f = { dwPid, NULL, NULL };
        EnumWindows(FindFrame, (LPARAM)&f);
        if (f.hwndBox) AnswerBox(f.hwndBox);
        char sz[256] = "";
        if (f.hwnd && IsWindowVisible(f.hwnd) && GetWindowTextA(f.hwnd, sz, sizeof sz) && strstr(sz, "BENCH"))
            return f.hwnd;
        Sleep(2);
    }
    return NULL;
}

} // namespace

// Wine gives a program named in its settings a desktop of its own, shown as one
// window: the benchmark runs itself once more there, and the program it starts
// shares that desktop.
bool OnOwnDesktop()
{
    char sz[128] = "";
    DWORD cb = 0;
    GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, sz, sizeof sz - 1, &cb);
    return !lstrcmpiA(sz, "MolvBenchStart");
}

int RunOnOwnDesktop()
{
    HKEY hkey;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Explorer\\Desktops", 0, NULL, 0, KEY_SET_VALUE, NULL,
                        &hkey, NULL) == ERROR_SUCCESS) {
        RegSetValueExA(hkey, "MolvBenchStart", 0, REG_SZ, (const BYTE*)"1280x1024", 10);
        RegCloseKey(hkey);
    }
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\bench_startup.exe\\Explorer", 0, NULL, 0,
                        KEY_SET_VALUE, NULL, &hkey, NULL) == ERROR_SUCCESS) {
        RegSetValueExA(hkey, "Desktop", 0, REG_SZ, (const BYTE*)"MolvBenchStart", 15);
        RegCloseKey(hkey);
    }
    char szSelf[MAX_PATH];
    GetModuleFileNameA(NULL, szSelf, sizeof szSelf);
    std::string cmd = std::string("\"") + szSelf + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.lpDesktop = (LPSTR)"MolvBenchStart";
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(NULL, &cmd[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return 1;
    DWORD dwCode = 1;
    if (WaitForSingleObject(pi.hProcess, 280000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    GetExitCodeProcess(pi.hProcess, &dwCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return (int)dwCode;
}

int main()
{
    if (!OnOwnDesktop()) return RunOnOwnDesktop();
    char szTemp[MAX_PATH];
    GetTempPathA(sizeof szTemp, szTemp);
    char szDir[MAX_PATH];
    snprintf(szDir, sizeof szDir, "%smolvbench_start%lu\\", szTemp, GetCurrentProcessId());
    std::string dir = szDir;
    if (!MakeFolder(dir)) return 1;
    std::vector<double> v;
    for (int i = 0; i <= NRUNS; i++) {
        std::string cmd = "\"" + dir + "WINMOLV.EXE\" BENCH.MID";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        double t0 = NowMs();
        if (!CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, dir.c_str(), &si, &pi)) {
            fprintf(stderr, "cannot start the program\n");
            return 1;
        }
        HWND hwnd = WaitForSong(pi.dwProcessId, pi.hProcess);
        double t = NowMs() - t0;
        if (hwnd) {
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
        } else {
            TerminateProcess(pi.hProcess, 1);
        }
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        if (!hwnd) {
            fprintf(stderr, "run %d: no frame with the song within %d ms\n", i, (int)WAIT_MS);
            return 1;
        }
        if (i > 0) v.push_back(t);          // the first run warms the prefix's caches
    }
    double dMedian = Median(v), dWorst = *std::max_element(v.begin(), v.end());
    printf("start-up to the frame with a %d-note song: median %.0f ms, worst %.0f ms; beside the splash "
           "(%d ms): median %.0f ms, worst %.0f ms (goal < 1500)\n",
           NTRACKS * NNOTES, dMedian, dWorst, (int)SPLASH_MS, dMedian - SPLASH_MS, dWorst - SPLASH_MS);
    return 0;
}
