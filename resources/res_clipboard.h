// Ids of the clipboard and of Copy, Cut and Paste.
#pragma once

// Ids for the Copy, Cut and Paste dialogs, their check boxes and fields, and two clipboard
// messages.
#define IDD_COPY                    "COPY"
#define IDD_CUT                     "CUT"
#define IDD_PASTE                   "PASTE"
#define IDS_CLIPBOARD_BAD_SCRAP     1278
#define IDS_CLIPBOARD_LARGE_AUDIO   1299
#define IDC_CLIP_EVENTS             32529
#define IDC_CLIP_TEMPOS             32531
#define IDC_CLIP_METERS             32532
#define IDC_CLIP_MARKERS            116
#define IDC_PASTE_TIME              117
#define IDC_PASTE_TRACK             118
#define IDC_PASTE_REPEATS           119
#define IDC_PASTE_INTERVAL          120
#define IDC_PASTE_ONETRACK          127
// 900 and 901 also number controls of the SPLIT_CLIPS dialog, which works because each dialog
// looks up its own children.
#define IDC_PASTE_NEWCLIPS          900
#define IDC_PASTE_INTOCLIPS         901
