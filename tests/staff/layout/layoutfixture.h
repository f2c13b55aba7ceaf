// Small songs and a staff layout to build them in, and a compact dump of a
// laid-out row: "n32:6[35]~ r32:2" (unit:length[steps], ~ tied to the next,
// < tied from the previous, a voice per "|").
#pragma once
#include <ctype.h>
#include <string.h>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "staff/layout/stafflayout.h"

// a fixed-width face: 6 pixels a character
class CFixedTextMeasure : public IStaffTextMeasure {
public:
    // Text width is the character count times this, whatever the letters, so a test can work out a
    // width by hand: "abcde" is 5 * 6 = 30 pixels.
    int nPerChar = 6;
    int TextWidth(LPCSTR, int cch) override { return cch * nPerChar; }
};

// Keeps what the layout reports, in the order it came, so that a test can look at it afterwards. A
// request to close only counts: the layout object lives on until TearDown.
class CRecordingHost : public IStaffLayoutHost {
public:
    std::vector<int> errors;
    int nCloses = 0;
    void ReportError(int n) override { errors.push_back(n); }
    void CloseView() override { nCloses++; }
};

// Start and length are in ticks, 480 to a quarter. { 1440, 960, 61 } starts on the fourth quarter
// of a 4/4 measure and lasts a half note, so it crosses the bar line.
struct NoteSpec { LONG lTime; int nDur; int nKey; };

class StaffLayoutTest : public ::testing::Test {
protected:
    CSEQ* m_pSeq = nullptr;
    CStaffLayout* m_pv = nullptr;
    CFixedTextMeasure m_text;
    CRecordingHost m_host;
    // The settings are globals shared by the whole test program. They are saved here and put back
    // in TearDown, so one test's values do not reach the next.
    int m_nSavedPpq = 0, m_nSavedPreScan = 0;
    BOOL m_bSavedPedals = FALSE, m_bSavedGrids = FALSE;

    // Tests with a table of cases call TearDown and SetUp again between cases to get a fresh song
    // and layout. m_host and m_text are members of the fixture and outlast that, so errors
    // recorded earlier stay in m_host.
    void SetUp() override
    {
        m_nSavedPpq = g_nStaffPpq;
        m_nSavedPreScan = g_nStaffPreScanMeasures;
        m_bSavedPedals = g_bStaffShowPedalEvents;
        m_bSavedGrids = g_bStaffShowChordGrids;
        g_nStaffPpq = 480;
        g_nStaffPreScanMeasures = 16;
        g_bStaffShowPedalEvents = TRUE;
        g_bStaffShowChordGrids = TRUE;
        m_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(m_pSeq);
        m_pSeq->SETPPQ(480);
        m_pv = new CStaffLayout;
        m_pv->m_pSeq = m_pSeq;
        // Filled by position, so the order must match the fields of the metrics struct. The pixel
        // positions expected by the geometry tests are worked out from these values.
        m_pv->m_metrics = { 10, 10, 10, 14, 8, 12, 12 };
        m_pv->m_pTextMeasure = &m_text;
        m_pv->m_pHost = &m_host;
    }
    void TearDown() override
    {
        // The layout goes before the song, since it holds a pointer to it.
        delete m_pv;
        CSEQ::DESTROY(m_pSeq);
        g_nStaffPpq = m_nSavedPpq;
        g_nStaffPreScanMeasures = m_nSavedPreScan;
        g_bStaffShowPedalEvents = m_bSavedPedals;
        g_bStaffShowChordGrids = m_bSavedGrids;
    }

    // the song's first meter and key
    void SetMeter(int nBeats, int nBeatValue, int nKey = 0, int nMeasure = 1)
    {
        CMETERKEY mk = {};
        mk.m_nMeasure = (short)nMeasure;
        mk.m_bBeats = (BYTE)nBeats;
        mk.m_bBeatValue = (BYTE)nBeatValue;
        mk.m_cKey = (signed char)nKey;
        // Measure 1 overwrites the entry at index 0, which must already exist, and keeps its time.
        // Adding instead would leave two entries for the same measure.
        if (nMeasure == 1) {
            CMETERKEY first = m_pSeq->m_meterMap.GETAT(0);
            mk.m_lTime = first.m_lTime;
            m_pSeq->m_meterMap.SETAT(0, mk);
        } else {
            m_pSeq->m_meterMap.ADD(mk);
        }
    }

