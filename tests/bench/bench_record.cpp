// Recording speed: 10,000 notes a second for 60 s of the engine's virtual
// clock into one track, serviced as the message loop does, then Stop. Reports
// the time Stop takes to file the take (goal: under 50 ms), the whole take's
// recording work from the first note to the filed take (the notes taken in, the
// idle passes and Stop), the longest idle pass, and whether every note played
// arrived in it. A Win32 program, run under Wine by `make bench`.
#include <windows.h>
#include <stdio.h>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "core/song.h"
#include "core/undo.h"
#include "core/transport/transport.h"

namespace {

enum { NOTES_PER_MS = 10, SECONDS = 60, NRUNS = 5 };

DWORD Msg(int s, int a, int b) { return (DWORD)s | (a << 8) | (b << 16); }

struct Result { double dStopMs, dTakeMs, dIdleMs, dIdleMaxMs; long nNotes; };

Result RunOnce()
{
    CSEQ* pSeq = CSEQ::CREATE();
    pSeq->SETPPQ(480);
    pSeq->m_metronome.wPlayback = pSeq->m_metronome.wRecording = pSeq->m_metronome.wCountIn = 0;
    pSeq->m_midiEcho.wMode = 0;
    g_pSeq = pSeq;
    CTRACK::CREATE(pSeq, 0);
    Result r = { 0, 0, 0, 0, 0 };
    if (!StartRecording(0)) { fprintf(stderr, "recording did not start\n"); return r; }
    double tTake = NowMs();
    for (int ms = 0; ms < SECONDS * 1000; ms++) {
        SEQADVANCECLOCK(1);
        for (int k = 0; k < NOTES_PER_MS; k++) SEQINJECTMIDIIN(Msg(0x90, 40 + k, 100));
        SEQADVANCECLOCK(0.5);
        for (int k = 0; k < NOTES_PER_MS; k++) SEQINJECTMIDIIN(Msg(0x80, 40 + k, 0));
        if (ms % 10 == 9) {                         // the message loop's idle pass
            double t = NowMs();
            TransportIdle();
            double d = NowMs() - t;
            r.dIdleMs += d;
            if (d > r.dIdleMaxMs) r.dIdleMaxMs = d;
        }
    }
    double t0 = NowMs();
    StopTransport();
    double t1 = NowMs();
    r.dStopMs = t1 - t0;
    r.dTakeMs = t1 - tTake;
    CTRACK* pTrack = NULL;
    if (pSeq->m_tracks.LOOKUP(0, &pTrack))
        for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) r.nNotes += pTrack->m_streams[i]->GETCOUNT();
    ClearUndoHistory();
    CTRANSPORT::SETPLAYSEQ(NULL);
    g_pSeq = NULL;
    CSEQ::DESTROY(pSeq);
    return r;
}

} // namespace

int main()
{
    SEQUSEVIRTUALCLOCK(TRUE);
    std::vector<double> stops, takes, idles, idleMax;
    long nWant = (long)NOTES_PER_MS * SECONDS * 1000, nWorst = nWant;
    for (int i = 0; i < NRUNS; i++) {
        Result r = RunOnce();
        stops.push_back(r.dStopMs);
        takes.push_back(r.dTakeMs);
        idles.push_back(r.dIdleMs);
        idleMax.push_back(r.dIdleMaxMs);
        if (r.nNotes < nWorst) nWorst = r.nNotes;
    }
    SEQUSEVIRTUALCLOCK(FALSE);
    printf("record %ld notes in %d s: Stop files the take in %.1f ms (median of %d, goal under 50); "
           "notes in the take %ld of %ld%s\n", nWant, SECONDS, Median(stops), NRUNS, nWorst, nWant,
           nWorst == nWant ? " (none dropped)" : " (DROPPED)");
    printf("the whole take, first note to filed take: %.1f ms of work for %d s of music, of which the idle "
           "passes %.1f ms (longest %.2f ms) and Stop %.1f ms (medians of %d)\n",
           Median(takes), SECONDS, Median(idles), Median(idleMax), Median(stops), NRUNS);
    return nWorst == nWant ? 0 : 1;
}
