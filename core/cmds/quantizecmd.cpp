/*
 * Pulls start times and note ends towards a grid counted from the start of a measure. The dialog
 * and the script binding both write into one static field table, TakeQuantizeFields copies that
 * table into the command, and Do follows. Apply walks the events first; the indexed Visit calls
 * QuantizeTimeIn for the start and, if wanted, again for the end. Clips are sorted only after that
 * walk, because moved events can be out of time order.
 */
#include "core/cmds/quantizecmd.h"
#include <stdlib.h>
#include "tarvek.h"
#include "orvutil.h"
#include "resource.h"
#include "core/cmds/sortclips.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"

// These values index s_aQuantizeFields and follow the argument order of the script call, so the
// enum, the table and the script form must change together.
enum { QF_RESOLUTION, QF_STRENGTH, QF_STARTS, QF_DURATIONS, QF_SWING, QF_WINDOW, QF_OFFSET, QF_COUNT };

static DlgField s_aQuantizeFields[QF_COUNT] = {
    { IDC_QUANT_RESOLUTION, FK_OWN18, 0, 0, 0 },
    { IDC_QUANT_STRENGTH, VT_INT, 100, 1, 100 },
    { IDC_QUANT_STARTS, FK_CHECK, 1, 0, 0 },
    { IDC_QUANT_DURATIONS, FK_CHECK, 1, 0, 0 },
    { IDC_QUANT_SWING, VT_INT, 50, 1, 99 },
    { IDC_QUANT_WINDOW, VT_INT, 100, 1, 100 },
    { IDC_QUANT_OFFSET, VT_INT, 0, -32767, 32767 },
};
static int s_nTimebase = 120;       // of the song the dialog is about

CQuantizeCmd::CQuantizeCmd()
    : m_nResolution(30), m_nStrength(100), m_bStartTimes(TRUE), m_bDurations(TRUE), m_nSwing(50), m_nWindow(100),
      m_nOffset(0)
{
}

int CQuantizeCmd::GetCommandId() { return IDM_EDIT_QUANTIZE; }

// The resolution is cut to an unsigned word, while the offset goes through short so that negative
// values keep their sign.
static void TakeQuantizeFields(CQuantizeCmd* p)
{
    const DlgField* f = s_aQuantizeFields;
    p->m_nResolution = (WORD)f[QF_RESOLUTION].lValue;
    p->m_nStrength = (short)f[QF_STRENGTH].lValue;
    p->m_bStartTimes = f[QF_STARTS].lValue != 0;
    p->m_bDurations = f[QF_DURATIONS].lValue != 0;
    p->m_nSwing = (short)f[QF_SWING].lValue;
    p->m_nWindow = (short)f[QF_WINDOW].lValue;
    p->m_nOffset = (short)f[QF_OFFSET].lValue;
}

static void QuantizeEnableOk(HWND hDlg)
{
    EnableWindow(GetDlgItem(hDlg, IDOK), IsDlgButtonChecked(hDlg, IDC_QUANT_STARTS) == BST_CHECKED
                                         || IsDlgButtonChecked(hDlg, IDC_QUANT_DURATIONS) == BST_CHECKED);
}

static void QuantizeDlgOnInit(HWND hDlg)
{
    HWND hwndCombo = GetDlgItem(hDlg, IDC_QUANT_RESOLUTION);
    int nSel = -1;
    for (int i = 0; i < GetNoteValueCount(); i++) {
        char sz[64];
        LoadNoteValueName(i, sz, sizeof sz);
        SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)sz);
        // A stored resolution is shown by name when a note value gives the same ticks: at timebase
        // 120, divisor 16 gives 480 / 16 = 30. The first match wins; without one the tick count is
        // shown as a number.
        if (nSel < 0 && 4 * s_nTimebase / GetNoteValue(i) == (int)s_aQuantizeFields[QF_RESOLUTION].lValue)
            nSel = i;
    }
    if (nSel >= 0) {
        SendMessage(hwndCombo, CB_SETCURSEL, nSel, 0);
    } else {
        char sz[16];
        wsprintf(sz, "%d", (int)s_aQuantizeFields[QF_RESOLUTION].lValue);
        SetWindowText(hwndCombo, sz);
    }
    QuantizeEnableOk(hDlg);
}

// the combo's text: a note value's name, or ticks 1..32767
static BOOL QuantizeDlgOnOk(HWND hDlg)
{
    char sz[64];
    GetDlgItemText(hDlg, IDC_QUANT_RESOLUTION, sz, sizeof sz);
    int nDivisor = FindNoteValueByName(sz);
    LONG l = 0;
    if (nDivisor > 0)
        l = 4 * s_nTimebase / nDivisor;
    else if (!ParseValueIn(CurrentValueContext(), sz, VT_INT, &l, 1, 32767))
        l = 0;
    // Named values need this check too, because their ticks come from the timebase and not from
    // the range-checked parser.
    if (l < 1 || l > 32767) {
        DlgFieldError(hDlg, VT_INT, 1, 32767);
        DlgSelectField(hDlg, IDC_QUANT_RESOLUTION);
        return FALSE;
    }
    s_aQuantizeFields[QF_RESOLUTION].lValue = l;
    return TRUE;
}

