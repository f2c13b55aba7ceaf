// The Event list on a real frame: scrolling, the cursor, edits by keys with
// undo and redo, refusals, insert and delete, the reactions to other views'
// changes, the dialogs, printing through the run's queue and a screenshot.
#include "evlisttest.h"
#include <stdlib.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <winspool.h>
#include "support/modaldriver.h"
#include "support/printqueue.h"
#include "support/screenshot.h"
#include "resource.h"
#include "res_eventlist.h"
#include "res_print.h"
#include "res_trackview.h"
#include "tarvek.h"
#include "orvaud.h"
#include <dlgs.h>
#include "support/tempdirs.h"
#include "audio/files/insertwave.h"
#include "staff/edit/chordlib.h"
#include "core/trackhelp.h"
#include "core/song.h"
#include "core/songfile.h"
#include "app/hooks.h"
#include "core/undo.h"
#include "core/eventedit.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/viewproto.h"
#include "songviews/track/trackview.h"
#include "views/print/print.h"

namespace {

using EventList = EventListTest;

// Now is put at tick 361. The events start at 0 and lie 120 ticks apart, so events 0 to 3 end at
// 360 and row 4, at 480, is the first one not before Now. Opening also makes that row the top of
// the page, not merely the cursor's row.
TEST_F(EventList, OpensAtNowWithItsCaptionAndAnEmptyListShowsOnlyTheEndRow)
{
    AddTrack(0, 10);
    g_pSeq->SETNOW(120 * 3 + 1);
    ASSERT_TRUE(Open({ 0 }));
    EXPECT_EQ(View()->Count(), 10);
    EXPECT_EQ(View()->m_nCursorRow, 4) << "the first event at or after Now";
    EXPECT_EQ(View()->m_nTopRow, 4);
    EXPECT_EQ(View()->m_nCursorCol, 1);
    char sz[128];
    GetWindowText(m_hwnd, sz, sizeof sz);
    EXPECT_NE(strstr(sz, "1"), nullptr) << sz;
    // The first list is destroyed before the second opens, because m_hwnd, and with it View(),
    // follows one list at a time.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
    AddTrack(1, 0);
    // With no events there is no time to look for. The list then holds the end row alone, and that
    // row is not part of Count().
    g_pSeq->SETNOW(0);
    ASSERT_TRUE(Open({ 1 }));
    EXPECT_EQ(View()->Count(), 0);
    EXPECT_FALSE(IsWindowVisible(View()->m_hwndVBar));      // nothing to scroll
    Key(VK_DELETE);                 // the end row has nothing to delete
    EXPECT_EQ(View()->Count(), 0);
}

// The table is one continuous walk: each key starts from the rows and the Now that the key before
// it left, so its lines can't be reordered. With 100 events and the end row there are 101 rows,
// and a page of 10 makes 101 - 10 = 91 the last useful top row.
TEST_F(EventList, PagesHomeEndAndTheEndRow)
{
    AddTrack(0, 100);
    ASSERT_TRUE(Open({ 0 }, 10));
    ASSERT_EQ(View()->m_nTopRow, 0);
    static const struct { UINT vk; int nTop, nCursor; LONG lNow; } s_a[] = {
        { VK_NEXT, 10, 10, 10 * 120 },
        { VK_NEXT, 20, 20, 20 * 120 },
        { VK_PRIOR, 10, 10, 10 * 120 },
        { VK_END, 91, 100, 99 * 120 },      // the end row; Now at the last event
        { VK_END, 91, 100, 99 * 120 },      // nothing more to do
        { VK_HOME, 0, 0, 0 },
    };
    for (const auto& c : s_a) {
        // Page keys move the top row and the cursor together by a whole page, and Now goes to the
        // time of the cursor's event. The end row has no time of its own, so End leaves Now on
        // event 99, at 99 * 120.
        Key(c.vk);
        EXPECT_EQ(View()->m_nTopRow, c.nTop) << c.vk;
        EXPECT_EQ(View()->m_nCursorRow, c.nCursor) << c.vk;
        EXPECT_EQ(g_pSeq->m_lNow, c.lNow) << c.vk;
    }
    // page down near the end puts the cursor on the end row
    View()->m_nTopRow = 85;
    // A full page down from top row 85 would pass the last top row, 91. The cursor then doesn't
    // keep its place three rows below the top but goes to row 100.
    View()->m_nCursorRow = 88;
    Key(VK_NEXT);
    EXPECT_EQ(View()->m_nCursorRow, 100);
    // the scroll bar moves the rows, never the cursor
    View()->m_nCursorRow = 3;
    // The thumb position travels in the high word of wParam. Here lParam is 0, unlike in the
    // scroll bar test below, which passes the bar's handle, and the list must accept both.
    SendMessage(m_hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
    EXPECT_EQ(View()->m_nTopRow, 50);
    EXPECT_EQ(View()->m_nCursorRow, 3);
    // The flag is global to the program, so it is put back at the end of the test; left set, it
    // would block scrolling in later tests too.
    g_bPlaying = TRUE;              // not while playing
    SendMessage(m_hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
    EXPECT_EQ(View()->m_nTopRow, 50);
    g_bPlaying = FALSE;
}

// The bars live inside the client area: each follows the list, and one with
// nothing to scroll hides and gives its room back to the rows.
TEST_F(EventList, TheScrollBarsFollowTheListAndHideWithNothingToScroll)
{
    AddTrack(0, 100);
    ASSERT_TRUE(Open({ 0 }, 10));
    HWND hwndV = View()->m_hwndVBar, hwndH = View()->m_hwndHBar;
    ASSERT_TRUE(hwndV && hwndH);
    // The bars are child controls with handles of their own, so they are asked with SB_CTL and not
    // as the window's built-in bars. The lambda returns the position and hands the range's upper
    // end back through the pointer.
    auto barPos = [](HWND hwnd, int* pnMax) {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_POS;
        GetScrollInfo(hwnd, SB_CTL, &si);
        *pnMax = si.nMax;
        return si.nPos;
    };
    int nMax;
    EXPECT_TRUE(IsWindowVisible(hwndV));
    EXPECT_FALSE(IsWindowVisible(hwndH));           // every column fits
    Key(VK_NEXT);
    EXPECT_EQ(barPos(hwndV, &nMax), 10);
    // The range runs over row indices 0 to 100: 100 events and the end row.
    EXPECT_EQ(nMax, 100);
    SendMessage(m_hwnd, WM_VSCROLL, SB_LINEDOWN, (LPARAM)hwndV);
    EXPECT_EQ(View()->m_nTopRow, 11);
    EXPECT_EQ(barPos(hwndV, &nMax), 11);
    RECT rcClient, rcGrid = EventListGridRect(m_hwnd), rcBar;
    GetClientRect(m_hwnd, &rcClient);
    // The rows end where the vertical bar begins, but reach the client's bottom edge as long as
    // the horizontal bar is hidden.
    EXPECT_EQ(rcGrid.right, rcClient.right - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(rcGrid.bottom, rcClient.bottom);
    // narrower than the columns: the horizontal bar shows below the rows
    RECT rcWnd;
    GetWindowRect(m_hwnd, &rcWnd);
    // Only the width changes: the zeros for the position are ignored because of SWP_NOMOVE, and
    // the old height is passed back in. The size change alone has to make the list lay out its
    // bars again.
    SetWindowPos(m_hwnd, NULL, 0, 0, 30 * g_cxChar, rcWnd.bottom - rcWnd.top, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(IsWindowVisible(hwndH));
    rcGrid = EventListGridRect(m_hwnd);
    GetClientRect(m_hwnd, &rcClient);
    EXPECT_EQ(rcGrid.bottom, rcClient.bottom - GetSystemMetrics(SM_CYHSCROLL));
    GetWindowRect(hwndV, &rcBar);
    // The vertical bar gives up the height of the horizontal one, so that both stop short of the
    // corner. Its height equals the grid's bottom coordinate because it starts at the top of the
    // client area, beside the header.
    EXPECT_EQ(rcBar.bottom - rcBar.top, rcGrid.bottom);
    // Sideways scrolling counts in columns, not pixels: one line right makes column 1 the first
    // one shown, and the bar's position is that column number.
    SendMessage(m_hwnd, WM_HSCROLL, SB_LINERIGHT, (LPARAM)hwndH);
    EXPECT_EQ(View()->m_nFirstCol, 1);
    EXPECT_EQ(barPos(hwndH, &nMax), 1);
    // a click in the box between the bars picks no row
    int nCursor = View()->m_nCursorRow;
    // Two pixels in from the right and bottom edges lies inside the corner where neither bar
    // reaches. The press and the release are both sent so that no gesture is left open for the
    // next step.
    SendMessage(m_hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(rcClient.right - 2, rcClient.bottom - 2));
    SendMessage(m_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(rcClient.right - 2, rcClient.bottom - 2));
    EXPECT_EQ(View()->m_nCursorRow, nCursor);
    // wide again: the bar goes and the first column is back
    SetWindowPos(m_hwnd, NULL, 0, 0, rcWnd.right - rcWnd.left, rcWnd.bottom - rcWnd.top, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_FALSE(IsWindowVisible(hwndH));
    // The scrolled-off column has to come back on widening, since with the bar hidden the user
    // would have no bar left to reach it.
    EXPECT_EQ(View()->m_nFirstCol, 0);
    // rcClient was read while the window was narrow. Its bottom still holds here, because neither
    // resize changed the height.
    EXPECT_EQ(EventListGridRect(m_hwnd).bottom, rcClient.bottom);
}

// Positions are given in character widths and rows, so the test holds for whatever font the list
// measures. The misses at the end of the table expect column 8 and row 0, which is what the last
// hit left: a miss must move nothing.
TEST_F(EventList, ClicksAndArrowsMoveTheCursorCellAndNow)
{
    AddTrack(0, 30);
    ASSERT_TRUE(Open({ 0 }));
    static const struct { int nColChars, nRow; BOOL bHit; int nCol, nCursorRow; } s_a[] = {
        { 4, 2, TRUE, 1, 2 },           // the track column of row 2
        { 50, 5, TRUE, 6, 5 },          // the first value column
        { 60, 1, TRUE, 7, 1 },
        { 66, 0, TRUE, 8, 0 },
        { 4, -1, FALSE, 8, 0 },         // the header
        { 90, 3, FALSE, 8, 0 },         // right of the last column
    };
    for (const auto& c : s_a) {
        // The header takes the first line, so row n starts at (n + 1) * g_cyLine, and half a line
        // more aims at its middle. Row 2 is thus hit at 3.5 lines, and row -1 falls on the header
        // at 0.5.
        int x = c.nColChars * g_cxChar + 1, y = (c.nRow + 1) * g_cyLine + g_cyLine / 2;
        RECT rc = {};
        EXPECT_EQ(EventListHitTest(View(), x, y, &rc, m_hwnd), c.bHit) << c.nColChars;
        EXPECT_EQ(View()->m_nCursorCol, c.nCol) << c.nColChars;
        EXPECT_EQ(View()->m_nCursorRow, c.nCursorRow) << c.nColChars;
        if (c.bHit) {
            EXPECT_EQ(g_pSeq->m_lNow, c.nRow * 120);
            // The cell's rectangle includes its left edge and excludes its right one, as usual for
            // a RECT, hence the different comparisons.
            EXPECT_LE(rc.left, x);
            EXPECT_GT(rc.right, x);
            EXPECT_EQ(rc.bottom - rc.top, g_cyLine);
        }
    }
    // The keys go on from the last hit, row 0 and column 8: Down gives row 1, Left gives column 7,
    // and the first Tab returns to 8.
    Key(VK_DOWN);
    EXPECT_EQ(View()->m_nCursorRow, 1);
    Key(VK_LEFT);
    EXPECT_EQ(View()->m_nCursorCol, 7);
    Char('\t');
    EXPECT_EQ(View()->m_nCursorCol, 8);
    Char('\t');
    EXPECT_EQ(View()->m_nCursorCol, 8) << "no column past the last";
    // Seven steps would reach column 1 from column 8. The other three prove that the cursor stops
    // there.
    for (int i = 0; i < 10; i++) Key(VK_LEFT);
    EXPECT_EQ(View()->m_nCursorCol, 1) << "the marker column never holds the cursor";
    // Down past a full page scrolls one line
    for (int i = 0; i < 14; i++) Key(VK_DOWN);
    // Row 1 plus 14 steps is row 15. With row 4 on top the page holds rows 4 to 15, twelve in all,
    // so each of the last four steps moved the top by one.
    EXPECT_EQ(View()->m_nCursorRow, 15);
    EXPECT_EQ(View()->m_nTopRow, 4);
}

TEST_F(EventList, CellEditsByKeysAreUndoneAndRedone)
{
    CTRACK* pTrack = AddTrack(0, 5);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    ASSERT_TRUE(Open({ 0 }));
    // One edit and how to judge it. chFirst is the character sent to the list; 0 means the keypad
    // plus key instead. The typed keys go to the editor that character opens and are empty for
    // edits that step the value with no editor. nWant is the exact result, or -1 when the value
    // only has to grow.
    struct EditCase {
        const char* pszCase;
        int nCol;
        std::vector<std::pair<UINT, WPARAM>> typed;     // in the editor
        UINT chFirst;                                   // the character that opens it
        int (*pfn)(const CEVENT&);
        int nWant;
    };
    // In the first case '5' opens the editor already holding 5, '7' makes it 57 and Enter commits.
    // In the second, 4 is typed and 3 is expected: channels are shown from 1 but stored from 0.
    const EditCase s_a[] = {
        { "velocity typed", EVCOL_VALUE2, { { WM_CHAR, '7' }, { WM_KEYDOWN, VK_RETURN } }, '5',
          [](const CEVENT& e) { return e.GETVELOCITY(); }, 57 },
        { "channel typed", EVCOL_CHANNEL, { { WM_KEYDOWN, VK_RETURN } }, '4',
          [](const CEVENT& e) { return e.GETCHANNEL(); }, 3 },
        { "duration stepped", EVCOL_VALUE3, {}, ']', [](const CEVENT& e) { return e.GETDURATION(); }, -1 },
        { "velocity stepped up by keypad +", EVCOL_VALUE2, {}, 0, [](const CEVENT& e) { return e.GETVELOCITY(); },
          -1 },
    };
    for (const EditCase& c : s_a) {
        View()->m_nCursorRow = 0;
        View()->m_nCursorCol = (short)c.nCol;
        // The value is read afresh for each case, because every case ends redone. The last one
        // therefore steps the velocity up from the 57 the first one stored.
        int nBefore = c.pfn(pClip->GETAT(0));
        // The editor's keys are lined up before the character that opens it, since the result is
        // read as soon as Char returns and nothing could be typed in between.
        if (!c.typed.empty()) TypeLater(c.typed);
        if (c.chFirst)
            Char(c.chFirst);
        else
            Key(VK_ADD);
        int nAfter = c.pfn(pClip->GETAT(0));
        if (c.nWant >= 0)
            EXPECT_EQ(nAfter, c.nWant) << c.pszCase;
        else
            EXPECT_GT(nAfter, nBefore) << c.pszCase;
        // Undo must give back exactly the value from before the case and redo exactly the one
        // after it. That also holds for the stepped values, whose size of step the test leaves
        // open.
        ASSERT_TRUE(UndoLast()) << c.pszCase;
        CTestFrame::Pump();
        EXPECT_EQ(c.pfn(pClip->GETAT(0)), nBefore) << c.pszCase << ": undone";
        ASSERT_TRUE(RedoNext()) << c.pszCase;
        EXPECT_EQ(c.pfn(pClip->GETAT(0)), nAfter) << c.pszCase << ": redone";
    }
    EXPECT_GT(g_nChanges, 0);
    // "5" opens the velocity's editor with "5" typed; Tab commits and moves one column right
    View()->m_nCursorRow = 2;
    View()->m_nCursorCol = EVCOL_VALUE2;
    TypeLater({ { WM_KEYDOWN, VK_TAB } });
    Char('5');
    EXPECT_EQ(pClip->GETAT(2).GETVELOCITY(), 5);
    EXPECT_EQ(View()->m_nCursorCol, EVCOL_VALUE3);
    // a typed letter in the Kind column beeps and opens nothing; the track column does not edit
    View()->m_nCursorCol = EVCOL_KIND;
    CEVENT before = pClip->GETAT(0);
    Char('x');
    View()->m_nCursorCol = EVCOL_TRACK;
    Char('3');
    EXPECT_EQ(memcmp(&before, &pClip->GETAT(0), sizeof before), 0);
}

// A refused value has to leave three things alone: the event, the undo history and the list's
// readiness for the next edit. The limits are tried from both sides, channel 0 and 17 around the
// valid 1 to 16, and for patches the first bad value is followed by the last good one.
TEST_F(EventList, BadValuesInCellsAreRefusedAndChangeNothing)
{
    CTRACK* pTrack = AddTrack(0, 3);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    ASSERT_TRUE(Open({ 0 }));
    static const struct { const char* pszCase; int nCol; const char* pszTyped; } s_a[] = {
        { "velocity past 127", EVCOL_VALUE2, "200" },
        { "channel 0", EVCOL_CHANNEL, "0" },
        { "channel 17", EVCOL_CHANNEL, "17" },
        { "a duration past 65535 ticks", EVCOL_VALUE3, "99999:0" },
    };
    for (const auto& c : s_a) {
        View()->m_nCursorRow = 1;
        View()->m_nCursorCol = (short)c.nCol;
        CEVENT before = pClip->GETAT(1);
        std::vector<std::pair<UINT, WPARAM>> keys;
        // The first character is left out here because Char sends it to open the editor. For
        // \"17\" the editor starts with 1 and only 7 is queued; for \"0\" nothing but Enter and
        // Escape is.
        for (const char* p = c.pszTyped + 1; *p; p++) keys.push_back({ WM_CHAR, (WPARAM)*p });
        keys.push_back({ WM_KEYDOWN, VK_RETURN });      // refused: the editor stays
        keys.push_back({ WM_KEYDOWN, VK_ESCAPE });      // and is left
        // The driver answers the message box of the refusal with OK. It lives for one pass of the
        // loop, so each case gets its own.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        TypeLater(keys);
        Char(c.pszTyped[0]);
        // The whole event is compared byte by byte, so a change to any other field would show as
        // well.
        EXPECT_EQ(memcmp(&before, &pClip->GETAT(1), sizeof before), 0) << c.pszCase;
        EXPECT_FALSE(CanUndoNow()) << c.pszCase;
    }
    // a patch's bank goes to 16833 and no further; its patch to 127
    CEVENT patch(EVK_PATCH, -1, 3);
    // The patch goes straight into the clip, with no undo step and no notice to the views. The
    // list would still show its old rows without the hint that follows, and row 0 would not be the
    // patch.
    ASSERT_TRUE(pClip->INSERTAT(0, patch));
    NotifyViews(NULL, HINT_TRACKEVENTS, 0);
    CTestFrame::Pump();
    // The cases build on each other. 16834 is refused and leaves bank -1, 16833 is taken and stays
    // for the rest, 128 leaves patch 3, and 127 replaces it. Both fields are checked each time, so
    // an edit of one that disturbed the other would fail.
    static const struct { int nCol; const char* pszTyped; int nBank, nPatch; } s_aPatch[] = {
        { EVCOL_VALUE1, "16834", -1, 3 },
        { EVCOL_VALUE1, "16833", 16833, 3 },
        { EVCOL_VALUE2, "128", 16833, 3 },
        { EVCOL_VALUE2, "127", 16833, 127 },
    };
    for (const auto& c : s_aPatch) {
        View()->m_nCursorRow = 0;
        View()->m_nCursorCol = (short)c.nCol;
        std::vector<std::pair<UINT, WPARAM>> keys;
        for (const char* p = c.pszTyped + 1; *p; p++) keys.push_back({ WM_CHAR, (WPARAM)*p });
        keys.push_back({ WM_KEYDOWN, VK_RETURN });
        keys.push_back({ WM_KEYDOWN, VK_ESCAPE });
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        TypeLater(keys);
        Char(c.pszTyped[0]);
        EXPECT_EQ(pClip->GETAT(0).GETBANK(), c.nBank) << c.pszTyped;
        EXPECT_EQ(pClip->GETAT(0).GETPATCH(), c.nPatch) << c.pszTyped;
    }
}

TEST_F(EventList, ATimeEditResortsTheClipAndTheCursorFollows)
{
    CTRACK* pTrack = AddTrack(0, 8);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    ASSERT_TRUE(Open({ 0 }));
    View()->m_nCursorRow = 1;
    View()->m_nCursorCol = EVCOL_MBT;
    // The note's key is remembered because its index changes with the edit; time and key together
    // show that the same note moved.
    int nKey = pClip->GETAT(1).GETKEY();
    // measure 2 (tick 480 in 4/4 at 120): after the events at 120..480
    char szMbt[32];
    // The text is made by the song's own meter map, so the test doesn't depend on how measures,
    // beats and ticks are written.
    g_pSeq->m_meterMap.TICK2MBTSTR(4 * g_pSeq->m_nTimebase + 10, szMbt, 0);
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const char* p = szMbt + 1; *p; p++) keys.push_back({ WM_CHAR, (WPARAM)*p });
    keys.push_back({ WM_KEYDOWN, VK_RETURN });
    TypeLater(keys);
    Char(szMbt[0]);
    // With a timebase of 120 this is tick 490. The notes lie at multiples of 120, so only the
    // edited one can have this time and the search below finds it without doubt. It ends up
    // between the notes at 480 and 600, at index 4.
    LONG lNew = 4 * g_pSeq->m_nTimebase + 10;
    int nAt = -1;
    for (int i = 0; i < pClip->GETCOUNT(); i++)
        if (pClip->GETAT(i).GETTIME() == lNew) nAt = i;
    ASSERT_GE(nAt, 0) << szMbt;
    EXPECT_EQ(pClip->GETAT(nAt).GETKEY(), nKey);
    for (int i = 1; i < pClip->GETCOUNT(); i++)
        EXPECT_LE(pClip->GETAT(i - 1).GETTIME(), pClip->GETAT(i).GETTIME());
    // The cursor stays with the event and not with row 1, and Now goes along to the event's new
    // time.
    EXPECT_EQ(View()->m_nCursorRow, nAt);
    EXPECT_EQ(g_pSeq->m_lNow, lNew);
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(pClip->GETAT(1).GETTIME(), 120);
    EXPECT_EQ(pClip->GETAT(1).GETKEY(), nKey);
}

// The steps form a chain of counts: 0, insert 1, insert 2, delete 1, undo 2, redo 1. Each check
// relies on all steps before it.
TEST_F(EventList, InsertAndDeleteAreUndoable)
{
    AddTrack(0, 0);
    CTRACK* pTrack;
    g_pSeq->m_tracks.LOOKUP(0, &pTrack);
    g_pSeq->SETNOW(240);
    ASSERT_TRUE(Open({ 0 }));
    Key(VK_INSERT);                 // an empty list: a note at Now
    ASSERT_EQ(View()->Count(), 1);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    // With no event to copy, Insert makes a note from fixed values, key 60 and velocity 100,
    // lasting one quarter note, at Now.
    EXPECT_EQ(pClip->GETAT(0).GETKEY(), 60);
    EXPECT_EQ(pClip->GETAT(0).GETVELOCITY(), 100);
    EXPECT_EQ(pClip->GETAT(0).GETTIME(), 240);
    EXPECT_EQ(pClip->GETAT(0).GETDURATION(), g_pSeq->m_nTimebase);
    View()->m_nCursorRow = 0;
    Key(VK_INSERT);                 // a copy of the cursor's event
    EXPECT_EQ(View()->Count(), 2);
    Key(VK_DELETE);
    EXPECT_EQ(View()->Count(), 1);
    // One undo takes back the delete alone, so both inserts remain and the count is 2, not 1.
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(pClip->GETCOUNT(), 2);
    EXPECT_EQ(View()->Count(), 2) << "the undo's hint rebuilds the list";
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    EXPECT_EQ(View()->Count(), 1);
}

// The hints are sent by hand, without deleting anything from the song. That is why the same tracks
// can be opened again after each close.
TEST_F(EventList, RebuildsOnOtherViewsEditsAndClosesWhenItsTracksGo)
{
    CTRACK* p0 = AddTrack(0, 4);
    AddTrack(1, 4);
    ASSERT_TRUE(Open({ 0 }));
    CEVENT e(EVK_CONTROL, 7, 100);
    e.SETTIME(5);
    // Time 5 lies between the events at 0 and 120, so index 1 keeps the clip in time order. The
    // edit doesn't go through the list, which has to learn of it from the hint and rebuild to 5
    // rows.
    ASSERT_TRUE(InsertEventUndoable(p0->m_streams.GETAT(0), 1, &e, NULL));
    CTestFrame::Pump();
    EXPECT_EQ(View()->Count(), 5);
    NotifyViews(NULL, HINT_TRACKDELETED, 1);    // not one of its tracks
    CTestFrame::Pump();
    EXPECT_TRUE(IsWindow(m_hwnd));
    NotifyViews(NULL, HINT_TRACKDELETED, 0);
    CTestFrame::Pump();
    EXPECT_FALSE(IsWindow(m_hwnd));
    // the last clip of a shown track going closes the view; another clip only rebuilds it
    ASSERT_TRUE(Open({ 1 }));
    CTRACK* p1;
    g_pSeq->m_tracks.LOOKUP(1, &p1);
    // This hint carries the clip itself, where HINT_TRACKDELETED carries a track number. The clip
    // is the one the list took its events from, so nothing would be left to show.
    NotifyViews(NULL, HINT_CLIPREMOVING, (LPARAM)p1->m_streams.GETAT(0));
    CTestFrame::Pump();
    EXPECT_FALSE(IsWindow(m_hwnd));
    ASSERT_TRUE(Open({ 1 }));
    NotifyViews(NULL, HINT_SONGCLOSING, 0);
    CTestFrame::Pump();
    EXPECT_FALSE(IsWindow(m_hwnd));
}

TEST_F(EventList, TheKindDialogChangesTheKindUndoably)
{
    CTRACK* pTrack = AddTrack(0, 2);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    ASSERT_TRUE(Open({ 0 }));
    View()->m_nCursorRow = 0;
    View()->m_nCursorCol = EVCOL_KIND;
    // The driver runs this in place of a user: it selects one button of the group 900 to 913 and
    // presses OK. OK is posted, not sent, so the dialog ends only after the callback has returned.
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        CheckRadioButton(hDlg, 900, 913, 905);
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    } });
    // Enter opens the dialog in this column, where an ordinary letter only beeps.
    Char('\r');
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].sCaption, "Kind of Event");
    EXPECT_EQ(driver.seen[0].nHelpContext, (UINT)HELP_EVENTKIND);
    EXPECT_EQ(pClip->GETAT(0).GETKIND(), EVK_WHEEL);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(pClip->GETAT(0).GETKIND(), EVK_NOTE);
}

