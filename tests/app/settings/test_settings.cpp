// The Settings and Realtime commands: Clock, Timebase and Metronome opened
// from the dispatcher on a real frame and answered, their script road, and
// Panic's message sequence.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "tarvek.h"
#include "resource.h"
#include "res_settings.h"
#include "core/song.h"
#include "core/snapshot.h"
#include "core/undo.h"
#include "app/hooks.h"
#include "core/trackhelp.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "shell/dialogs/dlgfield.h"
#include "app/settings/settings.h"
#include "shell/viewbase/viewproto.h"
#include "shell/dialogs/values.h"

namespace {

// Base fixture: a test frame plus the song in g_pSeq, which tests share. It saves and restores the
// metronome, the timebase, the clock source and the metronome's duration unit. A test that touches
// another setting (echo, filters, output sync, shuttle, channel table) has to save and restore it
// itself.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The song is made once and not destroyed here, so what a test leaves in it is what the
        // next one finds.
        if (!g_pSeq)
            g_pSeq = CSEQ::CREATE();
        m_saved = g_pSeq->m_metronome;
        m_nTimebase = g_pSeq->m_nTimebase;
        m_nClock = g_pSeq->m_nClockSource;
        m_wUnit = g_pSeq->m_wMetroDurationUnit;
        // Zeroed so that tests can compare the change count with an absolute number instead of a
        // difference.
        g_nChanges = 0;
    }
    void TearDown() override
    {
        g_pSeq->m_metronome = m_saved;
        // The timebase goes back through SETPPQ while the other values are assigned directly. The
        // duration unit is written after this call, so the saved unit stands whatever SETPPQ does
        // to it.
        g_pSeq->SETPPQ(m_nTimebase);
        g_pSeq->m_nClockSource = m_nClock;
        g_pSeq->m_wMetroDurationUnit = m_wUnit;
        g_nChanges = 0;
    }
    // Calls the frame's command dispatcher directly instead of posting. A command that opens a
    // modal dialog returns after that dialog has closed, so the CModalDriver that answers it must
    // exist before Run is called.
    BOOL Run(int id) { return FrameOnCommand(m_frame.hwnd(), id, NULL, 0); }

    CTestFrame m_frame;
    SEQMETRONOME m_saved;
    int m_nTimebase, m_nClock;
    WORD m_wUnit;
};

