// The clip and track commands by menu id, for the dispatcher.
#pragma once
#include <windows.h>

class CEditCmd;

// the command object of id (Series of Controllers, the track properties, Kill,
// Wipe, Split, Combine, Name); NULL for another id or when memory runs out
CEditCmd* NewClipTrackCmd(int id);
