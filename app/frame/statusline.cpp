/*
 * Writes the status line's text, turns the line into a cancel prompt during long operations, and
 * runs a child window that covers the frame's client area above the status band. Text passes from
 * MsgLine or SetEscapeText through MsgLineV, which also resets the blink state, so
 * SetEscapeTextSteady belongs after the text it steadies. A long operation calls BeginEscapeMode,
 * polls CheckEscape and finishes with EndEscapeMode, with g_bEscapeMode tying the three together.
 * RunFullWindowChild has a message loop of its own, which a second call with NULL ends through
 * g_bEndFullWindowChild.
 */
#include "app/frame/statusline.h"
#include <stdarg.h>
#include <stdio.h>
#include "resource.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "app/hooks.h"

BOOL g_bEscapeMode;
BOOL g_bEscapeSteady;
int g_nEscapeBlink = 1;
BOOL g_bFullWindowChild;
BOOL g_bEndFullWindowChild;

static void SetMsgLineAlign(int nAlign)
{
    LONG lStyle = GetWindowLong(g_hwndMsgLine, GWL_STYLE);
    SetWindowLong(g_hwndMsgLine, GWL_STYLE, (lStyle & ~MSGLINE_ALIGNMASK) | nAlign);
}

void FormatMsgLineV(LPSTR pszBuf, int cch, LPCSTR pszFormat, va_list args)
{
    // a bounded format: what does not fit is cut instead of ending the program
    int n = vsnprintf(pszBuf, (size_t)cch, pszFormat, args);
    if (n < 0)
        pszBuf[0] = '\0';
    // cch must be at least 1, since the last byte is written whatever the format gave; a text of
    // 300 characters in a 256-byte buffer keeps its first 255.
    pszBuf[cch - 1] = '\0';
}

static void MsgLineV(LPCSTR pszFormat, va_list args)
{
    if (!g_hwndMsgLine)
        return;
    // New text starts in the visible phase and unsteady, even if the one before was held steady or
    // stood at phase 0.
    g_bEscapeSteady = FALSE;
    g_nEscapeBlink = 1;
    char szText[MSGLINE_CCH];
    if (pszFormat && pszFormat[0]) {
        FormatMsgLineV(szText, sizeof szText, pszFormat, args);
        SetMsgLineAlign(g_bEscapeMode ? MSGLINE_CENTRE : MSGLINE_LEFT);
        SetWindowText(g_hwndMsgLine, szText);
        // Painted at once, because a long operation may not get back to a message loop soon.
        UpdateWindow(g_hwndMsgLine);
    } else {
        LoadString(GetModuleHandle(NULL), IDS_MSGLINE_DEFAULT, szText, sizeof szText);
        SetMsgLineAlign(MSGLINE_RIGHT);
        SetWindowText(g_hwndMsgLine, szText);
    }
}

void MsgLine(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    MsgLineV(pszFormat, args);
    va_end(args);
}

void SetEscapeText(LPCSTR pszText)
{
    if (!g_bEscapeMode)
        return;
    char szFormat[64];
    LoadString(GetModuleHandle(NULL), IDS_MSGLINE_ESCAPE, szFormat, sizeof szFormat);
    MsgLine(szFormat, pszText ? pszText : "");
}

void SetEscapeTextSteady()
{
    g_bEscapeSteady = TRUE;
}

BOOL IsEscapeMode()
{
    return g_bEscapeMode;
}

void BeginEscapeMode()
{
    if (g_bEscapeMode)
        return;
    g_bEscapeMode = TRUE;
    // The focus must be on the status line, since CheckEscape accepts a key only when it was sent
    // to that window.
    SetFocus(g_hwndMsgLine);
    if (g_hwndMDIClient) EnableWindow(g_hwndMDIClient, FALSE);
    if (g_hwndControlBar) EnableWindow(g_hwndControlBar, FALSE);
    if (g_hwndMsgLine) SendMessage(g_hwndMsgLine, WM_SETFONT, (WPARAM)g_hfontBold, FALSE);
    SetEscapeText("");
}