// Takes a picture of a dialog from inside a driver action, when the dialog's own message loop has
// not yet had the chance to show and paint it.
void Shot(const char* pszName, HWND hDlg)
{
    ShowWindow(hDlg, SW_SHOW);      // the dialog shows itself once its queue is empty
    RedrawWindow(hDlg, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The filter takes paint messages and leaves posted commands in the queue for the dialog. The
    // limit of 200 matters because a window that does not validate itself gets WM_PAINT again and
    // again.
    MSG msg;     // what is still to paint (bounded)
    for (int i = 0; i < 200 && PeekMessage(&msg, NULL, WM_PAINT, WM_PAINT, PM_REMOVE); i++)
        DispatchMessage(&msg);
    SaveScreenshot(pszName, hDlg);
}

// checks one radio of the group, then OK
CModalDriver::Action ChooseRadio(int id, int* pnCheckedOnOpen, int idFirst, int idLast, const char* pszShot)
{
    // Parameters are captured by value because the action runs long after this function has
    // returned. The int behind pnCheckedOnOpen must therefore outlive the dialog. It is left
    // untouched when no radio is checked, which is why callers start it at 0, a value no radio
    // has.
    return [=](HWND hDlg, const SeenDialog&) {
        for (int i = idFirst; i <= idLast; i++)
            if (IsDlgButtonChecked(hDlg, i)) *pnCheckedOnOpen = i;
        if (pszShot) Shot(pszShot, hDlg);
        // CheckRadioButton changes the marks without sending the dialog a click, so this covers
        // dialogs that read their radios at OK. Where a click has to trigger something, the tests
        // use BM_CLICK.
        CheckRadioButton(hDlg, idFirst, idLast, id);
        // Posted, not sent, so that the action returns to the driver before the dialog handles OK
        // and closes.
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    };
}

// Reads a control's text at its full length, for values longer than the 127 characters Text can
// return. The extra character makes room for the terminator, and the resize to the returned count
// drops it again.
std::string Text2(HWND hDlg, int id)
{
    std::string s(GetWindowTextLength(GetDlgItem(hDlg, id)) + 1, 0);
    s.resize(GetDlgItemText(hDlg, id, &s[0], (int)s.size()));
    return s;
}

// Reads a control's text, cut at 127 characters. The buffer starts empty, so a missing control
// gives an empty string.
std::string Text(HWND hDlg, int id)
{
    char sz[128] = "";
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    return sz;
}

TEST_F(Settings, ClockShowsTheSongsSourceAndStoresTheChoice)
{
    // Runs through the four sources and picks the following one each time, wrapping at the end:
    // from 0 the radio for 1 is chosen, from 3 the radio for 0. Each source is thus seen once as
    // the shown value and once as the stored one.
    for (int nSource = 0; nSource < 4; nSource++) {
        g_pSeq->SETCLOCKSOURCE(nSource);
        // Cleared after SETCLOCKSOURCE, so that the count of 1 checked below belongs to the dialog
        // alone.
        g_nChanges = 0;
        int idShown = 0, nNew = (nSource + 1) % 4;
        CModalDriver driver({ ChooseRadio(IDC_SET_RADIO1 + nNew, &idShown, IDC_SET_RADIO1, IDC_CLOCK_LAST,
                                          nSource ? NULL : "clock") });
        EXPECT_TRUE(Run(IDM_SET_CLOCK));
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Clock");
        EXPECT_EQ(idShown, IDC_SET_RADIO1 + nSource) << nSource;
        EXPECT_EQ(g_pSeq->m_nClockSource, nNew) << nSource;
        EXPECT_EQ(g_nChanges, 1) << nSource;
    }
    // Cancel stores nothing and counts nothing
    g_pSeq->SETCLOCKSOURCE(2);
    // Cleared after the source is set, so a count of 0 afterwards is the dialog's own.
    g_nChanges = 0;
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_TRUE(Run(IDM_SET_CLOCK));
    EXPECT_EQ(g_pSeq->m_nClockSource, 2);
    EXPECT_EQ(g_nChanges, 0);
}

TEST_F(Settings, TimebaseAsksBeforeAChangeOnly)
{
    // nBoxes counts the windows the driver answers: the dialog alone is 1, the dialog and the
    // warning make 2. Radio 11 stands for 480 and radio 2 for 96. The last row must stay the one
    // that picks 96, because the check after the loop relies on the index it leaves behind.
    static const struct { int nSong, idChoose; int nAnswer; int nExpect; size_t nBoxes; } s_aCases[] = {
        { 120, IDC_SET_RADIO1 + 11, IDOK, 480, 2 },       // changed and confirmed
        { 120, IDC_SET_RADIO1 + 0, IDCANCEL, 120, 2 },    // the warning declined: nothing changes
        { 96, IDC_SET_RADIO1 + 2, IDOK, 96, 1 },          // the same value: no question
    };
    for (const auto& c : s_aCases) {
        ASSERT_TRUE(g_pSeq->SETPPQ(c.nSong));
        int idShown = 0;
        // The second action answers the warning. In the row that keeps the same value it is not
        // used, and the count of boxes seen proves that no question came.
        CModalDriver driver({ ChooseRadio(c.idChoose, &idShown, IDC_SET_RADIO1, IDC_TIMEBASE_LAST,
                                          c.nSong == 120 && c.nAnswer == IDOK ? "timebase" : NULL),
                              CModalDriver::Press(c.nAnswer) });
        EXPECT_TRUE(Run(IDM_SET_TIMEBASE));
        EXPECT_EQ(driver.seen.size(), c.nBoxes) << c.nExpect;
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_EQ(g_pSeq->m_nTimebase, c.nExpect);
    }
    // a timebase not in the list opens on the index last used (96, the third)
    ASSERT_TRUE(g_pSeq->SETPPQ(100));
    int idShown = 0;
    // Radio 2 means 96, which differs from the song's 100, so OK leads to the warning. The second
    // action declines it, and the song keeps its 100.
    CModalDriver driver({ ChooseRadio(IDC_SET_RADIO1 + 2, &idShown, IDC_SET_RADIO1, IDC_TIMEBASE_LAST, NULL),
                          CModalDriver::Press(IDCANCEL) });
    EXPECT_TRUE(Run(IDM_SET_TIMEBASE));
    EXPECT_EQ(idShown, IDC_SET_RADIO1 + 2);
    EXPECT_EQ(g_pSeq->m_nTimebase, 100);
}

// a step filed in 120 ticks a beat, undone after the song went to 480, would
// put its clip back at a quarter of its place
TEST_F(Settings, ATimebaseChangeClearsTheHistoryItsStepsCannotFollow)
{
    ASSERT_TRUE(g_pSeq->SETPPQ(120));
    // Starts from an empty history so that the undo checks below speak of this one step.
    ClearUndoHistory();
    CTRACK* pTrack = CTRACK::CREATE(g_pSeq, 40);
    ASSERT_NE(pTrack, nullptr);
    // One note is put at tick 480, beat 4 of a song with 120 ticks a beat, and the step filed
    // below moves it to 240.
    CSTREAM* pClip = CSTREAM::CREATE(pTrack);
    CEVENT e(EVK_NOTE, 60, 90);
    e.SETTIME(480);
    e.SETDURATION(60);
    pClip->APPEND(e);
    CSTREAM* pCopy = nullptr;
    // SnapshotClip hands back a copy to edit. The clip itself changes when the step is committed:
    // the note moved in pCopy to 240 is then read from pClip.
    CSnapshotCmd* pStep = SnapshotClip(IDM_EDIT_TRANSPOSE, pClip, &pCopy);
    ASSERT_NE(pStep, nullptr);
    CEVENT moved = pCopy->GETAT(0);
    moved.SETTIME(240);
    pCopy->SETAT(0, moved);
    ASSERT_TRUE(CommitSnapshotCmd(pStep));
    ASSERT_TRUE(CanUndoNow());
    ASSERT_EQ(pClip->GETAT(0).GETTIME(), 240);

    int idShown = 0;
    CModalDriver driver({ ChooseRadio(IDC_SET_RADIO1 + 11, &idShown, IDC_SET_RADIO1, IDC_TIMEBASE_LAST, NULL),
                          CModalDriver::Press(IDOK) });
    EXPECT_TRUE(Run(IDM_SET_TIMEBASE));
    ASSERT_EQ(g_pSeq->m_nTimebase, 480);
    // The timebase grows by 480 / 120 = 4, so the note at 240 now stands at 960, still two beats
    // in.
    EXPECT_EQ(pClip->GETAT(0).GETTIME(), 960);
    EXPECT_FALSE(CanUndoNow()) << "the warning said it cannot be undone";
    EXPECT_EQ(GetUndoCount(), 0);
    // Undo on the emptied history must do nothing. Had the step survived, it would bring back the
    // note at 480, a tick counted in the old timebase.
    UndoLast();
    EXPECT_EQ(pClip->GETAT(0).GETTIME(), 960) << "nothing comes back in the old ticks";
    // Cleared before the track goes, so that no step can still refer to a clip of the destroyed
    // track.
    ClearUndoHistory();
    CTRACK::DESTROY(pTrack);
}

// Gives the song a known metronome at 120 ticks a beat. The click's length is stored as a count of
// units, so unit 10 with duration 12 is 120 ticks. The port and channel are stored from 0, and the
// two keys and the two velocities differ so that a mix-up between first and other beats shows.
void SetMetronome(WORD wUnit, WORD wDuration)
{
    g_pSeq->SETPPQ(120);
    g_pSeq->m_wMetroDurationUnit = wUnit;
    SEQMETRONOME m = { 0, 1, 1, 0, wDuration, 0, 1, 0, 0, 42, 44, 100, 64 };
    g_pSeq->m_metronome = m;
}

TEST_F(Settings, MetronomeLoadsFromTheSongAndStoresOk)
{
    SetMetronome(10, 12);   // 120 ticks: one quarter
    std::string sDuration, sChannel;
    // The texts are read before the fields are overwritten, so one run checks both directions:
    // from the song to the dialog and from the dialog to the song.
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        sDuration = Text(hDlg, IDC_METRO_DURATION);
        sChannel = Text(hDlg, IDC_METRO_CHANNEL);
        Shot("metronome", hDlg);
        CheckDlgButton(hDlg, IDC_METRO_PLAYBACK, BST_CHECKED);
        SetDlgItemText(hDlg, IDC_METRO_COUNTIN, "2");
        SetDlgItemText(hDlg, IDC_METRO_PORT, "3");
        SetDlgItemText(hDlg, IDC_METRO_CHANNEL, "10");
        SetDlgItemText(hDlg, IDC_METRO_DURATION, "60");
        SetDlgItemText(hDlg, IDC_METRO_FIRSTVEL, "127");
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(Run(IDM_SET_METRONOME));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    // 12 units of 10 ticks are 120 ticks, which at 120 ticks a beat reads as one beat and no
    // ticks.
    EXPECT_EQ(sDuration, "1:000");
    EXPECT_EQ(sChannel, "1");
    const SEQMETRONOME& m = g_pSeq->m_metronome;
    EXPECT_EQ(m.wPlayback, 1);
    EXPECT_EQ(m.wCountIn, 2);
    // Port and channel are shown from 1 and stored from 0: the typed 3 becomes 2 and the typed 10
    // becomes 9.
    EXPECT_EQ(m.wPort, 2);
    EXPECT_EQ(m.wChannel, 9);
    // The typed 60 is in ticks: 60 / 10 ticks a unit gives 6.
    EXPECT_EQ(m.wClickDuration, 6);
    // The keys and the other velocity were not typed over, so OK must write them back as they were
    // loaded.
    EXPECT_EQ(m.wFirstKey, 42);
    EXPECT_EQ(m.wOtherKey, 44);
    EXPECT_EQ(m.wFirstVel, 127);
    EXPECT_EQ(m.wOtherVel, 64);
    // One OK counts as one change, however many fields differ.
    EXPECT_EQ(g_nChanges, 1);
}

// what the dialogs store: the song's settings and the INI file's
struct StoredSettings {
    SEQMETRONOME metro;
    CMIDIECHO echo;
    int nLocalOn, nMinutes, nChanges, nIniMinutes, nIniChanges;
    ChannelTracks table;
    // Collects the song's settings, the globals and the INI file's values into one object, so that
    // a single comparison shows whether a refused dialog stored anything anywhere.
    static StoredSettings Now()
    {
        StoredSettings st;
        // The comparison is over raw bytes, padding between the members included, so the object is
        // zeroed before it is filled.
        memset(&st, 0, sizeof st);
        st.metro = g_pSeq->m_metronome;
        st.echo = g_pSeq->m_midiEcho;
        st.nLocalOn = CMIDIECHO::GETLOCALONPORT();
        st.nMinutes = g_nAutoSaveMinutes;
        st.nChanges = g_nAutoSaveChanges;
        // The default of -1 lets a missing key differ from a stored 0, so a key newly written by a
        // dialog is noticed too.
        st.nIniMinutes = GetIniInt(NULL, "AutoSaveMinutes", -1, NULL);
        st.nIniChanges = GetIniInt(NULL, "AutoSaveChanges", -1, NULL);
        st.table = ChannelTrackTable;
        return st;
    }
    // A byte comparison holds as long as the members are plain values. A member that owns memory
    // or holds a pointer to its data would need a comparison of its own.
    bool operator==(const StoredSettings& o) const { return !memcmp(this, &o, sizeof o); }
};

// a value out of the dialog's limits: its message, the dialog stays, nothing is stored
TEST_F(Settings, DialogsRefuseAValueOutOfTheirLimits)
{
    // Each row goes just past one end of a field's range. The ranges follow what the field can
    // mean: an echo channel may be 0 while a metronome channel starts at 1.
    static const struct { int idm; int id; const char* pszText; const char* pszMessage; } s_aCases[] = {
        { IDM_SET_METRONOME, IDC_METRO_CHANNEL, "17", "Number must be 1..16." },
        { IDM_SET_METRONOME, IDC_METRO_COUNTIN, "-1", "Number must be 0..16." },
        { IDM_SET_METRONOME, IDC_METRO_OTHERVEL, "128", "Number must be 0..127." },
        { IDM_SET_METRONOME, IDC_METRO_PORT, "0", "Number must be 1..32767." },
        { IDM_SET_MIDIECHO, IDC_ECHO_CHANNEL, "17", "Number must be 0..16." },
        { IDM_SET_MIDIECHO, IDC_ECHO_KEY, "-128", "Number must be -127..127." },
        { IDM_SET_MIDIECHO, IDC_ECHO_LOCALON, "-1", "Number must be 0..32767." },
        { IDM_SET_AUTOSAVE, IDC_AUTOSAVE_MINUTES, "65536", "Number must be 0..65535." },
        { IDM_SET_CHANNELTABLE, IDC_CHTABLE_FIRST + 3, "257", "Number must be 1..256." },
        { IDM_SET_CHANNELTABLE, IDC_CHTABLE_LAST, "0", "Number must be 1..256." },
    };
    for (const auto& c : s_aCases) {
        SetMetronome(10, 12);
        g_pSeq->m_midiEcho.SETMODE(1);      // the mapping edits enabled
        // Taken after the song has been prepared, so that just the dialog's work lies between the
        // two snapshots.
        StoredSettings before = StoredSettings::Now();
        HWND hwndDlg = NULL;
        std::string sMessage;
        // Two actions, one for the dialog and one for the message box it raises. The first notes
        // the dialog's window because the second has to close that dialog as well.
        CModalDriver driver({
            [&](HWND hDlg, const SeenDialog&) {
                hwndDlg = hDlg;
                SetDlgItemText(hDlg, c.id, c.pszText);
                PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
            },
            [&](HWND hBox, const SeenDialog& seen) {
                sMessage = seen.AllText();
                // The box's OK is posted before the dialog's Cancel, so the box is gone by the
                // time the dialog is told to close. Without the Cancel the refused dialog would
                // stay open and Run would not return.
                PostMessage(hBox, WM_COMMAND, IDOK, 0);
                PostMessage(hwndDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            } });
        EXPECT_TRUE(Run(c.idm));
        // Two windows: the dialog and its message. A value accepted without complaint would leave
        // this at 1.
        EXPECT_EQ(driver.seen.size(), 2u) << c.pszText;
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_NE(sMessage.find(c.pszMessage), std::string::npos) << sMessage;
        EXPECT_TRUE(before == StoredSettings::Now()) << c.idm << " " << c.pszText;
        EXPECT_EQ(g_nChanges, 0);
    }
}

// The script form takes its values in another order than the song stores them, and its count is
// one more than the number of values: 11 for ten, 14 for thirteen. Port and channel come in from
// 1, the duration in ticks.
TEST_F(Settings, MetronomeScriptRoad)
{
    // playback, recording, accent, count-in, port, channel, other key, other vel, duration, speaker,
    // MIDI note, first key, first vel
    static const LONG s_alTen[] = { 1, 0, 0, 4, 2, 3, 60, 90, 120, 1 };
    // Traced with unit 10: port 1 is stored as 0, channel 16 as 15, and 240 ticks become 24 units.
    // The other beat's 50 and 70 come before the first beat's 51 and 71, while the song stores the
    // first key ahead of the other.
    static const LONG s_alAll[] = { 0, 0, 1, 1, 1, 16, 50, 70, 240, 0, 1, 51, 71 };
    // Held to the limits, count-in 99 becomes 16, port -5 becomes 1 and is stored as 0, channel 40
    // becomes 16 and is stored as 15. The velocities 300 and -2 become 127 and 0.
    static const LONG s_alWild[] = { 1, 1, 1, 99, -5, 40, 60, 300, 120, 0, 1, 60, -2 };
    static const struct {
        int nCount; const LONG* al; WORD wUnit; int nResult;
        SEQMETRONOME expect;        // as stored in the song
    } s_aCases[] = {
        // ten arguments: MIDI note = playback or recording, both beats alike
        { 11, s_alTen, 10, SETTINGS_OK, { 1, 0, 0, 4, 12, 1, 1, 1, 2, 60, 60, 90, 90 } },
        { 14, s_alAll, 10, SETTINGS_OK, { 0, 0, 1, 1, 24, 0, 1, 0, 15, 51, 50, 71, 70 } },
        // a duration unit of 0 counts as one tick, never a division by zero
        { 14, s_alAll, 0, SETTINGS_OK, { 0, 0, 1, 1, 240, 0, 1, 0, 15, 51, 50, 71, 70 } },
        // values past the dialog's limits are held to them
        { 14, s_alWild, 10, SETTINGS_OK, { 1, 1, 1, 16, 12, 0, 1, 0, 15, 60, 60, 0, 127 } },
    };
    for (const auto& c : s_aCases) {
        // The duration starts at 1 unit, which no expected row has, so a duration that was not
        // applied cannot pass.
        SetMetronome(c.wUnit, 1);
        g_nChanges = 0;
        EXPECT_EQ(SettingsMetronome(c.nCount, c.al), c.nResult) << c.nCount;
        const SEQMETRONOME& m = g_pSeq->m_metronome;
        const SEQMETRONOME& e = c.expect;
        // Both sides are laid out in the same order as the structure, so the word number in a
        // failure names the field: word 4 is the click's duration, word 7 the port.
        const WORD got[] = { m.wPlayback, m.wRecording, m.wAccent, m.wCountIn, m.wClickDuration, m.wSpeaker,
                             m.wMidiNote, m.wPort, m.wChannel, m.wFirstKey, m.wOtherKey, m.wFirstVel, m.wOtherVel };
        const WORD want[] = { e.wPlayback, e.wRecording, e.wAccent, e.wCountIn, e.wClickDuration, e.wSpeaker,
                              e.wMidiNote, e.wPort, e.wChannel, e.wFirstKey, e.wOtherKey, e.wFirstVel, e.wOtherVel };
        for (int i = 0; i < 13; i++)
            EXPECT_EQ(got[i], want[i]) << "count " << c.nCount << " unit " << c.wUnit << " word " << i;
        EXPECT_EQ(g_nChanges, 1);
    }
}

// another count applies nothing: the table's last values must not reach the song as if bound
TEST_F(Settings, MetronomeScriptWithAWrongCountFails)
{
    static const LONG s_al[14] = {};
    // These lie around the two accepted counts, 11 and 14. Twelve and thirteen matter most, as
    // they would bind some of the later values but not the rest.
    for (int nCount : { 2, 5, 10, 12, 13, 15 }) {
        SetMetronome(10, 3);
        SEQMETRONOME before = g_pSeq->m_metronome;
        EXPECT_EQ(SettingsMetronome(nCount, s_al), SETTINGS_BADCOUNT) << nCount;
        EXPECT_EQ(memcmp(&before, &g_pSeq->m_metronome, sizeof before), 0) << nCount;
        EXPECT_EQ(g_nChanges, 0);
    }
    // a value its type cannot hold: the binding's error, nothing applied
    LONG al[14] = { 0, 0, 1, 1, 1, 1, 50, 70, 70000, 0, 1, 51, 71 };
    // 70000 stands in the duration's place and exceeds the 65535 a WORD can hold. The values
    // before it are acceptable, so the comparison below shows that they are not applied ahead of
    // the failure.
    SetMetronome(10, 3);
    SEQMETRONOME before = g_pSeq->m_metronome;
    EXPECT_NE(SettingsMetronome(14, al), SETTINGS_OK);
    EXPECT_EQ(memcmp(&before, &g_pSeq->m_metronome, sizeof before), 0);
}

TEST(MetronomeUnits, TicksAndUnits)
{
    // Ticks are divided by the unit and the rest is dropped: 125 ticks at 10 a unit give 12. A
    // unit of 0 acts as 1, so 300 ticks stay 300.
    static const struct { LONG lTicks; WORD wUnit; WORD wUnits; } s_a[] = {
        { 120, 10, 12 }, { 125, 10, 12 }, { 65535, 1, 65535 }, { 300, 0, 300 }, { 0, 0, 0 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(MetroTicksToUnits(c.lTicks, c.wUnit), c.wUnits) << c.lTicks << " " << c.wUnit;
    // The way back multiplies, 12 * 10 = 120, with the same rule for a unit of 0. A length that is
    // no multiple of the unit does not survive the round trip: 125 comes back as 120.
    EXPECT_EQ(MetroUnitsToTicks(12, 10), 120);
    EXPECT_EQ(MetroUnitsToTicks(7, 0), 7);
}

TEST_F(Settings, MidiEchoLoadsEnablesAndStores)
{
    // A reference into the song, so the checks after the dialog read what it stored. The local-on
    // port is static and not part of this object, so it is saved separately.
    CMIDIECHO& echo = g_pSeq->m_midiEcho;
    CMIDIECHO saved = echo;
    int nLocalOn = CMIDIECHO::GETLOCALONPORT();
    echo.SETMODE(1); echo.SETPORT(2); echo.SETCHANNEL(4); echo.SETKEYPLUS(5); echo.SETVELPLUS(-3);
    CMIDIECHO::SETLOCALONPORT(1);
    std::vector<std::string> texts;
    // Both start at the opposite of what is expected, so the test fails if the action never runs.
    BOOL bEnabledManual = FALSE, bEnabledNone = TRUE;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        for (int id : { IDC_ECHO_PORT, IDC_ECHO_CHANNEL, IDC_ECHO_KEY, IDC_ECHO_VELOCITY, IDC_ECHO_LOCALON })
            texts.push_back(Text(hDlg, id));
        bEnabledManual = IsWindowEnabled(GetDlgItem(hDlg, IDC_ECHO_KEY));
        Shot("midi-echo", hDlg);
        // BM_CLICK makes the button notify the dialog, which then greys or enables the mapping
        // fields. Merely setting the mark would not run that code.
        SendDlgItemMessage(hDlg, IDC_ECHO_NONE, BM_CLICK, 0, 0);
        bEnabledNone = IsWindowEnabled(GetDlgItem(hDlg, IDC_ECHO_KEY));
        // Back to manual before typing, so that mode 1 is what OK stores.
        SendDlgItemMessage(hDlg, IDC_ECHO_MANUAL, BM_CLICK, 0, 0);
        SetDlgItemText(hDlg, IDC_ECHO_KEY, "-12");
        SetDlgItemText(hDlg, IDC_ECHO_CHANNEL, "0");
        SetDlgItemText(hDlg, IDC_ECHO_LOCALON, "0");
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(Run(IDM_SET_MIDIECHO));
    EXPECT_FALSE(driver.bWatchdogFired);
    // Port, channel and local-on port appear one higher than stored: 2, 4 and 1 read 3, 5 and 2.
    // The key and velocity offsets appear as they are.
    EXPECT_EQ(texts, (std::vector<std::string>{ "3", "5", "5", "-3", "2" }));
    EXPECT_TRUE(bEnabledManual);
    EXPECT_FALSE(bEnabledNone);
    EXPECT_EQ(echo.wMode, 1);
    EXPECT_EQ(echo.nPort, 2);
    // The same shift by one turns a typed 0 into -1, for the channel here and the local-on port
    // below.
    EXPECT_EQ(echo.nChannel, -1);
    EXPECT_EQ(echo.nKeyPlus, -12);
    EXPECT_EQ(echo.nVelPlus, -3);
    EXPECT_EQ(CMIDIECHO::GETLOCALONPORT(), -1);
    EXPECT_EQ(g_nChanges, 0);       // echo settings are not counted
    echo = saved;
    CMIDIECHO::SETLOCALONPORT(nLocalOn);
}

// An echo port of -1 sends to the input's own port: the dialog shows it as 0
// and OK keeps it (it became port 1).
TEST_F(Settings, MidiEchoKeepsTheInputsOwnPort)
{
    CMIDIECHO& echo = g_pSeq->m_midiEcho;
    CMIDIECHO saved = echo;
    // A null pszType leaves the field as it was loaded. The rows cover both directions of the
    // shift by one: stored -1 shows 0, and a typed 1 is stored as 0.
    static const struct { int nPort; const char* pszType; const char* pszShown; int nStored; } s_aCases[] = {
        { -1, nullptr, "0", -1 },           // untouched: still the input's own port
        { 2, nullptr, "3", 2 },
        { 2, "0", "3", -1 },                // typed 0: the input's own port
        { -1, "1", "0", 0 },
    };
    for (const auto& c : s_aCases) {
        echo.SETMODE(1);
        echo.SETPORT(c.nPort);
        std::string sShown;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            sShown = Text(hDlg, IDC_ECHO_PORT);
            if (c.pszType) SetDlgItemText(hDlg, IDC_ECHO_PORT, c.pszType);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        } });
        EXPECT_TRUE(Run(IDM_SET_MIDIECHO));
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_EQ(driver.seen.size(), 1u) << c.nPort;   // no message box
        EXPECT_EQ(sShown, c.pszShown) << c.nPort;
        EXPECT_EQ(echo.nPort, c.nStored) << c.nPort << " " << (c.pszType ? c.pszType : "");
    }
    echo = saved;
}

// The values are mode, port, channel, key offset, velocity offset and local-on port, passed with a
// count of 7 for the six. As in the dialog, port, channel and local-on port are given one higher
// than stored.
TEST_F(Settings, MidiEchoScriptRoadIsHeldToTheDialogsLimits)
{
    CMIDIECHO saved = g_pSeq->m_midiEcho;
    int nLocalOn = CMIDIECHO::GETLOCALONPORT();
    static const struct { LONG al[6]; int nMode, nPort, nChannel, nKey, nVel, nLocalOn; } s_aCases[] = {
        { { 2, 4, 16, 127, -127, 3 }, 2, 3, 15, 127, -127, 2 },
        { { 1, 1, 0, 0, 0, 0 }, 1, 0, -1, 0, 0, -1 },
        { { 1, 0, 0, 0, 0, 0 }, 1, -1, -1, 0, 0, -1 },        // port 0: the input's own
        // past the limits: held to them, never a port below the input's own or a channel past 16
        { { 7, -5, 40, 300, -300, -9 }, 2, -1, 15, 127, -127, -1 },
    };
    // The last row shows the order of the work, limits first and then the shift: port -5 is held
    // to 0 and stored as -1, channel 40 is held to 16 and stored as 15.
    for (const auto& c : s_aCases) {
        EXPECT_EQ(SettingsMidiThru(7, c.al), SETTINGS_OK);
        const CMIDIECHO& e = g_pSeq->m_midiEcho;
        EXPECT_EQ(e.wMode, c.nMode);
        EXPECT_EQ(e.nPort, c.nPort);
        EXPECT_EQ(e.nChannel, c.nChannel);
        EXPECT_EQ(e.nKeyPlus, c.nKey);
        EXPECT_EQ(e.nVelPlus, c.nVel);
        EXPECT_EQ(CMIDIECHO::GETLOCALONPORT(), c.nLocalOn);
    }
    // Holds what the last row stored. The wrong counts are tried with the first row's values,
    // which differ from it, so even a partial binding would show in the comparison.
    CMIDIECHO before = g_pSeq->m_midiEcho;
    for (int nCount : { 2, 5, 6, 8 }) {
        EXPECT_EQ(SettingsMidiThru(nCount, s_aCases[0].al), SETTINGS_BADCOUNT) << nCount;
        EXPECT_EQ(memcmp(&before, &g_pSeq->m_midiEcho, sizeof before), 0) << nCount;
    }
    g_pSeq->m_midiEcho = saved;
    CMIDIECHO::SETLOCALONPORT(nLocalOn);
}

TEST_F(Settings, AutoSaveStoresAndWritesTheIniFile)
{
    // These two live in globals, not in the song, so the fixture does not restore them.
    int nMinutes = g_nAutoSaveMinutes, nChanges = g_nAutoSaveChanges;
    g_nAutoSaveMinutes = 10;
    g_nAutoSaveChanges = 0;
    std::string sMinutes, sChanges;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        sMinutes = Text(hDlg, IDC_AUTOSAVE_MINUTES);
        sChanges = Text(hDlg, IDC_AUTOSAVE_CHANGES);
        Shot("auto-save", hDlg);
        SetDlgItemText(hDlg, IDC_AUTOSAVE_MINUTES, "15");
        // The largest value accepted; the test on limits shows 65536 refused.
        SetDlgItemText(hDlg, IDC_AUTOSAVE_CHANGES, "65535");
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(Run(IDM_SET_AUTOSAVE));
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(sMinutes, "10");
    EXPECT_EQ(sChanges, "0");
    EXPECT_EQ(g_nAutoSaveMinutes, 15);
    EXPECT_EQ(g_nAutoSaveChanges, 65535);
    EXPECT_EQ(GetIniInt(NULL, "AutoSaveMinutes", -1, NULL), 15);
    EXPECT_EQ(GetIniInt(NULL, "AutoSaveChanges", -1, NULL), 65535);
    // Cancel writes nothing
    CModalDriver cancel({ [&](HWND hDlg, const SeenDialog&) {
        SetDlgItemText(hDlg, IDC_AUTOSAVE_MINUTES, "3");
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } });
    // The typed 3 must reach neither the global nor the INI file, so both are checked against the
    // 15 stored before.
    EXPECT_TRUE(Run(IDM_SET_AUTOSAVE));
    EXPECT_EQ(g_nAutoSaveMinutes, 15);
    EXPECT_EQ(GetIniInt(NULL, "AutoSaveMinutes", -1, NULL), 15);
    g_nAutoSaveMinutes = nMinutes;
    g_nAutoSaveChanges = nChanges;
}

// ---------------------------------------------------------------------------
// Channel Filter and Type Filter: check boxes over the input filter's words

TEST_F(Settings, FiltersShowTheSongsBitsAndStoreTheBoxes)
{
    // Channel n is bit n - 1: 0x8001 shows channels 1 and 16, and clicking the fourth box adds
    // 0x0008 to give 0x8009. In the types, Note covers two bits: 0xFF02 shows Note, and with
    // Wheel's 0x40 added it is stored as 0x0043. Clicking Patch off takes 0x10 from 0x003C and
    // leaves 0x002C. Each dialog must leave the other's word alone.
    static const struct {
        int idm; WORD wTypes, wChannels;    // in the song before
        std::vector<int> shown;             // the boxes shown checked
        int idToggle;
        WORD wTypesAfter, wChannelsAfter;
    } s_aCases[] = {
        { IDM_SET_CHANNELFILTER, 0x00FF, 0x8001, { IDC_MIDIIN_FIRST, IDC_MIDIIN_FIRST + 15 },
          IDC_MIDIIN_FIRST + 3, 0x00FF, 0x8009 },
        { IDM_SET_CHANNELFILTER, 0x00FF, 0x0004, { IDC_MIDIIN_FIRST + 2 }, IDC_MIDIIN_FIRST + 2, 0x00FF, 0 },
        // one note bit shows Note; a checked Note sets both; bits 7 to 15 are cleared
        { IDM_SET_TYPEFILTER, 0xFF02, 0x1234, { IDC_RECFILTER_NOTE }, IDC_RECFILTER_WHEEL, 0x0043, 0x1234 },
        { IDM_SET_TYPEFILTER, 0x003C, 0x1234,
          { IDC_RECFILTER_KEYAFT, IDC_RECFILTER_CONTROLLER, IDC_RECFILTER_PATCH, IDC_RECFILTER_CHANAFT },
          IDC_RECFILTER_PATCH, 0x002C, 0x1234 },
    };
    SEQMIDIINFILTER saved = g_pSeq->m_midiInFilter;
    for (const auto& c : s_aCases) {
        g_pSeq->m_midiInFilter.wTypes = c.wTypes;
        g_pSeq->m_midiInFilter.wChannels = c.wChannels;
        g_nChanges = 0;
        std::vector<int> shown;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            // Box ids are looked up just for the dialog the row opens, so the list of shown boxes
            // cannot pick up ids that mean something else in the other dialog.
            for (int id = IDC_MIDIIN_FIRST; id < IDC_MIDIIN_FIRST + 16; id++)
                if (c.idm == IDM_SET_CHANNELFILTER && IsDlgButtonChecked(hDlg, id)) shown.push_back(id);
            for (int id = IDC_RECFILTER_NOTE; id <= IDC_RECFILTER_WHEEL; id++)
                if (c.idm == IDM_SET_TYPEFILTER && IsDlgButtonChecked(hDlg, id)) shown.push_back(id);
            if (c.wChannels == 0x8001) Shot("channel-filter", hDlg);
            if (c.wTypes == 0x003C) Shot("type-filter", hDlg);
            SendDlgItemMessage(hDlg, c.idToggle, BM_CLICK, 0, 0);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        } });
        EXPECT_TRUE(Run(c.idm));
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(g_pSeq->m_midiInFilter.wTypes, c.wTypesAfter) << c.idm;
        EXPECT_EQ(g_pSeq->m_midiInFilter.wChannels, c.wChannelsAfter) << c.idm;
        EXPECT_EQ(g_nChanges, 1);
    }
    // Cancel stores nothing
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        SendDlgItemMessage(hDlg, IDC_MIDIIN_FIRST, BM_CLICK, 0, 0);
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } });
    g_nChanges = 0;
    EXPECT_TRUE(Run(IDM_SET_CHANNELFILTER));
    // 0x1234 is what the last row of the loop left in the song. Its lowest bit is clear, so the
    // cancelled click on the first box would have made it 0x1235.
    EXPECT_EQ(g_pSeq->m_midiInFilter.wChannels, 0x1234);
    EXPECT_EQ(g_nChanges, 0);
    g_pSeq->m_midiInFilter = saved;
}