// Changing a row to an audio event chooses its wave: the left channel fills
// the row and shows the file's name, a split stereo file's right channel goes
// to the next track.
TEST_F(EventList, TheAudioKindChoosesItsWave)
{
    std::string sDir = TempTestDir("evlist_wave");
    // The engine is pointed at a folder of this test's own, and its hooks are given to the
    // sequencer, before any audio event exists. The old sample rate is kept to be put back at the
    // end.
    ASSERT_TRUE(AUDSETWAVEFILEDIR((sDir + "engine").c_str()));
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    LONG lRate = CAUDTRANSPORT::GETSAMPLERATE();
    ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(44100));
    g_bStereoSplit = TRUE;
    // a stereo wave of 100 frames
    auto u32 = [](DWORD d) { return std::string{ (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; };
    auto u16 = [](WORD w) { return std::string{ (char)w, (char)(w >> 8) }; };
    std::string data;
    // Each frame is one left and one right sample of 16 bits, 4 bytes together, so 100 frames make
    // 400 bytes. The channels have opposite values.
    for (int i = 0; i < 100; i++) data += u16(1000) + u16((WORD)-1000);
    // The RIFF size counts everything after its own 8 bytes: 36 bytes of headers and 400 of data,
    // 436. The format part says PCM, 2 channels, 44100 frames a second, 44100 * 4 bytes a second,
    // 4 bytes a frame and 16 bits a sample.
    std::string wave = "RIFF" + u32(36 + (DWORD)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(44100) +
                       u32(44100 * 4) + u16(4) + u16(16) + "data" + u32((DWORD)data.size()) + data;
    std::string sWave = sDir + "DRUMS.WAV";
    std::ofstream(sWave, std::ios::binary) << wave;

    CTRACK* pTrack = AddTrack(0, 2);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    LONG lTime = pClip->GETAT(0).GETTIME();
    ASSERT_TRUE(Open({ 0 }));
    View()->m_nCursorRow = 0;
    View()->m_nCursorCol = EVCOL_KIND;
    // Two dialogs come one after the other, and the driver's callbacks answer them in that order:
    // first the kind, then the file dialog, where the full path goes into the name field edt1.
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        CheckRadioButton(hDlg, 900, 913, 910);
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    }, [&](HWND hDlg, const SeenDialog&) {
        SetDlgItemText(hDlg, edt1, sWave.c_str());
        PostMessage(hDlg, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    Char('\r');
    CTestFrame::Pump();
    ASSERT_EQ(driver.seen.size(), 2u) << "the kind, then the wave";
    const CEVENT& e = pClip->GETAT(0);
    ASSERT_EQ(e.GETKIND(), EVK_AUDIO);
    ASSERT_TRUE(e.GETAUDEVENT());
    // The length is counted in frames, not bytes or single samples, so the 100 frames written
    // above come back as 100.
    EXPECT_EQ(e.GETAUDEVENT()->GETDURATION(), 100);
    // Both names come from the file name DRUMS.WAV with a number for the channel: 1 for the left
    // one in this row, 2 for the right one on the next track.
    EXPECT_EQ(Cell(0, EVCOL_VALUE1), "Drums1");
    // Only track 0 was added by the test, so track 1 exists here because the right channel was put
    // there. Its one event starts at the same time as the left one, which keeps the pair in step.
    CTRACK* pNext = LookupTrack(1, g_pSeq);
    ASSERT_TRUE(pNext);
    ASSERT_EQ(pNext->m_streams.GETAT(0)->GETCOUNT(), 1);
    const CEVENT& r = pNext->m_streams.GETAT(0)->GETAT(0);
    EXPECT_EQ(r.GETTIME(), lTime);
    EXPECT_STREQ(r.GETAUDEVENT()->GETDESCRIPTION(), "Drums2");
    EXPECT_EQ(g_pSeq->m_nClockSource, 3);
    // the song's audio goes while the engine's hooks are still in
    ClearUndoHistory();
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
    m_hwnd = NULL;
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = CSEQ::CREATE();
    SEQSETAUDIOHOOKS(NULL);
    CAUDTRANSPORT::SETSAMPLERATE(lRate);
    AUDSETWAVEFILEDIR(NULL);
}

// A chord row's value cell opens Chord Properties: a new name and time are one
// undoable step, the clip stays in time order; a typed key only beeps.
TEST_F(EventList, AChordCellOpensChordPropertiesUndoably)
{
    std::string sDir = TempTestDir("evlist_chords");
    // The chord library is moved to a file in the test's own folder, so the user's chords are
    // neither read nor changed; NULL at the end takes it away again.
    ResetChordLibrary((sDir + "CHORDS.LIW").c_str());
    LONG lBeat = g_pSeq->m_nTimebase;
    CTRACK* pTrack = AddTrack(0, 3, lBeat);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    CEVENT chord(EVK_CHORD, "C");
    chord.SETTIME(0);
    // The chord goes in at index 0 before the list opens, so no hint is needed and row 0 is the
    // chord.
    pClip->INSERTAT(0, chord);
    ASSERT_TRUE(Open({ 0 }));
    View()->m_nCursorRow = 0;
    View()->m_nCursorCol = EVCOL_VALUE1;
    EXPECT_EQ(Cell(0, EVCOL_VALUE1), "C");
    // This driver is there for the failing case: if a dialog did open, it would be cancelled and
    // counted instead of waiting for a user.
    CModalDriver none({ CModalDriver::Press(IDCANCEL) });
    Char('x');
    EXPECT_EQ(0u, none.seen.size()) << "a typed key opens nothing";
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        SetDlgItemText(hDlg, 1032, "Am7");
        // Measures and beats count from 1, so 1:2:000 is one beat after the start, tick lBeat.
        SetDlgItemText(hDlg, 32535, "1:2:000");
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    } });
    Char('\r');
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].sCaption, "Chord Properties");
    ASSERT_EQ(4, pClip->GETCOUNT());
    // a beat later now, after the note there
    EXPECT_EQ(EVK_NOTE, pClip->GETAT(0).GETKIND());
    // The chord is found by its kind, since the test only requires it to be behind the first note
    // and the clip to be in time order, not a certain index.
    int iChord = -1;
    for (int i = 0; i < pClip->GETCOUNT(); i++)
        if (pClip->GETAT(i).GETKIND() == EVK_CHORD) iChord = i;
    ASSERT_GE(iChord, 0);
    EXPECT_STREQ("Am7", pClip->GETAT(iChord).GETTEXT());
    EXPECT_EQ(lBeat, pClip->GETAT(iChord).GETTIME());
    for (int i = 1; i < pClip->GETCOUNT(); i++)
        EXPECT_LE(pClip->GETAT(i - 1).GETTIME(), pClip->GETAT(i).GETTIME());
    // A single undo brings back the name, the time and the place at index 0 together, which is
    // what makes the dialog one step.
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(EVK_CHORD, pClip->GETAT(0).GETKIND());
    EXPECT_STREQ("C", pClip->GETAT(0).GETTEXT());
    EXPECT_EQ(0, pClip->GETAT(0).GETTIME());
    // a name alone changes in place
    View()->m_nCursorRow = 0;
    CModalDriver name({ [](HWND hDlg, const SeenDialog&) {
        SetDlgItemText(hDlg, 1032, "G");
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    } });
    Char('\r');
    EXPECT_STREQ("G", pClip->GETAT(0).GETTEXT());
    ASSERT_TRUE(UndoLast());
    EXPECT_STREQ("C", pClip->GETAT(0).GETTEXT());
    ResetChordLibrary(NULL);
}

