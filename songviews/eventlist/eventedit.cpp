// The Event list's behaviour: the window procedure, mouse and keys, editing
// a cell in place or through a dialog with undo, inserting, deleting,
// auditioning, the reactions to song changes and printing.
#include "songviews/eventlist/eventlist.h"
#include <new>
#include <algorithm>
#include <commdlg.h>
#include <stdio.h>
#include "resource.h"
#include "res_eventlist.h"
#include "orvutil.h"
#include "orvaud.h"
#include "core/song.h"
#include "core/eventedit.h"
#include "core/undo.h"
#include "core/fileinfo/fileinfodlg.h"
#include "app/commands/dispatch.h"
#include "app/commands/menus.h"
#include "core/trackhelp.h"
#include "app/controlbar/controlbar.h"
#include "audio/files/insertwave.h"
#include "staff/edit/chordlib.h"
#include "core/transport/transport.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/lockptr.h"
#include "views/print/print.h"
#include "shell/helpers/classrows.h"

// Column positions and widths are kept in characters. Code that needs pixels multiplies by
// g_cxChar and, on screen, first subtracts COLX of the first visible column.
#define COLX(c) ((int)g_eventListColumns[c].wX)
#define COLW(c) ((int)g_eventListColumns[c].wWidth)

extern BOOL g_bEventListPrinting;
extern BOOL g_bEventListPaintSkipped;

// Key states are read through this pointer, so another source can be put in its place. A negative
// result means the key is down.
SHORT (WINAPI* g_pfnEventListKeyState)(int vk) = GetKeyState;

// Saving the placement and creating the window must use the same key, or a saved position would
// not be found again.
static const char s_szPlacement[] = "EV.1";

// one mouse state for all Event lists
static int s_nDragMode;             // 0 none, 1 value drag, 2 selection drag
// -1 means that no height has been noted yet; the first move of a value drag then just records
// one.
static int s_nLastY = -1;
// Whether the selection drag selects or deselects. The first row clicked decides it, and the rows
// passed afterwards follow.
static BOOL s_bDragSelect;
static int s_nAuditionRow = -1;     // the row a Ctrl-click sounds until the button rises
static RECT s_rcDrag;               // the dragged cell, in screen coordinates

// Whole rows that fit below the header, which takes the first line: a grid bottom of 205 with
// 20-pixel lines gives 10 - 1 = 9. A very low window can give 0 or less, so ShowCursorRow raises
// the result to 1.
static int PageRows(HWND hwnd)
{
    return EventListGridRect(hwnd).bottom / g_cyLine - 1;
}

// The title is refreshed only when the count leaves 0, as later changes don't alter whether the
// song is changed.
static void CountChange()
{
    if (g_nChanges++ == 0)
        UpdateMainTitle();
}

// Repaints from the given row down. With top row 10 and row 12 the area starts three lines down,
// after the header and two rows. A row at or above the top repaints the whole grid.
static void RepaintFromRow(CEventListView* pView, HWND hwnd, int nRow)
{
    RECT rc = EventListGridRect(hwnd);
    if (nRow > pView->m_nTopRow)
        rc.top = (nRow - pView->m_nTopRow + 1) * g_cyLine;
    InvalidateRect(hwnd, &rc, TRUE);
}

static void RepaintRow(CEventListView* pView, HWND hwnd, int nRow)
{
    RECT rc = EventListGridRect(hwnd);
    rc.top = (nRow - pView->m_nTopRow + 1) * g_cyLine;
    rc.bottom = rc.top + g_cyLine;
    // a row's key names depend on the patch rows above it: paint from the top
    RECT rcAll = { 0, g_cyLine, rc.right, rc.bottom };
    InvalidateRect(hwnd, &rcAll, TRUE);
}

// Count() is also the number of the empty end row after the last event, so the cursor and the top
// row may equal it but not pass it. A list that has shrunk pulls both back to it.
static void Rebuild(CEventListView* pView, HWND hwnd)
{
    pView->m_list.REBUILD(0);
    if (pView->m_nTopRow > pView->Count())
        pView->m_nTopRow = pView->Count();
    if (pView->m_nCursorRow > pView->Count())
        pView->m_nCursorRow = pView->Count();
    InvalidateRect(hwnd, NULL, TRUE);
}

// ---------------------------------------------------------------------------
// Editing

static BOOL EventListInPlaceEdit(CEventListView* pView, BOOL bWide, int nType, void* pValue, int a, int b,
                                 int chFirst, int nKey, HWND hwnd)
{
    BOOL bChanged;
    // Return opens an edit field over the cell at the cursor. Any other key is a step, which
    // StepValue applies to the value without a field.
    if (nKey == VK_RETURN) {
        RECT rc = EventListGridRect(hwnd);
        int c = pView->m_nCursorCol;
        int x = (COLX(c) - COLX(pView->m_nFirstCol)) * g_cxChar;
        int y = (pView->m_nCursorRow - pView->m_nTopRow + 1) * g_cyLine;
        // A wide field runs to the grid's right edge instead of ending with its column, which
        // gives room for text and long numbers.
        int cx = bWide ? rc.right - x - 1 : (COLW(c) + 1) * g_cxChar - 1;
        int nEndKey = 0;
        InvalidateRect(hwnd, NULL, FALSE);
        bChanged = InPlaceEdit(hwnd, g_hfontBold, x + 1, y + 1, cx, g_cyLine - 1, nType, pValue, a, b, 0,
                               chFirst, &nEndKey);
        // The key that closed the field goes on to move the cursor. It is posted, not sent, so
        // that the caller stores the edited value for the old cell first. Tab moves like Right.
        if (nEndKey == VK_TAB || nEndKey == VK_LEFT || nEndKey == VK_RIGHT || nEndKey == VK_UP
            || nEndKey == VK_DOWN)
            PostMessage(hwnd, WM_KEYDOWN, nEndKey == VK_TAB ? VK_RIGHT : nEndKey, 0);
    } else {
        bChanged = StepValue(nKey, nType, a, b, pValue);
    }
    if (bChanged)
        CountChange();
    return bChanged;
}

// A numeric value edited through a LONG, whatever width the type keeps.
static BOOL EditNumber(CEventListView* pView, BOOL bWide, int nType, LONG* pl, int a, int b, int chFirst,
                       int nKey, HWND hwnd)
{
    LONG lOld = *pl;
    // These types are read and written as 16 bits, so they get a WORD of their own. Handing over
    // the LONG would leave its upper half out of step with the edited value.
    if (IsWordValueType(nType)) {
        WORD w = (WORD)*pl;
        if (!EventListInPlaceEdit(pView, bWide, nType, &w, a, b, chFirst, nKey, hwnd))
            return FALSE;
        *pl = nType == VT_PITCH || nType == VT_DURATION || nType == VT_WORD ? (LONG)w : (LONG)(short)w;
    } else if (!EventListInPlaceEdit(pView, bWide, nType, pl, a, b, chFirst, nKey, hwnd)) {
        return FALSE;
    }
    (void)lOld;
    return TRUE;
}

// Gives the button number of a kind, or -1 for a kind the dialog doesn't offer. The result must
// agree with s_anRadioKinds, which maps the other way.
static int KindToRadio(int nKind)
{
    switch (nKind) {
    case EVK_NOTE: return 0;
    case EVK_KEYAFT: return 1;
    case EVK_CONTROL: return 2;
    case EVK_PATCH: return 3;
    case EVK_CHANAFT: return 4;
    case EVK_WHEEL: return 5;
    case EVK_SYSX: return 6;
    }
    // Relies on the kinds from EVK_TEXT to EVK_CHORD being numbered in a row, in the order that
    // s_anRadioKinds lists them.
    return nKind >= EVK_TEXT && nKind <= EVK_CHORD ? 6 + nKind : -1;
}

// Indexed by the button chosen in the dialog. A change of order here has to be matched in
// KindToRadio and in the dialog's buttons.
static const int s_anRadioKinds[14] = { EVK_NOTE, EVK_KEYAFT, EVK_CONTROL, EVK_PATCH, EVK_CHANAFT, EVK_WHEEL,
                                        EVK_SYSX, EVK_TEXT, EVK_LYRIC, EVK_MCI, EVK_AUDIO, EVK_EXPRESSION,
                                        EVK_HAIRPIN, EVK_CHORD };

static DlgField s_aKindFields[] = { { IDC_EVKIND_FIRST, FK_RADIO, 0, 900, 914 } };

