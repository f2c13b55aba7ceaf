// Instrument files (see INSFORMAT.md) and the instrument map file. A file is
// read whole before anything changes; a bad one changes nothing.
#include "tvinstr.h"
#include "tvmidiio.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Reads and writes instrument definitions and the port/channel map as line-based text. Reading
// goes in stages: the file is taken into a string, parsed into plain structs, checked for
// references that lead nowhere, and only then turned into live lists and instruments in the shared
// sets. The map holds bare instrument pointers, so code that deletes instruments first notes the
// map by name and afterwards looks the names up again. Writing builds the whole text in memory and
// puts it in place through a temporary file. The order of these section names must match the
// NAMELIST_ constants, because the index is used as the list kind.
static const char* const s_apszKind[3] = { "Patch Names", "Note Names", "Controller Names" };

// A name list as it stands in the file. The base is kept by title, because the list it names may
// come later in the text. An empty entry in astrNames means the list has no name of its own there.
struct PLIST {
    int nKind;
    std::string strTitle, strBasedOn;
    std::string astrNames[128];
};
// What the file says for one bank and patch key. Notes and Drum lines for the same key meet in one
// record, and the two bHas flags tell which of them were seen, so BuildInstrument sets only what
// was written.
struct PNOTES { int nBank, nPatch; std::string strList; BOOL bHasList; BOOL bDrum; BOOL bHasDrum; };
struct PINSTR {
    std::string strName;
    int nBankSelect = 0;
    std::vector<std::pair<int, std::string>> patches;
    std::vector<PNOTES> notes;
    std::string strCtrls;
};
// Result of a parse, independent of the live sets; throwing it away undoes nothing because nothing
// has been changed yet.
struct PFILE {
    std::vector<PLIST> lists;
    std::vector<PINSTR> instrs;
};

std::string Trim(const char* p, const char* pEnd)
{
    while (p < pEnd && (*p == ' ' || *p == '\t')) p++;
    while (pEnd > p && (pEnd[-1] == ' ' || pEnd[-1] == '\t' || pEnd[-1] == '\r' || pEnd[-1] == '\n')) pEnd--;
    return std::string(p, pEnd);
}

// Accepts decimal text only when all of it is a number within nMin..nMax; *pn is left alone on
// failure.
BOOL ParseInt(const std::string& s, int nMin, int nMax, int* pn)
{
    if (s.empty()) return FALSE;
    char* pEnd;
    // A number too large for a long comes back as the largest or smallest long, which the range
    // test then refuses. Trailing text, as in "12x", leaves *pEnd on the x and is refused too.
    long l = strtol(s.c_str(), &pEnd, 10);
    if (*pEnd || l < nMin || l > nMax) return FALSE;
    *pn = (int)l;
    return TRUE;
}

// Appends the file to *ps, so the caller passes an empty string. After FALSE the string may hold
// part of the file and must not be used.
BOOL ReadWholeFile(LPCSTR pszPath, std::string* ps)
{
    FILE* f = fopen(pszPath, "rb");
    if (!f) return FALSE;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        ps->append(buf, n);
        // The bound is 16 MiB, tested after each block, so at most one block of 4096 bytes is held
        // beyond it.
        if (ps->size() > 16 * 1024 * 1024) { fclose(f); return FALSE; }
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart, so a half-read
    // file is not taken for a short one.
    BOOL bOk = !ferror(f);
    fclose(f);
    // names are kept as C strings: a NUL would cut or empty them, and what was
    // read could not be written back; such a file is not a text of ours
    return bOk && ps->find('\0') == std::string::npos;
}

// "Bank.Patch" keys: -1 is every bank or patch
BOOL ParseBankPatch(const std::string& s, int* pnBank, int* pnPatch)
{
    size_t i = s.find('.');
    if (i == std::string::npos) return FALSE;
    // "0.-1" gives bank 0 and every patch. The bank may go up to 16383, the largest 14-bit value,
    // and the patch up to 127.
    return ParseInt(s.substr(0, i), -1, 16383, pnBank) && ParseInt(s.substr(i + 1), -1, 127, pnPatch);
}

