#include "core/song.h"
#include <string.h>
#include <vector>
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "core/songfile.h"
#include "core/songfilename.h"
#include "shell/frame/frame.h"
#include "shell/dialogs/msgbox.h"
#include "shell/standin/files_needs.h"
#include "shell/commands/trackhelp.h"
#include "shell/viewbase/viewproto.h"

CSEQ* g_pSeq = nullptr;
char g_szSongPath[MAX_PATH];
char g_szSongTitle[MAX_PATH];
char g_szUntitled[64];

int SeqGetFileFormat(const CSEQ* pSeq)
{
    return pSeq->m_nFileFormat;
}

void SeqSetFileFormat(CSEQ* pSeq, int nFormat)
{
    pSeq->m_nFileFormat = (WORD)nFormat;
}

static void LoadUntitledText()
{
    LoadString(GetModuleHandle(NULL), IDS_UNTITLED, g_szUntitled, sizeof g_szUntitled);
}

void UpdateMainTitle()
{
    LoadUntitledText();
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szFormat[32], szApp[64], szTitle[MAX_PATH + 80];
    LoadString(hInst, IDS_MAIN_TITLE_FORMAT, szFormat, sizeof szFormat);
    LoadString(hInst, IDS_APP_TITLE, szApp, sizeof szApp);
    wsprintf(szTitle, szFormat, szApp, *g_szSongTitle ? g_szSongTitle : g_szUntitled, g_nChanges ? '*' : ' ');
    if (g_hwndFrame)
        SetWindowText(g_hwndFrame, szTitle);
}

LPCSTR GetSongDisplayName(BOOL bTitle)
{
    if (!*g_szSongPath) {
        if (!*g_szUntitled)
            LoadUntitledText();
        return g_szUntitled;
    }
    return bTitle ? g_szSongTitle : g_szSongPath;
}

void CountSongChange()
{
    WORD nBefore = g_nChanges;
    if (g_nChanges != 0xFFFF)
        g_nChanges++;
    if (nBefore == 0)
        UpdateMainTitle();
}

BOOL QuerySaveChanges()
{
    if (!g_nChanges)
        return TRUE;
    char szText[128], szTail[64];
    LoadString(GetModuleHandle(NULL), IDS_HAS_CHANGED_SAVE, szTail, sizeof szTail);
    lstrcpyn(szText, GetSongDisplayName(TRUE), (int)(sizeof szText - strlen(szTail)));
    strcat(szText, szTail);
    MessageBeep(MB_ICONQUESTION);
    switch (MsgBoxYesNoCancel(g_hwndFrame, szText, MB_ICONQUESTION, IDH_SAVE_CHANGES)) {
    case IDYES: return SaveSong(FALSE, NULL);
    case IDNO: return TRUE;
    }
    return FALSE;
}

static void SetSongPath(LPCSTR pszPath)
{
    lstrcpyn(g_szSongPath, pszPath, sizeof g_szSongPath);
    CharLower(g_szSongPath);
    lstrcpyn(g_szSongTitle, *pszPath ? FileTitleOf(pszPath) : "", sizeof g_szSongTitle);
    CharUpper(g_szSongTitle);
}

BOOL ResetSong()
{
    NotifyViews(NULL, HINT_SONGCLOSING, 0);
    ClearUndoHistory();
    CSEQ* pNew = CSEQ::CREATE();
    if (!pNew) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        NotifyViews(NULL, HINT_SONGOPENED, 0);
        return FALSE;
    }
    // the transport lets go of the old song before it is destroyed
    CTRANSPORT::SETPLAYSEQ(pNew);
    CSEQ* pOld = g_pSeq;
    g_pSeq = pNew;
    if (pOld)
        CSEQ::DESTROY(pOld);
    if (GetSoloTrack(NULL))
        UnsoloTracks();
    ChannelTrackTable = ChannelTracks();
    CAUDIORECORDMAPPER::CLEARALL();
    CAUDTRANSPORT::SETSAMPLERATE(-1);
    SetSongPath("");
    if (g_nChanges) {
        g_nChanges = 0;
        UpdateMainTitle();
    }
    return TRUE;
}

CSEQ* SetCurrentSeq(CSEQ* pSeq, LPCSTR pszPath, HWND hwndSender, BOOL bMayPopInfo)
{
    CSEQ* pOld = g_pSeq;
    // no undo record may outlive the song it was made on
    if (pOld != pSeq)
        ClearUndoHistory();
    g_pSeq = pSeq;
    SetSongPath(pszPath ? pszPath : "");
    g_bAutoPunch = FALSE;
    g_lPunchIn = g_lPunchOut = 0;
    ChannelTrackTable.wEnable = pSeq->m_recordByChannel.wEnable;
    for (int i = 0; i < 16; i++)
        ChannelTrackTable.awTrack[i] = pSeq->m_recordByChannel.abTrack[i];
    g_nChanges = 0;
    UpdateMainTitle();
    NotifyViews(hwndSender, HINT_SONGOPENED, 0);
    // while playing (a play-list switch) the transport keeps its own song
    if (!g_bPlaying)
        CTRANSPORT::SETPLAYSEQ(pSeq);
    if (CTRACK* pTrack = LookupTrack(GetTrackViewCurrentTrack(), pSeq))
        SetEchoFromTrack(pTrack);
    if (bMayPopInfo && g_hwndFrame && GetActiveWindow() == g_hwndFrame && pSeq->m_bPopUpInfo)
        PostMessage(g_hwndFrame, WM_COMMAND, IDM_FILE_INFO, 0);
    return pOld;
}

void StoreSongSettings()
{
    if (!g_pSeq)
        return;
    g_pSeq->m_recordByChannel.wEnable = ChannelTrackTable.wEnable;
    for (int i = 0; i < 16; i++)
        g_pSeq->m_recordByChannel.abTrack[i] = (BYTE)ChannelTrackTable.awTrack[i];
    UpdateFileStats(TRUE, g_pSeq);
    if (!g_hwndMDIClient)
        return;
    // taken first: a view may close while it stores its edits
    std::vector<HWND> views;
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        views.push_back(hwnd);
    for (HWND hwnd : views)
        if (IsWindow(hwnd))
            SendMessage(hwnd, WMU_COMMITEDITS, 0, 0);
}
