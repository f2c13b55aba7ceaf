// Runs inside the program: the outside road with its result text, script
// files and key bindings, forEachEvent over a selection with undo, the
// settings commands, the file state and library procedures.
#include <gtest/gtest.h>
#include "core/filter/eventfilter.h"
#include "songviews/track/trackview.h"
#include "app/frame/frame.h"
#include <windows.h>
#include <stdio.h>
#include <string>
#include "core/coretest.cpp"          // songs, selections and views of the core tests
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "qel/qel.h"
#include "qel/core/qelcore.h"
#include "qel/win/winhost.h"
#include "core/undo.h"
#include "core/songfile.h"
#include "app/commands/dispatch.h"
#include "app/bindings/bindings.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "app/settings/settings.h"
#include "shell/viewbase/viewproto.h"

namespace {

// Runs QEL programs inside the real application and checks both the result text and what became of
// the song. SetUp builds a small song, makes it g_pSeq, selects events in it and makes the view
// that holds this selection g_hwndActiveView; a program finds song and selection through these
// globals. Tests then run a text with Run or a file with QelRunFile and compare velocities,
// SongText, the undo count and g_nChanges. A failing program reports through a modal box, so a
// CModalDriver has to be alive before such a program starts, and its seen list is what the error
// checks read.
class QelRunsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureShellTestSetup();
        ResetUndoTestState();
        LoadQelSettings(GetModuleHandle(NULL));
        m_pSeq = MakeSong(2, 1, 4);
        g_pSeq = m_pSeq;
        m_pViews = std::make_unique<CTestViews>();
        m_pSel = std::make_unique<CTestEventSelection>(m_pSeq);
        // Three of the eight notes are selected: events 1 and 2 of track 0 and event 0 of track 1.
        // An edit that adds 10 to the velocity therefore gives 64 74 74 64 in track 0 and 74 64 64
        // 64 in track 1.
        m_pSel->Select(Clip(m_pSeq, 0, 0), 1);
        m_pSel->Select(Clip(m_pSeq, 0, 0), 2);
        m_pSel->Select(Clip(m_pSeq, 1, 0), 0);
        m_hwndView = m_pViews->AddView(m_pSel.get());
        g_hwndActiveView = m_hwndView;      // its selection is the active one
        // PseudoVariablesFollowTheSong reads these two back as From and Thru.
        m_pSel->m_lFrom = 100;
        m_pSel->m_lThru = 200;
        g_nChanges = 0;
        lstrcpyn(g_szQelDir, TempPath("").c_str(), sizeof g_szQelDir);
        // A script named without a directory, such as move.qel, is found in g_szQelDir. Tests
        // append a backslash and the name to it, so a separator at its end is removed here. The
        // test of n keeps an empty string from being indexed before its start.
        size_t n = strlen(g_szQelDir);
        if (n && (g_szQelDir[n - 1] == '\\' || g_szQelDir[n - 1] == '/'))
            g_szQelDir[n - 1] = 0;
    }
    void TearDown() override
    {
        // LibraryProceduresOnlyWhenAllowed turns library calls on and leaves them on; switching
        // them off here lets the next test start with them refused.
        g_bQelAllowDll = FALSE;
        // Teardown goes from the users of the song to the song itself: history, views, selection,
        // then the global pointer and the song. AddView was given a raw pointer to the selection,
        // so the selection has to outlive the views.
        ClearUndoHistory();
        m_pViews.reset();
        m_pSel.reset();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    static std::string TempPath(const std::string& sName) { return testing::TempDir() + sName; }
    static void WriteFile(const std::string& sPath, const std::string& sText)
    {
        // Binary mode writes the bytes as given, so song data and a text of exactly 65535
        // characters reach the disk with their length unchanged. A failed ASSERT_TRUE leaves this
        // helper only; the calling test goes on.
        FILE* pf = fopen(sPath.c_str(), "wb");
        ASSERT_TRUE(pf);
        fwrite(sText.data(), 1, sText.size(), pf);
        fclose(pf);
    }
    // the velocities of clip 0 of a track
    std::string Vels(int nTrack)
    {
        std::string s;
        // The clip is looked up in the song on each call, because an edit may have put another
        // clip in its place. Each velocity is followed by a space, the last one too, so expected
        // texts end in a space.
        CSTREAM* p = Clip(m_pSeq, nTrack, 0);
        for (int i = 0; i < p->GETCOUNT(); i++)
            s += std::to_string(p->GETAT(i).GETVELOCITY()) + " ";
        return s;
    }
    // Runs a text by the outside road with a 64-byte result buffer. The return value must be 1
    // even for a program that fails: an error shows as the text #ERROR#, while 0 means that no run
    // was started.
    std::string Run(const std::string& sText)
    {
        char sz[64];
        // Filling the buffer with x keeps leftover zero bytes from passing for an empty result.
        memset(sz, 'x', sizeof sz);
        EXPECT_EQ(QelRunText(sText.c_str(), sz, sizeof sz), 1);
        return sz;
    }
    // The fixture owns the song and TearDown destroys it through this pointer, so it has to follow
    // g_pSeq if a test ever finds the song replaced.
    CSEQ* m_pSeq = nullptr;
    std::unique_ptr<CTestViews> m_pViews;
    std::unique_ptr<CTestEventSelection> m_pSel;
    HWND m_hwndView = NULL;
};

}  // namespace

