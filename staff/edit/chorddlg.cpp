// The Chord Properties dialog "ChordParams": a chord event's time, name and
// fret grid, and the chord library's lists; the grid control "SV.4".
#include "staff/edit/chordlib.h"
#include <stdio.h>
#include <string.h>
#include <windowsx.h>
#include "resource.h"
#include "res_staffedit.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/services.h"

enum { WMU_COMPLETECHORDNAME = WM_USER + 100 };

// one dialog at a time
struct ChordDlgState {
    ChordLibrary* pLib = NULL;
    // Points into a track of pLib and is null while no list is chosen; it has to be cleared before
    // that track is destroyed.
    CSTREAM* pList = NULL;          // the current chord list
    CEVENT chord{EVK_CHORD};        // the working copy
    int nFinger = 1;
    int idFocus = IDC_CHORD_NAME;   // the last of Time, Name and Group with the focus
    BOOL bDropped = FALSE;
    // Raised while an edit handler runs, so a change notice caused by its own updates is not
    // handled again.
    BOOL bInNameEdit = FALSE, bInGroupEdit = FALSE;
    HFONT hfGrid = NULL;
    ChordGridGeom geom = {};
    HWND hwndGrid = NULL;
};
// Points at a local of EditChordEvent and is null outside it; the grid control tests it before
// use, the dialog's helpers do not.
static ChordDlgState* s_pDlg;
static char s_szName[32];
static char s_szGroup[64];          // offered again by the next dialog

static BOOL ChordHasGrid()
{
    return s_pDlg->chord.GETGRIDSTRINGCOUNT() > 0;
}

static void RedrawChordGrid()
{
    if (s_pDlg->hwndGrid) InvalidateRect(s_pDlg->hwndGrid, NULL, TRUE);
}

static BOOL IsChordListName(LPCSTR psz)
{
    return FindChordList(s_pDlg->pLib->pSeq, psz) != NULL;
}

// idFocus is the field the buttons act on. With Group, Save needs a new list name and Delete a
// chosen list; with Name, Save needs a list and a grid, and Delete a chosen chord. With Time both
// stay off. bTyping turns Delete off, as the typed text need not be the selected item.
static void UpdateChordButtons(HWND hDlg, int idFocus, BOOL bTyping)
{
    HWND hGroup = GetDlgItem(hDlg, IDC_CHORD_GROUP), hName = GetDlgItem(hDlg, IDC_CHORD_NAME);
    BOOL bSave = FALSE, bDelete = FALSE;
    // a library that could not be read takes no change
    if (!s_pDlg->pLib->bDamaged) {
        if (idFocus == IDC_CHORD_GROUP) {
            char sz[64];
            GetWindowText(hGroup, sz, sizeof sz);
            bSave = sz[0] && !IsChordListName(sz);
            bDelete = s_pDlg->pList && ComboBox_GetCurSel(hGroup) >= 0 && !bTyping;
        } else if (idFocus == IDC_CHORD_NAME) {
            bSave = s_pDlg->pList && ChordHasGrid();
            bDelete = s_pDlg->pList && ComboBox_GetCurSel(hName) >= 0 && !bTyping;
        }
    }
    EnableWindow(GetDlgItem(hDlg, IDC_CHORD_SAVE), bSave);
    EnableWindow(GetDlgItem(hDlg, IDC_CHORD_DELETE), bDelete);
    BOOL bGrid = ChordHasGrid();
    EnableWindow(GetDlgItem(hDlg, IDC_CHORD_REMOVEGRID), bGrid);
    EnableWindow(GetDlgItem(hDlg, IDC_CHORD_FINGERLABEL), bGrid);
    for (int id = IDC_CHORD_FINGER1; id <= IDC_CHORD_FINGERX; id++) EnableWindow(GetDlgItem(hDlg, id), bGrid);
}

