// The Staff view's kind and note-value buttons: what the Draw tool makes
// (lyrics, chords, expressions, hairpins, pedals, or notes of a value, dotted
// or in triplets), the snap grid that follows from the note value, and the
// two readouts of the strip (the input duration and the snap ticks).
#include "staff/edit/staffedit.h"
#include <stdio.h>
#include "resource.h"
#include "res_staff.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/services.h"
#include "core/song.h"
#include "staff/edit/staffparams.h"
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"

// Without a song, or with a timebase of 0 or less, 480 ticks per quarter note stand in, so callers
// may divide by the result.
static int Timebase()
{
    return g_pSeq && g_pSeq->m_nTimebase > 0 ? g_pSeq->m_nTimebase : 480;
}

int CreateStaffKindButtons(HWND hwndView, int x)
{
    // row 1: the note values, the dot and the triplet; row 2: the other kinds
    static const struct { int id; const char* pszName; BOOL bText, bKeyToggled; } s_a[] = {
        { 11, "NOTE01", FALSE, FALSE }, { 12, "NOTE02", FALSE, FALSE }, { 13, "NOTE04", FALSE, FALSE },
        { 14, "NOTE08", FALSE, FALSE }, { 15, "NOTE16", FALSE, FALSE }, { 16, "NOTE32", FALSE, FALSE },
        { SV_ID_DOT, "NOTEDT", FALSE, TRUE }, { SV_ID_TRIPLET, "TRIPLET3", FALSE, TRUE },
        { STAFFKIND_LYRIC, "L", TRUE, TRUE }, { STAFFKIND_CHORD, "C", TRUE, TRUE },
        { STAFFKIND_EXPRESSION, "FORTE", FALSE, TRUE }, { STAFFKIND_HAIRPIN, "HAIRPIN", FALSE, TRUE },
        { STAFFKIND_PEDAL, "PED", FALSE, TRUE },
    };
    int cx = g_cxChar, R = 20 * g_cyLine / 13, w = 16 * cx / 6;
    HINSTANCE hInst = GetModuleHandle(NULL);
    int nRow1 = 0, nRow2 = 0;
    for (const auto& b : s_a) {
        BOOL bRow2 = b.id < STAFFKIND_WHOLE;
        // A reference to the counter of this button's row, so n++ below moves that row on and
        // leaves the other alone.
        int& n = bRow2 ? nRow2 : nRow1;
        // a key-toggled button changes its own state when its key is typed
        DWORD dwStyle = WS_CHILD | WS_VISIBLE | (b.bText ? CHKBIT_TEXT : 0) | (b.bKeyToggled ? BS_AUTOCHECKBOX : 0);
        HWND h = CreateWindow(g_szChkBitClass, b.pszName, dwStyle, x + n * w, bRow2 ? R : 0, w, R, hwndView,
                              (HMENU)(INT_PTR)b.id, hInst, NULL);
        // The buttons made so far stay as children of the view; -1 tells the caller that the strip
        // is incomplete.
        if (!h)
            return -1;
        SendMessage(h, WM_SETFONT, (WPARAM)(b.bText ? g_hfontSerifBold : g_hfontNormal), 0);
        n++;
    }
    return x + (nRow1 > nRow2 ? nRow1 : nRow2) * w;
}

static BOOL IsOn(HWND hwndView, int id)
{
    return SendDlgItemMessage(hwndView, id, CHKBIT_GETSTATE, 0, 0) != 0;
}

static void SetOn(HWND hwndView, int id, BOOL b)
{
    SendDlgItemMessage(hwndView, id, CHKBIT_SETSTATE, b ? 1 : 0, 0);
}

static void Enable(HWND hwndView, int id, BOOL b)
{
    if (HWND h = GetDlgItem(hwndView, id))
        EnableWindow(h, b);
}

