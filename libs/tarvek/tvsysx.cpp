// System-exclusive banks: the song's dictionary, the text form, files, sending
// and receiving.
#include "tvtransport.h"
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

// ---------------------------------------------------------------------------
// The dictionary: a slot per number.

BOOL CINTTOSYSXBANKPTRDICT::ADD(int n, CSYSXBANK* p)
{
    // An occupied slot is refused, not overwritten, so no bank is lost from the song and m_nCount
    // stays the number of filled slots, which GETAT uses as its bound.
    if (n < 0 || n > SEQ_MAXSYSXBANK || !p || m_apBanks[n]) return FALSE;
    m_apBanks[n] = p;
    m_nCount++;
    return TRUE;
}

BOOL CINTTOSYSXBANKPTRDICT::REMOVE(int n)
{
    // Only the slot is cleared; the bank itself lives on and is freed by CSYSXBANK::DESTROY.
    if (n < 0 || n > SEQ_MAXSYSXBANK || !m_apBanks[n]) return FALSE;
    m_apBanks[n] = NULL;
    m_nCount--;
    return TRUE;
}

BOOL CINTTOSYSXBANKPTRDICT::LOOKUP(int n, CSYSXBANK** pp) const
{
    // *pp is written on a miss too, as NULL. Pass a NULL pp just to ask whether a number is taken.
    CSYSXBANK* p = n >= 0 && n <= SEQ_MAXSYSXBANK ? m_apBanks[n] : NULL;
    if (pp) *pp = p;
    return p != NULL;
}

BOOL CINTTOSYSXBANKPTRDICT::GETAT(int i, int* pn, CSYSXBANK** pp) const
{
    if (i < 0 || i >= m_nCount) return FALSE;
    for (int n = 0; n <= SEQ_MAXSYSXBANK; n++) {
        // i counts down on filled slots only, since an empty one short-circuits the test. With
        // banks 2 and 5 and i = 1, slot 2 takes i to 0 and is passed over, and slot 5 is the
        // answer.
        if (!m_apBanks[n] || i-- > 0) continue;
        if (pn) *pn = n;
        if (pp) *pp = m_apBanks[n];
        return TRUE;
    }
    return FALSE;
}

void CINTTOSYSXBANKPTRDICT::SWAPWITH(CINTTOSYSXBANKPTRDICT* o)
{
    // The counts must change hands with the slots. The banks are not touched, so each keeps its
    // own m_pSeq and m_nNumber.
    for (int n = 0; n <= SEQ_MAXSYSXBANK; n++) std::swap(m_apBanks[n], o->m_apBanks[n]);
    std::swap(m_nCount, o->m_nCount);
}

// ---------------------------------------------------------------------------
// The bank.

CSYSXBANK::CSYSXBANK() : m_wAutoSend(0), m_wPort(0), m_cbData(0), m_pData(NULL), m_pSeq(NULL), m_nNumber(0) {}

CSYSXBANK::~CSYSXBANK()
{
    // The data comes from malloc or realloc, so it goes back through free.
    free(m_pData);
}

CSYSXBANK* CSYSXBANK::CREATE(CSEQ* pSeq, int n)
{
    // The number's range and its free slot are checked before anything is allocated, so the ADD
    // below has no reason left to refuse.
    if (!pSeq || n < 0 || n > SEQ_MAXSYSXBANK || pSeq->m_sysxBanks.LOOKUP(n, NULL)) return NULL;
    CSYSXBANK* p = new (std::nothrow) CSYSXBANK;
    if (!p) return NULL;
    p->m_pSeq = pSeq;
    p->m_nNumber = n;
    pSeq->m_sysxBanks.ADD(n, p);
    return p;
}

void CSYSXBANK::DESTROY(CSYSXBANK* p)
{
    if (!p) return;
    CSYSXBANK* pIn = NULL;
    // The slot is cleared only if it holds this very bank; another bank filed under the same
    // number stays in the dictionary.
    if (p->m_pSeq && p->m_pSeq->m_sysxBanks.LOOKUP(p->m_nNumber, &pIn) && pIn == p)
        p->m_pSeq->m_sysxBanks.REMOVE(p->m_nNumber);
    delete p;
}

BOOL CSYSXBANK::SETNAME(LPCSTR psz)
{
    // A longer name is cut to SEQ_MAXSYSXBANKNAME characters, with one more for the zero; NULL
    // gives an empty name.
    char sz[SEQ_MAXSYSXBANKNAME + 1];
    size_t n = psz ? strlen(psz) : 0;
    if (n > SEQ_MAXSYSXBANKNAME) n = SEQ_MAXSYSXBANKNAME;
    if (n) memcpy(sz, psz, n);
    sz[n] = 0;
    return m_strName.SETTEXT(sz);
}

