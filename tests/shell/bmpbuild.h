// .BMP files built byte by byte for the picture tests (Win32 and native).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <functional>
#include <vector>

typedef std::vector<unsigned char> Bytes;

inline void Put16(Bytes& b, size_t at, unsigned w)
{
    b[at] = (unsigned char)w;
    b[at + 1] = (unsigned char)(w >> 8);
}

inline void Put32(Bytes& b, size_t at, uint32_t d)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(d >> (8 * i));
}

// A whole file: the file header, a header of cbHeader bytes (12: the old core
// header), the colour table (nColorsUsed entries, or all that nBits allows; 3
// bytes each after a core header, else 4) and |cy| rows. The table's byte k of
// entry i is table(i, k); pixel byte n (from the first row) is pixel(n, its
// offset in the file). Offsets are those of the header fields.
inline Bytes MakeBmpFile(uint32_t cbHeader, int cx, int cy, unsigned nBits, uint32_t nColorsUsed,
                         const std::function<unsigned char(uint32_t i, int k)>& table,
                         const std::function<unsigned char(size_t n, size_t at)>& pixel)
{
    bool bCore = cbHeader == 12;
    uint32_t nColors = nColorsUsed ? nColorsUsed : (nBits <= 8 ? 1u << nBits : 0);
    uint32_t cbEntry = bCore ? 3 : 4;
    uint32_t stride = ((cx * nBits + 31) / 32) * 4;
    uint32_t cbBlock = cbHeader + nColors * cbEntry + stride * (cy < 0 ? -cy : cy);
    Bytes b(14 + cbBlock, 0);
    Put16(b, 0, 0x4D42);
    Put32(b, 2, 14 + cbBlock);
    Put32(b, 10, 14 + cbHeader + nColors * cbEntry);
    Put32(b, 14, cbHeader);
    if (bCore) {
        Put16(b, 18, (unsigned)cx);
        Put16(b, 20, (unsigned)cy);
        Put16(b, 22, 1);
        Put16(b, 24, nBits);
    } else {
        Put32(b, 18, (uint32_t)cx);
        Put32(b, 22, (uint32_t)cy);
        Put16(b, 26, 1);
        Put16(b, 28, nBits);
        if (cbHeader >= 36)
            Put32(b, 46, nColorsUsed);
    }
    for (uint32_t i = 0; i < nColors; i++)
        for (int k = 0; k < 3; k++)
            b[14 + cbHeader + i * cbEntry + k] = table(i, k);
    size_t atBits = 14 + cbHeader + nColors * cbEntry;
    for (size_t at = atBits; at < b.size(); at++)
        b[at] = pixel(at - atBits, at);
    return b;
}
