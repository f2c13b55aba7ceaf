// Audio data: blocks of samples, the piece lists over them shared by clones,
// the audio event's edits and its pictures.
#include "audintern.h"
#include <algorithm>
#include <filesystem>
#include <new>
#include <set>
#include <stdio.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Keeps an event's sound as a counted AUDDATA record whose pieces point into sample blocks, a
// piece without a block being silence. An edit never changes a record: it builds a new piece list,
// takes a reference on each block used and swaps the record in, so clones keep the old sound and
// no samples are copied. Blocks named by a file are read when samples or a picture first need
// them. Pictures come from max/min tables made for each block, the levels' steps being powers of
// two given here as shifts. The set of live blocks and the record swaps are guarded by AudLock.
const int g_anAudPyrShift[AUD_PYRLEVELS] = { 4, 8, 12, 16 };

static std::atomic<DWORD> s_dwNextId{ 0 };
static std::atomic<long> s_nEvents{ 0 };
static std::atomic<int> s_nFailWrite{ 0 };
static int s_nFailSplice = 0;

// Ids count up from 1 and skip 0 when the counter wraps, because AudEventGetId returns 0 for an
// event without data.
DWORD AudNewId()
{
    DWORD d;
    do d = ++s_dwNextId; while (d == 0);
    return d;
}

// Counts event objects, empty ones and clones included, through the constructor and destructor;
// whether they hold any samples doesn't matter.
bool AudEventsAlive() { return s_nEvents > 0; }
// Makes the n-th block write from now fail once; 0 turns this off. AudBlockWriteFails does the
// counting.
void AUDFAILBLOCKWRITE(int n) { s_nFailWrite = n; }
// The same countdown for Splice: 1 fails the next edit that reaches it, 2 the one after.
void AUDFAILSPLICE(int n) { s_nFailSplice = n; }

// every block alive, by file path, for the file system's in-use test
static std::set<AUDBLOCK*>& LiveBlocks()
{
    // never destroyed: blocks may be released while statics go
    static std::set<AUDBLOCK*>* s = new std::set<AUDBLOCK*>;
    return *s;
}

// Enters a block in the live set, where AudBlockFileInUse and AudBlockRef can find it. Whoever
// deletes a tracked block must erase it there first.
static void Track(AUDBLOCK* p)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    LiveBlocks().insert(p);
}

// one spelling of a path: absolute, normal, and on Windows one separator and one case
std::string AudPathKey(const std::string& strPath)
{
    // With ec a path that can't be made absolute gives an empty result and no exception. The
    // normalizing works on the text alone, so the file need not exist.
    std::error_code ec;
    std::string s = std::filesystem::absolute(strPath, ec).lexically_normal().string();
#ifdef _WIN32
    for (char& c : s)
        if (c == '/') c = '\\';
    s = AudLower(s);
#endif
    return s;
}

// Both sides go through AudPathKey, so different spellings of one file match. Blocks that live in
// memory alone have no path and are passed over.
bool AudBlockFileInUse(const std::string& strPath)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    std::string s = AudPathKey(strPath);
    for (AUDBLOCK* p : LiveBlocks())
        if (!p->strPath.empty() && AudPathKey(p->strPath) == s) return true;
    return false;
}

