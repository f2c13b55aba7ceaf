// The Sysx view: a list of the 256 bank numbers and ten buttons working on
// the selected bank. Its state is kept here: the view is single-instance.
#include "utilviews/sysx/sysxview.h"
#include <commdlg.h>
#include <stdio.h>
#include <string.h>
#include "orvutil.h"
#include "orvfile.h"
#include "resource.h"
#include "res_sysx.h"
#include "core/song.h"
#include "core/songfile.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/progress.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/classrows.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/settings.h"
#include "app/frame/frame.h"
#include "app/frame/startup.h"
#include "app/frame/statusline.h"
#include "app/commands/menus.h"
#include "app/commands/dispatch.h"

#ifndef OBM_CHECK
// Shows the song's system exclusive banks in an owner-drawn list beside a column of buttons and
// carries out their commands. SysxViewOnCommand takes a command from a button, a key or a
// double-click and applies it to the selected row. The rows hold no bank data: drawing looks the
// bank up in g_pSeq each time, so a change to a bank has to be followed by SysxRefreshRows, and by
// CountSongChange to mark the song. The buttons that send, receive, load, save, edit or delete are
// refused while playing. s_hwndView is set from WM_CREATE to WM_DESTROY, and the helpers find the
// list through it.
#define OBM_CHECK 32760     // the system's check-mark bitmap
#endif

static const char s_szPlacement[] = "Sysx View";
// Bank numbers start at 0, so there is one row more than the highest number.
enum { SYSX_BANKS = SEQ_MAXSYSXBANK + 1, SYSX_EDITLINE = 18, SYSX_EDITMAX = 32767 };

static HWND s_hwndView;
static WNDPROC s_pfnListProc;

HWND GetSysxViewWnd() { return s_hwndView; }

static HWND SysxList() { return s_hwndView ? GetDlgItem(s_hwndView, SYSX_LIST) : NULL; }

// NULL stands for an unused number as well as for no song, so callers need to test only the
// pointer.
static CSYSXBANK* FindBank(int n)
{
    CSYSXBANK* pBank = NULL;
    if (!g_pSeq || !g_pSeq->m_sysxBanks.LOOKUP(n, &pBank))
        return NULL;
    return pBank;
}

// Falls back to row 0 without a list or a selection, so the result can serve as a bank number
// unchecked.
static int SelectedRow()
{
    HWND hwndList = SysxList();
    int r = hwndList ? (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0) : -1;
    return r < 0 ? 0 : r;
}

static void LoadStr(UINT id, LPSTR psz, int cch)
{
    if (!LoadString(GetModuleHandle(NULL), id, psz, cch))
        psz[0] = 0;
}

// refused while playing: the message, and FALSE
static BOOL NotWhilePlaying()
{
    if (!g_bPlaying)
        return TRUE;
    ErrorMsgId(IDS_SYSX_NOTWHILEPLAYING);
    return FALSE;
}

// ---- rows and buttons

void SysxEnableButtons(int r)
{
    if (!s_hwndView)
        return;
    BOOL bBank = FindBank(r) != NULL;
    // These need a bank that exists. Receive, load and edit are not among them because they create
    // the bank for an unused number themselves.
    static const int s_aNeedBank[] = { SYSX_SEND, SYSX_NAME, SYSX_AUTO, SYSX_PORT, SYSX_DELETE, SYSX_SAVEBANK };
    for (int id : s_aNeedBank)
        EnableWindow(GetDlgItem(s_hwndView, id), bBank);
    EnableWindow(GetDlgItem(s_hwndView, SYSX_RECEIVE), HasMidiInput());
}

// From 0 up, r names the one row to replace; a negative r rebuilds the whole list and keeps the
// selection, or takes row 0 if there was none. Either way the row ends up selected and the buttons
// follow it.
void SysxRefreshRows(int r)
{
    HWND hwndList = SysxList();
    if (!hwndList)
        return;
    // Painting is held back while rows come and go, and the invalidation at the end draws the
    // final state once.
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    if (r < 0) {
        int nSel = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
        SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
        // The list box is created without LBS_HASSTRINGS, so the number is stored as item data and
        // not read as a string pointer.
        for (int i = 0; i < SYSX_BANKS; i++)
            SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)i);
        r = nSel < 0 ? 0 : nSel;
    } else {
        // Deleting the row drops its selection, which LB_SETCURSEL below puts back.
        SendMessage(hwndList, LB_DELETESTRING, r, 0);
        SendMessage(hwndList, LB_INSERTSTRING, r, (LPARAM)r);
    }
    SendMessage(hwndList, LB_SETCURSEL, r, 0);
    SysxEnableButtons(r);
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
}

