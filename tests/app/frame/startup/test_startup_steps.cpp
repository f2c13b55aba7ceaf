// The start-up steps that run inside one process: the command line, the
// message-queue retry, the compression-manager test and the class table.
#include "audio/cmds/envelope.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/frame/startup.h"
#include <string.h>
#include "resource.h"
#include "tarvek.h"
#include "app/frame/openengine.h"
#include "app/frame/frame.h"
#include "songviews/track/trackview.h"
#include "songviews/eventlist/eventlist.h"
#include "songviews/pianoroll/pianoroll.h"
#include "songviews/controllers/controllers.h"
#include "songviews/lyrics/lyricsview.h"
#include "views/print/print.h"
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "staff/view/staffopen.h"

namespace {

// ---------------------------------------------------------------------------
// Command line

void CollectChar(char ch, void* pContext)
{
    // The context is the string the test put beside this callback in CommandWords. Appending in
    // call order lets one string comparison check which characters were reported, how often and in
    // what order.
    static_cast<std::string*>(pContext)->push_back(ch);
}

struct CommandCase {
    // The arguments alone, with no program name in front, so the first entry is already an option
    // or the file.
    std::vector<const char*> args;
    BOOL bPlay;
    int nShow;
    const char* pszFile;
    const char* pszReported;    // each unmatched character once, in order
};

// For "-XXICON" neither the whole rest nor "XICON" is a word, so X is reported twice, and then
// "ICON" matches and ends that argument. "-PLAYX" never leaves a rest equal to a word, so all five
// characters are reported. Reports come in upper case even for "/ab".
const CommandCase s_aCommandCases[] = {
    { { "-PLAY", "song.mid" }, TRUE, SW_SHOWNORMAL, "song.mid", "" },
    // the scan ends at the file: a later option is not even looked at
    { { "song.mid", "-PLAY" }, FALSE, SW_SHOWNORMAL, "song.mid", "" },
    { { "song.mid", "-XPLAY", "other.mid" }, FALSE, SW_SHOWNORMAL, "song.mid", "" },
    { { "-XPLAY" }, TRUE, SW_SHOWNORMAL, "", "X" },
    { { "/ab" }, FALSE, SW_SHOWNORMAL, "", "AB" },
    { { "-icon" }, FALSE, SW_SHOWMINNOACTIVE, "", "" },
    { { "/Icon", "-play", "a b.mid" }, TRUE, SW_SHOWMINNOACTIVE, "a b.mid", "" },
    // a word must be the whole rest: a tail after it is no match
    { { "-PLAYX" }, FALSE, SW_SHOWNORMAL, "", "PLAYX" },
    { { "-XXICON", "a.mid", "b.mid" }, FALSE, SW_SHOWMINNOACTIVE, "a.mid", "XX" },
    { { "-" }, FALSE, SW_SHOWNORMAL, "", "" },
    // an empty argument is not an option: it ends the scan and opens nothing
    { { "", "-PLAY" }, FALSE, SW_SHOWNORMAL, "", "" },
    { {}, FALSE, SW_SHOWNORMAL, "", "" },
};

TEST(StartupCommandLine, OptionsUntilTheFile)
{
    for (const CommandCase& c : s_aCommandCases) {
        // The parser takes char pointers, so the literals are copied into writable strings. The
        // vector gets its full size here, before any address is taken, because a later growth
        // could move the strings and leave argv dangling.
        std::vector<std::string> store(c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : store) argv.push_back(&s[0]);
        std::string reported;
        CommandWords words = { "PLAY", "ICON", CollectChar, &reported };
        StartCommand cmd;
        // An old name in the result shows that the parser clears the file itself: the cases
        // without a file expect an empty string, not this one.
        cmd.sFile = "stale";
        ParseCommandLine((int)argv.size(), argv.data(), SW_SHOWNORMAL, words, &cmd);
        std::string sArgs;
        // The brackets keep an empty argument visible in a failure message, as in "[][-PLAY]".
        for (const char* p : c.args) sArgs += std::string("[") + p + "]";
        EXPECT_EQ(cmd.bPlay, c.bPlay) << sArgs;
        EXPECT_EQ(cmd.nShow, c.nShow) << sArgs;
        EXPECT_EQ(cmd.sFile, c.pszFile) << sArgs;
        EXPECT_EQ(reported, c.pszReported) << sArgs;
    }
}

// ---------------------------------------------------------------------------
// Message queue

int s_nLargestGranted;
// The callback gets nothing but the size, so what it grants and what it was asked must live
// outside it. The list has to be cleared before each case, or the counts add up.
std::vector<int> s_asked;

BOOL FakeSetQueue(int n)
{
    // The size is recorded before the answer, so refused requests count as well.
    s_asked.push_back(n);
    return n <= s_nLargestGranted;
}

TEST(StartupMessageQueue, TriesTenFewerDownToTen)
{
    // With 115 as the limit, 120 is refused and 110 granted, which makes two requests. With 9, all
    // twelve sizes from 120 down to 10 are refused and the answer is 0, the value for no queue at
    // all.
    static const struct { int nLargestGranted, nAnswer, nAsks; } s_aCases[] = {
        { 1000, 120, 1 },
        { 115, 110, 2 },        // 120 refused, 110 granted: starts normally
        { 10, 10, 12 },
        { 9, 0, 12 },           // even 10 refused
    };
    for (const auto& c : s_aCases) {
        s_nLargestGranted = c.nLargestGranted;
        s_asked.clear();
        EXPECT_EQ(RequestMessageQueue(FakeSetQueue), c.nAnswer) << c.nLargestGranted;
        // This has to stop the test on a mismatch, because the loop below indexes the list up to
        // the expected count.
        ASSERT_EQ((int)s_asked.size(), c.nAsks) << c.nLargestGranted;
        // The twelfth request has i = 11 and must be for 120 - 110 = 10, the smallest size tried.
        for (int i = 0; i < c.nAsks; i++) EXPECT_EQ(s_asked[i], 120 - 10 * i);
    }
}

// ---------------------------------------------------------------------------
// Audio Compression Manager

TEST(StartupAcm, VersionAtLeastTwoPointOne)
{
    // The top byte is the major version and the next one the minor. 0x0200FFFF fails although its
    // low word is as large as it can be, so the low word must not help. 0x04000565 passes with
    // minor version 0, so the minor number must not be tested apart from the major one.
    static const struct { DWORD dwVersion; BOOL bUsable; } s_aCases[] = {
        { 0x02000000, FALSE }, { 0x0200FFFF, FALSE }, { 0x01FF0000, FALSE }, { 0, FALSE },
        { 0x02010000, TRUE }, { 0x02020000, TRUE }, { 0x04000565, TRUE },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsAcmVersionUsable(c.dwVersion), c.bUsable) << std::hex << c.dwVersion;
}

TEST(StartupAcm, LibraryMustLoadAndExportItsVersion)
{
    // The last two rows separate the ways to fail: one library cannot be loaded at all, the other
    // loads but lacks the export that gives the version.
    static const struct { const char* pszLibrary; BOOL bInstalled; } s_aCases[] = {
        { "msacm32.dll", TRUE },
        { "molvnosuchacm.dll", FALSE },     // absent: not installed, and no system box
        { "kernel32.dll", FALSE },          // loads, but is no compression manager
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsAcmInstalledIn(c.pszLibrary), c.bInstalled) << c.pszLibrary;
    // This asks about the real system, so the test passes only on a machine that has a usable
    // compression manager.
    EXPECT_TRUE(IsAcmInstalled());
}

// ---------------------------------------------------------------------------
// The engine's refusal

std::string LoadText(UINT id)
{
    // A text of more than 511 characters is cut here. The caller uses the result only as the
    // expected beginning of a message, so a cut text still serves.
    char sz[512];
    LoadString(GetModuleHandle(NULL), id, sz, sizeof sz);
    return sz;
}

TEST(StartupEngine, RefusalNamesTheLibraryAndSaysTheProgramCloses)
{
    // Only the two results about the audio library put its path into the message. The code 99
    // takes the place of a result with no text of its own, which must fall back to the
    // unknown-error text.
    static const struct { int nResult; UINT idText; bool bNamesFile; } s_aCases[] = {
        { SEQOPEN_NOAUDEXT, IDS_ENGINE_NO_AUDEXT, true },
        { SEQOPEN_BADAUDEXT, IDS_ENGINE_BAD_AUDEXT, true },
        { SEQOPEN_AUDIODEVICE, IDS_ENGINE_AUDIO_DEVICE, false },
        { SEQOPEN_ALREADYOPEN, IDS_ENGINE_ALREADY_OPEN, false },
        { 99, IDS_ENGINE_UNKNOWN, false },
    };
    // The folder name contains a space, and the whole path must turn up in the message, not just
    // the file name.
    const char szLib[] = "D:\\Audio Libraries\\ORVAUDS8.DLL";
    for (const auto& c : s_aCases) {
        char sz[1024];
        FormatSeqOpenError(c.nResult, szLib, sz, sizeof sz);
        std::string s(sz);
        // Searching backwards from position 0 can match only at the very start, so this means
        // "begins with". The resource text must therefore appear unchanged at the front, with the
        // path and the closing words after it.
        EXPECT_EQ(s.rfind(LoadText(c.idText), 0), 0u) << s;
        EXPECT_EQ(s.find(szLib) != std::string::npos, c.bNamesFile) << s;
        EXPECT_NE(s.find("will close"), std::string::npos) << s;
    }
    // The path alone has 31 characters, so the message cannot fit. The expected length of 23
    // leaves the last byte for the terminator.
    char szSmall[24];
    FormatSeqOpenError(SEQOPEN_NOAUDEXT, szLib, szSmall, sizeof szSmall);
    EXPECT_EQ(strlen(szSmall), sizeof szSmall - 1) << "a small buffer is filled, not overrun";
}

// ---------------------------------------------------------------------------
// Window classes

enum Cursor { CUR_NONE, CUR_ARROW, CUR_OWN };    // CUR_OWN: a cursor of the view's resources
// BR_FACE is a system colour given in place of a brush handle, BR_WHITE the stock brush, and
// BR_NONE a null background, with which Windows erases nothing before the window paints.
enum Brush { BR_NONE, BR_FACE, BR_WHITE };

struct ClassCase {
    const char* pszClass;
    UINT uStyle;
    // Bytes kept with each window. The rows that use it reserve room for one pointer-sized value,
    // so the number differs between 32-bit and 64-bit builds.
    int cbWndExtra;
    Cursor cursor;
    Brush brush;
};

// in registration order
const ClassCase s_aClasses[] = {
    { "MolveranMDIFrame", 0, 0, CUR_ARROW, BR_FACE },
    { "SemiStatic", 0, 0, CUR_ARROW, BR_NONE },
    { "ChkBit", 0, 0, CUR_ARROW, BR_NONE },
    { "SpinCtrl", 0, 0, CUR_ARROW, BR_NONE },
    { "EnvCtl", 0, (int)sizeof(LONG_PTR), CUR_ARROW, BR_FACE },      // the envelope
    { "CPL.1", CS_DBLCLKS, 0, CUR_ARROW, BR_FACE },
    { "TV.1", 0, 0, CUR_ARROW, BR_FACE },
    { "TV.2", CS_DBLCLKS, 0, CUR_NONE, BR_NONE },
    { "TV.4", CS_HREDRAW, 0, CUR_NONE, BR_NONE },
    { "TV.3", CS_DBLCLKS | CS_VREDRAW, 0, CUR_OWN, BR_FACE },
    { "TEMPO.1", 0, 0, CUR_ARROW, BR_FACE },
    { "TEMPO.2", 0, 0, CUR_NONE, BR_NONE },
    { "TEMPO.3", CS_HREDRAW, 0, CUR_ARROW, BR_FACE },
    { "TEMPO.4", 0, 0, CUR_ARROW, BR_FACE },
    { "METER.1", 0, 0, CUR_ARROW, BR_FACE },
    { "EV.1", CS_DBLCLKS, 0, CUR_ARROW, BR_NONE },
    { "AV.1", CS_DBLCLKS, 0, CUR_ARROW, BR_NONE },
    { "AV.2", CS_DBLCLKS, 0, CUR_NONE, BR_NONE },
    { "AV.3", CS_DBLCLKS, 0, CUR_NONE, BR_NONE },
    { "AV.4", CS_DBLCLKS, 0, CUR_NONE, BR_NONE },
    { "AM.1", CS_DBLCLKS, 0, CUR_ARROW, BR_FACE },
    { "NV.1", 0, 0, CUR_ARROW, BR_FACE },
    { "NV.2", 0, 0, CUR_NONE, BR_NONE },
    { "NV.3", CS_HREDRAW, 0, CUR_ARROW, BR_FACE },
    { "NV.4", CS_VREDRAW | CS_DBLCLKS, 0, CUR_OWN, BR_WHITE },
    // the size bar and the velocity scale paint only edges and lines: the face fills the rest
    { "NV.5", CS_HREDRAW | CS_DBLCLKS, 0, CUR_OWN, BR_FACE },
    { "NV.6", 0, 0, CUR_OWN, BR_NONE },
    { "NV.7", CS_VREDRAW, 0, CUR_ARROW, BR_FACE },
    { "SV.1", CS_HREDRAW | CS_VREDRAW, (int)sizeof(LONG_PTR), CUR_ARROW, BR_FACE },   // the view record
    { "SV.2", CS_HREDRAW | CS_VREDRAW, 0, CUR_ARROW, BR_WHITE },
    { "SV.3", CS_HREDRAW | CS_VREDRAW, 0, CUR_ARROW, BR_NONE },
    { "SV.4", CS_HREDRAW | CS_VREDRAW, 0, CUR_ARROW, BR_WHITE },
    { "MV.1", 0, 0, CUR_ARROW, BR_FACE },
    { "CV.1", 0, 0, CUR_ARROW, BR_FACE },
    { "CV.2", 0, 0, CUR_NONE, BR_NONE },
    { "CV.3", CS_HREDRAW, 0, CUR_ARROW, BR_FACE },
    { "CV.4", 0, 0, CUR_ARROW, BR_NONE },
    { "BIGDIG.1", CS_BYTEALIGNWINDOW | CS_HREDRAW | CS_VREDRAW, 0, CUR_ARROW, BR_NONE },
    { "SYSX.1", 0, 0, CUR_ARROW, BR_FACE },
    { "FV.1", 0, 0, CUR_ARROW, BR_FACE },
    { "LV.1", 0, 0, CUR_ARROW, BR_FACE },
    { "PRINT.1", CS_HREDRAW | CS_VREDRAW, 0, CUR_ARROW, BR_FACE },
    { "PRINT.2", CS_HREDRAW | CS_VREDRAW, 0, CUR_OWN, BR_WHITE },
    { "PL.1", 0, 0, CUR_ARROW, BR_FACE },
};

// Window classes belong to the whole process, and registering a name twice fails. Each test
// therefore starts and ends with none of the table's classes registered, whatever ran before it.
class StartupClasses : public ::testing::Test {
protected:
    void SetUp() override { UnregisterAll(); }
    void TearDown() override { UnregisterAll(); }
    static void UnregisterAll()
    {
        // Names that are not registered just fail here, which is harmless, so the result is
        // ignored. Only classes in the table are removed: one added to RegisterClasses without a
        // row here would outlive its test and get in the way of the next registration.
        for (const ClassCase& c : s_aClasses) UnregisterClass(c.pszClass, GetModuleHandle(NULL));
    }
    static bool IsRegistered(const char* pszClass)
    {
        WNDCLASS wc;
        return GetClassInfo(GetModuleHandle(NULL), pszClass, &wc) != 0;
    }
};

TEST_F(StartupClasses, EveryClassAsTheTableSays)
{
    ASSERT_TRUE(RegisterClasses());
    // The system arrow is a shared object, so loading it again gives the same handle and the
    // classes can be compared by handle. The same goes for the stock white brush.
    HCURSOR hcurArrow = LoadCursor(NULL, IDC_ARROW);
    HBRUSH hbrWhite = (HBRUSH)GetStockObject(WHITE_BRUSH);
    for (const ClassCase& c : s_aClasses) {
        WNDCLASS wc;
        // This comes before the custom controls are skipped, so those three must still be
        // registered even though their details are not compared here.
        ASSERT_TRUE(GetClassInfo(GetModuleHandle(NULL), c.pszClass, &wc)) << c.pszClass;
        // the custom controls' own tests look at their classes
        if (!lstrcmp(c.pszClass, "SemiStatic") || !lstrcmp(c.pszClass, "ChkBit")
            || !lstrcmp(c.pszClass, "SpinCtrl"))
            continue;
        EXPECT_EQ(wc.style, c.uStyle) << c.pszClass;
        EXPECT_EQ(wc.cbWndExtra, c.cbWndExtra) << c.pszClass;
        // CUR_OWN has no branch here. Those classes have a cursor name in s_aPictures, and the
        // picture test compares their handles.
        if (c.cursor == CUR_ARROW) {
            EXPECT_EQ(wc.hCursor, hcurArrow) << c.pszClass;
        } else if (c.cursor == CUR_NONE) {
            EXPECT_EQ(wc.hCursor, (HCURSOR)NULL) << c.pszClass;
        }
        // Windows accepts a system colour index plus one as a class background. The one is added
        // so that colour index 0 does not look like a null brush.
        HBRUSH hbrWanted = c.brush == BR_FACE ? (HBRUSH)(COLOR_BTNFACE + 1)
                         : c.brush == BR_WHITE ? hbrWhite : NULL;
        EXPECT_EQ(wc.hbrBackground, hbrWanted) << c.pszClass;
    }
    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo(GetModuleHandle(NULL), "MolveranMDIFrame", &wc));
    EXPECT_STREQ(wc.lpszMenuName, "WINMOLV");
    EXPECT_NE(wc.hIcon, (HICON)NULL);
}