TEST_F(EventList, ThePatchDialogKeepsWhatItIsNotToldToChange)
{
    CTRACK* pTrack = AddTrack(0, 0);
    // A bank missing from the dialog's list is the hard case: if the dialog fell back to another
    // entry, OK alone would change the event.
    CEVENT e(EVK_PATCH, 0, 17);     // bank 0, which the instrument may not list
    {
        std::string sBank;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            char sz[64];
            GetDlgItemText(hDlg, IDC_PATCH_BANK, sz, sizeof sz);
            sBank = sz;
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        ASSERT_TRUE(PatchChangeDialog(m_frame->hwnd(), 0, &e));
        EXPECT_EQ(driver.seen[0].sCaption, "Bank/Patch Change");
        EXPECT_EQ(driver.seen[0].nHelpContext, (UINT)HELP_PATCHCHANGE);
        // Only the first character is compared, so the field may show more than the bare bank
        // number.
        EXPECT_EQ(sBank.substr(0, 1), "0") << sBank;
    }
    EXPECT_EQ(e.GETBANK(), 0) << "opening and pressing OK changes nothing";
    EXPECT_EQ(e.GETPATCH(), 17);
    // letters typed as a bank turn into the one word for no bank
    {
        std::string sBank;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            HWND hwndBank = GetDlgItem(hDlg, IDC_PATCH_BANK);
            SetWindowText(hwndBank, "abc");
            // A program that sets the text has to tell the dialog itself: this is the notice a
            // combo box sends when the user types, and the dialog corrects the text in response.
            // The text is read back after it for that reason.
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_PATCH_BANK, CBN_EDITCHANGE), (LPARAM)hwndBank);
            char sz[64];
            GetWindowText(hwndBank, sz, sizeof sz);
            sBank = sz;
            PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        } });
        EXPECT_FALSE(PatchChangeDialog(m_frame->hwnd(), 0, &e));
        EXPECT_EQ(sBank, "---");
    }
    // no track: no dialog
    CModalDriver none({ CModalDriver::Press(IDCANCEL) });
    // Track 9 doesn't exist in this song. The function must return FALSE before it shows anything,
    // and the driver's empty record proves that it did.
    EXPECT_FALSE(PatchChangeDialog(m_frame->hwnd(), 9, &e));
    EXPECT_TRUE(none.seen.empty());
    int nTrack = 256;
    EXPECT_FALSE(PickTrackDialog(&nTrack));
    (void)pTrack;
}

