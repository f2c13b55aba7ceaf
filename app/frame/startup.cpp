// The main initialisation: command line, splash, settings, the frame and its
// views, accelerators, filters, clipboard formats, instruments, first song.
#include "app/frame/startup.h"
#include "orvutil.h"
#include <string.h>
#include "resource.h"
#include "tarvek.h"
#include "core/songfile.h"
#include "app/frame/about.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "mapviews/tempoview.h"
#include "songviews/eventlist/eventlist.h"
#include "staff/view/staffopen.h"
#include "utilviews/faders/fadersview.h"
#include "app/instruments/instruments.h"
#include "shell/dialogs/msgbox.h"
#include "app/frame/msgloop.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/view.h"

BOOL g_bExitAfterPlay;
char g_szHelpFile[MAX_PATH];

static const DWORD SPLASH_MS = 750;

// ---------------------------------------------------------------------------
// Before the engine: one instance, the compression manager, the queue

static const DWORD FIRST_FRAME_WAIT_MS = 5000;

std::string InstanceMutexName()
{
    // one instance per desktop, as the frame search sees it
    std::string sName = "MolveranSonvale.Instance";
    char szDesktop[128];
    DWORD cb = 0;
    if (GetUserObjectInformation(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, szDesktop,
                                 sizeof szDesktop, &cb))
        sName += std::string(".") + szDesktop;
    for (char& ch : sName)
        if (ch == '\\') ch = '_';     // a backslash would name a namespace
    return sName;
}

HANDLE ClaimInstanceMutex(LPCSTR pszName)
{
    HANDLE h = CreateMutex(NULL, FALSE, pszName);
    if (h && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return NULL;
    }
    // without a mutex at all the frame search alone decides
    return h ? h : INVALID_HANDLE_VALUE;
}

static void RaisePrevInstance(HWND hwnd)
{
    if (IsIconic(hwnd)) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
    } else {
        BringWindowToTop(hwnd);
        HWND hwndPopup = GetLastActivePopup(hwnd);
        if (hwndPopup && hwndPopup != hwnd)
            BringWindowToTop(hwndPopup);
    }
}

BOOL ActivatePrevInstance()
{
    // held for the life of the process: the next start finds it before our frame exists
    static HANDLE s_hInstanceMutex;
    HWND hwnd = FindWindow(g_szFrameClass, NULL);
    if (!hwnd) {
        if (!s_hInstanceMutex)
            s_hInstanceMutex = ClaimInstanceMutex(InstanceMutexName().c_str());
        if (s_hInstanceMutex)
            return TRUE;
        // the other instance is still starting: raise its frame once there is one
        for (DWORD dwStart = GetTickCount(); !hwnd && GetTickCount() - dwStart < FIRST_FRAME_WAIT_MS;) {
            Sleep(50);
            hwnd = FindWindow(g_szFrameClass, NULL);
        }
        if (!hwnd)
            return FALSE;
    }
    RaisePrevInstance(hwnd);
    return FALSE;
}

BOOL IsAcmVersionUsable(DWORD dwVersion)
{
    return HIWORD(dwVersion) >= 0x0201;
}

BOOL IsAcmInstalledIn(LPCSTR pszLibrary)
{
    // a missing library is our answer, not a system box
    UINT uMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE h = LoadLibrary(pszLibrary);
    SetErrorMode(uMode);
    if (!h)
        return FALSE;
    typedef DWORD (WINAPI *PFNGETVERSION)();
    PFNGETVERSION pfn = (PFNGETVERSION)(void*)GetProcAddress(h, "acmGetVersion");
    BOOL bOk = pfn && IsAcmVersionUsable(pfn());
    FreeLibrary(h);
    return bOk;
}

BOOL IsAcmInstalled()
{
    return IsAcmInstalledIn("msacm32.dll");
}

int RequestMessageQueue(BOOL (*pfnSetQueue)(int nMessages))
{
    for (int n = 120; n >= 10; n -= 10)
        if (pfnSetQueue(n))
            return n;
    return 0;
}

