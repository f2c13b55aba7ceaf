// The event filter: the test of one event against a slot, the slot setters,
// and the EvtFilt dialog driven as a user would.
#include <gtest/gtest.h>
#include <string>
#include "tarvek.h"
#include "resource.h"
#include "core/filter/eventfilter.h"
#include "core/song.h"
#include "libs/tarvek_testutil.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"

namespace {

// The channel travels in the low bits of nKind, so EVK_NOTE | 9 is a note on channel 10; data and
// duration default to 0 for events that have none.
CEVENT Ev(int nKind, LONG t, int d1 = 0, int d2 = 0, int nDur = 0) { return MakeEvent(nKind, t, d1, d2, nDur); }
// A bank of -1 makes a patch event without a bank, which the filter tells apart from bank 0. The
// time is set afterwards because this constructor takes only kind, bank and patch.
CEVENT Patch(LONG t, int nBank, int nPatch)
{
    CEVENT e(EVK_PATCH, nBank, nPatch);
    e.SETTIME(t);
    return e;
}

// The filter slots and g_pSeq are globals shared by the whole test program, so each test starts
// and ends with reset slots and has a song of its own.
class EventFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pSeq = CSEQ::CREATE();        // 4/4 at 120 ticks
        g_pSeq = m_pSeq;
        // Slot -1 means all slots, and the 1 switches the event kinds back on along with the full
        // ranges.
        InitEventFilters(-1, 1);
    }
    void TearDown() override
    {
        InitEventFilters(-1, 1);
        // The global lets go of the song before the song is destroyed, so it never points at freed
        // memory.
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    // The default slot, FILTER_SELECTSOME, is slot 0, the one the table and dialog tests change.
    BOOL Passes(const CEVENT& e, int nSlot = FILTER_SELECTSOME) { return EventPassesFilter(nSlot, &e); }
    CSEQ* m_pSeq = nullptr;
};

TEST_F(EventFilterTest, ResetFiltersPassEveryEvent)
{
    // The values sit at the ends of the ranges: duration 65535, velocity 1, the wheel at both
    // stops and the last channel, 15. Patches are tested by bank + 1, so bank -1 gives 0 and bank
    // 16833 gives 16834, the two limits of the bank range.
    const CEVENT aEvents[] = {
        Ev(EVK_NOTE, 0, 60, 64, 65535), Ev(EVK_NOTE, 0, 0, 1, 0), Ev(EVK_WHEEL, 10, 0, 0),
        Ev(EVK_WHEEL, 10, 127, 127), Ev(EVK_CONTROL | 15, 5, 127, 127), Ev(EVK_CHANAFT, 7, 127),
        Ev(EVK_KEYAFT, 7, 127, 127), Patch(0, -1, 5), Patch(0, 16833, 127),
        Ev(0x80, 3, 60, 0), CEVENT(EVK_TEXT, "t"), CEVENT(EVK_LYRIC, "la"),
    };
    for (int nSlot = 0; nSlot < FILTER_SLOTS; nSlot++)
        for (const CEVENT& e : aEvents)
            EXPECT_TRUE(Passes(e, nSlot)) << EventText(e, m_pSeq) << " slot " << nSlot;
}

