// The snap grid: rounding from each bar line, the next bar as a limit,
// rescaling with the timebase, and the SnapTo dialog's reading of its text.
#include <gtest/gtest.h>
#include "controlsetup.h"
#include "shell/dialogs/snapgrid.h"
#include "shell/dialogs/values.h"
#include "core/song.h"
#include "tarvek.h"

namespace {

struct SongGuard {
    CSEQ* p;
    explicit SongGuard(CSEQ* pSeq) : p(pSeq) {}
    ~SongGuard() { CSEQ::DESTROY(p); }
};

// 120 ppq: 4/4 in measure 1 (0..480), 3/4 from measure 2 (480, 840, ...)
static CSEQ* FourThenThree()
{
    CSEQ* s = CSEQ::CREATE();
    s->m_meterMap.ADD(CMETERKEY{ 2, 3, 2, 0, 0 });
    return s;
}

TEST(SnapGrid, SnapsFromTheBarLine)
{
    SongGuard four(CSEQ::CREATE());
    SongGuard mixed(FourThenThree());
    static const struct { bool bMixed; short nTicks; LONG lIn, lOut; } s_a[] = {
        { false, 120, 59, 0 },
        { false, 120, 60, 120 },          // halves round up
        { false, 120, 470, 480 },
        { false, 300, 460, 480 },         // the next bar line, not 600
        { false, 300, 140, 0 },
        { false, 300, 160, 300 },
        { false, 300, 479, 480 },
        { false, 300, 480, 480 },
        { false, 300, 700, 780 },         // measure 2 starts its own grid
        { false, 0, 461, 461 },           // 0 and 1 do not snap
        { false, 1, 461, 461 },
        { true, 200, 700, 680 },          // 3/4 bar at 480: lines 480, 680, 840
        { true, 200, 790, 840 },          // 880 is past the bar at 840
        { true, 200, 950, 1040 },         // the next 3/4 bar (840) restarts the grid
        { true, 120, 479, 480 },
    };
    for (const auto& c : s_a) {
        SnapSetting snap = { c.nTicks, 120, 0 };
        const CMETERMAP& m = (c.bMixed ? mixed : four).p->m_meterMap;
        EXPECT_EQ(SnapToGridIn(m, c.lIn, &snap), c.lOut)
            << c.lIn << " on " << c.nTicks << (c.bMixed ? " after a meter change" : "");
    }
}

// a measure longer than 32767 ticks (960 ppq, 40/4) must not wrap the offset
TEST(SnapGrid, LongMeasureDoesNotWrap)
{
    SongGuard song(CSEQ::CREATE());
    ASSERT_TRUE(song.p->SETPPQ(960));
    song.p->m_meterMap.CLEAR(CMETERKEY{ 1, 40, 2, 0, 0 });
    ASSERT_EQ(song.p->m_meterMap.TICKNEXTMEAS(0), 38400);
    SnapSetting snap = { 960, 960, 0 };
    EXPECT_EQ(SnapToGridIn(song.p->m_meterMap, 33000, &snap), 32640);
}

TEST(SnapGrid, CurrentSongIsUsed)
{
    SongGuard song(FourThenThree());
    CSEQ* pSaved = g_pSeq;
    g_pSeq = song.p;
    SnapSetting snap = { 200, 120, 0 };
    EXPECT_EQ(SnapToGrid(700, &snap), 680);
    g_pSeq = pSaved;
}

TEST(SnapGrid, Rescale)
{
    static const struct { SnapSetting in; int nOld, nNew; SnapSetting out; } s_a[] = {
        { { 30, 120, 0 }, 120, 480, { 120, 480, 0 } },
        { { 30, 480, 0 }, 120, 480, { 30, 480, 0 } },      // already at the new timebase
        { { 30, 96, 0 }, 120, 480, { 30, 96, 0 } },        // valid at another timebase
        { { 1, 120, 1 }, 120, 480, { 1, 480, 1 } },        // "no snap" stays
        { { 0, 120, 1 }, 120, 480, { 0, 480, 1 } },
        { { 480, 480, 0 }, 480, 120, { 120, 120, 0 } },
        { { 100, 120, 0 }, 120, 120, { 100, 120, 0 } },
        { { 16000, 120, 0 }, 120, 960, { 32767, 960, 0 } },  // no wrap past the 16-bit range
    };
    for (const auto& c : s_a) {
        SnapSetting s = c.in;
        RescaleSnap(c.nOld, c.nNew, &s);
        EXPECT_EQ(s.nTicks, c.out.nTicks) << c.in.nTicks << " " << c.nOld << "->" << c.nNew;
        EXPECT_EQ(s.nTimebase, c.out.nTimebase);
        EXPECT_EQ(s.bOffAllowed, c.out.bOffAllowed);
    }
}

TEST(SnapGrid, DialogTextToTicks)
{
    static const struct { const char* psz; BOOL bNone; short bOff; BOOL bOk; int nTicks, nMin; } s_a[] = {
        { "Quarter", FALSE, 0, TRUE, 120, 1 },
        { "sixteenth triplet", FALSE, 0, TRUE, 20, 1 },
        { "Whole", FALSE, 1, TRUE, 480, 0 },
        { "<none>", TRUE, 1, TRUE, 0, 0 },
        { "<none>", TRUE, 0, FALSE, 0, 1 },       // no "<none>" item without off allowed
        { "0", FALSE, 0, FALSE, 0, 1 },           // refused: 1..32767
        { "0", FALSE, 1, TRUE, 0, 0 },
        { "45", FALSE, 0, TRUE, 45, 1 },
        { "32767", FALSE, 0, TRUE, 32767, 1 },
        { "32768", FALSE, 0, FALSE, 0, 1 },
        { "-5", FALSE, 1, FALSE, 0, 0 },
        { "crotchet", FALSE, 0, FALSE, 0, 1 },
    };
    for (const auto& c : s_a) {
        SnapSetting snap = { 60, 120, c.bOff };
        int nTicks = -99, nMin = -99;
        EXPECT_EQ(SnapTicksFromText(c.psz, c.bNone, &snap, 120, &nTicks, &nMin), c.bOk) << c.psz;
        EXPECT_EQ(nMin, c.nMin) << c.psz;
        if (c.bOk) {
            EXPECT_EQ(nTicks, c.nTicks) << c.psz;
        }
    }
}

// the dialog offers the setting, refuses a bad number and stays open, then stores
TEST(SnapGrid, DialogRefusesZeroThenTakesANoteValue)
{
    EnsureShellSetupAnswered();
    SongGuard song(CSEQ::CREATE());
    CSEQ* pSaved = g_pSeq;
    g_pSeq = song.p;
    SnapSetting snap = { 120, 120, 0 };
    std::string sOffered, sError;
    int nItems = -1;
    HWND hwndSnap = NULL;
    CModalDriver driver({
        [&](HWND hwnd, const SeenDialog&) {
            hwndSnap = hwnd;
            HWND hwndCombo = GetDlgItem(hwnd, 5776);
            char sz[81];
            GetWindowText(hwndCombo, sz, sizeof sz);
            sOffered = sz;
            nItems = (int)SendMessage(hwndCombo, CB_GETCOUNT, 0, 0);
            SetWindowText(hwndCombo, "0");
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        },
        [&](HWND hwnd, const SeenDialog& seen) {
            sError = seen.AllText();
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
            // after the report the dialog is still there to take a note value
            HWND hwndCombo = GetDlgItem(hwndSnap, 5776);
            PostMessage(hwndCombo, CB_SETCURSEL, 3, 0);
            PostMessage(hwndSnap, WM_COMMAND, IDOK, 0);
        },
        CModalDriver::Press(IDCANCEL),
    });
    EXPECT_TRUE(SnapToDialog(&snap));
    g_pSeq = pSaved;
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(sOffered, "Quarter");
    EXPECT_EQ(nItems, 9);
    EXPECT_NE(sError.find("32767"), std::string::npos) << sError;
    EXPECT_NE(sError.find('1'), std::string::npos) << sError;
    EXPECT_EQ(snap.nTicks, 60);             // Eighth at 120 ppq
    EXPECT_EQ(driver.seen.size(), 2u);
}

TEST(SnapGrid, DialogOffersTicksAndNone)
{
    EnsureShellSetupAnswered();
    SongGuard song(CSEQ::CREATE());
    CSEQ* pSaved = g_pSeq;
    g_pSeq = song.p;
    static const struct { short nTicks, bOff; const char* pszOffered; int nItems; } s_a[] = {
        { 0, 1, "<none>", 10 },
        { 45, 1, "45", 10 },
        { 480, 0, "Whole", 9 },
    };
    for (const auto& c : s_a) {
        SnapSetting snap = { c.nTicks, 120, c.bOff };
        std::string sOffered;
        int nItems = -1;
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            HWND hwndCombo = GetDlgItem(hwnd, 5776);
            char sz[81];
            GetWindowText(hwndCombo, sz, sizeof sz);
            sOffered = sz;
            nItems = (int)SendMessage(hwndCombo, CB_GETCOUNT, 0, 0);
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        EXPECT_FALSE(SnapToDialog(&snap)) << "OK without a change answers FALSE";
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_EQ(sOffered, c.pszOffered);
        EXPECT_EQ(nItems, c.nItems);
        EXPECT_EQ(snap.nTicks, c.nTicks);
    }
    g_pSeq = pSaved;
}

// A double click on an item of the list means OK with that item: the list is
// always shown, so the double click reaches the dialog (a drop-down list never
// reports one).
TEST(SnapGrid, DoubleClickInTheListTakesTheItem)
{
    EnsureShellSetupAnswered();
    SongGuard song(CSEQ::CREATE());
    CSEQ* pSaved = g_pSeq;
    g_pSeq = song.p;
    static const struct { short nTicks, bOff; int iItem; BOOL bChanged; short nResult; } s_a[] = {
        { 120, 0, 3, TRUE, 60 },        // Eighth at 120 ppq
        { 120, 1, 0, TRUE, 0 },         // "<none>"
        { 60, 0, 0, TRUE, 480 },        // Whole
    };
    for (const auto& c : s_a) {
        SnapSetting snap = { c.nTicks, 120, c.bOff };
        BOOL bListShown = FALSE;
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            HWND hwndCombo = GetDlgItem(hwnd, 5776);
            COMBOBOXINFO cbi = {};
            cbi.cbSize = sizeof cbi;
            if (GetComboBoxInfo(hwndCombo, &cbi) && cbi.hwndList) {
                bListShown = (GetWindowLong(cbi.hwndList, GWL_STYLE) & WS_VISIBLE) != 0;
                RECT rc = {};
                SendMessage(cbi.hwndList, LB_GETITEMRECT, c.iItem, (LPARAM)&rc);
                LPARAM lPt = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
                SendMessage(cbi.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, lPt);
                SendMessage(cbi.hwndList, WM_LBUTTONUP, 0, lPt);
                SendMessage(cbi.hwndList, WM_LBUTTONDBLCLK, MK_LBUTTON, lPt);
                SendMessage(cbi.hwndList, WM_LBUTTONUP, 0, lPt);
            }
            // queued after the OK that the double click posted: it ends a dialog that took none
            PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        } });
        EXPECT_EQ(SnapToDialog(&snap), c.bChanged) << c.iItem;
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_TRUE(bListShown) << c.iItem;
        EXPECT_EQ(snap.nTicks, c.nResult) << c.iItem;
    }
    g_pSeq = pSaved;
}

}  // namespace
