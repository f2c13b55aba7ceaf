/*
 * Copies a rectangle of the screen into a 24-bit bitmap and writes it as a BMP file to a folder
 * named after the running program. The pixels come from the screen, not from the window's own
 * drawing, so whatever covers the window is in the picture too. ShotThen puts the same capture on
 * a thread timer and keeps its arguments in static variables, so one delayed shot can be pending
 * at a time, and the calling thread must dispatch messages for it to happen.
 */
#include "screenshot.h"
#include <stdio.h>
#include <vector>
#include "tempdirs.h"

static std::string ProgramName()
{
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    std::string s(sz, n);
    s = s.substr(s.find_last_of("\\/") + 1);
    return s.substr(0, s.find_last_of('.'));
}

static std::string ShotFolder()
{
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    std::string s(sz, n);
    s = s.substr(0, s.find_last_of("\\/") + 1) + "screenshots";
    CreateDirectoryA(s.c_str(), NULL);
    s += "\\" + ProgramName();
    CreateDirectoryA(s.c_str(), NULL);
    return s + "\\";
}

void ClearScreenshots()
{
    std::string dir = ShotFolder();
    RemoveTestTree(dir);
}

static std::string SafeName(const std::string& name)
{
    std::string s;
    // Characters outside this set, such as a slash, could break the path: Suite/Case.0 becomes
    // Suite_Case.0.
    for (char c : name) s += (isalnum((unsigned char)c) || c == '.' || c == '-' || c == '_') ? c : '_';
    return s.empty() ? "shot" : s;
}

std::string SaveScreenshot(const std::string& name, HWND hwnd)
{
    RECT rc;
    if (hwnd ? !GetWindowRect(hwnd, &rc) : !GetWindowRect(GetDesktopWindow(), &rc)) return "";
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx <= 0 || cy <= 0 || cx > 8192 || cy > 8192) return "";
    HDC hdcScreen = GetDC(NULL);
    if (!hdcScreen) return "";
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof bih;
    bih.biWidth = cx;
    bih.biHeight = cy;              // bottom-up, as a BMP file stores it
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    void* pBits = NULL;
    HBITMAP hbm = CreateDIBSection(hdcScreen, (BITMAPINFO*)&bih, DIB_RGB_COLORS, &pBits, NULL, 0);
    HDC hdcMem = CreateCompatibleDC(hdcScreen);
    BOOL bOk = hbm && hdcMem;
    if (bOk) {
        HGDIOBJ hOld = SelectObject(hdcMem, hbm);
        bOk = BitBlt(hdcMem, 0, 0, cx, cy, hdcScreen, rc.left, rc.top, SRCCOPY);
        SelectObject(hdcMem, hOld);
        // GDI may batch its drawing, and the file is written straight from pBits, so the copy must
        // be finished first.
        GdiFlush();
    }
    std::string path;
    if (bOk) {
        // BMP rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
        DWORD cbRow = ((DWORD)cx * 3 + 3) & ~3u;
        DWORD cbBits = cbRow * (DWORD)cy;
        BITMAPFILEHEADER bfh = {};
        bfh.bfType = 0x4D42;
        bfh.bfOffBits = sizeof bfh + sizeof bih;
        bfh.bfSize = bfh.bfOffBits + cbBits;
        path = ShotFolder() + SafeName(name) + ".bmp";
        FILE* pf = fopen(path.c_str(), "wb");
        if (pf) {
            bOk = fwrite(&bfh, sizeof bfh, 1, pf) == 1 && fwrite(&bih, sizeof bih, 1, pf) == 1
                  && fwrite(pBits, 1, cbBits, pf) == cbBits;
            // fclose stands first so that the file is closed even after a failed write; its own
            // failure counts too, since buffered bytes may reach the disk only here.
            bOk = fclose(pf) == 0 && bOk;
        } else {
            bOk = FALSE;
        }
        if (!bOk) {
            DeleteFileA(path.c_str());
            path.clear();
        }
    }
    if (hdcMem) DeleteDC(hdcMem);
    if (hbm) DeleteObject(hbm);
    ReleaseDC(NULL, hdcScreen);
    return path;
}

namespace {
HWND s_hwndShot;
std::string s_sShot;
void (*s_pfnAfterShot)(HWND);

void CALLBACK ShotLater(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    // Timers repeat, so this one is stopped before the follow-up can dispatch messages and start a
    // second shot.
    KillTimer(NULL, idTimer);
    if (!IsWindow(s_hwndShot)) return;
    RedrawWindow(s_hwndShot, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot(s_sShot, s_hwndShot);
    s_pfnAfterShot(s_hwndShot);
}
} // namespace

void ShotThen(const char* pszName, HWND hDlg, void (*pfnAfter)(HWND))
{
    s_hwndShot = hDlg;
    s_sShot = pszName;
    s_pfnAfterShot = pfnAfter;
    SetTimer(NULL, 0, 400, ShotLater);
}
