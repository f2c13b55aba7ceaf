// Every write of the tempo map outside the Edit commands: the Tempo view's
// pencil, line and eraser, the Tempo dialog with its tap control, and Insert
// Series of Tempos. Each edits a copy of the map inside one undoable snapshot.
#include "mapviews/tempoview.h"
#include <mmsystem.h>
#include "tarvek.h"
#include "resource.h"
#include "res_mapviews.h"
#include "orvutil.h"
#include "core/song.h"
#include "core/snapshot.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/viewbase/tempcursor.h"
#include "app/frame/frame.h"
#include "app/hooks.h"

// Turns tool strokes and dialog input into changes of the song's tempo map. The three drawing
// tools share CTempoStroke, which takes a snapshot, cuts the drawn span out of the copy, collects
// new tempos and commits them together. The Tempo dialog and the tempo series take the same route
// with their own snapshots: the song's map stays as it is until CommitSnapshotCmd succeeds, and a
// command that was not committed is deleted. Tempos are kept in hundredths of a beat per minute,
// so 12000 means 120.00.
CTempoPencilTool::CTempoPencilTool() : CPencilTool(LoadCursor(GetModuleHandle(NULL), "PENCIL")) {}
CTempoLineTool::CTempoLineTool() : CLineTool(LoadCursor(NULL, IDC_CROSS)) {}
CTempoEraserTool::CTempoEraserTool() : CEraserTool(LoadCursor(GetModuleHandle(NULL), "ERASER")) {}

namespace {

// One tool's edit: the span cut out of a copy of the map, new changes added,
// then committed, or dropped whole with "Out of memory.".
class CTempoStroke {
public:
    // The stroke is made just when the pane belongs to a tempo view, a song is open and the
    // snapshot succeeded. Otherwise m_pCmd stays NULL, and callers must test IsMade before using
    // Put or Commit, which rely on the copy. The old tempos of the span are already cut when the
    // constructor ends.
    CTempoStroke(HWND hwndPane, LONG lFrom, LONG lThru)
    {
        m_pView = dynamic_cast<CTempoView*>(ViewFromHwnd(hwndPane));
        if (!m_pView || !g_pSeq)
            return;
        m_pCmd = SnapshotTempoMap(IDS_UNDO_DRAWTEMPOS, g_pSeq->m_pTempoMap, &m_pCopy);
        if (!m_pCmd)
            return;
        BeginWaitCursor(&m_wait);
        m_bWaiting = TRUE;
        m_pCopy->CUTTO(NULL, lFrom, lThru, FALSE, NULL);
    }
    // Deletes a command that is still held, which drops an unfinished or failed stroke. The cursor
    // is put back just if it was changed, as the constructor may have left early.
    ~CTempoStroke()
    {
        delete m_pCmd;
        if (m_bWaiting)
            EndTempCursor(&m_wait);
    }
    BOOL IsMade() const { return m_pCmd != NULL; }
    BOOL Put(int x, int y)
    {
        CTEMPO t = { GraphViewTimeOfColumn(x, m_pView), (WORD)TempoOfRow(m_pView, y) };
        // One failure sticks: later calls add nothing, and Commit then refuses the whole stroke
        // instead of storing half of it.
        m_bFailed = m_bFailed || !m_pCopy->ADD(t);
        return !m_bFailed;
    }
    void Commit()
    {
        if (!m_bFailed && CommitSnapshotCmd(m_pCmd)) {
            // A committed command no longer belongs to the stroke. Clearing the pointer keeps the
            // destructor from deleting it.
            m_pCmd = NULL;
            return;
        }
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    }
private:
    CTempoView* m_pView = NULL;
    CSnapshotCmd* m_pCmd = NULL;
    CTEMPOMAP* m_pCopy = NULL;
    CTempCursor m_wait;
    BOOL m_bWaiting = FALSE;
    BOOL m_bFailed = FALSE;
};

} // namespace

