// The track sheet: its stored columns, the cell cursor, the cell edits with
// their hints, the number column's selection and the mouse drags.
#include "trackviewtest.h"
#include "shell/helpers/helpers.h"
#include "support/modaldriver.h"
#include "support/testviews.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/clipselection.h"
#include "core/timeselection.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/viewproto.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "res_trackview.h"

namespace {

using TrackSheet = TrackViewTest;

// Returns the column ids in array order, which is the display order from left to right. The tests
// compare whole orders through it, so a column that is lost or doubled shows up as well as one
// that is misplaced.
std::vector<int> Order(CTrackView* p)
{
    std::vector<int> v;
    for (const TrackViewColumn& c : p->m_aCol) v.push_back(c.wId);
    return v;
}

// Default layout, where a column's id equals its index in m_aCol. Tests that set m_nCursorCol to a
// plain number rely on this.
const std::vector<int> kDefaultOrder = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };

// Each case stores one set of ini values and opens the view on it. An unsound position discards
// the whole stored order instead of being repaired, while an unsound width falls back to the
// default 12.
TEST_F(TrackSheet, StoredColumnsAreTakenOnlyWhenSound)
{
    // Entry i holds the position key of column id i + 1. The number column, id 0, has no key here
    // because it stays first.
    static const char* const s_apszPosKeys[] = { "NameX", "StatX", "AudInX", "KeyX", "VelX", "TimeX",
                                                 "PortX", "ChanX", "BankX", "PatchX", "VolX", "PanX" };
    static const struct {
        const char* pszCase;
        // Positions run from 1 to 12. In the permutation, id 1 is stored at 12 and id 12 at 1, so
        // the display order reads 0, 12, 11 and so on down to 1. A 0 counts as a missing position
        // and a 13 as out of range.
        std::vector<int> positions;     // for column ids 1..12; empty: none written
        std::vector<std::pair<const char*, const char*>> extra;
        std::vector<int> order;         // expected ids in display order
        int nNameWidth;
    } s_a[] = {
        { "nothing stored", {}, {}, kDefaultOrder, 12 },
        { "a permutation", { 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 }, { { "NameCX", "20" } },
          { 0, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 }, 20 },
        { "Name and Stat both at 2", { 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, {}, kDefaultOrder, 12 },
        { "a position out of range", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13 }, {}, kDefaultOrder, 12 },
        { "a position missing", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0 }, {}, kDefaultOrder, 12 },
        { "a zero width", {}, { { "NameCX", "0" } }, kDefaultOrder, 12 },
        { "a width past any screen", {}, { { "NameCX", "30000" } }, kDefaultOrder, 12 },
        { "a negative width", {}, { { "NameCX", "-5" } }, kDefaultOrder, 12 },
    };
    for (const auto& c : s_a) {
        // The view is closed before the ini values change, so that OpenView has to read them
        // afresh.
        CloseView();
        // The NULL key empties the section. Without this the NameCX of 20 from the permutation
        // would still be there in the next case, which expects 12.
        WriteIniString("Track View", NULL, NULL, NULL);
        for (size_t i = 0; i < c.positions.size(); i++)
            WriteIniInt("Track View", s_apszPosKeys[i], c.positions[i], NULL);
        for (const auto& kv : c.extra)
            WriteIniString("Track View", kv.first, kv.second, NULL);
        // Written in every case, so the limit on the pane width is checked against each column
        // layout.
        WriteIniString("Track View", "ParamCX", "9999", NULL);
        OpenView();
        EXPECT_EQ(Order(View()), c.order) << c.pszCase;
        int iName = 0;
        // Name has to be looked up by id, since its index varies: it is 1 in the default order but
        // 12 in the permutation.
        for (int i = 0; i < TVCOL_COUNT; i++) if (View()->m_aCol[i].wId == TVCOL_NAME) iName = i;
        EXPECT_EQ(View()->m_aCol[iName].wWidth, c.nNameWidth) << c.pszCase;
        EXPECT_EQ(View()->m_nPaneCX, TrackPaneFullWidth(View()) + 1) << c.pszCase << ": ParamCX is limited";
        // The columns must lie edge to edge with one unit between them. A first column of width w
        // puts the second at w + 1, whatever the order is.
        int x = 0;
        for (const TrackViewColumn& col : View()->m_aCol) {
            EXPECT_EQ(col.wX, x) << c.pszCase;
            x += col.wWidth + 1;
        }
    }
}

