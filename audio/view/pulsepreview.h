// Extract Timing's preview on an Audio view: a note-like mark for each pulse
// in a strip at the top of the clips pane, over a saved picture of the strip.
#pragma once
#include <windows.h>

class CAudioView;
class CAUDLONGARRAY;

// the marks of the (position, level) pairs, replacing any shown
void ShowPulsePreview(CAudioView* p, const CAUDLONGARRAY& pulses);
// the marks again after the clips pane painted (nothing unless shown)
void DrawPulseMarkers(CAudioView* p, HDC hdc);
// the saved strip back over the marks
void RestorePulseStrip(CAudioView* p, HDC hdc);
// the strip as it was; the preview's picture freed
void HidePulsePreview(CAudioView* p);
