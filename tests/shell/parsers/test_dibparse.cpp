// .BMP files from outside: the file header and the DIB block, good and broken.
// Every input sits in a block of exactly its size, so a check that lets a read
// run past the file shows up under the address sanitizer.
#include <gtest/gtest.h>
#include <functional>
#include "parsertest.h"
#include "shell/bmpbuild.h"
#include "shell/helpers/dibparse.h"

namespace {

// entry i of the table is blue i, green i + 1, red i + 2
Bytes MakeBmp(DWORD cbHeader, int cx, int cy, unsigned nBits, DWORD nColorsUsed = 0)
{
    // Table byte k of entry i is i + k cut to a byte, with k 0 for blue, 1 for green and 2 for
    // red. Pixel bytes are 13 times their offset, also cut to a byte. GoodFilesAndTheirLayout
    // works out the same colours, so a change here must be made there as well.
    return MakeBmpFile(cbHeader, cx, cy, nBits, nColorsUsed, [](uint32_t i, int k) { return (unsigned char)(i + k); },
                       [](size_t, size_t at) { return (unsigned char)(at * 13); });
}

// The bytes come by value, so the change works on a copy of its own. That lets a table entry build
// a good file and spoil one field of it in a single expression.
Bytes With(Bytes b, const std::function<void(Bytes&)>& change)
{
    change(b);
    return b;
}

// the file cut to cb bytes, its size field telling the truth about the cut
Bytes CutTo(Bytes b, size_t cb)
{
    b.resize(cb);
    // The size field takes bytes 2 to 5. A cut below 6 bytes has no whole field, and writing one
    // would run past the end of the vector, so such a cut keeps what is left of the old bytes.
    if (cb >= 6)
        Put32(b, 2, (DWORD)cb);
    return b;
}

// Reads every byte the wallpaper will use: the colour table and all rows.
unsigned SumOfUsedBytes(const BYTE* pBlock, const DibInfo& di)
{
    // 256 entries are enough for the deepest format with a table, 8 bits.
    DWORD adwRgb[256];
    DWORD nColors = ReadDibColors(pBlock, di, adwRgb);
    unsigned uSum = 0;
    for (DWORD i = 0; i < nColors; i++)
        uSum += adwRgb[i];
    // A negative height marks a top-down picture, so the number of rows is its absolute value: cy
    // -3 means 3 rows. DIB rows are padded to 4 bytes. A row of 7 pixels at 24 bits takes 21 bytes
    // and is stored as 24, which makes 72 bytes for 3 rows.
    DWORD cbRows = DibStride(di) * (DWORD)(di.cy < 0 ? -di.cy : di.cy);
    for (DWORD i = 0; i < cbRows; i++)
        uSum += pBlock[di.dwBitsOffset + i];
    return uSum;
}

} // namespace

