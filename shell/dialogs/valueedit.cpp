// The one-value prompt dialog and the in-place cell editor.
#include "shell/dialogs/values.h"
#include <string.h>
#include <vector>
#include "resource.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/dlghooks.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"
#include "shell/dialogs/msgbox.h"

// Asks the user for one typed value, either in a small modal dialog or in an EDIT control laid
// over a cell. The dialog path builds its template in memory, seeds one field from the caller's
// value and copies a number back if the dialog succeeds. The in-place path subclasses the EDIT and
// runs its own message loop: the window procedure handles keys and records in s_ipe how the edit
// ended, and the loop then parses and stores the text. As s_ipe is a single static record, a
// second in-place edit is refused while one is running.
enum { IDC_PROMPT_TEXT = 256, IDC_PROMPT_EDIT = 257, IDT_IPE_MIDIKEY = 1, IPE_TEXTMAX = 128 };

// ---------------------------------------------------------------------------
// A dialog template in memory

class CTemplateWriter {
public:
    void Word(WORD w) { m_aw.push_back(w); }
    void Dword(DWORD dw) { Word(LOWORD(dw)); Word(HIWORD(dw)); }
    // Template strings are UTF-16 with a zero word at the end. Passing -1 makes n count the
    // terminator, so "OK" appends three words; a failed conversion still appends an empty string.
    void Text(LPCSTR psz)
    {
        int n = MultiByteToWideChar(CP_ACP, 0, psz, -1, NULL, 0);
        std::vector<WCHAR> aw(n > 0 ? n : 1, 0);
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, psz, -1, aw.data(), n);
        for (WCHAR w : aw) Word(w);
    }
    // Dialog items must start on a DWORD boundary; the buffer counts words, so an odd size needs
    // one word of padding.
    void Align() { if (m_aw.size() & 1) Word(0); }
    void Item(DWORD dwStyle, int x, int y, int cx, int cy, WORD id, WORD wClass, LPCSTR pszText)
    {
        Align();
        Dword(dwStyle | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(x); Word(y); Word(cx); Word(cy);
        Word(id);
        Word(0xFFFF); Word(wClass);
        Text(pszText);
        Word(0);                    // no creation data
    }
    HGLOBAL Global() const
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, m_aw.size() * sizeof(WORD));
        if (void* p = h ? GlobalLock(h) : NULL) {
            memcpy(p, m_aw.data(), m_aw.size() * sizeof(WORD));
            GlobalUnlock(h);
        }
        return h;
    }
private:
    std::vector<WORD> m_aw;
};

// The result may point into pszBuf or be psz itself, so both must outlive its use. An id that
// fails to load gives an empty text.
static LPCSTR TextOrId(LPCSTR psz, char* pszBuf, int cch)
{
    if (!psz) return "";
    if (IS_INTRESOURCE(psz)) {
        if (!LoadString(GetModuleHandle(NULL), LOWORD((UINT_PTR)psz), pszBuf, cch)) pszBuf[0] = 0;
        return pszBuf;
    }
    return psz;
}

// the edit's width in characters, 0 when the type has no prompt
static int PromptEditChars(int nType, int nPromptLen, int b)
{
    switch (nType) {
    case VT_TEXT: {
        // Prompt and edit share 60 characters: with b = 40, a 30-character prompt leaves 30 and a
        // 10-character one gives 40. An overlong prompt gives 0, which is still a valid width.
        int n = 60 - nPromptLen;
        if (n > b) n = b;
        return n < 0 ? 0 : n;
    }
    case VT_INT: case VT_COARSE: case VT_HUNDREDTHS: return 6;
    case VT_PITCH: case VT_INTERVAL: return 4;
    case VT_WORD: case VT_FIXED26: return 5;
    case VT_LONG: case VT_MBT: case VT_SMPTE: case VT_DURATION: case VT_OFFSET: return 12;
    }
    // Other types, VT_HEX and VT_MULTILINE among them, have no prompt; PromptValue returns FALSE
    // on -1 before it opens anything.
    return -1;
}