// Rebuilds the list and finds pList again by comparing s_szGroup exactly, case included. The chord
// names have to be refilled afterwards, since FillChordNameList reads pList.
static void FillChordGroupList(HWND hDlg)
{
    HWND hGroup = GetDlgItem(hDlg, IDC_CHORD_GROUP);
    if (!s_szGroup[0]) LoadString(GetModuleHandle(NULL), IDS_CHORD_GUITAR, s_szGroup, sizeof s_szGroup);
    ComboBox_ResetContent(hGroup);
    s_pDlg->pList = NULL;
    CSEQ* pSeq = s_pDlg->pLib->pSeq;
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* pTrack = pSeq->m_tracks[i];
        int iItem = ComboBox_AddString(hGroup, pTrack->m_strName.GETTEXT());
        if (iItem < 0) continue;
        // The combo box may order its items differently from the tracks, so each item carries its
        // track's index.
        ComboBox_SetItemData(hGroup, iItem, i);
        if (!strcmp(pTrack->m_strName.GETTEXT(), s_szGroup)) {
            ComboBox_SetCurSel(hGroup, iItem);
            s_pDlg->pList = ChordListOf(pTrack);
        }
    }
    // with no list of that name the name stays offered: Save makes the list
    SetWindowText(hGroup, s_szGroup);
}

static void FillChordNameList(HWND hDlg)
{
    HWND hName = GetDlgItem(hDlg, IDC_CHORD_NAME);
    ComboBox_ResetContent(hName);
    if (CSTREAM* pList = s_pDlg->pList) {
        for (int i = 0; i < pList->GETCOUNT(); i++) {
            const CEVENT& e = pList->GETAT(i);
            if (e.GETKIND() != EVK_CHORD) continue;
            int iItem = ComboBox_AddString(hName, e.GETTEXT());
            // Events that are not chords are left out, so an item's position and its event's can
            // differ. The stored index goes stale once a chord is inserted or removed, and the
            // list has to be refilled then.
            if (iItem >= 0) ComboBox_SetItemData(hName, iItem, i);
        }
    }
    if (s_szName[0]) {
        // A one-character name must match whole: a prefix search for "A" could stop at "Am".
        // Longer text finds the first name that begins with it. Only the scroll position follows,
        // not the selection.
        int i = s_szName[1] ? ComboBox_FindString(hName, -1, s_szName) : ComboBox_FindStringExact(hName, -1, s_szName);
        if (i >= 0) SendMessage(hName, CB_SETTOPINDEX, i, 0);
    }
    SetWindowText(hName, s_szName);
}

// the chosen item's grid, when it is the library's chord of that name
static void SelectLibraryChord(HWND hDlg)
{
    HWND hName = GetDlgItem(hDlg, IDC_CHORD_NAME);
    // Starts from no grid, so a chord that is not found in the list ends up without one.
    s_pDlg->chord.SETGRIDSTRINGCOUNT(0);
    int i = ComboBox_GetCurSel(hName);
    char sz[32];
    if (s_pDlg->pList && i >= 0 && ComboBox_GetLBTextLen(hName, i) < (int)sizeof sz) {
        ComboBox_GetLBText(hName, i, sz);
        if (!strcmp(sz, s_szName)) {
            int iEvent = (int)ComboBox_GetItemData(hName, i);
            if (iEvent >= 0 && iEvent < s_pDlg->pList->GETCOUNT()) {
                CEVENT e(s_pDlg->pList->GETAT(iEvent));
                // The library's copy brings its own time, so the time of the chord being edited is
                // put over it before it becomes the working copy.
                e.SETTIME(s_pDlg->chord.GETTIME());
                s_pDlg->chord = e;
            }
        }
    }
    RedrawChordGrid();
    UpdateChordButtons(hDlg, IDC_CHORD_NAME, FALSE);
}

static void ApplyChordNameSelection(HWND hDlg)
{
    HWND hName = GetDlgItem(hDlg, IDC_CHORD_NAME);
    int i = ComboBox_GetCurSel(hName);
    if (i < 0 || ComboBox_GetLBTextLen(hName, i) >= (int)sizeof s_szName) return;
    ComboBox_GetLBText(hName, i, s_szName);
    s_pDlg->chord.SETTEXT(s_szName);
    SelectLibraryChord(hDlg);
}

