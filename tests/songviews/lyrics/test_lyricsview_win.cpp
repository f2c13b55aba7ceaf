// The Lyrics view in a real frame over a real song: the text it shows, typing
// stored after the delay as one undo step, a hint arriving while typing,
// following Now, playback, the library path and a screenshot.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "tarvek.h"
#include "resource.h"
#include "core/song.h"
#include "app/hooks.h"
#include "core/undo.h"
#include "core/eventedit.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "songviews/lyrics/lyricsview.h"
#include "views/print/print.h"

namespace {

// The song is built in SetUp but the view is not: a test calls Open itself, after any change to
// the song or the settings that the view must find when it is created. Afterwards Field and Stored
// are compared to see whether typed text has reached the song yet.
class LyricsView : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(800, 600);
        ASSERT_TRUE(m_frame->hwnd());
        // SetUp runs for each test but the window class lasts as long as the process, and a second
        // RegisterClass of the same name would fail.
        static BOOL s_bClass;
        if (!s_bClass) {
            WNDCLASS wc = {};
            wc.lpfnWndProc = LyricsWndProc;
            wc.hInstance = GetModuleHandle(NULL);
            wc.hCursor = LoadCursor(NULL, IDC_ARROW);
            wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
            wc.lpszClassName = "LV.1";
            ASSERT_TRUE(RegisterClass(&wc));
            s_bClass = TRUE;
        }
        WriteIniString("Lyrics view", NULL, NULL, NULL);
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        ClearUndoHistory();
        // The track sits at index 2, and the hints sent by the tests use that number to mean this
        // track.
        m_pTrack = CTRACK::CREATE(g_pSeq, 2);
        ASSERT_TRUE(m_pTrack);
        m_pClip = CSTREAM::CREATE(m_pTrack);
        ASSERT_TRUE(m_pClip);
        // Eight notes, 120 ticks apart from 0 to 840, with keys 60 to 67. The expected texts all
        // depend on this count, as each note takes one syllable or one lone hyphen.
        for (int i = 0; i < 8; i++) {
            CEVENT e(EVK_NOTE, 60 + i, 90);
            e.SETTIME(i * 120);
            m_pClip->APPEND(e);
        }
        // Only the first four notes get a syllable. A closing hyphen joins it to the next one and
        // the newline ends the line, so the text reads "Hap-py birth-day", a line break, then "- -
        // - -" for the four bare notes.
        Lyric(0, "Hap-");
        Lyric(120, "py");
        Lyric(240, "birth-");
        Lyric(360, "day\n");
    }
    void TearDown() override
    {
        g_bPlaying = FALSE;
        // The view was given a pointer to the track, so it goes before the song does. IsWindow is
        // asked because some tests have already closed the view themselves.
        if (m_hwnd && IsWindow(m_hwnd))
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        CTestFrame::Pump();
        ClearUndoHistory();
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
        WriteIniString("Lyrics view", NULL, NULL, NULL);
        // The hyphenation tests write this setting. TearDown runs even after a failed ASSERT, so
        // the next test starts without a library path.
        WriteIniString(NULL, "HyphenDir", NULL, NULL);
    }
    void Lyric(LONG t, const char* psz)
    {
        CEVENT e(EVK_LYRIC, psz);
        e.SETTIME(t);
        m_pClip->INSERTAT(m_pClip->INDEXFORTIMEGE(t), e, 1);
    }
    // The track travels to the view in the lParam of the MDI create structure. A failed ASSERT in
    // here returns from Open only, not from the test that called it.
    void Open()
    {
        MDICREATESTRUCT mcs = {};
        mcs.szClass = "LV.1";
        mcs.szTitle = "";
        mcs.hOwner = GetModuleHandle(NULL);
        mcs.x = 10; mcs.y = 10; mcs.cx = 600; mcs.cy = 360;
        mcs.lParam = (LPARAM)m_pTrack;
        m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
        ASSERT_TRUE(m_hwnd);
        m_p = LyricsViewFromHwnd(m_hwnd);
        ASSERT_TRUE(m_p);
        CTestFrame::Pump();
    }
    // What the edit control holds now, including typing that has not been stored.
    std::string Field()
    {
        char sz[LYRIC_TEXTMAX];
        GetWindowText(m_p->m_hwndEdit, sz, sizeof sz);
        return sz;
    }
    // Rebuilds the text from the song's events without looking at the view, so a difference from
    // Field means the typing is still waiting.
    std::string Stored()
    {
        char sz[LYRIC_TEXTMAX];
        LyricSyllableTable t;
        LyricsEventsToTextCore(m_pTrack, g_pSeq->m_nTimebase, &t, sz);
        return sz;
    }
    // typing: the text replaces the selection, as a paste would
    void Type(DWORD dwAt, const char* psz)
    {
        // Equal start and end select nothing, so the text is inserted at dwAt and no character is
        // replaced.
        SendMessage(m_p->m_hwndEdit, EM_SETSEL, dwAt, dwAt);
        SendMessage(m_p->m_hwndEdit, EM_REPLACESEL, TRUE, (LPARAM)psz);
    }
    std::unique_ptr<CTestFrame> m_frame;
    CTRACK* m_pTrack = nullptr;
    CSTREAM* m_pClip = nullptr;
    HWND m_hwnd = NULL;
    CLyricsView* m_p = nullptr;
};

