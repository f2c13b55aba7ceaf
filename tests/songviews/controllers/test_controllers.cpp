// The Controllers view in a real frame over a real song: the value map, the
// settings it reads, the ruler's boxes, zoom, and each tool's strokes sent as
// mouse messages, every edit undone and redone.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "support/modaldriver.h"
#include <vector>
#include "support/framefixture.h"
#include "support/testviews.h"
#include "support/screenshot.h"
#include "tarvek.h"
#include "resource.h"
#include "res_controllers.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/view.h"
#include "songviews/controllers/controllers.h"

namespace {

// Opens the Controllers view over a song with one track and one clip, works it through the mouse,
// key and command messages a user would cause, and compares the clip's events, the view's fields
// and the undo list. Settings go into the ini before OpenView, which makes the view that reads
// them; OneTickPerColumn comes after it, since it changes the open view. From then on column x is
// tick x, and row y stands for value 127 - y of an ordinary controller, so mouse points read as
// time and value. A second MDI child, the probe, counts the broadcasts.
int s_nHints;           // WMU_SONGCHANGED heard by the probe

// The probe is an inactive view, so edits reach it as posted hints: s_nHints moves when messages
// are pumped, not when the edit returns.
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_SONGCHANGED && wParam == HINT_TRACKEVENTS)
        s_nHints++;
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

struct Value { LONG t; int v; };

