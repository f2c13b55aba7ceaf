// Direct editing of audio events in the Audio view, on a real frame over a
// song with two seconds of generated audio: the level knob dragged through
// mouse messages, renaming in place, the track pane's row toggle, the
// right-button menu and the Audio Event Properties dialog with bad values.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <functional>
#include <string>
#include <vector>
#include "audtoolfixture.h"
#include "support/testviews.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "res_audedit.h"
#include "core/song.h"
#include "core/undo.h"
#include "app/frame/frame.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/services.h"
#include "shell/helpers/settings.h"
#include "audio/view/audioview.h"
#include "audio/view/audselection.h"
#include "audio/view/audknob.h"

namespace {

// Writes n samples of 16-bit mono PCM under a hand-built RIFF header and returns the path, or an
// empty string when the file can't be opened; SetUp asserts on that. The return value lets a
// caller make the file and keep its name in one line.
std::string SineWave(const std::string& path, LONG lRate, LONG n)
{
    // Both helpers put the low byte first, as RIFF wants. The braces build the string from
    // separate chars, so zero bytes stay in it; going through a C string would cut the header at
    // the first one.
    auto u32 = [](DWORD d) { return std::string{ (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; };
    auto u16 = [](WORD w) { return std::string{ (char)w, (char)(w >> 8) }; };
    // The RIFF size counts what follows its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8 for
    // the data chunk's header, then 2 bytes a sample. 88200 samples give 36 + 176400 = 176436.
    std::string s = "RIFF" + u32(36 + 2 * n) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32((DWORD)lRate) +
                    u32((DWORD)lRate * 2) + u16(2) + u16(16) + "data" + u32(2 * n);
    s.reserve(s.size() + 2 * n);
    // One period is 100 samples whatever the rate, 441 Hz at 44100. The peak of 12000 stays well
    // inside the range of a short.
    for (LONG i = 0; i < n; i++)
        s += u16((WORD)(short)lround(12000 * sin(2 * 3.14159265358979 * i / 100)));
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "";
    fwrite(s.data(), 1, s.size(), f);
    fclose(f);
    return path;
}

// what runs once the code under test waits in a loop of its own
std::function<void()> s_later;
// Any message loop on this thread dispatches the timer, so the stored function also runs inside
// the loop of a dialog, a menu or an in-place edit while the test itself is still waiting in
// SendMessage.
void CALLBACK LaterProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until it is killed, so it goes first: the function below may run long enough
    // for a second tick.
    KillTimer(NULL, id);
    // The function is taken out of the slot before it runs, so it may call RunLater itself without
    // having its new entry wiped afterwards.
    auto f = std::move(s_later);
    s_later = nullptr;
    if (f) f();
}
// There is one slot only: a second call before the timer fires replaces the first function. Call
// it before the message that starts the waiting loop, because nothing after that message runs
// until the loop ends.
void RunLater(std::function<void()> f)
{
    s_later = std::move(f);
    // With no window the id passed in is ignored and Windows picks one; LaterProc gets that id as
    // a parameter, so it needn't be kept.
    SetTimer(NULL, 0, 10, LaterProc);
}

// ShowCursor returns the new display count, so hiding and showing once gives the current count and
// leaves it unchanged: from 0 it goes to -1 and back to 0.
int CursorCount()
{
    ShowCursor(FALSE);
    return ShowCursor(TRUE);
}

// Compares sizes with "at least", because on several monitors the free clip rectangle is larger
// than the primary screen. A pointer confined to a column one pixel wide fails the test.
BOOL CursorIsFree()
{
    RECT rc, rcScreen = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    GetClipCursor(&rc);
    return rc.right - rc.left >= rcScreen.right && rc.bottom - rc.top >= rcScreen.bottom;
}

// Each test starts with one track holding one clip with one event, "sine" at level 100 and sample
// 0, and an empty undo history. The view isn't open yet: a test may still change the song and then
// calls Open, which fills m_hwnd, m_p and m_hwndClips.
class AudioEdit : public AudioViewTestBase {
protected:
    void SetUp() override
    {
        StartAudioViewTest("audknob");
        // A fatal assertion in a called function returns from that function only, so SetUp has to
        // look for it and stop by itself.
        if (HasFatalFailure()) return;
        GetAudioViewSettings()->nHZoomNumer = 1;
        GetAudioViewSettings()->lHZoomDenom = 256;
        m_pTrack = CTRACK::CREATE(g_pSeq, 0);
        ASSERT_TRUE(m_pTrack);
        m_pClip = CSTREAM::CREATE(m_pTrack);
        ASSERT_TRUE(m_pClip);
        m_lRate = CAUDTRANSPORT::GETSAMPLERATE();
        m_wav = SineWave(m_dir + "\\sine.wav", m_lRate, 2 * m_lRate);
        ASSERT_FALSE(m_wav.empty());
        CAUDEVENT* pAud = CAUDEVENT::CREATE();
        ASSERT_TRUE(pAud->IMPORTRIFFWAVE(m_wav.c_str(), NULL, 0));
        pAud->SETDESCRIPTION("sine");
        CEVENT e(pAud);
        // The tests count from this level: 10 pixels up must give 110, and Undo must come back to
        // 100.
        e.SETAUDEVENTVEL(100);
        ASSERT_TRUE(m_pClip->APPEND(e));
        TestView(g_hwndTrackView)->pTrack = m_pTrack;
        // Tests compare the undo position with plain 0 and 1, so building the song must leave no
        // steps behind.
        ClearUndoHistory();
    }
    // Google Test calls this even when SetUp stopped at a fatal failure, so it also runs when no
    // view was opened.
    void TearDown() override
    {
        CloseAudioView();
        ClearUndoHistory();
        EndAudioViewTest();
    }
    void Open()
    {
        ASSERT_TRUE(OpenAudioView());
        m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
        ASSERT_TRUE(m_hwnd);
        SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)m_hwnd, 0);
        m_p = AudioViewFromWindow(m_hwnd);
        ASSERT_TRUE(m_p);
        m_hwndClips = m_p->hwndClips;
        // RDW_UPDATENOW paints before the call returns, and Pump then handles what is still
        // queued. The knob test reads pixels straight from the pane and needs them drawn.
        RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        CTestFrame::Pump();
    }
    // a second event later on the track
    void AddSecondEvent(LONG lTicks)
    {
        CAUDEVENT* pAud = CAUDEVENT::CREATE();
        ASSERT_TRUE(pAud->IMPORTRIFFWAVE(m_wav.c_str(), NULL, 0));
        pAud->SETDESCRIPTION("second");
        CEVENT e(pAud);
        ASSERT_TRUE(e.SETTIME(lTicks));
        ASSERT_TRUE(m_pClip->APPEND(e));
    }
    const CEVENT& Event(int i = 0) { return m_pClip->GETAT(i); }
    int Level(int i = 0) { return Event(i).GETAUDEVENTVEL(); }
    // The event's time is a whole tick; the offset kept with the audio carries the samples in
    // between. At tick 0 an offset of -7 gives 0 - (-7) = 7.
    LONG ExactStart(int i = 0) { return Event(i).GETSAMPLETIME(g_pSeq) - AudEventGetTickOffset(Event(i).GETAUDEVENT()); }
    // Worked out anew on each call from the view's current rows, since an undo or an edit can
    // rebuild them. Only row 0 is looked at.
    RECT EventRect(int nItem = 0)
    {
        RECT rc;
        AudioEventRect(m_p, &rc, m_p->rows[0].items[nItem], 0);
        return rc;
    }
    // The centre of the square, cyKnob on a side, in the event's bottom-left corner.
    POINT KnobPoint(int nItem = 0)
    {
        RECT rc = EventRect(nItem);
        return { rc.left + m_p->cyKnob / 2, rc.bottom - m_p->cyKnob / 2 };
    }
    POINT NamePoint(int nItem = 0)
    {
        RECT rc = EventRect(nItem);
        return { rc.left + 2, rc.top + 2 };
    }
    // Sent, not posted: the call returns after the pane has handled the message, including any
    // loop it ran meanwhile. RunLater functions and modal drivers must therefore be in place
    // beforehand.
    void Clips(UINT msg, int x, int y, WPARAM keys = 0)
    {
        SendMessage(m_hwndClips, msg, keys, MAKELPARAM(x, y));
    }
    // a right click on the event (or empty space) that opens the properties dialog
    void OpenProperties()
    {
        // 40 pixels right of the knob's centre and 20 above it, which is on the event but clear of
        // the knob.
        POINT pt = KnobPoint();
        AudioHit hit;
        // Stores the hit the command works on, then sends the command directly, so no menu loop
        // gets in the way. The send returns once the dialog has closed; a CModalDriver has to
        // exist by then to answer it.
        SetAudioHit(m_p, AudioHitTest(m_p, pt.x + 40, pt.y - 20, &hit), hit);
        ASSERT_TRUE(m_p->bHit);
        SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(IDM_AUDIO_EVENTPROPS, 0), 0);
    }
    std::string m_wav;
    LONG m_lRate = 0;
    CTRACK* m_pTrack = nullptr;
    CSTREAM* m_pClip = nullptr;
    HWND m_hwndClips = NULL;
    CAudioView* m_p = nullptr;
};

