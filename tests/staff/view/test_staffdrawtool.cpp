// The Draw and Erase tools and in-place lyrics, driven by real mouse and key
// messages on a real Staff view: the song's events are checked after each
// gesture, and each gesture undoes as one step per event.
#include "staffviewtest.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include <algorithm>
#include <functional>
#include "core/song.h"
#include "core/undo.h"
#include "core/eventselection.h"
#include "shell/dialogs/controls.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"
#include "staff/edit/staffedit.h"
#include "staff/layout/stafflayout.h"
#include "shell/dialogs/colors.h"
#include "shell/viewbase/viewproto.h"

namespace {
const int Q = 480;

// Keys typed box by box: each group goes to the next in-place edit that takes
// the focus. Bounded: past the limit every edit still open gets Escape.
std::vector<std::vector<std::pair<UINT, WPARAM>>> s_groups;
HWND s_hwndLastEdit;
int s_nTicks;
UINT_PTR s_idTyping;
BOOL s_bTypingTimedOut;

HWND s_hwndTypingPane;

void CALLBACK TypeGroupProc(HWND, UINT, UINT_PTR, DWORD)
{
    // the in-place edit is a child of the pane; the focus is not relied on
    HWND h = s_hwndTypingPane ? FindWindowEx(s_hwndTypingPane, NULL, "Edit", NULL) : NULL;
    BOOL bEdit = h != NULL && IsWindowVisible(h);
    if (++s_nTicks > 300) {
        // the entry did not end as the test meant: it is ended (until EndTyping), and the test fails
        s_bTypingTimedOut = TRUE;
        if (bEdit) PostMessage(h, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    }
    if (s_groups.empty() || !bEdit || h == s_hwndLastEdit) return;
    s_hwndLastEdit = h;
    for (auto& k : s_groups.front()) PostMessage(h, k.first, k.second, 0);
    s_groups.erase(s_groups.begin());
}

// a group per box: characters, with "\t" for Tab, "\r" for Enter, "\x1b" for Escape
void TypeInBoxes(HWND hwndPane, std::vector<std::string> groups)
{
    s_hwndTypingPane = hwndPane;
    s_groups.clear();
    for (const std::string& g : groups) {
        std::vector<std::pair<UINT, WPARAM>> keys;
        for (char ch : g) {
            if (ch == '\t') keys.push_back({ WM_KEYDOWN, VK_TAB });
            else if (ch == '\r') keys.push_back({ WM_KEYDOWN, VK_RETURN });
            else if (ch == '\x1b') keys.push_back({ WM_KEYDOWN, VK_ESCAPE });
            else if (ch == '\x01') keys.push_back({ WM_KEYDOWN, VK_END });
            else keys.push_back({ WM_CHAR, (WPARAM)(BYTE)ch });
        }
        s_groups.push_back(keys);
    }
    s_hwndLastEdit = NULL;
    s_nTicks = 0;
    s_bTypingTimedOut = FALSE;
    s_idTyping = SetTimer(NULL, 0, 10, TypeGroupProc);
}

// after the entry: every group was typed, none is left for a later window
void EndTyping()
{
    if (s_idTyping) KillTimer(NULL, s_idTyping);
    s_idTyping = 0;
    EXPECT_TRUE(s_groups.empty()) << s_groups.size() << " groups not typed";
    EXPECT_FALSE(s_bTypingTimedOut);
    s_groups.clear();
}
}

class StaffDrawTest : public StaffViewTest {
protected:
    // no box may open while drawing: one that does is answered and fails the test
    void SetUp() override
    {
        StaffViewTest::SetUp();
        m_guard = std::make_unique<CModalDriver>(std::vector<CModalDriver::Action>{ CModalDriver::Press(IDOK) });
    }
    void TearDown() override
    {
        EXPECT_EQ(0u, m_guard->seen.size()) << (m_guard->seen.empty() ? "" : m_guard->seen[0].AllText());
        m_guard.reset();
        StaffViewTest::TearDown();
    }
    std::unique_ptr<CModalDriver> m_guard;
    void UseTool(int id)
    {
        HWND hButton = GetDlgItem(m_hwnd, id);
        ASSERT_TRUE(hButton);
        SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)hButton);
    }
    void Repaint()
    {
        RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    // the pane point of lTicks into slot nSlot on step nStep of row nRow
    POINT PlaceOf(int nSlot, LONG lTicks, int nRow, int nStep)
    {
        CStaffView* pv = View();
        POINT pt;
        pt.x = StaffTextX(pv->m_aSlots[nSlot], lTicks, g_nStaffPpq, pv->m_metrics.nHeadWidth) - pv->m_nOriginX;
        pt.y = StaffStepY(pv, nRow, nStep) - pv->m_nOriginY;
        return pt;
    }
    // the lyric band under the notes of row nRow at that time
    POINT LyricPlaceOf(int nSlot, LONG lTicks, int nRow)
    {
        CStaffView* pv = View();
        POINT pt = PlaceOf(nSlot, lTicks, nRow, 35);
        pt.y = pv->m_aRows[nRow].m_nNoteBottom + pv->m_metrics.nStaffSpace - pv->m_nOriginY;
        return pt;
    }
    HWND Pane() { return View()->m_hwndPane; }
    void Press(POINT pt, UINT nFlags = 0)
    {
        SendMessage(Pane(), WM_MOUSEMOVE, nFlags, MAKELPARAM(pt.x, pt.y));
        SendMessage(Pane(), WM_LBUTTONDOWN, MK_LBUTTON | nFlags, MAKELPARAM(pt.x, pt.y));
    }
    void Move(POINT pt, UINT nFlags = MK_LBUTTON)
    {
        SendMessage(Pane(), WM_MOUSEMOVE, nFlags, MAKELPARAM(pt.x, pt.y));
    }
    void Release(POINT pt)
    {
        SendMessage(Pane(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        CTestFrame::Pump();
    }
    void Click(POINT pt)
    {
        Press(pt);
        Release(pt);
    }
    CSTREAM* Clip() { return Track(1)->m_streams.GETAT(0); }
    // the notes sent since the capture began: "on 60 ch2", with " v100" after the key when asked
    static std::vector<std::string> SentNotes(BOOL bVelocity = FALSE)
    {
        std::vector<std::string> v;
        for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
            SEQCAPTURED c;
            if (!SEQGETCAPTURED(i, &c) || (c.dwMsg & 0xF0) != 0x90) continue;
            int nVel = (int)((c.dwMsg >> 16) & 0x7F);
            char sz[48], szVel[12] = "";
            if (bVelocity && nVel) snprintf(szVel, sizeof szVel, " v%d", nVel);
            snprintf(sz, sizeof sz, "%s %d%s ch%d", nVel ? "on" : "off", (int)((c.dwMsg >> 8) & 0x7F), szVel,
                     (int)(c.dwMsg & 0x0F));
            v.push_back(sz);
        }
        return v;
    }
    void Escape()
    {
        SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    std::vector<std::pair<LONG, int>> Notes()
    {
        std::vector<std::pair<LONG, int>> v;
        for (int i = 0; i < Clip()->GETCOUNT(); i++)
            if (Clip()->GETAT(i).GETKIND() == EVK_NOTE) v.push_back({ Clip()->GETAT(i).GETTIME(), Clip()->GETAT(i).GETKEY() });
        return v;
    }
};

// A click on an empty place inserts a note of the input value at the snapped
// time and the step's pitch; each insert is one undo step.
TEST_F(StaffDrawTest, NotesAreDrawnAtTheChosenStepsAndTimes)
{
    AddNotes(1, { { 0, Q, 60 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    ASSERT_TRUE(pv->m_pTool && pv->m_pTool->UsesKindButtons());
    pv->m_nDrawKind = STAFFKIND_QUARTER;
    Repaint();
    static const struct { LONG lTicks; int nStep, nKey; } s_a[] = {
        { 2 * Q, 39, 67 },      // G on beat 3
        { Q, 37, 64 },          // E on beat 2
        { 3 * Q, 42, 72 },      // C an octave up on beat 4
    };
    for (const auto& c : s_a) {
        Click(PlaceOf(1, c.lTicks, 0, c.nStep));
        Repaint();
    }
    std::vector<std::pair<LONG, int>> want = { { 0, 60 }, { Q, 64 }, { 2 * Q, 67 }, { 3 * Q, 72 } };
    EXPECT_EQ(want, Notes());
    for (int i = 0; i < Clip()->GETCOUNT(); i++) {
        const CEVENT& e = Clip()->GETAT(i);
        if (e.GETTIME() == 0) continue;
        EXPECT_EQ(Q, e.GETDURATION());
        EXPECT_EQ(100, e.GETVELOCITY());
        EXPECT_EQ(0, e.GETCHANNEL());
    }
    EXPECT_EQ(3, GetUndoCount());
    ASSERT_TRUE(UndoLast());
    want.pop_back();
    EXPECT_EQ(want, Notes());
}

// Dragging a note moves it to the new pitch (one step); Ctrl-dragging copies
// it; a click that does not move changes nothing; Delete during a press removes it.
TEST_F(StaffDrawTest, NotesAreMovedCopiedAndDeleted)
{
    AddNotes(1, { { 0, Q, 60 }, { 2 * Q, Q, 64 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    Repaint();
    // a click on the E without moving: nothing changes
    POINT e = PlaceOf(1, 2 * Q, 0, 37);
    e.x += pv->m_metrics.nHeadWidth / 2;
    Click(e);
    EXPECT_EQ(0, GetUndoCount());
    // dragged up to G
    Press(e);
    POINT g = PlaceOf(1, 2 * Q, 0, 39);
    Move(g);
    Release(g);
    std::vector<std::pair<LONG, int>> want = { { 0, 60 }, { 2 * Q, 67 } };
    EXPECT_EQ(want, Notes());
    EXPECT_EQ(1, GetUndoCount());
    Repaint();
    // Ctrl-dragged from the C to beat 4: a copy, the C stays
    POINT c = PlaceOf(1, 0, 0, 35);
    c.x += pv->m_metrics.nHeadWidth / 2;
    Press(c, MK_CONTROL);
    POINT c4 = PlaceOf(1, 3 * Q, 0, 35);
    Move(c4, MK_LBUTTON | MK_CONTROL);
    Release(c4);
    want = { { 0, 60 }, { 2 * Q, 67 }, { 3 * Q, 60 } };
    EXPECT_EQ(want, Notes());
    Repaint();
    // Delete while pressed on the G
    Press(PlaceOf(1, 2 * Q, 0, 39));
    SendMessage(m_hwnd, WM_KEYDOWN, VK_DELETE, 0);
    CTestFrame::Pump();
    want = { { 0, 60 }, { 3 * Q, 60 } };
    EXPECT_EQ(want, Notes());
    EXPECT_EQ(NULL, GetCapture());
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    want = { { 0, 60 }, { 2 * Q, 64 } };
    EXPECT_EQ(want, Notes());
}

// A quarter triplet drawn on a half-note boundary brings its two partners a
// third of a half apart; off the boundary it stays alone.
TEST_F(StaffDrawTest, TripletsAreDrawnInThreesOnTheirBoundaries)
{
    AddNotes(1, { { 0, Q, 60 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    pv->m_input.nTupletScale = 48;
    pv->m_input.nDur32 = 8;
    pv->m_input.nDurTicks = 2 * Q / 3;
    Repaint();
    Click(PlaceOf(1, 2 * Q, 0, 39));
    std::vector<std::pair<LONG, int>> want = { { 0, 60 }, { 2 * Q, 67 }, { 2 * Q + 320, 67 }, { 2 * Q + 640, 67 } };
    EXPECT_EQ(want, Notes());
    EXPECT_EQ(320, Clip()->GETAT(1).GETDURATION());
    EXPECT_EQ(3, GetUndoCount());
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    Repaint();
    // beat 2 is no half-note boundary
    Click(PlaceOf(1, Q, 0, 37));
    want = { { 0, 60 }, { Q, 64 } };
    EXPECT_EQ(want, Notes());
}

// The Erase tool deletes what it is dragged over, one step per event.
TEST_F(StaffDrawTest, TheEraseToolDeletesWhatItIsDraggedOver)
{
    AddNotes(1, { { 0, Q, 60 }, { Q, Q, 62 }, { 2 * Q, Q, 64 }, { 3 * Q, Q, 65 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_ERASE);
    CStaffView* pv = View();
    Repaint();
    int w = pv->m_metrics.nHeadWidth / 2;
    POINT a = PlaceOf(1, 0, 0, 35), b = PlaceOf(1, Q, 0, 36), c = PlaceOf(1, 2 * Q, 0, 37);
    a.x += w; b.x += w; c.x += w;
    Press(a);
    Repaint();
    Move(b);
    Repaint();
    Move(c);
    Release(c);
    std::vector<std::pair<LONG, int>> want = { { 3 * Q, 65 } };
    EXPECT_EQ(want, Notes());
    EXPECT_EQ(3, GetUndoCount());
    // moving without the button deletes nothing
    Repaint();
    Move(PlaceOf(1, 3 * Q, 0, 38), 0);
    EXPECT_EQ(want, Notes());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(2u, Notes().size());
}

// Lyrics typed over a phrase: a hyphen keeps itself and moves on, a space
// moves on unseen, Tab moves on, Enter stores and ends; each syllable is one
// step; Escape drops only the syllable being typed.
TEST_F(StaffDrawTest, LyricsAreTypedOverAPhrase)
{
    AddNotes(1, { { 0, Q, 60 }, { Q, Q, 62 }, { 2 * Q, Q, 64 }, { 3 * Q, Q, 65 }, { 4 * Q, Q, 67 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    pv->m_nDrawKind = STAFFKIND_LYRIC;
    Repaint();
    TypeInBoxes(Pane(), { "hap-", "py\t", "birth ", "day\r" });
    Click(LyricPlaceOf(1, 0, 0));
    EndTyping();
    auto lyrics = [&]() {
        std::vector<std::pair<LONG, std::string>> v;
        for (int i = 0; i < Clip()->GETCOUNT(); i++)
            if (Clip()->GETAT(i).GETKIND() == EVK_LYRIC) v.push_back({ Clip()->GETAT(i).GETTIME(), Clip()->GETAT(i).GETTEXT() });
        return v;
    };
    std::vector<std::pair<LONG, std::string>> want = { { 0, "hap-" }, { Q, "py" }, { 2 * Q, "birth" }, { 3 * Q, "day" } };
    EXPECT_EQ(want, lyrics());
    EXPECT_EQ(4, GetUndoCount());
    EXPECT_EQ(5, (int)Notes().size());
    // Undo takes the syllables back one by one
    ASSERT_TRUE(UndoLast());
    want.pop_back();
    EXPECT_EQ(want, lyrics());
    Repaint();
    // an existing syllable clicked again is edited: emptied and Tab deletes it
    // and moves on; Escape there leaves the next one alone
    TypeInBoxes(Pane(), { "\x01\b\b\b\b\b\t", "xx\x1b" });
    Click(LyricPlaceOf(1, 2 * Q, 0));
    EndTyping();
    want = { { 0, "hap-" }, { Q, "py" } };
    EXPECT_EQ(want, lyrics());
    // at the last note space beeps and the box stays: the next syllable lands there
    Repaint();
    TypeInBoxes(Pane(), { "to ", "you ", "!\r" });
    Click(LyricPlaceOf(1, 3 * Q, 0));
    EndTyping();
    want = { { 0, "hap-" }, { Q, "py" }, { 3 * Q, "to" }, { 4 * Q, "!" } };
    EXPECT_EQ(want, lyrics());
}

// Chords, hairpins and pedals drawn on their bands: the templates at the
// pointed time; a pedal on an empty place comes with its release two beats on.
TEST_F(StaffDrawTest, ChordsHairpinsAndPedalsAreDrawnOnTheirBands)
{
    AddNotes(1, { { 0, Q, 60 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    int S = pv->m_metrics.nStaffSpace;
    Repaint();
    // each band from the row as it is laid out now: a drawn chord moves the staff down
    struct { int nKind; LONG lTicks; BOOL bAbove; int dy; } cases[] = {
        { STAFFKIND_CHORD, Q, TRUE, -3 * S },
        { STAFFKIND_HAIRPIN, 2 * Q, FALSE, 3 * S },
        { STAFFKIND_PEDAL, 3 * Q, FALSE, S },
    };
    for (auto& c : cases) {
        pv->m_nDrawKind = (short)c.nKind;
        const CStaffRow& row = pv->m_aRows[0];
        POINT pt = PlaceOf(1, c.lTicks, 0, 35);
        pt.y = (c.bAbove ? row.m_nNoteTop : row.m_nNoteBottom) + c.dy - pv->m_nOriginY;
        Click(pt);
        Repaint();
    }
    std::vector<std::string> got;
    for (int i = 0; i < Clip()->GETCOUNT(); i++) {
        const CEVENT& e = Clip()->GETAT(i);
        char sz[64];
        if (e.GETKIND() == EVK_CHORD) snprintf(sz, sizeof sz, "%ld chord %s", (long)e.GETTIME(), e.GETTEXT());
        else if (e.GETKIND() == EVK_HAIRPIN) snprintf(sz, sizeof sz, "%ld hairpin", (long)e.GETTIME());
        else if (e.GETKIND() == EVK_CONTROL) snprintf(sz, sizeof sz, "%ld pedal %d=%d", (long)e.GETTIME(), e.m_bData1, e.m_bData2 & 0x7F);
        else continue;
        got.push_back(sz);
    }
    std::vector<std::string> want = { "480 chord C", "960 hairpin", "1440 pedal 64=127", "2400 pedal 64=0" };
    EXPECT_EQ(want, got);
    EXPECT_EQ(4, GetUndoCount()) << "the pedal's release is a step of its own";
}

// Expressions typed in place: Tab moves to the track's next expression, an
// emptied one goes, Enter ends, the last one beeps and keeps the box.
TEST_F(StaffDrawTest, ExpressionsAreTypedFromOneToTheNext)
{
    AddNotes(1, { { 0, Q, 60 }, { Q, Q, 62 }, { 2 * Q, Q, 64 }, { 3 * Q, Q, 65 } });
    CSTREAM* pClip = Clip();
    CEVENT p(EVK_EXPRESSION, "p"), f(EVK_EXPRESSION, "f");
    p.SETTIME(Q);
    f.SETTIME(3 * Q);
    pClip->INSERTAT(pClip->INDEXFORTIMEGE(Q), p);
    pClip->INSERTAT(pClip->INDEXFORTIMEGE(3 * Q), f);
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    pv->m_nDrawKind = STAFFKIND_EXPRESSION;
    Repaint();
    POINT pt = PlaceOf(1, 0, 0, 35);
    pt.y = pv->m_aRows[0].m_nNoteBottom + 3 * pv->m_metrics.nStaffSpace - pv->m_nOriginY;
    TypeInBoxes(Pane(), { "pp\t", "\x01\b\t", "ff\t", "\r" });
    Click(pt);
    EndTyping();
    auto exprs = [&]() {
        std::vector<std::pair<LONG, std::string>> v;
        for (int i = 0; i < pClip->GETCOUNT(); i++)
            if (pClip->GETAT(i).GETKIND() == EVK_EXPRESSION) v.push_back({ pClip->GETAT(i).GETTIME(), pClip->GETAT(i).GETTEXT() });
        return v;
    };
    std::vector<std::pair<LONG, std::string>> want = { { 0, "pp" }, { 3 * Q, "ff" } };
    EXPECT_EQ(want, exprs());
    EXPECT_EQ(3, GetUndoCount());
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    want = { { 0, "pp" }, { Q, "p" }, { 3 * Q, "f" } };
    EXPECT_EQ(want, exprs());
}

// The note-value buttons clicked as a user does: the drawn note's length,
// dotted and in triplets; the kind buttons switch what the Draw tool makes.
TEST_F(StaffDrawTest, TheKindAndValueButtonsSetWhatIsDrawn)
{
    AddNotes(1, { { 0, Q, 60 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    auto press = [&](int id) {
        HWND h = GetDlgItem(m_hwnd, id);
        ASSERT_TRUE(h) << id;
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        CTestFrame::Pump();
    };
    EXPECT_EQ(1, SendDlgItemMessage(m_hwnd, STAFFKIND_QUARTER, CHKBIT_GETSTATE, 0, 0));
    static const struct { std::vector<int> ids; int nDur32, nTicks, nTuplet, nSnap; } s_a[] = {
        { { 14 }, 4, 240, 32, 240 },            // an 8th
        { { 14, 17 }, 6, 360, 32, 120 },        // dotted
        { { 13, 18 }, 8, 320, 48, 320 },        // a quarter triplet
        { { 13, 18, 17 }, 12, 720, 32, 240 },   // the dot ends the triplet
        { { 16 }, 1, 60, 32, 60 },
    };
    for (const auto& c : s_a) {
        for (int id : c.ids) press(id);
        EXPECT_EQ(c.nDur32, pv->m_input.nDur32) << c.ids[0];
        EXPECT_EQ(c.nTicks, pv->m_input.nDurTicks) << c.ids[0];
        EXPECT_EQ(c.nTuplet, pv->m_input.nTupletScale) << c.ids[0];
        EXPECT_EQ(c.nSnap, pv->m_snap.nTicks) << c.ids[0];
        EXPECT_EQ(c.ids[0], pv->m_nDrawKind);
        for (int id = STAFFKIND_LYRIC; id <= STAFFKIND_32ND; id++)
            EXPECT_EQ(id == c.ids[0] ? 1 : 0, SendDlgItemMessage(m_hwnd, id, CHKBIT_GETSTATE, 0, 0)) << id;
    }
    // an 8th drawn on beat 3
    press(14);
    Repaint();
    Click(PlaceOf(1, 2 * Q, 0, 39));
    ASSERT_EQ(2, Clip()->GETCOUNT());
    EXPECT_EQ(240, Clip()->GETAT(1).GETDURATION());
    EXPECT_EQ(2 * Q, Clip()->GETAT(1).GETTIME());
    // "C": a chord drawn above the staff
    press(STAFFKIND_CHORD);
    EXPECT_EQ(STAFFKIND_CHORD, pv->m_nDrawKind);
    EXPECT_EQ(0, SendDlgItemMessage(m_hwnd, 14, CHKBIT_GETSTATE, 0, 0));
    Repaint();
    POINT pt = PlaceOf(1, 3 * Q, 0, 35);
    pt.y = pv->m_aRows[0].m_nNoteTop - 3 * pv->m_metrics.nStaffSpace - pv->m_nOriginY;
    Click(pt);
    ASSERT_EQ(3, Clip()->GETCOUNT());
    EXPECT_EQ(EVK_CHORD, Clip()->GETAT(2).GETKIND());
    Repaint();
    SaveScreenshot("drawtool-buttons", m_hwnd);
}

// Pressing a note with the Draw tool takes its value for the next notes: a
// dotted 8th checks the 8th and the dot and snaps to 16ths.
TEST_F(StaffDrawTest, APressedNoteGivesItsValueToTheNextOnes)
{
    AddNotes(1, { { 0, 3 * Q / 4, 64 }, { 3 * Q / 4, Q / 4, 62 }, { Q, Q, 60 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    Repaint();
    POINT e = PlaceOf(1, 0, 0, 37);
    e.x += pv->m_metrics.nHeadWidth / 2;
    Click(e);
    EXPECT_EQ(0, GetUndoCount()) << "a click without a move changes nothing";
    EXPECT_EQ(6, pv->m_input.nDur32);
    EXPECT_EQ(360, pv->m_input.nDurTicks);
    EXPECT_EQ(Q / 4, pv->m_snap.nTicks);
    EXPECT_EQ(14, pv->m_nDrawKind);
    EXPECT_EQ(1, SendDlgItemMessage(m_hwnd, 14, CHKBIT_GETSTATE, 0, 0));
    EXPECT_EQ(1, SendDlgItemMessage(m_hwnd, 17, CHKBIT_GETSTATE, 0, 0)) << "the dot";
    EXPECT_EQ(0, SendDlgItemMessage(m_hwnd, 13, CHKBIT_GETSTATE, 0, 0));
    // the readouts show what was taken, and the dot of the 8th stays available
    char sz[32] = "";
    GetDlgItemTextA(m_hwnd, SV_ID_DURATION, sz, sizeof sz);
    EXPECT_STREQ(sz, "360");
    GetDlgItemTextA(m_hwnd, SV_ID_SNAPTICKS, sz, sizeof sz);
    EXPECT_STREQ(sz, "120");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m_hwnd, 17)));
}

// Scrubbing sounds each note once as the pointer enters it and stops it once
// as it leaves, back and forth; releasing the button silences what still sounds.
TEST_F(StaffDrawTest, ScrubbingSoundsTheNotesUnderThePointer)
{
    AddNotes(1, { { 0, Q, 60 }, { 2 * Q, Q, 64 } });
    Track(1)->SETPORT(0);
    Track(1)->SETCHAN(2);
    ASSERT_TRUE(Open());
    UseTool(SV_ID_SCRUB);
    CStaffView* pv = View();
    ASSERT_TRUE(pv->m_pTool->IsScrubTool());
    Repaint();
    SEQSETCAPTURE(TRUE);
    auto xAt = [&](LONG t) { return PlaceOf(1, t, 0, 35); };
    Press(xAt(Q / 2));
    Move(xAt(3 * Q / 2));
    Move(xAt(5 * Q / 2));
    Move(xAt(5 * Q / 2 + 10));
    Move(xAt(Q / 4));
    Release(xAt(Q / 4));
    std::vector<std::string> got = SentNotes();
    SEQSETCAPTURE(FALSE);
    std::vector<std::string> want = { "on 60 ch2", "off 60 ch2", "on 64 ch2", "off 64 ch2", "on 60 ch2", "off 60 ch2" };
    EXPECT_EQ(want, got);
    EXPECT_EQ(0, GetUndoCount());
    EXPECT_EQ(NULL, GetCapture());
}

// A selected expression edited in place, and a selected note edited in its
// dialog, stay selected; a tied continuation is never erased.
TEST_F(StaffDrawTest, EditsKeepTheSelectionAndTiesAreNotErased)
{
    AddNotes(1, { { 0, Q, 60 }, { 3 * Q, 2 * Q, 67 } });
    CSTREAM* pClip = Clip();
    CEVENT p(EVK_EXPRESSION, "p");
    p.SETTIME(Q);
    pClip->INSERTAT(pClip->INDEXFORTIMEGE(Q), p);
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    ASSERT_TRUE(pv->m_pSelection);
    int iExpr = pClip->INDEXFORTIMEGE(Q);
    ASSERT_EQ(EVK_EXPRESSION, pClip->GETAT(iExpr).GETKIND());
    pv->m_pSelection->SelectEventRange(pClip, iExpr);
    pv->m_nDrawKind = STAFFKIND_EXPRESSION;
    Repaint();
    POINT pt = PlaceOf(1, Q, 0, 35);
    pt.y = pv->m_aRows[0].m_nNoteBottom + 3 * pv->m_metrics.nStaffSpace - pv->m_nOriginY;
    TypeInBoxes(Pane(), { "mp\r" });
    Click(pt);
    EndTyping();
    iExpr = -1;
    for (int i = 0; i < pClip->GETCOUNT(); i++)
        if (pClip->GETAT(i).GETKIND() == EVK_EXPRESSION) iExpr = i;
    ASSERT_GE(iExpr, 0);
    EXPECT_STREQ("mp", pClip->GETAT(iExpr).GETTEXT());
    EXPECT_TRUE(pv->m_pSelection->IsEventSelected(pClip, iExpr, 0, NULL, NULL));
    EXPECT_EQ(1, GetUndoCount());
    // the G tied over the bar: its second head is not erased, its first is
    UseTool(SV_ID_ERASE);
    Repaint();
    DrawnPaint d = Record();
    std::vector<POINT> heads;
    for (const DrawnGlyph& g : d.glyphs)
        if (g.bMusic && g.ch == 'q' && StepOf(0, g.y) == 39) heads.push_back(POINT{ g.x + pv->m_boxHead.cx / 2, g.y });
    ASSERT_EQ(2u, heads.size());
    std::sort(heads.begin(), heads.end(), [](POINT a, POINT b) { return a.x < b.x; });
    Press(heads[1]);
    Release(heads[1]);
    EXPECT_EQ(3, pClip->GETCOUNT()) << "the continuation stays";
    Repaint();
    Press(heads[0]);
    Release(heads[0]);
    EXPECT_EQ(2, pClip->GETCOUNT());
    EXPECT_EQ(2, GetUndoCount());
}

namespace {
// a colour as the 32-bit DIB holds it
DWORD DibColor(COLORREF cr)
{
    return ((DWORD)GetRValue(cr) << 16) | ((DWORD)GetGValue(cr) << 8) | GetBValue(cr);
}

// the pixels of b that differ from a, outside rc (pane coordinates)
int DiffOutside(const Picture& a, const Picture& b, const RECT& rc)
{
    int n = 0;
    for (int y = 0; y < a.cy; y++)
        for (int x = 0; x < a.cx; x++)
            if (a.At(x, y) != b.At(x, y) && !(x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom)) n++;
    return n;
}

int DiffCount(const Picture& a, const Picture& b)
{
    return DiffOutside(a, b, RECT{ 0, 0, 0, 0 });
}
}

// The ghost over a note place: the input note's head in the sounding-note
// colour, heard on the track's port and channel at the draw velocity while it
// is shown; the Now line shows through the head. Moving it to another key
// silences the old note; erasing puts the pane's pixels back exactly.
TEST_F(StaffDrawTest, TheNoteGhostIsAHeardHeadOverTheSavedScreen)
{
    AddNotes(1, { { 0, Q, 60 }, { 3 * Q, Q, 72 } });
    Track(1)->SETPORT(0);
    Track(1)->SETCHAN(2);
    g_pSeq->SETNOW(2 * Q);
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    ASSERT_EQ(STAFFKIND_QUARTER, pv->m_nDrawKind);
    pv->m_input.nVelocity = 90;
    Repaint();
    CTestFrame::Pump();
    int xNow = pv->m_nNowMarkerX - pv->m_nOriginX;
    ASSERT_NE(pv->m_nNowMarkerX, (int)STAFF_X_NONE);
    Picture before = Grab(Pane());
    const DWORD crOn = DibColor(GetRoleColor(CR_NOTEON));
    int w = pv->m_metrics.nHeadWidth;
    SEQSETCAPTURE(TRUE);
    const int moves[] = { 37, 39 };     // E, then G
    for (auto& m : moves) {
        POINT pt = PlaceOf(1, 2 * Q, 0, m);
        if (&m == &moves[0]) Press(pt);
        else Move(pt);
        Picture shown = Grab(Pane());
        RECT strip = { pt.x - w / 2 - 2 * w, 0, pt.x - w / 2 + 3 * w, shown.cy };
        EXPECT_EQ(0, DiffOutside(before, shown, strip)) << "step " << m;
        // the head in the colour, around the hit
        int nHead = 0, nNowThrough = 0, nNowCovered = 0;
        int y = pt.y;
        for (int yy = y - pv->m_metrics.nStaffSpace; yy <= y + pv->m_metrics.nStaffSpace; yy++)
            for (int x = strip.left; x < strip.right; x++) {
                DWORD c = shown.At(x, yy);
                if (x == xNow) {
                    nNowThrough += c == (crOn ^ 0xFFFFFF);
                    nNowCovered += c == crOn;
                } else {
                    nHead += c == crOn;
                }
            }
        EXPECT_GT(nHead, w) << "step " << m;
        ASSERT_TRUE(xNow >= strip.left && xNow < strip.right);
        EXPECT_GT(nNowThrough, 0) << "the Now line through the head";
        EXPECT_EQ(0, nNowCovered);
    }
    Escape();
    Picture after = Grab(Pane());
    EXPECT_EQ(0, DiffCount(before, after)) << "the pane as it was";
    std::vector<std::string> want = { "on 64 v90 ch2", "off 64 ch2", "on 67 v90 ch2", "off 67 ch2" };
    EXPECT_EQ(want, SentNotes(TRUE));
    SEQSETCAPTURE(FALSE);
    EXPECT_EQ(0, GetUndoCount());
    EXPECT_EQ(NULL, GetCapture());
}

// The ghosts of the other kinds: a 3-pixel frame drawn inverting over the
// rectangle of the kind, not filled; taken off again, the pane is as it was.
TEST_F(StaffDrawTest, TheOtherGhostsAreInvertedFramesOfTheirBands)
{
    AddNotes(1, { { 0, Q, 60 } });
    AddNotes(2, { { 0, Q, 48 } });
    BOOL bGrids = g_bStaffShowChordGrids;
    CEVENT chordWas = StaffChordTemplate();
    CEVENT gridChord(EVK_CHORD, "A");
    ASSERT_TRUE(gridChord.SETGRIDSTRINGCOUNT(6));
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    Repaint();
    CTestFrame::Pump();
    const int u = pv->m_metrics.nStaffSpace, w = pv->m_metrics.nHeadWidth;
    // the bands below the lower staff, a lyric's place under its note; the grid
    // chord's band above the lower staff
    struct Case { const char* pszName; int nKind, nCode; LONG lTicks; int nRow; BOOL bAbove; int dy; BOOL bGridChord; };
    const Case cases[] = {
        { "lyric", STAFFKIND_LYRIC, STAFFHIT_LYRICPLACE, 0, 1, FALSE, u, FALSE },
        { "chord", STAFFKIND_CHORD, STAFFHIT_CHORDPLACE, Q, 0, TRUE, -3 * u, FALSE },
        { "chord with grid", STAFFKIND_CHORD, STAFFHIT_CHORDPLACE, 2 * Q, 1, TRUE, -3 * u, TRUE },
        { "expression", STAFFKIND_EXPRESSION, STAFFHIT_EXPRESSIONPLACE, Q, 1, FALSE, 3 * u, FALSE },
        { "hairpin", STAFFKIND_HAIRPIN, STAFFHIT_HAIRPINPLACE, 2 * Q, 1, FALSE, 3 * u, FALSE },
        { "pedal", STAFFKIND_PEDAL, STAFFHIT_PEDALPLACE, 3 * Q, 1, FALSE, u, FALSE },
    };
    for (const Case& c : cases) {
        g_bStaffShowChordGrids = c.bGridChord;
        StaffChordTemplate() = c.bGridChord ? gridChord : chordWas;
        pv->m_nDrawKind = (short)c.nKind;
        const CStaffRow& row = pv->m_aRows[c.nRow];
        POINT pt = PlaceOf(1, c.lTicks, c.nRow, 35);
        pt.y = (c.bAbove ? row.m_nNoteTop : row.m_nNoteBottom) + c.dy - pv->m_nOriginY;
        StaffHit h;
        ASSERT_EQ(c.nCode, StaffHitTest(StaffFirstMeasure(pv), TRUE, Pane(), FALSE, &h, pt.x, pt.y, pv)) << c.pszName;
        int x = h.pt.x + pv->m_nOriginX, yTop = row.m_y, yBottom = row.m_y + 4 * u;
        RECT rc = {};
        switch (c.nKind) {
        case STAFFKIND_LYRIC: rc = { x - 2 * w, yBottom, x + 2 * w, yBottom + 2 * u }; break;
        case STAFFKIND_CHORD: rc = { x - 2 * w, yTop - u - (c.bGridChord ? 6 : 2) * u, x + 2 * w, yTop - u }; break;
        case STAFFKIND_EXPRESSION: rc = { x - w, yBottom + 2 * u, x + 2 * w, yBottom + 5 * u }; break;
        case STAFFKIND_HAIRPIN: {
            CEVENT e = StaffHairpinTemplate();
            e.SETTIME(c.lTicks);
            StaffHairpinRect(x, 1, c.nRow, e, pv, &rc);
            break;
        }
        case STAFFKIND_PEDAL: rc = { x - w, yBottom + u / 2, x + w, yBottom + 3 * u + u / 2 }; break;
        }
        OffsetRect(&rc, -pv->m_nOriginX, -pv->m_nOriginY);
        Picture before = Grab(Pane());
        Press(pt);
        Picture shown = Grab(Pane());
        int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
        const POINT edges[] = { { cx, rc.top }, { cx, rc.bottom - 1 }, { rc.left, cy }, { rc.right - 1, cy } };
        for (const POINT& e : edges)
            EXPECT_EQ(before.At(e.x, e.y) ^ 0xFFFFFF, shown.At(e.x, e.y)) << c.pszName << " at " << e.x << "," << e.y;
        EXPECT_EQ(before.At(cx, cy), shown.At(cx, cy)) << c.pszName << ": not filled";
        RECT rcOuter = rc;
        InflateRect(&rcOuter, 2, 2);
        EXPECT_EQ(0, DiffOutside(before, shown, rcOuter)) << c.pszName;
        Escape();
        EXPECT_EQ(0, DiffCount(before, Grab(Pane()))) << c.pszName << ": the pane as it was";
        CTestFrame::Pump();
    }
    g_bStaffShowChordGrids = bGrids;
    StaffChordTemplate() = chordWas;
    EXPECT_EQ(0, GetUndoCount());
}

// Dragging past an edge of the pane: the view scrolls a beat sideways or a row
// up or down per move, and the read-out shows the time at the clamped x.
TEST_F(StaffDrawTest, DraggingPastAnEdgeScrollsABeatOrARow)
{
    for (int n = 1; n <= 6; n++) AddNotes(n, { { 0, Q, 60 }, { 40 * Q, Q, 64 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    Repaint();
    RECT rc;
    GetClientRect(Pane(), &rc);
    POINT pt = PlaceOf(1, 2 * Q, 0, 35);
    Press(pt);
    struct { const char* pszName; int x, y; LONG dFirst; int dTop; } cases[] = {
        { "right", rc.right + 30, pt.y, Q, 0 },
        { "right again", rc.right + 5, pt.y, Q, 0 },
        { "left", -20, pt.y, -Q, 0 },
        { "below", pt.x, rc.bottom + 10, 0, 1 },
        { "above", pt.x, -10, 0, -1 },
    };
    for (auto& c : cases) {
        LONG lFirst = pv->m_lFirstTick;
        int nTop = pv->m_nTopRow;
        ShowStaffPosition(0, NULL, -1, NULL);
        SetDlgItemText(m_hwnd, SV_ID_POSITION, "");
        Move(POINT{ c.x, c.y });
        EXPECT_EQ(lFirst + c.dFirst, pv->m_lFirstTick) << c.pszName;
        EXPECT_EQ(nTop + c.dTop, pv->m_nTopRow) << c.pszName;
        char sz[64] = "";
        GetDlgItemText(m_hwnd, SV_ID_POSITION, sz, sizeof sz);
        EXPECT_STRNE("", sz) << c.pszName;
    }
    Escape();
    CTestFrame::Pump();
    EXPECT_EQ(0, GetUndoCount());
}

namespace {
WNDPROC s_pfnViewProc;
std::vector<LPARAM> s_relaid;

LRESULT CALLBACK SpyViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_SONGCHANGED && wParam == HINT_TRACKEVENTS) s_relaid.push_back(lParam);
    return CallWindowProc(s_pfnViewProc, hwnd, msg, wParam, lParam);
}
}

// Escape while a note is dragged: after the view scrolled under it, its track
// is laid out again; without a scroll nothing is. The note stays.
TEST_F(StaffDrawTest, EscapeAfterAnAutoScrollLaysTheTrackOutAgain)
{
    AddNotes(1, { { 0, Q, 60 }, { 2 * Q, Q, 64 }, { 40 * Q, Q, 64 } });
    AddNotes(2, { { 0, Q, 48 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    s_pfnViewProc = (WNDPROC)SetWindowLongPtr(m_hwnd, GWLP_WNDPROC, (LONG_PTR)SpyViewProc);
    RECT rc;
    GetClientRect(Pane(), &rc);
    struct { const char* pszName; BOOL bScroll; std::vector<LPARAM> want; } cases[] = {
        { "no scroll", FALSE, {} },
        { "scrolled", TRUE, { Track(1)->m_nNumber } },
    };
    for (auto& c : cases) {
        SendMessage(m_hwnd, WM_HSCROLL, SB_TOP, 0);
        Repaint();
        s_relaid.clear();
        POINT e = PlaceOf(1, 2 * Q, 0, 37);
        e.x += pv->m_metrics.nHeadWidth / 2;
        Press(e);
        Move(PlaceOf(1, 3 * Q, 0, 39));
        if (c.bScroll) Move(POINT{ rc.right + 20, e.y });
        Escape();
        EXPECT_EQ(c.want, s_relaid) << c.pszName;
        EXPECT_EQ(NULL, GetCapture());
        CTestFrame::Pump();
    }
    SetWindowLongPtr(m_hwnd, GWLP_WNDPROC, (LONG_PTR)s_pfnViewProc);
    std::vector<std::pair<LONG, int>> want = { { 0, 60 }, { 2 * Q, 64 }, { 40 * Q, 64 } };
    EXPECT_EQ(want, Notes());
    EXPECT_EQ(0, GetUndoCount());
}

// The Scrub tool dragged past the right edge: the view scrolls on, its line
// stays at the edge, and the notes it passes there sound, each once; the
// release silences all.
TEST_F(StaffDrawTest, TheScrubToolScrollsOnAndSoundsWhatItPasses)
{
    AddNotes(1, { { 0, Q, 60 }, { 60 * Q, Q, 72 } });
    Track(1)->SETPORT(0);
    Track(1)->SETCHAN(2);
    ASSERT_TRUE(Open());
    UseTool(SV_ID_SCRUB);
    CStaffView* pv = View();
    Repaint();
    RECT rc;
    GetClientRect(Pane(), &rc);
    ASSERT_EQ(STAFF_X_NONE, StaffNowX(pv, 60 * Q, NULL)) << "the far note starts off the pane";
    SEQSETCAPTURE(TRUE);
    POINT pt = PlaceOf(1, Q / 2, 0, 35);
    Press(pt);
    for (int i = 0; i < 120 && pv->m_lFirstTick < 62 * Q; i++)
        Move(POINT{ rc.right + 15, pt.y });
    EXPECT_GT(pv->m_lFirstTick, 50 * Q);
    // after each scroll the pane is painted afresh with the one line at the edge
    Picture shown = Grab(Pane());
    Repaint();
    Picture fresh = Grab(Pane());
    int nLine = 0, nElsewhere = 0;
    for (int y = 0; y < shown.cy; y++)
        for (int x = 0; x < shown.cx; x++) {
            if (x == rc.right - 1) nLine += shown.At(x, y) == (fresh.At(x, y) ^ 0xFFFFFF);
            else nElsewhere += shown.At(x, y) != fresh.At(x, y);
        }
    EXPECT_EQ(shown.cy, nLine);
    EXPECT_EQ(0, nElsewhere);
    Release(POINT{ rc.right + 15, pt.y });
    std::vector<std::string> want = { "on 60 ch2", "off 60 ch2", "on 72 ch2", "off 72 ch2" };
    EXPECT_EQ(want, SentNotes());
    SEQSETCAPTURE(FALSE);
    EXPECT_EQ(NULL, GetCapture());
}

// Held past the right edge with the button really down, the view goes on
// scrolling a beat each repeated move without more input; the release stops it.
TEST_F(StaffDrawTest, AHeldDragPastTheEdgeGoesOnScrollingUntilReleased)
{
    AddNotes(1, { { 0, Q, 60 }, { 60 * Q, Q, 64 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    SetForegroundWindow(GetAncestor(m_hwnd, GA_ROOT));
    Repaint();
    CTestFrame::Pump();
    POINT pt = PlaceOf(1, 2 * Q, 0, 35);
    RECT rc;
    GetClientRect(Pane(), &rc);
    POINT ptScreen = pt, ptOut = { rc.right + 12, pt.y };
    ClientToScreen(Pane(), &ptScreen);
    ClientToScreen(Pane(), &ptOut);
    SetCursorPos(ptScreen.x, ptScreen.y);
    CTestFrame::Pump();
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    ASSERT_EQ(1u, SendInput(1, &in, sizeof in));
    auto pumpFor = [](DWORD ms, std::function<bool()> done) {
        DWORD t0 = GetTickCount();
        while (GetTickCount() - t0 < ms && !done()) {
            CTestFrame::Pump();
            Sleep(5);
        }
    };
    pumpFor(1000, [&] { return GetCapture() == Pane(); });
    if (GetCapture() != Pane() || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &in, sizeof in);
        CTestFrame::Pump();
        GTEST_SKIP() << "injected button state not visible here";
    }
    SetCursorPos(ptOut.x, ptOut.y);
    std::vector<LONG> firsts = { pv->m_lFirstTick };
    pumpFor(3000, [&] {
        if (pv->m_lFirstTick != firsts.back()) firsts.push_back(pv->m_lFirstTick);
        return firsts.size() >= 6;
    });
    in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof in);
    pumpFor(1000, [&] { return GetCapture() == NULL; });
    // the first step follows the pointer's own move; the rest come by themselves
    ASSERT_EQ(6u, firsts.size()) << "four repeated moves scrolled";
    for (size_t i = 2; i < firsts.size(); i++) EXPECT_EQ(Q, firsts[i] - firsts[i - 1]) << i;
    LONG lStopped = pv->m_lFirstTick;
    pumpFor(400, [] { return false; });
    EXPECT_EQ(lStopped, pv->m_lFirstTick) << "no scrolling after the release";
    EXPECT_EQ(NULL, GetCapture());
    EXPECT_EQ(0, GetUndoCount());
}

// While a note's ghost is held at the song's start, a new note value shows at
// once in the ghost; a kind chosen under it does not change how it goes: the
// pane comes back exactly and the note stops.
TEST_F(StaffDrawTest, TheGhostFollowsTheInputNoteAndGoesAsItCame)
{
    AddNotes(1, { { 0, Q, 60 }, { 2 * Q, Q, 64 } });
    Track(1)->SETPORT(0);
    Track(1)->SETCHAN(2);
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    Repaint();
    CTestFrame::Pump();
    POINT pt = PlaceOf(1, 0, 0, 39);
    StaffHit h;
    ASSERT_EQ(STAFFHIT_NOTEPLACE, StaffHitTest(StaffFirstMeasure(pv), TRUE, Pane(), FALSE, &h, pt.x, pt.y, pv));
    ASSERT_EQ(0, h.ev.GETTIME());
    POINT ptScreen = pt;
    ClientToScreen(Pane(), &ptScreen);
    SetCursorPos(ptScreen.x, ptScreen.y);       // where a refresh replays the move
    POINT ptNow = {};
    for (int i = 0; i < 100 && GetCursorPos(&ptNow) && (ptNow.x != ptScreen.x || ptNow.y != ptScreen.y); i++) {
        CTestFrame::Pump();
        Sleep(10);
    }
    ASSERT_EQ(ptScreen.x, ptNow.x);
    ASSERT_EQ(ptScreen.y, ptNow.y);
    Repaint();
    CTestFrame::Pump();
    Picture before = Grab(Pane());
    SEQSETCAPTURE(TRUE);
    Press(pt);
    Picture quarter = Grab(Pane());
    UseTool(STAFFKIND_WHOLE);
    EXPECT_EQ(STAFFKIND_WHOLE, pv->m_nDrawKind);
    Picture whole = Grab(Pane());
    EXPECT_NE(0, DiffCount(quarter, whole)) << "the whole note's head shows";
    UseTool(STAFFKIND_LYRIC);
    Escape();
    EXPECT_EQ(0, DiffCount(before, Grab(Pane()))) << "the pane as it was";
    std::vector<std::string> want = { "on 67 ch2", "off 67 ch2", "on 67 ch2", "off 67 ch2" };
    EXPECT_EQ(want, SentNotes());
    SEQSETCAPTURE(FALSE);
    EXPECT_EQ(0, GetUndoCount());
}

// A note pressed to be moved shows grey, each head of its tie, while its
// ghost moves; Escape, or a release that changes nothing, gives it back its colour.
TEST_F(StaffDrawTest, ANoteBeingMovedIsGreyUntilTheRelease)
{
    AddNotes(1, { { 0, Q, 60 }, { 3 * Q, 2 * Q, 67 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_DRAW);
    CStaffView* pv = View();
    Repaint();
    DrawnPaint d = Record();
    std::vector<POINT> heads;
    for (const DrawnGlyph& g : d.glyphs)
        if (g.bMusic && g.ch == 'q' && StepOf(0, g.y) == 39)
            heads.push_back(POINT{ g.x + pv->m_boxHead.cx / 2, g.y });
    ASSERT_EQ(2u, heads.size());
    std::sort(heads.begin(), heads.end(), [](POINT a, POINT b) { return a.x < b.x; });
    const DWORD crGrey = DibColor(RGB(128, 128, 128));
    const int w = pv->m_metrics.nHeadWidth, u = pv->m_metrics.nStaffSpace;
    auto greyAt = [&](const Picture& p, POINT c) {
        int n = 0;
        for (int y = std::max(0, (int)c.y - u); y < std::min(p.cy, (int)c.y + u); y++)
            for (int x = std::max(0, (int)c.x - w); x < std::min(p.cx, (int)c.x + w); x++) n += p.At(x, y) == crGrey;
        return n;
    };
    struct { const char* pszName; BOOL bEscape; } cases[] = { { "escape", TRUE }, { "released in place", FALSE } };
    for (auto& c : cases) {
        Repaint();
        CTestFrame::Pump();
        Picture before = Grab(Pane());
        EXPECT_EQ(0, greyAt(before, heads[0]) + greyAt(before, heads[1])) << c.pszName;
        Press(heads[0]);
        Move(PlaceOf(1, Q, 0, 35));
        Picture moving = Grab(Pane());
        EXPECT_GT(greyAt(moving, heads[0]), 0) << c.pszName;
        EXPECT_GT(greyAt(moving, heads[1]), 0) << c.pszName << ": the tied part too";
        if (c.bEscape) {
            Escape();
        } else {
            Move(heads[0]);
            SendMessage(Pane(), WM_LBUTTONUP, 0, MAKELPARAM(heads[0].x, heads[0].y));
        }
        Picture after = Grab(Pane());
        // the heads' grey body is gone (an edge pixel drawn over may blend to grey)
        int nStillGrey = 0;
        for (size_t i = 0; i < after.px.size(); i++)
            nStillGrey += (moving.px[i] & 0xFFFFFF) == crGrey && (after.px[i] & 0xFFFFFF) == crGrey;
        EXPECT_EQ(0, nStillGrey) << c.pszName;
        EXPECT_EQ(NULL, pv->m_pDraggedClip);
        EXPECT_EQ(-1, pv->m_nDraggedIndex);
        CTestFrame::Pump();
    }
    EXPECT_EQ(0, GetUndoCount());
}

// The notes under the scrub line light up while they sound and go out when it
// leaves them; the release puts everything out.
TEST_F(StaffDrawTest, ScrubbedNotesLightUpWhileTheySound)
{
    AddNotes(1, { { 0, Q, 60 }, { 2 * Q, Q, 64 } });
    ASSERT_TRUE(Open());
    UseTool(SV_ID_SCRUB);
    CStaffView* pv = View();
    Repaint();
    CTestFrame::Pump();
    const DWORD crOn = DibColor(GetRoleColor(CR_NOTEON));
    const int w = pv->m_metrics.nHeadWidth, u = pv->m_metrics.nStaffSpace;
    // the lit pixels around the head of the note at lTicks on step nStep
    auto litAt = [&](LONG lTicks, int nStep) {
        Picture p = Grab(Pane());
        POINT c = PlaceOf(1, lTicks, 0, nStep);
        int n = 0;
        for (int y = std::max(0, (int)c.y - u); y < std::min(p.cy, (int)c.y + u); y++)
            for (int x = std::max(0, (int)c.x - 2 * w); x < std::min(p.cx, (int)c.x + 2 * w); x++) n += p.At(x, y) == crOn;
        return n;
    };
    struct { const char* pszName; LONG lAt; BOOL bCLit, bELit; } steps[] = {
        { "on the C", Q / 2, TRUE, FALSE },
        { "between", 3 * Q / 2, FALSE, FALSE },
        { "on the E", 5 * Q / 2, FALSE, TRUE },
        { "back on the C", Q / 4, TRUE, FALSE },
    };
    for (auto& s : steps) {
        POINT pt = PlaceOf(1, s.lAt, 0, 35);
        pt.y = 5;           // the line's own pixels stay clear of the heads' rows
        if (&s == &steps[0]) Press(pt);
        else Move(pt);
        EXPECT_EQ(s.bCLit, litAt(0, 35) > 0) << s.pszName;
        EXPECT_EQ(s.bELit, litAt(2 * Q, 37) > 0) << s.pszName;
    }
    Release(PlaceOf(1, Q / 4, 0, 35));
    EXPECT_EQ(0, litAt(0, 35) + litAt(2 * Q, 37));
    EXPECT_EQ(0, pv->m_bScrubbing);
}

// The read-out under the Draw and Erase tools: the time with the pitch over a
// note or a note's place, the time alone over the text bands.
TEST_F(StaffDrawTest, ThePositionReadOutFollowsThePointer)
{
    AddNotes(1, { { 0, Q, 60 }, { 2 * Q, Q, 64 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    const int u = pv->m_metrics.nStaffSpace;
    struct { const char* pszName; int idTool, nKind; LONG lTicks; int nStep, dyBelow; UINT nFlags; const char* pszKey; } cases[] = {
        { "draw over a place", SV_ID_DRAW, STAFFKIND_QUARTER, Q, 37, 0, 0, "(64)" },
        { "draw over a note", SV_ID_DRAW, STAFFKIND_QUARTER, 2 * Q, 37, 0, 0, "(64)" },
        { "draw over the expressions", SV_ID_DRAW, STAFFKIND_EXPRESSION, Q, 0, 3, 0, NULL },
        { "draw dragged to a place", SV_ID_DRAW, STAFFKIND_QUARTER, 3 * Q, 39, 0, MK_LBUTTON, "(67)" },
        { "erase over a note", SV_ID_ERASE, STAFFKIND_QUARTER, 0, 35, 0, 0, "(60)" },
    };
    for (auto& c : cases) {
        UseTool(c.idTool);
        pv->m_nDrawKind = (short)c.nKind;
        Repaint();
        CTestFrame::Pump();
        POINT pt = PlaceOf(1, c.lTicks, 0, c.nStep ? c.nStep : 35);
        if (c.nStep && c.lTicks == 2 * Q) pt.x += pv->m_metrics.nHeadWidth / 2;
        if (c.dyBelow) pt.y = pv->m_aRows[0].m_nNoteBottom + c.dyBelow * u - pv->m_nOriginY;
        if (c.nFlags) Press(PlaceOf(1, Q, 0, 35));
        ShowStaffPosition(0, NULL, -1, NULL);
        SetDlgItemText(m_hwnd, SV_ID_POSITION, "");
        Move(pt, c.nFlags);
        char sz[64] = "";
        GetDlgItemText(m_hwnd, SV_ID_POSITION, sz, sizeof sz);
        EXPECT_STRNE("", sz) << c.pszName;
        if (c.pszKey) EXPECT_NE(nullptr, strstr(sz, c.pszKey)) << c.pszName << ": " << sz;
        else EXPECT_EQ(nullptr, strchr(sz, '(')) << c.pszName << ": " << sz;
        if (c.nFlags) Escape();
        CTestFrame::Pump();
    }
    EXPECT_EQ(0, GetUndoCount());
}
