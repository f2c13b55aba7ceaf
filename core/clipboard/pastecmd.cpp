/*
 * Writes the clipboard song into a working song, once or several times at a fixed interval. Invoke
 * takes its settings from the dialog and InvokeFromScript from script arguments; both pass them
 * through TakePasteFields into the members and then call Do. Prepare gives the shadow its own
 * copies of what will be changed in place, so it has to run before Apply, which brings the clip to
 * the song's timebase and then adds events first and maps second. Each pass gets its place from
 * Offset and each clip track its destination from DestTrack, so range checks sit in those two.
 */
#include <string.h>
#include "core/clipboard/pastecmd.h"
#include "tarvek.h"
#include "orvutil.h"
#include "resource.h"
#include "core/clipboard/clipsong.h"
#include "core/selection.h"
#include "core/shadow.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"

// The order is that of s_aPasteFields and also of the script arguments, which InvokeFromScript
// reads at ppItems[1 + PF_...]. A field moved here must move in the table too, and scripts
// recorded earlier would then bind to the wrong fields.
enum {
    PF_TIME, PF_TRACK, PF_ONETRACK, PF_REPEATS, PF_INTERVAL, PF_HOW, PF_EVENTS, PF_TEMPOS, PF_METERS,
    PF_MARKERS, PF_COUNT
};

// Static, so choices such as the repeat count and new or existing clips are offered again at the
// next paste. Invoke overwrites time, track and interval every time. The track is counted from 1
// here, but from 0 in the members.
static DlgField s_aPasteFields[PF_COUNT] = {
    { IDC_PASTE_TIME, VT_TIME, 0, 0, 0 },
    { IDC_PASTE_TRACK, VT_INT, 1, 1, 32767 },
    { IDC_PASTE_ONETRACK, FK_CHECK, 0, 0, 0 },
    { IDC_PASTE_REPEATS, VT_INT, 1, 1, 32767 },
    { IDC_PASTE_INTERVAL, VT_TIME, 0, 0, 0 },
    { IDC_PASTE_NEWCLIPS, FK_RADIO, 0, IDC_PASTE_NEWCLIPS, IDC_PASTE_INTOCLIPS },
    { IDC_CLIP_EVENTS, FK_CHECK, 1, 0, 0 },
    { IDC_CLIP_TEMPOS, FK_CHECK, 0, 0, 0 },
    { IDC_CLIP_METERS, FK_CHECK, 0, 0, 0 },
    { IDC_CLIP_MARKERS, FK_CHECK, 0, 0, 0 },
};

static BOOL ClipHasTracks() { return ClipboardSong.pSeq && ClipboardSong.pSeq->m_tracks.GETCOUNT() > 0; }
static BOOL ClipHasMarkers() { return ClipboardSong.pSeq && ClipboardSong.pSeq->m_markerMap.GETCOUNT() > 0; }

// Track and clip choices matter to events alone, so they follow the events box. Time, repeats and
// interval are left alone because the maps use them too. The clip song must exist: Invoke has
// checked that before it opens the dialog.
static void PasteFollowEvents(HWND hDlg)
{
    BOOL bEvents = IsDlgButtonChecked(hDlg, IDC_CLIP_EVENTS) == BST_CHECKED;
    EnableWindow(GetDlgItem(hDlg, IDC_PASTE_TRACK), bEvents);
    EnableWindow(GetDlgItem(hDlg, IDC_PASTE_NEWCLIPS), bEvents);
    EnableWindow(GetDlgItem(hDlg, IDC_PASTE_INTOCLIPS), bEvents);
    // a clip of one track always goes to one track
    if (ClipboardSong.pSeq->m_tracks.GETCOUNT() != 1)
        EnableWindow(GetDlgItem(hDlg, IDC_PASTE_ONETRACK), bEvents);
}

