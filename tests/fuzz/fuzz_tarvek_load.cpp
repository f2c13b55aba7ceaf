// libFuzzer target: the song loaders (work file, template, MIDI file) on any bytes.
// A load either succeeds, and the song saves again in every format and comes
// back from its work file unchanged, or fails and leaves the song as it was.
#include "tarvek.h"
#include "orvutil.h"
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include "fuzzsupport.h"
#include "libs/tarvek_testutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    if (cb > 0x400000) return 0;
    void* pBlock = malloc(cb ? cb : 1);
    if (!pBlock) return 0;
    memcpy(pBlock, pData, cb);
#ifndef TARVEK_FUZZING
    ResealWork((BYTE*)pBlock, cb);     // this build checks the checksum
#endif
    CMEMFILE f(4096);
    if (f.OPEN(pBlock, (DWORD)cb)) {
        CSEQ* s = CSEQ::CREATE();
        CTRACK::CREATE(s, 200)->SETNAME("before");
        std::string before = DumpSong(s);
        int res = s->LOAD(&f, NULL);
        f.CLOSE(NULL, NULL);
        if (res == SEQRES_SUCCESS || res == SEQRES_MISSINGAUDIO || res == SEQRES_PARTIAL) {
            static const int s_anFormat[] = { SEQFMT_WORK, SEQFMT_WORKOLD, SEQFMT_MIDI0, SEQFMT_MIDI1 };
            for (int nFormat : s_anFormat) {
                void* pOut = malloc(1);
                CMEMFILE g(4096);
                if (pOut && g.OPEN(pOut, 0)) {
                    s->m_nFileFormat = (WORD)nFormat;
                    if (s->SAVE(&g) != SEQRES_SUCCESS) abort();
                    g.CLOSE(&pOut, NULL);
                }
                free(pOut);
            }
            // the work file holds the whole model
            int resSave;
            std::vector<BYTE> ab = SaveSong(s, SEQFMT_WORK, &resSave);
            if (resSave != SEQRES_SUCCESS) abort();
            CSEQ* t = CSEQ::CREATE();
            int resLoad = LoadSong(t, ab);
            if (resLoad != SEQRES_SUCCESS && resLoad != SEQRES_MISSINGAUDIO) abort();
            if (DumpSong(t) != DumpSong(s)) abort();
            CSEQ::DESTROY(t);
        } else if (res == SEQRES_NOMEMORY || res == SEQRES_NOTASONG || res == SEQRES_READERROR) {
            if (DumpSong(s) != before) abort();     // a refused file changed the song
        } else {
            abort();                                // no such answer of LOAD
        }
        CSEQ::DESTROY(s);
    }
    free(pBlock);
    return 0;
}
