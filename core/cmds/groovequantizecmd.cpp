/*
 * Moves notes and audio events toward the points of a groove pattern and can pull note durations
 * and velocities along. GrooveChosen() names the source: both names empty means the clipboard,
 * otherwise a library file. Invoke and InvokeFromScript fill the same static fields, copy them
 * into the command and call RunWithPattern, which lends it the pattern while Do runs. Apply sets
 * the window and the time range, Visit works through one clip, and GrooveMapTime finds the nearest
 * point. The dialog code also reads s_nTimebase, so Invoke sets it before opening the dialog.
 */
#include "core/cmds/groovequantizecmd.h"
#include <stdlib.h>
#include <algorithm>
#include "tarvek.h"
#include "orvutil.h"
#include "resource.h"
#include "res_instruments.h"
#include "core/clipboard/clipsong.h"
#include "core/cmds/groovedefinecmd.h"
#include "core/cmds/quantizecmd.h"
#include "core/cmds/sortclips.h"
#include "core/groove/groovelists.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"

// Gives the order of s_aGrooveFields and of the script arguments. GF_TIME, GF_DURATION and
// GF_VELOCITY must stay together, since the dialog reaches them as GF_TIME + i beside
// s_aStrengthIds and s_aBarIds.
enum { GF_RESOLUTION, GF_SENSITIVITY, GF_TIME, GF_DURATION, GF_VELOCITY, GF_OUTSIDE, GF_FILE, GF_PATTERN, GF_COUNT };

static char s_szSourceArg[130];
// The values last between calls, so the dialog opens with the latest settings. A resolution of 0
// means none was chosen yet, and Invoke replaces it.
static DlgField s_aGrooveFields[GF_COUNT] = {
    { IDC_GROOVE_RESOLUTION, FK_OWN18, 0, 0, 0 },
    { IDC_GROOVE_SENSITIVITY, VT_INT, 100, 1, 100 },
    { IDC_GROOVE_TIME, VT_INT, 100, 0, 100 },
    { IDC_GROOVE_DURATION, VT_INT, 100, 0, 100 },
    { IDC_GROOVE_VELOCITY, VT_INT, 100, 0, 100 },
    { IDC_GROOVE_OUTSIDE, FK_OWN18, 0, 0, 3 },
    { IDC_GROOVE_FILE, FK_OWN18, 0, 0, 0 },
    { IDC_GROOVE_PATTERN, FK_OWN18, 0, 0, 0 },
};
// Ticks per quarter note of the dialog's song, needed to turn note values into ticks.
static int s_nTimebase = 120;

// One object shared with the Define dialog, which writes the file and pattern into it; a reference
// held across that dialog sees the new names.
GrooveChoice& GrooveChosen()
{
    static GrooveChoice s_choice;
    return s_choice;
}

static void EnsureLibrary() { GrooveInitLibrary(); }

static std::string ClipboardItem()
{
    char sz[64];
    LoadString(GetModuleHandle(NULL), IDS_GROOVE_CLIPBOARD, sz, sizeof sz);
    return sz;
}

CGrooveQuantizeCmd::CGrooveQuantizeCmd()
    : m_nResolution(120), m_nSensitivity(100), m_nTimeStrength(100), m_nDurationStrength(100),
      m_nVelocityStrength(100), m_nOutsideMode(0), m_lFrom(0), m_lThru(0), m_pPattern(NULL), m_lWindow(0)
{
}

CGrooveQuantizeCmd::~CGrooveQuantizeCmd() {}

int CGrooveQuantizeCmd::GetCommandId() { return IDM_EDIT_GROOVEQUANTIZE; }

static void TakeGrooveFields(CGrooveQuantizeCmd* p)
{
    const DlgField* f = s_aGrooveFields;
    p->m_nResolution = (WORD)f[GF_RESOLUTION].lValue;
    p->m_nSensitivity = (short)f[GF_SENSITIVITY].lValue;
    p->m_nTimeStrength = (short)f[GF_TIME].lValue;
    p->m_nDurationStrength = (short)f[GF_DURATION].lValue;
    p->m_nVelocityStrength = (short)f[GF_VELOCITY].lValue;
    p->m_nOutsideMode = (WORD)f[GF_OUTSIDE].lValue;
}