static void SysxDrawRow(const DRAWITEMSTRUCT* pdis)
{
    // An owner-drawn list box without items reports item -1 when it gets the focus; the range test
    // drops it.
    int i = (int)pdis->itemID;
    if (i < 0 || i >= SYSX_BANKS)
        return;
    HDC hdc = pdis->hDC;
    RECT rc = pdis->rcItem;
    BOOL bSel = (pdis->itemState & ODS_SELECTED) != 0;
    SetTextColor(hdc, GetSysColor(bSel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(bSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // Fills the whole row with the background first, since the texts after it cover only their own
    // cells.
    ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal ? (HGDIOBJ)g_hfontNormal : GetStockObject(DEFAULT_GUI_FONT));
    int cx = g_cxChar;
    CSYSXBANK* pBank = FindBank(i);
    char sz[128];
    snprintf(sz, sizeof sz, "%3d", i);
    TextOut(hdc, rc.left, rc.top, sz, lstrlen(sz));
    if (pBank)
        lstrcpyn(sz, pBank->GETNAME(), 120);
    else
        LoadStr(IDS_SYSX_EMPTY, sz, sizeof sz);
    // Columns count from the list's left edge, which lies 14 characters inside the view. A column
    // moved here needs its heading in SysxViewOnPaint moved too.
    RECT rcName = { rc.left + 5 * cx, rc.top, rc.left + 41 * cx - 1, rc.bottom };
    ExtTextOut(hdc, rcName.left, rc.top, ETO_CLIPPED, &rcName, sz, lstrlen(sz), NULL);
    snprintf(sz, sizeof sz, "%7lu", pBank ? (unsigned long)pBank->m_cbData : 0UL);
    SetTextAlign(hdc, TA_RIGHT);
    TextOut(hdc, rc.left + 48 * cx, rc.top, sz, lstrlen(sz));
    // Has to be undone before the next columns, whose x is a left edge again.
    SetTextAlign(hdc, TA_LEFT);
    if (pBank && pBank->m_wAutoSend) {
        HBITMAP hbm = LoadBitmap(NULL, MAKEINTRESOURCE(OBM_CHECK));
        BITMAP bm = {};
        GetObject(hbm, sizeof bm, &bm);
        HDC hdcMem = CreateCompatibleDC(hdc);
        HGDIOBJ hOldBm = SelectObject(hdcMem, hbm);
        int cy = rc.bottom - rc.top;
        StretchBlt(hdc, rc.left + 49 * cx, rc.top, cy, cy, hdcMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        // The bitmap must leave the memory DC before it can be deleted.
        SelectObject(hdcMem, hOldBm);
        DeleteDC(hdcMem);
        DeleteObject(hbm);
    } else {
        TextOut(hdc, rc.left + 49 * cx, rc.top, "--", 2);
    }
    if (pBank) {
        // Ports are stored from 0 and shown from 1.
        snprintf(sz, sizeof sz, "%d", pBank->m_wPort + 1);
        TextOut(hdc, rc.left + 54 * cx, rc.top, sz, lstrlen(sz));
    }
    if (pdis->itemState & ODS_FOCUS)
        DrawFocusRect(hdc, &rc);
    SelectObject(hdc, hOld);
}

// ---- sending

int CSysxSendProgress::OnProgress(DWORD cbSent)
{
    // cbSent counts from the start of the current bank; adding m_cbBefore places it within the
    // whole run.
    DWORD cbCount = m_cbBefore + cbSent, cbTotal = m_cbTotal;
    Scale(&cbCount, &cbTotal);
    char szTitle[64];
    LoadStr(IDS_SYSX_SENDTITLE, szTitle, sizeof szTitle);
    if (!ProgressPct(g_hwndFrame, (LONG)cbCount, (LONG)cbTotal, szTitle, TRUE))
        return 0;
    // The message line gets the real byte count, not the scaled one, and only when it differs from
    // the last one shown.
    DWORD cb = m_cbBefore + cbSent;
    if ((LONG)cb != m_lLastShown) {
        char szFormat[96];
        LoadStr(IDS_SYSX_SENDSTATUS, szFormat, sizeof szFormat);
        MsgLine(szFormat, m_nBank, (unsigned long)cb, (unsigned long)m_cbTotal);
        m_lLastShown = (LONG)cb;
    }
    return 1;
}

// Halves both figures together until the total fits in 16 bits, which keeps their ratio: 100000 of
// 200000 becomes 50000 of 100000 and then 25000 of 50000.
void CSysxSendProgress::Scale(DWORD* pcbCount, DWORD* pcbTotal)
{
    while (*pcbTotal > 0xFFFF) {
        *pcbTotal /= 2;
        *pcbCount /= 2;
    }
}

// Called after sending whatever the result, so that the message line is cleared before an error
// box comes up.
void CSysxSendProgress::Finish()
{
    ProgressPct(g_hwndFrame, 0, 0, NULL, TRUE);
    MsgLine(NULL);
    m_lLastShown = -1;
}

// TRUE only when SEND reports SYSXSEND_OK. A missing port or a driver error gets a message; a
// cancel, an empty bank or an unused number returns FALSE silently.
BOOL SendSysxBank(int r)
{
    if (!NotWhilePlaying())
        return FALSE;
    CSYSXBANK* pBank = FindBank(r);
    if (!pBank || !pBank->m_cbData)
        return FALSE;
    CSysxSendProgress progress(pBank->m_cbData);
    progress.SetBank(r, 0);
    int nRes = pBank->SEND(&progress);
    progress.Finish();
    if (nRes == SYSXSEND_NOPORT || nRes == SYSXSEND_DRIVER)
        ErrorMsgId(IDS_SYSX_SENDPROBLEM);
    return nRes == SYSXSEND_OK;
}

// every bank (or every auto-send bank) in number order; stops when cancelled
// or a port is missing
static void SendBanks(BOOL bAutoOnly, BOOL bAsk)
{
    if (!g_pSeq)
        return;
    // A first pass adds up the bytes, because the progress needs the total before the first bank
    // goes out. With nothing to send it ends here, before any question.
    DWORD cbTotal = 0;
    int n;
    CSYSXBANK* pBank;
    for (int i = 0; g_pSeq->m_sysxBanks.GETAT(i, &n, &pBank); i++)
        if (!bAutoOnly || pBank->m_wAutoSend)
            cbTotal += pBank->m_cbData;
    if (!cbTotal)
        return;
    if (bAsk) {
        // The question is owned by the popup in front, since the frame itself may be disabled
        // behind a dialog.
        HWND hwndOwner = g_hwndFrame ? GetLastActivePopup(g_hwndFrame) : NULL;
        if (MsgBoxOkCancel(hwndOwner, MAKEINTRESOURCE(IDS_SYSX_ASKAUTOSEND), 0, IDM_VIEW_SYSX) != IDOK)
            return;
    }
    CSysxSendProgress progress(cbTotal);
    DWORD cbBefore = 0;
    for (int i = 0; g_pSeq->m_sysxBanks.GETAT(i, &n, &pBank); i++) {
        if (bAutoOnly && !pBank->m_wAutoSend)
            continue;
        progress.SetBank(n, cbBefore);
        int nRes = pBank->SEND(&progress);
        // After a driver error the next bank is still tried, and the failed one's bytes count as
        // done so the progress stays in step: with banks of 300 and 500 bytes the second starts at
        // 300 of 800 either way.
        if (nRes == SYSXSEND_CANCELLED || nRes == SYSXSEND_NOPORT)
            break;
        cbBefore += pBank->m_cbData;
    }
    progress.Finish();
}

void SendAllSysxBanks()
{
    if (NotWhilePlaying())
        SendBanks(FALSE, FALSE);
}

// Does not test for playing, unlike SendAllSysxBanks. The question appears only if the caller
// wants it, the setting allows it and g_bExitAfterPlay is not set.
void SendAutoSysxBanks(BOOL bAsk)
{
    SendBanks(TRUE, bAsk && g_bAskSysxAutoSend && !g_bExitAfterPlay);
}

// ---- the byte editor

static int s_nEditBank;
static DlgField s_aEditFields[] = {
    { IDC_SYSX_TEXT, FK_OWN19, 0, 0, 0 },
};

// Shows the bank's bytes as text and writes them back on OK. Text that cannot be converted keeps
// the dialog open with the caret or selection at the trouble, while running out of memory closes
// it.
static LRESULT CALLBACK SysxEditDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hwndEdit = GetDlgItem(hDlg, IDC_SYSX_TEXT);
    if (msg == WM_INITDIALOG) {
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        // Zero lifts the edit control's default limit on typed text.
        SendMessage(hwndEdit, EM_LIMITTEXT, 0, 0);
        // An unused number leaves the field empty; its bank is created on OK.
        if (CSYSXBANK* pBank = FindBank(s_nEditBank)) {
            CTempCursor wait;
            BeginWaitCursor(&wait);
            // The line width must be the same in both calls, because this length sizes the buffer
            // that the conversion fills.
            DWORD cch = pBank->GETTEXTLENGTH(SYSX_EDITLINE);
            if (cch >= SYSX_EDITMAX) {
                EndTempCursor(&wait);
                ErrorMsgId(IDS_SYSX_TOOLARGETOEDIT);
                EndDialog(hDlg, FALSE);
                return TRUE;
            }
            char* psz = (char*)malloc(cch + 1);
            if (!psz) {
                EndTempCursor(&wait);
                ErrorMsgId(IDS_OUT_OF_MEMORY);
                EndDialog(hDlg, FALSE);
                return TRUE;
            }
            pBank->CONVERTDATATOTEXT(psz, SYSX_EDITLINE);
            psz[cch] = 0;
            SetWindowText(hwndEdit, psz);
            free(psz);
            EndTempCursor(&wait);
        }
        // From here on the flag tells whether the user changed anything, which decides if OK reads
        // the text at all.
        SendMessage(hwndEdit, EM_SETMODIFY, FALSE, 0);
        SendMessage(hwndEdit, EM_SETSEL, 0, 0);
        SendMessage(hwndEdit, WM_SETFONT, (WPARAM)GetStockObject(SYSTEM_FIXED_FONT), FALSE);
        SetFocus(hwndEdit);
        // FALSE because the focus was set here; TRUE would let the dialog manager place it.
        return FALSE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_SYSX_TEXT && HIWORD(wParam) == EN_ERRSPACE) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        EndDialog(hDlg, FALSE);
        return TRUE;
    }
    // OK with unchanged text passes on to the default handling, and the bank's bytes stay
    // untouched.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK && SendMessage(hwndEdit, EM_GETMODIFY, 0, 0)) {
        CTempCursor wait;
        BeginWaitCursor(&wait);
        int cch = GetWindowTextLength(hwndEdit);
        char* psz = (char*)malloc(cch + 1);
        // The bank is looked up only once the buffer exists, so a NULL pBank below covers a failed
        // buffer as well as a failed CREATE.
        CSYSXBANK* pBank = psz ? FindBank(s_nEditBank) : NULL;
        if (psz && !pBank)
            pBank = CSYSXBANK::CREATE(g_pSeq, s_nEditBank);
        if (!pBank) {
            free(psz);
            EndTempCursor(&wait);
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            EndDialog(hDlg, FALSE);
            return TRUE;
        }
        GetWindowText(hwndEdit, psz, cch + 1);
        int nOffset = 0;
        int nRes = pBank->SETDATAFROMTEXT(psz, &nOffset);
        free(psz);
        EndTempCursor(&wait);
        switch (nRes) {
        case SYSXTEXT_OK:
            CountSongChange();
            break;
        case SYSXTEXT_NOF0:
            ErrorMsgId(IDS_SYSX_NOF0);
            SendMessage(hwndEdit, EM_SETSEL, 0, 0);
            SetFocus(hwndEdit);
            return TRUE;
        case SYSXTEXT_NOF7:
            ErrorMsgId(IDS_SYSX_NOF7);
            SendMessage(hwndEdit, EM_SETSEL, cch, cch);
            SetFocus(hwndEdit);
            return TRUE;
        case SYSXTEXT_NOMEMORY:
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            EndDialog(hDlg, FALSE);
            return TRUE;
        case SYSXTEXT_NOTANUMBER:
            ErrorMsgId(IDS_SYSX_NOTANUMBER);
            // Selects the single character at the offset the conversion reported, so the user sees
            // where it stopped.
            SendMessage(hwndEdit, EM_SETSEL, nOffset, nOffset + 1);
            SetFocus(hwndEdit);
            return TRUE;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// The dialog procedure learns the bank number from s_nEditBank. A bank created for text that was
// refused and then given up holds no bytes, so it is destroyed here before the row is redrawn.
BOOL SysxEditDialog(int r, HWND)
{
    s_nEditBank = r;
    s_aEditFields[0].lValue = r;
    UINT nOldHelp = SetHelpContext(IDM_VIEW_SYSX);
    BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_SYSXEDIT, s_aEditFields, 1, SysxEditDlgProc);
    SetHelpContext(nOldHelp);
    CSYSXBANK* pBank = FindBank(r);
    if (pBank && !pBank->m_cbData)
        CSYSXBANK::DESTROY(pBank);
    SysxRefreshRows(r);
    return bOk;
}

// ---- files

static void PrepareSysxFileDialog(OPENFILENAME& ofn, LPSTR pszFilter, int cchFilter, LPSTR pszPath, int cchPath,
                                  LPSTR pszExt, int cchExt)
{
    // ofn keeps pointers to the caller's three buffers, so they have to outlive the dialog. The
    // flags are left to the caller, who knows whether it loads or saves.
    HINSTANCE hInst = GetModuleHandle(NULL);
    LOADSTRINGLIST(hInst, IDS_SYSX_FILTERS, pszFilter, cchFilter);
    LoadStr(IDS_SYSX_DEFEXT, pszExt, cchExt);
    pszPath[0] = 0;
    ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_hwndFrame;
    ofn.lpstrFilter = pszFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = pszPath;
    ofn.nMaxFile = cchPath;
    // NULL leaves the starting folder to the system until one has been remembered.
    ofn.lpstrInitialDir = g_szSysxDir[0] ? g_szSysxDir : NULL;
    ofn.lpstrDefExt = pszExt;
}

static void RememberSysxDir(LPCSTR pszPath)
{
    const char* pSlash = strrchr(pszPath, '\\');
    if (!pSlash)
        return;
    // For C:\bank\a.syx the last backslash has index 7, so cch is 7; lstrcpyn counts the closing
    // zero, and 8 makes it copy C:\bank.
    int cch = (int)(pSlash - pszPath);
    if (cch >= (int)sizeof g_szSysxDir)
        return;         // a folder longer than the setting holds is not remembered
    lstrcpyn(g_szSysxDir, pszPath, cch + 1);
}

static void ShowLimitMessage(UINT idFormat)
{
    char szFormat[160], sz[200];
    LoadStr(idFormat, szFormat, sizeof szFormat);
    snprintf(sz, sizeof sz, szFormat, (unsigned long)SEQ_MAXSYSXLENGTH);
    ErrorMsg(sz);
}

// reads the file into the bank; FALSE after a message
static BOOL LoadSysxFile(CSYSXBANK* pBank, LPCSTR pszPath)
{
    CRAWDISKFILE file;
    if (!file.OPEN(pszPath, CFILE::modeRead)) {
        ErrorMsgId(IDS_SYSX_OPENFILE);
        return FALSE;
    }
    // The seek to the end yields the file's size, which is judged before any byte is read.
    LONG lLength = file.SEEK(0, CFILE::end);
    file.SEEK(0, CFILE::begin);
    // The file is added to what the bank holds, so its size is compared with the room left and not
    // with the full limit. The value -1 is this function's own code for a file that does not fit.
    int nRes;
    if (lLength < 0)
        nRes = SYSXFILE_READERROR;
    else if ((DWORD)lLength > SEQ_MAXSYSXLENGTH - pBank->m_cbData)
        nRes = -1;      // more than a bank holds: nothing read
    else
        nRes = pBank->APPENDDATAFROMFILE(&file, (DWORD)lLength);
    // Closed before the messages, so no box keeps the file open while it waits.
    file.CLOSE();
    switch (nRes) {
    case SYSXFILE_OK: return TRUE;
    case -1: ShowLimitMessage(IDS_SYSX_FILETOOLARGE); break;
    case SYSXFILE_NOMEMORY: ErrorMsgId(IDS_OUT_OF_MEMORY); break;
    case SYSXFILE_READERROR: ErrorMsgId(IDS_SYSX_READFILE); break;
    default: ErrorMsgId(IDS_SYSX_FRAMING); break;
    }
    return FALSE;
}

// FALSE only for Cancel at the append question, which makes SysxViewOnCommand leave the focus
// alone. Failures after a message return TRUE just like success.
static BOOL SysxLoadBank(int r)
{
    CSYSXBANK* pBank = FindBank(r);
    // Marks a bank created here. Only such a bank is destroyed when the file dialog is cancelled
    // or the loading fails; one that was there before stays.
    BOOL bNew = FALSE;
    if (pBank && pBank->m_cbData) {
        int nAnswer = MsgBoxYesNoCancel(g_hwndFrame, MAKEINTRESOURCE(IDS_SYSX_APPEND), 0, IDM_VIEW_SYSX);
        if (nAnswer == IDCANCEL)
            return FALSE;
        if (nAnswer == IDNO) {
            pBank->REMOVEALL();
            SysxRefreshRows(r);
            CountSongChange();
        }
    } else if (!pBank) {
        pBank = CSYSXBANK::CREATE(g_pSeq, r);
        if (!pBank) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return TRUE;
        }
        bNew = TRUE;
    }
    char szFilter[128], szPath[MAX_PATH], szExt[8];
    OPENFILENAME ofn;
    PrepareSysxFileDialog(ofn, szFilter, sizeof szFilter, szPath, sizeof szPath, szExt, sizeof szExt);
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!RunFileDialog(&ofn, FALSE)) {
        if (bNew)
            CSYSXBANK::DESTROY(pBank);
        return TRUE;
    }
    RememberSysxDir(szPath);
    CTempCursor wait;
    BeginWaitCursor(&wait);
    BOOL bOk = LoadSysxFile(pBank, szPath);
    EndTempCursor(&wait);
    if (bOk) {
        // A bank without a name is given the path of the file it came from.
        if (!pBank->GETNAME()[0])
            pBank->SETNAME(szPath);
        SysxRefreshRows(r);
        CountSongChange();
    } else if (bNew) {
        CSYSXBANK::DESTROY(pBank);
    }
    return TRUE;
}

