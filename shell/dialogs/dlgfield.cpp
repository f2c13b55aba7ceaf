// The field-dialog framework: running a template with a DlgField table,
// filling, reading and checking the fields, and the default handling.
#include "shell/dialogs/dlgfield.h"
#include <windowsx.h>
#include <stdio.h>
#include <string.h>
#include <new>
#include "resource.h"
#include "tarvek.h"
#include "shell/helpers/cursong.h"
#include "shell/dialogs/values.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/dlghooks.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/services.h"
#include "shell/viewbase/viewproto.h"
#include "shell/dialogs/msgbox.h"

// Runs a modal dialog from a template and a table of fields, moving values from the table to the
// controls at the start and back on OK. DoFieldDialogEx creates a DlgRecord and keeps it pending
// until FieldDlgOnInit has filled the controls and stored it in DWLP_USER. From then on
// FieldDlgProc handles its own notifications first, then passes each message to the hook or,
// without one, to DlgDefaultProc. OK checks every typed field and the From/Thru order before
// anything is stored, so a rejected dialog leaves the table as it was. The pending record and the
// re-entry flag are static, so this code relies on running in one thread.
enum { TRACKLIST_ITEMS = 256, IDT_MIDIKEY = 1 };

// the record of the dialog being created, until its WM_INITDIALOG stores it
static DlgRecord* s_pPendingRecord;
// set while DlgDefaultProc hands a message to DefDlgProc, which calls FieldDlgProc again
static BOOL s_bReentry;

// Kinds 1 to 14 are edits whose text goes through the value parser and formatter. Kind 0 is plain
// text and is copied as it is.
static BOOL IsTypedKind(int nKind) { return nKind >= 1 && nKind <= 14; }
static BOOL IsTimeKind(int nKind) { return nKind == VT_MBT || nKind == VT_SMPTE || nKind == VT_TIME; }

DlgRecord* DlgRecordOf(HWND hDlg)
{
    DlgRecord* pRec = (DlgRecord*)GetWindowLongPtr(hDlg, DWLP_USER);
    return pRec ? pRec : s_pPendingRecord;
}

// ---------------------------------------------------------------------------
// Templates

static const WORD* SkipSzOrOrd(const WORD* p, const WORD* pEnd)
{
    if (p >= pEnd) return NULL;
    // 0xFFFF marks an ordinal, which takes two words in all. Anything else is a string, skipped up
    // to and including its zero, so an empty one takes a single word. NULL means the entry runs
    // past the end of the template.
    if (*p == 0xFFFF) return p + 2 <= pEnd ? p + 2 : NULL;
    while (p < pEnd && *p) p++;
    return p < pEnd ? p + 1 : NULL;
}

BOOL PatchTemplateFontSize(void* pTemplate, DWORD cb, int nPointSize)
{
    if (!pTemplate || cb < sizeof(DLGTEMPLATE)) return FALSE;
    const WORD* pw = (const WORD*)pTemplate;
    // An odd byte count is rounded down to whole words, so 101 bytes are walked as 100.
    const WORD* pEnd = (const WORD*)((BYTE*)pTemplate + (cb & ~1u));
    DWORD dwStyle;
    const WORD* p;
    if (pw[0] == 1 && pw[1] == 0xFFFF) {           // the extended layout
        // The extended header is 26 bytes with the style at offset 12. The plain DLGTEMPLATE is 18
        // bytes and starts with the style.
        if (cb < 26) return FALSE;
        memcpy(&dwStyle, (BYTE*)pTemplate + 12, sizeof dwStyle);
        p = (const WORD*)((BYTE*)pTemplate + 26);
    } else {
        memcpy(&dwStyle, pTemplate, sizeof dwStyle);
        p = (const WORD*)((BYTE*)pTemplate + 18);
    }
    // Without DS_SETFONT no point size follows the caption, and writing there would damage the
    // item data.
    if (!(dwStyle & DS_SETFONT)) return FALSE;
    for (int i = 0; i < 3 && p; i++)                // menu, class, caption
        p = SkipSzOrOrd(p, pEnd);
    // The point size is the word right after the caption. In an extended template with empty menu,
    // class and caption it lies at byte 26 + 3 * 2 = 32.
    if (!p || p >= pEnd) return FALSE;
    *(WORD*)p = (WORD)nPointSize;
    return TRUE;
}

