// The tiled picture behind the views, read from a .BMP file or the resources.
#pragma once
#include <windows.h>
#include "shell/helpers/dibparse.h"

struct CTileBitmap {
    HBITMAP hbm = NULL;
    int cx = 0;
    int cy = 0;
    ~CTileBitmap();
};

extern CTileBitmap g_wallpaper;

// A locked global block holding everything after the file header, or NULL when
// the file is missing or fails CheckDibFileHeader or ParseDib. Free it with FreeDibBlock.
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
