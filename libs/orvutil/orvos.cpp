// System file calls: CreateFile and friends on Win32, open/read/write elsewhere.
#include "orvos.h"
#include "orvfile.h"

#ifdef _WIN32

// Implements one set of file calls twice, on Win32 handles and on POSIX descriptors, with _WIN32
// choosing the half that is built. Both halves follow the same rules: NULL means no file, reads
// and writes loop until the count is met or the system stops them, and positions and lengths
// beyond 0x7FFFFFFF are reported as -1. A handle from OsOpen goes through the other calls and ends
// at OsClose, which ignores NULL.
OSFILE OsOpen(LPCSTR pszName, UINT nMode)
{
    if (!pszName || !*pszName || !(nMode & CFILE::modeReadWrite)) return NULL;
    DWORD dwAccess = 0, dwCreate;
    if (nMode & CFILE::modeRead) dwAccess |= GENERIC_READ;
    if (nMode & CFILE::modeWrite) dwAccess |= GENERIC_WRITE;
    // Write-only access empties an existing file and needs no modeCreate. With read access the
    // contents are kept, and modeCreate only decides whether a missing file is made.
    if ((nMode & CFILE::modeReadWrite) == CFILE::modeWrite) dwCreate = CREATE_ALWAYS;
    else if (nMode & CFILE::modeCreate) dwCreate = OPEN_ALWAYS;
    else dwCreate = OPEN_EXISTING;
    // While the file is open, others may open it for reading but not for writing or deleting.
    HANDLE h = CreateFileA(pszName, dwAccess, FILE_SHARE_READ, NULL, dwCreate,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    return h == INVALID_HANDLE_VALUE ? NULL : (OSFILE)h;
}

void OsClose(OSFILE f)
{
    if (f) CloseHandle((HANDLE)f);
}

DWORD OsRead(OSFILE f, void* pBuf, DWORD cb)
{
    DWORD cbDone = 0, cbRead;
    while (cbDone < cb) {
        // Success with zero bytes is how ReadFile reports the end of the file, so the loop has to
        // stop there as well as on an error.
        if (!ReadFile((HANDLE)f, (BYTE*)pBuf + cbDone, cb - cbDone, &cbRead, NULL) || cbRead == 0) break;
        cbDone += cbRead;
    }
    return cbDone;
}

DWORD OsWrite(OSFILE f, const void* pBuf, DWORD cb)
{
    DWORD cbDone = 0, cbWritten;
    while (cbDone < cb) {
        if (!WriteFile((HANDLE)f, (const BYTE*)pBuf + cbDone, cb - cbDone, &cbWritten, NULL) || cbWritten == 0) break;
        cbDone += cbWritten;
    }
    return cbDone;
}

LONG OsSeek(OSFILE f, LONG lPos)
{
    if (lPos < 0) return -1;
    LARGE_INTEGER li, liNew;
    li.QuadPart = lPos;
    if (!SetFilePointerEx((HANDLE)f, li, &liNew, FILE_BEGIN)) return -1;
    return (LONG)liNew.QuadPart;
}

LONG OsLength(OSFILE f)
{
    LARGE_INTEGER li;
    // A longer file is refused, since its size would not fit the LONG result.
    if (!GetFileSizeEx((HANDLE)f, &li) || li.QuadPart > 0x7FFFFFFF) return -1;
    return (LONG)li.QuadPart;
}

BOOL OsDelete(LPCSTR pszName)
{
    return DeleteFileA(pszName);
}

BOOL OsReplace(LPCSTR pszFrom, LPCSTR pszTo)
{
    // MOVEFILE_COPY_ALLOWED lets the move cross volumes, where the system copies and then deletes
    // the source.
    return MoveFileExA(pszFrom, pszTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

BOOL OsIsFile(LPCSTR pszName)
{
    DWORD dw = GetFileAttributesA(pszName);
    return dw != INVALID_FILE_ATTRIBUTES && !(dw & FILE_ATTRIBUTE_DIRECTORY);
}

#else

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// descriptor d is kept as d + 1, so descriptor 0 is not NULL
static int Fd(OSFILE f) { return (int)(intptr_t)f - 1; }

OSFILE OsOpen(LPCSTR pszName, UINT nMode)
{
    if (!pszName || !*pszName || !(nMode & CFILE::modeReadWrite)) return NULL;
    int flags;
    // Same choices as the Win32 half: only write-only access truncates, and modeCreate matters
    // just when reading is asked for.
    if ((nMode & CFILE::modeReadWrite) == CFILE::modeReadWrite) flags = O_RDWR | ((nMode & CFILE::modeCreate) ? O_CREAT : 0);
    else if (nMode & CFILE::modeWrite) flags = O_WRONLY | O_CREAT | O_TRUNC;
    else flags = O_RDONLY | ((nMode & CFILE::modeCreate) ? O_CREAT : 0);
    // O_CLOEXEC keeps the descriptor from passing to programs started later with exec.
    int fd = open(pszName, flags | O_CLOEXEC, 0666);
    if (fd < 0) return NULL;
    struct stat st;
    // POSIX lets a directory be opened for reading, so it is turned away here.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return NULL;
    }
    return (OSFILE)(intptr_t)(fd + 1);
}

void OsClose(OSFILE f)
{
    if (f) close(Fd(f));
}

DWORD OsRead(OSFILE f, void* pBuf, DWORD cb)
{
    DWORD cbDone = 0;
    while (cbDone < cb) {
        ssize_t n = read(Fd(f), (BYTE*)pBuf + cbDone, cb - cbDone);
        // A signal can interrupt the call before any byte has moved; that is no failure, so the
        // same request is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        cbDone += (DWORD)n;
    }
    return cbDone;
}

DWORD OsWrite(OSFILE f, const void* pBuf, DWORD cb)
{
    DWORD cbDone = 0;
    while (cbDone < cb) {
        ssize_t n = write(Fd(f), (const BYTE*)pBuf + cbDone, cb - cbDone);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        cbDone += (DWORD)n;
    }
    return cbDone;
}

LONG OsSeek(OSFILE f, LONG lPos)
{
    if (lPos < 0) return -1;
    off_t o = lseek(Fd(f), (off_t)lPos, SEEK_SET);
    return o < 0 || o > 0x7FFFFFFF ? -1 : (LONG)o;
}

LONG OsLength(OSFILE f)
{
    struct stat st;
    if (fstat(Fd(f), &st) != 0 || st.st_size > 0x7FFFFFFF) return -1;
    return (LONG)st.st_size;
}

BOOL OsDelete(LPCSTR pszName)
{
    return unlink(pszName) == 0;
}

BOOL OsReplace(LPCSTR pszFrom, LPCSTR pszTo)
{
    // rename replaces an existing target in one step but fails across file systems, unlike the
    // Win32 half.
    return rename(pszFrom, pszTo) == 0;
}

BOOL OsIsFile(LPCSTR pszName)
{
    struct stat st;
    // Anything that exists and is not a directory counts, devices included; stat follows symbolic
    // links.
    return stat(pszName, &st) == 0 && !S_ISDIR(st.st_mode);
}

#endif