// ---------------------------------------------------------------------------
// The command line

void ParseCommandLine(int argc, char* const* argv, int nShow, const CommandWords& words,
                      StartCommand* pCmd)
{
    pCmd->bPlay = FALSE;
    pCmd->nShow = nShow;
    pCmd->sFile.clear();
    for (int i = 0; i < argc; i++) {
        const char* pszArg = argv[i];
        if (pszArg[0] != '-' && pszArg[0] != '/') {
            pCmd->sFile = pszArg;       // later arguments are ignored
            return;
        }
        std::string sOption(pszArg + 1);
        if (!sOption.empty())
            CharUpperBuff(&sOption[0], (DWORD)sOption.size());
        // each character that starts no word is reported, then the rest is tried
        for (const char* p = sOption.c_str(); *p; p++) {
            if (!strcmp(p, words.pszPlay)) {
                pCmd->bPlay = TRUE;
                break;
            }
            if (!strcmp(p, words.pszIcon)) {
                pCmd->nShow = SW_SHOWMINNOACTIVE;
                break;
            }
            if (words.pfnUnknown)
                words.pfnUnknown(*p, words.pContext);
        }
    }
}

static void ReportUnknownOption(char ch, void* pContext)
{
    char szFormat[128], szText[160];
    LoadString((HINSTANCE)pContext, IDS_UNKNOWN_OPTION, szFormat, sizeof szFormat);
    wsprintf(szText, szFormat, (int)(BYTE)ch);
    ErrorMsg(szText);
}

static void ReadStartCommand(HINSTANCE hInst, int argc, char* const* argv, int nCmdShow,
                             StartCommand* pCmd)
{
    char szPlay[32], szIcon[32];
    LoadString(hInst, IDS_OPTION_PLAY, szPlay, sizeof szPlay);
    LoadString(hInst, IDS_OPTION_ICON, szIcon, sizeof szIcon);
    CommandWords words = { szPlay, szIcon, ReportUnknownOption, hInst };
    ParseCommandLine(argc, argv, nCmdShow, words, pCmd);
}

// ---------------------------------------------------------------------------
// The steps

// a file in the program's folder; empty when the path would not fit (a cut
// path would name another file)
static void ProgramFile(LPCSTR pszName, LPSTR psz, int cch)
{
    MAKEEXEPATHNAME(NULL, psz, cch, pszName);
}

// the controls and views that need no window, in their fixed order (the
// envelope control has nothing to do)
static BOOL InitWithoutWindow()
{
    return InitSemiStatic() && InitSpinCtrl() && InitChkBit()
        && LoadColorAssignments() && LoadKeyBindings();
}

static BOOL LoadQelSettingsStep(HWND)
{
    return LoadQelSettings(GetModuleHandle(NULL));
}

static BOOL LoadAudioViewStep(HWND)
{
    LoadAudioViewSettings();
    return TRUE;
}

// After the frame, in this order; the Meter/Key, Audio Meters, Markers,
// Controllers, Big Time, Sysx, Lyrics, print preview and Play List views have
// nothing to do here.
static BOOL (* const s_apfnAfterFrame[])(HWND) = {
    InitTempoView,
    InitEventListView,
    LoadAudioViewStep,
    InitPianoRollView,
    InitStaffView,
    InitFadersView,
    LoadQelSettingsStep,
};

static BOOL RunAfterFrameSteps(HWND hwndFrame)
{
    for (auto pfn : s_apfnAfterFrame)
        if (!pfn(hwndFrame))
            return FALSE;
    return TRUE;
}

static void RegisterClipboardFormats()
{
    g_cfMolveran = RegisterClipboardFormat("CF_MOLVERAN_40");
    g_cfOrvSeq = RegisterClipboardFormat("CF_ORVSEQ");
    g_cfMidiFile = RegisterClipboardFormat("Standard MIDI File");
}