static LRESULT CALLBACK PasteDlgHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        EnableWindow(GetDlgItem(hDlg, IDC_CLIP_EVENTS), ClipHasTracks());
        EnableWindow(GetDlgItem(hDlg, IDC_CLIP_TEMPOS), ClipboardSong.bHasTempo);
        EnableWindow(GetDlgItem(hDlg, IDC_CLIP_METERS), ClipboardSong.bHasMeter);
        EnableWindow(GetDlgItem(hDlg, IDC_CLIP_MARKERS), ClipHasMarkers());
        BOOL bOneTrack = ClipboardSong.pSeq->m_tracks.GETCOUNT() == 1;
        CheckDlgButton(hDlg, IDC_PASTE_ONETRACK, bOneTrack ? BST_CHECKED : BST_UNCHECKED);
        // This must come before PasteFollowEvents, which for a clip of several tracks disables the
        // box again if events are not ticked.
        EnableWindow(GetDlgItem(hDlg, IDC_PASTE_ONETRACK), !bOneTrack);
        PasteFollowEvents(hDlg);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_CLIP_EVENTS && HIWORD(wParam) == BN_CLICKED) {
        PasteFollowEvents(hDlg);
        return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// These defaults are what a script call without arguments pastes with. m_nStartTrack counts from
// 0, so 0 is the dialog's track 1.
CPasteCmd::CPasteCmd()
    : m_lStart(0), m_nStartTrack(0), m_bToOneTrack(0), m_nRepeats(1), m_lInterval(0), m_bIntoClips(0),
      m_bEvents(TRUE), m_bTempos(TRUE), m_bMeters(TRUE), m_bMarkers(TRUE)
{
}

int CPasteCmd::GetCommandId() { return IDM_EDIT_PASTE; }

BOOL CPasteCmd::Invoke(CSelection* pSel)
{
    CSEQ* pClip = ClipboardSong.pSeq;
    CSEQ* pSeq = pSel->GetSeq();
    if (!pClip || !pSeq)
        return FALSE;
    DlgField* f = s_aPasteFields;
    f[PF_TIME].lValue = pSeq->m_lNow;
    // Suggests the clip's own first track: number 4 is shown as 5, and TakePasteFields turns it
    // back into 4.
    f[PF_TRACK].lValue = (pClip->m_tracks.GETCOUNT() ? pClip->m_tracks[0]->m_nNumber : 0) + 1;
    LONG lLength = ClipboardSong.lLength;
    // The length is in the clip's ticks and the dialog shows the song's: 960 ticks at timebase 480
    // become 240 at 120. Only the local value is scaled, so cancelling leaves the clipboard as it
    // was.
    if (pSeq->m_nTimebase != pClip->m_nTimebase)
        lLength = MULDIV32(lLength, pSeq->m_nTimebase, pClip->m_nTimebase);
    // With the clip's length as interval, repeats follow one another without gap or overlap.
    f[PF_INTERVAL].lValue = lLength;
    // A tick kept from an earlier paste has to go if this clip lacks the kind, since the hook
    // disables that box and the user could not clear it.
    if (!ClipHasTracks()) f[PF_EVENTS].lValue = 0;
    if (!ClipboardSong.bHasTempo) f[PF_TEMPOS].lValue = 0;
    if (!ClipboardSong.bHasMeter) f[PF_METERS].lValue = 0;
    if (!ClipHasMarkers()) f[PF_MARKERS].lValue = 0;
    if (!DoFieldDialog(g_hwndFrame, IDD_PASTE, f, PF_COUNT, PasteDlgHook))
        return FALSE;
    QelRecordHook(f, PF_COUNT, GetScriptName());
    return TakePasteFields(f) && Do(pSel);
}

// Returns FALSE if no kind is chosen; both callers then skip Do.
BOOL CPasteCmd::TakePasteFields(const DlgField* f)
{
    m_lStart = (LONG)f[PF_TIME].lValue;
    m_nStartTrack = (WORD)((short)f[PF_TRACK].lValue - 1);
    m_bToOneTrack = f[PF_ONETRACK].lValue != 0;
    m_nRepeats = (WORD)f[PF_REPEATS].lValue;
    m_lInterval = (LONG)f[PF_INTERVAL].lValue;
    m_bIntoClips = f[PF_HOW].lValue != 0;
    m_bEvents = f[PF_EVENTS].lValue != 0;
    m_bTempos = f[PF_TEMPOS].lValue != 0;
    m_bMeters = f[PF_METERS].lValue != 0;
    m_bMarkers = f[PF_MARKERS].lValue != 0;
    return m_bEvents || m_bTempos || m_bMeters || m_bMarkers;
}

// Without arguments everything is pasted as new clips at 0 from track 1, once;
// with the ten a recorded paste has, where and how the dialog said.
QelValue CPasteCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    // Item 0 is the command itself, so one item means no arguments.
    if (nItems <= 1) {
        Do(pSel);
        return g_qvNil;
    }
    // Bound into a copy, so that a script does not change what the dialog offers next.
    DlgField aBind[PF_COUNT];
    memcpy(aBind, s_aPasteFields, sizeof aBind);
    QelBindCommandArgs(nItems, ppItems, pCtx, PF_COUNT, aBind);    // a bad argument ends the script here
    // the dialog's limits of the track and the count: no track 0, no pass repeated 65,535 times
    QelEvalInt(ppItems[1 + PF_TRACK], pCtx, 1, SEQ_MAXTRACK + 1);
    QelEvalInt(ppItems[1 + PF_REPEATS], pCtx, 1, 32767);
    if (TakePasteFields(aBind))
        Do(pSel);
    return g_qvNil;
}

