/*
 * Holds the current song with its path, titles and modified mark, and copies, compares and writes
 * back its settings. A song is replaced in two ways: ResetSong makes an empty one and destroys the
 * old, while SetCurrentSeq installs a given one and hands the old back. Loading a file uses both
 * in that order, so the caller of SetCurrentSeq is left with the empty song to destroy. The
 * record-by-channel table lives outside the song while it is current: SetCurrentSeq takes it out
 * and StoreSongSettings puts it back before a write.
 */
#include "core/song.h"
#include <string.h>
#include <utility>
#include <vector>
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "core/songfile.h"
#include "core/songfilename.h"
#include "shell/helpers/mainwnd.h"
#include "shell/dialogs/msgbox.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "core/trackhelp.h"
#include "shell/viewbase/viewproto.h"
#include "core/cmds/solo.h"
#include "core/fileinfo/filestats.h"

CSEQ* g_pSeq = nullptr;
char g_szSongPath[MAX_PATH];
char g_szSongTitle[MAX_PATH];
char g_szUntitled[64];

int SeqGetFileFormat(const CSEQ* pSeq)
{
    return pSeq->m_nFileFormat;
}

void SeqSetFileFormat(CSEQ* pSeq, int nFormat)
{
    pSeq->m_nFileFormat = (WORD)nFormat;
}

static void LoadUntitledText()
{
    LoadString(GetModuleHandle(NULL), IDS_UNTITLED, g_szUntitled, sizeof g_szUntitled);
}

void UpdateMainTitle()
{
    LoadUntitledText();
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szFormat[32], szApp[64], szTitle[MAX_PATH + 80];
    LoadString(hInst, IDS_MAIN_TITLE_FORMAT, szFormat, sizeof szFormat);
    LoadString(hInst, IDS_APP_TITLE, szApp, sizeof szApp);
    // The format takes the program's title, the song's title or the untitled text, and one
    // character: an asterisk with changes pending, else a blank.
    wsprintf(szTitle, szFormat, szApp, *g_szSongTitle ? g_szSongTitle : g_szUntitled, g_nChanges ? '*' : ' ');
    if (g_hwndFrame)
        SetWindowText(g_hwndFrame, szTitle);
}

LPCSTR GetSongDisplayName(BOOL bTitle)
{
    // An empty path is what marks a song as untitled, whichever form is asked for. The text is
    // loaded here if no title update has done so yet.
    if (!*g_szSongPath) {
        if (!*g_szUntitled)
            LoadUntitledText();
        return g_szUntitled;
    }
    return bTitle ? g_szSongTitle : g_szSongPath;
}

void CountSongChange()
{
    WORD nBefore = g_nChanges;
    // The count stops at 65535: one more step would wrap it to 0, and a modified song would pass
    // for an unmodified one.
    if (g_nChanges != 0xFFFF)
        g_nChanges++;
    if (nBefore == 0)
        UpdateMainTitle();
}

BOOL QuerySaveChanges()
{
    if (!g_nChanges)
        return TRUE;
    char szText[128], szTail[64];
    LoadString(GetModuleHandle(NULL), IDS_HAS_CHANGED_SAVE, szTail, sizeof szTail);
    // The name is cut so that the tail fits whole. lstrcpyn counts the terminator: with a tail of
    // 20 characters the limit is 108, so at most 107 of the name are kept, and 107 + 20 + 1 fills
    // the 128 bytes exactly.
    lstrcpyn(szText, GetSongDisplayName(TRUE), (int)(sizeof szText - strlen(szTail)));
    strcat(szText, szTail);
    MessageBeep(MB_ICONQUESTION);
    switch (MsgBoxYesNoCancel(g_hwndFrame, szText, MB_ICONQUESTION, IDH_SAVE_CHANGES)) {
    // A save that fails or is called off answers FALSE here, which stops the caller just as Cancel
    // does; otherwise the edits would be lost with the old song.
    case IDYES: return SaveSong(FALSE, NULL);
    case IDNO: return TRUE;
    }
    return FALSE;
}

static void SetSongPath(LPCSTR pszPath)
{
    lstrcpyn(g_szSongPath, pszPath, sizeof g_szSongPath);
    CharLower(g_szSongPath);
    lstrcpyn(g_szSongTitle, *pszPath ? FileTitleOf(pszPath) : "", sizeof g_szSongTitle);
    CharUpper(g_szSongTitle);
}