BOOL DoFieldDialogEx(HWND hwndOwner, LPCSTR pszTemplate, HGLOBAL hTemplate, BOOL bInMemory,
                     DlgField* pFields, int nFields, DLGFIELDHOOK pfnHook)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    // The record points to the caller's table and does not copy it, so the table must stay valid
    // for the whole run.
    DlgRecord* pRec = new (std::nothrow) DlgRecord{pFields, nFields, pfnHook};
    if (!pRec) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // resources are read-only: the named template runs from a patched copy
    void* pCopy = NULL;
    LPCDLGTEMPLATE pTemplate = NULL;
    if (bInMemory) {
        // The caller's memory block is patched and used in place, and it stays locked while the
        // dialog runs.
        void* p = hTemplate ? GlobalLock(hTemplate) : NULL;
        if (p) PatchTemplateFontSize(p, (DWORD)GlobalSize(hTemplate), g_nBaseFontSize);
        pTemplate = (LPCDLGTEMPLATE)p;
    } else {
        HRSRC hrsrc = FindResource(hInst, pszTemplate, RT_DIALOG);
        HGLOBAL hRes = hrsrc ? LoadResource(hInst, hrsrc) : NULL;
        const void* pRes = hRes ? LockResource(hRes) : NULL;
        DWORD cb = hrsrc ? SizeofResource(hInst, hrsrc) : 0;
        if (pRes && cb && (pCopy = malloc(cb)) != NULL) {
            memcpy(pCopy, pRes, cb);
            PatchTemplateFontSize(pCopy, cb, g_nBaseFontSize);
            pTemplate = (LPCDLGTEMPLATE)pCopy;
        }
    }
    // Stays -1 when no template could be had. That is also what DialogBoxIndirectParam answers on
    // failure, so both cases end in the same message below.
    INT_PTR nResult = -1;
    if (pTemplate) {
        // A hook may open another field dialog, so the outer pending record is saved here and put
        // back afterwards.
        DlgRecord* pOuter = s_pPendingRecord;
        s_pPendingRecord = pRec;
        nResult = DialogBoxIndirectParam(hInst, pTemplate, hwndOwner, FieldDlgProc, (LPARAM)pRec);
        s_pPendingRecord = pOuter;
    }
    if (bInMemory && hTemplate && pTemplate) GlobalUnlock(hTemplate);
    free(pCopy);
    // Safe to free only here: the modal call has returned, so the dialog that used the record is
    // gone.
    delete pRec;
    if (nResult == -1) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // Any other result counts as FALSE, so a hook that ends the dialog itself must pass TRUE to
    // report OK.
    return nResult == TRUE;
}

BOOL DoFieldDialog(HWND hwndOwner, LPCSTR pszTemplate, DlgField* pFields, int nFields, DLGFIELDHOOK pfnHook)
{
    return DoFieldDialogEx(hwndOwner, pszTemplate, NULL, FALSE, pFields, nFields, pfnHook);
}

BOOL DoFieldDialogIndirect(HWND hwndOwner, HGLOBAL hTemplate, DlgField* pFields, int nFields, DLGFIELDHOOK pfnHook)
{
    return DoFieldDialogEx(hwndOwner, NULL, hTemplate, TRUE, pFields, nFields, pfnHook);
}

// ---------------------------------------------------------------------------
// Fields

DlgField* DlgFindField(int id, DlgField* pFields, int nFields)
{
    for (int i = 0; i < nFields; i++) {
        DlgField* pf = &pFields[i];
        // A radio group answers to each of its buttons: with a = 201 and b = 203, id 202 finds the
        // group's field. Other kinds match by wId alone.
        if (pf->wKind == FK_RADIO ? (id >= pf->a && id <= pf->b) : pf->wId == id) return pf;
    }
    return NULL;
}

