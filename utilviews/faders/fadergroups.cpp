// The link groups and their proportional moves.
#include "utilviews/faders/fadergroups.h"
#include <stdlib.h>
#include <utility>

namespace {

// Links faders so that moving one moves the others in proportion. A member's nMin to nMax is its
// part of a common travel: halfway along the mover's range puts a follower halfway along its own,
// and a range with nMin above nMax runs backwards. Joining, leaving and a Shift-drag rework these
// ranges around the current values and stretch an end to 0 or 127. Members stay in joining order,
// because ties go to the earliest and the newest serves as reference. Only the current control
// drives its group.
struct Group {
    CFaderControl* ap[FADER_COUNT];
    int n;
};
Group s_aGroups[FADER_GROUPS];
CFaderControl* s_pCurrent;

void Leave(CFaderControl* c)
{
    if (c->nGroup < 0 || c->nGroup >= FADER_GROUPS)
        return;
    Group& g = s_aGroups[c->nGroup];
    for (int i = 0; i < g.n; i++)
        if (g.ap[i] == c) {
            // Closes the gap by shifting, not by moving the last member in, to keep the joining
            // order.
            for (int j = i + 1; j < g.n; j++)
                g.ap[j - 1] = g.ap[j];
            g.n--;
            break;
        }
    if (s_pCurrent == c)
        s_pCurrent = NULL;
}

} // namespace

void ResetFaderGroups()
{
    // The controls keep their nGroup, so a group number alone does not prove membership
    // afterwards; SetFaderGroup looks in the list for that reason.
    for (Group& g : s_aGroups)
        g.n = 0;
    s_pCurrent = NULL;
}

namespace {

bool Ascends(const CFaderControl* m) { return m->nMin < m->nMax; }

// the member whose range end is nearest its limit decides; on a tie the one
// that joined first. NULL when no member has a range.
CFaderControl* DecidingMember(const Group& g, bool bMax)
{
    CFaderControl* d = NULL;
    int nBest = 0;
    for (int i = 0; i < g.n; i++) {
        CFaderControl* m = g.ap[i];
        if (m->nMin == m->nMax)
            continue;
        // The distance of the chosen end from its limit, which depends on the direction. For the
        // maximum, 0 to 100 gives 27 and 20 to 120 gives 7, so the second decides.
        int n = bMax ? (Ascends(m) ? 127 - m->nMax : m->nMax) : (Ascends(m) ? m->nMin : 127 - m->nMin);
        if (n > 128)
            continue;
        if (!d || n < nBest) {
            d = m;
            nBest = n;
        }
    }
    return d;
}

void RecalcFaderRange(const Group& g)
{
    CFaderControl* d = DecidingMember(g, false);
    if (!d)
        return;
    d->nMin = (short)(Ascends(d) ? 0 : 127);
    // The divisor below would be zero.
    if (d->nValue == d->nMax)
        return;
    for (int i = 0; i < g.n; i++) {
        CFaderControl* m = g.ap[i];
        // Keeps nMax and moves nMin so that the values still sit at one fraction. If the deciding
        // 20 to 120 at 70 becomes 0 to 120, a member 30 to 100 at 65 gets 100 - 120 * 35 / 50 =
        // 16, and both stand at about 0.58.
        m->nMin = (short)(m->nMax + (d->nMin - d->nMax) * (m->nMax - m->nValue) / (d->nMax - d->nValue));
    }
}

void RecalcFaderRangeMax(const Group& g)
{
    CFaderControl* d = DecidingMember(g, true);
    if (!d)
        return;
    d->nMax = (short)(Ascends(d) ? 127 : 0);
    if (d->nValue == d->nMin)
        return;
    for (int i = 0; i < g.n; i++) {
        CFaderControl* m = g.ap[i];
        // The mirror case with nMin kept: if the deciding 0 to 100 at 50 becomes 0 to 127, a
        // member 0 to 80 at 40 gets 127 * 40 / 50 = 101.
        m->nMax = (short)(m->nMin + (d->nMax - d->nMin) * (m->nValue - m->nMin) / (d->nValue - d->nMin));
    }
}

} // namespace

void SetFaderGroup(CFaderControl* c, int g, BOOL bRescale)
{
    if (g < -1 || g >= FADER_GROUPS)
        g = -1;
    if (g == c->nGroup) {
        if (g < 0)
            return;
        for (int i = 0; i < s_aGroups[g].n; i++)
            if (s_aGroups[g].ap[i] == c)
                return;     // already a member
    }
    int nOld = c->nGroup;
    int nOldMin = c->nMin, nOldMax = c->nMax;
    Leave(c);
    c->nGroup = -1;
    if (bRescale && nOld >= 0 && nOld < FADER_GROUPS) {
        Group& og = s_aGroups[nOld];
        c->nMin = 0;
        c->nMax = 127;
        if (og.n > 0) {
            // A leaver that touched a limit may have been the one that let the group reach it, so
            // the others are stretched to take its place.
            if (nOldMin == 0 || nOldMin == 127)
                RecalcFaderRange(og);
            if (nOldMax == 0 || nOldMax == 127)
                RecalcFaderRangeMax(og);
            bool bAny = false;
            for (int i = 0; i < og.n; i++)
                bAny |= Ascends(og.ap[i]);
            // If no remaining range ascends, both ends are swapped in all of them, which turns the
            // direction round but keeps their proportions.
            if (!bAny)
                for (int i = 0; i < og.n; i++)
                    std::swap(og.ap[i]->nMin, og.ap[i]->nMax);
        }
    }
    c->nGroup = (short)g;
    if (g < 0 || s_aGroups[g].n >= FADER_COUNT)
        return;
    Group& ng = s_aGroups[g];
    if (bRescale) {
        if (ng.n == 0) {
            c->nMin = 0;
            c->nMax = 127;
        } else {
            const CFaderControl* o = ng.ap[ng.n - 1];     // the newest other member
            c->nMin = 0;
            // Puts the newcomer at the fraction where the reference stands: with 0 to 100 at 50, a
            // value of 30 gives 0 to 60. A reference at its own minimum would divide by zero, so
            // the full range is used.
            c->nMax = (short)(o->nValue == o->nMin ? 127 : (o->nMax - o->nMin) * c->nValue / (o->nValue - o->nMin));
        }
    }
    ng.ap[ng.n++] = c;
    // The newcomer's maximum may be far above 127. Its distance is then negative, so it decides
    // and is pulled back: 100 joining 0 to 127 at 10 gets 1270, then 127, and the other range
    // shrinks to 0 to 12.
    if (bRescale && ng.n > 1)
        RecalcFaderRangeMax(ng);
}

