// Settings > Metronome, also the built-in SettingsMetronome.
#include "app/settings/settings.h"
#include "tarvek.h"
#include "res_settings.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "qel/qel.h"

// Moves the metronome settings between the song, the dialog and the script call, all through one
// array in the order of this enum. The dialog path loads the fields from the song, records the
// call and applies them; the script path binds its arguments to the same fields and applies them.
// ApplyMetronomeSettings is where the song is written, and it brings the values into range. Port
// and channel count from 1 in the fields and from 0 in the song.
enum { MF_PLAYBACK, MF_RECORDING, MF_ACCENT, MF_COUNTIN, MF_PORT, MF_CHANNEL, MF_OTHERKEY,
       MF_OTHERVEL, MF_DURATION, MF_SPEAKER, MF_MIDINOTE, MF_FIRSTKEY, MF_FIRSTVEL };

// the order of the script's arguments
static DlgField s_aMetroFields[METRO_FIELDS] = {
    { IDC_METRO_PLAYBACK, FK_CHECK, 0, 0, 0 },
    { IDC_METRO_RECORDING, FK_CHECK, 1, 0, 0 },
    { IDC_METRO_ACCENT, FK_CHECK, 1, 0, 0 },
    { IDC_METRO_COUNTIN, VT_INT, 0, 0, 16 },
    { IDC_METRO_PORT, VT_INT, 1, 1, 32767 },
    { IDC_METRO_CHANNEL, VT_INT, 1, 1, 16 },
    { IDC_METRO_OTHERKEY, VT_PITCH, 42, 0, 0 },
    { IDC_METRO_OTHERVEL, VT_INT, 64, 0, 127 },
    { IDC_METRO_DURATION, VT_DURATION, 1, 0, (short)0xFFFF },
    { IDC_METRO_SPEAKER, FK_CHECK, 0, 0, 0 },
    { IDC_METRO_MIDINOTE, FK_CHECK, 1, 0, 0 },
    { IDC_METRO_FIRSTKEY, VT_PITCH, 42, 0, 0 },
    { IDC_METRO_FIRSTVEL, VT_INT, 64, 0, 127 },
};

// The division drops the rest: with a unit of 24, 130 ticks become 5 units, which
// MetroUnitsToTicks shows as 120. A unit of 0 counts as 1, which avoids a division by zero.
WORD MetroTicksToUnits(LONG lTicks, WORD wUnit)
{
    return (WORD)((DWORD)(WORD)lTicks / (wUnit ? wUnit : 1));
}

WORD MetroUnitsToTicks(WORD wUnits, WORD wUnit)
{
    return (WORD)(wUnits * (DWORD)(wUnit ? wUnit : 1));
}

static LONG ClampLong(LONG l, LONG lMin, LONG lMax) { return l < lMin ? lMin : l > lMax ? lMax : l; }

void ApplyMetronomeSettings(const LONG al[METRO_FIELDS])
{
    if (!g_pSeq)
        return;
    // a script's values are held to the same limits as the dialog's
    SEQMETRONOME& m = g_pSeq->m_metronome;
    m.wPlayback = al[MF_PLAYBACK] != 0;
    m.wRecording = al[MF_RECORDING] != 0;
    m.wAccent = al[MF_ACCENT] != 0;
    // Fields are kept as WORDs, so the short cast brings back a minus sign before the limits
    // apply: 65535 is read as -1 and held to 0.
    m.wCountIn = (WORD)ClampLong((short)al[MF_COUNTIN], 0, 16);
    m.wClickDuration = MetroTicksToUnits(al[MF_DURATION], g_pSeq->m_wMetroDurationUnit);
    m.wSpeaker = al[MF_SPEAKER] != 0;
    m.wMidiNote = al[MF_MIDINOTE] != 0;
    m.wPort = (WORD)(ClampLong((short)al[MF_PORT], 1, 32767) - 1);
    m.wChannel = (WORD)(ClampLong((short)al[MF_CHANNEL], 1, 16) - 1);
    // Keys are masked, not clamped: only the low seven bits count, so 130 would become 2.
    m.wFirstKey = (WORD)(al[MF_FIRSTKEY] & 0x7F);
    m.wOtherKey = (WORD)(al[MF_OTHERKEY] & 0x7F);
    m.wFirstVel = (WORD)ClampLong((short)al[MF_FIRSTVEL], 0, 127);
    m.wOtherVel = (WORD)ClampLong((short)al[MF_OTHERVEL], 0, 127);
    CountSongChange();
    UpdatePatchCache();
}

