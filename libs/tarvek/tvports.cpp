// Output ports and the MIDI devices behind them, and immediate output.
#include "tvmidiio.h"
#include "tvtransport.h"
#include <stdio.h>
#include <new>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Shared state of the output ports and input devices, filled by InitPorts on first use. names and
// devs are parallel, one entry per MIDI port, and must grow and shrink together.
struct PORTS {
    BOOL bInit = FALSE;
    BOOL bFake = FALSE;                     // the test devices stand in for the system's
    std::vector<bool> fakeOpens;            // by fake device number
    std::vector<void*> retired;             // device records replaced: a caller may still hold one
    CMIDIOUTDEVPTRLIST outDevs;
    CMIDIINDEVPTRLIST inDevs;
    std::vector<std::string> names;         // port i plays on the device of that name
    std::vector<CMIDIOUTDEV*> devs;         // NULL: silent
    // Audio ports count down from -1, so a count of 2 makes -1 and -2 valid port numbers.
    int nAudioPorts = 0;
    CSTRING strName;
};

PORTS& P()
{
    static PORTS* p = new PORTS;
    return *p;
}

// The device of that name no port plays on yet, else the first of that name:
// two devices that share a name serve two ports.
CMIDIOUTDEV* FindOutDev(LPCSTR psz)
{
    PORTS& p = P();
    CMIDIOUTDEV* pFirst = NULL;
    for (int i = 0; i < p.outDevs.GETCOUNT(); i++) {
        CMIDIOUTDEV* d = p.outDevs.GETAT(i);
        if (strcmp(d->GETNAME(), psz) != 0) continue;
        if (!pFirst) pFirst = d;
        BOOL bUsed = FALSE;
        for (CMIDIOUTDEV* q : p.devs) if (q == d) bUsed = TRUE;
        if (!bUsed) return d;
    }
    return pFirst;
}

// Fake devices are numbered from FAKEDEVICE; their handle is the address of s_cFake.
enum { FAKEDEVICE = 0x40000000 };
// Its address is a non-NULL handle that no real device can have; the sends and closes compare
// against it before they call the driver.
char s_cFake;

BOOL FakeOpens(int nDevice)
{
    size_t i = (size_t)(nDevice - FAKEDEVICE);
    return i < P().fakeOpens.size() && P().fakeOpens[i];
}

void* OutOpen(const CMIDIOUTDEV* d)
{
    if (d->m_nDevice >= FAKEDEVICE) return FakeOpens(d->m_nDevice) ? &s_cFake : NULL;
    return TvMidiOutOpen(d->m_nDevice);
}

void OutClose(void* h) { if (h != &s_cFake) TvMidiOutClose(h); }

void MidiInCallback(void*, DWORD dwMsg) { TvMidiInReceived(dwMsg); }
// pv is the CMIDIINDEV given to TvMidiInOpen, passed on so that pieces of a long message stay tied
// to their device; CLOSE drops an unfinished one by the same pointer.
void MidiInLongCallback(void* pv, const BYTE* p, DWORD cb) { TvMidiInLongReceived(pv, p, cb); }

// the device lists, and by default one port per output device
void InitPorts()
{
    std::lock_guard<std::recursive_mutex> lock(TvLock());
    PORTS& p = P();
    if (p.bInit) return;
    // Set before the ports are added, because ADDMIDIOUTPORT calls InitPorts again: the recursive
    // lock lets that call in and the flag sends it straight back.
    p.bInit = TRUE;
    for (int i = 0; i < TvMidiOutCount(); i++) {
        CMIDIOUTDEV* d = new CMIDIOUTDEV{CSTRING(), i, NULL};
        // A device whose name can't be read is left out, so list position and m_nDevice may
        // differ: if device 0 is dropped, position 0 holds device 1.
        if (!TvMidiOutName(i, &d->m_strName)) { delete d; continue; }
        p.outDevs.ADD(d);
    }
    for (int i = 0; i < TvMidiInCount(); i++) {
        CMIDIINDEV* d = new CMIDIINDEV{CSTRING(), i, NULL};
        if (!TvMidiInName(i, &d->m_strName)) { delete d; continue; }
        p.inDevs.ADD(d);
    }
    // Adding a port also opens its device, so the first query for ports or devices already opens
    // outputs. Devices beyond MAXPORTS get no port.
    for (int i = 0; i < p.outDevs.GETCOUNT(); i++) CTHEOUTPORTS::ADDMIDIOUTPORT(p.outDevs.GETAT(i)->GETNAME());
}

