// The chord library and Chord Properties: the name order, the fret grid
// clicked in the real dialog, CHORDS.LIW written and read back, a damaged
// file refused whole and never written over, a failed save keeping the old file.
#include <gtest/gtest.h>
#include <windows.h>
#include <windowsx.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/undo.h"
#include "staff/edit/chordlib.h"
#include "staff/view/staffview.h"
#include "shell/helpers/musicfont.h"
#include "shell/dialogs/controls.h"
#include "res_staffedit.h"

static std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps line ends and control bytes as they are, so two files can be compared byte
    // for byte.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Appends the chords in the order given and does not sort them. Callers pass names already in
// library order, since the insert positions tested below depend on it.
static CSTREAM* MakeList(CSEQ* pSeq, LPCSTR pszName, std::vector<const char*> chords)
{
    CTRACK* pTrack = AddChordList(pSeq, pszName);
    CSTREAM* pList = ChordListOf(pTrack);
    for (const char* psz : chords) {
        CEVENT e(EVK_CHORD, psz);
        pList->APPEND(e);
    }
    return pList;
}

TEST(ChordNames, FlatsSortBeforeTheNaturalAndSharpsAfter)
{
    // Each row gives the expected sign of comparing a with b. The accidental counts before the
    // suffix: "Db7" comes before "D7" and "C#m" after "Cm". A bare name comes before the same name
    // with a suffix, and an empty name before "A".
    static const struct { const char* a; const char* b; int nSign; } s_a[] = {
        { "Cb", "C", -1 }, { "C", "C#", -1 }, { "Cb", "C#", -1 }, { "C", "C", 0 }, { "C", "Cm", -1 },
        { "C#", "D", -1 }, { "Bb", "B", -1 }, { "Db7", "D7", -1 }, { "Am", "A", 1 }, { "", "A", -1 }, { "Ab", "A", -1 }, { "A#", "Ab", 1 },
        { "C#m", "Cm", 1 },
    };
    for (const auto& c : s_a) {
        int n = CompareChordNames(c.a, c.b);
        // Only the sign is compared, as the size of the result is not promised: 5 and 1 both
        // become 1. The next line swaps the names and expects the opposite sign.
        EXPECT_EQ(c.nSign, (n > 0) - (n < 0)) << c.a << " / " << c.b;
        EXPECT_EQ(-c.nSign, (CompareChordNames(c.b, c.a) > 0) - (CompareChordNames(c.b, c.a) < 0)) << c.b;
    }
    CSEQ* pSeq = CSEQ::CREATE();
    CSTREAM* pList = MakeList(pSeq, "Guitar", { "Cb", "C", "D" });
    // In Cb, C, D the new C# belongs between C at 1 and D at 2, so it gets index 2. For the name C
    // the insert index is past the equal entry (2), while the lower bound is the entry itself (1).
    EXPECT_EQ(2, ChordInsertIndex(pList, "C#"));
    EXPECT_EQ(2, ChordInsertIndex(pList, "C")) << "an equal name goes after the ones there";
    EXPECT_EQ(1, ChordLowerBound(pList, "C"));
    EXPECT_EQ(0, ChordInsertIndex(pList, "A"));
    EXPECT_EQ(3, ChordInsertIndex(pList, "E"));
    CEVENT e(EVK_CHORD, "C#");
    // The event starts at 960 so that the check below can tell that the insert set its time to 0.
    e.SETTIME(960);
    ASSERT_EQ(2, InsertLibraryChord(pList, e));
    EXPECT_EQ(0, pList->GETAT(2).GETTIME()) << "library chords lie at time 0";
    EXPECT_STREQ("C#", pList->GETAT(2).GETTEXT());
    CSEQ::DESTROY(pSeq);
}

