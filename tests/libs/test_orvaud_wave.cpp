// Wave files in and out: every sample format to exact samples, rate conversion,
// broken files refused with the event untouched, export of mixed tracks, and
// audio events through work files.
#include "orvaud_testutil.h"
#include <functional>
#include "tarvek_testutil.h"
#include <cmath>
#include <set>

using namespace audtest;

namespace {

// Tests here build wave or song bytes in memory, pass them through the audio engine and compare
// the result sample by sample. The wave tests write a file into the fixture's folder, then import
// it or read back an export. The song tests connect the audio engine to the sequencer through
// EngineHooks, and most save a song with SaveSong and load it into a second CSEQ with LoadSong.
// Status, sample rate and hooks are shared by the whole program, so a test reads the status right
// after the call it checks and puts back the rate or hooks it changed.
class AudWave : public WaveDirTest {};

// Writes the low nBytes of x with the lowest byte first, the order wave files use, and drops the
// rest. Put(v, 0x000080, 3) appends 80 00 00, which lets one helper write 24-bit, 32-bit and
// 64-bit samples.
void Put(std::vector<BYTE>& v, uint64_t x, int nBytes) { for (int i = 0; i < nBytes; i++) v.push_back((BYTE)(x >> (8 * i))); }

TEST_F(AudWave, ImportsEveryFormatToExactSamples)
{
    // each case: its format, its data bytes, and the 16-bit samples they become
    auto f32 = [](float f) { uint32_t u; memcpy(&u, &f, 4); return (uint64_t)u; };
    // Like f32, this copies the bits of the number unchanged into an integer, so that Put can
    // write a floating-point sample as plain bytes.
    auto f64 = [](double d) { uint64_t u; memcpy(&u, &d, 8); return u; };
    struct Case { const char* name; WaveSpec spec; std::vector<BYTE> data; Samples left, right; };
    std::vector<Case> cases;
    { Case c{ "8-bit", {}, {}, {}, {} }; c.spec.wBits = 8;
      // 8-bit samples are unsigned around 128, and each becomes (byte - 128) * 256: 255 gives 127
      // * 256 = 32512, so the top of the 16-bit range is not reached, while 0 gives exactly
      // -32768.
      c.data = { 0, 128, 255, 1 }; c.left = { -32768, 0, 32512, -32512 }; cases.push_back(c); }
    { Case c{ "16-bit", {}, Pcm16({ 1, -1, 32767, -32768 }), { 1, -1, 32767, -32768 }, {} }; cases.push_back(c); }
    { Case c{ "24-bit, rounded and saturated", {}, {}, {}, {} }; c.spec.wBits = 24;
      // The 24-bit value is divided by 256 and rounded to nearest. 0x000080 is 128, exactly half a
      // step, and goes up to 1; 0xFFFF81 is -127, just under half a step, and goes to 0. 0x7FFFFF
      // would round up to 32768 and is held at 32767.
      Put(c.data, 0x000080, 3); Put(c.data, 0x7FFFFF, 3); Put(c.data, 0x800000, 3); Put(c.data, 0xFFFF81, 3);
      c.left = { 1, 32767, -32768, 0 }; cases.push_back(c); }
    { Case c{ "32-bit", {}, {}, {}, {} }; c.spec.wBits = 32;
      // The upper 16 bits survive. The lower half, 0x5678, is less than half a step, so rounding
      // leaves 0x1234 as it is.
      Put(c.data, 0x12345678, 4); Put(c.data, 0x80000000, 4); c.left = { 0x1234, -32768 }; cases.push_back(c); }
    { Case c{ "float", {}, {}, {}, {} }; c.spec.wTag = 3; c.spec.wBits = 32;
      // Floats are scaled by 32768, so 0.5 becomes 16384. 2.0 is past full scale and saturates
      // instead of wrapping, and NAN, which has no place in the range, must come out as silence.
      Put(c.data, f32(0.5f), 4); Put(c.data, f32(-1.0f), 4); Put(c.data, f32(2.0f), 4); Put(c.data, f32(NAN), 4);
      c.left = { 16384, -32768, 32767, 0 }; cases.push_back(c); }
    { Case c{ "double", {}, {}, {}, {} }; c.spec.wTag = 3; c.spec.wBits = 64;
      Put(c.data, f64(-0.25), 8); c.left = { -8192 }; cases.push_back(c); }
    { Case c{ "extensible 16-bit stereo", {}, Pcm16({ 10, -10, 20, -20 }), { 10, 20 }, { -10, -20 } };
      // Frames are interleaved left then right, so the data 10, -10, 20, -20 splits into 10, 20 on
      // the left and -10, -20 on the right.
      c.spec.bExtensible = true; c.spec.wChannels = 2; cases.push_back(c); }
    { Case c{ "extensible float", {}, {}, {}, {} }; c.spec.bExtensible = true; c.spec.wSubTag = 3; c.spec.wBits = 32;
      Put(c.data, f32(0.25f), 4); c.left = { 8192 }; cases.push_back(c); }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Path("in.wav");
        WriteBytes(path, WaveBytes(c.spec, c.data));
        CAUDEVENT* l = CAUDEVENT::CREATE();
        CAUDEVENT* r = CAUDEVENT::CREATE();
        // A right event is passed for mono files too. It must stay empty then, which is why the
        // mono cases leave their right list empty.
        ASSERT_TRUE(l->IMPORTRIFFWAVE(path.c_str(), r, 0));
        EXPECT_EQ(Data(l), c.left);
        EXPECT_EQ(Data(r), c.right);
        l->DESTROY();
        r->DESTROY();
    }
}

