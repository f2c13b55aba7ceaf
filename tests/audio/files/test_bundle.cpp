// Bundles: the exact layout (the engine's RIFF form, then "wrk4" outside it
// with its pad byte), save then load giving the same song and samples, readers
// skipping foreign chunks, and saves that fail or are declined keeping the old file.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_songfile.h"
#include "res_audiofiles.h"
#include "utilviews/faders/faderlayout.h"
#include "audio/files/bundle.h"
#include "core/songfile.h"
#include "support/modaldriver.h"
#include "wavetest.h"

namespace {

DWORD Le32(const std::string& b, size_t at)
{
    return (DWORD)(BYTE)b[at] | (DWORD)(BYTE)b[at + 1] << 8 | (DWORD)(BYTE)b[at + 2] << 16 | (DWORD)(BYTE)b[at + 3] << 24;
}

// the top-level chunks of a RIFF file: id (form type added for RIFF) and offset
struct TopChunk { std::string id; size_t at; DWORD size; };
std::vector<TopChunk> TopChunks(const std::string& b)
{
    std::vector<TopChunk> v;
    for (size_t at = 0; at + 8 <= b.size();) {
        DWORD n = Le32(b, at + 4);
        std::string id = b.substr(at, 4);
        if (id == "RIFF" && at + 12 <= b.size()) id += "/" + b.substr(at + 8, 4);
        v.push_back({ id, at, n });
        at += 8 + (size_t)n + (n & 1);
    }
    return v;
}

class BundleTest : public WaveTest {
protected:
    // the current song: a named MIDI track and audio tracks with the given samples
    void MakeSongWithAudio(const std::string& sName, const std::vector<std::vector<short>>& audio)
    {
        CTRACK* pMidi = CTRACK::CREATE(g_pSeq, 0);
        pMidi->SETNAME(sName.c_str());
        CSTREAM* pClip = CSTREAM::CREATE(pMidi, 1, FALSE, TRUE);
        CEVENT note(EVK_NOTE);
        note.SETKEY(64);
        note.SETTIME(120);
        note.SETDURATION(240);
        pClip->APPEND(note);
        for (size_t i = 0; i < audio.size(); i++) {
            CTRACK* pTrack = CTRACK::CREATE(g_pSeq, (int)i + 1);
            pTrack->SETPORT(-1 - (int)i);
            CSTREAM* p = CSTREAM::CREATE(pTrack, 1, FALSE, TRUE);
            CEVENT e(EVK_AUDIO);
            std::string sPath = Wave("take" + std::to_string(i) + ".wav", audio[i]);
            ASSERT_TRUE(ImportWaveInto(&e, nullptr, sPath.c_str(), ("Take" + std::to_string(i)).c_str()));
            e.SETTIME(480 * (LONG)i);
            ASSERT_TRUE(p->APPEND(e));
        }
        g_nChanges = 0;
    }
    // "track:name|key@time" and "track:samples@tick" of a song
    static std::string Dump(CSEQ* pSeq, std::vector<std::vector<short>>* pAudio = nullptr)
    {
        std::string s;
        for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
            CTRACK* pTrack = pSeq->m_tracks[i];
            s += std::to_string(pTrack->m_nNumber) + ":" + pTrack->m_strName.GETTEXT() + ":" + std::to_string(pTrack->m_nPort);
            for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
                CSTREAM* pClip = pTrack->m_streams.GETAT(c);
                for (int k = 0; k < pClip->GETCOUNT(); k++) {
                    const CEVENT& e = pClip->GETAT(k);
                    if (e.GETKIND() == EVK_AUDIO) {
                        s += " audio@" + std::to_string(e.GETTIME()) + "=" + Desc(e);
                        if (pAudio) pAudio->push_back(Samples(e));
                    } else {
                        s += " " + std::to_string(e.GETKEY()) + "@" + std::to_string(e.GETTIME());
                    }
                }
            }
            s += "; ";
        }
        return s;
    }
};

