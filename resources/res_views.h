// Ids of view framework, hints and window commands.
#pragma once

#define IDS_VIEW_CAPTION_TRACK      1091    // "%s - Track %d"
#define IDS_VIEW_CAPTION_MULTI      1092    // " - multiple tracks"
#define IDS_NO_VIRTUAL_PIANO        1456
#define IDS_RESTORE_FACTORY_LAYOUT  1930
