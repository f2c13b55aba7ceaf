// MIDI Ports, Assign Instruments, Define Instruments, Define Names and the
// import picker on a real frame with test views, over stand-in MIDI devices:
// what the engine holds afterwards, the files written, the hints the views get,
// and the reports of failed opens and writes.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "support/tempdirs.h"
#include "support/testviews.h"
#include "tarvek.h"
#include "resource.h"
#include "res_instruments.h"
#include "core/songfile.h"
#include "app/hooks.h"
#include "app/instruments/instruments.h"
#include "shell/viewbase/viewproto.h"

namespace {

// Modal dialogs are worked from inside their own message loops: CModalDriver gives each dialog
// that opens to the next queued action, which sets the controls and posts the closing click. Work
// that must wait until a nested dialog has closed goes through Later. When the outermost call
// returns, the test compares the engine's ports, map, instruments and name lists, the files in the
// program folder and the hints logged by two test views. All of that is shared by the process, so
// the fixture sets it up anew for each test. File dialogs take their answers from a list.
enum { IDC_PROMPT_EDIT = 257 };     // the one-value prompt's edit

// ---------------------------------------------------------------------------
// Steps run from the message loop of whatever dialog is open: a step posted
// after a nested dialog's OK runs once that dialog has closed.

std::vector<std::function<void()>> s_steps;
// Created by the first call of Later and kept for the rest of the run.
HWND s_hwndSteps;

// wParam is the step's place in s_steps. Steps are only added and none are removed, so the number
// in a posted message still fits when it arrives.
LRESULT CALLBACK StepProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_APP) {
        // Moved out before it runs: the step may call Later, and the vector could then reallocate
        // under the function being executed.
        std::function<void()> f = std::move(s_steps[wParam]);
        f();
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Later(std::function<void()> f)
{
    if (!s_hwndSteps) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = StepProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.lpszClassName = "InstrTestSteps";
        RegisterClass(&wc);
        // A message-only window is never shown, yet its messages are dispatched by any loop of
        // this thread, the one inside a modal dialog included.
        s_hwndSteps = CreateWindow("InstrTestSteps", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
    }
    s_steps.push_back(std::move(f));
    // Posted, so the step runs behind everything already in the queue, such as a click posted just
    // before it.
    PostMessage(s_hwndSteps, WM_APP, s_steps.size() - 1, 0);
}

// Posted, so the action that calls it can finish before the dialog handles the button and perhaps
// closes. Two clicks in a row are handled in that order.
void Click(HWND hDlg, int id)
{
    PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, id));
}

// Sent, so the dialog has done its work when this returns and the result can be read on the next
// line.
void Notify(HWND hDlg, int id, UINT nCode)
{
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, nCode), (LPARAM)GetDlgItem(hDlg, id));
}

// a single-selection list box: the item of that text chosen as by a click
void Choose(HWND hDlg, int id, const char* pszText)
{
    // Starting at -1 searches from the first item. The whole text has to match, though not its
    // case.
    int i = (int)SendDlgItemMessage(hDlg, id, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)pszText);
    ASSERT_GE(i, 0) << pszText;
    // Setting the selection by message sends no LBN_SELCHANGE, so the dialog has to be told
    // separately.
    SendDlgItemMessage(hDlg, id, LB_SETCURSEL, i, 0);
    Notify(hDlg, id, LBN_SELCHANGE);
}

// For items better named by place than by text, such as "All" at the top of the patch list.
void ChooseIndex(HWND hDlg, int id, int i)
{
    SendDlgItemMessage(hDlg, id, LB_SETCURSEL, i, 0);
    Notify(hDlg, id, LBN_SELCHANGE);
}

// a multiple-selection list box: exactly these items selected
void SelectOnly(HWND hDlg, int id, std::vector<int> items)
{
    // With -1 as the index the message applies to all items. None of these messages notifies the
    // dialog, so one notification follows at the end and it sees just the final selection.
    SendDlgItemMessage(hDlg, id, LB_SETSEL, FALSE, -1);
    for (int i : items) SendDlgItemMessage(hDlg, id, LB_SETSEL, TRUE, i);
    Notify(hDlg, id, LBN_SELCHANGE);
}

// The items in the order shown, with equal names kept apart, so that the order itself can be
// compared.
std::vector<std::string> Items(HWND hDlg, int id)
{
    std::vector<std::string> v;
    int n = (int)SendDlgItemMessage(hDlg, id, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char sz[256] = "";
        SendDlgItemMessage(hDlg, id, LB_GETTEXT, i, (LPARAM)sz);
        v.push_back(sz);
    }
    return v;
}

// LB_GETSEL gives a positive number for a selected item, 0 for one that is not and -1 on error;
// only the first kind counts.
std::vector<int> Selected(HWND hDlg, int id)
{
    std::vector<int> v;
    int n = (int)SendDlgItemMessage(hDlg, id, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++)
        if (SendDlgItemMessage(hDlg, id, LB_GETSEL, i, 0) > 0) v.push_back(i);
    return v;
}

// Gives "" when nothing is selected, which is how the tests recognise a list box that shows no
// choice.
std::string SelText(HWND hDlg, int id)
{
    int i = (int)SendDlgItemMessage(hDlg, id, LB_GETCURSEL, 0, 0);
    char sz[256] = "";
    if (i >= 0) SendDlgItemMessage(hDlg, id, LB_GETTEXT, i, (LPARAM)sz);
    return sz;
}

std::string Text(HWND hwnd, int id)
{
    char sz[512] = "";
    GetDlgItemText(hwnd, id, sz, sizeof sz);
    return sz;
}

