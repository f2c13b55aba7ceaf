// Work files, templates and Standard MIDI Files: round trips, parsing and bad input.
#include <gtest/gtest.h>
#include "tarvek_testutil.h"
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <string>

namespace {

typedef std::vector<BYTE> Bytes;

// a work file whose checksum is made right again after an edit
static void Reseal(Bytes& ab)
{
    ResealWork(ab.data(), ab.size());
}

TEST(TarvekWork, RoundTripIsExactAndStable)
{
    // Both formats of the work file run through the same loop. The newer one must give back the
    // whole song, while the older one is compared only after what it cannot hold has been
    // accounted for.
    static const int s_anFormat[] = { SEQFMT_WORK, SEQFMT_WORKOLD };
    for (int nFormat : s_anFormat) {
        CSEQ* s = BuildRichSong();
        int res;
        Bytes ab = SaveSong(s, nFormat, &res);
        ASSERT_EQ(res, SEQRES_SUCCESS);
        CSEQ* t = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(t, ab), SEQRES_SUCCESS);
        EXPECT_EQ(t->m_nFileFormat, nFormat);
        if (nFormat == SEQFMT_WORK) {
            EXPECT_EQ(DumpSong(t), DumpSong(s));
        } else {
            // the older format holds no file information, bags, chord grids,
            // staff attributes or SMPTE locks
            EXPECT_STREQ(t->GETINFO(SEQINFO_AUTHOR), "");
            EXPECT_EQ(t->m_bags.GETCOUNT(), 0);
            CTRACK* pt;
            ASSERT_TRUE(t->m_tracks.LOOKUP(0, &pt));
            EXPECT_EQ(pt->m_dwStaffAttr, 0xFF81u);
            EXPECT_EQ(pt->m_streams.GETAT(0)->GETAT(10).GETGRIDSTRINGCOUNT(), 0);
            EXPECT_STREQ(pt->m_streams.GETAT(0)->GETAT(10).GETTEXT(), "Am7[x02010]");
            EXPECT_EQ(t->m_markerMap.ELEMENTAT(1)->m_wLocked, 0);
            CTRACK* ps;
            // The grid has to go from the source song too, or the dumps could not match. GETAT
            // hands out a separate event here, so the change counts only once SETAT puts it back.
            // The bytes in ab were saved before this edit, so the second-save comparison below
            // still refers to the unedited song.
            ASSERT_TRUE(s->m_tracks.LOOKUP(0, &ps));
            CEVENT chord = ps->m_streams.GETAT(0)->GETAT(10);
            chord.SETGRIDSTRINGCOUNT(0);
            ps->m_streams.GETAT(0)->SETAT(10, chord);
            EXPECT_EQ(DumpSong(t, false), DumpSong(s, false));
        }
        EXPECT_EQ(SaveSong(t, nFormat), ab);        // byte for byte on a second save
        CSEQ::DESTROY(t);
        CSEQ::DESTROY(s);
    }
}

TEST(TarvekWork, ThroughTheUtilityMemoryFile)
{
    CSEQ* s = BuildRichSong();
#ifdef _WIN32
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1);
#else
    HGLOBAL h = malloc(1);
#endif
    CMEMFILE f(4096);
    ASSERT_TRUE(f.OPEN(h, 0));
    ASSERT_EQ(s->SAVE(&f), SEQRES_SUCCESS);
    DWORD cb = 0;
    // CLOSE gives the block and its length back through the two pointers. From here on h is
    // whatever handle CLOSE returned, and cb is the length the reading side is opened with.
    ASSERT_TRUE(f.CLOSE(&h, &cb));
    CMEMFILE g(256);
    ASSERT_TRUE(g.OPEN(h, cb));
    CSEQ* t = CSEQ::CREATE();
    EXPECT_EQ(t->LOAD(&g, NULL), SEQRES_SUCCESS);
    // The block is taken back from the file before it is freed, and h is passed by address again
    // because the handle to free is the one CLOSE hands out.
    g.CLOSE(&h, &cb);
    EXPECT_EQ(DumpSong(t), DumpSong(s));
#ifdef _WIN32
    GlobalFree(h);
#else
    free(h);
#endif
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

TEST(TarvekWork, ThroughABufferedDiskFile)
{
    static const int s_anFormat[] = { SEQFMT_WORK, SEQFMT_MIDI1 };
    for (int nFormat : s_anFormat) {
        CSEQ* s = BuildRichSong();
        // SAVE takes its format from the song itself, while the SaveSong helper is given one as an
        // argument.
        s->m_nFileFormat = (WORD)nFormat;
        const char* pszName = "tarvek_disk_test.tmp";
        CBUFDISKFILE f(8192);
        ASSERT_TRUE(f.OPEN(pszName, CFILE::modeWrite | CFILE::modeCreate));
        ASSERT_EQ(s->SAVE(&f), SEQRES_SUCCESS);
        ASSERT_TRUE(f.CLOSE());
        CBUFDISKFILE g(8192);
        ASSERT_TRUE(g.OPEN(pszName, CFILE::modeRead));
        CSEQ* t = CSEQ::CREATE();
        EXPECT_EQ(t->LOAD(&g, pszName), SEQRES_SUCCESS);
        g.CLOSE();
        // The file is removed only after CLOSE, because Windows does not delete a file that is
        // still open.
        remove(pszName);
        EXPECT_EQ(t->m_nFileFormat, nFormat);
        // the same as through memory
        CSEQ* u = CSEQ::CREATE();
        // The yardstick is the same song loaded through memory, not s itself: a MIDI file drops
        // part of the rich song, so comparing with s would fail for SEQFMT_MIDI1 even when the
        // disk file works.
        ASSERT_EQ(LoadSong(u, SaveSong(s, nFormat)), SEQRES_SUCCESS);
        EXPECT_EQ(DumpSong(t), DumpSong(u));
        CSEQ::DESTROY(u);
        CSEQ::DESTROY(t);
        CSEQ::DESTROY(s);
    }
}

