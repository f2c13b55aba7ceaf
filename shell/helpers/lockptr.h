// Lockable typed collections: the utility library's pointer collections with a
// lock count of their own, so a collection handed between windows can be held
// against change while somebody walks it.
#pragma once
#include "orvutil.h"

class CLockable : public CLOCKABLEOBJECT {
public:
    CLockable() {}
    virtual ~CLockable() = 0;
    virtual BOOL Lock() = 0;
    virtual void Unlock() = 0;
};

// A set of pointers (ascending by value); the track sets handed between views hold CTRACK*.
class CLockPtrSet : public CLockable {
public:
    CLockPtrSet(int nGrowBy = 16, int nInitAlloc = 0) : m_set(nGrowBy, nInitAlloc) {}
    ~CLockPtrSet() override;

    int GetCount() const { return m_set.GETCOUNT(); }
    BOOL IsEmpty() const { return m_set.ISEMPTY(); }
    void*& ElementAt(int i) { return m_set.ELEMENTAT(i); }
    void*& operator[](int i) { return m_set.ELEMENTAT(i); }
    void* GetAt(int i) const { return m_set.GETAT(i); }
    void* operator[](int i) const { return m_set.GETAT(i); }
    BOOL Contains(void* p) const { return m_set.CONTAINS(p); }
    BOOL Add(void* p) { return m_set.ADD(p); }
    BOOL Remove(void* p) { return m_set.REMOVE(p); }
    BOOL RemoveAt(int i) { return m_set.REMOVEAT(i); }
    void RemoveAll() { m_set.REMOVEALL(); }

    BOOL Lock() override;       // the base, then (only when that worked) the set
    void Unlock() override;     // the base, then the set
protected:
    CPTRSET m_set;
};

// An array of pointers.
class CLockPtrArray : public CLockable {
public:
    CLockPtrArray(int nGrowBy = 16, int nInitAlloc = 0) : m_array(nGrowBy, nInitAlloc) {}
    ~CLockPtrArray() override;

    int GetCount() const { return m_array.GETCOUNT(); }
    BOOL IsEmpty() const { return m_array.ISEMPTY(); }
    void** GetData() const { return m_array.GETDATA(); }
    void*& ElementAt(int i) { return m_array.ELEMENTAT(i); }
    void*& operator[](int i) { return m_array.ELEMENTAT(i); }
    void* GetAt(int i) const { return m_array.GETAT(i); }
    void* operator[](int i) const { return m_array.GETAT(i); }
    BOOL SetAt(int i, void* p) { return m_array.SETAT(i, p); }
    BOOL Find(void* p, int* pIndex) const { return m_array.FIND(p, pIndex); }
    int Add(void* p) { return m_array.ADD(p); }
    BOOL InsertAt(int i, void* p) { return m_array.INSERTAT(i, p); }
    BOOL RemoveAt(int i, int n = 1) { return m_array.REMOVEAT(i, n); }
    BOOL Remove(void* p) { return m_array.REMOVE(p); }
    void RemoveAll() { m_array.REMOVEALL(); }

    BOOL Lock() override;
    void Unlock() override;
protected:
    CPTRARRAY m_array;
};

// A dictionary from pointer to pointer (ascending by key); index access gives the values.
class CLockPtrDict : public CLockable {
public:
    CLockPtrDict(int nGrowBy = 16, int nInitAlloc = 0) : m_dict(nGrowBy, nInitAlloc) {}
    ~CLockPtrDict() override;

    int GetCount() const { return m_dict.GETCOUNT(); }
    BOOL IsEmpty() const { return m_dict.ISEMPTY(); }
    void*& ElementAt(int i) { return m_dict.ELEMENTAT(i); }
    void*& operator[](int i) { return m_dict.ELEMENTAT(i); }
    void* operator[](int i) const { return m_dict.GETAT(i); }
    void* GetAt(int i) const { return m_dict.GETAT(i); }
    BOOL GetAt(int i, void** pKey, void** pValue) const { return m_dict.GETAT(i, pKey, pValue); }
    void* GetKeyAt(int i) const { return m_dict.GETKEYAT(i); }
    BOOL Lookup(void* key, void** pValue) const { return m_dict.LOOKUP(key, pValue); }
    BOOL Add(void* key, void* value) { return m_dict.ADD(key, value); }
    BOOL Set(void* key, void* value) { return m_dict.SET(key, value); }
    BOOL Remove(void* key) { return m_dict.REMOVE(key); }
    BOOL RemoveAt(int i) { return m_dict.REMOVEAT(i); }
    void RemoveAll() { m_dict.REMOVEALL(); }

    BOOL Lock() override;
    void Unlock() override;
protected:
    CPTRTOPTRDICT m_dict;
};

// A set of 16-bit track numbers (0..65535), one per element of the pointer set,
// so GetAt walks them in ascending order.
class TrackNumberSet : public CLockable {
public:
    TrackNumberSet(int nGrowBy = 16, int nInitAlloc = 0) : m_set(nGrowBy, nInitAlloc) {}
    ~TrackNumberSet() override;

    int GetCount() const { return m_set.GETCOUNT(); }
    BOOL IsEmpty() const { return m_set.ISEMPTY(); }
    int GetAt(int i) const;                     // -1 out of range
    int operator[](int i) const { return GetAt(i); }
    BOOL Contains(int n) const;
    BOOL Add(int n);                            // FALSE for a number outside 0..65535
    BOOL Remove(int n);
    BOOL RemoveAt(int i) { return m_set.REMOVEAT(i); }
    void RemoveAll() { m_set.REMOVEALL(); }

    BOOL Lock() override;
    void Unlock() override;
protected:
    CPTRSET m_set;
};
