// Step Record: the dialog, its keys and scroll bar, and the undo step of a take.
#include "core/transport/steprecord.h"
#include "core/transport/stepmath.h"
#include "core/transport/recordcmds.h"
#include <new>
#include <stdio.h>
#include <string.h>
#include "tarvek.h"
#include "resource.h"
#include "res_transport.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"     // GetTrackViewCurrentTrack
#include "shell/viewbase/viewproto.h"

// The pattern field of the table below points here, so the text outlives the dialog and is there
// again on the next run.
static char s_szPattern[STEP_PATTERNMAX + 1];

// FieldValue indexes this table with the STEPFIELD_ constants, so the rows must keep their order.
// The lValue column holds the current choices and keeps them between runs; it starts with a
// quarter note step, a duration that follows the step, no dot and auto advance on.
DlgField g_aStepRecordFields[STEPFIELD_COUNT] = {
    { IDC_STEP_FIRST, FK_RADIO, 2, IDC_STEP_FIRST, IDC_STEP_OTHER },
    { IDC_DUR_FIRST, FK_RADIO, STEP_CHOICE_FOLLOW, IDC_DUR_FIRST, IDC_DUR_FOLLOW },
    { IDC_STEP_DOTTED, FK_CHECK, 0, 0, 0 },
    { IDC_STEP_AUTOADVANCE, FK_CHECK, 1, 0, 0 },
    { IDC_STEP_PATTERN, VT_TEXT, (LONG_PTR)s_szPattern, 0, sizeof s_szPattern },
    { IDC_STEP_POSITION, VT_MBT, 0, 0, 0 },
};
WORD g_wStepOther = 120;
WORD g_wStepDurationOther = 119;
LONG g_lStepTicks;
LONG g_lStepDuration;

enum { IDT_STEPIDLE = 0x5354, STEP_IDLE_MS = 25 };
enum { STEP_SUBCLASSED = 37 };      // 257..291, OK and Cancel

// the state of one run
static LONG s_alNoteValues[STEP_NOTEVALUES];
static int s_nRecordTrack;
// Collects the recorded steps outside the song. This code owns it until Keep hands it to a track;
// NULL means no take is running.
static CSTREAM* s_pStepClip;
// Event counts of the clip before and after the latest step. Delete removes what lies from
// s_nCountBefore to the end.
static int s_nCountBefore, s_nCountAfter;
static LONG s_lPosition, s_lLastApplied;
// Set once the position has moved back, which means the clip may be out of time order and has to
// be sorted on Keep.
static BOOL s_bBackwards;
static int s_nPatternPos, s_nPatternLen;
static BOOL s_bFirstEdit;
static BOOL s_bStepped;             // a step was recorded in this run
static BOOL s_bOpen;                // past WM_INITDIALOG: the fields' change notices count
static WNDPROC s_apfnOld[STEP_SUBCLASSED];

static int FieldValue(int i) { return (int)g_aStepRecordFields[i].lValue; }

// ---------------------------------------------------------------------------

void SetStepRecordProps()
{
    // The step comes first because a duration that follows it is worked out from g_lStepTicks.
    // With 120 ticks per quarter, a dotted quarter gives a step of 180 and a following duration of
    // 179.
    g_lStepTicks = StepRecordStep(s_alNoteValues, FieldValue(STEPFIELD_SIZE), FieldValue(STEPFIELD_DOTTED),
                                  g_wStepOther);
    g_lStepDuration = StepRecordDuration(s_alNoteValues, FieldValue(STEPFIELD_DURATION),
                                         FieldValue(STEPFIELD_DOTTED), g_wStepDurationOther, g_lStepTicks);
    CTRANSPORT::SETSTEPRECORDPROPS(s_lPosition, g_lStepDuration, 0);
}

static int MaxScrollMeasure()
{
    if (!g_pSeq)
        return 2;
    int m = g_pSeq->m_meterMap.TICK2MEAS(g_pSeq->GETLASTEVENTSTARTTIME());
    // At least 2, so an empty or one-measure song still leaves the scroll bar a range to move in.
    return m > 1 ? m : 2;
}

