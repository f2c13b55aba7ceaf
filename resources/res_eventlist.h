// Resource ids of the Event list and the track number and patch change dialogs.
#pragma once

// event kind names, in the order of the kind table
#define IDS_EVKIND_FIRST        7640    // 7640..7653
// column headings
#define IDS_EVCOL_FIRST         7660    // 7660..7668
#define IDS_EVCOL_MBT_PRINT     7669    // "M:B:T"
#define IDS_EV_CRESCENDO        7670
#define IDS_EV_DECRESCENDO      7671
#define IDS_EV_SAMPLES          7672    // "%ld samples"
#define IDS_EV_NOTAPPLICABLE    7673    // "n/a"
#define IDS_EV_NOBANK           7674    // "---"
#define IDS_EV_PRINTTITLE       1319    // "\"%s\"  Page %d"
#define IDS_UNDO_INSERTPATCH    1527    // "Insert Bank/Patch"

// "EVENTKIND": radio buttons 900..913
#define IDC_EVKIND_FIRST        900
#define IDC_EVKIND_LAST         913
// "PatchChange"
#define IDC_PATCH_LIST          703
#define IDC_PATCH_BANK          106
#define IDC_PATCH_CONFIGURE     711
#define IDC_PATCH_PORT          4116
#define IDC_PATCH_CHANNEL       4117
// "TrackNumber"
#define IDC_TRACKNUMBER_LIST    1045

#define HELP_EVENTKIND          1011
#define HELP_PATCHCHANGE        1012
