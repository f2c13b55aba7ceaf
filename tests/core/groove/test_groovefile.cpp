// The groove library files: the exact bytes of both formats, damaged files
// refused with nothing kept, rescaling, and the library operations, whose
// failures leave the old library as it was.
#include <gtest/gtest.h>
#include "../../libs/testprocess.h"
#include <stdio.h>
#include <filesystem>
#include <string>
#include <vector>
#include "core/groove/groovefile.h"

namespace fs = std::filesystem;

namespace {

// "Swing8" at 120 per quarter over one whole note: points at 0 (30 long, velocity
// 100) and 80 (velocity 90), the closing gap 400, the comment "hi"
GroovePattern* Swing8()
{
    // The arguments are comment, name, step count, timebase, length and unit; a step holds gap,
    // duration and velocity. The gaps 0 + 80 + 400 make 480, the full length of 120 x 4 x 16 / 16
    // ticks.
    GroovePattern* p = GrooveCreatePattern("hi", "Swing8", 3, 120, 16, 16);
    p->steps[0] = { 0, 30, 0 };
    p->steps[1] = { 80, 0, 100 };
    p->steps[2] = { 400, 0, 90 };
    return p;
}

// Numbers are stored low byte first. The header takes 20 bytes: 16 of signature, the version, and
// the count of extra header bytes. The name follows with its length in front, then timebase,
// length, unit, flags and step count, which puts the unit at offset 32 and the count at 36; a test
// below overwrites both. A time is stored as its gap minus the grid position, with a grid of 120 x
// 4 / 16 = 30 ticks. The whole library is 66 bytes.
const std::vector<uint8_t> kSwing8Bytes = {
    'M', 'o', 'l', 'v', 'e', 'r', 'a', 'n', ' ', 'G', 'r', 'o', 'o', 'v', 'e', 0x1A, 1, 0, 0, 0,
    6, 0, 'S', 'w', 'i', 'n', 'g', '8',
    120, 0, 16, 0, 16, 0, 0x19, 0xC1, 3, 0,         // flags: settings, grid, relative, 2-byte times, durations, velocities
    30, 0, 100, 0, 0, 0, 100, 0, 100, 0, 100, 0,    // resolution 30, sensitivity, mode, three strengths
    0, 0, 30, 0,                                    // 0 - grid 0; duration 30; velocity 0
    50, 0, 0, 100,                                  // 80 - grid 30
    0x54, 1, 0, 90,                                 // 400 - grid 60 = 340
    2, 0, 'h', 'i',
};

// Collects the gaps into one vector, so a single comparison covers the number of steps as well as
// their values.
std::vector<int> Gaps(const GroovePattern* p)
{
    std::vector<int> v;
    for (const GrooveStep& s : p->steps) v.push_back(s.gap);
    return v;
}

// The hooks are plain functions without a context argument, so what they record has to live
// outside the fixture; SetUp empties both lists.
std::vector<int> s_reported;
void Record(int n) { s_reported.push_back(n); }
std::vector<std::string> s_cannotModify;
void RecordCannotModify(const char* psz) { s_cannotModify.push_back(psz); }
// Stands in for the step that swaps the finished temporary file for the library, and reports
// failure without touching either.
bool FailReplace(const char*, const char*) { return false; }

// Gives each test an empty directory and recording hooks. The hook table is global, so it is
// copied as a whole and put back afterwards, including hooks a test has replaced itself.
class GrooveFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = *GrooveGetHooks();
        GrooveGetHooks()->pfnReportError = Record;
        GrooveGetHooks()->pfnCannotModify = RecordCannotModify;
        s_reported.clear();
        s_cannotModify.clear();
        // Drops an error that an earlier test may have left pending.
        GrooveTakeError();
        // The process number and the test name keep tests that run side by side out of each
        // other's files.
        m_dir = fs::temp_directory_path() / ("grvtest" + std::to_string(TestProcessNumber())
                                             + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left files behind, and the tests compare the full
        // directory listing.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        *GrooveGetHooks() = m_saved;
        fs::remove_all(m_dir);
    }
    std::string Path(const char* psz) { return (m_dir / psz).string(); }
    std::vector<uint8_t> Bytes(const std::string& s)
    {
        std::vector<uint8_t> v;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is
        // recorded here and the test goes on.
        EXPECT_TRUE(GrooveReadFile(s.c_str(), &v));
        return v;
    }
    void Write(const std::string& s, const std::vector<uint8_t>& v)
    {
        // Binary mode keeps the bytes as they are; in text mode Windows would write every 0x0A as
        // two bytes.
        FILE* f = fopen(s.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(v.data(), 1, v.size(), f);
        fclose(f);
    }
    std::vector<std::string> Files()
    {
        std::vector<std::string> v;
        // The order of a directory iterator is unspecified, so the tests compare this list only
        // when one file or none is expected.
        for (auto& e : fs::directory_iterator(m_dir)) v.push_back(e.path().filename().string());
        return v;
    }
    GroovePattern* Named(const char* pszName, int nGap)
    {
        // One point and a closing gap that always add up to 120, the length of 4/16 at 120 per
        // quarter. The first gap serves as a mark to tell patterns of the same name apart. The
        // caller frees the pattern.
        GroovePattern* p = GrooveCreatePattern(nullptr, pszName, 2, 120, 4, 16);
        p->steps[0].gap = nGap;
        p->steps[1].gap = 120 - nGap;
        return p;
    }
    GrooveHooks m_saved;
    fs::path m_dir;
};

TEST(GrooveFormat, WritesTheExactBytesAndReadsThemBack)
{
    GroovePattern* p = Swing8();
    std::vector<uint8_t> out;
    GrooveWriteHeader(&out);
    ASSERT_TRUE(GrooveWritePattern(&out, p));
    EXPECT_EQ(kSwing8Bytes, out);
    std::vector<GroovePattern*> back;
    bool bCurrent;
    int nVersion;
    // A timebase of 0 leaves the times as the file has them.
    ASSERT_TRUE(GrooveReadLibrary(out, 0, &bCurrent, &nVersion, &back));
    ASSERT_EQ(1u, back.size());
    EXPECT_TRUE(bCurrent);
    EXPECT_EQ(1, nVersion);
    const GroovePattern* q = back[0];
    EXPECT_EQ("Swing8", q->name);
    EXPECT_EQ("hi", q->comment);
    // Reading adds the grid positions back: 0 + 0, 50 + 30 and 340 + 60.
    EXPECT_EQ((std::vector<int>{ 0, 80, 400 }), Gaps(q));
    EXPECT_EQ(30, q->steps[0].duration);
    EXPECT_EQ(100, q->steps[1].velocity);
    EXPECT_EQ(90, q->steps[2].velocity);
    EXPECT_EQ(0xC119, q->flags);
    EXPECT_EQ(30, q->resolution);
    EXPECT_EQ(100, q->velocityStrength);
    EXPECT_EQ(16, q->length);
    EXPECT_EQ(16, q->unit);
    GrooveFreePatterns(&back);
    GrooveFreePattern(p);
}

TEST(GrooveFormat, TruncatedFilesAreRefusedWithNothingKept)
{
    // Every length from 1 byte up to one short of the whole file is tried, so the cut falls inside
    // each field in turn, the closing comment included.
    for (size_t n = 1; n < kSwing8Bytes.size(); n++) {
        std::vector<uint8_t> cut(kSwing8Bytes.begin(), kSwing8Bytes.begin() + n);
        std::vector<GroovePattern*> back;
        // Clears the pending error, so the code checked below comes from this read and not from
        // the previous round.
        GrooveTakeError();
        bool bOk = GrooveReadLibrary(cut, 0, nullptr, nullptr, &back);
        if (n == 20) {
            EXPECT_TRUE(bOk) << "the header alone is an empty library";
        } else {
            EXPECT_FALSE(bOk) << n;
            EXPECT_EQ(GRVERR_READ, GrooveTakeError()) << n;
        }
        EXPECT_TRUE(back.empty()) << n;
    }
}

TEST(GrooveFormat, FlippedBytesNeverReadPastTheFile)
{
    // every byte flipped in turn: refused, or patterns whose steps are all there
    for (size_t i = 0; i < kSwing8Bytes.size(); i++) {
        std::vector<uint8_t> bad = kSwing8Bytes;
        bad[i] ^= 0xFF;
        std::vector<GroovePattern*> back;
        // The target timebase of 480 differs from the file's 120, so damaged values go through the
        // rescaling too.
        if (GrooveReadLibrary(bad, 480, nullptr, nullptr, &back)) {
            for (GroovePattern* q : back) EXPECT_EQ(q->count, q->steps.size()) << i;
        }
        // Whatever was accepted is freed here; after a refusal the list is simply empty.
        GrooveFreePatterns(&back);
        GrooveTakeError();
    }
    // a count far beyond the file and a grid without a unit
    for (auto patch : { std::pair<size_t, uint8_t>{ 36, 0xFF }, { 32, 0 } }) {
        std::vector<uint8_t> bad = kSwing8Bytes;
        bad[patch.first] = patch.second;
        // With both bytes set the count is 65535 steps, far more than the few bytes that follow.
        // The other round sets the unit to 0, by which the grid would have to be divided.
        if (patch.first == 36) bad[37] = 0xFF;
        std::vector<GroovePattern*> back;
        EXPECT_FALSE(GrooveReadLibrary(bad, 0, nullptr, nullptr, &back)) << patch.first;
        EXPECT_EQ(GRVERR_READ, GrooveTakeError());
    }
}

TEST(GrooveFormat, RescalesGapsCumulatively)
{
    GroovePattern* p = GrooveCreatePattern(nullptr, "r", 4, 480, 4, 16);
    // The running sums 120, 240, 361 and 480 become 30, 60, 90 and 120, so every gap is 30.
    // Rescaled one by one, 119 / 4 is 29.75, and rounding down would give 29 and a sum of 119.
    int aGaps[] = { 120, 120, 121, 119 };
    for (int i = 0; i < 4; i++) p->steps[i].gap = aGaps[i];
    std::vector<uint8_t> out;
    GrooveWriteHeader(&out);
    ASSERT_TRUE(GrooveWritePattern(&out, p));
    std::vector<GroovePattern*> back;
    ASSERT_TRUE(GrooveReadLibrary(out, 120, nullptr, nullptr, &back));
    EXPECT_EQ((std::vector<int>{ 30, 30, 30, 30 }), Gaps(back[0])) << "the sum is still the rescaled length";
    EXPECT_EQ(120, back[0]->timebase);
    EXPECT_EQ(30, back[0]->resolution) << "480 x 4 / 16 at 480 is 120, at 120 30";
    EXPECT_EQ(16, back[0]->unit) << "grid units per whole note do not depend on the timebase";
    GrooveFreePatterns(&back);
    GrooveFreePattern(p);
}

TEST(GrooveFormat, OneByteGridTimesAreUnsigned)
{
    // flags grid | relative, 1-byte times of 200: step 0 (grid 0) is 200, step 1 (grid 30) 230
    std::vector<uint8_t> v = { 'M', 'o', 'l', 'v', 'e', 'r', 'a', 'n', ' ', 'G', 'r', 'o', 'o', 'v', 'e', 0x1A, 1, 0, 2, 0,
                               0xEE, 0xEE,      // two extra header bytes, skipped
                               1, 0, 'g', 120, 0, 1, 0, 16, 0, 0x08, 0x40, 2, 0, 200, 200, 0, 0 };
    std::vector<GroovePattern*> back;
    // The pending flag is global, so it is cleared first to show that reading a pattern with the
    // grid flag does not set it.
    GrooveSetUpgradePending(false);
    ASSERT_TRUE(GrooveReadLibrary(v, 0, nullptr, nullptr, &back));
    EXPECT_EQ((std::vector<int>{ 200, 230 }), Gaps(back[0]));
    EXPECT_FALSE(GrooveUpgradePending());
    GrooveFreePatterns(&back);
    // without the grid flag it is a pattern of an earlier version: grid(1) = 120 / length, and an upgrade is due
    v[32] = 0x00;
    // Offset 32 is the high byte of the flags, so 0x4008 has become 0x0008: still relative, but no
    // grid. With length 1 the step at grid 1 now lies at 120, which makes 200 + 120 = 320.
    ASSERT_TRUE(GrooveReadLibrary(v, 0, nullptr, nullptr, &back));
    EXPECT_EQ((std::vector<int>{ 200, 320 }), Gaps(back[0]));
    EXPECT_TRUE(GrooveUpgradePending());
    // The pattern carries the grid flag once loaded, although the file did not have it.
    EXPECT_TRUE(back[0]->flags & GRV_GRID);
    // Leaves no upgrade pending for the tests that follow.
    GrooveSetUpgradePending(false);
    GrooveFreePatterns(&back);
}

TEST(GrooveFormat, LegacyRecords)
{
    GroovePattern* p = GrooveCreatePattern(nullptr, "Shuffle", 3, 96, 4, 16);    // a quarter at 96
    p->steps[0] = { 0, 0, 0 };
    p->steps[1] = { 64, 0, 0 };
    p->steps[2] = { 32, 0, 0 };
    std::vector<uint8_t> rec;
    ASSERT_TRUE(GrooveWriteLegacy(&rec, p));
    // A record always has 66 bytes: length, unit, a name padded with blanks to 8 characters, and
    // 56 gaps of one byte each, unused ones 0. Gaps are stored at 192 per quarter, so 64 and 32 at
    // 96 become 128 and 64.
    std::vector<uint8_t> want(66, 0);
    want[0] = 4; want[1] = 16;
    memcpy(&want[2], "Shuffle ", 8);
    want[10] = 0; want[11] = 128; want[12] = 64;        // at 192 per quarter
    EXPECT_EQ(want, rec);
    // gaps sum 192 = 4 x 768 / 16; read at 120, after a 128-byte preamble
    std::vector<uint8_t> file(128, 'x');
    file.insert(file.end(), rec.begin(), rec.end());
    std::vector<GroovePattern*> back;
    // Starts as true, so the false expected below must come from the reader.
    bool bCurrent = true;
    ASSERT_TRUE(GrooveReadLibrary(file, 120, &bCurrent, nullptr, &back));
    EXPECT_FALSE(bCurrent);
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ("Shuffle", back[0]->name);
    // 128 at 192 is 80 at 120, and the running sum 192 is 120, which leaves 40. A record has no
    // step count, so the reader takes the last nonzero gap as the end.
    EXPECT_EQ((std::vector<int>{ 0, 80, 40 }), Gaps(back[0])) << "trailing zero gaps are not steps";
    GrooveFreePatterns(&back);
    // a pattern of 60 steps or a gap of 256 at 192 does not fit
    ASSERT_TRUE(GrooveSetSteps(p, 60));
    // Only the number of steps is at fault here: the record has room for 56.
    EXPECT_FALSE(GrooveWriteLegacy(&rec, p));
    // Back to a count that fits, so the refusal below is due to the gap alone: 256 is one more
    // than a byte can hold.
    ASSERT_TRUE(GrooveSetSteps(p, 2));
    p->steps[0].gap = 128;                              // 256 at 192
    EXPECT_FALSE(GrooveWriteLegacy(&rec, p));
    GrooveFreePattern(p);
}

// A usable pattern needs at least one point besides the closing step, and gaps with a sum above 0;
// each check below lacks one of these.
TEST(GrooveFormat, PatternsWithoutPointsAreNotUsable)
{
    GroovePattern* p = GrooveCreatePattern(nullptr, "x", 0, 120, 16, 16);
    EXPECT_FALSE(GrooveIsUsable(p)) << "no steps";
    GrooveSetSteps(p, 1);
    p->steps[0].gap = 480;
    EXPECT_FALSE(GrooveIsUsable(p)) << "a closing step and no point";
    // The 480 given to the single step must not survive this call, since the three gaps are
    // expected to add up to 0.
    GrooveSetSteps(p, 3);
    EXPECT_FALSE(GrooveIsUsable(p)) << "gaps that add up to 0";
    p->steps[2].gap = 480;
    EXPECT_TRUE(GrooveIsUsable(p));
    GrooveFreePattern(p);
}

TEST_F(GrooveFiles, SaveCreatesReplacesInPlaceAndKeepsCase)
{
    std::string s = Path("lib.grv");
    // Names are compared with their case, so "Swing" and "swing" are two patterns, while c has the
    // same name as a. The differing gaps show which one is in the file.
    GroovePattern *a = Named("Swing", 10), *b = Named("swing", 20), *c = Named("Swing", 30), *d = Named("Other", 40);
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), a, true));
    EXPECT_EQ(0, memcmp(Bytes(s).data(), "Molveran Groove\x1A", 16)) << "a new current library has the header";
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), b, true));
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), d, true));
    // c is saved last but takes the place of a at the front; the list must not grow to four.
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), c, true));
    EXPECT_EQ((std::vector<std::string>{ "Swing", "swing", "Other" }), GrooveListPatterns(s.c_str()));
    GroovePattern* q = GrooveLoadPattern(s.c_str(), "Swing", 0);
    ASSERT_TRUE(q);
    EXPECT_EQ(30, q->steps[0].gap) << "replaced at its old place";
    GrooveFreePattern(q);
    EXPECT_EQ(nullptr, GrooveLoadPattern(s.c_str(), "SWING", 0));
    bool bExists, bCurrent, bHas;
    GrooveQueryFile(s.c_str(), "swing", &bExists, &bCurrent, &bHas);
    EXPECT_TRUE(bExists && bCurrent && bHas);
    EXPECT_EQ((std::vector<std::string>{ "lib.grv" }), Files()) << "no temporary file is left";
    EXPECT_TRUE(s_reported.empty());
    for (GroovePattern* p : { a, b, c, d }) GrooveFreePattern(p);
}