static LRESULT CALLBACK EventKindDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        LRESULT l = DlgDefaultProc(hDlg, msg, wParam, lParam);
        // The button is checked after the default handling of WM_INITDIALOG, so this choice is the
        // one that shows.
        CheckRadioButton(hDlg, 900, 914, 900 + (int)s_aKindFields[0].lValue);
        return l;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// Returns TRUE only when the kind really changes. A kind without a button, a cancelled dialog and
// the same kind chosen again all give FALSE and leave the event as it was.
BOOL EventKindDialog(CEVENT* pEvent, HWND hwnd)
{
    int nRadio = KindToRadio(pEvent->GETKIND());
    if (nRadio < 0)
        return FALSE;
    s_aKindFields[0].lValue = nRadio;
    UINT nOld = SetHelpContext(HELP_EVENTKIND);
    BOOL bOK = DoFieldDialog(hwnd, "EVENTKIND", s_aKindFields, 1, EventKindDlgProc);
    // The earlier help context is put back before the result is looked at, so a cancelled dialog
    // restores it too.
    SetHelpContext(nOld);
    int n = (int)s_aKindFields[0].lValue;
    if (!bOK || n < 0 || n >= 14 || s_anRadioKinds[n] == pEvent->GETKIND())
        return FALSE;
    pEvent->SETTYPE(s_anRadioKinds[n]);
    return TRUE;
}

static CModifyEventCmd* s_pDragRecord;    // the one undo step of the value drag under way

// A value drag files one undo step: its first change does, the later ones only
// carry that step's new event along while it is still the newest done step.
static BOOL StoreDragStep(CSTREAM* pClip, int nIndex, const CEVENT& e, HWND hwnd)
{
    CModifyEventCmd* p = s_pDragRecord;
    int n = GetUndoCount();
    // The step is reused only while it is the last entry of the undo list, is done, and concerns
    // the same clip, index and time. After an undo, or another edit in between, a new step is
    // filed instead of altering one that no longer matches the clip.
    if (!p || GetUndoPosition() != n || GetUndoEntry(n - 1) != p || p->m_nState != CMDSTATE_DONE
        || p->m_pNewClip != pClip || p->m_pOldClip != pClip || p->m_nNewIndex != nIndex
        || p->m_nOldIndex != nIndex || e.GETTIME() != p->m_newEvent.GETTIME()) {
        if (!ModifyEventUndoable(pClip, nIndex, pClip, &e, hwnd, 1, nullptr))
            return FALSE;
        n = GetUndoCount();
        // The step just filed is remembered for the next change of this drag. If the newest entry
        // is of another type the cast gives NULL, and the next change files its own step.
        s_pDragRecord = n > 0 ? dynamic_cast<CModifyEventCmd*>(GetUndoEntry(n - 1)) : nullptr;
        return TRUE;
    }
    if (!pClip->SETAT(nIndex, e))
        return FALSE;
    // Only the new event is replaced. The old one still dates from before the drag, so one undo
    // takes back the whole drag and a redo brings its last value.
    p->m_newEvent = e;
    CTRACK* pTrack = pClip->GETTRACK();
    // This path writes to the clip directly, so it has to tell the other views itself. -1 stands
    // for a clip without a track.
    NotifyViews(hwnd, HINT_TRACKEVENTS, pTrack ? pTrack->m_nNumber : -1);
    return TRUE;
}

static BOOL StoreEdit(CEventListView* pView, CSTREAM* pClip, int nIndex, const CEVENT& e, HWND hwnd)
{
    (void)pView;
    // Keyboard and dialog edits file one undo step each; only the value drag gathers its changes
    // into one.
    if (s_nDragMode == 1)
        return StoreDragStep(pClip, nIndex, e, hwnd);
    return ModifyEventUndoable(pClip, nIndex, pClip, &e, hwnd, 1, nullptr);
}

// Stores a new time, which can move the event to another index and row. An unchanged time, or one
// SETTIME refuses, ends here with nothing stored.
static void StoreTimeEdit(CEventListView* pView, CSTREAM* pClip, int nIndex, CEVENT& e, LONG lTime, HWND hwnd)
{
    if (lTime == e.GETTIME() || !e.SETTIME(lTime))
        return;
    g_pSeq->SETNOW(lTime);
    int nAt = -1;
    if (!ModifyEventUndoable(pClip, nIndex, pClip, &e, hwnd, 1, &nAt))
        return;
    int nOldRow = pView->m_nCursorRow;
    pView->m_list.REBUILD(lTime);
    // The row is looked up from the index at which the event was filed, since the old row may now
    // show another event. If it isn't found, the cursor stays where it was.
    int nRow = nAt >= 0 ? pView->m_list.INDEXFOREVENT(pClip, nAt) : -1;
    if (nRow >= 0)
        pView->m_nCursorRow = nRow;
    if (pView->m_nCursorRow == nOldRow) {
        RepaintRow(pView, hwnd, nOldRow);
    } else {
        int nPage = PageRows(hwnd);
        // An event that moved up past the page becomes its last row: with 10 rows and cursor row
        // 25 the top becomes 16, showing 16 to 25. One that moved down past the page becomes the
        // top row.
        if (pView->m_nCursorRow < pView->m_nTopRow)
            pView->m_nTopRow = (pView->m_nCursorRow <= nPage ? 0 : pView->m_nCursorRow - nPage + 1);
        else if (pView->m_nCursorRow >= pView->m_nTopRow + nPage)
            pView->m_nTopRow = pView->m_nCursorRow;
        InvalidateRect(hwnd, NULL, TRUE);
        UpdateWindow(hwnd);
    }
    NotifyViews(hwnd, HINT_TRACKEVENTS, -1);
}

// the cursor row scrolled back on the page, so the edit is made where it is seen
static void ShowCursorRow(CEventListView* pView, HWND hwnd)
{
    int nPage = PageRows(hwnd) > 1 ? PageRows(hwnd) : 1;
    int nRow = pView->m_nCursorRow;
    if (nRow >= pView->m_nTopRow && nRow < pView->m_nTopRow + nPage)
        return;
    // The cursor row is put in the middle of the page, but no further down than lets the end row
    // close the page. With 100 events, 10 rows and row 97, the top would be 92 and is held at 91,
    // showing 91 to 100.
    int nTop = nRow - nPage / 2;
    if (nTop > pView->Count() - nPage + 1) nTop = pView->Count() - nPage + 1;
    pView->m_nTopRow = nTop > 0 ? nTop : 0;
    EventListUpdateScrollBar(pView, hwnd);
    InvalidateRect(hwnd, NULL, TRUE);
    UpdateWindow(hwnd);
}

