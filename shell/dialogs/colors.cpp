/*
 * Turns drawing roles into colours through two tables: a role holds a palette index, and the
 * palette entry holds the colour. Seven pens and brushes are built from those tables and shared by
 * all callers, so a change to either table shows in them only after CreateRolePens has run.
 * Loading fills the roles from the configuration, fits the fixed colours to the screen, then adds
 * the system colours and makes the pens. Later changes go through ColorsChanged, which remakes the
 * pens before telling the views.
 */
#include "shell/dialogs/colors.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/viewproto.h"
#include "res_values.h"
#include "orvutil.h"
#include <stdlib.h>

static const char s_szSection[] = "Color Assignments";

// fixed colours are palette-relative, so a palette device picks its own match
PaletteEntry g_aPalette[PALETTE_COUNT] = {
    { PALETTERGB(0, 0, 0), IDS_PALETTE_FIRST + 0 },
    { PALETTERGB(0, 0, 127), IDS_PALETTE_FIRST + 1 },
    { PALETTERGB(0, 85, 0), IDS_PALETTE_FIRST + 2 },
    { PALETTERGB(0, 85, 85), IDS_PALETTE_FIRST + 3 },
    { PALETTERGB(85, 0, 0), IDS_PALETTE_FIRST + 4 },
    { PALETTERGB(85, 0, 85), IDS_PALETTE_FIRST + 5 },
    { PALETTERGB(85, 85, 0), IDS_PALETTE_FIRST + 6 },
    { PALETTERGB(85, 85, 85), IDS_PALETTE_FIRST + 7 },
    { PALETTERGB(192, 192, 192), IDS_PALETTE_FIRST + 8 },
    { PALETTERGB(0, 0, 255), IDS_PALETTE_FIRST + 9 },
    { PALETTERGB(0, 255, 0), IDS_PALETTE_FIRST + 10 },
    { PALETTERGB(0, 255, 255), IDS_PALETTE_FIRST + 11 },
    { PALETTERGB(255, 0, 0), IDS_PALETTE_FIRST + 12 },
    { PALETTERGB(255, 0, 255), IDS_PALETTE_FIRST + 13 },
    { PALETTERGB(255, 255, 0), IDS_PALETTE_FIRST + 14 },
    { PALETTERGB(255, 255, 255), IDS_PALETTE_FIRST + 15 },
    { 0, IDS_PALETTE_FIRST + 16 },      // system colours, filled by InitColors
    { 0, IDS_PALETTE_FIRST + 17 },
    { 0, IDS_PALETTE_FIRST + 18 },
    { 0, IDS_PALETTE_FIRST + 19 },
    { 0, IDS_PALETTE_FIRST + 20 },
    { 0, IDS_PALETTE_FIRST + 21 },
};

// Must stay in the order of palette entries 16 to 21. Roles 0 and 1 ship with 16 and 17, which
// makes them the system's window and window text colours.
static const int s_anSysColors[PALETTE_COUNT - PALETTE_FIXED] = {
    COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW
};

// palette index and name string of each role, as shipped
#define DEFAULT_COLOR_ROLES \
    { 16, IDS_ROLE_FIRST + 0 }, { 17, IDS_ROLE_FIRST + 1 }, { 3, IDS_ROLE_FIRST + 2 }, \
    { 9, IDS_ROLE_FIRST + 3 }, { 13, IDS_ROLE_FIRST + 4 }, { 2, IDS_ROLE_FIRST + 5 }, \
    { 4, IDS_ROLE_FIRST + 6 }, { 0, IDS_ROLE_FIRST + 7 }, { 1, IDS_ROLE_FIRST + 8 }, \
    { 2, IDS_ROLE_FIRST + 9 }, { 6, IDS_ROLE_FIRST + 10 }, { 9, IDS_ROLE_FIRST + 11 }, \
    { 13, IDS_ROLE_FIRST + 12 }, { 4, IDS_ROLE_FIRST + 13 }, { 5, IDS_ROLE_FIRST + 14 }, \
    { 12, IDS_ROLE_NOTEON }, { 13, IDS_ROLE_ACTIVECLIPS }, { 5, IDS_ROLE_INACTIVECLIPS }, \
    { 13, IDS_ROLE_MIDICLIPS }, { 12, IDS_ROLE_AUDIOCLIPS },

