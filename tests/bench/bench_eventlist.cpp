// The Event list's speed over 1,000,000 events, in one track and in 16: opening
// it, a page-down step, a jump to the end and a page back, each with its repaint. A Win32
// program run under Wine by `make bench`; reports the median and the worst of
// the runs in milliseconds (goal: each under 16).
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>
#include "tarvek.h"
#include "benchsong.h"
#include "winclock.h"
#include "core/song.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "app/controlbar/controlbar.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/viewproto.h"
#include "songviews/eventlist/eventlist.h"

namespace {

// NRUNS is the number of windows opened per list, so opening, the jump and the page back get 30
// samples each and the page-down step gets 90. NEVENTS divides evenly by 16 (62,500 a track), so
// both lists are asked for the same total.
enum { NEVENTS = 1000000, NRUNS = 30 };

// Leaves every message to the default MDI child handling. The window made with it gives the cost
// of an MDI child alone, a base to hold the list's opening time against.
LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// Creates the child and paints it before returning, so a caller's clock around this call covers
// the first paint too. Null tracks are skipped, and an empty vector still passes a valid, empty
// set.
HWND OpenList(std::vector<CTRACK*> tracks, const char* pszClass = "EV.1")
{
    // The set lives on this stack frame and the window gets only its address. That holds because
    // WM_MDICREATE is sent, not posted: creation is over before the set goes. A window must not
    // keep the pointer for later.
    CLockPtrSet set;
    for (CTRACK* pTrack : tracks)
        if (pTrack) set.Add(pTrack);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = pszClass;
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = 0;
    mcs.cx = 800;
    mcs.cy = 900;
    mcs.style = 0;
    mcs.lParam = (LPARAM)&set;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    UpdateWindow(hwnd);
    return hwnd;
}

// opening the list, page-down steps, a jump to the end and a page back, each with its repaint
void RunList(std::vector<CTRACK*> tracks, const char* pszWhat)
{
    std::vector<double> aOpen, aPage, aEnd, aBack;
    for (int r = 0; r < NRUNS; r++) {
        // Each run starts from the same song position, whatever the run before did.
        g_pSeq->SETNOW(0);
        double t = NowMs();
        HWND hwnd = OpenList(tracks);
        // GDI may batch drawing calls. Flushing before the clock is read counts the drawing in
        // this sample and not in the next one.
        GdiFlush();
        aOpen.push_back(NowMs() - t);
        // Messages posted while opening are handled here, outside the timed spans, so they don't
        // fall into the first page step.
        PumpMessages();
        for (int k = 0; k < 3; k++) {
            t = NowMs();
            // The key goes straight to the window procedure, so neither focus nor the message
            // queue plays a part. UpdateWindow then paints what the key left invalid before the
            // clock stops.
            SendMessage(hwnd, WM_KEYDOWN, VK_NEXT, 0);
            UpdateWindow(hwnd);
            GdiFlush();
            aPage.push_back(NowMs() - t);
        }
        t = NowMs();
        SendMessage(hwnd, WM_KEYDOWN, VK_END, 0);
        UpdateWindow(hwnd);
        GdiFlush();
        aEnd.push_back(NowMs() - t);
        CEventListView* pView = EventListFromHwnd(hwnd);
        // Read before VK_PRIOR is sent, since paging back may move the cursor.
        int nEndRow = pView->m_nCursorRow;
        t = NowMs();
        SendMessage(hwnd, WM_KEYDOWN, VK_PRIOR, 0);
        UpdateWindow(hwnd);
        GdiFlush();
        aBack.push_back(NowMs() - t);
        // Printed for the first run only, after the last timed step; the rows show how far the
        // keys moved the list.
        if (r == 0)
            printf("%s: %d events, end row %d, top row after a page back %d\n", pszWhat, pView->Count(),
                   nEndRow, pView->m_nTopRow);
        // The window goes before the next run opens its own, so no run is timed with earlier lists
        // still open.
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        PumpMessages();
    }
    ReportRuns("opening the list", aOpen);
    ReportRuns("a page-down step", aPage);
    ReportRuns("a jump to the end", aEnd);
    ReportRuns("a page back from the end", aBack);
}

} // namespace

