// The cell texts of every event kind, the kind table and the text bounds.
#include "evlisttest.h"
#include <string>
#include "tarvek.h"
#include "core/song.h"
#include "shell/dialogs/values.h"

namespace {

using Cells = EventListTest;

// One cell to format and what it should give. The alignment in bRight is compared only when the
// text is not empty.
struct CellCase {
    const char* pszCase;
    CEVENT e;
    int nColumn;
    const char* pszText;
    BOOL bRight;
};

// A duration of 0 means none is set, so the event keeps whatever its constructor gave it.
CEVENT Ev(int nKind, int n1, int n2, int nDur = 0)
{
    CEVENT e(nKind, n1, n2);
    if (nDur) e.SETDURATION(nDur);
    return e;
}

CEVENT Text(int nKind, LPCSTR psz)
{
    return CEVENT(nKind, psz);
}

// Formats one cell per table row against a single track. The events that need setters are built
// first, and the rest are made inline by Ev and Text.
TEST_F(Cells, EveryKindShowsItsValuesInItsColumns)
{
    // Track numbers count from 0 and are shown from 1, so track 4 must appear as "5".
    CTRACK* pTrack = AddTrack(4, 0);
    ASSERT_TRUE(pTrack);
    // The track's channel differs on purpose from the 9 in the low bits of the note case. That
    // case expects "10", so the channel must come from the event and not from the track.
    pTrack->SETCHAN(2);
    CEVENT hairpin(EVK_HAIRPIN);
    hairpin.SETISCRESCENDO(TRUE);
    hairpin.SETDURATION(240);
    CEVENT decresc(EVK_HAIRPIN);
    decresc.SETISCRESCENDO(FALSE);
    CEVENT wheel(EVK_WHEEL | 1);
    // The wheel is stored from 0 with its centre at 8192 and shown relative to that centre: 8192
    // gives "0", and 0 gives "-8192".
    wheel.SETWHEEL(8192);
    CEVENT wheelDown(EVK_WHEEL);
    wheelDown.SETWHEEL(0);
    CEVENT sysx(EVK_SYSX);
    sysx.SETSYSXBANK(7);
    // A first value of -1 stands for no bank and shows as "---", while the next patch has bank 2
    // and shows "2".
    CEVENT patch(EVK_PATCH | 3, -1, 5);
    CEVENT patchBank(EVK_PATCH, 2, 0);
    const CellCase s_a[] = {
        { "track number + 1", Ev(EVK_NOTE, 60, 100, 120), EVCOL_TRACK, "5", TRUE },
        { "a note's channel", Ev(EVK_NOTE | 9, 60, 100), EVCOL_CHANNEL, "10", TRUE },
        { "a note's velocity", Ev(EVK_NOTE, 60, 100, 120), EVCOL_VALUE2, "100", TRUE },
        { "the kind, left", Ev(EVK_NOTE, 60, 100), EVCOL_KIND, "Note", FALSE },
        { "the marker column is empty", Ev(EVK_NOTE, 60, 100), EVCOL_MARKER, "", FALSE },
        { "key aftertouch value", Ev(EVK_KEYAFT, 61, 33), EVCOL_VALUE2, "33", TRUE },
        { "key aftertouch has no third value", Ev(EVK_KEYAFT, 61, 33), EVCOL_VALUE3, "", TRUE },
        { "controller value", Ev(EVK_CONTROL, 7, 99), EVCOL_VALUE2, "99", TRUE },
        { "controller kind", Ev(EVK_CONTROL, 7, 99), EVCOL_KIND, "Contrl", FALSE },
        { "patch without bank", patch, EVCOL_VALUE1, "---", TRUE },
        { "patch with a bank", patchBank, EVCOL_VALUE1, "2", TRUE },
        { "channel aftertouch", Ev(EVK_CHANAFT, 45, 0), EVCOL_VALUE1, "45", TRUE },
        { "channel aftertouch second column empty", Ev(EVK_CHANAFT, 45, 0), EVCOL_VALUE2, "", TRUE },
        { "wheel at centre", wheel, EVCOL_VALUE1, "0", TRUE },
        { "wheel at the bottom", wheelDown, EVCOL_VALUE1, "-8192", TRUE },
        { "sysx bank reference", sysx, EVCOL_VALUE1, "7", TRUE },
        { "sysx channel", sysx, EVCOL_CHANNEL, "n/a", TRUE },
        { "sysx kind", sysx, EVCOL_KIND, "Sysx", FALSE },
        { "text", Text(EVK_TEXT, "Verse"), EVCOL_VALUE1, "Verse", FALSE },
        { "text channel", Text(EVK_TEXT, "Verse"), EVCOL_CHANNEL, "n/a", TRUE },
        { "MCI kind", Text(EVK_MCI, "play cd"), EVCOL_KIND, "MCIcmd", FALSE },
        { "expression", Text(EVK_EXPRESSION, "dolce"), EVCOL_VALUE1, "dolce", FALSE },
        { "expression kind", Text(EVK_EXPRESSION, "dolce"), EVCOL_KIND, "Exprsn", FALSE },
        { "chord kind", Text(EVK_CHORD, "Am7"), EVCOL_KIND, "Chord", FALSE },
        { "crescendo", hairpin, EVCOL_VALUE1, "Crescendo", FALSE },
        { "decrescendo", decresc, EVCOL_VALUE1, "Decrescendo", FALSE },
        { "hairpin has no second value", hairpin, EVCOL_VALUE2, "", TRUE },
        { "hairpin kind", hairpin, EVCOL_KIND, "Hairpin", FALSE },
    };
    for (const CellCase& c : s_a) {
        char sz[EVL_CELLTEXT];
        // -1 is neither TRUE nor FALSE, so a formatter that leaves bRight unset fails the
        // comparison below.
        BOOL bRight = -1, bClip = -1;
        // The list is fetched anew for each case because formatting a patch can replace the
        // pointer, which would then carry over into later cases.
        CNAMELIST* pNames = DefaultNoteNames();
        int n = FormatEventCell(c.nColumn, sizeof sz, &bRight, &bClip, sz, &pNames, c.e, pTrack);
        EXPECT_STREQ(sz, c.pszText) << c.pszCase;
        EXPECT_EQ(n, (int)strlen(c.pszText)) << c.pszCase;
        if (n) {
            EXPECT_EQ(bRight, c.bRight) << c.pszCase;
        }
    }
}

TEST_F(Cells, TimesDurationsAndKeyNamesFollowTheSong)
{
    CTRACK* pTrack = AddTrack(0, 0);
    CEVENT e(EVK_NOTE, 60, 100);
    // With a timebase of 120 this would be tick 485, five ticks into measure 2.
    e.SETTIME(g_pSeq->m_nTimebase * 4 + 5);     // the second measure in 4/4
    e.SETDURATION(g_pSeq->m_nTimebase + 3);
    char sz[EVL_CELLTEXT], szWant[EVL_CELLTEXT];
    BOOL bRight, bClip;
    CNAMELIST* pNames = DefaultNoteNames();
    FormatEventCell(EVCOL_MBT, sizeof sz, &bRight, &bClip, sz, &pNames, e, pTrack);
    // The expected text comes from the song's own meter map, so the cell must agree with it
    // exactly. The check for a leading '2' pins the measure without relying on that map.
    g_pSeq->m_meterMap.TICK2MBTSTR(e.GETTIME(), szWant, 0);
    EXPECT_STREQ(sz, szWant);
    EXPECT_EQ(sz[0], '2') << sz;
    FormatEventCell(EVCOL_SMPTE, sizeof sz, &bRight, &bClip, sz, &pNames, e, pTrack);
    g_pSeq->m_pTempoMap->TICK2HMSFSTR(e.GETTIME(), szWant);
    EXPECT_STREQ(sz, szWant);
    FormatEventCell(EVCOL_VALUE3, sizeof sz, &bRight, &bClip, sz, &pNames, e, pTrack);
    // FormatValue reads the value through a pointer, so the duration is first put in a WORD of its
    // own.
    WORD w = (WORD)e.GETDURATION();
    FormatValue(&w, VT_DURATION, szWant, 0, sizeof szWant);
    EXPECT_STREQ(sz, szWant);
    EXPECT_TRUE(bRight);
    // the key name: left-aligned, clipped, from the default list
    FormatEventCell(EVCOL_VALUE1, sizeof sz, &bRight, &bClip, sz, &pNames, e, pTrack);
    EXPECT_FALSE(bRight);
    EXPECT_TRUE(bClip);
    EXPECT_NE(sz[0], 0);
    // a note-name list that is missing falls back to the default one
    char szNull[EVL_CELLTEXT];
    CNAMELIST* pNone = nullptr;
    FormatEventCell(EVCOL_VALUE1, sizeof szNull, &bRight, &bClip, szNull, &pNone, e, pTrack);
    EXPECT_STREQ(szNull, sz);
}

TEST_F(Cells, TextsAreCutToTheCellBufferAndStaleTextNeverShows)
{
    CTRACK* pTrack = AddTrack(0, 0);
    std::string s70(70, 'x');
    CEVENT e(EVK_TEXT, s70.c_str());
    char sz[EVL_CELLTEXT];
    BOOL bRight, bClip;
    CNAMELIST* pNames = DefaultNoteNames();
    // The return value counts the characters left after the cut, without the terminator: 63 of the
    // 70.
    EXPECT_EQ(FormatEventCell(EVCOL_VALUE1, sizeof sz, &bRight, &bClip, sz, &pNames, e, pTrack), 63);
    EXPECT_EQ(std::string(sz), std::string(63, 'x'));
    EXPECT_FALSE(bClip) << "a text runs on over the empty value columns";
    // a patch on a port and channel without an instrument: an empty name, not the last cell's text
    CTHEINSTRMAP::SET(5, 9, nullptr);
    pTrack->SETPORT(5);
    pTrack->SETCHAN(9);
    CEVENT patch(EVK_PATCH, -1, 10);
    // The check runs only if the map really has nothing for this port and channel, since an
    // instrument there could supply a name.
    if (CTHEINSTRMAP::GET(5, 9) == nullptr) {
        // The buffer is filled beforehand so that an empty result proves the formatter wrote the
        // terminator itself.
        lstrcpy(sz, "stale");
        EXPECT_EQ(FormatEventCell(EVCOL_VALUE2, sizeof sz, &bRight, &bClip, sz, &pNames, patch, pTrack), 0);
        EXPECT_STREQ(sz, "");
    }
    // a buffer too small for any cell gets nothing, not a cut-off number
    char szSmall[4] = "abc";
    EXPECT_EQ(FormatEventCell(EVCOL_VALUE1, sizeof szSmall, &bRight, &bClip, szSmall, &pNames, e, pTrack), 0);
    EXPECT_STREQ(szSmall, "");
}

// Rows 0 to 6 have roles of their own, 7 to 13, while rows 7 to 13 all share role 14. The last
// three kinds in the table match no row and must land on row 1 with role 8, so the lookup still
// gives a valid index into g_eventKinds.
TEST(EventKinds, EachKindHasItsRowAndUnknownKindsShareTheAftertouchRow)
{
    static const struct { int nKind, nRow, nRole; } s_a[] = {
        { EVK_NOTE, 0, 7 }, { EVK_KEYAFT, 1, 8 }, { EVK_CONTROL, 2, 9 }, { EVK_PATCH, 3, 10 },
        { EVK_CHANAFT, 4, 11 }, { EVK_WHEEL, 5, 12 }, { EVK_SYSX, 6, 13 }, { EVK_TEXT, 7, 14 },
        { EVK_LYRIC, 8, 14 }, { EVK_MCI, 9, 14 }, { EVK_AUDIO, 10, 14 }, { EVK_EXPRESSION, 11, 14 },
        { EVK_HAIRPIN, 12, 14 }, { EVK_CHORD, 13, 14 }, { 0x80, 1, 8 }, { 0, 1, 8 }, { 9, 1, 8 },
    };
    for (const auto& c : s_a) {
        EXPECT_EQ(EventKindToRow(c.nKind), c.nRow) << c.nKind;
        EXPECT_EQ(g_eventKinds[EventKindToRow(c.nKind)].wRole, c.nRole) << c.nKind;
    }
    // Columns are laid out left to right with one unit between neighbours, so each must start at
    // the sum of the earlier widths plus one per earlier column. A changed width therefore means
    // moving every later start. Column 8 has eight gaps before it, so ending at 73 leaves 65 for
    // the widths of columns 0 to 8.
    int x = 0;
    for (int i = 0; i < EVL_COLUMNS; i++) {
        EXPECT_EQ(g_eventListColumns[i].wX, x) << i;
        x += g_eventListColumns[i].wWidth + 1;
    }
    EXPECT_EQ(g_eventListColumns[8].wX + g_eventListColumns[8].wWidth, 73);
}

} // namespace

