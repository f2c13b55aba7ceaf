// Name lists, instruments, their sets and the port/channel instrument map.
#include "tvinstr.h"
#include <stdio.h>
#include <string.h>
#include <new>

namespace {

// Keeps the name lists, the instruments built from them and the table that gives each port and
// channel its instrument, all in one shared registry made on first use. Lookups go from the
// particular to the general: an instrument tries exact keys, then -1 keys, then a default list,
// and a list asks the one it is based on. The links are bare pointers, so the destructors of lists
// and instruments take them out of the registry. Public accessors load General MIDI first, while
// code that runs during that load uses the registry directly. A last part finds the bank and patch
// in force at a time in a track.
class CNUMBERNAMES : public CNAMELIST {
public:
    CNUMBERNAMES(int nKind, LPCSTR pszTitle) : CNAMELIST(nKind, pszTitle, NULL) {}
    BOOL ISBUILTIN() const override { return TRUE; }
    LPCSTR GET(int i) const override
    {
        if (i < 0 || i > 127) return "";
        snprintf(m_szScratch, sizeof m_szScratch, "%d", i);
        return m_szScratch;
    }
};

// The state shared by everything here. The default lists also stand in their sets, but pDefault is
// not in instruments, so emptying that set leaves it alive.
struct REGISTRY {
    CNAMELISTSET sets[3];
    CINSTRUMENTSET instruments;
    CNAMELIST* apDefault[3] = {};
    CINSTRUMENT* pDefault = NULL;
    BOOL bInit = FALSE;
    BOOL bTearing = FALSE;
    CINSTRUMENT* apMap[CTHEINSTRMAP::MAXPORTS][16] = {};
    BOOL bMapInit = FALSE;
};

REGISTRY& R()
{
    // Made on the first call and never deleted, so destructors of lists and instruments that run
    // at program exit still find it.
    static REGISTRY* p = new REGISTRY;
    return *p;
}

IDIATONICSTRING* s_pDiatonic = NULL;

void InitDefaults()
{
    // Uses the registry directly and not the public accessors, which would start the General MIDI
    // load. A filled first slot shows that the work is done.
    REGISTRY& r = R();
    if (r.apDefault[0]) return;
    r.apDefault[NAMELIST_PATCH] = new CNUMBERNAMES(NAMELIST_PATCH, "Patch Numbers");
    r.apDefault[NAMELIST_NOTE] = new CDIATONICNOTENAMES;
    r.apDefault[NAMELIST_CTRL] = new CNUMBERNAMES(NAMELIST_CTRL, "Controller Numbers");
    for (int k = 0; k < 3; k++) r.sets[k].ADD(r.apDefault[k]);
    r.pDefault = new CINSTRUMENT("Default");
}

} // namespace

// A kind out of range gets the first set, so callers need no test for NULL.
CNAMELISTSET* TvNameListSet(int nKind) { TvInitInstruments(); return &R().sets[nKind >= 0 && nKind < 3 ? nKind : 0]; }

// ---------------------------------------------------------------------------
// CNAMELIST

CNAMELIST::CNAMELIST(int nKind, LPCSTR pszTitle, CNAMELIST* pBasedOn)
    : m_pBasedOn(pBasedOn), m_nKind(nKind)
{
    m_strTitle.SETTEXT(pszTitle);
    m_szScratch[0] = 0;
}

CNAMELIST::~CNAMELIST()
{
    // Clears the pointers to this list held by the registered lists and instruments. Lists based
    // on it move to its own base: with A on B on C, deleting B puts A on C, so A keeps C's names
    // and loses only those B had itself.
    REGISTRY& r = R();
    for (CNAMELISTSET& set : r.sets) set.REMOVE(this);
    for (int i = 0; i < r.instruments.GETCOUNT(); i++) r.instruments.GETAT(i)->FORGETLIST(this);
    // The default instrument is outside the set the loop above walks, so it is told separately.
    if (r.pDefault) r.pDefault->FORGETLIST(this);
    for (CNAMELISTSET& set : r.sets)
        for (int i = 0; i < set.GETCOUNT(); i++)
            if (set.GETAT(i)->m_pBasedOn == this) set.GETAT(i)->m_pBasedOn = m_pBasedOn;
}

