// The built program as a user runs it: started from a folder of its own with
// its own INI file, on the first start with either answer, and with a song
// opened from the command line, every view of the View menu chosen and read
// back through its window.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "support/childprogram.h"
#include "support/screenshot.h"
#include "support/modaldriver.h"
#include "resource.h"
#include "shell/dialogs/colors.h"

namespace {

const DWORD START_MS = 60000;       // a cold start under Wine on a busy machine, and the first start's search (up to 15 s)
const DWORD VIEW_MS = 10000;
const DWORD EXIT_MS = 15000;

const char s_szBaseIni[] = "[WinMolv]\r\nCopied 3.0 Configuration=1\r\n";

// the built program's own resources: its texts and its menu, as it shows them
HMODULE ProgramResources()
{
    static HMODULE s_hmod;
    if (!s_hmod) {
        std::string folder = MakeProgramFolder("resources", s_szBaseIni);
        s_hmod = LoadLibraryExA((folder + "WINMOLV.EXE").c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    }
    return s_hmod;
}

std::string LoadText(UINT id)
{
    char sz[512] = "";
    LoadStringA(ProgramResources(), id, sz, sizeof sz);
    EXPECT_TRUE(sz[0]) << "string " << id;
    return sz;
}

std::string ClassOf(HWND hwnd)
{
    char sz[64] = "";
    GetClassNameA(hwnd, sz, sizeof sz);
    return sz;
}

// the window's own text, asked of its process (an edit control keeps its text itself)
std::string TextOf(HWND hwnd)
{
    char sz[4096] = "";
    DWORD_PTR dwLen = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof sz, (LPARAM)sz, SMTO_ABORTIFHUNG, 5000, &dwLen))
        return "<no answer>";
    return std::string(sz, dwLen < sizeof sz ? dwLen : 0);
}

// ---------------------------------------------------------------------------
// The song: a Standard MIDI File, written byte by byte

void PutVarLen(std::vector<unsigned char>& v, unsigned n)
{
    unsigned char ab[4];
    int i = 0;
    ab[i++] = n & 0x7F;
    while (n >>= 7) ab[i++] = (unsigned char)(0x80 | (n & 0x7F));
    while (i) v.push_back(ab[--i]);
}

void PutMeta(std::vector<unsigned char>& v, unsigned nDelta, int nType, const std::string& s)
{
    PutVarLen(v, nDelta);
    v.push_back(0xFF);
    v.push_back((unsigned char)nType);
    PutVarLen(v, (unsigned)s.size());
    v.insert(v.end(), s.begin(), s.end());
}

void PutTrack(std::vector<unsigned char>& file, const std::vector<unsigned char>& events)
{
    std::vector<unsigned char> t = events;
    t.insert(t.end(), { 0, 0xFF, 0x2F, 0 });
    file.insert(file.end(), { 'M', 'T', 'r', 'k' });
    for (int sh = 24; sh >= 0; sh -= 8) file.push_back((unsigned char)(t.size() >> sh));
    file.insert(file.end(), t.begin(), t.end());
}

struct SongNote { int nKey; const char* pszLyric; int nModulation; };

// what the song holds, which the views must show
const char s_szTrackName[] = "Sonvale Melody";
const char s_szMarker[] = "Opening";
// in the keys a new Piano roll shows
// in the keys a new Piano roll shows, each with a value of the controller a
// new Controllers view shows (modulation)
const SongNote s_aNotes[] = { { 67, "Hel-", 40 }, { 72, "lo", 60 }, { 76, "world", 80 }, { 79, "again", 100 } };

