// The Audio view's speed: 16 tracks of 10-minute stereo audio (a stereo file
// imported into its two channels, each track an audio event of its own), a
// full repaint at the widest and the narrowest zoom, and one scroll step at
// each (the whole song fits at the widest: nothing to scroll). A Win32
// program run under Wine by `make bench`; reports the median and the worst of
// the runs in milliseconds (goal: under 16 for each). The full repaint
// includes the buttons and scroll bars that Wine draws.
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "orvaud.h"
#include "winclock.h"
#include "benchaudio.h"
#include "core/song.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/viewproto.h"
#include "app/frame/frame.h"
#include "app/controlbar/controlbar.h"
#include "audio/view/audioview.h"

namespace {

enum { NTRACKS = 16, NRUNS = 60 };
const LONG RATE = 44100, TEN_MIN = RATE * 600;

BOOL WriteStereoWave(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return FALSE;
    DWORD cbData = (DWORD)TEN_MIN * 4, cb = 36 + cbData, rate = RATE, bps = RATE * 4, sixteen = 16;
    WORD fmt[] = { 1, 2 }, tail[] = { 4, 16 };
    fwrite("RIFF", 1, 4, f); fwrite(&cb, 4, 1, f); fwrite("WAVEfmt ", 1, 8, f); fwrite(&sixteen, 4, 1, f);
    fwrite(fmt, 2, 2, f); fwrite(&rate, 4, 1, f); fwrite(&bps, 4, 1, f); fwrite(tail, 2, 2, f);
    fwrite("data", 1, 4, f); fwrite(&cbData, 4, 1, f);
    std::vector<short> buf(2 * 65536);
    unsigned seed = 7;
    for (LONG done = 0; done < TEN_MIN;) {
        LONG n = std::min<LONG>(65536, TEN_MIN - done);
        for (LONG i = 0; i < n; i++) {
            seed = seed * 1103515245u + 12345u;
            buf[2 * i] = (short)(((int)(seed >> 16) & 0x7FFF) - 16384);
            buf[2 * i + 1] = (short)(buf[2 * i] / 2);
        }
        fwrite(buf.data(), 4, (size_t)n, f);
        done += n;
    }
    fclose(f);
    return TRUE;
}

// the view opens over the tracks this stand-in for the Track view hands out
void Measure(const char* pszWhat, CAudioView* p, HWND hwndView)
{
    std::vector<double> aPaint, aScroll, aClips, aRuler;
    for (int r = 0; r < NRUNS; r++) {
        double tC = NowMs();
        RedrawWindow(p->hwndClips, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        GdiFlush();
        aClips.push_back(NowMs() - tC);
        tC = NowMs();
        RedrawWindow(p->hwndRuler, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RedrawWindow(p->hwndTrackPane, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        GdiFlush();
        aRuler.push_back(NowMs() - tC);
        double t0 = NowMs();
        RedrawWindow(hwndView, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        GdiFlush();
        aPaint.push_back(NowMs() - t0);
        t0 = NowMs();
        SendMessage(hwndView, WM_HSCROLL, r % 2 ? SB_LINEUP : SB_LINEDOWN, (LPARAM)p->hwndHScroll);
        UpdateWindow(p->hwndClips);
        UpdateWindow(p->hwndRuler);
        GdiFlush();
        aScroll.push_back(NowMs() - t0);
        PumpMessages();
    }
    char sz[96];
    snprintf(sz, sizeof sz, "full repaint, %s", pszWhat);
    ReportRuns(sz, aPaint);
    snprintf(sz, sizeof sz, "one scroll step, %s", pszWhat);
    ReportRuns(sz, aScroll);
    ReportRuns("  the clips pane alone", aClips);
    ReportRuns("  the ruler and the track pane", aRuler);
}

} // namespace

int main()
{
    std::string dir;
    if (!SetUpAudioBench("benchav", NTRACKS, RATE, &dir))
        return 1;
    HINSTANCE hInst = GetModuleHandle(NULL);
    std::string wav = dir + "\\ten.wav";
    CAUDEVENT* pLeft = CAUDEVENT::CREATE();
    CAUDEVENT* pRight = CAUDEVENT::CREATE();
    if (!WriteStereoWave(wav) || !pLeft->IMPORTRIFFWAVE(wav.c_str(), pRight, 0)) {
        printf("no audio\n");
        return 1;
    }
    DeleteFile(wav.c_str());
    g_pSeq = CSEQ::CREATE();
    for (int n = 0; n < NTRACKS; n++) {
        CTRACK* t = CTRACK::CREATE(g_pSeq, n);
        CSTREAM* pClip = CSTREAM::CREATE(t);
        // each track an event of its own: a clone with its last sample cut
        CAUDEVENT* pAud = (n % 2 ? pRight : pLeft)->CREATECLONE();
        pAud->DELETE(TEN_MIN - 1 - n / 2, TEN_MIN - n / 2);
        pClip->APPEND(CEVENT(pAud));
    }
    pLeft->DESTROY();
    pRight->DESTROY();
    HWND hwndFrame = CreateFrameWindow(hInst, 0, 0, 1280, 1024, SW_SHOWNORMAL);
    if (!hwndFrame) {
        printf("no frame\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWNORMAL);
    MDICREATESTRUCT mcs = { "BenchTrackSet", "", hInst, 0, 0, 100, 100, 0, 0 };
    g_hwndTrackView = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    // every row on the pane: 16 rows of 32768 units in about 900 pixels
    GetAudioViewSettings()->nVZoomNumer = 1;
    GetAudioViewSettings()->lVZoomDenom = 600;
    if (!OpenAudioView()) {
        printf("no Audio view\n");
        return 1;
    }
    HWND hwndView = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)hwndView, 0);
    PumpMessages();
    CAudioView* p = AudioViewFromWindow(hwndView);
    RECT rc;
    GetClientRect(p->hwndClips, &rc);
    if (!IsWindowVisible(p->hwndClips)) {
        printf("the clips pane is not shown\n");
        return 1;
    }
    printf("Audio view: %d rows of 10-minute audio on a %ldx%ld pane\n", (int)p->rows.size(), rc.right, rc.bottom);
    // the widest: as far out as it goes, the whole song on the pane
    ZoomAudioView(p, FALSE, FALSE, TRUE);
    SetAudioScaleOrigin(p, FALSE, 0, FALSE);
    char sz[64];
    snprintf(sz, sizeof sz, "widest zoom (1/%lu)", (unsigned long)p->hScale.lDenom);
    Measure(sz, p, hwndView);
    ZoomAudioView(p, FALSE, TRUE, FALSE);
    ZoomAudioView(p, FALSE, TRUE, FALSE);
    snprintf(sz, sizeof sz, "zoom 1/%lu", (unsigned long)p->hScale.lDenom);
    Measure(sz, p, hwndView);
    // the narrowest: 32 pixels a sample, in the middle of the audio
    ZoomAudioView(p, FALSE, TRUE, TRUE);
    SetAudioScaleOrigin(p, FALSE, TEN_MIN / 2, FALSE);
    Measure("narrowest zoom (32/1)", p, hwndView);
    DestroyWindow(hwndFrame);
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = NULL;
    SEQSETAUDIOHOOKS(NULL);
    AUDSETWAVEFILEDIR(NULL);
    return 0;
}