// the pattern of the chosen source; says what is wrong when there is none
static GroovePattern* ObtainPattern(int nResolution, int nTimebase)
{
    const GrooveChoice& c = GrooveChosen();
    GroovePattern* p;
    if (c.sFile.empty() && c.sPattern.empty()) {
        p = GrooveBuildFromClipboard(NULL, nResolution);
        if (!p) {
            ErrorMsgId(IDS_GROOVE_NO_CLIP);
            return NULL;
        }
    } else {
        // The result is dropped to clear an earlier report, so that the test after the load speaks
        // for this load alone.
        GrooveTakeReported();
        p = GrooveLoadPattern(GrooveMakePath(c.sFile.c_str()).c_str(), c.sPattern.c_str(), nTimebase);
        if (!p) {
            // a file that could not be read has been reported already
            if (GrooveTakeReported() == GRVERR_NONE)
                ErrorMsgId(IDS_GROOVE_NOT_FOUND);
            return NULL;
        }
    }
    if (!GrooveIsUsable(p)) {
        GrooveFreePattern(p);
        ErrorMsgId(IDS_GROOVE_NO_POINTS);
        return NULL;
    }
    return p;
}

static BOOL RunWithPattern(CGrooveQuantizeCmd* pCmd, CSelection* pSel)
{
    int nTimebase = pSel->GetSeq() ? pSel->GetSeq()->m_nTimebase : 120;
    GroovePattern* p = ObtainPattern(pCmd->m_nResolution, nTimebase);
    if (!p)
        return FALSE;
    // The command borrows the pattern: the member is cleared before the pattern is freed, so no
    // stale pointer stays behind.
    pCmd->m_pPattern = p;
    BOOL b = pCmd->Do(pSel);
    pCmd->m_pPattern = NULL;
    GrooveFreePattern(p);
    return b;
}

// ---- the dialog

static const int s_aStrengthIds[3] = { IDC_GROOVE_TIME, IDC_GROOVE_DURATION, IDC_GROOVE_VELOCITY };
static const int s_aBarIds[3] = { IDC_GROOVE_TIMEBAR, IDC_GROOVE_DURATIONBAR, IDC_GROOVE_VELOCITYBAR };

static void FillResolution(HWND hDlg, int nResolution)
{
    HWND hwndCombo = GetDlgItem(hDlg, IDC_GROOVE_RESOLUTION);
    SendMessage(hwndCombo, CB_RESETCONTENT, 0, 0);
    int nSel = -1;
    for (int i = 0; i < GetNoteValueCount(); i++) {
        char sz[64];
        LoadNoteValueName(i, sz, sizeof sz);
        SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)sz);
        // Note values are matched by their ticks: at timebase 120, a note value of 16 gives 30.
        // The first match is selected, and ticks that fit none are shown as a number.
        if (nSel < 0 && 4 * s_nTimebase / GetNoteValue(i) == nResolution)
            nSel = i;
    }
    if (nSel >= 0) {
        SendMessage(hwndCombo, CB_SETCURSEL, nSel, 0);
    } else {
        char sz[16];
        wsprintf(sz, "%d", nResolution);
        SetWindowText(hwndCombo, sz);
    }
}

// the resolution text: a note value's name or ticks 1..32767; 0 when neither
static int ReadResolution(HWND hDlg)
{
    char sz[64];
    GetDlgItemText(hDlg, IDC_GROOVE_RESOLUTION, sz, sizeof sz);
    int nDivisor = FindNoteValueByName(sz);
    LONG l = 0;
    if (nDivisor > 0)
        l = 4 * s_nTimebase / nDivisor;
    else if (!ParseValueIn(CurrentValueContext(), sz, VT_INT, &l, 1, 32767))
        l = 0;
    return l < 1 || l > 32767 ? 0 : (int)l;
}

static void SetStrength(HWND hDlg, int i, int n, BOOL bText)
{
    n = std::clamp(n, 0, 100);
    // A vertical bar counts from the top, so strength 100 is position 0. bText is FALSE when the
    // number came from the edit field, as writing it back would disturb the typing and raise
    // EN_CHANGE again.
    SetScrollPos(GetDlgItem(hDlg, s_aBarIds[i]), SB_CTL, 100 - n, TRUE);
    if (bText)
        SetDlgItemInt(hDlg, s_aStrengthIds[i], n, TRUE);
}

static void ShowSettings(HWND hDlg, const GroovePattern* p)
{
    FillResolution(hDlg, p->resolution);
    SetDlgItemInt(hDlg, IDC_GROOVE_SENSITIVITY, p->sensitivity, FALSE);
    SendDlgItemMessage(hDlg, IDC_GROOVE_OUTSIDE, CB_SETCURSEL, p->outsideMode <= 3 ? p->outsideMode : 0, 0);
    SetStrength(hDlg, 0, p->timeStrength, TRUE);
    SetStrength(hDlg, 1, p->durationStrength, TRUE);
    SetStrength(hDlg, 2, p->velocityStrength, TRUE);
}

