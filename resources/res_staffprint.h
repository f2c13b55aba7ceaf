// Staff printing: the rastral sizes, the page messages and the print dialog.
#pragma once

#define IDS_STAFF_ROWSDONTFIT       1013
#define IDS_STAFF_MEASURETOOWIDE    1014
#define IDS_STAFF_RASTRAL0          1119    // .. 1127, one per rastral size
#define IDS_STAFF_PAGINATING        1128
#define IDS_STAFF_PRINTPRODUCT      1481

#define IDD_STAFFPRINTCONFIG        "StaffPrintConfig"
#define IDC_STAFF_RASTRAL           300
