// Byte-level reading and writing for the song files.
#pragma once
#include "tarvek.h"
#include <string.h>
#include <algorithm>
#include <vector>
#include <string>

enum { TV_MAXFILE = 0x20000000 };      // files above 512 MB are refused

// Writes to memory; FLUSHTO hands it to the file. Made with a file, it streams
// instead: the bytes go to the file in blocks as they come, and a patch of a
// place already written seeks back to it.
class CTvWriter {
public:
    std::vector<BYTE> m_ab;         // everything, or (streaming) what is not yet in the file
    BOOL m_bFailed = FALSE;
    CTvWriter() {}
    // bHold: bytes go to the file only at Commit(), so everything since the
    // last one can still be patched in memory
    explicit CTvWriter(CFILE* pFile, BOOL bHold = FALSE)
        : m_pFile(pFile), m_lStart(pFile ? pFile->GETPOSITION() : 0), m_bHold(bHold)
    {
        if (m_lStart < 0) m_bFailed = TRUE;
    }
    BOOL Streaming() const { return m_pFile != NULL; }
    size_t Written() const { return m_cbWritten; }
    void Commit() { if (m_pFile) Drain(); }
    void Bytes(const void* p, size_t cb)
    {
        if (m_pFile && m_bFailed) return;      // the file is lost: nothing more to keep
        if (m_pFile && !m_bHold && m_ab.size() + cb > STREAMBLOCK) {
            Drain();
            if (cb > STREAMBLOCK) { WriteFile(p, cb); return; }
        }
        try { m_ab.insert(m_ab.end(), (const BYTE*)p, (const BYTE*)p + cb); }
        catch (...) { m_bFailed = TRUE; }
    }
    void U8(unsigned v) { BYTE b = (BYTE)v; Bytes(&b, 1); }
    void U16(unsigned v) { BYTE b[2] = { (BYTE)v, (BYTE)(v >> 8) }; Bytes(b, 2); }
    void U32(DWORD v) { BYTE b[4] = { (BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24) }; Bytes(b, 4); }
    void I16(int v) { U16((unsigned)(v & 0xFFFF)); }
    void I32(LONG v) { U32((DWORD)v); }
    void Str(LPCSTR psz)
    {
        size_t n = psz ? strlen(psz) : 0;
        if (n > 0xFFFF) n = 0xFFFF;
        U16((unsigned)n);
        Bytes(psz ? psz : "", n);
    }
    // big-endian forms for the MIDI file
    void BE16(unsigned v) { U8(v >> 8); U8(v); }
    void BE32(DWORD v) { U8(v >> 24); U8(v >> 16); U8(v >> 8); U8(v); }
    void Vlq(DWORD v)
    {
        BYTE b[5]; int n = 0;
        b[n++] = (BYTE)(v & 0x7F);
        while (v >>= 7) b[n++] = (BYTE)(0x80 | (v & 0x7F));
        while (n) U8(b[--n]);
    }
    size_t Pos() const { return m_cbWritten + m_ab.size(); }
    void PatchU32(size_t at, DWORD v)
    {
        BYTE b[4] = { (BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24) };
        Patch(at, b);
    }
    void PatchBE32(size_t at, DWORD v)
    {
        BYTE b[4] = { (BYTE)(v >> 24), (BYTE)(v >> 16), (BYTE)(v >> 8), (BYTE)v };
        Patch(at, b);
    }
    BOOL FlushTo(CFILE* pFile)
    {
        if (m_bFailed) return FALSE;
        if (m_pFile) {
            if (pFile != m_pFile) return FALSE;
            Drain();
            return !m_bFailed && pFile->FLUSH();
        }
        size_t at = 0;
        while (at < m_ab.size()) {
            DWORD cb = (DWORD)std::min<size_t>(m_ab.size() - at, 0x40000);
            if (pFile->WRITE(&m_ab[at], cb) != cb) return FALSE;
            at += cb;
        }
        return pFile->FLUSH();
    }
private:
    enum : size_t { STREAMBLOCK = 0x40000 };
    void WriteFile(const void* p, size_t cb)
    {
        if (m_bFailed) { m_cbWritten += cb; return; }
        const BYTE* pb = (const BYTE*)p;
        while (cb) {
            DWORD n = (DWORD)std::min<size_t>(cb, 0x40000);
            // a failed write still counts its bytes, so positions stay where the patches expect
            if (m_pFile->WRITE(pb, n) != n) { m_bFailed = TRUE; m_cbWritten += cb; return; }
            pb += n;
            cb -= n;
            m_cbWritten += n;
        }
    }
    void Drain()
    {
        WriteFile(m_ab.data(), m_ab.size());
        m_ab.clear();
    }
    void Patch(size_t at, const BYTE b[4])
    {
        if (at + 4 > Pos()) return;
        for (int i = 0; i < 4; i++) {
            size_t pos = at + i;
            if (pos >= m_cbWritten) { m_ab[pos - m_cbWritten] = b[i]; continue; }
            // already in the file: write it there and come back to the end
            if (m_bFailed) continue;
            LONG lAt = m_lStart + (LONG)pos;
            if (m_pFile->SEEK(lAt, CFILE::begin) != lAt || m_pFile->WRITE(&b[i], 1) != 1) m_bFailed = TRUE;
            LONG lEnd = m_lStart + (LONG)m_cbWritten;
            if (m_pFile->SEEK(lEnd, CFILE::begin) != lEnd) m_bFailed = TRUE;
        }
    }
    CFILE* m_pFile = NULL;
    LONG m_lStart = 0;              // where the writing began in the file
    BOOL m_bHold = FALSE;
    size_t m_cbWritten = 0;         // bytes already in the file
};

