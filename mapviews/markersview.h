// The Markers view (a single-instance list of the song's markers) and the
// Marker dialog, which the Track view's marker band uses too.
#pragma once
#include <windows.h>

struct CMARKER;
class CMarkerSelection;

BOOL OpenMarkersView();
HWND GetMarkersViewWnd();
BOOL CloseMarkersView();
CMarkerSelection* GetMarkersViewSelection();
LRESULT CALLBACK MarkersViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Edits the caller's marker: OK writes the name (127 characters at most), the
// time and the lock flag into *pMarker and answers TRUE; Cancel changes nothing.
BOOL EditMarkerDialog(CMARKER* pMarker);
// Stores an edited copy of marker nIndex as one undoable step ("Change
// Marker"), the map sorted again inside it; FALSE (reported) when it fails.
BOOL ChangeMarkerAt(int nIndex, const CMARKER& marker);
