// The faders layout and its song bags.
#include "utilviews/faders/faderlayout.h"
#include <string.h>

// Turns a 4 by 32 grid of control bindings into a fixed-size byte image and back, and keeps that
// image in a named bag of the song. Reading starts from the row defaults, lays the old bag over
// them and then the new one, which replaces every cell. Both parsers check all their input in
// local arrays before they write to the caller's layout, so a refusal changes nothing there.
// Writing goes the other way: pack, store in the new bag, remove the old one.
const char g_szFadersBag[] = "Faders 3.00";
const char g_szOldFadersBag[] = "FADERS";

CSEQBAGSET* SeqBagSet(CSEQ* pSeq) { return &pSeq->m_bags; }
const BYTE* SeqBagData(const CSEQBAG* pBag) { return pBag->m_cbData ? pBag->m_pData : NULL; }

namespace {

// per row: kind, number, value
const struct { short nKind, nNumber, nValue; } s_aRowDefaults[FADER_ROWS] = {
    { FADERKIND_NOTE, -1, 127 },        // buttons, unassigned
    { FADERKIND_CONTROLLER, -1, 64 },   // knobs, unassigned
    { FADERKIND_CONTROLLER, 10, 64 },   // pan, centre
    { FADERKIND_CONTROLLER, 7, 127 },   // volume, full
};

// Low byte first. The cast to short brings the sign back, so -1 is stored as FF FF and read as -1.
short GetShort(const BYTE* pb) { return (short)(pb[0] | (pb[1] << 8)); }
void PutShort(BYTE* pb, int n) { pb[0] = (BYTE)n; pb[1] = (BYTE)(n >> 8); }

// The sum is formed in int, so two large shorts cannot wrap before the limit is applied: 250 with
// offset 10 gives 255.
short TrackWithOffset(int nStored, int nOffset)
{
    int n = nStored + nOffset;
    return (short)(n < 0 ? 0 : n > SEQ_MAXTRACK ? SEQ_MAXTRACK : n);
}

bool InRange(int n, int lo, int hi) { return n >= lo && n <= hi; }

} // namespace

FaderCell DefaultFaderCell(int i)
{
    // Control 74 is row 2, column 10: track 10, controller 10, value 64.
    const auto& row = s_aRowDefaults[i / FADER_COLUMNS];
    FaderCell c;
    c.nTrack = (short)(i % FADER_COLUMNS);
    c.nKind = row.nKind;
    c.nNumber = row.nNumber;
    c.nMin = 0;
    c.nMax = 127;
    c.nValue = row.nValue;
    c.nGroup = -1;
    return c;
}

void ResetFaderLayout(FaderLayout* pLayout)
{
    pLayout->bUpdate = 1;
    for (int i = 0; i < FADER_COUNT; i++)
        pLayout->aCells[i] = DefaultFaderCell(i);
}

void PackFadersLayout(const FaderLayout& layout, BYTE ab[FADERS_BAG_SIZE])
{
    PutShort(ab, FADER_ROWS);
    PutShort(ab + 2, FADER_COLUMNS);
    PutShort(ab + 4, layout.bUpdate);
    for (int i = 0; i < FADER_COUNT; i++) {
        const FaderCell& c = layout.aCells[i];
        // Three header shorts take 6 bytes and a cell takes six shorts, so cell 1 starts at byte
        // 18. The kind is not stored, as the row decides it.
        BYTE* pb = ab + 6 + 12 * i;
        PutShort(pb, c.nTrack);
        PutShort(pb + 2, c.nNumber);
        PutShort(pb + 4, c.nMin);
        PutShort(pb + 6, c.nMax);
        PutShort(pb + 8, c.nValue);
        PutShort(pb + 10, c.nGroup);
    }
}

