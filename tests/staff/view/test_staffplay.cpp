// The Staff view while the song plays and around it: the play-state and
// pedal messages, the track-set request, the ruler setting Now, the position
// read-out under the pointer, and notes lighting up on the transport's
// virtual clock with the Now line intact through every partial redraw.
#include "staffviewtest.h"
#include <random>
#include "core/eventselection.h"
#include "core/song.h"
#include "core/transport/transport.h"
#include "shell/helpers/lockptr.h"
#include "shell/helpers/mainwnd.h"
#include "shell/viewbase/viewproto.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/values.h"
#include "shell/dialogs/pitchname.h"
#include "staff/view/staffhit.h"

namespace {
const int Q = 480;

BOOL IsDark(DWORD c)
{
    return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) < 3 * 128;
}
}

class StaffPlay : public StaffViewTest {
protected:
    void SetUp() override
    {
        StaffViewTest::SetUp();
        SEQUSEVIRTUALCLOCK(TRUE);
        SEQSETCAPTURE(TRUE);        // the output goes to the capture port, no device is opened
        g_pSeq->m_metronome.wPlayback = g_pSeq->m_metronome.wRecording = 0;
        g_pSeq->m_metronome.wCountIn = 0;
        g_pSeq->m_midiEcho.wMode = 0;
        g_pSeq->m_shuttle = SEQSHUTTLE{ 0, 0, 0, 0, 0 };
    }
    void TearDown() override
    {
        StopTransport();
        CTRANSPORT::SETPLAYSEQ(nullptr);
        SEQSETCAPTURE(FALSE);
        SEQUSEVIRTUALCLOCK(FALSE);
        StaffViewTest::TearDown();
    }
    void Repaint() { RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }
    static void Advance(double dMs)
    {
        SEQADVANCECLOCK(dMs);
        TransportIdle();
        NotifyViews(NULL, HINT_IDLE, 0);    // the idle loop's Now hint
        CTestFrame::Pump();
    }
    int CountPlayStateMessages()
    {
        int n = 0;
        MSG msg;
        while (PeekMessage(&msg, NULL, WMU_STAFFPLAYSTATE, WMU_STAFFPLAYSTATE, PM_REMOVE)) n++;
        return n;
    }
};

// The transport's start and stop reach every Staff view, and nothing is
// posted while none is open; the track set is the first track or all.
TEST_F(StaffPlay, PlayStateAndTrackSet)
{
    AddNotes(1, { { 0, Q, 67 } });
    AddNotes(2, { { 0, Q, 60 } });
    AddNotes(3, { { 0, Q, 48 } });
    NotifyStaffViews(1);
    EXPECT_EQ(CountPlayStateMessages(), 0);
    ASSERT_TRUE(Open());
    NotifyStaffViews(1);
    EXPECT_EQ(CountPlayStateMessages(), 1);
    for (int bAll = 0; bAll < 2; bAll++) {
        CLockPtrSet set;
        EXPECT_TRUE(SendMessage(m_hwnd, WMU_GETTRACKSET, bAll, (LPARAM)&set));
        EXPECT_EQ(set.GetCount(), bAll ? 3 : 1);
    }
}

// Pedals turned off: selected pedal marks leave the selection but stay in
// the song, notes stay selected, the Draw tool's pedal kind goes to quarters.
TEST_F(StaffPlay, PedalsOffDeselectsPedalMarks)
{
    AddNotes(1, { { 0, Q, 67 } });
    CEVENT ped(EVK_CONTROL, 64, 127);
    ped.SETTIME(Q);
    Track(1)->m_streams.GETAT(0)->APPEND(ped);
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    CSTREAM* pClip = Track(1)->m_streams.GETAT(0);
    ASSERT_EQ(pClip->GETCOUNT(), 2);
    pv->m_pSelection->SelectEventRange(pClip, 0);
    pv->m_pSelection->SelectEventRange(pClip, 1);
    pv->m_nDrawKind = 10;
    BOOL bOld = g_bStaffShowPedalEvents;
    g_bStaffShowPedalEvents = FALSE;
    SendMessage(m_hwnd, WMU_STAFFPEDALS, 0, 0);
    g_bStaffShowPedalEvents = bOld;
    EXPECT_TRUE(pv->m_pSelection->IsEventSelected(pClip, 0, 0, NULL, NULL));
    EXPECT_FALSE(pv->m_pSelection->IsEventSelected(pClip, 1, 0, NULL, NULL));
    EXPECT_EQ(pClip->GETCOUNT(), 2);
    EXPECT_EQ(pv->m_nDrawKind, 13);
}

