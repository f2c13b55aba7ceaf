// Ids of the MIDI Ports, Assign Instruments, Define Instruments, Define Names
// and Import Instrument Definitions dialogs and their strings.
#pragma once

// MIDI Ports
#define IDC_PORTS_INPUTS            143
#define IDC_PORTS_OUTPUTS           144
#define IDC_PORTS_MOVETOP           1000

// Assign Instruments (712 and 713 also name Define Instruments' lists)
#define IDC_ASSIGN_DEFINE           711
// Control ids need to be unique within one dialog, not across dialogs, so 711 to 713 can return
// below with other meanings. Code that serves two of these dialogs must know which one it is in.
#define IDC_ASSIGN_PORTCHANNEL      712
#define IDC_ASSIGN_INSTRUMENT       713
#define IDC_ASSIGN_SAVE             714

// Define Instruments
#define IDC_DEFINST_INSTRUMENT      712
// New, Copy, Delete and Rename carry the same four numbers (716, 1002, 288, 1001) in Define Names.
// Renumber both groups together if code or templates are shared.
#define IDC_DEFINST_NEW             716
#define IDC_DEFINST_COPY            1002
#define IDC_DEFINST_DELETE          288
#define IDC_DEFINST_RENAME          1001
#define IDC_DEFINST_IMPORT          1003
#define IDC_DEFINST_EXPORT          1004
#define IDC_DEFINST_BANK            106
// Here 713 is the patch names control, but in Assign Instruments it is the instrument list and in
// Define Names the list of names.
#define IDC_DEFINST_PATCHNAMES      713
#define IDC_DEFINST_PATCH           703
#define IDC_DEFINST_NOTENAMES       4118
#define IDC_DEFINST_DRUMS           1000
#define IDC_DEFINST_CTRLNAMES       102
#define IDC_DEFINST_BANKSELECT      5776
// The same number as IDC_ASSIGN_DEFINE, which belongs to Assign Instruments.
#define IDC_DEFINST_DEFINENAMES     711

// Define Names
#define IDC_DEFNAMES_PATCH          900
// The three kinds are consecutive, so id minus 900 gives 0 for patch, 1 for note and 2 for
// controller. Keep them adjacent and in order.
#define IDC_DEFNAMES_NOTE           901
#define IDC_DEFNAMES_CTRL           902
#define IDC_DEFNAMES_LIST           713
#define IDC_DEFNAMES_NEW            716
#define IDC_DEFNAMES_COPY           1002
#define IDC_DEFNAMES_DELETE         288
#define IDC_DEFNAMES_RENAME         1001
#define IDC_DEFNAMES_BASEDON        154
#define IDC_DEFNAMES_NAMES          702
#define IDC_DEFNAMES_CHANGE         1000

// Import Instrument Definitions
#define IDC_INSSELECT_LIST          713

// Help contexts
#define HELPCTX_DEFINEINSTRUMENTS   1018
#define HELPCTX_DEFINENAMES         1019

// Strings
#define IDS_INSTR_EXISTS            1038
#define IDS_NAMELIST_EXISTS         1039
// The four bank select methods are consecutive: 1057 + 2 gives 1059, IDS_BANKSEL_CTRL0. There is
// no room for a fifth, as 1061 is IDS_INSTR_DELETE.
#define IDS_BANKSEL_NORMAL          1057
#define IDS_BANKSEL_CTRL32          1058
#define IDS_BANKSEL_CTRL0           1059
#define IDS_BANKSEL_PATCH100        1060
#define IDS_INSTR_DELETE            1061
#define IDS_INSTR_DELETEINUSE       1062
#define IDS_ASSIGN_CLOSE            1063
#define IDS_NAMELIST_DELETE         1064
#define IDS_NAMELIST_DELETEINUSE    1065
#define IDS_NAMELIST_ADD            1066
#define IDS_PROMPT_TITLE            1067
#define IDS_INSTR_ADD               1068
#define IDS_PROMPT_NAME             1069
#define IDS_NAME_EDIT               1070
// Strings of one module share a single number space, unlike the controls of separate dialogs. 1111
// and 1112, just below, are the Sysx view's bank strings.
#define IDS_NAMELIST_COPY           1113
#define IDS_NAMELIST_RENAME         1114
#define IDS_INSTR_COPY              1115
#define IDS_INSTR_RENAME            1116
#define IDS_INSTR_IMPORT            1152
#define IDS_INSTR_EXPORT            1153
// reports of failed opens and writes
#define IDS_PORTS_INOPENFAILED      2440
#define IDS_PORTS_ADDFAILED         2441
#define IDS_PORTS_SAVEFAILED        2442
#define IDS_INSTRMAP_WRITEFAILED    2443
#define IDS_MASTERINS_WRITEFAILED   2444
#define IDS_INSTR_IMPORTFAILED      2445
#define IDS_INSTR_EXPORTFAILED      2446
#define IDS_INSTR_READFAILED        2447
#define IDS_INSTR_NOTITLES          2448
#define IDS_INSTR_BADNAME           2449
#define IDS_NAMELIST_BADTITLE       2450
#define IDS_MASTERINS_KEPTASIDE     2451
#define IDS_MASTERINS_UNREAD        2452
