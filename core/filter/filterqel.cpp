// The filter's script built-ins. The name item counts as the first item.
#include "core/filter/eventfilter.h"
#include "qel/qel.h"

// (ResetFilter slot include)
QelValue QelResetFilter(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    // The name and two arguments make 3. On a wrong count nothing is evaluated and the filter
    // stays as it was.
    if (nItems != 3) {
        QelArgCountError(ppItems ? ppItems[0] : NULL);
        return g_qvNil;
    }
    // The limits here are wide and do not test for a valid slot; the number is handed on as it is.
    int nSlot = QelEvalInt(ppItems[1], pCtx, -32767, 32767);
    int nInclude = QelEvalInt(ppItems[2], pCtx, -32767, 32767);
    InitEventFilters(nSlot, nInclude);
    return g_qvNil;
}

// (SetFilterKind slot kind value)
QelValue QelSetFilterKind(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    if (nItems != 4) {
        QelArgCountError(ppItems ? ppItems[0] : NULL);
        return g_qvNil;
    }
    // All three arguments are evaluated, in order, before the filter is changed.
    int nSlot = QelEvalInt(ppItems[1], pCtx, -32767, 32767);
    int nKind = QelEvalInt(ppItems[2], pCtx, -32767, 32767);
    int nValue = QelEvalInt(ppItems[3], pCtx, -32767, 32767);
    SetEventFilterKind(nSlot, nKind, nValue);
    return g_qvNil;
}

// (SetFilterRange slot range include min max): include 0 selects outside min..max
QelValue QelSetFilterRange(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    if (nItems != 6) {
        QelArgCountError(ppItems ? ppItems[0] : NULL);
        return g_qvNil;
    }
    int nSlot = QelEvalInt(ppItems[1], pCtx, -32767, 32767);
    int nRange = QelEvalInt(ppItems[2], pCtx, -32767, 32767);
    int nInclude = QelEvalInt(ppItems[3], pCtx, -32767, 32767);
    // Bounds are stored values and unsigned: the centre of the wheel is 8192 and the first channel
    // is 0.
    WORD wMin = QelEvalWord(ppItems[4], pCtx, 0, 65535);
    WORD wMax = QelEvalWord(ppItems[5], pCtx, 0, 65535);
    // The script says include, the filter stores exclude, so the flag is turned round:
    // (SetFilterRange 0 0 0 60 72) passes true.
    SetEventFilterRange(nSlot, nRange, nInclude == 0, wMin, wMax);
    return g_qvNil;
}
