// Step Record: the note values and the pattern on their own, then the dialog
// run from the frame's menu command with notes injected at the engine's input.
#include <gtest/gtest.h>
#include <functional>
#include <string.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "core/song.h"
#include "core/undo.h"
#include "res_transport.h"
#include "resource.h"
#include "core/transport/stepmath.h"
#include "core/transport/steprecord.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/viewbase/viewproto.h"
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"

namespace {

// ---------------------------------------------------------------------------
// The maths

TEST(StepMath, NoteValuesStepsAndDurations)
{
    // The table runs from four beats downward. Index 2 is the quarter, index 3 its triplet at two
    // thirds (480 to 320), index 4 the eighth; the cases below and the dialog's buttons use these
    // indexes.
    LONG al[STEP_NOTEVALUES];
    FillStepNoteValues(480, al);
    EXPECT_EQ(std::vector<LONG>(al, al + STEP_NOTEVALUES),
              (std::vector<LONG>{ 1920, 960, 480, 320, 240, 160, 120, 80, 60, 40 }));
    // A timebase of 100 does not divide evenly: the triplet quarter is 200 / 3, cut to 66.
    FillStepNoteValues(100, al);                // integer division toward zero
    EXPECT_EQ(std::vector<LONG>(al, al + STEP_NOTEVALUES),
              (std::vector<LONG>{ 400, 200, 100, 66, 50, 33, 25, 16, 12, 8 }));

    FillStepNoteValues(480, al);
    // Dotted makes a note value half as long again: 240 becomes 360. A duration is one tick
    // shorter than its note value or, when it follows, than the step, so 360 gives 359. Values
    // entered as "other" are taken as they are.
    static const struct { int nStep, nDur; BOOL bDotted; LONG lStep, lDur; } s_aCases[] = {
        { 2, STEP_CHOICE_FOLLOW, FALSE, 480, 479 },     // quarter, follow
        { 4, STEP_CHOICE_FOLLOW, TRUE, 360, 359 },      // dotted eighth, follow
        { 4, 2, TRUE, 360, 719 },                       // dotted eighth steps, dotted quarter notes
        { 2, 4, FALSE, 480, 239 },                      // quarter steps, eighth notes
        { 3, STEP_CHOICE_FOLLOW, FALSE, 320, 319 },     // triplet quarter
        { STEP_CHOICE_OTHER, STEP_CHOICE_OTHER, FALSE, 100, 50 },  // both other: as entered
        { STEP_CHOICE_OTHER, STEP_CHOICE_FOLLOW, FALSE, 100, 99 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(testing::Message() << c.nStep << "/" << c.nDur << (c.bDotted ? " dotted" : ""));
        // The step comes first, because a duration that follows is derived from it.
        LONG lStep = StepRecordStep(al, c.nStep, c.bDotted, 100);
        EXPECT_EQ(lStep, c.lStep);
        EXPECT_EQ(StepRecordDuration(al, c.nDur, c.bDotted, 50, lStep), c.lDur);
    }
}

TEST(StepMath, NormalizeStepPattern)
{
    // A blank, a dot or an r of either case is a rest; other characters become the last digit of
    // their place, counted from 1. So "x r5" turns into "1..4": the typed 5 stands in the fourth
    // place.
    static const struct { const char* pszIn; const char* pszOut; BOOL bChanged; } s_aCases[] = {
        { "x r5", "1..4", TRUE },
        { "1.3", "1.3", FALSE },
        { "", "", FALSE },
        { "rR .", "....", TRUE },
        { "!!", "12", TRUE },
        { "abcdefghijkl", "123456789012", TRUE },     // 1 to 9, then 0, again
        { "12345678901.", "12345678901.", FALSE },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszIn);
        char sz[STEP_PATTERNMAX + 1];
        lstrcpy(sz, c.pszIn);
        // A value no length can have, so the check below also proves that the count is written for
        // an empty pattern.
        int n = -1;
        EXPECT_EQ(NormalizeStepPattern(sz, &n), c.bChanged);
        // The text is rewritten in place and keeps its length; just the characters change.
        EXPECT_STREQ(sz, c.pszOut);
        EXPECT_EQ(n, lstrlen(c.pszOut));
    }
}

TEST(StepMath, MovingAlongThePattern)
{
    // Each move goes at least one step of 480 and on while it lands on a rest. "1.3" from position
    // 0 passes position 1 and stops at 2, two steps later at 960. Going back, "1..4" from 3 passes
    // 2 and 1 and reaches 0 after three steps.
    static const struct {
        const char* pszPattern; BOOL bBack; int nPosIn; LONG lIn; int nPosOut; LONG lOut;
    } s_aCases[] = {
        { "", FALSE, 0, 0, 0, 480 },
        { "1.3", FALSE, 0, 0, 2, 960 },          // over the rest
        { "1.3", FALSE, 2, 960, 0, 1440 },       // wraps to the first character
        { "1..4", TRUE, 3, 1440, 0, 0 },         // back over both rests
        { "1.3", TRUE, 0, 0, 2, 0 },             // never before 0
        { "...", FALSE, 0, 0, 0, 1440 },         // only rests: one turn, no endless loop
        { "...", TRUE, 0, 1440, 0, 0 },
        { "1.3", FALSE, 7, 0, 2, 480 },          // a position past a shortened pattern
        { "1.3", TRUE, 7, 960, 2, 480 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(testing::Message() << c.pszPattern << (c.bBack ? " back from " : " on from ") << c.nPosIn);
        int nPos = c.nPosIn;
        LONG l = c.lIn;
        // Moving back has zero as its floor, while moving forward needs the upper time limit as an
        // argument.
        if (c.bBack) RetreatStepPosition(c.pszPattern, 480, &nPos, &l);
        else AdvanceStepPosition(c.pszPattern, 480, &nPos, &l, SEQ_MAXTIME);
        EXPECT_EQ(nPos, c.nPosOut);
        EXPECT_EQ(l, c.lOut);
    }
}

// ---------------------------------------------------------------------------
// The dialog

DWORD Msg(int s, int a, int b) { return (DWORD)s | (a << 8) | (b << 16); }

// Runs the real dialog from the frame's menu command. A test hands Run a script that works inside
// the open dialog, where Note and Chord inject input at the engine and push it through to the song
// position and the step clip. After Run the dialog is closed, and the test compares StepClip, Dump
// and the undo count.
class StepRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the virtual clock, time between a key's press and release comes from
        // SEQADVANCECLOCK and not from how fast the test runs.
        SEQUSEVIRTUALCLOCK(TRUE);
        SEQSETCAPTURE(TRUE);
        ClearUndoHistory();
        m_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(m_pSeq->SETPPQ(480));
        // Metronome and MIDI echo are switched off, leaving the injected notes as the input that
        // counts.
        m_pSeq->m_metronome.wPlayback = m_pSeq->m_metronome.wRecording = 0;
        m_pSeq->m_midiEcho.wMode = 0;
        g_pSeq = m_pSeq;
        // the record track 0 with notes every beat from 0 to 1920
        CTRACK* p = CTRACK::CREATE(m_pSeq, 0);
        CSTREAM* c = CSTREAM::CREATE(p);
        // The name is the mark by which StepClip passes over this clip.
        c->SETNAME("old");
        // Five notes, the last starting at 1920; that start is where Ctrl+End lands in a later
        // test.
        for (LONG t = 0; t <= 1920; t += 480) {
            CEVENT e(EVK_NOTE);
            e.SETTIME(t); e.SETKEY(48); e.SETVELOCITY(90); e.SETDURATION(100);
            c->APPEND(e);
        }
        // the dialog's choices as a first run finds them
        g_aStepRecordFields[STEPFIELD_SIZE].lValue = 2;
        // These fields are globals that keep their values from one dialog run to the next, so a
        // test must not inherit them. Size index 2 with a following duration gives steps of 480
        // and notes of 479.
        g_aStepRecordFields[STEPFIELD_DURATION].lValue = STEP_CHOICE_FOLLOW;
        g_aStepRecordFields[STEPFIELD_DOTTED].lValue = 0;
        g_aStepRecordFields[STEPFIELD_AUTOADVANCE].lValue = 1;
        *(LPSTR)g_aStepRecordFields[STEPFIELD_PATTERN].lValue = 0;
        // The "other" values for step and duration, which the table tests expect as 120 and 119.
        g_wStepOther = 120;
        g_wStepDurationOther = 119;
        m_pFrame = new CTestFrame();
    }
    void TearDown() override
    {
        // Tests call TearDown and SetUp themselves between cases; without a song there is nothing
        // left to take down.
        if (!m_pSeq) return;
        // Everything that points at the song lets go of it before it is destroyed: first the undo
        // commands, then the transport, then g_pSeq.
        ClearUndoHistory();
        CTRANSPORT::SETPLAYSEQ(nullptr);
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
        m_pSeq = nullptr;
        delete m_pFrame;
        m_pFrame = nullptr;
        SEQSETCAPTURE(FALSE);
        SEQUSEVIRTUALCLOCK(FALSE);
    }