TEST_F(LyricsView, ShowsTheTracksTextAndAnswersItsMessages)
{
    Open();
    EXPECT_EQ(Field(), "Hap-py birth-day\r\n- - - -");
    // One table entry for each note, counting the four that have no syllable.
    EXPECT_EQ(m_p->m_table.nCount, 8);
    EXPECT_EQ(SendMessage(m_hwnd, WMU_GETVIEWCOMMAND, 0, 0), IDM_VIEW_LYRICS);
    EXPECT_EQ(SendMessage(m_hwnd, WMU_GETSELECTION, 0, 0), 0);
    EXPECT_TRUE(GetDlgItem(m_hwnd, LV_ID_FONTA));
    EXPECT_EQ(IsDlgButtonChecked(m_hwnd, LV_ID_FONTA), BST_CHECKED);
    EXPECT_FALSE(GetDlgItem(m_hwnd, LV_ID_HYPHENATE));     // no library configured
    // Track 3 is not the one shown, so the view stays. The same hint for track 2 must close it, as
    // its track is gone.
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKDELETED, 3);
    EXPECT_TRUE(IsWindow(m_hwnd));
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKDELETED, 2);
    EXPECT_FALSE(IsWindow(m_hwnd));
}

TEST_F(LyricsView, TypingIsStoredAfterTheDelayAsOneUndoStep)
{
    Open();
    Type(0, "Oh ");
    EXPECT_EQ(Stored(), "Hap-py birth-day\r\n- - - -");    // not yet
    // The timer message is sent by hand, so the test doesn't have to wait for the delay.
    SendMessage(m_hwnd, WM_TIMER, 1, 0);
    // "Oh" takes the first note and moves each later syllable on by one: five syllables on eight
    // notes leave three hyphens where there were four.
    EXPECT_EQ(Stored(), "Oh Hap-py birth-day\r\n- - -");
    // The field is rewritten from the song after the store, or it would still show the fourth
    // hyphen.
    EXPECT_EQ(Field(), Stored());
    EXPECT_EQ(GetUndoCount(), 1);
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Stored(), "Hap-py birth-day\r\n- - - -");
    EXPECT_EQ(Field(), Stored());                  // the view follows the undo
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    EXPECT_EQ(Field(), "Oh Hap-py birth-day\r\n- - -");
}

