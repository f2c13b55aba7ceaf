// Wave files dropped on the clips pane: imported at the time and on the track
// under the drop point, the right channel of a stereo file on the next row's
// track, several files one after another.
#include "audio/view/audioview.h"
#include <shellapi.h>
#include <string.h>
#include <string>
#include "orvutil.h"
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "app/hooks.h"
#include "app/controlbar/controlbar.h"
#include "core/song.h"
#include "core/trackhelp.h"
#include "core/eventedit.h"
#include "core/transport/transport.h"
#include "shell/dialogs/msgbox.h"
#include "audio/files/insertwave.h"

namespace {

// One side (left or right) of a drop: the events read for it so far.
struct DropSide {
    CAUDTRACK events;
    CAUDEVENT* pPending = nullptr;      // made, not yet in the list
    int nTrack = -1;                    // -1: no track for this side
    int nPort = 0;                      // the track's port when the drop began, 0 without a track
    CSTREAM* pRowClip = nullptr;        // the current clip of its row, when it has one
    DropSide() = default;
    DropSide(const DropSide&) = delete;
    DropSide& operator=(const DropSide&) = delete;
    ~DropSide()
    {
        if (pPending)
            pPending->DESTROY();
        events.DESTROYALL();
    }
};

// the text from the last '.' is ".WAV" in any case
BOOL HasWaveExtension(const std::string& path)
{
    size_t n = path.rfind('.');
    return n != std::string::npos && lstrcmpi(path.c_str() + n, ".WAV") == 0;
}

BOOL ClipOfTrack(CTRACK* pTrack, const CSTREAM* pClip)
{
    for (int c = 0; pTrack && c < pTrack->m_streams.GETCOUNT(); c++)
        if (pTrack->m_streams[c] == pClip)
            return TRUE;
    return FALSE;
}

// reads the files into the two sides; FALSE after a message
BOOL ReadDroppedFiles(HDROP hDrop, UINT nFiles, LONG lStart, DropSide* pLeft, DropSide* pRight)
{
    LONG t = lStart;
    for (UINT i = 0; i < nFiles; i++) {
        UINT cch = DragQueryFile(hDrop, i, NULL, 0);
        std::string path(cch + 1, '\0');
        DragQueryFile(hDrop, i, &path[0], cch + 1);
        path.resize(cch);
        if (!HasWaveExtension(path)) {
            ErrorMsgId(IDS_WAVE_NOTWAVE);
            return FALSE;
        }
        CAUDEVENT* pL = CAUDEVENT::CREATE();
        CAUDEVENT* pR = pL ? CAUDEVENT::CREATE() : nullptr;
        if (!pR) {
            if (pL)
                pL->DESTROY();
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return FALSE;
        }
        pLeft->pPending = pL;
        pRight->pPending = pR;
        if (!pL->IMPORTRIFFWAVE(path.c_str(), pR, 0)) {
            ErrorMsgId(IDS_WAVE_IMPORTFAILED);
            return FALSE;
        }
        LONG lNext = t + AudEventGetEnd(pL);
        size_t nSlash = path.rfind('\\');
        std::string title = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
        char szName[CAUDEVENT::DESCMAX + 1];
        WaveNameFromTitle(title.c_str(), szName, sizeof szName);
        for (DropSide* pSide : { pLeft, pRight }) {
            CAUDEVENT* p = pSide->pPending;
            if (p->GETDURATION() == 0) {
                p->DESTROY();
                pSide->pPending = nullptr;
                continue;
            }
            p->SETDESCRIPTION(szName);
            AudEventSetStart(p, t);
            if (!pSide->events.ADD(p)) {
                ErrorMsgId(IDS_OUT_OF_MEMORY);
                return FALSE;
            }
            pSide->pPending = nullptr;
        }
        t = lNext;
    }
    return TRUE;
}

// copies of the side's events into the song, each an undoable insertion; FALSE after a message
BOOL InsertDropSide(DropSide* pSide, LONG lDropTick)
{
    if (!EnsureTrackHasStream(pSide->nTrack, FALSE)) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    CTRACK* pTrack = LookupTrack(pSide->nTrack, g_pSeq);
    CSTREAM* pClip = ClipOfTrack(pTrack, pSide->pRowClip) ? pSide->pRowClip
                     : pTrack ? pTrack->FINDSTREAMNEARTIME(lDropTick) : nullptr;
    if (!pClip) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    LONG lRate = SEQGETSAMPLERATE();
    for (int i = 0; i < pSide->events.GETLENGTH(); i++) {
        CAUDEVENT* pCopy = pSide->events.GETAT(i)->CREATECLONE();
        if (!pCopy) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return FALSE;
        }
        LONG lStart = AudEventGetStart(pCopy);
        CEVENT e(pCopy);
        e.SETTIME(g_pSeq->m_pTempoMap->SAMPLE2TICK(lStart, lRate));
        // the exact first sample, not the tick's
        AudEventSetTickOffset(pCopy, e.GETSAMPLETIME(g_pSeq) - lStart);
        if (!InsertEventUndoable(pClip, pClip->INDEXFORTIMEGE(e.GETTIME()), &e, NULL)) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return FALSE;
        }
    }
    return TRUE;
}