// Typing changes only the chord's text and leaves its grid, so a grid made by hand can be given a
// new name and then saved.
static void ChordNameEdited(HWND hDlg)
{
    if (s_pDlg->bInNameEdit) return;
    s_pDlg->bInNameEdit = TRUE;
    GetDlgItemText(hDlg, IDC_CHORD_NAME, s_szName, sizeof s_szName);
    s_pDlg->chord.SETTEXT(s_szName);
    RedrawChordGrid();
    // Posted, so the completion runs after the combo box has finished with the keystroke.
    PostMessage(hDlg, WMU_COMPLETECHORDNAME, 0, 0);
    UpdateChordButtons(hDlg, IDC_CHORD_NAME, TRUE);
    s_pDlg->bInNameEdit = FALSE;
}

// a one-character name that is in the list shows selected; w: take it
static void CompleteChordName(HWND hDlg, WPARAM w)
{
    if (!s_szName[0] || s_szName[1]) return;
    HWND hName = GetDlgItem(hDlg, IDC_CHORD_NAME);
    int i = ComboBox_FindStringExact(hName, -1, s_szName);
    char sz[4] = "";
    if (i < 0 || ComboBox_GetLBTextLen(hName, i) != 1) return;
    ComboBox_GetLBText(hName, i, sz);
    // The exact search still ignores case, so a typed "a" may find "A"; only the same letter
    // counts here.
    if (strcmp(sz, s_szName)) return;
    // Selecting an item replaces the edit text and moves the caret, so the caret is read before
    // and put back after.
    DWORD dwSel = ComboBox_GetEditSel(hName);
    ComboBox_SetCurSel(hName, i);
    if (w) {
        ApplyChordNameSelection(hDlg);
        return;
    }
    // the typed text and its caret stay; the chord keeps its own grid
    SetWindowText(hName, s_szName);
    ComboBox_SetEditSel(hName, LOWORD(dwSel), HIWORD(dwSel));
}

static void ChordGroupSelected(HWND hDlg)
{
    HWND hGroup = GetDlgItem(hDlg, IDC_CHORD_GROUP);
    int i = ComboBox_GetCurSel(hGroup);
    if (i < 0) {
        s_pDlg->pList = NULL;
    } else {
        if (ComboBox_GetLBTextLen(hGroup, i) < (int)sizeof s_szGroup) ComboBox_GetLBText(hGroup, i, s_szGroup);
        SetWindowText(hGroup, s_szGroup);
        CTRACK* pTrack = s_pDlg->pLib->pSeq->m_tracks[(int)ComboBox_GetItemData(hGroup, i)];
        CSTREAM* pList = ChordListOf(pTrack);
        // Choosing the current list again keeps the names as they are. A null list goes on to the
        // refill, which empties them.
        if (pList && pList == s_pDlg->pList) return;
        s_pDlg->pList = pList;
    }
    FillChordNameList(hDlg);
    UpdateChordButtons(hDlg, IDC_CHORD_GROUP, FALSE);
}

// Typing drops the current list even when the text matches one by name; it becomes current again
// when it is chosen in the combo box or when FillChordGroupList runs.
static void ChordGroupEdited(HWND hDlg)
{
    if (s_pDlg->bInGroupEdit) return;
    s_pDlg->bInGroupEdit = TRUE;
    GetDlgItemText(hDlg, IDC_CHORD_GROUP, s_szGroup, sizeof s_szGroup);
    s_pDlg->pList = NULL;
    FillChordNameList(hDlg);
    UpdateChordButtons(hDlg, IDC_CHORD_GROUP, TRUE);
    s_pDlg->bInGroupEdit = FALSE;
}

static void ShowChordLibraryDamaged(HWND hwndOwner)
{
    char szFormat[160], szText[160 + MAX_PATH];
    LoadString(GetModuleHandle(NULL), IDS_CHORD_DAMAGED, szFormat, sizeof szFormat);
    snprintf(szText, sizeof szText, szFormat, s_pDlg->pLib->szPath);
    MsgBoxOk(hwndOwner, szText, MB_ICONEXCLAMATION, HELP_STAFFEVENT);
}