TEST(DibParse, GoodFilesAndTheirLayout)
{
    // The expected offset counts from the block, not from the file: the header plus the stored
    // table. Entries take 4 bytes after an info header and 3 after a core header, so 8 bits gives
    // 40 + 1024 = 1064 and the 1-bit core file 12 + 6 = 18. Stored and used colours can differ: a
    // 24-bit file with 2 hint colours has its pixels at 48 but hands over no colours.
    static const struct {
        const char* pszCase;
        std::function<Bytes()> make;
        DWORD dwBitsOffset;     // in the block
        LONG cx, cy;
        DWORD nColorsUsed;      // what ReadDibColors hands over
    } s_aCases[] = {
        { "8 bits", [] { return MakeBmp(40, 9, 5, 8); }, 40 + 256 * 4, 9, 5, 256 },
        { "8 bits, 16 colours used", [] { return MakeBmp(40, 9, 5, 8, 16); }, 40 + 16 * 4, 9, 5, 16 },
        { "4 bits, 3 colours used", [] { return MakeBmp(40, 3, 2, 4, 3); }, 40 + 3 * 4, 3, 2, 3 },
        { "1 bit, core header", [] { return MakeBmp(12, 17, 4, 1); }, 12 + 2 * 3, 17, 4, 2 },
        { "8 bits, core header", [] { return MakeBmp(12, 4, 4, 8); }, 12 + 256 * 3, 4, 4, 256 },
        { "shortest info header", [] { return MakeBmp(16, 4, 4, 4); }, 16 + 16 * 4, 4, 4, 16 },
        { "24 bits", [] { return MakeBmp(40, 7, 3, 24); }, 40, 7, 3, 0 },
        { "24 bits, a table as palette hint", [] { return MakeBmp(40, 7, 3, 24, 2); }, 40 + 2 * 4, 7, 3, 0 },
        { "32 bits, top-down", [] { return MakeBmp(40, 3, -2, 32); }, 40, 3, -2, 0 },
        { "16 bits, one pixel", [] { return MakeBmp(40, 1, 1, 16); }, 40, 1, 1, 0 },
        { "more than 2^bits colours: only 2^bits used", [] { return MakeBmp(40, 8, 1, 1, 5); }, 40 + 5 * 4, 8, 1, 2 },
        { "bytes after the size field's end", [] { Bytes b = MakeBmp(40, 2, 2, 24); b.resize(b.size() + 9, 0xEE); return b; },
          40, 2, 2, 0 },
    };
    for (const auto& c : s_aCases) {
        ExactBlock file(c.make());
        DibInfo di;
        const BYTE* pBlock = nullptr;
        // The checks below read di and pBlock, which are filled in only on success, so a refusal
        // has to end the test here.
        ASSERT_TRUE(ParseDibFile(file.Bytes(), (DWORD)file.Size(), &di, &pBlock)) << c.pszCase;
        EXPECT_EQ(pBlock, file.Bytes() + DIB_FILEHEADER) << c.pszCase;
        EXPECT_EQ(di.dwBitsOffset, c.dwBitsOffset) << c.pszCase;
        EXPECT_EQ(di.cx, c.cx) << c.pszCase;
        EXPECT_EQ(di.cy, c.cy) << c.pszCase;
        DWORD adwRgb[256];
        DWORD nColors = ReadDibColors(pBlock, di, adwRgb);
        EXPECT_EQ(nColors, c.nColorsUsed) << c.pszCase;
        // Entries are compared as red << 16, green << 8, blue. The bytes wrap near the end of the
        // table: entry 255 has blue 255, green 0 and red 1, which is 0x0100FF. Formats without a
        // table give nColors 0 and skip the loop.
        for (DWORD i = 0; i < nColors; i++)
            EXPECT_EQ(adwRgb[i], (((i + 2) & 0xFF) << 16) | (((i + 1) & 0xFF) << 8) | (i & 0xFF))
                << c.pszCase << " colour " << i;
        // The sum itself is of no interest. The call reads everything the parser has vouched for,
        // and a wrong offset or stride would then touch a byte outside the exact block.
        SumOfUsedBytes(pBlock, di);
    }
}

