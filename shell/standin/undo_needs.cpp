// Stand-ins for the scripting service, until its owner lands.
#include "shell/standin/undo_needs.h"

QelValue g_qvNil = { QELV_NIL, 0 };

void QelRecordHook(DlgField*, int, LPCSTR) {}
BOOL QelBindCommandArgs(int, QelItem**, QelContext*, DlgField*, int) { return FALSE; }