// If the value cannot be formatted, the control keeps its present text.
void DlgSetFieldValue(HWND hDlg, int id, LONG lValue, int nKind, int a)
{
    char sz[VALUE_TEXTMAX];
    if (FormatValueIn(CurrentValueContext(), lValue, nKind, sz, a, 64)) SetDlgItemText(hDlg, id, sz);
}

// A failed parse gives 0, which may also be a valid value, so only *pbOk tells the two apart. pbOk
// may be NULL.
LONG DlgGetFieldValue(HWND hDlg, int id, BOOL* pbOk, int nKind, int a, int b)
{
    char sz[VALUE_TEXTMAX + 1];
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    LONG l = 0;
    BOOL bOk = ParseValueIn(CurrentValueContext(), sz, nKind, &l, a, b);
    if (pbOk) *pbOk = bOk;
    return bOk ? l : 0;
}

static void InitTrackList(HWND hwndList, const DlgField* pf)
{
    BOOL bCombo = pf->a == 0;
    UINT msgInsert = bCombo ? CB_INSERTSTRING : LB_INSERTSTRING;
    SendMessage(hwndList, bCombo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    // The list gets a fixed number of rows, whether the tracks exist or not. A row carries no text
    // or track data, and DrawTrackItem works everything out from the row number.
    for (int i = 0; i < TRACKLIST_ITEMS; i++)
        SendMessage(hwndList, msgInsert, (WPARAM)-1, 0);     // owner-drawn: item data 0
    SendMessage(hwndList, bCombo ? CB_SETCURSEL : LB_SETCURSEL, (WPARAM)pf->lValue, 0);
}

void DlgInitFields(HWND hDlg, BOOL bSubclass, DlgField* pFields, int nFields)
{
    for (int i = 0; i < nFields; i++) {
        DlgField* pf = &pFields[i];
        HWND hwndCtl = GetDlgItem(hDlg, pf->wKind == FK_RADIO ? pf->a : pf->wId);
        // A field whose control is not in the template is skipped, so its stored value stays as it
        // is.
        if (!hwndCtl) continue;
        switch (pf->wKind) {
        case VT_TEXT:
            // For this kind lValue is a pointer to the caller's buffer, and NULL shows as empty
            // text.
            SetWindowText(hwndCtl, pf->lValue ? (LPCSTR)pf->lValue : "");
            // b is the buffer size with its terminating zero, so a buffer of 32 takes 31
            // characters. With b of 1 or less no limit is set, because EM_LIMITTEXT reads 0 as its
            // maximum.
            if (pf->b > 1) SendMessage(hwndCtl, EM_LIMITTEXT, pf->b - 1, 0);
            break;
        case FK_TRACKLIST:
            InitTrackList(hwndCtl, pf);
            break;
        case FK_CHECK:
            CheckDlgButton(hDlg, pf->wId, pf->lValue ? BST_CHECKED : BST_UNCHECKED);
            if (bSubclass) SubclassFieldCheck(hwndCtl);
            break;
        case FK_RADIO:
            // The value is an index from the first button: a = 201 with lValue 2 checks 203.
            CheckRadioButton(hDlg, pf->a, pf->b, pf->a + (int)pf->lValue);
            break;
        default:
            // Kinds left to the hook also arrive here and are passed over.
            if (IsTypedKind(pf->wKind)) {
                DlgSetFieldValue(hDlg, pf->wId, (LONG)pf->lValue, pf->wKind, pf->a);
                if (bSubclass) SubclassFieldEdit(hwndCtl);
            }
            break;
        }
    }
}

static int RadioIndex(HWND hDlg, const DlgField* pf)
{
    for (int id = pf->a; id <= pf->b; id++)
        if (IsDlgButtonChecked(hDlg, id) == BST_CHECKED) return id - pf->a;
    return (int)pf->lValue;     // none checked: the value stays
}

// Goes in table order, so the user is sent to the earliest bad field first. Text, lists, checks
// and radios cannot fail, and fields without a control are skipped.
DlgField* DlgCheckFields(HWND hDlg, DlgField* pFields, int nFields)
{
    for (int i = 0; i < nFields; i++) {
        DlgField* pf = &pFields[i];
        if (!IsTypedKind(pf->wKind) || !GetDlgItem(hDlg, pf->wId)) continue;
        BOOL bOk;
        DlgGetFieldValue(hDlg, pf->wId, &bOk, pf->wKind, pf->a, pf->b);
        if (!bOk) return pf;
    }
    return NULL;
}

DlgField* DlgReadFields(HWND hDlg, DlgField* pFields, int nFields)
{
    // Checking everything first makes the reading all or nothing: one bad field leaves the whole
    // table unchanged.
    if (DlgField* pBad = DlgCheckFields(hDlg, pFields, nFields)) return pBad;
    for (int i = 0; i < nFields; i++) {
        DlgField* pf = &pFields[i];
        HWND hwndCtl = GetDlgItem(hDlg, pf->wKind == FK_RADIO ? pf->a : pf->wId);
        if (!hwndCtl) continue;
        switch (pf->wKind) {
        case VT_TEXT:
            // Writes straight into the caller's buffer, which must hold at least b characters.
            if (pf->lValue && pf->b > 0) GetWindowText(hwndCtl, (LPSTR)pf->lValue, pf->b);
            break;
        case FK_TRACKLIST:
            // With no row selected the message answers -1, and that is what gets stored.
            pf->lValue = (LONG)SendMessage(hwndCtl, pf->a == 0 ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
            break;
        case FK_CHECK:
            pf->lValue = IsDlgButtonChecked(hDlg, pf->wId) == BST_CHECKED ? 1 : 0;
            break;
        case FK_RADIO:
            pf->lValue = RadioIndex(hDlg, pf);
            break;
        default:
            if (IsTypedKind(pf->wKind)) {
                BOOL bOk;
                // The cast to DWORD widens without a sign where LONG_PTR has 64 bits: a LONG of -1
                // is stored as 4294967295. DlgInitFields casts back to LONG and shows the same
                // value again.
                pf->lValue = (DWORD)DlgGetFieldValue(hDlg, pf->wId, &bOk, pf->wKind, pf->a, pf->b);
            }
            break;
        }
    }
    return NULL;
}

DlgField* DlgCheckFromThru(HWND hDlg, const DlgRecord* pRec)
{
    DlgField* pFrom = DlgFindField(IDC_FIELD_FROM, pRec->pFields, pRec->nFields);
    DlgField* pThru = DlgFindField(IDC_FIELD_THRU, pRec->pFields, pRec->nFields);
    // The order check applies only when both fields are in the table and hold times.
    if (!pFrom || !pThru || !IsTimeKind(pFrom->wKind) || !IsTimeKind(pThru->wKind)) return NULL;
    BOOL bOkFrom, bOkThru;
    DWORD dwFrom = (DWORD)DlgGetFieldValue(hDlg, IDC_FIELD_FROM, &bOkFrom, pFrom->wKind, pFrom->a, pFrom->b);
    DWORD dwThru = (DWORD)DlgGetFieldValue(hDlg, IDC_FIELD_THRU, &bOkThru, pThru->wKind, pThru->a, pThru->b);
    // The comparison is unsigned and equal times pass: From 480 with Thru 240 is refused, 480 with
    // 480 is not. Text that does not parse gives NULL here, since DlgCheckFields reports it.
    return bOkFrom && bOkThru && dwThru < dwFrom ? pFrom : NULL;
}

void FormatFieldError(int nKind, int a, int b, LPSTR pszOut, int cchOut)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szFmt[128], szLine[128], szAgain[64];
    szLine[0] = 0;
    switch (nKind) {
    case VT_INT:
        LoadString(hInst, IDS_FIELD_INT_RANGE, szFmt, sizeof szFmt);
        snprintf(szLine, sizeof szLine, szFmt, (short)a, (short)b);
        break;
    case VT_WORD:
        LoadString(hInst, IDS_FIELD_WORD_RANGE, szFmt, sizeof szFmt);
        // The limits are kept as shorts, so the cast to WORD recovers the upper half of the range:
        // a stored -1 reads as 65535.
        snprintf(szLine, sizeof szLine, szFmt, (unsigned)(WORD)a, (unsigned)(WORD)b);
        break;
    case VT_HUNDREDTHS:
        // hundredths are signed: a negative minimum needs the signed form
        LoadString(hInst, (short)a < 0 ? IDS_FIELD_INT_RANGE : IDS_FIELD_WORD_RANGE, szFmt, sizeof szFmt);
        // Limits are stored in hundredths but shown in whole units, so 30000 appears as 300.
        snprintf(szLine, sizeof szLine, szFmt, (short)a / 100, (short)b / 100);
        break;
    case VT_PITCH:
        LoadString(hInst, IDS_FIELD_BAD_PITCH, szLine, sizeof szLine);
        break;
    default:
        LoadString(hInst, IDS_FIELD_INVALID, szLine, sizeof szLine);
        break;
    }
    LoadString(hInst, IDS_FIELD_TRY_AGAIN, szAgain, sizeof szAgain);
    char szAll[129];
    // snprintf cuts the joined text at 128 characters, and lstrcpyn then cuts it to the caller's
    // size. Both leave a terminating zero.
    snprintf(szAll, sizeof szAll, "%s\n%s", szLine, szAgain);
    lstrcpyn(pszOut, szAll, cchOut);
}

void DlgFieldError(HWND hDlg, int nKind, int a, int b)
{
    (void)hDlg;
    char sz[129];
    FormatFieldError(nKind, a, b, sz, sizeof sz);
    ErrorMsg(sz);
}

void DlgSelectField(HWND hDlg, int id)
{
    HWND hwndCtl = GetDlgItem(hDlg, id);
    if (!hwndCtl) return;
    // Both messages are posted so that the focus moves after the current message is done.
    // WM_NEXTDLGCTL, with TRUE marking wParam as a window handle, also lets the dialog manager
    // update the default button, which SetFocus would not.
    PostMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)hwndCtl, TRUE);
    PostMessage(hwndCtl, EM_SETSEL, 0, 32767);
}