void ConfigPath(LPCSTR pszPath, CSTRING* pstr)
{
    if (pszPath) { pstr->SETTEXT(pszPath); return; }
    TvExeDir(pstr);
    pstr->APPEND("MIDIPORT.CFG");
}

} // namespace

// TRUE says that the device is open, not that the driver took the message. A fake device accepts
// everything and sends nothing.
BOOL CMIDIOUTDEV::SENDSHORT(DWORD dwMsg)
{
    if (!m_hDev) return FALSE;
    if (m_hDev != &s_cFake) TvMidiOutShort(m_hDev, dwMsg);
    return TRUE;
}

BOOL CMIDIOUTDEV::SENDLONG(const BYTE* p, DWORD cb)
{
    if (!m_hDev) return FALSE;
    if (m_hDev != &s_cFake) TvMidiOutLong(m_hDev, p, cb);
    return TRUE;
}

BOOL CMIDIOUTDEV::WAITLONG(DWORD dwMs)
{
    return !m_hDev || TvMidiOutLongWait(m_hDev, dwMs);
}

BOOL CMIDIINDEV::OPEN()
{
    std::lock_guard<std::recursive_mutex> lock(TvLock());
    if (m_hDev) return TRUE;
    if (m_nDevice >= FAKEDEVICE) m_hDev = FakeOpens(m_nDevice) ? &s_cFake : NULL;
    else m_hDev = TvMidiInOpen(m_nDevice, MidiInCallback, MidiInLongCallback, this);
    return m_hDev != NULL;
}

void CMIDIINDEV::CLOSE()
{
    void* h;
    {
        std::lock_guard<std::recursive_mutex> lock(TvLock());
        h = m_hDev;
        m_hDev = NULL;
    }
    // outside the lock: closing waits for a callback that may want it
    if (h != &s_cFake) TvMidiInClose(h);
    if (h) TvMidiInLongReceived(this, NULL, 0);    // a message begun is dropped
}

CMIDIOUTDEVPTRLIST* SEQGETTHEMIDIOUTDEVICES() { InitPorts(); return &P().outDevs; }
CMIDIINDEVPTRLIST* SEQGETTHEMIDIINDEVICES() { InitPorts(); return &P().inDevs; }

int CTHEOUTPORTS::GETMIDIPORTCOUNT()
{
    InitPorts();
    // With no ports it still reports 1; port 0 then has the name -none- and no device, so output
    // to it goes nowhere.
    return P().names.empty() ? 1 : (int)P().names.size();
}

int CTHEOUTPORTS::GETAUDIOPORTCOUNT() { return P().nAudioPorts; }
void CTHEOUTPORTS::SETAUDIOPORTCOUNT(int n) { P().nAudioPorts = n < 0 ? 0 : n; }

LPCSTR CTHEOUTPORTS::GETNAME(int nPort)
{
    InitPorts();
    PORTS& p = P();
    if (nPort < 0) {
        if (nPort < -p.nAudioPorts) return "-none-";
        char sz[32];
        snprintf(sz, sizeof sz, "Audio %d", -nPort);
        p.strName.SETTEXT(sz);
        return p.strName.GETTEXT();
    }
    if (nPort < (int)p.names.size()) return p.names[nPort].c_str();
    return "-none-";
}

CMIDIOUTDEV* CTHEOUTPORTS::GETMIDIOUTDEV(int nPort)
{
    InitPorts();
    PORTS& p = P();
    return nPort >= 0 && nPort < (int)p.devs.size() ? p.devs[nPort] : NULL;
}

void CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS()
{
    InitPorts();
    std::vector<void*> closing;
    {
        std::lock_guard<std::recursive_mutex> lock(TvLock());
        PORTS& p = P();
        p.names.clear();
        p.devs.clear();
        // devices no port uses any more are closed
        for (int i = 0; i < p.outDevs.GETCOUNT(); i++) {
            CMIDIOUTDEV* d = p.outDevs.GETAT(i);
            // The handle is cleared under the lock, before it is closed. The record stays in
            // outDevs, and ADDMIDIOUTPORT can open it again.
            if (d->m_hDev) { closing.push_back(d->m_hDev); d->m_hDev = NULL; }
        }
    }
    // outside the lock: a close waits for the driver to give its long messages back
    for (void* h : closing) OutClose(h);
}

BOOL CTHEOUTPORTS::ADDMIDIOUTPORT(LPCSTR pszDevice)
{
    InitPorts();
    if (!pszDevice || !*pszDevice) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(TvLock());
    PORTS& p = P();
    if (p.names.size() >= CTHEINSTRMAP::MAXPORTS) return FALSE;
    CMIDIOUTDEV* d = FindOutDev(pszDevice);
    if (d && !d->m_hDev) d->m_hDev = OutOpen(d);
    p.names.push_back(pszDevice);
    // A port without a working device is still added, as NULL, so later ports keep their numbers
    // and SAVECONFIG writes the name back.
    p.devs.push_back(d && d->m_hDev ? d : NULL);
    return TRUE;
}

// The file: a line "Port=<device name>" per output port, in port order, and
// "In=<device name>" per input device to open.
BOOL CTHEOUTPORTS::LOADCONFIG(LPCSTR pszPath)
{
    InitPorts();
    CSTRING strPath;
    ConfigPath(pszPath, &strPath);
    FILE* f = fopen(strPath.GETTEXT(), "r");
    if (!f) return FALSE;
    std::vector<std::string> names, ins;
    char sz[512];
    BOOL bOk = TRUE;
    while (fgets(sz, sizeof sz, f)) {
        size_t n = strlen(sz);
        // A full buffer without a newline means a line over 510 characters, which is refused
        // instead of being cut; feof lets a last line without a newline through.
        if (n && sz[n - 1] != '\n' && !feof(f)) { bOk = FALSE; break; }
        while (n && (sz[n - 1] == '\n' || sz[n - 1] == '\r')) sz[--n] = 0;
        if (!n || sz[0] == ';') continue;
        if (strncmp(sz, "Port=", 5) == 0 && sz[5]) names.push_back(sz + 5);
        else if (strncmp(sz, "In=", 3) == 0 && sz[3]) ins.push_back(sz + 3);
        else { bOk = FALSE; break; }
    }
    if (ferror(f)) bOk = FALSE;
    fclose(f);
    if (!bOk || names.size() > CTHEINSTRMAP::MAXPORTS) return FALSE;     // the ports stay as they were
    REMOVEALLMIDIOUTPORTS();
    for (const std::string& s : names) ADDMIDIOUTPORT(s.c_str());
    CMIDIINDEVPTRLIST& in = P().inDevs;
    for (int i = 0; i < in.GETCOUNT(); i++) {
        BOOL bWanted = FALSE;
        // Matching is by name alone: one In line opens every input device of that name, and
        // devices the file does not list are closed.
        for (const std::string& s : ins) if (s == in.GETAT(i)->GETNAME()) bWanted = TRUE;
        if (bWanted) in.GETAT(i)->OPEN(); else in.GETAT(i)->CLOSE();
    }
    return TRUE;
}

BOOL CTHEOUTPORTS::SAVECONFIG(LPCSTR pszPath)
{
    InitPorts();
    CSTRING strPath, strTemp;
    ConfigPath(pszPath, &strPath);
    strTemp = strPath;
    strTemp += ".tmp";
    FILE* f = fopen(strTemp.GETTEXT(), "w");
    if (!f) return FALSE;
    BOOL bOk = fputs("; output ports, in order\n", f) >= 0;
    for (const std::string& s : P().names) bOk = bOk && fprintf(f, "Port=%s\n", s.c_str()) > 0;
    CMIDIINDEVPTRLIST& in = P().inDevs;
    for (int i = 0; i < in.GETCOUNT(); i++)
        if (in.GETAT(i)->ISOPEN()) bOk = bOk && fprintf(f, "In=%s\n", in.GETAT(i)->GETNAME()) > 0;
    // fclose stands first so that it runs even after an error, and its result counts because
    // buffered text may only be written out here.
    bOk = fclose(f) == 0 && bOk;
    if (!bOk || !TvReplaceFile(strTemp.GETTEXT(), strPath.GETTEXT())) { remove(strTemp.GETTEXT()); return FALSE; }
    return TRUE;
}

