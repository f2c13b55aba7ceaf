// The built program started as a child: it comes up, goes down on Exit
// writing its INI file, keeps to one instance, reads its command line and
// reports the failing steps that can be forced from outside.
#include <gtest/gtest.h>
#include <ctype.h>
#include <stdio.h>
#include "support/childprogram.h"
#include "common/testdirs.h"
#include "resource.h"
#include "app/frame/startup.h"

namespace {

const DWORD START_MS = 20000;       // a cold start under Wine takes a few seconds
const DWORD EXIT_MS = 15000;

const char s_szBaseIni[] = "[WinMolv]\r\nCopied 3.0 Configuration=1\r\n";

std::string IniValue(const std::string& folder, LPCSTR pszSection, LPCSTR pszKey)
{
    char sz[512];
    GetPrivateProfileStringA(pszSection, pszKey, "<missing>", sz, sizeof sz,
                             (folder + "WINMOLV.INI").c_str());
    return sz;
}

std::string LoadText(UINT id)
{
    char sz[512];
    LoadStringA(GetModuleHandle(NULL), id, sz, sizeof sz);
    return sz;
}

std::string OptionBoxText(char ch)
{
    char sz[512];
    snprintf(sz, sizeof sz, LoadText(IDS_UNKNOWN_OPTION).c_str(), ch);
    return sz;
}

std::string ClassOf(HWND hwnd)
{
    char sz[64] = "";
    GetClassNameA(hwnd, sz, sizeof sz);
    return sz;
}

std::string TitleOf(HWND hwnd)
{
    char sz[128] = "";
    GetWindowTextA(hwnd, sz, sizeof sz);
    return sz;
}

void ExitProgram(CChildProgram& child, HWND hwndFrame)
{
    ASSERT_TRUE(child.WaitUntilReady(hwndFrame, START_MS));
    PostMessageA(hwndFrame, WM_COMMAND, IDM_FILE_EXIT, 0);
    ASSERT_TRUE(child.WaitForExit(EXIT_MS));
    EXPECT_EQ(child.ExitCode(), 0u);
}

// polls a window state written by another process, bounded
template <typename F> bool WaitUntil(F f, DWORD dwMs = 3000)
{
    DWORD dwStart = GetTickCount();
    while (!f()) {
        if (GetTickCount() - dwStart >= dwMs) return false;
        Sleep(20);
    }
    return true;
}

TEST(StartupProgram, ComesUpAtItsPlacementAndSavesItAtExit)
{
    std::string folder = MakeProgramFolder("normal",
        std::string(s_szBaseIni) + "[Window Placements]\r\nMain Window=1 10 20 500 400\r\n");
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwnd = child.WaitForFrame(START_MS);
    ASSERT_TRUE(hwnd != NULL);
    ASSERT_TRUE(child.WaitUntilReady(hwnd, START_MS));
    EXPECT_EQ(ClassOf(hwnd), "MolveranMDIFrame");
    EXPECT_EQ(TitleOf(hwnd).rfind(LoadText(IDS_APP_TITLE), 0), 0u) << TitleOf(hwnd);
    EXPECT_TRUE(child.boxes.empty()) << child.boxes[0];
    RECT rc;
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right - rc.left, 500);
    EXPECT_EQ(rc.bottom - rc.top, 400);
    // an empty AudExtDLL names the library beside the program
    EXPECT_EQ(IniValue(folder, "WinMolv", "AudExtDLL"), folder + "ORVAUDMM.DLL");

    SetWindowPos(hwnd, NULL, 40, 50, 600, 450, SWP_NOZORDER | SWP_NOACTIVATE);
    ExitProgram(child, hwnd);
    EXPECT_EQ(IniValue(folder, "Window Placements", "Main Window"), "1 40 50 600 450");
    EXPECT_EQ(IniValue(folder, "Open Views", "Tempo"), "0");
}

