// Ids of the event-shaping commands' dialogs.
#pragma once

#define IDD_SLIDE                   "Slide"
#define IDD_TRANSPOSE               "Transpose"
#define IDD_LENGTH                  "Length"
#define IDD_VELOCITYSCALE           "VelocityScale"
#define IDC_SHAPE_AMOUNT            1552
#define IDC_SLIDE_MEASURES          1553
#define IDC_SLIDE_TICKS             1554
#define IDC_TRANSPOSE_DIATONIC      1809
#define IDC_LENGTH_PERCENT          117
#define IDC_LENGTH_STARTS           127
#define IDC_LENGTH_DURATIONS        128
#define IDC_VELSCALE_BEGIN          103
#define IDC_VELSCALE_END            104
#define IDC_VELSCALE_PERCENT        1308