TEST(DibParse, BrokenFilesAreRefused)
{
    // Most cases spoil one field of a file that would otherwise pass, so that one check has to
    // refuse it. Offsets count from the file start, 14 bytes before the block: header size at 14,
    // width 18, height 22, planes 26, bits 28, compression 30, colours used 46. A core header has
    // 16-bit sizes, which puts its planes at 22 and bits at 24. Two values aim at 32-bit wrapping:
    // 0x40000001 colours times 4 gives 4, and a width of 0x08000000 times 32 bits gives 0.
    static const struct { const char* pszCase; std::function<Bytes()> make; } s_aCases[] = {
        // the file header
        { "empty", [] { return Bytes(); } },
        { "shorter than the file header", [] { return Bytes{ 'B', 'M', 1, 2, 3 }; } },
        { "not BM", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { b[1] = 'X'; }); } },
        { "size field past the file", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 2, (DWORD)b.size() + 1); }); } },
        { "file cut, size field unchanged", [] { Bytes b = MakeBmp(40, 4, 4, 8); b.pop_back(); return b; } },
        { "size field of the file header alone", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 2, 14); }); } },
        { "size field below the file header", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 2, 10); }); } },
        { "size field at the top", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 2, 0xFFFFFFFF); }); } },
        // the block's header lies about its own size
        { "header size 0", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 14, 0); }); } },
        { "header size 14", [] { return MakeBmp(14, 4, 4, 8); } },
        { "header past the block", [] { return With(MakeBmp(40, 1, 1, 24), [](Bytes& b) { Put32(b, 14, 48); }); } },
        { "header size at the top", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 14, 0xFFFFFFF0); }); } },
        { "block shorter than a core header", [] { return CutTo(MakeBmp(12, 1, 1, 24), 14 + 11); } },
        // the colour table
        { "257 colours", [] { return MakeBmp(40, 4, 4, 8, 257); } },
        { "colours used beyond the table's room", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 46, 257); }); } },
        { "colour count that wraps at 4 bytes each", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 46, 0x40000001); }); } },
        { "table cut short", [] { return CutTo(MakeBmp(40, 1, 1, 8), 14 + 40 + 100); } },
        // the pixels
        { "rows one byte short", [] { Bytes b = MakeBmp(40, 4, 4, 8); return CutTo(b, b.size() - 1); } },
        { "more rows than bytes", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 22, 400); }); } },
        { "widest and tallest in a small file", [] { return With(MakeBmp(40, 4, 4, 32), [](Bytes& b) { Put32(b, 18, 32767); Put32(b, 22, 32767); }); } },
        { "width 0", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 18, 0); }); } },
        { "width negative", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 18, (DWORD)-4); }); } },
        { "width 32768", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 18, 32768); }); } },
        { "width that wraps a 32-bit stride", [] { return With(MakeBmp(40, 4, 4, 32), [](Bytes& b) { Put32(b, 18, 0x08000000); }); } },
        { "height 0", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 22, 0); }); } },
        { "height -32768", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 22, (DWORD)-32768); }); } },
        { "height at the bottom", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 22, 0x80000000); }); } },
        // what the pixels are
        { "0 bits", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put16(b, 28, 0); }); } },
        { "7 bits", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put16(b, 28, 7); }); } },
        { "48 bits", [] { return With(MakeBmp(40, 4, 4, 24), [](Bytes& b) { Put16(b, 28, 48); }); } },
        { "core header with 7 bits", [] { return With(MakeBmp(12, 4, 4, 8), [](Bytes& b) { Put16(b, 24, 7); }); } },
        { "2 planes", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put16(b, 26, 2); }); } },
        { "core header with 0 planes", [] { return With(MakeBmp(12, 4, 4, 8), [](Bytes& b) { Put16(b, 22, 0); }); } },
        { "run-length packed", [] { return With(MakeBmp(40, 4, 4, 8), [](Bytes& b) { Put32(b, 30, 1); }); } },
        { "bit fields", [] { return With(MakeBmp(40, 4, 4, 16), [](Bytes& b) { Put32(b, 30, 3); }); } },
    };
    for (const auto& c : s_aCases) {
        ExactBlock file(c.make());
        DibInfo di;
        // A known filling makes a write by a failing parse visible. The check below looks at cx,
        // whose four bytes then read 0x77777777.
        memset(&di, 0x77, sizeof di);
        // The address of di lies outside the file block, so no parse of this file could set the
        // pointer to it by chance.
        const BYTE* pBlock = (const BYTE*)&di;
        EXPECT_FALSE(ParseDibFile(file.Bytes(), (DWORD)file.Size(), &di, &pBlock)) << c.pszCase;
        EXPECT_EQ(di.cx, 0x77777777) << c.pszCase << ": the caller's record untouched";
        EXPECT_EQ(pBlock, (const BYTE*)&di) << c.pszCase;
    }
}

