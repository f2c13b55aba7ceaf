/*
 * Loads a bitmap from a file or a resource and paints it in tiles over an area, with a plain
 * background colour when there is none. A file is read into a locked memory block without its
 * 14-byte file header, checked by ParseDib, given a uniform header and turned into a screen
 * bitmap, after which the block is freed. A CTileBitmap owns its bitmap, and a load replaces the
 * old one only once the new one exists. LoadWallpaper fills the shared g_wallpaper, from the
 * configured file first and the built-in picture otherwise.
 */
#include "shell/wallpaper.h"
#include <string.h>
#include "resource.h"
#include "shell/inifile.h"

CTileBitmap g_wallpaper;

CTileBitmap::~CTileBitmap()
{
    DeleteTileBitmap(this);
}

static DWORD ReadDword(const BYTE* pb) { DWORD d; memcpy(&d, pb, 4); return d; }
static WORD ReadWord(const BYTE* pb) { WORD w; memcpy(&w, pb, 2); return w; }

static const DWORD MAX_DIB_BLOCK = 64u << 20;   // a tile this big is a broken file

BOOL ParseDib(const BYTE* pb, DWORD cb, DibInfo* pInfo)
{
    DibInfo di = {};
    if (!pb || cb < 12)
        return FALSE;
    di.cbHeader = ReadDword(pb);
    // The short 12-byte header has 16-bit sizes and three-byte colour entries; the longer ones
    // have 32-bit sizes and four-byte entries.
    if (di.cbHeader == 12) {
        di.cx = ReadWord(pb + 4);
        di.cy = ReadWord(pb + 6);
        if (ReadWord(pb + 8) != 1)
            return FALSE;
        di.nBitCount = ReadWord(pb + 10);
        di.cbColorEntry = 3;
        di.nColors = di.nBitCount <= 8 ? 1u << di.nBitCount : 0;
    } else if (di.cbHeader >= 16 && di.cbHeader <= cb) {
        di.cx = (LONG)ReadDword(pb + 4);
        di.cy = (LONG)ReadDword(pb + 8);
        if (ReadWord(pb + 12) != 1)
            return FALSE;
        di.nBitCount = ReadWord(pb + 14);
        // only plain pixels: packed ones would need their own size checks
        if (di.cbHeader >= 20 && ReadDword(pb + 16) != BI_RGB)
            return FALSE;
        di.cbColorEntry = 4;
        // The colour count is read only when the header reaches that far; 0 means the full table
        // of the depth, 16 entries at 4 bits.
        DWORD nUsed = di.cbHeader >= 36 ? ReadDword(pb + 32) : 0;
        if (nUsed)
            di.nColors = nUsed;
        else
            di.nColors = di.nBitCount <= 8 ? 1u << di.nBitCount : 0;
    } else {
        return FALSE;
    }
    switch (di.nBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return FALSE;
    }
    // DibHeader has room for 256 colours.
    if (di.nColors > 256)
        return FALSE;
    // A negative height marks rows stored from the top down, and keeps its sign in pInfo.
    if (di.cx <= 0 || di.cx > 32767 || di.cy == 0 || di.cy > 32767 || di.cy < -32767)
        return FALSE;
    // 64-bit sums: nothing here can wrap around
    unsigned long long off = (unsigned long long)di.cbHeader
                           + (unsigned long long)di.nColors * di.cbColorEntry;
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which gives 8 units of 32
    // bits, or 32 bytes.
    unsigned long long stride = (((unsigned long long)di.cx * di.nBitCount + 31) / 32) * 4;
    unsigned long long rows = (unsigned long long)(di.cy < 0 ? -di.cy : di.cy);
    // off is compared first, because cb - off would wrap if the table ran past the block.
    if (off > cb || stride * rows > cb - off)
        return FALSE;
    di.dwBitsOffset = (DWORD)off;
    *pInfo = di;
    return TRUE;
}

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