// ---- the knob

TEST_F(AudioEdit, TheKnobFollowsVerticalMovesAndFilesOneStep)
{
    Open();
    // Each move is measured from the point of the press, and the moves add up: -3 then 5 gives 100
    // + 3 - 5 = 98. Two moves of -20 would make 140 and stop at 127; three of 60 would make -80
    // and stop at 0.
    static const struct { const char* pszCase; std::vector<int> moves; int nWant; } s_a[] = {
        { "up 10 pixels", { -10 }, 110 },
        { "up 40 pixels, no end stop but the range", { -20, -20 }, 127 },
        { "far down", { 60, 60, 60 }, 0 },
        { "released without a move", {}, 100 },
        { "up 3 then down 5", { -3, 5 }, 98 },
    };
    int nBaseCursor = CursorCount();
    for (const auto& c : s_a) {
        ASSERT_EQ(Level(), 100) << c.pszCase;
        int nSteps = GetUndoPosition();
        POINT pt = KnobPoint();
        Clips(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
        ASSERT_TRUE(m_p->bLevelDrag) << c.pszCase;
        EXPECT_EQ(GetCapture(), m_hwndClips) << c.pszCase;
        EXPECT_EQ(CursorCount(), nBaseCursor - 1) << c.pszCase << ": the pointer is hidden";
        RECT rcClip;
        GetClipCursor(&rcClip);
        EXPECT_EQ(rcClip.right - rcClip.left, 1) << c.pszCase << ": the pointer moves up and down only";
        for (int d : c.moves)
            Clips(WM_MOUSEMOVE, pt.x, pt.y + d, MK_LBUTTON);
        EXPECT_EQ(Level(), 100) << c.pszCase << ": nothing changes before the release";
        // The button comes up at the height where it went down, so the release itself adds nothing
        // to the level.
        Clips(WM_LBUTTONUP, pt.x, pt.y);
        EXPECT_FALSE(m_p->bLevelDrag) << c.pszCase;
        EXPECT_NE(GetCapture(), m_hwndClips) << c.pszCase;
        EXPECT_TRUE(CursorIsFree()) << c.pszCase;
        EXPECT_EQ(CursorCount(), nBaseCursor) << c.pszCase << ": the pointer shows again";
        EXPECT_EQ(Level(), c.nWant) << c.pszCase;
        // This holds for the case without a move too: a press and release at an unchanged level
        // still files a step.
        EXPECT_EQ(GetUndoPosition(), nSteps + 1) << c.pszCase << ": one undoable step";
        // the row holds the new audio: the event is still drawn and hit
        ASSERT_TRUE(AudioItemIsValid(m_p->rows[0].items[0])) << c.pszCase;
        // Puts the level back to 100, which the next case asserts before it starts.
        ASSERT_TRUE(UndoLast()) << c.pszCase;
        CTestFrame::Pump();
        EXPECT_EQ(Level(), 100) << c.pszCase << ": Undo gives the level back";
        ASSERT_TRUE(AudioItemIsValid(m_p->rows[0].items[0])) << c.pszCase;
    }
}

TEST_F(AudioEdit, ACancelledKnobDragChangesNothingAndFreesThePointer)
{
    Open();
    int nBaseCursor = CursorCount();
    static const char* const s_a[] = { "cancel mode", "capture taken", "capture released", "Escape" };
    // The cases are told apart below by comparing pointers, which works because pszCase is copied
    // from this same array.
    for (const char* pszCase : s_a) {
        POINT pt = KnobPoint();
        Clips(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
        ASSERT_TRUE(m_p->bLevelDrag) << pszCase;
        Clips(WM_MOUSEMOVE, pt.x, pt.y - 15, MK_LBUTTON);
        // The pending level lives in nDragLevel, 100 + 15 here, while the event keeps its own
        // until the release. That is why a cancel has nothing to restore in the song.
        EXPECT_EQ(m_p->nDragLevel, 115) << pszCase;
        if (pszCase == s_a[0])
            SendMessage(m_hwndClips, WM_CANCELMODE, 0, 0);
        else if (pszCase == s_a[1])
            SetCapture(m_p->hwndTrackPane);
        else if (pszCase == s_a[2])
            ReleaseCapture();
        else
            SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_FALSE(m_p->bLevelDrag) << pszCase;
        EXPECT_TRUE(CursorIsFree()) << pszCase;
        EXPECT_EQ(CursorCount(), nBaseCursor) << pszCase;
        // After "capture taken" the track pane still holds the capture; it is let go here so that
        // the next round starts without one.
        if (GetCapture()) ReleaseCapture();
        // a release after the cancel is no drag
        Clips(WM_LBUTTONUP, pt.x, pt.y - 15);
        EXPECT_EQ(Level(), 100) << pszCase;
        EXPECT_EQ(GetUndoPosition(), 0) << pszCase;
    }
}

// 64 points straight up, 0 down-left, 127 down-right; the pane draws the
// knob of each event's level in its bottom-left corner
TEST_F(AudioEdit, TheKnobsPointerShowsTheLevel)
{
    Open();
    const int S = m_p->cyKnob, r = S / 2 - 2;
    // With r at 4, level 0 gives trunc(2.83) = 2 and half of it is 1, so the sampled point and its
    // mirror still lie off the centre.
    ASSERT_GE(r, 4);
    HDC hdcScreen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    // Made from the screen DC: a fresh memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would have no colours to compare.
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, S, S);
    ReleaseDC(NULL, hdcScreen);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    RECT sq = { 0, 0, S, S };
    const int cx = S / 2, cy = S / 2;
    static const struct { int v; int sx, sy; } s_a[] = { { 64, 0, -1 }, { 0, -1, 1 }, { 127, 1, 1 } };
    for (const auto& c : s_a) {
        DrawLevelKnob(m_p, c.v, sq, hdc);
        // 64 steps span 135 degrees, so level 0 points to -135, 64 to 0 and 127 to 63 * 135 / 64,
        // about 133 degrees, measured clockwise from straight up. The minus before the cosine is
        // there because y grows downwards.
        double th = (c.v - 64) * (3 * 3.14159265358979 / 4) / 64;
        int ex = (int)trunc(sin(th) * r), ey = -(int)trunc(cos(th) * r);
        EXPECT_EQ(ex > 0 ? 1 : ex < 0 ? -1 : 0, c.sx) << "level " << c.v;
        EXPECT_EQ(ey > 0 ? 1 : ey < 0 ? -1 : 0, c.sy) << "level " << c.v;
        // halfway along the pointer is black, its mirror through the centre is not
        EXPECT_EQ(GetPixel(hdc, cx + ex / 2, cy + ey / 2) & 0xFFFFFF, 0u) << "level " << c.v;
        EXPECT_NE(GetPixel(hdc, cx - ex / 2, cy - ey / 2) & 0xFFFFFF, 0u) << "level " << c.v;
    }
    // Draws a reference knob at the event's level off screen; each of the S by S pixels must match
    // the pane's bottom-left square of the event.
    DrawLevelKnob(m_p, 100, sq, hdc);
    HDC hdcPane = GetDC(m_hwndClips);
    RECT rc = EventRect();
    int nDiff = 0;
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++)
            nDiff += GetPixel(hdcPane, rc.left + x, rc.bottom - S + y) != GetPixel(hdc, x, y);
    EXPECT_EQ(nDiff, 0) << "the pane shows the knob at level 100";
    ReleaseDC(m_hwndClips, hdcPane);
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back in first.
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
}