TEST_F(QelRunsTest, TheOutsideRoadAnswersTheResultText)
{
    EXPECT_EQ(Run("(+ 1 2)\n(format 5)"), "3 5 ");
    // The 70 characters exceed the buffer and are dropped whole, yet the run goes on and the 1
    // after them is still added.
    EXPECT_EQ(Run("(format \"" + std::string(70, 'a') + "\")\n1"), "1 ");
    // 50 characters fit, but 50 + 20 = 70 do not, so the second text is left out rather than cut
    // to the 13 characters that remain.
    std::string s = Run("(format \"" + std::string(50, 'b') + "\")\n(format \"" + std::string(20, 'c') + "\")");
    EXPECT_EQ(s, std::string(50, 'b')) << "the second text no longer fits 63 characters";
    EXPECT_FALSE(QelIsRunning());

    // The error box is modal: without a driver to press OK the call to Run would not return.
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_EQ(Run("(exit)"), "#ERROR#");
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].AllText().find("Program called (exit)"), std::string::npos) << driver.seen[0].AllText();
}

TEST_F(QelRunsTest, ARunRefusesASecondOneWhileItsPauseBoxIsOpen)
{
    // The three start values are the opposite of what is expected later, so the checks cannot pass
    // unless the callback really ran.
    short nInner = -1;
    BOOL bRunning = FALSE;
    BOOL bNewEnabled = TRUE;
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
        // what the musician sees: the box painted, then captured
        ShowWindow(hwnd, SW_SHOW);
        // Messages are pumped for 300 ms, which lets the box and the windows behind it paint
        // before the capture.
        DWORD dwStart = GetTickCount();
        MSG msg;
        while (GetTickCount() - dwStart < 300)
            if (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
        SaveScreenshot("pause-desktop", NULL);
        bRunning = QelIsRunning();
        bNewEnabled = IsCommandEnabled(IDM_FILE_NEW);
        // The pause box runs its own message loop while the outer program is still active, so this
        // call arrives in the middle of a run and has to come back with 0.
        char sz[64];
        nInner = QelRunText("(+ 1 1)", sz, sizeof sz);
        // A posted command is handled after this callback has returned, so the box is not closed
        // while the callback still uses it.
        PostMessage(hwnd, WM_COMMAND, IDOK, 0);
    } });
    // A number brings a space after it, in the box as in the result: 12 followed by " is next"
    // shows two spaces. NIL and strings bring none, hence "NIL7 ".
    EXPECT_EQ(Run("(pause \"Bar \" 12 \" is next. Go on?\")\n7"), "NIL7 ");
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].sCaption, "QEL (pause)");
    EXPECT_EQ(driver.seen[0].ButtonIds(), (std::vector<int>{ IDOK, IDCANCEL }));
    EXPECT_NE(driver.seen[0].AllText().find("Bar 12  is next. Go on?"), std::string::npos) << driver.seen[0].AllText();
    EXPECT_TRUE(bRunning);
    EXPECT_EQ(nInner, 0);
    EXPECT_FALSE(bNewEnabled) << "the song may not be replaced under a running script";
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_NEW));

    // Two boxes follow each other here: the pause box, which is cancelled, and then the error
    // report, which OK closes.
    CModalDriver cancel({ CModalDriver::Press(IDCANCEL), CModalDriver::Press(IDOK) });
    EXPECT_EQ(Run("(pause)"), "#ERROR#");
    ASSERT_EQ(cancel.seen.size(), 2u);
    EXPECT_NE(cancel.seen[1].AllText().find("User pressed Cancel"), std::string::npos);
}

