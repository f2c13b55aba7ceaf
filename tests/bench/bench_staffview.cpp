// The Staff view over a song of 1,000,000 notes in 24 tracks: opening the
// view in the frame (beside a child window of that size that draws nothing,
// which is what Wine itself takes), a full repaint of its 24 rows of up to 32
// measures, and one scroll step. A Win32 program run under Wine by `make bench`.
// Reports medians and the worst run in milliseconds (goal for each: under 16).
#include <windows.h>
#include <stdio.h>
#include <new>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "core/song.h"
#include "shell/helpers/musicfont.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "staff/view/staffview.h"
#include "benchstaff.h"
#include "app/frame/frame.h"
#include "app/controlbar/controlbar.h"

namespace {

enum { NTRACKS = 24, NNOTES = 1000000 / NTRACKS, NRUNS = 21 };

// as the program opens it: an MDI child of the frame, activated and shown
HWND OpenBenchView(CSEQ* pSeq, HINSTANCE hInst)
{
    CStaffView* pv = new (std::nothrow) CStaffView;
    if (!pv) return NULL;
    for (int n = 0; n < NTRACKS; n++) {
        CTRACK* t = NULL;
        pSeq->m_tracks.LOOKUP(n, &t);
        pv->m_trackDict.ADD(n, t);
    }
    FillStaffTracks(pv);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "SV.1";
    mcs.szTitle = "Staff";
    mcs.hOwner = hInst;
    mcs.cx = 1240;
    mcs.cy = 900;
    mcs.style = 0;
    mcs.lParam = (LPARAM)pv;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (hwnd) UpdateWindow(hwnd);
    return hwnd;
}

// the same for a child that draws nothing: what any window of that size costs
HWND OpenBareChild(HINSTANCE hInst)
{
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "SVBENCH.BARE";
    mcs.szTitle = "Bare";
    mcs.hOwner = hInst;
    mcs.cx = 1240;
    mcs.cy = 900;
    mcs.style = 0;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (hwnd) UpdateWindow(hwnd);
    return hwnd;
}

void Report(const char* psz, const std::vector<double>& v)
{
    printf("%s: median %.2f ms, worst %.2f ms (goal < 16)\n", psz, Median(v), *std::max_element(v.begin(), v.end()));
}

} // namespace

int main()
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    SetIniFile(szDir, "SVBENCH.INI");
    HINSTANCE hInst = GetModuleHandle(NULL);
    MusicFontResult res;
    if (!InstallMusicFont(hInst, &res)) return 1;
    if (!CreateFonts()) return 1;
    struct { LPCSTR psz; WNDPROC pfn; int cb; } a[] = {
        { "SV.1", StaffViewWndProc, (int)sizeof(LONG_PTR) }, { "SV.2", StaffPaneWndProc, 0 },
        { "SV.3", StaffRulerWndProc, 0 }, { "SVBENCH.BARE", DefMDIChildProc, 0 },
    };
    for (auto& c : a) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = c.pfn;
        wc.hInstance = hInst;
        wc.cbWndExtra = c.cb;
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = c.psz;
        if (!RegisterClass(&wc)) return 1;
    }
    CSEQ* pSeq = MakeStaffBenchSong(NTRACKS, NNOTES);
    pSeq->SETNOW(240L * NNOTES / 3);
    if (!RegisterFrameClass(hInst) || !RegisterControlClasses(hInst) || !RegisterControlBarClass(hInst)) {
        printf("no frame classes\n");
        return 1;
    }
    InitColors();
    HWND hwndFrame = CreateFrameWindow(hInst, 0, 0, 1280, 1024, SW_SHOWNORMAL);
    if (!hwndFrame) {
        printf("no frame\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWNORMAL);
    PumpMessages();
    std::vector<double> open, bare, paint, scroll;
    HWND hwnd = NULL;
    for (int r = 0; r < 7; r++) {
        double t0 = NowMs();
        HWND hwndBare = OpenBareChild(hInst);
        GdiFlush();
        bare.push_back(NowMs() - t0);
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndBare, 0);
        if (hwnd) SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        PumpMessages();
        t0 = NowMs();
        hwnd = OpenBenchView(pSeq, hInst);
        GdiFlush();
        open.push_back(NowMs() - t0);
        if (!hwnd) {
            printf("no Staff view\n");
            return 2;
        }
    }
    PumpMessages();
    UpdateWindow(hwnd);
    CStaffView* pv = (CStaffView*)GetWindowLongPtr(hwnd, 0);
    HWND hp = pv->m_hwndPane;
    for (int r = 0; r < NRUNS; r++) {
        double t0 = NowMs();
        InvalidateRect(hp, NULL, TRUE);
        UpdateWindow(hp);
        GdiFlush();
        paint.push_back(NowMs() - t0);
    }
    for (int r = 0; r < NRUNS; r++) {
        double t0 = NowMs();
        SendMessage(hwnd, WM_HSCROLL, r % 2 ? SB_LINELEFT : SB_LINERIGHT, 0);
        UpdateWindow(hp);
        GdiFlush();
        scroll.push_back(NowMs() - t0);
    }
    // the share of the layout in a scroll step
    std::vector<double> build;
    int nMeasure = 1, nBeat, nTick;
    pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &nMeasure, &nBeat, &nTick);
    for (int r = 0; r < NRUNS; r++) {
        double t0 = NowMs();
        BuildStaffLayout(pv, -1, nMeasure + r % 2, 1280);
        build.push_back(NowMs() - t0);
    }
    // the share of the fonts and their glyph metrics in opening
    std::vector<double> fonts;
    for (int r = 0; r < 5; r++) {
        CStaffView tmp;
        double t0 = NowMs();
        CreateStaffFonts(&tmp, hwnd);
        fonts.push_back(NowMs() - t0);
    }
    printf("Staff view over %d notes, %d rows, %d measures laid out\n", NTRACKS * NNOTES, pv->m_nRowCount,
           pv->m_nLastSlot);
    Report("opening the view in the frame", open);
    Report("  a child window of that size that draws nothing", bare);
    Report("  of which the fonts and glyph metrics", fonts);
    Report("full repaint of the pane", paint);
    Report("one scroll step (layout and repaint)", scroll);
    Report("  of which the layout alone", build);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    PumpMessages();
    DestroyWindow(hwndFrame);       // the frame closes the song
    return 0;
}