// ---- printing through the run's queue

TEST_F(EventList, PrintsAllItsEventsOverPagesThroughTheQueue)
{
    // Without the run's own queue the test is skipped, so it can't send pages to a real printer.
    if (QueueDir().empty())
        GTEST_SKIP() << "no print queue: run through ctest, which starts one";
    g_pSeq->SETINFO(SEQINFO_TITLE, "List Song");
    AddTrack(0, 150);
    ASSERT_TRUE(Open({ 0 }));
    // With wParam 0 the list only says whether it can print; 1 below prints and 2, in the preview
    // test, shows the preview.
    EXPECT_TRUE(SendMessage(m_hwnd, WMU_PRINT, 0, 0));
    // the page procedure's own layout: pages until the events run out
    char szName[256];
    DWORD cch = sizeof szName;
    ASSERT_TRUE(GetDefaultPrinter(szName, &cch));
    HDC hdc = CreateDC("WINSPOOL", szName, NULL, NULL);
    ASSERT_TRUE(hdc);
    // The layout is worked out for the same default printer that the job goes to, so the page
    // count found here can be compared with the job's.
    PRINTINFO pi;
    GetPrintInfo(hdc, &pi);
    SetEventListPrintWindow(m_hwnd);
    ASSERT_TRUE(EventListPrintPage(PP_BEGIN, 0, NULL, &pi));
    int nPages = 0;
    while (nPages < 50 && EventListPrintPage(PP_PREPAREPAGE, nPages + 1, NULL, &pi)) nPages++;
    EventListPrintPage(PP_END, 0, NULL, &pi);
    DeleteDC(hdc);
    EXPECT_GE(nPages, 2) << "150 rows of 10 points do not fit one page";
    EXPECT_LT(nPages, 10);
    // The files already in the queue are noted just before printing, so the new job can be told
    // from older ones.
    auto before = JobFiles();
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_TRUE(SendMessage(m_hwnd, WMU_PRINT, 1, 0));
    }
    std::string sJob = WaitForNewJob(before);
    ASSERT_FALSE(sJob.empty()) << "no job reached the queue";
    std::ifstream f(sJob, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    // The job is PostScript, where each page starts with a %%Page: comment. The colon and space
    // keep the %%Pages: total from being counted too.
    EXPECT_EQ(CountOf(ss.str(), "%%Page: "), nPages);
    EXPECT_TRUE(IsWindow(m_hwnd));
    // an empty list prints no page
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
    AddTrack(1, 0);
    ASSERT_TRUE(Open({ 1 }));
    hdc = CreateDC("WINSPOOL", szName, NULL, NULL);
    GetPrintInfo(hdc, &pi);
    SetEventListPrintWindow(m_hwnd);
    // Beginning succeeds even for an empty list. It is the first page that is refused, and the run
    // is still ended properly.
    ASSERT_TRUE(EventListPrintPage(PP_BEGIN, 0, NULL, &pi));
    EXPECT_FALSE(EventListPrintPage(PP_PREPAREPAGE, 1, NULL, &pi));
    EventListPrintPage(PP_END, 0, NULL, &pi);
    DeleteDC(hdc);
}

