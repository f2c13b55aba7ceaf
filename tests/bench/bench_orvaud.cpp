// The audio engine's speed: the pump for 16 and 64 tracks, wave pictures of a
// 10-minute event at several zooms, the import of a 10-minute stereo file, and
// every effect over 10 minutes of mono audio. Built natively and for Win32.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "orvaud.h"

namespace {

// A steady clock doesn't jump when the system time is set, and the double keeps fractions of a
// millisecond.
double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const LONG RATE = 44100;
// 26,460,000 samples per channel, well within a LONG.
const LONG TEN_MIN = RATE * 600;

// A linear congruential generator: the same seed gives the same samples, so runs can be compared.
// The unsigned arithmetic wraps by definition. 15 of the upper bits less 16,384 give -16,384 to
// 16,383, about half of full scale.
std::vector<short> Noise(size_t n, unsigned seed)
{
    std::vector<short> s(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        s[i] = (short)(((int)(seed >> 16) & 0x7FFF) - 16384);
    }
    return s;
}

// Writes a 44-byte PCM header and the samples in the machine's own byte order, which must be
// little-endian for RIFF. The vector holds the samples of all channels interleaved, so its size is
// frames x channels.
void WriteWave(const std::string& path, const std::vector<short>& inter, int ch)
{
    FILE* f = fopen(path.c_str(), "wb");
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of header plus the data.
    // Ten seconds of mono are 441,000 samples, so cbData is 882,000 and cb 882,036.
    DWORD cbData = (DWORD)(inter.size() * 2), cb = 36 + cbData, rate = RATE, bps = RATE * 2 * ch;
    WORD fmt[] = { 1, (WORD)ch };
    WORD tail[] = { (WORD)(2 * ch), 16 };
    DWORD sixteen = 16;
    fwrite("RIFF", 1, 4, f); fwrite(&cb, 4, 1, f); fwrite("WAVEfmt ", 1, 8, f); fwrite(&sixteen, 4, 1, f);
    fwrite(fmt, 2, 2, f); fwrite(&rate, 4, 1, f); fwrite(&bps, 4, 1, f); fwrite(tail, 2, 2, f);
    fwrite("data", 1, 4, f); fwrite(&cbData, 4, 1, f); fwrite(inter.data(), 2, inter.size(), f);
    fclose(f);
}

// Makes an event from samples by way of a temporary mono file, removed once it is imported. The
// caller owns the event and ends it with DESTROY.
CAUDEVENT* EventOf(const std::string& dir, const std::vector<short>& s, LONG lStart)
{
    std::string path = dir + "/make.wav";
    WriteWave(path, s, 1);
    CAUDEVENT* p = CAUDEVENT::CREATE();
    p->IMPORTRIFFWAVE(path.c_str(), NULL, 0);
    std::filesystem::remove(path);
    AudEventSetStart(p, lStart);
    return p;
}

// Plays 60 s through the transport in passes of 1,024 samples and times each pass. Every event is
// a clone of one 10 s base, 96 of them for 16 tracks and 384 for 64.
void BenchPump(const std::string& dir, int nTracks)
{
    // each track: events of 10 s one after another over 60 s, levels and pans apart
    std::vector<CAUDEVENT*> events;
    std::vector<CAUDTRACK*> tracks;
    CINTTOAUDTRACKPTRDICT d;
    std::vector<short> s = Noise((size_t)RATE * 10, 7);
    CAUDEVENT* base = EventOf(dir, s, 0);
    for (int t = 0; t < nTracks; t++) {
        CAUDTRACK* pt = new CAUDTRACK;
        pt->SETOUTPUTCHANNEL(t % 3);
        pt->SETVOLUMEPAN(90, (t * 17) % 128);
        for (int k = 0; k < 6; k++) {
            CAUDEVENT* e = base->CREATECLONE();
            // Clone k starts where clone k - 1 ends. The shift of 100 samples per track keeps the
            // changes from one event to the next from falling on the same sample in all tracks.
            AudEventSetStart(e, k * RATE * 10 + t * 100);
            AudEventSetLevel(e, 8000 + t * 50);
            pt->ADD(e);
            events.push_back(e);
        }
        d.SETAT(t, pt);
        tracks.push_back(pt);
    }
    AUDSETCAPTURE(TRUE, 0);
    CAUDTRANSPORT::SETTRACKS(&d);
    CAUDTRANSPORT::SETPOSITION(0);
    CAUDTRANSPORT::START();
    const LONG nPass = 1024, nTotal = RATE * 60;
    double t0 = NowMs();
    std::vector<double> passes;
    // 2,646,000 samples make 2,584 passes, the last one running slightly over the end. After
    // sorting, the p99 figure is at index 2,558.
    for (LONG done = 0; done < nTotal; done += nPass) {
        double a = NowMs();
        AUDADVANCECAPTURE(nPass);
        CAUDTRANSPORT::PUMPDATA();
        // The pass is stored before the capture is reset below, so the reset counts in the total
        // but not in any single pass.
        passes.push_back(NowMs() - a);
        // the device keeps a few buffers; a test sink would keep them all
        if (done % (nPass * 64) == 0) AUDSETCAPTURE(TRUE, 0);
    }
    double total = NowMs() - t0;
    std::sort(passes.begin(), passes.end());
    double worst = passes.back(), p99 = passes[passes.size() * 99 / 100];
    CAUDTRANSPORT::STOP();
    // The transport lets go of the dictionary before the events and tracks in it are destroyed.
    CAUDTRANSPORT::SETTRACKS(NULL);
    AUDSETCAPTURE(FALSE, 0);
    // The 60 s are 60,000 ms, so the share of a core in percent is total / 60,000 x 100, or total
    // / 600: 300 ms would be 0.5 %.
    printf("pump, %2d tracks: %.1f ms per 60 s of audio = %.3f %% of a core; pass p99 %.3f ms, worst %.3f ms "
           "(goal %s %%, 2 ms)\n", nTracks, total, total / 600.0, p99, worst, nTracks <= 16 ? "1" : "3");
    for (CAUDEVENT* e : events) e->DESTROY();
    for (CAUDTRACK* t : tracks) delete t;
    base->DESTROY();
}

void BenchPictures(CAUDEVENT* p)
{
    // Two values for each of the 1,920 columns.
    std::vector<short> buf(2 * 1920);
    BOOL bPending;
    double worst = 0;
    // From the whole event, about 13,781 samples to a column, down to one sample per column.
    const LONG spans[] = { TEN_MIN, TEN_MIN / 10, TEN_MIN / 100, RATE * 2, 1920 * 4, 1920 };
    for (LONG span : spans) {
        // The best of five runs stands for a zoom, which drops delays from other work on the
        // machine; the worst zoom is then taken from those.
        double best = 1e9;
        for (int r = 0; r < 5; r++) {
            // The offset takes the values 0, 777, 554, 331 and 108, so that runs of one zoom ask
            // for different ranges. The minimum keeps the range inside the event; for the full
            // span it is 0 each time.
            LONG from = std::min<LONG>(TEN_MIN - span, (TEN_MIN - span) / 3 + r * 777 % 1000);
            double a = NowMs();
            p->GETWAVEPICTURE(from, from + span, buf.data(), 1920, &bPending);
            best = std::min(best, NowMs() - a);
        }
        printf("picture, 1920 columns over %9ld samples: %.3f ms\n", (long)span, best);
        worst = std::max(worst, best);
    }
    printf("picture of a 10-minute event, worst zoom: %.3f ms (goal 2 ms)\n", worst);
    double a = NowMs();
    CAUDEVENT* q = p->CREATECLONE();
    printf("clone: %.4f ms\n", NowMs() - a);
    q->DESTROY();
}

// Pairs a printed name with an effect it doesn't own; the effects are locals of main and outlive
// the table.
struct Fx { const char* name; CAUDFX* fx; };

}

