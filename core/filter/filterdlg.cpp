// The EvtFilt dialog: one slot's filter in a field table of 53 fields.
#include "core/filter/eventfilter.h"
#include <windowsx.h>
#include <initializer_list>
#include "tarvek.h"
#include "resource.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "qel/qel.h"

// One entry for each control that holds a value: 14 kind boxes, a Min and a Max for 14 ranges, and
// 11 exclude boxes because three ranges have none, so 14 + 28 + 11 = 53. A new kind or range
// changes this number too.
enum { EF_FIELDS = 53 };

// the ranges that have an "exc" box
static BOOL HasExcludeBox(int r) { return r != FRNG_CHANNEL && r != FRNG_BEAT && r != FRNG_TICK; }

// the field kind and limits of each range's Min and Max
static const struct { WORD wKind; short a, b; } s_aRangeTypes[FILTER_RANGES] = {
    { VT_PITCH, 0, 0 }, { VT_WORD, 0, 127 }, { VT_DURATION, 0, 0 }, { VT_PITCH, 0, 0 },
    { VT_WORD, 0, 127 }, { VT_WORD, 0, 127 }, { VT_WORD, 0, 127 }, { VT_WORD, 0, 127 },
    { VT_WORD, 0, 127 }, { VT_INT, -8192, 8191 }, { VT_WORD, 1, 16 }, { VT_WORD, 1, 99 },
    { VT_WORD, 0, 4 * FilterTickBase - 1 }, { VT_WORD, 0, 16834 },
};

// Working copy of the values while the dialog is open. This table and s_nSlot are shared by the
// functions below, so one dialog can run at a time.
static DlgField s_aFilterFields[EF_FIELDS];
static int s_nSlot;

// Control ids are a base plus an index, so the ids of each group must be consecutive in the
// resource header. This has to run before Field is used, because the code that calls Field takes
// its result without a null check.
static void BuildFilterFields()
{
    int n = 0;
    for (int i = 0; i < FILTER_KINDS; i++)
        s_aFilterFields[n++] = DlgField{ (WORD)(IDC_EF_KIND + i), FK_CHECK, 0, 0, 0 };
    for (int r = 0; r < FILTER_RANGES; r++) {
        const auto& t = s_aRangeTypes[r];
        s_aFilterFields[n++] = DlgField{ (WORD)(IDC_EF_MIN + r), t.wKind, 0, t.a, t.b };
        s_aFilterFields[n++] = DlgField{ (WORD)(IDC_EF_MAX + r), t.wKind, 0, t.a, t.b };
        if (HasExcludeBox(r))
            s_aFilterFields[n++] = DlgField{ (WORD)(IDC_EF_EXC + r), FK_CHECK, 0, 0, 0 };
    }
}

static DlgField* Field(int id) { return DlgFindField(id, s_aFilterFields, EF_FIELDS); }

// shown value from stored: the wheel centred on 0, channels from 1
static LONG ToShown(int r, WORD w)
{
    // Keeps the low 16 bits: a stored 8192 shows as 0, and a stored 0 becomes -8192, held as
    // 57344.
    if (r == FRNG_WHEEL) return (WORD)(short)(w - 8192);
    if (r == FRNG_CHANNEL) return w + 1;
    return w;
}

static WORD FromShown(int r, LONG l)
{
    // The cast to short brings the sign back, so 57344 and -8192 both give -8192 + 8192 = 0.
    if (r == FRNG_WHEEL) return (WORD)((short)(WORD)l + 8192);
    if (r == FRNG_CHANNEL) return (WORD)(l - 1);
    return (WORD)l;
}

static void EventFilterToDialog(const EventFilter* f)
{
    // the song's first key signature decides between sharps and flats
    int nKey = g_pSeq ? g_pSeq->m_meterMap.GETAT(0).m_cKey : 0;
    for (int i = 0; i < FILTER_KINDS; i++)
        Field(IDC_EF_KIND + i)->lValue = f->awInclude[i] != 0;
    for (int r = 0; r < FILTER_RANGES; r++) {
        DlgField* pMin = Field(IDC_EF_MIN + r);
        DlgField* pMax = Field(IDC_EF_MAX + r);
        pMin->lValue = ToShown(r, f->aRange[r].wMin);
        pMax->lValue = ToShown(r, f->aRange[r].wMax);
        // In a pitch field, a carries the key signature instead of a lower limit, so it is set
        // again at each fill.
        if (pMin->wKind == VT_PITCH)
            pMin->a = pMax->a = (short)nKey;
        if (HasExcludeBox(r))
            Field(IDC_EF_EXC + r)->lValue = f->aRange[r].wExclude != 0;
    }
}