// Every cut of good files, with the size field kept and with it made to fit
// the cut: whatever the checks accept lies wholly inside the bytes there are.
TEST(DibParse, EveryCutOfAGoodFileIsRefused)
{
    // The four files differ in header size, table form and row order: a full 8-bit table, a core
    // header with 3-byte entries, a top-down picture without a table, and a 108-byte header with 2
    // colours.
    static const struct { DWORD cbHeader; int cx, cy; unsigned nBits; DWORD nUsed; } s_aFiles[] = {
        { 40, 3, 3, 8, 0 }, { 12, 5, 2, 4, 0 }, { 40, 2, -3, 24, 0 }, { 108, 3, 2, 1, 2 },
    };
    for (const auto& f : s_aFiles) {
        Bytes whole = MakeBmp(f.cbHeader, f.cx, f.cy, f.nBits, f.nUsed);
        {
            ExactBlock file(whole);
            DibInfo di;
            // The whole file has to pass first. Otherwise the refusals below could come from
            // something other than the cut. A caller that needs no block pointer may pass null for
            // it.
            ASSERT_TRUE(ParseDibFile(file.Bytes(), (DWORD)file.Size(), &di, nullptr)) << f.cbHeader << "/" << f.nBits;
        }
        for (size_t cb = 0; cb < whole.size(); cb++) {
            Bytes kept(whole.begin(), whole.begin() + cb);
            // The two cuts are stopped at different depths. With the old size field the file
            // claims more than it has and fails at the file header. With the fitted field, cuts of
            // 15 bytes and more get past that check and have to be refused by the checks on the
            // header, the table or the rows.
            for (const Bytes& cut : { kept, CutTo(whole, cb) }) {
                ExactBlock file(cut);
                DibInfo di;
                EXPECT_FALSE(ParseDibFile(file.Bytes(), (DWORD)file.Size(), &di, nullptr))
                    << "header " << f.cbHeader << ", " << f.nBits << " bits, cut to " << cb;
            }
        }
    }
}

TEST(DibParse, FileHeaderSizeFieldLimits)
{
    // The block is the size field less the 14 bytes of the file header, so 100 gives 86. At least
    // one byte must remain, which makes 15 the smallest good value and 14 a refusal. DIB_MAXBLOCK
    // limits the block and not the file, hence the 14 added at that edge.
    static const struct { DWORD dwSizeField, cbFile; BOOL bGood; DWORD cbBlock; } s_aCases[] = {
        { 15, 15, TRUE, 1 },
        { 15, 14, FALSE, 0 },
        { 100, 1000, TRUE, 86 },                // a file longer than it says: the rest is ignored
        { 1000, 999, FALSE, 0 },
        { DIB_MAXBLOCK + 14, 0xFFFFFFFF, TRUE, DIB_MAXBLOCK },
        { DIB_MAXBLOCK + 15, 0xFFFFFFFF, FALSE, 0 },
        { 0xFFFFFFFF, 0xFFFFFFFF, FALSE, 0 },
        { 14, 0xFFFFFFFF, FALSE, 0 },
        { 0, 0xFFFFFFFF, FALSE, 0 },
    };
    for (const auto& c : s_aCases) {
        Bytes head(14, 0);
        // Stored low byte first, 0x4D42 gives the bytes 0x42 and 0x4D, the letters B and M.
        Put16(head, 0, 0x4D42);
        Put32(head, 2, c.dwSizeField);
        // Only the 14 header bytes exist, whatever cbFile claims. This allows lengths up to
        // 0xFFFFFFFF without the memory for them, and it catches a check that reads beyond the
        // header.
        ExactBlock exact(head);
        DWORD cbBlock = 12345;
        EXPECT_EQ(CheckDibFileHeader(exact.Bytes(), c.cbFile, &cbBlock), c.bGood) << c.dwSizeField << " in " << c.cbFile;
        // A refusal must leave the caller's count alone, so 12345 has to be still there.
        EXPECT_EQ(cbBlock, c.bGood ? c.cbBlock : 12345u) << c.dwSizeField << " in " << c.cbFile;
    }
    DWORD cbBlock;
    // A null pointer is refused even when the length given with it is plausible.
    EXPECT_FALSE(CheckDibFileHeader(nullptr, 100, &cbBlock));
    EXPECT_FALSE(ParseDib(nullptr, 100, nullptr));
}