// Each built window's class is registered by the code that owns it, with its
// own procedure: a class taken first by a generic procedure (the views'
// default) made its window an empty one with no title.
TEST_F(StartupClasses, EachBuiltClassHasItsOwnersProcedure)
{
    static const struct { const char* pszClass; WNDPROC pfn; } s_aOwners[] = {
        { "MolveranMDIFrame", FrameWndProc },
        { "TV.1", TrackViewWndProc }, { "TV.2", TrackPaneWndProc }, { "TV.4", ClipsPaneWndProc },
        { "EV.1", EventListWndProc },
        { "NV.1", PianoRollWndProc }, { "NV.2", NotePaneWndProc }, { "NV.3", PianoRulerWndProc },
        { "NV.4", KeyboardPaneWndProc }, { "NV.5", VelSizeBarWndProc },
        { "NV.6", VelocityPaneWndProc }, { "NV.7", VelocityScaleWndProc },
        { "CV.1", ControllersWndProc }, { "CV.2", CtrlGraphWndProc },
        { "CV.3", CtrlRulerWndProc }, { "CV.4", CtrlScaleWndProc },
        { "LV.1", LyricsWndProc },
        { "TEMPO.1", TempoViewWndProc }, { "TEMPO.2", TempoGraphWndProc },
        { "TEMPO.3", TempoRulerWndProc }, { "TEMPO.4", TempoScaleWndProc },
        { "METER.1", MeterViewWndProc }, { "MV.1", MarkersViewWndProc },
        { "SV.1", StaffViewWndProc }, { "SV.2", StaffPaneWndProc }, { "SV.3", StaffRulerWndProc },
        { "PRINT.1", PreviewFrameWndProc }, { "PRINT.2", PreviewPageWndProc },
        { "EnvCtl", EnvCtlWndProc },
    };
    ASSERT_TRUE(RegisterClasses());
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (const auto& o : s_aOwners) {
        WNDCLASS wc;
        ASSERT_TRUE(GetClassInfo(hInst, o.pszClass, &wc)) << o.pszClass;
        // Both procedures are cast to plain pointers so that the comparison can print them when it
        // fails.
        EXPECT_EQ((void*)wc.lpfnWndProc, (void*)o.pfn) << o.pszClass;
    }
}

