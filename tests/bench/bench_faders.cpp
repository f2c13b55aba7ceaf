// The Faders view's speed: a full repaint of its 128 controls (goal: under
// 16 ms), and recording a slider moved 1,000 times a second for 60 s of song
// on the transport's virtual clock: every move must be kept, and Stop must
// file the take as one edit in under 50 ms. A Win32 program run under Wine by
// `make bench`.
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "core/song.h"
#include "core/undo.h"
#include "core/timeselection.h"
#include "core/transport/transport.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/viewproto.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "app/controlbar/controlbar.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/faders/fadertakes.h"

namespace {

// The recording loop makes 1,000 x 60 = 60,000 steps of one millisecond each.
enum { NRUNS = 30, MOVES_PER_SECOND = 1000, SECONDS = 60 };

// The selection that SelViewProc hands out. It is null until main sets it, which must come before
// the window is asked for it.
CSelection* s_pSel;
// Answers WMU_GETSELECTION with the selection's address as the message result and leaves the rest
// to the default handling. main stores this window in g_hwndTrackView, so code that asks that
// window for a selection gets s_pSel.
LRESULT CALLBACK SelViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_GETSELECTION)
        return (LRESULT)s_pSel;
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

HWND OpenSelView(HINSTANCE hInst)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = SelViewProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "BenchSel";
    RegisterClass(&wc);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "BenchSel";
    mcs.szTitle = "Selection";
    mcs.hOwner = hInst;
    mcs.cx = 100;
    mcs.cy = 100;
    return (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
}

// Walks every stream of the track and adds 1 for each control event, the comparison counting as 0
// or 1. An unknown track gives 0. The song is built with notes only, so after Stop the result is
// what the recording filed.
int CountControllers(int nTrack)
{
    CTRACK* p = NULL;
    if (!g_pSeq->m_tracks.LOOKUP(nTrack, &p))
        return 0;
    int n = 0;
    for (int c = 0; c < p->m_streams.GETCOUNT(); c++)
        for (int i = 0; i < p->m_streams[c]->GETCOUNT(); i++)
            n += p->m_streams[c]->GETAT(i).GETKIND() == EVK_CONTROL;
    return n;
}

} // namespace

