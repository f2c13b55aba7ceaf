/*
 * Keeps selected events as half-open index ranges, one set per clip, and holds them right while
 * the clips change. The per-clip class listens to its clip through two sinks, whose callbacks
 * shift or swap indices. The wider class owns an array of such objects, adds a sink of its own to
 * each clip, and mostly forwards calls and merges the answers. Its From..Thru span in ticks may be
 * wider than the selected events. Snapshot, replace and exchange calls carry selections between
 * clips and their clones in a shadow. Visitors may remove what they visit, so walks reread their
 * state after a visit.
 */
#include "core/eventselection.h"
#include <new>
#include "core/filter/eventfilter.h"
#include "core/shadow.h"

// Folds an event kind into a mask bit. In the first span 16 neighbouring values share a bit:
// EVK_NOTE to EVK_NOTE + 15 give 1, the next 16 give 2. In the second span each value has its own
// bit, 0x80 shifted by the kind itself, so a kind of 4 there gives 0x0800. The 0 for other kinds
// matches no mask.
int EventKindBit(int nKind)
{
    if (nKind >= EVK_NOTE && nKind <= EVK_SYSX)
        return 1 << ((nKind - EVK_NOTE) >> 4);
    if (nKind >= EVK_TEXT && nKind <= EVK_CHORD)
        return 0x80 << nKind;
    return 0;
}

// lThru is the first value past a range, so starting at or below nValue is not enough. With ranges
// 2..5 and 8..9, value 4 gives 0, while 5 fails the test 5 < 5 and gives -1.
int RangeSetFindIndex(LONG nValue, const CRANGESET& ranges)
{
    int i = ranges.INDEXWITHFROMLE(nValue);
    return i >= 0 && nValue < ranges.GETAT(i).lThru ? i : -1;
}

// ---------------------------------------------------------------------------
// One clip

CStreamEventSelection::CStreamEventSelection(CSTREAM* pClip, int nKindMask, IEventPredicate* pPredicate)
    : CSelection(pClip ? pClip->GETSEQ() : NULL), m_pClip(NULL), m_pRanges(new (std::nothrow) CRANGESET(16)),
      m_nKindMask((WORD)nKindMask), m_pPredicate(pPredicate)
{
    // Without a range set the clip is not attached and IsAdvised stays FALSE. A caller that passed
    // a clip can therefore test IsAdvised alone before it touches the ranges.
    if (m_pRanges)
        Attach(pClip);
}

CStreamEventSelection::~CStreamEventSelection()
{
    // The sinks go before the ranges: a notification that came in between would work on deleted
    // memory.
    Detach();
    delete m_pRanges;
}

// m_pClip is set last, so a non-NULL m_pClip means that both advices are in place and Detach has
// exactly two to withdraw. It must be NULL on entry, or the old clip would keep its sinks.
BOOL CStreamEventSelection::Attach(CSTREAM* pClip)
{
    if (!pClip || !pClip->ADVISE(this))
        return FALSE;
    if (!pClip->ADVISEEVENTS(this)) {
        pClip->UNADVISE(this);
        return FALSE;
    }
    m_pClip = pClip;
    return TRUE;
}

// A second call finds m_pClip NULL and does nothing, so the destructor can run it after any
// earlier withdrawal. The ranges are left as they are; ReplaceClip relies on that to carry them to
// the clone.
void CStreamEventSelection::Detach()
{
    if (!m_pClip)
        return;
    m_pClip->UNADVISE(this);
    m_pClip->UNADVISEEVENTS(this);
    m_pClip = NULL;
}

BOOL CStreamEventSelection::CopyRanges(const CRANGESET* pRanges)
{
    if (!pRanges) {
        m_pRanges->REMOVEALL();
        return TRUE;
    }
    return m_pRanges->COPY(*pRanges);
}

// Works on the one-event range nIndex..nIndex + 1. The index is checked, the kind is not:
// IsSelectable has no say here, unlike in SelectAll and SelectByTime.
BOOL CStreamEventSelection::SelectEvent(int nIndex, BOOL bSelect)
{
    if (!m_pClip || nIndex < 0 || nIndex >= m_pClip->GETCOUNT())
        return FALSE;
    return bSelect ? m_pRanges->INCLUDE(nIndex, nIndex + 1) : m_pRanges->EXCLUDE(nIndex, nIndex + 1);
}

// A predicate replaces the mask entirely; the two are not combined.
BOOL CStreamEventSelection::IsSelectable(const CEVENT& e) const
{
    if (m_pPredicate)
        return m_pPredicate->IsEventInSet(e);
    return (m_nKindMask & EventKindBit(e.GETKIND())) != 0;
}

