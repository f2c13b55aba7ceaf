// The Faders view on a real frame, opened by its menu command: each kind of
// control moved by mouse messages and the MIDI it sends read from the
// engine's capture port, link groups, scrolling keys, the layout through a
// work file, a damaged layout bag, snapshots, and fader moves recorded while
// the song plays on the transport's virtual clock, undone and redone.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/filesfixture.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"
#include "support/screenshot.h"
#include "tarvek.h"
#include "resource.h"
#include "core/song.h"
#include "core/songfile.h"
#include "core/undo.h"
#include "core/timeselection.h"
#include "core/transport/transport.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/faders/fadergroups.h"
#include "utilviews/faders/fadertakes.h"

namespace {

// Packs a short MIDI message as the capture port gives it, with the status in the low byte:
// Msg(0xB1, 7, 127) is 0x7F07B1. The low digit of the status is the channel counted from 0.
DWORD Msg(int s, int a, int b) { return (DWORD)s | (a << 8) | (b << 16); }

// Copies what the engine has sent since the last SEQCLEARCAPTURE. Reading does not empty the
// capture, so a test clears it before the step it wants to look at.
std::vector<DWORD> Captured()
{
    std::vector<DWORD> v;
    for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
        SEQCAPTURED c;
        if (SEQGETCAPTURED(i, &c))
            v.push_back(c.dwMsg);
    }
    return v;
}

// Turns messages into text so that a failed comparison shows them readably; controller 7 at 127 on
// channel 1 reads "7F07B1 ".
std::string Hex(const std::vector<DWORD>& v)
{
    std::string s;
    char sz[16];
    for (DWORD d : v) { wsprintfA(sz, "%06X ", d); s += sz; }
    return s;
}

// the events of the track's clips: "time:data1=data2" of each controller
std::string Controllers(CSEQ* pSeq, int nTrack)
{
    // A track that does not exist gives a text of its own, so it cannot be taken for a track
    // without controllers, which gives an empty string.
    CTRACK* p = NULL;
    if (!pSeq->m_tracks.LOOKUP(nTrack, &p))
        return "no track";
    std::string s;
    for (int c = 0; c < p->m_streams.GETCOUNT(); c++)
        for (int i = 0; i < p->m_streams[c]->GETCOUNT(); i++) {
            // The events are listed clip by clip in their stored order and not sorted, so
            // comparing the text also checks where new events were inserted. Each entry ends with
            // a space, the last one too.
            const CEVENT& e = p->m_streams[c]->GETAT(i);
            if (e.GETKIND() == EVK_CONTROL)
                s += std::to_string(e.GETTIME()) + ":" + std::to_string(e.m_bData1) + "=" + std::to_string(e.m_bData2) + " ";
        }
    return s;
}

// the Track view's part: the selection the edit commands work on
CSelection* s_pTrackSel;
// Answers the one private message the edit commands need. The rest goes to DefMDIChildProc and not
// DefWindowProc, because an MDI child needs the former for activation, sizing and its menu.
LRESULT CALLBACK SelViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_GETSELECTION)
        return (LRESULT)s_pTrackSel;
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