TEST(TarvekWork, EveryTruncationAndFlippedByteIsRefused)
{
    CSEQ* s = BuildRichSong();
    Bytes ab = SaveSong(s, SEQFMT_WORK);
    CSEQ* t = BuildRichSong();
    // The title makes this song differ from the one in ab. Without it, a load that replaced the
    // contents with those of the file would leave the same dump and go unnoticed.
    t->SETINFO(SEQINFO_TITLE, "kept");
    std::string before = DumpSong(t);
    for (size_t n = 0; n < ab.size(); n++) {
        Bytes cut(ab.begin(), ab.begin() + n);
        int res = LoadSong(t, cut);
        // With fewer than four bytes the signature is incomplete, so the data is not recognised as
        // a song at all. From four bytes on it is recognised and the missing rest is a read error.
        EXPECT_EQ(res, n < 4 ? SEQRES_NOTASONG : SEQRES_READERROR) << n;
    }
    for (size_t i = 0; i < ab.size(); i++) {
        Bytes bad = ab;
        // One bit is flipped per byte, and its position moves along with the index, so all eight
        // positions get their turn: byte 10 has bit 10 % 8 = 2 flipped, a change of 0x04.
        bad[i] ^= (BYTE)(1 << (i % 8));
        int res = LoadSong(t, bad);
        // Both codes are allowed because a flip in the first four bytes spoils the signature,
        // while a later one leaves it readable and must be caught by the loader's other checks.
        EXPECT_TRUE(res == SEQRES_READERROR || res == SEQRES_NOTASONG) << i;
    }
    EXPECT_EQ(DumpSong(t), before);              // no half-made song
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

// Finds the first clip's event count in a saved file (after "CLIP", start, name, two words).
static size_t EventCountOffset(const Bytes& ab)
{
    for (size_t i = 0; i + 4 < ab.size(); i++)
        if (memcmp(&ab[i], "CLIP", 4) == 0) {
            // Skips the tag and the chunk length, four bytes each, then the four-byte start. The
            // name follows as a two-byte length, low byte first, and its characters. With the tag
            // at 100 and a name of 5 characters, at is 112 and the result is 112 + 2 + 5 + 4 =
            // 123.
            size_t at = i + 8 + 4;
            unsigned nName = ab[at] | (ab[at + 1] << 8);
            return at + 2 + nName + 4;
        }
    // Zero can stand for "not found" because a real result lies at least 18 bytes into the file.
    return 0;
}

TEST(TarvekWork, SealedButImpossibleContentIsRefused)
{
    CSEQ* s = BuildRichSong();
    Bytes ab = SaveSong(s, SEQFMT_WORK);
    size_t at = EventCountOffset(ab);
    ASSERT_NE(at, 0u);
    // Offsets count from the event count, which is four bytes with the low byte first, so offset 4
    // is the kind byte of the first event. Only the first n bytes of abNew are copied. FF FF FF 7F
    // reads as 0x7FFFFFFF, the largest positive 32-bit count.
    static const struct { const char* pszCase; size_t nOffset; BYTE abNew[4]; int n; } s_a[] = {
        {"huge event count", 0, {0xFF, 0xFF, 0xFF, 0x7F}, 4},
        {"event count one too many", 0, {14, 0, 0, 0}, 4},
        {"unknown event kind", 4, {0x42}, 1},
        {"note-off kind", 4, {0x80}, 1},
    };
    for (const auto& c : s_a) {
        Bytes bad = ab;
        memcpy(&bad[at + c.nOffset], c.abNew, c.n);
        // Without a corrected checksum the file would be refused for that alone, and the checks on
        // the content itself would not be reached.
        Reseal(bad);
        CSEQ* t = CSEQ::CREATE();
        EXPECT_EQ(LoadSong(t, bad), SEQRES_READERROR) << c.pszCase;
        EXPECT_EQ(t->m_tracks.GETCOUNT(), 0) << c.pszCase;
        CSEQ::DESTROY(t);
    }
    // a duplicate track number: the second TRAK chunk renumbered to the first
    Bytes dup = ab;
    // The && chain raises n only on a match, so the edit happens at the second tag alone. The
    // track number is the two bytes right after the tag and the chunk length, hence offsets 8 and
    // 9.
    for (size_t i = 0, n = 0; i + 4 < dup.size(); i++)
        if (memcmp(&dup[i], "TRAK", 4) == 0 && ++n == 2) { dup[i + 8] = 0; dup[i + 9] = 0; }
    Reseal(dup);
    CSEQ* t = CSEQ::CREATE();
    EXPECT_EQ(LoadSong(t, dup), SEQRES_READERROR);
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

// A file that claims 2 GB and reads zeros: the loader must refuse it before allocating.
class CHugeFile : public CVecFile {
public:
    // Sums up what the loader asks for, so the test can tell a refusal based on the length alone
    // from one made after reading.
    DWORD m_cbRead = 0;
    LONG GETLENGTH() const override { return 0x7FFFFFFF; }
    DWORD READ(void* p, DWORD cb) override { memset(p, 0, cb); m_cbRead += cb; return cb; }
};

TEST(TarvekWork, ResultCodes)
{
    CHugeFile huge;
    CSEQ* h = CSEQ::CREATE();
    EXPECT_EQ(h->LOAD(&huge, NULL), SEQRES_READERROR);
    // Nothing may have been read: the claimed length by itself has to be enough for the refusal.
    EXPECT_EQ(huge.m_cbRead, 0u);
    CSEQ::DESTROY(h);

    CSEQ* s = CSEQ::CREATE();
    // The codes separate two kinds of failure. Data without a known signature is not a song, and
    // that includes empty data. Data that starts with MSWK or MThd is taken for a song file, so
    // what is wrong after that is a read error.
    static const struct { const char* pszData; int res; } s_a[] = {
        {"", SEQRES_NOTASONG}, {"RIFF1234", SEQRES_NOTASONG}, {"hello world", SEQRES_NOTASONG},
        {"MSWK\x09", SEQRES_READERROR}, {"MThd", SEQRES_READERROR},
    };
    for (const auto& c : s_a) {
        // strlen leaves the terminating zero out, so the empty string becomes a file of no bytes.
        // It also means a case in this table cannot contain a zero byte.
        Bytes ab(c.pszData, c.pszData + strlen(c.pszData));
        EXPECT_EQ(LoadSong(s, ab), c.res) << c.pszData;
    }
    CVecFile f;
    f.m_cbFailAfter = 100;
    CSEQ* r = BuildRichSong();
    EXPECT_EQ(r->SAVE(&f), SEQRES_WRITEERROR);
    r->m_nFileFormat = 9;
    CVecFile g;
    // Only failure is required for an unknown format number; which code comes back is left open.
    EXPECT_NE(r->SAVE(&g), SEQRES_SUCCESS);
    CSEQ::DESTROY(r);
    CSEQ::DESTROY(s);
}

// ---------------------------------------------------------------------------
// Standard MIDI Files

static Bytes Smf(int nFormat, int nPpq, std::vector<Bytes> tracks, int nTrackCount = -1)
{
    // Builds the 14-byte header: tag, a length of 6, then format, track count and timebase, each
    // as two bytes with the high byte first. Only the low byte of nFormat is written, so it must
    // stay below 256.
    Bytes ab = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, (BYTE)nFormat };
    // A count given by the caller overrides the real one, so a test can make the header promise
    // tracks that are not there: 40000 goes out as 9C 40 whatever the vector holds.
    int n = nTrackCount < 0 ? (int)tracks.size() : nTrackCount;
    ab.push_back((BYTE)(n >> 8)); ab.push_back((BYTE)n);
    ab.push_back((BYTE)(nPpq >> 8)); ab.push_back((BYTE)nPpq);
    for (const auto& t : tracks) {
        Bytes c = { 'M', 'T', 'r', 'k' };
        DWORD cb = (DWORD)t.size();
        // Chunk lengths in a MIDI file have the high byte first, unlike the numbers in a work
        // file: a track of 17 bytes gets 00 00 00 11.
        for (int i = 3; i >= 0; i--) c.push_back((BYTE)(cb >> (8 * i)));
        c.insert(c.end(), t.begin(), t.end());
        ab.insert(ab.end(), c.begin(), c.end());
    }
    return ab;
}

// The leading zero is the delta time, so the end of track falls on the tick of the last event and
// does not lengthen the song.
static const Bytes s_abEot = { 0x00, 0xFF, 0x2F, 0x00 };

static Bytes Trk(Bytes ab, bool bEot = true)
{
    if (bEot) ab.insert(ab.end(), s_abEot.begin(), s_abEot.end());
    return ab;
}

// Works for any track number, with 0 as the default. A track that does not exist gives an empty
// list, the same as a track without events. Clips are listed one after another in their own order
// and are not merged by time.
static std::vector<std::string> Track0Events(const CSEQ* s, int nTrack = 0)
{
    std::vector<std::string> v;
    CTRACK* t;
    if (!s->m_tracks.LOOKUP(nTrack, &t)) return v;
    for (int c = 0; c < t->m_streams.GETCOUNT(); c++)
        for (int i = 0; i < t->m_streams.GETAT(c)->GETCOUNT(); i++)
            v.push_back(EventText(t->m_streams.GETAT(c)->GETAT(i), s));
    return v;
}

TEST(TarvekSmf, ReadsEventsExactly)
{
    // Expected texts read kind@time, the data bytes, then the duration for notes. In the
    // running-status case the deltas of 16 put events at 0, 16, 32 and 48, so both notes last 32.
    // In the overlapping case the note-ons are at 0 and 10 and the note-offs at 20 and 30: pairing
    // the oldest first gives 20 and 20, pairing the newest first would give 30 and 10.
    static const struct { const char* pszCase; Bytes track; std::vector<std::string> events; DWORD dwChanges = 0; } s_a[] = {
        {"note on and off", {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 64},
         {"90@0 60 100 96"}},
        {"running status and velocity-0 off", {0x00, 0x91, 60, 100, 0x10, 62, 90, 0x10, 60, 0, 0x10, 62, 0},
         {"91@0 60 100 32", "91@16 62 90 32"}},
        {"same key overlapping pairs first in first out", {0x00, 0x90, 60, 1, 0x0A, 0x90, 60, 2, 0x0A, 0x80, 60, 0, 0x0A, 0x80, 60, 0},
         {"90@0 60 1 20", "90@10 60 2 20"}},
        {"unpaired on lasts to the track end", {0x00, 0x90, 64, 5, 0x7F, 0xB0, 7, 100},
         {"90@0 64 5 127", "B0@127 7 100 0"}},
        {"other channel messages", {0x00, 0xA2, 60, 9, 0x00, 0xC3, 17, 0x00, 0xD4, 33, 0x00, 0xE5, 0x00, 0x40},
         {"A2@0 60 9 0", "C3@0 17 0 65535", "D4@0 33 0 0", "E5@0 0 64 0"}},
        {"text, lyric and unknown meta", {0x00, 0xFF, 0x01, 2, 'h', 'i', 0x05, 0xFF, 0x05, 2, 'l', 'a', 0x00, 0xFF, 0x7F, 3, 1, 2, 3},
         {"01@0 b0 'hi'", "02@5 b0 'la'"}, SEQLOADCHANGE_METAS},
        {"sysex and escape", {0x00, 0xF0, 3, 0x43, 0x12, 0xF7, 0x04, 0xF7, 2, 0xF3, 0x01},
         {"F0@0 b0 '' F0 43 12 F7", "F0@4 b0 '' F3 01"}},
        {"sysex cancels running status", {0x00, 0x90, 60, 1, 0x00, 0xF0, 1, 0xF7, 0x00, 0x90, 61, 1, 0x01, 60, 0, 0x00, 61, 0},
         {"90@0 60 1 1", "F0@0 b0 '' F0 F7", "90@0 61 1 1"}},
    };
    for (const auto& c : s_a) {
        CSEQ* s = CSEQ::CREATE();
        // A load that had to leave something out or alter it is PARTIAL, and the change flags say
        // what it was. The two must agree, so the expected code is derived from the expected
        // flags.
        ASSERT_EQ(LoadSong(s, Smf(0, 96, {Trk(c.track)})), c.dwChanges ? SEQRES_PARTIAL : SEQRES_SUCCESS) << c.pszCase;
        EXPECT_EQ(s->GETLOADCHANGES(), c.dwChanges) << c.pszCase;
        EXPECT_EQ(Track0Events(s), c.events) << c.pszCase;
        EXPECT_EQ(s->m_nFileFormat, SEQFMT_MIDI0);
        EXPECT_EQ(s->m_nTimebase, 96);
        CSEQ::DESTROY(s);
    }
}

TEST(TarvekSmf, MapsNamesAndTrackMetas)
{
    Bytes conductor = Trk({0x00, 0xFF, 0x03, 4, 'S', 'o', 'n', 'g', 0x00, 0xFF, 0x02, 1, 'C',
                           0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,           // 500000 us: 120 bpm
                           0x00, 0xFF, 0x58, 4, 3, 2, 24, 8,                // 3/4
                           0x81, 0x20, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40,     // tick 160: 60 bpm
                           0x00, 0xFF, 0x59, 2, 0xFD, 0,                    // 3 flats, off a measure start
                           0x00, 0xFF, 0x06, 5, 'V', 'e', 'r', 's', 'e',
                           0x00, 0xFF, 0x54, 5, 1, 2, 3, 4, 5});            // SMPTE offset: no place
    // Besides the name, the track carries a channel prefix of 3 and a port of 2. Its only note is
    // on channel 3 as well, which is why the prefix may become the track's forced channel further
    // down.
    Bytes t1 = Trk({0x00, 0xFF, 0x03, 4, 'L', 'e', 'a', 'd', 0x00, 0xFF, 0x20, 1, 3, 0x00, 0xFF, 0x21, 1, 2,
                    0x00, 0x93, 60, 100, 0x10, 0x83, 60, 0});
    Bytes t2 = Trk({0x00, 0xFF, 0x03, 3, 'E', 'm', 'p'});
    Bytes junk = { 'X', 'Y', 'Z', 'W', 0, 0, 0, 3, 1, 2, 3 };
    Bytes ab = Smf(1, 96, {conductor, t1, t2});
    // Offset 14 is the end of the header chunk: 8 bytes of tag and length plus 6 of data. The
    // foreign chunk gives its length as 3, which is what lets a reader step over it to the first
    // track.
    ab.insert(ab.begin() + 14, junk.begin(), junk.end());           // an unknown chunk first
    CSEQ* s = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(s, ab), SEQRES_PARTIAL);                     // the key change moved
    EXPECT_EQ(s->GETLOADCHANGES(), (DWORD)(SEQLOADCHANGE_MAPMOVED | SEQLOADCHANGE_METAS));
    EXPECT_EQ(s->m_nFileFormat, SEQFMT_MIDI1);
    EXPECT_STREQ(s->GETINFO(SEQINFO_TITLE), "Song");
    EXPECT_STREQ(s->GETINFO(SEQINFO_COPYRIGHT), "C");
    ASSERT_EQ(s->m_pTempoMap->GETCOUNT(), 2);
    // Tempos are kept in hundredths of a beat per minute: 60,000,000 / 500,000 = 120 bpm is stored
    // as 12000, and 1,000,000 microseconds a quarter as 6000.
    EXPECT_EQ(s->m_pTempoMap->GETAT(0).m_wTempo, 12000);
    EXPECT_EQ(s->m_pTempoMap->GETAT(1).m_lTime, 160);
    EXPECT_EQ(s->m_pTempoMap->GETAT(1).m_wTempo, 6000);
    ASSERT_EQ(s->m_meterMap.GETCOUNT(), 2);
    EXPECT_EQ(s->m_meterMap.GETAT(0).m_bBeats, 3);
    // Key changes are placed by measure. At 96 ticks a quarter a 3/4 measure is 288 ticks, so tick
    // 160 lies past the middle at 144 and moves on to the start of measure 2. This shift is what
    // SEQLOADCHANGE_MAPMOVED reports.
    EXPECT_EQ(s->m_meterMap.GETAT(1).m_nMeasure, 2);                // tick 160 is nearer measure 2
    EXPECT_EQ(s->m_meterMap.GETAT(1).m_cKey, -3);
    ASSERT_EQ(s->m_markerMap.GETCOUNT(), 1);
    EXPECT_STREQ(s->m_markerMap.ELEMENTAT(0)->m_strName.GETTEXT(), "Verse");
    // Three track chunks, two tracks: the conductor is absorbed, while the last one is kept for
    // its name although it has no events and so no clips.
    ASSERT_EQ(s->m_tracks.GETCOUNT(), 2);
    CTRACK* t;
    ASSERT_TRUE(s->m_tracks.LOOKUP(0, &t));
    EXPECT_STREQ(t->m_strName.GETTEXT(), "Lead");
    EXPECT_EQ(t->m_nChannel, 3);
    EXPECT_EQ(t->m_nPort, 2);
    EXPECT_EQ(Track0Events(s), std::vector<std::string>{"93@0 60 100 16"});
    ASSERT_TRUE(s->m_tracks.LOOKUP(1, &t));
    EXPECT_STREQ(t->m_strName.GETTEXT(), "Emp");
    EXPECT_EQ(t->m_streams.GETCOUNT(), 0);
    CSEQ::DESTROY(s);
}

