/*
 * Builds and runs modal message boxes from dialog templates made in memory, with the program's
 * question and error calls layered on top. AppMessageBox measures the text, lays the box out in
 * pixels, writes the template twice (first to count bytes, then to fill the buffer) and runs
 * MsgBoxDlgProc on it. A box's state lives on AppMessageBox's stack; s_pBox hands it to the new
 * window, which keeps it as a window property for the dialog procedure and the icon. Wrappers
 * given a help context set it before the box opens and put the old one back after it closes.
 */
#include "shell/dialogs/msgbox.h"
#include <string.h>
#include "orvutil.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"
#include "shell/viewbase/viewproto.h"
#include "resource.h"

// ---------------------------------------------------------------------------
// Layout

void LayoutMsgBox(int cxMeasured, int cyMeasured, int cxChar, int cyLine, int cxIcon, int cyIcon,
                  int nButtons, MsgBoxLayout* p)
{
    // The slack of three characters and one line covers a dialog font that wraps differently from
    // the measured one. With text 200 x 16, cxChar 8, cyLine 16, one button and no icon: text 224
    // x 32, client height 68 raised to 70, client width 260, button at x 90, box height 108.
    p->cxText = cxMeasured + 3 * cxChar;
    p->cyText = cyMeasured + cyLine;
    p->cyClient = p->cyText + 2 * MSGBOX_MARGIN;
    if (p->cyClient < MSGBOX_MINHEIGHT) p->cyClient = MSGBOX_MINHEIGHT;
    p->cxClient = p->cxText + 2 * MSGBOX_MARGIN;
    p->xText = MSGBOX_MARGIN;
    p->xIcon = p->yIcon = 0;
    if (cxIcon > 0) {
        p->xText = MSGBOX_MARGIN + cxIcon + MSGBOX_MARGIN;
        // xText already includes the icon and both margins around it, so adding it leaves room
        // right of the text: with a 32-pixel icon xText is 68, and 224 of text gives a width of
        // 260 + 68 = 328.
        p->cxClient += p->xText;
        p->xIcon = MSGBOX_MARGIN;
        p->yIcon = (p->cyClient - cyIcon) / 2;
    }
    p->yText = (p->cyClient - p->cyText) / 2;
    // The last button needs no gap after it, hence the subtraction: four buttons take 4 * 88 - 8 =
    // 344 pixels.
    p->cxRow = nButtons > 0 ? nButtons * MSGBOX_BUTTONSTEP - (MSGBOX_BUTTONSTEP - MSGBOX_CXBUTTON) : 0;
    // Widens the box when the buttons need more room than the text. With a row of 344, width 260
    // and xText 18, the width becomes 378 and the row starts at x 17.
    if (p->cxRow > p->cxClient - p->xText) p->cxClient = p->cxRow + p->xText + 16;
    p->xFirstButton = (p->cxClient - p->cxRow) / 2;
    p->cxBox = p->cxClient;
    p->cyBox = p->cyClient + MSGBOX_BUTTONBAND;
}