// ---- renaming

struct SeenEdit {
    // In client coordinates of the edit's parent, so it compares directly with EventRect.
    RECT rc = {};
    std::string sText;
    BOOL bSeen = FALSE;
};

// in the edit's loop: note the edit, type the text, end with the key
void EditLater(SeenEdit* pSeen, HWND hwndParent, std::string sType, UINT vkEnd)
{
    // Captured by value because EditLater returns before the timer fires. pSeen is copied as a
    // pointer only, so the caller's struct must live until the edit has ended.
    RunLater([=]() {
        HWND hwndEdit = GetFocus();
        // When the focus isn't in an edit on the expected parent, bSeen stays FALSE and the test's
        // assertion reports it.
        if (!hwndEdit || GetParent(hwndEdit) != hwndParent)
            return;
        pSeen->bSeen = TRUE;
        GetWindowRect(hwndEdit, &pSeen->rc);
        MapWindowPoints(NULL, hwndParent, (POINT*)&pSeen->rc, 2);
        char sz[512] = "";
        GetWindowText(hwndEdit, sz, sizeof sz);
        pSeen->sText = sz;
        // An empty sType leaves the text alone, so that the edit hands back exactly what it was
        // opened with.
        if (!sType.empty()) SetWindowText(hwndEdit, sType.c_str());
        // Posted, so that this function has returned before the edit's loop takes the key and
        // ends.
        PostMessage(hwndEdit, WM_KEYDOWN, vkEnd, 0);
    });
}