// the kind radio group 6 .. 16
static void CheckKind(HWND hwndView, int id)
{
    // Writing every id, not just the new one, also clears a key-toggled button that has checked
    // itself.
    for (int i = STAFFKIND_LYRIC; i <= STAFFKIND_32ND; i++) SetOn(hwndView, i, i == id);
}

// The checked note value is read from the buttons themselves, so CheckKind must have run first.
// With a kind below STAFFKIND_WHOLE checked, nChecked stays 0 and the dot and the triplet are
// disabled.
void UpdateDurationButtons(HWND hwndView, CStaffView* pv)
{
    // the note values the resolution can show, whole down to 13 + resolution
    int nFinest = STAFFKIND_QUARTER + pv->m_nResolution, nChecked = 0;
    for (int id = STAFFKIND_WHOLE; id <= STAFFKIND_32ND; id++) {
        Enable(hwndView, id, id <= nFinest);
        if (IsOn(hwndView, id)) nChecked = id;
    }
    // At the finest value, the eighth (14) at resolution 1, neither a dot nor a triplet is
    // offered, as both need a shorter value. The whole note can take a dot but no triplet.
    Enable(hwndView, SV_ID_TRIPLET, nChecked && nChecked != nFinest && nChecked != STAFFKIND_WHOLE);
    Enable(hwndView, SV_ID_DOT, nChecked && nChecked != nFinest);
    Enable(hwndView, STAFFKIND_PEDAL, g_bStaffShowPedalEvents);
}

// what each readout shows now, for all Staff views: set again only when the
// window or the value changes
struct StaffReadout {
    HWND hwnd;
    int nValue;
};
static StaffReadout s_duration = { NULL, -1 }, s_snapTicks = { NULL, -1 };

static void ShowReadout(StaffReadout& r, int id, HWND hwndBar, int nTicks, BOOL bEmptyZero)
{
    // A NULL window makes the readout forget what it showed, so a later window that gets the same
    // handle and value is still written.
    if (!hwndBar) {
        r.hwnd = NULL;
        r.nValue = -1;
        return;
    }
    if (r.hwnd == hwndBar && r.nValue == nTicks)
        return;
    r.hwnd = hwndBar;
    r.nValue = nTicks;
    char sz[32];
    FormatInputTicks(nTicks, Timebase(), bEmptyZero, sz, sizeof sz);
    SetDlgItemText(hwndBar, id, sz);
}

void ShowInputDuration(HWND hwndBar, int nTicks)
{
    ShowReadout(s_duration, SV_ID_DURATION, hwndBar, nTicks, FALSE);
}

void ShowSnapValue(HWND hwndBar, int nTicks)
{
    ShowReadout(s_snapTicks, SV_ID_SNAPTICKS, hwndBar, nTicks, TRUE);
}

static void InputChanged(HWND hwndView, CStaffView* pv)
{
    // Cleared before SnapForInput reads the input, else the offset of an event picked earlier
    // would still be in it.
    pv->m_input.nExtra32nds = 0;
    pv->m_snap.nTicks = (short)SnapForInput(pv->m_input, Timebase());
    if (pv->m_pTool) pv->m_pTool->Refresh(pv->m_hwndPane, pv);
    ShowInputDuration(hwndView, pv->m_input.nDurTicks);
    ShowSnapValue(hwndView, pv->m_snap.nTicks);
}

static void ShowKindTip(int id)
{
    static const UINT s_aid[] = { IDS_STAFF_TIP_LYRIC, IDS_STAFF_TIP_CHORD, IDS_STAFF_TIP_EXPRESSION,
                                  IDS_STAFF_TIP_HAIRPIN, IDS_STAFF_TIP_PEDAL };
    // The table lists the kinds below STAFFKIND_WHOLE in id order, so the id less STAFFKIND_LYRIC
    // is the index. Higher ids share the note tip.
    UINT idText = id < STAFFKIND_WHOLE ? s_aid[id - STAFFKIND_LYRIC] : IDS_STAFF_TIP_NOTE;
    char sz[128];
    if (LoadString(GetModuleHandle(NULL), idText, sz, sizeof sz))
        MsgLine("%s", sz);
}

