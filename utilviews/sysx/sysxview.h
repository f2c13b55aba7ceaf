// The Sysx view: the song's 256 system-exclusive banks, edited as hexadecimal
// text, loaded from and saved to raw .syx files, sent, and received with
// dump-request macros. Single-instance; bank edits are not undoable, each
// counts a change.
#pragma once
#include <windows.h>
#include "tarvek.h"

BOOL RegisterSysxViewClass(HINSTANCE hInst);        // "SYSX.1"
BOOL OpenSysxView();
HWND GetSysxViewWnd();
BOOL CloseSysxView();
LRESULT CALLBACK SysxViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// the view's controls: the bank list and its ten buttons
enum {
    SYSX_LIST = 0, SYSX_SEND = 1, SYSX_SENDALL = 2, SYSX_RECEIVE = 3, SYSX_NAME = 4, SYSX_AUTO = 5,
    SYSX_PORT = 6, SYSX_EDITBYTES = 7, SYSX_DELETE = 8, SYSX_LOADBANK = 9, SYSX_SAVEBANK = 10
};

void SysxRefreshRows(int nRow);     // -1: every row
void SysxEnableButtons(int nRow);
BOOL SysxEditDialog(int nBank, HWND hwndView);

// Sending: FALSE when the bank is missing or empty, or it could not go out.
BOOL SendSysxBank(int nBank);
void SendAllSysxBanks();
// the banks whose auto flag is on, after a song is opened (bAsk: with the
// question, when the settings want it) or by the Play List (no question)
void SendAutoSysxBanks(BOOL bAsk);

// The progress of a send run, in the percentage dialog and the status line.
class CSysxSendProgress : public ISYSXSEND {
public:
    explicit CSysxSendProgress(DWORD cbTotal) : m_cbTotal(cbTotal ? cbTotal : 1) {}
    int OnProgress(DWORD cbSent) override;
    void SetBank(int nBank, DWORD cbBefore) { m_nBank = nBank; m_cbBefore = cbBefore; }
    void Finish();
    // count and total halved together until the total fits in 16 bits
    static void Scale(DWORD* pcbCount, DWORD* pcbTotal);
private:
    DWORD m_cbTotal;
    DWORD m_cbBefore = 0;
    int m_nBank = 0;
    LONG m_lLastShown = -1;
};

// Receiving (sysxrecv.cpp).
BOOL HasMidiInput();
void ReceiveSysxBank(int nBank, HWND hwndView);
// The bytes of a dump request: the text is cut at its comment in place;
// *pnBuffers and *pcbBuffer are changed by N and S. NULL after a message (or a
// cancelled question); otherwise a locked global block the caller frees with
// GlobalUnlock and GlobalFree (GlobalHandle of the pointer).
BYTE* ParseDumpRequest(LPSTR pszText, DWORD* pcbCount, int* pnBuffers, DWORD* pcbBuffer);
void FreeDumpRequest(BYTE* p);