static void SysxSaveBank(int r)
{
    CSYSXBANK* pBank = FindBank(r);
    if (!pBank || !pBank->m_cbData)
        return;
    char szFilter[128], szPath[MAX_PATH], szExt[8];
    OPENFILENAME ofn;
    PrepareSysxFileDialog(ofn, szFilter, sizeof szFilter, szPath, sizeof szPath, szExt, sizeof szExt);
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    if (!RunFileDialog(&ofn, TRUE))
        return;
    RememberSysxDir(szPath);
    CTempCursor wait;
    BeginWaitCursor(&wait);
    CRAWDISKFILE file;
    if (!file.OPEN(szPath, CFILE::modeCreate | CFILE::modeWrite)) {
        EndTempCursor(&wait);
        ErrorMsgId(IDS_SYSX_OPENFILE);
        return;
    }
    DWORD cb = file.WRITE(pBank->m_pData, pBank->m_cbData);
    // Closing can fail as well, so its result counts along with the number of bytes written.
    BOOL bClosed = file.CLOSE();
    EndTempCursor(&wait);
    if (cb < pBank->m_cbData || !bClosed)
        ErrorMsgId(IDS_SYSX_WRITEFILE);
}

// ---- commands

static void SysxViewOnCommand(HWND hwnd, int id, HWND hwndCtl, UINT nCode)
{
    // Read once before any dialog opens, so the whole command works on the row that was selected
    // when it arrived.
    int r = SelectedRow();
    BOOL bFocus = TRUE;
    switch (id) {
    case SYSX_LIST:
        // A changed selection only updates the buttons. The edit command is posted so that the
        // list box is done with the double-click before the dialog opens.
        if (nCode == LBN_SELCHANGE)
            SysxEnableButtons(r);
        else if (nCode == LBN_DBLCLK)
            PostMessage(hwnd, WM_COMMAND, SYSX_EDITBYTES, 0);
        return;
    case SYSX_SEND:
        SendSysxBank(r);
        break;
    case SYSX_SENDALL:
        SendAllSysxBanks();
        break;
    case SYSX_RECEIVE:
        if (!NotWhilePlaying())
            break;
        // The input may have closed since the button was enabled; then it beeps and brings the
        // buttons up to date.
        if (HasMidiInput()) {
            ReceiveSysxBank(r, hwnd);
        } else {
            MessageBeep(0);
            SysxEnableButtons(r);
        }
        break;
    case SYSX_NAME:
        if (CSYSXBANK* pBank = FindBank(r)) {
            char sz[SEQ_MAXSYSXBANKNAME + 1];
            lstrcpyn(sz, pBank->GETNAME(), sizeof sz);
            if (PromptValueSimple(g_hwndFrame, IDS_SYSX_BANKNAME, IDS_SYSX_BANKNAME, sz, VT_TEXT, 0, sizeof sz,
                                  IDM_VIEW_SYSX))
                pBank->SETNAME(sz);
            SysxRefreshRows(r);
            CountSongChange();
        }
        break;
    case SYSX_AUTO:
        if (CSYSXBANK* pBank = FindBank(r)) {
            // Any nonzero value becomes 0, and 0 becomes 1.
            pBank->m_wAutoSend = !pBank->m_wAutoSend;
            SysxRefreshRows(r);
            CountSongChange();
        }
        break;
    case SYSX_PORT:
        if (CSYSXBANK* pBank = FindBank(r)) {
            char szPrompt[64];
            LoadStr(IDS_SYSX_PORTPROMPT, szPrompt, sizeof szPrompt);
            // Asked for from 1 up to the port count and stored one lower, so an entered 3 is kept
            // as 2.
            WORD nPort = (WORD)(pBank->m_wPort + 1);
            if (PromptValue(g_hwndFrame, GetMenuItemText(GetHelpContext()), szPrompt, &nPort, VT_INT, 1,
                            CTHEOUTPORTS::GETMIDIPORTCOUNT(), IDM_VIEW_SYSX))
                pBank->m_wPort = (WORD)(nPort - 1);
            SysxRefreshRows(r);
            CountSongChange();
        }
        break;
    case SYSX_EDITBYTES:
        if (NotWhilePlaying() && SysxEditDialog(r, hwnd)) {
            SysxRefreshRows(r);
            CountSongChange();
        }
        break;
    case SYSX_DELETE:
        if (!NotWhilePlaying())
            break;
        if (CSYSXBANK* pBank = FindBank(r)) {
            if (MsgBoxOkCancel(g_hwndFrame, MAKEINTRESOURCE(IDS_SYSX_DELETEBANK), 0, IDM_VIEW_SYSX) == IDOK) {
                CSYSXBANK::DESTROY(pBank);
                SysxRefreshRows(r);
                CountSongChange();
            }
        }
        break;
    case SYSX_LOADBANK:
        if (NotWhilePlaying())
            bFocus = SysxLoadBank(r);
        break;
    case SYSX_SAVEBANK:
        if (NotWhilePlaying())
            SysxSaveBank(r);
        break;
    default:
        (void)hwndCtl;
        return;
    }
    // After a button the focus returns to the list, where the keys of SysxListSubclassProc work.
    if (bFocus && SysxList())
        SetFocus(SysxList());
}

