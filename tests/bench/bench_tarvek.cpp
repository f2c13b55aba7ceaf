// Load and save of a generated 1,000,000-event song, as a work file and as
// MIDI files of format 1 and 0, through memory files. The counter "song_MB" is the heap
// the loaded song holds; "peak_MB" is the most heap one save held above the song;
// "load_peak_x" and "save_peak_x" the most heap a load or a save through a disk
// file held, in times the song's size, at 1,000,000 and 4,000,000 events.
#include <benchmark/benchmark.h>
#include "tarvek.h"
#include "orvutil.h"
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

// Heap accounting: malloc and friends are wrapped so a save's peak can be read.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);
static size_t g_cbHeap, g_cbPeak;
static void HeapAdd(void* p) { if (p) { g_cbHeap += malloc_usable_size(p); g_cbPeak = std::max(g_cbPeak, g_cbHeap); } }
static void HeapSub(void* p) { if (p) g_cbHeap -= malloc_usable_size(p); }
extern "C" void* malloc(size_t cb) { void* p = __libc_malloc(cb); HeapAdd(p); return p; }
extern "C" void* calloc(size_t n, size_t cb) { void* p = __libc_calloc(n, cb); HeapAdd(p); return p; }
extern "C" void* memalign(size_t a, size_t cb) { void* p = __libc_memalign(a, cb); HeapAdd(p); return p; }
extern "C" void* aligned_alloc(size_t a, size_t cb) { return memalign(a, cb); }
extern "C" int posix_memalign(void** pp, size_t a, size_t cb)
{
    void* p = memalign(a, cb);
    if (!p) return 12;      // ENOMEM
    *pp = p;
    return 0;
}
extern "C" void free(void* p) { HeapSub(p); __libc_free(p); }
extern "C" void* realloc(void* p, size_t cb)
{
    HeapSub(p);
    void* q = __libc_realloc(p, cb);
    if (q) HeapAdd(q);
    else if (p && cb) HeapAdd(p);     // failed: the old block stays
    return q;
}