// Needs nLen samples in p->s. Each entry is a pair, the maximum at 2*e and the minimum at 2*e+1.
// Level 0 is made from the samples, each higher level from the one below, so the samples are gone
// through once.
void AudBuildPyramid(AUDBLOCK* p)
{
    for (int lv = 0; lv < AUD_PYRLEVELS; lv++) {
        LONG nStep = 1L << g_anAudPyrShift[lv];
        // Rounded up so that a partial last step gets an entry too: 5000 samples give 313 entries
        // at step 16, 20 at 256, 2 at 4096 and 1 at 65536.
        LONG nEntries = (p->nLen + nStep - 1) / nStep;
        std::vector<int16_t>& v = p->pyr[lv];
        v.assign((size_t)nEntries * 2, 0);
        if (lv == 0) {
            LONG e0 = 0;
#ifdef __SSE2__
            // whole steps of 16 samples, eight lanes at a time
            if (nStep == 16)
                for (; e0 < p->nLen / 16; e0++) {
                    const __m128i* q = (const __m128i*)(p->s.data() + (size_t)e0 * 16);
                    __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1);
                    __m128i hi = _mm_max_epi16(a, b), lo = _mm_min_epi16(a, b);
                    // Folds eight lanes into one: 0x4E swaps the 64-bit halves, 0xB1 the 32-bit
                    // neighbours, and the shift brings lane 1 onto lane 0. Lane 0 then holds the
                    // extreme of all 16 samples; the other lanes are not used.
                    hi = _mm_max_epi16(hi, _mm_shuffle_epi32(hi, 0x4E));
                    lo = _mm_min_epi16(lo, _mm_shuffle_epi32(lo, 0x4E));
                    hi = _mm_max_epi16(hi, _mm_shuffle_epi32(hi, 0xB1));
                    lo = _mm_min_epi16(lo, _mm_shuffle_epi32(lo, 0xB1));
                    hi = _mm_max_epi16(hi, _mm_srli_epi32(hi, 16));
                    lo = _mm_min_epi16(lo, _mm_srli_epi32(lo, 16));
                    v[2 * e0] = (int16_t)_mm_cvtsi128_si32(hi);
                    v[2 * e0 + 1] = (int16_t)_mm_cvtsi128_si32(lo);
                }
#endif
            // Takes over where the vector loop stopped, or does everything without SSE2. Of 40
            // samples, entries 0 and 1 are done by then and entry 2 covers the remaining 8.
            for (LONG e = e0; e < nEntries; e++) {
                const int16_t* q = p->s.data() + (size_t)e * nStep;
                LONG n = std::min(nStep, p->nLen - e * nStep);
                int16_t hi = q[0], lo = q[0];
                for (LONG i = 1; i < n; i++) {
                    hi = std::max(hi, q[i]);
                    lo = std::min(lo, q[i]);
                }
                v[2 * e] = hi;
                v[2 * e + 1] = lo;
            }
        } else {
            const std::vector<int16_t>& u = p->pyr[lv - 1];
            LONG nPer = 1L << (g_anAudPyrShift[lv] - g_anAudPyrShift[lv - 1]);
            LONG nLower = (LONG)(u.size() / 2);
            for (LONG e = 0; e < nEntries; e++) {
                // The last entry may have fewer than nPer below it. With 5000 samples, entry 19 of
                // level 1 starts at 304 and stops at 313, not at 320.
                LONG a = e * nPer, b = std::min(nLower, a + nPer);
                int16_t hi = u[2 * a], lo = u[2 * a + 1];
                for (LONG i = a + 1; i < b; i++) {
                    hi = std::max(hi, u[2 * i]);
                    lo = std::min(lo, u[2 * i + 1]);
                }
                v[2 * e] = hi;
                v[2 * e + 1] = lo;
            }
        }
    }
}

// The id goes in low byte first, whatever the host's byte order. Call it once the id is final, as
// FreeBlockPath may still change it.
std::vector<BYTE> AudBlockFileChunk(const AUDBLOCK* p)
{
    std::vector<BYTE> extra = { 'o', 'r', 'v', 'i', 12, 0, 0, 0, 'O', 'R', 'V', 'B', 1, 0, 0, 0 };
    for (int i = 0; i < 4; i++) extra.push_back((BYTE)(p->dwId >> (8 * i)));
    return extra;
}

// the path of a new block file: the id moves on past names the folder already
// holds (blocks of earlier sessions, which their songs still name)
static std::string FreeBlockPath(const std::string& strDir, DWORD* pdwId)
{
    for (;;) {
        char sz[32];
        // Id 26 gives orv0000001a.wav. The name is joined to strDir as it is, so strDir must end
        // in a separator.
        snprintf(sz, sizeof sz, "orv%08lx.wav", (unsigned long)*pdwId);
        std::string strPath = strDir + sz;
        std::error_code ec;
        // A name whose .tmp file exists counts as taken too. The next id is written back through
        // pdwId, so the block's id and its file name stay the same number.
        if (!std::filesystem::exists(strPath, ec) && !std::filesystem::exists(strPath + ".tmp", ec)) return strPath;
        *pdwId = AudNewId();
    }
}

bool AudBlockWriteFails()
{
    int n = s_nFailWrite;
    // The exchange keeps the countdown exact when several threads write at once. n leaves the loop
    // with the value before the decrement, so a setting of 3 lets calls see 3, 2 and 1, and the
    // one that sees 1 fails.
    while (n > 0 && !s_nFailWrite.compare_exchange_weak(n, n - 1)) {
    }
    if (n != 1) return false;
    AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
    return true;
}

