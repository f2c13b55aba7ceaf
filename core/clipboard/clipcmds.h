// The clipboard's Edit commands for the dispatcher.
#pragma once
#include <windows.h>

class CEditCmd;

// Copy, Cut, Paste or Delete by command id; NULL for another id or no memory
CEditCmd* NewClipboardCmd(int id);
