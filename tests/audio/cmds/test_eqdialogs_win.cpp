// The equaliser and Remove Silence dialogs on the test display through real
// messages: the sliders and their labels, Reset, Cancel keeping what was
// there, F2 following the filter type, values out of range refused with the
// field dialog's message and nothing stored, the stock gate in percent.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "orvaud.h"
#include "orvutil.h"
#include "resource.h"
#include "res_audioeq.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "audio/cmds/eqdialogs.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"

namespace {

// The gains and fields these dialogs work on are globals that outlive a dialog and a test. The
// setup clears just the graphic equaliser's; a test of the other two dialogs sets up the values it
// depends on or compares with what was there.
class EqDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureShellTestSetup();
        // Half this rate bounds the parametric frequencies: 44100 gives 22050. The parametric test
        // changes the rate midway and sets it back.
        CAUDTRANSPORT::SETSAMPLERATE(44100);
        // The gains exist twice: the array the dialog opens from and the fields it fills on OK.
        // Both are zeroed, so a slider starts at position 24, which is 0 dB.
        for (int i = 0; i < GEQ_BANDS; i++) {
            g_anGraphEqDlgGains[i] = 0;
            g_aGraphEqFields[i].lValue = 0;
        }
    }
};

// Reads at most 63 characters of a control's text; without any text the result is an empty string.
std::string Text(HWND h, int id)
{
    char sz[64] = "";
    GetDlgItemText(h, id, sz, sizeof sz);
    return sz;
}

// Sends the dialog what a scroll bar control sends its parent: the code in the low word, the thumb
// position in the high word and the bar's handle in lParam. The calls are synchronous, so labels
// and positions can be read straight afterwards. nThumb counts only for the two thumb codes.
void Scroll(HWND h, int idBar, int nCode, int nTimes = 1, int nThumb = 0)
{
    for (int i = 0; i < nTimes; i++)
        SendMessage(h, WM_VSCROLL, MAKEWPARAM(nCode, nThumb), (LPARAM)GetDlgItem(h, idBar));
}

// Builds the expected message with the program's own formatter, so the tests hold no copy of its
// wording.
std::string FieldErrorText(int nKind, int a, int b)
{
    char sz[129];
    FormatFieldError(nKind, a, b, sz, sizeof sz);
    return sz;
}

TEST_F(EqDialogs, GraphicSlidersSetTheirBandsAndOkStoresThem)
{
    std::vector<std::string> labels;
    std::vector<int> pos;
    // The driver has to exist before the dialog opens, because GraphicEqDialog returns only once
    // its dialog is closed; the lambda does its work in between.
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        // A line is 1 dB and upwards is louder: six steps take the position from 24 to 18, shown
        // as +6dB.
        Scroll(h, 215, SB_LINEUP, 6);           // "1k" +6
        Scroll(h, 206, SB_TOP);                 // "32Hz" to the top
        Scroll(h, 219, SB_BOTTOM);              // "16.5k" to the bottom
        // A page is four positions: 24 goes to 28, which is -4dB.
        Scroll(h, 208, SB_PAGEDOWN);            // "130Hz" -4
        Scroll(h, 209, SB_THUMBTRACK, 1, 20);   // "260Hz" tracked to +4
        // Position 40 would read -16dB if it were taken; the expected results stay at 20 and +4dB
        // from the tracking before it.
        Scroll(h, 209, SB_THUMBPOSITION, 1, 40); // the release moves nothing
        for (int i = 0; i < GEQ_BANDS; i++) {
            labels.push_back(Text(h, g_aGraphEqBands[i].wGainLabel));
            pos.push_back(GetScrollPos(GetDlgItem(h, g_aGraphEqBands[i].wSlider), SB_CTL));
        }
        ShowWindow(h, SW_SHOW);
        // RDW_UPDATENOW paints the dialog and its controls before the call returns, so the
        // screenshot doesn't catch an unpainted window.
        RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot("grapheq", h);
        // Posted, not sent, so this handler finishes before the dialog begins to close.
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    ASSERT_TRUE(GraphicEqDialog(NULL));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].sCaption, "Graphic EQ");
    EXPECT_EQ(labels, (std::vector<std::string>{ "+24dB", "+0dB", "-4dB", "+4dB", "+0dB", "+6dB", "+0dB", "+0dB", "+0dB", "-24dB" }));
    // A position is 24 minus the gain, from 0 at +24 dB to 48 at -24 dB.
    EXPECT_EQ(pos, (std::vector<int>{ 0, 24, 28, 20, 24, 18, 24, 24, 24, 48 }));
    const int want[GEQ_BANDS] = { 24, 0, -4, 4, 0, 6, 0, 0, 0, -24 };
    for (int i = 0; i < GEQ_BANDS; i++) {
        EXPECT_EQ(g_anGraphEqDlgGains[i], want[i]) << i;
        // The cast brings back the sign of a gain held as a 16-bit word: -4 may be stored as
        // 65532.
        EXPECT_EQ((short)g_aGraphEqFields[i].lValue, want[i]) << i;
    }
}