// Goes through the text line by line with at most one of pList and pInstr set, which decides how a
// key=value line is read. The first unknown section, key or bad value ends it with FALSE, and *pf
// is then only partly filled.
BOOL Parse(const std::string& text, PFILE* pf)
{
    PLIST* pList = NULL;
    PINSTR* pInstr = NULL;
    size_t i = 0;
    BOOL bHeader = FALSE;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        std::string line = Trim(text.c_str() + i, text.c_str() + j);
        i = j + 1;
        if (line.empty() || line[0] == ';') continue;
        if (!bHeader) {
            // The first line that is neither blank nor a comment must be this header, so another
            // kind of text file is refused at once.
            if (line != "[Instrument Definitions 1]") return FALSE;
            bHeader = TRUE;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') return FALSE;
            std::string sec = line.substr(1, line.size() - 2);
            size_t c = sec.find(':');
            if (c == std::string::npos) return FALSE;
            std::string kind = Trim(sec.c_str(), sec.c_str() + c), title = Trim(sec.c_str() + c + 1, sec.c_str() + sec.size());
            if (title.empty()) return FALSE;
            // Both pointers point into vectors that the coming emplace_back may move, so they are
            // dropped and taken anew for each section.
            pList = NULL;
            pInstr = NULL;
            if (kind == "Instrument") {
                // Titles are the only link between sections, so a second instrument of the same
                // name is refused. Lists need to differ only within their kind.
                for (const PINSTR& x : pf->instrs) if (x.strName == title) return FALSE;
                pf->instrs.emplace_back();
                pInstr = &pf->instrs.back();
                pInstr->strName = title;
                continue;
            }
            int k = 0;
            while (k < 3 && kind != s_apszKind[k]) k++;
            if (k == 3) return FALSE;
            for (const PLIST& x : pf->lists) if (x.nKind == k && x.strTitle == title) return FALSE;
            pf->lists.emplace_back();
            pList = &pf->lists.back();
            pList->nKind = k;
            pList->strTitle = title;
            continue;
        }
        size_t e = line.find('=');
        if (e == std::string::npos) return FALSE;
        std::string key = Trim(line.c_str(), line.c_str() + e), val = Trim(line.c_str() + e + 1, line.c_str() + line.size());
        if (pList) {
            int n;
            // An empty value is allowed: "BasedOn=" means no base, and "5=" leaves name 5 to the
            // base list.
            if (key == "BasedOn") pList->strBasedOn = val;
            else if (ParseInt(key, 0, 127, &n)) pList->astrNames[n] = val;
            else return FALSE;
        } else if (pInstr) {
            int nBank, nPatch;
            if (key == "BankSelect") {
                if (!ParseInt(val, 0, 3, &pInstr->nBankSelect)) return FALSE;
            } else if (key == "Controllers") {
                pInstr->strCtrls = val;
            } else if (key.rfind("Patches.", 0) == 0) {
                if (!ParseInt(key.substr(8), -1, 16383, &nBank) || val.empty()) return FALSE;
                pInstr->patches.emplace_back(nBank, val);
            } else if (key.rfind("Notes.", 0) == 0 || key.rfind("Drum.", 0) == 0) {
                // The offsets 5 and 6 are the lengths of "Drum." and "Notes.", so "Drum.-1.-1"
                // leaves "-1.-1" to be split at the dot.
                BOOL bDrumKey = key[0] == 'D';
                if (!ParseBankPatch(key.substr(bDrumKey ? 5 : 6), &nBank, &nPatch)) return FALSE;
                PNOTES* pn = NULL;
                for (PNOTES& x : pInstr->notes) if (x.nBank == nBank && x.nPatch == nPatch) pn = &x;
                // push_back may move the records, so pn is taken again from the vector.
                if (!pn) { pInstr->notes.push_back(PNOTES{nBank, nPatch, "", FALSE, FALSE, FALSE}); pn = &pInstr->notes.back(); }
                if (bDrumKey) {
                    int b;
                    if (!ParseInt(val, 0, 1, &b)) return FALSE;
                    pn->bDrum = b; pn->bHasDrum = TRUE;
                } else {
                    if (val.empty()) return FALSE;
                    pn->strList = val; pn->bHasList = TRUE;
                }
            } else {
                return FALSE;
            }
        } else {
            return FALSE;
        }
    }
    // A file with nothing but blank lines and comments never showed the header and is refused; the
    // header alone is a valid, empty set of definitions.
    return bHeader;
}