TEST(StartupProgram, EndOfSessionSavesAndClosesTheEngineOnly)
{
    std::string folder = MakeProgramFolder("endsession", s_szBaseIni);
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwnd = child.WaitForFrame(START_MS);
    ASSERT_TRUE(hwnd != NULL);
    ASSERT_TRUE(child.WaitUntilReady(hwnd, START_MS));
    DWORD_PTR dwAnswer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(hwnd, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &dwAnswer));
    EXPECT_EQ(dwAnswer, 1u);
    ASSERT_TRUE(SendMessageTimeoutA(hwnd, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &dwAnswer));
    EXPECT_EQ(IniValue(folder, "Open Views", "Tempo"), "0");
    EXPECT_EQ(IniValue(folder, "Window Placements", "Main Window"), "<missing>");
    // the frame lives on until the system ends the process: a few timer ticks
    // later it is still there, and a late Exit still ends it cleanly
    Sleep(1200);
    EXPECT_TRUE(child.IsRunning());
    EXPECT_TRUE(IsWindow(hwnd));
    ExitProgram(child, hwnd);
}

TEST(StartupProgram, SecondStartRestoresOrRaisesTheFirstAndEnds)
{
    std::string folder = MakeProgramFolder("instances", s_szBaseIni);
    CChildProgram first;
    ASSERT_TRUE(first.Start(folder, ""));
    HWND hwnd = first.WaitForFrame(START_MS);
    ASSERT_TRUE(hwnd != NULL);
    ASSERT_TRUE(first.WaitUntilReady(hwnd, START_MS));

    ShowWindow(hwnd, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(hwnd) != FALSE; }));
    {
        CChildProgram second;
        ASSERT_TRUE(second.Start(folder, ""));
        ASSERT_TRUE(second.WaitForExit(EXIT_MS));
        EXPECT_EQ(second.ExitCode(), 0u);
        EXPECT_TRUE(second.boxes.empty());
    }
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(hwnd); }));
    EXPECT_EQ(AllFrames().size(), 1u);

    // not minimised: the first comes to the top, above a window that covered it
    HWND hwndCover = CreateWindowA("STATIC", "cover", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                   NULL, NULL, GetModuleHandle(NULL), NULL);
    ASSERT_TRUE(hwndCover != NULL);
    SetWindowPos(hwndCover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    auto IsAbove = [](HWND hwndUpper, HWND hwndLower) {
        for (HWND h = GetWindow(hwndLower, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV))
            if (h == hwndUpper) return true;
        return false;
    };
    ASSERT_TRUE(IsAbove(hwndCover, hwnd));
    {
        CChildProgram second;
        ASSERT_TRUE(second.Start(folder, ""));
        ASSERT_TRUE(second.WaitForExit(EXIT_MS));
        EXPECT_EQ(second.ExitCode(), 0u);
    }
    EXPECT_TRUE(WaitUntil([&] { return IsAbove(hwnd, hwndCover); }));
    DestroyWindow(hwndCover);
    ExitProgram(first, hwnd);
}

// A first instance holds its mutex from its first step, long before its
// frame exists; a second start in that time must end too, not make a second
// program.
TEST(StartupProgram, SecondStartDuringTheFirstsStartUpEnds)
{
    std::string sName = InstanceMutexName();
    EXPECT_EQ(sName.rfind("MolveranSonvale", 0), 0u) << sName;
    EXPECT_EQ(sName.find('\\'), std::string::npos) << "a name, not a path: " << sName;
    EXPECT_EQ(sName.find(ExeDir()), std::string::npos) << sName;

    std::string folder = MakeProgramFolder("starting", s_szBaseIni);
    HANDLE hMutex = CreateMutexA(NULL, FALSE, sName.c_str());
    ASSERT_TRUE(hMutex != NULL);
    ASSERT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << "a program of this desktop is already up";
    {
        CChildProgram second;
        ASSERT_TRUE(second.Start(folder, ""));
        EXPECT_TRUE(second.WaitForExit(EXIT_MS)) << "a second program started";
        EXPECT_EQ(second.ExitCode(), 0u);
        EXPECT_TRUE(second.boxes.empty());
        EXPECT_TRUE(AllFrames().empty());
    }
    CloseHandle(hMutex);

    // once the first is gone, a start comes up normally
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwnd = child.WaitForFrame(START_MS);
    ASSERT_TRUE(hwnd != NULL);
    ExitProgram(child, hwnd);
}

