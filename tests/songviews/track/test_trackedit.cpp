// Insert Track and Delete Track through the undo history, and the Track
// Properties dialog changing the track live and taking it back on Cancel.
#include "trackviewtest.h"
#include "support/modaldriver.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/undo.h"
#include "core/clipselection.h"
#include "app/frame/frame.h"
#include "shell/helpers/helpers.h"
#include "shell/viewbase/viewproto.h"
#include "res_trackview.h"
#include "res_instruments.h"

namespace {

using TrackEdit = TrackViewTest;

// the names of tracks 0..n-1, "" for a missing one
std::vector<std::string> Names(TrackViewTest* t, int n)
{
    // A track with an empty name looks the same here as a missing one, so the callers name their
    // tracks and read "" as a gap.
    std::vector<std::string> v;
    for (int i = 0; i < n; i++) {
        CTRACK* p = nullptr;
        v.push_back(g_pSeq->m_tracks.LOOKUP(i, &p) ? p->m_strName.GETTEXT() : "");
    }
    (void)t;
    return v;
}

// With A to F in rows 0 to 5 and row 3 current, the insert moves D, E and F to rows 4 to 6 and
// leaves row 3 without a track. Seven names are read so that F's new row is covered, and so is its
// emptiness after Undo.
TEST_F(TrackEdit, InsertShiftsTheTracksFromTheCurrentOneAndUndoTakesItBack)
{
    for (int i = 0; i < 6; i++)
        AddTrack(i, std::string(1, (char)('A' + i)).c_str());
    SetTrackViewCurrentTrack(View(), 3);
    Key(VK_INSERT);
    EXPECT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "", "D", "E", "F" }));
    auto hints = Hints();
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back().first, HINT_TRACKSSHIFTED);
    // The low word is the row of the insert, 3, and the high word is 1, in line with the move by
    // one row.
    EXPECT_EQ(hints.back().second, MAKELONG(3, 1));
    // Three tracks moved, yet the history holds a single entry, so one Undo takes back the whole
    // shift.
    ASSERT_EQ(GetUndoCount(), 1);
    char szName[64];
    // The expected name comes from the string resource, so a changed wording there does not break
    // the test.
    LoadString(GetModuleHandle(NULL), IDS_INSERT_TRACK, szName, sizeof szName);
    EXPECT_STREQ(GetUndoEntry(0)->GetName(), szName);
    EXPECT_TRUE(UndoLast());
    EXPECT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "D", "E", "F", "" }));
    EXPECT_TRUE(RedoNext());
    EXPECT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "", "D", "E", "F" }));
}

// Row 255 is the last one, shown to the user as Track 256. Moving the tracks from row 2 down by
// one would need a row 256 for it, so the insert is turned down as a whole.
TEST_F(TrackEdit, InsertIsRefusedWhileTheLastTrackIsInUseOrThePlayRuns)
{
    AddTrack(2, "C");
    AddTrack(255, "Last");
    SetTrackViewCurrentTrack(View(), 2);
    Key(VK_INSERT);
    EXPECT_TRUE(Track(2) && Track(255)) << "nothing renumbered out of range";
    EXPECT_FALSE(Track(3));
    EXPECT_EQ(GetUndoCount(), 0);
    char sz[256] = "";
    GetWindowText(g_hwndMsgLine, sz, sizeof sz);
    EXPECT_STREQ(sz, "Track 256 is in use: no track can be inserted.");
    // With row 255 free again the first reason for a refusal is gone, and what stops the second
    // insert is g_bPlaying alone.
    CTRACK::DESTROY(Track(255));
    g_bPlaying = TRUE;
    Key(VK_INSERT);
    EXPECT_TRUE(Track(2));
    EXPECT_EQ(GetUndoCount(), 0);
    // The flag is global and has to be cleared before the test ends. The checks since it was set
    // are EXPECTs, which do not leave the test early; an ASSERT among them could leave it set for
    // later tests.
    g_bPlaying = FALSE;
}