const PLIST* FindParsed(const PFILE& f, int nKind, const std::string& title)
{
    for (const PLIST& x : f.lists) if (x.nKind == nKind && x.strTitle == title) return &x;
    return NULL;
}

// every reference names a list of the file or a built-in one, and based-on has no cycle
BOOL Validate(const PFILE& f)
{
    auto known = [&](int k, const std::string& t) {
        // Only built-in lists count beside the file's own. A full read deletes the other lists
        // before building, so a reference to one of those could no longer be met.
        CNAMELIST* p;
        return FindParsed(f, k, t) || (TvNameListSet(k)->FIND(t.c_str(), &p) && p->ISBUILTIN());
    };
    for (const PLIST& l : f.lists) {
        if (!l.strBasedOn.empty() && !known(l.nKind, l.strBasedOn)) return FALSE;
        const PLIST* p = &l;
        for (size_t n = 0; p && !p->strBasedOn.empty(); n++) {
            // A chain without a cycle visits each list at most once. With 2 lists based on each
            // other, n reaches 3 and the file is refused; without this test Materialize would
            // recurse without end.
            if (n > f.lists.size()) return FALSE;
            p = FindParsed(f, l.nKind, p->strBasedOn);
        }
    }
    for (const PINSTR& in : f.instrs) {
        for (const auto& pt : in.patches) if (!known(NAMELIST_PATCH, pt.second)) return FALSE;
        for (const PNOTES& n : in.notes) if (n.bHasList && !known(NAMELIST_NOTE, n.strList)) return FALSE;
        if (!in.strCtrls.empty() && !known(NAMELIST_CTRL, in.strCtrls)) return FALSE;
    }
    return TRUE;
}

BOOL ReadParsed(LPCSTR pszPath, PFILE* pf)
{
    std::string text;
    if (!pszPath || !ReadWholeFile(pszPath, &text)) return FALSE;
    return Parse(text, pf) && Validate(*pf);
}

// the list of that title: in the sets already, else made from the file (with what it is based on)
CNAMELIST* Materialize(const PFILE& f, int nKind, const std::string& title)
{
    CNAMELISTSET* pSet = TvNameListSet(nKind);
    CNAMELIST* p = NULL;
    // Looking in the set first lets several users share one list and makes a second call for the
    // same title harmless.
    if (pSet->FIND(title.c_str(), &p)) return p;
    const PLIST* pl = FindParsed(f, nKind, title);
    if (!pl) return NULL;
    // The base is made before the list, so the constructor gets a finished pointer. Validate has
    // ruled out cycles, which is what ends this recursion.
    CNAMELIST* pBase = pl->strBasedOn.empty() ? NULL : Materialize(f, nKind, pl->strBasedOn);
    CREALNAMELIST* pNew = new CREALNAMELIST(title.c_str(), pBase, nKind);
    for (int i = 0; i < 128; i++) if (!pl->astrNames[i].empty()) pNew->SETNAME(i, pl->astrNames[i].c_str());
    pSet->ADD(pNew);
    return pNew;
}

// Turns a parsed instrument into a live one that is not yet in the set; the caller adds it. Its
// lists are made on demand, so an import brings in only lists that are used.
CINSTRUMENT* BuildInstrument(const PFILE& f, const PINSTR& in)
{
    CINSTRUMENT* p = new CINSTRUMENT(in.strName.c_str());
    p->SETBANKSELECT(in.nBankSelect);
    for (const auto& pt : in.patches) p->SETPATCHNAMELIST(pt.first, Materialize(f, NAMELIST_PATCH, pt.second));
    for (const PNOTES& n : in.notes) {
        if (n.bHasList) p->SETNOTENAMELIST(n.nBank, n.nPatch, Materialize(f, NAMELIST_NOTE, n.strList));
        if (n.bHasDrum) p->SETISDRUM(n.nBank, n.nPatch, n.bDrum);
    }
    if (!in.strCtrls.empty()) p->SETCONTROLLERNAMELIST(Materialize(f, NAMELIST_CTRL, in.strCtrls));
    return p;
}

// map entries by instrument name, to be put back after the instruments change
struct MAPNAMES { std::string a[CTHEINSTRMAP::MAXPORTS][16]; BOOL ab[CTHEINSTRMAP::MAXPORTS][16]; };