// the pictures of the resources by name: the classes that have one, and where each cursor points
struct PictureCase {
    const char* pszClass;
    const char* pszIcon;        // NULL: no icon
    const char* pszCursor;      // NULL: not a cursor of the program
    // Both corners count as inside: { 14, 14, 17, 17 } allows 14 to 17 in each direction. It is
    // left empty and unread when there is no cursor.
    RECT rcHotSpot;             // the part of the 32x32 picture the hot spot belongs in
};

const PictureCase s_aPictures[] = {
    { "MolveranMDIFrame", "Ostrel", NULL, {} },
    { "TV.1", "TrkView", NULL, {} },
    { "TV.3", NULL, "SIZEBARH", { 14, 14, 17, 17 } },   // the middle of the bar
    { "TEMPO.1", "TmpoView", NULL, {} },
    { "METER.1", "MetrView", NULL, {} },
    { "EV.1", "EvtView", NULL, {} },
    { "AV.1", "AudView", NULL, {} },
    { "AM.1", "AudMeter", NULL, {} },
    { "NV.1", "NoteView", NULL, {} },
    { "NV.4", NULL, "FINGER", { 3, 0, 8, 2 } },         // the finger's tip, top left
    { "NV.5", NULL, "SIZEBARV", { 14, 14, 17, 17 } },   // the middle of the bar
    { "NV.6", NULL, "PENCIL", { 0, 28, 3, 31 } },       // the point, bottom left
    { "SV.1", "StafView", NULL, {} },
    { "MV.1", "MarkView", NULL, {} },
    { "CV.1", "ContView", NULL, {} },
    { "SYSX.1", "SysxView", NULL, {} },
    { "FV.1", "FadeView", NULL, {} },
    { "LV.1", "LyrcView", NULL, {} },
    { "PRINT.2", NULL, "MAGNIFY", { 8, 8, 14, 14 } },   // the middle of the glass
    { "PL.1", "PlayList", NULL, {} },
};

