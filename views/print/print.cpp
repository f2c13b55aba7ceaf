// The print dialog, the print job with its copies and status box, Print Setup,
// and the chosen printer kept in line with WIN.INI.
#include "views/print/print.h"
#include <commdlg.h>
#include <winspool.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "resource.h"
#include "tarvek.h"
#include "core/song.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"
#include "shell/dialogs/msgbox.h"

// Keeps one chosen printer in two global handles and runs print jobs against it. PrintView checks
// the handles against WIN.INI, shows the print dialog, takes its handles back, settles who makes
// the copies, and then drives the caller's page procedure through begin, prepare, render and end
// between StartDoc and EndDoc. A modeless status box reports progress while the abort procedure
// pumps messages, so a Cancel click arrives in the middle of a job. The box, the abort procedure
// and the job loop share file-level statics, which allow one job at a time. GetCurrentPrinter may
// reallocate or free the handles, so it has to run before they are copied into a PRINTDLG.
HGLOBAL g_hDevMode;
HGLOBAL g_hDevNames;

static BOOL s_bSetupChanged;
// Set by the status box's Cancel, and polled by the abort procedure and by every loop of the job.
static BOOL s_bUserAbort;
static HWND s_hDlgPrint;
static HWND s_hwndPrintOwner;
static char* s_pszStatus;           // PRINT_STATUS_CCH characters during a job

// Text beyond 255 characters is cut, and an id that cannot be loaded gives an empty string because
// the buffer starts out empty.
static std::string LoadText(UINT id)
{
    char sz[256] = "";
    LoadString(GetModuleHandle(NULL), id, sz, sizeof sz);
    return sz;
}

static std::string ProductTitle()
{
    std::string s = LoadText(IDS_APP_TITLE);
    return s.empty() ? "Molveran Sonvale" : s;
}

// the song's title, or its file title when it has none
static std::string SongTitleOrName()
{
    LPCSTR psz = g_pSeq ? g_pSeq->GETINFO(SEQINFO_TITLE) : "";
    return psz && *psz ? psz : GetSongDisplayName(TRUE);
}

// The metrics are narrowed to short, so each has to stay below 32768. An 8.5 inch width at 600 dpi
// is 5100 pixels.
void GetPrintInfo(HDC hdc, PRINTINFO* ppi)
{
    ppi->hdc = hdc;
    ppi->cxPage = (short)GetDeviceCaps(hdc, HORZRES);
    ppi->cyPage = (short)GetDeviceCaps(hdc, VERTRES);
    ppi->cxInch = (short)GetDeviceCaps(hdc, LOGPIXELSX);
    ppi->cyInch = (short)GetDeviceCaps(hdc, LOGPIXELSY);
    ppi->xOffset = (short)GetDeviceCaps(hdc, PHYSICALOFFSETX);
    ppi->yOffset = (short)GetDeviceCaps(hdc, PHYSICALOFFSETY);
}

// The search starts at the first comma, so the text before it is never a candidate. The result
// points into pszList and runs on to the end of the list: "LPT1:" in "winspool,LPT1:,15,45" gives
// "LPT1:,15,45". The comparison is case-sensitive.
LPCSTR ParsePrinterDevice(LPCSTR pszItem, LPCSTR pszList)
{
    if (!pszItem || !pszList)
        return NULL;
    size_t cch = strlen(pszItem);
    for (LPCSTR p = strchr(pszList, ','); p; p = strchr(p + 1, ',')) {
        LPCSTR pItem = p + 1;
        // The character after the match must end the item, otherwise "LPT1" would match "LPT1:".
        // It is read only once cch characters have matched, which keeps the read inside the list.
        if (!strncmp(pItem, pszItem, cch) && (pItem[cch] == ',' || pItem[cch] == '\0'))
            return pItem;
    }
    return NULL;
}

// ---- the chosen printer

struct DevNamesText { std::string sDriver, sDevice, sOutput; WORD wDefault = 0; };

