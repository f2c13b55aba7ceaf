/*
 * Turns a gain curve into engine fade arrays and runs them over the selected audio, as one fade or
 * as a pair of complementary fades. In both commands a stock curve is loaded into a local
 * CEnvelope, the dialog may edit it, EnvelopeToFade makes the arrays, and Do runs while members
 * point at them for ApplyEffect to read. The dialog procedure takes its input from g_fadeDlg,
 * which RunFadeDialog must fill before the dialog opens. The script entries skip the dialog and
 * use the stock curve remembered from it.
 */
#include "audio/cmds/fadecmds.h"
#include <algorithm>
#include <memory>
#include "tarvek.h"
#include "resource.h"
#include "res_audiocmds.h"
#include "audio/cmds/envelope.h"
#include "audio/view/audioview.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/mainwnd.h"

namespace {

// Ties a stock fade number of the engine to the string shown for it in the list.
struct StockRow {
    int nFade;
    UINT idText;
};

const StockRow s_aFadeRows[] = {
    { AUDFADE_EXPIN, IDS_FADE_EXPIN }, { AUDFADE_EXPOUT, IDS_FADE_EXPOUT },
    { AUDFADE_INVEXPIN, IDS_FADE_INVEXPIN }, { AUDFADE_INVEXPOUT, IDS_FADE_INVEXPOUT },
    { AUDFADE_LINEARIN, IDS_FADE_LININ }, { AUDFADE_LINEAROUT, IDS_FADE_LINOUT },
};
// Only falling curves are offered, because the picked curve goes to the earlier event and the
// later one gets its complement.
const StockRow s_aCrossfadeRows[] = {
    { AUDFADE_EXPOUT, IDS_FADE_EXPCROSS }, { AUDFADE_INVEXPOUT, IDS_FADE_INVEXPCROSS },
    { AUDFADE_LINEAROUT, IDS_FADE_LINCROSS },
};

// the dialog; TRUE after OK with the curve in the envelope
BOOL RunFadeDialog(BOOL bCrossfade, CEnvelope* pEnv)
{
    g_fadeDlg.bCrossfade = bCrossfade;
    // The dialog writes the picked number straight through this pointer, so a new pick is
    // remembered even when the dialog is then cancelled.
    g_fadeDlg.pnStock = bCrossfade ? &g_nCrossfadeStock : &g_nFadeStock;
    g_fadeDlg.pEnv = pEnv;
    // The curve must be loaded before the dialog opens, since WM_INITDIALOG builds the envelope
    // control on pEnv as it is.
    LoadStockFade(pEnv, *g_fadeDlg.pnStock);
    BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_FADEENVELOPE, NULL, 0, FadeEnvelopeDlgProc);
    // The envelope is a local of the calling Invoke, so the pointer must not outlive this call.
    g_fadeDlg.pEnv = nullptr;
    return bOk;
}

}  // namespace

// This and the crossfade number below must each occur in the matching row table, or the dialog
// opens with no row selected.
int g_nFadeStock = AUDFADE_LINEARIN;
int g_nCrossfadeStock = AUDFADE_LINEAROUT;
FadeDlgState g_fadeDlg;

