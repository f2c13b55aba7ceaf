// Growable buffers of fixed-size elements, and the lock count.
#include "orvutil.h"
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Keeps a bounded lock count and an untyped array of equal-sized elements in one malloc'd block.
// COPY, SETLENGTH and INSERT get their room from Reserve, which enlarges the block but leaves the
// count alone, so the count never exceeds the allocation. Elements are moved as raw bytes, with no
// constructors or destructors run. An address from ELEMENTAT holds only until the buffer next
// grows or is emptied.
BOOL CLOCKABLEOBJECT::LOCK()
{
    if (m_nLocks >= (UINT)MAXLOCKS) return FALSE;
    m_nLocks++;
    return TRUE;
}

BOOL CLOCKABLEOBJECT::UNLOCK()
{
    // A release without a matching lock is refused; the unsigned count would otherwise wrap from 0
    // to its maximum.
    if (m_nLocks == 0) return FALSE;
    m_nLocks--;
    return TRUE;
}

CGROWBUF::CGROWBUF(UINT cbElement, UINT nGrowBy, UINT nInitAlloc)
    : m_pBase(NULL), m_nCount(0), m_nAlloc(0),
      m_cbElement(cbElement ? cbElement : 1), m_nGrowBy(nGrowBy ? nGrowBy : 1)
{
    // A failed first allocation goes unreported here; the next call that needs room tries again.
    if (nInitAlloc && nInitAlloc <= (UINT)INT_MAX) Reserve((int)nInitAlloc);
}

CGROWBUF::~CGROWBUF()
{
    free(m_pBase);
}

// Room for n elements, rounded up to the growth step; the count is not changed.
BOOL CGROWBUF::Reserve(int n)
{
    if (n < 0) return FALSE;
    if (n <= m_nAlloc) return TRUE;
    // The sum is 64-bit so that it cannot overflow near INT_MAX. With n = 20 and a step of 16 it
    // is 35, and taking off 35 % 16 = 3 leaves 32.
    uint64_t nNew = (uint64_t)n + m_nGrowBy - 1;
    nNew -= nNew % m_nGrowBy;
    if (nNew > (uint64_t)INT_MAX) nNew = (uint64_t)INT_MAX;
    uint64_t cb = nNew * m_cbElement;
    if (cb > (uint64_t)SIZE_MAX / 2) return FALSE;
    // The result goes to p first: when realloc fails, the old block is still valid and m_pBase
    // must keep pointing to it.
    BYTE* p = (BYTE*)realloc(m_pBase, (size_t)cb);
    if (!p) return FALSE;
    m_pBase = p;
    m_nAlloc = (int)nNew;
    return TRUE;
}

BOOL CGROWBUF::COPY(const CGROWBUF& src)
{
    if (&src == this) return TRUE;
    if (src.m_cbElement != m_cbElement) return FALSE;
    if (!Reserve(src.m_nCount)) return FALSE;
    if (src.m_nCount) memcpy(m_pBase, src.m_pBase, (size_t)src.m_nCount * m_cbElement);
    m_nCount = src.m_nCount;
    return TRUE;
}

BOOL CGROWBUF::SETLENGTH(int n)
{
    if (n < 0) return FALSE;
    if (n > m_nCount) {
        if (!Reserve(n)) return FALSE;
        // Only the added elements are cleared. Shrinking keeps the block, so growing again clears
        // whatever the cut elements left there.
        memset(m_pBase + (size_t)m_nCount * m_cbElement, 0, (size_t)(n - m_nCount) * m_cbElement);
    }
    m_nCount = n;
    return TRUE;
}

BOOL CGROWBUF::INSERT(int i, int n, const void* pSrc)
{
    if (i < 0 || i > m_nCount || n < 0) return FALSE;
    if (n == 0) return TRUE;
    if (n > INT_MAX - m_nCount) return FALSE;
    size_t cbIns = (size_t)n * m_cbElement;
    // pSrc may point into this buffer, which Reserve and the move below change
    const BYTE* pb = (const BYTE*)pSrc;
    BYTE* pCopy = NULL;
    // The overlap test covers the whole allocation, not just the counted elements.
    if (pb && m_pBase && pb < m_pBase + (size_t)m_nAlloc * m_cbElement && pb + cbIns > m_pBase) {
        pCopy = (BYTE*)malloc(cbIns);
        if (!pCopy) return FALSE;
        memcpy(pCopy, pb, cbIns);
        pb = pCopy;
    }
    if (!Reserve(m_nCount + n)) { free(pCopy); return FALSE; }
    BYTE* pAt = m_pBase + (size_t)i * m_cbElement;
    // Opens the gap by shifting the tail: with 5 elements, i = 2 and n = 3, elements 2 to 4 move
    // to 5 to 7.
    memmove(pAt + cbIns, pAt, (size_t)(m_nCount - i) * m_cbElement);
    if (pb) memcpy(pAt, pb, cbIns);
    else memset(pAt, 0, cbIns);
    free(pCopy);
    m_nCount += n;
    return TRUE;
}

BOOL CGROWBUF::REMOVEAT(int i, int n)
{
    if (i < 0 || i >= m_nCount || n < 0) return FALSE;
    // A run past the end is cut short: with 5 elements, i = 3 and n = 10 removes 2.
    if (n > m_nCount - i) n = m_nCount - i;
    BYTE* pAt = m_pBase + (size_t)i * m_cbElement;
    memmove(pAt, pAt + (size_t)n * m_cbElement, (size_t)(m_nCount - i - n) * m_cbElement);
    m_nCount -= n;
    return TRUE;
}

void CGROWBUF::REMOVEALL()
{
    free(m_pBase);
    m_pBase = NULL;
    m_nCount = m_nAlloc = 0;
}

void* CGROWBUF::ELEMENTAT(int i) const
{
    if (i < 0 || i >= m_nCount) return NULL;
    return m_pBase + (size_t)i * m_cbElement;
}
