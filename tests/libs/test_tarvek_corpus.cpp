// The fuzzing corpus of the song loaders as a regression test: every saved input
// loads to a clean result, and a refused one leaves the song untouched. Work files
// are tried once more with their checksum made right, so the parser behind it runs.
#ifndef _WIN32
#include <gtest/gtest.h>
#include "tarvek_testutil.h"
#include <dirent.h>
#include <stdlib.h>
#include <fstream>
#include <iterator>

namespace {

static std::string CorpusDir()
{
    const char* psz = getenv("MOLV_TEST_DATA");
    return std::string(psz ? psz : "tests/libs/data") + "/../../fuzz/corpus";
}

static void CheckOne(const std::vector<BYTE>& ab, const std::string& name)
{
    static const int s_anClean[] = { SEQRES_NOMEMORY, SEQRES_NOTASONG, SEQRES_READERROR,
                                     SEQRES_MISSINGAUDIO, SEQRES_PARTIAL, SEQRES_SUCCESS };
    CSEQ* s = CSEQ::CREATE();
    CTRACK::CREATE(s, 200)->SETNAME("before");
    std::string before = DumpSong(s);
    int res = LoadSong(s, ab);
    EXPECT_NE(std::find(std::begin(s_anClean), std::end(s_anClean), res), std::end(s_anClean)) << name;
    if (res == SEQRES_SUCCESS) {
        // what loaded saves again in every format
        for (int nFormat = SEQFMT_WORK; nFormat <= SEQFMT_MIDI1; nFormat++) {
            int r;
            SaveSong(s, nFormat, &r);
            EXPECT_EQ(r, SEQRES_SUCCESS) << name << " format " << nFormat;
        }
    } else if (res != SEQRES_MISSINGAUDIO && res != SEQRES_PARTIAL) {
        EXPECT_EQ(DumpSong(s), before) << name;
    }
    CSEQ::DESTROY(s);
}

TEST(TarvekCorpus, EveryInputLoadsCleanly)
{
    DIR* d = opendir(CorpusDir().c_str());
    ASSERT_NE(d, nullptr) << CorpusDir();
    int nFiles = 0;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string path = CorpusDir() + "/" + e->d_name;
        std::ifstream in(path, std::ios::binary);
        std::vector<BYTE> ab((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CheckOne(ab, e->d_name);
        if (ResealWork(ab.data(), ab.size())) {
            CheckOne(ab, std::string(e->d_name) + " resealed");
        }
        nFiles++;
    }
    closedir(d);
    EXPECT_GT(nFiles, 5);
}

} // namespace
#endif
