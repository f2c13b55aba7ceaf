// The Fader Snapshot edit, the takes of fader moves recorded during playback
// and the "Recording" edit that files them when the song stops.
#include "utilviews/faders/fadertakes.h"
#include <new>
#include <vector>
#include "resource.h"
#include "res_faders.h"
#include "res_transport.h"
#include "core/editcmd.h"
#include "core/shadow.h"
#include "core/selection.h"
#include "core/song.h"
#include "core/transport/transport.h"
#include "shell/viewbase/view.h"
#include "app/controlbar/controlbar.h"

// Turns fader positions and moves into song events through two undoable edits, one for a snapshot
// at Now and one for moves made during playback. Grabbing a control opens a take, samples are
// added to the newest take, and letting go closes it. The song stays untouched until
// CommitFaderRecording closes any open take, runs one edit over s_takes and then frees them. Both
// edits first clone the song's clips and then change the tracks of the sequence they are given,
// erasing a control's old events before writing the new ones.
BOOL g_bFaderRecord;
BOOL g_bFaderTakeOpen;

namespace {

// a control's binding: which events it writes and erases
struct FaderBinding {
    int nTrack, nKind, nNumber;
};
// The binding is copied into the sample, so a control that is rebound later does not redirect what
// was already recorded.
struct FaderSample {
    FaderBinding b;
    LONG lTime;
    BYTE bValue;
};
struct FaderTake {
    // Both ends are inclusive: old events at lStart and at lEnd are erased too.
    LONG lStart, lEnd;
    std::vector<FaderBinding> controls;     // the grabbed control, or its group's active members
    std::vector<FaderSample> samples;       // in the order they came
};
std::vector<FaderTake*> s_takes;            // oldest first

FaderBinding BindingOf(const CFaderControl* c) { return { c->nTrack, c->nKind, c->nNumber }; }

int EventKindOf(int nKind) { return nKind == FADERKIND_NOTE ? EVK_NOTE : EVK_CONTROL; }

// The channel is not compared, so a matching event in the track counts whatever channel it
// carries.
BOOL Matches(const CEVENT& e, int nKind, int nNumber)
{
    return e.ISMIDI() && e.GETKIND() == EventKindOf(nKind) && (e.m_bData1 & 0x7F) == nNumber;
}

// The value lands in the velocity for a note and in the second data byte for a controller, held to
// 0..127, so 140 becomes 127. A track with a negative channel number writes on channel 0.
CEVENT MakeEvent(const FaderBinding& b, const CTRACK* pTrack, int v, LONG t)
{
    CEVENT e(EventKindOf(b.nKind));
    e.SETCHANNEL(pTrack->m_nChannel >= 0 ? pTrack->m_nChannel : 0);
    e.m_bData1 = (BYTE)(b.nNumber & 0x7F);
    v = v < 0 ? 0 : v > 127 ? 127 : v;
    if (b.nKind == FADERKIND_NOTE)
        e.SETVELOCITY(v);
    else
        e.m_bData2 = (BYTE)v;
    e.SETTIME(t);
    return e;
}

CTRACK* TrackOf(CSEQ* pSeq, int n)
{
    CTRACK* p = NULL;
    return pSeq->m_tracks.LOOKUP(n, &p) ? p : NULL;
}

// removes the binding's events timed from lFrom to lThru in every clip of the track
void RemoveEvents(CTRACK* pTrack, const FaderBinding& b, LONG lFrom, LONG lThru)
{
    for (int s = 0; s < pTrack->m_streams.GETCOUNT(); s++) {
        CSTREAM* p = pTrack->m_streams[s];
        // Each run of matching neighbours goes in one call. After a removal i stays put, because
        // the following events have moved down to it: with matches at 4, 5 and 6, three are
        // removed at 4 and the scan goes on at 4.
        for (int i = p->INDEXFORTIMEGE(lFrom); i < p->GETCOUNT() && p->GETAT(i).GETTIME() <= lThru;) {
            int n = 0;
            while (i + n < p->GETCOUNT() && p->GETAT(i + n).GETTIME() <= lThru && Matches(p->GETAT(i + n), b.nKind, b.nNumber))
                n++;
            if (n)
                p->REMOVEAT(i, n);
            else
                i++;
        }
    }
}

// The new event goes ahead of others at the same time. The result is FALSE when the track has no
// clip to offer or the insertion fails.
BOOL InsertEvent(CTRACK* pTrack, const CEVENT& e)
{
    CSTREAM* p = pTrack->FINDSTREAMNEARTIME(e.GETTIME());
    return p && p->INSERTAT(p->INDEXFORTIMEGE(e.GETTIME()), e);
}

// The samples go into the clips nearest their times, each clip's share merged
// in at once, after the events already at the same time, in the order taken.
BOOL InsertSamples(CSEQ* pSeq, const std::vector<FaderSample>& samples)
{
    std::vector<std::pair<CSTREAM*, CSTREAM*>> merges;     // clip, its new events
    BOOL bOk = TRUE;
    for (const FaderSample& s : samples) {
        CTRACK* pTrack = TrackOf(pSeq, s.b.nTrack);
        CSTREAM* pClip = pTrack ? pTrack->FINDSTREAMNEARTIME(s.lTime) : NULL;
        // A sample whose track or clip is gone is passed over and does not fail the edit.
        if (!pClip)
            continue;
        CSTREAM* pNew = NULL;
        for (auto& m : merges)
            if (m.first == pClip)
                pNew = m.second;
        if (!pNew) {
            pNew = CSTREAM::CREATE(NULL);
            try {
                // The list may fail to grow, and then the new stream is not yet in merges, so it
                // has to be destroyed here or it would leak.
                merges.push_back({ pClip, pNew });
            } catch (const std::bad_alloc&) {
                CSTREAM::DESTROY(pNew);
                pNew = NULL;
            }
            if (!pNew) {
                bOk = FALSE;
                break;
            }
        }
        if (!pNew->APPEND(MakeEvent(s.b, pTrack, s.bValue, s.lTime))) {
            bOk = FALSE;
            break;
        }
    }
    // This loop runs after a failure as well: the merging stops, but each temporary stream still
    // has to be destroyed.
    for (auto& m : merges) {
        if (bOk && !m.first->MERGEFROM(m.second, m.second->GETCOUNT(), 0))
            bOk = FALSE;
        CSTREAM::DESTROY(m.second);
    }
    return bOk;
}

// both edits clone every track's clips
BOOL CloneAllClips(CShadowSeq* pShadow)
{
    CSEQ* pSeq = pShadow->m_pSeq;
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* pTrack = pSeq->m_tracks[i];
        // A track without clips has no stream to clone, so the track itself is cloned.
        if (pTrack->m_streams.GETCOUNT() == 0) {
            if (!ShadowCloneTrack(pShadow, pTrack->m_nNumber, NULL))
                return FALSE;
            continue;
        }
        for (int s = 0; s < pTrack->m_streams.GETCOUNT(); s++) {
            CSTREAM* pClone = NULL;
            if (!ShadowCloneStream(pShadow, pTrack->m_streams[s], &pClone))
                return FALSE;
        }
    }
    return TRUE;
}

