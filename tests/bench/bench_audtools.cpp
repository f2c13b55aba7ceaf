// The Audio view's select tool with 1,000 selected audio events (10 tracks
// of 100 events of a tenth of a second each): the outlines' move for one
// mouse message, and whole drags (press, a move, release) within a row and
// down one row, each filing its undo step and repainting, then its Undo.
// A Win32 program run under Wine by `make bench`; reports the median and
// the worst of the runs in milliseconds (goal: under 16 a step).
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "orvaud.h"
#include "winclock.h"
#include "benchaudio.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/viewproto.h"
#include "app/frame/frame.h"
#include "app/controlbar/controlbar.h"
#include "audio/view/audioview.h"
#include "audio/view/audselection.h"
#include "audio/view/audselecttool.h"
#include "core/shadow.h"

namespace {

// Fills ten tracks with clones of one short wave, opens the Audio view on them in a real frame
// window and drives its select tool with mouse messages sent to the clips pane. The first loop
// times moves inside one held drag, the second whole drags split into their phases, and later ones
// the drag command, the row refresh and the repaint by themselves, then drags down a row. Edits
// are undone within the run that made them, so the first event of row 0 stays under the fixed
// press point x0, y0. The reports mostly come after the loops, from the vectors these fill.
enum { NTRACKS = 10, NPERTRACK = 100, NRUNS = 40 };
// 4,410 samples of sound every 8,820, so each event is followed by a gap of its own length. The
// events start at 8,820 to 882,000.
const LONG RATE = 44100, LEN = RATE / 10, GAP = RATE / 5;

BOOL WriteWave(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return FALSE;
    // Mono 16-bit: 8,820 bytes of data and a RIFF size of 8,856.
    DWORD cbData = (DWORD)LEN * 2, cb = 36 + cbData, rate = RATE, bps = RATE * 2, sixteen = 16;
    WORD fmt[] = { 1, 1 }, tail[] = { 2, 16 };
    fwrite("RIFF", 1, 4, f); fwrite(&cb, 4, 1, f); fwrite("WAVEfmt ", 1, 8, f); fwrite(&sixteen, 4, 1, f);
    fwrite(fmt, 2, 2, f); fwrite(&rate, 4, 1, f); fwrite(&bps, 4, 1, f); fwrite(tail, 2, 2, f);
    fwrite("data", 1, 4, f); fwrite(&cbData, 4, 1, f);
    std::vector<short> buf(LEN);
    for (LONG i = 0; i < LEN; i++)
        buf[i] = (short)((i * 331) % 20000 - 10000);
    fwrite(buf.data(), 2, (size_t)LEN, f);
    fclose(f);
    return TRUE;
}

// SendMessage returns after the window has handled the message, so the clock around a call covers
// the tool's work. x and y are in client pixels of the clips pane.
void Mouse(CAudioView* p, UINT msg, UINT nKeys, int x, int y)
{
    SendMessage(p->hwndClips, msg, nKeys, MAKELPARAM(x, y));
}

// The middle between the tops of row r and of the next one, so it holds at any row height.
int RowY(CAudioView* p, int r)
{
    return (AudioRowTop(p, r) + AudioRowTop(p, r + 1)) / 2;
}

// Milliseconds of the latest CTimedDrag::Apply. It carries the figure out to main, which reads it
// after Invoke and before another run overwrites it.
double s_lApplyMs;
class CTimedDrag : public CAudDragCmd {
public:
    using CAudDragCmd::CAudDragCmd;
    // Times the inherited Apply and passes its result on unchanged, so the drag edits as usual.
    BOOL Apply(CSelection* pWork) override
    {
        double t = NowMs();
        BOOL b = CAudDragCmd::Apply(pWork);
        s_lApplyMs = NowMs() - t;
        return b;
    }
};

} // namespace