TEST_F(GrooveFiles, LegacySaveConvertsOrChangesNothing)
{
    std::string s = Path("old.grv");
    GroovePattern *a = Named("one", 10), *b = Named("two", 20);
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), a, true));
    // The last argument picks the format of the whole file, not just of the new pattern: false
    // rewrites the pattern already there as a legacy record too.
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), b, false));
    std::vector<uint8_t> v = Bytes(s);
    EXPECT_EQ(2u * 66, v.size()) << "every pattern converted, no header";
    bool bExists, bCurrent;
    GrooveQueryFile(s.c_str(), nullptr, &bExists, &bCurrent, nullptr);
    EXPECT_TRUE(bExists);
    EXPECT_FALSE(bCurrent);
    // 60 steps are more than a record can hold, while a gap of 8 at 120 is about 13 at 192 and
    // would fit, so the count alone causes the refusal.
    GroovePattern* big = GrooveCreatePattern(nullptr, "big", 60, 120, 16, 16);
    for (GrooveStep& st : big->steps) st.gap = 8;
    EXPECT_FALSE(GrooveSavePattern(s.c_str(), big, false));
    EXPECT_EQ(v, Bytes(s)) << "the library is as it was";
    // The failure is reported exactly once, as a write error.
    EXPECT_EQ((std::vector<int>{ GRVERR_WRITE }), s_reported);
    EXPECT_EQ((std::vector<std::string>{ "old.grv" }), Files());
    for (GroovePattern* p : { a, b, big }) GrooveFreePattern(p);
}

