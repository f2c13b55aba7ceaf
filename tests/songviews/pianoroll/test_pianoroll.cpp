// The Piano roll on a real frame: geometry, tools driven by mouse and key
// messages, the drag commands, note names, snap, the ruler, the keyboard and
// the velocity pane. Every edit is undone and redone.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "songviews/pianoroll/pianoroll.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "app/hooks.h"
#include "shell/viewbase/viewproto.h"
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"

namespace {

CEVENT MakeNote(LONG t, int k, int vel, int dur)
{
    CEVENT e(EVK_NOTE);
    e.SETTIME(t);
    e.SETKEY(k);
    e.SETVELOCITY(vel);
    e.SETDURATION(dur);
    return e;
}

// Writes a clip as "time:key:velocity:duration " per note, in clip order, so one string comparison
// shows whether an edit or its undo changed anything. The channel is not in it and has to be
// checked separately.
std::string Notes(CSTREAM* s)
{
    std::string r;
    char sz[64];
    for (int i = 0; i < s->GETCOUNT(); i++) {
        const CEVENT& e = s->GETAT(i);
        wsprintf(sz, "%ld:%d:%d:%d ", e.GETTIME(), e.GETKEY(), e.GETVELOCITY(), e.GETDURATION());
        r += sz;
    }
    return r;
}

// Each test runs on a real frame window with a song of one track and one clip at timebase 480. The
// frame is new each time, while g_pSeq, the window classes and the ini section outlive a test and
// are therefore reset or checked in SetUp.
class PianoRollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(900, 700);
        ASSERT_TRUE(m_frame->hwnd());
        WNDCLASS wc;
        // Window classes stay registered for the life of the process, so from the second test on
        // registering again would fail.
        if (!GetClassInfo(GetModuleHandle(NULL), g_szChkBitClass, &wc)) {
            RegisterChkBitClass(GetModuleHandle(NULL));
            InitChkBit();
        }
        InitColors();
        LoadColorAssignments();
        CreateRolePens();
        if (!GetClassInfo(GetModuleHandle(NULL), PIANOROLL_CLASS, &wc))
            ASSERT_TRUE(RegisterPianoRollClasses(GetModuleHandle(NULL)));
        ASSERT_TRUE(InitPianoRollView(m_frame->hwnd()));
        // A null key deletes the whole section, so zooms, snap and pane heights saved by an
        // earlier test do not leak into this one.
        WritePrivateProfileString(g_szPianoRollSection, NULL, NULL, GetIniFile());
        if (!g_pSeq) g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        g_pSeq->REMOVEALLTRACKS();
        g_pSeq->m_nTimebase = 480;
        g_pSeq->SETNOW(0);
        g_hwndTrackView = NULL;
        // An empty history lets tests count undo steps from zero and find their first command at
        // entry 0.
        ClearUndoHistory();
        m_pTrack = CTRACK::CREATE(g_pSeq, 0);
        ASSERT_TRUE(m_pTrack);
        m_pClip = CSTREAM::CREATE(m_pTrack);
        // a bar of quarter notes C D E F, then a long G
        for (int i = 0; i < 4; i++) m_pClip->APPEND(MakeNote(480 * i, 60 + 2 * i - (i == 3), 80, 479));
        // The clip now holds 0, 480, 960, 1440 and 1920 with keys 60, 62, 64, 65 and 67. Each
        // duration is one tick short of the next note's start, so neighbours do not overlap; the G
        // ends at 3839.
        m_pClip->APPEND(MakeNote(1920, 67, 90, 1919));
    }
    // The order matters: views go first because they point at the track and its clips, then the
    // undo history, and only then the tracks. Tests may have closed views themselves, hence the
    // IsWindow check.
    void TearDown() override
    {
        for (HWND h : m_views) if (IsWindow(h)) ClosePianoRollView(h);
        CTestFrame::Pump();
        ClearUndoHistory();
        g_pSeq->REMOVEALLTRACKS();
        m_frame.reset();
    }
    // Opens a view the way the program does and takes the active MDI child as the result, or NULL
    // if that is no Piano roll. Maximising and painting at once gives the panes their final size,
    // which later pixel coordinates depend on.
    CPianoRollView* Open()
    {
        EXPECT_TRUE(OpenPianoRollView(FALSE));
        CTestFrame::Pump();
        HWND h = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
        CPianoRollView* v = PianoRollFromHwnd(h);
        if (v) {
            m_views.push_back(h);
            SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)h, 0);
            CTestFrame::Pump();
            UpdateWindow(h);
            RedrawWindow(h, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        return v;
    }
    // Gives the middle of a key's row at the x of a time, in pane coordinates. It uses the view's
    // present zoom and scroll position, so points must be taken again after either changes.
    POINT NotePoint(CPianoRollView* v, LONG t, int k)
    {
        POINT pt = { v->XOfTime(t), (v->m_nTopKey - k) * v->RowHeight() + v->RowHeight() / 2 };
        return pt;
    }
    // Going through short keeps negative coordinates intact in the 16-bit halves, as for a drag
    // that leaves the pane at the top or left.
    static LPARAM XY(int x, int y) { return MAKELPARAM((WORD)(short)x, (WORD)(short)y); }
    // SendMessage runs the handler before returning, so a test can look at the song or the capture
    // right after each step without pumping.
    void Press(HWND h, POINT pt, UINT flags = 0) { SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON | flags, XY(pt.x, pt.y)); }
    void Move(HWND h, POINT pt, UINT flags = 0) { SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON | flags, XY(pt.x, pt.y)); }
    void Release(HWND h, POINT pt, UINT flags = 0) { SendMessage(h, WM_LBUTTONUP, flags, XY(pt.x, pt.y)); }
    void Tool(CPianoRollView* v, int id) { SendMessage(v->m_hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    std::unique_ptr<CTestFrame> m_frame;
    std::vector<HWND> m_views;
    CTRACK* m_pTrack = nullptr;
    CSTREAM* m_pClip = nullptr;
};

TEST_F(PianoRollTest, CoordinatesMapTimeAndKeyBothWays)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    // A beat is 120 pixels at zoom 100, so x = (t - left) * 120 * zoom / (100 * timebase). With
    // left 960 and zoom 50, time 480 gives -480 * 120 * 50 / 48000 = -60.
    struct { LONG L; int Z; LONG t; int x; } cases[] = {
        { 0, 100, 480, 120 }, { 0, 50, 480, 60 }, { 960, 50, 480, -60 }, { 0, 10, 4800, 120 },
        { 0, 100, 480L * 1000, 32767 },     // far right: clamped
    };
    for (auto& c : cases) {
        v->m_lLeft = c.L;
        v->m_nZoomX = (WORD)c.Z;
        EXPECT_EQ(c.x, v->XOfTime(c.t)) << c.L << " " << c.Z << " " << c.t;
        // A clamped x has lost its time, so the way back is checked only for the others; 480000
        // ticks would be x 120000.
        if (c.x != 32767) { EXPECT_EQ(c.t, v->TimeOfX(c.x)); }
    }
    // The vertical zoom is a divisor: 2 halves the row height, and larger values make lower rows.
    v->m_nZoomY = 2;
    int h = g_cyLine / 2;
    EXPECT_EQ(h, v->RowHeight());
    v->m_nTopKey = 72;
    EXPECT_EQ(72, v->KeyOfY(0));
    EXPECT_EQ(72, v->KeyOfY(h - 1));
    EXPECT_EQ(71, v->KeyOfY(h));
    // short notes show an eighth of a beat, drum notes always
    EXPECT_EQ(60, v->DisplayedLength(MakeNote(0, 60, 1, 10)));
    // An eighth of a beat is 480 / 8 = 60 ticks. A longer melodic note keeps its own length, here
    // 479, whereas drum mode shows 60 for the same note.
    EXPECT_EQ(479, v->DisplayedLength(MakeNote(0, 60, 1, 479)));
    v->m_bDrum = 1;
    EXPECT_EQ(60, v->DisplayedLength(MakeNote(0, 60, 1, 479)));
}

