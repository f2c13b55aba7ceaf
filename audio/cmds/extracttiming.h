// Extract Timing: the pulses in the selected audio, optionally reduced to a
// steady rhythm, become tempo changes that put them on a grid of a note value
// (undoable) and MIDI notes, one a pulse, on the clipboard (not undoable).
#pragma once
#include <vector>
#include "audio/cmds/audcmd.h"

class CSTREAM;

class CExtractTimingCmd : public CAudFxCmd {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;
    BOOL Apply(CSelection* pWork) override;
    BOOL ApplyEffect(CSelection*) override { return FALSE; }
    BOOL Undo() override;
    BOOL Redo() override;

    // the pulse finder over the gathered audio; FALSE when it refused (no pulses then)
    BOOL FindPulses();

    AUDPULSEPARAMS pulseParams = { 65535, 65535 };     // of the last analysis
    CSTREAM* pNoteStream = nullptr;
    CAUDLONGARRAY pulseList;                            // position, level
    int nPulses = 0;
    BOOL bConvertToNotes = TRUE;
    BOOL bVaryVelocity = TRUE;
    BOOL bInsertTempos = FALSE;
    BOOL bSteadyRhythm = FALSE;
    int nNoteKey = 42;
    int nPulseNote = 4;                                 // whole-note divisor
    int nVelocity = 127;
    int nErrorId = -1;                                  // what Apply leaves for Invoke; -1 the engine's
};

// Window-free pieces, on n (position, level) pairs.
// by position, ascending; equal positions keep no particular order
void SortPulses(LONG* pPairs, int n);
// the pulses of the first steady rhythm found, moved to the front; FALSE (all
// kept, sorted) when there is none
BOOL FindSteadyRhythm(LONG* pPairs, int* pn);
struct PulseTempo {
    LONG lTime;     // ticks
    int nTempo;     // hundredths of a beat per minute
};
// the tempo changes that make each interval between pulses last nBeatValue /
// nDivisor beats, the k-th at lFrom + k * lStep; 0, or the error string id of a
// tempo out of range
int PulseTempos(const LONG* pPairs, int n, LONG lRate, int nBeatValue, int nDivisor, LONG lFrom, LONG lStep,
                std::vector<PulseTempo>* pOut);