    // Makes the track with one stream on first use and returns the existing one after that. nSplit
    // therefore counts only on the first call: Track(1, 60) after Track(1) leaves the staff
    // unsplit.
    CTRACK* Track(int n, int nSplit = 0)
    {
        CTRACK* pTrack = nullptr;
        if (!m_pSeq->m_tracks.LOOKUP(n, &pTrack)) {
            pTrack = CTRACK::CREATE(m_pSeq, n);
            CSTREAM::CREATE(pTrack);
            // Entries follow the order of first use, not the track numbers. The rows are assigned
            // again after each new entry.
            StaffTrackEntry& e = m_pv->m_aTracks[m_pv->m_nTrackCount++];
            e.nTrack = (short)n;
            e.bSplit = (BYTE)nSplit;
            AssignStaffRows(m_pv);
        }
        return pTrack;
    }
    CSTREAM* Stream(int nTrack) { return Track(nTrack)->m_streams.GETAT(0); }

    void AddNotes(int nTrack, std::initializer_list<NoteSpec> notes)
    {
        CSTREAM* p = Stream(nTrack);
        for (const NoteSpec& n : notes) {
            CEVENT e(EVK_NOTE);
            e.SETTIME(n.lTime);
            e.SETKEY(n.nKey);
            e.SETVELOCITY(64);
            e.SETDURATION(n.nDur);
            p->APPEND(e);
        }
        // Sorted once after the whole batch, so the notes may be given in any order.
        p->TEMPORALSORT();
    }
    void AddText(int nTrack, int nKind, LONG lTime, LPCSTR psz)
    {
        CEVENT e(nKind, psz);
        e.SETTIME(lTime);
        Stream(nTrack)->APPEND(e);
        Stream(nTrack)->TEMPORALSORT();
    }
    void AddEvent(int nTrack, const CEVENT& e)
    {
        Stream(nTrack)->APPEND(e);
        Stream(nTrack)->TEMPORALSORT();
    }

    // The default width is large enough that the pane does not cut short a small song. With nTrack
    // -1 every track is built; the result is the track that was built, or -1 when all of them
    // were.
    int Build(int nFirst = 1, int nWidth = 100000, int nTrack = -1)
    {
        return BuildStaffLayout(m_pv, nTrack, nFirst, nWidth);
    }

    // the row of a slot as "n32:6[35]~ r32:2 | ..."
    std::string Dump(int nSlot, int nRow = 0) const
    {
        std::string s;
        for (const CStaffVoice* v = m_pv->m_aSlots[nSlot].m_apVoices[nRow]; v; v = v->m_pNext) {
            // Compared with the row's first voice, not with an empty string, so the bar appears
            // between voices and never before the first.
            if (v != m_pv->m_aSlots[nSlot].m_apVoices[nRow])
                s += " |";
            for (const CVoiceSegment* p = v->m_pFirst; p; p = p->m_pNext) {
                if (!s.empty())
                    s += ' ';
                s += DumpSeg(p);
            }
        }
        return s;
    }
    static std::string DumpSeg(const CVoiceSegment* p)
    {
        std::string s = p->m_pNotes ? "n" : "r";
        // A unit of 0 means the segment still has its length in ticks, as before quantizing, and
        // prints as "rt:1440". Otherwise the length counts 32nds or 48ths of a whole note: a
        // quarter is 32:8, a triplet eighth 48:4.
        if (p->m_bUnit)
            s += std::to_string(p->m_bUnit) + ":" + std::to_string(p->m_nLen);
        else
            s += "t:" + std::to_string(p->m_lTicks);
        if (p->m_pNotes) {
            s += "[";
            BOOL bNext = FALSE, bPrev = FALSE;
            for (const CNoteItem* n = p->m_pNotes; n; n = n->m_pNext) {
                if (n != p->m_pNotes)
                    s += ",";
                s += std::to_string(n->m_nStep);
                // A sign implied by the key prints as the bare step. A natural that is drawn is
                // stored as a space and prints as n, so 35 and 35n stay apart.
                if (!(n->m_bSpelling & SPELL_IMPLIED) && n->m_bSpelling)
                    s += n->m_bSpelling == ' ' ? 'n' : (char)n->m_bSpelling;
                // Gathered over the whole chord: one tied note is enough to mark the segment.
                bNext |= (n->m_bFlags & NOTEF_TIEDNEXT) != 0;
                bPrev |= (n->m_bFlags & NOTEF_TIEDPREV) != 0;
            }
            s += "]";
            if (bPrev) s += "<";
            if (bNext) s += "~";
        }
        return s;
    }
};

