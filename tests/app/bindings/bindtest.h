// The bindings' tests share this: a BINDINGS.INI of their own in a fresh
// folder, the beeps counted, and every table and setting put back.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "app/bindings/bindings.h"

class BindTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // the file's text, written as is; then loaded from it
    void WriteFileText(const std::string& s);
    std::string ReadFileText() const;
    std::string m_sDir, m_sFile;
    static int s_nBeeps;
private:
    int m_nOldShiftKey = 0;
};

// a key press as the message loop gets it, with the modifiers held meanwhile
class CHeldKeys {
public:
    CHeldKeys(BOOL bCtrl, BOOL bShift, BOOL bAlt = FALSE);
    ~CHeldKeys();
private:
    BYTE m_abOld[256];
};

MSG KeyMsg(UINT vk, BOOL bAlt = FALSE);
// the WM_COMMANDs waiting for a window, removed: their wParam each
std::vector<WPARAM> TakeCommands(HWND hwnd);