// ---------------------------------------------------------------------------
// The script binding: each kind's type limits, not the dialog's own

int DlgBindFieldValue(DlgField* pf, LONG_PTR v)
{
    switch (pf->wKind) {
    case VT_TEXT:
        // The pointer itself is stored. If the field is later read from a dialog, DlgReadFields
        // writes up to b characters into that memory.
        pf->lValue = v;
        return FIELDBIND_OK;
    case VT_LONG: case VT_OFFSET:
        // The range is symmetric, so -2147483648 is refused.
        if (v < -2147483647LL || v > 2147483647LL) return FIELDBIND_RANGE;
        pf->lValue = v;
        return FIELDBIND_OK;
    case VT_MBT: case VT_SMPTE: case VT_TIME:
        // Times are unsigned 32-bit values, so the full range up to 4294967295 is allowed.
        if (v < 0 || v > 4294967295LL) return FIELDBIND_RANGE;
        pf->lValue = v;
        return FIELDBIND_OK;
    case VT_HEX: case VT_WORD: case VT_DURATION:
        if (v < 0 || v > 65535) return FIELDBIND_RANGE;
        pf->lValue = v;
        return FIELDBIND_OK;
    case VT_HUNDREDTHS: case VT_FIXED26:
        return FIELDBIND_BADKIND;
    }
    // Track list, check box and radio kinds pass on to the 16-bit limits below. Kinds above
    // FK_RADIO belong to the hook and are refused.
    if (pf->wKind > FK_RADIO) return FIELDBIND_BADKIND;
    // For a typed kind, -1 is stored as 65535, while a list index of -1 stays -1. A refused value
    // leaves lValue unchanged.
    if (v < -32767 || v > 32767) return FIELDBIND_RANGE;
    // 16-bit values keep a zero high word; list, check and radio indexes are plain ints
    pf->lValue = IsTypedKind(pf->wKind) ? (LONG_PTR)(WORD)v : v;
    return FIELDBIND_OK;
}

