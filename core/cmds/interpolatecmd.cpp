/*
 * Rewrites the values of selected events by linear mapping from the Search filter's ranges onto
 * the Replace filter's. Both filters sit in the shared EventFilterSlots, which the dialogs fill
 * and a script run uses as they stand. Apply walks the selection, Visit tests and writes back one
 * event at a time, and InterpolateEventValues picks the ranges for the event's kind.
 */
#include "core/cmds/interpolatecmd.h"
#include "tarvek.h"
#include "resource.h"
#include "core/filter/eventfilter.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"
#include "shell/viewbase/viewproto.h"

int CInterpolateCmd::GetCommandId() { return IDM_EDIT_INTERPOLATE; }

BOOL CInterpolateCmd::Invoke(CSelection* pSel)
{
    // Cancelling Replace goes back to Search; only cancelling Search abandons the command.
    for (;;) {
        if (!EventFilterDialog(g_hwndFrame, FILTER_SEARCH))
            return FALSE;
        // the Replace dialog enables the ranges of the kinds searched for
        for (int i = FINC_NOTE; i <= FINC_WHEEL; i++)
            EventFilterSlots[FILTER_REPLACE].awInclude[i] = EventFilterSlots[FILTER_SEARCH].awInclude[i];
        if (EventFilterDialog(g_hwndFrame, FILTER_REPLACE))
            break;
    }
    QelNotifyHook("(EditInterpolate 1)");
    return Do(pSel);
}

QelValue CInterpolateCmd::InvokeFromScript(CSelection* pSel, int, QelItem**, QelContext*)
{
    Do(pSel);
    return g_qvNil;
}

BOOL CInterpolateCmd::Apply(CSelection* pWork)
{
    if (!pWork->ForEachEvent(this))
        return FALSE;
    NotifyViews(NULL, HINT_TRACKEVENTS, -1);
    return TRUE;
}

int CInterpolateCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    CEVENT e = pClip->GETAT(nIndex);
    // Events that fail the search stay untouched and the walk goes on.
    if (!EventPassesFilter(FILTER_SEARCH, &e))
        return VISIT_NEXT;
    InterpolateEventValues(&e, EventFilterSlots[FILTER_SEARCH], EventFilterSlots[FILTER_REPLACE]);
    return pClip->SETAT(nIndex, e) ? VISIT_NEXT : VISIT_STOP;
}

// v from smin..smax onto rmin..rmax, in the 32-bit arithmetic of the words as stored
static int Map(int v, WORD smin, WORD smax, WORD rmin, WORD rmax)
{
    // A single-value search range would divide by zero below, so it yields rmin. Otherwise 64 from
    // 0..127 onto 0..100 gives 6400 / 127 = 50, and a replace range with rmin above rmax inverts
    // the values.
    if (smin == smax || rmin == rmax)
        return rmin;
    LONG l = (LONG)rmin + ((LONG)(v - (LONG)smin) * ((LONG)rmax - (LONG)rmin)) / ((LONG)smax - (LONG)smin);
    return (WORD)l;
}

static int MapRange(int v, const EventFilter& s, const EventFilter& r, int k, int nMax)
{
    // Map returns its result as a WORD, so a negative one comes back large: 5 from 10..20 onto
    // 0..100 gives -50, read as 65486, and is held to 0 rather than nMax.
    int n = Map(v, s.aRange[k].wMin, s.aRange[k].wMax, r.aRange[k].wMin, r.aRange[k].wMax);
    // a value the search let through from outside its range may map past the field
    if (n > nMax && n >= 0x8000)
        return 0;
    return n > nMax ? nMax : n;
}

static int MapKey(int nKey, const EventFilter& s, const EventFilter& r, int k)
{
    // The top bit of the low replace key marks a note name without an octave: with 7 in the low
    // bits, key 61 becomes 60 + 7 = 67. Results above 127 drop by whole octaves, so the note name
    // survives: 131 becomes 119.
    BYTE bMin = LOBYTE(r.aRange[k].wMin);
    int n;
    if (bMin & 0x80)
        n = (nKey / 12) * 12 + (bMin & 0x7F);       // the note keeps its octave
    else
        n = Map(nKey, LOBYTE(s.aRange[k].wMin), LOBYTE(s.aRange[k].wMax), bMin, LOBYTE(r.aRange[k].wMax));
    while (n > 127) n -= 12;
    return n < 0 ? 0 : n;
}

void InterpolateEventValues(CEVENT* e, const EventFilter& s, const EventFilter& r)
{
    switch (e->GETKIND()) {
    case EVK_NOTE: {
        int nVel = e->m_bData2 & 0x7F;
        e->SETKEY(MapKey(e->GETKEY(), s, r, FRNG_NOTEKEY));
        // Only a replacement by one single key carries its own spelling, held in the high byte of
        // wMin.
        if (LOBYTE(r.aRange[FRNG_NOTEKEY].wMin) == LOBYTE(r.aRange[FRNG_NOTEKEY].wMax))
            e->SETENHARMONICSPELLING(HIBYTE(r.aRange[FRNG_NOTEKEY].wMin));
        e->SETVELOCITY(MapRange(nVel, s, r, FRNG_VELOCITY, 127));
        e->SETDURATION(MapRange(e->GETDURATION(), s, r, FRNG_DURATION, 65535));
        break;
    }
    case EVK_KEYAFT:
        e->SETKEY(MapKey(e->GETKEY(), s, r, FRNG_AFTKEY));
        e->m_bData2 = (BYTE)MapRange(e->m_bData2 & 0x7F, s, r, FRNG_AFTPRESSURE, 127);
        break;
    case EVK_CONTROL:
        e->m_bData1 = (BYTE)MapRange(e->m_bData1, s, r, FRNG_CTRLNUMBER, 127);
        e->m_bData2 = (BYTE)MapRange(e->m_bData2, s, r, FRNG_CTRLVALUE, 127);
        break;
    case EVK_PATCH:
        e->SETPATCH(MapRange(e->GETPATCH(), s, r, FRNG_PATCH, 127));
        // The filter's bank range counts one higher than the event's bank, hence the shift up
        // before mapping and down after.
        e->SETBANK(MapRange(e->GETBANK() + 1, s, r, FRNG_BANK, 16834) - 1);
        break;
    case EVK_CHANAFT:
        e->m_bData1 = (BYTE)MapRange(e->m_bData1, s, r, FRNG_CHANPRESSURE, 127);
        break;
    case EVK_WHEEL:
        e->SETWHEEL(MapRange(e->GETWHEEL(), s, r, FRNG_WHEEL, 16383));
        break;
    case EVK_AUDIO:
        e->SETAUDEVENTVEL(MapRange(e->GETAUDEVENTVEL(), s, r, FRNG_VELOCITY, 127));
        // Audio events skip the channel mapping below.
        return;
    default:
        return;
    }
    e->SETCHANNEL(MapRange(e->GETCHANNEL(), s, r, FRNG_CHANNEL, 15));
}