TEST_F(TrackEdit, DeleteKillsTheCurrentTrackAndCloseTheGap)
{
    for (int i = 0; i < 5; i++)
        AddTrack(i, std::string(1, (char)('A' + i)).c_str());
    SetTrackViewCurrentTrack(View(), 1);
    // Hints from adding the tracks and choosing the current one must not count for the deletion.
    ClearHints();
    Key(VK_DELETE);
    EXPECT_EQ(Names(this, 5), (std::vector<std::string>{ "A", "C", "D", "E", "" }));
    auto hints = Hints();
    BOOL bDeleted = FALSE;
    // Other hints may come with the deletion, so the list is searched for the one that names row 1
    // instead of looking at the last.
    for (auto& h : hints) bDeleted |= h.first == HINT_TRACKDELETED && h.second == 1;
    EXPECT_TRUE(bDeleted);
    ASSERT_EQ(GetUndoCount(), 1);
    EXPECT_TRUE(UndoLast());
    EXPECT_EQ(Names(this, 5), (std::vector<std::string>{ "A", "B", "C", "D", "E" }));
    ASSERT_TRUE(Track(1));
    EXPECT_EQ(Track(1)->m_streams.GETCOUNT(), 1) << "the clip comes back with its track";
    EXPECT_TRUE(RedoNext());
    EXPECT_EQ(Names(this, 5), (std::vector<std::string>{ "A", "C", "D", "E", "" }));
    // a number with no track only closes the gap
    SetTrackViewCurrentTrack(View(), 4);
    // Rows 0 to 3 hold A, C, D and E, and the current row 4 is empty. Deleting there has no track
    // to remove, but G still moves from row 6 to row 5.
    AddTrack(6, "G");
    Key(VK_DELETE);
    EXPECT_TRUE(Track(5));
    EXPECT_FALSE(Track(6));
    // with a selection, Delete is the Edit menu's and the tracks stay
    SetTrackViewCurrentTrack(View(), 0);
    View()->m_sel.m_pClips->AddClip(Track(0)->m_streams.GETAT(0));
    {
        // The driver answers OK if the Edit menu's Delete asks something. Whether it asks is not
        // checked; what counts is that both tracks keep their rows.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        Key(VK_DELETE);
    }
    EXPECT_TRUE(Track(0));
    EXPECT_EQ(Names(this, 2), (std::vector<std::string>{ "A", "C" }));
}

// The dialog writes to the track while it is open, so the values are sampled inside the driver's
// step and compared with those left after Cancel.
TEST_F(TrackEdit, PropertiesChangeTheTrackLiveAndCancelPutsItBack)
{
    CTRACK* pTrack = AddTrack(0, "Piano");
    pTrack->SETCHAN(0);
    pTrack->SETPATCH(5);
    pTrack->SETVOLUME(90);
    int nPatchSeen = -1, nVolSeen = -1;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        SendDlgItemMessage(hDlg, IDC_TP_PATCH, CB_SETCURSEL, 21, 0);
        // CB_SETCURSEL does not notify the parent, so the change notice a user's choice would
        // cause is sent by hand. The list is one ahead of the patch numbers: entry 21 is patch 20.
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_TP_PATCH, CBN_SELCHANGE), (LPARAM)GetDlgItem(hDlg, IDC_TP_PATCH));
        SetDlgItemText(hDlg, IDC_TP_VOLUME, "33");
        nPatchSeen = pTrack->m_nPatch;
        nVolSeen = pTrack->m_nVolume;
        // The command is posted, not sent, so that this step returns before the dialog ends.
        PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
    } });
    SendMessage(g_hwndTrackView, WM_COMMAND, IDM_TV_TRACKPROPS, 0);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(nPatchSeen, 20) << "the patch changes while the dialog runs";
    EXPECT_EQ(nVolSeen, 33);
    EXPECT_EQ(pTrack->m_nPatch, 5);
    EXPECT_EQ(pTrack->m_nVolume, 90);
    EXPECT_NE(driver.seen[0].AllText().find("Track 1 - Piano"), std::string::npos) << driver.seen[0].AllText();
    // Opened by the command, the dialog starts on the source field; opened by Enter on a column,
    // as in the next test, it starts on that column's field.
    EXPECT_EQ(driver.seen[0].idFocus, IDC_TP_SOURCE);
}