// the destination of a clip track; past the last track number it is refused (-1)
int CPasteCmd::DestTrack(int nClipTrack, CSEQ* pClip) const
{
    // Keeps the spacing between clip tracks: tracks 2 and 5 pasted from track 7 go to 7 and 10.
    // With m_bToOneTrack every clip track gets m_nStartTrack.
    int nFirst = pClip->m_tracks.GETCOUNT() ? pClip->m_tracks[0]->m_nNumber : 0;
    int n = m_bToOneTrack ? m_nStartTrack : nClipTrack + (m_nStartTrack - nFirst);
    return n >= 0 && n <= SEQ_MAXTRACK ? n : -1;
}

// start + r × interval; FALSE past the song's last time (no overflow either)
BOOL CPasteCmd::Offset(int r, LONG* plOffset) const
{
    // Start 1920 and interval 960 give 3840 for pass 2, the third. On FALSE *plOffset is not
    // written.
    long long ll = (long long)m_lStart + (long long)r * m_lInterval;
    if (ll < 0 || ll > SEQ_MAXTIME)
        return FALSE;
    *plOffset = (LONG)ll;
    return TRUE;
}

BOOL CPasteCmd::Prepare(CSelection* pSel, CShadowSeq* pShadow)
{
    CSEQ* pClip = ClipboardSong.pSeq;
    CSEQ* pSeq = pSel->GetSeq();
    if (!pClip)
        return FALSE;
    // Pasting into clips changes existing ones, and which clip takes an event is known only in
    // Apply, so every clip on a destination track is cloned. New clips leave the existing ones
    // alone and need none of this.
    if (m_bEvents && m_bIntoClips) {
        for (int i = 0; i < pClip->m_tracks.GETCOUNT(); i++) {
            int nDest = DestTrack(pClip->m_tracks[i]->m_nNumber, pClip);
            CTRACK* pTrack = NULL;
            // A missing track is no error here, as DestTrackIn creates it later. A refused number
            // is skipped too, and PasteClips fails on it.
            if (nDest < 0 || !pSeq->m_tracks.LOOKUP(nDest, &pTrack) || !pTrack)
                continue;
            // PasteClips will put a first clip into an empty track, so the track itself needs a
            // clone.
            if (pTrack->m_streams.GETCOUNT() == 0) {
                if (!ShadowCloneTrack(pShadow, nDest, NULL))
                    return FALSE;
            }
            for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++)
                if (!ShadowCloneStream(pShadow, pTrack->m_streams[c], NULL))
                    return FALSE;
        }
    }
    // The conditions for the three maps must cover those in PasteMaps, or it would write to a map
    // that has not been copied.
    if (m_bTempos && ClipboardSong.bHasTempo && !ShadowCopyTempoMap(pShadow))
        return FALSE;
    if (m_bMeters && ClipboardSong.bHasMeter && !ShadowCopyMeterMap(pShadow))
        return FALSE;
    if (m_bMarkers && ClipHasMarkers() && !ShadowCopyMarkerMap(pShadow))
        return FALSE;
    return TRUE;
}

// the working song's track of that number, or a new one with the clip track's properties
CTRACK* CPasteCmd::DestTrackIn(CSEQ* pWork, int nTrack, CTRACK* pPropsFrom)
{
    CTRACK* pTrack = NULL;
    if (pWork->m_tracks.LOOKUP(nTrack, &pTrack) && pTrack)
        return pTrack;
    pTrack = CTRACK::CREATE(pWork, nTrack);
    if (!pTrack)
        return NULL;
    MarkTrackMoved(pTrack);
    // Only a new track takes the clip track's properties; an existing one keeps its own.
    pPropsFrom->COPYPROPSTO(pTrack);
    return pTrack;
}

