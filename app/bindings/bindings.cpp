// The binding tables, BINDINGS.INI, and running a bound key.
#include "app/bindings/bindings.h"
#include <stdio.h>
#include <string.h>
#include "tarvek.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "app/hooks.h"
#include "qel/qel.h"
#include "resource.h"

// Each slot is one DWORD that holds either a function number or an atom naming a script file, and
// the code here loads, saves and runs such slots. Loading empties both tables and fills them from
// the INI file; saving goes to the path that loading remembered, so a load has to come first. A
// key message becomes a slot index and goes to ExecBinding, which posts a command, presses a
// dialog button or runs a script. MIDI keys take the same path with their key number as the index.
BindingSlot g_aMidiBindings[MIDI_BINDINGS];
BindingSlot g_aKeyBindings[KEY_BINDINGS];
int g_nShiftKey;
BOOL g_bBindingDialogOpen;

// Empty until LoadKeyBindingsFrom has run, and SaveKeyBindings refuses to write while it is.
static char s_szBindingsFile[MAX_PATH];
// Set while a MIDI binding runs, so that a key arriving in the middle of it beeps instead of
// nesting a second run.
static BOOL s_bInMidiBinding;
static PFNBINDINGBEEP s_pfnBeep;

static const char s_szSection[] = "Bindings";

// Function number to command id; 1, 2, 6 and 7 are the dialog buttons OK,
// Cancel, Yes and No. BINDINGS.INI stores the numbers: the order is the format.
static const short s_anFunctionCmd[BINDING_FUNCTIONS] = {
    -1, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
    201, 202, 203, 204, 205, 206, 207, 300, -1, -1, 303, 304, 305, 306, 307, 308,
    401, 402, 403, 404, 405, 406, 407, 408, 409, 501, 504, 505, 506, 507, 508, 509,
    510, 511, 512, 513, 514, 515, 516, 605, 651, 652, 653, 654, 655, 656, 657, 659,
    660, 662, 663, 664, 665, 666, 667, 668, 669, 670, 552, 553, 554, 555, 565, 566,
    567, 568, 569, 570, 720, 721, 722, 723, 724, 801, 802, 803, 805, 806, 807, 808,
    809, 810, 811, 816, 812, 813, 814, 556, 557, 558, 559, 560, 561, 562, 208, 518,
    804, 209, 1, 6, 7, 2, 601, 602, 603, 604, -1, 606, 519, 116, 661, 564,
    563, 725, 451, 452, 460, 453, 454, 455, 456, 467, 458, 459, 461, 462, 309, 301,
};

int BindingFunctionCommand(int nFunction)
{
    // The range test matters because ReadBinding accepts numbers up to 32767. A slot holding 200
    // is kept and saved again, but gives -1 here and so runs as unbound.
    return nFunction >= 0 && nFunction < BINDING_FUNCTIONS ? s_anFunctionCmd[nFunction] : -1;
}

int BindingCommandFunction(int id)
{
    // The gaps in the table hold -1, so a search for a negative id would find one of them
    // (function 24) and not fail.
    if (id < 0)
        return -1;
    for (int f = 1; f < BINDING_FUNCTIONS; f++)
        if (s_anFunctionCmd[f] == id)
            return f;
    return -1;
}

// The slot is written only when the answer is TRUE. Ctrl+C gives 2, and Shift+F5 gives 26 + 3 * 4
// + 2 = 40; the highest is Shift+F12 with 61, the last of the 62 slots.
BOOL KeyToBindingSlotFor(UINT vk, BOOL bCtrl, BOOL bShift, int* pnSlot)
{
    if (vk >= 'A' && vk <= 'Z') {
        // A letter without Ctrl is left for typing. Shift is not looked at here, so Ctrl+Shift+A
        // shares slot 0 with Ctrl+A.
        if (!bCtrl)
            return FALSE;
        *pnSlot = (int)(vk - 'A');
        return TRUE;
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        *pnSlot = KEYSLOT_FKEYS + 3 * (int)(vk - VK_F1) + (bCtrl ? 1 : bShift ? 2 : 0);
        return TRUE;
    }
    return FALSE;
}