HWND OpenSelView()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc = {};
    // The class outlives the test, so it is registered just once in the process. When it is found,
    // the filled wc is not used further.
    if (!GetClassInfo(hInst, "FaderTestSel", &wc)) {
        wc.lpfnWndProc = SelViewProc;
        wc.hInstance = hInst;
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "FaderTestSel";
        RegisterClass(&wc);
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "FaderTestSel";
    mcs.szTitle = "Selection";
    mcs.hOwner = hInst;
    mcs.cx = 200;
    mcs.cy = 100;
    return (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
}

class FadersView : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(1000, 700);
        ASSERT_TRUE(m_frame->hwnd());
        ParkCursor();
        HINSTANCE hInst = GetModuleHandle(NULL);
        WNDCLASS wc;
        if (!GetClassInfo(hInst, "FV.1", &wc)) {
            ASSERT_TRUE(RegisterFadersViewClass(hInst));
        }
        // From here song time moves only when a test calls Advance, so the recorded times do not
        // depend on the machine's speed.
        SEQUSEVIRTUALCLOCK(TRUE);
        // Messages are kept for reading back through Captured.
        SEQSETCAPTURE(TRUE);
        ClearUndoHistory();
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        ASSERT_TRUE(g_pSeq->SETPPQ(480));
        // The metronome and its count-in are silenced, so its clicks neither mix with the faders'
        // messages in the capture nor delay the start of playing.
        g_pSeq->m_metronome.wPlayback = g_pSeq->m_metronome.wRecording = 0;
        g_pSeq->m_metronome.wCountIn = 0;
        g_pSeq->m_shuttle = SEQSHUTTLE{0, 0, 0, 0, 0};
        g_bRewindAtEnd = FALSE;
        // tracks 0..3 with a clip each on channels 0..3; track 4 has no clip
        for (int t = 0; t < 5; t++) {
            CTRACK* p = CTRACK::CREATE(g_pSeq, t);
            ASSERT_TRUE(p);
            // Channel and track number are the same, so the low digit of a captured status byte
            // names the track that sent it.
            p->SETCHAN(t);
            p->SETPORT(0);
            if (t < 4) {
                CSTREAM* c = CSTREAM::CREATE(p);
                ASSERT_TRUE(c);
                CEVENT e(EVK_NOTE);
                e.SETTIME(0); e.SETKEY(60); e.SETVELOCITY(90); e.SETDURATION(100);
                c->APPEND(e);
                // The same note is added again at 9600 ticks. The longest playing test covers 2550
                // ms, or 2448 ticks, so the song still has something to play when that test stops
                // it.
                e.SETTIME(9600);
                c->APPEND(e);
            }
        }
        // a selection for the edit commands, as the Track view gives them
        m_hwndTrack = OpenSelView();
        ASSERT_TRUE(m_hwndTrack);
        // The fixture owns this selection, which refers to the song and is therefore deleted
        // before it in TearDown. The window procedure and the frame reach it through the two
        // globals set below.
        m_pSel = new CTimeSelection(g_pSeq);
        s_pTrackSel = m_pSel;
        g_hwndTrackView = m_hwndTrack;
    }
    void TearDown() override
    {
        // Playing has to end, and the transport has to let go of the song, before anything the
        // song or its views use is taken down.
        StopTransport();
        CTRANSPORT::SETPLAYSEQ(nullptr);
        // The view closes before the undo history is cleared, since closing it can file recorded
        // takes as a new undo step.
        if (HWND h = GetFadersViewWnd())
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)h, 0);
        CTestFrame::Pump();
        ClearUndoHistory();
        // The pointer is cleared before the selection is deleted, so the selection window cannot
        // hand out a dead object while it is still open.
        s_pTrackSel = nullptr;
        delete m_pSel;
        g_hwndTrackView = g_hwndActiveView = NULL;
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        // The change count and the record switch are globals that outlive the view, so they are
        // put back for the next test.
        g_nChanges = 0;
        g_bFaderRecord = FALSE;
        SEQSETCAPTURE(FALSE);
        SEQUSEVIRTUALCLOCK(FALSE);
    }
    HWND Open()
    {
        SendMessage(m_frame->hwnd(), WM_COMMAND, IDM_VIEW_FADERS, 0);
        CTestFrame::Pump();
        return GetFadersViewWnd();
    }
    // the real pointer stays off the view: only the test's messages move the faders
    static void ParkCursor()
    {
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    // The extra keys are held for both messages. MK_LBUTTON is missing from the release because
    // the flags describe the state after the button has gone up.
    static void Click(HWND hwnd, int x, int y, UINT keys = 0)
    {
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y));
        SendMessage(hwnd, WM_LBUTTONUP, keys, MAKELPARAM(x, y));
    }
    // There is one move, straight to the end point, so a control passes at most two new values:
    // the one under the press and the one at the end.
    static void Drag(HWND hwnd, POINT from, POINT to)
    {
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }
    static POINT SlotPoint(const CFaderSlider* s, int nFromBottom)
    {
        // The point lies in the middle of the slot's width, counted upwards although y grows
        // downwards: 0 is the bottom edge, where the slider has its lowest value.
        return { (s->rcSlot.left + s->rcSlot.right) / 2, s->rcSlot.bottom - nFromBottom };
    }
    // The casts are right only for the matching rows: row 3 holds the sliders, rows 1 and 2 the
    // knobs, and row 0 the buttons, which are used through the base class.
    static CFaderSlider* Slider(int c) { return (CFaderSlider*)GetFaderControl(3, c); }
    static CFaderKnob* Knob(int r, int c) { return (CFaderKnob*)GetFaderControl(r, c); }
    // Moves the virtual clock and then runs the transport's idle work, as the application's loop
    // would, so that the song catches up with the clock before the test goes on.
    static void Advance(double dMs) { SEQADVANCECLOCK(dMs); TransportIdle(); }

    std::unique_ptr<CTestFrame> m_frame;
    HWND m_hwndTrack = NULL;
    CTimeSelection* m_pSel = nullptr;
};

} // namespace

TEST_F(FadersView, TheMenuCommandOpensOneViewWithTheSongsTracks)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(Open(), hwnd);
    int nViews = 0;
    for (HWND h = GetWindow(g_hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char szClass[16] = "";
        GetClassNameA(h, szClass, sizeof szClass);
        // The comparison gives 0 for equal names, so the negation adds one for each Faders view
        // found.
        nViews += !lstrcmpA(szClass, "FV.1");
    }
    EXPECT_EQ(nViews, 1);
    char sz[64] = "";
    GetWindowTextA(hwnd, sz, sizeof sz);
    EXPECT_NE(std::string(sz).find("Faders"), std::string::npos) << sz;
    // volume sliders and pan knobs of tracks with a clip and a channel are active
    static const struct { int nRow, nColumn; bool bActive; } s_aCases[] = {
        { 3, 0, true }, { 3, 3, true }, { 3, 4, false }, { 3, 5, false },
        { 2, 1, true }, { 1, 1, false }, { 0, 0, false },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(GetFaderControl(c.nRow, c.nColumn)->bActive != FALSE, c.bActive) << c.nRow << "," << c.nColumn;
    EXPECT_EQ(Slider(0)->nValue, 127);
    EXPECT_EQ(Knob(2, 0)->nValue, 64);
    // the controls are laid out in strips below the buttons, in the client area
    RECT rc;
    GetClientRect(hwnd, &rc);
    EXPECT_GT(Slider(0)->rcSlot.bottom, Slider(0)->rcSlot.top);
    EXPECT_LE(Slider(0)->rcFrame.bottom, rc.bottom);
    // A knob and a slider of one column share their left edge, which is what makes a strip.
    EXPECT_EQ(Knob(1, 1)->rcFrame.left, Slider(1)->rcFrame.left);
    UpdateWindow(hwnd);
    SaveScreenshot("faders", hwnd);
}

TEST_F(FadersView, EachKindOfControlSendsItsValueToTheTracksOutput)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    GetFaderControl(0, 2)->SetFaderNumber(60);      // a button on key 60 of track 2
    ASSERT_TRUE(GetFaderControl(0, 2)->bActive);
    struct Case {
        const char* pszWhat;
        CFaderControl* c;
        POINT pt;
        DWORD dwSent;
        int nValue;
    };
    CFaderSlider* s = Slider(1);
    CFaderKnob* k = Knob(2, 3);
    // Knob positions are given relative to the centre, because the angle from there decides the
    // value.
    POINT kc = k->Centre();
    CFaderControl* b = GetFaderControl(0, 2);
    POINT bc = { (b->rcArea.left + b->rcArea.right) / 2, (b->rcArea.top + b->rcArea.bottom) / 2 };
    int nSlotH = s->rcSlot.bottom - s->rcSlot.top;
    // A knob covers 270 degrees clockwise from down-left, with fractions cut: left is 45 degrees,
    // 45 * 127 / 270 = 21; up is 135 degrees, 63; right is 225 degrees, 105. The order counts for
    // the button: its second click finds the 0 left by the first.
    const Case aCases[] = {
        { "slider at the slot's bottom", s, SlotPoint(s, 0), Msg(0xB1, 7, 0), 0 },
        { "slider half way", s, SlotPoint(s, nSlotH / 2), Msg(0xB1, 7, MulDiv(nSlotH / 2, 127, nSlotH)), MulDiv(nSlotH / 2, 127, nSlotH) },
        { "slider above the slot", s, { SlotPoint(s, 0).x, s->rcSlot.top - 3 }, Msg(0xB1, 7, 127), 127 },
        { "knob left of its centre", k, { kc.x - 10, kc.y }, Msg(0xB3, 10, 21), 21 },
        { "knob up", k, { kc.x, kc.y - 10 }, Msg(0xB3, 10, 63), 63 },
        { "knob right", k, { kc.x + 10, kc.y }, Msg(0xB3, 10, 105), 105 },
        { "knob down-left", k, { kc.x - 10, kc.y + 10 }, Msg(0xB3, 10, 0), 0 },
        { "button at 127 goes to 0", b, bc, Msg(0x92, 60, 0), 0 },
        { "button at 0 goes to 127", b, bc, Msg(0x92, 60, 127), 127 },
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        SEQCLEARCAPTURE();
        Click(hwnd, c.pt.x, c.pt.y);
        EXPECT_EQ(c.c->nValue, c.nValue);
        std::vector<DWORD> v = Captured();
        ASSERT_FALSE(v.empty());
        // Only the last message is compared, as it is the one the output is left with.
        EXPECT_EQ(v.back(), c.dwSent) << Hex(v);
        EXPECT_EQ(GetCapture(), (HWND)NULL) << "the release lets the mouse go";
    }
    // a drag sends every new value on the way, nothing twice
    SEQCLEARCAPTURE();
    // The last knob case left this knob at 0, so the press on 21 is a change and is sent. The
    // release at the place of the last move adds nothing.
    Drag(hwnd, { kc.x - 10, kc.y }, { kc.x + 10, kc.y });
    EXPECT_EQ(Hex(Captured()), Hex({ Msg(0xB3, 10, 21), Msg(0xB3, 10, 105) }));
    // an inactive control sends nothing and keeps its value
    SEQCLEARCAPTURE();
    // Track 4 has no clip, which is what leaves its slider inactive.
    CFaderSlider* s4 = Slider(4);
    Click(hwnd, SlotPoint(s4, 0).x, SlotPoint(s4, 0).y);
    EXPECT_EQ(s4->nValue, 127);
    EXPECT_TRUE(Captured().empty());
    // a click on the label area below a control does nothing
    Click(hwnd, SlotPoint(s, 0).x, s->rcStrip.bottom - 2);
    EXPECT_TRUE(Captured().empty());
}

