// Whether a command may run now: one table of rules over a snapshot of the
// program's state, asked by the menus and again before a key runs a command.
#include "app/commands/dispatch.h"
#include "resource.h"
#include "tarvek.h"
#include "orvaud.h"
#include "core/selection.h"
#include "core/song.h"
#include "core/undo.h"
#include "app/frame/frame.h"
#include "core/trackhelp.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "core/cmds/solo.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"
#include "audio/meters/audmeters.h"
#include "qel/qel.h"
#include "core/clipboard/clipsong.h"

// Decides whether a command id may run by matching it to one of these named conditions and testing
// that condition against a snapshot of the program. GetCmdState fills a CmdState from the song,
// selection, undo history and active view; IsCmdEnabledIn applies the general refusals, then finds
// the id's row in s_aRules, and RuleHolds evaluates the rule. IsCommandEnabled joins the two
// halves for a single question. The decision reads nothing but the snapshot, so the same id and
// state give the same answer. A new rule needs a name here and a case in RuleHolds, which
// otherwise lets the command through.
enum CmdRule {
    RULE_STOPPED, RULE_EXTRACT, RULE_PRINT, RULE_SEND, RULE_REJECTTAKE, RULE_PATCHCACHE,
    RULE_BYFILTER, RULE_EVENTS, RULE_CLIPS, RULE_UNDO, RULE_REDO, RULE_HISTORY, RULE_COPYCUT,
    RULE_PASTE, RULE_DELETE, RULE_TRACKS, RULE_CLONE, RULE_KILLWIPE, RULE_UNSOLO, RULE_AUDIOSETUP,
    RULE_CLIPCMDS, RULE_NEVER, RULE_NOSCRIPT
};

// Ranges are inclusive and the first match decides, so an id has one rule at most and combined
// conditions need a rule of their own. Gaps are meaningful: 109 lies between the rows 107-108 and
// 110, has no rule, and is enabled unless an earlier test in IsCmdEnabledIn refuses it.
static const struct { WORD idFirst, idLast; CmdRule rule; } s_aRules[] = {
    { 101, 105, RULE_STOPPED },     { 106, 106, RULE_EXTRACT },     { 107, 108, RULE_PRINT },
    { 110, 110, RULE_STOPPED },     { 112, 115, RULE_STOPPED },     { 117, 119, RULE_STOPPED },
    { 198, 198, RULE_SEND },        { 199, 199, RULE_STOPPED },     { 204, 205, RULE_STOPPED },
    { 206, 206, RULE_REJECTTAKE },  { 208, 208, RULE_PATCHCACHE },  { 309, 309, RULE_BYFILTER },
    { 401, 401, RULE_STOPPED },     { 408, 409, RULE_STOPPED },     { 451, 456, RULE_EVENTS },
    { 458, 462, RULE_EVENTS },      { 467, 467, RULE_EVENTS },      { 501, 501, RULE_UNDO },
    { 502, 502, RULE_REDO },        { 503, 503, RULE_HISTORY },     { 504, 505, RULE_COPYCUT },
    { 506, 506, RULE_PASTE },       { 508, 513, RULE_EVENTS },      { 514, 515, RULE_CLIPS },
    { 516, 516, RULE_NOSCRIPT },     { 518, 519, RULE_EVENTS },      { 520, 520, RULE_DELETE },
    { 560, 560, RULE_STOPPED },     { 601, 604, RULE_STOPPED },     { 605, 605, RULE_EVENTS },
    { 606, 606, RULE_STOPPED },     { 651, 653, RULE_TRACKS },      { 655, 657, RULE_TRACKS },
    { 659, 664, RULE_TRACKS },      { 665, 665, RULE_CLONE },       { 666, 667, RULE_KILLWIPE },
    { 668, 668, RULE_STOPPED },     { 670, 670, RULE_UNSOLO },      { 801, 804, RULE_STOPPED },
    { 806, 809, RULE_STOPPED },     { 811, 814, RULE_STOPPED },     { 815, 815, RULE_AUDIOSETUP },
    { 870, 871, RULE_STOPPED },     { 872, 873, RULE_CLIPCMDS },    { 875, 875, RULE_CLIPCMDS },
};

