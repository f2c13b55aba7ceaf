// Lockable typed collections: lock order, refused locks, forwarding, destruction.
#include <gtest/gtest.h>
#include "shell/helpers/lockptr.h"
#include <memory>

namespace {

// Exercises four lockable collections of pointers or track numbers, through their CLockable base
// and through the methods they forward. The Probe types expose the embedded collection, so
// CheckLocking can compare its lock count with the outer object's after each step.
// CheckDestruction wraps each collection in Counted to see that its destructor runs while locks
// are still held. The remaining tests check return values, ordering and index shifts on small
// hand-made contents.
void* P(UINT_PTR n) { return (void*)n; }

// Opens the embedded collection to the test.
struct ProbeSet : CLockPtrSet {
    ProbeSet() : CLockPtrSet(16, 0) {}
    CPTRSET& Set() { return m_set; }
};
struct ProbeArray : CLockPtrArray {
    CPTRARRAY& Coll() { return m_array; }
};
struct ProbeDict : CLockPtrDict {
    CPTRTOPTRDICT& Coll() { return m_dict; }
};
struct ProbeNumbers : TrackNumberSet {
    CPTRSET& Coll() { return m_set; }
};

// Every lockable collection, seen through its base and its embedded collection.
template <class T>
void CheckLocking(T& obj, CLOCKABLEOBJECT& coll)
{
    CLockable& l = obj;
    EXPECT_TRUE(l.Lock());
    EXPECT_EQ(obj.GETLOCKCOUNT(), 1u);
    EXPECT_EQ(coll.GETLOCKCOUNT(), 1u);
    l.Unlock();
    EXPECT_FALSE(obj.ISLOCKED());
    EXPECT_FALSE(coll.ISLOCKED());

    // the base refuses: the collection is not locked and Lock answers FALSE
    for (int i = 0; i < CLOCKABLEOBJECT::MAXLOCKS; i++) ASSERT_TRUE(obj.CLOCKABLEOBJECT::LOCK());
    // The outer count already stands at MAXLOCKS, so this request fails, and the collection's
    // count must still be zero afterwards.
    EXPECT_FALSE(l.Lock());
    EXPECT_FALSE(coll.ISLOCKED());
    // Each case must hand back its locks, or the next one would start from a full counter and fail
    // for the wrong reason.
    for (int i = 0; i < CLOCKABLEOBJECT::MAXLOCKS; i++) ASSERT_TRUE(obj.CLOCKABLEOBJECT::UNLOCK());

    // the collection refuses: FALSE, and the base gives its lock back
    for (int i = 0; i < CLOCKABLEOBJECT::MAXLOCKS; i++) ASSERT_TRUE(coll.LOCK());
    // Here the outer lock can be taken but the inner one cannot; a count left on obj would mean a
    // failed Lock still holds something.
    EXPECT_FALSE(l.Lock());
    EXPECT_FALSE(obj.ISLOCKED());
    for (int i = 0; i < CLOCKABLEOBJECT::MAXLOCKS; i++) ASSERT_TRUE(coll.UNLOCK());

    // nested locks unwind in step
    EXPECT_TRUE(l.Lock());
    EXPECT_TRUE(l.Lock());
    l.Unlock();
    EXPECT_EQ(obj.GETLOCKCOUNT(), 1u);
    EXPECT_EQ(coll.GETLOCKCOUNT(), 1u);
    l.Unlock();
    l.Unlock();                                  // one too many stays harmless
    EXPECT_FALSE(obj.ISLOCKED());
    EXPECT_FALSE(coll.ISLOCKED());
}

TEST(LockPtr, LockLocksBaseThenCollection)
{
    { ProbeSet o; SCOPED_TRACE("set"); CheckLocking(o, o.Set()); }
    { ProbeArray o; SCOPED_TRACE("array"); CheckLocking(o, o.Coll()); }
    { ProbeDict o; SCOPED_TRACE("dict"); CheckLocking(o, o.Coll()); }
    { ProbeNumbers o; SCOPED_TRACE("numbers"); CheckLocking(o, o.Coll()); }
}

TEST(LockPtr, SetForwardsAsTheOpenersUseIt)
{
    CLockPtrSet s(16, 0);                       // on the stack, as a view opener makes it
    int aTracks[3];
    // Four adds but three distinct addresses: adding &aTracks[0] again answers TRUE without
    // storing it twice, hence the count of 3.
    for (int* p : {&aTracks[2], &aTracks[0], &aTracks[1], &aTracks[0]}) EXPECT_TRUE(s.Add(p));
    ASSERT_EQ(s.GetCount(), 3);
    for (int i = 0; i < s.GetCount(); i++) EXPECT_EQ(s.GetAt(i), &aTracks[i]);   // ascending addresses
    const CLockPtrSet& cs = s;
    EXPECT_EQ(cs[1], &aTracks[1]);
    EXPECT_TRUE(s.Contains(&aTracks[2]));
    EXPECT_TRUE(s.Remove(&aTracks[2]));
    EXPECT_FALSE(s.Contains(&aTracks[2]));
    // With &aTracks[2] gone, dropping index 0 moves &aTracks[1] down to the front.
    EXPECT_TRUE(s.RemoveAt(0));
    EXPECT_EQ(s.GetAt(0), &aTracks[1]);
    s.RemoveAll();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(LockPtr, ArrayAndDictForward)
{
    CLockPtrArray a(16);
    EXPECT_EQ(a.Add(P(3)), 0);
    EXPECT_TRUE(a.InsertAt(0, P(1)));
    // The insert at 0 pushed P(3) to index 1, so this overwrites it and leaves P(1), P(4).
    a[1] = P(4);
    // Starts at an impossible index, so the check for 1 proves that Find wrote its result.
    int i = -1;
    EXPECT_TRUE(a.Find(P(4), &i));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(a.GetData()[0], P(1));
    EXPECT_TRUE(a.Remove(P(1)));
    EXPECT_EQ(a.GetCount(), 1);

    CLockPtrDict d(16, 0);
    EXPECT_TRUE(d.Add(P(0x20), P(2)));
    // Add refuses a key already present and keeps the old value: the lookup below still finds
    // P(2), not P(3).
    EXPECT_FALSE(d.Add(P(0x20), P(3)));
    EXPECT_TRUE(d.Set(P(0x10), P(1)));
    void* v = NULL;
    EXPECT_TRUE(d.Lookup(P(0x20), &v));
    EXPECT_EQ(v, P(2));
    void* k = NULL;
    EXPECT_TRUE(d.GetAt(0, &k, &v));
    // Key 0x10 went in after 0x20 yet comes first, as entries are ordered by key.
    EXPECT_EQ(k, P(0x10));
    EXPECT_EQ(d.GetAt(1), P(2));
    EXPECT_EQ(d.GetKeyAt(1), P(0x20));
    // The subscript is a position, not a key: this replaces the value held under 0x10 and adds no
    // entry.
    d[0] = P(7);
    const CLockPtrDict& cd = d;
    EXPECT_EQ(cd[0], P(7));
    EXPECT_TRUE(d.Remove(P(0x10)));
    EXPECT_TRUE(d.RemoveAt(0));
    EXPECT_TRUE(d.IsEmpty());
}

TEST(LockPtr, TrackNumbersInAscendingOrder)
{
    TrackNumberSet t(16);
    // Accepted numbers run from 0 to 65535. Of the eight adds two are refused and one repeats 12,
    // which still answers TRUE, so five numbers remain.
    static const struct { int n; BOOL bAdded; } s_a[] = {
        {12, TRUE}, {0, TRUE}, {255, TRUE}, {12, TRUE}, {3, TRUE}, {-1, FALSE}, {65536, FALSE}, {65535, TRUE},
    };
    for (const auto& c : s_a) EXPECT_EQ(t.Add(c.n), c.bAdded) << c.n;
    static const int s_aWant[] = {0, 3, 12, 255, 65535};
    ASSERT_EQ(t.GetCount(), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(t.GetAt(i), s_aWant[i]);
    // Past the end GetAt answers -1, which cannot be mistaken for a member because Add refuses it.
    EXPECT_EQ(t.GetAt(5), -1);
    EXPECT_TRUE(t.Contains(255));
    EXPECT_FALSE(t.Contains(-1));
    EXPECT_FALSE(t.Contains(4));
    EXPECT_TRUE(t.Remove(3));
    EXPECT_FALSE(t.Remove(3));
    t.RemoveAll();
    EXPECT_EQ(t.GetCount(), 0);
}

// Derived from a collection, counts its destructions: destroying through
// CLockable must reach the collection's own destructor, or its members stay.
template <class T>
struct Counted : T {
    // The override compiles only if T's destructor is virtual; T's own destructor runs right after
    // this body.
    ~Counted() override { s_nDestroyed++; }
    static int s_nDestroyed;
};
// Each instantiation has its own counter, so the collection types do not disturb each other's
// totals.
template <class T> int Counted<T>::s_nDestroyed = 0;

// Freed through the base or destroyed on the stack, both while still locked.
template <class T, class Fill>
void CheckDestruction(Fill fill)
{
    Counted<T>::s_nDestroyed = 0;
    {
        Counted<T>* p = new Counted<T>;
        fill(*p);
        CLockable* pBase = p;
        EXPECT_TRUE(pBase->Lock());
        // Deleted with one lock outstanding and only the base pointer in hand.
        delete pBase;
    }
    EXPECT_EQ(Counted<T>::s_nDestroyed, 1) << "freed through the base";
    {
        Counted<T> o;
        fill(o);
        EXPECT_TRUE(o.Lock());
        EXPECT_TRUE(o.Lock());
    }
    // The counter is not reset between the two blocks, so the total is one heap object plus one
    // stack object.
    EXPECT_EQ(Counted<T>::s_nDestroyed, 2) << "destroyed on the stack";
}

TEST(LockPtr, DestructionThroughTheBaseReachesTheCollection)
{
    { SCOPED_TRACE("set"); CheckDestruction<CLockPtrSet>([](CLockPtrSet& o) {
        for (UINT_PTR i = 1; i <= 40; i++) o.Add(P(i)); }); }
    { SCOPED_TRACE("array"); CheckDestruction<CLockPtrArray>([](CLockPtrArray& o) {
        for (UINT_PTR i = 0; i < 100; i++) o.Add(P(i)); }); }
    { SCOPED_TRACE("dict"); CheckDestruction<CLockPtrDict>([](CLockPtrDict& o) {
        for (UINT_PTR i = 0; i < 50; i++) o.Set(P(i), P(i * 2)); }); }
    { SCOPED_TRACE("numbers"); CheckDestruction<TrackNumberSet>([](TrackNumberSet& o) {
        for (int i = 0; i < 40; i++) o.Add(i * 3); }); }
}

} // namespace
