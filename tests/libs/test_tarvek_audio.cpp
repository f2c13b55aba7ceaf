// Audio events through the audio engine's hooks: deep copies, level, lengths,
// work-file bytes and the missing-audio result.
#include <gtest/gtest.h>
#include "tarvek_testutil.h"

// Tests how songs copy, save, load and list audio events, with a small fake audio engine behind
// the hooks. The fake functions work on this plain struct and count the objects alive in s_nLive,
// so a missing copy or a missing destroy shows as a wrong number. Hooks installs them at the start
// of a test and takes them out at its end; its SET can also leave out the load or the name hook.
// s_cbExtra and s_bShortSave change how FakeSave answers, and FakeLoad accepts only the size that
// follows from the current s_cbExtra.
class CAUDEVENT {
public:
    LONG lSamples;
    int nLevel;
    char szFile[16];
};

namespace {

// Raised by FakeNew and FakeClone, lowered by FakeDestroy. FakeLoad and FakeCreate go through the
// first two, so their objects are counted as well.
static int s_nLive;

// Each new object starts at level 64, which the copy test relies on. snprintf cuts a name to the
// 15 characters that fit before the NUL.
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
// the stored form's size past the fake's own bytes; a save that writes less than it said
static DWORD s_cbExtra = 0;
static BOOL s_bShortSave = FALSE;
// With no buffer, or one smaller than the struct, it only returns the size needed. Otherwise it
// writes the struct and fills the rest with 0x5A; in the short case it then reports one byte less
// than it was given.
static DWORD FakeSave(const CAUDEVENT* p, BYTE* pb, DWORD cb)
{
    if (pb && cb >= sizeof *p) {
        memcpy(pb, p, sizeof *p);
        memset(pb + sizeof *p, 0x5A, cb - sizeof *p);
        if (s_bShortSave) return cb - 1;
    }
    return sizeof *p + s_cbExtra;
}
static CAUDEVENT* FakeLoad(const BYTE* pb, DWORD cb, BOOL* pbMissing)
{
    // The size must be exactly what FakeSave announces, so s_cbExtra may not change between saving
    // a song and loading it.
    if (cb != sizeof(CAUDEVENT) + s_cbExtra) return NULL;
    CAUDEVENT x;
    memcpy(&x, pb, sizeof x);               // the file's bytes need not be aligned
    CAUDEVENT* p = FakeClone(&x);
    *pbMissing = strcmp(p->szFile, "gone.wav") == 0;
    // A missing file only sets the flag; the object is returned all the same, so the event keeps
    // its length and name.
    return p;
}
static LPCSTR FakeName(const CAUDEVENT* p) { return p->szFile; }
static CAUDEVENT* FakeCreate() { return FakeNew(0, ""); }

struct Hooks {
    Hooks() { SET(TRUE, TRUE); }
    // Destroying an event needs the destroy hook. The tests declare their Hooks object first, so
    // it is the last local to go and outlives their events.
    ~Hooks() { SEQSETAUDIOHOOKS(NULL); }
    // without the load or the name hook an audio event cannot name its file
    static void SET(BOOL bLoad, BOOL bName)
    {
        SEQAUDIOHOOKS h = { FakeClone, FakeDestroy, FakeDuration, FakeGetLevel, FakeSetLevel, FakeRate,
                            FakeSave, bLoad ? FakeLoad : NULL, bName ? FakeName : NULL, FakeCreate, NULL, NULL, NULL, NULL, NULL, NULL };
        SEQSETAUDIOHOOKS(&h);
    }
};

TEST(TarvekAudio, CopiesLevelsAndLengths)
{
    Hooks hooks;
    // The counts below are absolute, so the test starts from zero. The inner block ends before the
    // final check so that a, b, fresh and n are gone by then.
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
        // 240 ticks at 240 a second are one second, which is 48000 samples at the rate FakeRate
        // returns. The length of 48000 samples converts back to 240 ticks in the same way.
        EXPECT_EQ(a.GETSAMPLETIME(s), 48000);
        EXPECT_EQ(a.GETSAMPLEDURATION(s), 48000);
        EXPECT_EQ(a.GETTICKDURATION(s), 240);
        CTRACK* t = CTRACK::CREATE(s, 0);
        CSTREAM* c = CSTREAM::CREATE(t);
        c->APPEND(a);
        // The end is the start plus the length in ticks: 240 + 240 = 480.
        EXPECT_EQ(c->GETENDTIME(), 480);
        // Appending made a third object, the stream's own copy. Destroying the song takes that one
        // away and leaves those of a and b.
        EXPECT_EQ(s_nLive, 3);
        CSEQ::DESTROY(s);
        EXPECT_EQ(s_nLive, 2);
        CEVENT fresh(EVK_AUDIO);            // a new audio event has an empty audio object
        ASSERT_NE(fresh.GETAUDEVENT(), nullptr);
        EXPECT_EQ(fresh.GETAUDEVENT()->lSamples, 0);
        // A note turned into an audio event gets an object of its own and keeps its time of 5;
        // turned back into a note, it must give the object up.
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
        // For "gone.wav" the result reports the missing audio, but the song is loaded: the checks
        // below find the event complete.
        EXPECT_EQ(LoadSong(t, ab), c.res) << c.pszFile;
        CTRACK* pt;
        ASSERT_TRUE(t->m_tracks.LOOKUP(4, &pt));
        const CEVENT& f = pt->m_streams.GETAT(0)->GETAT(0);
        ASSERT_NE(f.GETAUDEVENT(), nullptr);
        EXPECT_EQ(f.GETAUDEVENT()->lSamples, 1234);
        EXPECT_STREQ(f.GETAUDEVENT()->szFile, c.pszFile);
        std::vector<std::string> names;
        CVecFile file(ab);
        // The callback is a plain function pointer and cannot capture, so the vector travels
        // through the void pointer.
        EXPECT_EQ(CSEQ::GETAUDIOFILEREFERENCES(&file, [](void* pv, LPCSTR psz) {
            ((std::vector<std::string>*)pv)->push_back(psz); }, &names, FALSE), SEQRES_SUCCESS);
        EXPECT_EQ(names, std::vector<std::string>{c.pszFile});
        CSEQ::DESTROY(t);
        CSEQ::DESTROY(s);
    }
}

