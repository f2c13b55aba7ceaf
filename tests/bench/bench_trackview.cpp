// The Track view's speed on a song of 256 tracks and 1,000,000 events: a full
// repaint of the view showing every track it can, and one scroll step by a
// row. A Win32 program run under Wine by `make bench`; reports the median and
// the worst of the runs in milliseconds (goal: a median under 16 for each).
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>
#include "tarvek.h"
#include "benchsong.h"
#include "winclock.h"
#include "core/song.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "app/controlbar/controlbar.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "songviews/track/trackview.h"

namespace {

enum { NTRACKS = 256, NEVENTS = 1000000, NRUNS = 60 };

} // namespace

// The song is built before the frame and the view are opened, so the view opens on all 256 tracks.
// Each timed step ends in GdiFlush, because GDI batches drawing calls and without it the clock
// could stop before the batch was carried out.
int main()
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    // the settings a run leaves behind would change the next one's picture
    DeleteFile((std::string(szDir) + "BENCHTV.INI").c_str());
    SetIniFile(szDir, "BENCHTV.INI");
    HINSTANCE hInst = GetModuleHandle(NULL);
    // The window classes must exist before the frame or the view creates windows of them. The
    // chain stops at the first step that fails.
    if (!CreateFonts() || !RegisterFrameClass(hInst) || !RegisterControlClasses(hInst) || !RegisterControlBarClass(hInst)
        || !RegisterChkBitClass(hInst) || !RegisterTrackViewClasses(hInst)) {
        printf("set-up failed\n");
        return 1;
    }
    g_pSeq = CSEQ::CREATE();
    for (int n = 0; n < NTRACKS; n++) {
        CTRACK* t = CTRACK::CREATE(g_pSeq, n);
        char sz[32];
        wsprintf(sz, "Track %d", n + 1);
        t->SETNAME(sz);
        // Channels run 0 to 15 and patches 0 to 127, so track index 200 gets channel 8 and patch
        // 72.
        t->SETCHAN(n % 16);
        t->SETPATCH(n % 128);
        t->SETVOLUME(100);
        // 1,000,000 / 256 is 3906 with 64 left over: the first 64 tracks get 3907 events and the
        // others 3906, which adds up to NEVENTS exactly.
        AddBenchClip(t, NEVENTS / NTRACKS + (n < NEVENTS % NTRACKS ? 1 : 0));
    }
    HWND hwndFrame = CreateFrameWindow(hInst, 0, 0, 1280, 1024, SW_SHOWNORMAL);
    if (!hwndFrame || !OpenTrackView()) {
        printf("no frame or Track view\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWNORMAL);
    SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)g_hwndTrackView, 0);
    // Handles the messages that showing and maximizing posted, so their work does not fall into
    // the first timed run.
    PumpMessages();
    CTrackView* pView = g_pTrackView;
    printf("Track view: %d of %d tracks shown, %d events\n",
           TrackViewPageRows(pView, GetClientHeight(pView->m_hwndSheet)), NTRACKS, NEVENTS);
    std::vector<double> aPaint, aScroll, aSheet, aClips;
    for (int r = 0; r < NRUNS; r++) {
        double tS = NowMs();
        // RDW_UPDATENOW has the window painted before the call returns; invalidating alone would
        // leave the painting to a later message, outside the clock.
        RedrawWindow(pView->m_hwndSheet, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        GdiFlush();
        aSheet.push_back(NowMs() - tS);
        tS = NowMs();
        RedrawWindow(pView->m_hwndClips, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        GdiFlush();
        aClips.push_back(NowMs() - tS);
        double t0 = NowMs();
        RedrawWindow(g_hwndTrackView, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        GdiFlush();
        aPaint.push_back(NowMs() - t0);
        t0 = NowMs();
        // Even runs scroll down a row and odd runs back up, so the view stays near the top and
        // doesn't run into the end of the list. UpdateWindow then paints at once what the step
        // invalidated.
        SendMessage(g_hwndTrackView, WM_VSCROLL, r % 2 ? SB_LINEUP : SB_LINEDOWN, (LPARAM)pView->m_hwndVScroll);
        UpdateWindow(pView->m_hwndSheet);
        UpdateWindow(pView->m_hwndClips);
        GdiFlush();
        aScroll.push_back(NowMs() - t0);
        PumpMessages();
    }
    ReportRuns("full repaint of the Track view", aPaint);
    ReportRuns("one scroll step (a row)", aScroll);
    ReportRuns("  the track sheet alone", aSheet);
    ReportRuns("  the clips pane alone", aClips);
    std::vector<double> aBars;
    for (int r = 0; r < NRUNS; r++) {
        double t = NowMs();
        RedrawWindow(pView->m_hwndHScroll, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RedrawWindow(pView->m_hwndVScroll, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        GdiFlush();
        aBars.push_back(NowMs() - t);
    }
    ReportRuns("  the two scroll bars", aBars);
    // the clips pane: clips with their event miniatures at three zooms, a time step, the Now line
    pView->m_bDrawClipContents = 1;
    for (int nZoom : { 1, 4, 20 }) {
        // The field is set directly, and the full invalidation below makes the pane redraw
        // everything at the new zoom.
        pView->m_nZoomX = (WORD)nZoom;
        std::vector<double> v;
        for (int r = 0; r < NRUNS; r++) {
            double t = NowMs();
            RedrawWindow(pView->m_hwndClips, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
            GdiFlush();
            v.push_back(NowMs() - t);
        }
        char sz[64];
        wsprintf(sz, "clips pane repaint, contents, zoom %d", nZoom);
        ReportRuns(sz, v);
    }
    // The loop above ends at zoom 20; the scroll and Now line timings use the middle zoom, still
    // with clip contents drawn.
    pView->m_nZoomX = 4;
    std::vector<double> aHScroll, aNow;
    for (int r = 0; r < NRUNS; r++) {
        double t = NowMs();
        SendMessage(g_hwndTrackView, WM_HSCROLL, r % 2 ? SB_LINELEFT : SB_LINERIGHT, (LPARAM)pView->m_hwndHScroll);
        UpdateWindow(pView->m_hwndClips);
        GdiFlush();
        aHScroll.push_back(NowMs() - t);
        PumpMessages();
    }
    ReportRuns("clips pane: one horizontal scroll step", aHScroll);
    for (int r = 0; r < NRUNS; r++) {
        // The line moves on by a quarter of the timebase per run and starts over after 40: at a
        // timebase of 480, run 0 gives the origin + 120, run 39 the origin + 4800, run 40 the
        // origin + 120 again. No two runs in a row share a position, so each call has a move to
        // make.
        LONG lNow = pView->m_lTimeOrigin + (r % 40 + 1) * g_pSeq->m_nTimebase / 4;
        double t = NowMs();
        ClipsPaneSetNow(pView, lNow);
        GdiFlush();
        aNow.push_back(NowMs() - t);
    }
    ReportRuns("clips pane: the Now line's move", aNow);
    DestroyWindow(hwndFrame);
    return 0;
}
