// The wave folder and its files, the audio events in work files (the sequencer
// engine's hooks), compaction, bundles and their preload. Formats: AUDFORMAT.md.
#include "audintern.h"
#include "tarvek.h"
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <stdio.h>
#include <string.h>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

static std::string s_strWaveDir;        // with a trailing separator; empty: not known yet
static std::string s_strCurDir;

#ifdef _WIN32
static const char SEP = '\\';
#else
static const char SEP = '/';
#endif

std::string AudLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

static std::string WithSep(std::string s)
{
    if (!s.empty() && s.back() != '\\' && s.back() != '/') s += SEP;
    return s;
}

BOOL AUDSETWAVEFILEDIR(LPCSTR pszDir)
{
    std::error_code ec;
    if (!pszDir || !*pszDir) {
        s_strWaveDir.clear();
        return TRUE;
    }
    fs::create_directories(pszDir, ec);
    if (!fs::is_directory(pszDir, ec)) {
        AudSetLastError(AUDST_NOTFOUND, AUDDET_CANTOPEN);
        return FALSE;
    }
    s_strWaveDir = WithSep(pszDir);
    return TRUE;
}

void AudSetWaveDirLazy(LPCSTR pszDir) { s_strWaveDir = pszDir && *pszDir ? WithSep(pszDir) : std::string(); }

std::string AudWaveDir()
{
    std::error_code ec;
    if (!s_strWaveDir.empty() && !fs::is_directory(s_strWaveDir, ec)) fs::create_directories(s_strWaveDir, ec);
    return s_strWaveDir;
}

BOOL CAUDFILESYS::GETWAVEFILEDIR(LPSTR pszDir, int cchDir)
{
    if (!pszDir || cchDir <= 0) return FALSE;
    std::string s = s_strWaveDir;
    if (s.size() > 1) s.pop_back();
    if ((int)s.size() >= cchDir || s.empty()) {
        *pszDir = 0;
        AudSetLastError(AUDST_NOTFOUND, 0);
        return FALSE;
    }
    memcpy(pszDir, s.c_str(), s.size() + 1);
    return TRUE;
}

BOOL CAUDFILESYS::SETCURRENTDIR(LPCSTR pszDir)
{
    std::error_code ec;
    if (!pszDir || !fs::is_directory(pszDir, ec)) {
        AudSetLastError(AUDST_NOTFOUND, 0);
        return FALSE;
    }
    s_strCurDir = WithSep(pszDir);
    return TRUE;
}

// one of our block files: the name pattern and the "orvi" mark inside
static bool IsBlockFile(const fs::path& p)
{
    std::string n = AudLower(p.filename().string());
    if (n.size() != 15 || n.compare(0, 3, "orv") || n.compare(11, 4, ".wav")) return false;
    for (int i = 3; i < 11; i++)
        if (!isxdigit((unsigned char)n[i])) return false;
    std::vector<BYTE> b;
    int s, d;
    AUDGETLASTERROR(&s, &d);
    bool bOk = AudReadFile(p.string(), &b);
    AudSetLastError(s, d);
    return bOk && b.size() >= 64 && !memcmp(b.data() + b.size() - 20, "orvi", 4) && !memcmp(b.data() + b.size() - 12, "ORVB", 4);
}

struct CAUDFILEENUM::IMPL {
    std::vector<std::string> names;
    size_t i = 0;
    std::string strLast;
};

CAUDFILEENUM::CAUDFILEENUM() : m_p(new IMPL) {}
CAUDFILEENUM::~CAUDFILEENUM() { delete m_p; }