// A failed write is only reported, and the change stays in the library in memory. The write
// happens at once, so cancelling the dialog later does not take it back.
static void SaveLibraryOrSay(HWND hDlg)
{
    if (!SaveChordLibrary(s_pDlg->pLib->pSeq, s_pDlg->pLib->szPath)) ErrorMsgId(IDS_CHORD_CANNOTSAVE);
    (void)hDlg;
}

// What is saved follows the field last focused: a new list for Group, the working chord for Name.
// The tests repeat those behind the Save button, and when neither case fits there is only a beep.
static void SaveChordToLibrary(HWND hDlg, int idFocus)
{
    if (s_pDlg->pLib->bDamaged) { ShowChordLibraryDamaged(hDlg); return; }
    HCURSOR hcurOld = SetCursor(LoadCursor(NULL, IDC_WAIT));
    char sz[64];
    GetDlgItemText(hDlg, IDC_CHORD_GROUP, sz, sizeof sz);
    if (idFocus == IDC_CHORD_GROUP && sz[0] && !IsChordListName(sz)) {
        if (!AddChordList(s_pDlg->pLib->pSeq, sz)) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
        } else {
            // The new name has to be in s_szGroup before the refill, because FillChordGroupList
            // selects the list of that name.
            lstrcpyn(s_szGroup, sz, sizeof s_szGroup);
            SaveLibraryOrSay(hDlg);
            FillChordGroupList(hDlg);
            FillChordNameList(hDlg);
        }
    } else if (idFocus == IDC_CHORD_NAME && s_pDlg->pList && ChordHasGrid()) {
        s_pDlg->chord.SETTEXT(s_szName);
        if (InsertLibraryChord(s_pDlg->pList, s_pDlg->chord) < 0) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
        } else {
            SaveLibraryOrSay(hDlg);
            FillChordNameList(hDlg);
        }
    } else {
        MessageBeep(0);
    }
    SetCursor(hcurOld);
    UpdateChordButtons(hDlg, idFocus, FALSE);
}

static BOOL ConfirmChordDelete(HWND hDlg, UINT idFormat, LPCSTR psz1, LPCSTR psz2)
{
    char szFormat[128], szText[256];
    LoadString(GetModuleHandle(NULL), idFormat, szFormat, sizeof szFormat);
    snprintf(szText, sizeof szText, szFormat, psz1, psz2);
    return MsgBoxOkCancel(hDlg, szText, MB_ICONQUESTION, HELP_STAFFEVENT) == IDOK;
}

static void DeleteFromChordLibrary(HWND hDlg, int idFocus)
{
    if (s_pDlg->pLib->bDamaged) { ShowChordLibraryDamaged(hDlg); return; }
    HWND hGroup = GetDlgItem(hDlg, IDC_CHORD_GROUP), hName = GetDlgItem(hDlg, IDC_CHORD_NAME);
    int iGroup = ComboBox_GetCurSel(hGroup), iName = ComboBox_GetCurSel(hName);
    if (idFocus == IDC_CHORD_GROUP && iGroup >= 0 && s_pDlg->pList) {
        CTRACK* pTrack = s_pDlg->pList->GETTRACK();
        if (!ConfirmChordDelete(hDlg, IDS_CHORD_DELETELIST, pTrack->m_strName.GETTEXT(), "")) return;
        // The list belongs to this track, so the pointer is dropped before the track goes.
        s_pDlg->pList = NULL;
        CTRACK::DESTROY(pTrack);
        SaveLibraryOrSay(hDlg);
        s_szGroup[0] = 0;
        FillChordGroupList(hDlg);
        int n = ComboBox_GetCount(hGroup);
        // The item that moved into the gap is taken, or else the last one. Counting from 0,
        // deleting item 2 of three leaves n = 2 and selects item 1; deleting item 0 selects the
        // new item 0.
        if (n > 0) ComboBox_SetCurSel(hGroup, iGroup < n ? iGroup : n - 1);
        // The refill may already have found this very list, and ChordGroupSelected would then
        // return early without loading its name. It is called by hand because setting a selection
        // from code sends no CBN_SELCHANGE.
        s_pDlg->pList = NULL;
        ChordGroupSelected(hDlg);
        FillChordNameList(hDlg);
    } else if (idFocus == IDC_CHORD_NAME && iName >= 0 && s_pDlg->pList) {
        char szChord[64];
        if (ComboBox_GetLBTextLen(hName, iName) >= (int)sizeof szChord) return;
        ComboBox_GetLBText(hName, iName, szChord);
        if (!ConfirmChordDelete(hDlg, IDS_CHORD_DELETECHORD, szChord, s_pDlg->pList->GETTRACK()->m_strName.GETTEXT()))
            return;
        int iEvent = (int)ComboBox_GetItemData(hName, iName);
        s_pDlg->pList->REMOVEAT(iEvent);
        SaveLibraryOrSay(hDlg);
        s_szName[0] = 0;
        s_pDlg->chord.SETTEXT("");
        FillChordNameList(hDlg);
        int n = ComboBox_GetCount(hName);
        if (n > 0) {
            ComboBox_SetCurSel(hName, iName < n ? iName : n - 1);
            ApplyChordNameSelection(hDlg);
        }
    } else {
        MessageBeep(0);
    }
    UpdateChordButtons(hDlg, idFocus, FALSE);
}