// With NULL for the right event, a stereo file has to end up as one mono event. The same file also
// checks that the reader steps over an unknown chunk, including the pad byte that its stored size
// of 3 does not count.
TEST_F(AudWave, StereoWithoutARightEventIsMixedAndOddChunksAreSkipped)
{
    // a LIST chunk of odd size with its pad byte before the format
    std::vector<BYTE> v = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0 };
    WaveSpec w;
    w.wChannels = 2;
    std::vector<BYTE> tail = WaveBytes(w, Pcm16({ 100, 300, -5, -8, 32767, 32767 }));
    // The first 12 bytes of the built file are its own RIFF header. They are left out because v
    // already starts with one, and only the chunks after it are wanted.
    v.insert(v.end(), tail.begin() + 12, tail.end());
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself. It can be
    // filled in only now that the whole length is known.
    DWORD cb = (DWORD)v.size() - 8;
    memcpy(&v[4], &cb, 4);
    WriteBytes(Path("odd.wav"), v);
    CAUDEVENT* p = CAUDEVENT::CREATE();
    ASSERT_TRUE(p->IMPORTRIFFWAVE(Path("odd.wav").c_str(), NULL, 0));
    // Each frame becomes the mean of its two sides, rounded down: (-5 - 8) / 2 is -6.5 and gives
    // -7. The last frame adds up to 65534, so the sum needs more than 16 bits before it is halved.
    EXPECT_EQ(Data(p), (Samples{ 200, -7, 32767 }));
    p->DESTROY();
}

TEST_F(AudWave, OtherRatesAreConvertedToTheEngineRate)
{
    // a 1 kHz sine at 22050 Hz becomes twice as many samples with its amplitude kept
    const int n = 22050;
    Samples s(n);
    for (int i = 0; i < n; i++) s[i] = (int16_t)std::lrint(16000 * std::sin(2 * kPi * 1000 * i / 22050.0));
    WaveSpec w;
    w.dwRate = 22050;
    WriteBytes(Path("half.wav"), WaveBytes(w, Pcm16(s)));
    CAUDEVENT* p = CAUDEVENT::CREATE();
    ASSERT_TRUE(p->IMPORTRIFFWAVE(Path("half.wav").c_str(), NULL, 0));
    // One second of audio stays one second: 22050 samples at 22050 Hz become 44100 at the engine's
    // rate.
    ASSERT_EQ(p->GETDURATION(), 44100);
    Samples d = Data(p);
    double err = 0;
    // The result is compared with the same sine computed directly at 44100 Hz. About a thousand
    // samples at each end are left out, as a converter lacks neighbours on one side there.
    for (int i = 1000; i < 43000; i++) err = std::max(err, std::fabs(d[i] - 16000 * std::sin(2 * kPi * 1000 * i / 44100.0)));
    EXPECT_LT(err, 80);     // within 0.25 % of full scale
    p->DESTROY();
}

