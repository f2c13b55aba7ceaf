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