// ---------------------------------------------------------------------------
// The dialog procedure

static void CreateFieldSpins(HWND hDlg, const DlgRecord* pRec)
{
    // Three quarters of a scroll bar's width, in whole pixels: 17 gives 12.
    int cxSpin = GetSystemMetrics(SM_CXVSCROLL) * 3 / 4;
    for (int i = 0; i < pRec->nFields; i++) {
        const DlgField* pf = &pRec->pFields[i];
        HWND hwndEdit = IsTypedKind(pf->wKind) ? GetDlgItem(hDlg, pf->wId) : NULL;
        if (!hwndEdit) continue;
        RECT rc;
        GetWindowRect(hwndEdit, &rc);
        // Converts the screen rectangle to dialog coordinates, treating the RECT as two points.
        MapWindowPoints(NULL, hDlg, (POINT*)&rc, 2);
        // The spin stands 2 pixels right of the edit and overlaps it by one pixel above and below:
        // an edit 20 high at 30 gets a spin 22 high at 29.
        CreateSpinCtrl(hDlg, hwndEdit, rc.right + 2, rc.top - 1, cxSpin, rc.bottom - rc.top + 2, WS_BORDER, 0);
    }
}

static BOOL CALLBACK SetChildFont(HWND hwnd, LPARAM lParam)
{
    SendMessage(hwnd, WM_SETFONT, (WPARAM)lParam, FALSE);
    // TRUE keeps the enumeration going to the next child.
    return TRUE;
}

