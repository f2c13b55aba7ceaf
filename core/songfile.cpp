#include "core/songfile.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include <string.h>
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "core/songfilename.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"
#include "core/cmds/solo.h"
#include "core/fileinfo/filestats.h"
#include "core/clipboard/clipsong.h"

static const char s_szRecentSection[] = "Recent Files List";

void ReportFileResult(int nResult)
{
    if (UINT idText = FileResultTextId(nResult))
        ErrorMsgId(idText);
}

void ReportFileResultFor(int nResult, LPCSTR pszPath)
{
    UINT idText = FileResultTextId(nResult);
    if (!idText)
        return;
    if (!pszPath || !*pszPath) {
        ErrorMsgId(idText);
        return;
    }
    // the file's name (lower case, as the program keeps its paths) on a line
    // of its own, then the engine's word about it
    char szText[MAX_PATH + 128], szResult[96];
    LoadString(GetModuleHandle(NULL), idText, szResult, sizeof szResult);
    lstrcpyn(szText, pszPath, MAX_PATH);
    CharLower(szText);
    strcat(szText, "\n\n");
    strcat(szText, szResult);
    ErrorMsg(szText);
}

static void ReadRecentFiles(char aszFiles[RECENT_FILES][RECENT_CCH])
{
    char szKey[8];
    for (int i = 0; i < RECENT_FILES; i++) {
        wsprintf(szKey, "File%d", i);
        GetIniString(s_szRecentSection, szKey, "", aszFiles[i], RECENT_CCH, NULL);
    }
}

static void WriteRecentFiles(char aszFiles[RECENT_FILES][RECENT_CCH])
{
    char szKey[8];
    for (int i = 0; i < RECENT_FILES; i++) {
        wsprintf(szKey, "File%d", i);
        WriteIniString(s_szRecentSection, szKey, aszFiles[i], NULL);
    }
    UpdateRecentFilesMenu();
}

void AddRecentFile(LPCSTR pszPath)
{
    char aszFiles[RECENT_FILES][RECENT_CCH];
    ReadRecentFiles(aszFiles);
    if (ShiftRecentFiles(aszFiles, pszPath))
        WriteRecentFiles(aszFiles);
}

void DropRecentFile(LPCSTR pszPath)
{
    char aszFiles[RECENT_FILES][RECENT_CCH];
    ReadRecentFiles(aszFiles);
    if (DropRecentFileEntry(aszFiles, pszPath))
        WriteRecentFiles(aszFiles);
}

void SetWorkDirFrom(LPCSTR pszPath)
{
    DirectoryOf(pszPath, g_szWorkDir, sizeof g_szWorkDir);
}

BOOL QualifyPath(LPCSTR pszName, LPSTR pszOut, int cchOut)
{
    char szFull[MAX_PATH];
    DWORD n = GetFullPathName(pszName, sizeof szFull, szFull, NULL);
    if (n == 0 || n >= sizeof szFull || (int)n >= cchOut)
        return FALSE;
    strcpy(pszOut, szFull);
    return TRUE;
}

// A name given by a caller: completed, qualified and checked to be a plain
// file, or reported (result 3) and refused before anything else happens.
static BOOL NameGivenPath(LPCSTR pszName, BOOL bRelative, LPSTR pszPath, int cchPath)
{
    char szName[MAX_PATH];
    BOOL bOk;
    if (bRelative) {
        bOk = CompleteSongName(pszName, g_szWorkDir, szName, sizeof szName);
    } else {
        bOk = strlen(pszName) + 5 <= sizeof szName;
        if (bOk) {
            strcpy(szName, pszName);
            if (LacksExtension(szName)) strcat(szName, ".wrk");
        }
    }
    if (!bOk || !IsPlainFilePath(szName) || !QualifyPath(szName, pszPath, cchPath) || !IsPlainFilePath(pszPath)) {
        ReportFileResult(SEQRES_NOFILE);
        return FALSE;
    }
    return TRUE;
}