TEST_F(PianoRollTest, BadIniValuesAreMadeUsable)
{
    // The horizontal zoom is held within 10 to 100. The vertical one accepts 6, while 0 and 3 fall
    // back to 1; a zero divisor would break the row height. The last two columns are the zooms
    // expected.
    struct { const char* x; const char* y; const char* sb; int z; int v; } cases[] = {
        { "0", "0", "-5", 10, 1 }, { "500", "3", "99999999", 100, 1 }, { "-7", "6", "16", 10, 6 },
    };
    for (auto& c : cases) {
        WritePrivateProfileString(g_szPianoRollSection, "Xres", c.x, GetIniFile());
        WritePrivateProfileString(g_szPianoRollSection, "Yres", c.y, GetIniFile());
        WritePrivateProfileString(g_szPianoRollSection, "ScanBack", c.sb, GetIniFile());
        CPianoRollView* v = Open();
        ASSERT_TRUE(v);
        EXPECT_EQ(c.z, v->m_nZoomX);
        EXPECT_EQ(c.v, v->m_nZoomY);
        EXPECT_LE(v->m_nScanBack, 4096);
        EXPECT_GE(v->ScanStart(), 0);
        // The top pixel of key 60's row must map back to 60, which needs a usable row height and
        // top key after bad settings.
        EXPECT_EQ(60, v->KeyOfY((v->m_nTopKey - 60) * v->RowHeight()));
        // The settings are read as a view opens, so each case needs a view of its own.
        ClosePianoRollView(v->m_hwnd);
        CTestFrame::Pump();
    }
}

TEST_F(PianoRollTest, FirstLayoutFitsTheKeysOnce)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    v->m_bFitPending = 1;
    RECT rc;
    GetClientRect(v->m_hwnd, &rc);
    SendMessage(v->m_hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    int R = v->RowsShown();
    ASSERT_GT(R, 10);
    // The rows left over around the notes 60 to 67 are split in half above and below. With 27 rows
    // shown, (27 - 7) / 2 = 10 puts key 77 on top.
    int T = 67 + (R - (67 - 60)) / 2;
    if (T < R) T = R;
    EXPECT_EQ(T > 127 ? 127 : T, v->m_nTopKey);
    // The fit is used up by the first size message. A later resize must leave the user's scroll
    // position alone, so 100 has to survive.
    v->m_nTopKey = 100;
    SendMessage(v->m_hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 500));
    EXPECT_EQ(100, v->m_nTopKey);
    // no note at or after the left time: key 72 on top
    v->m_lLeft = 100000;
    PianoRollFitKeys(v);
    EXPECT_EQ(72, v->m_nTopKey);
}

TEST_F(PianoRollTest, ZoomStepsAndLimits)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    std::vector<int> seen;
    for (int i = 0; i < 6; i++) {
        SendMessage(v->m_hwnd, WM_COMMAND, MAKEWPARAM(PRID_HZOOMOUT, BN_CLICKED), 0);
        seen.push_back(v->m_nZoomX);
    }
    // Steps of 10 stop at 10, and further clicks change nothing. Each step also writes the ini, so
    // the next view opens at the same zoom.
    EXPECT_EQ((std::vector<int>{ 40, 30, 20, 10, 10, 10 }), seen);
    EXPECT_EQ(10, GetIniInt(g_szPianoRollSection, "Xres", 0, NULL));
    seen.clear();
    for (int i = 0; i < 4; i++) {
        SendMessage(v->m_hwnd, WM_COMMAND, MAKEWPARAM(PRID_VZOOMOUT, BN_CLICKED), 0);
        seen.push_back(v->m_nZoomY);
    }
    EXPECT_EQ((std::vector<int>{ 2, 4, 6, 6 }), seen);
    EXPECT_EQ(6, GetIniInt(g_szPianoRollSection, "Yres", 0, NULL));
    // zooming in keeps the key in the middle of the pane
    for (int i = 0; i < 3; i++) {
        // The key in the middle is worked out from the top key and the rows shown, both of which
        // change with the zoom. Once the top key hits 127 the middle cannot be held, so that step
        // is not compared.
        int mid = v->m_nTopKey - v->RowsShown() / 2;
        SendMessage(v->m_hwnd, WM_COMMAND, MAKEWPARAM(PRID_VZOOMIN, BN_CLICKED), 0);
        if (v->m_nTopKey < 127) { EXPECT_EQ(mid, v->m_nTopKey - v->RowsShown() / 2) << v->m_nZoomY; }
    }
    EXPECT_EQ(1, v->m_nZoomY);
    // Shift jumps to the limits
    BYTE keys[256];
    // SetKeyboardState changes the key state this thread sees, and the high bit 0x80 means held
    // down. The old value must be put back, or later tests would run with Shift pressed.
    GetKeyboardState(keys);
    BYTE saved = keys[VK_SHIFT];
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessage(v->m_hwnd, WM_COMMAND, MAKEWPARAM(PRID_HZOOMIN, BN_CLICKED), 0);
    SendMessage(v->m_hwnd, WM_COMMAND, MAKEWPARAM(PRID_VZOOMOUT, BN_CLICKED), 0);
    keys[VK_SHIFT] = saved;
    SetKeyboardState(keys);
    EXPECT_EQ(100, v->m_nZoomX);
    EXPECT_EQ(6, v->m_nZoomY);
}