// Gathers all tracks and all passes in one new clip. Apply calls it only for a clip of several
// tracks, so m_tracks[0] exists.
BOOL CPasteCmd::PasteMergedToOneTrack(CSEQ* pWork, CSEQ* pClip)
{
    // In one-track mode DestTrack ignores its first argument, so this only checks the range of
    // m_nStartTrack.
    if (DestTrack(0, pClip) < 0)
        return FALSE;
    CTRACK* pTrack = DestTrackIn(pWork, m_nStartTrack, pClip->m_tracks[0]);
    CSTREAM* pDest = pTrack ? CSTREAM::CREATE(pTrack) : NULL;
    if (!pDest)
        return FALSE;
    MarkStreamMoved(pDest);
    for (int r = 0; r < m_nRepeats; r++) {
        LONG lOffset;
        if (!Offset(r, &lOffset))
            return FALSE;
        for (int i = 0; i < pClip->m_tracks.GETCOUNT(); i++) {
            CTRACK* pSource = pClip->m_tracks[i];
            for (int c = 0; c < pSource->m_streams.GETCOUNT(); c++) {
                CSTREAM* pSrc = pSource->m_streams[c];
                if (!pDest->MERGEFROM(pSrc, pSrc->GETCOUNT(), lOffset))
                    return FALSE;
            }
        }
    }
    // The clip begins at the paste time, even if its first event comes later.
    return pDest->SETSTARTTIME(m_lStart, FALSE);
}

BOOL CPasteCmd::PasteClips(CSEQ* pWork, CSEQ* pClip)
{
    for (int i = 0; i < pClip->m_tracks.GETCOUNT(); i++) {
        CTRACK* pSource = pClip->m_tracks[i];
        int nDest = DestTrack(pSource->m_nNumber, pClip);
        CTRACK* pTrack = nDest >= 0 ? DestTrackIn(pWork, nDest, pSource) : NULL;
        if (!pTrack)
            return FALSE;
        for (int c = 0; c < pSource->m_streams.GETCOUNT(); c++) {
            CSTREAM* pSrc = pSource->m_streams[c];
            for (int r = 0; r < m_nRepeats; r++) {
                LONG lOffset;
                if (!Offset(r, &lOffset))
                    return FALSE;
                // As new clips, each pass gets a full clone of the source clip, moved by the
                // pass's offset.
                if (!m_bIntoClips) {
                    CSTREAM* pNew = pSrc->CREATECLONE(pTrack, TRUE, TRUE);
                    if (!pNew)
                        return FALSE;
                    MarkStreamMoved(pNew);
                    if (!pNew->SETSTARTTIME(pSrc->GETSTARTTIME() + lOffset, TRUE))
                        return FALSE;
                    continue;
                }
                // The search below needs a clip to find. This happens at most once per track,
                // since later events and passes find the clip made here.
                if (pTrack->m_streams.GETCOUNT() == 0) {
                    CSTREAM* pNew = CSTREAM::CREATE(pTrack);
                    if (!pNew)
                        return FALSE;
                    MarkStreamMoved(pNew);
                    pNew->SETSTARTTIME(lOffset, FALSE);
                }
                for (int k = 0; k < pSrc->GETCOUNT(); k++) {
                    // The event is copied before it is moved, so the clipboard can be pasted
                    // again. An event at 480 with offset 1920 lands at 2400.
                    CEVENT e(pSrc->GETAT(k));
                    if (!e.SETTIME(e.GETTIME() + lOffset))
                        return FALSE;
                    // Looked up for each event, so one source clip may spread over several
                    // existing clips. The insert goes behind events of the same time, which keeps
                    // the source order among equals.
                    CSTREAM* pNear = pTrack->FINDSTREAMNEARTIME(e.GETTIME());
                    if (!pNear || !pNear->INSERTAT(pNear->INDEXFORTIMEGT(e.GETTIME()), e))
                        return FALSE;
                }
            }
        }
    }
    return TRUE;
}

// a change to what is in force already changes nothing and is not added
static BOOL IsTempoInForce(CSEQ* pSeq, const CTEMPO& t)
{
    // Looks at the working map, including what this paste has already added. If the clip goes from
    // tempo A to B, the next pass adds A again because B is then in force; a clip with A alone
    // adds nothing more.
    return pSeq->m_pTempoMap->GETAT(pSeq->m_pTempoMap->INDEXFORTIME(t.m_lTime)).m_wTempo == t.m_wTempo;
}

