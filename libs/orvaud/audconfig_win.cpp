// The engine's configuration: the output device and the sample rate, kept in
// ORVSEQ.INI beside the program, and the dialog that changes them.
#include "audintern.h"
#include "orvaudext.h"
#include <stdio.h>
#include <string.h>

// Finds the settings file from the running program's own path, so the current directory has no say
// in where it lies. The read functions turn a missing or unusable entry into a default and the
// write function stores the output name and the rate; the engine start uses the same reads. The
// dialog fills its lists from g_aud and the device table, and OK puts the choice into g_aud first
// and then into the file. The lists carry numbers as well as text: a position is a device number,
// and a rate is kept as item data.
static void ConfigPath(char* psz, int cch)
{
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    // A full buffer means the path was cut, so it is dropped like a failed call; the result is
    // then the bare file name.
    if (n == 0 || n >= sizeof sz) sz[0] = 0;
    char* pSlash = strrchr(sz, '\\');
    if (pSlash) pSlash[1] = 0; else sz[0] = 0;
    snprintf(psz, cch, "%sORVSEQ.INI", sz);
}

void AudReadConfig(char* pszOutName, int cchOutName, LONG* plRate)
{
    char szIni[MAX_PATH + 16];
    ConfigPath(szIni, sizeof szIni);
    GetPrivateProfileStringA("Audio", "OutputDevice", "", pszOutName, cchOutName, szIni);
    // A missing entry gives the default, and so does a number outside AUD_MINRATE to AUD_MAXRATE,
    // so callers get a rate in that range whatever the file holds.
    LONG l = (LONG)GetPrivateProfileIntA("Audio", "SampleRate", AUD_DEFAULTRATE, szIni);
    *plRate = l >= AUD_MINRATE && l <= AUD_MAXRATE ? l : (LONG)AUD_DEFAULTRATE;
}

// the wave folder: "WaveDir", else AUDIO beside the program
void AudReadWaveDir(char* pszDir, int cchDir)
{
    char szIni[MAX_PATH + 16];
    ConfigPath(szIni, sizeof szIni);
    GetPrivateProfileStringA("Audio", "WaveDir", "", pszDir, cchDir, szIni);
    if (*pszDir) return;
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    if (n == 0 || n >= sizeof sz) sz[0] = 0;
    char* pSlash = strrchr(sz, '\\');
    if (pSlash) pSlash[1] = 0; else sz[0] = 0;
    snprintf(pszDir, cchDir, "%sAUDIO", sz);
}

void AudWriteConfig(LPCSTR pszOutName, LONG lRate)
{
    char szIni[MAX_PATH + 16], szRate[16];
    ConfigPath(szIni, sizeof szIni);
    snprintf(szRate, sizeof szRate, "%ld", (long)lRate);
    WritePrivateProfileStringA("Audio", "OutputDevice", pszOutName, szIni);
    WritePrivateProfileStringA("Audio", "SampleRate", szRate, szIni);
}

// the standard rates the output takes, the nearest to lSelect selected
static void FillRates(HWND hwndDlg, int nOut, LONG lSelect)
{
    HWND hwnd = GetDlgItem(hwndDlg, AUDEXT_IDC_RATE);
    SendMessageA(hwnd, CB_RESETCONTENT, 0, 0);
    // May be a rate that is not in the table, since an output that takes lSelect itself gets it
    // back unchanged. No entry matches then, and the first one is selected after the loop.
    LONG lPick = AudRateForOutput(nOut, lSelect);
    for (int i = 0; i < g_nAudStdRates; i++) {
        LONG l = g_alAudStdRates[i];
        // With no output (nOut below 0) there is nothing to ask, and every standard rate is
        // listed.
        if (nOut >= 0 && !g_aud.pDev->pfnSupportsRate(AUDDIR_OUT, nOut, l)) continue;
        char sz[16];
        snprintf(sz, sizeof sz, "%ld", (long)l);
        // The returned index is where the string landed, which a sorted list may not put last; the
        // rate goes to that entry as item data for ConfigOnOK to read back.
        int n = (int)SendMessageA(hwnd, CB_ADDSTRING, 0, (LPARAM)sz);
        SendMessageA(hwnd, CB_SETITEMDATA, n, l);
        if (l == lPick) SendMessageA(hwnd, CB_SETCURSEL, n, 0);
    }
    if (SendMessageA(hwnd, CB_GETCURSEL, 0, 0) < 0) SendMessageA(hwnd, CB_SETCURSEL, 0, 0);
}

