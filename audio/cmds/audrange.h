// Cut, Copy and Delete of a sample range: in the Audio view's time mode they
// act on the selected stretch of every audio event of the selected tracks.
// Copy puts the pieces on the clipboard, starting at their place in the range;
// Cut copies and then silences the range; Delete only silences it. Nothing
// moves in time.
#pragma once
#include "audio/cmds/audcmd.h"

struct ClipSongRecord;

class CAudRangeCmd : public CAudCmd {
public:
    WORD bCopied = 0;                   // a piece reached the clip song
    ClipSongRecord* pClip = nullptr;    // the clip song being filled, only while the edit runs
};

class CAudRangeCutCmd : public CAudRangeCmd {
public:
    int GetCommandId() override;
    LPCSTR GetScriptName() override { return "EditCut"; }
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
};

// changes nothing in the song, so it is never a step of the history
class CAudRangeCopyCmd : public CAudRangeCmd {
public:
    int GetCommandId() override;
    LPCSTR GetScriptName() override { return "EditCopy"; }
    BOOL CanUndo() override { return FALSE; }
    BOOL CanRedo() override { return FALSE; }
    BOOL Undo() override { return FALSE; }
    BOOL Redo() override { return FALSE; }
    BOOL Do(CSelection* pSel) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
};

// silences the range; the clipboard keeps what it held
class CAudRangeDeleteCmd : public CAudRangeCmd {
public:
    int GetCommandId() override;
    LPCSTR GetScriptName() override { return "EditDelete"; }
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
};

// the range command for Cut (505), Copy (504) or Delete (520) while the active
// Audio view selects by time; NULL otherwise (the frame's own commands run)
CEditCmd* CreateAudioRangeCommand(int idCmd);

// the selection's visit with the command, the clipboard filled (bToClipboard)
// and replaced only when the whole visit succeeded
BOOL ApplyAudioRangeEdit(CSelection* pSel, CAudRangeCmd* pCmd, BOOL bToClipboard);
int CopyAudioRange(CAudRangeCmd* pCmd, int nIndex, CSTREAM* pClip);
int SilenceAudioRange(CAudRangeCmd* pCmd, int nIndex, CSTREAM* pClip);
