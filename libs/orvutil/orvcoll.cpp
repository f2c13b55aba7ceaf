// Pointer array, sorted pointer set and sorted pointer-to-pointer dictionary.
#include "orvutil.h"
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

// A bad index gets this slot instead of a place in a collection.
static void*& ScratchSlot()
{
    // Each thread has its own slot, so bad indexes in two threads do not write to the same place.
    static thread_local void* s_p;
    // Cleared on each call, so a value stored through an earlier bad index is not read back as
    // data.
    s_p = NULL;
    return s_p;
}

static bool PtrLess(void* a, void* b)
{
    // Compares the addresses as integers, which gives one total order even for pointers into
    // unrelated objects. The binary searches below depend on it.
    return (UINT_PTR)a < (UINT_PTR)b;
}

// std::vector growth in steps of nGrowBy; false when memory runs out.
template <class T>
static bool ReserveStep(std::vector<T>& v, size_t nGrowBy)
{
    if (v.size() < v.capacity()) return true;
    try {
        // With 16 elements, capacity 16 and a step of 16, room for 32 is requested. Once this
        // succeeds, the caller's insert of one element needs no allocation and so cannot fail for
        // lack of memory.
        v.reserve(v.size() + (nGrowBy ? nGrowBy : 1));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

CPTRARRAY::CPTRARRAY(int nGrowBy, int nInitAlloc)
    : m_buf(sizeof(void*), nGrowBy > 0 ? (UINT)nGrowBy : 16u, nInitAlloc > 0 ? (UINT)nInitAlloc : 0u)
{
}

void* CPTRARRAY::GETAT(int i) const
{
    void** pp = (void**)m_buf.ELEMENTAT(i);
    // NULL can mean either a bad index or a stored null pointer; GETCOUNT tells them apart.
    return pp ? *pp : NULL;
}

void*& CPTRARRAY::ELEMENTAT(int i)
{
    void** pp = (void**)m_buf.ELEMENTAT(i);
    return pp ? *pp : ScratchSlot();
}

BOOL CPTRARRAY::SETAT(int i, void* p)
{
    void** pp = (void**)m_buf.ELEMENTAT(i);
    if (!pp) return FALSE;
    *pp = p;
    return TRUE;
}

int CPTRARRAY::ADD(void* p)
{
    int n = m_buf.GETCOUNT();
    // The new element's index is the count before the insert; -1 means the buffer could not grow.
    return m_buf.INSERT(n, 1, &p) ? n : -1;
}

BOOL CPTRARRAY::INSERTAT(int i, void* p)
{
    return m_buf.INSERT(i, 1, &p);
}

BOOL CPTRARRAY::REMOVEAT(int i, int n)
{
    return m_buf.REMOVEAT(i, n);
}

BOOL CPTRARRAY::FIND(void* p, int* pIndex) const
{
    void** pp = GETDATA();
    // A linear search, since the array keeps insertion order and may hold duplicates; the lowest
    // matching index is returned.
    for (int i = 0, n = GETCOUNT(); i < n; i++) {
        if (pp[i] == p) {
            if (pIndex) *pIndex = i;
            return TRUE;
        }
    }
    if (pIndex) *pIndex = -1;
    return FALSE;
}

BOOL CPTRARRAY::REMOVE(void* p)
{
    int i;
    // Removes the first match; later duplicates stay.
    return FIND(p, &i) && REMOVEAT(i);
}

// ---------------------------------------------------------------------------

struct CPTRSET::Impl {
    // ADD keeps this ascending by address and without duplicates, and INDEXOF relies on that
    // order.
    std::vector<void*> v;
    size_t nGrowBy;
};

CPTRSET::CPTRSET(int nGrowBy, int nInitAlloc)
    : m_p(new Impl)
{
    m_p->nGrowBy = nGrowBy > 0 ? (size_t)nGrowBy : 16;
    if (nInitAlloc > 0) {
        // The initial reservation is only a head start, so its failure is ignored and ADD reserves
        // again when it needs to.
        try { m_p->v.reserve((size_t)nInitAlloc); } catch (const std::exception&) {}
    }
}

CPTRSET::~CPTRSET()
{
    delete m_p;
}

int CPTRSET::GETCOUNT() const
{
    return (int)m_p->v.size();
}

void CPTRSET::REMOVEALL()
{
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<void*>().swap(m_p->v);
}

void* const* CPTRSET::GETDATA() const
{
    return m_p->v.data();
}

int CPTRSET::INDEXOF(void* p) const
{
    auto& v = m_p->v;
    auto it = std::lower_bound(v.begin(), v.end(), p, PtrLess);
    // lower_bound returns the first element not less than p, which may be a larger one or the end,
    // so equality still has to be checked.
    return it != v.end() && *it == p ? (int)(it - v.begin()) : -1;
}

BOOL CPTRSET::CONTAINS(void* p) const
{
    return INDEXOF(p) >= 0;
}

BOOL CPTRSET::ADD(void* p)
{
    auto& v = m_p->v;
    auto it = std::lower_bound(v.begin(), v.end(), p, PtrLess);
    // A pointer already in the set counts as success and nothing is inserted.
    if (it != v.end() && *it == p) return TRUE;
    // The place is kept as an index because ReserveStep may move the storage, which would
    // invalidate the iterator.
    size_t at = (size_t)(it - v.begin());
    if (!ReserveStep(v, m_p->nGrowBy)) return FALSE;
    v.insert(v.begin() + (ptrdiff_t)at, p);
    return TRUE;
}

BOOL CPTRSET::REMOVE(void* p)
{
    int i = INDEXOF(p);
    return i >= 0 && REMOVEAT(i);
}

void* CPTRSET::GETAT(int i) const
{
    return i >= 0 && i < GETCOUNT() ? m_p->v[(size_t)i] : NULL;
}

// The reference leads into the sorted storage: a value written through it must keep the ascending
// order, or INDEXOF can miss elements. It is valid only until the set is next changed.
void*& CPTRSET::ELEMENTAT(int i)
{
    return i >= 0 && i < GETCOUNT() ? m_p->v[(size_t)i] : ScratchSlot();
}

BOOL CPTRSET::REMOVEAT(int i)
{
    if (i < 0 || i >= GETCOUNT()) return FALSE;
    m_p->v.erase(m_p->v.begin() + i);
    return TRUE;
}

// ---------------------------------------------------------------------------

struct CPTRTOPTRDICT::Impl {
    // Pairs of key and value, ascending by key address, each key present once.
    std::vector<std::pair<void*, void*>> v;
    size_t nGrowBy;

    // the index of key, or the index where it would go (negative, ~at)
    int Find(void* key) const
    {
        auto it = std::lower_bound(v.begin(), v.end(), key,
            [](const std::pair<void*, void*>& e, void* k) { return PtrLess(e.first, k); });
        int at = (int)(it - v.begin());
        // The complement keeps a miss negative even at place 0: place 0 gives -1 and place 3 gives
        // -4, and ~(-4) gives 3 back for InsertAt.
        return it != v.end() && it->first == key ? at : ~at;
    }
    bool InsertAt(int at, void* key, void* value)
    {
        if (!ReserveStep(v, nGrowBy)) return false;
        v.insert(v.begin() + at, std::make_pair(key, value));
        return true;
    }
};

CPTRTOPTRDICT::CPTRTOPTRDICT(int nGrowBy, int nInitAlloc)
    : m_p(new Impl)
{
    m_p->nGrowBy = nGrowBy > 0 ? (size_t)nGrowBy : 16;
    if (nInitAlloc > 0) {
        try { m_p->v.reserve((size_t)nInitAlloc); } catch (const std::exception&) {}
    }
}

CPTRTOPTRDICT::~CPTRTOPTRDICT()
{
    delete m_p;
}

int CPTRTOPTRDICT::GETCOUNT() const
{
    return (int)m_p->v.size();
}

void CPTRTOPTRDICT::REMOVEALL()
{
    std::vector<std::pair<void*, void*>>().swap(m_p->v);
}

BOOL CPTRTOPTRDICT::ADD(void* key, void* value)
{
    int i = m_p->Find(key);
    // An existing key is refused and keeps its value, unlike in SET. FALSE can also mean that
    // memory ran out.
    return i < 0 && m_p->InsertAt(~i, key, value);
}

BOOL CPTRTOPTRDICT::SET(void* key, void* value)
{
    int i = m_p->Find(key);
    if (i >= 0) {
        m_p->v[(size_t)i].second = value;
        return TRUE;
    }
    return m_p->InsertAt(~i, key, value);
}

BOOL CPTRTOPTRDICT::LOOKUP(void* key, void** pValue) const
{
    int i = m_p->Find(key);
    if (i < 0) return FALSE;
    // On a miss *pValue is left untouched, so the caller must check the result before using it.
    if (pValue) *pValue = m_p->v[(size_t)i].second;
    return TRUE;
}

BOOL CPTRTOPTRDICT::REMOVE(void* key)
{
    int i = m_p->Find(key);
    return i >= 0 && REMOVEAT(i);
}

BOOL CPTRTOPTRDICT::GETAT(int i, void** pKey, void** pValue) const
{
    if (i < 0 || i >= GETCOUNT()) return FALSE;
    if (pKey) *pKey = m_p->v[(size_t)i].first;
    if (pValue) *pValue = m_p->v[(size_t)i].second;
    return TRUE;
}

void* CPTRTOPTRDICT::GETAT(int i) const
{
    return i >= 0 && i < GETCOUNT() ? m_p->v[(size_t)i].second : NULL;
}

void* CPTRTOPTRDICT::GETKEYAT(int i) const
{
    return i >= 0 && i < GETCOUNT() ? m_p->v[(size_t)i].first : NULL;
}

void*& CPTRTOPTRDICT::ELEMENTAT(int i)
{
    // Gives access to the value only, so writing through it cannot disturb the key order.
    return i >= 0 && i < GETCOUNT() ? m_p->v[(size_t)i].second : ScratchSlot();
}

BOOL CPTRTOPTRDICT::REMOVEAT(int i)
{
    if (i < 0 || i >= GETCOUNT()) return FALSE;
    m_p->v.erase(m_p->v.begin() + i);
    return TRUE;
}
