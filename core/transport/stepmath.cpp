/*
 * Turns note choices into ticks and walks a position along a rhythm pattern, keeping no state:
 * table, pattern and position belong to the caller. FillStepNoteValues has to run first, since
 * step and duration read its table. The step then feeds the duration when that follows it.
 */
#include "core/transport/stepmath.h"
#include <string.h>

void FillStepNoteValues(int nTimebase, LONG alValues[STEP_NOTEVALUES])
{
    LONG t = nTimebase;
    // Integer division drops fractions: 120 ticks give 80 for 2T/3 and 10 for T/12.
    const LONG al[STEP_NOTEVALUES] = { 4 * t, 2 * t, t, 2 * t / 3, t / 2, t / 3, t / 4, t / 6, t / 8, t / 12 };
    for (int i = 0; i < STEP_NOTEVALUES; i++)
        alValues[i] = al[i];
}

static LONG NoteValue(const LONG* alValues, int nChoice, BOOL bDotted)
{
    // A choice outside the table counts as 2, the quarter note.
    if (nChoice < 0 || nChoice >= STEP_NOTEVALUES)
        nChoice = 2;
    LONG l = alValues[nChoice];
    return bDotted ? l * 3 / 2 : l;
}

LONG StepRecordStep(const LONG* alValues, int nChoice, BOOL bDotted, LONG lOther)
{
    if (nChoice == STEP_CHOICE_OTHER)
        return lOther;
    return NoteValue(alValues, nChoice, bDotted);
}

LONG StepRecordDuration(const LONG* alValues, int nChoice, BOOL bDotted, LONG lOther, LONG lStep)
{
    if (nChoice == STEP_CHOICE_OTHER)
        return lOther;
    LONG l = nChoice == STEP_CHOICE_FOLLOW ? lStep : NoteValue(alValues, nChoice, bDotted);
    // One tick short of the full value, so a 120 tick step gives a 119 tick note that ends before
    // the next begins.
    return l - 1;
}

BOOL NormalizeStepPattern(LPSTR pszPattern, int* pnLength)
{
    BOOL bChanged = FALSE;
    int n = 0;
    for (; pszPattern[n]; n++) {
        char chDigit = (char)('0' + (n + 1) % 10);
        char& ch = pszPattern[n];
        if (ch == '.' || ch == chDigit)
            continue;
        ch = (ch == ' ' || ch == 'R' || ch == 'r') ? '.' : chDigit;
        bChanged = TRUE;
    }
    if (pnLength)
        *pnLength = n;
    return bChanged;
}

static BOOL IsRestAt(LPCSTR psz, int nLen, int i)
{
    return nLen > 0 && i >= 0 && i < nLen && psz[i] == '.';
}

void AdvanceStepPosition(LPCSTR pszPattern, LONG lStep, int* pnPatternPos, LONG* plPosition,
                         LONG lMaxPosition)
{
    int nLen = (int)strlen(pszPattern);
    // a pattern of rests only would never end: one turn at most
    int nTurns = nLen > 0 ? nLen : 1;
    do {
        if (nLen > 0)
            *pnPatternPos = (*pnPatternPos + 1) % nLen;
        // Written as a subtraction so the sum cannot overflow. At the limit the position stays
        // while the pattern still moves.
        if (*plPosition <= lMaxPosition - lStep)
            *plPosition += lStep;
    } while (IsRestAt(pszPattern, nLen, *pnPatternPos) && --nTurns > 0);
}

void RetreatStepPosition(LPCSTR pszPattern, LONG lStep, int* pnPatternPos, LONG* plPosition)
{
    int nLen = (int)strlen(pszPattern);
    int nTurns = nLen > 0 ? nLen : 1;
    do {
        // Place 0, or one beyond a shortened pattern, wraps to the last place.
        if (nLen > 0)
            *pnPatternPos = *pnPatternPos > 0 && *pnPatternPos <= nLen ? *pnPatternPos - 1 : nLen - 1;
        if (*plPosition >= lStep)
            *plPosition -= lStep;
    } while (IsRestAt(pszPattern, nLen, *pnPatternPos) && --nTurns > 0);
}