SIZE MeasureMsgBoxText(LPCSTR pszText)
{
    SIZE size = { 0, 0 };
    HDC hdc = CreateDC("DISPLAY", NULL, NULL, NULL);
    if (!hdc) return size;
    HGDIOBJ hOld = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    // Only the width limits the wrapping; DT_CALCRECT draws nothing and writes the needed right
    // and bottom back into rc. Without a display DC the size stays 0 x 0 and the layout falls back
    // on its minimums.
    RECT rc = { 0, 0, MSGBOX_WRAP, 0 };
    DrawText(hdc, pszText, -1, &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    size.cx = rc.right - rc.left;
    size.cy = rc.bottom - rc.top;
    return size;
}

// ---------------------------------------------------------------------------
// The in-memory template

// Writes a dialog template; with no buffer it only counts the bytes.
class CDlgTemplateWriter {
public:
    explicit CDlgTemplateWriter(BYTE* pBuf) : m_pBuf(pBuf), m_cb(0) {}
    size_t Size() const { return m_cb; }
    void Word(WORD w) { Bytes(&w, sizeof w); }
    void Dword(DWORD dw) { Bytes(&dw, sizeof dw); }
    // Everything written is a multiple of two bytes, so this adds at most one word. The offset
    // counts from the template's start, which must itself be DWORD-aligned.
    void AlignDword() { while (m_cb % 4) Word(0); }
    void Text(LPCSTR psz)
    {
        // A length of -1 makes the count include the terminator: "OK" gives 3 characters, 6 bytes.
        // The counting pass advances by the same amount without a buffer, and a failed conversion
        // becomes an empty string.
        int cch = MultiByteToWideChar(CP_ACP, 0, psz, -1, NULL, 0);
        if (cch <= 0) { Word(0); return; }
        if (m_pBuf) MultiByteToWideChar(CP_ACP, 0, psz, -1, (LPWSTR)(m_pBuf + m_cb), cch);
        m_cb += (size_t)cch * sizeof(WCHAR);
    }
    // The field order is fixed by the dialog template format, and an item must start on a DWORD
    // boundary. 0xFFFF says that the next word is a predefined class atom, not a class name.
    void Item(DWORD dwStyle, int x, int y, int cx, int cy, WORD id, WORD wClassAtom, LPCSTR pszText)
    {
        AlignDword();
        Dword(dwStyle);
        Dword(0);       // extended style
        Word((WORD)x); Word((WORD)y); Word((WORD)cx); Word((WORD)cy);
        Word(id);
        Word(0xFFFF); Word(wClassAtom);
        Text(pszText);
        Word(0);        // no creation data
    }
private:
    void Bytes(const void* p, size_t cb)
    {
        if (m_pBuf) memcpy(m_pBuf + m_cb, p, cb);
        m_cb += cb;
    }
    BYTE* m_pBuf;
    size_t m_cb;
};

static const WORD s_wButtonAtom = 0x0080;
static const WORD s_wStaticAtom = 0x0082;

// The id is both the control's id and the result of the box; ids is the string-table entry of the
// label.
struct MsgBoxButton { WORD id; UINT ids; };
static const MsgBoxButton s_btnOk = { IDOK, IDS_MB_OK }, s_btnCancel = { IDCANCEL, IDS_MB_CANCEL },
    s_btnAbort = { IDABORT, IDS_MB_ABORT }, s_btnRetry = { IDRETRY, IDS_MB_RETRY },
    s_btnIgnore = { IDIGNORE, IDS_MB_IGNORE }, s_btnYes = { IDYES, IDS_MB_YES },
    s_btnNo = { IDNO, IDS_MB_NO }, s_btnHelp = { IDC_MSGBOX_HELP, IDS_MB_HELP };

// the buttons of the type's button set, then Help; answers their number
static int CollectButtons(UINT uType, UINT uOptions, MsgBoxButton* aBtn)
{
    // aBtn needs room for four: the largest sets have three buttons, and Help may follow. Callers
    // rely on the order, since a button's index decides its place and whether it is the default.
    int n = 0;
    switch (uType & MB_TYPEMASK) {
    case MB_OK: aBtn[n++] = s_btnOk; break;
    case MB_OKCANCEL: aBtn[n++] = s_btnOk; aBtn[n++] = s_btnCancel; break;
    case MB_ABORTRETRYIGNORE: aBtn[n++] = s_btnAbort; aBtn[n++] = s_btnRetry; aBtn[n++] = s_btnIgnore; break;
    case MB_YESNOCANCEL: aBtn[n++] = s_btnYes; aBtn[n++] = s_btnNo; aBtn[n++] = s_btnCancel; break;
    case MB_YESNO: aBtn[n++] = s_btnYes; aBtn[n++] = s_btnNo; break;
    case MB_RETRYCANCEL: aBtn[n++] = s_btnRetry; aBtn[n++] = s_btnCancel; break;
    }
    if (uOptions & MBO_HELP) aBtn[n++] = s_btnHelp;
    return n;
}

static int DefaultButtonIndex(UINT uType, UINT uOptions)
{
    // The index counts Help as well: Yes, No, Cancel and Help with MBO_DEFBUTTON4 makes Help the
    // default. An index past the last button leaves the box with no default push button.
    if (uOptions & MBO_DEFBUTTON4) return 3;
    switch (uType & MB_DEFMASK) {
    case MB_DEFBUTTON2: return 1;
    case MB_DEFBUTTON3: return 2;
    }
    return 0;
}

static HICON IconOfType(UINT uType)
{
    switch (uType & MB_ICONMASK) {
    case MB_ICONHAND: return LoadIcon(NULL, IDI_HAND);
    case MB_ICONQUESTION: return LoadIcon(NULL, IDI_QUESTION);
    case MB_ICONEXCLAMATION: return LoadIcon(NULL, IDI_EXCLAMATION);
    case MB_ICONASTERISK: return LoadIcon(NULL, IDI_ASTERISK);
    }
    // NULL means no icon: the layout then reserves no room and the template leaves the icon item
    // out.
    return NULL;
}

// Runs once to count and once to write, so it must produce the same bytes both times for the same
// arguments.
static void WriteMsgBoxTemplate(CDlgTemplateWriter& w, LPCSTR pszText, LPCSTR pszCaption, UINT uType,
                                UINT uOptions, HICON hIcon, const MsgBoxLayout& lay, LPCSTR pszFace)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    MsgBoxButton aBtn[4];
    int nButtons = CollectButtons(uType, uOptions, aBtn);
    // The layout is in pixels but a template holds dialog units, a quarter of the base width and
    // an eighth of the base height. With a base of 8 x 16, an 80 x 28 button becomes 40 x 14
    // units; fractions are cut off.
    LONG lUnits = GetDialogBaseUnits();
    int nUnitX = LOWORD(lUnits) ? LOWORD(lUnits) : 1, nUnitY = HIWORD(lUnits) ? HIWORD(lUnits) : 1;
    auto dx = [nUnitX](int n) { return n * 4 / nUnitX; };
    auto dy = [nUnitY](int n) { return n * 8 / nUnitY; };

    // DS_SETFONT obliges the template to carry the point size and face name directly after the
    // caption, as written below.
    DWORD dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    if (uType & MB_SYSTEMMODAL) dwStyle |= DS_SYSMODAL;
    w.Dword(dwStyle);
    w.Dword(0);
    // This count must equal the number of Item calls that follow: the icon if there is one, the
    // text, and the buttons.
    w.Word((WORD)((hIcon ? 1 : 0) + 1 + nButtons));
    w.Word(0); w.Word(0); w.Word((WORD)dx(lay.cxBox)); w.Word((WORD)dy(lay.cyBox));
    w.Word(0);      // no menu
    w.Word(0);      // default class
    w.Text(pszCaption);
    w.Word((WORD)g_nBaseFontSize);
    w.Text(pszFace);

    if (hIcon)
        w.Item(WS_CHILD | WS_VISIBLE | SS_ICON, dx(lay.xIcon), dy(lay.yIcon),
               dx(GetSystemMetrics(SM_CXICON)), dy(GetSystemMetrics(SM_CYICON)),
               IDC_MSGBOX_ICON, s_wStaticAtom, "");
    // SS_NOPREFIX: the text was measured without prefixes, and a '&' in a name must show
    w.Item(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, dx(lay.xText), dy(lay.yText),
           dx(lay.cxText), dy(lay.cyText), (WORD)-1, s_wStaticAtom, pszText);

    int iDefault = DefaultButtonIndex(uType, uOptions);
    for (int i = 0; i < nButtons; i++) {
        char szLabel[64];
        LoadString(hInst, aBtn[i].ids, szLabel, sizeof szLabel);
        DWORD dwBtn = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == iDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Buttons stand 88 pixels apart from the row's start, so the third begins 176 pixels after
        // the first, all with their top at cyClient.
        w.Item(dwBtn, dx(lay.xFirstButton + i * MSGBOX_BUTTONSTEP), dy(lay.cyClient),
               dx(MSGBOX_CXBUTTON), dy(MSGBOX_CYBUTTON), aBtn[i].id, s_wButtonAtom, szLabel);
    }
}

