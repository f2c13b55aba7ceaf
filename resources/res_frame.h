// Ids of the frame, its menu bar, accelerators, status line and start-up.
#pragma once

// Names the frame's menu, accelerators and pictures, and numbers its commands, child windows and
// general strings. Command ids are grouped in ranges by subject and reach the frame in WM_COMMAND,
// from menus and keys or from a script through CWinQelHost::SendCommand. A command's help line is
// the string with the same number, so a new command takes a string id as well. The popups' own
// help lines use round numbers just below most groups, such as 100 and 500.
#define IDR_FRAME_MENU              "WINMOLV"
// Accelerator tables are resources looked up by name, so these spellings must match the resource
// script exactly.
#define IDR_ACCEL_BASIC             "BasicAccelerators"
#define IDR_ACCEL_NONTEXT           "NonTextAccelerators"
#define IDR_ACCEL_DOSVIEW           "DosViewAccelerators"
#define IDI_FRAME                   "Ostrel"
#define IDB_WALLPAPER               "WALLPAPER1"

// File
#define IDM_FILE_NEW                101
#define IDM_FILE_OPEN               102
#define IDM_FILE_SAVE               103
#define IDM_FILE_SAVEAS             104
#define IDM_FILE_MERGE              105
#define IDM_FILE_EXTRACT            106
#define IDM_FILE_PRINTPREVIEW       107
#define IDM_FILE_PRINT              108
#define IDM_FILE_PRINTSETUP         109
#define IDM_FILE_EXIT               110
// A Help command with a number from the File range, so a range test on the id does not tell which
// menu a command is in.
#define IDM_HELP_ABOUT              111
// The four recent-file ids run on from 112 to 115, so the entry's index is the id less 112. Keep
// them together and in order.
#define IDM_FILE_RECENT1            112
#define IDM_FILE_RECENT2            113
#define IDM_FILE_RECENT3            114
#define IDM_FILE_RECENT4            115
#define IDM_FILE_INFO               116
#define IDM_FILE_COMPACTAUDIO       117
#define IDM_FILE_CLEANAUDIODISK     118
#define IDM_FILE_EXPORTWAVE         119
// 198 and 199 close the File range; 200 is already the help line of the Realtime popup.
#define IDM_FILE_SEND               198
#define IDM_FILE_TOOL               199

// Realtime
#define IDM_RT_PLAY                 201
#define IDM_RT_RECORD               202
#define IDM_RT_REWIND               203
#define IDM_RT_STEPRECORD           204
#define IDM_RT_RECORDMODE           205
#define IDM_RT_REJECTLOOPTAKE       206
#define IDM_RT_AUTOSHUTTLE          207
#define IDM_RT_UPDATEPATCHCACHE     208
#define IDM_RT_PANIC                209
#define IDM_RT_VIRTUALPIANO         210

// Edit, selection
#define IDM_SEL_BYTIME              301
// The From and Thru commands alternate: odd numbers set From and even ones Thru, from 303 to 306.
#define IDM_SEL_FROMNOW             303
#define IDM_SEL_THRUNOW             304
#define IDM_SEL_FROMSTART           305
#define IDM_SEL_THRUEND             306
#define IDM_SEL_ALL                 307
#define IDM_SEL_NONE                308
#define IDM_SEL_BYFILTER            309

// GoTo
#define IDM_GOTO_TIME               401
#define IDM_GOTO_FROM               402
#define IDM_GOTO_THRU               403
#define IDM_GOTO_BEGINNING          404
#define IDM_GOTO_END                405
#define IDM_GOTO_PREVMEASURE        406
#define IDM_GOTO_NEXTMEASURE        407
#define IDM_GOTO_SEARCH             408
#define IDM_GOTO_SEARCHNEXT         409

// Edit, audio
#define IDM_AUDIO_REVERSE           451
// The audio commands have 451 to 467, between GoTo and the rest of Edit, and leave out 457 and 463
// to 466.
#define IDM_AUDIO_REMOVESILENCE     452
#define IDM_AUDIO_LOUDER            453
#define IDM_AUDIO_QUIETER           454
#define IDM_AUDIO_NORMALIZE         455
#define IDM_AUDIO_FADE              456
#define IDM_AUDIO_GRAPHICEQ         458
#define IDM_AUDIO_PARAMEQ           459
#define IDM_AUDIO_EXTRACTTIMING     460
// String 461 is also IDS_AUDSPLIT_TITLE, so the command and that string have to be renumbered
// together.
#define IDM_AUDIO_SPLIT             461
#define IDM_AUDIO_COMBINE           462
#define IDM_AUDIO_CROSSFADE         467

// Edit
#define IDM_EDIT_UNDO               501
#define IDM_EDIT_REDO               502
#define IDM_EDIT_HISTORY            503
#define IDM_EDIT_COPY               504
#define IDM_EDIT_CUT                505
#define IDM_EDIT_PASTE              506
#define IDM_EDIT_PASTESPECIAL       507
#define IDM_EDIT_QUANTIZE           508
#define IDM_EDIT_INTERPOLATE        509
#define IDM_EDIT_LENGTH             510
#define IDM_EDIT_SLIDE              511
#define IDM_EDIT_RETROGRADE         512
#define IDM_EDIT_TRANSPOSE          513
#define IDM_EDIT_FITTOTIME          514
#define IDM_EDIT_FITIMPROV          515
#define IDM_EDIT_NEVER              516
#define IDM_EDIT_SCALEVELOCITY      518
#define IDM_EDIT_GROOVEQUANTIZE     519
#define IDM_EDIT_DELETE             520