// Sets a row of a slot from the dump's notation: "n32:8[35#,37] rt:1440 | ...";
// a step alone is implied by the key, with n # b x " after it it draws that sign.
inline void SetRow(CStaffLayout* pv, int nSlot, int nRow, const std::string& sText)
{
    CMeasureLayout& m = pv->m_aSlots[nSlot];
    // The old chain is freed first, so a test can set the same row again for each of its cases.
    FreeVoiceList(pv, m.m_apVoices[nRow]);
    m.m_apVoices[nRow] = nullptr;
    CStaffVoice** ppVoice = &m.m_apVoices[nRow];
    CVoiceSegment** ppSeg = nullptr;
    size_t i = 0;
    auto newVoice = [&]() {
        CStaffVoice* v = NewStaffVoice(pv, 0, 0, FALSE);
        // A new voice comes with a segment of its own. It is freed so that the chain holds just
        // what the text describes.
        FreeVoiceSegment(pv, v->m_pFirst);
        v->m_pFirst = nullptr;
        *ppVoice = v;
        ppVoice = &v->m_pNext;
        ppSeg = &v->m_pFirst;
    };
    // Made before any text is read, so ppSeg has a target for the first segment.
    newVoice();
    while (i < sText.size()) {
        char ch = sText[i];
        if (ch == ' ') { i++; continue; }
        if (ch == '|') { newVoice(); i++; continue; }
        CVoiceSegment* p = NewVoiceSegment(pv);
        BOOL bNotes = ch == 'n';
        i++;
        if (sText[i] == 't') {
            i += 2;
            p->m_lTicks = std::stol(sText.substr(i));
        } else {
            // The unit must have two digits: i then moves by 3, past "32:" or "48:", to the
            // length.
            p->m_bUnit = (BYTE)std::stoi(sText.substr(i, 2));
            i += 3;
            p->m_nLen = (short)std::stoi(sText.substr(i));
        }
        while (i < sText.size() && isdigit((unsigned char)sText[i])) i++;
        if (bNotes && i < sText.size() && sText[i] == '[') {
            i++;
            while (sText[i] != ']') {
                CNoteItem item = {};
                size_t n = 0;
                item.m_nStep = (signed char)std::stoi(sText.substr(i), &n);
                i += n;
                item.m_bSpelling = ' ' | SPELL_IMPLIED;
                if (strchr("n#bx\"", sText[i])) {
                    // The reverse of DumpSeg: n is stored as a space without the implied flag.
                    item.m_bSpelling = sText[i] == 'n' ? ' ' : (BYTE)sText[i];
                    i++;
                }
                InsertNoteItem(p, NewNoteItem(pv, item));
                if (sText[i] == ',') i++;
            }
            i++;
            while (i < sText.size() && (sText[i] == '~' || sText[i] == '<')) {
                // Each mark applies to all notes of the chord, and both may follow one bracket.
                for (CNoteItem* n = p->m_pNotes; n; n = n->m_pNext)
                    n->m_bFlags |= sText[i] == '~' ? NOTEF_TIEDNEXT : NOTEF_TIEDPREV;
                i++;
            }
        }
        *ppSeg = p;
        ppSeg = &p->m_pNext;
    }
}

// the lengths of a voice's segments add up to its measure (in 96ths)
inline int VoiceLen96(const CStaffVoice* v)
{
    // 96 is a multiple of both 32 and 48, so plain and triplet lengths add up without rounding.
    // Three 48:4 give 24 and 32:24 gives 72, together the 96 of a 4/4 measure.
    int n = 0;
    for (const CVoiceSegment* p = v->m_pFirst; p; p = p->m_pNext)
        n += SegLen96(p);
    return n;
}
