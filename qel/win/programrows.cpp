// The built-ins that reach into the program: tracks, the file state, library
// procedures, and the rows bound to commands of the other parts.
#include "qel/win/winhost.h"
#include <string.h>
#include <string>
#include "app/settings/settings.h"
#include "shell/dialogs/dlgfield.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "shell/viewbase/viewproto.h"
#include "app/hooks.h"
#include "core/filter/eventfilter.h"
#include "songviews/track/trackview.h"
#include "core/cmds/searchcmd.h"
#include "core/cmds/scriptcmds.h"
#include "core/cmds/trackclonecmd.h"

// Carries out the script built-ins that act on the rest of the program. QelProgramRow picks the
// handler by the built-in's name, and a name no branch knows is offered to the edit commands
// before it ends in an error. Handlers get the unevaluated items, with the call's own name at
// index 0, and evaluate them in the caller's scope. Failures leave through QelThrow. This flag
// gates calls into libraries and is off until something sets it.
BOOL g_bQelAllowDll;

static QelValue IntValue(int n) { return QelMakeValue(QELV_INT, (DWORD)(WORD)(short)n); }

[[noreturn]] static void NotAvailable(const QelBuiltin* pRow)
{
    std::string s = std::string("(") + pRow->pszName + ") is not available in this version";
    QelThrow(QELE_MISC, s.c_str());
}

// ---------------------------------------------------------------------------
// DLL: only with the opt-in, then up to eight arguments, each a number or a
// text, passed in the machine's integer argument slots

typedef DWORD_PTR(WINAPI* PFNQELPROC)(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR,
                                      DWORD_PTR, DWORD_PTR);
// Tied to the parameter count of PFNQELPROC and to the call in FnDll; all three have to change
// together.
enum { QEL_DLLARGS = 8 };

namespace {
// Keeps the library loaded until FnDll is left, also when evaluating an argument throws.
class CLibraryGuard {
public:
    explicit CLibraryGuard(HMODULE h) : m_h(h) {}
    ~CLibraryGuard() { if (m_h) FreeLibrary(m_h); }
    HMODULE m_h;
};
}

// Items 1 and 2 name the library and the procedure, and the rest are its arguments. With four
// items, n - 3 = 1 argument goes into slot 0.
static QelValue FnDll(int n, QelItem** pp, QelScope* pScope)
{
    if (n < 3)
        QelThrow(QELE_ARGCOUNT, pp[0]);
    // Tested before any item is evaluated, so a refused call has no side effects from its
    // arguments.
    if (!g_bQelAllowDll)
        QelThrow(QELE_NODLL, pp[1]);
    if (n - 3 > QEL_DLLARGS)
        QelThrow(QELE_ARGCOUNT, pp[0]);
    LPSTR pszLib = QelEvalString(pp[1], pScope);
    LPSTR pszProc = QelEvalString(pp[2], pScope);
    CLibraryGuard lib(LoadLibrary(pszLib));
    // LoadLibrary results up to 32 count as failure. The handle is cleared so that the guard does
    // not free it.
    if ((UINT_PTR)lib.m_h <= 32) {
        lib.m_h = NULL;
        QelThrow(QELE_NODLL, pp[1]);
    }
    PFNQELPROC pfn = (PFNQELPROC)(void*)GetProcAddress(lib.m_h, pszProc);
    if (!pfn)
        QelThrow(QELE_NOPROC, pp[2]);
    // Slots without an argument stay 0, because the call below passes all eight every time.
    DWORD_PTR adw[QEL_DLLARGS] = {};
    for (int i = 3; i < n; i++) {
        QelValue v = QelEval(pp[i], pScope);
        switch (v.wType) {
        // Sign-extended to the full slot, so int -1 arrives as -1; the word 65535 below arrives as
        // 65535.
        case QELV_INT: adw[i - 3] = (DWORD_PTR)(LONG_PTR)(short)(WORD)v.dwValue; break;
        case QELV_WORD: adw[i - 3] = (WORD)v.dwValue; break;
        case QELV_LONG: adw[i - 3] = (DWORD_PTR)(LONG_PTR)(LONG)v.dwValue; break;
        case QELV_DWORD: adw[i - 3] = v.dwValue; break;
        // The procedure gets the address of the text itself, so the value must not be freed before
        // the call.
        case QELV_STRING: adw[i - 3] = (DWORD_PTR)v.pszValue; break;
        default: QelThrow(QELE_TYPES, pp[0]);
        }
    }
    // The result is cut to 32 bits; a pointer or handle wider than that does not survive the trip.
    DWORD dw = (DWORD)pfn(adw[0], adw[1], adw[2], adw[3], adw[4], adw[5], adw[6], adw[7]);
    return QelMakeValue(QELV_DWORD, dw);
}