class Controllers : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(900, 700);
        ASSERT_TRUE(m_frame->hwnd());
        // Classes last for the whole process and the fixture is set up anew for each test, so they
        // are registered in the first one.
        static BOOL s_bClasses;
        if (!s_bClasses) {
            HINSTANCE hInst = GetModuleHandle(NULL);
            RegisterChkBitClass(hInst);
            struct { LPCSTR psz; WNDPROC pfn; int nBrush; } a[] = {
                { "CV.1", ControllersWndProc, COLOR_BTNFACE + 1 }, { "CV.2", CtrlGraphWndProc, 0 },
                { "CV.3", CtrlRulerWndProc, COLOR_BTNFACE + 1 }, { "CV.4", CtrlScaleWndProc, 0 },
                { "CtrlTestProbe", ProbeProc, 0 },
            };
            for (auto& c : a) {
                WNDCLASS wc = {};
                wc.lpfnWndProc = c.pfn;
                wc.hInstance = hInst;
                wc.hCursor = LoadCursor(NULL, IDC_ARROW);
                wc.hbrBackground = c.nBrush ? (HBRUSH)(INT_PTR)c.nBrush : NULL;
                wc.lpszClassName = c.psz;
                ASSERT_TRUE(RegisterClass(&wc));
            }
            s_bClasses = TRUE;
        }
        // Empties the section so that a setting left by another test does not count: the view then
        // opens with controller 1 at zoom 50.
        WriteIniString(g_szControllersSection, NULL, NULL, NULL);
        LoadColorAssignments();
        InitColors();
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        ClearUndoHistory();
        m_pTrack = CTRACK::CREATE(g_pSeq, 1);
        ASSERT_TRUE(m_pTrack);
        m_pTrack->SETCHAN(0);
        m_pClip = CSTREAM::CREATE(m_pTrack);
        ASSERT_TRUE(m_pClip);
        MDICREATESTRUCT mcs = {};
        mcs.szClass = "CtrlTestProbe";
        mcs.szTitle = "probe";
        mcs.hOwner = GetModuleHandle(NULL);
        mcs.x = 700; mcs.y = 500; mcs.cx = 100; mcs.cy = 80;
        SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
        s_nHints = 0;
    }
    void TearDown() override
    {
        // The view goes while its track and clip still exist, and the undo list is emptied before
        // the song its entries refer to is destroyed.
        CloseView();
        ClearUndoHistory();
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
        WriteIniString(g_szControllersSection, NULL, NULL, NULL);
    }
    void OpenView(int cx = 640, int cy = 400)
    {
        // One view at a time: a test may call this again to have changed settings or events read
        // anew. m_p belongs to the window, so a pointer kept from before is dead after this.
        CloseView();
        MDICREATESTRUCT mcs = {};
        mcs.szClass = "CV.1";
        mcs.szTitle = "";
        mcs.hOwner = GetModuleHandle(NULL);
        // cx and cy are the client size wanted; the border and caption are added here, as
        // WM_MDICREATE takes the outer size.
        RECT rc = { 0, 0, cx, cy };
        AdjustWindowRectEx(&rc, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_MDICHILD);
        mcs.x = 0; mcs.y = 0; mcs.cx = rc.right - rc.left; mcs.cy = rc.bottom - rc.top;
        mcs.lParam = (LPARAM)m_pTrack;
        m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
        ASSERT_TRUE(m_hwnd);
        m_p = ControllersViewFromHwnd(m_hwnd);
        ASSERT_TRUE(m_p);
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)m_hwnd, 0);
        CTestFrame::Pump();
        UpdateWindow(m_hwnd);
    }
    void CloseView()
    {
        // A view may have closed itself, as when its track was deleted, so the handle is tested
        // before use.
        if (m_hwnd && IsWindow(m_hwnd))
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        m_hwnd = NULL;
        m_p = nullptr;
        CTestFrame::Pump();
    }
    static void Add(CSTREAM* pClip, int nKind, int nChannel, LONG t, int n1, int n2 = 0)
    {
        CEVENT e(nKind | nChannel, n1, n2);
        e.SETTIME(t);
        // Looking for the first event at t + 1 or later puts the new one behind any at the same
        // time. Three events added at 0 thus keep the indexes 0, 1 and 2, which the tests count
        // on.
        pClip->INSERTAT(pClip->INDEXFORTIMEGE(t + 1), e, 1);
    }
    // the shown kind's values in a clip, in order
    std::vector<Value> Values(CSTREAM* pClip = nullptr)
    {
        std::vector<Value> a;
        pClip = pClip ? pClip : m_pClip;
        for (int i = 0; i < pClip->GETCOUNT(); i++) {
            int v;
            if (GetControllerValue(m_p, pClip->GETAT(i), &v))
                a.push_back({ pClip->GETAT(i).GETTIME(), v });
        }
        return a;
    }
    void Mouse(UINT msg, int x, int y, UINT nKeys = 0)
    {
        // The casts keep the low 16 bits, so a negative coordinate survives the packing. The
        // message is sent, not posted, and has been handled on return.
        SendMessage(m_p->m_hwndGraph, msg, nKeys, MAKELPARAM((WORD)(short)x, (WORD)(short)y));
    }
    // One point makes a plain click. The button is held in nKeys for the moves and let go for the
    // last message, as Windows reports it. Pumping at the end delivers the hints posted to the
    // probe.
    void Drag(std::vector<POINT> pts, UINT nKeys = 0)
    {
        Mouse(WM_LBUTTONDOWN, pts[0].x, pts[0].y, nKeys | MK_LBUTTON);
        for (size_t i = 1; i < pts.size(); i++)
            Mouse(WM_MOUSEMOVE, pts[i].x, pts[i].y, nKeys | MK_LBUTTON);
        Mouse(WM_LBUTTONUP, pts.back().x, pts.back().y, nKeys);
        CTestFrame::Pump();
    }
    void Tool(int id)
    {
        SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(m_hwnd, id));
    }
    int Selected()
    {
        int n = 0;
        for (int i = 0; i < m_pClip->GETCOUNT(); i++)
            n += m_p->m_sel.IsEventSelected(m_pClip, i, SELUNITS_NONE, NULL, NULL) ? 1 : 0;
        return n;
    }
    // every column's time is one tick apart at this zoom and timebase
    void OneTickPerColumn()
    {
        // The view keeps its own copy of the timebase, so both are set. With the left edge at 0,
        // column 20 is tick 20.
        g_pSeq->m_nTimebase = 120;
        m_p->m_nTimebase = 120;
        m_p->m_nZoom = 100;
        m_p->m_lLeft = 0;
    }
    static void Settle()
    {
        for (int i = 0; i < 4; i++) {
            CTestFrame::Pump();
            Sleep(50);
        }
    }
    std::unique_ptr<CTestFrame> m_frame;
    CTRACK* m_pTrack = nullptr;
    CSTREAM* m_pClip = nullptr;
    HWND m_hwnd = NULL;
    CControllersView* m_p = nullptr;
};

bool operator==(const Value& a, const Value& b) { return a.t == b.t && a.v == b.v; }
void PrintTo(const Value& v, std::ostream* os) { *os << "(" << v.t << ", " << v.v << ")"; }

// ---- values, rows and settings

TEST_F(Controllers, RowsMapToTheStoredValueOfEachKind)
{
    OpenView();
    // An ordinary kind gives 127 - y, the wheel (128 - y) * 128: row 64 gives 64 * 128 = 8192, row
    // 127 gives 128. Row 0 would give 16384, one more than 14 bits hold, hence 16383.
    struct { int nKind, y, v; } cases[] = {
        { 7, 0, 127 }, { 7, 127, 0 }, { 7, 200, 0 }, { 7, -5, 127 },          // clamped to 0..127
        { CTRLKIND_AFTERTOUCH, 27, 100 },
        { CTRLKIND_WHEEL, 0, 16383 }, { CTRLKIND_WHEEL, 1, 16256 },          // 16384 clamped
        { CTRLKIND_WHEEL, 64, 8192 }, { CTRLKIND_WHEEL, 127, 128 }, { CTRLKIND_WHEEL, 140, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nKind << " row " << c.y);
        SetControllerKind(m_p, c.nKind);
        EXPECT_EQ(CtrlValueOfRow(m_p, c.y), c.v);
    }
    SetControllerKind(m_p, CTRLKIND_WHEEL);
    EXPECT_EQ(m_p->m_nScale, 128);
    EXPECT_EQ(m_p->m_nTopValue, 16383);
    EXPECT_EQ(m_p->GetMaxValue(), 16383);
    SetControllerKind(m_p, 10);
    EXPECT_EQ(m_p->m_nScale, 1);
    EXPECT_EQ(m_p->m_nTopValue, 127);
    EXPECT_EQ(m_p->GetMaxValue(), 127);
}