TEST_F(GrooveFiles, AFailedReplaceOrADamagedLibraryLosesNothing)
{
    std::string s = Path("keep.grv");
    GroovePattern *a = Named("a", 10), *b = Named("b", 20), *c = Named("c", 30);
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), a, true));
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), b, true));
    std::vector<uint8_t> v = Bytes(s);
    // Saving and deleting both end in this hook, so one failing function covers the two
    // operations.
    GrooveGetHooks()->pfnReplaceFile = FailReplace;
    EXPECT_FALSE(GrooveSavePattern(s.c_str(), c, true));
    EXPECT_FALSE(GrooveDeletePattern(s.c_str(), "a"));
    EXPECT_EQ(v, Bytes(s));
    // The hook receives the path of the library, once for the save and once for the delete, and
    // not the name of the temporary file.
    EXPECT_EQ((std::vector<std::string>{ s, s }), s_cannotModify);
    EXPECT_EQ((std::vector<std::string>{ "keep.grv" }), Files()) << "the temporary file went";
    // The working replace function returns, so the next save can be stopped only by the damage to
    // the library.
    GrooveGetHooks()->pfnReplaceFile = m_saved.pfnReplaceFile;
    // a damaged library is not rewritten
    v.resize(v.size() - 3);
    // The last three bytes are gone, which damages the end of the file only.
    Write(s, v);
    s_reported.clear();
    EXPECT_FALSE(GrooveSavePattern(s.c_str(), c, true));
    EXPECT_EQ(v, Bytes(s));
    EXPECT_EQ((std::vector<int>{ GRVERR_READ }), s_reported);
    // Even "a", the first pattern, cannot be loaded: a library is read as a whole or not at all.
    EXPECT_EQ(nullptr, GrooveLoadPattern(s.c_str(), "a", 0));
    for (GroovePattern* p : { a, b, c }) GrooveFreePattern(p);
}