// Edits a copy of the event at the cursor and stores it only if something changed. nKey is
// VK_RETURN for a field or dialog, and otherwise the step to apply; chFirst is the typed character
// that opens the field, or 0.
BOOL EventListEditCell(CEventListView* pView, int chFirst, int nKey, HWND hwnd)
{
    // Has to come first, as the edit field is placed by the cursor row's distance from the top
    // row.
    ShowCursorRow(pView, hwnd);
    CSTREAM* pClip;
    int nIndex;
    CTRACK* pTrack;
    // The end row holds no event, so there is nothing to edit.
    if (!pView->EventAt(pView->m_nCursorRow, &pClip, &nIndex, &pTrack)) {
        MessageBeep(0);
        return FALSE;
    }
    CEVENT e = pClip->GETAT(nIndex);
    int nKind = e.GETKIND();
    BOOL bEnter = nKey == VK_RETURN;
    LONG l = 0;
    BOOL bOK = FALSE, bFromCursor = FALSE;
    switch (pView->m_nCursorCol) {
    case EVCOL_MARKER:
        return FALSE;
    case EVCOL_TRACK:
        MessageBeep(0);
        return FALSE;
    case EVCOL_SMPTE:
    case EVCOL_MBT:
        // A new time may re-sort the clip, so it goes through StoreTimeEdit and not the common
        // ending below, which assumes the index stays.
        l = e.GETTIME();
        if (EditNumber(pView, FALSE, pView->m_nCursorCol == EVCOL_SMPTE ? VT_SMPTE : VT_MBT, &l, 0, 0, chFirst,
                       nKey, hwnd))
            StoreTimeEdit(pView, pClip, nIndex, e, l, hwnd);
        return TRUE;
    case EVCOL_CHANNEL:
        if (!e.ISMIDI() || nKind == EVK_SYSX) {
            MessageBeep(0);
            return FALSE;
        }
        // Channels are shown as 1 to 16 and stored as 0 to 15.
        l = e.GETCHANNEL() + 1;
        if ((bOK = EditNumber(pView, FALSE, VT_INT, &l, 1, 16, chFirst, nKey, hwnd)))
            e.SETCHANNEL((int)l - 1);
        break;
    case EVCOL_KIND: {
        int nOld = nKind;
        // A kind can't be stepped, so anything but Enter leaves the cell alone.
        if (!bEnter || !(bOK = EventKindDialog(&e, hwnd)))
            return FALSE;
        // Patch rows decide the key names of the rows after them, so gaining or losing one
        // repaints from the cursor down.
        if (e.GETKIND() == EVK_PATCH || nOld == EVK_PATCH)
            bFromCursor = TRUE;
        if (e.GETKIND() == EVK_AUDIO) {
            // the wave is chosen now; a split stereo file's right channel goes to the next track
            int nTrack = pTrack->m_nNumber;
            CEVENT right(EVK_AUDIO);
            right.SETTIME(e.GETTIME());
            // The right channel is offered a place only when a next track exists and the second
            // event has audio data of its own.
            BOOL bNext = nTrack < SEQ_MAXTRACK && right.GETAUDEVENT();
            // A duration above 0 shows that the import filled the second event; a file without a
            // second channel leaves it unused.
            if (ChooseAndImportWave(&e, bNext ? &right : NULL) && bNext && right.GETAUDEVENT()->GETDURATION() > 0) {
                CTRACK* pNext = EnsureTrackHasStream(nTrack + 1, TRUE) ? LookupTrack(nTrack + 1, g_pSeq) : NULL;
                CSTREAM* pNear = pNext ? pNext->FINDSTREAMNEARTIME(right.GETTIME()) : NULL;
                // The right channel is inserted as a step of its own, apart from the change to the
                // left event, which is stored at the end of this method.
                if (!pNear || !InsertEventUndoable(pNear, pNear->INDEXFORTIMEGE(right.GETTIME()), &right, NULL))
                    ErrorMsgId(IDS_OUT_OF_MEMORY);
            }
            // The clock source is left alone while the song plays or records.
            if (!g_bPlaying && !g_bRecording) {
                g_pSeq->SETCLOCKSOURCE(3);
                SetClockButton(3);
            }
            CountChange();
        }
        break;
    }
    case EVCOL_VALUE1:
        switch (nKind) {
        case EVK_NOTE:
        case EVK_KEYAFT: {
            // For a pitch the argument that is the lower bound of other types carries the key
            // signature in force at the event's time. It is 0 when the meter map has no entry for
            // that time.
            int i = g_pSeq->m_meterMap.INDEXFORTIME(e.GETTIME());
            int nKeySig = i >= 0 ? g_pSeq->m_meterMap.GETAT(i).m_cKey : 0;
            // Key and spelling travel as one number, the key in the low byte and the spelling
            // above it: key 60 with spelling 2 is 2 * 256 + 60 = 572. Both are split out again
            // after the edit.
            l = e.GETKEY() | (e.GETENHARMONICSPELLING() << 8);
            if ((bOK = EditNumber(pView, FALSE, VT_PITCH, &l, nKeySig, 127, chFirst, nKey, hwnd))) {
                e.SETKEY((int)l & 0xFF);
                e.SETENHARMONICSPELLING(((int)l >> 8) & 0xFF);
            }
            break;
        }
        case EVK_CONTROL:
            l = e.m_bData1 & 0x7F;
            if ((bOK = EditNumber(pView, FALSE, VT_INT, &l, 0, 127, chFirst, nKey, hwnd)))
                e.m_bData1 = (BYTE)l;
            break;
        case EVK_PATCH:
            bFromCursor = TRUE;
            // Enter alone opens the dialog, which works on the whole patch event. A typed
            // character or a step changes just the bank number here, and just the patch number in
            // the next column.
            if (bEnter && !chFirst) {
                bOK = PatchChangeDialog(hwnd, pTrack->m_nNumber, &e);
            } else {
                l = e.GETBANK();
                if ((bOK = EditNumber(pView, TRUE, VT_INT, &l, -1, 16833, chFirst, nKey, hwnd)))
                    e.SETBANK((int)l);
            }
            break;
        case EVK_WHEEL:
            // The wheel is stored as 0 to 16383 with its rest position at 8192. The cell shows the
            // distance from rest, so 8192 reads as 0 and 0 as -8192.
            l = e.GETWHEEL() - 8192;
            if ((bOK = EditNumber(pView, FALSE, VT_COARSE, &l, -8192, 8191, chFirst, nKey, hwnd)))
                e.SETWHEEL((int)l + 8192);
            break;
        case EVK_SYSX:
            l = e.GETSYSXBANK();
            if ((bOK = EditNumber(pView, FALSE, VT_WORD, &l, 0, 255, chFirst, nKey, hwnd)))
                e.SETSYSXBANK((int)l);
            break;
        case EVK_TEXT: case EVK_MCI: case EVK_EXPRESSION: case EVK_LYRIC: {
            // Text has no steps; it can be edited only in a field.
            if (!bEnter) {
                MessageBeep(0);
                return FALSE;
            }
            char sz[EVL_TEXTMAX];
            // lstrcpyn cuts a longer text to the buffer and ends it with a null, so the field
            // starts with at most EVL_TEXTMAX - 1 characters.
            lstrcpyn(sz, e.GETTEXT(), sizeof sz);
            if ((bOK = EventListInPlaceEdit(pView, TRUE, nKind == EVK_LYRIC ? VT_MULTILINE : VT_TEXT, sz, 0,
                                            sizeof sz, chFirst, nKey, hwnd)))
                bOK = e.SETTEXT(sz);
            break;
        }
        case EVK_HAIRPIN:
            // There are two states, so any key that reaches this cell flips between them.
            e.SETISCRESCENDO(!e.GETISCRESCENDO());
            bOK = TRUE;
            break;
        case EVK_CHANAFT:
            return FALSE;
        case EVK_CHORD: {
            if (!bEnter || chFirst) {
                MessageBeep(0);
                return FALSE;
            }
            LONG lOld = e.GETTIME();
            if (!EditChordEvent(hwnd, &e))
                return FALSE;
            if (e.GETTIME() != lOld) {
                // a new time re-sorts the clip: one step with the other changes
                LONG lNew = e.GETTIME();
                // The old time goes back into the copy because StoreTimeEdit compares it with the
                // new one, and would store nothing if they were equal.
                e.SETTIME(lOld);
                StoreTimeEdit(pView, pClip, nIndex, e, lNew, hwnd);
                return TRUE;
            }
            bOK = TRUE;
            break;
        }
        default:                // audio needs its own editor
            MessageBeep(0);
            return FALSE;
        }
        break;
    case EVCOL_VALUE2:
        if (nKind == EVK_NOTE || nKind == EVK_AUDIO) {
            l = e.GETVELOCITY();
            if ((bOK = EditNumber(pView, FALSE, VT_INT, &l, 0, 127, chFirst, nKey, hwnd)))
                e.SETVELOCITY((int)l);
        } else if (nKind == EVK_KEYAFT || nKind == EVK_CONTROL) {
            l = e.m_bData2 & 0x7F;
            if ((bOK = EditNumber(pView, FALSE, VT_INT, &l, 0, 127, chFirst, nKey, hwnd)))
                e.m_bData2 = (BYTE)((e.m_bData2 & 0x80) | l);
        } else if (nKind == EVK_PATCH) {
            bFromCursor = TRUE;
            if (bEnter && !chFirst) {
                bOK = PatchChangeDialog(hwnd, pTrack->m_nNumber, &e);
            } else {
                l = e.GETPATCH();
                if ((bOK = EditNumber(pView, TRUE, VT_INT, &l, 0, 127, chFirst, nKey, hwnd)))
                    e.SETPATCH((int)l);
            }
        } else {
            MessageBeep(0);
            return FALSE;
        }
        break;
    case EVCOL_VALUE3:
        if (nKind != EVK_NOTE && nKind != EVK_HAIRPIN) {
            MessageBeep(0);
            return FALSE;
        }
        l = e.GETDURATION();
        if ((bOK = EditNumber(pView, FALSE, VT_DURATION, &l, 0, 65535, chFirst, nKey, hwnd)))
            e.SETDURATION((int)l);
        break;
    }
    // A cancelled or unchanged edit ends here, so it files no undo step and repaints nothing.
    if (!bOK)
        return FALSE;
    if (!StoreEdit(pView, pClip, nIndex, e, hwnd))
        return FALSE;
    if (bFromCursor)
        RepaintFromRow(pView, hwnd, pView->m_nCursorRow);
    else
        RepaintRow(pView, hwnd, pView->m_nCursorRow);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Insert, delete, audition

void EventListInsertEvent(CEventListView* pView, HWND hwnd)
{
    // With events in the list, inserts a copy of the one at the cursor in front of it, at the same
    // time; on the end row the last event is copied. An empty list gets a new note at the song's
    // current time instead.
    CSTREAM* pClip = nullptr;
    int nIndex = 0;
    CEVENT e;
    int nCount = pView->Count();
    if (nCount > 0) {
        int i = pView->m_nCursorRow < nCount ? pView->m_nCursorRow : nCount - 1;
        if (!pView->EventAt(i, &pClip, &nIndex))
            return;
        e = pClip->GETAT(nIndex);
    } else {
        int nTrack;
        CTRACK* pTrack;
        if (!pView->m_dict.GETAT(0, &nTrack, &pTrack) || !pTrack)
            return;
        LONG lNow = g_pSeq->m_lNow;
        // The clip that covers the current time is preferred. Failing that, the track is given a
        // clip if it has none, and its first one is used.
        pClip = pTrack->FINDSTREAMATTIME(lNow);
        if (!pClip) {
            if (!EnsureTrackHasStream(nTrack, TRUE) || pTrack->m_streams.GETCOUNT() == 0)
                return;
            pClip = pTrack->m_streams.GETAT(0);
        }
        // A position at the first event at or after this time keeps the clip in time order.
        nIndex = pClip->INDEXFORTIMEGE(lNow);
        e = CEVENT(EVK_NOTE);
        e.SETTIME(lNow);
        e.SETKEY(60);
        e.SETVELOCITY(100);
        e.SETDURATION(g_pSeq->m_nTimebase);
    }
    if (!InsertEventUndoable(pClip, nIndex, &e, hwnd)) {
        ErrorMsgId(1);
        return;
    }
    // The list holds clip positions, which the insertion has shifted, so it is rebuilt before the
    // repaint reads it.
    pView->m_list.REBUILD(e.GETTIME());
    RepaintFromRow(pView, hwnd, pView->m_nCursorRow);
}

// The cursor keeps its row number, so it lands on the event that followed the deleted one, or on
// the end row if there was none.
void EventListDeleteEvent(CEventListView* pView, HWND hwnd)
{
    CSTREAM* pClip;
    int nIndex;
    if (!pView->EventAt(pView->m_nCursorRow, &pClip, &nIndex)) {
        MessageBeep(0);
        return;
    }
    DeleteEventUndoable(pClip, nIndex, hwnd);
    pView->m_list.REBUILD(g_pSeq->m_lNow);
    if (pView->m_nCursorRow > pView->Count())
        pView->m_nCursorRow = pView->Count();
    RepaintFromRow(pView, hwnd, pView->m_nCursorRow);
    UpdateWindow(hwnd);
}

// Sounds or silences an event through its track's port, channel and offsets. Without nRow it uses
// the cursor row; a mouse audition passes the row it started, as the cursor may have moved since.
static void EventListAudition(CEventListView* pView, BOOL bStart, HWND hwnd, int nRow = -1)
{
    CSTREAM* pClip;
    int nIndex;
    CTRACK* pTrack;
    if (!pView->EventAt(nRow >= 0 ? nRow : pView->m_nCursorRow, &pClip, &nIndex, &pTrack)) {
        MessageBeep(0);
        return;
    }
    CEVENT e = pClip->GETAT(nIndex);
    if (!bStart) {
        // Only notes go on sounding, so other kinds need no stop. A note stops by being sent again
        // with velocity 0, which MIDI takes as note off.
        if (e.GETKIND() != EVK_NOTE)
            return;
        e.SETVELOCITY(0);
    }
    CTHEOUTPORTS::RENDEREVENT(pTrack->m_nPort, e, pTrack->m_nChannel, 0, 0, pTrack->m_nKeyPlus,
                              pTrack->m_nVelPlus);
    (void)hwnd;
}

// ---------------------------------------------------------------------------
// Cursor, keys and mouse

static void AddRangeToSelection(CEventListView* pView, int a, int b)
{
    // The rows may come in either order, and both ends belong to the range. A row without an event
    // is skipped.
    if (a > b) { int t = a; a = b; b = t; }
    for (int i = a; i <= b; i++) {
        CSTREAM* pClip;
        int nIndex;
        if (pView->EventAt(i, &pClip, &nIndex))
            pView->m_sel.SelectEventRange(pClip, nIndex);
    }
}

static void EventListMoveCursor(CEventListView* pView, int nKey, HWND hwnd)
{
    int nPage = PageRows(hwnd);
    // A cursor outside the page is first brought back to its middle, and the key does nothing
    // more. The next press then moves from a place the user can see.
    if (pView->m_nCursorRow < pView->m_nTopRow || pView->m_nCursorRow >= pView->m_nTopRow + nPage) {
        pView->m_nTopRow = (pView->m_nCursorRow < nPage / 2 ? 0 : pView->m_nCursorRow - nPage / 2);
        InvalidateRect(hwnd, NULL, TRUE);
        return;
    }
    int nRow = pView->m_nCursorRow, c = pView->m_nCursorCol;
    RECT rc = EventListGridRect(hwnd);
    switch (nKey) {
    case VK_LEFT:
        // The cursor moves within columns 1 to 8; column 0, the marker, is reached with the mouse.
        if (c > 1) {
            c--;
            // Sent rather than posted, so that the first visible column is already up to date when
            // the cell's position is worked out below.
            if (c < pView->m_nFirstCol)
                SendMessage(hwnd, WM_HSCROLL, SB_LINELEFT, 0);
        }
        break;
    case VK_RIGHT:
        if (c < 8) {
            c++;
            if ((COLX(c) + COLW(c) - COLX(pView->m_nFirstCol)) * g_cxChar >= rc.right)
                SendMessage(hwnd, WM_HSCROLL, SB_LINERIGHT, 0);
        }
        break;
    case VK_UP:
        if (nRow > 0) {
            nRow--;
            if (nRow < pView->m_nTopRow)
                EventListScroll(pView, FALSE, 0, SB_LINEUP, hwnd);
        }
        break;
    case VK_DOWN:
        // The cursor may go one row past the last event, onto the end row.
        if (nRow < pView->Count()) {
            nRow++;
            if (nRow >= pView->m_nTopRow + nPage)
                EventListScroll(pView, FALSE, 0, SB_LINEDOWN, hwnd);
        }
        break;
    }
    // The new cell is turned into pane coordinates and passed to the hit test, so keys and mouse
    // set the cursor in the same way.
    EventListHitTest(pView, (COLX(c) - COLX(pView->m_nFirstCol)) * g_cxChar,
                     (nRow - pView->m_nTopRow + 1) * g_cyLine, nullptr, hwnd);
}

static void EventListOnKeyDown(CEventListView* pView, HWND hwnd, UINT vk, LPARAM lParam, BOOL bDown)
{
    // Keys are ignored during a mouse gesture, which relies on the cursor row staying put.
    if (GetCapture() == hwnd)
        return;
    BOOL bShift = g_pfnEventListKeyState(VK_SHIFT) < 0;
    if (!bDown) {
        // Releasing Shift+Space stops the note and then moves down a row, so repeated presses play
        // through the list. The stop must come first, because it finds the note by the cursor row.
        if (vk == VK_SPACE && bShift) {
            EventListAudition(pView, FALSE, hwnd);
            PostMessage(hwnd, WM_KEYDOWN, VK_DOWN, 0);
        }
        return;
    }
    if (vk == VK_LEFT || vk == VK_RIGHT) {
        EventListMoveCursor(pView, vk, hwnd);
        return;
    }
    // Left and Right were handled above and still work during playback; the other keys change the
    // song or the row and are ignored.
    if (g_bPlaying)
        return;
    int nOld = pView->m_nCursorRow;
    switch (vk) {
    case VK_UP: case VK_DOWN: EventListMoveCursor(pView, vk, hwnd); break;
    case VK_PRIOR: EventListScroll(pView, TRUE, 0, SB_PAGEUP, hwnd); break;
    case VK_NEXT: EventListScroll(pView, TRUE, 0, SB_PAGEDOWN, hwnd); break;
    case VK_HOME: EventListScroll(pView, TRUE, 0, SB_TOP, hwnd); break;
    case VK_END: EventListScroll(pView, TRUE, 0, SB_BOTTOM, hwnd); break;
    case VK_INSERT: EventListInsertEvent(pView, hwnd); return;
    case VK_DELETE: EventListDeleteEvent(pView, hwnd); return;
    case VK_ADD: EventListEditCell(pView, 0, '+', hwnd); return;
    case VK_SUBTRACT: EventListEditCell(pView, 0, '-', hwnd); return;
    // The main keyboard's plus and minus open the field with that sign typed, while the numeric
    // pad's step the value at once.
    case VK_OEM_PLUS: EventListEditCell(pView, '+', VK_RETURN, hwnd); return;
    case VK_OEM_MINUS: EventListEditCell(pView, '-', VK_RETURN, hwnd); return;
    case VK_SPACE:
        // Bit 30 of lParam is set when the key was already down, so auto-repeat doesn't sound the
        // event again.
        if (bShift && !(lParam & 0x40000000))
            EventListAudition(pView, TRUE, hwnd);
        return;
    default:
        return;
    }
    int nCount = pView->Count();
    // the end row holds no event: a range that reaches it stops at the last event
    if (bShift && pView->m_nCursorRow != nOld && nCount > 0) {
        AddRangeToSelection(pView, std::min(nOld, nCount - 1), std::min(pView->m_nCursorRow, nCount - 1));
        RECT rc = EventListGridRect(hwnd);
        // Only the marker column shows the selection of these rows, so the repaint stops at its
        // right edge.
        rc.right = COLX(1) * g_cxChar;
        InvalidateRect(hwnd, &rc, FALSE);
        UpdateFromThruDisplay();
    }
}

static void EventListOnChar(CEventListView* pView, HWND hwnd, UINT ch)
{
    if (GetCapture() == hwnd)
        return;
    // Ctrl+Enter arrives as this character and toggles the selection of the cursor row. It comes
    // before the playback test, so it works while the song plays.
    if (ch == '\n') {
        CSTREAM* pClip;
        int nIndex;
        if (!pView->EventAt(pView->m_nCursorRow, &pClip, &nIndex))
            return;
        BOOL bSel = pView->m_sel.IsEventSelected(pClip, nIndex, 0, nullptr, nullptr);
        if (bSel)
            pView->m_sel.DeselectEventRange(pClip, nIndex);
        else
            pView->m_sel.SelectEventRange(pClip, nIndex);
        InvalidateRect(hwnd, NULL, FALSE);
        UpdateFromThruDisplay();
        return;
    }
    if (g_bPlaying) {
        MessageBeep(0);
        return;
    }
    BOOL bShift = g_pfnEventListKeyState(VK_SHIFT) < 0;
    BOOL bCtrl = g_pfnEventListKeyState(VK_CONTROL) < 0;
    switch (ch) {
    case '\t':
        EventListMoveCursor(pView, bShift ? VK_LEFT : VK_RIGHT, hwnd);
        return;
    case '\r':
        EventListEditCell(pView, 0, VK_RETURN, hwnd);
        return;
    case '[': case ']':
        EventListEditCell(pView, 0, ch, hwnd);
        return;
    // EventListOnKeyDown has already acted on the keys behind these characters. They are swallowed
    // here so that one press doesn't edit twice.
    case '_': case ' ': case '+': case '-': case '=':
        return;
    }
    // Any other character opens the cell's field and becomes its first input. Escape, Backspace,
    // Ctrl combinations and the kind column, which has a dialog instead of a field, just beep.
    if (!bCtrl && ch != 27 && ch != 8 && pView->m_nCursorCol != EVCOL_KIND)
        EventListEditCell(pView, ch, VK_RETURN, hwnd);
    else
        MessageBeep(0);
}

static void EventListOnLButtonDown(CEventListView* pView, HWND hwnd, int x, int y, UINT uFlags, BOOL bDouble)
{
    if (g_bPlaying) {
        MessageBeep(0);
        return;
    }
    RECT rcGrid = EventListGridRect(hwnd);
    if (y < g_cyLine || x >= rcGrid.right || y >= rcGrid.bottom)
        return;                     // the header, or the box between the bars
    int nRow = pView->m_nTopRow + y / g_cyLine - 1;
    int nCount = pView->Count();
    // Selects from the cursor to the clicked row in place of the old selection. The cursor doesn't
    // move, so further Shift clicks stretch the range from the same start. The end row can't be
    // either end.
    if (uFlags & MK_SHIFT) {
        if (pView->m_nCursorRow < nCount && nRow < nCount) {
            pView->m_sel.SelectNone();
            AddRangeToSelection(pView, pView->m_nCursorRow, nRow);
            InvalidateRect(hwnd, NULL, FALSE);
            UpdateFromThruDisplay();
        } else {
            MessageBeep(0);
        }
        return;
    }
    if (x < COLX(1) * g_cxChar) {
        CSTREAM* pClip;
        int nIndex;
        if (!pView->EventAt(nRow, &pClip, &nIndex)) {
            MessageBeep(0);
            return;
        }
        // The clicked row is toggled, and its new state is what the drag then gives to the rows it
        // passes.
        BOOL bSel = !pView->m_sel.IsEventSelected(pClip, nIndex, 0, nullptr, nullptr);
        if (bSel)
            pView->m_sel.SelectEventRange(pClip, nIndex);
        else
            pView->m_sel.DeselectEventRange(pClip, nIndex);
        InvalidateRect(hwnd, NULL, FALSE);
        UpdateFromThruDisplay();
        s_nDragMode = 2;
        s_bDragSelect = bSel;
        SetCapture(hwnd);
        return;
    }
    // The first click of the pair has already set the cursor on this cell, so the edit can start
    // straight away.
    if (bDouble && !(uFlags & MK_CONTROL)) {
        EventListEditCell(pView, 0, VK_RETURN, hwnd);
        return;
    }
    RECT rcCell;
    if (!EventListHitTest(pView, x, y, &rcCell, hwnd)) {
        MessageBeep(0);
        return;
    }
    if (uFlags & MK_CONTROL) {
        // sounds until the button rises: the capture brings the button-up here
        s_nAuditionRow = pView->m_nCursorRow;
        EventListAudition(pView, TRUE, hwnd);
        s_nDragMode = 0;
        SetCapture(hwnd);
        return;
    }
    // From here vertical moves step the value. Clearing the record makes this drag file its own
    // undo step, even if the same event was dragged just before.
    s_nDragMode = 1;
    s_pDragRecord = nullptr;
    s_nLastY = -1;
    // ClipCursor takes screen coordinates. The rectangle is mapped as two points, its top left and
    // bottom right corners.
    MapWindowPoints(hwnd, NULL, (POINT*)&rcCell, 2);
    s_rcDrag = rcCell;
    SetCapture(hwnd);
    ClipCursor(&s_rcDrag);
}

static void EventListOnMouseMove(CEventListView* pView, HWND hwnd, int y, UINT uFlags)
{
    if (y < g_cyLine || GetCapture() != hwnd)
        return;
    if (s_nDragMode == 1) {
        if (s_nLastY < 0) {
            s_nLastY = y;
            return;
        }
        if (y == s_nLastY)
            return;
        BOOL bRight = (uFlags & MK_RBUTTON) != 0;
        // Upwards raises the value and downwards lowers it. Holding the right button as well
        // changes the step key from + and - to the brackets.
        int ch = y < s_nLastY ? (bRight ? ']' : '+') : (bRight ? '[' : '-');
        EventListEditCell(pView, 0, ch, hwnd);
        // One move makes one step, however far it went. After a move from 50 up to 47 the noted
        // height is 48 and the pointer is put there; the move this causes has y == s_nLastY and is
        // ignored.
        s_nLastY = y < s_nLastY ? y + 1 : y - 1;
        // the pointer goes back towards where it was, so that the drag never runs out of cell
        POINT pt = { 0, s_nLastY };
        ClientToScreen(hwnd, &pt);
        SetCursorPos(s_rcDrag.right - 1, pt.y);
    } else if (s_nDragMode == 2) {
        RECT rc = EventListGridRect(hwnd);
        BOOL bScrolled = FALSE;
        // Below the grid the list scrolls a line per move, and the row taken is the last one in
        // view.
        if (y >= rc.bottom) {
            EventListScroll(pView, FALSE, 0, SB_LINEDOWN, hwnd);
            bScrolled = TRUE;
        }
        int i = (y < rc.bottom ? y : rc.bottom - 1) / g_cyLine + pView->m_nTopRow - 1;
        CSTREAM* pClip;
        int nIndex;
        if (pView->EventAt(i, &pClip, &nIndex)) {
            BOOL bSel = pView->m_sel.IsEventSelected(pClip, nIndex, 0, nullptr, nullptr);
            if (s_bDragSelect && !bSel)
                pView->m_sel.SelectEventRange(pClip, nIndex);
            else if (!s_bDragSelect && bSel)
                pView->m_sel.DeselectEventRange(pClip, nIndex);
            InvalidateRect(hwnd, NULL, FALSE);
            UpdateFromThruDisplay();
        }
        // The scrolling move asks for another, so the list goes on scrolling while the pointer
        // rests below the grid.
        if (bScrolled)
            GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, hwnd, 100);
    }
}

