// The built program run as a child process from a private program folder, on
// the test program's own desktop so that no other test's frame is in its way.
// Every wait is bounded; message boxes of the child are answered with OK and
// their texts kept; a child still running at the end is killed.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The name of the test program's desktop (each test program has its own).
LPCSTR TestDesktopName();

// A fresh folder holding the program and the files it needs beside it
// (pszSkip: one of them left out), with iniText as its WINMOLV.INI.
std::string MakeProgramFolder(LPCSTR pszName, const std::string& iniText, LPCSTR pszSkip = NULL);
std::string ReadTextFile(const std::string& path);

// the top-level windows of process dwPid on the test desktop
std::vector<HWND> ProcessWindows(DWORD dwPid, LPCSTR pszClass);
// the frames of every program on the test desktop
std::vector<HWND> AllFrames();

class CChildProgram {
public:
    CChildProgram() = default;
    ~CChildProgram();
    CChildProgram(const CChildProgram&) = delete;
    CChildProgram& operator=(const CChildProgram&) = delete;

    BOOL Start(const std::string& folder, const std::string& args);
    // the child's visible frame, answering its boxes meanwhile; NULL after dwMs
    // or when the child ended first
    HWND WaitForFrame(DWORD dwMs);
    // TRUE when the child ended within dwMs, answering its boxes meanwhile
    BOOL WaitForExit(DWORD dwMs);
    // TRUE once the child waits for input with hwndFrame enabled and no box
    // up (answering them meanwhile), within dwMs
    BOOL WaitUntilReady(HWND hwndFrame, DWORD dwMs);
    // answers the boxes that are up now; TRUE when there was one
    BOOL AnswerBoxes();
    BOOL IsRunning() const;
    DWORD ExitCode() const;
    DWORD Pid() const { return m_pi.dwProcessId; }

    // a box whose text starts with textStart is answered with idButton (IDOK
    // when no rule matches)
    void AnswerWith(const std::string& textStart, int idButton);

    std::vector<std::string> boxes;     // the texts of the boxes answered, in order
private:
    PROCESS_INFORMATION m_pi = {};
    std::vector<HWND> m_answered;
    std::vector<std::pair<std::string, int>> m_rules;
};
