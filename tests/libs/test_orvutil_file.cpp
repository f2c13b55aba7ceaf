// Disk and memory files, whole-file copies and backups.
#include <gtest/gtest.h>
#include "orvutil.h"
#include "testprocess.h"
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty directory of its own and deletes it afterwards. The helpers read and
// write through standard streams, so what the library's file classes did is checked without using
// those classes.
class FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The counter keeps tests within one process apart, and the process number keeps test
        // programs running side by side apart.
        static int s_n;
        m_dir = fs::temp_directory_path() / ("orvutil_test_" + std::to_string(++s_n) + "_" +
                                             std::to_string(TestProcessNumber()));
        // A directory left by an earlier run with the same numbers would upset tests that count
        // files, such as CopyFile.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a directory that cannot be deleted
        // does not fail a test that has already passed.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Path(const char* pszName) const { return (m_dir / pszName).string(); }
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
    // empty string.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& path, const std::string& s)
    {
        std::ofstream f(path, std::ios::binary);
        f << s;
    }
    fs::path m_dir;
};

// Fills n bytes so that misplaced data is visible. i * 131 alone repeats every 256 bytes; adding i
// >> 8 makes byte 256 a 1 where byte 0 is 0, so a block shifted by 256 or 512 bytes no longer
// matches. The whole pattern repeats only after 65536 bytes.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = (char)(i * 131 + (i >> 8));
    return s;
}

// The kinds of disk file, opened through one signature.
struct DiskKind {
    const char* pszName;
    // Returns an open file owned by the caller, or null when OPEN refused.
    std::unique_ptr<CFILE> (*pfnOpen)(const std::string& path, UINT nMode);
};

// The buffer size is a template argument, not a parameter, so each instantiation is a plain
// function that fits pfnOpen.
template <class T, UINT cb>
std::unique_ptr<CFILE> OpenBuffered(const std::string& path, UINT nMode)
{
    auto p = std::make_unique<T>(cb);
    if (!p->OPEN(path.c_str(), nMode)) return nullptr;
    return p;
}

std::unique_ptr<CFILE> OpenRaw(const std::string& path, UINT nMode)
{
    auto p = std::make_unique<CRAWDISKFILE>();
    if (!p->OPEN(path.c_str(), nMode)) return nullptr;
    return p;
}

// The tests hold disk files as CFILE pointers, so the concrete type is looked up again to reach
// its CLOSE and the result it reports. Other kinds of file give FALSE.
BOOL CloseFile(CFILE* p)
{
    if (auto* b = dynamic_cast<CBUFDISKFILE*>(p)) return b->CLOSE();
    if (auto* r = dynamic_cast<CRAWDISKFILE*>(p)) return r->CLOSE();
    return FALSE;
}

// The 16-byte buffer is smaller than most chunks used below, while 8192 equals one of the write
// sizes and is one more than a read size, which exercises the edges of the buffer.
const DiskKind s_aKinds[] = {
    { "buffered 16", OpenBuffered<CBUFDISKFILE, 16> },
    { "buffered 8192", OpenBuffered<CBUFDISKFILE, 8192> },
    { "raw", OpenRaw },
};

TEST_F(FileTest, DiskRoundTripInMixedChunks)
{
    const std::string data = Pattern(100000);
    static const DWORD s_aWrite[] = {1, 7, 4096, 15, 8192, 20000, 3, 9000};
    static const DWORD s_aRead[] = {5, 8191, 1, 30000, 64, 12};
    for (const DiskKind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        std::string path = Path("round.bin");
        auto w = k.pfnOpen(path, CFILE::modeWrite);
        ASSERT_TRUE(w);
        size_t at = 0;
        for (int i = 0; at < data.size(); i++) {
            DWORD n = s_aWrite[i % 8];
            // One round of sizes adds up to 41314 bytes. Two rounds and five more writes reach
            // 94939, so the next chunk of 20000 is cut to the 5061 bytes left.
            if (n > data.size() - at) n = (DWORD)(data.size() - at);
            ASSERT_EQ(w->WRITE(data.data() + at, n), n);
            at += n;
        }
        EXPECT_EQ(w->GETLENGTH(), (LONG)data.size());   // includes what is still buffered
        EXPECT_TRUE(CloseFile(w.get()));
        // Read back after CLOSE, when the buffered bytes must have reached the disk.
        EXPECT_EQ(ReadAll(path), data);

        auto r = k.pfnOpen(path, CFILE::modeRead);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GETLENGTH(), (LONG)data.size());
        std::string back;
        std::vector<char> buf(30000);
        for (int i = 0;; i++) {
            DWORD n = r->READ(buf.data(), s_aRead[i % 6]);
            back.append(buf.data(), n);
            // Two rounds of 38273 bytes and three more reads reach 84743, so the next read of
            // 30000 returns 15257 and ends the loop. Had the data ended exactly on a chunk, the
            // following read would return 0 and end it too.
            if (n < s_aRead[i % 6]) break;              // short: the end
        }
        EXPECT_EQ(back, data);
        EXPECT_EQ(r->READ(buf.data(), 10), 0u);         // past the end
        EXPECT_EQ(r->GETPOSITION(), (LONG)data.size());
        EXPECT_EQ(r->WRITE("x", 1), 0u);                // opened for reading only
        EXPECT_TRUE(CloseFile(r.get()));
    }
}