// The untouched copy to fall back on; the table below it starts out the same and is the one that
// gets edited.
const ColorRoleEntry g_aDefaultColorRoles[COLOR_ROLE_COUNT] = { DEFAULT_COLOR_ROLES };
ColorRoleEntry g_aColorRoles[COLOR_ROLE_COUNT] = { DEFAULT_COLOR_ROLES };

// NULL means not made yet, which the getters take as the signal to build the whole set.
static HPEN s_hpenRules, s_hpenMajorRules, s_hpenActiveClips, s_hpenInactiveClips;
static HBRUSH s_hbrBackground, s_hbrActiveClips, s_hbrInactiveClips;

COLORREF GetRoleColor(int nRole)
{
    // An unknown role is treated as window text, and a palette index out of range as entry 0, so
    // the lookup never leaves either table.
    if (nRole < 0 || nRole >= COLOR_ROLE_COUNT)
        nRole = CR_WINDOWTEXT;
    int i = g_aColorRoles[nRole].iPalette;
    return g_aPalette[i >= 0 && i < PALETTE_COUNT ? i : 0].cr;
}

// Handles given out earlier are dead after this. Callers should fetch them anew for each paint and
// have none selected into a DC at this moment.
void DeleteRolePens()
{
    // Holds the addresses of the handles, so that one loop can both delete each object and clear
    // its variable.
    HGDIOBJ* apObjects[] = {
        (HGDIOBJ*)&s_hpenRules, (HGDIOBJ*)&s_hpenMajorRules, (HGDIOBJ*)&s_hpenActiveClips,
        (HGDIOBJ*)&s_hpenInactiveClips, (HGDIOBJ*)&s_hbrBackground, (HGDIOBJ*)&s_hbrActiveClips,
        (HGDIOBJ*)&s_hbrInactiveClips,
    };
    for (HGDIOBJ* p : apObjects) {
        if (*p)
            DeleteObject(*p);
        *p = NULL;
    }
}

// Replaces all seven together and answers FALSE if any is missing; those that were made are kept.
BOOL CreateRolePens()
{
    DeleteRolePens();
    // Width 0 gives a line one pixel wide whatever the mapping mode.
    s_hpenRules = CreatePen(PS_SOLID, 0, GetRoleColor(CR_RULES));
    s_hpenMajorRules = CreatePen(PS_SOLID, 0, GetRoleColor(CR_MAJORRULES));
    s_hpenActiveClips = CreatePen(PS_SOLID, 0, GetRoleColor(CR_ACTIVECLIPS));
    s_hpenInactiveClips = CreatePen(PS_SOLID, 0, GetRoleColor(CR_INACTIVECLIPS));
    s_hbrBackground = CreateSolidBrush(GetRoleColor(CR_WINDOWBKGND));
    s_hbrActiveClips = CreateSolidBrush(GetRoleColor(CR_ACTIVECLIPS));
    s_hbrInactiveClips = CreateSolidBrush(GetRoleColor(CR_INACTIVECLIPS));
    return s_hpenRules && s_hpenMajorRules && s_hpenActiveClips && s_hpenInactiveClips
           && s_hbrBackground && s_hbrActiveClips && s_hbrInactiveClips;
}

// made on first use, so a caller before start-up's InitColors still gets one
template <class T> static T EnsureMade(T& h)
{
    if (!h)
        CreateRolePens();
    // h refers to the static variable itself, so it now holds the handle just made, or NULL if
    // that failed.
    return h;
}

