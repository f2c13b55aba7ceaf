// Speed of the equalisers and Remove Silence as commands: 10 minutes of stereo
// audio at 44.1 kHz (an event on each of two tracks, one second of tone and
// one of silence by turns), both selected; Do through the shadow, then Undo
// and Redo (the engine shares the blocks, so these only swap). A Win32
// program (the editing core is), run under Wine by `make bench`.
// Goals: Graphic EQ and Parametric EQ under 2000 ms, Remove Silence under
// 1000 ms, Undo under 10 ms.
#include <windows.h>
#include <stdio.h>
#include <math.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "orvaud.h"
#include "winclock.h"
#include "core/song.h"
#include "core/undo.h"
#include "core/trackhelp.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/services.h"
#include "audio/view/audselection.h"
#include "audio/cmds/eqdialogs.h"
#include "audio/cmds/eqcmds.h"
#include "audio/cmds/silencecmd.h"

namespace {

// Times Graphic EQ, Parametric EQ and Remove Silence on one selection of two ten-minute events.
// The equalisers run through Bench; Remove Silence is written out in main because its gate is
// filled from dialog fields and its resulting events are counted. Do is timed once a command, Undo
// and Redo NUNDO times, and a last Undo takes the edit back so that the next command meets the
// same audio. The global field arrays are set before the command that goes with them is made.
enum { RATE = 44100, TEN_MIN = RATE * 600, NUNDO = 7 };

// Returns the path it was given, or an empty string if the file cannot be opened; main tests for
// that before it imports.
std::string WriteStereoWave(const std::string& sPath)
{
    FILE* f = fopen(sPath.c_str(), "wb");
    if (!f) return "";
    // These write the integers in memory order, which on Windows is the little-endian order RIFF
    // asks for.
    auto u32 = [&](DWORD d) { fwrite(&d, 4, 1, f); };
    auto u16 = [&](WORD w) { fwrite(&w, 2, 1, f); };
    DWORD cb = (DWORD)TEN_MIN * 4;
    fwrite("RIFF", 1, 4, f); u32(36 + cb); fwrite("WAVEfmt ", 1, 8, f); u32(16);
    u16(1); u16(2); u32(RATE); u32(RATE * 4); u16(4); u16(16);
    fwrite("data", 1, 4, f); u32(cb);
    std::vector<short> buf((size_t)RATE * 2);
    for (int sec = 0; sec < 600; sec++) {
        for (int i = 0; i < RATE; i++) {
            // Even seconds hold a 440 Hz tone with a peak of 9000, odd ones zeros: 300 stretches
            // of each. A second holds 440 whole cycles, so each tone starts and ends near zero
            // without a click. The right channel is half as loud, with a peak of 4500.
            short v = sec % 2 ? 0 : (short)lround(9000 * sin(2 * 3.14159265358979323846 * 440 * i / RATE));
            buf[(size_t)2 * i] = v;
            buf[(size_t)2 * i + 1] = (short)(v / 2);
        }
        fwrite(buf.data(), 2, buf.size(), f);
    }
    fclose(f);
    return sPath;
}

void Report(const char* pszWhat, double msDo, std::vector<double> undo, std::vector<double> redo, int nGoal)
{
    printf("%-16s on 10 minutes of stereo: Do %.0f ms (goal %d ms), Undo median %.2f ms, Redo median %.2f ms (goal 10 ms)\n",
           pszWhat, msDo, nGoal, Median(undo), Median(redo));
}

template <class T> void Bench(const char* pszWhat, CAudSelection* pSel, int nGoal)
{
    T* p = new T;
    double a = NowMs();
    BOOL bOk = p->Do(pSel);
    double msDo = NowMs() - a;
    // A failed Do is not filed, since the test stops at bOk. The command is deleted just on this
    // path; after filing it is left to the history, which main clears at the end.
    if (!bOk || !AddToUndoHistory(p)) {
        printf("%s: FAILED\n", pszWhat);
        delete p;
        return;
    }
    std::vector<double> undo, redo;
    // Each turn starts and ends with the edit applied, so Undo and Redo alternate from the same
    // state.
    for (int i = 0; i < NUNDO; i++) {
        a = NowMs();
        UndoLast();
        undo.push_back(NowMs() - a);
        a = NowMs();
        RedoNext();
        redo.push_back(NowMs() - a);
    }
    UndoLast();
    Report(pszWhat, msDo, undo, redo, nGoal);
}

}  // namespace

