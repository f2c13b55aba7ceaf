// Ids of the event-shaping commands' dialogs.
#pragma once

// Gives the dialogs of the event-shaping commands their template names, control ids and messages.
// Control numbers repeat from dialog to dialog, so an id has meaning only together with its
// dialog.
#define IDD_SLIDE                   "Slide"
#define IDD_TRANSPOSE               "Transpose"
#define IDD_LENGTH                  "Length"
#define IDD_VELOCITYSCALE           "VelocityScale"
#define IDC_SHAPE_AMOUNT            1552
#define IDC_SLIDE_MEASURES          1553
#define IDC_SLIDE_TICKS             1554
#define IDC_TRANSPOSE_DIATONIC      1809
#define IDC_LENGTH_PERCENT          117
// 127 and 128 mean starts and durations in Quantize as well, and 117 is the percentage here and
// the strength there.
#define IDC_LENGTH_STARTS           127
#define IDC_LENGTH_DURATIONS        128
#define IDC_VELSCALE_BEGIN          103
#define IDC_VELSCALE_END            104
#define IDC_VELSCALE_PERCENT        1308
#define IDD_QUANTIZE                "QUANTIZE"
#define IDC_QUANT_RESOLUTION        153
#define IDC_QUANT_STRENGTH          117
#define IDC_QUANT_STARTS            127
#define IDC_QUANT_DURATIONS         128
// 118 to 120 are also fields of Groove Quantize, where they stand for duration, velocity and
// sensitivity.
#define IDC_QUANT_SWING             118
#define IDC_QUANT_WINDOW            119
#define IDC_QUANT_OFFSET            120
#define IDS_SEARCH_NOT_FOUND_AGAIN  65
#define IDS_SEARCH_NOT_FOUND        19
#define IDD_FITTOTIME               "FitToTime"
// The new Thru time is numbered after the old From and Thru, 32533 and 32534, so the ids do not
// follow the order of the lines.
#define IDC_FIT_NEWTHRU             32535
#define IDC_FIT_OLDFROM             32533
#define IDC_FIT_OLDTHRU             32534
#define IDC_FIT_TEMPOMAP            901
#define IDC_FIT_EVENTTIMES          902
#define IDC_FIT_FORMAT              4880
#define IDS_FIT_TWO_EVENTS          36
#define IDS_FIT_SAME_TICK           38
#define IDS_FIT_TEMPO_RANGE         39