static LRESULT CALLBACK SysxListSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Enter edits and Delete deletes the selected bank, through the same commands as the buttons;
    // the list box never sees these two keys.
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_DELETE)) {
        SendMessage(GetParent(hwnd), WM_COMMAND, wParam == VK_RETURN ? SYSX_EDITBYTES : SYSX_DELETE, 0);
        return 0;
    }
    if (msg == WM_CHAR) {
        HWND hwndView = GetParent(hwnd);
        // Lets a button's mnemonic work without Alt: a label with &S answers to s and S. The first
        // match uses up the character even if its button is disabled, so the list box does not act
        // on it. The loop relies on the button ids running without gaps.
        for (int id = SYSX_SEND; id <= SYSX_SAVEBANK; id++) {
            HWND hwndButton = GetDlgItem(hwndView, id);
            char sz[64];
            GetWindowText(hwndButton, sz, sizeof sz);
            const char* pAmp = strchr(sz, '&');
            // Given a value with no high part, CharUpper converts that single character instead of
            // reading a string. The BYTE casts keep characters above 127 from being sign-extended
            // into something like a pointer.
            if (pAmp && pAmp[1] && CharUpper((LPSTR)(UINT_PTR)(BYTE)pAmp[1]) == CharUpper((LPSTR)(UINT_PTR)(BYTE)wParam)) {
                if (IsWindowEnabled(hwndButton))
                    SendMessage(hwndView, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)hwndButton);
                return 0;
            }
        }
    }
    return CallWindowProc(s_pfnListProc, hwnd, msg, wParam, lParam);
}

