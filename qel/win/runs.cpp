// Runs from outside and from files, the start-up steps, the hooks and the
// argument binding of script-callable commands.
#include "qel/win/winhost.h"
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "resource.h"
#include "core/songfile.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/tempcursor.h"

// Runs QEL program text handed in as a string or read from a script file, and gives script code
// its song-change bracket and command argument binding. QelRunText and QelRunFile both end in
// RunText, which builds a host for the run and passes it to QelRun. One run goes at a time: while
// g_pQelRun is set, RunText returns 0 and leaves the caller's buffer untouched. The same global
// answers whether a run is active and whether it holds the song.
static short RunText(LPCSTR pszText, LPSTR pszBuf, int cbBuf, BOOL bOutside)
{
    if (g_pQelRun)
        return 0;
    if (pszBuf && cbBuf > 0)
        pszBuf[0] = 0;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    CWinQelHost host(bOutside);
    // A one-byte buffer has room for the terminator alone, so it goes in as NULL; an 80-byte
    // buffer is passed with a length of 79.
    short nRan = QelRun(pszText ? pszText : "", pszBuf && cbBuf > 1 ? pszBuf : NULL, cbBuf - 1, &host);
    EndTempCursor(&cursor);
    return nRan;
}

short QelRunText(LPCSTR pszText, LPSTR pszBuf, int cbBuf)
{
    return RunText(pszText, pszBuf, cbBuf, TRUE);
}

BOOL QelIsRunning()
{
    return g_pQelRun != NULL;
}

// The song is held for the whole run, except between QelBeginScriptSongChange and
// QelEndScriptSongChange.
BOOL QelHoldsSong()
{
    return g_pQelRun && !g_pQelRun->bSongChange;
}

void QelBeginScriptSongChange(LPCSTR pszRow)
{
    if (!g_pQelRun)
        return;
    // a body works on a shadow of the song: the song may not go from under it
    if (g_pQelRun->bInsideBody)
        QelThrow(QELE_NOTINBODY, pszRow);
    // This is a flag and not a count, so the first QelEndScriptSongChange ends the change however
    // many begins came before it.
    g_pQelRun->bSongChange = TRUE;
}

void QelEndScriptSongChange()
{
    if (g_pQelRun)
        g_pQelRun->bSongChange = FALSE;
}

static void KeepLastDir(LPCSTR pszPath)
{
    LPCSTR pSlash = strrchr(pszPath, '\\');
    if (!pSlash)
        return;
    size_t cch = (size_t)(pSlash - pszPath);
    // A folder as long as the buffer is refused too, since its terminator would land one past the
    // end.
    if (cch >= sizeof g_szQelLastDir)
        return;
    memcpy(g_szQelLastDir, pszPath, cch);
    g_szQelLastDir[cch] = 0;
}

static BOOL AskScriptFile(LPSTR pszPath, int cchPath)
{
    char szFilter[16];
    // The filter has zeros inside it, which a string copy would stop at. The 11 bytes are 4 for
    // the label, 6 for the pattern and 1 for the closing zero.
    memcpy(szFilter, "QEL\0*.QEL\0\0", 11);
    pszPath[0] = 0;
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_hwndFrame;
    ofn.lpstrFilter = szFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = pszPath;
    ofn.nMaxFile = (DWORD)cchPath;
    ofn.lpstrInitialDir = g_szQelLastDir;
    ofn.lpstrDefExt = "QEL";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    return RunFileDialog(&ofn, FALSE);
}

