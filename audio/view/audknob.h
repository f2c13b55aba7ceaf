// Direct manipulation of one audio event in the Audio view's clips pane: the
// level knob and its drag, renaming in place, the track pane's row toggle,
// the right-button menu and the Audio Event Properties dialog. Each change of
// an event is one undoable step.
#pragma once
#include <windows.h>
#include "audio/view/audioview.h"

struct CEVENT;

// the audio event at pClip, nIndex when the clip is still one of a shown
// track's and the event there is still pAudio, else NULL
const CEVENT* LiveAudioEvent(const CAudioView* p, CSTREAM* pClip, int nIndex, const CAUDEVENT* pAudio);
// the hit event's song event, NULL when the hit is gone (the song changed meanwhile)
const CEVENT* AudioHitEvent(const CAudioView* p);

// the changed copy replaces the event as one undoable step; bSender: the view
// names itself the sender and takes the new audio into its row itself
BOOL ReplaceAudioEvent(CAudioView* p, CSTREAM* pClip, int nIndex, const CEVENT& copy, BOOL bSender);

// the knob for level v (0..127) in the square rc
void DrawLevelKnob(CAudioView* p, int v, const RECT& rc, HDC hdc);
// the knob's square in an event's rectangle
RECT LevelKnobSquare(const CAudioView* p, const RECT& rcEvent);

// a press in the hit event's level box (ptClick set): captures, hides and confines the pointer
void BeginLevelDrag(CAudioView* p, HWND hwndClips);
// a move (bReleased 0) or the release while a level drag runs
void TrackLevelDrag(CAudioView* p, BOOL bReleased, int y, HWND hwndClips);
// Escape, WM_CANCELMODE or a lost capture: nothing changes, the pointer comes back
void CancelLevelDrag(CAudioView* p);

// a press in the hit event's name box
void RenameAudioEvent(CAudioView* p);
// a press in the track pane on row nRow
void ToggleRowSelection(CAudioView* p, int nRow);
// the popup of audio commands at (x, y) of hwnd
void AudioRightButtonMenu(CAudioView* p, HWND hwnd, int x, int y);
// command 463, and Shift with the right button on an event: the hit event's properties
void AudioEventPropertiesDlg(CAudioView* p, int idFocus);

// the popup's Event Properties command
enum { IDM_AUDIO_EVENTPROPS = 463 };

