// Lockable typed collections: the lock of each locks the base count, then the collection.
#include "shell/helpers/lockptr.h"

CLockable::~CLockable()
{
}

// The base first; the collection only when the base took the lock. A refused
// collection lock gives the base's back, so FALSE never leaves a lock to undo.
static BOOL LockBoth(CLOCKABLEOBJECT& base, CLOCKABLEOBJECT& coll)
{
    if (!base.LOCK()) return FALSE;
    if (coll.LOCK()) return TRUE;
    base.UNLOCK();
    return FALSE;
}

static void UnlockBoth(CLOCKABLEOBJECT& base, CLOCKABLEOBJECT& coll)
{
    base.UNLOCK();
    coll.UNLOCK();
}

CLockPtrSet::~CLockPtrSet() {}
BOOL CLockPtrSet::Lock() { return LockBoth(*this, m_set); }
void CLockPtrSet::Unlock() { UnlockBoth(*this, m_set); }

CLockPtrArray::~CLockPtrArray() {}
BOOL CLockPtrArray::Lock() { return LockBoth(*this, m_array); }
void CLockPtrArray::Unlock() { UnlockBoth(*this, m_array); }

CLockPtrDict::~CLockPtrDict() {}
BOOL CLockPtrDict::Lock() { return LockBoth(*this, m_dict); }
void CLockPtrDict::Unlock() { UnlockBoth(*this, m_dict); }

TrackNumberSet::~TrackNumberSet() {}
BOOL TrackNumberSet::Lock() { return LockBoth(*this, m_set); }
void TrackNumberSet::Unlock() { UnlockBoth(*this, m_set); }

static void* NumberToPtr(int n)
{
    return (void*)(UINT_PTR)(WORD)n;
}

int TrackNumberSet::GetAt(int i) const
{
    if (i < 0 || i >= m_set.GETCOUNT()) return -1;
    return (int)(WORD)(UINT_PTR)m_set.GETAT(i);
}

BOOL TrackNumberSet::Contains(int n) const
{
    return n >= 0 && n <= 0xFFFF && m_set.CONTAINS(NumberToPtr(n));
}

BOOL TrackNumberSet::Add(int n)
{
    return n >= 0 && n <= 0xFFFF && m_set.ADD(NumberToPtr(n));
}

BOOL TrackNumberSet::Remove(int n)
{
    return n >= 0 && n <= 0xFFFF && m_set.REMOVE(NumberToPtr(n));
}
