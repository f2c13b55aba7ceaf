// Engine tracks: event lists in start order, the mixer, mixdown and export.
#include "audintern.h"
#include <algorithm>
#include <filesystem>
#include <new>
#include <stdio.h>
#include <string.h>

// Keeps a track's events in an array sorted by start, sums ranges of them in 32 bits, and turns
// the result into a target event's samples or a stereo wave file. ADD sets the order that
// AudMixTrack and the overwriting branch of MIXDOWN rely on. Events and tracks are held as bare
// pointers, so the containers' destructors free only their arrays. The methods that change a list
// take the engine lock themselves, while AudMixTrack takes none and its callers here hold it. The
// dictionary maps numbers to tracks in ascending order and is what the transport plays from.
CAUDTRACK::CAUDTRACK()
    : m_wMute(0), m_pp(NULL), m_n(0), m_nAlloc(0), m_nOutChannel(0), m_nVolume(-1), m_nPan(-1) {}

CAUDTRACK::~CAUDTRACK() { delete[] m_pp; }

BOOL CAUDTRACK::ADD(CAUDEVENT* p)
{
    if (!p) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(AudLock());
    // Capacity goes 16, 32, 64 and so on. The old array is released only once the new one exists,
    // so a failed allocation leaves the track as it was.
    if (m_n == m_nAlloc) {
        int nAlloc = m_nAlloc ? m_nAlloc * 2 : 16;
        CAUDEVENT** pp = new (std::nothrow) CAUDEVENT*[nAlloc];
        if (!pp) {
            AudSetLastError(AUDST_NOMEMORY, 0);
            return FALSE;
        }
        if (m_n) memcpy(pp, m_pp, sizeof(CAUDEVENT*) * m_n);
        delete[] m_pp;
        m_pp = pp;
        m_nAlloc = nAlloc;
    }
    // after every event that starts at or before it
    int i = m_n;
    while (i > 0 && m_pp[i - 1]->m_lStart > p->m_lStart) i--;
    // With starts 100, 200, 200, a new 200 lands at index 3 and a new 150 at index 1. Nothing
    // sorts the list again later, so an event whose m_lStart changes has to be removed and added
    // anew.
    memmove(m_pp + i + 1, m_pp + i, sizeof(CAUDEVENT*) * (m_n - i));
    m_pp[i] = p;
    m_n++;
    return TRUE;
}

// Drops the first entry for p and closes the gap, which keeps the start order. The event itself is
// not destroyed; FALSE means it was not in the list.
BOOL CAUDTRACK::REMOVE(CAUDEVENT* p)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    for (int i = 0; i < m_n; i++)
        if (m_pp[i] == p) {
            memmove(m_pp + i, m_pp + i + 1, sizeof(CAUDEVENT*) * (m_n - i - 1));
            m_n--;
            return TRUE;
        }
    return FALSE;
}

LONG CAUDTRACK::GETDURATION() const
{
    LONG l = 0;
    // The last event to start need not be the last to end: 0..1000 followed by 500..600 gives
    // 1000. An empty track gives 0.
    for (int i = 0; i < m_n; i++) l = std::max(l, AudEventGetEnd(m_pp[i]));
    return l;
}

void CAUDTRACK::DESTROYALL()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    for (int i = 0; i < m_n; i++) m_pp[i]->DESTROY();
    // The array and its capacity stay, so the track can be filled again.
    m_n = 0;
}

int AudTrackBus(const CAUDTRACK* t) { return CAUDCHANNELS::GETOUTPUTBUS(t->GETOUTPUTCHANNEL()); }

// The result is a bit mask: 1 is left, 2 is right, 3 is both. Other channel numbers give 0, which
// AudMixTrack treats as silence.
int CAUDCHANNELS::GETOUTPUTBUS(int nChannel)
{
    switch (nChannel) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    }
    return 0;
}