TEST_F(QelRunsTest, ForEachEventEditsTheSelectionAsOneUndoableStep)
{
    EXPECT_EQ(Vels(0), "64 64 64 64 ");
    EXPECT_EQ(Run("(forEachEvent (+= Note.Vel 10))"), "NIL");
    EXPECT_EQ(Vels(0), "64 74 74 64 ");
    EXPECT_EQ(Vels(1), "74 64 64 64 ");
    // The edit touched clips in two tracks but counts as one entry, so a single UndoLast has to
    // bring back both.
    EXPECT_EQ(GetUndoCount(), 1);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Vels(0), "64 64 64 64 ");
    EXPECT_EQ(Vels(1), "64 64 64 64 ");
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Vels(0), "64 74 74 64 ");

    // written-back values are held to their fields
    EXPECT_EQ(Run("(forEachEvent (do (= Note.Vel 300) (= Note.Key -4) (= Event.Chan 40)))"), "NIL");
    // Values out of range are clamped, not wrapped: velocity 300 becomes 127, key -4 becomes 0 and
    // channel 40 becomes 15. Event 0 is not selected and keeps its 64.
    CSTREAM* p = Clip(m_pSeq, 0, 0);
    EXPECT_EQ(p->GETAT(1).GETVELOCITY(), 127);
    EXPECT_EQ(p->GETAT(1).GETKEY(), 0);
    EXPECT_EQ(p->GETAT(1).GETCHANNEL(), 15);
    EXPECT_EQ(p->GETAT(0).GETVELOCITY(), 64);
}

TEST_F(QelRunsTest, ForEachEventDeletesAndAnErrorKeepsTheSongAsItWas)
{
    std::string sBefore = SongText(m_pSeq);
    EXPECT_EQ(Run("(forEachEvent (if 1 (delete)))"), "NIL");
    EXPECT_EQ(SongText(m_pSeq), sBefore) << "if does nothing";

    CModalDriver driver({ CModalDriver::Press(IDOK) });
    // The body raises a velocity before exit stops it, so an unchanged song text shows that work
    // done by a failing body is thrown away.
    EXPECT_EQ(Run("(forEachEvent (do (+= Note.Vel 10) (exit)))"), "#ERROR#");
    EXPECT_EQ(SongText(m_pSeq), sBefore);
    EXPECT_EQ(Run("(forEachEvent (Play))"), "#ERROR#");
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_NE(driver.seen[1].AllText().find("Not valid in (forEachEvent)"), std::string::npos);
    int nUndo = GetUndoCount();

    // index counts the selected events from 0, so n becomes 0 + 1 + 2 = 3. The result is the 0 of
    // the declaration, the NIL of forEachEvent and the final 3.
    EXPECT_EQ(Run("(dword n 0)\n(forEachEvent (+= n (index)))\nn"), "0 NIL3 ");
    // A condition inside a body is written with switch: the comparison gives 1 for a note, which
    // matches the case 1 and reaches delete. Track 0 loses two of its four notes and track 1 loses
    // one.
    EXPECT_EQ(Run("(forEachEvent (switch (== Event.Kind NOTE) 1 (delete)))"), "NIL");
    EXPECT_EQ(Clip(m_pSeq, 0, 0)->GETCOUNT(), 2);
    EXPECT_EQ(Clip(m_pSeq, 1, 0)->GETCOUNT(), 3);
    EXPECT_EQ(GetUndoCount(), nUndo + 1) << "the body that only read is no step";
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Clip(m_pSeq, 0, 0)->GETCOUNT(), 4);

    // nothing selected: nothing done
    m_pSel->SelectNone();
    EXPECT_EQ(Run("(forEachEvent (delete))"), "NIL");
    EXPECT_EQ(Clip(m_pSeq, 0, 0)->GETCOUNT(), 4);
}

// A body inside a body would share the outer one's event and shadow song: refused,
// and the song stays as it was.
TEST_F(QelRunsTest, ForEachEventInsideABodyIsRefused)
{
    std::string sBefore = SongText(m_pSeq);
    int nUndo = GetUndoCount();
    // The first program reaches the inner forEachEvent at the first event, after a velocity was
    // already raised. The second reaches it at index 1, when one event has already been passed.
    static const char* const s_apszPrograms[] = {
        "(forEachEvent (do (+= Note.Vel 1) (forEachEvent (+= Note.Vel 5))))",
        "(forEachEvent (switch (index) 1 (forEachEvent (delete))))",
    };
    for (const char* psz : s_apszPrograms) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_EQ(Run(psz), "#ERROR#") << psz;
        ASSERT_EQ(driver.seen.size(), 1u) << psz;
        EXPECT_NE(driver.seen[0].AllText().find("Not valid in (forEachEvent)"), std::string::npos)
            << driver.seen[0].AllText();
        EXPECT_EQ(SongText(m_pSeq), sBefore) << psz;
        EXPECT_EQ(GetUndoCount(), nUndo) << psz;
    }
    // A refused run must leave nothing behind that blocks the next one. The velocities show 65, so
    // neither the inner 5 nor the 1 of the refused program was kept.
    EXPECT_EQ(Run("(forEachEvent (+= Note.Vel 1))"), "NIL");
    EXPECT_EQ(Vels(0), "64 65 65 64 ");
}

