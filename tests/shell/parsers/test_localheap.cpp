// The local heap's limits: sizes around the smallest and the largest heap,
// requests near the top of a UINT, and blocks filled to their last byte. The
// heap is one allocation of its size, so a block reaching past its end, or a
// header written outside the arena, shows up under the address sanitizer.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "shell/localheap.h"

namespace {

class LocalHeapLimits : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (HLOCALHEAP h : m_ahHeaps)
            LocalHeapDestroy(h);
    }
    HLOCALHEAP Make(UINT cb)
    {
        HLOCALHEAP h = LocalHeapCreate(cb);
        if (h)
            m_ahHeaps.push_back(h);
        return h;
    }
    // the largest block one heap gives out, found by halving
    static UINT LargestBlock(HLOCALHEAP h)
    {
        UINT cbLow = 0, cbHigh = 0x10000;
        if (void* p = LocalHeapAlloc(h, 0))
            LocalHeapFree(p);
        else
            return 0;
        while (cbLow + 1 < cbHigh) {
            UINT cb = cbLow + (cbHigh - cbLow) / 2;
            if (void* p = LocalHeapAlloc(h, cb)) {
                LocalHeapFree(p);
                cbLow = cb;
            } else {
                cbHigh = cb;
            }
        }
        return cbLow;
    }
    std::vector<HLOCALHEAP> m_ahHeaps;
};

} // namespace

TEST_F(LocalHeapLimits, HeapSizesAroundTheSmallestAndTheLargest)
{
    UINT cbSmallest = 0;
    for (UINT cb = 0; cb < 256 && !cbSmallest; cb++)
        if (Make(cb))
            cbSmallest = cb;
    ASSERT_NE(cbSmallest, 0u) << "a heap of 256 bytes can be made";

    static const UINT s_acbHeaps[] = { 1, 2, 3, 15, 17, 100, 1000, 4097, 65535, 65536, 65537, 0x7FFFFFFF, 0xFFFFFFFF };
    UINT cbLargestOf64K = 0;
    for (UINT d = 0; d < sizeof s_acbHeaps / sizeof s_acbHeaps[0] + 1; d++) {
        UINT cbHeap = d == 0 ? cbSmallest : s_acbHeaps[d - 1] < 256 ? cbSmallest + s_acbHeaps[d - 1] : s_acbHeaps[d - 1];
        HLOCALHEAP h = Make(cbHeap);
        ASSERT_NE(h, 0u) << cbHeap;
        UINT cbLargest = LargestBlock(h);
        ASSERT_GT(cbLargest, 0u) << "heap of " << cbHeap;
        EXPECT_LE(cbLargest, cbHeap < 0x10000 ? cbHeap : 0x10000u) << "heap of " << cbHeap;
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
        EXPECT_EQ(LocalHeapAlloc(h, 0), nullptr) << "heap of " << cbHeap << " is full";
        EXPECT_EQ(LocalHeapRealloc(p, cbLargest + 1), nullptr) << "heap of " << cbHeap;
        EXPECT_EQ(p[cbLargest - 1], 0xA5) << "a refused growth keeps the block";
        EXPECT_FALSE(LocalHeapFree(p));
    }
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
    for (UINT cb : s_acb) {
        EXPECT_EQ(LocalHeapAlloc(h, cb), nullptr) << cb;
        EXPECT_EQ(LocalHeapRealloc(p, cb), nullptr) << cb;
        EXPECT_EQ(LocalHeapSize(p), 100u) << cb;
    }
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(p[i], 0x3C) << "the block is untouched";
    EXPECT_EQ(LocalHeapAlloc(0, 16), nullptr) << "no heap";
    EXPECT_EQ(LocalHeapAlloc(0xFFFFFFFF, 16), nullptr) << "no such heap";
}

// Blocks of every small size packed until the heap is full, each written to
// its last byte: neighbours never overlap and the headers between survive.
TEST_F(LocalHeapLimits, AFullHeapOfEverySizeKeepsEveryByte)
{
    for (UINT cb = 0; cb <= 48; cb++) {
        HLOCALHEAP h = Make(2048 + cb);
        ASSERT_NE(h, 0u);
        std::vector<BYTE*> ap;
        while (BYTE* p = (BYTE*)LocalHeapAlloc(h, cb)) {
            memset(p, (int)(ap.size() + 1), cb);
            ap.push_back(p);
        }
        ASSERT_GT(ap.size(), 10u) << cb;
        for (size_t i = 0; i < ap.size(); i++) {
            ASSERT_EQ(LocalHeapSize(ap[i]), cb) << "block " << i << " of size " << cb;
            for (UINT k = 0; k < cb; k++)
                ASSERT_EQ(ap[i][k], (BYTE)(i + 1)) << "block " << i << " of size " << cb;
        }
        // grow every other block by one byte each until refused, then free all
        for (size_t i = 0; i < ap.size(); i += 2) {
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
        EXPECT_NE(LocalHeapAlloc(h, 1024), nullptr) << "the room is whole again after size " << cb;
    }
}
