// Ids of start-up: classes, command line, splash, shut-down.
#pragma once

// Numbers the messages and option texts of start-up and shut-down, in small groups between 1080
// and 1542 with gaps that other views' strings partly fill.
#define IDS_NO_MSG_QUEUE            1080
#define IDS_NO_DDE                  1082
#define IDS_OPTION_PLAY             1291
#define IDS_OPTION_ICON             1292
#define IDS_UNKNOWN_OPTION          1293
#define IDS_FIRST_TEMPLATE          1294
#define IDS_NO_MASTER_INS           1508
#define IDS_NO_ACM                  1530
#define IDS_FIRST_RUN_SEARCHING     1540
#define IDS_ENGINE_FILE_CLOSING     1541
#define IDS_ENGINE_CLOSING          1542
