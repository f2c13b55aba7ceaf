// The Play List view in a real frame, opened by its menu command: ".SET"
// lines and files (paths with spaces and of any length, damaged files), the
// rows and buttons, and three generated songs played one after another on the
// transport's virtual clock, the last after a timed wait across the tick
// counter's wrap.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "core/song.h"
#include "core/undo.h"
#include "core/songfile.h"
#include "shell/viewbase/viewproto.h"
#include "core/transport/transport.h"
#include "shell/helpers/settings.h"
#include "app/frame/frame.h"
#include "utilviews/playlist/playlist.h"

namespace {

// Reads in binary so that carriage returns survive, which the tests compare byte for byte. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Binary mode keeps a bare line feed, a lone carriage return or a zero byte as given, and the
// damaged list file depends on that.
void WriteText(const std::string& path, const std::string& s)
{
    std::ofstream f(path, std::ios::binary);
    f << s;
}

// Appends n as a MIDI variable-length number: groups of 7 bits, highest first, with the top bit
// set on all bytes but the last. The loop finds the low group first, so the bytes are collected in
// ab and pushed in reverse. 480 gives 0x60, then 0x83, and is written as 83 60; 0 still gives one
// byte.
void PutVarLen(std::vector<unsigned char>& v, unsigned n)
{
    // Five groups of 7 bits cover the 32 bits of n.
    unsigned char ab[5];
    int i = 0;
    ab[i++] = n & 0x7F;
    while (n >>= 7) ab[i++] = 0x80 | (n & 0x7F);
    while (i) v.push_back(ab[--i]);
}

// a MIDI file of one note of key nKey, a quarter note at 120 beats a minute
std::string WriteSong(const std::string& path, int nKey)
{
    // A format 0 header with one track and a division of 0x01E0, 480 ticks to the quarter note.
    std::vector<unsigned char> file = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0 };
    std::vector<unsigned char> t;
    PutVarLen(t, 0);
    // Tempo in microseconds to the quarter note: 0x07A120 is 500000, so the 480 ticks between note
    // on and note off last half a second.
    t.insert(t.end(), { 0xFF, 0x51, 3, 0x07, 0xA1, 0x20 });
    PutVarLen(t, 0);
    t.insert(t.end(), { 0x90, (unsigned char)nKey, 100 });
    PutVarLen(t, 480);
    t.insert(t.end(), { 0x80, (unsigned char)nKey, 0 });
    PutVarLen(t, 0);
    t.insert(t.end(), { 0xFF, 0x2F, 0 });
    // The track chunk needs its length in front, so it is written after the events are gathered.
    // Just the low two of the four length bytes are filled in, enough for these 20 bytes but not
    // for a track of 65536 or more.
    file.insert(file.end(), { 'M', 'T', 'r', 'k', 0, 0, (unsigned char)(t.size() >> 8), (unsigned char)t.size() });
    file.insert(file.end(), t.begin(), t.end());
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)file.data(), (std::streamsize)file.size());
    return path;
}