// Half-open ranges need no + 1: 2..5 and 8..9 count as 3 + 1 = 4 events.
int CStreamEventSelection::GetSelectedCount() const
{
    int n = 0;
    for (int i = 0; i < m_pRanges->GETCOUNT(); i++)
        n += m_pRanges->GETAT(i).lThru - m_pRanges->GETAT(i).lFrom;
    return n;
}

// Times convert on the map of the song the clip is in now (song or shadow).
CSEQ* CStreamEventSelection::TimeSeq() const
{
    // m_pSeq serves only when the clip is gone or belongs to no song.
    CSEQ* pSeq = m_pClip ? m_pClip->GETSEQ() : NULL;
    return pSeq ? pSeq : m_pSeq;
}

LONG CStreamEventSelection::EventStartSample(const CEVENT& e) const
{
    return SelEventStartSample(TimeSeq(), e);
}

// Only an audio event counts with its length. Any other event ends where it starts, so a long note
// does not push GetThruSample out to its release.
LONG CStreamEventSelection::EventEndSample(const CEVENT& e) const
{
    if (e.GETKIND() == EVK_AUDIO)
        return SelEventStartSample(TimeSeq(), e) + e.GETSAMPLEDURATION(TimeSeq());
    return SelTickToSample(TimeSeq(), e.GETTIME());
}

// The song passed in is ignored: the copy listens to the same clip as this object.
CSelection* CStreamEventSelection::Clone(CSEQ*)
{
    CStreamEventSelection* p = new (std::nothrow) CStreamEventSelection(m_pClip, m_nKindMask, m_pPredicate);
    if (!p)
        return NULL;
    // A selection without a clip may be cloned, so a missing advice counts as failure only when
    // there was a clip to attach. The range set is tested before CopyRanges uses it.
    if ((m_pClip && !p->IsAdvised()) || !p->m_pRanges || !p->CopyRanges(m_pRanges)) {
        delete p;
        return NULL;
    }
    return p;
}

// Reads the first event of the first range, which is the earliest one because the clip's events
// are in time order. Returns 0 when nothing is selected, so callers who must tell that from tick 0
// ask IsEmpty first.
long CStreamEventSelection::GetFrom()
{
    if (!m_pClip || m_pRanges->ISEMPTY())
        return 0;
    return m_pClip->GETAT(m_pRanges->GETAT(0).lFrom).GETTIME();
}

long CStreamEventSelection::GetThru()
{
    if (!m_pClip || m_pRanges->ISEMPTY())
        return 0;
    // lThru lies one past the last selected event, hence the - 1. The result is the start tick of
    // that event, not its end.
    return m_pClip->GETAT(m_pRanges->GETAT(m_pRanges->GETCOUNT() - 1).lThru - 1).GETTIME();
}

long CStreamEventSelection::GetFromSample()
{
    if (!m_pClip || m_pRanges->ISEMPTY())
        return 0;
    return EventStartSample(m_pClip->GETAT(m_pRanges->GETAT(0).lFrom));
}

long CStreamEventSelection::GetThruSample()
{
    if (!m_pClip || m_pRanges->ISEMPTY())
        return 0;
    // The last event need not end last, so all selected ones are compared. An audio event from
    // sample 1000 with 5000 samples ends at 6000, beyond a later note at 3000. The test against n
    // keeps the walk inside the clip.
    LONG lMax = 0;
    int n = m_pClip->GETCOUNT();
    for (int r = 0; r < m_pRanges->GETCOUNT(); r++) {
        RANGE rg = m_pRanges->GETAT(r);
        for (LONG i = rg.lFrom; i < rg.lThru && i < n; i++) {
            LONG s = EventEndSample(m_pClip->GETAT(i));
            if (s > lMax) lMax = s;
        }
    }
    return lMax;
}

// Selectable events go in as runs, so a clip of all-selectable events is one range.
void CStreamEventSelection::SelectAll()
{
    if (!m_pClip)
        return;
    int n = m_pClip->GETCOUNT();
    // With no predicate and a full mask no event needs a look, so the whole clip goes in at once.
    if (!m_pPredicate && (m_nKindMask & EVMASK_ALL) == EVMASK_ALL) {
        m_pRanges->INCLUDE(0, n);
        return;
    }
    // Collects neighbouring selectable events before calling INCLUDE. If events 0, 1 and 3 of five
    // qualify, it adds 0..2 and 3..4. Ranges selected before stay, since nothing is cleared here.
    for (int i = 0; i < n;) {
        if (!IsSelectable(m_pClip->GETAT(i))) {
            i++;
            continue;
        }
        int j = i + 1;
        while (j < n && IsSelectable(m_pClip->GETAT(j)))
            j++;
        m_pRanges->INCLUDE(i, j);
        i = j;
    }
}

