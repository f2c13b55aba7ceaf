// Stand-in until the undo history exists.
#include "shell/hooks.h"

void ClearUndoHistory() {}