TEST_F(FadersView, ASliderStepsByOneForAOnePixelMove)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    CFaderSlider* s = Slider(0);
    // Starting 20 pixels above the bottom leaves room on both sides, so no end of the range can
    // hide a step.
    POINT p = SlotPoint(s, 20);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    int v0 = s->nValue;
    SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y - 1));
    EXPECT_EQ(s->nValue, v0 + 1);
    // Going back to the starting pixel gives the starting value, so moves do not add up errors on
    // the way.
    SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(s->nValue, v0);
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    ParkCursor();
}

TEST_F(FadersView, AGroupMovesItsMembersEachInItsRange)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    CFaderSlider* a = Slider(0);
    CFaderSlider* b = Slider(1);
    CFaderSlider* c = Slider(2);
    SetFaderGroup(a, 0);
    SetFaderGroup(b, 0);
    SetFaderGroup(c, 0);
    // A member's range says what it does while the group travels from bottom to top: b goes from 0
    // to 56 and c falls from 100 to 20.
    b->nMax = 56;
    c->nMin = 100; c->nMax = 20;       // reversed
    POINT top = { SlotPoint(a, 0).x, a->rcSlot.top - 5 };
    // At the bottom each member stands at its own nMin, which is 100 for the reversed c.
    Click(hwnd, top.x, a->rcSlot.bottom);
    EXPECT_EQ(a->nValue, 0);
    EXPECT_EQ(b->nValue, 0);
    EXPECT_EQ(c->nValue, 100);
    SEQCLEARCAPTURE();
    Click(hwnd, top.x, top.y);
    EXPECT_EQ(a->nValue, 127);
    EXPECT_EQ(b->nValue, 56);
    EXPECT_EQ(c->nValue, 20);
    std::vector<DWORD> v = Captured();
    // The followers' messages are searched for and not compared by position, so the order in which
    // a group sends is left open.
    EXPECT_NE(std::find(v.begin(), v.end(), Msg(0xB1, 7, 56)), v.end()) << Hex(v);
    EXPECT_NE(std::find(v.begin(), v.end(), Msg(0xB2, 7, 20)), v.end()) << Hex(v);
    // This brings c back to 100, so the next click starts from the bottom of the group's travel.
    Click(hwnd, top.x, a->rcSlot.bottom);
    // a follower moved by hand drives the group in turn; a member on its own moves alone
    Click(hwnd, SlotPoint(c, 0).x, c->rcSlot.top - 5);
    EXPECT_EQ(c->nValue, 100) << "its own range ends at 100";
    // out of the group, a control moves alone
    SetFaderGroup(b, -1);
    // b leaves with whatever value it has. The two clicks then take the group down and up again,
    // so b would show it if it still followed.
    int nB = b->nValue;
    Click(hwnd, top.x, a->rcSlot.bottom);
    Click(hwnd, top.x, top.y);
    EXPECT_EQ(b->nValue, nB);
    EXPECT_EQ(c->nValue, 20);
}

