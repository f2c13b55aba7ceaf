#include "shell/helpers/localheap.h"
#include <stdlib.h>
#include <string.h>

// Each heap is one zeroed block: its record first, then the arena, a run of
// blocks in address order. Every block starts with a header; free neighbours
// are merged at once, so two free blocks never touch.

static const UINT s_cbMaxHeap = 0x10000;
static const DWORD s_cbAlign = 16;
static const DWORD s_dwTagUsed = 0x4C48550A;
static const DWORD s_dwTagFree = 0x4C48460A;

struct BLOCKHEADER {
    DWORD cbBlock;          // this block with its header, a multiple of 16
    DWORD cbPrev;           // the previous block's cbBlock, 0 for the first
    DWORD cbUser;           // the size asked for
    DWORD dwTag;            // used or free
};
static_assert(sizeof(BLOCKHEADER) == s_cbAlign, "the header keeps blocks aligned");

static const DWORD s_cbMinBlock = sizeof(BLOCKHEADER) + s_cbAlign;

struct HEAPRECORD {
    HEAPRECORD* pNext;      // all heaps, newest first
    BYTE* pbArena;
    DWORD cbArena;
    HLOCALHEAP hHeap;
};

static HEAPRECORD* s_pHeaps;
static HLOCALHEAP s_hLastHeap;

static DWORD AlignUp(DWORD cb)
{
    return (cb + s_cbAlign - 1) & ~(s_cbAlign - 1);
}

static BLOCKHEADER* FirstBlock(const HEAPRECORD* pHeap)
{
    return (BLOCKHEADER*)pHeap->pbArena;
}

static BYTE* ArenaEnd(const HEAPRECORD* pHeap)
{
    return pHeap->pbArena + pHeap->cbArena;
}

static BLOCKHEADER* NextBlock(const HEAPRECORD* pHeap, BLOCKHEADER* pBlock)
{
    BYTE* pb = (BYTE*)pBlock + pBlock->cbBlock;
    return pb < ArenaEnd(pHeap) ? (BLOCKHEADER*)pb : NULL;
}

static BLOCKHEADER* PrevBlock(BLOCKHEADER* pBlock)
{
    return pBlock->cbPrev ? (BLOCKHEADER*)((BYTE*)pBlock - pBlock->cbPrev) : NULL;
}

static void* UserPtr(BLOCKHEADER* pBlock)
{
    return pBlock + 1;
}

// The header size plus the size asked, at least one alignment unit of data.
static DWORD BlockSizeFor(UINT cb)
{
    DWORD cbData = AlignUp(cb);
    return sizeof(BLOCKHEADER) + (cbData ? cbData : s_cbAlign);
}

static void SetBlockSize(const HEAPRECORD* pHeap, BLOCKHEADER* pBlock, DWORD cbBlock)
{
    pBlock->cbBlock = cbBlock;
    if (BLOCKHEADER* pNext = NextBlock(pHeap, pBlock))
        pNext->cbPrev = cbBlock;
}

static HEAPRECORD* HeapFromHandle(HLOCALHEAP hHeap)
{
    for (HEAPRECORD* pHeap = s_pHeaps; pHeap; pHeap = pHeap->pNext)
        if (hHeap && pHeap->hHeap == hHeap)
            return pHeap;
    return NULL;
}

static HEAPRECORD* HeapFromPointer(const void* p)
{
    for (HEAPRECORD* pHeap = s_pHeaps; pHeap; pHeap = pHeap->pNext)
        if ((const BYTE*)p >= pHeap->pbArena && (const BYTE*)p < ArenaEnd(pHeap))
            return pHeap;
    return NULL;
}

