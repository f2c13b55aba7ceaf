// The Lyrics view's strings.
#pragma once

// Numbers the Lyrics view's string resources, 1333 to 1340 without a gap and one more apart at
// 1351.
#define IDS_LYRICS_FONTA            1333
#define IDS_LYRICS_FONTB            1334
#define IDS_LYRICS_FONTDLG          1335
#define IDS_LYRICS_HYPHENATE        1336
#define IDS_LYRICS_SANSSERIF        1337
#define IDS_LYRICS_PAGEHEADER       1338
#define IDS_LYRICS_NOSPACE          1339
#define IDS_LYRICS_EDIT             1340
#define IDS_LYRICS_ARIAL            1351