int main()
{
    char szTemp[MAX_PATH];
    GetTempPath(sizeof szTemp, szTemp);
    std::string dir = std::string(szTemp) + "molv-bench-audioeq";
    CreateDirectory(dir.c_str(), NULL);
    AUDSETWAVEFILEDIR(dir.c_str());
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    CAUDTRANSPORT::SETSAMPLERATE(RATE);
    g_pSeq = CSEQ::CREATE();
    std::string wav = WriteStereoWave(dir + "\\ten.wav");
    CAUDEVENT* pLeft = CAUDEVENT::CREATE();
    CAUDEVENT* pRight = CAUDEVENT::CREATE();
    // The left event does the import and hands the second channel to pRight.
    if (wav.empty() || !pLeft->IMPORTRIFFWAVE(wav.c_str(), pRight, 0)) {
        printf("the 10-minute file could not be imported\n");
        return 1;
    }
    DeleteFile(wav.c_str());
    CAudSelection sel(g_pSeq);
    CAUDEVENT* pAud[2] = { pLeft, pRight };
    // One clip on each of tracks 0 and 1, with its event 0 selected. The same selection object
    // serves all the commands below.
    for (int n = 0; n < 2; n++) {
        CTRACK* pTrack = CTRACK::CREATE(g_pSeq, n);
        CSTREAM* pClip = CSTREAM::CREATE(pTrack);
        pClip->APPEND(CEVENT(pAud[n]));
        sel.pEvents->AddStream(pClip, NULL);
        sel.pEvents->SelectRange(pClip, 0);
    }

    // Bands alternate between 6 and -6, so none is left at zero. The cast turns -6 into 65530
    // before it is stored.
    for (int i = 0; i < GEQ_BANDS; i++) g_aGraphEqFields[i].lValue = (WORD)(i % 2 ? -6 : 6);
    Bench<CGraphicEqCmd>("Graphic EQ", &sel, 2000);
    g_aParamEqFields[PEQ_TYPE].lValue = 2;
    Bench<CParamEqCmd>("Parametric EQ", &sel, 2000);
    for (int bSplit : { 0, 1 }) {
        // the stock gate, with and without Split Events
        g_aRemSilenceFields[RS_OPEN].lValue = 3;
        g_aRemSilenceFields[RS_CLOSE].lValue = 1;
        g_aRemSilenceFields[RS_ATTACK].lValue = 5;
        g_aRemSilenceFields[RS_HOLD].lValue = 50;
        g_aRemSilenceFields[RS_RELEASE].lValue = 50;
        g_aRemSilenceFields[RS_GRANULARITY].lValue = 10;
        g_aRemSilenceFields[RS_SPLIT].lValue = bSplit;
        CRemoveSilenceCmd* p = new CRemoveSilenceCmd;
        BOOL b;
        // Turns the fields set above into the gate, so it must follow them and come before Do. The
        // split flag passes through b because the command keeps it as a WORD.
        RemSilenceFieldsToGate(&p->gate, &b);
        p->bSplit = (WORD)b;
        double a = NowMs();
        BOOL bOk = p->Do(&sel);
        double msDo = NowMs() - a;
        // Counted after Do and before any Undo, so the figure shows what the command leaves. The
        // two tracks start with one event each, 2 in all.
        int nEvents = 0;
        for (int n = 0; n < 2; n++) nEvents += LookupTrack(n, g_pSeq)->m_streams.GETAT(0)->GETCOUNT();
        printf("(Remove Silence%s leaves %d audio events)\n", bSplit ? " with Split Events" : "", nEvents);
        if (!bOk || !AddToUndoHistory(p)) {
            printf("Remove Silence: FAILED\n");
            delete p;
            // A failure ends this pass alone; the other split setting is still tried.
            continue;
        }
        std::vector<double> undo, redo;
        for (int i = 0; i < NUNDO; i++) {
            a = NowMs();
            UndoLast();
            undo.push_back(NowMs() - a);
            a = NowMs();
            RedoNext();
            redo.push_back(NowMs() - a);
        }
        // Brings back the two whole events, so the split pass starts from the same audio as the
        // first.
        UndoLast();
        Report(bSplit ? "Remove Silence, split" : "Remove Silence", msDo, undo, redo, 1000);
    }
    // The history is emptied before the song is destroyed, so no filed command outlives the events
    // it edited.
    ClearUndoHistory();
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = nullptr;
    SEQSETAUDIOHOOKS(NULL);
    AUDSETWAVEFILEDIR(NULL);
    return 0;
}