TEST_F(EventFilterTest, RangesAndKinds)
{
    // One setting and one event. The lambdas capture nothing, so they convert to plain function
    // pointers, and the setting is made only when the loop calls set().
    struct Case {
        const char* pszWhat;
        void (*set)();
        CEVENT e;
        bool bPasses;
    };
    // The setter takes slot, range, exclude flag, minimum and maximum. In a key value 0x80 means
    // any octave and the low bits give the note within it: 24 and 120 are both multiples of 12 and
    // match 0x80 | 0, while 62 leaves 2 and is a D. A wheel value is d1 + 128 x d2, so (0, 64) is
    // 8192, the centre. At 120 ticks per beat, time 130 is beat 2, tick 10; beats count from 1 and
    // ticks from 0.
    const Case aCases[] = {
        { "key G4..C4 acts as C4..G4", [] { SetEventFilterRange(0, FRNG_NOTEKEY, 0, 67, 60); }, Ev(EVK_NOTE, 0, 64, 64, 10), true },
        { "key G4..C4: B4 out", [] { SetEventFilterRange(0, FRNG_NOTEKEY, 0, 67, 60); }, Ev(EVK_NOTE, 0, 71, 64, 10), false },
        { "bounds included", [] { SetEventFilterRange(0, FRNG_NOTEKEY, 0, 67, 60); }, Ev(EVK_NOTE, 0, 60, 64, 10), true },
        { "C? passes every C", [] { SetEventFilterRange(0, FRNG_NOTEKEY, 1, 0x80 | 0, 5); }, Ev(EVK_NOTE, 0, 24, 64, 10), true },
        { "C? with exclude still every C", [] { SetEventFilterRange(0, FRNG_NOTEKEY, 1, 0x80 | 0, 5); }, Ev(EVK_NOTE, 0, 120, 64, 10), true },
        { "C? rejects D", [] { SetEventFilterRange(0, FRNG_NOTEKEY, 0, 0x80 | 0, 127); }, Ev(EVK_NOTE, 0, 62, 64, 10), false },
        { "accidental form in the high byte ignored", [] { SetEventFilterRange(0, FRNG_NOTEKEY, 0, 0x0100 | 61, 0x0200 | 61); }, Ev(EVK_NOTE, 0, 61, 64, 10), true },
        { "exclude velocity 0..63: 64 passes", [] { SetEventFilterRange(0, FRNG_VELOCITY, 1, 0, 63); }, Ev(EVK_NOTE, 0, 60, 64, 10), true },
        { "exclude velocity 0..63: 63 fails", [] { SetEventFilterRange(0, FRNG_VELOCITY, 1, 0, 63); }, Ev(EVK_NOTE, 0, 60, 63, 10), false },
        { "velocity ignores the flag bit", [] { SetEventFilterRange(0, FRNG_VELOCITY, 0, 10, 10); }, Ev(EVK_NOTE, 0, 60, 0x80 | 10, 10), true },
        { "duration range", [] { SetEventFilterRange(0, FRNG_DURATION, 0, 100, 200); }, Ev(EVK_NOTE, 0, 60, 64, 99), false },
        { "channel 9..9: channel 10 passes", [] { SetEventFilterRange(0, FRNG_CHANNEL, 0, 9, 9); }, Ev(EVK_NOTE | 9, 0, 60, 64, 10), true },
        { "channel 9..9: channel 1 fails", [] { SetEventFilterRange(0, FRNG_CHANNEL, 0, 9, 9); }, Ev(EVK_CONTROL, 0, 7, 64), false },
        { "channel range leaves text alone", [] { SetEventFilterRange(0, FRNG_CHANNEL, 0, 9, 9); }, CEVENT(EVK_TEXT, "x"), true },
        { "lyric outside beat and tick passes", [] { SetEventFilterRange(0, FRNG_BEAT, 0, 2, 2); SetEventFilterRange(0, FRNG_TICK, 0, 5, 5); }, CEVENT(EVK_LYRIC, "la"), true },
        { "beat 2 only: a note on beat 1 fails", [] { SetEventFilterRange(0, FRNG_BEAT, 0, 2, 2); }, Ev(EVK_NOTE, 0, 60, 64, 10), false },
        { "beat 2 only: a note on beat 2 passes", [] { SetEventFilterRange(0, FRNG_BEAT, 0, 2, 2); }, Ev(EVK_NOTE, 130, 60, 64, 10), true },
        { "tick 10 only: beat 2 tick 10 passes", [] { SetEventFilterRange(0, FRNG_TICK, 0, 10, 10); }, Ev(EVK_NOTE, 130, 60, 64, 10), true },
        { "note-off ignores the note settings", [] { SetEventFilterKind(0, 144, 0); SetEventFilterRange(0, FRNG_NOTEKEY, 0, 1, 1); }, Ev(0x80, 0, 60, 0), true },
        { "notes off", [] { SetEventFilterKind(0, 144, 0); }, Ev(EVK_NOTE, 0, 60, 64, 10), false },
        { "controller number", [] { SetEventFilterRange(0, FRNG_CTRLNUMBER, 0, 7, 7); }, Ev(EVK_CONTROL, 0, 10, 64), false },
        { "controller value", [] { SetEventFilterRange(0, FRNG_CTRLVALUE, 0, 0, 10); }, Ev(EVK_CONTROL, 0, 7, 64), false },
        { "patch without bank tests bank 0", [] { SetEventFilterRange(0, FRNG_BANK, 0, 0, 0); }, Patch(0, -1, 5), true },
        { "patch of bank 0 tests bank 1", [] { SetEventFilterRange(0, FRNG_BANK, 0, 0, 0); }, Patch(0, 0, 5), false },
        { "patch number", [] { SetEventFilterRange(0, FRNG_PATCH, 0, 6, 9); }, Patch(0, -1, 5), false },
        { "wheel centre only", [] { SetEventFilterRange(0, FRNG_WHEEL, 0, 8192, 8192); }, Ev(EVK_WHEEL, 0, 0, 64), true },
        { "wheel centre only: top fails", [] { SetEventFilterRange(0, FRNG_WHEEL, 0, 8192, 8192); }, Ev(EVK_WHEEL, 0, 127, 127), false },
        { "channel aftertouch", [] { SetEventFilterRange(0, FRNG_CHANPRESSURE, 1, 0, 127); }, Ev(EVK_CHANAFT, 0, 5), false },
        { "key aftertouch key", [] { SetEventFilterRange(0, FRNG_AFTKEY, 0, 0x80 | 2, 0); }, Ev(EVK_KEYAFT, 0, 62, 5), true },
        { "key aftertouch pressure", [] { SetEventFilterRange(0, FRNG_AFTPRESSURE, 0, 6, 127); }, Ev(EVK_KEYAFT, 0, 62, 5), false },
        { "text off", [] { SetEventFilterKind(0, 1, 0); }, CEVENT(EVK_TEXT, "x"), false },
        { "sysx off", [] { SetEventFilterKind(0, 0, 0); }, CEVENT(EVK_SYSX), false },
        { "audio is WAVE, code 3", [] { SetEventFilterKind(0, 3, 0); }, CEVENT(EVK_MCI, "x"), true },
        { "MCI is code 4", [] { SetEventFilterKind(0, 4, 0); }, CEVENT(EVK_MCI, "x"), false },
    };
    for (const Case& c : aCases) {
        // Only slot 0 is reset, which drops the setting of the case before; otherwise the ranges
        // would pile up from one case to the next.
        InitEventFilters(0, 1);
        c.set();
        // The !! reduces the BOOL to true or false, so that any nonzero result counts as a pass.
        EXPECT_EQ(c.bPasses, !!Passes(c.e)) << c.pszWhat;
        // the other slots are untouched
        EXPECT_TRUE(Passes(c.e, FILTER_SEARCH)) << c.pszWhat;
    }
}

