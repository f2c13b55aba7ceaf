/*
 * Finds the pulses in the selected audio and turns the gaps between them into tempo changes, the
 * pulses themselves into clipboard notes, or both. The dialog and the script entry share one field
 * table; FieldsToCmd copies it into the command, FindPulses fills pulseList from the gathered
 * track, and Do leads to Apply, which uses the list. Audio must be gathered before FindPulses
 * runs, and pulseList must be filled before Apply. pulseList holds position and level side by
 * side, so its length is twice nPulses. Tempos are worked out before anything is changed, and the
 * clipboard is replaced last.
 */
#include "audio/cmds/extracttiming.h"
#include <string.h>
#include <algorithm>
#include "tarvek.h"
#include "orvutil.h"
#include "resource.h"
#include "res_extracttiming.h"
#include "res_shaping.h"
#include "core/shadow.h"
#include "core/clipboard/clipsong.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "shell/viewbase/viewproto.h"
#include "audio/view/audioview.h"
#include "audio/view/pulsepreview.h"
#include "qel/qel.h"

// ---- the window-free pieces

void SortPulses(LONG* p, int n)
{
    if (n < 2)
        return;
    // A Shell sort: ten pulses are compared at distances 5, 2 and 1, and the last round, an
    // insertion sort, makes the order complete. Both halves of a pair are swapped together so that
    // a level stays with its position.
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; i++)
            for (int j = i - gap; j >= 0 && p[2 * (j + gap)] < p[2 * j]; j -= gap) {
                LONG a = p[2 * j], b = p[2 * j + 1];
                p[2 * j] = p[2 * (j + gap)];
                p[2 * j + 1] = p[2 * (j + gap) + 1];
                p[2 * (j + gap)] = a;
                p[2 * (j + gap) + 1] = b;
            }
}

// Tries each pair of pulses as the start of a beat and follows it to the end of the list. With 0,
// 100, 130, 200 and 300 the smallest gap is 30, so the tolerance is 15; the pair 0 and 100
// predicts 200, then 300, both found, and 130 is dropped. The list is changed in place, so the
// dropped pulses are gone until the audio is analysed again.
BOOL FindSteadyRhythm(LONG* pPairs, int* pn)
{
    int n = *pn;
    SortPulses(pPairs, n);
    if (n < 2)
        return FALSE;
    auto pos = [pPairs](int k) { return pPairs[2 * k]; };
    // The period may be at most half the whole span, and the first pulse must lie in the first
    // half, so that there is room for the beat to repeat.
    LONG H = (pos(n - 1) - pos(0)) / 2;
    LONG G = 0x7FFFFFFF;
    for (int k = 0; k + 1 < n; k++)
        G = std::min(G, pos(k + 1) - pos(k));
    // Half the smallest gap keeps a window from taking in two neighbouring pulses. If two pulses
    // share a position or are one sample apart, this is 0, no window can match and the answer is
    // FALSE.
    LONG t = G / 2, L = pos(0) + H;
    for (int i = 0; i < n && pos(i) <= L; i++) {
        for (int j = i + 1; j < n; j++) {
            LONG P = pos(j) - pos(i);
            // The pulses are sorted, so each later j would give a longer period still.
            if (P > H)
                break;
            LONG E = pos(j) + P;
            BOOL bFound = FALSE;
            for (int k = j + 1; k < n; k++) {
                // A pulse past the window means the expected beat is missing, so this pair is
                // given up even if earlier beats matched. Pulses before the window are passed over
                // as extras.
                if (pos(k) > E + t) {
                    bFound = FALSE;
                    break;
                }
                if (pos(k) > E - t) {
                    bFound = TRUE;
                    // The period follows the playing: with 100 expected and the pulse 3 late, it
                    // becomes 103 and the next beat is expected 103 further on.
                    P += pos(k) - E;
                    E = pos(k) + P;
                }
            }
            if (!bFound)
                continue;
            // the rhythm starts at pulse i; the pulses in its windows stay
            memmove(pPairs, pPairs + 2 * i, sizeof(LONG) * 2 * (size_t)(n - i));
            n -= i;
            // The second pass starts with a window around the first pulse, so that one is kept,
            // and steps on with the period as last adjusted. E is set anew from each kept pulse,
            // so small deviations don't add up.
            E = pos(0);
            int nKept = 0;
            for (int k = 0; k < n; k++) {
                if (E - t < pos(k) && pos(k) < E + t) {
                    pPairs[2 * nKept] = pPairs[2 * k];
                    pPairs[2 * nKept + 1] = pPairs[2 * k + 1];
                    nKept++;
                    E = pos(nKept - 1) + P;
                }
            }
            *pn = nKept;
            return TRUE;
        }
    }
    return FALSE;
}