int main()
{
    std::string dir;
    // Comes first because it supplies dir, where the wave file is written.
    if (!SetUpAudioBench("benchat", NTRACKS, RATE, &dir))
        return 1;
    HINSTANCE hInst = GetModuleHandle(NULL);
    std::string wav = dir + "\\tenth.wav";
    CAUDEVENT* pWave = CAUDEVENT::CREATE();
    if (!WriteWave(wav) || !pWave->IMPORTRIFFWAVE(wav.c_str(), NULL, 0)) {
        printf("no audio\n");
        return 1;
    }
    DeleteFile(wav.c_str());
    g_pSeq = CSEQ::CREATE();
    for (int n = 0; n < NTRACKS; n++) {
        CTRACK* t = CTRACK::CREATE(g_pSeq, n);
        CSTREAM* pClip = CSTREAM::CREATE(t);
        for (int i = 0; i < NPERTRACK; i++) {
            CAUDEVENT* pAud = pWave->CREATECLONE();
            LONG s = GAP + (LONG)i * GAP;
            AudEventSetStart(pAud, s);
            CEVENT e(pAud);
            // An event's time is in ticks, and a tick seldom falls right on a sample. The offset
            // keeps the difference: if the tick for sample 8,820 maps back to 8,815, it is -5, and
            // the start set above stays exact.
            LONG lTick = g_pSeq->m_pTempoMap->SAMPLE2TICK(s, RATE);
            e.SETTIME(lTick);
            AudEventSetTickOffset(pAud, g_pSeq->m_pTempoMap->TICK2SAMPLE(lTick, RATE) - s);
            pClip->APPEND(e);
        }
    }
    // The tracks hold clones, so the imported original can go.
    pWave->DESTROY();
    HWND hwndFrame = CreateFrameWindow(hInst, 0, 0, 1280, 1024, SW_SHOWNORMAL);
    if (!hwndFrame) {
        printf("no frame\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWNORMAL);
    MDICREATESTRUCT mcs = { "BenchTrackSet", "", hInst, 0, 0, 100, 100, 0, 0 };
    g_hwndTrackView = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    // The settings are written before the view opens. At 1 pixel to 1,024 samples the last event
    // ends near pixel 866, so the whole song fits across the 1,280-pixel frame.
    GetAudioViewSettings()->nVZoomNumer = 1;
    GetAudioViewSettings()->lVZoomDenom = 400;
    GetAudioViewSettings()->nHZoomNumer = 1;
    GetAudioViewSettings()->lHZoomDenom = 1024;
    GetAudioViewSettings()->nSnapNumer = 0;
    if (!OpenAudioView()) {
        printf("no Audio view\n");
        return 1;
    }
    HWND hwndView = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)hwndView, 0);
    PumpMessages();
    CAudioView* p = AudioViewFromWindow(hwndView);
    int nEvents = 0;
    for (const auto& row : p->rows)
        nEvents += (int)row.items.size();
    p->pSelection->pEvents->SelectAll();
    // Paints all once now, so the first timed step does not pay for the opening of the view.
    RedrawWindow(hwndView, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rc;
    GetClientRect(p->hwndClips, &rc);
    printf("Audio view: %d rows, %d audio events selected, on a %ldx%ld pane\n", (int)p->rows.size(), nEvents, rc.right,
           rc.bottom);
    // the press on the first event of row 0, clear of its name and knob
    int x0 = SamplesToPixels(GAP + LEN / 2, p->hScale) + 2, y0 = RowY(p, 0);
    std::vector<double> aMove, aDrag, aUndo, aRowDrag, aRowUndo;
    Mouse(p, WM_MOUSEMOVE, 0, x0, y0);
    Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, x0, y0);
    // 160 moves with the button held, up to 117 pixels across and 6 down from the press. GdiFlush
    // makes GDI carry out its batched drawing inside the timed span.
    for (int r = 0; r < 4 * NRUNS; r++) {
        double t = NowMs();
        Mouse(p, WM_MOUSEMOVE, MK_LBUTTON, x0 + (r % 40) * 3, y0 + (r % 7));
        GdiFlush();
        aMove.push_back(NowMs() - t);
    }
    // Ends the long drag without a button release; the next loop makes its own press.
    SendMessage(p->hwndClips, WM_CANCELMODE, 0, 0);
    std::vector<double> aPress, aFirst, aUp, aAfter;
    for (int r = 0; r < NRUNS; r++) {
        Mouse(p, WM_MOUSEMOVE, 0, x0, y0);
        double t = NowMs();
        Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, x0, y0);
        double t1 = NowMs();
        // 20 pixels are 20,480 samples at this zoom. The four spans t to t1, t1 to t2, t2 to t3
        // and t3 to t4 add up to the whole drag in aDrag.
        Mouse(p, WM_MOUSEMOVE, MK_LBUTTON, x0 + 20, y0);
        double t2 = NowMs();
        Mouse(p, WM_LBUTTONUP, 0, x0 + 20, y0);
        double t3 = NowMs();
        // The pump handles what the release posted, and UpdateWindow paints what is still invalid
        // at once, so the repaint falls before t4.
        PumpMessages();
        UpdateWindow(p->hwndClips);
        GdiFlush();
        double t4 = NowMs();
        aDrag.push_back(t4 - t);
        aPress.push_back(t1 - t);
        aFirst.push_back(t2 - t1);
        aUp.push_back(t3 - t2);
        aAfter.push_back(t4 - t3);
        t = NowMs();
        // Besides being timed, this Undo puts the events back under the press point for the next
        // run.
        UndoLast();
        PumpMessages();
        UpdateWindow(p->hwndClips);
        GdiFlush();
        aUndo.push_back(NowMs() - t);
    }
    // the parts of a drag: the command alone, then the repaint the hints ask for
    std::vector<double> aCmd, aPaint, aSnap, aApply;
    for (int r = 0; r < NRUNS / 4; r++) {
        CAudDragCmd* pCmd = new CTimedDrag(p, 320, 0, FALSE);
        double t = NowMs();
        CShadowSeq* pShadow = NULL;
        CSelection* pWork = NULL;
        // Made and thrown away for its time alone; Invoke below gets the view's own selection.
        p->pSelection->MakeSnapshot(&pShadow, &pWork);
        aSnap.push_back(NowMs() - t);
        DestroyShadowSeq(pShadow);
        delete pWork;
        t = NowMs();
        BOOL b = pCmd->Invoke(p->pSelection);
        aCmd.push_back(NowMs() - t);
        aApply.push_back(s_lApplyMs);
        t = NowMs();
        PumpMessages();
        UpdateWindow(p->hwndClips);
        GdiFlush();
        aPaint.push_back(NowMs() - t);
        // A command that did nothing or was refused is deleted here. A filed one is undone at
        // once, so each run moves the events from the same place.
        if (b && AddToUndoHistory(pCmd)) UndoLast(); else delete pCmd;
        PumpMessages();
    }
    {
        std::vector<double> aRefresh;
        // r is the row here, so each of the ten rows is refreshed once.
        for (int r = 0; r < 10; r++) {
            double t = NowMs();
            RefreshAudioRows(p, r);
            aRefresh.push_back(NowMs() - t);
        }
        ReportRuns("  one row's refresh", aRefresh);
        std::vector<double> aFull;
        for (int r = 0; r < 10; r++) {
            double t = NowMs();
            RedrawWindow(p->hwndClips, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            GdiFlush();
            aFull.push_back(NowMs() - t);
        }
        ReportRuns("  a repaint of the clips pane", aFull);
        p->pSelection->pEvents->SelectAll();
    }
    ReportRuns("  snapshot alone", aSnap);
    ReportRuns("  the command alone", aCmd);
    ReportRuns("  its Apply", aApply);
    ReportRuns("  hints and repaint", aPaint);
    // rows 0..8 selected, down a row
    p->pSelection->pEvents->SelectNone();
    // The last row is left out because it has no row below to take its events; nine rows of 100
    // make the 900.
    for (int r = 0; r + 1 < NTRACKS; r++)
        for (const auto& it : p->rows[r].items)
            p->pSelection->pEvents->SelectRange(it.pClip, it.nIndex);
    for (int r = 0; r < NRUNS / 4; r++) {
        Mouse(p, WM_MOUSEMOVE, 0, x0, y0);
        double t = NowMs();
        Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, x0, y0);
        // x stays the same, so the events change rows and keep their times.
        Mouse(p, WM_MOUSEMOVE, MK_LBUTTON, x0, RowY(p, 1));
        Mouse(p, WM_LBUTTONUP, 0, x0, RowY(p, 1));
        PumpMessages();
        UpdateWindow(p->hwndClips);
        GdiFlush();
        aRowDrag.push_back(NowMs() - t);
        t = NowMs();
        UndoLast();
        PumpMessages();
        UpdateWindow(p->hwndClips);
        GdiFlush();
        aRowUndo.push_back(NowMs() - t);
    }
    ReportRuns("outlines' move, one mouse message", aMove);
    ReportRuns("drag in the rows, 1,000 events", aDrag);
    ReportRuns("  the press", aPress);
    ReportRuns("  the first move", aFirst);
    ReportRuns("  the release (the edit)", aUp);
    ReportRuns("  the repaint after", aAfter);
    ReportRuns("  its Undo", aUndo);
    ReportRuns("drag down a row, 900 events", aRowDrag);
    ReportRuns("  its Undo", aRowUndo);
    printf("undo steps filed: %d\n", GetUndoCount());
    // The window is destroyed before the song it shows, and the hooks are removed after both.
    DestroyWindow(hwndFrame);
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = NULL;
    SEQSETAUDIOHOOKS(NULL);
    AUDSETWAVEFILEDIR(NULL);
    return 0;
}
