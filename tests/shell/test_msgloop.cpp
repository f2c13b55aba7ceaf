// The message loop: the accelerator tables as built, the order of the key
// translation chain, the dialogs' message-filter hook, and the loop's ending.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <tuple>
#include <vector>
#include "resource.h"
#include "shell/frame.h"
#include "shell/hooks.h"
#include "shell/msgloop.h"
#include "shell/settings.h"

namespace {

// Compares the accelerator tables in the program's resources with written-out lists, then drives
// the key translation, the dialog hook and the message loop. For the latter a probe window takes
// the place of the frame in g_hwndFrame, and its window procedure appends each command or help
// request to s_commands. A key case empties that list, sets the modifier keys and the modes, makes
// its call, and drains the queue before looking at the result, because a command may be posted
// instead of sent. The globals changed along the way are put back for the next test.
struct Accel { BYTE fVirt; WORD key; WORD cmd; };
// Ordering by all three fields lets two sorted lists be compared entry by entry, whatever order
// the resource keeps.
bool operator<(const Accel& a, const Accel& b)
{
    return std::tie(a.cmd, a.key, a.fVirt) < std::tie(b.cmd, b.key, b.fVirt);
}
bool operator==(const Accel& a, const Accel& b)
{
    return a.cmd == b.cmd && a.key == b.key && a.fVirt == b.fVirt;
}

// Being constants, these can be combined in the braces below: V | C | N is an int, but a constant
// that fits a BYTE is no narrowing error.
const BYTE V = FVIRTKEY, C = FCONTROL, S = FSHIFT, A = FALT, N = FNOINVERT;

// Rows without V match the character of a WM_CHAR, so 15 is Ctrl+O; rows with V match the virtual
// key of a key-down together with exactly the listed modifiers. One command may have several keys,
// as 102 has both Ctrl+O and Ctrl+F12.
const Accel s_aBasic[] = {
    { N, 15, 102 }, { N, 19, 103 }, { N, 21, 208 }, { V | C | N, 'K', 210 },
    { V | N, VK_CLEAR, 308 }, { V | C | N, VK_CLEAR, 307 }, { V | S | N, VK_CLEAR, 309 },
    { V | N, VK_F1, 851 }, { V | C | N, VK_F1, 516 }, { V | A | N, VK_F1, 501 },
    { V | N, VK_F10, 304 }, { V | C | N, VK_F10, 306 }, { V | S | N, VK_F10, 301 },
    { V | N, VK_F12, 104 }, { V | C | N, VK_F12, 102 }, { V | S | N, VK_F12, 103 },
    { V | N, VK_F2, 504 }, { V | C | N, VK_F2, 505 }, { V | S | N, VK_F2, 506 }, { V | C | S | N, VK_F2, 507 },
    { V | N, VK_F3, 409 }, { V | S | N, VK_F3, 204 }, { V | A | N, VK_F4, 110 },
    { V | N, VK_F5, 401 }, { V | A | N, VK_F5, 409 }, { V | N, VK_F7, 402 }, { V | N, VK_F8, 403 },
    { V | N, VK_F9, 303 }, { V | C | N, VK_F9, 305 }, { V | S | N, VK_F9, 301 },
    { V | N, VK_HELP, 851 },
};
// These rows carry no N, and since ReadBack keeps that flag, the resource must lack it too.
const Accel s_aDosView[] = {
    { V, VK_F6, 567 }, { V | S, VK_F6, 568 }, { V | C, VK_F6, 569 }, { V | A, VK_F6, 570 },
};
// Character rows tell upper from lower case, so letters such as R and W need two rows. Plain
// letters and the space bar belong here and not in the basic table, because they must type when a
// text has the input.
const Accel s_aNonText[] = {
    { N, '/', 669 }, { N, '\\', 670 }, { N, 1, 502 }, { N, 3, 504 }, { N, 22, 506 }, { N, 24, 505 },
    { N, 26, 501 }, { N, 'R', 202 }, { N, 'r', 202 }, { V | C | S | N, 'V', 507 },
    { V | A | N, VK_BACK, 501 }, { V | S | N, VK_DELETE, 505 }, { V | C | N, VK_END, 405 },
    { V | C | N, VK_HOME, 404 }, { V | C | N, VK_INSERT, 504 }, { V | S | N, VK_INSERT, 506 },
    { V | C | S | N, VK_INSERT, 507 }, { V | C | N, VK_NEXT, 407 }, { V | C | N, VK_PRIOR, 406 },
    { V | N, VK_SPACE, 201 }, { V | C | N, VK_SPACE, 206 }, { N, 'W', 203 }, { N, 'w', 203 },
};

// A table that cannot be loaded comes back empty, and the size check in the test then fails with
// its name.
std::vector<Accel> ReadBack(LPCSTR pszName)
{
    std::vector<Accel> v;
    HACCEL hAccel = LoadAccelerators(GetModuleHandle(NULL), pszName);
    if (!hAccel)
        return v;
    // Without a buffer the call only returns the number of entries, which sizes the vector for the
    // second call.
    int n = CopyAcceleratorTable(hAccel, NULL, 0);
    std::vector<ACCEL> raw(n);
    CopyAcceleratorTable(hAccel, raw.data(), n);
    // The mask drops other bits of the flag byte, since the last entry of a resource table may be
    // marked there with 0x80.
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
        // This has to stop the test, as the loop below indexes both lists by the length of one.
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
    // Help contexts are moved up by 100000, beyond any 16-bit command number, so 4242 is recorded
    // as 104242 and cannot be taken for a command.
    if (msg == WM_COMMAND || msg == WMU_CONTEXTHELP) {
        s_commands.push_back(msg == WM_COMMAND ? LOWORD(wParam) : 100000 + wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Changes the key state of this thread, which accelerator matching looks at, so no real key need
// be held. The high bit 0x80 means down; the general and the left-hand code are set together, and
// Alt is always released.
void SetModifiers(BOOL bCtrl, BOOL bShift)
{
    BYTE keys[256];
    GetKeyboardState(keys);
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
        // The class stays registered after the first test, so later calls fail harmlessly; the
        // check of the window handle below covers what matters.
        RegisterClass(&wc);
        m_hwndSaved = g_hwndFrame;
        m_hwndClientSaved = g_hwndMDIClient;
        g_hwndFrame = CreateWindow("MolvCommandProbe", "", WS_OVERLAPPED, 0, 0, 100, 100,
                                   NULL, NULL, GetModuleHandle(NULL), NULL);
        // With no MDI client the tests depend on the accelerator tables and the probe alone.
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
        // The probe must go before the saved handle is restored, since g_hwndFrame holds the only
        // copy of its handle.
        DestroyWindow(g_hwndFrame);
        g_hwndFrame = m_hwndSaved;
        g_hwndMDIClient = m_hwndClientSaved;
        Drain();
    }
    void Drain()
    {
        MSG msg;
        // The bound of 100 keeps a window that goes on posting from hanging the test. A WM_QUIT is
        // taken out and dropped, so it cannot end a later loop.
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
        // The table tells apart the conditions of each step: F6 counts only with the DOS view
        // keys, Space and Ctrl+Shift+V only outside a text, and basic keys such as F1 and Ctrl+O
        // even inside one.
        int nCommand;       // 0: none, the key goes to its window
    } s_aCases[] = {
        { "F6 with DOS view keys",         WM_KEYDOWN, VK_F6,    FALSE, FALSE, TRUE,  FALSE, 567 },
        { "Ctrl+F6 with DOS view keys",    WM_KEYDOWN, VK_F6,    TRUE,  FALSE, TRUE,  FALSE, 569 },
        { "F6 without them",               WM_KEYDOWN, VK_F6,    FALSE, FALSE, FALSE, FALSE, 0 },
        { "Space plays",                   WM_KEYDOWN, VK_SPACE, FALSE, FALSE, FALSE, FALSE, 201 },
        { "Space types in a text",         WM_KEYDOWN, VK_SPACE, FALSE, FALSE, FALSE, TRUE,  0 },
        { "Ctrl+O opens, even in a text",  WM_CHAR,    15,       FALSE, FALSE, FALSE, TRUE,  102 },
        { "r records",                     WM_CHAR,    'r',      FALSE, FALSE, FALSE, FALSE, 202 },
        { "r types in a text",             WM_CHAR,    'r',      FALSE, FALSE, FALSE, TRUE,  0 },
        { "F1 is help on the view",        WM_KEYDOWN, VK_F1,    FALSE, FALSE, FALSE, TRUE,  851 },
        { "Ctrl+K virtual piano",          WM_KEYDOWN, 'K',      TRUE,  FALSE, FALSE, FALSE, 210 },
        { "Ctrl+Shift+V in a text",        WM_KEYDOWN, 'V',      TRUE,  TRUE,  FALSE, TRUE,  0 },
        { "Ctrl+Shift+V",                  WM_KEYDOWN, 'V',      TRUE,  TRUE,  FALSE, FALSE, 507 },
        { "Ctrl+Shift+F2 (basic table)",   WM_KEYDOWN, VK_F2,    TRUE,  TRUE,  FALSE, FALSE, 507 },
    };
    for (const auto& c : s_aCases) {
        s_commands.clear();
        SetModifiers(c.bCtrl, c.bShift);
        g_bDosViewKeys = c.bDosKeys;
        SetTextEntryMode(c.bTextEntry);
        // The message is built by hand and never queued, so the modifiers come only from the key
        // state set just above.
        MSG msg = { g_hwndFrame, c.msg, c.key, 1, 0, { 0, 0 } };
        TranslateAndDispatch(&msg);
        SetModifiers(FALSE, FALSE);
        Drain();
        if (c.nCommand) {
            // Exactly one command: a key that has been translated must not run through a second
            // table as well.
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
        // The answer and the posted message go together: 1 means the hook took the key, and 0
        // leaves it to the dialog with nothing recorded.
        WPARAM posted;      // 0 none; 100000 + context for help
    } s_aCases[] = {
        { "F1 with a context",        MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, FALSE, FALSE, 4242, 1, 104242 },
        { "F1 without a context",     MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, FALSE, FALSE, 0,    0, 0 },
        { "Ctrl+F1 is the dialog's",  MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, TRUE,  FALSE, 4242, 0, 0 },
        { "Ctrl+K starts the piano",  MSGF_DIALOGBOX, WM_KEYDOWN, 'K',   TRUE,  FALSE, 0,    1, 210 },
        { "Ctrl+Shift+K does not",    MSGF_DIALOGBOX, WM_KEYDOWN, 'K',   TRUE,  TRUE,  0,    0, 0 },
        { "K alone is typed",         MSGF_DIALOGBOX, WM_KEYDOWN, 'K',   FALSE, FALSE, 0,    0, 0 },
        { "key up is left alone",     MSGF_DIALOGBOX, WM_KEYUP,   VK_F1, FALSE, FALSE, 4242, 0, 0 },
        { "menus are not handled",    MSGF_MENU,      WM_KEYDOWN, VK_F1, FALSE, FALSE, 4242, 0, 0 },
    };
    for (const auto& c : s_aCases) {
        s_commands.clear();
        // The previous context is kept and put back after the call, so the cases do not affect
        // each other.
        UINT nOld = SetHelpContext(c.nHelp);
        SetModifiers(c.bCtrl, c.bShift);
        MSG msg = { g_hwndFrame, c.msg, c.key, 1, 0, { 0, 0 } };
        // The hook procedure is called directly, so neither an installed hook nor an open dialog
        // is needed.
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
    // Both states of g_bPlaying are run, and the loop must give the same result in each.
    for (BOOL bPlaying : { FALSE, TRUE }) {
        s_commands.clear();
        g_bPlaying = bPlaying;
        PostMessage(g_hwndFrame, WM_COMMAND, 301, 0);
        PostMessage(g_hwndFrame, WM_COMMAND, 302, 0);
        // Windows delivers WM_QUIT only once the posted messages are gone, so both commands must
        // be handled before the loop returns the exit code 7.
        PostQuitMessage(7);
        EXPECT_EQ(MessageLoop(), 7) << bPlaying;
        // Reset before the assertions, so that a failing one cannot leave the flag set for other
        // tests.
        g_bPlaying = FALSE;
        ASSERT_EQ(s_commands.size(), 2u) << bPlaying;
        EXPECT_EQ(s_commands[1], 302u);
        MSG msg;
        // A quit message still in the queue would end the next message loop at once.
        EXPECT_FALSE(PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "quit left behind";
    }
}