TEST_F(PianoRollTest, HitCodesByThirdsAndHalves)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    v->m_lLeft = 0;
    v->m_nZoomX = 100;
    int y = (v->m_nTopKey - 62) * v->RowHeight() + 1;
    // the D at 480..959 is 120 pixels from x 120
    struct { int x; int code; int drum; } cases[] = {
        { 121, 1, 1 }, { 150, 1, 1 }, { 170, 2, 1 }, { 230, 3, 2 }, { 239, 3, 2 },
    };
    for (auto& c : cases) {
        CSTREAM* s = NULL;
        // Starting from -2, a value no hit or miss gives, shows that the hit test really writes
        // the index.
        int i = -2;
        v->m_bDrum = 0;
        EXPECT_EQ(c.code, NoteHitTest(v, c.x, y, &s, &i, NULL)) << c.x;
        EXPECT_EQ(m_pClip, s);
        EXPECT_EQ(1, i);
    }
    v->m_bDrum = 1;     // a drum note is an eighth long: halves of 15 pixels
    // The drum shape covers 60 ticks, or 15 pixels, from x 120 to 135. 125 lies in its first half
    // and 133 in the second; 170 is inside the stored duration but beside the shape, so it misses.
    EXPECT_EQ(1, NoteHitTest(v, 125, y, NULL, NULL, NULL));
    EXPECT_EQ(2, NoteHitTest(v, 133, y, NULL, NULL, NULL));
    EXPECT_EQ(0, NoteHitTest(v, 170, y, NULL, NULL, NULL));
    // beside every note
    CSTREAM* s = NULL;
    int i = 0;
    // A miss still answers with a clip, the view's current one, together with index -1. Callers
    // have to test the index or the code, not the clip pointer.
    v->m_bDrum = 0;
    EXPECT_EQ(0, NoteHitTest(v, 130, y + v->RowHeight() * 3, &s, &i, NULL));
    EXPECT_EQ(-1, i);
    EXPECT_EQ(v->m_pClip, s);
}

TEST_F(PianoRollTest, PencilDrawsANoteThatUndoesAndRedoes)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    HWND hp = v->m_hwndNotes;
    std::string before = Notes(m_pClip);
    POINT pt = NotePoint(v, 480 * 6, 64);
    // Two pixels to the right is off the grid, so a start of exactly 2880 can come only from
    // snapping.
    pt.x += 2;
    Press(hp, pt);
    // The pane holds the mouse from press to release, so a drag that leaves the pane still ends
    // properly.
    EXPECT_EQ(hp, GetCapture());
    Release(hp, pt);
    EXPECT_EQ(nullptr, GetCapture());
    ASSERT_EQ(6, m_pClip->GETCOUNT());
    const CEVENT& e = m_pClip->GETAT(5);
    EXPECT_EQ(64, e.GETKEY());
    EXPECT_EQ(480 * 6, e.GETTIME());       // snapped to the sixteenth grid
    EXPECT_EQ(100, e.GETVELOCITY());
    EXPECT_EQ(479, e.GETDURATION());
    std::string after = Notes(m_pClip);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(before, Notes(m_pClip));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(after, Notes(m_pClip));
}

TEST_F(PianoRollTest, PencilMovesInPitchAndResizesWithSnap)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    HWND hp = v->m_hwndNotes;
    // Writing the view's fields directly repaints nothing, so the pane is invalidated and updated
    // by hand before the gesture starts.
    v->m_nZoomX = 100;
    v->m_lLeft = 0;
    InvalidateRect(hp, NULL, TRUE);
    UpdateWindow(hp);
    // the middle third of C moves it in pitch only
    POINT pt = NotePoint(v, 240, 60);
    Press(hp, pt);
    // Up by three rows gives 60 + 3 = 63. The 40 pixels sideways would be 160 ticks, and the start
    // staying 0 shows that this drag ignores time.
    pt.y -= 3 * v->RowHeight();
    pt.x += 40;
    Move(hp, pt);
    Release(hp, pt);
    EXPECT_EQ(63, m_pClip->GETAT(0).GETKEY());
    EXPECT_EQ(0, m_pClip->GETAT(0).GETTIME());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(60, m_pClip->GETAT(0).GETKEY());
    // the last third resizes, written at once, with no undo step
    int nUndo = GetUndoCount();
    // With a beat as snap, letting go at 930 rounds the length to 960 and stores 959. The press at
    // 400 is x 100, in the last third of the 120 pixel note.
    v->m_snap.nTicks = 480;
    Press(hp, NotePoint(v, 400, 60));
    POINT ptFar = NotePoint(v, 960 - 30, 60);
    Move(hp, ptFar);
    Release(hp, ptFar);
    EXPECT_EQ(959, m_pClip->GETAT(0).GETDURATION());
    EXPECT_EQ(nUndo, GetUndoCount());
    // Escape during a resize puts the note back
    Press(hp, NotePoint(v, 900, 60));
    // The move to 1900 rounds to 1920 and is already in the clip as 1919 before the button rises.
    // Escape must therefore write back 959, the length at this press, since no undo step would do
    // it.
    Move(hp, NotePoint(v, 1900, 60));
    EXPECT_EQ(1919, m_pClip->GETAT(0).GETDURATION());
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(959, m_pClip->GETAT(0).GETDURATION());
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(PianoRollTest, ResizeSnapsAndNeverWraps)
{
    // With snap above 1 the length is rounded to the nearest multiple, at least one, less a tick:
    // 100 gives 479 and 1000 gives 959. The limit is 65535, and snapped lengths stay on the grid
    // below it: 136 * 480 - 1 = 65279. A snap of 0 or 1 only applies the limit.
    struct { LONG d; int snap; int want; } cases[] = {
        { 900, 480, 959 }, { 1000, 480, 959 }, { 100, 480, 479 }, { 300, 1, 300 },
        { 70000, 1, 65535 }, { 70000, 480, 65279 }, { 65535, 0, 65535 },
    };
    for (auto& c : cases) EXPECT_EQ(c.want, PencilResizeDuration(c.d, c.snap)) << c.d << " " << c.snap;
}

TEST_F(PianoRollTest, EscapeDuringAMoveLeavesSongAndPixelsAsTheyWere)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    HWND hp = v->m_hwndNotes;
    UpdateWindow(hp);
    RECT rc;
    GetClientRect(hp, &rc);
    // Samples every third pixel in both directions, which keeps GetPixel affordable and still
    // catches traces of a dragged sprite.
    auto grab = [&]() {
        std::vector<COLORREF> px;
        HDC hdc = GetDC(hp);
        for (int y = 0; y < rc.bottom; y += 3)
            for (int x = 0; x < rc.right; x += 3) px.push_back(GetPixel(hdc, x, y));
        ReleaseDC(hp, hdc);
        return px;
    };
    // a new note dragged around and cancelled: only the sprite moved
    std::vector<COLORREF> before = grab();
    std::string song = Notes(m_pClip);
    POINT pt = NotePoint(v, 480 * 8, 50);
    Press(hp, pt);
    for (int i = 1; i <= 5; i++) Move(hp, { pt.x + 7 * i, pt.y - 3 * i });
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(song, Notes(m_pClip));
    // No messages are pumped before this comparison: cancelling a new note has to restore the
    // pixels at once.
    EXPECT_TRUE(before == grab());
    // an existing note lifted off the pane and dropped back by Escape
    pt = NotePoint(v, 20, 60);
    Press(hp, pt);
    for (int i = 1; i <= 5; i++) Move(hp, { pt.x + 9 * i, pt.y + 4 * i });
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    CTestFrame::Pump();
    // Here a stored note was lifted off the pane, so the repaint asked for by Escape must run
    // before the pixels are compared with the same first sample.
    UpdateWindow(hp);
    EXPECT_EQ(song, Notes(m_pClip));
    EXPECT_TRUE(before == grab());
}