// ---- a loaded song, as a musician sees it

std::string DataFile(const char* pszName)
{
    // The folder comes from the environment, or else is relative to the source root, which then
    // has to be the current directory.
    const char* psz = getenv("MOLV_TEST_DATA");
    return std::string(psz ? psz : "tests/songviews/eventlist/data") + "/" + pszName;
}

TEST_F(EventList, ALoadedSongShowsItsEventsInColumns)
{
    {
        // The driver presses OK on a dialog that opening the file may bring up, and is gone before
        // the list is opened.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        ASSERT_TRUE(OpenSong(DataFile("SONG16.MID").c_str()));
    }
    CTestFrame::Pump();
    std::vector<int> tracks;
    // Track numbers can have gaps, so the numbers from 0 to 255 are tried until three tracks are
    // found. The list is opened on the numbers found, in rising order.
    for (int n = 0; n < 256 && tracks.size() < 3; n++) {
        CTRACK* p;
        if (g_pSeq->m_tracks.LOOKUP(n, &p)) tracks.push_back(n);
    }
    ASSERT_FALSE(tracks.empty());
    g_pSeq->SETNOW(0);
    ASSERT_TRUE(Open(tracks, 30));
    ASSERT_GT(View()->Count(), 0);
    // Neighbouring rows can come from different tracks and clips, so each row is resolved to its
    // clip and index before the times are compared. Equal times are allowed.
    for (int i = 1; i < View()->Count(); i++) {
        CSTREAM* pa; int ia; CSTREAM* pb; int ib;
        ASSERT_TRUE(View()->EventAt(i - 1, &pa, &ia));
        ASSERT_TRUE(View()->EventAt(i, &pb, &ib));
        ASSERT_LE(pa->GETAT(ia).GETTIME(), pb->GETAT(ib).GETTIME()) << "merged by time at " << i;
    }
    // The window is painted at once, since a merely invalidated one could still show old content
    // in the screenshot.
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    CTestFrame::Pump();
    SaveScreenshot("eventlist-song16");
    // the header and the first rows carry ink; the kind of the first row is a known name
    EXPECT_FALSE(Cell(0, EVCOL_KIND).empty());
    // The column shows track numbers from 1, while the song counts them from 0.
    EXPECT_EQ(atoi(Cell(0, EVCOL_TRACK).c_str()), tracks[0] + 1);
}

} // namespace