// The file, or a directory on its way, is not there (a file that cannot be
// opened for another reason, held by another program or not readable, is).
static BOOL FileIsGone(LPCSTR pszPath)
{
    if (GetFileAttributes(pszPath) != INVALID_FILE_ATTRIBUTES)
        return FALSE;
    DWORD dwError = GetLastError();
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}

// The file opens for reading (it is closed again at once).
static BOOL CanOpenForReading(LPCSTR pszPath)
{
    CBUFDISKFILE file(16);
    if (!IsPlainFilePath(pszPath) || !file.OPEN(pszPath, CFILE::modeRead))
        return FALSE;
    file.CLOSE();
    return TRUE;
}

// Reads pszPath into pSeq through a buffered disk file; result 3 when it cannot be opened.
static int ReadSongFile(CSEQ* pSeq, LPCSTR pszPath)
{
    CBUFDISKFILE file(8192);
    if (!IsPlainFilePath(pszPath) || !file.OPEN(pszPath, CFILE::modeRead))
        return SEQRES_NOFILE;
    int nResult = pSeq->LOAD(&file, pszPath);
    file.CLOSE();
    return nResult;
}

// What a MIDI file lost on the way in, one line per change after a heading;
// empty when the load changed nothing of what the file said.
std::string LoadChangesText(DWORD dwChanges)
{
    static const struct { DWORD dwFlag; UINT idText; } s_aLines[] = {
        { SEQLOADCHANGE_LONGNOTES, IDS_FILE_CHANGED_LONGNOTES },
        { SEQLOADCHANGE_TEMPO, IDS_FILE_CHANGED_TEMPO },
        { SEQLOADCHANGE_TIMEBASE, IDS_FILE_CHANGED_TIMEBASE },
        { SEQLOADCHANGE_FORMAT2, IDS_FILE_CHANGED_FORMAT2 },
        { SEQLOADCHANGE_MAPMOVED, IDS_FILE_CHANGED_MAPMOVED },
        { SEQLOADCHANGE_TRACKSDROPPED, IDS_FILE_CHANGED_TRACKS },
        { SEQLOADCHANGE_KEYMODE, IDS_FILE_CHANGED_KEYMODE },
        { SEQLOADCHANGE_METERCLICKS, IDS_FILE_CHANGED_CLICKS },
        { SEQLOADCHANGE_RELEASE, IDS_FILE_CHANGED_RELEASE },
        { SEQLOADCHANGE_METAS, IDS_FILE_CHANGED_METAS },
        { SEQLOADCHANGE_TEMPOROUND, IDS_FILE_CHANGED_TEMPOROUND },
        { SEQLOADCHANGE_NOTEOFFS, IDS_FILE_CHANGED_NOTEOFFS },
    };
    std::string s;
    char sz[512], szHead[128];
    for (const auto& l : s_aLines) {
        if (!(dwChanges & l.dwFlag) || !LoadString(GetModuleHandle(NULL), l.idText, sz, sizeof sz)) continue;
        if (s.empty() && LoadString(GetModuleHandle(NULL), IDS_FILE_CHANGED, szHead, sizeof szHead))
            s = szHead;
        s += std::string("\n") + sz;
    }
    return s;
}

// Audio recorded at another rate than the engine's plays at the wrong pitch:
// the user hears of it once the song is in.
static void ReportOtherAudioRate()
{
    LONG lRate = AUDTAKEOTHERRATE();
    char szFormat[256], szText[320];
    if (!lRate || !LoadString(GetModuleHandle(NULL), IDS_AUDIO_OTHER_RATE, szFormat, sizeof szFormat))
        return;
    wsprintf(szText, szFormat, lRate, CAUDTRANSPORT::GETSAMPLERATE(), lRate);
    ErrorMsg(szText);
}

