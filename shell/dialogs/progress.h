// Progress of long operations: the percentage dialog "PctDone", which keeps
// the transport serviced, and the status dialog "OngoingProcess".
#pragma once
#include <windows.h>

// Shows done of total (total 0 ends the progress). TRUE to go on; FALSE once
// the user pressed Cancel (the dialog is then closed already).
BOOL ProgressPct(HWND hwndOwner, LONG lDone, LONG lTotal, LPCSTR pszTitle, BOOL bCancellable);

// done x 100 / total, held to 0 .. 100
int PercentDone(LONG lDone, LONG lTotal);

// With a title: shows or updates the dialog (options bit 0: a Done button),
// a non-null text replacing the status line. A null title closes it.
// Answers 0 while running, 1 after Done, 2 after Cancel (the dialog then closes).
int ShowOngoingProcess(HWND hwndOwner, LPCSTR pszTitle, LPCSTR pszText, UINT uOptions);

#define OPO_DONEBUTTON 0x0001
