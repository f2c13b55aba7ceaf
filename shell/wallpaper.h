// The tiled picture behind the views, read from a .BMP file or the resources.
#pragma once
#include <windows.h>

struct CTileBitmap {
    HBITMAP hbm = NULL;
    int cx = 0;
    int cy = 0;
    ~CTileBitmap();
};

extern CTileBitmap g_wallpaper;

// What a checked DIB block holds: its pixel bits start at dwBitsOffset.
struct DibInfo {
    DWORD cbHeader;         // 12 for the older core header, 16 and more otherwise
    LONG cx, cy;            // cy negative for a top-down picture
    WORD nBitCount;
    DWORD nColors;          // entries in the file's colour table
    DWORD cbColorEntry;     // 3 for a core header, 4 otherwise
    DWORD dwBitsOffset;
};

// Window-free: checks a DIB block (everything after the file header) of cb bytes;
// every size and offset stays inside the block. FALSE for anything unusable.
BOOL ParseDib(const BYTE* pb, DWORD cb, DibInfo* pInfo);

// A locked global block holding everything after the file header, or NULL when
// the file is missing, short, not a bitmap or fails ParseDib. Free it with FreeDibBlock.
void* ReadDibFile(LPCSTR pszPath);
void FreeDibBlock(void* pDib);
// the pixel bits of a block from ReadDibFile
BYTE* DibBitsPointer(void* pDib);

BOOL LoadTileBitmapFile(CTileBitmap* pTile, LPCSTR pszPath);
BOOL LoadTileBitmapResource(CTileBitmap* pTile, LPCSTR pszName);
void PaintTiledBitmap(HDC hdc, int cx, int cy, const CTileBitmap* pTile);
void DeleteTileBitmap(CTileBitmap* pTile);

// The picture named by Wallpaper in the INI file, else the built-in one.
void LoadWallpaper();
