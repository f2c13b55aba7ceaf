// The wave folder's own files, deleting only what nothing uses, disk figures,
// compaction, and bundles: round trips, layout, cancel and failure leaving the
// old file, and broken bundles refused.
#include "orvaud_testutil.h"
#include "tarvek_testutil.h"
#include <map>
#include <set>

using namespace audtest;

namespace {

class AudFiles : public WaveDirTest {
protected:
    std::set<std::string> Listed()
    {
        std::set<std::string> names;
        CAUDFILEENUM* e = CAUDFILESYS::ENUMFILES();
        for (LPCSTR p = e->FIRST(); p; p = e->NEXT()) names.insert(p);
        delete e;
        return names;
    }
    std::string WaveDir() const { return (m_dir / "wave").string(); }
};

TEST_F(AudFiles, OnlyOwnUnusedFilesAreListedAndDeleted)
{
    CAUDEVENT* p = MakeEvent(Ramp(100));
    CAUDEVENT* q = MakeEvent(Ramp(50));
    WriteBytes(WaveDir() + "/mine.wav", WaveBytes(WaveSpec(), Pcm16(Ramp(5))));
    WriteBytes(WaveDir() + "/orv12345678.wav", WaveBytes(WaveSpec(), Pcm16(Ramp(5))));   // our name, not ours
    char sz[256];
    ASSERT_TRUE(CAUDFILESYS::GETWAVEFILEDIR(sz, sizeof sz));
    EXPECT_EQ(std::filesystem::path(sz), std::filesystem::path(WaveDir()));
    ASSERT_TRUE(CAUDFILESYS::SETCURRENTDIR(sz));
    std::set<std::string> names = Listed();
    ASSERT_EQ(names.size(), 2u);
    // a clone in the undo history or on the clipboard keeps the file in use
    CAUDEVENT* clone = q->CREATECLONE();
    q->DESTROY();
    for (const std::string& n : names) {
        std::string path = WaveDir() + "/" + n;
        EXPECT_FALSE(CAUDFILESYS::DELETE(path.c_str())) << n;
        int nStatus;
        AUDGETLASTERROR(&nStatus, NULL);
        EXPECT_EQ(nStatus, AUDST_INUSE);
    }
    clone->DESTROY();
    size_t nDeleted = 0;
    for (const std::string& n : names) nDeleted += CAUDFILESYS::DELETE((WaveDir() + "/" + n).c_str()) ? 1 : 0;
    EXPECT_EQ(nDeleted, 1u);                 // the one of the clone's data; p's stays
    EXPECT_TRUE(std::filesystem::exists(WaveDir() + "/mine.wav"));
    EXPECT_FALSE(CAUDFILESYS::DELETE((WaveDir() + "/mine.wav").c_str()));
    EXPECT_FALSE(CAUDFILESYS::DELETE((WaveDir() + "/orv12345678.wav").c_str()));
    EXPECT_EQ(Data(p), Ramp(100));
    p->DESTROY();
}

// A new session counts block ids from the start again: its new blocks must not
// take the names of files an earlier session left for its songs.
TEST_F(AudFiles, NewBlocksLeaveEarlierSessionsFilesAlone)
{
    CAUDEVENT* p = MakeEvent(Ramp(100));
    unsigned long nLast = 0;
    for (const auto& e : std::filesystem::directory_iterator(WaveDir())) {
        std::string n = e.path().filename().string();
        ASSERT_EQ(n.size(), 15u) << n;
        nLast = std::max(nLast, std::stoul(n.substr(3, 8), nullptr, 16));
    }
    ASSERT_GT(nLast, 0u);
    // the names the next blocks would take, as an earlier session left them
    std::vector<std::string> earlier;
    const std::vector<BYTE> theirs = WaveBytes(WaveSpec(), Pcm16(Ramp(7, 500)));
    for (unsigned long id = nLast + 1; id <= nLast + 32; id++) {
        char sz[32];
        snprintf(sz, sizeof sz, "/orv%08lx.wav", id);
        earlier.push_back(WaveDir() + sz);
        WriteBytes(earlier.back(), theirs);
    }
    CAUDEVENT* q = MakeEvent(Ramp(300, 9));
    EXPECT_EQ(Data(q), Ramp(300, 9));
    for (const std::string& s : earlier) EXPECT_EQ(ReadBytes(s), theirs) << s;
    size_t nFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(WaveDir())) nFiles += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(nFiles, 2 + earlier.size());
    p->DESTROY();
    q->DESTROY();
}