static void SetChordFinger(HWND hDlg, int nFinger)
{
    s_pDlg->nFinger = nFinger;
    CheckRadioButton(hDlg, IDC_CHORD_FINGER1, IDC_CHORD_FINGERX, ChordButtonOfFinger(nFinger));
}

static BOOL ChordParamsOnInit(HWND hDlg)
{
    RECT rc;
    HWND hBox = GetDlgItem(hDlg, IDC_CHORD_GRIDBOX);
    GetWindowRect(hBox, &rc);
    MapWindowRect(HWND_DESKTOP, hDlg, &rc);
    rc.left += 2; rc.top += 8; rc.right -= 2; rc.bottom -= 2;
    // The class "SV.4" has to be registered before the dialog opens, or no grid window is created.
    s_pDlg->hwndGrid = CreateWindow("SV.4", NULL, WS_CHILD | WS_VISIBLE, rc.left, rc.top, rc.right - rc.left,
                                    rc.bottom - rc.top, hDlg, (HMENU)(INT_PTR)IDC_CHORD_GRID,
                                    GetModuleHandle(NULL), NULL);
    // Drawing and hit testing both use this one geometry, so a click is measured against the cells
    // as drawn.
    s_pDlg->geom = ChordGridGeometry(rc.right - rc.left, rc.bottom - rc.top);
    char szFace[LF_FACESIZE];
    LoadString(GetModuleHandle(NULL), IDS_CHORD_GRIDFACE, szFace, sizeof szFace);
    // A negative height asks for the height of the characters themselves, here f, the height of
    // one fret row.
    s_pDlg->hfGrid = CreateFont(-s_pDlg->geom.f, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, szFace);
    ComboBox_LimitText(GetDlgItem(hDlg, IDC_CHORD_GROUP), 63);
    ComboBox_LimitText(GetDlgItem(hDlg, IDC_CHORD_NAME), 31);
    FillChordGroupList(hDlg);
    // Only the names are filled in: the event's own grid stays, even when the library has another
    // chord of that name.
    FillChordNameList(hDlg);
    SetFocus(GetDlgItem(hDlg, IDC_CHORD_NAME));
    s_pDlg->idFocus = IDC_CHORD_NAME;
    SetChordFinger(hDlg, 1);
    UpdateChordButtons(hDlg, IDC_CHORD_NAME, FALSE);
    return FALSE;                   // the focus is set
}

// Save and Delete act on the field last focused: their states follow it
static void SetChordFocus(HWND hDlg, int id)
{
    if (s_pDlg->idFocus == id) return;
    s_pDlg->idFocus = id;
    UpdateChordButtons(hDlg, id, FALSE);
}