LPCSTR CAUDFILEENUM::FIRST()
{
    m_p->names.clear();
    m_p->i = 0;
    std::error_code ec;
    std::string strDir = s_strCurDir.empty() ? s_strWaveDir : s_strCurDir;
    if (strDir.empty()) return NULL;
    for (fs::directory_iterator it(strDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsBlockFile(it->path())) m_p->names.push_back(it->path().filename().string());
    std::sort(m_p->names.begin(), m_p->names.end());
    return NEXT();
}

LPCSTR CAUDFILEENUM::NEXT()
{
    if (m_p->i >= m_p->names.size()) return NULL;
    m_p->strLast = m_p->names[m_p->i++];
    return m_p->strLast.c_str();
}

BOOL CAUDFILEENUM::DELETE()
{
    if (m_p->strLast.empty()) return FALSE;
    std::string strDir = s_strCurDir.empty() ? s_strWaveDir : s_strCurDir;
    return CAUDFILESYS::DELETE((strDir + m_p->strLast).c_str());
}

CAUDFILEENUM* CAUDFILESYS::ENUMFILES() { return new (std::nothrow) CAUDFILEENUM; }

BOOL CAUDFILESYS::DELETE(LPCSTR pszPath)
{
    std::error_code ec;
    if (!pszPath || !IsBlockFile(pszPath)) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    // a block some event, clone, clipboard copy or undo step still holds
    if (AudBlockFileInUse(pszPath)) {
        AudSetLastError(AUDST_INUSE, 0);
        return FALSE;
    }
    if (!fs::remove(pszPath, ec)) {
        AudSetLastError(AUDST_NOTFOUND, 0);
        return FALSE;
    }
    return TRUE;
}

BOOL CAUDFILESYS::GETDISKFREE(AUDLONGLONG* pllTotal, AUDLONGLONG* pllFree)
{
    std::error_code ec;
    // a wave folder not made yet lies on the disk of the nearest folder above it
    fs::path dir = s_strWaveDir.empty() ? fs::path(".") : fs::path(s_strWaveDir);
    while (!fs::is_directory(dir, ec) && dir.has_parent_path() && dir.parent_path() != dir)
        dir = dir.parent_path();
    fs::space_info si = fs::space(dir, ec);
    if (ec) {
        AudSetLastError(AUDST_NOTFOUND, 0);
        return FALSE;
    }
    if (pllTotal) *pllTotal = (AUDLONGLONG)si.capacity;
    if (pllFree) *pllFree = (AUDLONGLONG)si.available;
    return TRUE;
}

// ---------------------------------------------------------------------------
// An audio event in a work file: "AE01", i32 start, i32 tick offset, u16 level,
// u8 n + n bytes of description, u32 pieces, each u8 kind (0 silence, 1 block),
// i32 length, and for a block i32 offset, u8 n + the block's file name.

// a bundle's blocks by their saved name, until the next preload
static struct PRELOAD {
    std::map<std::string, AUDBLOCK*> m;
    ~PRELOAD() { for (auto& e : m) AudBlockRelease(e.second); }
} s_preloadHolder;
static std::map<std::string, AUDBLOCK*>& s_preload = s_preloadHolder.m;

static std::string BaseName(const std::string& s)
{
    size_t i = s.find_last_of("\\/");
    return i == std::string::npos ? s : s.substr(i + 1);
}

// a block's name in work files and bundles
static std::string BlockName(const AUDBLOCK* b)
{
    if (!b->strPath.empty()) return BaseName(b->strPath);
    char sz[32];
    snprintf(sz, sizeof sz, "orv%08lx.wav", (unsigned long)b->dwId);
    return sz;
}

static DWORD SaveEvent(const CAUDEVENT* p, BYTE* pb, DWORD cb)
{
    std::vector<BYTE> v;
    auto put32 = [&](DWORD d) { for (int i = 0; i < 4; i++) v.push_back((BYTE)(d >> (8 * i))); };
    v.insert(v.end(), { 'A', 'E', '0', '1' });
    put32((DWORD)p->m_lStart);
    put32((DWORD)p->m_lTickOffset);
    v.push_back((BYTE)p->m_wLevel);
    v.push_back((BYTE)(p->m_wLevel >> 8));
    size_t nDesc = strlen(p->m_szDesc);
    v.push_back((BYTE)nDesc);
    v.insert(v.end(), p->m_szDesc, p->m_szDesc + nDesc);
    const AUDDATA* d = p->m_pData;
    put32(d ? (DWORD)d->pieces.size() : 0);
    if (d)
        for (const AUDPIECE& pc : d->pieces) {
            bool bBlock = pc.pBlock != NULL;
            v.push_back(bBlock ? 1 : 0);
            put32((DWORD)pc.lLen);
            if (bBlock) {
                put32((DWORD)pc.lOff);
                std::string n = BlockName(pc.pBlock);
                v.push_back((BYTE)n.size());
                v.insert(v.end(), n.begin(), n.end());
            }
        }
    if (pb) {
        if (cb != v.size()) return 0;
        memcpy(pb, v.data(), v.size());
    }
    return (DWORD)v.size();
}

// the rate of audio loaded that is not the engine's, until the program asks
static std::atomic<LONG> s_lOtherRate{ 0 };

static void NoteRate(LONG lRate)
{
    if (lRate > 0 && lRate != CAUDTRANSPORT::GETSAMPLERATE()) s_lOtherRate = lRate;
}

LONG AUDTAKEOTHERRATE() { return s_lOtherRate.exchange(0); }

static CAUDEVENT* LoadEvent(const BYTE* pb, DWORD cb, BOOL* pbMissing)
{
    if (pbMissing) *pbMissing = FALSE;
    DWORD pos = 0;
    bool bOk = true;
    auto take = [&](DWORD n) -> const BYTE* {
        if (!bOk || n > cb - pos) { bOk = false; return NULL; }
        const BYTE* q = pb + pos;
        pos += n;
        return q;
    };
    auto get32 = [&]() -> DWORD { const BYTE* q = take(4); return q ? (DWORD)(q[0] | q[1] << 8 | q[2] << 16 | (DWORD)q[3] << 24) : 0; };
    const BYTE* pMagic = take(4);
    if (!pMagic || memcmp(pMagic, "AE01", 4)) return NULL;
    CAUDEVENT* p = CAUDEVENT::CREATE();
    if (!p) return NULL;
    p->m_lStart = (LONG)get32();
    p->m_lTickOffset = (LONG)get32();
    const BYTE* q = take(2);
    if (q) p->m_wLevel = (WORD)(q[0] | q[1] << 8);
    if (p->m_wLevel > 32767) p->m_wLevel = 32767;
    q = take(1);
    DWORD nDesc = q ? *q : 0;
    const BYTE* pDesc = take(nDesc);
    if (pDesc) {
        memcpy(p->m_szDesc, pDesc, nDesc);
        p->m_szDesc[nDesc] = 0;
    }
    DWORD nPieces = get32();
    bool bMissing = false;
    std::vector<AUDPIECE> v;
    int64_t nTotal = 0;
    std::string strDir = AudWaveDir();
    std::map<std::string, AUDBLOCK*> named;
    for (DWORD i = 0; bOk && i < nPieces; i++) {
        q = take(1);
        LONG lLen = (LONG)get32();
        if (!bOk || lLen <= 0 || (nTotal += lLen) > 0x7FFFFFFF) { bOk = false; break; }
        if (*q == 0) {
            v.push_back(AUDPIECE{ NULL, 0, lLen });
            continue;
        }
        LONG lOff = (LONG)get32();
        q = take(1);
        DWORD n = q ? *q : 0;
        const BYTE* pName = take(n);
        if (!bOk || lOff < 0 || !n) { bOk = false; break; }
        std::string strName((const char*)pName, n);
        // an edited event names few blocks in many pieces: each is looked for once
        AUDBLOCK* b;
        auto seen = named.find(strName);
        if (seen != named.end()) {
            b = seen->second;
        } else {
            if (strName.find_first_of("\\/:") != std::string::npos || strName == "." || strName == "..") { bOk = false; break; }
            auto it = s_preload.find(AudLower(strName));
            if (it != s_preload.end()) {
                b = it->second;
            } else {
                std::error_code ec;
                std::string strPath = strDir + strName;
                if (strDir.empty() || !fs::is_regular_file(strPath, ec)) bMissing = true;
                else NoteRate(AudPeekWaveRate(strPath));
                b = AudBlockRef(strPath.c_str(), 0);
            }
            named.emplace(strName, b);
        }
        AudBlockAddRef(b);
        if ((int64_t)lOff + lLen > b->nLen) {
            if (b->bLoaded) { bOk = false; break; }
            b->nLen = lOff + lLen;      // the file's length is checked when it is read
        }
        v.push_back(AUDPIECE{ b, lOff, lLen });
        if ((int64_t)lOff + lLen > b->nLen) {
            if (b->bLoaded) { bOk = false; break; }
            b->nLen = lOff + lLen;      // the file's length is checked when it is read
        }
    }
    AUDDATA* d = bOk ? AudDataNew() : NULL;
    if (!d) {
        for (const AUDPIECE& pc : v) AudBlockRelease(pc.pBlock);
        p->DESTROY();
        return NULL;
    }
    d->pieces = std::move(v);
    d->nLen = (LONG)nTotal;
    AudEventAdopt(p, d);
    if (pbMissing) *pbMissing = bMissing;
    return p;
}

static void EnumFileNames(const CAUDEVENT* p, PFNAUDIOFILEREF pfn, void* pv)
{
    if (!p || !p->m_pData || !pfn) return;
    std::set<std::string> seen;
    for (const AUDPIECE& pc : p->m_pData->pieces)
        if (pc.pBlock && !pc.pBlock->strPath.empty()) {
            std::error_code ec;
            std::string s = fs::absolute(pc.pBlock->strPath, ec).string();
#ifdef _WIN32
            s = AudLower(s);    // as the disk clean-up compares them
#endif
            if (seen.insert(s).second) pfn(pv, s.c_str());
        }
}

static CAUDEVENT* HookClone(const CAUDEVENT* p) { return p ? p->CREATECLONE() : NULL; }
static void HookDestroy(CAUDEVENT* p) { if (p) p->DESTROY(); }
static LONG HookDuration(const CAUDEVENT* p) { return p ? p->GETDURATION() : 0; }
// velocity 0..127 is the level word / 256
static int HookGetLevel(const CAUDEVENT* p) { return p ? std::min(127, (p->m_wLevel + 128) / 256) : 0; }
static void HookSetLevel(CAUDEVENT* p, int n)
{
    if (p) AudEventSetLevel(p, (LONG)std::max(0, std::min(127, n)) * 256);
}
static CAUDEVENT* HookCreate() { return CAUDEVENT::CREATE(); }
static void HookSyncStart(CAUDEVENT* p, LONG lSampleOfTick) { if (p) p->m_lStart = lSampleOfTick - p->m_lTickOffset; }

const SEQAUDIOHOOKS* AUDGETSEQHOOKS()
{
    static SEQAUDIOHOOKS h = [] {
        SEQAUDIOHOOKS x = {};
        x.pfnClone = HookClone;
        x.pfnDestroy = HookDestroy;
        x.pfnGetDuration = HookDuration;
        x.pfnGetLevel = HookGetLevel;
        x.pfnSetLevel = HookSetLevel;
        x.pfnGetSampleRate = CAUDTRANSPORT::GETSAMPLERATE;
        x.pfnSave = SaveEvent;
        x.pfnLoad = LoadEvent;
        x.pfnGetFileName = NULL;
        x.pfnCreate = HookCreate;
        x.pfnEnumFileNames = EnumFileNames;
        x.pfnSyncStart = HookSyncStart;
        x.pfnPlayStart = AudSongPlayStart;
        x.pfnPlayStop = AudSongPlayStop;
        x.pfnPlayLoop = AudSongPlayLoop;
        x.pfnAudioClock = AudSongClock;
        return x;
    }();
    return &h;
}

// ---------------------------------------------------------------------------
// The compactor. A compaction renders each event's samples to one new block and
// re-points the events only when all were written; a bundle collects the blocks
// its events use into one RIFF form (AUDFORMAT.md).

enum { CMP_NONE, CMP_FILE, CMP_BUNDLE };
static struct {
    int nMode = CMP_NONE;
    std::string strPath, strOld;
    std::vector<std::pair<CAUDEVENT*, AUDDATA*>> compacted;    // event, its new data
    std::map<AUDDATA*, AUDDATA*> done;                          // old data -> new
    std::vector<AUDBLOCK*> blocks;                              // a bundle's, in order
    std::set<AUDBLOCK*> seen;
    std::map<AUDBLOCK*, long long> fileAt;                      // not loaded: where its samples start
    bool bClosed = false;
} s_cmp;

static void CmpForget()
{
    for (auto& e : s_cmp.compacted) AudDataRelease(e.second);
    for (auto& e : s_cmp.done) {
        AudDataRelease(e.second);
        AudDataRelease(e.first);
    }
    for (AUDBLOCK* b : s_cmp.blocks) AudBlockRelease(b);
    s_cmp.compacted.clear();
    s_cmp.done.clear();
    s_cmp.blocks.clear();
    s_cmp.seen.clear();
    s_cmp.fileAt.clear();
}

void CAUDDATACOMPACTOR::ABORT()
{
    std::error_code ec;
    if (s_cmp.nMode == CMP_BUNDLE) {
        fs::remove(s_cmp.strPath, ec);
        if (!s_cmp.strOld.empty()) fs::rename(s_cmp.strOld, s_cmp.strPath, ec);
    }
    CmpForget();
    s_cmp.nMode = CMP_NONE;
    s_cmp.bClosed = false;
    s_cmp.strPath.clear();
    s_cmp.strOld.clear();
}

BOOL CAUDDATACOMPACTOR::CREATEFILE(int nReserved)
{
    (void)nReserved;
    if (s_cmp.nMode != CMP_NONE) ABORT();
    s_cmp.nMode = CMP_FILE;
    return TRUE;
}

BOOL CAUDDATACOMPACTOR::CREATEBUNDLE(LPCSTR pszPath)
{
    if (s_cmp.nMode != CMP_NONE) ABORT();
    if (!pszPath || !*pszPath) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    std::error_code ec;
    s_cmp.strPath = pszPath;
    s_cmp.strOld.clear();
    // the old file stays aside until the new one is complete
    if (fs::exists(pszPath, ec)) {
        s_cmp.strOld = s_cmp.strPath + ".old";
        fs::remove(s_cmp.strOld, ec);
        fs::rename(s_cmp.strPath, s_cmp.strOld, ec);
        if (ec) {
            AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
            s_cmp.strOld.clear();
            return FALSE;
        }
    }
    s_cmp.nMode = CMP_BUNDLE;
    return TRUE;
}

BOOL CAUDDATACOMPACTOR::WRITE(CAUDEVENT* p)
{
    if (s_cmp.nMode == CMP_NONE || s_cmp.bClosed || !p) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    try {
        std::lock_guard<std::recursive_mutex> g(AudLock());
        AUDDATA* d = p->m_pData;
        if (!d) return TRUE;
        if (s_cmp.nMode == CMP_BUNDLE) {
            for (const AUDPIECE& pc : d->pieces)
                if (pc.pBlock && s_cmp.seen.insert(pc.pBlock).second) {
                    // a block still on the disk goes from its file to the bundle
                    // when the form is written, without coming into memory
                    AUDBLOCK* b = pc.pBlock;
                    long long at = -1;
                    if (!b->bLoaded && !b->bMissing && !b->strPath.empty())
                        at = AudPeekWave16Mono(b->strPath, (size_t)b->nLen);
                    if (at >= 0) {
                        s_cmp.fileAt[b] = at;
                    } else if (!AudBlockLoad(b)) {
                        AudSetLastError(AUDST_NOTFOUND, 0);
                        return FALSE;
                    }
                    AudBlockAddRef(pc.pBlock);
                    s_cmp.blocks.push_back(pc.pBlock);
                }
            return TRUE;
        }
        auto it = s_cmp.done.find(d);
        AUDDATA* n;
        if (it != s_cmp.done.end()) {
            n = it->second;
        } else if (d->pieces.size() == 1 && d->pieces[0].pBlock && d->pieces[0].lOff == 0 &&
                   d->pieces[0].lLen == d->pieces[0].pBlock->nLen) {
            n = NULL;       // already one whole block: nothing to gain
        } else {
            std::vector<int16_t> s((size_t)d->nLen);
            AudDataRead(d, 0, d->nLen, s.data());
            CAUDEVENT* t = CAUDEVENT::CREATE();
            if (!t) return FALSE;
            if (!AudEventSetSamples(t, std::move(s))) {
                t->DESTROY();
                return FALSE;
            }
            n = t->m_pData;
            ++n->nRef;
            t->DESTROY();
        }
        if (it == s_cmp.done.end()) {
            ++d->nRef;      // held, so its address stays its own while compacting
            s_cmp.done[d] = n;
        }
        if (n) {
            ++n->nRef;
            s_cmp.compacted.push_back({ p, n });
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        return FALSE;
    }
}

// the samples copied per step from a block file into a bundle
enum { BLOCKCOPY_STEP = 1 << 20 };

// The form as AudWaveImage lays it out (header, "fmt ", "data", then the "orvb"
// index), written block by block from the blocks' own samples, or from their
// files for blocks not in memory: no copy of the whole audio is made in memory.
static bool WriteBundleForm()
{
    std::vector<BYTE> extra = { 'o', 'r', 'v', 'b' };
    auto put32 = [](std::vector<BYTE>& v, DWORD d) { for (int i = 0; i < 4; i++) v.push_back((BYTE)(d >> (8 * i))); };
    uint64_t nTotal = 0;
    for (AUDBLOCK* b : s_cmp.blocks) nTotal += (uint64_t)b->nLen;
    if (nTotal * 2 > 0xFFFFFF00ull) {
        AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
        return false;
    }
    put32(extra, 0);
    put32(extra, 1);        // version
    put32(extra, (DWORD)s_cmp.blocks.size());
    DWORD nAt = 0;
    for (AUDBLOCK* b : s_cmp.blocks) {
        std::string n = BlockName(b);
        put32(extra, nAt);
        put32(extra, (DWORD)b->nLen);
        extra.push_back((BYTE)n.size());
        extra.insert(extra.end(), n.begin(), n.end());
        nAt += (DWORD)b->nLen;
    }
    if ((extra.size() - 8) & 1) extra.push_back(0);
    DWORD cb = (DWORD)(extra.size() - 8);
    memcpy(extra.data() + 4, &cb, 4);
    // the header of a 16-bit mono image with no samples, then its sizes
    std::vector<BYTE> head = AudWaveImage(NULL, 0, 1, CAUDTRANSPORT::GETSAMPLERATE(), NULL);
    DWORD cbData = (DWORD)(nTotal * 2), cbForm = (DWORD)(head.size() - 8 + cbData + extra.size());
    memcpy(head.data() + 4, &cbForm, 4);
    memcpy(head.data() + head.size() - 4, &cbData, 4);

    std::string strTmp = s_cmp.strPath + ".tmp";
    FILE* f = fopen(strTmp.c_str(), "wb");
    // each block goes to the file in one call, not through the stream's small buffer
    if (f) setvbuf(f, NULL, _IONBF, 0);
    bool bOk = f && fwrite(head.data(), 1, head.size(), f) == head.size();
    std::vector<int16_t> buf;
    for (size_t i = 0; bOk && i < s_cmp.blocks.size(); i++) {
        AUDBLOCK* b = s_cmp.blocks[i];
        size_t n = (size_t)b->nLen;
        bool bLoaded;
        {
            std::lock_guard<std::recursive_mutex> g(AudLock());
            bLoaded = b->bLoaded;       // loaded samples stay as they are
        }
        auto at = s_cmp.fileAt.find(b);
        if (bLoaded || at == s_cmp.fileAt.end()) {
            bOk = !n || fwrite(b->s.data(), 1, 2 * n, f) == 2 * n;     // little-endian hosts only
            continue;
        }
        FILE* in = fopen(b->strPath.c_str(), "rb");
        if (in) setvbuf(in, NULL, _IONBF, 0);
        bOk = in && fseek(in, (long)at->second, SEEK_SET) == 0;
        if (bOk && buf.empty()) buf.resize(BLOCKCOPY_STEP);
        for (size_t from = 0; bOk && from < n; from += BLOCKCOPY_STEP) {
            size_t k = std::min<size_t>(BLOCKCOPY_STEP, n - from);
            bOk = fread(buf.data(), 2, k, in) == k && fwrite(buf.data(), 2, k, f) == k;
        }
        if (in) fclose(in);
    }
    bOk = bOk && fwrite(extra.data(), 1, extra.size(), f) == extra.size();
    if (f && fclose(f) != 0) bOk = false;
    std::error_code ec;
    if (bOk) {
        fs::rename(strTmp, s_cmp.strPath, ec);
        bOk = !ec;
    }
    if (!bOk) {
        fs::remove(strTmp, ec);
        AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
    }
    return bOk;
}

BOOL CAUDDATACOMPACTOR::CLOSE()
{
    if (s_cmp.nMode == CMP_NONE || s_cmp.bClosed) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    if (s_cmp.nMode == CMP_BUNDLE) {
        bool bOk;
        try { bOk = WriteBundleForm(); } catch (const std::bad_alloc&) { AudSetLastError(AUDST_NOMEMORY, 0); bOk = false; }
        CmpForget();
        if (!bOk) {
            ABORT();
            return FALSE;
        }
        s_cmp.bClosed = true;
        return TRUE;
    }
    {
        std::lock_guard<std::recursive_mutex> g(AudLock());
        // each entry's reference goes to its event
        for (auto& e : s_cmp.compacted) AudEventAdopt(e.first, e.second);
        if (!s_cmp.compacted.empty()) AudSetChanged();
        s_cmp.compacted.clear();
    }
    CmpForget();
    s_cmp.nMode = CMP_NONE;
    return TRUE;
}

BOOL CAUDDATACOMPACTOR::ENDBUNDLE()
{
    if (s_cmp.nMode != CMP_BUNDLE || !s_cmp.bClosed) {
        if (s_cmp.nMode == CMP_BUNDLE) ABORT();
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    std::error_code ec;
    if (!s_cmp.strOld.empty()) fs::remove(s_cmp.strOld, ec);
    s_cmp.strOld.clear();
    s_cmp.nMode = CMP_NONE;
    s_cmp.bClosed = false;
    return TRUE;
}

typedef std::vector<std::pair<std::string, AUDBLOCK*>> NAMEDBLOCKS;

// The block files of a bundle being read, written on a thread of their own
// while the next samples are read; the thread also lets go of the previous
// bundle's blocks. Without a thread the work is done at once.
class CBlockFileWriter {
public:
    struct PIECE {
        AUDBLOCK* pBlock;
        const std::string* pstrFile;
        size_t nFrom, n;
        bool bFirst, bLast;
    };
    explicit CBlockFileWriter(std::map<std::string, AUDBLOCK*>&& old) : m_old(std::move(old))
    {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            ReleaseOld();
        }
    }
    ~CBlockFileWriter() { Finish(); }
    // the piece's samples are in the block, and stay there until Finish
    void Post(const PIECE& piece)
    {
        if (!m_thread.joinable()) {
            Do(piece);
            return;
        }
        std::lock_guard<std::mutex> g(m_mutex);
        m_queue.push_back(piece);
        m_cv.notify_one();
    }
    bool Failed() const { return m_bFailed; }
    // every posted piece written (or skipped after a failure); false when a write failed
    bool Finish()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> g(m_mutex);
                m_bEnd = true;
                m_cv.notify_one();
            }
            m_thread.join();
        }
        m_out.Abort();
        return !m_bFailed;
    }

