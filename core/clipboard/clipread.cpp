/*
 * Turns a raw clipboard block into a loaded song. LoadClipImage checks the size, has
 * ClipImageLength find the part that is the file, copies that part into a block of its own and
 * runs the song's loader on the copy through a memory file. Small wrappers hide whether the block
 * comes from GlobalAlloc or malloc.
 */
#include "core/clipboard/clipread.h"
#include <string.h>
#include <stdlib.h>
#include "tarvek.h"
#include "orvutil.h"

static DWORD BigEndian32(const BYTE* p)
{
    // The casts keep the shifts unsigned; a high first byte would otherwise reach the sign bit of
    // int.
    return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | p[3];
}

DWORD ClipImageLength(const BYTE* pData, DWORD cbBlock)
{
    if (!pData)
        return 0;
    if (cbBlock < 4 || memcmp(pData, "MThd", 4) != 0)
        return cbBlock;
    // chunk by chunk while a whole chunk fits; the sums stay below 2^33
    unsigned long long cbEnd = 0;
    while (cbEnd + 8 <= cbBlock) {
        // The sum is 64 bits wide, since a stated length of 0xFFFFFFFF plus 8 would wrap to 7 in
        // 32 bits. Example: a 14-byte header chunk and a 28-byte track chunk in a 45-byte block
        // give 42, as 3 bytes cannot hold another chunk head.
        unsigned long long cbChunk = 8ull + BigEndian32(pData + cbEnd + 4);
        if (cbEnd + cbChunk > cbBlock)
            break;
        cbEnd += cbChunk;
    }
    return (DWORD)cbEnd;
}

#ifdef _WIN32
// At least one byte is requested, because a movable block of size 0 is created discarded and
// cannot be locked.
static HGLOBAL AllocCopy(DWORD cb) { return GlobalAlloc(GMEM_MOVEABLE, cb ? cb : 1); }
static void* LockCopy(HGLOBAL h) { return GlobalLock(h); }
static void UnlockCopy(HGLOBAL h) { GlobalUnlock(h); }
static void FreeCopy(HGLOBAL h) { GlobalFree(h); }
#else
static HGLOBAL AllocCopy(DWORD cb) { return malloc(cb ? cb : 1); }
static void* LockCopy(HGLOBAL h) { return h; }
static void UnlockCopy(HGLOBAL) {}
static void FreeCopy(HGLOBAL h) { free(h); }
#endif

int LoadClipImage(CSEQ* pSeq, const BYTE* pData, DWORD cbBlock)
{
    if (!pSeq || !pData || cbBlock == 0 || cbBlock > CLIP_MAXIMAGE)
        return SEQRES_READERROR;
    DWORD cb = ClipImageLength(pData, cbBlock);
    if (cb == 0)
        return SEQRES_READERROR;
    // the loader reads our own copy: the other program's block is not ours to lock for long
    HGLOBAL hCopy = AllocCopy(cb);
    if (!hCopy)
        return SEQRES_NOMEMORY;
    void* p = LockCopy(hCopy);
    if (!p) {
        FreeCopy(hCopy);
        return SEQRES_NOMEMORY;
    }
    memcpy(p, pData, cb);
    UnlockCopy(hCopy);
    // This result stands if the memory file cannot be opened.
    int res = SEQRES_NOFILE;
    CMEMFILE f(256);
    if (f.OPEN(hCopy, cb)) {
        res = pSeq->LOAD(&f, NULL);
        f.CLOSE(NULL, NULL);
    }
    FreeCopy(hCopy);
    return res;
}
