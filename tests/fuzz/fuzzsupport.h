// Helpers of the fuzz targets: a file of the target's own for readers that
// take a path, and a text dump of the instrument definitions for comparisons
// (the work file's checksum and the song dump are the engine tests').
#pragma once
#include "tarvek.h"
#include "libs/tarvek_testutil.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>

// <TMPDIR>/fuzz_<pid>_<name>, removed with what the writers leave beside it.
class CFuzzTempFile {
public:
    explicit CFuzzTempFile(const char* pszName)
    {
        const char* pszDir = getenv("TMPDIR");
        char sz[64];
        snprintf(sz, sizeof sz, "/fuzz_%ld_", (long)getpid());
        m_path = std::string(pszDir && *pszDir ? pszDir : "/tmp") + sz + pszName;
    }
    ~CFuzzTempFile() { remove(m_path.c_str()); remove((m_path + ".tmp").c_str()); }
    LPCSTR Path() const { return m_path.c_str(); }
    bool Write(const void* p, size_t cb) const
    {
        FILE* f = fopen(m_path.c_str(), "wb");
        if (!f) return false;
        bool bOk = fwrite(p, 1, cb, f) == cb;
        return fclose(f) == 0 && bOk;
    }
    CFuzzTempFile(const CFuzzTempFile&) = delete;
    CFuzzTempFile& operator=(const CFuzzTempFile&) = delete;
private:
    std::string m_path;
};

inline std::string FuzzListTitle(const CNAMELIST* p) { return p ? std::string("'") + p->GETTITLE() + "'" : "-"; }

// Every name list, instrument and instrument-map entry, as text.
inline std::string DumpInstruments()
{
    std::string out;
    char sz[64];
    CNAMELISTSET* apSets[3] = { SEQGETTHEPATCHNAMES(), SEQGETTHENOTENAMES(), SEQGETTHECTRLNAMES() };
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < apSets[k]->GETCOUNT(); i++) {
            const CNAMELIST* p = apSets[k]->GETAT(i);
            snprintf(sz, sizeof sz, "list %d%s ", p->GETKIND(), p->ISBUILTIN() ? " builtin" : "");
            out += sz + FuzzListTitle(p) + " on " + FuzzListTitle(p->GETBASEDON()) + "\n";
            for (int n = 0; n < 128; n++)
                if (p->ISOWNNAME(n)) {
                    snprintf(sz, sizeof sz, " %d=", n);
                    out += sz + std::string(p->GET(n)) + "\n";
                }
        }
    CINSTRUMENTSET* pInstr = SEQGETTHEINSTRUMENTS();
    for (int i = 0; i < pInstr->GETCOUNT(); i++) {
        const CINSTRUMENT* p = pInstr->GETAT(i);
        snprintf(sz, sizeof sz, " bank select %d", p->GETBANKSELECT());
        out += "instrument '" + std::string(p->GETNAME()) + "'" + sz + " controllers " + FuzzListTitle(p->m_pCtrlNames) + "\n";
        LONG l;
        CNAMELIST* pl;
        for (int n = 0; p->m_bankNames.GETAT(n, &l, &pl); n++) {
            snprintf(sz, sizeof sz, " patches %ld ", (long)l);
            out += sz + FuzzListTitle(pl) + "\n";
        }
        for (int n = 0; n < p->m_notes.GETCOUNT(); n++) {
            const CINSTRUMENT::NOTES* pn = (const CINSTRUMENT::NOTES*)p->m_notes.GETAT(n);
            if (!pn->p && !pn->bDrum) continue;     // no list and no drum flag: lookups pass it by
            snprintf(sz, sizeof sz, " notes %d.%d drum %d ", pn->nBank, pn->nPatch, pn->bDrum);
            out += sz + FuzzListTitle(pn->p) + "\n";
        }
    }
    // the map in runs of one instrument, port by port and channel by channel
    const int nEntries = CTHEINSTRMAP::MAXPORTS * 16;
    const CINSTRUMENT* pRun = CTHEINSTRMAP::GET(0, 0);
    for (int i = 1, iRun = 0; i <= nEntries; i++) {
        const CINSTRUMENT* p = i < nEntries ? CTHEINSTRMAP::GET(i / 16, i % 16) : NULL;
        if (i < nEntries && p == pRun) continue;
        snprintf(sz, sizeof sz, "map %d.%d-%d.%d ", iRun / 16 + 1, iRun % 16 + 1, (i - 1) / 16 + 1, (i - 1) % 16 + 1);
        out += sz + (pRun ? "'" + std::string(pRun->GETNAME()) + "'" : std::string("-")) + "\n";
        iRun = i;
        pRun = p;
    }
    return out;
}