static LRESULT CALLBACK QuantizeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        QuantizeDlgOnInit(hDlg);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        int id = LOWORD(wParam);
        if ((id == IDC_QUANT_STARTS || id == IDC_QUANT_DURATIONS)
            && (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == BN_DOUBLECLICKED)) {
            QuantizeEnableOk(hDlg);
            return 0;
        }
        // The resolution has to be in the table before DlgDefaultProc sees OK. When the text is
        // rejected the click ends here and the default handler never gets it.
        if (id == IDOK && !QuantizeDlgOnOk(hDlg))
            return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL CQuantizeCmd::Invoke(CSelection* pSel)
{
    // Set before the dialog opens, since both filling the combo and reading it convert note values
    // with this timebase.
    s_nTimebase = pSel->GetSeq() ? pSel->GetSeq()->m_nTimebase : 120;
    // Zero means no resolution has been chosen yet; the start value is a sixteenth, 30 ticks at
    // timebase 120.
    if (s_aQuantizeFields[QF_RESOLUTION].lValue == 0)
        s_aQuantizeFields[QF_RESOLUTION].lValue = 4 * s_nTimebase / 16;
    if (!DoFieldDialog(g_hwndFrame, IDD_QUANTIZE, s_aQuantizeFields, QF_COUNT, QuantizeDlgProc))
        return FALSE;
    TakeQuantizeFields(this);
    // the resolution goes to the script as an unsigned word
    s_aQuantizeFields[QF_RESOLUTION].wKind = VT_WORD;
    QelRecordHook(s_aQuantizeFields, QF_COUNT, GetScriptName());
    // The table outlives this call, and the dialog needs the resolution's own kind again next
    // time.
    s_aQuantizeFields[QF_RESOLUTION].wKind = FK_OWN18;
    return Do(pSel);
}

// (EditQuantize resolution strength starts durations swing window offset): all seven are bound
QelValue CQuantizeCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    // the resolution binds as a word; its own kind comes back however the binding ends
    struct KindBack { ~KindBack() { s_aQuantizeFields[QF_RESOLUTION].wKind = FK_OWN18; } } back;
    s_aQuantizeFields[QF_RESOLUTION].wKind = VT_WORD;
    QelBindCommandArgs(nItems, ppItems, pCtx, QF_COUNT, s_aQuantizeFields);     // a bad argument ends the script here
    // The bound arguments stay in the static table, so a later dialog starts from the script's
    // values.
    TakeQuantizeFields(this);
    Do(pSel);
    return g_qvNil;
}

static BOOL QuantizeTimeIn(const CMETERMAP& meters, MeasureCache* pCache, int nResolution, int nStrength,
                           int nSwing, LONG* plNext, int nOffset, int nWindow, LONG* plTime);

BOOL QuantizeTime(const CMETERMAP& meters, int nResolution, int nStrength, int nSwing, LONG* plNext,
                  int nOffset, int nWindow, LONG* plTime)
{
    // Without a cache the measure is looked up on the meter map at each call.
    return QuantizeTimeIn(meters, NULL, nResolution, nStrength, nSwing, plNext, nOffset, nWindow, plTime);
}