// Takes its values from the table, not from the window, so the dialog must have stored its fields
// there before this runs.
static void EventFilterFromDialog(EventFilter* f)
{
    for (int i = 0; i < FILTER_KINDS; i++)
        f->awInclude[i] = Field(IDC_EF_KIND + i)->lValue ? 1 : 0;
    for (int r = 0; r < FILTER_RANGES; r++) {
        f->aRange[r].wMin = FromShown(r, (LONG)Field(IDC_EF_MIN + r)->lValue);
        f->aRange[r].wMax = FromShown(r, (LONG)Field(IDC_EF_MAX + r)->lValue);
        // The && binds tighter than the ?:, and it stops before Field looks up a box that a
        // channel, beat or tick range does not have.
        f->aRange[r].wExclude = HasExcludeBox(r) && Field(IDC_EF_EXC + r)->lValue ? 1 : 0;
    }
}

static void EventFilterEnableControls(HWND hDlg)
{
    // Which ranges belong to which kind; -1 pads the rows. The channel range is in no row, so it
    // is left as it is in every slot.
    static const struct { int nKind; int aRanges[3]; } s_aKinds[] = {
        { FINC_NOTE, { 0, 1, 2 } }, { FINC_KEYAFT, { 3, 4, -1 } }, { FINC_CONTROL, { 5, 6, -1 } },
        { FINC_PATCH, { 7, 13, -1 } }, { FINC_CHANAFT, { 8, -1, -1 } }, { FINC_WHEEL, { 9, -1, -1 } },
    };
    BOOL bReplace = s_nSlot == FILTER_REPLACE;
    for (const auto& k : s_aKinds) {
        // The check mark is read from the window, not from the table, so the boxes must be filled
        // before this function is called.
        BOOL bOn = IsDlgButtonChecked(hDlg, IDC_EF_KIND + k.nKind) == BST_CHECKED;
        for (int r : k.aRanges) {
            if (r < 0) continue;
            EnableWindow(GetDlgItem(hDlg, IDC_EF_MIN + r), bOn);
            EnableWindow(GetDlgItem(hDlg, IDC_EF_MAX + r), bOn);
            EnableWindow(GetDlgItem(hDlg, IDC_EF_EXC + r), bOn && !bReplace);
        }
    }
    // the Replace filter's kinds come from the Search side: they are never edited here
    for (int i = 0; i < FILTER_KINDS; i++)
        EnableWindow(GetDlgItem(hDlg, IDC_EF_KIND + i), !bReplace);
    // Beat and tick hang on no kind box, so the slot alone decides.
    for (int r : { FRNG_BEAT, FRNG_TICK }) {
        EnableWindow(GetDlgItem(hDlg, IDC_EF_MIN + r), !bReplace);
        EnableWindow(GetDlgItem(hDlg, IDC_EF_MAX + r), !bReplace);
    }
    EnableWindow(GetDlgItem(hDlg, IDC_EF_NONE), !bReplace);
}

static void RefillFromFilter(HWND hDlg)
{
    // The order matters: slot to table, table to window, and then the enabling, which reads the
    // new check marks.
    EventFilterToDialog(&EventFilterSlots[s_nSlot]);
    DlgInitFields(hDlg, FALSE, s_aFilterFields, EF_FIELDS);
    EventFilterEnableControls(hDlg);
}

static LRESULT EventFilterDlgOnInit(HWND hDlg)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szFormat[64], szName[32], szCaption[96];
    LoadString(hInst, IDS_FILTER_CAPTION, szFormat, sizeof szFormat);
    LoadString(hInst, IDS_FILTER_SELECTSOME + s_nSlot, szName, sizeof szName);
    // With one name in the format, the text is at most 63 + 31 characters and the final zero,
    // which fits the 96.
    wsprintf(szCaption, szFormat, szName);
    SetWindowText(hDlg, szCaption);
    EventFilterEnableControls(hDlg);
    if (s_nSlot == FILTER_REPLACE) {
        // The kind boxes are disabled in this slot, so the focus goes to the first note key field.
        // FALSE tells Windows that the focus is already set; TRUE would let it choose the control.
        SetFocus(GetDlgItem(hDlg, IDC_EF_MIN + FRNG_NOTEKEY));
        return FALSE;
    }
    return TRUE;
}