// View
#define IDM_VIEW_EVENTLIST          552
// 550 is the View popup's help line, so the group's ids start above it.
#define IDM_VIEW_PIANOROLL          553
#define IDM_VIEW_STAFF              554
#define IDM_VIEW_CONTROLLERS        555
#define IDM_VIEW_TEMPO              556
#define IDM_VIEW_METERKEY           557
#define IDM_VIEW_MARKERS            558
#define IDM_VIEW_FADERS             559
#define IDM_VIEW_PLAYLIST           560
#define IDM_VIEW_SYSX               561
// 562 is passed over here; CWinQelHost::Prompt hands that number to PromptValue.
#define IDM_VIEW_BIGTIME            563
#define IDM_VIEW_LYRICS             564
#define IDM_VIEW_AUTOACTIVATE       565
#define IDM_VIEW_DOSKEYS            566
// Four window-switching commands, one for each F6 key combination, numbered without a gap from 567
// to 570.
#define IDM_VIEW_SWITCH_F6          567
#define IDM_VIEW_SWITCH_SHIFTF6     568
#define IDM_VIEW_SWITCH_CTRLF6      569
#define IDM_VIEW_SWITCH_ALTF6       570
#define IDM_VIEW_REMEMBERLAYOUT     571
// The two audio views come after the switching commands, so the views are not one unbroken range.
#define IDM_VIEW_AUDIO              572
#define IDM_VIEW_AUDIOMETERS        573

// Insert
#define IDM_INSERT_PATCHCHANGE      601
#define IDM_INSERT_WAVEFILE         602
#define IDM_INSERT_TEMPOCHANGE      603
#define IDM_INSERT_METERKEYCHANGE   604
#define IDM_INSERT_CONTROLLERS      605
#define IDM_INSERT_TEMPOSERIES      606

// Track
#define IDM_TRACK_NAME              651
#define IDM_TRACK_STATUS            652
#define IDM_TRACK_ARCHIVE           653
#define IDM_TRACK_TIMEPLUS          655
#define IDM_TRACK_KEYPLUS           656
#define IDM_TRACK_VELPLUS           657
// 654 and 658 are not used in this group, so code that walks the Track ids must not count on a
// full run.
#define IDM_TRACK_PORT              659
#define IDM_TRACK_CHANNEL           660
#define IDM_TRACK_BANK              661
#define IDM_TRACK_PATCH             662
#define IDM_TRACK_VOLUME            663
#define IDM_TRACK_PAN               664
#define IDM_TRACK_CLONE             665
#define IDM_TRACK_KILL              666
#define IDM_TRACK_WIPE              667
#define IDM_TRACK_SORT              668
#define IDM_TRACK_SOLO              669
#define IDM_TRACK_UNSOLO            670

// Window
#define IDM_WINDOW_TILEROWS         720
#define IDM_WINDOW_TILECOLUMNS      721
#define IDM_WINDOW_CASCADE          722
#define IDM_WINDOW_CLOSEALL         723
#define IDM_WINDOW_ARRANGEICONS     724
#define IDM_WINDOW_MINIMIZEALL      725
// An MDI client numbers its child windows upwards from its first child id. From 750 the fiftieth
// child gets 799, the last number before the Settings group and its help line at 800.
#define IDM_WINDOW_FIRSTCHILD       750

// Settings
#define IDM_SET_CLOCK               801
// The Settings ids run from 801 to 816 without a gap, and the next range begins with the Help
// popup's line at 850.
#define IDM_SET_METRONOME           802
#define IDM_SET_TIMEBASE            803
#define IDM_SET_CHANNELFILTER       804
#define IDM_SET_MIDIECHO            805
#define IDM_SET_MIDIOUTPUT          806
#define IDM_SET_TYPEFILTER          807
#define IDM_SET_CHANNELTABLE        808
#define IDM_SET_TIMEFORMAT          809
#define IDM_SET_AUTOSAVE            810
#define IDM_SET_MIDIDEVICES         811
#define IDM_SET_KEYBINDINGS         812
#define IDM_SET_INIFILES            813
#define IDM_SET_COLORS              814
#define IDM_SET_AUDIO               815
#define IDM_SET_ASSIGNINSTRUMENTS   816

// Help
#define IDM_HELP_ONVIEW             851
#define IDM_HELP_CONTENTS           852
#define IDM_HELP_QUESTIONS          853
#define IDM_HELP_README             854
#define IDM_HELP_SHORTCUTS          855
#define IDM_HELP_SEARCH             856
#define IDM_HELP_HOWTOUSE           858

// Menu-bar positions
#define MENUPOS_WINDOW              8

// Child ids of the frame
#define IDC_MDICLIENT               3244
// A child window's id may come in the same WM_COMMAND word as a command, and 100 lies just below
// the first File command, 101.
#define IDC_FULLWINDOWCHILD         100

// Strings
#define IDS_APP_TITLE               1000
#define IDS_NO_GDI                  1081
// These strings do not follow the command ranges. A new one has to avoid command numbers too,
// since those are help lines in the same string table.
#define IDS_NO_TIMERS               27
#define IDS_LOW_MEMORY_UNDO         1037
#define IDS_ONE_FILE_ONLY           1088
#define IDS_MSGLINE_DEFAULT         1910
#define IDS_MSGLINE_ESCAPE          1911