TEST_F(LyricsView, AHintWhileTypingKeepsTheTypedText)
{
    Open();
    Type(0, "Oh ");
    // another view changes the track before the delay is over: the typed text
    // stays in the field, and is stored after that command, not inside it
    NotifyViews(NULL, HINT_TRACKEVENTS, 2);
    CTestFrame::Pump();
    // Still four hyphens: this is the raw typed text, and the count is only put right by a store.
    EXPECT_EQ(Field(), "Oh Hap-py birth-day\r\n- - - -");
    EXPECT_EQ(Stored(), "Hap-py birth-day\r\n- - - -");
    SendMessage(m_hwnd, WM_TIMER, 1, 0);
    EXPECT_EQ(Stored(), "Oh Hap-py birth-day\r\n- - -");
    // and before a save
    Type(0, "Yes ");
    // Stores at once, without the timer. Six syllables now leave two notes over.
    SendMessage(m_hwnd, WMU_COMMITEDITS, 0, 0);
    EXPECT_EQ(Stored(), "Yes Oh Hap-py birth-day\r\n- -");
}

TEST_F(LyricsView, TypingWhilePlayingIsUndoneAtOnce)
{
    Open();
    g_bPlaying = TRUE;
    Type(0, "Oh ");
    // The field is back to the old text straight after the typing, so the timer message that
    // follows has nothing to store and files no undo step.
    EXPECT_EQ(Field(), "Hap-py birth-day\r\n- - - -");
    SendMessage(m_hwnd, WM_TIMER, 1, 0);
    EXPECT_EQ(GetUndoCount(), 0);
    g_bPlaying = FALSE;
}

TEST_F(LyricsView, NowSelectsItsSyllableAndFontBSwitches)
{
    Open();
    // Each row is a time and the selection it must give. Tick 130 lies after the note at 120, so
    // "py" at 4 to 6 is selected; 365 gives "day" at 13 to 16, the line break not included. 9999
    // is past the last note and stays on the last hyphen, 24 to 25.
    struct { LONG t; DWORD a, b; } cases[] = { { 0, 0, 4 }, { 130, 4, 6 }, { 365, 13, 16 }, { 9999, 24, 25 } };
    for (auto& c : cases) {
        SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_NOW, c.t);
        DWORD a = 0, b = 0;
        SendMessage(m_p->m_hwndEdit, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
        EXPECT_EQ(a, c.a) << c.t;
        EXPECT_EQ(b, c.b) << c.t;
    }
    HFONT hA = m_p->m_hfont;
    SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(LV_ID_FONTB, BN_CLICKED), 0);
    EXPECT_EQ(m_p->m_pCurrentFont, &m_p->m_fontB);
    EXPECT_EQ(IsDlgButtonChecked(m_hwnd, LV_ID_FONTB), BST_CHECKED);
    EXPECT_NE(m_p->m_hfont, hA);
    EXPECT_EQ(m_p->m_fontB.nSize, 24);
}

// A usable path names its place completely, by drive and separator or by server and share.
// "\hyphen.dll" still depends on the current drive and "C:hyphen.dll" on that drive's current
// directory, so both are refused.
TEST(LyricsHyphenPath, OnlyAFullPathIsLoaded)
{
    struct { const char* psz; BOOL bOk; } cases[] = {
        { "", FALSE }, { "HYPHEN.DLL", FALSE }, { "libs\\hyphen.dll", FALSE }, { "\\hyphen.dll", FALSE },
        { "C:hyphen.dll", FALSE }, { "C:\\molv\\hyphen.dll", TRUE }, { "z:/tmp/hyphen.dll", TRUE },
        { "\\\\server\\share\\hyphen.dll", TRUE },
    };
    for (auto& c : cases)
        EXPECT_EQ(LyricsHyphenPathIsUsable(c.psz), c.bOk) << c.psz;
    // a bare name is never looked for along the PATH
    WriteIniString(NULL, "HyphenDir", "kernel32.dll", NULL);
    HMODULE h;
    PFNHYPHENATEWORD pfn;
    // Windows would find kernel32.dll by its bare name, so a failure here comes from the path
    // check and not from a missing file.
    EXPECT_FALSE(LoadHyphenator(&h, &pfn, FALSE));
    // a full path to a library without the exports is refused too
    char sz[MAX_PATH];
    GetSystemDirectory(sz, sizeof sz);
    lstrcat(sz, "\\kernel32.dll");
    WriteIniString(NULL, "HyphenDir", sz, NULL);
    EXPECT_FALSE(LoadHyphenator(&h, &pfn, FALSE));
    WriteIniString(NULL, "HyphenDir", NULL, NULL);
}