TEST_F(TrackEdit, EnterOnPortOpensPropertiesThereAndOkTellsFiveHints)
{
    CTRACK* pTrack = AddTrack(0, "Bass");
    pTrack->SETCHAN(1);
    // The cursor column is an index into m_aCol and not a column id, so the port column is looked
    // up by its id. The loop has no other end, so the column must be in the table.
    int i = 0;
    while (View()->m_aCol[i].wId != TVCOL_PORT) i++;
    View()->m_nCursorCol = (WORD)i;
    ClearHints();
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        // Entry 10 is channel 9 as the track stores it, counted from 0.
        SendDlgItemMessage(hDlg, IDC_TP_CHANNEL, CB_SETCURSEL, 10, 0);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_TP_CHANNEL, CBN_SELCHANGE), (LPARAM)GetDlgItem(hDlg, IDC_TP_CHANNEL));
        SetDlgItemText(hDlg, IDC_TP_KEYPLUS, "7");
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    } });
    Char('\r');
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].idFocus, IDC_TP_PORT);
    EXPECT_EQ(pTrack->m_nChannel, 9);
    EXPECT_EQ(pTrack->m_nKeyPlus, 7);
    auto hints = Hints();
    std::vector<int> codes;
    // The second value is the track's row, here 0. The list is compared whole, so an extra hint
    // for this row or another order fails the test.
    for (auto& h : hints) if (h.second == 0) codes.push_back(h.first);
    EXPECT_EQ(codes, (std::vector<int>{ HINT_TRACKPORT, HINT_TRACKBANK, HINT_TRACKPATCH, HINT_TRACKMIX, HINT_TRACKKEY }));
}