LRESULT CALLBACK FadeEnvelopeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const StockRow* pRows = g_fadeDlg.bCrossfade ? s_aCrossfadeRows : s_aFadeRows;
    int nRows = g_fadeDlg.bCrossfade ? (int)(sizeof s_aCrossfadeRows / sizeof *pRows) : (int)(sizeof s_aFadeRows / sizeof *pRows);
    HWND hwndList = GetDlgItem(hDlg, IDC_FADE_NAME);
    switch (msg) {
    case WM_INITDIALOG: {
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        char sz[128];
        if (g_fadeDlg.bCrossfade && LoadString(GetModuleHandle(NULL), IDS_FADE_CROSSFADE, sz, sizeof sz))
            SetWindowText(hDlg, sz);
        for (int i = 0; i < nRows; i++) {
            LoadString(GetModuleHandle(NULL), pRows[i].idText, sz, sizeof sz);
            LRESULT n = SendMessage(hwndList, CB_ADDSTRING, 0, (LPARAM)sz);
            // The fade number travels with the row as item data, so a later selection is read back
            // without assuming that list positions equal table positions.
            SendMessage(hwndList, CB_SETITEMDATA, (WPARAM)n, pRows[i].nFade);
            if (pRows[i].nFade == *g_fadeDlg.pnStock)
                SendMessage(hwndList, CB_SETCURSEL, (WPARAM)n, 0);
        }
        return CreateEnvelopeCtl(hDlg, IDC_FADE_ENVELOPE, g_fadeDlg.pEnv) != NULL;
    }
    case WM_COMMAND:
        // Reset reloads the row already selected, which discards the edits made to its curve.
        if ((LOWORD(wParam) == IDC_FADE_NAME && HIWORD(wParam) == CBN_SELCHANGE) || LOWORD(wParam) == IDC_FADE_RESET) {
            LRESULT n = SendMessage(hwndList, CB_GETCURSEL, 0, 0);
            if (n != CB_ERR) {
                *g_fadeDlg.pnStock = (int)SendMessage(hwndList, CB_GETITEMDATA, (WPARAM)n, 0);
                LoadStockFade(g_fadeDlg.pEnv, *g_fadeDlg.pnStock);
                UpdateEnvelopeCtl(g_fadeDlg.pEnv);
            }
        }
        break;
    }
    // Messages handled above also go on to the default procedure, except WM_INITDIALOG, which has
    // already called it.
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Fade/Envelope

int CFadeEnvelopeCmd::GetCommandId() { return IDM_AUDIO_FADE; }

BOOL CFadeEnvelopeCmd::Invoke(CSelection* pSel)
{
    CEnvelope env(0, 10000, FALSE, FALSE);
    if (!RunFadeDialog(FALSE, &env))
        return FALSE;
    if (env.Count() < 2)
        return FALSE;               // the engine offered no curve
    std::unique_ptr<AUDFADEPARAMS[]> p(EnvelopeToFade(env, FALSE));
    if (!p) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // ApplyEffect finds the curve through this member. It is borrowed from p, so it is cleared
    // again before p frees the array.
    pFadeParams = p.get();
    BOOL bOk = Do(pSel);
    pFadeParams = nullptr;
    return bOk;
}

// Runs without dialog or messages and returns nil whether or not the fade was applied.
QelValue CFadeEnvelopeCmd::InvokeFromScript(CSelection* pSel, int, QelItem**, QelContext*)
{
    CEnvelope env(0, 10000, FALSE, FALSE);
    LoadStockFade(&env, g_nFadeStock);
    std::unique_ptr<AUDFADEPARAMS[]> p(EnvelopeToFade(env, FALSE));
    if (p) {
        pFadeParams = p.get();
        Do(pSel);
        pFadeParams = nullptr;
    }
    return g_qvNil;
}

BOOL CFadeEnvelopeCmd::ApplyEffect(CSelection*)
{
    if (!pFadeParams)
        return FALSE;               // no curve: nothing is run
    CAUDFXFADE fx(pFadeParams);
    return fx.APPLY(pGatherTrack, 1, lFrom, lThru) || AudioEngineFailed();
}

// ---------------------------------------------------------------------------
// Crossfade

int CCrossfadeCmd::GetCommandId() { return IDM_AUDIO_CROSSFADE; }

