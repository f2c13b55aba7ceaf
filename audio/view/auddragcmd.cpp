// Drag Move and Drag Copy of the selected audio events: every event moves
// by the same number of samples (never before sample 0) and, across rows,
// into the current clip of the row it lands on; one undoable step.
#include "audio/view/audselecttool.h"
#include <new>
#include <vector>
#include <algorithm>
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "core/shadow.h"
#include "core/selection.h"
#include "audio/view/audselection.h"
#include "res_trackview.h"

// Moves or copies the selected audio events by a sample distance and a row distance. For a change
// of rows, Prepare first clones the receiving clips into the shadow and notes them in m_dest under
// the number of the track the events come from. Apply then lists the working selection's audio
// events, shifts each one, and puts it into its own clip or the one m_dest names. Apply empties
// m_dest when it succeeds, so another run across rows needs Prepare again.
CAudDragCmd::CAudDragCmd(CAudioView* pView, LONG lDelta, int nRowDelta, BOOL bCopy)
    : lDelta(lDelta), nRowDelta((short)nRowDelta), bCopy(bCopy ? 1 : 0), m_pView(pView)
{
}

CAudDragCmd::~CAudDragCmd() = default;

LPCSTR CAudDragCmd::GetName()
{
    // The result points into one static buffer that the next call overwrites.
    static char sz[64];
    if (!LoadString(GetModuleHandle(NULL), bCopy ? IDS_DRAG_COPY : IDS_DRAG_MOVE, sz, sizeof sz))
        lstrcpy(sz, bCopy ? "Drag Copy" : "Drag Move");
    return sz;
}

BOOL CAudDragCmd::Prepare(CSelection* pSel, CShadowSeq* pShadow)
{
    m_dest.clear();
    if (nRowDelta == 0)
        return TRUE;
    if (!m_pView || !pShadow || !g_pSeq)
        return FALSE;
    int nRows = (int)m_pView->rows.size();
    for (int i = 0; i < nRows; i++) {
        // Row i receives what row j gives up: with nRowDelta 1, row 2 takes the events of row 1.
        // Rows without a selected source are skipped, and a source whose target lies outside the
        // view gets no entry, which makes Apply fail.
        int j = i - nRowDelta;
        if (j < 0 || j >= nRows || !pSel->IsTrackSelected(m_pView->rows[j].nTrack))
            continue;
        CTRACK* pTrack = nullptr;
        if (!ShadowCloneTrack(pShadow, m_pView->rows[i].nTrack, &pTrack) || !pTrack)
            return FALSE;
        // the row's current clip, else the track's first (a row without audio), else a new one
        CSTREAM* pClip = m_pView->rows[i].pActiveClip;
        CTRACK* pSongTrack = nullptr;
        if (!pClip && g_pSeq->m_tracks.LOOKUP(m_pView->rows[i].nTrack, &pSongTrack) && pSongTrack &&
            pSongTrack->m_streams.GETCOUNT() > 0)
            pClip = pSongTrack->m_streams[0];
        CSTREAM* pDest = nullptr;
        if (pClip) {
            if (!ShadowCloneStream(pShadow, pClip, &pDest) || !pDest)
                return FALSE;
        } else {
            pDest = CSTREAM::CREATE(pTrack, 1, TRUE);
            if (!pDest)
                return FALSE;
            ShadowMarkStreamMoved(pShadow, pDest);
        }
        m_dest[m_pView->rows[j].nTrack] = pDest;
    }
    return TRUE;
}

BOOL CAudDragCmd::Apply(CSelection* pWork)
{
    if (!g_pSeq)
        return FALSE;
    // listed first: the copies and moved events put in below are never walked
    struct Collect : IEventVisitor {
        std::vector<std::pair<CSTREAM*, CAUDEVENT*>> list;
        int Visit(CSelection*, CSTREAM* pClip, int i) override
        {
            const CEVENT& e = pClip->GETAT(i);
            if (e.GETKIND() == EVK_AUDIO)
                list.emplace_back(pClip, e.GETAUDEVENT());
            return VISIT_NEXT;
        }
    } col;
    if (!pWork->ForEachEvent(&col))
        return FALSE;
    LONG lRate = SEQGETSAMPLERATE();
    const CTEMPOMAP* pMap = g_pSeq->m_pTempoMap;
    std::vector<CSTREAM*> touched;
    for (auto& r : col.list) {
        CSTREAM* pClip = r.first;
        // found by its audio: earlier moves shift the indices
        int i = -1;
        for (int k = 0; k < pClip->GETCOUNT(); k++)
            if (pClip->GETAT(k).GETAUDEVENT() == r.second) { i = k; break; }
        if (i < 0)
            return FALSE;
        CEVENT e = pClip->GETAT(i);
        CAUDEVENT* pAud = e.GETAUDEVENT();
        // Clamped at the start of the song: an event at sample 1000 moved by -1500 lands on 0, not
        // -500.
        LONG s = AudEventGetStart(pAud) + lDelta;
        if (s <= 0)
            s = 0;
        AudEventSetStart(pAud, s);
        if (!e.SETTIME(pMap->SAMPLE2TICK(s, lRate)))
            return FALSE;
        // A tick seldom falls exactly on a sample, so the difference is kept with the audio. It
        // needs the new tick time, hence after SETTIME.
        AudEventSetTickOffset(pAud, e.GETSAMPLETIME(g_pSeq) - s);
        if (std::find(touched.begin(), touched.end(), pClip) == touched.end())
            touched.push_back(pClip);
        if (nRowDelta == 0) {
            // A copy in the same row is simply appended; the sort after the loop puts it in order.
            if (!(bCopy ? pClip->INSERTAT(pClip->GETCOUNT(), e) : pClip->SETAT(i, e)))
                return FALSE;
            continue;
        }
        CTRACK* pTrack = pClip->GETTRACK();
        auto it = pTrack ? m_dest.find(pTrack->m_nNumber) : m_dest.end();
        if (!m_pView || it == m_dest.end())
            return FALSE;
        CSTREAM* pDest = it->second;
        if (!pDest->INSERTAT(pDest->INDEXFORTIMEGE(e.GETTIME()), e))
            return FALSE;
        if (std::find(touched.begin(), touched.end(), pDest) == touched.end())
            touched.push_back(pDest);
        if (!bCopy && !pClip->REMOVEAT(i))
            return FALSE;
    }
    m_dest.clear();
    // Sorting and dropping emptied clips wait until every event is handled, because the list still
    // holds pointers to these clips.
    for (CSTREAM* pClip : touched) {
        if (pClip->GETCOUNT() > 0) {
            pClip->TEMPORALSORT();
        } else {
            DropStreamClone(pClip);
            CSTREAM::DESTROY(pClip);
        }
    }
    return TRUE;
}