std::string WriteSong(const std::string& path)
{
    std::vector<unsigned char> file = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0 };
    std::vector<unsigned char> tempo;
    PutVarLen(tempo, 0);
    tempo.insert(tempo.end(), { 0xFF, 0x51, 3, 0x07, 0xA1, 0x20 });     // 120 beats a minute
    PutVarLen(tempo, 0);
    tempo.insert(tempo.end(), { 0xFF, 0x59, 2, 2, 0 });                 // D major
    PutMeta(tempo, 0, 0x06, s_szMarker);
    PutTrack(file, tempo);
    std::vector<unsigned char> melody;
    PutMeta(melody, 0, 0x03, s_szTrackName);
    PutVarLen(melody, 0);
    melody.insert(melody.end(), { 0xB0, 7, 100 });                      // a volume controller
    for (const SongNote& n : s_aNotes) {
        PutMeta(melody, 0, 0x05, n.pszLyric);
        PutVarLen(melody, 0);
        melody.insert(melody.end(), { 0x90, (unsigned char)n.nKey, 96 });
        PutVarLen(melody, 0);
        melody.insert(melody.end(), { 0xB0, 1, (unsigned char)n.nModulation });
        PutVarLen(melody, 480);
        melody.insert(melody.end(), { 0x80, (unsigned char)n.nKey, 0 });
    }
    PutTrack(file, melody);
    FILE* pf = fopen(path.c_str(), "wb");
    if (!pf) return "";
    fwrite(file.data(), 1, file.size(), pf);
    fclose(pf);
    return path;
}

// ---------------------------------------------------------------------------

// the MDI children of the frame's client of one class
std::vector<HWND> ViewsOf(HWND hwndFrame, const std::string& cls)
{
    std::vector<HWND> v;
    HWND hwndClient = FindWindowExA(hwndFrame, NULL, "MDICLIENT", NULL);
    for (HWND h = hwndClient ? GetWindow(hwndClient, GW_CHILD) : NULL; h; h = GetWindow(h, GW_HWNDNEXT))
        if (ClassOf(h) == cls) v.push_back(h);
    return v;
}

template <typename F> bool WaitUntil(F f, DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    while (!f()) {
        if (GetTickCount() - dwStart >= dwMs) return false;
        Sleep(50);
    }
    return true;
}

void ExitProgram(CChildProgram& child, HWND hwndFrame)
{
    ASSERT_TRUE(child.WaitUntilReady(hwndFrame, START_MS));
    PostMessageA(hwndFrame, WM_COMMAND, IDM_FILE_EXIT, 0);
    ASSERT_TRUE(child.WaitForExit(EXIT_MS));
    EXPECT_EQ(child.ExitCode(), 0u);
}

// ---------------------------------------------------------------------------
// The first start: no INI file beside the program

TEST(Program, FirstStartReachesTheFrameWithEitherAnswer)
{
    static const struct { const char* pszName; int idAnswer; } s_aCases[] = {
        { "firstok", IDOK },            // the search runs, then the frame
        { "firstcancel", IDCANCEL },    // no search
    };
    const std::string question = LoadText(IDS_FIRST_RUN_SEARCH);
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        std::string folder = MakeProgramFolder(c.pszName, "");
        ASSERT_TRUE(DeleteFileA((folder + "WINMOLV.INI").c_str()));
        CChildProgram child;
        child.AnswerWith(question, c.idAnswer);
        // another program's INI file found on the disk is not taken over
        child.AnswerWith(LoadText(IDS_FIRST_RUN_CONFIRM).substr(0, 30), IDCANCEL);
        ASSERT_TRUE(child.Start(folder, ""));
        HWND hwnd = child.WaitForFrame(START_MS);
        if (!hwnd) SaveScreenshot(std::string("nofirstframe-") + c.pszName);
        ASSERT_TRUE(hwnd != NULL) << "boxes: " << child.boxes.size()
                                  << (child.boxes.empty() ? "" : " last: " + child.boxes.back());
        ASSERT_TRUE(child.WaitUntilReady(hwnd, START_MS));
        ASSERT_FALSE(child.boxes.empty());
        EXPECT_EQ(child.boxes[0], question);
        if (c.idAnswer == IDCANCEL) {
            EXPECT_EQ(child.boxes.size(), 1u) << child.boxes.back();
        } else {
            // the search ran and told its outcome: nothing found, or another
            // program's settings offered (and declined)
            ASSERT_GE(child.boxes.size(), 2u);
            const std::string& last = child.boxes.back();
            EXPECT_TRUE(last == LoadText(IDS_FIRST_RUN_NONE)
                        || last.rfind(LoadText(IDS_FIRST_RUN_CONFIRM).substr(0, 30), 0) == 0) << last;
        }
        for (const std::string& box : child.boxes)
            EXPECT_NE(box, LoadText(IDS_OUT_OF_MEMORY));
        ExitProgram(child, hwnd);
        // asked once: the next start goes straight to the frame
        char sz[16];
        GetPrivateProfileStringA("WinMolv", "Copied 3.0 Configuration", "", sz, sizeof sz,
                                 (folder + "WINMOLV.INI").c_str());
        EXPECT_STREQ(sz, "1");
    }
}

