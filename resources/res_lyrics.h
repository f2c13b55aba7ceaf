// The Lyrics view's strings.
#pragma once

#define IDS_LYRICS_EDIT             1340