TEST_F(AudWave, BrokenFilesAreRefusedAndTheEventKeepsItsAudio)
{
    WaveSpec w;
    std::vector<BYTE> good = WaveBytes(w, Pcm16(Ramp(100)));
    // Overwrites bytes in a fresh copy of the good file, so each case built this way differs from
    // a readable file in one field only. The offsets count on the plain 44-byte header: format
    // size at 16, data size at 40. The patch must fit inside the file, as nothing here checks it.
    auto with = [&](size_t at, std::vector<BYTE> bytes) { std::vector<BYTE> v = good; memcpy(&v[at], bytes.data(), bytes.size()); return v; };
    WaveSpec w3 = w; w3.wChannels = 3;
    WaveSpec wAdpcm = w; wAdpcm.wTag = 2; wAdpcm.wBits = 4;
    WaveSpec wBadAlign = w; wBadAlign.wAlign = 3;
    WaveSpec wRate = w; wRate.dwRate = 1000;
    // 36 bytes are the 12-byte RIFF header, the 8-byte chunk header and the 16 bytes of the
    // format, so the file ends just where the data chunk would begin.
    std::vector<BYTE> noData(good.begin(), good.begin() + 36);
    struct Case { const char* name; std::vector<BYTE> bytes; int nStatus; };
    const Case cases[] = {
        { "empty", {}, AUDST_BADFILE },
        { "not a riff", with(0, { 'R', 'I', 'F', 'X' }), AUDST_BADFILE },
        { "not a wave form", with(8, { 'A', 'V', 'I', ' ' }), AUDST_BADFILE },
        { "truncated data", std::vector<BYTE>(good.begin(), good.end() - 10), AUDST_BADFILE },
        { "data size past the end", with(40, { 0xFF, 0xFF, 0xFF, 0xFF }), AUDST_BADFILE },
        { "format size past the end", with(16, { 0xF0, 0xFF, 0xFF, 0x7F }), AUDST_BADFILE },
        { "short format", with(16, { 8, 0, 0, 0 }), AUDST_BADFILE },
        { "no data chunk", noData, AUDST_BADFILE },
        { "three channels", WaveBytes(w3, Pcm16(Ramp(99))), AUDST_BADFILE },
        { "compressed", WaveBytes(wAdpcm, { 1, 2, 3, 4 }), AUDST_BADFILE },
        { "inconsistent block align", WaveBytes(wBadAlign, Pcm16(Ramp(9))), AUDST_BADFILE },
        { "rate out of range", WaveBytes(wRate, Pcm16(Ramp(9))), AUDST_BADFILE },
    };
    Samples keep = Ramp(50, 7, 3);
    // Both events start with known audio, so a refused import that had already cleared or partly
    // filled either side would show. The id is compared as well, to catch an event that was reset
    // and then given equal samples.
    CAUDEVENT* p = MakeEvent(keep);
    CAUDEVENT* r = MakeEvent(keep);
    DWORD dwId = AudEventGetId(p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("bad.wav"), c.bytes);
        EXPECT_FALSE(p->IMPORTRIFFWAVE(Path("bad.wav").c_str(), r, 0));
        int nStatus, nDetail;
        AUDGETLASTERROR(&nStatus, &nDetail);
        EXPECT_EQ(nStatus, c.nStatus);
        EXPECT_EQ(Data(p), keep);
        EXPECT_EQ(Data(r), keep);
        EXPECT_EQ(AudEventGetId(p), dwId);
    }
    // A file that does not exist must be told apart from one that is damaged, so it has its own
    // status.
    EXPECT_FALSE(p->IMPORTRIFFWAVE(Path("none.wav").c_str(), NULL, 0));
    int nStatus;
    AUDGETLASTERROR(&nStatus, NULL);
    EXPECT_EQ(nStatus, AUDST_NOTFOUND);
    p->DESTROY();
    r->DESTROY();
}