TEST_F(PianoRollTest, ANoteDrawnWithoutAClipIsNotKept)
{
    CTRACK* t1 = CTRACK::CREATE(g_pSeq, 1);
    ASSERT_TRUE(t1);
    m_pTrack = t1;
    // the Track view's current track is 0: open on track 1 through a view of it
    MDICREATESTRUCT mcs = {};
    // Open would show the current track, which has a clip, so the view is created directly and
    // gets the empty track through lParam.
    mcs.szClass = PIANOROLL_CLASS;
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    mcs.lParam = (LPARAM)t1;
    HWND h = CreateViewWindow(PIANOROLL_CLASS, &mcs);
    ASSERT_TRUE(h);
    // A view not made by Open must be listed by hand, or TearDown would not close it before
    // removing its track.
    m_views.push_back(h);
    CPianoRollView* v = PianoRollFromHwnd(h);
    ASSERT_TRUE(v);
    EXPECT_EQ(nullptr, v->m_pClip);
    int nUndo = GetUndoCount();
    POINT pt = NotePoint(v, 480, 64);
    Press(v->m_hwndNotes, pt);
    Release(v->m_hwndNotes, pt);
    EXPECT_EQ(0, t1->m_streams.GETCOUNT());
    EXPECT_EQ(nUndo, GetUndoCount());
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(PianoRollTest, EraserDeletesEachNoteItCrosses)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    Tool(v, PRID_ERASER);
    HWND hp = v->m_hwndNotes;
    std::string before = Notes(m_pClip);
    // The press takes the C, the move with the button held takes the D, and the move over the E
    // without the button takes nothing: five notes become three. Each note erased is an undo step
    // of its own, hence two.
    Press(hp, NotePoint(v, 100, 60));
    SendMessage(hp, WM_MOUSEMOVE, MK_LBUTTON, XY(NotePoint(v, 600, 62).x, NotePoint(v, 600, 62).y));
    SendMessage(hp, WM_MOUSEMOVE, 0, XY(NotePoint(v, 1000, 64).x, NotePoint(v, 1000, 64).y));   // button up: kept
    Release(hp, NotePoint(v, 1000, 64));
    EXPECT_EQ(3, m_pClip->GETCOUNT());
    EXPECT_EQ(2, GetUndoCount());
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(before, Notes(m_pClip));
}

TEST_F(PianoRollTest, SelectToolBandAndDrag)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    Tool(v, PRID_SELECT);
    HWND hp = v->m_hwndNotes;
    v->m_nZoomX = 50;
    v->m_lLeft = 0;
    InvalidateRect(hp, NULL, TRUE);
    UpdateWindow(hp);
    // a band over the first two notes: only notes wholly inside it
    POINT a = { 0, NotePoint(v, 0, 63).y };
    // At zoom 50 the band runs from x 0 to 122 over the rows of keys 63 to 59. C ends near 60 and
    // D near 120, so both are inside; E starts at 120 in the row above the band and stays out.
    POINT b = { v->XOfTime(960) + 2, NotePoint(v, 0, 59).y };
    Press(hp, a);
    Move(hp, { b.x / 2, b.y });
    Move(hp, b);
    Release(hp, b);
    EXPECT_TRUE(v->m_sel.IsEventSelected(m_pClip, 0, 0, NULL, NULL));
    EXPECT_TRUE(v->m_sel.IsEventSelected(m_pClip, 1, 0, NULL, NULL));
    EXPECT_FALSE(v->m_sel.IsEventSelected(m_pClip, 2, 0, NULL, NULL));
    // drag the selection two rows up and one beat on
    POINT p = NotePoint(v, 100, 60);
    Press(hp, p);
    // With the left time at 0, XOfTime(480) is also the width of a beat, 60 pixels. Both selected
    // notes move by 480 ticks and two keys, so the D lands exactly on the unselected E and two
    // equal notes stand side by side.
    POINT q = { p.x + v->XOfTime(480), p.y - 2 * v->RowHeight() };
    Move(hp, q);
    Release(hp, q);
    EXPECT_EQ("480:62:80:479 960:64:80:479 960:64:80:479 1440:65:80:479 1920:67:90:1919 ", Notes(m_pClip));
    std::string moved = Notes(m_pClip);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ("0:60:80:479 480:62:80:479 960:64:80:479 1440:65:80:479 1920:67:90:1919 ", Notes(m_pClip));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(moved, Notes(m_pClip));
    // Escape cancels a drag
    Press(hp, NotePoint(v, 600, 62));
    // The moved C now lies under the press at 600 on key 62, so a real drag is under way when
    // Escape arrives.
    Move(hp, { q.x + 30, q.y - 30 });
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(moved, Notes(m_pClip));
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(PianoRollTest, DragCopyCopiesEachSelectedNoteOnce)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    v->m_sel.SelectAll();
    int n = m_pClip->GETCOUNT();
    // A copy with time offset 0 and 70 keys up: even the lowest note would reach 130, so all five
    // copies end on 127 and none of the originals do.
    ASSERT_TRUE(RunDragNotesCmd(NewDragNotesCmd(TRUE, 0, 70, NULL), &v->m_sel));
    EXPECT_EQ(2 * n, m_pClip->GETCOUNT());
    // keys above 127 stay at 127
    int nHigh = 0;
    for (int i = 0; i < m_pClip->GETCOUNT(); i++) nHigh += m_pClip->GETAT(i).GETKEY() == 127;
    EXPECT_EQ(n, nHigh);
    EXPECT_STREQ("Drag Copy", GetUndoEntry(0)->GetName());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(n, m_pClip->GETCOUNT());
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(2 * n, m_pClip->GETCOUNT());
    // before time 0 stays at 0
    v->m_sel.SelectAll();
    // The offsets are far beyond both lower limits, so every one of the ten notes must be held at
    // time 0 and key 0 instead of wrapping around.
    ASSERT_TRUE(RunDragNotesCmd(NewDragNotesCmd(FALSE, -100000, -200, NULL), &v->m_sel));
    for (int i = 0; i < m_pClip->GETCOUNT(); i++) {
        EXPECT_EQ(0, m_pClip->GETAT(i).GETTIME());
        EXPECT_EQ(0, m_pClip->GETAT(i).GETKEY());
    }
}

