// Effects: the parts of the events in range are read, processed together, and
// swapped in as new blocks only when every part succeeded.
#include "audintern.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <string.h>

// Countdown over the parts that reach Commit, 0 meaning off. With FAILAFTER(2) the first part
// takes it to 1, the second to 0, and that second part fails as if memory had run out. It is then
// off again; a count not used up carries over to the next effect.
static int s_nFailAfter = 0;
void CAUDFX::FAILAFTER(int nParts) { s_nFailAfter = nParts; }

static const AUDGATEPARAMS s_stockGate = { 1000, 500, 5, 50, 50, 10 };
static const AUDPULSEPARAMS s_stockPulse = { 8000, 50 };
// Index 0 is the only stock set, so a caller can count up until NULL comes back. The result points
// at static storage and is not to be freed.
const AUDGATEPARAMS* AUDGETSTOCKGATE(int n) { return n == 0 ? &s_stockGate : NULL; }
const AUDPULSEPARAMS* AUDGETSTOCKPULSE(int n) { return n == 0 ? &s_stockPulse : NULL; }

// progress of one effect in samples; false (with the status set) on a cancel
struct AUDPROGRESS {
    // Progress is reported, and a cancel can happen, only in mode 1; in other modes Step just
    // succeeds.
    int nMode;
    DWORD dwTotal;
    LPCSTR pszTitle;
    bool Step(int64_t done)
    {
        if (nMode != 1) return true;
        DWORD d = (DWORD)std::min<int64_t>(done, dwTotal);
        if (!AudProgress(d, dwTotal, pszTitle, TRUE)) {
            AudSetLastError(AUDST_CANCELLED, 0);
            return false;
        }
        return true;
    }
};
// Points at the AUDPROGRESS on Run's stack while Process works. Being per thread, effects running
// on different threads report separately, and where it is NULL FxStep succeeds.
static thread_local AUDPROGRESS* s_pProgress = NULL;
// called by the effects every so often
static bool FxStep(int64_t done) { return !s_pProgress || s_pProgress->Step(done); }

// Both APPLY overloads end up here. Run copies the samples in range into one buffer, lets the
// effect's Process work on that copy, and hands the result to Commit.
struct AudFxRunner {
    // The range is half open, [lFrom, lThru), in timeline samples; an empty one is allowed, a
    // reversed one is refused. The lock is held for the copy and again for the swap in Commit, not
    // while Process works.
    static BOOL Run(CAUDFX* fx, CAUDEVENT* const* pp, int n, int nMode, LONG lFrom, LONG lThru)
    {
        AudSetLastError(AUDST_OK, 0);
        if (lFrom > lThru) {
            AudSetLastError(AUDST_BADARG, 0);
            return FALSE;
        }
        // Has to come before Process: the equaliser, gate and pulse finder turn hertz and
        // milliseconds into samples with it.
        fx->m_lRate = CAUDTRANSPORT::GETSAMPLERATE();
        std::vector<CAUDFX::PART> parts;
        std::vector<LONG> offsets;
        std::vector<int16_t> buf;
        try {
            LONG lTotal = 0;
            for (int i = 0; i < n; i++) {
                CAUDEVENT* e = pp[i];
                // A part is the overlap of event and range, kept relative to the event. An event
                // over 1000 to 5000 with the range 3000 to 9000 gives a = 3000, b = 5000 and the
                // part [2000, 4000).
                LONG s = e->m_lStart, a = std::max(lFrom, s), b = std::min(lThru, AudEventGetEnd(e));
                if (a >= b) continue;
                parts.push_back(CAUDFX::PART{ e, a - s, b - s });
                offsets.push_back(lTotal);
                // Asked as a subtraction because lTotal + (b - a) could itself overflow. A
                // selection of more than 0x7FFFFFFF samples ends as AUDST_NOMEMORY through the
                // catch below.
                if (b - a > 0x7FFFFFFF - lTotal) throw std::bad_alloc();
                lTotal += b - a;
            }
            // One entry more than there are parts: off[i + 1] - off[i] is the length of part i and
            // off[n] the total. It also keeps offsets.back() valid when no event is in range.
            offsets.push_back(lTotal);
            buf.resize((size_t)lTotal);
            std::lock_guard<std::recursive_mutex> g(AudLock());
            for (size_t i = 0; i < parts.size(); i++)
                AudDataRead(parts[i].pEvent->m_pData, parts[i].lFrom, parts[i].lTo - parts[i].lFrom, buf.data() + offsets[i]);
        } catch (const std::bad_alloc&) {
            AudSetLastError(AUDST_NOMEMORY, 0);
            return FALSE;
        }
        // The total is at least 1, so an empty selection is not mistaken for the closing call
        // further down, which passes a total of 0.
        AUDPROGRESS prog = { nMode, (DWORD)std::max<LONG>(1, offsets.back()), fx->Title() };
        s_pProgress = &prog;
        // Lets the user cancel before any work is done; Step has already set the status.
        if (!prog.Step(0)) {
            s_pProgress = NULL;
            return FALSE;
        }
        BOOL bOk = fx->Process(buf.data(), parts.data(), offsets.data(), (int)parts.size(), lFrom, lThru, nMode);
        s_pProgress = NULL;
        // An effect whose ChangesSamples is false never gets to Commit, so whatever it did to buf
        // is dropped and the events stay as they are.
        if (bOk && fx->ChangesSamples() && !parts.empty()) bOk = Commit(parts, offsets, buf);
        if (nMode == 1) AudProgress(0, 0, fx->Title(), TRUE);
        if (!bOk) {
            // A failure that left the status at AUDST_OK is given AUDST_NOMEMORY, so that FALSE
            // never goes along with an OK status.
            int s, d;
            AUDGETLASTERROR(&s, &d);
            if (s == AUDST_OK) AudSetLastError(AUDST_NOMEMORY, 0);
        }
        return bOk;
    }