BOOL ResetSong()
{
    // The views hear of the closing while the old song still exists, and the undo records go
    // before the song they refer to. If no new song can be made, HINT_SONGOPENED gives the views
    // the old one back.
    NotifyViews(NULL, HINT_SONGCLOSING, 0);
    ClearUndoHistory();
    CSEQ* pNew = CSEQ::CREATE();
    if (!pNew) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        NotifyViews(NULL, HINT_SONGOPENED, 0);
        return FALSE;
    }
    // the transport lets go of the old song before it is destroyed
    CTRANSPORT::SETPLAYSEQ(pNew);
    // The global is switched before the old song is destroyed, so code that runs during the
    // destruction finds the new song in g_pSeq.
    CSEQ* pOld = g_pSeq;
    g_pSeq = pNew;
    if (pOld)
        CSEQ::DESTROY(pOld);
    if (GetSoloTrack(NULL))
        UnsoloTracks();
    // This table is not part of the song, so a new song does not clear it by itself.
    ChannelTrackTable = ChannelTracks();
    CAUDIORECORDMAPPER::CLEARALL();
    CAUDTRANSPORT::SETSAMPLERATE(-1);
    SetSongPath("");
    if (g_nChanges) {
        g_nChanges = 0;
        UpdateMainTitle();
    }
    // Success sends no HINT_SONGOPENED: SetCurrentSeq does that, and may be called with g_pSeq
    // itself for the purpose, as after a missing default template.
    return TRUE;
}

CSEQ* SetCurrentSeq(CSEQ* pSeq, LPCSTR pszPath, HWND hwndSender, BOOL bMayPopInfo)
{
    CSEQ* pOld = g_pSeq;
    // no undo record may outlive the song it was made on
    if (pOld != pSeq)
        ClearUndoHistory();
    g_pSeq = pSeq;
    SetSongPath(pszPath ? pszPath : "");
    g_bAutoPunch = FALSE;
    g_lPunchIn = g_lPunchOut = 0;
    ChannelTrackTable.wEnable = pSeq->m_recordByChannel.wEnable;
    for (int i = 0; i < 16; i++)
        ChannelTrackTable.awTrack[i] = pSeq->m_recordByChannel.abTrack[i];
    // Cleared before the title is built, or the new song would be shown with the modified mark of
    // the old one.
    g_nChanges = 0;
    UpdateMainTitle();
    NotifyViews(hwndSender, HINT_SONGOPENED, 0);
    // while playing (a play-list switch) the transport keeps its own song
    if (!g_bPlaying)
        CTRANSPORT::SETPLAYSEQ(pSeq);
    // MIDI echo follows the track view's current track; if the new song has no such track, the
    // echo is left as it was.
    if (CTRACK* pTrack = LookupTrack(GetTrackViewCurrentTrack(), pSeq))
        SetEchoFromTrack(pTrack);
    // Posted, not sent: the information window opens only after this call has returned and the
    // caller has dealt with the old song.
    if (bMayPopInfo && g_hwndFrame && GetActiveWindow() == g_hwndFrame && pSeq->m_bPopUpInfo)
        PostMessage(g_hwndFrame, WM_COMMAND, IDM_FILE_INFO, 0);
    return pOld;
}

void StoreSongSettings()
{
    if (!g_pSeq)
        return;
    g_pSeq->m_recordByChannel.wEnable = ChannelTrackTable.wEnable;
    for (int i = 0; i < 16; i++)
        g_pSeq->m_recordByChannel.abTrack[i] = (BYTE)ChannelTrackTable.awTrack[i];
    // the editing time only: a revision is counted by a real save of the song's file
    UpdateFileStats(FALSE, g_pSeq);
    if (!g_hwndMDIClient)
        return;
    // taken first: a view may close while it stores its edits
    std::vector<HWND> views;
    // Only the handles are collected here. Walking on from a window that closed during its own
    // message would lose the rest of the chain; IsWindow below skips those that are gone.
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        views.push_back(hwnd);
    for (HWND hwnd : views)
        if (IsWindow(hwnd))
            SendMessage(hwnd, WMU_COMMITEDITS, 0, 0);
}

