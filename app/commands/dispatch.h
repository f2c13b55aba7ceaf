// The one command dispatcher of the frame and the enabling test that both
// the dispatcher and the menus ask, so the two never disagree.
#pragma once
#include <windows.h>
#include "shell/helpers/services.h"     // GetMenuItemText, IsCommandEnabled
#include "app/hooks.h"    // FrameOnCommand, GetHelpContext, SetHelpContext, ShowHelp

class CEditCmd;
class CMETERMAP;

// the command being dispatched, the help context of the dialogs it opens
extern UINT g_nHelpContext;

// the notification word of a command from an accelerator or a binding
enum { CMDNOTIFY_ACCEL = 1 };

// ShowHelp contexts besides a command id
enum { HELPCTX_CONTENTS = 0, HELPCTX_SEARCH = -1, HELPCTX_SEARCH2 = -2, HELPCTX_HELPONHELP = -3 };
// the WinHelp command and its data for a context (pszKey for the searches)
UINT HelpCommandFor(int nContext, LPCSTR pszKey, ULONG_PTR* pdwData);
BOOL IsHelpFilePresent();

// What the enabling rules look at, taken at one moment.
struct CmdState {
    BOOL bFrameDisabled;        // a modal dialog owned by the frame is up
    BOOL bPlaying;
    BOOL bSelection;            // there is an active selection at all
    BOOL bSelEmpty;
    int nSelKind;               // SELKIND_
    BOOL bCanSelectByFilter;
    BOOL bHasTracks, bHasClips, bHasEvents;
    BOOL bPasteAvailable;
    BOOL bViewCanPrint;         // the active view answers the print query
    BOOL bSongHasName;          // changed, or has a file title of its own
    BOOL bShuttleLoop;          // stop-at, rewind-to and restart all set
    BOOL bNeedsPatchCache;
    BOOL bCanUndo, bCanRedo;
    BOOL bCurrentTrackExists;
    BOOL bTrackSoloed;
    BOOL bAudioHardware;
    BOOL bScriptRunning;        // New, Open and Exit would take the song from under it
};

void GetCmdState(CmdState* pState);
// the enabling table itself: no window is asked
BOOL IsCmdEnabledIn(int id, const CmdState& state);

// the commands whose service is not in the program yet: they only beep
BOOL IsCommandUnavailable(int id);

// Runs a command object on the active selection and hands it to the undo
// history when it can be undone; every other end deletes it. NULL does nothing.
void RunEditCmd(CEditCmd* pCmd);

// The From/Thru keys: 303 From = Now, 304 Thru = Now, 305 From = start, 306 Thru = end.
struct SelRange {
    long lFrom, lThru;
};
// bThruBeforeBar: Thru = Now lands one tick early (F10 in the Track view at a bar line)
SelRange SelKeyRange(int id, SelRange cur, long lNow, long lEnd, BOOL bThruBeforeBar);
// beat 1, tick 0 of a measure, past the song's start
BOOL IsAtBarLine(const CMETERMAP& meters, long lTime);