BOOL CSYSXBANK::SetData(const BYTE* p, DWORD cb)
{
    // The copy is made before the old data is freed: a failed allocation leaves the bank as it
    // was, and p may point into the bank's own bytes. A cb of 0 empties the bank.
    if (cb > SEQ_MAXSYSXLENGTH) return FALSE;
    BYTE* pNew = NULL;
    if (cb) {
        pNew = (BYTE*)malloc(cb);
        if (!pNew) return FALSE;
        memcpy(pNew, p, cb);
    }
    free(m_pData);
    m_pData = pNew;
    m_cbData = cb;
    return TRUE;
}

BOOL CSYSXBANK::APPENDDATA(const BYTE* p, DWORD cb)
{
    if (!cb) return TRUE;
    // Written as a subtraction because m_cbData + cb could wrap for a huge cb. It holds as long as
    // m_cbData stays within the maximum, as SetData and this method keep it.
    if (!p || cb > SEQ_MAXSYSXLENGTH - m_cbData) return FALSE;
    // When realloc fails the old block is still valid, so m_pData is replaced only after success.
    // The block may move, so p must not point into the bank's own data.
    BYTE* pNew = (BYTE*)realloc(m_pData, m_cbData + cb);
    if (!pNew) return FALSE;
    memcpy(pNew + m_cbData, p, cb);
    m_pData = pNew;
    m_cbData += cb;
    return TRUE;
}

void CSYSXBANK::REMOVEALL()
{
    free(m_pData);
    m_pData = NULL;
    m_cbData = 0;
}

// ---------------------------------------------------------------------------
// Text form: 3 characters a byte ("XX" and a blank or the zero), one more for
// each line break.

DWORD CSYSXBANK::GETTEXTLENGTH(int nPerLine) const
{
    if (!m_cbData) return 1;
    // A break puts two characters where a blank would be one. Five bytes at two a line have (5 -
    // 1) / 2 = 2 breaks, so 15 + 2 = 17 characters with the final zero.
    DWORD dwBreaks = nPerLine > 0 ? (m_cbData - 1) / (DWORD)nPerLine : 0;
    return 3 * m_cbData + dwBreaks;
}