void CStreamEventSelection::SelectNone()
{
    m_pRanges->REMOVEALL();
}

void CStreamEventSelection::DropFailingFilter()
{
    if (!m_pClip)
        return;
    // Runs from the end because EXCLUDE can split or remove range r, which renumbers only the
    // ranges after it. The copy in rg keeps the inner loop steady: when event 3 of 2..6 fails, the
    // set becomes 2..3 and 4..6, and the loop goes on with event 2.
    for (int r = m_pRanges->GETCOUNT() - 1; r >= 0; r--) {
        RANGE rg = m_pRanges->GETAT(r);
        for (LONG i = rg.lThru - 1; i >= rg.lFrom; i--)
            if (!EventPassesFilter(FILTER_SELECTSOME, &m_pClip->GETAT(i)))
                m_pRanges->EXCLUDE(i, i + 1);
    }
}

// The filter narrows the present selection and adds nothing; a cancelled dialog leaves it alone.
void CStreamEventSelection::SelectByFilter()
{
    if (EventFilterDialog(GetActiveWindow(), FILTER_SELECTSOME))
        DropFailingFilter();
}

// Replaces the selection rather than adding to it. Both ends count and only start times matter:
// 0..480 takes an event starting at 480 but not a note that began before 0 and still sounds.
void CStreamEventSelection::SelectByTime(long lFrom, long lThru)
{
    m_pRanges->REMOVEALL();
    if (!m_pClip)
        return;
    int n = m_pClip->GETCOUNT();
    for (int i = m_pClip->INDEXFORTIMEGE(lFrom); i < n && m_pClip->GETAT(i).GETTIME() <= lThru;) {
        if (!IsSelectable(m_pClip->GETAT(i))) {
            i++;
            continue;
        }
        int j = i + 1;
        while (j < n && m_pClip->GETAT(j).GETTIME() <= lThru && IsSelectable(m_pClip->GETAT(j)))
            j++;
        m_pRanges->INCLUDE(i, j);
        i = j;
    }
}

// The old song's clip may be destroyed at any time now: no sink may stay behind on it.
void CStreamEventSelection::SetSeq(CSEQ* pSeq)
{
    Detach();
    m_pSeq = pSeq;
}

// Compares track numbers, not pointers, so a clone in a shadow track with the same number matches
// too. It does not ask whether events are selected; CEventSelection tests IsEmpty beside it.
BOOL CStreamEventSelection::IsTrackSelected(int nTrack)
{
    return m_pClip && m_pClip->GETTRACK() && m_pClip->GETTRACK()->m_nNumber == nTrack;
}

BOOL CStreamEventSelection::ForEachTrack(ITrackVisitor* pVisitor)
{
    // FALSE is kept for a visitor that stopped the walk, so having nothing to visit still counts
    // as a finished walk.
    if (!m_pClip || !m_pClip->GETTRACK())
        return TRUE;
    return pVisitor->Visit(this, m_pClip->GETTRACK()) != VISIT_STOP;
}

BOOL CStreamEventSelection::ForEachClip(IClipVisitor* pVisitor)
{
    if (!m_pClip)
        return TRUE;
    return pVisitor->Visit(this, m_pClip) != VISIT_STOP;
}

// Answers for this object's own clip only, so an equal index in a clone is not selected. Either
// output pointer may be NULL. With a unit other than ticks or samples the answer is still given
// but the outputs stay untouched.
BOOL CStreamEventSelection::IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd)
{
    if (!pClip || pClip != m_pClip || nIndex < 0 || nIndex >= pClip->GETCOUNT()
        || RangeSetFindIndex(nIndex, *m_pRanges) < 0)
        return FALSE;
    const CEVENT& e = pClip->GETAT(nIndex);
    CSEQ* pSeq = TimeSeq();
    if (nUnits == SELUNITS_TICKS) {
        if (plStart) *plStart = e.GETTIME();
        if (plEnd) *plEnd = e.GETTIME() + e.GETTICKDURATION(pSeq);
    } else if (nUnits == SELUNITS_SAMPLES) {
        LONG s = e.GETSAMPLETIME(pSeq);
        if (plStart) *plStart = s;
        if (plEnd) *plEnd = s + e.GETSAMPLEDURATION(pSeq);
    }
    return TRUE;
}