// Checks the line format in both directions, then what the parser makes of lines the formatter
// would not write.
TEST(PlayListLines, PathsOfAnyKindRoundTrip)
{
    // 292 characters in all, more than MAX_PATH, so a fixed path buffer of that size would show up
    // here.
    const std::string sLong = "c:\\" + std::string(280, 'a') + "\\song.mid";
    static const struct { std::string sPath; int nDelay; std::string sLine; } s_aCases[] = {
        { "c:\\songs\\one.mid", 5, "c:\\songs\\one.mid 5 0\r\n" },
        { "c:\\my songs\\two.wrk", -1, "\"c:\\my songs\\two.wrk\" -1 0\r\n" },
        { "c:\\x.mid", 0, "c:\\x.mid 0 0\r\n" },
        { sLong, 32767, sLong + " 32767 0\r\n" },
    };
    for (auto& c : s_aCases) {
        EXPECT_EQ(c.sLine, FormatPlayListLine(c.sPath, c.nDelay));
        std::string sPath;
        // 99 is no expected delay, so a parser that returns TRUE without setting the delay fails
        // the comparison.
        int nDelay = 99;
        // The parser takes a line without its ending, so the two characters of the line break are
        // cut off first.
        ASSERT_TRUE(ParsePlayListLine(c.sLine.substr(0, c.sLine.size() - 2), &sPath, &nDelay)) << c.sLine;
        EXPECT_EQ(c.sPath, sPath);
        EXPECT_EQ(c.nDelay, nDelay);
    }
    // A path without quotes ends at the first blank. An opening quote with no partner takes the
    // rest of the line, so the 3 in that row belongs to the path and the delay falls back to 0. A
    // line that yields an empty path is refused.
    static const struct { const char* pszLine; BOOL bOk; const char* pszPath; int nDelay; } s_aRead[] = {
        { "   c:\\a.mid   7  0", TRUE, "c:\\a.mid", 7 },
        { "c:\\a.mid", TRUE, "c:\\a.mid", 0 },                   // no delay: 0
        { "c:\\a.mid x y", TRUE, "c:\\a.mid", 0 },
        { "c:\\a.mid -5 0", TRUE, "c:\\a.mid", -1 },             // held to the range
        { "c:\\a.mid 99999 0", TRUE, "c:\\a.mid", 32767 },
        { "\"c:\\open quote.mid 3", TRUE, "c:\\open quote.mid 3", 0 },
        { "      ", FALSE, "", 0 },
        { "\"\" 5 0", FALSE, "", 0 },
    };
    for (auto& c : s_aRead) {
        std::string sPath;
        int nDelay = 99;
        EXPECT_EQ(c.bOk, ParsePlayListLine(c.pszLine, &sPath, &nDelay)) << c.pszLine;
        // For a refused line the outputs are left unchecked, so callers should not rely on them.
        if (c.bOk) {
            EXPECT_EQ(c.pszPath, sPath) << c.pszLine;
            EXPECT_EQ(c.nDelay, nDelay) << c.pszLine;
        }
    }
    // The difference is taken modulo 2^32: 0x10 less 0xFFFFFF00 is 0x110, at least the 0x100 asked
    // for. The next case gives 0x10F, one tick short of 0x110, so it must still be waiting.
    EXPECT_TRUE(TicksElapsed(0x00000010, 0xFFFFFF00, 0x100));     // across the wrap
    EXPECT_FALSE(TicksElapsed(0x0000000F, 0xFFFFFF00, 0x110));
}

// Gives the keys of the captured notes in the order they were sent, which is how the tests tell
// which songs played. A message packs status, key and velocity from the low byte up: 0x00643C90 is
// key 60 at velocity 100. A note on with velocity 0 counts as a note off in MIDI and is left out.
std::vector<int> CapturedNoteOns()
{
    std::vector<int> v;
    for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
        SEQCAPTURED c;
        SEQGETCAPTURED(i, &c);
        // the songs' notes are on the first channel (the metronome has its own)
        if ((c.dwMsg & 0xFF) == 0x90 && ((c.dwMsg >> 16) & 0xFF))
            v.push_back((c.dwMsg >> 8) & 0x7F);
    }
    return v;
}

DWORD s_dwFakeTicks;
int s_nTickCalls;
// Time moves 250 ticks with each call and not by itself, so a two second wait takes eight calls
// after its starting one and no real time. The sum is unsigned and wraps like the real counter.
DWORD FakeTicks()
{
    s_nTickCalls++;
    return s_dwFakeTicks += 250;
}

// Gives each test its own frame, current song and temporary folder, with the view still closed
// until Open is called. The list, the song pointer and the tick source are globals, so TearDown
// has to put them back for the next test.
class PlayList : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(900, 600);
        ASSERT_TRUE(m_frame->hwnd());
        WNDCLASS wc;
        // The window class stays registered for the life of the process, and registering it again
        // would fail, so only the first test to get here does it.
        if (!GetClassInfo(GetModuleHandle(NULL), "PL.1", &wc))
            ASSERT_TRUE(RegisterPlayListViewClass(GetModuleHandle(NULL)));
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        ClearUndoHistory();
        // File names are appended straight to this path, so it has to end in a separator.
        m_dir = TempTestDir("playlist");
    }
    // The order matters: playing stops first, then the list and its window go, then the transport
    // drops its play song, and the frame is gone before the current song is destroyed. Destroying
    // the song earlier would leave the others holding a dead pointer.
    void TearDown() override
    {
        StopTransport();
        if (HWND hwnd = GetPlayListViewWnd()) {
            // The list is reached without a window handle, so it is emptied here while there is
            // still a view to pass along.
            ClearPlayList(hwnd);
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        }
        CTestFrame::Pump();
        CTRANSPORT::SETPLAYSEQ(nullptr);
        ClearUndoHistory();
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
        // Takes FakeTicks out again, so that a later test does not wait on the counter of an
        // earlier one.
        SetPlayListTickSource(NULL);
    }
    // Goes through the frame's own menu command, so the command routing is tested too. The result
    // is null if no view came up, which callers assert on.
    HWND Open()
    {
        SendMessage(m_frame->hwnd(), WM_COMMAND, IDM_VIEW_PLAYLIST, 0);
        CTestFrame::Pump();
        return GetPlayListViewWnd();
    }
    // Counts the End row as well, so it is one more than the number of songs.
    int Rows() { return (int)SendDlgItemMessage(GetPlayListViewWnd(), PL_LIST, LB_GETCOUNT, 0, 0); }
    // The last character carries the state of the list: a blank when it is unchanged, an asterisk
    // when it has changes to save.
    std::string Title()
    {
        char sz[512] = "";
        GetWindowText(GetPlayListViewWnd(), sz, sizeof sz);
        return sz;
    }
    std::unique_ptr<CTestFrame> m_frame;
    std::string m_dir;
};

