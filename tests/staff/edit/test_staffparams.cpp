// The Staff view's property dialogs driven as a user does, with good values
// and with values each dialog must refuse; the draw settings' snap grid.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "tarvek.h"
#include "core/song.h"
#include "staff/edit/staffparams.h"
#include "shell/dialogs/values.h"
#include "res_staffedit.h"

// Runs the property dialogs modally on single events and checks the return code, the caption, the
// number of boxes and the event afterwards. Drive gives a modal driver its scripted steps and then
// makes the call; the steps run inside that call, while the dialog is up, and what they saw comes
// back in a Run. Typed times become ticks through the song in g_pSeq, so SetUp must create it
// before a dialog opens. The snap and formatting cases at the end need neither frame nor song and
// are a plain test.
class StaffParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(800, 600);
        g_pSeq = CSEQ::CREATE();
        // The expected ticks below rest on this: a quarter is 480 and a 4/4 measure 1920.
        g_pSeq->SETPPQ(480);
    }
    void TearDown() override
    {
        // The frame goes first, so that its window is gone before the song is freed and g_pSeq is
        // nulled.
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
    }
    // fills the fields, presses OK; a refused value's box is answered, the
    // field corrected and OK pressed again
    struct Run {
        std::string sCaption, sError, sShownText;
        // Counts message boxes as well as the dialog: 1 means accepted at once, 2 means refused
        // once and then accepted, 3 means the correction was refused too.
        size_t nDialogs = 0;
        BOOL bWatchdog = FALSE;
    };
    // Each step answers one window, in the order they open: the dialog, the box that refuses a
    // value, and a second box if the correction fails. The lambdas hold references to locals and
    // parameters, which is sound because call() does not return until the dialog has closed.
    Run Drive(std::function<short()> call, std::vector<std::pair<int, const char*>> fields,
              std::vector<std::pair<int, const char*>> fixes = {}, int idRadio = 0, short* pnResult = nullptr)
    {
        Run run;
        HWND hDlg = NULL;
        CModalDriver driver({ [&](HWND h, const SeenDialog& s) {
            hDlg = h;
            run.sCaption = s.sCaption;
            // Read before the fields are written, so it is the text the dialog itself put there.
            // It stays empty for dialogs without this control.
            if (const SeenControl* c = s.Find(IDC_SEV_TEXT)) run.sShownText = c->sText;
            for (auto& f : fields) SetDlgItemText(h, f.first, f.second);
            if (idRadio) CheckRadioButton(h, IDC_SEV_CRESCENDO, IDC_SEV_DIMINUENDO, idRadio);
            // Posted, not sent: the step must return before OK is handled, since OK may open a box
            // that needs the next step.
            PostMessage(h, WM_COMMAND, IDOK, 0);
        }, [&](HWND h, const SeenDialog& s) {
            run.sError = s.AllText();
            PostMessage(h, WM_COMMAND, IDOK, 0);
            // The text is set at once, while both OKs wait in the queue in posting order. The box
            // therefore closes first, and the dialog then reads the corrected fields.
            for (auto& f : fixes) SetDlgItemText(hDlg, f.first, f.second);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        }, [&](HWND h, const SeenDialog&) {
            // refused again: the test failed, the dialog is left
            PostMessage(h, WM_COMMAND, IDOK, 0);
            // Cancel ends the modal loop, so a failing case returns to its checks instead of
            // hanging.
            PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        } });
        short n = call();
        if (pnResult) *pnResult = n;
        run.nDialogs = driver.seen.size();
        run.bWatchdog = driver.bWatchdogFired;
        return run;
    }
    HWND Owner() const { return m_frame->hwnd(); }
    std::unique_ptr<CTestFrame> m_frame;
};

