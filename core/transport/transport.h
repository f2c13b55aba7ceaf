// The program's side of the transport: Play, Stop, Record, Rewind, the end
// of playback, and what becomes of a recording (takes, overwrite, record by
// channel) with its undo steps.
#pragma once
#include <windows.h>
#include <vector>
#include "shell/helpers/services.h"     // g_bPlaying, TransportIdle

class CSEQ;
class CTRACK;
class CSTREAM;
class CSTREAMPTRLIST;

void StopTransport();
BOOL PlayFromNow();

extern BOOL g_bRecording;
extern BOOL g_bAutoPunch;
extern LONG g_lPunchIn;
extern LONG g_lPunchOut;
extern int g_nTakeNumber;           // of the program run: never reset

// record by channel: the enable word and the destination track of MIDI channels 1 to 16
struct ChannelTracks {
    WORD wEnable;
    WORD awTrack[16];
};
extern ChannelTracks ChannelTrackTable;

// a stretch recorded onto one track in overwrite mode; an open one ends at 0x7FFFFFFF
struct RecordInterval {
    WORD nTrack;
    LONG lStart;
    LONG lEnd;
    BOOL bWasMuted;                 // the track's mute flag before the take muted it
    LONG lReach;                    // the furthest tick an open one has reached
};
enum { RECORDINTERVAL_OPEN = 0x7FFFFFFF };
extern std::vector<RecordInterval> RecordIntervals;

BOOL StartPlayback(LONG* plStart);
// BOOL PlayFromNow();              // app/hooks.h
// void StopTransport();            // app/hooks.h
BOOL StartRecording(int nTrack);
void StopRecording(BOOL bStop);
void StopRecordingIfRecording();
// at every transport idle while recording: a jump back of Now (a loop's wrap)
// ends the open overwrite stretch where the pass ended and opens the next
void FollowRecordPosition(LONG lNow);
void FinishRecording();
void EraseOverwrittenRanges(CSTREAMPTRLIST* pTakes);
// removes the clip's events from lFrom up to and including lThru; FALSE when none
BOOL EraseClipRange(LONG lFrom, LONG lThru, CSTREAM* pClip);
void SplitRecordByChannel(CSTREAM* pClip, CSTREAMPTRLIST* pList);
void ChangeRecordTrack(int nTrack);
// MIDI echo follows the track when the song's echo mode is automatic
void SetEchoFromTrack(CTRACK* pTrack);

// the dispatcher's commands
void OnPlayStop();
void OnRecord();
void OnRewind();
void OnCancelLoopTake();
