// Screenshots of the test display: what a person would see.
#pragma once
#include <windows.h>
#include <string>

// Writes a 24-bit BMP of the window (NULL: the whole desktop) to
// screenshots\<program>\<name>.bmp in the test programs' folder of the build.
// Answers the file's path, empty when nothing could be captured.
std::string SaveScreenshot(const std::string& name, HWND hwnd = NULL);

// Removes this program's screenshots of an earlier run (at the program's start).
void ClearScreenshots();

// A screenshot of the dialog 400 ms later, as the display shows it by then,
// then pfnAfter, the rest of the test's action on it (a modal dialog's test
// calls it from the dialog's first look).
void ShotThen(const char* pszName, HWND hDlg, void (*pfnAfter)(HWND));
