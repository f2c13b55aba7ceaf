// The spin buttons a field dialog puts beside its typed edits, as the modal
// driver saw the dialog: each stays inside the dialog and its group and
// covers no label, edit or button.
#pragma once
#include "modaldriver.h"

// records a failure for every spin that covers another control; nMinSpins the
// spins the dialog must have
void ExpectSpinsClear(const SeenDialog& d, int nMinSpins = 1);
// registers the spin class as start-up does, for programs that run dialogs without it
bool EnsureSpinClass();