static std::string ComboText(HWND hDlg, int id)
{
    char sz[130];
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    return sz;
}

// during CBN_SELCHANGE the combo's text is still the old one
static void TakeSelectionText(HWND hDlg, int id)
{
    char sz[130];
    HWND hwnd = GetDlgItem(hDlg, id);
    int i = (int)SendMessage(hwnd, CB_GETCURSEL, 0, 0);
    // An entry too long for sz is left alone, because CB_GETLBTEXT doesn't check the size of the
    // buffer.
    if (i != CB_ERR && SendMessage(hwnd, CB_GETLBTEXTLEN, i, 0) < (LRESULT)sizeof sz) {
        SendMessage(hwnd, CB_GETLBTEXT, i, (LPARAM)sz);
        SetWindowText(hwnd, sz);
    }
}

// the file and pattern of the lists; for the clipboard both names are empty
static void GrooveQuantizeTakeSource(HWND hDlg)
{
    GrooveChoice& c = GrooveChosen();
    // sSource keeps the text as shown, sFile and sPattern what gets loaded. ObtainPattern and
    // GrooveQuantizeDefine take two empty names as the sign for the clipboard.
    c.sSource = ComboText(hDlg, IDC_GROOVE_FILE);
    if (c.sSource == ClipboardItem()) {
        c.sFile.clear();
        c.sPattern.clear();
    } else {
        c.sFile = c.sSource;
        c.sPattern = ComboText(hDlg, IDC_GROOVE_PATTERN);
    }
}

// the stored settings of the pattern the lists name, when it has them
static void ShowChosenSettings(HWND hDlg)
{
    std::string sFile = ComboText(hDlg, IDC_GROOVE_FILE), sPattern = ComboText(hDlg, IDC_GROOVE_PATTERN);
    if (sFile.empty() || sFile == ClipboardItem() || sPattern.empty())
        return;
    GroovePattern* p = GrooveLoadPattern(GrooveMakePath(sFile.c_str()).c_str(), sPattern.c_str(), s_nTimebase);
    // A pattern stored without settings leaves the dialog's values as they are.
    if (p && (p->flags & GRV_SETTINGS))
        ShowSettings(hDlg, p);
    GrooveFreePattern(p);
}

static void RefillPatterns(HWND hDlg)
{
    std::string sFile = ComboText(hDlg, IDC_GROOVE_FILE);
    if (!sFile.empty() && sFile != ClipboardItem())
        sFile = GrooveForceExtension(sFile);
    GrooveFillPatternList(sFile.c_str(), GetDlgItem(hDlg, IDC_GROOVE_PATTERN));
}

static void FillLists(HWND hDlg)
{
    const GrooveChoice& c = GrooveChosen();
    HWND hwndFile = GetDlgItem(hDlg, IDC_GROOVE_FILE), hwndPattern = GetDlgItem(hDlg, IDC_GROOVE_PATTERN);
    SetWindowText(hwndFile, c.sSource.c_str());
    SetWindowText(hwndPattern, c.sPattern.c_str());
    int n = GrooveFillFileList(TRUE, hwndFile);
    RefillPatterns(hDlg);
    EnableWindow(GetDlgItem(hDlg, IDOK), n > 0);
    EnableWindow(GetDlgItem(hDlg, IDC_GROOVE_DEFINE), n > 0);
}

static void GrooveQuantizeDlgOnInit(HWND hDlg)
{
    FillResolution(hDlg, (int)s_aGrooveFields[GF_RESOLUTION].lValue);
    HWND hwndOutside = GetDlgItem(hDlg, IDC_GROOVE_OUTSIDE);
    for (int i = 0; i < 4; i++) {
        char sz[64];
        LoadString(GetModuleHandle(NULL), IDS_GROOVE_OUTSIDE_FIRST + i, sz, sizeof sz);
        SendMessage(hwndOutside, CB_ADDSTRING, 0, (LPARAM)sz);
    }
    SendMessage(hwndOutside, CB_SETCURSEL, (WPARAM)std::clamp((int)s_aGrooveFields[GF_OUTSIDE].lValue, 0, 3), 0);
    for (int i = 0; i < 3; i++) {
        SetScrollRange(GetDlgItem(hDlg, s_aBarIds[i]), SB_CTL, 0, 100, FALSE);
        SetStrength(hDlg, i, (int)s_aGrooveFields[GF_TIME + i].lValue, FALSE);
    }
    SendDlgItemMessage(hDlg, IDC_GROOVE_FILE, CB_LIMITTEXT, 128, 0);
    FillLists(hDlg);
    GrooveUpgradeFiles(hDlg);
}

