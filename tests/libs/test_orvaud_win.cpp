// Opening the engine over an audio extension library, and the audio engine's
// services with no device, with stand-in devices and with the system's own.
#include "common/testdirs.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <string>
#include "tarvek.h"
#include "orvaud.h"
#include "orvaudext.h"

namespace {

std::string RealDll() { return ProgramDir() + "ORVAUDMM.DLL"; }
std::string TestDll(const char* pszName) { return ExeDir() + pszName; }

// what the system itself reports, without linking the wave API
int SystemWaveDevices()
{
    HMODULE h = LoadLibraryA("winmm.dll");
    typedef UINT (WINAPI *PFN)();
    PFN pfnOut = h ? (PFN)(void*)GetProcAddress(h, "waveOutGetNumDevs") : NULL;
    PFN pfnIn = h ? (PFN)(void*)GetProcAddress(h, "waveInGetNumDevs") : NULL;
    // Outputs and inputs are added: one output and two inputs give 3. If the library or either
    // export is missing the answer is 0, as on a machine with no devices.
    int n = pfnOut && pfnIn ? (int)(pfnOut() + pfnIn()) : 0;
    // The two function pointers point into the library, so it may be released only after both
    // counts are taken.
    if (h) FreeLibrary(h);
    return n;
}

// The stand-in devices: the test keeps the library loaded to set them up before
// SEQOPEN loads it again.
class FakeExt {
public:
    // Build this before SEQOPEN: the start-up test already meets the device counts and the open
    // result set here. With mmrOpen left at 0 the devices open normally.
    FakeExt(int nOut, int nIn, UINT mmrOpen = 0, BOOL bNoTable = FALSE)
    {
        // This takes one reference on the module. When SEQOPEN loads the same file it gets the
        // same module, with the set-up made here still in its variables.
        m_h = LoadLibraryA(TestDll("AUDXFAKE.DLL").c_str());
        auto pfnSetup = (void (*)(int, int, UINT, BOOL))(void*)GetProcAddress(m_h, "AUDXFAKESETUP");
        m_pfnOpenDevices = (int (*)())(void*)GetProcAddress(m_h, "AUDXFAKEOPENDEVICES");
        if (pfnSetup) pfnSetup(nOut, nIn, mmrOpen, bNoTable);
    }
    ~FakeExt()
    {
        // This gives back this object's reference and no other. Where a test ends with the engine
        // still open, the object goes before TearDown closes the engine, whose own load keeps the
        // library in place until then.
        if (m_h) FreeLibrary(m_h);
    }
    bool Loaded() const { return m_h && m_pfnOpenDevices; }
    // The -1 for a missing export cannot pass for "no device open", because the tests compare with
    // 0.
    int OpenDevices() const { return m_pfnOpenDevices ? m_pfnOpenDevices() : -1; }
private:
    HMODULE m_h;
    int (*m_pfnOpenDevices)();
};

// every test leaves the engine closed, whatever it asserted
class OrvAud : public ::testing::Test {
protected:
    // The fixture runs this even when an ASSERT has left the test body early. A test that has
    // already closed the engine loses nothing, since a second SEQCLOSE does nothing.
    void TearDown() override
    {
        SEQCLOSE();
        ForgetIni();
    }
public:
    // writes the system's cached copy out first, so nothing stale comes back
    static void ForgetIni()
    {
        std::string sIni = TestDll("ORVSEQ.INI");
        WritePrivateProfileStringA(NULL, NULL, NULL, sIni.c_str());
        // The result is ignored because in many tests the file was never written, and then the
        // delete simply fails.
        DeleteFileA(sIni.c_str());
    }
};

TEST_F(OrvAud, SeqOpenAnswersEachFailureAndKeepsNothingLoaded)
{
    std::string sNotDll = TestDll("NOTADLL.DLL");
    HANDLE hf = CreateFileA(sNotDll.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(hf, INVALID_HANDLE_VALUE);
    DWORD cb;
    // 13 is the length of the text without its terminating zero.
    WriteFile(hf, "not a library", 13, &cb, NULL);
    // The handle was opened with no sharing. Left open, it would make the load fail because the
    // file is in use and not because of its contents.
    CloseHandle(hf);

    const struct {
        const char* pszCase;
        std::string sPath;
        int nExpected;
    } s_aCases[] = {
        { "the real library", RealDll(), SEQOPEN_OK },
        { "a missing file", TestDll("NOSUCH.DLL"), SEQOPEN_NOAUDEXT },
        { "a missing directory", ExeDir() + "nosuchdir\\ORVAUDMM.DLL", SEQOPEN_NOAUDEXT },
        { "no name", "", SEQOPEN_NOAUDEXT },
        { "a file that is no library", sNotDll, SEQOPEN_NOAUDEXT },
        { "another interface version", TestDll("AUDXOLD.DLL"), SEQOPEN_BADAUDEXT },
        { "a library without the exports", TestDll("AUDXNONE.DLL"), SEQOPEN_BADAUDEXT },
    };
    for (const auto& c : s_aCases) {
        EXPECT_EQ(SEQOPEN(c.sPath.c_str()), c.nExpected) << c.pszCase;
        // After the successful case this close is what unloads the library, so it has to come
        // before the module check. After a failure there is nothing to close.
        SEQCLOSE();
        // Keeps what follows the last backslash, the name the loader knows a module by. For the
        // empty path rfind finds nothing, npos + 1 wraps to 0 and the name stays empty, so the
        // module check is skipped.
        std::string sName = c.sPath.substr(c.sPath.rfind('\\') + 1);
        if (!sName.empty()) {
            EXPECT_EQ(GetModuleHandleA(sName.c_str()), (HMODULE)NULL) << c.pszCase << ": still loaded";
        }
        // a failure leaves the engine closed, not half open
        EXPECT_EQ(SEQOPEN(RealDll().c_str()), SEQOPEN_OK) << "after " << c.pszCase;
        SEQCLOSE();
    }
    DeleteFileA(sNotDll.c_str());
}

TEST_F(OrvAud, SeqOpenReportsDeviceFailures)
{
    static const struct {
        const char* pszCase;
        int nOut, nIn;
        UINT mmrOpen;
        BOOL bNoTable;
        int nExpected, nStatus, nDetail;
        BOOL bHardware;
    } s_aCases[] = {
        { "devices that open", 2, 2, 0, FALSE, SEQOPEN_OK, AUDST_OK, 0, TRUE },
        { "no device at all starts silently", 0, 0, MMSYSERR_ALLOCATED, FALSE, SEQOPEN_OK, AUDST_OK, 0, FALSE },
        { "inputs only", 0, 1, 0, FALSE, SEQOPEN_OK, AUDST_OK, 0, TRUE },
        { "a busy output", 2, 0, MMSYSERR_ALLOCATED, FALSE, SEQOPEN_AUDIODEVICE, AUDST_DEVICE,
          MMSYSERR_ALLOCATED, FALSE },
        { "a busy input without outputs", 0, 1, MMSYSERR_ALLOCATED, FALSE, SEQOPEN_AUDIODEVICE,
          AUDST_DEVICE, MMSYSERR_ALLOCATED, FALSE },
        { "a driver out of memory", 1, 1, MMSYSERR_NOMEM, FALSE, SEQOPEN_AUDIONOMEM, AUDST_DEVICE,
          MMSYSERR_NOMEM, FALSE },
        // the audio engine never starts: its last error is the last run's (not checked)
        { "the right version but no device table", 1, 1, 0, TRUE, SEQOPEN_BADAUDEXT, -1, -1, FALSE },
    };
    for (const auto& c : s_aCases) {
        // A fresh object for each row: it is destroyed at the end of the pass, after SEQCLOSE, so
        // both references are gone and the next row starts from a newly loaded library.
        FakeExt fake(c.nOut, c.nIn, c.mmrOpen, c.bNoTable);
        ASSERT_TRUE(fake.Loaded());
        EXPECT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), c.nExpected) << c.pszCase;
        // Starting from -1 shows up a call that leaves its outputs unwritten, which zeros could
        // hide.
        int nStatus = -1, nDetail = -1;
        AUDGETLASTERROR(&nStatus, &nDetail);
        if (c.nStatus >= 0) {
            EXPECT_EQ(nStatus, c.nStatus) << c.pszCase;
            EXPECT_EQ(nDetail, c.nDetail) << c.pszCase;
        }
        EXPECT_EQ(AUDISHARDWAREINSTALLED(), c.bHardware) << c.pszCase;
        // Start-up opens devices to see whether they work and has to close them again. The count
        // is read before SEQCLOSE, so a close there cannot cover for one left open.
        EXPECT_EQ(fake.OpenDevices(), 0) << c.pszCase << ": the start-up test left a device open";
        SEQCLOSE();
    }
}

