// The Staff view's control strip driven by real clicks, double clicks, typed
// keys and combo box changes: which note values, dot and triplet can be
// chosen, the input duration and snap readouts and their prompts.
#include "staffviewtest.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include <string>
#include "core/song.h"
#include "core/undo.h"
#include "app/frame/frame.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/viewproto.h"
#include "staff/layout/stafflayout.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"

namespace {

const int Q = 480;

class StaffStrip : public StaffViewTest {
protected:
    void SetUp() override
    {
        StaffViewTest::SetUp();
        // the settings a view starts from; a test that changes them changes the INI
        WriteIniInt(g_szStaffSection, "Resolution", 2, NULL);
        WriteIniInt(g_szStaffSection, "SnapTo", 1, NULL);
        m_bPedals = g_bStaffShowPedalEvents;
    }
    void TearDown() override
    {
        StaffViewTest::TearDown();
        WriteIniInt(g_szStaffSection, "Resolution", 2, NULL);
        WriteIniInt(g_szStaffSection, "SnapTo", 1, NULL);
        WriteIniInt(g_szStaffSection, "ShowPedalEvents", 1, NULL);
        g_bStaffShowPedalEvents = m_bPedals;
    }
    HWND Item(int id) { return GetDlgItem(m_hwnd, id); }
    // a click as the mouse makes it
    void Click(int id)
    {
        HWND h = Item(id);
        ASSERT_TRUE(h) << id;
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        CTestFrame::Pump();
    }
    void DoubleClick(int id)
    {
        HWND h = Item(id);
        ASSERT_TRUE(h) << id;
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        SendMessage(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        CTestFrame::Pump();
    }
    void Type(char ch)
    {
        PostMessage(m_hwnd, WM_CHAR, (WPARAM)(BYTE)ch, 1);
        CTestFrame::Pump();
    }
    // the Res box set as the user picks an item: the box tells its parent
    void SetRes(int n)
    {
        HWND h = Item(SV_ID_RES);
        SendMessage(h, CB_SETCURSEL, n, 0);
        SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(SV_ID_RES, CBN_SELCHANGE), (LPARAM)h);
        CTestFrame::Pump();
    }
    void Repaint() { RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }
    BOOL On(int id) { return SendMessage(Item(id), CHKBIT_GETSTATE, 0, 0) != 0; }
    BOOL Enabled(int id) { return IsWindowEnabled(Item(id)); }
    std::string Text(int id)
    {
        char sz[64] = "";
        GetWindowTextA(Item(id), sz, sizeof sz);
        return sz;
    }
    // the enabled ones of 11..16 as "111100", say
    std::string NoteButtons()
    {
        std::string s;
        for (int id = STAFFKIND_WHOLE; id <= STAFFKIND_32ND; id++) s += Enabled(id) ? '1' : '0';
        return s;
    }
    BOOL m_bPedals = TRUE;
};

} // namespace