static BOOL GrooveQuantizeDlgOnOk(HWND hDlg)
{
    int n = ReadResolution(hDlg);
    if (!n) {
        DlgFieldError(hDlg, VT_INT, 1, 32767);
        DlgSelectField(hDlg, IDC_GROOVE_RESOLUTION);
        return FALSE;
    }
    // Reached once the resolution has been accepted, so a refused OK leaves the stored fields
    // unchanged.
    s_aGrooveFields[GF_RESOLUTION].lValue = n;
    int i = (int)SendDlgItemMessage(hDlg, IDC_GROOVE_OUTSIDE, CB_GETCURSEL, 0, 0);
    s_aGrooveFields[GF_OUTSIDE].lValue = i == CB_ERR ? 0 : i;
    GrooveQuantizeTakeSource(hDlg);
    return TRUE;
}

static void OnStrengthScroll(HWND hDlg, HWND hwndBar, int nCode, int nThumb)
{
    int i = 0;
    while (i < 3 && GetDlgItem(hDlg, s_aBarIds[i]) != hwndBar) i++;
    if (i == 3)
        return;
    BOOL bOk;
    int n = (int)GetDlgItemInt(hDlg, s_aStrengthIds[i], &bOk, TRUE);
    if (!bOk) n = 0;
    // The up codes raise the strength, as the bar is turned round: a thumb at 30 means 70.
    // SetStrength clamps the result, so a page up from 95 stops at 100.
    switch (nCode) {
    case SB_LINEUP: n += 1; break;
    case SB_LINEDOWN: n -= 1; break;
    case SB_PAGEUP: n += 10; break;
    case SB_PAGEDOWN: n -= 10; break;
    case SB_TOP: n = 100; break;
    case SB_BOTTOM: n = 0; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: n = 100 - nThumb; break;
    default: return;
    }
    SetStrength(hDlg, i, n, TRUE);
    SetFocus(GetDlgItem(hDlg, s_aStrengthIds[i]));
}

// "Define...": the chosen pattern, with the dialog's settings, into a library
static void GrooveQuantizeDefine(HWND hDlg)
{
    GrooveQuantizeTakeSource(hDlg);
    const GrooveChoice& c = GrooveChosen();
    int nResolution = ReadResolution(hDlg);
    GroovePattern* p = NULL;
    if (c.sFile.empty() && c.sPattern.empty()) {
        p = GrooveBuildFromClipboard(NULL, nResolution ? nResolution : (int)s_aGrooveFields[GF_RESOLUTION].lValue);
        if (!p) {
            ErrorMsgId(IDS_GROOVE_NO_CLIP);
            return;
        }
    } else {
        GrooveTakeReported();
        p = GrooveLoadPattern(GrooveMakePath(c.sFile.c_str()).c_str(), c.sPattern.c_str(), s_nTimebase);
        if (!p) {
            if (GrooveTakeReported() == GRVERR_NONE)
                ErrorMsgId(IDS_GROOVE_NOT_FOUND);
            return;
        }
    }
    // The settings travel inside the pattern, and this flag makes ShowChosenSettings put them back
    // when the pattern is chosen. A field with no valid number leaves the pattern's own value.
    p->flags |= GRV_SETTINGS;
    if (nResolution)
        p->resolution = (uint16_t)nResolution;
    BOOL bOk;
    int n = (int)GetDlgItemInt(hDlg, IDC_GROOVE_SENSITIVITY, &bOk, FALSE);
    if (bOk && n >= 1 && n <= 100) p->sensitivity = (uint16_t)n;
    int iMode = (int)SendDlgItemMessage(hDlg, IDC_GROOVE_OUTSIDE, CB_GETCURSEL, 0, 0);
    p->outsideMode = (uint16_t)(iMode == CB_ERR ? 0 : iMode);
    uint16_t* apw[3] = { &p->timeStrength, &p->durationStrength, &p->velocityStrength };
    for (int i = 0; i < 3; i++) {
        n = (int)GetDlgItemInt(hDlg, s_aStrengthIds[i], &bOk, TRUE);
        if (bOk && n >= 0 && n <= 100) *apw[i] = (uint16_t)n;
    }
    HWND hwndFocus = GetFocus();
    if (GrooveDefineDlg(hDlg, p)) {
        char sz[32];
        LoadString(GetModuleHandle(NULL), IDS_ASSIGN_CLOSE, sz, sizeof sz);
        // The library has already changed, and Cancel won't undo that.
        SetDlgItemText(hDlg, IDCANCEL, sz);
        GrooveChoice& cc = GrooveChosen();
        // The Define dialog sets the file and pattern but not the source text, which FillLists
        // reads.
        cc.sSource = cc.sFile;
        FillLists(hDlg);
        ShowChosenSettings(hDlg);
    }
    GrooveFreePattern(p);
    SetFocus(hwndFocus);
}