// Reads from a bounded block; any read past the end sets the failure flag and
// answers zeros, so a parser checks Ok() at its decision points.
class CTvReader {
public:
    const BYTE* m_p;
    size_t m_cb;
    size_t m_at;
    BOOL m_bFailed;
    CTvReader(const BYTE* p, size_t cb) : m_p(p), m_cb(cb), m_at(0), m_bFailed(FALSE) {}
    BOOL Ok() const { return !m_bFailed; }
    size_t Left() const { return m_bFailed ? 0 : m_cb - m_at; }
    BOOL Need(size_t n) { if (m_bFailed || n > m_cb - m_at) { m_bFailed = TRUE; return FALSE; } return TRUE; }
    const BYTE* Take(size_t n) { if (!Need(n)) return NULL; const BYTE* p = m_p + m_at; m_at += n; return p; }
    unsigned U8() { const BYTE* p = Take(1); return p ? p[0] : 0; }
    unsigned U16() { const BYTE* p = Take(2); return p ? (p[0] | (p[1] << 8)) : 0; }
    DWORD U32() { const BYTE* p = Take(4); return p ? (p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24)) : 0; }
    int I16() { return (short)U16(); }
    LONG I32() { return (LONG)U32(); }
    int I8() { return (signed char)U8(); }
    BOOL Str(std::string* ps)
    {
        unsigned n = U16();
        const BYTE* p = Take(n);
        if (!p) return FALSE;
        try { ps->assign((const char*)p, n); } catch (...) { m_bFailed = TRUE; return FALSE; }
        return TRUE;
    }
    unsigned BE16() { const BYTE* p = Take(2); return p ? ((p[0] << 8) | p[1]) : 0; }
    DWORD BE32() { const BYTE* p = Take(4); return p ? (((DWORD)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]) : 0; }
    // at most four bytes, so at most 0x0FFFFFFF
    DWORD Vlq()
    {
        DWORD v = 0;
        for (int i = 0; i < 4; i++) {
            unsigned b = U8();
            if (m_bFailed) return 0;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        m_bFailed = TRUE;
        return 0;
    }
};

// Whole-file read from the current position, bounded; FALSE when too large or unreadable.
BOOL TvReadAll(CFILE* pFile, std::vector<BYTE>* pab);

// the loaders fill an empty song; answers a SEQRES_ code
int TvLoadWork(CSEQ* pSeq, const BYTE* p, size_t cb);
// the same, read from the file after its first four bytes (the magic) a chunk at a time
int TvLoadWorkFile(CSEQ* pSeq, CFILE* pFile);
int TvSaveWork(const CSEQ* pSeq, CTvWriter* pw, int nFormat);
int TvLoadMidi(CSEQ* pSeq, const BYTE* p, size_t cb);
// the same, read from the file after its first four bytes ("MThd") a chunk at a time
int TvLoadMidiFile(CSEQ* pSeq, CFILE* pFile);
int TvSaveMidi(const CSEQ* pSeq, CTvWriter* pw, int nMidiFormat);
BOOL TvIsWork(const BYTE* p, size_t cb);
BOOL TvIsMidi(const BYTE* p, size_t cb);