// ---- the window

static BOOL SysxViewOnCreate(HWND hwnd)
{
    // Set before the children exist because SysxRefreshRows finds the list through it; WM_CREATE
    // clears it again if this returns FALSE.
    s_hwndView = hwnd;
    int cx = g_cxChar, cy = g_cyLine;
    HFONT hfont = g_hfontNormal ? g_hfontNormal : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HWND hwndList = CreateWindow("LISTBOX", NULL,
        WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | WS_TABSTOP
            | WS_VSCROLL | WS_BORDER,
        14 * cx, 5 * cy / 4, 64 * cx, rc.bottom - 5 * cy / 4 - cy / 2, hwnd, (HMENU)(UINT_PTR)SYSX_LIST,
        GetModuleHandle(NULL), NULL);
    if (!hwndList)
        return FALSE;
    SendMessage(hwndList, WM_SETFONT, (WPARAM)hfont, FALSE);
    // k is the control id and also picks the label and the place in the column, so ids and strings
    // must keep the same order. With cy at 16 the first button runs from 8 to 36, and the second
    // starts at 2 * 16 + 8 = 40.
    for (int k = SYSX_SEND; k <= SYSX_SAVEBANK; k++) {
        char sz[128];
        LoadStr(IDS_SYSX_SEND + k - 1, sz, sizeof sz);
        HWND hwndButton = CreateWindow("BUTTON", sz, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, cx / 2,
            2 * (k - 1) * cy + cy / 2, 12 * cx, cy + 3 * cy / 4, hwnd, (HMENU)(UINT_PTR)k, GetModuleHandle(NULL),
            NULL);
        if (!hwndButton)
            return FALSE;
        SendMessage(hwndButton, WM_SETFONT, (WPARAM)hfont, FALSE);
    }
    // The old procedure is kept because the subclass passes on to it all that it does not handle.
    s_pfnListProc = (WNDPROC)SetWindowLongPtr(hwndList, GWLP_WNDPROC, (LONG_PTR)SysxListSubclassProc);
    // The first filling: nothing is selected yet, so row 0 becomes the selection.
    SysxRefreshRows(-1);
    SendMessage(hwndList, LB_SETTOPINDEX, 0, 0);
    return TRUE;
}