TEST_F(AudioEdit, AClickOnTheNameRenamesInPlace)
{
    Open();
    SeenEdit seen;
    POINT pt = NamePoint();
    EditLater(&seen, m_hwndClips, "Vocal take", VK_RETURN);
    Clips(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
    ASSERT_TRUE(seen.bSeen);
    EXPECT_EQ(seen.sText, "sine");
    RECT rc = EventRect();
    EXPECT_EQ(seen.rc.left, rc.left);
    EXPECT_EQ(seen.rc.top, rc.top);
    EXPECT_GE(seen.rc.right - seen.rc.left, 20 * m_p->sizeM.cx) << "at least 20 M widths";
    EXPECT_EQ(seen.rc.bottom - seen.rc.top, m_p->sizeM.cy + 4);
    EXPECT_STREQ(Event().GETAUDEVENT()->GETDESCRIPTION(), "Vocal take");
    EXPECT_EQ(GetUndoPosition(), 1);
    EXPECT_EQ(GetFocus(), m_hwnd) << "the focus comes back";
    // The rename must leave the event's position and level as they were.
    EXPECT_EQ(ExactStart(), 0);
    EXPECT_EQ(Level(), 100);
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_STREQ(Event().GETAUDEVENT()->GETDESCRIPTION(), "sine");
    // Escape changes nothing
    SeenEdit seen2;
    EditLater(&seen2, m_hwndClips, "dropped", VK_ESCAPE);
    Clips(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
    ASSERT_TRUE(seen2.bSeen);
    EXPECT_STREQ(Event().GETAUDEVENT()->GETDESCRIPTION(), "sine");
    EXPECT_EQ(GetUndoPosition(), 0);
    EXPECT_TRUE(CanRedoNow()) << "no new step took the undone one's place";
}

TEST_F(AudioEdit, TheNameEditorStaysOnThePaneAndOffersAtMost127Characters)
{
    std::string sLong(200, 'x');
    // The letters cycle, so a cut at the wrong place shows: the last one kept, at index 126, is
    // 'w' (126 % 26 = 22).
    for (size_t i = 0; i < sLong.size(); i++) sLong[i] = (char)('a' + i % 26);
    m_pClip->GETAT(0).GETAUDEVENT()->SETDESCRIPTION(sLong.c_str());
    Open();
    // scrolled so that the event starts left of the pane
    SetAudioScaleOrigin(m_p, FALSE, m_lRate / 2, TRUE);
    // Half a second into the song is now at the pane's left edge, so sample 0 and with it the
    // event's start have a negative x.
    ASSERT_LT(SamplesToPixels(0, m_p->hScale), 0);
    AudioHit hit;
    ASSERT_TRUE(AudioHitTest(m_p, 20, 20, &hit));
    SetAudioHit(m_p, TRUE, hit);
    SeenEdit seen;
    EditLater(&seen, m_hwndClips, "", VK_RETURN);
    RenameAudioEvent(m_p);
    ASSERT_TRUE(seen.bSeen);
    // The edit is held at the pane's edge although the event's own rectangle starts further left.
    EXPECT_EQ(seen.rc.left, 0);
    EXPECT_EQ(seen.rc.top, 0);
    EXPECT_EQ(seen.sText, sLong.substr(0, 127));
    // Accepting the untouched text stores the shortened name: the 200 characters become 127.
    EXPECT_EQ(std::string(Event().GETAUDEVENT()->GETDESCRIPTION()), sLong.substr(0, 127));
}

// ---- the row toggle

TEST_F(AudioEdit, AClickOnARowNumberTogglesItsEvents)
{
    // Added before Open, so the view builds its row with both events.
    AddSecondEvent(g_pSeq->m_nTimebase * 16);
    Open();
    ASSERT_EQ(m_p->rows[0].items.size(), 2u);
    CAudioEventSelection* pEvents = m_p->pSelection->pEvents;
    auto Selected = [&](int i) { return pEvents->IsEventSelected(m_pClip, i, 0, NULL, NULL) != FALSE; };
    int yRow = AudioRowTop(m_p, 0) + 10;
    // x = 4 lies at the left edge of the track pane, over the row's number; only y chooses the
    // row.
    auto ClickRow = [&](int y) { SendMessage(m_p->hwndTrackPane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, y)); };
    // one selected: the click deselects it; the next selects both
    ASSERT_TRUE(pEvents->SelectRange(m_pClip, 1));
    // The rule checked by the three clicks: if some event of the row is selected, the click
    // deselects them all, otherwise it selects them all. One selected goes to none, then both,
    // then none.
    ClickRow(yRow);
    EXPECT_FALSE(Selected(0));
    EXPECT_FALSE(Selected(1));
    ClickRow(yRow);
    EXPECT_TRUE(Selected(0));
    EXPECT_TRUE(Selected(1));
    ClickRow(yRow);
    EXPECT_FALSE(Selected(0));
    EXPECT_FALSE(Selected(1));
    // below the last row nothing happens
    ClickRow(AudioRowTop(m_p, 1) + 10);
    EXPECT_FALSE(Selected(0));
    // time mode: the track joins and leaves the range's tracks
    m_p->pSelection->bTimeSelect = 1;
    CSampleTimeSelection* pTime = m_p->pSelection->pTime;
    ClickRow(yRow);
    EXPECT_TRUE(pTime->IsTrackSelected(0));
    EXPECT_FALSE(Selected(0)) << "the events are left alone";
    ClickRow(yRow);
    EXPECT_FALSE(pTime->IsTrackSelected(0));
}

// ---- the right-button menu

struct SeenMenu {
    BOOL bSeen = FALSE;
    std::vector<std::string> items;
    UINT nPropsState = 0;
};

// Looks into the open popup menu from inside its own loop and then closes it. The SeenMenu must
// outlive the menu, as only its address is kept.
void ReadMenuLater(SeenMenu* pSeen)
{
    RunLater([=]() {
        // "#32768" is the window class Windows uses for popup menus; MN_GETHMENU gets the menu
        // handle from such a window.
        HWND hwndMenu = FindWindow("#32768", NULL);
        HMENU hMenu = hwndMenu ? (HMENU)SendMessage(hwndMenu, MN_GETHMENU, 0, 0) : NULL;
        if (hMenu) {
            pSeen->bSeen = TRUE;
            for (int i = 0; i < GetMenuItemCount(hMenu); i++) {
                char sz[128] = "";
                // Read by position because separators have no text; they come back as empty
                // strings and hold their place in the expected list.
                GetMenuString(hMenu, (UINT)i, sz, sizeof sz, MF_BYPOSITION);
                pSeen->items.push_back(sz);
            }
            pSeen->nPropsState = GetMenuState(hMenu, IDM_AUDIO_EVENTPROPS, MF_BYCOMMAND);
        }
        // Called whether or not a menu was found; without it the menu's loop would keep waiting
        // and the test would hang.
        EndMenu();
    });
}

TEST_F(AudioEdit, TheRightButtonMenuOffersPropertiesOnlyOnAnEvent)
{
    Open();
    SetForegroundWindow(m_frame->hwnd());
    static const struct { const char* pszCase; BOOL bOnEvent; } s_a[] = {
        { "empty space", FALSE }, { "on the event", TRUE },
    };
    for (const auto& c : s_a) {
        RECT rc = EventRect();
        // Either 60 pixels inside the event or 40 pixels past its right end, at the same height.
        int x = c.bOnEvent ? rc.left + 60 : rc.right + 40, y = rc.top + 20;
        SeenMenu seen;
        // No dialog is expected here. If one opens after all it gets Cancel, so the test fails on
        // the next check and doesn't hang.
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        ReadMenuLater(&seen);
        Clips(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
        ASSERT_TRUE(seen.bSeen) << c.pszCase;
        EXPECT_TRUE(driver.seen.empty()) << c.pszCase << ": no dialog";
        static const char* const s_aWant[] = { "S&plit...", "C&ombine", "&Delete", "", "Remove &Silence...",
            "E&xtract Timing...", "Graphic E&Q...", "&Parametric EQ...", "", "3dB &Louder", "3dB &Quieter",
            "&Normalize", "", "&Fade/Envelope...", "&Crossfade...", "&Reverse", "", "&Event Properties..." };
        // The sizes must agree before the loop, which indexes s_aWant by the menu's own item
        // count.
        ASSERT_EQ(seen.items.size(), std::size(s_aWant)) << c.pszCase;
        for (size_t i = 0; i < seen.items.size(); i++)
            EXPECT_EQ(seen.items[i], s_aWant[i]) << c.pszCase;
        EXPECT_EQ((seen.nPropsState & MF_GRAYED) != 0, !c.bOnEvent) << c.pszCase;
    }
    // Shift with the right button on the event: the dialog at once, no menu
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    // The reader is armed here as well, so that a menu would be noticed; with none open bSeen
    // stays FALSE.
    SeenMenu seen;
    ReadMenuLater(&seen);
    RECT rc = EventRect();
    Clips(WM_RBUTTONDOWN, rc.left + 60, rc.top + 20, MK_RBUTTON | MK_SHIFT);
    CTestFrame::Pump();
    EXPECT_FALSE(seen.bSeen);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].sCaption, "Audio Event Properties");
}

