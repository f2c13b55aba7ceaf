// RIFF WAVE files: the reader (PCM 8..32-bit, float, extensible; mono or stereo),
// the 16-bit writer, the rate converter, and whole-file reads and safe writes.
#include "audintern.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <stdio.h>
#include <string.h>

// Turns wave file bytes into 16-bit samples and back, and moves whole files to and from disk. An
// import reads the file, parses it into one sample vector per channel, converts the rate to the
// transport's and hands the result to events. Writing goes the other way: a header is built,
// samples follow, and the temporary file is renamed over the target only when every step
// succeeded. Failures leave a status and detail in the engine's last error, except in the two peek
// functions, which answer by their result alone.
static DWORD U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24); }
static WORD U16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }

static bool Fail(int nDetail)
{
    AudSetLastError(AUDST_BADFILE, nDetail);
    return false;
}

enum { WF_PCM = 1, WF_FLOAT = 3, WF_EXTENSIBLE = 0xFFFE };

// Walks the chunks to find the first format and first data chunk, checks the format completely,
// then converts one channel at a time. pOut's rate and channel count are set only on success, so
// after a failure its contents mean nothing.
bool AudParseWave(const BYTE* pb, size_t cb, AUDWAVEIN* pOut)
{
    if (cb < 12 || memcmp(pb, "RIFF", 4) || memcmp(pb + 8, "WAVE", 4)) return Fail(AUDDET_NOTRIFF);
    // the form's own size is not trusted: chunks are checked against the file
    size_t cbForm = (size_t)U32(pb + 4);
    // The walk ends at the smaller of the form's end and the file's. With cb 100, a form size of
    // 92 gives 100, and one of 5000 gives 100 too. Comparing with cb - 8 keeps 8 + cbForm from
    // wrapping where size_t has 32 bits.
    size_t end = cbForm > cb - 8 ? cb : 8 + cbForm;
    size_t pos = 12;
    const BYTE* pFmt = NULL;
    size_t cbFmt = 0;
    const BYTE* pData = NULL;
    size_t cbData = 0;
    while (pos + 8 <= end) {
        DWORD cbChunk = U32(pb + pos + 4);
        size_t body = pos + 8;
        size_t avail = end - body;
        if (!memcmp(pb + pos, "fmt ", 4) && !pFmt) {
            if (cbChunk > avail) return Fail(AUDDET_TRUNCATED);
            pFmt = pb + body;
            cbFmt = cbChunk;
        } else if (!memcmp(pb + pos, "data", 4) && !pData) {
            if (cbChunk > avail) return Fail(AUDDET_TRUNCATED);
            pData = pb + body;
            cbData = cbChunk;
        }
        // An oversized chunk of another kind just ends the walk, and a format and data found
        // before it still count. An oversized format or data chunk has already failed above.
        if (cbChunk > avail) break;
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a body of 5
        // bytes takes up 6.
        size_t next = body + cbChunk + (cbChunk & 1);
        if (next <= pos) break;
        pos = next;
    }
    if (!pFmt || cbFmt < 16) return Fail(AUDDET_NOFORMAT);
    if (!pData) return Fail(AUDDET_NODATA);
    WORD wTag = U16(pFmt);
    int nCh = U16(pFmt + 2);
    DWORD dwRate = U32(pFmt + 4);
    int nAlign = U16(pFmt + 12), nBits = U16(pFmt + 14);
    if (wTag == WF_EXTENSIBLE) {
        if (cbFmt < 40) return Fail(AUDDET_NOFORMAT);
        // the sub-format GUID's first two bytes are the format tag
        wTag = U16(pFmt + 24);
        int nValid = U16(pFmt + 18);
        // Zero valid bits is accepted as not given. More valid bits than the container holds is a
        // contradiction.
        if (nValid && nValid > nBits) return Fail(AUDDET_UNSUPPORTED);
    }
    if (nCh < 1 || nCh > 2 || dwRate < AUD_MINRATE || dwRate > AUD_MAXRATE) return Fail(AUDDET_UNSUPPORTED);
    bool bFloat = wTag == WF_FLOAT;
    if (!(wTag == WF_PCM && (nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32)) &&
        !(bFloat && (nBits == 32 || nBits == 64)))
        return Fail(AUDDET_UNSUPPORTED);
    int nBytes = nBits / 8;
    // Only tightly packed frames pass, because the loops below step by nAlign and read nBytes per
    // sample. 24-bit stereo must have 6 here; samples padded to 4 bytes each are refused.
    if (nAlign != nBytes * nCh) return Fail(AUDDET_UNSUPPORTED);
    // A partial frame at the end is dropped: 10 data bytes of 16-bit stereo make 2 frames.
    size_t nFrames = cbData / (size_t)nAlign;
    if (nFrames > (size_t)CAUDEVENT::MAXDURATION) return Fail(AUDDET_TOOLONG);
    try {
        for (int c = 0; c < nCh; c++) pOut->ch[c].resize(nFrames);
    } catch (const std::bad_alloc&) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return false;
    }
    for (int c = 0; c < nCh; c++) {
        int16_t* q = pOut->ch[c].data();
        // Channel c starts c samples into the first frame, and each step of nAlign lands on the
        // same channel in the next one.
        const BYTE* p = pData + c * nBytes;
        if (!bFloat && nBits == 16) {
            for (size_t i = 0; i < nFrames; i++, p += nAlign) q[i] = (int16_t)(p[0] | p[1] << 8);
            continue;
        }
        for (size_t i = 0; i < nFrames; i++, p += nAlign) {
            int v;
            if (bFloat) {
                double d;
                if (nBits == 32) {
                    DWORD u = U32(p);
                    float f;
                    memcpy(&f, &u, 4);
                    d = f;
                } else {
                    uint64_t u = U32(p) | ((uint64_t)U32(p + 4) << 32);
                    memcpy(&d, &u, 8);
                }
                // A NaN would fail both range tests below and reach lrint, whose result is then
                // unspecified, so it becomes silence.
                if (!(d == d)) d = 0;   // NaN
                d = d * 32768.0;
                // Full scale is clamped before the conversion to int: 1.0 gives 32768 and is held
                // at 32767, while -1.0 fits exactly as -32768.
                v = d >= 32767 ? 32767 : d <= -32768 ? -32768 : (int)lrint(d);
            } else if (nBits == 8) {
                // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                v = (p[0] - 128) << 8;
            } else if (nBits == 16) {
                v = (int16_t)U16(p);
            } else if (nBits == 24) {
                // The three bytes go to the top of the word so that the shift back down extends
                // the sign.
                int32_t x = (int32_t)((DWORD)p[0] << 8 | (DWORD)p[1] << 16 | (DWORD)p[2] << 24) >> 8;
                // Adding half a step rounds to nearest: 128 becomes 1 and 127 becomes 0. The
                // largest value, 8388607, rounds up to 32768 and needs the clamp; the negative end
                // cannot overflow.
                int32_t r = (x + 128) >> 8;
                v = r > 32767 ? 32767 : r;
            } else {
                // The sum needs 64 bits, since adding 32768 to the largest 32-bit sample would
                // overflow an int.
                int64_t x = (int32_t)U32(p);
                int64_t r = (x + 32768) >> 16;
                v = r > 32767 ? 32767 : (int)r;
            }
            q[i] = (int16_t)v;
        }
    }
    pOut->lRate = (LONG)dwRate;
    pOut->nChannels = nCh;
    return true;
}

