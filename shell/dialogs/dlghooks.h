// Services the field dialogs and value editors take from other parts of the program;
// the selection times answer "nothing there" until selections exist.
#pragma once
#include <windows.h>

// The engine's last played MIDI key: TRUE with the key when one was played since
// the last call; a NULL pointer only clears the report.
BOOL DlgGetLastMidiKeyPressed(int* pnKey);

// The From and Thru times of the active view's selection; FALSE without one.
BOOL DlgGetSelectionTimes(LONG* plFrom, LONG* plThru);