TEST(ChordGrid, BaseFretClicksAndFingers)
{
    CEVENT e(EVK_CHORD, "C");
    // A new grid has six strings, each with -1 for both fret and finger, which is the same state
    // that an X click leaves.
    ASSERT_TRUE(NewChordGrid(&e));
    ASSERT_EQ(6, e.GETGRIDSTRINGCOUNT());
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(-1, e.GETFRET(i));
        EXPECT_EQ(-1, e.GETFINGER(i));
    }
    EXPECT_EQ(0, ChordGridBaseFret(e));
    // The columns are the string and row clicked, the finger chosen before, the string's fret and
    // finger afterwards, the finger chosen next, and the result. The rows all work on the same
    // event, one after another. The choices are 1 to 4 for fingers, 5 for the thumb, 0 for O and
    // -1 for X.
    static const struct { int s, r, nFinger, nFret, nFingerSet, nNext, nResult; } s_a[] = {
        { 0, 2, 1, 2, 1, 2, GRIDCLICK_CHANGED },     // fret 2, finger 1, on to 2
        { 1, 3, 4, 3, 4, 1, GRIDCLICK_CHANGED },     // 4 wraps to 1
        { 2, 1, 5, 1, 5, 1, GRIDCLICK_CHANGED },     // the thumb, then 1
        { 3, 0, 2, 0, 0, 2, GRIDCLICK_CHANGED },     // row 0: open, the finger stays
        { 4, 3, 0, 0, 0, 0, GRIDCLICK_CHANGED },     // O
        { 5, 2, -1, 0, -1, -1, GRIDCLICK_CHANGED },  // X: not played
        { 0, 5, 1, 2, 1, 1, GRIDCLICK_NONE },        // below the grid
        { 6, 2, 1, 2, 1, 1, GRIDCLICK_ASKFRET },     // right of the strings
        { 6, 0, 1, 2, 1, 1, GRIDCLICK_NONE },
        { -1, 2, 1, 2, 1, 1, GRIDCLICK_NONE },
    };
    for (const auto& c : s_a) {
        int nFinger = c.nFinger;
        EXPECT_EQ(c.nResult, ChordGridApplyClick(&e, c.s, c.r, &nFinger)) << c.s << "," << c.r;
        // For the other results only the return value is checked; the fret and finger columns of
        // those rows are not compared.
        if (c.nResult == GRIDCLICK_CHANGED) {
            EXPECT_EQ(c.nFret, e.GETFRET(c.s)) << c.s;
            EXPECT_EQ(c.nFingerSet, e.GETFINGER(c.s)) << c.s;
            EXPECT_EQ(c.nNext, nFinger) << c.s;
        }
    }
    // frets 7, 8, 9 start the grid above fret 6; "3" for row 1 moves them down by 4
    CEVENT high(EVK_CHORD, "D");
    NewChordGrid(&high);
    for (int i = 0; i < 3; i++) {
        high.SETFRET(i, 7 + i);
        high.SETFINGER(i, 1 + i);
    }
    high.SETFRET(3, 0);
    high.SETFINGER(3, 0);
    EXPECT_EQ(6, ChordGridBaseFret(high));
    // Row 1 stands for the base fret plus one, here 7. To make it 3 the shift is 3 - 6 - 1 = -4,
    // so fret 7 becomes 3 and fret 9 becomes 5. Open strings (0) and unplayed ones (-1) are no
    // fretted positions and must not move.
    ShiftChordFrets(&high, 3 - 6 - 1);
    EXPECT_EQ(3, high.GETFRET(0));
    EXPECT_EQ(5, high.GETFRET(2));
    EXPECT_EQ(0, high.GETFRET(3)) << "an open string stays open";
    EXPECT_EQ(-1, high.GETFRET(4));
    // the cells of points: string by the nearest line, rows counted from the bottom line
    ChordGridGeom g = ChordGridGeometry(100, 200);
    EXPECT_EQ(10, g.c);
    EXPECT_EQ(14, g.f);
    EXPECT_EQ(35, g.xLeft);
    EXPECT_EQ(190, g.yBottom);
    int s, r;
    // Six strings start at 35 - 10 * 5 / 2 = 10 and end at 60, and four rows of 14 put the top at
    // 190 - 56 = 134. The point (10, 155) is on the first string and 21 below the top, which is
    // row 2.
    ChordGridCell(g, 6, 10, 190 - 4 * 14 + 14 + 7, &s, &r);
    EXPECT_EQ(0, s);
    EXPECT_EQ(2, r);
    // y is 131, just above the top line at 134, so this is row 0, where strings are set open.
    ChordGridCell(g, 6, 60, 190 - 4 * 14 - 3, &s, &r);
    EXPECT_EQ(5, s);
    EXPECT_EQ(0, r);
    // x is 70, one string distance past the last line at 60, which gives string 6, one more than
    // the last index. y is 183, 49 below the top, so the row is 4.
    ChordGridCell(g, 6, 70, 190 - 7, &s, &r);
    EXPECT_EQ(6, s);
    EXPECT_EQ(4, r);
}

