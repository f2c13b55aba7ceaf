// The utility library: strings, pointer collections, range sets, growable
// buffers, 64-bit values, files and 32-bit arithmetic (portable, no windows.h),
// plus string-table, path, window and drawing helpers (Win32 only, at the end).
//
// Conventions for callers:
// - Failures are return values (FALSE, NULL, -1); nothing throws out of the library.
// - Indices are 0-based ints; an index out of range is refused, never trusted.
// - Counts and elements are read through accessors: GETCOUNT() and GETDATA()
//   (a contiguous block valid until the next change), GETAT(i), ELEMENTAT(i).
#pragma once
#include "orvtypes.h"
#include "orvfile.h"
#include <stdint.h>

// ---------------------------------------------------------------------------
// Text

// A text object. Its text pointer (GETPTR) is NULL for the empty text;
// GETTEXT never answers NULL. A failed allocation leaves the old text.
class CSTRING {
public:
    CSTRING() : m_psz(NULL) {}
    CSTRING(LPCSTR psz);
    CSTRING(const CSTRING& s);
    CSTRING(CSTRING&& s) noexcept : m_psz(s.m_psz) { s.m_psz = NULL; }
    ~CSTRING();

    CSTRING& operator=(LPCSTR psz);
    CSTRING& operator=(const CSTRING& s);
    CSTRING& operator=(CSTRING&& s) noexcept;
    CSTRING& operator+=(LPCSTR psz);
    CSTRING& operator+=(const CSTRING& s);
    CSTRING& operator+=(char ch);

    // checked forms: FALSE when memory runs out (the text is then unchanged);
    // SETTEXT takes at most cch characters (all of them when cch < 0)
    BOOL SETTEXT(LPCSTR psz, int cch = -1);
    BOOL APPEND(LPCSTR psz, int cch = -1);

    LPCSTR GETPTR() const { return m_psz; }             // NULL when empty
    LPCSTR GETTEXT() const { return m_psz ? m_psz : ""; }
    int GETLENGTH() const;
    BOOL ISEMPTY() const { return m_psz == NULL; }
    void EMPTY();
    int COMPARE(LPCSTR psz) const;                      // as strcmp; NULL is ""
    BOOL operator==(LPCSTR psz) const { return COMPARE(psz) == 0; }
    BOOL operator!=(LPCSTR psz) const { return COMPARE(psz) != 0; }
    BOOL operator==(const CSTRING& s) const { return COMPARE(s.m_psz) == 0; }
    BOOL operator!=(const CSTRING& s) const { return COMPARE(s.m_psz) != 0; }
#ifdef _WIN32
    BOOL LOADSTRING(HINSTANCE hInst, UINT id);          // FALSE (and empty) when missing
#endif
private:
    LPSTR m_psz;
};

// ---------------------------------------------------------------------------
// Lock count and the collections' common base

class CLOCKABLEOBJECT {
public:
    enum { MAXLOCKS = 0xFFFF };
    CLOCKABLEOBJECT() : m_nLocks(0) {}
    CLOCKABLEOBJECT(const CLOCKABLEOBJECT&) : m_nLocks(0) {}   // a copy starts unlocked
    CLOCKABLEOBJECT& operator=(const CLOCKABLEOBJECT&) { return *this; }
    BOOL LOCK();                    // FALSE when the count is at MAXLOCKS
    BOOL UNLOCK();                  // FALSE when not locked
    BOOL ISLOCKED() const { return m_nLocks != 0; }
    UINT GETLOCKCOUNT() const { return m_nLocks; }
private:
    UINT m_nLocks;
};

class CCOLLECTION : public CLOCKABLEOBJECT {
public:
    virtual ~CCOLLECTION() {}
    virtual int GETCOUNT() const = 0;
    BOOL ISEMPTY() const { return GETCOUNT() == 0; }
    virtual void REMOVEALL() = 0;
};

// ---------------------------------------------------------------------------
// Growable buffers of fixed-size elements

