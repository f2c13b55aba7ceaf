// The selection interface's base behaviour: its fixed answers, the map walks
// over From..Thru and the observers told at destruction.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "coretest.h"
#include "core/selection.h"
#include "tarvek.h"

namespace {

// Overrides nothing but what has no base body.
class CBareSelection : public CSelection {
public:
    // The range is only stored here. GetFrom and GetThru keep the base's answers until
    // CRangeSelection overrides them, which is why the first test expects 0 from both.
    explicit CBareSelection(CSEQ* pSeq, long lFrom = 0, long lThru = 0) : CSelection(pSeq), m_lFrom(lFrom), m_lThru(lThru) {}
    CSelection* Clone(CSEQ*) override { return NULL; }
    void SelectAll() override {}
    void SelectNone() override {}
    void SelectByTime(long, long) override {}
    BOOL MakeSnapshot(CShadowSeq**, CSelection**) override { return FALSE; }
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}
    long m_lFrom, m_lThru;
};

// The base map operations read From and Thru through the virtual slots.
class CRangeSelection : public CBareSelection {
public:
    using CBareSelection::CBareSelection;
    long GetFrom() override { return m_lFrom; }
    long GetThru() override { return m_lThru; }
};

TEST(SelectionBase, AnswersOfAClassThatOverridesOnlyThePureOperations)
{
    CSEQ* pSeq = MakeSong(1, 1, 3);
    CBareSelection sel(pSeq);
    CSTREAM* pClip = Clip(pSeq, 0, 0);
    // Starting at -1 shows whether a refused IsEventSelected writes to its outputs: lStart must
    // still be -1 afterwards.
    long lStart = -1, lEnd = -1;
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_EQ(SELKIND_OTHER, sel.GetKind());
    EXPECT_FALSE(sel.CanSelectByFilter());
    EXPECT_TRUE(sel.CanSelectByTime());
    EXPECT_FALSE(sel.HasTracks());
    EXPECT_FALSE(sel.HasClips());
    EXPECT_FALSE(sel.HasEvents());
    EXPECT_FALSE(sel.IsTrackSelected(0));
    EXPECT_FALSE(sel.IsClipSelected(pClip));
    EXPECT_FALSE(sel.IsEventSelected(pClip, 0, SELUNITS_TICKS, &lStart, &lEnd));
    EXPECT_EQ(-1, lStart);
    EXPECT_EQ(0, sel.GetFrom());
    EXPECT_EQ(0, sel.GetThru());
    EXPECT_EQ(0, sel.GetFromSample());
    EXPECT_EQ(0, sel.GetThruSample());
    EXPECT_TRUE(sel.ForEachTrack(NULL));        // visits nothing, so no visitor is needed
    EXPECT_TRUE(sel.ForEachClip(NULL));
    EXPECT_TRUE(sel.ForEachEvent(NULL));
    CSEQ* pOther = CSEQ::CREATE();
    sel.SetSeq(pOther);
    EXPECT_EQ(pOther, sel.GetSeq());
    CSEQ::DESTROY(pOther);
    CSEQ::DESTROY(pSeq);
}

// The three maps through one table: how to add an entry at a time, and the
// selection's operations on that map.
struct MapOps {
    // Used in the failure trace, and by the removal test to tell the marker map from the other
    // two.
    const char* pszName;
    void (*pfnAdd)(CSEQ*, LONG);
    int (*pfnCount)(CSEQ*);
    // Gives the time of the entry at an index. The tests compare times and not indexes, because an
    // entry at 0 shifts the indexes in some maps.
    LONG (*pfnTime)(CSEQ*, int);
    void (*pfnRemove)(CSEQ*, int);
    BOOL (*pfnHas)(CSelection*);
    BOOL (*pfnIsSelected)(CSelection*, int);
    // Each map has its own visitor interface, so the visit is passed as a function of the index
    // and each row wraps it in the FnVisitor it needs.
    BOOL (*pfnForEach)(CSelection*, std::function<int(int)>);
};