BOOL KeyToBindingSlot(UINT vk, int* pnSlot)
{
    return KeyToBindingSlotFor(vk, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, pnSlot);
}

// ---------------------------------------------------------------------------
// Slots and their atoms: every slot holding an atom owns one reference to it

BOOL GetBindingScriptName(BindingSlot slot, LPSTR pszOut, int cchOut)
{
    // Emptied first, so a caller with a nonzero buffer gets a terminated string even when the
    // answer is FALSE.
    if (cchOut > 0)
        pszOut[0] = 0;
    ATOM atom = BindingAtom(slot);
    return atom && cchOut > 0 && GlobalGetAtomName(atom, pszOut, cchOut) > 0;
}

BindingSlot AddBindingRef(BindingSlot slot)
{
    // Adding the same name again raises the count of the same atom, which is why the slot goes
    // back unchanged. The buffer has to hold the whole name, since a cut one would count up a
    // different atom.
    char sz[BINDING_NAMEMAX];
    if (BindingAtom(slot) && GetBindingScriptName(slot, sz, sizeof sz))
        GlobalAddAtom(sz);
    return slot;
}

// Callers that keep the slot must store the answer back, or the same reference could be released
// twice.
BindingSlot ReleaseBinding(BindingSlot slot)
{
    if (BindingAtom(slot))
        GlobalDeleteAtom(BindingAtom(slot));
    return BINDING_NONE;
}

void ClearKeyBindings()
{
    for (BindingSlot& s : g_aMidiBindings) s = ReleaseBinding(s);
    for (BindingSlot& s : g_aKeyBindings) s = ReleaseBinding(s);
}

// ---------------------------------------------------------------------------
// BINDINGS.INI

// A number binds a function; text (or "0") names a script file. Numbers the
// table can never know (negative, or past a word) leave the slot unbound.
static BindingSlot ReadBinding(LPCSTR pszKey, LPCSTR pszFile)
{
    // A missing key gives the default -1 and ends up unbound; a name starting with a letter reads
    // as 0 and goes on to the text branch.
    int n = (int)GetPrivateProfileInt(s_szSection, pszKey, -1, pszFile);
    // The function number lives in a signed low word: 0x8000 would come back from BindingFunction
    // as -32768.
    if (n > 0 && n <= 0x7FFF)
        return MAKEBINDING(n, 0);
    if (n != 0)
        return BINDING_NONE;
    char sz[BINDING_NAMEMAX];
    GetPrivateProfileString(s_szSection, pszKey, "", sz, sizeof sz, pszFile);
    ATOM atom = sz[0] ? GlobalAddAtom(sz) : 0;
    return atom ? MAKEBINDING(-1, atom) : BINDING_NONE;
}

// a shift the engine can take: key 0..127 or a listed controller, else none (0)
static int ValidShiftKey(int n)
{
    // With SHIFTKEY_MAX at 248, 192 passes as controller 64, while 249 becomes 0.
    return n >= 0 && n <= SHIFTKEY_MAX ? n : 0;
}

BOOL LoadKeyBindingsFrom(LPCSTR pszPath)
{
    g_bRemoteControl = GetIniInt(NULL, "RemoteControl", 0, NULL) != 0;
    // Stored before the file is looked at, so a missing or refused file still becomes the target
    // of later saves.
    lstrcpyn(s_szBindingsFile, pszPath, sizeof s_szBindingsFile);
    ClearKeyBindings();
    // No file or no Version key gives 999, which leaves both tables empty and g_nShiftKey as it
    // was. WriteBindingsTo writes 100, which passes.
    if (GetPrivateProfileInt(s_szSection, "Version", 999, s_szBindingsFile) >= 200)
        return TRUE;
    g_nShiftKey = ValidShiftKey((int)GetPrivateProfileInt(s_szSection, "ShiftKey", 0, s_szBindingsFile));
    char szKey[8];
    for (int i = 0; i < MIDI_BINDINGS; i++) {
        snprintf(szKey, sizeof szKey, "M%d", i);
        g_aMidiBindings[i] = ReadBinding(szKey, s_szBindingsFile);
    }
    for (int i = 0; i < KEY_BINDINGS; i++) {
        snprintf(szKey, sizeof szKey, "K%d", i);
        g_aKeyBindings[i] = ReadBinding(szKey, s_szBindingsFile);
    }
    return TRUE;
}

