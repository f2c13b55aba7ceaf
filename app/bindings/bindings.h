// Key and MIDI-key bindings: 62 computer keys and 128 MIDI keys bound to
// function numbers, which a fixed table turns into commands or into presses of
// the active dialog's standard buttons. Stored in BINDINGS.INI beside the program.
#pragma once
#include <windows.h>

// Low word the function number (-1 none), high word a global atom holding a
// script file name (0 none).
typedef DWORD BindingSlot;
#define BINDING_NONE        ((BindingSlot)0x0000FFFF)
#define MAKEBINDING(f, a)   ((BindingSlot)MAKELONG((WORD)(short)(f), (WORD)(a)))
inline int BindingFunction(BindingSlot s) { return (short)LOWORD(s); }
inline ATOM BindingAtom(BindingSlot s) { return (ATOM)HIWORD(s); }
inline BOOL IsBindingBound(BindingSlot s) { return BindingFunction(s) > 0 || BindingAtom(s) != 0; }

enum {
    MIDI_BINDINGS = 128,
    KEY_BINDINGS = 62,          // 0..25 Ctrl+A..Z, then F1..F12 each plain, Ctrl, Shift
    KEYSLOT_FKEYS = 26,
    BINDING_FUNCTIONS = 144,    // function numbers 0..143
    SHIFTKEY_CONTROLLER = 128,  // g_nShiftKey 128 + c: controller c
    SHIFTKEY_MAX = SHIFTKEY_CONTROLLER + 120,
    BINDING_NAMEMAX = 128       // a script name and its terminator
};

// ExecBinding's answers
enum { EXEC_UNBOUND = 0, EXEC_REFUSED = 1, EXEC_DONE = 2 };

extern BindingSlot g_aMidiBindings[MIDI_BINDINGS];
extern BindingSlot g_aKeyBindings[KEY_BINDINGS];
extern int g_nShiftKey;                 // 0..127 a key, 128 + c controller c
extern BOOL g_bBindingDialogOpen;

// the command of a function number: -1 for none and for numbers outside the table
int BindingFunctionCommand(int nFunction);
// the first function number (1 or more) whose command is id, else -1
int BindingCommandFunction(int id);

// The slot of a virtual key with the given modifiers: Ctrl+letter, or F1..F12
// (Ctrl wins over Shift); FALSE for any other key. Alt is not looked at.
BOOL KeyToBindingSlotFor(UINT vk, BOOL bCtrl, BOOL bShift, int* pnSlot);
// the same with the keyboard's state now
BOOL KeyToBindingSlot(UINT vk, int* pnSlot);

// BINDINGS.INI beside the program, and RemoteControl; answers TRUE
BOOL LoadKeyBindings();
// the same from another file, which later saves go to
BOOL LoadKeyBindingsFrom(LPCSTR pszPath);
// Writes BINDINGS.INI through a temporary file that replaces it only when
// complete, and RemoteControl. FALSE when the file could not be written.
BOOL SaveKeyBindings();
LPCSTR GetBindingsFile();
// every slot of both tables unbound, the atoms released
void ClearKeyBindings();
// the script name of a slot into pszOut (BINDING_NAMEMAX); FALSE without one
BOOL GetBindingScriptName(BindingSlot slot, LPSTR pszOut, int cchOut);
// one more reference to a slot's atom (the slot answered), for a copy of it
BindingSlot AddBindingRef(BindingSlot slot);
// the slot's atom released once; answers BINDING_NONE
BindingSlot ReleaseBinding(BindingSlot slot);

// 0 nothing bound, 1 bound but refused, 2 done
int ExecBinding(HWND hwnd, BindingSlot slot);
// WM_KEYDOWN or WM_SYSKEYDOWN of a bound key: TRUE when consumed
BOOL TranslateBindingKey(MSG* pMsg);
// the frame's answer to WMU_MIDIREMOTEKEY
void OnMidiRemoteKey(int nKey);
void SetMidiRemote(HWND hwndFrame, BOOL bOn);

// what a refused binding sounds like; tests listen here (NULL: MessageBeep)
typedef void (*PFNBINDINGBEEP)();
void SetBindingBeepHook(PFNBINDINGBEEP pfn);
void BindingBeep();

// command 812: TRUE when the dialog ended with OK
BOOL KeyBindingsDialog();