TEST_F(TrackSheet, MovedAndResizedColumnsSurviveAReopen)
{
    // drag the Name header onto the Port column
    POINT ptName = CellCentre(TVCOL_NAME, 0);
    POINT ptPort = CellCentre(TVCOL_PORT, 0);
    // One text line down lies in the header, so a press there grips a column and does not touch a
    // cell's value.
    int y = g_cyLine;
    SendMessage(Sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptName.x, y));
    SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptPort.x, y));
    SendMessage(Sheet(), WM_LBUTTONUP, 0, MAKELPARAM(ptPort.x, y));
    // Name lands just before the column it was dropped on. It goes from index 1 to 6, ids 2 to 6
    // each move one place left, and Port keeps index 7.
    std::vector<int> moved = { 0, 2, 3, 4, 5, 6, 1, 7, 8, 9, 10, 11, 12 };
    ASSERT_EQ(Order(View()), moved);
    // narrow the Vol column far below 2 characters by its right edge
    RECT rcVol = GetCellRect(View(), TVCOL_VOL, 0);
    // A press exactly on the right edge grips the border for resizing. The release one pixel
    // inside the left edge would leave almost no width, so the result is the minimum of 2.
    SendMessage(Sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rcVol.right, y));
    EXPECT_EQ(GetCapture(), Sheet());
    SendMessage(Sheet(), WM_LBUTTONUP, 0, MAKELPARAM(rcVol.left + 1, y));
    // Vol is still at index 11, because moving Name only rearranged indexes 1 to 6.
    EXPECT_EQ(View()->m_aCol[11].wWidth, 2);
    // dropping a column on the number column changes nothing
    POINT ptKey = CellCentre(TVCOL_KEY, 0);
    SendMessage(Sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptKey.x, y));
    // The release point keeps the distance between the mouse and the left edge of Key, so the
    // dragged column's own left edge ends at x = 1, inside the number column.
    SendMessage(Sheet(), WM_LBUTTONUP, 0, MAKELPARAM(1 + (ptKey.x - GetCellRect(View(), TVCOL_KEY, 0).left), y));
    EXPECT_EQ(Order(View()), moved);
    ReopenView();
    EXPECT_EQ(Order(View()), moved);
    EXPECT_EQ(View()->m_aCol[11].wWidth, 2);
}

// The table is one continuous key sequence. Each row starts from the track, column and top row
// that the row before it left, so rows cannot be reordered or removed on their own.
TEST_F(TrackSheet, CursorKeysMoveTheCellAndThePage)
{
    AddTrack(0, "One");
    int P = TrackViewPageRows(View(), GetClientHeight(Sheet()));
    // The page must be tall enough that the first steps down do not scroll and that row 3, clicked
    // at the end, is visible.
    ASSERT_GT(P, 4);
    static const struct { UINT vk; int nTrack, nCol, nTop; } s_a[] = {
        { VK_DOWN, 1, 2, 0 },
        { VK_RIGHT, 1, 3, 0 },
        { VK_LEFT, 1, 2, 0 },
        { VK_UP, 0, 2, 0 },
        { VK_UP, 0, 2, 0 },             // nothing above track 1
        { VK_END, 255, 2, -1 },         // -1: 256 - P
        { VK_DOWN, 255, 2, -1 },
        { VK_HOME, 0, 2, 0 },
        { VK_NEXT, -2, 2, -3 },         // -2: P, -3: P
        { VK_PRIOR, 0, 2, 0 },
    };
    for (const auto& c : s_a) {
        Key(c.vk);
        int nTrack = c.nTrack == -2 ? P : c.nTrack;
        // The page size depends on the window height, so the table uses negative markers for it.
        // With P = 20, End would give a top row of 256 - 20 = 236, and Page Down from track 0
        // would give track 20 and top row 20.
        int nTop = c.nTop == -1 ? 256 - P : c.nTop == -3 ? P : c.nTop;
        EXPECT_EQ(GetTrackViewCurrentTrack(), nTrack) << "key " << c.vk;
        EXPECT_EQ(View()->m_nCursorCol, c.nCol) << "key " << c.vk;
        EXPECT_EQ(View()->m_nTopRow, nTop) << "key " << c.vk;
        // The scroll bar holds its own copy of the position, so it is compared separately from
        // m_nTopRow.
        EXPECT_EQ(GetScrollPos(View()->m_hwndVScroll, SB_CTL), nTop) << "key " << c.vk;
    }
    // a click on a cell makes its row current and its column the cursor's
    POINT pt = CellCentre(TVCOL_VOL, 3);
    Click(pt.x, pt.y);
    EXPECT_EQ(GetTrackViewCurrentTrack(), 3);
    // m_nCursorCol is an index into the display order, not a column id, so it is translated
    // through m_aCol before the comparison.
    EXPECT_EQ(View()->m_aCol[View()->m_nCursorCol].wId, TVCOL_VOL);
}