// The loads that succeed with a warning: the warning is shown, the song kept.
static int AcceptLoadWarnings(int nResult, const CSEQ* pSeq)
{
    if (nResult == SEQRES_SUCCESS || nResult == SEQRES_MISSINGAUDIO || nResult == SEQRES_PARTIAL)
        ReportOtherAudioRate();
    AUDTAKEOTHERRATE();     // a failed load's word goes with it
    if (nResult == SEQRES_MISSINGAUDIO) {
        ErrorMsgId(IDS_FILE_MISSING_AUDIO);
        return SEQRES_SUCCESS;
    }
    if (nResult == SEQRES_PARTIAL) {
        std::string sChanges = pSeq ? LoadChangesText(pSeq->GETLOADCHANGES()) : std::string();
        if (sChanges.empty())
            ErrorMsgId(IDS_FILE_LOOPS_NOT_EXPANDED);
        else
            ErrorMsg(sChanges.c_str());
        return SEQRES_SUCCESS;
    }
    return nResult;
}

static BOOL IsDefaultTemplate(LPCSTR pszPath)
{
    char szNormal[MAX_PATH];
    LoadString(GetModuleHandle(NULL), IDS_TEMPLATE_NORMAL, szNormal, sizeof szNormal - 8);
    char szExt[16];
    LoadString(GetModuleHandle(NULL), IDS_EXT_TEMPLATE, szExt, sizeof szExt);
    strcat(szNormal, szExt);
    return !lstrcmpi(FileTitleOf(pszPath), szNormal);
}

// What follows the installation of a song (loaded or empty) by Open and New.
static void AfterSongInstalled(BOOL bUntitled, BOOL bBundle)
{
    UpdateFileStats(FALSE, g_pSeq);
    if (bUntitled)
        SetDefaultAuthor();
    UpdatePatchCache();
    SendAutoSysxBanks(TRUE);
    // untitled and modified, so that it is saved under a new name
    if (bBundle)
        CountSongChange();
}

// A file that did not open: reported under its name, and taken out of the
// recent-files list when it is no longer there. A missing default template
// is not reported: New gives an empty song without it.
static BOOL FileDidNotOpen(LPCSTR pszPath, BOOL bUntitled)
{
    if (FileIsGone(pszPath))
        DropRecentFile(pszPath);
    if (bUntitled && IsDefaultTemplate(pszPath))
        return TRUE;
    ReportFileResultFor(SEQRES_NOFILE, pszPath);
    return FALSE;
}

// The file is read into a song of its own first: only a song that loaded
// replaces the current one. Anything else leaves the current song, its title,
// its modified state and the undo history as they were, but for a missing
// default template, which gives an empty untitled song (File New).
static BOOL LoadSongFile(LPSTR pszPath, BOOL bUntitled)
{
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    CharLower(pszPath);
    BOOL bBundle = FALSE;
    CSEQ* pNew = CSEQ::CREATE();
    AUDTAKEOTHERRATE();     // what earlier scans met is not this song's
    int nResult = pNew ? ReadSongFile(pNew, pszPath) : SEQRES_NOMEMORY;
    if (nResult == SEQRES_NOTASONG && LoadBundle(pNew, pszPath)) {
        nResult = SEQRES_SUCCESS;
        bBundle = TRUE;
    }
    nResult = AcceptLoadWarnings(nResult, pNew);
    if (nResult != SEQRES_SUCCESS) {
        if (pNew)
            CSEQ::DESTROY(pNew);
        BOOL bEmptySong = FALSE;
        if (nResult == SEQRES_NOFILE)
            bEmptySong = FileDidNotOpen(pszPath, bUntitled);
        else if (nResult != 1)
            ReportFileResultFor(nResult, pszPath);
        if (bEmptySong && ResetSong()) {
            SetCurrentSeq(g_pSeq, "", NULL, TRUE);
            AfterSongInstalled(bUntitled, FALSE);
        }
        EndTempCursor(&cursor);
        return FALSE;
    }
    // loaded: now the current song makes way (ResetSong keeps it when the
    // engine cannot make the empty song, and says so)
    if (!ResetSong()) {
        CSEQ::DESTROY(pNew);
        EndTempCursor(&cursor);
        return FALSE;
    }
    CheckFileCreationDate(pNew);
    CSEQ* pOld;
    if (bUntitled || bBundle) {
        pOld = SetCurrentSeq(pNew, "", NULL, TRUE);
    } else {
        AddRecentFile(pszPath);
        pOld = SetCurrentSeq(pNew, pszPath, NULL, TRUE);
    }
    if (pOld && pOld != pNew)
        CSEQ::DESTROY(pOld);
    AfterSongInstalled(bUntitled, bBundle);
    EndTempCursor(&cursor);
    return TRUE;
}