static LRESULT CALLBACK GrooveQuantizeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        GrooveQuantizeDlgOnInit(hDlg);
        return TRUE;
    case WM_VSCROLL:
        OnStrengthScroll(hDlg, (HWND)lParam, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_COMMAND: {
        int id = LOWORD(wParam), nCode = HIWORD(wParam);
        if (id == IDOK && !GrooveQuantizeDlgOnOk(hDlg))
            return 0;
        if (id == IDC_GROOVE_DEFINE && nCode == BN_CLICKED) {
            GrooveQuantizeDefine(hDlg);
            return 0;
        }
        if (id == IDC_GROOVE_FILE && (nCode == CBN_SELCHANGE || nCode == CBN_EDITCHANGE)) {
            // Typed text is already in the combo, but a list choice has to be copied in first,
            // because the two calls below read the combo's text.
            if (nCode == CBN_SELCHANGE)
                TakeSelectionText(hDlg, IDC_GROOVE_FILE);
            RefillPatterns(hDlg);
            ShowChosenSettings(hDlg);
            return 0;
        }
        if (id == IDC_GROOVE_PATTERN && (nCode == CBN_SELCHANGE || nCode == CBN_EDITCHANGE)) {
            if (nCode == CBN_SELCHANGE)
                TakeSelectionText(hDlg, IDC_GROOVE_PATTERN);
            ShowChosenSettings(hDlg);
            return 0;
        }
        for (int i = 0; i < 3; i++)
            if (id == s_aStrengthIds[i] && nCode == EN_CHANGE) {
                BOOL bOk;
                int n = (int)GetDlgItemInt(hDlg, id, &bOk, TRUE);
                // The bar follows the typing while the text is left alone; empty or out-of-range
                // numbers don't move it.
                if (bOk && n >= 0 && n <= 100)
                    SetStrength(hDlg, i, n, FALSE);
            }
        break;
    }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL CGrooveQuantizeCmd::Invoke(CSelection* pSel)
{
    EnsureLibrary();
    s_nTimebase = pSel->GetSeq() ? pSel->GetSeq()->m_nTimebase : 120;
    // The first use starts from sixteenths: at timebase 120, 4 * 120 / 16 is 30 ticks.
    if (s_aGrooveFields[GF_RESOLUTION].lValue == 0)
        s_aGrooveFields[GF_RESOLUTION].lValue = 4 * s_nTimebase / 16;
    if (!DoFieldDialog(g_hwndFrame, IDD_GROOVEQUANTIZE, s_aGrooveFields, GF_COUNT, GrooveQuantizeDlgProc))
        return FALSE;
    // for the script: the resolution and outside mode as words, the file as the source text
    lstrcpyn(s_szSourceArg, GrooveChosen().sSource.c_str(), sizeof s_szSourceArg);
    // The record is a copy because it needs other field kinds, while the static table must keep
    // its own for the next dialog.
    DlgField aRecord[GF_COUNT];
    memcpy(aRecord, s_aGrooveFields, sizeof aRecord);
    aRecord[GF_RESOLUTION].wKind = VT_WORD;
    aRecord[GF_OUTSIDE].wKind = VT_WORD;
    aRecord[GF_FILE] = { IDC_GROOVE_FILE, VT_TEXT, (LONG_PTR)s_szSourceArg, 0, (short)sizeof s_szSourceArg };
    aRecord[GF_PATTERN] = { IDC_GROOVE_PATTERN, VT_INT, 0, -32767, 32767 };
    QelRecordHook(aRecord, GF_COUNT, GetScriptName());
    TakeGrooveFields(this);
    return RunWithPattern(this, pSel);
}

// (EditGrooveQuantize resolution sensitivity time duration velocity outside source unused)
QelValue CGrooveQuantizeCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    EnsureLibrary();
    // Arguments are bound to a copy, so a script that ends on a bad one leaves the remembered
    // settings alone. The loop below copies back up to GF_OUTSIDE; the source arrives through
    // s_szSourceArg.
    DlgField aBind[GF_COUNT];
    memcpy(aBind, s_aGrooveFields, sizeof aBind);
    aBind[GF_RESOLUTION].wKind = VT_WORD;
    aBind[GF_OUTSIDE].wKind = VT_WORD;
    aBind[GF_OUTSIDE].a = 0;
    aBind[GF_OUTSIDE].b = 3;
    s_szSourceArg[0] = 0;
    aBind[GF_FILE] = { IDC_GROOVE_FILE, VT_TEXT, (LONG_PTR)s_szSourceArg, 0, (short)sizeof s_szSourceArg };
    aBind[GF_PATTERN] = { IDC_GROOVE_PATTERN, VT_INT, 0, -32767, 32767 };
    QelBindCommandArgs(nItems, ppItems, pCtx, GF_COUNT, aBind);    // a bad argument ends the script here
    for (int i = GF_RESOLUTION; i <= GF_OUTSIDE; i++)
        s_aGrooveFields[i].lValue = aBind[i].lValue;
    GrooveChoice& c = GrooveChosen();
    c.sSource = s_szSourceArg;
    if (c.sSource == ClipboardItem()) {
        c.sFile.clear();
        c.sPattern.clear();
    } else {
        c.sFile = c.sSource;
    }
    TakeGrooveFields(this);
    RunWithPattern(this, pSel);
    return g_qvNil;
}