static void SetScrollThumb(HWND hDlg)
{
    int m = g_pSeq ? g_pSeq->m_meterMap.TICK2MEAS(s_lPosition) : 1;
    int nMax = MaxScrollMeasure();
    // The position may lie beyond the last event; the thumb then stops at the last measure.
    SetScrollPos(GetDlgItem(hDlg, IDC_STEP_SCROLL), SB_CTL, m < nMax ? m : nMax, TRUE);
}

static int CurrentStepButton() { return IDC_STEP_FIRST + FieldValue(STEPFIELD_SIZE); }

static void DisableDelete(HWND hDlg)
{
    HWND hwndDelete = GetDlgItem(hDlg, IDC_STEP_DELETE);
    // The focus has to leave the button before it is disabled, or the keyboard would be left on a
    // control that takes no input.
    if (GetFocus() == hwndDelete)
        SetFocus(GetDlgItem(hDlg, CurrentStepButton()));
    EnableWindow(hwndDelete, FALSE);
}

void ApplyStepPosition(HWND hDlg)
{
    if (g_pSeq) {
        g_pSeq->SETNOW(s_lPosition);
        NotifyViews(NULL, HINT_NOW, s_lPosition);
    }
    SetScrollThumb(hDlg);
    // Compares with the position applied before, so this must come ahead of the update of
    // s_lLastApplied.
    if (s_lPosition < s_lLastApplied)
        s_bBackwards = TRUE;
    s_lLastApplied = s_lPosition;
    CTRANSPORT::SETSTEPRECORDPROPS(s_lPosition, g_lStepDuration, 0);
    // A move closes the group of events that Delete can take back, so steps entered at the earlier
    // position are out of its reach.
    s_nCountBefore = s_nCountAfter;
    DisableDelete(hDlg);
}

// the position field shows the position; its change notice applies it
static void RefreshPosition(HWND hDlg)
{
    DlgSetFieldValue(hDlg, IDC_STEP_POSITION, s_lPosition, VT_MBT, 0);
    // Setting the field normally applies the position through EN_CHANGE and ApplyStepPosition.
    // This catches the case where no notice got through, and the comparison avoids applying it
    // twice.
    if (s_lLastApplied != s_lPosition)
        ApplyStepPosition(hDlg);
}

static void SelectPatternChar(HWND hDlg)
{
    // A place beyond the end of a shortened pattern shows as the first one.
    int n = s_nPatternPos < s_nPatternLen ? s_nPatternPos : 0;
    SendDlgItemMessage(hDlg, IDC_STEP_PATTERN, EM_SETSEL, n, n + 1);
}

static void EnableDotted(HWND hDlg)
{
    // StepRecordStep and StepRecordDuration use an Other value as it stands, without the dot, so
    // the box is disabled while either choice is Other.
    BOOL bOther = FieldValue(STEPFIELD_SIZE) == STEP_CHOICE_OTHER ||
                  FieldValue(STEPFIELD_DURATION) == STEP_CHOICE_OTHER;
    EnableWindow(GetDlgItem(hDlg, IDC_STEP_DOTTED), !bOther);
}

static void ShowOtherValues(HWND hDlg)
{
    SetDlgItemInt(hDlg, IDC_STEP_OTHERTEXT, g_wStepOther, FALSE);
    SetDlgItemInt(hDlg, IDC_DUR_OTHERTEXT, g_wStepDurationOther, FALSE);
}

