// Disk files: CBUFDISKFILE with its own read-ahead/write-back buffer, and CRAWDISKFILE.
#include "orvutil.h"
#include "orvos.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Reads, writes and positions disk files through the Os calls, with a buffer in CBUFDISKFILE and
// directly in CRAWDISKFILE. Both keep their own position and seek the handle to it before each
// transfer. In the buffered class the position is m_lBufStart plus m_nBufPos, and the buffer holds
// either read-ahead or, when m_bDirty is set, pending writes, but not both. A failed write sets
// m_bFailed, which refuses further writes and makes FLUSH and the closing CLOSE return FALSE; the
// next successful OPEN clears it.
static const int64_t kMaxPos = 0x7FFFFFFF;

// The absolute position a SEEK asks for, or -1 when it is refused.
static LONG SeekTarget(LONG lOffset, int nFrom, LONG lPos, LONG lLength)
{
    int64_t base;
    switch (nFrom) {
    case CFILE::begin:   base = 0; break;
    case CFILE::current: base = lPos; break;
    case CFILE::end:     base = lLength; break;
    default:             return -1;
    }
    // Added in 64 bits, so an offset of 1 from position 0x7FFFFFFF is refused rather than wrapping
    // to a negative LONG.
    int64_t t = base + lOffset;
    return t < 0 || t > kMaxPos ? -1 : (LONG)t;
}

// How many of cb bytes fit before the largest position a LONG holds.
static DWORD RoomBeforeMax(LONG lPos, DWORD cb)
{
    // At position 0x7FFFFFF0 the room is 15, so a request for 100 bytes becomes 15.
    int64_t room = kMaxPos - lPos;
    return (int64_t)cb > room ? (DWORD)room : cb;
}

// ---------------------------------------------------------------------------

CBUFDISKFILE::CBUFDISKFILE(UINT cbBuffer)
    : m_hFile(NULL), m_pBuf(NULL), m_cbBuf(cbBuffer < 16 ? 16 : cbBuffer), m_nBufPos(0),
      m_nBufLen(0), m_bDirty(FALSE), m_lBufStart(0), m_bFailed(FALSE), m_nMode(0)
{
    m_pBuf = (BYTE*)malloc(m_cbBuf);
}

CBUFDISKFILE::~CBUFDISKFILE()
{
    // CLOSE must run before the free, since it may still write pending bytes out of m_pBuf.
    CLOSE();
    free(m_pBuf);
}

BOOL CBUFDISKFILE::OPEN(LPCSTR pszName, UINT nMode)
{
    // This is also where a failed buffer allocation in the constructor shows up.
    if (m_hFile || !m_pBuf) return FALSE;
    m_hFile = OsOpen(pszName, nMode);
    if (!m_hFile) return FALSE;
    m_nMode = nMode;
    m_nBufPos = m_nBufLen = 0;
    m_lBufStart = 0;
    m_bDirty = m_bFailed = FALSE;
    return TRUE;
}

BOOL CBUFDISKFILE::CLOSE()
{
    if (!m_hFile) return TRUE;
    // Pending bytes are written while the handle is still open. A write error from earlier in the
    // session also makes the result FALSE, but the handle is closed either way.
    BOOL bOk = FlushWrite() && !m_bFailed;
    OsClose(m_hFile);
    m_hFile = NULL;
    m_nBufPos = m_nBufLen = 0;
    m_lBufStart = 0;
    m_bDirty = FALSE;
    return bOk;
}

BOOL CBUFDISKFILE::ISOPEN() const
{
    return m_hFile != NULL;
}

BOOL CBUFDISKFILE::FlushWrite()
{
    if (!m_bDirty) return TRUE;
    DWORD cbDone = 0;
    if (OsSeek(m_hFile, m_lBufStart) == m_lBufStart) cbDone = OsWrite(m_hFile, m_pBuf, m_nBufLen);
    BOOL bOk = cbDone == m_nBufLen;
    // The start moves past the whole buffer even when the write failed, so the position stays
    // where the caller's writes left it. The bytes are dropped, not retried.
    m_lBufStart += (LONG)m_nBufLen;
    m_nBufPos = m_nBufLen = 0;
    m_bDirty = FALSE;
    if (!bOk) m_bFailed = TRUE;
    return bOk;
}