// A slider with the focus shows it by a blinking pattern over its thumb; once
// the thumb is dragged, or moved by its keys, the pattern is over the thumb's
// new place, never left behind where the thumb was.
struct FocusLook {
    // Set once the values below have been read, so a test can tell a real look from the defaults.
    bool bDone = false;
    int nPosBefore = -1, nPosAfter = -1;
    // Both are relative to the window they belong to, so they compare only if the caret's window
    // is the slider; the tests assert that first.
    RECT rcThumb = {}, rcCaret = {};
    HWND hwndCaret = NULL;
};
// These are globals because a timer procedure has no parameter through which a test could pass its
// own data.
FocusLook g_look;
HWND g_hDlgLook;
int g_nLookTries;

// The thumb in the slider's client coordinates: full width, with top and bottom from the scroll
// bar's own report. If that report fails the rectangle is empty.
RECT ThumbRect(HWND hwndBar)
{
    SCROLLBARINFO sbi = {};
    sbi.cbSize = sizeof sbi;
    RECT rc = {};
    if (!GetScrollBarInfo(hwndBar, OBJID_CLIENT, &sbi)) return rc;
    GetClientRect(hwndBar, &rc);
    rc.top = sbi.xyThumbTop;
    rc.bottom = sbi.xyThumbBottom;
    return rc;
}

// Records the thumb and the caret, takes the screenshot and closes the dialog with OK, so both
// focus tests get TRUE from GraphicEqDialog.
void LookAtTheFocus(HWND hDlg, const char* pszShot)
{
    HWND hwndBar = GetDlgItem(hDlg, 209);
    g_look.nPosAfter = GetScrollPos(hwndBar, SB_CTL);
    g_look.rcThumb = ThumbRect(hwndBar);
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof gti;
    // The blinking pattern on a focused scroll bar is a caret, so the thread's caret window and
    // rectangle tell where it is drawn.
    GetGUIThreadInfo(GetCurrentThreadId(), &gti);
    g_look.hwndCaret = gti.hwndCaret;
    g_look.rcCaret = gti.rcCaret;
    g_look.bDone = true;
    SaveScreenshot(pszShot, hDlg);
    PostMessage(hDlg, WM_COMMAND, IDOK, 0);
}

// once the drag is through (bounded): the caret and the thumb
void CALLBACK AfterDrag(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer without a window repeats under an id of its own; it is stopped here and a new one
    // started if another wait is needed.
    KillTimer(NULL, id);
    HWND hwndBar = GetDlgItem(g_hDlgLook, 209);
    // Waits while the mouse is still captured or the thumb hasn't moved. The 40th call, about four
    // seconds in, looks anyway, so a drag that never happened ends in a failed assertion and not
    // in a hang.
    if (++g_nLookTries < 40 && (GetCapture() || GetScrollPos(hwndBar, SB_CTL) == g_look.nPosBefore)) {
        SetTimer(NULL, 0, 100, AfterDrag);
        return;
    }
    LookAtTheFocus(g_hDlgLook, "grapheq-dragged");
}

// Absolute mouse input runs from 0 to 65535 across the primary screen, so pixels are scaled: on a
// width of 1920, x = 1919 becomes 65535. The move flag is always added, so a button goes down or
// up at the given point.
void MouseTo(int x, int y, DWORD dwFlags)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | dwFlags;
    SendInput(1, &in, sizeof in);
}

// Compares the vertical extent only, with one pixel of tolerance at either end.
bool CaretOnThumb(const FocusLook& l)
{
    return l.rcCaret.top >= l.rcThumb.top - 1 && l.rcCaret.bottom <= l.rcThumb.bottom + 1;
}

