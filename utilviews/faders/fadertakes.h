// What the Faders view writes into the song: the Fader Snapshot edit and the
// fader moves recorded while the song plays, filed as one "Recording" edit
// when it stops.
#pragma once
#include "utilviews/faders/fadercontrol.h"
#include "utilviews/faders/fadergroups.h"

extern BOOL g_bFaderRecord;     // the view's "Record" box
extern BOOL g_bFaderTakeOpen;   // the user holds a control while recording

// the current value of every active control into its track at Now, as one undoable edit
BOOL FaderSnapshot(CFaderControl* const* apControls);
// opens a take of c (and the active members of its group) when recording applies
BOOL BeginFaderTake(CFaderControl* c);
void EndFaderTake();
// one sample of c's value at song time t, into the open take
void RecordFaderSample(CFaderControl* c, LONG t);
// files the takes of this playback as one "Recording" edit and frees them
void CommitFaderRecording();
// the view's controls go away: the takes are filed now, before their controls die
void CommitFaderTakesBeforeClose();
int GetFaderTakeCount();
int GetFaderSampleCount();      // of every take of this playback
