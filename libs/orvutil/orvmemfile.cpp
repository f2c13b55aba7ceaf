// CMEMFILE: a file in the caller's global memory block (a malloc'd block natively).
#include "orvutil.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Serves reads, writes and seeks from a memory block that the caller hands to OPEN and takes back
// from CLOSE. The block stays locked while open; only Grow unlocks it, to resize it, and that may
// change both its address and its handle, so the caller must go on with the handle CLOSE returns.
// m_cbLength is the file's length and m_cbAlloc the block's size, while m_nPos may lie beyond the
// length after a SEEK. A failed growth stops later writes.
static const uint64_t kMaxLen = 0x7FFFFFFF;

#ifdef _WIN32
static BYTE* BlockLock(HGLOBAL h) { return (BYTE*)GlobalLock(h); }
static void BlockUnlock(HGLOBAL h) { GlobalUnlock(h); }
static DWORD BlockSize(HGLOBAL h, DWORD /*cbGiven*/) { return (DWORD)GlobalSize(h); }
static HGLOBAL BlockRealloc(HGLOBAL h, DWORD cb) { return GlobalReAlloc(h, cb, GMEM_MOVEABLE); }
#else
// natively the block is its own address
static BYTE* BlockLock(HGLOBAL h) { return (BYTE*)h; }
static void BlockUnlock(HGLOBAL) {}
// A malloc'd block cannot be asked for its size, so the caller's figure is used and must not
// exceed the real one.
static DWORD BlockSize(HGLOBAL, DWORD cbGiven) { return cbGiven; }
static HGLOBAL BlockRealloc(HGLOBAL h, DWORD cb) { return realloc(h, cb); }
#endif

CMEMFILE::CMEMFILE(UINT cbGrowBy)
    : m_hBlock(NULL), m_pData(NULL), m_cbAlloc(0), m_cbLength(0), m_nPos(0),
      m_cbGrowBy(cbGrowBy ? cbGrowBy : 1), m_bFailed(FALSE)
{
}

CMEMFILE::~CMEMFILE()
{
    // Unlocks the block without freeing it, as it belongs to the caller. A handle changed by
    // growth is not reported this way.
    CLOSE(NULL, NULL);
}

BOOL CMEMFILE::OPEN(HGLOBAL hBlock, DWORD cbSize)
{
    if (m_hBlock || !hBlock) return FALSE;
    BYTE* p = BlockLock(hBlock);
    if (!p) return FALSE;
    m_hBlock = hBlock;
    m_pData = p;
    m_cbAlloc = BlockSize(hBlock, cbSize);
    // The block may be larger than cbSize; the excess is room for writes, not part of the file.
    m_cbLength = cbSize < m_cbAlloc ? cbSize : m_cbAlloc;
    if (m_cbLength > kMaxLen) m_cbLength = (DWORD)kMaxLen;
    m_nPos = 0;
    m_bFailed = FALSE;
    return TRUE;
}

BOOL CMEMFILE::CLOSE(HGLOBAL* phBlock, DWORD* pcbLength)
{
    if (!m_hBlock) {
        if (phBlock) *phBlock = NULL;
        if (pcbLength) *pcbLength = 0;
        return FALSE;
    }
    BlockUnlock(m_hBlock);
    if (phBlock) *phBlock = m_hBlock;
    if (pcbLength) *pcbLength = m_cbLength;
    m_hBlock = NULL;
    m_pData = NULL;
    m_cbAlloc = m_cbLength = m_nPos = 0;
    return TRUE;
}

BOOL CMEMFILE::ISOPEN() const
{
    return m_hBlock != NULL;
}

