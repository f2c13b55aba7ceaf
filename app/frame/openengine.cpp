// The engine's start: the audio extension library, the first-run transfer and
// the song object; and its release at the end.
#include "app/frame/openengine.h"
#include "orvutil.h"
#include <stdio.h>
#include <string.h>
#include "resource.h"
#include "core/song.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/pitchname.h"
#include "tarvek.h"

static const struct { LPCSTR pszOld, pszNew; } s_aAudExtNames[] = {
    { "audmm.dll", "ORVAUDMM.DLL" },
    { "auds8.dll", "ORVAUDS8.DLL" },
};

// The return value only says whether to write the setting back. On FALSE pszOut still holds the
// unchanged value to open, or is empty when the value or its replacement did not fit.
BOOL RewriteAudExtDll(LPCSTR pszValue, LPCSTR pszProgramDir, LPSTR pszOut, int cchOut)
{
    if (cchOut <= 0) return FALSE;
    *pszOut = 0;
    if (!pszValue || !*pszValue) {
        int n = snprintf(pszOut, cchOut, "%sORVAUDMM.DLL", pszProgramDir ? pszProgramDir : "");
        if (n < 0 || n >= cchOut) *pszOut = 0;      // a cut path would name another file
        return *pszOut != 0;
    }
    if ((int)strlen(pszValue) >= cchOut) return FALSE;
    strcpy(pszOut, pszValue);
    char* pName = strrchr(pszOut, '\\');
    // Without a backslash the whole value is the file name.
    pName = pName ? pName + 1 : pszOut;
    for (const auto& r : s_aAudExtNames) {
        if (lstrcmpi(pName, r.pszOld)) continue;
        int cchDir = (int)(pName - pszOut);
        // The new name is longer, 12 characters against 9 for audmm.dll, so a value that fitted
        // before may not fit now.
        if (cchDir + (int)strlen(r.pszNew) >= cchOut) {
            *pszOut = 0;
            return FALSE;
        }
        strcpy(pName, r.pszNew);
        return TRUE;
    }
    return FALSE;
}

static const struct { int nResult; UINT idText; } s_aSeqOpenErrors[] = {
    { SEQOPEN_ALREADYOPEN, IDS_ENGINE_ALREADY_OPEN },
    { SEQOPEN_NOAUDEXT, IDS_ENGINE_NO_AUDEXT },
    { SEQOPEN_BADAUDEXT, IDS_ENGINE_BAD_AUDEXT },
    { SEQOPEN_AUDIONOMEM, IDS_ENGINE_AUDIO_NOMEM },
    { SEQOPEN_AUDIODEVICE, IDS_ENGINE_AUDIO_DEVICE },
};

UINT SeqOpenErrorId(int nResult)
{
    if (nResult == SEQOPEN_OK) return 0;
    for (const auto& r : s_aSeqOpenErrors)
        if (r.nResult == nResult) return r.idText;
    // A code outside the table still gets a text, so 0 means success alone and OpenEngine can test
    // the id.
    return IDS_ENGINE_UNKNOWN;
}

void FormatSeqOpenError(int nResult, LPCSTR pszAudExt, LPSTR pszText, int cchText)
{
    if (cchText <= 0) return;
    HINSTANCE hInst = GetModuleHandle(NULL);
    UINT idText = SeqOpenErrorId(nResult);
    // These two texts concern the library file, so their closing format takes a second string, the
    // path. The format loaded and the arguments passed below must change together.
    BOOL bNamesFile = idText == IDS_ENGINE_NO_AUDEXT || idText == IDS_ENGINE_BAD_AUDEXT;
    char szBase[256], szFormat[256];
    LoadString(hInst, idText, szBase, sizeof szBase);
    LoadString(hInst, bNamesFile ? IDS_ENGINE_FILE_CLOSING : IDS_ENGINE_CLOSING, szFormat, sizeof szFormat);
    if (bNamesFile)
        snprintf(pszText, cchText, szFormat, szBase, pszAudExt && *pszAudExt ? pszAudExt : "?");
    else
        snprintf(pszText, cchText, szFormat, szBase);
}

// The order matters: the engine opens first, an old configuration is copied before LOADCONFIG
// reads the output ports, and the song is created last. A failure at either end tells the user and
// returns FALSE.
BOOL OpenEngine()
{
    char szValue[128], szProgramDir[MAX_PATH], szPath[MAX_PATH + 16];
    GetIniString(NULL, "AudExtDLL", "", szValue, sizeof szValue, NULL);
    MAKEEXEPATHNAME(NULL, szProgramDir, sizeof szProgramDir, "");
    // Only the setting depends on this test; SEQOPEN gets szPath either way.
    if (RewriteAudExtDll(szValue, szProgramDir, szPath, sizeof szPath))
        WriteIniString(NULL, "AudExtDLL", szPath, NULL);

    int nResult = SEQOPEN(szPath);
    if (SeqOpenErrorId(nResult)) {
        char szText[512 + MAX_PATH];
        FormatSeqOpenError(nResult, szPath, szText, sizeof szText);
        ErrorMsg(szText);
        return FALSE;
    }
    // offered once: an INI that cannot keep the mark would ask at every start
    if (GetIniInt(NULL, "Copied 3.0 Configuration", 0, NULL) == 0
        && WriteIniInt(NULL, "Copied 3.0 Configuration", 1, NULL)) {
        // The condition has already written the mark, so a refused transfer is not offered again.
        // The result is ignored, because the program starts with or without old settings.
        TransferOldConfig();
        // a transferred INI brings its own mark
        WriteIniInt(NULL, "Copied 3.0 Configuration", 1, NULL);
    }
    CTHEOUTPORTS::LOADCONFIG();
    // the engine's own texts spell pitches as the program does
    SEQSETIDIATONICSTRING(&g_diatonicString);
    g_pSeq = CSEQ::CREATE();
    if (!g_pSeq) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        // SEQOPEN succeeded above, so it is undone before the start is given up.
        SEQCLOSE();
        return FALSE;
    }
    return TRUE;
}

void CloseEngine()
{
    // The transport lets go of the song before it is destroyed, and the engine lets go of the
    // pitch string before it closes.
    CTRANSPORT::SETPLAYSEQ(NULL);
    if (g_pSeq) {
        CSEQ::DESTROY(g_pSeq);
        // Cleared so that a second call skips DESTROY.
        g_pSeq = nullptr;
    }
    SEQSETIDIATONICSTRING(NULL);
    SEQCLOSE();
}