// Covers the fixed End row: it is there in an empty list, new songs go in above it, and it cannot
// be deleted.
TEST_F(PlayList, NewViewHasTheEndRowOnly)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(1, Rows());
    EXPECT_EQ(0, (int)SendDlgItemMessage(hwnd, PL_LIST, LB_GETCURSEL, 0, 0));
    EXPECT_EQ("Play List - <untitled> ", Title());
    for (int id : { PL_DELETE, PL_DELAY, PL_CLEAR, PL_SAVE })
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, id))) << id;
    // three songs added with the End row selected keep their order above it
    for (const char* psz : { "C:\\A.MID", "c:\\b.mid", "c:\\c.mid" })
        ASSERT_TRUE(AddPlayListEntry(0, TRUE, hwnd, NULL, psz));
    EXPECT_EQ(4, Rows());
    // The selection moves down with the End row, from 0 to 3, and this is why repeated adds keep
    // their order.
    EXPECT_EQ(3, (int)SendDlgItemMessage(hwnd, PL_LIST, LB_GETCURSEL, 0, 0));
    ASSERT_EQ(3u, GetPlayList().size());
    // The path was given in capitals and is stored in lower case.
    EXPECT_EQ("c:\\a.mid", GetPlayList()[0].sPath);
    EXPECT_EQ("c:\\c.mid", GetPlayList()[2].sPath);
    EXPECT_EQ("Play List - <untitled>*", Title());
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, PL_SAVE)));
    // the End row cannot be deleted; a song row can
    EXPECT_FALSE(DeletePlayListEntry(hwnd));
    // Row 1 is b.mid; once it is gone c.mid moves up to index 1.
    SendDlgItemMessage(hwnd, PL_LIST, LB_SETCURSEL, 1, 0);
    EXPECT_TRUE(DeletePlayListEntry(hwnd));
    ASSERT_EQ(2u, GetPlayList().size());
    EXPECT_EQ("c:\\c.mid", GetPlayList()[1].sPath);
}

