// libFuzzer target: another program's clipboard data as the clipboard reader
// takes it. The length it reads never passes the block; a load either
// succeeds and the clip saves again, or fails and leaves the song as it was.
#include "tarvek.h"
#include "orvutil.h"
#include <stdlib.h>
#include <string.h>
#include "fuzzsupport.h"
#include "core/clipboard/clipread.h"
#include "libs/tarvek_testutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    if (cb > 0x400000) return 0;
    // the bytes in a block of exactly their size, so a read past them is caught
    BYTE* pBlock = (BYTE*)malloc(cb ? cb : 1);
    if (!pBlock) return 0;
    memcpy(pBlock, pData, cb);
#ifndef TARVEK_FUZZING
    ResealWork(pBlock, cb);
#endif
    if (ClipImageLength(pBlock, (DWORD)cb) > cb) abort();
    CSEQ* s = CSEQ::CREATE();
    std::string before = DumpSong(s);
    int res = LoadClipImage(s, pBlock, (DWORD)cb);
    if (res == SEQRES_SUCCESS || res == SEQRES_MISSINGAUDIO || res == SEQRES_PARTIAL) {
        int resSave;
        SaveSong(s, SEQFMT_MIDI1, &resSave);
        if (resSave != SEQRES_SUCCESS) abort();
    } else if (res == SEQRES_NOMEMORY || res == SEQRES_NOTASONG || res == SEQRES_READERROR) {
        if (DumpSong(s) != before) abort();     // refused data changed the song
    } else {
        abort();
    }
    CSEQ::DESTROY(s);
    free(pBlock);
    return 0;
}