TEST(TarvekSmf, TimebaseOutsideTheRangeIsRescaled)
{
    // A timebase above the range is halved and one below it doubled here, and times follow. At
    // 1920 the second note starts at 3840 and lasts 1920, which becomes 1920 and 960 at 960 a
    // quarter. At 12 it goes from 24 and 12 to 48 and 24.
    static const struct { int nFilePpq, nPpq; LONG t, dur; int res; DWORD dwChanges; } s_a[] = {
        {1920, 960, 1920, 960, SEQRES_PARTIAL, SEQLOADCHANGE_TIMEBASE},
        {12, 24, 48, 24, SEQRES_PARTIAL, SEQLOADCHANGE_TIMEBASE},
        {480, 480, 960, 480, SEQRES_SUCCESS, 0},
    };
    for (const auto& c : s_a) {
        DWORD t = c.nFilePpq * 2, d = c.nFilePpq;     // half note in, quarter long
        // This first note has no note-off and so lasts to the end of the track. It is there to
        // come first in the list; only the second note is checked for its time and duration.
        Bytes trk = {0x00, 0x90, 60, 1};
        (void)t;
        // The delta is written as a two-byte variable-length number, seven bits to a byte with the
        // high bit set on the first. 3840 is 30 * 128, so it becomes 9E 00. Small values keep the
        // two bytes: 24 is written as 80 18, which must be read as 24 too. This form holds up to
        // 16383.
        Bytes v1 = {(BYTE)(0x80 | (d * 2 >> 7)), (BYTE)((d * 2) & 0x7F)};
        Bytes trk2 = {0x90, 61, 1};
        Bytes v2 = {(BYTE)(0x80 | (d >> 7)), (BYTE)(d & 0x7F)};
        Bytes off = {0x80, 61, 0};
        trk.insert(trk.end(), v1.begin(), v1.end());
        trk.insert(trk.end(), trk2.begin(), trk2.end());
        trk.insert(trk.end(), v2.begin(), v2.end());
        trk.insert(trk.end(), off.begin(), off.end());
        CSEQ* s = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(s, Smf(0, c.nFilePpq, {Trk(trk)})), c.res);
        EXPECT_EQ(s->GETLOADCHANGES(), c.dwChanges) << c.nFilePpq;
        EXPECT_EQ(s->m_nTimebase, c.nPpq);
        std::vector<std::string> ev = Track0Events(s);
        ASSERT_EQ(ev.size(), 2u);
        char sz[64];
        snprintf(sz, sizeof sz, "90@%ld 61 1 %ld", (long)c.t, (long)c.dur);
        EXPECT_EQ(ev[1], sz) << c.nFilePpq;
        CSEQ::DESTROY(s);
    }
}

// A file read a chunk at a time: one that cannot say its length loads the
// same; a chunk claiming more bytes than the file has refuses the file without
// a buffer of that size, and leaves the song as it was.
class CNoLengthFile : public CVecFile {
public:
    using CVecFile::CVecFile;
    // Largest single request the loader has made, which shows whether it trusted a claimed size
    // with one big read.
    DWORD m_cbMostRead = 0;
    // A negative length stands for "unknown", so the loader cannot compare chunk lengths with the
    // file's size beforehand.
    LONG GETLENGTH() const override { return -1; }
    DWORD READ(void* p, DWORD cb) override
    {
        m_cbMostRead = std::max(m_cbMostRead, cb);
        return CVecFile::READ(p, cb);
    }
};