TEST_F(FileTest, MissingAndBadPaths)
{
    WriteAll(Path("exists.txt"), "hello");
    const std::string aBad[] = {
        Path("missing.txt"),
        Path("no_such_dir/file.txt"),
        m_dir.string(),                                  // a directory
        "",
    };
    for (const DiskKind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        for (const std::string& p : aBad) {
            SCOPED_TRACE(p);
            EXPECT_FALSE(k.pfnOpen(p, CFILE::modeRead));
        }
        // Opening for writing may create a file, as the round trip above relies on, but not the
        // directory it belongs in.
        EXPECT_FALSE(k.pfnOpen(Path("no_such_dir/new.txt"), CFILE::modeWrite));
        EXPECT_FALSE(k.pfnOpen(m_dir.string(), CFILE::modeWrite));
    }
    CBUFDISKFILE f;
    EXPECT_FALSE(f.OPEN(NULL, CFILE::modeRead));
    EXPECT_FALSE(f.OPEN(Path("exists.txt").c_str(), 0));  // neither read nor write
    char c;
    // Both failed OPEN calls must leave the object closed. Every operation then answers with its
    // own failure value: 0 bytes, -1 for a position, 0 for the length, FALSE for FLUSH.
    EXPECT_FALSE(f.ISOPEN());
    EXPECT_EQ(f.READ(&c, 1), 0u);
    EXPECT_EQ(f.WRITE(&c, 1), 0u);
    EXPECT_EQ(f.SEEK(0, CFILE::begin), -1);
    EXPECT_EQ(f.GETLENGTH(), 0);
    EXPECT_FALSE(f.FLUSH());
    ASSERT_TRUE(f.OPEN(Path("exists.txt").c_str(), CFILE::modeRead));
    EXPECT_FALSE(f.OPEN(Path("exists.txt").c_str(), CFILE::modeRead));  // already open
    EXPECT_EQ(f.WRITE("x", 1), 0u);
    EXPECT_TRUE(f.CLOSE());
    // Neither the refused OPEN calls nor the refused WRITE may have changed the file.
    EXPECT_EQ(ReadAll(Path("exists.txt")), "hello");
}