void SaveMapNames(MAPNAMES* pm)
{
    for (int p = 0; p < CTHEINSTRMAP::MAXPORTS; p++)
        for (int c = 0; c < 16; c++) {
            CINSTRUMENT* pi = CTHEINSTRMAP::GET(p, c);
            // The flag keeps an empty slot apart from one whose instrument has gone: the first is
            // restored as empty, the second gets the fallback.
            pm->ab[p][c] = pi != NULL;
            pm->a[p][c] = pi ? pi->GETNAME() : "";
        }
}

void RestoreMapNames(const MAPNAMES& m)
{
    CINSTRUMENTSET* pSet = SEQGETTHEINSTRUMENTS();
    for (int p = 0; p < CTHEINSTRMAP::MAXPORTS; p++)
        for (int c = 0; c < 16; c++) {
            CINSTRUMENT* pi = NULL;
            if (m.ab[p][c] && !pSet->FIND(m.a[p][c].c_str(), &pi)) pi = TvFallbackInstrument(c);
            CTHEINSTRMAP::SET(p, c, pi);
        }
}

// ---------------------------------------------------------------------------
// Writing.

void WriteList(std::string& out, const CNAMELIST* p)
{
    out += "\n[";
    out += s_apszKind[p->GETKIND()];
    out += ": ";
    out += p->GETTITLE();
    out += "]\n";
    if (p->GETBASEDON()) { out += "BasedOn="; out += p->GETBASEDON()->GETTITLE(); out += "\n"; }
    for (int i = 0; i < 128; i++) {
        // Only the list's own names are written; inherited ones come back through BasedOn, and
        // writing them here would cut them loose from later changes to the base.
        if (!p->ISOWNNAME(i)) continue;
        char sz[16];
        snprintf(sz, sizeof sz, "%d=", i);
        out += sz;
        out += p->GET(i);
        out += "\n";
    }
}

void WriteInstrument(std::string& out, const CINSTRUMENT* p)
{
    char sz[64];
    out += "\n[Instrument: ";
    out += p->GETNAME();
    out += "]\n";
    snprintf(sz, sizeof sz, "BankSelect=%d\n", p->GETBANKSELECT());
    out += sz;
    LONG l;
    CNAMELIST* pl;
    for (int i = 0; p->m_bankNames.GETAT(i, &l, &pl); i++) {
        snprintf(sz, sizeof sz, "Patches.%d=", (int)l);
        out += sz; out += pl->GETTITLE(); out += "\n";
    }
    for (int i = 0; i < p->m_notes.GETCOUNT(); i++) {
        const CINSTRUMENT::NOTES* n = (const CINSTRUMENT::NOTES*)p->m_notes.GETAT(i);
        if (n->p) { snprintf(sz, sizeof sz, "Notes.%d.%d=", n->nBank, n->nPatch); out += sz; out += n->p->GETTITLE(); out += "\n"; }
        // A cleared flag needs no line, because a record starts with bDrum FALSE when the file is
        // read.
        if (n->bDrum) { snprintf(sz, sizeof sz, "Drum.%d.%d=1\n", n->nBank, n->nPatch); out += sz; }
    }
    if (p->m_pCtrlNames) { out += "Controllers="; out += p->m_pCtrlNames->GETTITLE(); out += "\n"; }
}

// Collects a list and what it is based on, each one once, comparing by pointer. It stops at a
// built-in list, which a reader has already and which is therefore named but not written.
void AddListChain(std::vector<const CNAMELIST*>& v, const CNAMELIST* p)
{
    for (; p && !p->ISBUILTIN(); p = p->GETBASEDON()) {
        BOOL bHave = FALSE;
        for (const CNAMELIST* q : v) if (q == p) bHave = TRUE;
        if (!bHave) v.push_back(p);
    }
}

BOOL WriteText(LPCSTR pszPath, const std::string& text)
{
    if (!pszPath || !*pszPath) return FALSE;
    // The text goes to a neighbouring file first, so a full disk or a failed write leaves the old
    // file as it was.
    std::string temp = std::string(pszPath) + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f) return FALSE;
    BOOL bOk = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose flushes what is still buffered and can fail even when fwrite did not, so it is called
    // in either case and its result counts.
    bOk = fclose(f) == 0 && bOk;
    if (!bOk || !TvReplaceFile(temp.c_str(), pszPath)) { remove(temp.c_str()); return FALSE; }
    return TRUE;
}

