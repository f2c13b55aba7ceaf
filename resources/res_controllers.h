// The Controllers view's strings.
#pragma once

// String ids for the Controllers view's drawing, labels and status text.
#define IDS_DRAW_CONTROLLERS        1017
#define IDS_CTRL_PITCHWHEEL         1285
#define IDS_CTRL_CHANAFTERTOUCH     1286
#define IDS_CTRL_CHANNEL            1287
#define IDS_CTRL_STATUS             1288
