// The Piano roll's note names and drum mode, taken from the track's
// instrument or chosen by hand, its snap setting and its scan-back.
#include "songviews/pianoroll/pianoroll.h"
#include "core/song.h"
#include "res_frame.h"
#include "res_pianoroll.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/pitchname.h"
#include "shell/helpers/inifile.h"
#include "app/hooks.h"
#include "app/instruments/instruments.h"

// Chooses the key names and drum mode of a piano roll view and keeps its snap setting across
// songs. While m_bUseAssigned is set, UpdateNoteNames takes both from the instrument on the
// track's port and channel, by the bank and patch in force at a given time. NoteNamesDialog
// switches between that and a list chosen by hand, and GetKeyName then reads whichever list the
// view holds. The dialog's values pass through a static field table that is filled before it opens
// and read back only after OK.
static const UINT s_nAssignHelp = 811;      // the instrument assignment's help

// The two flags are optional and report only changes; they are cleared first, so the early return
// for a hand-chosen list or a missing instrument reports none and leaves the view as it is.
void UpdateNoteNames(CPianoRollView* v, LONG lTime, BOOL bRefresh, BOOL* pbNames, BOOL* pbDrum)
{
    if (pbNames) *pbNames = FALSE;
    if (pbDrum) *pbDrum = FALSE;
    if (bRefresh) v->m_finder.INVALIDATE();
    CTRACK* t = v->m_pTrack;
    CINSTRUMENT* pIns = CTHEINSTRMAP::GET(t->m_nPort, t->m_nChannel);
    if (!v->m_bUseAssigned || !pIns) return;
    CSTREAM* pFirst = t->m_streams.GETCOUNT() ? t->m_streams[0] : NULL;
    v->m_finder.FINDBANKPATCH(lTime, pFirst, t);
    int nBank = v->m_finder.m_nBank, nPatch = v->m_finder.m_nPatch;
    CNAMELIST* pList = pIns->GETNOTENAMELIST(nBank, nPatch);
    if (pList != v->m_pNames) {
        v->m_pNames = pList;
        if (pbNames) *pbNames = TRUE;
    }
    BOOL bDrum = pIns->GETISDRUM(nBank, nPatch) ? 1 : 0;
    if (bDrum != (BOOL)v->m_bDrum) {
        // The limit for new notes in drum mode is one tick under an eighth of the timebase: 480
        // gives 59. It is applied only on entering drum mode, and a shorter duration stays.
        WORD wShort = (WORD)((v->m_nTimebase >> 3) - 1);
        if (bDrum && v->m_nNewDuration >= wShort) v->m_nNewDuration = wShort;
        v->m_bDrum = (WORD)bDrum;
        if (pbDrum) *pbDrum = TRUE;
    }
}

int DefaultScanBack()
{
    // every processor that runs this program is at least a 486
    return 128;
}

// The saved amount counts ticks of the timebase saved with it, so it is rescaled to P: 120 saved
// at 480 becomes 24 at 96. An amount below 2 means no snapping and returns 1, and the result stays
// within 1 to 32767.
int GetSnapTicksFor(int P)
{
    int a = GetIniInt(g_szPianoRollSection, "SnapAmount", P / 4, NULL);
    int b = GetIniInt(g_szPianoRollSection, "SnapPPQ", P, NULL);
    if (a < 2 || b <= 0) return 1;
    if (b == P) return a;
    int n = MulDiv(a, P, b);
    if (n < 1) n = 1;
    if (n > 32767) n = 32767;
    return n;
}

int GetSnapTicks()
{
    return GetSnapTicksFor(g_pSeq ? g_pSeq->m_nTimebase : 480);
}

void PianoRollSnapDialog(CPianoRollView* v)
{
    UINT nOld = SetHelpContext(IDM_VIEW_PIANOROLL);
    if (SnapToDialog(&v->m_snap)) {
        // Amount and timebase are written as a pair, since GetSnapTicksFor needs both to rescale.
        WriteIniInt(g_szPianoRollSection, "SnapAmount", v->m_snap.nTicks, NULL);
        WriteIniInt(g_szPianoRollSection, "SnapPPQ", v->m_snap.nTimebase, NULL);
    }
    SetHelpContext(nOld);
}

void GetKeyName(CPianoRollView* v, int nKey, LONG lTime, LPSTR psz)
{
    psz[0] = 0;
    CNAMELIST* p = v->m_pNames;
    if (!p || p->ISDIATONIC()) {
        // without a list the keys are spelt as the song's key signature asks
        KeyToNoteName(nKey, KeySignatureAt(v, lTime), psz, 0);
        return;
    }
    // The caller's buffer must hold 32 characters; longer names are cut to 31 and the NUL.
    lstrcpyn(psz, p->GET(nKey), 32);
}

// ---------------------------------------------------------------------------
// the Note Names dialog