// Set-up comes in order: settings file, fonts and window classes, colours, song, then the frame,
// because OpenList sends its messages to the frame's MDI client.
int main()
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    // Settings left by an earlier run would carry over into this one. If there is no such file,
    // the call fails and nothing changes.
    DeleteFile((std::string(szDir) + "BENCHEV.INI").c_str());
    SetIniFile(szDir, "BENCHEV.INI");
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = EventListWndProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = "EV.1";
    // A copy that differs only in procedure and name, so style and cursor are the same in both
    // timings.
    WNDCLASS wcBare = wc;
    wcBare.lpfnWndProc = BareProc;
    wcBare.lpszClassName = "BENCHBARE";
    if (!CreateFonts() || !RegisterFrameClass(hInst) || !RegisterControlClasses(hInst) || !RegisterControlBarClass(hInst) || !RegisterClass(&wc)
        || !RegisterClass(&wcBare)) {
        printf("set-up failed\n");
        return 1;
    }
    LoadColorAssignments();
    InitColors();
    g_pSeq = CSEQ::CREATE();
    CTRACK* pTrack = CTRACK::CREATE(g_pSeq, 0);
    AddBenchClip(pTrack, NEVENTS);
    HWND hwndFrame = CreateFrameWindow(hInst, 0, 0, 1280, 1024, SW_SHOWNORMAL);
    if (!hwndFrame) {
        printf("no frame\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWNORMAL);
    PumpMessages();
    RunList({ pTrack }, "One track");
    // the same number of events over 16 tracks, played together: merged on demand
    std::vector<CTRACK*> tracks;
    // The numbers given to CREATE run from 10 to 25, apart from the 0 used above and the 1 used
    // for the empty track below.
    for (int n = 0; n < 16; n++) {
        CTRACK* t = CTRACK::CREATE(g_pSeq, 10 + n);
        AddBenchClip(t, NEVENTS / 16, n * 10, 160);
        tracks.push_back(t);
    }
    RunList(tracks, "16 tracks");
    std::vector<double> aNew, aAgain, aEmpty, aBare;
    CINTTOTRACKPTRDICT dict;
    dict.ADD(0, pTrack);
    for (int r = 0; r < NRUNS; r++) {
        double t = NowMs();
        {
            // Construction and the first REBUILD are timed together. The sample is taken inside
            // the block, so the list's destructor runs after the clock is read and is not counted.
            CMULTISTREAM list(&dict);
            list.REBUILD(0);
            aNew.push_back(NowMs() - t);
        }
        CLockPtrSet none;
        CTRACK* pEmpty = CTRACK::CREATE(g_pSeq, 1);
        t = NowMs();
        HWND hwnd = OpenList({ pEmpty });
        aEmpty.push_back(NowMs() - t);
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        // The track goes only after the window that shows it, and before the next run creates
        // another with the same number.
        CTRACK::DESTROY(pEmpty);
        PumpMessages();
        t = NowMs();
        hwnd = OpenList({}, "BENCHBARE");
        aBare.push_back(NowMs() - t);
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        PumpMessages();
    }
    // One list serves all the runs and is built once untimed, so each timed REBUILD meets a list
    // that has been built before.
    CMULTISTREAM list(&dict);
    list.REBUILD(0);
    for (int r = 0; r < NRUNS; r++) {
        double t = NowMs();
        list.REBUILD(0);
        aAgain.push_back(NowMs() - t);
    }
    ReportRuns("  the merged list alone, new", aNew);
    ReportRuns("  the merged list alone, rebuilt", aAgain);
    ReportRuns("  the window over an empty track", aEmpty);
    ReportRuns("  a bare MDI window of that size", aBare);
    DestroyWindow(hwndFrame);
    return 0;
}
