/*
 * Loads one bitmap, from a .BMP file or the program's resources, and repeats it over a given area.
 * A file travels as a locked global block: ReadDibFile checks and returns it, LoadTileBitmapFile
 * turns it into a device bitmap by way of a rebuilt header, and FreeDibBlock gives it back. Both
 * loaders replace the tile's old bitmap only once the new one exists, so a failed load leaves the
 * picture as it was. LoadWallpaper fills the shared g_wallpaper, falling back on the resource.
 */
#include "app/frame/wallpaper.h"
#include <string.h>
#include "resource.h"
#include "shell/helpers/inifile.h"

CTileBitmap g_wallpaper;

CTileBitmap::~CTileBitmap()
{
    DeleteTileBitmap(this);
}

// Reads in pieces of at most 32767 bytes: 70000 becomes 32767, 32767 and 4466. ReadFile succeeds
// at the end of a file with fewer bytes than asked, so the count is compared too.
static BOOL ReadExactly(HANDLE hFile, BYTE* pb, DWORD cb)
{
    while (cb) {
        DWORD cbPiece = cb < 0x7FFF ? cb : 0x7FFF, cbRead = 0;
        if (!ReadFile(hFile, pb, cbPiece, &cbRead, NULL) || cbRead != cbPiece)
            return FALSE;
        pb += cbRead;
        cb -= cbRead;
    }
    return TRUE;
}