    // Step Record from the menu; the script runs inside the dialog, then Keep or Close.
    using Script = std::function<void(HWND)>;
    std::vector<SeenDialog> Run(Script script, int idEnd, std::vector<CModalDriver::Action> more = {})
    {
        // Captures by reference are sound here, because Run does not return until the dialog has
        // used the action.
        std::vector<CModalDriver::Action> actions{ [&](HWND hDlg, const SeenDialog&) {
            m_hDlg = hDlg;
            script(hDlg);
            Press(idEnd);
        } };
        // Further actions answer the windows that the script opens from within the dialog, in the
        // order they appear.
        for (auto& a : more) actions.push_back(a);
        CModalDriver driver(actions);
        // Posted, so the command starts inside Pump; the dialog then runs its own modal loop
        // there, and Pump comes back after it has ended.
        PostMessage(m_pFrame->hwnd(), WM_COMMAND, IDM_RT_STEPRECORD, 0);
        CTestFrame::Pump();
        EXPECT_FALSE(driver.bWatchdogFired);
        // The end button must really have closed the window. A null handle means the script never
        // ran.
        EXPECT_FALSE(m_hDlg && IsWindow(m_hDlg));
        return driver.seen;
    }
    void Press(int id) const
    {
        // Sent, not posted, so the effect is complete on return. For a button that opens another
        // modal window, that is after that window has closed.
        SendMessage(m_hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(m_hDlg, id));
    }
    // what the dialog's timer does, then the engine's notice of a step
    void Deliver() const
    {
        // The engine takes in the queued input first and then has notices waiting for the dialog.
        // The loop dispatches that one message alone, leaving the dialog's timers and paints in
        // the queue, and is bounded so it cannot run on.
        CTRANSPORT::IDLE();
        MSG msg;
        for (int i = 0; i < 16 && PeekMessage(&msg, m_hDlg, WMU_STEPRECORDED, WMU_STEPRECORDED, PM_REMOVE); i++)
            DispatchMessage(&msg);
    }
    void Chord(std::vector<int> keys) const
    {
        // A message packs status, key and velocity from the low byte up: key 60 at velocity 100 is
        // 0x643C90. All keys go down before the first is released, which makes them one step.
        for (int k : keys) SEQINJECTMIDIIN(Msg(0x90, k, 100));
        SEQADVANCECLOCK(50);
        for (int k : keys) SEQINJECTMIDIIN(Msg(0x80, k, 0));
        Deliver();
    }
    // A single note is a chord of one key, so it takes the same path.
    void Note(int nKey) const { Chord({ nKey }); }
    std::string Text(int id) const
    {
        char sz[128];
        GetDlgItemText(m_hDlg, id, sz, sizeof sz);
        return sz;
    }
    BOOL Enabled(int id) const { return IsWindowEnabled(GetDlgItem(m_hDlg, id)); }

