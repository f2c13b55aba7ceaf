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
#include <new>

BOOL g_bAutoPunch;
LONG g_lPunchIn;
LONG g_lPunchOut;
int g_nTakeNumber;
ChannelTracks ChannelTrackTable;
std::vector<RecordInterval> RecordIntervals;

enum { CLOCK_AUDIO = 3 };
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
    RecordInterval r = { (WORD)nTrack, lStart, RECORDINTERVAL_OPEN, pTrack ? (BOOL)pTrack->m_bMute : FALSE };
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
        r.lEnd = lEnd;
    if (CTRACK* pTrack = TrackOf(g_pSeq, r.nTrack))
        pTrack->SETISMUTE(r.bWasMuted);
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

void StopRecording(BOOL bStop)
{
    if (Overwriting() && g_pSeq)
        CloseLastInterval(g_pSeq->m_lNow);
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
        NotifyViews(NULL, HINT_TRACKEVENTS, nTrack);
    }
    if (Overwriting()) {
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