TEST(TarvekSmf, AFileIsReadAChunkAtATime)
{
    Bytes ab = Smf(1, 96, {Trk({0x00, 0xFF, 0x03, 1, 'A', 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}),
                           Trk({0x00, 0x91, 62, 90, 0x30, 0x81, 62, 0})});
    for (bool bLength : {true, false}) {
        SCOPED_TRACE(bLength ? "length known" : "no length");
        CNoLengthFile nf(ab);
        CVecFile vf(ab);
        CSEQ* s = CSEQ::CREATE();
        ASSERT_EQ(bLength ? s->LOAD(&vf, NULL) : s->LOAD(&nf, NULL), SEQRES_SUCCESS);
        EXPECT_EQ(Track0Events(s, 0), std::vector<std::string>{"90@0 60 100 96"});
        EXPECT_EQ(Track0Events(s, 1), std::vector<std::string>{"91@0 62 90 48"});
        CSEQ::DESTROY(s);
    }
    // the second chunk claims 256 MB
    Bytes bad = ab;
    // Position of the second track: the 14-byte header, 8 bytes of tag and length, and 17 bytes of
    // data, made up of 5 for the name, 4 for each of the two note messages and 4 for the end of
    // track. The assertion after it catches a change to the first track that moves this offset.
    size_t at = 14 + 8 + 17;
    ASSERT_EQ(memcmp(&bad[at], "MTrk", 4), 0);
    bad[at + 4] = 0x10; bad[at + 5] = 0; bad[at + 6] = 0; bad[at + 7] = 0;
    CNoLengthFile nf(bad);
    CSEQ* s = CSEQ::CREATE();
    // A track that is not in the file marks the old contents, so a refused load that cleared or
    // replaced the song would show.
    CTRACK::CREATE(s, 5)->SETNAME("Kept");
    EXPECT_EQ(s->LOAD(&nf, NULL), SEQRES_READERROR);
    ASSERT_EQ(s->m_tracks.GETCOUNT(), 1);
    EXPECT_STREQ(s->m_tracks[0]->m_strName.GETTEXT(), "Kept");
    // The limit is 1 MB against a claim of 0x10000000 bytes. As this file cannot tell its length,
    // the false claim comes to light only when the data runs out, so reading in blocks is what
    // keeps the cost small.
    EXPECT_LE(nf.m_cbMostRead, 0x100000u) << "read in blocks, not in one claimed piece";
    CSEQ::DESTROY(s);
}

// A work file is read a chunk at a time where the file can say its length, from
// wherever it starts in the file; without a length it is read whole.
TEST(TarvekWork, AFileIsReadAChunkAtATime)
{
    CSEQ* s = BuildRichSong();
    // Four large tracks are added so that reading the file whole and reading it by chunks differ
    // clearly in the size of the largest request.
    for (int n = 10; n < 14; n++) {
        CSTREAM* c = CSTREAM::CREATE(CTRACK::CREATE(s, n));
        for (int i = 0; i < 20000; i++) c->APPEND(MakeEvent(EVK_NOTE, i * 10, 60, 100, 5));
    }
    Bytes ab = SaveSong(s, SEQFMT_WORK);
    class CCountingFile : public CVecFile {
    public:
        using CVecFile::CVecFile;
        DWORD m_cbMostRead = 0;
        DWORD READ(void* p, DWORD cb) override
        {
            m_cbMostRead = std::max(m_cbMostRead, cb);
            return CVecFile::READ(p, cb);
        }
    };
    Bytes prefixed(ab);
    prefixed.insert(prefixed.begin(), {'J', 'U', 'N', 'K', '.'});
    // Case 0 is the plain file, case 1 starts five bytes into a longer one, and case 2 has no
    // length. The limit on one read, 262,144 bytes, is checked for the first two only, since the
    // third is read in one piece.
    for (int nCase = 0; nCase < 3; nCase++) {
        SCOPED_TRACE(nCase);
        CCountingFile cf(nCase == 1 ? prefixed : ab);
        CNoLengthFile nf(ab);
        CFILE* pf = nCase == 2 ? (CFILE*)&nf : &cf;
        // Skips the five bytes put in front. A loader that counted its offsets from the start of
        // the file and not from this position would look for chunks in the wrong places.
        if (nCase == 1) cf.m_nPos = 5;
        CSEQ* t = CSEQ::CREATE();
        ASSERT_EQ(t->LOAD(pf, NULL), SEQRES_SUCCESS);
        EXPECT_EQ(DumpSong(t), DumpSong(s));
        // a track of 20,000 events is 160,000 bytes: no read holds two of them
        if (nCase < 2) EXPECT_LT(cf.m_cbMostRead, 0x40001u);
        CSEQ::DESTROY(t);
    }
    // a flipped byte in the last track is found before anything is built
    Bytes bad = ab;
    // The damage sits near the end on purpose: a loader that built tracks while still checking
    // would have replaced the old contents before it came to this byte.
    bad[bad.size() - 40] ^= 0x01;
    CCountingFile bf(bad);
    CSEQ* t = CSEQ::CREATE();
    CTRACK::CREATE(t, 5)->SETNAME("Kept");
    EXPECT_EQ(t->LOAD(&bf, NULL), SEQRES_READERROR);
    ASSERT_EQ(t->m_tracks.GETCOUNT(), 1);
    EXPECT_STREQ(t->m_tracks[0]->m_strName.GETTEXT(), "Kept");
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

TEST(TarvekSmf, BadFilesAreRefused)
{
    // The first delta, 8F FF FF 7F, decodes to 33,554,431, about twice the 24-bit limit of
    // 16,777,215. The second uses five bytes where a MIDI file allows four. In the timebase 0xE728
    // the top bit is set, which marks SMPTE time in place of ticks per quarter. The meta event
    // claims 127 bytes with a single one following.
    static const struct { const char* pszCase; Bytes ab; int res; } s_a[] = {
        {"past 24 bits", Smf(0, 96, {Trk({0x8F, 0xFF, 0xFF, 0x7F, 0x90, 60, 1})}), SEQRES_READERROR},
        {"five-byte number", Smf(0, 96, {Trk({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})}), SEQRES_READERROR},
        {"more tracks promised", Smf(1, 96, {Trk({})}, 40000), SEQRES_READERROR},
        {"data before any status", Smf(0, 96, {Trk({0x00, 60, 1})}), SEQRES_READERROR},
        {"meta longer than the chunk", Smf(0, 96, {Trk({0x00, 0xFF, 0x01, 0x7F, 'a'}, false)}), SEQRES_READERROR},
        {"SMPTE timebase", Smf(0, 0xE728, {Trk({})}), SEQRES_READERROR},
        {"zero timebase", Smf(0, 0, {Trk({})}), SEQRES_READERROR},
        {"format 3", Smf(3, 96, {Trk({})}), SEQRES_READERROR},
        {"real-time byte", Smf(0, 96, {Trk({0x00, 0xF8})}), SEQRES_READERROR},
    };
    CSEQ* keep = BuildRichSong();
    std::string before = DumpSong(keep);
    for (const auto& c : s_a) {
        // The same song goes through all the cases, so it is compared after each one, which ties a
        // change to the file that caused it.
        EXPECT_EQ(LoadSong(keep, c.ab), c.res) << c.pszCase;
        EXPECT_EQ(DumpSong(keep), before) << c.pszCase;
    }
    CSEQ::DESTROY(keep);
}

// A note may start at the last tick and last its longest: its note-off lies past
// 24 bits, and the file reopens with the note whole; nothing else may lie there.
TEST(TarvekSmf, ANoteEndingPast24BitsReopens)
{
    // The second note ends 90 ticks past the last tick and the third 65,535 past it, the furthest
    // a note-off can lie. The first ends exactly on the limit and shows that the boundary itself
    // needs no exception.
    static const struct { LONG t; int nDur; } s_a[] = {
        {SEQ_MAXTIME - 0xFFFF, 0xFFFF},     // ends on the last tick
        {SEQ_MAXTIME - 10, 100},
        {SEQ_MAXTIME, 0xFFFF},
    };
    for (const auto& c : s_a)
        for (int nFormat : {SEQFMT_MIDI0, SEQFMT_MIDI1}) {
            SCOPED_TRACE(testing::Message() << c.t << "+" << c.nDur << " format " << nFormat);
            CSEQ* s = CSEQ::CREATE();
            CTRACK* t = CTRACK::CREATE(s, 0);
            CSTREAM::CREATE(t)->APPEND(MakeEvent(0x90, c.t, 60, 100, c.nDur));
            int res = 0;
            Bytes ab = SaveSong(s, nFormat, &res);
            ASSERT_EQ(res, SEQRES_SUCCESS);
            CSEQ* u = CSEQ::CREATE();
            ASSERT_EQ(LoadSong(u, ab), SEQRES_SUCCESS);
            std::vector<std::string> ev = Track0Events(u);
            char sz[64];
            snprintf(sz, sizeof sz, "90@%ld 60 100 %d", (long)c.t, c.nDur);
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_EQ(ev[0], sz);
            // The end of track falls on the note-off, so no separate length may be recorded even
            // when that note-off lies past the limit.
            EXPECT_EQ(u->m_lLengthMark, 0);
            EXPECT_EQ(SaveSong(u, nFormat), ab);
            CSEQ::DESTROY(u);
            CSEQ::DESTROY(s);
        }
    // past 24 bits a file may hold only note-offs and the end of the track
    static const struct { const char* pszCase; Bytes trk; int res; } s_aFiles[] = {
        {"a note-off past 24 bits", {0x87, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0x01, 0x80, 60, 0}, SEQRES_SUCCESS},
        {"a note-on past 24 bits", {0x87, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0x01, 0x90, 61, 1}, SEQRES_READERROR},
        {"a text past 24 bits", {0x87, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0x01, 0xFF, 0x01, 0x01, 'a'}, SEQRES_READERROR},
        {"a sysex past 24 bits", {0x87, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0x01, 0xF0, 0x01, 0xF7}, SEQRES_READERROR},
        {"a note-off past the longest note", {0x87, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0x84, 0x80, 0x00, 0x80, 60, 0}, SEQRES_READERROR},
    };
    // Each track starts with the delta 87 FF FF 7F, which is 16,777,215, the last tick that fits
    // 24 bits; what follows one tick later is already past it. In the last case the delta 84 80 00
    // is 4 * 16384 = 65,536, one more than the longest duration of 65,535.
    for (const auto& c : s_aFiles) {
        CSEQ* s = CSEQ::CREATE();
        EXPECT_EQ(LoadSong(s, Smf(0, 96, {Trk(c.trk)})), c.res) << c.pszCase;
        CSEQ::DESTROY(s);
    }
}

TEST(TarvekSmf, TracksPastTheLastNumberAreDroppedWithAWarning)
{
    std::vector<Bytes> tracks;
    // The remainder keeps the key within 0 to 127, as a larger value would have its high bit set
    // and read as a status byte. Of the 300 tracks 256 are kept and 44 dropped.
    for (int i = 0; i < 300; i++) tracks.push_back(Trk({0x00, 0x90, (BYTE)(i % 128), 1, 0x01, 0x80, (BYTE)(i % 128), 0}));
    CSEQ* s = CSEQ::CREATE();
    EXPECT_EQ(LoadSong(s, Smf(1, 96, tracks)), SEQRES_PARTIAL);
    EXPECT_EQ(s->GETLOADCHANGES(), (DWORD)SEQLOADCHANGE_TRACKSDROPPED);
    EXPECT_EQ(s->m_tracks.GETCOUNT(), 256);
    CSEQ::DESTROY(s);
}

// A song that a MIDI file holds whole: consecutive tracks, one clip each. Track 1
// is forced to channel 10 while its events say channel 2.
static CSEQ* BuildMidiSong()
{
    CSEQ* s = CSEQ::CREATE();
    s->SETPPQ(192);
    s->SETINFO(SEQINFO_TITLE, "Tune");
    s->SETINFO(SEQINFO_COPYRIGHT, "Me");
    s->m_pTempoMap->ADD(CTEMPO{0, 9000});
    s->m_pTempoMap->ADD(CTEMPO{768, 13333});
    s->m_meterMap.ADD(CMETERKEY{1, 6, 3, 1, 0});
    s->m_meterMap.ADD(CMETERKEY{4, 4, 2, -1, 0});
    CMARKER m;
    m.m_lTime = 576; m.m_strName = "B";
    s->m_markerMap.ADD(m);
    for (int n = 0; n < 3; n++) {
        CTRACK* t = CTRACK::CREATE(s, n);
        char sz[16];
        snprintf(sz, sizeof sz, "T%d", n);
        t->SETNAME(sz);
        // Track 0 is forced to the channel its events already name, track 1 to channel index 9
        // while they carry 1, and track 2 to none, so the three cases a save has to tell apart are
        // all present.
        t->SETCHAN(n == 2 ? -1 : n == 1 ? 9 : n);
        t->SETPORT(n);
        CSTREAM* c = CSTREAM::CREATE(t);
        LONG tt = 0;
        for (int i = 0; i < 40; i++) {
            // Stepping by 7 modulo 50 repeats no key within 40 notes, so no two notes of one key
            // overlap and the pairing of note-offs is unambiguous. The velocity runs from 1 to 126
            // and must not be 0, which a MIDI file reads as a note-off.
            c->APPEND(MakeEvent(0x90 | n, tt, 40 + (i * 7) % 50, 1 + (i * 13) % 126, 10 + i * 5));
            if (i % 5 == 0) c->APPEND(MakeEvent(0xB0 | n, tt, 7, i));
            if (i % 7 == 0) c->APPEND(MakeEvent(0xE0 | n, tt, i, 64));
            if (i % 9 == 0) { CEVENT l(EVK_LYRIC, "la"); l.SETTIME(tt); c->APPEND(l); }
            // Steps of 0, 48 and 96 ticks put some groups of events on the same tick, which tests
            // that their order survives. Time does not go backwards, so appending keeps the clip
            // sorted.
            tt += (i % 3) * 48;
        }
        CEVENT x(EVK_SYSX);
        static const BYTE s_ab[] = { 0xF0, 0x41, 0x10, 0xF7 };
        x.SETSYSXDATA(s_ab, 4);
        x.SETTIME(tt);
        c->APPEND(x);
    }
    return s;
}

// Every channel message moved to the channel it plays on: its track's forced one.
static void PlayOnForcedChannels(CSEQ* s)
{
    for (int n = 0; n < s->m_tracks.GETCOUNT(); n++) {
        CTRACK* t = s->m_tracks[n];
        // A negative channel means the track forces none, so its events already carry the channel
        // they play on.
        if (t->m_nChannel < 0) continue;
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            // The events are changed in place through the clip's own storage. Only the low four
            // bits of the status change, so 0x91 on a track forced to 9 becomes 0x99, while times
            // and order stay as they are. Texts and sysex have kinds outside 0x80 to 0xEF and are
            // passed over.
            CEVENT* pe = (CEVENT*)t->m_streams.GETAT(c)->GETDATA();
            for (int i = 0; i < t->m_streams.GETAT(c)->GETCOUNT(); i++)
                if (pe[i].m_bKind >= 0x80 && pe[i].m_bKind < 0xF0)
                    pe[i].m_bKind = (BYTE)((pe[i].m_bKind & 0xF0) | t->m_nChannel);
        }
    }
}