// After answer 1 the ranges are read anew: the removal has slid them down.
BOOL CStreamEventSelection::ForEachEvent(IEventVisitor* pVisitor)
{
    int r = 0;
    LONG i = m_pRanges->ISEMPTY() ? 0 : m_pRanges->GETAT(0).lFrom;
    // The clip is tested on each pass because a visitor may destroy it, which makes m_pClip NULL
    // through the sink.
    while (m_pClip && r < m_pRanges->GETCOUNT()) {
        RANGE rg = m_pRanges->GETAT(r);
        if (i < rg.lFrom)
            i = rg.lFrom;
        if (i >= rg.lThru || i >= m_pClip->GETCOUNT()) {
            r++;
            continue;
        }
        int a = pVisitor->Visit(this, m_pClip, (int)i);
        if (a == VISIT_STOP)
            return FALSE;
        // With 2..5 selected, removing event 2 leaves 2..4 and moves the old event 3 to index 2.
        // Staying on i visits it next; stepping on would skip it.
        if (a != VISIT_REMOVED)
            i++;
    }
    return TRUE;
}

// Builds a working copy: a shadow song, a clone of the clip in it, and a selection on that clone
// with the same ranges. Indices carry over because the clone has the events in the same order. The
// outputs are written only on success; on failure the working selection goes before the shadow
// that holds its clip.
BOOL CStreamEventSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    if (!m_pClip)
        return FALSE;
    CShadowSeq* pShadow = CreateShadowSeq(m_pClip->GETSEQ());
    if (!pShadow)
        return FALSE;
    CSTREAM* pClone = NULL;
    CStreamEventSelection* pWork = NULL;
    if (ShadowCloneStream(pShadow, m_pClip, &pClone) && pClone) {
        pWork = new (std::nothrow) CStreamEventSelection(pClone, m_nKindMask, m_pPredicate);
        if (pWork && (!pWork->IsAdvised() || !pWork->CopyRanges(m_pRanges))) {
            delete pWork;
            pWork = NULL;
        }
    }
    if (!pWork) {
        DestroyShadowSeq(pShadow);
        return FALSE;
    }
    *ppShadow = pShadow;
    *ppWork = pWork;
    return TRUE;
}

// Moves the sinks from the old clip to the clone and keeps the ranges, since they index the same
// events there. A call about some other clip is ignored.
void CStreamEventSelection::ReplaceClip(CSTREAM* pOld, CSTREAM* pClone)
{
    if (!pOld || pOld != m_pClip || !pClone)
        return;
    Detach();
    if (Attach(pClone))
        m_pSeq = pClone->GETSEQ();
    else
        m_pRanges->REMOVEALL();         // no sinks, no following: hold nothing rather than stale indices
}

void CStreamEventSelection::ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone)
{
    CStreamEventSelection* pO = dynamic_cast<CStreamEventSelection*>(pOther);
    if (!pO || !pClip || (m_pClip != pClip && pO->m_pClip != pClip))
        return;
    // Swapping the pointers needs no memory, so this step cannot fail halfway.
    CRANGESET* p = m_pRanges;
    m_pRanges = pO->m_pRanges;
    pO->m_pRanges = p;
    // When the clone has taken the clip's place, or both sides listen to one clip, the trade of
    // ranges is all that is needed.
    if (pClone || m_pClip == pO->m_pClip)
        return;
    // the clips trade places too; each side's sinks go with its clip
    CSTREAM* pMine = m_pClip;
    CSTREAM* pTheirs = pO->m_pClip;
    Detach();
    pO->Detach();
    // The ranges received above index the other side's clip, so that clip has to come along with
    // them. If the other side had no clip, Attach fails on NULL and the ranges are emptied.
    if (!Attach(pTheirs)) m_pRanges->REMOVEALL();
    if (!pO->Attach(pMine)) pO->m_pRanges->REMOVEALL();
}

// The clip goes with every index; the engine lets a sink withdraw inside the call.
void CStreamEventSelection::ONSTREAMDESTROYED(CSTREAM* pStream)
{
    // CEventSelection may call this directly before the clip's own notification arrives. The
    // second call finds m_pClip NULL and returns here.
    if (pStream != m_pClip)
        return;
    m_pRanges->REMOVEALL();
    Detach();
}

void CStreamEventSelection::ONEVENTSINSERTED(CSTREAM* pStream, int i, int n)
{
    if (pStream == m_pClip)
        m_pRanges->SLIDEINS(i, n);
}

void CStreamEventSelection::ONEVENTSREMOVED(CSTREAM* pStream, int i, int n)
{
    if (pStream == m_pClip)
        m_pRanges->SLIDEDEL(i, n);
}

void CStreamEventSelection::ONEVENTSEXCHANGED(CSTREAM* pStream, int a, int b)
{
    if (pStream != m_pClip)
        return;
    // Selection belongs to the event, not to its place. If 3 is selected and 7 is not, the swap
    // leaves 7 selected and 3 not; when both or neither are selected the set stays the same.
    BOOL bA = m_pRanges->CONTAINS(a), bB = m_pRanges->CONTAINS(b);
    if (bA == bB)
        return;
    int nFrom = bA ? a : b, nTo = bA ? b : a;
    m_pRanges->EXCLUDE(nFrom, nFrom + 1);
    m_pRanges->INCLUDE(nTo, nTo + 1);
}

