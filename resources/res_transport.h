// Transport, recording and Step Record: strings and the Step Record dialog.
#pragma once

// Numbers the prompts, status texts and dialog controls used for recording, synchronising and
// stepwise entry. The dialog is known by a name and its controls by numbers, which the dialog
// template has to use as well. Note values sit in unbroken runs, so a control id less the first of
// its run gives an index: 259 - 257 = 2.
#define IDS_STEP_SIZE_PROMPT        31
#define IDS_STEP_DURATION_PROMPT    32
#define IDS_SPLITTING_BY_CHANNEL    996
#define IDS_COUNT_IN                997
#define IDS_WAIT_MIDI_SYNC          999
#define IDS_WAIT_SMPTE_24           1001
#define IDS_WAIT_SMPTE_25           1002
#define IDS_WAIT_SMPTE_30           1003
#define IDS_WAIT_SMPTE_30DROP       1004
#define IDS_CHASING_TO              1005
#define IDS_LOOP_TAKE_ZAPPED        1007
#define IDS_TAKE_NAME               1502
#define IDS_RECORDING               1520
#define IDS_AUTO_PUNCH              1521
#define IDS_RECORDING_DISK_FULL     1526
#define IDS_STEP_RECORD             1528
#define IDS_STEP_CLOSE              1531
#define IDS_STEP_CANCEL             1532

// the Step Record dialog
#define IDD_STEPRECORD              "StepRecord"
#define IDC_STEP_FIRST              257     // 257..266 the note values, 267 other
#define IDC_STEP_OTHER              267
#define IDC_STEP_OTHERBTN           268
#define IDC_STEP_OTHERTEXT          269
#define IDC_STEP_SIZEGROUP          270
// Repeats the step-size run 14 higher: 257 becomes 271 and 267 becomes 281. The match ends there,
// since 282 is the follow choice and not the button beside "other".
#define IDC_DUR_FIRST               271     // 271..280 the note values, 281 other, 282 follow
#define IDC_DUR_OTHER               281
#define IDC_DUR_FOLLOW              282
#define IDC_DUR_OTHERBTN            283
#define IDC_DUR_OTHERTEXT           284
#define IDC_STEP_DOTTED             285
#define IDC_STEP_AUTOADVANCE        286
#define IDC_STEP_PATTERN            287
#define IDC_STEP_DELETE             288
#define IDC_STEP_ADVANCE            289
#define IDC_STEP_POSITIONLABEL      290
#define IDC_STEP_POSITION           291
#define IDC_STEP_SCROLL             292
