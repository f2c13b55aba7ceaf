// Stand-ins until key and MIDI-key bindings exist.
#include "shell/hooks.h"

void SetMidiRemote(HWND, BOOL) {}
void OnMidiRemoteKey(int) {}
BOOL TranslateBindingKey(MSG*) { return FALSE; }