// A body that changes no event is no edit: no step in the history, Redo kept,
// the song not marked changed.
TEST_F(QelRunsTest, ForEachEventThatChangesNothingIsNoStep)
{
    // a spelled note: reading its key must not drop the spelling
    CSTREAM* pClip = Clip(m_pSeq, 0, 0);
    CEVENT spelled = pClip->GETAT(1);
    spelled.SETENHARMONICSPELLING(2);
    pClip->SETAT(1, spelled);
    ASSERT_EQ(pClip->GETAT(1).GETENHARMONICSPELLING(), 2);
    // An edit that is then undone leaves something to redo, and every program below has to leave
    // that entry in place.
    ASSERT_EQ(Run("(forEachEvent (+= Note.Vel 10))"), "NIL");
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(CanRedoNow());
    std::string sBefore = SongText(m_pSeq);
    // In order: a value computed but not stored, a change to a variable only, a field given its
    // own value, a change taken back within the body, and a delete whose case never matches
    // because only notes are selected.
    static const char* const s_apszPrograms[] = {
        "(forEachEvent (+ Note.Vel 1))",
        "(int n 0)\n(forEachEvent (++ n))",
        "(forEachEvent (= Note.Vel Note.Vel))",
        "(forEachEvent (do (+= Note.Key 12) (-= Note.Key 12)))",
        "(forEachEvent (switch (== Event.Kind WHEEL) 1 (delete)))",
    };
    for (const char* psz : s_apszPrograms) {
        g_nChanges = 0;
        int nUndo = GetUndoCount();
        // The result texts differ, since the program that declares n also prints its 0, so the
        // check is only that no error came.
        EXPECT_NE(Run(psz), "#ERROR#") << psz;
        EXPECT_EQ(GetUndoCount(), nUndo) << psz;
        EXPECT_TRUE(CanRedoNow()) << psz;
        EXPECT_EQ(g_nChanges, 0) << psz;
        EXPECT_EQ(SongText(m_pSeq), sBefore) << psz;
        EXPECT_EQ(Clip(m_pSeq, 0, 0)->GETAT(1).GETENHARMONICSPELLING(), 2) << psz;
    }
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Clip(m_pSeq, 0, 0)->GETAT(1).GETENHARMONICSPELLING(), 2) << "a velocity edit keeps the spelling";
    EXPECT_EQ(Vels(0), "64 74 74 64 ");
    // one changed event is a step
    m_pSel->SelectNone();
    m_pSel->Select(Clip(m_pSeq, 1, 0), 3);
    int nUndo = GetUndoCount();
    EXPECT_EQ(Run("(forEachEvent (= Note.Vel 1))"), "NIL");
    EXPECT_EQ(GetUndoCount(), nUndo + 1);
    // The 74 at the start was put back by RedoNext; only the last event, the one selected now,
    // takes the new value 1.
    EXPECT_EQ(Vels(1), "74 64 64 1 ");
}

// a drop handle as the shell makes it for one file: the shell's DROPFILES header, the name
struct DropHeader { DWORD pFiles; POINT pt; BOOL fNC, fWide; };
static HDROP MakeDrop(const std::string& sFile)
{
    // A list of dropped names ends with an empty name, so a second zero byte must follow the one
    // that closes the file name. memcpy brings the first and GMEM_ZEROINIT the second. The zeroed
    // header also leaves fWide at 0, which marks the name as single-byte text.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DropHeader) + sFile.size() + 2);
    DropHeader* pdf = (DropHeader*)GlobalLock(h);
    // pFiles is the distance from the start of the block to the names, which begin right behind
    // the header.
    pdf->pFiles = sizeof(DropHeader);
    memcpy(pdf + 1, sFile.c_str(), sFile.size() + 1);
    GlobalUnlock(h);
    // The block is not freed here: by the shell's convention the receiver of a drop releases it
    // with DragFinish.
    return (HDROP)h;
}

