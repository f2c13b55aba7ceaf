// Stand-in bodies of the services in hooks.h, until their owners exist:
// remove each one here when its real definition lands. (Weak symbols would
// not do: the linker does not pull them out of a static library.)
#include "hooks.h"
#include "controls.h"

// TODO: the control bar's window owns this handle
HWND g_hwndControlBar;

static UINT s_nHelpContext;

// TODO: the transport's idle service
void TransportIdle() {}

// TODO: the about box and splash
void ShowAboutBox(int) {}

// TODO: the help menu's context keeping
UINT SetHelpContext(UINT nContext)
{
    UINT nOld = s_nHelpContext;
    s_nHelpContext = nContext;
    return nOld;
}

UINT GetHelpContext()
{
    return s_nHelpContext;
}

// TODO: the 3-D control kit's colours come first
HBRUSH DefCtlColor(HWND hwnd, HDC hdc, HWND hwndCtl, int nType)
{
    return (HBRUSH)DefWindowProc(hwnd, WM_CTLCOLORMSGBOX + nType, (WPARAM)hdc, (LPARAM)hwndCtl);
}

// TODO: the transport owns these
BOOL g_bPlaying;
void StopTransport() {}
void PlayFromNow() {}

// TODO: the control bar: floating and empty until it exists
int GetControlBarState(int* pcx, int* pcy)
{
    *pcx = *pcy = 0;
    return 0;
}
BOOL CreateControlBar(HWND) { return TRUE; }

// TODO: the current song and its files
BOOL OpenSong(LPCSTR) { return FALSE; }
void AutoSaveSong() {}
BOOL QuerySaveChanges() { return TRUE; }

// TODO: the view framework and window commands
BOOL QueryCloseViews() { return TRUE; }
void SaveOpenViews() {}
void SaveMainWindowState() {}

// TODO: the undo history
void ClearUndoHistory() {}

// TODO: key and MIDI-key bindings
void SetMidiRemote(HWND, BOOL) {}
void OnMidiRemoteKey(int) {}
BOOL TranslateBindingKey(MSG*) { return FALSE; }

// TODO: the help menu
void ShowHelp(int, LPCSTR) {}
void QuitHelp() {}

// TODO: the dispatcher; until then only Exit acts
BOOL FrameOnCommand(HWND hwnd, int id, HWND, UINT)
{
    if (id != 110)
        return FALSE;
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

// TODO: menus, help lines and dynamic items
void FrameOnInitMenuPopup(HWND, HMENU, UINT, BOOL) {}
void FrameOnMenuSelect(HWND, UINT, HMENU, UINT, HMENU) {}
void AddToolsMenuItem(HWND) {}
void AddSendMenuItem(HWND) {}

// TODO: the printing framework
void PrintOnWinIniChange(UINT, WPARAM, LPARAM) {}

// TODO: the clipboard's delayed rendering
LRESULT ClipboardOnRender(HWND, UINT, WPARAM) { return 0; }

// TODO: start-up's RegisterClasses makes this needless
BOOL EnsureSemiStaticClass(HINSTANCE hInst)
{
    WNDCLASS wc;
    return GetClassInfo(hInst, "SemiStatic", &wc) || RegisterSemiStaticClass(hInst);
}

void UpdateMainTitle()
{
}