// Only paint messages are taken from the queue, so clicks and steps already posted stay in place.
// The limit of 200 ends the loop even if a window asks for painting again and again.
void Shot(const char* pszName, HWND hDlg)
{
    ShowWindow(hDlg, SW_SHOW);
    RedrawWindow(hDlg, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG msg;
    for (int i = 0; i < 200 && PeekMessage(&msg, NULL, WM_PAINT, WM_PAINT, PM_REMOVE); i++)
        DispatchMessage(&msg);
    SaveScreenshot(pszName, hDlg);
}

// the prompt's answer: the text typed, then OK
CModalDriver::Action Answer(const char* pszText, std::function<void()> next = nullptr)
{
    // The text and the next step are copied into the action, because it runs long after this
    // function has returned.
    std::string s = pszText;
    return [s, next](HWND hwnd, const SeenDialog&) {
        SetDlgItemText(hwnd, IDC_PROMPT_EDIT, s.c_str());
        Click(hwnd, IDOK);
        // Queued behind the OK click, so the next step finds the prompt closed and its parent in
        // charge again.
        if (next) Later(next);
    };
}

// a message box: its text kept, then the button
CModalDriver::Action Box(std::string* psText, int id, std::function<void()> next = nullptr)
{
    return [psText, id, next](HWND hwnd, const SeenDialog& seen) {
        // The text has to be read before the click, while the box still exists. A null pointer
        // means that the test does not need it.
        if (psText) *psText = seen.AllText();
        Click(hwnd, id);
        if (next) Later(next);
    };
}

// A file that cannot be opened reads as "". Carriage returns are dropped, so one expected text
// fits files with either kind of line end.
std::string ReadFile(const std::string& sPath)
{
    std::ifstream f(sPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str(), out;     // the port file is written in text mode
    for (char c : s) if (c != '\r') out += c;
    return out;
}

// Binary mode writes the bytes just as given, so a later check that the file is unchanged compares
// like with like.
void WriteFile(const std::string& sPath, const std::string& s)
{
    std::ofstream f(sPath, std::ios::binary);
    f << s;
}

std::string ProgramFile(const char* pszName)
{
    char sz[MAX_PATH];
    InstrumentFilePath(pszName, sz, sizeof sz);
    return sz;
}

// Some tests make these files read-only and DeleteFile refuses such a file, so the attribute is
// cleared first. For a file that does not exist both calls simply fail.
void RemoveFile(const std::string& sPath)
{
    SetFileAttributes(sPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFile(sPath.c_str());
}

// the file dialogs answer with the next name of the list
std::vector<std::string> s_fileAnswers;
// The titles in the order the dialogs were asked for, recorded even when no answer was left.
std::vector<std::string> s_fileTitles;

// An empty list answers FALSE, like a cancelled dialog, so a dialog nobody planned for cannot pick
// a file. Names are cut to the caller's buffer.
BOOL AnswerFileDialog(OPENFILENAME* pofn, BOOL)
{
    s_fileTitles.push_back(pofn->lpstrTitle ? pofn->lpstrTitle : "");
    if (s_fileAnswers.empty()) return FALSE;
    std::string s = s_fileAnswers.front();
    s_fileAnswers.erase(s_fileAnswers.begin());
    lstrcpyn(pofn->lpstrFile, s.c_str(), (int)pofn->nMaxFile);
    return TRUE;
}

// Name, whether it is an input, and whether it can be opened. Outputs and inputs are numbered
// separately: Broken Out is output 3 and Keyboard input 0. The two outputs named Synth B show
// whether devices are told apart by more than their name.
const SEQFAKEMIDIDEVICE s_aDevices[] = {
    { "Synth A", FALSE, TRUE }, { "Synth B", FALSE, TRUE }, { "Synth B", FALSE, TRUE },
    { "Broken Out", FALSE, FALSE },
    { "Keyboard", TRUE, TRUE }, { "Pads", TRUE, TRUE }, { "Dead In", TRUE, FALSE },
};

class Instruments : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // The devices go first and the map is reset after General MIDI is loaded, so the reset
        // finds the instruments it assigns to the channels.
        SEQSETFAKEMIDIDEVICES(s_aDevices, (int)(sizeof s_aDevices / sizeof s_aDevices[0]));
        SEQLOADGENERALMIDI();
        CTHEINSTRMAP::RESET();
        // A file left by an earlier run would be taken for one the dialog had written.
        for (const char* psz : { "MIDIPORT.CFG", "INSTRMAP.INI", "MASTER.INS" }) RemoveFile(ProgramFile(psz));
        m_sWork = TempTestDir("instruments");
        SetFileDialogFunc(AnswerFileDialog);
        s_fileAnswers.clear();
        s_fileTitles.clear();
        m_hwndView1 = OpenTestView(TV_EVENTLIST);
        m_hwndView2 = OpenTestView(TV_PIANOROLL);
        // Cleared once the views are open, so only what happens in the test itself is counted.
        g_viewLog.clear();
    }
    void TearDown() override
    {
        SetFileDialogFunc(NULL);
        // The inputs are closed while their list still exists; the next line replaces the devices.
        for (int i = 0; i < SEQGETTHEMIDIINDEVICES()->GETCOUNT(); i++) SEQGETTHEMIDIINDEVICES()->GETAT(i)->CLOSE();
        SEQSETFAKEMIDIDEVICES(NULL, 0);
        for (const char* psz : { "MIDIPORT.CFG", "INSTRMAP.INI", "MASTER.INS" }) RemoveFile(ProgramFile(psz));
        ViewsTest::TearDown();
    }
    // Takes the frame's command route, as the menu does, while other tests call the dialog
    // function directly.
    BOOL Run(int id) { return FrameOnCommand(m_frame->hwnd(), id, NULL, 0); }
    // HINT_INSTRUMENTS heard by each test view (and the Track view)
    std::vector<int> InstrumentHints()
    {
        // Hints still waiting in the queue are delivered first. The log is not cleared afterwards,
        // so the numbers count from SetUp: { 1, 1 } after two dialogs means that only one of them
        // told the views.
        CTestFrame::Pump();
        std::vector<int> v;
        for (HWND h : { m_hwndView1, m_hwndView2 }) {
            int n = 0;
            for (const ViewEvent& e : g_viewLog)
                if (e.hwnd == h && e.msg == WMU_SONGCHANGED && (int)e.wParam == HINT_INSTRUMENTS) n++;
            v.push_back(n);
        }
        return v;
    }
    // The work folder's path already ends in a backslash, so the name is simply added.
    std::string Work(const char* psz) const { return m_sWork + psz; }

    std::string m_sWork;
    HWND m_hwndView1 = NULL, m_hwndView2 = NULL;
};

// Looks the name up afresh each time and gives NULL if it is not found, so tests can also ask
// whether an instrument is gone.
CINSTRUMENT* Find(const char* psz)
{
    CINSTRUMENT* p = NULL;
    return SEQGETTHEINSTRUMENTS()->FIND(psz, &p) ? p : NULL;
}

CNAMELIST* FindList(CNAMELISTSET* pSet, const char* psz)
{
    CNAMELIST* p = NULL;
    return pSet->FIND(psz, &p) ? p : NULL;
}

// ---------------------------------------------------------------------------
// MIDI Ports

TEST_F(Instruments, PortsListOrderOpenStateAndTheirFile)
{
    CMIDIINDEVPTRLIST* pIn = SEQGETTHEMIDIINDEVICES();
    CMIDIOUTDEVPTRLIST* pOut = SEQGETTHEMIDIOUTDEVICES();
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    // The ports are added against the order of the devices, so a dialog that listed the devices in
    // their own order would fail.
    ASSERT_TRUE(CTHEOUTPORTS::ADDMIDIOUTPORT("Synth B"));
    ASSERT_TRUE(CTHEOUTPORTS::ADDMIDIOUTPORT("Synth A"));
    ASSERT_TRUE(pIn->GETAT(1)->OPEN());     // Pads

    std::vector<std::string> outsOnOpen, outsMoved;
    std::vector<int> inSelOnOpen, outSelOnOpen, outSelMoved;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        EXPECT_EQ(Items(hDlg, IDC_PORTS_INPUTS), (std::vector<std::string>{ "Keyboard", "Pads", "Dead In" }));
        inSelOnOpen = Selected(hDlg, IDC_PORTS_INPUTS);
        outsOnOpen = Items(hDlg, IDC_PORTS_OUTPUTS);
        outSelOnOpen = Selected(hDlg, IDC_PORTS_OUTPUTS);
        Shot("midiports", hDlg);
        SelectOnly(hDlg, IDC_PORTS_INPUTS, { 0 });
        // the second device named Synth B and Synth A, moved up in their order
        SelectOnly(hDlg, IDC_PORTS_OUTPUTS, { 1, 2 });
        // The list is Synth B, Synth A, Synth B, Broken Out with items 1 and 2 selected. They go
        // to the top in their order and the first Synth B drops behind them: Synth A, Synth B,
        // Synth B, Broken Out.
        Notify(hDlg, IDC_PORTS_MOVETOP, BN_CLICKED);
        outsMoved = Items(hDlg, IDC_PORTS_OUTPUTS);
        outSelMoved = Selected(hDlg, IDC_PORTS_OUTPUTS);
        Click(hDlg, IDOK);
    } });
    // Nothing changes in the engine until this returns: the order and the selection become the
    // ports when OK is handled.
    EXPECT_TRUE(Run(IDM_SET_MIDIDEVICES));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].sCaption, "MIDI Ports");
    EXPECT_EQ(inSelOnOpen, (std::vector<int>{ 1 }));
    // the ports in their order, then every device no port plays on: two devices
    // of one name stay two entries
    EXPECT_EQ(outsOnOpen, (std::vector<std::string>{ "Synth B", "Synth A", "Synth B", "Broken Out" }));
    // The selection shows which devices are in use, here the two ports at the top.
    EXPECT_EQ(outSelOnOpen, (std::vector<int>{ 0, 1 }));
    EXPECT_EQ(outsMoved, (std::vector<std::string>{ "Synth A", "Synth B", "Synth B", "Broken Out" }));
    EXPECT_EQ(outSelMoved, (std::vector<int>{ 0, 1 }));

    ASSERT_EQ(CTHEOUTPORTS::GETMIDIPORTCOUNT(), 2);
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(0), "Synth A");
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(1), "Synth B");
    // The port must lead to the device itself, not just carry its name.
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIOUTDEV(0), pOut->GETAT(0));
    EXPECT_TRUE(pIn->GETAT(0)->ISOPEN());
    EXPECT_FALSE(pIn->GETAT(1)->ISOPEN());
    EXPECT_EQ(ReadFile(ProgramFile("MIDIPORT.CFG")), "; output ports, in order\nPort=Synth A\nPort=Synth B\nIn=Keyboard\n");
    // Two changed lists and a saved file, but one hint for each view.
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 1, 1 }));

    // what was saved comes back at the next start
    CTHEOUTPORTS::REMOVEALLMIDIOUTPORTS();
    pIn->GETAT(0)->CLOSE();
    // Both kinds of line have to work: the ports come back in file order, and the input closed
    // just above is open again.
    ASSERT_TRUE(CTHEOUTPORTS::LOADCONFIG());
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(0), "Synth A");
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(1), "Synth B");
    EXPECT_TRUE(pIn->GETAT(0)->ISOPEN());
}

