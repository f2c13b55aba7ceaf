// Opening the engine at start-up: the AudExtDLL setting and its rewrite, the
// library that is loaded, the messages of each failure, the song object.
// Every message box is answered through CModalDriver.
#include "common/testdirs.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <string>
#include "support/modaldriver.h"
#include "resource.h"
#include "core/song.h"
#include "shell/helpers/inifile.h"
#include "app/frame/openengine.h"
#include "tarvek.h"

namespace {

// Engine start-up is checked at three depths: the plain rewrite of a setting into a caller's
// buffer, the mapping from open result to message, and whole OpenEngine runs on real and fake
// libraries. A run stores its settings in the INI, queues the button presses in a CModalDriver,
// calls OpenEngine, then looks at g_pSeq, the loaded module, the INI and the boxes seen. The
// driver has to exist before that call, since a box blocks it. INI, g_pSeq and loaded libraries
// belong to the whole process, so a case must close the engine before the next one starts.
std::string RealDll() { return ProgramDir() + "ORVAUDMM.DLL"; }

std::string IniValue(const char* pszKey)
{
    char sz[300];
    GetIniString(NULL, pszKey, "<none>", sz, sizeof sz, NULL);
    return sz;
}

// A bare file name makes GetModuleHandleA match on the module's base name. The full path then
// tells which of several equally named files was loaded. The result is empty when no such module
// is loaded.
std::string LoadedPath(const char* pszModule)
{
    HMODULE h = GetModuleHandleA(pszModule);
    char sz[MAX_PATH] = "";
    if (h) GetModuleFileNameA(h, sz, sizeof sz);
    return sz;
}

// Windows paths compare without regard to case, so both sides go through here first. The string is
// taken by value and changed in place by length.
std::string Upper(std::string s)
{
    CharUpperBuffA(&s[0], (DWORD)s.size());
    return s;
}

// The buffer starts as an empty string, so an id that is not in the string table comes back as "".
// Texts longer than 255 characters are cut.
std::string LoadText(UINT id)
{
    char sz[256] = "";
    LoadStringA(GetModuleHandle(NULL), id, sz, sizeof sz);
    return sz;
}

class OpenEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureShellTestSetup();
        // the first-run transfer has its own tests
        WriteIniInt(NULL, "Copied 3.0 Configuration", 1, NULL);
    }
    void TearDown() override
    {
        // CloseEngine ends what OpenEngine started; SEQCLOSE ends an engine that a test opened
        // directly with SEQOPEN. Both also run after an ASSERT has left a test halfway.
        CloseEngine();
        SEQCLOSE();
        // A NULL value takes the key out, so the next test starts without a library setting.
        WriteIniString(NULL, "AudExtDLL", NULL, NULL);
    }
};

// The return value says whether the INI has to be updated, and the buffer gets the name to load.
// For "D:\Audio\AudMM.Dll" the part behind the last backslash matches audmm.dll in any case, so
// the folder is kept, the name replaced and TRUE returned. An empty setting becomes the default
// library in the folder passed as second argument.
TEST(AudExtRewrite, NamesAreReplacedOnlyInTheFileNamePart)
{
    static const struct {
        const char* pszIn;
        const char* pszOut;
        BOOL bWriteBack;
    } s_aCases[] = {
        { "", "C:\\PROG\\ORVAUDMM.DLL", TRUE },
        { "audmm.dll", "ORVAUDMM.DLL", TRUE },
        { "AUDS8.DLL", "ORVAUDS8.DLL", TRUE },
        { "D:\\Audio\\AudMM.Dll", "D:\\Audio\\ORVAUDMM.DLL", TRUE },
        { "d:\\x\\y\\aUdS8.dLl", "d:\\x\\y\\ORVAUDS8.DLL", TRUE },
        { "\\\\server\\share\\audmm.dll", "\\\\server\\share\\ORVAUDMM.DLL", TRUE },
        { "C:\\audmm.dll\\other.dll", "C:\\audmm.dll\\other.dll", FALSE },  // a directory name stays
        { "C:\\ORVAUDMM.DLL", "C:\\ORVAUDMM.DLL", FALSE },                 // already the new name
        { "C:\\xaudmm.dll", "C:\\xaudmm.dll", FALSE },
        { "C:\\audmm.dl", "C:\\audmm.dl", FALSE },
        { "C:\\audmm.dll ", "C:\\audmm.dll ", FALSE },
        { "C:/dir/audmm.dll", "C:/dir/audmm.dll", FALSE },                 // only a backslash ends a directory
        { "C:\\dir\\", "C:\\dir\\", FALSE },
    };
    for (const auto& c : s_aCases) {
        // Left unset on purpose of the check below: the rows that return FALSE must have their
        // text copied here as well.
        char sz[MAX_PATH];
        EXPECT_EQ(RewriteAudExtDll(c.pszIn, "C:\\PROG\\", sz, sizeof sz), c.bWriteBack) << c.pszIn;
        EXPECT_STREQ(sz, c.pszOut) << c.pszIn;
    }
}

