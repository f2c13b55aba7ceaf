// 64-bit values, MULDIV32, and whole-file copies and backups.
#include "orvutil.h"
#include "orvos.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Does unsigned 64-bit arithmetic on QWORD values, a clamped 32-bit multiply-divide, and
// whole-file copies. The arithmetic helpers unpack with VALUE, work in uint64_t and repack with
// FROM, so results wrap modulo 2^64. For a backup, VERBACKUPFILE gets a name from MAKEBACKUPNAME
// and passes it to COPYFILE, which fills a temporary file through CopyBytes and renames it over
// the target only once the copy has succeeded.
QWORD ADDQQ(const QWORD& a, const QWORD& b)
{
    return QWORD::FROM(a.VALUE() + b.VALUE());
}

QWORD SUBQQ(const QWORD& a, const QWORD& b)
{
    return QWORD::FROM(a.VALUE() - b.VALUE());
}

QWORD MULQW(const QWORD& a, DWORD w)
{
    return QWORD::FROM(a.VALUE() * w);
}

QWORD DIVRQD(const QWORD& a, DWORD d, DWORD* pdwRemainder)
{
    // A zero divisor would trap, so it is answered here, with the remainder set to 0; pdwRemainder
    // may be NULL.
    if (d == 0) {
        if (pdwRemainder) *pdwRemainder = 0;
        return QWORD();
    }
    uint64_t v = a.VALUE();
    if (pdwRemainder) *pdwRemainder = (DWORD)(v % d);
    return QWORD::FROM(v / d);
}

int CMPQQ(const QWORD& a, const QWORD& b)
{
    uint64_t x = a.VALUE(), y = b.VALUE();
    return x < y ? -1 : x > y ? 1 : 0;
}

// The product is formed in 64 bits, so only the quotient can leave the 32-bit range, and it is
// then clamped: 100000 * 100000 / 2 gives 2147483647. A zero c gives 0.
LONG MULDIV32(LONG a, LONG b, LONG c)
{
    if (c == 0) return 0;
    int64_t r = (int64_t)a * b / c;     // C++ division truncates toward zero
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return (LONG)r;
}

// ---------------------------------------------------------------------------

static BOOL CopyBytes(LPCSTR pszFrom, LPCSTR pszTo)
{
    CRAWDISKFILE in, out;
    if (!in.OPEN(pszFrom, CFILE::modeRead)) return FALSE;
    if (!out.OPEN(pszTo, CFILE::modeWrite)) return FALSE;
    static const DWORD kChunk = 65536;
    BYTE* pBuf = (BYTE*)malloc(kChunk);
    BOOL bOk = pBuf != NULL;
    while (bOk) {
        DWORD n = in.READ(pBuf, kChunk);
        if (n == 0) break;
        bOk = out.WRITE(pBuf, n) == n;
    }
    free(pBuf);
    // a read that stopped short of the length is a failed copy too
    if (bOk && in.GETPOSITION() != in.GETLENGTH()) bOk = FALSE;
    // CLOSE comes first in the test so that it runs after a failed copy too, and its own failure
    // fails the copy. The file has to be closed before COPYFILE renames it.
    return out.CLOSE() && bOk;
}

BOOL COPYFILE(LPCSTR pszFrom, LPCSTR pszTo)
{
    if (!pszFrom || !pszTo || !*pszFrom || !*pszTo || !OsIsFile(pszFrom)) return FALSE;
    // The temporary name is the target's plus a suffix, so it lies in the same directory and an
    // existing target stays untouched until the rename.
    size_t n = strlen(pszTo);
    char* pszTemp = (char*)malloc(n + 8);
    if (!pszTemp) return FALSE;
    memcpy(pszTemp, pszTo, n);
    memcpy(pszTemp + n, ".$cp$", 6);
    BOOL bOk = CopyBytes(pszFrom, pszTemp) && OsReplace(pszTemp, pszTo);
    if (!bOk) OsDelete(pszTemp);
    free(pszTemp);
    return bOk;
}

// Builds the backup name by putting '~' in place of the last character: "song.mid" gives
// "song.mi~", "readme" gives "readme.~". The buffer is left empty on failure, including when the
// name would not fit.
BOOL MAKEBACKUPNAME(LPCSTR pszName, LPSTR pszBackup, int cbBackup)
{
    if (!pszBackup || cbBackup <= 0) return FALSE;
    pszBackup[0] = 0;
    if (!pszName || !*pszName) return FALSE;
    size_t n = strlen(pszName);
    // the extension is the part after the last dot of the last path component
    const char* pName = pszName;
    for (const char* p = pszName; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':') pName = p + 1;
    const char* pDot = strrchr(pName, '.');
    size_t nOut;
    if (!pDot || pDot[1] == 0) {
        // no extension: ".~" (a trailing dot is reused)
        nOut = pDot ? n + 1 : n + 2;
        if (nOut + 1 > (size_t)cbBackup) return FALSE;
        memcpy(pszBackup, pszName, n);
        if (pDot) { pszBackup[n] = '~'; }
        else { pszBackup[n] = '.'; pszBackup[n + 1] = '~'; }
    } else if (pszName[n - 1] == '~') {
        // Replacing a final '~' by itself would give the source's own name, so one is added:
        // "a.mi~" gives "a.mi~~".
        nOut = n + 1;
        if (nOut + 1 > (size_t)cbBackup) return FALSE;
        memcpy(pszBackup, pszName, n);
        pszBackup[n] = '~';
    } else {
        nOut = n;
        if (nOut + 1 > (size_t)cbBackup) return FALSE;
        memcpy(pszBackup, pszName, n);
        pszBackup[n - 1] = '~';
    }
    pszBackup[nOut] = 0;
    return TRUE;
}

BOOL VERBACKUPFILE(LPCSTR pszName)
{
    if (!pszName || !OsIsFile(pszName)) return FALSE;
    // The name grows by two characters at most, and the NUL makes three.
    int cb = (int)strlen(pszName) + 3;
    char* pszBackup = (char*)malloc((size_t)cb);
    BOOL bOk = pszBackup && MAKEBACKUPNAME(pszName, pszBackup, cb) && COPYFILE(pszName, pszBackup);
    free(pszBackup);
    return bOk;
}