template <class I>
struct FnVisitor : I {
    std::function<int(int)> fn;
    int Visit(CSelection*, int i) override { return fn(i); }
};

// The order of the rows matters: the marker test further down picks the marker row as s_aMaps[2].
const MapOps s_aMaps[] = {
    { "tempo",
      [](CSEQ* s, LONG t) { s->m_pTempoMap->ADD(CTEMPO{ t, 12000 }); },
      [](CSEQ* s) { return s->m_pTempoMap->GETCOUNT(); },
      [](CSEQ* s, int i) { return s->m_pTempoMap->GETAT(i).m_lTime; },
      [](CSEQ* s, int i) { s->m_pTempoMap->REMOVEAT(i); },
      [](CSelection* p) { return p->HasTempos(); },
      [](CSelection* p, int i) { return p->IsTempoSelected(i); },
      [](CSelection* p, std::function<int(int)> fn) { FnVisitor<ITempoVisitor> v; v.fn = fn; return p->ForEachTempo(&v); } },
    { "meter",
      // one measure of 4/4 at 120 ticks a beat is 480 ticks: times are whole measures
      [](CSEQ* s, LONG t) { s->m_meterMap.ADD(CMETERKEY{ (short)(t / 480 + 1), 4, 2, 1, 0 }); },
      [](CSEQ* s) { return s->m_meterMap.GETCOUNT(); },
      [](CSEQ* s, int i) { return s->m_meterMap.GETAT(i).m_lTime; },
      [](CSEQ* s, int i) { s->m_meterMap.REMOVEAT(i); },
      [](CSelection* p) { return p->HasMeterKeys(); },
      [](CSelection* p, int i) { return p->IsMeterKeySelected(i); },
      [](CSelection* p, std::function<int(int)> fn) { FnVisitor<IMeterKeyVisitor> v; v.fn = fn; return p->ForEachMeterKey(&v); } },
    { "marker",
      [](CSEQ* s, LONG t) { CMARKER m; m.m_lTime = t; m.m_strName = "m"; s->m_markerMap.ADD(m); },
      [](CSEQ* s) { return s->m_markerMap.GETCOUNT(); },
      [](CSEQ* s, int i) { return s->m_markerMap.ELEMENTAT(i)->m_lTime; },
      [](CSEQ* s, int i) { s->m_markerMap.REMOVEAT(i); },
      [](CSelection* p) { return p->HasMarkers(); },
      [](CSelection* p, int i) { return p->IsMarkerSelected(i); },
      [](CSelection* p, std::function<int(int)> fn) { FnVisitor<IMarkerVisitor> v; v.fn = fn; return p->ForEachMarker(&v); } },
};

// A song whose map has entries at 960 x k for k = 1..5 (the meter map keeps its entry at 0).
CSEQ* MapSong(const MapOps& m)
{
    CSEQ* pSeq = CSEQ::CREATE();
    // Every time is a multiple of 480, which the meter row needs to turn it into a whole measure:
    // 960 becomes measure 3 and 4800 becomes measure 11. The caller destroys the song.
    for (int k = 1; k <= 5; k++) m.pfnAdd(pSeq, 960 * k);
    return pSeq;
}

// Lists the times of the entries a walk visits, in the order of the visits. The visitor always
// asks for the next entry, so the list ends only where the walk itself does.
std::vector<LONG> Visited(const MapOps& m, CSEQ* pSeq, CSelection* pSel)
{
    std::vector<LONG> v;
    m.pfnForEach(pSel, [&](int i) { v.push_back(m.pfnTime(pSeq, i)); return VISIT_NEXT; });
    return v;
}