// ---------------------------------------------------------------------------
// The settings block

static void GetSettingValues(const CSEQ* pSeq, SongSettingValues* p)
{
    // A new setting needs a line here, in CompareSettingValues and in PutSongSettings, and a
    // SONGSET_ bit below SONGSET_INFO0; left out of one of them, it would be lost or its change
    // missed.
    p->nTimebase = pSeq->m_nTimebase;
    p->nFileFormat = pSeq->m_nFileFormat;
    p->nClockSource = pSeq->m_nClockSource;
    p->bMarkMidi = pSeq->m_bMarkMidi;
    p->bPopUpInfo = pSeq->m_bPopUpInfo;
    p->wTrackChanged = pSeq->m_wTrackChanged;
    p->wMetroDurationUnit = pSeq->m_wMetroDurationUnit;
    p->metronome = pSeq->m_metronome;
    p->midiInFilter = pSeq->m_midiInFilter;
    p->midiOutSync = pSeq->m_midiOutSync;
    p->midiEcho = pSeq->m_midiEcho;
    p->shuttle = pSeq->m_shuttle;
    p->recordByChannel = pSeq->m_recordByChannel;
}

BOOL GetSongSettings(const CSEQ* pSeq, SongSettings* p)
{
    GetSettingValues(pSeq, &p->values);
    BOOL bOk = TRUE;
    for (int i = 0; i < SEQINFO_COUNT; i++) {
        // An empty text clears the target, so a block used before keeps no old text. After a
        // failed copy the loop goes on, and the FALSE at the end tells that the block is
        // incomplete.
        if (pSeq->m_astrInfo[i].ISEMPTY())
            p->astrInfo[i].EMPTY();
        else if (!p->astrInfo[i].SETTEXT(pSeq->m_astrInfo[i].GETTEXT()))
            bOk = FALSE;
    }
    return bOk;
}

// member by member: some of the records have padding between their members
static bool SameMetronome(const SEQMETRONOME& a, const SEQMETRONOME& b)
{
    return a.wPlayback == b.wPlayback && a.wRecording == b.wRecording && a.wAccent == b.wAccent
        && a.wCountIn == b.wCountIn && a.wClickDuration == b.wClickDuration && a.wSpeaker == b.wSpeaker
        && a.wMidiNote == b.wMidiNote && a.wPort == b.wPort && a.wChannel == b.wChannel
        && a.wFirstKey == b.wFirstKey && a.wOtherKey == b.wOtherKey && a.wFirstVel == b.wFirstVel
        && a.wOtherVel == b.wOtherVel;
}

static bool SameOutSync(const SEQMIDIOUTSYNC& a, const SEQMIDIOUTSYNC& b)
{
    return a.wSearchback == b.wSearchback && a.wZeroControllers == b.wZeroControllers
        && a.wSongPointer == b.wSongPointer && a.wClock == b.wClock && a.wContinue == b.wContinue
        && a.wSyncPort == b.wSyncPort && a.wLocateDelay == b.wLocateDelay
        && a.wMachineControl == b.wMachineControl && a.wMmcId == b.wMmcId;
}

static bool SameEcho(const CMIDIECHO& a, const CMIDIECHO& b)
{
    return a.wMode == b.wMode && a.nPort == b.nPort && a.nChannel == b.nChannel && a.nKeyPlus == b.nKeyPlus
        && a.nVelPlus == b.nVelPlus;
}

static bool SameShuttle(const SEQSHUTTLE& a, const SEQSHUTTLE& b)
{
    return a.wStopAt == b.wStopAt && a.wRewindTo == b.wRewindTo && a.wRestart == b.wRestart
        && a.lRewindTo == b.lRewindTo && a.lStopAt == b.lStopAt;
}

static bool SameRecordByChannel(const SEQRECORDBYCHANNEL& a, const SEQRECORDBYCHANNEL& b)
{
    // A byte array has no padding, so memcmp is sound for it; the enable word is compared apart
    // because a gap could lie between the two.
    return a.wEnable == b.wEnable && !memcmp(a.abTrack, b.abTrack, sizeof a.abTrack);
}