private:
    void ReleaseOld()
    {
        for (auto& e : m_old) AudBlockRelease(e.second);
        m_old.clear();
    }
    void Run()
    {
        ReleaseOld();
        for (;;) {
            PIECE piece;
            {
                std::unique_lock<std::mutex> g(m_mutex);
                m_cv.wait(g, [this] { return m_bEnd || !m_queue.empty(); });
                if (m_queue.empty()) return;
                piece = m_queue.front();
                m_queue.pop_front();
            }
            Do(piece);
        }
    }
    void Do(const PIECE& piece)
    {
        if (m_bFailed) return;
        const AUDBLOCK* b = piece.pBlock;
        bool bOk = true;
        try {
            if (piece.bFirst) {
                std::vector<BYTE> extra = AudBlockFileChunk(b);
                bOk = m_out.Open(*piece.pstrFile, (size_t)b->nLen, b->lRate, &extra);
            }
            bOk = bOk && m_out.Write(b->s.data() + piece.nFrom, piece.n);
            if (bOk && piece.bLast) bOk = !AudBlockWriteFails() && m_out.Close();
        } catch (const std::bad_alloc&) {
            bOk = false;
        }
        if (!bOk) {
            m_out.Abort();
            m_bFailed = true;
        }
    }
    std::map<std::string, AUDBLOCK*> m_old;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<PIECE> m_queue;
    bool m_bEnd = false;
    std::atomic<bool> m_bFailed{ false };
    CAudWave16Out m_out;
};

