// libFuzzer target: the staff layout built from random event lists, meters and
// view settings. The build never crashes or hangs, every node it leaves lies in
// its arena, running out of memory closes the view exactly once, and every
// laid-out measure's voices add up to its meter.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include "staff/layout/stafflayout.h"

// Turns the input bytes into a song with meters, tracks and events plus a set of view settings,
// lays it out, and aborts when the result breaks a rule. The settings are drawn first in a fixed
// order and the events use up what is left, so moving one draw changes what every saved input
// means. One view object is built up to three times, and CheckLayout walks it after each build
// that does not report STAFFBUILD_GONE.
int g_nBaseOctave;      // read by the note spelling; the program keeps it in its settings

namespace {
// Once the bytes run out every draw gives 0, so even an empty input yields a complete setup.
struct Reader {
    const uint8_t* p;
    size_t cb;
    int Byte() { if (!cb) return 0; cb--; return *p++; }
    // The low byte is read in a statement of its own, which fixes the order of the two reads: 34
    // 12 gives 0x1234.
    int Word() { int n = Byte(); return n | (Byte() << 8); }
};

class FuzzText : public IStaffTextMeasure {
public:
    int TextWidth(LPCSTR psz, int cch) override
    {
        // Widths depend only on the characters, 3 to 10 each, so a replay measures the same: "la"
        // is 7 + 4 = 11.
        int n = 0;
        for (int i = 0; i < cch; i++)
            n += 3 + (psz[i] & 7);
        return n;
    }
};

class FuzzHost : public IStaffLayoutHost {
public:
    int nErrors = 0, nCloses = 0;
    void ReportError(int) override { nErrors++; }
    void CloseView() override { nCloses++; }
};

const int s_anPpq[] = { 24, 48, 96, 100, 120, 192, 240, 384, 480, 960 };
const char* const s_apszTexts[] = { "la", "la-", "", "\nx", "word and more words here", "Cmaj7", " [x]", "G7 [2]",
                                    "f", "cresc.-", "-" };
}