    CTRACK* Track(int n) const
    {
        CTRACK* p = NULL;
        // Null if the song has no such track, which the tests that remove track 0 rely on.
        return m_pSeq->m_tracks.LOOKUP(n, &p) ? p : NULL;
    }
    // "time:key/duration" of the clip that is not the old one on track 0
    std::string StepClip() const
    {
        CTRACK* p = Track(0);
        // Kept apart from "none", so a test can tell a track that was removed from one that merely
        // lost its new clip.
        if (!p) return "no track";
        std::string s;
        for (int i = 0; i < p->m_streams.GETCOUNT(); i++) {
            CSTREAM* c = p->m_streams[i];
            if (!lstrcmp(c->GETNAME(), "old")) continue;
            // Each clip gets its own brackets, so a second new clip would show instead of blending
            // into the first.
            s += "[";
            for (int k = 0; k < c->GETCOUNT(); k++) {
                const CEVENT& e = c->GETAT(k);
                s += (k ? " " : "") + std::to_string(e.GETTIME()) + ":" + std::to_string(e.GETKEY()) + "/" +
                     std::to_string(e.GETDURATION());
            }
            s += "]";
        }
        return s.empty() ? "none" : s;
    }
    // every track and clip with the bytes of every event
    std::string Dump() const
    {
        std::string s;
        char sz[64];
        for (int i = 0; i < m_pSeq->m_tracks.GETCOUNT(); i++) {
            CTRACK* p = m_pSeq->m_tracks[i];
            snprintf(sz, sizeof sz, "T%d m%d:", p->m_nNumber, (int)p->m_bMute);
            s += sz;
            for (int k = 0; k < p->m_streams.GETCOUNT(); k++) {
                CSTREAM* c = p->m_streams[k];
                snprintf(sz, sizeof sz, " {%ld %s", (long)c->GETSTARTTIME(), c->GETNAME());
                s += sz;
                const BYTE* pb = (const BYTE*)c->GETDATA();
                // Raw bytes, in groups of eight, so a change to any part of an event shows,
                // including parts that StepClip leaves out. Dumps are compared with each other,
                // not with fixed text.
                for (int b = 0; b < c->GETCOUNT() * (int)sizeof(CEVENT); b++) {
                    snprintf(sz, sizeof sz, "%s%02x", b % 8 ? "" : " ", pb[b]);
                    s += sz;
                }
                s += "}";
            }
            s += "\n";
        }
        return s;
    }
    static std::string LastUndoName()
    {
        // The entry just below the position is the one that Undo would take next.
        CUndoable* p = GetUndoEntry(GetUndoPosition() - 1);
        return p ? p->GetName() : "";
    }