TEST_F(TrackSheet, NumberColumnSelectsTracksByModeAndDrag)
{
    AddTrack(0, "One");
    AddTrack(1, "Two");
    AddTrack(2, "Empty", FALSE);
    CTrackViewSelection& sel = View()->m_sel;
    // time mode: a click toggles, a drag gives every row the first click's state
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_TIME, BN_CLICKED), 0);
    POINT p0 = CellCentre(TVCOL_NUMBER, 0), p2 = CellCentre(TVCOL_NUMBER, 2);
    // Row 0 starts unselected, so the press selects it and the drag then selects rows 1 and 2. The
    // moves visit the rows one after the other.
    SendMessage(Sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p0.x, p0.y));
    SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p2.x, CellCentre(TVCOL_NUMBER, 1).y));
    SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p2.x, p2.y));
    SendMessage(Sheet(), WM_LBUTTONUP, 0, MAKELPARAM(p2.x, p2.y));
    EXPECT_TRUE(sel.IsTrackSelected(0) && sel.IsTrackSelected(1) && sel.IsTrackSelected(2));
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    // A second click on the same row toggles it off again, which shows that the finished drag left
    // no state behind.
    Click(p0.x, p0.y);
    EXPECT_FALSE(sel.IsTrackSelected(0));
    // Shift+Space and "," toggle the current track
    SetTrackViewCurrentTrack(View(), 1);
    // The drag left track 1 selected, so one toggle must clear it.
    Char(',');
    EXPECT_FALSE(sel.IsTrackSelected(1));
    // clip mode: a track's clips; a track without clips gets the tip and stays out
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_CLIPS, BN_CLICKED), 0);
    Click(p0.x, p0.y);
    EXPECT_TRUE(sel.m_pClips->IsClipSelected(Track(0)->m_streams.GETAT(0)));
    {
        // The driver has to exist before the click, because the message box runs modally inside it
        // and Click returns only after the box is closed.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        Click(p2.x, p2.y);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_NE(driver.seen[0].AllText().find("activate the time-selection tool"), std::string::npos);
    }
    // The time-mode drag had selected this track, so the check also shows that the selection did
    // not carry over into clip mode.
    EXPECT_FALSE(sel.IsTrackSelected(2));
}