static DlgField s_aNameFields[3] = {
    { (WORD)IDC_NN_ASSIGNED, (WORD)FK_RADIO, 0, IDC_NN_ASSIGNED, IDC_NN_THESE },
    { (WORD)IDC_NN_LIST, (WORD)FK_OWN19, 0, 0, 0 },
    { (WORD)IDC_NN_DRUM, (WORD)FK_CHECK, 0, 0, 0 },
};

static void EnableNameControls(HWND hDlg, BOOL bAssigned)
{
    EnableWindow(GetDlgItem(hDlg, IDC_NN_CONFIGURE), bAssigned);
    EnableWindow(GetDlgItem(hDlg, IDC_NN_LIST), !bAssigned);
    EnableWindow(GetDlgItem(hDlg, IDC_NN_DRUM), !bAssigned);
}

// The list box is handled here, both filling it and reading it back; the other messages, OK
// included, go on to DlgDefaultProc.
static LRESULT CALLBACK NoteNamesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CNAMELISTSET* pSet = SEQGETTHENOTENAMES();
    HWND hwndList = GetDlgItem(hDlg, IDC_NN_LIST);
    if (msg == WM_INITDIALOG) {
        LRESULT r = DlgDefaultProc(hDlg, msg, wParam, lParam);
        for (int i = 0; pSet && i < pSet->GETCOUNT(); i++)
            SendMessage(hwndList, CB_ADDSTRING, 0, (LPARAM)pSet->GETAT(i)->GETTITLE());
        CNAMELIST* pCur = (CNAMELIST*)s_aNameFields[1].lValue;
        if (pCur) SendMessage(hwndList, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)pCur->GETTITLE());
        EnableNameControls(hDlg, s_aNameFields[0].lValue == 0);
        (void)r;
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDOK) {
            int i = (int)SendMessage(hwndList, CB_GETCURSEL, 0, 0);
            char sz[256] = "";
            // A title that would not fit with its NUL is not fetched, which leaves sz empty.
            if (i != CB_ERR && SendMessage(hwndList, CB_GETLBTEXTLEN, i, 0) < (LRESULT)sizeof sz)
                SendMessage(hwndList, CB_GETLBTEXT, i, (LPARAM)sz);
            // The list is found again by title, because the box's order need not be the set's. Of
            // equal titles the first wins, and without a match the earlier pointer stays.
            for (int j = 0; pSet && j < pSet->GETCOUNT(); j++)
                if (lstrcmp(pSet->GETAT(j)->GETTITLE(), sz) == 0) {
                    s_aNameFields[1].lValue = (LONG_PTR)pSet->GETAT(j);
                    break;
                }
        } else if (id == IDC_NN_CONFIGURE && code == BN_CLICKED) {
            if (SendDlgItemMessage(hDlg, IDC_NN_ASSIGNED, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                UINT nOld = SetHelpContext(s_nAssignHelp);
                InstrumentAssignDialog(hDlg, 0, 0);
                SetHelpContext(nOld);
                SendMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, IDC_NN_ASSIGNED), TRUE);
            }
            return TRUE;
        } else if (id == IDC_NN_ASSIGNED && code == BN_CLICKED) {
            EnableNameControls(hDlg, TRUE);
        } else if (id == IDC_NN_THESE && code == BN_CLICKED) {
            EnableNameControls(hDlg, FALSE);
            // Picks the first list when none is selected, so that OK has a title to look up.
            if (SendMessage(hwndList, CB_GETCURSEL, 0, 0) == CB_ERR) SendMessage(hwndList, CB_SETCURSEL, 0, 0);
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL NoteNamesDialog(CPianoRollView* v)
{
    // The radio field holds 0 for the assigned instrument and 1 for a list chosen by hand.
    s_aNameFields[0].lValue = v->m_bUseAssigned ? 0 : 1;
    s_aNameFields[1].lValue = (LONG_PTR)v->m_pNames;
    s_aNameFields[2].lValue = v->m_bDrum;
    UINT nOld = SetHelpContext(IDH_NOTE_NAMES);
    BOOL bOk = DoFieldDialog(v->m_hwnd, "NoteNameList", s_aNameFields, 3, NoteNamesDlgProc);
    SetHelpContext(nOld);
    if (!bOk) return FALSE;
    if (s_aNameFields[0].lValue == 0) {
        v->m_bUseAssigned = 1;
        // Returning to the assigned instrument takes effect at once, at the song's present time.
        UpdateNoteNames(v, v->m_pTrack->GETSEQ()->m_lNow, FALSE, NULL, NULL);
    } else {
        v->m_bUseAssigned = 0;
        BOOL bDrum = s_aNameFields[2].lValue != 0;
        WORD wShort = (WORD)((v->m_nTimebase >> 3) - 1);
        // The same duration limit as in UpdateNoteNames, again only when drum mode is being
        // switched on.
        if (bDrum && !v->m_bDrum && v->m_nNewDuration >= wShort) v->m_nNewDuration = wShort;
        v->m_pNames = (CNAMELIST*)s_aNameFields[1].lValue;
        v->m_bDrum = (WORD)bDrum;
    }
    return TRUE;
}