void SetFaderGroupCurrent(CFaderControl* c)
{
    if (c->bActive && c->nGroup >= 0)
        s_pCurrent = c;
}

void ClearFaderGroupCurrent() { s_pCurrent = NULL; }
BOOL IsFaderGroupCurrent(const CFaderControl* c) { return c && s_pCurrent == c; }

void MoveFaderGroupOf(CFaderControl* c, int a, BOOL bSend)
{
    if (s_pCurrent != c || c->nGroup < 0)
        return;
    const Group& g = s_aGroups[c->nGroup];
    int dmin = c->nMin, dmax = c->nMax;
    for (int i = 0; i < g.n; i++) {
        CFaderControl* m = g.ap[i];
        if (m == c || !m->bActive)
            continue;
        // With the mover at 64 of 0 to 127, a follower with 20 to 100 goes to 20 + 80 * 64 / 127 =
        // 60. An empty range on either side gives the follower's nMin.
        int v = dmax == dmin || m->nMin == m->nMax ? m->nMin
              : m->nMin + (m->nMax - m->nMin) * (a - dmin) / (dmax - dmin);
        v = v < 0 ? 0 : v > 127 ? 127 : v;
        if (v != m->nValue)
            m->SetFaderValue(v, TRUE, FALSE, bSend);    // followers drive nobody
    }
}

int GetFaderGroupMembers(int gi, CFaderControl** ap, int nMax)
{
    if (gi < 0 || gi >= FADER_GROUPS)
        return 0;
    const Group& g = s_aGroups[gi];
    int n = 0;
    // A null array asks for the count alone.
    if (!ap)
        return g.n;
    for (int i = 0; i < g.n && n < nMax; i++)
        ap[n++] = g.ap[i];
    return n;
}

// ---- Shift-drag: the user sets a member's level against the rest of its group

namespace {
CFaderControl* s_pReranged;
short s_nSavedMin, s_nSavedMax;
}

void BeginFaderShiftDrag(CFaderControl* c)
{
    // Only a member with company has its range saved; the full range set below lets the drag reach
    // each value.
    s_pReranged = NULL;
    if (c->nGroup >= 0 && s_aGroups[c->nGroup].n > 1) {
        s_pReranged = c;
        s_nSavedMin = c->nMin;
        s_nSavedMax = c->nMax;
    }
    c->nMin = 0;
    c->nMax = 127;
}

BOOL EndFaderShiftDrag(CFaderControl* c)
{
    if (s_pReranged != c || c->nGroup < 0) {
        s_pReranged = NULL;
        return FALSE;
    }
    s_pReranged = NULL;
    const Group& g = s_aGroups[c->nGroup];
    const CFaderControl* o = NULL;
    for (int i = g.n - 1; i >= 0 && !o; i--)
        if (g.ap[i] != c)
            o = g.ap[i];
    if (!o) {
        c->nMin = 0;
        c->nMax = 127;
        return TRUE;
    }
    int v = c->nValue, smin = s_nSavedMin, smax = s_nSavedMax;
    // Recomputes the end farther from the reference's relative position, so the divisor is the
    // larger distance. With the reference 0 to 100 at 25, a saved 0 to 120 and v = 60, nMin
    // becomes 120 - 60 * 100 / 75 = 40, and 60 is then a quarter of the way up.
    if (abs(o->nValue - o->nMin) < abs(o->nValue - o->nMax)) {
        int nMin = o->nValue == o->nMax ? smin : (v - smax) * (o->nMax - o->nMin) / (o->nMax - o->nValue) + smax;
        c->nMin = (short)nMin;
        c->nMax = (short)smax;
        RecalcFaderRange(g);
    } else {
        int nMax = o->nMin == o->nValue ? smax : (v - smin) * (o->nMax - o->nMin) / (o->nValue - o->nMin) + smin;
        c->nMin = (short)smin;
        c->nMax = (short)nMax;
        RecalcFaderRangeMax(g);
    }
    return TRUE;
}

void CancelFaderShiftDrag()
{
    // Restores the range only; the value reached during the drag is left as it is.
    if (s_pReranged) {
        s_pReranged->nMin = s_nSavedMin;
        s_pReranged->nMax = s_nSavedMax;
    }
    s_pReranged = NULL;
}