// While a script runs its song stays: a song file dropped on the window, or
// opened by any other road, during its pause box (also inside a forEachEvent
// body, which works on the song's shadow) is refused, and the script goes on.
TEST_F(QelRunsTest, TheSongIsNotReplacedWhileAScriptRuns)
{
    // a small song file that opens
    static const unsigned char s_abMidi[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0,
    };
    std::string sPath = TempPath("dropped.mid");
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    WriteFile(sPath, std::string((const char*)s_abMidi, sizeof s_abMidi));
    // The cases share one song, so velocities carry over: the second case raises the selected
    // notes from 64 to 65, and the third still expects 65.
    static const struct { const char* pszProgram; const char* pszResult; const char* pszVels; BOOL bDrop; } s_aCases[] = {
        { "(pause \"drop now\")\n(format \"went on\")", "NILwent on", "64 64 64 64 ", TRUE },
        { "(forEachEvent (do (pause \"drop now\") (+= Note.Vel 1)))", "NIL", "64 65 65 64 ", TRUE },
        { "(pause \"open now\")\n(format \"went on\")", "NILwent on", "64 65 65 64 ", FALSE },
    };
    for (const auto& c : s_aCases) {
        // bFirst limits the attempt to the first box; a further box would only be closed. bOpened
        // starts as TRUE, so the later check passes only if OpenSong itself answered FALSE.
        BOOL bFirst = TRUE, bOpened = TRUE;
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            if (bFirst) {
                bFirst = FALSE;
                // the frame's own handler of WM_DROPFILES (this fixture's frame is a plain one)
                if (c.bDrop)
                    FrameOnDropFiles(g_hwndFrame, MakeDrop(sPath));
                else
                    bOpened = OpenSong(sPath.c_str());
            }
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        EXPECT_EQ(Run(c.pszProgram), c.pszResult) << c.pszProgram;
        EXPECT_EQ(g_pSeq, m_pSeq) << c.pszProgram;
        // Should the song have been replaced after all, the fixture takes over the new pointer;
        // otherwise TearDown would destroy a song that no longer exists.
        if (g_pSeq != m_pSeq) {
            m_pSeq = g_pSeq;            // the old song is gone: nothing more can be checked
            return;
        }
        EXPECT_EQ(Vels(0), c.pszVels) << c.pszProgram;
        if (!c.bDrop)
            EXPECT_FALSE(bOpened);
        // The hold has to end with the run, or songs would still be refused after the script is
        // done.
        EXPECT_FALSE(QelHoldsSong());
    }
}

// Escape pressed during a long loop ends it: the loop lets the program see its
// input (and paint) meanwhile.
TEST_F(QelRunsTest, EscapeEndsALongLoop)
{
    // A timer callback is called when its message is dispatched, so the key is pressed only if the
    // running loop lets messages through. KillTimer makes it fire once.
    SetTimer(NULL, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(NULL, id);
        keybd_event(VK_ESCAPE, 0, 0, 0);
    });
    // The first step also releases the key, since keybd_event changes the input state of the whole
    // desktop. The second step closes the report of the cancelled run.
    CModalDriver driver({ [](HWND hwnd, const SeenDialog&) {
        keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
        PostMessage(hwnd, WM_COMMAND, IDOK, 0);
    }, CModalDriver::Press(IDOK) });
    // a million passes: long enough to outlast the timer many times over, but it ends
    EXPECT_EQ(Run("(int i 0)\n(int j 0)\n(while (< i 1000) (do (++ i) (= j 0) (while (< j 1000) (++ j))))"),
              "#ERROR#");
    // If no box appeared, the step that releases the key never ran.
    if (GetAsyncKeyState(VK_ESCAPE) & 0x8000)
        keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);      // never left down for the next test
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_NE(driver.seen[1].AllText().find("User pressed Cancel"), std::string::npos) << driver.seen[1].AllText();
}

TEST_F(QelRunsTest, PseudoVariablesFollowTheSong)
{
    m_pSeq->SETNOW(960);
    // An assignment is a value too, so (= Now 0) adds its 0 between Thru and the timebase.
    EXPECT_EQ(Run("Now\nFrom\nThru\n(= Now 0)\nTIMEBASE"), "960 100 200 0 " + std::to_string(m_pSeq->m_nTimebase) + " ");
    EXPECT_EQ(m_pSeq->m_lNow, 0);
    // End follows the song's content and not the selection, whose Thru is 200.
    EXPECT_EQ(Run("End"), "300 ");
}

