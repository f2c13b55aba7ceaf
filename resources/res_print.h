// Ids of printing and the print preview.
#pragma once

// Ties the printing dialog, its messages and the preview window to their resources; the strings
// fill 7101 to 7115 without a gap.
#define IDD_PRINTING                "Printing"
#define IDC_PRINTING_STATUS         717

#define IDS_PRINT_NOWPRINTING       7101
#define IDS_PRINT_COLLATED          7102
#define IDS_PRINT_UNCOLLATEDMANY    7103
#define IDS_PRINT_UNCOLLATEDONE     7104
#define IDS_PRINT_PAGE              7105
#define IDS_PRINT_NODISK            7106
#define IDS_PRINT_GENERALERROR      7107
#define IDS_PRINT_PRINTERGONE       7108
#define IDS_PRINT_PAGINATING        7109
#define IDS_PRINT_PAGEOF            7110
#define IDS_PRINT_CLOSE             7111
// Label and button ids are not a fixed distance apart: Zoom is 7113 and 3, but Print is 7112 and
// 5. Pair them by name.
#define IDS_PREVIEW_PRINT           7112
#define IDS_PREVIEW_ZOOM            7113
#define IDS_PREVIEW_CONFIGURE       7114
#define IDS_PREVIEW_CLOSE           7115

// the preview's buttons and page window
#define IDC_PREVIEW_PAGE            1
// 2 is also Windows' IDCANCEL, which dialog keyboard handling sends for Esc.
#define IDC_PREVIEW_CLOSE           2
#define IDC_PREVIEW_ZOOM            3
#define IDC_PREVIEW_CONFIGURE       4
#define IDC_PREVIEW_PRINT           5
