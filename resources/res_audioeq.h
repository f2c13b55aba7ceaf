// Ids of the equalisers, Remove Silence, Split and Combine.
#pragma once

#define IDD_GRAPHEQ                 "GraphEQ"
#define IDC_GEQ_RESET               211
// the sliders 206-209, 214-219 and their gain labels 210, 220-228 (audio/cmds/eqbands.cpp)

#define IDD_PARAMEQ                 "ParamEQ"
#define IDC_PEQ_F1                  197
#define IDC_PEQ_F2                  198
#define IDC_PEQ_HIGHPASS            199
#define IDC_PEQ_LOWPASS             200
#define IDC_PEQ_BANDPASS            201
#define IDC_PEQ_BANDSTOP            202
#define IDC_PEQ_QUALITY             203
#define IDC_PEQ_GAIN                206
#define IDC_PEQ_CUT                 207
#define IDC_PEQ_F2LABEL             1028

#define IDD_REMSILENCE              "RemSilence"
#define IDC_RS_ATTACK               400
#define IDC_RS_OPEN                 401
#define IDC_RS_HOLD                 402
#define IDC_RS_CLOSE                403
#define IDC_RS_RELEASE              404
#define IDC_RS_GRANULARITY          405
#define IDC_RS_SPLIT                1023

#define IDD_AUDCOMBINE              "AUDCOMBINE"
#define IDC_COMBINE_POLY            901
#define IDC_COMBINE_MONO            902

#define IDS_AUDSPLIT_TITLE          461
#define IDS_AUDSPLIT_SAMPLES        1474
#define IDS_AUDSPLIT_MBT            1475
#define IDS_AUDSPLIT_SMPTE          1476
// the step's name in Edit > Undo while the right-button menu that names it is not there
#define IDS_AUDSPLIT_NAME           4610