TEST_F(OrvAud, SecondOpenIsRefusedAndTheFirstStays)
{
    ASSERT_EQ(SEQOPEN(RealDll().c_str()), SEQOPEN_OK);
    EXPECT_EQ(SEQOPEN(RealDll().c_str()), SEQOPEN_ALREADYOPEN);
    // Loading this library would give SEQOPEN_BADAUDEXT, as the failure table above shows.
    // SEQOPEN_ALREADYOPEN therefore proves that the open state is tested first.
    EXPECT_EQ(SEQOPEN(TestDll("AUDXOLD.DLL").c_str()), SEQOPEN_ALREADYOPEN) << "checked before loading";
    EXPECT_NE(GetModuleHandleA("ORVAUDMM.DLL"), (HMODULE)NULL);
    SEQCLOSE();
    // One close is enough to unload the library, so the refused second open must not have left a
    // reference behind.
    EXPECT_EQ(GetModuleHandleA("ORVAUDMM.DLL"), (HMODULE)NULL);
    SEQCLOSE();     // a second close does nothing
    EXPECT_EQ(SEQOPEN(RealDll().c_str()), SEQOPEN_OK);
}

// what every caller may ask with no device; the same answers while closed
void ExpectNoDeviceAnswers(const char* pszState)
{
    EXPECT_FALSE(AUDISHARDWAREINSTALLED()) << pszState;
    // A dialog shown here would be modal and hold up the test run, as nothing is set up to answer
    // it.
    EXPECT_FALSE(AUDUSERCONFIGURE(NULL)) << pszState << ": no dialog without a device";
    EXPECT_EQ(CAUDCHANNELS::GETINPUTCOUNT(), 0) << pszState;
    // The buffer starts as "x" so that the empty string checked below must have been written by
    // the call, even though the call fails.
    char sz[32] = "x";
    EXPECT_FALSE(CAUDCHANNELS::GETINPUTDESCRIPTION(0, sz, sizeof sz)) << pszState;
    EXPECT_STREQ(sz, "") << pszState;
    // CLEARALL here and PUMPDATA below have no result to check; the test is that they return with
    // no device present.
    CAUDIORECORDMAPPER::CLEARALL();
    EXPECT_FALSE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(0, 3)) << pszState;
    EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(0), -1) << pszState;
    CAUDTRANSPORT::PUMPDATA();
    EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), 44100) << pszState;
    int nStatus = -1, nDetail = -1;
    AUDGETLASTERROR(&nStatus, &nDetail);
    EXPECT_EQ(nStatus, AUDST_OK) << pszState;
    EXPECT_FALSE(AUDISCHANGED()) << pszState;
}