TEST_F(FadersView, KeysScrollByStripsAndWorkTheBoxes)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The width of one strip is taken from a column's frame, so the count of whole strips shown
    // holds for any font or screen size.
    int nShown = rc.right / (Slider(1)->rcFrame.right - Slider(1)->rcFrame.left);
    ASSERT_LT(nShown, 32) << "the view is narrower than 32 strips";
    // The last possible first column is the one that puts strip 31 at the right edge.
    int nMax = 32 - nShown;
    // The keys build on each other's position: the second VK_LEFT tests stopping at 0 and the
    // VK_RIGHT after VK_END stopping at the end. In the expected column -1 stands for nMax and -2
    // for one page, which is cut to nMax when the view shows more than half of the strips.
    static const struct { UINT vk; int nFirst; } s_aKeys[] = {
        { VK_RIGHT, 1 }, { VK_LEFT, 0 }, { VK_LEFT, 0 }, { VK_END, -1 }, { VK_RIGHT, -1 },
        { VK_HOME, 0 }, { VK_NEXT, -2 }, { VK_PRIOR, 0 },
    };
    for (const auto& k : s_aKeys) {
        SendMessage(hwnd, WM_KEYDOWN, k.vk, 0);
        int nWant = k.nFirst == -1 ? nMax : k.nFirst == -2 ? std::min(nShown, nMax) : k.nFirst;
        EXPECT_EQ(GetFadersFirstColumn(), nWant) << k.vk;
        EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), nWant);
        EXPECT_EQ(Slider(nWant)->rcFrame.left, 0);
    }
    SendMessage(hwnd, WM_KEYDOWN, 'C', 0);
    CTestFrame::Pump();
    EXPECT_TRUE(g_bFaderRecord);
    SendMessage(hwnd, WM_KEYDOWN, 'U', 0);
    CTestFrame::Pump();
    // Update is on when the view opens, so one press of U turns it off.
    EXPECT_EQ(g_bFaderUpdate, 0);
}

TEST_F(FadersView, UpdateFollowsTheSongAtNow)
{
    CTRACK* p = NULL;
    ASSERT_TRUE(g_pSeq->m_tracks.LOOKUP(0, &p));
    // The track's own volume counts until its first volume event is reached.
    p->SETVOLUME(110);
    for (auto tv : { std::pair<LONG, int>{ 100, 90 }, { 500, 60 } }) {
        CEVENT e(EVK_CONTROL, 7, tv.second);
        e.SETTIME(tv.first);
        // Each event goes in before the first one at or after its time, which keeps the clip
        // sorted.
        p->m_streams[0]->INSERTAT(p->m_streams[0]->INDEXFORTIMEGE(tv.first), e);
    }
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    SEQCLEARCAPTURE();
    // The value is that of the last event at or before now: 960 is past the event at 500, so 60;
    // 200 lies between the events, so 90; 50 is before both, so the track's 110. The steps also go
    // backwards, as a rewind does.
    static const struct { LONG lNow; int nValue; } s_aSteps[] = {
        { 960, 60 }, { 200, 90 }, { 50, 110 }, { 5000, 60 },
    };
    for (const auto& s : s_aSteps) {
        g_pSeq->SETNOW(s.lNow);
        NotifyViews(NULL, HINT_IDLE, 0);
        CTestFrame::Pump();
        EXPECT_EQ(Slider(0)->nValue, s.nValue) << s.lNow;
    }
    EXPECT_TRUE(Captured().empty()) << "following sends nothing";
    // with Update off nothing moves; on again, the controls catch up
    SendMessage(hwnd, WM_KEYDOWN, 'U', 0);
    CTestFrame::Pump();
    g_pSeq->SETNOW(200);
    NotifyViews(NULL, HINT_IDLE, 0);
    EXPECT_EQ(Slider(0)->nValue, 60);
    SendMessage(hwnd, WM_KEYDOWN, 'U', 0);
    CTestFrame::Pump();
    // No idle hint is sent this time: switching Update on is enough to bring the slider to the
    // value at 200.
    EXPECT_EQ(Slider(0)->nValue, 90);
}

TEST_F(FadersView, TheLayoutGoesThroughAWorkFile)
{
    std::string dir = TempTestDir("faders");
    std::string path = dir + "MIX.WRK";
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    CFaderSlider* s = Slider(2);
    // A value, a group, a controller number and the Update switch are all moved off their
    // defaults, so each of them has to come back from the file.
    Click(hwnd, SlotPoint(s, 0).x, SlotPoint(s, 0).y);
    ASSERT_EQ(s->nValue, 0);
    SetFaderGroup(Slider(3), 4);
    GetFaderControl(1, 0)->SetFaderNumber(74);
    SendMessage(hwnd, WM_KEYDOWN, 'U', 0);
    CTestFrame::Pump();
    {
        // Save should ask nothing. If a dialog does come up, the driver presses OK so the test
        // cannot hang, and the loop below reports the dialog as a failure with its text.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        // the song has that file's name already: Save writes it without asking
        lstrcpyA(g_szSongPath, Lower(path).c_str());
        SeqSetFileFormat(g_pSeq, SEQFMT_WORK);
        BOOL bSaved = SaveSong(FALSE, NULL);
        for (const SeenDialog& d : driver.seen)
            ADD_FAILURE() << d.sCaption << ": " << d.AllText();
        ASSERT_TRUE(bSaved);
    }
    // a new song resets the view; opening the file gives the layout back
    {
        CModalDriver driver({ CModalDriver::Press(IDNO) });
        ASSERT_TRUE(ResetSong());
    }
    CTestFrame::Pump();
    // The defaults are checked between saving and opening, so the values found afterwards must
    // have come from the file and not from a view that was never reset.
    EXPECT_EQ(Slider(2)->nValue, 127);
    EXPECT_EQ(Slider(3)->nGroup, -1);
    {
        CModalDriver driver({ CModalDriver::Press(IDNO) });
        ASSERT_TRUE(OpenSongFile(path.c_str(), FALSE));
    }
    CTestFrame::Pump();
    EXPECT_EQ(Slider(2)->nValue, 0);
    EXPECT_EQ(Slider(3)->nGroup, 4);
    EXPECT_EQ(GetFaderControl(1, 0)->nNumber, 74);
    EXPECT_EQ(g_bFaderUpdate, 0);
    EXPECT_EQ(IsDlgButtonChecked(hwnd, 2), BST_UNCHECKED);
    RemoveTestTree(dir);
}

