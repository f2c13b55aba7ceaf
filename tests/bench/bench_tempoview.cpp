// The Tempo view's speed over 10,000 tempo changes: a full repaint of its
// panes and one horizontal scroll step with its repaint, at the widest and the
// narrowest zoom. A Win32 program run under Wine by `make bench`; reports the
// median and the worst of the runs in milliseconds (goal: each under 16).
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "core/song.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "app/frame/frame.h"
#include "mapviews/tempoview.h"
#include "mapviews/mapclasses.h"

namespace {

enum { NTEMPOS = 10000, NRUNS = 30 };

void Run(CTempoView* p, int nZoom, const char* pszWhat)
{
    p->m_nZoom = (short)nZoom;
    p->m_lLeft = 0;
    std::vector<double> aPaint, aStep;
    for (int r = 0; r < NRUNS; r++) {
        double t = NowMs();
        RedrawWindow(p->m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        GdiFlush();
        aPaint.push_back(NowMs() - t);
        t = NowMs();
        SendMessage(p->m_hwnd, WM_HSCROLL, SB_PAGEDOWN, 0);
        UpdateWindow(p->m_hwnd);
        RedrawWindow(p->m_hwnd, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
        GdiFlush();
        aStep.push_back(NowMs() - t);
        PumpMessages();
    }
    printf("%s (zoom %d%%)\n", pszWhat, nZoom);
    ReportRuns("  a full repaint", aPaint);
    ReportRuns("  one scroll step", aStep);
}

} // namespace

int main()
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    DeleteFile((std::string(szDir) + "BENCHTEMPO.INI").c_str());
    SetIniFile(szDir, "BENCHTEMPO.INI");
    HINSTANCE hInst = GetModuleHandle(NULL);
    if (!CreateFonts() || !RegisterFrameClass(hInst) || !RegisterControlClasses(hInst)
        || !RegisterTempoViewClasses(hInst)) {
        printf("set-up failed\n");
        return 1;
    }
    LoadColorAssignments();
    InitColors();
    g_pSeq = CSEQ::CREATE();
    // a change every sixteenth note, wandering between 60.00 and 180.00
    for (int i = 1; i <= NTEMPOS; i++) {
        CTEMPO t = { (LONG)i * 30, (WORD)(6000 + (i * 37) % 12000) };
        g_pSeq->m_pTempoMap->ADD(t);
    }
    HWND hwndFrame = CreateFrameWindow(hInst, 0, 0, 1280, 1024, SW_SHOWNORMAL);
    if (!hwndFrame) {
        printf("no frame\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWNORMAL);
    PumpMessages();
    if (!OpenTempoView()) {
        printf("no view\n");
        return 1;
    }
    ShowWindow(GetTempoViewWnd(), SW_MAXIMIZE);
    PumpMessages();
    CTempoView* p = GetTempoView();
    printf("%d tempo changes\n", g_pSeq->m_pTempoMap->GETCOUNT());
    Run(p, 10, "Narrowest zoom");
    Run(p, 100, "Widest zoom");
    DestroyWindow(hwndFrame);
    return 0;
}