// Gives a block with n zeroed samples at the current rate, or NULL with the error set. *pstrFile
// receives the file to write, or stays empty without a wave folder. The block is not in the live
// set yet: finish with AudBlockAdopt.
AUDBLOCK* AudBlockAlloc(LONG n, std::string* pstrFile)
{
    AUDBLOCK* p = new (std::nothrow) AUDBLOCK;
    if (!p) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return NULL;
    }
    p->dwId = AudNewId();
    p->nLen = n;
    p->lRate = CAUDTRANSPORT::GETSAMPLERATE();
    try {
        p->s.resize((size_t)n);
        std::string strDir = AudWaveDir();
        *pstrFile = strDir.empty() ? std::string() : FreeBlockPath(strDir, &p->dwId);
    } catch (const std::bad_alloc&) {
        delete p;
        AudSetLastError(AUDST_NOMEMORY, 0);
        return NULL;
    }
    return p;
}

// Makes a filled block usable: builds the pyramid if the caller has not, notes the file and enters
// the block in the live set. On FALSE the block is not tracked and still belongs to the caller.
bool AudBlockAdopt(AUDBLOCK* p, const std::string& strFile)
{
    try {
        if (p->pyr[0].empty() && p->nLen) AudBuildPyramid(p);
        p->strPath = strFile;
    } catch (const std::bad_alloc&) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return false;
    }
    // The samples are already in memory, so AudBlockLoad must not go to the file for them.
    p->bLoaded = true;
    Track(p);
    return true;
}

// Deletes without looking at the reference count, so no piece may point to the block any more.
void AudBlockDiscard(AUDBLOCK* p)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    LiveBlocks().erase(p);
    delete p;
}

// Takes over the samples and gives a finished block, its file written first if there is a wave
// folder. On failure it returns NULL and the block is gone. The caller gets no reference added and
// must take one itself.
AUDBLOCK* AudBlockMake(std::vector<int16_t>&& s)
{
    std::string strFile;
    // Asks for no samples, since the vector is moved in below and the length set from it.
    AUDBLOCK* p = AudBlockAlloc(0, &strFile);
    if (!p) return NULL;
    p->nLen = (LONG)s.size();
    p->s = std::move(s);
    bool bOk = false;
    try {
        AudBuildPyramid(p);
        // Without a wave folder the block stays in memory, which counts as success.
        if (strFile.empty()) {
            bOk = true;
        } else if (!AudBlockWriteFails()) {
            std::vector<BYTE> extra = AudBlockFileChunk(p);
            bOk = AudWriteWave16(strFile, p->s.data(), (size_t)p->nLen, p->lRate, &extra);
        }
    } catch (const std::bad_alloc&) {
        AudSetLastError(AUDST_NOMEMORY, 0);
    }
    if (!bOk || !AudBlockAdopt(p, strFile)) {
        delete p;
        return NULL;
    }
    return p;
}

// Finds or makes the block for a file without reading it; AudBlockLoad does that later. A live
// block is shared only if it is long enough: one of 1000 samples serves a request for 800, while
// 1200 gets a second block on the same file. No reference is added here.
AUDBLOCK* AudBlockRef(LPCSTR pszPath, LONG nLen)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    std::string s = AudPathKey(pszPath);
    for (AUDBLOCK* p : LiveBlocks())
        if (!p->strPath.empty() && AudPathKey(p->strPath) == s && p->nLen >= nLen) return p;
    AUDBLOCK* p = new AUDBLOCK;
    p->strPath = pszPath;
    p->nLen = nLen;
    p->lRate = CAUDTRANSPORT::GETSAMPLERATE();
    Track(p);
    return p;
}

void AudBlockAddRef(AUDBLOCK* p) { if (p) ++p->nRef; }

// NULL is allowed, as silent pieces have no block. The last release takes the block out of the
// live set before deleting it, so a search there can't meet a freed block.
void AudBlockRelease(AUDBLOCK* p)
{
    if (!p || --p->nRef > 0) return;
    std::lock_guard<std::recursive_mutex> g(AudLock());
    LiveBlocks().erase(p);
    delete p;
}