BOOL PromptValue(HWND hwndOwner, LPCSTR pszTitle, LPCSTR pszPrompt, void* pValue, int nType,
                 int a, int b, UINT nHelpContext)
{
    if (nType == VT_TIME) nType = GetTimeFormat() ? VT_SMPTE : VT_MBT;
    char szTitle[256], szPrompt[256], szBtn[3][32], szFont[64];
    pszTitle = TextOrId(pszTitle, szTitle, sizeof szTitle);
    pszPrompt = TextOrId(pszPrompt, szPrompt, sizeof szPrompt);
    int n = PromptEditChars(nType, lstrlen(pszPrompt), b);
    if (n < 0) return FALSE;
    n += 2;
    if (!hwndOwner && g_hwndFrame) hwndOwner = GetLastActivePopup(g_hwndFrame);

    HDC hdc = GetDC(hwndOwner);
    SIZE size = {0, 0};
    GetTextExtentPoint32(hdc, pszPrompt, lstrlen(pszPrompt), &size);
    ReleaseDC(hwndOwner, hdc);
    // Pixels become horizontal dialog units, four to the average character width: 80 pixels at a
    // base width of 8 give 40 + 8 = 48.
    int W = size.cx * 4 / LOWORD(GetDialogBaseUnits()) + 8;
    // The 72 units beyond prompt and edit hold the gaps and the button column. With n = 8 and W =
    // 48, cx is 152: the edit spans 56 to 88 and the buttons 106 to 146.
    int cx = (n + 18) * 4 + W;

    HINSTANCE hInst = GetModuleHandle(NULL);
    static const UINT s_aidButtons[] = { IDS_PROMPT_OK, IDS_PROMPT_CANCEL, IDS_PROMPT_HELP };
    for (int i = 0; i < 3; i++) LoadString(hInst, s_aidButtons[i], szBtn[i], sizeof szBtn[i]);
    LoadString(hInst, IDS_MB_FONT, szFont, sizeof szFont);

    CTemplateWriter t;
    // The header fields must follow in exactly this order. DS_SETFONT announces the point size and
    // face name after the title; without it they would be read as the first item.
    t.Dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    t.Dword(0);
    // The item count has to match the Item calls below.
    t.Word(5);
    t.Word(0); t.Word(0); t.Word(cx); t.Word(66);
    t.Word(0); t.Word(0);           // no menu, the dialog class
    t.Text(pszTitle);
    t.Word(8);
    t.Text(szFont);
    t.Item(SS_RIGHT, 6, 8, W, 8, IDC_PROMPT_TEXT, 0x0082, pszPrompt);
    t.Item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 8 + W, 6, n * 4, 12, IDC_PROMPT_EDIT, 0x0081, "");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, cx - 46, 6, 40, 14, IDOK, 0x0080, szBtn[0]);
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, cx - 46, 24, 40, 14, IDCANCEL, 0x0080, szBtn[1]);
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, cx - 46, 42, 40, 14, IDC_FIELD_HELP, 0x0080, szBtn[2]);
    HGLOBAL hTemplate = t.Global();
    if (!hTemplate) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }

    DlgField field = { IDC_PROMPT_EDIT, (WORD)nType, 0, (short)a, (short)b };
    // For a text, lValue carries the address of the caller's buffer. A 16-bit number is
    // zero-extended, so -1 travels as 65535.
    if (IsTextValueType(nType)) field.lValue = (LONG_PTR)pValue;
    else field.lValue = IsWordValueType(nType) ? *(WORD*)pValue : (DWORD)*(LONG*)pValue;
    UINT nOldHelp = nHelpContext ? SetHelpContext(nHelpContext) : 0;
    BOOL bOk = DoFieldDialogIndirect(hwndOwner, hTemplate, &field, 1, NULL);
    if (nHelpContext) SetHelpContext(nOldHelp);
    GlobalFree(hTemplate);
    // Numbers are written back only on success, in the width of their type; a text is skipped
    // because its lValue is an address.
    if (bOk && !IsTextValueType(nType)) {
        if (IsWordValueType(nType)) *(WORD*)pValue = (WORD)field.lValue;
        else *(LONG*)pValue = (LONG)field.lValue;
    }
    return bOk;
}

BOOL PromptValueSimple(HWND hwndOwner, UINT idTitle, UINT idPrompt, void* pValue, int nType,
                       int a, int b, UINT nHelpContext)
{
    return PromptValue(hwndOwner, MAKEINTRESOURCE(idTitle), MAKEINTRESOURCE(idPrompt), pValue, nType,
                       a, b, nHelpContext);
}