TEST_F(FadersView, ASongWithADamagedLayoutLoadsWithTheDefaults)
{
    std::string dir = TempTestDir("fadersbad");
    std::string path = dir + "BAD.WRK";
    // a bag whose slider 0 would send controller data 200
    CSEQ* pSong = MakeSong("Lead", 3);
    ASSERT_TRUE(pSong);
    FaderLayout l;
    ResetFaderLayout(&l);
    ASSERT_TRUE(WriteSongFadersLayout(pSong, l));
    CSEQBAG* pBag = SeqBagSet(pSong)->FIND("Faders 3.00");
    ASSERT_TRUE(pBag);
    // Offset 14 is the value field and 96 is row 3, column 0, so this byte is slider 0's value. It
    // is changed in the finished bag because that leaves the rest of the bag in order.
    pBag->m_pData[14 + 12 * 96] = 200;
    ASSERT_TRUE(WriteSong(pSong, path, SEQFMT_WORK));
    // Only the file matters from here on; the view works on the song loaded from it.
    CSEQ::DESTROY(pSong);
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    {
        CModalDriver driver({ CModalDriver::Press(IDNO) });
        ASSERT_TRUE(OpenSongFile(path.c_str(), FALSE));
        EXPECT_TRUE(driver.seen.empty() || driver.seen.size() == 1u);
    }
    CTestFrame::Pump();
    EXPECT_EQ(NotesOf(g_pSeq).empty(), false) << "the song's notes are there";
    EXPECT_EQ(Slider(0)->nValue, 127);
    SEQCLEARCAPTURE();
    // the song's damaged bag stays until the layout is written again
    EXPECT_TRUE(SeqBagSet(g_pSeq)->FIND("Faders 3.00"));
    RemoveTestTree(dir);
}

TEST_F(FadersView, ASnapshotWritesEveryActiveControlAtNowAsOneStep)
{
    CTRACK* p = NULL;
    ASSERT_TRUE(g_pSeq->m_tracks.LOOKUP(1, &p));
    // One old event lies exactly at the snapshot's time and one a tick later, which shows that
    // only the first is replaced.
    for (LONG t : { 480L, 481L }) {
        CEVENT e(EVK_CONTROL, 7, 33);
        e.SETTIME(t);
        p->m_streams[0]->INSERTAT(p->m_streams[0]->INDEXFORTIMEGE(t), e);
    }
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    SendMessage(hwnd, WM_KEYDOWN, 'U', 0);     // no following: the values stay as set
    g_pSeq->SETNOW(480);
    Click(hwnd, SlotPoint(Slider(1), 0).x, SlotPoint(Slider(1), 0).y);
    ASSERT_EQ(Slider(1)->nValue, 0);
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, 0));
    CTestFrame::Pump();
    // The snapshot covers several tracks and controls and still counts as a single undo step.
    ASSERT_EQ(GetUndoCount(), 1);
    EXPECT_STREQ(GetUndoEntry(0)->GetName(), "Fader Snapshot");
    // Volume 0 takes the place of the old 33 at 480, the pan knob adds controller 10 at its 64,
    // and the event at 481 is untouched.
    EXPECT_EQ(Controllers(g_pSeq, 1), "480:7=0 480:10=64 481:7=33 ");
    EXPECT_EQ(Controllers(g_pSeq, 4), "") << "a track without clips gets nothing";
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Controllers(g_pSeq, 1), "480:7=33 481:7=33 ");
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Controllers(g_pSeq, 1), "480:7=0 480:10=64 481:7=33 ");
    // at time 0 the volume and pan become the tracks' initial levels
    g_pSeq->SETNOW(0);
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, 0));
    // The track is looked up again and not kept across the undo and redo, which may put another
    // object in its place.
    ASSERT_TRUE(g_pSeq->m_tracks.LOOKUP(1, &p));
    EXPECT_EQ(p->m_nVolume, 0);
    EXPECT_EQ(p->m_nPan, 64);
    // The clip still has the events of the first snapshot only: at time 0 these levels go to the
    // track and not into the clip.
    EXPECT_EQ(Controllers(g_pSeq, 1), "480:7=0 480:10=64 481:7=33 ");
}