// Returns null for a class without a row. A row may also hold only a cursor, so a caller
// interested in icons has to look at pszIcon too.
const PictureCase* FindPictures(const char* pszClass)
{
    for (const PictureCase& p : s_aPictures)
        if (!lstrcmp(p.pszClass, pszClass)) return &p;
    return nullptr;
}

TEST_F(StartupClasses, EveryIconAndCursorIsInTheResourcesAndGivenToItsClass)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    ASSERT_TRUE(RegisterClasses());
    for (const PictureCase& p : s_aPictures) {
        WNDCLASS wc;
        ASSERT_TRUE(GetClassInfo(hInst, p.pszClass, &wc)) << p.pszClass;
        if (p.pszIcon) {
            // LoadIcon hands out one shared handle for a given resource, which makes the
            // comparison with the class's handle valid. A shared icon must not be destroyed, so
            // there is no clean-up for it.
            HICON hIcon = LoadIcon(hInst, p.pszIcon);
            EXPECT_NE(hIcon, (HICON)NULL) << p.pszIcon;
            // Leaving the row here loses no cursor check, since each row names either an icon or a
            // cursor.
            if (!hIcon) continue;
            EXPECT_EQ(wc.hIcon, hIcon) << p.pszClass;
            // the small picture of the title bar and the task list is there too
            HICON hSmall = (HICON)LoadImage(hInst, p.pszIcon, IMAGE_ICON, 16, 16, 0);
            EXPECT_NE(hSmall, (HICON)NULL) << p.pszIcon;
            // Loaded without the shared flag, this icon is a separate copy that belongs to the
            // test, unlike the one from LoadIcon.
            if (hSmall) DestroyIcon(hSmall);
        }
        if (p.pszCursor) {
            HCURSOR hCursor = LoadCursor(hInst, p.pszCursor);
            EXPECT_NE(hCursor, (HCURSOR)NULL) << p.pszCursor;
            if (!hCursor) continue;
            EXPECT_EQ(wc.hCursor, hCursor) << p.pszClass;
            ICONINFO ii = {};
            ASSERT_TRUE(GetIconInfo(hCursor, &ii)) << p.pszCursor;
            EXPECT_FALSE(ii.fIcon) << p.pszCursor;
            POINT pt = { (LONG)ii.xHotspot, (LONG)ii.yHotspot };
            RECT rc = p.rcHotSpot;
            // PtInRect leaves out the right and bottom edges, while the table counts them in.
            // Without the extra one, a pencil hot spot at y = 31 would be rejected by { 0, 28, 3,
            // 31 }.
            rc.right++;
            rc.bottom++;
            EXPECT_TRUE(PtInRect(&rc, pt)) << p.pszCursor << " points at " << pt.x << "," << pt.y;
            BITMAP bm = {};
            GetObject(ii.hbmMask, sizeof bm, &bm);
            // The hot spot areas are measured on a 32-pixel picture. Only the width is checked,
            // because the mask of a monochrome cursor holds two pictures one above the other and
            // is twice as high.
            EXPECT_EQ(bm.bmWidth, 32) << p.pszCursor;
            // GetIconInfo creates new bitmaps that the caller has to delete. A monochrome cursor
            // has no colour bitmap, hence the separate tests.
            if (ii.hbmMask) DeleteObject(ii.hbmMask);
            if (ii.hbmColor) DeleteObject(ii.hbmColor);
        }
    }
    // a class the table gives no icon has none
    for (const ClassCase& c : s_aClasses) {
        const PictureCase* p = FindPictures(c.pszClass);
        // A row alone is not enough to skip the class: NV.4 has one for its cursor and must still
        // have no icon.
        if (p && p->pszIcon) continue;
        if (!lstrcmp(c.pszClass, "SemiStatic") || !lstrcmp(c.pszClass, "ChkBit")
            || !lstrcmp(c.pszClass, "SpinCtrl"))
            continue;
        WNDCLASS wc;
        ASSERT_TRUE(GetClassInfo(hInst, c.pszClass, &wc)) << c.pszClass;
        EXPECT_EQ(wc.hIcon, (HICON)NULL) << c.pszClass;
    }
}

