// Menu upkeep: greying, Undo and Redo texts and check marks when a popup
// opens, the help line of the highlighted entry, the menu texts that views
// and commands take as titles, and the Tools, Send and recent-files items.
#include "app/commands/menus.h"
#include <stdio.h>
#include <string.h>
#include "resource.h"
#include "tarvek.h"
#include "orvutil.h"
#include "core/song.h"
#include "core/undo.h"
#include "app/commands/dispatch.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "app/frame/statusline.h"
#include "shell/viewbase/viewproto.h"
#include "core/songfile.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"
#include "audio/meters/audmeters.h"

// Keeps the frame's menus in step with the program and shows a help line for the highlighted
// entry. When a popup opens, FrameOnInitMenuPopup finds its place on the bar, updates the texts
// and check marks of that popup and greys its items last, since replacing a text resets the item's
// state. A maximised view puts its system menu at the front of the bar, so positions are corrected
// by GetMenuBarShift. Tools, Send and the recent files are added to the File menu around Exit, the
// first and last of these from ini entries.
BOOL g_bMenuHelpShown;

static const char s_szRecentSection[] = "Recent Files List";

// ---------------------------------------------------------------------------
// Menu-bar positions

int GetMenuBarShift()
{
    // WM_MDIGETACTIVE fills this in through lParam; without an MDI client it stays FALSE and the
    // shift is 0.
    BOOL bMaximized = FALSE;
    if (g_hwndMDIClient)
        SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMaximized);
    return bMaximized ? 1 : 0;
}

static HMENU FrameMenu()
{
    return g_hwndFrame ? GetMenu(g_hwndFrame) : NULL;
}

HMENU GetFramePopup(int nPos)
{
    HMENU hBar = FrameMenu();
    // With a maximised view, position 0 (File) is looked up at index 1 of the bar.
    return hBar ? GetSubMenu(hBar, nPos + GetMenuBarShift()) : NULL;
}

int FindFramePopupPos(HMENU hPopup)
{
    HMENU hBar = FrameMenu();
    if (!hBar || !hPopup)
        return -1;
    int n = GetMenuItemCount(hBar);
    // The search uses raw bar indexes and corrects only the result: with a maximised view, index 1
    // gives 0, and the system menu at index 0 gives -1, the same as not found.
    for (int i = 0; i < n; i++)
        if (GetSubMenu(hBar, i) == hPopup)
            return i - GetMenuBarShift();
    return -1;
}

// the maximised view's system menu sits at position 0 of the bar
static BOOL IsMaximizedViewMenu(HMENU hMenu)
{
    HMENU hBar = FrameMenu();
    // The shift is tested because without a maximised view index 0 is the File popup.
    return hBar && hMenu && GetMenuBarShift() && GetSubMenu(hBar, 0) == hMenu;
}

// ---------------------------------------------------------------------------
// Greying and check marks

static UINT EnableFlags(BOOL bEnabled)
{
    return bEnabled ? MF_ENABLED : MF_GRAYED | MF_DISABLED;
}

// items of deeper popups count as disabled
static BOOL HasEnabledItem(HMENU hPopup)
{
    int n = GetMenuItemCount(hPopup);
    for (int i = 0; i < n; i++) {
        UINT uState = GetMenuState(hPopup, (UINT)i, MF_BYPOSITION);
        if (uState == (UINT)-1 || (uState & MF_SEPARATOR) || GetSubMenu(hPopup, i))
            continue;
        UINT id = GetMenuItemID(hPopup, i);
        if (id != 0 && IsCommandEnabled((int)id))
            return TRUE;
    }
    return FALSE;
}