TEST_F(Instruments, PortsCancelChangesNothingAndMovingTheTopItemsKeepsThem)
{
    // The ports start as all four outputs in device order. Moving items 1 and 3 takes Synth B and
    // Broken Out to the top and leaves Synth A and the second Synth B in their old order. Items
    // already at the top stay put, and an empty selection moves nothing.
    static const struct { std::vector<int> sel; std::vector<std::string> order; } s_aMoves[] = {
        { { 0, 1 }, { "Synth A", "Synth B", "Synth B", "Broken Out" } },
        { { 2, 3 }, { "Synth B", "Broken Out", "Synth A", "Synth B" } },
        { { 1, 3 }, { "Synth B", "Broken Out", "Synth A", "Synth B" } },
        { {}, { "Synth A", "Synth B", "Synth B", "Broken Out" } },
    };
    for (const auto& m : s_aMoves) {
        std::vector<std::string> order;
        std::vector<int> sel;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            SelectOnly(hDlg, IDC_PORTS_OUTPUTS, m.sel);
            SelectOnly(hDlg, IDC_PORTS_INPUTS, { 0, 1 });
            Notify(hDlg, IDC_PORTS_MOVETOP, BN_CLICKED);
            order = Items(hDlg, IDC_PORTS_OUTPUTS);
            sel = Selected(hDlg, IDC_PORTS_OUTPUTS);
            Click(hDlg, IDCANCEL);
        } });
        MidiPortsDialog(NULL);
        EXPECT_EQ(order, m.order);
        // Moved items stay selected in their new places, so two of them are expected at 0 and 1,
        // whatever they were before.
        std::vector<int> expectSel;
        for (size_t i = 0; i < m.sel.size(); i++) expectSel.push_back((int)i);
        EXPECT_EQ(sel, expectSel);
    }
    // Cancel leaves the four ports as they were, although order and selection had been changed in
    // the list boxes.
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIPORTCOUNT(), 4);
    EXPECT_STREQ(CTHEOUTPORTS::GETNAME(3), "Broken Out");
    EXPECT_FALSE(SEQGETTHEMIDIINDEVICES()->GETAT(0)->ISOPEN());
    // INVALID_FILE_ATTRIBUTES means that the file does not exist: cancelling has not even created
    // it.
    EXPECT_EQ(GetFileAttributes(ProgramFile("MIDIPORT.CFG").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 0, 0 }));
}

TEST_F(Instruments, PortsReportDevicesThatFailAndAPortFileThatCannotBeWritten)
{
    std::string sPath = ProgramFile("MIDIPORT.CFG");
    WriteFile(sPath, "Port=Old\n");
    // A read-only file can be read but not replaced, which makes the save fail at the end.
    ASSERT_TRUE(SetFileAttributes(sPath.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string sIn, sOut, sSave;
    CModalDriver driver({
        [&](HWND hDlg, const SeenDialog&) {
            SelectOnly(hDlg, IDC_PORTS_INPUTS, { 2 });          // Dead In
            SelectOnly(hDlg, IDC_PORTS_OUTPUTS, { 0, 3 });      // Synth A, Broken Out
            Click(hDlg, IDOK);
        },
        Box(&sIn, IDOK), Box(&sOut, IDOK), Box(&sSave, IDOK) });
    MidiPortsDialog(NULL);
    // The dialog and three reports, in the order inputs, outputs, file; one failure must not keep
    // the others from being told.
    EXPECT_EQ(driver.seen.size(), 4u);
    EXPECT_NE(sIn.find("Dead In"), std::string::npos) << sIn;
    EXPECT_NE(sOut.find("Broken Out"), std::string::npos) << sOut;
    // Only the output that failed may be named, not the good one selected with it.
    EXPECT_EQ(sOut.find("Synth A"), std::string::npos) << sOut;
    EXPECT_NE(sSave.find("could not be saved"), std::string::npos) << sSave;
    EXPECT_EQ(ReadFile(sPath), "Port=Old\n");
    // the ports hold for the session
    EXPECT_EQ(CTHEOUTPORTS::GETMIDIPORTCOUNT(), 2);
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 1, 1 }));
}

// ---------------------------------------------------------------------------
// Assign Instruments

TEST_F(Instruments, AssignEditedLiveCancelledThenConfirmed)
{
    CINSTRUMENT* pGm = Find("General MIDI");
    CINSTRUMENT* pDrums = Find("General MIDI Drums");
    ASSERT_TRUE(pGm && pDrums);
    // Ports and channels count from 0 in the map, so 9 is MIDI channel 10, which has the drums
    // from the start.
    ASSERT_EQ(CTHEINSTRMAP::GET(0, 9), pDrums);
    std::string sEntry9, sShownMixed, sShownFirst;
    std::vector<int> selOnOpen;
    int nEntries = 0;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        nEntries = (int)SendDlgItemMessage(hDlg, IDC_ASSIGN_PORTCHANNEL, LB_GETCOUNT, 0, 0);
        char sz[128] = "";
        // The list holds 16 channels for each port, so an entry is port * 16 + channel. Entry 9 is
        // the first port's tenth channel and is shown counting from 1.
        SendDlgItemMessage(hDlg, IDC_ASSIGN_PORTCHANNEL, LB_GETTEXT, 9, (LPARAM)sz);
        sEntry9 = sz;
        selOnOpen = Selected(hDlg, IDC_ASSIGN_PORTCHANNEL);
        sShownFirst = SelText(hDlg, IDC_ASSIGN_INSTRUMENT);
        // channels 2 and 10 of port 1: different instruments, none shown
        SelectOnly(hDlg, IDC_ASSIGN_PORTCHANNEL, { 1, 9 });
        sShownMixed = SelText(hDlg, IDC_ASSIGN_INSTRUMENT);
        Shot("assign", hDlg);
        Choose(hDlg, IDC_ASSIGN_INSTRUMENT, "General MIDI Drums");
        Click(hDlg, IDCANCEL);
    } });
    // Port -1 with channel 5 opens on entry 5, so a port that is not valid falls back to the first
    // one.
    EXPECT_FALSE(InstrumentAssignDialog(NULL, -1, 5));
    EXPECT_EQ(driver.seen[0].sCaption, "Assign Instruments");
    EXPECT_EQ(nEntries, 4 * 16);
    EXPECT_EQ(sEntry9, "1: Synth A / 10");
    EXPECT_EQ(selOnOpen, (std::vector<int>{ 5 }));
    EXPECT_EQ(sShownFirst, "General MIDI");
    EXPECT_EQ(sShownMixed, "");
    // Cancel takes back what the clicks did, writes nothing and tells nobody
    EXPECT_EQ(CTHEINSTRMAP::GET(0, 1), pGm);
    EXPECT_EQ(GetFileAttributes(ProgramFile("INSTRMAP.INI").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 0, 0 }));

    CModalDriver driver2({ [&](HWND hDlg, const SeenDialog&) {
        // 16 + 3 = 19 is the second port's fourth channel, and 3 * 16 + 15 = 63 the last entry of
        // all. In the file they are 2.4 and 4.16.
        SelectOnly(hDlg, IDC_ASSIGN_PORTCHANNEL, { 16 + 3, 3 * 16 + 15 });
        Choose(hDlg, IDC_ASSIGN_INSTRUMENT, "General MIDI Drums");
        Click(hDlg, IDOK);
    } });
    EXPECT_TRUE(InstrumentAssignDialog(NULL, 1, 3));
    EXPECT_EQ(CTHEINSTRMAP::GET(1, 3), pDrums);
    EXPECT_EQ(CTHEINSTRMAP::GET(3, 15), pDrums);
    std::string s = ReadFile(ProgramFile("INSTRMAP.INI"));
    EXPECT_NE(s.find("1.2=General MIDI\n"), std::string::npos) << s;     // the cancelled click is not saved
    EXPECT_NE(s.find("2.4=General MIDI Drums\n"), std::string::npos) << s;
    EXPECT_NE(s.find("4.16=General MIDI Drums\n"), std::string::npos) << s;
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 1, 1 }));
    // what was written is what the next start reads
    CTHEINSTRMAP::RESET();
    // The map was reset just before, so an assignment found now can only have come from the file.
    ASSERT_TRUE(CTHEINSTRMAP::READFILE(ProgramFile("INSTRMAP.INI").c_str()));
    EXPECT_EQ(CTHEINSTRMAP::GET(3, 15), pDrums);
}