TEST_F(OrvAud, ServicesAnswerHarmlesslyWithoutADevice)
{
    // At this point SEQOPEN has not been called in this test, so these are the answers of a closed
    // engine.
    ExpectNoDeviceAnswers("closed");
    FakeExt fake(0, 0);
    ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK);
    ExpectNoDeviceAnswers("open with no device");
}

TEST_F(OrvAud, RealLibraryFollowsTheSystemsDevices)
{
    ASSERT_EQ(SEQOPEN(RealDll().c_str()), SEQOPEN_OK);
    // The comparison yields a bool, so the engine has to answer exactly TRUE or FALSE; another
    // nonzero value would not be equal.
    EXPECT_EQ(AUDISHARDWAREINSTALLED(), SystemWaveDevices() > 0);
    // With devices present the other answers depend on the machine, so they are checked only when
    // there are none.
    if (SystemWaveDevices() == 0) ExpectNoDeviceAnswers("the real library with no device");
}

// the real library's device layer, asked directly: every bad index or
// handle is refused with the wave API's own code
TEST_F(OrvAud, RealDeviceLayerRefusesWhatIsNotThere)
{
    // The library is loaded without SEQOPEN, so these calls reach its device table with no engine
    // in between.
    HMODULE h = LoadLibraryA(RealDll().c_str());
    ASSERT_NE(h, (HMODULE)NULL);
    auto pfnVersion = (PFNAUDEXTGETVERSION)(void*)GetProcAddress(h, AUDEXT_EXPORT_VERSION);
    auto pfnDevices = (PFNAUDEXTGETDEVICES)(void*)GetProcAddress(h, AUDEXT_EXPORT_DEVICES);
    ASSERT_TRUE(pfnVersion && pfnDevices);
    EXPECT_EQ(pfnVersion(), (DWORD)AUDEXT_VERSION);
    const AUDEXTDEVICES* p = pfnDevices();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->cbSize, sizeof(AUDEXTDEVICES));
    for (int nDir : { AUDDIR_OUT, AUDDIR_IN }) {
        int n = p->pfnGetCount(nDir);
        EXPECT_GE(n, 0);
        // The index before the first, the one just past the last and one well beyond: with 2
        // devices -1, 2 and 9, with none -1, 0 and 7.
        for (int i : { -1, n, n + 7 }) {
            char sz[16] = "x";
            EXPECT_FALSE(p->pfnGetName(nDir, i, sz, sizeof sz)) << nDir << " " << i;
            EXPECT_STREQ(sz, "") << nDir << " " << i;
            EXPECT_EQ(p->pfnGetChannels(nDir, i), 0) << nDir << " " << i;
            EXPECT_FALSE(p->pfnSupportsRate(nDir, i, 44100)) << nDir << " " << i;
            // A non-null start value makes the later check prove that a failed open clears the
            // handle.
            HANDLE hDev = (HANDLE)1;
            EXPECT_EQ(p->pfnOpen(nDir, i, 44100, 2, &hDev), (UINT)MMSYSERR_BADDEVICEID) << nDir << " " << i;
            EXPECT_EQ(hDev, (HANDLE)NULL) << "a failed open hands out a handle";
        }
        EXPECT_EQ(p->pfnClose(nDir, NULL), (UINT)MMSYSERR_INVALHANDLE);
        for (int i = 0; i < n; i++) {
            EXPECT_GE(p->pfnGetChannels(nDir, i), 1);
            HANDLE hDev = NULL;
            // Three channels are refused on a device that does exist, so the index is valid and
            // the format is the reason. As no open succeeds, there is nothing to close.
            EXPECT_EQ(p->pfnOpen(nDir, i, 44100, 3, &hDev), (UINT)WAVERR_BADFORMAT) << "three channels";
        }
    }
    EXPECT_EQ(p->pfnGetCount(7), 0) << "no such direction";
    // The table p points to belongs to the library, so the release comes after its last use.
    FreeLibrary(h);
}

TEST_F(OrvAud, SampleRateRoundTripsAndReachesTheSongEngine)
{
    ASSERT_EQ(SEQOPEN(RealDll().c_str()), SEQOPEN_OK);
    // The order of the rows matters: the four refusals are checked against the 48000 set just
    // before them. The limits 4000 and 192000 are taken and 3999 and 192001 are not. -1 is a
    // request for the configured rate, while -2 is just a bad value.
    static const struct { LONG lSet; BOOL bTaken; LONG lAfter; } s_aCases[] = {
        { 22050, TRUE, 22050 },
        { 48000, TRUE, 48000 },
        { 3999, FALSE, 48000 },         // below the lowest rate: refused, the rate kept
        { 192001, FALSE, 48000 },
        { 0, FALSE, 48000 },
        { -2, FALSE, 48000 },
        { 4000, TRUE, 4000 },
        { 192000, TRUE, 192000 },
        { -1, TRUE, 44100 },            // back to the configured rate
    };
    for (const auto& c : s_aCases) {
        EXPECT_EQ(CAUDTRANSPORT::SETSAMPLERATE(c.lSet), c.bTaken) << c.lSet;
        EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), c.lAfter) << c.lSet;
        EXPECT_EQ(SEQGETSAMPLERATE(), c.lAfter) << c.lSet << ": the song's sample times use another rate";
    }
    // 32000 differs from the default, so an engine that kept its rate across the close would be
    // caught by the two checks that follow.
    CAUDTRANSPORT::SETSAMPLERATE(32000);
    SEQCLOSE();
    EXPECT_EQ(SEQGETSAMPLERATE(), 44100) << "the closed engine still answers the old rate";
    EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), 44100);
}