    CSEQ* m_pSeq = nullptr;
    CTestFrame* m_pFrame = nullptr;
    HWND m_hDlg = NULL;
};

TEST_F(StepRecord, StepSizesAndDurations)
{
    // All cases start at 960. An eighth is 240 and dotted 360, giving 960, 1320 and 1680. The
    // order of clicks matters: a size click after the dotted one clears it again and the steps are
    // 240.
    static const struct {
        const char* pszName; std::vector<int> clicks; const char* pszWant;
    } s_aCases[] = {
        { "quarter, follow", {}, "[960:60/479 1440:62/479 1920:64/479]" },
        { "dotted eighth, follow", { IDC_STEP_FIRST + 4, IDC_STEP_DOTTED }, "[960:60/359 1320:62/359 1680:64/359]" },
        { "eighth steps, quarter notes", { IDC_STEP_FIRST + 4, IDC_DUR_FIRST + 2 },
          "[960:60/479 1200:62/479 1440:64/479]" },
        { "a step size click clears dotted", { IDC_STEP_DOTTED, IDC_STEP_FIRST + 4 },
          "[960:60/239 1200:62/239 1440:64/239]" },
        { "other step and duration", { IDC_STEP_OTHER, IDC_DUR_OTHER }, "[960:60/119 1080:62/119 1200:64/119]" },
        { "without auto advance", { IDC_STEP_AUTOADVANCE }, "[960:60/479 960:62/479 960:64/479]" },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        // The framework has set up the first case; later ones need a new song and the default
        // choices, which the previous clicks have changed.
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        // Recording starts at the song's Now position, so this is where the first note falls.
        m_pSeq->SETNOW(960);
        Run([&](HWND hDlg) {
            for (int id : c.clicks) {
                // A sent BN_CLICKED does not toggle a check box, so its state is flipped by hand
                // before the dialog is told.
                if (id == IDC_STEP_DOTTED || id == IDC_STEP_AUTOADVANCE)
                    CheckDlgButton(hDlg, id, IsDlgButtonChecked(hDlg, id) ? BST_UNCHECKED : BST_CHECKED);
                Press(id);
            }
            Note(60); Note(62); Note(64);
        }, IDOK);
        EXPECT_EQ(StepClip(), c.pszWant);
        EXPECT_EQ(m_pSeq->m_lNow, 960);             // Now is back where it was
    }
}

HWND s_hKeepLater;
// A timer procedure has no argument for own data, so the dialog's handle comes through the
// variable above. The timer would repeat; killing it first makes it fire once.
void CALLBACK KeepLater(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    KillTimer(NULL, idTimer);
    PostMessage(s_hKeepLater, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(s_hKeepLater, IDOK));
}

TEST_F(StepRecord, TheDialogsOwnTimerFeedsTheEngine)
{
    // no help from the test: the dialog's loop inserts the queued input step by step
    std::vector<CModalDriver::Action> actions{ [&](HWND hDlg, const SeenDialog&) {
        s_hKeepLater = hDlg;
        // Three notes are queued at once without moving the clock or calling Deliver. They must
        // still become three separate steps.
        for (int k : { 60, 62, 64 }) {
            SEQINJECTMIDIIN(Msg(0x90, k, 100));
            SEQINJECTMIDIIN(Msg(0x80, k, 0));
        }
        // Leaves the dialog's own timer 600 milliseconds of real time to work off the queue before
        // Keep is pressed.
        SetTimer(NULL, 0, 600, KeepLater);
    } };
    CModalDriver driver(actions);
    PostMessage(m_pFrame->hwnd(), WM_COMMAND, IDM_RT_STEPRECORD, 0);
    CTestFrame::Pump();
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(StepClip(), "[0:60/479 480:62/479 960:64/479]");
}