// Runs the real Chord Properties dialog on a library file in a test folder. EditChordEvent does
// not return until the dialog closes, so a test's steps sit in the callbacks given to
// CModalDriver, one for each dialog in the order they appear. The static helpers work on the
// dialog handle a callback receives. What the callbacks see is stored in locals and checked after
// the dialog has closed.
class ChordDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(800, 600);
        static BOOL s_bClasses;
        if (!s_bClasses) {
            HINSTANCE hInst = GetModuleHandle(NULL);
            MusicFontResult res;
            ASSERT_TRUE(InstallMusicFont(hInst, &res));
            RegisterChkBitClass(hInst);
            ASSERT_TRUE(RegisterStaffViewClasses(hInst));
            s_bClasses = TRUE;
        }
        g_pSeq = CSEQ::CREATE();
        g_pSeq->SETPPQ(480);
        ClearUndoHistory();
        m_sDir = TempTestDir("chordlib");
        m_sPath = m_sDir + "CHORDS.LIW";
        // Points the library at the test's own file. Calling it again later in a test drops the
        // lists in memory, so the next GetChordLibrary reads the file.
        ResetChordLibrary(m_sPath.c_str());
    }
    void TearDown() override
    {
        ResetChordLibrary(NULL);
        // One test makes the file read-only. The flag is taken off here, as it would keep the file
        // from being deleted or written again.
        SetFileAttributes(m_sPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
    }
    // the centre of the grid cell of string s, row r (s = strings: right of them)
    static POINT GridPoint(HWND hDlg, int nStrings, int s, int r)
    {
        RECT rc;
        GetClientRect(GetDlgItem(hDlg, IDC_CHORD_GRID), &rc);
        ChordGridGeom g = ChordGridGeometry(rc.right, rc.bottom);
        int xLeft = g.xLeft - g.c * (nStrings - 1) / 2;
        int yTop = g.yBottom - 4 * g.f;
        // Mirrors the hit test of ChordGridCell. In an area of 100 by 200 with six strings, string
        // 1 and row 3 give x = 10 + 10 + 1 = 21 and y = 134 + 2 * 14 + 7 = 169. Row 0 is half a
        // row above the top line.
        return POINT{ xLeft + s * g.c + 1, r == 0 ? yTop - g.f / 2 : yTop + (r - 1) * g.f + g.f / 2 };
    }
    static void ClickGrid(HWND hDlg, POINT pt)
    {
        HWND hGrid = GetDlgItem(hDlg, IDC_CHORD_GRID);
        // The messages are sent, so the click has been handled when this returns. A click that
        // opens another dialog must be posted instead, or the callback would be stuck until that
        // dialog closed.
        SendMessage(hGrid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        SendMessage(hGrid, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    static void Click(HWND hDlg, int id)
    {
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, id));
    }
    static void Focus(HWND hDlg, int id)
    {
        // WM_NEXTDLGCTL moves the focus the way the dialog manager does, default button included;
        // TRUE says that wParam is a window handle. Focus matters here: Save makes a list when the
        // group box has it and stores a chord when the name box has it.
        SendMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, id), TRUE);
    }
    // typed into a combo box's edit, key by key
    static void Type(HWND hDlg, int id, const char* psz)
    {
        // The edit is the combo box's child window. Selecting all and sending a backspace empties
        // it, and each character then arrives as a key would, with the notifications of real
        // typing. The BYTE cast keeps characters above 127 from becoming negative.
        HWND hEdit = GetWindow(GetDlgItem(hDlg, id), GW_CHILD);
        SendMessage(hEdit, EM_SETSEL, 0, -1);
        SendMessage(hEdit, WM_CHAR, VK_BACK, 0);
        for (; *psz; psz++) SendMessage(hEdit, WM_CHAR, (BYTE)*psz, 0);
    }
    static std::string Text(HWND hDlg, int id)
    {
        char sz[128];
        GetDlgItemText(hDlg, id, sz, sizeof sz);
        return sz;
    }
    static BOOL Enabled(HWND hDlg, int id) { return IsWindowEnabled(GetDlgItem(hDlg, id)); }
    std::unique_ptr<CTestFrame> m_frame;
    std::string m_sDir, m_sPath;
};