LPCSTR NameOf(UINT id, char* psz, int cch)
{
    LoadString(GetModuleHandle(NULL), id, psz, cch);
    return psz;
}

class CFaderSnapshotCmd : public CEditCmd {
public:
    // The array of controls is borrowed, neither copied nor freed.
    explicit CFaderSnapshotCmd(CFaderControl* const* ap) : m_ap(ap) {}
    LPCSTR GetName() override { static char s[64]; return NameOf(IDS_FADERS_SNAPSHOT, s, sizeof s); }
    int GetCommandId() override { return -1; }
    BOOL Prepare(CSelection*, CShadowSeq* pShadow) override { return CloneAllClips(pShadow); }
    BOOL Apply(CSelection* pWork) override
    {
        CSEQ* pSeq = pWork->GetSeq();
        // The time comes from the live song, while the tracks that change come from the
        // selection's sequence.
        LONG t = g_pSeq->m_lNow;
        for (int i = 0; i < FADER_COUNT; i++) {
            const CFaderControl* c = m_ap[i];
            if (!c || !c->bActive)
                continue;
            CTRACK* pTrack = TrackOf(pSeq, c->nTrack);
            if (!pTrack)
                continue;
            FaderBinding b = BindingOf(c);
            // Clearing the exact time first lets a second snapshot at the same Now replace the
            // first instead of piling up beside it.
            RemoveEvents(pTrack, b, t, t);
            // At time 0, controllers 7 and 10 become the track's own volume and pan settings,
            // which works without a clip. Other values need an event, and a track with no clips is
            // then skipped without failing the edit.
            if (t == 0 && b.nKind == FADERKIND_CONTROLLER && (b.nNumber == 7 || b.nNumber == 10)) {
                if (b.nNumber == 7)
                    pTrack->SETVOLUME(c->nValue);
                else
                    pTrack->SETPAN(c->nValue);
            } else if (pTrack->m_streams.GETCOUNT() > 0 && !InsertEvent(pTrack, MakeEvent(b, pTrack, c->nValue, t)))
                return FALSE;
        }
        return TRUE;
    }
private:
    CFaderControl* const* m_ap;
};