TEST_F(StepRecord, TheButtonsFollowTheSteps)
{
    std::vector<std::string> texts;
    std::vector<BOOL> keep, del;
    std::vector<int> defaults;
    // Called before the first step, after it, and after deleting it; each list below holds these
    // three moments in order.
    auto look = [&] {
        texts.push_back(Text(IDCANCEL));
        keep.push_back(Enabled(IDOK));
        del.push_back(Enabled(IDC_STEP_DELETE));
        // DM_GETDEFID returns the default button's id in the low word; the high word is a flag.
        defaults.push_back(LOWORD(SendMessage(m_hDlg, DM_GETDEFID, 0, 0)));
    };
    auto seen = Run([&](HWND) {
        look();
        Note(60);
        look();
        Press(IDC_STEP_DELETE);
        look();
    }, IDOK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].sCaption, "Step Record");
    EXPECT_EQ(texts, (std::vector<std::string>{ "Close", "Cancel", "Cancel" }));
    // Keep stays available after the only step is deleted, and the other button stays "Cancel":
    // the dialog goes by having recorded, not by what is left.
    EXPECT_EQ(keep, (std::vector<BOOL>{ FALSE, TRUE, TRUE }));
    EXPECT_EQ(del, (std::vector<BOOL>{ FALSE, TRUE, FALSE }));
    EXPECT_EQ(defaults, (std::vector<int>{ IDCANCEL, IDOK, IDOK }));
    // The focus is on the chosen step size, index 2 from SetUp.
    EXPECT_EQ(seen[0].idFocus, IDC_STEP_FIRST + 2);
    // everything was deleted: Keep leaves nothing and files nothing
    EXPECT_EQ(StepClip(), "none");
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(StepRecord, ChordsAndRests)
{
    Run([&](HWND hDlg) {
        Chord({ 60, 64, 67 });                      // one step: 480 on
        // Moves on by one step without a note, from 480 to 960; the gap is the rest.
        SendMessage(hDlg, WM_HSCROLL, SB_LINERIGHT, (LPARAM)GetDlgItem(hDlg, IDC_STEP_SCROLL));   // a rest
        Note(62);                                   // at 960
        Press(IDC_STEP_ADVANCE);                    // 1440 to the next beat, 1920
        Note(64);
        // A page goes to the start of the next measure. With 1920 ticks to a measure, 2400 lies in
        // the second one and the third starts at 3840.
        SendMessage(hDlg, WM_HSCROLL, SB_PAGERIGHT, (LPARAM)GetDlgItem(hDlg, IDC_STEP_SCROLL));   // 2400 to 3840
        Note(65);
    }, IDOK);
    EXPECT_EQ(StepClip(), "[0:60/479 0:64/479 0:67/479 960:62/479 1920:64/479 3840:65/479]");
}

TEST_F(StepRecord, CtrlKeysAndTheThumbMoveByMeasures)
{
    std::vector<LONG> positions;
    Run([&](HWND hDlg) {
        BYTE abSaved[256], ab[256];
        GetKeyboardState(abSaved);
        memcpy(ab, abSaved, sizeof ab);
        // The high bit marks a key as held down. The saved state is put back before the plain key
        // is tried, or that one would count as Ctrl too.
        ab[VK_CONTROL] = 0x80;
        SetKeyboardState(ab);
        HWND hwndButton = GetDlgItem(hDlg, IDC_STEP_FIRST + 2);
        for (int vk : { VK_NEXT, VK_NEXT, VK_PRIOR, VK_END, VK_HOME }) {
            // Sent to a button inside the dialog, since a key press goes to the focused control
            // and not to the dialog window.
            SendMessage(hwndButton, WM_KEYDOWN, vk, 0);
            positions.push_back(m_pSeq->m_lNow);
        }
        SetKeyboardState(abSaved);
        SendMessage(hwndButton, WM_KEYDOWN, VK_NEXT, 0);        // without Ctrl: no move
        positions.push_back(m_pSeq->m_lNow);
        // The thumb position is a measure number counted from 1: measure 3 starts at 2 * 1920 =
        // 3840.
        SendMessage(hDlg, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), (LPARAM)GetDlgItem(hDlg, IDC_STEP_SCROLL));
        positions.push_back(m_pSeq->m_lNow);
        Note(60);
    }, IDOK);
    // 4/4 at 480: measures start every 1920 ticks; the last event starts at 1920
    EXPECT_EQ(positions, (std::vector<LONG>{ 1920, 3840, 1920, 1920, 0, 0, 3840 }));
    EXPECT_EQ(StepClip(), "[3840:60/479]");
}

