// Save, Save As, Extract and the automatic save.
#include "core/songfile.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include <string.h>
#include "tarvek.h"
#include "resource.h"
#include "core/songfilename.h"
#include "shell/helpers/mainwnd.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "shell/helpers/services.h"      // MsgLine
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"
#include "core/cmds/solo.h"
#include "core/fileinfo/filestats.h"
#include "core/clipboard/clipsong.h"

// What was written to the file reaches the disk: it is opened once more and
// its buffers flushed, so that a crash after the rename cannot leave a file
// whose data never got there in place of the old one.
static BOOL FlushFileToDisk(LPCSTR pszPath)
{
    HANDLE h = CreateFile(pszPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL bOk = FlushFileBuffers(h);
    if (!CloseHandle(h))
        bOk = FALSE;
    return bOk;
}

int WriteSongFile(CSEQ* pSeq, LPCSTR pszPath)
{
    // a read-only file or a directory cannot be replaced: nothing is written
    DWORD dwAttr = GetFileAttributes(pszPath);
    if (dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return SEQRES_NOFILE;
    if (!IsPlainFilePath(pszPath))
        return SEQRES_NOFILE;
    char szDir[MAX_PATH], szTemp[MAX_PATH];
    if (!DirectoryOf(pszPath, szDir, sizeof szDir))
        strcpy(szDir, ".");
    else if (!*szDir)
        strcpy(szDir, "\\");
    if (!GetTempFileName(szDir, "mlv", 0, szTemp))
        return SEQRES_NOFILE;
    CBUFDISKFILE file(8192);
    if (!file.OPEN(szTemp, CFILE::modeWrite | CFILE::modeCreate)) {
        DeleteFile(szTemp);
        return SEQRES_NOFILE;
    }
    int nResult = pSeq->SAVE(&file);
    if (!file.CLOSE() && nResult == SEQRES_SUCCESS)
        nResult = SEQRES_WRITEERROR;
    // the new file is on the disk before it takes the old one's place
    if (nResult == SEQRES_SUCCESS && !FlushFileToDisk(szTemp))
        nResult = SEQRES_WRITEERROR;
    if (nResult == SEQRES_SUCCESS && !MoveFileEx(szTemp, pszPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        nResult = SEQRES_WRITEERROR;
    if (nResult != SEQRES_SUCCESS)
        DeleteFile(szTemp);
    return nResult;
}

// The type row's format on pSeq; a template is written in format 0 and keeps its own.
static int WriteSongAsType(CSEQ* pSeq, LPCSTR pszName, int nType)
{
    if (nType == SAVETYPE_BUNDLE)
        return SaveBundle(pSeq, pszName) ? SEQRES_SUCCESS : SEQRES_WRITEERROR;
    int nFormat = SeqGetFileFormat(pSeq);
    if (nType == SAVETYPE_TEMPLATE)
        SeqSetFileFormat(pSeq, SEQFMT_WORK);
    int nResult = WriteSongFile(pSeq, pszName);
    SeqSetFileFormat(pSeq, nFormat);
    return nResult;
}

// An existing file is replaced only after Yes (No is the default).
static BOOL ConfirmReplace(LPCSTR pszName)
{
    if (GetFileAttributes(pszName) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    char szText[256], szTail[80];
    LoadString(GetModuleHandle(NULL), IDS_FILE_EXISTS_REPLACE, szTail, sizeof szTail);
    lstrcpyn(szText, pszName, (int)(sizeof szText - strlen(szTail)));
    strcat(szText, szTail);
    return MsgBoxYesNo(g_hwndFrame, szText, MB_ICONEXCLAMATION | MB_DEFBUTTON2, 0) == IDYES;
}

// The row's extension when the name has none.
static BOOL AddTypeExtension(LPSTR pszName, int cchName, int nType)
{
    if (!LacksExtension(pszName))
        return TRUE;
    char szExt[16];
    LoadString(GetModuleHandle(NULL), ExtensionIdForSaveType(nType), szExt, sizeof szExt);
    if (strlen(pszName) + strlen(szExt) >= (size_t)cchName)
        return FALSE;
    strcat(pszName, szExt);
    return TRUE;
}

// Save As through the dialog: the name, and the row deciding what is written.
static BOOL AskSaveAsName(LPSTR pszName, int cchName, int* pnType)
{
    char szInitial[MAX_PATH];
    lstrcpyn(szInitial, g_szSongTitle, sizeof szInitial);
    CharLower(szInitial);
    int nType = SaveTypeForFormat(SeqGetFileFormat(g_pSeq));
    if (!AskSaveFileName(pszName, cchName, 0, szInitial, &nType))
        return FALSE;
    QelNotifyHook("(FileSaveAs \"%s\")", pszName);
    SetWorkDirFrom(pszName);
    if (nType == SAVETYPE_OLDWORK && SeqGetFileFormat(g_pSeq) == SEQFMT_WORKOLD) {
        BOOL bNewFormat;
        if (!AskSaveFormat(&bNewFormat))
            return FALSE;
        if (bNewFormat)
            SeqSetFileFormat(g_pSeq, SEQFMT_WORK);
    } else if (FormatForSaveType(nType) >= 0) {
        SeqSetFileFormat(g_pSeq, FormatForSaveType(nType));
    } else if (nType != SAVETYPE_TEMPLATE && nType != SAVETYPE_BUNDLE) {
        return FALSE;
    }
    *pnType = nType;
    return AddTypeExtension(pszName, cchName, nType) && ConfirmReplace(pszName);
}

static const char s_szFileStats[] = "FILESTATS";

// The song's statistics bag taken out of the song (not destroyed), or NULL.
static CSEQBAG* TakeFileStats(CSEQ* pSeq)
{
    CSEQBAG* pBag = pSeq->m_bags.FIND(s_szFileStats);
    if (pBag && !pSeq->m_bags.REMOVE(pBag, FALSE))
        pBag = NULL;
    return pBag;
}

// Save As gives the new file new statistics; the song's own are put back when
// the new file was not written (pOld may be NULL: the song had none).
static void EndNewFileStats(CSEQ* pSeq, CSEQBAG* pOld, BOOL bWritten)
{
    if (bWritten) {
        if (pOld)
            CSEQBAG::DESTROY(pOld);
        return;
    }
    if (CSEQBAG* pNew = pSeq->m_bags.FIND(s_szFileStats))
        pSeq->m_bags.REMOVE(pNew, TRUE);
    if (pOld && !pSeq->m_bags.ADD(pOld))
        CSEQBAG::DESTROY(pOld);
}

BOOL SaveSong(BOOL bSaveAs, LPCSTR pszPath)
{
    if (!g_pSeq)
        return FALSE;
    char szName[MAX_PATH];
    int nType = 0;                  // 0: the song's own format
    int nFormatBefore = SeqGetFileFormat(g_pSeq);
    if ((bSaveAs && !pszPath) || !*g_szSongPath) {
        if (!AskSaveAsName(szName, sizeof szName, &nType)) {
            SeqSetFileFormat(g_pSeq, nFormatBefore);
            return FALSE;
        }
    } else if (bSaveAs) {
        char szGiven[MAX_PATH];
        if (!CompleteSongName(pszPath, g_szWorkDir, szGiven, sizeof szGiven)
            || !IsPlainFilePath(szGiven) || !QualifyPath(szGiven, szName, sizeof szName)) {
            ReportFileResult(SEQRES_NOFILE);
            return FALSE;
        }
    } else {
        if (SeqGetFileFormat(g_pSeq) == SEQFMT_WORKOLD) {
            BOOL bNewFormat;
            if (!AskSaveFormat(&bNewFormat))
                return FALSE;
            if (bNewFormat)
                SeqSetFileFormat(g_pSeq, SEQFMT_WORK);
        }
        lstrcpyn(szName, g_szSongPath, sizeof szName);
        QelNotifyHook("(FileSave)");
    }
    CharLower(szName);

    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    // a new file starts new statistics; the song keeps its own, brought up to
    // date, until the new file has been written
    CSEQBAG* pOldStats = NULL;
    if (bSaveAs) {
        UpdateFileStats(FALSE, g_pSeq);
        pOldStats = TakeFileStats(g_pSeq);
    }
    // one revision for the file written; taken back when it is not
    FileStatsRecord statsBefore;
    BOOL bHadStats = GetFileStats(g_pSeq, &statsBefore);
    UpdateFileStats(TRUE, g_pSeq);
    StoreSongSettings();
    // a saved song never carries a solo
    if (GetSoloTrack(NULL))
        UnsoloTracks();
    int nResult = WriteSongAsType(g_pSeq, szName, nType);
    if (bSaveAs) {
        EndNewFileStats(g_pSeq, pOldStats, nResult == SEQRES_SUCCESS);
    } else if (nResult != SEQRES_SUCCESS && bHadStats) {
        FileStatsRecord stats;
        if (GetFileStats(g_pSeq, &stats)) {
            stats.dwRevision = statsBefore.dwRevision;
            PutFileStats(g_pSeq, stats);
        }
    }
    if (nResult == SEQRES_SUCCESS && nType != SAVETYPE_BUNDLE) {
        AddRecentFile(szName);
        lstrcpyn(g_szSongPath, szName, sizeof g_szSongPath);
        lstrcpyn(g_szSongTitle, FileTitleOf(szName), sizeof g_szSongTitle);
        CharUpper(g_szSongTitle);
        g_nChanges = 0;
        UpdateMainTitle();
    } else if (nResult != SEQRES_SUCCESS) {
        // the song's format still tells what its own file holds
        SeqSetFileFormat(g_pSeq, nFormatBefore);
    }
    EndTempCursor(&cursor);
    if (nResult != 1)
        ReportFileResult(nResult);
    return nResult == SEQRES_SUCCESS;
}

BOOL AutoSaveSong()
{
    if (!g_pSeq)
        return FALSE;
    char szFile[MAX_PATH], szName[32];
    HINSTANCE hInst = GetModuleHandle(NULL);
    LoadString(hInst, IDS_AUTOSAVE_FILE, szName, sizeof szName);
    // the string carries its own backslash
    if (strlen(g_szStartDir) + strlen(szName) >= sizeof szFile)
        return FALSE;
    strcat(strcpy(szFile, g_szStartDir), szName[0] == '\\' && *g_szStartDir
           && g_szStartDir[strlen(g_szStartDir) - 1] == '\\' ? szName + 1 : szName);
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    char szText[64];
    LoadString(hInst, IDS_AUTOSAVE_PROGRESS, szText, sizeof szText);
    MsgLine("%s", szText);
    StoreSongSettings();
    int nFormat = SeqGetFileFormat(g_pSeq);
    int nResult = WriteSongFile(g_pSeq, szFile);
    SeqSetFileFormat(g_pSeq, nFormat);
    // still modified: the song's own file has not been written
    if (g_nChanges > 0)
        g_nChanges = 1;
    EndTempCursor(&cursor);
    if (nResult != 1)
        ReportFileResult(nResult);
    MsgLine(NULL);
    return nResult == SEQRES_SUCCESS;
}

BOOL ExtractClipboardToFile(LPCSTR pszPath)
{
    CSEQ* pClip = ClipboardSong.pSeq;
    if (!pClip)
        return FALSE;
    char szName[MAX_PATH];
    int nType;
    if (pszPath) {
        char szGiven[MAX_PATH];
        if (!CompleteSongName(pszPath, g_szWorkDir, szGiven, sizeof szGiven)
            || !IsPlainFilePath(szGiven) || !QualifyPath(szGiven, szName, sizeof szName)) {
            ReportFileResult(SEQRES_NOFILE);
            return FALSE;
        }
        // a scripted name has no type row: its extension decides
        nType = SaveTypeForName(szName);
    } else {
        nType = SAVETYPE_NORMAL;
        if (!AskSaveFileName(szName, sizeof szName, IDS_EXTRACT_TITLE, "", &nType))
            return FALSE;
        QelNotifyHook("(FileExtract \"%s\")", szName);
    }
    SetWorkDirFrom(szName);
    CharLower(szName);
    if (FormatForSaveType(nType) >= 0)
        SeqSetFileFormat(pClip, FormatForSaveType(nType));
    else if (nType != SAVETYPE_TEMPLATE && nType != SAVETYPE_BUNDLE)
        return FALSE;
    if (!AddTypeExtension(szName, sizeof szName, nType) || !ConfirmReplace(szName))
        return FALSE;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    StoreSongSettings();
    int nResult = WriteSongAsType(pClip, szName, nType);
    EndTempCursor(&cursor);
    if (nResult != 1)
        ReportFileResult(nResult);
    return nResult == SEQRES_SUCCESS;
}