// Uses real mouse input, which is queued and takes effect after the driver's lambda has returned
// to the message loop. The result therefore can't be read in the lambda and is left to AfterDrag.
TEST_F(EqDialogs, TheFocusPatternFollowsADraggedSliderThumb)
{
    g_look = FocusLook();
    g_nLookTries = 0;
    HWND hwndBar = NULL;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        g_hDlgLook = h;
        hwndBar = GetDlgItem(h, 209);
        ShowWindow(h, SW_SHOW);
        UpdateWindow(h);
        SetFocus(hwndBar);
        g_look.nPosBefore = GetScrollPos(hwndBar, SB_CTL);
        // The press must land on the thumb itself, since a press on the track beside it would page
        // instead of drag.
        RECT rc = ThumbRect(hwndBar);
        POINT pt = { (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 };
        ClientToScreen(hwndBar, &pt);
        MouseTo(pt.x, pt.y, 0);
        MouseTo(pt.x, pt.y, MOUSEEVENTF_LEFTDOWN);
        // Eight moves of 5 pixels give the scroll bar a drag to follow, not one jump.
        for (int dy = 5; dy <= 40; dy += 5) MouseTo(pt.x, pt.y + dy, 0);
        MouseTo(pt.x, pt.y + 40, MOUSEEVENTF_LEFTUP);
        SetTimer(NULL, 0, 100, AfterDrag);
    } });
    ASSERT_TRUE(GraphicEqDialog(NULL));
    ASSERT_TRUE(g_look.bDone);
    // Checked before the caret: with an unmoved thumb the pattern would match its old place and
    // prove nothing.
    ASSERT_GT(g_look.nPosAfter, g_look.nPosBefore) << "the drag did not move the thumb";
    ASSERT_EQ(g_look.hwndCaret, hwndBar) << "the slider with the focus shows no pattern";
    EXPECT_TRUE(CaretOnThumb(g_look))
        << "the pattern is at " << g_look.rcCaret.top << ".." << g_look.rcCaret.bottom << ", the thumb at "
        << g_look.rcThumb.top << ".." << g_look.rcThumb.bottom;
}

TEST_F(EqDialogs, TheFocusPatternFollowsASliderMovedByItsKeys)
{
    g_look = FocusLook();
    HWND hwndBar = NULL;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        hwndBar = GetDlgItem(h, 209);
        ShowWindow(h, SW_SHOW);
        UpdateWindow(h);
        SetFocus(hwndBar);
        g_look.nPosBefore = GetScrollPos(hwndBar, SB_CTL);
        // The keys are sent straight to the slider and handled before SendMessage returns, so no
        // timer is needed before looking.
        for (WPARAM vk : { VK_NEXT, VK_DOWN, VK_DOWN }) {
            SendMessage(hwndBar, WM_KEYDOWN, vk, 0);
            SendMessage(hwndBar, WM_KEYUP, vk, 0);
        }
        LookAtTheFocus(h, "grapheq-keys");
    } });
    ASSERT_TRUE(GraphicEqDialog(NULL));
    ASSERT_TRUE(g_look.bDone);
    ASSERT_GT(g_look.nPosAfter, g_look.nPosBefore) << "the keys did not move the thumb";
    ASSERT_EQ(g_look.hwndCaret, hwndBar) << "the slider with the focus shows no pattern";
    EXPECT_TRUE(CaretOnThumb(g_look))
        << "the pattern is at " << g_look.rcCaret.top << ".." << g_look.rcCaret.bottom << ", the thumb at "
        << g_look.rcThumb.top << ".." << g_look.rcThumb.bottom;
}

TEST_F(EqDialogs, GraphicResetThenCancelKeepsTheGainsAndAScriptsGainsStayUnshown)
{
    g_anGraphEqDlgGains[5] = 6;
    g_aGraphEqFields[5].lValue = 6;
    // Only the field gets -9, as the word 65527; the dialog's own gain for this band stays 0.
    g_aGraphEqFields[2].lValue = (WORD)-9;      // as a script run leaves it
    std::string sOpened, sAfterReset;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        // The labels of bands 5 and 2: +6dB comes from the dialog's gains, and +0dB shows that the
        // field's -9 was not read.
        sOpened = Text(h, 224) + Text(h, 221);
        SendMessage(h, WM_COMMAND, IDC_GEQ_RESET, 0);
        for (int i = 0; i < GEQ_BANDS; i++) sAfterReset += Text(h, g_aGraphEqBands[i].wGainLabel);
        PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    } });
    EXPECT_FALSE(GraphicEqDialog(NULL));
    EXPECT_EQ(sOpened, "+6dB+0dB");
    std::string sZero;
    for (int i = 0; i < GEQ_BANDS; i++) sZero += "+0dB";
    EXPECT_EQ(sAfterReset, sZero);
    // Reset changed what the dialog showed, but Cancel leaves both copies as they were, the
    // script's -9 included.
    EXPECT_EQ(g_anGraphEqDlgGains[5], 6);
    EXPECT_EQ((short)g_aGraphEqFields[5].lValue, 6);
    EXPECT_EQ((short)g_aGraphEqFields[2].lValue, -9);
}