TEST_F(StepRecord, APatternOfStepsAndRests)
{
    std::vector<std::string> patterns;
    std::vector<LONG> positions;
    Run([&](HWND hDlg) {
        // Setting the text is enough to have it normalised: the blank becomes a rest and 7, in
        // third place, becomes 3.
        SetDlgItemText(hDlg, IDC_STEP_PATTERN, "a 7");
        patterns.push_back(Text(IDC_STEP_PATTERN));
        SetFocus(GetDlgItem(hDlg, IDC_STEP_FIRST));
        for (int k : { 60, 62, 64 }) {
            // The first note falls on 0 and the position passes the rest to 960. The second wraps
            // to the pattern's start at 1440, and the third again skips the rest, to 2400.
            Note(k);
            positions.push_back(m_pSeq->m_lNow);
        }
        // a right click on the rest makes it a step
        HWND hwndPattern = GetDlgItem(hDlg, IDC_STEP_PATTERN);
        SendMessage(hwndPattern, EM_SETSEL, 1, 1);
        // The click has to hit a character, so its place is asked from the control and moved
        // slightly inside it.
        DWORD dwPos = (DWORD)SendMessage(hwndPattern, EM_POSFROMCHAR, 1, 0);
        SendMessage(hwndPattern, WM_RBUTTONDOWN, 0, MAKELPARAM(LOWORD(dwPos) + 1, HIWORD(dwPos) + 2));
        patterns.push_back(Text(IDC_STEP_PATTERN));
        // The same click once more turns the step back into a rest.
        SendMessage(hwndPattern, WM_RBUTTONDOWN, 0, MAKELPARAM(LOWORD(dwPos) + 1, HIWORD(dwPos) + 2));
        patterns.push_back(Text(IDC_STEP_PATTERN));
        // a right double click toggles it and cuts the pattern after it
        SendMessage(hwndPattern, WM_RBUTTONDBLCLK, 0, MAKELPARAM(LOWORD(dwPos) + 1, HIWORD(dwPos) + 2));
        patterns.push_back(Text(IDC_STEP_PATTERN));
        // past the end a right click appends a step
        DWORD dwEnd = (DWORD)SendMessage(hwndPattern, EM_POSFROMCHAR, 1, 0);
        // Forty pixels to the right of the second character lies beyond the text, where there is
        // nothing to toggle.
        SendMessage(hwndPattern, WM_RBUTTONDOWN, 0, MAKELPARAM(LOWORD(dwEnd) + 40, HIWORD(dwEnd) + 2));
        patterns.push_back(Text(IDC_STEP_PATTERN));
        SetDlgItemText(hDlg, IDC_STEP_PATTERN, "1.3");
    }, IDOK);
    EXPECT_EQ(patterns, (std::vector<std::string>{ "1.3", "123", "1.3", "12", "123" }));
    EXPECT_EQ(positions, (std::vector<LONG>{ 960, 1440, 2400 }));
    EXPECT_EQ(StepClip(), "[0:60/479 960:62/479 1440:64/479]");
    // The field's value is a pointer to the text buffer, which outlives the dialog; SetUp empties
    // it for this reason.
    EXPECT_EQ(*(LPCSTR)g_aStepRecordFields[STEPFIELD_PATTERN].lValue, '1');     // kept for the next run
}

TEST_F(StepRecord, DeleteTakesTheStepBack)
{
    std::vector<LONG> positions;
    Run([&](HWND hDlg) {
        SetDlgItemText(hDlg, IDC_STEP_PATTERN, "1..4");
        Note(60);                                   // 0, then on over the rests to 1440
        positions.push_back(m_pSeq->m_lNow);
        Chord({ 62, 65 });                          // 1440, wraps to 1920
        positions.push_back(m_pSeq->m_lNow);
        // Both notes of the chord go in one press. The place in the pattern goes back as well,
        // from the first character to the last, so the next note lands on 1440.
        Press(IDC_STEP_DELETE);                     // the chord goes, back to 1440
        positions.push_back(m_pSeq->m_lNow);
        Note(67);
    }, IDOK);
    EXPECT_EQ(positions, (std::vector<LONG>{ 1440, 1920, 1440 }));
    EXPECT_EQ(StepClip(), "[0:60/479 1440:67/479]");
}

TEST_F(StepRecord, RecordingBackwardsGivesASortedClip)
{
    m_pSeq->SETNOW(960);
    Run([&](HWND hDlg) {
        Note(60);                                   // 960
        Note(62);                                   // 1440
        // Measure 1, beat 1, tick 0 is time 0, so the next note comes before the two already
        // recorded.
        SetDlgItemText(hDlg, IDC_STEP_POSITION, "1:1:0");
        Note(64);                                   // 0
        // Back to the start and one step on, to 480, between notes that are already there.
        SendMessage(hDlg, WM_HSCROLL, SB_TOP, (LPARAM)GetDlgItem(hDlg, IDC_STEP_SCROLL));
        SendMessage(hDlg, WM_HSCROLL, SB_LINERIGHT, (LPARAM)GetDlgItem(hDlg, IDC_STEP_SCROLL));
        Note(65);                                   // 480
    }, IDOK);
    EXPECT_EQ(StepClip(), "[0:64/479 480:65/479 960:60/479 1440:62/479]");
    // The clip was begun at 960, but its start has to follow its earliest event. Index 1 is the
    // new clip, after "old".
    EXPECT_EQ(Track(0)->m_streams[1]->GETSTARTTIME(), 0);
}

