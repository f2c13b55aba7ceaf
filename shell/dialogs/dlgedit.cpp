// The keys of the field dialogs' typed edits and check boxes, and the marker
// picker behind F5 in time fields.
#include "shell/dialogs/dlgfield.h"
#include <string.h>
#include "resource.h"
#include "tarvek.h"
#include "shell/helpers/cursong.h"
#include "shell/dialogs/values.h"
#include "shell/dialogs/dlghooks.h"

// one replaced procedure per control class
static WNDPROC s_pfnEditProc, s_pfnButtonProc;

// Finds the table entry for a control through its parent, so the parent must be a field dialog
// with its DlgRecord in DWLP_USER or still pending. The answer is NULL when there is no record or
// no entry with this id, and the edit procedure then passes the message on untouched.
static DlgField* FieldOfControl(HWND hwndCtl)
{
    DlgRecord* pRec = DlgRecordOf(GetParent(hwndCtl));
    return pRec ? DlgFindField(GetDlgCtrlID(hwndCtl), pRec->pFields, pRec->nFields) : NULL;
}

// Turns a scroll code into the character that asks for the same step on the keyboard. Other codes,
// such as SB_ENDSCROLL, give 0, which callers must take as "no step".
int SpinCodeToStepKey(int nCode)
{
    switch (nCode) {
    case SB_LINEUP: return '+';
    case SB_LINEDOWN: return '-';
    case SB_PAGEUP: return ']';
    case SB_PAGEDOWN: return '[';
    }
    return 0;
}

// If StepValueIn refuses, the edit keeps its text and the result is FALSE. TRUE means the step was
// made, even if the new value could not be formatted and the text therefore stayed.
BOOL StepFieldEdit(HWND hwndEdit, int ch, int nKind, int a, int b)
{
    char sz[VALUE_TEXTMAX + 1];
    GetWindowText(hwndEdit, sz, sizeof sz);
    // One context serves parsing, stepping and formatting, so all three work from the same
    // settings.
    ValueContext ctx = CurrentValueContext();
    LONG l = 0;
    if (!ParseValueIn(ctx, sz, nKind, &l, a, b)) l = 0;
    if (!StepValueIn(ctx, ch, nKind, a, b, &l)) return FALSE;
    if (FormatValueIn(ctx, l, nKind, sz, a, sizeof sz)) {
        SetWindowText(hwndEdit, sz);
        // With the whole text selected, the next typed character replaces the value.
        SendMessage(hwndEdit, EM_SETSEL, 0, -1);
        // Paints at once, because WM_PAINT would otherwise wait behind the queued key messages
        // while a key repeats.
        UpdateWindow(hwndEdit);
    }
    return TRUE;
}

// Writes a time in the field's own format. If formatting fails, the old text stays but is still
// selected.
static void PutTime(HWND hwndEdit, const DlgField* pf, LONG lTime)
{
    char sz[VALUE_TEXTMAX];
    if (FormatValueIn(CurrentValueContext(), lTime, pf->wKind, sz, pf->a, sizeof sz))
        SetWindowText(hwndEdit, sz);
    SendMessage(hwndEdit, EM_SETSEL, 0, -1);
}

// F5, F9 and F10 in time fields; TRUE when the key was taken
static BOOL FieldEditOnTimeKey(HWND hwndEdit, const DlgField* pf, UINT vk)
{
    // Other kinds answer FALSE, so their function keys go on to the normal edit handling.
    if (pf->wKind != VT_MBT && pf->wKind != VT_SMPTE && pf->wKind != VT_TIME) return FALSE;
    BOOL bCtrl = GetKeyState(VK_CONTROL) < 0;
    LONG lTime, lFrom, lThru;
    switch (vk) {
    case VK_F5:
        // Cancelling the picker leaves the text alone, but the key still counts as taken.
        if (PickMarkerTime(hwndEdit, &lTime)) PutTime(hwndEdit, pf, lTime);
        return TRUE;
    case VK_F9:
        // F9 puts in the start of the selection and Ctrl+F9 puts in 0. Without a selection, plain
        // F9 changes nothing.
        if (bCtrl) PutTime(hwndEdit, pf, 0);
        else if (DlgGetSelectionTimes(&lFrom, &lThru)) PutTime(hwndEdit, pf, lFrom);
        return TRUE;
    case VK_F10:
        // F10 puts in the end of the selection. Ctrl+F10 puts in the start time of the last event,
        // or 0 when there is no sequence.
        if (bCtrl) PutTime(hwndEdit, pf, g_pSeq ? g_pSeq->GETLASTEVENTSTARTTIME() : 0);
        else if (DlgGetSelectionTimes(&lFrom, &lThru)) PutTime(hwndEdit, pf, lThru);
        return TRUE;
    }
    return FALSE;
}

