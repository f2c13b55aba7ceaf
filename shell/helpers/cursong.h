// The current song as the window kit sees it: the one song object, which the
// song core installs and replaces (core/song.h).
#pragma once

class CSEQ;
extern CSEQ* g_pSeq;