TEST_F(AudWave, ExportMixesEachSideWithLevels)
{
    CAUDEVENT* a = MakeEvent({ 1000, 2000, 3000 }, 2);
    CAUDEVENT* b = MakeEvent({ 100, 200 }, 3);
    CAUDEVENT* c = MakeEvent({ 30000, 30000 }, 0);
    // A level of 16384 leaves samples unchanged, so 8192 turns b into 50 and 100. For c, 30000
    // nearly doubles to about 59998 and is held at 32767.
    AudEventSetLevel(b, 8192);          // half
    AudEventSetLevel(c, 32767);         // twice, saturating
    CAUDTRACK l, r;
    l.ADD(a);
    l.ADD(b);
    r.ADD(c);
    ASSERT_TRUE(CAUDTRACK::EXPORTRIFFWAVE(Path("out.wav").c_str(), &l, &r, 0, 6));
    CAUDEVENT* el = CAUDEVENT::CREATE();
    CAUDEVENT* er = CAUDEVENT::CREATE();
    ASSERT_TRUE(el->IMPORTRIFFWAVE(Path("out.wav").c_str(), er, 0));
    // Event a starts at sample 2 and b at 3, so they overlap in two places: 2000 + 50 = 2050 and
    // 3000 + 100 = 3100. Samples of the range that no event covers are written as zeros.
    EXPECT_EQ(Data(el), (Samples{ 0, 0, 1000, 2050, 3100, 0 }));
    EXPECT_EQ(Data(er), (Samples{ 32767, 32767, 0, 0, 0, 0 }));
    std::vector<BYTE> file = ReadBytes(Path("out.wav"));
    // 44 header bytes and six frames of 4 bytes, two bytes for each side.
    ASSERT_EQ(file.size(), 44u + 6 * 4);
    EXPECT_EQ(file[22], 2);     // stereo
    EXPECT_EQ(file[34], 16);    // 16-bit
    // a failed export leaves no file behind
    EXPECT_FALSE(CAUDTRACK::EXPORTRIFFWAVE(Path("nodir/out.wav").c_str(), &l, &r, 0, 6));
    int nStatus, nDetail;
    AUDGETLASTERROR(&nStatus, &nDetail);
    EXPECT_EQ(nStatus, AUDST_WRITEFAULT);
    EXPECT_EQ(nDetail, AUDDET_DISKFULL);
    for (CAUDEVENT* p : { a, b, c, el, er }) p->DESTROY();
}

// A range longer than the longest event has sizes no wave header holds: it is
// refused before a byte is written.
TEST_F(AudWave, ExportRefusesARangePastTheLongestEvent)
{
    CAUDEVENT* a = MakeEvent({ 1000, 2000 }, 0);
    CAUDTRACK l;
    l.ADD(a);
    // The two ends test different things: the largest LONG would overflow a 32-bit byte count,
    // while MAXDURATION + 1 is the first length past the limit.
    for (LONG lThru : { (LONG)0x7FFFFFFF, (LONG)CAUDEVENT::MAXDURATION + 1 }) {
        EXPECT_FALSE(CAUDTRACK::EXPORTRIFFWAVE(Path("long.wav").c_str(), &l, NULL, 0, lThru));
        int nStatus, nDetail;
        AUDGETLASTERROR(&nStatus, &nDetail);
        EXPECT_EQ(nStatus, AUDST_BADARG);
        EXPECT_EQ(nDetail, AUDDET_TOOLONG);
        EXPECT_FALSE(std::filesystem::exists(Path("long.wav")));
        // The temporary name is checked too, so that a refusal leaves neither a finished file nor
        // a half-made one.
        EXPECT_FALSE(std::filesystem::exists(Path("long.wav.tmp")));
    }
    a->DESTROY();
}