TEST_F(Controllers, BarRectanglesAndThePredicate)
{
    // The indexes 0 to 4 used below follow this order. The wheel's value is the second data byte
    // times 128 plus the first, so 0 and 127 give 16256.
    Add(m_pClip, EVK_CONTROL, 0, 0, 7, 100);
    Add(m_pClip, EVK_CONTROL, 0, 0, 10, 100);   // another controller
    Add(m_pClip, EVK_CONTROL, 1, 0, 7, 100);    // another channel
    Add(m_pClip, EVK_WHEEL, 0, 60, 0, 0);       // wheel 0
    Add(m_pClip, EVK_WHEEL, 0, 120, 0, 127);    // wheel 16256
    OpenView();
    OneTickPerColumn();
    SetControllerKind(m_p, 7);
    RECT rc = GetControllerRect(m_p, m_pClip, 0);
    // Value 100 puts the top at 127 - 100 = 27; the bar reaches down to 128 and is two columns
    // wide.
    EXPECT_EQ(rc.left, 0); EXPECT_EQ(rc.right, 2); EXPECT_EQ(rc.top, 27); EXPECT_EQ(rc.bottom, 128);
    EXPECT_TRUE(m_p->IsEventInSet(m_pClip->GETAT(0)));
    EXPECT_FALSE(m_p->IsEventInSet(m_pClip->GETAT(1)));
    EXPECT_FALSE(m_p->IsEventInSet(m_pClip->GETAT(2)));
    EXPECT_TRUE(IsRectEmpty(&(rc = GetControllerRect(m_p, m_pClip, 3))));
    SetControllerKind(m_p, CTRLKIND_WHEEL);
    // A wheel bar hangs from the centre, 8192, or stands on it. For value 0 it runs from row 8191
    // / 128 = 63 down to 128; for 16256, further on, from row 127 / 128 = 0 down to 64.
    rc = GetControllerRect(m_p, m_pClip, 3);        // below the centre
    EXPECT_EQ(rc.left, 60); EXPECT_EQ(rc.top, (16383 - 8192) / 128); EXPECT_EQ(rc.bottom, 16383 / 128 + 1);
    rc = GetControllerRect(m_p, m_pClip, 4);        // above it
    EXPECT_EQ(rc.top, (16383 - 16256) / 128); EXPECT_EQ(rc.bottom, (16383 - 8192) / 128 + 1);
    CSTREAM* pHit;
    int nIndex;
    LONG lTime;
    // The bar at tick 120 covers columns 120 and 121. The time returned is that of the column,
    // 121, not the event's own 120.
    EXPECT_TRUE(CtrlHitTest(m_p, 121, 30, &pHit, &nIndex, &lTime));
    EXPECT_EQ(pHit, m_pClip); EXPECT_EQ(nIndex, 4); EXPECT_EQ(lTime, 121);
    // A miss still gives a clip, the current one, with -1 as the index.
    EXPECT_FALSE(CtrlHitTest(m_p, 90, 30, &pHit, &nIndex, &lTime));
    EXPECT_EQ(nIndex, -1); EXPECT_EQ(pHit, m_p->m_pCurrentClip);
}

TEST_F(Controllers, SettingsFromTheIniAreChecked)
{
    // Controls from -2 to 120 pass, and so do zooms of 10 and 100, while 0, 5 and 1000 do not. The
    // two settings are judged apart: 7 with 1000 keeps the 7 and replaces just the zoom.
    struct { LPCSTR pszControl, pszXres; int nKind, nZoom; } cases[] = {
        { NULL, NULL, 1, 50 },                  // missing: the defaults
        { "-2", "100", CTRLKIND_WHEEL, 100 },
        { "120", "10", 120, 10 },
        { "121", "0", 1, 50 },                  // outside: the defaults again
        { "-3", "5", 1, 50 },
        { "7", "1000", 7, 50 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pszControl ? c.pszControl : "-") << " " << (c.pszXres ? c.pszXres : "-"));
        WriteIniString(g_szControllersSection, "Control", c.pszControl, NULL);
        WriteIniString(g_szControllersSection, "Xres", c.pszXres, NULL);
        OpenView();
        EXPECT_EQ(m_p->m_nKind, c.nKind);
        EXPECT_EQ(m_p->m_nZoom, c.nZoom);
        // a current tool from the start: the select tool
        EXPECT_NE(dynamic_cast<CCtrlSelectTool*>(m_p->m_pTool), nullptr);
        EXPECT_EQ(SendDlgItemMessage(m_hwnd, CV_ID_SELECT, CHKBIT_GETSTATE, 0, 0), 1);
    }
}