TEST_F(EqDialogs, ParametricF2FollowsTheTypeAndFrequenciesPastHalfTheRateAreRefused)
{
    g_aParamEqFields[PEQ_TYPE].lValue = 1;          // Low-pass remembered
    g_aParamEqFields[PEQ_F1].lValue = 2000;
    // Each flag starts as the opposite of what is expected, so a lambda that never ran fails the
    // test.
    BOOL bF2AtOpen = TRUE, bF2AfterBand = FALSE, bF2AfterHigh = TRUE;
    HWND hEq = NULL;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
                              hEq = h;
                              // Joined with "or": either the edit or its label being enabled
                              // counts as wrong here, while the band-pass check below needs both.
                              bF2AtOpen = IsWindowEnabled(GetDlgItem(h, IDC_PEQ_F2)) || IsWindowEnabled(GetDlgItem(h, IDC_PEQ_F2LABEL));
                              SendDlgItemMessage(h, IDC_PEQ_BANDPASS, BM_CLICK, 0, 0);
                              bF2AfterBand = IsWindowEnabled(GetDlgItem(h, IDC_PEQ_F2)) && IsWindowEnabled(GetDlgItem(h, IDC_PEQ_F2LABEL));
                              SendDlgItemMessage(h, IDC_PEQ_HIGHPASS, BM_CLICK, 0, 0);
                              bF2AfterHigh = IsWindowEnabled(GetDlgItem(h, IDC_PEQ_F2));
                              SendDlgItemMessage(h, IDC_PEQ_BANDPASS, BM_CLICK, 0, 0);
                              ShowWindow(h, SW_SHOW);
                              RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                              SaveScreenshot("parameq", h);
                              // One past half of 44100. F2 counts here because band-pass was
                              // chosen again just before.
                              SetDlgItemText(h, IDC_PEQ_F2, "22051");
                              // A second changed field, to show that one refused value keeps the
                              // others from being stored too.
                              SetDlgItemText(h, IDC_PEQ_QUALITY, "7");
                              PostMessage(h, WM_COMMAND, IDOK, 0);
                          },
                          [&](HWND h, const SeenDialog&) {
                              // the field error: answered, then the equaliser cancelled
                              PostMessage(h, WM_COMMAND, IDOK, 0);
                              // The order matters: the message box has to close first, then the
                              // equaliser waiting beneath it takes its Cancel.
                              PostMessage(hEq, WM_COMMAND, IDCANCEL, 0);
                          } });
    EXPECT_FALSE(ParamEqDialog(NULL));
    EXPECT_FALSE(bF2AtOpen);
    EXPECT_TRUE(bF2AfterBand);
    EXPECT_FALSE(bF2AfterHigh);
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(driver.seen[0].sCaption, "Parametric EQ");
    // Only the first 20 characters of the expected message are looked for.
    EXPECT_NE(driver.seen[1].AllText().find(FieldErrorText(VT_WORD, 1, 22050).substr(0, 20)), std::string::npos)
        << driver.seen[1].AllText();
    EXPECT_EQ(g_aParamEqFields[PEQ_TYPE].lValue, 1);
    // 4000 and 2 are what the fields held before; the typed 22051 and 7 have left no trace.
    EXPECT_EQ(g_aParamEqFields[PEQ_F2].lValue, 4000);
    EXPECT_EQ(g_aParamEqFields[PEQ_QUALITY].lValue, 2);

    // at 22050 Hz the bound is 11025: 11025 passes, and OK stores everything
    CAUDTRANSPORT::SETSAMPLERATE(22050);
    CModalDriver ok({ [&](HWND h, const SeenDialog&) {
        SendDlgItemMessage(h, IDC_PEQ_BANDSTOP, BM_CLICK, 0, 0);
        SetDlgItemText(h, IDC_PEQ_F1, "500");
        SetDlgItemText(h, IDC_PEQ_F2, "11025");
        SetDlgItemText(h, IDC_PEQ_CUT, "-20");
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    EXPECT_TRUE(ParamEqDialog(NULL));
    ASSERT_EQ(ok.seen.size(), 1u);
    EXPECT_EQ(g_aParamEqFields[PEQ_TYPE].lValue, 3);
    EXPECT_EQ(g_aParamEqFields[PEQ_F1].lValue, 500);
    EXPECT_EQ(g_aParamEqFields[PEQ_F2].lValue, 11025);
    EXPECT_EQ((short)g_aParamEqFields[PEQ_CUT].lValue, -20);
    CAUDTRANSPORT::SETSAMPLERATE(44100);
}

TEST_F(EqDialogs, RemoveSilenceStartsFromTheStockGateAndRefusesBadValues)
{
    // The expected values are taken from the gate itself, so the test holds no copy of its
    // numbers.
    const AUDGATEPARAMS* g = AUDGETSTOCKGATE(0);
    ASSERT_TRUE(g);
    // Drops values confirmed earlier in the program; otherwise the dialog would open with those
    // and not with the stock gate.
    ForgetRemoveSilenceFields();
    std::vector<std::string> shown;
    HWND hRs = NULL;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
                              hRs = h;
                              for (int id : { IDC_RS_OPEN, IDC_RS_CLOSE, IDC_RS_ATTACK, IDC_RS_HOLD, IDC_RS_RELEASE, IDC_RS_GRANULARITY })
                                  shown.push_back(Text(h, id));
                              ShowWindow(h, SW_SHOW);
                              RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                              SaveScreenshot("remsilence", h);
                              // Zero is below the lower bound of 1. The 50 typed next is
                              // acceptable by itself, yet must not be stored either.
                              SetDlgItemText(h, IDC_RS_GRANULARITY, "0");
                              SetDlgItemText(h, IDC_RS_OPEN, "50");
                              PostMessage(h, WM_COMMAND, IDOK, 0);
                          },
                          [&](HWND h, const SeenDialog&) {
                              PostMessage(h, WM_COMMAND, IDOK, 0);
                              PostMessage(hRs, WM_COMMAND, IDCANCEL, 0);
                          } });
    EXPECT_FALSE(RemoveSilenceDialog(NULL));
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(driver.seen[0].sCaption, "Remove Silence");
    // The two levels are shown as percentages of 32767, so a level of 3277 reads 10; the other
    // four values are shown unconverted.
    EXPECT_EQ(shown, (std::vector<std::string>{ std::to_string(MULDIV32(g->wOpenLevel, 100, 32767)),
                                                std::to_string(MULDIV32(g->wCloseLevel, 100, 32767)),
                                                std::to_string(g->dwAttack), std::to_string(g->dwHold),
                                                std::to_string(g->dwRelease), std::to_string(g->dwGranularity) }));
    // As a short, 0xFFFF reaches the formatter as -1.
    EXPECT_NE(driver.seen[1].AllText().find(FieldErrorText(VT_WORD, 1, (short)0xFFFF).substr(0, 20)), std::string::npos)
        << driver.seen[1].AllText();
    // nothing stored: still the stock values
    EXPECT_EQ(g_aRemSilenceFields[RS_OPEN].lValue, MULDIV32(g->wOpenLevel, 100, 32767));
    EXPECT_EQ(g_aRemSilenceFields[RS_GRANULARITY].lValue, (LONG_PTR)g->dwGranularity);

    // the next dialog keeps the last confirmed values, not the stock gate again
    CModalDriver ok({ [&](HWND h, const SeenDialog&) {
        SetDlgItemText(h, IDC_RS_OPEN, "20");
        SetDlgItemText(h, IDC_RS_CLOSE, "10");
        CheckDlgButton(h, IDC_RS_SPLIT, BST_CHECKED);
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    EXPECT_TRUE(RemoveSilenceDialog(NULL));
    std::string sOpen;
    CModalDriver again({ [&](HWND h, const SeenDialog&) {
        sOpen = Text(h, IDC_RS_OPEN);
        PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    } });
    EXPECT_FALSE(RemoveSilenceDialog(NULL));
    EXPECT_EQ(sOpen, "20");
    AUDGATEPARAMS gate;
    BOOL bSplit;
    // Goes the other way, from the confirmed fields to a gate: 20 percent becomes 20 * 32767 /
    // 100, which is 6553.
    RemSilenceFieldsToGate(&gate, &bSplit);
    EXPECT_EQ(gate.wOpenLevel, MULDIV32(20, 32767, 100));
    EXPECT_EQ(gate.wCloseLevel, MULDIV32(10, 32767, 100));
    // Not typed in the confirmed dialog, so the stock value has come through the fields unchanged.
    EXPECT_EQ(gate.dwGranularity, g->dwGranularity);
    EXPECT_TRUE(bSplit);
}

} // namespace
