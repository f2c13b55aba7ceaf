// The Play List view.
#pragma once

// Numbers the Play List view's strings and the controls of its delay dialog.
#define IDS_PL_CANNOTLOAD           3
// The same string as IDS_CHORD_CANNOTSAVE in res_staffedit.h, so a new wording also shows in the
// chord library.
#define IDS_PL_CANNOTSAVE           4
#define IDS_PL_TITLE                1358
#define IDS_PL_UNTITLED             1359
#define IDS_PL_ADDFILTERS           1360
#define IDS_PL_ADDTITLE             1361
#define IDS_PL_ADDEXT               1362
#define IDS_PL_SETFILTERS           1363
#define IDS_PL_SAVETITLE            1364
#define IDS_PL_SETEXT               1365
#define IDS_PL_LOADTITLE            1366
#define IDS_PL_PLAYING              1369
#define IDS_PL_UNTITLEDSET          1370
#define IDS_PL_WAITSECONDS          1371
#define IDS_PL_READY                1375
#define IDS_PL_LOADING              1376
#define IDS_PL_WAITSEC              1378
#define IDS_PL_WAITKEY              1379
#define IDS_PL_END                  1380
#define IDS_PL_STARTNEXT            1381
#define IDS_PL_TOOMANY              1382
// Button n, counted from 0, takes 1610 + n, so the ninth is 1618. The strings must stay in button
// order.
#define IDS_PL_BUTTON_FIRST         1610    // the nine buttons' texts, through 1618

#define IDD_PLAYLISTDELAY           "PlayListDelay"
// The three delay choices are consecutive, 900 to 902, as CheckRadioButton needs for a radio
// group.
#define IDC_PL_NODELAY              900
#define IDC_PL_WAITKEY              901
#define IDC_PL_WAIT                 902
#define IDC_PL_SECONDS              2323