static LRESULT CALLBACK EventFilterDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return EventFilterDlgOnInit(hDlg);
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        int id = LOWORD(wParam);
        // These six kinds own ranges, so a click on one changes what is enabled. The other kind
        // boxes fall through to the default handling.
        if (id >= IDC_EF_KIND + FINC_NOTE && id <= IDC_EF_KIND + FINC_WHEEL) {
            EventFilterEnableControls(hDlg);
            return 0;
        }
        if (id == IDC_EF_ALL) {
            // The reset writes to the slot itself, and the table and window are then refilled from
            // it.
            ResetEventFilter(s_nSlot == FILTER_REPLACE ? -1 : 1, &EventFilterSlots[s_nSlot]);
            RefillFromFilter(hDlg);
            return 0;
        }
        if (id == IDC_EF_NONE) {
            // The button is disabled for Replace as well; the test keeps the same rule for a click
            // message that arrives in another way.
            if (s_nSlot != FILTER_REPLACE) {
                ResetEventFilter(0, &EventFilterSlots[s_nSlot]);
                RefillFromFilter(hDlg);
            }
            return 0;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// the script that sets the same filter
static void NotifyFilterScript(int nSlot, const EventFilter* f)
{
    // The comparison base. It must be reset with the same 1 that the ResetFilter line below sends,
    // because ranges equal to it are left out of the script.
    EventFilter def;
    ResetEventFilter(1, &def);
    static const struct { int nKind; int aRanges[3]; } s_aKinds[] = {
        { FINC_NOTE, { 0, 1, 2 } }, { FINC_KEYAFT, { 3, 4, -1 } }, { FINC_CONTROL, { 5, 6, -1 } },
        { FINC_PATCH, { 7, 13, -1 } }, { FINC_CHANAFT, { 8, -1, -1 } }, { FINC_WHEEL, { 9, -1, -1 } },
    };
    // Indexed by kind. The first six are the MIDI status bytes of the channel messages, from 144
    // (0x90, note on) to 224 (0xE0, pitch bend).
    static const int s_anCodes[FILTER_KINDS] = { 144, 160, 176, 192, 208, 224, 0, 1, 2, 3, 4, -1, -1, -1 };
    auto ReportRange = [&](int r) {
        const FilterRange& x = f->aRange[r];
        const FilterRange& d = def.aRange[r];
        // The script gets stored values, not shown ones: channel 1 goes out as 0. The third number
        // is the inverse of wExclude, so slot 0 with range 0 excluding 60 to 72 gives
        // (SetFilterRange 0 0 0 60 72).
        if (x.wExclude || x.wMin != d.wMin || x.wMax != d.wMax)
            QelNotifyHook("(SetFilterRange %d %d %d %u %u)", nSlot, r, x.wExclude ? 0 : 1,
                          (unsigned)x.wMin, (unsigned)x.wMax);
    };
    QelNotifyHook("(ResetFilter %d %d)", nSlot, 1);
    for (const auto& k : s_aKinds) {
        // A kind that is off needs one line; its ranges are not reported.
        if (!f->awInclude[k.nKind]) {
            QelNotifyHook("(SetFilterKind %d %s %d)", nSlot, QelKindName(s_anCodes[k.nKind]), 0);
            continue;
        }
        for (int r : k.aRanges)
            if (r >= 0)
                ReportRange(r);
    }
    for (int r : { FRNG_CHANNEL, FRNG_BEAT, FRNG_TICK })
        ReportRange(r);
    for (int i = FINC_SYSX; i <= FINC_MCI; i++)
        if (!f->awInclude[i])
            QelNotifyHook("(SetFilterKind %d %s %d)", nSlot, QelKindName(s_anCodes[i]), 0);
}

BOOL EventFilterDialog(HWND hwndParent, int nSlot)
{
    // Checked before the slot number is used as an index into EventFilterSlots.
    if (nSlot < 0 || nSlot >= FILTER_SLOTS)
        return FALSE;
    s_nSlot = nSlot;
    BuildFilterFields();
    EventFilterToDialog(&EventFilterSlots[nSlot]);
    if (!DoFieldDialog(hwndParent, IDD_EVTFILT, s_aFilterFields, EF_FIELDS, EventFilterDlgProc))
        return FALSE;
    // Reached when the dialog was accepted. The slot is updated first, so that the script reports
    // the new values.
    EventFilterFromDialog(&EventFilterSlots[nSlot]);
    NotifyFilterScript(nSlot, &EventFilterSlots[nSlot]);
    return TRUE;
}
