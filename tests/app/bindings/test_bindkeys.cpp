// Bound keys on a real frame: Ctrl+letters and F-keys through the message
// loop's translation, MIDI keys through the engine's input, the standard
// buttons of a dialog, and the beep of a binding that may not run.
#include "bindtest.h"
#include <memory>
#include <vector>
#include "resource.h"
#include "tarvek.h"
#include "app/frame/frame.h"
#include "app/frame/msgloop.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"
#include "support/framefixture.h"
#include "support/modaldriver.h"

namespace {

const int FN_DOSKEYS = 79;      // command 566, always enabled: it flips g_bDosViewKeys
const int FN_UNDO = 41;         // command 501: nothing to undo, so refused
const int FN_OK = 114, FN_CANCEL = 117;

class BindKeys : public BindTest {
protected:
    void SetUp() override
    {
        BindTest::SetUp();
        m_frame = std::make_unique<CTestFrame>();
        ASSERT_TRUE(m_frame->hwnd());
        TakeCommands(m_frame->hwnd());
    }
    void TearDown() override
    {
        SetMidiRemote(NULL, FALSE);
        m_frame.reset();
        BindTest::TearDown();
    }
    std::unique_ptr<CTestFrame> m_frame;
};

TEST_F(BindKeys, ComputerKeysRunTheirCommandsOrBeep)
{
    g_aKeyBindings[2] = MAKEBINDING(FN_DOSKEYS, 0);                 // Ctrl+C
    g_aKeyBindings[26 + 3 * 4] = MAKEBINDING(FN_DOSKEYS, 0);        // F5
    g_aKeyBindings[26 + 3 * 4 + 1] = MAKEBINDING(FN_DOSKEYS, 0);    // Ctrl+F5
    g_aKeyBindings[26 + 3 * 3] = MAKEBINDING(FN_DOSKEYS, 0);        // F4
    g_aKeyBindings[3] = MAKEBINDING(FN_UNDO, 0);                    // Ctrl+D
    g_aKeyBindings[5] = MAKEBINDING(500, 0);                        // Ctrl+F: no such function
    static const struct {
        const char* pszWhat;
        UINT vk;
        BOOL bCtrl, bShift, bAlt;
        BOOL bConsumed;
        int nCmd;           // posted to the frame, 0 none
        int nBeeps;
    } s_aCases[] = {
        { "Ctrl+C", 'C', TRUE, FALSE, FALSE, TRUE, IDM_VIEW_DOSKEYS, 0 },
        { "Ctrl+Shift+C uses Ctrl+C", 'C', TRUE, TRUE, FALSE, TRUE, IDM_VIEW_DOSKEYS, 0 },
        { "F5", VK_F5, FALSE, FALSE, FALSE, TRUE, IDM_VIEW_DOSKEYS, 0 },
        { "Ctrl+Shift+F5 uses Ctrl+F5", VK_F5, TRUE, TRUE, FALSE, TRUE, IDM_VIEW_DOSKEYS, 0 },
        { "Shift+F5 is unbound", VK_F5, FALSE, TRUE, FALSE, FALSE, 0, 0 },
        { "Alt+F4 runs F4's binding", VK_F4, FALSE, FALSE, TRUE, TRUE, IDM_VIEW_DOSKEYS, 0 },
        { "a refused command beeps", 'D', TRUE, FALSE, FALSE, TRUE, 0, 1 },
        { "an unknown function is unbound", 'F', TRUE, FALSE, FALSE, FALSE, 0, 0 },
        { "a plain letter is no binding", 'C', FALSE, FALSE, FALSE, FALSE, 0, 0 },
    };
    HWND hwndFrame = m_frame->hwnd();
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszWhat);
        s_nBeeps = 0;
        MSG msg = KeyMsg(c.vk, c.bAlt);
        msg.hwnd = hwndFrame;
        BOOL bConsumed;
        {
            CHeldKeys keys(c.bCtrl, c.bShift, c.bAlt);
            bConsumed = TranslateBindingKey(&msg);
        }
        EXPECT_EQ(bConsumed, c.bConsumed);
        EXPECT_EQ(s_nBeeps, c.nBeeps);
        std::vector<WPARAM> cmds = TakeCommands(hwndFrame);
        if (c.nCmd) {
            ASSERT_EQ(cmds.size(), 1u);
            EXPECT_EQ(LOWORD(cmds[0]), c.nCmd);
            EXPECT_EQ(HIWORD(cmds[0]), 1);      // the accelerator mark
        } else {
            EXPECT_TRUE(cmds.empty());
        }
    }
}