// A click on the ruler sets Now to the time under it; while playing it only
// beeps. Moving over the pane shows the time and pitch under the pointer.
TEST_F(StaffPlay, RulerSetsNowAndTheReadOutFollowsThePointer)
{
    AddNotes(1, { { 0, Q, 67 }, { 5 * Q, Q, 72 } });
    ASSERT_TRUE(Open());
    Repaint();
    CStaffView* pv = View();
    LONG t = g_pSeq->m_meterMap.MBT2TICK(2, 2, 0);
    int x = StaffTimeToXClamped(pv->m_hwndPane, pv, t);
    SendMessage(pv->m_hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 3));
    SendMessage(pv->m_hwndRuler, WM_LBUTTONUP, 0, MAKELPARAM(x, 3));
    EXPECT_EQ(g_pSeq->m_lNow, t);
    EXPECT_NE(GetCapture(), pv->m_hwndRuler);
    NotifyViews(NULL, HINT_IDLE, 0);
    EXPECT_EQ(pv->m_lShownNow, t);
    // while playing nothing moves
    g_bPlaying = TRUE;
    int x2 = StaffTimeToXClamped(pv->m_hwndPane, pv, Q);
    SendMessage(pv->m_hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x2, 3));
    SendMessage(pv->m_hwndRuler, WM_LBUTTONUP, 0, MAKELPARAM(x2, 3));
    g_bPlaying = FALSE;
    EXPECT_EQ(g_pSeq->m_lNow, t);
    // the read-out under the Select tool: E4 at beat 3 of measure 1
    SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(SV_ID_SELECT, BN_CLICKED), (LPARAM)GetDlgItem(m_hwnd, SV_ID_SELECT));
    POINT pt;
    pt.x = StaffTimeToXClamped(pv->m_hwndPane, pv, 2 * Q);
    pt.y = StaffStepY(pv, 0, 37) - pv->m_nOriginY;
    SendMessage(pv->m_hwndPane, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    char sz[64] = "";
    GetDlgItemText(m_hwnd, SV_ID_POSITION, sz, sizeof sz);
    char szTime[VALUE_TEXTMAX];
    LONG t3 = 2 * Q;
    FormatValue(&t3, 14, szTime, 0);
    char szPitch[VALUE_TEXTMAX];
    KeyToNoteName(64, 0, szPitch, 0);
    EXPECT_EQ(std::string(sz), std::string(szTime) + "  " + szPitch + " (64)");
}

// Playing on the virtual clock: at random steps notes light up and go out
// one by one, and the Now column of the pane is as a fresh paint draws it;
// a note lit at some step; after the stop none is.
TEST_F(StaffPlay, HighlightKeepsTheNowLineIntact)
{
    for (int i = 0; i < 16; i++)
        AddNotes(1, { { (LONG)i * Q, Q - 40, 60 + (i * 5) % 19 } });
    AddNotes(2, { { 0, 8 * Q, 48 }, { 8 * Q, 8 * Q, 43 } });
    ASSERT_TRUE(Open());
    Repaint();
    CStaffView* pv = View();
    HWND hwndPane = pv->m_hwndPane;
    ASSERT_TRUE(StartPlayback(NULL));
    CTestFrame::Pump();
    std::mt19937 rng(48);
    COLORREF crOn = GetRoleColor(CR_NOTEON);
    int nLitSteps = 0;
    for (int step = 0; step < 64 && g_bPlaying; step++) {
        Advance(20 + rng() % 90);
        if (pv->m_nNowMarkerX == (int)STAFF_X_NONE)
            continue;
        int x = pv->m_nNowMarkerX - pv->m_nOriginX;
        Picture now = Grab(hwndPane);
        BOOL bLit = FALSE;
        for (DWORD c : now.px)
            if ((COLORREF)(c & 0xFFFFFF) == RGB(GetBValue(crOn), GetGValue(crOn), GetRValue(crOn))) { bLit = TRUE; break; }
        nLitSteps += bLit;
        if (step % 8 != 7)
            continue;       // several partial redraws pile up before each comparison
        Repaint();
        Picture fresh = Grab(hwndPane);
        ASSERT_EQ(pv->m_nNowMarkerX - pv->m_nOriginX, x);
        int nDiff = 0;
        for (int y = 0; y < now.cy; y++)
            if (IsDark(now.At(x, y)) != IsDark(fresh.At(x, y))) nDiff++;
        ASSERT_LE(nDiff, 2) << "step " << step << " Now x " << x;
    }
    EXPECT_GT(nLitSteps, 20);
    StopTransport();
    CTestFrame::Pump();
    Picture after = Grab(hwndPane);
    for (DWORD c : after.px)
        ASSERT_NE((COLORREF)(c & 0xFFFFFF), RGB(GetBValue(crOn), GetGValue(crOn), GetRValue(crOn)));
}