// ---- the work

void GrooveMapTime(const CMETERMAP& meters, const GroovePattern* p, LONG* plTime, LONG* plDuration, int* pnVelocity)
{
    // The pattern repeats in whole measures, at least one. Length 8 and unit 4 make 2 measures, so
    // a time in measure 4 is counted from the start of measure (4 - 1) / 2 * 2 + 1 = 3.
    int nUnit = p->unit ? p->unit : 4;
    int nPeriod = std::max(1, p->length / nUnit);
    LONG lTime = *plTime;
    int nMeasure, nBeat, nTick;
    meters.TICK2MBT(lTime < 0 ? 0 : lTime, &nMeasure, &nBeat, &nTick);
    LONG lStart = meters.MBT2TICK((nMeasure - 1) / nPeriod * nPeriod + 1, 1, 0);
    const std::vector<GrooveStep>& s = p->steps;
    int nLast = p->count - 2;           // the last point; step count - 1 is the closing step
    // The gaps add up to one repetition, as the closing step's gap runs from the last point to the
    // pattern's end.
    long long cycle = 0;
    for (const GrooveStep& g : s) cycle += g.gap;
    // Across the seam two gaps add up. With gaps 10, 60 and a closing 50, the points are at 10 and
    // 70, and the next one lies 50 + 10 further, at 130.
    auto gapBefore = [&](int i) -> long long { return i == 0 ? (long long)s[nLast + 1].gap + s[0].gap : s[i].gap; };
    // prev starts at the last point of the repetition before and next at the first point of this
    // one, so a time before the first point still has two neighbours.
    long long prev = (long long)lStart - s[nLast + 1].gap, next = (long long)lStart + s[0].gap;
    int iPrev = nLast, iNext = 0;
    if (next < lTime && lTime - next > cycle) {
        // whole repetitions of the points at once
        next += (lTime - next) / cycle * cycle;
        // The jump lands on the first point again, so the seam gap leads back to prev. With the
        // gaps above and time 400, next goes from 10 to 370 and prev becomes 310.
        prev = next - gapBefore(0);
    }
    while (next < lTime) {
        prev = next;
        iPrev = iNext;
        iNext = iNext == nLast ? 0 : iNext + 1;
        next += gapBefore(iNext);
    }
    // A time halfway goes to the later point: between 10 and 70, time 40 goes to 70 and 39 goes to
    // 10.
    bool bPrev = next - lTime > lTime - prev;
    long long t = bPrev ? prev : next;
    int i = bPrev ? iPrev : iNext;
    *plTime = t < 0 ? 0 : (LONG)std::min(t, (long long)0x7FFFFFFF);
    if (plDuration) {
        long long d = s[i].duration;
        if (!d)
            d = bPrev ? next - prev : (long long)s[i + 1].gap - 1;
        *plDuration = (LONG)std::clamp(d, 0LL, 65535LL);
    }
    if (pnVelocity) {
        // A point's velocity stands one step later, as GrooveBuildFromClip writes it. With
        // GRV_VELOFFSET the sum wraps at 256, so a stored byte can also lower the velocity: 246 +
        // 100 gives 90.
        int v = s[i + 1].velocity;
        *pnVelocity = (p->flags & GRV_VELOFFSET) ? (uint8_t)(v + *pnVelocity) : v;
    }
}