    // new data for every part first, then all are swapped in at once
    static BOOL Commit(const std::vector<CAUDFX::PART>& parts, const std::vector<LONG>& offsets, std::vector<int16_t>& buf)
    {
        // made[i] belongs to parts[i]. Until the swap these are references held here alone, to be
        // released on failure.
        std::vector<AUDDATA*> made;
        bool bOk = true;
        for (size_t i = 0; bOk && i < parts.size(); i++) {
            if (s_nFailAfter > 0 && --s_nFailAfter == 0) {
                AudSetLastError(AUDST_NOMEMORY, 0);
                bOk = false;
                break;
            }
            const CAUDFX::PART& p = parts[i];
            AUDBLOCK* b = NULL;
            try {
                // With one part the whole buffer is that part, so it is moved instead of copied;
                // buf must not be read after this.
                if (parts.size() == 1) b = AudBlockMake(std::move(buf));
                else b = AudBlockMake(std::vector<int16_t>(buf.begin() + offsets[i], buf.begin() + offsets[i + 1]));
            } catch (const std::bad_alloc&) {
                AudSetLastError(AUDST_NOMEMORY, 0);
            }
            if (!b) { bOk = false; break; }
            AudBlockAddRef(b);
            // parts of one event follow one another: build on what was made for it
            const AUDDATA* base = p.pEvent->m_pData;
            // The last match wins: a third part of an event builds on the second's data, which
            // already holds the first. The positions stay right because each block is as long as
            // the stretch it replaces.
            for (size_t j = 0; j < i; j++)
                if (parts[j].pEvent == p.pEvent) base = made[j];
            AUDDATA* d = AudDataReplaced(base, p.lFrom, p.lTo, b);
            // The reference taken above only had to last through AudDataReplaced, and is given
            // back whether or not that worked.
            AudBlockRelease(b);
            if (!d) {
                AudSetLastError(AUDST_NOMEMORY, 0);
                bOk = false;
                break;
            }
            made.push_back(d);
        }
        if (!bOk) {
            // No event has been touched at this point, so giving up here leaves them all with
            // their old data.
            for (AUDDATA* d : made) AudDataRelease(d);
            return FALSE;
        }
        std::lock_guard<std::recursive_mutex> g(AudLock());
        for (size_t i = 0; i < parts.size(); i++) {
            bool bLast = true;
            for (size_t j = i + 1; j < parts.size(); j++)
                if (parts[j].pEvent == parts[i].pEvent) bLast = false;
            // The last data made for an event contains its earlier parts too, so only that one is
            // adopted; the ones before it were steps on the way and are released.
            if (bLast) AudEventAdopt(parts[i].pEvent, made[i]);
            else AudDataRelease(made[i]);
        }
        return TRUE;
    }
};