static BOOL IsMeterInForce(CSEQ* pSeq, const CMETERKEY& mk)
{
    CMETERMAP& map = pSeq->m_meterMap;
    // Meter/keys are placed by measure but the lookup goes by time, hence the conversion to the
    // tick where the measure starts. Beats, beat value and key must all agree, so a change of key
    // alone is still added.
    CMETERKEY cur = map.GETAT(map.INDEXFORTIME(map.MBT2TICK(mk.m_nMeasure, 1, 0)));
    return cur.m_bBeats == mk.m_bBeats && cur.m_bBeatValue == mk.m_bBeatValue && cur.m_cKey == mk.m_cKey;
}

BOOL CPasteCmd::PasteMaps(CSEQ* pWork, CSEQ* pClip)
{
    for (int r = 0; r < m_nRepeats; r++) {
        LONG lOffset;
        if (!Offset(r, &lOffset))
            return FALSE;
        if (m_bTempos && ClipboardSong.bHasTempo)
            for (int i = 0; i < pClip->m_pTempoMap->GETCOUNT(); i++) {
                CTEMPO t = pClip->m_pTempoMap->GETAT(i);
                t.m_lTime += lOffset;
                if (IsTempoInForce(pWork, t))
                    continue;
                if (!pWork->m_pTempoMap->ADD(t))
                    return FALSE;
            }
        // An offset in measure 5 gives a base of 4, so clip measures 1 and 3 become 5 and 7. The
        // base is worked out again in each pass, because meters added by the pass before can
        // change which measure a tick lies in.
        if (m_bMeters && ClipboardSong.bHasMeter) {
            // measure 1 of the clip is the measure the offset lies in
            int nBase = pWork->m_meterMap.TICK2MEAS(lOffset) - 1;
            for (int i = 0; i < pClip->m_meterMap.GETCOUNT(); i++) {
                CMETERKEY mk = pClip->m_meterMap.GETAT(i);
                // Tested as int, before the cast to short could wrap the number.
                if (mk.m_nMeasure + nBase > 0x7FFF)
                    return FALSE;
                mk.m_nMeasure = (short)(mk.m_nMeasure + nBase);
                if (IsMeterInForce(pWork, mk))
                    continue;
                if (!pWork->m_meterMap.ADD(mk))
                    return FALSE;
            }
        }
        // Markers have no state in force, so each pass adds all of them.
        if (m_bMarkers)
            for (int i = 0; i < pClip->m_markerMap.GETCOUNT(); i++) {
                CMARKER m;
                if (!pClip->m_markerMap.GETAT(i, &m))
                    return FALSE;
                m.m_lTime += lOffset;
                if (!pWork->m_markerMap.ADD(m))
                    return FALSE;
            }
    }
    return TRUE;
}

BOOL CPasteCmd::Apply(CSelection* pWorkSel)
{
    CSEQ* pClip = ClipboardSong.pSeq;
    CSEQ* pWork = pWorkSel->GetSeq();
    if (!pClip || !pWork || m_nRepeats < 1)
        return FALSE;
    if (pWork->m_nTimebase != pClip->m_nTimebase) {
        // The length is scaled before SETPPQ, while the clip's old timebase is still there for the
        // ratio. The clipboard song itself is converted, because the offsets added later are in
        // the song's ticks.
        ClipboardSong.lLength = MULDIV32(ClipboardSong.lLength, pWork->m_nTimebase, pClip->m_nTimebase);
        if (!pClip->SETPPQ(pWork->m_nTimebase))
            return FALSE;
    }
    if (m_bEvents && pClip->m_tracks.GETCOUNT()) {
        // Merging applies only to new clips from several tracks. A single track, or pasting into
        // existing clips, goes through PasteClips, where DestTrack still sends everything to the
        // one track if asked.
        BOOL bOk = m_bToOneTrack && !m_bIntoClips && pClip->m_tracks.GETCOUNT() > 1
                   ? PasteMergedToOneTrack(pWork, pClip) : PasteClips(pWork, pClip);
        if (!bOk)
            return FALSE;
    }
    return PasteMaps(pWork, pClip);
}
