// Ids of the table-driven dialogs, typed values, custom controls, colours, pitch names and snap grid.
#pragma once

// custom controls, colours, pitch names, snap grid
#define IDS_KEYSIG_FIRST            907     // 907 + key signature + 7, through 921
#define IDS_NOTEVALUE_WHOLE         949
#define IDS_NOTEVALUE_HALF          950
#define IDS_NOTEVALUE_QUARTER       951
#define IDS_NOTEVALUE_EIGHTH        952
#define IDS_NOTEVALUE_EIGHTH3       953
#define IDS_NOTEVALUE_16TH          954
#define IDS_NOTEVALUE_16TH3         955
#define IDS_NOTEVALUE_32ND          956
#define IDS_NOTEVALUE_32ND3         957
#define IDS_NONE                    1179    // "<none>"
#define IDS_PALETTE_FIRST           1186    // 16 fixed colours, then 6 system colours, through 1207
#define IDS_ROLE_FIRST              1208    // roles 0..14, through 1222
#define IDS_ROLE_NOTEON             1455
#define IDS_ROLE_ACTIVECLIPS        1513
#define IDS_ROLE_INACTIVECLIPS      1514
#define IDS_ROLE_MIDICLIPS          1515
#define IDS_ROLE_AUDIOCLIPS         1516

#define IDD_COLORS                  "Colors"
#define IDC_COLORS_SAVE             714
#define IDC_COLORS_PALETTE          1002
#define IDC_COLORS_ROLES            1003
#define IDC_COLORS_DEFAULTS         32537

#define IDD_SNAPTO                  "SnapTo"
#define IDC_SNAPTO_COMBO            5776

#define IDC_SPINCTRL_DRAG           "SPINCTRL_DRAG"

// table-driven dialogs and typed values
#define IDS_FIELD_INT_RANGE         23      // "Number must be %d..%d."
#define IDS_FIELD_WORD_RANGE        24      // "Number must be %u..%u."
#define IDS_FIELD_BAD_PITCH         25
#define IDS_FIELD_TRY_AGAIN         26
#define IDS_FIELD_INVALID           30
#define IDS_FROM_AFTER_THRU         69
#define IDS_PICK_NOW                1174
#define IDS_PICK_BEGINNING          1177
#define IDS_PICK_END                1178
#define IDS_PROMPT_OK               1329
#define IDS_PROMPT_CANCEL           1330
#define IDS_PROMPT_HELP             1331
#define IDS_TRACK_BLANK             1454

#define IDD_MARKERPICK              "MarkerPick"
#define IDC_MARKERPICK_LIST         702