void EndEscapeMode()
{
    if (!g_bEscapeMode)
        return;
    g_bEscapeMode = FALSE;
    if (g_hwndMDIClient) EnableWindow(g_hwndMDIClient, TRUE);
    if (g_hwndControlBar) EnableWindow(g_hwndControlBar, TRUE);
    SetFocus(g_hwndFrame);
    if (g_hwndMsgLine) SendMessage(g_hwndMsgLine, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    MsgLine(NULL);
}

// Works through the queue while the operation runs, so other windows keep painting and timers keep
// running. It stops at the first Escape, Return or Space for the status line, which is swallowed;
// the messages behind it stay queued.
BOOL CheckEscape()
{
    if (!g_bEscapeMode)
        return FALSE;
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_KEYDOWN && msg.hwnd == g_hwndMsgLine
            && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN || msg.wParam == VK_SPACE))
            return TRUE;
        if (msg.message == WM_QUIT) {
            // not ours: leave it for the main loop
            PostQuitMessage((int)msg.wParam);
            return FALSE;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return FALSE;
}

int NextEscapeBlink(int nPhase, BOOL bSteady, BOOL* pbRedraw)
{
    if (bSteady) {
        *pbRedraw = nPhase != 1;
        return 1;
    }
    // Phases run 1, 2, 3, 4, 0: the text shows for four ticks and vanishes for one. Only the steps
    // from 4 to 0 and from 0 to 1 change the picture, so only they ask for a repaint.
    int nNext = (nPhase + 1) % 5;
    *pbRedraw = nNext == 1 || nNext == 0;
    return nNext;
}

static void ShowFrameParts(BOOL bShow)
{
    if (g_hwndMDIClient) ShowWindow(g_hwndMDIClient, bShow ? SW_SHOW : SW_HIDE);
    if (g_hwndControlBar) ShowWindow(g_hwndControlBar, bShow ? SW_SHOWNA : SW_HIDE);
}

static void EnableFrameParts(BOOL bEnable)
{
    if (g_hwndMDIClient) EnableWindow(g_hwndMDIClient, bEnable);
    if (g_hwndControlBar) EnableWindow(g_hwndControlBar, bEnable);
}

void RunFullWindowChild(LPCSTR pszClass)
{
    if (!pszClass) {
        g_bEndFullWindowChild = TRUE;
        return;
    }
    // cleared before the child exists: its creation may already ask to end
    g_bEndFullWindowChild = FALSE;
    HMENU hMenu = GetMenu(g_hwndFrame);
    SendMessage(g_hwndFrame, WM_SETREDRAW, FALSE, 0);
    SetMenu(g_hwndFrame, NULL);
    SendMessage(g_hwndFrame, WM_SETREDRAW, TRUE, 0);
    RECT rc;
    GetClientRect(g_hwndFrame, &rc);
    // The client area is measured after the menu is gone, so the child gets the menu's room as
    // well; the status band stays uncovered.
    HWND hwndChild = CreateWindow(pszClass, "", WS_CHILD, 0, 0, rc.right, rc.bottom - g_cyStatusBand,
                                  g_hwndFrame, (HMENU)IDC_FULLWINDOWCHILD, GetModuleHandle(NULL), NULL);
    if (!hwndChild) {
        SetMenu(g_hwndFrame, hMenu);
        return;
    }
    g_bFullWindowChild = TRUE;
    ShowFrameParts(FALSE);
    ShowWindow(hwndChild, SW_SHOW);
    UpdateWindow(hwndChild);
    SetFocus(hwndChild);
    EnableFrameParts(FALSE);

    MSG msg;
    // a child destroyed some other way ends the loop too
    while (!g_bEndFullWindowChild && IsWindow(hwndChild)) {
        BOOL bGot = GetMessage(&msg, NULL, 0, 0);
        if (bGot <= 0) {
            // the program is ending: hand the quit on to the main loop
            if (bGot == 0) PostQuitMessage((int)msg.wParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    EnableFrameParts(TRUE);
    g_bFullWindowChild = FALSE;
    SetMenu(g_hwndFrame, hMenu);
    SetFocus(g_hwndFrame);
    if (IsWindow(hwndChild)) DestroyWindow(hwndChild);
    ShowFrameParts(TRUE);
}