TEST_F(StartupClasses, FirstFailureEndsTheChain)
{
    // a class of that name already there makes its registration fail
    static const char* const s_apszTaken[] = { "TEMPO.3", "NV.5", "PL.1" };
    // Two names from inside the chain and the very last one. With "PL.1" taken, every other class
    // gets registered and the result must still be FALSE.
    for (const char* pszTaken : s_apszTaken) {
        // SetUp clears the classes only once for the whole test, so each further round must remove
        // what the round before registered.
        UnregisterAll();
        WNDCLASS wcTaken = {};
        wcTaken.lpfnWndProc = DefWindowProc;
        // Class names are kept per module, so the blocking class must carry the same instance as
        // the real ones to collide with them.
        wcTaken.hInstance = GetModuleHandle(NULL);
        wcTaken.lpszClassName = pszTaken;
        ASSERT_NE(RegisterClass(&wcTaken), 0) << pszTaken;
        EXPECT_FALSE(RegisterClasses()) << pszTaken;
        // True while the loop is still ahead of the taken name. With "TEMPO.3" taken, "TEMPO.2"
        // must be registered and "TEMPO.4" must not: the chain stops at the failure and does not
        // undo the earlier classes. This relies on the table being in registration order.
        bool bBefore = true;
        for (const ClassCase& c : s_aClasses) {
            if (!lstrcmp(c.pszClass, pszTaken)) {
                bBefore = false;
                // The taken name itself is registered by this test, so it says nothing about the
                // chain.
                continue;
            }
            EXPECT_EQ(IsRegistered(c.pszClass), bBefore) << pszTaken << " then " << c.pszClass;
        }
    }
}

} // namespace