// A gap of d samples must last one note of 1/nDivisor, which gives lRate * 6000 * nBeatValue / (d
// * nDivisor) hundredths of a beat per minute. At 44100 Hz a gap of 22050 with both values 4 gives
// 12000, or 120 BPM. The first tempo out of range ends the work, and pOut may then hold the
// earlier ones, so use it only when the result is 0.
int PulseTempos(const LONG* p, int n, LONG lRate, int nBeatValue, int nDivisor, LONG lFrom, LONG lStep,
                std::vector<PulseTempo>* pOut)
{
    pOut->clear();
    if (n < 1 || nDivisor < 1)
        return 0;
    // The starting value of last is far outside the tempo range, so the first usable gap always
    // yields a change.
    LONG prev = p[0], last = -2147483647;
    for (int j = 1; j < n; j++) {
        LONG d = p[2 * j] - prev;
        prev = p[2 * j];
        // Two pulses at one position have no gap to take a tempo from.
        if (d <= 0)
            continue;
        // 64-bit: d × N can pass the 32-bit range for long gaps
        long long lDen = (long long)d * nDivisor;
        long long T = lDen ? (long long)lRate * 6000 * nBeatValue / lDen : 0;
        if (T < SEQ_MINTEMPO || T > SEQ_MAXTEMPO)
            return IDS_FIT_TEMPO_RANGE;
        // Changes smaller than a tenth of a BPM step are left out: 12004 after 12000 adds nothing,
        // 12010 does.
        if (T / 10 != last / 10) {
            last = (LONG)T;
            pOut->push_back({ lFrom + (LONG)(j - 1) * lStep, (int)T });
        }
    }
    return 0;
}

// ---- the dialog

