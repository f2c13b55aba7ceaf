// Groove Quantize: the nearest groove point as a table, every strength, window
// and outside mode on a small clip against hand-computed results, Undo and Redo,
// patterns made from a clip, and both groove dialogs on a library of a test's own.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>
#include "tarvek.h"
#include "resource.h"
#include "core/cmds/groovequantizecmd.h"
#include "core/groove/groovelists.h"
#include "core/song.h"
#include "core/timeselection.h"
#include "libs/tarvek_testutil.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"

namespace fs = std::filesystem;

namespace {

// one 4/4 measure at 120: points at 0, 100 (50 long) and 240; velocities 70, 80, none
GroovePattern* OneMeasure()
{
    // The four steps are filled in by hand because the pattern is created empty; 120 is the ticks
    // of a quarter, so its 16 sixteenths make 480 ticks.
    GroovePattern* p = GrooveCreatePattern(nullptr, "one", 4, 120, 16, 16);
    // Each step holds gap, duration and velocity. A gap counts from the point before, so 0, 100,
    // 140 and 240 put the points at 0, 100 and 240 and the last step closes the measure at 480. A
    // duration belongs to the step's own point, but a velocity belongs to the point before it: the
    // 70 in step 1 is that of the point at 0.
    p->steps[0] = { 0, 0, 0 };
    p->steps[1] = { 100, 50, 70 };
    p->steps[2] = { 140, 0, 80 };
    p->steps[3] = { 240, 0, 0 };
    return p;
}

TEST(GrooveMap, NearestPointWithItsDurationAndVelocity)
{
    // The new song's meter map is used as it comes, 4/4 at 120 ticks a quarter, so a measure is
    // 480 ticks.
    CSEQ* pSeq = CSEQ::CREATE();
    GroovePattern* p = OneMeasure();
    struct Case { const char* pszWhat; LONG t; LONG lTime, lDuration; int nVelocity; };
    // An earlier point without a duration gives the whole gap after it, a later one the gap less
    // one: from 40 the point at 0 gives 100, from 200 the point at 240 gives 480 - 240 - 1 = 239.
    // Both differ from the values d and v start with, so an output left unwritten fails the row.
    const Case aCases[] = {
        { "nearer the earlier point: no duration of its own, the distance to the next", 40, 0, 100, 70 },
        { "a tie goes to the later point, with its own duration", 50, 100, 50, 80 },
        { "the later point without a duration: the gap after it less one", 200, 240, 239, 0 },
        { "past the last point the next repetition's first", 400, 480, 99, 70 },
        { "in measure 2 the previous point is the first of that measure", 500, 480, 100, 70 },
        { "just after the last point: the distance to the next repetition's first", 250, 240, 240, 0 },
    };
    for (const Case& c : aCases) {
        LONG t = c.t, d = -1;
        int v = 5;
        GrooveMapTime(pSeq->m_meterMap, p, &t, &d, &v);
        EXPECT_EQ(c.lTime, t) << c.pszWhat;
        EXPECT_EQ(c.lDuration, d) << c.pszWhat;
        EXPECT_EQ(c.nVelocity, v) << c.pszWhat;
    }
    // velocities as offsets: an 8-bit sum with the event's own
    p->flags |= GRV_VELOFFSET;
    LONG t = 40;
    // Time 40 falls to the point at 0 with its 70, and 200 + 70 = 270 wraps to 14 in eight bits.
    // The duration pointer may be NULL when the caller has no use for it.
    int v = 200;
    GrooveMapTime(pSeq->m_meterMap, p, &t, NULL, &v);
    EXPECT_EQ((200 + 70) & 0xFF, v);
    // a pattern of two measures repeats from measure 1, 3, 5 ...
    GroovePattern* q = GrooveCreatePattern(nullptr, "two", 3, 120, 32, 16);
    // The gaps 0, 600 and 360 add up to 960, two measures of 480, so the points lie at 0 and 600
    // in each repetition.
    q->steps[0] = { 0, 0, 0 };
    q->steps[1] = { 600, 0, 0 };
    q->steps[2] = { 360, 0, 0 };
    // 1540 and 1660 are both nearest to 960 + 600 = 1560. 100000 is 104 repetitions of 960 and 160
    // more, so the start of that repetition, 99840, is nearer than its second point at 100440.
    for (auto c : { std::pair<LONG, LONG>{ 1540, 1560 }, { 1660, 1560 }, { 1000, 960 }, { 100000, 99840 } }) {
        LONG tt = c.first;
        GrooveMapTime(pSeq->m_meterMap, q, &tt, NULL, NULL);
        EXPECT_EQ(c.second, tt) << c.first;
    }
    GrooveFreePattern(q);
    GrooveFreePattern(p);
    CSEQ::DESTROY(pSeq);
}

TEST(GrooveMap, PatternsFromAClip)
{
    CSEQ* pSeq = CSEQ::CREATE();
    CSTREAM* pClip = CSTREAM::CREATE(CTRACK::CREATE(pSeq, 0));
    // Two notes share time 0 and must come out as one point, since a second one would add a step
    // with a gap of 0.
    for (LONG t : { 0, 0, 240, 480 }) {
        CEVENT e(EVK_NOTE, 60, 90);
        e.SETTIME(t);
        // Only the notes at 0 get a duration, so the 10 checked below can come from nowhere but
        // the first point.
        e.SETDURATION(t ? 0 : 10);
        pClip->APPEND(e);
    }
    GroovePattern* p = GrooveBuildFromClip(pClip, 960, 480, 120, "c");
    ASSERT_TRUE(p);
    EXPECT_EQ(4, p->count) << "three points and a closing step";
    std::vector<int> gaps;
    for (const GrooveStep& s : p->steps) gaps.push_back(s.gap);
    // The last gap is not between notes: it runs from the note at 480 to the length of 960 passed
    // in, which makes the gaps add up to the whole pattern.
    EXPECT_EQ((std::vector<int>{ 0, 240, 240, 480 }), gaps);
    EXPECT_EQ(8, p->length);
    EXPECT_EQ(16, p->unit);
    EXPECT_EQ(10, p->steps[0].duration);
    EXPECT_EQ(90, p->steps[1].velocity) << "step 1 holds point 0's velocity";
    GrooveFreePattern(p);
    // all events at 0 and no length: no point to quantize to
    CSTREAM* pZero = CSTREAM::CREATE(CTRACK::CREATE(pSeq, 1));
    CEVENT e(EVK_NOTE, 60, 90);
    pZero->APPEND(e);
    // The result is null, so there is no pattern to free here, and a caller has to test for it
    // before use.
    EXPECT_EQ(nullptr, GrooveBuildFromClip(pZero, 0, 480, 120, "z"));
    CSEQ::DESTROY(pSeq);
}

// Gives each test a song with one clip, a selection over its first measure and the one-measure
// pattern. The note at 40 lies 40 after the point at 0 and the note at 200 lies 40 before the
// point at 240, so one window size decides both. The controller at 40 is there to show that it
// stays where it is.
class GrooveCmdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            // A dialog that the shell setup opens is answered with OK instead of waiting for a
            // user. The inner scope ends this driver before a test sets up its own.
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            EnsureShellTestSetup();
        }
        m_pSeq = CSEQ::CREATE();
        g_pSeq = m_pSeq;
        m_pClip = CSTREAM::CREATE(CTRACK::CREATE(m_pSeq, 0));
        // The second note has velocity 0, and the point at 240 has none to give, so its velocity
        // reads 0 in every expected text.
        CEVENT a(EVK_NOTE, 60, 90), b(EVK_NOTE, 62, 0), c(EVK_CONTROL, 7, 1);
        a.SETTIME(40); a.SETDURATION(30);
        b.SETTIME(200); b.SETDURATION(60);
        c.SETTIME(40);
        m_pClip->APPEND(a);
        m_pClip->APPEND(c);
        m_pClip->APPEND(b);
        m_pSel = std::make_unique<CTimeSelection>(m_pSeq);
        m_pSel->SelectTrack(0, TRUE);
        // The range ends at 479 because 480 is already the first tick of the next measure.
        m_pSel->SelectByTime(0, 479);
        m_pPattern = OneMeasure();
    }
    void TearDown() override
    {
        // The selection was built on the song, so it goes first, and the global is cleared before
        // the song it points to is destroyed.
        m_pSel.reset();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
        // The fixture owns the pattern. A test that lends it to a command takes the pointer back
        // before the command goes out of scope.
        GrooveFreePattern(m_pPattern);
    }
    // One event reads status@time, then key, velocity and duration, and ends in a bar: 90@40 60 90
    // 30 is the note at 40 with key 60, velocity 90 and length 30.
    std::string Events()
    {
        std::string s;
        for (int i = 0; i < m_pClip->GETCOUNT(); i++) s += EventText(m_pClip->GETAT(i), m_pSeq) + "|";
        return s;
    }
    CSEQ* m_pSeq = nullptr;
    CSTREAM* m_pClip = nullptr;
    std::unique_ptr<CTimeSelection> m_pSel;
    GroovePattern* m_pPattern = nullptr;
};

