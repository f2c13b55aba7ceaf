// Copy and Paste of 1,000,000 events (10 tracks of 10 clips) through a time
// selection over the whole song, and the Undo and Redo of that Paste. A Win32
// program (the editing core is), run under Wine. Reports the median of the runs
// in milliseconds (goals: Copy and Paste each under 200, Undo and Redo each under 1).
#include <windows.h>
#include <stdio.h>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "benchsong.h"
#include "core/clipboard/clipsong.h"
#include "core/clipboard/copycmd.h"
#include "core/clipboard/pastecmd.h"
#include "core/song.h"
#include "core/timeselection.h"

// Times Copy, Paste, Undo and Redo of a whole song of 1,000,000 events. Each run copies to the
// clipboard song, pastes behind the original and calls Undo and Redo on the paste command itself,
// not through the undo history. Between the timed spans the events are counted, and a wrong number
// ends the program with 1.
enum { NTRACKS = 10, NCLIPS_PER_TRACK = 10, NEVENTS_PER_CLIP = 10000, NRUNS = 5 };

// Walks every clip of every track, so its calls are kept outside the timed spans.
static int CountEvents(CSEQ* pSeq)
{
    int n = 0;
    for (int t = 0; t < pSeq->m_tracks.GETCOUNT(); t++)
        for (int c = 0; c < pSeq->m_tracks[t]->m_streams.GETCOUNT(); c++)
            n += pSeq->m_tracks[t]->m_streams[c]->GETCOUNT();
    return n;
}

int main()
{
    CSEQ* pSeq = MakeBenchSong(NTRACKS, NCLIPS_PER_TRACK, NEVENTS_PER_CLIP);
    g_pSeq = pSeq;
    // 10 clips of 10,000 events at 10 ticks each end at tick 1,000,000. The selection runs from 0
    // to 999,999.
    LONG lEnd = (LONG)NCLIPS_PER_TRACK * NEVENTS_PER_CLIP * 10;
    std::vector<double> aCopy, aPaste, aUndo, aRedo;
    for (int r = 0; r < NRUNS; r++) {
        CTimeSelection sel(pSeq);
        for (int n = 0; n < NTRACKS; n++) sel.SelectTrack(n, TRUE);
        sel.SelectByTime(0, lEnd - 1);
        CCopyCmd copy;
        // With these three off, the copy leaves out tempos, meters and markers.
        copy.m_bTempos = copy.m_bMeters = copy.m_bMarkers = FALSE;
        double t0 = NowMs();
        BOOL bCopied = copy.Do(&sel);
        double t1 = NowMs();
        if (!bCopied || CountEvents(ClipboardSong.pSeq) != NTRACKS * NCLIPS_PER_TRACK * NEVENTS_PER_CLIP) {
            printf("Copy took %d events\n", ClipboardSong.pSeq ? CountEvents(ClipboardSong.pSeq) : 0);
            return 1;
        }
        CPasteCmd paste;
        // Pasting at the song's end keeps the copy clear of the original, and the count must go
        // from 1,000,000 to 2,000,000.
        paste.m_lStart = lEnd;
        paste.m_bTempos = paste.m_bMeters = paste.m_bMarkers = FALSE;
        double t2 = NowMs();
        BOOL bPasted = paste.Do(&sel);
        double t3 = NowMs();
        if (!bPasted || CountEvents(pSeq) != 2 * NTRACKS * NCLIPS_PER_TRACK * NEVENTS_PER_CLIP) {
            printf("Paste left %d events\n", CountEvents(pSeq));
            return 1;
        }
        double t4 = NowMs();
        paste.Undo();
        double t5 = NowMs();
        if (CountEvents(pSeq) != NTRACKS * NCLIPS_PER_TRACK * NEVENTS_PER_CLIP) {
            printf("Undo left %d events\n", CountEvents(pSeq));
            return 1;
        }
        double t6 = NowMs();
        BOOL bRedone = paste.Redo();
        double t7 = NowMs();
        if (!bRedone || CountEvents(pSeq) != 2 * NTRACKS * NCLIPS_PER_TRACK * NEVENTS_PER_CLIP) {
            printf("Redo left %d events\n", CountEvents(pSeq));
            return 1;
        }
        // Not timed: it takes the redone paste back out, so the next run starts with 1,000,000
        // events again.
        paste.Undo();
        aRedo.push_back(t7 - t6);
        aCopy.push_back(t1 - t0);
        aPaste.push_back(t3 - t2);
        aUndo.push_back(t5 - t4);
    }
    printf("copy of 1,000,000 events: %.1f ms (goal < 200)\n", Median(aCopy));
    printf("paste of 1,000,000 events: %.1f ms (goal < 200)\n", Median(aPaste));
    printf("undo of that paste: %.2f ms (goal < 1)\n", Median(aUndo));
    printf("redo of that paste: %.2f ms (goal < 1)\n", Median(aRedo));
    // The clipboard holds a song of its own, emptied separately from pSeq.
    ResetClipboardSong(&ClipboardSong);
    g_pSeq = NULL;
    CSEQ::DESTROY(pSeq);
    return 0;
}