bool AudParseBundle(const BYTE* pb, size_t cb, std::vector<std::pair<std::string, std::vector<int16_t>>>* pOut);

// the samples read and written per step while a bundle's blocks come in
enum { BUNDLE_STEP = 1 << 21 };
// threads that make the blocks' memory ready ahead of the reader: touching
// fresh memory costs more than reading the file into it
enum { BUNDLE_ALLOCATORS = 3 };

// The blocks of a bundle being read: made ahead of the reader by threads of
// their own, and their pictures built behind it by another.
class CBundleBlocks {
public:
    struct ENTRY {
        std::string strName;
        DWORD dwOff, dwLen;
        AUDBLOCK* pBlock = NULL;
        std::string strFile;        // its file in the wave folder; empty: none
        bool bMade = false;
    };
    std::deque<ENTRY> m_entries;    // the writer holds on to the file paths

    void Start()
    {
        // without threads the reader does it all itself
        try {
            for (int i = 0; i < BUNDLE_ALLOCATORS && i < (int)m_entries.size(); i++) {
                m_threads.emplace_back([this] { Allocate(); });
                m_nAllocators++;
            }
            m_threads.emplace_back([this] { BuildPictures(); });
            m_bPictures = true;
        } catch (const std::system_error&) {
        }
    }
    // block i made (NULL: it could not be, the error set)
    AUDBLOCK* Made(size_t i)
    {
        if (!m_nAllocators) MakeOne(i);
        std::unique_lock<std::mutex> g(m_mutex);
        m_cv.wait(g, [&] { return m_entries[i].bMade || m_bFailed; });
        return m_bFailed ? NULL : m_entries[i].pBlock;
    }
    // block i's samples are all in
    void Read(size_t i)
    {
        if (!m_bPictures) {
            if (!Pictures(m_entries[i].pBlock)) Fail();
            return;
        }
        std::lock_guard<std::mutex> g(m_mutex);
        m_nRead = i + 1;
        m_cv.notify_all();
    }
    void Fail()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_bFailed = true;
        m_cv.notify_all();
    }
    // every thread ended; false when a block or its pictures could not be made
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_bEnd = true;
            m_cv.notify_all();
        }
        for (std::thread& t : m_threads) t.join();
        m_threads.clear();
        return !m_bFailed;
    }
    ~CBundleBlocks() { Finish(); }