TEST_F(AudFiles, DiskFiguresAreSixtyFourBit)
{
    AUDLONGLONG llTotal = -1, llFree = -1;
    ASSERT_TRUE(CAUDFILESYS::GETDISKFREE(&llTotal, &llFree));
    EXPECT_GT(llTotal, 0);
    EXPECT_GE(llFree, 0);
    EXPECT_LE(llFree, llTotal);
    static_assert(sizeof(AUDLONGLONG) == 8, "64-bit sizes");
    // a wave folder not made yet: the disk it will be made on
    std::error_code ec;
    std::filesystem::remove_all(WaveDir(), ec);
    llTotal = llFree = -1;
    EXPECT_TRUE(CAUDFILESYS::GETDISKFREE(&llTotal, &llFree));
    EXPECT_GT(llTotal, 0);
    EXPECT_FALSE(std::filesystem::exists(WaveDir())) << "asking makes no folder";
    std::filesystem::create_directories(WaveDir(), ec);
}

TEST_F(AudFiles, CompactionKeepsSamplesAndLeavesUnusedBlocks)
{
    CAUDEVENT* p = MakeEvent(Ramp(1000, -500, 1));
    ASSERT_TRUE(p->DELETE(100, 900));
    ASSERT_TRUE(p->INSERTSILENCE(50, 10));
    CAUDEVENT* q = p->CREATECLONE();
    Samples want = Data(p);
    DWORD dwOld = AudEventGetId(p);
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEFILE(0));
    ASSERT_TRUE(CAUDDATACOMPACTOR::WRITE(p));
    ASSERT_TRUE(CAUDDATACOMPACTOR::WRITE(q));
    // nothing changes before the close
    EXPECT_EQ(AudEventGetId(q), dwOld);
    ASSERT_TRUE(CAUDDATACOMPACTOR::CLOSE());
    EXPECT_EQ(Data(p), want);
    EXPECT_EQ(Data(q), want);
    EXPECT_EQ(p->GETREFCOUNT(), 2);         // still shared: one new block for both
    EXPECT_TRUE(AUDISCHANGED());
    // the old block is no longer used and can go
    size_t nDeleted = 0;
    ASSERT_TRUE(CAUDFILESYS::SETCURRENTDIR(WaveDir().c_str()));
    for (const std::string& n : Listed()) nDeleted += CAUDFILESYS::DELETE((WaveDir() + "/" + n).c_str()) ? 1 : 0;
    EXPECT_EQ(nDeleted, 1u);
    EXPECT_EQ(Data(p), want);
    // a write that fails leaves every event as it was
    CAUDEVENT* r = MakeEvent(Ramp(10));
    ASSERT_TRUE(r->INSERTSILENCE(5, 5));
    DWORD dwId = AudEventGetId(r);
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEFILE(0));
    AUDFAILBLOCKWRITE(1);
    EXPECT_FALSE(CAUDDATACOMPACTOR::WRITE(r));
    AUDFAILBLOCKWRITE(0);
    CAUDDATACOMPACTOR::ABORT();
    EXPECT_EQ(AudEventGetId(r), dwId);
    for (CAUDEVENT* e : { p, q, r }) e->DESTROY();
}

struct EngineHooks {
    EngineHooks() { SEQSETAUDIOHOOKS(AUDGETSEQHOOKS()); }
    ~EngineHooks() { SEQSETAUDIOHOOKS(NULL); }
};

// what the program appends after the engine's form: "wrk4", its size, the image, a pad
void AppendSongChunk(const std::string& path, const std::vector<BYTE>& image)
{
    std::vector<BYTE> b = ReadBytes(path);
    b.insert(b.end(), { 'w', 'r', 'k', '4' });
    DWORD n = (DWORD)image.size();
    for (int i = 0; i < 4; i++) b.push_back((BYTE)(n >> (8 * i)));
    b.insert(b.end(), image.begin(), image.end());
    if (n & 1) b.push_back(0);
    WriteBytes(path, b);
}

