// Standard MIDI Files against an outside tool: files the engine writes are read
// back by midicsv, and files csvmidi builds from CSV fixtures are loaded.
// Native build only (the tools run on the host).
#ifndef _WIN32
#include <gtest/gtest.h>
#include "tarvek_testutil.h"
#include "orvutil.h"
#include <stdlib.h>
#include <unistd.h>
#include <algorithm>
#include <map>

namespace {

// The shell's && makes the exit status 0 only when both programs are found, so one missing tool
// counts the same as two. The tests here call this first and skip instead of failing when it
// returns false.
static bool HaveTools()
{
    // The lookup's own output goes to /dev/null, so a skipped test prints nothing but its skip
    // message.
    return system("command -v midicsv >/dev/null 2>&1 && command -v csvmidi >/dev/null 2>&1") == 0;
}

// mkstemp picks a free name by creating the file; that file is removed again and the suffix added,
// so the returned path names a file still to be written. Whoever calls this unlinks the finished
// file.
static std::string TempName(const char* pszSuffix)
{
    // mkstemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char sz[] = "/tmp/tarvek_XXXXXX";
    int fd = mkstemp(sz);
    if (fd >= 0) close(fd);
    unlink(sz);
    return std::string(sz) + pszSuffix;
}

// Without MOLV_TEST_DATA the path is relative, so the fixture is found only when the test runs
// from the directory that holds tests/libs/data.
static std::string DataPath(const char* pszFile)
{
    const char* psz = getenv("MOLV_TEST_DATA");
    return std::string(psz ? psz : "tests/libs/data") + "/" + pszFile;
}

// Runs a shell command and returns its standard output line by line. An empty result means that
// the command could not be started or printed nothing, which is why the callers assert that it is
// not empty.
static std::vector<std::string> RunLines(const std::string& cmd)
{
    std::vector<std::string> v;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return v;
    // fgets takes at most 4095 characters at a time, so a longer output line would arrive as
    // several entries.
    char sz[4096];
    while (fgets(sz, sizeof sz, p)) {
        // Line ends are stripped, both LF and CR, so that entries can be compared with plain
        // string literals.
        std::string s(sz);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        v.push_back(s);
    }
    // The exit status is dropped. A tool's failure shows only in its text, which callers collect
    // by adding 2>&1 to the command.
    pclose(p);
    return v;
}

// Returns the engine's own load result, or SEQRES_NOFILE when the file cannot be opened, so a test
// can compare one value for both steps.
static int LoadFile(CSEQ* s, const std::string& path)
{
    CBUFDISKFILE f(8192);
    if (!f.OPEN(path.c_str(), CFILE::modeRead)) return SEQRES_NOFILE;
    int res = s->LOAD(&f, path.c_str());
    f.CLOSE();
    return res;
}

// SAVE takes no format argument; it is passed through the song's m_nFileFormat, so this call
// leaves the song changed to nFormat.
static int SaveFile(CSEQ* s, const std::string& path, int nFormat)
{
    CBUFDISKFILE f(8192);
    if (!f.OPEN(path.c_str(), CFILE::modeWrite | CFILE::modeCreate)) return SEQRES_NOFILE;
    s->m_nFileFormat = (WORD)nFormat;
    int res = s->SAVE(&f);
    // A failed close turns even a successful save into SEQRES_WRITEERROR, so success means that
    // the file was both written and closed.
    return f.CLOSE() ? res : SEQRES_WRITEERROR;
}

// The fixture is turned into a MIDI file by csvmidi, so the loader is checked against bytes that
// the engine did not write. The whole song is then compared as one dump text.
TEST(TarvekMidiCsv, LoadsWhatCsvmidiBuilds)
{
    if (!HaveTools()) GTEST_SKIP() << "midicsv is not installed";
    std::string mid = TempName(".mid");
    ASSERT_EQ(system(("csvmidi " + DataPath("tarvek_two_tracks.csv") + " " + mid).c_str()), 0);
    CSEQ* s = CSEQ::CREATE();
    ASSERT_EQ(LoadFile(s, mid), SEQRES_SUCCESS);
    // LoadFile has closed the file by now and the checks below read the song in memory, so the
    // file can go early.
    unlink(mid.c_str());
    // A note line reads status@time, key, velocity, duration. `90@0 60 90 240` sounds from 0 to
    // 240 and `90@120 60 70 240` from 120 to 360, so two notes of one key overlap and the offs are
    // paired oldest first. The unended note at 700 gets 20 ticks because its track ends at 720.
    // Meter 3/2 means 3 over 2 to the power 2, that is 3/4.
    EXPECT_EQ(DumpSong(s, false),
              "ppq 240\n"
              "tempo 0 10000\n"
              "tempo 720 15000\n"
              "meter 1 3/2 key -2 at 0\n"
              "marker 720 'Bridge'\n"
              "track 0 'Melody'\n"
              "  C0@0 19 0 65535\n"
              "  90@0 60 90 240\n"          // the first on pairs with the first off
              "  90@120 60 70 240\n"        // velocity 0 ends the second
              "  B0@360 7 100 0\n"
              "  E0@480 0 64 0\n"
              "  02@480 b0 'hel-'\n"
              "  01@600 b0 'cue'\n"
              "  90@700 67 80 20\n"         // never ended: lasts to the track's end
              "track 1 'Drums'\n"
              "  99@10 36 127 10\n"
              "  F0@30 b0 '' F0 41 10 42 12 F7\n"
              "  A9@40 38 50 0\n"
              "  D9@50 60 0 0\n");
    EXPECT_STREQ(s->GETINFO(SEQINFO_TITLE), "Fixture Song");
    EXPECT_STREQ(s->GETINFO(SEQINFO_COPYRIGHT), "Nobody");
    CTRACK* t;
    ASSERT_TRUE(s->m_tracks.LOOKUP(0, &t));
    EXPECT_EQ(t->m_nPort, 1);
    ASSERT_TRUE(s->m_tracks.LOOKUP(1, &t));
    // Channels count from zero: 9 agrees with the low digit of the 99, A9 and D9 lines in the
    // dump.
    EXPECT_EQ(t->m_nChannel, 9);
    CSEQ::DESTROY(s);
}

// What midicsv must print for a track of the model, as sorted lines without the track number.
static std::vector<std::string> ExpectedLines(const CTRACK* t)
{
    // Lines are collected clip by clip, not in time order. The result is sorted as text at the end
    // and the test sorts midicsv's lines the same way, so the order of events within one tick is
    // not compared.
    std::vector<std::string> v;
    char sz[256];
    // Puts the time in front and stores a copy, so the shared buffers sz and rest can be reused
    // for the next line.
    auto add = [&](LONG time, const char* pszRest) { snprintf(sz, sizeof sz, "%ld, %s", (long)time, pszRest); v.push_back(sz); };
    char rest[200];
    // An empty name yields no Title_t line; the second track of BuildSong covers that.
    if (*t->m_strName.GETTEXT()) { snprintf(rest, sizeof rest, "Title_t, \"%s\"", t->m_strName.GETTEXT()); add(0, rest); }
    // A negative channel or port means that none is set, and then no line is expected for it.
    if (t->m_nChannel >= 0) { snprintf(rest, sizeof rest, "Channel_prefix, %d", t->m_nChannel); add(0, rest); }
    if (t->m_nPort >= 0) { snprintf(rest, sizeof rest, "MIDI_port, %d", t->m_nPort); add(0, rest); }
    // Grows to the latest event time or note end, whichever is later; End_track is expected
    // exactly there.
    LONG tEnd = 0;
    for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
        const CSTREAM* p = t->m_streams.GETAT(c);
        for (int i = 0; i < p->GETCOUNT(); i++) {
            const CEVENT& e = p->GETAT(i);
            LONG tt = e.GETTIME();
            // the file carries the channel each event plays on
            int ch = t->m_nChannel >= 0 ? t->m_nChannel : e.GETCHANNEL();
            tEnd = std::max(tEnd, tt);
            // There is no default case: an event of another kind would add no line, though its
            // time still counts towards tEnd.
            switch (e.GETKIND()) {
            case EVK_NOTE:
                snprintf(rest, sizeof rest, "Note_on_c, %d, %d, %d", ch, e.GETKEY(), e.GETVELOCITY()); add(tt, rest);
                // One note event in the model becomes two lines in the file. The off stands at
                // start plus duration, with release velocity 64 for the notes that BuildSong
                // makes.
                snprintf(rest, sizeof rest, "Note_off_c, %d, %d, 64", ch, e.GETKEY()); add(tt + e.GETDURATION(), rest);
                tEnd = std::max(tEnd, tt + e.GETDURATION());
                break;
            case EVK_CONTROL: snprintf(rest, sizeof rest, "Control_c, %d, %d, %d", ch, e.m_bData1, e.m_bData2); add(tt, rest); break;
            case EVK_WHEEL: snprintf(rest, sizeof rest, "Pitch_bend_c, %d, %d", ch, e.GETWHEEL()); add(tt, rest); break;
            case EVK_LYRIC: snprintf(rest, sizeof rest, "Lyric_t, \"%s\"", e.GETTEXT()); add(tt, rest); break;
            case EVK_SYSX: {
                // midicsv leaves the leading F0 out of both the length and the data. The nine
                // bytes from BuildSong are expected as length 8, followed by 67, 16 and so on up
                // to 247.
                std::string s = "System_exclusive, " + std::to_string(e.GETSYSXLENGTH() - 1);
                for (DWORD k = 1; k < e.GETSYSXLENGTH(); k++) s += ", " + std::to_string(e.GETSYSXDATA()[k]);
                add(tt, s.c_str());
                break;
            }
            }
        }
    }
    add(tEnd, "End_track");
    // This is a text sort, so "100, ..." comes before "20, ...". That is harmless because both
    // sides are sorted by the same rule.
    std::sort(v.begin(), v.end());
    return v;
}

