// Key-signature names and the standard note values, from the string table.
#include "shell/dialogs/pitchname.h"
#include "shell/helpers/settings.h"
#include "res_values.h"
#include <string.h>

BOOL LoadKeySigName(int nKeySig, LPSTR pszBuf, int cchBuf)
{
    // Cleared before the range check, so a caller that ignores FALSE still finds an empty string.
    if (cchBuf > 0)
        pszBuf[0] = '\0';
    if (nKeySig < -7 || nKeySig > 7 || cchBuf <= 0)
        return FALSE;
    // Needs 15 consecutive string ids: -7 takes the first, 0 the eighth, 7 the last.
    return LoadStringA(GetModuleHandle(NULL), IDS_KEYSIG_FIRST + nKeySig + 7, pszBuf, cchBuf) > 0;
}

// The position here is the row number callers use. Triplets have 3/2 the divisor of the plain
// value: at 480 ticks per quarter, 8 gives 240 ticks and 12 gives 160.
static const struct { int nDivisor; UINT idName; } s_aNoteValues[] = {
    { 1, IDS_NOTEVALUE_WHOLE }, { 2, IDS_NOTEVALUE_HALF }, { 4, IDS_NOTEVALUE_QUARTER },
    { 8, IDS_NOTEVALUE_EIGHTH }, { 12, IDS_NOTEVALUE_EIGHTH3 }, { 16, IDS_NOTEVALUE_16TH },
    { 24, IDS_NOTEVALUE_16TH3 }, { 32, IDS_NOTEVALUE_32ND }, { 48, IDS_NOTEVALUE_32ND3 },
};
enum { NOTE_VALUE_COUNT = sizeof s_aNoteValues / sizeof s_aNoteValues[0] };

int GetNoteValueCount()
{
    return NOTE_VALUE_COUNT;
}

BOOL LoadNoteValueName(int nRow, LPSTR pszBuf, int cchBuf)
{
    if (cchBuf > 0)
        pszBuf[0] = '\0';
    if (nRow < 0 || nRow >= NOTE_VALUE_COUNT || cchBuf <= 0)
        return FALSE;
    return LoadStringA(GetModuleHandle(NULL), s_aNoteValues[nRow].idName, pszBuf, cchBuf) > 0;
}

int GetNoteValue(int nRow)
{
    return nRow >= 0 && nRow < NOTE_VALUE_COUNT ? s_aNoteValues[nRow].nDivisor : 0;
}

int FindNoteValueByName(LPCSTR psz)
{
    char szName[81];
    // Names come from the string table, so the match follows the loaded resources; rows whose name
    // fails to load are passed over.
    for (int i = 0; i < NOTE_VALUE_COUNT; i++)
        if (LoadNoteValueName(i, szName, sizeof szName) && !lstrcmpiA(szName, psz))
            return s_aNoteValues[i].nDivisor;
    return 0;
}