// The branches keep one order: set the button states, let UpdateDurationButtons read them, then
// let InputChanged derive the snap and the readouts. Kinds below STAFFKIND_WHOLE leave the input
// note alone, and an unknown id changes nothing.
void StaffViewOnKindButton(HWND hwndView, CStaffView* pv, int id)
{
    int nPpq = Timebase();
    StaffInputNote& in = pv->m_input;
    if (id >= STAFFKIND_LYRIC && id < STAFFKIND_WHOLE) {
        pv->m_nDrawKind = (short)id;
        CheckKind(hwndView, id);
        UpdateDurationButtons(hwndView, pv);
    } else if (id >= STAFFKIND_WHOLE && id <= STAFFKIND_32ND) {
        pv->m_nDrawKind = (short)id;
        CheckKind(hwndView, id);
        // The length in 32nds halves with each id: the quarter, two after the whole, gets 32 >> 2
        // = 8. At 480 ticks per quarter a 32nd is 60 ticks, which makes 480.
        in.nDur32 = (BYTE)(32 >> (id - STAFFKIND_WHOLE));
        in.nDurTicks = (WORD)(in.nDur32 * (nPpq >> 3));
        in.nLonger = 0;
        SetOn(hwndView, SV_ID_DOT, FALSE);
        SetOn(hwndView, SV_ID_TRIPLET, FALSE);
        // A newly chosen value starts plain, and 32 is the scale of a note outside a triplet.
        in.nTupletScale = 32;
        UpdateDurationButtons(hwndView, pv);
        InputChanged(hwndView, pv);
    } else if (id == SV_ID_DOT) {
        // the button has toggled itself already
        if (IsOn(hwndView, SV_ID_TRIPLET)) {
            // Dot and triplet exclude each other. The triplet never changed nDur32, so rebuilding
            // the ticks below is enough to undo it.
            SetOn(hwndView, SV_ID_TRIPLET, FALSE);
            in.nTupletScale = 32;
        }
        // The dot lives in nDur32 itself: a quarter goes from 8 to 12, or 720 ticks at 480 per
        // quarter, and from 12 back to 8 when the dot goes.
        in.nDur32 = (BYTE)(IsOn(hwndView, SV_ID_DOT) ? in.nDur32 * 3 / 2 : in.nDur32 * 2 / 3);
        in.nDurTicks = (WORD)(in.nDur32 * (nPpq >> 3));
        in.nLonger = 0;
        UpdateDurationButtons(hwndView, pv);
        InputChanged(hwndView, pv);
    } else if (id == SV_ID_TRIPLET) {
        if (IsOn(hwndView, SV_ID_DOT)) {
            SetOn(hwndView, SV_ID_DOT, FALSE);
            in.nDur32 = (BYTE)(in.nDur32 * 2 / 3);
        }
        in.nDurTicks = (WORD)(in.nDur32 * (nPpq >> 3));
        in.nLonger = 0;
        BOOL bOn = IsOn(hwndView, SV_ID_TRIPLET);
        // Three notes in the time of two: 480 ticks become 320. nDur32 stays 8; the triplet is
        // kept in the scale, 32 * 3 / 2 = 48.
        if (bOn) in.nDurTicks = (WORD)(in.nDurTicks * 2 / 3);
        in.nTupletScale = (BYTE)(bOn ? 48 : 32);
        UpdateDurationButtons(hwndView, pv);
        InputChanged(hwndView, pv);
    } else {
        return;
    }
    ShowKindTip(id);
}

