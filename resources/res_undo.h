// Ids of undo history, edit commands and snapshots.
#pragma once

// Numbers the texts and dialog controls for undo, redo and the edits they name.
#define IDS_NOT_UNDOABLE            37
#define IDS_INSERT_EVENT            1015
#define IDS_DELETE_EVENT            1016
#define IDS_UNDO_PREFIX             1023
#define IDS_UNDO_KEY                1024
#define IDS_REDO_PREFIX             1025
#define IDS_REDO_KEY                1026
#define IDS_UNDO_START              1117
#define IDS_CLEAR_UNDO_HISTORY      1146
#define IDS_MODIFY_EVENT            1147

#define IDD_UNDO                    "Undo"
// Control ids need to differ only within their own dialog, whereas the IDS_ numbers share one
// string table with the other headers.
#define IDC_UNDO_LIST               143
#define IDC_UNDO_CLEAR              1000
#define IDC_UNDO_HELP               32536

// help contexts
#define HELP_NOT_UNDOABLE           1014