void CTempoPencilTool::Apply(HWND hwnd, LONG lFrom, LONG lThru)
{
    CTempoStroke stroke(hwnd, lFrom, lThru);
    if (!stroke.IsMade())
        return;
    int nCols = (int)m_aColumns.size(), nLast = -1;
    for (int c = m_nLeftmost; c <= m_nRightmost; c++) {
        if (c < 0 || c >= nCols)
            continue;
        // A column holds its row plus one, and 0 means that nothing was drawn there. A tempo lasts
        // until the next change, so a repeated row needs no new entry: columns 5, 5, 0, 5, 7 give
        // two tempos, row 4 at the first column and row 6 at the last.
        int w = m_aColumns[c];
        if (w == 0 || w == nLast)
            continue;
        nLast = w;
        if (!stroke.Put(c, w - 1))
            break;
    }
    stroke.Commit();
}

void CTempoLineTool::Apply(HWND hwnd, LONG lFrom, LONG lThru, int nEndX, int nEndY)
{
    CTempoStroke stroke(hwnd, lFrom, lThru);
    if (!stroke.IsMade())
        return;
    int x0 = m_nStartX, y0 = m_nStartY, x1 = nEndX, y1 = nEndY;
    int nLast = GRAPH_NONE;
    for (int c = m_nLeftmost; c <= m_nRightmost; c++) {
        // A flat line keeps its starting row, and so does a vertical one, which would otherwise
        // divide by zero. From 10,40 to 14,30 the rows are 40, 38, 35, 33 and 30, as the division
        // drops fractions. A line drawn from right to left works too, since both differences turn
        // negative.
        int row = (x1 == x0 || y1 == y0) ? y0 : (int)(y0 + (LONG)(c - x0) * (y1 - y0) / (x1 - x0));
        if (row == nLast)
            continue;
        nLast = row;
        if (!stroke.Put(c, row))
            break;
    }
    stroke.Commit();
}

void CTempoEraserTool::Apply(HWND hwnd, LONG lFrom, LONG lThru)
{
    CTempoStroke stroke(hwnd, lFrom, lThru);
    // The constructor has already cut the span, so committing is all that is left to do.
    if (stroke.IsMade())
        stroke.Commit();
}

// ---- the Tempo dialog

enum { IDC_TEMPO_VALUE = 1552, IDC_TEMPO_CHANGE = 900, IDC_TEMPO_INSERT = 901, IDC_TEMPO_TIME = 32535,
       IDC_TEMPO_TAP = 289 };

static DlgField s_aTempoFields[] = {
    { IDC_TEMPO_VALUE, VT_HUNDREDTHS, 12000, SEQ_MINTEMPO, SEQ_MAXTEMPO },
    { IDC_TEMPO_CHANGE, FK_RADIO, 0, IDC_TEMPO_CHANGE, IDC_TEMPO_INSERT },
    { IDC_TEMPO_TIME, VT_TIME, 0, 0, 0 },
};
// Time of the previous tap in milliseconds, or -1 when there was none since the dialog opened. The
// first tap therefore just starts the measurement.
static LONG s_lLastTap = -1;

int TapTempo(LONG lTapMs)
{
    if (lTapMs < 1)
        lTapMs = 1;
    // Dividing first gives whole beats per minute: 500 ms gives 12000, and 700 ms gives 85 and so
    // 8500. The result is kept within the tempo limits, and the interval was raised to at least 1
    // to avoid dividing by zero.
    LONG v = (60000 / lTapMs) * 100;
    return v < SEQ_MINTEMPO ? SEQ_MINTEMPO : v > SEQ_MAXTEMPO ? SEQ_MAXTEMPO : (int)v;
}

// The tap button becomes a click-reporting text with its caption and place.
static void MakeTapControl(HWND hDlg)
{
    HWND hwndButton = GetDlgItem(hDlg, IDC_TEMPO_TAP);
    if (!hwndButton)
        return;
    char sz[64];
    GetWindowText(hwndButton, sz, sizeof sz);
    RECT rc = WindowRectOf(hwndButton);
    MapWindowPoints(NULL, hDlg, (POINT*)&rc, 2);
    // The place and caption are read before the button is destroyed. The new control takes over
    // its ID, so its clicks reach the tap case in TempoDlgProc.
    DestroyWindow(hwndButton);
    HWND hwnd = CreateWindow(g_szSemiStaticClass, sz, WS_CHILD | WS_VISIBLE | WS_BORDER | SEMISTATIC_CENTER,
                             rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hDlg,
                             (HMENU)(INT_PTR)IDC_TEMPO_TAP, GetModuleHandle(NULL), NULL);
    if (hwnd)
        SendMessage(hwnd, WM_SETFONT, (WPARAM)g_hfontBold, TRUE);
}