// ---------------------------------------------------------------------------
// The clips of a scope

CEventSelection::CEventSelection(CSEQ* pSeq, CINTTOTRACKPTRDICT* pTracks, int nKindMask, IEventPredicate* pPredicate)
    : CSelection(pSeq), m_pScope(pTracks), m_bOwnScope(0), m_nKindMask((WORD)nKindMask),
      m_pPredicate(pPredicate), m_streams(16), m_lFrom(0), m_lThru(0)
{
}

CEventSelection::CEventSelection(CSEQ* pSeq, CTRACK* pTrack, int nKindMask, IEventPredicate* pPredicate)
    : CSelection(pSeq), m_pScope(new (std::nothrow) CINTTOTRACKPTRDICT(16)), m_bOwnScope(1),
      m_nKindMask((WORD)nKindMask), m_pPredicate(pPredicate), m_streams(16), m_lFrom(0), m_lThru(0)
{
    // A NULL track leaves the scope empty. If the scope could not be allocated, m_pScope stays
    // NULL, which the methods using it test for.
    if (m_pScope && pTrack)
        m_pScope->ADD(pTrack->m_nNumber, pTrack);
}

CEventSelection::~CEventSelection()
{
    // Goes through DeleteStreamAt so that this object's own sink leaves each clip as well; the
    // per-clip destructor withdraws only its own two.
    while (m_streams.GetCount())
        DeleteStreamAt(m_streams.GetCount() - 1);
    if (m_bOwnScope)
        delete m_pScope;
}

void CEventSelection::DeleteStreamAt(int i)
{
    CStreamEventSelection* p = GetStream(i);
    m_streams.RemoveAt(i);
    if (p && p->GetClip())
        p->GetClip()->UNADVISE(static_cast<ISTREAMADVISESINK*>(this));
    delete p;
}

// Looks up the track number, so a clip in a shadow track counts as in scope when its number does.
BOOL CEventSelection::InScope(CSTREAM* pClip) const
{
    return pClip && pClip->GETTRACK() && m_pScope && m_pScope->LOOKUP(pClip->GETTRACK()->m_nNumber, NULL);
}

int CEventSelection::FindStream(CSTREAM* pClip) const
{
    // A NULL clip is never found, even while entries whose clip is gone are still in the array.
    for (int i = 0; pClip && i < m_streams.GetCount(); i++)
        if (GetStream(i)->GetClip() == pClip)
            return i;
    return -1;
}

BOOL CEventSelection::AddStream(CSTREAM* pClip, const CRANGESET* pRanges)
{
    // ADVISE comes last, so a clip already held gets no second advice from this object.
    if (!pClip || FindStream(pClip) >= 0 || !pClip->ADVISE(static_cast<ISTREAMADVISESINK*>(this)))
        return FALSE;
    CStreamEventSelection* p = new (std::nothrow) CStreamEventSelection(pClip, m_nKindMask, m_pPredicate);
    // IsAdvised is asked before CopyRanges because it also proves that the range set exists. On
    // success the entry sits at the end of the array, where SelectEventRange and ExchangeClip pick
    // it up by count - 1.
    if (!p || !p->IsAdvised() || !p->CopyRanges(pRanges) || m_streams.Add(p) < 0) {
        delete p;
        pClip->UNADVISE(static_cast<ISTREAMADVISESINK*>(this));
        return FALSE;
    }
    return TRUE;
}

BOOL CEventSelection::RemoveStream(CSTREAM* pClip)
{
    int i = FindStream(pClip);
    if (i < 0)
        return FALSE;
    DeleteStreamAt(i);
    return TRUE;
}

// Gives every clip of the scope's tracks an entry; new ones start empty, old ones keep their
// ranges. One refused clip makes the result FALSE but does not stop the others.
BOOL CEventSelection::EnsureStreams()
{
    BOOL bOk = TRUE;
    for (int t = 0; m_pScope && t < m_pScope->GETCOUNT(); t++) {
        CTRACK* pTrack = (*m_pScope)[t];
        for (int c = 0; pTrack && c < pTrack->m_streams.GETCOUNT(); c++)
            if (FindStream(pTrack->m_streams[c]) < 0 && !AddStream(pTrack->m_streams[c], NULL))
                bOk = FALSE;
    }
    return bOk;
}