static void ChordParamsOnCommand(HWND hDlg, int id, int nCode)
{
    switch (id) {
    case IDOK: case IDCANCEL:
        return;
    case IDC_CHORD_SAVE: SaveChordToLibrary(hDlg, s_pDlg->idFocus); break;
    case IDC_CHORD_DELETE: DeleteFromChordLibrary(hDlg, s_pDlg->idFocus); break;
    case IDC_CHORD_GROUP:
        if (nCode == CBN_SELCHANGE) ChordGroupSelected(hDlg);
        else if (nCode == CBN_SETFOCUS) SetChordFocus(hDlg, IDC_CHORD_GROUP);
        else if (nCode == CBN_EDITCHANGE) ChordGroupEdited(hDlg);
        break;
    case IDC_CHORD_NAME:
        if (nCode == CBN_SELCHANGE) ApplyChordNameSelection(hDlg);
        else if (nCode == CBN_SETFOCUS) SetChordFocus(hDlg, IDC_CHORD_NAME);
        else if (nCode == CBN_EDITCHANGE) ChordNameEdited(hDlg);
        else if (nCode == CBN_DROPDOWN) {
            PostMessage(hDlg, WMU_COMPLETECHORDNAME, 0, 0);
            s_pDlg->bDropped = TRUE;
        }
        break;
    case IDC_CHORD_NEWGRID:
        NewChordGrid(&s_pDlg->chord);
        SetChordFinger(hDlg, 1);
        RedrawChordGrid();
        UpdateChordButtons(hDlg, s_pDlg->idFocus, FALSE);
        break;
    case IDC_CHORD_REMOVEGRID:
        if (ChordHasGrid()) {
            s_pDlg->chord.SETGRIDSTRINGCOUNT(0);
            RedrawChordGrid();
            UpdateChordButtons(hDlg, s_pDlg->idFocus, FALSE);
        }
        break;
    case IDC_CHORD_TIME:
        if (nCode == EN_SETFOCUS) SetChordFocus(hDlg, IDC_CHORD_TIME);
        break;
    default:
        if (id >= IDC_CHORD_FINGER1 && id <= IDC_CHORD_FINGERX && (nCode == BN_CLICKED || nCode == BN_DOUBLECLICKED))
            SetChordFinger(hDlg, ChordFingerOfButton(id));
        break;
    }
    // the focus goes back to the field that Save and Delete act on
    if (id != s_pDlg->idFocus)
        PostMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, s_pDlg->idFocus), TRUE);
}

// WM_SETCURSOR comes with mouse movement, so it serves to notice the pointer over the Name field
// after the list has dropped. GetKeyState is negative while the button is down, and then the
// completion waits. It is posted once per drop, as bDropped is cleared.
static BOOL ChordParamsOnSetCursor(HWND hDlg)
{
    if (!s_pDlg->bDropped) return FALSE;
    POINT pt;
    RECT rc;
    HWND hName = GetDlgItem(hDlg, IDC_CHORD_NAME);
    GetCursorPos(&pt);
    ScreenToClient(hName, &pt);
    GetClientRect(hName, &rc);
    if (PtInRect(&rc, pt) && GetKeyState(VK_LBUTTON) >= 0) {
        s_pDlg->bDropped = FALSE;
        PostMessage(hDlg, WMU_COMPLETECHORDNAME, 0, 0);
    }
    return FALSE;
}

static LRESULT CALLBACK ChordParamsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return ChordParamsOnInit(hDlg);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            if (s_pDlg->hfGrid) DeleteObject(s_pDlg->hfGrid);
            s_pDlg->hfGrid = NULL;
            break;
        }
        ChordParamsOnCommand(hDlg, LOWORD(wParam), HIWORD(wParam));
        // Help also goes on to the default procedure, after the focus has been sent back to its
        // field.
        if (LOWORD(wParam) == IDC_FIELD_HELP) break;
        return 0;
    case WM_SETCURSOR: ChordParamsOnSetCursor(hDlg); break;
    case WMU_COMPLETECHORDNAME: CompleteChordName(hDlg, wParam); return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// Returns 1 when the event was changed and 0 on cancel or failure, which leaves *pEvent as it was:
