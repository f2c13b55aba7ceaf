// The Draw and Erase tools and in-place lyrics, driven by real mouse and key
// messages on a real Staff view: the song's events are checked after each
// gesture, and each gesture undoes as one step per event.
#include "staffviewtest.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include <algorithm>
#include "core/song.h"
#include "core/undo.h"
#include "core/eventselection.h"
#include "shell/dialogs/controls.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"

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
    std::vector<std::string> got;
    for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
        SEQCAPTURED c;
        if (!SEQGETCAPTURED(i, &c) || (c.dwMsg & 0xF0) != 0x90) continue;
        char sz[32];
        snprintf(sz, sizeof sz, "%s %d ch%d", ((c.dwMsg >> 16) & 0x7F) ? "on" : "off", (int)((c.dwMsg >> 8) & 0x7F),
                 (int)(c.dwMsg & 0x0F));
        got.push_back(sz);
    }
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
