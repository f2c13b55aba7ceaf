// Receiving a bank from a MIDI input, with the dump-request macros of
// [Dump Request Macros]: the macro's text becomes the request message that
// goes out before the dump is recorded.
#include "utilviews/sysx/sysxview.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "resource.h"
#include "res_sysx.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/progress.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "app/frame/frame.h"
#include "app/commands/dispatch.h"

// Fills a bank of the song from an open MIDI input. ReceiveSysxBank first settles the bank,
// creating or emptying it if need be, then runs a dialog that leaves the chosen input and macro
// name in s_pInput and s_szRequest. The macro's text goes through ParseDumpRequest, which may also
// change the buffer count and size, and the result is handed to the bank's RECEIVE together with a
// progress object that can stop it. At the end the request is freed, a bank left without data is
// destroyed and the row is drawn again.
static const char s_szMacros[] = "Dump Request Macros";
enum { SYSX_MACROTEXT = 512, SYSX_REQUESTNAME = 80 };

// A string that cannot be loaded becomes empty text, so callers use the buffer without a check.
static void LoadStr(UINT id, LPSTR psz, int cch)
{
    if (!LoadString(GetModuleHandle(NULL), id, psz, cch))
        psz[0] = 0;
}

// Closed devices do not count, and a missing device list means no input. The dialog below fills
// its input list by the same ISOPEN test.
BOOL HasMidiInput()
{
    CMIDIINDEVPTRLIST* pList = SEQGETTHEMIDIINDEVICES();
    for (int i = 0; pList && i < pList->GETCOUNT(); i++)
        if (pList->GETAT(i) && pList->GETAT(i)->ISOPEN())
            return TRUE;
    return FALSE;
}

static BOOL IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

static void ShowTooLarge()
{
    char szFormat[160], sz[200];
    LoadStr(IDS_SYSX_MACROTOOLARGE, szFormat, sizeof szFormat);
    snprintf(sz, sizeof sz, szFormat, (unsigned long)SEQ_MAXSYSXLENGTH);
    ErrorMsg(sz);
}

// the number a macro's FD or FE stands for; FALSE when the question was cancelled
static BOOL AskMacroValue(int v, int* pnValue)
{
    // A channel is asked for as 1 to 128 and handed back from 0, so an answer of 10 gives 9; a
    // patch is 0 to 127 both ways.
    BOOL bChannel = v == 0xFD;
    WORD w = bChannel ? 1 : 0;
    if (!PromptValueSimple(g_hwndFrame, IDS_SYSX_MACROTITLE, bChannel ? IDS_SYSX_CHANNELPROMPT : IDS_SYSX_PATCHPROMPT,
                           &w, VT_INT, bChannel ? 1 : 0, bChannel ? 128 : 127, IDM_VIEW_SYSX))
        return FALSE;
    *pnValue = bChannel ? w - 1 : w;
    return TRUE;
}

