// libFuzzer target: the .BMP checks behind the wallpaper on any bytes. What
// they accept lies wholly inside the file: the colour table and every row of
// pixels are read here, so a reach past the input is caught.
#include "shell/helpers/dibparse.h"
#include <stdint.h>
#include <stdlib.h>

volatile DWORD g_dwDibSink;        // keeps the reads from being left out

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    if (cb > 0xFFFFFFFFu) return 0;
    DibInfo di;
    const BYTE* pBlock = NULL;
    if (!ParseDibFile(pData, (DWORD)cb, &di, &pBlock)) return 0;
    DWORD cbBlock = 0;
    if (!CheckDibFileHeader(pData, (DWORD)cb, &cbBlock) || pBlock != pData + DIB_FILEHEADER) abort();
    unsigned long long cbRows = (unsigned long long)DibStride(di) * (unsigned long long)(di.cy < 0 ? -di.cy : di.cy);
    if (di.cx <= 0 || di.cy == 0 || di.dwBitsOffset < di.cbHeader || di.dwBitsOffset + cbRows > cbBlock) abort();
    DWORD adwRgb[256];
    DWORD nColors = ReadDibColors(pBlock, di, adwRgb);
    if (nColors > 256 || (di.nBitCount > 8 && nColors)) abort();
    DWORD dwSum = 0;
    for (DWORD i = 0; i < nColors; i++) dwSum += adwRgb[i];
    for (unsigned long long i = 0; i < cbRows; i++) dwSum += pBlock[di.dwBitsOffset + i];
    g_dwDibSink = dwSum;
    return 0;
}