TEST_F(EventFilterTest, BadSlotsRangesAndKindsChangeNothing)
{
    EventFilter before[FILTER_SLOTS];
    // The slots are compared as raw bytes, so a setter that stored part of its values before
    // refusing would be noticed too.
    memcpy(before, EventFilterSlots, sizeof before);
    // Slots run from 0 to 2 and ranges from 0 to 13, so 3, -1 and 14 are the nearest values
    // outside.
    EXPECT_FALSE(SetEventFilterRange(3, 0, 0, 1, 1));
    EXPECT_FALSE(SetEventFilterRange(-1, 0, 0, 1, 1));
    EXPECT_FALSE(SetEventFilterRange(0, 14, 0, 1, 1));
    EXPECT_FALSE(SetEventFilterKind(0, 5, 0));          // expression and the like cannot be set
    EXPECT_FALSE(SetEventFilterKind(3, 144, 0));
    EXPECT_FALSE(InitEventFilters(3, 0));
    // -1 is a valid slot here, meaning all of them, so -2 is the first negative value to be
    // refused.
    EXPECT_FALSE(InitEventFilters(-2, 0));
    EXPECT_EQ(0, memcmp(before, EventFilterSlots, sizeof before));
    // a slot outside 0..2 lets everything pass
    CEVENT e = Ev(EVK_NOTE, 0, 60, 64, 10);
    EXPECT_TRUE(EventPassesFilter(7, &e));
    // No CModalDriver is waiting here, so the call has to return before it opens a dialog that
    // nobody would answer.
    EXPECT_FALSE(EventFilterDialog(NULL, 3));
}