// A missing library: "Guitar" offered with no list; Save on the group makes it,
// a chord with a grid clicked in goes in, and both come back from the file.
TEST_F(ChordDialog, ANewLibraryIsWrittenAndReadBack)
{
    CEVENT chord(EVK_CHORD, "G");
    chord.SETTIME(960);
    int nUndo = GetUndoCount();
    struct { std::string sGroup; int nItems; BOOL bSave, bDelete, bRemove; int nFinger; } seen{};
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        seen.sGroup = Text(h, IDC_CHORD_GROUP);
        seen.nItems = ComboBox_GetCount(GetDlgItem(h, IDC_CHORD_GROUP));
        seen.bRemove = Enabled(h, IDC_CHORD_REMOVEGRID);
        Focus(h, IDC_CHORD_GROUP);
        seen.bSave = Enabled(h, IDC_CHORD_SAVE);
        seen.bDelete = Enabled(h, IDC_CHORD_DELETE);
        // The group has the focus, so this makes the "Guitar" list. It has to come before the
        // second Save, which puts the chord into that list.
        Click(h, IDC_CHORD_SAVE);
        Focus(h, IDC_CHORD_NAME);
        Type(h, IDC_CHORD_NAME, "C#");
        Click(h, IDC_CHORD_NEWGRID);
        ClickGrid(h, GridPoint(h, 6, 0, 2));       // finger 1 on fret 2
        ClickGrid(h, GridPoint(h, 6, 1, 3));       // finger 2 on fret 3
        ClickGrid(h, GridPoint(h, 6, 2, 0));       // open
        // The two fretted clicks move the chosen finger from 1 to 2 and on to 3, and the open
        // string leaves it there, so the button for 3 must be checked.
        seen.nFinger = IsDlgButtonChecked(h, 902) ? 3 : 0;
        Click(h, IDC_CHORD_SAVE);
        // Posted, so that the callback returns before the dialog starts to close.
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    ASSERT_EQ(1, EditChordEvent(m_frame->hwnd(), &chord));
    ASSERT_EQ(1u, driver.seen.size());
    EXPECT_EQ("Chord Properties", driver.seen[0].sCaption);
    EXPECT_EQ((UINT)HELP_STAFFEVENT, driver.seen[0].nHelpContext);
    EXPECT_EQ("Guitar", seen.sGroup);
    EXPECT_EQ(0, seen.nItems);
    EXPECT_TRUE(seen.bSave) << "Save makes a list of a new name";
    EXPECT_FALSE(seen.bDelete);
    EXPECT_FALSE(seen.bRemove) << "no grid to remove";
    EXPECT_EQ(3, seen.nFinger) << "the finger moved on after each fingered fret";
    EXPECT_FALSE(driver.bWatchdogFired);
    // the event: the typed name, its grid, its own time
    EXPECT_STREQ("C#", chord.GETTEXT());
    EXPECT_EQ(960, chord.GETTIME());
    ASSERT_EQ(6, chord.GETGRIDSTRINGCOUNT());
    EXPECT_EQ(2, chord.GETFRET(0));
    EXPECT_EQ(1, chord.GETFINGER(0));
    EXPECT_EQ(3, chord.GETFRET(1));
    EXPECT_EQ(2, chord.GETFINGER(1));
    EXPECT_EQ(0, chord.GETFINGER(2));
    EXPECT_EQ(-1, chord.GETFRET(3));
    // the library's edits are no steps of the song's undo history
    EXPECT_EQ(nUndo, GetUndoCount());

    // Without this the checks below would see the lists still in memory and prove nothing about
    // the file.
    ResetChordLibrary(m_sPath.c_str());
    ChordLibrary* pLib = GetChordLibrary();
    ASSERT_TRUE(pLib);
    EXPECT_FALSE(pLib->bDamaged);
    CTRACK* pTrack = FindChordList(pLib->pSeq, "Guitar");
    ASSERT_TRUE(pTrack);
    CSTREAM* pList = ChordListOf(pTrack);
    ASSERT_TRUE(pList);
    ASSERT_EQ(1, pList->GETCOUNT());
    const CEVENT& e = pList->GETAT(0);
    EXPECT_STREQ("C#", e.GETTEXT());
    EXPECT_EQ(0, e.GETTIME());
    ASSERT_EQ(6, e.GETGRIDSTRINGCOUNT());
    EXPECT_EQ(3, e.GETFRET(1));
    EXPECT_EQ(2, e.GETFINGER(1));
}

