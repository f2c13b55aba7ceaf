// CRANGESET: disjoint, sorted, non-touching half-open ranges.
#include "orvutil.h"
#include <stdint.h>

static const int64_t kMaxLong = 0x7FFFFFFF;

RANGE CRANGESET::GETAT(int i) const
{
    const RANGE* p = (const RANGE*)ELEMENTAT(i);
    return p ? *p : RANGE{0, 0};
}

int CRANGESET::INDEXWITHFROMLE(LONG t) const
{
    const RANGE* p = GETDATA();
    int lo = 0, hi = m_nCount;          // answer: the last index with from <= t
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (p[mid].lFrom <= t) lo = mid + 1;
        else hi = mid;
    }
    return lo - 1;
}

BOOL CRANGESET::CONTAINS(LONG t) const
{
    int i = INDEXWITHFROMLE(t);
    return i >= 0 && t < GETDATA()[i].lThru;
}

BOOL CRANGESET::INCLUDE(LONG lFrom, LONG lThru)
{
    if (lThru <= lFrom) return TRUE;
    RANGE* p = (RANGE*)m_pBase;
    // first range that touches or follows lFrom, last that touches or precedes lThru
    int first = INDEXWITHFROMLE(lFrom);
    if (first < 0 || p[first].lThru < lFrom) first++;
    int last = INDEXWITHFROMLE(lThru);
    if (last < first) {
        RANGE r = { lFrom, lThru };
        return INSERT(first, 1, &r);
    }
    if (p[first].lFrom < lFrom) lFrom = p[first].lFrom;
    if (p[last].lThru > lThru) lThru = p[last].lThru;
    p[first].lFrom = lFrom;
    p[first].lThru = lThru;
    if (last > first) REMOVEAT(first + 1, last - first);
    return TRUE;
}

BOOL CRANGESET::EXCLUDE(LONG lFrom, LONG lThru)
{
    if (lThru <= lFrom) return TRUE;
    RANGE* p = (RANGE*)m_pBase;
    int i = INDEXWITHFROMLE(lFrom);
    if (i >= 0 && p[i].lThru > lThru && p[i].lFrom < lFrom) {
        // one range holds the whole hole: split it
        RANGE r = { lThru, p[i].lThru };
        if (!INSERT(i + 1, 1, &r)) return FALSE;
        ((RANGE*)m_pBase)[i].lThru = lFrom;
        return TRUE;
    }
    if (i >= 0 && p[i].lThru > lFrom) {
        if (p[i].lFrom < lFrom) {
            p[i].lThru = lFrom;          // keep its head
            i++;
        }
    } else {
        i++;
    }
    // ranges from i on start at or after lFrom: drop those inside, cut the last one's head
    int j = i;
    while (j < m_nCount && p[j].lThru <= lThru) j++;
    if (j < m_nCount && p[j].lFrom < lThru) p[j].lFrom = lThru;
    if (j > i) REMOVEAT(i, j - i);
    return TRUE;
}

BOOL CRANGESET::SLIDEINS(LONG t, LONG amount)
{
    if (amount <= 0) return TRUE;
    int i = INDEXWITHFROMLE(t);
    RANGE* p = (RANGE*)m_pBase;
    if (i >= 0 && p[i].lFrom < t && p[i].lThru > t) {
        RANGE r = { t, p[i].lThru };
        if (!INSERT(i + 1, 1, &r)) return FALSE;
        p = (RANGE*)m_pBase;
        p[i].lThru = t;
    }
    // move every range starting at or after t; ranges pushed against the maximum collapse
    int nOut = 0;
    for (int k = 0; k < m_nCount; k++) {
        RANGE r = p[k];
        if (r.lFrom >= t) {
            int64_t f = (int64_t)r.lFrom + amount, h = (int64_t)r.lThru + amount;
            r.lFrom = (LONG)(f > kMaxLong ? kMaxLong : f);
            r.lThru = (LONG)(h > kMaxLong ? kMaxLong : h);
            if (r.lThru <= r.lFrom) continue;
        }
        p[nOut++] = r;
    }
    m_nCount = nOut;
    return TRUE;
}

// Where x goes when [t, t + amount) is closed.
static LONG SlideDelValue(LONG x, LONG t, int64_t tEnd, LONG amount)
{
    if (x < t) return x;
    if ((int64_t)x < tEnd) return t;
    return (LONG)((int64_t)x - amount);
}

BOOL CRANGESET::SLIDEDEL(LONG t, LONG amount)
{
    if (amount <= 0) return TRUE;
    int64_t tEnd = (int64_t)t + amount;
    RANGE* p = (RANGE*)m_pBase;
    int nOut = 0;
    for (int k = 0; k < m_nCount; k++) {
        RANGE r = { SlideDelValue(p[k].lFrom, t, tEnd, amount), SlideDelValue(p[k].lThru, t, tEnd, amount) };
        if (r.lThru <= r.lFrom) continue;                  // wholly inside the closed span
        if (nOut > 0 && p[nOut - 1].lThru >= r.lFrom) {    // the two sides of the span meet
            p[nOut - 1].lThru = r.lThru;
            continue;
        }
        p[nOut++] = r;
    }
    m_nCount = nOut;
    return TRUE;
}