// NULL asks the user for a file, a leading dot means the start-up script, and a bare name is
// looked up in g_szQelDir. Returns 0 on cancel or when loading fails.
short QelRunFile(LPCSTR pszFile)
{
    char szPath[MAX_PATH];
    BOOL bQuiet = FALSE;
    if (!pszFile) {
        if (!AskScriptFile(szPath, sizeof szPath))
            return 0;
    } else if (pszFile[0] == '.') {
        // the start-up script; not having one is normal
        snprintf(szPath, sizeof szPath, "%s\\AUTOEXEC.QEL", g_szQelDir);
        bQuiet = TRUE;
    } else if (!strchr(pszFile, '\\') && !strchr(pszFile, ':')) {
        // A result of the buffer's size or more means the path was cut, and a cut path could name
        // another file.
        if (snprintf(szPath, sizeof szPath, "%s\\%s", g_szQelDir, pszFile) >= (int)sizeof szPath) {
            ErrorMsg("Cannot load file.");
            return 0;
        }
    } else {
        lstrcpyn(szPath, pszFile, sizeof szPath);
    }
    FILE* pf = fopen(szPath, "rb");
    if (!pf) {
        if (!bQuiet)
            ErrorMsg("Cannot load file.");
        return 0;
    }
    // Only a file that opened moves the folder where the next file dialog starts.
    KeepLastDir(szPath);
    // Stays -1 if the seek fails, which the size test below then rejects.
    long cb = -1;
    if (fseek(pf, 0, SEEK_END) == 0)
        cb = ftell(pf);
    if (cb < 0 || cb >= QEL_MAXFILE || fseek(pf, 0, SEEK_SET) != 0) {
        fclose(pf);
        ErrorMsg("QEL file is too large");
        return 0;
    }
    std::string sText;
    try {
        sText.resize((size_t)cb);
    } catch (...) {
        fclose(pf);
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return 0;
    }
    size_t cbRead = fread(sText.data(), 1, (size_t)cb, pf);
    fclose(pf);
    // A short read must not leave the zeros from the first resize at the end of the text.
    sText.resize(cbRead);
    return RunText(sText.c_str(), NULL, 0, FALSE);
}

BOOL InitQelViewClass()
{
    return TRUE;
}

BOOL LoadQelSettings(HINSTANCE)
{
    SortQelFunctionTable();
    // frames past 63 would not fit one run's heap in the old layout; 0 would refuse every list
    int n = GetIniInt("QEL View", "MaxEvalStack", 32, NULL);
    // Clamped to 1..63: an entry of 0 gives 1 and one of 100 gives 63.
    g_qelSettings.nMaxEvalStack = n < 1 ? 1 : n > 63 ? 63 : n;
    int cb = GetIniInt("QEL View", "HeapInitSize", 4096, NULL);
    g_qelSettings.cbHeapInit = (UINT)(cb < 1024 ? 1024 : cb);
    g_bQelAllowDll = GetIniInt("QEL View", "AllowDLL", 0, NULL) != 0;
    return TRUE;
}

void QelNotifyHook(LPCSTR, ...) {}
void QelRecordHook(DlgField*, int, LPCSTR) {}

static short s_nSwapWord;

short QelSwapWord(short n)
{
    short nOld = s_nSwapWord;
    s_nSwapWord = n;
    return nOld;
}

// ppItems[0] is the command itself and the values follow it, so a command with 3 fields needs
// exactly 4 items.
void QelBindCommandArgs(int nItems, QelItem** ppItems, QelContext* pScope, int nFields, DlgField* pFields)
{
    if (nItems != nFields + 1)
        QelThrow(QELE_ARGCOUNT, ppItems[0]);
    for (int i = 0; i < nFields; i++) {
        WORD k = pFields[i].wKind;
        // Kinds that cannot be bound are turned down before the first item is evaluated, so no
        // value expression has run by then.
        if (k == VT_HUNDREDTHS || k == VT_FIXED26 || k > FK_RADIO)
            QelThrow(QELE_ARGCOUNT, ppItems[0]);
    }
    // every value first, so that a bad one leaves the table as it was
    std::vector<LONG_PTR> values((size_t)nFields);
    for (int i = 0; i < nFields; i++) {
        QelItem* pItem = ppItems[i + 1];
        switch (pFields[i].wKind) {
        case VT_TEXT:
            values[i] = (LONG_PTR)QelEvalString(pItem, pScope);
            break;
        case VT_LONG: case VT_OFFSET:
            values[i] = QelEvalLong(pItem, pScope, -2147483647L, 2147483647L);
            break;
        case VT_MBT: case VT_SMPTE: case VT_TIME:
            values[i] = (LONG_PTR)QelEvalDword(pItem, pScope, 0, 0xFFFFFFFFu);
            break;
        case VT_HEX: case VT_WORD: case VT_DURATION:
            values[i] = (LONG_PTR)QelEvalWord(pItem, pScope, 0, 65535);
            break;
        default:
            // The kinds not named above, as far as FK_RADIO, are taken as a signed word without
            // -32768.
            values[i] = QelEvalInt(pItem, pScope, -32767, 32767);
            break;
        }
    }
    for (int i = 0; i < nFields; i++)
        pFields[i].lValue = values[i];
}