static void SysxViewOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal ? (HGDIOBJ)g_hfontNormal : GetStockObject(DEFAULT_GUI_FONT));
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    int cx = g_cxChar;
    TextOut(hdc, 14 * cx, 0, "Bank", 4);
    TextOut(hdc, 19 * cx, 0, "Name", 4);
    // The heading ends where the figures end: the list starts at 14 characters and its length
    // column ends at 48, which makes 62.
    SetTextAlign(hdc, TA_RIGHT);
    TextOut(hdc, 62 * cx, 0, "Length", 6);
    SetTextAlign(hdc, TA_LEFT);
    TextOut(hdc, 63 * cx, 0, "Auto", 4);
    TextOut(hdc, 68 * cx, 0, "Port", 4);
    SelectObject(hdc, hOld);
    EndPaint(hwnd, &ps);
}

// There is one view at most; if it is already open this returns TRUE and changes nothing.
BOOL OpenSysxView()
{
    if (s_hwndView)
        return TRUE;
    int cx = g_cxChar, cy = g_cyLine;
    RECT rc = {};
    if (g_hwndMDIClient)
        GetClientRect(g_hwndMDIClient, &rc);
    int cxView = 80 * cx;
    // All but the last term give the bottom edge of the last button, by the same sums as in
    // SysxViewOnCreate. The three extra lines leave room for the caption and borders, which count
    // in the window's height.
    int cyView = 2 * (SYSX_SAVEBANK - 1) * cy + cy / 2 + cy + 3 * cy / 4 + 3 * cy;
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "SYSX.1";
    mcs.szTitle = GetMenuItemText(IDM_VIEW_SYSX);
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.cx = cxView;
    mcs.cy = cyView;
    // Places the view at the bottom right: in a client area 1000 pixels wide with cx at 8 it is
    // 640 wide and starts at 360. An area smaller than the view gives 0 instead of a negative
    // start.
    mcs.x = rc.right > cxView ? rc.right - cxView : 0;
    mcs.y = rc.bottom > cyView ? rc.bottom - cyView : 0;
    return CreateViewWindow(s_szPlacement, &mcs) != NULL;
}