static void FieldDlgOnInit(HWND hDlg, DlgRecord* pRec)
{
    // Runs before the record is stored, so messages sent while the controls are being filled find
    // it through the pending pointer.
    DlgInitFields(hDlg, TRUE, pRec->pFields, pRec->nFields);
    SetWindowLongPtr(hDlg, DWLP_USER, (LONG_PTR)pRec);
    CreateFieldSpins(hDlg, pRec);
    CENTERWINDOW(hDlg, FALSE);
    // Comes after the spins are created so that they are among the children that get the font.
    if (g_hfontNormal) EnumChildWindows(hDlg, SetChildFont, (LPARAM)g_hfontNormal);
}

static void DlgOnMidiKeyTimer(HWND hDlg)
{
    int nKey;
    HWND hwndFocus = GetFocus();
    DlgRecord* pRec = DlgRecordOf(hDlg);
    // Nothing is written unless a key was reported since the focus check and some control has the
    // focus.
    if (!pRec || !hwndFocus || !DlgGetLastMidiKeyPressed(&nKey)) return;
    DlgField* pf = DlgFindField(GetDlgCtrlID(hwndFocus), pRec->pFields, pRec->nFields);
    // Only the focused pitch field takes the key. The mask keeps the number within 0 to 127.
    if (pf && pf->wKind == VT_PITCH) DlgSetFieldValue(hDlg, pf->wId, nKey & 0x7F, VT_PITCH, pf->a);
}

// notifications the framework handles before the hook sees WM_COMMAND
static void FieldDlgOnNotify(HWND hDlg, int id, HWND hwndCtl, UINT nCode)
{
    DlgRecord* pRec = DlgRecordOf(hDlg);
    DlgField* pf = pRec ? DlgFindField(id, pRec->pFields, pRec->nFields) : NULL;
    if (!pf || !hwndCtl) return;
    if (IsTimeKind(pf->wKind) && nCode == EN_KILLFOCUS) {
        BOOL bOk;
        LONG l = DlgGetFieldValue(hDlg, id, &bOk, pf->wKind, pf->a, pf->b);
        // Leaving a time field rewrites it in its standard form. Text that does not parse stays as
        // typed, without a message, until OK reports it.
        if (bOk) DlgSetFieldValue(hDlg, id, l, pf->wKind, pf->a);
    } else if (pf->wKind == VT_PITCH && nCode == EN_SETFOCUS) {
        DlgGetLastMidiKeyPressed(NULL);
        // Polls for a MIDI key every 200 ms, but only while a pitch field has the focus.
        // EN_KILLFOCUS stops the timer.
        SetTimer(hDlg, IDT_MIDIKEY, 200, NULL);
    } else if (pf->wKind == VT_PITCH && nCode == EN_KILLFOCUS) {
        KillTimer(hDlg, IDT_MIDIKEY);
    } else if (pf->wKind == FK_TRACKLIST && pf->a == 1 && nCode == LBN_DBLCLK) {
        // Posted, so the list box finishes its own double-click handling before OK closes the
        // dialog.
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    } else if (pf->wKind == FK_RADIO && nCode == BN_CLICKED) {
        // Checks the clicked button and clears the rest of a..b, so the group works even if its
        // buttons do not switch by themselves.
        CheckRadioButton(hDlg, pf->a, pf->b, id);
    } else if (pf->wKind == FK_RADIO && nCode == BN_DOUBLECLICKED) {
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    }
}

