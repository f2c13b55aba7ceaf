// libFuzzer target: a Lyrics view text (typed or pasted, any bytes) split
// into syllables and stored on a track with notes, then read back. The split
// stays in its buffer, the reading fits its buffer, and every syllable of the
// table lies inside the text read.
#include "songviews/lyrics/lyrictext.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    if (cb > 4 * LYRIC_TEXTMAX) return 0;
    std::string sText((const char*)pData, cb);
    sText = sText.c_str();              // the edit field's text ends at a NUL
    char* pszSyl = (char*)malloc(LYRIC_TEXTMAX);
    if (!pszSyl) return 0;
    LyricsSplitSyllables(sText.c_str(), pszSyl);
    size_t n = 0;
    while (pszSyl[n]) n += strlen(pszSyl + n) + 1;
    if (n >= LYRIC_TEXTMAX) abort();
    free(pszSyl);

    CSEQ* pSeq = CSEQ::CREATE();
    if (!pSeq) return 0;
    CTRACK* pTrack = CTRACK::CREATE(pSeq, 0);
    CSTREAM* pClip = pTrack ? CSTREAM::CREATE(pTrack) : nullptr;
    if (pClip) {
        for (int i = 0; i < 16; i++) {
            CEVENT e(EVK_NOTE, 60, 90);
            e.SETTIME(i * 60 + (i % 3) * 4);
            pClip->APPEND(e);
        }
        if (LyricsPlaceText(pTrack, sText.c_str(), 120) == LYRICS_STORED) {
            LyricSyllableTable table;
            char* pszText = (char*)malloc(LYRIC_TEXTMAX);
            if (pszText) {
                LyricsEventsToTextCore(pTrack, 120, &table, pszText);
                size_t cch = strlen(pszText);
                if (cch >= LYRIC_TEXTMAX) abort();
                for (int i = 0; i < table.nCount; i++) {
                    const LyricSyllable& s = table.pEntries[i];
                    if (s.nStart < 0 || s.nEnd <= s.nStart || (size_t)s.nEnd > cch) abort();
                }
                free(pszText);
            }
        }
    }
    CSEQ::DESTROY(pSeq);
    return 0;
}