// the first n samples of a 16-bit mono PCM wave file (a block file) read
// straight into *ps; false when it is not such a file or is short
static bool ReadWave16Mono(const std::string& strPath, LONG n, std::vector<int16_t>* ps)
{
    long long at = AudPeekWave16Mono(strPath, (size_t)n);
    if (at < 0) return false;
    FILE* f = fopen(strPath.c_str(), "rb");
    if (!f) return false;
    // One large read goes straight into the vector, so a stdio buffer would bring nothing.
    setvbuf(f, NULL, _IONBF, 0);
    ps->resize((size_t)n);
    bool bOk = fseek(f, (long)at, SEEK_SET) == 0 && fread(ps->data(), 2, (size_t)n, f) == (size_t)n;     // little-endian hosts only
    fclose(f);
    return bOk;
}

// Makes the samples and pyramid ready, or returns false, upon which the readers here use silence.
// Failure is remembered in bMissing, so a lost file isn't tried again at each read or redraw.
bool AudBlockLoad(AUDBLOCK* p)
{
    if (p->bLoaded) return true;
    if (p->bMissing) return false;
    // The attempts below may set the last error; it is put back afterwards, because the result
    // alone reports a block that can't be loaded.
    int nStatus, nDetail;
    AUDGETLASTERROR(&nStatus, &nDetail);
    std::vector<int16_t> s;
    bool bOk = ReadWave16Mono(p->strPath, p->nLen, &s);
    if (!bOk) {
        // any other wave file the engine reads, whole
        std::vector<BYTE> b;
        AUDWAVEIN w;
        // Must be mono and hold at least nLen samples; a longer file is cut to nLen, a shorter one
        // refused, since pieces may point anywhere within nLen.
        bOk = AudReadFile(p->strPath, &b) && AudParseWave(b.data(), b.size(), &w) && w.nChannels == 1 &&
              (LONG)w.ch[0].size() >= p->nLen;
        if (bOk) {
            w.ch[0].resize((size_t)p->nLen);
            s = std::move(w.ch[0]);
        }
    }
    AudSetLastError(nStatus, nDetail);
    if (!bOk) {
        p->bMissing = true;
        return false;
    }
    p->s = std::move(s);
    AudBuildPyramid(p);
    // Set last: if the pyramid runs out of memory and throws, the block still counts as not
    // loaded.
    p->bLoaded = true;
    return true;
}

// ---------------------------------------------------------------------------
AUDDATA* AudDataNew()
{
    // Each record gets its own id, so an edited event is seen as different data. Sets no error on
    // NULL; that is left to the callers.
    AUDDATA* d = new (std::nothrow) AUDDATA;
    if (d) d->dwId = AudNewId();
    return d;
}

// The blocks lose their references only when the last holder of the record lets go, not with each
// event that does.
void AudDataRelease(AUDDATA* d)
{
    if (!d || --d->nRef > 0) return;
    for (const AUDPIECE& p : d->pieces) AudBlockRelease(p.pBlock);
    delete d;
}

// the piece holding lAt and the offset of that piece's first sample
static size_t FindPiece(const AUDDATA* d, LONG lAt, LONG* plBase)
{
    // With pieces of 100 and 50 samples, lAt 100 gives piece 1 and base 100. At 150 or beyond it
    // gives the number of pieces and the full length, which readers take as the end.
    LONG lBase = 0;
    size_t i = 0;
    for (; i < d->pieces.size(); i++) {
        if (lAt < lBase + d->pieces[i].lLen) break;
        lBase += d->pieces[i].lLen;
    }
    *plBase = lBase;
    return i;
}

// Fills all n samples whatever happens: silent pieces, blocks that can't be loaded and places past
// the end become zeros. lFrom must not be negative.
void AudDataRead(const AUDDATA* d, LONG lFrom, LONG n, int16_t* p)
{
    if (n <= 0) return;
    LONG lBase;
    size_t i = FindPiece(d, lFrom, &lBase);
    while (n > 0 && i < d->pieces.size()) {
        const AUDPIECE& pc = d->pieces[i];
        // Only the first piece can begin inside; later ones have lIn 0. From 90 for 30 samples
        // over pieces of 100 and 50, this takes 10 at offset 90 and then 20 at offset 0.
        LONG lIn = lFrom - lBase, nTake = std::min(n, pc.lLen - lIn);
        if (pc.pBlock && AudBlockLoad(pc.pBlock))
            memcpy(p, pc.pBlock->s.data() + pc.lOff + lIn, (size_t)nTake * 2);
        else
            memset(p, 0, (size_t)nTake * 2);
        p += nTake;
        n -= nTake;
        lFrom += nTake;
        lBase += pc.lLen;
        i++;
    }
    if (n > 0) memset(p, 0, (size_t)n * 2);
}