// every end of a gesture, the capture lost included: the pointer goes free and
// the audition's note stops
static void EventListEndGesture(CEventListView* pView, HWND hwnd)
{
    if (s_nDragMode == 1)
        ClipCursor(NULL);
    if (s_nAuditionRow >= 0) {
        int nRow = s_nAuditionRow;
        // Cleared before the note is stopped, so that a second call finds nothing to do.
        // EventListOnButtonUp relies on this, as releasing the capture may already have ended the
        // gesture.
        s_nAuditionRow = -1;
        EventListAudition(pView, FALSE, hwnd, nRow);
    }
    s_nLastY = -1;
    s_nDragMode = 0;
    s_pDragRecord = nullptr;
}

static void EventListOnButtonUp(CEventListView* pView, HWND hwnd)
{
    if (GetCapture() != hwnd)
        return;
    ReleaseCapture();               // WM_CAPTURECHANGED ends the gesture
    EventListEndGesture(pView, hwnd);
}

// ---------------------------------------------------------------------------
// Song changes

static BOOL HasTrack(CEventListView* pView, LPARAM lValue)
{
    CTRACK* p;
    // -1 in a hint means all tracks and so concerns this list too.
    return lValue == -1 || pView->m_dict.LOOKUP((int)lValue, &p);
}