static LRESULT CALLBACK TempoDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        LRESULT r = DlgDefaultProc(hDlg, msg, wParam, lParam);
        // The radio buttons have to be set by the default handling before they can tell whether
        // the time box is to be enabled.
        EnableWindow(GetDlgItem(hDlg, IDC_TEMPO_TIME), IsDlgButtonChecked(hDlg, IDC_TEMPO_INSERT) == BST_CHECKED);
        s_lLastTap = -1;
        MakeTapControl(hDlg);
        return r;
    }
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDC_TEMPO_TAP: {
            LONG lNow = (LONG)timeGetTime();
            MessageBeep((UINT)-1);
            if (s_lLastTap != -1)
                DlgSetFieldValue(hDlg, IDC_TEMPO_VALUE, TapTempo(lNow - s_lLastTap), VT_HUNDREDTHS, 0);
            s_lLastTap = lNow;
            break;
        }
        case IDC_TEMPO_CHANGE:
            EnableWindow(GetDlgItem(hDlg, IDC_TEMPO_TIME), FALSE);
            break;
        case IDC_TEMPO_INSERT:
            EnableWindow(GetDlgItem(hDlg, IDC_TEMPO_TIME), TRUE);
            // The box is enabled first, as a disabled one cannot take the focus. WM_NEXTDLGCTL
            // moves the focus and keeps the dialog's default button right, which a plain SetFocus
            // does not.
            SendMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, IDC_TEMPO_TIME), TRUE);
            break;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

void InsertTempoChange()
{
    if (!g_pSeq)
        return;
    CTEMPOMAP* pMap = g_pSeq->m_pTempoMap;
    // The dialog opens with the tempo in force at Now. The Change/Insert choice is not set here,
    // so it keeps what the static table holds.
    s_aTempoFields[0].lValue = pMap->GETAT(pMap->INDEXFORTIME(g_pSeq->m_lNow)).m_wTempo;
    s_aTempoFields[0].a = SEQ_MINTEMPO;
    s_aTempoFields[0].b = SEQ_MAXTEMPO;
    s_aTempoFields[2].lValue = g_pSeq->m_lNow;
    if (!DoFieldDialog(g_hwndFrame, IDD_TEMPO, s_aTempoFields, 3, TempoDlgProc))
        return;
    CTEMPOMAP* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotTempoMap(IDS_UNDO_INSERTTEMPO, pMap, &pCopy);
    if (!pCmd)
        return;
    CTempCursor wait;
    BeginWaitCursor(&wait);
    LONG lTime = (LONG)s_aTempoFields[2].lValue;
    CTEMPO t = { lTime < 0 ? 0 : lTime, (WORD)s_aTempoFields[0].lValue };
    BOOL bOk;
    // The radio field holds the index of the chosen button: 1 is Insert, which adds a change at
    // the chosen time. Otherwise the change in force at that time is replaced.
    if (s_aTempoFields[1].lValue == 1) {
        bOk = pCopy->ADD(t);
    } else {
        int i = pCopy->INDEXFORTIME(t.m_lTime);
        // the first change stays at the song's start
        if (i == 0)
            t.m_lTime = pCopy->GETAT(0).m_lTime;
        pCopy->SETAT(i, t, TRUE);
        bOk = TRUE;
    }
    if (!bOk || !CommitSnapshotCmd(pCmd))
        delete pCmd;
    EndTempCursor(&wait);
}

// ---- Insert Series of Tempos

enum { IDC_SERIES_BEGIN = 103, IDC_SERIES_END = 104, IDC_SERIES_STEP = 1552 };

static DlgField s_aSeriesFields[] = {
    { IDC_FIELD_FROM, VT_TIME, 0, 0, 0 },
    { IDC_FIELD_THRU, VT_TIME, 0, 0, 0 },
    { IDC_SERIES_BEGIN, VT_HUNDREDTHS, 10000, SEQ_MINTEMPO, SEQ_MAXTEMPO },
    { IDC_SERIES_END, VT_HUNDREDTHS, 10000, SEQ_MINTEMPO, SEQ_MAXTEMPO },
    { IDC_SERIES_STEP, VT_HUNDREDTHS, 100, 1, 100 },
};