// pieces [lFrom, lTo) of d, merged where they touch
static void AppendRange(std::vector<AUDPIECE>& out, const AUDDATA* d, LONG lFrom, LONG lTo)
{
    LONG lBase = 0;
    for (const AUDPIECE& pc : d->pieces) {
        LONG a = std::max(lFrom, lBase), b = std::min(lTo, lBase + pc.lLen);
        if (a < b) {
            // Copies the block pointer without counting it; MakeData takes the references when the
            // list is complete.
            AUDPIECE q = { pc.pBlock, pc.pBlock ? pc.lOff + (a - lBase) : 0, b - a };
            // Joins pieces that follow on in the same block, so {b,0,40} and {b,40,60} become
            // {b,0,100}. Silence joins silence regardless of offset. This keeps lists short after
            // many edits.
            if (!out.empty() && out.back().pBlock == q.pBlock &&
                (!q.pBlock || out.back().lOff + out.back().lLen == q.lOff))
                out.back().lLen += q.lLen;
            else
                out.push_back(q);
        }
        lBase += pc.lLen;
        if (lBase >= lTo) break;
    }
}

static void AppendSilence(std::vector<AUDPIECE>& out, LONG n)
{
    if (n <= 0) return;
    if (!out.empty() && !out.back().pBlock) out.back().lLen += n;
    else out.push_back(AUDPIECE{ NULL, 0, n });
}

// a new data record with these pieces (each block gains a reference)
static AUDDATA* MakeData(std::vector<AUDPIECE>&& pieces)
{
    AUDDATA* d = AudDataNew();
    if (!d) return NULL;
    d->pieces = std::move(pieces);
    LONG n = 0;
    for (const AUDPIECE& p : d->pieces) {
        // The new record holds its own references, so the one it was made from can be released at
        // any time after.
        AudBlockAddRef(p.pBlock);
        n += p.lLen;
    }
    d->nLen = n;
    return d;
}

// Puts the start of pBlock in place of samples [lFrom, lTo) and keeps the length. The block must
// hold lTo - lFrom samples. d is left alone; NULL means out of memory, without an error set here.
AUDDATA* AudDataReplaced(const AUDDATA* d, LONG lFrom, LONG lTo, AUDBLOCK* pBlock)
{
    try {
        std::vector<AUDPIECE> v;
        AppendRange(v, d, 0, lFrom);
        v.push_back(AUDPIECE{ pBlock, 0, lTo - lFrom });
        AppendRange(v, d, lTo, d->nLen);
        return MakeData(std::move(v));
    } catch (const std::bad_alloc&) {
        return NULL;
    }
}

// Takes over the caller's reference to d and releases the event's former record; d may be NULL, as
// in the destructor.
void AudEventAdopt(CAUDEVENT* p, AUDDATA* d)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    AudDataRelease(p->m_pData);
    p->m_pData = d;
}

// Replaces the whole sound, and with it the id. The event keeps its old data if anything fails.
bool AudEventSetSamples(CAUDEVENT* p, std::vector<int16_t>&& s)
{
    LONG n = (LONG)s.size();
    // An empty event has a record without pieces, so no block or file is made.
    if (!n) {
        AUDDATA* d = AudDataNew();
        if (!d) return false;
        AudEventAdopt(p, d);
        return true;
    }
    AUDBLOCK* b = AudBlockMake(std::move(s));
    if (!b) return false;
    // A temporary hold on the block while its record is built; it is dropped below, when MakeData
    // has taken its own.
    AudBlockAddRef(b);
    AUDDATA* d = NULL;
    try {
        std::vector<AUDPIECE> v{ AUDPIECE{ b, 0, n } };
        d = MakeData(std::move(v));
    } catch (const std::bad_alloc&) {
    }
    AudBlockRelease(b);
    if (!d) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return false;
    }
    AudEventAdopt(p, d);
    return true;
}

