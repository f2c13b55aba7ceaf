// Pitch spelling: key numbers to names and back, and staff steps. No window calls.
#include "shell/dialogs/pitchname.h"
#include <stdio.h>
#include <string.h>

CDiatonicString g_diatonicString;

static const char s_szLetters[] = "CDEFGAB";
// The index in this string is the accidental's number, and index minus 2 is the shift in
// semitones: 'x' at 4 raises by two. OctaveIndex and IsImplied rely on this order.
static const char s_szAccidentals[] = "\"b #x";     // double flat, flat, natural, sharp, double sharp
static const int s_anNaturalClass[7] = { 0, 2, 4, 5, 7, 9, 11 };
// the key signature from which a letter is sharped, and up to which it is flatted
static const int s_anSharpFrom[7] = { 2, 4, 6, 1, 3, 5, 7 };
static const int s_anFlatUpTo[7] = { -6, -4, -2, -7, -5, -3, -1 };
enum { ACC_NATURAL = 2 };

// Spelling rows: per pitch class C..B a letter and an accidental character.
// Rows 0..14 are the key signatures -7..7, rows 15..17 the enharmonic choices 1..3.
static const char* const s_apszSpelling[18] = {
    "D\"DbE\"EbFbF GbG AbB\"BbCb",     // -7
    "C DbD EbFbF GbA\"AbB\"BbCb",      // -6
    "C DbE\"EbFbF GbG AbA BbCb",       // -5
    "C DbD EbE F GbG AbB\"BbCb",       // -4
    "C DbD EbFbF GbG AbA BbB ",        // -3
    "C DbD EbE F F#G AbA BbCb",        // -2
    "C C#D EbE F GbG AbA BbB ",        // -1
    "C DbD EbE F F#G G#A BbB ",        // 0
    "C C#D D#E F F#G AbA BbB ",        // 1
    "C C#D EbE F F#G G#A A#B ",        // 2
    "C C#D D#E E#F#G G#A BbB ",        // 3
    "B#C#D D#E F F#G G#A A#B ",        // 4
    "C C#D D#E E#F#FxG#A A#B ",        // 5
    "B#C#CxD#E E#F#G G#A A#B ",        // 6
    "B#C#D D#E E#F#FxG#GxA#B ",        // 7
    "B#BxCxD#DxE#ExFxG#GxA#Ax",        // choice 1
    "C C#D EbE F F#G G#A BbB ",        // choice 2
    "D\"DbE\"F\"FbG\"GbA\"AbB\"C\"Cb",  // choice 3
};

static int ClampKeySig(int nKeySig)
{
    return nKeySig < -7 ? -7 : nKeySig > 7 ? 7 : nKeySig;
}

static int Mod12(int n)
{
    n %= 12;
    return n < 0 ? n + 12 : n;
}

// the row's spelling of a pitch class: letter index and accidental index
static void Spell(int nPitchClass, int nKeySig, int nChoice, int* pnLetter, int* pnAcc)
{
    // A choice outside 1..3 falls back to the key signature's row. Key signature 0 picks row 7,
    // choice 1 picks row 15.
    int iRow = nChoice >= 1 && nChoice <= 3 ? 14 + nChoice : ClampKeySig(nKeySig) + 7;
    // Each pitch class takes two characters: class 6 starts at offset 12, which in row 7 reads
    // "F#" and gives letter 3, accidental 3.
    const char* p = s_apszSpelling[iRow] + 2 * Mod12(nPitchClass);
    *pnLetter = (int)(strchr(s_szLetters, p[0]) - s_szLetters);
    *pnAcc = (int)(strchr(s_szAccidentals, p[1]) - s_szAccidentals);
}

