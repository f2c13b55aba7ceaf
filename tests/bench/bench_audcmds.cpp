// The audio commands' speed under Wine on 10 minutes of stereo 44.1 kHz audio
// (a pair of tracks): each effect, the fades and the range edits through the
// command, the shadow and the swap (goal: under 1 s), then Undo and Redo
// (goal: under 10 ms: the engine shares blocks). Median of the runs in ms.
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "winclock.h"
#include "resource.h"
#include "audio/cmds/audcmd.h"
#include "audio/cmds/audrange.h"
#include "audio/cmds/fadecmds.h"
#include "audio/files/insertwave.h"
#include "audio/view/audselection.h"
#include "core/clipboard/clipsong.h"
#include "core/song.h"
#include "core/undo.h"

// Times nine audio commands on a generated pair of ten-minute events, one event on track 0 and one
// on track 1. main writes the wave file and imports it, then goes through a table of rows,
// building a new selection and a new command for each run. A command that can be undone is filed
// in the undo history, undone and redone once, and dropped with the history; one that cannot is
// deleted after its Do. The wave directory, audio hooks and sample rate are set before the song
// and the import, which come after them in main.
enum { RATE = 44100, NRUNS = 3 };

// GetTempPathA gives a path that ends in a backslash, so the name is joined on without a
// separator.
static std::string TempPath(const char* pszName)
{
    char sz[MAX_PATH];
    GetTempPathA(sizeof sz, sz);
    return std::string(sz) + pszName;
}

static bool WriteStereoWave(const std::string& sPath, LONG nFrames)
{
    FILE* f = fopen(sPath.c_str(), "wb");
    if (!f) return false;
    // A frame is two 16-bit samples, 4 bytes. Ten minutes are 26,460,000 frames, so the data takes
    // 105,840,000 bytes. The RIFF size adds 36 for what follows its own field: 4 for WAVE, 24 for
    // the format chunk and 8 for the data chunk's header.
    DWORD cbData = (DWORD)nFrames * 4, cbRiff = 36 + cbData, dwRate = RATE, dwBytes = RATE * 4, cbFmt = 16;
    // The format fields come in two pairs because the two 32-bit rates stand between them in the
    // header: PCM and 2 channels before, 4 bytes a frame and 16 bits a sample after.
    WORD fmt[] = { 1, 2 }, align[] = { 4, 16 };
    fwrite("RIFF", 1, 4, f); fwrite(&cbRiff, 4, 1, f); fwrite("WAVEfmt ", 1, 8, f);
    fwrite(&cbFmt, 4, 1, f); fwrite(fmt, 2, 2, f); fwrite(&dwRate, 4, 1, f); fwrite(&dwBytes, 4, 1, f);
    fwrite(align, 2, 2, f); fwrite("data", 1, 4, f); fwrite(&cbData, 4, 1, f);
    std::vector<short> block(2 * 65536);
    // Ten minutes make 403 full blocks and a last one of 48,992 frames, which n cuts short.
    for (LONG i = 0; i < nFrames; i += 65536) {
        LONG n = nFrames - i < 65536 ? nFrames - i : 65536;
        for (LONG k = 0; k < n; k++) {
            // Two sawtooths of different slope, so the channels differ. Counting from i + k keeps
            // them unbroken across blocks: frame 3000 gives 21000 % 20000 - 10000 = -9000 on the
            // left and 39000 % 16000 - 8000 = -1000 on the right.
            block[2 * k] = (short)(((i + k) * 7) % 20000 - 10000);
            block[2 * k + 1] = (short)(((i + k) * 13) % 16000 - 8000);
        }
        fwrite(block.data(), 4, (size_t)n, f);
    }
    return fclose(f) == 0;
}

struct Row {
    const char* pszName;
    // A factory and not a command, since each run uses up its command: the history takes it or the
    // loop deletes it.
    std::function<CEditCmd*()> make;
    BOOL bTime;         // the range of the whole pair, else both events selected
};

