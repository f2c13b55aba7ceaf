/*
 * Pulls times to a grid that restarts at each bar line, keeps the grid size in step with the
 * timebase, and lets the user pick that size in a dialog. The dialog code works through two
 * statics: SnapToDialog points s_pSnapEdit at the caller's setting, the hook fills the combo box
 * from it, and OK turns the text into ticks in s_nSnapResult. The setting itself changes after the
 * dialog has closed, so Cancel leaves it as it was.
 */
#include "shell/dialogs/snapgrid.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "shell/dialogs/dlgfield.h"
#include "res_values.h"
#include "shell/helpers/cursong.h"
#include "tarvek.h"

LONG SnapToGridIn(const CMETERMAP& meters, LONG lTime, const SnapSetting* pSnap)
{
    LONG lTicks = pSnap->nTicks;
    if (lTicks <= 1)
        return lTime;
    // counted from the bar line, so odd meters and meter changes keep their grid
    LONG lMeasure = meters.MBT2TICK(meters.TICK2MEAS(lTime), 1, 0);
    LONG lNext = meters.TICKNEXTMEAS(lMeasure);
    // 32-bit: a measure longer than 32767 ticks must not wrap the offset
    LONG lSnapped = lMeasure + ((lTime - lMeasure + lTicks / 2) / lTicks) * lTicks;
    // The next bar line is a grid line too. In a measure of 420 ticks with a grid of 240, offset
    // 400 rounds to 480 and is held to 420.
    return lSnapped > lNext ? lNext : lSnapped;
}

LONG SnapToGrid(LONG lTime, const SnapSetting* pSnap)
{
    if (!g_pSeq)
        return lTime;
    return SnapToGridIn(g_pSeq->m_meterMap, lTime, pSnap);
}

void RescaleSnap(int nOldTimebase, int nNewTimebase, SnapSetting* pSnap)
{
    // A setting made for another timebase is left alone, and an old timebase of 0 or less cannot
    // serve as divisor.
    if (pSnap->nTimebase != nOldTimebase || nOldTimebase == nNewTimebase || nOldTimebase <= 0)
        return;
    // Sizes 0 and 1 mean no snapping and are not scaled. A grid of 30 at timebase 120 becomes 120
    // at timebase 480.
    if (pSnap->nTicks > 1) {
        // held to the field's range: a wrapped value would turn the grid negative
        int nTicks = MulDiv(pSnap->nTicks, nNewTimebase, nOldTimebase);
        pSnap->nTicks = (short)(nTicks > 32767 ? 32767 : nTicks);
    }
    pSnap->nTimebase = (short)nNewTimebase;
}

enum { SNAP_MAXTICKS = 32767, SNAP_MAXTEXT = 80 };

BOOL SnapTicksFromText(LPCSTR pszText, BOOL bNoneSelected, const SnapSetting* pSnap, int nTimebase,
                       int* pnTicks, int* pnMin)
{
    int nMin = pSnap->bOffAllowed ? 0 : 1;
    *pnMin = nMin;
    // A note value counts in parts of a whole note, four times the timebase: divisor 16 at 120
    // gives 480 / 16 = 30 ticks. Text that names no note value is read as a number.
    int nDivisor = FindNoteValueByName(pszText);
    if (bNoneSelected && pSnap->bOffAllowed) {
        *pnTicks = 0;
    } else if (nDivisor) {
        *pnTicks = nTimebase * 4 / nDivisor;
    } else {
        short nValue;
        if (!ParseValue(pszText, VT_INT, &nValue, nMin, SNAP_MAXTICKS))
            return FALSE;
        *pnTicks = nValue;
    }
    // A short note value at a coarse timebase can divide down to 0, which would mean "off"; where
    // off is not allowed it becomes 1.
    if (*pnTicks < nMin)
        *pnTicks = nMin;
    return TRUE;
}

