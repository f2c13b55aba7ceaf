// The Graphic EQ, Parametric EQ and Remove Silence dialogs.
#include "audio/cmds/eqdialogs.h"
#include <windowsx.h>
#include "orvaud.h"
#include "orvutil.h"
#include "resource.h"
#include "res_audioeq.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"

// The ids are 0 because no control is read through this table: the dialog runs without fields and
// writes the values itself on OK, while scripts bind to it by position, one entry per band.
DlgField g_aGraphEqFields[GEQ_FIELDS] = {
    { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN }, { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN },
    { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN }, { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN },
    { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN }, { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN },
    { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN }, { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN },
    { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN }, { 0, VT_INT, 0, -GEQ_MAXGAIN, GEQ_MAXGAIN },
};
// What the dialog last showed on OK. It is kept apart from the field table so that gains bound by
// a script don't appear on the sliders.
int g_anGraphEqDlgGains[GEQ_BANDS];

// the gains while the dialog runs: stored only on OK
static int s_anEditGains[GEQ_BANDS];

static void ShowEqGain(HWND hDlg, int iBand)
{
    char sz[16];
    FormatEqGain(s_anEditGains[iBand], sz, sizeof sz);
    SetDlgItemText(hDlg, g_aGraphEqBands[iBand].wGainLabel, sz);
}

// A scroll bar with the focus blinks a caret over its thumb, placed when it
// got the focus; a thumb moved by the program leaves it behind as a hatched
// square unless it is moved along.
static void CaretToThumb(HWND hwndBar)
{
    // Another control may own the caret, so a bar without the focus is left alone. This matters
    // when Reset moves all ten bars in turn.
    if (GetFocus() != hwndBar) return;
    SCROLLBARINFO sbi = {};
    sbi.cbSize = sizeof sbi;
    POINT pt;
    if (!GetScrollBarInfo(hwndBar, OBJID_CLIENT, &sbi) || !GetCaretPos(&pt)) return;
    // Only the height changes; the x the bar chose for its caret is kept.
    SetCaretPos(pt.x, sbi.xyThumbTop + 1);
}

// Brings one band's bar and label in line with its working gain. The range is set before the
// position, since Windows holds a position to the range in force: +6 dB goes to 18 and -24 dB to
// 48, which a smaller range would cut.
static void SetEqSlider(HWND hDlg, int iBand)
{
    HWND hwndBar = GetDlgItem(hDlg, g_aGraphEqBands[iBand].wSlider);
    SetScrollRange(hwndBar, SB_CTL, 0, GEQ_SLIDERMAX, FALSE);
    SetScrollPos(hwndBar, SB_CTL, EqGainToSlider(s_anEditGains[iBand]), TRUE);
    CaretToThumb(hwndBar);
    ShowEqGain(hDlg, iBand);
}

// Finds the band by the bar's control id, turns the scroll code into a position and keeps the gain
// for OK. From 0 dB the bar stands at 24; a page up gives 20, which is +4 dB. A bar that belongs
// to no band is ignored.
static void GraphEqOnScroll(HWND hDlg, HWND hwndBar, int nCode, int nThumb)
{
    int iBand = 0;
    while (iBand < GEQ_BANDS && g_aGraphEqBands[iBand].wSlider != GetDlgCtrlID(hwndBar)) iBand++;
    if (iBand == GEQ_BANDS) return;
    int nPos = EqSliderScroll(GetScrollPos(hwndBar, SB_CTL), nCode, nThumb);
    if (nPos >= 0) {
        SetScrollPos(hwndBar, SB_CTL, nPos, TRUE);
        s_anEditGains[iBand] = EqSliderToGain(nPos);
        ShowEqGain(hDlg, iBand);
    }
    // Also done when the code moved nothing, so the caret is put back over the thumb at the end of
    // a drag.
    CaretToThumb(hwndBar);
}