TEST_F(LyricsView, HyphenateWithTheRealLibrary)
{
    WriteIniString(NULL, "HyphenDir", MOLV_HYPH_DLL, NULL);
    // The probe has to come before Open, because the Hyphenate button is there only if the view
    // finds a library available when it is created.
    ProbeHyphenator();
    ASSERT_TRUE(g_bHyphenatorAvailable);
    // Takes out the notes and the lyrics alike, leaving a track with eight notes and no text.
    m_pClip->REMOVEALL();
    for (int i = 0; i < 8; i++) {
        CEVENT e(EVK_NOTE, 60, 90);
        e.SETTIME(i * 120);
        m_pClip->APPEND(e);
    }
    Open();
    // The flag is global and would give the views of later tests the button too. It is cleared as
    // soon as this view has been built.
    g_bHyphenatorAvailable = FALSE;
    ASSERT_TRUE(GetDlgItem(m_hwnd, LV_ID_HYPHENATE));
    SetWindowText(m_p->m_hwndEdit, "syllable, birthday");
    // SetWindowText does not count as an edit by the user, so the field is marked modified by hand
    // to pass for typed text.
    SendMessage(m_p->m_hwndEdit, EM_SETMODIFY, TRUE, 0);
    SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(LV_ID_HYPHENATE, BN_CLICKED), 0);
    // Three syllables and two make five, on eight notes.
    EXPECT_EQ(Field(), "syl-la-ble, birth-day - - -");   // three notes left over
    EXPECT_EQ(Stored(), "syl-la-ble, birth-day - - -");
    // the typed text and the hyphenation are two steps; undo takes the hyphens away
    EXPECT_EQ(GetUndoCount(), 2);
    // Takes back the hyphenation alone. The typed words are then one syllable each, which leaves
    // six notes over.
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Field(), "syllable, birthday - - - - - -");
}

// A blank before a hyphen stays, so "word - next" keeps one space between its words. A line break
// after a hyphen is not a blank and stays as well, as "a-\r\nb" shows.
TEST(LyricsPrint, HyphensGoWithTheBlanksAfterThem)
{
    struct { const char* pszIn; const char* pszOut; } cases[] = {
        { "Hap-py", "Happy" }, { "Lo--ve", "Love" }, { "word - next", "word next" },
        { "- - -", "" }, { "a-\r\nb", "a\r\nb" },
    };
    for (auto& c : cases)
        EXPECT_EQ(LyricsPrintText(c.pszIn), c.pszOut) << c.pszIn;
}

TEST_F(LyricsView, PagesAreLaidOutAndDrawn)
{
    Open();
    std::string s;
    // Far more lines than the track has notes. The pages are made from the field's text, so
    // nothing has to be stored first.
    for (int i = 0; i < 60; i++) s += "Hap-py birth-day to you\r\n";
    SetWindowText(m_p->m_hwndEdit, s.c_str());
    EXPECT_EQ(SendMessage(m_hwnd, WMU_PRINT, 0, 0), 1);
    HDC hdcScreen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, 600, 800);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    PatBlt(hdc, 0, 0, 600, 800, WHITENESS);
    PRINTINFO pi = { hdc, 600, 800, 96, 96, 0, 0 };
    ASSERT_EQ(LyricsPrintPage(m_p, PP_BEGIN, 0, hdc, &pi), 1);
    // Pages are prepared from 1 upwards until the procedure answers 0, so n ends as the last page
    // that exists. The limit of 50 turns an endless answer into a failed test instead of a hang.
    int n = 0;
    while (n < 50 && LyricsPrintPage(m_p, PP_PREPAREPAGE, n + 1, hdc, &pi)) n++;
    EXPECT_GT(n, 1);                    // sixty lines take more than one page
    EXPECT_LT(n, 50);
    EXPECT_EQ(g_nLyricsLastPage, n);
    EXPECT_EQ(LyricsPrintPage(m_p, PP_PREPAREPAGE, n + 1, hdc, &pi), 0);
    // The last page is the one drawn, as a page count one too high would leave it blank.
    ASSERT_EQ(LyricsPrintPage(m_p, PP_RENDERPAGE, n, hdc, &pi), 1);
    int nInk = 0;
    // Looks at every second pixel both ways, a quarter of the page, which is enough to tell text
    // from blank paper.
    for (int y = 0; y < 800; y += 2)
        for (int x = 0; x < 600; x += 2)
            nInk += GetPixel(hdc, x, y) != RGB(255, 255, 255);
    EXPECT_GT(nInk, 20);
    LyricsPrintPage(m_p, PP_END, 0, hdc, &pi);
    // A bitmap can't be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    ReleaseDC(NULL, hdcScreen);
}

