/*
 * Gives every selected track the output port picked in an owner-drawn list. Invoke passes the
 * choice through the one dialog field: TrackPortDlgProc selects the list item from it at the start
 * and writes it back on OK. List items count from 0 while audio ports are negative, so the number
 * of audio outputs is added or subtracted wherever one becomes the other.
 */
#include "core/cmds/trackportcmd.h"
#include "resource.h"
#include "res_cmds.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/viewbase/viewproto.h"

static DlgField s_aPortField[] = {
    { IDC_PORT_LIST, FK_OWN18, 0, 0, 0 },
};

int CTrackPortCmd::GetCommandId() { return IDM_TRACK_PORT; }

BOOL CTrackPortCmd::Invoke(CSelection* pSel)
{
    // Port 0, the first MIDI port if there is one, is selected at every start; the tracks' present
    // ports are not read.
    s_aPortField[0].lValue = 0;
    if (!DoFieldDialog(GetActiveWindow(), IDD_TRACK_PORT, s_aPortField, 1, TrackPortDlgProc))
        return FALSE;
    m_nValue = (int)s_aPortField[0].lValue;
    return Do(pSel);
}

int CTrackPortCmd::Visit(CSelection*, CTRACK* pTrack)
{
    pTrack->SETPORT(m_nValue);
    return VISIT_NEXT;
}

void CTrackPortCmd::NotifyChanged()
{
    NotifyViews(NULL, HINT_TRACKPORT, -1);
}

// An item: its kind's prefix, then the port's name; audio outputs (negative ports) first.
static void DrawPortItem(const DRAWITEMSTRUCT* pdis)
{
    // Windows sends -1 when the list is empty and only the focus is to be shown, so there is no
    // text to fetch.
    if (pdis->itemID == (UINT)-1)
        return;
    BOOL bSelected = (pdis->itemState & ODS_SELECTED) != 0;
    HDC hdc = pdis->hDC;
    FillRect(hdc, &pdis->rcItem, GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // With 2 audio outputs, items 0 and 1 are ports -2 and -1, and item 2 is MIDI port 0.
    int nPort = (int)pdis->itemID - CTHEOUTPORTS::GETAUDIOPORTCOUNT();
    char szText[160];
    LoadString(GetModuleHandle(NULL), nPort < 0 ? IDS_PORT_AUDIO : IDS_PORT_MIDI, szText, 16);
    int n = lstrlen(szText);
    // The name is written over the prefix's closing null, so both are drawn as one string.
    SendMessage(pdis->hwndItem, LB_GETTEXT, pdis->itemID, (LPARAM)(szText + n));
    RECT rc = pdis->rcItem;
    rc.left += 4;
    DrawText(hdc, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (pdis->itemState & ODS_FOCUS)
        DrawFocusRect(hdc, &pdis->rcItem);
}

LRESULT CALLBACK TrackPortDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_PORT_LIST);
    DlgRecord* pRec = DlgRecordOf(hDlg);
    int nAudio = CTHEOUTPORTS::GETAUDIOPORTCOUNT();
    switch (msg) {
    case WM_INITDIALOG:
        // Items must stay in the order they are added, since drawing and OK work out the port from
        // the position alone.
        for (int p = -nAudio; p < CTHEOUTPORTS::GETMIDIPORTCOUNT(); p++)
            SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)CTHEOUTPORTS::GETNAME(p));
        SendMessage(hwndList, LB_SETCURSEL, nAudio + (pRec ? (int)pRec->pFields[0].lValue : 0), 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && pRec) {
            LRESULT i = SendMessage(hwndList, LB_GETCURSEL, 0, 0);
            // With no item selected the field keeps its value. The message still goes on to
            // DlgDefaultProc below, so the port must be stored first.
            if (i != LB_ERR)
                pRec->pFields[0].lValue = (LONG_PTR)(i - nAudio);
        }
        break;
    case WM_MEASUREITEM:
        if (((MEASUREITEMSTRUCT*)lParam)->CtlID == IDC_PORT_LIST) {
            HDC hdc = GetDC(hDlg);
            // The height comes from the dialog's own font, as a fresh DC holds the system font.
            // The old font goes back before the DC is released.
            HFONT hfontOld = (HFONT)SelectObject(hdc, (HFONT)SendMessage(hDlg, WM_GETFONT, 0, 0));
            TEXTMETRIC tm;
            GetTextMetrics(hdc, &tm);
            SelectObject(hdc, hfontOld);
            ReleaseDC(hDlg, hdc);
            ((MEASUREITEMSTRUCT*)lParam)->itemHeight = tm.tmHeight + 2;
            return TRUE;
        }
        break;
    case WM_DRAWITEM:
        if (((DRAWITEMSTRUCT*)lParam)->CtlID == IDC_PORT_LIST) {
            DrawPortItem((DRAWITEMSTRUCT*)lParam);
            return TRUE;
        }
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}