TEST(SelectionBase, MapEntriesAtFromAndThruAreInsideOneTickBeyondAreNot)
{
    // Every case starts at 1 or later, which keeps the entry at time 0 of the tempo and meter maps
    // out of the expected lists. The three maps can then share one table.
    static const struct { long lFrom, lThru; std::vector<LONG> expect; } s_aCases[] = {
        { 1920, 2880, { 1920, 2880 } },     // exactly at both ends
        { 1921, 2879, {} },                 // a tick inside both: nothing between
        { 1919, 2881, { 1920, 2880 } },
        { 1, 959, {} },
        { 4800, 0x7FFFFFFF, { 4800 } },
        { 4801, 9999, {} },
    };
    for (const MapOps& m : s_aMaps) {
        for (const auto& c : s_aCases) {
            SCOPED_TRACE(std::string(m.pszName) + " " + std::to_string(c.lFrom) + ".." + std::to_string(c.lThru));
            CSEQ* pSeq = MapSong(m);
            CRangeSelection sel(pSeq, c.lFrom, c.lThru);
            EXPECT_EQ(c.expect, Visited(m, pSeq, &sel));
            // The Has question and the walk must agree: it is true exactly when the walk finds an
            // entry.
            EXPECT_EQ(!c.expect.empty(), m.pfnHas(&sel));
            // Asks about every entry in the map, the one at 0 included, so those outside the range
            // are checked as well as those inside.
            for (int i = 0; i < m.pfnCount(pSeq); i++) {
                LONG t = m.pfnTime(pSeq, i);
                EXPECT_EQ(t >= c.lFrom && t <= c.lThru, m.pfnIsSelected(&sel, i)) << t;
            }
            CSEQ::DESTROY(pSeq);
        }
    }
}

TEST(SelectionBase, VisitorRemovingEachEntryClearsTheRangeOnly)
{
    for (const MapOps& m : s_aMaps) {
        SCOPED_TRACE(m.pszName);
        CSEQ* pSeq = MapSong(m);
        // The range covers 1920, 2880 and 3840, with both ends lying on an entry. That gives three
        // visits and leaves 960 and 4800.
        CRangeSelection sel(pSeq, 1920, 3840);
        int nVisits = 0;
        // VISIT_REMOVED tells the walk that the current index now holds the following entry. If it
        // stepped on after a removal, taking out 1920 would slide 2880 into its place and 2880
        // would be passed over.
        EXPECT_TRUE(m.pfnForEach(&sel, [&](int i) { nVisits++; m.pfnRemove(pSeq, i); return VISIT_REMOVED; }));
        EXPECT_EQ(3, nVisits);
        std::vector<LONG> left;
        for (int i = 0; i < m.pfnCount(pSeq); i++) left.push_back(m.pfnTime(pSeq, i));
        std::vector<LONG> expect = { 960, 4800 };
        if (std::string(m.pszName) != "marker") expect.insert(expect.begin(), 0);  // entry 0 stays
        EXPECT_EQ(expect, left);
        CSEQ::DESTROY(pSeq);
    }
}

TEST(SelectionBase, VisitorAnswering2StopsTheWalkWithZero)
{
    for (const MapOps& m : s_aMaps) {
        SCOPED_TRACE(m.pszName);
        CSEQ* pSeq = MapSong(m);
        // The range takes in the whole map, at least five entries, so a walk that ends after two
        // visits was ended by the visitor and not by running out of entries.
        CRangeSelection sel(pSeq, 0, 0x7FFFFFFF);
        int nVisits = 0;
        EXPECT_FALSE(m.pfnForEach(&sel, [&](int) { return ++nVisits == 2 ? VISIT_STOP : VISIT_NEXT; }));
        EXPECT_EQ(2, nVisits);
        CSEQ::DESTROY(pSeq);
    }
}