class CGROWBUF {
public:
    // nGrowBy: elements added per reallocation (at least 1);
    // nInitAlloc: elements reserved at once (a failure there leaves the buffer empty)
    explicit CGROWBUF(UINT cbElement, UINT nGrowBy = 16, UINT nInitAlloc = 0);
    virtual ~CGROWBUF();
    CGROWBUF(const CGROWBUF&) = delete;
    CGROWBUF& operator=(const CGROWBUF&) = delete;

    // becomes a copy of src; FALSE (unchanged) when the element sizes differ or memory runs out
    virtual BOOL COPY(const CGROWBUF& src);
    // new elements are zero-filled; FALSE when n < 0 or memory runs out
    virtual BOOL SETLENGTH(int n);
    // n elements before index i (0..count), copied from pSrc or zero-filled
    virtual BOOL INSERT(int i, int n, const void* pSrc = NULL);
    // removes elements i..i+n-1; n is cut at the end; FALSE when i is not 0..count-1
    virtual BOOL REMOVEAT(int i, int n = 1);
    BOOL APPEND(const void* pSrc, int n = 1) { return INSERT(m_nCount, n, pSrc); }
    void REMOVEALL();               // empty, memory freed

    int GETCOUNT() const { return m_nCount; }
    BOOL ISEMPTY() const { return m_nCount == 0; }
    UINT GETELEMENTSIZE() const { return m_cbElement; }
    void* GETDATA() const { return m_pBase; }           // NULL while nothing is allocated
    void* ELEMENTAT(int i) const;                       // NULL out of range
protected:
    BOOL Reserve(int n);
    BYTE* m_pBase;
    int m_nCount;
    int m_nAlloc;
    UINT m_cbElement;
    UINT m_nGrowBy;
};

// The same buffer for large element counts (no 64 KB segments in a flat address space).
class CHUGEGROWBUF : public CGROWBUF {
public:
    explicit CHUGEGROWBUF(UINT cbElement, UINT nGrowBy = 16, UINT nInitAlloc = 0)
        : CGROWBUF(cbElement, nGrowBy, nInitAlloc) {}
};

// ---------------------------------------------------------------------------
// Pointer collections

// An array of pointers in an embedded huge buffer; GETDATA() gives the elements.
class CPTRARRAY : public CCOLLECTION {
public:
    explicit CPTRARRAY(int nGrowBy = 16, int nInitAlloc = 0);
    int GETCOUNT() const override { return m_buf.GETCOUNT(); }
    void REMOVEALL() override { m_buf.REMOVEALL(); }
    void** GETDATA() const { return (void**)m_buf.GETDATA(); }

    void* GETAT(int i) const;                           // NULL out of range
    // out of range: a scratch slot holding NULL, so a bad index cannot write into the array
    void*& ELEMENTAT(int i);
    void*& operator[](int i) { return ELEMENTAT(i); }
    void* operator[](int i) const { return GETAT(i); }
    BOOL SETAT(int i, void* p);
    int ADD(void* p);                                   // the new index, -1 when out of memory
    BOOL INSERTAT(int i, void* p);                      // i in 0..count
    BOOL REMOVEAT(int i, int n = 1);
    BOOL REMOVE(void* p);                               // the first occurrence
    BOOL FIND(void* p, int* pIndex) const;              // the first occurrence
private:
    CHUGEGROWBUF m_buf;
};

// A set of distinct pointers, kept in ascending order of their unsigned values
// (so small numbers stored as pointers come out sorted).
class CPTRSET : public CCOLLECTION {
public:
    explicit CPTRSET(int nGrowBy = 16, int nInitAlloc = 0);
    ~CPTRSET() override;
    CPTRSET(const CPTRSET&) = delete;
    CPTRSET& operator=(const CPTRSET&) = delete;
    int GETCOUNT() const override;
    void REMOVEALL() override;
    void* const* GETDATA() const;