// The buffer is emptied at the current position (after writing what it holds).
void CBUFDISKFILE::DropBuffer()
{
    if (m_bDirty) {
        FlushWrite();
    } else {
        // Only the consumed part counts: with start 100, 50 bytes read ahead and 20 of them used,
        // the position becomes 120 and the other 30 are read again if needed.
        m_lBufStart += (LONG)m_nBufPos;
        m_nBufPos = m_nBufLen = 0;
    }
}

DWORD CBUFDISKFILE::READ(void* pBuf, DWORD cb)
{
    if (!m_hFile || !(m_nMode & modeRead) || !pBuf) return 0;
    // Pending writes must reach the file first, so that this read can see them.
    if (m_bDirty) DropBuffer();
    BYTE* pOut = (BYTE*)pBuf;
    DWORD cbDone = 0;
    while (cbDone < cb) {
        UINT nAvail = m_nBufLen - m_nBufPos;
        if (nAvail) {
            DWORD n = cb - cbDone < nAvail ? cb - cbDone : nAvail;
            memcpy(pOut + cbDone, m_pBuf + m_nBufPos, n);
            m_nBufPos += n;
            cbDone += n;
            continue;
        }
        // The buffer is used up here, so this moves its start to the current position, where the
        // next read from disk belongs.
        DropBuffer();
        if (OsSeek(m_hFile, m_lBufStart) != m_lBufStart) break;
        // With a 16-byte buffer, 10 bytes left in it and 100 wanted, the 10 are copied first and
        // the remaining 90 are read straight into the caller's memory.
        if (cb - cbDone >= m_cbBuf) {           // a large read skips the buffer
            DWORD n = OsRead(m_hFile, pOut + cbDone, cb - cbDone);
            m_lBufStart += (LONG)n;
            cbDone += n;
            break;
        }
        m_nBufLen = OsRead(m_hFile, m_pBuf, m_cbBuf);
        // Zero bytes means the end of the file or a read error; the caller just sees a short
        // count.
        if (m_nBufLen == 0) break;
    }
    return cbDone;
}

DWORD CBUFDISKFILE::WRITE(const void* pBuf, DWORD cb)
{
    if (!m_hFile || !(m_nMode & modeWrite) || m_bFailed || !pBuf) return 0;
    if (!m_bDirty) DropBuffer();                // read-ahead data is not written back
    // A request cut here is not treated as a failure; the smaller return value is the only sign of
    // it.
    cb = RoomBeforeMax(m_lBufStart + (LONG)m_nBufPos, cb);
    const BYTE* pIn = (const BYTE*)pBuf;
    if (cb >= m_cbBuf) {                        // a large write skips the buffer
        // Earlier buffered bytes go out first; this also moves m_lBufStart to where the large
        // write begins.
        if (!FlushWrite()) return 0;
        DWORD n = 0;
        if (OsSeek(m_hFile, m_lBufStart) == m_lBufStart) n = OsWrite(m_hFile, pIn, cb);
        m_lBufStart += (LONG)n;
        if (n < cb) m_bFailed = TRUE;
        return n;
    }
    DWORD cbDone = 0;
    while (cbDone < cb) {
        // A full buffer is flushed only when more bytes follow, so one filled exactly stays
        // pending until a later call.
        if (m_nBufLen == m_cbBuf && !FlushWrite()) break;
        UINT nRoom = m_cbBuf - m_nBufLen;
        DWORD n = cb - cbDone < nRoom ? cb - cbDone : nRoom;
        memcpy(m_pBuf + m_nBufLen, pIn + cbDone, n);
        m_nBufLen += n;
        m_nBufPos = m_nBufLen;
        m_bDirty = TRUE;
        cbDone += n;
    }
    // Counts the bytes taken into the buffer, not those on disk; an error in writing them shows up
    // at a later flush.
    return cbDone;
}