static void CheckLayout(const CStaffLayout& v)
{
    for (int k = 0; k <= v.m_nLastSlot; k++) {
        const CMeasureLayout& m = v.m_aSlots[k];
        for (int nRow = 0; nRow < v.m_nRowCount; nRow++) {
            // Each row of each slot, the last slot included, must have at least one voice.
            const CStaffVoice* pv = m.m_apVoices[nRow];
            if (!pv)
                abort();
            for (; pv; pv = pv->m_pNext) {
                if (!v.m_heap.Owns(pv))
                    abort();
                int n96 = 0;
                BOOL bTickForm = FALSE;
                for (const CVoiceSegment* s = pv->m_pFirst; s; s = s->m_pNext) {
                    if (!v.m_heap.Owns(s))
                        abort();
                    // A unit of 0 marks a segment that adds nothing to n96. One such segment
                    // exempts its whole voice from the sum check, which is allowed in slot 0 only.
                    bTickForm |= s->m_bUnit == 0;
                    if (s->m_bUnit && s->m_bUnit != 32 && s->m_bUnit != 48)
                        abort();
                    // The sum is three times as fine as MeasureLen32, so a measure of 32 there
                    // needs segments adding up to 96.
                    n96 += s->m_bUnit ? SegLen96(s) : 0;
                    // Notes may share a step; only a step going backwards aborts.
                    for (const CNoteItem* n = s->m_pNotes; n; n = n->m_pNext)
                        if (!v.m_heap.Owns(n) || (n->m_pNext && n->m_pNext->m_nStep < n->m_nStep))
                            abort();
                }
                // slot 0 of a window after measure 1 is laid out too
                if (!bTickForm && n96 != 3 * MeasureLen32(m))
                    abort();
                if (bTickForm && k > 0)
                    abort();
            }
            for (const CTextItem* t = m.m_apTexts[nRow]; t; t = t->m_pNext)
                if (!v.m_heap.Owns(t) || (t->m_pNext && t->m_pNext->m_lOffset < t->m_lOffset))
                    abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    if (cb > 0x4000)
        return 0;
    Reader in = { pData, cb };
    // Bits 0-1 are the resolution, then fill, trim, pedal events, chord grids and header: 0x52
    // means resolution 2 with pedal events and header on.
    int nFlags = in.Byte();
    int nPpq = s_anPpq[in.Byte() % 10];
    int nPreScan = 1 + in.Byte() % 40;
    int nFirst = 1 + in.Byte() % 20;
    int nWidth = 100 + in.Word() % 4000;
    int nCapSel = in.Byte();

    CSEQ* pSeq = CSEQ::CREATE();
    if (!pSeq)
        return 0;
    pSeq->SETPPQ(nPpq);
    // These globals outlive a run, so they are set anew each time and no result hangs on the input
    // before.
    g_nStaffPpq = nPpq;
    g_nStaffPreScanMeasures = nPreScan;
    g_bStaffShowPedalEvents = (nFlags >> 4) & 1;
    g_bStaffShowChordGrids = (nFlags >> 5) & 1;
    g_bStaffViewsClosing = FALSE;
    for (int n = in.Byte() % 5; n > 0; n--) {
        CMETERKEY mk = {};
        mk.m_nMeasure = (short)(1 + in.Byte() % 40);
        mk.m_bBeats = (BYTE)(1 + in.Byte() % 15);
        mk.m_bBeatValue = (BYTE)(in.Byte() % 6);
        mk.m_cKey = (signed char)(in.Byte() % 15 - 7);
        // A key at measure 1 replaces entry 0 instead of being added beside it.
        if (mk.m_nMeasure == 1) {
            mk.m_lTime = 0;
            pSeq->m_meterMap.SETAT(0, mk);
        } else {
            pSeq->m_meterMap.ADD(mk);
        }
    }

    CStaffLayout* pv = new CStaffLayout;
    FuzzText text;
    FuzzHost host;
    pv->m_pSeq = pSeq;
    pv->m_nResolution = (signed char)(nFlags & 3);
    pv->m_bFill = (nFlags >> 2) & 1;
    pv->m_bTrim = (nFlags >> 3) & 1;
    pv->m_bWithHeader = (nFlags >> 6) & 1;
    pv->m_metrics = { 10, 10, 10, 14, 8, 12, 12 };
    pv->m_pTextMeasure = &text;
    pv->m_pHost = &host;
    // Selectors below 24 cap the heap at 64 to 384 KB to provoke the out-of-memory path; 8 gives 3
    // * 64 = 192 KB.
    if (nCapSel < 24)
        pv->m_heap.SetCap((size_t)(1 + nCapSel % 6) * 64 * 1024);
    int nTracks = 1 + in.Byte() % 4;
    CSTREAM* apStreams[4] = {};
    for (int i = 0; i < nTracks; i++) {
        int b = in.Byte();
        CTRACK* pTrack = CTRACK::CREATE(pSeq, i);
        if (!pTrack)
            break;
        pTrack->SETKEYPLUS(b % 7 - 3);
        apStreams[i] = CSTREAM::CREATE(pTrack);
        pv->m_aTracks[pv->m_nTrackCount].nTrack = (short)i;
        // The high bit turns the split on, at key 40 to 79: 0x85 is 133, so it splits at 40 + 13 =
        // 53.
        pv->m_aTracks[pv->m_nTrackCount].bSplit = (BYTE)((b & 0x80) ? 40 + b % 40 : 0);
        pv->m_nTrackCount++;
    }
    AssignStaffRows(pv);
    // Stretches the drawn times with the timebase: at 480 one unit is 21 ticks.
    LONG lScale = 1 + nPpq / 24;
    // An event draws six bytes, so with just five left its key reads as 0.
    for (int nEvents = 0; in.cb >= 5 && nEvents < 3000; nEvents++) {
        int iTrack = in.Byte() % 4;
        int nKind = in.Byte();
        LONG lTime = (LONG)in.Word() * lScale;
        int nDur = in.Byte() * lScale;
        int nKey = in.Byte() & 0x7F;
        // Events for a track that does not exist land on the first one.
        CSTREAM* pStream = apStreams[iTrack] ? apStreams[iTrack] : apStreams[0];
        if (!pStream)
            break;
        CEVENT e(EVK_NOTE);
        switch (nKind % 8) {
        case 5: e = CEVENT(EVK_LYRIC, s_apszTexts[nKey % 11]); break;
        case 6: e = CEVENT(EVK_CHORD, s_apszTexts[nKey % 11]);
                if (nKey & 1) { e.SETGRIDSTRINGCOUNT(6); e.SETFRET(1, nKey % 9); e.SETFINGER(1, 1); }
                break;
        case 7: e = CEVENT((nKey & 1) ? EVK_EXPRESSION : EVK_HAIRPIN, s_apszTexts[nKey % 11]);
                if (e.GETKIND() == EVK_HAIRPIN) e.SETDURATION(nDur);
                break;
        // Controller 64 is the sustain pedal; 7, volume, is the one that is no pedal.
        case 4: e = CEVENT(EVK_CONTROL, (nKey & 1) ? 64 : 7, 127); break;
        default:
            e.SETKEY(nKey);
            // The top bit of the kind sets 0x1000 in the duration, giving notes far longer than a
            // byte of units does at small timebases.
            e.SETDURATION(nDur | ((nKind & 0x80) ? 0x1000 : 0));
            e.SETENHARMONICSPELLING(nKind >> 5 & 3);
            break;
        }
        e.SETTIME(lTime);
        pStream->APPEND(e);
    }
    // Events were appended in input order with arbitrary times, so the streams are put in time
    // order before the build.
    for (int i = 0; i < 4; i++)
        if (apStreams[i])
            apStreams[i]->TEMPORALSORT();

    int nResult = BuildStaffLayout(pv, -1, nFirst, nWidth);
    if (nResult == STAFFBUILD_GONE) {
        if (host.nErrors != 1 || host.nCloses != 1)
            abort();
    } else {
        CheckLayout(*pv);
        // a single-track build of the same song, then one scrolled on
        nResult = BuildStaffLayout(pv, 0, nFirst, nWidth);
        if (nResult != STAFFBUILD_GONE)
            CheckLayout(*pv);
        nResult = BuildStaffLayout(pv, -1, nFirst + 7, nWidth);
        if (nResult != STAFFBUILD_GONE)
            CheckLayout(*pv);
        // The count runs over all three builds, so a second close in a later one is caught too.
        if (host.nCloses > 1)
            abort();
    }
    delete pv;
    CSEQ::DESTROY(pSeq);
    return 0;
}
