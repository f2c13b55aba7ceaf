// Ids of the Key Bindings dialog and its strings.
#pragma once

// Ties the Key Bindings dialog's lists, buttons and key choices to their control numbers, and
// gives the strings it shows. Control and string numbers are separate spaces, so a value may occur
// in both.
#define IDD_BINDING                 "Binding"
#define IDC_BIND_KEYLIST            105
#define IDC_BIND_FUNCLIST           107
#define IDC_BIND_COMBO              701
#define IDC_BIND_SAVE               714
#define IDC_BIND_BIND               716
#define IDC_BIND_DESCRIPTION        717
#define IDC_BIND_UNBIND             288
#define IDC_BIND_COMPUTER           901
#define IDC_BIND_MIDI               902
#define IDC_BIND_SHIFTKEY           903
#define IDC_BIND_SHIFTCTRL          904
#define IDC_BIND_KEYEDIT            4118
#define IDC_BIND_ENABLED            5136
#define IDC_BIND_ZAPALL             5776
#define IDC_BIND_NOFUNCTION         5777

#define IDS_BIND_ZAPALL             68
// One name stands for four strings: entry n, counted from 0, is 1040 + n. The next string starts
// at 1044, so a fifth entry would run into it.
#define IDS_BIND_LASTFILE1          1040    // through 1043
#define IDS_BIND_NOFUNCTION         1044
#define IDS_BIND_STDBUTTONS         1045
#define IDS_BIND_OK                 1046
#define IDS_BIND_CANCEL             1047
#define IDS_BIND_YES                1048
#define IDS_BIND_NO                 1049
#define IDS_BIND_MENUCMDS           1050
#define IDS_BIND_QELFILES           1051
#define IDS_BIND_NA                 1052
#define IDS_BIND_CTRLLETTER         1053
#define IDS_BIND_CTRLFKEY           1054
#define IDS_BIND_FKEY               1055
#define IDS_BIND_SHIFTFKEY          1056