TEST_F(OrvAud, ConfiguredOutputChoosesTheRate)
{
    // The second output takes 48000 alone, so naming it decides the rate with no SampleRate entry.
    // The third row names the first output in lower case, so names match without regard to case.
    // In the fourth the unknown name falls back to the first output, where the 48000 asked for
    // becomes 44100.
    static const struct { const char* pszIni; LONG lRate; } s_aCases[] = {
        { "", 44100 },                                          // no file: the first output
        { "[Audio]\r\nOutputDevice=Fake Out 2\r\n", 48000 },    // it takes only 48000
        { "[Audio]\r\nOutputDevice=fake out 1\r\nSampleRate=22050\r\n", 22050 },
        { "[Audio]\r\nOutputDevice=Gone\r\nSampleRate=48000\r\n", 44100 },     // first output, nearest rate
        { "[Audio]\r\nSampleRate=12\r\n", 44100 },              // a rate out of range is ignored
    };
    std::string sIni = TestDll("ORVSEQ.INI");
    for (const auto& c : s_aCases) {
        // Removes the file of the previous row, so that the empty row really runs with none and no
        // cached entries are read in place of the new ones.
        ForgetIni();
        if (*c.pszIni) {
            HANDLE hf = CreateFileA(sIni.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            ASSERT_NE(hf, INVALID_HANDLE_VALUE);
            DWORD cb;
            WriteFile(hf, c.pszIni, (DWORD)strlen(c.pszIni), &cb, NULL);
            // The file was opened without sharing, so it must be closed before SEQOPEN can read
            // it.
            CloseHandle(hf);
        }
        FakeExt fake(2, 0);
        ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK) << c.pszIni;
        EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), c.lRate) << c.pszIni;
        // Asks for another rate first, so that -1 has something to undo. In the second row it must
        // lead back to 48000, the configured rate, and not to the general default of 44100.
        CAUDTRANSPORT::SETSAMPLERATE(8000);
        CAUDTRANSPORT::SETSAMPLERATE(-1);
        EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), c.lRate) << c.pszIni;
        SEQCLOSE();
    }
}

TEST_F(OrvAud, InputsAreTheChannelsOfEachInputDevice)
{
    FakeExt fake(1, 2);     // input 1 stereo, input 2 mono
    ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK);
    static const char* const s_apszInputs[] = { "Fake In 1 (L)", "Fake In 1 (R)", "Fake In 2" };
    // Two channels of the stereo device plus one of the mono device make 3. A mono input carries
    // the plain device name, without (L) or (R).
    ASSERT_EQ(CAUDCHANNELS::GETINPUTCOUNT(), 3);
    for (int i = 0; i < 3; i++) {
        char sz[64];
        EXPECT_TRUE(CAUDCHANNELS::GETINPUTDESCRIPTION(i, sz, sizeof sz));
        EXPECT_STREQ(sz, s_apszInputs[i]);
        EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(i), -1) << "unrouted at start";
    }
    // Six bytes hold five characters and the terminating zero, so "Fake In 1 (L)" becomes "Fake ".
    // The call still reports success when it cuts the name.
    char szShort[6];
    EXPECT_TRUE(CAUDCHANNELS::GETINPUTDESCRIPTION(0, szShort, sizeof szShort));
    EXPECT_STREQ(szShort, "Fake ") << "cut to the buffer, never past it";

    // The rows run in order on one set of routes. Tracks 0 to 255 are valid and -1 removes a
    // route. The refused 256 and -2 must leave input 0 on track 5, and input 2 goes to 255 and
    // then back to none, as the checks below expect.
    static const struct { int nInput, nTrack; BOOL bTaken; } s_aRoutes[] = {
        { 0, 5, TRUE }, { 2, 255, TRUE }, { 1, 5, TRUE },      // two inputs may record into one track
        { 3, 1, FALSE }, { -1, 1, FALSE },                      // no such input
        { 0, 256, FALSE }, { 0, -2, FALSE },                    // no such track
        { 2, -1, TRUE },                                        // unrouted again
    };
    for (const auto& r : s_aRoutes)
        EXPECT_EQ(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(r.nInput, r.nTrack), r.bTaken)
            << r.nInput << " -> " << r.nTrack;
    EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(0), 5);
    EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(1), 5);
    EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(2), -1);
    CAUDIORECORDMAPPER::CLEARALL();
    for (int i = 0; i < 3; i++) EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(i), -1);

    // a new start forgets the routes of the last one
    CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(0, 7);
    SEQCLOSE();
    EXPECT_EQ(CAUDCHANNELS::GETINPUTCOUNT(), 0);
    ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK);
    EXPECT_EQ(CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(0), -1);
}

