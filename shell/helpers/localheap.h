// Private heaps of small blocks, each inside one fixed block of at most 64 KB,
// for objects that are made and freed often and all dropped at once.
#pragma once
#include "orvtypes.h"

typedef UINT HLOCALHEAP;               // 0 = none

// A heap over cbHeap bytes (more than 64 KB is cut to 64 KB); 0 when it cannot be made.
HLOCALHEAP LocalHeapCreate(UINT cbHeap);
// Frees the heap with every block in it.
void LocalHeapDestroy(HLOCALHEAP hHeap);
// A zero-filled block, or NULL when the heap has no room.
void* LocalHeapAlloc(HLOCALHEAP hHeap, UINT cb);
// The block resized, perhaps moved, its grown part zero-filled; NULL when it
// cannot grow (the old block then stays as it was) or p is no block.
void* LocalHeapRealloc(void* p, UINT cb);
// FALSE when freed; TRUE when refused (p is no block of any heap).
BOOL LocalHeapFree(void* p);
// The size the block was asked with; 0 for no block.
UINT LocalHeapSize(const void* p);
