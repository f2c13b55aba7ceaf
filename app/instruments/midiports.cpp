// Settings > MIDI Devices: which input devices are open and which output
// devices are the output ports, in which order.
#include "app/instruments/instruments.h"
#include <string.h>
#include <string>
#include <vector>
#include "res_instruments.h"
#include "shell/dialogs/dlgfield.h"
#include "app/frame/frame.h"
#include "shell/viewbase/viewproto.h"

// Shows the input devices and output ports as two multiple-selection lists and applies them to the
// engine on OK. An input row stands for the device at the same index, while an output row stands
// for a port or device by its name. The order of the selected output rows becomes the port order,
// which MoveSelectedItemsToTop lets the user change. Until OK the engine is untouched; then inputs
// are opened or closed, the ports rebuilt, failures reported and the setup saved.
static DlgField s_aPortFields[] = {
    { IDC_PORTS_INPUTS, FK_OWN19, 0, 0, 0 },
    { IDC_PORTS_OUTPUTS, FK_OWN19, 0, 0, 0 },
};

static const char s_szNoPort[] = "-none-";

int ListedPortCount()
{
    int n = CTHEOUTPORTS::GETMIDIPORTCOUNT();
    // The three tests belong together: a lone silent port with another name still counts as 1, so
    // a port whose device is missing stays in the list.
    if (n == 1 && !CTHEOUTPORTS::GETMIDIOUTDEV(0) && strcmp(CTHEOUTPORTS::GETNAME(0), s_szNoPort) == 0) return 0;
    return n;
}

static std::string ListText(HWND hwndList, int i)
{
    LRESULT cch = SendMessage(hwndList, LB_GETTEXTLEN, i, 0);
    if (cch == LB_ERR) return std::string();
    std::string s((size_t)cch + 1, 0);
    SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)&s[0]);
    s.resize((size_t)cch);
    return s;
}

static void AddItem(HWND hwndList, LPCSTR psz, BOOL bSelected)
{
    LRESULT i = SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)psz);
    // LB_ADDSTRING returns the row, or a negative error, in which case there is nothing to select.
    if (i >= 0 && bSelected) SendMessage(hwndList, LB_SETSEL, TRUE, i);
}

static BOOL MidiPortsOnInitDialog(HWND hDlg)
{
    HWND hwndIn = GetDlgItem(hDlg, IDC_PORTS_INPUTS), hwndOut = GetDlgItem(hDlg, IDC_PORTS_OUTPUTS);
    CMIDIINDEVPTRLIST* pIn = SEQGETTHEMIDIINDEVICES();
    // Rows go in by device index and MidiPortsOnOk reads them back by the same index, so this box
    // must not be sorted.
    for (int i = 0; i < pIn->GETCOUNT(); i++)
        AddItem(hwndIn, pIn->GETAT(i)->GETNAME(), pIn->GETAT(i)->ISOPEN());
    // the ports in their order, then the devices no port plays on; a device is
    // one entry however many share its name
    CMIDIOUTDEVPTRLIST* pOut = SEQGETTHEMIDIOUTDEVICES();
    // Marks devices already shown as a port. With devices A, B and C and ports C and A, the list
    // reads C, A, B with the first two selected.
    std::vector<bool> used((size_t)pOut->GETCOUNT(), false);
    for (int p = 0; p < ListedPortCount(); p++) {
        CMIDIOUTDEV* pDev = CTHEOUTPORTS::GETMIDIOUTDEV(p);
        LPCSTR pszName = CTHEOUTPORTS::GETNAME(p);
        for (int i = 0; i < pOut->GETCOUNT(); i++) {
            if (used[i]) continue;
            // a silent port stands for the first free device of its name
            if (pDev ? pOut->GETAT(i) == pDev : strcmp(pOut->GETAT(i)->GETNAME(), pszName) == 0) {
                used[i] = true;
                break;
            }
        }
        AddItem(hwndOut, pszName, TRUE);
    }
    for (int i = 0; i < pOut->GETCOUNT(); i++)
        if (!used[i]) AddItem(hwndOut, pOut->GETAT(i)->GETNAME(), FALSE);
    return TRUE;
}

