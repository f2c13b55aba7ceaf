// The local heap: its limits (sizes around the smallest and the largest heap,
// requests near the top of a UINT, blocks filled to their last byte) and its
// everyday use. The heap is one allocation of its size, so a block reaching
// past its end, or a header written outside the arena, shows up under the
// address sanitizer.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "shell/helpers/localheap.h"

namespace {

// Fixture that owns the heaps of a test. Tests make them through Make, which records each handle,
// and blocks still allocated at the end simply go with their heap.
class LocalHeap : public ::testing::Test {
protected:
    // GoogleTest calls this also after a failed ASSERT has left the test body early, so the heaps
    // are released on that path too.
    void TearDown() override
    {
        for (HLOCALHEAP h : m_ahHeaps)
            LocalHeapDestroy(h);
    }
    // A refused size gives 0, which is handed back for the test to check but not recorded, so
    // TearDown sees real handles only.
    HLOCALHEAP Make(UINT cb)
    {
        HLOCALHEAP h = LocalHeapCreate(cb);
        if (h)
            m_ahHeaps.push_back(h);
        return h;
    }
    // Checks the bytes from cbFrom up to cb. An empty range counts as zero, which lets callers use
    // the same check after a shrink, where nothing has grown.
    static bool IsZero(const void* p, size_t cb, size_t cbFrom = 0)
    {
        for (size_t i = cbFrom; i < cb; i++)
            if (((const BYTE*)p)[i])
                return false;
        return true;
    }
    static void Fill(void* p, size_t cb, BYTE b) { memset(p, b, cb); }
    // Byte i must be i * 7 + 1 cut to a byte: 1, 8, 15 and so on, with byte 37 wrapping to 4. As 7
    // is odd, the values repeat only after 256 bytes, so data copied from a slightly wrong place
    // does not match.
    static bool IsPattern(const void* p, size_t cb)
    {
        for (size_t i = 0; i < cb; i++)
            if (((const BYTE*)p)[i] != (BYTE)(i * 7 + 1))
                return false;
        return true;
    }
    static void Pattern(void* p, size_t cb)
    {
        for (size_t i = 0; i < cb; i++)
            ((BYTE*)p)[i] = (BYTE)(i * 7 + 1);
    }
    std::vector<HLOCALHEAP> m_ahHeaps;
};

class LocalHeapLimits : public LocalHeap {
protected:
    // the largest block one heap gives out, found by halving
    static UINT LargestBlock(HLOCALHEAP h)
    {
        // Throughout the search a block of cbLow bytes fits and one of cbHigh does not. The 0-byte
        // probe proves the lower end; the upper end rests on 64 KB being the most a heap can have,
        // part of which goes to its own records. The range of 65536 is halved 16 times. A result
        // of 0 means that nothing larger than an empty block fits, or not even that.
        UINT cbLow = 0, cbHigh = 0x10000;
        if (void* p = LocalHeapAlloc(h, 0))
            LocalHeapFree(p);
        else
            return 0;
        while (cbLow + 1 < cbHigh) {
            UINT cb = cbLow + (cbHigh - cbLow) / 2;
            if (void* p = LocalHeapAlloc(h, cb)) {
                // Freed before the next probe, so that each size is tried on the same free room.
                LocalHeapFree(p);
                cbLow = cb;
            } else {
                cbHigh = cb;
            }
        }
        return cbLow;
    }
};

} // namespace