BOOL CGrooveQuantizeCmd::Apply(CSelection* pWork)
{
    // An unknown mode, or a regular grid without a resolution, falls back to leaving events
    // outside the window alone.
    if (m_nOutsideMode < 0 || m_nOutsideMode > 3 || (m_nOutsideMode == GROOVE_OUTSIDE_QUANTIZE && m_nResolution == 0))
        m_nOutsideMode = GROOVE_OUTSIDE_KEEP;
    if (!m_nTimeStrength && !m_nDurationStrength && !m_nVelocityStrength)
        return TRUE;
    if (!GrooveIsUsable(m_pPattern))
        return FALSE;
    // At full sensitivity the window reaches half a resolution step to either side. Resolution 120
    // and sensitivity 50 give 60 * 50 / 100 = 30 ticks.
    m_lWindow = MULDIV32(m_nResolution / 2, m_nSensitivity, 100);
    m_lFrom = pWork->GetFrom();
    m_lThru = pWork->GetThru();
    return pWork->ForEachClip(this);
}

static LONG Blend(LONG lOld, LONG lTarget, int nStrength)
{
    // Strength 50 takes 100 halfway to 120, which is 110; full strength returns the target itself.
    return nStrength == 100 ? lTarget : lOld + MULDIV32(lTarget - lOld, nStrength, 100);
}

int CGrooveQuantizeCmd::Visit(CSelection* pSel, CSTREAM* pClip)
{
    const CMETERMAP& meters = pSel->GetSeq()->m_meterMap;
    BOOL bChanged = FALSE;
    // Events are rewritten in place and sorted after the loop, so an index stays on its event and
    // the test against m_lThru sees times that have not been moved yet.
    for (int i = pClip->INDEXFORTIMEGE(m_lFrom); i < pClip->GETCOUNT(); i++) {
        CEVENT e = pClip->GETAT(i);
        LONG lTime = e.GETTIME();
        if (lTime > m_lThru)
            break;
        BOOL bNote = e.GETKIND() == EVK_NOTE;
        if ((!bNote && e.GETKIND() != EVK_AUDIO) || !pSel->IsEventSelected(pClip, i, SELUNITS_NONE, NULL, NULL))
            continue;
        LONG lDuration = bNote ? e.GETDURATION() : 0;
        int nVelocity = e.GETVELOCITY();
        LONG t = lTime, d = lDuration;
        int v = nVelocity;
        GrooveMapTime(meters, m_pPattern, &t, &d, &v);
        // Without a duration from the pattern the note's end is mapped too. With points at 0 and
        // 60, a note at 5 of length 50 starts at 0, its end 55 goes to 60, and the duration
        // becomes 60. If the mapped end isn't after the mapped start, d keeps the first call's
        // value.
        if (m_nDurationStrength && bNote && lDuration && (!(m_pPattern->flags & GRV_DURATIONS) || d == 0)) {
            LONG lEnd = lTime + lDuration;
            GrooveMapTime(meters, m_pPattern, &lEnd, NULL, NULL);
            if (lEnd > t)
                d = std::min(lEnd - t, (LONG)65535);
        }
        // Measures the full way to the groove point, before the time strength shortens the move.
        if (labs(t - lTime) > m_lWindow) {
            // The event is skipped whole, so its duration and velocity stay as well.
            if (m_nOutsideMode == GROOVE_OUTSIDE_KEEP)
                continue;
            if (m_nOutsideMode == GROOVE_OUTSIDE_QUANTIZE) {
                // the regular grid of the resolution instead; duration and velocity stay
                t = lTime;
                QuantizeTime(meters, m_nResolution, 100, 50, NULL, 0, 100, &t);
                d = lDuration;
                v = nVelocity;
            }
            // "Move to Nearest" and "Scale Time": to the groove point
        }
        if (m_nTimeStrength) {
            long long n = (long long)lTime + (Blend(lTime, t, m_nTimeStrength) - lTime);
            e.SETTIME((LONG)std::clamp(n, 0LL, (long long)SEQ_MAXTIME));
        }
        if (m_nDurationStrength && bNote && lDuration && d)
            e.SETDURATION((int)std::clamp(Blend(lDuration, d, m_nDurationStrength), (LONG)0, (LONG)65535));
        // A velocity of 0 is neither changed nor taken as a target.
        if (m_nVelocityStrength && nVelocity > 0 && v)
            e.SETVELOCITY((int)std::clamp(Blend(nVelocity, v, m_nVelocityStrength), (LONG)0, (LONG)127));
        if (!pClip->SETAT(i, e))
            return VISIT_STOP;
        bChanged = TRUE;
    }
    // Moved events may have passed one another, and lookups by time need the clip in order.
    if (bChanged)
        SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}

