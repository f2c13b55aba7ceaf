// A host for runs without the program: a song position, a selection, a
// 4/4 meter, and a record of every message, status text and command.
#pragma once
#include "qel/core/qelcore.h"
#include <string>
#include <vector>

class CTestHost : public QelHost {
public:
    DWORD dwNow = 0, dwFrom = 0, dwThru = 0, dwEnd = 0;
    BOOL bSelection = FALSE, bPlaying = FALSE, bCommandsEnabled = TRUE;
    BOOL bPauseAnswer = TRUE, bPromptAnswer = TRUE;
    LONG lPromptValue = 0;
    int nEscapeAfter = -1;                      // EscapePressed answers TRUE after this many polls
    int nBeeps = 0, nCancelBoxes = 0;
    DWORD dwClock = 0, dwClockStep = 1;
    std::vector<std::string> errors, status, pauses;
    std::vector<int> commands, helpContexts;
    struct PromptCall { int nType; std::string sPrompt; LONG lValue, lMin, lMax; };
    std::vector<PromptCall> prompts;

    DWORD GetNow() override { return dwNow; }
    void SetNow(DWORD dw) override { dwNow = dw; }
    BOOL IsPlaying() override { return bPlaying; }
    BOOL GetSelection(DWORD* pf, DWORD* pt) override { *pf = dwFrom; *pt = dwThru; return bSelection; }
    DWORD GetEnd() override { return dwEnd; }
    int GetTimebase() override { return 120; }
    void ErrorMsg(LPCSTR psz) override { errors.push_back(psz); }
    void StatusLine(LPCSTR psz) override { status.push_back(psz ? psz : "<default>"); }
    BOOL PauseBox(LPCSTR psz) override { pauses.push_back(psz); return bPauseAnswer; }
    BOOL Prompt(int nType, LPCSTR psz, LONG* pl, LONG lMin, LONG lMax) override
    {
        prompts.push_back({ nType, psz, *pl, lMin, lMax });
        *pl = lPromptValue;
        return bPromptAnswer;
    }
    void Beep() override { nBeeps++; }
    BOOL EscapePressed() override { return nEscapeAfter >= 0 && nEscapeAfter-- == 0; }
    void CancelBox() override { nCancelBoxes++; }
    DWORD TickCount() override { return dwClock += dwClockStep; }
    BOOL IsCommandEnabled(int) override { return bCommandsEnabled; }
    void SetHelpContext(int id) override { helpContexts.push_back(id); }
    void SendCommand(int id) override { commands.push_back(id); }
};

// the result text of a run of the program (a 64-byte buffer, as over DDE)
inline std::string RunQel(CTestHost& host, const std::string& sProgram, int cbBuf = 64)
{
    std::vector<char> buf((size_t)cbBuf, 'x');
    buf[0] = 0;
    QelRun(sProgram.c_str(), buf.data(), cbBuf - 1, &host);
    return buf.data();
}