private:
    void MakeOne(size_t i)
    {
        ENTRY& e = m_entries[i];
        AUDBLOCK* b = AudBlockAlloc((LONG)e.dwLen, &e.strFile);
        std::lock_guard<std::mutex> g(m_mutex);
        e.pBlock = b;
        e.bMade = true;
        if (!b) m_bFailed = true;
        m_cv.notify_all();
    }
    void Allocate()
    {
        for (;;) {
            size_t i = m_nNext++;
            if (i >= m_entries.size() || m_bFailed || m_bEnd) return;
            MakeOne(i);
        }
    }
    static bool Pictures(AUDBLOCK* b)
    {
        try {
            AudBuildPyramid(b);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    void BuildPictures()
    {
        for (size_t i = 0; i < m_entries.size(); i++) {
            {
                std::unique_lock<std::mutex> g(m_mutex);
                m_cv.wait(g, [&] { return m_nRead > i || m_bFailed || m_bEnd; });
                if (m_nRead <= i || m_bFailed) return;
            }
            if (!Pictures(m_entries[i].pBlock)) {
                Fail();
                return;
            }
        }
    }
    std::vector<std::thread> m_threads;
    int m_nAllocators = 0;
    bool m_bPictures = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::atomic<size_t> m_nNext{ 0 };
    size_t m_nRead = 0;
    std::atomic<bool> m_bFailed{ false };
    bool m_bEnd = false;
};

// where the samples and the index of a bundle's form are
struct OWNFORM {
    long long dataAt = -1;
    DWORD cbData = 0;
    LONG lRate = 0;
    std::vector<BYTE> idx;          // the "orvb" chunk
};

static DWORD Le32(const BYTE* p) { return (DWORD)(p[0] | p[1] << 8 | p[2] << 16 | (DWORD)p[3] << 24); }

// the file's first form when it is of the compactor's own kind: 16-bit mono
// PCM with an index
static bool FindOwnForm(FILE* f, OWNFORM* pForm)
{
    BYTE h[12];
    long long cbFile = -1;
    if (fseek(f, 0, SEEK_END) == 0) cbFile = ftell(f);
    if (cbFile < 12 || fseek(f, 0, SEEK_SET) != 0 || fread(h, 1, 12, f) != 12 || memcmp(h, "RIFF", 4) ||
        memcmp(h + 8, "WAVE", 4))
        return false;
    long long end = std::min<long long>(cbFile, 8 + (long long)Le32(h + 4));
    long long pos = 12;
    BYTE fmt[16];
    bool bFmt = false, bIdx = false;
    while (pos + 8 <= end) {
        BYTE ck[8];
        if (fseek(f, (long)pos, SEEK_SET) != 0 || fread(ck, 1, 8, f) != 8) return false;
        DWORD n = Le32(ck + 4);
        if ((long long)n > end - pos - 8) break;
        if (!memcmp(ck, "fmt ", 4) && !bFmt) {
            if (n < 16 || fread(fmt, 1, 16, f) != 16) return false;
            bFmt = true;
        } else if (!memcmp(ck, "data", 4) && pForm->dataAt < 0) {
            pForm->dataAt = pos + 8;
            pForm->cbData = n;
        } else if (!memcmp(ck, "orvb", 4) && !bIdx) {
            try { pForm->idx.resize(n); } catch (const std::bad_alloc&) { return false; }
            if (n && fread(pForm->idx.data(), 1, n, f) != n) return false;
            bIdx = true;
        }
        pos += 8 + (long long)n + (n & 1);
    }
    if (!bFmt || pForm->dataAt < 0 || !bIdx || Le32(fmt) != (1u | 1u << 16) || fmt[14] != 16 || fmt[15] != 0 ||
        fmt[12] != 2 || fmt[13] != 0 || pForm->idx.size() < 8 || Le32(pForm->idx.data()) != 1)
        return false;
    pForm->lRate = (LONG)Le32(fmt + 4);
    return true;
}

// the index's blocks, every one checked against the samples before any is made
static bool ReadBundleIndex(const OWNFORM& form, std::deque<CBundleBlocks::ENTRY>* pEntries)
{
    const std::vector<BYTE>& idx = form.idx;
    DWORD nBlocks = Le32(idx.data() + 4), nSamples = form.cbData / 2;
    size_t at = 8;
    for (DWORD i = 0; i < nBlocks; i++) {
        if (at + 9 > idx.size()) {
            AudSetLastError(AUDST_BADFILE, AUDDET_TRUNCATED);
            return false;
        }
        DWORD off = Le32(idx.data() + at), len = Le32(idx.data() + at + 4);
        size_t nName = idx[at + 8];
        at += 9;
        if (at + nName > idx.size() || !nName || (uint64_t)off + len > nSamples || len > 0x7FFFFFFF) {
            AudSetLastError(AUDST_BADFILE, AUDDET_TRUNCATED);
            return false;
        }
        std::string strName((const char*)idx.data() + at, nName);
        at += nName;
        if (strName.find_first_of("\\/:") != std::string::npos) {
            AudSetLastError(AUDST_BADFILE, AUDDET_UNSUPPORTED);
            return false;
        }
        pEntries->emplace_back();
        CBundleBlocks::ENTRY& e = pEntries->back();
        e.strName = std::move(strName);
        e.dwOff = off;
        e.dwLen = len;
    }
    return true;
}

// each block's samples from the form into the block as soon as it is made,
// step by step, each step handed on to the writer; false with the error set
static bool ReadBundleSamples(FILE* f, const OWNFORM& form, CBundleBlocks* pBlocks, CBlockFileWriter* pWriter)
{
    // whole steps go straight into the samples
    setvbuf(f, NULL, _IONBF, 0);
    for (size_t i = 0; i < pBlocks->m_entries.size(); i++) {
        const CBundleBlocks::ENTRY& e = pBlocks->m_entries[i];
        AUDBLOCK* b = pBlocks->Made(i);
        if (!b) return false;
        size_t len = e.dwLen;
        bool bFile = !e.strFile.empty();
        if (len && fseek(f, (long)(form.dataAt + 2LL * e.dwOff), SEEK_SET) != 0) {
            AudSetLastError(AUDST_BADFILE, AUDDET_TRUNCATED);
            return false;
        }
        if (!len && bFile) pWriter->Post({ b, &e.strFile, 0, 0, true, true });
        for (size_t from = 0; from < len; from += BUNDLE_STEP) {
            size_t n = std::min<size_t>(BUNDLE_STEP, len - from);
            if (fread(b->s.data() + from, 2, n, f) != n) {     // little-endian hosts only
                AudSetLastError(AUDST_BADFILE, AUDDET_TRUNCATED);
                return false;
            }
            if (pWriter->Failed()) return false;
            if (bFile) pWriter->Post({ b, &e.strFile, from, n, from == 0, from + n == len });
        }
        pBlocks->Read(i);
    }
    return true;
}

// A bundle in the layout the compactor writes read block by block straight
// from the file into new blocks, their files written as the samples come:
// 1 done (the blocks known to the engine, unreferenced), 0 not a form of that
// kind (the whole-image reader decides then), -1 failed with the error set and
// no block or block file left. The writer takes the previous bundle's blocks
// to let go of.
static int ReadOwnBundle(const char* pszPath, NAMEDBLOCKS* pOut, std::map<std::string, AUDBLOCK*>& old)
{
    FILE* f = fopen(pszPath, "rb");
    if (!f) {
        AudSetLastError(AUDST_NOTFOUND, AUDDET_CANTOPEN);
        return -1;
    }
    OWNFORM form;
    if (!FindOwnForm(f, &form)) {
        fclose(f);
        return 0;
    }
    NoteRate(form.lRate);
    CBundleBlocks blocks;
    bool bOk;
    try {
        bOk = ReadBundleIndex(form, &blocks.m_entries);
    } catch (const std::bad_alloc&) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        bOk = false;
    }
    CBlockFileWriter writer(std::move(old));
    if (bOk) {
        blocks.Start();
        bOk = ReadBundleSamples(f, form, &blocks, &writer);
    }
    fclose(f);
    if (!bOk) blocks.Fail();
    bool bMade = blocks.Finish();
    if (!writer.Finish() && bOk) {
        AudSetLastError(AUDST_WRITEFAULT, AUDDET_DISKFULL);
        bOk = false;
    }
    if (!bMade && bOk) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        bOk = false;
    }
    for (size_t i = 0; i < blocks.m_entries.size() && bOk; i++) {
        CBundleBlocks::ENTRY& e = blocks.m_entries[i];
        bOk = AudBlockAdopt(e.pBlock, e.strFile);
    }
    if (bOk) {
        for (CBundleBlocks::ENTRY& e : blocks.m_entries) pOut->emplace_back(std::move(e.strName), e.pBlock);
        return 1;
    }
    // nothing of a bundle that did not come in whole stays: no block, no file
    int nStatus, nDetail;
    AUDGETLASTERROR(&nStatus, &nDetail);
    for (CBundleBlocks::ENTRY& e : blocks.m_entries) {
        if (e.pBlock) AudBlockDiscard(e.pBlock);
        std::error_code ec;
        if (!e.strFile.empty()) {
            fs::remove(e.strFile, ec);
            fs::remove(e.strFile + ".tmp", ec);
        }
    }
    AudSetLastError(nStatus, nDetail);
    return -1;
}