TEST_F(QelRunsTest, SettingsCommandsTakeTheirFieldsFromTheArguments)
{
    // Scripts count channels from 1 and the song counts them from 0: the argument 10 is stored as
    // 9.
    EXPECT_EQ(Run("(SettingsMetronome 1 1 0 4 1 10 42 64 120 0 1 42 90)"), "NIL");
    EXPECT_EQ(m_pSeq->m_metronome.wCountIn, 4);
    EXPECT_EQ(m_pSeq->m_metronome.wChannel, 9);
    EXPECT_EQ(m_pSeq->m_metronome.wFirstVel, 90);
    // One step is enough for all three boxes below; the driver goes on using it.
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_EQ(Run("(SettingsMetronome 1 0)"), "#ERROR#");
    EXPECT_EQ(Run("(SettingsMetronome 1 1 0 40000 1 10 42 64 120 0 1 42 90)"), "#ERROR#");
    EXPECT_EQ(Run("(SettingsMetronome \"a\" 1 0 4 1 10 42 64 120 0 1 42 90)"), "#ERROR#");
    ASSERT_EQ(driver.seen.size(), 3u);
    EXPECT_NE(driver.seen[0].AllText().find("Wrong number of arguments"), std::string::npos);
    EXPECT_NE(driver.seen[2].AllText().find("Types do not match"), std::string::npos);
    // The count-in is still the 4 of the first call, so the refused calls, one of them with 40000
    // in its place, wrote nothing there.
    EXPECT_EQ(m_pSeq->m_metronome.wCountIn, 4);
    EXPECT_EQ(Run("(SettingsChannelTable 0 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15)"), "NIL");
}

TEST_F(QelRunsTest, BindingArgumentsFillAFieldTableOrNothing)
{
    DlgField aFields[4] = {
        { 1, VT_INT, 0, 0, 0 }, { 2, VT_WORD, 0, 0, 0 }, { 3, VT_TIME, 0, 0, 0 }, { 4, VT_TEXT, 0, 0, 0 },
    };
    // A lambda that becomes a plain function pointer cannot capture, so it reaches the table
    // through a static pointer.
    static DlgField* s_pFields;
    s_pFields = aFields;
    static QelValue (*s_pfnBind)(int, QelItem**, QelScope*) = [](int n, QelItem** pp, QelScope* pScope) {
        QelBindCommandArgs(n, pp, pScope, 4, s_pFields);
        return g_qvNil;
    };
    // borrow a do-nothing row for the call
    QelBuiltin* pRow = const_cast<QelBuiltin*>(QelFindBuiltin("insert"));
    // The table of builtins is shared by the whole program, so the old function must be put back.
    // The checks in between are all EXPECT, which continue after a failure, so the line that
    // restores it is reached.
    PFNQELBUILTIN pfnOld = pRow->pfn;
    pRow->pfn = s_pfnBind;
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    // The values sit where a wrong width would show: 65535 would turn negative in a signed 16-bit
    // field, and 70000 needs more than 16 bits.
    EXPECT_EQ(Run("(insert -5 65535 70000 \"abc\")"), "NIL");
    EXPECT_EQ(aFields[0].lValue, -5);
    EXPECT_EQ(aFields[1].lValue, 65535);
    EXPECT_EQ(aFields[2].lValue, 70000);
    EXPECT_EQ(Run("(insert 1 2 3)"), "#ERROR#");
    // The first three numbers suit their fields and only the fourth is wrong. A binding that wrote
    // as it went would leave 9 in the first field.
    EXPECT_EQ(Run("(insert 9 9 9 9)"), "#ERROR#") << "a number is no text";
    EXPECT_EQ(aFields[0].lValue, -5) << "a refused binding leaves every field";
    pRow->pfn = pfnOld;
    EXPECT_EQ(driver.seen.size(), 2u);
}

TEST_F(QelRunsTest, ClearFileChangedOnlyFromTheProgramsOwnScripts)
{
    g_nChanges = 3;
    EXPECT_EQ(Run("(ClearFileChanged)"), "NIL");
    EXPECT_EQ(g_nChanges, 3) << "another program cannot make unsaved work look saved";
    std::string sPath = TempPath("clear.qel");
    WriteFile(sPath, "(ClearFileChanged)\n");
    // The same command now comes from a script file and takes effect: the count goes from 3 to 0.
    EXPECT_EQ(QelRunFile(sPath.c_str()), 1);
    EXPECT_EQ(g_nChanges, 0);
}

