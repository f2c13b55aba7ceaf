/*
 * Writes a ramp of controller or pitch-wheel events into each visited clip, replacing matching
 * events already in the range. Invoke copies the dialog's static fields into the command, turning
 * the list item and the channel into zero-based numbers, and Apply passes the clips to the
 * visitor. The visitor reads the settings through m_pCmd, clears the old series and then inserts
 * the new one in time order.
 */
#include "core/cmds/seriescmd.h"
#include <initializer_list>
#include "tarvek.h"
#include "orvutil.h"
#include "resource.h"
#include "res_cmds.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"

enum { WHEEL_CENTER = 8192, FILL_ITEMS = 122 };

// the list choice and the values stay from run to run; the range and the
// channel are set at every run
static DlgField s_aFillFields[] = {
    { IDC_FIELD_FROM, VT_TIME, 0, 0, 0 },
    { IDC_FIELD_THRU, VT_TIME, 0, 0, 0 },
    { IDC_FILL_WHAT, FK_OWN18, 0, 0, 0 },
    { IDC_FILL_CHANNEL, VT_INT, 1, 1, 16 },
    { IDC_FILL_BEGIN, VT_INT, 0, -8192, 8191 },
    { IDC_FILL_END, VT_INT, 0, -8192, 8191 },
};

CControlFillCmd::CControlFillCmd()
    : m_lFrom(0), m_lThru(0), m_nBegin(0), m_nEnd(0), m_nController(7), m_nChannel(0)
{
    m_visitor.m_pCmd = this;
}

CControlFillCmd::~CControlFillCmd() {}

LPCSTR CControlFillCmd::GetScriptName() { return "EditControlFill"; }
int CControlFillCmd::GetCommandId() { return IDM_INSERT_CONTROLLERS; }

// item 0 is the wheel, item i controller i - 1
static void SetValueLimits(HWND hDlg, int nItem)
{
    DlgRecord* pRec = DlgRecordOf(hDlg);
    if (!pRec)
        return;
    for (int id : { IDC_FILL_BEGIN, IDC_FILL_END }) {
        if (DlgField* p = DlgFindField(id, pRec->pFields, pRec->nFields)) {
            p->a = (short)(nItem == 0 ? -8192 : 0);
            p->b = (short)(nItem == 0 ? 8191 : 127);
        }
    }
}