void* ReadDibFile(LPCSTR pszPath)
{
    HANDLE hFile = CreateFile(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return NULL;
    BYTE head[DIB_FILEHEADER];
    HGLOBAL hBlock = NULL;
    BYTE* pb = NULL;
    DWORD cbFile = GetFileSize(hFile, NULL);
    if (cbFile != INVALID_FILE_SIZE && ReadExactly(hFile, head, sizeof head)) {
        DWORD cb;
        if (CheckDibFileHeader(head, cbFile, &cb)) {
            hBlock = GlobalAlloc(GMEM_MOVEABLE, cb);
            pb = hBlock ? (BYTE*)GlobalLock(hBlock) : NULL;
            DibInfo di;
            if (pb && (!ReadExactly(hFile, pb, cb) || !ParseDib(pb, cb, &di))) {
                GlobalUnlock(hBlock);
                pb = NULL;
            }
            // Reached with pb NULL both when the lock failed and when the contents were refused;
            // the block is freed here, so a caller gets either a locked, parsed block or nothing
            // to free.
            if (!pb && hBlock) {
                GlobalFree(hBlock);
                hBlock = NULL;
            }
        }
    }
    CloseHandle(hFile);
    return pb;
}

void FreeDibBlock(void* pDib)
{
    if (!pDib)
        return;
    // Callers hold only the locked address, so the handle is found again from it.
    HGLOBAL hBlock = GlobalHandle(pDib);
    GlobalUnlock(hBlock);
    GlobalFree(hBlock);
}

BYTE* DibBitsPointer(void* pDib)
{
    DibInfo di;
    if (!pDib || !ParseDib((const BYTE*)pDib, (DWORD)GlobalSize(GlobalHandle(pDib)), &di))
        return NULL;
    return (BYTE*)pDib + di.dwBitsOffset;
}

// The block's header and colour table in the form the system takes for both header kinds.
struct DibHeader {
    BITMAPINFOHEADER bih;
    RGBQUAD aColors[256];
};

static void MakeDibHeader(const BYTE* pb, const DibInfo& di, DibHeader* ph)
{
    memset(ph, 0, sizeof *ph);
    ph->bih.biSize = sizeof ph->bih;
    ph->bih.biWidth = di.cx;
    ph->bih.biHeight = di.cy;
    ph->bih.biPlanes = 1;
    ph->bih.biBitCount = di.nBitCount;
    ph->bih.biCompression = BI_RGB;
    DWORD adwRgb[256];
    DWORD nColors = ReadDibColors(pb, di, adwRgb);
    if (!nColors)
        return;
    ph->bih.biClrUsed = nColors;
    for (DWORD i = 0; i < nColors; i++) {
        // Each entry is read as 0x00RRGGBB: 0x00FF8000 gives red 255, green 128 and blue 0.
        ph->aColors[i].rgbBlue = (BYTE)adwRgb[i];
        ph->aColors[i].rgbGreen = (BYTE)(adwRgb[i] >> 8);
        ph->aColors[i].rgbRed = (BYTE)(adwRgb[i] >> 16);
    }
}

BOOL LoadTileBitmapFile(CTileBitmap* pTile, LPCSTR pszPath)
{
    void* pDib = ReadDibFile(pszPath);
    if (!pDib)
        return FALSE;
    DibInfo di;
    ParseDib((const BYTE*)pDib, (DWORD)GlobalSize(GlobalHandle(pDib)), &di);
    DibHeader* ph = new DibHeader;
    MakeDibHeader((const BYTE*)pDib, di, ph);
    HDC hdc = GetDC(NULL);
    HBITMAP hbm = CreateDIBitmap(hdc, &ph->bih, CBM_INIT, (BYTE*)pDib + di.dwBitsOffset,
                                 (BITMAPINFO*)ph, DIB_RGB_COLORS);
    ReleaseDC(NULL, hdc);
    delete ph;
    FreeDibBlock(pDib);
    if (!hbm)
        return FALSE;
    DeleteTileBitmap(pTile);
    pTile->hbm = hbm;
    pTile->cx = di.cx;
    // A negative height marks rows stored from the top down; the header keeps the sign, while the
    // tile stores the plain size, so -64 becomes 64.
    pTile->cy = di.cy < 0 ? -di.cy : di.cy;
    return TRUE;
}

BOOL LoadTileBitmapResource(CTileBitmap* pTile, LPCSTR pszName)
{
    HBITMAP hbm = LoadBitmap(GetModuleHandle(NULL), pszName);
    BITMAP bm;
    if (!hbm || !GetObject(hbm, sizeof bm, &bm)) {
        if (hbm) DeleteObject(hbm);
        return FALSE;
    }
    DeleteTileBitmap(pTile);
    pTile->hbm = hbm;
    pTile->cx = bm.bmWidth;
    pTile->cy = bm.bmHeight;
    return TRUE;
}

void PaintTiledBitmap(HDC hdc, int cx, int cy, const CTileBitmap* pTile)
{
    // The size test also keeps the loops below from stepping by 0 and never ending.
    if (!pTile->hbm || pTile->cx <= 0 || pTile->cy <= 0) {
        RECT rc = { 0, 0, cx, cy };
        COLORREF crOld = SetBkColor(hdc, GetSysColor(COLOR_APPWORKSPACE));
        ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
        SetBkColor(hdc, crOld);
        return;
    }
    HDC hdcMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = SelectObject(hdcMem, pTile->hbm);
    // An area 200 wide with a tile of 64 is drawn at 0, 64, 128 and 192; the last tile runs past
    // the edge, and the clipping is left to the device context.
    for (int y = 0; y < cy; y += pTile->cy)
        for (int x = 0; x < cx; x += pTile->cx)
            BitBlt(hdc, x, y, pTile->cx, pTile->cy, hdcMem, 0, 0, SRCCOPY);
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
}

void DeleteTileBitmap(CTileBitmap* pTile)
{
    if (pTile->hbm)
        DeleteObject(pTile->hbm);
    pTile->hbm = NULL;
    pTile->cx = pTile->cy = 0;
}

void LoadWallpaper()
{
    char szPath[128];
    GetIniString(NULL, "Wallpaper", "", szPath, sizeof szPath, NULL);
    if (szPath[0] && LoadTileBitmapFile(&g_wallpaper, szPath))
        return;
    LoadTileBitmapResource(&g_wallpaper, IDB_WALLPAPER);
}