// Cancel (and Close, after Define Instruments) puts back every assignment the
// dialog found, so the next OK cannot save the cancelled ones.
TEST_F(Instruments, AssignCancelRestoresTheMapAndTheNextOkSavesNoCancelledChange)
{
    CINSTRUMENT* pGm = Find("General MIDI");
    CINSTRUMENT* pDrums = Find("General MIDI Drums");
    ASSERT_TRUE(pGm && pDrums);
    // One entry without an instrument, so restoring has to bring back an empty place too and not
    // fill it with a default.
    CTHEINSTRMAP::SET(2, 4, NULL);
    std::vector<CINSTRUMENT*> before;
    for (int p = 0; p < 4; p++)
        for (int c = 0; c < 16; c++) before.push_back(CTHEINSTRMAP::GET(p, c));
    auto Map = [] {
        std::vector<CINSTRUMENT*> v;
        for (int p = 0; p < 4; p++)
            for (int c = 0; c < 16; c++) v.push_back(CTHEINSTRMAP::GET(p, c));
        return v;
    };
    // The rows change a run of entries, the drum channel, an empty entry together with the very
    // last one (36 and 63), and one pair that is followed by a visit to Define Instruments.
    static const struct { std::vector<int> entries; const char* pszInstr; BOOL bDefine; } s_aCases[] = {
        { { 0, 1, 2 }, "General MIDI Drums", FALSE },
        { { 9 }, "General MIDI", FALSE },
        { { 2 * 16 + 4, 3 * 16 + 15 }, "General MIDI Drums", FALSE },     // an empty entry too
        { { 5, 16 + 9 }, "General MIDI Drums", TRUE },                    // Close after Define
    };
    for (const auto& c : s_aCases) {
        // Kept from the first action, because the step that closes Assign Instruments runs after
        // another dialog has been open on top of it.
        HWND hAssign = NULL;
        std::string sCancel;
        std::vector<CModalDriver::Action> actions = { [&](HWND hDlg, const SeenDialog&) {
            hAssign = hDlg;
            SelectOnly(hDlg, IDC_ASSIGN_PORTCHANNEL, c.entries);
            Choose(hDlg, IDC_ASSIGN_INSTRUMENT, c.pszInstr);
            if (c.bDefine) Click(hDlg, IDC_ASSIGN_DEFINE);
            else Click(hDlg, IDCANCEL);
        } };
        if (c.bDefine)
            actions.push_back([&](HWND hDef, const SeenDialog&) {
                Click(hDef, IDOK);
                // Define Instruments has to be gone before the button below it is read and
                // pressed, hence a step behind its OK.
                Later([&] {
                    sCancel = Text(hAssign, IDCANCEL);
                    Click(hAssign, IDCANCEL);
                });
            });
        CModalDriver driver(actions);
        EXPECT_FALSE(InstrumentAssignDialog(NULL, 0, 0));
        EXPECT_FALSE(driver.bWatchdogFired);
        if (c.bDefine) EXPECT_EQ(sCancel, "Close");
        // All 64 entries are compared, so a restore that reached only the selected ones, or just
        // the last change, would fail.
        EXPECT_EQ(Map(), before) << c.pszInstr << " on entry " << c.entries[0];
    }
    EXPECT_EQ(GetFileAttributes(ProgramFile("INSTRMAP.INI").c_str()), INVALID_FILE_ATTRIBUTES);
    // OK right after: the map saved is the one from before the cancelled clicks
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(InstrumentAssignDialog(NULL, 0, 0));
    // Each line looked for belongs to an entry that a cancelled row had changed: 1.1 and 4.16 to
    // the drums, 1.10 away from them.
    std::string s = ReadFile(ProgramFile("INSTRMAP.INI"));
    EXPECT_NE(s.find("1.1=General MIDI\n"), std::string::npos) << s;
    EXPECT_NE(s.find("1.10=General MIDI Drums\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("4.16=General MIDI Drums\n"), std::string::npos) << s;
    EXPECT_EQ(Map(), before);
}

TEST_F(Instruments, AssignSaveUncheckedAndAFailedWrite)
{
    // unchecked: the change holds for the session, the file stays as it was
    std::string sPath = ProgramFile("INSTRMAP.INI");
    // The old contents differ from what the dialog would write, so any save would be noticed.
    WriteFile(sPath, "[Instruments]\n1.1=General MIDI\n");
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        CheckDlgButton(hDlg, IDC_ASSIGN_SAVE, BST_UNCHECKED);
        Choose(hDlg, IDC_ASSIGN_INSTRUMENT, "General MIDI Drums");
        Shot("assign-line", hDlg);
        Click(hDlg, IDOK);
    } });
    EXPECT_TRUE(Run(IDM_SET_ASSIGNINSTRUMENTS));
    ASSERT_EQ(driver.seen.size(), 1u);
    // The change counts for the session and the views hear of it, though nothing is saved.
    EXPECT_EQ(CTHEINSTRMAP::GET(0, 0), Find("General MIDI Drums"));
    EXPECT_EQ(ReadFile(sPath), "[Instruments]\n1.1=General MIDI\n");
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 1, 1 }));

    // checked again, over a read-only file: reported, the old file intact
    ASSERT_TRUE(SetFileAttributes(sPath.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string sReport;
    CModalDriver driver2({ [&](HWND hDlg, const SeenDialog&) {
        EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_ASSIGN_SAVE), BST_UNCHECKED);   // kept for the run
        CheckDlgButton(hDlg, IDC_ASSIGN_SAVE, BST_CHECKED);
        Click(hDlg, IDOK);
    }, Box(&sReport, IDOK) });
    // TRUE although the save fails: the assignment itself was confirmed, and only the file is
    // reported.
    EXPECT_TRUE(InstrumentAssignDialog(NULL, 0, 0));
    EXPECT_EQ(driver2.seen.size(), 2u);
    EXPECT_NE(sReport.find("could not be saved"), std::string::npos) << sReport;
    EXPECT_NE(sReport.find("INSTRMAP.INI"), std::string::npos) << sReport;
    EXPECT_EQ(ReadFile(sPath), "[Instruments]\n1.1=General MIDI\n");
}

