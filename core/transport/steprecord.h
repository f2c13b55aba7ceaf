// Step Record: notes entered one step at a time from the MIDI keyboard into a
// new clip of the current track, kept as one undo step.
#pragma once
#include <windows.h>
#include "core/undo.h"

class CSEQ;
class CSTREAM;
class CTRACK;
struct DlgField;

#define WMU_STEPRECORDED 0x8064     // from the engine after each recorded step

// command 204
void OpenStepRecord();
LRESULT CALLBACK StepRecordDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// computes the step and the note length and hands them to the engine
void SetStepRecordProps();
void ApplyStepPosition(HWND hDlg);

// The recorded clip: Undo parks it in a scratch song, Redo puts it back. A
// track that Keep made for it goes and comes back with it.
class CStepRecordCmd : public CUndoable {
public:
    CStepRecordCmd(CSTREAM* pClip, CTRACK* pMadeTrack) : m_pClip(pClip), m_pMadeTrack(pMadeTrack) {}
    ~CStepRecordCmd() override;
    LPCSTR GetName() override;
    BOOL CanUndo() override { return m_nState == 0; }
    BOOL CanRedo() override { return m_nState == 1 && m_pScratch; }
    BOOL Undo() override;
    BOOL Redo() override;

    WORD m_nState = 0;              // 0 the clip is in the song, 1 it is parked
    CSEQ* m_pScratch = NULL;
    CSTREAM* m_pClip;
    CTRACK* m_pMadeTrack;           // NULL when the track was there before
};

// The dialog's fields (kept across runs) and the other values.
enum { STEPFIELD_SIZE, STEPFIELD_DURATION, STEPFIELD_DOTTED, STEPFIELD_AUTOADVANCE,
       STEPFIELD_PATTERN, STEPFIELD_POSITION, STEPFIELD_COUNT };
extern DlgField g_aStepRecordFields[STEPFIELD_COUNT];
extern WORD g_wStepOther;
extern WORD g_wStepDurationOther;
// the current step and note length in ticks
extern LONG g_lStepTicks;
extern LONG g_lStepDuration;