// the audio engine's hooks in the sequencer engine for one test
struct EngineHooks {
    // The destructor takes the hooks out again even when a failed ASSERT leaves the test early, so
    // they do not leak into the next test. It sets NULL rather than the hooks that were there
    // before, so these objects must not be nested.
    EngineHooks() { SEQSETAUDIOHOOKS(AUDGETSEQHOOKS()); }
    ~EngineHooks() { SEQSETAUDIOHOOKS(NULL); }
};

TEST_F(AudWave, AudioEventsGoThroughWorkFiles)
{
    EngineHooks hooks;
    CSEQ* s = CSEQ::CREATE();
    CSTREAM* c = CSTREAM::CREATE(CTRACK::CREATE(s, 3));
    // tick 24 is sample 4410; the event starts 10 samples before it
    CAUDEVENT* p = MakeEvent(Ramp(2000, -1000, 1), 4400);
    CAUDEVENT* q = MakeEvent(Ramp(300, 5, 2));
    ASSERT_TRUE(p->INSERTSILENCE(100, 50));
    ASSERT_TRUE(p->PASTE(q, 500));
    AudEventSetTickOffset(p, 10);
    AudEventSetLevel(p, 20000);
    p->SETDESCRIPTION("Take 1");
    // Taken after all the edits and before the save, so the loaded event is compared with the
    // edited audio and not with the ramp it began as.
    Samples want = Data(p);
    {
        CEVENT e(p);
        // The tick, the start and the offset agree before the save: sample 4410 less 10 is 4400.
        // The loaded event must show the same start and offset.
        e.SETTIME(24);
        c->APPEND(e);
    }
    std::vector<BYTE> ab = SaveSong(s, SEQFMT_WORK);
    CSEQ* t = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(t, ab), SEQRES_SUCCESS);
    CTRACK* pt;
    ASSERT_TRUE(t->m_tracks.LOOKUP(3, &pt));
    CAUDEVENT* r = pt->m_streams.GETAT(0)->GETAT(0).GETAUDEVENT();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Data(r), want);
    EXPECT_EQ(AudEventGetStart(r), 4400);
    EXPECT_EQ(AudEventGetTickOffset(r), 10);
    EXPECT_EQ(AudEventGetLevel(r), 20000);
    EXPECT_STREQ(r->GETDESCRIPTION(), "Take 1");
    // the files it lies in, full and lower case, each once
    std::set<std::string> names;
    CVecFile file(ab);
    // The callback gets the set back through the untyped pointer it was registered with. It
    // captures nothing, as only such a lambda converts to a plain function pointer.
    ASSERT_EQ(CSEQ::GETAUDIOFILEREFERENCES(&file, [](void* pv, LPCSTR psz) {
        ((std::set<std::string>*)pv)->insert(psz); }, &names, FALSE), SEQRES_SUCCESS);
    // The edited event draws on two recordings, its own and the one pasted from q. The inserted
    // silence needs no file.
    EXPECT_EQ(names.size(), 2u);
    for (const std::string& n : names) {
        EXPECT_TRUE(std::filesystem::exists(n)) << n;
#ifdef _WIN32
        std::string lower = n;
        for (char& ch : lower) ch = (char)tolower((unsigned char)ch);
        EXPECT_EQ(n, lower);
#endif
    }
    CSEQ::DESTROY(t);
    // a block file gone: the song loads, reports missing audio, and plays silence there
    q->DESTROY();
    // The song, and p with it, goes before a file is removed, so that the next load has to find
    // the audio on disk again.
    CSEQ::DESTROY(s);
    for (const std::string& n : names) {
        // Picks out q's file by its size: 300 samples take 600 bytes plus a header, while the 2000
        // samples of p take 4000.
        if (std::filesystem::file_size(n) < 1000) std::filesystem::remove(n);
    }
    CSEQ* u = CSEQ::CREATE();
    EXPECT_EQ(LoadSong(u, ab), SEQRES_MISSINGAUDIO);
    ASSERT_TRUE(u->m_tracks.LOOKUP(3, &pt));
    r = pt->m_streams.GETAT(0)->GETAT(0).GETAUDEVENT();
    ASSERT_NE(r, nullptr);
    Samples got = Data(r);
    ASSERT_EQ(got.size(), want.size());
    // The first sample comes from the file that is still there. Sample 510 lies ten samples into
    // the part pasted at 500, whose file is gone, so it reads as zero while the length of the
    // event stays the same.
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got[510], 0);
    CSEQ::DESTROY(u);
}