void SetDroppedTrackPort(int nTrack, int nChannel)
{
    if (CTRACK* pTrack = LookupTrack(nTrack, g_pSeq)) {
        pTrack->SETPORT(CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(nChannel));
        NotifyViews(NULL, HINT_TRACKPROPS, nTrack);
    }
}

void ImportDrop(CAudioView* p, HDROP hDrop, UINT nFiles)
{
    POINT pt = {};
    DragQueryPoint(hDrop, &pt);
    LONG lSample = PixelsToSamples(pt.x, p->hScale);
    if (lSample < 0)
        lSample = 0;
    LONG lTick = g_pSeq->m_pTempoMap->SAMPLE2TICK(lSample, SEQGETSAMPLERATE());
    LONG v = PixelsToSamples(pt.y, p->vScale);
    int r = v < 0 ? -1 : (int)(v / 32768);
    int nRows = (int)p->rows.size();
    if (r < 0 || r >= nRows)
        return;
    DropSide left, right;
    left.nTrack = p->rows[r].nTrack;
    left.pRowClip = p->rows[r].pActiveClip;
    if (r + 1 < nRows) {
        right.nTrack = p->rows[r + 1].nTrack;
        right.pRowClip = p->rows[r + 1].pActiveClip;
    } else {
        right.nTrack = left.nTrack + 1;
    }
    if (right.nTrack > SEQ_MAXTRACK)
        right.nTrack = -1;              // no track after the last for a right channel
    for (DropSide* pSide : { &left, &right })
        if (CTRACK* pTrack = pSide->nTrack >= 0 ? LookupTrack(pSide->nTrack, g_pSeq) : nullptr)
            pSide->nPort = pTrack->m_nPort;

    AUDSETPROGRESSADVISE(GetMultiPassProgressAdvise((int)nFiles));
    BOOL bRead = ReadDroppedFiles(hDrop, nFiles, lSample, &left, &right);
    AUDSETPROGRESSADVISE(GetProgressAdvise());
    if (!bRead)
        return;
    if (right.nTrack < 0 && right.events.GETLENGTH()) {
        right.events.DESTROYALL();
        right.events.REMOVEALL();
    }

    for (DropSide* pSide : { &left, &right })
        if (pSide->events.GETLENGTH() && !InsertDropSide(pSide, lTick))
            return;

    BOOL bLeft = left.events.GETLENGTH() > 0, bRight = right.events.GETLENGTH() > 0;
    // tracks already playing on audio ports keep them
    if (bLeft && !(left.nPort < 0))
        SetDroppedTrackPort(left.nTrack, bRight ? 0 : 2);
    if (bRight && !(right.nPort < 0))
        SetDroppedTrackPort(right.nTrack, 1);

    if (!g_bPlaying && !g_bRecording) {
        g_pSeq->SETCLOCKSOURCE(3);
        SetClockButton(3);
        if (g_nChanges++ == 0)
            UpdateMainTitle();
    }
}

} // namespace

void DropWaveFiles(CAudioView* p, HDROP hDrop)
{
    UINT nFiles = DragQueryFile(hDrop, 0xFFFFFFFF, NULL, 0);
    if (nFiles == 0 || !g_pSeq) {
        DragFinish(hDrop);
        return;
    }
    BOOL bWasPlaying = g_bPlaying && !g_bRecording;
    if (bWasPlaying)
        StopTransport();
    ImportDrop(p, hDrop, nFiles);
    if (bWasPlaying)
        PlayFromNow();
    DragFinish(hDrop);
}
