// The current song and its file.
#pragma once

class CSEQ;

extern CSEQ* g_pSeq;        // the one song; replaced only by ResetSong and SetCurrentSeq