// name and time are first set in a copy. Library changes stand apart from this, as Save and Delete
// have already made them.
short EditChordEvent(HWND hwndParent, CEVENT* pEvent)
{
    ChordLibrary* pLib = GetChordLibrary();
    if (!pLib) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return 0;
    }
    ChordDlgState st;
    st.pLib = pLib;
    st.chord = *pEvent;
    s_pDlg = &st;
    // The message is shown once per library object, not at each opening. s_pDlg has to be set by
    // now, because the message takes the path from it.
    if (pLib->bDamaged && !pLib->bDamageShown) {
        pLib->bDamageShown = TRUE;
        ShowChordLibraryDamaged(hwndParent);
    }
    lstrcpyn(s_szName, pEvent->GETTEXT(), sizeof s_szName);
    DlgField aFields[3] = {
        { IDC_CHORD_TIME, VT_MBT, pEvent->GETTIME(), 0, 0 },
        { IDC_CHORD_NAME, VT_TEXT, (LONG_PTR)s_szName, 0, sizeof s_szName },
        { IDC_CHORD_GROUP, VT_TEXT, (LONG_PTR)s_szGroup, 0, sizeof s_szGroup },
    };
    UINT nOld = SetHelpContext(HELP_STAFFEVENT);
    BOOL bOk = DoFieldDialog(hwndParent, "ChordParams", aFields, 3, ChordParamsDlgProc);
    SetHelpContext(nOld);
    if (st.hfGrid) DeleteObject(st.hfGrid);
    s_pDlg = NULL;
    if (!bOk) return 0;
    CEVENT e(st.chord);
    if (!e.SETTEXT(s_szName) || !e.SETTIME((LONG)aFields[0].lValue)) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return 0;
    }
    *pEvent = e;
    return 1;
}

// ---------------------------------------------------------------------------
// The grid control

static void FillBlack(HDC hdc, int x, int y, int cx, int cy)
{
    RECT rc = { x, y, x + (cx > 0 ? cx : 1), y + (cy > 0 ? cy : 1) };
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
}

// the fret grid with its dots, open and silent strings, base fret and barres
static void DrawChordGrid(HDC hdc, const CEVENT& chord, int x, int y, int s, int f)
{
    int n = chord.GETGRIDSTRINGCOUNT();
    if (n <= 0) return;
    // x is the middle of the grid and y its bottom line; s is the distance between strings and f
    // the height of a fret row. There are four rows: 6 strings with s = 8 and f = 10 make a grid
    // 40 wide and 40 high, starting at x - 20 and y - 40.
    int w = s * (n - 1), xLeft = x - w / 2, yTop = y - 4 * f;
    for (int i = 0; i < n; i++) FillBlack(hdc, xLeft + i * s, yTop, 1, y + 1 - yTop);
    for (int j = 0; j <= 4; j++) FillBlack(hdc, xLeft, yTop + j * f, w + 1, 1);
    int b = ChordGridBaseFret(chord), rDot = MulDiv(s, 3, 8), rOpen = MulDiv(s, 5, 16);
    int yLastDot = 0, nLastFret = -1;
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    for (int i = 0; i < n; i++) {
        int xi = xLeft + i * s + 1, nFret = chord.GETFRET(i), nFinger = chord.GETFINGER(i);
        if (nFinger > 0) {
            // Rows count from the fret after b: with b = 4, fret 5 and f = 10 the dot's middle is
            // yTop + 6, in the first row.
            int yi = f * (nFret - b - 1) + f / 2 + yTop + 1;
            SelectObject(hdc, GetStockObject(BLACK_BRUSH));
            Ellipse(hdc, xi - rDot, yi - rDot, xi + rDot + 1, yi + rDot + 1);
            yLastDot = yi;
            nLastFret = nFret;
        } else if (nFinger == 0 && nFret >= 0) {
            // Finger 0 gets a hollow circle above the top line, and finger -1 the cross drawn
            // below. Without a finger, a negative fret gets no mark.
            SelectObject(hdc, GetStockObject(NULL_BRUSH));
            Ellipse(hdc, xi - rOpen, yTop - 2 * rOpen, xi + rOpen + 1, yTop + 1);
        } else if (nFinger == -1 && nFret >= 0) {
            MoveToEx(hdc, xi - rOpen, yTop - 2 * rOpen, NULL);
            LineTo(hdc, xi + rOpen + 1, yTop + 1);
            MoveToEx(hdc, xi + rOpen, yTop - 2 * rOpen, NULL);
            LineTo(hdc, xi - rOpen - 1, yTop + 1);
        }
    }
    // Only a grid that does not start at the first fret needs a number. It names the fret of the
    // last fingered string and stands beside that dot: b = 4 with the last dot on fret 6 gives "6
    // fr.".
    if (b != 0 && nLastFret >= 0) {
        char sz[16];
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        int n2 = snprintf(sz, sizeof sz, "%d fr.", nLastFret);
        UINT uAlign = SetTextAlign(hdc, TA_LEFT | TA_BOTTOM);
        TextOut(hdc, xLeft + w + s, yLastDot + tm.tmHeight / 2, sz, n2);
        SetTextAlign(hdc, uAlign);
    }
    // A finger used on two or more strings gets an arc from the first to the last of them, in the
    // row of the first one's fret.
    for (int nFinger = 1; nFinger <= 5; nFinger++) {
        int iFirst = -1, iLast = -1;
        for (int i = 0; i < n; i++)
            if (chord.GETFINGER(i) == nFinger) { if (iFirst < 0) iFirst = i; iLast = i; }
        if (iFirst < 0 || iLast == iFirst) continue;
        int yi = f * (chord.GETFRET(iFirst) - b - 1) + f / 2 + yTop + 1;
        int x1 = xLeft + iFirst * s + 1, x2 = xLeft + iLast * s + 1;
        // Arcs run counterclockwise by default, so going from the right end to the left draws the
        // upper half of the ellipse, f high.
        Arc(hdc, x1, yi - f, x2, yi + f, x2, yi, x1, yi);
    }
}

