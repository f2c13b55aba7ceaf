// The INI helpers, the start-up settings and the first-run transfer of an
// older installation's configuration, on files in a temp folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <limits.h>
#include <stdio.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "orvutil.h"
#include "support/modaldriver.h"
#include "resource.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"

// Runs the INI helpers, the settings loader and the configuration transfer against real files, so
// the system's own profile cache takes part in the results. The fixture points the shared INI path
// at a file in a folder named after the test, and most helper calls pass a null file name and so
// land there. A second fixture adds a tree of dated INI files for the search tests. Where a dialog
// is expected, a CModalDriver is set up before the call that opens it, and its record is checked
// afterwards.
static void WriteTextFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the "\r\n" pairs of the test texts as they are given.
    FILE* f = fopen(path.c_str(), "wb");
    // A fatal assertion leaves only this helper; the calling test goes on, already marked as
    // failed.
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A file that cannot be opened yields "<missing>", so a comparison can tell it from an empty one.
static std::string ReadTextFile(const std::string& path)
{
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Sets the last-write time to noon local time. Noon leaves room on both sides, so a shift of an
// hour cannot move the file to a neighbouring date.
static void SetFileDate(const std::string& path, WORD wYear, WORD wMonth, WORD wDay)
{
    SYSTEMTIME st = {};
    st.wYear = wYear; st.wMonth = wMonth; st.wDay = wDay; st.wHour = 12;
    FILETIME ftLocal, ft;
    SystemTimeToFileTime(&st, &ftLocal);
    LocalFileTimeToFileTime(&ftLocal, &ft);
    HANDLE h = CreateFile(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    // The null creation and access times stay as they are.
    SetFileTime(h, NULL, NULL, &ft);
    CloseHandle(h);
}

// Packs a date as DOS does: years since 1980 from bit 9 up, the month from bit 5, the day below.
// Later dates therefore give larger integers: 2023-03-03 is 43*512 + 3*32 + 3 = 22115.
static int DosDate(WORD wYear, WORD wMonth, WORD wDay)
{
    return ((wYear - 1980) << 9) | (wMonth << 5) | wDay;
}

// Each test works on its own INI file; the shared one is put back afterwards.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureShellTestSetup();
        // Has to be read before SetIniFile below replaces it, or TearDown would have nothing to go
        // back to.
        m_sSavedIni = GetIniFile();
        m_sDir = TempTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Must name the same file that SetIniFile builds on the next line. Both are plain joins,
        // so m_sDir has to end in a backslash, and a '.' in it would make SetIniFile drop the
        // name.
        m_sIni = m_sDir + "WINMOLV.INI";
        SetIniFile(m_sDir.c_str(), "WINMOLV.INI");
    }
    void TearDown() override
    {
        // Three nulls make the system flush its cached copy of this file, so nothing of it lingers
        // into the next test.
        WritePrivateProfileString(NULL, NULL, NULL, m_sIni.c_str());
        SetIniFile(m_sSavedIni.c_str(), NULL);
    }
    // replaces the INI file's text; the system's cache must forget the old one
    void SetIniText(const std::string& text)
    {
        // The flush comes before the new text is written; cached changes going out later could
        // overwrite it.
        WritePrivateProfileString(NULL, NULL, NULL, m_sIni.c_str());
        WriteTextFile(m_sIni, text);
    }
    std::string m_sSavedIni, m_sDir, m_sIni;
};

TEST_F(IniFileTest, SetIniFileJoinsPathAndName)
{
    char szExe[MAX_PATH];
    GetModuleFileName(NULL, szExe, sizeof szExe);
    // The range runs through the last backslash, so the folder keeps its separator and can be
    // joined directly with a name.
    std::string sExeDir(szExe, strrchr(szExe, '\\') + 1);
    static const struct { const char* pszPath; const char* pszName; const char* pszWant; } s_aCases[] = {
        { "C:\\molv\\", "WINMOLV.INI", "C:\\molv\\WINMOLV.INI" },
        { "C:\\molv", "WINMOLV.INI", "C:\\molvWINMOLV.INI" },          // no separator is added
        { "C:\\molv\\other.ini", "WINMOLV.INI", "C:\\molv\\other.ini" }, // a '.' means a file
        { "C:\\v2.0\\", "WINMOLV.INI", "C:\\v2.0\\" },                 // so does a '.' in a folder
    };
    for (const auto& c : s_aCases) {
        // Only the path string is set and read back, so none of these folders needs to exist.
        SetIniFile(c.pszPath, c.pszName);
        EXPECT_STREQ(GetIniFile(), c.pszWant) << c.pszPath;
    }
    // A null path stands for the folder of the running executable.
    SetIniFile(NULL, "WINMOLV.INI");
    EXPECT_EQ(std::string(GetIniFile()), sExeDir + "WINMOLV.INI");
}

