// The run's printer queue and its printed files.
#include "support/printqueue.h"
#include "views/print/print.h"
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <fstream>
#include <sstream>

std::string QueueDir()
{
    const char* psz = getenv("MOLV_PRINT_DIR");
    return psz ? psz : "";
}

std::string WinPath(const std::string& sUnix)
{
    std::string s = "Z:" + sUnix;
    for (char& c : s) if (c == '/') c = '\\';
    return s;
}

std::vector<std::string> JobFiles()
{
    std::vector<std::string> v;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(WinPath(QueueDir() + "/out/job-*.prn").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return v;
    do v.push_back(fd.cFileName); while (FindNextFile(h, &fd));
    FindClose(h);
    return v;
}

std::string ReadFile(const std::string& sPath)
{
    std::ifstream f(sPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// the spooler and the queue's scheduler may take many seconds on a busy machine
std::string WaitForNewJob(const std::vector<std::string>& before)
{
    DWORD dwStart = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to zero, so the wait still
    // ends after 60 seconds.
    while (GetTickCount() - dwStart < 60000) {
        for (auto& s : JobFiles())
            if (std::find(before.begin(), before.end(), s) == before.end())
                return WinPath(QueueDir() + "/out/" + s);
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) { TranslateMessage(&msg); DispatchMessage(&msg); }
        Sleep(50);
    }
    return "";
}

std::vector<Box> PageBoxes(const std::string& sWinJob)
{
    std::vector<Box> boxes;
    // Drops the Z: and turns the slashes back, so Z:\q\out\job-1.prn reaches the shell as
    // /q/out/job-1.prn. The path must not be empty, as WaitForNewJob's can be, since substr(2)
    // would throw.
    std::string sUnixJob = sWinJob.substr(2);
    for (char& c : sUnixJob) if (c == '\\') c = '/';
    std::string sOut = QueueDir() + "/out/bbox.txt";
    // An earlier call's result must go first, because the wait below takes the file's mere
    // existence for the end of this run.
    DeleteFile(WinPath(sOut).c_str());
    // The bbox device reports on stderr, hence 2>&1. The output grows under a .tmp name and is
    // renamed once gs has ended, so the wait below finds no half-written file.
    std::string sCmd = "/bin/sh -c \"gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + sUnixJob + "' > '"
                       + sOut + ".tmp' 2>&1; mv '" + sOut + ".tmp' '" + sOut + "'\"";
    STARTUPINFO si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::vector<char> cmd(sCmd.begin(), sCmd.end());
    cmd.push_back(0);
    if (!CreateProcess(NULL, cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return boxes;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // At most 400 looks 50 ms apart, about 20 seconds; a file still missing then reads as empty
    // and gives no boxes.
    for (int i = 0; i < 400 && GetFileAttributes(WinPath(sOut).c_str()) == INVALID_FILE_ATTRIBUTES; i++) Sleep(50);
    std::istringstream in(ReadFile(WinPath(sOut)));
    std::string sLine;
    while (std::getline(in, sLine)) {
        Box b;
        // The four percent signs match two in the text; lines without all four numbers are
        // dropped.
        if (sscanf(sLine.c_str(), "%%%%HiResBoundingBox: %lf %lf %lf %lf", &b.l, &b.b, &b.r, &b.t) == 4)
            boxes.push_back(b);
    }
    return boxes;
}

int CountOf(const std::string& s, const std::string& sPart)
{
    int n = 0;
    // Each search starts one character after the last hit, so overlapping hits count: aa occurs
    // twice in aaa.
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1)) n++;
    return n;
}

void EnsurePreviewClasses()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc;
    if (!GetClassInfo(hInst, "PRINT.1", &wc)) {
        WNDCLASS c = {};
        c.style = CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = PreviewFrameWndProc;
        c.hInstance = hInst;
        c.hCursor = LoadCursor(NULL, IDC_ARROW);
        c.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        c.lpszClassName = "PRINT.1";
        RegisterClass(&c);
        // The same structure serves the second class, which keeps the style and instance set for
        // the first.
        c.lpfnWndProc = PreviewPageWndProc;
        c.hCursor = LoadCursor(hInst, "MAGNIFY");
        c.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        c.lpszClassName = "PRINT.2";
        RegisterClass(&c);
    }
}
