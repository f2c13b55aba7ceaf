// Ids of the clip and track commands: Split, Combine, Name, Series of
// Controllers, the track properties, Clone and Sort.
#pragma once

// Gathers the prompts, command ids and dialog controls of the clip and track commands. The strings
// share the program's one string table, while each dialog's control numbers stand alone.
#define IDS_KEYPLUS_PROMPT          10
#define IDS_VELPLUS_PROMPT          11
#define IDS_TIMEPLUS_PROMPT         12
#define IDS_CHANNEL_PROMPT          14
#define IDS_PATCH_PROMPT            15
#define IDS_VOLUME_PROMPT           16
#define IDS_PAN_PROMPT              17
#define IDS_CLONE_NOT_EMPTY         20
#define IDS_TRACKNAME_PROMPT        22
#define IDS_BANK_PROMPT             80
#define IDS_PITCH_WHEEL             1172
#define IDS_PORT_AUDIO              1488    // "<Audio> ", in trackview.rc
#define IDS_PORT_MIDI               1489    // "<MIDI> ", in trackview.rc
#define IDS_CLIPNAME_PROMPT         1496
#define IDS_SPLIT_CLIPS             1497
#define IDS_COMBINE_CLIPS           1498
#define IDS_NAME_CLIPS              1499

// These are menu commands, so they must stay clear of the command ids in res_frame.h, where the
// Help group ends at 858.
#define IDM_CLIP_SPLIT              872
#define IDM_CLIP_COMBINE            873
#define IDM_CLIP_NAME               875

#define IDD_SPLIT_CLIPS             "SPLIT_CLIPS"
#define IDC_SPLIT_ATTIME            900
#define IDC_SPLIT_REPEAT            901
#define IDC_SPLIT_MARKERS           902
#define IDC_SPLIT_SILENT            903
// The fields 117 to 120 have the same numbers as those of the PASTE dialog; code shared by both
// would have to use the right name for each.
#define IDC_SPLIT_TIME              117
#define IDC_SPLIT_START             118
#define IDC_SPLIT_EVERY             119
#define IDC_SPLIT_SILENCE           120

#define IDD_CONTROL_FILL            "CONTROL_FILL"
#define IDC_FILL_WHAT               102
#define IDC_FILL_BEGIN              103
#define IDC_FILL_END                104
#define IDC_FILL_CHANNEL            4117

#define IDD_TRACK_PORT              "TRACK_PORT"
#define IDC_PORT_LIST               4116

#define IDD_CLONE                   "Clone"
#define IDC_CLONE_EVENTS            2064
#define IDC_CLONE_PARAMS            2065
#define IDC_CLONE_TO                2066

#define IDD_TRACKSORT               "TrackSort"
// 900 is also IDC_SPLIT_ATTIME. The two never meet, as they sit in different dialogs.
#define IDC_SORT_NAME               900
#define IDC_SORT_CHANNEL            906
#define IDC_SORT_DESCENDING         910
#define IDC_SORT_ASCENDING          911