// Reads hexadecimal bytes set apart by blanks, up to the first semicolon, which is overwritten
// with a zero in the caller's buffer. N or S with a decimal number sets the buffer count or size
// and gives no byte. The count and size passed in serve as defaults and are changed only on
// success. The result is a locked global block to be released with FreeDumpRequest, or NULL after
// a message or a cancelled question.
BYTE* ParseDumpRequest(LPSTR pszText, DWORD* pcbCount, int* pnBuffers, DWORD* pcbBuffer)
{
    *pcbCount = 0;
    if (char* pSemi = strchr(pszText, ';'))
        *pSemi = 0;
    // a byte takes at least one character of the text
    size_t cbMax = strlen(pszText) + 1;
    BYTE* pab = (BYTE*)malloc(cbMax);
    if (!pab) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return NULL;
    }
    DWORD cb = 0;
    long lBuffers = *pnBuffers, lSize = (long)*pcbBuffer;
    // After FC the next value waits in nHeld and the one following is ORed onto it to make a
    // single byte. FC 40 FD with channel 3 as the answer gives 40 | 02, so 42 is stored.
    enum { EMIT, HOLD, COMBINE } state = EMIT;
    int nHeld = 0;
    const char* p = pszText;
    for (;;) {
        while (IsBlank(*p))
            p++;
        if (!*p)
            break;
        char* pEnd;
        long lValue = strtol(p, &pEnd, 16);
        // strtol stops at the first character that is no hex digit: for N64 it consumes nothing
        // and p stays on the N, for F0 p lands just behind the 0.
        p = pEnd;
        if (*p && !IsBlank(*p)) {
            if (*p == 'N' || *p == 'n' || *p == 'S' || *p == 's') {
                BOOL bBuffers = *p == 'N' || *p == 'n';
                long l = strtol(p + 1, &pEnd, 10);
                if (pEnd == p + 1 || l < 1 || l > (long)SEQ_MAXSYSXLENGTH) {
                    free(pab);
                    if (pEnd == p + 1 || l < 1)
                        ErrorMsgId(IDS_SYSX_NOTANUMBER);
                    else
                        ShowTooLarge();
                    return NULL;
                }
                (bBuffers ? lBuffers : lSize) = l;
                p = pEnd;
                continue;
            }
            free(pab);
            ErrorMsgId(IDS_SYSX_NOTANUMBER);
            return NULL;
        }
        // Only the low eight bits count, so 1F0 is taken as F0.
        int v = (int)(lValue & 0xFF);
        if (v == 0xFC) {
            state = HOLD;
            continue;
        }
        // The answer replaces FD or FE in v and can then be held or combined like a plain byte.
        if ((v == 0xFD || v == 0xFE) && !AskMacroValue(v, &v)) {
            free(pab);
            return NULL;
        }
        if (state == HOLD) {
            nHeld = v;
            state = COMBINE;
            continue;
        }
        if (cb >= cbMax) {
            free(pab);
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return NULL;
        }
        pab[cb++] = (BYTE)(state == COMBINE ? (nHeld | v) : v);
        state = EMIT;
    }
    // the receive space is bounded by what a bank holds
    if ((unsigned long long)lBuffers * (unsigned long long)lSize > SEQ_MAXSYSXLENGTH) {
        // The product was taken in 64 bits because two large factors could wrap a 32-bit value and
        // slip under the limit.
        free(pab);
        ShowTooLarge();
        return NULL;
    }
    // A text of only N and S items gives no bytes but still needs a block: a non-NULL pointer
    // tells the caller that parsing succeeded, and the count of 0 that there is nothing to send.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb ? cb : 1);
    BYTE* pOut = h ? (BYTE*)GlobalLock(h) : NULL;
    if (!pOut) {
        if (h)
            GlobalFree(h);
        free(pab);
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return NULL;
    }
    memcpy(pOut, pab, cb);
    free(pab);
    *pcbCount = cb;
    *pnBuffers = (int)lBuffers;
    *pcbBuffer = (DWORD)lSize;
    return pOut;
}

// Finds the handle again from the locked pointer. NULL is accepted, so ReceiveSysxBank can call
// this on paths that never made a request.
void FreeDumpRequest(BYTE* p)
{
    if (!p)
        return;
    HGLOBAL h = GlobalHandle(p);
    GlobalUnlock(h);
    GlobalFree(h);
}

// ---- the Receive System Exclusive dialog

static int s_nLastRequest;
// Set by the dialog on OK; ReceiveSysxBank clears it and s_pInput beforehand, so a cancelled
// dialog leaves nothing over from the last run.
static char s_szRequest[SYSX_REQUESTNAME];
static CMIDIINDEV* s_pInput;
static DlgField s_aDrmFields[] = {
    { IDC_SYSX_REQUEST, FK_OWN19, 0, 0, 0 },
    { IDC_SYSX_INPUT, FK_OWN19, 0, 0, 0 },
};