TEST(TarvekSmf, RoundTripBothFormats)
{
    CSEQ* s = BuildMidiSong();
    // Both files are made before the events are rewritten, so it is the save that has to apply the
    // forced channels. Saving afterwards would hide a writer that ignored them.
    Bytes ab1 = SaveSong(s, SEQFMT_MIDI1);
    Bytes ab0 = SaveSong(s, SEQFMT_MIDI0);
    // what comes back is the song as it plays: every event on the channel it played on
    PlayOnForcedChannels(s);
    EXPECT_EQ(s->m_tracks[1]->m_streams.GETAT(0)->GETAT(0).GETCHANNEL(), 9);
    CSEQ* t = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(t, ab1), SEQRES_SUCCESS);
    EXPECT_EQ(DumpSong(t, false), DumpSong(s, false));
    for (int n = 0; n < 3; n++) {
        CTRACK* a; CTRACK* b;
        ASSERT_TRUE(s->m_tracks.LOOKUP(n, &a));
        ASSERT_TRUE(t->m_tracks.LOOKUP(n, &b));
        EXPECT_EQ(a->m_nChannel, b->m_nChannel);
        EXPECT_EQ(a->m_nPort, b->m_nPort);
    }
    EXPECT_EQ(SaveSong(t, SEQFMT_MIDI1), ab1);

    // format 0: one track with every event of the three in time order (the
    // earlier track first at equal times), each with its time, kind and the
    // channel it played on (the status byte) and its data, durations and payloads
    // included; the merged track forces no channel and no port
    CSEQ* u = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(u, ab0), SEQRES_SUCCESS);
    EXPECT_EQ(u->m_nFileFormat, SEQFMT_MIDI0);
    ASSERT_EQ(u->m_tracks.GETCOUNT(), 1);
    EXPECT_EQ(u->m_tracks[0]->m_nChannel, -1);
    ASSERT_EQ(u->m_tracks[0]->m_streams.GETCOUNT(), 1);
    std::vector<std::pair<LONG, std::string>> merged;
    for (int n = 0; n < 3; n++) {
        const CSTREAM* c = s->m_tracks[n]->m_streams.GETAT(0);
        for (int i = 0; i < c->GETCOUNT(); i++) merged.emplace_back(c->GETAT(i).GETTIME(), EventText(c->GETAT(i), s));
    }
    // The sort must be stable and compare times alone: events on one tick then keep the order in
    // which they were collected, track by track. Comparing whole pairs would order them by their
    // text instead.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> want;
    for (const auto& e : merged) want.push_back(e.second);
    EXPECT_EQ(Track0Events(u), want);
    EXPECT_EQ(SaveSong(u, SEQFMT_MIDI0), SaveSong(u, SEQFMT_MIDI0));
    CSEQ::DESTROY(u);
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