LONG CBUFDISKFILE::SEEK(LONG lOffset, int nFrom)
{
    if (!m_hFile) return -1;
    LONG lPos = m_lBufStart + (LONG)m_nBufPos;
    // The length is fetched only for seeks from the end. It includes pending writes, so the end
    // lies after them.
    LONG t = SeekTarget(lOffset, nFrom, lPos, nFrom == end ? GETLENGTH() : 0);
    if (t < 0) return -1;
    if (m_bDirty) FlushWrite();
    // A target within the read-ahead keeps the data: with start 100 and 50 bytes held, seeking to
    // 130 only sets m_nBufPos to 30. Seeking to 150 leaves the buffer used up, and the next READ
    // refills it.
    if (!m_bDirty && t >= m_lBufStart && t <= m_lBufStart + (LONG)m_nBufLen) {
        m_nBufPos = (UINT)(t - m_lBufStart);
    } else {
        m_lBufStart = t;
        m_nBufPos = m_nBufLen = 0;
    }
    return t;
}

LONG CBUFDISKFILE::GETPOSITION() const
{
    return m_hFile ? m_lBufStart + (LONG)m_nBufPos : 0;
}

LONG CBUFDISKFILE::GETLENGTH() const
{
    if (!m_hFile) return 0;
    LONG l = OsLength(m_hFile);
    if (l < 0) l = 0;
    // Pending writes may reach past the end on disk: with 100 bytes there and 20 pending from 95,
    // the length is 115.
    if (m_bDirty && m_lBufStart + (LONG)m_nBufLen > l) l = m_lBufStart + (LONG)m_nBufLen;
    return l;
}

BOOL CBUFDISKFILE::FLUSH()
{
    if (!m_hFile) return FALSE;
    return FlushWrite() && !m_bFailed;
}

// ---------------------------------------------------------------------------

CRAWDISKFILE::CRAWDISKFILE()
    : m_hFile(NULL), m_nMode(0), m_lPos(0), m_bFailed(FALSE)
{
}

CRAWDISKFILE::~CRAWDISKFILE()
{
    CLOSE();
}

BOOL CRAWDISKFILE::OPEN(LPCSTR pszName, UINT nMode)
{
    if (m_hFile) return FALSE;
    m_hFile = OsOpen(pszName, nMode);
    if (!m_hFile) return FALSE;
    m_nMode = nMode;
    m_lPos = 0;
    m_bFailed = FALSE;
    return TRUE;
}

BOOL CRAWDISKFILE::CLOSE()
{
    if (!m_hFile) return TRUE;
    OsClose(m_hFile);
    m_hFile = NULL;
    // Errors were recorded by WRITE as they happened, so closing only reports them.
    return !m_bFailed;
}

BOOL CRAWDISKFILE::ISOPEN() const
{
    return m_hFile != NULL;
}

DWORD CRAWDISKFILE::READ(void* pBuf, DWORD cb)
{
    if (!m_hFile || !(m_nMode & modeRead) || !pBuf) return 0;
    if (OsSeek(m_hFile, m_lPos) != m_lPos) return 0;
    DWORD n = OsRead(m_hFile, pBuf, cb);
    m_lPos += (LONG)n;
    return n;
}

DWORD CRAWDISKFILE::WRITE(const void* pBuf, DWORD cb)
{
    if (!m_hFile || !(m_nMode & modeWrite) || m_bFailed || !pBuf) return 0;
    cb = RoomBeforeMax(m_lPos, cb);
    DWORD n = 0;
    if (OsSeek(m_hFile, m_lPos) == m_lPos) n = OsWrite(m_hFile, pBuf, cb);
    m_lPos += (LONG)n;
    // One short write stops all later ones until the file is reopened, so nothing is written after
    // a gap.
    if (n < cb) m_bFailed = TRUE;
    return n;
}

LONG CRAWDISKFILE::SEEK(LONG lOffset, int nFrom)
{
    if (!m_hFile) return -1;
    LONG t = SeekTarget(lOffset, nFrom, m_lPos, nFrom == end ? GETLENGTH() : 0);
    // A refused seek leaves the position as it was.
    if (t >= 0) m_lPos = t;
    return t;
}

LONG CRAWDISKFILE::GETPOSITION() const
{
    return m_hFile ? m_lPos : 0;
}

LONG CRAWDISKFILE::GETLENGTH() const
{
    if (!m_hFile) return 0;
    LONG l = OsLength(m_hFile);
    return l < 0 ? 0 : l;
}

BOOL CRAWDISKFILE::FLUSH()
{
    // This class holds no data back, so there is nothing to write and only the state is reported.
    return m_hFile != NULL && !m_bFailed;
}