BOOL LoadKeyBindings()
{
    char sz[MAX_PATH];
    DWORD cch = GetModuleFileName(NULL, sz, sizeof sz);
    // A result as large as the buffer means the path was cut, so it is dropped and the bare file
    // name is used.
    if (cch == 0 || cch >= sizeof sz)
        sz[0] = 0;
    char* pSlash = strrchr(sz, '\\');
    size_t cchDir = pSlash ? (size_t)(pSlash - sz + 1) : 0;
    static const char s_szName[] = "BINDINGS.INI";
    if (cchDir + sizeof s_szName > sizeof sz)
        cchDir = 0;
    memcpy(sz + cchDir, s_szName, sizeof s_szName);
    return LoadKeyBindingsFrom(sz);
}

LPCSTR GetBindingsFile()
{
    return s_szBindingsFile;
}

// The two forms written are the ones ReadBinding tells apart. An unbound slot counts as success,
// because a missing key reads back as unbound.
static BOOL WriteBinding(LPCSTR pszKey, BindingSlot slot, LPCSTR pszFile)
{
    char sz[BINDING_NAMEMAX];
    if (BindingFunction(slot) > 0)
        snprintf(sz, sizeof sz, "%d", BindingFunction(slot));
    else if (!GetBindingScriptName(slot, sz, sizeof sz))
        return TRUE;        // unbound: no key
    return WritePrivateProfileString(s_szSection, pszKey, sz, pszFile);
}

static BOOL WriteBindingsTo(LPCSTR pszFile)
{
    char sz[16];
    // A NULL key name deletes the whole section, so that keys unbound since the last save do not
    // survive from the copied file.
    BOOL bOk = WritePrivateProfileString(s_szSection, NULL, NULL, pszFile);
    bOk = bOk && WritePrivateProfileString(s_szSection, "Version", "100", pszFile);
    snprintf(sz, sizeof sz, "%d", g_nShiftKey);
    bOk = bOk && WritePrivateProfileString(s_szSection, "ShiftKey", sz, pszFile);
    for (int i = 0; bOk && i < MIDI_BINDINGS; i++) {
        snprintf(sz, sizeof sz, "M%d", i);
        bOk = WriteBinding(sz, g_aMidiBindings[i], pszFile);
    }
    for (int i = 0; bOk && i < KEY_BINDINGS; i++) {
        snprintf(sz, sizeof sz, "K%d", i);
        bOk = WriteBinding(sz, g_aKeyBindings[i], pszFile);
    }
    // the profile cache goes to disk before the file is moved
    WritePrivateProfileString(NULL, NULL, NULL, pszFile);
    return bOk;
}

BOOL SaveKeyBindings()
{
    WriteIniInt(NULL, "RemoteControl", g_bRemoteControl ? 1 : 0, NULL);
    if (!s_szBindingsFile[0])
        return FALSE;
    // written beside the file and moved over it only when complete: a failed
    // write leaves the old bindings; other sections of the file are kept
    char szTemp[MAX_PATH];
    if (snprintf(szTemp, sizeof szTemp, "%s.new", s_szBindingsFile) >= (int)sizeof szTemp)
        return FALSE;
    // Flushes cached profile data, so that the copy below starts from the current contents.
    WritePrivateProfileString(NULL, NULL, NULL, s_szBindingsFile);
    DeleteFile(szTemp);
    // A file that does not exist yet is no failure. The leftover temporary file was deleted above,
    // so nothing stale gets into the new one.
    BOOL bOk = GetFileAttributes(s_szBindingsFile) == INVALID_FILE_ATTRIBUTES
               || CopyFile(s_szBindingsFile, szTemp, FALSE);
    bOk = bOk && WriteBindingsTo(szTemp);
    bOk = bOk && MoveFileEx(szTemp, s_szBindingsFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!bOk)
        DeleteFile(szTemp);
    WritePrivateProfileString(NULL, NULL, NULL, s_szBindingsFile);
    return bOk;
}

// ---------------------------------------------------------------------------
// Running a binding