// ---------------------------------------------------------------------------
// The in-place editor

static struct {
    int nType, a, b;
    // The key that ended the edit: 13 for Enter, 10 for Ctrl+Enter, 9, 27, 32, 45 or an arrow's
    // virtual key code; 0 on loss of focus.
    int nEndKey;
    BOOL bDone, bCommit, bByOwnKey;
    WNDPROC pfnOldProc;
    BOOL bBusy;
} s_ipe;

// The first ending wins: once bDone is set, a later loss of focus cannot turn a commit into a
// cancel.
static void IpeEnd(BOOL bCommit, int nKey)
{
    if (s_ipe.bDone) return;
    s_ipe.bDone = TRUE;
    s_ipe.bCommit = bCommit;
    s_ipe.bByOwnKey = TRUE;
    s_ipe.nEndKey = nKey;
}

// Shows the stepped value fully selected, so that the next typed character replaces it. A text
// that does not parse only beeps and stays. With VT_INT and limits 0 to 100, ] turns "95" into
// "100".
static void IpeStep(HWND hwnd, int ch)
{
    char sz[IPE_TEXTMAX + 1];
    GetWindowText(hwnd, sz, sizeof sz);
    ValueContext ctx = CurrentValueContext();
    LONG l;
    if (!ParseValueIn(ctx, sz, s_ipe.nType, &l, s_ipe.a, s_ipe.b)) {
        MessageBeep(0);
        return;
    }
    if (StepValueIn(ctx, ch, s_ipe.nType, s_ipe.a, s_ipe.b, &l) &&
        FormatValueIn(ctx, l, s_ipe.nType, sz, s_ipe.a, sizeof sz)) {
        SetWindowText(hwnd, sz);
        SendMessage(hwnd, EM_SETSEL, 0, -1);
    }
}

// TRUE means the key is used up. TranslateMessage has already queued the matching WM_CHAR by then,
// so IpeOnChar has to discard the characters of keys handled here.
static BOOL IpeOnKeyDown(HWND hwnd, UINT vk)
{
    BOOL bCtrl = GetKeyState(VK_CONTROL) < 0, bShift = GetKeyState(VK_SHIFT) < 0;
    DWORD dwStart = 0, dwEnd = 0;
    switch (vk) {
    case VK_RETURN:
        if (!bCtrl) { IpeEnd(TRUE, 13); return TRUE; }
        if (s_ipe.nType == VT_MULTILINE) CallWindowProc(s_ipe.pfnOldProc, hwnd, WM_CHAR, CH_PILCROW, 0);
        else IpeEnd(TRUE, 10);
        return TRUE;
    case VK_TAB: IpeEnd(TRUE, 9); return TRUE;
    case VK_ESCAPE: IpeEnd(FALSE, 27); return TRUE;
    case VK_UP: case VK_DOWN: IpeEnd(TRUE, (int)vk); return TRUE;
    case VK_LEFT: case VK_RIGHT:
        SendMessage(hwnd, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
        // An arrow leaves the cell only at the edge of the text. With "12" fully selected the
        // range is 0 to 2: Left goes to the EDIT, while Right ends the edit.
        if (vk == VK_LEFT && dwStart == 0 && dwEnd == 0) { IpeEnd(TRUE, (int)vk); return TRUE; }
        if (vk == VK_RIGHT && dwEnd >= (DWORD)GetWindowTextLength(hwnd)) { IpeEnd(TRUE, (int)vk); return TRUE; }
        return FALSE;
    case VK_ADD: case VK_SUBTRACT:
        if (s_ipe.nType != VT_MULTILINE && s_ipe.nType != VT_TEXT) IpeStep(hwnd, vk == VK_ADD ? '+' : '-');
        return s_ipe.nType != VT_MULTILINE && s_ipe.nType != VT_TEXT;
    case VK_OEM_MINUS: case VK_OEM_PLUS: {
        int ch = vk == VK_OEM_MINUS ? '-' : '+';
        // Only the unshifted minus and the shifted plus count as typed signs. They are inserted
        // from here because IpeOnChar drops + and - outside VT_MULTILINE.
        if ((ch == '-' ? bShift : !bShift) || s_ipe.nType == VT_MULTILINE) return FALSE;
        if (IsValueChar(ch, s_ipe.nType)) CallWindowProc(s_ipe.pfnOldProc, hwnd, WM_CHAR, ch, 0);
        return TRUE;
    }
    }
    return FALSE;
}

static BOOL IpeOnChar(HWND hwnd, int ch)
{
    switch (ch) {
    case '\r': case '\t': case '\n': case 27: return TRUE;     // taken as keys
    case VK_BACK: return FALSE;
    }
    if (s_ipe.nType == VT_MULTILINE) {
        if (ch == '-') {
            CallWindowProc(s_ipe.pfnOldProc, hwnd, WM_CHAR, ch, 0);
            IpeEnd(TRUE, 45);
            return TRUE;
        }
        if (ch == ' ') { IpeEnd(TRUE, 32); return TRUE; }
        return FALSE;
    }
    // Letting a sign through would insert it a second time after IpeOnKeyDown typed it, or add it
    // to a value just stepped.
    if (ch == '+' || ch == '-') return TRUE;
    if (!IsTextValueType(s_ipe.nType) && strchr("[](){}", ch)) {
        IpeStep(hwnd, ch);
        return TRUE;
    }
    return !IsValueChar(ch, s_ipe.nType);
}

static LRESULT CALLBACK InPlaceEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | CallWindowProc(s_ipe.pfnOldProc, hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
        if (IpeOnKeyDown(hwnd, (UINT)wParam)) return 0;
        break;
    case WM_CHAR:
        if (IpeOnChar(hwnd, (int)wParam)) return 0;
        break;
    case WM_VSCROLL:
        if (int ch = SpinCodeToStepKey(LOWORD(wParam))) IpeStep(hwnd, ch);
        return 0;
    case WM_TIMER:
        if (wParam == IDT_IPE_MIDIKEY) {
            int nKey;
            char sz[VALUE_TEXTMAX];
            if (DlgGetLastMidiKeyPressed(&nKey) &&
                FormatValueIn(CurrentValueContext(), nKey & 0x7F, VT_PITCH, sz, s_ipe.a, sizeof sz)) {
                SetWindowText(hwnd, sz);
                SendMessage(hwnd, EM_SETSEL, 0, -1);
            }
            return 0;
        }
        break;
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
        // Losing the focus cancels without storing. A click on a parent window commits, because
        // IpeRun sees it in the queue before it is dispatched.
        IpeEnd(FALSE, 0);
        break;
    }
    return CallWindowProc(s_ipe.pfnOldProc, hwnd, msg, wParam, lParam);
}