TEST_F(Settings, FilterScriptRoads)
{
    SEQMIDIINFILTER saved = g_pSeq->m_midiInFilter;
    g_pSeq->m_midiInFilter.wChannels = 0xFFFF;
    g_pSeq->m_midiInFilter.wTypes = 0xFFFF;
    static const LONG s_alNone[16] = {};
    EXPECT_EQ(SettingsMidiIn(17, s_alNone), SETTINGS_OK);
    EXPECT_EQ(g_pSeq->m_midiInFilter.wChannels, 0);
    // A value other than 0 switches its channel on, be it 5 or -1: places 0, 2 and 15 give 0x0001
    // + 0x0004 + 0x8000 = 0x8005.
    static const LONG s_alSome[16] = { 1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1 };
    EXPECT_EQ(SettingsMidiIn(17, s_alSome), SETTINGS_OK);
    EXPECT_EQ(g_pSeq->m_midiInFilter.wChannels, 0x8005);
    // The first value is Note and sets two bits, 0x03. The fourth adds 0x10 and the sixth 0x40,
    // which makes 0x0053.
    static const LONG s_alTypes[6] = { 1, 0, 0, 1, 0, 1 };
    EXPECT_EQ(SettingsRecordFilter(7, s_alTypes), SETTINGS_OK);
    EXPECT_EQ(g_pSeq->m_midiInFilter.wTypes, 0x0053);
    // One list serves both commands: it avoids 17, right for the sixteen channels, and 7, right
    // for the six types. Each takes one more than its number of values.
    for (int nCount : { 2, 6, 16, 18 }) {
        EXPECT_EQ(SettingsMidiIn(nCount, s_alNone), SETTINGS_BADCOUNT) << nCount;
        EXPECT_EQ(SettingsRecordFilter(nCount, s_alTypes), SETTINGS_BADCOUNT) << nCount;
    }
    EXPECT_EQ(g_pSeq->m_midiInFilter.wChannels, 0x8005);
    EXPECT_EQ(g_pSeq->m_midiInFilter.wTypes, 0x0053);
    g_pSeq->m_midiInFilter = saved;
}