TEST_F(QelRunsTest, LibraryProceduresOnlyWhenAllowed)
{
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    // While library calls are off, the report is the same one that a missing library gives further
    // down.
    EXPECT_EQ(Run("(DLL \"kernel32.dll\" \"lstrlenA\" \"abcd\")"), "#ERROR#");
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].AllText().find("Cannot load Dynamic Link Library"), std::string::npos);
    g_bQelAllowDll = TRUE;
    // The procedure's return value becomes the result as a number, here the length 4 of "abcd".
    EXPECT_EQ(Run("(DLL \"kernel32.dll\" \"lstrlenA\" \"abcd\")"), "4 ");
    // With calls allowed, three failures are told apart: a missing procedure, a missing library
    // and an argument of type NIL, which cannot be passed on.
    EXPECT_EQ(Run("(DLL \"kernel32.dll\" \"NoSuchProc\")"), "#ERROR#");
    EXPECT_EQ(Run("(DLL \"nosuch.dll\" \"X\")"), "#ERROR#");
    EXPECT_EQ(Run("(DLL \"kernel32.dll\" \"lstrlenA\" NIL)"), "#ERROR#");
    ASSERT_EQ(driver.seen.size(), 4u);
    EXPECT_NE(driver.seen[1].AllText().find("Proc does not exist"), std::string::npos);
    EXPECT_NE(driver.seen[2].AllText().find("Cannot load Dynamic Link Library"), std::string::npos);
    EXPECT_NE(driver.seen[3].AllText().find("Types do not match"), std::string::npos);
}

TEST_F(QelRunsTest, ScriptFilesAndKeyBindings)
{
    WriteFile(std::string(g_szQelDir) + "\\move.qel", "(= Now 480)\n");
    EXPECT_EQ(QelRunFile("move.qel"), 1);
    EXPECT_EQ(m_pSeq->m_lNow, 480);

    // the start-up script: its absence is not reported
    DeleteFile((std::string(g_szQelDir) + "\\AUTOEXEC.QEL").c_str());
    {
        // The name "." stands for the start-up script. No box is expected; the step is there so
        // that an unexpected one would be closed instead of halting the test.
        CModalDriver none({ CModalDriver::Press(IDOK) });
        EXPECT_EQ(QelRunFile("."), 0);
        EXPECT_TRUE(none.seen.empty());
    }
    WriteFile(std::string(g_szQelDir) + "\\AUTOEXEC.QEL", "(= Now 96)\n");
    EXPECT_EQ(QelRunFile("."), 1);
    EXPECT_EQ(m_pSeq->m_lNow, 96);

    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_EQ(QelRunFile("missing.qel"), 0);
    // Both failures return 0, so only the text of the report tells a missing file from one that is
    // too large.
    WriteFile(TempPath("big.qel"), std::string(65535, ' '));
    EXPECT_EQ(QelRunFile(TempPath("big.qel").c_str()), 0);
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_NE(driver.seen[0].AllText().find("Cannot load file."), std::string::npos);
    EXPECT_NE(driver.seen[1].AllText().find("QEL file is too large"), std::string::npos);

    // a key bound to a script file runs it
    m_pSeq->SETNOW(0);
    // The binding carries the file name as a global atom next to the -1. Now was set to 0 just
    // before, so a 480 can come only from this run of the script.
    ATOM atom = GlobalAddAtom("move.qel");
    EXPECT_EQ(ExecBinding(g_hwndFrame, MAKEBINDING(-1, atom)), EXEC_DONE);
    EXPECT_EQ(m_pSeq->m_lNow, 480);
    // Global atoms outlive the process that added them, so the test has to delete its own.
    GlobalDeleteAtom(atom);
}

