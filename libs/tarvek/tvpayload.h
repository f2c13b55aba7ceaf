// Out-of-line event data: one table of payloads addressed by 24-bit handles.
#pragma once
#include "tarvek.h"
#include <string>
#include <vector>

struct TVPAYLOAD {
    std::string strText;                // text kinds and chords
    int nStrings = 0;                   // chord grid
    signed char acFret[SEQ_MAXGRIDSTRINGS] = {};
    signed char acFinger[SEQ_MAXGRIDSTRINGS] = {};
    std::vector<BYTE> abSysx;           // system-exclusive bytes
    CAUDEVENT* pAud = nullptr;
};

enum { TV_MAXHANDLE = 0xFFFFFF, TV_MAXTEXT = 0xFFFF, TV_MAXSYSX = SEQ_MAXSYSXLENGTH };
// the most bytes an audio event's stored form may take in a work file (some
// 2.6 million pieces); a larger one fails the save
enum { TV_MAXAUDIOSAVE = 0x4000000 };

BOOL TvKindHasPayload(int nKind);
TVPAYLOAD* TvPayload(DWORD h);                  // NULL for 0 or a stale handle
DWORD TvNewPayload();                           // 0 when out of handles or memory
DWORD TvClonePayload(DWORD h);                  // 0 when h is 0 or memory runs out
void TvFreePayload(DWORD h);
extern SEQAUDIOHOOKS g_tvAudio;