void EnableMenuItems(HMENU hPopup)
{
    int n = GetMenuItemCount(hPopup);
    for (int i = 0; i < n; i++) {
        UINT uState = GetMenuState(hPopup, (UINT)i, MF_BYPOSITION);
        if (uState == (UINT)-1)
            continue;
        // This test has to precede the separator test: for a popup, GetMenuState returns the item
        // count in the high byte, and a count of 8 (0x800) would look like MF_SEPARATOR. A popup
        // has no command id, so it is greyed by position.
        if (HMENU hSub = GetSubMenu(hPopup, i)) {
            EnableMenuItem(hPopup, (UINT)i, MF_BYPOSITION | EnableFlags(HasEnabledItem(hSub)));
            continue;
        }
        UINT id = GetMenuItemID(hPopup, i);
        if (id == 0 || (uState & MF_SEPARATOR))
            continue;
        EnableMenuItem(hPopup, id, MF_BYCOMMAND | EnableFlags(IsCommandEnabled((int)id)));
    }
}

static void CheckItem(HMENU hPopup, UINT id, BOOL bCheck)
{
    CheckMenuItem(hPopup, id, MF_BYCOMMAND | (bCheck ? MF_CHECKED : MF_UNCHECKED));
}

static void SetItemText(HMENU hPopup, UINT id, LPCSTR pszText)
{
    // An item that is not in this menu is left alone.
    UINT uState = GetMenuState(hPopup, id, MF_BYCOMMAND);
    if (uState == (UINT)-1)
        return;
    // ModifyMenu resets the state; the greying that follows sets it again
    ModifyMenu(hPopup, id, MF_BYCOMMAND | MF_STRING, id, pszText);
}

static void UpdateEditPopup(HMENU hPopup)
{
    CSTRING str;
    GetUndoMenuText(str);
    SetItemText(hPopup, IDM_EDIT_UNDO, str.GETTEXT());
    GetRedoMenuText(str);
    SetItemText(hPopup, IDM_EDIT_REDO, str.GETTEXT());
}

// Each row pairs a menu command with the function that returns the view's window; the item is
// checked while that window is not NULL. A further view of this sort needs only a row here.
static const struct { UINT id; HWND (*pfnGetWnd)(); } s_aSingleViews[] = {
    { IDM_VIEW_TEMPO, GetTempoViewWnd },     { IDM_VIEW_METERKEY, GetMeterViewWnd },
    { IDM_VIEW_MARKERS, GetMarkersViewWnd }, { IDM_VIEW_BIGTIME, GetBigTimeViewWnd },
    { IDM_VIEW_FADERS, GetFadersViewWnd },   { IDM_VIEW_SYSX, GetSysxViewWnd },
    { IDM_VIEW_PLAYLIST, GetPlayListViewWnd },
};

static void UpdateViewPopup(HMENU hPopup)
{
    for (const auto& v : s_aSingleViews)
        CheckItem(hPopup, v.id, v.pfnGetWnd() != NULL);
    // the Options sub-popup is reached by command
    CheckItem(hPopup, IDM_VIEW_AUTOACTIVATE, g_bWinAutoActivate);
    CheckItem(hPopup, IDM_VIEW_DOSKEYS, g_bDosViewKeys);
    CheckItem(hPopup, IDM_VIEW_REMEMBERLAYOUT, g_bRememberWindows);
}

static BOOL IsShuttleLooping()
{
    const SEQSHUTTLE* ps = g_pSeq ? &g_pSeq->m_shuttle : NULL;
    // All three settings must be nonzero; a stop time without a rewind or restart does not check
    // the item.
    return ps && ps->wStopAt && ps->wRewindTo && ps->wRestart;
}