// Builds a song with notes, controllers, wheel, lyrics and sysx on three tracks.
static CSEQ* BuildSong()
{
    // The caller owns the song and has to pass it to CSEQ::DESTROY, which frees its tracks and
    // clips too.
    CSEQ* s = CSEQ::CREATE();
    // The timebase comes first because SETPPQ rescales times that are already in the song.
    s->SETPPQ(96);
    // Tempos are hundredths of a beat per minute. 10000 is 100 beats, or 60000000 / 100 = 600000
    // microseconds a beat in the file; 15000 gives 400000.
    s->m_pTempoMap->ADD(CTEMPO{0, 10000});
    s->m_pTempoMap->ADD(CTEMPO{384, 15000});
    s->m_meterMap.ADD(CMETERKEY{1, 3, 2, 3, 0});
    // Bar 3 starts after two bars of 3/4, at 2 * 3 * 96 = 576 ticks. The key stays 3, so no second
    // key signature is expected in the file.
    s->m_meterMap.ADD(CMETERKEY{3, 5, 3, 3, 0});
    CMARKER m;
    m.m_lTime = 100; m.m_strName = "Here";
    s->m_markerMap.ADD(m);
    s->SETINFO(SEQINFO_TITLE, "Outside");
    for (int n = 0; n < 3; n++) {
        CTRACK* t = CTRACK::CREATE(s, n);
        t->SETNAME(n == 1 ? "" : "Track name");
        // Track 0 has no channel of its own, so its events keep theirs. Tracks 1 and 2 have
        // channels 4 and 5, which override the channel in each event: a 0x91 note on track 1 is
        // expected on channel 4.
        t->SETCHAN(n == 0 ? -1 : n + 3);
        t->SETPORT(n == 2 ? -1 : n);
        CSTREAM* c = CSTREAM::CREATE(t);
        LONG tt = 0;
        for (int i = 0; i < 60; i++) {
            int ch = (n + i) % 16;
            // The velocity runs from 1 to 127 and never becomes 0, which a file would read as a
            // note-off. The 60 keys of a track are all different, as 11 and 70 share no factor, so
            // no note-off can be paired with the wrong note.
            c->APPEND(MakeEvent(0x90 | ch, tt, 30 + (i * 11) % 70, 1 + (i * 17) % 127, (i % 4) * 30 + 1));
            if (i % 4 == 1) c->APPEND(MakeEvent(0xB0 | ch, tt, i % 120, (i * 3) % 128));
            // The largest i here is 56, and 56 * 270 = 15120 stays inside the wheel's 14 bits.
            if (i % 6 == 2) { CEVENT w(0xE0 | ch); w.SETTIME(tt); w.SETWHEEL(i * 270); c->APPEND(w); }
            if (i % 10 == 3) { CEVENT l(EVK_LYRIC, "syl"); l.SETTIME(tt); c->APPEND(l); }
            // The step is 0 for every fifth note, so some notes share a tick with the next one.
            // Five notes advance 240 ticks, which puts the sysx after the loop at 12 * 240 = 2880,
            // past the last note's end at 2784 + 91 = 2875.
            tt += (i % 5) * 24;
        }
        CEVENT x(EVK_SYSX);
        static const BYTE s_ab[] = { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 };
        x.SETSYSXDATA(s_ab, sizeof s_ab);
        x.SETTIME(tt);
        c->APPEND(x);
    }
    return s;
}