// Makes an independent list: all 128 names as they read now, inherited ones included, become its
// own and it has no base. A copy of a number list thus holds "0" to "127". It is not put into a
// set; that and its deletion are up to the caller.
CNAMELIST* CNAMELIST::CREATECOPY(LPCSTR pszTitle) const
{
    CREALNAMELIST* p = new (std::nothrow) CREALNAMELIST(pszTitle, NULL, m_nKind);
    if (!p) return NULL;
    for (int i = 0; i < 128; i++)
        if (!p->SETNAME(i, GET(i))) { delete p; return NULL; }
    return p;
}

LPCSTR CNAMELIST::GET(int i) const
{
    // The virtual call climbs the chain until a list has a name; one without a base ends it with
    // an empty string, never NULL.
    return m_pBasedOn && i >= 0 && i < 128 ? m_pBasedOn->GET(i) : "";
}

BOOL CNAMELIST::SETTITLE(LPCSTR psz)
{
    if (!m_strTitle.SETTEXT(psz)) return FALSE;
    ASSUREVALIDTITLE();
    return TRUE;
}

void CNAMELIST::ASSUREVALIDTITLE()
{
    // Titles are cut to 159 characters here, which leaves room in the 200-byte szTry for a number
    // in brackets.
    char sz[160];
    snprintf(sz, sizeof sz, "%s", m_strTitle.GETTEXT());
    size_t n = strlen(sz);
    while (n && (sz[n - 1] == ' ' || sz[n - 1] == '\t')) sz[--n] = 0;
    char* p = sz;
    while (*p == ' ' || *p == '\t') p++;
    // The instrument file puts the title in a "[Kind: Title]" line, so a bracket or line break
    // inside it would spoil that line for the reader.
    for (char* q = p; *q; q++) if (*q == '[' || *q == ']' || *q == '\r' || *q == '\n') *q = '_';
    if (!*p) p = (char*)"Untitled";
    CSTRING strBase(p);
    CNAMELISTSET& set = R().sets[m_nKind >= 0 && m_nKind < 3 ? m_nKind : 0];
    char szTry[200];
    snprintf(szTry, sizeof szTry, "%s", strBase.GETTEXT());
    for (int k = 2;; k++) {
        CNAMELIST* pOther = NULL;
        if (!set.FIND(szTry, &pOther) || pOther == this) break;
        snprintf(szTry, sizeof szTry, "%s (%d)", strBase.GETTEXT(), k);
    }
    m_strTitle.SETTEXT(szTry);
}

BOOL CNAMELIST::SETBASEDON(CNAMELIST* p)
{
    // Walks up from the new base; meeting this list there would close a ring and GET would never
    // return. A list is also refused as its own base, and NULL simply removes the base.
    for (CNAMELIST* q = p; q; q = q->m_pBasedOn)
        if (q == this) return FALSE;
    m_pBasedOn = p;
    return TRUE;
}

CREALNAMELIST::CREALNAMELIST(LPCSTR pszTitle, CNAMELIST* pBasedOn, int nKind)
    : CNAMELIST(nKind, pszTitle, pBasedOn) {}

CREALNAMELIST::~CREALNAMELIST() {}

BOOL CREALNAMELIST::SETNAME(int i, LPCSTR psz)
{
    if (i < 0 || i > 127) return FALSE;
    // An empty name means "not my own", so GET goes to the base again. A list therefore cannot
    // blank out a name its base has.
    if (!psz || !*psz) { m_astrNames[i].EMPTY(); return TRUE; }
    return m_astrNames[i].SETTEXT(psz);
}

BOOL CREALNAMELIST::ISOWNNAME(int i) const { return i >= 0 && i < 128 && !m_astrNames[i].ISEMPTY(); }

LPCSTR CREALNAMELIST::GET(int i) const
{
    if (i < 0 || i > 127) return "";
    return m_astrNames[i].ISEMPTY() ? CNAMELIST::GET(i) : m_astrNames[i].GETTEXT();
}

CDIATONICNOTENAMES::CDIATONICNOTENAMES() : CNAMELIST(NAMELIST_NOTE, "Note Names", NULL) {}