BOOL UnpackFadersLayout(const BYTE* pb, DWORD cb, short nTrackOffset, FaderLayout* pLayout)
{
    // The length is tested before the header is read, and || stops at the first failure, so no
    // byte past a short buffer is touched.
    if (!pb || cb != FADERS_BAG_SIZE || GetShort(pb) != FADER_ROWS || GetShort(pb + 2) != FADER_COLUMNS)
        return FALSE;
    short bUpdate = GetShort(pb + 4);
    if (!InRange(bUpdate, 0, 1))
        return FALSE;
    FaderCell a[FADER_COUNT];
    for (int i = 0; i < FADER_COUNT; i++) {
        const BYTE* p = pb + 6 + 12 * i;
        FaderCell& c = a[i];
        c = DefaultFaderCell(i);        // the kind comes from the row
        c.nTrack = TrackWithOffset(GetShort(p), nTrackOffset);
        c.nNumber = GetShort(p + 2);
        c.nMin = GetShort(p + 4);
        c.nMax = GetShort(p + 6);
        c.nValue = GetShort(p + 8);
        c.nGroup = GetShort(p + 10);
        // every byte that reaches a MIDI message stays a data byte
        if (!InRange(c.nNumber, -1, 127) || !InRange(c.nMin, 0, 127) || !InRange(c.nMax, 0, 127)
            || !InRange(c.nValue, 0, 127) || !InRange(c.nGroup, -1, FADER_GROUPS - 1))
            return FALSE;
    }
    pLayout->bUpdate = bUpdate;
    memcpy(pLayout->aCells, a, sizeof a);
    return TRUE;
}

BOOL ImportOldFaders(const BYTE* pb, DWORD cb, short nTrackOffset, FaderLayout* pLayout)
{
    if (!pb || cb < 2)
        return FALSE;
    // Taken as unsigned, so a count of FFFF is 65535 and is cut to 48 instead of turning negative.
    int n = (WORD)GetShort(pb);
    if (n > FADERS_OLD_RECORDS)
        n = FADERS_OLD_RECORDS;
    // Only whole records count: 11 bytes hold at most two, whatever the count says.
    if ((DWORD)n > (cb - 2) / 4)
        n = (int)((cb - 2) / 4);
    FaderCell a[FADERS_OLD_RECORDS];
    int ai[FADERS_OLD_RECORDS];
    for (int r = 0; r < n; r++) {
        const BYTE* p = pb + 2 + 4 * r;
        static const int s_anRows[3] = { 3, 1, 2 };
        // Records 0..15 go to the sliders, 16..31 to the first knob row, 32..47 to the second:
        // record 20 lands in row 1, column 4, cell 36.
        ai[r] = s_anRows[r / 16] * FADER_COLUMNS + r % 16;
        // Starting from the present cell keeps its range and group, which the old records do not
        // carry.
        FaderCell c = pLayout->aCells[ai[r]];
        c.nKind = FADERKIND_CONTROLLER;
        c.nTrack = TrackWithOffset(GetShort(p), nTrackOffset);
        c.nNumber = (signed char)p[2];
        c.nValue = p[3];
        if (!InRange(c.nNumber, -1, 127) || !InRange(c.nValue, 0, 127))
            return FALSE;
        a[r] = c;
    }
    for (int r = 0; r < n; r++)
        pLayout->aCells[ai[r]] = a[r];
    return TRUE;
}

void ReadSongFadersLayout(CSEQ* pSeq, FaderLayout* pLayout, BOOL* pbRefused)
{
    ResetFaderLayout(pLayout);
    BOOL bRefused = FALSE;
    // An empty bag is passed over and does not count as damaged.
    if (const CSEQBAG* pOld = SeqBagSet(pSeq)->FIND(g_szOldFadersBag))
        if (SeqBagData(pOld) && !ImportOldFaders(SeqBagData(pOld), pOld->m_cbData, 0, pLayout))
            bRefused = TRUE;
    if (const CSEQBAG* pBag = SeqBagSet(pSeq)->FIND(g_szFadersBag))
        if (SeqBagData(pBag) && !UnpackFadersLayout(SeqBagData(pBag), pBag->m_cbData, 0, pLayout)) {
            // a damaged bag leaves the defaults, not half of the old bag's layout
            ResetFaderLayout(pLayout);
            bRefused = TRUE;
        }
    if (pbRefused)
        *pbRefused = bRefused;
}

BOOL WriteSongFadersLayout(CSEQ* pSeq, const FaderLayout& layout)
{
    CSEQBAGSET* pSet = SeqBagSet(pSeq);
    CSEQBAG* pBag = pSet->FIND(g_szFadersBag);
    if (!pBag) {
        pBag = CSEQBAG::CREATE();
        if (!pBag)
            return FALSE;
        if (!pBag->SETNAME(g_szFadersBag) || !pSet->ADD(pBag)) {
            CSEQBAG::DESTROY(pBag);
            return FALSE;
        }
    }
    BYTE ab[FADERS_BAG_SIZE] = {};
    PackFadersLayout(layout, ab);
    if (!pBag->SETDATA(ab, sizeof ab))
        pBag->SETDATA(NULL, 0);
    if (CSEQBAG* pOld = pSet->FIND(g_szOldFadersBag))
        pSet->REMOVE(pOld, TRUE);
    return TRUE;
}