// ---------------------------------------------------------------------------
// MIDI Output

static SEQMIDIOUTSYNC MakeOutSync()
{
    // A starting point with song pointer off and clock, continue and machine control on. Port,
    // delay and unit id are distinct numbers, so a value that lands in the wrong field is noticed.
    SEQMIDIOUTSYNC o = {};
    o.wSearchback = 1; o.wZeroControllers = 0; o.wSongPointer = 0; o.wClock = 1; o.wContinue = 1;
    o.wSyncPort = 2; o.wLocateDelay = 5; o.wMachineControl = 1; o.wMmcId = 17;
    return o;
}

TEST_F(Settings, MidiOutputInvertsContinueAndEnablesBySync)
{
    SEQMIDIOUTSYNC saved = g_pSeq->m_midiOutSync;
    g_pSeq->m_midiOutSync = MakeOutSync();
    // Each flag starts at the opposite of its expected value, so none can pass without having been
    // read in the dialog.
    BOOL bNoContinueShown = TRUE, bDelayEnabled = TRUE, bOffPort = TRUE, bOnPort = FALSE, bSppDelay = FALSE;
    std::string sPort, sId, sDelay;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        bNoContinueShown = IsDlgButtonChecked(hDlg, IDC_MIDIOUT_NOCONTINUE);
        bDelayEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_MIDIOUT_LOCATEDELAY));
        sPort = Text(hDlg, IDC_MIDIOUT_PORT);
        sId = Text(hDlg, IDC_MIDIOUT_MMCID);
        sDelay = Text(hDlg, IDC_MIDIOUT_LOCATEDELAY);
        Shot("midi-output", hDlg);
        // Three clicks walk through the enabling rules. With the clock off, the port and the
        // no-continue box are greyed although machine control is on; with it on again the port
        // returns. Checking song pointer then frees the locate delay, which must happen before the
        // delay is typed.
        SendDlgItemMessage(hDlg, IDC_MIDIOUT_CLOCK, BM_CLICK, 0, 0);
        bOffPort = IsWindowEnabled(GetDlgItem(hDlg, IDC_MIDIOUT_PORT)) ||
                   IsWindowEnabled(GetDlgItem(hDlg, IDC_MIDIOUT_NOCONTINUE));
        SendDlgItemMessage(hDlg, IDC_MIDIOUT_CLOCK, BM_CLICK, 0, 0);
        bOnPort = IsWindowEnabled(GetDlgItem(hDlg, IDC_MIDIOUT_PORT));
        SendDlgItemMessage(hDlg, IDC_MIDIOUT_SPP, BM_CLICK, 0, 0);
        bSppDelay = IsWindowEnabled(GetDlgItem(hDlg, IDC_MIDIOUT_LOCATEDELAY));
        // The box says the reverse of the stored word: wContinue 1 shows it clear, and checking it
        // stores 0.
        SendDlgItemMessage(hDlg, IDC_MIDIOUT_NOCONTINUE, BM_CLICK, 0, 0);
        SetDlgItemText(hDlg, IDC_MIDIOUT_LOCATEDELAY, "36");
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    g_nChanges = 0;
    EXPECT_TRUE(Run(IDM_SET_MIDIOUTPUT));
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_FALSE(bNoContinueShown);
    EXPECT_FALSE(bDelayEnabled);
    EXPECT_FALSE(bOffPort);
    EXPECT_TRUE(bOnPort);
    EXPECT_TRUE(bSppDelay);
    EXPECT_EQ(sPort, "3");
    EXPECT_EQ(sId, "17");
    EXPECT_EQ(sDelay, "5");
    const SEQMIDIOUTSYNC& o = g_pSeq->m_midiOutSync;
    EXPECT_EQ(o.wContinue, 0);
    EXPECT_EQ(o.wSongPointer, 1);
    EXPECT_EQ(o.wLocateDelay, 36);
    EXPECT_EQ(o.wClock, 1);
    EXPECT_EQ(o.wSearchback, 1);
    EXPECT_EQ(o.wMachineControl, 1);
    EXPECT_EQ(o.wMmcId, 17);
    // The port was loaded as 3 and not edited, so it must come back as 2 and not move by one.
    EXPECT_EQ(o.wSyncPort, 2);
    EXPECT_EQ(g_nChanges, 1);
    g_pSeq->m_midiOutSync = saved;
}

