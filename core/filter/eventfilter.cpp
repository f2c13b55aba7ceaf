/*
 * Decides whether an event passes a set of criteria, and sets those criteria. EventPassesFilter
 * takes a slot and the current song's meter map to EventPassesFilterOn, which checks the include
 * word and, for channel messages, the ranges that belong to the kind. The setters write straight
 * into the shared slots, so a change holds from the next test on. Missing criteria let an event
 * through: a bad slot, a null filter and a kind outside the table all pass.
 */
#include "core/filter/eventfilter.h"
#include "tarvek.h"
#include "core/song.h"

EventFilter EventFilterSlots[FILTER_SLOTS];

// Ranges are reset in every case, first to 0..127 without exclusion, then those that need other
// bounds; an nInclude of -1 spares only the include words.
void ResetEventFilter(int nInclude, EventFilter* pFilter)
{
    for (FilterRange& r : pFilter->aRange)
        r = FilterRange{ 0, 127, 0 };
    if (nInclude != -1)
        for (WORD& w : pFilter->awInclude)
            w = (WORD)nInclude;
    pFilter->aRange[FRNG_DURATION].wMax = 65535;
    pFilter->aRange[FRNG_BANK].wMax = 16834;
    // The wheel is a 14-bit value, so its full range ends at 16383.
    pFilter->aRange[FRNG_WHEEL].wMax = 16383;
    pFilter->aRange[FRNG_CHANNEL].wMax = 15;
    pFilter->aRange[FRNG_BEAT].wMin = 1;
    pFilter->aRange[FRNG_BEAT].wMax = 99;
    // 4 * 480 - 1 = 1919, the last tick of four beats at the largest timebase.
    pFilter->aRange[FRNG_TICK].wMax = 4 * FilterTickBase - 1;
}

BOOL InitEventFilters(int nSlot, int nInclude)
{
    if (nSlot == -1) {
        for (EventFilter& f : EventFilterSlots)
            ResetEventFilter(nInclude, &f);
        return TRUE;
    }
    if (nSlot < 0 || nSlot >= FILTER_SLOTS)
        return FALSE;
    ResetEventFilter(nInclude, &EventFilterSlots[nSlot]);
    return TRUE;
}

// bounds in either order, both included
static BOOL InRange(const FilterRange& r, WORD wValue)
{
    // Bounds of 100 and 60 work like 60 and 100: 80 passes, and with wExclude set it fails while
    // 59 and 101 pass.
    WORD lo = r.wMin < r.wMax ? r.wMin : r.wMax;
    WORD hi = r.wMin < r.wMax ? r.wMax : r.wMin;
    BOOL bInside = lo <= wValue && wValue <= hi;
    return r.wExclude ? !bInside : bInside;
}

// only the low bytes count: the high byte holds the accidental form of the typed name
static BOOL KeyPasses(const FilterRange& r, int nKey)
{
    // With the top bit set the low byte names a pitch class and matches it in every octave,
    // without looking at the maximum: 0x81 takes keys 1, 13, 61 and so on, as 61 % 12 is 1.
    BYTE bMin = LOBYTE(r.wMin);
    if (bMin & 0x80)
        return nKey % 12 == (bMin & 0x7F);
    return InRange(FilterRange{ LOBYTE(r.wMin), LOBYTE(r.wMax), r.wExclude }, (WORD)nKey);
}

// the include word of a kind that is no channel message, -1 for a kind outside the table
static int SpecialKindWord(int nKind)
{
    switch (nKind) {
    case EVK_SYSX:       return FINC_SYSX;
    case EVK_TEXT:       return FINC_TEXT;
    case EVK_LYRIC:      return FINC_LYRIC;
    case EVK_AUDIO:      return FINC_AUDIO;
    case EVK_MCI:        return FINC_MCI;
    case EVK_EXPRESSION: return FINC_EXPRESSION;
    case EVK_CHORD:      return FINC_CHORD;
    case EVK_HAIRPIN:    return FINC_HAIRPIN;
    }
    return -1;
}