TEST_F(GrooveCmdTest, StrengthsWindowsAndOutsideModes)
{
    // resolution 120: sensitivity 100 is a window of 60 ticks, 50 one of 30; both notes lie 40 from their points
    const char* kBefore = "90@40 60 90 30|B0@40 7 1 0|90@200 62 0 60|";
    struct Case { const char* pszWhat; int nSens, nTime, nDur, nVel, nMode; const char* pszAfter; };
    // Half strength goes half the way from the event's value to the point's: velocity (90 + 70) /
    // 2 = 80, durations (30 + 100) / 2 = 65 and (60 + 239) / 2 = 149, rounded down. In mode 1 the
    // grid has steps of 120, so 40 goes to 0 and 200 to 240 without taking anything else from the
    // pattern.
    const Case aCases[] = {
        { "all full: to 0 (100 long, velocity 70) and 240 (239 long, velocity 0 kept)", 100, 100, 100, 100, 0,
          "90@0 60 70 100|B0@40 7 1 0|90@240 62 0 239|" },
        { "time at 50 moves half way", 100, 50, 0, 0, 0, "90@20 60 90 30|B0@40 7 1 0|90@220 62 0 60|" },
        { "duration and velocity at 50", 100, 0, 50, 50, 0, "90@40 60 80 65|B0@40 7 1 0|90@200 62 0 149|" },
        { "outside the window of 30, not changed", 50, 100, 100, 100, 0, kBefore },
        { "outside, moved to the nearest point", 50, 100, 100, 100, 2, "90@0 60 70 100|B0@40 7 1 0|90@240 62 0 239|" },
        { "outside, scaled time moves like nearest", 50, 100, 100, 100, 3, "90@0 60 70 100|B0@40 7 1 0|90@240 62 0 239|" },
        { "outside, to the grid of the resolution; duration and velocity kept", 50, 100, 100, 100, 1,
          "90@0 60 90 30|B0@40 7 1 0|90@240 62 0 60|" },
        { "all strengths 0 changes nothing", 100, 0, 0, 0, 0, kBefore },
        { "a mode out of range counts as not changed", 50, 100, 100, 100, 9, kBefore },
    };
    // Every row starts from this text, so a wrong start ends the test here instead of failing all
    // rows.
    ASSERT_EQ(kBefore, Events());
    for (const Case& c : aCases) {
        std::string sBefore = DumpSong(m_pSeq);
        CGrooveQuantizeCmd cmd;
        cmd.m_nResolution = 120;
        cmd.m_nSensitivity = c.nSens;
        cmd.m_nTimeStrength = c.nTime;
        cmd.m_nDurationStrength = c.nDur;
        cmd.m_nVelocityStrength = c.nVel;
        cmd.m_nOutsideMode = c.nMode;
        cmd.m_pPattern = m_pPattern;
        // Do returns true even for the rows that change nothing; only a pattern it cannot use
        // makes it fail.
        ASSERT_TRUE(cmd.Do(m_pSel.get())) << c.pszWhat;
        EXPECT_EQ(c.pszAfter, Events()) << c.pszWhat;
        // Rows with no change skip the Undo and Redo checks. The others are compared as a dump of
        // the whole song, which also shows changes outside the clip.
        if (std::string(c.pszAfter) != kBefore) {
            std::string sAfter = DumpSong(m_pSeq);
            ASSERT_TRUE(cmd.Undo());
            EXPECT_EQ(sBefore, DumpSong(m_pSeq)) << c.pszWhat;
            ASSERT_TRUE(cmd.Redo());
            EXPECT_EQ(sAfter, DumpSong(m_pSeq)) << c.pszWhat;
            // This second Undo puts the clip back for the next row, whose expected text assumes
            // the original notes.
            ASSERT_TRUE(cmd.Undo());
        }
        // The pattern is only lent: the next row and TearDown still need it, so the command must
        // not hold it when it is destroyed.
        cmd.m_pPattern = nullptr;
    }
}

