// Audio events: edits against a plain sample array, shared data between clones,
// identities, pictures against a brute-force scan, and refused arguments.
#include "orvaud_testutil.h"
#include <random>

using namespace audtest;

namespace {

// Takes a fresh wave folder and the 44100 rate from WaveDirTest for each test.
class AudData : public WaveDirTest {};

// one edit on an event and on the model; false when the engine refused it
struct Op { char kind; LONG a, b; };

// The engine goes first and the model follows only when it accepted, so the two stay equal after a
// refusal. 'D' removes [a, b), 'S' puts b zero samples at a, 'P' puts pPaste at a and ignores b,
// and 'A' ignores both. pPaste may be NULL for kinds other than 'P'.
bool Apply(CAUDEVENT* p, Samples& m, const Op& o, const CAUDEVENT* pPaste)
{
    switch (o.kind) {
    case 'D':
        if (!p->DELETE(o.a, o.b)) return false;
        m.erase(m.begin() + o.a, m.begin() + o.b);
        return true;
    case 'S':
        if (!p->INSERTSILENCE(o.a, o.b)) return false;
        m.insert(m.begin() + o.a, (size_t)o.b, 0);
        return true;
    case 'P': {
        // Read before the paste, because pPaste can be p itself, and afterwards it would give the
        // grown event.
        Samples src = Data(pPaste);
        if (!p->PASTE(pPaste, o.a)) return false;
        m.insert(m.begin() + o.a, src.begin(), src.end());
        return true;
    }
    case 'A':
        if (!p->DELETEALL()) return false;
        m.clear();
        return true;
    }
    return false;
}

TEST_F(AudData, EditsMatchAPlainSampleArray)
{
    struct Case { const char* name; std::vector<Op> ops; };
    // Positions count in the event as the earlier steps left it. In the silence case 100 samples
    // become 105, then 108, so 108 is the very end; likewise 130 is the end after a paste of 30.
    // In "delete across pieces" the event has 134 samples, with silence at 10 to 14 and the paste
    // at 54 to 84, so deleting 8 to 70 takes the whole silence and cuts into the paste.
    const Case cases[] = {
        { "delete at the start", { { 'D', 0, 10 } } },
        { "delete at the end", { { 'D', 90, 100 } } },
        { "delete the whole", { { 'D', 0, 100 } } },
        { "delete nothing", { { 'D', 50, 50 } } },
        { "silence at the start, middle and end", { { 'S', 0, 5 }, { 'S', 55, 3 }, { 'S', 108, 7 } } },
        { "paste at the start and end", { { 'P', 0, 0 }, { 'P', 130, 0 } } },
        { "paste into a silence", { { 'S', 20, 10 }, { 'P', 25, 0 } } },
        { "delete across pieces", { { 'P', 50, 0 }, { 'S', 10, 4 }, { 'D', 8, 70 } } },
        { "all, then silence and paste", { { 'A', 0, 0 }, { 'S', 0, 3 }, { 'P', 3, 0 } } },
    };
    CAUDEVENT* pPaste = MakeEvent(Ramp(30, -1000, 7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The samples run from 100 to 397 without a repeat, and the pasted ones are negative, so a
        // sample in the wrong place can't pass for another or for silence.
        Samples m = Ramp(100, 100, 3);
        CAUDEVENT* p = MakeEvent(m);
        for (const Op& o : c.ops) ASSERT_TRUE(Apply(p, m, o, pPaste));
        EXPECT_EQ(Data(p), m);
        EXPECT_EQ(p->GETDURATION(), (LONG)m.size());
        p->DESTROY();
    }
    pPaste->DESTROY();
}

TEST_F(AudData, SeededRandomEditsMatchTheModel)
{
    // The fixed seed gives the same edits on each run, so a failure at step i can be repeated.
    std::mt19937 rng(1234);
    Samples m = Ramp(5000, -2500, 1);
    CAUDEVENT* p = MakeEvent(m);
    CAUDEVENT* pSrc = MakeEvent(Ramp(300, 7000, -5));
    for (int i = 0; i < 400; i++) {
        LONG n = (LONG)m.size();
        Op o;
        switch (rng() % 4) {
        // a lies in 0..n and the length in 0..n - a, so empty deletes and deletes at the end
        // occur. The + 1 also keeps the modulus above zero when the event is empty.
        case 0: { LONG a = (LONG)(rng() % (n + 1)); o = { 'D', a, a + (LONG)(rng() % (n - a + 1)) }; break; }
        case 1: o = { 'S', (LONG)(rng() % (n + 1)), (LONG)(rng() % 50) }; break;
        case 2: o = { 'P', (LONG)(rng() % (n + 1)), 0 }; break;
        default:
            // a clone of itself pasted into itself
            o = { 'P', (LONG)(rng() % (n + 1)), 0 };
            // Pasting the event into itself doubles it. The continue belongs to the for loop, so
            // the paste from pSrc and the trim below are skipped for this step.
            ASSERT_TRUE(Apply(p, m, o, p));
            continue;
        }
        ASSERT_TRUE(Apply(p, m, o, pSrc)) << i;
        // Keeps the size in bounds despite the doubling: at 21000 samples it deletes [0, 16000)
        // and leaves the last 5000.
        if (m.size() > 20000) { ASSERT_TRUE(Apply(p, m, { 'D', 0, (LONG)m.size() - 5000 }, NULL)); }
    }
    EXPECT_EQ(Data(p), m);
    p->DESTROY();
    pSrc->DESTROY();
}

TEST_F(AudData, ClonesShareDataUntilOneChanges)
{
    Samples m = Ramp(1000, 0, 5);
    CAUDEVENT* p = MakeEvent(m, 500);
    AudEventSetTickOffset(p, 7);
    p->SETDESCRIPTION("Kick");
    CAUDEVENT* q = p->CREATECLONE();
    // The count is of the events that share the data, not of holders of p, so it falls again as
    // soon as one of them is edited or destroyed.
    EXPECT_EQ(p->GETREFCOUNT(), 2);
    EXPECT_EQ(AudEventGetId(q), AudEventGetId(p));
    EXPECT_EQ(AudEventGetStart(q), 500);
    EXPECT_EQ(AudEventGetTickOffset(q), 7);
    EXPECT_STREQ(q->GETDESCRIPTION(), "Kick");
    // Kept from before the edits: the id goes along with a clone and changes with the content, so
    // only the edited q may get a new one.
    DWORD dwId = AudEventGetId(p);
    ASSERT_TRUE(q->DELETE(0, 100));
    ASSERT_TRUE(q->INSERTSILENCE(0, 3));
    EXPECT_EQ(Data(p), m);
    EXPECT_EQ(AudEventGetId(p), dwId);
    EXPECT_NE(AudEventGetId(q), dwId);
    EXPECT_EQ(p->GETREFCOUNT(), 1);
    // 1000 samples less 100 deleted, plus 3 of silence.
    EXPECT_EQ(q->GETDURATION(), 903);
    // assignment takes the data and fields; the old data goes back to one owner
    CAUDEVENT* r = CAUDEVENT::CREATE();
    *r = *q;
    EXPECT_EQ(Data(r), Data(q));
    // Assignment shares q's data instead of copying it, so r must still hold it after q is
    // destroyed.
    EXPECT_EQ(q->GETREFCOUNT(), 2);
    q->DESTROY();
    EXPECT_EQ(r->GETREFCOUNT(), 1);
    EXPECT_EQ(AudEventGetStart(r), 500);
    p->DESTROY();
    r->DESTROY();
}

TEST_F(AudData, FieldsAndDescription)
{
    CAUDEVENT* p = CAUDEVENT::CREATE();
    EXPECT_EQ(p->GETDURATION(), 0);
    EXPECT_EQ(AudEventGetLevel(p), 16384);
    EXPECT_NE(AudEventGetId(p), 0u);
    // the level word is kept within 0..32767, whatever is added to it
    AudEventSetLevel(p, 16384 - 20 * 256 - 20000);
    // 16384 - 5120 - 20000 is -8736, which is held at 0 and does not wrap.
    EXPECT_EQ(AudEventGetLevel(p), 0);
    AudEventSetLevel(p, 40000);
    EXPECT_EQ(AudEventGetLevel(p), 32767);
    std::string s(300, 'x');
    EXPECT_TRUE(p->SETDESCRIPTION(s.c_str()));
    // A description of 300 characters is accepted but cut to 255.
    EXPECT_EQ(strlen(p->GETDESCRIPTION()), 255u);
    p->DESTROY();
}

TEST_F(AudData, RefusedEditsChangeNothing)
{
    Samples m = Ramp(100);
    CAUDEVENT* p = MakeEvent(m);
    DWORD dwId = AudEventGetId(p);
    short buf[200];
    BOOL bPending;
    // The refusals below step just outside the rule 0 <= from <= to <= 100, or past the insert
    // positions 0 to 100. Position 100 itself is a legal place to insert; 101 is not.
    EXPECT_FALSE(p->DELETE(-1, 5));
    EXPECT_FALSE(p->DELETE(50, 101));
    EXPECT_FALSE(p->DELETE(60, 50));
    EXPECT_FALSE(p->INSERTSILENCE(101, 5));
    EXPECT_FALSE(p->INSERTSILENCE(0, -1));
    // 100 + 0x7FFFFFFF does not fit a LONG, so the length has to be checked without adding first.
    EXPECT_FALSE(p->INSERTSILENCE(0, 0x7FFFFFFF));
    EXPECT_FALSE(p->PASTE(NULL, 0));
    EXPECT_FALSE(p->PASTE(p, 101));
    EXPECT_FALSE(p->GETWAVEDATA(0, 101, buf));
    EXPECT_FALSE(p->GETWAVEDATA(-1, 10, buf));
    EXPECT_FALSE(p->GETWAVEPICTURE(0, 101, buf, 10, &bPending));
    EXPECT_FALSE(p->GETWAVEPICTURE(10, 5, buf, 10, &bPending));
    EXPECT_FALSE(p->GETWAVEPICTURE(0, 10, buf, -1, &bPending));
    int nStatus, nDetail;
    // Reads the status left by the last refused call, so it comes before any further call on the
    // event.
    AUDGETLASTERROR(&nStatus, &nDetail);
    EXPECT_EQ(nStatus, AUDST_BADARG);
    EXPECT_EQ(Data(p), m);
    EXPECT_EQ(AudEventGetId(p), dwId);
    // the poll on any event answers whether pictures are pending
    EXPECT_TRUE(p->GETWAVEPICTURE(0, 0, NULL, 0, &bPending));
    EXPECT_FALSE(bPending);
    p->DESTROY();
}

// Silence and pastes grow an event up to the longest event and never end it
// past the last sample time; a refused edit leaves the event as it was.
TEST_F(AudData, NoEditMakesAnEventLongerThanTheLongestOne)
{
    const LONG kMax = CAUDEVENT::MAXDURATION;
    struct Case { const char* name; LONG lStart, lLen; char kind; LONG lCount; bool bOk; };
    // Columns are start, length, kind, count and whether the edit is accepted. An event may end at
    // 0x7FFFFFFF at most: 0x7FFFFF00 + 100 + (0xFF - 100) is just that and passes, one more is
    // refused. The last paste would end at 0x7FFFFFF0 + 10 + 6 = 0x80000000, one too far.
    const Case cases[] = {
        { "all the samples there are, into an empty event", 0, 0, 'S', 0x7FFFFFFF, false },
        { "the longest event from nothing", 0, 0, 'S', kMax, true },
        { "one past the longest", 0, 0, 'S', kMax + 1, false },
        { "up to the longest", 0, 100, 'S', kMax - 100, true },
        { "one past, from a short event", 0, 100, 'S', kMax - 99, false },
        { "to the last sample time", 0x7FFFFF00, 100, 'S', 0xFF - 100, true },
        { "past the last sample time", 0x7FFFFF00, 100, 'S', 0x100 - 100, false },
        { "a paste up to the longest", 0, kMax - 10, 'P', 10, true },
        { "a paste one past it", 0, kMax - 10, 'P', 11, false },
        { "a paste past the last sample time", 0x7FFFFFF0, 10, 'P', 6, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAUDEVENT* p = CAUDEVENT::CREATE();
        // For the empty cases this inserts zero samples, which must succeed too.
        ASSERT_TRUE(p->INSERTSILENCE(0, c.lLen));
        AudEventSetStart(p, c.lStart);
        DWORD dwId = AudEventGetId(p);
        BOOL b;
        if (c.kind == 'S') {
            // Silence goes into the middle of the event and the paste goes at its end; for an
            // empty event both are position 0.
            b = p->INSERTSILENCE(c.lLen / 2, c.lCount);
        } else {
            CAUDEVENT* q = MakeEvent(Ramp((size_t)c.lCount));
            b = p->PASTE(q, c.lLen);
            q->DESTROY();
        }
        EXPECT_EQ(b != FALSE, c.bOk);
        EXPECT_EQ(p->GETDURATION(), c.bOk ? c.lLen + c.lCount : c.lLen);
        if (!c.bOk) {
            int nStatus, nDetail;
            AUDGETLASTERROR(&nStatus, &nDetail);
            EXPECT_EQ(nStatus, AUDST_BADARG);
            // The detail tells this refusal apart from other bad arguments, which give the same
            // status. It has to outlast the GETDURATION and DESTROY calls made since the edit.
            EXPECT_EQ(nDetail, AUDDET_TOOLONG);
            EXPECT_EQ(AudEventGetId(p), dwId);
        }
        p->DESTROY();
    }
}

// (max, min) of [a, b) by a plain scan; empty columns are (0, 0)
void BruteForce(const Samples& m, LONG from, LONG to, int cols, std::vector<short>* pOut)
{
    pOut->assign((size_t)cols * 2, 0);
    for (int c = 0; c < cols; c++) {
        // Each column ends where the next begins, so no sample is missed or counted twice: 10
        // samples in 4 columns split at 0, 2, 5, 7 and 10. The product needs 64 bits, as some
        // 370000 samples times as many columns is far past a LONG.
        LONG a = from + (LONG)((int64_t)(to - from) * c / cols), b = from + (LONG)((int64_t)(to - from) * (c + 1) / cols);
        // With more columns than samples some get no sample and keep the (0, 0) from the assign
        // above.
        if (a >= b) continue;
        short hi = m[a], lo = m[a];
        for (LONG i = a; i < b; i++) { hi = std::max(hi, m[i]); lo = std::min(lo, m[i]); }
        (*pOut)[2 * c] = hi;
        (*pOut)[2 * c + 1] = lo;
    }
}

TEST_F(AudData, PicturesMatchABruteForceScan)
{
    std::mt19937 rng(99);
    Samples m(300000);
    for (auto& s : m) s = (int16_t)((int)(rng() % 65536) - 32768);
    CAUDEVENT* p = MakeEvent(m);
    // pieces of silence and a second block in the middle
    CAUDEVENT* q = MakeEvent(Ramp(70000, -30000, 1));
    ASSERT_TRUE(p->INSERTSILENCE(1000, 5000));
    ASSERT_TRUE(p->PASTE(q, 100000));
    ASSERT_TRUE(p->DELETE(250000, 251234));
    Samples model = Data(p);
    for (int i = 0; i < 60; i++) {
        LONG n = p->GETDURATION();
        // b can equal a, and then each column must be (0, 0).
        LONG a = (LONG)(rng() % n), b = a + (LONG)(rng() % (n - a + 1));
        // The first five rounds ask for three columns more than there are samples, so at least
        // three are empty; the others use 1 to 2000 columns.
        int cols = i < 5 ? (int)(b - a) + 3 : 1 + (int)(rng() % 2000);
        // Two extra values of 12345 stand behind the columns; the first is checked after the call
        // to see that the engine stopped in time.
        std::vector<short> got((size_t)cols * 2 + 2, 12345), want;
        BOOL bPending = TRUE;
        ASSERT_TRUE(p->GETWAVEPICTURE(a, b, got.data(), cols, &bPending));
        EXPECT_FALSE(bPending);
        BruteForce(model, a, b, cols, &want);
        EXPECT_EQ(got[(size_t)cols * 2], 12345) << "wrote past the columns";
        got.resize((size_t)cols * 2);
        ASSERT_EQ(got, want) << a << ".." << b << " in " << cols;
    }
    p->DESTROY();
    q->DESTROY();
}

TEST_F(AudData, TracksKeepStartOrderAndTheirDuration)
{
    CAUDEVENT* a = MakeEvent(Ramp(10), 100);
    CAUDEVENT* b = MakeEvent(Ramp(50), 20);
    CAUDEVENT* c = MakeEvent(Ramp(5), 100);
    CAUDTRACK t;
    ASSERT_TRUE(t.ADD(a));
    ASSERT_TRUE(t.ADD(b));
    ASSERT_TRUE(t.ADD(c));
    ASSERT_EQ(t.GETLENGTH(), 3);
    EXPECT_EQ(t.GETAT(0), b);
    EXPECT_EQ(t.GETAT(1), a);   // equal starts in the order added
    EXPECT_EQ(t.GETAT(2), c);
    EXPECT_EQ(t.GETAT(3), nullptr);
    // The latest end of the three events: 100 + 10, against 105 for c, the last in order, and 70
    // for b, the longest.
    EXPECT_EQ(t.GETDURATION(), 110);
    t.DESTROYALL();
    EXPECT_EQ(t.GETLENGTH(), 0);

    CINTTOAUDTRACKPTRDICT d;
    CAUDTRACK t1, t2;
    ASSERT_TRUE(d.SETAT(5, &t1));
    ASSERT_TRUE(d.SETAT(2, &t2));
    int n;
    CAUDTRACK* pt;
    // GETAT goes by position in key order, not by key or by order of insertion: key 2 was set
    // second but comes first. LOOKUP goes by key.
    ASSERT_TRUE(d.GETAT(0, &n, &pt));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(pt, &t2);
    EXPECT_TRUE(d.LOOKUP(5, &pt));
    EXPECT_EQ(pt, &t1);
    EXPECT_FALSE(d.LOOKUP(3, &pt));
    // t1 and t2 are locals, so the dictionary may only drop its pointers to them.
    d.REMOVEALL();
    EXPECT_EQ(d.GETCOUNT(), 0);
}

TEST(AudLongArray, GrowsCopiesAndFlushes)
{
    CAUDLONGARRAY a, b;
    for (int i = 0; i < 100; i++) ASSERT_TRUE(a.ADD(i * 3));
    ASSERT_TRUE(b.COPY(a));
    EXPECT_EQ(b.GETLENGTH(), 100);
    EXPECT_EQ(b[99], 297);
    ASSERT_TRUE(b.SETLENGTH(10));
    ASSERT_TRUE(b.SETLENGTH(12));
    // Element 11 held 33 before the cut to 10, so growing again must clear the elements and not
    // bring old values back.
    EXPECT_EQ(b[11], 0);
    EXPECT_FALSE(b.SETLENGTH(-1));
    b.FLUSH();
    EXPECT_EQ(b.GETLENGTH(), 0);
    // COPY gave b storage of its own, so emptying b leaves a whole.
    EXPECT_EQ(a.GETLENGTH(), 100);
}

}
