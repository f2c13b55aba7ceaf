// The event filter handed to a Staff view's event selection.
#pragma once
#include "core/eventselection.h"
#include "staff/layout/stafflayout.h"

class CStaffEventFilter : public IEventPredicate {
public:
    BOOL IsEventInSet(const CEVENT& e) override;
};
extern CStaffEventFilter g_staffEventFilter;