TEST_F(FadersView, MovesRecordedWhileTheSongPlaysBecomeOneUndoableTake)
{
    CTRACK* p = NULL;
    ASSERT_TRUE(g_pSeq->m_tracks.LOOKUP(0, &p));
    // old volume events: one inside each grab's span, one between them
    for (auto tv : { std::pair<LONG, int>{ 300, 11 }, { 1200, 22 }, { 2400, 33 } }) {
        CEVENT e(EVK_CONTROL, 7, tv.second);
        e.SETTIME(tv.first);
        p->m_streams[0]->INSERTAT(p->m_streams[0]->INDEXFORTIMEGE(tv.first), e);
    }
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    SendMessage(hwnd, WM_KEYDOWN, 'U', 0);     // the song does not move the sliders
    SendMessage(hwnd, WM_KEYDOWN, 'C', 0);
    CTestFrame::Pump();
    ASSERT_TRUE(g_bFaderRecord);
    // The transport is given the song before it is started; TearDown takes it away again before
    // the song is destroyed.
    ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(g_pSeq));
    g_pSeq->SETNOW(0);
    PlayFromNow();
    ASSERT_TRUE(g_bPlaying);
    CFaderSlider* s = Slider(0);
    // at 120 beats a minute and 480 ticks a beat a millisecond is 0.96 ticks
    Advance(200);
    // 200 ms are about 192 ticks, and this is where the first take begins, as the press itself
    // records a value.
    LONG t0 = g_pSeq->m_lNow;
    POINT pt = SlotPoint(s, 10);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    EXPECT_TRUE(g_bFaderTakeOpen);
    for (int i = 1; i <= 5; i++) {
        // Time moves before each mouse move, so every value gets a time of its own, about 48 ticks
        // after the last. The first take thus runs from about 192 to 432 and covers the old event
        // at 300.
        Advance(50);
        SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y - 4 * i));
    }
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y - 20));
    EXPECT_FALSE(g_bFaderTakeOpen);
    LONG t1 = g_pSeq->m_lNow;
    // The event at 1200 tests the gap between the takes only if the first take has ended before
    // it.
    ASSERT_LT(t1, 1200);
    // This leads to about 1968 ticks, and the 500 ms during the second grab to 2448, so that take
    // covers the old event at 2400.
    Advance(1600);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    Advance(500);
    SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y - 30));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y - 30));
    EXPECT_EQ(GetFaderTakeCount(), 2);
    EXPECT_EQ(GetUndoCount(), 0) << "nothing is filed while the song plays";
    StopTransport();
    EXPECT_EQ(GetFaderTakeCount(), 0);
    // Both takes are filed together in one step when playing stops.
    ASSERT_EQ(GetUndoCount(), 1);
    EXPECT_STREQ(GetUndoEntry(0)->GetName(), "Recording");
    std::string after = Controllers(g_pSeq, 0);
    EXPECT_EQ(after.find("300:7=11"), std::string::npos) << after;
    EXPECT_NE(after.find("1200:7=22"), std::string::npos) << "between the takes: " << after;
    EXPECT_EQ(after.find("2400:7=33"), std::string::npos) << after;
    EXPECT_NE(after.find(std::to_string(t0) + ":7="), std::string::npos) << after;
    // the first take holds its six samples
    int nInFirst = 0;
    for (size_t at = 0; (at = after.find(":7=", at)) != std::string::npos; at++) {
        // Going back from ":7=" to the space before it finds the start of the entry, and atol
        // reads the time up to the colon. The first entry has no space before it and starts at 0.
        LONG t = atol(after.substr(after.rfind(' ', at) == std::string::npos ? 0 : after.rfind(' ', at) + 1).c_str());
        if (t >= t0 && t <= t1) nInFirst++;
    }
    // The press gives one sample and the five moves one each. The release comes at the place of
    // the last move and adds none.
    EXPECT_EQ(nInFirst, 6) << after;
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Controllers(g_pSeq, 0), "300:7=11 1200:7=22 2400:7=33 ");
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Controllers(g_pSeq, 0), after);
    // a stop with nothing grabbed adds no step
    PlayFromNow();
    // Recording is still switched on here, so it is the missing grab that keeps the history at one
    // step.
    Advance(100);
    StopTransport();
    EXPECT_EQ(GetUndoCount(), 1);
}

TEST_F(FadersView, ClosingTheViewWhilePlayingFilesItsTakes)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    SendMessage(hwnd, WM_KEYDOWN, 'C', 0);
    CTestFrame::Pump();
    ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(g_pSeq));
    g_pSeq->SETNOW(0);
    PlayFromNow();
    Advance(100);
    CFaderSlider* s = Slider(1);
    POINT pt = SlotPoint(s, 0);
    // The button is never released, so the take is still open when the view is destroyed.
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    Advance(100);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    CTestFrame::Pump();
    EXPECT_FALSE(GetFadersViewWnd());
    EXPECT_EQ(GetFaderTakeCount(), 0);
    // The take is filed at once, while the song is still playing, because its control will not
    // exist when the transport stops.
    EXPECT_EQ(GetUndoCount(), 1);
    StopTransport();        // finds no take of controls that are gone
    EXPECT_EQ(GetUndoCount(), 1);
    // The press was at the bottom of the slot, so the value recorded is 0.
    EXPECT_NE(Controllers(g_pSeq, 1).find(":7=0"), std::string::npos);
}

TEST_F(FadersView, FaderPropertiesBindsAControlToATrackANumberAndAGroup)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    CFaderControl* k = Knob(1, 0);
    ASSERT_FALSE(k->bActive);
    POINT pt = { (k->rcArea.left + k->rcArea.right) / 2, (k->rcArea.top + k->rcArea.bottom) / 2 };
    // Cancel changes nothing
    {
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            // A real choice is made before Cancel, so the test shows that it is thrown away and
            // not just that nothing was chosen.
            SendDlgItemMessage(hDlg, 102, CB_SETCURSEL, 75, 0);
            PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        } });
        SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Fader Properties");
        EXPECT_EQ(driver.seen[0].nHelpContext, 559u);
    }
    EXPECT_EQ(k->nNumber, -1);
    EXPECT_EQ(g_nChanges, 0);
    // track 3, controller 74, group C; the controller list is refilled for the chosen track
    std::vector<int> counts;
    {
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            SendDlgItemMessage(hDlg, 1045, CB_SETCURSEL, 3, 0);
            // Selecting by message does not notify the dialog, so it is told here that the track
            // has changed; that makes it refill the controller list.
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(1045, CBN_SELCHANGE), (LPARAM)GetDlgItem(hDlg, 1045));
            // The count is taken after the refill: 129 entries are one for no controller and 128
            // for 0..127, so entry 75 is controller 74.
            counts.push_back((int)SendDlgItemMessage(hDlg, 102, CB_GETCOUNT, 0, 0));
            SendDlgItemMessage(hDlg, 102, CB_SETCURSEL, 75, 0);
            // The group list also begins with an entry for none, so entry 3 is group C, which the
            // control keeps as 2.
            SendDlgItemMessage(hDlg, 153, CB_SETCURSEL, 3, 0);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
        ASSERT_EQ(driver.seen.size(), 1u);
    }
    EXPECT_EQ(counts, std::vector<int>{ 129 });
    EXPECT_EQ(k->nTrack, 3);
    EXPECT_EQ(k->nNumber, 74);
    EXPECT_EQ(k->nGroup, 2);
    EXPECT_TRUE(k->bActive);
    // The cancelled dialog counted no change and the accepted one counts one, however many fields
    // it set.
    EXPECT_EQ(g_nChanges, 1);
    // the knob now sends controller 74 on track 3's channel
    SEQCLEARCAPTURE();
    CFaderKnob* kn = (CFaderKnob*)k;
    POINT c = kn->Centre();
    // To the right of the centre is 105 of 127, as for any knob with the full range.
    Click(hwnd, c.x + 10, c.y);
    std::vector<DWORD> v = Captured();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back(), Msg(0xB3, 74, 105)) << Hex(v);
    // a click on the group box opens the dialog with the focus in the group list
    RECT rcGroup;
    k->GetGroupBoxRect(&rcGroup);
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        Click(hwnd, (rcGroup.left + rcGroup.right) / 2, (rcGroup.top + rcGroup.bottom) / 2);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].idFocus, 153);
    }
    // while a control holds the mouse the right button only beeps
    CFaderSlider* s = Slider(0);
    POINT sp = SlotPoint(s, 0);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(sp.x, sp.y));
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, MAKELPARAM(sp.x, sp.y));
        // The driver would have closed a dialog with Cancel; that it saw none shows that the click
        // was turned away while the slider was held.
        EXPECT_TRUE(driver.seen.empty());
    }
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(sp.x, sp.y));
}