// With A, B, C, D and B and D selected, B goes to row 0 (B, A, C, D) and then D to row 1 (B, D, A,
// C). A row is taken out at i and put in at k above it, so the rows after i keep their numbers and
// the loop misses none.
void MoveSelectedItemsToTop(HWND hwndList)
{
    int nCount = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
    int k = 0;
    for (int i = 0; i < nCount; i++) {
        if (SendMessage(hwndList, LB_GETSEL, i, 0) <= 0) continue;
        if (i > k) {
            std::string s = ListText(hwndList, i);
            SendMessage(hwndList, LB_DELETESTRING, i, 0);
            SendMessage(hwndList, LB_INSERTSTRING, k, (LPARAM)s.c_str());
            // The inserted row is a new one and starts unselected, so the selection is set again.
            SendMessage(hwndList, LB_SETSEL, TRUE, k);
        }
        // Counts a selected row already in its place too, so the next one lands below it.
        k++;
    }
}

// the names joined one a line, for a report
static void AppendLine(std::string* ps, LPCSTR psz)
{
    if (!ps->empty()) *ps += "\n";
    *ps += psz;
}

static void MidiPortsOnOk(HWND hDlg)
{
    HWND hwndIn = GetDlgItem(hDlg, IDC_PORTS_INPUTS), hwndOut = GetDlgItem(hDlg, IDC_PORTS_OUTPUTS);
    std::string sInFailed, sOutFailed;
    CMIDIINDEVPTRLIST* pIn = SEQGETTHEMIDIINDEVICES();
    for (int i = 0; i < pIn->GETCOUNT(); i++) {
        CMIDIINDEV* pDev = pIn->GETAT(i);
        BOOL bSelected = SendMessage(hwndIn, LB_GETSEL, i, 0) > 0;
        // Devices already in the wanted state are left alone. A failed open is noted and the loop
        // goes on with the rest.
        if (bSelected && !pDev->ISOPEN()) {
            if (!pDev->OPEN()) AppendLine(&sInFailed, pDev->GETNAME());
        } else if (!bSelected && pDev->ISOPEN())
            pDev->CLOSE();
    }
    // The ports are removed together and added again in list order, since a port's number is its
    // place in that order.
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    CMIDIOUTDEVPTRLIST* pOut = SEQGETTHEMIDIOUTDEVICES();
    int nCount = (int)SendMessage(hwndOut, LB_GETCOUNT, 0, 0), nPort = 0;
    for (int i = 0; i < nCount; i++) {
        if (SendMessage(hwndOut, LB_GETSEL, i, 0) <= 0) continue;
        std::string s = ListText(hwndOut, i);
        BOOL bAdded = CTHEOUTPORTS::ADDMIDIOUTPORT(s.c_str());
        // a device of that name that did not open leaves its port silent
        BOOL bDevice = FALSE;
        for (int d = 0; d < pOut->GETCOUNT(); d++)
            if (s == pOut->GETAT(d)->GETNAME()) bDevice = TRUE;
        // Reports a port that was refused, or one left silent although a device of its name
        // exists. A port whose name matches no device is kept without a report.
        if (!bAdded || (bDevice && !CTHEOUTPORTS::GETMIDIOUTDEV(nPort)))
            AppendLine(&sOutFailed, s.c_str());
        // Counts only added ports, so nPort is the number the next one gets: if the second of
        // three is refused, the third becomes port 1.
        if (bAdded) nPort++;
    }
    // The boxes wait until the ports are complete, so one box per kind lists the failures. The
    // setup is saved even when some devices failed.
    if (!sInFailed.empty()) ErrorMsgIdArg(IDS_PORTS_INOPENFAILED, sInFailed.c_str());
    if (!sOutFailed.empty()) ErrorMsgIdArg(IDS_PORTS_ADDFAILED, sOutFailed.c_str());
    char szPath[MAX_PATH];
    InstrumentFilePath("MIDIPORT.CFG", szPath, sizeof szPath);
    if (!*szPath || !CTHEOUTPORTS::SAVECONFIG(szPath))
        ErrorMsgIdArg(IDS_PORTS_SAVEFAILED, *szPath ? szPath : "MIDIPORT.CFG");
}

LRESULT CALLBACK MidiPortsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return MidiPortsOnInitDialog(hDlg);
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDC_PORTS_MOVETOP:
            MoveSelectedItemsToTop(GetDlgItem(hDlg, IDC_PORTS_OUTPUTS));
            return 0;
        case IDOK:
            MidiPortsOnOk(hDlg);
            // The changes are applied first, then IDOK goes on to DlgDefaultProc.
            break;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

void MidiPortsDialog(HWND hwndOwner)
{
    // The views are hinted only when the dialog returns TRUE.
    if (DoFieldDialog(hwndOwner ? hwndOwner : g_hwndFrame, "MIDI_PORTS", s_aPortFields, 2, MidiPortsDlgProc))
        NotifyViews(NULL, HINT_INSTRUMENTS, 0);
}
