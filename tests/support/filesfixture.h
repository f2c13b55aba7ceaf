// A real frame with a probe view, a work directory and a template directory of
// their own, and the file dialogs answered by the test.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "framefixture.h"
#include "modaldriver.h"
#include "tarvek.h"

// What a command's file dialog was given, and what the test answers.
struct FileDialogCall {
    BOOL bSave;
    std::string sFirstFilter;       // the first filter item's label
    int nFilterIndex;               // the row offered
    std::string sInitialDir, sTitle, sInitialFile;
};

struct FileDialogAnswer {
    BOOL bOk;
    std::string sFile;              // the full name chosen
    int nFilterIndex;               // the row chosen; 0 keeps the offered one
};

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // the next dialog's answer; without one a dialog is a test failure answered with Cancel
    void AnswerDialog(const std::string& sFile, int nFilterIndex = 0, BOOL bOk = TRUE);
    std::vector<FileDialogCall> DialogCalls() const;

    std::string Work(const std::string& sName) const { return m_sWorkDir + sName; }
    std::string Start(const std::string& sName) const { return m_sStartDir + sName; }
    std::string Title() const;
    std::string Recent(int i) const;
    void SetRecent(const std::vector<std::string>& files);
    // the hints the probe view heard
    std::vector<int> Hints() const;
    void ClearHints();
public:
    // run by the probe view when it is told to store its pending edits
    std::function<void()> onCommitEdits;
protected:

    std::unique_ptr<CTestFrame> m_pFrame;
    HWND m_hwndProbe = NULL;
    std::string m_sWorkDir, m_sStartDir;    // with their trailing backslash
};

// a small song: one track named sName with nNotes notes on channel 1
CSEQ* MakeSong(const char* pszName, int nNotes);
// writes the song in the format; TRUE when written
BOOL WriteSong(CSEQ* pSeq, const std::string& sPath, int nFormat);
// writes a fresh MakeSong there and answers its dump
std::string WriteSongFileOf(const std::string& sPath, const char* pszName, int nFormat, int nNotes = 3);
// the file's song, or null
CSEQ* ReadSong(const std::string& sPath, int* pnResult = nullptr);
// the dump of every note of every track, by track name
std::string NotesOf(const CSEQ* pSeq);
std::string FileBytes(const std::string& sPath);
void WriteBytes(const std::string& sPath, const std::string& sBytes);
// the names of the files in the directory, lower case and sorted
std::vector<std::string> FilesIn(const std::string& sDir);
std::string Lower(std::string s);
std::string Upper(std::string s);
std::string LoadText(UINT id);
// every message box seen shows its text in a static control
BOOL SawText(const CModalDriver& driver, const std::string& sText);
