// The frame's one WM_COMMAND handler: every menu item, accelerator, binding
// and posted command arrives here and goes, by one table, to the service or
// command object that does the work.
#include "app/commands/dispatch.h"
#include "resource.h"
#include "tarvek.h"
#include "orvaud.h"
#include "core/clipboard/clipcmds.h"
#include "core/cmds/searchcmd.h"
#include "core/cmds/shapecmds.h"
#include "core/editcmd.h"
#include "core/selection.h"
#include "core/song.h"
#include "core/songfile.h"
#include "core/undo.h"
#include "core/transport/transport.h"
#include "core/transport/steprecord.h"
#include "app/frame/about.h"
#include "app/bindings/bindings.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/dlgfield.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "app/commands/menus.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "app/frame/statusline.h"
#include "shell/dialogs/values.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "app/commands/wincmds.h"
#include "app/settings/settings.h"
#include "app/instruments/instruments.h"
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
#include "core/cmds/cmdfactory.h"
#include "core/cmds/solo.h"
#include "core/cmds/trackclonecmd.h"
#include "core/cmds/tracksortcmd.h"
#include "core/fileinfo/fileinfodlg.h"
#include "views/print/print.h"
#include "qel/qel.h"
#include "app/controlbar/controlbar.h"
#include "songviews/pianoroll/pianorollopen.h"
#include "staff/view/staffopen.h"
#include "audio/view/audioview.h"
#include "songviews/eventlist/eventlist.h"
#include "songviews/controllers/controllers.h"
#include "songviews/lyrics/lyricsview.h"
#include "mapviews/meterview.h"
#include "mapviews/tempoview.h"
#include "audio/files/insertwave.h"
#include "audio/files/exportwave.h"
#include "audio/files/compact.h"
#include "audio/files/cleandisk.h"
#include "audio/cmds/audcmd.h"
#include "audio/cmds/audrange.h"

// ---------------------------------------------------------------------------
// Command objects

void RunEditCmd(CEditCmd* pCmd)
{
    // NULL is an ordinary input here: callers pass a factory's result straight in without testing
    // it, as ShapeCmd and ClipTrackCmd do.
    if (!pCmd)
        return;     // not allocated: nothing happens
    // The order of the tests decides ownership. Without an active selection Invoke is never
    // called; after a successful Invoke the command must also report that it can be undone, and
    // the history must accept it. The first test that fails drops through to the delete, so the
    // caller must not touch pCmd after this call, whatever happened.
    CSelection* pSel = GetActiveSelection();
    if (pSel && pCmd->Invoke(pSel) && pCmd->CanUndo() && AddToUndoHistory(pCmd))
        return;     // the history owns it now
    // Reached also by a command that ran well but cannot be undone: its effect on the song stays,
    // and just the object goes.
    delete pCmd;
}

// ---------------------------------------------------------------------------
// Selection commands

SelRange SelKeyRange(int id, SelRange cur, long lNow, long lEnd, BOOL bThruBeforeBar)
{
    // Starts as a copy, so an end that a case does not set keeps its present value, and an id
    // outside the four cases returns the range unchanged.
    SelRange r = cur;
    switch (id) {
    // Thru is pulled up when it would lie before the new From. With 480..960 selected and Now at
    // 1920 the result is 1920..1920; with Now at 600 it is 600..960.
    case IDM_SEL_FROMNOW:
        r.lFrom = lNow;
        r.lThru = cur.lThru > lNow ? cur.lThru : lNow;
        break;
    case IDM_SEL_FROMSTART:
        r.lFrom = 0;
        break;
    // Thru is settled first because From is then measured against it. With 2400..3000 selected,
    // Now at 1920 and bThruBeforeBar set, Thru becomes 1919 and From is pulled down to 1919 as
    // well; a From of 480 would have stayed.
    case IDM_SEL_THRUNOW:
        r.lThru = bThruBeforeBar ? lNow - 1 : lNow;
        r.lFrom = cur.lFrom < r.lThru ? cur.lFrom : r.lThru;
        break;
    // The same clamp against the song's end: a From beyond lEnd comes back to lEnd, so the range
    // cannot turn inside out.
    case IDM_SEL_THRUEND:
        r.lThru = lEnd;
        r.lFrom = cur.lFrom < lEnd ? cur.lFrom : lEnd;
        break;
    }
    return r;
}

BOOL IsAtBarLine(const CMETERMAP& meters, long lTime)
{
    // Time 0 is also beat 1, tick 0, but it must not count: SelectionKeyCmd uses the answer to
    // step Thru back one tick, and from 0 that would give -1.
    if (lTime <= 0)
        return FALSE;
    int nMeasure, nBeat, nTick;
    meters.TICK2MBT(lTime, &nMeasure, &nBeat, &nTick);
    // Beats count from 1 and ticks from 0, so this pair is the first tick of a measure. The
    // measure number plays no part.
    return nBeat == 1 && nTick == 0;
}