// The block holds at least cbNeeded bytes afterwards, grown in steps of m_cbGrowBy.
BOOL CMEMFILE::Grow(DWORD cbNeeded)
{
    if (cbNeeded <= m_cbAlloc) return TRUE;
    // For 1500 bytes and a step of 1024 the sum is 2523; taking off 2523 % 1024 = 475 leaves 2048.
    uint64_t cb = (uint64_t)cbNeeded + m_cbGrowBy - 1;
    cb -= cb % m_cbGrowBy;
    if (cb > kMaxLen) cb = kMaxLen;
    BlockUnlock(m_hBlock);
    HGLOBAL hNew = BlockRealloc(m_hBlock, (DWORD)cb);
    if (hNew) m_hBlock = hNew;      // a failed reallocation leaves the old block as it was
    // Locked again whether or not the resize worked, because m_pData must match the block as it
    // now is.
    BYTE* p = BlockLock(m_hBlock);
    if (!p) {
        // cannot happen for a block that was locked before; stay closed rather than crash
        m_pData = NULL;
        m_cbAlloc = 0;
        return FALSE;
    }
    m_pData = p;
    if (!hNew) return FALSE;
    m_cbAlloc = (DWORD)cb;
#ifdef _WIN32
    // The system may round the size up, and the extra bytes save a later reallocation.
    m_cbAlloc = (DWORD)GlobalSize(m_hBlock);
#endif
    return TRUE;
}

DWORD CMEMFILE::READ(void* pBuf, DWORD cb)
{
    // The position check also keeps the unsigned subtraction below from wrapping when SEEK has
    // gone past the end.
    if (!m_hBlock || !m_pData || !pBuf || m_nPos >= m_cbLength) return 0;
    DWORD n = m_cbLength - m_nPos;
    if (cb < n) n = cb;
    memcpy(pBuf, m_pData + m_nPos, n);
    m_nPos += n;
    return n;
}

DWORD CMEMFILE::WRITE(const void* pBuf, DWORD cb)
{
    if (!m_hBlock || m_bFailed || !pBuf) return 0;
    if (cb == 0) return 0;
    uint64_t end = (uint64_t)m_nPos + cb;
    if (end > kMaxLen) {
        end = kMaxLen;
        cb = (DWORD)(end - m_nPos);
    }
    // With 100 bytes allocated, position 90 and 30 to write, a failed growth leaves room for 10;
    // those are written and counted, and m_bFailed refuses later writes.
    if (!Grow((DWORD)end)) {
        // write what still fits in the block as it is
        cb = m_cbAlloc > m_nPos ? m_cbAlloc - m_nPos : 0;
        end = (uint64_t)m_nPos + cb;
        m_bFailed = TRUE;
        if (!m_pData || cb == 0) return 0;
    }
    // The gap may hold old contents of the block, which would otherwise become part of the file.
    if (m_nPos > m_cbLength) memset(m_pData + m_cbLength, 0, m_nPos - m_cbLength);  // a gap left by SEEK
    memcpy(m_pData + m_nPos, pBuf, cb);
    m_nPos = (DWORD)end;
    // Overwriting in the middle does not shorten the file.
    if (m_nPos > m_cbLength) m_cbLength = m_nPos;
    return cb;
}

LONG CMEMFILE::SEEK(LONG lOffset, int nFrom)
{
    if (!m_hBlock) return -1;
    int64_t base;
    switch (nFrom) {
    case begin:   base = 0; break;
    case current: base = m_nPos; break;
    case end:     base = m_cbLength; break;
    default:      return -1;
    }
    int64_t t = base + lOffset;
    if (t < 0 || t > (int64_t)kMaxLen) return -1;
    // A position past the end is accepted without allocating; the block grows only when something
    // is written there.
    m_nPos = (DWORD)t;
    return (LONG)t;
}

LONG CMEMFILE::GETPOSITION() const
{
    return m_hBlock ? (LONG)m_nPos : 0;
}

LONG CMEMFILE::GETLENGTH() const
{
    return m_hBlock ? (LONG)m_cbLength : 0;
}

BOOL CMEMFILE::FLUSH()
{
    return m_hBlock != NULL && !m_bFailed;
}