int main()
{
    std::string dir = (std::filesystem::temp_directory_path() / "orvaud-bench").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/wave");
    // The folder for wave files is set before the first event is created.
    AUDSETWAVEFILEDIR((dir + "/wave").c_str());
    CAUDTRANSPORT::SETSAMPLERATE(RATE);

    BenchPump(dir, 16);
    BenchPump(dir, 64);

    // import of a 10-minute 16-bit stereo file (the file warm in the cache)
    std::vector<short> st = Noise((size_t)TEN_MIN * 2, 3);
    WriteWave(dir + "/ten.wav", st, 2);
    // The samples take about 106 MB. clear alone keeps the capacity, so shrink_to_fit asks for the
    // memory back before the import is timed.
    st.clear();
    st.shrink_to_fit();
    CAUDEVENT* l = CAUDEVENT::CREATE();
    CAUDEVENT* r = CAUDEVENT::CREATE();
    double a = NowMs();
    BOOL bOk = l->IMPORTRIFFWAVE((dir + "/ten.wav").c_str(), r, 0);
    printf("import of a 10-minute stereo file: %.0f ms (%s; goal 1500 ms)\n", NowMs() - a, bOk ? "ok" : "FAILED");
    std::filesystem::remove(dir + "/ten.wav");
    // From here on the left event alone is used, which makes the effects and the mixdown mono.
    r->DESTROY();

    BenchPictures(l);

    AUDEQPARAMS eq[11];
    const WORD f[10] = { 43, 86, 172, 344, 689, 1378, 2756, 5512, 11025, 11025 };
    // The first band is a high-pass, the last a low-pass and the eight between are band-stops. The
    // last field goes from -5 to 4 and is stored in a WORD in two's complement, so -5 becomes
    // 65,531.
    for (int i = 0; i < 10; i++)
        eq[i] = AUDEQPARAMS{ AUDEQ_GRAPHIC, (WORD)(i == 0 ? AUDEQ_HIGHPASS : i == 9 ? AUDEQ_LOWPASS : AUDEQ_BANDSTOP),
                             f[i], (WORD)(f[i] * 2), 2, 0, (WORD)(short)(i - 5) };
    // The array is handed over without a count; the ten bands are followed by an all-zero entry.
    eq[10] = AUDEQPARAMS{};
    CAUDFXFADE fade(AUDGETSTOCKFADE(AUDFADE_EXPIN));
    CAUDFXREVERSE rev;
    CAUDFXNORMALIZE norm;
    CAUDFXEQ feq(eq);
    CAUDFXGATE gate(*AUDGETSTOCKGATE(0));
    CAUDFXFINDPULSE pulse(*AUDGETSTOCKPULSE(0));
    const Fx fxs[] = { { "fade", &fade }, { "reverse", &rev }, { "normalize", &norm },
                       { "10-band equaliser", &feq }, { "gate", &gate }, { "find pulse", &pulse } };
    double worst = 0;
    for (const Fx& x : fxs) {
        a = NowMs();
        // The effects run one after another on the same event, so each gets what the ones before
        // it left. Changing their order can change the figures.
        bOk = x.fx->APPLY(l, 1, 0, TEN_MIN);
        double ms = NowMs() - a;
        worst = std::max(worst, ms);
        printf("effect %-18s over 10 minutes mono: %.0f ms%s\n", x.name, ms, bOk ? "" : " (FAILED)");
    }
    printf("slowest effect: %.0f ms (goal 1000 ms)\n", worst);
    CAUDTRACK t;
    t.ADD(l);
    CAUDEVENT* m = CAUDEVENT::CREATE();
    // The target event exists before the clock starts, so only MIXDOWN is timed.
    a = NowMs();
    t.MIXDOWN(m, 0, TEN_MIN, TRUE, 0);
    printf("mixdown of 10 minutes: %.0f ms\n", NowMs() - a);
    m->DESTROY();
    l->DESTROY();
    // The folder setting is cleared after the events are destroyed and before the folder itself is
    // removed.
    AUDSETWAVEFILEDIR(NULL);
    std::filesystem::remove_all(dir);
    return 0;
}
