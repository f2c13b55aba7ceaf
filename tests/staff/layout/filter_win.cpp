// The Staff view's selection filter answers for the events the layout shows.
#include <gtest/gtest.h>
#include "staff/layout/stafffilter.h"

TEST(StaffEventFilter, TakesWhatTheStaffShows)
{
    BOOL bSaved = g_bStaffShowPedalEvents;
    IEventPredicate* p = &g_staffEventFilter;
    CEVENT note(EVK_NOTE), ped(EVK_CONTROL, 64, 0), vol(EVK_CONTROL, 7, 100);
    g_bStaffShowPedalEvents = TRUE;
    EXPECT_TRUE(p->IsEventInSet(note));
    EXPECT_TRUE(p->IsEventInSet(ped));
    EXPECT_FALSE(p->IsEventInSet(vol));
    g_bStaffShowPedalEvents = FALSE;
    EXPECT_FALSE(p->IsEventInSet(ped));
    g_bStaffShowPedalEvents = bSaved;
}
