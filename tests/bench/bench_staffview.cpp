// The Staff view over a song of 1,000,000 notes in 24 tracks: opening the
// view in the frame (beside a child window of that size that draws nothing,
// which is what Wine itself takes, and one holding the view's own set of
// child windows, which is what that set takes before the view draws), a full
// repaint of its 24 rows of up to 32 measures, and one scroll step. A Win32 program run under Wine by `make bench`.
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

// the view's own child windows, as they are after opening
struct ChildSpec {
    char szClass[64];
    char szText[64];
    DWORD dwStyle, dwExStyle;
    RECT rc;
    int id;
};

std::vector<ChildSpec> ChildrenOf(HWND hwnd)
{
    std::vector<ChildSpec> v;
    for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        ChildSpec c = {};
        GetClassName(h, c.szClass, sizeof c.szClass);
        GetWindowText(h, c.szText, sizeof c.szText);
        c.dwStyle = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
        c.dwExStyle = (DWORD)GetWindowLongPtr(h, GWL_EXSTYLE);
        GetWindowRect(h, &c.rc);
        MapWindowPoints(NULL, hwnd, (POINT*)&c.rc, 2);
        c.id = GetDlgCtrlID(h);
        v.push_back(c);
    }
    return v;
}

// the windows the bare child makes while it is created, as the view makes its own
const std::vector<ChildSpec>* s_pKids = nullptr;

LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE && s_pKids) {
        HINSTANCE hInst = GetModuleHandle(NULL);
        for (const ChildSpec& c : *s_pKids) {
            BOOL bOwn = !strncmp(c.szClass, "SV.", 3);
            CreateWindowEx(c.dwExStyle, bOwn ? "SVBENCH.QUIET" : c.szClass, c.szText, c.dwStyle, c.rc.left,
                           c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top, hwnd, (HMENU)(INT_PTR)c.id,
                           hInst, NULL);
        }
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// the same for a child that draws nothing: what any window of that size
// costs; with the view's own child windows (the same classes, styles and
// places, made while it is created, the pane and ruler drawing nothing), what
// that window set costs before the view draws
HWND OpenBareChild(HINSTANCE hInst, const std::vector<ChildSpec>& kids = {})
{
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "SVBENCH.BARE";
    mcs.szTitle = "Bare";
    mcs.hOwner = hInst;
    mcs.cx = 1240;
    mcs.cy = 900;
    mcs.style = 0;
    s_pKids = &kids;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    s_pKids = nullptr;
    if (hwnd) UpdateWindow(hwnd);
    return hwnd;
}

LRESULT CALLBACK QuietProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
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
        { "SV.3", StaffRulerWndProc, 0 }, { "SVBENCH.BARE", BareProc, 0 },
        { "SVBENCH.QUIET", QuietProc, 0 },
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
    // the floor: the same window set in a child that draws nothing
    std::vector<ChildSpec> kids = ChildrenOf(hwnd);
    std::vector<double> floor;
    for (int r = 0; r < 7; r++) {
        double t0 = NowMs();
        HWND h = OpenBareChild(hInst, kids);
        GdiFlush();
        floor.push_back(NowMs() - t0);
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)h, 0);
        PumpMessages();
    }
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwnd, 0);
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
    char szFloor[128];
    snprintf(szFloor, sizeof szFloor, "  the same with the view's %d child windows, its pane and ruler drawing nothing", (int)kids.size());
    Report(szFloor, floor);
    Report("  of which the fonts and glyph metrics", fonts);
    Report("full repaint of the pane", paint);
    Report("one scroll step (layout and repaint)", scroll);
    Report("  of which the layout alone", build);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    PumpMessages();
    DestroyWindow(hwndFrame);       // the frame closes the song
    return 0;
}