static BOOL RuleHolds(CmdRule rule, const CmdState& s)
{
    BOOL bStopped = !s.bPlaying;
    // without any selection nothing is selected
    BOOL bSelected = s.bSelection && !s.bSelEmpty;
    switch (rule) {
    case RULE_STOPPED:      return bStopped;
    case RULE_EXTRACT:      return bStopped && s.bPasteAvailable;
    case RULE_PRINT:        return bStopped && s.bViewCanPrint;
    case RULE_SEND:         return bStopped && s.bSongHasName;
    // The one rule that demands a running transport; the others either need it stopped or do not
    // care.
    case RULE_REJECTTAKE:   return s.bPlaying && s.bShuttleLoop;
    case RULE_PATCHCACHE:   return s.bNeedsPatchCache;
    case RULE_BYFILTER:     return s.bSelection && s.bCanSelectByFilter && !s.bSelEmpty;
    case RULE_EVENTS:       return s.bSelection && s.bHasEvents;
    case RULE_CLIPS:        return s.bSelection && s.bHasClips;
    case RULE_UNDO:         return s.bCanUndo;
    case RULE_REDO:         return s.bCanRedo;
    case RULE_HISTORY:      return s.bCanUndo || s.bCanRedo;
    // The kind is checked besides the selection being non-empty, so Copy and Cut stay off for
    // other kinds, while Delete below accepts them.
    case RULE_COPYCUT:      return bSelected && (s.nSelKind == SELKIND_CLIPS || s.nSelKind == SELKIND_EVENTS);
    case RULE_PASTE:        return s.bPasteAvailable;
    case RULE_DELETE:       return bSelected;
    case RULE_TRACKS:       return s.bSelection && s.bHasTracks;
    case RULE_CLONE:        return bStopped && s.bCurrentTrackExists;
    case RULE_KILLWIPE:     return bStopped && s.bSelection && s.bHasTracks;
    case RULE_UNSOLO:       return s.bTrackSoloed;
    case RULE_AUDIOSETUP:   return bStopped && s.bAudioHardware;
    case RULE_CLIPCMDS:     return s.bSelection && s.nSelKind == SELKIND_CLIPS && s.bHasClips;
    case RULE_NEVER:        return FALSE;
    case RULE_NOSCRIPT:     return !s.bScriptRunning;
    }
    return TRUE;
}

BOOL IsCmdEnabledIn(int id, const CmdState& s)
{
    // Tested first because GetCmdState leaves the remaining fields zero in this case, and rules
    // judged on them would be meaningless.
    if (s.bFrameDisabled)
        return id == IDM_RT_VIRTUALPIANO;
    // 0xFFFF is -1 cut to 16 bits, the form it takes when an id has passed through a WORD; as an
    // int it is 65535 and would not equal -1.
    if (id == 0 || id == -1 || id == 0xFFFF)
        return FALSE;
    // This needs its own test ahead of the table: the scan stops at the first row, so a rule there
    // could not add the script condition to the one it already checks.
    if (s.bScriptRunning && (id == IDM_FILE_NEW || id == IDM_FILE_OPEN || id == IDM_FILE_EXIT
                             || (id >= IDM_FILE_RECENT1 && id <= IDM_FILE_RECENT4)))
        return FALSE;
    for (const auto& r : s_aRules)
        if (id >= r.idFirst && id <= r.idLast)
            return RuleHolds(r.rule, s);
    return TRUE;
}

static BOOL HasOwnSongName()
{
    char szUntitled[64];
    LoadString(GetModuleHandle(NULL), IDS_UNTITLED, szUntitled, sizeof szUntitled);
    // The untitled name is loaded from the resources, so the comparison follows the text the
    // program displays; letter case is ignored.
    return lstrcmpi(GetSongDisplayName(TRUE), szUntitled) != 0;
}

void GetCmdState(CmdState* ps)
{
    *ps = CmdState();
    // Before the frame window exists it counts as not disabled.
    ps->bFrameDisabled = g_hwndFrame && !IsWindowEnabled(g_hwndFrame);
    if (ps->bFrameDisabled)
        return;     // nothing else counts then
    ps->bPlaying = g_bPlaying;
    ps->bScriptRunning = QelIsRunning();
    // Without a selection these fields keep their zeros, which is why the rules ask bSelection
    // before trusting the others.
    if (CSelection* pSel = GetActiveSelection()) {
        ps->bSelection = TRUE;
        ps->bSelEmpty = pSel->IsEmpty();
        ps->nSelKind = pSel->GetKind();
        ps->bCanSelectByFilter = pSel->CanSelectByFilter();
        ps->bHasTracks = pSel->HasTracks();
        ps->bHasClips = pSel->HasClips();
        ps->bHasEvents = pSel->HasEvents();
    }
    ps->bPasteAvailable = IsPasteEnabled();
    // The view is asked with WMU_PRINT and 0, and SendMessage waits for the answer, so a view must
    // reply to the query without starting to print. IsWindow guards against a handle whose window
    // is gone.
    ps->bViewCanPrint = g_hwndActiveView && IsWindow(g_hwndActiveView)
                        && SendMessage(g_hwndActiveView, WMU_PRINT, 0, 0) != 0;
    ps->bSongHasName = g_nChanges != 0 || HasOwnSongName();
    if (g_pSeq) {
        const SEQSHUTTLE& sh = g_pSeq->m_shuttle;
        // One zero among the three settings is enough to make this false. With no song at all,
        // this and the two fields below stay FALSE.
        ps->bShuttleLoop = sh.wStopAt && sh.wRewindTo && sh.wRestart;
        ps->bNeedsPatchCache = g_pSeq->REQUIRESPATCHCACHING();
        ps->bCurrentTrackExists = LookupTrack(GetTrackViewCurrentTrack(), g_pSeq) != NULL;
    }
    ps->bCanUndo = CanUndoNow();
    ps->bCanRedo = CanRedoNow();
    ps->bTrackSoloed = GetSoloTrack(NULL);
    ps->bAudioHardware = AUDISHARDWAREINSTALLED();
}

BOOL IsCommandEnabled(int id)
{
    // A fresh snapshot is taken on every call, including the query to the active view. To test
    // many ids at one moment, take one CmdState and call IsCmdEnabledIn on it.
    CmdState s;
    GetCmdState(&s);
    return IsCmdEnabledIn(id, s);
}
