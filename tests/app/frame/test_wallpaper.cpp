// The wallpaper: .BMP files read from outside, good and broken, the built-in
// picture as fallback, and the tiling.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "shell/bmpbuild.h"
#include "support/modaldriver.h"
#include "shell/helpers/inifile.h"
#include "app/frame/wallpaper.h"

namespace {

// a table of greys and rows of alternating indices
Bytes MakeBmp(DWORD cbHeader, int cx, int cy, WORD nBits, DWORD nColorsUsed = 0)
{
    // The contents only have to be the same at each run. Values wrap in a byte: table entry 7 is 7
    // * 37 = 259, stored as 3.
    return MakeBmpFile(cbHeader, cx, cy, nBits, nColorsUsed, [](uint32_t i, int) { return (BYTE)(i * 37); },
                       [](size_t n, size_t) { return (BYTE)(n * 13); });
}

// An existing file of that name is replaced, so one name can serve several contents. A write that
// fails is not reported here; it shows when the picture does not load.
std::string WriteBmp(const std::string& sDir, const char* pszName, const Bytes& b)
{
    std::string sPath = sDir + pszName;
    HANDLE h = CreateFile(sPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD cb = 0;
    if (h != INVALID_HANDLE_VALUE) {
        WriteFile(h, b.data(), (DWORD)b.size(), &cb, NULL);
        CloseHandle(h);
    }
    return sPath;
}

} // namespace

// Good rows cover the header sizes 12, 16 and 40. Most bad rows take a good file and spoil one
// field by its file offset: 2 file size, 14 header size, 18 width, 22 height, 26 planes, 28 bits,
// 30 compression, 46 colours used. Two are about overflow: a width of 0x08000000 at 32 bits gives
// 2^32 bits per row, and 0x40000001 colours of 4 bytes give 4 when cut to 32 bits.
TEST(Wallpaper, ReadDibFileGoodAndBad)
{
    // The offset counts from the info header, without the 14 bytes of the file header. A 40-byte
    // header with 256 colours gives 40 + 256 * 4 = 1064; the 12-byte header has entries of 3
    // bytes, so two colours give 12 + 2 * 3 = 18. A height of -3 means top-down rows and is
    // reported as 3.
    static const struct {
        const char* pszName;
        std::function<Bytes()> make;
        BOOL bGood;
        DWORD dwBitsOffset;     // in the block, for good ones
        int cx, cy;
    } s_aCases[] = {
        { "info8.bmp", [] { return MakeBmp(40, 9, 5, 8); }, TRUE, 40 + 256 * 4, 9, 5 },
        { "info8used.bmp", [] { return MakeBmp(40, 9, 5, 8, 16); }, TRUE, 40 + 16 * 4, 9, 5 },
        { "info4.bmp", [] { return MakeBmp(40, 3, 2, 4); }, TRUE, 40 + 16 * 4, 3, 2 },
        { "info24.bmp", [] { return MakeBmp(40, 7, 3, 24); }, TRUE, 40, 7, 3 },
        { "core1.bmp", [] { return MakeBmp(12, 17, 4, 1); }, TRUE, 12 + 2 * 3, 17, 4 },
        { "core8.bmp", [] { return MakeBmp(12, 4, 4, 8); }, TRUE, 12 + 256 * 3, 4, 4 },
        { "info16hdr.bmp", [] { return MakeBmp(16, 4, 4, 4); }, TRUE, 16 + 16 * 4, 4, 4 },
        { "topdown.bmp", [] { Bytes b = MakeBmp(40, 4, 3, 24); Put32(b, 22, (DWORD)-3); return b; }, TRUE, 40, 4, 3 },
        { "header14.bmp", [] { return MakeBmp(14, 4, 4, 8); }, FALSE, 0, 0, 0 },
        { "notbm.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); b[1] = 'X'; return b; }, FALSE, 0, 0, 0 },
        { "short.bmp", [] { return Bytes{ 'B', 'M', 1, 2, 3 }; }, FALSE, 0, 0, 0 },
        { "sizebeyondfile.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); b.resize(b.size() - 10); return b; }, FALSE, 0, 0, 0 },
        { "sizetiny.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put32(b, 2, 10); return b; }, FALSE, 0, 0, 0 },
        { "rowscut.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put32(b, 22, 400); return b; }, FALSE, 0, 0, 0 },
        { "headerhuge.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put32(b, 14, 0x7FFFFFF0); return b; }, FALSE, 0, 0, 0 },
        { "headerpastblock.bmp", [] { Bytes b = MakeBmp(40, 1, 1, 24); Put32(b, 14, 48); return b; }, FALSE, 0, 0, 0 },
        // the table really is there: only the cap refuses it
        { "colors257.bmp", [] { return MakeBmp(40, 4, 4, 8, 257); }, FALSE, 0, 0, 0 },
        { "colors256.bmp", [] { return MakeBmp(40, 4, 4, 8, 256); }, TRUE, 40 + 256 * 4, 4, 4 },
        { "colorsover.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put32(b, 46, 257); return b; }, FALSE, 0, 0, 0 },
        { "colorshuge.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put32(b, 46, 0x40000001); return b; }, FALSE, 0, 0, 0 },
        { "bits7.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put16(b, 28, 7); return b; }, FALSE, 0, 0, 0 },
        { "bits48.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 24); Put16(b, 28, 48); return b; }, FALSE, 0, 0, 0 },
        { "width0.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put32(b, 18, 0); return b; }, FALSE, 0, 0, 0 },
        { "widthneg.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put32(b, 18, (DWORD)-4); return b; }, FALSE, 0, 0, 0 },
        { "widthwraps.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 32); Put32(b, 18, 0x08000000); return b; }, FALSE, 0, 0, 0 },
        { "rle8.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put32(b, 30, BI_RLE8); return b; }, FALSE, 0, 0, 0 },
        { "planes2.bmp", [] { Bytes b = MakeBmp(40, 4, 4, 8); Put16(b, 26, 2); return b; }, FALSE, 0, 0, 0 },
    };
    std::string sDir = TempTestDir("wallpaper");
    for (const auto& c : s_aCases) {
        std::string sPath = WriteBmp(sDir, c.pszName, c.make());
        void* pDib = ReadDibFile(sPath.c_str());
        EXPECT_EQ(pDib != NULL, c.bGood) << c.pszName;
        if (pDib) {
            EXPECT_EQ((DWORD)(DibBitsPointer(pDib) - (BYTE*)pDib), c.dwBitsOffset) << c.pszName;
            // The block belongs to the caller and has to be given back through FreeDibBlock.
            FreeDibBlock(pDib);
        }
        // A new tile for each row, so after a refused file the handle must still be null and both
        // sizes 0.
        CTileBitmap tile;
        EXPECT_EQ(LoadTileBitmapFile(&tile, sPath.c_str()), c.bGood) << c.pszName;
        EXPECT_EQ(tile.hbm != NULL, c.bGood) << c.pszName;
        EXPECT_EQ(tile.cx, c.cx) << c.pszName;
        EXPECT_EQ(tile.cy, c.cy) << c.pszName;
    }
    EXPECT_EQ(ReadDibFile((sDir + "missing.bmp").c_str()), (void*)NULL);
}

TEST(Wallpaper, ColourTableReachesThePicture)
{
    // a 2 x 1 picture of 1 bit: index 0 red, index 1 blue
    Bytes b = MakeBmp(40, 2, 1, 1);
    // The colour table follows the 14-byte file header and the 40-byte info header.
    BYTE* pTable = &b[14 + 40];
    // Table entries are stored as blue, green, red and a spare byte, so red has its 255 in the
    // third place.
    const BYTE red[4] = { 0, 0, 255, 0 }, blue[4] = { 255, 0, 0, 0 };
    memcpy(pTable, red, 4);
    memcpy(pTable + 4, blue, 4);
    // The pixels follow two entries of 4 bytes. The highest bit is the leftmost pixel: 0x40 is 01
    // and then zeros, so index 0 comes first and index 1 second.
    b[14 + 40 + 8] = 0x40;      // pixels 0 then 1
    std::string sPath = WriteBmp(TempTestDir("wallpapercolours"), "two.bmp", b);
    CTileBitmap tile;
    ASSERT_TRUE(LoadTileBitmapFile(&tile, sPath.c_str()));
    HDC hdc = CreateCompatibleDC(NULL);
    HBITMAP hbm = CreateCompatibleBitmap(GetDC(NULL), 5, 1);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    PaintTiledBitmap(hdc, 5, 1, &tile);
    // tiled: red, blue, red, blue, red
    for (int x = 0; x < 5; x++)
        EXPECT_EQ(GetPixel(hdc, x, 0), x % 2 ? RGB(0, 0, 255) : RGB(255, 0, 0)) << x;
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
}

TEST(Wallpaper, EmptyTileFillsWithTheWorkspaceColour)
{
    CTileBitmap tile;
    HDC hdcScreen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    // Made to match the screen, because a new memory context holds a one-pixel monochrome bitmap
    // and a bitmap made to match that would have no colours.
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, 8, 8);
    ReleaseDC(NULL, hdcScreen);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    PaintTiledBitmap(hdc, 8, 8, &tile);
    // The last corner is read, so the fill has to reach the whole area. The system colour is
    // rounded as the bitmap stores it.
    EXPECT_EQ(GetPixel(hdc, 7, 7), GetNearestColor(hdc, GetSysColor(COLOR_APPWORKSPACE)));
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
}

TEST(Wallpaper, BadFileFallsBackToTheBuiltInPicture)
{
    {
        // Answers a box that the first setup may show. The block ends the driver before the cases
        // begin.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EnsureShellTestSetup();
    }
    std::string sSavedIni = GetIniFile();
    std::string sDir = TempTestDir("wallpaperini");
    SetIniFile(sDir.c_str(), "WINMOLV.INI");
    // The width tells which picture was loaded: 11 is the file written here, 64 the built-in one.
    // Empty contents mean that no file is written and the setting names one that does not exist.
    static const struct { const char* pszWhat; Bytes file; int cx; } s_aCases[] = {
        { "a good file", MakeBmp(40, 11, 6, 24), 11 },
        { "a broken file", Bytes{ 'B', 'M', 0, 0 }, 64 },
        { "no file", Bytes(), 64 },
    };
    for (const auto& c : s_aCases) {
        std::string sPath = c.file.empty() ? sDir + "none.bmp" : WriteBmp(sDir, "paper.bmp", c.file);
        WriteIniString(NULL, "Wallpaper", sPath.c_str(), NULL);
        LoadWallpaper();
        EXPECT_NE(g_wallpaper.hbm, (HBITMAP)NULL) << c.pszWhat;
        EXPECT_EQ(g_wallpaper.cx, c.cx) << c.pszWhat;
    }
    // An empty setting also leads to the built-in picture.
    WriteIniString(NULL, "Wallpaper", "", NULL);
    LoadWallpaper();
    EXPECT_EQ(g_wallpaper.cx, 64);
    EXPECT_EQ(g_wallpaper.cy, 64);
    // With three NULLs this call only makes Windows write out what it holds of the INI, before the
    // path is set back.
    WritePrivateProfileString(NULL, NULL, NULL, (sDir + "WINMOLV.INI").c_str());
    SetIniFile(sSavedIni.c_str(), NULL);
}