TEST_F(Settings, MidiOutputScriptCountsKeepTheSongsLaterSettings)
{
    SEQMIDIOUTSYNC saved = g_pSeq->m_midiOutSync;
    // The script may stop early: six values (count 7) leave out machine control, unit id and port,
    // eight leave out the port. What is left out must keep the value from MakeOutSync, not turn to
    // 0. The given port 8 is stored as 7.
    static const LONG s_al[9] = { 0, 1, 1, 12, 1, 0, 0, 99, 8 };
    static const struct { int nCount; int nResult; WORD wMmc, wId, wPort; } s_aCases[] = {
        { 7, SETTINGS_OK, 1, 17, 2 },       // machine control, unit id and port kept
        { 9, SETTINGS_OK, 0, 99, 2 },       // the port kept
        { 10, SETTINGS_OK, 0, 99, 7 },
        { 8, SETTINGS_BADCOUNT, 1, 17, 2 },
        { 11, SETTINGS_BADCOUNT, 1, 17, 2 },
    };
    for (const auto& c : s_aCases) {
        // Set afresh for each row, so that kept values are known ones and not the leftovers of the
        // row before.
        g_pSeq->m_midiOutSync = MakeOutSync();
        EXPECT_EQ(SettingsMidiOut(c.nCount, s_al), c.nResult) << c.nCount;
        const SEQMIDIOUTSYNC& o = g_pSeq->m_midiOutSync;
        EXPECT_EQ(o.wMachineControl, c.wMmc) << c.nCount;
        EXPECT_EQ(o.wMmcId, c.wId) << c.nCount;
        EXPECT_EQ(o.wSyncPort, c.wPort) << c.nCount;
        if (c.nResult == SETTINGS_OK) {
            EXPECT_EQ(o.wClock, 0);
            EXPECT_EQ(o.wContinue, 1);      // as given, not inverted
            EXPECT_EQ(o.wLocateDelay, 12);
            EXPECT_EQ(o.wSearchback, 0);
        } else
            EXPECT_EQ(o.wClock, 1);
    }
    // past the dialog's limits: held to them
    static const LONG s_alWild[9] = { 1, 1, 1, 500, 0, 0, 1, 300, -4 };
    // Delay 500 is held to 36 and unit id 300 to 127. Port -4 is held to 1 and stored as 0.
    EXPECT_EQ(SettingsMidiOut(10, s_alWild), SETTINGS_OK);
    EXPECT_EQ(g_pSeq->m_midiOutSync.wLocateDelay, 36);
    EXPECT_EQ(g_pSeq->m_midiOutSync.wMmcId, 127);
    EXPECT_EQ(g_pSeq->m_midiOutSync.wSyncPort, 0);
    g_pSeq->m_midiOutSync = saved;
}

// ---------------------------------------------------------------------------
// Record Mode and Auto Shuttle

TEST_F(Settings, RecordModeSetsTheFlagsAndSoundOnSound)
{
    // The record mode and punch times are globals outside the song, so this test saves and
    // restores them itself.
    BOOL bOverwrite = g_bOverwrite, bAutoPunch = g_bAutoPunch;
    LONG lIn = g_lPunchIn, lOut = g_lPunchOut;
    g_pSeq->SETPPQ(120);
    // The three radios stand for two flags. Choosing one of the first two sets Overwrite, clears
    // Auto Punch and writes SoundOnSound as the opposite of Overwrite. Choosing Auto Punch sets
    // its own flag alone.
    static const struct {
        BOOL bOverwrite, bAutoPunch; int idShown, idChoose;
        BOOL bOverwriteAfter, bAutoPunchAfter; int nSoundOnSound;   // -1: not written
    } s_aCases[] = {
        { FALSE, FALSE, IDC_SET_RADIO1, IDC_SET_RADIO1 + 1, TRUE, FALSE, 0 },
        { TRUE, FALSE, IDC_SET_RADIO1 + 1, IDC_SET_RADIO1, FALSE, FALSE, 1 },
        // auto punch keeps the earlier Overwrite flag
        { TRUE, FALSE, IDC_SET_RADIO1 + 1, IDC_RECMODE_AUTOPUNCH, TRUE, TRUE, -1 },
        { FALSE, TRUE, IDC_RECMODE_AUTOPUNCH, IDC_SET_RADIO1 + 1, TRUE, FALSE, 0 },
    };
    for (const auto& c : s_aCases) {
        g_bOverwrite = c.bOverwrite;
        g_bAutoPunch = c.bAutoPunch;
        g_lPunchIn = 120;
        g_lPunchOut = 480;
        // Removes the key, so that reading it with a default of -1 after the dialog tells "not
        // written" from a written 0.
        WriteIniString(NULL, "SoundOnSound", NULL, NULL);
        int idShown = 0;
        BOOL bTimesEnabled = FALSE;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            for (int id = IDC_SET_RADIO1; id <= IDC_RECMODE_AUTOPUNCH; id++)
                if (IsDlgButtonChecked(hDlg, id)) idShown = id;
            if (c.bAutoPunch) Shot("record-mode", hDlg);
            // A real click, because the From field is enabled in answer to the radio's
            // notification; its state is read right after.
            SendDlgItemMessage(hDlg, c.idChoose, BM_CLICK, 0, 0);
            bTimesEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_FIELD_FROM));
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        } });
        g_nChanges = 0;
        EXPECT_TRUE(Run(IDM_RT_RECORDMODE));
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_EQ(idShown, c.idShown);
        EXPECT_EQ(bTimesEnabled, c.idChoose == IDC_RECMODE_AUTOPUNCH);
        EXPECT_EQ(g_bOverwrite, c.bOverwriteAfter) << c.idChoose;
        EXPECT_EQ(g_bAutoPunch, c.bAutoPunchAfter) << c.idChoose;
        EXPECT_EQ(GetIniInt(NULL, "SoundOnSound", -1, NULL), c.nSoundOnSound) << c.idChoose;
        EXPECT_EQ(g_nChanges, 0);       // not counted
    }
    WriteIniString(NULL, "SoundOnSound", NULL, NULL);
    g_bOverwrite = bOverwrite; g_bAutoPunch = bAutoPunch; g_lPunchIn = lIn; g_lPunchOut = lOut;
}