// Finds the two grid points around *plTime, picks the nearer one and moves the time towards it by
// the strength. With resolution 30, swing 50 and offset 0, time 40 lies between 30 and 60: it goes
// to 30 at strength 100 and to 35 at strength 50, and *plNext becomes 60.
static BOOL QuantizeTimeIn(const CMETERMAP& meters, MeasureCache* pCache, int nResolution, int nStrength,
                           int nSwing, LONG* plNext, int nOffset, int nWindow, LONG* plTime)
{
    LONG lStep = nResolution < 1 ? 1 : nResolution;
    LONG lPair = 2 * lStep;
    LONG lTime = *plTime;
    LONG lRel = lTime - nOffset;
    LONG lBase;
    // A fresh cache has lEnd -1, so this test fails and the lookup below fills it. The end is
    // exclusive: the first tick of the next measure needs a new lookup.
    if (lRel >= 0 && pCache && pCache->lStart <= lRel && lRel < pCache->lEnd) {
        lBase = pCache->lStart;
    } else if (lRel >= 0) {
        int nMeasure, nBeat, nTick;
        meters.TICK2MBT(lRel, &nMeasure, &nBeat, &nTick);
        lBase = meters.MBT2TICK(nMeasure, 1, 0);
        if (pCache) {
            pCache->lStart = lBase;
            pCache->lEnd = meters.MBT2TICK(nMeasure + 1, 1, 0);
        }
    } else {
        // Before tick 0 there are no measures to look up, so the first measure's length is
        // repeated backwards. Division truncates towards zero, hence the extra - 1: with a length
        // of 480, -10 gets base -480, which keeps lRel - lBase from going negative.
        LONG m = meters.MBT2TICK(2, 1, 0);
        lBase = m ? (lRel / m - 1) * m : 0;
    }
    LONG k = (lRel - lBase) / lPair;
    LONG a = lBase + k * lPair + nOffset;
    // Swing places the second point inside a pair of steps. In a pair of 60 ticks, 50 puts it at
    // 30, an even grid, and 60 puts it at 36.
    LONG sw = nSwing * lPair / 100;
    LONG b = a + sw, c = a + lPair, d = b + lPair;
    LONG l, u, n;
    // A time exactly on b takes the second branch, where b is the upper point at distance 0.
    if (b < lTime) { l = b; u = c; n = d; }
    else           { l = a; u = b; n = c; }
    LONG dL = lTime - l, dU = u - lTime;
    LONG lMove, lNext, lDist;
    // A tie goes to the later point: 45 between 30 and 60 moves to 60.
    if (dU > dL) { lMove = -dL; lNext = u; lDist = dL; }
    else         { lMove = dU; lNext = n; lDist = dU; }
    // The window is a percentage of the gap around the time, so swing makes it differ between long
    // and short gaps. With a gap of 30, window 30 reaches 9 ticks and a time 10 ticks away is left
    // alone.
    LONG w = nWindow == 100 ? u - l : MULDIV32(u - l, nWindow, 100);
    if (w < lDist)
        return FALSE;
    // The sum is made in 64 bits so that it can be clamped to 0..0x7FFFFFFF instead of
    // overflowing.
    long long t = nStrength == 0 ? lTime : nStrength == 100 ? (long long)lTime + lMove
                                                            : (long long)lTime + MULDIV32(lMove, nStrength, 100);
    *plTime = t < 0 ? 0 : t > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)t;
    if (plNext)
        *plNext = lNext;
    return TRUE;
}

BOOL CQuantizeCmd::Apply(CSelection* pWork)
{
    // Visit also compares against m_nResolution directly, so the clamp inside QuantizeTimeIn would
    // not be enough.
    if (m_nResolution < 1)
        m_nResolution = 1;      // a grid needs a step of a tick at least
    // Bounds kept from an earlier run may belong to another meter map.
    m_measure = MeasureCache();
    // Sorting during the event walk would shift the indexes it is using.
    return pWork->ForEachEvent(this) && pWork->ForEachClip(this) && SortTouchedClips(m_touched);
}

int CQuantizeCmd::Visit(CSelection* pSel, CSTREAM* pClip, int nIndex)
{
    CEVENT e = pClip->GETAT(nIndex);
    BOOL bNote = e.GETKIND() == EVK_NOTE;
    if (!bNote && e.GETKIND() != EVK_AUDIO)
        return VISIT_NEXT;
    // Comparing with the last entry alone is enough to add a clip once for each unbroken run of
    // its events.
    if (m_touched.empty() || m_touched.back() != pClip)
        m_touched.push_back(pClip);
    const CMETERMAP& meters = pSel->GetSeq()->m_meterMap;
    LONG t = e.GETTIME();
    // Taken from the old start and duration, before SETTIME changes the event.
    LONG lEnd = t + (bNote ? e.GETDURATION() : 0);
    LONG lNext = 0;
    // The result can be ignored: outside the window t keeps its value and lNext stays 0, which
    // sets no floor for the end below.
    QuantizeTimeIn(meters, &m_measure, m_nResolution, m_nStrength, m_nSwing, &lNext, m_nOffset, m_nWindow, &t);
    if (m_bStartTimes)
        e.SETTIME(t > SEQ_MAXTIME ? SEQ_MAXTIME : t);
    if (m_bDurations && bNote && e.GETDURATION() != 0
        && QuantizeTimeIn(meters, &m_measure, m_nResolution, m_nStrength, m_nSwing, NULL, m_nOffset, m_nWindow, &lEnd)) {
        // The end may not fall before the grid point after the start's, or a short note could
        // shrink to nothing.
        LONG lFloor = lNext > 0 ? lNext : 0;
        if (lEnd < lFloor)
            lEnd = lFloor;
        // A note of exactly one step stops a tick early. At resolution 30 and full strength, a
        // note at 40 lasting 25 starts at 30, its end 65 goes to 60 and then 59, and the duration
        // becomes 29.
        if (e.GETTIME() + m_nResolution == lEnd)
            lEnd--;
        LONG lTarget = lEnd - e.GETTIME();
        LONG d = e.GETDURATION();
        LONG lNew = m_nStrength == 0 ? d : m_nStrength == 100 ? lTarget : d + MULDIV32(lTarget - d, m_nStrength, 100);
        // Clamped to 0..65535 before it is stored.
        e.SETDURATION(lNew < 0 ? 0 : lNew > 65535 ? 65535 : (int)lNew);
    }
    return pClip->SETAT(nIndex, e) ? VISIT_NEXT : VISIT_STOP;
}

int CQuantizeCmd::Visit(CSelection*, CSTREAM* pClip)
{
    SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}
