// The Staff view's kind and note-value buttons: what the Draw tool makes
// (lyrics, chords, expressions, hairpins, pedals, or notes of a value, dotted
// or in triplets) and the snap grid that follows from the note value.
#include "staff/edit/staffedit.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "core/song.h"
#include "staff/edit/staffparams.h"
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"

enum { SV_ID_DOT = 17, SV_ID_TRIPLET = 18 };

int CreateStaffKindButtons(HWND hwndView, int x)
{
    static const char* const s_apszRow1[] = { "1", "2", "4", "8", "16", "32", ".", "3" };     // 11 .. 18
    static const char* const s_apszRow2[] = { "L", "C", "f", "<", "P" };                     // 6 .. 10
    // a little wider than a picture button: the captions are text
    int cx = g_cxChar, R = 20 * g_cyLine / 13, w = 3 * cx;
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (int i = 0; i < 8; i++)
        if (!CreateWindow(g_szChkBitClass, s_apszRow1[i], WS_CHILD | WS_VISIBLE | CHKBIT_TEXT, x + i * w, 0, w, R,
                          hwndView, (HMENU)(INT_PTR)(STAFFKIND_WHOLE + i), hInst, NULL))
            return -1;
    for (int i = 0; i < 5; i++)
        if (!CreateWindow(g_szChkBitClass, s_apszRow2[i], WS_CHILD | WS_VISIBLE | CHKBIT_TEXT, x + i * w, R, w, R,
                          hwndView, (HMENU)(INT_PTR)(STAFFKIND_LYRIC + i), hInst, NULL))
            return -1;
    SendDlgItemMessage(hwndView, STAFFKIND_QUARTER, CHKBIT_SETSTATE, 1, 0);
    return x + 8 * w;
}

static BOOL IsOn(HWND hwndView, int id)
{
    return SendDlgItemMessage(hwndView, id, CHKBIT_GETSTATE, 0, 0) != 0;
}

static void SetOn(HWND hwndView, int id, BOOL b)
{
    SendDlgItemMessage(hwndView, id, CHKBIT_SETSTATE, b ? 1 : 0, 0);
}

// the kind radio group 6 .. 16
static void CheckKind(HWND hwndView, int id)
{
    for (int i = STAFFKIND_LYRIC; i <= STAFFKIND_32ND; i++) SetOn(hwndView, i, i == id);
}

static void InputChanged(HWND hwndView, CStaffView* pv)
{
    pv->m_input.nExtra32nds = 0;
    pv->m_snap.nTicks = (short)SnapForInput(pv->m_input, g_pSeq ? g_pSeq->m_nTimebase : 480);
    if (pv->m_pTool) pv->m_pTool->Refresh(pv->m_hwndPane, pv);
    (void)hwndView;
}

void StaffViewOnKindButton(HWND hwndView, CStaffView* pv, int id)
{
    int nPpq = g_pSeq ? g_pSeq->m_nTimebase : 480;
    StaffInputNote& in = pv->m_input;
    if (id >= STAFFKIND_LYRIC && id < STAFFKIND_WHOLE) {
        pv->m_nDrawKind = (short)id;
        CheckKind(hwndView, id);
        return;
    }
    if (id >= STAFFKIND_WHOLE && id <= STAFFKIND_32ND) {
        pv->m_nDrawKind = (short)id;
        CheckKind(hwndView, id);
        in.nDur32 = (BYTE)(32 >> (id - STAFFKIND_WHOLE));
        in.nDurTicks = (WORD)(in.nDur32 * (nPpq >> 3));
        in.nLonger = 0;
        SetOn(hwndView, SV_ID_DOT, FALSE);
        SetOn(hwndView, SV_ID_TRIPLET, FALSE);
        in.nTupletScale = 32;
        InputChanged(hwndView, pv);
        return;
    }
    if (id == SV_ID_DOT) {
        // the button has toggled itself already
        if (IsOn(hwndView, SV_ID_TRIPLET)) {
            SetOn(hwndView, SV_ID_TRIPLET, FALSE);
            in.nTupletScale = 32;
        }
        in.nDur32 = (BYTE)(IsOn(hwndView, SV_ID_DOT) ? in.nDur32 * 3 / 2 : in.nDur32 * 2 / 3);
        in.nDurTicks = (WORD)(in.nDur32 * (nPpq >> 3));
        in.nLonger = 0;
        InputChanged(hwndView, pv);
        return;
    }
    if (id == SV_ID_TRIPLET) {
        if (IsOn(hwndView, SV_ID_DOT)) {
            SetOn(hwndView, SV_ID_DOT, FALSE);
            in.nDur32 = (BYTE)(in.nDur32 * 2 / 3);
        }
        in.nDurTicks = (WORD)(in.nDur32 * (nPpq >> 3));
        in.nLonger = 0;
        BOOL bOn = IsOn(hwndView, SV_ID_TRIPLET);
        if (bOn) in.nDurTicks = (WORD)(in.nDurTicks * 2 / 3);
        in.nTupletScale = (BYTE)(bOn ? 48 : 32);
        InputChanged(hwndView, pv);
    }
}

void PickStaffSettingsFromHit(HWND hwndPane, CStaffView* pv, int nCode, const StaffHit& hit)
{
    HWND hwndView = GetParent(hwndPane);
    StaffInputNote& in = pv->m_input;
    int nPpq = g_pSeq ? g_pSeq->m_nTimebase : 480;
    if (nCode != STAFFHIT_HEAD) {
        // a text event: its place refines the grid, never coarsens it
        in.nExtra32nds = (BYTE)((hit.lOffset * 8 / (nPpq > 0 ? nPpq : 1)) & 0xFF);
        in.nDur32 = 0;
        int nSnap = SnapForInput(in, nPpq);
        if (nSnap < pv->m_snap.nTicks) pv->m_snap.nTicks = (short)nSnap;
        if (pv->m_pTool) pv->m_pTool->Refresh(hwndPane, pv);
        return;
    }
    in.nExtra32nds = (BYTE)hit.nPosition;
    in.nDur32 = (BYTE)hit.nLength;
    in.nLonger = (short)(hit.bTied ? 1 : 0);
    in.nTupletScale = (BYTE)hit.nUnit;
    in.nDurTicks = (WORD)hit.ev.GETDURATION();
    in.nChannel = (BYTE)hit.ev.GETCHANNEL();
    in.nVelocity = (BYTE)hit.ev.GETVELOCITY();
    pv->m_snap.nTicks = (short)SnapForInput(in, nPpq);
    if (pv->m_pTool) pv->m_pTool->Refresh(hwndPane, pv);
    BOOL bDotted = FALSE;
    int id = DurationButtonOfNote(in.nDur32, &bDotted);
    pv->m_nDrawKind = (short)id;
    CheckKind(hwndView, id);
    SetOn(hwndView, SV_ID_DOT, bDotted);
    SetOn(hwndView, SV_ID_TRIPLET, in.nTupletScale != 32);
}