static void Put32(std::vector<BYTE>& v, DWORD d) { for (int i = 0; i < 4; i++) v.push_back((BYTE)(d >> (8 * i))); }
static void Put16(std::vector<BYTE>& v, WORD w) { v.push_back((BYTE)w); v.push_back((BYTE)(w >> 8)); }

std::vector<BYTE> AudWaveImage(const int16_t* p, size_t nFrames, int nChannels, LONG lRate,
                               const std::vector<BYTE>* pExtra)
{
    size_t cbData = nFrames * nChannels * 2;
    std::vector<BYTE> v;
    v.reserve(44 + cbData + 1 + (pExtra ? pExtra->size() : 0));
    v.insert(v.end(), { 'R', 'I', 'F', 'F' });
    // The form size is filled in at the end, when the length of the extra chunks is known.
    Put32(v, 0);
    v.insert(v.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    Put32(v, 16);
    Put16(v, WF_PCM);
    Put16(v, (WORD)nChannels);
    Put32(v, (DWORD)lRate);
    Put32(v, (DWORD)(lRate * nChannels * 2));
    Put16(v, (WORD)(nChannels * 2));
    Put16(v, 16);
    v.insert(v.end(), { 'd', 'a', 't', 'a' });
    Put32(v, (DWORD)cbData);
    size_t at = v.size();
    v.resize(at + cbData);
    // p may be NULL when there are no frames, as when CAudWave16Out::Open wants only the header.
    if (cbData) memcpy(v.data() + at, p, cbData);     // little-endian hosts only
    if (pExtra) v.insert(v.end(), pExtra->begin(), pExtra->end());
    // The form size leaves out the 8 bytes of its own tag and size field: 100 mono samples without
    // extras make 244 bytes and a form size of 236.
    DWORD cbForm = (DWORD)(v.size() - 8);
    memcpy(v.data() + 4, &cbForm, 4);   // little-endian hosts only
    return v;
}

// ---------------------------------------------------------------------------
// Windowed-sinc rate conversion: 32 taps, Kaiser window (beta 8), 512 phases.
enum { RS_TAPS = 32, RS_PHASES = 512 };

// Modified Bessel function of order zero by its power series; each term is the last one times (x /
// 2k) squared. For the largest argument used here, 8, the terms grow until k is 4 and then shrink
// fast, so 29 of them are plenty.
static double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 30; k++) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// Precomputes the filter for 513 positions between two input samples, then makes each output
// sample as a weighted sum of the 32 inputs around its place. Both rates must be positive. Equal
// rates or empty input return a plain copy.
std::vector<int16_t> AudResample(const std::vector<int16_t>& s, LONG lFrom, LONG lTo)
{
    if (lFrom == lTo || s.empty()) return s;
    double ratio = (double)lFrom / lTo;      // input samples per output sample
    // Going down, the cutoff drops to the output's half rate so that higher tones do not fold
    // back: 48000 to 44100 gives 0.91875. Going up, the input's whole band is kept.
    double fc = lTo < lFrom ? (double)lTo / lFrom : 1.0;
    // One row more than there are phases, because rounding the fraction can give 512: 0.9995 * 512
    // is 511.7. That last row stands for a point exactly on the next input sample.
    std::vector<float> table((size_t)(RS_PHASES + 1) * RS_TAPS);
    const double beta = 8, i0b = BesselI0(beta);
    for (int ph = 0; ph <= RS_PHASES; ph++) {
        double frac = (double)ph / (double)RS_PHASES;
        double sum = 0;
        for (int k = 0; k < RS_TAPS; k++) {
            double x = (k - (RS_TAPS / 2 - 1)) - frac;      // tap distance from the point
            double w = x / (RS_TAPS / 2);
            // The outermost tap reaches a distance of 16 at phase 0 or 512, where the window is
            // zero; the test also keeps the square root's argument from going negative.
            double win = std::fabs(w) >= 1 ? 0 : BesselI0(beta * std::sqrt(1 - w * w)) / i0b;
            double arg = AUD_PI * fc * x;
            double sinc = std::fabs(arg) < 1e-12 ? 1 : std::sin(arg) / arg;
            table[(size_t)ph * RS_TAPS + k] = (float)(fc * sinc * win);
            sum += fc * sinc * win;
        }
        // unity gain at DC for every phase
        for (int k = 0; k < RS_TAPS; k++) table[(size_t)ph * RS_TAPS + k] = (float)(table[(size_t)ph * RS_TAPS + k] / sum);
    }
    size_t nIn = s.size();
    size_t nOut = (size_t)std::llround((double)nIn * lTo / lFrom);
    std::vector<int16_t> out(nOut);
    for (size_t i = 0; i < nOut; i++) {
        // The position is computed afresh from i, so rounding errors do not add up over a long
        // sound.
        double t = i * ratio;
        long long base = (long long)t;
        double frac = t - base;
        int ph = (int)std::lround(frac * (double)RS_PHASES);
        const float* c = &table[(size_t)ph * RS_TAPS];
        // Tap 15 sits on the sample at or before the point, so the taps cover base - 15 to base +
        // 16.
        long long k0 = base - (RS_TAPS / 2 - 1);
        float acc = 0;
        // Away from the ends all 32 taps lie inside the input and need no checks. Near the ends,
        // taps outside it add nothing, as if silence surrounded the sound.
        if (k0 >= 0 && k0 + RS_TAPS <= (long long)nIn) {
            const int16_t* q = s.data() + k0;
            for (int k = 0; k < RS_TAPS; k++) acc += c[k] * q[k];
        } else {
            for (int k = 0; k < RS_TAPS; k++) {
                long long j = k0 + k;
                if (j >= 0 && j < (long long)nIn) acc += c[k] * s[(size_t)j];
            }
        }
        // The filter can overshoot near loud steps, so the sum may leave the 16-bit range.
        out[i] = AudSat(std::lrint(acc));
    }
    return out;
}