namespace {

TEST_F(EventList, ACtrlClickSoundsUntilTheButtonRisesWithoutWaitingInside)
{
    AddTrack(0, 4);
    ASSERT_TRUE(Open({ 0 }));
    // Column 50 is the first value column, and two lines down, past the header and row 0, is row
    // 1.
    int x = 50 * g_cxChar, y = 2 * g_cyLine + 2;
    // the press returns at once; the capture brings the release back
    SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(x, y));
    EXPECT_EQ(GetCapture(), m_hwnd);
    EXPECT_EQ(View()->m_nCursorRow, 1);
    SendMessage(m_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    // a value drag: up a few pixels steps the velocity
    CTRACK* p;
    g_pSeq->m_tracks.LOOKUP(0, &p);
    int nVel = p->m_streams.GETAT(0)->GETAT(1).GETVELOCITY();
    int xVel = 61 * g_cxChar;
    SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xVel, y));
    // The first move of a drag only sets the point to measure from. After it, y + 5 to y + 2 and y
    // + 2 to y are two moves up, and each adds one, whether by three pixels or two: nVel + 2 in
    // all.
    SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xVel, y + 5));
    SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xVel, y + 2));
    SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xVel, y));
    SendMessage(m_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(xVel, y));
    EXPECT_EQ(p->m_streams.GETAT(0)->GETAT(1).GETVELOCITY(), nVel + 2);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    RECT rcClip;
    GetClipCursor(&rcClip);
    EXPECT_GT(rcClip.right - rcClip.left, 73 * g_cxChar) << "the pointer is free again";
    // Shift-click from the cursor selects the range; to the end row it beeps and keeps it
    View()->m_nCursorRow = 0;
    // Three lines down is row 2, so the range from the cursor is rows 0 to 2 and event 3 stays
    // unselected. Five lines down, used next, is row 4, the end row after four events.
    SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(xVel, 3 * g_cyLine + 2));
    SendMessage(m_hwnd, WM_LBUTTONUP, 0, 0);
    CSTREAM* pClip = p->m_streams.GETAT(0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(View()->m_sel.IsEventSelected(pClip, i, 0, nullptr, nullptr), i <= 2) << i;
    SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(xVel, 5 * g_cyLine + 2));
    SendMessage(m_hwnd, WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(View()->m_sel.IsEventSelected(pClip, 2, 0, nullptr, nullptr));
    // Ctrl+Enter toggles the cursor's event
    View()->m_nCursorRow = 3;
    // Ctrl+Enter reaches a window as the character 10, where plain Enter is 13.
    Char('\n');
    EXPECT_TRUE(View()->m_sel.IsEventSelected(pClip, 3, 0, nullptr, nullptr));
    // The list answers with the address of its own selection, so other code works on the live
    // object and not on a copy.
    EXPECT_EQ((CSelection*)SendMessage(m_hwnd, WMU_GETSELECTION, 0, 0), (CSelection*)&View()->m_sel);
}

TEST_F(EventList, InsertBankPatchAtNowZeroChangesTheTrackAndElsewhereInsertsAnEvent)
{
    CTRACK* pTrack = AddTrack(0, 3);
    pTrack->SETBANK(-1);
    pTrack->SETPATCH(0);
    auto choosePatch = [](int nPatch) {
        // The number is captured by value because the returned callback runs after choosePatch has
        // ended. Selecting by message sends the dialog no notice, so the choice has to be read
        // from the list when OK is pressed.
        return [nPatch](HWND hDlg, const SeenDialog&) {
            SendDlgItemMessage(hDlg, IDC_PATCH_LIST, LB_SETCURSEL, nPatch, 0);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        };
    };
    g_pSeq->SETNOW(0);
    {
        CModalDriver driver({ choosePatch(24) });
        InsertPatchChange();
    }
    // At Now 0 the choice becomes the track's own starting patch, and the clip keeps its 3 events.
    EXPECT_EQ(pTrack->m_nPatch, 24);
    EXPECT_EQ(pTrack->m_streams.GETAT(0)->GETCOUNT(), 3);
    ASSERT_TRUE(UndoLast());
    // The track is looked up again after the undo, so the check reads whatever object the song now
    // holds under number 0.
    g_pSeq->m_tracks.LOOKUP(0, &pTrack);
    EXPECT_EQ(pTrack->m_nPatch, 0);
    // Now past the clip's events: into the nearest clip, at the first event at or after Now
    g_pSeq->SETNOW(130);
    {
        CModalDriver driver({ choosePatch(40) });
        InsertPatchChange();
    }
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    ASSERT_EQ(pClip->GETCOUNT(), 4);
    EXPECT_EQ(pClip->GETAT(2).GETKIND(), EVK_PATCH);
    EXPECT_EQ(pClip->GETAT(2).GETPATCH(), 40);
    EXPECT_EQ(pClip->GETAT(2).GETTIME(), 130);
    // Cancel changes nothing
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        InsertPatchChange();
    }
    EXPECT_EQ(pClip->GETCOUNT(), 4);
}

} // namespace

namespace {

TEST_F(EventList, TheCursorFollowsNowOnAndOffThePage)
{
    AddTrack(0, 60);
    ASSERT_TRUE(Open({ 0 }, 10));
    g_pSeq->SETNOW(5 * 120);
    // SETNOW alone tells the views nothing; they notice the new Now when this hint arrives.
    NotifyViews(NULL, HINT_IDLE, 0);           // the idle hint brings the new Now
    CTestFrame::Pump();
    EXPECT_EQ(View()->m_nCursorRow, 5);
    EXPECT_EQ(View()->m_nTopRow, 0) << "on the page: only the cursor moves";
    // Tick 4799 is one short of event 40 at 4800, so row 40 is the first at or after Now. It lies
    // outside the page of rows 0 to 9, and the page is then turned so that this row comes first.
    g_pSeq->SETNOW(40 * 120 - 1);
    NotifyViews(NULL, HINT_IDLE, 0);
    CTestFrame::Pump();
    EXPECT_EQ(View()->m_nCursorRow, 40);
    EXPECT_EQ(View()->m_nTopRow, 40);
    // Track sets handed to new views: the cursor's track, or every track
    CLockPtrSet one, all;
    // wParam chooses between the cursor's track and all tracks, and the set to fill is passed in
    // lParam. With a single track shown, both sets have one entry.
    SendMessage(m_hwnd, WMU_GETTRACKSET, 0, (LPARAM)&one);
    SendMessage(m_hwnd, WMU_GETTRACKSET, 1, (LPARAM)&all);
    EXPECT_EQ(one.GetCount(), 1);
    EXPECT_EQ(all.GetCount(), 1);
    EXPECT_EQ(SendMessage(m_hwnd, WMU_GETVIEWCOMMAND, 0, 0), 552);
    EXPECT_TRUE(SendMessage(m_hwnd, WMU_ISVIEWKIND, 1, 0));
    EXPECT_FALSE(SendMessage(m_hwnd, WMU_ISVIEWKIND, 2, 0));
}

} // namespace

namespace {

TEST_F(EventList, ViewEventListOpensOverTheTrackViewsTracks)
{
    WNDCLASS wc;
    // Window classes stay registered for the life of the process, and registering a name twice
    // fails, so this is done only when the class is missing.
    if (!GetClassInfo(GetModuleHandle(NULL), "TV.1", &wc)) {      // another test may have made them
        RegisterChkBitClass(GetModuleHandle(NULL));
        ASSERT_TRUE(RegisterTrackViewClasses(GetModuleHandle(NULL)));
    }
    AddTrack(0, 6);
    ASSERT_TRUE(OpenTrackView());
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)g_hwndTrackView, 0);
    // The new list takes its tracks from the active view. The activation message is backed by
    // setting the global directly, so the track view counts as active whatever the frame did with
    // the message.
    g_hwndActiveView = g_hwndTrackView;
    CTestFrame::Pump();
    ASSERT_TRUE(OpenEventListView(FALSE));
    // The opened list becomes the active MDI child, and that is how the test gets hold of it.
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    CEventListView* pView = EventListFromHwnd(hwnd);
    ASSERT_TRUE(pView);
    m_hwnd = hwnd;
    EXPECT_EQ(pView->Count(), 6);
    char sz[128];
    GetWindowText(hwnd, sz, sizeof sz);
    EXPECT_NE(strstr(sz, "Event"), nullptr) << sz;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)g_hwndTrackView, 0);
    CTestFrame::Pump();
}

} // namespace

namespace {

// The timer procedure has no parameter for data of the test's own, so it shares these two with the
// test, which resets them before each preview.
int s_nPreviewTicks;
BOOL s_bPreviewSeen;

void CALLBACK PreviewTick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND hwnd = GetPreviewWindow();
    if (!hwnd) return;
    // Ticks count only while a preview is open. The third one, 200 ms apart from the last, paints
    // the page and takes the picture, which leaves the window time to appear. Close is posted on
    // that tick and each later one, so a request that had no effect is repeated.
    if (++s_nPreviewTicks == 3) {
        s_bPreviewSeen = TRUE;
        UpdateWindow(GetDlgItem(hwnd, IDC_PREVIEW_PAGE));
        SaveScreenshot("eventlist-preview");
    }
    if (s_nPreviewTicks >= 3)
        PostMessage(hwnd, WM_COMMAND, IDC_PREVIEW_CLOSE, 0);
}

