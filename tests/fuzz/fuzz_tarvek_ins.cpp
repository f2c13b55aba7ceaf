// libFuzzer target: the instrument file reader (INSFORMAT.md) and the instrument
// map reader on any bytes. A refused file changes no definition and no map
// entry; an accepted one writes out and reads back to the same definitions.
#include "tarvek.h"
#include "fuzzsupport.h"
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    static CFuzzTempFile s_in("in.ins"), s_out("out.ins");
    if (cb > 0x100000) return 0;
    SEQLOADGENERALMIDI();
    CTHEINSTRMAP::RESET();
    if (!s_in.Write(pData, cb)) abort();

    static const std::string s_before = DumpInstruments();     // the same every time
    CSEQSTRINGSET titles;
    BOOL bTitles = SEQREADINSTRUMENTTITLES(s_in.Path(), &titles);
    if (DumpInstruments() != s_before) abort();         // reading titles changes nothing
    BOOL bRead = SEQREADINSTRUMENTFILE(s_in.Path());
    if (bRead != bTitles) abort();                      // both readers take the same files
    std::string now = s_before;
    if (!bRead) {
        if (DumpInstruments() != s_before) abort();
    } else {
        for (int i = 0; i < titles.GETCOUNT(); i++)
            if (!SEQGETTHEINSTRUMENTS()->FIND(titles.GETAT(i), NULL)) abort();
        now = DumpInstruments();
        if (!SEQWRITEINSTRUMENTFILE(s_out.Path())) abort();
        SEQLOADGENERALMIDI();
        CTHEINSTRMAP::RESET();
        if (!SEQREADINSTRUMENTFILE(s_out.Path())) abort();
        if (DumpInstruments() != now) abort();
    }

    // the same bytes as an instrument map
    if (!CTHEINSTRMAP::READFILE(s_in.Path())) {
        if (DumpInstruments() != now) abort();
    } else {
        std::string after = DumpInstruments();
        if (!CTHEINSTRMAP::WRITEFILE(s_out.Path())) abort();
        CTHEINSTRMAP::RESET();
        if (!CTHEINSTRMAP::READFILE(s_out.Path())) abort();
        if (DumpInstruments() != after) abort();
    }
    return 0;
}