// The list holds its tracks themselves: after a renumbering each is filed again
// under the number it has now, so hints naming a track by number find it.
static void RekeyTracks(CEventListView* pView, HWND hwnd)
{
    // The tracks are gathered first and the table is then emptied, as filing them again one at a
    // time could run into a number that another track still holds.
    CTRACK* apTracks[256];
    int nCount = 0;
    for (int i = 0; i < pView->m_dict.GETCOUNT() && nCount < 256; i++)
        if (CTRACK* p = pView->m_dict[i]) apTracks[nCount++] = p;
    pView->m_dict.REMOVEALL();
    for (int i = 0; i < nCount; i++)
        pView->m_dict.ADD(apTracks[i]->m_nNumber, apTracks[i]);
    int nTrack = -1;
    // The caption names a track only when the list shows a single one; otherwise it gets -1.
    if (pView->m_dict.GETCOUNT() == 1)
        pView->m_dict.GETAT(0, &nTrack, nullptr);
    SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_EVENTLIST), nTrack);
    Rebuild(pView, hwnd);
}

// a track of the list that is no longer the song's track of its number is gone
static BOOL LostATrack(CEventListView* pView)
{
    for (int i = 0; i < pView->m_dict.GETCOUNT(); i++) {
        int n;
        CTRACK* p;
        CTRACK* pNow;
        // Without a song every track counts as lost. The pointers are compared as well, since
        // another track may have taken over the number.
        if (pView->m_dict.GETAT(i, &n, &p) && (!g_pSeq || !g_pSeq->m_tracks.LOOKUP(n, &pNow) || pNow != p))
            return TRUE;
    }
    return FALSE;
}

