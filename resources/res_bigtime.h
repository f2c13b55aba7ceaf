// The Big Time view.
#pragma once

#define IDS_BIGTIME_FALLBACKFONT    1181
#define IDS_BIGTIME_ICONTEXT        1182
