// Recording: arming and stopping, overwrite and auto punch, the record track
// following the current track, and the takes made at every stop.
#include "core/transport/transport.h"
#include "core/transport/recordcmds.h"
#include "core/song.h"
#include "core/shadow.h"
#include "core/snapshot.h"
#include "core/undo.h"
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "res_transport.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/services.h"      // MsgLine
#include "shell/viewbase/tempcursor.h"
#include "shell/helpers/settings.h"            // g_bOverwrite
#include "shell/viewbase/viewproto.h"
#include <stdio.h>
#include <algorithm>
#include <bitset>
#include <new>

BOOL g_bAutoPunch;
LONG g_lPunchIn;
LONG g_lPunchOut;
int g_nTakeNumber;
ChannelTracks ChannelTrackTable;
std::vector<RecordInterval> RecordIntervals;

// the tracks there were when recording started: a track made for a take that
// stayed empty goes again with it
static std::bitset<256> s_tracksBeforeTake;

enum { CLOCK_INTERNAL = 0, CLOCK_AUDIO = 3 };
enum { AUDERR_DISK = 17, AUDERR_DISK_FULL = 262 };

static CTRACK* TrackOf(CSEQ* pSeq, int n)
{
    CTRACK* p = NULL;
    return pSeq && pSeq->m_tracks.LOOKUP(n, &p) ? p : NULL;
}

static BOOL Overwriting() { return g_bOverwrite && !g_bAutoPunch; }