static void ChordGridPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (s_pDlg) {
        HFONT hfOld = s_pDlg->hfGrid ? SelectFont(hdc, s_pDlg->hfGrid) : NULL;
        SetBkMode(hdc, TRANSPARENT);
        SetTextAlign(hdc, TA_CENTER | TA_BOTTOM);
        HGDIOBJ hbrOld = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        const ChordGridGeom& g = s_pDlg->geom;
        DrawChordGrid(hdc, s_pDlg->chord, g.xLeft, g.yBottom, g.c, g.f);
        SelectObject(hdc, hbrOld);
        if (hfOld) SelectFont(hdc, hfOld);
    }
    EndPaint(hwnd, &ps);
}

static void ChordGridClick(HWND hwnd, int x, int y)
{
    if (!s_pDlg || !ChordHasGrid()) return;
    HWND hDlg = GetParent(hwnd);
    CEVENT* pChord = &s_pDlg->chord;
    int s, r;
    ChordGridCell(s_pDlg->geom, pChord->GETGRIDSTRINGCOUNT(), x, y, &s, &r);
    int nFinger = s_pDlg->nFinger;
    // The click may change the finger as well as the chord; working on a copy shows afterwards
    // whether the radio buttons have to follow.
    int nResult = ChordGridApplyClick(pChord, s, r, &nFinger);
    if (nResult == GRIDCLICK_ASKFRET) {
        int b = ChordGridBaseFret(*pChord);
        // b + r is the fret that the clicked row shows now. Typing 7 for row 2 of a grid with b =
        // 0 gives a shift of 7 - 0 - 2 = 5, so that the row comes to stand for fret 7. The limits
        // r and r + 11 keep w - r between 0 and 11. Cancelling leaves without a shift or a redraw.
        WORD w = (WORD)(b + r);
        if (!PromptValue(hDlg, MAKEINTRESOURCE(IDS_CHORD_FRETTITLE), MAKEINTRESOURCE(IDS_CHORD_FRETPROMPT), &w, VT_INT,
                         r, r + 11, HELP_STAFFEVENT))
            return;
        ShiftChordFrets(pChord, (int)w - b - r);
    } else if (nResult == GRIDCLICK_NONE) {
        return;
    }
    if (nFinger != s_pDlg->nFinger) SetChordFinger(hDlg, nFinger);
    InvalidateRect(hwnd, NULL, TRUE);
}

LRESULT CALLBACK ChordGridWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: ChordGridPaint(hwnd); return 0;
    case WM_LBUTTONDOWN: ChordGridClick(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
