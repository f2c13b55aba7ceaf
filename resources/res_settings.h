// Ids of the Settings and Realtime dialogs and their strings.
#pragma once

// Clock and Timebase: radio groups from 900
#define IDC_SET_RADIO1              900
#define IDC_CLOCK_LAST              903
#define IDC_TIMEBASE_LAST           911

// Metronome
#define IDC_METRO_PLAYBACK          4112
#define IDC_METRO_RECORDING         4113
#define IDC_METRO_ACCENT            4114
#define IDC_METRO_COUNTIN           4115
#define IDC_METRO_PORT              4116
#define IDC_METRO_CHANNEL           4117
#define IDC_METRO_DURATION          4120
#define IDC_METRO_OTHERKEY          4121
#define IDC_METRO_OTHERVEL          4122
#define IDC_METRO_SPEAKER           127
#define IDC_METRO_MIDINOTE          128
#define IDC_METRO_FIRSTKEY          1019
#define IDC_METRO_FIRSTVEL          1020

// Panic
#define IDS_PANIC_NOTEOFFS          1008
#define IDS_PANIC_RESETS            1009
#define IDS_PANIC_TITLE             1010

// MIDI Echo
#define IDC_ECHO_NONE               910
#define IDC_ECHO_MANUAL             911
#define IDC_ECHO_AUTO               912
#define IDC_ECHO_PORT               4116
#define IDC_ECHO_CHANNEL            4117
#define IDC_ECHO_KEY                4118
#define IDC_ECHO_VELOCITY           4119
#define IDC_ECHO_LOCALON            117

// Auto Save
#define IDC_AUTOSAVE_MINUTES        32535
#define IDC_AUTOSAVE_CHANGES        5776

// Initialization Files
#define IDC_INI_LIST                5776
#define IDC_INI_OPTION              702
#define IDC_INI_VALUE               1552
#define IDC_INI_SET                 716
#define IDC_INI_DELETE              288

// Channel Table: the track edits of channels 1 to 16 are 1000..1015
#define IDC_CHTABLE_ENABLE          5136
#define IDC_CHTABLE_FILL            5152
#define IDC_CHTABLE_FIRST           1000
#define IDC_CHTABLE_LAST            1015

// Channel Filter: channels 1 to 16 are 1000..1015
#define IDC_MIDIIN_FIRST            1000
// Type Filter
#define IDC_RECFILTER_NOTE          5392
#define IDC_RECFILTER_KEYAFT        5393
#define IDC_RECFILTER_CONTROLLER    5394
#define IDC_RECFILTER_PATCH         5395
#define IDC_RECFILTER_CHANAFT       5396
#define IDC_RECFILTER_WHEEL         5397

// MIDI Output
#define IDC_MIDIOUT_CLOCK           2320
#define IDC_MIDIOUT_NOCONTINUE      2321
#define IDC_MIDIOUT_SPP             2322
#define IDC_MIDIOUT_LOCATEDELAY     2323
#define IDC_MIDIOUT_ZEROCTRL        2324
#define IDC_MIDIOUT_SEARCHBACK      2325
#define IDC_MIDIOUT_MMC             127
#define IDC_MIDIOUT_MMCID           117
#define IDC_MIDIOUT_PORT            118

// Record Mode: radios from IDC_SET_RADIO1, the punch times in the From and Thru fields
#define IDC_RECMODE_AUTOPUNCH       902
// Auto Shuttle
#define IDC_SHUTTLE_REWIND          2080
#define IDC_SHUTTLE_REWINDTIME      1004
#define IDC_SHUTTLE_STOP            2081
#define IDC_SHUTTLE_STOPTIME        1005
#define IDC_SHUTTLE_RESTART         2082

// Time Format: radios 4896..4899
#define IDC_TIMEFMT_24              4896
#define IDC_TIMEFMT_30ND            4899
#define IDC_TIMEFMT_OFFSET          4912
#define IDC_TIMEFMT_SMPTE           4880
#define IDS_SMPTE_LOCKED_MARKERS    96
#define HELP_SMPTE_LOCKED_MARKERS   809

// Update Patch Cache
#define IDS_PATCHCACHE_UPDATING     994
#define IDS_PATCHCACHE_NOMEMORY     995