// The edits of the sheet: keys on the current cell, the track's new value and
// the hint the other views hear.
TEST_F(TrackSheet, EveryColumnEditsItsTrackAndTellsTheViews)
{
    CTRACK* pTrack = AddTrack(0, "Piano");
    pTrack->SETCHAN(-1);
    pTrack->SETVOLUME(100);
    pTrack->SETPAN(64);
    pTrack->SETBANK(-1);
    pTrack->SETPATCH(0);
    // Some results show the size of a step. One step takes Key+ from 0 to 12 and Pan from 64 down
    // to 54, while the keypad moves Vel+ by 1. Channels are stored from 0, so going from -1 to 0
    // gives channel 1. For Vol, Enter refuses 999, the edit stays open until Escape, and 100
    // remains.
    static const struct {
        const char* pszCase;
        int nColumn;
        std::vector<std::pair<UINT, WPARAM>> keys;   // to the sheet
        std::vector<std::pair<UINT, WPARAM>> typed;  // into the in-place edit
        int (*pfnValue)(CTRACK*);
        int nValue;
        // Any negative value means that no hint may arrive, so -2 is treated just like -1.
        int nHint;                                   // -1: none
    } s_a[] = {
        { "Status toggles mute", TVCOL_STATUS, { { WM_CHAR, '\r' } }, {},
          [](CTRACK* p) { return (int)p->m_bMute; }, 1, HINT_TRACKPROPS },
        { "Key+ steps by one", TVCOL_KEY, { { WM_CHAR, ']' } }, {},
          [](CTRACK* p) { return (int)p->m_nKeyPlus; }, 12, HINT_TRACKKEY },
        { "Vel+ from the keypad", TVCOL_VEL, { { WM_KEYDOWN, VK_SUBTRACT } }, {},
          [](CTRACK* p) { return (int)p->m_nVelPlus; }, -1, -1 },
        { "Chn of no channel by + is channel 1", TVCOL_CHAN, { { WM_KEYDOWN, VK_ADD } }, {},
          [](CTRACK* p) { return (int)p->m_nChannel; }, 0, HINT_TRACKPORT },
        { "Bank typed", TVCOL_BANK, { { WM_CHAR, '5' } }, { { WM_CHAR, '0' }, { WM_KEYDOWN, VK_RETURN } },
          [](CTRACK* p) { return (int)p->m_nBank; }, 50, HINT_TRACKBANK },
        { "Patch typed", TVCOL_PATCH, { { WM_CHAR, '4' } }, { { WM_CHAR, '2' }, { WM_KEYDOWN, VK_RETURN } },
          [](CTRACK* p) { return (int)p->m_nPatch; }, 42, HINT_TRACKPATCH },
        { "Vol out of range goes on editing", TVCOL_VOL, { { WM_CHAR, '9' } },
          { { WM_CHAR, '9' }, { WM_CHAR, '9' }, { WM_KEYDOWN, VK_RETURN }, { WM_KEYDOWN, VK_ESCAPE } },
          [](CTRACK* p) { return (int)p->m_nVolume; }, 100, HINT_TRACKMIX },
        { "Pan steps down", TVCOL_PAN, { { WM_CHAR, '[' } }, {},
          [](CTRACK* p) { return (int)p->m_nPan; }, 54, HINT_TRACKMIX },
        { "Time+ typed", TVCOL_TIME, { { WM_CHAR, '5' } }, { { WM_KEYDOWN, VK_RETURN } },
          [](CTRACK* p) {
              LONG l = 0;
              // The expected offset comes from the same parser that reads typed values. Requiring
              // l to be nonzero keeps a failed parse from matching an untouched field, as 0 would
              // equal 0.
              ParseValue("5", VT_OFFSET, &l, 0, 0);
              return (int)(p->m_lTimePlus == l && l != 0);
          }, 1, -1 },
        { "typing in the status column does nothing", TVCOL_STATUS, { { WM_CHAR, 'x' } }, {},
          [](CTRACK* p) { return (int)p->m_bMute; }, 1, -2 },
    };
    for (const auto& c : s_a) {
        int i = 0;
        while (View()->m_aCol[i].wId != c.nColumn) i++;
        // The cursor wants a display index, so the column id is searched for first. The search has
        // no bound and relies on the id being present.
        View()->m_nCursorCol = (WORD)i;
        ClearHints();
        // These keys must be arranged before the first one is sent. That key opens the in-place
        // edit, which runs its own message loop and does not return until the edit ends.
        if (!c.typed.empty())
            TypeLater(c.typed);
        for (const auto& k : c.keys)
            SendMessage(Sheet(), k.first, k.second, 0);
        // Lets messages that are still queued arrive before the value and the hints are read.
        CTestFrame::Pump();
        EXPECT_EQ(c.pfnValue(pTrack), c.nValue) << c.pszCase;
        auto hints = Hints();
        if (c.nHint >= 0) {
            // An assertion rather than an expectation, because the next lines read the first
            // element.
            ASSERT_FALSE(hints.empty()) << c.pszCase;
            EXPECT_EQ(hints[0].first, c.nHint) << c.pszCase;
            EXPECT_EQ(hints[0].second, 0) << c.pszCase << ": the track's number";
        } else {
            EXPECT_TRUE(hints.empty()) << c.pszCase;
        }
    }
    EXPECT_GT(g_nChanges, 0) << "edits count as changes";
}