// An event of many pieces (an edited take: its stored form passes 1 MB) goes
// through a work file whole.
TEST_F(AudWave, AnEventOfManyPiecesGoesThroughAWorkFileWhole)
{
    EngineHooks hooks;
    const SEQAUDIOHOOKS* h = AUDGETSEQHOOKS();
    CSEQ* s = CSEQ::CREATE();
    CSTREAM* c = CSTREAM::CREATE(CTRACK::CREATE(s, 3));
    CAUDEVENT* p = MakeEvent(Samples{ 7 });
    ASSERT_TRUE(p->INSERTSILENCE(1, 1));
    // The event is pasted onto its own end, which doubles it each time. One sample of audio and
    // one of silence make 2, and 16 doublings make 2 * 65536 = 131072 samples, each a piece of its
    // own.
    for (int i = 0; i < 16; i++) ASSERT_TRUE(p->PASTE(p, p->GETDURATION()));     // 131,072 pieces
    // Called with NULL, pfnSave only returns the size it needs. This makes sure that the event
    // really passes 1 MB; otherwise the test would prove nothing about large events.
    ASSERT_GT(h->pfnSave(p, NULL, 0), 0x100000u);
    Samples want = Data(p);
    {
        CEVENT e(p);
        c->APPEND(e);
    }
    int res = 0;
    std::vector<BYTE> ab = SaveSong(s, SEQFMT_WORK, &res);
    ASSERT_EQ(res, SEQRES_SUCCESS);
    CSEQ* t = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(t, ab), SEQRES_SUCCESS);
    CTRACK* pt;
    ASSERT_TRUE(t->m_tracks.LOOKUP(3, &pt));
    CAUDEVENT* r = pt->m_streams.GETAT(0)->GETAT(0).GETAUDEVENT();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GETDURATION(), 131072);
    EXPECT_TRUE(Data(r) == want);
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

// Audio recorded at one rate and opened when the engine runs at another would
// play at the wrong pitch: the load tells the program that rate, once.
TEST_F(AudWave, ALoadTellsOfAudioAtAnotherRate)
{
    EngineHooks hooks;
    struct Case { const char* name; LONG lRecorded, lOpened, lWant; };
    const Case cases[] = {
        { "the same rate", 44100, 44100, 0 },
        { "the engine's rate halved since", 44100, 22050, 44100 },
        { "recorded at 48000", 48000, 44100, 48000 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(k.lRecorded));
        CSEQ* s = CSEQ::CREATE();
        {
            CEVENT e(MakeEvent(Ramp(100)));
            CSTREAM::CREATE(CTRACK::CREATE(s, 3))->APPEND(e);
        }
        std::vector<BYTE> ab = SaveSong(s, SEQFMT_WORK);
        CSEQ::DESTROY(s);
        // Reading the rate also clears it, so this call drops whatever an earlier load left
        // behind.
        AUDTAKEOTHERRATE();
        ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(k.lOpened));
        CSEQ* t = CSEQ::CREATE();
        // Another rate is not a load error: the song still loads with success, and the difference
        // is told only through AUDTAKEOTHERRATE. That gives the rate of the recording, not the
        // engine's, or 0 when the two agree.
        EXPECT_EQ(LoadSong(t, ab), SEQRES_SUCCESS);
        EXPECT_EQ(AUDTAKEOTHERRATE(), k.lWant);
        EXPECT_EQ(AUDTAKEOTHERRATE(), 0);
        CSEQ::DESTROY(t);
    }
    // The engine's rate outlives the test, and other tests here count on 44100 samples a second.
    CAUDTRANSPORT::SETSAMPLERATE(44100);
}