// The pointer returned is to a locked block that the caller gives back with FreeDibBlock; a
// failure returns NULL, with the block already freed.
void* ReadDibFile(LPCSTR pszPath)
{
    HANDLE hFile = CreateFile(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return NULL;
    BYTE head[14];
    HGLOBAL hBlock = NULL;
    BYTE* pb = NULL;
    DWORD cbFile = GetFileSize(hFile, NULL);
    if (cbFile != INVALID_FILE_SIZE && ReadExactly(hFile, head, sizeof head) && ReadWord(head) == 0x4D42) {
        DWORD cbSize = ReadDword(head + 2);
        // the size field is trusted only as far as the file really reaches
        if (cbSize > 14 && cbSize <= cbFile && cbSize - 14 <= MAX_DIB_BLOCK) {
            DWORD cb = cbSize - 14;
            hBlock = GlobalAlloc(GMEM_MOVEABLE, cb);
            pb = hBlock ? (BYTE*)GlobalLock(hBlock) : NULL;
            DibInfo di;
            if (pb && (!ReadExactly(hFile, pb, cb) || !ParseDib(pb, cb, &di))) {
                GlobalUnlock(hBlock);
                pb = NULL;
            }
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
    if (di.nBitCount > 8)
        return;     // the table of a deeper picture is only a hint for palettes
    // Never more entries than the depth can address: 256 stored ones at 4 bits give 16.
    DWORD nColors = di.nColors < (1u << di.nBitCount) ? di.nColors : 1u << di.nBitCount;
    ph->bih.biClrUsed = nColors;
    const BYTE* pTable = pb + di.cbHeader;
    for (DWORD i = 0; i < nColors; i++) {
        // Both entry sizes begin with blue, green, red, so only the step between entries differs.
        const BYTE* pe = pTable + i * di.cbColorEntry;
        ph->aColors[i].rgbBlue = pe[0];
        ph->aColors[i].rgbGreen = pe[1];
        ph->aColors[i].rgbRed = pe[2];
    }
}

BOOL LoadTileBitmapFile(CTileBitmap* pTile, LPCSTR pszPath)
{
    void* pDib = ReadDibFile(pszPath);
    if (!pDib)
        return FALSE;
    DibInfo di;
    // ReadDibFile returns only blocks that passed this check, so it passes again here and di is
    // filled.
    ParseDib((const BYTE*)pDib, (DWORD)GlobalSize(GlobalHandle(pDib)), &di);
    DibHeader* ph = new DibHeader;
    MakeDibHeader((const BYTE*)pDib, di, ph);
    HDC hdc = GetDC(NULL);
    HBITMAP hbm = CreateDIBitmap(hdc, &ph->bih, CBM_INIT, (BYTE*)pDib + di.dwBitsOffset,
                                 (BITMAPINFO*)ph, DIB_RGB_COLORS);
    ReleaseDC(NULL, hdc);
    delete ph;
    // The pixels were copied into the bitmap, so the block can go whether or not the call
    // succeeded.
    FreeDibBlock(pDib);
    if (!hbm)
        return FALSE;
    DeleteTileBitmap(pTile);
    pTile->hbm = hbm;
    pTile->cx = di.cx;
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
    // A zero width or height must not reach the loops below, which would never advance.
    if (!pTile->hbm || pTile->cx <= 0 || pTile->cy <= 0) {
        RECT rc = { 0, 0, cx, cy };
        COLORREF crOld = SetBkColor(hdc, GetSysColor(COLOR_APPWORKSPACE));
        ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
        SetBkColor(hdc, crOld);
        return;
    }
    HDC hdcMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = SelectObject(hdcMem, pTile->hbm);
    // Tiles start at the top left and the last ones may run past the edge: an area 200 wide with
    // 64-pixel tiles starts columns at 0, 64, 128 and 192.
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
    // Cleared so that a second call, such as the one from the destructor, finds nothing to delete.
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