// For these messages Windows takes the dialog procedure's return value itself as the answer. For
// others it reads DWLP_MSGRESULT.
static BOOL AnswersDirectly(UINT msg)
{
    switch (msg) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_COMPAREITEM:
    case WM_INITDIALOG:
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK FieldDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // DefDlgProc asks the dialog procedure first, and FALSE here lets it go on with its own
    // handling. The flag is cleared at once, so that further messages sent during that handling
    // are processed normally.
    if (s_bReentry) {
        s_bReentry = FALSE;
        return FALSE;
    }
    // Fields are filled before the hook sees WM_INITDIALOG, so the hook can still change what the
    // controls show.
    if (msg == WM_INITDIALOG) FieldDlgOnInit(hDlg, (DlgRecord*)lParam);
    if (msg == WM_COMMAND) FieldDlgOnNotify(hDlg, LOWORD(wParam), (HWND)lParam, HIWORD(wParam));
    DlgRecord* pRec = (DlgRecord*)GetWindowLongPtr(hDlg, DWLP_USER);
    if (!pRec) pRec = s_pPendingRecord;
    LRESULT lr = pRec && pRec->pfnHook ? pRec->pfnHook(hDlg, msg, wParam, lParam)
                                       : DlgDefaultProc(hDlg, msg, wParam, lParam);
    if (AnswersDirectly(msg)) return (INT_PTR)lr;
    SetWindowLongPtr(hDlg, DWLP_MSGRESULT, lr);
    // TRUE stops the dialog manager's own handling even when the result is 0. A hook must
    // therefore pass what it does not handle to DlgDefaultProc, or that default is lost.
    return TRUE;
}

// ---------------------------------------------------------------------------
// The default handling

static void DlgDefaultOnOk(HWND hDlg)
{
    DlgRecord* pRec = DlgRecordOf(hDlg);
    if (!pRec) { EndDialog(hDlg, TRUE); return; }
    // everything is checked before anything is stored
    if (DlgField* pBad = DlgCheckFields(hDlg, pRec->pFields, pRec->nFields)) {
        // The dialog stays open after the message, with the focus going to the field at fault.
        DlgFieldError(hDlg, pBad->wKind, pBad->a, pBad->b);
        DlgSelectField(hDlg, pBad->wId);
        return;
    }
    if (DlgField* pFrom = DlgCheckFromThru(hDlg, pRec)) {
        ErrorMsgId(IDS_FROM_AFTER_THRU);
        DlgSelectField(hDlg, pFrom->wId);
        return;
    }
    DlgReadFields(hDlg, pRec->pFields, pRec->nFields);
    EndDialog(hDlg, TRUE);
}

static DlgField* TrackListField(HWND hDlg, int id)
{
    DlgRecord* pRec = DlgRecordOf(hDlg);
    DlgField* pf = pRec ? DlgFindField(id, pRec->pFields, pRec->nFields) : NULL;
    return pf && pf->wKind == FK_TRACKLIST ? pf : NULL;
}