// the smallest Standard MIDI File: one track holding its end
void WriteSongFile(const std::string& path)
{
    static const unsigned char s_abSong[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120,
        'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0,
    };
    FILE* pf = fopen(path.c_str(), "wb");
    ASSERT_TRUE(pf != NULL);
    fwrite(s_abSong, 1, sizeof s_abSong, pf);
    fclose(pf);
}

std::string Upper(std::string s)
{
    for (char& ch : s) ch = (char)toupper((unsigned char)ch);
    return s;
}

struct CommandLineCase {
    const char* pszArgs;        // %s: the song file's path
    const char* pszReported;    // the characters the option boxes name, in order
    BOOL bSongInTitle;          // the file was opened
    BOOL bPlaysAndExits;        // PLAY with a file: played to its end, the program closes
};

TEST(StartupProgram, CommandLineOptionsAreReportedOnceEach)
{
    static const CommandLineCase s_aCases[] = {
        { "-XPLAY /ab", "XAB", FALSE, FALSE },
        // PLAY is taken silently, and nothing after the file is looked at; the
        // song (empty) is played to its end and the program closes by itself
        { "-PLAY \"%s\" -XPLAY", "", TRUE, TRUE },
    };
    for (const CommandLineCase& c : s_aCases) {
        std::string folder = MakeProgramFolder("options", s_szBaseIni);
        std::string song = folder + "molvsong.mid";
        WriteSongFile(song);
        char szArgs[MAX_PATH + 64];
        snprintf(szArgs, sizeof szArgs, c.pszArgs, song.c_str());
        CChildProgram child;
        ASSERT_TRUE(child.Start(folder, szArgs));
        HWND hwnd = child.WaitForFrame(START_MS);
        ASSERT_TRUE(hwnd != NULL) << szArgs;
        if (c.bPlaysAndExits)
            EXPECT_TRUE(child.WaitForExit(START_MS)) << szArgs;
        else
            ASSERT_TRUE(child.WaitUntilReady(hwnd, START_MS)) << szArgs;
        // other boxes (a missing template) may come too; only these count here
        std::string prefix = OptionBoxText('?').substr(0, OptionBoxText('?').find('?'));
        std::vector<std::string> optionBoxes;
        for (const std::string& s : child.boxes)
            if (s.compare(0, prefix.size(), prefix) == 0) optionBoxes.push_back(s);
        std::vector<std::string> expected;
        for (const char* p = c.pszReported; *p; p++) expected.push_back(OptionBoxText(*p));
        EXPECT_EQ(optionBoxes, expected) << szArgs;
        if (c.bPlaysAndExits)
            continue;
        EXPECT_EQ(Upper(TitleOf(hwnd)).find("MOLVSONG") != std::string::npos, (bool)c.bSongInTitle)
            << szArgs << ": " << TitleOf(hwnd);
        ExitProgram(child, hwnd);
    }
}

TEST(StartupProgram, IconStartsMinimisedWithTheDesktopAsRestoredSize)
{
    std::string folder = MakeProgramFolder("icon",
        std::string(s_szBaseIni) + "[Window Placements]\r\nMain Window=1 10 20 500 400\r\n");
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, "-ICON"));
    HWND hwnd = child.WaitForFrame(START_MS);
    ASSERT_TRUE(hwnd != NULL);
    EXPECT_TRUE(IsIconic(hwnd));
    ASSERT_TRUE(child.WaitUntilReady(hwnd, START_MS));
    // restored, it fills the desktop: the stored placement was not used
    ShowWindow(hwnd, SW_RESTORE);
    RECT rc, rcDesktop;
    GetWindowRect(GetDesktopWindow(), &rcDesktop);
    EXPECT_TRUE(WaitUntil([&] { GetWindowRect(hwnd, &rc); return EqualRect(&rc, &rcDesktop) != FALSE; }))
        << rc.left << "," << rc.top << " " << rc.right << "," << rc.bottom;
    ShowWindow(hwnd, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(hwnd) != FALSE; }));
    ExitProgram(child, hwnd);
    // a minimised frame leaves the stored placement alone
    EXPECT_EQ(IniValue(folder, "Window Placements", "Main Window"), "1 10 20 500 400");
}