const char s_szHeader[] = "[Instrument Definitions 1]\n";

} // namespace

BOOL SEQREADINSTRUMENTFILE(LPCSTR pszPath)
{
    TvInitInstruments();
    PFILE f;
    // Everything that can make the file unacceptable is settled here, before the old definitions
    // go.
    if (!ReadParsed(pszPath, &f)) return FALSE;
    MAPNAMES* pm = new MAPNAMES;
    // Must come before the destruction below, as each deleted instrument clears its map slots.
    SaveMapNames(pm);
    TvDestroyAllDefinitions();
    // Lists that no instrument uses are made as well, so reading and writing a file does not lose
    // them.
    for (const PLIST& l : f.lists) Materialize(f, l.nKind, l.strTitle);
    for (const PINSTR& in : f.instrs) SEQGETTHEINSTRUMENTS()->ADD(BuildInstrument(f, in));
    RestoreMapNames(*pm);
    delete pm;
    return TRUE;
}

BOOL SEQWRITEINSTRUMENTFILE(LPCSTR pszPath)
{
    TvInitInstruments();
    std::string out = s_szHeader;
    for (int k = 0; k < 3; k++) {
        CNAMELISTSET* pSet = TvNameListSet(k);
        for (int i = 0; i < pSet->GETCOUNT(); i++) if (!pSet->GETAT(i)->ISBUILTIN()) WriteList(out, pSet->GETAT(i));
    }
    CINSTRUMENTSET* pInstr = SEQGETTHEINSTRUMENTS();
    for (int i = 0; i < pInstr->GETCOUNT(); i++) WriteInstrument(out, pInstr->GETAT(i));
    return WriteText(pszPath, out);
}

BOOL SEQEXPORTINSTRUMENT(LPCSTR pszPath, LPCSTR pszInstrument)
{
    CINSTRUMENT* p = NULL;
    if (!SEQGETTHEINSTRUMENTS()->FIND(pszInstrument, &p)) return FALSE;
    std::vector<const CNAMELIST*> v;
    LONG l;
    CNAMELIST* pl;
    for (int i = 0; p->m_bankNames.GETAT(i, &l, &pl); i++) AddListChain(v, pl);
    for (int i = 0; i < p->m_notes.GETCOUNT(); i++) AddListChain(v, ((const CINSTRUMENT::NOTES*)p->m_notes.GETAT(i))->p);
    AddListChain(v, p->m_pCtrlNames);
    std::string out = s_szHeader;
    for (size_t i = v.size(); i-- > 0;) WriteList(out, v[i]);    // a based-on list before its users
    WriteInstrument(out, p);
    return WriteText(pszPath, out);
}

BOOL SEQREADINSTRUMENTTITLES(LPCSTR pszPath, CSEQSTRINGSET* pTitles)
{
    PFILE f;
    if (!pTitles || !ReadParsed(pszPath, &f)) return FALSE;
    for (const PINSTR& in : f.instrs) pTitles->ADD(in.strName.c_str());
    return TRUE;
}

// the chosen instruments replace those of the same name; their lists come along
// unless a list of the same title is there already
BOOL SEQIMPORTINSTRUMENTS(LPCSTR pszPath, const CSEQSTRINGSET* pTitles)
{
    TvInitInstruments();
    PFILE f;
    if (!pTitles || !ReadParsed(pszPath, &f)) return FALSE;
    MAPNAMES* pm = new MAPNAMES;
    SaveMapNames(pm);
    CINSTRUMENTSET* pSet = SEQGETTHEINSTRUMENTS();
    for (const PINSTR& in : f.instrs) {
        if (!pTitles->CONTAINS(in.strName.c_str())) continue;
        CINSTRUMENT* pOld = NULL;
        // The destructor takes the old instrument out of the set. That has to happen before ADD,
        // which refuses a name already present.
        if (pSet->FIND(in.strName.c_str(), &pOld)) delete pOld;
        pSet->ADD(BuildInstrument(f, in));
    }
    // Slots that held a replaced instrument were cleared by its destructor; the name leads them to
    // the new one.
    RestoreMapNames(*pm);
    delete pm;
    return TRUE;
}

