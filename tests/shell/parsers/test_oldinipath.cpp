// The paths of the search for an older configuration: each join fits a buffer
// of MAX_PATH characters or is refused with nothing written, right at the edge;
// and which files count as an older installation's.
#include <gtest/gtest.h>
#include <string>
#include "parsertest.h"
#include "app/frame/oldinipath.h"

namespace {

// Checks the path building and file matching for an older configuration, using made-up texts of
// exact lengths. Dirs builds a directory text of just the asked length, and PathBuffer gives each
// call a fresh buffer whose fill shows whether anything was written. Each path test walks a table
// of lengths around the limit, compares a path that fits with one joined by std::string, and
// expects a refused one to leave the fill alone. The last test needs no buffer and only matches
// names and folders.
std::string Dirs(size_t cch)
{
    // A backslash falls at index 8, 17, 26 and so on, so a length divisible by 9 would end in one.
    // The subdirectory lengths used below avoid that, since their expected texts add the separator
    // themselves.
    std::string s;
    while (s.size() < cch)
        s += s.size() % 9 == 8 ? '\\' : (char)('a' + s.size() % 26);
    return s;
}

// a MAX_PATH buffer with nothing past it, pre-filled to see what was written
struct PathBuffer {
    ExactBlock block{ (size_t)MAX_PATH };
    char* Text() const { return block.Text(); }
    bool Untouched() const
    {
        // 0x5A is also the letter Z, so a Z written by a call would go unseen; the generated texts
        // hold none.
        for (size_t i = 0; i < (size_t)MAX_PATH; i++)
            if (block.Bytes()[i] != 0x5A)
                return false;
        return true;
    }
};

} // namespace

TEST(OldIniPath, JoinsFitOrAreRefusedAtTheEdge)
{
    // With MAX_PATH at 260 this is 259: a directory of 248 and a name of 11 just fit, 249 and 11
    // do not. The join adds no separator, so the two lengths simply add up.
    const size_t cchMost = MAX_PATH - 1;       // the longest path with its terminator
    static const struct { const char* pszCase; size_t cchDir, cchName; bool bFits; } s_aJoins[] = {
        { "short", 10, 11, true },
        { "exactly full", cchMost - 11, 11, true },
        { "one too long", cchMost - 10, 11, false },
        { "name alone, full", 0, cchMost, true },
        { "name alone, too long", 0, MAX_PATH, false },
        { "directory alone, full", cchMost, 0, true },
        { "far too long", 5000, 5000, false },
    };
    for (const auto& c : s_aJoins) {
        std::string sDir = Dirs(c.cchDir), sName = std::string(c.cchName, 'n');
        PathBuffer out;
        EXPECT_EQ(JoinOldIniPath(out.Text(), sDir.c_str(), sName.c_str()), c.bFits) << c.pszCase;
        if (c.bFits)
            EXPECT_EQ(std::string(out.Text()), sDir + sName) << c.pszCase;
        else
            EXPECT_TRUE(out.Untouched()) << c.pszCase;
    }
    PathBuffer out;
    // A null directory counts as an empty one, leaving the name alone.
    ASSERT_TRUE(JoinOldIniPath(out.Text(), nullptr, "WINMOLV.INI"));
    EXPECT_STREQ(out.Text(), "WINMOLV.INI");
}

// The search directory leaves room for the "*" that lists it.
TEST(OldIniPath, SearchDirectoriesLeaveRoomForTheWildcard)
{
    // "C:" "\" sub "\" and room for "*" and the terminator
    const size_t cchSubMost = MAX_PATH - 2 - 1 - 1 - 2 - 1;
    // The limit works out at 253: "C:\", the subdirectory and its backslash make 257 characters,
    // and 258 with the "*".
    static const struct { const char* pszCase; size_t cchSub; bool bFits; } s_aCases[] = {
        { "the root", 0, true },
        { "one level", 5, true },
        { "deepest that fits", cchSubMost, true },
        { "one too deep", cchSubMost + 1, false },
        { "far too deep", 4000, false },
    };
    for (const auto& c : s_aCases) {
        std::string sSub = Dirs(c.cchSub);
        PathBuffer dir;
        // The root is passed as a null subdirectory here; the empty string gets its own check
        // after the loop.
        EXPECT_EQ(OldIniSearchDir(dir.Text(), "C:", c.cchSub ? sSub.c_str() : nullptr), c.bFits) << c.pszCase;
        if (!c.bFits) {
            EXPECT_TRUE(dir.Untouched()) << c.pszCase;
            continue;
        }
        std::string sWant = c.cchSub ? "C:\\" + sSub + "\\" : std::string("C:\\");
        EXPECT_EQ(std::string(dir.Text()), sWant) << c.pszCase;
        PathBuffer all;
        EXPECT_TRUE(JoinOldIniPath(all.Text(), dir.Text(), "*")) << c.pszCase;
        EXPECT_EQ(std::string(all.Text()), sWant + "*") << c.pszCase;
    }
    PathBuffer dir;
    ASSERT_TRUE(OldIniSearchDir(dir.Text(), "D:", ""));
    EXPECT_STREQ(dir.Text(), "D:\\") << "an empty subdirectory is the root";
}

TEST(OldIniPath, StepsDownFitOrAreRefused)
{
    // A separator is needed only below a subdirectory: 238 + 1 + 20 fills the 259 characters,
    // while from the root the name may take all 259.
    static const struct { const char* pszCase; size_t cchSub, cchName; bool bFits; } s_aCases[] = {
        { "from the root", 0, 8, true },
        { "one level down", 8, 8, true },
        { "exactly full", MAX_PATH - 1 - 1 - 20, 20, true },
        { "one too long", MAX_PATH - 1 - 20, 20, false },
        { "from the root, full", 0, MAX_PATH - 1, true },
        { "from the root, too long", 0, MAX_PATH, false },
    };
    for (const auto& c : s_aCases) {
        std::string sSub = Dirs(c.cchSub), sName(c.cchName, 'd');
        PathBuffer out;
        EXPECT_EQ(OldIniSubdir(out.Text(), c.cchSub ? sSub.c_str() : "", sName.c_str()), c.bFits) << c.pszCase;
        if (c.bFits)
            EXPECT_EQ(std::string(out.Text()), c.cchSub ? sSub + "\\" + sName : sName) << c.pszCase;
        else
            EXPECT_TRUE(out.Untouched()) << c.pszCase;
    }
}

TEST(OldIniPath, OnlyWinmolvIniOutsideTheProgramFolderCounts)
{
    // Both the name and the folder compare without case, and each as a whole: a longer or shorter
    // name fails, and a folder below the program's own still counts.
    static const struct { const char* pszFile; const char* pszDir; bool bCandidate; } s_aCases[] = {
        { "WINMOLV.INI", "C:\\old\\", true },
        { "winmolv.ini", "C:\\old\\", true },
        { "WinMolv.Ini", "C:\\old\\", true },
        { "WINMOLV.INI", "C:\\prog\\", false },
        { "WINMOLV.INI", "c:\\PROG\\", false },       // the program's folder in another case
        { "WINMOLV.INI", "C:\\prog\\sub\\", true },
        { "WINMOLV.BAK", "C:\\old\\", false },
        { "WINMOLV.INI.BAK", "C:\\old\\", false },
        { "XWINMOLV.INI", "C:\\old\\", false },
        { "WINMOLV.IN", "C:\\old\\", false },
        { "", "C:\\old\\", false },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsOldIniCandidate(c.pszFile, c.pszDir, "C:\\prog\\") != FALSE, c.bCandidate)
            << c.pszFile << " in " << c.pszDir;
}