// ---- the properties dialog

std::string FieldError(int nKind, int a, int b)
{
    char sz[160];
    FormatFieldError(nKind, a, b, sz, sizeof sz);
    return sz;
}

std::string Text(HWND hDlg, int id)
{
    char sz[300] = "";
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    return sz;
}

TEST_F(AudioEdit, ThePropertiesDialogShowsTheEventAndKeepsTimeAndSampleInStep)
{
    Open();
    std::string sDuration, sSampleAfterTime, sTimeAfterSample, sTime0;
    LONG lTicks = 4 * g_pSeq->m_nTimebase, lSample = 12345;
    // Everything is captured by reference; that holds because OpenProperties returns only after
    // the dialog is gone, with the locals still alive.
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        sDuration = Text(hDlg, IDC_AEP_DURATION);
        sTime0 = Text(hDlg, IDC_AEP_TIME);
        char sz[VALUE_TEXTMAX];
        FormatValue(&lTicks, VT_MBT, sz, 0);
        // Setting an edit's text notifies the dialog before the call returns, so the other field
        // can be read on the next line.
        SetDlgItemText(hDlg, IDC_AEP_TIME, sz);
        sSampleAfterTime = Text(hDlg, IDC_AEP_SAMPLE);
        SetDlgItemText(hDlg, IDC_AEP_SAMPLE, std::to_string(lSample).c_str());
        sTimeAfterSample = Text(hDlg, IDC_AEP_TIME);
        PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
    } });
    OpenProperties();
    ASSERT_EQ(driver.seen.size(), 1u);
    // The driver noted these texts as the dialog opened, before the callback typed into the
    // fields: the sample is still 0 here, not 12345.
    const SeenDialog& d = driver.seen[0];
    EXPECT_EQ(d.sCaption, "Audio Event Properties");
    ASSERT_TRUE(d.Find(IDC_AEP_SAMPLE) && d.Find(IDC_AEP_VELOCITY) && d.Find(IDC_AEP_NAME));
    EXPECT_EQ(d.Find(IDC_AEP_SAMPLE)->sText, "0");
    EXPECT_EQ(d.Find(IDC_AEP_VELOCITY)->sText, "100");
    EXPECT_EQ(d.Find(IDC_AEP_NAME)->sText, "sine");
    EXPECT_EQ(d.nHelpContext, (UINT)IDM_AUDIO_EVENTPROPS);
    EXPECT_EQ(sDuration, std::to_string(2 * m_lRate) + " Samples");
    EXPECT_EQ(sSampleAfterTime, std::to_string(g_pSeq->m_pTempoMap->TICK2SAMPLE(lTicks, m_lRate)));
    char sz[VALUE_TEXTMAX];
    LONG lBack = g_pSeq->m_pTempoMap->SAMPLE2TICK(lSample, m_lRate);
    FormatValue(&lBack, VT_MBT, sz, 0);
    EXPECT_EQ(sTimeAfterSample, sz);
    EXPECT_EQ(GetUndoPosition(), 0) << "Cancel changes nothing";
}