// Choosing a library chord copies its grid; a one-letter typed name shows the
// list's chord selected but keeps the event's own grid; Delete asks and removes.
TEST_F(ChordDialog, LibraryChordsAreChosenCompletedAndDeleted)
{
    {
        CSEQ* pSeq = CSEQ::CREATE();
        SeqSetFileFormat(pSeq, SEQFMT_WORK);
        CSTREAM* pList = MakeList(pSeq, "Guitar", { "C", "D", "Dm" });
        // This is a copy, so the grid reaches the list only through SETAT. D is the only Guitar
        // chord with a grid, which lets the test tell whose grid the event has.
        CEVENT d(pList->GETAT(1));
        NewChordGrid(&d);
        d.SETFRET(0, 3);
        d.SETFINGER(0, 2);
        pList->SETAT(1, d);
        MakeList(pSeq, "Ukulele", { "A" });
        ASSERT_TRUE(SaveChordLibrary(pSeq, m_sPath.c_str()));
        CSEQ::DESTROY(pSeq);
    }
    ResetChordLibrary(m_sPath.c_str());
    CEVENT chord(EVK_CHORD, "");
    struct { int nNames; std::string sAfterD; int nGridAfterD; int nSelTyped; int nGridTyped; BOOL bDeleteTyping; } seen{};
    HWND hChord = NULL;
    std::string sConfirm;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        hChord = h;
        HWND hName = GetDlgItem(h, IDC_CHORD_NAME);
        seen.nNames = ComboBox_GetCount(hName);
        // Setting the selection from code sends no CBN_SELCHANGE, so the notification is sent by
        // hand. Index 1 is "D" in the list C, D, Dm.
        ComboBox_SetCurSel(hName, 1);
        SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CHORD_NAME, CBN_SELCHANGE), (LPARAM)hName);
        seen.sAfterD = Text(h, IDC_CHORD_NAME);
        // Remove Grid is enabled only when there is a grid, so its state stands in for the string
        // count: 6 with a grid, 0 without.
        seen.nGridAfterD = (Enabled(h, IDC_CHORD_REMOVEGRID) ? 6 : 0);
        Type(h, IDC_CHORD_NAME, "C");
        // The list selection follows the typed text only through a posted message, so reading it
        // without pumping would give the state before the completion.
        CTestFrame::Pump();                         // the posted completion
        seen.nSelTyped = ComboBox_GetCurSel(hName);
        seen.nGridTyped = (Enabled(h, IDC_CHORD_REMOVEGRID) ? 6 : 0);
        seen.bDeleteTyping = Enabled(h, IDC_CHORD_DELETE);
        // Delete the chosen "D"
        ComboBox_SetCurSel(hName, 1);
        SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CHORD_NAME, CBN_SELCHANGE), (LPARAM)hName);
        // Delete opens a confirmation box. Posting lets this callback return so that the next one
        // can answer the box.
        PostMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CHORD_DELETE, BN_CLICKED), (LPARAM)GetDlgItem(h, IDC_CHORD_DELETE));
    }, [&](HWND h, const SeenDialog& s) {
        sConfirm = s.AllText();
        // The order matters: the confirmation is answered first, so the chord is deleted before
        // the OK for Chord Properties is handled.
        PostMessage(h, WM_COMMAND, IDOK, 0);
        PostMessage(hChord, WM_COMMAND, IDOK, 0);
    } });
    ASSERT_EQ(1, EditChordEvent(m_frame->hwnd(), &chord));
    EXPECT_EQ(3, seen.nNames);
    EXPECT_EQ("D", seen.sAfterD);
    EXPECT_EQ(6, seen.nGridAfterD) << "the library chord's grid came with it (Remove Grid enabled)";
    EXPECT_EQ(0, seen.nSelTyped) << "the typed C shows the list's C";
    EXPECT_EQ(6, seen.nGridTyped) << "a completed name does not take the list chord's (empty) grid";
    EXPECT_FALSE(seen.bDeleteTyping);
    ASSERT_EQ(2u, driver.seen.size());
    EXPECT_NE(std::string::npos, sConfirm.find("Delete this chord \"D\" from chord list \"Guitar\"?")) << sConfirm;
    // the next name was taken after the delete
    EXPECT_STREQ("Dm", chord.GETTEXT());
    ResetChordLibrary(m_sPath.c_str());
    CSTREAM* pList = ChordListOf(FindChordList(GetChordLibrary()->pSeq, "Guitar"));
    ASSERT_TRUE(pList);
    ASSERT_EQ(2, pList->GETCOUNT());
    EXPECT_STREQ("C", pList->GETAT(0).GETTEXT());
    EXPECT_STREQ("Dm", pList->GETAT(1).GETTEXT());
    EXPECT_TRUE(FindChordList(GetChordLibrary()->pSeq, "Ukulele"));
}