static BOOL SysxDrmOnInit(HWND hDlg)
{
    char* pszKeys = NULL;
    int cbKeys = 32768;
    // Tries 32768 bytes first, then 2048 less each time down to 2048, so that names can still be
    // listed when memory is short.
    for (; cbKeys > 2047 && !(pszKeys = (char*)malloc(cbKeys)); cbKeys -= 2048) {}
    if (!pszKeys) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        EndDialog(hDlg, FALSE);
        return TRUE;
    }
    HWND hwndList = GetDlgItem(hDlg, IDC_SYSX_REQUEST);
    HDC hdc = GetDC(hwndList);
    HGDIOBJ hOld = SelectObject(hdc, g_hfontBold ? (HGDIOBJ)g_hfontBold : GetStockObject(DEFAULT_GUI_FONT));
    int cxWidest = 0;
    auto add = [&](LPCSTR psz) {
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)psz);
        SIZE size;
        if (GetTextExtentPoint32(hdc, psz, lstrlen(psz), &size) && size.cx > cxWidest)
            cxWidest = size.cx;
    };
    char szFirst[64];
    LoadStr(IDS_SYSX_YOUSTARTDUMP, szFirst, sizeof szFirst);
    add(szFirst);
    GetIniString(s_szMacros, NULL, "", pszKeys, cbKeys, NULL);
    // The names lie one after another, each with its own zero, and an empty one ends them.
    for (const char* p = pszKeys; *p; p += strlen(p) + 1)
        add(p);
    SelectObject(hdc, hOld);
    ReleaseDC(hwndList, hdc);
    free(pszKeys);
    int nRows = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
    // There may be fewer macros than last time, so the remembered row is held to the last one.
    SendMessage(hwndList, LB_SETCURSEL, s_nLastRequest < nRows - 1 ? s_nLastRequest : nRows - 1, 0);
    RECT rc;
    GetClientRect(hwndList, &rc);
    SendMessage(hwndList, LB_SETHORIZONTALEXTENT, cxWidest > rc.right ? cxWidest : rc.right, 0);

    HWND hwndInput = GetDlgItem(hDlg, IDC_SYSX_INPUT);
    CMIDIINDEVPTRLIST* pList = SEQGETTHEMIDIINDEVICES();
    for (int i = 0; pList && i < pList->GETCOUNT(); i++) {
        CMIDIINDEV* pDev = pList->GETAT(i);
        if (!pDev || !pDev->ISOPEN())
            continue;
        int n = (int)SendMessage(hwndInput, CB_ADDSTRING, 0, (LPARAM)pDev->GETNAME());
        // The device pointer is kept as item data, so OK can read it back whatever position the
        // name was given.
        SendMessage(hwndInput, CB_SETITEMDATA, n, (LPARAM)pDev);
    }
    // With no open device nothing gets selected; OK then leaves s_pInput NULL, which
    // ReceiveSysxBank treats like a cancel.
    SendMessage(hwndInput, CB_SETCURSEL, 0, 0);
    return TRUE;
}