// Saves and reloads a list, then loads worse and worse files. The steps build on each other: the
// three songs reloaded first are the ones that must survive the failed load.
TEST_F(PlayList, SetFilesRoundTripAndBadFilesLoseNothing)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    // In lower case, because adding changes the case and the reloaded path is compared with this
    // one. The blank in the file name forces quotes.
    const std::string sLong = "c:\\" + std::string(240, 'l') + "\\long name.mid";
    struct { std::string sPath; int nDelay; } aSongs[] = {
        { "c:\\songs\\first.mid", 0 }, { "c:\\my songs\\second song.wrk", -1 }, { sLong, 5 },
    };
    for (auto& s : aSongs) ASSERT_TRUE(AddPlayListEntry(s.nDelay, TRUE, hwnd, NULL, s.sPath.c_str()));
    std::string path = m_dir + "SET ONE.SET";
    ASSERT_TRUE(SavePlayListAs(path.c_str()));
    EXPECT_EQ("c:\\songs\\first.mid 0 0\r\n\"c:\\my songs\\second song.wrk\" -1 0\r\n\"" + sLong + "\" 5 0\r\n",
              ReadText(path));
    EXPECT_EQ("Play List - SET ONE.SET ", Title());
    // Emptied first, so the songs found afterwards can only have come from the file.
    ClearPlayList(hwnd);
    ASSERT_TRUE(LoadPlayListFrom(hwnd, path.c_str()));
    ASSERT_EQ(3u, GetPlayList().size());
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(aSongs[i].sPath, GetPlayList()[i].sPath);
        EXPECT_EQ(aSongs[i].nDelay, GetPlayList()[i].nDelay);
    }

    // a file that cannot be opened: the message, and the list stays
    {
        // The message box is modal and would hold the test up until someone pressed OK, so the
        // driver must exist before the call.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(LoadPlayListFrom(hwnd, (m_dir + "missing.set").c_str()));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_NE(std::string::npos, driver.seen[0].AllText().find("Cannot load file."));
    }
    EXPECT_EQ(3u, GetPlayList().size());

    // damaged lines are skipped, the rest is read; lines of any length
    std::string damaged = m_dir + "damaged.set";
    // Mixes the line endings: bare line feeds, a lone carriage return and the usual pair. The zero
    // byte is added as a string of its own because it would end a literal. Of all this three songs
    // remain: the blank lines and the empty quoted path are dropped, and the zero byte does not
    // become part of b.mid.
    WriteText(damaged, std::string("\r\n   \r\nc:\\ok.mid 2 0\n\n") + std::string(1, '\0') + "c:\\b.mid\r"
                       + std::string(600, 'x') + ".mid 1 0\r\n\"\" 4 0\r\n");
    ASSERT_TRUE(LoadPlayListFrom(hwnd, damaged.c_str()));
    ASSERT_EQ(3u, GetPlayList().size());
    EXPECT_EQ("c:\\ok.mid", GetPlayList()[0].sPath);
    EXPECT_EQ(2, GetPlayList()[0].nDelay);
    EXPECT_EQ("c:\\b.mid", GetPlayList()[1].sPath);
    EXPECT_EQ(std::string(600, 'x') + ".mid", GetPlayList()[2].sPath);

    // more songs than a list holds: the first 127, and a message
    std::string many;
    for (int i = 0; i < 130; i++) many += "c:\\s" + std::to_string(i) + ".mid 0 0\r\n";
    WriteText(m_dir + "many.set", many);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        // Loading still counts as a success when songs are left out; the message is the sign that
        // the list was cut.
        ASSERT_TRUE(LoadPlayListFrom(hwnd, (m_dir + "many.set").c_str()));
        EXPECT_EQ(1u, driver.seen.size());
    }
    EXPECT_EQ((size_t)PL_MAXSONGS, GetPlayList().size());
    // a list file that cannot be written: the message, and the list stays changed
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        // The folder does not exist, so the file cannot be created. The failed save must not clear
        // the changed mark checked below.
        EXPECT_FALSE(SavePlayListAs((m_dir + "no such folder\\x.set").c_str()));
        EXPECT_EQ(1u, driver.seen.size());
    }
    EXPECT_EQ('*', Title().back());
}

