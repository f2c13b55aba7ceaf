// Pitch names and note values: key numbers to names and back, staff steps,
// key-signature names and the standard note values. The spelling
// (pitchspell.cpp) makes no window calls; the key-signature and note-value
// names come from the string table (pitchname.cpp).
#pragma once
#include "orvtypes.h"
#include "tarvek.h"

// the octave number shown for keys 0..11 (a setting, -8..89)
extern int g_nBaseOctave;

enum { NOTENAME_MAX = 8 };          // a name's buffer: "C#100" and the terminator fit
enum { KEY_WILDCARD = 0x80 };       // 0x80 + pitch class: the pitch in any octave

// Writes the name of nKey (0..127, or 0x80..0x8B for any octave) into pszOut
// (NOTENAME_MAX bytes): letter, accidental (a blank for natural), octave or "?".
// nChoice 0 spells by nKeySig (-7..7), 1..3 by the enharmonic choice rows.
// Keys outside 0..139 give "???". Answers TRUE.
BOOL KeyToNoteName(int nKey, int nKeySig, LPSTR pszOut, int nChoice);

// A typed name to a key: the key, 0x80 + pitch class for "C?" when bWildcard,
// or -1. *pnChoice (may be NULL) gets the enharmonic choice of the spelling.
int ParseNoteName(LPCSTR psz, BOOL bWildcard, int nKeySig, int* pnChoice);

// 0 when nKeySig's row spells the pitch class with chAcc ('"', 'b', ' ', '#',
// 'x'), 1 or 3 when that choice's row does, else 2.
int EnharmonicChoice(int nPitchClass, char chAcc, int nKeySig);

// The staff step (0 = C of the octave of key 0) in the low byte, the accidental
// character in the high byte (bit 7 set when the key signature implies it), or
// -1 for a key outside 0..127.
int KeyToStaffStep(int nKey, int nKeySig, int nChoice);

// nStep: the step in the low byte, an accidental character in the high byte;
// a high byte of 0 or with bit 7 set lets the key signature decide. Answers the
// key in the low word and the letter index (0 = C) in the high word.
LONG StaffStepToKey(int nStep, int nKeySig, int* pnChoice);

// the name of a key signature -7..7 (string table); FALSE and "" outside
BOOL LoadKeySigName(int nKeySig, LPSTR pszBuf, int cchBuf);

// The standard note values, whole to 32nd triplet: a row's divisor of a whole
// note (a length of timebase * 4 / divisor ticks) and its name.
int GetNoteValueCount();
BOOL LoadNoteValueName(int nRow, LPSTR pszBuf, int cchBuf);
int GetNoteValue(int nRow);                 // 0 for a bad row
int FindNoteValueByName(LPCSTR psz);        // the divisor, or 0 (case ignored)

// The program's pitch-name object handed to the engine: names keys as
// KeyToNoteName does, nSpelling being the enharmonic choice.
class CDiatonicString : public IDIATONICSTRING {
public:
    void KEYTONAME(int nKey, int nSpelling, int nKeySig, LPSTR psz) override;
};
extern CDiatonicString g_diatonicString;