static void ConfigOnInit(HWND hwndDlg)
{
    const AUDEXTDEVICES* p = g_aud.pDev;
    HWND hwndOut = GetDlgItem(hwndDlg, AUDEXT_IDC_OUTPUT);
    char sz[128];
    for (int i = 0, n = p->pfnGetCount(AUDDIR_OUT); i < n; i++) {
        // A device without a name still gets an entry, because the list position is used as the
        // device number. This also means the list must stay unsorted.
        if (!p->pfnGetName(AUDDIR_OUT, i, sz, sizeof sz)) sz[0] = 0;
        SendMessageA(hwndOut, CB_ADDSTRING, 0, (LPARAM)sz);
    }
    SendMessageA(hwndOut, CB_SETCURSEL, g_aud.nOutDevice, 0);
    EnableWindow(hwndOut, g_aud.nOutDevice >= 0);
    FillRates(hwndDlg, g_aud.nOutDevice, g_aud.lConfigRate);
    // the inputs, one per line
    char szInputs[1024] = "";
    for (int i = 0; i < g_aud.nInputs; i++) {
        CAUDCHANNELS::GETINPUTDESCRIPTION(i, sz, sizeof sz);
        size_t cch = strlen(szInputs);
        // Appends at the current end. When the text is full, cch is 1023 and one byte is left, so
        // further inputs add just the terminator.
        snprintf(szInputs + cch, sizeof szInputs - cch, "%s%s", cch ? "\r\n" : "", sz);
    }
    SetDlgItemTextA(hwndDlg, AUDEXT_IDC_INPUTS, szInputs);
}

// FALSE (the dialog stays open) for a rate change while audio events exist:
// their samples would play at the wrong pitch and their times move
static BOOL ConfigOnOK(HWND hwndDlg)
{
    int nOut = (int)SendDlgItemMessageA(hwndDlg, AUDEXT_IDC_OUTPUT, CB_GETCURSEL, 0, 0);
    int nRate = (int)SendDlgItemMessageA(hwndDlg, AUDEXT_IDC_RATE, CB_GETCURSEL, 0, 0);
    // With no rate selected the configured one is kept, so OK still has a valid number to store.
    LONG lRate = nRate >= 0 ? (LONG)SendDlgItemMessageA(hwndDlg, AUDEXT_IDC_RATE, CB_GETITEMDATA, nRate, 0)
                            : g_aud.lConfigRate;
    if (lRate != g_aud.lRate && AudEventsAlive()) {
        char szTitle[128];
        if (!GetWindowTextA(hwndDlg, szTitle, sizeof szTitle)) szTitle[0] = 0;
        MessageBoxA(hwndDlg, AUD_RATEINUSE_MSG, szTitle, MB_OK | MB_ICONEXCLAMATION);
        // Puts the list back to the rate in use, or the nearest the chosen output takes, so that a
        // second OK can succeed.
        FillRates(hwndDlg, nOut, g_aud.lRate);
        SetFocus(GetDlgItem(hwndDlg, AUDEXT_IDC_RATE));
        return FALSE;
    }
    char szName[128] = "";
    // If the name can't be had, an empty one is saved, and AudFindOutput takes an empty name as
    // the first output.
    if (nOut >= 0 && !g_aud.pDev->pfnGetName(AUDDIR_OUT, nOut, szName, sizeof szName)) szName[0] = 0;
    if (nOut >= 0) g_aud.nOutDevice = nOut;
    // the chosen rate applies from now on, not only at the next start
    g_aud.lConfigRate = g_aud.lRate = lRate;
    AudWriteConfig(szName, lRate);
    return TRUE;
}

static INT_PTR CALLBACK AudConfigDlgProc(HWND hwndDlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        ConfigOnInit(hwndDlg);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case AUDEXT_IDC_OUTPUT:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                int nOut = (int)SendDlgItemMessageA(hwndDlg, AUDEXT_IDC_OUTPUT, CB_GETCURSEL, 0, 0);
                // Another output may take other rates, so the list is rebuilt around the
                // configured rate and not around an unsaved pick.
                FillRates(hwndDlg, nOut, g_aud.lConfigRate);
            }
            return TRUE;
        case IDOK:
            // The dialog closes only when the choice was accepted; TRUE here becomes the result
            // AUDUSERCONFIGURE tests.
            if (ConfigOnOK(hwndDlg)) EndDialog(hwndDlg, TRUE);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwndDlg, FALSE);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

BOOL AUDUSERCONFIGURE(HWND hwndOwner)
{
    if (!AUDISHARDWAREINSTALLED()) return FALSE;
    INT_PTR n = DialogBoxParamA(g_aud.hExt, AUDEXT_DLG_CONFIG, hwndOwner, AudConfigDlgProc, 0);
    // DialogBoxParamA gives -1 when the dialog can't be made, so the test is against TRUE and not
    // merely against zero.
    return n == TRUE;
}
