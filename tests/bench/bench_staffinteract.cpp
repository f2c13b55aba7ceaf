// The Staff view while a 24-row score plays and while 1,000 selected notes
// are dragged: one highlight step (a Now hint: the Now line moved and the
// heads whose colour changed drawn again; goal under 2 ms) and one mouse step
// of the drag (goal under 16 ms). A Win32 program run under Wine by `make bench`.
#include <windows.h>
#include <stdio.h>
#include <new>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "core/eventselection.h"
#include "core/song.h"
#include "core/transport/transport.h"
#include "shell/helpers/musicfont.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/viewproto.h"
#include "staff/view/staffview.h"
#include "benchstaff.h"
#include "staff/view/staffhit.h"

namespace {

enum { NTRACKS = 24, NNOTES = 4000, NRUNS = 201, NDRAGGED = 1000 };

void Report(const char* psz, std::vector<double> v, double dGoal)
{
    printf("%s: median %.3f ms, worst %.3f ms", psz, Median(v), *std::max_element(v.begin(), v.end()));
    if (dGoal > 0) printf(" (goal < %g)", dGoal);
    printf("\n");
}

// the pane point of a note's head
BOOL HeadPoint(CStaffView* pv, CSTREAM* pClip, int nIndex, POINT* ppt)
{
    for (int k = 1; k <= pv->m_nLastSlot; k++)
        for (int r = 0; r < pv->m_nRowCount; r++)
            for (const CStaffVoice* v = pv->m_aSlots[k].m_apVoices[r]; v; v = v->m_pNext) {
                int p96 = 0;
                for (const CVoiceSegment* s = v->m_pFirst; s; s = s->m_pNext) {
                    for (const CNoteItem* q = s->m_pNotes; q; q = q->m_pNext)
                        if (q->m_pStream == pClip && q->m_nIndex == nIndex) {
                            RECT rc;
                            NoteHeadBox(StaffNoteX96(pv->m_aSlots[k], p96), s->m_nLen, r, q, pv, &rc);
                            ppt->x = (rc.left + rc.right) / 2 - pv->m_nOriginX;
                            ppt->y = (rc.top + rc.bottom) / 2 - pv->m_nOriginY;
                            return TRUE;
                        }
                    p96 += SegLen96(s);
                }
            }
    return FALSE;
}

} // namespace

int main()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    if (!SetUpStaffBench(hInst, "SVBENCH2.INI")) return 1;
    CSEQ* pSeq = MakeStaffBenchSong(NTRACKS, NNOTES);
    HWND hwnd = OpenStaffBenchView(pSeq, hInst, NTRACKS);
    if (!hwnd) return 2;
    PumpMessages();
    UpdateWindow(hwnd);
    CStaffView* pv = (CStaffView*)GetWindowLongPtr(hwnd, 0);
    HWND hp = pv->m_hwndPane;
    UpdateWindow(hp);

    // playing: Now steps of 30 ticks (a 16th at 480 is 120) through the shown measures
    std::vector<double> step, turn;
    g_bPlaying = TRUE;
    LONG t = 0;
    for (int r = 0; r < NRUNS; r++) {
        t += 30;
        LONG lFirst = pv->m_lFirstTick;
        double t0 = NowMs();
        SendMessage(hwnd, WMU_SONGCHANGED, HINT_NOW, t);
        UpdateWindow(hp);
        GdiFlush();
        (pv->m_lFirstTick == lFirst ? step : turn).push_back(NowMs() - t0);
    }
    g_bPlaying = FALSE;
    pSeq->SETNOW(0);
    SendMessage(hwnd, WMU_SONGCHANGED, HINT_NOW, 0);
    PumpMessages();
    UpdateWindow(hp);

    // 1,000 notes selected from the view's start, then dragged by a beat left and right
    int nSelected = 0;
    for (int i = 0; nSelected < NDRAGGED; i++)
        for (int n = 0; n < NTRACKS && nSelected < NDRAGGED; n++) {
            CTRACK* pTrack = NULL;
            pSeq->m_tracks.LOOKUP(n, &pTrack);
            pv->m_pSelection->SelectEventRange(pTrack->m_streams.GETAT(0), i);
            nSelected++;
        }
    CTRACK* pFirst = NULL;
    pSeq->m_tracks.LOOKUP(0, &pFirst);
    POINT pt;
    if (!HeadPoint(pv, pFirst->m_streams.GETAT(0), 4, &pt)) return 3;
    int dx = StaffTimeToXClamped(hp, pv, 960) - StaffTimeToXClamped(hp, pv, 480);
    std::vector<double> drag;
    SendMessage(hp, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    SendMessage(hp, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x + 3, pt.y));     // the drag starts
    for (int r = 0; r < NRUNS; r++) {
        int x = pt.x + (r % 2 ? 0 : dx), y = pt.y + (r % 4 < 2 ? 0 : -pv->m_metrics.nStaffSpace / 2);
        double t0 = NowMs();
        SendMessage(hp, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        GdiFlush();
        drag.push_back(NowMs() - t0);
    }
    double t0 = NowMs();
    SendMessage(hp, WM_LBUTTONUP, 0, MAKELPARAM(pt.x + dx, pt.y));
    double dDrop = NowMs() - t0;
    printf("Staff view: %d rows, %d measures laid out, %d notes\n", pv->m_nRowCount, pv->m_nLastSlot, NTRACKS * NNOTES);
    Report("a highlight step while playing", step, 2);
    if (!turn.empty()) Report("  a step that turns the page (layout and repaint)", turn, 0);
    Report("a mouse step dragging 1,000 notes", drag, 16);
    printf("the drop of 1,000 notes (Drag Move): %.2f ms\n", dDrop);
    DestroyWindow(hwnd);
    CSEQ::DESTROY(pSeq);
    return 0;
}
