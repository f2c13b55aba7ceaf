#include "core/undo.h"
#include <time.h>
#include <new>
#include "orvutil.h"
#include "tarvek.h"
#include "core/song.h"
#include "resource.h"
#include "shell/helpers/lockptr.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/mainwnd.h"

// Oldest first; the commands before the position are done, those at and after it undone.
static CLockPtrArray s_history;
static WORD s_nUndoPosition;

// What the history keeps of the song's settings for one command. A shadow
// swap exchanges the whole settings block of the song with the copy taken when
// the command was made; only what the command itself changed may go back and
// forth with its Undo and Redo.
struct UndoSettingsRecord {
    CSEQ* pSeq;                 // the song the command was done on
    SongSettings done;          // its settings right after the command was done
    BOOL bOwnKnown;             // dwOwn is known (from the first Undo on)
    DWORD dwOwn;                // SONGSET_ bits of the settings the command changes
};

CUndoable::CUndoable() : m_lCreated((long)time(NULL)), m_pSettings(NULL)
{
}

CUndoable::~CUndoable()
{
    delete m_pSettings;
}

// Taken when the command enters the history (it has been performed then).
// Without memory for the record the command's steps are not guarded.
static void RecordDoneSettings(CUndoable* pCmd)
{
    delete pCmd->m_pSettings;
    pCmd->m_pSettings = NULL;
    if (!g_pSeq)
        return;
    UndoSettingsRecord* pRec = new (std::nothrow) UndoSettingsRecord;
    if (!pRec)
        return;
    pRec->pSeq = g_pSeq;
    pRec->bOwnKnown = FALSE;
    pRec->dwOwn = 0;
    if (!GetSongSettings(g_pSeq, &pRec->done)) {
        delete pRec;
        return;
    }
    pCmd->m_pSettings = pRec;
}

// The record of a command done on the current song, or NULL.
static UndoSettingsRecord* SettingsRecordOf(CUndoable* pCmd)
{
    UndoSettingsRecord* pRec = pCmd->m_pSettings;
    return pRec && g_pSeq && pRec->pSeq == g_pSeq ? pRec : NULL;
}

// After a step: the settings the command does not change get the values they
// had before the step. The first Undo tells which ones the command changes: it
// brings back the settings from before the command, and those that differ from
// the settings it was done with are its own. (A command that leaves the
// settings alone in its own Undo tells nothing wrong either: the settings it
// leaves are put back as they are.)
static void EndSettingsStep(UndoSettingsRecord* pRec, SongSettings* pBefore, BOOL bHaveBefore, BOOL bUndo)
{
    if (bUndo && !pRec->bOwnKnown) {
        pRec->dwOwn = CompareSongSettings(g_pSeq, pRec->done);
        pRec->bOwnKnown = TRUE;
    }
    if (!pRec->bOwnKnown || !bHaveBefore)
        return;
    // the mark that tracks were changed only ever goes on: before the step, or by its own hints
    WORD wTrackChanged = pBefore->values.wTrackChanged || g_pSeq->m_wTrackChanged;
    PutSongSettings(g_pSeq, pBefore, SONGSET_ALL & ~pRec->dwOwn);
    g_pSeq->m_wTrackChanged = wTrackChanged;
}

int GetUndoCount() { return s_history.GetCount(); }
int GetUndoPosition() { return s_nUndoPosition; }
CUndoable* GetUndoEntry(int i) { return (CUndoable*)s_history.GetAt(i); }

static CUndoable* UndoCandidate()
{
    return s_nUndoPosition > 0 ? GetUndoEntry(s_nUndoPosition - 1) : NULL;
}

static CUndoable* RedoCandidate()
{
    return s_nUndoPosition < GetUndoCount() ? GetUndoEntry(s_nUndoPosition) : NULL;
}

BOOL AddToUndoHistory(CUndoable* pCmd)
{
    if (!pCmd)
        return FALSE;
    while (GetUndoCount() > s_nUndoPosition) {
        delete GetUndoEntry(s_nUndoPosition);
        s_history.RemoveAt(s_nUndoPosition);
    }
    // read at every addition, so a changed setting counts at the next command
    int nMax = GetIniInt(NULL, "MaxUndoSteps", 128, NULL);
    if (GetUndoCount() + 1 >= nMax)
        DropOldestUndo();
    if (s_history.Add(pCmd) < 0)
        return FALSE;
    s_nUndoPosition++;
    RecordDoneSettings(pCmd);
    return TRUE;
}

BOOL DropOldestUndo()
{
    if (s_history.IsEmpty())
        return FALSE;
    CUndoable* pOldest = GetUndoEntry(0);
    s_history.RemoveAt(0);
    if (s_nUndoPosition > 0)
        s_nUndoPosition--;
    delete pOldest;
    return TRUE;
}

void ClearUndoHistory()
{
    while (DropOldestUndo())
        ;
}

BOOL CanUndoNow()
{
    CUndoable* p = UndoCandidate();
    return p && p->CanUndo();
}

