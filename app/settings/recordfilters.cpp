// Settings > Channel Filter and Settings > Type Filter, also the built-ins
// SettingsMidiIn and SettingsRecordFilter: what MIDI input is recorded.
#include "app/settings/settings.h"
#include "tarvek.h"
#include "res_settings.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "app/frame/frame.h"
#include "qel/qel.h"

// Chooses which MIDI input channels and event types the song records, each through its own table
// of check boxes. The two built-ins work alike: without arguments they unpack the song's bit mask
// into the table and show a dialog, otherwise BindFields checks and stores the script's values.
// The table is then packed into a new mask, which replaces the old one in the song and counts as a
// song change. Cancel or a binding error returns before the song is touched.
static DlgField s_aChannelFields[MIDIIN_FIELDS] = {
#define MIDIIN_ROW(n) { IDC_MIDIIN_FIRST + (n), FK_CHECK, 1, 0, 0 }
    MIDIIN_ROW(0), MIDIIN_ROW(1), MIDIIN_ROW(2), MIDIIN_ROW(3), MIDIIN_ROW(4), MIDIIN_ROW(5),
    MIDIIN_ROW(6), MIDIIN_ROW(7), MIDIIN_ROW(8), MIDIIN_ROW(9), MIDIIN_ROW(10), MIDIIN_ROW(11),
    MIDIIN_ROW(12), MIDIIN_ROW(13), MIDIIN_ROW(14), MIDIIN_ROW(15),
#undef MIDIIN_ROW
};

// binds the script's arguments into a copy of the table, storing them only when all are good
static int BindFields(DlgField* pFields, int nFields, int nCount, const LONG* alArgs)
{
    // The count includes the name item, so 16 channels need 17 and the six types need 7.
    if (nCount != nFields + 1)
        return SETTINGS_BADCOUNT;
    // Sized for the larger of the two tables. A caller with more than MIDIIN_FIELDS fields would
    // make the copy run past the array.
    DlgField aBound[MIDIIN_FIELDS];
    memcpy(aBound, pFields, nFields * sizeof(DlgField));
    for (int i = 0; i < nFields; i++)
        if (int nErr = DlgBindFieldValue(&aBound[i], alArgs[i]))
            return nErr;
    memcpy(pFields, aBound, nFields * sizeof(DlgField));
    return SETTINGS_OK;
}

int SettingsMidiIn(int nCount, const LONG* alArgs)
{
    if (!g_pSeq)
        return SETTINGS_CANCELLED;
    if (nCount <= 1) {
        // Bit n belongs to channel index n: a mask of 0x0201 checks boxes 0 and 9, and the packing
        // loop further down turns those boxes back into 0x0201.
        for (int ch = 0; ch < 16; ch++)
            s_aChannelFields[ch].lValue = (g_pSeq->m_midiInFilter.wChannels >> ch) & 1;
        if (!DoFieldDialog(g_hwndFrame, "MidiIn", s_aChannelFields, MIDIIN_FIELDS, NULL))
            return SETTINGS_CANCELLED;
        QelRecordHook(s_aChannelFields, MIDIIN_FIELDS, "SettingsMidiIn");
    } else if (int nErr = BindFields(s_aChannelFields, MIDIIN_FIELDS, nCount, alArgs))
        return nErr;
    WORD wMask = 0;
    for (int ch = 0; ch < 16; ch++)
        if (s_aChannelFields[ch].lValue)
            wMask |= (WORD)(1 << ch);
    g_pSeq->m_midiInFilter.wChannels = wMask;
    CountSongChange();
    return SETTINGS_OK;
}

// each box and its bits of the types word: Note stands for both note bits
static const struct { WORD wId, wBits; } s_aTypeBoxes[RECFILTER_FIELDS] = {
    { IDC_RECFILTER_NOTE, 0x03 }, { IDC_RECFILTER_KEYAFT, 0x04 }, { IDC_RECFILTER_CONTROLLER, 0x08 },
    { IDC_RECFILTER_PATCH, 0x10 }, { IDC_RECFILTER_CHANAFT, 0x20 }, { IDC_RECFILTER_WHEEL, 0x40 },
};

static DlgField s_aTypeFields[RECFILTER_FIELDS] = {
    { IDC_RECFILTER_NOTE, FK_CHECK, 1, 0, 0 }, { IDC_RECFILTER_KEYAFT, FK_CHECK, 1, 0, 0 },
    { IDC_RECFILTER_CONTROLLER, FK_CHECK, 1, 0, 0 }, { IDC_RECFILTER_PATCH, FK_CHECK, 1, 0, 0 },
    { IDC_RECFILTER_CHANAFT, FK_CHECK, 1, 0, 0 }, { IDC_RECFILTER_WHEEL, FK_CHECK, 1, 0, 0 },
};

void ApplyRecordFilter(const LONG al[RECFILTER_FIELDS])
{
    if (!g_pSeq)
        return;
    WORD wTypes = 0;      // the bits past the six boxes become 0
    for (int i = 0; i < RECFILTER_FIELDS; i++)
        if (al[i])
            wTypes |= s_aTypeBoxes[i].wBits;
    // The whole word is replaced, not merged: Note and Wheel alone give 0x03 | 0x40 = 0x43,
    // whatever was there before.
    g_pSeq->m_midiInFilter.wTypes = wTypes;
    CountSongChange();
}

int SettingsRecordFilter(int nCount, const LONG* alArgs)
{
    if (!g_pSeq)
        return SETTINGS_CANCELLED;
    if (nCount <= 1) {
        // One note bit is enough to check Note, since 0x01 & 0x03 is not zero. Confirming the
        // dialog then stores 0x03, so both note bits end up set.
        for (int i = 0; i < RECFILTER_FIELDS; i++)
            s_aTypeFields[i].lValue = (g_pSeq->m_midiInFilter.wTypes & s_aTypeBoxes[i].wBits) != 0;
        if (!DoFieldDialog(g_hwndFrame, "RecordFilter", s_aTypeFields, RECFILTER_FIELDS, NULL))
            return SETTINGS_CANCELLED;
        QelRecordHook(s_aTypeFields, RECFILTER_FIELDS, "SettingsRecordFilter");
    } else if (int nErr = BindFields(s_aTypeFields, RECFILTER_FIELDS, nCount, alArgs))
        return nErr;
    LONG al[RECFILTER_FIELDS];
    for (int i = 0; i < RECFILTER_FIELDS; i++)
        al[i] = (LONG)s_aTypeFields[i].lValue;
    ApplyRecordFilter(al);
    return SETTINGS_OK;
}