namespace {

// The order is that of s_aFields and also the order of a script's arguments, so the two must
// change together.
enum { ET_TRIGGER, ET_MINLENGTH, ET_STEADY, ET_PULSENOTE, ET_TONOTES, ET_KEY, ET_TEMPOS, ET_VELMODE, ET_VELOCITY,
       ET_COUNT };

DlgField s_aFields[ET_COUNT] = {
    { IDC_ET_TRIGGER, VT_INT, 24, 1, 100 },
    { IDC_ET_MINLENGTH, VT_INT, 50, 1, 32767 },
    { IDC_ET_STEADY, FK_CHECK, 0, 0, 0 },
    { IDC_ET_PULSENOTE, FK_OWN19, 4, 0, 0 },
    { IDC_ET_TONOTES, FK_CHECK, 1, 0, 0 },
    { IDC_ET_KEY, VT_PITCH, 42, 0, 0 },
    { IDC_ET_TEMPOS, FK_CHECK, 0, 0, 0 },
    { IDC_ET_VARY, FK_RADIO, 0, IDC_ET_VARY, IDC_ET_SAME },
    { IDC_ET_VELOCITY, VT_INT, 127, 0, 127 },
};
BOOL s_bDefaultsLoaded;
// The list's row is kept apart from the field, which holds the note's divisor; the list needs the
// row to show the choice again.
int s_nPulseRow = 2;                        // "Quarter"
// Set only while the dialog runs, so that its procedure can reach the command.
CExtractTimingCmd* s_pCmd;

// Takes trigger and minimum length from the engine's stock pulse once a run, so later dialogs keep
// the user's values. Without a stock pulse the table's own values stand.
void LoadPulseDefaults()
{
    if (s_bDefaultsLoaded)
        return;
    s_bDefaultsLoaded = TRUE;
    if (const AUDPULSEPARAMS* p = AUDGETSTOCKPULSE(0)) {
        s_aFields[ET_TRIGGER].lValue = MULDIV32(100, p->wTrigger, 32767);
        s_aFields[ET_MINLENGTH].lValue = p->wMinLength;
    }
}

// 1 when the pulses must be found again
BOOL FieldsToCmd(CExtractTimingCmd* p, const DlgField* f)
{
    AUDPULSEPARAMS params;
    params.wTrigger = (WORD)MULDIV32(32767, (LONG)f[ET_TRIGGER].lValue, 100);
    params.wMinLength = (WORD)f[ET_MINLENGTH].lValue;
    BOOL bSteady = f[ET_STEADY].lValue != 0;
    p->bConvertToNotes = f[ET_TONOTES].lValue != 0;
    p->nNoteKey = (int)(f[ET_KEY].lValue & 0xFF);
    p->bInsertTempos = f[ET_TEMPOS].lValue != 0;
    p->nPulseNote = (int)f[ET_PULSENOTE].lValue;
    p->bVaryVelocity = f[ET_VELMODE].lValue == 0;
    p->nVelocity = (int)f[ET_VELOCITY].lValue;
    // Steady rhythm counts too, because FindSteadyRhythm removes pulses for good: switching it off
    // needs the full list back. A change of key, velocity or note value keeps the list.
    BOOL bAgain = bSteady != p->bSteadyRhythm || params.wTrigger != p->pulseParams.wTrigger ||
                  params.wMinLength != p->pulseParams.wMinLength;
    p->bSteadyRhythm = bSteady;
    p->pulseParams = params;
    return bAgain;
}

void EnableNoteControls(HWND hDlg, BOOL bOn)
{
    for (int id : { IDC_ET_VELGROUP, IDC_ET_VARY, IDC_ET_SAME, IDC_ET_KEY })
        EnableWindow(GetDlgItem(hDlg, id), bOn);
    EnableWindow(GetDlgItem(hDlg, IDC_ET_VELOCITY), bOn && s_aFields[ET_VELMODE].lValue != 0);
}

LRESULT CALLBACK ExtractTimingDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // The default procedure goes first, so that the states set below are not overwritten by
        // its own set-up.
        LRESULT r = DlgDefaultProc(hDlg, msg, wParam, lParam);
        HWND hwndList = GetDlgItem(hDlg, IDC_ET_PULSENOTE);
        for (int i = 0; i < GetNoteValueCount(); i++) {
            char sz[64];
            if (LoadNoteValueName(i, sz, sizeof sz))
                SendMessage(hwndList, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        SendMessage(hwndList, CB_SETCURSEL, (WPARAM)s_nPulseRow, 0);
        // The preview is drawn in an audio view, so without an active one the button is of no use.
        EnableWindow(GetDlgItem(hDlg, IDC_ET_PREVIEW), g_pActiveAudioView != nullptr);
        EnableNoteControls(hDlg, s_aFields[ET_TONOTES].lValue != 0);
        return r;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDOK || id == IDC_ET_PREVIEW) {
            int nRow = (int)SendDlgItemMessage(hDlg, IDC_ET_PULSENOTE, CB_GETCURSEL, 0, 0);
            // With no row selected the list answers -1; the last row is kept then.
            if (nRow >= 0)
                s_nPulseRow = nRow;
            s_aFields[ET_PULSENOTE].lValue = GetNoteValue(s_nPulseRow);
            if (DlgField* pBad = DlgReadFields(hDlg, s_aFields, ET_COUNT)) {
                if (id == IDOK)
                    break;          // the default procedure tells which field and keeps the dialog
                // The default procedure reports bad fields for OK only, so Preview shows the error
                // and selects the field itself.
                DlgFieldError(hDlg, pBad->wKind, pBad->a, pBad->b);
                DlgSelectField(hDlg, pBad->wId);
                return TRUE;
            }
            // Pulses are searched again only when needed, so OK straight after a Preview with the
            // same settings uses the list already shown. OK then goes on to the default procedure,
            // which ends the dialog.
            if (FieldsToCmd(s_pCmd, s_aFields))
                s_pCmd->FindPulses();
            if (id == IDC_ET_PREVIEW) {
                if (g_pActiveAudioView)
                    ShowPulsePreview(g_pActiveAudioView, s_pCmd->pulseList);
                return TRUE;
            }
        } else if (id == IDC_ET_VARY && HIWORD(wParam) == 0) {
            EnableWindow(GetDlgItem(hDlg, IDC_ET_VELOCITY), FALSE);
        } else if (id == IDC_ET_SAME && HIWORD(wParam) == 0) {
            EnableWindow(GetDlgItem(hDlg, IDC_ET_VELOCITY), TRUE);
        } else if (id == IDC_ET_TONOTES) {
            EnableNoteControls(hDlg, SendDlgItemMessage(hDlg, IDC_ET_TONOTES, BM_GETCHECK, 0, 0) == BST_CHECKED);
        }
        break;
    }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// the table as a script sees it: the divisor as an unsigned number
void ScriptTable(DlgField* pOut)
{
    memcpy(pOut, s_aFields, sizeof s_aFields);
    pOut[ET_PULSENOTE].wKind = VT_WORD;
    pOut[ET_PULSENOTE].a = 1;
    pOut[ET_PULSENOTE].b = 48;
}

} // namespace

