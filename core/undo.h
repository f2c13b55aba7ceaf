// Undoable commands and the one undo history of the program.
#pragma once
#include <windows.h>
#include "shell/helpers/services.h"      // ClearUndoHistory

class CSTRING;
struct UndoSettingsRecord;

// The root of everything kept in the history.
class CUndoable {
public:
    CUndoable();
    virtual ~CUndoable();
    CUndoable(const CUndoable&) = delete;
    CUndoable& operator=(const CUndoable&) = delete;

    // the text may lie in a buffer shared by the class: copy it at once
    virtual LPCSTR GetName() = 0;
    virtual BOOL CanUndo() = 0;                     // in its done state
    virtual BOOL CanRedo() = 0;                     // in its undone state
    virtual BOOL Undo() = 0;
    virtual BOOL Redo() = 0;

    long m_lCreated;                                // calendar time in seconds
    // kept by the history: the song's settings when the command was done, and
    // which of them the command itself changes (see UndoLast)
    UndoSettingsRecord* m_pSettings;
};

// The state word of the derived commands (the compound counts the other way).
enum { CMDSTATE_NEW = 0, CMDSTATE_DONE = 1, CMDSTATE_UNDONE = 2 };

// The command must be performed already. TRUE: the history owns it; FALSE: the
// caller still owns it (its change stays in the song, not undoable).
BOOL AddToUndoHistory(CUndoable* pCmd);
BOOL DropOldestUndo();                              // FALSE when empty
// void ClearUndoHistory();                         // declared in shell/helpers/services.h
BOOL CanUndoNow();
BOOL CanRedoNow();
// Edit > Undo and Edit > Redo. A command's step gives back only the song
// settings (SongSettings) that the command itself changed: a setting changed
// since the command was done (the file format of a Save As, the file
// information, the timebase...) stays as it is.
BOOL UndoLast();
BOOL RedoNext();
void GetUndoMenuText(CSTRING& text);
void GetRedoMenuText(CSTRING& text);
// the warning before a change that cannot be undone; TRUE for OK
BOOL ConfirmNotUndoable();
void OnUndoHistory();                               // Edit > History

// The history's contents, oldest first; the position counts the done commands.
int GetUndoCount();
int GetUndoPosition();
CUndoable* GetUndoEntry(int i);                     // NULL out of range
