// The Sysx view, its byte editor and the receive dialog.
#pragma once

// Numbers the Sysx view's strings, its two dialog templates and their controls. The strings lie in
// several separate runs, so check the other headers before taking a number that looks free between
// them.
#define IDS_SYSX_PORTPROMPT         13
#define IDS_SYSX_TOOLARGETOEDIT     44
#define IDS_SYSX_NOF0               45
#define IDS_SYSX_NOF7               46
#define IDS_SYSX_NOTANUMBER         47
#define IDS_SYSX_INCOMPLETE         48
#define IDS_SYSX_APPEND             49
#define IDS_SYSX_MACROTITLE         50
#define IDS_SYSX_CHANNELPROMPT      51
#define IDS_SYSX_PATCHPROMPT        52
#define IDS_SYSX_NOTWHILEPLAYING    57
#define IDS_SYSX_ASKAUTOSEND        60
#define IDS_SYSX_SENDPROBLEM        61
// Ten strings fill 923 to 932, and 933 is already IDS_METER_ADD in res_mapviews.h, so an eleventh
// cannot simply follow on.
#define IDS_SYSX_SEND               923
#define IDS_SYSX_SENDALL            924
#define IDS_SYSX_RECEIVE            925
#define IDS_SYSX_NAME               926
#define IDS_SYSX_AUTO               927
#define IDS_SYSX_PORT               928
#define IDS_SYSX_EDITBYTES          929
#define IDS_SYSX_DELETE             930
#define IDS_SYSX_LOADBANK           931
#define IDS_SYSX_SAVEBANK           932
#define IDS_SYSX_BANKNAME           1111
// The next number, 1113, is IDS_NAMELIST_COPY in res_instruments.h.
#define IDS_SYSX_DELETEBANK         1112
#define IDS_SYSX_SENDTITLE          1185
#define IDS_SYSX_SENDSTATUS         1159
#define IDS_SYSX_RECEIVESTATUS      1160
#define IDS_SYSX_RECEIVETITLE       1161
#define IDS_SYSX_YOUSTARTDUMP       1162
#define IDS_SYSX_EMPTY              1169
#define IDS_SYSX_FILTERS            1170
#define IDS_SYSX_DEFEXT             1171
#define IDS_SYSX_FILETOOLARGE       1183
#define IDS_SYSX_MACROTOOLARGE      1184
#define IDS_SYSX_READFILE           1484
#define IDS_SYSX_FRAMING            1485
#define IDS_SYSX_OPENFILE           1486
#define IDS_SYSX_WRITEFILE          1487

#define IDD_SYSXEDIT                "SysxEdit"
#define IDD_SYSXDRM                 "SysxDRM"

#define IDC_SYSX_TEXT               5776
// The same number as IDC_SYSX_TEXT. This works while the two controls sit in different dialogs; as
// cases of one switch they would not compile.
#define IDC_SYSX_REQUEST            5776
#define IDC_SYSX_INPUT              153