TEST_F(Controllers, DefaultChannelFromTheTrackOrItsFirstEvent)
{
    m_pTrack->SETCHAN(5);
    OpenView();
    EXPECT_EQ(m_p->m_nChannel, 5);
    // With -1 the track names no channel. The view then falls back to 0 for an empty clip; with
    // events it takes the wheel's channel 3 at tick 10, past the note on 9 and ahead of the
    // controller on 4. The choice is made on opening, hence the repeated OpenView.
    m_pTrack->SETCHAN(-1);
    OpenView();
    EXPECT_EQ(m_p->m_nChannel, 0);
    Add(m_pClip, EVK_NOTE, 9, 0, 60, 90);       // notes do not count
    Add(m_pClip, EVK_WHEEL, 3, 10, 0, 64);
    Add(m_pClip, EVK_CONTROL, 4, 20, 7, 64);
    OpenView();
    EXPECT_EQ(m_p->m_nChannel, 3);
    HWND hwndChan = GetDlgItem(m_p->m_hwndRuler, CV_ID_CHANNELBOX);
    EXPECT_EQ(SendMessage(hwndChan, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessage(hwndChan, CB_GETCOUNT, 0, 0), 16);
    char sz[32];
    SendMessage(hwndChan, CB_GETLBTEXT, 15, (LPARAM)sz);
    EXPECT_STREQ(sz, "Channel 16");
}

TEST_F(Controllers, KindBoxListsTheSpecialsAndEveryControllerAndSwitchesKinds)
{
    Add(m_pClip, EVK_CONTROL, 0, 0, 1, 50);
    OpenView();
    HWND hwndKind = GetDlgItem(m_p->m_hwndRuler, CV_ID_KINDBOX);
    ASSERT_TRUE(hwndKind);
    // Two special kinds plus controllers 0 to 120 make 123, so controller n is at index n + 2.
    EXPECT_EQ(SendMessage(hwndKind, CB_GETCOUNT, 0, 0), 123);
    EXPECT_EQ(SendMessage(hwndKind, CB_GETCURSEL, 0, 0), 3);    // controller 1
    char sz[64];
    SendMessage(hwndKind, CB_GETLBTEXT, 0, (LPARAM)sz);
    EXPECT_STREQ(sz, "Pitch Wheel");
    SendMessage(hwndKind, CB_GETLBTEXT, 1, (LPARAM)sz);
    EXPECT_STREQ(sz, "Channel Aftertouch");
    m_p->m_sel.SelectEventRange(m_pClip, 0);
    SendMessage(hwndKind, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL moves the selection without notifying the parent, so the CBN_SELCHANGE a user's
    // choice would cause is sent by hand.
    SendMessage(m_p->m_hwndRuler, WM_COMMAND, MAKEWPARAM(CV_ID_KINDBOX, CBN_SELCHANGE), (LPARAM)hwndKind);
    EXPECT_EQ(m_p->m_nKind, CTRLKIND_WHEEL);
    EXPECT_EQ(m_p->m_nScale, 128);
    EXPECT_TRUE(m_p->m_sel.IsEmpty());          // another kind empties the selection
    EXPECT_EQ(ReadIni(g_szControllersSection, "Control"), "-2");
    // another channel keeps it
    SendMessage(hwndKind, CB_SETCURSEL, 3, 0);
    SendMessage(m_p->m_hwndRuler, WM_COMMAND, MAKEWPARAM(CV_ID_KINDBOX, CBN_SELCHANGE), (LPARAM)hwndKind);
    m_p->m_sel.SelectEventRange(m_pClip, 0);
    HWND hwndChan = GetDlgItem(m_p->m_hwndRuler, CV_ID_CHANNELBOX);
    SendMessage(hwndChan, CB_SETCURSEL, 2, 0);
    SendMessage(m_p->m_hwndRuler, WM_COMMAND, MAKEWPARAM(CV_ID_CHANNELBOX, CBN_SELCHANGE), (LPARAM)hwndChan);
    EXPECT_EQ(m_p->m_nChannel, 2);
    EXPECT_FALSE(m_p->m_sel.IsEmpty());
}

TEST_F(Controllers, ZoomButtonsStopAtTheirLimitsAndShiftJumps)
{
    OpenView();
    // A step is 10, and one that would pass 10 or 100 is not made at all: 95 stays 95 and does not
    // move to 100. With Shift the zoom goes straight to the limit.
    struct { int nZoom, id; BOOL bShift; int nAfter; } cases[] = {
        { 50, CV_ID_ZOOMIN, FALSE, 60 }, { 100, CV_ID_ZOOMIN, FALSE, 100 }, { 95, CV_ID_ZOOMIN, FALSE, 95 },
        { 50, CV_ID_ZOOMOUT, FALSE, 40 }, { 20, CV_ID_ZOOMOUT, FALSE, 10 }, { 15, CV_ID_ZOOMOUT, FALSE, 15 },
        { 50, CV_ID_ZOOMIN, TRUE, 100 }, { 50, CV_ID_ZOOMOUT, TRUE, 10 },
    };
    BYTE keys[256];
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nZoom << " " << c.id << " " << c.bShift);
        GetKeyboardState(keys);
        // The high bit marks Shift as down in this thread's key table; it is cleared again after
        // the loop, or the tests that follow would run with Shift held.
        keys[VK_SHIFT] = c.bShift ? 0x80 : 0;
        SetKeyboardState(keys);
        m_p->m_nZoom = (short)c.nZoom;
        SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), 0);
        EXPECT_EQ(m_p->m_nZoom, c.nAfter);
        if (c.nAfter != c.nZoom) {
            EXPECT_EQ(ReadIni(g_szControllersSection, "Xres"), std::to_string(c.nAfter));
        }
    }
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