// ---------------------------------------------------------------------------
// The views of the View menu, each chosen by its command with a song open

struct ViewCase {
    int idm;                    // the View menu's command
    const char* pszClass;       // the MDI window it opens
    bool bOfTrack;              // its title names the track: a view of the song's maps does not
    // the song as the view shows it, read back through its window; empty when fine
    std::string (*pfnShows)(HWND hwndView);
};

std::string ChildOfClass(HWND hwndView, const char* pszClass)
{
    return FindWindowExA(hwndView, NULL, pszClass, NULL) ? "" : std::string("no ") + pszClass + " pane";
}

// the pixels of colour cr in the window's client area as the screen shows it
int CountPixels(HWND hwnd, COLORREF cr)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT pt = { 0, 0 };
    ClientToScreen(hwnd, &pt);
    int cx = rc.right, cy = rc.bottom;
    if (cx <= 0 || cy <= 0) return 0;
    HDC hdcScreen = GetDC(NULL);
    BITMAPINFOHEADER bih = { sizeof bih, cx, -cy, 1, 32, BI_RGB };
    void* pBits = NULL;
    HBITMAP hbm = CreateDIBSection(hdcScreen, (BITMAPINFO*)&bih, DIB_RGB_COLORS, &pBits, NULL, 0);
    HDC hdcMem = CreateCompatibleDC(hdcScreen);
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    BitBlt(hdcMem, 0, 0, cx, cy, hdcScreen, pt.x, pt.y, SRCCOPY);
    GdiFlush();
    int n = 0;
    const DWORD* pdw = (const DWORD*)pBits;
    DWORD dwWant = (DWORD)GetRValue(cr) << 16 | (DWORD)GetGValue(cr) << 8 | GetBValue(cr);
    for (int i = 0; pdw && i < cx * cy; i++)
        if ((pdw[i] & 0xFFFFFF) == dwWant) n++;
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    DeleteObject(hbm);
    ReleaseDC(NULL, hdcScreen);
    return n;
}

COLORREF BrushColour(HBRUSH hbr)
{
    LOGBRUSH lb = {};
    GetObject(hbr, sizeof lb, &lb);
    return lb.lbColor;
}

// the notes drawn as bars in the clips' colours (the default colours: the
// program's INI file names none)
std::string PianoRollShows(HWND hwnd)
{
    std::string s = ChildOfClass(hwnd, "NV.2") + ChildOfClass(hwnd, "NV.4");
    HWND hwndNotes = FindWindowExA(hwnd, NULL, "NV.2", NULL);
    if (!hwndNotes) return s;
    int n = 0;
    WaitUntil([&] {
        n = CountPixels(hwndNotes, BrushColour(GetActiveClipsBrush()))
          + CountPixels(hwndNotes, BrushColour(GetInactiveClipsBrush()));
        return n >= 4 * 20;
    }, VIEW_MS);
    if (n < 4 * 20) s += "notes pane shows no notes (" + std::to_string(n) + " pixels of the notes' colours)";
    return s;
}

COLORREF PenColour(HPEN hpen)
{
    LOGPEN lp = {};
    GetObject(hpen, sizeof lp, &lp);
    return lp.lopnColor;
}

