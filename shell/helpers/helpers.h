// Small window and drawing helpers shared by the views and dialogs.
#pragma once
#include <windows.h>

// One row of a key table: a key and the control it presses; a key of 0 ends it.
struct DlgKeyButton {
    WORD wKey;
    WORD idCtl;
};

// Draws, or draws again to erase, an inverted 3-pixel frame.
void DrawXorFrame(HDC hdc, int nLeft, int nTop, int nWidth, int nHeight);

// Presses the first "BUTTON" child whose text has chKey as its '&' mnemonic
// (either case). TRUE when such a button exists; a disabled one only beeps.
BOOL DlgMnemonicToButton(HWND hwnd, UINT chKey);

// Presses the control listed for nKey. TRUE when the key is listed, even when
// the window or the control is disabled and nothing happens.
BOOL DlgKeyTableToButton(HWND hwnd, UINT nKey, const DlgKeyButton* pTable);

// A solid black rectangle that shows on screens and prints on any device;
// a zero width or height still fills one unit.
void FillPrintRect(HDC hdc, int nLeft, int nTop, int nRight, int nBottom);

int GetClientWidth(HWND hwnd);
int GetClientHeight(HWND hwnd);
RECT ClientRectOf(HWND hwnd);
RECT WindowRectOf(HWND hwnd);          // in screen coordinates
BOOL PointInRect(const RECT& rc, POINT pt);
void ClientToScreenXY(HWND hwnd, int* px, int* py);

// Paints hwnd through one off-screen picture and a single copy to the screen:
// under Wine a drawing call on a window's DC costs several times one on a
// memory DC. pfn draws into hdc, clipped to ps.rcPaint, in the window's client
// coordinates; without a picture (or inside another such paint) it draws on
// the window's DC itself.
typedef void (*PFNPAINTINTO)(HDC hdc, const PAINTSTRUCT& ps, void* pData);
void PaintThroughPicture(HWND hwnd, PFNPAINTINTO pfn, void* pData);

// Has a control drawn the plain way, without the visual style: a themed
// scroll bar takes several times longer to paint under Wine. Answers hwnd.
HWND SetPlainLook(HWND hwnd);