// the gain at x (0..1) along a fade
double GainAt(const AUDFADEPARAMS* p, double x)
{
    double total = 0;
    // A segment of length 0 ends the list. Without one this loop would run past the array, so the
    // caller looks for it before asking for a gain.
    for (const AUDFADEPARAMS* q = p; q->lLength; q++) total += q->lLength;
    double start = 0;
    for (; p->lLength; p++) {
        double end = start + p->lLength / total;
        // Segments of lengths 1 and 3 meet at 0.25, so x = 0.5 falls in the second with f = 0.25 /
        // 0.75, one third. The last segment takes whatever is left, because rounding may put its
        // end slightly below 1.
        if (x <= end || !p[1].lLength) {
            double f = end > start ? (x - start) / (end - start) : 0;
            // The level runs in a straight line through the segment and is then divided by that
            // segment's own full scale: from 0 to 100 with a full scale of 100, f = 0.25 gives a
            // gain of 0.25.
            return (p->lStartLevel + f * (p->lEndLevel - p->lStartLevel)) / p->lFullScale;
        }
        start = end;
    }
    // Reached only by a fade with no segments. The levels are checked not to be negative, so -1
    // cannot be mistaken for a gain.
    return -1;
}

TEST(OrvAudFades, StockFadesHaveTheirShapes)
{
    // mid: the gain half-way, against the straight line between the ends
    enum { FLAT, BELOW, LINE, ABOVE };
    // 1.4142 is the square root of two and 0.7071 its inverse. At a tolerance of 1e-4 the exact 3
    // dB factor, about 1.4125, would not pass.
    static const struct { int nFade; double dStart, dEnd; int nMid; } s_aCases[] = {
        { AUDFADE_LOUDER3DB, 1.4142, 1.4142, FLAT },
        { AUDFADE_QUIETER3DB, 0.7071, 0.7071, FLAT },
        { AUDFADE_LINEARIN, 0, 1, LINE },
        { AUDFADE_LINEAROUT, 1, 0, LINE },
        { AUDFADE_EXPIN, 0, 1, BELOW },
        { AUDFADE_EXPOUT, 1, 0, BELOW },
        { AUDFADE_INVEXPIN, 0, 1, ABOVE },
        { AUDFADE_INVEXPOUT, 1, 0, ABOVE },
    };
    for (const auto& c : s_aCases) {
        const AUDFADEPARAMS* p = AUDGETSTOCKFADE(c.nFade);
        ASSERT_NE(p, nullptr) << c.nFade;
        int n = 0;
        // The limit of 64 stops the search when the terminator is missing. The ASSERT after the
        // loop then ends the test before GainAt could run on without end.
        while (p[n].lLength && n < 64) {
            EXPECT_GT(p[n].lLength, 0) << c.nFade;
            EXPECT_GT(p[n].lFullScale, 0) << c.nFade;
            EXPECT_GE(p[n].lStartLevel, 0) << c.nFade;
            EXPECT_GE(p[n].lEndLevel, 0) << c.nFade;
            n++;
        }
        ASSERT_LT(n, 64) << c.nFade << ": no terminating segment";
        EXPECT_GE(n, 1) << c.nFade << ": a curve needs at least two points";
        EXPECT_NEAR(GainAt(p, 0), c.dStart, 1e-4) << c.nFade;
        EXPECT_NEAR(GainAt(p, 1), c.dEnd, 1e-4) << c.nFade;
        // For a fade between 0 and 1 the line is at 0.5, so BELOW needs a middle gain under 0.4
        // and ABOVE one over 0.6.
        double dMid = GainAt(p, 0.5), dLine = (c.dStart + c.dEnd) / 2;
        switch (c.nMid) {
        case FLAT: case LINE: EXPECT_NEAR(dMid, dLine, 1e-4) << c.nFade; break;
        case BELOW: EXPECT_LT(dMid, dLine - 0.1) << c.nFade; break;
        case ABOVE: EXPECT_GT(dMid, dLine + 0.1) << c.nFade; break;
        }
        // a fade in or out never turns back
        for (double x = 0; x < 1; x += 1.0 / 64)
            EXPECT_GE((GainAt(p, x + 1.0 / 64) - GainAt(p, x)) * (c.dEnd - c.dStart), -1e-9) << c.nFade;
    }
    EXPECT_EQ(AUDGETSTOCKFADE(AUDFADE_COUNT), nullptr);
    EXPECT_EQ(AUDGETSTOCKFADE(-1), nullptr);
}

// The configuration dialog over the stand-in devices, answered by a CBT hook
// when it activates; a timer ends it should the hook never get to.
struct ConfigAnswer {
    int nPickOutput;            // -1: leave the selection
    BOOL bOK;
    std::string sOutputs, sRates, sInputs;
    // Set by the hook when it has handled the dialog. It keeps later activations from answering
    // again and tells the test that the dialog really appeared.
    BOOL bSeen;
};
// A hook procedure gets no user pointer, so the answer reaches it through this variable. It is
// null except while RunConfigDialog runs.
ConfigAnswer* s_pAnswer;
HHOOK s_hCbt;

std::string ComboItems(HWND hwndCombo)
{
    std::string s;
    int n = (int)SendMessageA(hwndCombo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        // CB_GETLBTEXT takes no buffer size, so an item must fit in 63 characters and its
        // terminating zero.
        char sz[64] = "";
        SendMessageA(hwndCombo, CB_GETLBTEXT, i, (LPARAM)sz);
        // A star marks the selected item, so one string shows both list and choice: "Fake Out
        // 1;*Fake Out 2;" has the second selected.
        if (SendMessageA(hwndCombo, CB_GETCURSEL, 0, 0) == i) s += "*";
        s += sz;
        s += ";";
    }
    return s;
}

