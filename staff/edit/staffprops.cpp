// The right button on the staff pane: the property dialog of the event under
// the pointer, the edit stored as one undoable step.
#include "staff/edit/staffedit.h"
#include "resource.h"
#include "res_staffedit.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/eventedit.h"
#include "core/eventselection.h"
#include "shell/dialogs/msgbox.h"
#include "staff/edit/chordlib.h"
#include "staff/edit/staffparams.h"
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"

int StaffFirstMeasure(const CStaffView* pv)
{
    int m = 1, b, k;
    g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &m, &b, &k);
    return m < 1 ? 1 : m;
}

BOOL ReplaceStaffEvent(HWND hwndPane, CStaffView* pv, const StaffHit& hit, const CEVENT& e)
{
    CSTREAM* pTarget = hit.pTrack ? hit.pTrack->FINDSTREAMNEARTIME(e.GETTIME()) : NULL;
    BOOL bSelected = pv->m_pSelection && pv->m_pSelection->IsEventSelected(hit.pStream, hit.nIndex, 0, NULL, NULL);
    int nNew = -1;
    if (!pTarget || !ModifyEventUndoable(hit.pStream, hit.nIndex, pTarget, &e, NULL, TRUE, &nNew)) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        CloseStaffView(GetParent(hwndPane));
        return FALSE;
    }
    if (bSelected && nNew >= 0 && !pv->m_pSelection->IsEventSelected(pTarget, nNew, 0, NULL, NULL))
        pv->m_pSelection->SelectEventRange(pTarget, nNew);
    return TRUE;
}

void EditStaffEventProps(HWND hwndPane, int x, int y)
{
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwndPane));
    if (!pv || pv->m_bGone || !g_pSeq) return;
    if (GetCapture() == hwndPane && (GetKeyState(VK_LBUTTON) < 0)) {
        if (pv->m_pTool) pv->m_pTool->Toggle(hwndPane, x, y);
        return;
    }
    StaffHit hit;
    int nCode = StaffHitTest(StaffFirstMeasure(pv), TRUE, hwndPane, FALSE, &hit, x, y, pv);
    // the stored event, not the layout's copy (a hairpin begun before the window is cut there)
    CEVENT e(hit.pStream && hit.nIndex >= 0 ? hit.pStream->GETAT(hit.nIndex) : hit.ev);
    HWND hwndView = GetParent(hwndPane);
    short nOk = 0;
    switch (nCode) {
    case STAFFHIT_HEAD:
        nOk = EditNoteParams(hwndView, &e, pv->m_aSlots[hit.nSlot].m_aKeys[hit.nRow].nKey);
        break;
    case STAFFHIT_TIEDHEAD:
        ErrorMsgId(IDS_STAFF_TIEDHEAD);
        return;
    case STAFFHIT_LYRIC: nOk = EditLyricParams(hwndView, &e); break;
    case STAFFHIT_EXPRESSION: nOk = EditExpressionParams(hwndView, &e); break;
    case STAFFHIT_CHORD:
        if ((nOk = EditChordEvent(hwndView, &e))) StaffChordTemplate() = e;
        break;
    case STAFFHIT_HAIRPIN:
        if ((nOk = EditHairpinParams(hwndView, &e))) StaffHairpinTemplate() = e;
        break;
    case STAFFHIT_PEDAL:
        if ((nOk = EditPedParams(hwndView, &e)) && (e.m_bData2 & 0x7F) >= 64) {
            StaffPedalDownTemplate() = e;
            pv->m_input.nChannel = (BYTE)e.GETCHANNEL();
        }
        break;
    default:
        MessageBeep(0);
        return;
    }
    if (!nOk || !IsWindow(hwndView) || pv->m_bGone) return;
    // the hit's clip and index still name the event: the dialogs are modal
    // over this view and change nothing in the song themselves
    ReplaceStaffEvent(hwndPane, pv, hit, e);
}