void CEventSelection::RecalcRange()
{
    BOOL bAny = FALSE;
    for (int i = 0; i < m_streams.GetCount(); i++) {
        CStreamEventSelection* p = GetStream(i);
        if (p->IsEmpty())
            continue;
        long lFrom = p->GetFrom(), lThru = p->GetThru();
        // The first non-empty clip overwrites the old span, which would otherwise live on in the
        // comparison. Clips at 480..960 and 240..720 give 240..960.
        if (!bAny || lFrom < m_lFrom) m_lFrom = lFrom;
        if (!bAny || lThru > m_lThru) m_lThru = lThru;
        bAny = TRUE;
    }
    if (!bAny)
        m_lFrom = m_lThru = m_pSeq ? m_pSeq->m_lNow : 0;
}

BOOL CEventSelection::SelectEventRange(CSTREAM* pClip, int nIndex)
{
    // The index is checked before AddStream, so a bad one leaves no empty entry behind.
    if (!pClip || nIndex < 0 || nIndex >= pClip->GETCOUNT())
        return FALSE;
    int i = FindStream(pClip);
    if (i < 0) {
        if (!AddStream(pClip, NULL))
            return FALSE;
        i = m_streams.GetCount() - 1;
    }
    if (!GetStream(i)->SelectEvent(nIndex, TRUE))
        return FALSE;
    RecalcRange();
    return TRUE;
}

BOOL CEventSelection::DeselectEventRange(CSTREAM* pClip, int nIndex)
{
    int i = FindStream(pClip);
    if (i < 0 || !GetStream(i)->SelectEvent(nIndex, FALSE))
        return FALSE;
    RecalcRange();
    return TRUE;
}

CEventSelection* CEventSelection::NewLike(CSEQ* pSeq)
{
    // The scope is shared, not copied, and the new object does not own it, so the scope has to
    // live as long as the result.
    return new (std::nothrow) CEventSelection(pSeq, m_pScope, m_nKindMask, m_pPredicate);
}

CSelection* CEventSelection::Clone(CSEQ* pSeq)
{
    CEventSelection* p = NewLike(pSeq);
    if (!p)
        return NULL;
    for (int i = 0; i < m_streams.GetCount(); i++) {
        CStreamEventSelection* ps = GetStream(i);
        // Empty entries are not copied; EnsureStreams can add them later. One clip that cannot be
        // added fails the whole clone.
        if (!ps->IsEmpty() && !p->AddStream(ps->GetClip(), &ps->GetRanges())) {
            delete p;
            return NULL;
        }
    }
    p->m_lFrom = m_lFrom;
    p->m_lThru = m_lThru;
    return p;
}

BOOL CEventSelection::IsEmpty()
{
    for (int i = 0; i < m_streams.GetCount(); i++)
        if (!GetStream(i)->IsEmpty())
            return FALSE;
    return TRUE;
}

// The stored span can only be widened here. If m_lFrom is 480 and a selected event has since moved
// to 240, the answer is 240; if the events start later, it stays 480.
long CEventSelection::GetFrom()
{
    long l = m_lFrom;
    for (int i = 0; i < m_streams.GetCount(); i++)
        if (!GetStream(i)->IsEmpty() && GetStream(i)->GetFrom() < l)
            l = GetStream(i)->GetFrom();
    return l;
}

long CEventSelection::GetThru()
{
    long l = m_lThru;
    for (int i = 0; i < m_streams.GetCount(); i++)
        if (!GetStream(i)->IsEmpty() && GetStream(i)->GetThru() > l)
            l = GetStream(i)->GetThru();
    return l;
}

long CEventSelection::GetFromSample()
{
    long l = SelTickToSample(m_pSeq, m_lFrom);
    for (int i = 0; i < m_streams.GetCount(); i++) {
        long s = GetStream(i)->GetFromSample();
        if (s < l) l = s;
    }
    return l;
}

long CEventSelection::GetThruSample()
{
    long l = SelTickToSample(m_pSeq, m_lThru);
    // A selected audio event can ring on past m_lThru and then sets the end. The 0 from an empty
    // clip cannot lower the result.
    for (int i = 0; i < m_streams.GetCount(); i++) {
        long s = GetStream(i)->GetThruSample();
        if (s > l) l = s;
    }
    return l;
}

void CEventSelection::SelectAll()
{
    EnsureStreams();
    for (int i = 0; i < m_streams.GetCount(); i++)
        GetStream(i)->SelectAll();
    // The span becomes the whole song, not the bounds of the events that were selectable.
    m_lFrom = 0;
    m_lThru = m_pSeq ? m_pSeq->GETENDTIME() : 0;
}

void CEventSelection::SelectNone()
{
    // The entries stay in the array with their sinks, merely empty.
    for (int i = 0; i < m_streams.GetCount(); i++)
        GetStream(i)->SelectNone();
    m_lFrom = m_lThru = m_pSeq ? m_pSeq->m_lNow : 0;
}