LRESULT CALLBACK ConfigCbt(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_ACTIVATE && s_pAnswer && !s_pAnswer->bSeen) {
        HWND hwnd = (HWND)wParam;
        // Other windows of the thread may activate too. One without a control 101 is passed over
        // with bSeen still unset, so the hook goes on waiting for the dialog.
        HWND hwndOut = GetDlgItem(hwnd, 101);
        if (hwndOut) {
            s_pAnswer->bSeen = TRUE;
            // Read before the pick below, so the star shows the output the dialog came up with.
            s_pAnswer->sOutputs = ComboItems(hwndOut);
            if (s_pAnswer->nPickOutput >= 0) {
                SendMessageA(hwndOut, CB_SETCURSEL, s_pAnswer->nPickOutput, 0);
                // CB_SETCURSEL does not notify the parent, so the change is reported by hand.
                // Without it the rates read next would still be those of the former output. It is
                // sent, not posted, so the dialog has dealt with it by then.
                SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), (LPARAM)hwndOut);
            }
            s_pAnswer->sRates = ComboItems(GetDlgItem(hwnd, 102));
            char sz[256] = "";
            GetDlgItemTextA(hwnd, 103, sz, sizeof sz);
            s_pAnswer->sInputs = sz;
            // Posted so that the dialog finishes activating first and handles the button from its
            // own message loop.
            PostMessageA(hwnd, WM_COMMAND, s_pAnswer->bOK ? IDOK : IDCANCEL, 0);
        }
    }
    return CallNextHookEx(s_hCbt, nCode, wParam, lParam);
}

void CALLBACK ConfigWatchdog(HWND, UINT, UINT_PTR, DWORD)
{
    // The timer fires on the thread that runs the dialog, so that thread's active window is the
    // one to cancel.
    HWND hwnd = GetActiveWindow();
    if (hwnd) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
}

BOOL RunConfigDialog(ConfigAnswer* pAnswer)
{
    s_pAnswer = pAnswer;
    // The hook covers this thread alone, which is also the one that shows the dialog. It must be
    // in place before AUDUSERCONFIGURE, which does not return until the dialog ends.
    s_hCbt = SetWindowsHookExA(WH_CBT, ConfigCbt, NULL, GetCurrentThreadId());
    // A timer without a window gets its id from the system, so the returned value is the one
    // KillTimer needs. The dialog's message loop delivers its ticks.
    UINT_PTR idTimer = SetTimer(NULL, 0, 5000, ConfigWatchdog);
    BOOL b = AUDUSERCONFIGURE(NULL);
    KillTimer(NULL, idTimer);
    UnhookWindowsHookEx(s_hCbt);
    // The answer lives in the caller's frame, so the pointer must not outlast this call.
    s_pAnswer = NULL;
    return b;
}

TEST_F(OrvAud, ConfigurationDialogChoosesOutputAndRate)
{
    FakeExt fake(2, 2);
    ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK);
    // Picks the second output and then cancels. The rate list must follow the pick at once, while
    // the engine's own rate stays as it was.
    ConfigAnswer cancel = { 1, FALSE, "", "", "", FALSE };
    EXPECT_FALSE(RunConfigDialog(&cancel));
    ASSERT_TRUE(cancel.bSeen);
    EXPECT_EQ(cancel.sOutputs, "*Fake Out 1;Fake Out 2;");
    EXPECT_EQ(cancel.sRates, "*48000;") << "the rates of the output picked";
    EXPECT_EQ(cancel.sInputs, "Fake In 1 (L)\r\nFake In 1 (R)\r\nFake In 2");
    EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), 44100) << "Cancel changed the rate";

    ConfigAnswer ok = { 1, TRUE, "", "", "", FALSE };
    EXPECT_TRUE(RunConfigDialog(&ok));
    EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), 48000);
    // the choice outlives the run
    SEQCLOSE();
    ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK);
    EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), 48000);
    // -1 leaves the selection alone, so the hook records what the dialog itself restored from the
    // saved choice.
    ConfigAnswer again = { -1, FALSE, "", "", "", FALSE };
    RunConfigDialog(&again);
    EXPECT_EQ(again.sOutputs, "Fake Out 1;*Fake Out 2;");
}

}  // namespace

// The wave output through an extension that streams: the engine's thread keeps
// its buffers full with the mixed tracks, and the position is what was played.
#include "orvaud_testutil.h"