TEST_F(StaffParams, NotePropertiesStoresGoodValuesAndRefusesBadOnes)
{
    CEVENT e(EVK_NOTE, 60, 100);
    e.SETTIME(480);
    e.SETDURATION(240);
    short n = 0;
    char szPitch[VALUE_TEXTMAX];
    // The pitch text is made by the formatter from key 64, so the test does not depend on how note
    // names are spelled.
    ASSERT_TRUE(FormatValueIn(CurrentValueContext(), 64, VT_PITCH, szPitch, 0));
    Run run = Drive([&] { return EditNoteParams(Owner(), &e, 0); },
                    { { IDC_SEV_TIME, "2:1:000" }, { IDC_SEV_PITCH, szPitch }, { IDC_SEV_VELOCITY, "128" },
                      { IDC_SEV_DURATION, "1:000" }, { IDC_SEV_CHANNEL, "10" } },
                    { { IDC_SEV_VELOCITY, "90" } }, 0, &n);
    EXPECT_EQ(1, n);
    EXPECT_EQ("Note Properties", run.sCaption);
    ASSERT_EQ(2u, run.nDialogs) << "velocity 128 was refused";
    EXPECT_NE(std::string::npos, run.sError.find("0..127")) << run.sError;
    EXPECT_FALSE(run.bWatchdog);
    // Measures and beats count from 1: "2:1:000" is one whole 4/4 measure in, 4 * 480 = 1920.
    EXPECT_EQ(1920, e.GETTIME());
    EXPECT_EQ(64, e.GETKEY());
    EXPECT_EQ(90, e.GETVELOCITY());
    // A duration counts from 0, unlike a position: "1:000" is one quarter and no ticks, 480.
    EXPECT_EQ(480, e.GETDURATION());
    // Channels are typed as 1..16 and stored as 0..15.
    EXPECT_EQ(9, e.GETCHANNEL());
    // channel 17 is refused too; Cancel then leaves the note alone
    CEVENT before(e);
    CModalDriver driver({ [](HWND h, const SeenDialog&) {
        SetDlgItemText(h, IDC_SEV_CHANNEL, "17");
        PostMessage(h, WM_COMMAND, IDOK, 0);
    }, [](HWND h, const SeenDialog& s) {
        EXPECT_NE(std::string::npos, s.AllText().find("1..16")) << s.AllText();
        PostMessage(h, WM_COMMAND, IDOK, 0);
        // The box is owned by the dialog, so its owner is the window to cancel; the OK posted
        // before it closes the box first.
        PostMessage(GetWindow(h, GW_OWNER), WM_COMMAND, IDCANCEL, 0);
    } });
    // Cancel returns 0, where an accepted OK returns 1.
    EXPECT_EQ(0, EditNoteParams(Owner(), &e, 0));
    EXPECT_EQ(2u, driver.seen.size());
    EXPECT_EQ(before.GETCHANNEL(), e.GETCHANNEL());
    EXPECT_EQ(before.GETTIME(), e.GETTIME());
}

TEST_F(StaffParams, LyricAndExpressionTextsAreCutTo31)
{
    const char* pszLong = "abcdefghijklmnopqrstuvwxyz0123456789";   // 36 characters
    struct { int nKind; const char* pszCaption; } kinds[] = {
        { EVK_LYRIC, "Lyric Properties" }, { EVK_EXPRESSION, "Expression Text Properties" },
    };
    for (auto& k : kinds) {
        CEVENT e(k.nKind, pszLong);
        e.SETTIME(0);
        auto call = [&] { return k.nKind == EVK_LYRIC ? EditLyricParams(Owner(), &e) : EditExpressionParams(Owner(), &e); };
        short n = 0;
        // Only the time is typed. The text goes back as the dialog showed it, so the shown cut and
        // the stored cut are both checked.
        Run run = Drive(call, { { IDC_SEV_TIME, "3:2:000" } }, {}, 0, &n);
        EXPECT_EQ(1, n);
        EXPECT_EQ(k.pszCaption, run.sCaption);
        EXPECT_EQ(std::string(pszLong, 31), run.sShownText) << "shown cut";
        EXPECT_EQ(1u, run.nDialogs);
        EXPECT_STREQ(std::string(pszLong, 31).c_str(), e.GETTEXT()) << "stored cut";
        EXPECT_EQ(2 * 1920 + 480, e.GETTIME());
        // a time that is no time is refused, then corrected
        run = Drive(call, { { IDC_SEV_TIME, "x:y" }, { IDC_SEV_TEXT, "mf" } }, { { IDC_SEV_TIME, "1:1:000" } }, 0, &n);
        EXPECT_EQ(2u, run.nDialogs) << k.pszCaption;
        EXPECT_EQ(1, n);
        // "1:1:000" is the start of the song, tick 0.
        EXPECT_EQ(0, e.GETTIME());
        // The text was typed before the refused OK and not again, so it must survive the refusal.
        EXPECT_STREQ("mf", e.GETTEXT());
        EXPECT_EQ(k.nKind, e.GETKIND());
    }
}