// ---------------------------------------------------------------------------
// The box's dialog procedure

struct MsgBoxState {
    DLGPROC pfnHook;
    HICON hIcon;
    BOOL bInDefault;
    WNDPROC pfnIconProc;
    MsgBoxState* pOuter;    // the box this one was opened from, if any
};
// Set before the dialog is created and left set until it returns; pOuter then restores the
// enclosing box's state, so boxes can nest.
static MsgBoxState* s_pBox;    // the box being opened, until its window holds it
static const char s_szStateProp[] = "MolvMsgBox";

// a property, not DWLP_USER, which stays the hook's
static MsgBoxState* MsgBoxStateOf(HWND hwnd)
{
    // The first message binds the window to the pending state. Waiting for WM_INITDIALOG would be
    // too late, because messages such as WM_SETFONT reach the procedure earlier and the hook
    // should see them.
    MsgBoxState* p = (MsgBoxState*)GetProp(hwnd, s_szStateProp);
    if (!p && s_pBox) {
        p = s_pBox;
        SetProp(hwnd, s_szStateProp, (HANDLE)p);
    }
    return p;
}

static LRESULT CALLBACK MsgBoxIconProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state belongs to the dialog, so the icon control looks it up on its parent. It is still
    // there when the control dies, since a parent gets WM_NCDESTROY after its children are gone.
    MsgBoxState* p = (MsgBoxState*)GetProp(GetParent(hwnd), s_szStateProp);
    if (msg == WM_PAINT) {
        // The static control was created without an image, so the icon is drawn here. BeginPaint
        // and EndPaint must run even without an icon, or the area would stay invalid and WM_PAINT
        // would keep coming.
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        if (p && p->hIcon) DrawIcon(hdc, 0, 0, p->hIcon);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_NCDESTROY && p && p->pfnIconProc) {
        // The old procedure is put back before the final message goes to it, so the window ends
        // its life without this subclass.
        WNDPROC pfn = p->pfnIconProc;
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, (LONG_PTR)pfn);
        return CallWindowProc(pfn, hwnd, msg, wParam, lParam);
    }
    return p && p->pfnIconProc ? CallWindowProc(p->pfnIconProc, hwnd, msg, wParam, lParam)
                               : DefWindowProc(hwnd, msg, wParam, lParam);
}