TEST_F(IniFileTest, NullSectionIsTheProgramsOwnAndValuesRoundTrip)
{
    WriteIniInt(NULL, "IntKey", -1234, NULL);
    // LONG has 32 bits on Windows, so the two limits check the sign and the full width of the
    // conversion to text and back.
    WriteIniLong(NULL, "LongMin", LONG_MIN, NULL);
    WriteIniLong(NULL, "LongMax", LONG_MAX, NULL);
    WriteIniString("Other Section", "Name", "Value here", NULL);
    // Flushes the writes so that the reads below see what was really stored.
    WritePrivateProfileString(NULL, NULL, NULL, m_sIni.c_str());

    char sz[64];
    // Reads past the helpers with the section spelled out, which shows both what a null section
    // maps to and that numbers are kept as decimal text.
    GetPrivateProfileString("WinMolv", "IntKey", "", sz, sizeof sz, m_sIni.c_str());
    EXPECT_STREQ(sz, "-1234");
    GetPrivateProfileString("WinMolv", "LongMin", "", sz, sizeof sz, m_sIni.c_str());
    EXPECT_STREQ(sz, "-2147483648");
    EXPECT_EQ(GetIniInt(NULL, "IntKey", 0, NULL), -1234);
    EXPECT_EQ(GetIniLong(NULL, "LongMin", 0, NULL), LONG_MIN);
    EXPECT_EQ(GetIniLong(NULL, "LongMax", 0, NULL), LONG_MAX);
    // The result is the number of characters copied without the terminator: "Value here" has 10.
    EXPECT_EQ(GetIniString("Other Section", "Name", "", sz, sizeof sz, NULL), 10);
    EXPECT_STREQ(sz, "Value here");
    // "Name" exists only in "Other Section", so the lookup in the program's section has to give
    // the default and its length, 4.
    EXPECT_EQ(GetIniString(NULL, "Name", "dflt", sz, sizeof sz, NULL), 4) << "other section leaked";
    EXPECT_STREQ(sz, "dflt");

    WriteIniString(NULL, "IntKey", NULL, NULL);     // deletes
    EXPECT_EQ(GetIniInt(NULL, "IntKey", 77, NULL), 77);
}

