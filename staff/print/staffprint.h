// Printing a Staff view: the whole song as pages of justified systems under a
// title block, at the print rastral size, through the print and preview drivers.
#pragma once
#include <windows.h>
#include "views/print/print.h"
#include "staff/view/staffview.h"

enum { STAFF_RASTRAL_SIZES = 9, STAFF_PAGES_UNCOUNTED = 0x7FFF };

// the music font's points of a rastral size (0..8; others clamped)
int RastralPointSize(int nSize);
int GetPrintRastralSize();
// keeps the size and its points and writes RastralSizePrint to [Staff View]
void SetPrintRastralSize(int nSize);

// the view's answer to WMU_PRINT: 0 can print (1), 1 print, 2 preview
LRESULT StaffViewPrint(HWND hwndFrame, int nRequest);
// the view the page procedure prints (StaffViewPrint names it too)
void SetStaffPrintFrame(HWND hwndFrame);
int CALLBACK StaffPrintCallback(int nAction, int nPage, HDC hdc, PRINTINFO* ppi);

BOOL BeginStaffPrint(HDC hdc, HWND hwndFrame, PRINTINFO* ppi);
void EndStaffPrint(HDC hdc, HWND hwndFrame, PRINTINFO* ppi);
// the last measure of the song as laid out from firstTick, -1 when it lies
// beyond the view's last slot
int LastMeasureToPrint(const CStaffView* pv);
// stretches the note space of slots 1..last so the system spans nLineWidth
void JustifySystem(int nLineWidth, CStaffView* pv);
// the page's spread: u units a system (2, and 4 a staff, 6 a grand staff); the
// spare height E for nSystems with nLeft pixels left below them (0: not
// spread), *pnUnits the U it is divided by; the rows of system iSystem moved
// down by the running shift *pnShift carried from the systems above
int StaffSystemUnits(const StaffTrackEntry* aEntries, int nEntries);
int StaffPageSpare(int nLeft, int nSystems, int u, BOOL bLastPage, int nSystemHeight, int* pnUnits);
void SpreadSystemRows(const StaffTrackEntry* aEntries, int nEntries, int iSystem, BOOL bPageLast, int E, int U,
                      int* pnShift, int* anRowShift);
// the print rastral size dialog; TRUE when the size changed
BOOL StaffPrintConfigure();

// what a job found so far (for tests): pages laid out and the total
int StaffPrintPagesLaidOut();
int StaffPrintPageCount();