// ---- the command

int CExtractTimingCmd::GetCommandId() { return IDM_AUDIO_EXTRACTTIMING; }

// Runs the engine's finder over the gathered track and copies its points into pulseList. nPulses
// is cleared first and set only on success, so a refusal leaves no pulses for Apply to use.
BOOL CExtractTimingCmd::FindPulses()
{
    nPulses = 0;
    if (!pGatherTrack)
        return FALSE;
    CAUDFXFINDPULSE finder(pulseParams);
    if (!finder.APPLY(pGatherTrack, 1, lFrom, lThru) || !pulseList.COPY(finder.GETPULSEPOINTS())) {
        pulseList.FLUSH();
        return FALSE;
    }
    nPulses = pulseList.GETLENGTH() / 2;
    // Leaves before &pulseList[0] is taken from an empty list; finding nothing is not a failure.
    if (nPulses == 0)
        return TRUE;
    if (bSteadyRhythm) {
        int n = nPulses;
        if (FindSteadyRhythm(&pulseList[0], &n)) {
            nPulses = n;
            pulseList.SETLENGTH(2 * nPulses);
        } else {
            // The user is told, but the full list stays in use and the result is still TRUE.
            ErrorMsgId(IDS_ET_NOSTEADYBEAT);
        }
    }
    return TRUE;
}