TEST_F(Settings, AutoShuttleOffersRewindAndStopOnlyOnItsOwnClock)
{
    SEQSHUTTLE saved = g_pSeq->m_shuttle;
    g_pSeq->SETPPQ(120);
    // Clock sources 0 and 3 offer the times, 1 and 2 do not.
    static const struct { int nClock; BOOL bTimes; } s_aCases[] = { { 0, TRUE }, { 1, FALSE }, { 2, FALSE }, { 3, TRUE } };
    for (const auto& c : s_aCases) {
        // Rewind is on and goes to 240, stop is off with its time at 960, restart is off.
        SEQSHUTTLE sh = { 0, 1, 0, 240, 960 };
        g_pSeq->m_shuttle = sh;
        g_pSeq->SETCLOCKSOURCE(c.nClock);
        BOOL bRewind = !c.bTimes, bRewindTime = !c.bTimes, bStopTime = TRUE, bStopTimeChecked = FALSE;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            bRewind = IsWindowEnabled(GetDlgItem(hDlg, IDC_SHUTTLE_REWIND));
            bRewindTime = IsWindowEnabled(GetDlgItem(hDlg, IDC_SHUTTLE_REWINDTIME));
            bStopTime = IsWindowEnabled(GetDlgItem(hDlg, IDC_SHUTTLE_STOPTIME));   // its box is clear
            if (c.nClock == 0) Shot("auto-shuttle", hDlg);
            // Stop is clicked just where the clock allows it, and its time field must wake up with
            // the box.
            if (c.bTimes) {
                SendDlgItemMessage(hDlg, IDC_SHUTTLE_STOP, BM_CLICK, 0, 0);
                bStopTimeChecked = IsWindowEnabled(GetDlgItem(hDlg, IDC_SHUTTLE_STOPTIME));
            }
            SendDlgItemMessage(hDlg, IDC_SHUTTLE_RESTART, BM_CLICK, 0, 0);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        } });
        g_nChanges = 0;
        EXPECT_TRUE(Run(IDM_RT_AUTOSHUTTLE));
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_EQ(bRewind, c.bTimes) << c.nClock;
        EXPECT_EQ(bRewindTime, c.bTimes) << c.nClock;
        EXPECT_FALSE(bStopTime);
        EXPECT_EQ(bStopTimeChecked, c.bTimes);
        const SEQSHUTTLE& a = g_pSeq->m_shuttle;
        EXPECT_EQ(a.wRestart, 1);
        EXPECT_EQ(a.wStopAt, c.bTimes ? 1 : 0);
        // Rewind and both times are kept in every row, also where the clock greys their fields: a
        // disabled field must not wipe what the song holds.
        EXPECT_EQ(a.wRewindTo, 1);
        EXPECT_EQ(a.lRewindTo, 240);
        EXPECT_EQ(a.lStopAt, 960);
        EXPECT_EQ(g_nChanges, 1);
    }
    g_pSeq->m_shuttle = saved;
}

// ---------------------------------------------------------------------------
// Time Format

class TimeFormat : public Settings {
protected:
    void SetUp() override
    {
        // The base goes first: it makes sure there is a song, whose tempo map is read next.
        Settings::SetUp();
        m_nFormat = g_pSeq->m_pTempoMap->m_nSmpteFormat;
        m_lOffset = g_pSeq->m_pTempoMap->m_lFrameOffset;
        m_nTimeFormat = GetTimeFormat();
        // With format 0 and offset 0 as the start, the tests can state the resulting format and
        // frame offset as plain numbers.
        g_pSeq->m_pTempoMap->SETSMPTEFORMAT(0);
        g_pSeq->m_pTempoMap->SETFRAMEOFFSET(0);
        CMARKER m;
        // Markers at 480, 960 and 1440, the middle one unlocked. Two locked ones are needed to
        // tell a question for each from a single question for the lot, and the unlocked one shows
        // that it is not asked about.
        for (int i = 0; i < 3; i++) {
            m.m_lTime = 480 * (i + 1);
            m.m_wLocked = i != 1;       // two locked
            g_pSeq->m_markerMap.ADD(m);
        }
    }
    void TearDown() override
    {
        // The markers go first, so no locked marker is left when the format and the offset are put
        // back.
        g_pSeq->m_markerMap.REMOVEALL();
        g_pSeq->m_pTempoMap->SETSMPTEFORMAT(m_nFormat);
        g_pSeq->m_pTempoMap->SETFRAMEOFFSET(m_lOffset);
        SetTimeFormat(m_nTimeFormat);
        Settings::TearDown();
    }
    // Builds the action that fills in the dialog and presses OK. A null pszOffset leaves the shown
    // offset, and psShown receives that offset before anything is changed. Both pointers are used
    // when the dialog runs, so what they point to must still exist then.
    static CModalDriver::Action Fill(int idRadio, const char* pszOffset, BOOL bSmpte, std::string* psShown = nullptr)
    {
        return [=](HWND hDlg, const SeenDialog&) {
            if (psShown) *psShown = Text(hDlg, IDC_TIMEFMT_OFFSET);
            CheckRadioButton(hDlg, IDC_TIMEFMT_24, IDC_TIMEFMT_30ND, idRadio);
            if (pszOffset) SetDlgItemText(hDlg, IDC_TIMEFMT_OFFSET, pszOffset);
            CheckDlgButton(hDlg, IDC_TIMEFMT_SMPTE, bSmpte ? BST_CHECKED : BST_UNCHECKED);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        };
    }
    int m_nFormat, m_nTimeFormat;
    LONG m_lOffset;
};

TEST_F(TimeFormat, AFormatChangeAloneLeavesTheSongUnmodified)
{
    std::string sShown;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog& seen) {
        Shot("time-format", hDlg);
        // Fill's action is called directly inside this one, so the picture is taken before its
        // values are entered.
        Fill(IDC_TIMEFMT_24 + 1, nullptr, TRUE, &sShown)(hDlg, seen);
    } });
    EXPECT_TRUE(Run(IDM_SET_TIMEFORMAT));
    EXPECT_EQ(driver.seen.size(), 1u);      // no marker moves: nothing asked
    EXPECT_EQ(sShown, "00:00:00:00");
    EXPECT_EQ(g_pSeq->m_pTempoMap->m_nSmpteFormat, 1);
    EXPECT_EQ(g_pSeq->m_pTempoMap->m_lFrameOffset, 0);
    // The SMPTE box was checked, which switches the time display away from format 0. That is a
    // display choice, and the change count stays 0.
    EXPECT_NE(GetTimeFormat(), 0);
    EXPECT_EQ(g_nChanges, 0);
}

TEST_F(TimeFormat, AnOffsetChangeAsksOncePerLockedMarker)
{
    CModalDriver driver({ Fill(IDC_TIMEFMT_24, "00:00:10:00", FALSE), CModalDriver::Press(IDOK),
                          CModalDriver::Press(IDOK) });
    EXPECT_TRUE(Run(IDM_SET_TIMEFORMAT));
    EXPECT_FALSE(driver.bWatchdogFired);
    // The dialog and one question for each of the two locked markers.
    ASSERT_EQ(driver.seen.size(), 3u);
    EXPECT_NE(driver.seen[1].AllText().find("Locked markers will be moved"), std::string::npos);
    HMSF h = { 0, 0, 10, 0 };
    EXPECT_EQ(g_pSeq->m_pTempoMap->m_lFrameOffset, g_pSeq->m_pTempoMap->HMSF2FRAME(h));
    // Ten seconds at 24 frames a second are 240 frames.
    EXPECT_EQ(g_pSeq->m_pTempoMap->m_lFrameOffset, 240);
}

TEST_F(TimeFormat, CancelOnAMarkerGoesBackToTheDialogWithTheTypedValues)
{
    std::string sAgain;
    CModalDriver driver({ Fill(IDC_TIMEFMT_24, "00:01:00:00", FALSE), CModalDriver::Press(IDCANCEL),
                          [&](HWND hDlg, const SeenDialog&) {
                              sAgain = Text(hDlg, IDC_TIMEFMT_OFFSET);
                              PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                          } });
    EXPECT_TRUE(Run(IDM_SET_TIMEFORMAT));
    EXPECT_FALSE(driver.bWatchdogFired);
    // Three windows again, but another sequence: the dialog, the question for the first marker,
    // and the dialog once more. Cancel there ends the command, with the offset and the format as
    // they were.
    EXPECT_EQ(driver.seen.size(), 3u);
    EXPECT_EQ(sAgain, "00:01:00:00");
    EXPECT_EQ(g_pSeq->m_pTempoMap->m_lFrameOffset, 0);
    EXPECT_EQ(g_pSeq->m_pTempoMap->m_nSmpteFormat, 0);
    EXPECT_EQ(g_nChanges, 0);
}

// ---------------------------------------------------------------------------
// Channel Table

