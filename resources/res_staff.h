// The Staff view's strings and the ids of its layout dialog.
#pragma once

#define IDS_STAFF_METERTOOLONG      1012
#define IDS_STAFF_NOGRAPHICS        1118
#define IDS_STAFF_TOOMANYSTAVES     1129
#define IDS_STAFF_UNTITLED          1130
#define IDS_STAFF_CLEF_TREBLE       1131
#define IDS_STAFF_CLEF_BASS         1132
#define IDS_STAFF_CLEF_GRAND        1133
#define IDS_STAFF_CLEF_ALTO         1134
#define IDS_STAFF_CLEF_TENOR        1135
#define IDS_STAFF_CLEF_OCTAVE       1136
#define IDS_STAFF_LAYOUTBTN         1139
#define IDS_STAFF_RES               1140
#define IDS_STAFF_FILL              1141
#define IDS_STAFF_TRIM              1142
#define IDS_STAFF_SNAP              1399
#define IDS_STAFF_SAMPLETEXT        1401
#define IDS_STAFF_TEXTFACE          1402

#define IDD_STAFFLAYOUT             "StaffLayout"
#define IDC_STAFF_BEAMRESTS         127
#define IDC_STAFF_SHOWPEDALS        128
#define IDC_STAFF_SHOWGRIDS         129
#define IDC_STAFF_CLEF              201
#define IDC_STAFF_SPLIT             202
#define IDC_STAFF_TRACKS            1045

// the Staff view's select tool (its button and hint)
#define IDS_STAFF_TIP_SELECT        4810
// the strip's other tools, kinds and note values, and its two readouts
#define IDS_STAFF_TIP_DRAW          4811
#define IDS_STAFF_TIP_ERASE         4812
#define IDS_STAFF_TIP_SCRUB         4813
#define IDS_STAFF_TIP_LYRIC         4814
#define IDS_STAFF_TIP_CHORD         4815
#define IDS_STAFF_TIP_EXPRESSION    4816
#define IDS_STAFF_TIP_HAIRPIN       4817
#define IDS_STAFF_TIP_PEDAL         4818
#define IDS_STAFF_TIP_NOTE          4819
#define IDS_STAFF_DURTITLE          4820
#define IDS_STAFF_DURPROMPT         4821