class CFaderRecordCmd : public CEditCmd {
public:
    LPCSTR GetName() override { static char s[64]; return NameOf(IDS_RECORDING, s, sizeof s); }
    int GetCommandId() override { return -1; }
    BOOL Prepare(CSelection*, CShadowSeq* pShadow) override { return CloneAllClips(pShadow); }
    BOOL Apply(CSelection* pWork) override
    {
        CSEQ* pSeq = pWork->GetSeq();
        // newest first: an older take's samples go in after the newer one's erase
        for (auto it = s_takes.rbegin(); it != s_takes.rend(); ++it) {
            const FaderTake* p = *it;
            // Each control of the take is erased over the whole span, even one that gave no
            // sample. This comes before the take's samples go in, which would otherwise be erased
            // with the old events.
            for (const FaderBinding& b : p->controls)
                if (CTRACK* pTrack = TrackOf(pSeq, b.nTrack))
                    RemoveEvents(pTrack, b, p->lStart, p->lEnd);
            if (!InsertSamples(pSeq, p->samples))
                return FALSE;
        }
        return TRUE;
    }
};

// runs an edit as the dispatcher does; the command is deleted when it does not go in
BOOL RunFaderCmd(CEditCmd* pCmd)
{
    // Callers allocate with nothrow and pass the result straight on, so a failed allocation
    // arrives here as NULL.
    if (!pCmd)
        return FALSE;
    CSelection* pSel = GetActiveSelection();
    if (!pSel || !pCmd->Invoke(pSel) || !pCmd->CanUndo() || !AddToUndoHistory(pCmd)) {
        delete pCmd;
        return FALSE;
    }
    return TRUE;
}

void FreeTakes()
{
    for (FaderTake* p : s_takes)
        delete p;
    s_takes.clear();
}

} // namespace

BOOL FaderSnapshot(CFaderControl* const* apControls)
{
    return RunFaderCmd(new (std::nothrow) CFaderSnapshotCmd(apControls));
}

BOOL BeginFaderTake(CFaderControl* c)
{
    // A take needs the Record box on and the song playing, but no ordinary recording under way and
    // no take already open.
    if (!g_bFaderRecord || !g_bPlaying || g_bRecording || g_bFaderTakeOpen || !g_pSeq)
        return FALSE;
    FaderTake* p = new (std::nothrow) FaderTake;
    if (!p)
        return FALSE;
    try {
        CFaderControl* ap[FADER_COUNT];
        // A control outside a group, or in one that reports no members, is bound alone. In a group
        // the active members are bound, which includes c just when c is active.
        int n = c->nGroup >= 0 ? GetFaderGroupMembers(c->nGroup, ap, FADER_COUNT) : 0;
        if (n == 0)
            p->controls.push_back(BindingOf(c));
        for (int i = 0; i < n; i++)
            if (ap[i]->bActive)
                p->controls.push_back(BindingOf(ap[i]));
        s_takes.push_back(p);
    } catch (const std::bad_alloc&) {
        delete p;
        return FALSE;
    }
    // The span starts out as a single moment and grows with the samples.
    p->lStart = p->lEnd = g_pSeq->m_lNow;
    g_bFaderTakeOpen = TRUE;
    SetTransportButtons(TRUE, TRUE);
    return TRUE;
}

void EndFaderTake()
{
    if (!g_bFaderTakeOpen)
        return;
    // Now replaces the last sample's time as the end, so old events are also erased while the
    // control is held still.
    if (!s_takes.empty() && g_pSeq)
        s_takes.back()->lEnd = g_pSeq->m_lNow;
    g_bFaderTakeOpen = FALSE;
    SetTransportButtons(TRUE, FALSE);
}

void RecordFaderSample(CFaderControl* c, LONG t)
{
    if (!g_bFaderTakeOpen || s_takes.empty())
        return;
    FaderTake* p = s_takes.back();
    try {
        p->samples.push_back({ BindingOf(c), t, (BYTE)c->nValue });
    } catch (const std::bad_alloc&) {
        // the sample is lost, the take stays
    }
    // The span has to reach the latest sample, or old events just before it would survive.
    if (t > p->lEnd)
        p->lEnd = t;
}

void CommitFaderRecording()
{
    EndFaderTake();
    if (s_takes.empty())
        return;
    RunFaderCmd(new (std::nothrow) CFaderRecordCmd);
    // The takes are freed whether or not the edit went in, so the next playback starts with none.
    FreeTakes();
}

void CommitFaderTakesBeforeClose() { CommitFaderRecording(); }

int GetFaderTakeCount() { return (int)s_takes.size(); }

int GetFaderSampleCount()
{
    size_t n = 0;
    for (const FaderTake* p : s_takes)
        n += p->samples.size();
    return (int)n;
}