TEST_F(Controllers, ToolKeysAndButtonsChangeTheTool)
{
    OpenView();
    struct { UINT key; int id; } cases[] = { { 'D', CV_ID_PENCIL }, { 'L', CV_ID_LINE }, { 'E', CV_ID_ERASER }, { 'S', CV_ID_SELECT } };
    for (auto& c : cases) {
        SendMessage(m_hwnd, WM_KEYDOWN, c.key, 0);
        CTestFrame::Pump();
        // The tool ids have to be consecutive from CV_ID_SELECT to CV_ID_ERASER; the loop looks at
        // all four buttons and expects just one to be on.
        for (int id = CV_ID_SELECT; id <= CV_ID_ERASER; id++)
            EXPECT_EQ(SendDlgItemMessage(m_hwnd, id, CHKBIT_GETSTATE, 0, 0), id == c.id ? 1 : 0) << c.key;
    }
    Tool(CV_ID_PENCIL);
    EXPECT_NE(dynamic_cast<CCtrlPencilTool*>(m_p->m_pTool), nullptr);
    Tool(CV_ID_PENCIL);                          // pressing the current tool again keeps it on
    EXPECT_EQ(SendDlgItemMessage(m_hwnd, CV_ID_PENCIL, CHKBIT_GETSTATE, 0, 0), 1);
    // Left at the start of the song and Ctrl+Left with one clip beep and move nothing
    m_p->m_lLeft = 0;
    SendMessage(m_hwnd, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(m_p->m_lLeft, 0);
}

TEST(ControllersLayout, PlacesFromTheClientSize)
{
    CtrlLayoutRect a[11];
    // The sizes are what the fixed parts leave: graph width 600 - 64 - 17 = 519, graph height 400
    // - 48 - 17 = 335, and the horizontal bar 600 - 3 * 17 = 549, with two zoom buttons and the
    // corner taken off.
    ASSERT_EQ(ControllersLayoutRects(600, 400, 8, 16, 17, 17, a), 11);
    struct { int id, x, y, cx, cy; } want[] = {
        { CV_ID_HSCROLL, 0, 383, 549, 17 }, { CV_ID_VSCROLL, 583, 0, 17, 383 },
        { CV_ID_SELECT, 0, 0, 32, 24 }, { CV_ID_PENCIL, 32, 0, 32, 24 }, { CV_ID_LINE, 0, 24, 32, 24 },
        { CV_ID_ERASER, 32, 24, 32, 24 }, { CV_ID_ZOOMOUT, 549, 383, 17, 17 }, { CV_ID_ZOOMIN, 566, 383, 17, 17 },
        { CV_ID_RULER, 64, 0, 519, 48 }, { CV_ID_SCALE, 0, 48, 64, 335 }, { CV_ID_GRAPH, 64, 48, 519, 335 },
    };
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(a[i].id, want[i].id);
        EXPECT_EQ(a[i].x, want[i].x) << i; EXPECT_EQ(a[i].y, want[i].y) << i;
        EXPECT_EQ(a[i].cx, want[i].cx) << i; EXPECT_EQ(a[i].cy, want[i].cy) << i;
    }
    // too small: no negative sizes
    ControllersLayoutRects(20, 20, 8, 16, 17, 17, a);
    // 20 - 64 - 17 would be negative, and such a size has to come out as no less than 0.
    for (auto& r : a) {
        EXPECT_GE(r.cx, 0) << r.id;
        EXPECT_GE(r.cy, 0) << r.id;
    }
}

