// Quantize: start times and note ends towards a grid of a resolution, with
// strength, swing, window and offset; the grid restarts at every measure.
#pragma once
#include <vector>
#include "core/editcmd.h"
#include "core/selection.h"

class CMETERMAP;

// the measure found last: the events of a clip come in time order, so most
// lie in the same measure as the one before
struct MeasureCache {
    LONG lStart = 0, lEnd = -1;
};

class CQuantizeCmd : public CEditCmd, public IEventVisitor, public IClipVisitor {
public:
    CQuantizeCmd();
    LPCSTR GetScriptName() override { return "EditQuantize"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    int m_nResolution, m_nStrength;
    BOOL m_bStartTimes, m_bDurations;
    int m_nSwing, m_nWindow, m_nOffset;
    std::vector<CSTREAM*> m_touched;
    MeasureCache m_measure;     // of the working song, for one Apply
};

// One grid step on the meter map: TRUE with *plTime quantized when it lies
// inside the window, FALSE (unchanged) outside; *plNext (may be NULL) gets the
// grid point after the chosen one. A resolution below 1 counts as 1.
BOOL QuantizeTime(const CMETERMAP& meters, int nResolution, int nStrength, int nSwing, LONG* plNext,
                  int nOffset, int nWindow, LONG* plTime);