// the rate in a wave file's format chunk, from its first bytes only; 0 when none is found
LONG AudPeekWaveRate(const std::string& strPath)
{
    FILE* f = fopen(strPath.c_str(), "rb");
    if (!f) return 0;
    BYTE ab[4096];
    size_t cb = fread(ab, 1, sizeof ab, f);
    fclose(f);
    if (cb < 12 || memcmp(ab, "RIFF", 4) || memcmp(ab + 8, "WAVE", 4)) return 0;
    for (size_t pos = 12; pos + 8 <= cb;) {
        DWORD cbChunk = U32(ab + pos + 4);
        if (!memcmp(ab + pos, "fmt ", 4)) return cbChunk >= 16 && pos + 16 <= cb ? (LONG)U32(ab + pos + 12) : 0;
        // A chunk larger than what was read puts the next header out of reach; stopping here also
        // keeps pos from wrapping.
        if (cbChunk > cb) return 0;
        pos += 8 + (size_t)cbChunk + (cbChunk & 1);
    }
    return 0;
}

long long AudPeekWave16Mono(const std::string& strPath, size_t nSamples)
{
    FILE* f = fopen(strPath.c_str(), "rb");
    if (!f) return -1;
    BYTE ab[4096];
    size_t cb = fread(ab, 1, sizeof ab, f);
    long long cbFile = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    fclose(f);
    if (cb < 12 || memcmp(ab, "RIFF", 4) || memcmp(ab + 8, "WAVE", 4)) return -1;
    bool bFmt = false;
    for (size_t pos = 12; pos + 8 <= cb;) {
        DWORD cbChunk = U32(ab + pos + 4);
        if (!memcmp(ab + pos, "fmt ", 4)) {
            if (cbChunk < 16 || pos + 24 > cb) return -1;
            const BYTE* q = ab + pos + 8;
            // Tag, one channel, 2-byte frames and 16 bits must all match, so that the samples can
            // be used straight from the file. An extensible header is refused even when it holds
            // the same samples.
            bFmt = U16(q) == WF_PCM && U16(q + 2) == 1 && U16(q + 12) == 2 && U16(q + 14) == 16;
            if (!bFmt) return -1;
        } else if (!memcmp(ab + pos, "data", 4)) {
            long long at = (long long)pos + 8;
            // The header's size is limited to what the file really holds. If it says 2000 bytes
            // but the file ends 1000 bytes after the data start, only 500 samples count. An
            // unknown file length of -1 makes this negative and the answer -1.
            long long cbHere = std::min<long long>(cbChunk, cbFile - at);
            // The format chunk must have come first; data before it is refused.
            return bFmt && cbHere >= 2 * (long long)nSamples ? at : -1;
        }
        if (cbChunk > cb) return -1;
        pos += 8 + (size_t)cbChunk + (cbChunk & 1);
    }
    return -1;
}