TEST_F(Instruments, AssignWithoutOutputDevices)
{
    // Starts at the fifth device and takes three, which are the inputs.
    SEQSETFAKEMIDIDEVICES(s_aDevices + 4, 3);       // inputs only
    int nEntries = -1;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        nEntries = (int)SendDlgItemMessage(hDlg, IDC_ASSIGN_PORTCHANNEL, LB_GETCOUNT, 0, 0);
        Choose(hDlg, IDC_ASSIGN_INSTRUMENT, "General MIDI Drums");
        Click(hDlg, IDOK);
    } });
    // Neither port 2 nor channel 20 exists here. The dialog has to open with an empty list all the
    // same.
    EXPECT_TRUE(InstrumentAssignDialog(NULL, 2, 20));
    EXPECT_EQ(nEntries, 0);
    // A choice made with no entry selected has nothing to apply to, so the first channel keeps its
    // instrument.
    EXPECT_EQ(CTHEINSTRMAP::GET(0, 0), Find("General MIDI"));
}

// Define Instruments from Assign Instruments: the new instrument is offered at
// once and Cancel has become Close.
TEST_F(Instruments, AssignLeadsToDefineInstruments)
{
    HWND hAssign = NULL;
    std::vector<std::string> instrumentsAfter;
    std::string sCancel;
    CModalDriver driver({
        [&](HWND hDlg, const SeenDialog&) { hAssign = hDlg; Click(hDlg, IDC_ASSIGN_DEFINE); },
        [&](HWND hDlg, const SeenDialog& seen) {
            EXPECT_EQ(seen.sCaption, "Define Instruments");
            EXPECT_EQ(SelText(hDlg, IDC_DEFINST_INSTRUMENT), "General MIDI");   // the one selected in Assign
            Click(hDlg, IDC_DEFINST_NEW);
        },
        Answer("Tone Module", [&] {
            // The handle of Define Instruments was not kept. With the prompt closed, it is the
            // popup last active over the frame.
            Click(GetLastActivePopup(m_frame->hwnd()), IDOK);       // Define Instruments closes
            // A step within a step: the outer one closes Define Instruments, and this one runs
            // when Assign Instruments has filled its list again.
            Later([&] {
                instrumentsAfter = Items(hAssign, IDC_ASSIGN_INSTRUMENT);
                sCancel = Text(hAssign, IDCANCEL);
                Click(hAssign, IDCANCEL);
            });
        }) });
    EXPECT_FALSE(InstrumentAssignDialog(NULL, 0, 0));
    EXPECT_EQ(instrumentsAfter, (std::vector<std::string>{ "General MIDI", "General MIDI Drums", "Tone Module" }));
    EXPECT_EQ(sCancel, "Close");
    EXPECT_FALSE(driver.bWatchdogFired);
}

// ---------------------------------------------------------------------------
// Define Instruments

TEST(InstrumentBank, ReadBankText)
{
    static const struct { const char* psz; int n; } s_a[] = {
        { "abc", -1 }, { "", -1 }, { "All", -1 }, { "all - General MIDI", -1 }, { " 5", -1 },
        { "0", 0 }, { "5 - General MIDI", 5 }, { "16833", 16833 }, { "20000", 16833 },
        { "99999999999999999999", 16833 }, { "12abc", 12 },
    };
    for (const auto& c : s_a) EXPECT_EQ(ReadBankText(c.psz), c.n) << c.psz;
}

TEST_F(Instruments, DefineBindExportDeleteWhileUsedAndImportBack)
{
    std::string sExport = Work("mysynth.ins");
    RemoveFile(sExport);
    HWND hDef = NULL;
    std::vector<std::string> instrumentsOnOpen, banks, methods;
    std::string sAsk1, sAsk2, sBankAfterAbc;
    // The values start as the opposite of what is expected, so an action that did not run fails
    // the checks at the end.
    BOOL bOkAtFirst = TRUE, bOkAfterPick = FALSE;
    CINSTRUMENT* pDeleted = NULL;
    BOOL bGoneAfterDelete = FALSE, bUnmappedAfterDelete = FALSE;
    int nBankSelectBack = -1;
    BOOL bDrumBack = FALSE;
    std::string sPatchBack;
    // One answer for the export and one for the import, both the same file, so the instrument
    // comes back from what was written.
    s_fileAnswers = { sExport, sExport };

    auto bind = [&] {
        CINSTRUMENT* p = Find("My Synth");
        // Inside a lambda ASSERT leaves only the lambda; the rest of the test still runs.
        ASSERT_TRUE(p);
        EXPECT_EQ(SelText(hDef, IDC_DEFINST_INSTRUMENT), "My Synth");
        // every bank: General MIDI patch names
        Choose(hDef, IDC_DEFINST_PATCHNAMES, "General MIDI");
        // typed letters read as All; bank 5 typed, then its own list, a drum
        // patch 10 with its note names, controller names and a bank select method
        SetDlgItemText(hDef, IDC_DEFINST_BANK, "abc");
        // The combo box's text is set from outside, so the dialog is told of the edit by hand.
        // Letters are no bank number, and it puts "All" back.
        Notify(hDef, IDC_DEFINST_BANK, CBN_EDITCHANGE);
        sBankAfterAbc = Text(hDef, IDC_DEFINST_BANK);
        SetDlgItemText(hDef, IDC_DEFINST_BANK, "5");
        Notify(hDef, IDC_DEFINST_BANK, CBN_EDITCHANGE);
        Choose(hDef, IDC_DEFINST_PATCHNAMES, "Patch Numbers");
        // Item 0 of the patch list is "All", so patch 10 is item 11.
        ChooseIndex(hDef, IDC_DEFINST_PATCH, 11);
        Choose(hDef, IDC_DEFINST_NOTENAMES, "General MIDI Drums");
        CheckDlgButton(hDef, IDC_DEFINST_DRUMS, BST_CHECKED);
        Notify(hDef, IDC_DEFINST_DRUMS, BN_CLICKED);
        Choose(hDef, IDC_DEFINST_CTRLNAMES, "General MIDI");
        ChooseIndex(hDef, IDC_DEFINST_BANKSELECT, 2);
        banks.clear();
        int n = (int)SendDlgItemMessage(hDef, IDC_DEFINST_BANK, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            char sz[128] = "";
            SendDlgItemMessage(hDef, IDC_DEFINST_BANK, CB_GETLBTEXT, i, (LPARAM)sz);
            banks.push_back(sz);
        }
        methods = Items(hDef, IDC_DEFINST_BANKSELECT);
        // The engine is asked while the dialog is still open: edits take effect at once and do not
        // wait for OK.
        EXPECT_EQ(p->GETPATCHNAMELIST(-1), FindList(SEQGETTHEPATCHNAMES(), "General MIDI"));
        // Bank 5 now has a list of its own, so the one set for every bank no longer reaches it.
        EXPECT_EQ(p->GETPATCHNAMELIST(5), CINSTRUMENT::GETDEFAULTPATCHNAMES());
        EXPECT_EQ(p->GETNOTENAMELIST(5, 10), FindList(SEQGETTHENOTENAMES(), "General MIDI Drums"));
        EXPECT_TRUE(p->GETISDRUM(5, 10));
        // The drum mark belongs to patch 10 alone; its neighbour must not have picked it up.
        EXPECT_FALSE(p->GETISDRUM(5, 11));
        EXPECT_EQ(p->GETCONTROLLERNAMELIST(), FindList(SEQGETTHECTRLNAMES(), "General MIDI"));
        EXPECT_EQ(p->GETBANKSELECT(), 2);
        Shot("defineinstruments", hDef);
        // An instrument that a channel plays brings a second question on deletion. Without this
        // line the first box would be the only one.
        CTHEINSTRMAP::SET(0, 2, p);         // port 1, channel 3 plays it
        Click(hDef, IDC_DEFINST_EXPORT);
        // The export runs from the click posted just before, so the instrument is on disk when it
        // is deleted.
        Later([&] {
            pDeleted = Find("My Synth");
            Click(hDef, IDC_DEFINST_DELETE);
        });
    };

    CModalDriver driver({
        [&](HWND hDlg, const SeenDialog& seen) {
            hDef = hDlg;
            EXPECT_EQ(seen.nHelpContext, (UINT)HELPCTX_DEFINEINSTRUMENTS);
            instrumentsOnOpen = Items(hDlg, IDC_DEFINST_INSTRUMENT);
            Click(hDlg, IDC_DEFINST_NEW);
        },
        Answer("My Synth", bind),
        Box(&sAsk1, IDOK),
        Box(&sAsk2, IDOK, [&] {
            // Gone from the engine and from the list box too; -1 from the search means that no
            // item has that text.
            bGoneAfterDelete = Find("My Synth") == NULL
                && SendDlgItemMessage(hDef, IDC_DEFINST_INSTRUMENT, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"My Synth") < 0;
            bUnmappedAfterDelete = CTHEINSTRMAP::GET(0, 2) == NULL && !CTHEINSTRMAP::ISINSTRUMENTINUSE(pDeleted);
            Click(hDef, IDC_DEFINST_IMPORT);
        }),
        [&](HWND hDlg, const SeenDialog& seen) {        // the picker
            EXPECT_EQ(seen.sCaption, "Import Instrument Definitions");
            EXPECT_EQ(Items(hDlg, IDC_INSSELECT_LIST), (std::vector<std::string>{ "My Synth" }));
            // Nothing is selected when the picker opens, so OK is disabled until an item is
            // chosen.
            bOkAtFirst = IsWindowEnabled(GetDlgItem(hDlg, IDOK));
            SelectOnly(hDlg, IDC_INSSELECT_LIST, { 0 });
            bOkAfterPick = IsWindowEnabled(GetDlgItem(hDlg, IDOK));
            Shot("importpicker", hDlg);
            Click(hDlg, IDOK);
            // Runs once the picker has closed and the import is done, with Define Instruments
            // still open.
            Later([&] {
                if (CINSTRUMENT* p = Find("My Synth")) {
                    nBankSelectBack = p->GETBANKSELECT();
                    bDrumBack = p->GETISDRUM(5, 10);
                    CNAMELIST* pl = p->GETPATCHNAMELIST(-1);
                    sPatchBack = pl ? pl->GETTITLE() : "";
                }
                Click(hDef, IDOK);
            });
        } });
    EXPECT_TRUE(DefineInstrumentsDialog(m_frame->hwnd(), NULL));
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(instrumentsOnOpen, (std::vector<std::string>{ "General MIDI", "General MIDI Drums" }));  // no "Default"
    EXPECT_EQ(sBankAfterAbc, "All");
    // A bank is listed once it has names of its own, with the title of its list behind the number.
    EXPECT_EQ(banks, (std::vector<std::string>{ "All - General MIDI", "5 - Patch Numbers" }));
    EXPECT_EQ(methods, (std::vector<std::string>{ "Normal", "Controller 0 Only", "Controller 32 Only", "Patch 100..127" }));
    std::string sFile = ReadFile(sExport);
    EXPECT_NE(sFile.find("[Instrument: My Synth]"), std::string::npos) << sFile;
    EXPECT_EQ(s_fileTitles, (std::vector<std::string>{ "Export Instrument Definition", "Import Instrument Definitions" }));
    EXPECT_NE(sAsk1.find("Delete Instrument?"), std::string::npos) << sAsk1;
    EXPECT_NE(sAsk2.find("being used"), std::string::npos) << sAsk2;
    EXPECT_TRUE(bGoneAfterDelete);
    EXPECT_TRUE(bUnmappedAfterDelete);
    EXPECT_FALSE(bOkAtFirst);
    EXPECT_TRUE(bOkAfterPick);
    // Bank select method, drum mark and patch names each went through the file and back, with the
    // instrument deleted in between.
    EXPECT_EQ(nBankSelectBack, 2);
    EXPECT_TRUE(bDrumBack);
    EXPECT_EQ(sPatchBack, "General MIDI");
    // The folder of the chosen file is remembered, without its closing backslash.
    EXPECT_EQ(std::string(GetInstrumentDirectory()) + "\\", m_sWork);
    // closing wrote every definition and told every view
    std::string sMaster = ReadFile(ProgramFile("MASTER.INS"));
    EXPECT_NE(sMaster.find("[Instrument: My Synth]"), std::string::npos);
    EXPECT_NE(sMaster.find("[Instrument: General MIDI]"), std::string::npos);
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 1, 1 }));
    // The file has to read as a whole, not just contain the right headings.
    ASSERT_TRUE(SEQREADINSTRUMENTFILE(ProgramFile("MASTER.INS").c_str()));
    EXPECT_TRUE(Find("My Synth"));
}