TEST_F(GrooveFiles, DeleteRemovesEveryMatchAndTheEmptyLibrary)
{
    std::string s = Path("del.grv");
    EXPECT_FALSE(GrooveDeletePattern(s.c_str(), "x"));
    EXPECT_EQ((std::vector<int>{ GRVERR_WRITE }), s_reported) << "\"Cannot write file\" for a missing library";
    GroovePattern *a = Named("a", 10), *b = Named("b", 20);
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), a, true));
    ASSERT_TRUE(GrooveSavePattern(s.c_str(), b, true));
    // The library exists but has no such name, so the call fails and both patterns stay.
    EXPECT_FALSE(GrooveDeletePattern(s.c_str(), "c")) << "no such pattern";
    ASSERT_TRUE(GrooveDeletePattern(s.c_str(), "a"));
    EXPECT_EQ((std::vector<std::string>{ "b" }), GrooveListPatterns(s.c_str()));
    ASSERT_TRUE(GrooveDeletePattern(s.c_str(), "b"));
    EXPECT_TRUE(Files().empty()) << "a library that loses its last pattern goes";
    for (GroovePattern* p : { a, b }) GrooveFreePattern(p);
}

TEST_F(GrooveFiles, PathsAndTheFileList)
{
    GrooveSetDirectory(m_dir.string().c_str());
    // Only what follows the last dot of the file name is replaced. A dot in a directory name does
    // not count, so "dir.d/x" gains an extension and keeps its directory.
    EXPECT_EQ("x.grv", GrooveForceExtension("x.txt"));
    EXPECT_EQ("x.y.grv", GrooveForceExtension("x.y.z"));
    EXPECT_EQ("dir.d/x.grv", GrooveForceExtension("dir.d/x"));
    std::string sPath = GrooveMakePath("Funk");
    // Only the start and the last 8 characters are compared, which leaves open which separator
    // joins them.
    EXPECT_EQ(m_dir.string(), sPath.substr(0, m_dir.string().size()));
    EXPECT_EQ("Funk.grv", sPath.substr(sPath.size() - 8));
    fs::create_directories(m_dir / "Sub");
    GroovePattern* a = Named("a", 10);
    ASSERT_TRUE(GrooveSavePattern(GrooveMakePath("Funk").c_str(), a, true));
    // The extension in capitals must be found as well, and so must a file in a subdirectory.
    ASSERT_TRUE(GrooveSavePattern((m_dir / "Sub" / "Latin.GRV").string().c_str(), a, true));
    Write(Path("notes.txt"), { 1 });
    std::vector<std::string> v = GrooveEnumFiles(m_dir.string().c_str());
    ASSERT_EQ(2u, v.size());
    // Names come back in lower case and relative to the directory, with files of a subdirectory
    // carrying its name in front.
    EXPECT_EQ("funk.grv", v[0]);
    EXPECT_EQ("sub", v[1].substr(0, 3));
    // Position 3, the separator after "sub", is skipped, so either kind of slash is accepted.
    EXPECT_EQ("latin.grv", v[1].substr(4));
    // The groove directory is a global setting and TearDown is about to delete this one, so it
    // must not stay set.
    GrooveSetDirectory(nullptr);
    GrooveFreePattern(a);
}

}  // namespace
