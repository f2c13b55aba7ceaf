// Settings > Assign Instruments: the instrument definition that plays on each
// output port and channel, changed in the engine's map as the user clicks.
#include "app/instruments/instruments.h"
#include <stdio.h>
#include <new>
#include <vector>
#include "res_instruments.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/pairline.h"
#include "app/frame/frame.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"

enum { ASSIGN_SAVE, ASSIGN_PORTCHANNEL, ASSIGN_INSTRUMENT };
static DlgField s_aAssignFields[] = {
    { IDC_ASSIGN_SAVE, FK_CHECK, 1, 0, 0 },
    { IDC_ASSIGN_PORTCHANNEL, FK_OWN19, 0, 0, 0 },
    { IDC_ASSIGN_INSTRUMENT, FK_OWN19, 0, 0, 0 },
};

// the line between the two lists of the open dialog
static CListBoxPairLine* s_pPairLine;

// Ports and channels count from 0 inside and from 1 on screen: port 2, channel 3 starts with "3:"
// and ends with "/ 4", with the port's name in the middle.
void FormatPortChannel(int nPort, int nChannel, LPSTR psz, int cch)
{
    snprintf(psz, (size_t)cch, "%d: %s / %d", nPort + 1, CTHEOUTPORTS::GETNAME(nPort), nChannel + 1);
}

// the selected entries of the port/channel list; FALSE when there is no memory
static BOOL GetSelectedEntries(HWND hDlg, std::vector<int>* pv)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_ASSIGN_PORTCHANNEL);
    LRESULT n = SendMessage(hwndList, LB_GETSELCOUNT, 0, 0);
    pv->clear();
    if (n <= 0) return TRUE;
    try { pv->resize((size_t)n); } catch (...) { return FALSE; }
    // The list answers with the number it really copied; the vector is cut to that, and to nothing
    // on an error.
    n = SendMessage(hwndList, LB_GETSELITEMS, (WPARAM)n, (LPARAM)pv->data());
    pv->resize(n > 0 ? (size_t)n : 0);
    return TRUE;
}

// TRUE only when at least one entry is selected and all of them play the same instrument. An empty
// selection, a mixed one, entries without an instrument and a lack of memory give FALSE with
// *ppInstrument NULL.
BOOL GetCommonInstrument(HWND hDlg, CINSTRUMENT** ppInstrument)
{
    *ppInstrument = NULL;
    std::vector<int> v;
    if (!GetSelectedEntries(hDlg, &v) || v.empty()) return FALSE;
    // A list index is port * 16 + channel, so entry 35 is port 2, channel 3.
    CINSTRUMENT* pCommon = CTHEINSTRMAP::GET(v[0] / 16, v[0] % 16);
    for (int i : v)
        if (CTHEINSTRMAP::GET(i / 16, i % 16) != pCommon) return FALSE;
    *ppInstrument = pCommon;
    return pCommon != NULL;
}

// Makes the instrument list follow the port list. LB_SETCURSEL with -1 clears the selection, which
// is what a mixed choice or a name not in the list leads to, and it sends no LBN_SELCHANGE, so
// InstrumentAssignOnChoose does not run from here.
static void ShowCommonInstrument(HWND hDlg)
{
    CINSTRUMENT* p = NULL;
    HWND hwndList = GetDlgItem(hDlg, IDC_ASSIGN_INSTRUMENT);
    int i = GetCommonInstrument(hDlg, &p)
        ? (int)SendMessage(hwndList, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)p->GETNAME()) : -1;
    SendMessage(hwndList, LB_SETCURSEL, (WPARAM)i, 0);
    if (s_pPairLine) InvalidateRect(hDlg, &s_pPairLine->m_rcGap, TRUE);
}

static void FillInstrumentList(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_ASSIGN_INSTRUMENT);
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    CINSTRUMENTSET* pSet = SEQGETTHEINSTRUMENTS();
    for (int i = 0; i < pSet->GETCOUNT(); i++)
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)pSet->GETAT(i)->GETNAME());
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
}

