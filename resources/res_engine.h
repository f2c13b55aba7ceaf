// Ids of the engine's start-up messages.
#pragma once

#define IDS_ENGINE_UNKNOWN          1087
#define IDS_ENGINE_ALREADY_OPEN     1503
#define IDS_ENGINE_NO_AUDEXT        1504
#define IDS_ENGINE_BAD_AUDEXT       1505
#define IDS_ENGINE_AUDIO_NOMEM      1506
#define IDS_ENGINE_AUDIO_DEVICE     1507