// a message that ends the edit and is left queued for its window
static BOOL IpeEndsOnMessage(const MSG& msg, HWND hwndEdit)
{
    // Only messages for a window that contains the edit qualify, not those for the edit itself,
    // its siblings or the thread.
    if (!msg.hwnd || msg.hwnd == hwndEdit || !IsChild(msg.hwnd, hwndEdit)) return FALSE;
    UINT m = msg.message;
    if (m == WM_KEYDOWN || (m >= 0x103 && m <= 0x108)) {
        BYTE bKey = (BYTE)msg.wParam;
        return bKey != '+' && bKey != '-';
    }
    return (m >= 0xA1 && m <= 0xA9) || m == WM_LBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_RBUTTONDOWN ||
           m == WM_CLOSE || m == WM_DESTROY || m == WM_QUERYENDSESSION || m == WM_INITMENU;
}

static BOOL IpeStore(HWND hwndEdit, void* pValue)
{
    char sz[IPE_TEXTMAX + 1];
    GetWindowText(hwndEdit, sz, sizeof sz);
    if (IsTextValueType(s_ipe.nType)) {
        ParseTextValue(sz, s_ipe.nType, (LPSTR)pValue, s_ipe.b);
        return TRUE;
    }
    return ParseValue(sz, s_ipe.nType, pValue, s_ipe.a, s_ipe.b);
}