TEST_F(PianoRollTest, NotePropertiesRefusesBadValuesAndKeepsTheSelection)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    v->m_sel.SelectEventRange(m_pClip, 1);
    std::string before = Notes(m_pClip);
    HWND hNote = NULL;
    {
        // The steps run in order, one for each dialog that appears: first the note dialog with a
        // bad value, then the message box that refuses it.
        CModalDriver driver({
            [&](HWND h, const SeenDialog&) {
                hNote = h;
                SetDlgItemText(h, 514, "128");      // out of 0..127
                // The dialog counts channels from 1 while the event counts from 0, so "3" is
                // expected back as channel 2.
                SetDlgItemText(h, 5168, "3");
                PostMessage(h, WM_COMMAND, IDOK, 0);
            },
            [&](HWND h, const SeenDialog&) {
                // The posted messages are handled in order: the box closes first, then the note
                // dialog, by now corrected to 64, gets its OK. Sending the second OK directly
                // would reach the dialog while the box is still open.
                PostMessage(h, WM_COMMAND, IDOK, 0);
                SetDlgItemText(hNote, 514, "64");
                PostMessage(hNote, WM_COMMAND, IDOK, 0);
            } });
        POINT pt = NotePoint(v, 600, 62);
        // The dialog is modal, so this call returns only after the whole script has run.
        SendMessage(v->m_hwndNotes, WM_RBUTTONDOWN, MK_RBUTTON, XY(pt.x, pt.y));
        ASSERT_EQ(2u, driver.seen.size());
        EXPECT_EQ("Note Properties", driver.seen[0].sCaption);
        EXPECT_NE(std::string::npos, driver.seen[1].AllText().find("0..127")) << driver.seen[1].AllText();
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    const CEVENT& e = m_pClip->GETAT(1);
    EXPECT_EQ(64, e.GETVELOCITY());
    EXPECT_EQ(2, e.GETCHANNEL());
    EXPECT_EQ(62, e.GETKEY());
    EXPECT_TRUE(v->m_sel.IsEventSelected(m_pClip, 1, 0, NULL, NULL));
    // An accepted dialog also sets the velocity and channel that the pencil gives to new notes.
    EXPECT_EQ(64, v->m_nNewVelocity);
    EXPECT_EQ(2, v->m_nNewChannel);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(before, Notes(m_pClip));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(64, m_pClip->GETAT(1).GETVELOCITY());
    // beside every note: a beep and no dialog
    CModalDriver none({ CModalDriver::Press(IDCANCEL) });
    SendMessage(v->m_hwndNotes, WM_RBUTTONDOWN, MK_RBUTTON, XY(5, 2));
    EXPECT_EQ(0u, none.seen.size());
}

TEST_F(PianoRollTest, SnapTicksFromTheIni)
{
    // The result is amount * timebase / PPQ, so 120 at 480 becomes 24 at timebase 96. A PPQ of 0
    // or less gives 1 tick instead of a division by zero. A null value removes the entry and tests
    // the default, a quarter of a beat.
    struct { const char* a; const char* b; int P; int want; } cases[] = {
        { "120", "480", 96, 24 }, { "120", "480", 480, 120 }, { "1", "480", 480, 1 },
        { "120", "0", 480, 1 }, { "120", "-3", 480, 1 }, { NULL, NULL, 480, 120 }, { NULL, NULL, 96, 24 },
    };
    for (auto& c : cases) {
        WritePrivateProfileString(g_szPianoRollSection, "SnapAmount", c.a, GetIniFile());
        WritePrivateProfileString(g_szPianoRollSection, "SnapPPQ", c.b, GetIniFile());
        EXPECT_EQ(c.want, GetSnapTicksFor(c.P)) << (c.a ? c.a : "-") << " " << c.P;
    }
    g_pSeq->m_nTimebase = 96;
    WritePrivateProfileString(g_szPianoRollSection, "SnapAmount", "120", GetIniFile());
    WritePrivateProfileString(g_szPianoRollSection, "SnapPPQ", "480", GetIniFile());
    EXPECT_EQ(24, GetSnapTicks());
    g_pSeq->m_nTimebase = 480;
}

TEST_F(PianoRollTest, NoteNamesAndDrumModeFollowTheInstrument)
{
    CINSTRUMENT ins("Test Kit");
    CREALNAMELIST drums("Test Drums", NULL, NAMELIST_NOTE);
    drums.SETNAME(36, "Kick");
    ins.SETNOTENAMELIST(-1, -1, &drums);
    ins.SETISDRUM(-1, -1, TRUE);
    m_pTrack->SETPORT(0);
    m_pTrack->SETCHAN(9);
    // The port and channel must equal those set on the track above, since the view finds its
    // instrument through them.
    ASSERT_TRUE(CTHEINSTRMAP::SET(0, 9, &ins));
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    EXPECT_EQ(&drums, v->m_pNames);
    EXPECT_TRUE(v->m_bDrum);
    EXPECT_EQ(480 / 8 - 1, v->m_nNewDuration);
    char sz[40];
    GetKeyName(v, 36, 0, sz);
    EXPECT_STREQ("Kick", sz);
    // off the drum kit: the shorter duration stays
    ins.SETISDRUM(-1, -1, FALSE);
    // Changing the instrument alone tells nobody; the hint makes the view read names and drum mode
    // again. The new-note duration of 59 ticks, shortened for drums, is not lengthened back.
    NotifyViews(NULL, HINT_INSTRUMENTS, -1);
    EXPECT_FALSE(v->m_bDrum);
    EXPECT_EQ(480 / 8 - 1, v->m_nNewDuration);
    // The map outlives the test while the instrument is a local variable, so its entry has to go
    // before the function ends.
    CTHEINSTRMAP::FORGET(&ins);
    CTHEINSTRMAP::RESET();
}

TEST_F(PianoRollTest, RulerSetsNowAndPagesToIt)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    v->m_nZoomX = 50;
    v->m_lLeft = 0;
    SendMessage(v->m_hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, XY(v->XOfTime(960), 5));
    // The idle hint gives the view a chance to show the new position, so both the song's time and
    // the one on display can be checked.
    NotifyViews(NULL, HINT_IDLE, 0);
    EXPECT_EQ(960, g_pSeq->m_lNow);
    EXPECT_EQ(960, v->m_lNowShown);
    // During playback a click in the ruler is ignored and the time stays 960. The flag is set for
    // this one message only.
    g_bPlaying = TRUE;
    SendMessage(v->m_hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, XY(v->XOfTime(480), 5));
    g_bPlaying = FALSE;
    EXPECT_EQ(960, g_pSeq->m_lNow);
    // Rounds the right edge down to a thousand and adds 1234, which is at least 235 ticks beyond
    // the edge, so the view must page. An edge at 3500 gives 4234, and the left time is then
    // rounded down to 4200.
    LONG lFar = v->RightEdgeTime() + 1234 - v->RightEdgeTime() % 1000;
    PianoRulerSetNow(v, lFar);
    EXPECT_EQ(50 * (lFar / 50), v->m_lLeft);
    EXPECT_EQ(lFar, v->m_lNowShown);
}