BOOL CAUDARCHIVE::PRELOADBUNDLE(LPCSTR pszPath)
{
    if (!pszPath) return FALSE;
    // the previous bundle's blocks are of no more use: its song took what it needed
    std::map<std::string, AUDBLOCK*> old = std::move(s_preload);
    s_preload.clear();
    NAMEDBLOCKS blocks;
    int nOwn = ReadOwnBundle(pszPath, &blocks, old);
    for (auto& e : old) AudBlockRelease(e.second);      // when no writer took them
    if (nOwn < 0) return FALSE;
    if (nOwn == 0) {
        std::vector<BYTE> b;
        std::vector<std::pair<std::string, std::vector<int16_t>>> samples;
        if (!AudReadFile(pszPath, &b) || !AudParseBundle(b.data(), b.size(), &samples)) return FALSE;
        b.clear();
        b.shrink_to_fit();
        for (auto& e : samples) {
            AUDBLOCK* p = AudBlockMake(std::move(e.second));
            if (!p) {
                int nStatus, nDetail;
                AUDGETLASTERROR(&nStatus, &nDetail);
                for (auto& x : blocks) {
                    std::error_code ec;
                    if (!x.second->strPath.empty()) fs::remove(x.second->strPath, ec);
                    AudBlockDiscard(x.second);
                }
                AudSetLastError(nStatus, nDetail);
                return FALSE;
            }
            blocks.emplace_back(std::move(e.first), p);
        }
    }
    std::map<std::string, AUDBLOCK*> m;
    for (auto& e : blocks) {
        AudBlockAddRef(e.second);
        AUDBLOCK*& slot = m[AudLower(e.first)];
        if (slot) AudBlockRelease(slot);
        slot = e.second;
    }
    s_preload = std::move(m);
    return TRUE;
}

