/*
 * Loads, saves, deletes and lists groove patterns kept in library files, either in a current
 * format with a header or in a legacy format of fixed 66-byte records. A library is read whole
 * into memory, the header decides which reader turns it into patterns, and a change writes the
 * patterns into a new buffer that replaces the file. Failures travel through one shared error
 * code, which must be clear when a load, save or delete starts, since a leftover code stops it.
 * These three end by reporting the code through a hook, while the query and list functions clear
 * it. The state is static and unlocked, so calls must not overlap between threads.
 */
#include "core/groove/groovefile.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <filesystem>
#include <new>
#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

static int s_nError;
// Set when a pattern with the older grid encoding is read. It stays set until
// GrooveSetUpgradePending clears it.
static bool s_bUpgrade;
static std::string s_sDir = ".";

static bool DefaultYes(const char*) { return true; }
static void DefaultQuiet(const char*) {}
static void DefaultNoReport(int) {}
static bool DefaultReplace(const char* pszTemp, const char* pszPath)
{
#ifdef _WIN32
    // Without this flag, MoveFileEx fails when the target exists, as it does whenever a library is
    // saved again.
    return MoveFileExA(pszTemp, pszPath, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(pszTemp, pszPath) == 0;
#endif
}
// Defaults for running without a user interface: a newer file may be overwritten and messages are
// dropped. The hooks are called without a null check, so each entry must stay a valid function.
static GrooveHooks s_hooks = { DefaultYes, DefaultQuiet, DefaultNoReport, DefaultReplace };

GrooveHooks* GrooveGetHooks() { return &s_hooks; }
int GrooveGetError() { return s_nError; }
void GrooveSetError(int n) { s_nError = n; }
int GrooveTakeError() { int n = s_nError; s_nError = GRVERR_NONE; return n; }
bool GrooveUpgradePending() { return s_bUpgrade; }
void GrooveSetUpgradePending(bool b) { s_bUpgrade = b; }

// Keeps the last reported code after GrooveReportError has cleared s_nError, so a caller can still
// learn why an operation failed.
static int s_nReported;
int GrooveTakeReported() { int n = s_nReported; s_nReported = GRVERR_NONE; return n; }

void GrooveReportError()
{
    // Taken before the hook runs, so a hook that calls back into this code starts with a clear
    // error.
    int n = GrooveTakeError();
    if (n != GRVERR_NONE) {
        s_nReported = n;
        s_hooks.pfnReportError(n);
    }
}

// Returns a pattern the caller owns, to be released with GrooveFreePattern, or null with s_nError
// set.
GroovePattern* GrooveCreatePattern(const char* pszComment, const char* pszName, int nCount, int nTimebase,
                                   int nLength, int nUnit)
{
    GroovePattern* p = new (std::nothrow) GroovePattern;
    if (!p) {
        s_nError = GRVERR_MEMORY;
        return nullptr;
    }
    p->timebase = (uint16_t)nTimebase;
    p->length = (uint16_t)nLength;
    p->unit = (uint16_t)nUnit;
    p->flags = 0x4111;
    // The length of one unit in ticks: 192 * 4 / 16 = 48. Without a unit it is a sixteenth note,
    // 192 / 4 = 48.
    p->resolution = (uint16_t)(nUnit ? nTimebase * 4 / nUnit : nTimebase / 4);
    p->sensitivity = 100;
    p->timeStrength = p->durationStrength = p->velocityStrength = 100;
    // The setters record the error themselves, so it is enough to delete the half-built pattern
    // here.
    if (!GrooveSetName(p, pszName) || !GrooveSetComment(p, pszComment) || (nCount > 0 && !GrooveSetSteps(p, nCount))) {
        delete p;
        return nullptr;
    }
    return p;
}

void GrooveFreePattern(GroovePattern* p) { delete p; }

bool GrooveSetName(GroovePattern* p, const char* psz)
{
    try { p->name = psz ? psz : ""; } catch (...) { s_nError = GRVERR_MEMORY; return false; }
    return true;
}

bool GrooveSetComment(GroovePattern* p, const char* psz)
{
    try { p->comment = psz ? psz : ""; } catch (...) { s_nError = GRVERR_MEMORY; return false; }
    return true;
}

// Replaces the steps with n zeroed ones, so earlier contents are lost. The count is kept in 16
// bits, so n must not exceed 65535.
bool GrooveSetSteps(GroovePattern* p, int n)
{
    try { p->steps.assign(n > 0 ? (size_t)n : 0, GrooveStep{ 0, 0, 0 }); } catch (...) { s_nError = GRVERR_MEMORY; return false; }
    p->count = (uint16_t)p->steps.size();
    return true;
}

bool GrooveIsUsable(const GroovePattern* p)
{
    // One step makes no groove, and a count that differs from the vector's size means the two were
    // changed separately.
    if (!p || p->count < 2 || p->steps.size() != p->count)
        return false;
    long long sum = 0;
    for (const GrooveStep& s : p->steps) {
        if (s.gap < 0)
            return false;
        sum += s.gap;
    }
    // With gaps that are all 0 the pattern would span no time.
    return sum > 0;
}

// ---- bytes

static bool Get(GrooveReader* r, void* pv, size_t cb)
{
    // Written as a subtraction because pos never passes cb, while pos + cb could overflow. A
    // failed read consumes nothing.
    if (r->cb - r->pos < cb)
        return false;
    memcpy(pv, r->p + r->pos, cb);
    r->pos += cb;
    return true;
}
static bool GetU8(GrooveReader* r, uint8_t* pb) { return Get(r, pb, 1); }
static bool GetU16(GrooveReader* r, uint16_t* pw)
{
    // Low byte first, whatever the machine's own order: 0x80 0x01 is 384.
    uint8_t b[2];
    if (!Get(r, b, 2)) return false;
    *pw = (uint16_t)(b[0] | b[1] << 8);
    return true;
}
static void PutU8(std::vector<uint8_t>* out, unsigned n) { out->push_back((uint8_t)n); }
static void PutU16(std::vector<uint8_t>* out, unsigned n) { PutU8(out, n & 0xFF); PutU8(out, (n >> 8) & 0xFF); }

// MulDiv's rounding, in 64 bits
static long long MulDivRound(long long a, long long b, long long c)
{
    // MulDiv also returns -1 for a zero divisor.
    if (c == 0) return -1;
    long long n = a * b;
    bool bNeg = (n < 0) != (c < 0);
    // Adding half the divisor to the absolute value rounds halves away from zero: 5 * 3 / 2 gives
    // (15 + 1) / 2 = 8, and -5 * 3 / 2 gives -8.
    long long q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
    return bNeg ? -q : q;
}

// Header: "Molveran Groove" 0x1A, u16 version, u16 count of extra bytes to skip.
static const char s_achSignature[16] = { 'M', 'o', 'l', 'v', 'e', 'r', 'a', 'n', ' ', 'G', 'r', 'o', 'o', 'v', 'e', 0x1A };

bool GrooveReadHeader(GrooveReader* r, int* pnVersion)
{
    // Remembered so that a failed match leaves the reader where it was; the legacy reader then
    // sees the file from its first byte.
    size_t pos = r->pos;
    char ach[16];
    uint16_t wVersion, wExtra;
    if (Get(r, ach, 16) && memcmp(ach, s_achSignature, 16) == 0 && GetU16(r, &wVersion) && GetU16(r, &wExtra)
        && r->cb - r->pos >= wExtra) {
        // Skipping the extra bytes lets a header grow without hiding the patterns behind it.
        r->pos += wExtra;
        *pnVersion = wVersion;
        return true;
    }
    r->pos = pos;
    *pnVersion = 0;
    return false;
}

void GrooveWriteHeader(std::vector<uint8_t>* out)
{
    out->insert(out->end(), s_achSignature, s_achSignature + 16);
    // Version 1 and no extra bytes, which makes the header 20 bytes long.
    PutU16(out, 1);
    PutU16(out, 0);
}

// grid(i) of the relative time encoding, in unsigned 16-bit arithmetic; -1 when
// its divisor is 0
static long GridOf(const GroovePattern* p, unsigned i, uint16_t flags)
{
    // The product wraps at 65536: timebase 192 with i = 342 gives 65664, kept as 128. Reader and
    // writer share this function, so the wrap cancels out; wider arithmetic here would shift the
    // times in existing files.
    uint16_t w = (uint16_t)(p->timebase * i);
    if (flags & GRV_GRID) {
        if (!p->unit) return -1;
        // With timebase 192, unit 16 and i = 3: 576 * 4 / 16 = 144, three units of 48 ticks.
        return (uint16_t)(w * 4u) / p->unit;
    }
    if (!p->length) return -1;
    return w / p->length;
}

// the gaps from timebase P to T, cumulatively so rounding errors do not add up
static void RescaleGaps(std::vector<GrooveStep>& steps, long long T, long long P)
{
    // S is the scaled time so far and E the part already handed out, both in units of 1/P tick.
    // For T = 2, P = 3 and gaps 1, 1, 1, S runs 2, 4, 6 and the new gaps are 0, 1, 1: a total of
    // 2, exactly 3 * 2 / 3. P must not be 0.
    long long S = 0, E = 0;
    for (GrooveStep& s : steps) {
        S += (long long)s.gap * T;
        long long g = (S - E) / P;
        E += g * P;
        s.gap = (int32_t)std::clamp(g, (long long)INT32_MIN, (long long)INT32_MAX);
    }
}

// Pattern record: u16 n + n name bytes; u16 timebase, length, unit, flags,
// count; with 0x8000 six u16 settings; count steps (time: i16 with 0x0001 else
// u8; duration: u16 with 0x0020, u8 with 0x0010 alone, else none; velocity: u8
// with 0x0100); u16 m + m comment bytes. Relative times are gap - grid(i).
GroovePattern* GrooveReadPattern(GrooveReader* r, int nTimebase)
{
    uint16_t n;
    // Null without an error code means the end of the library, null with one means damage.
    // GrooveReadLibrary tells them apart by s_nError alone.
    if (r->pos == r->cb)
        return nullptr;         // the clean end
    // A record without the settings block keeps the values set here: the strengths and sensitivity
    // at 100 and the resolution at 0.
    GroovePattern* p = GrooveCreatePattern(nullptr, nullptr, 0, 0, 0, 0);
    if (!p)
        return nullptr;
    // Every failure from here on goes through this, since p is already allocated.
    auto fail = [&](int nErr) -> GroovePattern* {
        GrooveFreePattern(p);
        s_nError = nErr;
        return nullptr;
    };
    if (!GetU16(r, &n) || r->cb - r->pos < n)
        return fail(GRVERR_READ);
    // The stored length is used because the name has no terminating zero in the file.
    p->name.assign((const char*)r->p + r->pos, n);
    r->pos += n;
    if (!GetU16(r, &p->timebase) || !GetU16(r, &p->length) || !GetU16(r, &p->unit) || !GetU16(r, &p->flags)
        || !GetU16(r, &p->count))
        return fail(GRVERR_READ);
    if (p->flags & GRV_SETTINGS) {
        if (!GetU16(r, &p->resolution) || !GetU16(r, &p->sensitivity) || !GetU16(r, &p->outsideMode)
            || !GetU16(r, &p->timeStrength) || !GetU16(r, &p->durationStrength) || !GetU16(r, &p->velocityStrength))
            return fail(GRVERR_READ);
    }
    // every step takes a byte at least: a count the rest of the file cannot hold is damage
    if (p->count > r->cb - r->pos)
        return fail(GRVERR_READ);
    uint16_t wCount = p->count;
    if (!GrooveSetSteps(p, wCount))
        return fail(GRVERR_MEMORY);
    for (unsigned i = 0; i < wCount; i++) {
        GrooveStep& s = p->steps[i];
        long t;
        if (p->flags & GRV_TIME2) {
            uint16_t w;
            if (!GetU16(r, &w)) return fail(GRVERR_READ);
            // Signed, because a relative time is negative when the gap is smaller than its grid
            // value: 0xFFFE is -2, and with a grid of 48 the gap is 46.
            t = (int16_t)w;
        } else {
            uint8_t b;
            if (!GetU8(r, &b)) return fail(GRVERR_READ);
            t = b;
        }
        if (p->flags & GRV_RELATIVE) {
            // The grid is measured in the stored timebase, so the rescaling has to wait until
            // after this loop.
            long g = GridOf(p, i, p->flags);
            if (g < 0) return fail(GRVERR_READ);    // a grid of no unit: damaged
            t += g;
        }
        // A time that still lies below 0 is taken as 0, so no gap read from a file is negative.
        s.gap = t < 0 ? 0 : (int32_t)t;
        // Tested first because the writer sets both duration flags for wide durations; the
        // two-byte form then applies.
        if (p->flags & GRV_DURATION2) {
            if (!GetU16(r, &s.duration)) return fail(GRVERR_READ);
        } else if (p->flags & GRV_DURATIONS) {
            uint8_t b;
            if (!GetU8(r, &b)) return fail(GRVERR_READ);
            s.duration = b;
        }
        if ((p->flags & GRV_VELOCITIES) && !GetU8(r, &s.velocity))
            return fail(GRVERR_READ);
    }
    // A timebase of 0 asks for the pattern as stored.
    if (nTimebase && nTimebase != p->timebase) {
        if (!p->timebase)
            return fail(GRVERR_READ);
        RescaleGaps(p->steps, nTimebase, p->timebase);
        // The resolution is also in ticks and must follow: 48 at timebase 192 becomes 48 * 480 /
        // 192 = 120 at 480.
        p->resolution = (uint16_t)std::clamp(MulDivRound(p->resolution, nTimebase, p->timebase), 0LL, 65535LL);
        p->timebase = (uint16_t)nTimebase;
    }
    if (!(p->flags & GRV_GRID)) {
        // The steps hold plain gaps by now, so changing the flag alters no time. It selects the
        // grid a later write will use.
        p->flags |= GRV_GRID;
        s_bUpgrade = true;
    }
    if (!GetU16(r, &n) || r->cb - r->pos < n)
        return fail(GRVERR_READ);
    p->comment.assign((const char*)r->p + r->pos, n);
    r->pos += n;
    return p;
}

// the time widths of the record; false when a time value does not fit 16 bits
static bool GrooveComputeWidths(GroovePattern* p)
{
    // The widths are worked out afresh from the steps, as flags left from an earlier read may no
    // longer fit them.
    p->flags &= ~(GRV_TIME2 | GRV_DURATIONS | GRV_DURATION2 | GRV_VELOCITIES);
    // Relative times need a unit to divide by. The writer answers this failure with absolute
    // times.
    if ((p->flags & GRV_RELATIVE) && !p->unit)
        return false;
    for (unsigned i = 0; i < p->count; i++) {
        const GrooveStep& s = p->steps[i];
        // With timebase 192 and unit 16, a gap of 48 at step 10 is stored as 48 - 480 = -432,
        // which needs the two-byte form.
        long long t = s.gap;
        if (p->flags & GRV_RELATIVE)
            t -= GridOf(p, i, p->flags);
        if (t < -32768 || t > 32767)
            return false;
        // One wide value widens the field for all steps, because the record has a single set of
        // flags.
        if (t < 0 || t > 255) p->flags |= GRV_TIME2;
        if (s.duration) p->flags |= GRV_DURATIONS;
        // A duration of 300 sets both duration flags, the pair the reader expects.
        if (s.duration > 255) p->flags |= GRV_DURATION2;
        if (s.velocity) p->flags |= GRV_VELOCITIES;
    }
    return true;
}

bool GrooveWritePattern(std::vector<uint8_t>* out, GroovePattern* p)
{
    // The lengths and the count are 16-bit fields, and the count must match the steps that follow
    // or the reader would lose its place.
    if (p->steps.size() != p->count || p->name.size() > 0xFFFF || p->comment.size() > 0xFFFF)
        return false;
    // Changes the flags of the caller's pattern, not those of a copy. Relative times are tried
    // first, then absolute ones; if neither fits, nothing has been appended to out.
    p->flags |= GRV_SETTINGS | GRV_GRID | GRV_RELATIVE;
    if (!GrooveComputeWidths(p)) {
        p->flags &= ~GRV_RELATIVE;
        if (!GrooveComputeWidths(p))
            return false;
    }
    PutU16(out, (unsigned)p->name.size());
    out->insert(out->end(), p->name.begin(), p->name.end());
    for (unsigned w : { p->timebase, p->length, p->unit, p->flags, p->count, p->resolution, p->sensitivity,
                        p->outsideMode, p->timeStrength, p->durationStrength, p->velocityStrength })
        PutU16(out, w);
    for (unsigned i = 0; i < p->count; i++) {
        const GrooveStep& s = p->steps[i];
        long t = s.gap;
        if (p->flags & GRV_RELATIVE)
            t -= GridOf(p, i, p->flags);
        // The cast keeps a negative time in two's complement, as the reader expects: -432 is
        // written as 65104.
        if (p->flags & GRV_TIME2) PutU16(out, (uint16_t)(int16_t)t);
        else PutU8(out, (unsigned)t);
        if (p->flags & GRV_DURATION2) PutU16(out, s.duration);
        else if (p->flags & GRV_DURATIONS) PutU8(out, s.duration);
        if (p->flags & GRV_VELOCITIES) PutU8(out, s.velocity);
    }
    PutU16(out, (unsigned)p->comment.size());
    out->insert(out->end(), p->comment.begin(), p->comment.end());
    return true;
}

// Legacy record, 66 bytes: length, unit, 8 name bytes padded with spaces, 56
// gaps of one byte at 192 ticks per quarter.
enum { LEGACY_RECORD = 66, LEGACY_GAPS = 56, LEGACY_PPQ = 192 };

static bool LegacyValid(const uint8_t* b, int* pnCount)
{
    // The unit is the divisor in the length test below.
    if (!b[1])
        return false;
    long sum = 0;
    int nLast = 0;
    for (int i = 0; i < LEGACY_GAPS; i++) {
        sum += b[10 + i];
        // Remembers the last gap that is not 0, so trailing zeros are padding while a zero between
        // gaps counts as a step.
        if (b[10 + i]) nLast = i + 1;
    }
    *pnCount = nLast;
    // The gaps must fill the stated length exactly. 768 is four quarters of 192 ticks, so length
    // 16 and unit 16 need a sum of 16 * 768 / 16 = 768, for example 16 gaps of 48.
    return nLast > 0 && sum == (long)b[0] * 768 / b[1];
}

GroovePattern* GrooveReadLegacy(GrooveReader* r, int nTimebase)
{
    if (!nTimebase) nTimebase = LEGACY_PPQ;
    uint8_t b[LEGACY_RECORD];
    size_t pos = r->pos;
    if (r->cb - r->pos < LEGACY_RECORD) {
        // Ending exactly on a record boundary is the normal end; a partial record left over is an
        // error.
        if (r->cb != r->pos) s_nError = GRVERR_READ;
        return nullptr;
    }
    Get(r, b, LEGACY_RECORD);
    int nCount = 0;
    bool bValid = LegacyValid(b, &nCount);
    // A preamble is looked for at the start of the data alone, and when the first 66 bytes do not
    // pass as a record.
    if (!bValid && pos == 0 && r->cb >= 128 + LEGACY_RECORD) {
        // a preamble of 128 bytes
        r->pos = 128;
        Get(r, b, LEGACY_RECORD);
        bValid = LegacyValid(b, &nCount);
    }
    // A record that fails the test ends the list without an error, so the patterns before it are
    // kept.
    if (!bValid || !b[0] || !b[2])
        return nullptr;
    // Trims the padding from the right; a name of nothing but padding also ends the list.
    int nName = 8;
    while (nName > 0 && (b[2 + nName - 1] == ' ' || b[2 + nName - 1] == 0)) nName--;
    if (!nName)
        return nullptr;
    std::string sName((const char*)b + 2, nName);
    GroovePattern* p = GrooveCreatePattern(nullptr, sName.c_str(), nCount, nTimebase, b[0], b[1]);
    if (!p)
        return nullptr;
    for (int i = 0; i < nCount; i++)
        p->steps[i].gap = b[10 + i];
    // The bytes are ticks at 192 per quarter, so this step is skipped when the caller wants that
    // timebase.
    if (nTimebase != LEGACY_PPQ)
        RescaleGaps(p->steps, nTimebase, LEGACY_PPQ);
    return p;
}

// the gaps at 192 per quarter, or false when the record cannot hold the pattern
static bool LegacyGaps(const GroovePattern* p, uint8_t* pbGaps)
{
    memset(pbGaps, 0, LEGACY_GAPS);
    // Length and unit have one byte each in the record and there is room for 56 gaps. The timebase
    // is a divisor below.
    if (p->length > 255 || p->unit > 255 || p->count > LEGACY_GAPS || !p->timebase)
        return false;
    long long S = 0, E = 0;
    for (unsigned i = 0; i < p->count; i++) {
        S += (long long)p->steps[i].gap * LEGACY_PPQ;
        // The same running total as in RescaleGaps: at timebase 480 a gap of 120 becomes 120 * 192
        // / 480 = 48.
        long long g = (S - E) / p->timebase;
        // A gap that does not fit its byte refuses the whole pattern instead of being cut.
        if (g < 0 || g > 255)
            return false;
        E += g * p->timebase;
        pbGaps[i] = (uint8_t)g;
    }
    return true;
}

bool GrooveFitsLegacy(const GroovePattern* p, bool* pbLosesDetail)
{
    uint8_t ab[LEGACY_GAPS];
    *pbLosesDetail = false;
    // Durations and velocities have no place in the record. They set this flag but do not make the
    // pattern unfit.
    for (const GrooveStep& s : p->steps)
        if (s.duration || s.velocity) *pbLosesDetail = true;
    return LegacyGaps(p, ab);
}

bool GrooveWriteLegacy(std::vector<uint8_t>* out, const GroovePattern* p)
{
    uint8_t ab[LEGACY_GAPS];
    // Tested before the first byte is written, so a refused pattern leaves out unchanged.
    if (!LegacyGaps(p, ab))
        return false;
    PutU8(out, p->length & 0xFF);
    PutU8(out, p->unit & 0xFF);
    // Longer names are cut to 8 bytes and shorter ones padded with spaces, which GrooveReadLegacy
    // trims off again.
    for (size_t i = 0; i < 8; i++)
        PutU8(out, i < p->name.size() ? (uint8_t)p->name[i] : ' ');
    out->insert(out->end(), ab, ab + LEGACY_GAPS);
    return true;
}

// Null entries are allowed; GrooveLoadPattern leaves one where it takes a pattern out.
void GrooveFreePatterns(std::vector<GroovePattern*>* pPatterns)
{
    for (GroovePattern* p : *pPatterns) GrooveFreePattern(p);
    pPatterns->clear();
}

bool GrooveReadLibrary(const std::vector<uint8_t>& bytes, int nTimebase, bool* pbCurrent, int* pnVersion,
                       std::vector<GroovePattern*>* pPatterns)
{
    GrooveReader r = { bytes.data(), bytes.size(), 0 };
    int nVersion;
    bool bCurrent = GrooveReadHeader(&r, &nVersion);
    if (pbCurrent) *pbCurrent = bCurrent;
    if (pnVersion) *pnVersion = nVersion;
    int nBefore = s_nError;
    // Cleared so that the loop's end can be judged by the code the readers leave; the earlier code
    // comes back after a successful read.
    s_nError = GRVERR_NONE;
    for (;;) {
        GroovePattern* p = bCurrent ? GrooveReadPattern(&r, nTimebase) : GrooveReadLegacy(&r, nTimebase);
        if (!p)
            break;
        // The vector owns a pattern once it is stored, so a failed push has to free it here.
        try { pPatterns->push_back(p); } catch (...) { GrooveFreePattern(p); s_nError = GRVERR_MEMORY; break; }
    }
    bool bOk = s_nError == GRVERR_NONE;
    // A damaged library yields no patterns at all. The list is emptied whole, so callers should
    // pass an empty one.
    if (!bOk)
        GrooveFreePatterns(pPatterns);
    else
        s_nError = nBefore;
    return bOk;
}

// ---- files

// larger than any library a person would make; a bigger file is refused unread
static const uintmax_t GROOVE_MAX_FILE = 16u << 20;

// The result says whether the file could be opened, not whether it was read. A failed or oversized
// read returns true with no bytes and GRVERR_READ, so callers must look at s_nError as well.
bool GrooveReadFile(const char* pszPath, std::vector<uint8_t>* pBytes)
{
    pBytes->clear();
    FILE* f = fopen(pszPath, "rb");
    if (!f)
        return false;
    bool bOk = true;
    uint8_t ab[4096];
    size_t n;
    while ((n = fread(ab, 1, sizeof ab, f)) > 0) {
        // Checked before each block is added, so memory use stays within the limit whatever the
        // file's size.
        if (pBytes->size() + n > GROOVE_MAX_FILE) { bOk = false; break; }
        try { pBytes->insert(pBytes->end(), ab, ab + n); } catch (...) { bOk = false; break; }
    }
    if (ferror(f)) bOk = false;
    fclose(f);
    if (!bOk) {
        pBytes->clear();
        s_nError = GRVERR_READ;
    }
    return true;
}

static std::string DirOf(const std::string& sPath)
{
    size_t i = sPath.find_last_of("\\/");
    // For "a/b.grv" this is "a", for "b.grv" it is ".", and for "/b.grv" one character is kept so
    // that the root stays "/".
    return i == std::string::npos ? std::string(".") : sPath.substr(0, i ? i : 1);
}

// a new empty file beside the library, named by the system with the prefix "GRV"
static bool MakeTempFile(const std::string& sPath, std::string* psTemp)
{
    // The same directory keeps both files on one volume, where the final rename can replace the
    // library in a single step.
    std::string sDir = DirOf(sPath);
#ifdef _WIN32
    char sz[MAX_PATH];
    // With 0 as the number, Windows picks an unused name and creates the file.
    if (!GetTempFileNameA(sDir.c_str(), "GRV", 0, sz))
        return false;
    *psTemp = sz;
    return true;
#else
    std::string s = sDir + "/GRVXXXXXX";
    // mkstemp fills in the X characters in place and creates the file.
    int fd = mkstemp(&s[0]);
    if (fd < 0)
        return false;
    // WriteWhole opens the file again by name, so the descriptor is not needed.
    close(fd);
    *psTemp = s;
    return true;
#endif
}

static bool WriteWhole(const std::string& sPath, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(sPath.c_str(), "wb");
    if (!f)
        return false;
    bool bOk = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may reach the disk as late as fclose, so a full disk can show up here first.
    if (fclose(f) != 0) bOk = false;
    return bOk;
}

// the new library through a temporary file in its own directory; the old file is
// replaced only when the new one is complete. Without patterns the library goes.
static bool ReplaceLibrary(const char* pszPath, const std::vector<uint8_t>& bytes, bool bRemove)
{
    std::string sTemp;
    if (bRemove) {
        if (remove(pszPath) != 0) {
            // The user hears of this through the hook, and no error code is set, so
            // GrooveReportError does not report it a second time.
            s_hooks.pfnCannotModify(pszPath);
            return false;
        }
        return true;
    }
    if (!MakeTempFile(pszPath, &sTemp)) {
        s_nError = GRVERR_WRITE;
        return false;
    }
    if (!WriteWhole(sTemp, bytes)) {
        // The old library is still untouched; just the temporary file has to go.
        remove(sTemp.c_str());
        s_nError = GRVERR_WRITE;
        return false;
    }
    if (!s_hooks.pfnReplaceFile(sTemp.c_str(), pszPath)) {
        remove(sTemp.c_str());
        s_hooks.pfnCannotModify(pszPath);
        return false;
    }
    return true;
}

// the library's patterns as stored (no rescale); false when it cannot be read
// or the user keeps a newer version's file
static bool OpenLibrary(const char* pszPath, bool* pbExists, bool* pbCurrent, std::vector<GroovePattern*>* pPatterns)
{
    std::vector<uint8_t> bytes;
    *pbExists = GrooveReadFile(pszPath, &bytes);
    *pbCurrent = false;
    // A missing file is no failure: a save then starts a new library.
    if (!*pbExists)
        return true;
    if (s_nError)
        return false;
    int nVersion = 0;
    // Timebase 0 keeps the stored ticks, so rewriting a library does not round the patterns that
    // were not edited.
    if (!GrooveReadLibrary(bytes, 0, pbCurrent, &nVersion, pPatterns))
        return false;
    // The file will be written back as version 1, so the hook must agree first.
    if (*pbCurrent && nVersion > 1 && !s_hooks.pfnOverwriteNewer(pszPath)) {
        GrooveFreePatterns(pPatterns);
        return false;
    }
    return true;
}

static bool WritePatterns(std::vector<uint8_t>* out, const std::vector<GroovePattern*>& patterns, bool bCurrent)
{
    // Legacy files have no header. After a failure out may hold part of a library, and the callers
    // drop it.
    if (bCurrent)
        GrooveWriteHeader(out);
    for (GroovePattern* q : patterns)
        if (!(bCurrent ? GrooveWritePattern(out, q) : GrooveWriteLegacy(out, q)))
            return false;
    return true;
}

GroovePattern* GrooveLoadPattern(const char* pszPath, const char* pszName, int nTimebase)
{
    GroovePattern* pFound = nullptr;
    std::vector<uint8_t> bytes;
    if (!pszPath || !GrooveReadFile(pszPath, &bytes)) {
        // Covers a missing file too, for which GrooveReadFile sets no code.
        s_nError = GRVERR_READ;
    } else if (!s_nError) {
        std::vector<GroovePattern*> patterns;
        if (GrooveReadLibrary(bytes, nTimebase, nullptr, nullptr, &patterns)) {
            // The first match is swapped out for a null, so the cleanup below spares it and the
            // caller becomes its owner. A name that is not found gives null without an error.
            for (GroovePattern*& q : patterns)
                if (!pFound && pszName && q->name == pszName)
                    std::swap(pFound, q);
            GrooveFreePatterns(&patterns);
        }
    }
    GrooveReportError();
    return pFound;
}

bool GrooveSavePattern(const char* pszPath, GroovePattern* p, bool bCurrent)
{
    // An empty name is refused, since patterns are found by name.
    if (!pszPath || !p || p->name.empty())
        return false;
    bool bExists, bFileCurrent, bOk = false;
    std::vector<GroovePattern*> patterns;
    if (OpenLibrary(pszPath, &bExists, &bFileCurrent, &patterns)) {
        // Borrows its pointers: p stays the caller's, and the patterns read from the file are
        // freed through patterns.
        std::vector<GroovePattern*> out;
        bool bPlaced = false;
        // The new pattern takes the place of the first one with its name and later duplicates drop
        // out: saving A into A, B, A gives A, B.
        for (GroovePattern* q : patterns) {
            if (q->name == p->name) {
                if (!bPlaced) out.push_back(p);
                bPlaced = true;
            } else {
                out.push_back(q);
            }
        }
        if (!bPlaced)
            out.push_back(p);
        std::vector<uint8_t> bytes;
        // bCurrent sets the format of the whole file, whatever it was before. One pattern that
        // does not fit the legacy record stops the save, and the file stays as it was.
        if (!WritePatterns(&bytes, out, bCurrent))
            s_nError = s_nError ? s_nError : GRVERR_WRITE;
        else
            bOk = ReplaceLibrary(pszPath, bytes, false);
    }
    GrooveFreePatterns(&patterns);
    GrooveReportError();
    return bOk;
}

bool GrooveDeletePattern(const char* pszPath, const char* pszName)
{
    bool bExists, bCurrent, bOk = false;
    std::vector<GroovePattern*> patterns;
    if (!pszPath) {
        s_nError = GRVERR_WRITE;
    } else if (OpenLibrary(pszPath, &bExists, &bCurrent, &patterns)) {
        if (!bExists) {
            s_nError = GRVERR_WRITE;
        } else {
            std::vector<GroovePattern*> keep;
            // Without a name all patterns are kept and the file is written again in its own
            // format, which moves older grid records to the GRV_GRID form.
            for (GroovePattern* q : patterns)
                if (!pszName || q->name != pszName)
                    keep.push_back(q);
            // A name that is not in the library leaves the file alone and returns false without an
            // error.
            if (!pszName || keep.size() < patterns.size()) {
                std::vector<uint8_t> bytes;
                if (!WritePatterns(&bytes, keep, bCurrent))
                    s_nError = GRVERR_WRITE;
                else
                    bOk = ReplaceLibrary(pszPath, bytes, keep.empty() && pszName);
            }
        }
    }
    GrooveFreePatterns(&patterns);
    GrooveReportError();
    return bOk;
}

void GrooveQueryFile(const char* pszPath, const char* pszName, bool* pbExists, bool* pbCurrent, bool* pbHasPattern)
{
    std::vector<uint8_t> bytes;
    bool bExists = pszPath && GrooveReadFile(pszPath, &bytes);
    bool bCurrent = false, bHas = false;
    if (bExists) {
        std::vector<GroovePattern*> patterns;
        // The result is not needed: after a failed read the list is empty, so the pattern counts
        // as absent.
        GrooveReadLibrary(bytes, 0, &bCurrent, nullptr, &patterns);
        for (GroovePattern* q : patterns)
            if (!pszName || q->name == pszName) bHas = true;
        GrooveFreePatterns(&patterns);
    }
    if (pbExists) *pbExists = bExists;
    if (pbCurrent) *pbCurrent = bCurrent;
    if (pbHasPattern) *pbHasPattern = bHas;
    // A query reports nothing, and a code left behind would stop the next load or save.
    s_nError = GRVERR_NONE;
}

std::vector<std::string> GrooveListPatterns(const char* pszPath)
{
    std::vector<std::string> names;
    std::vector<uint8_t> bytes;
    if (pszPath && GrooveReadFile(pszPath, &bytes)) {
        std::vector<GroovePattern*> patterns;
        GrooveReadLibrary(bytes, 0, nullptr, nullptr, &patterns);
        // Names come in file order, duplicates included. Unnamed patterns are left out.
        for (GroovePattern* q : patterns)
            if (!q->name.empty()) names.push_back(q->name);
        GrooveFreePatterns(&patterns);
    }
    s_nError = GRVERR_NONE;
    return names;
}

void GrooveSetDirectory(const char* pszDir) { s_sDir = pszDir && *pszDir ? pszDir : "."; }
const char* GrooveGetDirectory() { return s_sDir.c_str(); }

std::string GrooveForceExtension(const std::string& sFile)
{
    size_t iName = sFile.find_last_of("\\/:");
    size_t iDot = sFile.find_last_of('.');
    // A dot counts as an extension only after the last separator: "x.txt" becomes "x.grv", but
    // "a.b/c" becomes "a.b/c.grv".
    if (iDot != std::string::npos && (iName == std::string::npos || iDot > iName))
        return sFile.substr(0, iDot) + ".grv";
    return sFile + ".grv";
}

std::string GrooveMakePath(const char* pszFile)
{
    std::string s = s_sDir;
#ifdef _WIN32
    const char chSep = '\\';
#else
    const char chSep = '/';
#endif
    // Either slash is accepted as an ending, so no second separator is added. Without a file name
    // the result is the directory with its separator.
    if (s.empty() || (s.back() != '\\' && s.back() != '/'))
        s += chSep;
    if (pszFile)
        s += GrooveForceExtension(pszFile);
    return s;
}

std::vector<std::string> GrooveEnumFiles(const char* pszDir)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    fs::path root(pszDir ? pszDir : ".");
    // The error_code forms do not throw on file system errors: a missing directory gives an empty
    // list, and an error on the way ends the walk with the files found so far.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // A separate code, so that one entry that cannot be examined is skipped without ending the
        // walk.
        std::error_code ec2;
        if (!it->is_regular_file(ec2))
            continue;
        std::string sExt = it->path().extension().string();
        // The unsigned char parameter matters: tolower is undefined for negative values, which
        // bytes above 127 can be in a plain char.
        std::transform(sExt.begin(), sExt.end(), sExt.begin(), [](unsigned char c) { return (char)tolower(c); });
        if (sExt != ".grv")
            continue;
        // Relative to the start directory: with root "lib", "lib/Jazz/Swing.GRV" is returned as
        // "jazz/swing.grv".
        std::string s = it->path().lexically_relative(root).string();
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
#ifdef _WIN32
        std::replace(s.begin(), s.end(), '/', '\\');
#endif
        files.push_back(s);
    }
    // Directory order is unspecified, so sorting makes the list the same each time.
    std::sort(files.begin(), files.end());
    return files;
}