// a new open interval on the track, muting it; nothing when out of memory
static void OpenInterval(int nTrack, LONG lStart)
{
    CTRACK* pTrack = TrackOf(g_pSeq, nTrack);
    RecordInterval r = { (WORD)nTrack, lStart, RECORDINTERVAL_OPEN, pTrack ? (BOOL)pTrack->m_bMute : FALSE, lStart };
    try {
        RecordIntervals.push_back(r);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (pTrack)
        pTrack->SETISMUTE(TRUE);        // the old material is not heard
}

// the last interval ends now; its track gets its mute flag back
static void CloseLastInterval(LONG lEnd)
{
    if (RecordIntervals.empty())
        return;
    RecordInterval& r = RecordIntervals.back();
    if (r.lEnd == RECORDINTERVAL_OPEN)
        r.lEnd = std::max(lEnd, r.lReach);
    if (CTRACK* pTrack = TrackOf(g_pSeq, r.nTrack))
        pTrack->SETISMUTE(r.bWasMuted);
}

// the engine loops from the stop-at time back to the rewind-to time
static BOOL ShuttleLoops(const CSEQ* pSeq)
{
    const SEQSHUTTLE& sh = pSeq->m_shuttle;
    return sh.wStopAt && sh.wRewindTo && sh.wRestart && sh.lStopAt > sh.lRewindTo
        && pSeq->m_nClockSource == CLOCK_INTERNAL;
}

void FollowRecordPosition(LONG lNow)
{
    if (!g_bRecording || !g_pSeq || !Overwriting() || RecordIntervals.empty())
        return;
    RecordInterval& r = RecordIntervals.back();
    if (r.lEnd != RECORDINTERVAL_OPEN)
        return;
    if (lNow >= r.lReach) {
        r.lReach = lNow;
        return;
    }
    // the pass before the jump ran to the loop's end; the next one starts at its start
    const SEQSHUTTLE& sh = g_pSeq->m_shuttle;
    BOOL bWrap = ShuttleLoops(g_pSeq);
    r.lEnd = bWrap ? std::max(r.lReach, sh.lStopAt) : r.lReach;
    RecordInterval next = r;
    next.lStart = bWrap ? std::min(sh.lRewindTo, lNow) : lNow;
    next.lEnd = RECORDINTERVAL_OPEN;
    next.lReach = lNow;
    try {
        RecordIntervals.push_back(next);
    } catch (const std::bad_alloc&) {
    }
}

BOOL EraseClipRange(LONG lFrom, LONG lThru, CSTREAM* pClip)
{
    int nFirst = pClip->INDEXFORTIMEGE(lFrom);
    int nLast = pClip->INDEXFORTIMEGT(lThru);
    if (nLast <= nFirst)
        return FALSE;
    return pClip->REMOVEAT(nFirst, nLast - nFirst);
}

// The punch range of the record track is erased as an undo step of its own;
// TRUE when that step was filed (a failed start takes back only that).
static BOOL ErasePunchRange(int nTrack)
{
    CTRACK* pTrack = TrackOf(g_pSeq, nTrack);
    if (!pTrack)
        return FALSE;
    CTempCursor wait;
    BeginWaitCursor(&wait);
    CTRACK* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotTrack(IDS_AUTO_PUNCH, pTrack, &pCopy);
    BOOL bFiled = FALSE;
    if (pCmd) {
        for (int i = 0; i < pCopy->m_streams.GETCOUNT(); i++)
            EraseClipRange(g_lPunchIn, g_lPunchOut, pCopy->m_streams[i]);
        bFiled = CommitSnapshotCmd(pCmd);
        if (!bFiled)
            delete pCmd;
    }
    EndTempCursor(&wait);
    return bFiled;
}

BOOL StartRecording(int nTrack)
{
    if (g_bRecording || (g_bAutoPunch && g_bPlaying) || !g_pSeq)
        return FALSE;
    if (!g_bPlaying)
        CTRANSPORT::SETPLAYSEQ(g_pSeq);
    s_tracksBeforeTake.reset();
    for (int n = 0; n < (int)s_tracksBeforeTake.size(); n++)
        s_tracksBeforeTake[n] = TrackOf(g_pSeq, n) != NULL;
    CTRANSPORT::STARTRECORD();
    BOOL bPunchFiled = FALSE;
    int nPunchPos = 0;
    if (g_bAutoPunch) {
        CTRANSPORT::ENABLERECORDTIMEFILTER(g_lPunchIn, g_lPunchOut);
        bPunchFiled = ErasePunchRange(nTrack);
        nPunchPos = GetUndoPosition();
    } else {
        CTRANSPORT::DISABLERECORDTIMEFILTER();
    }
    LONG lStart = g_pSeq->m_lNow;
    if (!g_bPlaying) {
        if (!StartPlayback(&lStart)) {
            CTRANSPORT::STOPRECORD();
            CTRANSPORT::DISABLERECORDTIMEFILTER();
            FinishRecording();
            // only the erase this start filed, and only while it is the last step
            if (bPunchFiled && GetUndoPosition() == nPunchPos && CanUndoNow())
                UndoLast();
            SetTransportButtons(g_bPlaying, g_bRecording);
            return FALSE;
        }
    }
    if (Overwriting())
        OpenInterval(nTrack, lStart);
    g_bRecording = TRUE;
    SetTransportButtons(g_bPlaying, g_bRecording);
    return TRUE;
}

// Playback ended by itself and Now may be rewound already: the take ran to
// the stop-at time, or (without one) as far as it was seen to reach.
static LONG EndedRecordingAt()
{
    if (RecordIntervals.empty())
        return g_pSeq->m_lNow;
    const RecordInterval& r = RecordIntervals.back();
    const SEQSHUTTLE& sh = g_pSeq->m_shuttle;
    if (sh.wStopAt && sh.lStopAt >= r.lStart)
        return sh.lStopAt;
    return sh.wRewindTo ? r.lReach : g_pSeq->m_lNow;
}

void StopRecording(BOOL bStop)
{
    if (Overwriting() && g_pSeq) {
        if (bStop) {
            FollowRecordPosition(g_pSeq->m_lNow);
            CloseLastInterval(g_pSeq->m_lNow);
        } else {
            CloseLastInterval(EndedRecordingAt());
        }
    }
    if (bStop) {
        CTRANSPORT::STOPRECORD();
        CTRANSPORT::DISABLERECORDTIMEFILTER();
        g_bRecording = FALSE;
        SetTransportButtons(g_bPlaying, g_bRecording);
    }
}

void StopRecordingIfRecording()
{
    if (g_bRecording)
        StopRecording(TRUE);
}

void ChangeRecordTrack(int nTrack)
{
    if (!g_bPlaying || !g_pSeq)
        return;
    if (!g_bRecording) {
        CTRANSPORT::SETRECORDTRACK(nTrack);
        return;
    }
    CSTREAM* pRec = CTRANSPORT::GETCURRENTRECORDSTREAM();
    if (!pRec || !pRec->GETTRACK() || pRec->GETTRACK()->m_nNumber == nTrack)
        return;
    if (!TrackOf(g_pSeq, nTrack)) {
        CTRACK* pNew = CTRACK::CREATE(g_pSeq, nTrack);
        if (!pNew)
            return;
        pRec->GETTRACK()->COPYPROPSTO(pNew);
        // heard: the copied flags are the record track's, muted by the overwrite
        pNew->SETISMUTE(FALSE);
        pNew->SETISARCHIVED(FALSE);
        NotifyViews(NULL, HINT_TRACKEVENTS, nTrack);
    }
    if (Overwriting()) {
        FollowRecordPosition(g_pSeq->m_lNow);
        CloseLastInterval(g_pSeq->m_lNow);
        OpenInterval(nTrack, g_pSeq->m_lNow);
    }
    CTRANSPORT::SETRECORDTRACK(nTrack);
}

void SetEchoFromTrack(CTRACK* pTrack)
{
    if (!pTrack || !g_pSeq || g_pSeq->m_midiEcho.wMode != 2)
        return;
    CMIDIECHO& echo = g_pSeq->m_midiEcho;
    echo.SETPORT(pTrack->m_nPort);
    echo.SETCHANNEL(pTrack->m_nChannel);
    echo.SETKEYPLUS(pTrack->m_nKeyPlus);
    echo.SETVELPLUS(pTrack->m_nVelPlus);
}

// ---------------------------------------------------------------------------
// After every stop

static BOOL IsTake(const CSTREAMPTRLIST* pTakes, CSTREAM* pClip)
{
    int i;
    return pTakes->FIND(pClip, &i);
}

void EraseOverwrittenRanges(CSTREAMPTRLIST* pTakes)
{
    CRecordEraseCmd* pCmd = new (std::nothrow) CRecordEraseCmd;
    CShadowSeq* pShadow = pCmd ? CreateShadowSeq(g_pSeq) : NULL;
    if (!pShadow) {
        delete pCmd;
        RecordIntervals.clear();
        return;
    }
    pCmd->m_pShadow = pShadow;
    BOOL bRemoved = FALSE;
    for (const RecordInterval& r : RecordIntervals) {
        CTRACK* pTrack = TrackOf(g_pSeq, r.nTrack);
        if (!pTrack)
            continue;
        for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
            CSTREAM* pClip = pTrack->m_streams[i];
            if (IsTake(pTakes, pClip))
                continue;
            CSTREAM* pClone = NULL;
            if (ShadowCloneStream(pShadow, pClip, &pClone) && pClone)
                bRemoved |= EraseClipRange(r.lStart, r.lEnd, pClone);
        }
    }
    RecordIntervals.clear();
    if (!bRemoved) {
        delete pCmd;
        return;
    }
    // done first, then filed; refused, it is taken back
    SwapShadowSeq(pShadow);
    pCmd->m_nState = CMDSTATE_DONE;
    if (!AddToUndoHistory(pCmd)) {
        pCmd->Undo();
        delete pCmd;
    }
}