TEST_F(AudFiles, BundlesCarryTheAudioToAnotherWaveFolder)
{
    EngineHooks hooks;
    CAUDEVENT* p = MakeEvent(Ramp(3000, -1500, 1), 100);
    AudEventSetTickOffset(p, -100);     // at tick 0, 100 samples later
    CAUDEVENT* q = MakeEvent(Ramp(77, 9, 9));
    ASSERT_TRUE(p->PASTE(q, 1000));
    Samples want = Data(p);
    CSEQ* s = CSEQ::CREATE();
    CSTREAM* c = CSTREAM::CREATE(CTRACK::CREATE(s, 1));
    {
        CEVENT e(p);
        c->APPEND(e);
    }
    q->DESTROY();
    std::string bun = Path("song.bun");
    WriteBytes(bun, { 'o', 'l', 'd' });
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(bun.c_str()));
    ASSERT_TRUE(CAUDDATACOMPACTOR::WRITE(c->GETAT(0).GETAUDEVENT()));
    ASSERT_TRUE(CAUDDATACOMPACTOR::CLOSE());
    std::vector<BYTE> image = SaveSong(s, SEQFMT_WORK);
    AppendSongChunk(bun, image);
    ASSERT_TRUE(CAUDDATACOMPACTOR::ENDBUNDLE());
    std::vector<BYTE> b = ReadBytes(bun);
    ASSERT_GT(b.size(), 12u);
    EXPECT_EQ(memcmp(b.data(), "RIFF", 4), 0);
    EXPECT_EQ(memcmp(b.data() + 8, "WAVE", 4), 0);
    EXPECT_FALSE(std::filesystem::exists(bun + ".old"));
    CSEQ::DESTROY(s);
    // on another machine: a fresh wave folder
    std::filesystem::create_directories(m_dir / "wave2");
    ASSERT_TRUE(AUDSETWAVEFILEDIR((m_dir / "wave2").string().c_str()));
    std::filesystem::remove_all(m_dir / "wave");
    ASSERT_TRUE(CAUDARCHIVE::PRELOADBUNDLE(bun.c_str()));
    CSEQ* t = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(t, image), SEQRES_SUCCESS);
    CTRACK* pt;
    ASSERT_TRUE(t->m_tracks.LOOKUP(1, &pt));
    CAUDEVENT* r = pt->m_streams.GETAT(0)->GETAT(0).GETAUDEVENT();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Data(r), want);
    EXPECT_EQ(AudEventGetStart(r), 100);
    CSEQ::DESTROY(t);
    // a plain wave file is no bundle
    WriteBytes(Path("plain.wav"), WaveBytes(WaveSpec(), Pcm16(Ramp(10))));
    EXPECT_FALSE(CAUDARCHIVE::PRELOADBUNDLE(Path("plain.wav").c_str()));
}

// the bytes of the bundle form of these events' audio, written at the path
static std::vector<BYTE> BundleForm(const std::string& path, const std::vector<CAUDEVENT*>& events, bool* pbWritten)
{
    *pbWritten = false;
    if (!CAUDDATACOMPACTOR::CREATEBUNDLE(path.c_str())) return {};
    for (CAUDEVENT* p : events)
        if (!CAUDDATACOMPACTOR::WRITE(p)) {
            CAUDDATACOMPACTOR::ABORT();
            return {};
        }
    if (!CAUDDATACOMPACTOR::CLOSE() || !CAUDDATACOMPACTOR::ENDBUNDLE()) return {};
    *pbWritten = true;
    return ReadBytes(path);
}

// The audio of a song just opened from its work file is still in the block
// files: a bundle of it, taken from those files, is the bundle of the same
// audio in memory, long blocks too. A block file gone by then fails the save.
TEST_F(AudFiles, BundlesOfAudioStillOnDiskAreThoseOfAudioInMemory)
{
    EngineHooks hooks;
    CAUDEVENT* p = MakeEvent(Ramp(2500001, 5, 7));
    CAUDEVENT* q = MakeEvent(Ramp(333, -40, 3));
    ASSERT_TRUE(q->PASTE(p, 100));      // pieces of two blocks
    const Samples wantP = Data(p), wantQ = Data(q);
    CSEQ* s = CSEQ::CREATE();
    CSTREAM* c = CSTREAM::CREATE(CTRACK::CREATE(s, 1));
    for (CAUDEVENT* e : { p, q }) {
        CEVENT ev(e);       // the song's now
        c->APPEND(ev);
    }
    bool bWritten;
    const std::vector<BYTE> fromMemory = BundleForm(Path("memory.bun"), { c->GETAT(0).GETAUDEVENT(), c->GETAT(1).GETAUDEVENT() }, &bWritten);
    ASSERT_TRUE(bWritten);
    std::vector<BYTE> image = SaveSong(s, SEQFMT_WORK);
    CSEQ::DESTROY(s);
    // opened again: the events name the files, nothing is read yet
    CSEQ* t = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(t, image), SEQRES_SUCCESS);
    CTRACK* pt;
    ASSERT_TRUE(t->m_tracks.LOOKUP(1, &pt));
    CSTREAM* ct = pt->m_streams.GETAT(0);
    ASSERT_EQ(ct->GETCOUNT(), 2);
    std::vector<CAUDEVENT*> opened = { ct->GETAT(0).GETAUDEVENT(), ct->GETAT(1).GETAUDEVENT() };
    EXPECT_EQ(BundleForm(Path("disk.bun"), opened, &bWritten), fromMemory);
    EXPECT_TRUE(bWritten);
    EXPECT_EQ(Data(opened[0]), wantP);
    EXPECT_EQ(Data(opened[1]), wantQ);
    CSEQ::DESTROY(t);

    // a block file gone: refused at the audio pass, the old bundle kept
    t = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(t, image), SEQRES_SUCCESS);
    ASSERT_TRUE(t->m_tracks.LOOKUP(1, &pt));
    ct = pt->m_streams.GETAT(0);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(WaveDir())) files.push_back(e.path().string());
    for (const std::string& f : files) std::filesystem::remove(f);
    std::string bun = Path("disk.bun");
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(bun.c_str()));
    EXPECT_FALSE(CAUDDATACOMPACTOR::WRITE(ct->GETAT(0).GETAUDEVENT()));
    int nStatus;
    AUDGETLASTERROR(&nStatus, NULL);
    EXPECT_EQ(nStatus, AUDST_NOTFOUND);
    CAUDDATACOMPACTOR::ABORT();
    EXPECT_EQ(ReadBytes(bun), fromMemory);
    CSEQ::DESTROY(t);
}

