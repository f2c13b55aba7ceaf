// Resource ids of the utility library's tests (their own range, clear of the program's).
#pragma once
#define IDS_UT_LIST         61000   // "Alpha^*.a^Beta^*.b"
#define IDS_UT_PLAIN        61001   // "Plain text"
#define IDS_UT_LONG         61002   // 600 characters
#define IDS_UT_MISSING      61099   // not in the table
#define IDB_UT_RED_NAME     "UTRED"  // 8 x 6 red bitmap