// One table of seeks, run over every kind of file holding 100 bytes.
TEST_F(FileTest, SeekRules)
{
    // The rows depend on their order, as each starts where the one before left the file. 5 from 10
    // gives 15; then -20 would give -5 and is refused, so the position stays 15. The last row
    // would reach 150 + 0x7FFFFFFF, which no LONG can hold.
    static const struct { LONG off; int from; LONG want; LONG posAfter; } s_a[] = {
        {-1, CFILE::begin, -1, 0},          // before 0: refused, position kept
        {10, CFILE::begin, 10, 10},
        {5, CFILE::current, 15, 15},
        {-20, CFILE::current, -1, 15},
        {0, CFILE::end, 100, 100},
        {-100, CFILE::end, 0, 0},
        {-101, CFILE::end, -1, 0},
        {50, CFILE::end, 150, 150},         // past the end is allowed; reading there gives 0
        {3, 7, -1, 150},                    // no such origin
        {0x7FFFFFFF, CFILE::current, -1, 150},
    };
    const std::string data = Pattern(100);
    WriteAll(Path("seek.bin"), data);
    // Takes the base class, so disk files and the memory file are held to the same table.
    auto runTable = [&](CFILE& f) {
        for (const auto& c : s_a) {
            SCOPED_TRACE(testing::Message() << "SEEK(" << c.off << ", " << c.from << ")");
            EXPECT_EQ(f.SEEK(c.off, c.from), c.want);
            EXPECT_EQ(f.GETPOSITION(), c.posAfter);
        }
        char buf[4];
        // The position is still 150 from the table, 50 bytes past the end.
        EXPECT_EQ(f.READ(buf, 4), 0u);
        EXPECT_EQ(f.SEEK(98, CFILE::begin), 98);
        // Only bytes 98 and 99 are left, so a request for 4 gives 2.
        EXPECT_EQ(f.READ(buf, 4), 2u);
        EXPECT_EQ(std::string(buf, 2), data.substr(98));
    };
    for (const DiskKind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        auto f = k.pfnOpen(Path("seek.bin"), CFILE::modeRead);
        ASSERT_TRUE(f);
        runTable(*f);
    }
    SCOPED_TRACE("memory");
    HGLOBAL h = NULL;
#ifdef _WIN32
    h = GlobalAlloc(GMEM_MOVEABLE, 100);
    memcpy(GlobalLock(h), data.data(), 100);
    GlobalUnlock(h);
#else
    h = malloc(100);
    memcpy(h, data.data(), 100);
#endif
    {
        // The inner scope ends the memory file while its block is still valid; the block itself is
        // freed by this test afterwards.
        CMEMFILE m;
        ASSERT_TRUE(m.OPEN(h, 100));
        runTable(m);
    }
#ifdef _WIN32
    GlobalFree(h);
#else
    free(h);
#endif
}

// A read-write buffered file sees its own unwritten data, and writes after seeks land where asked.
TEST_F(FileTest, BufferedReadWriteStaysCoherent)
{
    std::string path = Path("rw.bin");
    // Holds the contents the file should have. Each step is applied to both, and each read is
    // compared with the model.
    std::string model = Pattern(40000);
    WriteAll(path, model);
    // 512 bytes is less than the reads of 700 and 39000, so those cannot be answered from one
    // filling of the buffer.
    CBUFDISKFILE f(512);
    ASSERT_TRUE(f.OPEN(path.c_str(), CFILE::modeReadWrite));
    static const struct { LONG at; DWORD nRead; const char* pszWrite; } s_a[] = {
        {100, 50, "ABCDEFGH"},      // read fills the buffer, then a write inside it
        {105, 20, NULL},            // read back across the written bytes
        {39990, 5, "0123456789XYZ"},// a write past the end extends the file
        {30000, 700, "tail"},
        {0, 39000, NULL},
        {40100, 0, "gap"},          // seek beyond the end: the gap reads as zeros
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.at);
        ASSERT_EQ(f.SEEK(c.at, CFILE::begin), c.at);
        // One extra byte keeps the vector from being empty in the row that reads nothing.
        std::vector<char> buf(c.nRead + 1);
        DWORD nGot = f.READ(buf.data(), c.nRead);
        // substr throws when the start lies beyond the end, as in the last row, where 40100 is
        // past a size of 40008.
        std::string want = (size_t)c.at < model.size() ? model.substr((size_t)c.at, c.nRead) : "";
        ASSERT_EQ(std::string(buf.data(), nGot), want);
        if (c.pszWrite) {
            // The write goes on where the read stopped, not at the seek target. The row at 39990
            // reads 5 bytes and writes 13 from 39995, ending at 40008, 8 bytes past the old end.
            size_t n = strlen(c.pszWrite), pos = (size_t)c.at + nGot;
            ASSERT_EQ(f.WRITE(c.pszWrite, (DWORD)n), n);
            // In the last row this adds 92 zero bytes, from 40008 to 40100, before "gap" is
            // placed.
            if (model.size() < pos) model.resize(pos, '\0');
            model.replace(pos, n, c.pszWrite, n);
        }
    }
    EXPECT_EQ(f.GETLENGTH(), (LONG)model.size());
    EXPECT_TRUE(f.CLOSE());
    EXPECT_EQ(ReadAll(path), model);
}