static void DrawTrackItem(const DRAWITEMSTRUCT* pdis, const DlgField* pf)
{
    HDC hdc = pdis->hDC;
    RECT rc = pdis->rcItem;
    BOOL bSel = (pdis->itemState & ODS_SELECTED) != 0;
    FillRect(hdc, &rc, GetSysColorBrush(bSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(hdc, GetSysColor(bSel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(hdc, TRANSPARENT);
    int nTrack = (int)pdis->itemID - (pf->b == 1 ? 1 : 0);
    CTRACK* pTrack = NULL;
    BOOL bExists = nTrack >= 0 && g_pSeq && g_pSeq->m_tracks.LOOKUP(nTrack, &pTrack) && pTrack;
    HFONT hfont = (nTrack < 0 || bExists) ? g_hfontNormal : g_hfontItalic;
    HFONT hfontOld = hfont ? SelectFont(hdc, hfont) : NULL;
    SIZE size;
    GetTextExtentPoint32(hdc, "X", 1, &size);
    // Centres the text vertically: a row 20 high with text 16 high starts 2 pixels down.
    int y = rc.top + (rc.bottom - rc.top - size.cy) / 2;
    int cxChar = g_cxChar ? g_cxChar : 8;
    HINSTANCE hInst = GetModuleHandle(NULL);
    char sz[160];
    if (nTrack < 0) {
        LoadString(hInst, IDS_NONE, sz, sizeof sz);
        TextOut(hdc, rc.left + cxChar / 2, y, sz, lstrlen(sz));
    } else {
        snprintf(sz, sizeof sz, "%d", nTrack + 1);
        TextOut(hdc, rc.left + cxChar / 2, y, sz, lstrlen(sz));
        if (bExists) lstrcpyn(sz, pTrack->m_strName.GETTEXT(), sizeof sz);
        else LoadString(hInst, IDS_TRACK_BLANK, sz, sizeof sz);
        // The name starts at the fifth character column, past the number. With cxChar 8 that is 40
        // pixels from the left, with the number at 4.
        ExtTextOut(hdc, rc.left + 5 * cxChar, y, ETO_CLIPPED, &rc, sz, lstrlen(sz), NULL);
    }
    // The device context belongs to the control, so its old font has to go back in.
    if (hfontOld) SelectFont(hdc, hfontOld);
    if (pdis->itemState & ODS_FOCUS) DrawFocusRect(hdc, &rc);
}

LRESULT DlgDefaultProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // TRUE lets the dialog manager give the focus to the first control.
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: DlgDefaultOnOk(hDlg); return 0;
        case IDCANCEL: EndDialog(hDlg, FALSE); return 0;
        case IDC_FIELD_HELP:
            if (g_hwndFrame) PostMessage(g_hwndFrame, WMU_CONTEXTHELP, GetHelpContext(), 0);
            return 0;
        }
        // Other commands need nothing more, since FieldDlgOnNotify has already dealt with the
        // field notifications.
        return 0;
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pmis = (MEASUREITEMSTRUCT*)lParam;
        // This message can arrive before WM_INITDIALOG, when only the pending record can tell that
        // the control is a track list.
        if (pmis->CtlType == ODT_MENU || !TrackListField(hDlg, pmis->CtlID)) break;
        pmis->itemHeight = g_cyLine ? g_cyLine : 16;
        pmis->itemWidth = GetClientWidth(GetDlgItem(hDlg, pmis->CtlID));
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pdis = (const DRAWITEMSTRUCT*)lParam;
        const DlgField* pf = pdis->CtlType == ODT_MENU ? NULL : TrackListField(hDlg, pdis->CtlID);
        // An itemID of -1 means there is no row to draw, as in a combo box with no selection.
        if (!pf || pdis->itemID == (UINT)-1) break;
        DrawTrackItem(pdis, pf);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == IDT_MIDIKEY) { DlgOnMidiKeyTimer(hDlg); return 0; }
        break;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // The WM_CTLCOLOR messages are numbered in sequence, so the difference gives a control
        // type: 0 for a message box, 1 for an edit, up to 6 for a static.
        return (LRESULT)DefCtlColor(hDlg, (HDC)wParam, (HWND)lParam, (int)(msg - WM_CTLCOLORMSGBOX));
    }
    // the dialog manager's own handling: it calls FieldDlgProc first, which steps aside once
    s_bReentry = TRUE;
    LRESULT lr = DefDlgProc(hDlg, msg, wParam, lParam);
    // Cleared again in case DefDlgProc did not call FieldDlgProc. A flag left set would make the
    // next message go unhandled.
    s_bReentry = FALSE;
    return lr;
}