BOOL CAUDFX::APPLY(CAUDTRACK* pTrack, int nMode, LONG lFrom, LONG lThru)
{
    if (!pTrack) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    std::vector<CAUDEVENT*> v;
    for (int i = 0; i < pTrack->GETLENGTH(); i++) v.push_back(pTrack->GETAT(i));
    return AudFxRunner::Run(this, v.data(), (int)v.size(), nMode, lFrom, lThru);
}

BOOL CAUDFX::APPLY(CAUDEVENT* pEvent, int nMode, LONG lFrom, LONG lThru)
{
    if (!pEvent) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    // The address of the parameter serves as an array of one event.
    return AudFxRunner::Run(this, &pEvent, 1, nMode, lFrom, lThru);
}

// ---------------------------------------------------------------------------
BOOL CAUDFXREVERSE::Process(short* p, const PART*, const LONG* off, int n, LONG, LONG, int)
{
    // Each part is turned round within its own bounds, so events keep their places and order on
    // the timeline.
    for (int i = 0; i < n; i++) std::reverse(p + off[i], p + off[i + 1]);
    return TRUE;
}

BOOL CAUDFXNORMALIZE::Process(short* p, const PART*, const LONG* off, int n, LONG, LONG, int)
{
    // One peak is taken over all the parts and one gain applied to them, which keeps the events'
    // loudness relative to each other. A peak of 10000 gives g = 3.2767, and a sample of 2000
    // becomes 6553.
    int nPeak = 0;
    // The absolute value is taken as an int because -32768 has no positive counterpart in 16 bits.
    for (LONG i = 0; i < off[n]; i++) nPeak = std::max(nPeak, std::abs((int)p[i]));
    // Pure silence has nothing to raise, and would divide by zero below.
    if (nPeak == 0) return TRUE;
    double g = 32767.0 / nPeak;
    for (LONG i = 0; i < off[n]; i++) {
        p[i] = AudSat(std::lrint(p[i] * g));
        if ((i & 0xFFFFF) == 0xFFFFF && !FxStep(i)) return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
CAUDFXFADE::CAUDFXFADE(const AUDFADEPARAMS* pSeg) : m_pSeg(NULL), m_nSeg(0)
{
    // The list ends at the first record of length 0, and NULL counts as an empty list. It is
    // copied, so the caller's table need not outlive the effect.
    int n = 0;
    while (pSeg && pSeg[n].lLength != 0) n++;
    // A constructor has no result to return, so a failed allocation leaves m_pSeg NULL and Process
    // reports it.
    m_pSeg = new (std::nothrow) AUDFADEPARAMS[n + 1];
    if (!m_pSeg) return;
    for (int i = 0; i < n; i++) m_pSeg[i] = pSeg[i];
    m_pSeg[n] = AUDFADEPARAMS{ 0, 0, 0, 0 };
    m_nSeg = n;
}

CAUDFXFADE::~CAUDFXFADE() { delete[] m_pSeg; }

// Segment lengths are proportions of the range, not samples: lengths 1 and 3 over the range 0 to
// 4000 put the edges at 0, 1000 and 4000. The gain follows timeline position, so it runs on
// through gaps between events and an event starting late comes in partway along the curve.
BOOL CAUDFXFADE::Process(short* p, const PART* parts, const LONG* off, int n, LONG lFrom, LONG lThru, int)
{
    if (!m_pSeg) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return FALSE;
    }
    double total = 0;
    for (int s = 0; s < m_nSeg; s++) {
        // Checked for every segment before a sample is changed; the full scale is a divisor below.
        if (m_pSeg[s].lLength < 0 || m_pSeg[s].lFullScale <= 0) {
            AudSetLastError(AUDST_BADARG, 0);
            return FALSE;
        }
        total += m_pSeg[s].lLength;
    }
    if (m_nSeg == 0 || total <= 0) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    // segment s covers [edge[s], edge[s + 1]) of the range
    std::vector<double> edge((size_t)m_nSeg + 1);
    // Worked out in double, so a very wide range cannot overflow the subtraction and edges may
    // fall between samples.
    double acc = 0, span = (double)lThru - lFrom;
    for (int s = 0; s <= m_nSeg; s++) {
        edge[s] = lFrom + span * acc / total;
        if (s < m_nSeg) acc += m_pSeg[s].lLength;
    }
    for (int i = 0; i < n; i++) {
        LONG x0 = parts[i].pEvent->m_lStart + parts[i].lFrom, len = off[i + 1] - off[i];
        // Only moves forward within a part, as x only grows; each part starts the search again
        // from the first segment.
        int sg = 0;
        for (LONG k = 0; k < len;) {
            double x = (double)x0 + k;
            while (sg < m_nSeg - 1 && x >= edge[sg + 1]) sg++;
            // the samples of this part in segment sg, the gain a straight line over them
            LONG kEnd = sg < m_nSeg - 1 ? (LONG)std::min<double>(len, std::ceil(edge[sg + 1] - x0)) : len;
            // Guarantees at least one sample per round, so rounding at an edge cannot stall the
            // loop.
            if (kEnd <= k) kEnd = k + 1;
            const AUDFADEPARAMS& f = m_pSeg[sg];
            double w = edge[sg + 1] - edge[sg];
            double g0 = f.lStartLevel / (double)f.lFullScale, dg = (f.lEndLevel - f.lStartLevel) / (double)f.lFullScale;
            // The starting gain is computed from the position, then slope is added per sample.
            // With levels 0 to 100 of 100 over edges 0 to 1000, a part starting at 250 begins at g
            // = 0.25 and gains 0.001 a sample. A segment without width has slope 0.
            double slope = w > 0 ? dg / w : 0, g = g0 + (w > 0 ? dg * (x - edge[sg]) / w : 0);
            short* v = p + off[i];
            for (; k < kEnd; k++, g += slope) {
                double y = v[k] * g;
                // Limits are tested before rounding, so lrint only sees values that fit a short.
                v[k] = (short)(y >= 32767 ? 32767 : y <= -32768 ? -32768 : std::lrint(y));
            }
            if (!FxStep(off[i] + k)) return FALSE;
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Equalisers: each record is a filter H; the output is g.H(x) + c.(x - H(x)).
CAUDFXEQ::CAUDFXEQ(const AUDEQPARAMS* pEq) : m_pEq(NULL), m_nEq(0)
{
    // The list runs up to the AUDEQ_END record; NULL is an empty list, with which Process leaves
    // the samples alone.
    int n = 0;
    while (pEq && pEq[n].wKind != AUDEQ_END) n++;
    m_pEq = new (std::nothrow) AUDEQPARAMS[n + 1];
    if (!m_pEq) return;
    for (int i = 0; i < n; i++) m_pEq[i] = pEq[i];
    m_pEq[n] = AUDEQPARAMS{};
    m_nEq = n;
}

CAUDFXEQ::~CAUDFXEQ() { delete[] m_pEq; }

namespace {
// transposed direct form II
struct BIQUAD {
    double b0, b1, b2, a1, a2;
    // The filter's memory between calls of Run. It is what lets a long part be filtered block by
    // block without a seam.
    double s1 = 0, s2 = 0;
    void Run(double* p, int n)
    {
        double z1 = s1, z2 = s2;
        for (int i = 0; i < n; i++) {
            double x = p[i], y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            p[i] = y;
        }
        s1 = z1;
        s2 = z2;
    }
    // g.H + c.(1 - H) is one biquad too: numerator (g - c).B + c.A
    void Mix(double g, double c)
    {
        // Follows from g.B/A + c.(1 - B/A) = ((g - c).B + c.A)/A. The denominator is unchanged and
        // its first coefficient is 1, hence the plain c here. With g = c = 1 the numerator equals
        // A and the signal passes unaltered. To be applied once, after Design has filled in B.
        b0 = (g - c) * b0 + c;
        b1 = (g - c) * b1 + c * a1;
        b2 = (g - c) * b2 + c * a2;
    }
};

BIQUAD Design(const AUDEQPARAMS& e, LONG lRate)
{
    double nyq = 0.45 * lRate;
    // Corner frequencies are held between 1 Hz and 0.45 of the sample rate, 19845 Hz at 44100,
    // which keeps w clear of 0 and pi. A wF2 of 0 stays 0 and means there is no second corner.
    double f1 = std::max(1.0, std::min<double>(e.wF1, nyq)), f2 = std::max(0.0, std::min<double>(e.wF2, nyq));
    if (f2 > 0 && f1 > f2) std::swap(f1, f2);
    double q = std::max(1, (int)e.wQuality) * 0.3536;
    double f0 = f1;
    int type = e.wType;
    if (type == AUDEQ_BANDPASS || type == AUDEQ_BANDSTOP) {
        if (f2 > f1) {
            // The centre is the geometric mean and q is centre over bandwidth, times the quality.
            // Corners of 1000 and 4000 give f0 = 2000 and, at quality 1, q = 2000 / 3000 = 0.67.
            f0 = std::sqrt(f1 * f2);
            q = std::max(1, (int)e.wQuality) * f0 / (f2 - f1);
        } else {
            // Without a usable second corner there is no bandwidth to divide by, so the quality
            // itself is q.
            q = std::max(1, (int)e.wQuality);
        }
    }
    double w = 2 * AUD_PI * f0 / lRate, cw = std::cos(w), sw = std::sin(w), alpha = sw / (2 * q);
    double b0, b1, b2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    switch (type) {
    case AUDEQ_HIGHPASS: b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2; break;
    case AUDEQ_LOWPASS: b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2; break;
    case AUDEQ_BANDPASS: b0 = alpha; b1 = 0; b2 = -alpha; break;
    // AUDEQ_BANDSTOP lands here, and so does any type not listed above.
    default: b0 = 1; b1 = -2 * cw; b2 = 1; break;
    }
    BIQUAD f;
    // Everything is divided by a0 because Run and Mix take the leading denominator coefficient to
    // be 1.
    f.b0 = b0 / a0; f.b1 = b1 / a0; f.b2 = b2 / a0; f.a1 = a1 / a0; f.a2 = a2 / a0;
    return f;
}

// the filters in series over p, run skewed so that stage r works on sample
// i - r: the stages' recursions are independent within one step
void Cascade(BIQUAD* f, int nf, double* p, int n)
{
    for (int r0 = 0; r0 < nf; r0 += 4) {
        int R = std::min(4, nf - r0);
        if (R < 4 || n < 8) {
            // Fewer than four stages left, or a very short block: all remaining stages run one
            // after the other, and the work is done.
            for (int r = r0; r < nf; r++) f[r].Run(p, n);
            return;
        }
        BIQUAD* a = f + r0;
        // the edges (first and last three steps) one stage at a time
        if (n < 16) {
            for (int r = 0; r < 4; r++) a[r].Run(p, n);
            continue;
        }
        // Stage 0 does samples 0 to 2, stage 1 samples 0 and 1, stage 2 sample 0. The order
        // matters, since each stage reads in place what the one before it wrote. At i = 3 stage 3
        // can then start on sample 0.
        for (int r = 0; r < 3; r++) a[r].Run(p, 3 - r);      // stage r is 3 - r samples ahead
        const double b00 = a[0].b0, b01 = a[0].b1, b02 = a[0].b2, a01 = a[0].a1, a02 = a[0].a2;
        const double b10 = a[1].b0, b11 = a[1].b1, b12 = a[1].b2, a11 = a[1].a1, a12 = a[1].a2;
        const double b20 = a[2].b0, b21 = a[2].b1, b22 = a[2].b2, a21 = a[2].a1, a22 = a[2].a2;
        const double b30 = a[3].b0, b31 = a[3].b1, b32 = a[3].b2, a31 = a[3].a1, a32 = a[3].a2;
        double u1 = a[0].s1, u2 = a[0].s2, v1 = a[1].s1, v2 = a[1].s2;
        double w1 = a[2].s1, w2 = a[2].s2, x1 = a[3].s1, x2 = a[3].s2;
        // p[0..2] hold stage 0..2 outputs as far as they got: stage r has done 3 - r samples
        for (int i = 3; i < n; i++) {
            // stage 0 on sample i, 1 on i - 1, 2 on i - 2, 3 on i - 3
            double x0 = p[i], xa = p[i - 1], xb = p[i - 2], xc = p[i - 3];
            // All four inputs were loaded before anything is stored, so each stage works on what
            // the stage before it wrote in the previous step, and these four lines do not depend
            // on one another.
            double y0 = b00 * x0 + u1; u1 = b01 * x0 - a01 * y0 + u2; u2 = b02 * x0 - a02 * y0;
            double ya = b10 * xa + v1; v1 = b11 * xa - a11 * ya + v2; v2 = b12 * xa - a12 * ya;
            double yb = b20 * xb + w1; w1 = b21 * xb - a21 * yb + w2; w2 = b22 * xb - a22 * yb;
            double yc = b30 * xc + x1; x1 = b31 * xc - a31 * yc + x2; x2 = b32 * xc - a32 * yc;
            p[i] = y0; p[i - 1] = ya; p[i - 2] = yb; p[i - 3] = yc;
        }
        // The states must be back in the structs before the tails, because Run picks them up from
        // there.
        a[0].s1 = u1; a[0].s2 = u2; a[1].s1 = v1; a[1].s2 = v2;
        a[2].s1 = w1; a[2].s2 = w2; a[3].s1 = x1; a[3].s2 = x2;
        // the tails: stage r still has r samples to do
        for (int r = 1; r < 4; r++) a[r].Run(p + n - r, r);
    }
}

// Decibels to a linear factor, held to -96 to 36: 20 gives 10, -6 gives about 0.5. The lowest
// setting is a tiny factor, not zero.
double Db(short s) { return std::pow(10.0, std::max(-96, std::min(36, (int)s)) / 20.0); }
}

// How many samples ahead of a part are run through the filters to settle them, so the part does
// not start from empty filter states.
enum { EQ_PREROLL = 4096 };

// Every part gets fresh filters, so nothing rings over from one event into the next.
BOOL CAUDFXEQ::Process(short* p, const PART* parts, const LONG* off, int n, LONG, LONG, int)
{
    if (!m_pEq) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return FALSE;
    }
    if (!m_nEq) return TRUE;
    int64_t done = 0;
    for (int i = 0; i < n; i++) {
        LONG len = off[i + 1] - off[i];
        // A part starting less than EQ_PREROLL into its event has a shorter lead-in, and one at
        // the event's very start has none.
        LONG nPre = std::min<LONG>(EQ_PREROLL, parts[i].lFrom);
        std::vector<int16_t> pr((size_t)nPre);
        {
            // Run has let go of the lock by now, and this reads the event's stored data again, not
            // the buffer.
            std::lock_guard<std::recursive_mutex> g(AudLock());
            AudDataRead(parts[i].pEvent->m_pData, parts[i].lFrom - nPre, nPre, pr.data());
        }
        std::vector<BIQUAD> f;
        for (int r = 0; r < m_nEq; r++) {
            f.push_back(Design(m_pEq[r], m_lRate));
            // Gain and cut are read as signed 16-bit decibels, so negative values lower the level.
            f.back().Mix(Db((short)m_pEq[r].wGain), Db((short)m_pEq[r].wCut));
        }
        // whole groups of four run skewed: pass-through stages fill the last one
        while (f.size() % 4) {
            // With b0 = 1 and the rest 0 the output equals the input. Five records thus become
            // eight stages.
            BIQUAD id;
            id.b0 = 1;
            id.b1 = id.b2 = id.a1 = id.a2 = 0;
            f.push_back(id);
        }
        enum { BLOCK = 2048 };
        // Samples stay in double through all the stages; rounding and clipping happen once, at the
        // end.
        double x[BLOCK];
        for (LONG k0 = 0; k0 < nPre; k0 += BLOCK) {
            int m = (int)std::min<LONG>(BLOCK, nPre - k0);
            for (int k = 0; k < m; k++) x[k] = pr[k0 + k];
            // The output is thrown away; only the states left in f matter.
            Cascade(f.data(), (int)f.size(), x, m);
        }
        short* v = p + off[i];
        for (LONG k0 = 0; k0 < len; k0 += BLOCK) {
            int m = (int)std::min<LONG>(BLOCK, len - k0);
            for (int k = 0; k < m; k++) x[k] = v[k0 + k];
            Cascade(f.data(), (int)f.size(), x, m);
            for (int k = 0; k < m; k++) {
                double y = x[k];
                v[k0 + k] = (short)(y >= 32767 ? 32767 : y <= -32768 ? -32768 : std::lrint(y));
            }
            if ((k0 & 0xFFFFF) == 0 && !FxStep(done + k0)) return FALSE;
        }
        done += len;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
namespace {
// a stretch whose gain is not 1: closed (0), a release falling to 0 at lRef,
// or an attack rising from 0 at lRef, over lDiv samples
enum { GATE_CLOSED, GATE_RELEASE, GATE_ATTACK };
// a and b are counted from the start of the part, b exclusive.
struct GATESPAN { LONG a, b; int nKind; LONG lRef, lDiv; };
}

// Two passes per part: the first measures the level window by window and notes spans, the second
// applies them. m_points receives timeline positions where the gate has closed or starts to open.
BOOL CAUDFXGATE::Process(short* p, const PART* parts, const LONG* off, int n, LONG, LONG, int)
{
    m_points.FLUSH();
    const AUDGATEPARAMS& a = m_params;
    int nClose = std::min<int>(a.wCloseLevel, 32767);
    // The open level is never below the close level. With 500 and 1000, a closed gate stays closed
    // at a level of 700 and an open one stays open, so it does not flutter in between.
    int nOpen = std::max<int>(std::min<int>(a.wOpenLevel, 32767), nClose);
    // Milliseconds to samples, multiplied in 64 bits; a granularity of 10 at 44100 is 441. At
    // least 1, or the window loop would not advance.
    LONG win = std::max<LONG>(1, (LONG)((int64_t)a.dwGranularity * m_lRate / 1000));
    LONG nHold = (LONG)std::min<int64_t>((int64_t)a.dwHold * m_lRate / 1000, 0x7FFFFFFF);
    LONG nRel = (LONG)std::min<int64_t>((int64_t)a.dwRelease * m_lRate / 1000, 0x7FFFFFFF);
    LONG nAtt = (LONG)std::min<int64_t>((int64_t)a.dwAttack * m_lRate / 1000, 0x7FFFFFFF);
    for (int i = 0; i < n; i++) {
        short* s = p + off[i];
        LONG len = off[i + 1] - off[i];
        LONG base = parts[i].pEvent->m_lStart + parts[i].lFrom;
        // the stretches whose gain is not 1, applied once the level has been read throughout
        std::vector<GATESPAN> spans;
        auto gain = [&](LONG a0, LONG b0, int nKind, LONG lRef, LONG lDiv) {
            if (b0 > a0) spans.push_back(GATESPAN{ a0, b0, nKind, lRef, lDiv });
        };
        // A part starts with the gate open, so quiet at its beginning is kept for the hold time
        // before the release.
        bool bOpen = true;
        LONG lLoud = 0;             // the end of the last window at or above the close level
        LONG lFill = 0;             // gains from here on are still fFill
        float fFill = 1.0f;
        for (LONG w0 = 0; w0 < len; w0 += win) {
            LONG w1 = std::min(len, w0 + win);
            int env = 0;
            for (LONG k = w0; k < w1; k++) env = std::max(env, std::abs((int)s[k]));
            if (bOpen) {
                if (env >= nClose) {
                    lLoud = w1;
                } else if (w1 - lLoud >= nHold) {
                    // the release runs [r0, r1); closed from r1
                    LONG r0 = std::max(lLoud + nHold, lFill), r1 = std::min(len, r0 + nRel);
                    if (fFill != 1.0f) gain(lFill, r0, GATE_CLOSED, 0, 0);
                    // With lLoud = 1000, a hold of 441 and a release of 2205, r0 is 1441 and the
                    // gain at k is (3646 - k) / 2205, from 1 down to 0. Without a release the span
                    // is empty and dropped by the lambda.
                    gain(r0, r1, nRel ? GATE_RELEASE : GATE_CLOSED, r0 + nRel, nRel);
                    lFill = r1;
                    fFill = 0.0f;
                    // A release cut off by the end of the part never closes fully, so it adds no
                    // point.
                    if (r0 + nRel <= len && !m_points.ADD(base + r1)) return FALSE;
                    bOpen = false;
                    // the level is looked at again after the release
                    while (w0 + win < r1) w0 += win;
                }
            } else if (env >= nOpen && w0 >= lFill) {
                // open from the window's start, rising over the attack
                gain(lFill, w0, GATE_CLOSED, 0, 0);
                LONG a1 = std::min(len, w0 + nAtt);
                // The gain at w0 itself is 0, since lRef is w0. Without an attack the span is
                // empty and the gate is fully open at once.
                gain(w0, a1, GATE_ATTACK, w0, nAtt);
                lFill = a1;
                fFill = 1.0f;
                if (!m_points.ADD(base + w0)) return FALSE;
                bOpen = true;
                // The hold time counts from the end of the window that opened the gate.
                lLoud = w1;
            }
            // w0 need not hit a multiple of 0x100000 exactly, so the test picks a window starting
            // less than win after one.
            if ((w0 & 0xFFFFF) < win && !FxStep(off[i] + w0)) return FALSE;
        }
        // A part that ends with the gate closed is silent from the last span to its end.
        if (fFill != 1.0f) gain(lFill, len, GATE_CLOSED, 0, 0);
        for (const GATESPAN& g : spans) {
            if (g.nKind == GATE_CLOSED) {
                std::fill(s + g.a, s + g.b, (short)0);
                continue;
            }
            for (LONG k = g.a; k < g.b; k++) {
                float f = g.nKind == GATE_RELEASE ? (float)(g.lRef - k) / g.lDiv : (float)(k - g.lRef) / g.lDiv;
                if (f != 1.0f) s[k] = AudSat(std::lrint(s[k] * f));
            }
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
BOOL CAUDFXFINDPULSE::Process(short* p, const PART* parts, const LONG* off, int n, LONG lFrom, LONG lThru, int)
{
    m_points.FLUSH();
    // No event in range counts as success with no points found.
    if (!n) return TRUE;
    // the parts summed on the timeline of the range
    LONG a = lThru, b = lFrom;
    // Narrows the stretch to the earliest start and latest end among the parts, so no memory goes
    // on empty timeline around them.
    for (int i = 0; i < n; i++) {
        a = std::min(a, parts[i].pEvent->m_lStart + parts[i].lFrom);
        b = std::max(b, parts[i].pEvent->m_lStart + parts[i].lTo);
    }
    // Wider than the samples so that overlapping events add up without wrapping; gaps between
    // events stay 0.
    std::vector<int32_t> sum;
    try { sum.assign((size_t)(b - a), 0); } catch (const std::bad_alloc&) { AudSetLastError(AUDST_NOMEMORY, 0); return FALSE; }
    for (int i = 0; i < n; i++) {
        LONG x0 = parts[i].pEvent->m_lStart + parts[i].lFrom - a;
        for (LONG k = 0; k < off[i + 1] - off[i]; k++) sum[x0 + k] += p[off[i] + k];
    }
    // Windows of one millisecond, 44 samples at 44100, and never 0.
    LONG win = std::max<LONG>(1, m_lRate / 1000);
    LONG nMin = std::max<LONG>(1, (LONG)((int64_t)m_params.wMinLength * m_lRate / 1000));
    int nTrig = std::max(1, std::min<int>(m_params.wTrigger, 32767));
    // lLast starts far in the past so that a pulse at the very beginning is accepted; the distance
    // to it is taken in 64 bits.
    LONG len = b - a, lLast = -0x7FFFFFFF;
    int prev = 0;
    for (LONG w0 = 0; w0 < len; w0 += win) {
        LONG w1 = std::min(len, w0 + win);
        int env = 0;
        for (LONG k = w0; k < w1; k++) env = std::max(env, std::min(32767, std::abs(sum[k])));
        // A pulse needs a rise: this window reaches the trigger and the one before did not. A
        // sound that stays loud therefore counts once, and a rise less than nMin after the last
        // pulse is passed over.
        if (env >= nTrig && prev < nTrig && (int64_t)w0 - lLast >= nMin) {
            // the first sample at the trigger within the window, its level the peak that follows
            LONG at = w0;
            while (at < w1 && std::abs(sum[at]) < nTrig) at++;
            int lvl = 1;
            for (LONG k = at; k < std::min(len, at + nMin); k++) lvl = std::max(lvl, std::min(32767, std::abs(sum[k])));
            // Points come in pairs, timeline position then peak level within nMin samples, so a
            // reader has to step by two.
            if (!m_points.ADD(a + at) || !m_points.ADD(lvl)) return FALSE;
            lLast = at;
        }
        // Kept for every window, including those that were too close to the last pulse; these do
        // not count as a rise later on.
        prev = env;
        if ((w0 & 0xFFFFF) < win && !FxStep(w0)) return FALSE;
    }
    return TRUE;
}