void SetBindingBeepHook(PFNBINDINGBEEP pfn)
{
    s_pfnBeep = pfn;
}

void BindingBeep()
{
    if (s_pfnBeep)
        s_pfnBeep();
    else
        MessageBeep(0);
}

static BOOL IsDialogButtonCommand(int nCmd)
{
    return nCmd == IDOK || nCmd == IDCANCEL || nCmd == IDYES || nCmd == IDNO;
}

// a click of the standard button of the active frame-owned window
static int PressDialogButton(int id)
{
    // Otherwise a key bound to OK or Cancel would close the dialog in which it is being chosen.
    if (g_bBindingDialogOpen)
        return EXEC_REFUSED;
    HWND hwndActive = GetActiveWindow();
    if (!hwndActive || !g_hwndFrame || GetWindow(hwndActive, GW_OWNER) != g_hwndFrame
        || hwndActive == g_hwndControlBar || hwndActive == g_hwndMDIClient)
        return EXEC_REFUSED;
    HWND hwndButton = GetDlgItem(hwndActive, id);
    // a greyed button is not pressed by a key either
    if (!hwndButton || !IsWindowEnabled(hwndButton))
        return EXEC_REFUSED;
    // Posted, not sent: the dialog handles the click from its own message loop after the key has
    // been dealt with.
    PostMessage(hwndActive, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)hwndButton);
    return EXEC_DONE;
}

int ExecBinding(HWND hwnd, BindingSlot slot)
{
    int nCmd = BindingFunctionCommand(BindingFunction(slot));
    if (nCmd < 0) {
        if (!BindingAtom(slot))
            return EXEC_UNBOUND;
        // a script file, run while command 516 may run
        char szScript[MAX_PATH];
        if (!IsCommandEnabled(IDM_EDIT_NEVER) || !GetBindingScriptName(slot, szScript, sizeof szScript))
            return EXEC_REFUSED;
        SetHelpContext(IDM_EDIT_NEVER);
        QelRunFile(szScript);
        return EXEC_DONE;
    }
    // Tested before hwnd and the enabled check, since these presses go to the active window and
    // not to hwnd.
    if (IsDialogButtonCommand(nCmd))
        return PressDialogButton(nCmd);
    // asked here: the key mark makes the dispatcher trust the caller
    if (!hwnd || !IsCommandEnabled(nCmd))
        return EXEC_REFUSED;
    PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(nCmd, CMDNOTIFY_ACCEL), 0);
    return EXEC_DONE;
}

BOOL TranslateBindingKey(MSG* pMsg)
{
    int nSlot;
    // F10 and Alt combinations arrive as WM_SYSKEYDOWN, hence both messages. nSlot is set only if
    // the last test succeeds.
    if (!pMsg || (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN) || !g_hwndFrame
        || !KeyToBindingSlot((UINT)pMsg->wParam, &nSlot))
        return FALSE;
    switch (ExecBinding(g_hwndFrame, g_aKeyBindings[nSlot])) {
    case EXEC_DONE:
        return TRUE;
    case EXEC_REFUSED:
        // in the Key Bindings dialog the key goes on to select its entry
        if (g_bBindingDialogOpen)
            return FALSE;
        BindingBeep();
        return TRUE;
    }
    // An unbound key is not consumed and goes on to normal handling.
    return FALSE;
}

void OnMidiRemoteKey(int nKey)
{
    if (nKey < 0 || nKey >= MIDI_BINDINGS)
        return;
    if (s_bInMidiBinding) {
        BindingBeep();
        return;
    }
    s_bInMidiBinding = TRUE;
    ExecBinding(g_hwndFrame, g_aMidiBindings[nKey]);    // a refused MIDI key is silent
    s_bInMidiBinding = FALSE;
}

void SetMidiRemote(HWND hwndFrame, BOOL bOn)
{
    // bOn is only a request: with g_bRemoteControl off it still disables. The shift key is checked
    // again because other code can set the global directly.
    if (g_bRemoteControl && bOn && hwndFrame)
        CTRANSPORT::ENABLEMIDIMACRO(hwndFrame, ValidShiftKey(g_nShiftKey));
    else
        CTRANSPORT::DISABLEMIDIMACRO();
}