// Copies the texts out, so the caller holds no pointer into the block after the unlock. On FALSE
// pOut is left as it was.
static BOOL ReadDevNames(HGLOBAL h, DevNamesText* pOut)
{
    if (!h)
        return FALSE;
    SIZE_T cb = GlobalSize(h);
    auto* p = (DEVNAMES*)GlobalLock(h);
    if (!p)
        return FALSE;
    // Offsets come from the block itself, so they are held to its size: one past the end gives an
    // empty text, and an unterminated text stops at the end of the block.
    auto Text = [&](WORD off) -> std::string {
        if (off >= cb) return "";
        const char* psz = (const char*)p + off;
        return std::string(psz, strnlen(psz, cb - off));
    };
    pOut->sDriver = Text(p->wDriverOffset);
    pOut->sDevice = Text(p->wDeviceOffset);
    pOut->sOutput = Text(p->wOutputOffset);
    pOut->wDefault = p->wDefault;
    GlobalUnlock(h);
    return TRUE;
}

// Both handles go together, since a DEVMODE describes the settings of one particular printer. NULL
// in both makes the next dialog start from the default printer.
static void FreePrinterHandles()
{
    if (g_hDevNames) GlobalFree(g_hDevNames);
    if (g_hDevMode) GlobalFree(g_hDevMode);
    g_hDevNames = g_hDevMode = NULL;
}

void GetCurrentPrinter()
{
    DevNamesText dn;
    if (!ReadDevNames(g_hDevNames, &dn))
        return;
    char szEntry[80] = "";
    // The entry under the device name reads driver, then port, then possibly more items, as in
    // "winspool,LPT1:,15,45". A missing entry, or one without a comma, counts as a vanished
    // printer.
    GetProfileString("devices", dn.sDevice.c_str(), "", szEntry, sizeof szEntry);
    const char* pComma = strchr(szEntry, ',');
    if (!*szEntry || !pComma) {
        char sz[256];
        snprintf(sz, sizeof sz, LoadText(IDS_PRINT_PRINTERGONE).c_str(), dn.sDevice.c_str());
        ErrorMsg(sz);
        FreePrinterHandles();
        return;
    }
    if (!ParsePrinterDevice(dn.sOutput.c_str(), szEntry)) {
        // the port moved: the entry's driver and first port
        std::string sDriver(szEntry, (size_t)(pComma - szEntry));
        const char* pPort = pComma + 1;
        const char* pEnd = strchr(pPort, ',');
        std::string sPort(pPort, pEnd ? (size_t)(pEnd - pPort) : strlen(pPort));
        // The 11 bytes are the 8-byte DEVNAMES header and three terminators. For "Laser",
        // "winspool" and "LPT1:" that makes 18 + 11 = 29, with the device at 8, the driver at 14
        // and the port at 23, ending at 29.
        SIZE_T cb = dn.sDevice.size() + sDriver.size() + sPort.size() + 11;
        HGLOBAL h = GlobalReAlloc(g_hDevNames, cb, GMEM_MOVEABLE | GMEM_ZEROINIT);
        // When the reallocation fails the old block is still valid and stays in use with its old
        // port.
        if (h) {
            g_hDevNames = h;
            auto* p = (DEVNAMES*)GlobalLock(h);
            char* pb = (char*)p;
            WORD off = 8;
            p->wDeviceOffset = off;
            memcpy(pb + off, dn.sDevice.c_str(), dn.sDevice.size() + 1);
            off = (WORD)(off + dn.sDevice.size() + 1);
            p->wDriverOffset = off;
            memcpy(pb + off, sDriver.c_str(), sDriver.size() + 1);
            off = (WORD)(off + sDriver.size() + 1);
            p->wOutputOffset = off;
            memcpy(pb + off, sPort.c_str(), sPort.size() + 1);
            GlobalUnlock(h);
            // The default-printer test below compares the port, so the local copy has to follow
            // the block.
            dn.sOutput = sPort;
        }
    }
    char szDefault[80] = "";
    GetProfileString("windows", "device", "", szDefault, sizeof szDefault);
    // the device name is the text's first item: a leading comma makes it one
    std::string sList = std::string(",") + szDefault;
    // Both the name and the port have to appear in the default entry for the printer to count as
    // the default one.
    BOOL bDefault = *szDefault && ParsePrinterDevice(dn.sDevice.c_str(), sList.c_str())
                    && ParsePrinterDevice(dn.sOutput.c_str(), sList.c_str());
    if (bDefault != ((dn.wDefault & DN_DEFAULTPRN) != 0)) {
        if (auto* p = (DEVNAMES*)GlobalLock(g_hDevNames)) {
            // The flag is known to differ from bDefault here, so flipping it is the same as
            // setting it to the right value.
            p->wDefault ^= DN_DEFAULTPRN;
            GlobalUnlock(g_hDevNames);
        }
    }
}