TEST_F(FadersView, MovesAtOneSongTimeAreFiledInTheOrderMade)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    SendMessage(hwnd, WM_KEYDOWN, 'U', 0);
    SendMessage(hwnd, WM_KEYDOWN, 'C', 0);
    CTestFrame::Pump();
    ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(g_pSeq));
    g_pSeq->SETNOW(0);
    PlayFromNow();
    Advance(500);
    CFaderSlider* s = Slider(0);
    POINT pt = SlotPoint(s, 0);
    // The clock is not moved again before the stop, so all the values below fall on this one time.
    LONG t = g_pSeq->m_lNow;
    // three values before the song moves on: the last one is what plays on
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, s->rcSlot.top));
    int nSecond = s->nValue;
    SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, (s->rcSlot.top + s->rcSlot.bottom) / 2));
    int nThird = s->nValue;
    // The release is reported at the bottom although the last move was half way. The expected text
    // has no fourth event, so a release records nothing of its own.
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    StopTransport();
    std::string ts = std::to_string(t);
    // All three events are kept, though their times are equal. Their order matters, since the last
    // one decides the level that stays.
    EXPECT_EQ(Controllers(g_pSeq, 0), ts + ":7=0 " + ts + ":7=" + std::to_string(nSecond) + " " + ts + ":7="
                                          + std::to_string(nThird) + " ");
}

// Joining and leaving a group with rescaling, as Fader Properties does it
TEST_F(FadersView, JoiningAGroupFitsTheRangesSoLevelsStayRelative)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    CFaderSlider* a = Slider(0);
    CFaderSlider* b = Slider(1);
    struct Case { const char* pszWhat; int nA, nB; int nAMin, nAMax, nBMin, nBMax; };
    // The ranges are fitted so that each member reaches its maximum together with the others: with
    // levels 90 and 40 the second gets 40 * 127 / 90 = 56. Where that would pass 127 the first is
    // reduced instead, 10 * 127 / 100 = 12. A level of 0 gives no ratio, so both stay 0..127.
    static const Case s_aCases[] = {
        // the first decides: its max is at its end already
        { "90 then 40", 90, 40, 0, 127, 0, 56 },
        // the second's range 0..1270 decides: its max becomes 127 and the first's 12
        { "10 then 100", 10, 100, 0, 12, 0, 127 },
        { "0 then 50", 0, 50, 0, 127, 0, 127 },
    };
    for (const Case& c : s_aCases) {
        SCOPED_TRACE(c.pszWhat);
        // Both leave first and so get their full range back; otherwise the ranges of the case
        // before would enter into this one.
        SetFaderGroup(a, -1, TRUE);
        SetFaderGroup(b, -1, TRUE);
        // The levels are set before joining, because the fit is made from the levels at that
        // moment.
        a->SetFaderValue(c.nA, FALSE, FALSE, FALSE);
        b->SetFaderValue(c.nB, FALSE, FALSE, FALSE);
        SetFaderGroup(a, 0, TRUE);
        // The first member has nothing to be fitted to, so its range stays full until the second
        // one joins.
        EXPECT_EQ(a->nMin, 0);
        EXPECT_EQ(a->nMax, 127);
        SetFaderGroup(b, 0, TRUE);
        EXPECT_EQ(a->nMin, c.nAMin);
        EXPECT_EQ(a->nMax, c.nAMax);
        EXPECT_EQ(b->nMin, c.nBMin);
        EXPECT_EQ(b->nMax, c.nBMax);
    }
    // moving the first to the top takes the second to its own top
    SetFaderGroup(a, -1, TRUE);
    SetFaderGroup(b, -1, TRUE);
    a->SetFaderValue(90, FALSE, FALSE, FALSE);
    b->SetFaderValue(40, FALSE, FALSE, FALSE);
    SetFaderGroup(a, 0, TRUE);
    SetFaderGroup(b, 0, TRUE);
    Click(hwnd, SlotPoint(a, 0).x, a->rcSlot.top - 5);
    EXPECT_EQ(a->nValue, 127);
    EXPECT_EQ(b->nValue, 56);
    // leaving gives the full range back; the member left alone keeps going up
    SetFaderGroup(b, -1, TRUE);
    EXPECT_EQ(b->nMin, 0);
    EXPECT_EQ(b->nMax, 127);
    EXPECT_LT(a->nMin, a->nMax);
}