namespace {

enum { NEVENTS = 1000000, NTRACKS = 16 };

// NEVENTS events over nTracks tracks, the song as long whatever their number
static CSEQ* MakeSong(int nTracks = NTRACKS, int nEvents = NEVENTS)
{
    CSEQ* s = CSEQ::CREATE();
    s->SETPPQ(480);
    for (int i = 1; i < 200; i++) s->m_pTempoMap->ADD(CTEMPO{i * 7680, (WORD)(9000 + (i * 37) % 6000)});
    for (int n = 0; n < nTracks; n++) {
        CTRACK* t = CTRACK::CREATE(s, n);
        t->SETNAME("Generated");
        t->SETCHAN(n);
        CSTREAM* c = CSTREAM::CREATE(t);
        c->RESERVE(nEvents / nTracks);
        LONG tt = 0;
        for (int i = 0; i < nEvents / nTracks; i++) {
            CEVENT e;
            if (i % 4 == 3) {
                e.m_bKind = (BYTE)(0xB0 | n);
                e.m_bData1 = 7;
                e.m_bData2 = (BYTE)(i % 128);
            } else {
                e.m_bKind = (BYTE)(0x90 | n);
                e.m_bData1 = (BYTE)(36 + i % 48);
                e.m_bData2 = (BYTE)(1 + i % 127);
                e.m_wDuration = (WORD)(60 + i % 200);
            }
            e.SETTIME(tt);
            c->APPEND(e);
            tt += (i % 3) * 40 * nTracks / NTRACKS;    // as dense in time, however many tracks
        }
    }
    return s;
}

static std::vector<BYTE> Save(CSEQ* s, int nFormat)
{
    void* p = malloc(1);
    CMEMFILE f(1 << 20);
    f.OPEN(p, 0);
    s->m_nFileFormat = (WORD)nFormat;
    if (s->SAVE(&f) != SEQRES_SUCCESS) abort();
    DWORD cb = 0;
    f.CLOSE(&p, &cb);
    std::vector<BYTE> ab((BYTE*)p, (BYTE*)p + cb);
    free(p);
    return ab;
}

static void BM_Save(benchmark::State& st, int nFormat, int nTracks = NTRACKS)
{
    size_t cbBase = g_cbHeap;
    CSEQ* s = MakeSong(nTracks);
    size_t cbSong = g_cbHeap - cbBase;
    size_t cb = 0, cbPeak = 0;
    for (auto _ : st) {
        size_t cbBefore = g_cbHeap;
        g_cbPeak = cbBefore;
        void* p = malloc(1);
        CMEMFILE f(1 << 20);
        f.OPEN(p, 0);
        s->m_nFileFormat = (WORD)nFormat;
        if (s->SAVE(&f) != SEQRES_SUCCESS) abort();
        DWORD n = 0;
        f.CLOSE(&p, &n);
        cb = n;
        cbPeak = g_cbPeak - cbBefore;
        free(p);
    }
    st.counters["file_MB"] = cb / 1048576.0;
    st.counters["song_MB"] = cbSong / 1048576.0;
    st.counters["peak_MB"] = cbPeak / 1048576.0;
    CSEQ::DESTROY(s);
}

static void BM_Load(benchmark::State& st, int nFormat)
{
    CSEQ* s = MakeSong();
    std::vector<BYTE> ab = Save(s, nFormat);
    CSEQ::DESTROY(s);
    double dSongMB = 0;
    for (auto _ : st) {
        st.PauseTiming();
        void* p = malloc(ab.size());
        memcpy(p, ab.data(), ab.size());
        CMEMFILE f(4096);
        f.OPEN(p, (DWORD)ab.size());
        CSEQ* t = CSEQ::CREATE();
        size_t before = mallinfo2().uordblks;
        st.ResumeTiming();
        int res = t->LOAD(&f, NULL);
        st.PauseTiming();
        if (res != SEQRES_SUCCESS) abort();
        dSongMB = (double)(mallinfo2().uordblks - before) / 1048576.0;
        f.CLOSE(NULL, NULL);
        free(p);
        CSEQ::DESTROY(t);
        st.ResumeTiming();
    }
    st.counters["song_MB"] = dSongMB;
    st.counters["file_MB"] = ab.size() / 1048576.0;
}

// Peak heap of a load and of a save through a disk file, as the program does
// them, against the song's own size (goal: at most 1.5 times it).
static void BM_PeakLoadSave(benchmark::State& st, int nFormat, int nEvents)
{
    char szPath[] = "/tmp/bench_tarvek_XXXXXX";
    int fd = mkstemp(szPath);
    if (fd < 0) abort();
    close(fd);
    size_t cbBase = g_cbHeap;
    CSEQ* s = MakeSong(NTRACKS, nEvents);
    size_t cbSong = g_cbHeap - cbBase;
    double dLoad = 0, dSave = 0;
    for (auto _ : st) {
        s->m_nFileFormat = (WORD)nFormat;
        size_t cbBefore = g_cbHeap;
        g_cbPeak = cbBefore;
        {
            CBUFDISKFILE f(65536);
            if (!f.OPEN(szPath, CFILE::modeWrite | CFILE::modeCreate) || s->SAVE(&f) != SEQRES_SUCCESS || !f.CLOSE()) abort();
        }
        dSave = (double)(cbSong + g_cbPeak - cbBefore) / (double)cbSong;
        CSEQ* t = CSEQ::CREATE();
        cbBefore = g_cbHeap;
        g_cbPeak = cbBefore;
        {
            CBUFDISKFILE f(65536);
            if (!f.OPEN(szPath, CFILE::modeRead) || t->LOAD(&f, szPath) != SEQRES_SUCCESS) abort();
            f.CLOSE();
        }
        size_t cbLoaded = g_cbHeap - cbBefore;
        dLoad = (double)(g_cbPeak - cbBefore) / (double)std::max<size_t>(1, cbLoaded);
        CSEQ::DESTROY(t);
    }
    unlink(szPath);
    st.counters["song_MB"] = cbSong / 1048576.0;
    st.counters["load_peak_x"] = dLoad;
    st.counters["save_peak_x"] = dSave;
    CSEQ::DESTROY(s);
}

BENCHMARK_CAPTURE(BM_PeakLoadSave, work_1M, SEQFMT_WORK, 1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakLoadSave, work_4M, SEQFMT_WORK, 4000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakLoadSave, midi1_1M, SEQFMT_MIDI1, 1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakLoadSave, midi1_4M, SEQFMT_MIDI1, 4000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Save, work, SEQFMT_WORK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, work, SEQFMT_WORK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, midi1, SEQFMT_MIDI1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, midi0, SEQFMT_MIDI0)->Unit(benchmark::kMillisecond);
// the same events on one track (four times the notes sounding at once): format 0
// has nothing to merge and takes what format 1 takes; over 16 tracks its extra
// time is the merge by time of 1.75 million messages
BENCHMARK_CAPTURE(BM_Save, midi1_onetrack, SEQFMT_MIDI1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, midi0_onetrack, SEQFMT_MIDI0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, midi1, SEQFMT_MIDI1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