TEST_F(LocalHeapLimits, HeapSizesAroundTheSmallestAndTheLargest)
{
    UINT cbSmallest = 0;
    // The smallest size is found by trying and not written down, so the test survives a change in
    // the size of the heap's records. 0 serves as "not found yet", since a heap of 0 bytes is
    // refused.
    for (UINT cb = 0; cb < 256 && !cbSmallest; cb++)
        if (Make(cb))
            cbSmallest = cb;
    ASSERT_NE(cbSmallest, 0u) << "a heap of 256 bytes can be made";

    static const UINT s_acbHeaps[] = { 1, 2, 3, 15, 17, 100, 1000, 4097, 65535, 65536, 65537, 0x7FFFFFFF, 0xFFFFFFFF };
    UINT cbLargestOf64K = 0;
    for (UINT d = 0; d < sizeof s_acbHeaps / sizeof s_acbHeaps[0] + 1; d++) {
        // Round 0 takes the smallest heap itself. Table values below 256 are added to it, so 1
        // means one byte more than the smallest, and larger ones are heap sizes as they stand.
        UINT cbHeap = d == 0 ? cbSmallest : s_acbHeaps[d - 1] < 256 ? cbSmallest + s_acbHeaps[d - 1] : s_acbHeaps[d - 1];
        HLOCALHEAP h = Make(cbHeap);
        ASSERT_NE(h, 0u) << cbHeap;
        UINT cbLargest = LargestBlock(h);
        ASSERT_GT(cbLargest, 0u) << "heap of " << cbHeap;
        EXPECT_LE(cbLargest, cbHeap < 0x10000 ? cbHeap : 0x10000u) << "heap of " << cbHeap;
        // The first size to get here is 65536, and its largest block becomes the measure for the
        // bigger heaps. Even a request for 0xFFFFFFFF bytes must give a heap with exactly the same
        // room.
        if (cbHeap >= 0x10000) {
            if (!cbLargestOf64K)
                cbLargestOf64K = cbLargest;
            EXPECT_EQ(cbLargest, cbLargestOf64K) << "a heap of " << cbHeap << " is cut to 64 KB";
        }
        // the largest block, written to its last byte, then one byte more refused
        BYTE* p = (BYTE*)LocalHeapAlloc(h, cbLargest);
        ASSERT_NE(p, nullptr);
        memset(p, 0xA5, cbLargest);
        EXPECT_EQ(LocalHeapSize(p), cbLargest);
        // Even a 0-byte block needs room of its own, so after the largest block not one more can
        // be had.
        EXPECT_EQ(LocalHeapAlloc(h, 0), nullptr) << "heap of " << cbHeap << " is full";
        EXPECT_EQ(LocalHeapRealloc(p, cbLargest + 1), nullptr) << "heap of " << cbHeap;
        EXPECT_EQ(p[cbLargest - 1], 0xA5) << "a refused growth keeps the block";
        // LocalHeapFree answers FALSE when the block was freed and TRUE when it refuses the
        // pointer, which is why success is tested with EXPECT_FALSE throughout.
        EXPECT_FALSE(LocalHeapFree(p));
    }
    // At least 65281 of the 65536 bytes must be available to a single block.
    EXPECT_GT(cbLargestOf64K, 0x10000u - 256) << "the records take little of 64 KB";
}

TEST_F(LocalHeapLimits, RequestsNearTheTopOfAUintAreRefused)
{
    HLOCALHEAP h = Make(0x10000);
    ASSERT_NE(h, 0u);
    BYTE* p = (BYTE*)LocalHeapAlloc(h, 100);
    ASSERT_NE(p, nullptr);
    memset(p, 0x3C, 100);
    // sizes whose rounding up to 16 would wrap to a small block
    static const UINT s_acb[] = { 0x10000, 0x10001, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFFFu };
    // Rounding 0xFFFFFFF1 up to 16 adds 15 and wraps to 0, which would look like a tiny request
    // that fits. 0x10000 is the plain case without wrapping: the heap's own records already take
    // part of its 64 KB.
    for (UINT cb : s_acb) {
        EXPECT_EQ(LocalHeapAlloc(h, cb), nullptr) << cb;
        EXPECT_EQ(LocalHeapRealloc(p, cb), nullptr) << cb;
        EXPECT_EQ(LocalHeapSize(p), 100u) << cb;
    }
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(p[i], 0x3C) << "the block is untouched";
    // Handles that name no heap must be answered with null as well.
    EXPECT_EQ(LocalHeapAlloc(0, 16), nullptr) << "no heap";
    EXPECT_EQ(LocalHeapAlloc(0xFFFFFFFF, 16), nullptr) << "no such heap";
}