// ---------------------------------------------------------------------------
CAUDEVENT::CAUDEVENT()
    : m_wReserved(0), m_pData(NULL), m_lStart(0), m_lTickOffset(0), m_wLevel(UNITY)
{
    m_szDesc[0] = 0;
    ++s_nEvents;
}

CAUDEVENT::~CAUDEVENT()
{
    AudEventAdopt(this, NULL);
    --s_nEvents;
}

CAUDEVENT* CAUDEVENT::CREATE()
{
    CAUDEVENT* p = new (std::nothrow) CAUDEVENT;
    if (!p) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return NULL;
    }
    // Even an empty event needs a record, because Splice reads the piece list without asking
    // whether there is one.
    p->m_pData = AudDataNew();
    if (!p->m_pData) {
        delete p;
        AudSetLastError(AUDST_NOMEMORY, 0);
        return NULL;
    }
    return p;
}

void CAUDEVENT::DESTROY() { delete this; }

// The clone shares the data record, so it costs no sample memory; the first edit to either gives
// that one a record of its own.
CAUDEVENT* CAUDEVENT::CREATECLONE() const
{
    CAUDEVENT* p = new (std::nothrow) CAUDEVENT;
    if (!p) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return NULL;
    }
    *p = *this;
    return p;
}

// Shares the record by counting it, and copies start, offset, level and description. The target's
// former data is released.
CAUDEVENT& CAUDEVENT::operator=(const CAUDEVENT& src)
{
    if (this == &src) return *this;
    std::lock_guard<std::recursive_mutex> g(AudLock());
    if (src.m_pData) ++src.m_pData->nRef;
    AudDataRelease(m_pData);
    m_pData = src.m_pData;
    m_wReserved = src.m_wReserved;
    m_lStart = src.m_lStart;
    m_lTickOffset = src.m_lTickOffset;
    m_wLevel = src.m_wLevel;
    memcpy(m_szDesc, src.m_szDesc, sizeof m_szDesc);
    return *this;
}

LONG CAUDEVENT::GETDURATION() const { return m_pData ? m_pData->nLen : 0; }
// The number of holders of the record, so a value above 1 usually means clones share it.
LONG CAUDEVENT::GETREFCOUNT() const { return m_pData ? (LONG)m_pData->nRef : 0; }

// Clones have the same id until one is edited, so equal ids other than 0 mean the same samples.
DWORD AudEventGetId(const CAUDEVENT* p)
{
    return p && p->m_pData ? p->m_pData->dwId : 0;
}

// NULL clears the text, and a longer one is cut to DESCMAX bytes without an error.
BOOL CAUDEVENT::SETDESCRIPTION(LPCSTR psz)
{
    if (!psz) psz = "";
    size_t n = strlen(psz);
    if (n > DESCMAX) n = DESCMAX;
    memcpy(m_szDesc, psz, n);
    m_szDesc[n] = 0;
    return TRUE;
}

// the new piece list replaces the data (a new identity, shared data left alone)
static BOOL Splice(CAUDEVENT* p, LONG lCut0, LONG lCut1, const AUDDATA* pIns, LONG lSilence)
{
    const AUDDATA* d = p->m_pData;
    if (s_nFailSplice > 0 && --s_nFailSplice == 0) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return FALSE;
    }
    try {
        std::vector<AUDPIECE> v;
        // The order is head, inserted data, silence, tail. Deleting 30 to 50 from 100 samples
        // joins [0,30) and [50,100) into 80; an insertion passes the same place for both cuts and
        // so loses nothing.
        AppendRange(v, d, 0, lCut0);
        if (pIns) AppendRange(v, pIns, 0, pIns->nLen);
        AppendSilence(v, lSilence);
        AppendRange(v, d, lCut1, d->nLen);
        AUDDATA* n = MakeData(std::move(v));
        // Sends a failed MakeData down the same path as a failed list. The event is changed only
        // after this point, so an error leaves it whole.
        if (!n) throw std::bad_alloc();
        AudEventAdopt(p, n);
        return TRUE;
    } catch (const std::bad_alloc&) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return FALSE;
    }
}

