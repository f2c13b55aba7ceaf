// The program's message boxes and error reports. Texts given as LPCSTR may be
// string-table ids (MAKEINTRESOURCE) where the function says so.
#pragma once
#include <windows.h>

// AppMessageBox options
#define MBO_HELP        0x0001      // a last button "&Help" (id 300) that leaves the box open
#define MBO_DEFBUTTON4  0x0100      // the fourth button, counting Help, is the default

// A dialog template made in memory, so the box can carry a Help button and a hook.
// Answers the id of the button that ended it (IDOK ... IDNO), 0 when no memory.
// The hook (a dialog procedure) sees every message first; a non-zero answer to
// anything but WM_INITDIALOG is the box's answer.
int AppMessageBox(HWND hwndOwner, LPCSTR pszText, LPCSTR pszCaption, UINT uType, UINT uOptions,
                  DLGPROC pfnHook);

// A box with the product title, a Help button, and the question icon unless
// uFlags names another. pszText may be a string id. A non-zero help context is
// the current one for the length of the box.
int MsgBoxEx(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext);
int MsgBoxYesNo(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext);
int MsgBoxYesNoCancel(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext);
int MsgBoxOkCancel(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext);
int MsgBoxOk(HWND hwndOwner, LPCSTR pszText, UINT uFlags, UINT nHelpContext);

// An exclamation box with OK over the frame's last active popup; Help only with a context.
void ShowMsgBox(LPCSTR pszCaption, LPCSTR pszText, BOOL bBeep, UINT nHelpContext);
void ErrorMsg(LPCSTR pszText);
void ErrorMsgHelp(LPCSTR pszText, UINT nHelpContext);
void ErrorMsgId(UINT idText);
void ErrorMsgIdHelp(UINT idText, UINT nHelpContext);
// "text\nsource: line" in the system's own box, for faults that should not happen
void UnexpectedSituation(LPCSTR pszText, LPCSTR pszSource, int nLine);

// The box's geometry in pixels, from the measured text (already wrapped at
// 352 pixels), the font metrics, the icon (0 x 0 for none) and the button count.
struct MsgBoxLayout {
    int cxText, cyText;     // the text control
    int xText, yText;
    int xIcon, yIcon;
    int cxClient, cyClient; // above the buttons: the buttons' top is cyClient
    int cxRow;              // the button row
    int xFirstButton;
    int cxBox, cyBox;       // the whole box
};
enum { MSGBOX_WRAP = 352, MSGBOX_MARGIN = 18, MSGBOX_MINHEIGHT = 70,
       MSGBOX_CXBUTTON = 80, MSGBOX_CYBUTTON = 28, MSGBOX_BUTTONSTEP = 88, MSGBOX_BUTTONBAND = 38 };
void LayoutMsgBox(int cxMeasured, int cyMeasured, int cxChar, int cyLine, int cxIcon, int cyIcon,
                  int nButtons, MsgBoxLayout* pLayout);
// The text's size with the system font, word-wrapped at MSGBOX_WRAP, no prefixes.
SIZE MeasureMsgBoxText(LPCSTR pszText);
