// The stock fades: gain curves on a full scale of 10000.
#include "audintern.h"

enum { FADE_SCALE = 10000, FADE_STEPS = 8 };

// the exponential rise (10^(2x) - 1) / 99 at x = 0, 1/8 .. 1; the inverse one
// is its mirror, 1 - e(1 - x), rising fast and levelling out
static const LONG s_alExp[FADE_STEPS + 1] = { 0, 79, 218, 467, 909, 1695, 3093, 5579, 10000 };

struct STOCKFADES {
    AUDFADEPARAMS aLouder[2], aQuieter[2], aLinIn[2], aLinOut[2];
    AUDFADEPARAMS aExpIn[FADE_STEPS + 1], aExpOut[FADE_STEPS + 1];
    AUDFADEPARAMS aInvIn[FADE_STEPS + 1], aInvOut[FADE_STEPS + 1];
};

static void Curve(AUDFADEPARAMS* p, LONG (*pfnAt)(int i))
{
    for (int i = 0; i < FADE_STEPS; i++) p[i] = AUDFADEPARAMS{ 1, pfnAt(i), pfnAt(i + 1), FADE_SCALE };
    p[FADE_STEPS] = AUDFADEPARAMS{ 0, 0, 0, 0 };
}

static const STOCKFADES& Fades()
{
    static const STOCKFADES s = [] {
        STOCKFADES f;
        const AUDFADEPARAMS end = { 0, 0, 0, 0 };
        // 3 dB is a gain of the square root of 2, either way
        f.aLouder[0] = AUDFADEPARAMS{ 1, 14142, 14142, FADE_SCALE };
        f.aQuieter[0] = AUDFADEPARAMS{ 1, 7071, 7071, FADE_SCALE };
        f.aLinIn[0] = AUDFADEPARAMS{ 1, 0, FADE_SCALE, FADE_SCALE };
        f.aLinOut[0] = AUDFADEPARAMS{ 1, FADE_SCALE, 0, FADE_SCALE };
        f.aLouder[1] = f.aQuieter[1] = f.aLinIn[1] = f.aLinOut[1] = end;
        Curve(f.aExpIn, [](int i) { return s_alExp[i]; });
        Curve(f.aExpOut, [](int i) { return s_alExp[FADE_STEPS - i]; });
        Curve(f.aInvIn, [](int i) { return FADE_SCALE - s_alExp[FADE_STEPS - i]; });
        Curve(f.aInvOut, [](int i) { return FADE_SCALE - s_alExp[i]; });
        return f;
    }();
    return s;
}

const AUDFADEPARAMS* AUDGETSTOCKFADE(int nFade)
{
    const STOCKFADES& f = Fades();
    switch (nFade) {
    case AUDFADE_LOUDER3DB: return f.aLouder;
    case AUDFADE_QUIETER3DB: return f.aQuieter;
    case AUDFADE_LINEARIN: return f.aLinIn;
    case AUDFADE_LINEAROUT: return f.aLinOut;
    case AUDFADE_EXPIN: return f.aExpIn;
    case AUDFADE_EXPOUT: return f.aExpOut;
    case AUDFADE_INVEXPIN: return f.aInvIn;
    case AUDFADE_INVEXPOUT: return f.aInvOut;
    }
    return NULL;
}