TEST_F(TrackEdit, BankTextIsReadOneWay)
{
    // A number at the start is read and the text after it ignored, so "127 - Drums" gives 127.
    // Text that does not start with a digit gives -1, even "x12", and a number that is too large
    // is cut to 16833.
    static const struct { const char* psz; int n; } s_a[] = {
        { "---", -1 }, { "", -1 }, { "x12", -1 }, { "0", 0 }, { "127 - Drums", 127 }, { "16833", 16833 },
        { "99999", 16833 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(GetBankFromText(c.psz), c.n) << c.psz;
}

} // namespace

namespace {

// A timer procedure takes no context argument, so the driver's first step leaves the dialog's
// handle here for CancelPropsLater. It has to be set before the timer starts.
HWND s_hwndProps;

// Cancel for the properties once the refusal's box has gone
void CALLBACK CancelPropsLater(HWND, UINT, UINT_PTR id, DWORD)
{
    // When the dialog is already gone there is nothing to cancel, and the timer must not go on
    // firing into later tests.
    if (!IsWindow(s_hwndProps)) { KillTimer(NULL, id); return; }
    // A modal box disables its owner while it is up. The timer is left running, so the question is
    // asked again at the next tick until the box has closed.
    if (!IsWindowEnabled(s_hwndProps)) return;
    // Stopping the timer before the post makes sure that one Cancel is posted, not one for each
    // tick.
    KillTimer(NULL, id);
    PostMessage(s_hwndProps, WM_COMMAND, IDCANCEL, 0);
}

// An OK refused for a bad value, then Cancel: every property is as before.
TEST_F(TrackEdit, CancelAfterARefusedOkPutsEveryPropertyBack)
{
    CTRACK* pTrack = AddTrack(0, "Piano");
    pTrack->SETCHAN(2);
    pTrack->SETBANK(-1);
    pTrack->SETPATCH(5);
    pTrack->SETKEYPLUS(0);
    pTrack->SETVOLUME(90);
    pTrack->SETPAN(64);
    // The test does not choose the port, so the value the track came with is kept for the
    // comparison.
    const int nPort = pTrack->m_nPort;
    static const struct { const char* pszCase; int idBad; const char* pszBad; } s_a[] = {
        { "volume past its range", IDC_TP_VOLUME, "999" },
        { "pan not a number", IDC_TP_PAN, "left" },
        { "key+ past its range", IDC_TP_KEYPLUS, "200" },
    };
    // The cases share one track. Each starts from what the Cancel of the case before put back, so
    // a value not restored shows up in the later cases too.
    for (const auto& c : s_a) {
        int nChanSeen = -1, nPatchSeen = -1;
        CModalDriver driver({
            [&](HWND hDlg, const SeenDialog&) {
                s_hwndProps = hDlg;
                SendDlgItemMessage(hDlg, IDC_TP_CHANNEL, CB_SETCURSEL, 10, 0);
                SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_TP_CHANNEL, CBN_SELCHANGE),
                            (LPARAM)GetDlgItem(hDlg, IDC_TP_CHANNEL));
                SendDlgItemMessage(hDlg, IDC_TP_PATCH, CB_SETCURSEL, 41, 0);
                SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_TP_PATCH, CBN_SELCHANGE),
                            (LPARAM)GetDlgItem(hDlg, IDC_TP_PATCH));
                // This value is good and has a field of its own. If the refused OK had stored it
                // and Cancel had not taken it back, m_nVelPlus would end as 9 and not 0.
                SetDlgItemText(hDlg, IDC_TP_VELPLUS, "9");
                SetDlgItemText(hDlg, c.idBad, c.pszBad);
                nChanSeen = pTrack->m_nChannel;
                nPatchSeen = pTrack->m_nPatch;
                // The OK meets the bad value and opens the refusal's box on top of the properties,
                // which is what the second step answers.
                PostMessage(hDlg, WM_COMMAND, IDOK, 0);
            },
            [&](HWND hBox, const SeenDialog&) {         // the refusal
                PostMessage(hBox, WM_COMMAND, IDOK, 0);
                // A Cancel posted right here could reach the properties while the box still has
                // them disabled, so the timer waits for them to be enabled again.
                SetTimer(NULL, 0, 10, CancelPropsLater);
            },
        });
        SendMessage(g_hwndTrackView, WM_COMMAND, IDM_TV_TRACKPROPS, 0);
        EXPECT_EQ(driver.seen.size(), 2u) << c.pszCase << ": the properties and the refusal";
        EXPECT_FALSE(IsWindow(s_hwndProps)) << c.pszCase;
        EXPECT_EQ(nChanSeen, 9) << c.pszCase << ": the channel changed while the dialog ran";
        EXPECT_EQ(nPatchSeen, 40) << c.pszCase;
        EXPECT_EQ(pTrack->m_nPort, nPort) << c.pszCase;
        EXPECT_EQ(pTrack->m_nChannel, 2) << c.pszCase;
        EXPECT_EQ(pTrack->m_nBank, -1) << c.pszCase;
        EXPECT_EQ(pTrack->m_nPatch, 5) << c.pszCase;
        EXPECT_EQ(pTrack->m_nVelPlus, 0) << c.pszCase;
        EXPECT_EQ(pTrack->m_nKeyPlus, 0) << c.pszCase;
        EXPECT_EQ(pTrack->m_nVolume, 90) << c.pszCase;
        EXPECT_EQ(pTrack->m_nPan, 64) << c.pszCase;
    }
}

} // namespace

