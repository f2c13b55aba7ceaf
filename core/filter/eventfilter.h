// The event filters: one set of criteria per use (select by filter, Search,
// Replace), the test of one event against a slot, the dialog that edits a
// slot and the script built-ins that set one. They live in memory only.
#pragma once
#include <windows.h>
#include "qel/qel.h"

struct CEVENT;
class CMETERMAP;

enum { FILTER_SELECTSOME = 0, FILTER_SEARCH = 1, FILTER_REPLACE = 2, FILTER_SLOTS = 3 };
enum { FILTER_KINDS = 14, FILTER_RANGES = 14 };
// the include words
enum {
    FINC_NOTE = 0, FINC_KEYAFT, FINC_CONTROL, FINC_PATCH, FINC_CHANAFT, FINC_WHEEL, FINC_SYSX, FINC_TEXT,
    FINC_LYRIC, FINC_AUDIO, FINC_MCI, FINC_EXPRESSION, FINC_CHORD, FINC_HAIRPIN
};
// the ranges
enum {
    FRNG_NOTEKEY = 0, FRNG_VELOCITY, FRNG_DURATION, FRNG_AFTKEY, FRNG_AFTPRESSURE, FRNG_CTRLNUMBER,
    FRNG_CTRLVALUE, FRNG_PATCH, FRNG_CHANPRESSURE, FRNG_WHEEL, FRNG_CHANNEL, FRNG_BEAT, FRNG_TICK, FRNG_BANK
};
enum { FilterTickBase = 480 };      // the largest timebase: range 12 covers 4 of its beats

struct FilterRange {
    WORD wMin;                      // a key range: low byte a key, or 0x80 | pitch class; high byte the accidental form
    WORD wMax;
    WORD wExclude;                  // non-zero: the range selects what lies outside it
};

struct EventFilter {
    WORD awInclude[FILTER_KINDS];
    FilterRange aRange[FILTER_RANGES];
};
static_assert(sizeof(EventFilter) == 56 * sizeof(WORD), "14 include words and 14 ranges of 3 words");

// The three slots; the block is static, so it is always there.
extern EventFilter EventFilterSlots[FILTER_SLOTS];

// slot -1 resets all three, 0..2 one; FALSE for any other slot
BOOL InitEventFilters(int nSlot, int nInclude);
// include -1 keeps the kinds
void ResetEventFilter(int nInclude, EventFilter* pFilter);
// the test on the current song's meter map; a slot outside 0..2 passes
BOOL EventPassesFilter(int nSlot, const CEVENT* pEvent);
// the same on a given filter and meter map (NULL: the beat and tick are not tested)
BOOL EventPassesFilterOn(const EventFilter* pFilter, const CEVENT* pEvent, const CMETERMAP* pMeters);
BOOL SetEventFilterKind(int nSlot, int nKindCode, int nValue);
BOOL SetEventFilterRange(int nSlot, int nRange, int nExclude, WORD wMin, WORD wMax);
// edits the slot in the EvtFilt dialog; FALSE for a bad slot or Cancel
BOOL EventFilterDialog(HWND hwndParent, int nSlot);

// the built-ins (ResetFilter slot include), (SetFilterKind slot kind value),
// (SetFilterRange slot range include min max)
QelValue QelResetFilter(int nItems, QelItem** ppItems, QelContext* pCtx);
QelValue QelSetFilterKind(int nItems, QelItem** ppItems, QelContext* pCtx);
QelValue QelSetFilterRange(int nItems, QelItem** ppItems, QelContext* pCtx);
