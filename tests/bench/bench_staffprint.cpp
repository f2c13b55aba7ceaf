// Printing a Staff view of a 200-measure, 4-staff score with lyrics, chords
// and dynamics: the whole job to the default printer, timed to the last page
// (goal: under 5 s), and the print preview's page turn, the next page laid out
// and drawn into a window at the preview's mapping (goal: under 100 ms).
// A Win32 program run under Wine by `make bench`; it needs a printer (the
// tests' queue, scripts/printq.sh, with CUPS_SERVER set) and says so without one.
#include <windows.h>
#include <winspool.h>
#include <stdio.h>
#include <new>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "core/song.h"
#include "shell/helpers/musicfont.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "staff/view/staffview.h"
#include "benchstaff.h"
#include "staff/print/staffprint.h"

namespace {

enum { NTRACKS = 4, NMEASURES = 200, PPQ = 480 };

void AddText(CSTREAM* s, int nKind, LONG t, const char* psz)
{
    CEVENT e(nKind, psz);
    e.SETTIME(t);
    s->APPEND(e);
}

// one job; the pages printed, or -1
int PrintJob(HDC hdc, double* pms)
{
    PRINTINFO pi;
    GetPrintInfo(hdc, &pi);
    DOCINFO di = {};
    di.cbSize = sizeof di;
    di.lpszDocName = "bench_staffprint";
    double t0 = NowMs();
    if (StartDoc(hdc, &di) <= 0) return -1;
    int nPages = 0;
    if (StaffPrintCallback(PP_BEGIN, 0, NULL, &pi)) {
        for (int p = 1; p < 1000 && StaffPrintCallback(PP_PREPAREPAGE, p, hdc, &pi); p++) {
            StartPage(hdc);
            StaffPrintCallback(PP_RENDERPAGE, p, hdc, &pi);
            EndPage(hdc);
            nPages = p;
        }
        StaffPrintCallback(PP_END, 0, NULL, NULL);
    }
    EndDoc(hdc);
    *pms = NowMs() - t0;
    return nPages;
}

} // namespace

int main()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    if (!SetUpStaffBench(hInst, "SPBENCH.INI")) return 1;
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = hInst;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "SPB.1";
    if (!RegisterClass(&wc)) return 1;
    char szPrinter[256];
    DWORD cch = sizeof szPrinter;
    if (!GetDefaultPrinter(szPrinter, &cch)) {
        printf("Staff printing: no printer (start scripts/printq.sh and set CUPS_SERVER): not measured\n");
        return 0;
    }
    CSEQ* pSeq = CSEQ::CREATE();
    g_pSeq = pSeq;
    pSeq->SETPPQ(PPQ);
    pSeq->SETINFO(SEQINFO_TITLE, "Bench Score");
    static const char* s_apsz[] = { "Ma-", "ry", "had", "a", "lit-", "tle", "lamb", "its" };
    for (int n = 0; n < NTRACKS; n++) {
        CTRACK* t = CTRACK::CREATE(pSeq, n);
        CSTREAM* s = CSTREAM::CREATE(t);
        int nLow = n < 2 ? 64 : 43;
        for (int i = 0; i < NMEASURES * 8; i++) {
            CEVENT e(EVK_NOTE);
            e.SETTIME((LONG)i * PPQ / 2);
            e.SETKEY(nLow + (i * 3 + n) % 12);
            e.SETVELOCITY(64);
            e.SETDURATION(PPQ / 2 - 10);
            s->APPEND(e);
            if (n == 0 && i % 2 == 0) AddText(s, EVK_LYRIC, (LONG)i * PPQ / 2, s_apsz[(i / 2) % 8]);
        }
        if (n == 0)
            for (int m = 0; m < NMEASURES; m++) {
                AddText(s, EVK_CHORD, (LONG)m * 4 * PPQ, m % 2 ? "Bb7" : "F#m");
                if (m % 4 == 0) AddText(s, EVK_EXPRESSION, (LONG)m * 4 * PPQ, "mf");
            }
        s->TEMPORALSORT();
    }
    HWND hwnd = OpenStaffBenchView(pSeq, hInst, NTRACKS);
    if (!hwnd) return 2;
    PumpMessages();
    SetStaffPrintFrame(hwnd);
    std::vector<double> jobs;
    int nPages = 0;
    for (int r = 0; r < 3; r++) {
        HDC hdc = CreateDC("WINSPOOL", szPrinter, NULL, NULL);
        if (!hdc) return 3;
        double ms = 0;
        nPages = PrintJob(hdc, &ms);
        DeleteDC(hdc);
        if (nPages <= 0) return 4;
        jobs.push_back(ms);
    }
    printf("Staff printing of %d measures on %d staves: %d pages\n", NMEASURES, NTRACKS, nPages);
    printf("the whole job to the last page: median %.0f ms, worst %.0f ms (goal < 5000)\n", Median(jobs),
           *std::max_element(jobs.begin(), jobs.end()));

    // the preview: the next page laid out on a null DC, then drawn into a window
    HDC hic = CreateIC("WINSPOOL", szPrinter, NULL, NULL);
    PRINTINFO pi;
    GetPrintInfo(hic, &pi);
    HWND hwndPage = CreateWindow("SPB.1", "Page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 620, 860, NULL, NULL, hInst,
                                 NULL);
    StaffPrintCallback(PP_BEGIN, 0, NULL, &pi);
    std::vector<double> turns;
    HDC hdc = GetDC(hwndPage);
    RECT rc;
    GetClientRect(hwndPage, &rc);
    for (int p = 1; p <= nPages && p <= 40; p++) {
        double t0 = NowMs();
        StaffPrintCallback(PP_PREPAREPAGE, p, NULL, &pi);
        SetMapMode(hdc, MM_ANISOTROPIC);
        SetWindowExtEx(hdc, pi.cxPage, pi.cyPage, NULL);
        SetViewportExtEx(hdc, rc.right, rc.bottom, NULL);
        FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
        StaffPrintCallback(PP_RENDERPAGE, p, hdc, &pi);
        GdiFlush();
        turns.push_back(NowMs() - t0);
    }
    ReleaseDC(hwndPage, hdc);
    StaffPrintCallback(PP_END, 0, NULL, NULL);
    DeleteDC(hic);
    printf("a preview page turn (lay out and draw the next page): median %.1f ms, worst %.1f ms (goal < 100)\n",
           Median(turns), *std::max_element(turns.begin(), turns.end()));
    DestroyWindow(hwndPage);
    DestroyWindow(hwnd);
    CSEQ::DESTROY(pSeq);
    return 0;
}