// ---- the drawing tools

TEST_F(Controllers, PencilLeavesOnlyWhatItDrewAndUndoes)
{
    Add(m_pClip, EVK_CONTROL, 0, 5, 1, 10);
    Add(m_pClip, EVK_CONTROL, 0, 15, 1, 20);
    Add(m_pClip, EVK_CONTROL, 0, 100, 1, 30);   // after the stroke
    Add(m_pClip, EVK_CONTROL, 0, 12, 7, 99);    // another controller inside it
    OpenView();
    OneTickPerColumn();
    Tool(CV_ID_PENCIL);
    // Rows 27, 37 and 47 are values 100, 90 and 80. The stroke spans ticks 2 to 20, so the old
    // events at 5 and 15 give way, the one at 100 stays, and controller 7 at 12 is not touched.
    Drag({ { 2, 27 }, { 3, 27 }, { 4, 27 }, { 5, 37 }, { 6, 37 }, { 20, 47 } });
    std::vector<Value> drawn = Values();
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn.front(), (Value{ 2, 100 }));
    EXPECT_EQ(drawn.back(), (Value{ 100, 30 }));
    for (const Value& v : drawn)
        EXPECT_TRUE(v.v == 100 || v.v == 90 || v.v == 80 || v.t == 100) << v.t << " " << v.v;
    EXPECT_FALSE(std::any_of(drawn.begin(), drawn.end(), [](const Value& v) { return v == Value{ 5, 10 } || v == Value{ 15, 20 }; }));
    EXPECT_EQ(m_pClip->GETCOUNT(), (int)drawn.size() + 1);    // controller 7 stays
    EXPECT_EQ(GetUndoCount(), 1);
    char szName[64];
    LoadString(GetModuleHandle(NULL), IDS_DRAW_CONTROLLERS, szName, sizeof szName);
    EXPECT_STREQ(GetUndoEntry(0)->GetName(), szName);
    EXPECT_GT(s_nHints, 0);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Values(), (std::vector<Value>{ { 5, 10 }, { 15, 20 }, { 100, 30 } }));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Values(), drawn);
}

TEST_F(Controllers, HorizontalPencilStrokeLeavesOneEvent)
{
    OpenView();
    OneTickPerColumn();
    Tool(CV_ID_PENCIL);
    // Row 63 is value 64. The later points repeat it and so add no event.
    Drag({ { 10, 63 }, { 20, 63 }, { 30, 63 } });
    EXPECT_EQ(Values(), (std::vector<Value>{ { 10, 64 } }));
}

TEST_F(Controllers, LineWritesARampOneEventPerChange)
{
    OpenView();
    OneTickPerColumn();
    Tool(CV_ID_LINE);
    Drag({ { 0, 0 }, { 127, 127 } });
    std::vector<Value> a = Values();
    // One column to the right is one row down, so each tick gets a new value: 127 at 0, 126 at 1,
    // 0 at 127. Both ends are included, which makes 128.
    ASSERT_EQ(a.size(), 128u);
    for (int i = 0; i < 128; i++)
        EXPECT_EQ(a[i], (Value{ i, 127 - i }));
    ASSERT_TRUE(UndoLast());
    EXPECT_TRUE(Values().empty());
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Values().size(), 128u);
}

TEST_F(Controllers, LineOnThePitchWheelStoresWheelValues)
{
    WriteIniString(g_szControllersSection, "Control", "-2", NULL);
    OpenView();
    OneTickPerColumn();
    Tool(CV_ID_LINE);
    // Row 64 is (128 - 64) * 128 = 8192, the wheel's centre, and has to be stored as a wheel
    // event, not a controller.
    Drag({ { 0, 64 }, { 10, 64 } });            // level: one event at the start's value
    EXPECT_EQ(Values(), (std::vector<Value>{ { 0, 8192 } }));
    ASSERT_EQ(m_pClip->GETCOUNT(), 1);
    EXPECT_EQ(m_pClip->GETAT(0).GETKIND(), EVK_WHEEL);
    EXPECT_EQ(m_pClip->GETAT(0).GETCHANNEL(), 0);
}

