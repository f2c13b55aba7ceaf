/*
 * Deletes folder trees and makes empty test folders with the same routine. RemoveTree empties a
 * folder but leaves the folder itself, which its callers then remove or reuse. Failed deletions
 * are not reported; the entry just stays behind.
 */
#include "tempdirs.h"
#include <windows.h>

static void RemoveTree(const std::string& dir, int nDepth)
{
    // a few levels at most: the tests make shallow trees, and a link may lead back up
    if (nDepth > 6) return;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = dir + "\\" + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // Removing the entry itself is tried first, which is enough for an empty folder; its
            // contents are deleted only when both calls fail.
            if (!RemoveDirectoryA(path.c_str()) && !DeleteFileA(path.c_str())) {
                RemoveTree(path, nDepth + 1);
                RemoveDirectoryA(path.c_str());
            }
        } else if (!DeleteFileA(path.c_str())) {
            RemoveDirectoryA(path.c_str());
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

void RemoveTestTree(const std::string& dir)
{
    std::string s = dir;
    while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    // An empty path would search \* and so empty the root of the current drive.
    if (s.empty()) return;
    RemoveTree(s, 0);
    RemoveDirectoryA(s.c_str());
}

std::string TempTestDir(const char* pszName)
{
    char szTemp[MAX_PATH];
    GetTempPathA(sizeof szTemp, szTemp);
    std::string s = std::string(szTemp) + "molv_e_" + pszName;
    RemoveTree(s, 0);
    CreateDirectoryA(s.c_str(), NULL);
    return s + "\\";
}