// Makes both arrays from one envelope, so the two sides of the crossfade match. The caller learns
// of success only by the result; bQuiet holds back this method's own messages for scripts.
BOOL CCrossfadeCmd::DoWithCurve(CSelection* pSel, const CEnvelope& env, BOOL bQuiet)
{
    std::unique_ptr<AUDFADEPARAMS[]> pOut(EnvelopeToFade(env, FALSE)), pIn(EnvelopeToFade(env, TRUE));
    if (!pOut || !pIn) {
        if (!bQuiet) ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    pFadeOutParams = pOut.get();
    pFadeInParams = pIn.get();
    bOverlapFound = 0;
    bEngineFailed = FALSE;
    // The progress receiver is global to the engine, so the previous one is put back after Do.
    // ApplyEffect sets the real number of operations once it has counted the pairs.
    CAUDPROGRESSADVISE* pOld = AUDGETPROGRESSADVISE();
    AUDSETPROGRESSADVISE(GetMultiPassProgressAdvise(1));
    BOOL bOk = Do(pSel);
    AUDSETPROGRESSADVISE(pOld);
    pFadeOutParams = pFadeInParams = nullptr;
    // no pair: the song was left alone; an engine failure has had its message
    if (!bOk && !bOverlapFound && !bEngineFailed && !bQuiet)
        ErrorMsgId(IDS_FADE_NOOVERLAP);
    return bOk;
}

BOOL CCrossfadeCmd::Invoke(CSelection* pSel)
{
    CEnvelope env(0, 10000, FALSE, TRUE);
    if (!RunFadeDialog(TRUE, &env) || env.Count() < 2)
        return FALSE;
    return DoWithCurve(pSel, env, FALSE);
}

QelValue CCrossfadeCmd::InvokeFromScript(CSelection* pSel, int, QelItem**, QelContext*)
{
    CEnvelope env(0, 10000, FALSE, TRUE);
    LoadStockFade(&env, g_nCrossfadeStock);
    DoWithCurve(pSel, env, TRUE);
    return g_qvNil;
}

// Pairs in start order: a later event b pairs with a when it starts inside a
// and reaches past a's end (or starts with a); one lying inside a is passed
// over for the next; each a takes at most one partner. Pass 0 counts the
// engine's operations for the progress, pass 1 fades.
BOOL CCrossfadeCmd::ApplyEffect(CSelection*)
{
    if (!pFadeOutParams || !pFadeInParams)
        return FALSE;
    CAUDFXFADE fxOut(pFadeOutParams), fxIn(pFadeInParams);
    int n = pGatherTrack->GETLENGTH();
    int nOps = 0;
    bOverlapFound = 0;
    for (int nPass = 0; nPass < 2; nPass++) {
        for (int i = 0; i + 1 < n; i++) {
            CAUDEVENT* a = pGatherTrack->GETAT(i);
            // Both events are cut to the range before they are compared. With the range 0..200, a
            // at 0..100 and b at 60..150, the fades run over 60..100; a b at 20..50 would be
            // passed over. With lThru at 80, a b at 20..90 does pair, since both ends become 80.
            LONG aLo = std::max(lFrom, AudEventGetStart(a)), aHi = std::min(lThru, AudEventGetEnd(a));
            for (int j = i + 1; j < n; j++) {
                CAUDEVENT* b = pGatherTrack->GETAT(j);
                LONG bLo = std::max(lFrom, AudEventGetStart(b)), bHi = std::min(lThru, AudEventGetEnd(b));
                // Later events start no earlier than b, so none of them can reach into a either.
                if (bLo >= aHi)
                    break;
                if (bLo <= aLo || bHi >= aHi) {
                    if (nPass == 0)
                        nOps += 2;
                    else if (!fxOut.APPLY(a, 1, bLo, aHi) || !fxIn.APPLY(b, 1, bLo, aHi)) {
                        // Tells DoWithCurve that the failure came from the engine and not from a
                        // lack of overlap.
                        bEngineFailed = TRUE;
                        return AudioEngineFailed();
                    }
                    bOverlapFound = 1;
                    break;
                }
            }
        }
        // The check stands between counting and fading, so no audio has been touched when it
        // returns.
        if (nPass == 0 && !bOverlapFound)
            return FALSE;           // nothing to fade: the song stays as it is
        GetMultiPassProgressAdvise(nOps);
    }
    return TRUE;
}