// A fret number asked for the right of the strings moves every fretted string.
TEST_F(ChordDialog, TheFretNumberMovesTheFrettedStrings)
{
    CEVENT chord(EVK_CHORD, "E");
    NewChordGrid(&chord);
    for (int i = 0; i < 3; i++) {
        chord.SETFRET(i, 7 + i);
        chord.SETFINGER(i, 1 + i);
    }
    HWND hChord = NULL;
    std::string sPrompt;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        hChord = h;
        // String 6 of a six-string grid lies right of the last line, where a click asks for the
        // fret number instead of setting a string.
        POINT pt = GridPoint(h, 6, 6, 1);
        // Posted because the button press itself opens the prompt, and a sent message would not
        // return until the prompt was closed.
        PostMessage(GetDlgItem(h, IDC_CHORD_GRID), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    }, [&](HWND h, const SeenDialog& s) {
        sPrompt = s.sCaption;
        HWND hEdit = NULL;
        // The prompt's edit box is found by its class, so the test needs no control id for it. The
        // compare ignores case.
        for (const SeenControl& c : s.controls)
            if (!lstrcmpi(c.sClass.c_str(), "Edit")) hEdit = GetDlgItem(h, c.id);
        SetWindowText(hEdit, "3");
        PostMessage(h, WM_COMMAND, IDOK, 0);
        PostMessage(hChord, WM_COMMAND, IDOK, 0);
    } });
    ASSERT_EQ(1, EditChordEvent(m_frame->hwnd(), &chord));
    ASSERT_EQ(2u, driver.seen.size());
    EXPECT_EQ("Chord Fret Number", sPrompt);
    // The grid started at fret 7, so typing 3 moves each fretted string down by 4: 7, 8, 9 become
    // 3, 4, 5. The unplayed string stays at -1.
    EXPECT_EQ(3, chord.GETFRET(0));
    EXPECT_EQ(4, chord.GETFRET(1));
    EXPECT_EQ(5, chord.GETFRET(2));
    EXPECT_EQ(-1, chord.GETFRET(3));
}