// The buffer's size is not checked: it must hold what GETTEXTLENGTH answers for the same nPerLine.
void CSYSXBANK::CONVERTDATATOTEXT(LPSTR psz, int nPerLine) const
{
    static const char s_achHex[] = "0123456789ABCDEF";
    char* p = psz;
    for (DWORD i = 0; i < m_cbData; i++) {
        if (i) {
            if (nPerLine > 0 && i % (DWORD)nPerLine == 0) { *p++ = '\r'; *p++ = '\n'; }
            else *p++ = ' ';
        }
        *p++ = s_achHex[m_pData[i] >> 4];
        *p++ = s_achHex[m_pData[i] & 15];
    }
    *p = 0;
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static BOOL IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The framing of a bank's bytes: messages F0 .. F7 one after another. 0, or
// SYSXTEXT_NOF0 / SYSXTEXT_NOF7 with the index of the byte at fault in *pi.
static int CheckFraming(const BYTE* p, size_t cb, size_t* pi)
{
    // bIn is TRUE between an F0 and its F7. F0 01 F0 fails at index 2, where the second F0 comes
    // too early. No bytes at all pass as correct.
    BOOL bIn = FALSE;
    for (size_t i = 0; i < cb; i++) {
        *pi = i;
        if (!bIn) {
            if (p[i] != 0xF0) return SYSXTEXT_NOF0;
            bIn = TRUE;
        } else if (p[i] == 0xF0) {
            return SYSXTEXT_NOF7;           // a new message before the last ended
        } else if (p[i] == 0xF7) {
            bIn = FALSE;
        }
    }
    *pi = cb;
    // When the data ends inside a message the index is cb, one past the last byte; SETDATAFROMTEXT
    // turns that into the end of the text.
    return bIn ? SYSXTEXT_NOF7 : SYSXTEXT_OK;
}

// The whole text is parsed and its framing checked before SetData is called, so an error leaves
// the bank's old data in place. Blank text empties the bank.
int CSYSXBANK::SETDATAFROMTEXT(LPCSTR psz, int* pnErrorOffset)
{
    int nDummy;
    if (!pnErrorOffset) pnErrorOffset = &nDummy;
    *pnErrorOffset = 0;
    if (!psz) psz = "";
    std::vector<BYTE> ab;
    std::vector<int> aOffset;           // where each byte's token starts
    for (const char* p = psz; *p;) {
        if (IsBlank(*p)) { p++; continue; }
        int nAt = (int)(p - psz);
        int v = 0, nDigits = 0;
        for (; *p && !IsBlank(*p); p++, nDigits++) {
            int d = HexDigit(*p);
            // A token is one or two digits, and a third is an error at its own place: "F0 123"
            // reports offset 5, the 3. A lone "7" is read as 07.
            if (d < 0 || nDigits == 2) { *pnErrorOffset = (int)(p - psz); return SYSXTEXT_NOTANUMBER; }
            v = v * 16 + d;
        }
        if (ab.size() >= SEQ_MAXSYSXLENGTH) return SYSXTEXT_NOMEMORY;
        try { ab.push_back((BYTE)v); aOffset.push_back(nAt); } catch (...) { return SYSXTEXT_NOMEMORY; }
    }
    size_t i;
    int res = CheckFraming(ab.data(), ab.size(), &i);
    if (res != SYSXTEXT_OK) {
        *pnErrorOffset = i < aOffset.size() ? aOffset[i] : (int)strlen(psz);
        return res;
    }
    return SetData(ab.data(), (DWORD)ab.size()) ? SYSXTEXT_OK : SYSXTEXT_NOMEMORY;
}

int CSYSXBANK::APPENDDATAFROMFILE(CFILE* pFile, DWORD cb)
{
    if (!pFile) return SYSXFILE_READERROR;
    if (cb > SEQ_MAXSYSXLENGTH - m_cbData) return SYSXFILE_NOMEMORY;
    std::vector<BYTE> ab;
    try { ab.resize(cb); } catch (...) { return SYSXFILE_NOMEMORY; }
    // READ may deliver less than asked for, so the rest is requested until cb bytes are in; a read
    // of nothing means the file ended early.
    for (DWORD at = 0; at < cb;) {
        DWORD n = pFile->READ(ab.data() + at, cb - at);
        if (n == 0 || n > cb - at) return SYSXFILE_READERROR;
        at += n;
    }
    size_t i;
    // Unlike empty text, an empty file counts as a framing error. Nothing reaches the bank until
    // the bytes read form whole messages by themselves.
    if (!cb || CheckFraming(ab.data(), cb, &i) != SYSXTEXT_OK) return SYSXFILE_FRAMING;
    return APPENDDATA(ab.data(), cb) ? SYSXFILE_OK : SYSXFILE_NOMEMORY;
}

// ---------------------------------------------------------------------------
// Sending and receiving.

static BOOL PortExists(int nPort)
{
    return nPort >= 0 && nPort < CTHEOUTPORTS::GETMIDIPORTCOUNT();
}

// A message of cb bytes on a 31250 baud wire, twice over, and a second for the driver.
static DWORD SysxWireWaitMs(DWORD cb)
{
    // A byte takes ten bits on the wire, with its start and stop bits. 3125 bytes last 1000 ms, so
    // the wait is 1000 + 2 * 1000 = 3000 ms; the cap is one minute. The 2ull keeps the product in
    // 64 bits.
    return (DWORD)std::min<unsigned long long>(60000, 1000 + 2ull * cb * 10 * 1000 / 31250);
}

// One message at a time, each out of the device's queue before the next: the
// progress follows the wire, and a stop takes effect between messages.
int CSYSXBANK::SEND(ISYSXSEND* pProgress)
{
    if (!m_cbData || !m_pData) return SYSXSEND_NODATA;
    if (!PortExists(m_wPort)) return SYSXSEND_NOPORT;
    // one long message each; bytes that are not framed (set directly) go as one
    DWORD at = 0;
    while (at < m_cbData) {
        DWORD end = at + 1;
        // The scan tests the byte before end, so the F7 is included: for F0 01 F7 F0 02 F7 the
        // first message ends at 3, where the next begins.
        if (m_pData[at] == 0xF0)
            while (end < m_cbData && m_pData[end - 1] != 0xF7) end++;
        else
            end = m_cbData;
        if (!TvSendSysxNow(m_wPort, m_pData + at, end - at)) return SYSXSEND_DRIVER;
        if (!TvSysxWaitSent(m_wPort, SysxWireWaitMs(end - at))) return SYSXSEND_DRIVER;
        at = end;
        // a stop after the last message still stops a run of banks
        if (pProgress && !pProgress->OnProgress(at)) return SYSXSEND_CANCELLED;
    }
    return SYSXSEND_OK;
}

enum { SYSXRECV_MAXBUFFERS = 1024, SYSXRECV_MINBUFFER = 16, SYSXRECV_MAXBUFFER = 65536 };
enum { SYSXRECV_POLLMS = 5 };

int CSYSXBANK::RECEIVE(CMIDIINDEV* pInDev, ISYSXRECEIVE* pProgress, const BYTE* pRequest, DWORD cbRequest,
                       int nBuffers, DWORD cbBuffer)
{
    // pProgress is required because only its answer ends the wait loop below.
    if (!pInDev || !pInDev->ISOPEN() || !pProgress) return SYSXRECV_CANNOT;
    if (pRequest && cbRequest && (!PortExists(m_wPort) || cbRequest > SEQ_MAXSYSXLENGTH)) return SYSXRECV_CANNOT;
    // the buffers' space, within what the bank can still take
    nBuffers = std::clamp(nBuffers, 1, (int)SYSXRECV_MAXBUFFERS);
    cbBuffer = std::clamp(cbBuffer, (DWORD)SYSXRECV_MINBUFFER, (DWORD)SYSXRECV_MAXBUFFER);
    size_t cbSpace = (size_t)nBuffers * cbBuffer;
    // cbSpace is just the limit for the tap; no buffers of that size are allocated here.
    if (cbSpace > SEQ_MAXSYSXLENGTH - m_cbData) cbSpace = SEQ_MAXSYSXLENGTH - m_cbData;
    TVSYSXTAP tap;
    // Input is matched by this pointer, so bytes from other devices do not reach the tap.
    tap.pvSource = pInDev;
    tap.cbLimit = cbSpace;
    // listening before the request goes: the answer may come at once
    TvSetSysxTap(&tap);
    if (pRequest && cbRequest && !TvSendSysxNow(m_wPort, pRequest, cbRequest)) {
        // The tap is a local variable, so each way out after it was set must unhook it first.
        TvSetSysxTap(NULL);
        return SYSXRECV_CANNOT;
    }
    BOOL bCancel = FALSE;
    // No size equals this value, so the first progress call comes without a sleep.
    size_t cbSeen = (size_t)-1;
    for (;;) {
        size_t cb;
        {
            // The input thread appends to tap.ab under this lock. It is released before
            // OnProgress, so a slow callback does not hold up input.
            std::lock_guard<std::recursive_mutex> lock(TvLock());
            cb = tap.ab.size();
        }
        if (cb == cbSeen) std::this_thread::sleep_for(std::chrono::milliseconds(SYSXRECV_POLLMS));
        cbSeen = cb;
        bCancel = FALSE;
        if (!pProgress->OnProgress(&bCancel, (DWORD)cb, (DWORD)cbSpace)) break;
    }
    TvSetSysxTap(NULL);             // the input thread no longer touches the tap
    if (bCancel) return SYSXRECV_CANCELLED;
    // Tested before bIn, because an overflow stops in the middle of a message and would otherwise
    // be reported as incomplete.
    if (tap.bOverflow) return SYSXRECV_NOMEMORY;
    if (tap.bIn || tap.bBroken) return SYSXRECV_INCOMPLETE;
    // cbDone is the end of the last complete message. Stopping before anything came appends
    // nothing and still answers SYSXRECV_OK.
    return APPENDDATA(tap.ab.data(), (DWORD)tap.cbDone) ? SYSXRECV_OK : SYSXRECV_NOMEMORY;
}

// ---------------------------------------------------------------------------
// The song's banks.

int CSEQ::SENDAUTOSYSXBANKS(ISYSXSEND* pProgress)
{
    for (int n = 0; n <= SEQ_MAXSYSXBANK; n++) {
        CSYSXBANK* p = NULL;
        if (!m_sysxBanks.LOOKUP(n, &p) || !p->m_wAutoSend || !p->m_cbData) continue;
        int res = p->SEND(pProgress);
        // A driver error on one bank does not keep the later ones from being sent, and it does not
        // show in the result.
        if (res == SYSXSEND_CANCELLED || res == SYSXSEND_NOPORT) return res;
    }
    return SYSXSEND_OK;
}

void CSEQ::REMOVEALLSYSXBANKS()
{
    // DESTROY takes the bank out of its song's dictionary, so index 0 is the next one each time.
    // The loop ends only if each bank's m_pSeq is this song.
    CSYSXBANK* p = NULL;
    while (m_sysxBanks.GETAT(0, NULL, &p)) CSYSXBANK::DESTROY(p);
}