TEST_F(StaffParams, HairpinPropertiesSwitchesTheKindAndDuration)
{
    CEVENT e(EVK_HAIRPIN);
    e.SETISCRESCENDO(TRUE);
    e.SETDURATION(480);
    short n = 0;
    // The radio button is set once, before the refused OK; the correction touches only the
    // duration, and "2:000" gives 2 * 480 = 960.
    Run run = Drive([&] { return EditHairpinParams(Owner(), &e); }, { { IDC_SEV_DURATION, "nonsense" } },
                    { { IDC_SEV_DURATION, "2:000" } }, IDC_SEV_DIMINUENDO, &n);
    EXPECT_EQ(1, n);
    EXPECT_EQ("Hairpin Properties", run.sCaption);
    EXPECT_EQ(2u, run.nDialogs) << "a duration that is no duration is refused";
    EXPECT_FALSE(e.GETISCRESCENDO());
    EXPECT_EQ(960, e.GETDURATION());
    // and back to a crescendo: the radio group shows what the event is
    CModalDriver driver({ [](HWND h, const SeenDialog&) {
        // The dialog is opened afresh on the changed event, so this checks that the group is
        // loaded from it.
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(h, IDC_SEV_DIMINUENDO));
        CheckRadioButton(h, IDC_SEV_CRESCENDO, IDC_SEV_DIMINUENDO, IDC_SEV_CRESCENDO);
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    EXPECT_EQ(1, EditHairpinParams(Owner(), &e));
    EXPECT_TRUE(e.GETISCRESCENDO());
}

TEST_F(StaffParams, PedalParametersTakeChannelAndValue)
{
    CEVENT e(EVK_CONTROL, 64, 127);
    short n = 0;
    Run run = Drive([&] { return EditPedParams(Owner(), &e); },
                    { { IDC_SEV_CHANNEL, "16" }, { IDC_SEV_VALUE, "200" } }, { { IDC_SEV_VALUE, "0" } }, 0, &n);
    EXPECT_EQ(1, n);
    EXPECT_EQ("Pedal Event Parameters", run.sCaption);
    ASSERT_EQ(2u, run.nDialogs);
    EXPECT_NE(std::string::npos, run.sError.find("0..127")) << run.sError;
    EXPECT_EQ(15, e.GETCHANNEL());
    // Only the low seven bits are compared, as the value is 0..127; the top bit is left out of the
    // check.
    EXPECT_EQ(0, e.m_bData2 & 0x7F);
    EXPECT_EQ(64, e.m_bData1);
    EXPECT_EQ(EVK_CONTROL, e.GETKIND());
}

TEST(StaffInputNote, TheSnapFollowsThePositionAndTheNoteValue)
{
    // Each row fits one rule: take the lowest set bit of extra32nds | dur32, at most 8, times nPpq
    // / 8, times 32 / tuplet. For 0 and 6 that is 2 * 60 = 120; for the triplet 8th, 4 * 60 * 32 /
    // 48 = 160; for 3 and 8 at 96, 1 * 12 = 12.
    static const struct { int extra32nds, dur32, tuplet, nPpq, nSnap; } s_a[] = {
        { 0, 6, 32, 480, 120 },     // a dotted 8th on a beat: a 16th
        { 1, 6, 32, 480, 60 },      // a 32nd after the beat: a 32nd
        { 0, 8, 32, 480, 480 },     // a quarter: never coarser than a quarter
        { 0, 32, 32, 480, 480 },
        { 16, 0, 32, 480, 480 },    // a lyric at the half bar
        { 4, 0, 32, 480, 240 },     // a lyric halfway through a beat refines it
        { 0, 4, 48, 480, 160 },     // a triplet 8th on a beat
        { 0, 8, 48, 96, 64 },
        { 3, 8, 32, 96, 12 },
    };
    for (const auto& c : s_a) {
        StaffInputNote s = { (BYTE)c.extra32nds, (BYTE)c.dur32, 0, (BYTE)c.tuplet, 480, 0, 100 };
        EXPECT_EQ(c.nSnap, SnapForInput(s, c.nPpq)) << c.extra32nds << " " << c.dur32 << " " << c.tuplet;
    }
    // Buttons run from 16 for a 32nd down to 11 for a whole note, one per doubling. A dotted
    // length takes the button of its plain part: 6 is 4 + 2, so 14 with a dot. Lengths that are
    // neither, here 5 and 0, fall back to a plain eighth.
    static const struct { int nDur32, nButton; BOOL bDot; } s_b[] = {
        { 1, 16, FALSE }, { 2, 15, FALSE }, { 3, 15, TRUE }, { 4, 14, FALSE }, { 6, 14, TRUE }, { 8, 13, FALSE },
        { 12, 13, TRUE }, { 16, 12, FALSE }, { 24, 12, TRUE }, { 32, 11, FALSE }, { 48, 11, TRUE },
        { 5, 14, FALSE }, { 0, 14, FALSE },
    };
    for (const auto& c : s_b) {
        // Neither TRUE nor FALSE, so a call that leaves the dot unwritten fails the check.
        BOOL bDot = 2;
        EXPECT_EQ(c.nButton, DurationButtonOfNote(c.nDur32, &bDot)) << c.nDur32;
        EXPECT_EQ(c.bDot, bDot) << c.nDur32;
    }
    char sz[32];
    FormatInputTicks(480, 480, FALSE, sz, sizeof sz);
    EXPECT_STREQ("1:000", sz);
    FormatInputTicks(1000, 480, FALSE, sz, sizeof sz);
    // 1000 is 2 * 480 + 40, and the rest is padded to three digits.
    EXPECT_STREQ("2:040", sz);
    FormatInputTicks(160, 480, FALSE, sz, sizeof sz);
    // Less than a quarter is written as bare ticks, without a colon.
    EXPECT_STREQ("160", sz);
    FormatInputTicks(0, 480, TRUE, sz, sizeof sz);
    EXPECT_STREQ("", sz);
}