TEST_F(IniFileTest, GetIniLongReadsLeadingDecimalText)
{
    SetIniText("[WinMolv]\r\nBlanks=   -42\r\nPlus=+17\r\nTail=12abc\r\nWord=abc\r\nBig=3000000000\r\n");
    // The default counts only when the key is absent: "abc" is present but has no digits, so it
    // gives 0 and not 5. LONG_MIN as a default must come back unchanged. Wrapped to 32 bits,
    // 3000000000 would have become -1294967296.
    static const struct { const char* pszKey; LONG lDefault, lWant; } s_aCases[] = {
        { "Blanks", 5, -42 }, { "Plus", 5, 17 }, { "Tail", 5, 12 }, { "Word", 5, 0 },
        { "Missing", -99999, -99999 }, { "Missing", LONG_MIN, LONG_MIN },
        { "Big", 0, LONG_MAX },     // held at the limit, not wrapped to a negative
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(GetIniLong(NULL, c.pszKey, c.lDefault, NULL), c.lWant) << c.pszKey;
}

TEST_F(IniFileTest, FailedWriteTellsTheUserOnce)
{
    // The message box is modal and holds up WriteIniString until it is answered, so the driver has
    // to exist before the write.
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    // A file name given here takes the place of the shared INI for this one call.
    WriteIniString(NULL, "Key", "Value", "C:\\no such folder\\at all\\x.ini");
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(driver.seen[0].sCaption, "Error");
    EXPECT_NE(driver.seen[0].AllText().find("Cannot write to profile file."), std::string::npos);

    CModalDriver quiet({ CModalDriver::Press(IDOK) });
    WriteIniString(NULL, "Key", "Value", NULL);
    EXPECT_TRUE(quiet.seen.empty()) << "a write that works shows nothing";
}

// An INI file that cannot be written fails every key of a start or an exit:
// the user hears of it once, not once a key.
TEST_F(IniFileTest, UnwritableIniIsReportedOncePerSession)
{
    // Setting the path does not create the folder, so each write that follows fails.
    SetIniFile((m_sDir + "no such folder\\").c_str(), "WINMOLV.INI");
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        // Five failures through all three writers and several sections must share one message.
        // Each call still returns FALSE, so a caller learns of the failure even when the user is
        // shown nothing.
        EXPECT_FALSE(WriteIniString(NULL, "Copied 3.0 Configuration", "1", NULL));
        EXPECT_FALSE(WriteIniInt("Open Views", "Tempo", 0, NULL));
        EXPECT_FALSE(WriteIniLong(NULL, "Long", -5, NULL));
        EXPECT_FALSE(WriteIniString("Window Placements", "Main Window", "1 2 3 400 300", NULL));
        EXPECT_FALSE(WriteIniString("Recent Files List", "File1", "C:\\SONG.WRK", NULL));
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_NE(driver.seen[0].AllText().find("Cannot write to profile file."), std::string::npos);
    }
    // a file set anew is a session of its own
    SetIniFile((m_sDir + "no such folder\\").c_str(), "WINMOLV.INI");
    // The path is the same as before, yet setting it again re-arms the message: two failed writes,
    // one more dialog.
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    WriteIniInt(NULL, "Key", 1, NULL);
    WriteIniInt(NULL, "Key", 2, NULL);
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
}

// ---------------------------------------------------------------------------
// Start-up settings

static const char s_szProg[] = "C:\\Prog";
// Differs from the program's folder so that the directory tests can tell which of the two
// fallbacks was used.
static const char s_szWin[] = "C:\\windows";

TEST_F(IniFileTest, StartupSettingsFallBackAndClamp)
{
    // The member pointer lets one loop check a different field in each row. AutoSaveMinutes goes
    // before AutoSaveSeconds, which goes before AutoSave, and presence decides, not the value:
    // AutoSaveMinutes=0 beats AutoSaveSeconds=7. The base octave is held within -8 to 89, so 100
    // becomes 89 and -20 becomes -8. DosViewKeys=2 must come out as exactly TRUE, since the
    // comparison is between integers.
    static const struct { const char* pszIni; int StartupSettings::*pField; int nWant; } s_aCases[] = {
        { "", &StartupSettings::nAutoSaveMinutes, 0 },
        { "AutoSave=3", &StartupSettings::nAutoSaveMinutes, 3 },
        { "AutoSaveSeconds=7", &StartupSettings::nAutoSaveMinutes, 7 },    // taken as minutes
        { "AutoSave=3\r\nAutoSaveSeconds=7", &StartupSettings::nAutoSaveMinutes, 7 },
        { "AutoSaveSeconds=7\r\nAutoSaveMinutes=9", &StartupSettings::nAutoSaveMinutes, 9 },
        { "AutoSaveSeconds=7\r\nAutoSaveMinutes=0", &StartupSettings::nAutoSaveMinutes, 0 },
        { "AutoSaveChanges=25", &StartupSettings::nAutoSaveChanges, 25 },
        { "", &StartupSettings::nBaseOctave, 0 },
        { "BaseOctave=100", &StartupSettings::nBaseOctave, 89 },
        { "BaseOctave=-20", &StartupSettings::nBaseOctave, -8 },
        { "BaseOctave=89", &StartupSettings::nBaseOctave, 89 },
        { "BaseOctave=-8", &StartupSettings::nBaseOctave, -8 },
        { "BaseOctave=-1", &StartupSettings::nBaseOctave, -1 },
        { "", &StartupSettings::bRewindAtEnd, TRUE },
        { "RewindAtEnd=0", &StartupSettings::bRewindAtEnd, FALSE },
        { "", &StartupSettings::bWinAutoActivate, FALSE },
        { "", &StartupSettings::bWinEat1stClick, TRUE },
        { "", &StartupSettings::bDosViewKeys, FALSE },
        { "DosViewKeys=2", &StartupSettings::bDosViewKeys, TRUE },
        { "", &StartupSettings::bAskSysxAutoSend, TRUE },
        { "", &StartupSettings::bPostRedraws, TRUE },
        { "", &StartupSettings::bRememberWindows, TRUE },
        { "", &StartupSettings::bOverwrite, FALSE },
        { "SoundOnSound=0", &StartupSettings::bOverwrite, TRUE },        // stored inverted
        { "", &StartupSettings::bNoPatchCache, FALSE },
        { "CachePatches=0", &StartupSettings::bNoPatchCache, TRUE },
        { "", &StartupSettings::bRemoteControl, FALSE },
    };
    for (const auto& c : s_aCases) {
        // The whole file is replaced for each row, so no key carries over; an empty row leaves a
        // section without keys and tests the defaults.
        SetIniText(std::string("[WinMolv]\r\n") + c.pszIni + "\r\n");
        StartupSettings s;
        ReadStartupSettings(&s, s_szProg, s_szWin);
        EXPECT_EQ(s.*c.pField, c.nWant) << "INI: " << c.pszIni;
    }
}