// the octave counted from keys 0..11, corrected by the accidental (B#4 is C5)
static int OctaveIndex(int nKey, int nAcc)
{
    // Taking the accidental off first gives the natural note, whose octave the name carries. Key
    // 60 as C gives (60 - 2 + 14) / 12 = 6, but as B# (60 - 3 + 14) / 12 = 5. The 14 also keeps
    // the sum positive for key 0.
    return (nKey - nAcc + 14) / 12;
}

// A wildcard key stands for a pitch class in any octave and ends in '?'. A natural keeps its blank
// as second character, so the octave starts at the third.
BOOL KeyToNoteName(int nKey, int nKeySig, LPSTR pszOut, int nChoice)
{
    if (nKey < 0 || nKey > KEY_WILDCARD + 11) {
        strcpy(pszOut, "???");
        return TRUE;
    }
    int nLetter, nAcc;
    Spell(nKey & KEY_WILDCARD ? nKey - KEY_WILDCARD : nKey, nKeySig, nChoice, &nLetter, &nAcc);
    pszOut[0] = s_szLetters[nLetter];
    pszOut[1] = s_szAccidentals[nAcc];
    if (nKey & KEY_WILDCARD) {
        pszOut[2] = '?';
        pszOut[3] = '\0';
    } else {
        snprintf(pszOut + 2, NOTENAME_MAX - 2, "%d", OctaveIndex(nKey, nAcc) + g_nBaseOctave - 1);
    }
    return TRUE;
}

// Finds the choice that makes Spell give this accidental; 0 means the key signature's row already
// does. Comparing accidentals is enough, since pitch class and accidental together fix the letter.
// For class 1 with '#' in key signature 0, rows 7, 15 and 17 give Db, Bx and Db, so the answer is
// 2, C#.
int EnharmonicChoice(int nPitchClass, char chAcc, int nKeySig)
{
    // A zero character must not reach strchr, which would find the terminator and give index 5.
    const char* pAcc = chAcc ? strchr(s_szAccidentals, chAcc) : NULL;
    int nWanted = pAcc ? (int)(pAcc - s_szAccidentals) : ACC_NATURAL;
    int nLetter, nAcc;
    Spell(nPitchClass, nKeySig, 0, &nLetter, &nAcc);
    if (nAcc == nWanted)
        return 0;
    static const int s_anChoices[] = { 1, 3 };
    for (int nChoice : s_anChoices) {
        Spell(nPitchClass, nKeySig, nChoice, &nLetter, &nAcc);
        if (nAcc == nWanted)
            return nChoice;
    }
    return 2;
}

static int AccidentalShift(char ch)
{
    switch (ch) {
    case '"': return -2;
    case 'b': return -1;
    case '#': return 1;
    case 'x': return 2;
    }
    return 0;
}

// Answers -1 for text that is no note and for keys outside 0..127. *pnChoice is set before the
// octave is read, so use it only with a good result.
int ParseNoteName(LPCSTR psz, BOOL bWildcard, int nKeySig, int* pnChoice)
{
    while (*psz == ' ')
        psz++;
    char chLetter = *psz >= 'a' && *psz <= 'z' ? (char)(*psz - 'a' + 'A') : *psz;
    if (chLetter < 'A' || chLetter > 'G')
        return -1;
    int nClass = s_anNaturalClass[strchr(s_szLetters, chLetter) - s_szLetters];
    psz++;
    char chAcc = ' ';
    char ch = *psz >= 'A' && *psz <= 'Z' ? (char)(*psz - 'A' + 'a') : *psz;
    // The note letter is already consumed, so in "bb4" the second b is the flat. A blank counts as
    // the natural sign, which lets "C 4" through.
    if (ch && strchr(s_szAccidentals, ch)) {
        chAcc = ch;
        psz++;
    }
    nClass += AccidentalShift(chAcc);
    if (pnChoice)
        *pnChoice = EnharmonicChoice(nClass, chAcc, nKeySig);
    while (*psz == ' ')
        psz++;
    // Cb has class -1 here and B# has 12, so a wildcard needs the wrap.
    if (bWildcard && *psz == '?')
        return KEY_WILDCARD + Mod12(nClass);
    BOOL bNegative = *psz == '-';
    if (bNegative)
        psz++;
    if (*psz < '0' || *psz > '9')
        return -1;
    int nOctave = 0;
    for (; *psz >= '0' && *psz <= '9'; psz++) {
        nOctave = nOctave * 10 + (*psz - '0');
        if (nOctave > 1000)
            return -1;      // no key that far out; stops the number overflowing
    }
    if (bNegative)
        nOctave = -nOctave;
    // Here the class is not wrapped: B# at 12 lands in the next octave and Cb at -1 in the one
    // below, which matches OctaveIndex.
    int nKey = nClass + (nOctave - g_nBaseOctave) * 12;
    return nKey < 0 || nKey > 127 ? -1 : nKey;
}