// The used block whose data starts at p, or NULL: the walk also refuses a
// pointer into the middle of a block and one already freed.
static BLOCKHEADER* UsedBlockAt(const HEAPRECORD* pHeap, const void* p)
{
    for (BLOCKHEADER* pBlock = FirstBlock(pHeap); pBlock; pBlock = NextBlock(pHeap, pBlock)) {
        if (UserPtr(pBlock) == p)
            return pBlock->dwTag == s_dwTagUsed ? pBlock : NULL;
        if ((const BYTE*)UserPtr(pBlock) > (const BYTE*)p)
            break;
    }
    return NULL;
}

// Cuts the tail past cbBlock off as a free block when it is big enough to be one.
static void SplitBlock(const HEAPRECORD* pHeap, BLOCKHEADER* pBlock, DWORD cbBlock)
{
    DWORD cbRest = pBlock->cbBlock - cbBlock;
    if (cbRest < s_cbMinBlock)
        return;
    SetBlockSize(pHeap, pBlock, cbBlock);
    BLOCKHEADER* pRest = (BLOCKHEADER*)((BYTE*)pBlock + cbBlock);
    pRest->cbPrev = cbBlock;
    pRest->cbUser = 0;
    pRest->dwTag = s_dwTagFree;
    SetBlockSize(pHeap, pRest, cbRest);
    BLOCKHEADER* pNext = NextBlock(pHeap, pRest);
    if (pNext && pNext->dwTag == s_dwTagFree)
        SetBlockSize(pHeap, pRest, cbRest + pNext->cbBlock);
}

HLOCALHEAP LocalHeapCreate(UINT cbHeap)
{
    if (cbHeap > s_cbMaxHeap)
        cbHeap = s_cbMaxHeap;
    DWORD cbRecord = AlignUp(sizeof(HEAPRECORD)) + s_cbAlign;    // with room to align the arena
    if (cbHeap < cbRecord + s_cbMinBlock)
        return 0;
    BYTE* pb = (BYTE*)calloc(1, cbHeap);
    if (!pb)
        return 0;

    HEAPRECORD* pHeap = (HEAPRECORD*)pb;
    UINT_PTR uArena = ((UINT_PTR)pb + sizeof(HEAPRECORD) + s_cbAlign - 1) & ~(UINT_PTR)(s_cbAlign - 1);
    pHeap->pbArena = (BYTE*)uArena;
    pHeap->cbArena = (DWORD)((UINT_PTR)pb + cbHeap - uArena) & ~(s_cbAlign - 1);
    BLOCKHEADER* pFirst = FirstBlock(pHeap);
    pFirst->cbBlock = pHeap->cbArena;
    pFirst->dwTag = s_dwTagFree;

    do {
        s_hLastHeap++;
    } while (s_hLastHeap == 0 || HeapFromHandle(s_hLastHeap));
    pHeap->hHeap = s_hLastHeap;
    pHeap->pNext = s_pHeaps;
    s_pHeaps = pHeap;
    return pHeap->hHeap;
}

void LocalHeapDestroy(HLOCALHEAP hHeap)
{
    for (HEAPRECORD** ppHeap = &s_pHeaps; *ppHeap; ppHeap = &(*ppHeap)->pNext) {
        HEAPRECORD* pHeap = *ppHeap;
        if (hHeap && pHeap->hHeap == hHeap) {
            *ppHeap = pHeap->pNext;
            free(pHeap);
            return;
        }
    }
}

static void* AllocIn(HEAPRECORD* pHeap, UINT cb)
{
    if (cb > pHeap->cbArena)
        return NULL;
    DWORD cbNeed = BlockSizeFor(cb);
    for (BLOCKHEADER* pBlock = FirstBlock(pHeap); pBlock; pBlock = NextBlock(pHeap, pBlock)) {
        if (pBlock->dwTag != s_dwTagFree || pBlock->cbBlock < cbNeed)
            continue;
        SplitBlock(pHeap, pBlock, cbNeed);
        pBlock->dwTag = s_dwTagUsed;
        pBlock->cbUser = cb;
        memset(UserPtr(pBlock), 0, pBlock->cbBlock - sizeof(BLOCKHEADER));
        return UserPtr(pBlock);
    }
    return NULL;
}