TEST_F(IniFileTest, StartupDirectoriesFallBack)
{
    using Dir = char (StartupSettings::*)[128];
    // A missing key and an empty value are separate cases. For the work folder both end at the
    // program's folder, but for the wave folder a missing key gives the Windows folder and an
    // empty one the program's. The wallpaper has no folder to fall back on and stays empty.
    static const struct { const char* pszIni; Dir pField; const char* pszWant; } s_aCases[] = {
        { "", &StartupSettings::szWorkFileDir, s_szProg },
        { "WorkFileDir=", &StartupSettings::szWorkFileDir, s_szProg },
        { "WorkFileDir=D:\\Songs", &StartupSettings::szWorkFileDir, "D:\\Songs" },
        { "QELFileDir=", &StartupSettings::szQelFileDir, s_szProg },
        { "SysxFileDir=D:\\Sysx", &StartupSettings::szSysxFileDir, "D:\\Sysx" },
        { "", &StartupSettings::szGrooveFileDir, s_szProg },
        { "", &StartupSettings::szWaveFileDir, s_szWin },                  // missing: Windows
        { "WaveFileDir=", &StartupSettings::szWaveFileDir, s_szProg },     // empty: the program's
        { "WaveFileDir=D:\\Waves", &StartupSettings::szWaveFileDir, "D:\\Waves" },
        { "", &StartupSettings::szWallpaper, "" },
    };
    for (const auto& c : s_aCases) {
        SetIniText(std::string("[WinMolv]\r\n") + c.pszIni + "\r\n");
        StartupSettings s;
        ReadStartupSettings(&s, s_szProg, s_szWin);
        EXPECT_STREQ(s.*c.pField, c.pszWant) << "INI: " << c.pszIni;
    }
}

TEST_F(IniFileTest, LoadStartupSettingsFillsTheGlobals)
{
    SetIniText("[WinMolv]\r\nWorkFileDir=D:\\Songs\r\nQELFileDir=D:\\Qel\r\nBaseOctave=-30\r\n"
               "SoundOnSound=0\r\nAutoSaveSeconds=4\r\n");
    // Takes no arguments: it reads the shared INI that the fixture has redirected.
    LoadStartupSettings();
    EXPECT_STREQ(g_szWorkDir, "D:\\Songs");
    // One key fills two globals, the folder itself and a second one that starts out equal to it;
    // the QEL folder below works the same way.
    EXPECT_STREQ(g_szStartDir, "D:\\Songs");
    EXPECT_STREQ(g_szQelDir, "D:\\Qel");
    EXPECT_STREQ(g_szQelLastDir, "D:\\Qel");
    // The -30 in the file is clamped on this path too.
    EXPECT_EQ(g_nBaseOctave, -8);
    EXPECT_TRUE(g_bOverwrite);
    EXPECT_EQ(g_nAutoSaveMinutes, 4);
    char szExe[MAX_PATH];
    GetModuleFileName(NULL, szExe, sizeof szExe);
    *strrchr(szExe, '\\') = 0;
    EXPECT_STREQ(g_szGrooveDir, szExe) << "the program's folder, without a backslash";
}

// ---------------------------------------------------------------------------
// The search for older installations