// volume 100 is unity, gain (v / 100)^2; pan balances the two sides of bus "both"
void AudTrackGains(const CAUDTRACK* t, int* pnL, int* pnR)
{
    int v = t->GETVOLUME() < 0 ? 100 : std::min(t->GETVOLUME(), 127);
    // Gains are fixed point with 16384 as unity: volume 100 gives 16384, 50 gives 4096 and 127
    // gives 26425. A negative volume counts as 100.
    long g = (long)v * v * 16384 / 10000;
    int pan = t->GETPAN() < 0 ? 64 : std::min(t->GETPAN(), 127);
    // Only the side turned away from is lowered, and 64 or a negative pan leaves both alone. At
    // unity volume, pan 96 gives left 16384 * 31 / 63 = 8062 and right 16384; pan 0 silences the
    // right.
    long gl = pan <= 64 ? g : g * (127 - pan) / 63;
    long gr = pan >= 64 ? g : g * pan / 64;
    *pnL = (int)gl;
    *pnR = (int)gr;
}

// the events' samples of [lFrom, lFrom + n), scaled by level and gain, added in
void AudMixTrack(const CAUDTRACK* t, int nBus, LONG lFrom, LONG n, int32_t* pL, int32_t* pR, int nGainL, int nGainR)
{
    if (!nBus || n <= 0) return;
    int16_t buf[1024];
    LONG lEnd = lFrom + n;
    for (int i = 0; i < t->GETLENGTH(); i++) {
        const CAUDEVENT* e = t->GETAT(i);
        LONG s = e->m_lStart;
        // The list is in start order, so no later event can reach into the range either.
        if (s >= lEnd) break;
        LONG d = e->GETDURATION(), a = std::max(lFrom, s), b = std::min(lEnd, s + d);
        if (a >= b) continue;
        // Level and gain both have 16384 as unity, so their product is 2^28 at unity and the shift
        // by 28 below undoes it. A sample times that needs 64 bits.
        int64_t gl = (int64_t)e->m_wLevel * nGainL, gr = (int64_t)e->m_wLevel * nGainR;
        for (LONG x = a; x < b;) {
            LONG k = std::min<LONG>(b - x, 1024);
            AudDataRead(e->m_pData, x - s, k, buf);
            int32_t* l = pL + (x - lFrom);
            int32_t* r = pR + (x - lFrom);
            if (nBus & 1)
                for (LONG j = 0; j < k; j++) l[j] += (int32_t)((buf[j] * gl) >> 28);
            if (nBus & 2)
                for (LONG j = 0; j < k; j++) r[j] += (int32_t)((buf[j] * gr) >> 28);
            x += k;
        }
    }
}

BOOL CAUDTRACK::MIXDOWN(CAUDEVENT* pTarget, LONG lFrom, LONG lTo, BOOL bPolyphonic, int nReserved)
{
    (void)nReserved;
    if (!pTarget || lFrom > lTo || lTo - lFrom > CAUDEVENT::MAXDURATION) {
        AudSetLastError(AUDST_BADARG, pTarget && lFrom <= lTo ? AUDDET_TOOLONG : 0);
        return FALSE;
    }
    std::vector<int16_t> out;
    try {
        // The lock covers only the reading of the track; it is released before the samples are
        // handed to the target.
        std::lock_guard<std::recursive_mutex> g(AudLock());
        LONG n = lTo - lFrom;
        if (bPolyphonic) {
            std::vector<int32_t> acc((size_t)n), dummy((size_t)n);
            CAUDTRACK* self = this;
            // Bus 1 at unity gain makes a mono sum in acc; dummy only fills the right side's
            // place. The track's own volume, pan, mute and output channel play no part.
            AudMixTrack(self, 1, lFrom, n, acc.data(), dummy.data(), 16384, 0);
            out.resize((size_t)n);
            // Limiting happens once, after the whole sum: 30000 + 10000 - 15000 comes out as
            // 25000, though the partial sum is past 16 bits.
            for (LONG i = 0; i < n; i++) out[i] = AudSat(acc[i]);
        } else {
            out.assign((size_t)n, 0);
            std::vector<int16_t> buf;
            // events in start order: a later start overwrites what it covers
            for (int i = 0; i < m_n; i++) {
                const CAUDEVENT* e = m_pp[i];
                LONG a = std::max(lFrom, e->m_lStart), b = std::min(lTo, AudEventGetEnd(e));
                if (a >= b) continue;
                buf.resize((size_t)(b - a));
                AudDataRead(e->m_pData, a - e->m_lStart, b - a, buf.data());
                // An event replaces only the samples it covers. With A at 0..100 and B at 50..80,
                // the result is A up to 50, B up to 80, then A again; gaps keep the zeros from
                // assign.
                for (LONG j = 0; j < b - a; j++) out[a - lFrom + j] = AudSat(((int64_t)buf[j] * e->m_wLevel) >> 14);
            }
        }
    } catch (const std::bad_alloc&) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return FALSE;
    }
    // The samples are built apart from the target, so running out of memory above leaves the
    // target untouched.
    if (!AudEventSetSamples(pTarget, std::move(out))) return FALSE;
    pTarget->m_lStart = lFrom;
    return TRUE;
}