LPCSTR CDIATONICNOTENAMES::GET(int nKey, int nSpelling, int nKeySig) const
{
    // Without a hook, the key signature picks the spelling and nSpelling plays no part: key 61 is
    // "Db4" when nKeySig is below 0, else "C#4".
    if (nKey < 0 || nKey > 127) return "";
    if (s_pDiatonic) {
        char sz[64] = "";
        s_pDiatonic->KEYTONAME(nKey, nSpelling, nKeySig, sz);
        // The hook gets only the buffer, not its size; the last byte is set to zero so the copy
        // below ends within the array.
        sz[sizeof sz - 1] = 0;
        snprintf(m_szScratch, sizeof m_szScratch, "%s", sz);
        return m_szScratch;
    }
    static const char* const s_apszSharp[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static const char* const s_apszFlat[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    // Octaves count from -1, so key 0 is "C-1", key 60 is "C4" and key 127 is "G9".
    const int nClass = nKey % 12, nOctave = nKey / 12 - 1;
    const char* pszClass = nKeySig < 0 ? s_apszFlat[nClass] : s_apszSharp[nClass];
    snprintf(m_szScratch, sizeof m_szScratch, "%s%d", pszClass, nOctave);
    // The text lies in the object's own buffer and the next call on the same list overwrites it,
    // so use or copy it before asking for another name.
    return m_szScratch;
}

// Only the pointer is kept: the object must live as long as it is set. NULL brings back the sharp
// and flat tables.
void SEQSETIDIATONICSTRING(IDIATONICSTRING* p) { s_pDiatonic = p; }

BOOL CNAMELISTSET::FIND(LPCSTR pszTitle, CNAMELIST** ppList) const
{
    for (int i = 0; i < GETCOUNT(); i++)
        if (GETAT(i)->m_strTitle == (pszTitle ? pszTitle : "")) { if (ppList) *ppList = GETAT(i); return TRUE; }
    if (ppList) *ppList = NULL;
    return FALSE;
}

BOOL CNAMELISTSET::ADD(CNAMELIST* p)
{
    // Titles are how files and FIND refer to a list, so a second one of the same title is refused.
    // After FALSE the list still belongs to the caller.
    if (!p || FIND(p->GETTITLE(), NULL)) return FALSE;
    REGISTRY& r = R();
    // The set decides the kind, which later selects the section name in the file and the set
    // searched for title clashes.
    for (int k = 0; k < 3; k++) if (this == &r.sets[k]) p->m_nKind = k;
    return CPTRARRAY::ADD(p) >= 0;
}

CNAMELISTSET* SEQGETTHEPATCHNAMES() { return TvNameListSet(NAMELIST_PATCH); }
CNAMELISTSET* SEQGETTHENOTENAMES() { return TvNameListSet(NAMELIST_NOTE); }
CNAMELISTSET* SEQGETTHECTRLNAMES() { return TvNameListSet(NAMELIST_CTRL); }

// ---------------------------------------------------------------------------
// CLONGTONAMELISTPTRDICT

CLONGTONAMELISTPTRDICT::~CLONGTONAMELISTPTRDICT() { delete[] m_pa; }

BOOL CLONGTONAMELISTPTRDICT::LOOKUP(LONG l, CNAMELIST** pp) const
{
    // On a miss *pp keeps its value, unlike the FIND methods of the sets, which store NULL.
    for (int i = 0; i < m_nCount; i++)
        if (m_pa[i].l == l) { if (pp) *pp = m_pa[i].p; return TRUE; }
    return FALSE;
}

BOOL CLONGTONAMELISTPTRDICT::GETAT(int i, LONG* pl, CNAMELIST** pp) const
{
    if (i < 0 || i >= m_nCount) return FALSE;
    if (pl) *pl = m_pa[i].l;
    if (pp) *pp = m_pa[i].p;
    return TRUE;
}

BOOL CLONGTONAMELISTPTRDICT::SETAT(LONG l, CNAMELIST* p)
{
    // Entries are kept in ascending order of l, so key -1 comes first when the bank lists are
    // written out.
    int i = 0;
    while (i < m_nCount && m_pa[i].l < l) i++;
    if (i < m_nCount && m_pa[i].l == l) {
        // A NULL list removes the key, so the table never holds an entry without a list.
        if (p) { m_pa[i].p = p; return TRUE; }
        memmove(&m_pa[i], &m_pa[i + 1], (m_nCount - i - 1) * sizeof(ENTRY));
        m_nCount--;
        return TRUE;
    }
    if (!p) return TRUE;
    if (m_nCount == m_nAlloc) {
        // Grows to 8, 16, 32 and so on. If memory runs out the old table is still complete and in
        // use.
        int nNew = m_nAlloc ? m_nAlloc * 2 : 8;
        ENTRY* pNew = new (std::nothrow) ENTRY[nNew];
        if (!pNew) return FALSE;
        if (m_nCount) memcpy(pNew, m_pa, m_nCount * sizeof(ENTRY));
        delete[] m_pa;
        m_pa = pNew;
        m_nAlloc = nNew;
    }
    memmove(&m_pa[i + 1], &m_pa[i], (m_nCount - i) * sizeof(ENTRY));
    m_pa[i] = ENTRY{l, p};
    m_nCount++;
    return TRUE;
}

void CLONGTONAMELISTPTRDICT::REMOVELIST(const CNAMELIST* p)
{
    // Runs downwards because a removal moves the later entries one place down; running upwards
    // would skip the one that follows.
    for (int i = m_nCount - 1; i >= 0; i--)
        if (m_pa[i].p == p) SETAT(m_pa[i].l, NULL);
}

// ---------------------------------------------------------------------------
// CINSTRUMENT

CINSTRUMENT::CINSTRUMENT(LPCSTR pszName) : m_wBankSelect(BANKSELECT_NORMAL), m_pCtrlNames(NULL)
{
    m_strName.SETTEXT(pszName);
}

CINSTRUMENT::~CINSTRUMENT()
{
    // Leaving the set here is what lets TvDestroyAllDefinitions and an import simply delete an
    // instrument. The map slots are cleared too, as they would otherwise point to freed memory.
    R().instruments.REMOVE(this);
    CTHEINSTRMAP::FORGET(this);
    // The records belong to the instrument; the lists they point to do not and stay.
    for (int i = 0; i < m_notes.GETCOUNT(); i++) delete (NOTES*)m_notes.GETAT(i);
}

// Compares the keys as they are: -1 matches only a record stored under -1. Trying the wider keys
// is left to the getters.
CINSTRUMENT::NOTES* CINSTRUMENT::FindNotes(int nBank, int nPatch) const
{
    for (int i = 0; i < m_notes.GETCOUNT(); i++) {
        NOTES* p = (NOTES*)m_notes.GETAT(i);
        if (p->nBank == nBank && p->nPatch == nPatch) return p;
    }
    return NULL;
}

CINSTRUMENT::NOTES* CINSTRUMENT::AddNotes(int nBank, int nPatch)
{
    NOTES* p = FindNotes(nBank, nPatch);
    if (p) return p;
    p = new (std::nothrow) NOTES{nBank, nPatch, NULL, FALSE};
    if (!p) return NULL;
    if (m_notes.ADD(p) < 0) { delete p; return NULL; }
    return p;
}

CNAMELIST* CINSTRUMENT::GETPATCHNAMELIST(int nBank) const
{
    CNAMELIST* p = NULL;
    if (m_bankNames.LOOKUP(nBank, &p) && p) return p;
    if (m_bankNames.LOOKUP(-1, &p) && p) return p;
    return GETDEFAULTPATCHNAMES();
}

BOOL CINSTRUMENT::SETPATCHNAMELIST(int nBank, CNAMELIST* p) { return m_bankNames.SETAT(nBank, p); }

CNAMELIST* CINSTRUMENT::GETNOTENAMELIST(int nBank, int nPatch) const
{
    // A bank match outranks a patch match: for bank 2, patch 5 the order is 2/5, 2/any, any/5,
    // any/any.
    const int aTry[4][2] = { { nBank, nPatch }, { nBank, -1 }, { -1, nPatch }, { -1, -1 } };
    for (const auto& t : aTry) {
        NOTES* p = FindNotes(t[0], t[1]);
        // A record made only for the drum flag has no list and is passed over in favour of a wider
        // key.
        if (p && p->p) return p->p;
    }
    return GETDEFAULTNOTENAMES();
}

BOOL CINSTRUMENT::SETNOTENAMELIST(int nBank, int nPatch, CNAMELIST* p)
{
    NOTES* n = AddNotes(nBank, nPatch);
    if (!n) return FALSE;
    n->p = p;
    return TRUE;
}

BOOL CINSTRUMENT::GETISDRUM(int nBank, int nPatch) const
{
    const int aTry[4][2] = { { nBank, nPatch }, { nBank, -1 }, { -1, nPatch }, { -1, -1 } };
    for (const auto& t : aTry) {
        NOTES* p = FindNotes(t[0], t[1]);
        // The first record that carries a list or a set flag decides. With drums set for any/any,
        // a record 0/5 that has its own list but no flag answers FALSE, so that patch is melodic.
        if (p && (p->p || p->bDrum)) return p->bDrum;
    }
    return FALSE;
}

BOOL CINSTRUMENT::SETISDRUM(int nBank, int nPatch, BOOL b)
{
    NOTES* n = AddNotes(nBank, nPatch);
    if (!n) return FALSE;
    n->bDrum = b ? TRUE : FALSE;
    return TRUE;
}

CNAMELIST* CINSTRUMENT::GETCONTROLLERNAMELIST() const
{
    return m_pCtrlNames ? m_pCtrlNames : GETDEFAULTCTRLNAMES();
}

void CINSTRUMENT::FORGETLIST(const CNAMELIST* p)
{
    m_bankNames.REMOVELIST(p);
    for (int i = 0; i < m_notes.GETCOUNT(); i++) {
        NOTES* n = (NOTES*)m_notes.GETAT(i);
        // The record stays, because its drum flag still counts; only the list is dropped, and
        // lookups move on to a wider key or the default.
        if (n->p == p) n->p = NULL;
    }
    if (m_pCtrlNames == p) m_pCtrlNames = NULL;
}

// Reports direct use only: a list that merely serves as the base of a used one is not found here.
BOOL CINSTRUMENT::ISNAMELISTINUSE(const CNAMELIST* p) const
{
    CNAMELIST* q;
    LONG l;
    for (int i = 0; m_bankNames.GETAT(i, &l, &q); i++) if (q == p) return TRUE;
    for (int i = 0; i < m_notes.GETCOUNT(); i++) if (((NOTES*)m_notes.GETAT(i))->p == p) return TRUE;
    return m_pCtrlNames == p;
}

CNAMELIST* CINSTRUMENT::GETDEFAULTPATCHNAMES() { InitDefaults(); return R().apDefault[NAMELIST_PATCH]; }
CNAMELIST* CINSTRUMENT::GETDEFAULTNOTENAMES() { InitDefaults(); return R().apDefault[NAMELIST_NOTE]; }
CNAMELIST* CINSTRUMENT::GETDEFAULTCTRLNAMES() { InitDefaults(); return R().apDefault[NAMELIST_CTRL]; }

BOOL CINSTRUMENTSET::FIND(LPCSTR pszName, CINSTRUMENT** pp) const
{
    for (int i = 0; i < GETCOUNT(); i++)
        if (GETAT(i)->m_strName == (pszName ? pszName : "")) { if (pp) *pp = GETAT(i); return TRUE; }
    if (pp) *pp = NULL;
    return FALSE;
}

BOOL CINSTRUMENTSET::ADD(CINSTRUMENT* p)
{
    if (!p || FIND(p->GETNAME(), NULL)) return FALSE;
    return CPTRARRAY::ADD(p) >= 0;
}

BOOL CINSTRUMENTSET::ISNAMELISTINUSE(const CNAMELIST* p) const
{
    for (int i = 0; i < GETCOUNT(); i++) if (GETAT(i)->ISNAMELISTINUSE(p)) return TRUE;
    return FALSE;
}

CINSTRUMENTSET* SEQGETTHEINSTRUMENTS() { TvInitInstruments(); return &R().instruments; }
// Needs only the defaults, so asking for this instrument does not load General MIDI.
CINSTRUMENT* SEQGETTHEDEFAULTINSTRUMENT() { InitDefaults(); return R().pDefault; }

// ---------------------------------------------------------------------------
// The built-in General MIDI definitions.

void TvDestroyAllDefinitions()
{
    // Each delete shortens the set through the destructor, which is what ends this loop.
    // Instruments go before lists, so no list has to be taken out of an instrument about to be
    // deleted.
    REGISTRY& r = R();
    while (r.instruments.GETCOUNT()) delete r.instruments.GETAT(r.instruments.GETCOUNT() - 1);
    // Counts down because every deleted list leaves the set. Built-in lists stay, as the default
    // getters hand them out at any time.
    for (CNAMELISTSET& set : r.sets)
        for (int i = set.GETCOUNT() - 1; i >= 0; i--)
            if (!set.GETAT(i)->ISBUILTIN()) delete set.GETAT(i);
}

void SEQLOADGENERALMIDI()
{
    InitDefaults();
    REGISTRY& r = R();
    // Set before the definitions are made, so an accessor that calls TvInitInstruments on the way
    // does not start a second load.
    r.bInit = TRUE;
    TvDestroyAllDefinitions();
    CREALNAMELIST* pPatches = new CREALNAMELIST(TV_GMNAME, NULL, NAMELIST_PATCH);
    for (int i = 0; i < 128; i++) pPatches->SETNAME(i, g_apszGmPatches[i]);
    // Based on the note names, so keys without a drum, below 35 and above 81, still show a name
    // such as "C1" for key 24.
    CREALNAMELIST* pDrums = new CREALNAMELIST(TV_GMDRUMS, r.apDefault[NAMELIST_NOTE], NAMELIST_NOTE);
    for (int i = 0; i < 47; i++) pDrums->SETNAME(35 + i, g_apszGmDrums[i]);
    // Shares its title with the patch list, which is no clash because each kind has its own set.
    CREALNAMELIST* pCtrls = new CREALNAMELIST(TV_GMNAME, r.apDefault[NAMELIST_CTRL], NAMELIST_CTRL);
    for (int i = 0; i < g_nGmCtrls; i++) pCtrls->SETNAME(g_aGmCtrls[i].n, g_aGmCtrls[i].psz);
    r.sets[NAMELIST_PATCH].ADD(pPatches);
    r.sets[NAMELIST_NOTE].ADD(pDrums);
    r.sets[NAMELIST_CTRL].ADD(pCtrls);
    CINSTRUMENT* pGm = new CINSTRUMENT(TV_GMNAME);
    // Bank -1 covers every bank. No note list is set here, so notes get the default names.
    pGm->SETPATCHNAMELIST(-1, pPatches);
    pGm->SETCONTROLLERNAMELIST(pCtrls);
    CINSTRUMENT* pGmDrums = new CINSTRUMENT(TV_GMDRUMS);
    pGmDrums->SETPATCHNAMELIST(-1, pPatches);
    pGmDrums->SETNOTENAMELIST(-1, -1, pDrums);
    pGmDrums->SETISDRUM(-1, -1, TRUE);
    pGmDrums->SETCONTROLLERNAMELIST(pCtrls);
    r.instruments.ADD(pGm);
    r.instruments.ADD(pGmDrums);
    // Comes last: it fills the map by looking up the two instruments just added.
    CTHEINSTRMAP::RESET();
}

void TvInitInstruments()
{
    InitDefaults();
    if (!R().bInit) SEQLOADGENERALMIDI();
}

// General MIDI on every channel, its drums on channel 10; the default instrument
// when those are gone
CINSTRUMENT* TvFallbackInstrument(int nChannel)
{
    CINSTRUMENT* p = NULL;
    // Goes to the registry directly, since RESET calls this in the middle of a load. Callers make
    // sure the defaults exist.
    CINSTRUMENTSET& set = R().instruments;
    // Channel 9 counted from 0 is MIDI channel 10. Without the drum set it is treated like the
    // other channels.
    if (nChannel == 9 && set.FIND(TV_GMDRUMS, &p)) return p;
    if (set.FIND(TV_GMNAME, &p)) return p;
    // With General MIDI gone, the first instrument in the set is preferred; the default one serves
    // only when the set is empty.
    return set.GETCOUNT() ? set.GETAT(0) : R().pDefault;
}

// ---------------------------------------------------------------------------
// CTHEINSTRMAP

static BOOL MapIndex(int nPort, int nChannel)
{
    return nPort >= 0 && nPort < CTHEINSTRMAP::MAXPORTS && nChannel >= 0 && nChannel < 16;
}

CINSTRUMENT* CTHEINSTRMAP::GET(int nPort, int nChannel)
{
    TvInitInstruments();
    if (nChannel == -1) nChannel = 0;       // no channel of its own: the port's first
    if (!MapIndex(nPort, nChannel)) return NULL;
    return R().apMap[nPort][nChannel];
}

// Stores the pointer without taking ownership. NULL is a valid value and means no instrument;
// FALSE is returned only for a port or channel out of range.
BOOL CTHEINSTRMAP::SET(int nPort, int nChannel, CINSTRUMENT* p)
{
    TvInitInstruments();
    if (!MapIndex(nPort, nChannel)) return FALSE;
    R().apMap[nPort][nChannel] = p;
    return TRUE;
}

BOOL CTHEINSTRMAP::ISINSTRUMENTINUSE(const CINSTRUMENT* p)
{
    for (auto& row : R().apMap)
        for (CINSTRUMENT* q : row) if (q == p) return TRUE;
    return FALSE;
}

void CTHEINSTRMAP::FORGET(const CINSTRUMENT* p)
{
    // Called from the instrument's destructor, so it compares addresses only. The slots stay NULL
    // until someone fills them, as RestoreMapNames does.
    for (auto& row : R().apMap)
        for (CINSTRUMENT*& q : row) if (q == p) q = NULL;
}

void CTHEINSTRMAP::RESET()
{
    for (auto& row : R().apMap)
        for (int c = 0; c < 16; c++) row[c] = TvFallbackInstrument(c);
}

// ---------------------------------------------------------------------------
// CFINDBANKPATCH

BOOL CFINDBANKPATCH::FINDBANKPATCH(LONG t, const CSTREAM* pStream, const CTRACK* pTrack)
{
    if (!pTrack && pStream) pTrack = pStream->GETTRACK();
    if (!pTrack) { m_nBank = m_nPatch = -1; return FALSE; }
    LONG lFrom = 0;
    // The last answer is carried on when the same track is asked for the same or a later time.
    // After 480, a question for 960 looks at 481 to 960 only, while one for 240 starts over.
    // Events inserted or changed at or before m_lTime are not noticed until the search is
    // invalidated or starts over.
    if (m_pTrack == pTrack && m_lTime >= 0 && t >= m_lTime) {
        lFrom = m_lTime + 1;            // only what lies after the last answer
    } else {
        // Before the first patch event the track's own bank and patch apply. The patch time -1
        // lets an event at time 0 replace them.
        m_nBank = pTrack->m_nBank;
        m_nPatch = pTrack->m_nPatch;
        m_lPatchTime = -1;
    }
    for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
        const CSTREAM* p = pTrack->m_streams[i];
        for (int k = p->INDEXFORTIMEGE(lFrom); k < p->GETCOUNT(); k++) {
            const CEVENT& e = p->GETAT(k);
            // Events in a clip are in time order, so the rest of this clip is later still; the
            // other clips must be searched all the same.
            if (e.GETTIME() > t) break;
            // the latest patch wins; among equal times the later clip's
            if (e.GETKIND() == EVK_PATCH && e.GETTIME() >= m_lPatchTime) {
                m_nBank = e.GETBANK();
                m_nPatch = e.GETPATCH();
                m_lPatchTime = e.GETTIME();
            }
        }
    }
    m_pTrack = pTrack;
    m_lTime = t;
    // A negative patch means none is in force, neither from an event nor from the track.
    return m_nPatch >= 0;
}

void CFINDBANKPATCH::ONNEWPPQ(int nOld, int nNew)
{
    // every time of the song was rescaled: what was found no longer lines up
    (void)nOld; (void)nNew;
    INVALIDATE();
}