namespace {

std::string MsgLineText()
{
    char sz[256] = "";
    GetWindowText(g_hwndMsgLine, sz, sizeof sz);
    return sz;
}

// A track made where Insert Track left a gap (or in the last row after Delete
// Track) stands in the way of moving the tracks back: Undo refuses, says so and
// changes nothing; once the way is clear it works.
TEST_F(TrackEdit, UndoOfARenumberingATrackIsInTheWayOfIsRefused)
{
    for (int i = 0; i < 6; i++)
        AddTrack(i, std::string(1, (char)('A' + i)).c_str());
    SetTrackViewCurrentTrack(View(), 3);
    Key(VK_INSERT);
    ASSERT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "", "D", "E", "F" }));
    // the freed row gets a track of its own, typed into the sheet
    View()->m_nCursorCol = 1;
    // The Return is arranged before the N is typed, so that it is there to end the entry which the
    // N starts.
    TypeLater({ { WM_KEYDOWN, VK_RETURN } });
    Char('N');
    ASSERT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "N", "D", "E", "F" }));
    // Undo has to bring D, E and F from rows 4 to 6 back to rows 3 to 5, and N now sits in row 3.
    // Names are compared again to show that no track was moved before the refusal.
    EXPECT_FALSE(UndoLast()) << "no success reported for a move that cannot be made";
    EXPECT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "N", "D", "E", "F" }));
    EXPECT_EQ(MsgLineText(), "Track 4 is in use: the tracks cannot be moved back.");
    // The refused entry stays where it was: it can still be undone and has not gone over to the
    // redo side.
    EXPECT_FALSE(CanRedoNow()) << "nothing was undone";
    EXPECT_TRUE(CanUndoNow());
    // The track is destroyed directly and not by a command, so the insert is still the newest
    // entry and the next Undo applies to it.
    CTRACK::DESTROY(Track(3));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "D", "E", "F", "" }));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "", "D", "E", "F" }));
    // The second half starts with an empty history, so its Undo can only mean the Delete.
    ClearUndoHistory();

    // Delete Track, then a track in the last row: its Undo would have to move the tracks up
    SetTrackViewCurrentTrack(View(), 1);
    Key(VK_DELETE);
    // The gap left by Redo moves along with the tracks: B goes from row 1, C comes to row 1, and
    // the empty row 3 becomes row 2.
    ASSERT_EQ(Names(this, 6), (std::vector<std::string>{ "A", "C", "", "D", "E", "F" }));
    AddTrack(255, "Last");
    // Undoing the Delete moves the tracks from row 1 on down the sheet by one, and row 255 has no
    // row after it to go to.
    EXPECT_FALSE(UndoLast());
    EXPECT_EQ(Names(this, 6), (std::vector<std::string>{ "A", "C", "", "D", "E", "F" }));
    EXPECT_TRUE(Track(255));
    EXPECT_EQ(MsgLineText(), "Track 256 is in use: the tracks cannot be moved back.");
    CTRACK::DESTROY(Track(255));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Names(this, 7), (std::vector<std::string>{ "A", "B", "C", "", "D", "E", "F" }));
}

} // namespace

namespace {

// The properties' Assign Instruments button opens that dialog on the track's
// own port and channel.
TEST_F(TrackEdit, AssignInstrumentsOpensOnTheTracksPortAndChannel)
{
    CTRACK* pTrack = AddTrack(0, "Strings");
    pTrack->SETPORT(0);
    pTrack->SETCHAN(5);
    BOOL bEnabled = FALSE;
    int nSelected = -1;
    std::string sCaption;
    CModalDriver driver({
        [&](HWND hDlg, const SeenDialog& seen) {
            s_hwndProps = hDlg;
            const SeenControl* pButton = seen.Find(IDC_TP_ASSIGN);
            bEnabled = pButton && pButton->bEnabled;
            // The button opens another modal dialog, so the click is posted: this step must have
            // returned before the next one can be driven.
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_TP_ASSIGN, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDC_TP_ASSIGN));
        },
        [&](HWND hAssign, const SeenDialog& seen) {
            sCaption = seen.sCaption;
            // without output devices the list is empty; otherwise the track's line is chosen
            HWND hList = GetDlgItem(hAssign, IDC_ASSIGN_PORTCHANNEL);
            int n = hList ? (int)SendMessage(hList, LB_GETCOUNT, 0, 0) : -1;
            nSelected = n > 5 ? (SendMessage(hList, LB_GETSEL, 5, 0) > 0 ? 5 : -1) : n == 0 ? 5 : -1;
            PostMessage(hAssign, WM_COMMAND, IDCANCEL, 0);
            // As after a refusal, the properties stay disabled until Assign Instruments has
            // closed, so the timer cancels them then.
            SetTimer(NULL, 0, 10, CancelPropsLater);
        },
    });
    SendMessage(g_hwndTrackView, WM_COMMAND, IDM_TV_TRACKPROPS, 0);
    EXPECT_TRUE(bEnabled) << "the button works";
    ASSERT_EQ(driver.seen.size(), 2u) << "the properties, then Assign Instruments";
    EXPECT_NE(sCaption.find("Assign"), std::string::npos) << sCaption;
    EXPECT_EQ(nSelected, 0 * 16 + 5) << "port 1, channel 6 chosen, if listed";
    EXPECT_FALSE(IsWindow(s_hwndProps));
    EXPECT_EQ(pTrack->m_nChannel, 5);
}

} // namespace