// does the key signature itself give this letter the accidental?
static BOOL IsImplied(int nLetter, int nAcc, int nKeySig)
{
    BOOL bSharped = nKeySig >= s_anSharpFrom[nLetter];
    BOOL bFlatted = nKeySig <= s_anFlatUpTo[nLetter];
    switch (nAcc) {
    case ACC_NATURAL: return !bSharped && !bFlatted;
    case ACC_NATURAL + 1: return bSharped;
    case ACC_NATURAL - 1: return bFlatted;
    }
    return FALSE;           // double accidentals always show
}

// Packs the step into the low byte and the accidental character above it, with 0x80 set when the
// key signature supplies it. Key 66 in key signature 1 is F#: step 3 + 7 * 6 - 7 = 38, so the
// result is 0xA326.
int KeyToStaffStep(int nKey, int nKeySig, int nChoice)
{
    if (nKey < 0 || nKey > 127)
        return -1;
    int nLetter, nAcc;
    Spell(nKey, nKeySig, nChoice, &nLetter, &nAcc);
    int nStep = nLetter + 7 * OctaveIndex(nKey, nAcc) - 7;
    int chAcc = (BYTE)s_szAccidentals[nAcc];
    if (IsImplied(nLetter, nAcc, ClampKeySig(nKeySig)))
        chAcc |= 0x80;
    return (chAcc << 8) | (nStep & 0xFF);
}

LONG StaffStepToKey(int nStep, int nKeySig, int* pnChoice)
{
    int nLow = nStep & 0xFF;
    int chAcc = (nStep >> 8) & 0xFF;
    int nLetter = (nLow + 7) % 7;
    int nPitch = s_anNaturalClass[nLetter];
    int nChoice = 0;
    // With no accidental, or one marked as implied, the key signature decides. An explicit blank
    // goes to the other branch and overrides the signature with a natural.
    if (chAcc == 0 || (chAcc & 0x80) || !strchr(s_szAccidentals, chAcc)) {
        int nSig = ClampKeySig(nKeySig);
        if (nSig >= s_anSharpFrom[nLetter])
            nPitch++;
        else if (nSig <= s_anFlatUpTo[nLetter])
            nPitch--;
    } else {
        nPitch += AccidentalShift((char)chAcc);
        nChoice = EnharmonicChoice(nPitch, (char)chAcc, nKeySig);
    }
    if (pnChoice)
        *pnChoice = nChoice;
    int nKey = ((nLow + 7) / 7) * 12 + nPitch - 12;
    // The letter index goes into the high word and the key into the low word. The key is not range
    // checked: Cb at step 0 gives -1, stored as 0xFFFF.
    return (LONG)(((DWORD)(WORD)nLetter << 16) | (WORD)nKey);
}

// The spelling choice comes before the key signature here, the reverse of KeyToNoteName.
void CDiatonicString::KEYTONAME(int nKey, int nSpelling, int nKeySig, LPSTR psz)
{
    KeyToNoteName(nKey, nKeySig, psz, nSpelling);
}