TEST_F(LyricsView, Screenshot)
{
    // Fills the four bare notes, so the picture shows a syllable on each note and no lone hyphens.
    Lyric(480, "Hap-");
    Lyric(600, "py");
    Lyric(720, "birth-");
    Lyric(840, "day.");
    Open();
    // Tick 250 falls on the note at 240, so "birth-" is the syllable selected in the picture.
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_NOW, 250);
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Four rounds of 50 ms give late paint messages time to arrive before the picture is taken.
    for (int i = 0; i < 4; i++) {
        CTestFrame::Pump();
        Sleep(50);
    }
    EXPECT_FALSE(SaveScreenshot("lyrics", m_frame->hwnd()).empty());
}

} // namespace

namespace {

// Gives the end of the selection, which is the caret's place when nothing is selected, as after
// Type.
DWORD Caret(HWND hwndEdit)
{
    DWORD dwStart = 0, dwEnd = 0;
    SendMessage(hwndEdit, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
    return dwEnd;
}

// The automatic store leaves the caret where the typing left it.
TEST_F(LyricsView, TheCaretStaysWhereItWasAfterAStore)
{
    Open();
    static const struct { const char* pszCase; DWORD dwAt; const char* psz; } s_a[] = {
        { "a word before the first", 0, "Oh " },
        { "letters in a word", 8, "x" },
        { "a word after the last", 16, " dear" },
        { "at the very end, past the old text's length", 0xFFFF, " la la" },
    };
    // The view stays open from row to row, so each offset counts in the text the rows before it
    // left. After the first row that is "Oh Hap-py birth-day", where offset 8 lies between the
    // letters of "py" and the x makes it "pxy".
    for (const auto& c : s_a) {
        SetFocus(m_p->m_hwndEdit);
        // 0xFFFF stands for the end of the text, which is known only now because the earlier rows
        // have changed its length.
        DWORD dwAt = c.dwAt == 0xFFFF ? (DWORD)Field().size() : c.dwAt;
        Type(dwAt, c.psz);
        DWORD dwCaret = Caret(m_p->m_hwndEdit);
        ASSERT_EQ(dwCaret, dwAt + (DWORD)strlen(c.psz)) << c.pszCase;
        std::string sTyped = Field();
        SendMessage(m_hwnd, WM_TIMER, 1, 0);
        CTestFrame::Pump();
        // Only the first 20 characters are compared. The hyphens for notes left over come at the
        // end, and their number changes with the store.
        EXPECT_EQ(Stored().substr(0, 20), sTyped.substr(0, 20)) << c.pszCase << ": stored";
        EXPECT_EQ(Caret(m_p->m_hwndEdit), dwCaret) << c.pszCase << ": the caret stays";
    }
}

// Typed text goes in before any other command runs, never from inside one, and
// it is never lost: not by another view's change, nor by closing the view.
TEST_F(LyricsView, TypedTextIsStoredBeforeOtherCommandsAndNeverLost)
{
    Open();
    // a note drawn by another view, then typing
    auto notes = [this]() {
        // Writes each note as time and key, "0:60 120:61 " and so on, and passes over the lyrics,
        // so that storing text can't change the result.
        std::string s;
        for (int i = 0; i < m_pClip->GETCOUNT(); i++)
            if (m_pClip->GETAT(i).GETKIND() == EVK_NOTE)
                s += std::to_string(m_pClip->GETAT(i).GETTIME()) + ":" + std::to_string(m_pClip->GETAT(i).GETKEY()) + " ";
        return s;
    };
    std::string sBefore = notes();
    CEVENT e(EVK_NOTE, 72, 90);
    // 120 ticks after the last note at 840, so adding it at the end of the clip keeps the events
    // in time order.
    e.SETTIME(960);
    ASSERT_TRUE(InsertEventUndoable(m_pClip, m_pClip->GETCOUNT(), &e, NULL));
    CTestFrame::Pump();
    SetFocus(m_p->m_hwndEdit);
    Type(0, "Oh ");
    // undoing the note while the text waits takes back that note and nothing else
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(notes(), sBefore) << "the drawn note goes, no other";
    // The undone note still counts as an entry, waiting for Redo. A store during the undo would
    // have filed a step of its own and cleared that Redo.
    EXPECT_EQ(GetUndoCount(), 1) << "no lyrics stored from inside the undo";
    EXPECT_EQ(Field().substr(0, 3), "Oh ") << "the typed text stays";
    EXPECT_TRUE(CanRedoNow());
    EXPECT_FALSE(CanUndoNow());
    // the focus leaving the field stores it before anything else happens
    SetFocus(m_frame->hwnd());
    EXPECT_EQ(Stored(), "Oh Hap-py birth-day\r\n- - -");
    EXPECT_EQ(GetUndoCount(), 1) << "the store replaced the undone step";
    EXPECT_TRUE(CanUndoNow());
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Stored(), "Hap-py birth-day\r\n- - - -");
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Stored(), "Oh Hap-py birth-day\r\n- - -");
    // closed within the delay: what was typed is stored, not dropped
    SetFocus(m_p->m_hwndEdit);
    Type(0, "Yes ");
    // Neither the timer nor a change of focus is sent by the test here, so the closing itself has
    // to bring the text into the song.
    SendMessage(m_hwnd, WM_CLOSE, 0, 0);
    CTestFrame::Pump();
    EXPECT_FALSE(IsWindow(m_hwnd));
    EXPECT_EQ(Stored(), "Yes Oh Hap-py birth-day\r\n- -");
}

