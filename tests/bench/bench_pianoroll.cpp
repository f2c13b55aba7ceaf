// The Piano roll over a dense song of 1,000,000 notes: a full repaint of the
// notes pane, one scroll step, each mouse move of a drag of 10,000 selected
// notes, and the drop that moves them (the edit and the repaint after it).
// A Win32 program run under Wine by `make bench`.
// Reports medians in milliseconds (goal for each: under 16).
#include <windows.h>
#include <stdio.h>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "songviews/pianoroll/pianoroll.h"

namespace {

enum { NCLIPS = 10, NNOTES_PER_CLIP = 100000, NRUNS = 21 };

} // namespace

int main()
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    SetIniFile(szDir, "PRBENCH.INI");
    HINSTANCE hInst = GetModuleHandle(NULL);
    RegisterChkBitClass(hInst);
    InitChkBit();
    if (!CreateFonts()) return 1;
    InitColors();
    LoadColorAssignments();
    CreateRolePens();
    RegisterPianoRollClasses(hInst);
    CSEQ* pSeq = CSEQ::CREATE();
    g_pSeq = pSeq;
    pSeq->m_nTimebase = 480;
    CTRACK* t = CTRACK::CREATE(pSeq, 0);
    // ten clips side by side in time, each note 4 ticks after the one before, over five octaves
    for (int c = 0; c < NCLIPS; c++) {
        CSTREAM* s = CSTREAM::CREATE(t);
        s->RESERVE(NNOTES_PER_CLIP);
        for (int i = 0; i < NNOTES_PER_CLIP; i++) {
            CEVENT e(EVK_NOTE);
            e.SETTIME((LONG)i * 4 * NCLIPS + c * 4 / NCLIPS + c);
            e.SETKEY(36 + (i * 7 + c * 5) % 60);
            e.SETVELOCITY(64 + i % 60);
            e.SETDURATION(120 + (i % 4) * 120);
            s->APPENDRAW(std::move(e));
        }
    }
    pSeq->SETNOW(NNOTES_PER_CLIP * 4 * NCLIPS / 2);
    MDICREATESTRUCT mcs = {};
    mcs.lParam = (LPARAM)t;
    HWND hwnd = CreateWindow(PIANOROLL_CLASS, "Piano Roll", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             0, 0, 1280, 960, NULL, NULL, hInst, &mcs);
    CPianoRollView* v = PianoRollFromHwnd(hwnd);
    if (!v) return 2;
    PumpMessages();
    UpdateWindow(hwnd);
    HWND hp = v->m_hwndNotes;
    std::vector<double> paint, scroll, drag;
    for (int r = 0; r < NRUNS; r++) {
        double t0 = NowMs();
        InvalidateRect(hp, NULL, TRUE);
        UpdateWindow(hp);
        GdiFlush();
        paint.push_back(NowMs() - t0);
    }
    std::vector<double> strip, blit;
    for (int r = 0; r < NRUNS; r++) {
        RECT rc = { 0, 0, v->QuarterStep(), 2000 };
        double t0 = NowMs();
        InvalidateRect(hp, &rc, TRUE);
        UpdateWindow(hp);
        GdiFlush();
        strip.push_back(NowMs() - t0);
        t0 = NowMs();
        ScrollWindow(hp, 0, 0, NULL, NULL);
        HDC hdc = GetDC(hp);
        BitBlt(hdc, 60, 0, 1100, 900, hdc, 0, 0, SRCCOPY);
        ReleaseDC(hp, hdc);
        GdiFlush();
        blit.push_back(NowMs() - t0);
    }
    for (int r = 0; r < NRUNS; r++) {
        double t0 = NowMs();
        PianoRollOnHScroll(v, r % 2 ? SB_LINEUP : SB_LINEDOWN, 0);
        GdiFlush();
        scroll.push_back(NowMs() - t0);
    }
    // 10,000 selected notes, the select tool pressed on one of them and moved
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(PRID_SELECT, BN_CLICKED), 0);
    LONG lLeft = v->m_lLeft;
    CSTREAM* s0 = t->m_streams[0];
    int i0 = s0->INDEXFORTIMEGE(lLeft);
    int nSel = 0;
    for (int c = 0; c < NCLIPS && nSel < 10000; c++) {
        CSTREAM* s = t->m_streams[c];
        int i = s->INDEXFORTIMEGE(lLeft);
        for (int k = 0; k < 1000 && i + k < s->GETCOUNT(); k++, nSel++) v->m_sel.SelectEventRange(s, i + k);
    }
    const CEVENT& e = s0->GETAT(i0);
    int x = v->XOfTime(e.GETTIME()) + 1, y = (v->m_nTopKey - e.GETKEY()) * v->RowHeight() + 1;
    SendMessage(hp, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int r = 0; r < 200; r++) {
        int nx = x + 3 + r % 50, ny = y + (r % 7);
        double t0 = NowMs();
        SendMessage(hp, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(nx, ny));
        GdiFlush();
        drag.push_back(NowMs() - t0);
    }
    // the drop: the notes move, then the pane shows them
    auto timesAndKeys = [t] {
        long long n = 0;
        for (int c = 0; c < NCLIPS; c++)
            for (int i = 0; i < t->m_streams[c]->GETCOUNT(); i++)
                n += t->m_streams[c]->GETAT(i).GETTIME() * 131 + t->m_streams[c]->GETAT(i).GETKEY();
        return n;
    };
    long long nBefore = timesAndKeys();
    int nLastX = x + 3 + 199 % 50, nLastY = y + 199 % 7;
    // each drop is undone before the next, so every run moves the same notes;
    // the first is timed too (it meets caches and pages the later ones find warm)
    std::vector<double> drop, move;
    BOOL bMoved = TRUE;
    for (int r = 0; r < 9; r++) {
        if (r > 0) {
            SendMessage(hp, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            for (int k = 0; k < 5; k++) SendMessage(hp, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 3 + k * 10, y + k));
            SendMessage(hp, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(nLastX, nLastY));
        }
        double t0 = NowMs();
        SendMessage(hp, WM_LBUTTONUP, 0, MAKELPARAM(nLastX, nLastY));
        move.push_back(NowMs() - t0);
        UpdateWindow(hwnd);
        UpdateWindow(hp);
        GdiFlush();
        drop.push_back(NowMs() - t0);
        if (timesAndKeys() == nBefore) bMoved = FALSE;
        UndoLast();
        PumpMessages();
        UpdateWindow(hwnd);
    }
    double dFirst = drop[0], dFirstMove = move[0];
    drop.erase(drop.begin());
    move.erase(move.begin());
    printf("notes pane repaint (1,000,000 notes, %d visible rows): median %.2f ms (goal < 16)\n",
           v->RowsShown(), Median(paint));
    printf("  a new strip painted: median %.2f ms; a pane-wide blit: %.2f ms\n", Median(strip), Median(blit));
    printf("one scroll step: median %.2f ms (goal < 16)\n", Median(scroll));
    printf("drag of %d selected notes, one mouse move: median %.2f ms, worst %.2f ms (goal < 16)\n",
           nSel, Median(drag), *std::max_element(drag.begin(), drag.end()));
    printf("drop of those %d notes, the move and its repaint: median %.2f ms, worst %.2f ms (goal < 16; the move "
           "alone %.2f ms); the first drop %.2f ms (the move %.2f ms)%s\n", nSel, Median(drop),
           *std::max_element(drop.begin(), drop.end()), Median(move), dFirst, dFirstMove,
           bMoved ? "" : " (THE NOTES DID NOT MOVE)");
    DestroyWindow(hwnd);
    return 0;
}
