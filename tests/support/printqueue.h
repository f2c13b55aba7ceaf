// The run's printer queue (scripts/printq.sh, started by the test command)
// and the jobs it wrote to files.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// the queue's folder (a Unix path), empty when no queue runs
std::string QueueDir();
// a Unix path as Wine's drive Z: sees it
std::string WinPath(const std::string& sUnix);
// the names of the printed jobs so far
std::vector<std::string> JobFiles();
std::string ReadFile(const std::string& sPath);
// waits (bounded) for the job the queue gets after the files in before; its
// Windows path, empty when none came
std::string WaitForNewJob(const std::vector<std::string>& before);
// Ghostscript's bounding box of each printed page, in points from the bottom left
struct Box { double l, b, r, t; };
std::vector<Box> PageBoxes(const std::string& sWinJob);
// how often sPart occurs in s
int CountOf(const std::string& s, const std::string& sPart);
// the print preview's window classes ("PRINT.1", "PRINT.2"), as the program registers them
void EnsurePreviewClasses();
