// Checking .BMP files from outside: the file header and the DIB block after it.
// No window calls; the wallpaper reads files and makes bitmaps with these.
#pragma once
#include "orvtypes.h"

enum { DIB_FILEHEADER = 14 };       // "BM", the file size, two reserved words, the bits offset

// What a checked DIB block holds: its pixel bits start at dwBitsOffset.
struct DibInfo {
    DWORD cbHeader;         // 12 for the older core header, 16 and more otherwise
    LONG cx, cy;            // cy negative for a top-down picture
    WORD nBitCount;
    DWORD nColors;          // entries in the file's colour table
    DWORD cbColorEntry;     // 3 for a core header, 4 otherwise
    DWORD dwBitsOffset;
};

// The largest DIB block read: a tile bigger than this is a broken file.
enum : DWORD { DIB_MAXBLOCK = 64u << 20 };

// The 14-byte file header of a file of cbFile bytes: TRUE with the size of the
// block after it (*pcbBlock) when it starts "BM" and its size field stays within
// the file and DIB_MAXBLOCK.
BOOL CheckDibFileHeader(const BYTE* pbHead, DWORD cbFile, DWORD* pcbBlock);

// Checks a DIB block (everything after the file header) of cb bytes; every
// size and offset stays inside the block. FALSE for anything unusable.
BOOL ParseDib(const BYTE* pb, DWORD cb, DibInfo* pInfo);

// A whole file in memory: CheckDibFileHeader, then ParseDib on the block.
// *ppBlock (may be NULL) gets the block's start.
BOOL ParseDibFile(const BYTE* pb, DWORD cb, DibInfo* pInfo, const BYTE** ppBlock);

// The bytes of one row of pixels, rounded up to whole DWORDs.
DWORD DibStride(const DibInfo& di);

// The colours a picture of up to 8 bits uses (at most 2^bits entries of the
// table), as 0x00RRGGBB into adwRgb[256]; 0 for deeper pictures, whose table is
// only a hint for palettes. pb is a block ParseDib accepted as di.
DWORD ReadDibColors(const BYTE* pb, const DibInfo& di, DWORD adwRgb[256]);