    BOOL ADD(void* p);              // TRUE when p is in the set afterwards
    BOOL REMOVE(void* p);           // TRUE when p was there
    BOOL CONTAINS(void* p) const;
    int INDEXOF(void* p) const;     // -1 when absent
    void* GETAT(int i) const;       // NULL out of range
    // writing through the reference must keep the order; out of range: a scratch slot
    void*& ELEMENTAT(int i);
    BOOL REMOVEAT(int i);
private:
    struct Impl;
    Impl* m_p;
};

// A dictionary from pointer to pointer, kept in ascending order of the keys' unsigned values.
class CPTRTOPTRDICT : public CCOLLECTION {
public:
    explicit CPTRTOPTRDICT(int nGrowBy = 16, int nInitAlloc = 0);
    ~CPTRTOPTRDICT() override;
    CPTRTOPTRDICT(const CPTRTOPTRDICT&) = delete;
    CPTRTOPTRDICT& operator=(const CPTRTOPTRDICT&) = delete;
    int GETCOUNT() const override;
    void REMOVEALL() override;

    BOOL ADD(void* key, void* value);           // FALSE when the key is there already
    BOOL SET(void* key, void* value);           // replaces or adds
    BOOL LOOKUP(void* key, void** pValue) const;    // TRUE when found; pValue may be NULL
    BOOL REMOVE(void* key);
    BOOL GETAT(int i, void** pKey, void** pValue) const;
    void* GETAT(int i) const;                   // the value at i, NULL out of range
    void* GETKEYAT(int i) const;
    void*& ELEMENTAT(int i);                    // the value at i; out of range: a scratch slot
    BOOL REMOVEAT(int i);
private:
    struct Impl;
    Impl* m_p;
};

// ---------------------------------------------------------------------------
// Sorted set of half-open ranges [lFrom, lThru)

struct RANGE {
    LONG lFrom;     // included
    LONG lThru;     // excluded
};

// Disjoint ranges, sorted, never touching (touching ones are merged).
class CRANGESET : public CGROWBUF {
public:
    explicit CRANGESET(UINT nGrowBy = 16) : CGROWBUF(sizeof(RANGE), nGrowBy) {}
    const RANGE* GETDATA() const { return (const RANGE*)m_pBase; }
    RANGE GETAT(int i) const;       // {0, 0} out of range

    // an empty range (thru <= from) changes nothing and answers TRUE
    BOOL INCLUDE(LONG lFrom, LONG lThru);
    BOOL EXCLUDE(LONG lFrom, LONG lThru);   // FALSE only when a split runs out of memory
    int INDEXWITHFROMLE(LONG t) const;      // the last range with from <= t, -1 when none
    BOOL CONTAINS(LONG t) const;
    // opens amount units at t: everything at or after t moves up, a range across t splits
    // (the opened units are not in the set); values are held at the LONG maximum
    BOOL SLIDEINS(LONG t, LONG amount);
    // closes amount units at t: [t, t + amount) leaves the set, everything after moves down
    BOOL SLIDEDEL(LONG t, LONG amount);
};

// ---------------------------------------------------------------------------
// 64-bit unsigned values {low dword, high dword}

struct QWORD {
    DWORD dwLow;
    DWORD dwHigh;
    QWORD() : dwLow(0), dwHigh(0) {}
    QWORD(DWORD dw) : dwLow(dw), dwHigh(0) {}
    QWORD(DWORD lo, DWORD hi) : dwLow(lo), dwHigh(hi) {}
    uint64_t VALUE() const { return ((uint64_t)dwHigh << 32) | dwLow; }
    static QWORD FROM(uint64_t v) { return QWORD((DWORD)v, (DWORD)(v >> 32)); }
};

// Arithmetic modulo 2^64 except where noted.
QWORD ADDQQ(const QWORD& a, const QWORD& b);
QWORD SUBQQ(const QWORD& a, const QWORD& b);
QWORD MULQW(const QWORD& a, DWORD w);
// truncating division; a zero divisor answers 0 with remainder 0
QWORD DIVRQD(const QWORD& a, DWORD d, DWORD* pdwRemainder = NULL);
int CMPQQ(const QWORD& a, const QWORD& b);      // -1, 0 or 1