void InsertTempoSeries()
{
    CSelection* pSel = GetActiveSelection();
    if (!g_pSeq || !pSel)
        return;
    s_aSeriesFields[2].a = s_aSeriesFields[3].a = SEQ_MINTEMPO;
    s_aSeriesFields[2].b = s_aSeriesFields[3].b = SEQ_MAXTEMPO;
    s_aSeriesFields[0].lValue = pSel->GetFrom();
    s_aSeriesFields[1].lValue = pSel->GetThru();
    if (!DoFieldDialog(g_hwndFrame, IDD_TEMPOFILL, s_aSeriesFields, 5, NULL))
        return;
    ApplyTempoSeries((LONG)s_aSeriesFields[0].lValue, (LONG)s_aSeriesFields[1].lValue,
                     (int)s_aSeriesFields[2].lValue, (int)s_aSeriesFields[3].lValue, (int)s_aSeriesFields[4].lValue);
}

static BOOL WriteTempoSeries(CTEMPOMAP* pCopy, LONG lFrom, LONG lThru, int nBegin, int nEnd, int nStep)
{
    // the tempo after the range stays what it was
    int iAfter = pCopy->INDEXFORTIME(lThru + 1);
    // This has to happen before the cut, which may remove the change that sets the later tempo.
    // With 12000 at tick 0, 14000 at 500 and a range of 400 to 600, a copy of 14000 is added at
    // 601 and the music after the range keeps its speed.
    if (pCopy->GETAT(iAfter).m_lTime != lThru + 1) {
        CTEMPO t = pCopy->GETAT(pCopy->INDEXFORTIME(lThru));
        t.m_lTime = lThru + 1;
        if (!pCopy->ADD(t))
            return FALSE;
    }
    pCopy->CUTTO(NULL, lFrom, lThru, FALSE, NULL);
    // Equal tempos or a range of one tick leave nothing to spread, so a single change does. This
    // also rules out a zero divisor in the loop below.
    if (nBegin == nEnd || lFrom == lThru) {
        CTEMPO t = { lFrom, (WORD)nBegin };
        return pCopy->ADD(t);
    }
    if (nStep < 1)
        nStep = 1;
    int n = (nEnd > nBegin ? nEnd - nBegin : nBegin - nEnd) / nStep;
    int s = nEnd < nBegin ? -nStep : nStep;
    LONG lPrev = lFrom;
    // Tempos are spaced evenly over the range. From 12000 down to 10000 in steps of 500 over ticks
    // 0 to 1920, n is 4 and the changes fall on 0, 480, 960, 1440 and 1920. When falling, both
    // differences in the division are negative, so the times still rise.
    for (int k = 0; k <= n; k++) {
        int v = nBegin + k * s;
        LONG t = lFrom + MULDIV32(lThru - lFrom, v - nBegin, nEnd - nBegin);
        // In a short range several steps can land on one tick. The later ones are skipped unless
        // they are the end tempo.
        if (k == 0 || t != lPrev || v == nBegin || v == nEnd) {
            CTEMPO c = { t, (WORD)v };
            if (!pCopy->ADD(c))
                return FALSE;
        }
        lPrev = t;
    }
    return TRUE;
}

BOOL ApplyTempoSeries(LONG lFrom, LONG lThru, int nBegin, int nEnd, int nStep)
{
    if (!g_pSeq)
        return FALSE;
    if (lFrom > lThru) {
        LONG l = lFrom;
        lFrom = lThru;
        lThru = l;
    }
    CTEMPOMAP* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotTempoMap(IDS_UNDO_TEMPOSERIES, g_pSeq->m_pTempoMap, &pCopy);
    if (!pCmd)
        return FALSE;
    CTempCursor wait;
    BeginWaitCursor(&wait);
    // The commit is reached just when the whole series was written, so a failure halfway leaves
    // the song's map as it was.
    BOOL bOk = WriteTempoSeries(pCopy, lFrom, lThru, nBegin, nEnd, nStep) && CommitSnapshotCmd(pCmd);
    if (!bOk) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    }
    EndTempCursor(&wait);
    return bOk;
}