TEST_F(TrackSheet, NameEditsInPlaceSeededWithTheTypedCharacter)
{
    CTRACK* pTrack = AddTrack(0, "Piano");
    View()->m_nCursorCol = 1;
    // The x typed into the sheet becomes the edit's whole starting text in place of Piano, and the
    // y is added to it, giving xy.
    TypeLater({ { WM_CHAR, 'y' }, { WM_KEYDOWN, VK_RETURN } });
    Char('x');
    EXPECT_STREQ(pTrack->m_strName.GETTEXT(), "xy");
    auto hints = Hints();
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints[0].first, HINT_TRACKNAME);
    // a track that does not exist is made by the edit, unmuted
    SetTrackViewCurrentTrack(View(), 5);
    TypeLater({ { WM_KEYDOWN, VK_RETURN } });
    Char('D');
    ASSERT_TRUE(Track(5));
    EXPECT_STREQ(Track(5)->m_strName.GETTEXT(), "D");
    EXPECT_FALSE(Track(5)->m_bMute);
    // a step on a missing track only makes it
    SetTrackViewCurrentTrack(View(), 6);
    // Index 11 is Vol in the default order. Only the existence of the track is checked afterwards,
    // as the first step creates it.
    View()->m_nCursorCol = 11;
    Char(']');
    ASSERT_TRUE(Track(6));
}

TEST_F(TrackSheet, ValueDragStepsAndEveryEndReleasesThePointer)
{
    CTRACK* pTrack = AddTrack(0, "Piano");
    pTrack->SETVOLUME(50);
    // The cursor's clip rectangle is shared by the whole desktop, so the frame is brought to the
    // front before the test depends on it.
    SetForegroundWindow(m_frame->hwnd());
    POINT pt = CellCentre(TVCOL_VOL, 0);
    static const UINT s_aEnds[] = { WM_LBUTTONUP, WM_CANCELMODE, WM_CAPTURECHANGED };
    for (UINT msgEnd : s_aEnds) {
        // Each round ends at 42, so the volume is put back for the next way of ending the drag.
        pTrack->SETVOLUME(50);
        SendMessage(Sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        RECT rcClip;
        GetClipCursor(&rcClip);
        EXPECT_LT(rcClip.right - rcClip.left, GetSystemMetrics(SM_CXSCREEN)) << "confined to the cell";
        // The first move only sets the height that later moves are compared with, and it changes
        // no value.
        SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));        // the reference
        SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y - 3));    // up: one step
        // The same position steps again, because the mouse is compared with the reference height
        // and not with the previous move.
        SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y - 3));    // still above: another
        SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(pt.x, pt.y + 5));  // down, large
        // Two single steps up give 52, and the step down with the right button also held counts
        // 10, leaving 42.
        EXPECT_EQ(pTrack->m_nVolume, 50 + 2 - 10) << msgEnd;
        SendMessage(Sheet(), msgEnd, 0, msgEnd == WM_CAPTURECHANGED ? 0 : MAKELPARAM(pt.x, pt.y));
        // The message was sent by hand, so the sheet may still hold the real capture, which is let
        // go here.
        if (msgEnd == WM_CAPTURECHANGED) ReleaseCapture();
        GetClipCursor(&rcClip);
        EXPECT_EQ(rcClip.right - rcClip.left, GetSystemMetrics(SM_CXSCREEN)) << msgEnd << ": released";
        // -1 marks that no value drag is in progress.
        EXPECT_EQ(View()->m_nDragY, -1) << msgEnd;
    }
}

TEST_F(TrackSheet, HintsRepaintOnlyTheRowTheyName)
{
    AddTrack(0, "One");
    AddTrack(3, "Four");
    // Painting now empties the update region, so what GetUpdateRect reports next comes from the
    // hint alone.
    UpdateWindow(Sheet());
    SendMessage(g_hwndTrackView, WMU_SONGCHANGED, HINT_TRACKPATCH, 3);
    RECT rcUpdate;
    ASSERT_TRUE(GetUpdateRect(Sheet(), &rcUpdate, FALSE));
    RECT rcRow = GetCellRect(View(), TVCOL_NAME, 3);
    EXPECT_EQ(rcUpdate.top, rcRow.top);
    EXPECT_EQ(rcUpdate.bottom, rcRow.bottom);
    UpdateWindow(Sheet());
    SendMessage(g_hwndTrackView, WMU_SONGCHANGED, HINT_NOW, 0);
    EXPECT_FALSE(GetUpdateRect(Sheet(), &rcUpdate, FALSE)) << "Now changes nothing here";
    SendMessage(g_hwndTrackView, WMU_SONGCHANGED, HINT_TRACKSSHIFTED, MAKELPARAM(2, 1));
    ASSERT_TRUE(GetUpdateRect(Sheet(), &rcUpdate, FALSE));
    // A top of 0 lies above the first row, so this hint repaints from the header down and not just
    // one row.
    EXPECT_EQ(rcUpdate.top, 0);
}