// Blocks of every small size packed until the heap is full, each written to
// its last byte: neighbours never overlap and the headers between survive.
TEST_F(LocalHeapLimits, AFullHeapOfEverySizeKeepsEveryByte)
{
    // Sizes 0 to 48 pass through three steps of 16 with both sides of each edge. The heap grows by
    // the same cb, so its end does not always fall on a multiple of 16 either.
    for (UINT cb = 0; cb <= 48; cb++) {
        HLOCALHEAP h = Make(2048 + cb);
        ASSERT_NE(h, 0u);
        std::vector<BYTE*> ap;
        while (BYTE* p = (BYTE*)LocalHeapAlloc(h, cb)) {
            // Each block is marked with its number plus one. Blocks start 16 bytes apart or more,
            // so the largest heap here, 2096 bytes, holds at most 131 and no mark is used twice.
            memset(p, (int)(ap.size() + 1), cb);
            ap.push_back(p);
        }
        ASSERT_GT(ap.size(), 10u) << cb;
        // Checked only after the heap is full, so that damage done to a block by a later neighbour
        // is seen.
        for (size_t i = 0; i < ap.size(); i++) {
            ASSERT_EQ(LocalHeapSize(ap[i]), cb) << "block " << i << " of size " << cb;
            for (UINT k = 0; k < cb; k++)
                ASSERT_EQ(ap[i][k], (BYTE)(i + 1)) << "block " << i << " of size " << cb;
        }
        // grow every other block by one byte each until refused, then free all
        for (size_t i = 0; i < ap.size(); i += 2) {
            // Growth ends at the first refusal, which must come because the heap is finite. The
            // block may move on the way, so ap[i] has to follow it; after the refusal the last
            // pointer is still good and is freed below.
            for (UINT cbNew = cb + 1;; cbNew++) {
                BYTE* pNew = (BYTE*)LocalHeapRealloc(ap[i], cbNew);
                if (!pNew)
                    break;
                ap[i] = pNew;
                pNew[cbNew - 1] = (BYTE)(i + 1);
            }
        }
        for (BYTE* p : ap)
            ASSERT_FALSE(LocalHeapFree(p));
        // 1024 bytes are far more than any single small block left behind, so this succeeds only
        // if the freed neighbours were merged.
        EXPECT_NE(LocalHeapAlloc(h, 1024), nullptr) << "the room is whole again after size " << cb;
    }
}

// ---- everyday use: sizes, zero fill, alignment, reallocation, full heaps

TEST_F(LocalHeap, CreateRefusesTooSmallHeapsAndCutsLargeOnesTo64K)
{
    EXPECT_EQ(Make(0), 0u);
    EXPECT_EQ(Make(8), 0u);
    HLOCALHEAP hBig = Make(1 << 20);
    ASSERT_NE(hBig, 0u);
    EXPECT_EQ(LocalHeapAlloc(hBig, 70000), nullptr) << "more than 64 KB";
    void* p = LocalHeapAlloc(hBig, 60000);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsZero(p, 60000));
    // 60000 and 8000 make 68000, more than 65536 even before the heap's own records are counted.
    EXPECT_EQ(LocalHeapAlloc(hBig, 8000), nullptr) << "what is left of 64 KB";
}

TEST_F(LocalHeap, BlocksAreZeroFilledAlignedAndKeepTheirSize)
{
    HLOCALHEAP h = Make(8192);
    ASSERT_NE(h, 0u);
    // 15, 16 and 17 lie around one step of the 16-byte alignment, and 0 must still give a block
    // with an address of its own.
    static const UINT s_acb[] = { 0, 1, 15, 16, 17, 100, 1000 };
    std::vector<void*> ap;
    for (UINT cb : s_acb) {
        void* p = LocalHeapAlloc(h, cb);
        ASSERT_NE(p, nullptr) << cb;
        EXPECT_EQ((UINT_PTR)p % 16, 0u) << cb;
        EXPECT_EQ(LocalHeapSize(p), cb);
        EXPECT_TRUE(IsZero(p, cb)) << cb;
        for (void* q : ap)
            EXPECT_NE(p, q) << cb;
        // Dirtied on purpose: the second round below would prove nothing about zero filling if the
        // room had never held anything else.
        Fill(p, cb, 0xAB);
        ap.push_back(p);
    }
    // freed blocks come back zero-filled
    for (void* p : ap)
        EXPECT_FALSE(LocalHeapFree(p));
    for (UINT cb : s_acb) {
        void* p = LocalHeapAlloc(h, cb);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsZero(p, cb)) << cb << " after reuse";
    }
}