BOOL CanRedoNow()
{
    CUndoable* p = RedoCandidate();
    return p && p->CanRedo();
}

BOOL UndoLast()
{
    CUndoable* p = UndoCandidate();
    if (!p || !p->CanUndo())
        return FALSE;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    UndoSettingsRecord* pRec = SettingsRecordOf(p);
    SongSettings before;
    BOOL bHaveBefore = pRec && GetSongSettings(g_pSeq, &before);
    BOOL bDone = p->Undo();
    if (bDone && pRec)
        EndSettingsStep(pRec, &before, bHaveBefore, TRUE);
    if (bDone)
        s_nUndoPosition--;
    EndTempCursor(&cursor);
    return bDone;
}

BOOL RedoNext()
{
    CUndoable* p = RedoCandidate();
    if (!p || !p->CanRedo())
        return FALSE;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    UndoSettingsRecord* pRec = SettingsRecordOf(p);
    SongSettings before;
    BOOL bHaveBefore = pRec && GetSongSettings(g_pSeq, &before);
    BOOL bDone = p->Redo();
    if (bDone && pRec)
        EndSettingsStep(pRec, &before, bHaveBefore, FALSE);
    if (bDone)
        s_nUndoPosition++;
    EndTempCursor(&cursor);
    return bDone;
}

static void MakeMenuText(CSTRING& text, UINT idPrefix, CUndoable* pCmd, UINT idKey)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    text.LOADSTRING(hInst, idPrefix);
    if (pCmd)
        text += pCmd->GetName();
    char szKey[16];
    if (LoadString(hInst, idKey, szKey, sizeof szKey))
        text += szKey;
}

void GetUndoMenuText(CSTRING& text)
{
    MakeMenuText(text, IDS_UNDO_PREFIX, UndoCandidate(), IDS_UNDO_KEY);
}

void GetRedoMenuText(CSTRING& text)
{
    MakeMenuText(text, IDS_REDO_PREFIX, RedoCandidate(), IDS_REDO_KEY);
}

BOOL ConfirmNotUndoable()
{
    return MsgBoxOkCancel(g_hwndFrame, MAKEINTRESOURCE(IDS_NOT_UNDOABLE), MB_ICONEXCLAMATION,
                          HELP_NOT_UNDOABLE) == IDOK;
}

// ---------------------------------------------------------------------------
// The history dialog. Row r stands for the state with the oldest (count - r)
// commands done; the last row, "<start>", for none done.

struct UndoDlgData {
    int nCurrentRow;
    int nTargetRow;
    BOOL bClear;
};
static UndoDlgData s_undoDlg;

static void UndoDlgOnInit(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_UNDO_LIST);
    int n = GetUndoCount();
    for (int i = n - 1; i >= 0; i--) {
        CSTRING name(GetUndoEntry(i)->GetName());     // the name may lie in a shared buffer
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)name.GETTEXT());
    }
    CSTRING start;
    start.LOADSTRING(GetModuleHandle(NULL), IDS_UNDO_START);
    SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)start.GETTEXT());
    s_undoDlg.nCurrentRow = s_undoDlg.nTargetRow = n - s_nUndoPosition;
    SendMessage(hwndList, LB_SETCURSEL, (WPARAM)s_undoDlg.nCurrentRow, 0);
}

static void UndoDlgOnClear(HWND hDlg)
{
    MessageBeep(0);
    if (MsgBoxOkCancel(hDlg, MAKEINTRESOURCE(IDS_CLEAR_UNDO_HISTORY), MB_ICONQUESTION, IDM_EDIT_HISTORY) != IDOK)
        return;
    s_undoDlg.bClear = TRUE;
    PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
}

static LRESULT CALLBACK UndoDlgHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        UndoDlgOnInit(hDlg);
    else if (msg == WM_COMMAND && LOWORD(wParam) == IDC_UNDO_LIST) {
        if (HIWORD(wParam) == LBN_SELCHANGE) {
            int nSel = (int)SendMessage((HWND)lParam, LB_GETCURSEL, 0, 0);
            if (nSel >= 0)
                s_undoDlg.nTargetRow = nSel;
        } else if (HIWORD(wParam) == LBN_DBLCLK)
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } else if (msg == WM_COMMAND && LOWORD(wParam) == IDC_UNDO_CLEAR)
        UndoDlgOnClear(hDlg);
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

void OnUndoHistory()
{
    s_undoDlg = UndoDlgData{ 0, 0, FALSE };
    if (!DoFieldDialog(g_hwndFrame, IDD_UNDO, NULL, 0, UndoDlgHook))
        return;
    if (s_undoDlg.bClear) {
        ClearUndoHistory();
        return;
    }
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    // a step that fails does not stop the walk: the loops run the full distance
    while (s_undoDlg.nCurrentRow > s_undoDlg.nTargetRow) {
        RedoNext();
        s_undoDlg.nCurrentRow--;
    }
    while (s_undoDlg.nCurrentRow < s_undoDlg.nTargetRow) {
        UndoLast();
        s_undoDlg.nCurrentRow++;
    }
    EndTempCursor(&cursor);
}