TEST_F(AudFiles, ACancelledOrFailedBundleLeavesTheOldFile)
{
    CAUDEVENT* p = MakeEvent(Ramp(100));
    std::string bun = Path("keep.bun");
    const std::vector<BYTE> old = { 'o', 'l', 'd', ' ', 'b', 'u', 'n' };
    WriteBytes(bun, old);
    // cancelled during the audio pass
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(bun.c_str()));
    ASSERT_TRUE(CAUDDATACOMPACTOR::WRITE(p));
    CAUDDATACOMPACTOR::ABORT();
    EXPECT_EQ(ReadBytes(bun), old);
    // the song chunk could not be added after the close
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(bun.c_str()));
    ASSERT_TRUE(CAUDDATACOMPACTOR::WRITE(p));
    ASSERT_TRUE(CAUDDATACOMPACTOR::CLOSE());
    CAUDDATACOMPACTOR::ABORT();
    EXPECT_EQ(ReadBytes(bun), old);
    // a new bundle started over an unfinished one ends that one first
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(bun.c_str()));
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(Path("other.bun").c_str()));
    EXPECT_EQ(ReadBytes(bun), old);
    CAUDDATACOMPACTOR::ABORT();
    EXPECT_FALSE(std::filesystem::exists(Path("other.bun")));
    // an end without a complete form fails and restores the old file
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(bun.c_str()));
    EXPECT_FALSE(CAUDDATACOMPACTOR::ENDBUNDLE());
    EXPECT_EQ(ReadBytes(bun), old);
    EXPECT_FALSE(std::filesystem::exists(bun + ".old"));
    p->DESTROY();
}

// the wave folder's files and their bytes
static std::map<std::string, std::vector<BYTE>> FolderFiles(const std::string& sDir)
{
    std::map<std::string, std::vector<BYTE>> m;
    for (const auto& e : std::filesystem::directory_iterator(sDir))
        m[e.path().filename().string()] = ReadBytes(e.path().string());
    return m;
}