static LRESULT CALLBACK GraphEqDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // The working gains were filled by GraphicEqDialog before the window existed, so the bars
        // can be set from them here.
        for (int i = 0; i < GEQ_BANDS; i++) SetEqSlider(hDlg, i);
        break;
    case WM_VSCROLL:
        GraphEqOnScroll(hDlg, (HWND)lParam, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_COMMAND:
        // Reset touches the working gains only: a Cancel afterwards still leaves the stored ones
        // as they were.
        if (LOWORD(wParam) == IDC_GEQ_RESET) {
            for (int i = 0; i < GEQ_BANDS; i++) {
                s_anEditGains[i] = 0;
                SetEqSlider(hDlg, i);
            }
            return 0;
        }
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// Runs the dialog on a working copy of its last gains. On OK the copy goes to two places: the
// dialog's own set, for the next opening, and the field table, which the command applies and
// records.
BOOL GraphicEqDialog(HWND hwndOwner)
{
    for (int i = 0; i < GEQ_BANDS; i++) s_anEditGains[i] = g_anGraphEqDlgGains[i];
    if (!DoFieldDialog(hwndOwner, IDD_GRAPHEQ, NULL, 0, GraphEqDlgProc))
        return FALSE;
    for (int i = 0; i < GEQ_BANDS; i++) {
        g_anGraphEqDlgGains[i] = s_anEditGains[i];
        // Stored as a 16-bit pattern, so a negative gain becomes a large positive value; readers
        // must cast it back to short.
        g_aGraphEqFields[i].lValue = (WORD)s_anEditGains[i];
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
DlgField g_aParamEqFields[PEQ_FIELDS] = {
    { IDC_PEQ_F1, VT_WORD, 2000, 1, 22050 },
    { IDC_PEQ_F2, VT_WORD, 4000, 1, 22050 },
    { IDC_PEQ_QUALITY, VT_WORD, 2, 1, 200 },
    { IDC_PEQ_HIGHPASS, FK_RADIO, 0, IDC_PEQ_HIGHPASS, IDC_PEQ_BANDSTOP },
    { IDC_PEQ_GAIN, VT_INT, 0, -32767, 32767 },
    { IDC_PEQ_CUT, VT_INT, (WORD)-96, -32767, 32767 },
};

// Half the sample rate is the highest frequency the audio can hold. At 44100 Hz the limit is
// 22050; above 131071 Hz it stays at 65535, the most a word can carry.
void SetParamEqBounds()
{
    LONG lHalf = CAUDTRANSPORT::GETSAMPLERATE() / 2;
    if (lHalf > 65535) lHalf = 65535;
    // The bound is a signed short although the field is a word, so the bits are kept rather than
    // the number: a limit of 48000 is stored as -17536.
    g_aParamEqFields[PEQ_F1].b = (short)(WORD)lHalf;
    g_aParamEqFields[PEQ_F2].b = (short)(WORD)lHalf;
}

// F2 means nothing to a high-pass or low-pass
static void EnableParamEqF2(HWND hDlg, BOOL bEnable)
{
    EnableWindow(GetDlgItem(hDlg, IDC_PEQ_F2), bEnable);
    EnableWindow(GetDlgItem(hDlg, IDC_PEQ_F2LABEL), bEnable);
}

// Keeps F2 and its label in step with the filter type; everything else goes to the default
// procedure. The radio value is used unconverted as the AUDEQ_ type, so the order of the buttons
// must agree with those constants.
static LRESULT CALLBACK ParamEqDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // Read from the table, not from the buttons, because the default procedure has not handled
        // this message yet.
        LONG_PTR t = g_aParamEqFields[PEQ_TYPE].lValue;
        EnableParamEqF2(hDlg, t != AUDEQ_HIGHPASS && t != AUDEQ_LOWPASS);
    } else if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= IDC_PEQ_HIGHPASS &&
               LOWORD(wParam) <= IDC_PEQ_BANDSTOP) {
        EnableParamEqF2(hDlg, !IsDlgButtonChecked(hDlg, IDC_PEQ_HIGHPASS) && !IsDlgButtonChecked(hDlg, IDC_PEQ_LOWPASS));
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL ParamEqDialog(HWND hwndOwner)
{
    // The sample rate can differ from the last time the dialog was opened, so the limits are set
    // on each call.
    SetParamEqBounds();
    return DoFieldDialog(hwndOwner, IDD_PARAMEQ, g_aParamEqFields, PEQ_FIELDS, ParamEqDlgProc);
}

// ---------------------------------------------------------------------------
DlgField g_aRemSilenceFields[RS_FIELDS] = {
    { IDC_RS_OPEN, VT_INT, 0, 0, 100 },
    { IDC_RS_CLOSE, VT_INT, 0, 0, 100 },
    { IDC_RS_ATTACK, VT_WORD, 0, 0, (short)0xFFFF },
    { IDC_RS_HOLD, VT_WORD, 0, 0, (short)0xFFFF },
    { IDC_RS_RELEASE, VT_WORD, 0, 0, (short)0xFFFF },
    { IDC_RS_GRANULARITY, VT_WORD, 1, 1, (short)0xFFFF },
    { IDC_RS_SPLIT, FK_CHECK, 0, 0, 0 },
};
static BOOL s_bRemSilenceLoaded;

// Turns the engine's levels, where 32767 is full scale, into the percentages the dialog shows. The
// times are copied as words. Without a stock gate the table keeps the values it has, and the split
// flag is not touched in either case.
static void LoadStockGateFields()
{
    const AUDGATEPARAMS* g = AUDGETSTOCKGATE(0);
    if (!g) return;
    g_aRemSilenceFields[RS_OPEN].lValue = MULDIV32(g->wOpenLevel, 100, 32767);
    g_aRemSilenceFields[RS_CLOSE].lValue = MULDIV32(g->wCloseLevel, 100, 32767);
    g_aRemSilenceFields[RS_ATTACK].lValue = (WORD)g->dwAttack;
    g_aRemSilenceFields[RS_HOLD].lValue = (WORD)g->dwHold;
    g_aRemSilenceFields[RS_RELEASE].lValue = (WORD)g->dwRelease;
    g_aRemSilenceFields[RS_GRANULARITY].lValue = (WORD)g->dwGranularity;
}

// Only clears the flag: the fields keep their values until RemoveSilenceDialog next runs and loads
// the stock gate over them.
void ForgetRemoveSilenceFields() { s_bRemSilenceLoaded = FALSE; }

BOOL RemoveSilenceDialog(HWND hwndOwner)
{
    // Loaded once, so later openings show what the fields last held. The flag is set first, so a
    // missing stock gate is not asked for again.
    if (!s_bRemSilenceLoaded) {
        s_bRemSilenceLoaded = TRUE;
        LoadStockGateFields();
    }
    return DoFieldDialog(hwndOwner, IDD_REMSILENCE, g_aRemSilenceFields, RS_FIELDS, NULL);
}

// The reverse of LoadStockGateFields: percentages become levels, so 100 gives 32767, 120 is held
// to 32767 and -5 to 0. The level is read as a signed short, which is what lets a negative one be
// seen and held to 0.
void RemSilenceFieldsToGate(AUDGATEPARAMS* pGate, BOOL* pbSplit)
{
    // a script may bind levels past 100 %: held to full scale
    auto level = [](LONG_PTR l) { LONG v = MULDIV32((short)l, 32767, 100); return (WORD)(v < 0 ? 0 : v > 32767 ? 32767 : v); };
    pGate->wOpenLevel = level(g_aRemSilenceFields[RS_OPEN].lValue);
    pGate->wCloseLevel = level(g_aRemSilenceFields[RS_CLOSE].lValue);
    // The times are unsigned words, so the cast keeps values from 32768 to 65535 positive.
    pGate->dwAttack = (WORD)g_aRemSilenceFields[RS_ATTACK].lValue;
    pGate->dwHold = (WORD)g_aRemSilenceFields[RS_HOLD].lValue;
    pGate->dwRelease = (WORD)g_aRemSilenceFields[RS_RELEASE].lValue;
    pGate->dwGranularity = (WORD)g_aRemSilenceFields[RS_GRANULARITY].lValue;
    *pbSplit = g_aRemSilenceFields[RS_SPLIT].lValue != 0;
}