// Cancel leaves the event as it was, grid and all.
TEST_F(ChordDialog, CancelChangesNothing)
{
    CEVENT chord(EVK_CHORD, "Am");
    chord.SETTIME(480);
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        // The name, the grid and the time are all changed, so a change to any of them that was
        // written to the event before OK would show below.
        Type(h, IDC_CHORD_NAME, "F");
        Click(h, IDC_CHORD_NEWGRID);
        SetDlgItemText(h, IDC_CHORD_TIME, "5:1:0");
        PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    } });
    EXPECT_EQ(0, EditChordEvent(m_frame->hwnd(), &chord));
    EXPECT_STREQ("Am", chord.GETTEXT());
    EXPECT_EQ(480, chord.GETTIME());
    EXPECT_EQ(0, chord.GETGRIDSTRINGCOUNT());
}

// A file that is there but cannot be read is refused whole: the lists stay
// empty, it is said once, nothing is saved over it; the chord itself still edits.
TEST_F(ChordDialog, ADamagedLibraryIsRefusedAndNeverWritten)
{
    // a real library cut short, and bytes that are no song at all
    std::string sGood;
    {
        CSEQ* pSeq = CSEQ::CREATE();
        SeqSetFileFormat(pSeq, SEQFMT_WORK);
        MakeList(pSeq, "Guitar", { "C", "D", "E", "F", "G" });
        ASSERT_TRUE(SaveChordLibrary(pSeq, m_sPath.c_str()));
        CSEQ::DESTROY(pSeq);
        sGood = ReadBytes(m_sPath);
        // Makes sure there is enough of a file for the cut below to leave a real beginning and
        // lose a real end.
        ASSERT_GT(sGood.size(), 40u);
    }
    // The first case keeps the first two thirds, so 300 bytes would become 200. The second gives
    // its length of 16 because the zero byte inside would otherwise end the string after "CHORDS".
    const std::string aBad[] = { sGood.substr(0, sGood.size() * 2 / 3), std::string("CHORDS\0\1\2garbage", 16) };
    for (const std::string& sBad : aBad) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the library is read from it.
        std::ofstream(m_sPath, std::ios::binary | std::ios::trunc) << sBad;
        ResetChordLibrary(m_sPath.c_str());
        CEVENT chord(EVK_CHORD, "C");
        struct { int nGroups; BOOL bSave; } seen{};
        HWND hChord = NULL;
        std::string sMsg, sMsg2;
        // Three dialogs are expected in this order: the message that the file cannot be read,
        // Chord Properties, and the same message again after the forced Save.
        CModalDriver driver({ [&](HWND h, const SeenDialog& s) {
            sMsg = s.AllText();
            PostMessage(h, WM_COMMAND, IDOK, 0);
        }, [&](HWND h, const SeenDialog&) {
            hChord = h;
            seen.nGroups = ComboBox_GetCount(GetDlgItem(h, IDC_CHORD_GROUP));
            Focus(h, IDC_CHORD_GROUP);
            seen.bSave = Enabled(h, IDC_CHORD_SAVE);
            Type(h, IDC_CHORD_NAME, "Em");
            // a Save that gets through anyway is refused with the message
            PostMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CHORD_SAVE, BN_CLICKED), 0);
        }, [&](HWND h, const SeenDialog& s) {
            sMsg2 = s.AllText();
            PostMessage(h, WM_COMMAND, IDOK, 0);
            PostMessage(hChord, WM_COMMAND, IDOK, 0);
        } });
        ASSERT_EQ(1, EditChordEvent(m_frame->hwnd(), &chord));
        ASSERT_EQ(3u, driver.seen.size());
        EXPECT_NE(std::string::npos, sMsg.find("cannot be read")) << sMsg;
        EXPECT_NE(std::string::npos, sMsg.find("CHORDS.LIW")) << sMsg;
        EXPECT_EQ(sMsg, sMsg2);
        EXPECT_EQ(0, seen.nGroups);
        EXPECT_FALSE(seen.bSave);
        EXPECT_STREQ("Em", chord.GETTEXT());
        EXPECT_EQ(sBad, ReadBytes(m_sPath)) << "the damaged file is left as it was";
        // the second dialog of the run says nothing again
        CModalDriver again({ CModalDriver::Press(IDOK) });
        // A repeated message would come up as the first dialog seen, so the count and the caption
        // below show that it was given once only.
        EXPECT_EQ(1, EditChordEvent(m_frame->hwnd(), &chord));
        ASSERT_EQ(1u, again.seen.size());
        EXPECT_EQ("Chord Properties", again.seen[0].sCaption);
        EXPECT_EQ(sBad, ReadBytes(m_sPath));
    }
}

