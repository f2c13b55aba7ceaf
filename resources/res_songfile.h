// Ids of the current song and the file commands.
#pragma once

#define IDS_FILE_EXISTS_REPLACE     2
#define IDS_HAS_CHANGED_SAVE        18
#define IDS_FILE_NO_MEMORY          70
#define IDS_FILE_NOT_A_SONG         73
#define IDS_FILE_CANNOT_OPEN        76
#define IDS_FILE_CANNOT_READ        78
#define IDS_FILE_CANNOT_WRITE       79
#define IDS_EXT_BUNDLE              97
#define IDS_FILE_MISSING_AUDIO      98
#define IDS_TEMPLATE_NORMAL         1173
#define IDS_MAIN_TITLE_FORMAT       1223
#define IDS_AUTOSAVE_PROGRESS       1227
#define IDS_MERGE_TITLE             1228
#define IDS_EXTRACT_TITLE           1229
#define IDS_SAVEAS_OPTIONS          1231
#define IDS_OPEN_FILTERS            1238
#define IDS_SAVE_FILTERS            1261
#define IDS_UNTITLED                1262
#define IDS_CLOSE                   1268
#define IDS_EXT_WORK                1269
#define IDS_EXT_MIDI                1270
#define IDS_EXT_TEMPLATE            1271
#define IDS_FILE_LOOPS_NOT_EXPANDED 1272
// a MIDI file loaded with changes: the heading, then one line per change
#define IDS_FILE_CHANGED            6001
#define IDS_FILE_CHANGED_LONGNOTES  6002
#define IDS_FILE_CHANGED_TEMPO      6003
#define IDS_FILE_CHANGED_TIMEBASE   6004
#define IDS_FILE_CHANGED_FORMAT2    6005
#define IDS_FILE_CHANGED_MAPMOVED   6006
#define IDS_FILE_CHANGED_TRACKS     6007
#define IDS_FILE_CHANGED_KEYMODE    6008
#define IDS_FILE_CHANGED_CLICKS     6009
#define IDS_FILE_CHANGED_RELEASE    6010
#define IDS_FILE_CHANGED_METAS      6011
#define IDS_FILE_CHANGED_TEMPOROUND 6012
#define IDS_FILE_CHANGED_NOTEOFFS   6013
#define IDS_FILE_TOO_LARGE          6040
#define IDS_AUDIO_OTHER_RATE        6041
#define IDS_TEMPLATE_PATTERN        1274
#define IDS_AUTOSAVE_FILE           1275

#define IDD_NEW                     "NEW"
#define IDD_FILEOPTIONS             "FILEOPTIONS"
#define IDD_SAVE_FORMAT             "SAVE_FORMAT"

#define IDC_NEW_LIST                702
#define IDC_SAVEFORMAT_NEW          900
#define IDC_SAVEFORMAT_OLD          901
#define IDC_SAVEAS_OPTIONS          1280
#define IDC_FILEOPTIONS_MARKMIDI    5776
#define IDC_SONGFILE_HELP           32536   // the field dialogs' Help button

// the common file dialog's own controls that the Save hook uses
#define IDC_FILEDLG_TITLEREF        1137
#define IDC_FILEDLG_TYPES           1136
#define IDC_FILEDLG_NAME            1152
#define IDC_FILEDLG_FILES           1120

// the help context of the save question
#define IDH_SAVE_CHANGES            1015
