// Fade/Envelope and Crossfade: a gain curve picked from the stock fades and
// edited in the envelope control, applied over the selected range, or, for
// each pair of overlapping selected audio events, to the earlier one as drawn
// and to the later one as its complement over their overlap.
#pragma once
#include "audio/cmds/audcmd.h"

class CEnvelope;

class CFadeEnvelopeCmd : public CAudFxCmd {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    // the remembered stock fade, as the dialog would start
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL ApplyEffect(CSelection* pWork) override;

    AUDFADEPARAMS* pFadeParams = nullptr;   // only while Do runs
};

class CCrossfadeCmd : public CAudFxCmd {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL ApplyEffect(CSelection* pWork) override;
    // Do with the curve's arrays made from the envelope; 1490's message when no pair overlaps
    BOOL DoWithCurve(CSelection* pSel, const CEnvelope& env, BOOL bQuiet);

    AUDFADEPARAMS* pFadeOutParams = nullptr;
    AUDFADEPARAMS* pFadeInParams = nullptr;
    WORD bOverlapFound = 0;
    BOOL bEngineFailed = FALSE;
};

// The stock fade each dialog starts from; remembered for the run.
extern int g_nFadeStock;            // Linear Fade In at first
extern int g_nCrossfadeStock;       // Linear Crossfade at first

// What the dialog runs with (set by the commands before it opens).
struct FadeDlgState {
    BOOL bCrossfade;
    int* pnStock;
    CEnvelope* pEnv;
};
extern FadeDlgState g_fadeDlg;
LRESULT CALLBACK FadeEnvelopeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