TEST_F(Controllers, EraserRemovesOnlyTheShownKindInTheCurrentClip)
{
    CSTREAM* pOther = CSTREAM::CREATE(m_pTrack);
    ASSERT_TRUE(pOther);
    Add(m_pClip, EVK_CONTROL, 0, 10, 1, 40);
    Add(m_pClip, EVK_CONTROL, 0, 20, 1, 50);
    Add(m_pClip, EVK_CHANAFT, 0, 20, 33, 0);
    Add(m_pClip, EVK_CONTROL, 0, 80, 1, 60);
    Add(pOther, EVK_CONTROL, 0, 15, 1, 70);
    OpenView();
    OneTickPerColumn();
    CtrlSetCurrentClip(m_p, m_pClip);
    Tool(CV_ID_ERASER);
    // The bars' tops are at rows 87 and 77, below the pointer's row 50, so the eraser goes by time
    // and not by height: ticks 10 and 20 go, 80 is outside.
    Drag({ { 5, 50 }, { 30, 50 } });
    EXPECT_EQ(Values(), (std::vector<Value>{ { 80, 60 } }));
    EXPECT_EQ(Values(pOther), (std::vector<Value>{ { 15, 70 } }));
    EXPECT_EQ(m_pClip->GETCOUNT(), 2);         // the aftertouch stays
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Values(), (std::vector<Value>{ { 10, 40 }, { 20, 50 }, { 80, 60 } }));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Values(), (std::vector<Value>{ { 80, 60 } }));
}

TEST_F(Controllers, StrokesThatChangeNothingFileNothingAndTellNoView)
{
    Add(m_pClip, EVK_CONTROL, 0, 10, 1, 64);
    OpenView();
    OneTickPerColumn();
    g_nChanges = 0;
    s_nHints = 0;
    Tool(CV_ID_ERASER);
    Drag({ { 30, 50 }, { 60, 50 } });           // no events there
    Tool(CV_ID_PENCIL);
    Drag({ { 10, 63 }, { 11, 63 }, { 12, 63 } });   // the value that is there already
    CTestFrame::Pump();
    EXPECT_EQ(GetUndoCount(), 0);
    EXPECT_EQ(s_nHints, 0);
    EXPECT_EQ(g_nChanges, 0);
    EXPECT_EQ(Values(), (std::vector<Value>{ { 10, 64 } }));
}

// ---- the select tool

TEST_F(Controllers, ClicksShiftClicksAndBands)
{
    Add(m_pClip, EVK_CONTROL, 0, 10, 1, 100);
    Add(m_pClip, EVK_CONTROL, 0, 20, 1, 50);
    Add(m_pClip, EVK_CONTROL, 0, 30, 1, 20);
    Add(m_pClip, EVK_CONTROL, 2, 20, 1, 50);    // another channel: never selected
    OpenView();
    OneTickPerColumn();
    // Row 120 is inside all three bars, whose tops are at rows 27, 77 and 107.
    Drag({ { 10, 120 } });                      // a plain click on a bar
    EXPECT_TRUE(m_p->m_sel.IsEventSelected(m_pClip, 0, SELUNITS_NONE, NULL, NULL));
    EXPECT_EQ(Selected(), 1);
    Drag({ { 20, 120 } }, MK_SHIFT);            // Shift adds
    EXPECT_EQ(Selected(), 2);
    Drag({ { 20, 120 } }, MK_SHIFT);            // and takes away
    EXPECT_EQ(Selected(), 1);
    Drag({ { 20, 120 } });                      // a plain click selects only that one
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(m_p->m_sel.IsEventSelected(m_pClip, 1, SELUNITS_NONE, NULL, NULL));
    Drag({ { 50, 5 } });                        // beside every bar: none
    EXPECT_EQ(Selected(), 0);
    // a band over times 5..25 and values 40..110 takes the first two
    Drag({ { 5, 17 }, { 15, 50 }, { 25, 87 } });
    // Rows 17 and 87 are values 110 and 40. The third event is outside in both directions, at tick
    // 30 with value 20.
    EXPECT_EQ(Selected(), 2);
    EXPECT_FALSE(m_p->m_sel.IsEventSelected(m_pClip, 2, SELUNITS_NONE, NULL, NULL));
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    // a band whose values miss the bars takes none
    Drag({ { 5, 0 }, { 35, 10 } });
    // Rows 0 to 10 are values 127 to 117, above all the bars, though the times 5 to 35 take in all
    // three.
    EXPECT_EQ(Selected(), 0);
}

// ---- song changes