// Gathers the selected audio, lets the dialog find the pulses, then applies and records the
// command. An empty track or a cancelled dialog ends it with TRUE and nothing changed.
BOOL CExtractTimingCmd::Invoke(CSelection* pSel)
{
    lFrom = pSel->GetFromSample();
    lThru = pSel->GetThruSample();
    lSampleRate = CAUDTRANSPORT::GETSAMPLERATE();
    CAUDTRACK track;
    pGatherTrack = &track;
    // The gathered track lives on this stack frame, so the pointer to it is cleared on each way
    // out, early returns included.
    struct Reset {
        CAUDTRACK** pp;
        ~Reset() { *pp = nullptr; }
    } reset{ &pGatherTrack };
    if (!pSel->ForEachEvent(this))
        return FALSE;
    if (track.GETLENGTH() == 0)
        return TRUE;
    LoadPulseDefaults();
    pulseList.FLUSH();
    nPulses = 0;
    // The fields reach at most 32767 for either value, so 65535 never matches and the first OK or
    // Preview always runs the analysis.
    pulseParams.wTrigger = pulseParams.wMinLength = 65535;
    s_pCmd = this;
    BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_EXTRACTTIMING, s_aFields, ET_COUNT, ExtractTimingDlgProc);
    s_pCmd = nullptr;
    // Preview may have left its marks in the view, and they must go after OK and Cancel alike.
    if (g_pActiveAudioView)
        HidePulsePreview(g_pActiveAudioView);
    if (!bOk)
        return TRUE;
    // Cleared so that an error from an earlier run is not reported; if Apply leaves it at -1, the
    // engine's error is shown.
    nErrorId = -1;
    if (!Do(pSel)) {
        if (nErrorId == -1)
            ReportAudioError();
        else
            ErrorMsgId((UINT)nErrorId);
        return FALSE;
    }
    DlgField aRecord[ET_COUNT];
    ScriptTable(aRecord);
    QelRecordHook(aRecord, ET_COUNT, GetScriptName());
    // The same condition under which Apply makes notes: fewer than two pulses put nothing on the
    // clipboard.
    if (bConvertToNotes && nPulses >= 2) {
        char szText[256] = "";
        LoadString(GetModuleHandle(NULL), IDS_ET_ONCLIPBOARD, szText, sizeof szText);
        AppMessageBox(GetLastActivePopup(g_hwndFrame), szText, GetName(), MB_OK | MB_ICONINFORMATION, 0, NULL);
    }
    return TRUE;
}

QelValue CExtractTimingCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    lFrom = pSel->GetFromSample();
    lThru = pSel->GetThruSample();
    lSampleRate = CAUDTRANSPORT::GETSAMPLERATE();
    CAUDTRACK track;
    pGatherTrack = &track;
    BOOL bGathered = pSel->ForEachEvent(this) && track.GETLENGTH() > 0;
    if (bGathered) {
        DlgField aBind[ET_COUNT];
        ScriptTable(aBind);
        QelBindCommandArgs(nItems, ppItems, pCtx, ET_COUNT, aBind);     // a bad argument ends the script here
        // The values go back into the shared table, so the next dialog starts from what the script
        // passed.
        for (int i = 0; i < ET_COUNT; i++)
            s_aFields[i].lValue = aBind[i].lValue;
        FieldsToCmd(this, s_aFields);
        // The answer of FieldsToCmd is ignored here: the audio has just been gathered, so an older
        // list would not fit it whatever the settings.
        FindPulses();
        Do(pSel);
    }
    pGatherTrack = nullptr;
    return g_qvNil;
}

// The tempo map must be copied into the shadow before its pointer is taken, as Apply adds its
// tempos through that pointer.
BOOL CExtractTimingCmd::Prepare(CSelection* pSel, CShadowSeq* pShadow)
{
    if (!CAudCmd::Prepare(pSel, pShadow) || !ShadowCopyTempoMap(pShadow))
        return FALSE;
    pTempoMap = pShadow->m_pShadow->m_pTempoMap;
    return TRUE;
}