void SEQSETFAKEMIDIDEVICES(const SEQFAKEMIDIDEVICE* pDevices, int nDevices)
{
    InitPorts();
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    PORTS& p = P();
    for (int i = 0; i < p.inDevs.GETCOUNT(); i++) p.inDevs.GETAT(i)->CLOSE();
    std::lock_guard<std::recursive_mutex> lock(TvLock());
    for (int i = 0; i < p.outDevs.GETCOUNT(); i++) p.retired.push_back(p.outDevs.GETAT(i));
    for (int i = 0; i < p.inDevs.GETCOUNT(); i++) p.retired.push_back(p.inDevs.GETAT(i));
    p.outDevs.REMOVEALL();
    p.inDevs.REMOVEALL();
    p.fakeOpens.clear();
    p.bFake = pDevices != NULL;
    // NULL brings the system's devices back: with bInit cleared, InitPorts lists them afresh and
    // adds the default ports.
    if (!p.bFake) { p.bInit = FALSE; InitPorts(); return; }
    for (int i = 0; i < nDevices; i++) {
        const SEQFAKEMIDIDEVICE& f = pDevices[i];
        // The number is the base plus the index in fakeOpens, counted over inputs and outputs
        // together, so FakeOpens finds the right flag for either kind.
        int nDevice = FAKEDEVICE + (int)p.fakeOpens.size();
        p.fakeOpens.push_back(f.bOpens != FALSE);
        if (f.bInput) p.inDevs.ADD(new CMIDIINDEV{CSTRING(f.pszName), nDevice, NULL});
        else p.outDevs.ADD(new CMIDIOUTDEV{CSTRING(f.pszName), nDevice, NULL});
    }
    for (int i = 0; i < p.outDevs.GETCOUNT(); i++) CTHEOUTPORTS::ADDMIDIOUTPORT(p.outDevs.GETAT(i)->GETNAME());
}

// Negative port numbers are audio and are dropped at once. The capture comes before the device
// lookup, so TvCapture also sees output to silent ports.
void TvRenderShort(int nPort, DWORD dwMsg, LONG lTick, double dDueMs)
{
    if (nPort < 0) return;
    TvCapture(nPort, dwMsg, lTick, dDueMs);
    CMIDIOUTDEV* d = CTHEOUTPORTS::GETMIDIOUTDEV(nPort);
    if (d) d->SENDSHORT(dwMsg);
}

void TvRenderLong(int nPort, const BYTE* p, DWORD cb, LONG lTick, double dDueMs)
{
    if (nPort < 0) return;
    TvCapture(nPort, 0xF0, lTick, dDueMs);
    CMIDIOUTDEV* d = CTHEOUTPORTS::GETMIDIOUTDEV(nPort);
    if (d) d->SENDLONG(p, cb);
}

static int Clamp(int n, int lo, int hi) { return n < lo ? lo : n > hi ? hi : n; }
// Packs the status in the low byte and the data above it: Msg(0x90, 60, 100) gives 0x643C90. The
// 7-bit masks keep data bytes out of the status range.
static DWORD Msg(int nStatus, int n1, int n2) { return (DWORD)(nStatus & 0xFF) | ((DWORD)(n1 & 0x7F) << 8) | ((DWORD)(n2 & 0x7F) << 16); }