void FrameOnInitMenuPopup(HWND, HMENU hPopup, UINT, BOOL bSystemMenu)
{
    if (bSystemMenu) {
        // The system menu holds SC_ commands that IsCommandEnabled is not asked about, so only
        // Close is set here and the general greying is skipped.
        EnableMenuItem(hPopup, SC_CLOSE, MF_BYCOMMAND | EnableFlags(!g_bPlaying && !g_bFullWindowChild));
        return;
    }
    if (IsMaximizedViewMenu(hPopup))
        return;         // the view's own system menu keeps the system's states
    // Positions are the corrected ones, so the cases hold with or without a maximised view. A
    // sub-popup gives -1, matches no case and is only greyed.
    switch (FindFramePopupPos(hPopup)) {
    case 1: UpdateEditPopup(hPopup); break;
    case 2: UpdateViewPopup(hPopup); break;
    case 4: CheckItem(hPopup, IDM_RT_AUTOSHUTTLE, IsShuttleLooping()); break;
    // No solo flag is read here: Solo is checked whenever Unsolo is available.
    case 6: CheckItem(hPopup, IDM_TRACK_SOLO, IsCommandEnabled(IDM_TRACK_UNSOLO)); break;
    case 7:
        CheckItem(hPopup, IDM_SET_CHANNELTABLE, ChannelTrackTable.wEnable != 0);
        // Either trigger, minutes or number of changes, is enough for the check mark.
        CheckItem(hPopup, IDM_SET_AUTOSAVE, g_nAutoSaveMinutes > 0 || g_nAutoSaveChanges > 0);
        break;
    }
    EnableMenuItems(hPopup);
}

// ---------------------------------------------------------------------------
// Help lines

static const int s_anPopupHelp[MENUBAR_POPUPS] = { 100, 500, 550, 600, 200, 400, 650, 800, 700, 850, 712 };

int GetPopupHelpId(int nPos)
{
    // The -1 of FindFramePopupPos lands here as well and becomes 0, an empty help line. Position
    // 4, for example, gives string 200.
    return nPos >= 0 && nPos < MENUBAR_POPUPS ? s_anPopupHelp[nPos] : 0;
}

int MenuSelectHelpId(HWND hwndFrame, UINT id, HMENU hMenu, UINT nFlags, HMENU hPopup)
{
    // Windows sends flags 0xFFFF with a null menu when the menu closes; this is the one case that
    // brings back the default status text.
    if (nFlags == 0xFFFF && !hMenu)
        return -1;
    if (nFlags & (MF_SYSMENU | MF_SEPARATOR | MF_BITMAP))
        return 0;
    if (nFlags & MF_POPUP) {
        // For a popup entry the id is a position and not a command, so the help comes from the
        // popup's handle. Popups nested inside another menu get an empty line.
        if (!hwndFrame || hMenu != GetMenu(hwndFrame))
            return 0;
        return GetPopupHelpId(FindFramePopupPos(hPopup));
    }
    // These ids belong to the list of open child windows, whose entries have no help string of
    // their own.
    if (id >= IDM_WINDOW_FIRSTCHILD && id <= 799)
        return 0;
    if (IsMaximizedViewMenu(hMenu))
        return 0;
    // A command's id is also the id of its help string.
    return (int)id;
}

// a command chosen from a menu is already queued when the menu reports its closing
static BOOL IsCommandQueued(HWND hwnd)
{
    MSG msg;
    // PM_NOREMOVE leaves the command in the queue, so it is still carried out afterwards.
    return PeekMessage(&msg, hwnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE | PM_NOYIELD);
}

void FrameOnMenuSelect(HWND hwnd, UINT id, HMENU hMenu, UINT nFlags, HMENU hPopup)
{
    int nHelpId = MenuSelectHelpId(hwnd, id, hMenu, nFlags, hPopup);
    // F1 over a menu asks for help on the chosen command; a menu left without one drops the request
    if (nHelpId == -1 && !IsCommandQueued(hwnd))
        g_bMenuHelpPending = FALSE;
    ShowMenuHelp(nHelpId);
}

void ShowMenuHelp(int nHelpId)
{
    if (nHelpId == -1) {
        ShowMenuHelpText(NULL);
        return;
    }
    char szText[128] = "";
    if (nHelpId != 0) {
        // The string is loaded behind this blank, hence the offset of 1 and the size less 1: at
        // most 126 characters of help fit. If the string does not exist, the blank alone is shown.
        szText[0] = ' ';
        if (!LoadString(GetModuleHandle(NULL), (UINT)nHelpId, szText + 1, sizeof szText - 1))
            szText[1] = '\0';
    }
    ShowMenuHelpText(szText);
}