// An audio event is saved whole, however large its stored form, or the save
// fails and says why: never success with the event left out.
TEST(TarvekAudio, AWorkFileHoldsTheWholeEventOrTheSaveFails)
{
    Hooks hooks;
    static const struct { const char* pszCase; DWORD cbExtra; BOOL bShort; int res; } s_a[] = {
        {"1 MB and more", 0x180000, FALSE, SEQRES_SUCCESS},
        {"the most a work file holds", 0x4000000 - sizeof(CAUDEVENT), FALSE, SEQRES_SUCCESS},
        {"past it", 0x4000000 - sizeof(CAUDEVENT) + 1, FALSE, SEQRES_TOOLARGE},
        {"the engine wrote less than it said", 0, TRUE, SEQRES_NOMEMORY},
    };
    // The size stored is the struct plus cbExtra, so the struct's size cancels out: the second row
    // comes to exactly 0x4000000 bytes, 64 MB, and the third is one byte over.
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszCase);
        s_cbExtra = c.cbExtra;
        s_bShortSave = c.bShort;
        CSEQ* s = CSEQ::CREATE();
        CSTREAM* p = CSTREAM::CREATE(CTRACK::CREATE(s, 4));
        CEVENT e(FakeNew(1234, "here.wav"));
        p->APPEND(e);
        CVecFile f;
        EXPECT_EQ(s->SAVE(&f), c.res);
        if (c.res == SEQRES_SUCCESS) {
            CSEQ* t = CSEQ::CREATE();
            ASSERT_EQ(LoadSong(t, f.m_ab), SEQRES_SUCCESS);
            CTRACK* pt;
            ASSERT_TRUE(t->m_tracks.LOOKUP(4, &pt));
            ASSERT_NE(pt->m_streams.GETAT(0)->GETAT(0).GETAUDEVENT(), nullptr);
            EXPECT_EQ(pt->m_streams.GETAT(0)->GETAT(0).GETAUDEVENT()->lSamples, 1234);
            CSEQ::DESTROY(t);
        } else {
            // what was written is no song: the failure is the answer
            CSEQ* t = CSEQ::CREATE();
            EXPECT_NE(LoadSong(t, f.m_ab), SEQRES_SUCCESS);
            CSEQ::DESTROY(t);
        }
        CSEQ::DESTROY(s);
    }
    // Both switches are shared by the whole file, and a size left over here would change what
    // later tests save and load.
    s_cbExtra = 0;
    s_bShortSave = FALSE;
}

