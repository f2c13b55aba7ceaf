// The wave file commands' speed under Wine: the import and the export of 10
// minutes of stereo 44.1 kHz audio (goal: under 1.5 s each), and the save and
// load of a bundle with 30 minutes of audio against copying the same bytes
// (goal: within 2x). Reports the median of the runs in milliseconds.
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "winclock.h"
#include "audio/files/bundle.h"
#include "audio/files/insertwave.h"
#include "audio/cmds/extracttiming.h"
#include "core/song.h"
#include "shell/viewbase/viewproto.h"

enum { RATE = 44100, NRUNS = 3 };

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
    DWORD cbData = (DWORD)nFrames * 4, cbRiff = 36 + cbData, dwRate = RATE, dwBytes = RATE * 4;
    WORD fmt[] = { 1, 2 };
    WORD align[] = { 4, 16 };
    fwrite("RIFF", 1, 4, f); fwrite(&cbRiff, 4, 1, f); fwrite("WAVEfmt ", 1, 8, f);
    DWORD cbFmt = 16;
    fwrite(&cbFmt, 4, 1, f); fwrite(fmt, 2, 2, f); fwrite(&dwRate, 4, 1, f); fwrite(&dwBytes, 4, 1, f);
    fwrite(align, 2, 2, f); fwrite("data", 1, 4, f); fwrite(&cbData, 4, 1, f);
    std::vector<short> block(2 * 65536);
    for (LONG i = 0; i < nFrames; i += 65536) {
        LONG n = nFrames - i < 65536 ? nFrames - i : 65536;
        for (LONG k = 0; k < n; k++) {
            block[2 * k] = (short)((i + k) * 7);
            block[2 * k + 1] = (short)((i + k) * -3);
        }
        fwrite(block.data(), 4, (size_t)n, f);
    }
    return fclose(f) == 0;
}