// the modulation values drawn as bars in the clips' colours
std::string ControllersShows(HWND hwnd)
{
    HWND hwndGraph = FindWindowExA(hwnd, NULL, "CV.2", NULL);
    if (!hwndGraph) return "no CV.2 pane";
    int n = 0;
    WaitUntil([&] {
        n = CountPixels(hwndGraph, PenColour(GetActiveClipsPen()))
          + CountPixels(hwndGraph, PenColour(GetInactiveClipsPen()));
        return n >= 4 * 20;
    }, VIEW_MS);
    return n >= 4 * 20 ? "" : "graph shows no values (" + std::to_string(n) + " pixels of the clips' colours)";
}

// a row for each of the song's events, its text in the colour of its kind:
// notes, the controller, the lyrics
std::string EventListShows(HWND hwnd)
{
    static const struct { int nRole; const char* pszKind; } s_aKinds[] = {
        { CR_EVNOTE, "note" }, { CR_EVCONTROL, "controller" }, { CR_EVSPECIAL, "lyric" },
    };
    std::string s;
    for (const auto& k : s_aKinds) {
        int n = 0;
        WaitUntil([&] { return (n = CountPixels(hwnd, GetRoleColor(k.nRole))) >= 20; }, VIEW_MS);
        if (n < 20) s += std::string("no ") + k.pszKind + " rows; ";
    }
    return s;
}

// the lyrics of the track's notes, in order, in the view's text
std::string LyricsShows(HWND hwnd)
{
    HWND hwndEdit = FindWindowExA(hwnd, NULL, "Edit", NULL);
    if (!hwndEdit) return "no text";
    std::string text = TextOf(hwndEdit);
    size_t at = 0;
    for (const SongNote& n : s_aNotes) {
        std::string word = n.pszLyric;
        if (word.back() == '-') word.pop_back();
        at = text.find(word, at);
        if (at == std::string::npos) return "\"" + word + "\" missing in \"" + text + "\"";
    }
    return "";
}

// the Audio Meters view: its Test button and the audio disk's free space
std::string AudioMetersShows(HWND hwndView)
{
    char sz[128] = "";
    GetDlgItemTextA(hwndView, 127, sz, sizeof sz);
    if (std::string(sz) != "&Test") return std::string("the Test button reads ") + sz;
    GetDlgItemTextA(hwndView, 129, sz, sizeof sz);
    if (std::string(sz).rfind("Available Disk Space: ", 0) != 0) return std::string("the disk text reads ") + sz;
    return "";
}

// Now in large red digits on black
std::string BigTimeShows(HWND hwnd)
{
    int n = 0;
    WaitUntil([&] { return (n = CountPixels(hwnd, RGB(255, 0, 0))) >= 100; }, VIEW_MS);
    return n >= 100 ? "" : "no red digits (" + std::to_string(n) + " red pixels)";
}

// a row for each of the 256 banks, and the ten buttons
std::string SysxShows(HWND hwnd)
{
    HWND hwndList = GetDlgItem(hwnd, 0);
    int nRows = hwndList ? (int)SendMessageA(hwndList, LB_GETCOUNT, 0, 0) : -1;
    int nButtons = 0;
    for (HWND h = FindWindowExA(hwnd, NULL, "Button", NULL); h; h = FindWindowExA(hwnd, h, "Button", NULL))
        nButtons++;
    if (nRows != 256 || nButtons != 10)
        return std::to_string(nRows) + " bank rows, " + std::to_string(nButtons) + " buttons";
    return "";
}

// the End row, the only row of a new list
std::string PlayListShows(HWND hwnd)
{
    HWND hwndList = GetDlgItem(hwnd, 10);
    int nRows = hwndList ? (int)SendMessageA(hwndList, LB_GETCOUNT, 0, 0) : -1;
    return nRows == 1 ? "" : std::to_string(nRows) + " rows";
}