namespace {

class OrvAudOut : public audtest::WaveDirTest {};

TEST_F(OrvAudOut, PlaysThroughTheExtensionsOutput)
{
    FakeExt fake(1, 0);
    ASSERT_TRUE(fake.Loaded());
    auto pfnWritten = (long (*)(short*, long))(void*)GetProcAddress(GetModuleHandleA("AUDXFAKE.DLL"), "AUDXFAKEWRITTEN");
    ASSERT_NE(pfnWritten, nullptr);
    ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK);
    ASSERT_TRUE(AUDISHARDWAREINSTALLED());
    ASSERT_TRUE(AUDSETWAVEFILEDIR((m_dir / "wave").string().c_str()));
    CAUDTRANSPORT::SETSAMPLERATE(44100);
    audtest::Samples s = audtest::Ramp(3000, -1500, 1);
    // The 3000 samples start at position 100, so they cover frames 100 to 3099 with silence on
    // both sides.
    CAUDEVENT* p = audtest::MakeEvent(s, 100);
    CAUDTRACK t;
    t.ADD(p);
    // With this channel setting the checks below expect the same sample on the left and on the
    // right.
    t.SETOUTPUTCHANNEL(2);
    CINTTOAUDTRACKPTRDICT d;
    d.SETAT(0, &t);
    CAUDTRANSPORT::SETTRACKS(&d);
    CAUDTRANSPORT::SETPOSITION(0);
    ASSERT_TRUE(CAUDTRANSPORT::START());
    // One start time serves the waits below, so they share a limit and do not add up. The unsigned
    // difference stays right when the tick count wraps.
    DWORD dwStart = GetTickCount();
    while (pfnWritten(NULL, 0) < 4096 && GetTickCount() - dwStart < 5000) Sleep(5);
    while (CAUDTRANSPORT::GETPOSITION() < 2000 && GetTickCount() - dwStart < 5000) Sleep(5);
    LONG lPos = CAUDTRANSPORT::GETPOSITION();
    CAUDTRANSPORT::STOP();
    EXPECT_GE(lPos, 2000);
    // the position is what was played, never beyond what was written
    EXPECT_LE(lPos, pfnWritten(NULL, 0));
    // A frame is a left and a right sample side by side: frame i is at 2 * i and 2 * i + 1.
    std::vector<short> frames(2 * 4096);
    ASSERT_GE(pfnWritten(frames.data(), 4096), 4096);
    for (int i = 0; i < 4096; i++) {
        // Frame 100 must be s[0] and frame 3099 s[2999]; frames 0 to 99 and from 3100 on must be
        // silent.
        short want = i >= 100 && i < 3100 ? s[i - 100] : 0;
        ASSERT_EQ(frames[2 * i], want) << i;
        ASSERT_EQ(frames[2 * i + 1], want) << i;
    }
    // stopped: the output is closed (by its thread, soon) and the position stays
    while (fake.OpenDevices() != 0 && GetTickCount() - dwStart < 7000) Sleep(5);
    EXPECT_EQ(fake.OpenDevices(), 0);
    LONG lStop = CAUDTRANSPORT::GETPOSITION();
    // Long enough for a position that still followed the clock to move by over a thousand frames
    // at 44100.
    Sleep(30);
    EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), lStop);
    // The tracks are taken from the engine before the event is destroyed and before t and d go out
    // of scope.
    CAUDTRANSPORT::SETTRACKS(NULL);
    p->DESTROY();
    SEQCLOSE();
}

}

namespace {

// recording through the extension's input: a take of the left channel, meters of both
TEST_F(OrvAudOut, RecordsThroughTheExtensionsInput)
{
    FakeExt fake(0, 1);         // one stereo input: inputs 0 (L) and 1 (R)
    ASSERT_TRUE(fake.Loaded());
    HMODULE h = GetModuleHandleA("AUDXFAKE.DLL");
    auto pfnInput = (void (*)(const short*, long))(void*)GetProcAddress(h, "AUDXFAKEINPUT");
    ASSERT_NE(pfnInput, nullptr);
    ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK);
    ASSERT_TRUE(AUDSETWAVEFILEDIR((m_dir / "wave").string().c_str()));
    ASSERT_EQ(CAUDCHANNELS::GETINPUTCOUNT(), 2);
    ASSERT_TRUE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(0, 4));
    // The right channel has no track, so it must produce no take, but its meter is still expected
    // to move.
    ASSERT_TRUE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(1, -1));
    ASSERT_TRUE(CAUDCHANNELS::ARMRECORD(0, TRUE));
    CAUDTRANSPORT::SETPOSITION(300);
    ASSERT_TRUE(CAUDTRANSPORT::STARTRECORD());
    ASSERT_TRUE(CAUDTRANSPORT::START());
    std::vector<short> frames(2 * 5000);
    for (int i = 0; i < 5000; i++) {
        // The left channel climbs from -2500 to 2499 without repeating a value, so a lost, doubled
        // or swapped frame shows in the comparison. The right alternates at half of full scale,
        // and 20 * log10(0.5) is about -6 dB.
        frames[2 * i] = (short)(i - 2500);
        frames[2 * i + 1] = (short)(i % 2 ? 16384 : -16384);
    }
    pfnInput(frames.data(), 5000);
    // the input thread takes them within a few milliseconds
    LONG levels[2] = { 0, 0 }, peak1 = 0;
    DWORD dwStart = GetTickCount();
    // A level on the right is the sign that the input thread has taken the frames. Stopping before
    // that could end the take without them.
    while (peak1 == 0 && GetTickCount() - dwStart < 5000) {
        Sleep(5);
        CAUDCHANNELS::GETINPUTMETERS(levels);
        peak1 = levels[1];
    }
    EXPECT_EQ(peak1, 28);       // -6 dB on the right
    CAUDTRANSPORT::STOP();
    ASSERT_EQ(CAUDTRANSPORT::GETTAKECOUNT(), 1);
    int nTrack = -1;
    // The take is handed over to the test, which destroys the event itself once its samples are
    // compared.
    CAUDEVENT* p = CAUDTRANSPORT::TAKETAKE(0, &nTrack);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(nTrack, 4);
    EXPECT_EQ(AudEventGetStart(p), 300);
    audtest::Samples got = audtest::Data(p);
    ASSERT_EQ(got.size(), 5000u);
    for (int i = 0; i < 5000; i++) ASSERT_EQ(got[i], frames[2 * i]) << i;
    p->DESTROY();
    while (fake.OpenDevices() != 0 && GetTickCount() - dwStart < 7000) Sleep(5);
    EXPECT_EQ(fake.OpenDevices(), 0);
    SEQCLOSE();
}

}

#include <atomic>
#include <thread>

