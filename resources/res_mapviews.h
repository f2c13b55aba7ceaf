// The Tempo, Meter/Key and Markers views and their dialogs.
#pragma once

// Names the strings and dialog templates that the tempo, meter/key and marker views load. The
// strings run from 933 to 945 without a gap, and the later undo texts sit apart at 1019 and from
// 1519.
#define IDS_METER_ADD               933
#define IDS_METER_DELETE            934
#define IDS_METER_CONFIRM           935
#define IDS_METER_CHANGE            936
#define IDS_MARKER_ADD              937
#define IDS_MARKER_DELETE           938
#define IDS_MARKER_CHANGE           939
// The four list headings are consecutive, so 940 plus a heading's place gives its string: place 2
// is 942, MBT.
#define IDS_MARKER_HEAD_SMPTE       940
#define IDS_MARKER_HEAD_LOCK        941
#define IDS_MARKER_HEAD_MBT         942
#define IDS_MARKER_HEAD_NAME        943
#define IDS_UNDO_INSERTTEMPO        944
#define IDS_UNDO_TEMPOSERIES        945
#define IDS_UNDO_DRAWTEMPOS         1019
#define IDS_UNDO_CHANGEMETERKEY     1519
#define IDS_UNDO_ADDMARKER          1522
#define IDS_UNDO_CHANGEMARKER       1523

#define IDD_METERCHANGE             "MeterChange"
#define IDD_MARKER                  "Marker"
#define IDD_TEMPO                   "Tempo"
#define IDD_TEMPOFILL               "TempoFill"

// Meter/Key dialog
#define IDC_METER_BEATS             718
#define IDC_METER_BEATVALUE         719
#define IDC_METER_MEASURE           720
#define IDC_METER_KEY               721
#define IDC_METER_MEASURELABEL      722
// Marker dialog
#define IDC_MARKER_NAME             702
// The time fields of several other dialogs also use 32535, such as IDC_NOTE_TIME and
// IDC_CHORD_TIME.
#define IDC_MARKER_TIME             32535
#define IDC_MARKER_LOCK             5136
