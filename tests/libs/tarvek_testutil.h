// Small helpers for the engine tests: an in-memory file, a song builder and a
// text dump of a whole song for comparisons.
#pragma once
#include "tarvek.h"
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

// The work file's checksum: CRC-32 of everything before the "END " chunk's own.
inline DWORD WorkCrc32(const BYTE* p, size_t cb)
{
    // The usual reflected CRC-32, one bit at a time: start with all ones, shift right, invert at
    // the end. No bytes at all give 0.
    DWORD c = 0xFFFFFFFFu;
    for (size_t i = 0; i < cb; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A work file ("MSWK" ... "END " chunk) gets its checksum made right again
// after an edit; anything else is left alone. TRUE when it was resealed.
inline BOOL ResealWork(BYTE* p, size_t cb)
{
    // The minimum of 20 bytes keeps both tag compares inside the buffer. The last 12 bytes are
    // taken as the "END " chunk, with its tag at cb - 12 and the checksum at cb - 4.
    if (cb < 20 || memcmp(p, "MSWK", 4) != 0 || memcmp(p + cb - 12, "END ", 4) != 0) return FALSE;
    DWORD c = WorkCrc32(p, cb - 12);
    // Stored low byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; i++) p[cb - 4 + i] = (BYTE)(c >> (8 * i));
    return TRUE;
}

// A file over a byte vector; WRITE can be made to fail after a number of bytes.
class CVecFile : public CFILE {
public:
    std::vector<BYTE> m_ab;
    LONG m_nPos = 0;
    // The size in bytes the vector may reach through WRITE; the default is in effect no limit.
    DWORD m_cbFailAfter = 0xFFFFFFFF;
    CVecFile() {}
    explicit CVecFile(const std::vector<BYTE>& ab) : m_ab(ab) {}
    BOOL ISOPEN() const override { return TRUE; }
    DWORD READ(void* p, DWORD cb) override
    {
        // A read is clipped to what is left, so the count returned can be less than cb, and is 0
        // at the end of the data.
        DWORD n = (DWORD)std::min<size_t>(cb, m_ab.size() - (size_t)m_nPos);
        if (n) memcpy(p, m_ab.data() + m_nPos, n);
        m_nPos += n;
        return n;
    }
    DWORD WRITE(const void* p, DWORD cb) override
    {
        DWORD n = cb;
        // A write that would pass the limit stores what still fits and returns that shorter count,
        // as a full disk would. With a limit of 10 and 8 bytes held, appending 5 stores 2 and
        // returns 2; the next append returns 0.
        if (m_ab.size() + cb > m_cbFailAfter) n = m_cbFailAfter > m_ab.size() ? (DWORD)(m_cbFailAfter - m_ab.size()) : 0;
        // The vector grows only when the write runs past its end, so going back to patch an
        // earlier field keeps the bytes behind it.
        if ((size_t)m_nPos + n > m_ab.size()) m_ab.resize(m_nPos + n);
        memcpy(m_ab.data() + m_nPos, p, n);
        m_nPos += n;
        return n;
    }
    LONG SEEK(LONG l, int nFrom) override
    {
        // An origin other than begin or current counts from the end, so l is then usually zero or
        // negative.
        LONG b = nFrom == begin ? 0 : nFrom == current ? m_nPos : (LONG)m_ab.size();
        // A target before the start is refused with -1 and the position stays where it was.
        if (b + l < 0) return -1;
        m_nPos = b + l;
        return m_nPos;
    }
    LONG GETPOSITION() const override { return m_nPos; }
    LONG GETLENGTH() const override { return (LONG)m_ab.size(); }
    BOOL FLUSH() override { return TRUE; }
};

// Saves in the given format and puts the song's own format back afterwards, so one song can be
// saved in several formats in turn. The bytes written so far are returned even when SAVE fails;
// pass pnRes to tell the difference.
inline std::vector<BYTE> SaveSong(CSEQ* pSeq, int nFormat, int* pnRes = nullptr)
{
    int nOld = pSeq->m_nFileFormat;
    pSeq->m_nFileFormat = (WORD)nFormat;
    CVecFile f;
    int res = pSeq->SAVE(&f);
    pSeq->m_nFileFormat = (WORD)nOld;
    if (pnRes) *pnRes = res;
    return f.m_ab;
}

// Reads from a copy of the bytes, so the caller's vector can be loaded again or compared later.
// The result is LOAD's own code.
inline int LoadSong(CSEQ* pSeq, const std::vector<BYTE>& ab)
{
    CVecFile f(ab);
    return pSeq->LOAD(&f, NULL);
}

// For a kind with a payload d1, d2 and nDur are ignored, since the payload is set by other calls.
// For the others the data values are cut to a byte and the duration to a word.
inline CEVENT MakeEvent(int nKind, LONG t, int d1 = 0, int d2 = 0, int nDur = 0)
{
    CEVENT e(nKind);
    e.SETTIME(t);
    if (!e.HASPAYLOAD()) { e.m_bData1 = (BYTE)d1; e.m_bData2 = (BYTE)d2; e.m_wDuration = (WORD)nDur; }
    return e;
}

// One line per event: the kind in hex, the time, then either the payload or the two data bytes and
// the duration. A note made by MakeEvent(0x90, 0, 60, 100, 480) gives "90@0 60 100 480".
// Comparisons of dumps rest on this form, so a field left out here is a field they can't check.
inline std::string EventText(const CEVENT& e, const CSEQ* pSeq)
{
    char sz[128];
    int k = e.GETKIND();
    std::string s;
    if (e.HASPAYLOAD()) {
        snprintf(sz, sizeof sz, "%02X@%ld b%d", e.m_bKind, (long)e.GETTIME(), e.m_bData1);
        s = sz;
        // The text is appended as a string and not printed through sz, so its length is not bound
        // by the 128 characters there.
        s += " '" + std::string(e.GETTEXT()) + "'";
        for (int i = 0; i < e.GETGRIDSTRINGCOUNT(); i++) {
            snprintf(sz, sizeof sz, " %d/%d", e.GETFRET(i), e.GETFINGER(i));
            s += sz;
        }
        for (DWORD i = 0; i < e.GETSYSXLENGTH(); i++) { snprintf(sz, sizeof sz, " %02X", e.GETSYSXDATA()[i]); s += sz; }
    } else {
        snprintf(sz, sizeof sz, "%02X@%ld %d %d %d", e.m_bKind, (long)e.GETTIME(), e.m_bData1, e.m_bData2, e.m_wDuration);
        s = sz;
    }
    (void)k; (void)pSeq;
    return s;
}

// Everything of the model a file can hold, as text.
inline std::string DumpSong(const CSEQ* s, bool bSettings = true)
{
    // With bSettings FALSE the dump keeps the timebase, tempos, meters, marker times and names,
    // track numbers and names, and the events. The clip lines go too, so the events of a track's
    // clips follow each other with nothing between them, and two songs that differ only in how
    // events are split into clips in the same order compare equal.
    std::string out;
    char sz[512];
    snprintf(sz, sizeof sz, "ppq %d\n", s->m_nTimebase);
    out += sz;
    if (bSettings) {
        snprintf(sz, sizeof sz, "now %ld clock %d mark %d popup %d metro %d/%d echo %d %d %d shuttle %d %d %d %ld %ld rbc %d %d\n",
                 (long)s->m_lNow, s->m_nClockSource, s->m_bMarkMidi, s->m_bPopUpInfo, s->m_metronome.wFirstKey,
                 s->m_wMetroDurationUnit, s->m_midiEcho.wMode, s->m_midiEcho.nChannel, s->m_midiEcho.nKeyPlus,
                 s->m_shuttle.wStopAt, s->m_shuttle.wRewindTo, s->m_shuttle.wRestart, (long)s->m_shuttle.lRewindTo,
                 (long)s->m_shuttle.lStopAt, s->m_recordByChannel.wEnable, s->m_recordByChannel.abTrack[3]);
        out += sz;
        for (int i = 0; i < SEQINFO_COUNT; i++) out += "info '" + std::string(s->GETINFO(i)) + "'\n";
        snprintf(sz, sizeof sz, "smpte %d off %ld ratio %d %d\n", s->m_pTempoMap->m_nSmpteFormat,
                 (long)s->m_pTempoMap->m_lFrameOffset, s->m_pTempoMap->m_abRatio[1], s->m_pTempoMap->m_nRatioInEffect);
        out += sz;
    }
    for (int i = 0; i < s->m_pTempoMap->GETCOUNT(); i++) {
        CTEMPO t = s->m_pTempoMap->GETAT(i);
        snprintf(sz, sizeof sz, "tempo %ld %d\n", (long)t.m_lTime, t.m_wTempo);
        out += sz;
    }
    for (int i = 0; i < s->m_meterMap.GETCOUNT(); i++) {
        CMETERKEY m = s->m_meterMap.GETAT(i);
        snprintf(sz, sizeof sz, "meter %d %d/%d key %d at %ld\n", m.m_nMeasure, m.m_bBeats, m.m_bBeatValue, m.m_cKey, (long)m.m_lTime);
        out += sz;
    }
    for (int i = 0; i < s->m_markerMap.GETCOUNT(); i++) {
        const CMARKER* m = s->m_markerMap.ELEMENTAT(i);
        snprintf(sz, sizeof sz, "marker %ld '%s'", (long)m->m_lTime, m->m_strName.GETTEXT());
        out += sz;
        if (bSettings) { snprintf(sz, sizeof sz, " lock %d", m->m_wLocked); out += sz; }
        out += "\n";
    }
    for (int i = 0; i < s->m_tracks.GETCOUNT(); i++) {
        const CTRACK* t = s->m_tracks[i];
        snprintf(sz, sizeof sz, "track %d '%s'", t->m_nNumber, t->m_strName.GETTEXT());
        out += sz;
        if (bSettings) {
            snprintf(sz, sizeof sz, " port %d ch %d bank %d patch %d vol %d pan %d key %d vel %d time %ld mute %d arch %d staff %lx",
                     t->m_nPort, t->m_nChannel, t->m_nBank, t->m_nPatch, t->m_nVolume, t->m_nPan, t->m_nKeyPlus,
                     t->m_nVelPlus, (long)t->m_lTimePlus, t->m_bMute, t->m_bArchived, (unsigned long)t->m_dwStaffAttr);
            out += sz;
        }
        out += "\n";
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            const CSTREAM* p = t->m_streams.GETAT(c);
            if (bSettings) {
                snprintf(sz, sizeof sz, " clip start %ld '%s'\n", (long)p->m_lStart, p->GETNAME());
                out += sz;
            }
            for (int k = 0; k < p->GETCOUNT(); k++) out += "  " + EventText(p->GETAT(k), s) + "\n";
        }
    }
    if (bSettings)
        for (int i = 0; i < s->m_bags.GETCOUNT(); i++) {
            const CSEQBAG* b = s->m_bags.GETAT(i);
            snprintf(sz, sizeof sz, "bag '%s' %lu", b->GETNAME(), (unsigned long)b->m_cbData);
            out += sz;
            // Bag data is printed byte by byte after its length, so trailing zeros count in a
            // comparison.
            for (DWORD k = 0; k < b->m_cbData; k++) { snprintf(sz, sizeof sz, " %02X", b->m_pData[k]); out += sz; }
            out += "\n";
        }
    return out;
}

// A song with every kind of content the work file holds.
inline CSEQ* BuildRichSong()
{
    // Many fields get values unlike their neighbours', so that values swapped or dropped on the
    // way through a file show up in DumpSong. A new field in the model needs a value here and a
    // place in DumpSong to be covered by such a comparison.
    CSEQ* s = CSEQ::CREATE();
    s->SETPPQ(480);
    s->SETNOW(960);
    s->SETCLOCKSOURCE(2);
    s->SETMARKMIDI(TRUE);
    s->m_bPopUpInfo = 1;
    s->m_metronome.wFirstKey = 37;
    s->m_wMetroDurationUnit = 120;
    s->m_midiEcho = CMIDIECHO{1, 2, 3, -4, 5};
    s->m_shuttle = SEQSHUTTLE{1, 1, 0, 480, 96000};
    s->m_recordByChannel.wEnable = 1;
    s->m_recordByChannel.abTrack[3] = 9;
    // One string for each info index. More strings than SEQINFO_COUNT would not compile; fewer
    // would leave null pointers for SETINFO. The last one holds a line break, and another a
    // semicolon.
    static const char* const s_apszInfo[SEQINFO_COUNT] = {
        "Title", "Sub", "Play softly", "A. Writer", "(c) 2026", "waltz; test", "line 1\r\nline 2" };
    for (int i = 0; i < SEQINFO_COUNT; i++) s->SETINFO(i, s_apszInfo[i]);
    s->m_pTempoMap->SETSMPTEFORMAT(SMPTE_25);
    s->m_pTempoMap->SETFRAMEOFFSET(90000);
    s->m_pTempoMap->SETTEMPORATIOVALUE(1, 128);
    s->m_pTempoMap->SETWHICHTEMPORATIOINEFFECT(1);
    s->m_pTempoMap->ADD(CTEMPO{0, 9000});
    s->m_pTempoMap->ADD(CTEMPO{1920, 14050});
    s->m_pTempoMap->ADD(CTEMPO{7680, 800});
    s->m_meterMap.ADD(CMETERKEY{1, 3, 2, -2, 0});
    s->m_meterMap.ADD(CMETERKEY{3, 6, 3, 4, 0});
    CMARKER m;
    m.m_lTime = 480; m.m_strName = "Verse";
    s->m_markerMap.ADD(m);
    // The same local is used for both markers, and the lock is set only after the first ADD, so
    // "Verse" goes in with the default lock.
    m.m_lTime = 2400; m.m_strName = "Locked"; m.m_wLocked = 1;
    s->m_markerMap.ADD(m);

    CTRACK* t = CTRACK::CREATE(s, 0);
    t->SETNAME("Piano");
    t->SETPORT(1); t->SETCHAN(0); t->SETBANK(16833); t->SETPATCH(5); t->SETVOLUME(100); t->SETPAN(64);
    t->SETKEYPLUS(-12); t->SETVELPLUS(7); t->SETTIMEPLUS(-30); t->SETISMUTE(TRUE); t->SETISARCHIVED(FALSE);
    t->m_dwStaffAttr = 0x003C000A;
    CSTREAM* c = CSTREAM::CREATE(t, 1, FALSE, TRUE);
    c->SETNAME("Intro");
    // The channel events that follow go through the MIDI status kinds 0x90 to 0xE0, each with
    // another low nibble, 0 to 5, so a lost channel shows in the dump. Their times rise from 0 to
    // 50.
    CEVENT n = MakeEvent(0x90, 0, 60, 100, 480);
    n.SETENHARMONICSPELLING(3);
    c->APPEND(n);
    c->APPEND(MakeEvent(0xA1, 10, 60, 30));
    c->APPEND(MakeEvent(0xB2, 20, 7, 99));
    CEVENT p(0xC3, 16833, 42);
    p.SETTIME(30);
    c->APPEND(p);
    c->APPEND(MakeEvent(0xD4, 40, 77));
    CEVENT w(0xE5);
    // 16383 is the largest 14-bit value, so both 7-bit halves of the wheel are full.
    w.SETTIME(50); w.SETWHEEL(16383);
    c->APPEND(w);
    static const struct { int nKind; LPCSTR psz; } s_aText[] = {
        {EVK_TEXT, "text"}, {EVK_LYRIC, "la-"}, {EVK_MCI, "play cd"}, {EVK_EXPRESSION, "dolce"}, {EVK_CHORD, "Am7[x02010]"},
    };
    LONG tt = 100;
    for (const auto& x : s_aText) {
        CEVENT e(x.nKind, x.psz);
        // The time is raised before it is used: the five texts stand at 110, 120, 130, 140 and
        // 150, between the wheel at 50 and the hairpin at 200.
        e.SETTIME(tt += 10);
        // EventText prints as many fret and finger pairs as the string count says, so with 6 the
        // strings left unset here are compared as well. Fret -1 checks that the sign survives.
        if (x.nKind == EVK_CHORD) { e.SETGRIDSTRINGCOUNT(6); e.SETFRET(0, -1); e.SETFRET(1, 0); e.SETFINGER(2, 2); }
        c->APPEND(e);
    }
    CEVENT h(EVK_HAIRPIN);
    h.SETTIME(200); h.SETISCRESCENDO(TRUE); h.SETDURATION(960);
    c->APPEND(h);
    CEVENT x(EVK_SYSX);
    x.SETTIME(300); x.m_bData1 = 12;
    static const BYTE s_abSysx[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    x.SETSYSXDATA(s_abSysx, sizeof s_abSysx);
    c->APPEND(x);
    CSTREAM* c2 = CSTREAM::CREATE(t, 1, FALSE, FALSE);
    c2->SETNAME("Second");
    // The note below carries the time 3840 itself, the same number as the clip's start, and not an
    // offset of 0 from it.
    c2->SETSTARTTIME(3840, FALSE);
    c2->APPEND(MakeEvent(0x90, 3840, 64, 90, 240));
    // The second track is created with 7 right after 0, and gets no clip here, so a track without
    // events and a jump in the numbers are both covered. Its port is negative.
    CTRACK* t2 = CTRACK::CREATE(s, 7);
    t2->SETNAME("Bass");
    t2->SETPORT(-2);
    CSEQBAG* b = CSEQBAG::CREATE();
    b->SETNAME("FILESTATS");
    // Only eight of the sixteen bytes are listed; the language sets the rest to zero, and all
    // sixteen are stored.
    static const BYTE s_abBag[16] = { 16, 0, 0, 0, 1, 2, 3, 4 };
    b->SETDATA(s_abBag, sizeof s_abBag);
    s->m_bags.ADD(b);
    // No SETDATA call: this is the case of a bag that has a name but no data.
    CSEQBAG* b2 = CSEQBAG::CREATE();
    b2->SETNAME("Empty");
    s->m_bags.ADD(b2);
    return s;
}