// A bundle's blocks come in as whole files of the wave folder, a long block in
// many steps; when a block file cannot be written halfway through the load,
// the bundle is refused and the folder is left as it was: no block file, no
// temporary file.
TEST_F(AudFiles, ABundleLoadsWholeOrLeavesNoBlockFiles)
{
    // three blocks, the middle one longer than several of the reader's steps
    const std::vector<Samples> want = { Ramp(1001, 3, 5), Ramp(5000003, -7, 13), Ramp(77, 100, -1) };
    std::vector<CAUDEVENT*> events;
    for (const Samples& v : want) events.push_back(MakeEvent(v));
    std::string bun = Path("three.bun");
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(bun.c_str()));
    for (CAUDEVENT* p : events) ASSERT_TRUE(CAUDDATACOMPACTOR::WRITE(p));
    ASSERT_TRUE(CAUDDATACOMPACTOR::CLOSE());
    ASSERT_TRUE(CAUDDATACOMPACTOR::ENDBUNDLE());
    for (CAUDEVENT* p : events) p->DESTROY();
    std::filesystem::create_directories(m_dir / "wave2");
    ASSERT_TRUE(AUDSETWAVEFILEDIR((m_dir / "wave2").string().c_str()));
    const std::string dir = (m_dir / "wave2").string();
    WriteBytes(dir + "/mine.wav", { 'k', 'e', 'e', 'p' });
    const auto before = FolderFiles(dir);
    for (int nFail : { 1, 2, 3 }) {
        SCOPED_TRACE(nFail);
        AUDFAILBLOCKWRITE(nFail);
        EXPECT_FALSE(CAUDARCHIVE::PRELOADBUNDLE(bun.c_str()));
        AUDFAILBLOCKWRITE(0);
        int nStatus, nDetail;
        AUDGETLASTERROR(&nStatus, &nDetail);
        EXPECT_EQ(nStatus, AUDST_WRITEFAULT);
        EXPECT_EQ(nDetail, AUDDET_DISKFULL);
        EXPECT_EQ(FolderFiles(dir), before);
    }
    // then it loads: each block's file holds that block's samples
    ASSERT_TRUE(CAUDARCHIVE::PRELOADBUNDLE(bun.c_str()));
    auto after = FolderFiles(dir);
    ASSERT_EQ(after.size(), before.size() + want.size());
    std::multiset<Samples> inFiles;
    for (auto& e : after) {
        if (before.count(e.first)) continue;
        const std::vector<BYTE>& b = e.second;
        ASSERT_GT(b.size(), 44u);
        DWORD cbData;
        memcpy(&cbData, b.data() + 40, 4);
        ASSERT_LE(44 + (size_t)cbData, b.size()) << e.first;
        Samples v(cbData / 2);
        memcpy(v.data(), b.data() + 44, cbData);
        inFiles.insert(v);
    }
    EXPECT_EQ(inFiles, std::multiset<Samples>(want.begin(), want.end()));
}

TEST_F(AudFiles, BrokenBundlesAreRefused)
{
    CAUDEVENT* p = MakeEvent(Ramp(100));
    std::string bun = Path("b.bun");
    ASSERT_TRUE(CAUDDATACOMPACTOR::CREATEBUNDLE(bun.c_str()));
    ASSERT_TRUE(CAUDDATACOMPACTOR::WRITE(p));
    ASSERT_TRUE(CAUDDATACOMPACTOR::CLOSE());
    ASSERT_TRUE(CAUDDATACOMPACTOR::ENDBUNDLE());
    std::vector<BYTE> good = ReadBytes(bun);
    // a junk chunk before the form and chunks after it are fine
    const BYTE head[] = { 'J', 'U', 'N', 'K', 3, 0, 0, 0, 1, 2, 3, 0 }, tail[] = { 'x', 'x', 'x', 'x', 0, 0, 0, 0 };
    std::vector<BYTE> junk(sizeof head + good.size() + sizeof tail);
    memcpy(junk.data(), head, sizeof head);
    memcpy(junk.data() + sizeof head, good.data(), good.size());
    memcpy(junk.data() + sizeof head + good.size(), tail, sizeof tail);
    WriteBytes(bun, junk);
    EXPECT_TRUE(CAUDARCHIVE::PRELOADBUNDLE(bun.c_str()));
    // every cut of the file is refused, and leaves no block file
    size_t nFiles = FolderFiles(WaveDir()).size();
    for (size_t n = 0; n < good.size(); n += 7) {
        WriteBytes(bun, std::vector<BYTE>(good.begin(), good.begin() + n));
        EXPECT_FALSE(CAUDARCHIVE::PRELOADBUNDLE(bun.c_str())) << n;
    }
    EXPECT_EQ(FolderFiles(WaveDir()).size(), nFiles);
    EXPECT_FALSE(CAUDARCHIVE::PRELOADBUNDLE(Path("none.bun").c_str()));
    // an index whose block reaches past the samples, or names a path, is refused
    size_t nIdx = 0;
    for (size_t i = 0; i + 4 <= good.size(); i++)
        if (!memcmp(good.data() + i, "orvb", 4)) nIdx = i;
    ASSERT_GT(nIdx, 0u);
    static const struct { size_t at; BYTE b; } s_aDamage[] = {
        { 8 + 8 + 4, 101 },         // block 0's length: 101 of 100 samples
        { 8 + 8 + 0, 1 },           // its offset: 1, so its end passes the samples
        { 8 + 8 + 9, '/' },         // its name's first character
    };
    for (const auto& d : s_aDamage) {
        std::vector<BYTE> bad = good;
        bad[nIdx + d.at] = d.b;
        WriteBytes(bun, bad);
        EXPECT_FALSE(CAUDARCHIVE::PRELOADBUNDLE(bun.c_str())) << d.at;
    }
    p->DESTROY();
}

}
