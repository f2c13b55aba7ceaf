// Temporary folders of the tests. Each test program has a temporary folder of
// its own (TMP and TEMP point into it from the start of main), so programs
// that run side by side never share one; it is removed when the program ends.
#pragma once
#include <string>

// a folder in the program's temporary folder, made fresh; ends with a backslash
std::string TempTestDir(const char* pszName);
// removes a folder tree the tests made (links are removed, never followed)
void RemoveTestTree(const std::string& dir);