// its Record and Update boxes, and the pointers of its 64 knobs (the song's
// track has no channel of its own, so they are drawn inactive)
std::string FadersShows(HWND hwnd)
{
    HWND hwndUpdate = FindWindowExA(hwnd, NULL, "Button", "&Update");
    if (!FindWindowExA(hwnd, NULL, "Button", "Re&cord") || !hwndUpdate) return "no Record and Update boxes";
    if (SendMessageA(hwndUpdate, BM_GETCHECK, 0, 0) != BST_CHECKED) return "Update is off";
    int n = 0;
    WaitUntil([&] { n = CountPixels(hwnd, RGB(255, 128, 255)); return n >= 20 * 8; }, VIEW_MS);
    return n >= 20 * 8 ? "" : "no knobs drawn (" + std::to_string(n) + " pixels of their pointers)";
}

// its three panes, and the row of the song's track numbered in the track pane
std::string AudioShows(HWND hwnd)
{
    std::string s = ChildOfClass(hwnd, "AV.2") + ChildOfClass(hwnd, "AV.3") + ChildOfClass(hwnd, "AV.4");
    HWND hwndTracks = FindWindowExA(hwnd, NULL, "AV.4", NULL);
    if (!hwndTracks) return s;
    int n = 0;
    WaitUntil([&] { return (n = CountPixels(hwndTracks, GetRoleColor(CR_WINDOWTEXT))) >= 5; }, VIEW_MS);
    if (n < 5) s += "track pane shows no track number";
    return s;
}

// the song's one meter/key change, 4/4 in D major, as its row
std::string MeterKeyShows(HWND hwnd)
{
    HWND hwndList = FindWindowExA(hwnd, NULL, "ListBox", NULL);
    if (!hwndList) return "no list";
    if (SendMessageA(hwndList, LB_GETCOUNT, 0, 0) != 1) return "not one row";
    // across processes the text comes back in wide characters
    wchar_t wsz[128] = L"";
    SendMessageW(hwndList, LB_GETTEXT, 0, (LPARAM)wsz);
    std::string row;
    for (const wchar_t* p = wsz; *p; p++) row += (char)*p;
    return row == "    1\t 4/ 4\t2 Sharps (D)" ? "" : "row \"" + row + "\"";
}

// the song's one marker as the list's one row
std::string MarkersShows(HWND hwnd)
{
    HWND hwndList = FindWindowExA(hwnd, NULL, "ListBox", NULL);
    if (!hwndList) return "no list";
    LRESULT n = SendMessageA(hwndList, LB_GETCOUNT, 0, 0);
    return n == 1 ? "" : std::to_string(n) + " rows for one marker";
}

// the tempo drawn as a curve in its colour
std::string TempoShows(HWND hwnd)
{
    HWND hwndGraph = FindWindowExA(hwnd, NULL, "TEMPO.2", NULL);
    if (!hwndGraph) return "no TEMPO.2 pane";
    int n = 0;
    WaitUntil([&] { return (n = CountPixels(hwndGraph, GetRoleColor(4))) >= 100; }, VIEW_MS);
    return n >= 100 ? "" : "no curve (" + std::to_string(n) + " pixels of its colour)";
}

// the staff lines and the notes drawn in black
std::string StaffShows(HWND hwnd)
{
    HWND hwndPane = FindWindowExA(hwnd, NULL, "SV.2", NULL);
    if (!hwndPane) return "no SV.2 pane";
    int n = 0;
    WaitUntil([&] { return (n = CountPixels(hwndPane, RGB(0, 0, 0))) >= 500; }, VIEW_MS);
    return n >= 500 ? "" : "no staff drawn (" + std::to_string(n) + " black pixels)";
}

