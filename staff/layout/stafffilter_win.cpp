// The selection filter of the Staff views: only the events they show.
#include "staff/layout/stafffilter.h"

BOOL CStaffEventFilter::IsEventInSet(const CEVENT& e)
{
    return IsStaffEvent(e);
}

CStaffEventFilter g_staffEventFilter;