// Hyphenating part of a long text that then would pass the field's room is
// refused with the message; nothing is cut.
TEST_F(LyricsView, HyphensThatWouldNotFitAreRefusedWithAMessage)
{
    WriteIniString(NULL, "HyphenDir", MOLV_HYPH_DLL, NULL);
    ProbeHyphenator();
    ASSERT_TRUE(g_bHyphenatorAvailable);
    Open();
    g_bHyphenatorAvailable = FALSE;
    std::string s;
    while (s.size() < LYRIC_TEXTMAX) s += "syllable ";
    // Leaves less than ten characters of room, while the selected words need twenty more.
    s.resize(LYRIC_TEXTMAX - 10);
    SetWindowText(m_p->m_hwndEdit, s.c_str());
    // The control must have taken the whole text, or the comparison at the end would prove
    // nothing.
    ASSERT_EQ(Field(), s);
    // "syllable " is nine characters, so 90 covers ten words exactly, and "syl-la-ble" adds two
    // hyphens to each.
    SendMessage(m_p->m_hwndEdit, EM_SETSEL, 0, 90);       // ten words: twenty hyphens more
    std::string sBox;
    // The driver is set up before the command because SendMessage does not return while the
    // message box is open. The callback keeps the box's text and then posts OK to close it.
    CModalDriver driver({ [&](HWND hBox, const SeenDialog& seen) {
        sBox = seen.AllText();
        PostMessage(hBox, WM_COMMAND, IDOK, 0);
    } });
    SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(LV_ID_HYPHENATE, BN_CLICKED), 0);
    CTestFrame::Pump();
    EXPECT_EQ(driver.seen.size(), 1u) << "told";
    EXPECT_NE(sBox.find("Not enough space"), std::string::npos) << sBox;
    EXPECT_EQ(Field(), s) << "nothing cut";
}

} // namespace