// ---------------------------------------------------------------------------
bool AudReadFile(const std::string& strPath, std::vector<BYTE>* pb)
{
    FILE* f = fopen(strPath.c_str(), "rb");
    if (!f) {
        AudSetLastError(AUDST_NOTFOUND, AUDDET_CANTOPEN);
        return false;
    }
    bool bOk = fseek(f, 0, SEEK_END) == 0;
    long n = bOk ? ftell(f) : -1;
    bOk = n >= 0 && fseek(f, 0, SEEK_SET) == 0;
    try {
        if (bOk) pb->resize((size_t)n);
    } catch (const std::bad_alloc&) {
        fclose(f);
        AudSetLastError(AUDST_NOMEMORY, 0);
        return false;
    }
    // An empty file succeeds with an empty vector; a short read is reported as truncated.
    bOk = bOk && fread(pb->data(), 1, (size_t)n, f) == (size_t)n;
    fclose(f);
    if (!bOk) AudSetLastError(AUDST_BADFILE, AUDDET_TRUNCATED);
    return bOk;
}

// Closes the temporary file written beside strPath and puts it in its place;
// a failed write (bOk FALSE) or close removes it and says the disk is full.
static bool FinishTempFile(FILE* f, bool bOk, const std::string& strTmp, const std::string& strPath)
{
    // Closing comes before the rename because Windows does not normally rename an open file, and
    // because buffered bytes may fail to reach the disk only now.
    if (f && fclose(f) != 0) bOk = false;
    std::error_code ec;
    if (bOk) {
        // An existing file at strPath is replaced in one step, so until then it keeps its old
        // contents. A failed rename ends like a failed write.
        std::filesystem::rename(strTmp, strPath, ec);
        bOk = !ec;
    }
    if (!bOk) {
        std::filesystem::remove(strTmp, ec);
        AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
    }
    return bOk;
}