void PrintSetup()
{
    GetCurrentPrinter();
    PRINTDLG pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = g_hwndFrame;
    pd.hDevMode = g_hDevMode;
    pd.hDevNames = g_hDevNames;
    pd.Flags = PD_PRINTSETUP;
    PrintDlg(&pd);
    // The dialog may have replaced the blocks it was given, so its handles are taken back whatever
    // PrintDlg returned.
    g_hDevMode = pd.hDevMode;
    g_hDevNames = pd.hDevNames;
}

// Nothing is refreshed here; PrintSetup and PrintView each call GetCurrentPrinter when they start.
void FrameOnDevModeChange() {}

// ---- the status box

static INT_PTR CALLBACK PrintingDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        RECT rc, rcOwner;
        GetWindowRect(hDlg, &rc);
        HWND hwndOwner = GetWindow(hDlg, GW_OWNER);
        if (hwndOwner) GetWindowRect(hwndOwner, &rcOwner);
        else SystemParametersInfo(SPI_GETWORKAREA, 0, &rcOwner, 0);
        // Centres the box on its owner, or on the work area without one. With an owner from 100 to
        // 900 and a box 300 wide, x is (1000 - 300) / 2 = 350, leaving 250 on either side.
        SetWindowPos(hDlg, NULL, (rcOwner.left + rcOwner.right - (rc.right - rc.left)) / 2,
                     (rcOwner.top + rcOwner.bottom - (rc.bottom - rc.top)) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // With Close greyed, cancelling goes through IDCANCEL, the branch that sets s_bUserAbort.
        EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        SetWindowText(hDlg, ProductTitle().c_str());
        // WM_INITDIALOG arrives while CreateDialog is still running, so the first text must
        // already be in s_pszStatus by then.
        SetDlgItemText(hDlg, IDC_PRINTING_STATUS, s_pszStatus ? s_pszStatus : "");
        return TRUE;
    }
    case WM_USER + 1:
        SetDlgItemText(hDlg, IDC_PRINTING_STATUS, s_pszStatus ? s_pszStatus : "");
        // Paints at once, because the job is about to draw a page and may not pump messages for a
        // while.
        UpdateWindow(GetDlgItem(hDlg, IDC_PRINTING_STATUS));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            s_bUserAbort = TRUE;
            // The owner is enabled before the box goes away; otherwise Windows would find it
            // disabled and could activate another program's window. PrintView skips both steps
            // after a cancel because they are done here.
            if (s_hwndPrintOwner) EnableWindow(s_hwndPrintOwner, TRUE);
            DestroyWindow(hDlg);
            s_hDlgPrint = NULL;
        } else {
            SetFocus(GetDlgItem(hDlg, IDCANCEL));
        }
        return TRUE;
    }
    return FALSE;
}

