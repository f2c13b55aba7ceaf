// The Faders view: its buttons, value texts and undo names.
#pragma once

#define IDS_FADERS_SNAPSHOT         1022
#define IDS_FADERS_RECORD           1154
#define IDS_FADERS_UPDATE           1155
#define IDS_FADERS_IMPORT           1156
#define IDS_FADERS_DAMAGED          1158

#define IDD_FADEPARAMS              "FadeParams"
#define IDS_FADERS_NOGROUP          1157
#define IDC_FADEPARAMS_NUMBER       102
#define IDC_FADEPARAMS_GROUP        153
#define IDC_FADEPARAMS_RANGE        164
#define IDC_FADEPARAMS_TRACK        1045