static BOOL CALLBACK SetChildFont(HWND hwndChild, LPARAM lParam)
{
    SendMessage(hwndChild, WM_SETFONT, (WPARAM)lParam, FALSE);
    return TRUE;
}

static BOOL CALLBACK FocusDefaultButton(HWND hwndChild, LPARAM)
{
    char szClass[16];
    GetClassName(hwndChild, szClass, sizeof szClass);
    // The low four style bits hold the button type. TRUE continues the enumeration; FALSE below
    // stops it once the default button has the focus.
    if (lstrcmpi(szClass, "Button") || (GetWindowLong(hwndChild, GWL_STYLE) & 0x0F) != BS_DEFPUSHBUTTON)
        return TRUE;
    SetFocus(hwndChild);
    return FALSE;
}

static void MsgBoxOnInitDialog(HWND hwnd, MsgBoxState* p)
{
    HWND hwndIcon = GetDlgItem(hwnd, IDC_MSGBOX_ICON);
    if (p->hIcon && hwndIcon)
        p->pfnIconProc = (WNDPROC)SetWindowLongPtr(hwndIcon, GWLP_WNDPROC, (LONG_PTR)MsgBoxIconProc);
    CENTERWINDOW(hwnd, FALSE);
    EnumChildWindows(hwnd, FocusDefaultButton, 0);
    // Replaces the template's font in the children with the shared one, which the box does not own
    // and must not delete.
    if (g_hfontNormal) EnumChildWindows(hwnd, SetChildFont, (LPARAM)g_hfontNormal);
}

static void MsgBoxOnCommand(HWND hwnd, int id)
{
    if (id == IDC_MSGBOX_HELP) {
        // the box stays open: help shows beside it
        if (g_hwndFrame) PostMessage(g_hwndFrame, WMU_CONTEXTHELP, GetHelpContext(), 0);
        return;
    }
    // Any other command id becomes the result, so Escape, which the dialog manager turns into
    // IDCANCEL, ends the box with IDCANCEL whichever buttons it shows.
    EndDialog(hwnd, id);
}