TEST_F(GrooveCmdTest, TheWindowEdgeAndUnusablePatterns)
{
    // sensitivity 50 at 120: 30 ticks from the point moves, 31 does not
    CEVENT a(EVK_NOTE, 64, 90), b(EVK_NOTE, 65, 90);
    // 130 is 30 past the point at 100, and 271 is 31 past the point at 240.
    a.SETTIME(130); b.SETTIME(271);
    m_pClip->APPEND(a);
    m_pClip->APPEND(b);
    // Time strength and outside mode keep the values a new command has. The expected texts rest on
    // these: a full move inside the window and no change outside it.
    CGrooveQuantizeCmd cmd;
    cmd.m_nResolution = 120;
    cmd.m_nSensitivity = 50;
    cmd.m_nDurationStrength = cmd.m_nVelocityStrength = 0;
    cmd.m_pPattern = m_pPattern;
    ASSERT_TRUE(cmd.Do(m_pSel.get()));
    // Single events are searched for, so the check does not depend on their place in the clip.
    std::string s = Events();
    EXPECT_NE(std::string::npos, s.find("90@100 64")) << s;
    EXPECT_NE(std::string::npos, s.find("90@271 65")) << s;
    cmd.m_pPattern = nullptr;
    // a pattern whose gaps add up to 0 is refused, not walked for ever
    GroovePattern* p = GrooveCreatePattern(nullptr, "z", 3, 120, 16, 16);
    CGrooveQuantizeCmd cmd2;
    cmd2.m_pPattern = p;
    std::string sBefore = DumpSong(m_pSeq);
    EXPECT_FALSE(cmd2.Do(m_pSel.get()));
    EXPECT_EQ(sBefore, DumpSong(m_pSeq));
    // The pointer is cleared before the pattern is freed, so cmd2 never holds a freed one.
    cmd2.m_pPattern = nullptr;
    GrooveFreePattern(p);
}