int main()
{
    std::string sDir = TempPath("molvbench_audcmds");
    CreateDirectoryA(sDir.c_str(), NULL);
    AUDSETWAVEFILEDIR(sDir.c_str());
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    CAUDTRANSPORT::SETSAMPLERATE(RATE);
    AUDSETPROGRESSADVISE(NULL);
    LONG n10 = 10L * 60 * RATE;
    std::string sIn = TempPath("molvbench_audcmds.wav");
    if (!WriteStereoWave(sIn, n10)) { printf("cannot write %s\n", sIn.c_str()); return 1; }
    g_pSeq = CSEQ::CREATE();
    CEVENT l(EVK_AUDIO), r(EVK_AUDIO);
    if (!ImportWaveInto(&l, &r, sIn.c_str(), "in.wav")) { printf("import failed\n"); return 1; }
    DeleteFileA(sIn.c_str());
    CSTREAM::CREATE(CTRACK::CREATE(g_pSeq, 0), 1, FALSE, TRUE)->APPEND(l);
    CSTREAM::CREATE(CTRACK::CREATE(g_pSeq, 1), 1, FALSE, TRUE)->APPEND(r);

    // An all-zero entry closes each table. They are static, so the lambdas below can name them
    // without a capture and the pointers stay good for as long as a command keeps them.
    static const AUDFADEPARAMS s_out[] = { { 1, 10000, 0, 10000 }, { 0, 0, 0, 0 } };
    static const AUDFADEPARAMS s_in[] = { { 1, 0, 10000, 10000 }, { 0, 0, 0, 0 } };
    static const AUDFADEPARAMS s_fade[] = { { 1, 0, 10000, 10000 }, { 2, 10000, 3000, 10000 }, { 0, 0, 0, 0 } };
    std::vector<Row> rows = {
        { "Reverse", [] { return NewAudioCmd(IDM_AUDIO_REVERSE); }, FALSE },
        { "3dB Louder", [] { return NewAudioCmd(IDM_AUDIO_LOUDER); }, FALSE },
        { "3dB Quieter", [] { return NewAudioCmd(IDM_AUDIO_QUIETER); }, FALSE },
        { "Normalize", [] { return NewAudioCmd(IDM_AUDIO_NORMALIZE); }, FALSE },
        { "Fade/Envelope", [] {
              CFadeEnvelopeCmd* p = new CFadeEnvelopeCmd;
              p->pFadeParams = (AUDFADEPARAMS*)s_fade;
              return p;
          }, FALSE },
        // the pair starts together: one crossfade over the whole 10 minutes
        { "Crossfade", [] {
              CCrossfadeCmd* p = new CCrossfadeCmd;
              p->pFadeOutParams = (AUDFADEPARAMS*)s_out;
              p->pFadeInParams = (AUDFADEPARAMS*)s_in;
              return p;
          }, FALSE },
        { "range Cut", [] { return new CAudRangeCutCmd; }, TRUE },
        { "range Delete", [] { return new CAudRangeDeleteCmd; }, TRUE },
        { "range Copy", [] { return new CAudRangeCopyCmd; }, TRUE },
    };
    double worstDo = 0, worstUndo = 0;
    for (const Row& row : rows) {
        std::vector<double> aDo, aUndo, aRedo;
        for (int k = 0; k < NRUNS; k++) {
            CAudSelection sel(g_pSeq);
            if (row.bTime) {
                sel.bTimeSelect = 1;
                sel.pTime->SelectTrack(0, TRUE);
                sel.pTime->SelectTrack(1, TRUE);
                // The range runs from 44,100 to 26,415,900, which leaves one second out at each
                // end.
                sel.pTime->SetSelFrom(RATE);
                sel.pTime->SetSelThru(n10 - RATE);
            } else {
                for (int c = 0; c < 2; c++) {
                    CTRACK* pTrack = nullptr;
                    g_pSeq->m_tracks.LOOKUP(c, &pTrack);
                    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
                    sel.pEvents->AddStream(pClip, NULL);
                    sel.pEvents->SelectRange(pClip, 0);
                }
            }
            // The command is made before the clock starts, so its construction is not in the Do
            // time.
            CEditCmd* pCmd = row.make();
            double t0 = NowMs();
            BOOL bOk = pCmd->Do(&sel);
            double t1 = NowMs();
            if (!bOk) { printf("%s failed\n", row.pszName); return 1; }
            aDo.push_back(t1 - t0);
            // CanUndo is asked first, so a command without an undo step is never filed. Once filed
            // it must not be deleted here; if filing is refused it still belongs to this loop.
            if (pCmd->CanUndo() && AddToUndoHistory(pCmd)) {
                double t2 = NowMs();
                UndoLast();
                double t3 = NowMs();
                RedoNext();
                double t4 = NowMs();
                aUndo.push_back(t3 - t2);
                aRedo.push_back(t4 - t3);
                ClearUndoHistory();
            } else
                delete pCmd;
        }
        // Drops what a Cut or Copy row left on the clipboard before the next row starts.
        ResetClipboardSong(&ClipboardSong);
        double d = Median(aDo);
        worstDo = std::max(worstDo, d);
        if (aUndo.empty())
            printf("%-14s Do %7.1f ms (no step)\n", row.pszName, d);
        else {
            double u = Median(aUndo);
            // The worst figures compare the medians of the rows, so one slow run does not set
            // them.
            worstUndo = std::max(worstUndo, std::max(u, Median(aRedo)));
            printf("%-14s Do %7.1f ms   Undo %6.3f ms   Redo %6.3f ms\n", row.pszName, d, u, Median(aRedo));
        }
    }
    printf("slowest command: %.0f ms (goal < 1000); slowest Undo/Redo: %.3f ms (goal < 10)\n", worstDo, worstUndo);
    // The song goes while the audio hooks are still installed; they are taken out after it.
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = nullptr;
    SEQSETAUDIOHOOKS(NULL);
    return 0;
}