TEST_F(EventFilterTest, ResetKeepsKindsWithMinusOne)
{
    SetEventFilterKind(1, 144, 0);
    SetEventFilterRange(1, FRNG_VELOCITY, 1, 3, 4);
    // With -1 the ranges go back to their full limits and lose their exclude flags, but the kinds
    // keep their state: notes, switched off above, stay off.
    ResetEventFilter(-1, &EventFilterSlots[1]);
    EXPECT_EQ(0, EventFilterSlots[1].awInclude[FINC_NOTE]);
    EXPECT_EQ(127, EventFilterSlots[1].aRange[FRNG_VELOCITY].wMax);
    EXPECT_EQ(0, EventFilterSlots[1].aRange[FRNG_VELOCITY].wExclude);
    EXPECT_EQ(1919, EventFilterSlots[1].aRange[FRNG_TICK].wMax);
    // The limit is one above the highest bank, 16833, because 0 is taken by patches without a bank
    // and bank n is tested as n + 1.
    EXPECT_EQ(16834, EventFilterSlots[1].aRange[FRNG_BANK].wMax);
    EXPECT_EQ(1, EventFilterSlots[1].aRange[FRNG_BEAT].wMin);
}

// --- the dialog ---

void SetText(HWND hDlg, int id, const char* psz) { SetDlgItemText(hDlg, id, psz); }

TEST_F(EventFilterTest, DialogStoresWhatWasTypedOnOkOnly)
{
    // A range other than the default shows that the dialog loads the slot it edits: OK must store
    // 10 again although nobody types it.
    SetEventFilterRange(0, FRNG_VELOCITY, 0, 10, 20);
    EventFilter before = EventFilterSlots[0];
    {
        // The driver has to exist before the dialog opens, since EventFilterDialog returns only
        // once the dialog is closed. Each handler in the list answers one window, in order of
        // appearance.
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            SetText(hDlg, IDC_EF_MIN + FRNG_CHANNEL, "10");
            SetText(hDlg, IDC_EF_MAX + FRNG_CHANNEL, "10");
            // The command is posted, not sent, so the handler returns before the dialog acts on it
            // and closes.
            PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        } });
        EXPECT_FALSE(EventFilterDialog(NULL, FILTER_SELECTSOME));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_EQ("Event Filter - Select Some", driver.seen[0].sCaption);
    }
    EXPECT_EQ(0, memcmp(&before, &EventFilterSlots[0], sizeof before));
    {
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            ShotThen("event-filter-dialog", hDlg, [](HWND h) {
                SetText(h, IDC_EF_MIN + FRNG_CHANNEL, "10");
                SetText(h, IDC_EF_MAX + FRNG_CHANNEL, "10");
                SetText(h, IDC_EF_MIN + FRNG_WHEEL, "-8192");
                SetText(h, IDC_EF_MAX + FRNG_WHEEL, "0");
                SetText(h, IDC_EF_MIN + FRNG_NOTEKEY, "C?");
                CheckDlgButton(h, IDC_EF_KIND + FINC_LYRIC, BST_UNCHECKED);
                PostMessage(h, WM_COMMAND, IDOK, 0);
            });
        } });
        EXPECT_TRUE(EventFilterDialog(NULL, FILTER_SELECTSOME));
    }
    const EventFilter& f = EventFilterSlots[0];
    // Channels are typed as 1 to 16 and stored as 0 to 15, so "10" becomes 9.
    EXPECT_EQ(9, f.aRange[FRNG_CHANNEL].wMin);
    EXPECT_EQ(9, f.aRange[FRNG_CHANNEL].wMax);
    // The wheel is typed around its centre and stored with 8192 added: -8192 becomes 0, and 0
    // becomes 8192.
    EXPECT_EQ(0, f.aRange[FRNG_WHEEL].wMin);
    EXPECT_EQ(8192, f.aRange[FRNG_WHEEL].wMax);
    // "C?" is the any-octave flag 0x80 plus note 0. Only the low byte is compared, because the
    // high byte can hold the accidental form, which filtering ignores.
    EXPECT_EQ(0x80, LOBYTE(f.aRange[FRNG_NOTEKEY].wMin));
    EXPECT_EQ(10, f.aRange[FRNG_VELOCITY].wMin);
    EXPECT_EQ(0, f.awInclude[FINC_LYRIC]);
    EXPECT_EQ(1, f.awInclude[FINC_TEXT]);
    // Key 48 is a C and velocity 15 lies within 10..20, so the two notes differ in the channel
    // alone.
    CEVENT e10 = Ev(EVK_NOTE | 9, 0, 48, 15, 10), e1 = Ev(EVK_NOTE, 0, 48, 15, 10);
    EXPECT_TRUE(Passes(e10));
    EXPECT_FALSE(Passes(e1));
}