static BOOL IsDirectAnswer(UINT msg)
{
    // For these messages Windows takes the dialog procedure's return value itself as the answer;
    // for others it reads DWLP_MSGRESULT when the procedure returns TRUE.
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
           msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

static INT_PTR AnswerMsgBox(HWND hwnd, UINT msg, LRESULT lResult)
{
    if (IsDirectAnswer(msg)) return (INT_PTR)lResult;
    SetWindowLongPtr(hwnd, DWLP_MSGRESULT, lResult);
    return TRUE;
}

static INT_PTR CALLBACK MsgBoxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MsgBoxState* p = MsgBoxStateOf(hwnd);
    if (!p || p->bInDefault) return FALSE;     // the nested call from the default processing
    if (p->pfnHook) {
        INT_PTR nHook = p->pfnHook(hwnd, msg, wParam, lParam);
        // A non-zero hook answer ends the handling here. WM_INITDIALOG is the exception, so the
        // hook can prepare the box but cannot skip the icon, centering and focus set up below.
        if (nHook && msg != WM_INITDIALOG) return AnswerMsgBox(hwnd, msg, (LRESULT)nHook);
    }
    switch (msg) {
    case WM_INITDIALOG:
        MsgBoxOnInitDialog(hwnd, p);
        // FALSE keeps the dialog manager from moving the focus away from the default button chosen
        // above.
        return FALSE;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // The messages are numbered consecutively, so the difference is the control type:
        // WM_CTLCOLORSTATIC, 0x0138 - 0x0132, gives 6, CTLCOLOR_STATIC. The brush goes back
        // directly.
        return (INT_PTR)DefCtlColor(hwnd, (HDC)wParam, (HWND)lParam, (int)(msg - WM_CTLCOLORMSGBOX));
    case WM_COMMAND:
        MsgBoxOnCommand(hwnd, LOWORD(wParam));
        return AnswerMsgBox(hwnd, msg, 0);
    }
    // DefDlgProc calls this procedure again with the same message. The flag makes that inner call
    // answer FALSE, which lets the default processing go on instead of recursing.
    p->bInDefault = TRUE;
    LRESULT lResult = DefDlgProc(hwnd, msg, wParam, lParam);
    p->bInDefault = FALSE;
    if (msg == WM_NCDESTROY) {
        // The property points into AppMessageBox's stack frame, so it must go before that function
        // returns.
        RemoveProp(hwnd, s_szStateProp);
        return TRUE;
    }
    return AnswerMsgBox(hwnd, msg, lResult);
}

// ---------------------------------------------------------------------------
// The boxes

int AppMessageBox(HWND hwndOwner, LPCSTR pszText, LPCSTR pszCaption, UINT uType, UINT uOptions,
                  DLGPROC pfnHook)
{
    // Only this exact combination, with no options, goes to the system's own box; the hook plays
    // no part there, and the pointers pass on unchanged.
    if (uType == (MB_SYSTEMMODAL | MB_ICONHAND) && uOptions == 0)
        return MessageBox(hwndOwner, pszText, pszCaption, uType);
    HINSTANCE hInst = GetModuleHandle(NULL);
    if (!pszText) pszText = "";
    char szCaption[256], szFace[LF_FACESIZE];
    if (!pszCaption) {
        LoadString(hInst, IDS_MB_DEFAULT_CAPTION, szCaption, sizeof szCaption);
        pszCaption = szCaption;
    }
    LoadString(hInst, IDS_MB_FONT, szFace, sizeof szFace);

    MsgBoxState state = { pfnHook, IconOfType(uType), FALSE, NULL, s_pBox };
    MsgBoxButton aBtn[4];
    SIZE sizeText = MeasureMsgBoxText(pszText);
    MsgBoxLayout lay;
    LayoutMsgBox(sizeText.cx, sizeText.cy, g_cxChar, g_cyLine,
                 state.hIcon ? GetSystemMetrics(SM_CXICON) : 0, state.hIcon ? GetSystemMetrics(SM_CYICON) : 0,
                 CollectButtons(uType, uOptions, aBtn), &lay);

    // First pass: with no buffer the writer only adds up the size. The second pass must get the
    // same arguments, or the allocation would not match what is written.
    CDlgTemplateWriter counter(NULL);
    WriteMsgBoxTemplate(counter, pszText, pszCaption, uType, uOptions, state.hIcon, lay, szFace);
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, counter.Size());
    if (!hMem) return 0;
    BYTE* pTemplate = (BYTE*)GlobalLock(hMem);
    if (!pTemplate) {
        GlobalFree(hMem);
        return 0;
    }
    CDlgTemplateWriter writer(pTemplate);
    WriteMsgBoxTemplate(writer, pszText, pszCaption, uType, uOptions, state.hIcon, lay, szFace);

    // Must be set before the call, because messages arrive while the dialog is being created.
    s_pBox = &state;
    INT_PTR nResult = DialogBoxIndirectParam(hInst, (LPCDLGTEMPLATE)pTemplate, hwndOwner, MsgBoxDlgProc,
                                             (LPARAM)&state);
    s_pBox = state.pOuter;
    GlobalUnlock(hMem);
    GlobalFree(hMem);
    // Creation failure answers -1 or 0; both become 0, which no button uses as its id.
    return nResult > 0 ? (int)nResult : 0;
}