// Before the save question: a file that does not even open is reported at
// once, and nothing else happens (FALSE). A missing default template goes on.
static BOOL OpensOrMayGoOn(LPCSTR pszPath, BOOL bUntitled)
{
    if (CanOpenForReading(pszPath))
        return TRUE;
    return FileDidNotOpen(pszPath, bUntitled);
}

BOOL OpenSongFile(LPCSTR pszPath, BOOL bUntitled)
{
    // a running script keeps the song it works on (a file dropped during its pause)
    if (QelHoldsSong()) {
        MessageBeep(0);
        return FALSE;
    }
    char szPath[MAX_PATH];
    if (pszPath) {
        if (!NameGivenPath(pszPath, TRUE, szPath, sizeof szPath) || !OpensOrMayGoOn(szPath, bUntitled)
            || !QuerySaveChanges())
            return FALSE;
        if (!bUntitled)
            SetWorkDirFrom(szPath);
    } else {
        char szInitial[MAX_PATH] = "", szCandidate[MAX_PATH];
        if (*g_szSongTitle && JoinPath(g_szWorkDir, g_szSongTitle, szCandidate, sizeof szCandidate)
            && GetFileAttributes(szCandidate) != INVALID_FILE_ATTRIBUTES)
            lstrcpyn(szInitial, g_szSongTitle, sizeof szInitial);
        if (!AskOpenFileName(szPath, sizeof szPath, 0, szInitial))
            return FALSE;
        SetWorkDirFrom(szPath);
        if (!OpensOrMayGoOn(szPath, bUntitled) || !QuerySaveChanges())
            return FALSE;
        QelNotifyHook("(FileOpen \"%s\")", szPath);
    }
    return LoadSongFile(szPath, bUntitled);
}

BOOL OpenSong(LPCSTR pszPath)
{
    return OpenSongFile(pszPath, FALSE);
}

BOOL NewSongFromTemplate(LPCSTR pszName)
{
    static DlgField s_aNewFields[] = { { IDC_NEW_LIST, FK_OWN19, 0, 0, 0 } };
    char szName[MAX_PATH];
    if (pszName) {
        // a template is a file of the template directory, nothing more
        if (!IsPlainTemplateName(pszName)) {
            ReportFileResult(SEQRES_NOFILE);
            return FALSE;
        }
        lstrcpyn(szName, pszName, sizeof szName);
    } else {
        s_aNewFields[0].lValue = 0;
        BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_NEW, s_aNewFields, 1, NewTemplateDlgProc);
        char* pszChosen = (char*)s_aNewFields[0].lValue;
        s_aNewFields[0].lValue = 0;
        if (!bOk) {
            delete[] pszChosen;
            return FALSE;
        }
        if (pszChosen)
            lstrcpyn(szName, pszChosen, sizeof szName);
        else
            LoadString(GetModuleHandle(NULL), IDS_TEMPLATE_NORMAL, szName, sizeof szName);
        delete[] pszChosen;
        if (!IsPlainTemplateName(szName)) {
            ReportFileResult(SEQRES_NOFILE);
            return FALSE;
        }
    }
    QelNotifyHook("(FileNew \"%s\")", szName);
    char szExt[16], szFile[MAX_PATH], szPath[MAX_PATH];
    LoadString(GetModuleHandle(NULL), IDS_EXT_TEMPLATE, szExt, sizeof szExt);
    // the extension is added whatever the name ends with
    if (strlen(szName) + strlen(szExt) >= sizeof szFile
        || !JoinPath(g_szStartDir, strcat(strcpy(szFile, szName), szExt), szPath, sizeof szPath)) {
        ReportFileResult(SEQRES_NOFILE);
        return FALSE;
    }
    return OpenSongFile(szPath, TRUE);
}