void SplitRecordByChannel(CSTREAM* pClip, CSTREAMPTRLIST* pList)
{
    char sz[128];
    LoadString(GetModuleHandle(NULL), IDS_SPLITTING_BY_CHANNEL, sz, sizeof sz);
    MsgLine("%s", sz);
    CSTREAM* apByChannel[16] = {};
    BOOL bFailed = FALSE;
    while (pClip->GETCOUNT() > 0) {
        CEVENT e(pClip->GETAT(0));
        int nChannel = e.ISMIDI() ? e.GETCHANNEL() : 0;
        int nTrack = ChannelTrackTable.awTrack[nChannel];
        CTRACK* pTrack = TrackOf(g_pSeq, nTrack);
        if (!pTrack) {
            if (!(pTrack = CTRACK::CREATE(g_pSeq, nTrack))) { bFailed = TRUE; break; }
            pTrack->SETCHAN(nChannel);
        }
        CSTREAM*& pTo = apByChannel[nChannel];
        if (!pTo) {
            if (!(pTo = CSTREAM::CREATE(pTrack, 1, FALSE, TRUE))) { bFailed = TRUE; break; }
            if (pList->ADD(pTo) < 0) { CSTREAM::DESTROY(pTo); pTo = NULL; bFailed = TRUE; break; }
        }
        if (!pTo->INSERTAT(pTo->INDEXFORTIMEGT(e.GETTIME()), e)) { bFailed = TRUE; break; }
        pClip->REMOVEAT(0);
    }
    // each channel's clip starts with its first event, as a take does
    for (CSTREAM* pTo : apByChannel)
        if (pTo && pTo->GETCOUNT() > 0)
            pTo->SETSTARTTIME(pTo->GETAT(0).GETTIME(), FALSE);
    // what could not move stays in the recorded clip, which then stays a take
    if (!bFailed || pClip->GETCOUNT() == 0) {
        pList->REMOVE(pClip);
        CSTREAM::DESTROY(pClip);
    }
    MsgLine(NULL);
    if (bFailed) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    for (int ch = 0; ch < 16; ch++)
        if (CTRACK* pTrack = TrackOf(g_pSeq, ChannelTrackTable.awTrack[ch])) {
            pTrack->SETISMUTE(FALSE);
            pTrack->SETISARCHIVED(FALSE);
        }
}