// Writes the complete header at once, with sizes taken from nSamples. That is why Write refuses
// extra samples and Close refuses missing ones. A file still open from an earlier call is dropped
// first.
bool CAudWave16Out::Open(const std::string& strPath, size_t nSamples, LONG lRate, const std::vector<BYTE>* pExtra)
{
    Abort();
    // the image's header for no samples, then its true sizes
    std::vector<BYTE> head = AudWaveImage(NULL, 0, 1, lRate, NULL);
    m_extra = pExtra ? *pExtra : std::vector<BYTE>();
    DWORD cbData = (DWORD)(nSamples * 2), cbForm = (DWORD)(head.size() - 8 + cbData + m_extra.size());
    memcpy(head.data() + 4, &cbForm, 4);                    // little-endian hosts only
    // With no samples in the image, the data size is the last four bytes of the header.
    memcpy(head.data() + head.size() - 4, &cbData, 4);
    m_strPath = strPath;
    m_strTmp = strPath + ".tmp";
    m_nLeft = nSamples;
    m_f = fopen(m_strTmp.c_str(), "wb");
    // the samples go to the file as they come, not through the stream's small buffer
    if (m_f) setvbuf(m_f, NULL, _IONBF, 0);
    m_bOk = m_f && fwrite(head.data(), 1, head.size(), m_f) == head.size();
    if (!m_bOk) AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
    return m_bOk;
}

bool CAudWave16Out::Write(const int16_t* p, size_t n)
{
    // One sample too many spoils the whole file: m_bOk stays false from here on, and Close then
    // removes the temporary file.
    if (m_bOk && n > m_nLeft) m_bOk = false;
    // m_bOk is tested first, so a writer that is not open never reaches fwrite with a NULL file.
    m_bOk = m_bOk && (!n || fwrite(p, 1, 2 * n, m_f) == 2 * n);     // little-endian hosts only
    if (m_bOk) m_nLeft -= n;
    return m_bOk;
}