void CEventSelection::SelectByFilter()
{
    if (!EventFilterDialog(GetActiveWindow(), FILTER_SELECTSOME))
        return;
    // Asks once and then filters each clip directly; the per-clip SelectByFilter would open the
    // dialog again for every clip. The span is not narrowed.
    for (int i = 0; i < m_streams.GetCount(); i++)
        GetStream(i)->DropFailingFilter();
}

// A range that ends before it starts selects nothing and changes nothing.
void CEventSelection::SelectByTime(long lFrom, long lThru)
{
    if (lFrom > lThru)
        return;
    EnsureStreams();
    for (int i = 0; i < m_streams.GetCount(); i++)
        GetStream(i)->SelectByTime(lFrom, lThru);
    // Stores the span as asked for: 480..1920 stays so even if the events found lie in 600..900.
    m_lFrom = lFrom;
    m_lThru = lThru;
}

// What belongs to another song goes now, with its advice: that song may be destroyed at any time.
void CEventSelection::SetSeq(CSEQ* pSeq)
{
    // Counts down so that a removal does not renumber the entries still to be checked.
    for (int i = m_streams.GetCount() - 1; i >= 0; i--) {
        CSTREAM* pClip = GetStream(i)->GetClip();
        if (!pClip || pClip->GETSEQ() != pSeq)
            DeleteStreamAt(i);
    }
    m_pSeq = pSeq;
    if (IsEmpty())
        m_lFrom = m_lThru = pSeq ? pSeq->m_lNow : 0;
}

// Only the stored span is in ticks; the per-clip ranges are indices and need no change. Going from
// 480 to 960 turns tick 720 into 720 * 960 / 480 = 1440.
void CEventSelection::Rescale(int nOldPPQ, int nNewPPQ)
{
    if (nOldPPQ <= 0 || nNewPPQ <= 0)
        return;
    m_lFrom = MULDIV32(m_lFrom, nNewPPQ, nOldPPQ);
    m_lThru = MULDIV32(m_lThru, nNewPPQ, nOldPPQ);
}

BOOL CEventSelection::IsTrackSelected(int nTrack)
{
    if (!m_pScope || !m_pScope->LOOKUP(nTrack, NULL))
        return FALSE;
    for (int i = 0; i < m_streams.GetCount(); i++)
        if (!GetStream(i)->IsEmpty() && GetStream(i)->IsTrackSelected(nTrack))
            return TRUE;
    return FALSE;
}

// Each track once, in scope order; the track visited is the clip's own (a
// working selection's clips lie in the shadow's tracks).
BOOL CEventSelection::ForEachTrack(ITrackVisitor* pVisitor)
{
    for (int t = 0; m_pScope && t < m_pScope->GETCOUNT();) {
        int n = -1;
        m_pScope->GETAT(t, &n, NULL);
        CTRACK* pTrack = NULL;
        for (int i = 0; !pTrack && i < m_streams.GetCount(); i++) {
            CStreamEventSelection* p = GetStream(i);
            if (!p->IsEmpty() && p->IsTrackSelected(n))
                pTrack = p->GetClip()->GETTRACK();
        }
        if (!pTrack) {
            t++;
            continue;
        }
        int r = pVisitor->Visit(this, pTrack);
        if (r == VISIT_STOP)
            return FALSE;
        int nNow = -1;
        // After a removal the slot is looked at again only if it now holds another number. With
        // scope 1, 2, 3, removing track 1 puts 2 in slot 0, so t stays. If the scope was left
        // alone, t must move on or the same track would be tried again.
        if (r != VISIT_REMOVED || !m_pScope->GETAT(t, &nNow, NULL) || nNow == n)
            t++;
    }
    return TRUE;
}

BOOL CEventSelection::IsClipSelected(CSTREAM* pClip)
{
    int i = FindStream(pClip);
    return i >= 0 && !GetStream(i)->IsEmpty();
}

// A visitor that destroys its clip answers 1: the clip's per-clip selection has left the array.
BOOL CEventSelection::ForEachClip(IClipVisitor* pVisitor)
{
    for (int i = 0; i < m_streams.GetCount();) {
        CStreamEventSelection* p = GetStream(i);
        // Clips with nothing selected are visited too; only entries that have lost their clip are
        // passed over.
        if (!p->GetClip()) {
            i++;
            continue;
        }
        int r = pVisitor->Visit(this, p->GetClip());
        if (r == VISIT_STOP)
            return FALSE;
        if (r != VISIT_REMOVED || GetStream(i) == p)
            i++;
    }
    return TRUE;
}

BOOL CEventSelection::IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd)
{
    int i = FindStream(pClip);
    return i >= 0 && GetStream(i)->IsEventSelected(pClip, nIndex, nUnits, plStart, plEnd);
}