// Moves the cursor to the first event at or after the song's current time, unless it already
// stands on an event of exactly that time. So of several events at one time, the one the user
// chose keeps the cursor.
static void FollowNow(CEventListView* pView, HWND hwnd)
{
    int nCount = pView->Count();
    if (!nCount || !g_pSeq)
        return;
    CSTREAM* pClip;
    int nIndex;
    if (!pView->EventAt(pView->m_nCursorRow < nCount ? pView->m_nCursorRow : nCount - 1, &pClip, &nIndex))
        return;
    LONG t = pClip->GETAT(nIndex).GETTIME();
    LONG lNow = g_pSeq->m_lNow;
    int i = pView->m_list.INDEXFORTIMEGE(lNow);
    BOOL bMove = (t != lNow && i != pView->m_nCursorRow) || (t == 0 && pView->m_nCursorRow == nCount);
    if (!bMove)
        return;
    int nPage = PageRows(hwnd);
    if (i >= pView->m_nTopRow && i < pView->m_nTopRow + nPage) {
        // Called on both sides of the row change, once for the old row and once for the new, so
        // the window needs no repaint.
        if (!IsIconic(hwnd)) EventListDrawCursor(pView, hwnd);
        pView->m_nCursorRow = i;
        if (!IsIconic(hwnd)) EventListDrawCursor(pView, hwnd);
    } else {
        pView->m_nCursorRow = i;
        // An event outside the page becomes its top row, which leaves the rest of the page for
        // what follows.
        pView->m_nTopRow = i;
        if (!IsIconic(hwnd))
            InvalidateRect(hwnd, NULL, TRUE);
    }
}

// Does the least work each hint allows. The meaning of lValue depends on the hint: a track number
// with -1 for all, or a clip pointer for HINT_CLIPREMOVING.
static void EventListOnSongChanged(CEventListView* pView, HWND hwnd, int nHint, LPARAM lValue)
{
    switch (nHint) {
    case HINT_TEMPO: {
        RECT rc = EventListGridRect(hwnd);
        rc.top = g_cyLine;
        InvalidateRect(hwnd, &rc, TRUE);
        break;
    }
    case HINT_METER: case HINT_KEYSIG:
        InvalidateRect(hwnd, NULL, TRUE);
        break;
    case HINT_INSTRUMENTS: case HINT_TRACKPORT: case HINT_TRACKBANK: case HINT_TRACKPATCH: case HINT_TRACKKEY:
        if (HasTrack(pView, lValue))
            InvalidateRect(hwnd, NULL, TRUE);
        break;
    case HINT_TRACKNAME:
        if (HasTrack(pView, lValue)) {
            int nTrack = -1;
            if (pView->m_dict.GETCOUNT() == 1)
                pView->m_dict.GETAT(0, &nTrack, nullptr);
            SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_EVENTLIST), nTrack);
        }
        break;
    case HINT_NOW:
        FollowNow(pView, hwnd);
        break;
    case HINT_TRACKEVENTS:
        if (HasTrack(pView, lValue))
            Rebuild(pView, hwnd);
        break;
    case HINT_CLIPREMOVING: {
        CSTREAM* pClip = (CSTREAM*)lValue;
        CTRACK* pTrack = pClip ? pClip->GETTRACK() : nullptr;
        CTRACK* p;
        if (pTrack && pView->m_dict.LOOKUP(pTrack->m_nNumber, &p) && p == pTrack) {
            // The clip is still counted in its track at this point, so a count of 1 means the
            // track is about to be empty and the view closes. Otherwise the rebuild is posted, to
            // run once the clip is gone.
            if (pTrack->m_streams.GETCOUNT() <= 1)
                CloseEventListView(hwnd);
            else
                PostMessage(hwnd, WMU_SONGCHANGED, HINT_TRACKEVENTS, pTrack->m_nNumber);
        }
        break;
    }
    case HINT_TRACKDELETED: {
        CTRACK* p;
        // Closing destroys the view object, so pView must not be used after this call.
        if (pView->m_dict.LOOKUP((int)lValue, &p) || LostATrack(pView))
            CloseEventListView(hwnd);
        break;
    }
    case HINT_SONGCLOSING:
        CloseEventListView(hwnd);
        break;
    case HINT_TRACKSSHIFTED: case HINT_TRACKSREORDERED:
        RekeyTracks(pView, hwnd);
        break;
    // Listed so that these hints don't fall to the default, which rebuilds the list.
    case HINT_TRACKPROPS: case HINT_TRACKMIX:
        break;
    default:
        Rebuild(pView, hwnd);
        break;
    }
}

