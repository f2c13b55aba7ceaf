// The Staff views' own messages: the play state from the transport, the
// pedal setting, redraws after the layout dialog, the track-set request.
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"
#include "staff/edit/staffedit.h"
#include "shell/dialogs/controls.h"
#include "core/eventselection.h"
#include "shell/helpers/lockptr.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"

// Picks the staff windows out of the MDI client's children by class name, posts messages to them,
// and handles two requests made of a single view. Broadcasts go through the message queue, so a
// receiver acts on them later, after the sender has gone on. The pedal handler first moves the
// drawing tool off the pedal kind and then trims the selection, in that order. The track-set
// handler adds to a set that belongs to its caller.
static BOOL IsStaffViewWindow(HWND hwnd)
{
    // A longer class name is cut to seven characters, which still cannot equal the four of "SV.1".
    // The owner test passes over the title windows that MDI makes for minimized children.
    char sz[8];
    return !GetWindow(hwnd, GW_OWNER) && GetClassName(hwnd, sz, sizeof sz) && lstrcmp(sz, "SV.1") == 0;
}

void PostToStaffViews(HWND hwndSkip, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!g_hwndMDIClient)
        return;
    for (HWND h = GetWindow(g_hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h != hwndSkip && IsStaffViewWindow(h))
            PostMessage(h, msg, wParam, lParam);
}

void NotifyStaffViews(int nPlaying)
{
    if (!g_hwndMDIClient)
        return;
    for (HWND h = GetWindow(g_hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        CStaffView* pv = IsStaffViewWindow(h) ? StaffViewFromHwnd(h) : NULL;
        // The last parameter differs from view to view, so this loop cannot go through
        // PostToStaffViews.
        if (pv)
            PostMessage(h, WMU_STAFFPLAYSTATE, nPlaying ? 1 : 0, pv->m_lShownNow);
    }
}

void StaffViewOnPedals(HWND hwnd)
{
    CStaffView* pv = StaffViewFromHwnd(hwnd);
    if (!pv)
        return;
    if (g_bStaffShowPedalEvents) {
        UpdateDurationButtons(hwnd, pv);
        return;
    }
    HWND hwndPedal = GetDlgItem(hwnd, STAFFKIND_PEDAL);
    if (pv->m_nDrawKind == STAFFKIND_PEDAL || (hwndPedal && SendMessage(hwndPedal, CHKBIT_GETSTATE, 0, 0))) {
        // the Draw tool goes on with quarter notes
        HWND hwndQuarter = GetDlgItem(hwnd, STAFFKIND_QUARTER);
        if (hwndQuarter)
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(STAFFKIND_QUARTER, BN_CLICKED), (LPARAM)hwndQuarter);
        else
            pv->m_nDrawKind = STAFFKIND_QUARTER;
    } else {
        UpdateDurationButtons(hwnd, pv);
    }
    // selected pedal marks leave the selection; they stay in the song
    CEventSelection* pSel = pv->m_pSelection;
    BOOL bChanged = FALSE;
    for (int s = 0; pSel && s < pSel->GetStreamCount(); s++) {
        CStreamEventSelection* p = pSel->GetStream(s);
        CSTREAM* pClip = p->GetClip();
        if (!pClip)
            continue;
        // Runs from the last event down, so the indexes still to come hold even if deselecting
        // takes an event out.
        for (int i = pClip->GETCOUNT() - 1; i >= 0; i--) {
            if (!p->IsEventSelected(pClip, i, 0, NULL, NULL))
                continue;
            const CEVENT& e = pClip->GETAT(i);
            switch (e.GETKIND()) {
            case EVK_LYRIC: case EVK_EXPRESSION: case EVK_HAIRPIN: case EVK_CHORD: case EVK_NOTE:
                break;
            // Whatever is not listed above leaves the selection, so a further kind that should
            // stay selected needs its own case.
            default:
                pSel->DeselectEventRange(pClip, i);
                bChanged = TRUE;
            }
        }
    }
    if (bChanged && pv->m_hwndPane)
        InvalidateRect(pv->m_hwndPane, NULL, FALSE);
    UpdateFromThruDisplay();
}

BOOL StaffViewGetTrackSet(HWND hwnd, BOOL bAll, CLockPtrSet* pSet)
{
    CStaffView* pv = StaffViewFromHwnd(hwnd);
    if (!pv || !pSet)
        return TRUE;
    // Without bAll just the first track is added. The answer is TRUE even when nothing was added.
    for (int i = 0; i < pv->m_trackDict.GETCOUNT() && (bAll || i < 1); i++)
        pSet->Add(pv->m_trackDict[i]);
    return TRUE;
}