BOOL MergeFileToClipboard(LPCSTR pszPath)
{
    char szPath[MAX_PATH];
    if (pszPath) {
        if (!NameGivenPath(pszPath, FALSE, szPath, sizeof szPath))
            return FALSE;
    } else {
        if (!AskOpenFileName(szPath, sizeof szPath, IDS_MERGE_TITLE, ""))
            return FALSE;
        QelNotifyHook("(FileMerge \"%s\")", szPath);
    }
    SetWorkDirFrom(szPath);
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    ClearUndoHistory();
    ClearClipboardSong(&ClipboardSong);
    CharLower(szPath);
    if (!CreateClipboardSong(&ClipboardSong)) {
        EndTempCursor(&cursor);
        return FALSE;
    }
    CSEQ* pClip = ClipboardSong.pSeq;
    AUDTAKEOTHERRATE();
    int nResult = ReadSongFile(pClip, szPath);
    if (nResult == SEQRES_NOTASONG && LoadBundle(pClip, szPath))
        nResult = SEQRES_SUCCESS;
    nResult = AcceptLoadWarnings(nResult, pClip);
    if (nResult == SEQRES_SUCCESS) {
        ClipboardSong.bHasTempo = TRUE;
        ClipboardSong.bHasMeter = TRUE;
        ClipboardSong.lLength = pClip->GETLASTEVENTSTARTTIME();
    } else {
        ClearClipboardSong(&ClipboardSong);
        if (nResult != 1)
            ReportFileResultFor(nResult, szPath);
    }
    EndTempCursor(&cursor);
    return nResult == SEQRES_SUCCESS;
}

// ---------------------------------------------------------------------------
// Script built-ins

static QelValue QelNumber(LONG l)
{
    QelValue v;
    v.wType = QELV_INT;
    v.dwValue = (DWORD)l;
    return v;
}

// The name of a call: none with one item, the second item's text with two.
static BOOL ScriptName(int nItems, QelItem** ppItems, QelContext* pCtx, LPCSTR* ppszName)
{
    *ppszName = NULL;
    if (nItems <= 1)
        return TRUE;
    if (nItems == 2 && ppItems) {
        *ppszName = QelEvalString(ppItems[1], pCtx);
        return *ppszName != NULL;
    }
    QelArgCountError(ppItems ? ppItems[0] : NULL);
    return FALSE;
}

QelValue QelFileNew(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    LPCSTR pszName;
    if (!ScriptName(nItems, ppItems, pCtx, &pszName))
        return QelNumber(0);
    QelBeginScriptSongChange("FileNew");
    BOOL bDone = NewSongFromTemplate(pszName);
    QelEndScriptSongChange();
    return QelNumber(bDone);
}

QelValue QelFileOpen(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    LPCSTR pszName;
    if (!ScriptName(nItems, ppItems, pCtx, &pszName))
        return QelNumber(0);
    QelBeginScriptSongChange("FileOpen");
    BOOL bDone = OpenSong(pszName);
    QelEndScriptSongChange();
    return QelNumber(bDone);
}

QelValue QelFileSave(int, QelItem**, QelContext*)
{
    return QelNumber(SaveSong(FALSE, NULL));
}

QelValue QelFileSaveAs(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    LPCSTR pszName;
    return QelNumber(ScriptName(nItems, ppItems, pCtx, &pszName) ? SaveSong(TRUE, pszName) : 0);
}

QelValue QelFileMerge(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    LPCSTR pszName;
    return QelNumber(ScriptName(nItems, ppItems, pCtx, &pszName) ? MergeFileToClipboard(pszName) : 0);
}

QelValue QelFileExtract(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    LPCSTR pszName;
    return QelNumber(ScriptName(nItems, ppItems, pCtx, &pszName) ? ExtractClipboardToFile(pszName) : 0);
}
