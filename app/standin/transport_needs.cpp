// Stand-ins for the transport's listeners, until their owners land.
#include "app/standin/transport_needs.h"

int PlayListTransportEvent(int) { return 0; }
void NotifyStaffViews(int) {}
void CommitFaderRecording() {}