TEST_F(Instruments, DefineRefusesNamesInUseAndBadFilesChangeNothing)
{
    std::string sBroken = Work("broken.ins"), sEmpty = Work("empty.ins");
    // The instrument X stands before the line that does not read, so an import that kept what it
    // had read so far would leave X behind.
    WriteFile(sBroken, "[Instrument Definitions 1]\n[Instrument: X]\nnonsense line\n");
    WriteFile(sEmpty, "[Instrument Definitions 1]\n");
    s_fileAnswers = { sBroken, sEmpty };
    HWND hDef = NULL;
    std::string sRename, sCopy, sEmptyName, sBrokenMsg, sEmptyMsg;
    std::vector<std::string> after;
    CModalDriver driver({
        [&](HWND hDlg, const SeenDialog&) { hDef = hDlg; Click(hDlg, IDC_DEFINST_RENAME); },
        Answer("General MIDI"),         // its own name
        Box(&sRename, IDOK, [&] { Choose(hDef, IDC_DEFINST_INSTRUMENT, "General MIDI"); Click(hDef, IDC_DEFINST_COPY); }),
        Answer("General MIDI Drums"),
        Box(&sCopy, IDOK, [&] { Click(hDef, IDC_DEFINST_NEW); }),
        Answer(""),
        Box(&sEmptyName, IDOK, [&] { Click(hDef, IDC_DEFINST_IMPORT); }),
        Box(&sBrokenMsg, IDOK, [&] { Click(hDef, IDC_DEFINST_IMPORT); }),
        Box(&sEmptyMsg, IDOK, [&] { Click(hDef, IDC_DEFINST_COPY); }),
        Answer("GM Copy", [&] { after = Items(hDef, IDC_DEFINST_INSTRUMENT); Click(hDef, IDOK); }) });
    // Opens with General MIDI Drums handed in, so the rename to "General MIDI" meets the other
    // instrument's name.
    EXPECT_TRUE(DefineInstrumentsDialog(NULL, Find("General MIDI Drums")));
    EXPECT_FALSE(driver.bWatchdogFired);
    // The dialog itself, four name prompts and five message boxes.
    EXPECT_EQ(driver.seen.size(), 10u);
    EXPECT_NE(sRename.find("An Instrument with that name already exists."), std::string::npos) << sRename;
    EXPECT_NE(sCopy.find("An Instrument with that name already exists."), std::string::npos) << sCopy;
    EXPECT_NE(sEmptyName.find("not empty"), std::string::npos) << sEmptyName;
    EXPECT_NE(sBrokenMsg.find("broken.ins"), std::string::npos) << sBrokenMsg;
    EXPECT_NE(sEmptyMsg.find("File does not contain any instrument definitions"), std::string::npos) << sEmptyMsg;
    // nothing was lost; Copy made a copy with the same lists
    EXPECT_EQ(after, (std::vector<std::string>{ "General MIDI", "General MIDI Drums", "GM Copy" }));
    CINSTRUMENT* pCopy = Find("GM Copy");
    ASSERT_TRUE(pCopy);
    // The copy points to the same name lists as its source; the lists themselves are not
    // duplicated.
    EXPECT_EQ(pCopy->GETPATCHNAMELIST(-1), Find("General MIDI")->GETPATCHNAMELIST(-1));
    EXPECT_EQ(pCopy->GETCONTROLLERNAMELIST(), Find("General MIDI")->GETCONTROLLERNAMELIST());
    // Two built-in instruments and the copy. Nothing came in from the broken file or from the
    // refused names.
    EXPECT_EQ(SEQGETTHEINSTRUMENTS()->GETCOUNT(), 3);
}