static void SetDefaultButton(HWND hDlg, int idDefault, int idOther)
{
    // DM_SETDEFID decides which button Enter presses; the two style messages make the buttons look
    // the part.
    SendMessage(hDlg, DM_SETDEFID, idDefault, 0);
    SendDlgItemMessage(hDlg, idDefault, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendDlgItemMessage(hDlg, idOther, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

static void SetCancelText(HWND hDlg, UINT idText)
{
    char sz[32];
    if (LoadString(GetModuleHandle(NULL), idText, sz, sizeof sz))
        SetDlgItemText(hDlg, IDCANCEL, sz);
}

// ---------------------------------------------------------------------------
// Scrolling the position

static void ScrollStepPosition(HWND hDlg, int nCode, int nThumb)
{
    if (!g_pSeq)
        return;
    const CMETERMAP& meters = g_pSeq->m_meterMap;
    LONG l = s_lPosition;
    switch (nCode) {
    case SB_LINELEFT:
        // A step that would pass below 0 is not taken at all, rather than cut short at 0.
        if (l >= g_lStepTicks) l -= g_lStepTicks;
        break;
    case SB_LINERIGHT:
        // a note past the song's last tick could not be recorded
        if (l <= SEQ_MAXTIME - g_lStepTicks) l += g_lStepTicks;
        break;
    case SB_PAGELEFT:  l = meters.TICKPREVMEAS(l); break;
    case SB_PAGERIGHT: l = meters.TICKNEXTMEAS(l); break;
    case SB_TOP:       l = 0; break;
    case SB_BOTTOM:    l = g_pSeq->GETLASTEVENTSTARTTIME(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb counts measures, so the position goes to beat 1, tick 0 of that measure.
        l = meters.MBT2TICK(nThumb, 1, 0);
        break;
    default:
        // Other codes, such as the end of a scroll, leave the position alone.
        return;
    }
    if (l < 0) l = 0;
    if (l > SEQ_MAXTIME) l = SEQ_MAXTIME;
    // RefreshPosition compares this with s_lLastApplied, so the new value is stored first and
    // applied from there.
    s_lPosition = l;
    RefreshPosition(hDlg);
}

// ---------------------------------------------------------------------------
// The subclassed controls

static int SubclassIndex(int id)
{
    // The ids in this range must be consecutive: 257..291 map to 0..34, then OK takes 35 and
    // Cancel 36, which fills the 37 slots.
    if (id >= IDC_STEP_FIRST && id <= IDC_STEP_POSITION) return id - IDC_STEP_FIRST;
    if (id == IDOK) return STEP_SUBCLASSED - 2;
    if (id == IDCANCEL) return STEP_SUBCLASSED - 1;
    return -1;
}

static void RewritePattern(HWND hwndEdit, LPCSTR psz, int nSel)
{
    SetWindowText(hwndEdit, psz);          // its change notice normalises it
    SendMessage(hwndEdit, EM_SETSEL, nSel, nSel + 1);
}

// right click: toggle the character at the caret between a rest and a step;
// a right double click also cuts the pattern after it
static void TogglePatternChar(HWND hwndEdit, WNDPROC pfnOld, LPARAM lParam, BOOL bCut)
{
    // A left click passed to the edit control's own procedure puts the caret under the mouse,
    // where EM_GETSEL finds it below.
    CallWindowProc(pfnOld, hwndEdit, WM_LBUTTONDOWN, MK_LBUTTON, lParam);
    CallWindowProc(pfnOld, hwndEdit, WM_LBUTTONUP, 0, lParam);
    char sz[STEP_PATTERNMAX + 2];
    GetWindowText(hwndEdit, sz, STEP_PATTERNMAX + 1);
    int nLen = lstrlen(sz);
    DWORD dwStart = 0;
    SendMessage(hwndEdit, EM_GETSEL, (WPARAM)&dwStart, 0);
    int i = (int)dwStart;
    if (i < nLen) {
        // The "!" is a placeholder that NormalizeStepPattern turns into the digit of its place:
        // "12." clicked on the rest becomes "12!" and then "123".
        sz[i] = sz[i] == '.' ? '!' : '.';
    } else if (nLen < STEP_PATTERNMAX) {
        // A click past the end adds one step, as long as the pattern has room; a full one is left
        // as it is.
        i = nLen;
        sz[i] = '!';
        sz[i + 1] = 0;
    } else {
        return;
    }
    // The first click of a double click has already toggled the character, so toggling it again
    // inside the pattern restores it before the rest is cut off.
    if (bCut)
        sz[i + 1] = 0;
    RewritePattern(hwndEdit, sz, i);
}

static LRESULT CALLBACK StepRecordSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    int id = GetDlgCtrlID(hwnd);
    int i = SubclassIndex(id);
    WNDPROC pfnOld = i >= 0 ? s_apfnOld[i] : NULL;
    if (!pfnOld)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // Ctrl without Shift turns the paging keys into scroll codes from any subclassed control.
    // Other keys go on to the control's own procedure.
    if (msg == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0) {
        int nCode = -1;
        switch (wParam) {
        case VK_PRIOR: nCode = SB_PAGELEFT; break;
        case VK_NEXT:  nCode = SB_PAGERIGHT; break;
        case VK_HOME:  nCode = SB_TOP; break;
        case VK_END:   nCode = SB_BOTTOM; break;
        }
        if (nCode >= 0) {
            ScrollStepPosition(GetParent(hwnd), nCode, 0);
            return 0;
        }
    }
    if (id == IDC_STEP_PATTERN) {
        switch (msg) {
        case WM_RBUTTONDOWN:   TogglePatternChar(hwnd, pfnOld, lParam, FALSE); return 0;
        case WM_RBUTTONDBLCLK: TogglePatternChar(hwnd, pfnOld, lParam, TRUE); return 0;
        case WM_RBUTTONUP:     return 0;       // the right button belongs to the pattern
        case WM_CONTEXTMENU:   return 0;
        }
    }
    return CallWindowProc(pfnOld, hwnd, msg, wParam, lParam);
}

static void SubclassControls(HWND hDlg)
{
    // The two extra turns past IDC_STEP_POSITION stand for OK and Cancel, whose ids lie outside
    // the range.
    for (int id = IDC_STEP_FIRST; id <= IDC_STEP_POSITION + 2; id++) {
        int idCtl = id <= IDC_STEP_POSITION ? id : (id == IDC_STEP_POSITION + 1 ? IDOK : IDCANCEL);
        int i = SubclassIndex(idCtl);
        HWND hwnd = GetDlgItem(hDlg, idCtl);
        // Cleared first, so a control missing from the dialog leaves no stale procedure from an
        // earlier run.
        s_apfnOld[i] = NULL;
        if (hwnd)
            s_apfnOld[i] = (WNDPROC)SetWindowLongPtr(hwnd, GWLP_WNDPROC, (LONG_PTR)StepRecordSubclassProc);
    }
}

static void UnsubclassControls(HWND hDlg)
{
    for (int i = 0; i < STEP_SUBCLASSED; i++) {
        int id = i < STEP_SUBCLASSED - 2 ? IDC_STEP_FIRST + i : (i == STEP_SUBCLASSED - 2 ? IDOK : IDCANCEL);
        HWND hwnd = GetDlgItem(hDlg, id);
        // Only controls that were hooked get their procedure back. Clearing the slot makes a
        // second call harmless.
        if (hwnd && s_apfnOld[i])
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, (LONG_PTR)s_apfnOld[i]);
        s_apfnOld[i] = NULL;
    }
}

// ---------------------------------------------------------------------------
// The dialog

static void EndStepRecord(HWND hDlg, BOOL bKeep)
{
    // The timer and the recording stop before the clip is touched, as the timer is what drives the
    // insertion of queued steps.
    KillTimer(hDlg, IDT_STEPIDLE);
    CTRANSPORT::STOPSTEPRECORDING();
    CSTREAM* pClip = s_pStepClip;
    // From here the local pointer is the owner. With the static one cleared, OnStepRecorded
    // ignores late messages and OpenStepRecord does not destroy the clip again.
    s_pStepClip = NULL;
    if (!bKeep || !pClip || pClip->ISEMPTY()) {
        CSTREAM::DESTROY(pClip);
        EndDialog(hDlg, bKeep);
        return;
    }
    // Sorting has to come before the start time is taken, because that is read from event 0, which
    // must be the earliest.
    if (s_bBackwards)
        pClip->TEMPORALSORT();
    pClip->SETSTARTTIME(pClip->GETAT(0).GETTIME(), FALSE);
    // the clip joins the song only now: a Close leaves the song as it was
    BOOL bOk = FALSE;
    CTRACK* pMadeTrack = NULL;
    if (g_pSeq) {
        CPAUSER pause(g_pSeq);
        CTRACK* pTrack = NULL;
        if (!g_pSeq->m_tracks.LOOKUP(s_nRecordTrack, &pTrack) || !pTrack) {
            // The recording track may not exist yet. A track made here is remembered, so that Undo
            // can take it away together with the clip.
            pTrack = pMadeTrack = CTRACK::CREATE(g_pSeq, s_nRecordTrack);
            if (pTrack)
                pTrack->SETISMUTE(FALSE);
        }
        bOk = pTrack && pClip->SETPARENTTRACK(pTrack, TRUE);
        if (pMadeTrack)
            NotifyViews(NULL, HINT_TRACKPROPS, s_nRecordTrack);
    }
    // The nothrow form gives NULL when memory is short, so that case shares the path of a clip
    // that could not join its track.
    CStepRecordCmd* pCmd = bOk ? new (std::nothrow) CStepRecordCmd(pClip, pMadeTrack) : NULL;
    if (!pCmd) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        CPAUSER pause(g_pSeq);
        CSTREAM::DESTROY(pClip);
    } else if (!AddToUndoHistory(pCmd)) {
        // Undo takes the clip out of the song again, so deleting the command does not leave the
        // song pointing at it.
        pCmd->Undo();
        delete pCmd;                        // and with it the parked clip
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    }
    EndDialog(hDlg, TRUE);
}

static BOOL OnInitStepRecord(HWND hDlg)
{
    s_pStepClip = CSTREAM::CREATE(NULL, 1, FALSE, TRUE);
    if (!s_pStepClip || !CTRANSPORT::STARTSTEPRECORDING(s_pStepClip, hDlg)) {
        CSTREAM::DESTROY(s_pStepClip);
        // With the pointer cleared, OpenStepRecord finds no take to clean up after this failure.
        s_pStepClip = NULL;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        EndDialog(hDlg, FALSE);
        return TRUE;
    }
    CTRANSPORT::SETSTEPRECORDPROPS(s_lPosition, g_lStepDuration, 0);
    SendDlgItemMessage(hDlg, IDC_STEP_PATTERN, WM_SETFONT, (WPARAM)GetStockObject(SYSTEM_FIXED_FONT), FALSE);
    // Leaves room for the terminator in s_szPattern, which holds STEP_PATTERNMAX + 1 characters.
    SendDlgItemMessage(hDlg, IDC_STEP_PATTERN, EM_LIMITTEXT, STEP_PATTERNMAX, 0);
    SubclassControls(hDlg);
    EnableDotted(hDlg);
    EnableWindow(GetDlgItem(hDlg, IDC_STEP_DELETE), FALSE);
    ShowOtherValues(hDlg);
    // There is nothing to keep yet, so OK stays disabled and Enter closes the dialog until
    // OnStepRecorded sees the first step.
    EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
    SetCancelText(hDlg, IDS_STEP_CLOSE);
    SetDefaultButton(hDlg, IDCANCEL, IDOK);
    HWND hwndScroll = GetDlgItem(hDlg, IDC_STEP_SCROLL);
    SetScrollRange(hwndScroll, SB_CTL, 1, MaxScrollMeasure() + 1, FALSE);
    SetScrollThumb(hDlg);
    SetTimer(hDlg, IDT_STEPIDLE, STEP_IDLE_MS, NULL);
    SetFocus(GetDlgItem(hDlg, CurrentStepButton()));
    s_bFirstEdit = TRUE;
    // Set last, so the notices raised by the setup above do not reach the command handlers.
    s_bOpen = TRUE;
    // FALSE tells the dialog manager to keep the focus that was set above.
    return FALSE;
}

static void OnStepRecorded(HWND hDlg)
{
    if (!s_pStepClip)
        return;
    // The first step switches the dialog from closing to keeping: OK becomes available and the
    // default, and the other button now reads as a cancel.
    if (!s_bStepped) {
        s_bStepped = TRUE;
        EnableWindow(GetDlgItem(hDlg, IDOK), TRUE);
        SetDefaultButton(hDlg, IDOK, IDCANCEL);
        SetCancelText(hDlg, IDS_STEP_CANCEL);
    }
    if (FieldValue(STEPFIELD_AUTOADVANCE)) {
        AdvanceStepPosition(s_szPattern, g_lStepTicks, &s_nPatternPos, &s_lPosition, SEQ_MAXTIME);
        RefreshPosition(hDlg);
        SelectPatternChar(hDlg);
        // RefreshPosition does this too, but only when the position changed; at the end of the
        // range it stays put and the count must still move on.
        s_nCountBefore = s_nCountAfter;
    }
    // Comes after the advance, since ApplyStepPosition copies the old count into s_nCountBefore.
    // If a step adds 2 events to 3, the pair becomes 3 and 5 and Delete removes those 2. Without
    // auto advance s_nCountBefore stays, so steps piled up at one position go together.
    s_nCountAfter = s_pStepClip->GETCOUNT();
    // Has to follow RefreshPosition, which disables the button when it applies a new position.
    EnableWindow(GetDlgItem(hDlg, IDC_STEP_DELETE), TRUE);
}

static void OnDeleteStep(HWND hDlg)
{
    // Takes the tail of the clip, which relies on new events standing at its end. Sorting
    // therefore waits until EndStepRecord.
    if (s_pStepClip && s_nCountBefore < s_pStepClip->GETCOUNT())
        s_pStepClip->REMOVEAT(s_nCountBefore, s_pStepClip->GETCOUNT() - s_nCountBefore);
    s_nCountAfter = s_nCountBefore;
    DisableDelete(hDlg);
    if (FieldValue(STEPFIELD_AUTOADVANCE)) {
        // Going back also sets s_bBackwards through ApplyStepPosition, so the clip gets sorted on
        // Keep.
        RetreatStepPosition(s_szPattern, g_lStepTicks, &s_nPatternPos, &s_lPosition);
        RefreshPosition(hDlg);
        SelectPatternChar(hDlg);
    }
}

static void OnStepChoice(HWND hDlg, int nField, int nChoice, BOOL bClearDotted)
{
    g_aStepRecordFields[nField].lValue = nChoice;
    const DlgField& f = g_aStepRecordFields[nField];
    // The button id is the first id of the group plus the choice, so each group's ids must run in
    // the order of the choices.
    CheckRadioButton(hDlg, f.a, f.b, f.a + nChoice);
    if (bClearDotted) {
        g_aStepRecordFields[STEPFIELD_DOTTED].lValue = 0;
        CheckDlgButton(hDlg, IDC_STEP_DOTTED, BST_UNCHECKED);
    }
    // Reads the choices from the table, so it has to follow the changes to the choice and the dot.
    SetStepRecordProps();
    EnableDotted(hDlg);
}

static void OnOtherValue(HWND hDlg, BOOL bDuration)
{
    // The choice changes before the prompt opens; cancelling the prompt leaves Other selected with
    // its former value.
    if (bDuration)
        OnStepChoice(hDlg, STEPFIELD_DURATION, STEP_CHOICE_OTHER, TRUE);
    else
        OnStepChoice(hDlg, STEPFIELD_SIZE, STEP_CHOICE_OTHER, TRUE);
    UINT idText = bDuration ? IDS_STEP_DURATION_PROMPT : IDS_STEP_SIZE_PROMPT;
    WORD& w = bDuration ? g_wStepDurationOther : g_wStepOther;
    WORD wValue = w;
    // A step needs at least 1 tick, or the position would not move, while a duration may be 0. The
    // prompt works on a copy, so a cancel changes nothing.
    if (!PromptValue(hDlg, MAKEINTRESOURCE(idText), MAKEINTRESOURCE(idText), &wValue, VT_WORD,
                     bDuration ? 0 : 1, 32767, 0))
        return;
    w = wValue;
    ShowOtherValues(hDlg);
    // OnStepChoice worked with the former value, so step and duration are computed once more.
    SetStepRecordProps();
}

static void OnPatternChange(HWND hDlg)
{
    HWND hwndEdit = GetDlgItem(hDlg, IDC_STEP_PATTERN);
    GetWindowText(hwndEdit, s_szPattern, sizeof s_szPattern);
    if (s_bFirstEdit) {
        s_bFirstEdit = FALSE;
        SelectPatternChar(hDlg);
    }
    // Typing "1x r" gives "12..". SetWindowText raises another EN_CHANGE, but the text is then in
    // its final form, so the nested call changes nothing and the recursion ends.
    if (NormalizeStepPattern(s_szPattern, &s_nPatternLen)) {
        DWORD dwStart = 0, dwEnd = 0;
        // Replacing the text resets the selection, so it is saved here and put back afterwards.
        SendMessage(hwndEdit, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
        SetWindowText(hwndEdit, s_szPattern);
        SendMessage(hwndEdit, EM_SETSEL, dwStart, dwEnd);
    }
}

static void OnStepCommand(HWND hDlg, int id, int nCode)
{
    if (!s_bOpen)
        return;
    if (id >= IDC_STEP_FIRST && id <= IDC_STEP_OTHER) {
        if (nCode == BN_CLICKED) OnStepChoice(hDlg, STEPFIELD_SIZE, id - IDC_STEP_FIRST, TRUE);
        return;
    }
    if (id >= IDC_DUR_FIRST && id <= IDC_DUR_FOLLOW) {
        // Choosing a duration keeps the dot unless it is Other, whereas choosing a step clears it
        // every time.
        if (nCode == BN_CLICKED) OnStepChoice(hDlg, STEPFIELD_DURATION, id - IDC_DUR_FIRST, id == IDC_DUR_OTHER);
        return;
    }
    switch (id) {
    case IDC_STEP_OTHERBTN:
        if (nCode == BN_CLICKED) OnOtherValue(hDlg, FALSE);
        break;
    case IDC_DUR_OTHERBTN:
        if (nCode == BN_CLICKED) OnOtherValue(hDlg, TRUE);
        break;
    case IDC_STEP_DOTTED:
    case IDC_STEP_AUTOADVANCE:
        if (nCode == BN_CLICKED) {
            int i = id == IDC_STEP_DOTTED ? STEPFIELD_DOTTED : STEPFIELD_AUTOADVANCE;
            g_aStepRecordFields[i].lValue = IsDlgButtonChecked(hDlg, id) == BST_CHECKED;
            SetStepRecordProps();
        }
        break;
    case IDC_STEP_DELETE:
        if (nCode == BN_CLICKED) OnDeleteStep(hDlg);
        break;
    case IDC_STEP_ADVANCE:
        if (nCode == BN_CLICKED) {
            // The focus goes back to the step buttons, then the position field receives "]" as if
            // it had been typed there.
            SetFocus(GetDlgItem(hDlg, CurrentStepButton()));
            SendDlgItemMessage(hDlg, IDC_STEP_POSITION, WM_CHAR, ']', 0);
        }
        break;
    case IDC_STEP_POSITION:
        if (nCode == EN_CHANGE) {
            BOOL bOk = FALSE;
            LONG l = DlgGetFieldValue(hDlg, IDC_STEP_POSITION, &bOk, VT_MBT, 0, 0);
            // Text that does not parse or lies out of range, such as a half-typed entry, leaves
            // the last good position in force.
            if (bOk && l >= 0 && l <= SEQ_MAXTIME) {
                s_lPosition = l;
                ApplyStepPosition(hDlg);
            }
        }
        break;
    case IDC_STEP_PATTERN:
        if (nCode == EN_KILLFOCUS) {
            // Leaving the pattern field starts the pattern over from its first place.
            s_nPatternPos = 0;
            SelectPatternChar(hDlg);
        } else if (nCode == EN_CHANGE) {
            OnPatternChange(hDlg);
        }
        break;
    case IDOK:
        EndStepRecord(hDlg, TRUE);
        break;
    case IDCANCEL:
        EndStepRecord(hDlg, FALSE);
        break;
    }
}

LRESULT CALLBACK StepRecordDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return OnInitStepRecord(hDlg);
    case WM_COMMAND:
        OnStepCommand(hDlg, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        if ((HWND)lParam == GetDlgItem(hDlg, IDC_STEP_SCROLL)) {
            ScrollStepPosition(hDlg, LOWORD(wParam), (short)HIWORD(wParam));
            return 0;
        }
        break;
    case WMU_STEPRECORDED:
        OnStepRecorded(hDlg);
        return 0;
    case WM_TIMER:
        if (wParam == IDT_STEPIDLE) {
            // the engine inserts the queued steps on this thread
            if (g_bPlaying) TransportIdle();
            else CTRANSPORT::IDLE();
            return 0;
        }
        break;
    case WM_DESTROY:
        // Closes OnStepCommand to notices that arrive while the controls are being torn down.
        s_bOpen = FALSE;
        KillTimer(hDlg, IDT_STEPIDLE);
        // The parent gets WM_DESTROY before its children do, so the controls still exist and can
        // take back their own procedures.
        UnsubclassControls(hDlg);
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

void OpenStepRecord()
{
    if (!g_pSeq)
        return;
    // The state of the run starts afresh here, while the choices, the pattern and the Other values
    // carry over from the run before.
    s_nCountBefore = s_nCountAfter = 0;
    s_nPatternPos = 0;
    s_nPatternLen = lstrlen(s_szPattern);
    s_bBackwards = FALSE;
    s_bFirstEdit = TRUE;
    s_bStepped = FALSE;
    s_bOpen = FALSE;
    s_nRecordTrack = GetTrackViewCurrentTrack();
    // Recording moves the song's current time, so it is remembered here and restored after the
    // dialog.
    LONG lNow = g_pSeq->m_lNow;
    s_lPosition = s_lLastApplied = lNow;
    g_aStepRecordFields[STEPFIELD_POSITION].lValue = lNow;
    // Must come before SetStepRecordProps, which looks the step and duration up in this table.
    FillStepNoteValues(g_pSeq->m_nTimebase, s_alNoteValues);
    SetStepRecordProps();
    BOOL bKept = DoFieldDialog(g_hwndFrame, IDD_STEPRECORD, g_aStepRecordFields, STEPFIELD_COUNT,
                               StepRecordDlgProc);
    if (s_pStepClip) {
        // the dialog went away without Keep or Close
        CTRANSPORT::STOPSTEPRECORDING();
        CSTREAM::DESTROY(s_pStepClip);
        s_pStepClip = NULL;
    }
    // The dialog ran its own message loop, so the song is checked again before it is used.
    if (!g_pSeq)
        return;
    g_pSeq->SETNOW(lNow);
    NotifyViews(NULL, HINT_NOW, lNow);
    if (bKept)
        NotifyViews(NULL, HINT_TRACKEVENTS, s_nRecordTrack);
}

// ---------------------------------------------------------------------------

CStepRecordCmd::~CStepRecordCmd()
{
    if (m_pScratch)
        CSEQ::DESTROY(m_pScratch);          // and with it a parked clip
}

LPCSTR CStepRecordCmd::GetName()
{
    // The name lives in a static buffer that the next call overwrites.
    static char s_sz[64];
    if (!LoadString(GetModuleHandle(NULL), IDS_STEP_RECORD, s_sz, sizeof s_sz))
        s_sz[0] = 0;
    return s_sz;
}

// the track Keep made, when it still holds nothing but the clip
static BOOL OnlyClipOf(CTRACK* pTrack, CSTREAM* pClip, CSEQ* pSeq)
{
    // A track that has since gained other clips or moved to another song fails this test, and then
    // the clip alone is moved.
    return pTrack && pClip->GETTRACK() == pTrack && pTrack->m_pSeq == pSeq &&
           pTrack->m_streams.GETCOUNT() == 1;
}

BOOL CStepRecordCmd::Undo()
{
    // State 0 means the clip is in the song, 1 that it has been undone. The state changes only
    // after success, so a failed call can be repeated.
    if (m_nState != 0)
        return FALSE;
    CPAUSER pause(g_pSeq);
    if (OnlyClipOf(m_pMadeTrack, m_pClip, g_pSeq)) {
        // The number is read while the track is still in the song; the views are told afterwards
        // which track went.
        int n = m_pMadeTrack->m_nNumber;
        // The scratch song is made on the first undo and used again by later ones.
        if (!m_pScratch && !(m_pScratch = CSEQ::CREATE()))
            return FALSE;
        NotifyViews(NULL, HINT_CLIPREMOVING, (LPARAM)m_pClip);
        if (!m_pMadeTrack->SETPARENTSEQ(m_pScratch))
            return FALSE;
        NotifyViews(NULL, HINT_TRACKDELETED, n);
    } else if (!ParkClip(m_pClip, &m_pScratch)) {
        return FALSE;
    }
    m_nState = 1;
    return TRUE;
}

BOOL CStepRecordCmd::Redo()
{
    if (m_nState != 1 || !m_pScratch)
        return FALSE;
    CPAUSER pause(g_pSeq);
    // The whole track returns only if its number is still free in the song. Otherwise the clip is
    // brought back by UnparkClip.
    if (OnlyClipOf(m_pMadeTrack, m_pClip, m_pScratch) && g_pSeq &&
        !g_pSeq->m_tracks.LOOKUP(m_pMadeTrack->m_nNumber, NULL)) {
        int n = m_pMadeTrack->m_nNumber;
        if (!m_pMadeTrack->SETPARENTSEQ(g_pSeq))
            return FALSE;
        NotifyViews(NULL, HINT_TRACKPROPS, n);
        NotifyViews(NULL, HINT_TRACKEVENTS, n);
    } else if (!UnparkClip(m_pClip)) {
        return FALSE;
    }
    m_nState = 0;
    return TRUE;
}