// A timer callback gets no pointer of the caller's, so the window, the picture's name and the
// follow-up reach it through these statics.
HWND s_hwndQuantize, s_hwndShot;
const char* s_pszShot;
void (*s_pfnAfterShot)();
void CALLBACK ShotThenOk(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    // A timer repeats until it is killed, so this comes first, before any early return. The id is
    // the one Windows made, as a timer without a window ignores the id asked for.
    KillTimer(NULL, idTimer);
    if (!IsWindow(s_hwndShot)) return;
    // The dialog is painted at once, so that the picture does not show parts still waiting for a
    // paint message.
    RedrawWindow(s_hwndShot, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot(s_pszShot, s_hwndShot);
    // OK is posted, not sent, so the follow-up below starts while the dialog is still open.
    PostMessage(s_hwndShot, WM_COMMAND, IDOK, 0);
    if (s_pfnAfterShot) s_pfnAfterShot();
}
// a picture of the dialog once it shows, then OK
void ShootAndOk(HWND hDlg, const char* pszName, void (*pfnAfter)())
{
    s_hwndShot = hDlg;
    s_pszShot = pszName;
    s_pfnAfterShot = pfnAfter;
    // The wait runs in the dialog's own modal loop, which also calls the timer procedure, so the
    // driver's handler can return and let the dialog draw.
    SetTimer(NULL, 0, 400, ShotThenOk);
}
void CALLBACK CheckCloseAndCancel(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    KillTimer(NULL, idTimer);
    if (!IsWindow(s_hwndQuantize)) return;
    char sz[32];
    // By the time this runs the define dialog has closed, and the Quantize dialog below it shows
    // on its Cancel button whether a pattern was saved.
    GetDlgItemText(s_hwndQuantize, IDCANCEL, sz, sizeof sz);
    EXPECT_STREQ("Close", sz) << "a pattern was saved";
    PostMessage(s_hwndQuantize, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(GrooveCmdTest, DialogsRunALibraryPatternAndDefineANewOne)
{
    GrooveInitLibrary();
    fs::path dir = fs::temp_directory_path() / "groovecmd";
    // Files left by a broken run would add libraries to the list, so the folder starts empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The directory has to be set before GrooveMakePath is used, as the paths are made from it.
    GrooveSetDirectory(dir.string().c_str());
    GrooveSetName(m_pPattern, "Pat");
    // The flag stores resolution and sensitivity with the pattern. The command run from the dialog
    // below sets neither, and its result needs a window of at least 40 ticks.
    m_pPattern->flags |= GRV_SETTINGS;
    m_pPattern->resolution = 120;
    m_pPattern->sensitivity = 100;
    ASSERT_TRUE(GrooveSavePattern(GrooveMakePath("test").c_str(), m_pPattern, true));
    {
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            SendDlgItemMessage(hDlg, IDC_GROOVE_FILE, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"test.grv");
            // CB_SELECTSTRING does not notify the dialog, so the selection change is sent by hand.
            // As it is sent and not posted, the pattern list is filled when the next line counts
            // it.
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_GROOVE_FILE, CBN_SELCHANGE), (LPARAM)GetDlgItem(hDlg, IDC_GROOVE_FILE));
            EXPECT_EQ(1, (int)SendDlgItemMessage(hDlg, IDC_GROOVE_PATTERN, CB_GETCOUNT, 0, 0));
            EXPECT_EQ(0, (int)SendDlgItemMessage(hDlg, IDC_GROOVE_PATTERN, CB_GETCURSEL, 0, 0));
            // the scroll bar's top is full strength
            SendMessage(hDlg, WM_VSCROLL, SB_PAGEDOWN, (LPARAM)GetDlgItem(hDlg, IDC_GROOVE_VELOCITYBAR));
            // Position and strength run against each other: a page down moves the bar from 0 to 10
            // and the strength from 100 to 90.
            EXPECT_EQ(90, (int)GetDlgItemInt(hDlg, IDC_GROOVE_VELOCITY, NULL, FALSE));
            EXPECT_EQ(10, GetScrollPos(GetDlgItem(hDlg, IDC_GROOVE_VELOCITYBAR), SB_CTL));
            // Back to full strength, since the result checked below has the pattern's velocity of
            // 70.
            SetDlgItemInt(hDlg, IDC_GROOVE_VELOCITY, 100, FALSE);
            ShootAndOk(hDlg, "groovequantize-dialog", nullptr);
        } });
        CGrooveQuantizeCmd cmd;
        ASSERT_TRUE(cmd.Invoke(m_pSel.get()));
        EXPECT_EQ("Groove Quantize", driver.seen.at(0).sCaption);
        EXPECT_EQ("90@0 60 70 100|B0@40 7 1 0|90@240 62 0 239|", Events());
        // The blocks that follow use the same clip, so the change is taken back.
        ASSERT_TRUE(cmd.Undo());
    }
    {
        // Define...: the Define Groove dialog saves a new pattern into the library
        CModalDriver driver({
            [](HWND hDlg, const SeenDialog&) { s_hwndQuantize = hDlg; PostMessage(hDlg, WM_COMMAND, IDC_GROOVE_DEFINE, 0); },
            [](HWND hDlg, const SeenDialog&) {
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_GROOVE_FORMAT))) << "an existing library keeps its format";
                SetDlgItemText(hDlg, IDC_GROOVE_PATTERN, "Second");
                // The notification is sent by hand so that the dialog takes the name as typed.
                SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_GROOVE_PATTERN, CBN_EDITCHANGE), 0);
                // The steps are chained by timers: picture and OK here, then 400 ms later the
                // check of the Quantize dialog, which by then is on top again.
                ShootAndOk(hDlg, "groovedefine-dialog", [] { SetTimer(NULL, 0, 400, CheckCloseAndCancel); });
            },
        });
        CGrooveQuantizeCmd cmd;
        // Invoke returns false because the Quantize dialog was left without running, although the
        // new pattern is already in the file.
        EXPECT_FALSE(cmd.Invoke(m_pSel.get()));
        ASSERT_EQ(2u, driver.seen.size());
        EXPECT_EQ("Define Groove", driver.seen.at(1).sCaption);
        EXPECT_EQ((std::vector<std::string>{ "Pat", "Second" }), GrooveListPatterns(GrooveMakePath("test").c_str()));
    }
    {
        // a pattern that is not in the file says so, and nothing changes
        CModalDriver driver({
            [](HWND hDlg, const SeenDialog&) { SetDlgItemText(hDlg, IDC_GROOVE_PATTERN, "Missing"); PostMessage(hDlg, WM_COMMAND, IDOK, 0); },
            CModalDriver::Press(IDOK),
        });
        std::string sBefore = DumpSong(m_pSeq);
        CGrooveQuantizeCmd cmd;
        // No handler presses Cancel, so the message alone ends the run with false.
        EXPECT_FALSE(cmd.Invoke(m_pSel.get()));
        ASSERT_EQ(2u, driver.seen.size());
        EXPECT_NE(std::string::npos, driver.seen.at(1).AllText().find("not found")) << driver.seen.at(1).AllText();
        EXPECT_EQ(sBefore, DumpSong(m_pSeq));
    }
    {
        // a library that is not there: the one message says it cannot be read
        CModalDriver driver({
            [](HWND hDlg, const SeenDialog&) { SetDlgItemText(hDlg, IDC_GROOVE_FILE, "nofile"); PostMessage(hDlg, WM_COMMAND, IDOK, 0); },
            CModalDriver::Press(IDOK),
        });
        CGrooveQuantizeCmd cmd;
        EXPECT_FALSE(cmd.Invoke(m_pSel.get()));
        // Two windows in all, the dialog and one message: the failed read must not be followed by
        // a second message about the pattern.
        ASSERT_EQ(2u, driver.seen.size());
        EXPECT_NE(std::string::npos, driver.seen.at(1).AllText().find("Cannot read file")) << driver.seen.at(1).AllText();
    }
    fs::remove_all(dir);
}