// The limit counts the closing zero. "C:\ORVAUDMM.DLL" has 15 characters and needs 16; the default
// path has 8 + 12 = 20 and needs 21. "C:\other.dll" needs 13 even though nothing is replaced, so
// 12 is refused too. A refusal gives an empty string and FALSE, so a cut path is neither loaded
// nor stored.
TEST(AudExtRewrite, ANameThatWouldNotFitIsNotCut)
{
    static const struct { const char* pszIn; int cchOut; const char* pszOut; BOOL bWriteBack; } s_aCases[] = {
        { "C:\\audmm.dll", 16, "C:\\ORVAUDMM.DLL", TRUE },     // 15 characters and the zero
        { "C:\\audmm.dll", 15, "", FALSE },
        { "C:\\other.dll", 12, "", FALSE },
        { "", 12, "", FALSE },                                  // "C:\PROG\" + ORVAUDMM.DLL
        { "", 21, "C:\\PROG\\ORVAUDMM.DLL", TRUE },
    };
    for (const auto& c : s_aCases) {
        char sz[64];
        // With the buffer full of 'x', the empty result of a refused row has to be a zero that was
        // really written.
        memset(sz, 'x', sizeof sz);
        EXPECT_EQ(RewriteAudExtDll(c.pszIn, "C:\\PROG\\", sz, c.cchOut), c.bWriteBack) << c.pszIn << " " << c.cchOut;
        EXPECT_STREQ(sz, c.pszOut) << c.pszIn << " " << c.cchOut;
        // Index cchOut is the first byte beyond the size that was passed; the largest row uses 21
        // of the 64 bytes.
        EXPECT_EQ(sz[c.cchOut], 'x') << "written past the buffer";
    }
}

// Id 0 stands for success and has no text. Numbers that are no known result, negative ones
// included, share one message instead of giving none.
TEST(AudExtRewrite, EachOpenResultHasItsMessage)
{
    static const struct { int nResult; UINT idText; } s_aCases[] = {
        { SEQOPEN_OK, 0 },
        { SEQOPEN_ALREADYOPEN, IDS_ENGINE_ALREADY_OPEN }, { SEQOPEN_NOAUDEXT, IDS_ENGINE_NO_AUDEXT },
        { SEQOPEN_BADAUDEXT, IDS_ENGINE_BAD_AUDEXT }, { SEQOPEN_AUDIONOMEM, IDS_ENGINE_AUDIO_NOMEM },
        { SEQOPEN_AUDIODEVICE, IDS_ENGINE_AUDIO_DEVICE },
        { 6, IDS_ENGINE_UNKNOWN }, { -1, IDS_ENGINE_UNKNOWN }, { 1000, IDS_ENGINE_UNKNOWN },
    };
    for (const auto& c : s_aCases) {
        EXPECT_EQ(SeqOpenErrorId(c.nResult), c.idText) << c.nResult;
        if (c.idText) {
            EXPECT_FALSE(LoadText(c.idText).empty()) << c.idText << " is not in the string table";
        }
    }
}