// On Linux /dev/full can be opened, but every write to it fails for lack of space. Errors
// therefore appear when bytes leave the buffer, not at OPEN.
TEST_F(FileTest, FullDeviceGivesShortCountsAndKeepsFailing)
{
#ifdef _WIN32
    const char* pszFull = "Z:\\dev\\full";
#else
    const char* pszFull = "/dev/full";
#endif
    std::vector<char> buf(100000, 'x');
    {
        CBUFDISKFILE f(8192);
        // Skipping returns from the whole test, so the blocks below can insist that the same path
        // opens.
        if (!f.OPEN(pszFull, CFILE::modeWrite)) GTEST_SKIP() << "no full device here";
        DWORD n = f.WRITE(buf.data(), 1000);        // fits in the buffer
        EXPECT_EQ(n, 1000u);
        // 100000 bytes cannot fit in the buffer, so the device must be reached. How many bytes are
        // counted before the failure is left open; the count must only fall short.
        EXPECT_LT(f.WRITE(buf.data(), (DWORD)buf.size()), (DWORD)buf.size());
        EXPECT_EQ(f.WRITE(buf.data(), 10), 0u);     // failed once, fails from then on
        EXPECT_FALSE(f.FLUSH());
        EXPECT_FALSE(f.CLOSE());
    }
    {
        CBUFDISKFILE f(8192);
        ASSERT_TRUE(f.OPEN(pszFull, CFILE::modeWrite));
        EXPECT_EQ(f.WRITE(buf.data(), 100), 100u);
        // The WRITE reported all 100 bytes, so the result of CLOSE is where the caller learns that
        // they were lost.
        EXPECT_FALSE(f.CLOSE());                    // the buffered bytes could not be written
    }
    {
        CRAWDISKFILE f;
        ASSERT_TRUE(f.OPEN(pszFull, CFILE::modeWrite));
        EXPECT_LT(f.WRITE(buf.data(), 10), 10u);
        EXPECT_EQ(f.WRITE(buf.data(), 10), 0u);
        EXPECT_FALSE(f.CLOSE());
    }
}

// ---------------------------------------------------------------------------

HGLOBAL AllocBlock(size_t cb)
{
#ifdef _WIN32
    // Zeroed memory, as calloc gives in the other branch, so both platforms start from the same
    // bytes. FreeBlock must stay the counterpart of this call.
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, cb);
#else
    return calloc(1, cb);
#endif
}

// A moveable block has an address only while it is locked, so the bytes are copied into the string
// before the unlock.
std::string BlockBytes(HGLOBAL h, DWORD cb)
{
#ifdef _WIN32
    std::string s((const char*)GlobalLock(h), cb);
    GlobalUnlock(h);
    return s;
#else
    return std::string((const char*)h, cb);
#endif
}

void FreeBlock(HGLOBAL h)
{
#ifdef _WIN32
    GlobalFree(h);
#else
    free(h);
#endif
}

TEST(MemFile, GrowsAndHandsTheBlockBack)
{
    // cbBlock is the size allocated, and cbReadable is how much of it counts as file contents at
    // OPEN. Writing starts at position 0 all the same, so the 16 readable bytes are overwritten
    // and the final length is 12345, not 12361.
    static const struct { UINT cbGrow; DWORD cbBlock, cbReadable; bool bCallerLocks; } s_a[] = {
        {4096, 1, 0, false},        // the clipboard's 1-byte block
        {256, 16, 16, true},        // the bundle's 16-byte block, locked by its owner meanwhile
        {1, 1, 0, false},           // growth by a byte at a time
        {4096, 20000, 0, false},    // never needs to grow
    };
    const std::string data = Pattern(12345);
    for (const auto& c : s_a) {
        SCOPED_TRACE(testing::Message() << "grow " << c.cbGrow << " block " << c.cbBlock);
        HGLOBAL h = AllocBlock(c.cbBlock);
        ASSERT_TRUE(h);
#ifdef _WIN32
        // This lock is held through all the writes and given up at the end on the handle that
        // CLOSE returns.
        if (c.bCallerLocks) GlobalLock(h);
#endif
        CMEMFILE m(c.cbGrow);
        ASSERT_TRUE(m.OPEN(h, c.cbReadable));
        EXPECT_FALSE(m.OPEN(h, 0));                 // already open
        for (size_t at = 0; at < data.size(); at += 1000) {
            // Twelve writes of 1000 bytes and a last one of 345.
            DWORD n = (DWORD)std::min<size_t>(1000, data.size() - at);
            ASSERT_EQ(m.WRITE(data.data() + at, n), n);
        }
        EXPECT_EQ(m.GETLENGTH(), (LONG)data.size());
        EXPECT_TRUE(m.FLUSH());
        HGLOBAL hBack = NULL;
        DWORD cbLen = 0;
        ASSERT_TRUE(m.CLOSE(&hBack, &cbLen));
        ASSERT_TRUE(hBack);
        EXPECT_EQ(cbLen, data.size());
        EXPECT_EQ(BlockBytes(hBack, cbLen), data);
#ifdef _WIN32
        // The system may round an allocation up, so the size can exceed the length asked for.
        EXPECT_GE(GlobalSize(hBack), (SIZE_T)cbLen);
#endif
        EXPECT_FALSE(m.CLOSE(NULL, NULL));          // closed already
        EXPECT_EQ(m.WRITE("x", 1), 0u);
#ifdef _WIN32
        if (c.bCallerLocks) GlobalUnlock(hBack);
#endif
        FreeBlock(hBack);                           // the block stayed the caller's
    }
}