TEST_F(PianoRollTest, KeyboardDragMovesEveryNoteOfAKey)
{
    m_pClip->APPEND(MakeNote(5000, 60, 70, 100));
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    HWND hk = v->m_hwndKeyboard;
    int h = v->RowHeight();
    int y60 = (v->m_nTopKey - 60) * h + h / 2;
    SendMessage(hk, WM_LBUTTONDOWN, MK_LBUTTON, XY(5, y60));
    SendMessage(hk, WM_LBUTTONUP, 0, XY(5, y60));
    // These are the messages Windows sends for a double click followed by a drag: down, up, double
    // click, moves, up. The plain click before it must not move any notes.
    SendMessage(hk, WM_LBUTTONDBLCLK, MK_LBUTTON, XY(5, y60));
    SendMessage(hk, WM_MOUSEMOVE, MK_LBUTTON, XY(5, y60 - 5 * h));
    SendMessage(hk, WM_LBUTTONUP, 0, XY(5, y60 - 5 * h));
    EXPECT_EQ(65, m_pClip->GETAT(0).GETKEY());
    int n65 = 0;
    for (int i = 0; i < m_pClip->GETCOUNT(); i++) n65 += m_pClip->GETAT(i).GETKEY() == 65;
    EXPECT_EQ(3, n65);     // both Cs and the F
    EXPECT_STREQ("Drag Move", GetUndoEntry(GetUndoCount() - 1)->GetName());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(60, m_pClip->GETAT(0).GETKEY());
}

TEST_F(PianoRollTest, VelocityStrokeIsOneStepAndNeverANoteOff)
{
    WritePrivateProfileString(g_szPianoRollSection, "VelCY", "128", GetIniFile());
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    HWND hv = v->m_hwndVelPane;
    ASSERT_GT(GetClientHeight(hv), 100);
    v->m_nZoomX = 50;
    v->m_lLeft = 0;
    std::string before = Notes(m_pClip);
    // freehand along the bottom: the lowest row stands for velocity 0, written as 1
    int yBottom = GetClientHeight(hv) + 40;
    SendMessage(hv, WM_LBUTTONDOWN, MK_LBUTTON, XY(0, yBottom));
    // Moves 17 pixels apart do not land on the notes at x 60 and 120, so the stroke has to fill in
    // between two mouse positions. The last move to 125 is needed to pass the note at 120.
    for (int x = 0; x <= v->XOfTime(1000); x += 17) SendMessage(hv, WM_MOUSEMOVE, MK_LBUTTON, XY(x, yBottom));
    SendMessage(hv, WM_MOUSEMOVE, MK_LBUTTON, XY(v->XOfTime(1000), yBottom));
    SendMessage(hv, WM_LBUTTONUP, 0, XY(v->XOfTime(1000), yBottom));
    int vt = v->m_nVelTop;
    // The pointer is 40 pixels below the pane, so the row is held at the last one, at most 127.
    // The expected velocity also depends on how far the pane is scrolled, which m_nVelTop tells.
    int want = StrokeVelocity(vt, GetClientHeight(hv) >= 128 ? 127 : GetClientHeight(hv));
    EXPECT_EQ(want, m_pClip->GETAT(0).GETVELOCITY());
    EXPECT_EQ(want, m_pClip->GETAT(1).GETVELOCITY());
    EXPECT_EQ(want, m_pClip->GETAT(2).GETVELOCITY());
    EXPECT_EQ(80, m_pClip->GETAT(3).GETVELOCITY());
    EXPECT_GE(want, 1);
    EXPECT_STREQ("Draw Velocities", GetUndoEntry(GetUndoCount() - 1)->GetName());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(before, Notes(m_pClip));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(want, m_pClip->GETAT(0).GETVELOCITY());
    // the line values
    EXPECT_EQ(10, VelocityLineValue(5, 5, 10, 5, 90));
    // Halfway from 0 to 100 is 50. When both ends share one x, as in the check above, the first
    // value is taken and nothing is divided by zero.
    EXPECT_EQ(50, VelocityLineValue(5, 0, 0, 10, 100));
    EXPECT_EQ(100, VelocityLineValue(10, 0, 0, 10, 100));
    EXPECT_EQ(1, StrokeVelocity(127, 127));
    // The velocity is the top value less the row, with 1 as the floor, because a note-on of
    // velocity 0 means note-off in MIDI: 100 - 120 would be -20 and becomes 1.
    EXPECT_EQ(1, StrokeVelocity(100, 120));
    EXPECT_EQ(127, StrokeVelocity(127, 0));
}

TEST_F(PianoRollTest, ScrollingInTimeAndKeys)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    v->m_nZoomX = 50;
    v->m_lLeft = 100;
    EXPECT_FALSE(PianoRollOnHScroll(v, SB_LINEUP, 0));        // less than a beat from the start
    EXPECT_EQ(100, v->m_lLeft);
    // A line is one beat, 100 + 480 = 580. The return value tells whether the view moved, so the
    // second SB_TOP answers FALSE.
    EXPECT_TRUE(PianoRollOnHScroll(v, SB_LINEDOWN, 0));
    EXPECT_EQ(580, v->m_lLeft);
    EXPECT_TRUE(PianoRollOnHScroll(v, SB_TOP, 0));
    EXPECT_EQ(0, v->m_lLeft);
    EXPECT_FALSE(PianoRollOnHScroll(v, SB_TOP, 0));
    int Wn = GetClientWidth(v->m_hwndNotes);
    EXPECT_TRUE(PianoRollOnHScroll(v, SB_BOTTOM, 0));
    // The expected left time is the width of the pane in ticks: at zoom 50, 800 pixels would be
    // 1600 * 4 = 6400.
    EXPECT_EQ(((LONG)Wn * 100 / 50) * 480 / 120, v->m_lLeft);
    EXPECT_TRUE(PianoRollOnHScroll(v, SB_THUMBTRACK, 3));
    // The scroll bar counts measures from 1, so position 3 is the start of the third one, two
    // times 1920 ticks.
    EXPECT_EQ(2 * 1920, v->m_lLeft);
    int nMin = 0, nMax = 0;
    GetScrollRange(v->m_hwndTimeScroll, SB_CTL, &nMin, &nMax);
    EXPECT_EQ(1, nMin);
    EXPECT_EQ(128, nMax);
    // keys: the lowest top key is the number of rows shown
    int R = v->RowsShown();
    EXPECT_TRUE(PianoRollScrollKeys(v, SB_TOP, 0));
    EXPECT_EQ(127, v->m_nTopKey);
    EXPECT_FALSE(PianoRollScrollKeys(v, SB_LINEUP, 0));
    // The top key can go down to the number of rows shown and no further; at either limit the call
    // answers FALSE and leaves the key alone.
    EXPECT_TRUE(PianoRollScrollKeys(v, SB_BOTTOM, 0));
    EXPECT_EQ(R, v->m_nTopKey);
    EXPECT_FALSE(PianoRollScrollKeys(v, SB_LINEDOWN, 0));
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(127, v->m_nTopKey);
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(126, v->m_nTopKey);
}

