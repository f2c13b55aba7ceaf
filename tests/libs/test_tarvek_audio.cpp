// Audio events through the audio engine's hooks: deep copies, level, lengths,
// work-file bytes and the missing-audio result.
#include <gtest/gtest.h>
#include "tarvek_testutil.h"

class CAUDEVENT {
public:
    LONG lSamples;
    int nLevel;
    char szFile[16];
};

namespace {

static int s_nLive;

static CAUDEVENT* FakeNew(LONG lSamples, const char* pszFile)
{
    CAUDEVENT* p = new CAUDEVENT{lSamples, 64, {}};
    snprintf(p->szFile, sizeof p->szFile, "%s", pszFile);
    s_nLive++;
    return p;
}
static CAUDEVENT* FakeClone(const CAUDEVENT* p) { s_nLive++; return new CAUDEVENT(*p); }
static void FakeDestroy(CAUDEVENT* p) { s_nLive--; delete p; }
static LONG FakeDuration(const CAUDEVENT* p) { return p->lSamples; }
static int FakeGetLevel(const CAUDEVENT* p) { return p->nLevel; }
static void FakeSetLevel(CAUDEVENT* p, int n) { p->nLevel = n; }
static LONG FakeRate() { return 48000; }
static DWORD FakeSave(const CAUDEVENT* p, BYTE* pb, DWORD cb)
{
    if (pb && cb >= sizeof *p) memcpy(pb, p, sizeof *p);
    return sizeof *p;
}
static CAUDEVENT* FakeLoad(const BYTE* pb, DWORD cb, BOOL* pbMissing)
{
    if (cb != sizeof(CAUDEVENT)) return NULL;
    CAUDEVENT x;
    memcpy(&x, pb, sizeof x);               // the file's bytes need not be aligned
    CAUDEVENT* p = FakeClone(&x);
    *pbMissing = strcmp(p->szFile, "gone.wav") == 0;
    return p;
}
static LPCSTR FakeName(const CAUDEVENT* p) { return p->szFile; }
static CAUDEVENT* FakeCreate() { return FakeNew(0, ""); }

struct Hooks {
    Hooks()
    {
        SEQAUDIOHOOKS h = { FakeClone, FakeDestroy, FakeDuration, FakeGetLevel, FakeSetLevel, FakeRate,
                            FakeSave, FakeLoad, FakeName, FakeCreate };
        SEQSETAUDIOHOOKS(&h);
    }
    ~Hooks() { SEQSETAUDIOHOOKS(NULL); }
};

TEST(TarvekAudio, CopiesLevelsAndLengths)
{
    Hooks hooks;
    s_nLive = 0;
    {
        CSEQ* s = CSEQ::CREATE();           // 120 bpm, 120 ppq: 240 ticks a second
        CEVENT a(FakeNew(48000, "a.wav"));
        a.SETTIME(240);
        EXPECT_EQ(a.GETKIND(), EVK_AUDIO);
        CEVENT b(a);
        EXPECT_EQ(s_nLive, 2);
        EXPECT_NE(a.GETAUDEVENT(), b.GETAUDEVENT());
        a.SETVELOCITY(100);                 // an audio event's velocity is its level
        EXPECT_EQ(a.GETAUDEVENTVEL(), 100);
        EXPECT_EQ(b.GETAUDEVENTVEL(), 64);
        EXPECT_EQ(a.GETSAMPLETIME(s), 48000);
        EXPECT_EQ(a.GETSAMPLEDURATION(s), 48000);
        EXPECT_EQ(a.GETTICKDURATION(s), 240);
        CTRACK* t = CTRACK::CREATE(s, 0);
        CSTREAM* c = CSTREAM::CREATE(t);
        c->APPEND(a);
        EXPECT_EQ(c->GETENDTIME(), 480);
        EXPECT_EQ(s_nLive, 3);
        CSEQ::DESTROY(s);
        EXPECT_EQ(s_nLive, 2);
        CEVENT fresh(EVK_AUDIO);            // a new audio event has an empty audio object
        ASSERT_NE(fresh.GETAUDEVENT(), nullptr);
        EXPECT_EQ(fresh.GETAUDEVENT()->lSamples, 0);
        CEVENT n = MakeEvent(0x90, 5, 60, 1, 1);
        n.SETTYPE(EVK_AUDIO);
        EXPECT_NE(n.GETAUDEVENT(), nullptr);
        EXPECT_EQ(n.GETTIME(), 5);
        EXPECT_EQ(s_nLive, 4);
        n.SETTYPE(0x90);                    // and loses it again
        EXPECT_EQ(s_nLive, 3);
    }
    EXPECT_EQ(s_nLive, 0);
}

TEST(TarvekAudio, WorkFileAndMissingAudio)
{
    Hooks hooks;
    static const struct { const char* pszFile; int res; } s_a[] = {
        {"here.wav", SEQRES_SUCCESS}, {"gone.wav", SEQRES_MISSINGAUDIO},
    };
    for (const auto& c : s_a) {
        CSEQ* s = CSEQ::CREATE();
        CSTREAM* p = CSTREAM::CREATE(CTRACK::CREATE(s, 4));
        CEVENT e(FakeNew(1234, c.pszFile));
        e.SETTIME(7);
        p->APPEND(e);
        std::vector<BYTE> ab = SaveSong(s, SEQFMT_WORK);
        CSEQ* t = CSEQ::CREATE();
        EXPECT_EQ(LoadSong(t, ab), c.res) << c.pszFile;
        CTRACK* pt;
        ASSERT_TRUE(t->m_tracks.LOOKUP(4, &pt));
        const CEVENT& f = pt->m_streams.GETAT(0)->GETAT(0);
        ASSERT_NE(f.GETAUDEVENT(), nullptr);
        EXPECT_EQ(f.GETAUDEVENT()->lSamples, 1234);
        EXPECT_STREQ(f.GETAUDEVENT()->szFile, c.pszFile);
        std::vector<std::string> names;
        CVecFile file(ab);
        EXPECT_EQ(CSEQ::GETAUDIOFILEREFERENCES(&file, [](void* pv, LPCSTR psz) {
            ((std::vector<std::string>*)pv)->push_back(psz); }, &names, FALSE), SEQRES_SUCCESS);
        EXPECT_EQ(names, std::vector<std::string>{c.pszFile});
        CSEQ::DESTROY(t);
        CSEQ::DESTROY(s);
    }
}

} // namespace