// A save that cannot replace the file says so and keeps the old file whole;
// no temporary file is left beside it.
TEST_F(ChordDialog, AFailedSaveKeepsTheOldFile)
{
    {
        CSEQ* pSeq = CSEQ::CREATE();
        SeqSetFileFormat(pSeq, SEQFMT_WORK);
        MakeList(pSeq, "Guitar", { "C" });
        ASSERT_TRUE(SaveChordLibrary(pSeq, m_sPath.c_str()));
        CSEQ::DESTROY(pSeq);
    }
    std::string sOld = ReadBytes(m_sPath);
    ResetChordLibrary(m_sPath.c_str());
    // A read-only file can still be loaded but not replaced, so the library opens normally and
    // only the save fails.
    ASSERT_TRUE(SetFileAttributes(m_sPath.c_str(), FILE_ATTRIBUTE_READONLY));
    CEVENT chord(EVK_CHORD, "Bass");
    HWND hChord = NULL;
    std::string sMsg;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        hChord = h;
        Focus(h, IDC_CHORD_GROUP);
        // "Bass" is not in the library, so Save makes a new list in memory and then tries to write
        // the file.
        Type(h, IDC_CHORD_GROUP, "Bass");
        PostMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CHORD_SAVE, BN_CLICKED), 0);
    }, [&](HWND h, const SeenDialog& s) {
        sMsg = s.AllText();
        PostMessage(h, WM_COMMAND, IDOK, 0);
        PostMessage(hChord, WM_COMMAND, IDOK, 0);
    } });
    ASSERT_EQ(1, EditChordEvent(m_frame->hwnd(), &chord));
    ASSERT_EQ(2u, driver.seen.size());
    EXPECT_NE(std::string::npos, sMsg.find("Cannot save file.")) << sMsg;
    EXPECT_EQ(sOld, ReadBytes(m_sPath));
    WIN32_FIND_DATA fd;
    HANDLE hFind = FindFirstFile((m_sDir + "*").c_str(), &fd);
    int nFiles = 0;
    if (hFind != INVALID_HANDLE_VALUE) {
        // Directories are skipped, which also leaves out the "." and ".." entries. A temporary
        // file left behind would make the count 2.
        do { if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) nFiles++; } while (FindNextFile(hFind, &fd));
        FindClose(hFind);
    }
    EXPECT_EQ(1, nFiles) << "only CHORDS.LIW";
    // the list stays in memory for a later save
    EXPECT_TRUE(FindChordList(GetChordLibrary()->pSeq, "Bass"));
}
