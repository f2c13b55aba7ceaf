// Stand-ins until the Audio view's level knob, renaming, row toggle,
// right-button menu and properties dialog exist: the presses they take do nothing.
#include "audio/view/audknob.h"

void BeginLevelDrag(CAudioView*, HWND) {}
void TrackLevelDrag(CAudioView*, BOOL, int, HWND) {}
void CancelLevelDrag(CAudioView* p) { p->bLevelDrag = FALSE; }
void RenameAudioEvent(CAudioView*) {}
void ToggleRowSelection(CAudioView*, int) {}
void AudioRightButtonMenu(CAudioView*, HWND, int, int) {}
void AudioEventPropertiesDlg(CAudioView*, int) {}