class OldIniSearchTest : public IniFileTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because the tree is built below its m_sDir.
        IniFileTest::SetUp();
        m_sRoot = m_sDir + "tree\\";
        CreateDirectory(m_sRoot.c_str(), NULL);
        // CreateDirectory makes one level at a time, so "old2" must come before "old2\\deep".
        for (const char* psz : { "old1", "old2", "old2\\deep", "prog", "other", "empty" })
            CreateDirectory((m_sRoot + psz).c_str(), NULL);
        // The dates are chosen so that a wrongly accepted file shows: the program's own INI and
        // the two in "other" are all newer than the rightful winner of 2023. The lower-case name
        // checks that case does not matter.
        MakeIni("old1\\WINMOLV.INI", 2020, 5, 1);
        MakeIni("old2\\deep\\winmolv.ini", 2023, 3, 3);
        MakeIni("prog\\WINMOLV.INI", 2025, 1, 1);       // the newest, but the program's own
        MakeIni("other\\OTHER.INI", 2026, 1, 1);
        MakeIni("other\\WINMOLV.BAK", 2026, 1, 1);
    }
    void TearDown() override
    {
        EmptyCandidateList(&m_list);
        IniFileTest::TearDown();
    }
    void MakeIni(const char* pszRel, WORD y, WORD m, WORD d)
    {
        WriteTextFile(m_sRoot + pszRel, "[WinMolv]\r\n");
        // The date is set after the text, since writing the file would renew it.
        SetFileDate(m_sRoot + pszRel, y, m, d);
    }
    void Search(const std::string& sProgDir)
    {
        // "C:" and the tree's path below the drive
        std::string sSub = m_sRoot.substr(3, m_sRoot.size() - 4);
        // The cut drops the first three characters and the last backslash: "C:\\x\\tree\\" has 10
        // characters, and 6 from position 3 give "x\\tree". The tree must therefore lie on drive
        // C. The best folder and its date go in as well as out, which lets a search of several
        // drives carry them along.
        FindOldIniFiles(sProgDir.c_str(), "C:", sSub.c_str(), "*.ini", m_szBest, sizeof m_szBest, &m_nBestDate, &m_list);
    }
    // A multiset ignores the order of finding but keeps duplicates, so a folder listed twice fails
    // the comparison.
    std::multiset<std::string> Found() const
    {
        std::multiset<std::string> s;
        for (int i = 0; i < m_list.GETCOUNT(); i++) s.insert(((CSTRING*)m_list.GETAT(i))->GETTEXT());
        return s;
    }
    std::string m_sRoot;
    // Holds untyped pointers to CSTRING objects, which Found() casts back.
    CPTRARRAY m_list;
    char m_szBest[256] = "";
    // Zero lies below each packed date used here, so the first candidate can become the best.
    int m_nBestDate = 0;
};

TEST_F(OldIniSearchTest, FindsOlderInstallationsButNeverTheProgramsOwn)
{
    std::string sProg = m_sRoot + "prog\\", sLowerProg = sProg;
    // The same folder in another case must still be recognized as the program's own.
    std::transform(sLowerProg.begin(), sLowerProg.end(), sLowerProg.begin(), ::tolower);
    for (const std::string& sProgDir : { sProg, sLowerProg }) {
        // All three results are cleared so that the second pass has to earn them and cannot
        // inherit those of the first.
        EmptyCandidateList(&m_list);
        m_szBest[0] = 0;
        m_nBestDate = 0;
        Search(sProgDir);
        std::multiset<std::string> want = { m_sRoot + "old1\\", m_sRoot + "old2\\deep\\" };
        EXPECT_EQ(Found(), want) << "program folder given as " << sProgDir;
        EXPECT_EQ(std::string(m_szBest), m_sRoot + "old2\\deep\\") << "the later file date wins";
        EXPECT_EQ(m_nBestDate, DosDate(2023, 3, 3));
    }
}

TEST_F(OldIniSearchTest, AnEarlierBestDateFromAnotherDriveStands)
{
    // 2024-01-01 packs to 22561, above the 22115 of the tree's newest candidate. Both folders are
    // still listed, but neither replaces the best.
    m_nBestDate = DosDate(2024, 1, 1);
    strcpy(m_szBest, "D:\\molv\\");
    Search(m_sRoot + "prog\\");
    EXPECT_EQ(Found().size(), 2u);
    EXPECT_STREQ(m_szBest, "D:\\molv\\");
    EXPECT_EQ(m_nBestDate, DosDate(2024, 1, 1));
}