// a * b / c with a 64-bit intermediate, truncated toward zero and held within the
// LONG range; c == 0 answers 0
LONG MULDIV32(LONG a, LONG b, LONG c);

// ---------------------------------------------------------------------------
// Whole files

// Copies from to to through a temporary file beside to, so a failed copy leaves
// an existing to untouched. FALSE when from cannot be read or to cannot be written.
BOOL COPYFILE(LPCSTR pszFrom, LPCSTR pszTo);
// The backup name of a file: the last character of its extension becomes '~'
// ("WINMOLV.INI" -> "WINMOLV.IN~"); an extension already ending in '~' gets one
// more '~', a name without an extension gets ".~". FALSE when it does not fit.
BOOL MAKEBACKUPNAME(LPCSTR pszName, LPSTR pszBackup, int cbBackup);
// Copies the file to its backup name before the caller overwrites it.
// FALSE when there is no such file or the copy failed (an old backup then stays).
BOOL VERBACKUPFILE(LPCSTR pszName);

// ---------------------------------------------------------------------------
// Win32 only: string table, paths, windows and drawing

#ifdef _WIN32
// The text of a string-table entry, valid for the rest of the run; "" when missing.
LPCSTR LOADSTRINGPTR(HINSTANCE hInst, UINT id);
// The text split at each '^' into NUL-ended items, ended by an empty item.
// Never writes past cbBuf; what does not fit is cut, and the list is still ended.
// Answers the characters stored before the final two NULs, 0 when missing.
int LOADSTRINGLIST(HINSTANCE hInst, UINT id, LPSTR pBuf, int cbBuf);
// The program's directory (of hInst's module) plus pszFile; FALSE (and "") when it does not fit.
BOOL MAKEEXEPATHNAME(HINSTANCE hInst, LPSTR pBuf, int cbBuf, LPCSTR pszFile);

// Centres the window on its owner (or parent; the screen without one), or on the
// screen when bOnScreen is set; the window is kept on the screen's work area.
void CENTERWINDOW(HWND hwnd, BOOL bOnScreen);
// A one-pixel sunken (inset) or raised (outset) edge just inside the rectangle.
void DRAW3DRECTINSET(HDC hdc, const RECT* prc);
void DRAW3DRECTOUTSET(HDC hdc, const RECT* prc);
// An owner-drawn push button: a raised face (sunken while pressed), the bitmap
// resource centred on it (greyed when disabled) and the focus frame. FALSE when
// the bitmap is missing (the face is still drawn).
BOOL DRAWBITMAPBUTTON(HINSTANCE hInst, LPCSTR pszBitmap, const DRAWITEMSTRUCT* pdis);
// DrawText without flicker: the rectangle is filled with the DC's brush and the text
// drawn off screen, then copied in one go. DT_VCENTER and DT_BOTTOM also place
// word-broken text. Answers the text's height, 0 on failure.
int DRAWTEXTNF(HDC hdc, const RECT* prc, LPCSTR psz, int cch, UINT uFormat);
// A new font for hdcTo like the one selected into hdcFrom (same face, height and
// average width in logical units); the caller selects and deletes it. NULL on failure.
HFONT CREATEMATCHINGFONT(HDC hdcFrom, HDC hdcTo);
// The number of colours of the display (16777216 for 24 bits and more).
LONG GETNUMBEROFCOLORS();
// After nDelayMs, while hwnd holds the capture and the left button is down, a
// WM_MOUSEMOVE at the cursor is posted to hwnd (hwndUpdate, when given, is updated
// first). One request per window is pending at a time. FALSE when no timer was set.
BOOL GENERATEMOUSEMOVEWHILELBUTTONISDOWN(HWND hwnd, HWND hwndUpdate, UINT nDelayMs);
#endif