TEST_F(AudWave, BrokenAudioEventBytesAreRefused)
{
    EngineHooks hooks;
    const SEQAUDIOHOOKS* h = AUDGETSEQHOOKS();
    CAUDEVENT* p = MakeEvent(Ramp(100));
    // The first call asks for the size and the second fills a buffer of exactly that size. The
    // uncut bytes are loaded once first, so that the refusals below come from the damage.
    DWORD cb = h->pfnSave(p, NULL, 0);
    std::vector<BYTE> b(cb);
    ASSERT_EQ(h->pfnSave(p, b.data(), cb), cb);
    BOOL bMissing = TRUE;
    CAUDEVENT* q = h->pfnLoad(b.data(), cb, &bMissing);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(bMissing);
    q->DESTROY();
    // every cut of the bytes, and a name that leaves the wave folder
    for (DWORD n = 0; n < cb; n++) EXPECT_EQ(h->pfnLoad(b.data(), n, &bMissing), nullptr) << n;
    std::vector<BYTE> c = b;
    // The name is overwritten in place near the end of the record. 13 characters are copied
    // without a closing zero and the last two bytes stay as they were, so the length is still
    // right and cannot be the reason for the refusal.
    size_t at = c.size() - 15;
    memcpy(&c[at], "..\\x00000.wav", 13);
    EXPECT_EQ(h->pfnLoad(c.data(), cb, &bMissing), nullptr);
    p->DESTROY();
}

TEST_F(AudWave, VelocityIsTheLevelWordOver256)
{
    const SEQAUDIOHOOKS* h = AUDGETSEQHOOKS();
    CAUDEVENT* p = CAUDEVENT::CREATE();
    // A new event has the unchanged level 16384, and 16384 / 256 = 64. The other way, 100 * 256 =
    // 25600.
    EXPECT_EQ(h->pfnGetLevel(p), 64);
    h->pfnSetLevel(p, 100);
    EXPECT_EQ(AudEventGetLevel(p), 25600);
    h->pfnSetLevel(p, 127);
    EXPECT_EQ(h->pfnGetLevel(p), 127);
    // the tick moved: the start follows, the offset kept
    AudEventSetTickOffset(p, 10);
    // The start is the given sample less the tick offset: 1000 - 10 = 990.
    h->pfnSyncStart(p, 1000);
    EXPECT_EQ(AudEventGetStart(p), 990);
    p->DESTROY();
}

}