// the tests of a channel message's own kind
static BOOL KindPasses(const EventFilter* f, const CEVENT* e)
{
    const FilterRange* r = f->aRange;
    // A zero include word rejects the kind before its ranges are looked at. The masks keep only
    // the seven data bits of a key, velocity or pressure.
    switch (e->GETKIND()) {
    case EVK_NOTE:
        return f->awInclude[FINC_NOTE] && KeyPasses(r[FRNG_NOTEKEY], e->m_bData1 & 0x7F)
            && InRange(r[FRNG_VELOCITY], e->m_bData2 & 0x7F) && InRange(r[FRNG_DURATION], e->m_wDuration);
    case EVK_KEYAFT:
        return f->awInclude[FINC_KEYAFT] && KeyPasses(r[FRNG_AFTKEY], e->m_bData1 & 0x7F)
            && InRange(r[FRNG_AFTPRESSURE], e->m_bData2 & 0x7F);
    case EVK_CONTROL:
        return f->awInclude[FINC_CONTROL] && InRange(r[FRNG_CTRLNUMBER], e->m_bData1)
            && InRange(r[FRNG_CTRLVALUE], e->m_bData2);
    // Banks are tested one higher than they are, so that "no bank" has a value in an unsigned
    // range: bank 0 tests as 1, and a range of 1..1 selects just that bank.
    case EVK_PATCH:
        // no bank (-1) tests as 0
        return f->awInclude[FINC_PATCH] && InRange(r[FRNG_PATCH], e->m_bData1)
            && InRange(r[FRNG_BANK], (WORD)(e->GETBANK() + 1));
    case EVK_CHANAFT:
        return f->awInclude[FINC_CHANAFT] && InRange(r[FRNG_CHANPRESSURE], e->m_bData1);
    // The second byte holds the upper seven bits: 64 and 0 give 64 * 128 = 8192, the middle of the
    // wheel.
    case EVK_WHEEL:
        return f->awInclude[FINC_WHEEL] && InRange(r[FRNG_WHEEL], (WORD)((e->m_bData2 << 7) | e->m_bData1));
    }
    return TRUE;    // note-off: channel, beat and tick are enough
}

BOOL EventPassesFilterOn(const EventFilter* f, const CEVENT* e, const CMETERMAP* pMeters)
{
    if (!f || !e)
        return TRUE;
    // Outside 0x80..0xEF an event is no channel message, so its include word alone decides;
    // channel, beat and tick are not tested.
    if (e->m_bKind < 0x80 || e->m_bKind >= 0xF0) {
        int i = SpecialKindWord(e->GETKIND());
        return i < 0 || f->awInclude[i] != 0;
    }
    const FilterRange* r = f->aRange;
    if (!InRange(r[FRNG_CHANNEL], (WORD)e->GETCHANNEL()))
        return FALSE;
    // every test must pass: the kind's own come first, the measure walk last
    if (!KindPasses(f, e))
        return FALSE;
    // Beat and tick depend on the meter at the event's time, so they need the map and are skipped
    // without one.
    if (pMeters) {
        int nMeasure, nBeat, nTick;
        pMeters->TICK2MBT(e->GETTIME(), &nMeasure, &nBeat, &nTick);
        if (!InRange(r[FRNG_BEAT], (WORD)nBeat) || !InRange(r[FRNG_TICK], (WORD)nTick))
            return FALSE;
    }
    return TRUE;
}

BOOL EventPassesFilter(int nSlot, const CEVENT* pEvent)
{
    if (nSlot < 0 || nSlot >= FILTER_SLOTS)
        return TRUE;
    return EventPassesFilterOn(&EventFilterSlots[nSlot], pEvent, g_pSeq ? &g_pSeq->m_meterMap : NULL);
}

// the script kind codes, by include word
static const struct { int nCode; int nWord; } s_aKindCodes[] = {
    { 144, FINC_NOTE }, { 160, FINC_KEYAFT }, { 176, FINC_CONTROL }, { 192, FINC_PATCH },
    { 208, FINC_CHANAFT }, { 224, FINC_WHEEL }, { 0, FINC_SYSX }, { 1, FINC_TEXT },
    { 2, FINC_LYRIC }, { 3, FINC_AUDIO }, { 4, FINC_MCI },
};

// Channel messages go by their status byte, 144 being 0x90 for notes, the others by small numbers.
// Expressions, chords and hairpins have no code here, so their words change only by other ways
// such as a reset. An unknown code changes nothing and gives FALSE.
BOOL SetEventFilterKind(int nSlot, int nKindCode, int nValue)
{
    if (nSlot < 0 || nSlot >= FILTER_SLOTS)
        return FALSE;
    for (const auto& k : s_aKindCodes)
        if (k.nCode == nKindCode) {
            EventFilterSlots[nSlot].awInclude[k.nWord] = (WORD)nValue;
            return TRUE;
        }
    return FALSE;
}

BOOL SetEventFilterRange(int nSlot, int nRange, int nExclude, WORD wMin, WORD wMax)
{
    if (nSlot < 0 || nSlot >= FILTER_SLOTS || nRange < 0 || nRange >= FILTER_RANGES)
        return FALSE;
    // The bounds are stored as given, in either order, since InRange sorts them at each test.
    EventFilterSlots[nSlot].aRange[nRange] = FilterRange{ wMin, wMax, (WORD)nExclude };
    return TRUE;
}