TEST_F(TrackSheet, TheNumberColumnGoesWhileTheSheetIsScrolled)
{
    AddTrack(0, "One");
    // The pane is made too narrow for all columns so that the sheet can scroll sideways. The
    // layout has to be recalculated after the field is set directly.
    View()->m_nPaneCX = 20;
    TrackViewRecalcLayout(View());
    SendMessage(Sheet(), WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(View()->m_nFirstCol, 1);
    RECT rc = GetCellRect(View(), TVCOL_NUMBER, 0);
    // A column scrolled out of view has an empty rectangle, and the first visible column starts at
    // 0 with no space kept for the number column.
    EXPECT_TRUE(IsRectEmpty(&rc));
    EXPECT_EQ(GetCellRect(View(), TVCOL_NAME, 0).left, 0);
    SendMessage(Sheet(), WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(View()->m_nFirstCol, 0);
}

TEST_F(TrackSheet, AMovedColumnsPictureFollowsTheMouseAndLeavesNothingBehind)
{
    AddTrack(0, "Piano");
    AddTrack(1, "Bass");
    SetForegroundWindow(m_frame->hwnd());
    // Everything is painted before the first picture, so a late repaint cannot be mistaken for a
    // trace of the drag.
    RedrawWindow(Sheet(), NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC hdc = GetDC(Sheet());
    RECT rcClient;
    GetClientRect(Sheet(), &rcClient);
    // Samples every third pixel across and every second one down over the top six text lines,
    // which takes in the header and the rows beneath it.
    auto picture = [&]() {
        std::vector<COLORREF> v;
        for (int y = 0; y < 6 * g_cyLine; y += 2)
            for (int x = 0; x < rcClient.right; x += 3) v.push_back(GetPixel(hdc, x, y));
        return v;
    };
    std::vector<COLORREF> before = picture();
    POINT ptName = CellCentre(TVCOL_NAME, 0);
    int y = g_cyLine;
    SendMessage(Sheet(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptName.x, y));
    SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptName.x + 10 * g_cxChar, y));
    EXPECT_NE(picture(), before) << "the strip is drawn at the mouse";
    // A second move makes the sheet restore the first place before drawing at the next. Anything
    // left at either place would show in the final comparison.
    SendMessage(Sheet(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptName.x + 20 * g_cxChar, y));
    SendMessage(Sheet(), WM_CANCELMODE, 0, 0);
    EXPECT_EQ(picture(), before) << "what the strip covered is back";
    EXPECT_EQ(View()->m_aCol[1].wId, TVCOL_NAME) << "a cancelled move moves nothing";
    ReleaseDC(Sheet(), hdc);
}

TEST_F(TrackSheet, SourceShowsMidiForTheCurrentTrackOrASplitDestination)
{
    AddTrack(0, "One");
    AddTrack(5, "Six");
    SetTrackViewCurrentTrack(View(), 0);
    char sz[64];
    // The return value tells whether the cell has anything to show. Track 5 gives FALSE while the
    // split is off, because it is not the current track.
    EXPECT_TRUE(FormatTrackCell(View(), TVCOL_SOURCE, 0, sz, sizeof sz));
    EXPECT_STREQ(sz, "MIDI") << "MIDI input records into the current track";
    EXPECT_FALSE(FormatTrackCell(View(), TVCOL_SOURCE, 5, sz, sizeof sz));
    // The table is global, so it is copied and put back below. The checks in between are
    // expectations, which do not leave the function, so the restoring line is always reached.
    ChannelTracks saved = ChannelTrackTable;
    ChannelTrackTable.wEnable = 1;
    // Every channel is first sent to track 9 so that neither track under test is a destination.
    // Then a single entry is pointed at track 5, which is enough to make it one.
    for (WORD& w : ChannelTrackTable.awTrack) w = 9;
    ChannelTrackTable.awTrack[3] = 5;
    EXPECT_TRUE(FormatTrackCell(View(), TVCOL_SOURCE, 5, sz, sizeof sz));
    EXPECT_STREQ(sz, "MIDI") << "a destination of the split";
    EXPECT_FALSE(FormatTrackCell(View(), TVCOL_SOURCE, 0, sz, sizeof sz)) << "the split decides, not the cursor";
    EXPECT_EQ(GetAudioInputOfTrack(5), -1);
    ChannelTrackTable = saved;
    // the other cells: what a musician reads
    CTRACK* p = Track(0);
    p->SETCHAN(-1);
    // -1 stands for no value and is shown as dashes, two for the channel and three for the volume.
    p->SETVOLUME(-1);
    p->SETPORT(0);
    static const struct { int nId; const char* psz; } s_a[] = {
        { TVCOL_CHAN, "--" }, { TVCOL_VOL, "---" }, { TVCOL_NUMBER, "1" }, { TVCOL_NAME, "One" },
    };
    for (const auto& c : s_a) {
        FormatTrackCell(View(), c.nId, 0, sz, sizeof sz);
        EXPECT_STREQ(sz, c.psz) << c.nId;
    }
    FormatTrackCell(View(), TVCOL_PORT, 0, sz, sizeof sz);
    // Port 0 is shown counting from 1. Only the start of the text is compared, and what follows
    // the dash is left open.
    EXPECT_EQ(std::string(sz).rfind("1-", 0), 0u) << sz;
    p->SETISMUTE(TRUE);
    FormatTrackCell(View(), TVCOL_STATUS, 0, sz, sizeof sz);
    EXPECT_STREQ(sz, "m");
    // Mute is still set at this point, so the cell has to choose between two letters.
    p->SETISARCHIVED(TRUE);
    FormatTrackCell(View(), TVCOL_STATUS, 0, sz, sizeof sz);
    EXPECT_STREQ(sz, "a") << "archived before muted";
}

} // namespace