// "All" in the Patch box edits what every patch of the bank falls back to;
// a Cancel of the first delete question keeps the instrument.
TEST_F(Instruments, DefinePatchAllEditsTheBankWideNamesAndCancelKeeps)
{
    CINSTRUMENT* pGm = Find("General MIDI");
    std::string sPatchShown;
    HWND hDef = NULL;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        hDef = hDlg;
        Choose(hDlg, IDC_DEFINST_INSTRUMENT, "General MIDI");
        // Item 0 is "All", so the two edits that follow are stored for the bank as a whole and not
        // for one patch.
        ChooseIndex(hDlg, IDC_DEFINST_PATCH, 0);
        sPatchShown = SelText(hDlg, IDC_DEFINST_PATCH);
        Choose(hDlg, IDC_DEFINST_NOTENAMES, "General MIDI Drums");
        CheckDlgButton(hDlg, IDC_DEFINST_DRUMS, BST_CHECKED);
        Notify(hDlg, IDC_DEFINST_DRUMS, BN_CLICKED);
        Click(hDlg, IDC_DEFINST_DELETE);
    }, Box(nullptr, IDCANCEL, [&] { Click(hDef, IDOK); }) });
    EXPECT_TRUE(DefineInstrumentsDialog(NULL, NULL));
    EXPECT_EQ(sPatchShown, "All");
    // Patch 40 of bank 3 has nothing of its own, so it can only be a drum through the fallback;
    // the same goes for patch 7 asked for every bank.
    EXPECT_TRUE(pGm->GETISDRUM(3, 40));
    EXPECT_TRUE(pGm->GETISDRUM(-1, 7));
    EXPECT_EQ(pGm->GETNOTENAMELIST(3, 40), FindList(SEQGETTHENOTENAMES(), "General MIDI Drums"));
    // The same object as before, not one created again under the old name.
    EXPECT_EQ(Find("General MIDI"), pGm);
    EXPECT_EQ(driver.seen.size(), 2u);
}

TEST_F(Instruments, DefineReportsAMasterFileThatCannotBeWritten)
{
    std::string sPath = ProgramFile("MASTER.INS");
    WriteFile(sPath, "[Instrument Definitions 1]\n");
    ASSERT_TRUE(SetFileAttributes(sPath.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string sReport;
    // Closing with Cancel tries to write the definitions too, because the edits in this dialog are
    // live. That is why a report follows.
    CModalDriver driver({ CModalDriver::Press(IDCANCEL), Box(&sReport, IDOK) });
    EXPECT_TRUE(DefineInstrumentsDialog(NULL, NULL));
    EXPECT_EQ(driver.seen.size(), 2u);
    EXPECT_NE(sReport.find("MASTER.INS"), std::string::npos) << sReport;
    EXPECT_EQ(ReadFile(sPath), "[Instrument Definitions 1]\n");
    // The views are told even though the file could not be written, since the definitions in
    // memory may have changed.
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 1, 1 }));
}

// A MASTER.INS that does not read holds the user's definitions all the same:
// it is moved aside at start and never written over.
TEST_F(Instruments, AMasterFileThatDoesNotReadIsKeptAsideAndNeverOverwritten)
{
    std::string sMaster = ProgramFile("MASTER.INS"), sBad = ProgramFile("MASTER.BAD"),
                sBad1 = ProgramFile("MASTER1.BAD");
    RemoveFile(sBad);
    RemoveFile(sBad1);
    // A name list without a title makes the file unreadable, while an instrument of the user's
    // stands further down: just what must not be lost.
    const std::string sText = "[Instrument Definitions 1]\n[Patch Names: ]\n0=Grand\n[Instrument: My Synth]\n";
    WriteFile(sMaster, sText);
    std::string sMsg;
    {
        CModalDriver driver({ Box(&sMsg, IDOK) });
        ReadMasterInstruments();
        EXPECT_EQ(driver.seen.size(), 1u);
    }
    EXPECT_NE(sMsg.find("MASTER.BAD"), std::string::npos) << sMsg;
    EXPECT_EQ(ReadFile(sBad), sText);
    // The file was moved and not copied, so the name is free for a new one.
    EXPECT_EQ(GetFileAttributes(sMaster.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Find("General MIDI"));      // the built-in definitions
    // closing Define Instruments writes a new MASTER.INS; the kept one stays
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_TRUE(DefineInstrumentsDialog(NULL, NULL));
        EXPECT_EQ(driver.seen.size(), 1u);
    }
    // What was written now is a file that reads, made from the definitions in memory.
    EXPECT_TRUE(SEQREADINSTRUMENTFILE(sMaster.c_str()));
    EXPECT_EQ(ReadFile(sBad), sText);
    // a second one goes beside the first
    WriteFile(sMaster, sText + "; again\n");
    {
        CModalDriver driver({ Box(&sMsg, IDOK) });
        ReadMasterInstruments();
    }
    EXPECT_NE(sMsg.find("MASTER1.BAD"), std::string::npos) << sMsg;
    EXPECT_EQ(ReadFile(sBad1), sText + "; again\n");
    EXPECT_EQ(ReadFile(sBad), sText);
    // one that cannot be moved stays where it is, and the definitions are not saved over it
    WriteFile(sMaster, sText);
    // Others may read the file but not delete or rename it while this handle is open, because
    // FILE_SHARE_DELETE is not given. So it is read, found bad and cannot be moved.
    HANDLE h = CreateFile(sMaster.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    {
        CModalDriver driver({ Box(&sMsg, IDOK) });
        ReadMasterInstruments();
    }
    // Closed before the definitions are saved. Nothing locks the file any more, so the refusal
    // below has to come from remembering that the bad file is still there.
    CloseHandle(h);
    EXPECT_NE(sMsg.find("left as it was"), std::string::npos) << sMsg;
    // The move that failed must not leave a file under the next free name.
    EXPECT_EQ(GetFileAttributes(ProgramFile("MASTER2.BAD").c_str()), INVALID_FILE_ATTRIBUTES);
    std::string sReport;
    {
        CModalDriver driver({ CModalDriver::Press(IDOK), Box(&sReport, IDOK) });
        EXPECT_TRUE(DefineInstrumentsDialog(NULL, NULL));
        // The dialog and one report: the definitions are kept in memory, and the user hears that
        // they were not saved.
        EXPECT_EQ(driver.seen.size(), 2u);
    }
    EXPECT_NE(sReport.find("MASTER.INS"), std::string::npos) << sReport;
    EXPECT_EQ(ReadFile(sMaster), sText);
    // a missing file only informs; the next read makes writing possible again
    RemoveFile(sMaster);
    {
        CModalDriver driver({ Box(&sMsg, IDOK) });
        ReadMasterInstruments();
    }
    EXPECT_EQ(sMsg, "Could not open or read MASTER.INS");
    RemoveFile(sBad);
    RemoveFile(sBad1);
}

// ---------------------------------------------------------------------------
// Define Names

TEST_F(Instruments, NamesCreateEditRefuseAndDeleteWhileUsed)
{
    CINSTRUMENT* pGm = Find("General MIDI");
    HWND hDlg = NULL;
    std::vector<std::string> listsOnOpen, basedOn;
    BOOL bDeleteEnabled = FALSE;
    std::string sDup, sAsk1, sAsk2;
    CNAMELIST* pMine = NULL;
    // bOwn4 starts as TRUE because FALSE is expected of it, the others the other way round.
    BOOL bOwn3 = FALSE, bOwn4 = TRUE, bUnbound = FALSE;
    std::string sName3, sName4;
    CModalDriver driver({
        [&](HWND h, const SeenDialog& seen) {
            hDlg = h;
            EXPECT_EQ(seen.nHelpContext, (UINT)HELPCTX_DEFINENAMES);
            EXPECT_EQ(IsDlgButtonChecked(h, IDC_DEFNAMES_PATCH), BST_CHECKED);
            listsOnOpen = Items(h, IDC_DEFNAMES_LIST);      // no computed list
            Click(h, IDC_DEFNAMES_NEW);
        },
        Answer("My Names", [&] {
            pMine = FindList(SEQGETTHEPATCHNAMES(), "My Names");
            ASSERT_TRUE(pMine);
            EXPECT_EQ(SelText(hDlg, IDC_DEFNAMES_LIST), "My Names");
            // Delete is looked at with the user's new list selected.
            bDeleteEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_DEFNAMES_DELETE));
            basedOn = Items(hDlg, IDC_DEFNAMES_BASEDON);
            Choose(hDlg, IDC_DEFNAMES_BASEDON, "General MIDI");
            ChooseIndex(hDlg, IDC_DEFNAMES_NAMES, 3);
            Click(hDlg, IDC_DEFNAMES_CHANGE);
        }),
        Answer("Warm Pad", [&] {
            // Only number 3 was typed here. Number 4 shows the name of the list this one is based
            // on, without holding a copy.
            bOwn3 = pMine->ISOWNNAME(3);
            bOwn4 = pMine->ISOWNNAME(4);
            sName3 = pMine->GET(3);
            sName4 = pMine->GET(4);
            SendDlgItemMessage(hDlg, IDC_DEFNAMES_NAMES, LB_SETTOPINDEX, 0, 0);
            Shot("definenames", hDlg);
            Click(hDlg, IDC_DEFNAMES_RENAME);
        }),
        Answer("General MIDI"),
        Box(&sDup, IDOK, [&] {
            // Bank 7 now uses the list, so deleting it asks a second question.
            pGm->SETPATCHNAMELIST(7, pMine);
            Click(hDlg, IDC_DEFNAMES_DELETE);
        }),
        Box(&sAsk1, IDOK),
        Box(&sAsk2, IDOK, [&] {
            CNAMELIST* p = NULL;
            // Both ends are looked at: the bank has no entry of its own any more, and the list has
            // left the set.
            bUnbound = !pGm->m_bankNames.LOOKUP(7, &p) && !FindList(SEQGETTHEPATCHNAMES(), "My Names");
            Click(hDlg, IDOK);
        }) });
    EXPECT_TRUE(DefineNamesDialog(NULL));
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(listsOnOpen, (std::vector<std::string>{ "General MIDI" }));
    EXPECT_TRUE(bDeleteEnabled);
    ASSERT_FALSE(basedOn.empty());
    EXPECT_EQ(basedOn[0], "<none>");
    EXPECT_TRUE(bOwn3);
    EXPECT_FALSE(bOwn4);
    EXPECT_EQ(sName3, "Warm Pad");
    EXPECT_EQ(sName4, FindList(SEQGETTHEPATCHNAMES(), "General MIDI")->GET(4));
    EXPECT_NE(sDup.find("A Name List with that title already exists."), std::string::npos) << sDup;
    EXPECT_NE(sAsk1.find("Delete Name List?"), std::string::npos) << sAsk1;
    EXPECT_NE(sAsk2.find("Names are being used"), std::string::npos) << sAsk2;
    EXPECT_TRUE(bUnbound);
    // With its own list gone, bank 7 falls back to the names set for every bank.
    EXPECT_EQ(pGm->GETPATCHNAMELIST(7), FindList(SEQGETTHEPATCHNAMES(), "General MIDI"));
    EXPECT_EQ(InstrumentHints(), (std::vector<int>{ 1, 1 }));
}