// Format 0 keeps the song's title and the track's name apart: the title is the
// file's first name, the track's the next; a file of one name has only a title.
TEST(TarvekSmf, FormatZeroKeepsTheTitleAndTheTrackName)
{
    // In the second case the title is empty, yet "Piano" must come back as the track's name. A
    // file's first name is read as the title, so the empty title has to hold its place ahead of
    // the track name. The last case shows that the merged track takes the first name that is not
    // empty.
    static const struct { const char* pszTitle; std::vector<const char*> names; const char* pszTrack; } s_a[] = {
        {"Tune", {"Piano"}, "Piano"},
        {"", {"Piano"}, "Piano"},
        {"Tune", {""}, ""},
        {"Tune", {"Piano", "Bass"}, "Piano"},       // the merged track: the first track's
        {"Tune", {"", "Bass"}, "Bass"},
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(testing::Message() << c.pszTitle << "/" << c.names[0]);
        CSEQ* s = CSEQ::CREATE();
        s->SETINFO(SEQINFO_TITLE, c.pszTitle);
        for (size_t n = 0; n < c.names.size(); n++) {
            CTRACK* t = CTRACK::CREATE(s, (int)n);
            t->SETNAME(c.names[n]);
            CSTREAM::CREATE(t)->APPEND(MakeEvent(0x90, 10 * (LONG)n, 60, 100, 5));
        }
        Bytes ab = SaveSong(s, SEQFMT_MIDI0);
        CSEQ* u = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(u, ab), SEQRES_SUCCESS);
        EXPECT_STREQ(u->GETINFO(SEQINFO_TITLE), c.pszTitle);
        ASSERT_EQ(u->m_tracks.GETCOUNT(), 1);
        EXPECT_STREQ(u->m_tracks[0]->m_strName.GETTEXT(), c.pszTrack);
        EXPECT_EQ(SaveSong(u, SEQFMT_MIDI0), SaveSong(u, SEQFMT_MIDI0));
        CSEQ::DESTROY(u);
        CSEQ::DESTROY(s);
    }
    // a file from elsewhere with one name: the song's title, the track unnamed
    Bytes trk = {0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g', 0x00, 0x90, 60, 1, 0x01, 0x80, 60, 0};
    CSEQ* s = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(s, Smf(0, 96, {Trk(trk)})), SEQRES_SUCCESS);
    EXPECT_STREQ(s->GETINFO(SEQINFO_TITLE), "Song");
    ASSERT_EQ(s->m_tracks.GETCOUNT(), 1);
    EXPECT_STREQ(s->m_tracks[0]->m_strName.GETTEXT(), "");
    CSEQ::DESTROY(s);
}

// Clips of a track overlap in time, some at the same times, their notes on many
// channels; every key is used by one clip only and never overlaps itself.
static CSEQ* BuildOverlappingClipsSong()
{
    CSEQ* s = CSEQ::CREATE();
    s->SETPPQ(96);
    s->m_pTempoMap->ADD(CTEMPO{120, 15000});
    for (int n = 0; n < 3; n++) {
        CTRACK* t = CTRACK::CREATE(s, n);
        t->SETCHAN(-1);
        for (int k = 0; k < 3; k++) {
            CSTREAM* c = CSTREAM::CREATE(t);
            for (int i = 0; i < 60; i++) {
                // The clips of a track start at 0, 36 and 60 and step by 12, so where they overlap
                // their events fall on the same ticks and the merge has to settle ties.
                LONG tt = k * 30 + i * 12 + (k % 2) * 6;
                int ch = (n * 5 + k * 3 + i) % 16;
                // Each clip gets its own block of 12 keys, from 10 up to 117 for the last one. A
                // key returns after 12 notes, or 144 ticks, and the longest note is 80, so it
                // cannot overlap itself. A duration of 0 comes up on each fifth note, whose
                // note-on and note-off then share a tick.
                c->APPEND(MakeEvent(0x90 | ch, tt, 10 + (n * 3 + k) * 12 + i % 12, 1 + i, (i % 5) * 20));
                if (i % 4 == 0) c->APPEND(MakeEvent(0xB0 | ch, tt, 7, i));
                if (i % 9 == 0) c->APPEND(MakeEvent(0xE0 | ch, tt, i, 64));
            }
        }
    }
    return s;
}

// The events of the tracks [nFirst, nLast] merged by time, earlier clips and
// tracks first at equal times.
static std::vector<std::string> MergedEvents(const CSEQ* s, int nFirst, int nLast)
{
    std::vector<std::pair<LONG, std::string>> merged;
    for (int n = nFirst; n <= nLast; n++)
        for (int k = 0; k < s->m_tracks[n]->m_streams.GETCOUNT(); k++) {
            const CSTREAM* c = s->m_tracks[n]->m_streams.GETAT(k);
            for (int i = 0; i < c->GETCOUNT(); i++) merged.emplace_back(c->GETAT(i).GETTIME(), EventText(c->GETAT(i), s));
        }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> v;
    for (const auto& e : merged) v.push_back(e.second);
    return v;
}

TEST(TarvekSmf, OverlappingClipsMergeInTimeOrder)
{
    CSEQ* s = BuildOverlappingClipsSong();
    Bytes ab1 = SaveSong(s, SEQFMT_MIDI1);
    CSEQ* t = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(t, ab1), SEQRES_SUCCESS);
    ASSERT_EQ(t->m_tracks.GETCOUNT(), 3);
    // Track0Events does not sort, so a match with the merged list means the loaded track itself
    // holds its events in time order.
    for (int n = 0; n < 3; n++) EXPECT_EQ(Track0Events(t, n), MergedEvents(s, n, n)) << "track " << n;
    EXPECT_EQ(SaveSong(t, SEQFMT_MIDI1), ab1);

    Bytes ab0 = SaveSong(s, SEQFMT_MIDI0);
    CSEQ* u = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(u, ab0), SEQRES_SUCCESS);
    ASSERT_EQ(u->m_tracks.GETCOUNT(), 1);
    EXPECT_EQ(Track0Events(u), MergedEvents(s, 0, 2));
    CSEQ::DESTROY(u);
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

TEST(TarvekSmf, AChannelPrefixForcesOnlyATrackAlreadyOnItsChannel)
{
    // the prefix scopes the metas and sysex after it; a track is forced only when that
    // changes nothing it plays
    static const struct { const char* pszCase; Bytes track; int nChannel; std::vector<std::string> events; } s_a[] = {
        {"prefix and every message on its channel", {0x00, 0xFF, 0x20, 1, 3, 0x00, 0x93, 60, 1, 0x10, 0x83, 60, 0},
         3, {"93@0 60 1 16"}},
        {"prefix before messages of another channel", {0x00, 0xFF, 0x20, 1, 9, 0x00, 0x90, 60, 1, 0x10, 0x80, 60, 0},
         -1, {"90@0 60 1 16"}},
        {"prefix for a sysex between notes", {0x00, 0x92, 60, 1, 0x00, 0xFF, 0x20, 1, 5, 0x00, 0xF0, 1, 0xF7,
                                              0x10, 0x82, 60, 0},
         -1, {"92@0 60 1 16", "F0@0 b0 '' F0 F7"}},
        {"two prefixes", {0x00, 0xFF, 0x20, 1, 4, 0x00, 0x94, 60, 1, 0x00, 0xFF, 0x20, 1, 6, 0x10, 0x84, 60, 0},
         -1, {"94@0 60 1 16"}},
    };
    for (const auto& c : s_a) {
        CSEQ* s = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(s, Smf(1, 96, {Trk(c.track)})), SEQRES_SUCCESS) << c.pszCase;
        ASSERT_EQ(s->m_tracks.GETCOUNT(), 1) << c.pszCase;
        // With the prefix and the notes both on 3, forcing the track changes nothing and is done.
        // A prefix of 9 before notes on 0 would move them, and two prefixes name no single
        // channel, so those tracks stay at -1 and the events keep their own channels.
        EXPECT_EQ(s->m_tracks[0]->m_nChannel, c.nChannel) << c.pszCase;
        EXPECT_EQ(Track0Events(s), c.events) << c.pszCase;
        CSEQ::DESTROY(s);
    }
}

// The instrument on port 0, channel 3 selects banks by nMethod while the case runs
// (format 0 holds no port: its track plays on port 0).
struct BankSelectScope {
    // Owned by the scope and deleted in its destructor, so a scope must not be copied.
    CINSTRUMENT* p;
    explicit BankSelectScope(int nMethod) : p(new CINSTRUMENT("Banks"))
    {
        p->SETBANKSELECT(nMethod);
        CTHEINSTRMAP::SET(0, 3, p);
    }
    // The instrument map is shared by the whole program, and an ASSERT that fails leaves the test
    // early. Undoing the change in the destructor covers that way out too. RESET comes first so
    // that p still exists while the map is put back.
    ~BankSelectScope() { CTHEINSTRMAP::RESET(); delete p; }
};

TEST(TarvekSmf, PatchBanksTravelAsBankSelect)
{
    // written by the instrument's method, as playback sends it, and read back into
    // one patch event
    static const struct { int nMethod; int nBank; Bytes ab; } s_a[] = {
        {BANKSELECT_NORMAL, 5, {0xB3, 0, 0, 0x00, 32, 5, 0x00, 0xC3, 42}},
        {BANKSELECT_NORMAL, 300, {0xB3, 0, 2, 0x00, 32, 44, 0x00, 0xC3, 42}},
        {BANKSELECT_CTRL0, 5, {0xB3, 0, 5, 0x00, 0xC3, 42}},
        {BANKSELECT_CTRL32, 5, {0xB3, 32, 5, 0x00, 0xC3, 42}},
        {BANKSELECT_NORMAL, -1, {0xC3, 42}},
    };
    // A bank is split into two 7-bit halves, controller 0 taking the upper and 32 the lower: 300
    // is 2 * 128 + 44, and 5 is 0 and 5. The second select relies on running status, so it is only
    // a delta and two data bytes. The single-controller methods send the number in one message.
    for (const auto& c : s_a) {
        BankSelectScope scope(c.nMethod);
        for (int nFormat : {SEQFMT_MIDI0, SEQFMT_MIDI1}) {
            CSEQ* s = CSEQ::CREATE();
            CTRACK* t = CTRACK::CREATE(s, 0);
            t->SETPORT(0);
            CSTREAM* p = CSTREAM::CREATE(t);
            CEVENT e(0xC3, c.nBank, 42);
            e.SETTIME(10);
            p->APPEND(e);
            p->APPEND(MakeEvent(0x93, 20, 60, 100, 10));
            Bytes ab = SaveSong(s, nFormat);
            std::string strCase = std::to_string(c.nMethod) + " " + std::to_string(c.nBank) + " " + std::to_string(nFormat);
            EXPECT_NE(std::search(ab.begin(), ab.end(), c.ab.begin(), c.ab.end()), ab.end()) << strCase;
            CSEQ* u = CSEQ::CREATE();
            ASSERT_EQ(LoadSong(u, ab), SEQRES_SUCCESS) << strCase;
            char sz[64];
            // A patch event without a bank shows -1 as an unsigned 16-bit number, hence 65535.
            snprintf(sz, sizeof sz, "C3@10 42 0 %d", c.nBank < 0 ? 65535 : c.nBank);
            EXPECT_EQ(Track0Events(u), (std::vector<std::string>{sz, "93@20 60 100 10"})) << strCase;
            CSEQ::DESTROY(u);
            CSEQ::DESTROY(s);
        }
    }
}