BOOL CExtractTimingCmd::Apply(CSelection* pWork)
{
    // One pulse has no interval, so there is neither a tempo nor a rhythm to write; the command
    // still succeeds.
    if (nPulses < 2)
        return TRUE;
    const LONG* p = &pulseList[0];
    CSEQ* pSeq = m_pShadow ? m_pShadow->m_pSeq : pWork->GetSeq();
    // the tempos first: one out of range changes nothing, the clipboard neither
    std::vector<PulseTempo> tempos;
    if (bInsertTempos) {
        LONG F = pWork->GetFrom();
        // The beat value is a power of two: 2 means a quarter, and 1 << 2 gives the 4 that
        // PulseTempos expects. Without a meter a quarter is assumed.
        int nBeat = 2;
        if (pSeq && pSeq->m_meterMap.GETCOUNT() > 0)
            nBeat = pSeq->m_meterMap.GETAT(pSeq->m_meterMap.INDEXFORTIME(F)).m_bBeatValue;
        int nTimebase = pSeq ? pSeq->m_nTimebase : 120;
        // A whole note is four quarters, so at 120 ticks a quarter an eighth-note grid steps by 4
        // * 120 / 8 = 60 ticks.
        LONG lStep = nPulseNote > 0 ? 4L * nTimebase / nPulseNote : 0;
        int nErr = PulseTempos(p, nPulses, lSampleRate, 1 << nBeat, nPulseNote, F, lStep, &tempos);
        if (nErr) {
            nErrorId = nErr;
            return FALSE;
        }
    }
    ClipSongRecord rec = ClipSongRecord();
    // The notes are built in a song of their own, so a failure up to here or later can discard it
    // and leave the present clipboard alone.
    if (bConvertToNotes) {
        if (!CreateClipboardSong(&rec))
            return FALSE;
        CTRACK* pTrack = CTRACK::CREATE(rec.pSeq, 0);
        pNoteStream = pTrack ? CSTREAM::CREATE(pTrack, 1, FALSE, TRUE) : nullptr;
        if (!pNoteStream) {
            ResetClipboardSong(&rec);
            nErrorId = IDS_OUT_OF_MEMORY;
            return FALSE;
        }
    }
    // The loudest pulse sets the scale for varied velocities.
    LONG lMax = -2147483647;
    for (int i = 0; i < nPulses; i++)
        lMax = std::max(lMax, p[2 * i + 1]);
    if (bInsertTempos) {
        for (const PulseTempo& t : tempos) {
            CTEMPO tempo = { t.lTime, (WORD)t.nTempo };
            if (!pTempoMap->ADD(tempo)) {
                ResetClipboardSong(&rec);
                // The stream belongs to the song just reset, so the pointer must not outlive it.
                pNoteStream = nullptr;
                nErrorId = IDS_OUT_OF_MEMORY;
                return FALSE;
            }
        }
        // Once after all additions, and before SAMPLE2TICK below, so that the notes are placed by
        // the new tempos.
        pTempoMap->RECALC(0);
        NotifyViews(NULL, HINT_TEMPO, -1);
    }
    if (bConvertToNotes) {
        LONG lLast = 0;
        for (int i = 0; i < nPulses; i++) {
            CEVENT e(EVK_NOTE);
            LONG t = pTempoMap->SAMPLE2TICK(p[2 * i], lSampleRate);
            e.SETTIME(t);
            e.SETDURATION(1);
            e.SETKEY(nNoteKey);
            // Scaled so that the loudest pulse gets 127: with a maximum of 12700, a level of 6400
            // gives 64. If no level is above 0, each note gets 127, which also avoids dividing by
            // zero.
            e.SETVELOCITY(bVaryVelocity ? (lMax > 0 ? MULDIV32(127, p[2 * i + 1], lMax) : 127) : nVelocity);
            if (!pNoteStream->INSERTAT(pNoteStream->GETCOUNT(), e, 1)) {
                ResetClipboardSong(&rec);
                pNoteStream = nullptr;
                nErrorId = IDS_OUT_OF_MEMORY;
                return FALSE;
            }
            lLast = std::max(lLast, t);
        }
        // Each note lasts one tick, so the song ends one tick after the latest start.
        rec.lLength = lLast + 1;
        // Reached only when every note is in. The old song is cleared before rec is assigned over
        // it, and the formats are announced once the new one is in place.
        ClearClipboardSong(&ClipboardSong);
        ClipboardSong = rec;
        AnnounceClipboardFormats(&ClipboardSong);
    }
    return TRUE;
}

// The base class restores the song's data; the views are then told that the tempo changed. The
// clipboard keeps its notes.
BOOL CExtractTimingCmd::Undo()
{
    if (!CEditCmd::Undo())
        return FALSE;
    NotifyViews(NULL, HINT_TEMPO, -1);
    return TRUE;
}

BOOL CExtractTimingCmd::Redo()
{
    // Views are notified only after the base class has succeeded, so they redraw from the tempo
    // map as it then stands.
    if (!CEditCmd::Redo())
        return FALSE;
    NotifyViews(NULL, HINT_TEMPO, -1);
    return TRUE;
}