TEST_F(AudioEdit, BadValuesInThePropertiesDialogGetTheirMessageAndChangeNothing)
{
    Open();
    // a and b are the limits named in the message and matter for the velocity rows; the others
    // pass 0. "-5" is a readable number but gets the same message as "12x".
    static const struct { const char* pszCase; int id; const char* pszText; int nKind, a, b; } s_a[] = {
        { "velocity 128", IDC_AEP_VELOCITY, "128", VT_INT, 0, 127 },
        { "velocity -1", IDC_AEP_VELOCITY, "-1", VT_INT, 0, 127 },
        { "velocity text", IDC_AEP_VELOCITY, "loud", VT_INT, 0, 127 },
        { "sample text", IDC_AEP_SAMPLE, "12x", VT_LONG, 0, 0 },
        { "sample before the start", IDC_AEP_SAMPLE, "-5", VT_LONG, 0, 0 },
        { "time text", IDC_AEP_TIME, "soon", VT_MBT, 0, 0 },
    };
    for (const auto& c : s_a) {
        HWND hProps = NULL;
        std::string sBox;
        int nFocusAfter = -1;
        CModalDriver driver({
            [&](HWND hDlg, const SeenDialog&) {
                hProps = hDlg;
                // A valid new name goes in beside the bad value. If the dialog applied its fields
                // one by one, the name would change and the check below would catch it.
                SetDlgItemText(hDlg, IDC_AEP_NAME, "changed");
                SetDlgItemText(hDlg, c.id, c.pszText);
                PostMessage(hDlg, WM_COMMAND, IDOK, 0);
            },
            [&](HWND hBox, const SeenDialog& seen) {
                sBox = seen.AllText();
                PostMessage(hBox, WM_COMMAND, IDOK, 0);
                // Runs once the box has closed and the properties dialog's loop is turning again.
                // The dialog stays open after a bad value, so the focus can be read there, and
                // then it has to be cancelled from here.
                RunLater([&]() {
                    HWND h = GetFocus();
                    nFocusAfter = h && IsChild(hProps, h) ? GetDlgCtrlID(h) : -1;
                    PostMessage(hProps, WM_COMMAND, IDCANCEL, 0);
                });
            } });
        OpenProperties();
        // The properties dialog and the message box.
        ASSERT_EQ(driver.seen.size(), 2u) << c.pszCase;
        EXPECT_EQ(sBox, FieldError(c.nKind, c.a, c.b)) << c.pszCase;
        EXPECT_EQ(nFocusAfter, c.id) << c.pszCase << ": the bad field is selected";
        EXPECT_EQ(GetUndoPosition(), 0) << c.pszCase;
        EXPECT_STREQ(Event().GETAUDEVENT()->GETDESCRIPTION(), "sine") << c.pszCase;
        EXPECT_EQ(Level(), 100) << c.pszCase;
        EXPECT_EQ(ExactStart(), 0) << c.pszCase;
    }
}