static DWORD CompareSettingValues(const SongSettingValues& a, const SongSettingValues& b)
{
    DWORD dw = 0;
    if (a.nTimebase != b.nTimebase) dw |= SONGSET_TIMEBASE;
    if (a.nFileFormat != b.nFileFormat) dw |= SONGSET_FORMAT;
    if (a.nClockSource != b.nClockSource) dw |= SONGSET_CLOCKSOURCE;
    if (a.bMarkMidi != b.bMarkMidi) dw |= SONGSET_MARKMIDI;
    if (a.bPopUpInfo != b.bPopUpInfo) dw |= SONGSET_POPUPINFO;
    if (a.wTrackChanged != b.wTrackChanged) dw |= SONGSET_TRACKCHANGED;
    if (a.wMetroDurationUnit != b.wMetroDurationUnit) dw |= SONGSET_METROUNIT;
    if (!SameMetronome(a.metronome, b.metronome)) dw |= SONGSET_METRONOME;
    if (a.midiInFilter.wTypes != b.midiInFilter.wTypes || a.midiInFilter.wChannels != b.midiInFilter.wChannels)
        dw |= SONGSET_MIDIINFILTER;
    if (!SameOutSync(a.midiOutSync, b.midiOutSync)) dw |= SONGSET_MIDIOUTSYNC;
    if (!SameEcho(a.midiEcho, b.midiEcho)) dw |= SONGSET_MIDIECHO;
    if (!SameShuttle(a.shuttle, b.shuttle)) dw |= SONGSET_SHUTTLE;
    if (!SameRecordByChannel(a.recordByChannel, b.recordByChannel)) dw |= SONGSET_RECORDBYCHANNEL;
    return dw;
}

DWORD CompareSongSettings(const CSEQ* pSeq, const SongSettings& s)
{
    SongSettingValues v;
    GetSettingValues(pSeq, &v);
    DWORD dw = CompareSettingValues(v, s.values);
    // Text 0 answers with bit 0x2000 and text 3 with 0x10000, above the thirteen bits of the plain
    // values.
    for (int i = 0; i < SEQINFO_COUNT; i++)
        if (pSeq->m_astrInfo[i] != s.astrInfo[i])
            dw |= SONGSET_INFO0 << i;
    return dw;
}

void PutSongSettings(CSEQ* pSeq, SongSettings* pSettings, DWORD dw)
{
    const SongSettingValues* p = &pSettings->values;
    if (dw & SONGSET_TIMEBASE) pSeq->m_nTimebase = p->nTimebase;
    if (dw & SONGSET_FORMAT) pSeq->m_nFileFormat = p->nFileFormat;
    if (dw & SONGSET_CLOCKSOURCE) pSeq->m_nClockSource = p->nClockSource;
    if (dw & SONGSET_MARKMIDI) pSeq->m_bMarkMidi = p->bMarkMidi;
    if (dw & SONGSET_POPUPINFO) pSeq->m_bPopUpInfo = p->bPopUpInfo;
    if (dw & SONGSET_TRACKCHANGED) pSeq->m_wTrackChanged = p->wTrackChanged;
    if (dw & SONGSET_METROUNIT) pSeq->m_wMetroDurationUnit = p->wMetroDurationUnit;
    if (dw & SONGSET_METRONOME) pSeq->m_metronome = p->metronome;
    if (dw & SONGSET_MIDIINFILTER) pSeq->m_midiInFilter = p->midiInFilter;
    if (dw & SONGSET_MIDIOUTSYNC) pSeq->m_midiOutSync = p->midiOutSync;
    if (dw & SONGSET_MIDIECHO) pSeq->m_midiEcho = p->midiEcho;
    if (dw & SONGSET_SHUTTLE) pSeq->m_shuttle = p->shuttle;
    if (dw & SONGSET_RECORDBYCHANNEL) pSeq->m_recordByChannel = p->recordByChannel;
    // The swap leaves the song's former texts in pSettings. A second call with the same block
    // would therefore bring those back, while the plain values above are copied and can be put
    // again.
    for (int i = 0; i < SEQINFO_COUNT; i++)
        if (dw & (SONGSET_INFO0 << i))
            std::swap(pSeq->m_astrInfo[i], pSettings->astrInfo[i]);
}