// ---- patterns from a clip

GroovePattern* GrooveBuildFromClip(const CSTREAM* pClip, LONG lLength, int nTimebase, int nResolution,
                                   const char* pszName)
{
    if (!pClip || pClip->GETCOUNT() == 0)
        return NULL;
    // The length is rounded up to whole steps. At timebase 120 and resolution 30 the unit is 16,
    // and a length of 470 becomes 16 steps, or 480 ticks.
    LONG lStep = nResolution > 0 ? nResolution : 1;
    int nUnit = (WORD)(4 * nTimebase / lStep);
    LONG lUnits = (std::max(lLength, (LONG)0) + lStep - 1) / lStep;
    LONG lRounded = lUnits * lStep;
    int nPoints = 0;
    // Starting at -1 lets an event at time 0 count. Events at one time make a single point, which
    // relies on the clip being in time order.
    LONG lLastTime = -1;
    for (int i = 0; i < pClip->GETCOUNT(); i++)
        if (pClip->GETAT(i).GETTIME() != lLastTime) {
            nPoints++;
            lLastTime = pClip->GETAT(i).GETTIME();
        }
    // A closing step is added when the last event lies before the rounded end; otherwise the last
    // event's own step closes the pattern.
    int nCount = nPoints + (lLastTime < lRounded ? 1 : 0);
    if (nCount > 0xFFFF || lUnits > 0xFFFF)
        return NULL;
    GroovePattern* p = GrooveCreatePattern(NULL, pszName, nCount, nTimebase, (int)lUnits, nUnit);
    if (!p)
        return NULL;
    LONG lPrevTime = 0;
    int nPrevVelocity = 0, iStep = -1;
    for (int i = 0; i < pClip->GETCOUNT(); i++) {
        const CEVENT& e = pClip->GETAT(i);
        BOOL bNote = e.GETKIND() == EVK_NOTE;
        // The test for iStep < 0 is needed for a first event at time 0, which equals the starting
        // lPrevTime.
        if (iStep < 0 || e.GETTIME() != lPrevTime) {
            GrooveStep& s = p->steps[++iStep];
            s.gap = e.GETTIME() - lPrevTime;
            s.duration = (uint16_t)(bNote ? e.GETDURATION() : 0);
            // Velocities are written one step late, where GrooveMapTime looks for them. Notes at 0
            // and 60 with velocities 90 and 70 and an end at 120 give gaps 0, 60, 60 and
            // velocities 0, 90, 70.
            s.velocity = (uint8_t)nPrevVelocity;
            nPrevVelocity = bNote ? e.GETVELOCITY() : 0;
            lPrevTime = e.GETTIME();
        } else if (bNote && p->steps[iStep].duration == 0) {
            // Among events at one time, the first note with a duration supplies it, while the
            // velocity stays that of the first event.
            p->steps[iStep].duration = (uint16_t)e.GETDURATION();
        }
    }
    if (iStep + 1 < nCount) {
        GrooveStep& s = p->steps[iStep + 1];
        s.gap = lRounded - lLastTime;
        s.duration = 0;
        s.velocity = (uint8_t)nPrevVelocity;
    }
    if (!GrooveIsUsable(p)) {
        GrooveFreePattern(p);
        return NULL;
    }
    return p;
}

GroovePattern* GrooveBuildFromClipboard(const char* pszName, int nResolution)
{
    if (!FetchClipboardSong(&ClipboardSong) || !ClipboardSong.pSeq)
        return NULL;
    CSEQ* pSeq = ClipboardSong.pSeq;
    // Looks at the first clip of each track and uses the first one that has events; later clips on
    // a track are not tried. The caller frees the pattern.
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* pTrack = pSeq->m_tracks[i];
        if (pTrack && pTrack->m_streams.GETCOUNT() > 0 && pTrack->m_streams[0]->GETCOUNT() > 0)
            return GrooveBuildFromClip(pTrack->m_streams[0], ClipboardSong.lLength, pSeq->m_nTimebase, nResolution,
                                       pszName);
    }
    return NULL;
}