TEST_F(AudioEdit, PropertiesChangeTheEventAsOneStep)
{
    Open();
    // name and velocity only: the exact start stays, the row keeps its audio
    AudEventSetTickOffset(m_pClip->GETAT(0).GETAUDEVENT(), -7);       // starts 7 samples after its tick
    // The offset was set behind the view's back, so the view is told to read the events again.
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKEVENTS, 0);
    ASSERT_EQ(ExactStart(), 7);
    {
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            SetDlgItemText(hDlg, IDC_AEP_NAME, "renamed");
            SetDlgItemText(hDlg, IDC_AEP_VELOCITY, "64");
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        OpenProperties();
        ASSERT_EQ(driver.seen.size(), 1u);
        ASSERT_TRUE(driver.seen[0].Find(IDC_AEP_SAMPLE));
        EXPECT_EQ(driver.seen[0].Find(IDC_AEP_SAMPLE)->sText, "7");
    }
    EXPECT_STREQ(Event().GETAUDEVENT()->GETDESCRIPTION(), "renamed");
    EXPECT_EQ(Level(), 64);
    EXPECT_EQ(ExactStart(), 7);
    EXPECT_EQ(GetUndoPosition(), 1);
    EXPECT_TRUE(AudioItemIsValid(m_p->rows[0].items[0]));
    // a new exact sample: the event moves there, the view rebuilds its row
    static const LONG s_al[] = { 12345, 1, 3 * 44100 + 17 };
    // Each round starts from sample 7 and undoes its own step, so the rounds don't build on each
    // other and the earlier rename stays the only step left for the last UndoLast.
    for (LONG lSample : s_al) {
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            SetDlgItemText(hDlg, IDC_AEP_SAMPLE, std::to_string(lSample).c_str());
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        OpenProperties();
        CTestFrame::Pump();
        EXPECT_EQ(ExactStart(), lSample);
        // The event's time becomes the tick for that sample, and the offset takes up the
        // difference, so ExactStart still gives the sample exactly.
        EXPECT_EQ(Event().GETTIME(), g_pSeq->m_pTempoMap->SAMPLE2TICK(lSample, m_lRate));
        ASSERT_EQ(m_p->rows[0].items.size(), 1u);
        EXPECT_EQ(m_p->rows[0].items[0].lStart, lSample);
        EXPECT_TRUE(AudioItemIsValid(m_p->rows[0].items[0]));
        ASSERT_TRUE(UndoLast());
        CTestFrame::Pump();
        EXPECT_EQ(ExactStart(), 7);
        EXPECT_EQ(m_p->rows[0].items[0].lStart, 7);
    }
    ASSERT_TRUE(UndoLast());
    EXPECT_STREQ(Event().GETAUDEVENT()->GETDESCRIPTION(), "sine");
    EXPECT_EQ(Level(), 100);
}

// the dialog ran its own loop: an event replaced meanwhile is not written over
TEST_F(AudioEdit, PropertiesOfAnEventChangedMeanwhileAreNotApplied)
{
    Open();
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        // The clip's event is replaced while the dialog is open. The replacement's level of 5 must
        // survive OK with 90 typed in, and since neither SETAT nor the dialog files a step, the
        // undo position stays 0.
        CEVENT copy(m_pClip->GETAT(0));
        copy.SETAUDEVENTVEL(5);
        m_pClip->SETAT(0, copy);
        SetDlgItemText(hDlg, IDC_AEP_VELOCITY, "90");
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    } });
    OpenProperties();
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(Level(), 5);
    EXPECT_EQ(GetUndoPosition(), 0);
}

} // namespace
