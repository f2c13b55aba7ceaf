// The window-free part of Step Record: note values, step and duration, the
// rhythm pattern and how the position moves along it.
#pragma once
#include <windows.h>

enum { STEP_NOTEVALUES = 10, STEP_CHOICE_OTHER = 10, STEP_CHOICE_FOLLOW = 11, STEP_PATTERNMAX = 64 };

// 4T, 2T, T, 2T/3, T/2, T/3, T/4, T/6, T/8, T/12 for T ticks per quarter note
void FillStepNoteValues(int nTimebase, LONG alValues[STEP_NOTEVALUES]);
// the step in ticks for a step choice 0..10
LONG StepRecordStep(const LONG* alValues, int nChoice, BOOL bDotted, LONG lOther);
// the note length in ticks for a duration choice 0..11, given the step
LONG StepRecordDuration(const LONG* alValues, int nChoice, BOOL bDotted, LONG lOther, LONG lStep);

// Rewrites the pattern in place: each played step becomes the digit of its
// place (1..9, then 0, repeating), a blank, "R" or "r" becomes the rest ".".
// Answers TRUE when anything changed; *pnLength gets the length.
BOOL NormalizeStepPattern(LPSTR pszPattern, int* pnLength);

// After a step: the pattern position and the position move on, over the rests.
void AdvanceStepPosition(LPCSTR pszPattern, LONG lStep, int* pnPatternPos, LONG* plPosition,
                         LONG lMaxPosition);
// After Delete: back one step and over the rests before it (never below 0).
void RetreatStepPosition(LPCSTR pszPattern, LONG lStep, int* pnPatternPos, LONG* plPosition);