// Through the message loop's own chain: the binding wins over the accelerator
// and its command runs.
TEST_F(BindKeys, ABoundKeyWinsOverTheAccelerator)
{
    HWND hwndFrame = m_frame->hwnd();
    g_aKeyBindings[26 + 3 * 9] = MAKEBINDING(FN_DOSKEYS, 0);        // F10, Thru = Now otherwise
    BOOL bBefore = g_bDosViewKeys;
    MSG msg = KeyMsg(VK_F10);
    msg.hwnd = hwndFrame;
    {
        CHeldKeys keys(FALSE, FALSE);
        TranslateAndDispatch(&msg);
    }
    std::vector<WPARAM> cmds = TakeCommands(hwndFrame);
    ASSERT_EQ(cmds.size(), 1u);
    SendMessage(hwndFrame, WM_COMMAND, cmds[0], 0);
    EXPECT_NE(g_bDosViewKeys, bBefore);
}

// A MIDI key played on the input reaches the frame from the engine and runs
// its command; a refused one is silent.
TEST_F(BindKeys, MidiKeysFromTheEngineRunTheirCommands)
{
    HWND hwndFrame = m_frame->hwnd();
    g_aMidiBindings[60] = MAKEBINDING(FN_DOSKEYS, 0);
    g_aMidiBindings[62] = MAKEBINDING(FN_UNDO, 0);
    g_bRemoteControl = TRUE;
    g_nShiftKey = SHIFTKEY_CONTROLLER + 64;     // a controller: every key counts
    SetMidiRemote(hwndFrame, TRUE);
    BOOL bBefore = g_bDosViewKeys;
    SEQINJECTMIDIIN(0x90 | (60 << 8) | (100 << 16));
    SEQINJECTMIDIIN(0x80 | (60 << 8));
    for (int i = 0; i < 100 && g_bDosViewKeys == bBefore; i++) {
        CTestFrame::Pump();
        Sleep(10);
    }
    EXPECT_NE(g_bDosViewKeys, bBefore);

    SEQINJECTMIDIIN(0x90 | (62 << 8) | (100 << 16));
    SEQINJECTMIDIIN(0x80 | (62 << 8));
    MSG msg;
    BOOL bArrived = FALSE;
    for (int i = 0; i < 100 && !bArrived; i++) {
        bArrived = PeekMessage(&msg, hwndFrame, WMU_MIDIREMOTEKEY, WMU_MIDIREMOTEKEY, PM_REMOVE);
        if (!bArrived) Sleep(10);
    }
    ASSERT_TRUE(bArrived);
    EXPECT_EQ(msg.wParam, 62u);
    DispatchMessage(&msg);
    EXPECT_EQ(s_nBeeps, 0);
    EXPECT_TRUE(TakeCommands(hwndFrame).empty());
    SetMidiRemote(hwndFrame, FALSE);
}

// A key bound to OK presses the OK of a box the frame owns; with no such box
// it is refused.
TEST_F(BindKeys, StandardButtonsPressTheActiveDialogs)
{
    HWND hwndFrame = m_frame->hwnd();
    EXPECT_EQ(ExecBinding(hwndFrame, MAKEBINDING(FN_OK, 0)), EXEC_REFUSED);
    static const struct { int nFunction, nAnswer; } s_aCases[] = { { FN_OK, IDOK }, { FN_CANCEL, IDCANCEL } };
    for (const auto& c : s_aCases) {
        int nExec = -1;
        CModalDriver driver({ [&](HWND, const SeenDialog&) { nExec = ExecBinding(hwndFrame, MAKEBINDING(c.nFunction, 0)); } });
        int nAnswer = MsgBoxOkCancel(hwndFrame, "Bound buttons", 0, 0);
        EXPECT_EQ(nExec, EXEC_DONE);
        EXPECT_EQ(nAnswer, c.nAnswer);
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    g_bBindingDialogOpen = TRUE;        // never inside the Key Bindings dialog
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
        EXPECT_EQ(ExecBinding(hwndFrame, MAKEBINDING(FN_OK, 0)), EXEC_REFUSED);
        PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    } });
    EXPECT_EQ(MsgBoxOkCancel(hwndFrame, "Bound buttons", 0, 0), IDCANCEL);
    g_bBindingDialogOpen = FALSE;
}

} // namespace