// Sends one event at once, with -1 as its tick. A note goes out without a matching release, which
// takes a second event of velocity 0. TRUE means the event was of a kind that can be sent, not
// that a device took it.
BOOL CTHEOUTPORTS::RENDEREVENT(int nPort, const CEVENT& e, int nChannel, LONG lReserved, int nReserved, int nKeyPlus, int nVelPlus)
{
    (void)lReserved; (void)nReserved;
    if (nPort < 0 || !e.ISMIDI()) return FALSE;
    // Held across the whole event, so another thread's RENDEREVENT cannot get between a bank
    // select and its patch change.
    std::lock_guard<std::recursive_mutex> lock(TvLock());
    int nCh = nChannel >= 0 ? (nChannel & 15) : e.GETCHANNEL();
    double dNow = SEQGETCLOCKMS();
    switch (e.GETKIND()) {
    case EVK_NOTE: {
        int nVel = e.GETVELOCITY();
        // Velocity 0 in a note-on is a release, so it is not shifted, and a sounding note stays at
        // 1 or more: 10 with nVelPlus -20 gives 1, 100 with 40 gives 127.
        nVel = nVel ? Clamp(nVel + nVelPlus, 1, 127) : 0;
        TvRenderShort(nPort, Msg(0x90 | nCh, Clamp(e.GETKEY() + nKeyPlus, 0, 127), nVel), -1, dNow);
        return TRUE;
    }
    case EVK_KEYAFT: TvRenderShort(nPort, Msg(0xA0 | nCh, Clamp(e.GETKEY() + nKeyPlus, 0, 127), e.GETVELOCITY()), -1, dNow); return TRUE;
    case EVK_CONTROL: TvRenderShort(nPort, Msg(0xB0 | nCh, e.GETKEY(), e.GETVELOCITY()), -1, dNow); return TRUE;
    case EVK_CHANAFT: TvRenderShort(nPort, Msg(0xD0 | nCh, e.GETKEY(), 0), -1, dNow); return TRUE;
    // The low 7 bits go first, then the high ones: 8192 becomes 0 and 64.
    case EVK_WHEEL: TvRenderShort(nPort, Msg(0xE0 | nCh, e.GETWHEEL() & 0x7F, e.GETWHEEL() >> 7), -1, dNow); return TRUE;
    case EVK_PATCH: {
        int nBank = e.GETBANK();
        CINSTRUMENT* pInstr = CTHEINSTRMAP::GET(nPort, nCh);
        int nMethod = pInstr ? pInstr->GETBANKSELECT() : BANKSELECT_NORMAL;
        // The bank goes out before the patch change it applies to. In the normal method bank 300
        // sends 2 to controller 0 and, through the mask in Msg, 44 to controller 32; a negative
        // bank sends nothing.
        if (nBank >= 0 && (nMethod == BANKSELECT_NORMAL || nMethod == BANKSELECT_CTRL0))
            TvRenderShort(nPort, Msg(0xB0 | nCh, 0, nMethod == BANKSELECT_NORMAL ? nBank >> 7 : nBank), -1, dNow);
        if (nBank >= 0 && (nMethod == BANKSELECT_NORMAL || nMethod == BANKSELECT_CTRL32))
            TvRenderShort(nPort, Msg(0xB0 | nCh, 32, nBank), -1, dNow);
        // Here the bank is chosen by a patch change of its own: bank 5 sends patch 105, and bank
        // 27 reaches the limit of 127.
        if (nBank >= 0 && nMethod == BANKSELECT_PATCH100)
            TvRenderShort(nPort, Msg(0xC0 | nCh, 100 + Clamp(nBank, 0, 27), 0), -1, dNow);
        TvRenderShort(nPort, Msg(0xC0 | nCh, e.GETPATCH(), 0), -1, dNow);
        return TRUE;
    }
    case EVK_SYSX:
        if (!e.GETSYSXLENGTH() || !e.GETSYSXDATA()) return FALSE;
        TvRenderLong(nPort, e.GETSYSXDATA(), e.GETSYSXLENGTH(), -1, dNow);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The long-message queue of an output device.

TvLongOut::TvLongOut(DRIVER* pDriver, DWORD dwCloseWaitMs) : m_pDriver(pDriver), m_dwCloseWaitMs(dwCloseWaitMs)
{
    // If the thread cannot start, the queue counts as closed: Send refuses, WaitIdle returns at
    // once and Close has nothing to join.
    try { m_thread = std::thread(&TvLongOut::Main, this); } catch (...) { m_bClosed = TRUE; }
}

TvLongOut::~TvLongOut()
{
    Close();
    // A message the driver still holds is left allocated, because freeing it would take memory the
    // driver may be using.
    if (m_pKept && m_pDriver->WaitDone(m_pKept, 0)) { m_pDriver->End(m_pKept); delete m_pKept; }
}

BOOL TvLongOut::Send(const BYTE* p, DWORD cb)
{
    if (!p || !cb) return FALSE;
    std::lock_guard<std::mutex> lock(m_m);
    // The message being sent does not count towards MAXQUEUED, as Main subtracts its size when it
    // takes it off the queue.
    if (m_bClosing || m_bClosed || m_cbQueued + cb > MAXQUEUED) return FALSE;
    MSG* pMsg = new (std::nothrow) MSG;
    if (!pMsg) return FALSE;
    try { pMsg->ab.assign(p, p + cb); m_queued.push_back(pMsg); } catch (...) { delete pMsg; return FALSE; }
    m_cbQueued += cb;
    m_cv.notify_one();
    return TRUE;
}

void TvLongOut::Main()
{
    std::unique_lock<std::mutex> lock(m_m);
    for (;;) {
        m_cv.wait(lock, [this] { return m_bClosing || !m_queued.empty(); });
        if (m_bClosing) return;
        MSG* p = m_queued.front();
        m_queued.pop_front();
        m_cbQueued -= p->ab.size();
        // Set under the same lock as the pop, so WaitIdle cannot see an empty queue while a
        // message is still on its way.
        m_pCurrent = p;
        // The driver is called without the lock, so a slow message does not hold up Send.
        lock.unlock();
        BOOL bDone = FALSE;
        if (m_pDriver->Begin(p)) {
            // the driver owns it until it says it is done; Close takes over
            // when it closes meanwhile
            for (;;) {
                // The wait is kept short so that the loop can notice m_bClosing while the driver
                // still has the message.
                bDone = m_pDriver->WaitDone(p, 50);
                lock.lock();
                BOOL bClosing = m_bClosing;
                lock.unlock();
                if (bDone || bClosing) break;
            }
            // m_pCurrent stays set here; that is how Close learns that a message remains with the
            // driver.
            if (!bDone) { lock.lock(); return; }
            m_pDriver->End(p);
        }
        delete p;
        lock.lock();
        m_pCurrent = NULL;
        if (m_queued.empty()) m_cvIdle.notify_all();
    }
}

BOOL TvLongOut::WaitIdle(DWORD dwMs)
{
    std::unique_lock<std::mutex> lock(m_m);
    // Closing ends the wait too, so TRUE does not prove that everything was sent; FALSE means the
    // time ran out.
    return m_cvIdle.wait_for(lock, std::chrono::milliseconds(dwMs),
                             [this] { return m_bClosing || m_bClosed || (m_queued.empty() && !m_pCurrent); });
}

BOOL TvLongOut::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_m);
        if (m_bClosed) return m_bAllBack;
        m_bClosing = TRUE;
        m_cv.notify_one();
        m_cvIdle.notify_all();
    }
    // Joined without the lock, which Main needs in order to finish.
    if (m_thread.joinable()) m_thread.join();
    // Comes after the join, so that Main cannot begin another message behind the reset.
    m_pDriver->Reset();
    std::lock_guard<std::mutex> lock(m_m);
    for (MSG* p : m_queued) delete p;
    m_queued.clear();
    m_cbQueued = 0;
    if (m_pCurrent) {
        if (m_pDriver->WaitDone(m_pCurrent, m_dwCloseWaitMs)) { m_pDriver->End(m_pCurrent); delete m_pCurrent; }
        else { m_pKept = m_pCurrent; m_bAllBack = FALSE; }     // still the driver's
        m_pCurrent = NULL;
    }
    m_bClosed = TRUE;
    return m_bAllBack;
}