int main()
{
    std::string sDir = TempPath("molvbench_wave");
    CreateDirectoryA(sDir.c_str(), NULL);
    AUDSETWAVEFILEDIR(sDir.c_str());
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    CAUDTRANSPORT::SETSAMPLERATE(RATE);
    LONG n10 = 10L * 60 * RATE;
    std::string sIn = TempPath("molvbench_in.wav"), sOut = TempPath("molvbench_out.wav");
    if (!WriteStereoWave(sIn, n10)) { printf("cannot write %s\n", sIn.c_str()); return 1; }

    std::vector<double> aImport, aExport;
    for (int r = 0; r < NRUNS; r++) {
        CEVENT l(EVK_AUDIO), rt(EVK_AUDIO);
        double t0 = NowMs();
        BOOL bOk = ImportWaveInto(&l, &rt, sIn.c_str(), "in.wav");
        double t1 = NowMs();
        if (!bOk || l.GETAUDEVENT()->GETDURATION() != n10) { printf("import failed\n"); return 1; }
        CAUDTRACK left, right;
        left.ADD(l.GETAUDEVENT());
        right.ADD(rt.GETAUDEVENT());
        double t2 = NowMs();
        bOk = CAUDTRACK::EXPORTRIFFWAVE(sOut.c_str(), &left, &right, 0, n10);
        double t3 = NowMs();
        left.REMOVEALL();
        right.REMOVEALL();
        if (!bOk) { printf("export failed\n"); return 1; }
        aImport.push_back(t1 - t0);
        aExport.push_back(t3 - t2);
    }
    printf("import 10 min stereo 44.1 kHz: %.0f ms (goal < 1500)\n", Median(aImport));
    printf("export 10 min stereo 44.1 kHz: %.0f ms (goal < 1500)\n", Median(aExport));

    // Extract Timing's analysis of a 10-minute click track at 120 beats a minute:
    // the pulse finder, the steady rhythm and the tempos
    std::string sClicks = TempPath("molvbench_clicks.wav");
    {
        FILE* f = fopen(sClicks.c_str(), "wb");
        if (!f) { printf("cannot write %s\n", sClicks.c_str()); return 1; }
        DWORD cbData = (DWORD)n10 * 2, cbRiff = 36 + cbData, dwRate = RATE, dwBytes = RATE * 2, cbFmt = 16;
        WORD fmt[] = { 1, 1, 2, 16 };
        fwrite("RIFF", 1, 4, f); fwrite(&cbRiff, 4, 1, f); fwrite("WAVEfmt ", 1, 8, f); fwrite(&cbFmt, 4, 1, f);
        fwrite(fmt, 2, 2, f); fwrite(&dwRate, 4, 1, f); fwrite(&dwBytes, 4, 1, f); fwrite(fmt + 2, 2, 2, f);
        fwrite("data", 1, 4, f); fwrite(&cbData, 4, 1, f);
        std::vector<short> beat(RATE / 2, 0);
        for (int i = 0; i < 400; i++) beat[i] = (short)(i % 40 < 20 ? 16000 : -16000);
        for (LONG i = 0; i < n10; i += RATE / 2) fwrite(beat.data(), 2, beat.size(), f);
        fclose(f);
    }
    CAUDEVENT* pClicks = CAUDEVENT::CREATE();
    if (!pClicks->IMPORTRIFFWAVE(sClicks.c_str(), NULL, 0)) { printf("click import failed\n"); return 1; }
    std::vector<double> aExtract;
    int nFound = 0, nTempos = 0;
    for (int r = 0; r < NRUNS; r++) {
        CAUDTRACK track;
        track.ADD(pClicks);
        double t0 = NowMs();
        CAUDFXFINDPULSE finder(*AUDGETSTOCKPULSE(0));
        CAUDLONGARRAY pulses;
        if (!finder.APPLY(&track, 1, 0, n10) || !pulses.COPY(finder.GETPULSEPOINTS())) { printf("pulse finder failed\n"); return 1; }
        int n = pulses.GETLENGTH() / 2;
        if (n > 0) FindSteadyRhythm(&pulses[0], &n);
        std::vector<PulseTempo> tempos;
        if (n > 0) PulseTempos(&pulses[0], n, RATE, 4, 4, 0, 480, &tempos);
        double t1 = NowMs();
        track.REMOVEALL();
        aExtract.push_back(t1 - t0);
        nFound = n;
        nTempos = (int)tempos.size();
    }
    pClicks->DESTROY();
    DeleteFileA(sClicks.c_str());
    printf("Extract Timing over 10 min: %.0f ms (goal < 2000), %d pulses, %d tempo change(s)\n", Median(aExtract),
           nFound, nTempos);

    // a song of 30 minutes of audio: three 10-minute stereo imports on six tracks
    g_pSeq = CSEQ::CREATE();
    for (int i = 0; i < 3; i++) {
        CEVENT l(EVK_AUDIO), rt(EVK_AUDIO);
        if (!ImportWaveInto(&l, &rt, sIn.c_str(), "in.wav")) { printf("import failed\n"); return 1; }
        CSTREAM::CREATE(CTRACK::CREATE(g_pSeq, 2 * i), 1, FALSE, TRUE)->APPEND(l);
        CSTREAM::CREATE(CTRACK::CREATE(g_pSeq, 2 * i + 1), 1, FALSE, TRUE)->APPEND(rt);
    }
    g_nChanges = 0;
    std::string sBun = TempPath("molvbench.bun"), sCopy = TempPath("molvbench_copy.bun");
    std::vector<double> aSave, aLoad, aCopy;
    for (int r = 0; r < NRUNS; r++) {
        double t0 = NowMs();
        if (SaveBundle(g_pSeq, sBun.c_str()) != 1) { printf("bundle save failed\n"); return 1; }
        double t1 = NowMs();
        CSEQ* pLoaded = CSEQ::CREATE();
        if (!LoadBundle(pLoaded, sBun.c_str())) { printf("bundle load failed\n"); return 1; }
        double t2 = NowMs();
        CSEQ::DESTROY(pLoaded);
        double t3 = NowMs();
        CopyFileA(sBun.c_str(), sCopy.c_str(), FALSE);
        double t4 = NowMs();
        aSave.push_back(t1 - t0);
        aLoad.push_back(t2 - t1);
        aCopy.push_back(t4 - t3);
    }
    printf("bundle of 30 min audio: save %.0f ms, load %.0f ms, copying its bytes %.0f ms (goal: within 2x)\n",
           Median(aSave), Median(aLoad), Median(aCopy));
    DeleteFileA(sIn.c_str());
    DeleteFileA(sOut.c_str());
    DeleteFileA(sBun.c_str());
    DeleteFileA(sCopy.c_str());
    return 0;
}
