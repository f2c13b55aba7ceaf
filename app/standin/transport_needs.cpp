// Stand-ins for the transport's listeners, until their owners land.
#include "app/standin/transport_needs.h"

void NotifyStaffViews(int) {}