TEST_F(EventList, PreviewsItsPagesAndClosesBackToTheList)
{
    if (QueueDir().empty())
        GTEST_SKIP() << "no print queue: run through ctest, which starts one";
    EnsurePreviewClasses();
    g_pSeq->SETINFO(SEQINFO_TITLE, "Preview Song");
    CTRACK* p = AddTrack(0, 40);
    CEVENT text(EVK_TEXT, "Chorus");
    text.SETTIME(130);
    // Time 130 lies between event 1 at 120 and event 2 at 240, hence index 2.
    p->m_streams.GETAT(0)->INSERTAT(2, text);
    ASSERT_TRUE(Open({ 0 }));
    s_nPreviewTicks = 0;
    s_bPreviewSeen = FALSE;
    // The timer has to run before the preview is asked for, because the call returns only once the
    // preview is closed, and the timer is what closes it. A timer without a window gets its number
    // from the system, which is why the result is kept for KillTimer.
    UINT_PTR id = SetTimer(NULL, 0, 200, PreviewTick);
    EXPECT_TRUE(SendMessage(m_hwnd, WMU_PRINT, 2, 0));
    KillTimer(NULL, id);
    EXPECT_TRUE(s_bPreviewSeen);
    EXPECT_EQ(GetPreviewWindow(), (HWND)NULL);
    EXPECT_TRUE(IsWindow(m_hwnd));
    EXPECT_FALSE(SendMessage(m_hwnd, WMU_PRINT, 3, 0));
}

} // namespace

namespace {

using EventListTracks = EventListTest;

// The list keeps the tracks it shows, whatever their numbers become: an edit to
// its track after an Insert Track reaches it, and a Delete Track of that track
// closes it.
TEST_F(EventListTracks, FollowsItsTrackThroughInsertAndDeleteTrack)
{
    WNDCLASS wc;
    if (!GetClassInfo(GetModuleHandle(NULL), "TV.1", &wc)) {      // another test may have made them
        RegisterChkBitClass(GetModuleHandle(NULL));
        ASSERT_TRUE(RegisterTrackViewClasses(GetModuleHandle(NULL)));
    }
    AddTrack(0, 2);
    // The numbers 0 and 2 leave a gap at 1. The test holds on to the track by its pointer, as its
    // number goes from 2 to 3, back to 2, to 3 and again to 2.
    CTRACK* pMine = AddTrack(2, 4);
    ASSERT_TRUE(OpenTrackView());
    ASSERT_TRUE(Open({ 2 }));
    // Insert Track at track 1: the list's track becomes track 4
    SetTrackViewCurrentTrack(g_pTrackView, 1);
    // The track inserted at 1 pushes the list's track from 2 to 3. The caption counts from 1 and
    // must therefore say 4.
    SendMessage(g_hwndTrackView, WM_COMMAND, IDM_TV_INSERTTRACK, 0);
    CTestFrame::Pump();
    ASSERT_EQ(pMine->m_nNumber, 3);
    char sz[128];
    GetWindowText(m_hwnd, sz, sizeof sz);
    EXPECT_NE(strstr(sz, "4"), nullptr) << "the caption names the new number: " << sz;
    CEVENT e(EVK_CONTROL, 7, 100);
    e.SETTIME(5);
    ASSERT_TRUE(InsertEventUndoable(pMine->m_streams.GETAT(0), 1, &e, NULL));
    CTestFrame::Pump();
    EXPECT_EQ(View()->Count(), 5) << "an edit of its own track reaches it";
    // an edit of the track that now has the old number changes nothing here
    CTRACK* pFirst = nullptr;
    g_pSeq->m_tracks.LOOKUP(0, &pFirst);
    ASSERT_TRUE(pFirst);
    ASSERT_TRUE(InsertEventUndoable(pFirst->m_streams.GETAT(0), 1, &e, NULL));
    CTestFrame::Pump();
    EXPECT_EQ(View()->Count(), 5);
    // Undo of the insert: its track is number 2 again, and still followed
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    ASSERT_EQ(pMine->m_nNumber, 2);
    EXPECT_EQ(View()->Count(), 4);
    // Only the Insert Track is redone. That makes the list's track number 3 again and puts a track
    // at 1, which the next step deletes.
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    // Delete Track of a track before it: the list stays, over its track, now track 2
    SetTrackViewCurrentTrack(g_pTrackView, 1);
    SendMessage(g_hwndTrackView, WM_COMMAND, IDM_TV_DELETETRACK, 0);
    CTestFrame::Pump();
    ASSERT_EQ(pMine->m_nNumber, 2);
    ASSERT_TRUE(IsWindow(m_hwnd));
    // Delete Track of its own track closes it
    SetTrackViewCurrentTrack(g_pTrackView, 2);
    SendMessage(g_hwndTrackView, WM_COMMAND, IDM_TV_DELETETRACK, 0);
    CTestFrame::Pump();
    EXPECT_FALSE(IsWindow(m_hwnd)) << "no list over a deleted track";
    m_hwnd = NULL;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)g_hwndTrackView, 0);
    CTestFrame::Pump();
}

} // namespace

namespace {

// What the timer procedure saw of the edit, for the test to check afterwards: its rectangle in its
// parent's coordinates, its parent, and the number of tries.
RECT s_rcEditSeen;
HWND s_hwndEditParent;
int s_nTicks;

// the in-place edit's place in the list, then Enter (bounded tries)
void CALLBACK SeeEditAndEnter(HWND, UINT, UINT_PTR id, DWORD)
{
    char sz[64] = "";
    HWND hwnd = GetFocus();
    GetClassName(hwnd, sz, sizeof sz);
    // At 5 ms a tick the search gives up after about two seconds, so a missing edit can't leave
    // the timer running. Until then, a tick that finds the focus elsewhere just waits for the
    // next.
    if (++s_nTicks > 400) { KillTimer(NULL, id); return; }
    if (lstrcmpi(sz, "Edit")) return;
    // The timer is stopped before anything is recorded, so that later ticks can't press Enter
    // again or overwrite the rectangle.
    KillTimer(NULL, id);
    GetWindowRect(hwnd, &s_rcEditSeen);
    s_hwndEditParent = GetParent(hwnd);
    // The two corners of the rectangle are converted as two points, from the screen to the parent,
    // so they can be compared with the header line and the grid.
    MapWindowPoints(NULL, s_hwndEditParent, (POINT*)&s_rcEditSeen, 2);
    PostMessage(hwnd, WM_KEYDOWN, VK_RETURN, 0);
}

using EventListEdits = EventListTest;

// Typing into the cursor's cell after the scroll bar took its row off the page
// brings the row back first: the edit opens where it can be seen.
TEST_F(EventListEdits, TypingIntoARowScrolledOffThePageShowsItFirst)
{
    CTRACK* pTrack = AddTrack(0, 60);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    ASSERT_TRUE(Open({ 0 }, 10));
    static const struct { const char* pszCase; int nRow, nScroll; UINT nCode; } s_a[] = {
        { "the row above the page", 2, 3, SB_PAGEDOWN },
        { "the row below the page", 50, 2, SB_PAGEUP },
    };
    for (const auto& c : s_a) {
        // The row starts on the page in both cases: row 2 under top 0, row 50 under top 45. Three
        // pages down then leave row 2 above the page, and two pages up from 45 leave row 50 below
        // it.
        View()->m_nTopRow = c.nRow < 10 ? 0 : c.nRow - 5;
        View()->m_nCursorRow = c.nRow;
        View()->m_nCursorCol = EVCOL_VALUE2;
        InvalidateRect(m_hwnd, NULL, TRUE);
        for (int i = 0; i < c.nScroll; i++)
            SendMessage(m_hwnd, WM_VSCROLL, c.nCode, (LPARAM)View()->m_hwndVBar);
        int nTop = View()->m_nTopRow;
        // Without this the test could pass for the wrong reason: an edit in a row that was still
        // in sight proves nothing.
        ASSERT_TRUE(c.nRow < nTop || c.nRow >= nTop + 10) << c.pszCase << ": off the page, top " << nTop;
        ASSERT_EQ(View()->m_nCursorRow, c.nRow) << c.pszCase;
        // The record of the case before is wiped, or an edit that never opened could pass on the
        // old rectangle and parent.
        SetRectEmpty(&s_rcEditSeen);
        s_hwndEditParent = NULL;
        s_nTicks = 0;
        SetTimer(NULL, 0, 5, SeeEditAndEnter);
        Char('9');
        CTestFrame::Pump();
        RECT rcGrid = EventListGridRect(m_hwnd);
        EXPECT_EQ(s_hwndEditParent, m_hwnd) << c.pszCase;
        EXPECT_GE(s_rcEditSeen.top, g_cyLine) << c.pszCase << ": the edit below the header";
        EXPECT_LE(s_rcEditSeen.bottom, rcGrid.bottom) << c.pszCase << ": and above the page's end";
        EXPECT_TRUE(c.nRow >= View()->m_nTopRow && c.nRow < View()->m_nTopRow + 10) << c.pszCase;
        EXPECT_EQ(pClip->GETAT(c.nRow).GETVELOCITY(), 9) << c.pszCase;
    }
}

} // namespace