namespace {

// an audio event put in a clip starts at its tick's sample less its tick offset
TEST_F(AudWave, StartFollowsTheTickWhenPlacedInAClip)
{
    EngineHooks hooks;
    CSEQ* s = CSEQ::CREATE();           // 120 bpm, 120 ppq: 240 ticks a second
    CSTREAM* c = CSTREAM::CREATE(CTRACK::CREATE(s, 0));
    struct Case { const char* name; LONG lTick, lOffset, lStart, lWant; };
    const Case cases[] = {
        { "a new event at a tick (start 0 from its import)", 240, 0, 0, 44100 },
        { "a properties edit: the offset says where it starts", 480, 88200 - 90000, 1234, 90000 },
        { "a drag that set all three already", 240, 44100 - 44000, 44000, 44000 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CAUDEVENT* p = MakeEvent(Ramp(10), k.lStart);
        // A positive offset puts the start before the tick's sample and a negative one after it.
        // In the second case tick 480 is sample 88200 and the offset is -1800, so the start is
        // 90000 and the old value of 1234 is ignored.
        AudEventSetTickOffset(p, k.lOffset);
        CEVENT e(p);
        e.SETTIME(k.lTick);
        ASSERT_TRUE(c->APPEND(e));
        // The third case has an earlier tick than the second, yet it is read at the last index:
        // APPEND adds at the end and does not sort by time.
        EXPECT_EQ(AudEventGetStart(c->GETAT(c->GETCOUNT() - 1).GETAUDEVENT()), k.lWant);
        // Putting the same event in again must not move it. The start is worked out afresh from
        // tick and offset, not shifted from where it was.
        ASSERT_TRUE(c->SETAT(c->GETCOUNT() - 1, e));
        EXPECT_EQ(AudEventGetStart(c->GETAT(c->GETCOUNT() - 1).GETAUDEVENT()), k.lWant);
    }
    CSEQ::DESTROY(s);
}

// every tempo-map edit, undo swap and share keeps each audio event at its tick
TEST_F(AudWave, StartsFollowEveryTempoMapChange)
{
    EngineHooks hooks;
    CSEQ* s = CSEQ::CREATE();           // 120 bpm, 120 ppq
    // The two events lie on different tracks, so an update that reached only the first track would
    // be noticed.
    CSTREAM* a = CSTREAM::CREATE(CTRACK::CREATE(s, 0));
    CSTREAM* b = CSTREAM::CREATE(CTRACK::CREATE(s, 5));
    {
        CEVENT e(MakeEvent(Ramp(10)));
        e.SETTIME(240);
        ASSERT_TRUE(a->APPEND(e));
        CAUDEVENT* p = MakeEvent(Ramp(10));
        AudEventSetTickOffset(p, -100);     // starts 100 samples after its tick
        CEVENT f(p);
        f.SETTIME(480);
        ASSERT_TRUE(b->APPEND(f));
    }
    CSEQ* other = CSEQ::CREATE();
    // Tempos are in hundredths of a beat per minute: 6000 is 60 bpm, half the song's own 12000, so
    // each tick lasts twice as long.
    other->m_pTempoMap->SETAT(0, CTEMPO{ 0, 6000 });
    CTEMPOMAP saved;
    CTEMPOMAP* m = s->m_pTempoMap;
    struct Case { const char* name; std::function<void()> edit; LONG lFirst, lSecond; };
    // The cases run in order on one map, each starting from what the one before left, so they
    // cannot be reordered or run alone. With 240 bpm from tick 120, tick 480 comes at 0.5 s + 360
    // / 480 s = 1.25 s, sample 55125, and its offset of -100 makes the start 55225.
    const Case cases[] = {
        { "as placed", [] {}, 44100, 88300 },
        { "the first tempo halved", [&] { m->SETAT(0, CTEMPO{ 0, 6000 }); }, 88200, 176500 },
        { "back", [&] { m->SETAT(0, CTEMPO{ 0, 12000 }); }, 44100, 88300 },
        // 240 ticks at 120 bpm, 120 more at 240 bpm: 1.25 s
        { "a change added between them", [&] { m->ADD(CTEMPO{ 360, 24000 }); }, 44100, 77275 },
        { "that change moved", [&] { m->SETAT(1, CTEMPO{ 120, 24000 }); }, 33075, 55225 },
        { "that change removed", [&] { m->REMOVEAT(1); }, 44100, 88300 },
        { "undone by a swap", [&] { saved.SETAT(0, CTEMPO{ 0, 6000 }); m->SWAPWITH(&saved); }, 88200, 176500 },
        { "cleared", [&] { m->CLEAR(CTEMPO{ 0, 12000 }); }, 44100, 88300 },
        { "sharing a slower map", [&] { s->SHARETEMPOMAP(other->m_pTempoMap); }, 88200, 176500 },
        { "back to its own", [&] { s->SHARETEMPOMAP(NULL); }, 44100, 88300 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.edit();
        EXPECT_EQ(AudEventGetStart(a->GETAT(0).GETAUDEVENT()), k.lFirst);
        EXPECT_EQ(AudEventGetStart(b->GETAT(0).GETAUDEVENT()), k.lSecond);
        // Only the start may follow the tempo. If the offset were changed instead, errors would
        // build up from one edit to the next.
        EXPECT_EQ(AudEventGetTickOffset(b->GETAT(0).GETAUDEVENT()), -100);
    }
    // The last case put s back on its own map, so the song that lent the slower one can be
    // destroyed first.
    CSEQ::DESTROY(other);
    CSEQ::DESTROY(s);
}

}