// ---------------------------------------------------------------------------
// The settings commands take their fields from the arguments

typedef int (*PFNSETTINGSROW)(int nCount, const LONG* alArgs);

// Evaluates all arguments to longs before the settings function sees any, so a wrong type in a
// later one changes no setting.
static QelValue SettingsRow(PFNSETTINGSROW pfn, int n, QelItem** pp, QelScope* pScope)
{
    // Without arguments the function is called with NULL for its values, and its answer is not
    // looked at.
    if (n <= 1) {
        pfn(n, NULL);
        return g_qvNil;
    }
    // Filled from index 0 with n - 1 values, so n must not exceed QEL_MAXITEMS + 1.
    LONG al[QEL_MAXITEMS];
    for (int i = 1; i < n; i++) {
        QelValue v = QelEval(pp[i], pScope);
        if (v.wType > QELV_DWORD) {
            QelFreeValue(&v);
            QelThrow(QELE_TYPES, pp[i]);
        }
        al[i - 1] = QelValueAsLong(v);
    }
    // The count passed still includes the name item, one more than the values in al.
    switch (pfn(n, al)) {
    case SETTINGS_BADCOUNT:             // also FIELDBIND_BADKIND
        QelThrow(QELE_ARGCOUNT, pp[0]);
    case FIELDBIND_RANGE:
        QelThrow(QELE_RANGE, pp[0]);
    }
    return g_qvNil;
}

// bOutside marks a call made on behalf of another program; here it matters only to
// ClearFileChanged.
QelValue QelProgramRow(const QelBuiltin* pRow, int n, QelItem** pp, QelScope* pScope, BOOL bOutside)
{
    static const struct { LPCSTR pszName; PFNSETTINGSROW pfn; } s_aSettings[] = {
        { "SettingsMetronome", SettingsMetronome }, { "SettingsMidiThru", SettingsMidiThru },
        { "SettingsMidiOut", SettingsMidiOut }, { "SettingsMidiIn", SettingsMidiIn },
        { "SettingsRecordFilter", SettingsRecordFilter }, { "SettingsChannelTable", SettingsChannelTable },
    };
    LPCSTR psz = pRow->pszName;
    for (const auto& s : s_aSettings)
        if (strcmp(psz, s.pszName) == 0)
            return SettingsRow(s.pfn, n, pp, pScope);
    if (strcmp(psz, "forEachEvent") == 0)
        return QelFnForEachEvent(n, pp, pScope);
    if (strcmp(psz, "DLL") == 0)
        return FnDll(n, pp, pScope);
    // A track number outside 0 to 255 raises an error before the view is asked.
    if (strcmp(psz, "SetCurrentTrack") == 0)
        return IntValue(SetCurrentTrackIfOpen(QelEvalInt(pp[1], pScope, 0, 255)));
    if (strcmp(psz, "GetCurrentTrack") == 0)
        return IntValue(GetTrackViewCurrentTrack());
    if (strcmp(psz, "ClearFileChanged") == 0) {
        // another program may not make unsaved work look saved
        if (!bOutside && g_nChanges) {
            // The title is refreshed only when the count really changes from nonzero to 0.
            g_nChanges = 0;
            UpdateMainTitle();
        }
        return g_qvNil;
    }
    // the event filter and Search
    static const struct { LPCSTR pszName; QelValue (*pfn)(int, QelItem**, QelContext*); } s_aRows[] = {
        { "ResetFilter", QelResetFilter }, { "SetFilterKind", QelSetFilterKind },
        { "SetFilterRange", QelSetFilterRange }, { "GotoSearch", SearchCmd }, { "GotoSearchNext", SearchNextCmd },
    };
    for (const auto& r : s_aRows)
        if (strcmp(psz, r.pszName) == 0)
            return r.pfn(n, pp, pScope);
    // the edit commands and Track Clone, by their rows' menu ids
    if (strcmp(psz, "TrackClone") == 0)
        return TrackCloneCmd(n, pp, pScope);
    QelValue v;
    // Comes last because it goes by menu id, not by name. v is read only when the call reports
    // that it ran a command.
    if (RunEditCmdFromScript(pRow->idCmd, n, pp, pScope, &v))
        return v;
    NotAvailable(pRow);
}