// The form stands first; "wrk4" follows it outside it, its size the image's
// length without the pad, and an odd image gets one zero byte after it.
TEST_F(BundleTest, TheLayoutIsTheFormThenTheSongChunkWithItsPad)
{
    BOOL bSawOdd = FALSE, bSawEven = FALSE;
    for (std::string sName : { "a", "ab", "abc", "abcd" }) {
        SCOPED_TRACE(sName);
        ResetSong();
        MakeSongWithAudio(sName, { Ramp(333, 100) });
        std::string sPath = Work("layout.bun");
        ASSERT_EQ(SaveBundle(g_pSeq, sPath.c_str()), 1);
        std::string b = FileBytes(sPath);
        std::vector<TopChunk> chunks = TopChunks(b);
        ASSERT_EQ(chunks.size(), 2u);
        EXPECT_EQ(chunks[0].id, "RIFF/WAVE");
        EXPECT_EQ(chunks[0].at, 0u);
        EXPECT_EQ(chunks[1].id, "wrk4");
        DWORD nForm = chunks[0].size, nSong = chunks[1].size;
        EXPECT_EQ(chunks[1].at, 8 + nForm + (nForm & 1)) << "the song chunk lies outside the form";
        EXPECT_EQ(b.size(), chunks[1].at + 8 + nSong + (nSong & 1));
        if (nSong & 1) {
            bSawOdd = TRUE;
            EXPECT_EQ(b.back(), '\0') << "the pad byte";
        } else {
            bSawEven = TRUE;
        }
        EXPECT_EQ(GetFileAttributes((sPath + ".old").c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_TRUE(bSawOdd && bSawEven) << "both image parities were written";
}

// Save then open gives the same song and the same samples, by the File Open
// road; an ordinary wave reader sees a valid wave file in a bundle.
TEST_F(BundleTest, SaveThenLoadGivesTheSameSongAndSamples)
{
    std::vector<std::vector<short>> audio = { Ramp(1000, 77), std::vector<short>(500, -1234) };
    MakeSongWithAudio("Round trip", audio);
    g_pSeq->SETNOW(0);
    std::vector<std::vector<short>> before;
    std::string sBefore = Dump(g_pSeq, &before);
    int nFormat = SeqGetFileFormat(g_pSeq);
    std::string sPath = Work("trip.bun");
    ASSERT_EQ(SaveBundle(g_pSeq, sPath.c_str()), 1);
    EXPECT_EQ(SeqGetFileFormat(g_pSeq), nFormat) << "the song keeps its own format";

    CSEQ* pLoaded = CSEQ::CREATE();
    ASSERT_EQ(LoadBundle(pLoaded, sPath.c_str()), 1);
    std::vector<std::vector<short>> after;
    EXPECT_EQ(Dump(pLoaded, &after), sBefore);
    EXPECT_EQ(after, before);
    CSEQ::DESTROY(pLoaded);

    // the song's own audio gone, the bundle opened as a song file
    ResetSong();
    {
        CModalDriver driver({});
        EXPECT_TRUE(OpenSong(sPath.c_str()));
        EXPECT_TRUE(driver.seen.empty());
    }
    after.clear();
    EXPECT_EQ(Dump(g_pSeq, &after), sBefore);
    EXPECT_EQ(after, before);

    CEVENT e(EVK_AUDIO);
    EXPECT_TRUE(ImportWaveInto(&e, nullptr, sPath.c_str(), "trip.bun")) << "a wave reader skips the song chunk";
}

// The song's faders layout lives in one of its bags, and a bundle keeps it.
TEST_F(BundleTest, TheFadersLayoutGoesThroughABundle)
{
    MakeSongWithAudio("Mix", { Ramp(400, 9) });
    FaderLayout layout;
    ResetFaderLayout(&layout);
    layout.aCells[5].nValue = 99;
    layout.aCells[5].nGroup = 3;
    layout.aCells[70].nTrack = 12;
    ASSERT_TRUE(WriteSongFadersLayout(g_pSeq, layout));
    std::string sPath = Work("mix.bun");
    ASSERT_EQ(SaveBundle(g_pSeq, sPath.c_str()), 1);
    CSEQ* pLoaded = CSEQ::CREATE();
    ASSERT_EQ(LoadBundle(pLoaded, sPath.c_str()), 1);
    FaderLayout back;
    BOOL bRefused = TRUE;
    ReadSongFadersLayout(pLoaded, &back, &bRefused);
    EXPECT_FALSE(bRefused);
    EXPECT_EQ(back.aCells[5].nValue, 99);
    EXPECT_EQ(back.aCells[5].nGroup, 3);
    EXPECT_EQ(back.aCells[70].nTrack, 12);
    CSEQ::DESTROY(pLoaded);
}

// Readers find the form after a foreign leading chunk and skip foreign chunks
// between the form and "wrk4".
TEST_F(BundleTest, ReadersSkipForeignChunks)
{
    MakeSongWithAudio("Foreign", { std::vector<short>(64, 99) });
    std::string sBefore = Dump(g_pSeq);
    std::string sPath = Work("plain.bun");
    ASSERT_EQ(SaveBundle(g_pSeq, sPath.c_str()), 1);
    std::string b = FileBytes(sPath);
    std::vector<TopChunk> chunks = TopChunks(b);
    ASSERT_EQ(chunks.size(), 2u);
    std::string form = b.substr(0, chunks[1].at), song = b.substr(chunks[1].at);
    std::string junk = "JUNK" + U32(3) + "xyz" + '\0';
    std::string list = "LIST" + U32(8) + "INFOabcd";
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        { "a chunk before the form", junk + form + song },
        { "chunks between the form and the song", form + list + junk + song },
        { "both", junk + form + junk + list + song },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sFile = Work("foreign.bun");
        WriteBytes(sFile, c.bytes);
        CSEQ* pLoaded = CSEQ::CREATE();
        EXPECT_EQ(LoadBundle(pLoaded, sFile.c_str()), 1);
        EXPECT_EQ(Dump(pLoaded), sBefore);
        CSEQ::DESTROY(pLoaded);
    }
}

// What is not a bundle loads nothing; by File Open it is not a song file.
TEST_F(BundleTest, FilesThatAreNotBundlesAreNotSongs)
{
    MakeSongWithAudio("Kept", {});
    std::string sBefore = Dump(g_pSeq);
    std::string sGood = Work("good.bun");
    ASSERT_EQ(SaveBundle(g_pSeq, sGood.c_str()), 1);
    std::string good = FileBytes(sGood);
    size_t atSong = TopChunks(good)[1].at;
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        { "a plain wave file", WaveBytes(Ramp(100), {}) },
        { "the form without its song chunk", good.substr(0, atSong) },
        { "a song chunk cut short", good.substr(0, good.size() - 5) },
        { "a damaged song image", good.substr(0, atSong + 8) + std::string(good.size() - atSong - 8, 'x') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sFile = Work("notabundle.bun");
        WriteBytes(sFile, c.bytes);
        CSEQ* pLoaded = CSEQ::CREATE();
        EXPECT_EQ(LoadBundle(pLoaded, sFile.c_str()), 0);
        CSEQ::DESTROY(pLoaded);
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(OpenSong(sFile.c_str()));
        EXPECT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(Dump(g_pSeq), sBefore) << "the current song stays";
    }
}

// the names of a folder's files
std::vector<std::string> FolderNames(const std::string& sDir)
{
    std::vector<std::string> v;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile((sDir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return v;
    do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) v.push_back(fd.cFileName);
    while (FindNextFile(h, &fd));
    FindClose(h);
    std::sort(v.begin(), v.end());
    return v;
}

// A block file the engine cannot write halfway through opening a bundle: the
// open fails with a message, the current song stays, and the engine's folder
// keeps no part of the bundle's audio. Then the bundle opens.
TEST_F(BundleTest, ABundleWhoseAudioCannotBeWrittenDoesNotOpen)
{
    std::vector<std::vector<short>> audio = { Ramp(3000, 7), Ramp(900, 11), Ramp(40, 3) };
    MakeSongWithAudio("Saved", audio);
    std::string sPath = Work("half.bun");
    ASSERT_EQ(SaveBundle(g_pSeq, sPath.c_str()), 1);
    std::string sSaved = Dump(g_pSeq);
    ResetSong();
    MakeSongWithAudio("Current", { Ramp(10, 5) });
    std::string sCurrent = Dump(g_pSeq);
    std::vector<std::string> before = FolderNames(m_sWaveDir);
    for (int nFail : { 1, 2, 3 }) {
        SCOPED_TRACE(nFail);
        AUDFAILBLOCKWRITE(nFail);
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(OpenSong(sPath.c_str()));
        AUDFAILBLOCKWRITE(0);
        EXPECT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(Dump(g_pSeq), sCurrent);
        EXPECT_EQ(FolderNames(m_sWaveDir), before);
    }
    std::vector<std::vector<short>> after;
    {
        CModalDriver driver({});
        EXPECT_TRUE(OpenSong(sPath.c_str()));
        EXPECT_TRUE(driver.seen.empty());
    }
    EXPECT_EQ(Dump(g_pSeq, &after), sSaved);
    EXPECT_EQ(after, audio);
}

// No at the save question writes nothing; a failed audio write says so and
// the old file is still there, whole.
TEST_F(BundleTest, DeclinedAndFailedSavesKeepTheOldFile)
{
    MakeSongWithAudio("Old", { std::vector<short>(200, 5) });
    std::string sPath = Work("keep.bun");
    WriteBytes(sPath, "the old bundle");
    g_nChanges = 1;
    {
        CModalDriver driver({ CModalDriver::Press(IDNO) });
        EXPECT_EQ(SaveBundle(g_pSeq, sPath.c_str()), 1);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_NE(driver.seen[0].AllText().find(" has changed. Save it?"), std::string::npos) << driver.seen[0].AllText();
        EXPECT_EQ(FileBytes(sPath), "the old bundle");
        EXPECT_EQ(g_nChanges, 1);
    }
    g_nChanges = 0;
    {
        // a folder where the engine writes the new form first: the write fails
        std::string sBlock = sPath + ".tmp";
        ASSERT_TRUE(CreateDirectory(sBlock.c_str(), NULL));
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_EQ(SaveBundle(g_pSeq, sPath.c_str()), 0);
        EXPECT_TRUE(SawText(driver, LoadText(IDS_WAVE_WRITEFAILED)));
        EXPECT_EQ(FileBytes(sPath), "the old bundle");
        EXPECT_EQ(GetFileAttributes((sPath + ".old").c_str()), INVALID_FILE_ATTRIBUTES);
        RemoveDirectory(sBlock.c_str());
    }
    // then a good save replaces it
    EXPECT_EQ(SaveBundle(g_pSeq, sPath.c_str()), 1);
    EXPECT_EQ(FileBytes(sPath).substr(0, 4), "RIFF");
}

}  // namespace
