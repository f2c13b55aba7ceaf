// The message loop: the accelerator tables as built, the order of the key
// translation chain, the dialogs' message-filter hook, and the loop's ending.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <tuple>
#include <vector>
#include "resource.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "app/frame/msgloop.h"
#include "shell/helpers/settings.h"

namespace {

// Tests how a key press becomes a command. The built accelerator tables are read back and compared
// with the lists kept here, in sorted order so that the order in the resource does not matter. The
// rest runs on CommandProbe, which puts a small recording window in place of g_hwndFrame and
// restores the globals afterwards. Each case sets the key state, feeds in one hand-made message,
// drains the queue and then looks at s_commands. The last test runs the real message loop to its
// end, with playback off and on.
struct Accel { BYTE fVirt; WORD key; WORD cmd; };
bool operator<(const Accel& a, const Accel& b)
{
    return std::tie(a.cmd, a.key, a.fVirt) < std::tie(b.cmd, b.key, b.fVirt);
}
bool operator==(const Accel& a, const Accel& b)
{
    return a.cmd == b.cmd && a.key == b.key && a.fVirt == b.fVirt;
}

// Short names for the flags, to keep the tables readable. An entry without V holds a character
// code and is matched against WM_CHAR; with V it holds a virtual key and is matched against
// WM_KEYDOWN.
const BYTE V = FVIRTKEY, C = FCONTROL, S = FSHIFT, A = FALT, N = FNOINVERT;

// Codes below 27 without V are control characters, numbered by letter: 15 is Ctrl+O, 19 is Ctrl+S
// and 21 is Ctrl+U.
const Accel s_aBasic[] = {
    { N, 15, IDM_FILE_OPEN }, { N, 19, IDM_FILE_SAVE }, { N, 21, IDM_RT_UPDATEPATCHCACHE },
    { V | C | N, 'K', IDM_RT_VIRTUALPIANO }, { V | N, VK_CLEAR, IDM_SEL_NONE },
    { V | C | N, VK_CLEAR, IDM_SEL_ALL }, { V | S | N, VK_CLEAR, IDM_SEL_BYFILTER },
    { V | N, VK_F1, IDM_HELP_ONVIEW }, { V | C | N, VK_F1, IDM_EDIT_NEVER },
    { V | A | N, VK_F1, IDM_EDIT_UNDO }, { V | N, VK_F10, IDM_SEL_THRUNOW },
    { V | C | N, VK_F10, IDM_SEL_THRUEND }, { V | S | N, VK_F10, IDM_SEL_BYTIME },
    { V | N, VK_F12, IDM_FILE_SAVEAS }, { V | C | N, VK_F12, IDM_FILE_OPEN },
    { V | S | N, VK_F12, IDM_FILE_SAVE }, { V | N, VK_F2, IDM_EDIT_COPY }, { V | C | N, VK_F2, IDM_EDIT_CUT },
    { V | S | N, VK_F2, IDM_EDIT_PASTE }, { V | C | S | N, VK_F2, IDM_EDIT_PASTESPECIAL },
    { V | N, VK_F3, IDM_GOTO_SEARCHNEXT }, { V | S | N, VK_F3, IDM_RT_STEPRECORD },
    { V | A | N, VK_F4, IDM_FILE_EXIT }, { V | N, VK_F5, IDM_GOTO_TIME },
    { V | A | N, VK_F5, IDM_GOTO_SEARCHNEXT }, { V | N, VK_F7, IDM_GOTO_FROM }, { V | N, VK_F8, IDM_GOTO_THRU },
    { V | N, VK_F9, IDM_SEL_FROMNOW }, { V | C | N, VK_F9, IDM_SEL_FROMSTART },
    { V | S | N, VK_F9, IDM_SEL_BYTIME }, { V | N, VK_HELP, IDM_HELP_ONVIEW },
};
// These four carry no N, unlike the entries in the other two tables, and the comparison includes
// that flag.
const Accel s_aDosView[] = {
    { V, VK_F6, IDM_VIEW_SWITCH_F6 }, { V | S, VK_F6, IDM_VIEW_SWITCH_SHIFTF6 },
    { V | C, VK_F6, IDM_VIEW_SWITCH_CTRLF6 }, { V | A, VK_F6, IDM_VIEW_SWITCH_ALTF6 },
};
// Keys that would clash with typing or editing in a text. Character entries depend on case, so R
// and W are listed in both forms.
const Accel s_aNonText[] = {
    { N, '/', IDM_TRACK_SOLO }, { N, '\\', IDM_TRACK_UNSOLO }, { N, 1, IDM_EDIT_REDO }, { N, 3, IDM_EDIT_COPY },
    { N, 22, IDM_EDIT_PASTE }, { N, 24, IDM_EDIT_CUT }, { N, 26, IDM_EDIT_UNDO }, { N, 'R', IDM_RT_RECORD },
    { N, 'r', IDM_RT_RECORD }, { V | C | S | N, 'V', IDM_EDIT_PASTESPECIAL },
    { V | A | N, VK_BACK, IDM_EDIT_UNDO }, { V | S | N, VK_DELETE, IDM_EDIT_CUT },
    { V | C | N, VK_END, IDM_GOTO_END }, { V | C | N, VK_HOME, IDM_GOTO_BEGINNING },
    { V | C | N, VK_INSERT, IDM_EDIT_COPY }, { V | S | N, VK_INSERT, IDM_EDIT_PASTE },
    { V | C | S | N, VK_INSERT, IDM_EDIT_PASTESPECIAL }, { V | C | N, VK_NEXT, IDM_GOTO_NEXTMEASURE },
    { V | C | N, VK_PRIOR, IDM_GOTO_PREVMEASURE }, { V | N, VK_SPACE, IDM_RT_PLAY },
    { V | C | N, VK_SPACE, IDM_RT_REJECTLOOPTAKE }, { N, 'W', IDM_RT_REWIND }, { N, 'w', IDM_RT_REWIND },
};

std::vector<Accel> ReadBack(LPCSTR pszName)
{
    std::vector<Accel> v;
    HACCEL hAccel = LoadAccelerators(GetModuleHandle(NULL), pszName);
    // A missing table gives an empty list, which then fails the size check in the test.
    if (!hAccel)
        return v;
    // Without a buffer the call only returns the number of entries, which sizes the one used next.
    int n = CopyAcceleratorTable(hAccel, NULL, 0);
    std::vector<ACCEL> raw(n);
    CopyAcceleratorTable(hAccel, raw.data(), n);
    // Keeps only the five flags the lists use, so that any other bit in the loaded entry does not
    // count as a difference.
    for (const ACCEL& a : raw)
        v.push_back({ (BYTE)(a.fVirt & (V | C | S | A | N)), a.key, a.cmd });
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(Accelerators, TablesAsBuiltMatchTheirLists)
{
    static const struct { LPCSTR pszName; const Accel* pBegin; size_t n; } s_aTables[] = {
        { "BasicAccelerators", s_aBasic, sizeof s_aBasic / sizeof *s_aBasic },
        { "NonTextAccelerators", s_aNonText, sizeof s_aNonText / sizeof *s_aNonText },
        { "DosViewAccelerators", s_aDosView, sizeof s_aDosView / sizeof *s_aDosView },
    };
    for (const auto& t : s_aTables) {
        std::vector<Accel> want(t.pBegin, t.pBegin + t.n);
        std::sort(want.begin(), want.end());
        std::vector<Accel> got = ReadBack(t.pszName);
        // Has to stop on a mismatch, because the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), want.size()) << t.pszName;
        for (size_t i = 0; i < want.size(); i++)
            EXPECT_TRUE(got[i] == want[i]) << t.pszName << ": command " << want[i].cmd << " key " << want[i].key
                                           << " flags " << (int)want[i].fVirt << " read back as command "
                                           << got[i].cmd << " key " << got[i].key << " flags " << (int)got[i].fVirt;
    }
    EXPECT_TRUE(LoadAcceleratorTables(GetModuleHandle(NULL)));
}

namespace {

std::vector<WPARAM> s_commands;

LRESULT CALLBACK CommandProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND || msg == WMU_CONTEXTHELP) {
        // Command ids are at most 65535 after LOWORD, so adding 100000 keeps help requests apart
        // in the same list: context 4242 is recorded as 104242.
        s_commands.push_back(msg == WM_COMMAND ? LOWORD(wParam) : 100000 + wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void SetModifiers(BOOL bCtrl, BOOL bShift)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    // Sets the general key and the left one together, so the state agrees whichever of them is
    // asked for. Alt is always released.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = bCtrl ? 0x80 : 0;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = bShift ? 0x80 : 0;
    keys[VK_MENU] = keys[VK_LMENU] = 0;
    SetKeyboardState(keys);
}

// a stand-in frame that records the commands it gets
class CommandProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc = {};
        wc.lpfnWndProc = CommandProbeProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.lpszClassName = "MolvCommandProbe";
        // From the second test on the class already exists and this call fails; that does no harm,
        // and a real failure shows up when the window is created.
        RegisterClass(&wc);
        m_hwndSaved = g_hwndFrame;
        m_hwndClientSaved = g_hwndMDIClient;
        g_hwndFrame = CreateWindow("MolvCommandProbe", "", WS_OVERLAPPED, 0, 0, 100, 100,
                                   NULL, NULL, GetModuleHandle(NULL), NULL);
        // No MDI client takes part, so the results depend on the accelerator tables and the key
        // state alone.
        g_hwndMDIClient = NULL;
        ASSERT_NE(g_hwndFrame, (HWND)NULL);
        ASSERT_TRUE(LoadAcceleratorTables(GetModuleHandle(NULL)));
        m_bDosSaved = g_bDosViewKeys;
        s_commands.clear();
    }
    void TearDown() override
    {
        SetModifiers(FALSE, FALSE);
        g_bDosViewKeys = m_bDosSaved;
        SetTextEntryMode(FALSE);
        DestroyWindow(g_hwndFrame);
        g_hwndFrame = m_hwndSaved;
        g_hwndMDIClient = m_hwndClientSaved;
        // Comes last, so messages still queued are handled with the saved globals back in place,
        // and a leftover WM_QUIT is dropped before the next test.
        Drain();
    }
    void Drain()
    {
        MSG msg;
        // The limit stops a window that keeps causing new messages from holding the test forever.
        // WM_QUIT is taken out but has no window to go to, so it is not dispatched.
        for (int i = 0; i < 100 && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); i++)
            if (msg.message != WM_QUIT)
                DispatchMessage(&msg);
    }
    HWND m_hwndSaved, m_hwndClientSaved;
    BOOL m_bDosSaved;
};

} // namespace