TEST_F(Controllers, ClosesWhenItsTrackGoesOrTheSongCloses)
{
    OpenView();
    // The value is the track's number; the view shows track 1, so 2 leaves it open.
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKDELETED, 2);
    EXPECT_TRUE(IsWindow(m_hwnd));
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKDELETED, 1);
    EXPECT_FALSE(IsWindow(m_hwnd));
    OpenView();
    // The clip is just announced as going and stays in the song, so the view can be opened again
    // below.
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_CLIPREMOVING, (LPARAM)m_pClip);  // its only clip
    EXPECT_FALSE(IsWindow(m_hwnd));
    OpenView();
    EXPECT_EQ(SendMessage(m_hwnd, WMU_GETVIEWCOMMAND, 0, 0), IDM_VIEW_CONTROLLERS);
    EXPECT_EQ((CSelection*)SendMessage(m_hwnd, WMU_GETSELECTION, 0, 0), (CSelection*)&m_p->m_sel);
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_SONGCLOSING, 0);
    EXPECT_FALSE(IsWindow(m_hwnd));
}

TEST_F(Controllers, ScreenshotOfControllerAndWheel)
{
    for (int i = 0; i < 64; i++) {
        // 64 plus or minus 50 stays within 0..127 and 8192 plus or minus 6000 within 14 bits, so
        // no value needs clamping. The wheel's low seven bits go first, then the high seven.
        Add(m_pClip, EVK_CONTROL, 0, i * 30, 7, 64 + (int)(50 * sin(i / 5.0)));
        int w = 8192 + (int)(6000 * sin(i / 7.0));
        Add(m_pClip, EVK_WHEEL, 0, i * 30, w & 0x7F, w >> 7);
    }
    WriteIniString(g_szControllersSection, "Control", "7", NULL);
    OpenView(700, 420);
    // Controller and wheel events alternate in the clip, so index 20 is the controller event of
    // round 10, at tick 300, and not a wheel event.
    m_p->m_sel.SelectEventRange(m_pClip, 20);
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle();
    EXPECT_FALSE(SaveScreenshot("controllers_cc7", m_frame->hwnd()).empty());
    HWND hwndKind = GetDlgItem(m_p->m_hwndRuler, CV_ID_KINDBOX);
    SendMessage(hwndKind, CB_SETCURSEL, 0, 0);
    SendMessage(m_p->m_hwndRuler, WM_COMMAND, MAKEWPARAM(CV_ID_KINDBOX, CBN_SELCHANGE), (LPARAM)hwndKind);
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle();
    EXPECT_FALSE(SaveScreenshot("controllers_wheel", m_frame->hwnd()).empty());
}

} // namespace

namespace {

// A key pressed during a stroke ends the stroke first: the new tool never works
// with the old one's half-made stroke, nothing is stored, no box is shown.
TEST_F(Controllers, AKeyDuringAStrokeEndsItFirst)
{
    Add(m_pClip, EVK_CONTROL, 0, 5, 1, 10);
    OpenView();
    OneTickPerColumn();
    static const struct { const char* pszCase; int nTool; UINT nKey; std::vector<POINT> pts; } s_a[] = {
        { "pencil near the start, then L", CV_ID_PENCIL, 'L', { { 2, 27 }, { 3, 27 }, { 4, 37 } } },
        { "pencil further on, then L", CV_ID_PENCIL, 'L', { { 40, 27 }, { 60, 37 }, { 80, 47 } } },
        { "line, then D", CV_ID_LINE, 'D', { { 10, 27 }, { 50, 60 } } },
        { "pencil, then Page Down", CV_ID_PENCIL, VK_NEXT, { { 10, 27 }, { 30, 47 } } },
    };
    for (const auto& c : s_a) {
        Tool(c.nTool);
        std::vector<Value> before = Values();
        int nUndo = GetUndoCount();
        // No box is expected. Should one appear, the driver notes it and presses OK, and the test
        // fails further down instead of hanging.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        Mouse(WM_LBUTTONDOWN, c.pts[0].x, c.pts[0].y, MK_LBUTTON);
        for (size_t i = 1; i < c.pts.size(); i++)
            Mouse(WM_MOUSEMOVE, c.pts[i].x, c.pts[i].y, MK_LBUTTON);
        // The capture shows that a stroke is under way; without one the key would prove nothing.
        ASSERT_EQ(GetCapture(), m_p->m_hwndGraph) << c.pszCase;
        SendMessage(m_hwnd, WM_KEYDOWN, c.nKey, 0);
        CTestFrame::Pump();
        EXPECT_EQ(GetCapture(), (HWND)NULL) << c.pszCase;
        // the button rises under whatever tool is current now
        Mouse(WM_LBUTTONUP, c.pts.back().x, c.pts.back().y);
        CTestFrame::Pump();
        EXPECT_TRUE(driver.seen.empty()) << c.pszCase << ": no box";
        EXPECT_EQ(Values(), before) << c.pszCase << ": nothing stored";
        EXPECT_EQ(m_pClip->GETCOUNT(), 1) << c.pszCase;
        EXPECT_EQ(GetUndoCount(), nUndo) << c.pszCase;
    }
}

} // namespace