int main()
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    DeleteFile((std::string(szDir) + "BENCHFADERS.INI").c_str());
    SetIniFile(szDir, "BENCHFADERS.INI");
    HINSTANCE hInst = GetModuleHandle(NULL);
    if (!CreateFonts() || !RegisterFrameClass(hInst) || !RegisterControlClasses(hInst) || !RegisterControlBarClass(hInst)
        || !RegisterFadersViewClass(hInst)) {
        printf("set-up failed\n");
        return 1;
    }
    LoadColorAssignments();
    InitColors();
    // Song time now moves by SEQADVANCECLOCK, so the 60 s of song take only as long as the work
    // itself. Set before the song is made and played.
    SEQUSEVIRTUALCLOCK(TRUE);
    SEQSETCAPTURE(TRUE);
    g_pSeq = CSEQ::CREATE();
    g_pSeq->SETPPQ(480);
    g_pSeq->m_metronome.wPlayback = g_pSeq->m_metronome.wRecording = 0;
    g_pSeq->m_metronome.wCountIn = 0;
    g_pSeq->m_shuttle = SEQSHUTTLE{0, 0, 0, 0, 0};
    // 32 tracks with a clip of notes each, so every volume and pan control is active
    for (int t = 0; t < 32; t++) {
        CTRACK* p = CTRACK::CREATE(g_pSeq, t);
        // There are 16 channels for 32 tracks: tracks 16 to 31 use channels 0 to 15 a second time.
        p->SETCHAN(t % 16);
        CSTREAM* c = CSTREAM::CREATE(p);
        // The end is included: ticks 0 to 115,200 in steps of 480 give 241 notes, one per quarter
        // note at the resolution set above.
        for (LONG l = 0; l <= 480 * 240; l += 480) {
            CEVENT e(EVK_NOTE);
            e.SETTIME(l); e.SETKEY(60); e.SETVELOCITY(90); e.SETDURATION(100);
            c->APPEND(e);
        }
    }
    HWND hwndFrame = CreateFrameWindow(hInst, 0, 0, 1600, 1024, SW_SHOWNORMAL);
    if (!hwndFrame) {
        printf("no frame\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWNORMAL);
    PumpMessages();
    // The selection must exist before the window that hands it out, and both before the Faders
    // view opens.
    s_pSel = new CTimeSelection(g_pSeq);
    g_hwndTrackView = OpenSelView(hInst);
    if (!OpenFadersView()) {
        printf("no view\n");
        return 1;
    }
    HWND hwnd = GetFadersViewWnd();
    ShowWindow(hwnd, SW_MAXIMIZE);
    PumpMessages();

    std::vector<double> aPaint;
    for (int r = 0; r < NRUNS; r++) {
        double t = NowMs();
        // RDW_UPDATENOW paints within the call; without it the clock would stop with the paint
        // still waiting in the queue.
        RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        GdiFlush();
        aPaint.push_back(NowMs() - t);
        PumpMessages();
    }
    // A strip counts as shown when the frame of its slider in row 3 has a right edge above 0. The
    // count tells how much of the view the repaint figure covers.
    int nShown = 0;
    for (int c = 0; c < 32; c++)
        nShown += GetFaderControl(3, c)->rcFrame.right > 0;
    printf("Faders view, %d of 32 strips shown\n", nShown);
    ReportRuns("  a full repaint", aPaint);

    // recording: the slider of track 0 held and moved once a millisecond
    SendMessage(hwnd, WM_KEYDOWN, 'U', 0);      // nothing follows the song meanwhile
    SendMessage(hwnd, WM_KEYDOWN, 'C', 0);
    PumpMessages();
    // The transport gets the song and the song its start position before playing begins.
    CTRANSPORT::SETPLAYSEQ(g_pSeq);
    g_pSeq->SETNOW(0);
    PlayFromNow();
    CFaderSlider* s = (CFaderSlider*)GetFaderControl(3, 0);
    int x = (s->rcSlot.left + s->rcSlot.right) / 2;
    // Two points 10 pixels inside the ends of the slot. Going from one to the other gives each
    // move a large change of value.
    int yLow = s->rcSlot.bottom - 10, yHigh = s->rcSlot.top + 10;
    // The grab is at the low point and step 0 of the loop goes to the high one, so the first move
    // changes the value too.
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, yLow));
    int nMoves = 1;     // the grab itself moved the slider
    double t = NowMs();
    for (int i = 0; i < MOVES_PER_SECOND * SECONDS; i++) {
        // The clock advances before the move, so each move falls on a millisecond of its own.
        // TransportIdle runs at every tenth step, 6,000 times in all.
        SEQADVANCECLOCK(1000.0 / MOVES_PER_SECOND);
        if (i % 10 == 0)
            TransportIdle();
        int nBefore = s->nValue;
        SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, i % 2 ? yLow : yHigh));
        // Only a move that changed the slider's value is counted, since the samples are checked
        // against this number. If all of them do, it ends at 60,001 with the grab.
        nMoves += s->nValue != nBefore;
    }
    double dRecord = NowMs() - t;
    // The last step, 59,999, is odd and ended at yLow, so releasing there moves the slider no
    // further.
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, yLow));
    // Samples and end position are read before StopTransport, which files the take and ends the
    // playing.
    int nSamples = GetFaderSampleCount();
    LONG lEnd = g_pSeq->m_lNow;
    t = NowMs();
    StopTransport();
    double dStop = NowMs() - t;
    int nFiled = CountControllers(0);
    printf("Recording %d s of song (to tick %ld), %d moves: %d samples taken, %d events filed%s\n",
           SECONDS, (long)lEnd, nMoves, nSamples, nFiled, nSamples == nMoves && nFiled == nMoves ? "" : "  LOST MOVES");
    // Milliseconds x 1,000 / moves gives microseconds: 600 ms over 60,001 moves is about 10 us.
    // The time includes advancing the clock and the idle calls.
    printf("  %-42s %6.2f ms for all moves (%.2f us each)\n", "moving and sampling", dRecord, dRecord * 1000 / nMoves);
    // Exactly one undo step is expected; a take filed in several edits, or in none, prints NO.
    printf("  %-42s %6.2f ms (one edit: %s)\n", "Stop filing the take", dStop, GetUndoCount() == 1 ? "yes" : "NO");
    SEQSETCAPTURE(FALSE);
    DestroyWindow(hwndFrame);
    return 0;
}