TEST(TarvekSmf, BankSelectFoldsOnlyWithItsProgramChange)
{
    // The selects fold into the patch only when both are there, on its channel, at its time and
    // with nothing in between; 1 and 2 then give 1 * 128 + 2 = 130. In the other cases they stay
    // as control changes and the patch has no bank, so no message of the file is lost.
    static const struct { const char* pszCase; Bytes track; std::vector<std::string> events; } s_a[] = {
        {"both selects, then the program", {0x00, 0xB3, 0, 1, 0x00, 32, 2, 0x00, 0xC3, 7},
         {"C3@0 7 0 130"}},
        {"a select at another time", {0x00, 0xB3, 0, 1, 0x00, 32, 2, 0x01, 0xC3, 7},
         {"B3@0 0 1 0", "B3@0 32 2 0", "C3@1 7 0 65535"}},
        {"selects on another channel", {0x00, 0xB2, 0, 1, 0x00, 32, 2, 0x00, 0xC3, 7},
         {"B2@0 0 1 0", "B2@0 32 2 0", "C3@0 7 0 65535"}},
        {"one select of the two the method sends", {0x00, 0xB3, 32, 2, 0x00, 0xC3, 7},
         {"B3@0 32 2 0", "C3@0 7 0 65535"}},
        {"another message between", {0x00, 0xB3, 0, 1, 0x00, 32, 2, 0x00, 7, 90, 0x00, 0xC3, 7},
         {"B3@0 0 1 0", "B3@0 32 2 0", "B3@0 7 90 0", "C3@0 7 0 65535"}},
    };
    for (const auto& c : s_a) {
        CSEQ* s = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(s, Smf(0, 96, {Trk(c.track)})), SEQRES_SUCCESS) << c.pszCase;
        EXPECT_EQ(Track0Events(s), c.events) << c.pszCase;
        CSEQ::DESTROY(s);
    }
}

TEST(TarvekMapsInFiles, EverySavedSongLoadsAgain)
{
    // the maps refuse times a file cannot hold; what they take saves and loads
    CSEQ* s = BuildRichSong();
    EXPECT_FALSE(s->m_pTempoMap->ADD(CTEMPO{SEQ_MAXTIME + 1, 9000}));
    EXPECT_FALSE(s->m_pTempoMap->SETAT(1, CTEMPO{SEQ_MAXTIME + 1, 9000}));
    CMARKER m;
    m.m_lTime = SEQ_MAXTIME + 1; m.m_strName = "late";
    EXPECT_FALSE(s->m_markerMap.ADD(m));
    EXPECT_FALSE(s->m_markerMap.SETAT(0, m, TRUE));
    // The refused SETAT must leave the old marker in place, not a half-changed one.
    EXPECT_EQ(s->m_markerMap.ELEMENTAT(0)->m_lTime, 480);
    // The limit itself is allowed, so the last tick is where the formats below are put to the
    // test.
    ASSERT_TRUE(s->m_pTempoMap->ADD(CTEMPO{SEQ_MAXTIME, 9000}));
    m.m_lTime = SEQ_MAXTIME;
    ASSERT_TRUE(s->m_markerMap.ADD(m));
    for (int nFormat : {SEQFMT_WORK, SEQFMT_WORKOLD, SEQFMT_MIDI0, SEQFMT_MIDI1}) {
        int res;
        Bytes ab = SaveSong(s, nFormat, &res);
        ASSERT_EQ(res, SEQRES_SUCCESS) << nFormat;
        CSEQ* t = CSEQ::CREATE();
        EXPECT_EQ(LoadSong(t, ab), SEQRES_SUCCESS) << nFormat;
        // The map is in time order, so the entry at the last tick is the final one whatever tempos
        // come before it.
        EXPECT_EQ(t->m_pTempoMap->GETAT(t->m_pTempoMap->GETCOUNT() - 1).m_lTime, SEQ_MAXTIME) << nFormat;
        CSEQ::DESTROY(t);
    }
    CSEQ::DESTROY(s);
}

TEST(TarvekWork, AnEventWithoutItsPayloadSavesAndLoads)
{
    // a text event whose payload could not be made: nothing of it to write
    CSEQ* s = BuildRichSong();
    CSTREAM* c = s->m_tracks[0]->m_streams.GETAT(0);
    CEVENT e(EVK_TEXT, "lost");
    e.SETTIME(3000);
    e.RELEASEPAYLOAD();
    // Makes sure the event really has lost its payload; otherwise the test would save an ordinary
    // text and prove nothing.
    ASSERT_EQ(e.GETPAYLOADHANDLE(), 0u);
    c->APPEND(e);
    int res;
    Bytes ab = SaveSong(s, SEQFMT_WORK, &res);
    ASSERT_EQ(res, SEQRES_SUCCESS);
    CSEQ* t = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(t, ab), SEQRES_SUCCESS);
    EXPECT_EQ(Track0Events(t), Track0Events(s));
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