static BOOL IpeRun(HWND hwndEdit, void* pValue)
{
    for (;;) {
        s_ipe.bDone = FALSE;
        while (!s_ipe.bDone) {
            MSG msg;
            // Looking without removing keeps an ending message queued, so the click that closes
            // the edit still reaches its window.
            if (!PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE)) {
                WaitMessage();
                continue;
            }
            if (IpeEndsOnMessage(msg, hwndEdit)) {
                s_ipe.bDone = s_ipe.bCommit = TRUE;
                s_ipe.bByOwnKey = FALSE;
                break;
            }
            if (!GetMessage(&msg, NULL, 0, 0)) {
                // GetMessage has taken WM_QUIT; it is posted again so that the outer message loop
                // ends too.
                PostQuitMessage((int)msg.wParam);
                return FALSE;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!s_ipe.bCommit) return FALSE;
        if (IpeStore(hwndEdit, pValue)) return TRUE;
        MessageBeep(0);
        // Only an ending from within the edit allows another try. After a queued message the loop
        // would find that same message again, fail again and never finish.
        if (!s_ipe.bByOwnKey || GetFocus() != hwndEdit) return FALSE;
        SendMessage(hwndEdit, EM_SETSEL, 0, -1);
    }
}

BOOL InPlaceEdit(HWND hwndParent, HFONT hfont, int nLeft, int nTop, int nWidth, int nHeight,
                 int nType, void* pValue, int a, int b, DWORD dwExtraStyle, int chFirst, int* pnEndKey)
{
    // A nested call would overwrite the state of the running edit.
    if (s_ipe.bBusy) return FALSE;
    if (!hwndParent) hwndParent = g_hwndFrame;
    if (!hfont) hfont = g_hfontNormal;
    if (nType == VT_TIME) nType = GetTimeFormat() ? VT_SMPTE : VT_MBT;
    BOOL bText = IsTextValueType(nType);
    std::vector<char> text(bText && b > 0 ? b + 1 : VALUE_TEXTMAX, 0);
    if (!FormatValue(pValue, nType, text.data(), a, (int)text.size())) return FALSE;
    s_ipe.bBusy = TRUE;
    SendMessage(hwndParent, WM_CANCELMODE, 0, 0);
    s_ipe.nType = nType; s_ipe.a = a; s_ipe.b = b;
    s_ipe.nEndKey = 0;
    HWND hwndEdit = CreateWindowEx(0, "EDIT", text.data(), WS_CHILD | WS_CLIPSIBLINGS | dwExtraStyle,
                                   nLeft, nTop, nWidth, nHeight, hwndParent, NULL, GetModuleHandle(NULL), NULL);
    if (!hwndEdit) {
        s_ipe.bBusy = FALSE;
        return FALSE;
    }
    // Leaves room for the terminator: b = 16 allows 15 characters. With b = 1 the limit would be
    // 0, which an EDIT takes as its maximum.
    if (bText && b > 1) SendMessage(hwndEdit, EM_LIMITTEXT, b - 1, 0);
    s_ipe.pfnOldProc = (WNDPROC)SetWindowLongPtr(hwndEdit, GWLP_WNDPROC, (LONG_PTR)InPlaceEditProc);
    if (hfont) SendMessage(hwndEdit, WM_SETFONT, (WPARAM)hfont, FALSE);
    SendMessage(hwndEdit, EM_SETSEL, 0, -1);
    if (chFirst && IsValueChar(chFirst, nType)) {
        char sz[2] = { (char)chFirst, 0 };
        SetWindowText(hwndEdit, sz);
        SendMessage(hwndEdit, EM_SETSEL, 1, 1);
    }
    ShowWindow(hwndEdit, SW_SHOW);
    s_ipe.bDone = FALSE;
    SetFocus(hwndEdit);
    if (nType == VT_PITCH) {
        DlgGetLastMidiKeyPressed(NULL);
        SetTimer(hwndEdit, IDT_IPE_MIDIKEY, 200, NULL);
    }
    BOOL bStored = GetFocus() == hwndEdit ? IpeRun(hwndEdit, pValue) : FALSE;
    if (pnEndKey) *pnEndKey = s_ipe.nEndKey;
    KillTimer(hwndEdit, IDT_IPE_MIDIKEY);
    s_ipe.bDone = TRUE;             // the focus change below is not an ending
    if (GetFocus() == hwndEdit) SetFocus(hwndParent);
    DestroyWindow(hwndEdit);
    RECT rc = { nLeft, nTop, nLeft + nWidth, nTop + nHeight + 2 };
    InvalidateRect(hwndParent, &rc, TRUE);
    // Cleared last, because moving the focus and destroying the window send messages that could
    // lead back into InPlaceEdit.
    s_ipe.bBusy = FALSE;
    return bStored;
}
