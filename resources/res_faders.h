// The Faders view: its buttons, value texts and undo names.
#pragma once

#define IDS_FADERS_SNAPSHOT         1022
#define IDS_FADERS_RECORD           1154
#define IDS_FADERS_UPDATE           1155
#define IDS_FADERS_IMPORT           1156
#define IDS_FADERS_DAMAGED          1158