TEST(MemFile, ReadsGivenBytesAndRefusesNoBlock)
{
    // The block has 64 bytes, but the OPEN calls below declare only 10 of them as contents.
    HGLOBAL h = AllocBlock(64);
#ifdef _WIN32
    memcpy(GlobalLock(h), "song image", 10);
    GlobalUnlock(h);
#else
    memcpy(h, "song image", 10);
#endif
    {
        CMEMFILE m;
        ASSERT_TRUE(m.OPEN(h, 10));
        char buf[4];
        EXPECT_EQ(m.READ(buf, 4), 4u);
    }   // the destructor detaches without freeing: the block is still ours
    EXPECT_EQ(BlockBytes(h, 10), "song image");
    {
        CMEMFILE m;
        // A refused OPEN leaves the object usable, as the next line opens it with a real block.
        EXPECT_FALSE(m.OPEN(NULL, 10));
        ASSERT_TRUE(m.OPEN(h, 10));
        char buf[32];
        EXPECT_EQ(m.READ(buf, sizeof buf), 10u);    // only the readable bytes, not the block
        EXPECT_EQ(std::string(buf, 10), "song image");
        EXPECT_EQ(m.READ(buf, 1), 0u);
        EXPECT_EQ(m.SEEK(4, CFILE::begin), 4);
        // 14 bytes from position 4 end at 18, which moves the end of the file past the 10 bytes it
        // was opened with.
        EXPECT_EQ(m.WRITE("IMAGE-AND-MORE", 14), 14u);
        EXPECT_EQ(m.GETLENGTH(), 18);
        EXPECT_EQ(m.SEEK(30, CFILE::begin), 30);    // a gap written later reads as zeros
        EXPECT_EQ(m.WRITE("!", 1), 1u);
        EXPECT_EQ(m.SEEK(0, CFILE::begin), 0);
        EXPECT_EQ(m.READ(buf, 32), 31u);
        // 18 characters, 12 zeros for positions 18 to 29, and the "!" at 30 make 31. The length is
        // passed because the literal contains zeros.
        EXPECT_EQ(std::string(buf, 31), std::string("songIMAGE-AND-MORE\0\0\0\0\0\0\0\0\0\0\0\0!", 31));
        DWORD cb = 0;
        // h is replaced by the handle handed back, and the lines below must use that one.
        ASSERT_TRUE(m.CLOSE(&h, &cb));              // the block may have moved while it grew
        EXPECT_EQ(cb, 31u);
    }
    EXPECT_EQ(BlockBytes(h, 4), "song");
    FreeBlock(h);
}

// ---------------------------------------------------------------------------

