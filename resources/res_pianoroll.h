// Ids of the Piano roll.
#pragma once

#define IDS_DRAG_MOVE               1031    // "Drag Move", in trackview.rc
#define IDS_DRAG_COPY               1032    // "Drag Copy", in trackview.rc
#define IDS_DRAW_VELOCITIES         1021    // "Draw Velocities"

// the Note Properties dialog "NoteParams"
#define IDC_NOTE_TIME               32535
#define IDC_NOTE_PITCH              513
#define IDC_NOTE_VELOCITY           514
#define IDC_NOTE_DURATION           515
#define IDC_NOTE_CHANNEL            5168

// the Note Names dialog "NoteNameList"
#define IDC_NN_ASSIGNED             900
#define IDC_NN_THESE                901
#define IDC_NN_LIST                 702
#define IDC_NN_CONFIGURE            711
#define IDC_NN_DRUM                 1000
#define IDH_NOTE_NAMES              1017