static void ReadInstruments()
{
    ReadMasterInstruments();
    char szPath[MAX_PATH];
    ProgramFile("INSTRMAP.INI", szPath, sizeof szPath);
    if (*szPath)
        CTHEINSTRMAP::READFILE(szPath);     // a missing map keeps the built-in one
}

// A stored show state that would leave the frame invisible or is no show
// state at all is not taken.
static BOOL IsUsableShowState(int nShow)
{
    return nShow > SW_HIDE && nShow <= SW_MAX;
}

static HWND CreateFrame(HINSTANCE hInst, int* pnShow)
{
    RECT rc;
    GetWindowRect(GetDesktopWindow(), &rc);
    int x = rc.left, y = rc.top, cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (*pnShow != SW_SHOWMINNOACTIVE && *pnShow != SW_SHOWMAXIMIZED) {
        int nStored = *pnShow;
        ReadWindowPlacement("Main Window", &nStored, &x, &y, &cx, &cy);
        if (IsUsableShowState(nStored))
            *pnShow = nStored;
    }
    return CreateFrameWindow(hInst, x, y, cx, cy, *pnShow);
}

static void ShowFrame(int nShow)
{
    ShowWindow(g_hwndFrame, nShow);
    // started as an icon, the frame shows its control bar when first restored
    if (nShow != SW_SHOWMINNOACTIVE)
        ShowControlBar();
    if (g_hwndMDIClient)
        SendMessage(g_hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

// waits on the clock, so time the other steps took counts towards it; the
// splash keeps drawing itself over the frame meanwhile
static void WaitForSplashEnd(DWORD dwStart)
{
    while (GetTickCount() - dwStart < SPLASH_MS) {
        MSG msg;
        while (g_hwndAbout && PeekMessage(&msg, g_hwndAbout, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        Sleep(10);
    }
}

void OpenFirstSong(HWND hwndFrame, const StartCommand& cmd)
{
    if (!cmd.sFile.empty()) {
        g_bExitAfterPlay = cmd.bPlay;
        if (!OpenSong(cmd.sFile.c_str()))
            g_bExitAfterPlay = FALSE;
        else if (cmd.bPlay)
            PostMessage(hwndFrame, WM_COMMAND, IDM_RT_PLAY, 0);
        return;
    }
    char szTemplate[64];
    LoadString(GetModuleHandle(NULL), IDS_FIRST_TEMPLATE, szTemplate, sizeof szTemplate);
    NewSongFromTemplate(szTemplate);
}

BOOL InitApplication(HINSTANCE hInst, int argc, char* const* argv, int nCmdShow)
{
    StartCommand cmd;
    ReadStartCommand(hInst, argc, argv, nCmdShow, &cmd);
    BOOL bSplash = cmd.nShow != SW_SHOWMINNOACTIVE;
    DWORD dwSplashStart = GetTickCount();
    if (bSplash)
        ShowAboutBox(0);

    LoadStartupSettings();
    ProgramFile("WINMOLV.HLP", g_szHelpFile, sizeof g_szHelpFile);
    if (!InitWithoutWindow())
        return FALSE;

    int nShow = cmd.nShow;
    if (!CreateFrame(hInst, &nShow))
        return FALSE;
    if (!OpenTrackView() || !RunAfterFrameSteps(g_hwndFrame))
        return FALSE;
    RestoreOpenViews();
    ActivateRememberedView();
    if (!LoadAcceleratorTables(hInst) || !InitEventFilters(-1, 1))
        return FALSE;
    RegisterClipboardFormats();
    ReadInstruments();
    UpdateRecentFilesMenu();
    UpdateMainTitle();

    ShowFrame(nShow);
    if (bSplash) {
        WaitForSplashEnd(dwSplashStart);
        ShowAboutBox(3);
    }
    OpenFirstSong(g_hwndFrame, cmd);
    // the first song's progress box hid the frame and its bar for a moment
    if (nShow != SW_SHOWMINNOACTIVE)
        ShowControlBar();
    return TRUE;
}