TEST_F(FadersView, AShiftDragSetsAMembersLevelAgainstItsGroup)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    CFaderSlider* a = Slider(0);
    CFaderSlider* b = Slider(1);
    a->SetFaderValue(90, FALSE, FALSE, FALSE);
    b->SetFaderValue(40, FALSE, FALSE, FALSE);
    SetFaderGroup(a, 0, TRUE);
    SetFaderGroup(b, 0, TRUE);
    ASSERT_EQ(b->nMax, 56);
    // b is dragged alone to 80: the group does not follow; b's range becomes 0..112
    int nHeight = b->rcSlot.bottom - b->rcSlot.top;
    // MulDiv gives a first guess only, since rounding may put it a pixel off. The loops walk up or
    // down to a pixel that gives exactly 80; a smaller y is a higher value.
    int y = b->rcSlot.bottom - MulDiv(80, nHeight, 127);
    while (b->ValueOfY(y) < 80) y--;
    while (b->ValueOfY(y) > 80) y++;
    ASSERT_EQ(b->ValueOfY(y), 80) << "a pixel for 80";
    POINT p = SlotPoint(b, 0);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(p.x, p.y));
    SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(p.x, y));
    SendMessage(hwnd, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(p.x, y));
    EXPECT_EQ(b->nValue, 80);
    EXPECT_EQ(a->nValue, 90);
    EXPECT_EQ(b->nMin, 0);
    // With the first at 90 of 127, the level 80 means a maximum of 80 * 127 / 90 = 112.
    EXPECT_EQ(b->nMax, 112);
    EXPECT_EQ(g_nChanges, 1);
    Click(hwnd, SlotPoint(a, 0).x, a->rcSlot.top - 5);
    EXPECT_EQ(b->nValue, 112);
    // a cancelled Shift-drag gives the range back
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(p.x, p.y));
    // WM_CANCELMODE is what Windows sends to make a window give up the mouse, so it ends the drag
    // without a release.
    SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(b->nMax, 112);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
}

TEST_F(FadersView, ControlsFollowTheirTracksWhenTracksMove)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    // Tracks from nFirst on move by nShift, and the result is held to 0..255: 7 - 3 = 4, and 5 - 9
    // = -4 becomes 0. A column of -1 stands for the knob set to track 254.
    static const struct { int nFirst, nShift, nColumn, nTrack; } s_aCases[] = {
        { 3, 2, 2, 2 },         // below the first: stays
        { 3, 2, 3, 5 },
        { 3, 2, -1, 255 },      // 254 + 2 stops at 255
        { 4, -3, 7, 4 },
        { 0, -9, 5, 0 },        // never below 0
    };
    for (const auto& c : s_aCases) {
        // Each case shifts the controls for good, so they are put back on their own columns'
        // tracks before the next one.
        for (int col = 0; col < 32; col++)
            Slider(col)->SetFaderTrack(col);
        GetFaderControl(1, 0)->SetFaderTrack(254);
        // The first track travels in the low word and the shift in the high one. The cast to WORD
        // keeps a negative shift as 16 bits: -3 is sent as 0xFFFD.
        SendMessage(hwnd, WMU_SONGCHANGED, HINT_TRACKSSHIFTED, MAKELPARAM(c.nFirst, (WORD)c.nShift));
        CFaderControl* p = c.nColumn < 0 ? GetFaderControl(1, 0) : Slider(c.nColumn);
        EXPECT_EQ(p->nTrack, c.nTrack) << c.nFirst << " " << c.nShift << " " << c.nColumn;
    }
    for (int col = 0; col < 32; col++)
        Slider(col)->SetFaderTrack(col);
    // a reordering moves each control to its track's new number
    std::vector<WORD> perm(256);
    // The table is indexed by the old number and gives the new one. Reversing is its own inverse,
    // 10 to 245 and back to 10, so sending the same table again further down restores the tracks.
    for (int i = 0; i < 256; i++) perm[i] = (WORD)(255 - i);
    int nBefore = Slider(10)->nTrack;
    SendMessage(hwnd, WMU_SONGCHANGED, HINT_TRACKSREORDERED, (LPARAM)perm.data());
    EXPECT_EQ(Slider(10)->nTrack, 255 - nBefore);
    // a deleted track's controls go inactive
    SendMessage(hwnd, WMU_SONGCHANGED, HINT_TRACKSREORDERED, (LPARAM)perm.data());
    ASSERT_TRUE(Slider(1)->bActive);
    SendMessage(hwnd, WMU_SONGCHANGED, HINT_TRACKDELETED, 1);
    EXPECT_FALSE(Slider(1)->bActive);
    EXPECT_TRUE(Slider(2)->bActive);
}

TEST_F(FadersView, HoveringPreviewsAValueThatAClickTakes)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    // Only the active view previews, so this has to hold before the hovering starts.
    ASSERT_EQ((HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0), hwnd);
    CFaderSlider* s = Slider(1);
    // A quarter of the way up gives a value far from the slider's 127, so showing it is a visible
    // change.
    POINT p = SlotPoint(s, (s->rcSlot.bottom - s->rcSlot.top) / 4);
    int v = s->ValueOfY(p.y);
    SEQCLEARCAPTURE();
    // over the slot: the value is shown, nothing is sent
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(s->nValue, v);
    // The view takes the mouse for the length of the preview, so it still hears of the pointer
    // after it has left the slot.
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_TRUE(Captured().empty());
    // off the slot: the value comes back
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x + 20, p.y));
    EXPECT_EQ(s->nValue, 127);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    EXPECT_TRUE(Captured().empty());
    // a click while previewing takes the value and sends it
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    Click(hwnd, p.x, p.y);
    EXPECT_EQ(s->nValue, v);
    // One message is expected even though the value was on show before the click, so the click
    // must not be dropped as no change.
    EXPECT_EQ(Hex(Captured()), Hex({ Msg(0xB1, 7, v) }));
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    // a knob too; the mouse taken away ends the preview
    CFaderKnob* k = Knob(2, 1);
    POINT c = k->Centre();
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(c.x - 10, c.y));
    EXPECT_EQ(k->nValue, 21);
    SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    // The preview's 21 is given up and the knob has its own 64 again, just as when the pointer
    // leaves.
    EXPECT_EQ(k->nValue, 64);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    // with another view active, hovering previews nothing
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)m_hwndTrack, 0);
    // Five pixels lower would preview another value, so an unchanged v shows that the move was
    // ignored.
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y + 5));
    EXPECT_EQ(s->nValue, v);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
}