namespace {

// The formatter takes the address of the name list pointer, and this is how state passes from row
// to row. Formatting a patch's second value switches the list, and later notes formatted with the
// same pointer take their key names from it. Rows must therefore be formatted in order with one
// shared pointer.
TEST_F(Cells, APatchRowNamesTheKeysOfTheRowsAfterItInTheSamePass)
{
    CTRACK* pTrack = AddTrack(0, 0);
    pTrack->SETPORT(3);
    pTrack->SETCHAN(9);
    CINSTRUMENT* pInst = new CINSTRUMENT("Test Kit");
    CREALNAMELIST* pDrums = new CREALNAMELIST("Test Drums", nullptr, NAMELIST_NOTE);
    pDrums->SETNAME(36, "Kick");
    // The list is filed under bank -1 and patch 25, the same pair that the patch event below
    // carries.
    ASSERT_TRUE(pInst->SETNOTENAMELIST(-1, 25, pDrums));
    // The instrument map outlives the test, so the previous entry is kept and put back at the end.
    CINSTRUMENT* pOld = CTHEINSTRMAP::GET(3, 9);
    ASSERT_TRUE(CTHEINSTRMAP::SET(3, 9, pInst));
    CEVENT patch(EVK_PATCH | 9, -1, 25);
    CEVENT note(EVK_NOTE | 9, 36, 100);
    char sz[EVL_CELLTEXT], szDefault[EVL_CELLTEXT];
    BOOL bRight, bClip;
    CNAMELIST* pNames = DefaultNoteNames();
    // Formats the note before any patch, to show that "Kick" does not come from the default list.
    FormatEventCell(EVCOL_VALUE1, sizeof szDefault, &bRight, &bClip, szDefault, &pNames, note, pTrack);
    EXPECT_STRNE(szDefault, "Kick");
    FormatEventCell(EVCOL_VALUE2, sizeof sz, &bRight, &bClip, sz, &pNames, patch, pTrack);
    EXPECT_EQ(pNames, (CNAMELIST*)pDrums);
    FormatEventCell(EVCOL_VALUE1, sizeof sz, &bRight, &bClip, sz, &pNames, note, pTrack);
    EXPECT_STREQ(sz, "Kick");
    // a patch whose instrument names no notes of its own goes back to a list that names them
    CEVENT other(EVK_PATCH | 9, -1, 0);
    // No name list was filed for patch 0, so the drum list must be dropped. The pointer has to
    // stay non-null, and key 36 must still get a name, just not "Kick".
    FormatEventCell(EVCOL_VALUE2, sizeof sz, &bRight, &bClip, sz, &pNames, other, pTrack);
    ASSERT_TRUE(pNames);
    FormatEventCell(EVCOL_VALUE1, sizeof sz, &bRight, &bClip, sz, &pNames, note, pTrack);
    EXPECT_STRNE(sz, "Kick");
    EXPECT_NE(sz[0], 0);
    // The old entry goes back before the deletes, so the map is not left pointing at a freed
    // instrument.
    CTHEINSTRMAP::SET(3, 9, pOld);
    delete pInst;
    delete pDrums;
}

} // namespace