void CSEQSTRINGSET::REMOVEALL()
{
    for (int i = 0; i < m_a.GETCOUNT(); i++) delete (CSTRING*)m_a.GETAT(i);
    m_a.REMOVEALL();
}

// A string already there counts as success, so FALSE means only that memory ran out. NULL is
// treated as the empty string. The set owns its CSTRING objects.
BOOL CSEQSTRINGSET::ADD(LPCSTR psz)
{
    if (CONTAINS(psz)) return TRUE;
    CSTRING* p = new (std::nothrow) CSTRING;
    if (!p || !p->SETTEXT(psz ? psz : "") || m_a.ADD(p) < 0) { delete p; return FALSE; }
    return TRUE;
}

BOOL CSEQSTRINGSET::REMOVE(LPCSTR psz)
{
    for (int i = 0; i < m_a.GETCOUNT(); i++)
        if (*(CSTRING*)m_a.GETAT(i) == (psz ? psz : "")) { delete (CSTRING*)m_a.GETAT(i); m_a.REMOVEAT(i); return TRUE; }
    return FALSE;
}

BOOL CSEQSTRINGSET::CONTAINS(LPCSTR psz) const
{
    for (int i = 0; i < m_a.GETCOUNT(); i++)
        if (*(const CSTRING*)m_a.GETAT(i) == (psz ? psz : "")) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// INSTRMAP.INI: [Instruments] with "port.channel=instrument" (both from 1; an
// empty name is no instrument).

BOOL CTHEINSTRMAP::READFILE(LPCSTR pszPath)
{
    TvInitInstruments();
    std::string text;
    if (!pszPath || !ReadWholeFile(pszPath, &text)) return FALSE;
    struct ENTRY { int p, c; std::string name; };
    std::vector<ENTRY> v;
    BOOL bSection = FALSE;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        std::string line = Trim(text.c_str() + i, text.c_str() + j);
        i = j + 1;
        if (line.empty() || line[0] == ';') continue;
        // Other sections are skipped, but a header without its closing bracket makes the file bad.
        if (line[0] == '[') { bSection = line == "[Instruments]"; if (!bSection && line.back() != ']') return FALSE; continue; }
        if (!bSection) continue;
        size_t e = line.find('='), d = line.find('.');
        // The first dot must come before the equals sign; dots in the instrument's name do no
        // harm, as only the first one is looked for.
        if (e == std::string::npos || d == std::string::npos || d > e) return FALSE;
        int p, c;
        if (!ParseInt(Trim(line.c_str(), line.c_str() + d), 1, MAXPORTS, &p)
            || !ParseInt(Trim(line.c_str() + d + 1, line.c_str() + e), 1, 16, &c)) return FALSE;
        // "2.10=Strings" is stored as port 1, channel 9, counted from 0 like the map.
        v.push_back(ENTRY{p - 1, c - 1, Trim(line.c_str() + e + 1, line.c_str() + line.size())});
    }
    // The map is touched only once all lines were good. Slots the file does not mention keep what
    // they have.
    for (const ENTRY& e : v) {
        CINSTRUMENT* pi = NULL;
        if (!e.name.empty() && !SEQGETTHEINSTRUMENTS()->FIND(e.name.c_str(), &pi)) pi = TvFallbackInstrument(e.c);
        SET(e.p, e.c, pi);
    }
    return TRUE;
}

BOOL CTHEINSTRMAP::WRITEFILE(LPCSTR pszPath)
{
    TvInitInstruments();
    std::string out = "[Instruments]\n";
    int nPorts = CTHEOUTPORTS::GETMIDIPORTCOUNT();
    for (int p = 0; p < MAXPORTS; p++)
        for (int c = 0; c < 16; c++) {
            CINSTRUMENT* pi = GET(p, c);
            // All channels of the existing ports are written. Beyond them a slot is written only
            // when it differs from the fallback, which keeps settings for a port that is absent at
            // the moment.
            if (p >= nPorts && pi == TvFallbackInstrument(c)) continue;
            char sz[32];
            snprintf(sz, sizeof sz, "%d.%d=", p + 1, c + 1);
            out += sz;
            if (pi) out += pi->GETNAME();
            out += "\n";
        }
    return WriteText(pszPath, out);
}