// The range is half open, lTo not being deleted. An empty range succeeds and keeps the data and
// its id.
BOOL CAUDEVENT::DELETE(LONG lFrom, LONG lTo)
{
    LONG n = GETDURATION();
    if (lFrom < 0 || lTo > n || lFrom > lTo) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    if (lFrom == lTo) return TRUE;
    return Splice(this, lFrom, lTo, NULL, 0);
}

BOOL CAUDEVENT::DELETEALL() { return DELETE(0, GETDURATION()); }

// whether the event can grow by lMore samples: no longer than the longest
// event, and its end still a sample time; the error is set when not
static bool RoomFor(const CAUDEVENT* p, LONG lMore)
{
    // Added in 64 bits, as the sum can pass the LONG range. A start of 2147483000 with 600 samples
    // can't grow by 100: the end would be 2147483700, above 0x7FFFFFFF. A negative start counts as
    // 0.
    int64_t n = (int64_t)p->GETDURATION() + lMore;
    if (n <= CAUDEVENT::MAXDURATION && (p->m_lStart > 0 ? p->m_lStart : 0) + n <= 0x7FFFFFFF) return true;
    AudSetLastError(AUDST_BADARG, AUDDET_TOOLONG);
    return false;
}

// lAt may equal the length, which appends. The silence is a piece without a block, so its length
// costs no sample memory or disk space.
BOOL CAUDEVENT::INSERTSILENCE(LONG lAt, LONG lCount)
{
    LONG n = GETDURATION();
    if (lAt < 0 || lAt > n || lCount < 0) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    if (!RoomFor(this, lCount)) return FALSE;
    if (!lCount) return TRUE;
    return Splice(this, lAt, lAt, NULL, lCount);
}

// The source's pieces are inserted, not its samples, so both events point to the same blocks
// afterwards.
BOOL CAUDEVENT::PASTE(const CAUDEVENT* pSrc, LONG lAt)
{
    LONG n = GETDURATION();
    if (!pSrc || lAt < 0 || lAt > n) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    if (!RoomFor(this, pSrc->GETDURATION())) return FALSE;
    if (!pSrc->GETDURATION()) return TRUE;
    // the source may be this very event: hold its data while splicing
    AUDDATA* pIns = pSrc->m_pData;
    ++pIns->nRef;
    BOOL b = Splice(this, lAt, lAt, pIns, 0);
    AudDataRelease(pIns);
    return b;
}