static BOOL InstrumentAssignOnInitDialog(HWND hDlg)
{
    HWND hwndPorts = GetDlgItem(hDlg, IDC_ASSIGN_PORTCHANNEL);
    int nPorts = ListedPortCount();
    // The map has no room past MAXPORTS, so further ports are not offered.
    if (nPorts > CTHEINSTRMAP::MAXPORTS) nPorts = CTHEINSTRMAP::MAXPORTS;
    char sz[160];
    // Entries must stay in this order, all sixteen channels of a port together, because the other
    // functions work out port and channel from the index alone.
    for (int p = 0; p < nPorts; p++)
        for (int c = 0; c < 16; c++) {
            FormatPortChannel(p, c, sz, sizeof sz);
            SendMessage(hwndPorts, LB_ADDSTRING, 0, (LPARAM)sz);
        }
    FillInstrumentList(hDlg);
    LONG_PTR l = s_aAssignFields[ASSIGN_PORTCHANNEL].lValue;
    // Unpacks what InstrumentAssignDialog stored: port 2 in the low word and channel 3 in the high
    // word select entry 35.
    int nPort = LOWORD(l), nChannel = HIWORD(l);
    if (nChannel < 16)
        SendMessage(hwndPorts, LB_SETSEL, TRUE, nPort * 16 + nChannel);
    s_aAssignFields[ASSIGN_PORTCHANNEL].lValue = 0;
    s_pPairLine = new (std::nothrow) CListBoxPairLine(PS_SOLID, 2, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE));
    if (s_pPairLine)
        ListBoxPairLineAttach(s_pPairLine, hDlg, hwndPorts, GetDlgItem(hDlg, IDC_ASSIGN_INSTRUMENT));
    ShowCommonInstrument(hDlg);
    return TRUE;
}

// Writes the chosen instrument into the engine's map for every selected entry at once, without
// waiting for OK. No row, or a name that FIND does not know, leaves p NULL, and that is set as
// well.
static void InstrumentAssignOnChoose(HWND hDlg)
{
    CTempCursor wait;
    BeginWaitCursor(&wait);
    HWND hwndList = GetDlgItem(hDlg, IDC_ASSIGN_INSTRUMENT);
    CINSTRUMENT* p = NULL;
    int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    if (i >= 0) {
        LRESULT cch = SendMessage(hwndList, LB_GETTEXTLEN, i, 0);
        // The row is looked up by its text, not its position, so the list need not keep the set's
        // order.
        std::vector<char> name(cch > 0 ? (size_t)cch + 1 : 1, 0);
        SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)name.data());
        if (!SEQGETTHEINSTRUMENTS()->FIND(name.data(), &p)) p = NULL;
    }
    std::vector<int> v;
    if (!GetSelectedEntries(hDlg, &v))
        ErrorMsgId(1);
    else
        for (int n : v) CTHEINSTRMAP::SET(n / 16, n % 16, p);
    EndTempCursor(&wait);
    ShowCommonInstrument(hDlg);
}

static void InstrumentAssignOnDefine(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_ASSIGN_INSTRUMENT);
    CINSTRUMENT* p = NULL;
    int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    if (i >= 0) {
        LRESULT cch = SendMessage(hwndList, LB_GETTEXTLEN, i, 0);
        std::vector<char> name(cch > 0 ? (size_t)cch + 1 : 1, 0);
        SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)name.data());
        if (!SEQGETTHEINSTRUMENTS()->FIND(name.data(), &p)) p = NULL;
    }
    // The list is rebuilt because its names may no longer match the set. The button keeps its id
    // IDCANCEL and gets only a new caption, so it still takes back the assignments.
    if (DefineInstrumentsDialog(hDlg, p)) {
        FillInstrumentList(hDlg);
        char sz[32];
        LoadString(GetModuleHandle(NULL), IDS_ASSIGN_CLOSE, sz, sizeof sz);
        SetDlgItemText(hDlg, IDCANCEL, sz);
        ShowCommonInstrument(hDlg);
    }
    SetFocus(GetDlgItem(hDlg, IDC_ASSIGN_PORTCHANNEL));
}