namespace {

// -1 means not sampled yet. The timer callback also uses it to tell its first visit to the edit
// from later ones.
int s_nPausedInEditor = -1;
int s_nTicks;
std::string s_sFocusClass;

// in the in-place edit's own loop: how paused the engine is, then Enter
// (Escape if that did not end it; a bounded number of tries)
void CALLBACK SampleEditorAndEnter(HWND, UINT, UINT_PTR id, DWORD)
{
    char sz[64] = "";
    GetClassName(GetFocus(), sz, sizeof sz);
    // The timer ends itself after 400 ticks, or once a sample has been taken and the focus has
    // left the edit. lstrcmpi gives nonzero when the class names differ.
    if (++s_nTicks > 400 || (s_nPausedInEditor >= 0 && lstrcmpi(sz, "Edit"))) {
        KillTimer(NULL, id);
        return;
    }
    if (lstrcmpi(sz, "Edit"))
        return;
    if (s_nPausedInEditor < 0) {
        s_sFocusClass = sz;
        s_nPausedInEditor = g_pSeq->m_nPauseCount;
        // The key is posted so that the edit's own loop fetches it like real typing, after this
        // callback has returned.
        PostMessage(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    } else {
        PostMessage(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

// A sheet edit pauses playback while it changes the track, not while its
// in-place edit or the Track Properties dialog waits for the user.
TEST_F(TrackSheet, AnEditPausesTheEngineOnlyAroundTheChange)
{
    CTRACK* pTrack = AddTrack(0, "Piano");
    pTrack->SETVOLUME(100);
    pTrack->SETCHAN(0);
    static const struct { const char* pszCase; int nColumn; UINT ch; } s_a[] = {
        { "a name typed", TVCOL_NAME, 'x' },
        { "a volume typed", TVCOL_VOL, '5' },
        { "Enter on the port: the properties", TVCOL_PORT, '\r' },
    };
    for (const auto& c : s_a) {
        int i = 0;
        while (View()->m_aCol[i].wId != c.nColumn) i++;
        View()->m_nCursorCol = (WORD)i;
        s_nPausedInEditor = -1;
        int nPausedInDialog = -1;
        // The driver is set up for the typed cases too, where it must end up having seen no dialog
        // at all.
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            nPausedInDialog = g_pSeq->m_nPauseCount;
            SendDlgItemMessage(hDlg, IDC_TP_CHANNEL, CB_SETCURSEL, 4, 0);
            // CB_SETCURSEL sends no notification, so the dialog is told of the new selection by
            // hand. List index 4 is stored as channel 3.
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_TP_CHANNEL, CBN_SELCHANGE),
                        (LPARAM)GetDlgItem(hDlg, IDC_TP_CHANNEL));
            // Posted, so that this callback can finish before the dialog closes.
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        s_nTicks = 0;
        s_sFocusClass.clear();
        // The timer has no window, and its callback is run by whichever loop dispatches messages,
        // here that of the in-place edit. The properties case opens no such edit and needs no
        // timer.
        UINT_PTR idTimer = c.ch != '\r' ? SetTimer(NULL, 0, 5, SampleEditorAndEnter) : 0;
        Char(c.ch);
        CTestFrame::Pump();
        if (idTimer) KillTimer(NULL, idTimer);
        if (c.ch == '\r') {
            ASSERT_EQ(driver.seen.size(), 1u) << c.pszCase;
            EXPECT_EQ(nPausedInDialog, 0) << c.pszCase << ": not paused while the dialog is open";
        } else {
            EXPECT_EQ(driver.seen.size(), 0u) << c.pszCase;
            EXPECT_STREQ(s_sFocusClass.c_str(), "Edit") << c.pszCase;
            EXPECT_EQ(s_nPausedInEditor, 0) << c.pszCase << ": not paused while the edit is open";
        }
        // Every pause taken for the change must have been matched by a resume, so the count is
        // back at 0.
        EXPECT_EQ(g_pSeq->m_nPauseCount, 0) << c.pszCase;
    }
    EXPECT_STREQ(pTrack->m_strName.GETTEXT(), "x");
    EXPECT_EQ(pTrack->m_nVolume, 5);
    EXPECT_EQ(pTrack->m_nChannel, 3);
}

} // namespace

namespace {

RECT s_rcEditSeen;
HWND s_hwndEditParent;

// the in-place edit's place in its window, then Enter (bounded tries)
void CALLBACK SeeEditAndEnter(HWND, UINT, UINT_PTR id, DWORD)
{
    char sz[64] = "";
    HWND hwnd = GetFocus();
    GetClassName(hwnd, sz, sizeof sz);
    if (++s_nTicks > 400) { KillTimer(NULL, id); return; }
    if (lstrcmpi(sz, "Edit")) return;
    KillTimer(NULL, id);
    GetWindowRect(hwnd, &s_rcEditSeen);
    s_hwndEditParent = GetParent(hwnd);
    // Converts screen coordinates to those of the parent's client area. The count of 2 treats the
    // rectangle as its two corner points.
    MapWindowPoints(NULL, s_hwndEditParent, (POINT*)&s_rcEditSeen, 2);
    PostMessage(hwnd, WM_KEYDOWN, VK_RETURN, 0);
}

// Typing into the current cell after its row was scrolled off the page brings
// the row back first: the edit opens where it can be seen.
TEST_F(TrackSheet, TypingIntoARowScrolledOffThePageShowsItFirst)
{
    CTRACK* pTrack = AddTrack(0, "Piano");
    pTrack->SETVOLUME(100);
    static const struct { const char* pszCase; int nColumn; UINT ch; int nTopRow; } s_a[] = {
        { "a name, the row below the page", TVCOL_NAME, 'x', 40 },
        { "a volume, the row below the page", TVCOL_VOL, '7', 100 },
    };
    for (const auto& c : s_a) {
        SetTrackViewCurrentTrack(View(), 0);
        int i = 0;
        while (View()->m_aCol[i].wId != c.nColumn) i++;
        View()->m_nCursorCol = (WORD)i;
        // Scrolling through the scroll bar's message moves the page but leaves track 0 current,
        // which is the state the test needs.
        SendMessage(View()->m_hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.nTopRow),
                    (LPARAM)View()->m_hwndVScroll);
        ASSERT_EQ(View()->m_nTopRow, c.nTopRow) << c.pszCase;
        // Clears the previous case's result. If no edit appears, the top stays 0 and fails the
        // check against the header height.
        SetRectEmpty(&s_rcEditSeen);
        // The tick counter is shared with the other timer callback and has to restart for each
        // case.
        s_nTicks = 0;
        SetTimer(NULL, 0, 5, SeeEditAndEnter);
        Char(c.ch);
        CTestFrame::Pump();
        RECT rcSheet;
        GetClientRect(Sheet(), &rcSheet);
        EXPECT_EQ(s_hwndEditParent, Sheet()) << c.pszCase;
        EXPECT_GE(s_rcEditSeen.top, TrackViewHeaderHeight()) << c.pszCase << ": the edit on the page";
        EXPECT_LE(s_rcEditSeen.bottom, rcSheet.bottom) << c.pszCase;
        EXPECT_LE(View()->m_nTopRow, 0) << c.pszCase << ": its row back on the page";
    }
    EXPECT_STREQ(pTrack->m_strName.GETTEXT(), "x");
    EXPECT_EQ(pTrack->m_nVolume, 7);
}

} // namespace