// Compares the written file track by track with the model, as sorted lines, so an event that is
// missing, extra, or at a wrong time or channel makes the test fail.
TEST(TarvekMidiCsv, MidicsvReadsWhatTheEngineWrites)
{
    if (!HaveTools()) GTEST_SKIP() << "midicsv is not installed";
    CSEQ* s = BuildSong();
    std::string mid = TempName(".mid");
    ASSERT_EQ(SaveFile(s, mid, SEQFMT_MIDI1), SEQRES_SUCCESS);
    // Error text is mixed into the output on purpose: a complaint from midicsv becomes a line that
    // the checks below do not expect.
    std::vector<std::string> lines = RunLines("midicsv " + mid + " 2>&1");
    unlink(mid.c_str());
    ASSERT_FALSE(lines.empty());
    // Format 1 with four tracks: the three of the song and a conductor track in front that holds
    // tempos, meters, keys and markers.
    EXPECT_EQ(lines[0], "0, 0, Header, 1, 4, 96");
    EXPECT_EQ(lines.back(), "0, 0, End_of_file");
    std::map<int, std::vector<std::string>> byTrack;
    for (const auto& l : lines) {
        int n;
        char szRest[4096];
        // Splits off the track number and keeps the rest of the line. Number 0 belongs to the
        // header and end-of-file records, which are not part of a track.
        if (sscanf(l.c_str(), "%d, %4095[^\n]", &n, szRest) != 2 || n == 0) continue;
        std::string r = szRest;
        if (r.find("Start_track") != std::string::npos) continue;
        byTrack[n].push_back(r);
    }
    for (auto& kv : byTrack) std::sort(kv.second.begin(), kv.second.end());
    // The song's title is the conductor track's name. The track ends at 576 because the last meter
    // change is later than the marker at 100 and the tempo at 384.
    std::vector<std::string> conductor = {
        "0, Tempo, 600000", "384, Tempo, 400000", "0, Time_signature, 3, 2, 24, 8", "0, Key_signature, 3, \"major\"",
        "576, Time_signature, 5, 3, 24, 8", "100, Marker_t, \"Here\"", "0, Title_t, \"Outside\"", "576, End_track",
    };
    std::sort(conductor.begin(), conductor.end());
    EXPECT_EQ(byTrack[1], conductor);
    // midicsv numbers tracks from 1 and the conductor takes 1, so the song's track n is found at n
    // + 2.
    for (int n = 0; n < 3; n++) EXPECT_EQ(byTrack[n + 2], ExpectedLines(s->m_tracks[n])) << "track " << n;
    CSEQ::DESTROY(s);
}