// The note buttons the resolution can show are enabled; the dot and the
// triplet where they give a value it can show.
TEST_F(StaffStrip, TheResolutionDecidesWhichValuesCanBeChosen)
{
    AddNotes(0, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    static const struct { int nRes; int idValue; const char* pszNotes; BOOL bDot, bTriplet; } s_a[] = {
        { 0, 13, "111000", FALSE, FALSE },      // quarters: the 8th to 32nd disabled, nothing finer than a quarter
        { 0, 12, "111000", TRUE, TRUE },
        { 0, 11, "111000", TRUE, FALSE },       // no whole-note triplet
        { 1, 14, "111100", FALSE, FALSE },
        { 1, 13, "111100", TRUE, TRUE },
        { 2, 15, "111110", FALSE, FALSE },
        { 3, 16, "111111", FALSE, FALSE },      // no dotted 32nd
        { 3, 15, "111111", TRUE, TRUE },
    };
    for (const auto& c : s_a) {
        SetRes(c.nRes);
        Click(c.idValue);
        SCOPED_TRACE("resolution " + std::to_string(c.nRes) + ", button " + std::to_string(c.idValue));
        EXPECT_EQ(View()->m_nResolution, c.nRes);
        EXPECT_EQ(NoteButtons(), c.pszNotes);
        EXPECT_EQ(Enabled(SV_ID_DOT), c.bDot);
        EXPECT_EQ(Enabled(SV_ID_TRIPLET), c.bTriplet);
    }
    // a kind of text: no note value is on, so neither the dot nor the triplet
    Click(STAFFKIND_LYRIC);
    EXPECT_FALSE(Enabled(SV_ID_DOT));
    EXPECT_FALSE(Enabled(SV_ID_TRIPLET));
    // a dotted 32nd cannot be chosen: the dot is disabled and swallows its key
    Click(16);
    ASSERT_FALSE(Enabled(SV_ID_DOT));
    Type('.');
    EXPECT_FALSE(On(SV_ID_DOT));
    EXPECT_EQ(View()->m_input.nDur32, 1);
    Repaint();
    SaveScreenshot("strip-32nds", m_hwnd);
}

// A coarser resolution: an input shorter than two of its units becomes its
// finest value, the ticks kept; `longer` tells that they exceed the value.
TEST_F(StaffStrip, ACoarserResolutionResetsAShortInput)
{
    AddNotes(0, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    static const struct {
        const char* pszName; std::vector<int> clicks; int nRes; int idKind; int nDur32, nTicks, nLonger; BOOL bDot;
        int nSnap;
    } s_a[] = {
        { "dotted quarter to quarters", { 13, SV_ID_DOT }, 0, 13, 8, 720, 1, FALSE, Q },
        { "16th to 8ths", { 15 }, 1, 14, 4, 120, 0, FALSE, Q / 2 },
        { "8th triplet to quarters", { 14, SV_ID_TRIPLET }, 0, 13, 8, 160, 0, FALSE, Q },
        { "half to quarters is kept", { 12 }, 0, 12, 16, 960, 0, FALSE, Q },
        { "dotted 8th to 16ths is kept", { 14, SV_ID_DOT }, 2, 14, 6, 360, 0, TRUE, Q / 4 },
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszName);
        SetRes(3);
        for (int id : c.clicks) Click(id);
        SetRes(c.nRes);
        CStaffView* pv = View();
        EXPECT_EQ(pv->m_nDrawKind, c.idKind);
        EXPECT_TRUE(On(c.idKind));
        EXPECT_EQ(pv->m_input.nDur32, c.nDur32);
        EXPECT_EQ(pv->m_input.nDurTicks, c.nTicks) << "the ticks are kept";
        EXPECT_EQ(pv->m_input.nLonger, c.nLonger);
        EXPECT_EQ(On(SV_ID_DOT), c.bDot);
        EXPECT_FALSE(On(SV_ID_TRIPLET));
        EXPECT_EQ(pv->m_snap.nTicks, c.nSnap);
        EXPECT_EQ(Text(SV_ID_SNAPTICKS), std::to_string(c.nSnap == Q ? 1 : c.nSnap) + (c.nSnap == Q ? ":000" : ""));
        EXPECT_EQ(GetIniInt(g_szStaffSection, "Resolution", -1, NULL), c.nRes);
    }
    // quarters: the 8th to 32nd buttons cannot be chosen
    SetRes(0);
    EXPECT_EQ(NoteButtons(), "111000");
}

// The second press of a double click on the dot or the triplet: the button
// toggles back and the value goes back with it.
TEST_F(StaffStrip, ADoubleClickLeavesTheDotAndTheTripletAsBefore)
{
    AddNotes(0, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    static const struct { std::vector<int> before; int id; BOOL bOn; int nDur32, nTicks, nTuplet; } s_a[] = {
        { {}, SV_ID_DOT, FALSE, 8, Q, 32 },
        { { SV_ID_DOT }, SV_ID_DOT, TRUE, 12, 3 * Q / 2, 32 },
        { {}, SV_ID_TRIPLET, FALSE, 8, Q, 32 },
        { { 14, SV_ID_TRIPLET }, SV_ID_TRIPLET, TRUE, 4, Q / 3, 48 },
    };
    for (const auto& c : s_a) {
        Click(13);
        for (int id : c.before) Click(id);
        DoubleClick(c.id);
        CStaffView* pv = View();
        SCOPED_TRACE(c.id);
        EXPECT_EQ(On(c.id), c.bOn);
        EXPECT_EQ(pv->m_input.nDur32, c.nDur32);
        EXPECT_EQ(pv->m_input.nDurTicks, c.nTicks);
        EXPECT_EQ(pv->m_input.nTupletScale, c.nTuplet);
    }
    // a double click on a note value leaves it on
    DoubleClick(12);
    EXPECT_TRUE(On(12));
    EXPECT_EQ(View()->m_input.nDur32, 16);
}

// At 120 ticks a quarter: the triplet of a quarter is 80 ticks, shown under a
// beat as ticks alone; the triplet of a half is a beat and 40.
TEST_F(StaffStrip, TheDurationReadoutShowsTheInputInBeatsAndTicks)
{
    g_pSeq->SETPPQ(120);
    AddNotes(0, { { 0, 120, 67 } });
    ASSERT_TRUE(Open());
    EXPECT_EQ(Text(SV_ID_DURATION), "1:000") << "the quarter of a new view";
    EXPECT_EQ(Text(SV_ID_SNAPTICKS), "1:000");
    static const struct { std::vector<int> clicks; int nTicks; const char* pszDuration; const char* pszSnap; } s_a[] = {
        { { 13, SV_ID_TRIPLET }, 80, "80", "80" },
        { { 12, SV_ID_TRIPLET }, 160, "1:040", "80" },
        { { 14, SV_ID_DOT }, 90, "90", "30" },
        { { 11 }, 480, "4:000", "1:000" },
    };
    for (const auto& c : s_a) {
        for (int id : c.clicks) Click(id);
        SCOPED_TRACE(c.pszDuration);
        EXPECT_EQ(View()->m_input.nDurTicks, c.nTicks);
        EXPECT_EQ(Text(SV_ID_DURATION), c.pszDuration);
        EXPECT_EQ(Text(SV_ID_SNAPTICKS), c.pszSnap);
    }
    // a new timebase scales the input and the snap, and the readouts follow
    Click(14);
    g_pSeq->SETPPQ(240);
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TIMEBASE, MAKELPARAM(120, 240));
    EXPECT_EQ(View()->m_input.nDurTicks, 120);
    EXPECT_EQ(View()->m_snap.nTicks, 120);
    EXPECT_EQ(Text(SV_ID_DURATION), "120");
    EXPECT_EQ(Text(SV_ID_SNAPTICKS), "120");
}

// Typed keys press the buttons of the key table, the others the mnemonics of
// the boxes; a disabled button or window swallows its key.
TEST_F(StaffStrip, TypedKeysSwitchToolsAndValues)
{
    AddNotes(0, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    static const struct { char ch; int idOn; int nDur32; } s_a[] = {
        { 's', SV_ID_SELECT, 8 }, { 'b', SV_ID_SCRUB, 8 }, { 'E', SV_ID_ERASE, 8 }, { 'd', SV_ID_DRAW, 8 },
        { '8', 14, 4 }, { '.', SV_ID_DOT, 6 }, { 't', SV_ID_TRIPLET, 4 }, { '1', 11, 32 }, { '2', 12, 16 },
        { '6', 15, 2 }, { '4', 13, 8 },
    };
    for (const auto& c : s_a) {
        Type(c.ch);
        SCOPED_TRACE(std::string(1, c.ch));
        EXPECT_TRUE(On(c.idOn));
        EXPECT_EQ(pv->m_input.nDur32, c.nDur32);
    }
    EXPECT_TRUE(pv->m_pTool && pv->m_pTool->UsesKindButtons()) << "the Draw tool again";
    EXPECT_EQ(pv->m_input.nTupletScale, 32);
    // "3": the 32nd is past the 16ths the view shows
    Type('3');
    EXPECT_TRUE(On(13));
    EXPECT_FALSE(On(16));
    // "." on the finest value: the dot is disabled and stays off
    Type('6');
    Type('.');
    EXPECT_FALSE(On(SV_ID_DOT));
    EXPECT_EQ(pv->m_input.nDur32, 2);
    // a disabled view takes no key
    EnableWindow(m_hwnd, FALSE);
    Type('8');
    EnableWindow(m_hwnd, TRUE);
    EXPECT_TRUE(On(15));
    EXPECT_EQ(pv->m_input.nDur32, 2);
    // a mnemonic: "&Fill"
    BOOL bFill = pv->m_bFill;
    Type('f');
    EXPECT_EQ(pv->m_bFill, !bFill);
    EXPECT_EQ(IsDlgButtonChecked(m_hwnd, SV_ID_FILL) == BST_CHECKED, !bFill);
    Type('F');
    EXPECT_EQ(pv->m_bFill, bFill);
}

// A click on the duration readout asks for the input duration: OK stores
// what was typed, Cancel and a bad value change nothing.
TEST_F(StaffStrip, TheDurationReadoutAsksForTheDuration)
{
    AddNotes(0, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    static const struct { const char* pszTyped; BOOL bOk; int nTicks; const char* pszShown; size_t nBoxes; } s_a[] = {
        { "1:240", TRUE, 720, "1:240", 1 },
        { "100", TRUE, 100, "100", 1 },
        { "5:000", TRUE, 2400, "5:000", 1 },
        { "2:000", FALSE, 2400, "5:000", 1 },  // cancelled
        { "x", TRUE, 2400, "5:000", 2 },      // the field's message, then cancelled
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszTyped);
        std::string sMessage;
        HWND hwndPrompt = NULL;
        CModalDriver driver({
            [&](HWND h, const SeenDialog&) {
                hwndPrompt = h;
                SetDlgItemTextA(h, 257, c.pszTyped);
                PostMessage(h, WM_COMMAND, c.bOk ? IDOK : IDCANCEL, 0);
            },
            [&](HWND h, const SeenDialog& seen) {
                sMessage = seen.AllText();
                PostMessage(h, WM_COMMAND, IDOK, 0);
                PostMessage(hwndPrompt, WM_COMMAND, IDCANCEL, 0);
            },
        });
        Click(SV_ID_DURATION);
        EXPECT_FALSE(driver.bWatchdogFired);
        ASSERT_EQ(driver.seen.size(), c.nBoxes);
        const SeenDialog& d = driver.seen[0];
        EXPECT_EQ(d.sCaption, "Note Duration");
        EXPECT_EQ(d.Find(256) ? d.Find(256)->sText : "", "Enter input note duration");
        EXPECT_EQ(d.nHelpContext, 554u);
        if (c.nBoxes > 1) {
            EXPECT_NE(sMessage.find("Invalid value."), std::string::npos) << sMessage;
        }
        EXPECT_EQ(pv->m_input.nDurTicks, c.nTicks);
        EXPECT_EQ(Text(SV_ID_DURATION), c.pszShown);
    }
}

// A click on the snap readout opens the Snap-To dialog on the view's snap:
// a value past a quarter note is held to a quarter.
TEST_F(StaffStrip, TheSnapReadoutOpensTheSnapDialog)
{
    AddNotes(0, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    static const struct { const char* pszTyped; BOOL bOk; int nTicks; const char* pszShown; size_t nBoxes; } s_a[] = {
        { "120", TRUE, 120, "120", 1 },
        { "1920", TRUE, Q, "1:000", 1 },      // a whole note: held to the quarter
        { "60", FALSE, Q, "1:000", 1 },       // cancelled
        { "0", TRUE, Q, "1:000", 2 },         // no "<none>" here: the field's message, then cancelled
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszTyped);
        std::string sMessage, sCaption;
        HWND hwndSnap = NULL;
        CModalDriver driver({
            [&](HWND h, const SeenDialog& seen) {
                hwndSnap = h;
                sCaption = seen.sCaption;
                SetDlgItemTextA(h, 5776, c.pszTyped);
                PostMessage(h, WM_COMMAND, c.bOk ? IDOK : IDCANCEL, 0);
            },
            [&](HWND h, const SeenDialog& seen) {
                sMessage = seen.AllText();
                PostMessage(h, WM_COMMAND, IDOK, 0);
                PostMessage(hwndSnap, WM_COMMAND, IDCANCEL, 0);
            },
        });
        Click(SV_ID_SNAPTICKS);
        EXPECT_FALSE(driver.bWatchdogFired);
        ASSERT_EQ(driver.seen.size(), c.nBoxes);
        if (c.nBoxes > 1) {
            EXPECT_NE(sMessage.find("Please try again."), std::string::npos) << sMessage;
        }
        EXPECT_EQ(pv->m_snap.nTicks, c.nTicks);
        EXPECT_EQ(Text(SV_ID_SNAPTICKS), c.pszShown);
    }
}

// The pedal kind can be chosen only while pedal marks are shown; hiding them
// while it is on puts the Draw tool on quarter notes.
TEST_F(StaffStrip, ThePedalButtonFollowsShowPedalEvents)
{
    AddNotes(0, { { 0, Q, 67 } });
    g_bStaffShowPedalEvents = TRUE;
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    EXPECT_TRUE(Enabled(STAFFKIND_PEDAL));
    Click(STAFFKIND_PEDAL);
    EXPECT_EQ(pv->m_nDrawKind, STAFFKIND_PEDAL);
    static const struct { BOOL bShow; BOOL bEnabled; int idKind; } s_a[] = {
        { FALSE, FALSE, STAFFKIND_QUARTER },
        { TRUE, TRUE, STAFFKIND_QUARTER },
    };
    for (const auto& c : s_a) {
        g_bStaffShowPedalEvents = c.bShow;
        PostToStaffViews(NULL, WMU_STAFFPEDALS, 0, 0);
        CTestFrame::Pump();
        EXPECT_EQ(Enabled(STAFFKIND_PEDAL), c.bEnabled) << c.bShow;
        EXPECT_EQ(pv->m_nDrawKind, c.idKind) << c.bShow;
        EXPECT_TRUE(On(c.idKind));
    }
    // a view opened while they are hidden starts with the button disabled
    g_bStaffShowPedalEvents = FALSE;
    WriteIniInt(g_szStaffSection, "ShowPedalEvents", 0, NULL);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Enabled(STAFFKIND_PEDAL));
}

// A new view starts with the Draw tool, which snaps as the Snap box says: a
// note drawn between the beats lands on the grid only while the box is on.
TEST_F(StaffStrip, ANewViewsDrawToolSnapsAsTheSnapBoxSays)
{
    AddNotes(0, { { 0, Q, 67 } });
    for (int bSnap : { 1, 0 }) {
        SCOPED_TRACE(bSnap);
        if (m_hwnd) SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        WriteIniInt(g_szStaffSection, "SnapTo", bSnap, NULL);
        ASSERT_TRUE(Open());
        EXPECT_EQ(IsDlgButtonChecked(m_hwnd, SV_ID_SNAP) == BST_CHECKED, bSnap != 0);
        CStaffView* pv = View();
        Repaint();
        CSTREAM* pClip = Track(0)->m_streams.GETAT(0);
        int nBefore = pClip->GETCOUNT();
        LONG t = 2 * Q + 3 * Q / 8;
        POINT pt = { StaffTextX(pv->m_aSlots[1], t, g_nStaffPpq, pv->m_metrics.nHeadWidth) - pv->m_nOriginX,
                     StaffStepY(pv, 0, 39) - pv->m_nOriginY };
        HWND hwndPane = pv->m_hwndPane;
        SendMessage(hwndPane, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        SendMessage(hwndPane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        SendMessage(hwndPane, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        CTestFrame::Pump();
        ASSERT_EQ(pClip->GETCOUNT(), nBefore + 1);
        LONG lDrawn = -1;
        for (int i = 0; i < pClip->GETCOUNT(); i++)
            if (pClip->GETAT(i).GETTIME() != 0) lDrawn = pClip->GETAT(i).GETTIME();
        if (bSnap) {
            EXPECT_EQ(lDrawn % Q, 0) << lDrawn;
        } else {
            EXPECT_NE(lDrawn % Q, 0) << lDrawn;
        }
        while (UndoLast()) {}
    }
}

// Fill or Trim switched from the keyboard while a note is dragged ends the
// drag first: the note stays where it was.
TEST_F(StaffStrip, FillAndTrimCancelADrag)
{
    for (int idBox : { SV_ID_FILL, SV_ID_TRIM }) {
        SCOPED_TRACE(idBox);
        if (m_hwnd) SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        CSTREAM* pClip = Track(0)->m_streams.GETAT(0);
        pClip->REMOVEALL();
        AddNotes(0, { { Q, Q, 67 } });
        ASSERT_TRUE(Open());
        CStaffView* pv = View();
        Repaint();
        HWND hwndPane = pv->m_hwndPane;
        auto at = [&](int nStep) {
            int x = StaffTextX(pv->m_aSlots[1], Q, g_nStaffPpq, pv->m_metrics.nHeadWidth) - pv->m_nOriginX
                    + pv->m_metrics.nHeadWidth / 2;
            return MAKELPARAM(x, StaffStepY(pv, 0, nStep) - pv->m_nOriginY);
        };
        SendMessage(hwndPane, WM_MOUSEMOVE, 0, at(39));
        SendMessage(hwndPane, WM_LBUTTONDOWN, MK_LBUTTON, at(39));
        SendMessage(hwndPane, WM_MOUSEMOVE, MK_LBUTTON, at(42));
        ASSERT_EQ(GetCapture(), hwndPane) << "the note is dragged";
        BOOL bBox = IsDlgButtonChecked(m_hwnd, idBox) == BST_CHECKED;
        Type(idBox == SV_ID_FILL ? 'f' : 'm');
        EXPECT_EQ(IsDlgButtonChecked(m_hwnd, idBox) == BST_CHECKED, !bBox);
        EXPECT_NE(GetCapture(), hwndPane);
        SendMessage(hwndPane, WM_LBUTTONUP, 0, at(42));
        CTestFrame::Pump();
        ASSERT_EQ(pClip->GETCOUNT(), 1);
        EXPECT_EQ(pClip->GETAT(0).GETKEY(), 67);
        EXPECT_EQ(pClip->GETAT(0).GETTIME(), Q);
        EXPECT_EQ(GetUndoCount(), 0);
        Type(idBox == SV_ID_FILL ? 'f' : 'm');       // the box as it was
    }
}

// Each tool and kind button says on the status line what it does now.
TEST_F(StaffStrip, TheButtonsTellWhatTheyDoOnTheStatusLine)
{
    AddNotes(0, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    ASSERT_TRUE(g_hwndMsgLine);
    static const struct { int id; const char* pszText; } s_a[] = {
        { SV_ID_SELECT, "Use this Select tool to select events, and to move them around multiply." },
        { SV_ID_ERASE, "Use this Erase tool to erase events." },
        { SV_ID_SCRUB, "Use this Scrub tool to drag horizontally over time to hear notes." },
        { SV_ID_DRAW, "Use this Draw tool to add, delete, and move individual events (event type buttons to the right)." },
        { STAFFKIND_LYRIC, "The Draw tool will now work on lyric events." },
        { STAFFKIND_CHORD, "The Draw tool will now work on chord events." },
        { STAFFKIND_EXPRESSION, "The Draw tool will now work on expression events." },
        { STAFFKIND_HAIRPIN, "The Draw tool will now work on hairpin events." },
        { STAFFKIND_PEDAL, "The Draw tool will now work on pedal events." },
        { 14, "The Draw tool will now work on note events of this size." },
    };
    for (const auto& c : s_a) {
        SetWindowTextA(g_hwndMsgLine, "");
        Click(c.id);
        char sz[256] = "";
        GetWindowTextA(g_hwndMsgLine, sz, sizeof sz);
        EXPECT_STREQ(sz, c.pszText) << c.id;
    }
}
