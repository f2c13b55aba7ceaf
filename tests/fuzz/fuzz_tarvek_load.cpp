// libFuzzer target: the song loaders (work file, template, MIDI file) on any bytes.
// A load either succeeds, and the song saves again, or fails leaving the song empty.
#include "tarvek.h"
#include "orvutil.h"
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    if (cb > 0x400000) return 0;
    void* pBlock = malloc(cb ? cb : 1);
    if (!pBlock) return 0;
    memcpy(pBlock, pData, cb);
    CMEMFILE f(4096);
    if (f.OPEN(pBlock, (DWORD)cb)) {
        CSEQ* s = CSEQ::CREATE();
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
        } else if (s->m_tracks.GETCOUNT() != 0) {
            abort();                        // a failed load left a half-made song
        }
        CSEQ::DESTROY(s);
    }
    free(pBlock);
    return 0;
}