// the real library copied under both names into a folder of its own, so the
// rewritten path is the one that must load
TEST_F(OpenEngineTest, RewrittenSettingOpensTheLibraryItNames)
{
    std::string dir = TempTestDir("audext");
    ASSERT_TRUE(CopyFileA(RealDll().c_str(), (dir + "ORVAUDMM.DLL").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(RealDll().c_str(), (dir + "ORVAUDS8.DLL").c_str(), FALSE));
    static const struct { const char* pszName; const char* pszLoaded; } s_aCases[] = {
        { "audmm.dll", "ORVAUDMM.DLL" },
        { "AUDMM.DLL", "ORVAUDMM.DLL" },
        { "AudS8.dll", "ORVAUDS8.DLL" },
        { "ORVAUDS8.DLL", "ORVAUDS8.DLL" },         // no rewrite, opened as it is
    };
    for (const auto& c : s_aCases) {
        std::string sValue = dir + c.pszName, sExpected = dir + c.pszLoaded;
        WriteIniString(NULL, "AudExtDLL", sValue.c_str(), NULL);
        // The press is only there so that an unexpected box cannot hang the test; a good start
        // must leave it unused.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        ASSERT_TRUE(OpenEngine()) << c.pszName;
        EXPECT_TRUE(driver.seen.empty()) << c.pszName << ": a box at a good start";
        EXPECT_NE(g_pSeq, nullptr);
        EXPECT_EQ(Upper(LoadedPath(c.pszLoaded)), Upper(sExpected)) << c.pszName;
        // a rewritten name is written back; an untouched one stays as the user wrote it
        EXPECT_EQ(IniValue("AudExtDLL"), lstrcmpi(c.pszName, c.pszLoaded) ? sExpected : sValue) << c.pszName;
        CloseEngine();
        EXPECT_EQ(g_pSeq, nullptr);
        // The rows load the same module names again. A library still loaded from the row before
        // would answer GetModuleHandleA and hide a load that failed.
        EXPECT_EQ(GetModuleHandleA(c.pszLoaded), (HMODULE)NULL) << c.pszName << ": CloseEngine kept it";
    }
}

TEST_F(OpenEngineTest, EachFailureTellsTheUserOnceAndLeavesNothingOpen)
{
    std::string dir = TempTestDir("audext_fail");
    // mmrFakeOpen is handed to the fake library's setup function, bOpenFirst opens the engine
    // before OpenEngine gets its turn, and idText is the message the box has to begin with.
    const struct {
        const char* pszCase;
        std::string sValue;         // "" leaves the setting out
        UINT mmrFakeOpen;
        BOOL bOpenFirst;
        UINT idText;
    } s_aCases[] = {
        { "no setting, no library beside the program", "", 0, FALSE, IDS_ENGINE_NO_AUDEXT },
        { "a rewritten name that is not there", dir + "audmm.dll", 0, FALSE, IDS_ENGINE_NO_AUDEXT },
        { "another version", ExeDir() + "AUDXOLD.DLL", 0, FALSE, IDS_ENGINE_BAD_AUDEXT },
        { "not an extension", ExeDir() + "AUDXNONE.DLL", 0, FALSE, IDS_ENGINE_BAD_AUDEXT },
        { "the device is busy", ExeDir() + "AUDXFAKE.DLL", MMSYSERR_ALLOCATED, FALSE, IDS_ENGINE_AUDIO_DEVICE },
        { "the driver is out of memory", ExeDir() + "AUDXFAKE.DLL", MMSYSERR_NOMEM, FALSE,
          IDS_ENGINE_AUDIO_NOMEM },
        { "the engine is open already", RealDll(), 0, TRUE, IDS_ENGINE_ALREADY_OPEN },
    };
    for (const auto& c : s_aCases) {
        // Windows keeps one instance of a DLL per path and counts its loads. Loading the fake here
        // first means that the setup below reaches the same instance OpenEngine will use, and that
        // it stays loaded until FreeLibrary.
        HMODULE hFake = LoadLibraryA((ExeDir() + "AUDXFAKE.DLL").c_str());
        auto pfnSetup = (void (*)(int, int, UINT, BOOL))(void*)GetProcAddress(hFake, "AUDXFAKESETUP");
        ASSERT_NE(pfnSetup, nullptr);
        pfnSetup(1, 0, c.mmrFakeOpen, FALSE);
        WriteIniString(NULL, "AudExtDLL", c.sValue.empty() ? NULL : c.sValue.c_str(), NULL);
        if (c.bOpenFirst) {
            // This goes round OpenEngine, so the engine is open while g_pSeq is still expected to
            // be null at the end.
            ASSERT_EQ(SEQOPEN(RealDll().c_str()), SEQOPEN_OK);
        }

        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(OpenEngine()) << c.pszCase;
        // An ASSERT, because seen[0] is read below.
        ASSERT_EQ(driver.seen.size(), 1u) << c.pszCase;
        // the library at fault is named, whatever the setting was rewritten to
        char szLib[MAX_PATH] = "";
        // The expected text is built from the name after the rewrite: the row with audmm.dll has
        // to name ORVAUDMM.DLL, the file that was really tried.
        RewriteAudExtDll(c.sValue.c_str(), ExeDir().c_str(), szLib, sizeof szLib);
        if (!*szLib) lstrcpynA(szLib, c.sValue.c_str(), sizeof szLib);
        char szWant[1024];
        FormatSeqOpenError(c.idText == IDS_ENGINE_NO_AUDEXT ? SEQOPEN_NOAUDEXT
                           : c.idText == IDS_ENGINE_BAD_AUDEXT ? SEQOPEN_BADAUDEXT : 0, szLib, szWant, sizeof szWant);
        std::string sText = driver.seen[0].AllText();
        // rfind with position 0 can only match at the start, so this is a prefix test; whatever
        // detail follows the message is left open.
        EXPECT_EQ(sText.rfind(LoadText(c.idText), 0), 0u) << c.pszCase << ": " << sText;
        if (c.idText == IDS_ENGINE_NO_AUDEXT || c.idText == IDS_ENGINE_BAD_AUDEXT)
            EXPECT_EQ(Upper(sText), Upper(szWant)) << c.pszCase;
        EXPECT_FALSE(driver.bWatchdogFired) << c.pszCase;
        EXPECT_EQ(g_pSeq, nullptr) << c.pszCase;
        if (c.sValue.empty()) {
            // The default is stored although the open failed, so the INI shows the user which file
            // was looked for.
            EXPECT_EQ(IniValue("AudExtDLL"), ExeDir() + "ORVAUDMM.DLL") << "the default is written back";
        }
        // The engine has to be closed before the reopening below, or the row that opened it first
        // would get SEQOPEN_ALREADYOPEN there.
        SEQCLOSE();
        FreeLibrary(hFake);
        // nothing of the failed start is left: a good library opens next
        EXPECT_EQ(SEQOPEN(RealDll().c_str()), SEQOPEN_OK) << "after " << c.pszCase;
        SEQCLOSE();
    }
}

// A mark that is absent or 0 brings up the question, a 1 does not. The question is cancelled here,
// and the start still has to succeed with the mark set to 1.
TEST_F(OpenEngineTest, FirstRunOffersTheTransferOnce)
{
    WriteIniString(NULL, "AudExtDLL", RealDll().c_str(), NULL);
    static const struct { const char* pszCopied; size_t nBoxes; } s_aCases[] = {
        { NULL, 1 },        // never run: the offer, declined here
        { "0", 1 },
        { "1", 0 },
    };
    for (const auto& c : s_aCases) {
        WriteIniString(NULL, "Copied 3.0 Configuration", c.pszCopied, NULL);
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        ASSERT_TRUE(OpenEngine()) << (c.pszCopied ? c.pszCopied : "none");
        EXPECT_EQ(driver.seen.size(), c.nBoxes) << (c.pszCopied ? c.pszCopied : "none");
        if (c.nBoxes) {
            EXPECT_EQ(driver.seen[0].AllText(), LoadText(IDS_FIRST_RUN_SEARCH));
        }
        EXPECT_EQ(GetIniInt(NULL, "Copied 3.0 Configuration", 0, NULL), 1) << "declined, yet marked as done";
        EXPECT_EQ(IniValue("AudExtDLL"), RealDll()) << "a name without the old names is left alone";
        EXPECT_EQ(g_pSeq->m_tracks.GETCOUNT(), 0) << "the start-up song is empty";
        CloseEngine();
        CloseEngine();      // a second close does nothing
        EXPECT_EQ(g_pSeq, nullptr);
        EXPECT_EQ(GetModuleHandleA("ORVAUDMM.DLL"), (HMODULE)NULL);
    }
}

// An INI that cannot be written cannot keep the first run's mark: the
// transfer is not offered (it would be at every start), and the user hears of
// the INI once.
TEST_F(OpenEngineTest, AnUnwritableIniGetsNoFirstRunQuestion)
{
    // an INI in a folder that does not exist: nothing can be written, and the
    // audio library is the default one beside the program
    std::string sLib = ExeDir() + "ORVAUDMM.DLL";
    // With no setting that can be read, the library is looked for beside the test program, so a
    // copy is put there; FALSE lets it replace one left by an earlier run.
    ASSERT_TRUE(CopyFileA(RealDll().c_str(), sLib.c_str(), FALSE));
    std::string sIni = GetIniFile();
    std::string sDir = TempTestDir("unwritable-ini") + "no such folder\\";
    SetIniFile(sDir.c_str(), "WINMOLV.INI");
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    BOOL bOpened = OpenEngine();
    // The INI path, the engine and the copied DLL are put right before the first ASSERT, which
    // would leave the test at once. The file goes last because Windows does not delete a DLL that
    // is loaded.
    SetIniFile(sIni.c_str(), NULL);
    CloseEngine();
    SEQCLOSE();
    DeleteFileA(sLib.c_str());
    ASSERT_TRUE(bOpened);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].AllText().find("Cannot write to profile file."), std::string::npos)
        << driver.seen[0].AllText();
    EXPECT_FALSE(driver.bWatchdogFired);
}

}  // namespace