// Follows the whole chain: play from the selected row, preload the next song, change over when one
// ends, wait where a delay asks for it, and stop after the last.
TEST_F(PlayList, ThreeSongsPlayInOrderWithTheirDelays)
{
    SEQUSEVIRTUALCLOCK(TRUE);
    SEQSETCAPTURE(TRUE);
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    static const int s_aKeys[] = { 60, 64, 67 };
    // A delay is the wait before its own song, so the 2 falls between the second and the third.
    static const int s_aDelays[] = { 0, 0, 2 };
    for (int i = 0; i < 3; i++) {
        std::string path = WriteSong(m_dir + "song " + std::to_string(i) + ".mid", s_aKeys[i]);
        ASSERT_TRUE(AddPlayListEntry(s_aDelays[i], TRUE, hwnd, NULL, path.c_str()));
    }
    CheckDlgButton(hwnd, PL_ON, BST_CHECKED);
    SendDlgItemMessage(hwnd, PL_LIST, LB_SETCURSEL, 0, 0);
    // the timed wait starts just before the tick counter wraps
    s_dwFakeTicks = 0xFFFFFC00;
    s_nTickCalls = 0;
    SetPlayListTickSource(FakeTicks);
    std::vector<std::string> captions;
    // The handler notes the caption and presses nothing, so the wait window has to close by itself
    // when the time is up.
    CModalDriver driver({ [&](HWND, const SeenDialog& d) { captions.push_back(d.sCaption); } });
    ASSERT_TRUE(PlayFromNow());
    EXPECT_EQ(0, GetPlayListPlaying());
    EXPECT_EQ(1, GetPlayListNext());
    ASSERT_TRUE(GetPlayList()[1].pSeq);            // preloaded
    // Either condition keeps the loop going, because between two songs nothing may be playing
    // while notes are still to come. The limit of 2000 steps turns a stuck play list into a failed
    // test instead of a hang.
    for (int i = 0; i < 2000 && (g_bPlaying || CapturedNoteOns().size() < 3); i++) {
        SEQADVANCECLOCK(10);
        TransportIdle();
    }
    std::vector<int> keys = CapturedNoteOns();
    // The keys are joined into text so that a wrong count shows which songs did play.
    std::string sKeys;
    for (int k : keys) sKeys += std::to_string(k) + " ";
    ASSERT_EQ(3u, keys.size()) << sKeys;
    for (int i = 0; i < 3; i++) EXPECT_EQ(s_aKeys[i], keys[i]);
    EXPECT_FALSE(g_bPlaying);
    // the third song waited its two seconds, though the counter wrapped
    EXPECT_GE(s_nTickCalls, 8);
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Wait 2 seconds"), captions.end());
    // the end: no status, the last song's row selected, nothing to undo
    EXPECT_EQ(3, GetPlayListPlaying());
    EXPECT_EQ(3, GetPlayListNext());
    EXPECT_EQ(2, (int)SendDlgItemMessage(hwnd, PL_LIST, LB_GETCURSEL, 0, 0));
    EXPECT_NE(std::string::npos, std::string(GetSongDisplayName(FALSE)).find("song 2.mid"));
    SEQSETCAPTURE(FALSE);
    SEQUSEVIRTUALCLOCK(FALSE);
}

// On is left unchecked, so the events must return 0 although the list has a song. Its file does
// not exist, and no driver is there to answer a message.
TEST_F(PlayList, WithOnOffThePlayListTakesNoPart)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    ASSERT_TRUE(AddPlayListEntry(0, TRUE, hwnd, NULL, "c:\\nowhere.mid"));
    EXPECT_EQ(0, PlayListTransportEvent(0));
    EXPECT_EQ(0, PlayListTransportEvent(3));
}

} // namespace

namespace {

// Makes a driver action that fills in the delay dialog and confirms it. The seconds are typed
// after the radio button is clicked, and a null pszSeconds leaves the field alone. OK is posted,
// not sent, so the dialog is still open when the action returns and the caller can look at its
// controls.
CModalDriver::Action ChooseDelay(int idRadio, const char* pszSeconds)
{
    return [=](HWND hDlg, const SeenDialog&) {
        SendDlgItemMessage(hDlg, idRadio, BM_CLICK, 0, 0);
        if (pszSeconds) SetDlgItemText(hDlg, 2323, pszSeconds);
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    };
}

// Opens the dialog through the view's button once per case on the same song, so each result
// replaces the one before.
TEST_F(PlayList, DelayDialogSetsTheWait)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    ASSERT_TRUE(AddPlayListEntry(0, TRUE, hwnd, NULL, "c:\\a.mid"));
    SendDlgItemMessage(hwnd, PL_LIST, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL sends no notification, so the view is told of the new selection by hand; its
    // Delay button is checked next.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(PL_LIST, LBN_SELCHANGE), 0);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, PL_DELAY)));
    // Button 900 stands for no wait and stores 0, 901 stores -1, and 902 stores the typed seconds.
    // The 32767 row must stay last, as the check after the loop expects that value.
    static const struct { int idRadio; const char* pszSeconds; int nDelay; BOOL bSecondsEnabled; } s_aCases[] = {
        { 902, "7", 7, TRUE }, { 901, NULL, -1, FALSE }, { 900, NULL, 0, FALSE }, { 902, "32767", 32767, TRUE },
    };
    for (auto& c : s_aCases) {
        // Neither TRUE nor FALSE, so a dialog that never opened cannot pass for a disabled field.
        BOOL bEnabled = -1;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog& d) {
            ChooseDelay(c.idRadio, c.pszSeconds)(hDlg, d);
            bEnabled = IsWindowEnabled(GetDlgItem(hDlg, 2323));
        } });
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(PL_DELAY, 0), (LPARAM)GetDlgItem(hwnd, PL_DELAY));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_EQ("Delay", driver.seen[0].sCaption);
        EXPECT_EQ(c.bSecondsEnabled, bEnabled) << c.idRadio;
        EXPECT_EQ(c.nDelay, GetPlayList()[0].nDelay) << c.idRadio;
    }
    // seconds out of range: the field's message, the dialog stays, Cancel keeps the delay
    CModalDriver driver({ ChooseDelay(902, "0"), [](HWND hBox, const SeenDialog&) {
        PostMessage(hBox, WM_COMMAND, IDOK, 0);
        PostMessage(GetWindow(hBox, GW_OWNER), WM_COMMAND, IDCANCEL, 0);
    } });
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(PL_DELAY, 0), (LPARAM)GetDlgItem(hwnd, PL_DELAY));
    EXPECT_EQ(2u, driver.seen.size());
    // Both windows must have closed through their buttons and not through the driver's time limit.
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(32767, GetPlayList()[0].nDelay);
}

} // namespace