TEST(ChannelTableFill, StartIsCappedSoChannel16StaysInRange)
{
    // The start is the value typed at channel index k, held between 1 and 241 + k, so that the
    // channels after it can count up to at most 256. At k = 9 the cap is 250, so 255 gives 250; at
    // k = 3 a 5 stays 5.
    static const struct { int nValue, k, nStart; } s_a[] = {
        { 255, 9, 250 }, { 0, 0, 1 }, { 300, 15, 256 }, { 5, 3, 5 }, { 256, 0, 241 }, { 1, 15, 1 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(ChannelTableFillStart(c.nValue, c.k), c.nStart) << c.nValue << " " << c.k;
}

// a song of its own: the table makes tracks
class ChannelTable : public Settings {
protected:
    void SetUp() override
    {
        // The base saves its values from the shared song, so it has to run before g_pSeq is
        // exchanged.
        Settings::SetUp();
        m_pOldSeq = g_pSeq;
        g_pSeq = CSEQ::CREATE();
        m_saved = ChannelTrackTable;
    }
    void TearDown() override
    {
        // The table is a global and is not replaced along with the song, so it is restored by
        // hand.
        ChannelTrackTable = m_saved;
        CSEQ::DESTROY(g_pSeq);
        // The shared song must be back before the base's TearDown, which writes the saved settings
        // through g_pSeq.
        g_pSeq = m_pOldSeq;
        Settings::TearDown();
    }
    CSEQ* m_pOldSeq;
    ChannelTracks m_saved;
};

TEST_F(ChannelTable, DialogFillsEnablesAndMakesTheTracks)
{
    ChannelTrackTable.wEnable = 1;
    // Tracks are stored from 0 and shown from 1, so this table reads 1 to 16 in the dialog.
    for (int ch = 0; ch < 16; ch++) ChannelTrackTable.awTrack[ch] = (WORD)ch;
    std::vector<std::string> shown, filled;
    std::string sAfterBadFill;
    BOOL bOffDisabled = TRUE, bOnEnabled = FALSE;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        for (int id = IDC_CHTABLE_FIRST; id <= IDC_CHTABLE_LAST; id++) shown.push_back(Text(hDlg, id));
        Shot("channel-table", hDlg);
        // Clicked off and on again: off greys the fields and the Fill button, and on must bring
        // them back for the steps that follow.
        SendDlgItemMessage(hDlg, IDC_CHTABLE_ENABLE, BM_CLICK, 0, 0);
        bOffDisabled = !IsWindowEnabled(GetDlgItem(hDlg, IDC_CHTABLE_FIRST)) &&
                       !IsWindowEnabled(GetDlgItem(hDlg, IDC_CHTABLE_FILL));
        SendDlgItemMessage(hDlg, IDC_CHTABLE_ENABLE, BM_CLICK, 0, 0);
        bOnEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_CHTABLE_LAST));
        // not a number: nothing filled
        SetFocus(GetDlgItem(hDlg, IDC_CHTABLE_FIRST + 2));
        // Fill starts from the field that has the focus, which is why the focus is set before each
        // use. After the failed fill the next field must still hold its 4, and then the 3 is typed
        // back so that channel 3 stores its old track.
        SetDlgItemText(hDlg, IDC_CHTABLE_FIRST + 2, "x");
        SendDlgItemMessage(hDlg, IDC_CHTABLE_FILL, BM_CLICK, 0, 0);
        sAfterBadFill = Text(hDlg, IDC_CHTABLE_FIRST + 3);
        SetDlgItemText(hDlg, IDC_CHTABLE_FIRST + 2, "3");
        // channel 10 holding 255: 250 to 256
        SetFocus(GetDlgItem(hDlg, IDC_CHTABLE_FIRST + 9));
        // Counting up from 255 would pass 256 at channel 12, so the start is lowered to 250 and
        // the typed field itself changes with it.
        SetDlgItemText(hDlg, IDC_CHTABLE_FIRST + 9, "255");
        SendDlgItemMessage(hDlg, IDC_CHTABLE_FILL, BM_CLICK, 0, 0);
        for (int id = IDC_CHTABLE_FIRST + 9; id <= IDC_CHTABLE_LAST; id++) filled.push_back(Text(hDlg, id));
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(Run(IDM_SET_CHANNELTABLE));
    EXPECT_FALSE(driver.bWatchdogFired);
    ASSERT_EQ(shown.size(), 16u);
    for (int ch = 0; ch < 16; ch++) EXPECT_EQ(shown[ch], std::to_string(ch + 1));
    EXPECT_TRUE(bOffDisabled);
    EXPECT_TRUE(bOnEnabled);
    EXPECT_EQ(sAfterBadFill, "4");
    EXPECT_EQ(filled, (std::vector<std::string>{ "250", "251", "252", "253", "254", "255", "256" }));
    EXPECT_EQ(ChannelTrackTable.wEnable, 1);
    for (int ch = 0; ch < 9; ch++) EXPECT_EQ(ChannelTrackTable.awTrack[ch], ch);
    for (int ch = 9; ch < 16; ch++) {
        // Stored one lower than shown: channel index 9 holds 249 for the 250 in its field, index
        // 15 holds 255. OK also makes the tracks the table names.
        EXPECT_EQ(ChannelTrackTable.awTrack[ch], 240 + ch);
        EXPECT_NE(LookupTrack(240 + ch, g_pSeq), (CTRACK*)NULL) << ch;
    }
    EXPECT_NE(LookupTrack(0, g_pSeq), (CTRACK*)NULL);
    EXPECT_EQ(g_nChanges, 1);
}

TEST_F(ChannelTable, ScriptRoadIsZeroBasedAndHeldToTheTracks)
{
    // The first value is the enable flag, the sixteen tracks follow, and the count is 18 for the
    // seventeen. Unlike the dialog, tracks are given from 0: -3 is held to 0, 300 to 255, and 7
    // stays 7.
    LONG al[17] = { 1, -3, 300, 7 };
    for (int ch = 3; ch < 16; ch++) al[1 + ch] = 7;
    EXPECT_EQ(SettingsChannelTable(18, al), SETTINGS_OK);
    EXPECT_EQ(ChannelTrackTable.awTrack[0], 0);
    EXPECT_EQ(ChannelTrackTable.awTrack[1], 255);
    EXPECT_EQ(ChannelTrackTable.awTrack[2], 7);
    for (int n : { 0, 7, 255 }) EXPECT_NE(LookupTrack(n, g_pSeq), (CTRACK*)NULL) << n;
    // Track 1 is not in the table, so its absence shows that just the named tracks are made.
    EXPECT_EQ(LookupTrack(1, g_pSeq), (CTRACK*)NULL);
    ChannelTracks before = ChannelTrackTable;
    for (int nCount : { 2, 17, 19 }) {
        EXPECT_EQ(SettingsChannelTable(nCount, al), SETTINGS_BADCOUNT) << nCount;
        EXPECT_EQ(memcmp(&before, &ChannelTrackTable, sizeof before), 0);
    }
    // disabled: the table is stored, no track made
    LONG alOff[17] = { 0, 100 };
    // With the flag at 0, awTrack still takes the 100, but LookupTrack must find no such track.
    EXPECT_EQ(SettingsChannelTable(18, alOff), SETTINGS_OK);
    EXPECT_EQ(ChannelTrackTable.wEnable, 0);
    EXPECT_EQ(ChannelTrackTable.awTrack[0], 100);
    EXPECT_EQ(LookupTrack(100, g_pSeq), (CTRACK*)NULL);
}

// ---------------------------------------------------------------------------
// Initialization Files

class IniFiles : public Settings {
protected:
    void SetUp() override
    {
        Settings::SetUp();
        // a known section: the test's own keys around the shared set-up's
        for (const char* psz : { "Foo", "Zeta", "Alpha", "Long" }) WriteIniString(NULL, psz, NULL, NULL);
        // Two known entries, so that the tests have a key to delete and a neighbour to find
        // intact.
        WriteIniString(NULL, "Alpha", "1", NULL);
        WriteIniString(NULL, "Zeta", "26", NULL);
    }
    void TearDown() override
    {
        // Also removes Other, which one test writes, so nothing of these tests stays in the shared
        // INI file.
        for (const char* psz : { "Foo", "Zeta", "Alpha", "Long", "Other" }) WriteIniString(NULL, psz, NULL, NULL);
        Settings::TearDown();
    }
    // runs the dialog, doing pfn inside it, then Close
    void RunDialog(std::function<void(HWND)> fn)
    {
        // An ASSERT that fails inside fn leaves fn alone, so the OK below is still posted and the
        // dialog closes.
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            fn(hDlg);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        } });
        EXPECT_TRUE(Run(IDM_SET_INIFILES));
        EXPECT_EQ(driver.seen.size(), 1u);
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    // The default text tells a missing key from one with an empty value.
    static std::string Ini(const char* pszKey)
    {
        char sz[2048];
        GetIniString(NULL, pszKey, "<none>", sz, sizeof sz, NULL);
        return sz;
    }
    static std::string Selected(HWND hDlg)
    {
        HWND hwndList = GetDlgItem(hDlg, IDC_INI_LIST);
        int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
        if (i < 0) return "<none>";
        std::string s(SendMessage(hwndList, LB_GETTEXTLEN, i, 0), 0);
        SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)&s[0]);
        return s;
    }
    // BM_CLICK is sent, so the dialog has finished with the button when this returns and the
    // result can be read on the next line.
    static void Click(HWND hDlg, int id) { SendDlgItemMessage(hDlg, id, BM_CLICK, 0, 0); }
    static int Count(HWND hDlg) { return (int)SendDlgItemMessage(hDlg, IDC_INI_LIST, LB_GETCOUNT, 0, 0); }
};

TEST_F(IniFiles, SetWritesTheKeyAndSelectsItsEntry)
{
    std::string sSelected, sValue;
    // Foo does not exist yet, so Set has to add an entry and move the selection to it.
    RunDialog([&](HWND hDlg) {
        Shot("ini-files", hDlg);
        SetDlgItemText(hDlg, IDC_INI_OPTION, "Foo");
        SetDlgItemText(hDlg, IDC_INI_VALUE, "Bar");
        Click(hDlg, IDC_INI_SET);
        sSelected = Selected(hDlg);
        sValue = Text(hDlg, IDC_INI_VALUE);
    });
    EXPECT_EQ(sSelected, "Foo=Bar");
    EXPECT_EQ(sValue, "Bar");
    EXPECT_EQ(Ini("Foo"), "Bar");
}

TEST_F(IniFiles, AnEmptyOptionWritesNothing)
{
    // The two counts start out different, so the comparison fails if the dialog never ran.
    int nBefore = -1, nAfter = -2;
    RunDialog([&](HWND hDlg) {
        nBefore = Count(hDlg);
        SetDlgItemText(hDlg, IDC_INI_OPTION, "");
        SetDlgItemText(hDlg, IDC_INI_VALUE, "x");
        Click(hDlg, IDC_INI_SET);
        nAfter = Count(hDlg);
    });
    EXPECT_EQ(nAfter, nBefore);
    EXPECT_EQ(Ini("Alpha"), "1");       // the section is whole
    EXPECT_EQ(Ini("Zeta"), "26");
}