// A visitor may destroy the clip it walks: its per-clip selection stays (without
// clip) until the walk is over, so no walk runs on in freed memory.
BOOL CEventSelection::ForEachEvent(IEventVisitor* pVisitor)
{
    BOOL bEnd = TRUE;
    m_nWalking++;
    for (int i = 0; bEnd && i < m_streams.GetCount(); i++)
        bEnd = GetStream(i)->ForEachEvent(pVisitor);
    // Walks may nest, so the count and not a flag decides. An inner walk drops it from 2 to 1 and
    // deletes nothing; the outermost one clears up.
    if (--m_nWalking == 0)
        DeleteGoneStreams();
    return bEnd;
}

BOOL CEventSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    CShadowSeq* pShadow = CreateShadowSeq(m_pSeq);
    if (!pShadow)
        return FALSE;
    CEventSelection* pWork = NewLike(pShadow->m_pShadow);
    BOOL bOk = pWork != NULL;
    for (int i = 0; bOk && i < m_streams.GetCount(); i++) {
        CStreamEventSelection* p = GetStream(i);
        // Only clips with selected events are cloned, so the shadow holds no more than the work
        // needs.
        if (p->IsEmpty() || !p->GetClip())
            continue;
        CSTREAM* pClone = NULL;
        bOk = ShadowCloneStream(pShadow, p->GetClip(), &pClone) && pClone && pWork->AddStream(pClone, &p->GetRanges());
    }
    if (!bOk) {
        // The working selection has sinks on the shadow's clips, so it must go first. It may be
        // NULL here, which delete accepts.
        delete pWork;
        DestroyShadowSeq(pShadow);
        return FALSE;
    }
    pWork->m_lFrom = m_lFrom;
    pWork->m_lThru = m_lThru;
    *ppShadow = pShadow;
    *ppWork = pWork;
    return TRUE;
}

void CEventSelection::ReplaceClip(CSTREAM* pOld, CSTREAM* pClone)
{
    int i = FindStream(pOld);
    if (i < 0 || !pClone)
        return;
    CStreamEventSelection* p = GetStream(i);
    p->ReplaceClip(pOld, pClone);
    // The per-clip call moved just its own sinks; this object's advice has to follow separately.
    pOld->UNADVISE(static_cast<ISTREAMADVISESINK*>(this));
    // a per-clip selection that cannot follow its clip goes rather than hold stale indices
    if (p->GetClip() != pClone || !pClone->ADVISE(static_cast<ISTREAMADVISESINK*>(this))) {
        // DeleteStreamAt would not do here: it withdraws this object's sink from the entry's
        // present clip, where it is not in place.
        m_streams.RemoveAt(i);
        delete p;
    }
}

void CEventSelection::ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone)
{
    CEventSelection* pO = dynamic_cast<CEventSelection*>(pOther);
    if (!pO || !pClip)
        return;
    // Finds this side's entry for pClip and the other side's for the clone, or for pClip when
    // there is no clone. A missing entry is added empty if its track is in scope, so a side with
    // nothing selected can still trade.
    int i = FindStream(pClip);
    if (i < 0 && InScope(pClip) && AddStream(pClip, NULL))
        i = m_streams.GetCount() - 1;
    if (i < 0)
        return;
    CSTREAM* pTarget = pClone ? pClone : pClip;
    int k = pO->FindStream(pTarget);
    if (k < 0 && pO->InScope(pTarget) && pO->AddStream(pTarget, NULL))
        k = pO->m_streams.GetCount() - 1;
    if (k < 0)
        return;
    GetStream(i)->ExchangeClip(pO->GetStream(k), pClip, pClone);
}

void CEventSelection::DeleteGoneStreams()
{
    for (int k = m_streams.GetCount() - 1; k >= 0; k--)
        if (!GetStream(k)->GetClip())
            DeleteStreamAt(k);
}

// The per-clip selection hears it through its own sink too; whichever comes
// first, every per-clip selection left without a clip goes (after a walk).
void CEventSelection::ONSTREAMDESTROYED(CSTREAM* pStream)
{
    int i = FindStream(pStream);
    if (i >= 0) {
        CStreamEventSelection* p = GetStream(i);
        p->ONSTREAMDESTROYED(pStream);      // withdraws its own sinks: it may go now
        pStream->UNADVISE(static_cast<ISTREAMADVISESINK*>(this));
        // ForEachEvent is still inside this entry, so it stays without a clip until the walk ends
        // and DeleteGoneStreams takes it.
        if (m_nWalking)
            return;
        m_streams.RemoveAt(i);
        delete p;
        return;
    }
    // No entry was found, so the per-clip sink may have heard first and already dropped its clip.
    // Such entries are recognised by their NULL clip.
    if (!m_nWalking)
        DeleteGoneStreams();
}