TEST_F(EventFilterTest, DialogRefusesAValueOutOfItsLimits)
{
    EventFilter before = EventFilterSlots[0];
    // The second handler is given the window of the error box, so the first one keeps the dialog's
    // handle here for it. Being static, the variable needs no capture.
    static HWND s_hwndFilter;
    CModalDriver driver({
        [](HWND hDlg, const SeenDialog&) {
            s_hwndFilter = hDlg;
            // 17 is one above the highest channel that can be typed.
            SetText(hDlg, IDC_EF_MIN + FRNG_CHANNEL, "17");
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        },
        [](HWND hBox, const SeenDialog&) {
            // the error box, then Cancel in the dialog again
            PostMessage(hBox, WM_COMMAND, IDOK, 0);
            // Posted after the box's own IDOK, so the box is answered first and the dialog, still
            // open after the refusal, is then cancelled.
            PostMessage(s_hwndFilter, WM_COMMAND, IDCANCEL, 0);
        },
    });
    EXPECT_FALSE(EventFilterDialog(NULL, FILTER_SELECTSOME));
    ASSERT_GE(driver.seen.size(), 2u);
    EXPECT_EQ(0, memcmp(&before, &EventFilterSlots[0], sizeof before));
}

TEST_F(EventFilterTest, ReplaceSlotLeavesItsKindsAlone)
{
    SetEventFilterKind(FILTER_REPLACE, 176, 0);     // controllers off
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        ShotThen("event-filter-replace", hDlg, [](HWND h) {
            // The message has the form a real button click sends, with the control's handle in
            // lParam. Both messages are posted, so All is handled before OK.
            PostMessage(h, WM_COMMAND, MAKEWPARAM(IDC_EF_ALL, BN_CLICKED), (LPARAM)GetDlgItem(h, IDC_EF_ALL));
            PostMessage(h, WM_COMMAND, IDOK, 0);
        });
    } });
    EXPECT_TRUE(EventFilterDialog(NULL, FILTER_REPLACE));
    ASSERT_EQ(1u, driver.seen.size());
    // The driver's record of the controls is read here, since the dialog itself is already gone.
    const SeenDialog& d = driver.seen[0];
    EXPECT_EQ("Event Filter - Replace", d.sCaption);
    for (int i = 0; i < FILTER_KINDS; i++)
        EXPECT_FALSE(d.Find(IDC_EF_KIND + i)->bEnabled) << i;
    EXPECT_FALSE(d.Find(IDC_EF_NONE)->bEnabled);
    EXPECT_FALSE(d.Find(IDC_EF_MIN + FRNG_BEAT)->bEnabled);
    EXPECT_TRUE(d.Find(IDC_EF_MIN + FRNG_CHANNEL)->bEnabled);
    EXPECT_FALSE(d.Find(IDC_EF_EXC + FRNG_VELOCITY)->bEnabled);
    EXPECT_FALSE(d.Find(IDC_EF_MIN + FRNG_CTRLNUMBER)->bEnabled);     // its kind is off
    EXPECT_EQ(IDC_EF_MIN + FRNG_NOTEKEY, d.idFocus);
    EXPECT_EQ(0, EventFilterSlots[FILTER_REPLACE].awInclude[FINC_CONTROL]) << "All keeps the Replace kinds";
}

TEST_F(EventFilterTest, NoneTurnsEveryKindOffAtOnce)
{
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        // Sent, not posted, so None has done its work before Cancel is even queued.
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_EF_NONE, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDC_EF_NONE));
        PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
    } });
    // The dialog reports a cancel, yet the slot has changed: None writes straight to the slot,
    // unlike typed values, which wait for OK.
    EXPECT_FALSE(EventFilterDialog(NULL, FILTER_SEARCH));
    // None acts before OK or Cancel
    for (int i = 0; i < FILTER_KINDS; i++)
        EXPECT_EQ(0, EventFilterSlots[FILTER_SEARCH].awInclude[i]) << i;
}

} // namespace
