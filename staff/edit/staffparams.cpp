// The Staff view's property dialogs for notes, lyrics, expressions, hairpins
// and pedals, and the draw settings' snap and displays.
#include "staff/edit/staffparams.h"
#include <stdio.h>
#include <string.h>
#include "resource.h"
#include "res_staffedit.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/services.h"

// Edits one event at a time through field dialogs, and does the tick and note-value arithmetic for
// the draw settings. Each property function describes its controls in a DlgField array, runs it
// through RunStaffDialog, which swaps the help context in and back out, and reads the results by
// array position. The changes go to a copy that is assigned to *pEvent only at the end, so a
// return of 0 leaves the event as it was. Storing the event in a clip is left to the caller.
static BOOL RunStaffDialog(HWND hwndParent, LPCSTR pszTemplate, DlgField* pFields, int nFields)
{
    UINT nOld = SetHelpContext(HELP_STAFFEVENT);
    BOOL bOk = DoFieldDialog(hwndParent, pszTemplate, pFields, nFields, NULL);
    SetHelpContext(nOld);
    return bOk;
}

// The pitch field packs two values: the key in the low byte and the enharmonic spelling in the
// next. Key 60 with spelling 2 travels as 572 and is split again afterwards. Channels are stored
// from 0 but shown from 1.
short EditNoteParams(HWND hwndParent, CEVENT* pEvent, int nKeySignature)
{
    DlgField a[5] = {
        { IDC_SEV_TIME, VT_MBT, pEvent->GETTIME(), 0, 0 },
        { IDC_SEV_PITCH, VT_PITCH, pEvent->GETKEY() | (pEvent->GETENHARMONICSPELLING() << 8), (short)nKeySignature, 127 },
        { IDC_SEV_VELOCITY, VT_INT, pEvent->GETVELOCITY(), 0, 127 },
        { IDC_SEV_DURATION, VT_DURATION, (WORD)pEvent->GETDURATION(), 0, -1 },
        { IDC_SEV_CHANNEL, VT_INT, pEvent->GETCHANNEL() + 1, 1, 16 },
    };
    if (!RunStaffDialog(hwndParent, "NoteParams", a, 5)) return 0;
    CEVENT e(*pEvent);
    if (!e.SETTIME((LONG)a[0].lValue)) return 0;
    e.SETKEY((int)(a[1].lValue & 0xFF));
    e.SETENHARMONICSPELLING((int)((a[1].lValue >> 8) & 0xFF));
    e.SETVELOCITY((int)a[2].lValue);
    e.SETDURATION((int)(WORD)a[3].lValue);
    e.SETCHANNEL((int)a[4].lValue - 1);
    *pEvent = e;
    return 1;
}

// lyrics and expressions: the time and a text of at most 31 characters
static short EditTextParams(HWND hwndParent, CEVENT* pEvent, LPCSTR pszTemplate)
{
    // The dialog field holds a pointer to this buffer, so the typed text comes back in sz itself
    // and not in lValue.
    char sz[32];
    lstrcpyn(sz, pEvent->GETTEXT(), sizeof sz);
    DlgField a[2] = {
        { IDC_SEV_TIME, VT_MBT, pEvent->GETTIME(), 0, 0 },
        { IDC_SEV_TEXT, VT_TEXT, (LONG_PTR)sz, 0, sizeof sz },
    };
    if (!RunStaffDialog(hwndParent, pszTemplate, a, 2)) return 0;
    CEVENT e(*pEvent);
    if (!e.SETTIME((LONG)a[0].lValue) || !e.SETTEXT(sz)) return 0;
    *pEvent = e;
    return 1;
}

short EditLyricParams(HWND hwndParent, CEVENT* pEvent)
{
    return EditTextParams(hwndParent, pEvent, "LyricParams");
}

short EditExpressionParams(HWND hwndParent, CEVENT* pEvent)
{
    return EditTextParams(hwndParent, pEvent, "ExpressionParams");
}

