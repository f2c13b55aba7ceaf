// The one print path of the views and documents: a page procedure that can
// begin, count, prepare and draw pages; the print dialog and job with copies
// and a status box; the print preview; Print Setup; the chosen printer.
#pragma once
#include <windows.h>

// metrics of the printer DC, in printer pixels
struct PRINTINFO {
    HDC hdc;                // the printer DC or information context
    short cxPage;           // HORZRES
    short cyPage;           // VERTRES
    short cxInch;           // LOGPIXELSX
    short cyInch;           // LOGPIXELSY
    short xOffset;          // the physical page's unprintable left margin
    short yOffset;          // and top margin
};

enum {
    PP_BEGIN = 0,           // prepare a run; 0 cancels
    PP_CANCONFIGURE = 1,    // non-zero when PP_CONFIGURE is offered
    PP_CONFIGURE = 2,       // own settings dialog; non-zero when they changed
    PP_PAGECOUNT = 3,       // the number of pages, 0 when unknown
    PP_PREPAREPAGE = 4,     // lay out up to page n; non-zero when it exists
    PP_RENDERPAGE = 5,      // draw page n (any prepared page, in any order)
    PP_END = 6,             // release what PP_BEGIN made
};

typedef int (CALLBACK* PrintPageProc)(int nAction, int nPage, HDC hdc, PRINTINFO* ppi);

extern HGLOBAL g_hDevMode;      // the chosen printer; 0 = the default one
extern HGLOBAL g_hDevNames;

// Runs the print dialog and the job; TRUE when the printer setup was changed in it.
BOOL PrintView(PrintPageProc pfn, int nCurPage);
BOOL PrintViewSimple(PrintPageProc pfn);
// Runs a preview in place of the frame's client area until it is closed.
void PrintPreview(PrintPageProc pfn);
void PrintSetup();
// Brings g_hDevNames in line with WIN.INI: a vanished printer falls back to the default one.
void GetCurrentPrinter();
// The first item of the comma-separated list (an item begins after a comma)
// that equals pszItem; NULL when none.
LPCSTR ParsePrinterDevice(LPCSTR pszItem, LPCSTR pszList);
void GetPrintInfo(HDC hdc, PRINTINFO* ppi);
void FrameOnWinIniChange(LPCSTR pszSection);
void FrameOnDevModeChange();

// The copies one pass prints of a page with nRemaining copies still to print,
// nCount uncollated copies in all and the driver's limit nLimit.
int CopiesThisPass(int nRemaining, int nCount, int nLimit, BOOL bDevMode);
// Window-free: the status text of one page, cut to cchBuf characters.
void FormatPrintStatus(LPSTR pszBuf, int cchBuf, int nPage, int nPass, int nPasses, int nCount,
                       int nFirstCopy, int nCopies, LPCSTR pszTitle, LPCSTR pszDevice,
                       LPCSTR pszDriver, LPCSTR pszPort);

// the preview's window procedures ("PRINT.1" and "PRINT.2")
LRESULT CALLBACK PreviewFrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PreviewPageWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// "PRINT.1" and "PRINT.2"; FALSE at the first that cannot be registered
BOOL RegisterPreviewClasses(HINSTANCE hInst);
// the preview's window while one runs, else 0
HWND GetPreviewWindow();

enum { PRINT_STATUS_CCH = 220 };