// A title the instrument file cannot give back (empty, or blanks at an end,
// which reads as another list's title) made MASTER.INS unreadable: refused.
TEST_F(Instruments, NamesRefuseTitlesTheFileCannotKeep)
{
    // New, Copy and Rename each lead to a title that has to be refused. "General MIDI " would read
    // back as "General MIDI" and clash with the list that has that title.
    static const struct { int idButton; const char* pszTitle; } s_aCases[] = {
        { IDC_DEFNAMES_NEW, "" },
        { IDC_DEFNAMES_NEW, " " },
        { IDC_DEFNAMES_NEW, "General MIDI " },
        { IDC_DEFNAMES_NEW, " Lead" },
        { IDC_DEFNAMES_NEW, "Pads\t" },
        { IDC_DEFNAMES_COPY, "General MIDI  " },
        { IDC_DEFNAMES_RENAME, "" },
        { IDC_DEFNAMES_RENAME, "General MIDI " },
    };
    // Taken before the rows and after each, so a list added or renamed by a refused title is
    // noticed.
    auto Titles = [] {
        std::vector<std::string> v;
        CNAMELISTSET* pSet = SEQGETTHEPATCHNAMES();
        for (int i = 0; i < pSet->GETCOUNT(); i++) v.push_back(pSet->GETAT(i)->GETTITLE());
        return v;
    };
    std::vector<std::string> before = Titles();
    for (const auto& c : s_aCases) {
        HWND hDlg = NULL;
        std::string sMsg;
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            hDlg = h;
            // Copy and Rename work on the selected list, so one is chosen in each row; New does
            // not depend on it.
            Choose(h, IDC_DEFNAMES_LIST, "General MIDI");
            Click(h, c.idButton);
        }, Answer(c.pszTitle), Box(&sMsg, IDOK, [&] { Click(hDlg, IDOK); }) });
        EXPECT_TRUE(DefineNamesDialog(NULL));
        EXPECT_FALSE(driver.bWatchdogFired) << "'" << c.pszTitle << "'";
        EXPECT_NE(sMsg.find("title that is not empty"), std::string::npos) << "'" << c.pszTitle << "': " << sMsg;
        EXPECT_EQ(Titles(), before) << "'" << c.pszTitle << "'";
    }
    // what is there still makes a file that reads
    std::string sPath = Work("titles.ins");
    // Written and read back at once, which fails if one bad title has slipped in.
    ASSERT_TRUE(SEQWRITEINSTRUMENTFILE(sPath.c_str()));
    EXPECT_TRUE(SEQREADINSTRUMENTFILE(sPath.c_str()));
}

TEST_F(Instruments, NamesRadioKeepsTheSetAndNoteListsAreNoteLists)
{
    std::vector<std::string> noteLists;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        // Checking a radio button from outside sends no click, so the dialog would go on showing
        // patch lists without the notification.
        CheckRadioButton(h, IDC_DEFNAMES_PATCH, IDC_DEFNAMES_CTRL, IDC_DEFNAMES_NOTE);
        Notify(h, IDC_DEFNAMES_NOTE, BN_CLICKED);
        noteLists = Items(h, IDC_DEFNAMES_LIST);
        Click(h, IDC_DEFNAMES_NEW);
    }, Answer("Kit Names", [&] { Click(GetLastActivePopup(m_frame->hwnd()), IDOK); }) });
    EXPECT_TRUE(DefineNamesDialog(m_frame->hwnd()));
    EXPECT_EQ(noteLists, (std::vector<std::string>{ "General MIDI Drums" }));
    CNAMELIST* p = FindList(SEQGETTHENOTENAMES(), "Kit Names");
    ASSERT_TRUE(p);
    // The new list takes the kind that was chosen with the radio button, not that of the patch
    // names the dialog opened with.
    EXPECT_EQ(p->GETKIND(), NAMELIST_NOTE);
    // The chosen kind outlives the dialog, so the next opening below starts with note names.
    EXPECT_EQ(GetCurrentNameSet(), NAMELIST_NOTE);
    int nChecked = 0;
    CModalDriver driver2({ [&](HWND h, const SeenDialog&) {
        nChecked = IsDlgButtonChecked(h, IDC_DEFNAMES_NOTE);
        Click(h, IDCANCEL);
    } });
    EXPECT_TRUE(DefineNamesDialog(NULL));
    EXPECT_EQ(nChecked, BST_CHECKED);
    // put back for the other tests
    CModalDriver driver3({ [&](HWND h, const SeenDialog&) {
        CheckRadioButton(h, IDC_DEFNAMES_PATCH, IDC_DEFNAMES_CTRL, IDC_DEFNAMES_PATCH);
        Notify(h, IDC_DEFNAMES_PATCH, BN_CLICKED);
        Click(h, IDOK);
    } });
    DefineNamesDialog(NULL);
}

} // namespace