static void LoadMetronomeFields()
{
    const SEQMETRONOME& m = g_pSeq->m_metronome;
    // The values must stand in the order of the MF_ names, since they are copied to the fields by
    // index.
    const LONG al[METRO_FIELDS] = {
        m.wPlayback, m.wRecording, m.wAccent, m.wCountIn, m.wPort + 1, m.wChannel + 1, m.wOtherKey,
        m.wOtherVel, MetroUnitsToTicks(m.wClickDuration, g_pSeq->m_wMetroDurationUnit), m.wSpeaker,
        m.wMidiNote, m.wFirstKey, m.wFirstVel,
    };
    for (int i = 0; i < METRO_FIELDS; i++)
        s_aMetroFields[i].lValue = (LONG_PTR)(WORD)al[i];
}

static void ApplyMetronomeFields()
{
    LONG al[METRO_FIELDS];
    for (int i = 0; i < METRO_FIELDS; i++)
        al[i] = (LONG)s_aMetroFields[i].lValue;
    ApplyMetronomeSettings(al);
}

// nCount is one more than the number of arguments: up to 1 opens the dialog, 11 is the short form
// that ends with the speaker switch, and 14 gives all 13 fields.
int SettingsMetronome(int nCount, const LONG* alArgs)
{
    if (!g_pSeq)
        return SETTINGS_CANCELLED;
    if (nCount <= 1) {
        LoadMetronomeFields();
        if (!DoFieldDialog(g_hwndFrame, "Metro", s_aMetroFields, METRO_FIELDS, NULL))
            return SETTINGS_CANCELLED;
        // the key number only, without the enharmonic spelling
        s_aMetroFields[MF_OTHERKEY].lValue &= 0xFF;
        s_aMetroFields[MF_FIRSTKEY].lValue &= 0xFF;
        QelRecordHook(s_aMetroFields, METRO_FIELDS, "SettingsMetronome");
        ApplyMetronomeFields();
        return SETTINGS_OK;
    }
    // another count would apply whatever the table last held: refused
    if (nCount != 11 && nCount != METRO_FIELDS + 1)
        return SETTINGS_BADCOUNT;
    // Binding works on a copy, so an argument that fails changes neither the remembered fields nor
    // the song.
    DlgField aBound[METRO_FIELDS];
    memcpy(aBound, s_aMetroFields, sizeof aBound);
    for (int i = 0; i < nCount - 1; i++)
        if (int nErr = DlgBindFieldValue(&aBound[i], alArgs[i]))
            return nErr;
    if (nCount == 11) {
        // The short form leaves out the last three fields, so they are derived after binding: the
        // MIDI note is on if playback or recording is, and the first key and velocity repeat the
        // other ones.
        aBound[MF_MIDINOTE].lValue = aBound[MF_PLAYBACK].lValue || aBound[MF_RECORDING].lValue;
        aBound[MF_FIRSTKEY].lValue = aBound[MF_OTHERKEY].lValue;
        aBound[MF_FIRSTVEL].lValue = aBound[MF_OTHERVEL].lValue;
    }
    memcpy(s_aMetroFields, aBound, sizeof aBound);
    ApplyMetronomeFields();
    return SETTINGS_OK;
}