short EditHairpinParams(HWND hwndParent, CEVENT* pEvent)
{
    DlgField a[3] = {
        { IDC_SEV_TIME, VT_MBT, pEvent->GETTIME(), 0, 0 },
        { IDC_SEV_CRESCENDO, FK_RADIO, pEvent->GETISCRESCENDO() ? 0 : 1, IDC_SEV_CRESCENDO, IDC_SEV_DIMINUENDO },
        { IDC_SEV_DURATION, VT_DURATION, (WORD)pEvent->GETDURATION(), 0, -1 },
    };
    if (!RunStaffDialog(hwndParent, "HairpinParams", a, 3)) return 0;
    CEVENT e(*pEvent);
    if (!e.SETTIME((LONG)a[0].lValue)) return 0;
    // The radio value is the position within the group: 0 is crescendo, 1 diminuendo.
    e.SETISCRESCENDO(a[1].lValue == 0);
    e.SETDURATION((int)(WORD)a[2].lValue);
    *pEvent = e;
    return 1;
}

short EditPedParams(HWND hwndParent, CEVENT* pEvent)
{
    DlgField a[3] = {
        { IDC_SEV_TIME, VT_MBT, pEvent->GETTIME(), 0, 0 },
        { IDC_SEV_CHANNEL, VT_INT, pEvent->GETCHANNEL() + 1, 1, 16 },
        { IDC_SEV_VALUE, VT_INT, pEvent->m_bData2 & 0x7F, 0, 127 },
    };
    if (!RunStaffDialog(hwndParent, "PedParams", a, 3)) return 0;
    CEVENT e(*pEvent);
    if (!e.SETTIME((LONG)a[0].lValue)) return 0;
    e.SETCHANNEL((int)a[1].lValue - 1);
    // Only the low seven bits are the shown value; the top bit is carried over. A byte of 0xC0
    // edited to 100 becomes 0xE4.
    e.m_bData2 = (BYTE)((e.m_bData2 & 0x80) | (a[2].lValue & 0x7F));
    *pEvent = e;
    return 1;
}

// ---------------------------------------------------------------------------
// Draw settings

int SnapForInput(const StaffInputNote& in, int nPpq)
{
    // The lowest set bit of the two lengths decides the grid, and the 8 stops the loop after three
    // doublings at most. At 120 ticks a length of 6 gives 14, one shift and a snap of 30; a length
    // of 32 gives 120.
    unsigned b = (unsigned)(in.nExtra32nds | in.nDur32 | 8);
    int a = nPpq / 8;
    while (!(b & 1)) {
        b >>= 1;
        a *= 2;
    }
    // A scale of 32 means no tuplet; any other value takes two thirds of the step, so 30 becomes
    // 20.
    return in.nTupletScale != 32 ? 2 * a / 3 : a;
}

// Lengths count in 32nds, and a dotted one shares the button of its plain value: 24 is 16 plus
// half, so button 12 with the dot. A length not in the table, such as 5, falls back to button 14
// undotted.
int DurationButtonOfNote(int nDur32, BOOL* pbDotted)
{
    static const struct { int nDur32, nButton; BOOL bDot; } s_a[] = {
        { 1, 16, FALSE }, { 2, 15, FALSE }, { 3, 15, TRUE }, { 4, 14, FALSE }, { 6, 14, TRUE },
        { 8, 13, FALSE }, { 12, 13, TRUE }, { 16, 12, FALSE }, { 24, 12, TRUE }, { 32, 11, FALSE },
        { 48, 11, TRUE },
    };
    for (const auto& r : s_a)
        if (r.nDur32 == nDur32) { *pbDotted = r.bDot; return r.nButton; }
    *pbDotted = FALSE;
    return 14;
}

void FormatInputTicks(int nTicks, int nPpq, BOOL bEmptyZero, LPSTR psz, int cch)
{
    if (bEmptyZero && nTicks == 0) { if (cch > 0) psz[0] = 0; return; }
    // Keeps the division below from dividing by zero.
    if (nPpq <= 0) nPpq = 1;
    // At 120 ticks per beat, 250 shows as 2:010, while 90 has no whole beat and shows as plain 90.
    unsigned uBeats = (unsigned)nTicks / (unsigned)nPpq, uTicks = (unsigned)nTicks % (unsigned)nPpq;
    if (uBeats == 0) snprintf(psz, cch, "%u", uTicks);
    else snprintf(psz, cch, "%u:%03u", uBeats, uTicks);
}