// Playing on: the page turns when Now reaches the last laid-out measure;
// with Scroll Lock on the view stays where it is.
TEST_F(StaffPlay, ThePageTurnsUnlessScrollLockIsOn)
{
    for (int i = 0; i < 64; i++)
        AddNotes(1, { { (LONG)i * Q, Q - 40, 60 + (i * 5) % 19 } });
    for (int bLock = 0; bLock < 2; bLock++) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SCROLL] = (BYTE)((keys[VK_SCROLL] & ~1) | bLock);
        SetKeyboardState(keys);
        g_pSeq->SETNOW(0);
        ASSERT_TRUE(Open());
        Repaint();
        CStaffView* pv = View();
        int nLast = pv->m_nLastSlot;
        ASSERT_GE(nLast, 2);
        LONG lEnd = g_pSeq->m_meterMap.MBT2TICK(nLast + 1, 1, 0);
        ASSERT_TRUE(StartPlayback(NULL));
        for (int i = 0; i < 400 && g_bPlaying && g_pSeq->m_lNow < lEnd; i++)
            Advance(50);
        LONG lFirst = pv->m_lFirstTick;
        StopTransport();
        CTestFrame::Pump();
        if (bLock) EXPECT_EQ(lFirst, 0) << "Scroll Lock on";
        else EXPECT_GT(lFirst, 0) << "following: Now " << g_pSeq->m_lNow << " end " << lEnd << " slots " << nLast
                                  << " shown " << pv->m_lShownNow;
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        m_hwnd = NULL;
        keys[VK_SCROLL] &= ~1;
        SetKeyboardState(keys);
    }
}