// GDI calls this during the job, and the job also calls it itself. SP_OUTOFDISK is let through
// because the spooler may free space while messages are pumped; any other non-zero code ends the
// document.
static BOOL CALLBACK PrintAbortProc(HDC hdc, int nCode)
{
    if (nCode != 0 && nCode != SP_OUTOFDISK) {
        AbortDoc(hdc);
        return FALSE;
    }
    MSG msg;
    while (!s_bUserAbort && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message is posted again so that the program's own message loop still
            // receives it.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        // The box is modeless, so its keyboard handling, such as Enter or Esc for Cancel, depends
        // on this call.
        if (s_hDlgPrint && IsDialogMessage(s_hDlgPrint, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return !s_bUserAbort;
}

// the Setup sub-dialog's OK: the print dialog's Cancel becomes Close
static UINT_PTR CALLBACK PrintDlgHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        HWND hwndPrint = GetWindow(hDlg, GW_OWNER);
        if (!hwndPrint) hwndPrint = GetParent(hDlg);
        if (hwndPrint) SetDlgItemText(hwndPrint, IDCANCEL, LoadText(IDS_PRINT_CLOSE).c_str());
        s_bSetupChanged = TRUE;
    }
    // FALSE leaves the message to the dialog's own handling, so OK still takes effect.
    return FALSE;
}

// ---- copies and status texts

int CopiesThisPass(int nRemaining, int nCount, int nLimit, BOOL bDevMode)
{
    // The threshold on nLimit has to agree with the one PrintView uses for bDriverCopies, or the
    // number of pages sent would not fit the copies set in the DEVMODE.
    if (nCount <= 1 || nLimit <= 2 || !bDevMode)
        return 1;
    int k = nRemaining < nLimit ? nRemaining : nLimit;
    // Avoids leaving a single copy for the last pass: with 5 remaining and a limit of 4, k drops
    // from 4 to 3 and leaves 2.
    if (nRemaining - k == 1)
        k--;
    return k < 1 ? 1 : k;
}

void FormatPrintStatus(LPSTR pszBuf, int cchBuf, int nPage, int nPass, int nPasses, int nCount,
                       int nFirstCopy, int nCopies, LPCSTR pszTitle, LPCSTR pszDevice,
                       LPCSTR pszDriver, LPCSTR pszPort)
{
    if (!pszBuf || cchBuf <= 0)
        return;
    // Each text is a format string from the resources, so its placeholders must match the
    // arguments here in type and order. More than one pass means collated sets; otherwise nCount
    // decides. With nCount 5, nFirstCopy 4 and nCopies 2 the text names copies 4 to 5.
    if (nPasses > 1)
        snprintf(pszBuf, (size_t)cchBuf, LoadText(IDS_PRINT_COLLATED).c_str(), nPage, nPass,
                 pszTitle, pszDevice, pszDriver, pszPort);
    else if (nCount > 1 && nCopies > 1)
        snprintf(pszBuf, (size_t)cchBuf, LoadText(IDS_PRINT_UNCOLLATEDMANY).c_str(), nPage, nFirstCopy,
                 nFirstCopy + nCopies - 1, pszTitle, pszDevice, pszDriver, pszPort);
    else if (nCount > 1)
        snprintf(pszBuf, (size_t)cchBuf, LoadText(IDS_PRINT_UNCOLLATEDONE).c_str(), nPage, nFirstCopy,
                 pszTitle, pszDevice, pszDriver, pszPort);
    else
        snprintf(pszBuf, (size_t)cchBuf, LoadText(IDS_PRINT_PAGE).c_str(), nPage, pszTitle, pszDevice,
                 pszDriver, pszPort);
}

// ---- the job

// what a preview is laid out for: the printer, the paper and its orientation
struct PrinterSetup {
    std::string sDevice;
    bool bMode = false;             // the paper is known
    short nOrientation = 0, nPaper = 0;
    bool operator==(const PrinterSetup& o) const
    {
        if (sDevice != o.sDevice) return false;
        // Paper is compared only when both sides know it, so a dialog that merely supplies the
        // first DEVMODE for the same printer does not count as a change.
        return !bMode || !o.bMode || (nOrientation == o.nOrientation && nPaper == o.nPaper);
    }
};

static PrinterSetup CurrentSetup(HGLOBAL hDevNames, HGLOBAL hDevMode)
{
    PrinterSetup s;
    DevNamesText dn;
    if (ReadDevNames(hDevNames, &dn)) {
        s.sDevice = dn.sDevice;
    } else {
        // Without DEVNAMES the default printer is the one in effect, so its name stands in for the
        // comparison.
        char sz[256];
        DWORD cch = sizeof sz;
        if (GetDefaultPrinter(sz, &cch)) s.sDevice = sz;
    }
    if (auto* pdm = hDevMode ? (DEVMODE*)GlobalLock(hDevMode) : NULL) {
        s.bMode = true;
        s.nOrientation = pdm->dmOrientation;
        s.nPaper = pdm->dmPaperSize;
        GlobalUnlock(hDevMode);
    }
    return s;
}

// The result speaks of the setup, not of the printing: a cancelled dialog can return TRUE and a
// finished job FALSE.
BOOL PrintView(PrintPageProc pfn, int nCurPage)
{
    HWND hwndOwner = g_hwndFrame ? GetLastActivePopup(g_hwndFrame) : NULL;
    GetCurrentPrinter();
    PRINTDLG pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = hwndOwner;
    pd.hDevMode = g_hDevMode;
    pd.hDevNames = g_hDevNames;
    pd.Flags = PD_HIDEPRINTTOFILE | PD_ENABLESETUPHOOK | PD_RETURNDC | PD_NOSELECTION;
    pd.nFromPage = pd.nToPage = (WORD)(nCurPage > 1 ? nCurPage : 1);
    pd.nMinPage = 1;
    pd.nMaxPage = 999;
    pd.nCopies = 1;
    pd.lpfnSetupHook = PrintDlgHook;
    s_bSetupChanged = FALSE;
    // Taken before PrintDlg, which may change or replace the blocks behind these handles.
    PrinterSetup before = CurrentSetup(g_hDevNames, g_hDevMode);
    BOOL bOk = PrintDlg(&pd);
    // the Win32 dialog chooses the printer and its properties itself, without a Setup sub-dialog
    if (!(CurrentSetup(pd.hDevNames, pd.hDevMode) == before))
        s_bSetupChanged = TRUE;
    if (!bOk) {
        g_hDevMode = pd.hDevMode;
        g_hDevNames = pd.hDevNames;
        return s_bSetupChanged;
    }
    g_hDevMode = pd.hDevMode;
    g_hDevNames = pd.hDevNames;
    HDC hdc = pd.hDC;
    if (!hdc || !pfn) {
        if (hdc) DeleteDC(hdc);
        return s_bSetupChanged;
    }

    // Without a page range the loop runs until PP_PREPAREPAGE returns 0, with 999 as the upper
    // bound. A reversed range such as 5 to 3 prints page 5 alone.
    int nFirst = 1, nLast = 999;
    if (pd.Flags & PD_PAGENUMS) {
        nFirst = pd.nFromPage;
        nLast = pd.nToPage > pd.nFromPage ? pd.nToPage : pd.nFromPage;
    }
    DevNamesText dn;
    ReadDevNames(g_hDevNames, &dn);
    std::string sTitle = SongTitleOrName();
    char* pszStatus = new (std::nothrow) char[PRINT_STATUS_CCH];
    s_pszStatus = pszStatus;
    // Without memory for the text the job still prints; only the progress messages are missing.
    if (pszStatus)
        snprintf(pszStatus, PRINT_STATUS_CCH, LoadText(IDS_PRINT_NOWPRINTING).c_str(), sTitle.c_str(),
                 dn.sDevice.c_str(), dn.sDriver.c_str(), dn.sOutput.c_str());

    int nCopies = pd.nCopies > 0 ? pd.nCopies : 1;
    // The lock is held until the end of the job, because pdm is read and changed along the way.
    DEVMODE* pdm = g_hDevMode ? (DEVMODE*)GlobalLock(g_hDevMode) : NULL;
    // the driver handles copies itself: PrintDlg put them into the DEVMODE
    if (pdm && (pdm->dmFields & DM_COPIES) && pdm->dmCopies > 1 && nCopies == 1) {
        nCopies = pdm->dmCopies;
        if ((pdm->dmFields & DM_COLLATE) && pdm->dmCollate == DMCOLLATE_TRUE)
            pd.Flags |= PD_COLLATE;
        // The count now lives in nCopies. Left in the DEVMODE as well, it would be multiplied by
        // the passes or pages made below.
        pdm->dmCopies = 1;
        ResetDC(hdc, pdm);
    }
    // Collating a single page changes nothing, so such a job takes the uncollated way and may
    // leave the copies to the driver. Three collated copies become three passes over the pages;
    // three uncollated ones become a count of 3 within one pass.
    BOOL bCollated = (pd.Flags & PD_COLLATE) && nFirst != nLast;
    int nPasses = bCollated ? nCopies : 1;
    int nCount = bCollated ? 1 : nCopies;
    int nLimit = 1;
    if (nCount > 1 && pdm) {
        // the spooler knows the driver: no library named in DEVNAMES is loaded
        LONG l = DeviceCapabilities(dn.sDevice.c_str(), dn.sOutput.c_str(), DC_COPIES, NULL, pdm);
        if (l != -1 && l > 0) nLimit = (int)l;
    }

    // Copies within a job go by the DEVMODE the driver starts the document
    // with: when every page gets the same count the driver makes them all,
    // otherwise each copy is a page of its own.
    BOOL bDriverCopies = pdm && nCount > 1 && nLimit > 2 && nCount <= nLimit;
    // With 120 copies and a limit of 99 the limit falls to 1, and every copy is sent as its own
    // page. With 3 copies it stays 99, CopiesThisPass returns 3, and each page is sent once.
    if (pdm && nCount > 1 && nLimit > 2 && !bDriverCopies)
        nLimit = 1;
    if (bDriverCopies) {
        pdm->dmCopies = (short)nCount;
        pdm->dmFields |= DM_COPIES;
        if (pdm->dmFields & DM_COLLATE) pdm->dmCollate = DMCOLLATE_FALSE;
        ResetDC(hdc, pdm);
    }

    s_bUserAbort = FALSE;
    s_hwndPrintOwner = hwndOwner;
    // Disabling the owner makes the modeless box act as a modal one for the length of the job.
    if (hwndOwner) EnableWindow(hwndOwner, FALSE);
    s_hDlgPrint = CreateDialog(GetModuleHandle(NULL), IDD_PRINTING, hwndOwner, PrintingDlgProc);
    // The abort procedure has to be set before StartDoc.
    SetAbortProc(hdc, PrintAbortProc);
    std::string sDoc = ProductTitle();
    DOCINFO di = {};
    di.cbSize = sizeof di;
    di.lpszDocName = sDoc.c_str();
    int nStatus = StartDoc(hdc, &di);
    BOOL bStarted = nStatus > 0, bBegun = FALSE;
    if (bStarted) {
        PRINTINFO pi;
        GetPrintInfo(hdc, &pi);
        // A 0 from PP_BEGIN means that no page is asked for and PP_END is not sent.
        bBegun = pfn(PP_BEGIN, 0, NULL, &pi) != 0;
        for (int nPass = 1; bBegun && nPass <= nPasses && nStatus > 0 && !s_bUserAbort; nPass++) {
            for (int nPage = nFirst; nStatus > 0 && !s_bUserAbort && nPage <= nLast
                                     && pfn(PP_PREPAREPAGE, nPage, hdc, &pi); nPage++) {
                int nRemaining = nCount;
                while (nRemaining > 0 && nStatus > 0 && !s_bUserAbort) {
                    int k = CopiesThisPass(nRemaining, nCount, nLimit, pdm != NULL);
                    if (pszStatus) {
                        FormatPrintStatus(pszStatus, PRINT_STATUS_CCH, nPage, nPass, nPasses, nCount,
                                          nCount - nRemaining + 1, k, sTitle.c_str(), dn.sDevice.c_str(),
                                          dn.sDriver.c_str(), dn.sOutput.c_str());
                        if (s_hDlgPrint) SendMessage(s_hDlgPrint, WM_USER + 1, 0, 0);
                    }
                    nStatus = StartPage(hdc);
                    if (nStatus > 0) {
                        pfn(PP_RENDERPAGE, nPage, hdc, &pi);
                        nStatus = EndPage(hdc);
                    }
                    nRemaining -= k;
                    // the status box's Cancel between pages: not every GDI
                    // calls the abort procedure, so the job does
                    if (nStatus > 0)
                        PrintAbortProc(hdc, 0);
                }
            }
        }
    }
    if (bBegun)
        pfn(PP_END, 0, NULL, NULL);
    if (bStarted) {
        // AbortDoc discards the document after a cancel or an error, while EndDoc hands it to the
        // spooler.
        if (s_bUserAbort || nStatus <= 0) AbortDoc(hdc);
        else EndDoc(hdc);
    }
    DeleteDC(hdc);
    if (!s_bUserAbort) {
        // The same order as in the box's Cancel: the owner is enabled first, then the box is
        // destroyed.
        if (hwndOwner) EnableWindow(hwndOwner, TRUE);
        if (s_hDlgPrint) DestroyWindow(s_hDlgPrint);
    }
    s_hDlgPrint = NULL;
    s_hwndPrintOwner = NULL;
    // Errors are shown only after the owner is enabled again. Cancelling, by the user or through
    // the spooler, is not reported as an error.
    if (!s_bUserAbort && nStatus <= 0) {
        if (nStatus == SP_OUTOFMEMORY) ErrorMsgId(IDS_OUT_OF_MEMORY);
        else if (nStatus == SP_OUTOFDISK) ErrorMsgId(IDS_PRINT_NODISK);
        else if (nStatus != SP_APPABORT && nStatus != SP_USERABORT) ErrorMsgId(IDS_PRINT_GENERALERROR);
    }
    // Cleared after the box is gone, since its procedure reads the text through this pointer.
    s_pszStatus = NULL;
    delete[] pszStatus;
    if (pdm) {
        // The block outlives the job, so the count is reset to keep these copies out of the next
        // print dialog.
        pdm->dmCopies = 1;
        GlobalUnlock(g_hDevMode);
    }
    return s_bSetupChanged;
}

BOOL PrintViewSimple(PrintPageProc pfn)
{
    return PrintView(pfn, 0);
}