TEST_F(CommandProbe, TranslationOrder)
{
    static const struct {
        const char* pszWhat;
        UINT msg;
        WPARAM key;
        BOOL bCtrl, bShift, bDosKeys, bTextEntry;
        // Space and r appear twice, with and without text entry, to show that only the non-text
        // table is switched off; Ctrl+O from the basic table works in both.
        int nCommand;       // 0: none, the key goes to its window
    } s_aCases[] = {
        { "F6 with DOS view keys",         WM_KEYDOWN, VK_F6,    FALSE, FALSE, TRUE,  FALSE, IDM_VIEW_SWITCH_F6 },
        { "Ctrl+F6 with DOS view keys",    WM_KEYDOWN, VK_F6,    TRUE,  FALSE, TRUE,  FALSE, IDM_VIEW_SWITCH_CTRLF6 },
        { "F6 without them",               WM_KEYDOWN, VK_F6,    FALSE, FALSE, FALSE, FALSE, 0 },
        { "Space plays",                   WM_KEYDOWN, VK_SPACE, FALSE, FALSE, FALSE, FALSE, IDM_RT_PLAY },
        { "Space types in a text",         WM_KEYDOWN, VK_SPACE, FALSE, FALSE, FALSE, TRUE,  0 },
        { "Ctrl+O opens, even in a text",  WM_CHAR,    15,       FALSE, FALSE, FALSE, TRUE,  IDM_FILE_OPEN },
        { "r records",                     WM_CHAR,    'r',      FALSE, FALSE, FALSE, FALSE, IDM_RT_RECORD },
        { "r types in a text",             WM_CHAR,    'r',      FALSE, FALSE, FALSE, TRUE,  0 },
        { "F1 is help on the view",        WM_KEYDOWN, VK_F1,    FALSE, FALSE, FALSE, TRUE,  IDM_HELP_ONVIEW },
        { "Ctrl+K virtual piano",          WM_KEYDOWN, 'K',      TRUE,  FALSE, FALSE, FALSE, IDM_RT_VIRTUALPIANO },
        { "Ctrl+Shift+V in a text",        WM_KEYDOWN, 'V',      TRUE,  TRUE,  FALSE, TRUE,  0 },
        { "Ctrl+Shift+V",                  WM_KEYDOWN, 'V',      TRUE,  TRUE,  FALSE, FALSE, IDM_EDIT_PASTESPECIAL },
        { "Ctrl+Shift+F2 (basic table)",   WM_KEYDOWN, VK_F2,    TRUE,  TRUE,  FALSE, FALSE, IDM_EDIT_PASTESPECIAL },
    };
    for (const auto& c : s_aCases) {
        s_commands.clear();
        SetModifiers(c.bCtrl, c.bShift);
        g_bDosViewKeys = c.bDosKeys;
        SetTextEntryMode(c.bTextEntry);
        // A message as the queue would give it, with a repeat count of 1 in lParam. The modifiers
        // are not part of it, which is why they are set in the key state first.
        MSG msg = { g_hwndFrame, c.msg, c.key, 1, 0, { 0, 0 } };
        TranslateAndDispatch(&msg);
        SetModifiers(FALSE, FALSE);
        // Handles whatever the key left in the queue, so that a command still waiting is counted
        // here and nothing spills into the next row.
        Drain();
        if (c.nCommand) {
            // Exactly one is required: a key found in two tables must not run its command twice,
            // and the next line reads element 0.
            ASSERT_EQ(s_commands.size(), 1u) << c.pszWhat;
            EXPECT_EQ((int)s_commands[0], c.nCommand) << c.pszWhat;
        } else {
            EXPECT_TRUE(s_commands.empty()) << c.pszWhat;
        }
    }
}