namespace {

// Drives the list box with plain mouse messages and reads the order back as a string of one-letter
// paths.
TEST_F(PlayList, DraggingARowMovesOrCopiesIt)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    HWND hwndList = GetDlgItem(hwnd, PL_LIST);
    // The dragged row goes in front of the row it is dropped on: dragging a onto d gives bcad.
    // With Ctrl the source stays as well, so b onto a gives babcd, five songs.
    static const struct { int nSource, nTarget; BOOL bCtrl; const char* pszWant; } s_aCases[] = {
        { 1, 2, FALSE, "abcd" },        // onto the next row: nothing moves
        { 1, 1, FALSE, "abcd" },
        { 1, 0, FALSE, "bacd" },
        { 1, 0, TRUE, "babcd" },
        { 0, 3, FALSE, "bcad" },
        { 2, 4, FALSE, "abdc" },        // onto the End row: to the bottom
        { 3, 0, TRUE, "dabcd" },
    };
    for (auto& c : s_aCases) {
        ClearPlayList(hwnd);
        for (const char* psz : { "a", "b", "c", "d" }) ASSERT_TRUE(AddPlayListEntry(0, TRUE, hwnd, NULL, psz));
        int cy = (int)SendMessage(hwndList, LB_GETITEMHEIGHT, 0, 0);
        WPARAM wKeys = MK_LBUTTON | (c.bCtrl ? MK_CONTROL : 0);
        // Aims at the middle of a row, counted from the top of an unscrolled list. With rows 16
        // high, row 3 is hit at 56.
        SendMessage(hwndList, WM_LBUTTONDOWN, wKeys, MAKELPARAM(20, c.nSource * cy + cy / 2));
        SendMessage(hwndList, WM_MOUSEMOVE, wKeys, MAKELPARAM(20, c.nTarget * cy + cy / 2));
        // The left button flag is gone here because the button is already up, while Ctrl is still
        // reported for a copy.
        SendMessage(hwndList, WM_LBUTTONUP, c.bCtrl ? MK_CONTROL : 0, MAKELPARAM(20, c.nTarget * cy + cy / 2));
        CTestFrame::Pump();
        std::string s;
        for (const PlayListEntry& e : GetPlayList()) s += e.sPath;
        EXPECT_EQ(c.pszWant, s) << c.nSource << " onto " << c.nTarget << (c.bCtrl ? " copied" : "");
        EXPECT_EQ((int)s.size() + 1, Rows());
    }
}

} // namespace

namespace {

// a next song that is no song (a bundle, say) is refused with a message; the
// play list ends after the song that plays
TEST_F(PlayList, ANextSongThatIsNoSongEndsThePlayList)
{
    SEQUSEVIRTUALCLOCK(TRUE);
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    std::string song = WriteSong(m_dir + "first.mid", 60), other = m_dir + "bundle.bun";
    WriteText(other, "this is no song file");
    ASSERT_TRUE(AddPlayListEntry(0, TRUE, hwnd, NULL, song.c_str()));
    ASSERT_TRUE(AddPlayListEntry(0, TRUE, hwnd, NULL, other.c_str()));
    CheckDlgButton(hwnd, PL_ON, BST_CHECKED);
    SendDlgItemMessage(hwnd, PL_LIST, LB_SETCURSEL, 0, 0);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        // Starting succeeds, since the first song is good. The message comes already during this
        // call, because the next song is loaded ahead.
        ASSERT_TRUE(PlayFromNow());
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_EQ("Cannot load file.", driver.seen[0].AllText());
    }
    // The refusal switches the play list off but leaves the bad entry in it, without a loaded
    // song.
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(hwnd, PL_ON));
    EXPECT_FALSE(GetPlayList()[1].pSeq);
    EXPECT_EQ(2u, GetPlayList().size());
    // The first song is still playing, so it is stopped before the clock is switched back.
    StopTransport();
    SEQUSEVIRTUALCLOCK(FALSE);
}