// Wine maps a Unix symbolic link to a plain folder; one that points back up the
// tree must not make the search endless.
TEST_F(OldIniSearchTest, ALinkBackUpTheTreeEndsTheSearch)
{
    typedef char* (CDECL * PFNUNIXNAME)(LPCWSTR);
    // Only Wine's kernel32 exports this function, so a null result also serves as the test for
    // running elsewhere.
    PFNUNIXNAME pfnUnix = (PFNUNIXNAME)(void*)GetProcAddress(GetModuleHandle("kernel32"), "wine_get_unix_file_name");
    if (!pfnUnix) GTEST_SKIP() << "not under Wine";
    WCHAR wszRoot[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, (m_sRoot + "old1").c_str(), -1, wszRoot, MAX_PATH);
    char* pszUnix = pfnUnix(wszRoot);
    ASSERT_NE(pszUnix, nullptr);
    // Copied into a string before the returned buffer goes back to the process heap.
    std::string sUnixLink = std::string(pszUnix) + "/loop";
    HeapFree(GetProcessHeap(), 0, pszUnix);

    // A relative target is resolved from the link's own folder, so "loop" inside old1 leads to the
    // root of the tree.
    std::string sCmd = "ln -s .. \"" + sUnixLink + "\"";
    STARTUPINFO si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    // CreateProcess takes a writable command line, hence the copy with its own terminating zero.
    std::vector<char> cmd(sCmd.begin(), sCmd.end());
    cmd.push_back(0);
    if (!CreateProcess("Z:\\bin\\ln", cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        GTEST_SKIP() << "cannot run ln";
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string sLink = m_sRoot + "old1\\loop";
    // Nothing waits for ln to finish, so the link is polled for, up to 200 times 25 ms or about 5
    // seconds.
    for (int i = 0; i < 200 && GetFileAttributes(sLink.c_str()) == INVALID_FILE_ATTRIBUTES; i++) Sleep(25);
    // Going through the link and down to it again proves that the path really runs in a circle.
    ASSERT_NE(GetFileAttributes((sLink + "\\old1\\loop").c_str()), INVALID_FILE_ATTRIBUTES) << "no loop was made";

    Search(m_sRoot + "prog\\");
    std::multiset<std::string> found = Found();
    EXPECT_EQ(found.count(m_sRoot + "old1\\"), 1u);
    // Leaves room for a few hits through the link beyond the two real ones, but not for one at
    // each turn of the loop.
    EXPECT_LE(found.size(), 4u) << "the looped tree was searched again and again";

    // The link may count as a file or as a folder, so both ways of removal are tried and their
    // results ignored.
    DeleteFile(sLink.c_str());
    RemoveDirectory(sLink.c_str());
}

// ---------------------------------------------------------------------------
// The choice and the copy

TEST_F(IniFileTest, ChoiceDialogPreselectsAndLetsTheUserChoose)
{
    CPTRARRAY list;
    for (const char* psz : { "C:\\A\\", "D:\\B\\", "E:\\C\\" }) list.ADD(new CSTRING(psz));
    // An iPick of -1 leaves the selection alone, and an idAction of 0 sends a double click in
    // place of a button press.
    struct Case { const char* pszPreselect; int iPick; int idAction; const char* pszWant; };
    static const Case s_aCases[] = {
        { "D:\\B\\", -1, IDOK, "D:\\B\\" },          // the preselection taken as it is
        { "D:\\B\\", 2, IDOK, "E:\\C\\" },           // the user picks another
        { "D:\\B\\", 0, 0, "C:\\A\\" },              // a double click takes and closes
        { "D:\\B\\", -1, IDCANCEL, "" },
    };
    for (const Case& c : s_aCases) {
        std::vector<std::string> items;
        // Differs from LB_ERR, which is -1, so a callback that never ran can be told from a list
        // without a selection.
        LRESULT iSel = -2;
        // Runs while ChooseOldConfigDir is still in its modal loop, and writes to the locals above
        // by reference.
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            HWND hwndList = GetDlgItem(hwnd, IDC_INIUPGRADE_LIST);
            int n = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
            for (int i = 0; i < n; i++) {
                char sz[256];
                SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)sz);
                items.push_back(sz);
            }
            iSel = SendMessage(hwndList, LB_GETCURSEL, 0, 0);
            // LB_SETCURSEL sends the dialog no notification, so the choice is honoured only if the
            // selection is read when the dialog closes.
            if (c.iPick >= 0) SendMessage(hwndList, LB_SETCURSEL, c.iPick, 0);
            WPARAM wp = c.idAction ? MAKEWPARAM(c.idAction, BN_CLICKED) : MAKEWPARAM(IDC_INIUPGRADE_LIST, LBN_DBLCLK);
            // Posted and not sent, so this callback returns before the dialog handles the command
            // and closes.
            PostMessage(hwnd, WM_COMMAND, wp, 0);
        } });
        // The filler shows that cancelling really empties the buffer and does not just leave it
        // untouched.
        char szChosen[256] = "junk";
        ChooseOldConfigDir(NULL, &list, c.pszPreselect, szChosen, sizeof szChosen);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Retain Molveran Preferences");
        EXPECT_EQ(items, (std::vector<std::string>{ "C:\\A\\", "D:\\B\\", "E:\\C\\" })) << "order of finding";
        // Each row preselects "D:\\B\\", which is the second entry.
        EXPECT_EQ(iSel, 1);
        EXPECT_STREQ(szChosen, c.pszWant);
    }
    EmptyCandidateList(&list);
    EXPECT_EQ(list.GETCOUNT(), 0);
}

