// The utility library's files: one byte-stream interface over disk and memory.
// Included by orvutil.h; builds without windows.h.
#pragma once
#include "orvtypes.h"

class CFILE {
public:
    // open modes, combined with |
    enum { modeRead = 0x0001, modeWrite = 0x0002, modeReadWrite = 0x0003, modeCreate = 0x1000 };
    enum { begin = 0, current = 1, end = 2 };           // SEEK origins

    CFILE() {}
    virtual ~CFILE() {}
    CFILE(const CFILE&) = delete;
    CFILE& operator=(const CFILE&) = delete;

    virtual BOOL ISOPEN() const = 0;
    // bytes transferred; fewer than asked means end of file (READ) or a full or failed device (WRITE)
    virtual DWORD READ(void* pBuf, DWORD cb) = 0;
    virtual DWORD WRITE(const void* pBuf, DWORD cb) = 0;
    // the new position, or -1 when the position is refused (before 0, or the file is closed)
    virtual LONG SEEK(LONG lOffset, int nFrom) = 0;
    virtual LONG GETPOSITION() const = 0;
    virtual LONG GETLENGTH() const = 0;
    // TRUE when everything written reached its medium
    virtual BOOL FLUSH() = 0;
};

// A disk file with a write-back and read-ahead buffer of its own.
class CBUFDISKFILE : public CFILE {
public:
    explicit CBUFDISKFILE(UINT cbBuffer = 8192);
    ~CBUFDISKFILE() override;
    BOOL OPEN(LPCSTR pszName, UINT nMode);       // modeWrite without modeRead truncates/creates
    BOOL CLOSE();                                // FALSE when buffered data could not be written
    BOOL ISOPEN() const override;
    DWORD READ(void* pBuf, DWORD cb) override;
    DWORD WRITE(const void* pBuf, DWORD cb) override;
    LONG SEEK(LONG lOffset, int nFrom) override;
    LONG GETPOSITION() const override;
    LONG GETLENGTH() const override;
    BOOL FLUSH() override;
private:
    BOOL FlushWrite();
    void DropBuffer();
    void* m_hFile;          // FILE* or HANDLE, the implementation's
    BYTE* m_pBuf;
    UINT m_cbBuf;
    UINT m_nBufPos;         // next byte in the buffer
    UINT m_nBufLen;         // valid bytes in the buffer (read) or bytes pending (write)
    BOOL m_bDirty;          // the buffer holds unwritten data
    LONG m_lBufStart;       // file position of the buffer's first byte
    BOOL m_bFailed;         // a write failed: further writes answer 0
    UINT m_nMode;
};

// A disk file without buffering: every call goes to the system.
class CRAWDISKFILE : public CFILE {
public:
    CRAWDISKFILE();
    ~CRAWDISKFILE() override;
    BOOL OPEN(LPCSTR pszName, UINT nMode);
    BOOL CLOSE();
    BOOL ISOPEN() const override;
    DWORD READ(void* pBuf, DWORD cb) override;
    DWORD WRITE(const void* pBuf, DWORD cb) override;
    LONG SEEK(LONG lOffset, int nFrom) override;
    LONG GETPOSITION() const override;
    LONG GETLENGTH() const override;
    BOOL FLUSH() override;
private:
    void* m_hFile;
    UINT m_nMode;
    LONG m_lPos;
    BOOL m_bFailed;         // a write failed: further writes answer 0
};

// A file in a global memory block that grows by a fixed step as it is written.
// The block stays the caller's: OPEN attaches it, CLOSE detaches it and hands back
// the (possibly reallocated) block and the length of the data in it.
class CMEMFILE : public CFILE {
public:
    explicit CMEMFILE(UINT cbGrowBy = 4096);
    ~CMEMFILE() override;                        // detaches; never frees the caller's block
    BOOL OPEN(HGLOBAL hBlock, DWORD cbSize);     // cbSize: bytes readable from the block
    BOOL CLOSE(HGLOBAL* phBlock, DWORD* pcbLength);
    BOOL ISOPEN() const override;
    DWORD READ(void* pBuf, DWORD cb) override;
    DWORD WRITE(const void* pBuf, DWORD cb) override;
    LONG SEEK(LONG lOffset, int nFrom) override;
    LONG GETPOSITION() const override;
    LONG GETLENGTH() const override;
    BOOL FLUSH() override;
private:
    BOOL Grow(DWORD cbNeeded);
    HGLOBAL m_hBlock;
    BYTE* m_pData;          // the locked block
    DWORD m_cbAlloc;        // the block's size
    DWORD m_cbLength;       // bytes of data
    DWORD m_nPos;
    UINT m_cbGrowBy;
    BOOL m_bFailed;         // the block could not grow: further writes answer 0
};