namespace {

using EventListMouse = EventListTest;

// the note-ons and note-offs sent to the ports since the capture was cleared
std::pair<int, int> NotesSent()
{
    int nOn = 0, nOff = 0;
    for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
        SEQCAPTURED cap;
        SEQGETCAPTURED(i, &cap);
        // Only messages with status 0x90 are counted, on whatever channel. In MIDI a note-on with
        // velocity 0 ends a note, so the velocity in the third byte decides: 0x00643C90 is key 60
        // at velocity 100 and counts as on, 0x00003C90 counts as off. Messages with status 0x80
        // are passed over.
        if ((cap.dwMsg & 0xF0) != 0x90) continue;
        if ((cap.dwMsg >> 16) & 0x7F) nOn++; else nOff++;
    }
    return { nOn, nOff };
}

// However a gesture loses the mouse, the pointer goes free and a Ctrl-click's
// note stops.
TEST_F(EventListMouse, ALostCaptureFreesThePointerAndStopsTheAudition)
{
    AddTrack(0, 4);
    ASSERT_TRUE(Open({ 0 }));
    // The cursor's confinement belongs to the whole desktop and is dropped when the foreground
    // window changes, so the frame comes to the front before it is measured.
    SetForegroundWindow(m_frame->hwnd());
    int y = 2 * g_cyLine + 2;
    static const struct { const char* pszCase; int x; WPARAM keys; BOOL bAudition; UINT msgEnd; } s_a[] = {
        { "value drag, capture taken", 61, MK_LBUTTON, FALSE, WM_CAPTURECHANGED },
        { "value drag, cancelled", 61, MK_LBUTTON, FALSE, WM_CANCELMODE },
        { "audition, capture taken", 50, MK_LBUTTON | MK_CONTROL, TRUE, WM_CAPTURECHANGED },
        { "audition, cancelled", 50, MK_LBUTTON | MK_CONTROL, TRUE, WM_CANCELMODE },
    };
    // This records the MIDI messages sent and has nothing to do with the mouse capture the test is
    // about. It is emptied for each case, so the note counts are that case's own.
    SEQSETCAPTURE(TRUE);
    for (const auto& c : s_a) {
        SEQCLEARCAPTURE();
        SendMessage(m_hwnd, WM_LBUTTONDOWN, c.keys, MAKELPARAM(c.x * g_cxChar, y));
        ASSERT_EQ(GetCapture(), m_hwnd) << c.pszCase;
        if (!c.bAudition) {
            RECT rc;
            GetClipCursor(&rc);
            EXPECT_LT(rc.right - rc.left, 20 * g_cxChar) << c.pszCase << ": confined to the cell";
        } else {
            EXPECT_EQ(NotesSent().first, 1) << c.pszCase << ": the note sounds";
        }
        // Taking the capture for the frame makes Windows send WM_CAPTURECHANGED to the list, as in
        // real use. WM_CANCELMODE leads to no other window and is sent directly.
        if (c.msgEnd == WM_CAPTURECHANGED)
            SetCapture(m_frame->hwnd());        // another window takes the mouse
        else
            SendMessage(m_hwnd, WM_CANCELMODE, 0, 0);
        CTestFrame::Pump();
        // In the first way of ending, the frame now holds the mouse. It is let go so that the next
        // case starts with no capture.
        ReleaseCapture();
        RECT rc;
        GetClipCursor(&rc);
        EXPECT_GE(rc.right - rc.left, GetSystemMetrics(SM_CXSCREEN)) << c.pszCase << ": the pointer is free";
        // One on and one off: the note stopped, and it was not stopped twice.
        if (c.bAudition)
            EXPECT_EQ(NotesSent(), std::make_pair(1, 1)) << c.pszCase << ": the note stopped";
        // a move after it changes nothing: the gesture is over
        CTRACK* p;
        g_pSeq->m_tracks.LOOKUP(0, &p);
        int nVel = p->m_streams.GETAT(0)->GETAT(1).GETVELOCITY();
        // The button still counts as held in this message, so only the list's own memory of the
        // gesture can tell it that the drag is over.
        SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(61 * g_cxChar, y - 4));
        EXPECT_EQ(p->m_streams.GETAT(0)->GETAT(1).GETVELOCITY(), nVel) << c.pszCase;
    }
    SEQSETCAPTURE(FALSE);
    // In no case did a value change, and a broken-off drag must not leave an empty step in the
    // history.
    EXPECT_EQ(GetUndoCount(), 0);
}

// A value drag is one undo step however far it goes; Undo gives back the value
// from before the drag, Redo the value at its end.
TEST_F(EventListMouse, AValueDragIsOneUndoStep)
{
    CTRACK* pTrack = AddTrack(0, 4);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    ASSERT_TRUE(Open({ 0 }));
    SetForegroundWindow(m_frame->hwnd());
    int y = 2 * g_cyLine + 2, x = 61 * g_cxChar;
    int nVel = pClip->GETAT(1).GETVELOCITY();
    SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // This first move sets the starting point 8 pixels down and changes nothing. The six moves
    // after it go up 2 pixels each, to y - 4 at the last, and each adds one: nVel + 6.
    SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 8));
    for (int i = 1; i <= 6; i++)
        SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 8 - 2 * i));
    SendMessage(m_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    int nEnd = pClip->GETAT(1).GETVELOCITY();
    EXPECT_EQ(nEnd, nVel + 6);
    EXPECT_EQ(GetUndoCount(), 1) << "one step for the drag";
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(pClip->GETAT(1).GETVELOCITY(), nVel);
    EXPECT_FALSE(CanUndoNow());
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(pClip->GETAT(1).GETVELOCITY(), nEnd);
    // a second drag is a step of its own
    SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // Again the first move only sets the starting point, here at y itself. The two moves down to y
    // + 2 and y + 4 take off one each, giving nEnd - 2.
    SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 2));
    SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 4));
    SendMessage(m_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(pClip->GETAT(1).GETVELOCITY(), nEnd - 2);
    EXPECT_EQ(GetUndoCount(), 2);
    // Undoing the second drag stops at the value the first one ended with, so the two were not
    // joined into one step although they changed the same cell.
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(pClip->GETAT(1).GETVELOCITY(), nEnd);
}

// This stands in for the keyboard state: like GetKeyState it sets the high bit for a key that is
// down, and only Shift is. Messages sent to the window don't change the real keyboard state.
SHORT WINAPI ShiftDown(int vk) { return vk == VK_SHIFT ? (SHORT)0x8000 : 0; }

// Shift with End, PgDn or Home selects from the cursor's event to the last or
// first one, the end row holding none.
TEST_F(EventListMouse, ShiftEndAndShiftHomeSelectUpToTheLastAndFirstEvent)
{
    CTRACK* pTrack = AddTrack(0, 30);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    ASSERT_TRUE(Open({ 0 }, 10));
    // The list asks for key states through this pointer. It is global, so the old value is
    // restored at the end, or later tests would see Shift held.
    auto old = g_pfnEventListKeyState;
    g_pfnEventListKeyState = ShiftDown;
    // With 30 events the end row is 30. End and PgDn put the cursor there, yet the selection stops
    // at event 29; Home from there starts at 29 in the same way. From row 25 with top 20, a page
    // down passes the last top row, 31 - 10 = 21, and so goes to the end row.
    static const struct { const char* pszCase; int nFrom; UINT vk; int nFirst, nLast; } s_a[] = {
        { "Shift+End", 5, VK_END, 5, 29 },
        { "Shift+Home from the end row", 30, VK_HOME, 0, 29 },
        { "Shift+PgDn onto the end row", 25, VK_NEXT, 25, 29 },
    };
    for (const auto& c : s_a) {
        // The selection is cleared for each case, because events left over from the one before
        // would be taken for part of the new range.
        View()->m_sel.SelectNone();
        View()->m_nTopRow = std::max(0, c.nFrom - 5);
        View()->m_nCursorRow = c.nFrom;
        Key(c.vk);
        for (int i = 0; i < 30; i++)
            EXPECT_EQ(View()->m_sel.IsEventSelected(pClip, i, 0, nullptr, nullptr) != 0,
                      i >= c.nFirst && i <= c.nLast) << c.pszCase << ", event " << i;
    }
    g_pfnEventListKeyState = old;
}

} // namespace