LRESULT CALLBACK InstrumentAssignDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return InstrumentAssignOnInitDialog(hDlg);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ASSIGN_PORTCHANNEL:
            if (HIWORD(wParam) == LBN_SELCHANGE) ShowCommonInstrument(hDlg);
            return 0;
        case IDC_ASSIGN_INSTRUMENT:
            // A double-click has already made its choice through LBN_SELCHANGE; OK is posted, not
            // sent, so the list finishes handling the mouse before the dialog closes.
            if (HIWORD(wParam) == LBN_SELCHANGE) InstrumentAssignOnChoose(hDlg);
            else if (HIWORD(wParam) == LBN_DBLCLK)
                PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
            return 0;
        case IDC_ASSIGN_DEFINE:
            InstrumentAssignOnDefine(hDlg);
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hDlg, &ps);
        if (s_pPairLine)
            ListBoxPairLineDraw(s_pPairLine, hdc, GetDlgItem(hDlg, IDC_ASSIGN_PORTCHANNEL),
                                GetDlgItem(hDlg, IDC_ASSIGN_INSTRUMENT));
        EndPaint(hDlg, &ps);
        return 0;
    }
    case WM_DESTROY:
        delete s_pPairLine;
        s_pPairLine = NULL;
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// the map as the dialog found it, so that Cancel can put it back
struct InstrMapCopy {
    CINSTRUMENT* ap[CTHEINSTRMAP::MAXPORTS][16];
};

// Copies pointers, not the instruments behind them, so changes to a definition are not undone by
// RestoreInstrMap.
static void TakeInstrMap(InstrMapCopy* pCopy)
{
    for (int p = 0; p < CTHEINSTRMAP::MAXPORTS; p++)
        for (int c = 0; c < 16; c++) pCopy->ap[p][c] = CTHEINSTRMAP::GET(p, c);
}

// Compares addresses and never reads through pInstr, as the instrument may have been deleted since
// the pointer was copied. The default instrument is accepted even if the set does not list it.
static BOOL IsDefinedInstrument(const CINSTRUMENT* pInstr)
{
    CINSTRUMENTSET* pSet = SEQGETTHEINSTRUMENTS();
    for (int i = 0; i < pSet->GETCOUNT(); i++)
        if (pSet->GETAT(i) == pInstr) return TRUE;
    return pInstr == SEQGETTHEDEFAULTINSTRUMENT();
}

// An instrument deleted in Define Instruments meanwhile is gone from the map
// already; its entries keep what the engine put there.
static void RestoreInstrMap(const InstrMapCopy* pCopy)
{
    for (int p = 0; p < CTHEINSTRMAP::MAXPORTS; p++)
        for (int c = 0; c < 16; c++) {
            CINSTRUMENT* pWas = pCopy->ap[p][c];
            if (CTHEINSTRMAP::GET(p, c) != pWas && (!pWas || IsDefinedInstrument(pWas)))
                CTHEINSTRMAP::SET(p, c, pWas);
        }
}

// The port and channel preselect one entry, with negative values taken as 0. The map changes while
// the dialog is open, so a copy is taken first; without memory for it the dialog does not open.
BOOL InstrumentAssignDialog(HWND hwndOwner, int nPort, int nChannel)
{
    if (nPort < 0) nPort = 0;
    if (nChannel < 0) nChannel = 0;
    s_aAssignFields[ASSIGN_PORTCHANNEL].lValue = MAKELONG(nPort, nChannel);
    InstrMapCopy* pBefore = new (std::nothrow) InstrMapCopy;
    if (!pBefore) {
        ErrorMsgId(1);
        return FALSE;
    }
    TakeInstrMap(pBefore);
    BOOL bOk = DoFieldDialog(hwndOwner ? hwndOwner : g_hwndFrame, "InstrumentAssign", s_aAssignFields,
                             (int)(sizeof s_aAssignFields / sizeof s_aAssignFields[0]), InstrumentAssignDlgProc);
    // Cancel (or Close) takes back the clicks; the definitions made meanwhile stay
    if (!bOk) RestoreInstrMap(pBefore);
    delete pBefore;
    if (!bOk)
        return FALSE;
    // unchecked: the assignments hold for this session only
    if (s_aAssignFields[ASSIGN_SAVE].lValue) {
        char szPath[MAX_PATH];
        InstrumentFilePath("INSTRMAP.INI", szPath, sizeof szPath);
        // An empty path counts as a failed write, and the message then names the bare file. The
        // assignments stay in force and the function still answers TRUE.
        if (!*szPath || !CTHEINSTRMAP::WRITEFILE(szPath))
            ErrorMsgIdArg(IDS_INSTRMAP_WRITEFAILED, *szPath ? szPath : "INSTRMAP.INI");
    }
    NotifyViews(NULL, HINT_INSTRUMENTS, 0);
    return TRUE;
}