// pSamples must have room for lTo - lFrom values and may be NULL only for an empty range. Audio
// that can't be loaded comes back as silence, still with TRUE.
BOOL CAUDEVENT::GETWAVEDATA(LONG lFrom, LONG lTo, short* pSamples) const
{
    if (lFrom < 0 || lTo > GETDURATION() || lFrom > lTo || (!pSamples && lTo > lFrom)) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(AudLock());
    AudDataRead(m_pData, lFrom, lTo - lFrom, pSamples);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Pictures: whole pyramid entries inside a run, raw samples at its edges.

struct MINMAX {
    // Start values just outside the 16-bit range, so the first Add sets both; they need int for
    // that.
    int hi = -32769, lo = 32768;
    void Add(int h, int l) { if (h > hi) hi = h; if (l < lo) lo = l; }
};

static void ScanRaw(const int16_t* s, LONG a, LONG b, MINMAX* m)
{
    for (LONG i = a; i < b; i++) m->Add(s[i], s[i]);
}

// block samples [a, b) into m
static void ScanBlock(const AUDBLOCK* p, LONG a, LONG b, MINMAX* m)
{
    // Tries the coarsest level first. For [10, 300) nothing whole fits until step 16, where e0 is
    // 1 and e1 is 18: entries 1 to 17 cover 16 to 288, and the 6 samples before and 12 after are
    // scanned raw.
    for (int lv = AUD_PYRLEVELS - 1; lv >= 0; lv--) {
        int sh = g_anAudPyrShift[lv];
        LONG step = 1L << sh;
        LONG e0 = (a + step - 1) >> sh, e1 = b >> sh;
        if (e1 - e0 < 1) continue;
        // What is left on either side is shorter than one step, so the recursion ends up at finer
        // levels and then raw samples.
        ScanBlock(p, a, e0 << sh, m);
        const int16_t* v = p->pyr[lv].data();
        for (LONG e = e0; e < e1; e++) m->Add(v[2 * e], v[2 * e + 1]);
        ScanBlock(p, e1 << sh, b, m);
        return;
    }
    ScanRaw(p->s.data(), a, b, m);
}

static void ScanData(const AUDDATA* d, LONG a, LONG b, MINMAX* m, size_t* piPiece, LONG* plBase)
{
    // The caller's position in the piece list, moved forward only, so successive calls must not go
    // back with a. It is stored before the scan, since the next column may begin in the same
    // piece.
    size_t i = *piPiece;
    LONG lBase = *plBase;
    while (i < d->pieces.size() && lBase + d->pieces[i].lLen <= a) {
        lBase += d->pieces[i].lLen;
        i++;
    }
    *piPiece = i;
    *plBase = lBase;
    for (; i < d->pieces.size() && lBase < b; lBase += d->pieces[i].lLen, i++) {
        const AUDPIECE& pc = d->pieces[i];
        LONG x = std::max(a, lBase), y = std::min(b, lBase + pc.lLen);
        if (x >= y) continue;
        if (pc.pBlock && AudBlockLoad(pc.pBlock))
            ScanBlock(pc.pBlock, pc.lOff + x - lBase, pc.lOff + y - lBase, m);
        else
            m->Add(0, 0);
    }
}

// Writes a maximum and a minimum for each column, so pPairs needs 2 * nColumns values. Blocks are
// loaded within the call, and *pbPending is set to FALSE.
BOOL CAUDEVENT::GETWAVEPICTURE(LONG lFrom, LONG lTo, short* pPairs, int nColumns, BOOL* pbPending) const
{
    if (pbPending) *pbPending = FALSE;
    if (lFrom < 0 || lTo > GETDURATION() || lFrom > lTo || nColumns < 0 || (nColumns && !pPairs)) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(AudLock());
    size_t iPiece = 0;
    LONG lBase = 0;
    int64_t span = (int64_t)lTo - lFrom;
    for (int c = 0; c < nColumns; c++) {
        // Each column ends where the next begins, so no sample is missed: 10 samples in 4 columns
        // give 0-2, 2-5, 5-7 and 7-10. The 64-bit product keeps long events from overflowing. With
        // more columns than samples some are empty and get 0, 0.
        LONG a = lFrom + (LONG)(span * c / nColumns), b = lFrom + (LONG)(span * (c + 1) / nColumns);
        MINMAX m;
        if (a < b) ScanData(m_pData, a, b, &m, &iPiece, &lBase);
        pPairs[2 * c] = (short)(a < b ? m.hi : 0);
        pPairs[2 * c + 1] = (short)(a < b ? m.lo : 0);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
CAUDLONGARRAY::CAUDLONGARRAY() : m_p(NULL), m_n(0), m_nAlloc(0) {}
CAUDLONGARRAY::~CAUDLONGARRAY() { delete[] m_p; }

// Shortening keeps the memory; growing at least doubles it, so adding one by one allocates 1, 2,
// 4, 8 and so on. When memory runs out, the old contents and length remain.
BOOL CAUDLONGARRAY::SETLENGTH(int n)
{
    if (n < 0) return FALSE;
    if (n > m_nAlloc) {
        int nAlloc = std::max(n, m_nAlloc * 2);
        LONG* p = new (std::nothrow) LONG[nAlloc];
        if (!p) {
            AudSetLastError(AUDST_NOMEMORY, 0);
            return FALSE;
        }
        if (m_n) memcpy(p, m_p, sizeof(LONG) * m_n);
        delete[] m_p;
        m_p = p;
        m_nAlloc = nAlloc;
    }
    // Clears the added elements, including places that held values before an earlier shortening.
    for (int i = m_n; i < n; i++) m_p[i] = 0;
    m_n = n;
    return TRUE;
}

BOOL CAUDLONGARRAY::ADD(LONG l)
{
    if (!SETLENGTH(m_n + 1)) return FALSE;
    m_p[m_n - 1] = l;
    return TRUE;
}

BOOL CAUDLONGARRAY::COPY(const CAUDLONGARRAY& src)
{
    if (&src == this) return TRUE;
    if (!SETLENGTH(src.m_n)) return FALSE;
    if (src.m_n) memcpy(m_p, src.m_p, sizeof(LONG) * src.m_n);
    return TRUE;
}

// Forgets the elements but keeps the memory for the next use.
void CAUDLONGARRAY::FLUSH() { m_n = 0; }