LRESULT CALLBACK ControlFillDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DlgRecord* pRec = DlgRecordOf(hDlg);
    DlgField* pWhat = pRec ? DlgFindField(IDC_FILL_WHAT, pRec->pFields, pRec->nFields) : NULL;
    HWND hwndList = GetDlgItem(hDlg, IDC_FILL_WHAT);
    if (msg == WM_INITDIALOG) {
        char sz[32];
        LoadString(GetModuleHandle(NULL), IDS_PITCH_WHEEL, sz, sizeof sz);
        SendMessage(hwndList, CB_ADDSTRING, 0, (LPARAM)sz);
        for (int i = 0; i <= 120; i++) {
            wsprintf(sz, "%d", i);
            SendMessage(hwndList, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        int nItem = pWhat ? (int)pWhat->lValue : 0;
        SendMessage(hwndList, CB_SETCURSEL, nItem, 0);
        // The limits live in the field table and follow the list at once, while the choice is
        // stored only on OK. After a cancelled run they can differ, so they are set again from the
        // stored item.
        SetValueLimits(hDlg, nItem);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        LRESULT nSel = SendMessage(hwndList, CB_GETCURSEL, 0, 0);
        // The list's field is handled here, so its choice must be stored before DlgDefaultProc
        // processes OK.
        if (LOWORD(wParam) == IDOK && nSel != CB_ERR && pWhat)
            pWhat->lValue = nSel;
        else if (LOWORD(wParam) == IDC_FILL_WHAT && HIWORD(wParam) == CBN_SELCHANGE && nSel != CB_ERR)
            SetValueLimits(hDlg, (int)nSel);
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL CControlFillCmd::Invoke(CSelection* pSel)
{
    s_aFillFields[0].lValue = pSel->GetFrom();
    s_aFillFields[1].lValue = pSel->GetThru();
    s_aFillFields[3].lValue = 1;
    if (!DoFieldDialog(g_hwndFrame, IDD_CONTROL_FILL, s_aFillFields, 6, ControlFillDlgProc))
        return FALSE;
    m_lFrom = (long)s_aFillFields[0].lValue;
    m_lThru = (long)s_aFillFields[1].lValue;
    // Item 0 becomes -1, which is SERIES_WHEEL, and item 8 becomes controller 7.
    m_nController = (int)s_aFillFields[2].lValue - 1;
    m_nChannel = (short)s_aFillFields[3].lValue - 1;
    m_nBegin = (short)s_aFillFields[4].lValue;
    m_nEnd = (short)s_aFillFields[5].lValue;
    return Do(pSel);
}

BOOL CControlFillCmd::Apply(CSelection* pWork)
{
    return pWork->ForEachClip(&m_visitor);
}

static BOOL InsertByTime(CSTREAM* pClip, const CEVENT& e)
{
    // The index search relies on the clip being in time order, and inserting at its result keeps
    // it so.
    return pClip->INSERTAT(pClip->INDEXFORTIMEGE(e.GETTIME()), e, 1);
}

int CControlFillCmd::CVisitor::Visit(CSelection*, CSTREAM* pClip)
{
    const CControlFillCmd& c = *m_pCmd;
    BOOL bWheel = c.m_nController == SERIES_WHEEL;
    int nBegin = c.m_nBegin, nEnd = c.m_nEnd;
    CEVENT ev(bWheel ? EVK_WHEEL : EVK_CONTROL);
    // The dialog's signed wheel values are shifted to start at 0: -8192 becomes 0 and 8191 becomes
    // 16383.
    if (bWheel) {
        nBegin += WHEEL_CENTER;
        nEnd += WHEEL_CENTER;
    } else {
        ev.m_bData1 = (BYTE)c.m_nController;
    }
    ev.SETCHANNEL(c.m_nChannel);
    auto setValue = [&](int v) {
        if (bWheel) ev.SETWHEEL(v);
        else ev.m_bData2 = (BYTE)(v & 0x7F);
    };

    // the old series of the same kind, channel and controller in the range goes first
    for (int i = pClip->INDEXFORTIMEGE(c.m_lFrom); i < pClip->GETCOUNT() && pClip->GETAT(i).GETTIME() <= c.m_lThru;) {
        const CEVENT& e = pClip->GETAT(i);
        if (e.GETKIND() == ev.GETKIND() && e.GETCHANNEL() == ev.GETCHANNEL()
            && (bWheel || e.m_bData1 == ev.m_bData1))
            pClip->REMOVEAT(i, 1);
        else
            i++;
    }

    BOOL bOk = TRUE;
    // A flat or zero-length ramp needs just one event, at From with the end value. Taking equal
    // values out here also keeps the divisor in the loop below from being 0.
    if (nBegin == nEnd || c.m_lFrom == c.m_lThru) {
        ev.SETTIME(c.m_lFrom);
        setValue(nEnd);
        bOk = InsertByTime(pClip, ev);
    } else {
        int nStep = nEnd > nBegin ? 1 : -1;
        LONG lPrev = c.m_lFrom;
        // Steps through the values, not the ticks. From 0 to 480 with values 0 to 120, successive
        // events lie 4 ticks apart. On a falling ramp both v - nBegin and nEnd - nBegin are
        // negative, so the times still rise.
        for (int v = nBegin;; v += nStep) {
            // at most one event per tick: the first value to reach it, and always the last
            LONG t = c.m_lFrom + MULDIV32(c.m_lThru - c.m_lFrom, v - nBegin, nEnd - nBegin);
            if (t != lPrev || v == nBegin || v == nEnd) {
                ev.SETTIME(t);
                setValue(v);
                if (!(bOk = InsertByTime(pClip, ev)))
                    break;
            }
            lPrev = t;
            // The end test sits after the insert so that nEnd gets its event in either direction.
            if (v == nEnd)
                break;
        }
    }
    // A failed insert reports the error and ends the walk, so later clips are not visited.
    if (!bOk) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return VISIT_STOP;
    }
    return VISIT_NEXT;
}