TEST_F(PianoRollTest, CtrlArrowsStepThroughTheClips)
{
    CSTREAM* s2 = CSTREAM::CREATE(m_pTrack);
    s2->SETSTARTTIME(7680);
    s2->APPEND(MakeNote(7680, 60, 80, 100));
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    ASSERT_EQ(m_pClip, v->m_pClip);
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    // Moving to another clip also moves the song's current time to the start of that clip, 7680
    // here. With two clips, one more step right and a step left from the first both wrap round.
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(s2, v->m_pClip);
    EXPECT_EQ(7680, g_pSeq->m_lNow);
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_RIGHT, 0);      // past the last: the first
    EXPECT_EQ(m_pClip, v->m_pClip);
    EXPECT_EQ(m_pClip->GETSTARTTIME(), g_pSeq->m_lNow);
    SendMessage(v->m_hwnd, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(s2, v->m_pClip);
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
}

TEST_F(PianoRollTest, SelectedNotesShowBlackOnlyInTheActiveView)
{
    CPianoRollView* a = Open();
    ASSERT_TRUE(a);
    // Open maximises each view, and a maximised child would cover the other, so both are restored
    // before they are placed side by side.
    SendMessage(g_hwndMDIClient, WM_MDIRESTORE, (WPARAM)a->m_hwnd, 0);
    a->m_sel.SelectEventRange(m_pClip, 1);
    CPianoRollView* b = Open();
    ASSERT_TRUE(b);
    SendMessage(g_hwndMDIClient, WM_MDIRESTORE, (WPARAM)b->m_hwnd, 0);
    b->m_sel.SelectEventRange(m_pClip, 1);
    // side by side, so both panes show the note
    MoveWindow(a->m_hwnd, 0, 0, 420, 500, TRUE);
    MoveWindow(b->m_hwnd, 430, 0, 420, 500, TRUE);
    // Scrolls the view so that the selected D is in sight, repaints at once and reads the pixel in
    // the middle of the note. Because it repaints by itself, it tests the choice of colour, not
    // whether activation causes a repaint.
    auto centre = [&](CPianoRollView* v) {
        v->m_lLeft = 0;
        v->m_nTopKey = 70;
        RedrawWindow(v->m_hwndNotes, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RECT r = GetNoteRect(v, m_pClip, 1);
        HDC hdc = GetDC(v->m_hwndNotes);
        COLORREF c = GetPixel(hdc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ReleaseDC(v->m_hwndNotes, hdc);
        return c;
    };
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)b->m_hwnd, 0);
    CTestFrame::Pump();
    // The drawing depends on which view is recorded as active, so this has to hold before the
    // colours mean anything.
    ASSERT_EQ(b->m_hwnd, g_hwndActiveView);
    EXPECT_EQ(RGB(0, 0, 0), centre(b));
    EXPECT_NE(RGB(0, 0, 0), centre(a));
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)a->m_hwnd, 0);
    CTestFrame::Pump();
    EXPECT_EQ(RGB(0, 0, 0), centre(a));
    EXPECT_NE(RGB(0, 0, 0), centre(b));
}

TEST_F(PianoRollTest, TimebaseChangeRescalesTheView)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    v->m_lLeft = 960;
    v->m_lNowShown = 480;
    int nSnap = v->m_snap.nTicks;
    // The low word is the old timebase and the high word the new one. Times shrink by 96 / 480, so
    // 960 becomes 192 and 480 becomes 96. The song's own timebase is left as it is; the hint alone
    // drives the view.
    NotifyViews(NULL, HINT_TIMEBASE, MAKELONG(480, 96));
    EXPECT_EQ(96, v->m_nTimebase);
    EXPECT_EQ(192, v->m_lLeft);
    EXPECT_EQ(96, v->m_lNowShown);
    EXPECT_EQ(nSnap * 96 / 480, v->m_snap.nTicks);
}

