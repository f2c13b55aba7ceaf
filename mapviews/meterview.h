// The Meter/Key view (a single-instance list of the song's meter and key
// changes) and the Meter/Key dialog.
#pragma once
#include <windows.h>

struct CMETERKEY;
class CMeterSelection;

BOOL OpenMeterView();
HWND GetMeterViewWnd();
BOOL CloseMeterView();
CMeterSelection* GetMeterViewSelection();
LRESULT CALLBACK MeterViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Edits one change. OK writes the four values into *pmk and answers TRUE;
// pbMeter and pbKey (either may be NULL) tell what differs from before.
BOOL MeterChangeDialog(CMETERKEY* pmk, BOOL bMeasureEditable, BOOL* pbMeter, BOOL* pbKey);
// Insert > Meter/Key Change: a change at the measure of the one in force at Now.
void InsertMeterKeyChange();

// "%5u\t%2d/%2d\t%s" of the change: measure, beats, beat value, key name.
void FormatMeterRow(const CMETERKEY& mk, LPSTR pszOut, int cchOut);