// Every view of the View menu. A view that lands joins with one row.
const ViewCase s_aViews[] = {
    { IDM_VIEW_EVENTLIST, "EV.1", true, EventListShows },
    { IDM_VIEW_PIANOROLL, "NV.1", true, PianoRollShows },
    { IDM_VIEW_CONTROLLERS, "CV.1", true, ControllersShows },
    { IDM_VIEW_LYRICS, "LV.1", true, LyricsShows },
    { IDM_VIEW_TEMPO, "TEMPO.1", false, TempoShows },
    { IDM_VIEW_METERKEY, "METER.1", false, MeterKeyShows },
    { IDM_VIEW_MARKERS, "MV.1", false, MarkersShows },
    { IDM_VIEW_AUDIO, "AV.1", true, AudioShows },
    { IDM_VIEW_STAFF, "SV.1", true, StaffShows },
    { IDM_VIEW_FADERS, "FV.1", false, FadersShows },
    { IDM_VIEW_BIGTIME, "BIGDIG.1", false, BigTimeShows },
    { IDM_VIEW_SYSX, "SYSX.1", false, SysxShows },
    { IDM_VIEW_PLAYLIST, "PL.1", false, PlayListShows },
    { IDM_VIEW_AUDIOMETERS, "AM.1", false, AudioMetersShows },
};

// the menu item's text as a caption shows it: no '&', nothing from the tab on
std::string MenuName(int idm)
{
    static HMENU s_hMenu = LoadMenuA(ProgramResources(), IDR_FRAME_MENU);
    char sz[128] = "";
    GetMenuStringA(s_hMenu, (UINT)idm, sz, sizeof sz, MF_BYCOMMAND);
    std::string s;
    for (const char* p = sz; *p && *p != '\t'; p++)
        if (*p != '&') s += *p;
    return s;
}

TEST(Program, EveryViewOfTheViewMenuShowsTheSong)
{
    // the colours the program draws with, from the same defaults
    EnsureShellTestSetup();
    LoadColorAssignments();
    std::string folder = MakeProgramFolder("views", s_szBaseIni);
    std::string song = WriteSong(folder + "SONG.MID");
    ASSERT_FALSE(song.empty());
    CChildProgram child;
    ASSERT_TRUE(child.Start(folder, "\"" + song + "\""));
    HWND hwndFrame = child.WaitForFrame(START_MS);
    ASSERT_TRUE(hwndFrame != NULL);
    ASSERT_TRUE(child.WaitUntilReady(hwndFrame, START_MS));
    EXPECT_TRUE(child.boxes.empty()) << child.boxes[0];
    // the song is open: its name is in the frame's title, the Track view is there
    char szTitle[256] = "";
    GetWindowTextA(hwndFrame, szTitle, sizeof szTitle);
    EXPECT_NE(std::string(szTitle).find("SONG.MID"), std::string::npos) << szTitle;
    ASSERT_EQ(ViewsOf(hwndFrame, "TV.1").size(), 1u);

    for (const ViewCase& v : s_aViews) {
        std::string name = MenuName(v.idm);
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        PostMessageA(hwndFrame, WM_COMMAND, MAKEWPARAM(v.idm, 0), 0);
        HWND hwndView = NULL;
        bool bOpened = WaitUntil([&] {
            child.AnswerBoxes();
            std::vector<HWND> a = ViewsOf(hwndFrame, v.pszClass);
            hwndView = a.empty() ? NULL : a[0];
            return hwndView && IsWindowVisible(hwndView);
        }, VIEW_MS);
        if (!bOpened) SaveScreenshot("noview-" + name);
        ASSERT_TRUE(bOpened) << "no " << v.pszClass << " window";
        ASSERT_TRUE(child.WaitUntilReady(hwndFrame, VIEW_MS));
        EXPECT_TRUE(child.boxes.empty()) << child.boxes[0];
        // its title names the view and the song's track; a view of the whole
        // song may add more after its name (the Play List its file)
        std::string want = v.bOfTrack ? name + " - Track 1: " + s_szTrackName : name;
        std::string title = TextOf(hwndView);
        EXPECT_EQ(v.bOfTrack ? title : title.substr(0, want.size()), want);
        EXPECT_EQ(v.pfnShows(hwndView), "");
        SaveScreenshot("view-" + name, hwndView);
    }
    SaveScreenshot("views");
    ExitProgram(child, hwndFrame);
}

} // namespace