TEST_F(IniFileTest, CopyBacksUpReplacesAndKeepsTheAudioLibrary)
{
    std::string sOld = TempTestDir("copy_old");
    WriteTextFile(sOld + "WINMOLV.INI", "[WinMolv]\r\nAudExtDLL=C:\\OLD\\ORVAUDS8.DLL\r\nFoo=old\r\n");
    WriteTextFile(sOld + "MASTER.INS", "old master");
    WriteTextFile(sOld + "INSTRMAP.INI", "old map");
    // no ORVSEQ.INI in the old installation
    SetIniText("[WinMolv]\r\nAudExtDLL=C:\\NEW\\ORVAUDMM.DLL\r\nFoo=new\r\n");
    // With the file cached, the reads after the copy succeed only if the replaced text is seen and
    // not the cached one.
    EXPECT_EQ(GetIniInt(NULL, "Missing", 3, NULL), 3);     // the system has the file cached now
    WriteTextFile(m_sDir + "MASTER.INS", "new master");
    WriteTextFile(m_sDir + "ORVSEQ.INI", "new seq");

    CopyOldConfig(sOld.c_str(), m_sDir.c_str());

    char sz[128];
    // Foo comes from the old file while AudExtDLL keeps the new one's value, so the INI is
    // replaced and that one key carried across.
    GetIniString(NULL, "Foo", "", sz, sizeof sz, NULL);
    EXPECT_STREQ(sz, "old");
    GetIniString(NULL, "AudExtDLL", "", sz, sizeof sz, NULL);
    EXPECT_STREQ(sz, "C:\\NEW\\ORVAUDMM.DLL") << "the current audio library stays";
    EXPECT_EQ(ReadTextFile(m_sDir + "MASTER.INS"), "old master");
    // The backup has '~' for the last character of the extension: MASTER.INS becomes MASTER.IN~.
    EXPECT_EQ(ReadTextFile(m_sDir + "MASTER.IN~"), "new master");
    // The current folder had no INSTRMAP.INI, so this covers a copy with nothing to replace.
    EXPECT_EQ(ReadTextFile(m_sDir + "INSTRMAP.INI"), "old map");
    EXPECT_EQ(ReadTextFile(m_sDir + "ORVSEQ.INI"), "new seq") << "a file the old one lacks is kept";
    EXPECT_NE(ReadTextFile(m_sDir + "WINMOLV.IN~").find("Foo=new"), std::string::npos);
}

TEST_F(IniFileTest, TransferDeclinedAtFirstQuestionDoesNothing)
{
    // Only one answer is scripted, as cancelling the first question must end the transfer with
    // FALSE.
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_FALSE(TransferOldConfig());
    ASSERT_EQ(driver.seen.size(), 1u) << "no search, no further question";
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(driver.seen[0].sCaption, "Molveran Sonvale");
    EXPECT_NE(driver.seen[0].AllText().find("for the first time"), std::string::npos);
    EXPECT_EQ(driver.seen[0].ButtonIds(), (std::vector<int>{ IDOK, IDCANCEL }));
}