// Looks up the field anew for each message, so kind and limits come from the live table and
// nothing is kept per window. Whatever is not answered here goes to the saved edit procedure.
static LRESULT CALLBACK FieldEditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DlgField* pf = FieldOfControl(hwnd);
    if (pf && pf->wKind >= 1 && pf->wKind <= 14) {
        switch (msg) {
        case WM_KEYDOWN:
            // The keypad keys step the value. The '+' or '-' character that follows as WM_CHAR is
            // dropped below, so it never lands in the text.
            if (wParam == VK_ADD || wParam == VK_SUBTRACT) {
                StepFieldEdit(hwnd, wParam == VK_ADD ? '+' : '-', pf->wKind, pf->a, pf->b);
                return 0;
            }
            if (wParam == VK_OEM_PLUS || wParam == VK_OEM_MINUS) {
                // the main keyboard's + and -: typed only where the type has them
                int ch = wParam == VK_OEM_MINUS ? '-' : '+';
                BOOL bShift = GetKeyState(VK_SHIFT) < 0;
                // Shift decides which character the key means: '-' needs it up and '+' needs it
                // down. The character goes straight to the saved procedure, since the WM_CHAR case
                // here would swallow it.
                if ((ch == '-' ? !bShift : bShift) && IsValueChar(ch, pf->wKind))
                    CallWindowProc(s_pfnEditProc, hwnd, WM_CHAR, ch, lParam);
                if (ch == '-' || bShift) return 0;
            }
            if (FieldEditOnTimeKey(hwnd, pf, (UINT)wParam)) return 0;
            break;
        case WM_SYSKEYDOWN:
            // Windows delivers F10 as WM_SYSKEYDOWN because it normally activates the menu.
            // Answering 0 keeps the key from that default handling.
            if (wParam == VK_F10 && FieldEditOnTimeKey(hwnd, pf, VK_F10)) return 0;
            break;
        case WM_CHAR:
            if (wParam == '+' || wParam == '-') return 0;       // typed through WM_KEYDOWN only
            // Backspace also arrives as a character and must get past the filter below.
            if (wParam == VK_BACK) break;
            // strchr also matches the terminating zero of its string, so a wParam of 0 has to be
            // ruled out separately.
            if (strchr("[](){}", (int)wParam) && wParam) {
                StepFieldEdit(hwnd, (int)wParam, pf->wKind, pf->a, pf->b);
                return 0;
            }
            if (!IsValueChar((int)wParam, pf->wKind)) return 0;
            break;
        case WM_VSCROLL:
            // A scroll message makes the same step as the matching key. A code that maps to 0 is
            // swallowed without a step.
            if (int ch = SpinCodeToStepKey(LOWORD(wParam))) StepFieldEdit(hwnd, ch, pf->wKind, pf->a, pf->b);
            return 0;
        }
    }
    return CallWindowProc(s_pfnEditProc, hwnd, msg, wParam, lParam);
}

// Lets '+' check and '-' uncheck the box. BM_SETCHECK sends no BN_CLICKED, so the dialog is not
// notified of a change made this way.
static LRESULT CALLBACK FieldCheckSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CHAR && (wParam == '+' || wParam == '-')) {
        SendMessage(hwnd, BM_SETCHECK, wParam == '+' ? BST_CHECKED : BST_UNCHECKED, 0);
        return 0;
    }
    return CallWindowProc(s_pfnButtonProc, hwnd, msg, wParam, lParam);
}