TEST_F(StepRecord, CloseLeavesTheSongAsItWas)
{
    static const struct { const char* pszName; BOOL bRemoveTrack; } s_aCases[] = {
        { "the record track is there", FALSE },
        { "no record track", TRUE },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        // Without a record track, a cancelled recording must not leave one behind.
        if (c.bRemoveTrack) CTRACK::DESTROY(Track(0));
        m_pSeq->SETNOW(480);
        std::string sBefore = Dump();
        Run([&](HWND) {
            Note(60); Chord({ 62, 64 });
            // Checked while the dialog is open, when four notes less one are recorded but still
            // outside the song.
            EXPECT_EQ(Dump(), sBefore);             // nothing joins the song while recording
        }, IDCANCEL);
        EXPECT_EQ(Dump(), sBefore);
        EXPECT_EQ(GetUndoCount(), 0);
        EXPECT_EQ(g_nChanges, 0);                   // not even marked as modified
        // Recording moved Now on; leaving the dialog has to put it back to 480.
        EXPECT_EQ(m_pSeq->m_lNow, 480);
    }
}

TEST_F(StepRecord, KeepIsOneUndoStep)
{
    static const struct { const char* pszName; BOOL bRemoveTrack; } s_aCases[] = {
        { "the record track is there", FALSE },
        { "the track is made at Keep", TRUE },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        if (c.bRemoveTrack) CTRACK::DESTROY(Track(0));
        std::string sBefore = Dump();
        Run([&](HWND) { Note(60); Chord({ 62, 64 }); Note(65); }, IDOK);
        // Kept to compare with the state after Redo, which must restore the same bytes and not
        // just the same notes.
        std::string sKept = Dump();
        EXPECT_GT(g_nChanges, 0);
        EXPECT_EQ(StepClip(), "[0:60/479 480:62/479 480:64/479 960:65/479]");
        EXPECT_EQ(GetUndoCount(), 1);
        EXPECT_EQ(LastUndoName(), "Step Record");
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(StepClip(), c.bRemoveTrack ? "no track" : "none");
        EXPECT_EQ(Dump(), sBefore);                 // a track made at Keep goes too
        ASSERT_TRUE(RedoNext());
        EXPECT_EQ(Dump(), sKept);
        // Undone once more, so that the clip is held by the command and not by the song when the
        // history is cleared.
        ASSERT_TRUE(UndoLast());
        ClearUndoHistory();                         // the parked clip goes with the command
        EXPECT_EQ(Dump(), sBefore);
    }
}