// A take with nothing in it is no change of the song: its clip goes, and so
// does a track made for it that holds nothing else.
static void DropEmptyTakes(CSTREAMPTRLIST* pList)
{
    for (int i = pList->GETCOUNT() - 1; i >= 0; i--) {
        CSTREAM* pClip = (*pList)[i];
        if (pClip->GETCOUNT() > 0)
            continue;
        pList->REMOVE(pClip);
        CTRACK* pTrack = pClip->GETTRACK();
        CSTREAM::DESTROY(pClip);
        int n = pTrack ? pTrack->m_nNumber : -1;
        if (n >= 0 && n < (int)s_tracksBeforeTake.size() && !s_tracksBeforeTake[n]
            && pTrack->m_streams.GETCOUNT() == 0) {
            CTRACK::DESTROY(pTrack);
            NotifyViews(NULL, HINT_TRACKDELETED, n);
        }
    }
}

void FinishRecording()
{
    if (g_pSeq && g_pSeq->m_nClockSource == CLOCK_AUDIO) {
        int nStatus = 0, nDetail = 0;
        AUDGETLASTERROR(&nStatus, &nDetail);
        if (nStatus == AUDERR_DISK && nDetail == AUDERR_DISK_FULL)
            ErrorMsgId(IDS_RECORDING_DISK_FULL);
    }
    CSTREAMPTRLIST list;
    if (!list.COPY(CTRANSPORT::GETSTREAMSLASTRECORDED())) {
        RecordIntervals.clear();
        return;
    }
    DropEmptyTakes(&list);
    if (!RecordIntervals.empty())
        EraseOverwrittenRanges(&list);
    RecordIntervals.clear();
    char szFormat[64], szName[80];
    if (!LoadString(GetModuleHandle(NULL), IDS_TAKE_NAME, szFormat, sizeof szFormat))
        lstrcpy(szFormat, "Take %d");
    // the clips the split appends are not visited
    std::vector<CSTREAM*> takes(list.GETCOUNT());
    for (int i = 0; i < list.GETCOUNT(); i++)
        takes[i] = list[i];
    for (CSTREAM* pClip : takes) {
        g_nTakeNumber++;
        snprintf(szName, sizeof szName, szFormat, g_nTakeNumber);
        pClip->SETNAME(szName);
        if (pClip->GETCOUNT() > 0)
            pClip->SETSTARTTIME(pClip->GETAT(0).GETTIME(), FALSE);
        if (ChannelTrackTable.wEnable)
            SplitRecordByChannel(pClip, &list);
    }
    if (list.GETCOUNT() == 0)
        return;
    for (int i = 0; i < list.GETCOUNT(); i++)
        NotifyViews(NULL, HINT_TRACKEVENTS, list[i]->GETTRACK() ? list[i]->GETTRACK()->m_nNumber : 0);
    CRecordTakesCmd* pCmd = new (std::nothrow) CRecordTakesCmd;
    if (!pCmd)
        return;
    if (!pCmd->m_clips.COPY(list) || !AddToUndoHistory(pCmd))
        delete pCmd;                            // the take stays, not undoable
}