HPEN GetRulesPen() { return EnsureMade(s_hpenRules); }
HPEN GetMajorRulesPen() { return EnsureMade(s_hpenMajorRules); }
HPEN GetActiveClipsPen() { return EnsureMade(s_hpenActiveClips); }
HPEN GetInactiveClipsPen() { return EnsureMade(s_hpenInactiveClips); }
HBRUSH GetBackgroundBrush() { return EnsureMade(s_hbrBackground); }
HBRUSH GetActiveClipsBrush() { return EnsureMade(s_hbrActiveClips); }
HBRUSH GetInactiveClipsBrush() { return EnsureMade(s_hbrInactiveClips); }

HDC BeginPaintFill(HWND hwnd, PAINTSTRUCT* pps)
{
    HDC hdc = BeginPaint(hwnd, pps);
    // fErase stays set when the window did not erase its own background, as with a class that has
    // no brush.
    if (hdc && pps->fErase)
        FillRect(hdc, &pps->rcPaint, GetBackgroundBrush());
    return hdc;
}

void InitColors()
{
    for (int i = PALETTE_FIXED; i < PALETTE_COUNT; i++)
        g_aPalette[i].cr = GetSysColor(s_anSysColors[i - PALETTE_FIXED]);
    // Comes after the palette loop, because the pens copy their colours at creation.
    CreateRolePens();
}

void ColorsChanged()
{
    CreateRolePens();
    // Sent after the pens are remade; views repainting earlier would still draw with the old ones.
    NotifyViews(NULL, HINT_COLORS, -1);
}

// Accepts a decimal number with blanks around it: " 12 " gives 12, while "12x", "-3" and "22" give
// nDefault.
int ParseColorAssignment(LPCSTR pszValue, int nDefault)
{
    while (*pszValue == ' ' || *pszValue == '\t')
        pszValue++;
    if (*pszValue < '0' || *pszValue > '9')
        return nDefault;
    char* pEnd;
    long l = strtol(pszValue, &pEnd, 10);
    while (*pEnd == ' ' || *pEnd == '\t')
        pEnd++;
    // Too large a number makes strtol answer LONG_MAX, which the range test turns away as well.
    return *pEnd || l >= PALETTE_COUNT ? nDefault : (int)l;
}

BOOL LoadColorAssignments()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (int i = 0; i < COLOR_ROLE_COUNT; i++) {
        // Set first, so a role whose name or value cannot be read keeps its shipped colour.
        g_aColorRoles[i] = g_aDefaultColorRoles[i];
        char szKey[64], szValue[32];
        // The key is the role's displayed name from the string table. Rewording that string
        // therefore cuts the role off from its saved value.
        if (!LoadString(hInst, g_aColorRoles[i].idName, szKey, sizeof szKey))
            continue;
        GetIniString(s_szSection, szKey, "", szValue, sizeof szValue, NULL);
        g_aColorRoles[i].iPalette = ParseColorAssignment(szValue, g_aColorRoles[i].iPalette);
    }
    // On a two-colour screen entries 0 to 14 turn black and only entry 15, white, is left alone.
    // Otherwise each fixed colour is replaced in place by the nearest one the screen offers.
    if (GETNUMBEROFCOLORS() == 2) {
        for (int i = 0; i < PALETTE_FIXED - 1; i++)
            g_aPalette[i].cr = RGB(0, 0, 0);
    } else if (HDC hdc = GetDC(NULL)) {
        for (int i = 0; i < PALETTE_FIXED; i++)
            g_aPalette[i].cr = GetNearestColor(hdc, g_aPalette[i].cr);
        ReleaseDC(NULL, hdc);
    }
    // Must be last: the pens depend on both the roles and the adjusted palette.
    InitColors();
    return TRUE;
}

void SaveColorAssignments()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (const ColorRoleEntry& role : g_aColorRoles) {
        char szKey[64];
        // Uses the same name as key as LoadColorAssignments does; a role without a name is
        // skipped.
        if (LoadString(hInst, role.idName, szKey, sizeof szKey))
            WriteIniInt(s_szSection, szKey, role.iPalette, NULL);
    }
}

// For shutdown. A getter called afterwards would make the whole set again.
void FreeColorObjects()
{
    DeleteRolePens();
}