TEST_F(FileTest, CopyFile)
{
    const std::string data = Pattern(200000);
    WriteAll(Path("src.bin"), data);
    WriteAll(Path("old.bin"), "old contents");
    EXPECT_TRUE(COPYFILE(Path("src.bin").c_str(), Path("dst.bin").c_str()));
    EXPECT_EQ(ReadAll(Path("dst.bin")), data);
    EXPECT_TRUE(COPYFILE(Path("src.bin").c_str(), Path("old.bin").c_str()));   // replaces
    EXPECT_EQ(ReadAll(Path("old.bin")), data);

    WriteAll(Path("keep.bin"), "keep me");
    static const struct { const char* pszFrom; const char* pszTo; } s_aBad[] = {
        {"missing.bin", "keep.bin"},            // a failed copy leaves the target as it was
        {"src.bin", "no_dir/x.bin"},
        {"src.bin", ""},
        {"", "keep.bin"},
    };
    for (const auto& c : s_aBad) {
        SCOPED_TRACE(testing::Message() << c.pszFrom << " -> " << c.pszTo);
        // Path("") would name the test directory, so empty names are passed on as they are.
        std::string from = *c.pszFrom ? Path(c.pszFrom) : "", to = *c.pszTo ? Path(c.pszTo) : "";
        EXPECT_FALSE(COPYFILE(from.c_str(), to.c_str()));
    }
    EXPECT_FALSE(COPYFILE(Path("src.bin").c_str(), m_dir.string().c_str()));  // onto a directory
    EXPECT_FALSE(COPYFILE(NULL, Path("keep.bin").c_str()));
    // keep.bin was the target of three failed copies: from a missing file, from an empty name and
    // from NULL.
    EXPECT_EQ(ReadAll(Path("keep.bin")), "keep me");
    EXPECT_EQ(ReadAll(Path("src.bin")), data);
    // no temporary left behind by the failures
    int nFiles = 0;
    for (auto& e : fs::directory_iterator(m_dir)) { (void)e; nFiles++; }
    // src.bin, old.bin, dst.bin and keep.bin.
    EXPECT_EQ(nFiles, 4);
}

TEST(BackupName, Table)
{
    // The last character of the extension becomes "~", so INI gives IN~ and a lone w gives just ~.
    // Without an extension ".~" is added. An extension that already ends in "~" gets another one,
    // since replacing it would give back the same name.
    static const struct { const char* pszIn; const char* pszOut; } s_a[] = {
        {"WINMOLV.INI", "WINMOLV.IN~"},
        {"C:\\MOLV\\MASTER.INS", "C:\\MOLV\\MASTER.IN~"},
        {"C:\\DIR.X\\FILE", "C:\\DIR.X\\FILE.~"},    // a dot in a directory is no extension
        {"dir.d/file", "dir.d/file.~"},
        {"NAME.", "NAME.~"},
        {"A.B~", "A.B~~"},                           // never the file itself
        {"song.w", "song.~"},
    };
    for (const auto& c : s_a) {
        char sz[64];
        EXPECT_TRUE(MAKEBACKUPNAME(c.pszIn, sz, sizeof sz));
        EXPECT_STREQ(sz, c.pszOut);
    }
    // Filled beforehand, so the empty string after the failure must have been written by the call.
    char sz[8] = "xxxxxxx";
    EXPECT_FALSE(MAKEBACKUPNAME("LONGNAME.INI", sz, sizeof sz));
    EXPECT_STREQ(sz, "");
    EXPECT_FALSE(MAKEBACKUPNAME("", sz, sizeof sz));
    // The size includes the terminating zero: "AB.IN~" has 6 characters and needs 7 bytes.
    EXPECT_TRUE(MAKEBACKUPNAME("AB.INI", sz, 7));    // exactly fits
    EXPECT_FALSE(MAKEBACKUPNAME("AB.INI", sz, 6));
}

TEST_F(FileTest, VerBackupFile)
{
    std::string ini = Path("WINMOLV.INI"), bak = Path("WINMOLV.IN~");
    EXPECT_FALSE(VERBACKUPFILE(ini.c_str()));        // nothing to back up
    EXPECT_FALSE(fs::exists(bak));
    WriteAll(ini, "[WinMolv]\r\nA=1\r\n");
    EXPECT_TRUE(VERBACKUPFILE(ini.c_str()));
    EXPECT_EQ(ReadAll(bak), "[WinMolv]\r\nA=1\r\n");
    // The file is copied, not renamed, so it must still be there unchanged.
    EXPECT_EQ(ReadAll(ini), "[WinMolv]\r\nA=1\r\n");
    WriteAll(ini, "[WinMolv]\r\nA=2\r\n");
    EXPECT_TRUE(VERBACKUPFILE(ini.c_str()));         // the newest copy replaces the old backup
    EXPECT_EQ(ReadAll(bak), "[WinMolv]\r\nA=2\r\n");
    fs::remove(ini);
    EXPECT_FALSE(VERBACKUPFILE(ini.c_str()));        // gone: the backup stays as it was
    EXPECT_EQ(ReadAll(bak), "[WinMolv]\r\nA=2\r\n");
}

} // namespace