static void RedrawSelection()
{
    // This marks the view and its child windows for painting and returns; without RDW_UPDATENOW
    // the painting itself waits for WM_PAINT. The From/Thru display belongs to no view, so it is
    // refreshed even when no view is active.
    if (g_hwndActiveView)
        RedrawWindow(g_hwndActiveView, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
    UpdateFromThruDisplay();
}

// the active selection, or a beep when there is none to work on
static CSelection* SelectionOrBeep()
{
    // The beep has already sounded when this returns NULL, so callers return silently and must not
    // beep a second time.
    CSelection* pSel = GetActiveSelection();
    if (!pSel)
        MessageBeep(0);
    return pSel;
}

// The order is fixed: SelectByTimeCmd reads entry 0 as From and entry 1 as Thru. The array is
// static, so values from the last use are still in it when the dialog is next asked for.
static DlgField s_aSelectByTime[] = {
    { IDC_FIELD_FROM, VT_TIME, 0, 0, 0 },
    { IDC_FIELD_THRU, VT_TIME, 0, 0, 0 },
};

static void SelectByTimeCmd(HWND hwnd, int)
{
    CSelection* pSel = SelectionOrBeep();
    if (!pSel)
        return;
    // Loading the present range on every call replaces those leftovers, so the dialog opens on the
    // current selection and not on what was typed last time.
    s_aSelectByTime[0].lValue = pSel->GetFrom();
    s_aSelectByTime[1].lValue = pSel->GetThru();
    // A false result leaves the selection as it was and sends nothing to the hook.
    if (!DoFieldDialog(hwnd, IDD_SELECT_BY_TIME, s_aSelectByTime, ARRAYSIZE(s_aSelectByTime), NULL))
        return;
    long lFrom = (long)s_aSelectByTime[0].lValue;
    long lThru = (long)s_aSelectByTime[1].lValue;
    // A reversed entry is not refused but collapsed onto From: 960 to 480 selects 960..960.
    if (lThru < lFrom)
        lThru = lFrom;
    pSel->SelectByTime(lFrom, lThru);
    RedrawSelection();
    // The hook gets the values after the clamp, as script text such as "(= From 960)", and after
    // the selection has been changed. The casts match the %lu in the format.
    QelNotifyHook("(= From %lu)", (unsigned long)lFrom);
    QelNotifyHook("(= Thru %lu)", (unsigned long)lThru);
}

static void SelectionKeyCmd(HWND hwnd, int id)
{
    CSelection* pSel = SelectionOrBeep();
    if (!pSel || !g_pSeq)
        return;
    // A selection can exist and still be of a sort that has no time range to set. The user is told
    // so, and the selection is left alone.
    if (!pSel->CanSelectByTime()) {
        MessageBeep(MB_ICONASTERISK);
        MsgBoxOk(hwnd, MAKEINTRESOURCE(IDS_TIP_TIMESELECT), MB_ICONASTERISK, (UINT)id);
        return;
    }
    // Now is read once, so the bar-line test and the new range work from the same tick even while
    // the transport is moving it.
    long lNow = g_pSeq->m_lNow;
    // the Track view selects whole measures: Thru at a bar line ends the measure before
    BOOL bBeforeBar = id == IDM_SEL_THRUNOW && g_hwndTrackView && g_hwndActiveView == g_hwndTrackView
                      && IsAtBarLine(g_pSeq->m_meterMap, lNow);
    // SelKeyRange is pure arithmetic: all it needs from the selection and the song is passed in
    // here, and nothing changes until SelectByTime applies the result.
    SelRange r = SelKeyRange(id, SelRange{ pSel->GetFrom(), pSel->GetThru() }, lNow,
                             g_pSeq->GETENDTIME(), bBeforeBar);
    pSel->SelectByTime(r.lFrom, r.lThru);
    RedrawSelection();
}

static void SelectAllNoneCmd(HWND, int id)
{
    CSelection* pSel = SelectionOrBeep();
    if (!pSel)
        return;
    if (id == IDM_SEL_ALL)
        pSel->SelectAll();
    else
        pSel->SelectNone();
    RedrawSelection();
}

static void SelectByFilterCmd(HWND hwnd, int)
{
    CSelection* pSel = SelectionOrBeep();
    if (!pSel)
        return;
    // The filter may leave nothing selected. That is reported but not undone, and the redraw below
    // runs in both cases because the old selection is no longer what the view should show.
    pSel->SelectByFilter();
    if (pSel->IsEmpty())
        MsgBoxOk(hwnd, MAKEINTRESOURCE(IDS_FILTER_SELECTED_NONE), MB_ICONASTERISK, 0);
    RedrawSelection();
}

// ---------------------------------------------------------------------------
// GoTo commands

static void GoToTimeCmd(HWND hwnd, int id)
{
    if (!g_pSeq)
        return;
    // The prompt starts at the present Now and edits this local copy; the song's own Now is
    // written just when the prompt returns true.
    LONG lTime = g_pSeq->m_lNow;
    // the transport keeps running: Now moves under it
    if (PromptValueSimple(hwnd, IDS_GOTO_TITLE, IDS_GOTO_TIME_PROMPT, &lTime, VT_TIME, 0, 0, (UINT)id))
        g_pSeq->SETNOW(lTime);
}

static void GoToCmd(HWND, int id)
{
    CSelection* pSel = NULL;
    // Just the From and Thru jumps depend on a selection, so pSel stays NULL for the others and is
    // not used by their cases. The test comes before StopTransport, so a jump refused for want of
    // a selection beeps without interrupting playback.
    if ((id == IDM_GOTO_FROM || id == IDM_GOTO_THRU) && !(pSel = SelectionOrBeep()))
        return;
    if (!g_pSeq)
        return;
    // Stopping comes before the switch because the measure jumps start from m_lNow: read while
    // playing, it would still be moving under the calculation.
    StopTransport();
    CSEQ* pSeq = g_pSeq;
    switch (id) {
    case IDM_GOTO_FROM:         pSeq->SETNOW(pSel->GetFrom()); break;
    case IDM_GOTO_THRU:         pSeq->SETNOW(pSel->GetThru()); break;
    case IDM_GOTO_BEGINNING:    pSeq->REWIND(); break;
    case IDM_GOTO_END:          pSeq->SETNOW(pSeq->GETENDTIME()); break;
    // Both directions ask the meter map and not a fixed tick count, since the length of a measure
    // depends on the meter in force at that point.
    case IDM_GOTO_PREVMEASURE:
    case IDM_GOTO_NEXTMEASURE:
        pSeq->SETNOW(id == IDM_GOTO_PREVMEASURE ? pSeq->m_meterMap.TICKPREVMEAS(pSeq->m_lNow)
                                                : pSeq->m_meterMap.TICKNEXTMEAS(pSeq->m_lNow));
        // every view sees the new Now at once, not at the next idle pass
        NotifyViews(NULL, HINT_IDLE, 0);
        break;
    }
}

// ---------------------------------------------------------------------------
// The other commands

static void FileCmd(HWND, int id)
{
    // The order must follow the command ids: the index is the distance from IDM_FILE_NEW, so
    // IDM_FILE_NEW + 2 calls s_apfn[2], QelFileSave. The dispatch row ends at IDM_FILE_EXTRACT,
    // the sixth entry; widening that row without adding a function here would read past the array.
    static QelValue (* const s_apfn[])(int, QelItem**, QelContext*) = {
        QelFileNew, QelFileOpen, QelFileSave, QelFileSaveAs, QelFileMerge, QelFileExtract,
    };
    // one item, the command itself: the handler asks in its dialog
    QelItem* apItems[1] = { NULL };
    s_apfn[id - IDM_FILE_NEW](1, apItems, NULL);
}

// Posted, not sent: the handler returns first, and the frame gets WM_CLOSE from the message loop
// once this command is finished.
static void ExitCmd(HWND hwnd, int) { PostMessage(hwnd, WM_CLOSE, 0, 0); }
// The list is indexed from 0, so IDM_FILE_RECENT1 opens entry 0 and IDM_FILE_RECENT4 entry 3,
// given consecutive ids.
static void RecentFileCmd(HWND, int id) { OpenRecentFile(id - IDM_FILE_RECENT1, "Recent Files List"); }
static void SendCmd(HWND, int) { SendMail(); }
static void ToolCmd(HWND, int) { RunTool(); }
static void VirtualPianoCmd(HWND, int) { RunVirtualPiano(); }
static void UndoCmd(HWND, int) { UndoLast(); }
static void RedoCmd(HWND, int) { RedoNext(); }
static void HistoryCmd(HWND, int) { OnUndoHistory(); }
// Doing nothing still counts as handling: FrameOnCommand returns TRUE for it, and the id does not
// travel on to DefFrameProc.
static void NoActionCmd(HWND, int) {}
static void RunScriptCmd(HWND, int) { QelRunFile(NULL); }

static void AutoActivateCmd(HWND, int)
{
    // The two flags are kept as opposites: the first is toggled and the second derived from it, so
    // a differing pair is brought back in step by the next toggle. Both are written at once, so
    // the choice does not depend on an orderly exit.
    g_bWinAutoActivate = !g_bWinAutoActivate;
    WriteIniInt(NULL, "WinAutoActivate", g_bWinAutoActivate, NULL);
    g_bWinEat1stClick = !g_bWinAutoActivate;
    WriteIniInt(NULL, "WinEat1stClick", g_bWinEat1stClick, NULL);
}

static void DosViewKeysCmd(HWND, int)
{
    g_bDosViewKeys = !g_bDosViewKeys;
    WriteIniInt(NULL, "DosViewKeys", g_bDosViewKeys, NULL);
}

// The id is passed through because one row covers the whole range of F6 commands, and SwitchToView
// needs it to tell them apart.
static void SwitchViewCmd(HWND, int id) { SwitchToView(id); }
static void RememberLayoutCmd(HWND, int) { ToggleRememberLayout(); }
// TRUE asks for rows; the other id of the range, IDM_WINDOW_TILECOLUMNS, gives FALSE.
static void TileCmd(HWND, int id) { TileViews(id == IDM_WINDOW_TILEROWS); }
static void CloseAllCmd(HWND, int) { CloseAllViews(); }
static void MinimizeAllCmd(HWND, int) { MinimizeAllViews(); }

static void MdiClientCmd(HWND, int id)
{
    // Cascading and arranging icons are services of the MDI client window itself, so the frame
    // just forwards the matching message.
    if (g_hwndMDIClient)
        SendMessage(g_hwndMDIClient, id == IDM_WINDOW_CASCADE ? WM_MDICASCADE : WM_MDIICONARRANGE, 0, 0);
}

// 2 previews, 1 prints; 0 is the query the enabling test asks
static void PrintCmd(HWND, int id)
{
    if (g_hwndActiveView)
        SendMessage(g_hwndActiveView, WMU_PRINT, id == IDM_FILE_PRINTPREVIEW ? 2 : 1, 0);
}

static void PrintSetupCmd(HWND, int)
{
    PrintSetup();
}

// Pairs the function that finds an open view's window with the one that opens it. A new
// single-instance view needs an entry here and an id covered by a SingleViewCmd row in
// s_aCommands; with the row alone its command would be swallowed without effect.
static const struct { WORD idm; HWND (*pfnGetWnd)(); BOOL (*pfnOpen)(); } s_aSingleViews[] = {
    { IDM_VIEW_TEMPO, GetTempoViewWnd, OpenTempoView },
    { IDM_VIEW_METERKEY, GetMeterViewWnd, OpenMeterView },
    { IDM_VIEW_MARKERS, GetMarkersViewWnd, OpenMarkersView },
    { IDM_VIEW_FADERS, GetFadersViewWnd, OpenFadersView },
    { IDM_VIEW_PLAYLIST, GetPlayListViewWnd, OpenPlayListView },
    { IDM_VIEW_SYSX, GetSysxViewWnd, OpenSysxView },
    { IDM_VIEW_BIGTIME, GetBigTimeViewWnd, OpenBigTimeView },
};

// an open single-instance view comes forward; a second one is never made
static void SingleViewCmd(HWND, int id)
{
    for (const auto& v : s_aSingleViews) {
        if (v.idm != id)
            continue;
        // The window is asked for at the moment of the command, and NULL means the view is not
        // open, so opening is tried and a failure beeps.
        HWND hwndView = v.pfnGetWnd();
        if (!hwndView) {
            if (!v.pfnOpen())
                MessageBeep(0);
        } else if (g_hwndMDIClient)
            SendMessage(g_hwndMDIClient, IsIconic(hwndView) ? WM_MDIRESTORE : WM_MDIACTIVATE, (WPARAM)hwndView, 0);
        return;
    }
}

// a view that could not be opened (no tracks to show, or no view code yet) beeps
static void EventListCmd(HWND, int) { if (!OpenEventListView(FALSE)) MessageBeep(0); }
static void InsertPatchCmd(HWND, int) { InsertPatchChange(); }
static void InsertMeterKeyCmd(HWND, int) { InsertMeterKeyChange(); }
static void InsertTempoCmd(HWND, int) { InsertTempoChange(); }
static void InsertTempoSeriesCmd(HWND, int) { InsertTempoSeries(); }
static void PianoRollCmd(HWND, int) { if (!OpenPianoRollView(FALSE)) MessageBeep(0); }
static void ControllersCmd(HWND, int) { if (!OpenControllersView()) MessageBeep(0); }
static void LyricsCmd(HWND, int) { if (!OpenLyricsView()) MessageBeep(0); }
static void StaffCmd(HWND, int) { OpenStaffView(); }
static void AudioViewCmd(HWND, int) { if (!OpenAudioView()) MessageBeep(0); }
static void AudioMetersCmd(HWND, int) { if (!ShowAudioMeters()) MessageBeep(0); }
static void PatchCacheCmd(HWND, int) { UpdatePatchCache(); }
static void UnsoloCmd(HWND, int) { UnsoloTracks(); }
// The track comes from the Track view's current track, whichever view is active when the command
// arrives.
static void SoloCmd(HWND, int) { SoloTrack(GetTrackViewCurrentTrack()); }
static void CloneCmd(HWND, int) { TrackCloneCmd(1, NULL, NULL); }
static void SortCmd(HWND, int) { TrackSortCmd(); }
// One handler serves several rows of the table; the factory picks the command object by id, and
// RunEditCmd takes over its ownership.
static void ClipTrackCmd(HWND, int id) { RunEditCmd(NewClipTrackCmd(id)); }
static void FileInfoCmd(HWND, int) { OnFileInfo(); }
static void InsertWaveCmd(HWND, int) { InsertWaveFile(); }
static void ExportWaveCmd(HWND, int) { ExportAudioToWave(); }
static void CompactAudioCmd(HWND, int) { CompactAudioData(); }
static void CleanAudioCmd(HWND, int) { CleanAudioDiskDlg(); }

static void ColorsCmd(HWND, int) { ColorsDialog(); }
static void KeyBindingsCmd(HWND, int) { KeyBindingsDialog(); }
static void AudioSetupCmd(HWND hwnd, int) { AUDUSERCONFIGURE(hwnd); }
static void ClockCmd(HWND, int) { SettingsClock(); }
static void TimebaseCmd(HWND, int) { SettingsTimebase(); }
static void MetronomeCmd(HWND, int) { SettingsMetronome(0, NULL); }
static void PanicCmd(HWND, int) { Panic(); }
static void MidiEchoCmd(HWND, int) { SettingsMidiThru(0, NULL); }
static void AutoSaveCmd(HWND, int) { SettingsAutoSave(); }
static void IniFilesCmd(HWND, int) { SettingsIniFiles(); }
static void ChannelTableCmd(HWND, int) { SettingsChannelTable(0, NULL); }
static void ChannelFilterCmd(HWND, int) { SettingsMidiIn(0, NULL); }
static void TypeFilterCmd(HWND, int) { SettingsRecordFilter(0, NULL); }
// in the Audio view's time mode Cut, Copy and Delete act on the sample range
static void ClipboardCmd(HWND, int id)
{
    // The audio range gets the first say. A NULL from it means the command is not one for a sample
    // range now, and the ordinary clipboard command for the same id is built instead; so just one
    // of the two is ever run.
    CEditCmd* pCmd = CreateAudioRangeCommand(id);
    RunEditCmd(pCmd ? pCmd : NewClipboardCmd(id));
}
static void AudioCmd(HWND, int id)
{
    // The table row covers the whole span of audio ids, including those without a command behind
    // them, so availability is asked before anything is built.
    if (IsAudioCmdAvailable(id))
        RunEditCmd(NewAudioCmd(id));
    else
        MessageBeep(0);
}
static void ShapeCmd(HWND, int id) { RunEditCmd(NewShapeCmd(id)); }
static void SearchMenuCmd(HWND, int id)
{
    if (id == IDM_GOTO_SEARCH)
        SearchCmd(1, NULL, NULL);
    else
        SearchNextCmd(1, NULL, NULL);
}

static void MidiOutputCmd(HWND, int) { SettingsMidiOut(0, NULL); }
static void RecordModeCmd(HWND, int) { SettingsRecordMode(); }
static void TimeFormatCmd(HWND, int) { SettingsTimeFormat(); }
static void AutoShuttleCmd(HWND, int) { AutoShuttle(); }
static void MidiPortsCmd(HWND, int) { MidiPortsDialog(NULL); }
static void AssignInstrumentsCmd(HWND, int) { InstrumentAssignDialog(NULL, 0, 0); }

static void HelpOnViewCmd(HWND, int)
{
    // The view answers with the command id that serves as its help topic, and -1 means it has
    // none, so nothing is shown. Without an active view the id is 0, which equals
    // HELPCTX_CONTENTS, and the contents page opens.
    LRESULT id = g_hwndActiveView ? SendMessage(g_hwndActiveView, WMU_GETVIEWCOMMAND, 0, 0) : 0;
    if (id != -1)
        ShowHelp((int)id, NULL);
}

static void HelpCmd(HWND, int id)
{
    // The special contexts are 0 or negative, so they cannot be confused with a command id. Ids
    // without a case of their own are used as the topic directly.
    switch (id) {
    case IDM_HELP_CONTENTS: ShowHelp(HELPCTX_CONTENTS, NULL); break;
    case IDM_HELP_SEARCH:   ShowHelp(HELPCTX_SEARCH, ""); break;
    case IDM_HELP_HOWTOUSE: ShowHelp(HELPCTX_HELPONHELP, NULL); break;
    default:                ShowHelp(id, NULL); break;
    }
}

static void ReadmeCmd(HWND, int) { ViewReadme(); }

static void TransportCmd(HWND, int id)
{
    // The rows for this handler are three separate ranges. An id inside them without a case here
    // would be accepted and do nothing.
    switch (id) {
    case IDM_RT_PLAY:           OnPlayStop(); break;
    case IDM_RT_RECORD:         OnRecord(); break;
    case IDM_RT_REWIND:         OnRewind(); break;
    case IDM_RT_REJECTLOOPTAKE: OnCancelLoopTake(); break;
    case IDM_RT_STEPRECORD:     OpenStepRecord(); break;
    }
}

static void AboutCmd(HWND hwnd, int)
{
    // DialogBox is modal and disables the frame until it returns. Commands that reach the frame
    // meanwhile are refused by IsCmdEnabledIn, apart from IDM_RT_VIRTUALPIANO.
    DialogBox(GetModuleHandle(NULL), IDD_ABOUTBOX, hwnd, AboutDlgProc);
}

// Handlers return nothing, so a failure has to be shown by the handler itself, usually with a
// beep; FrameOnCommand reports the command as handled either way.
typedef void (*PFNCOMMAND)(HWND hwnd, int id);

// Both ends of a row are inclusive and the first matching row wins, so overlapping rows would make
// the order matter. A row takes over every id between its ends, which must therefore all be meant
// for that handler. A new command needs a row here, and also one in s_aRules of enabling.cpp if it
// may not run at all times: an id without a rule counts as enabled.
static const struct { WORD idFirst, idLast; PFNCOMMAND pfn; } s_aCommands[] = {
    { IDM_FILE_NEW, IDM_FILE_EXTRACT, FileCmd },
    { IDM_FILE_PRINTPREVIEW, IDM_FILE_PRINT, PrintCmd },
    { IDM_FILE_PRINTSETUP, IDM_FILE_PRINTSETUP, PrintSetupCmd },
    { IDM_FILE_EXIT, IDM_FILE_EXIT, ExitCmd },
    { IDM_FILE_RECENT1, IDM_FILE_RECENT4, RecentFileCmd },
    { IDM_FILE_SEND, IDM_FILE_SEND, SendCmd },
    { IDM_FILE_TOOL, IDM_FILE_TOOL, ToolCmd },
    { IDM_RT_UPDATEPATCHCACHE, IDM_RT_UPDATEPATCHCACHE, PatchCacheCmd },
    { IDM_RT_VIRTUALPIANO, IDM_RT_VIRTUALPIANO, VirtualPianoCmd },
    { IDM_SEL_BYTIME, IDM_SEL_BYTIME, SelectByTimeCmd },
    { IDM_SEL_FROMNOW, IDM_SEL_THRUEND, SelectionKeyCmd },
    { IDM_SEL_ALL, IDM_SEL_NONE, SelectAllNoneCmd },
    { IDM_SEL_BYFILTER, IDM_SEL_BYFILTER, SelectByFilterCmd },
    { IDM_GOTO_TIME, IDM_GOTO_TIME, GoToTimeCmd },
    { IDM_GOTO_FROM, IDM_GOTO_NEXTMEASURE, GoToCmd },
    { IDM_EDIT_UNDO, IDM_EDIT_UNDO, UndoCmd },
    { IDM_EDIT_REDO, IDM_EDIT_REDO, RedoCmd },
    { IDM_EDIT_HISTORY, IDM_EDIT_HISTORY, HistoryCmd },
    { IDM_EDIT_COPY, IDM_EDIT_PASTE, ClipboardCmd },
    { IDM_EDIT_DELETE, IDM_EDIT_DELETE, ClipboardCmd },
    { IDM_EDIT_QUANTIZE, IDM_EDIT_INTERPOLATE, ShapeCmd },
    { IDM_GOTO_SEARCH, IDM_GOTO_SEARCHNEXT, SearchMenuCmd },
    { IDM_EDIT_LENGTH, IDM_EDIT_FITIMPROV, ShapeCmd },
    { IDM_EDIT_SCALEVELOCITY, IDM_EDIT_SCALEVELOCITY, ShapeCmd },
    { IDM_EDIT_GROOVEQUANTIZE, IDM_EDIT_GROOVEQUANTIZE, ShapeCmd },
    // keys without a command of their own
    { IDM_EDIT_PASTESPECIAL, IDM_EDIT_PASTESPECIAL, NoActionCmd },
    { IDM_EDIT_NEVER, IDM_EDIT_NEVER, RunScriptCmd },
    { IDM_VIEW_EVENTLIST, IDM_VIEW_EVENTLIST, EventListCmd },
    { IDM_INSERT_PATCHCHANGE, IDM_INSERT_PATCHCHANGE, InsertPatchCmd },
    { IDM_INSERT_METERKEYCHANGE, IDM_INSERT_METERKEYCHANGE, InsertMeterKeyCmd },
    { IDM_INSERT_TEMPOCHANGE, IDM_INSERT_TEMPOCHANGE, InsertTempoCmd },
    { IDM_INSERT_TEMPOSERIES, IDM_INSERT_TEMPOSERIES, InsertTempoSeriesCmd },
    { IDM_VIEW_PIANOROLL, IDM_VIEW_PIANOROLL, PianoRollCmd },
    { IDM_VIEW_CONTROLLERS, IDM_VIEW_CONTROLLERS, ControllersCmd },
    { IDM_VIEW_LYRICS, IDM_VIEW_LYRICS, LyricsCmd },
    { IDM_VIEW_STAFF, IDM_VIEW_STAFF, StaffCmd },
    { IDM_VIEW_TEMPO, IDM_VIEW_SYSX, SingleViewCmd },
    { IDM_VIEW_BIGTIME, IDM_VIEW_BIGTIME, SingleViewCmd },
    { IDM_VIEW_AUDIO, IDM_VIEW_AUDIO, AudioViewCmd },
    { IDM_VIEW_AUDIOMETERS, IDM_VIEW_AUDIOMETERS, AudioMetersCmd },
    { IDM_VIEW_AUTOACTIVATE, IDM_VIEW_AUTOACTIVATE, AutoActivateCmd },
    { IDM_VIEW_DOSKEYS, IDM_VIEW_DOSKEYS, DosViewKeysCmd },
    { IDM_VIEW_SWITCH_F6, IDM_VIEW_SWITCH_ALTF6, SwitchViewCmd },
    { IDM_VIEW_REMEMBERLAYOUT, IDM_VIEW_REMEMBERLAYOUT, RememberLayoutCmd },
    { IDM_TRACK_UNSOLO, IDM_TRACK_UNSOLO, UnsoloCmd },
    { IDM_TRACK_SOLO, IDM_TRACK_SOLO, SoloCmd },
    { IDM_TRACK_CLONE, IDM_TRACK_CLONE, CloneCmd },
    { IDM_TRACK_SORT, IDM_TRACK_SORT, SortCmd },
    { IDM_TRACK_NAME, IDM_TRACK_WIPE, ClipTrackCmd },
    { IDM_INSERT_CONTROLLERS, IDM_INSERT_CONTROLLERS, ClipTrackCmd },
    { 872, 875, ClipTrackCmd },
    { IDM_FILE_INFO, IDM_FILE_INFO, FileInfoCmd },
    { IDM_INSERT_WAVEFILE, IDM_INSERT_WAVEFILE, InsertWaveCmd },
    { IDM_FILE_EXPORTWAVE, IDM_FILE_EXPORTWAVE, ExportWaveCmd },
    { IDM_FILE_COMPACTAUDIO, IDM_FILE_COMPACTAUDIO, CompactAudioCmd },
    { IDM_FILE_CLEANAUDIODISK, IDM_FILE_CLEANAUDIODISK, CleanAudioCmd },
    { IDM_AUDIO_REVERSE, IDM_AUDIO_CROSSFADE, AudioCmd },
    { IDM_WINDOW_TILEROWS, IDM_WINDOW_TILECOLUMNS, TileCmd },
    { IDM_WINDOW_CASCADE, IDM_WINDOW_CASCADE, MdiClientCmd },
    { IDM_WINDOW_CLOSEALL, IDM_WINDOW_CLOSEALL, CloseAllCmd },
    { IDM_WINDOW_ARRANGEICONS, IDM_WINDOW_ARRANGEICONS, MdiClientCmd },
    { IDM_WINDOW_MINIMIZEALL, IDM_WINDOW_MINIMIZEALL, MinimizeAllCmd },
    { IDM_SET_KEYBINDINGS, IDM_SET_KEYBINDINGS, KeyBindingsCmd },
    { IDM_SET_COLORS, IDM_SET_COLORS, ColorsCmd },
    { IDM_SET_AUDIO, IDM_SET_AUDIO, AudioSetupCmd },
    { IDM_SET_CLOCK, IDM_SET_CLOCK, ClockCmd },
    { IDM_SET_METRONOME, IDM_SET_METRONOME, MetronomeCmd },
    { IDM_SET_TIMEBASE, IDM_SET_TIMEBASE, TimebaseCmd },
    { IDM_SET_MIDIECHO, IDM_SET_MIDIECHO, MidiEchoCmd },
    { IDM_SET_AUTOSAVE, IDM_SET_AUTOSAVE, AutoSaveCmd },
    { IDM_SET_INIFILES, IDM_SET_INIFILES, IniFilesCmd },
    { IDM_SET_CHANNELTABLE, IDM_SET_CHANNELTABLE, ChannelTableCmd },
    { IDM_SET_CHANNELFILTER, IDM_SET_CHANNELFILTER, ChannelFilterCmd },
    { IDM_SET_TYPEFILTER, IDM_SET_TYPEFILTER, TypeFilterCmd },
    { IDM_SET_MIDIOUTPUT, IDM_SET_MIDIOUTPUT, MidiOutputCmd },
    { IDM_RT_RECORDMODE, IDM_RT_RECORDMODE, RecordModeCmd },
    { IDM_RT_PLAY, IDM_RT_REWIND, TransportCmd },
    { IDM_RT_REJECTLOOPTAKE, IDM_RT_REJECTLOOPTAKE, TransportCmd },
    { IDM_RT_STEPRECORD, IDM_RT_STEPRECORD, TransportCmd },
    { IDM_SET_TIMEFORMAT, IDM_SET_TIMEFORMAT, TimeFormatCmd },
    { IDM_RT_AUTOSHUTTLE, IDM_RT_AUTOSHUTTLE, AutoShuttleCmd },
    { IDM_RT_PANIC, IDM_RT_PANIC, PanicCmd },
    { IDM_SET_MIDIDEVICES, IDM_SET_MIDIDEVICES, MidiPortsCmd },
    { IDM_SET_ASSIGNINSTRUMENTS, IDM_SET_ASSIGNINSTRUMENTS, AssignInstrumentsCmd },
    { IDM_HELP_ONVIEW, IDM_HELP_ONVIEW, HelpOnViewCmd },
    { IDM_HELP_CONTENTS, IDM_HELP_QUESTIONS, HelpCmd },
    { IDM_HELP_README, IDM_HELP_README, ReadmeCmd },
    { IDM_HELP_SHORTCUTS, IDM_HELP_HOWTOUSE, HelpCmd },
    { 859, 859, HelpCmd },
    { IDM_HELP_ABOUT, IDM_HELP_ABOUT, AboutCmd },
};

// Commands whose service is not in the program yet: they beep and show nothing.
// The Edit > Audio items join as their commands land (audio/cmds/audcmdtable.cpp).
BOOL IsCommandUnavailable(int id)
{
    return id >= IDM_AUDIO_REVERSE && id <= IDM_AUDIO_CROSSFADE && !IsAudioCmdAvailable(id);
}

static PFNCOMMAND FindCommand(int id)
{
    // A plain scan from the top is enough, as it runs once per command. NULL tells FrameOnCommand
    // that no row claims the id.
    for (const auto& c : s_aCommands)
        if (id >= c.idFirst && id <= c.idLast)
            return c.pfn;
    return NULL;
}

// TRUE means the command is finished, even if it was refused with a beep; FALSE passes it on for
// default handling. The order of the steps matters: the modes that swallow a command come first,
// then pending text is committed, then the command is tested, and last its handler runs.
BOOL FrameOnCommand(HWND hwnd, int id, HWND, UINT nNotify)
{
    // In this mode commands are swallowed whole, without a beep and before pending text is
    // touched.
    if (g_bEscapeMode)
        return TRUE;
    // The next command after the help request is explained and not run. The flag is cleared first,
    // so it serves for one command and the following one runs normally.
    if (g_bMenuHelpPending) {
        g_bMenuHelpPending = FALSE;
        ShowHelp(id, NULL);
        return TRUE;
    }
    // Every road meets here (keys, bindings, posted commands, scripts) and is
    // asked: a menu item is greyed by the same test. Id 0 without the key mark
    // is no command but a click on the message line.
    // typed text still pending in the active view is stored before the command, not inside it
    if (g_hwndActiveView && id != 0)
        SendMessage(g_hwndActiveView, WMU_COMMITEDITS, 0, 0);
    // Greying stops a menu click but not a key or a posted command, hence the test here. It
    // follows the commit so that the state it looks at includes the text just stored. A key bound
    // to id 0 is refused with a beep, while id 0 without the mark skips the test and goes on to
    // the lookup.
    if ((id != 0 || nNotify == CMDNOTIFY_ACCEL) && !IsCommandEnabled(id)) {
        MessageBeep(0);
        return TRUE;
    }
    // Set before the handler runs, because the dialogs it opens take their help topic from this
    // variable. After a handled command it keeps that id until the next command replaces it.
    g_nHelpContext = (UINT)id;
    if (PFNCOMMAND pfn = FindCommand(id)) {
        pfn(hwnd, id);
        return TRUE;
    }
    if (IsCommandUnavailable(id)) {
        MessageBeep(0);
        return TRUE;
    }
    // the Window menu's view list and the rest belong to DefFrameProc
    g_nHelpContext = 0;
    return FALSE;
}
