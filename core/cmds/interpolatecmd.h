// Interpolate: the values of the selected events that pass the Search filter
// mapped from its ranges onto the Replace filter's.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"

struct CEVENT;
struct EventFilter;

class CInterpolateCmd : public CEditCmd, public IEventVisitor {
public:
    LPCSTR GetScriptName() override { return "EditInterpolate"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
};

// the event's values mapped from the search ranges onto the replace ranges,
// each held to its field's range
void InterpolateEventValues(CEVENT* pEvent, const EventFilter& search, const EventFilter& replace);