TEST_F(StepRecord, AnEngineThatRefusesEndsTheDialog)
{
    // the engine step-records already: the dialog cannot start it again
    CSTREAM* pOther = CSTREAM::CREATE(NULL);
    // Occupies the engine with a clip that belongs to no track, so the dialog's own start must
    // fail.
    ASSERT_TRUE(CTRANSPORT::STARTSTEPRECORDING(pOther, m_pFrame->hwnd()));
    std::string sBefore = Dump();
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        PostMessage(m_pFrame->hwnd(), WM_COMMAND, IDM_RT_STEPRECORD, 0);
        CTestFrame::Pump();
        EXPECT_FALSE(driver.bWatchdogFired);
        std::string sAll;
        // Joins all windows seen, so the comparison below also proves that the error box was the
        // only one and no Step Record dialog came up.
        for (const SeenDialog& d : driver.seen) sAll += "[" + d.sCaption + ": " + d.AllText() + "]";
        // string 1, "Out of memory." in the program (this test program's resources may lack it)
        char sz[64] = "";
        LoadString(GetModuleHandle(NULL), IDS_OUT_OF_MEMORY, sz, sizeof sz);
        EXPECT_EQ(sAll, std::string("[Error: ") + sz + "]");
    }
    // Recording stops before the clip is destroyed, since the engine was given that clip to record
    // into.
    CTRANSPORT::STOPSTEPRECORDING();
    CSTREAM::DESTROY(pOther);
    EXPECT_EQ(Dump(), sBefore);
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(StepRecord, OtherValuesAreChecked)
{
    // A step must lie between 1 and 32767, a duration between 0 and 32767. The last column is the
    // text shown afterwards: the new value if accepted, otherwise the one from SetUp.
    static const struct { const char* pszName; int idButton; const char* pszValue; BOOL bAccepted; const char* pszShown; } s_aCases[] = {
        { "step 0", IDC_STEP_OTHERBTN, "0", FALSE, "120" },
        { "step too large", IDC_STEP_OTHERBTN, "40000", FALSE, "120" },
        { "step not a number", IDC_STEP_OTHERBTN, "abc", FALSE, "120" },
        { "step 100", IDC_STEP_OTHERBTN, "100", TRUE, "100" },
        { "duration 0", IDC_DUR_OTHERBTN, "0", TRUE, "0" },
        { "duration too large", IDC_DUR_OTHERBTN, "32768", FALSE, "119" },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        BOOL bStep = c.idButton == IDC_STEP_OTHERBTN;
        HWND hPrompt = NULL;
        std::string sShown, sBox;
        BOOL bOtherChosen = FALSE;
        // Fills the edit field and posts OK, so the action returns before the prompt judges the
        // value. The handle is saved for the box action.
        auto prompt = [&](HWND h, const SeenDialog& seen) {
            hPrompt = h;
            for (const SeenControl& sc : seen.controls)
                if (!lstrcmpi(sc.sClass.c_str(), "Edit")) SetDlgItemText(h, sc.id, c.pszValue);
            PostMessage(h, WM_COMMAND, IDOK, 0);
        };
        // Runs for a refused value only. The prompt is still open behind the error box, so the box
        // is confirmed first and the prompt then cancelled; otherwise the button press below would
        // not return.
        auto box = [&](HWND h, const SeenDialog& seen) {
            sBox = seen.AllText();
            PostMessage(h, WM_COMMAND, IDOK, 0);
            PostMessage(hPrompt, WM_COMMAND, IDCANCEL, 0);
        };
        Run([&](HWND hDlg) {
            Press(c.idButton);
            // The "other" choice is selected even if the new value was refused, and then works
            // with the old one.
            bOtherChosen = IsDlgButtonChecked(hDlg, bStep ? IDC_STEP_OTHER : IDC_DUR_OTHER) == BST_CHECKED;
            sShown = Text(bStep ? IDC_STEP_OTHERTEXT : IDC_DUR_OTHERTEXT);
            Note(60); Note(62);
        }, IDOK, { prompt, box });
        EXPECT_TRUE(bOtherChosen);
        EXPECT_EQ(sShown, c.pszShown);
        if (c.bAccepted) {
            EXPECT_EQ(sBox, "");
        } else {
            char sz[129];
            // The expected text comes from the same formatter, with the limits of the field in
            // question. Its first line is what has to appear in the box.
            FormatFieldError(VT_WORD, bStep ? 1 : 0, 32767, sz, sizeof sz);
            std::string sFirst(sz);
            sFirst = sFirst.substr(0, sFirst.find_first_of("\r\n"));
            EXPECT_FALSE(sFirst.empty());
            EXPECT_NE(sBox.find(sFirst), std::string::npos) << sBox << " / " << sz;
        }
        // A duration case keeps the quarter step of 480, and a step case keeps the duration that
        // follows. A duration of 0 is recorded as 1 tick: step 100 gives "[0:60/99 100:62/99]" and
        // duration 0 gives "[0:60/1 480:62/1]".
        LONG lStep = bStep ? atol(c.pszShown) : 480;
        LONG lDur = bStep ? lStep - 1 : atol(c.pszShown);
        EXPECT_EQ(StepClip(), "[0:60/" + std::to_string(lDur < 1 ? 1 : lDur) + " " + std::to_string(lStep) +
                              ":62/" + std::to_string(lDur < 1 ? 1 : lDur) + "]");
    }
}

TEST_F(StepRecord, Screenshot)
{
    std::string sPath;
    Run([&](HWND hDlg) {
        SetDlgItemText(hDlg, IDC_STEP_PATTERN, "1.3.");
        Note(60); Chord({ 64, 67 });
        ShowWindow(hDlg, SW_SHOW);                  // a dialog shows itself once its queue is empty
        RedrawWindow(hDlg, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        MSG msg;
        // Handles the paints still pending before the picture is taken. Windows keeps producing
        // WM_PAINT while an area stays invalid, hence the limit.
        for (int i = 0; i < 200 && PeekMessage(&msg, NULL, WM_PAINT, WM_PAINT, PM_REMOVE); i++)
            DispatchMessage(&msg);
        // Taken inside the script, as the window no longer exists once Run has returned.
        sPath = SaveScreenshot("steprecord", hDlg);
    }, IDCANCEL);
    EXPECT_FALSE(sPath.empty());
}

} // namespace