TEST(StartupProgram, UnusableAudioExtensionEndsTheStartWithItsMessage)
{
    struct EngineCase { std::string audExt; UINT idText; };
    const EngineCase aCases[] = {
        { "", IDS_ENGINE_NO_AUDEXT },                           // made a missing file below
        { ExeDir() + "AUDXOLD.DLL", IDS_ENGINE_BAD_AUDEXT },    // another interface version
    };
    for (const EngineCase& c : aCases) {
        std::string folder = MakeProgramFolder("engine", s_szBaseIni);
        std::string audExt = c.audExt.empty() ? folder + "MOLVNOSUCH.DLL" : c.audExt;
        WritePrivateProfileStringA("WinMolv", "AudExtDLL", audExt.c_str(), (folder + "WINMOLV.INI").c_str());
        CChildProgram child;
        ASSERT_TRUE(child.Start(folder, ""));
        ASSERT_TRUE(child.WaitForExit(START_MS)) << audExt;
        EXPECT_EQ(child.ExitCode(), 0u);
        // the library named, and the user told the program closes
        char szWant[1024];
        snprintf(szWant, sizeof szWant, LoadText(IDS_ENGINE_FILE_CLOSING).c_str(),
                 LoadText(c.idText).c_str(), audExt.c_str());
        EXPECT_EQ(child.boxes, std::vector<std::string>{ szWant }) << audExt;
        EXPECT_EQ(IniValue(folder, "WinMolv", "AudExtDLL"), audExt);
    }
}

TEST(StartupProgram, MissingInstrumentFileOnlyInforms)
{
    std::string folder = MakeProgramFolder("noins", s_szBaseIni, "MASTER.INS");
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwnd = child.WaitForFrame(START_MS);
    ASSERT_TRUE(hwnd != NULL);
    ASSERT_TRUE(child.WaitUntilReady(hwnd, START_MS));
    EXPECT_EQ(child.boxes, std::vector<std::string>{ LoadText(IDS_NO_MASTER_INS) });
    ExitProgram(child, hwnd);
}

// The user's definitions are in the file even when it does not read: it is
// moved aside, so the next save of the definitions cannot overwrite it.
TEST(StartupProgram, AnInstrumentFileThatDoesNotReadIsKeptAside)
{
    std::string folder = MakeProgramFolder("badins", s_szBaseIni, "MASTER.INS");
    // what a list with an empty title made of MASTER.INS
    const std::string sText = "[Instrument Definitions 1]\r\n[Patch Names: ]\r\n0=Grand\r\n"
                              "[Instrument: My Synth]\r\n";
    FILE* pf = fopen((folder + "MASTER.INS").c_str(), "wb");
    ASSERT_TRUE(pf);
    fwrite(sText.data(), 1, sText.size(), pf);
    fclose(pf);
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, ""));
    HWND hwnd = child.WaitForFrame(START_MS);
    ASSERT_TRUE(hwnd != NULL);
    ASSERT_TRUE(child.WaitUntilReady(hwnd, START_MS));
    ASSERT_EQ(child.boxes.size(), 1u);
    EXPECT_NE(child.boxes[0].find(folder + "MASTER.BAD"), std::string::npos) << child.boxes[0];
    EXPECT_EQ(ReadTextFile(folder + "MASTER.BAD"), sText);
    EXPECT_EQ(GetFileAttributesA((folder + "MASTER.INS").c_str()), INVALID_FILE_ATTRIBUTES);
    ExitProgram(child, hwnd);
}

} // namespace
