// The program as a run's host: the current song, the active selection, the
// frame's commands, the status line, message boxes and prompts.
#pragma once
#include <windows.h>
#include "qel/core/qelcore.h"

class CWinQelHost : public QelHost {
public:
    // bOutside: the program text came from another program (DDE)
    explicit CWinQelHost(BOOL bOutside) : m_bOutside(bOutside) {}
    DWORD GetNow() override;
    void SetNow(DWORD dw) override;
    BOOL IsPlaying() override;
    BOOL GetSelection(DWORD* pdwFrom, DWORD* pdwThru) override;
    DWORD GetEnd() override;
    int GetTimebase() override;
    void TickToMbt(DWORD dwTick, int* pnMeas, int* pnBeat, int* pnTick) override;
    DWORD MbtToTick(int nMeas, int nBeat, int nTick) override;
    void ErrorMsg(LPCSTR psz) override;
    void OutOfMemory() override;
    void StatusLine(LPCSTR psz) override;
    BOOL PauseBox(LPCSTR psz) override;
    BOOL Prompt(int nType, LPCSTR pszPrompt, LONG* pl, LONG lMin, LONG lMax) override;
    void Beep() override;
    void ArrowCursor() override;
    void WaitCursor() override;
    BOOL EscapePressed() override;
    void CancelBox() override;
    DWORD TickCount() override;
    void Idle() override;
    void KeepAnswering() override;
    BOOL IsCommandEnabled(int id) override;
    void SetHelpContext(int id) override;
    void SendCommand(int id) override;
    QelValue CallProgram(const QelBuiltin* pRow, int nItems, QelItem** ppItems, QelScope* pScope) override;
    void DeleteCurrentEvent() override;

    BOOL m_bOutside;
};

// the rows of the table that reach into the program (qel/win/programrows.cpp)
QelValue QelProgramRow(const QelBuiltin* pRow, int nItems, QelItem** ppItems, QelScope* pScope, BOOL bOutside);
// forEachEvent (qel/win/foreach.cpp)
QelValue QelFnForEachEvent(int nItems, QelItem** ppItems, QelScope* pScope);

// [QEL View] AllowDLL: the DLL built-in may call library procedures (off by default)
extern BOOL g_bQelAllowDll;