TEST_F(QelRunsTest, ForEachEventReadsAndWritesEachKindsFields)
{
    CSTREAM* p = Clip(m_pSeq, 0, 0);
    // The two data bytes hold seven bits each, low one first: 0 + 64 * 128 = 8192.
    CEVENT wheel(EVK_WHEEL, 0, 64);                 // the centre, 8192
    wheel.SETTIME(400);
    // Appended behind the four notes, the wheel becomes event 4 and the text event 5, the indexes
    // selected below.
    ASSERT_TRUE(p->APPEND(wheel));
    CEVENT text(EVK_TEXT, "words");
    text.SETTIME(500);
    ASSERT_TRUE(p->APPEND(text));
    m_pSel->SelectNone();
    m_pSel->Select(p, 0);
    m_pSel->Select(p, 4);
    m_pSel->Select(p, 5);
    // the song's events of a kind, after each swap
    auto Find = [&](int nKind) {
        // Gives a copy of the first event of the kind, or a default event if there is none. The
        // clip is fetched from the song each time because p may no longer be the song's clip after
        // an edit.
        CSTREAM* pClip = Clip(m_pSeq, 0, 0);
        for (int i = 0; i < pClip->GETCOUNT(); i++)
            if (pClip->GETAT(i).GETKIND() == nKind) return pClip->GETAT(i);
        return CEVENT();
    };
    // Wheel.Val counts from the centre while GETWHEEL counts from 0, so a wheel at 8192 reads as 0
    // here.
    EXPECT_EQ(Run("(int w 1)\n(forEachEvent (switch (== Event.Kind WHEEL) 1 (= w Wheel.Val)))\nw"), "1 NIL0 ");
    // The note and the text have no wheel value; the assignment passes over them without an error
    // and their times still move by 7.
    EXPECT_EQ(Run("(forEachEvent (do (+= Wheel.Val 100) (+= Event.Time 7)))"), "NIL");
    EXPECT_EQ(Find(EVK_WHEEL).GETWHEEL(), 8292);
    EXPECT_EQ(Find(EVK_WHEEL).GETTIME(), 407);
    EXPECT_EQ(Find(EVK_NOTE).GETTIME(), 7);
    EXPECT_EQ(Find(EVK_TEXT).GETTIME(), 507);
    EXPECT_STREQ(Find(EVK_TEXT).GETTEXT(), "words");
    // 9000 above the centre would be 8192 + 9000 = 17192, so the value stops at 16383.
    EXPECT_EQ(Run("(forEachEvent (= Wheel.Val 9000))"), "NIL");
    EXPECT_EQ(Find(EVK_WHEEL).GETWHEEL(), 16383) << "held to the wheel's range";

    // a note may become another channel event, never a kind that carries data
    EXPECT_EQ(Run("(forEachEvent (switch (== Event.Kind NOTE) 1 (= Event.Kind CONTROL)))"), "NIL");
    EXPECT_EQ(Clip(m_pSeq, 0, 0)->GETAT(0).GETKIND(), EVK_CONTROL);
    // The refused kind is no error: the program still answers NIL and the events stay as they are.
    EXPECT_EQ(Run("(forEachEvent (= Event.Kind TEXT))"), "NIL");
    EXPECT_EQ(Clip(m_pSeq, 0, 0)->GETAT(0).GETKIND(), EVK_CONTROL);
    EXPECT_EQ(Find(EVK_WHEEL).GETWHEEL(), 16383);
    // a removed variable leaves its field; a time that wraps below 0 is 0
    EXPECT_EQ(Run("(undef Wheel.Val)\n(forEachEvent (-= Event.Time 1000))"), "NILNIL");
    EXPECT_EQ(Find(EVK_WHEEL).GETWHEEL(), 16383);
    EXPECT_EQ(Find(EVK_WHEEL).GETTIME(), 0);
    EXPECT_EQ(Find(EVK_TEXT).GETTIME(), 0);
}

TEST_F(QelRunsTest, TheFilterRowsReachTheEventFilter)
{
    EXPECT_EQ(Run("(SetCurrentTrack 3)\n(GetCurrentTrack)"), "0 0 ") << "no Track view: 0";
    // with the Track view open the track becomes its current one
    RegisterTrackViewClasses(GetModuleHandle(NULL));
    ASSERT_TRUE(OpenTrackView());
    // With a view open both calls answer the new track, where they answered 0 before.
    EXPECT_EQ(Run("(SetCurrentTrack 1)\n(GetCurrentTrack)"), "1 1 ");
    EXPECT_EQ(GetTrackViewCurrentTrack(), 1);
    // Closing the view returns the program to the state without a Track view that the start of
    // this test relies on.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)g_hwndTrackView, 0);
    CEVENT note(EVK_NOTE);
    note.SETKEY(60);
    note.SETVELOCITY(100);
    // A second argument of 0 leaves every kind out of filter 1, and 1 lets them in again.
    EXPECT_EQ(Run("(ResetFilter 1 0)"), "NIL");
    EXPECT_FALSE(EventPassesFilter(1, &note)) << "nothing included";
    EXPECT_EQ(Run("(ResetFilter 1 1)"), "NIL");
    EXPECT_TRUE(EventPassesFilter(1, &note));
    // 144 is the value of NOTE in the language; the 0 after it takes that kind out of the filter.
    EXPECT_EQ(Run("(SetFilterKind 1 144 0)"), "NIL");
    EXPECT_FALSE(EventPassesFilter(1, &note)) << "notes left out";
    // The filters outlast this test, so filter 1 is set up anew after notes were excluded.
    InitEventFilters(1, 1);
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_EQ(Run("(SetCurrentTrack 256)"), "#ERROR#");
    EXPECT_EQ(Run("(ResetFilter 0)"), "#ERROR#");
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_NE(driver.seen[0].AllText().find("Value out of range"), std::string::npos);
    EXPECT_NE(driver.seen[1].AllText().find("Wrong number of arguments"), std::string::npos);
}