static LRESULT CALLBACK SysxDrmDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        return SysxDrmOnInit(hDlg);
    }
    if (msg == WM_COMMAND) {
        HWND hwndList = GetDlgItem(hDlg, IDC_SYSX_REQUEST);
        switch (LOWORD(wParam)) {
        case IDOK: {
            int r = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
            s_nLastRequest = r < 0 ? 0 : r;
            char sz[512] = "";
            // A text that would not fit with its zero is not fetched, and the request name stays
            // empty.
            if (r >= 0 && SendMessage(hwndList, LB_GETTEXTLEN, r, 0) < (LRESULT)sizeof sz)
                SendMessage(hwndList, LB_GETTEXT, r, (LPARAM)sz);
            lstrcpyn(s_szRequest, sz, sizeof s_szRequest);
            HWND hwndInput = GetDlgItem(hDlg, IDC_SYSX_INPUT);
            int i = (int)SendMessage(hwndInput, CB_GETCURSEL, 0, 0);
            s_pInput = i < 0 ? NULL : (CMIDIINDEV*)SendMessage(hwndInput, CB_GETITEMDATA, i, 0);
            break;
        }
        // Cancel remembers the row as well, but sets neither the name nor the input.
        case IDCANCEL: {
            int r = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
            s_nLastRequest = r < 0 ? 0 : r;
            break;
        }
        case IDC_SYSX_REQUEST:
            // Posted, not sent, so the list box is done with the double-click before the dialog
            // closes.
            if (HIWORD(wParam) == LBN_DBLCLK)
                PostMessage(hDlg, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// ---- receiving

class CSysxReceiveProgress : public ISYSXRECEIVE {
public:
    // Results 1 and 2 of ShowOngoingProcess both stop the receiving, and only 2 sets the cancel
    // flag. The text is NULL while the byte count stands still.
    int OnProgress(BOOL* pbCancel, DWORD cbReceived, DWORD cbSpace) override
    {
        char szTitle[64], sz[128];
        LoadStr(IDS_SYSX_RECEIVETITLE, szTitle, sizeof szTitle);
        LPCSTR pszText = NULL;
        if ((LONG)cbReceived != m_lLastShown) {
            char szFormat[96];
            LoadStr(IDS_SYSX_RECEIVESTATUS, szFormat, sizeof szFormat);
            snprintf(sz, sizeof sz, szFormat, (unsigned long)cbReceived, (unsigned long)cbSpace);
            pszText = sz;
            m_lLastShown = (LONG)cbReceived;
        }
        switch (ShowOngoingProcess(g_hwndFrame, szTitle, pszText, OPO_DONEBUTTON)) {
        case 1: *pbCancel = FALSE; return 0;
        case 2: *pbCancel = TRUE; return 0;
        }
        return 1;
    }
private:
    // No byte count equals -1, so the first call shows its text even at 0 bytes.
    LONG m_lLastShown = -1;
};

void ReceiveSysxBank(int r, HWND)
{
    if (!HasMidiInput() || !g_pSeq)
        return;
    CSYSXBANK* pBank = NULL;
    g_pSeq->m_sysxBanks.LOOKUP(r, &pBank);
    BOOL bGo = TRUE;
    // Only a bank with data raises the question. No empties it, Yes keeps the data, and any other
    // answer skips to the clean-up at the end, which leaves a bank with data alone.
    if (pBank && pBank->m_cbData) {
        switch (MsgBoxYesNoCancel(g_hwndFrame, MAKEINTRESOURCE(IDS_SYSX_APPEND), 0, IDM_VIEW_SYSX)) {
        case IDNO:
            pBank->REMOVEALL();
            SysxRefreshRows(r);
            CountSongChange();
            break;
        case IDYES:
            break;
        default:
            bGo = FALSE;
        }
    } else if (!pBank) {
        pBank = CSYSXBANK::CREATE(g_pSeq, r);
        if (!pBank) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return;
        }
    }
    if (bGo) {
        UINT nOldHelp = SetHelpContext(IDM_VIEW_SYSX);
        s_szRequest[0] = 0;
        s_pInput = NULL;
        bGo = DoFieldDialog(g_hwndFrame, IDD_SYSXDRM, s_aDrmFields, 2, SysxDrmDlgProc) && s_pInput;
        SetHelpContext(nOldHelp);
    }
    BYTE* pRequest = NULL;
    DWORD cbRequest = 0;
    int nBuffers = 0;
    DWORD cbBuffer = 0;
    if (bGo) {
        // These are the defaults that N and S items in the macro can replace.
        nBuffers = GetIniInt(NULL, "SysxReceiveBuffers", 128, NULL);
        cbBuffer = (DWORD)GetIniInt(NULL, "SysxReceiveBuffersSize", 512, NULL);
        char* pszText = (char*)malloc(SYSX_MACROTEXT);
        if (!pszText) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            bGo = FALSE;
        } else {
            // A name without an entry gives empty text, and the receiving then starts without a
            // request.
            GetIniString(s_szMacros, s_szRequest, "", pszText, SYSX_MACROTEXT, NULL);
            if (pszText[0]) {
                pRequest = ParseDumpRequest(pszText, &cbRequest, &nBuffers, &cbBuffer);
                if (!pRequest)
                    bGo = FALSE;
                else if (!pBank->GETNAME()[0])
                    pBank->SETNAME(s_szRequest);
            }
            free(pszText);
        }
    }
    if (bGo) {
        CSysxReceiveProgress progress;
        int nRes = pBank->RECEIVE(s_pInput, &progress, cbRequest ? pRequest : NULL, cbRequest, nBuffers, cbBuffer);
        ShowOngoingProcess(NULL, NULL, NULL, 0);
        if (nRes == SYSXRECV_OK)
            CountSongChange();
        else if (nRes == SYSXRECV_INCOMPLETE)
            ErrorMsgId(IDS_SYSX_INCOMPLETE);
        else if (nRes == SYSXRECV_NOMEMORY)
            ErrorMsgId(IDS_OUT_OF_MEMORY);
    }
    FreeDumpRequest(pRequest);
    // Cancelled and failed runs come here too, so a bank created above does not stay in the song
    // when nothing arrived.
    if (!pBank->m_cbData)
        CSYSXBANK::DESTROY(pBank);
    SysxRefreshRows(r);
}