TEST_F(PianoRollTest, ViewClosesWithItsOnlyClipAndOnSongClosing)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    HWND h = v->m_hwnd;
    // Only the hint is sent and the clip stays in the track, so it can serve again below. A view
    // whose clip is the only one has nothing else to show and closes.
    NotifyViews(NULL, HINT_CLIPREMOVING, (LPARAM)m_pClip);
    CTestFrame::Pump();
    EXPECT_FALSE(IsWindow(h));
    CSTREAM* s2 = CSTREAM::CREATE(m_pTrack);
    s2->SETSTARTTIME(10000);
    v = Open();
    ASSERT_TRUE(v);
    h = v->m_hwnd;
    v->m_pClip = s2;
    NotifyViews(NULL, HINT_CLIPREMOVING, (LPARAM)s2);
    EXPECT_TRUE(IsWindow(h));
    // With another clip left on the track, the view changes over to it and stays open. Keeping the
    // old pointer would leave it on a clip about to go.
    EXPECT_EQ(m_pClip, v->m_pClip);
    NotifyViews(NULL, HINT_SONGCLOSING, 0);
    CTestFrame::Pump();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(PianoRollTest, ScreenshotOfALoadedSong)
{
    // a little tune over two octaves in two clips
    static const int tune[] = { 60, 64, 67, 72, 71, 67, 64, 62, 60, 55, 57, 59, 60, 64, 62, 60 };
    // The second clip starts at 3840, right after the long G, so the picture shows both clips one
    // after the other. Its velocities climb from 40 to 115 to give the velocity pane a visible
    // slope.
    CSTREAM* s2 = CSTREAM::CREATE(m_pTrack);
    s2->SETSTARTTIME(3840);
    for (int i = 0; i < 16; i++) s2->APPEND(MakeNote(3840 + 240 * i, tune[i], 40 + 5 * i, 230));
    WritePrivateProfileString(g_szPianoRollSection, "VelCY", "80", GetIniFile());
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    v->m_sel.SelectEventRange(m_pClip, 2);
    RedrawWindow(v->m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ShowNoteStatus(v, 64, 960);
    // The picture is not compared with anything; the test only asks that one was saved.
    EXPECT_FALSE(SaveScreenshot("pianoroll", m_frame->hwnd()).empty());
    // drum mode, zoomed in: diamonds of one length
    v->m_bDrum = 1;
    v->m_nZoomX = 100;
    RedrawWindow(v->m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_FALSE(SaveScreenshot("pianoroll-drums", m_frame->hwnd()).empty());
}

}  // namespace

namespace {

// note-ons and note-offs sent since the capture was cleared
std::pair<int, int> NotesSent()
{
    int nOn = 0, nOff = 0;
    for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
        SEQCAPTURED cap;
        SEQGETCAPTURED(i, &cap);
        // The upper half of the status byte 0x90 is a note-on for any channel. With velocity 0 in
        // bits 16 to 22 it counts as a note-off: 0x643C90 starts key 60 and 0x003C90 stops it.
        // Messages with status 0x80 are not counted.
        if ((cap.dwMsg & 0xF0) != 0x90) continue;
        if ((cap.dwMsg >> 16) & 0x7F) nOn++; else nOff++;
    }
    return { nOn, nOff };
}

// A tool key pressed while a gesture sounds a note ends the gesture first: the
// note stops, the mouse is free, the song keeps no half-made change.
TEST_F(PianoRollTest, AToolKeyDuringADragOrScrubEndsItFirst)
{
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    HWND hp = v->m_hwndNotes;
    // The last two columns move the pointer between press and key: pixels to the right and keys
    // upward. Each case ends with the letter of a different tool, so the key really changes the
    // tool in mid-gesture.
    static const struct { const char* pszCase; int nTool; UINT nKey; LONG t; int k; int dx, dKeys; } s_a[] = {
        { "pencil drawing a new note, then E", PRID_PENCIL, 'E', 480 * 6, 64, 30, 0 },
        { "pencil moving a note up, then S", PRID_PENCIL, 'S', 240, 60, 0, 2 },
        { "scrub over a note, then D", PRID_SCRUB, 'D', 100, 60, 5, 0 },
    };
    SEQSETCAPTURE(TRUE);
    for (const auto& c : s_a) {
        // The key of the case before left another tool selected, so the tool is set afresh.
        Tool(v, c.nTool);
        std::string before = Notes(m_pClip);
        int nUndo = GetUndoCount();
        SEQCLEARCAPTURE();
        POINT pt = NotePoint(v, c.t, c.k);
        pt.x += 2;
        Press(hp, pt);
        pt.x += c.dx;
        pt.y -= c.dKeys * v->RowHeight();
        Move(hp, pt);
        // Without the capture and a sounding note there would be no gesture to end, and the checks
        // after the key would pass for nothing.
        ASSERT_EQ(hp, GetCapture()) << c.pszCase;
        ASSERT_GE(NotesSent().first, 1) << c.pszCase << ": a note sounds";
        SendMessage(v->m_hwnd, WM_KEYDOWN, c.nKey, 0);
        CTestFrame::Pump();
        EXPECT_EQ(nullptr, GetCapture()) << c.pszCase;
        auto sent = NotesSent();
        // Equal counts mean that nothing keeps sounding. Comparing counts, not fixed numbers,
        // allows a drag to sound several notes on its way.
        EXPECT_EQ(sent.first, sent.second) << c.pszCase << ": every note sounded is stopped";
        EXPECT_EQ(before, Notes(m_pClip)) << c.pszCase;
        EXPECT_EQ(nUndo, GetUndoCount()) << c.pszCase;
        // the button rising afterwards, under the new tool, does nothing more
        Release(hp, pt);
        // The release arrives after its gesture has ended, and must not finish the old edit or
        // start one with the new tool.
        EXPECT_EQ(before, Notes(m_pClip)) << c.pszCase;
    }
    SEQSETCAPTURE(FALSE);
}

} // namespace

namespace {

int s_nTrackHints;

// Procedure of a bare MDI child that stands in for another view and counts the track hints it
// receives. Everything is passed on to DefMDIChildProc, which an MDI child needs for activation
// and sizing.
LRESULT CALLBACK HintCounterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_SONGCHANGED && wParam == HINT_TRACKEVENTS)
        s_nTrackHints++;
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// The class is registered only the first time. The caller gets the window and has to destroy it,
// as it is not in the fixture's list of views.
HWND OpenHintCounter()
{
    WNDCLASS wc = {};
    if (!GetClassInfo(GetModuleHandle(NULL), "PianoHintCounter", &wc)) {
        wc.lpfnWndProc = HintCounterProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.lpszClassName = "PianoHintCounter";
        RegisterClass(&wc);
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "PianoHintCounter";
    mcs.szTitle = "hints";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = 0; mcs.y = 0; mcs.cx = 100; mcs.cy = 80;
    return (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
}

// A velocity stroke over many notes tells the other views once, and so do its
// Undo and Redo.
TEST_F(PianoRollTest, AVelocityStrokeIsOneUpdateForTheOtherViews)
{
    m_pClip->REMOVEALL();
    // At zoom 10 the notes stand 0.6 pixels apart, so one move of 3 pixels passes about five of
    // them. A hint for each note would give a count near 200.
    for (int i = 0; i < 200; i++) m_pClip->APPEND(MakeNote(24 * i, 60 + i % 12, 80, 20));
    WritePrivateProfileString(g_szPianoRollSection, "VelCY", "128", GetIniFile());
    HWND hCounter = OpenHintCounter();
    ASSERT_TRUE(hCounter);
    CPianoRollView* v = Open();
    ASSERT_TRUE(v);
    HWND hv = v->m_hwndVelPane;
    v->m_nZoomX = 10;
    v->m_lLeft = 0;
    int xEnd = v->XOfTime(24 * 199);
    // The whole stroke must fit in the pane, or the notes at the end would not be reached.
    ASSERT_LT(xEnd, GetClientWidth(hv));
    // as the active view the counter is sent every hint, none merged in the queue
    HWND hwndWasActive = g_hwndActiveView;
    g_hwndActiveView = hCounter;
    // Opening the views may already have sent hints, so counting starts just before the stroke,
    // and again before Undo and Redo.
    s_nTrackHints = 0;
    SendMessage(hv, WM_LBUTTONDOWN, MK_LBUTTON, XY(0, 10));
    for (int x = 0; x <= xEnd; x += 3) SendMessage(hv, WM_MOUSEMOVE, MK_LBUTTON, XY(x, 10));
    SendMessage(hv, WM_MOUSEMOVE, MK_LBUTTON, XY(xEnd, 10));
    SendMessage(hv, WM_LBUTTONUP, 0, XY(xEnd, 10));
    CTestFrame::Pump();
    int nChanged = 0;
    for (int i = 0; i < m_pClip->GETCOUNT(); i++) nChanged += m_pClip->GETAT(i).GETVELOCITY() != 80;
    EXPECT_GT(nChanged, 150) << "the stroke changed most notes";
    EXPECT_EQ(s_nTrackHints, 1) << "one update for the stroke";
    s_nTrackHints = 0;
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(s_nTrackHints, 1) << "one for its Undo";
    for (int i = 0; i < m_pClip->GETCOUNT(); i++) EXPECT_EQ(m_pClip->GETAT(i).GETVELOCITY(), 80) << i;
    s_nTrackHints = 0;
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    EXPECT_EQ(s_nTrackHints, 1) << "one for its Redo";
    // Put back before the counter is destroyed, so that g_hwndActiveView does not name a dead
    // window while the fixture closes the rest.
    g_hwndActiveView = hwndWasActive;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hCounter, 0);
}

} // namespace