BOOL CloseSysxView()
{
    if (!s_hwndView)
        return FALSE;
    // An MDI child has to be destroyed through its client window, which keeps track of the
    // children. WM_DESTROY clears s_hwndView during this call.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)s_hwndView, 0);
    return TRUE;
}

LRESULT CALLBACK SysxViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        if (!SysxViewOnCreate(hwnd)) {
            s_hwndView = NULL;
            // Makes the creation of the window fail, so no view with missing controls stays open.
            return -1;
        }
        break;
    case WM_DESTROY:
        // Saved while the window still exists, under the name that OpenSysxView passes when
        // creating it.
        SaveViewPlacement(hwnd, s_szPlacement);
        s_hwndView = NULL;
        break;
    case WM_SIZE:
        // A minimized window has no height to fit the list to. The sums must match those in
        // SysxViewOnCreate, or the list would jump at the first resize.
        if (wParam != SIZE_MINIMIZED) {
            int cy = g_cyLine;
            MoveWindow(GetDlgItem(hwnd, SYSX_LIST), 14 * g_cxChar, 5 * cy / 4, 64 * g_cxChar,
                       HIWORD(lParam) - 5 * cy / 4 - cy / 2, TRUE);
        }
        break;
    case WM_SETFOCUS:
        SetFocus(GetDlgItem(hwnd, SYSX_LIST));
        break;
    case WM_PAINT:
        SysxViewOnPaint(hwnd);
        return 0;
    // A fixed owner-drawn list box asks for this while it is being created, so g_cyLine must have
    // its value before the view opens.
    case WM_MEASUREITEM:
        ((MEASUREITEMSTRUCT*)lParam)->itemHeight = g_cyLine;
        return TRUE;
    case WM_DRAWITEM:
        if (((const DRAWITEMSTRUCT*)lParam)->CtlID == SYSX_LIST) {
            SysxDrawRow((const DRAWITEMSTRUCT*)lParam);
            return TRUE;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_COMMAND:
        SysxViewOnCommand(hwnd, LOWORD(wParam), (HWND)lParam, HIWORD(wParam));
        return 0;
    case WMU_SONGCHANGED:
        // Other hints leave the rows as they are; a newly opened song brings other banks, so all
        // rows are rebuilt.
        if ((int)wParam == HINT_SONGOPENED)
            SysxRefreshRows(-1);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return IDM_VIEW_SYSX;
    case WMU_SAVEVIEWSTATE:
        SaveViewPlacement(hwnd, s_szPlacement);
        return 0;
    }
    // Cases that leave the switch with break arrive here too, so DefViewProc sees those messages
    // after the view has done its part.
    return DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterSysxViewClass(HINSTANCE hInst)
{
    // The class name has to match szClass in OpenSysxView.
    static const ClassRow s_aRows[] = {
        { "SYSX.1", 0, 0, "SysxView", CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, SysxViewWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}
