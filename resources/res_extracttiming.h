// Extract Timing: its dialog and texts.
#pragma once

// Names the Extract Timing dialog, its controls and its two texts.
#define IDD_EXTRACTTIMING           "ExtractTiming"
#define IDC_ET_TRIGGER              169
#define IDC_ET_MINLENGTH            405
#define IDC_ET_STEADY               1026
#define IDC_ET_PULSENOTE            1030
#define IDC_ET_TONOTES              1025
#define IDC_ET_KEY                  406
#define IDC_ET_TEMPOS               1024
#define IDC_ET_VARY                 900
#define IDC_ET_SAME                 901
#define IDC_ET_VELOCITY             117
#define IDC_ET_VELGROUP             163
// 3 comes right after IDOK and IDCANCEL and equals the system's IDABORT, so a handler for one also
// answers to the other.
#define IDC_ET_PREVIEW              3

#define IDS_ET_ONCLIPBOARD          99
#define IDS_ET_NOSTEADYBEAT         1461