// Adds all of the list's tracks, or just the cursor row's. On the end row, which has no track, the
// first track stands in.
BOOL EventListGetTrackSet(CEventListView* pView, BOOL bAll, CLockPtrSet* pSet)
{
    if (bAll) {
        for (int i = 0; i < pView->m_dict.GETCOUNT(); i++)
            pSet->Add(pView->m_dict[i]);
        return TRUE;
    }
    CSTREAM* pClip;
    int nIndex;
    CTRACK* pTrack;
    if (pView->EventAt(pView->m_nCursorRow, &pClip, &nIndex, &pTrack))
        pSet->Add(pTrack);
    else if (pView->m_dict.GETCOUNT() > 0)
        pSet->Add(pView->m_dict[0]);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Printing: one print state for all Event lists

static LOGFONT s_lf;
static short s_nPointSize = 10;
static BOOL s_bNeedFont = TRUE;
static HFONT s_hfontPrint;
// The highest page laid out so far in this job. Pages up to it are known to exist.
static int s_nKnownPages;
// Stays at 0x7FFF until a layout reaches the last event and learns the real number.
static int s_nLastPage = 0x7FFF;
static HWND s_hwndPrinting;

// Lays out from page 1 up to nPage, because where a page starts depends on how many rows fitted
// before it. Only nPage is drawn, and only if bDraw is set. The result tells whether that page
// exists.
static int LayOutPages(int nPage, HDC hdc, PRINTINFO* ppi, BOOL bDraw)
{
    CEventListView* pView = EventListFromHwnd(s_hwndPrinting);
    if (!pView || !ppi || !ppi->hdc)
        return FALSE;
    HFONT hfontOld = (HFONT)SelectObject(ppi->hdc, s_hfontPrint);
    HFONT hfontMatch = NULL;
    if (bDraw && hdc) {
        // Text is measured on the printer's DC and drawn on hdc, which may be another device such
        // as a preview. The matching font keeps the two in step.
        hfontMatch = CREATEMATCHINGFONT(ppi->hdc, hdc);
        if (!hfontMatch) {
            SelectObject(ppi->hdc, GetStockObject(SYSTEM_FONT));
            return FALSE;
        }
        SelectObject(hdc, hfontMatch);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, RGB(0, 0, 0));
    }
    TEXTMETRIC tm;
    GetTextMetrics(ppi->hdc, &tm);
    int cxChar = tm.tmAveCharWidth;
    int nMargin = ppi->cyInch / 2;
    int nCount = pView->Count();
    int i = 0, nAt = 1;
    BOOL bReached = FALSE;
    // Set once for the whole run and handed on from row to row, as patch events change the key
    // names of later rows. That is why rows of undrawn pages are formatted too.
    CNAMELIST* pNames = DefaultNoteNames();
    for (;; nAt++) {
        BOOL bThis = nAt == nPage;
        char szFmt[64], szTitle[160];
        if (!LoadString(GetModuleHandle(NULL), IDS_EV_PRINTTITLE, szFmt, sizeof szFmt))
            lstrcpy(szFmt, "\"%s\"  Page %d");
        snprintf(szTitle, sizeof szTitle, szFmt, GetSongTitleOrName(), nAt);
        SIZE size;
        GetTextExtentPoint32(ppi->hdc, szTitle, lstrlen(szTitle), &size);
        int h = size.cy > 0 ? size.cy : tm.tmHeight;
        // The title takes one and a half lines below the margin, and the rows begin a line and a
        // quarter below the headings. With h = 20 and a margin of 50, the headings stand at 80 and
        // the first row at 105.
        int yHead = nMargin + h * 3 / 2;
        int yBottom = ppi->cyPage - nMargin;
        if (bThis && bDraw) {
            TextOut(hdc, (ppi->cxPage - size.cx) / 2, nMargin, szTitle, lstrlen(szTitle));
            for (int c = 1; c <= EVCOL_VALUE1; c++) {
                char sz[32];
                LoadString(GetModuleHandle(NULL), c == EVCOL_MBT ? IDS_EVCOL_MBT_PRINT : g_eventListColumns[c].wHeading,
                           sz, sizeof sz);
                TextOut(hdc, nMargin + (COLX(c) - COLX(1)) * cxChar, yHead, sz, lstrlen(sz));
                if (c <= EVCOL_KIND) {
                    int x = nMargin + (COLX(c) - COLX(1) + COLW(c)) * cxChar + cxChar / 2;
                    FillPrintRect(hdc, x, yHead, x + 1, yBottom);
                }
            }
            FillPrintRect(hdc, nMargin, yHead + h, ppi->cxPage - nMargin, yHead + h + 1);
        }
        int y = yHead + h * 5 / 4;
        if (i >= nCount && nAt > 1)
            break;
        // A row that doesn't fit whole is left for the next page; i isn't reset, so that page goes
        // on from it.
        for (; i < nCount && y + h <= yBottom; i++, y += h) {
            CSTREAM* pClip;
            int nIndex;
            CTRACK* pTrack;
            if (!pView->EventAt(i, &pClip, &nIndex, &pTrack))
                continue;
            const CEVENT& e = pClip->GETAT(nIndex);
            for (int c = 1; c < EVL_COLUMNS; c++) {
                char sz[EVL_CELLTEXT];
                BOOL bRight, bClip;
                int n = FormatEventCell(c, sizeof sz, &bRight, &bClip, sz, &pNames, e, pTrack);
                if (n <= 0 || !(bThis && bDraw))
                    continue;
                int x = nMargin + (COLX(c) - COLX(1)) * cxChar;
                if (bRight) {
                    SIZE s;
                    GetTextExtentPoint32(hdc, sz, n, &s);
                    // Right-aligned text starts at the column's right edge less its own width.
                    x += COLW(c) * cxChar - s.cx;
                    TextOut(hdc, x, y, sz, n);
                } else if (bClip) {
                    // a long name (a controller's) stays in its cell, off the value beside it
                    RECT rcCell = { x, y, x + COLW(c) * cxChar, y + h };
                    ExtTextOut(hdc, x, y, ETO_CLIPPED, &rcCell, sz, n, NULL);
                } else {
                    TextOut(hdc, x, y, sz, n);
                }
            }
        }
        if (bThis) {
            bReached = TRUE;
            // An empty list has no pages, so even page 1 is reported as missing.
            if (nCount == 0) bReached = FALSE;
        }
        if (nAt > s_nKnownPages)
            s_nKnownPages = nAt;
        if (i >= nCount) {
            s_nLastPage = nAt;
            break;
        }
        if (nAt >= nPage)
            break;
    }
    if (nCount == 0) {
        s_nKnownPages = 0;
        s_nLastPage = 0;
    }
    // Both DCs get other fonts before the matching one is deleted, as GDI can't delete a selected
    // font.
    SelectObject(ppi->hdc, hfontOld);
    if (hfontMatch) {
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        DeleteObject(hfontMatch);
    }
    return bReached;
}