// the dialog is modal: one run at a time
static SnapSetting* s_pSnapEdit;
static int s_nSnapResult;

static int SongTimebase()
{
    // Also the fallback when the song has no timebase, so the divisions have something to work
    // with.
    return g_pSeq && g_pSeq->m_nTimebase ? g_pSeq->m_nTimebase : 120;
}

static LRESULT SnapToOnInitDialog(HWND hDlg)
{
    HWND hwndCombo = GetDlgItem(hDlg, IDC_SNAPTO_COMBO);
    const SnapSetting* pSnap = s_pSnapEdit;
    int nSel = -1;
    char szName[SNAP_MAXTEXT + 1];
    if (pSnap->bOffAllowed) {
        LoadString(GetModuleHandle(NULL), IDS_NONE, szName, sizeof szName);
        SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)szName);
        if (pSnap->nTicks == 0)
            nSel = 0;
    }
    int nTimebase = SongTimebase();
    for (int i = 0; i < GetNoteValueCount(); i++) {
        LoadNoteValueName(i, szName, sizeof szName);
        int iItem = (int)SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)szName);
        if (nSel < 0 && nTimebase * 4 / GetNoteValue(i) == pSnap->nTicks)
            nSel = iItem;
    }
    if (nSel >= 0) {
        SendMessage(hwndCombo, CB_SETCURSEL, nSel, 0);
    } else {
        // A size that matches no entry appears as a plain number in the edit part.
        char szTicks[VALUE_TEXTMAX];
        WORD wTicks = (WORD)pSnap->nTicks;
        FormatValue(&wTicks, VT_INT, szTicks, 0);
        SetWindowText(hwndCombo, szTicks);
    }
    return TRUE;
}

// FALSE keeps the dialog open after reporting a bad number
static BOOL SnapToOnOk(HWND hDlg)
{
    HWND hwndCombo = GetDlgItem(hDlg, IDC_SNAPTO_COMBO);
    char szText[SNAP_MAXTEXT + 1];
    GetWindowText(hwndCombo, szText, sizeof szText);
    BOOL bNone = s_pSnapEdit->bOffAllowed && SendMessage(hwndCombo, CB_GETCURSEL, 0, 0) == 0;
    int nTicks, nMin;
    if (!SnapTicksFromText(szText, bNone, s_pSnapEdit, SongTimebase(), &nTicks, &nMin)) {
        DlgFieldError(hDlg, VT_INT, nMin, SNAP_MAXTICKS);
        DlgSelectField(hDlg, IDC_SNAPTO_COMBO);
        return FALSE;
    }
    s_nSnapResult = nTicks;
    return TRUE;
}

static LRESULT CALLBACK SnapToHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return SnapToOnInitDialog(hDlg);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SNAPTO_COMBO && HIWORD(wParam) == CBN_DBLCLK) {
            // A double click in the list acts as OK. It is posted, so the combo box finishes its
            // own handling first.
            PostMessage(hDlg, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(hDlg, IDOK));
            return 0;
        }
        // Returning here keeps OK from DlgDefaultProc, so the dialog stays open for a correction.
        if (LOWORD(wParam) == IDOK && !SnapToOnOk(hDlg))
            return 0;
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL SnapToDialog(SnapSetting* pSnap)
{
    static DlgField s_aFields[] = { { IDC_SNAPTO_COMBO, FK_OWN19, 0, 0, 0 } };
    s_pSnapEdit = pSnap;
    s_nSnapResult = pSnap->nTicks;
    HWND hwndOwner = GetActiveWindow();
    BOOL bOk = DoFieldDialog(hwndOwner, IDD_SNAPTO, s_aFields, 1, SnapToHook);
    s_pSnapEdit = NULL;
    // Confirming the size already set counts as no change, so callers need not update anything.
    if (!bOk || s_nSnapResult == pSnap->nTicks)
        return FALSE;
    pSnap->nTicks = (short)s_nSnapResult;
    return TRUE;
}