int MsgBoxEx(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext)
{
    UINT nOldContext = 0;
    if (nHelpContext) nOldContext = SetHelpContext(nHelpContext);
    // The icon is chosen only when the caller named none. The button set stays as given, and with
    // no set bits it is MB_OK.
    if (!(uFlags & MB_ICONMASK)) uFlags |= MB_ICONQUESTION;
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szText[256], szTitle[64];
    // A string id is loaded into the local buffer, which cuts it at 255 characters; text given by
    // pointer is used at full length.
    if (IS_INTRESOURCE(pszText)) {
        LoadString(hInst, (UINT)(UINT_PTR)pszText, szText, sizeof szText);
        pszText = szText;
    }
    LoadString(hInst, IDS_APP_TITLE, szTitle, sizeof szTitle);
    int nResult = AppMessageBox(hwndOwner, pszText, szTitle, uFlags, MBO_HELP, NULL);
    if (nHelpContext) SetHelpContext(nOldContext);
    return nResult;
}

int MsgBoxYesNo(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext)
{
    // The button sets are numbers, not separate bits, so uFlags must not carry one already:
    // MB_OKCANCEL (1) with MB_YESNO (4) makes 5, MB_RETRYCANCEL.
    return MsgBoxEx(hwndOwner, pszText, uFlags | MB_YESNO, nHelpContext);
}

int MsgBoxYesNoCancel(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext)
{
    return MsgBoxEx(hwndOwner, pszText, uFlags | MB_YESNOCANCEL, nHelpContext);
}

int MsgBoxOkCancel(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext)
{
    return MsgBoxEx(hwndOwner, pszText, uFlags | MB_OKCANCEL, nHelpContext);
}

int MsgBoxOk(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext)
{
    return MsgBoxEx(hwndOwner, pszText, uFlags, nHelpContext);
}

static HWND PopupOwner()
{
    // With a dialog open over the frame this gives that dialog, so the box disables and covers the
    // window in use; otherwise it gives the frame itself.
    return g_hwndFrame ? GetLastActivePopup(g_hwndFrame) : NULL;
}

void ShowMsgBox(LPCSTR pszCaption, LPCSTR pszText, BOOL bBeep, UINT nHelpContext)
{
    if (bBeep) MessageBeep(0);
    UINT nOldContext = 0;
    if (nHelpContext) nOldContext = SetHelpContext(nHelpContext);
    ShowAboutBox(1);
    // The owner is looked up after ShowAboutBox(1), so it is the popup last active at that moment.
    AppMessageBox(PopupOwner(), pszText, pszCaption, MB_ICONEXCLAMATION | MB_OK, nHelpContext ? MBO_HELP : 0, NULL);
    ShowAboutBox(2);
    if (nHelpContext) SetHelpContext(nOldContext);
}

void ErrorMsgHelp(LPCSTR pszText, UINT nHelpContext)
{
    char szCaption[64];
    LoadString(GetModuleHandle(NULL), IDS_ERROR_CAPTION, szCaption, sizeof szCaption);
    ShowMsgBox(szCaption, pszText, TRUE, nHelpContext);
}

void ErrorMsg(LPCSTR pszText)
{
    ErrorMsgHelp(pszText, 0);
}

void ErrorMsgIdHelp(UINT idText, UINT nHelpContext)
{
    char szText[256];
    LoadString(GetModuleHandle(NULL), idText, szText, sizeof szText);
    ErrorMsgHelp(szText, nHelpContext);
}

void ErrorMsgId(UINT idText)
{
    ErrorMsgIdHelp(idText, 0);
}

void UnexpectedSituation(LPCSTR pszText, LPCSTR pszSource, int nLine)
{
    char szText[256], szCaption[64];
    // The precision limits bound the result: 100 + 1 + 100 + 2 + at most 11 characters for the
    // number is 214, within the 256-byte buffer.
    wsprintf(szText, "%.100s\n%.100s: %d", pszText ? pszText : "", pszSource ? pszSource : "", nLine);
    LoadString(GetModuleHandle(NULL), IDS_UNEXPECTED_SITUATION, szCaption, sizeof szCaption);
    MessageBox(PopupOwner(), szText, szCaption, MB_ICONHAND | MB_OK);
}