// Regression: markers all after From, and several markers at From itself.
TEST(SelectionBase, MarkersAfterFromAndSharingFromAreAllSelected)
{
    CSEQ* pSeq = CSEQ::CREATE();
    for (LONG t : { 500, 500, 500, 700 }) s_aMaps[2].pfnAdd(pSeq, t);
    CRangeSelection before(pSeq, 100, 600);     // nothing at or before From
    // Thru is 600, so the marker at 700 stays out while all three at 500 are found.
    EXPECT_EQ((std::vector<LONG>{ 500, 500, 500 }), Visited(s_aMaps[2], pSeq, &before));
    EXPECT_TRUE(before.HasMarkers());
    // From now falls on three markers with the same time. A search that settled on any but the
    // first of them would lose the ones before it.
    CRangeSelection at(pSeq, 500, 700);
    EXPECT_EQ((std::vector<LONG>{ 500, 500, 500, 700 }), Visited(s_aMaps[2], pSeq, &at));
    CSEQ::DESTROY(pSeq);
}

TEST(SelectionBase, MapOperationsOfASelectionWithoutSongFindNothing)
{
    // Without a song there is no map to look in, so each question answers no. The walk still
    // answers TRUE, because nothing stopped it, and it never touches the NULL visitor.
    CRangeSelection sel(NULL, 0, 1000);
    EXPECT_FALSE(sel.HasTempos());
    EXPECT_FALSE(sel.HasMarkers());
    EXPECT_FALSE(sel.IsMeterKeySelected(0));
    EXPECT_TRUE(sel.ForEachTempo(NULL));
}

// ---------------------------------------------------------------------------
// Observers

struct CRecordingObserver : ISelectionObserver {
    std::vector<CSelection*> told;
    // Both start as TRUE, so a FALSE found afterwards can only have come from the calls made
    // inside the callback.
    BOOL bAddAnswer = TRUE, bRemoveAnswer = TRUE;
    // When set, the callback tries to add this observer to the selection that is being destroyed.
    ISelectionObserver* pAddFromInside = nullptr;
    void OnSelectionDestroyed(CSelection* pSel) override
    {
        // Recorded before the attempts to change the list, so told counts every call, whatever
        // those attempts answer.
        told.push_back(pSel);
        if (pAddFromInside) bAddAnswer = pSel->AddObserver(pAddFromInside);
        // Tried on every call: an observer taking itself out while the list is being walked is the
        // change that could make the walk skip the one after it.
        bRemoveAnswer = pSel->RemoveObserver(this);
    }
};

TEST(SelectionObservers, DestructionTellsEachObserverOnceAndRefusesChangesMeanwhile)
{
    CRecordingObserver a, b, late;
    // Only a tries to add late. If the list accepted it during the walk, late would be told too,
    // and the last check would fail.
    a.pAddFromInside = &late;
    // The observer list needs no song, so NULL is enough here.
    CBareSelection* pSel = new CBareSelection(NULL);
    EXPECT_TRUE(pSel->AddObserver(&a));
    EXPECT_TRUE(pSel->AddObserver(&b));
    EXPECT_TRUE(pSel->AddObserver(&b));         // already there: still in, once
    delete pSel;
    EXPECT_EQ(1u, a.told.size());
    EXPECT_EQ(1u, b.told.size());
    EXPECT_EQ((CSelection*)pSel, a.told[0]);
    EXPECT_FALSE(a.bAddAnswer);
    EXPECT_FALSE(a.bRemoveAnswer);
    EXPECT_TRUE(late.told.empty());
}

TEST(SelectionObservers, RemovedObserverIsNotTold)
{
    CRecordingObserver a;
    CBareSelection* pSel = new CBareSelection(NULL);
    EXPECT_TRUE(pSel->AddObserver(&a));
    EXPECT_TRUE(pSel->RemoveObserver(&a));
    // The second removal answers FALSE because the observer is no longer in the list.
    EXPECT_FALSE(pSel->RemoveObserver(&a));
    delete pSel;
    EXPECT_TRUE(a.told.empty());
}

} // namespace
