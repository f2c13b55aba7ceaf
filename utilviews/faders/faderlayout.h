// The faders layout: 4 rows of 32 controls, each bound to a track and a
// controller or note, and its song bag "Faders 3.00" (and the older "FADERS"
// bag, read only). Window-free.
#pragma once
#include "orvtypes.h"
#include "tarvek.h"

enum {
    FADER_ROWS = 4, FADER_COLUMNS = 32, FADER_COUNT = FADER_ROWS * FADER_COLUMNS,
    FADER_GROUPS = 16,
    FADERS_BAG_SIZE = 6 + FADER_COUNT * 12,     // 1,542 bytes
    FADERS_OLD_RECORDS = 48,
};
enum { FADERKIND_CONTROLLER = 0, FADERKIND_NOTE = 1 };

// one control's binding and value
struct FaderCell {
    short nTrack;           // 0..255
    short nKind;            // FADERKIND_, fixed by the row
    short nNumber;          // controller or key 0..127, -1 none
    short nMin, nMax;       // range ends 0..127; min above max is a reversed range
    short nValue;           // 0..127
    short nGroup;           // 0..15, -1 none
};

struct FaderLayout {
    short bUpdate;          // follow the song at Now
    FaderCell aCells[FADER_COUNT];    // index row * 32 + column
};

extern const char g_szFadersBag[];      // "Faders 3.00"
extern const char g_szOldFadersBag[];   // "FADERS"

// the engine's song bags
CSEQBAGSET* SeqBagSet(CSEQ* pSeq);
const BYTE* SeqBagData(const CSEQBAG* pBag);     // NULL for an empty bag

// the default of control i: track = its column, range 0..127, no group, then by row
FaderCell DefaultFaderCell(int i);
void ResetFaderLayout(FaderLayout* pLayout);

// the bag's bytes of a layout
void PackFadersLayout(const FaderLayout& layout, BYTE ab[FADERS_BAG_SIZE]);
// reads a "Faders 3.00" bag's bytes into pLayout, the offset added to every
// track (limited to 0..255). A bag of another length or header, or with any
// field out of range, is refused whole: FALSE, pLayout untouched.
BOOL UnpackFadersLayout(const BYTE* pb, DWORD cb, short nTrackOffset, FaderLayout* pLayout);
// reads an old "FADERS" bag's records into the sliders and knobs of columns
// 0..15; FALSE (pLayout untouched) when a used record is out of range
BOOL ImportOldFaders(const BYTE* pb, DWORD cb, short nTrackOffset, FaderLayout* pLayout);

// The song's layout: the defaults, then the old bag, then the new one (which
// wins). *pbRefused is set when a bag was there but damaged.
void ReadSongFadersLayout(CSEQ* pSeq, FaderLayout* pLayout, BOOL* pbRefused);
// writes the layout into the song's "Faders 3.00" bag and drops "FADERS";
// FALSE when the bag cannot be made (the song's bags are then as they were)
BOOL WriteSongFadersLayout(CSEQ* pSeq, const FaderLayout& layout);