// a bundle in the list: its song with its audio is loaded into a fresh song and plays
TEST_F(PlayList, ABundlePlaysWithItsAudio)
{
    std::string engineDir = m_dir + "engine";
    ASSERT_TRUE(CreateDirectory(engineDir.c_str(), NULL));
    ASSERT_TRUE(AUDSETWAVEFILEDIR(engineDir.c_str()));
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    std::vector<short> samples;
    // A ramp from -9000 to 16863 that fits a short. No two samples are equal, so a shifted or lost
    // one shows in the comparison at the end.
    for (int i = 0; i < 700; i++) samples.push_back((short)(i * 37 - 9000));
    std::string bundle = m_dir + "with audio.bun";
    {
        // a song of one note (key 71) and a track of audio, saved as a bundle
        CSEQ* pSeq = CSEQ::CREATE();
        ASSERT_TRUE(pSeq);
        CTRACK* pMidi = CTRACK::CREATE(pSeq, 0);
        CSTREAM* pClip = CSTREAM::CREATE(pMidi, 1, FALSE, TRUE);
        CEVENT note(EVK_NOTE);
        note.SETKEY(71);
        note.SETVELOCITY(90);
        note.SETDURATION(240);
        ASSERT_TRUE(pClip->APPEND(note));
        CTRACK* pAudio = CTRACK::CREATE(pSeq, 1);
        pAudio->SETPORT(-1);
        CSTREAM* pAudioClip = CSTREAM::CREATE(pAudio, 1, FALSE, TRUE);
        std::string wave;
        // Writes the low byte first, as RIFF files want it: 1436 becomes 9C 05 00 00.
        auto u32 = [](DWORD d) { return std::string{ (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; };
        auto u16 = [](WORD w) { return std::string{ (char)w, (char)(w >> 8) }; };
        // The wave takes the engine's own rate, so the samples can be expected back unchanged.
        DWORD dwRate = (DWORD)CAUDTRANSPORT::GETSAMPLERATE();
        for (short v : samples) wave += u16((WORD)v);
        // The right side is built before the assignment, so both sizes are those of the bare
        // samples. The 36 counts the header bytes after the RIFF size field: with 1400 bytes of
        // samples that field is 1436. The format is PCM, one channel, 16 bits.
        wave = "RIFF" + u32(36 + (DWORD)wave.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(dwRate) +
               u32(dwRate * 2) + u16(2) + u16(16) + "data" + u32((DWORD)wave.size()) + wave;
        WriteText(m_dir + "take.wav", wave);
        CAUDEVENT* pAud = CAUDEVENT::CREATE();
        ASSERT_TRUE(pAud->IMPORTRIFFWAVE((m_dir + "take.wav").c_str(), NULL, 0));
        ASSERT_TRUE(pAudioClip->APPEND(CEVENT(pAud)));
        g_nChanges = 0;                                 // no question about the current song
        ASSERT_EQ(1, SaveBundle(pSeq, bundle.c_str()));
        // The song that was saved is gone before playing starts, so the one played comes from the
        // bundle file.
        CSEQ::DESTROY(pSeq);
    }
    SEQUSEVIRTUALCLOCK(TRUE);
    SEQSETCAPTURE(TRUE);
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    // The bundle is put second so that it is loaded ahead while another song plays, not opened as
    // the first.
    ASSERT_TRUE(AddPlayListEntry(0, TRUE, hwnd, NULL, WriteSong(m_dir + "opener.mid", 60).c_str()));
    ASSERT_TRUE(AddPlayListEntry(0, TRUE, hwnd, NULL, bundle.c_str()));
    CheckDlgButton(hwnd, PL_ON, BST_CHECKED);
    SendDlgItemMessage(hwnd, PL_LIST, LB_SETCURSEL, 0, 0);
    {
        // No dialog is expected. The driver presses OK on one all the same, so that it is reported
        // below with its controls and does not block the test.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        ASSERT_TRUE(PlayFromNow());
        for (const SeenDialog& d : driver.seen) {
            std::string t;
            for (const SeenControl& c : d.controls) t += c.sClass + "=" + c.sText + "; ";
            ADD_FAILURE() << d.sCaption << ": " << t;
        }
        ASSERT_TRUE(GetPlayList()[1].pSeq);            // the bundle, preloaded
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(hwnd, PL_ON));
        for (int i = 0; i < 2000 && (g_bPlaying || CapturedNoteOns().size() < 2); i++) {
            SEQADVANCECLOCK(10);
            TransportIdle();
        }
        for (const SeenDialog& d : driver.seen) ADD_FAILURE() << d.sCaption << ": " << d.AllText();
    }
    EXPECT_EQ(std::vector<int>({ 60, 71 }), CapturedNoteOns());
    EXPECT_NE(std::string::npos, std::string(GetSongDisplayName(FALSE)).find("with audio.bun"));
    // the bundle's song is the current one, with its audio
    CTRACK* pTrack = nullptr;
    ASSERT_TRUE(g_pSeq->m_tracks.LOOKUP(1, &pTrack) && pTrack);
    ASSERT_EQ(1, pTrack->m_streams.GETCOUNT());
    ASSERT_EQ(1, pTrack->m_streams[0]->GETCOUNT());
    CAUDEVENT* pAud = pTrack->m_streams[0]->GETAT(0).GETAUDEVENT();
    ASSERT_TRUE(pAud);
    // The duration of an audio event is counted in samples here, so it must be the 700 that went
    // in.
    std::vector<short> loaded((size_t)pAud->GETDURATION());
    ASSERT_EQ(samples.size(), loaded.size());
    ASSERT_TRUE(pAud->GETWAVEDATA(0, (LONG)loaded.size(), loaded.data()));
    EXPECT_EQ(samples, loaded);
    StopTransport();
    SEQSETCAPTURE(FALSE);
    SEQUSEVIRTUALCLOCK(FALSE);
    // the song goes before the engine's folder does
    ResetSong();
    // The hooks are removed after the song is reset and before the wave folder is withdrawn, so a
    // song with audio does not outlive either.
    SEQSETAUDIOHOOKS(NULL);
    AUDSETWAVEFILEDIR(NULL);
}

} // namespace

namespace {

// a song opened while the view is active and On is set joins the list; one the
// list opens itself, or an untitled one, does not
TEST_F(PlayList, SongsOpenedWhileActiveAreAdded)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    std::string song = WriteSong(m_dir + "Opened Song.mid", 62);
    // The active view is a global that the test sets directly, so the old value is kept and put
    // back at the end.
    HWND hwndActiveBefore = g_hwndActiveView;
    g_hwndActiveView = hwnd;
    NotifyViews(NULL, HINT_SONGOPENED, 0);              // On is off
    EXPECT_TRUE(GetPlayList().empty());
    CheckDlgButton(hwnd, PL_ON, BST_CHECKED);
    // An empty path makes the current song an untitled one, and there would be no file to list.
    g_szSongPath[0] = 0;
    NotifyViews(NULL, HINT_SONGOPENED, 0);              // untitled
    EXPECT_TRUE(GetPlayList().empty());
    {
        CModalDriver driver({ CModalDriver::Press(IDNO) });
        ASSERT_TRUE(OpenSong(song.c_str()));
    }
    // Set again so that the double click below happens with the view active and On set; otherwise
    // the song would stay out of the list for the wrong reason.
    g_hwndActiveView = hwnd;
    ASSERT_EQ(1u, GetPlayList().size());
    // The stored path is in lower case although the file was made with capitals.
    EXPECT_NE(std::string::npos, GetPlayList()[0].sPath.find("opened song.mid"));
    // opened from the list: not added again
    SendDlgItemMessage(hwnd, PL_LIST, LB_SETCURSEL, 0, 0);
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(PL_LIST, LBN_DBLCLK), 0);
    EXPECT_EQ(1u, GetPlayList().size());
    EXPECT_EQ(0, GetPlayListPlaying());
    g_hwndActiveView = hwndActiveBefore;
}

} // namespace