TEST_F(IniFiles, DeleteRemovesTheSelectedKeyNotTheTypedOne)
{
    WriteIniString(NULL, "Other", "keep", NULL);
    std::string sSelected;
    RunDialog([&](HWND hDlg) {
        // The search matches the start of an entry. The '=' keeps it from stopping at a longer key
        // that begins with Zeta.
        ASSERT_NE(SendDlgItemMessage(hDlg, IDC_INI_LIST, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)"Zeta="), LB_ERR);
        // Option now names one key and the selection another, which settles which of them Delete
        // follows.
        SetDlgItemText(hDlg, IDC_INI_OPTION, "Other");     // typed, not selected
        Click(hDlg, IDC_INI_DELETE);
        sSelected = Selected(hDlg);
    });
    EXPECT_EQ(Ini("Zeta"), "<none>");
    EXPECT_EQ(Ini("Other"), "keep");
    // Zeta was not the top entry, since Alpha sorts or stands beside it in the list; after the
    // delete some entry must still be selected.
    EXPECT_NE(sSelected, "<none>");     // the entry before it
}

TEST_F(IniFiles, DeleteAtTheTopAndWithoutASelection)
{
    std::string sFirst, sSelected, sOption;
    int nBefore = 0, nAfterNoSel = 0;
    RunDialog([&](HWND hDlg) {
        // Takes whatever entry is on top, as the shared set-up may have keys of its own; its text
        // is kept to check the right key afterwards.
        SendDlgItemMessage(hDlg, IDC_INI_LIST, LB_SETCURSEL, 0, 0);
        sFirst = Selected(hDlg);
        Click(hDlg, IDC_INI_DELETE);
        sSelected = Selected(hDlg);
        sOption = Text(hDlg, IDC_INI_OPTION);
        // An index of -1 clears the selection.
        SendDlgItemMessage(hDlg, IDC_INI_LIST, LB_SETCURSEL, (WPARAM)-1, 0);
        nBefore = Count(hDlg);
        Click(hDlg, IDC_INI_DELETE);    // a beep, nothing deleted
        nAfterNoSel = Count(hDlg);
    });
    ASSERT_NE(sFirst.find('='), std::string::npos);
    EXPECT_EQ(Ini(sFirst.substr(0, sFirst.find('=')).c_str()), "<none>");
    // index 0 - 1: the new first entry, shown in Option and Value
    EXPECT_NE(sSelected, "<none>");
    EXPECT_EQ(sOption, sSelected.substr(0, sSelected.find('=')));
    EXPECT_EQ(nAfterNoSel, nBefore);
    if (sFirst.substr(0, 6) != "Alpha=") WriteIniString(NULL, "Alpha", "1", NULL);
}

TEST_F(IniFiles, LongValuesStayWhole)
{
    // 403 characters, longer than Text could return, with a distinct end that shows a cut.
    std::string sLong(400, 'v');
    sLong += "end";
    WriteIniString(NULL, "Long", sLong.c_str(), NULL);
    std::string sValue;
    RunDialog([&](HWND hDlg) {
        ASSERT_NE(SendDlgItemMessage(hDlg, IDC_INI_LIST, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)"Long="), LB_ERR);
        // Selecting through a message does not notify the dialog, so the entry is copied to Option
        // and Value by hand.
        ShowIniEntry(hDlg, TRUE);
        sValue = Text2(hDlg, IDC_INI_VALUE);
        // Writing back what is shown means that a value cut in the list or the edit field would
        // now be cut in the INI file as well.
        Click(hDlg, IDC_INI_SET);       // written back as shown
    });
    EXPECT_EQ(sValue, sLong);
    EXPECT_EQ(Ini("Long"), sLong);
}

// the engine asks for no caching: nothing is shown either way
TEST_F(Settings, UpdatePatchCacheShowsNothingWhenNotNeeded)
{
    BOOL bNoCache = g_bNoPatchCache;
    // One driver spans both runs. It would answer a box and record it, so an empty list proves
    // that neither run showed one.
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    for (BOOL b : { TRUE, FALSE }) {
        g_bNoPatchCache = b;
        EXPECT_TRUE(Run(IDM_RT_UPDATEPATCHCACHE));
    }
    EXPECT_TRUE(driver.seen.empty());
    g_bNoPatchCache = bNoCache;
}

// ---------------------------------------------------------------------------
// Panic

struct SentMessage { int iDev; DWORD dwMsg; };
// RecordSend is a plain function without a context argument, so the test's vector, its devices and
// the point of cancelling reach it through these statics. PanicTest sets them up and clears them.
std::vector<SentMessage>* s_pSent;
CMIDIOUTDEV* s_apDevs[3];
// -1 matches no message count, so nothing is cancelled unless a test sets it.
int s_nCancelAfter = -1;

// Stands in for the real send: it notes the device by its index, or -1 for one that is not among
// the three, together with the message.
void RecordSend(CMIDIOUTDEV* pDev, DWORD dwMsg)
{
    int iDev = -1;
    for (int i = 0; i < 3; i++) if (s_apDevs[i] == pDev) iDev = i;
    s_pSent->push_back({ iDev, dwMsg });
    // Presses Cancel in the progress box from within a send, once, when the count is reached. That
    // is how a test interrupts a loop that does not return until it is done.
    if ((int)s_pSent->size() == s_nCancelAfter) {
        HWND hwndPct = FindWindow(NULL, "Panic Button");
        if (hwndPct) SendMessage(hwndPct, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

// Three made-up output devices, of which the first and the last count as open, and a list that
// points to them.
class PanicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; i++) {
            m_devs[i].m_nDevice = i;
            // A handle other than NULL marks a device as open. The device's own address serves as
            // the mark, and no real port is behind it.
            m_devs[i].m_hDev = i == 1 ? NULL : (void*)&m_devs[i];   // the middle one is closed
            s_apDevs[i] = &m_devs[i];
            m_list.ADD(&m_devs[i]);
        }
        s_pSent = &m_sent;
    }
    void TearDown() override
    {
        // The made-up handles are cleared while the devices still exist, so nothing that runs at
        // their destruction finds one.
        for (CMIDIOUTDEV& d : m_devs) d.m_hDev = NULL;
        s_pSent = NULL;
        s_nCancelAfter = -1;
    }
    CTestFrame m_frame;
    CMIDIOUTDEV m_devs[3];
    CMIDIOUTDEVPTRLIST m_list;
    std::vector<SentMessage> m_sent;
};

TEST_F(PanicTest, NoteOffsThenResetsToEachOpenDevice)
{
    // the progress box is modeless: no driver, or it would answer it
    EXPECT_TRUE(SendPanicMessages(m_frame.hwnd(), &m_list, RecordSend));
    // Builds the whole expected sequence, because the order matters too: key by key, within a key
    // device by device, within a device the 16 channels. Key 60 on channel index 2 is 0x82 with
    // 0x3C in the next byte, 0x3C82, and a velocity of 0.
    std::vector<SentMessage> want;
    for (int nKey = 0; nKey < 128; nKey++)
        for (int iDev : { 0, 2 })
            for (int ch = 0; ch < 16; ch++)
                want.push_back({ iDev, (DWORD)(0x80 | ch) | (DWORD)nKey << 8 });
    static const BYTE s_ab[9][3] = { { 0xE0, 0x00, 0x40 }, { 0xB0, 1, 0 }, { 0xB0, 7, 127 }, { 0xB0, 10, 64 },
        { 0xB0, 64, 0 }, { 0xB0, 66, 0 }, { 0xB0, 67, 0 }, { 0xB0, 121, 0 }, { 0xB0, 123, 0 } };
    // The resets follow after the last key, each row going to both open devices on the 16 channels
    // before the next row starts. A row is status, first and second data byte, packed from the
    // lowest byte up.
    for (const auto& r : s_ab)
        for (int iDev : { 0, 2 })
            for (int ch = 0; ch < 16; ch++)
                want.push_back({ iDev, (DWORD)(r[0] | ch) | (DWORD)r[1] << 8 | (DWORD)r[2] << 16 });
    ASSERT_EQ(m_sent.size(), want.size());
    // Guards the expectation itself: 4096 note offs and 288 resets, 4384 in all.
    ASSERT_EQ(want.size(), 2u * 128 * 16 + 2u * 9 * 16);
    for (size_t i = 0; i < want.size(); i++) {
        ASSERT_EQ(m_sent[i].iDev, want[i].iDev) << i;
        ASSERT_EQ(m_sent[i].dwMsg, want[i].dwMsg) << i;
    }
    EXPECT_EQ(FindWindow(NULL, "Panic Button"), (HWND)NULL);     // the progress box is closed
}

TEST_F(PanicTest, CancelStopsAtTheNextProgressStep)
{
    // The tenth message falls within key 0, since a key takes 2 devices * 16 channels = 32
    // messages. Cancel is noticed just at a progress step, so sending goes on to 16 * 32 = 512.
    s_nCancelAfter = 10;
    EXPECT_FALSE(SendPanicMessages(m_frame.hwnd(), &m_list, RecordSend));
    // the keys 0 to 15 are sent, the check before key 16 stops
    EXPECT_EQ(m_sent.size(), 16u * 2 * 16);
    EXPECT_EQ(FindWindow(NULL, "Panic Button"), (HWND)NULL);
}

TEST_F(PanicTest, WithoutAnOpenDeviceNothingIsSent)
{
    for (CMIDIOUTDEV& d : m_devs) d.m_hDev = NULL;
    // Having nothing to send still counts as finished: FALSE is kept for a run that was cancelled.
    EXPECT_TRUE(SendPanicMessages(m_frame.hwnd(), &m_list, RecordSend));
    EXPECT_TRUE(m_sent.empty());
}

} // namespace