TEST_F(LocalHeap, ReallocKeepsTheDataAndZeroFillsWhatGrows)
{
    // neighbour: what lies after the block when it is resized
    enum Neighbour { FREE, USED, USED_FREE_BEFORE };
    // The sizes pick the path. 33 and 40 both round up to 48, so that growth needs no new room. In
    // the last case the 160 bytes freed before the block are too few for 200, and only together
    // with the block's own room do they suffice.
    static const struct { const char* pszCase; UINT cbFrom, cbTo; Neighbour next; } s_aCases[] = {
        { "grow into free space",    40, 300,  FREE },
        { "grow, moving",            40, 300,  USED },
        { "grow by less than slack", 33, 40,   USED },
        { "shrink",                  300, 20,  USED },
        { "same size",               64, 64,   USED },
        { "grow into a free block before", 40, 200, USED_FREE_BEFORE },
    };
    for (const auto& c : s_aCases) {
        HLOCALHEAP h = Make(c.next == USED_FREE_BEFORE ? 512 : 4096);
        ASSERT_NE(h, 0u);
        void* pBefore = LocalHeapAlloc(h, 160);
        void* p = LocalHeapAlloc(h, c.cbFrom);
        void* pAfter = c.next != FREE ? LocalHeapAlloc(h, 100) : nullptr;
        ASSERT_TRUE(pBefore && p && (c.next == FREE || pAfter)) << c.pszCase;
        if (c.next == USED_FREE_BEFORE) {
            // The small blocks are not kept, since destroying the heap releases them. They use up
            // the rest of the 512 bytes, so the hole left by pBefore is the only place to grow
            // into.
            while (LocalHeapAlloc(h, 16)) {}            // no room anywhere else
            ASSERT_FALSE(LocalHeapFree(pBefore));
        }
        Pattern(p, c.cbFrom);
        if (pAfter)
            Fill(pAfter, 100, 0xCD);

        void* pNew = LocalHeapRealloc(p, c.cbTo);
        ASSERT_NE(pNew, nullptr) << c.pszCase;
        EXPECT_EQ(LocalHeapSize(pNew), c.cbTo) << c.pszCase;
        UINT cbKept = c.cbFrom < c.cbTo ? c.cbFrom : c.cbTo;
        EXPECT_TRUE(IsPattern(pNew, cbKept)) << c.pszCase;
        // After a shrink or at the same size cbKept equals cbTo, and the range to check is empty.
        EXPECT_TRUE(IsZero(pNew, c.cbTo, cbKept)) << c.pszCase << ": the grown part";
        if (pAfter) {
            BYTE ab[100];
            memset(ab, 0xCD, sizeof ab);
            EXPECT_EQ(memcmp(pAfter, ab, sizeof ab), 0) << c.pszCase << ": the next block untouched";
        }
        // A block may stay or move, and both are accepted. If it moved, its old address must no
        // longer count as a block, for which LocalHeapSize answers 0.
        if (pNew != p) {
            EXPECT_EQ(LocalHeapSize(p), 0u) << c.pszCase << ": the old pointer is no block now";
        }
    }
}

TEST_F(LocalHeap, ShrinkingThenGrowingDoesNotBringBackOldBytes)
{
    HLOCALHEAP h = Make(4096);
    ASSERT_NE(h, 0u);
    BYTE* p = (BYTE*)LocalHeapAlloc(h, 200);
    ASSERT_NE(p, nullptr);
    LocalHeapAlloc(h, 50);                          // keeps it from moving
    Fill(p, 200, 0xEE);
    ASSERT_EQ(LocalHeapRealloc(p, 20), p);
    // Bytes 20 to 199 held 0xEE before the shrink. They must come back as zero, while byte 19, the
    // last one kept, still has its value.
    BYTE* pGrown = (BYTE*)LocalHeapRealloc(p, 200);
    ASSERT_NE(pGrown, nullptr);
    EXPECT_TRUE(IsZero(pGrown, 200, 20));
    EXPECT_EQ(pGrown[19], 0xEE);
}