// the form's blocks: its "data" samples split by the "orvb" index
bool AudParseBundle(const BYTE* pb, size_t cb, std::vector<std::pair<std::string, std::vector<int16_t>>>* pOut)
{
    auto u32 = [](const BYTE* p) { return (DWORD)(p[0] | p[1] << 8 | p[2] << 16 | (DWORD)p[3] << 24); };
    // the first top-level RIFF form of type WAVE
    size_t pos = 0, formEnd = 0;
    bool bFound = false;
    while (pos + 8 <= cb) {
        DWORD n = u32(pb + pos + 4);
        if (n > cb - pos - 8) break;
        if (!memcmp(pb + pos, "RIFF", 4) && n >= 4 && !memcmp(pb + pos + 8, "WAVE", 4)) {
            formEnd = pos + 8 + n;
            bFound = true;
            break;
        }
        pos += 8 + (size_t)n + (n & 1);
    }
    if (!bFound) {
        AudSetLastError(AUDST_BADFILE, AUDDET_NOTRIFF);
        return false;
    }
    AUDWAVEIN w;
    if (!AudParseWave(pb + pos, formEnd - pos, &w)) return false;
    NoteRate(w.lRate);
    if (w.nChannels != 1) {
        AudSetLastError(AUDST_BADFILE, AUDDET_UNSUPPORTED);
        return false;
    }
    // find "orvb" inside the form
    size_t q = pos + 12;
    const BYTE* pIdx = NULL;
    DWORD cbIdx = 0;
    while (q + 8 <= formEnd) {
        DWORD n = u32(pb + q + 4);
        if (n > formEnd - q - 8) break;
        if (!memcmp(pb + q, "orvb", 4)) {
            pIdx = pb + q + 8;
            cbIdx = n;
            break;
        }
        q += 8 + (size_t)n + (n & 1);
    }
    if (!pIdx) {
        // a plain wave file carries no blocks
        AudSetLastError(AUDST_BADFILE, AUDDET_NODATA);
        return false;
    }
    if (cbIdx < 8 || u32(pIdx) != 1) {
        AudSetLastError(AUDST_BADFILE, AUDDET_UNSUPPORTED);
        return false;
    }
    DWORD nBlocks = u32(pIdx + 4);
    size_t at = 8;
    for (DWORD i = 0; i < nBlocks; i++) {
        if (at + 9 > cbIdx) { AudSetLastError(AUDST_BADFILE, AUDDET_TRUNCATED); return false; }
        DWORD off = u32(pIdx + at), len = u32(pIdx + at + 4);
        size_t nName = pIdx[at + 8];
        at += 9;
        if (at + nName > cbIdx || !nName || (uint64_t)off + len > w.ch[0].size() || len > 0x7FFFFFFF) {
            AudSetLastError(AUDST_BADFILE, AUDDET_TRUNCATED);
            return false;
        }
        std::string strName((const char*)pIdx + at, nName);
        at += nName;
        if (strName.find_first_of("\\/:") != std::string::npos) {
            AudSetLastError(AUDST_BADFILE, AUDDET_UNSUPPORTED);
            return false;
        }
        pOut->emplace_back(strName, std::vector<int16_t>(w.ch[0].begin() + off, w.ch[0].begin() + off + len));
    }
    return true;
}