TEST_F(CommandProbe, DialogHookGivesHelpAndThePiano)
{
    static const struct {
        const char* pszWhat;
        int nCode;
        UINT msg;
        WPARAM key;
        BOOL bCtrl, bShift;
        UINT nHelp;
        LRESULT lAnswer;
        WPARAM posted;      // 0 none; 100000 + context for help
    } s_aCases[] = {
        { "F1 with a context",        MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, FALSE, FALSE, 4242, 1, 104242 },
        { "F1 without a context",     MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, FALSE, FALSE, 0,    0, 0 },
        { "Ctrl+F1 is the dialog's",  MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, TRUE,  FALSE, 4242, 0, 0 },
        { "Ctrl+K starts the piano",  MSGF_DIALOGBOX, WM_KEYDOWN, 'K',   TRUE,  FALSE, 0,    1, IDM_RT_VIRTUALPIANO },
        { "Ctrl+Shift+K does not",    MSGF_DIALOGBOX, WM_KEYDOWN, 'K',   TRUE,  TRUE,  0,    0, 0 },
        { "K alone is typed",         MSGF_DIALOGBOX, WM_KEYDOWN, 'K',   FALSE, FALSE, 0,    0, 0 },
        { "key up is left alone",     MSGF_DIALOGBOX, WM_KEYUP,   VK_F1, FALSE, FALSE, 4242, 0, 0 },
        { "menus are not handled",    MSGF_MENU,      WM_KEYDOWN, VK_F1, FALSE, FALSE, 4242, 0, 0 },
    };
    for (const auto& c : s_aCases) {
        s_commands.clear();
        // The earlier context is kept and put back after the call, so the rows do not affect each
        // other.
        UINT nOld = SetHelpContext(c.nHelp);
        SetModifiers(c.bCtrl, c.bShift);
        MSG msg = { g_hwndFrame, c.msg, c.key, 1, 0, { 0, 0 } };
        // Called directly with the code Windows would pass to the hook, so no dialog is needed. An
        // answer of 1 means the key was used up and the dialog must not see it; 0 leaves it to the
        // dialog.
        EXPECT_EQ(MsgFilterHook(c.nCode, 0, (LPARAM)&msg), c.lAnswer) << c.pszWhat;
        SetModifiers(FALSE, FALSE);
        SetHelpContext(nOld);
        Drain();
        if (c.posted) {
            ASSERT_EQ(s_commands.size(), 1u) << c.pszWhat;
            EXPECT_EQ(s_commands[0], c.posted) << c.pszWhat;
        } else {
            EXPECT_TRUE(s_commands.empty()) << c.pszWhat;
        }
    }
}

TEST_F(CommandProbe, LoopRunsUntilQuitInBothForms)
{
    // The loop is run once with playback off and once with it on, as both have to deliver messages
    // and end in the same way.
    for (BOOL bPlaying : { FALSE, TRUE }) {
        s_commands.clear();
        g_bPlaying = bPlaying;
        PostMessage(g_hwndFrame, WM_COMMAND, 301, 0);
        PostMessage(g_hwndFrame, WM_COMMAND, 302, 0);
        // Windows hands out WM_QUIT only after the posted messages, so both commands must arrive
        // before the loop ends.
        PostQuitMessage(7);
        // The loop's result is the exit code given to PostQuitMessage.
        EXPECT_EQ(MessageLoop(), 7) << bPlaying;
        // Reset before the checks, because the ASSERT below leaves the test when it fails and
        // would keep the flag set.
        g_bPlaying = FALSE;
        ASSERT_EQ(s_commands.size(), 2u) << bPlaying;
        EXPECT_EQ(s_commands[1], 302u);
        MSG msg;
        // The loop has to take the quit message out itself; one left behind would end the second
        // pass before its commands ran.
        EXPECT_FALSE(PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "quit left behind";
    }
}
