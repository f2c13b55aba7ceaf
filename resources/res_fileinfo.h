// Ids of the file information dialog, its statistics and its printout.
#pragma once

// Serves the file information dialog: the strings for its statistics and printout, and the
// controls that hold the song's title, author, notes and the like. The printout's texts and the
// dialog's fields are numbered apart.
#define IDS_STATS_TEXT              1224
#define IDS_FILEINFO_PRINTHEADER    1225
#define IDS_STATS_TITLE             1226
#define IDS_FILEINFO_FONT           1230
#define IDS_FILEINFO_TITLE          1232
#define IDS_FILEINFO_SUBTITLE       1233
#define IDS_FILEINFO_INSTRUCTIONS   1234
#define IDS_FILEINFO_AUTHOR         1235
#define IDS_FILEINFO_COPYRIGHT      1236
#define IDS_FILEINFO_KEYWORDS       1237
#define IDS_DEFAULT_COPYRIGHT       1267
#define IDS_FILEINFO_LABELWIDTH     1276
#define IDS_BAD_CREATION_DATE       1977
// Lies far from the other strings here, at 0x4000.
#define IDS_USER_NAME               16384

#define IDD_FILEINFO                "FILEINFO"
#define IDC_FILEINFO_PATH           702
#define IDC_FILEINFO_INSTRUCTIONS   108
#define IDC_FILEINFO_TITLE          109
#define IDC_FILEINFO_COMMENTS       111
#define IDC_FILEINFO_AUTHOR         113
#define IDC_FILEINFO_KEYWORDS       114
#define IDC_FILEINFO_COPYRIGHT      115
#define IDC_FILEINFO_SUBTITLE       117
#define IDC_FILEINFO_PRINT          289
#define IDC_FILEINFO_POPUP          5136
#define IDC_FILEINFO_STATS          5776
// The same number as IDC_SBT_HELP in the Select by Time dialog; the two dialogs differ, so they do
// not clash.
#define IDC_FILEINFO_HELP           32536