TEST_F(LocalHeap, AFullHeapAnswersNullAndRecoversWhenBlocksAreFreed)
{
    HLOCALHEAP h = Make(4096);
    ASSERT_NE(h, 0u);
    std::vector<void*> ap;
    // The limit of 1000 ends the loop even if the heap never refuses: that many blocks would need
    // 100000 bytes.
    for (int i = 0; i < 1000; i++) {
        void* p = LocalHeapAlloc(h, 100);
        if (!p)
            break;
        ap.push_back(p);
    }
    ASSERT_GT(ap.size(), 10u);
    ASSERT_LT(ap.size(), 1000u) << "4 KB cannot hold a thousand blocks";
    EXPECT_EQ(LocalHeapAlloc(h, 100), nullptr) << "still full";
    EXPECT_EQ(LocalHeapAlloc(h, 5000), nullptr);

    // a failed realloc leaves the block as it was
    Pattern(ap[0], 100);
    EXPECT_EQ(LocalHeapRealloc(ap[0], 1000), nullptr);
    EXPECT_EQ(LocalHeapSize(ap[0]), 100u);
    EXPECT_TRUE(IsPattern(ap[0], 100));

    EXPECT_FALSE(LocalHeapFree(ap[5]));
    void* p = LocalHeapAlloc(h, 100);
    // As the new block has the address of ap[5], the list again names every live block once, and
    // the frees below need no exception.
    EXPECT_EQ(p, ap[5]) << "the freed room is used again";

    // freeing every other block, then the rest, merges the room back into one
    for (size_t i = 0; i < ap.size(); i += 2)
        EXPECT_FALSE(LocalHeapFree(ap[i]));
    // Each hole still has a live block beside it, so nothing can merge yet, although the free
    // bytes together would be enough.
    EXPECT_EQ(LocalHeapAlloc(h, 1000), nullptr) << "only 100-byte holes";
    for (size_t i = 1; i < ap.size(); i += 2)
        EXPECT_FALSE(LocalHeapFree(ap[i]));
    // 3900 of 4096 bytes fit only if all the holes have become one, leaving 196 bytes for the
    // heap's records.
    void* pAll = LocalHeapAlloc(h, 3900);
    EXPECT_NE(pAll, nullptr) << "the holes merged";
}

TEST_F(LocalHeap, FreeRefusesWhatNoHeapGaveOut)
{
    HLOCALHEAP h = Make(2048), hGone = Make(2048);
    ASSERT_TRUE(h && hGone);
    BYTE* p = (BYTE*)LocalHeapAlloc(h, 64);
    BYTE* pFreed = (BYTE*)LocalHeapAlloc(h, 64);
    void* pOfGone = LocalHeapAlloc(hGone, 64);
    ASSERT_TRUE(p && pFreed && pOfGone);
    ASSERT_FALSE(LocalHeapFree(pFreed));
    LocalHeapDestroy(hGone);
    int nOnStack = 0;
    void* pMalloc = malloc(64);

    static const char* const s_apszCases[] = {
        "null", "on the stack", "from malloc", "inside a block", "freed before", "of a destroyed heap",
    };
    // Each pointer is put to free, size and realloc alike. p + 16 keeps the 16-byte alignment of a
    // real block, so alignment alone cannot tell it from one. The last two were real blocks once.
    void* const apForeign[] = { nullptr, &nOnStack, pMalloc, p + 16, pFreed, pOfGone };
    for (size_t i = 0; i < sizeof apForeign / sizeof apForeign[0]; i++) {
        EXPECT_TRUE(LocalHeapFree(apForeign[i])) << s_apszCases[i];
        EXPECT_EQ(LocalHeapSize(apForeign[i]), 0u) << s_apszCases[i];
        EXPECT_EQ(LocalHeapRealloc(apForeign[i], 10), nullptr) << s_apszCases[i];
    }
    free(pMalloc);
    EXPECT_EQ(LocalHeapSize(p), 64u) << "the real block is untouched";
    EXPECT_FALSE(LocalHeapFree(p));
    EXPECT_TRUE(LocalHeapFree(p)) << "freed twice";
}

