// The Controllers and Lyrics views over a track of 1,000,000 events: a full
// repaint and a scroll step with its repaint. The Controllers view shows
// 1,000,000 volume changes; the Lyrics view a track of 1,000 notes with their
// syllables among 998,000 controller events (the most its text field holds is
// 8,191 characters). A Win32 program run under Wine by `make bench`; reports
// the median and the worst of the runs in milliseconds (goal: each under 16).
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "core/song.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "app/controlbar/controlbar.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "songviews/controllers/controllers.h"
#include "songviews/lyrics/lyricsview.h"

namespace {

enum { NEVENTS = 1000000, NRUNS = 30 };

HWND OpenView(const char* pszClass, CTRACK* pTrack)
{
    MDICREATESTRUCT mcs = {};
    mcs.szClass = pszClass;
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.cx = 1000;
    mcs.cy = 700;
    mcs.lParam = (LPARAM)pTrack;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (hwnd) {
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwnd, 0);
        PumpMessages();
        UpdateWindow(hwnd);
    }
    return hwnd;
}

double Repaint(HWND hwnd)
{
    double t = NowMs();
    RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    return NowMs() - t;
}

// one scroll message and the repaint it leaves
double Scroll(HWND hwndTo, UINT msg, WPARAM wParam, LPARAM lParam, HWND hwndShown)
{
    double t = NowMs();
    SendMessage(hwndTo, msg, wParam, lParam);
    RedrawWindow(hwndShown, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    return NowMs() - t;
}

} // namespace

int main()
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    DeleteFile((std::string(szDir) + "BENCHCL.INI").c_str());
    SetIniFile(szDir, "BENCHCL.INI");
    HINSTANCE hInst = GetModuleHandle(NULL);
    BOOL abOk[] = { CreateFonts(), RegisterFrameClass(hInst), RegisterControlClasses(hInst),
                    RegisterControlBarClass(hInst) };
    for (size_t i = 0; i < sizeof abOk / sizeof abOk[0]; i++)
        if (!abOk[i]) {
            printf("set-up step %d failed\n", (int)i);
            return 1;
        }
    // the views' classes, unless the kit made them already
    WNDCLASS wcHave;
    if (!GetClassInfo(hInst, "CV.1", &wcHave) && !RegisterControllersClasses(hInst)) {
        printf("no Controllers classes\n");
        return 1;
    }
    if (!GetClassInfo(hInst, "LV.1", &wcHave) && !RegisterLyricsClass(hInst)) {
        printf("no Lyrics class\n");
        return 1;
    }
    LoadColorAssignments();
    InitColors();
    g_pSeq = CSEQ::CREATE();
    g_pSeq->m_nTimebase = 480;
    CTRACK* pCtrl = CTRACK::CREATE(g_pSeq, 0);
    pCtrl->SETCHAN(0);
    CSTREAM* c = CSTREAM::CREATE(pCtrl);
    c->RESERVE(NEVENTS);
    for (int i = 0; i < NEVENTS; i++) {
        CEVENT e(0xB0);
        e.SETTIME((LONG)i * 4);
        e.m_bData1 = 7;
        e.m_bData2 = (BYTE)(i % 128);
        c->APPENDRAW(std::move(e));
    }
    CTRACK* pLyr = CTRACK::CREATE(g_pSeq, 1);
    CSTREAM* l = CSTREAM::CREATE(pLyr);
    l->RESERVE(NEVENTS);
    // 1,000 notes, each with its syllable, among 998,000 other events: the
    // view reads the whole track, its text still fits the field (every note
    // without a syllable would take a place of its own in the text)
    for (int i = 0; i < NEVENTS - 2000; i++) {
        CEVENT e(0xB0);
        e.SETTIME((LONG)i * 4);
        e.m_bData1 = 1;
        e.m_bData2 = (BYTE)(i % 128);
        l->APPENDRAW(std::move(e));
        if (i % 998 == 0 && i / 998 < 1000) {
            int k = i / 998;
            CEVENT n(EVK_NOTE);
            n.SETTIME((LONG)i * 4);
            n.SETKEY(60 + k % 12);
            n.SETVELOCITY(90);
            n.SETDURATION(50);
            l->APPENDRAW(std::move(n));
            CEVENT y(EVK_LYRIC, k % 8 == 7 ? "la\n" : "la-");
            y.SETTIME((LONG)i * 4);
            l->APPENDRAW(std::move(y));
        }
    }
    HWND hwndFrame = CreateFrameWindow(hInst, 0, 0, 1280, 1024, SW_SHOWNORMAL);
    if (!hwndFrame) {
        printf("no frame\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWNORMAL);
    PumpMessages();

    g_pSeq->SETNOW(NEVENTS * 2);
    double t = NowMs();
    HWND hwnd = OpenView("CV.1", pCtrl);
    double dOpen = NowMs() - t;
    CControllersView* pView = hwnd ? ControllersViewFromHwnd(hwnd) : NULL;
    if (!pView) {
        printf("no Controllers view\n");
        return 1;
    }
    SetControllerKind(pView, 7);
    PumpMessages();
    std::vector<double> aPaint, aStep, aPage;
    for (int r = 0; r < NRUNS; r++) aPaint.push_back(Repaint(hwnd));
    HWND hwndH = GetDlgItem(hwnd, CV_ID_HSCROLL);
    for (int r = 0; r < NRUNS; r++) {
        aStep.push_back(Scroll(hwnd, WM_HSCROLL, MAKEWPARAM(r % 2 ? SB_LINEUP : SB_LINEDOWN, 0), (LPARAM)hwndH, hwnd));
        aPage.push_back(Scroll(hwnd, WM_HSCROLL, MAKEWPARAM(r % 2 ? SB_PAGEUP : SB_PAGEDOWN, 0), (LPARAM)hwndH, hwnd));
    }
    printf("Controllers view over %d events: opened in %.1f ms\n", NEVENTS, dOpen);
    ReportRuns("  a full repaint", aPaint);
    ReportRuns("  a scroll step", aStep);
    ReportRuns("  a page scroll", aPage);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    PumpMessages();

    t = NowMs();
    hwnd = OpenView("LV.1", pLyr);
    dOpen = NowMs() - t;
    CLyricsView* pLyrics = hwnd ? LyricsViewFromHwnd(hwnd) : NULL;
    if (!pLyrics) {
        printf("no Lyrics view\n");
        return 1;
    }
    aPaint.clear();
    aStep.clear();
    aPage.clear();
    for (int r = 0; r < NRUNS; r++) aPaint.push_back(Repaint(hwnd));
    HWND hwndEdit = pLyrics->m_hwndEdit;
    for (int r = 0; r < NRUNS; r++) {
        aStep.push_back(Scroll(hwndEdit, WM_VSCROLL, MAKEWPARAM(r % 2 ? SB_LINEUP : SB_LINEDOWN, 0), 0, hwnd));
        aPage.push_back(Scroll(hwndEdit, WM_VSCROLL, MAKEWPARAM(r % 2 ? SB_PAGEUP : SB_PAGEDOWN, 0), 0, hwnd));
    }
    int cchShown = GetWindowTextLength(hwndEdit);
    printf("Lyrics view over %d events (%d syllables): opened in %.1f ms, %d characters shown%s\n", NEVENTS,
           1000, dOpen, cchShown, cchShown ? "" : " (AN EMPTY FIELD: the scroll figures scroll nothing)");
    ReportRuns("  a full repaint", aPaint);
    ReportRuns("  a scroll step", aStep);
    ReportRuns("  a page scroll", aPage);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    PumpMessages();
    DestroyWindow(hwndFrame);
    return 0;
}