// Dragging on the ruler past the pane's left edge walks Now back a beat and
// the view with it; the release ends the drag.
TEST_F(StaffPlay, RulerDragPastTheLeftEdgeWalksBackABeat)
{
    for (int i = 0; i < 32; i++)
        AddNotes(1, { { (LONG)i * Q, Q - 40, 67 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    SendMessage(m_hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    SendMessage(m_hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    Repaint();
    LONG lFirst = pv->m_lFirstTick;
    ASSERT_EQ(lFirst, g_pSeq->m_meterMap.MBT2TICK(3, 1, 0));
    int x = StaffTimeToXClamped(pv->m_hwndPane, pv, lFirst);
    SendMessage(pv->m_hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 3));
    EXPECT_EQ(g_pSeq->m_lNow, lFirst);
    SendMessage(pv->m_hwndRuler, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((WORD)(short)-5, 3));
    EXPECT_EQ(g_pSeq->m_lNow, lFirst - Q);
    EXPECT_EQ(pv->m_lFirstTick, lFirst - Q);
    SendMessage(pv->m_hwndRuler, WM_LBUTTONUP, 0, MAKELPARAM((WORD)(short)-5, 3));
    EXPECT_NE(GetCapture(), pv->m_hwndRuler);
}

// The colour of a note at a time: lit while it sounds, for at least the
// shortest lit time; selected in the active view only; black otherwise.
TEST_F(StaffPlay, TheNotesColourAtATime)
{
    AddNotes(1, { { 0, 60, 67 }, { Q, Q, 69 }, { 2 * Q, Q, 71 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    CSTREAM* pClip = Track(1)->m_streams.GETAT(0);
    pv->m_pSelection->SelectEventRange(pClip, 2);
    const COLORREF crOn = GetRoleColor(CR_NOTEON), crSel = GetRoleColor(CR_VALUES), crBlack = RGB(0, 0, 0);
    ASSERT_EQ(pv->m_nResolution, 2);
    struct Case { int nIndex; LONG t; BOOL bPlaying; int nMinDur; BOOL bActive; COLORREF cr; };
    const Case a[] = {
        { 0, 0, TRUE, 0, TRUE, crOn }, { 0, 60, TRUE, 0, TRUE, crOn },     // a 32nd lit for 61 ticks
        { 0, 61, TRUE, 0, TRUE, crBlack }, { 0, 239, TRUE, 240, TRUE, crOn }, { 0, 240, TRUE, 240, TRUE, crBlack },
        { 1, Q + 479, TRUE, 240, TRUE, crOn }, { 1, 2 * Q, TRUE, 240, TRUE, crBlack },
        { 1, Q, FALSE, 0, TRUE, crBlack },                                  // stopped: nothing lit
        { 2, Q, TRUE, 0, TRUE, crSel }, { 2, Q, TRUE, 0, FALSE, crBlack },  // selected, in the active view only
        { 2, 2 * Q, TRUE, 0, TRUE, crOn },                                  // lit before selected
    };
    for (const Case& c : a) {
        g_bPlaying = c.bPlaying;
        g_nStaffMinHiliteDur = c.nMinDur;
        pv->m_bActive = (short)c.bActive;
        EXPECT_EQ(StaffNoteColor(pv, pClip, c.nIndex, c.t), c.cr) << c.nIndex << " at " << c.t;
    }
    g_bPlaying = FALSE;
    g_nStaffMinHiliteDur = 0;
    pv->m_bActive = 1;
}

namespace {
struct LitGlyphs {
    COLORREF cr = 0;
    std::vector<std::pair<char, COLORREF>> glyphs;
    int nEllipses = 0;
};
int CALLBACK LitProc(HDC, HANDLETABLE*, const ENHMETARECORD* pRec, int, LPARAM lParam)
{
    LitGlyphs& g = *(LitGlyphs*)lParam;
    if (pRec->iType == EMR_SETTEXTCOLOR) g.cr = ((const EMRSETTEXTCOLOR*)pRec)->crColor;
    if (pRec->iType == EMR_ELLIPSE) g.nEllipses++;
    if (pRec->iType == EMR_EXTTEXTOUTW) {
        const EMREXTTEXTOUTW* p = (const EMREXTTEXTOUTW*)pRec;
        const WCHAR* pwsz = (const WCHAR*)((const BYTE*)p + p->emrtext.offString);
        for (DWORD i = 0; i < p->emrtext.nChars; i++) g.glyphs.push_back({ (char)(pwsz[i] & 0xFF), g.cr });
    }
    if (pRec->iType == EMR_EXTTEXTOUTA) {
        const EMREXTTEXTOUTA* p = (const EMREXTTEXTOUTA*)pRec;
        const char* psz = (const char*)((const BYTE*)p + p->emrtext.offString);
        for (DWORD i = 0; i < p->emrtext.nChars; i++) g.glyphs.push_back({ psz[i], g.cr });
    }
    return 1;
}
}

// A sounding note lights up with its accidental and its dot; the others are
// not drawn again.
TEST_F(StaffPlay, AHeadLightsUpWithItsAccidentalAndDot)
{
    AddNotes(1, { { 0, 3 * Q / 2, 66 }, { 3 * Q / 2, Q / 2, 72 } });
    ASSERT_TRUE(Open());
    Repaint();
    CStaffView* pv = View();
    HDC hdcRef = GetDC(pv->m_hwndPane);
    HDC hdc = CreateEnhMetaFile(hdcRef, NULL, NULL, NULL);
    g_bPlaying = TRUE;
    SetWindowOrgEx(hdc, pv->m_nOriginX, pv->m_nOriginY, NULL);
    UpdateStaffHighlight(hdc, pv, 0x7FFFFFFF, 0, FALSE, FALSE);
    g_bPlaying = FALSE;
    HENHMETAFILE hemf = CloseEnhMetaFile(hdc);
    ReleaseDC(pv->m_hwndPane, hdcRef);
    LitGlyphs g;
    EnumEnhMetaFile(NULL, hemf, LitProc, &g, NULL);
    DeleteEnhMetaFile(hemf);
    COLORREF crOn = GetRoleColor(CR_NOTEON);
    EXPECT_EQ(g.glyphs, (std::vector<std::pair<char, COLORREF>>{ { 'q', crOn }, { '#', crOn } }));
    EXPECT_EQ(g.nEllipses, 1);
}