// Saves the same song as format 0 and checks that the tracks were merged into one with no note
// lost.
TEST(TarvekMidiCsv, FormatZeroIsOneTrack)
{
    if (!HaveTools()) GTEST_SKIP() << "midicsv is not installed";
    CSEQ* s = BuildSong();
    std::string mid = TempName(".mid");
    ASSERT_EQ(SaveFile(s, mid, SEQFMT_MIDI0), SEQRES_SUCCESS);
    std::vector<std::string> lines = RunLines("midicsv " + mid + " 2>&1");
    unlink(mid.c_str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0, 0, Header, 0, 1, 96");
    size_t nNotes = 0, nOther = 0;
    long tPrev = 0;
    for (const auto& l : lines) {
        int n; long t;
        if (sscanf(l.c_str(), "%d, %ld", &n, &t) != 2 || n == 0) continue;
        EXPECT_EQ(n, 1);
        EXPECT_GE(t, tPrev) << l;              // one time-ordered track
        tPrev = t;
        if (l.find("Note_on_c") != std::string::npos) nNotes++; else nOther++;
    }
    // Three tracks with 60 notes each. A note-off written as a note-on with velocity 0 would be
    // counted here too and break the total.
    EXPECT_EQ(nNotes, 180u);
    // The 180 note-offs alone would only equal this number; controllers, wheel, lyrics and meta
    // lines take it above.
    EXPECT_GT(nOther, 180u);
    CSEQ::DESTROY(s);
}

// What files from other programs bring that the song cannot hold as it stands: the
// load says so (result and change flags), keeps what it can, and saves it again.
struct OUTSIDEFILE {
    // Names the case in failure messages, through SCOPED_TRACE.
    const char* pszCase;
    const char* pszCsv;             // csvmidi input
    int res;
    // In the table, a row with any flag set expects SEQRES_PARTIAL, and a row with 0 expects
    // SEQRES_SUCCESS.
    DWORD dwChanges;
    std::vector<std::string> aMeters;   // the song's meter lines, exactly
    // Searched only among the dump lines that are not meter lines, so a "meter ..." text placed
    // here would never be found.
    std::vector<std::string> aHas;      // other lines the song must hold
    const char* pszCopyright;
    // Whole lines including the track number. A row lists only the lines that matter to its case;
    // others may be present.
    std::vector<std::string> aSaved;    // midicsv lines of the saved file
    std::vector<std::string> aNotSaved;
};

// The arguments are turned into text by # and joined with the neighbouring literals, so they have
// to be plain numbers, not constants or expressions.
#define HDR(f, n, ppq) "0, 0, Header, " #f ", " #n ", " #ppq "\n"
#define EOFLINE "0, 0, End_of_file\n"
// Times are absolute ticks. The off line directly follows its on line, so the notes of one track
// are listed one after another without overlap to keep the times rising.
#define NOTE(tr, t0, t1, key) #tr ", " #t0 ", Note_on_c, 0, " #key ", 90\n" #tr ", " #t1 ", Note_off_c, 0, " #key ", 0\n"

// At 96 ticks a beat a 4/4 bar has 384 ticks. A 2/4 meter at 576 moves to 384, as 384 + 192 = 576
// keeps later bar lines in place. A 3/4 meter at 100 has no such bar line and goes to 384. A key
// at 100 goes to 0, which is nearer than 384. Tempos are held between 800 and 25000. Rounding
// 500001 to 500000 microseconds adds up to 1 ms after 1000 beats, less than a tick, but to 10 ms
// after 10000 beats, nearly two.
static const OUTSIDEFILE s_aOutside[] = {
    {"first meter and key at tick 1",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 1, Time_signature, 3, 2, 24, 8\n1, 1, Key_signature, -2, \"major\"\n"
     "1, 1, End_track\n2, 0, Start_track\n" NOTE(2, 10, 96, 60) NOTE(2, 288, 384, 62) "2, 384, End_track\n" EOFLINE,
     SEQRES_SUCCESS, 0, {"meter 1 3/2 key -2 at 0"}, {"  90@288 62 90 96"}, nullptr,
     {"1, 0, Time_signature, 3, 2, 24, 8", "1, 0, Key_signature, -2, \"major\""}, {}},
    {"meter at tick 1 after a note: next bar",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 1, Time_signature, 3, 2, 24, 8\n1, 1, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_MAPMOVED, {"meter 1 4/2 key 0 at 0", "meter 2 3/2 key 0 at 384"}, {}, nullptr,
     {"1, 384, Time_signature, 3, 2, 24, 8"}, {}},
    {"meter mid-bar: the bar line that keeps the later ones",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 576, Time_signature, 2, 2, 24, 8\n1, 576, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_MAPMOVED, {"meter 1 4/2 key 0 at 0", "meter 2 2/2 key 0 at 384"}, {}, nullptr,
     {"1, 384, Time_signature, 2, 2, 24, 8"}, {}},
    {"meter mid-bar that no bar line keeps: next bar",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 100, Time_signature, 3, 2, 24, 8\n1, 100, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_MAPMOVED, {"meter 1 4/2 key 0 at 0", "meter 2 3/2 key 0 at 384"}, {}, nullptr,
     {"1, 384, Time_signature, 3, 2, 24, 8"}, {}},
    {"key mid-bar: the nearer bar line",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 100, Key_signature, 3, \"major\"\n1, 100, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_MAPMOVED, {"meter 1 4/2 key 3 at 0"}, {}, nullptr,
     {"1, 0, Key_signature, 3, \"major\""}, {}},
    {"format 2: patterns one after another",
     HDR(2, 2, 96) "1, 0, Start_track\n" NOTE(1, 0, 96, 60) "1, 384, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 62) "2, 192, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_FORMAT2, {"meter 1 4/2 key 0 at 0"},
     {"track 0 ''", "  90@0 60 90 96", "track 1 ''", "  90@384 62 90 96"}, nullptr,
     {"0, 0, Header, 1, 3, 96", "3, 384, Note_on_c, 0, 62, 90", "3, 480, Note_off_c, 0, 62, 0"}, {}},
    {"the conductor's copyright stays, a second one is reported",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 0, Copyright_t, \"First\"\n1, 0, End_track\n"
     "2, 0, Start_track\n2, 0, Copyright_t, \"Second\"\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_METAS, {"meter 1 4/2 key 0 at 0"}, {}, "First",
     {"1, 0, Copyright_t, \"First\""}, {"1, 0, Copyright_t, \"Second\""}},
    {"a note longer than 65535 ticks",
     HDR(0, 1, 96) "1, 0, Start_track\n" NOTE(1, 0, 70000, 60) "1, 70000, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_LONGNOTES, {"meter 1 4/2 key 0 at 0"}, {"  90@0 60 90 65535"}, nullptr,
     {"1, 65535, Note_off_c, 0, 60, 0"}, {}},
    {"tempos outside the range",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 0, Tempo, 100000\n1, 384, Tempo, 10000000\n1, 768, Tempo, 500000\n"
     "1, 768, End_track\n2, 0, Start_track\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_TEMPO, {"meter 1 4/2 key 0 at 0"},
     {"tempo 0 25000", "tempo 384 800", "tempo 768 12000"}, nullptr,
     {"1, 0, Tempo, 240000", "1, 384, Tempo, 7500000", "1, 768, Tempo, 500000"}, {}},
    {"a key with a moved meter goes with it and lasts",
     HDR(1, 2, 120) "1, 0, Start_track\n1, 0, Key_signature, -2, \"major\"\n1, 2440, Time_signature, 7, 3, 24, 8\n"
     "1, 3800, Time_signature, 5, 2, 24, 8\n1, 3800, Key_signature, 3, \"minor\"\n1, 3800, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 120, 60) NOTE(2, 4800, 4920, 67) "2, 4920, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_MAPMOVED | SEQLOADCHANGE_KEYMODE,
     {"meter 1 4/2 key -2 at 0", "meter 7 7/3 key -2 at 2880", "meter 10 5/2 key 3 at 4140"}, {}, nullptr,
     {"1, 4140, Time_signature, 5, 2, 24, 8", "1, 4140, Key_signature, 3, \"major\""}, {}},
    {"a key change before a meter moved to a later bar lasts through it",
     HDR(1, 2, 120) "1, 0, Start_track\n1, 2440, Time_signature, 7, 3, 24, 8\n1, 3790, Time_signature, 5, 2, 24, 8\n"
     "1, 3800, Key_signature, 2, \"major\"\n1, 3800, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 120, 60) NOTE(2, 4800, 4920, 67) "2, 4920, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_MAPMOVED,
     {"meter 1 4/2 key 0 at 0", "meter 7 7/3 key 0 at 2880", "meter 9 7/3 key 2 at 3720", "meter 10 5/2 key 2 at 4140"},
     {}, nullptr, {"1, 3720, Key_signature, 2, \"major\""}, {"1, 4140, Key_signature, 0, \"major\""}},
    {"a minor key",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 0, Key_signature, 0, \"minor\"\n1, 384, Key_signature, 3, \"minor\"\n"
     "1, 384, End_track\n2, 0, Start_track\n" NOTE(2, 0, 96, 60) NOTE(2, 384, 480, 62) "2, 480, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_KEYMODE, {"meter 1 4/2 key 0 at 0", "meter 2 4/2 key 3 at 384"}, {}, nullptr, {}, {}},
    {"a meter's own clocks per click",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 0, Time_signature, 6, 3, 36, 8\n1, 0, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_METERCLICKS, {"meter 1 6/3 key 0 at 0"}, {}, nullptr, {}, {}},
    {"the usual clocks per click say nothing",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 0, Time_signature, 6, 3, 24, 8\n1, 0, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_SUCCESS, 0, {"meter 1 6/3 key 0 at 0"}, {}, nullptr, {"1, 0, Time_signature, 6, 3, 24, 8"}, {}},
    {"note-offs of one release velocity keep it",
     HDR(0, 1, 96) "1, 0, Start_track\n1, 0, Note_on_c, 0, 60, 90\n1, 96, Note_off_c, 0, 60, 100\n"
     "1, 96, Note_on_c, 0, 62, 90\n1, 192, Note_off_c, 0, 62, 100\n1, 192, End_track\n" EOFLINE,
     SEQRES_SUCCESS, 0, {"meter 1 4/2 key 0 at 0"}, {}, nullptr,
     {"1, 96, Note_off_c, 0, 60, 100", "1, 192, Note_off_c, 0, 62, 100"}, {}},
    {"note-offs of different release velocities",
     HDR(0, 1, 96) "1, 0, Start_track\n1, 0, Note_on_c, 0, 60, 90\n1, 96, Note_off_c, 0, 60, 100\n"
     "1, 96, Note_on_c, 0, 62, 90\n1, 192, Note_off_c, 0, 62, 20\n1, 192, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_RELEASE, {"meter 1 4/2 key 0 at 0"}, {}, nullptr, {}, {}},
    {"a note-off without its note",
     HDR(0, 1, 96) "1, 0, Start_track\n1, 10, Note_off_c, 0, 61, 0\n" NOTE(1, 20, 96, 60) "1, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_NOTEOFFS, {"meter 1 4/2 key 0 at 0"}, {"  90@20 60 90 76"}, nullptr, {}, {}},
    {"a sequence number", HDR(0, 1, 96) "1, 0, Start_track\n1, 0, Sequence_number, 7\n" NOTE(1, 0, 96, 60)
     "1, 96, End_track\n" EOFLINE, SEQRES_PARTIAL, SEQLOADCHANGE_METAS, {"meter 1 4/2 key 0 at 0"}, {}, nullptr, {}, {}},
    {"an SMPTE offset", HDR(0, 1, 96) "1, 0, Start_track\n1, 0, SMPTE_offset, 1, 0, 0, 0, 0\n" NOTE(1, 0, 96, 60)
     "1, 96, End_track\n" EOFLINE, SEQRES_PARTIAL, SEQLOADCHANGE_METAS, {"meter 1 4/2 key 0 at 0"}, {}, nullptr, {}, {}},
    {"a cue point", HDR(0, 1, 96) "1, 0, Start_track\n1, 0, Cue_point_t, \"Go\"\n" NOTE(1, 0, 96, 60)
     "1, 96, End_track\n" EOFLINE, SEQRES_PARTIAL, SEQLOADCHANGE_METAS, {"meter 1 4/2 key 0 at 0"}, {}, nullptr, {}, {}},
    {"an instrument name", HDR(0, 1, 96) "1, 0, Start_track\n1, 0, Instrument_name_t, \"Harp\"\n" NOTE(1, 0, 96, 60)
     "1, 96, End_track\n" EOFLINE, SEQRES_PARTIAL, SEQLOADCHANGE_METAS, {"meter 1 4/2 key 0 at 0"}, {}, nullptr, {}, {}},
    {"sequencer-specific data", HDR(0, 1, 96) "1, 0, Start_track\n1, 0, Sequencer_specific, 3, 0, 0, 65\n"
     NOTE(1, 0, 96, 60) "1, 96, End_track\n" EOFLINE, SEQRES_PARTIAL, SEQLOADCHANGE_METAS, {"meter 1 4/2 key 0 at 0"},
     {}, nullptr, {}, {}},
    {"an unknown meta", HDR(0, 1, 96) "1, 0, Start_track\n1, 0, Unknown_meta_event, 96, 1, 5\n" NOTE(1, 0, 96, 60)
     "1, 96, End_track\n" EOFLINE, SEQRES_PARTIAL, SEQLOADCHANGE_METAS, {"meter 1 4/2 key 0 at 0"}, {}, nullptr, {}, {}},
    {"a second track name", HDR(1, 2, 96) "1, 0, Start_track\n1, 0, End_track\n2, 0, Start_track\n"
     "2, 0, Title_t, \"One\"\n2, 0, Title_t, \"Two\"\n" NOTE(2, 0, 96, 60) "2, 96, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_METAS, {"meter 1 4/2 key 0 at 0"}, {"track 0 'One'"}, nullptr, {}, {}},
    {"a rounded tempo that moves nothing by a tick",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 0, Tempo, 500001\n1, 0, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 60) NOTE(2, 96000, 96096, 62) "2, 96096, End_track\n" EOFLINE,
     SEQRES_SUCCESS, 0, {"meter 1 4/2 key 0 at 0"}, {"tempo 0 12000"}, nullptr, {"1, 0, Tempo, 500000"}, {}},
    {"a rounded tempo that moves later notes",
     HDR(1, 2, 96) "1, 0, Start_track\n1, 0, Tempo, 500001\n1, 0, End_track\n"
     "2, 0, Start_track\n" NOTE(2, 0, 96, 60) NOTE(2, 960000, 960096, 62) "2, 960096, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_TEMPOROUND, {"meter 1 4/2 key 0 at 0"}, {"tempo 0 12000"}, nullptr, {}, {}},
    {"a timebase past 960",
     HDR(0, 1, 1920) "1, 0, Start_track\n" NOTE(1, 1920, 3840, 60) "1, 3840, End_track\n" EOFLINE,
     SEQRES_PARTIAL, SEQLOADCHANGE_TIMEBASE, {"meter 1 4/2 key 0 at 0"}, {"ppq 960", "  90@960 60 90 960"}, nullptr,
     {"0, 0, Header, 0, 1, 960", "1, 960, Note_on_c, 0, 60, 90"}, {}},
};

// Matches a whole line exactly, so a right event at a wrong time or on a wrong track does not
// count as held.
static bool Holds(const std::vector<std::string>& v, const std::string& l)
{
    return std::find(v.begin(), v.end(), l) != v.end();
}

// Takes each row through the full circle: CSV to MIDI by csvmidi, load, dump, save, and back to
// text by midicsv. It thus checks what the load reports, what the song holds and what survives in
// the saved file.
TEST(TarvekMidiCsv, FilesFromOtherProgramsSayWhatChanged)
{
    if (!HaveTools()) GTEST_SKIP() << "midicsv is not installed";
    for (const auto& c : s_aOutside) {
        SCOPED_TRACE(c.pszCase);
        std::string csv = TempName(".csv"), mid = TempName(".mid"), out = TempName(".mid");
        FILE* pf = fopen(csv.c_str(), "w");
        ASSERT_TRUE(pf);
        fputs(c.pszCsv, pf);
        fclose(pf);
        ASSERT_EQ(system(("csvmidi " + csv + " " + mid).c_str()), 0);
        unlink(csv.c_str());
        CSEQ* s = CSEQ::CREATE();
        // A partial load still leaves a usable song, so the checks go on after this line whatever
        // the result was.
        EXPECT_EQ(LoadFile(s, mid), c.res);
        unlink(mid.c_str());
        EXPECT_EQ(s->GETLOADCHANGES(), c.dwChanges);
        std::string dump = DumpSong(s, false);
        std::vector<std::string> aMeters, aLines;
        // The end of each line is found inside the body before the step uses it. This relies on
        // the dump ending with a newline.
        for (size_t at = 0, nl; at < dump.size(); at = nl + 1) {
            nl = dump.find('\n', at);
            // rfind from position 0 can match only at the start of the line, so below it serves as
            // a prefix test.
            std::string l = dump.substr(at, nl - at);
            (l.rfind("meter ", 0) == 0 ? aMeters : aLines).push_back(l);
        }
        // Compared as a complete list, so an extra meter change fails too. In the rows with 120
        // ticks a beat, the 7/8 meter at 2440 moves to bar 7 at 6 * 480 = 2880. Its bars are 420
        // ticks long, so the 5/4 meter goes to 2880 + 3 * 420 = 4140, bar 10.
        EXPECT_EQ(aMeters, c.aMeters);
        for (const auto& l : c.aHas)
            EXPECT_TRUE(Holds(aLines, l)) << l << "\n" << dump;
        if (c.pszCopyright) { EXPECT_STREQ(s->GETINFO(SEQINFO_COPYRIGHT), c.pszCopyright); }
        // Saves in the format that the load left in the song. The format 2 row comes back as
        // format 1 with three tracks: the conductor and two patterns, the second shifted by the
        // first one's 384 ticks.
        ASSERT_EQ(SaveFile(s, out, s->m_nFileFormat), SEQRES_SUCCESS);
        CSEQ::DESTROY(s);
        std::vector<std::string> saved = RunLines("midicsv " + out + " 2>&1");
        unlink(out.c_str());
        // The saved file as one text, used only to make a failure message readable.
        std::string all;
        for (const auto& l : saved) all += l + "\n";
        for (const auto& l : c.aSaved)
            EXPECT_TRUE(Holds(saved, l)) << l << "\n" << all;
        for (const auto& l : c.aNotSaved)
            EXPECT_FALSE(Holds(saved, l)) << l;
    }
}

#undef HDR
#undef EOFLINE
#undef NOTE

} // namespace
#endif