void StaffViewOnResolutionChanged(HWND hwndView, CStaffView* pv)
{
    StaffInputNote& in = pv->m_input;
    int r = pv->m_nResolution;
    if (pv->m_nDrawKind >= STAFFKIND_WHOLE) {
        // One unit is 8 >> r 32nds, two are 16 >> r. At resolution 0 a dotted quarter, 12, is
        // below 16 and becomes a plain quarter, 8.
        if (in.nDur32 < (16 >> r)) {
            // shorter than two units of the new resolution: its finest value,
            // the duration in ticks kept
            in.nDur32 = (BYTE)(8 >> r);
            pv->m_nDrawKind = (short)(STAFFKIND_QUARTER + r);
            CheckKind(hwndView, pv->m_nDrawKind);
            SetOn(hwndView, SV_ID_DOT, FALSE);
            SetOn(hwndView, SV_ID_TRIPLET, FALSE);
            in.nTupletScale = 32;
            in.nExtra32nds = 0;
            pv->m_snap.nTicks = (short)SnapForInput(in, Timebase());
            if (pv->m_pTool) pv->m_pTool->Refresh(pv->m_hwndPane, pv);
            ShowSnapValue(hwndView, pv->m_snap.nTicks);
        }
        // the ticks rounded to the resolution's unit, in 32nds
        int nUnit = Timebase() >> r;
        // A timebase below 1 << r gives a unit of 0, which the division below could not take.
        if (nUnit < 1) nUnit = 1;
        int nTicks = in.nDurTicks > 65000 ? 65000 : in.nDurTicks;
        // The dotted quarter's 720 ticks at resolution 0 give (240 + 720) / 480 = 2 units, or 16
        // 32nds. That is more than the 8 now in nDur32, so nLonger becomes 1.
        int n32nds = ((nUnit / 2 + nTicks) / nUnit) << (3 - r);
        in.nLonger = (short)(n32nds > in.nDur32 ? 1 : 0);
    }
    UpdateDurationButtons(hwndView, pv);
}

void PickStaffSettingsFromHit(HWND hwndPane, CStaffView* pv, int nCode, const StaffHit& hit)
{
    HWND hwndView = GetParent(hwndPane);
    StaffInputNote& in = pv->m_input;
    int nPpq = Timebase();
    if (nCode != STAFFHIT_HEAD) {
        // a text event: its place refines the grid, never coarsens it
        in.nExtra32nds = (BYTE)((hit.lOffset * 8 / nPpq) & 0xFF);
        // No note length takes part in this snap, just the event's offset: 360 ticks at 480 per
        // quarter are 360 * 8 / 480 = 6 32nds.
        in.nDur32 = 0;
        int nSnap = SnapForInput(in, nPpq);
        if (nSnap < pv->m_snap.nTicks) {
            pv->m_snap.nTicks = (short)nSnap;
            ShowSnapValue(hwndView, nSnap);
        }
        if (pv->m_pTool) pv->m_pTool->Refresh(hwndPane, pv);
        return;
    }
    // The picked note becomes the model for the next one drawn: its length, scale, channel and
    // velocity all go into the input.
    in.nExtra32nds = (BYTE)hit.nPosition;
    in.nDur32 = (BYTE)hit.nLength;
    in.nLonger = (short)(hit.bTied ? 1 : 0);
    in.nTupletScale = (BYTE)hit.nUnit;
    in.nDurTicks = (WORD)hit.ev.GETDURATION();
    in.nChannel = (BYTE)hit.ev.GETCHANNEL();
    in.nVelocity = (BYTE)hit.ev.GETVELOCITY();
    pv->m_snap.nTicks = (short)SnapForInput(in, nPpq);
    if (pv->m_pTool) pv->m_pTool->Refresh(hwndPane, pv);
    ShowInputDuration(hwndView, in.nDurTicks);
    ShowSnapValue(hwndView, pv->m_snap.nTicks);
    BOOL bDotted = FALSE;
    int id = DurationButtonOfNote(in.nDur32, &bDotted);
    pv->m_nDrawKind = (short)id;
    CheckKind(hwndView, id);
    SetOn(hwndView, SV_ID_DOT, bDotted);
    SetOn(hwndView, SV_ID_TRIPLET, in.nTupletScale != 32);
    // Comes last because it reads the button states set just above.
    UpdateDurationButtons(hwndView, pv);
}