TEST(TarvekSmf, WorkOnlyContentIsDroppedAndNothingElse)
{
    CSEQ* s = BuildRichSong();
    CSEQ* t = CSEQ::CREATE();
    // The content is left out when the file is written, so the loader meets nothing it has to
    // change and reports full success, not a partial load.
    ASSERT_EQ(LoadSong(t, SaveSong(s, SEQFMT_MIDI1)), SEQRES_SUCCESS);
    std::vector<std::string> ev = Track0Events(t);
    // kept: the six channel events, text, lyric, sysx and both notes; dropped: MCI,
    // expression, chord and hairpin
    std::vector<std::string> kinds;
    for (const auto& e : ev) kinds.push_back(e.substr(0, 2));
    // the track is forced to channel 1: its messages are written on it
    EXPECT_EQ(kinds, (std::vector<std::string>{"90", "A0", "B0", "C0", "D0", "E0", "01", "02", "F0", "90"}));
    EXPECT_EQ(t->m_tracks[0]->m_nChannel, 0);
    // Two 7-bit controllers carry at most 16383, so 16833 loses 16384 and 449 is left, sent as 3
    // and 65 (3 * 128 + 65).
    EXPECT_EQ(ev[3], "C0@30 42 0 449");             // the bank as bank select sends it: 14 bits of 16833
    EXPECT_EQ(ev[0], "90@0 60 100 480");            // the enharmonic choice has no place in the file
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

TEST(TarvekSmf, TruncationsAndFlipsLoadCleanly)
{
    CSEQ* s = BuildMidiSong();
    Bytes ab = SaveSong(s, SEQFMT_MIDI1);
    CSEQ* t = BuildRichSong();
    std::string before = DumpSong(t);
    for (size_t n = 0; n < ab.size(); n++) {
        int res = LoadSong(t, Bytes(ab.begin(), ab.begin() + n));
        // A file cut at any point is refused: the header and the chunk lengths promise bytes that
        // are no longer there.
        EXPECT_EQ(res, n < 4 ? SEQRES_NOTASONG : SEQRES_READERROR) << n;
    }
    EXPECT_EQ(DumpSong(t), before);
    int nLoaded = 0;
    for (size_t i = 0; i < ab.size(); i++) {
        Bytes bad = ab;
        // Unlike a work file, a MIDI file has no checksum, so a changed byte may simply give
        // another valid song. The test therefore asks only for a known result code and, when the
        // file is refused, an empty song.
        bad[i] ^= 0xFF;
        CSEQ* u = CSEQ::CREATE();
        int res = LoadSong(u, bad);
        EXPECT_TRUE(res == SEQRES_SUCCESS || res == SEQRES_READERROR || res == SEQRES_NOTASONG
                    || res == SEQRES_PARTIAL) << i << " " << res;
        // a partial load is a load (a flip may give a tempo to clamp)
        if (res != SEQRES_SUCCESS && res != SEQRES_PARTIAL) { EXPECT_EQ(u->m_tracks.GETCOUNT(), 0) << i; }
        if (res == SEQRES_SUCCESS) { EXPECT_EQ(u->GETLOADCHANGES(), 0u) << i; }
        nLoaded += res == SEQRES_SUCCESS;
        CSEQ::DESTROY(u);
    }
    // If no damaged file loaded in full, the check on the change flags above would not have run at
    // all.
    EXPECT_GT(nLoaded, 0);
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

} // namespace

// A MIDI file goes to the file as it is made: from where the file stands, with
// each track's length put back once the track is done, and a write that fails
// anywhere is a write error.
TEST(TarvekSmf, SavesStreamIntoTheFile)
{
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(s, 0);
    t->SETCHAN(0);
    CSTREAM* c = CSTREAM::CREATE(t);
    // large enough that the track's length goes back into bytes already written
    for (int i = 0; i < 200000; i++) c->APPEND(MakeEvent(0x90, i * 10, 36 + i % 48, 1 + i % 127, 5));
    for (int nFormat : { SEQFMT_MIDI0, SEQFMT_MIDI1 }) {
        s->m_nFileFormat = (WORD)nFormat;
        CVecFile f(Bytes{ 'a', 'b', 'c' });
        // The song is saved behind three bytes that are already in the file, so the place where a
        // track's length is put back must be counted from here and not from the file's start.
        f.m_nPos = 3;
        ASSERT_EQ(s->SAVE(&f), SEQRES_SUCCESS) << nFormat;
        ASSERT_GT(f.m_ab.size(), 0x80000u);
        EXPECT_EQ(f.m_nPos, (LONG)f.m_ab.size()) << "the file is left at its end";
        EXPECT_EQ(memcmp(f.m_ab.data(), "abcMThd", 7), 0);
        // the chunks' lengths add up to the file
        size_t at = 3;
        while (at + 8 <= f.m_ab.size()) {
            const BYTE* p = &f.m_ab[at + 4];
            // Steps over the 8 bytes of tag and length and over the data: from 3, the header with
            // its length of 6 leads to 17. Ending exactly at the file's size shows that the
            // lengths put back afterwards are right, as a wrong one would stop short or overshoot.
            at += 8 + (((size_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
        }
        EXPECT_EQ(at, f.m_ab.size()) << nFormat;
        Bytes ab(f.m_ab.begin() + 3, f.m_ab.end());
        CSEQ* r = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(r, ab), SEQRES_SUCCESS) << nFormat;
        EXPECT_EQ(DumpSong(r, false), DumpSong(s, false)) << nFormat;
        CSEQ::DESTROY(r);
        // The three limits make the write fail inside the header, in the middle of the track and
        // at the very last byte, where a writer that checked only its earlier writes would report
        // success.
        for (DWORD cbFail : { (DWORD)10, (DWORD)0x30000, (DWORD)ab.size() - 1 }) {
            CVecFile g;
            g.m_cbFailAfter = cbFail;
            EXPECT_EQ(s->SAVE(&g), SEQRES_WRITEERROR) << nFormat << " " << cbFail;
        }
    }
    CSEQ::DESTROY(s);
}

// A MIDI file whose tracks end after their last event keeps the song that long:
// through its own save, through a work file and through a change of timebase.
TEST(TarvekSmf, ALateEndOfTrackKeepsTheSongsLength)
{
    // one track: a note at 0 for 120 ticks, the end of track at 4 bars (1920 at 120 a quarter)
    Bytes ab = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120,
                 'M', 'T', 'r', 'k', 0, 0, 0, 13,
                 0x00, 0x90, 60, 100, 0x78, 0x80, 60, 0, 0x8E, 0x08, 0xFF, 0x2F, 0 };
    CSEQ* s = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(s, ab), SEQRES_SUCCESS);
    // The note-off is at 120 and the delta 8E 08 is 14 * 128 + 8 = 1800, which puts the end of
    // track at 1920. The song keeps that length, while the track itself still ends with its note
    // at 120.
    EXPECT_EQ(s->GETENDTIME(), 1920);
    EXPECT_EQ(s->m_tracks[0]->GETENDTIME(), 120);
    for (int nFormat : { SEQFMT_MIDI0, SEQFMT_MIDI1, SEQFMT_WORK, SEQFMT_WORKOLD }) {
        CSEQ* r = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(r, SaveSong(s, nFormat)), SEQRES_SUCCESS) << nFormat;
        EXPECT_EQ(r->GETENDTIME(), 1920) << nFormat;
        CSEQ::DESTROY(r);
    }
    ASSERT_TRUE(s->SETPPQ(480));
    // The length is held in ticks, so it has to scale with the timebase: from 120 to 480 is four
    // times as much, 7680.
    EXPECT_EQ(s->GETENDTIME(), 1920 * 4);
    // an end of track at the last event gives no mark
    Bytes abPlain = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120,
                      'M', 'T', 'r', 'k', 0, 0, 0, 12,
                      0x00, 0x90, 60, 100, 0x78, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0 };
    CSEQ* p = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(p, abPlain), SEQRES_SUCCESS);
    EXPECT_EQ(p->m_lLengthMark, 0);
    EXPECT_EQ(p->GETENDTIME(), 120);
    CSEQ* q = CSEQ::CREATE();
    ASSERT_EQ(LoadSong(q, SaveSong(p, SEQFMT_MIDI1)), SEQRES_SUCCESS);
    EXPECT_EQ(q->m_lLengthMark, 0) << "no mark, none written";
    CSEQ::DESTROY(q);
    CSEQ::DESTROY(p);
    CSEQ::DESTROY(s);
}

// A length-mark chunk that is damaged is refused with the file.
// The release velocity a MIDI file gave the song lives on in the work file and
// goes back out with the note-offs; a damaged one refuses the file.
TEST(TarvekWork, TheReleaseVelocityTravelsAndADamagedOneIsRefused)
{
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(s, 0);
    CSTREAM::CREATE(t)->APPEND(MakeEvent(0x90, 0, 60, 100, 10));
    // Zero differs from 64, the value that is not written to the file, so the work file has to
    // carry it.
    s->m_bReleaseVelocity = 0;
    for (int nFormat : {SEQFMT_WORK, SEQFMT_WORKOLD}) {
        Bytes ab = SaveSong(s, nFormat);
        CSEQ* r = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(r, ab), SEQRES_SUCCESS) << nFormat;
        EXPECT_EQ(r->m_bReleaseVelocity, 0) << nFormat;
        Bytes mid = SaveSong(r, SEQFMT_MIDI0);
        // The note-off of key 60 on channel 0 with release velocity 0. Had the value been lost on
        // the way, the last byte would not be 0 and the search would find nothing.
        static const BYTE s_abOff[] = { 0x80, 60, 0 };
        EXPECT_NE(std::search(mid.begin(), mid.end(), s_abOff, s_abOff + 3), mid.end()) << nFormat;
        CSEQ::DESTROY(r);
    }
    Bytes ab = SaveSong(s, SEQFMT_WORK);
    size_t at = 0;
    for (size_t i = 0; i + 4 <= ab.size(); i++)
        if (!memcmp(&ab[i], "SREL", 4)) at = i;
    ASSERT_NE(at, 0u);
    Bytes bad = ab;
    // The value follows the tag and the chunk length, 8 bytes in. 128 is the first number that no
    // longer fits the seven bits of a MIDI data byte.
    bad[at + 8] = 128;
    // The checksum is made right again so that the value itself, and not the edit, is the reason
    // for the refusal.
    ASSERT_TRUE(ResealWork(bad.data(), bad.size()));
    CSEQ* r = CSEQ::CREATE();
    EXPECT_EQ(LoadSong(r, bad), SEQRES_READERROR);
    EXPECT_EQ(r->m_tracks.GETCOUNT(), 0);
    CSEQ::DESTROY(r);
    s->m_bReleaseVelocity = 64;
    ab = SaveSong(s, SEQFMT_WORK);
    EXPECT_EQ(std::search(ab.begin(), ab.end(), "SREL", "SREL" + 4), ab.end()) << "64 needs no chunk";
    CSEQ::DESTROY(s);
}

TEST(TarvekWork, ADamagedLengthMarkIsRefused)
{
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(s, 0);
    CSTREAM::CREATE(t)->APPEND(MakeEvent(0x90, 0, 60, 100, 10));
    // Well past the end of the note at tick 10, so the mark says something the events do not and
    // is written to the file.
    s->m_lLengthMark = 5000;
    Bytes ab = SaveSong(s, SEQFMT_WORK);
    size_t at = 0;
    for (size_t i = 0; i + 4 <= ab.size(); i++)
        if (!memcmp(&ab[i], "SLEN", 4)) at = i;
    ASSERT_NE(at, 0u);
    // The values just outside the range on either side: one below zero and one past the last tick.
    for (LONG l : { (LONG)-1, (LONG)SEQ_MAXTIME + 1 }) {
        Bytes bad = ab;
        // Writes the mark with the low byte first. The cast to DWORD makes the shifts work on
        // plain bits, so -1 becomes FF FF FF FF and 16,777,216 becomes 00 00 00 01.
        for (int i = 0; i < 4; i++) bad[at + 8 + i] = (BYTE)((DWORD)l >> (8 * i));
        ASSERT_TRUE(ResealWork(bad.data(), bad.size()));
        CSEQ* r = CSEQ::CREATE();
        EXPECT_EQ(LoadSong(r, bad), SEQRES_READERROR) << l;
        EXPECT_EQ(r->m_tracks.GETCOUNT(), 0);
        CSEQ::DESTROY(r);
    }
    CSEQ::DESTROY(s);
}