// A disk clean-up trusts an empty answer only when the files are truly known.
TEST(TarvekAudio, FileReferencesAreKnownOrAFailure)
{
    Hooks hooks;
    static const struct {
        const char* pszCase;
        const char* pszFile;        // NULL: a song without audio
        BOOL bLoad, bName;
        int res;
        std::vector<std::string> names;
    } s_a[] = {
        { "named", "here.wav", TRUE, TRUE, SEQRES_SUCCESS, {"here.wav"} },
        { "a missing file is still named", "gone.wav", TRUE, TRUE, SEQRES_SUCCESS, {"gone.wav"} },
        { "an event without a file", "", TRUE, TRUE, SEQRES_SUCCESS, {} },
        { "no name hook", "here.wav", TRUE, FALSE, SEQRES_PARTIAL, {} },
        { "audio that cannot load", "here.wav", FALSE, TRUE, SEQRES_PARTIAL, {} },
        { "no audio, no hooks", NULL, FALSE, FALSE, SEQRES_SUCCESS, {} },
    };
    for (const auto& c : s_a) {
        // The song is built and saved with all hooks in place; the row's narrower set is installed
        // only for reading the references.
        Hooks::SET(TRUE, TRUE);
        CSEQ* s = CSEQ::CREATE();
        CSTREAM* p = CSTREAM::CREATE(CTRACK::CREATE(s, 2));
        // Without a file name the song holds only the note appended below, so even missing hooks
        // leave nothing unknown.
        if (c.pszFile) {
            CEVENT e(FakeNew(500, c.pszFile));
            p->APPEND(e);
        }
        p->APPEND(CEVENT(EVK_NOTE, 60, 100));
        std::vector<BYTE> ab = SaveSong(s, SEQFMT_WORK);
        Hooks::SET(c.bLoad, c.bName);
        std::vector<std::string> names;
        CVecFile file(ab);
        EXPECT_EQ(CSEQ::GETAUDIOFILEREFERENCES(&file, [](void* pv, LPCSTR psz) {
            ((std::vector<std::string>*)pv)->push_back(psz); }, &names, FALSE), c.res) << c.pszCase;
        EXPECT_EQ(names, c.names) << c.pszCase;
        CVecFile again(ab);
        // The second call passes no callback and a different last argument, and must come to the
        // same result as the first.
        EXPECT_EQ(CSEQ::GETAUDIOFILEREFERENCES(&again, NULL, NULL, TRUE), c.res) << c.pszCase;
        Hooks::SET(TRUE, TRUE);
        CSEQ::DESTROY(s);
    }
    CVecFile junk(std::vector<BYTE>(64, 0x55));
    EXPECT_EQ(CSEQ::GETAUDIOFILEREFERENCES(&junk, NULL, NULL, FALSE), SEQRES_NOTASONG);
    // The count is not reset in this test, so an object left alive by an earlier one can also show
    // here.
    EXPECT_EQ(s_nLive, 0);
}

} // namespace