void ShowMenuHelpText(LPCSTR pszText)
{
    if (!pszText) {
        g_bMenuHelpShown = FALSE;
        MsgLine(NULL);
        return;
    }
    if (!g_hwndMsgLine)
        return;
    // The line is switched to left alignment and the normal font only for the first text after a
    // menu opens; later entries just replace the text until NULL clears the flag.
    if (!g_bMenuHelpShown) {
        g_bMenuHelpShown = TRUE;
        LONG lStyle = GetWindowLong(g_hwndMsgLine, GWL_STYLE);
        // The old alignment bits are cleared first, as they would otherwise combine with the new
        // one.
        SetWindowLong(g_hwndMsgLine, GWL_STYLE, (lStyle & ~MSGLINE_ALIGNMASK) | MSGLINE_LEFT);
        SendMessage(g_hwndMsgLine, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    }
    SetWindowText(g_hwndMsgLine, pszText);
}

// ---------------------------------------------------------------------------
// Menu texts

void StripMenuText(LPSTR pszText)
{
    // The order is a priority, not the place in the text: "&Open...\tCtrl+O" is cut at the dots
    // and ends up as "Open".
    char* pCut = strstr(pszText, "...");
    if (!pCut) pCut = strchr(pszText, '\t');
    if (!pCut) pCut = strchr(pszText, '\b');
    if (pCut) *pCut = '\0';
    // The text is rewritten in place; this works because the write pointer never overtakes the
    // read pointer. "R&&D" becomes "R&D", and a single '&' at the very end is dropped.
    char* pOut = pszText;
    for (const char* p = pszText; *p; p++) {
        if (*p == '&') {
            if (p[1] != '&')
                continue;
            p++;        // "&&" is a literal '&'
        }
        *pOut++ = *p;
    }
    *pOut = '\0';
}

LPCSTR GetMenuItemText(int nId)
{
    // The result lives in one static buffer, so the next call overwrites it; a caller that needs
    // the text longer must copy it.
    static char s_szText[MENUTEXT_CCH];
    s_szText[0] = '\0';
    HMENU hBar = FrameMenu();
    if (hBar && !GetMenuString(hBar, (UINT)nId, s_szText, sizeof s_szText, MF_BYCOMMAND))
        s_szText[0] = '\0';
    StripMenuText(s_szText);
    return s_szText;
}

// ---------------------------------------------------------------------------
// Tools and Send

static void InsertBeforeExit(HMENU hFile, UINT id, LPCSTR pszText)
{
    if (GetMenuState(hFile, id, MF_BYCOMMAND) != (UINT)-1)
        return;     // added once per menu
    InsertMenu(hFile, IDM_FILE_EXIT, MF_BYCOMMAND | MF_STRING, id, pszText);
}

void AddToolsMenuItem(HWND hwndFrame)
{
    char szValue[128];
    GetIniString("Tools", "Tool0", "", szValue, sizeof szValue, NULL);
    char* pSemi = strchr(szValue, ';');
    // Both a semicolon and something after it are required. "Editor;edit.exe" adds an item
    // "Editor"; a value without a command adds nothing.
    if (!pSemi || !pSemi[1])
        return;
    *pSemi = '\0';
    HMENU hBar = GetMenu(hwndFrame);
    HMENU hFile = hBar ? GetSubMenu(hBar, 0) : NULL;
    if (hFile)
        InsertBeforeExit(hFile, IDM_FILE_TOOL, szValue);
}

BOOL BuildToolCommand(LPCSTR pszValue, LPCSTR pszModule, LPSTR pszOut, int cchOut)
{
    // Only the first semicolon separates text from command, so the command itself may contain more
    // of them.
    const char* pSemi = pszValue ? strchr(pszValue, ';') : NULL;
    if (!pSemi || !pSemi[1] || cchOut <= 0)
        return FALSE;
    // quoted: a program path with blanks stays one argument
    int n = snprintf(pszOut, (size_t)cchOut, "%s \"%s\"", pSemi + 1, pszModule);
    // snprintf returns the length it wanted to write, so a result equal to cchOut already means
    // the last character was lost.
    if (n < 0 || n >= cchOut) {
        pszOut[0] = '\0';   // a cut path would name another file
        return FALSE;
    }
    return TRUE;
}

BOOL RunTool()
{
    char szValue[256], szModule[MAX_PATH], szCmd[256];
    GetIniString("Tools", "Tool0", "", szValue, sizeof szValue, NULL);
    GetModuleFileName(NULL, szModule, sizeof szModule);
    // WinExec is reached only when the command was built in full; its results below 32 are errors.
    if (!BuildToolCommand(szValue, szModule, szCmd, sizeof szCmd) || WinExec(szCmd, SW_SHOW) < 32) {
        MessageBeep(0);
        return FALSE;
    }
    return TRUE;
}

void AddSendMenuItem(HWND hwndFrame)
{
    // The MAPI entry of the [MAIL] section in the Windows profile decides; when it is missing, the
    // default 0 leaves the item out.
    if (!GetProfileInt("MAIL", "MAPI", 0))
        return;
    char szText[32];
    LoadString(GetModuleHandle(NULL), IDS_SEND_ITEM, szText, sizeof szText);
    HMENU hBar = GetMenu(hwndFrame);
    HMENU hFile = hBar ? GetSubMenu(hBar, 0) : NULL;
    if (hFile)
        InsertBeforeExit(hFile, IDM_FILE_SEND, szText);
}

typedef ULONG (WINAPI* PFNMAPISENDDOCUMENTS)(ULONG_PTR ulUIParam, LPSTR pszDelim, LPSTR pszPaths,
                                             LPSTR pszNames, ULONG ulReserved);

// the song is saved first when it has changes; FALSE when the user or the save declined
static BOOL SaveBeforeSending()
{
    if (!g_nChanges)
        return TRUE;
    char szText[384], szTail[160];
    // Name and tail together stay within the buffer: at most 199 + 159 characters, 358 of the 383
    // that fit.
    lstrcpyn(szText, GetSongDisplayName(TRUE), 200);
    LoadString(GetModuleHandle(NULL), IDS_SEND_CHANGED, szTail, sizeof szTail);
    lstrcat(szText, szTail);
    // The save is tried only after OK, and its failure stops the sending as much as Cancel does.
    return MsgBoxOkCancel(g_hwndFrame, szText, 0, 0) == IDOK && SaveSong(FALSE, NULL);
}

void SendMail()
{
    HMODULE hMapi = LoadLibrary("MAPI.DLL");
    if (!hMapi) {
        ErrorMsgId(IDS_NO_MAPI);
        return;
    }
    // The entry point is looked up before the user is asked to save, so no question appears when
    // nothing could be sent.
    PFNMAPISENDDOCUMENTS pfnSend = (PFNMAPISENDDOCUMENTS)(void*)GetProcAddress(hMapi, "MAPISendDocuments");
    if (pfnSend && SaveBeforeSending()) {
        // Path and title are fetched after the save, so they are the ones the song has by then.
        // The delimiter is an array because the function takes a writable string.
        char szDelim[] = ";", szPath[MAX_PATH], szTitle[MAX_PATH];
        lstrcpyn(szPath, GetSongDisplayName(FALSE), sizeof szPath);
        lstrcpyn(szTitle, GetSongDisplayName(TRUE), sizeof szTitle);
        pfnSend(0, szDelim, szPath, szTitle, 0);
    }
    FreeLibrary(hMapi);
}

// ---------------------------------------------------------------------------
// Recent files

void FormatRecentItem(int n, LPCSTR pszPath, LPSTR pszOut, int cchOut)
{
    // The slot counts from 0 and the label from 1: slot 0 starts with "&1 ".
    int i = snprintf(pszOut, (size_t)cchOut, "&%d ", n + 1);
    if (i < 0 || i >= cchOut) {
        pszOut[0] = '\0';
        return;
    }
    // a '&' of the path is shown as itself, not as a mnemonic
    for (const char* p = pszPath; *p; p++) {
        // A doubled '&' needs room for both characters, so a cut never leaves half a pair, and one
        // place always remains for the terminator. "C:\R&B" in slot 0 becomes "&1 C:\R&&B".
        int cchNeed = *p == '&' ? 2 : 1;
        if (i + cchNeed >= cchOut)
            break;
        if (*p == '&')
            pszOut[i++] = '&';
        pszOut[i++] = *p;
    }
    pszOut[i] = '\0';
}

// the recent files follow a separator after Exit
static BOOL HasRecentSeparator(HMENU hFile, int* pnPos)
{
    int n = GetMenuItemCount(hFile);
    for (int i = 0; i < n; i++) {
        if (GetMenuItemID(hFile, i) != IDM_FILE_EXIT)
            continue;
        *pnPos = i + 1;
        // The position is stored even when FALSE is returned, but the item there is a separator
        // only on TRUE. Exit as the last item means there is none yet.
        return i + 1 < n && (GetMenuState(hFile, (UINT)(i + 1), MF_BYPOSITION) & MF_SEPARATOR);
    }
    return FALSE;
}

void UpdateRecentFilesMenu()
{
    HMENU hFile = GetFramePopup(0);
    if (!hFile)
        return;
    char aszPath[RECENT_FILES][RECENT_PATH_CCH];
    for (int n = 0; n < RECENT_FILES; n++) {
        char szKey[8];
        wsprintf(szKey, "File%d", n);
        GetIniString(s_szRecentSection, szKey, "", aszPath[n], RECENT_PATH_CCH, NULL);
    }
    // The old entries are removed before the new ones are added, so repeated calls do not pile up
    // duplicates. An id that is not in the menu makes DeleteMenu fail without effect.
    for (int n = RECENT_FILES - 1; n >= 0; n--)
        DeleteMenu(hFile, IDM_FILE_RECENT1 + n, MF_BYCOMMAND);
    int nSepPos = -1;
    BOOL bSeparator = HasRecentSeparator(hFile, &nSepPos);
    // Slot 0 alone decides whether the list counts as empty.
    if (!aszPath[0][0]) {
        // an emptied list leaves no stale items behind
        if (bSeparator)
            DeleteMenu(hFile, (UINT)nSepPos, MF_BYPOSITION);
        return;
    }
    if (!bSeparator)
        AppendMenu(hFile, MF_SEPARATOR, 0, NULL);
    // An empty slot is skipped without renumbering: label and command id come from the slot, so
    // "&3" still stands for File2.
    for (int n = 0; n < RECENT_FILES; n++) {
        if (!aszPath[n][0])
            continue;
        // Large enough for a path made up entirely of '&': 2 * 125 characters, the "&1 " and the
        // terminator make 254 of 260 bytes.
        char szItem[2 * RECENT_PATH_CCH + 8];
        FormatRecentItem(n, aszPath[n], szItem, sizeof szItem);
        AppendMenu(hFile, MF_STRING, IDM_FILE_RECENT1 + n, szItem);
    }
}

BOOL OpenRecentFile(int n, LPCSTR pszSection)
{
    char szKey[8], szPath[RECENT_PATH_CCH];
    wsprintf(szKey, "File%d", n);
    if (!GetIniString(pszSection, szKey, "", szPath, sizeof szPath, NULL) || !szPath[0])
        return FALSE;
    // The hook is told about the path after the attempt, whatever its outcome; the return value is
    // that of OpenSong alone.
    BOOL bOpened = OpenSong(szPath);
    QelNotifyHook("(FileOpen \"%s\")", szPath);
    return bOpened;
}