// A long mixed run against a model: every live block keeps its own bytes,
// no two blocks overlap, and once all are freed the room is whole again.
TEST_F(LocalHeap, MixedUseKeepsEveryBlockIntact)
{
    HLOCALHEAP h = Make(16384);
    ASSERT_NE(h, 0u);
    struct Live { BYTE* p; UINT cb; BYTE b; };
    std::vector<Live> aLive;
    // A fixed seed makes each run take the same steps, so the step number in a failure message
    // leads back to the same state.
    unsigned uSeed = 12345;
    // Gives a number from 0 to n - 1, taken from the upper half because the low bits of such a
    // generator repeat quickly. n must not be 0, so an empty list goes to the allocating branch
    // before its size is used here.
    auto Next = [&uSeed](unsigned n) { uSeed = uSeed * 1103515245u + 12345u; return (uSeed >> 16) % n; };
    auto Intact = [](const Live& l) {
        for (UINT i = 0; i < l.cb; i++)
            if (l.p[i] != l.b)
                return false;
        return true;
    };

    for (int nStep = 0; nStep < 3000; nStep++) {
        unsigned nOp = Next(10);
        // Of ten equally likely numbers, 0 to 3 allocate, 4 to 6 resize and 7 to 9 free.
        if (aLive.empty() || nOp < 4) {
            UINT cb = Next(400);
            BYTE* p = (BYTE*)LocalHeapAlloc(h, cb);
            if (!p)
                continue;                       // full for now
            ASSERT_TRUE(IsZero(p, cb)) << "step " << nStep;
            // Setting the lowest bit keeps the mark from being 0, so a block that was wrongly
            // cleared cannot pass as intact. Marks can repeat: steps 2 and 3 both give 3.
            Live l = { p, cb, (BYTE)(nStep | 1) };
            memset(p, l.b, cb);
            aLive.push_back(l);
        } else if (nOp < 7) {
            Live& l = aLive[Next((unsigned)aLive.size())];
            ASSERT_TRUE(Intact(l)) << "step " << nStep;
            UINT cb = Next(600);
            BYTE* p = (BYTE*)LocalHeapRealloc(l.p, cb);
            if (!p) {
                ASSERT_EQ(LocalHeapSize(l.p), l.cb) << "a failed realloc keeps the block";
                continue;
            }
            // When the block shrinks or keeps its size, the start equals cb and there is nothing
            // to check.
            ASSERT_TRUE(IsZero(p, cb, l.cb < cb ? l.cb : cb)) << "step " << nStep;
            l.p = p;
            // The grown part gets the block's mark too, since Intact compares the full length.
            // This must come before l.cb is updated, because the old length says where the new
            // part begins.
            if (cb > l.cb)
                memset(p + l.cb, l.b, cb - l.cb);
            l.cb = cb;
        } else {
            size_t i = Next((unsigned)aLive.size());
            ASSERT_TRUE(Intact(aLive[i])) << "step " << nStep;
            ASSERT_FALSE(LocalHeapFree(aLive[i].p));
            aLive.erase(aLive.begin() + i);
        }
        // The steps look only at the block they pick. This sweep over all live blocks finds damage
        // to the others within a limited number of steps.
        if (nStep % 100 == 0) {
            for (const Live& l : aLive) {
                ASSERT_TRUE(Intact(l)) << "step " << nStep;
                ASSERT_EQ(LocalHeapSize(l.p), l.cb);
            }
        }
    }
    for (const Live& l : aLive) {
        ASSERT_TRUE(Intact(l));
        ASSERT_FALSE(LocalHeapFree(l.p));
    }
    // 16000 of 16384 bytes can be had only as one merged piece, so a single block lost or left
    // unmerged in the 3000 steps could make this fail.
    EXPECT_NE(LocalHeapAlloc(h, 16000), nullptr) << "the freed room merged into one";
}
