/*
 * Validates bitmap data held in memory and works out where its colours and pixels lie. The file
 * header is checked first and yields the block size, which then bounds the checks on the DIB
 * header, colour table and pixel rows. ReadDibColors does no bounds checks of its own and relies
 * on a DibInfo that ParseDib filled for the same block.
 */
#include "shell/helpers/dibparse.h"
#include <string.h>

// memcpy allows fields at unaligned addresses, such as the file size at offset 2.
static DWORD ReadDword(const BYTE* pb) { DWORD d; memcpy(&d, pb, 4); return d; }
static WORD ReadWord(const BYTE* pb) { WORD w; memcpy(&w, pb, 2); return w; }

static const DWORD s_dwCompressionNone = 0;     // BI_RGB

BOOL CheckDibFileHeader(const BYTE* pbHead, DWORD cbFile, DWORD* pcbBlock)
{
    // "BM" read as a little-endian word is 0x4D42. Only the first 14 bytes are read, so pbHead
    // need not hold the whole file.
    if (!pbHead || cbFile < DIB_FILEHEADER || ReadWord(pbHead) != 0x4D42)
        return FALSE;
    DWORD cbSize = ReadDword(pbHead + 2);
    // the size field is trusted only as far as the file really reaches
    if (cbSize <= DIB_FILEHEADER || cbSize > cbFile || cbSize - DIB_FILEHEADER > DIB_MAXBLOCK)
        return FALSE;
    *pcbBlock = cbSize - DIB_FILEHEADER;
    return TRUE;
}

BOOL ParseDib(const BYTE* pb, DWORD cb, DibInfo* pInfo)
{
    DibInfo di = {};
    if (!pb || cb < 12)
        return FALSE;
    di.cbHeader = ReadDword(pb);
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
        if (di.cbHeader >= 20 && ReadDword(pb + 16) != s_dwCompressionNone)
            return FALSE;
        di.cbColorEntry = 4;
        // The colour count lies at bytes 32 to 35, so it is read only if the header reaches that
        // far. Zero means the full table for the bit depth, for example 256 entries at 8 bits.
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
    if (di.nColors > 256)
        return FALSE;
    // Height 0 is refused, and the lower bound on cy also keeps the negation below from
    // overflowing.
    if (di.cx <= 0 || di.cx > 32767 || di.cy == 0 || di.cy > 32767 || di.cy < -32767)
        return FALSE;
    // 64-bit sums: nothing here can wrap around
    unsigned long long off = (unsigned long long)di.cbHeader
                           + (unsigned long long)di.nColors * di.cbColorEntry;
    unsigned long long stride = (((unsigned long long)di.cx * di.nBitCount + 31) / 32) * 4;
    unsigned long long rows = (unsigned long long)(di.cy < 0 ? -di.cy : di.cy);
    // off is compared first, so that cb - off cannot wrap below zero.
    if (off > cb || stride * rows > cb - off)
        return FALSE;
    // Counted from the start of the block, not of the file: a 40-byte header with 256 colours of 4
    // bytes gives 40 + 1024 = 1064.
    di.dwBitsOffset = (DWORD)off;
    *pInfo = di;
    return TRUE;
}

BOOL ParseDibFile(const BYTE* pb, DWORD cb, DibInfo* pInfo, const BYTE** ppBlock)
{
    DWORD cbBlock;
    if (!CheckDibFileHeader(pb, cb, &cbBlock) || !ParseDib(pb + DIB_FILEHEADER, cbBlock, pInfo))
        return FALSE;
    if (ppBlock)
        *ppBlock = pb + DIB_FILEHEADER;
    return TRUE;
}

DWORD DibStride(const DibInfo& di)
{
    // Rounds the bits up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 units, so 16 bytes.
    return (DWORD)((((unsigned long long)di.cx * di.nBitCount + 31) / 32) * 4);
}

DWORD ReadDibColors(const BYTE* pb, const DibInfo& di, DWORD adwRgb[256])
{
    if (di.nBitCount > 8)
        return 0;
    // A table may list more entries than the pixels can address: 20 entries at 4 bits are cut to
    // 16.
    DWORD nColors = di.nColors < (1u << di.nBitCount) ? di.nColors : 1u << di.nBitCount;
    const BYTE* pTable = pb + di.cbHeader;
    for (DWORD i = 0; i < nColors; i++) {
        const BYTE* pe = pTable + i * di.cbColorEntry;
        // Entries are stored blue, green, red: the bytes 10 20 30 (hex) become 0x00302010.
        adwRgb[i] = ((DWORD)pe[2] << 16) | ((DWORD)pe[1] << 8) | pe[0];
    }
    return nColors;
}