void SubclassFieldEdit(HWND hwndEdit)
{
    if ((WNDPROC)GetWindowLongPtr(hwndEdit, GWLP_WNDPROC) == FieldEditSubclassProc) return;
    WNDPROC pfnOld = (WNDPROC)SetWindowLongPtr(hwndEdit, GWLP_WNDPROC, (LONG_PTR)FieldEditSubclassProc);
    // Only the first replaced procedure is kept and serves every later edit, so all edits passed
    // here must have had the same procedure before.
    if (!s_pfnEditProc) s_pfnEditProc = pfnOld;
}

void SubclassFieldCheck(HWND hwndCheck)
{
    if ((WNDPROC)GetWindowLongPtr(hwndCheck, GWLP_WNDPROC) == FieldCheckSubclassProc) return;
    WNDPROC pfnOld = (WNDPROC)SetWindowLongPtr(hwndCheck, GWLP_WNDPROC, (LONG_PTR)FieldCheckSubclassProc);
    if (!s_pfnButtonProc) s_pfnButtonProc = pfnOld;
}

// ---------------------------------------------------------------------------
// The marker picker

static BOOL MarkerPickTake(HWND hDlg)
{
    // Points at the local variable of PickMarkerTime, which came in as the lParam of
    // WM_INITDIALOG.
    LONG* plTime = (LONG*)GetWindowLongPtr(hDlg, DWLP_USER);
    int i = (int)SendDlgItemMessage(hDlg, IDC_MARKERPICK_LIST, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives -1 when no row is selected. OK then closes the dialog with FALSE, just as
    // Cancel does.
    if (i < 0) return FALSE;
    if (i == 0) *plTime = g_pSeq ? g_pSeq->m_lNow : 0;
    else if (i == 1) *plTime = 0;
    else if (i == 2) *plTime = g_pSeq ? g_pSeq->GETLASTEVENTSTARTTIME() : 0;
    else {
        // Three fixed rows precede the markers, so row 3 is marker 0 and row 5 is marker 2. This
        // holds only while the list box keeps the order in which the rows were added.
        const CMARKER* pm = g_pSeq ? g_pSeq->m_markerMap.ELEMENTAT(i - 3) : NULL;
        if (!pm) return FALSE;
        *plTime = pm->m_lTime;
    }
    return TRUE;
}

static INT_PTR CALLBACK MarkerPickDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_MARKERPICK_LIST);
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(hDlg, DWLP_USER, lParam);
        HINSTANCE hInst = GetModuleHandle(NULL);
        // The order here must match rows 0, 1 and 2 in MarkerPickTake.
        static const UINT s_aidFixed[] = { IDS_PICK_NOW, IDS_PICK_BEGINNING, IDS_PICK_END };
        char sz[SEQ_MAXMARKERNAME + 1];
        for (UINT id : s_aidFixed) {
            LoadString(hInst, id, sz, sizeof sz);
            SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)sz);
        }
        for (int i = 0; g_pSeq && i < g_pSeq->m_markerMap.GETCOUNT(); i++)
            SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)g_pSeq->m_markerMap.ELEMENTAT(i)->m_strName.GETTEXT());
        CENTERWINDOW(hDlg, FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == IDC_MARKERPICK_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
            EndDialog(hDlg, MarkerPickTake(hDlg));
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, FALSE);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

BOOL PickMarkerTime(HWND hwndOwner, LONG* plTime)
{
    LONG lTime = 0;
    INT_PTR n = DialogBoxParam(GetModuleHandle(NULL), IDD_MARKERPICK, hwndOwner, MarkerPickDlgProc, (LPARAM)&lTime);
    // Puts the focus back on the owner, the time edit when called for F5, whether or not a marker
    // was picked.
    if (hwndOwner) SetFocus(hwndOwner);
    // Covers both Cancel (0) and a dialog that could not be created (-1). *plTime is not touched
    // then.
    if (n != TRUE) return FALSE;
    *plTime = lTime;
    return TRUE;
}