// PP_BEGIN makes the font and PP_END deletes it, so pages can be prepared and rendered only
// between the two. PP_PREPAREPAGE answers whether a page exists, and PP_RENDERPAGE draws it.
int CALLBACK EventListPrintPage(int nAction, int nPage, HDC hdc, PRINTINFO* ppi)
{
    switch (nAction) {
    case PP_BEGIN: {
        if (s_bNeedFont) {
            memset(&s_lf, 0, sizeof s_lf);
            lstrcpy(s_lf.lfFaceName, "Courier New");
            s_lf.lfWeight = 400;
            s_lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            s_bNeedFont = FALSE;
        }
        int cyInch = ppi && ppi->cyInch ? ppi->cyInch : 96;
        // A negative height asks for the size of the characters without their leading. 10 points
        // at 300 dots per inch give 3000 / 72, so -41.
        s_lf.lfHeight = -(s_nPointSize * cyInch / 72);
        s_hfontPrint = CreateFontIndirect(&s_lf);
        if (!s_hfontPrint)
            return FALSE;
        // A new job may have another font, paper or list, so what was learned about its pages is
        // forgotten.
        s_nKnownPages = 0;
        s_nLastPage = 0x7FFF;
        return TRUE;
    }
    case PP_CANCONFIGURE:
        return TRUE;
    case PP_CONFIGURE: {
        // The dialog works on a copy, so cancelling leaves the current font as it was.
        LOGFONT lf = s_lf;
        CHOOSEFONT cf = {};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = g_hwndFrame;
        cf.hDC = ppi ? ppi->hdc : NULL;
        cf.lpLogFont = &lf;
        if (cf.hDC)
            lf.lfHeight = -MulDiv(s_nPointSize, GetDeviceCaps(cf.hDC, LOGPIXELSY), 72);
        cf.Flags = CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_ANSIONLY | CF_NOVECTORFONTS | CF_NOSIMULATIONS
                   | CF_FIXEDPITCHONLY | CF_WYSIWYG | CF_FORCEFONTEXIST | CF_SCALABLEONLY;
        cf.nFontType = PRINTER_FONTTYPE;
        BOOL bOK = ChooseFont(&cf);
        if (bOK) {
            s_lf = lf;
            // The dialog reports tenths of a point: 120 means 12.
            s_nPointSize = (short)(cf.iPointSize / 10);
        }
        return bOK;
    }
    case PP_PAGECOUNT:
        // No page count is given in advance; the end shows when PP_PREPAREPAGE returns FALSE.
        return 0;
    case PP_END:
        if (s_hfontPrint)
            DeleteObject(s_hfontPrint);
        s_hfontPrint = NULL;
        return TRUE;
    case PP_PREPAREPAGE:
        // Pages already laid out are confirmed and pages past the end refused without any work.
        // Others are laid out with no drawing, which also updates both limits.
        if (nPage <= s_nKnownPages)
            return TRUE;
        if (nPage > s_nLastPage)
            return FALSE;
        return LayOutPages(nPage, NULL, ppi, FALSE);
    case PP_RENDERPAGE:
        return LayOutPages(nPage, hdc, ppi, TRUE);
    }
    return FALSE;
}

static BOOL EventListOnPrint(CEventListView* pView, int nRequest, HWND hwnd)
{
    (void)pView;
    switch (nRequest) {
    case 0:
        return TRUE;
    case 1:
        // The flag is up for just as long as the print runs. A paint skipped in that time is noted
        // in g_bEventListPaintSkipped and made up for afterwards, or the window would stay stale.
        g_bEventListPrinting = TRUE;
        s_hwndPrinting = hwnd;
        PrintViewSimple(EventListPrintPage);
        g_bEventListPrinting = FALSE;
        if (g_bEventListPaintSkipped) {
            g_bEventListPaintSkipped = FALSE;
            InvalidateRect(hwnd, NULL, TRUE);
        }
        return TRUE;
    case 2:
        s_hwndPrinting = hwnd;
        PrintPreview(EventListPrintPage);
        return TRUE;
    }
    return FALSE;
}

// the printing target for tests and the page procedure's callers
void SetEventListPrintWindow(HWND hwnd) { s_hwndPrinting = hwnd; }

// ---------------------------------------------------------------------------
// The window

static void EventListSaveState(HWND hwnd)
{
    // An iconic window is not saved, so the last normal placement is kept.
    if (!IsIconic(hwnd))
        SaveViewPlacement(hwnd, s_szPlacement);
}

// Cases that break go on to DefViewProc as well, while those that return are finished here.
static LRESULT EventListProc(CEventListView* pView, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            EventListOnSize(pView, hwnd, LOWORD(lParam));
        break;
    case WM_PAINT:
        EventListPaint(pView, hwnd);
        return 0;
    case WM_CANCELMODE:
        EventListOnButtonUp(pView, hwnd);
        break;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture. If it is this window the gesture goes on;
        // if not, it ends here even though no button-up will arrive.
        if ((HWND)lParam != hwnd && (s_nDragMode || s_nAuditionRow >= 0))
            EventListEndGesture(pView, hwnd);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        EventListOnKeyDown(pView, hwnd, (UINT)wParam, lParam, msg == WM_KEYDOWN);
        return 0;
    case WM_CHAR:
        EventListOnChar(pView, hwnd, (UINT)wParam);
        return 0;
    case WM_HSCROLL:
        EventListOnHScroll(pView, hwnd, LOWORD(wParam));
        return 0;
    case WM_VSCROLL:
        EventListOnVScroll(pView, hwnd, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_MOUSEMOVE:
        // The cast to short keeps the sign, since a captured mouse can report positions above or
        // left of the window.
        EventListOnMouseMove(pView, hwnd, (short)HIWORD(lParam), (UINT)wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        EventListOnLButtonDown(pView, hwnd, (short)LOWORD(lParam), (short)HIWORD(lParam), (UINT)wParam,
                               msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_LBUTTONUP:
        EventListOnButtonUp(pView, hwnd);
        return 0;
    case WM_MDIACTIVATE:
        InvalidateRect(hwnd, NULL, TRUE);
        break;
    case WMU_SONGCHANGED:
        EventListOnSongChanged(pView, hwnd, (int)wParam, lParam);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return IDM_VIEW_EVENTLIST;
    case WMU_ISVIEWKIND:
        return wParam == 1;
    case WMU_SAVEVIEWSTATE:
        EventListSaveState(hwnd);
        return 0;
    case WMU_PRINT:
        return EventListOnPrint(pView, (int)wParam, hwnd);
    case WMU_GETSELECTION:
        // The pointer is converted to the base class before it becomes a number, because the
        // receiver can only cast it back to CSelection*. It points into the view and is good only
        // as long as the view lives.
        return (LRESULT)(CSelection*)&pView->m_sel;
    case WMU_GETTRACKSET:
        return EventListGetTrackSet(pView, (BOOL)wParam, (CLockPtrSet*)lParam);
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK EventListWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        CREATESTRUCT* pcs = (CREATESTRUCT*)lParam;
        // An MDI child finds its MDICREATESTRUCT in lpCreateParams, and that one's lParam carries
        // the track set from OpenEventListView. A link that is missing gives a NULL set.
        MDICREATESTRUCT* pmcs = pcs ? (MDICREATESTRUCT*)pcs->lpCreateParams : nullptr;
        CLockPtrSet* pSet = pmcs ? (CLockPtrSet*)pmcs->lParam : nullptr;
        CEventListView* pView = new (std::nothrow) CEventListView(pSet, hwnd);
        if (!pView)
            return -1;
        break;
    }
    case WM_DESTROY: {
        CEventListView* pView = (CEventListView*)ViewFromHwnd(hwnd);
        if (pView) {
            // The state is saved while the window and its view still exist.
            EventListSaveState(hwnd);
            delete pView;
        }
        if (s_hwndPrinting == hwnd)
            s_hwndPrinting = NULL;
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    default:
        if (CEventListView* pView = (CEventListView*)ViewFromHwnd(hwnd))
            if (pView->m_hwnd == hwnd)
                return EventListProc(pView, hwnd, msg, wParam, lParam);
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL OpenEventListView(BOOL bFlag)
{
    // The set lives on the stack. That is enough because WM_CREATE arrives while CreateViewWindow
    // is still running, so the view must take what it needs from it in its constructor.
    CLockPtrSet set;
    FillTrackSetFromActiveView(TRUE, &set);
    if (set.IsEmpty())
        return FALSE;
    BOOL bMax = FALSE;
    // A new child opens maximized if the active one is, as MDI children share that state.
    SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "EV.1";
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    // Places the window one caption and frame in from the corner and leaves two and a half icon
    // heights free at the bottom. With a client height of 700, 32-pixel icons and y = 27, the
    // height is 700 - 80 - 27 = 593. The width stays at its default.
    if (bFlag) {
        RECT rc;
        GetClientRect(g_hwndMDIClient, &rc);
        mcs.x = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXFRAME);
        mcs.y = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        mcs.cy = rc.bottom - GetSystemMetrics(SM_CYICON) * 5 / 2 - mcs.y;
    }
    mcs.style = bMax ? WS_MAXIMIZE : 0;
    mcs.lParam = (LPARAM)&set;
    return CreateViewWindow(s_szPlacement, &mcs) != NULL;
}

// The message is sent, not posted, so the window is destroyed and its view deleted before this
// returns.
BOOL CloseEventListView(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    return TRUE;
}

BOOL RegisterEventListClass(HINSTANCE hInst)
{
    // The class name must match the one in OpenEventListView. Without CS_DBLCLKS the window would
    // get no double-click messages, and a double click could not open a cell.
    static const ClassRow s_aRows[] = {
        { "EV.1", CS_DBLCLKS, 0, "EvtView", CLASS_SYSCURSOR(IDC_ARROW), BR_NONE, EventListWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}
