// Stand-ins until the view framework and window commands exist.
#include "shell/hooks.h"

BOOL QueryCloseViews() { return TRUE; }
void SaveOpenViews() {}
void SaveMainWindowState() {}
void RestoreOpenViews() {}