bool CAudWave16Out::Close()
{
    bool bOk = m_bOk && !m_nLeft && (m_extra.empty() || fwrite(m_extra.data(), 1, m_extra.size(), m_f) == m_extra.size());
    FILE* f = m_f;
    // The file is handed over before finishing, so the destructor's Abort finds nothing to close
    // or remove.
    m_f = NULL;
    m_bOk = false;
    return FinishTempFile(f, bOk, m_strTmp, m_strPath);
}

void CAudWave16Out::Abort()
{
    if (!m_f) return;
    fclose(m_f);
    m_f = NULL;
    m_bOk = false;
    std::error_code ec;
    std::filesystem::remove(m_strTmp, ec);
}

bool AudWriteWave16(const std::string& strPath, const int16_t* p, size_t nSamples, LONG lRate,
                    const std::vector<BYTE>* pExtra)
{
    CAudWave16Out out;
    if (!out.Open(strPath, nSamples, lRate, pExtra)) {
        out.Abort();
        return false;
    }
    // The result can be ignored, since a failure stays in m_bOk and Close returns it.
    out.Write(p, nSamples);
    return out.Close();
}

bool AudWriteFile(const std::string& strPath, const BYTE* pb, size_t cb)
{
    std::string strTmp = strPath + ".tmp";
    FILE* f = fopen(strTmp.c_str(), "wb");
    bool bOk = f && fwrite(pb, 1, cb, f) == cb;
    return FinishTempFile(f, bOk, strTmp, strPath);
}

// ---------------------------------------------------------------------------
BOOL CAUDEVENT::IMPORTRIFFWAVE(LPCSTR pszPath, CAUDEVENT* pRight, int nFlags)
{
    (void)nFlags;
    // With this as the right event too, the second channel would replace the first.
    if (!pszPath || pRight == this) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    std::vector<BYTE> b;
    AUDWAVEIN w;
    if (!AudReadFile(pszPath, &b) || !AudParseWave(b.data(), b.size(), &w)) return FALSE;
    // The file image is released before the rate conversion, which needs room for a second copy of
    // the samples.
    b.clear();
    b.shrink_to_fit();
    LONG lRate = CAUDTRANSPORT::GETSAMPLERATE();
    try {
        if (w.nChannels == 2 && !pRight) {
            std::vector<int16_t>& l = w.ch[0];
            const std::vector<int16_t>& r = w.ch[1];
            // Without a right event, stereo is averaged in place. The sum is an int and cannot
            // overflow; the shift rounds down, so 3 and -4 give -1.
            for (size_t i = 0; i < l.size(); i++) l[i] = (int16_t)((l[i] + r[i]) >> 1);
            w.ch[1].clear();
            w.nChannels = 1;
        }
        for (int c = 0; c < w.nChannels; c++)
            if (w.lRate != lRate) w.ch[c] = AudResample(w.ch[c], w.lRate, lRate);
    } catch (const std::bad_alloc&) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return FALSE;
    }
    // both channels as new data first, so a failure leaves both events alone
    CAUDEVENT* pL = CREATE();
    CAUDEVENT* pR = pRight ? CREATE() : NULL;
    // A mono file with a right event given leaves that event with empty data, not a copy of the
    // left.
    bool bOk = pL && (!pRight || pR) && AudEventSetSamples(pL, std::move(w.ch[0])) &&
               (!pRight || AudEventSetSamples(pR, w.nChannels == 2 ? std::move(w.ch[1]) : std::vector<int16_t>()));
    if (bOk) {
        std::lock_guard<std::recursive_mutex> g(AudLock());
        // The added reference is for the adopting event; the temporary event still holds its own
        // until it is destroyed below. Both events change under one hold of the lock, so the pump
        // cannot see only one of them replaced.
        ++pL->m_pData->nRef;
        AudEventAdopt(this, pL->m_pData);
        if (pR) {
            ++pR->m_pData->nRef;
            AudEventAdopt(pRight, pR->m_pData);
        }
    }
    if (pL) pL->DESTROY();
    if (pR) pR->DESTROY();
    return bOk;
}
