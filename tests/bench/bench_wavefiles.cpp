// The wave file commands' speed under Wine: the import and the export of 10
// minutes of stereo 44.1 kHz audio (goal: under 1.5 s each), and the save and
// load of a bundle with 30 minutes of audio against copying the same bytes
// (goal: within 2x). Reports the median of the runs in milliseconds, and for
// the bundle each run and the time of each step.
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "winclock.h"
#include "../libs/tarvek_testutil.h"
#include "audio/files/bundle.h"
#include "audio/files/insertwave.h"
#include "audio/cmds/extracttiming.h"
#include "core/song.h"
#include "shell/viewbase/viewproto.h"

enum { RATE = 44100, NRUNS = 3, NBUNDLERUNS = 5 };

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

// the engine's block files the runs leave (hundreds of megabytes each)
static void ClearWaveDir(const std::string& sDir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((sDir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((sDir + "\\" + fd.cFileName).c_str());
    while (FindNextFileA(h, &fd));
    FindClose(h);
}

// Under Wine on a display without a window manager, hiding a managed window
// (the progress display at the end of a save) waits two seconds for a manager
// that never answers. The tests' prefix makes windows unmanaged; this program
// does so for itself: the setting counts from the process's start, so a first
// run sets it and runs itself again. TRUE when this process has it.
static BOOL UnmanagedWindows(int* pnExit)
{
    const char* pszKey = "Software\\Wine\\AppDefaults\\bench_wavefiles.exe\\X11 Driver";
    char sz[8] = "";
    DWORD cb = sizeof sz;
    HKEY hKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, pszKey, 0, KEY_QUERY_VALUE, &hKey) == ERROR_SUCCESS) {
        RegQueryValueExA(hKey, "Managed", NULL, NULL, (BYTE*)sz, &cb);
        RegCloseKey(hKey);
    }
    if (!lstrcmpiA(sz, "N")) return TRUE;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, pszKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &hKey, NULL) != ERROR_SUCCESS)
        return TRUE;
    RegSetValueExA(hKey, "Managed", 0, REG_SZ, (const BYTE*)"N", 2);
    RegCloseKey(hKey);
    char szExe[MAX_PATH];
    GetModuleFileNameA(NULL, szExe, sizeof szExe);
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(szExe, NULL, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return TRUE;
    DWORD dwExit = 1;
    if (WaitForSingleObject(pi.hProcess, 250000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi.hProcess, &dwExit);
    } else {
        printf("the benchmark did not end in time\n");
        TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    *pnExit = (int)dwExit;
    return FALSE;
}

static void PrintRuns(const char* pszWhat, const std::vector<double>& v)
{
    printf("  %-12s median %5.0f ms, range %5.0f-%5.0f:", pszWhat, Median(v), *std::min_element(v.begin(), v.end()),
           *std::max_element(v.begin(), v.end()));
    for (double d : v) printf(" %.0f", d);
    printf("\n");
}

int main()
{
    int nExit = 0;
    if (!UnmanagedWindows(&nExit)) return nExit;
    std::string sDir = TempPath("molvbench_wave");
    CreateDirectoryA(sDir.c_str(), NULL);
    ClearWaveDir(sDir);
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
    for (int r = 0; r < NBUNDLERUNS; r++) {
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
    PrintRuns("save", aSave);
    PrintRuns("load", aLoad);
    PrintRuns("copy", aCopy);

    // where the time goes: the steps SaveBundle and LoadBundle take, one by one
    std::vector<double> aForm, aChunk, aEnd, aPreload, aSong;
    for (int r = 0; r < NBUNDLERUNS; r++) {
        double t0 = NowMs();
        short bCancelled = 0;
        if (!CAUDDATACOMPACTOR::CREATEBUNDLE(sBun.c_str()) || !WriteAllAudio(g_pSeq, &bCancelled) || bCancelled) {
            printf("bundle form failed\n");
            return 1;
        }
        double t1 = NowMs();
        BYTE abImage[] = { 'n', 'o', ' ', 's', 'o', 'n', 'g' };
        if (!WriteBundleSongChunk(sizeof abImage, abImage, sBun.c_str())) { printf("song chunk failed\n"); return 1; }
        double t2 = NowMs();
        if (!CAUDDATACOMPACTOR::ENDBUNDLE()) { printf("bundle end failed\n"); return 1; }
        double t3 = NowMs();
        aForm.push_back(t1 - t0);
        aChunk.push_back(t2 - t1);
        aEnd.push_back(t3 - t2);
    }
    if (SaveBundle(g_pSeq, sBun.c_str()) != 1) { printf("bundle save failed\n"); return 1; }
    for (int r = 0; r < NBUNDLERUNS; r++) {
        double t0 = NowMs();
        if (!CAUDARCHIVE::PRELOADBUNDLE(sBun.c_str())) { printf("bundle preload failed\n"); return 1; }
        double t1 = NowMs();
        HGLOBAL h;
        LONG lSize;
        if (!ReadBundleSongChunk(sBun.c_str(), &h, &lSize)) { printf("song chunk read failed\n"); return 1; }
        GlobalFree(h);
        double t2 = NowMs();
        aPreload.push_back(t1 - t0);
        aSong.push_back(t2 - t1);
    }
    // the same song as it is just after opening its work file: its audio still
    // on the disk, in the engine's block files
    std::vector<BYTE> work = SaveSong(g_pSeq, SEQFMT_WORK);
    CSEQ::DESTROY(g_pSeq);
    CAUDARCHIVE::PRELOADBUNDLE((sCopy + ".none").c_str());     // lets go of the last bundle's audio
    std::vector<double> aSaveCold;
    for (int r = 0; r < NBUNDLERUNS; r++) {
        g_pSeq = CSEQ::CREATE();
        if (LoadSong(g_pSeq, work) != SEQRES_SUCCESS) { printf("work file load failed\n"); return 1; }
        g_nChanges = 0;
        double t0 = NowMs();
        if (SaveBundle(g_pSeq, sBun.c_str()) != 1) { printf("bundle save failed\n"); return 1; }
        aSaveCold.push_back(NowMs() - t0);
        CSEQ::DESTROY(g_pSeq);
    }
    g_pSeq = CSEQ::CREATE();
    if (LoadSong(g_pSeq, work) != SEQRES_SUCCESS) { printf("work file load failed\n"); return 1; }
    g_nChanges = 0;
    printf("the steps:\n");
    PrintRuns("save, opened", aSaveCold);
    PrintRuns("save: form", aForm);
    PrintRuns("song chunk", aChunk);
    PrintRuns("old file", aEnd);
    PrintRuns("load: audio", aPreload);
    PrintRuns("song chunk", aSong);
    DeleteFileA(sIn.c_str());
    DeleteFileA(sOut.c_str());
    DeleteFileA(sBun.c_str());
    DeleteFileA(sCopy.c_str());
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = NULL;
    ClearWaveDir(sDir);
    return 0;
}
