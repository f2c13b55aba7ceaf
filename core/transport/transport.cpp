// Play, Stop, Rewind and the end of playback; the count-in and sync status.
#include "core/transport/transport.h"
#include "core/transport/startadvise.h"
#include "core/song.h"
#include "tarvek.h"
#include "res_transport.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"      // MsgLine
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "app/frame/startup.h"               // g_bExitAfterPlay
#include "shell/helpers/settings.h"            // g_bRewindAtEnd
#include "shell/viewbase/viewproto.h"          // g_nChanges

// Holds the result of the last START until StopTransport or an ended idle clears it, so it can
// still be TRUE just after the engine has stopped by itself; TransportIdle catches up.
BOOL g_bPlaying;
BOOL g_bRecording;

enum { CLOCK_INTERNAL = 0, CLOCK_MIDI = 1, CLOCK_SMPTE = 2, CLOCK_AUDIO = 3 };

static BOOL IsSongModified()
{
    return g_nChanges != 0;
}

// Polls the engine and acts on its answer. A change to the next song returns early with both flags
// as they are; only SEQIDLE_ENDED runs the closing work.
void TransportIdle()
{
    int r = CTRANSPORT::IDLE();
    if (r == SEQIDLE_NOTHING && g_bRecording && g_pSeq)
        FollowRecordPosition(g_pSeq->m_lNow);
    if (r == SEQIDLE_NEXTSEQ) {
        PlayListTransportEvent(2);
        return;
    }
    if (r != SEQIDLE_ENDED)
        return;
    // An ended answer that comes when nothing is marked as playing skips the closing work and only
    // refreshes the buttons.
    if (g_bPlaying) {
        if (g_bRecording)
            StopRecording(FALSE);           // the engine has stopped already
        // Cleared before the restart below, since StartPlayback refuses while g_bPlaying is set.
        g_bRecording = g_bPlaying = FALSE;
        FinishRecording();
        CommitFaderRecording();
        if (!PlayListTransportEvent(3)) {
            // With unsaved changes the program stays open, and the end is handled like any other,
            // rewind and restart included.
            if (g_bExitAfterPlay && !IsSongModified()) {
                PostMessage(g_hwndFrame, WM_CLOSE, 0, 0);
            } else if (g_pSeq) {
                const SEQSHUTTLE& sh = g_pSeq->m_shuttle;
                WORD nClock = g_pSeq->m_nClockSource;
                if (sh.wRewindTo && (nClock == CLOCK_INTERNAL || nClock == CLOCK_AUDIO))
                    g_pSeq->REWIND();
                // a loop of no length would start again at once, for ever
                BOOL bNoLoop = nClock == CLOCK_INTERNAL && sh.wRewindTo && sh.wStopAt && sh.lRewindTo == sh.lStopAt;
                // With the internal clock, rewinding to 960 and stopping at 960 gives bNoLoop, so
                // playback stays stopped.
                if (sh.wRestart && !bNoLoop)
                    StartPlayback(NULL);
            }
        }
        NotifyStaffViews(0);
        EnableAudioMeterTest(TRUE);
    }
    SetTransportButtons(g_bPlaying, g_bRecording);
}

// Returns FALSE when already playing or when the engine refuses. The meter test is off during
// playback and comes back on if the start fails.
BOOL StartPlayback(LONG* plStart)
{
    if (g_bPlaying)
        return FALSE;
    EnableAudioMeterTest(FALSE);
    // The current song is set only if the play list does not take over the start.
    if (!PlayListTransportEvent(0)) {
        CTRANSPORT::SETPLAYSEQ(g_pSeq);
        CTRANSPORT::SETNEXTSEQ(NULL);
    }
    CTRANSPORT::SETRECORDTRACK(GetTrackViewCurrentTrack());
    {
        // The inner block destroys the advise object as soon as START returns, before the buttons
        // change.
        CStartPlayAdvise advise;
        g_bPlaying = CTRANSPORT::START(&advise, plStart);
    }
    SetTransportButtons(g_bPlaying, g_bRecording);
    if (g_bPlaying) {
        PlayListTransportEvent(1);
        NotifyStaffViews(1);
    } else {
        FinishRecording();                  // a recording armed before the start is closed
        EnableAudioMeterTest(TRUE);
    }
    return g_bPlaying;
}

BOOL PlayFromNow()
{
    if (g_bPlaying || !g_pSeq)
        return FALSE;
    // Only a position beyond the end goes back: with the end at 1920, 2400 becomes 0 but 1920
    // stays.
    if (g_bRewindAtEnd && g_pSeq->GETENDTIME() < g_pSeq->m_lNow)
        g_pSeq->SETNOW(0);
    return StartPlayback(NULL);
}

// Does nothing when not playing, so OnRewind can call it unconditionally. Recording is ended
// before the engine is stopped.
void StopTransport()
{
    if (!g_bPlaying)
        return;
    if (g_bRecording)
        StopRecordingIfRecording();
    CTRANSPORT::STOP(0);
    // A stop by hand also cancels a pending exit after play.
    g_bExitAfterPlay = g_bRecording = g_bPlaying = FALSE;
    SetTransportButtons(FALSE, FALSE);
    FinishRecording();
    CommitFaderRecording();
    if (g_pSeq && g_pSeq->m_shuttle.wRewindTo && g_pSeq->m_nClockSource == CLOCK_INTERNAL)
        g_pSeq->REWIND();
    PlayListTransportEvent(4);
    NotifyStaffViews(0);
    EnableAudioMeterTest(TRUE);
}

// ---------------------------------------------------------------------------
// The commands

void OnPlayStop()
{
    if (g_bPlaying)
        StopTransport();
    else
        PlayFromNow();
}

// With auto punch a second press stops the whole transport; without it only the recording ends.
void OnRecord()
{
    if (g_bAutoPunch) {
        if (g_bRecording)
            StopTransport();
        else if (g_bPlaying)
            MessageBeep(0);                 // auto punch cannot start while playing
        else
            StartRecording(GetTrackViewCurrentTrack());
    } else {
        if (g_bRecording)
            StopRecordingIfRecording();     // playback goes on
        else
            StartRecording(GetTrackViewCurrentTrack());
    }
    SetTransportButtons(g_bPlaying, g_bRecording);
}

void OnRewind()
{
    StopTransport();
    if (!g_pSeq)
        return;
    g_pSeq->REWIND();
    // A negative GetKeyState means Shift is down; playback restarts only if the song's restart
    // flag is set too.
    if (g_pSeq->m_shuttle.wRestart && GetKeyState(VK_SHIFT) < 0)
        StartPlayback(NULL);
}

void OnCancelLoopTake()
{
    // The take is cancelled only if the first call allows it; a refusal by either one beeps.
    if (CTRANSPORT::CANCANCELLOOPRECORDTAKE() && CTRANSPORT::CANCELLOOPRECORDTAKE()) {
        char sz[128];
        LoadString(GetModuleHandle(NULL), IDS_LOOP_TAKE_ZAPPED, sz, sizeof sz);
        MsgLine("%s", sz);
    } else {
        MessageBeep(0);
    }
}
