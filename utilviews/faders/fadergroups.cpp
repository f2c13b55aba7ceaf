// The link groups and their proportional moves.
#include "utilviews/faders/fadergroups.h"

namespace {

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
    for (Group& g : s_aGroups)
        g.n = 0;
    s_pCurrent = NULL;
}

void SetFaderGroup(CFaderControl* c, int g)
{
    if (g < -1 || g >= FADER_GROUPS)
        g = -1;
    Leave(c);
    c->nGroup = (short)g;
    if (g >= 0 && s_aGroups[g].n < FADER_COUNT)
        s_aGroups[g].ap[s_aGroups[g].n++] = c;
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
    for (int i = 0; i < g.n && n < nMax; i++)
        ap[n++] = g.ap[i];
    return n;
}