void* LocalHeapAlloc(HLOCALHEAP hHeap, UINT cb)
{
    HEAPRECORD* pHeap = HeapFromHandle(hHeap);
    return pHeap ? AllocIn(pHeap, cb) : NULL;
}

static void FreeBlock(HEAPRECORD* pHeap, BLOCKHEADER* pBlock)
{
    pBlock->dwTag = s_dwTagFree;
    pBlock->cbUser = 0;
    BLOCKHEADER* pNext = NextBlock(pHeap, pBlock);
    if (pNext && pNext->dwTag == s_dwTagFree)
        SetBlockSize(pHeap, pBlock, pBlock->cbBlock + pNext->cbBlock);
    BLOCKHEADER* pPrev = PrevBlock(pBlock);
    if (pPrev && pPrev->dwTag == s_dwTagFree)
        SetBlockSize(pHeap, pPrev, pPrev->cbBlock + pBlock->cbBlock);
}

void* LocalHeapRealloc(void* p, UINT cb)
{
    HEAPRECORD* pHeap = HeapFromPointer(p);
    BLOCKHEADER* pBlock = pHeap ? UsedBlockAt(pHeap, p) : NULL;
    if (!pBlock || cb > pHeap->cbArena)
        return NULL;
    DWORD cbNeed = BlockSizeFor(cb);
    DWORD cbOld = pBlock->cbUser;

    BLOCKHEADER* pNext = NextBlock(pHeap, pBlock);
    if (cbNeed > pBlock->cbBlock && pNext && pNext->dwTag == s_dwTagFree
        && pBlock->cbBlock + pNext->cbBlock >= cbNeed)
        SetBlockSize(pHeap, pBlock, pBlock->cbBlock + pNext->cbBlock);   // grow into the free neighbour

    if (cbNeed <= pBlock->cbBlock) {
        SplitBlock(pHeap, pBlock, cbNeed);
        pBlock->cbUser = cb;
        if (cb > cbOld)
            memset((BYTE*)p + cbOld, 0, cb - cbOld);
        return p;
    }

    void* pNew = AllocIn(pHeap, cb);            // zero-filled past what is copied
    if (pNew) {
        memcpy(pNew, p, cbOld);
        FreeBlock(pHeap, pBlock);
        return pNew;
    }

    // no other room: slide down into a free block just before, with what follows
    BLOCKHEADER* pPrev = PrevBlock(pBlock);
    DWORD cbNextFree = pNext && pNext->dwTag == s_dwTagFree ? pNext->cbBlock : 0;
    if (!pPrev || pPrev->dwTag != s_dwTagFree || pPrev->cbBlock + pBlock->cbBlock + cbNextFree < cbNeed)
        return NULL;
    if (cbNextFree)
        SetBlockSize(pHeap, pBlock, pBlock->cbBlock + cbNextFree);
    SetBlockSize(pHeap, pPrev, pPrev->cbBlock + pBlock->cbBlock);
    memmove(UserPtr(pPrev), p, cbOld);
    pPrev->dwTag = s_dwTagUsed;
    SplitBlock(pHeap, pPrev, cbNeed);
    pPrev->cbUser = cb;
    memset((BYTE*)UserPtr(pPrev) + cbOld, 0, cb - cbOld);
    return UserPtr(pPrev);
}

BOOL LocalHeapFree(void* p)
{
    HEAPRECORD* pHeap = HeapFromPointer(p);
    BLOCKHEADER* pBlock = pHeap ? UsedBlockAt(pHeap, p) : NULL;
    if (!pBlock)
        return TRUE;
    FreeBlock(pHeap, pBlock);
    return FALSE;
}

UINT LocalHeapSize(const void* p)
{
    HEAPRECORD* pHeap = HeapFromPointer(p);
    BLOCKHEADER* pBlock = pHeap ? UsedBlockAt(pHeap, p) : NULL;
    return pBlock ? pBlock->cbUser : 0;
}