BOOL CAUDTRACK::EXPORTRIFFWAVE(LPCSTR pszPath, CAUDTRACK* pLeft, CAUDTRACK* pRight, LONG lFrom, LONG lThru)
{
    // a longer range has sizes past the wave header's 32 bits
    if (!pszPath || lFrom < 0 || lThru < lFrom) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    if (lThru - lFrom > CAUDEVENT::MAXDURATION) {
        AudSetLastError(AUDST_BADARG, AUDDET_TOOLONG);
        return FALSE;
    }
    // The data goes to a neighbouring file that replaces pszPath only when complete, so a failed
    // export leaves an existing file there intact.
    std::string strTmp = std::string(pszPath) + ".tmp";
    FILE* f = fopen(strTmp.c_str(), "wb");
    if (!f) {
        AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
        return FALSE;
    }
    LONG n = lThru - lFrom;
    std::vector<BYTE> hdr = AudWaveImage(NULL, 0, 2, CAUDTRANSPORT::GETSAMPLERATE(), NULL);
    // The header is made for zero samples and its two sizes are patched in, which avoids holding
    // the whole range in memory. A frame is 4 bytes: 44100 frames give cbData 176400 and cbForm
    // 176436. lThru itself is not exported.
    DWORD cbData = (DWORD)n * 4, cbForm = 36 + cbData;
    memcpy(hdr.data() + 4, &cbForm, 4);
    memcpy(hdr.data() + 40, &cbData, 4);
    bool bOk = fwrite(hdr.data(), 1, hdr.size(), f) == hdr.size();
    enum { BLOCK = 4096 };
    std::vector<int32_t> l(BLOCK), r(BLOCK), dummy(BLOCK);
    std::vector<int16_t> frames(2 * BLOCK);
    std::vector<BYTE> bytes(4 * BLOCK);
    CAUDTRACK* sides[2] = { pLeft, pRight };
    for (LONG x = lFrom; bOk && x < lThru; x += BLOCK) {
        LONG k = std::min<LONG>(BLOCK, lThru - x);
        {
            // Taken anew for each block and released before the disk write, so a long export does
            // not hold up other users of the engine lock. An edit made between blocks shows up in
            // the blocks after it.
            std::lock_guard<std::recursive_mutex> g(AudLock());
            std::fill(l.begin(), l.begin() + k, 0);
            std::fill(r.begin(), r.begin() + k, 0);
            // Each track goes to its fixed side at unity gain, whatever its own volume, pan, mute
            // or output channel. A NULL track leaves its side silent.
            if (sides[0]) AudMixTrack(sides[0], 1, x, k, l.data(), dummy.data(), 16384, 0);
            if (sides[1]) AudMixTrack(sides[1], 2, x, k, dummy.data(), r.data(), 0, 16384);
        }
        for (LONG j = 0; j < k; j++) {
            int16_t a = AudSat(l[j]), b = AudSat(r[j]);
            bytes[4 * j] = (BYTE)a;
            bytes[4 * j + 1] = (BYTE)((uint16_t)a >> 8);
            bytes[4 * j + 2] = (BYTE)b;
            bytes[4 * j + 3] = (BYTE)((uint16_t)b >> 8);
        }
        bOk = fwrite(bytes.data(), 1, (size_t)k * 4, f) == (size_t)k * 4;
    }
    // Buffered data may reach the disk only here, so a failed close counts as a failed write. The
    // file also has to be closed before it is renamed.
    if (fclose(f) != 0) bOk = false;
    std::error_code ec;
    if (bOk) {
        std::filesystem::rename(strTmp, pszPath, ec);
        bOk = !ec;
    }
    if (!bOk) {
        std::filesystem::remove(strTmp, ec);
        AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
CINTTOAUDTRACKPTRDICT::CINTTOAUDTRACKPTRDICT(int nGrowBy)
    : m_p(NULL), m_n(0), m_nAlloc(0), m_nGrowBy(nGrowBy > 0 ? nGrowBy : 16) {}

CINTTOAUDTRACKPTRDICT::~CINTTOAUDTRACKPTRDICT()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    // The transport keeps a bare pointer to the dictionary it plays from, so it has to let go
    // before the array is freed. SETTRACKS takes the lock again, which the recursive mutex allows.
    if (CAUDTRANSPORT::GETTRACKS() == this) CAUDTRANSPORT::SETTRACKS(NULL);
    delete[] m_p;
}

// The index is a position in ascending key order, not a key. Either out pointer may be NULL.
BOOL CINTTOAUDTRACKPTRDICT::GETAT(int i, int* pn, CAUDTRACK** pp) const
{
    if (i < 0 || i >= m_n) return FALSE;
    if (pn) *pn = m_p[i].n;
    if (pp) *pp = m_p[i].p;
    return TRUE;
}

BOOL CINTTOAUDTRACKPTRDICT::LOOKUP(int n, CAUDTRACK** pp) const
{
    for (int i = 0; i < m_n; i++)
        if (m_p[i].n == n) {
            if (pp) *pp = m_p[i].p;
            return TRUE;
        }
    return FALSE;
}

// Keeps the keys unique and ascending. An existing key gets the new pointer in place, and the
// track it held before is not deleted.
BOOL CINTTOAUDTRACKPTRDICT::SETAT(int n, CAUDTRACK* p)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    int i = 0;
    while (i < m_n && m_p[i].n < n) i++;
    if (i < m_n && m_p[i].n == n) {
        m_p[i].p = p;
        return TRUE;
    }
    if (m_n == m_nAlloc) {
        ENTRY* q = new (std::nothrow) ENTRY[m_nAlloc + m_nGrowBy];
        if (!q) {
            AudSetLastError(AUDST_NOMEMORY, 0);
            return FALSE;
        }
        if (m_n) memcpy(q, m_p, sizeof(ENTRY) * m_n);
        delete[] m_p;
        m_p = q;
        m_nAlloc += m_nGrowBy;
    }
    memmove(m_p + i + 1, m_p + i, sizeof(ENTRY) * (m_n - i));
    m_p[i] = ENTRY{ n, p };
    m_n++;
    return TRUE;
}

// Removes the entry only; the track stays with its owner.
BOOL CINTTOAUDTRACKPTRDICT::REMOVE(int n)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    for (int i = 0; i < m_n; i++)
        if (m_p[i].n == n) {
            memmove(m_p + i, m_p + i + 1, sizeof(ENTRY) * (m_n - i - 1));
            m_n--;
            return TRUE;
        }
    return FALSE;
}
