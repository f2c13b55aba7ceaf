// Ids of the Staff view's editing: the chord library and Chord Properties,
// the event property dialogs.
#pragma once

#define IDS_CHORD_CANNOTSAVE        4       // "Cannot save file.", in playlist.rc
#define IDS_CHORD_DELETELIST        1730
#define IDS_CHORD_DELETECHORD       1731
#define IDS_CHORD_FRETTITLE         1732
#define IDS_CHORD_FRETPROMPT        1733
#define IDS_CHORD_GUITAR            1734
#define IDS_CHORD_DAMAGED           1735
#define IDS_CHORD_GRIDFACE          1402    // "Times New Roman", in staff.rc

#define HELP_STAFFEVENT             554

// "ChordParams"
#define IDC_CHORD_TIME              32535
#define IDC_CHORD_GROUP             1031
#define IDC_CHORD_NAME              1032
#define IDC_CHORD_GRIDBOX           1033
#define IDC_CHORD_NEWGRID           1034
#define IDC_CHORD_REMOVEGRID        1035
#define IDC_CHORD_FINGERLABEL       1036
#define IDC_CHORD_SAVE              3
#define IDC_CHORD_DELETE            4
#define IDC_CHORD_FINGER1           900
#define IDC_CHORD_FINGERX           906
#define IDC_CHORD_GRID              101

// the event property dialogs
#define IDC_SEV_TIME                32535
#define IDC_SEV_PITCH               513
#define IDC_SEV_VELOCITY            514
#define IDC_SEV_DURATION            515
#define IDC_SEV_CHANNEL             5168
#define IDC_SEV_TEXT                1047
#define IDC_SEV_CRESCENDO           1050
#define IDC_SEV_DIMINUENDO          1051
#define IDC_SEV_VALUE               1041

#define IDS_STAFF_TIEDHEAD          1143
