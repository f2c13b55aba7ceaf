#include "core/song.h"

CSEQ* g_pSeq = nullptr;