TEST_F(GrooveCmdTest, ALibraryThatCannotBeReplacedIsToldAndKept)
{
    GrooveInitLibrary();
    fs::path dir = fs::temp_directory_path() / "groovero";
    fs::remove_all(dir);
    fs::create_directories(dir);
    GrooveSetDirectory(dir.string().c_str());
    std::string sPath = GrooveMakePath("locked");
    GrooveSetName(m_pPattern, "a");
    ASSERT_TRUE(GrooveSavePattern(sPath.c_str(), m_pPattern, true));
    std::vector<uint8_t> before;
    ASSERT_TRUE(GrooveReadFile(sPath.c_str(), &before));
    // another program holds it open for reading only: it can be read but not replaced
    HANDLE h = CreateFile(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        // The new name gives the save something to write, so a replaced file would differ from the
        // bytes read before.
        GrooveSetName(m_pPattern, "b");
        EXPECT_FALSE(GrooveSavePattern(sPath.c_str(), m_pPattern, true));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_NE(std::string::npos, driver.seen[0].AllText().find("(might be read-only)")) << driver.seen[0].AllText();
    }
    // The handle does not share deletion, so the folder could not be removed while it is open.
    CloseHandle(h);
    std::vector<uint8_t> after;
    ASSERT_TRUE(GrooveReadFile(sPath.c_str(), &after));
    EXPECT_EQ(before, after);
    int nFiles = 0;
    for (auto& e : fs::directory_iterator(dir)) { (void)e; nFiles++; }
    EXPECT_EQ(1, nFiles) << "no temporary file is left beside the library";
    fs::remove_all(dir);
}

}  // namespace