namespace {

// a top-level dialog of this process with that caption, other than hwndNot
HWND FindOwnDialog(const char* pszCaption, HWND hwndNot)
{
    // Passing the last window found makes the search go on from there. "#32770" is the system's
    // class for dialogs and message boxes, so both can be found.
    for (HWND h = NULL; (h = FindWindowExA(NULL, h, "#32770", pszCaption)) != NULL;) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        // The caption may also occur in another process, hence the test of the process id. hwndNot
        // tells the message box from the dialog behind it, as both have the same caption.
        if (pid == GetCurrentProcessId() && h != hwndNot && IsWindowVisible(h)) return h;
    }
    return NULL;
}

HWND WaitForDialog(const char* pszCaption, HWND hwndNot)
{
    for (int i = 0; i < 1000; i++) {            // at most 10 s
        if (HWND h = FindOwnDialog(pszCaption, hwndNot)) return h;
        Sleep(10);
    }
    return NULL;
}

BOOL CALLBACK AppendText(HWND h, LPARAM l)
{
    char sz[512];
    // Texts are gathered one to a line, including the captions of buttons, so the caller searches
    // for its message inside the result. Windows without text are skipped.
    if (GetWindowTextA(h, sz, sizeof sz) > 0) *(std::string*)l += std::string(sz) + "\n";
    return TRUE;
}

// picks a rate in the dialog and presses OK; answers the message box shown, if
// any, and then cancels the dialog still open
struct ConfigDriver {
    explicit ConfigDriver(LONG l) : lPick(l) {}
    LONG lPick;
    std::string sMessage;
    LONG lShownAfter = 0;
    bool bDialog = false;
    // Runs on a second thread while the test's own thread is held in the modal dialog. The test
    // reads the fields after joining the thread, so they need no lock.
    void Run()
    {
        HWND hDlg = WaitForDialog("Audio Options", NULL);
        if (!hDlg) return;
        bDialog = true;
        HWND hRate = GetDlgItem(hDlg, AUDEXT_IDC_RATE);
        int n = (int)SendMessageA(hRate, CB_GETCOUNT, 0, 0);
        // The rate is matched by the number stored with the item, not by its text. If the list
        // lacks it, the selection stays as it was.
        for (int i = 0; i < n; i++)
            if ((LONG)SendMessageA(hRate, CB_GETITEMDATA, i, 0) == lPick) SendMessageA(hRate, CB_SETCURSEL, i, 0);
        // Posted, because OK may bring up a message box. A sent message would hold this thread
        // until that box closed, and this thread is the one that has to close it.
        PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
        // Ends early when OK was accepted and the dialog has gone; sMessage then stays empty.
        for (int i = 0; i < 500 && IsWindow(hDlg); i++) {     // at most 5 s
            if (HWND hBox = FindOwnDialog("Audio Options", hDlg)) {
                EnumChildWindows(hBox, AppendText, (LPARAM)&sMessage);
                PostMessageA(hBox, WM_COMMAND, IDOK, 0);
                // The dialog resumes once the box has gone, so the selection is read after that to
                // see the rate it went back to.
                for (int k = 0; k < 500 && IsWindow(hBox); k++) Sleep(10);
                int iSel = (int)SendMessageA(hRate, CB_GETCURSEL, 0, 0);
                lShownAfter = (LONG)SendMessageA(hRate, CB_GETITEMDATA, iSel, 0);
                // The dialog stays open after a refusal, so it has to be cancelled for
                // AUDUSERCONFIGURE to return to the test.
                PostMessageA(hDlg, WM_COMMAND, IDCANCEL, 0);
                break;
            }
            Sleep(10);
        }
    }
};

// while audio events exist their rate stays: the dialog says why and stays open
TEST_F(OrvAud, ConfigurationKeepsTheRateWhileAudioEventsExist)
{
    FakeExt fake(2, 0);
    ASSERT_EQ(SEQOPEN(TestDll("AUDXFAKE.DLL").c_str()), SEQOPEN_OK);
    ASSERT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), 44100);
    // The event is in no track and holds no samples set by the test; its existence alone must
    // block the change.
    CAUDEVENT* p = CAUDEVENT::CREATE();
    ASSERT_NE(p, nullptr);
    {
        ConfigDriver d(22050);
        // The driver has to be started first, since AUDUSERCONFIGURE blocks this thread until the
        // dialog is closed.
        std::thread t([&] { d.Run(); });
        BOOL b = AUDUSERCONFIGURE(NULL);
        // Joining comes before the fields of d are read, and before d, which the thread uses by
        // reference, goes out of scope.
        t.join();
        ASSERT_TRUE(d.bDialog);
        EXPECT_FALSE(b) << "the dialog was cancelled after the refusal";
        EXPECT_NE(d.sMessage.find("The sample rate cannot be changed while audio events exist"), std::string::npos)
            << d.sMessage;
        EXPECT_EQ(d.lShownAfter, 44100) << "the dialog shows the rate in use again";
        EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), 44100);
        // The 0 is the default for a missing entry, so a refused rate must not have been written
        // to the settings either.
        EXPECT_EQ(GetPrivateProfileIntA("Audio", "SampleRate", 0, TestDll("ORVSEQ.INI").c_str()), 0u);
    }
    // With the last event gone, the same steps with the same rate must now succeed, which shows
    // that the event was the reason for the refusal.
    p->DESTROY();
    {
        ConfigDriver d(22050);
        std::thread t([&] { d.Run(); });
        BOOL b = AUDUSERCONFIGURE(NULL);
        t.join();
        ASSERT_TRUE(d.bDialog);
        EXPECT_TRUE(b);
        EXPECT_EQ(d.sMessage, "") << "no audio events: nothing to refuse";
        EXPECT_EQ(CAUDTRANSPORT::GETSAMPLERATE(), 22050);
    }
    SEQCLOSE();
}

}
