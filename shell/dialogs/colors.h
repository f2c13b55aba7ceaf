// Colour roles: views paint with roles, each pointing into a palette of 16
// fixed and 6 system colours. The pens and brushes that views use all the time
// are made once per change; callers select them and never delete them.
#pragma once
#include <windows.h>

enum { PALETTE_COUNT = 22, PALETTE_FIXED = 16, COLOR_ROLE_COUNT = 20 };

enum ColorRole {
    CR_WINDOWBKGND = 0, CR_WINDOWTEXT = 1, CR_RULES = 2, CR_MAJORRULES = 3, CR_VALUES = 4,
    CR_DRAWING = 5, CR_ERASING = 6, CR_EVNOTE = 7, CR_EVKEYAFT = 8, CR_EVCONTROL = 9,
    CR_EVPATCH = 10, CR_EVCHANAFT = 11, CR_EVWHEEL = 12, CR_EVSYSX = 13, CR_EVSPECIAL = 14,
    CR_NOTEON = 15, CR_ACTIVECLIPS = 16, CR_INACTIVECLIPS = 17, CR_MIDICLIPS = 18,
    CR_AUDIOCLIPS = 19
};

struct PaletteEntry { COLORREF cr; UINT idName; };
struct ColorRoleEntry { int iPalette; UINT idName; };

extern PaletteEntry g_aPalette[PALETTE_COUNT];
extern ColorRoleEntry g_aColorRoles[COLOR_ROLE_COUNT];
extern const ColorRoleEntry g_aDefaultColorRoles[COLOR_ROLE_COUNT];

COLORREF GetRoleColor(int nRole);

HPEN GetRulesPen();
HPEN GetMajorRulesPen();
HPEN GetActiveClipsPen();
HPEN GetInactiveClipsPen();
HBRUSH GetBackgroundBrush();
HBRUSH GetActiveClipsBrush();
HBRUSH GetInactiveClipsBrush();
BOOL CreateRolePens();
void DeleteRolePens();

// BeginPaint, filling the invalid rectangle with the background brush when
// the paint record asks for erasing
HDC BeginPaintFill(HWND hwnd, PAINTSTRUCT* pps);

// the system colours into palette entries 16..21, then the pens remade
void InitColors();
// pens remade and HINT_COLORS broadcast
void ColorsChanged();
// the role table from the defaults and [Color Assignments]; answers TRUE
BOOL LoadColorAssignments();
// every role to [Color Assignments]
void SaveColorAssignments();
void FreeColorObjects();

// Reads one role's value from the INI text: the palette index, or nDefault
// when the text is no number or names no palette entry.
int ParseColorAssignment(LPCSTR pszValue, int nDefault);

// the Colors command; TRUE on OK
BOOL ColorsDialog();
