// The clipboard as other programs see it: a second process reads the
// "Standard MIDI File" rendered on demand and midicsv reads that file; a file
// csvmidi wrote, put on the clipboard by another owner, pastes; bad data from
// another owner is refused and the internal clip stays; the program's own
// formats leave the clipboard with its frame.
#include <gtest/gtest.h>
#include <windows.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "cliptest.h"
#include "tarvek.h"
#include "resource.h"
#include "core/clipboard/clipread.h"
#include "core/clipboard/clipsong.h"
#include "core/clipboard/copycmd.h"
#include "core/clipboard/pastecmd.h"
#include "core/song.h"
#include "core/timeselection.h"
#include "app/frame/startup.h"
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"

namespace {

// Run as "test_core_clipboard.exe --read-clipboard-smf=FILE", the program is
// only another program reading the clipboard: it opens it with no window,
// takes the "Standard MIDI File" data as it comes and writes it to FILE.
struct ClipboardReaderMode {
    ClipboardReaderMode()
    {
        const char* psz = strstr(GetCommandLine(), "--read-clipboard-smf=");
        if (!psz)
            return;
        std::string path = psz + strlen("--read-clipboard-smf=");
        UINT cf = RegisterClipboardFormat("Standard MIDI File");
        int rc = 2;
        if (OpenClipboard(NULL)) {
            HANDLE h = GetClipboardData(cf);
            const BYTE* p = h ? (const BYTE*)GlobalLock(h) : NULL;
            if (p) {
                std::ofstream f(path, std::ios::binary);
                f.write((const char*)p, (std::streamsize)GlobalSize(h));
                rc = f ? 0 : 3;
                GlobalUnlock(h);
            }
            CloseClipboard();
        }
        ExitProcess(rc);
    }
} s_readerMode;

std::string UnixPath(const std::string& dosPath)
{
    typedef char* (CDECL* PFN)(LPCWSTR);
    PFN pfn = (PFN)GetProcAddress(GetModuleHandle("kernel32.dll"), "wine_get_unix_file_name");
    if (!pfn) return "";
    WCHAR wsz[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, dosPath.c_str(), -1, wsz, MAX_PATH);
    char* psz = pfn(wsz);
    std::string s = psz ? psz : "";
    if (psz) HeapFree(GetProcessHeap(), 0, psz);
    return s;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// runs a command line, pumping this thread's messages (the clipboard owner
// renders on request meanwhile); its exit code, or -1 after dwMs
int RunAndPump(const std::string& cmd, DWORD dwMs)
{
    STARTUPINFO si = { sizeof si };
    PROCESS_INFORMATION pi;
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back(0);
    if (!CreateProcess(NULL, buf.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return -1;
    DWORD dwEnd = GetTickCount() + dwMs;
    int rc = -1;
    for (;;) {
        DWORD dwLeft = dwEnd - GetTickCount();
        if ((LONG)dwLeft <= 0) { TerminateProcess(pi.hProcess, 9); break; }
        DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, dwLeft, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            DWORD dw;
            GetExitCodeProcess(pi.hProcess, &dw);
            rc = (int)dw;
            break;
        }
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) { TranslateMessage(&msg); DispatchMessage(&msg); }
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return rc;
}

// a shell command line of this machine: Wine starts it but cannot wait for
// it, so it leaves its exit code in a file; -1 when none came within 30 s
int RunShell(const std::string& script)
{
    static int s_n;
    char szTemp[MAX_PATH];
    GetTempPath(MAX_PATH, szTemp);
    std::string done = std::string(szTemp) + "shell" + std::to_string(++s_n) + ".rc";
    DeleteFile(done.c_str());
    std::string cmd = "Z:\\bin\\sh -c \"" + script + "; echo $? > '" + UnixPath(done) + "'\"";
    STARTUPINFO si = { sizeof si };
    PROCESS_INFORMATION pi;
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back(0);
    if (!CreateProcess(NULL, buf.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < 30000; Sleep(50)) {
        std::string rc = ReadFile(done);
        if (!rc.empty() && rc.back() == '\n')
            return atoi(rc.c_str());
    }
    return -1;
}


// a window of "another program": a second clipboard owner
HWND MakeOtherOwner() { return CreateWindow("STATIC", "other", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL); }

void PutOnClipboard(HWND hwndOwner, UINT cf, const std::string& bytes, size_t cbSlack)
{
    ASSERT_TRUE(OpenClipboard(hwndOwner));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size() + cbSlack);
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    SetClipboardData(cf, h);
    CloseClipboard();
}

class ClipSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pFrame = std::make_unique<CTestFrame>();
        g_cfMolveran = RegisterClipboardFormat("CF_MOLVERAN_40");
        g_cfOrvSeq = RegisterClipboardFormat("CF_ORVSEQ");
        g_cfMidiFile = RegisterClipboardFormat("Standard MIDI File");
        m_pSeq = MakeClipTestSong();
        g_pSeq = m_pSeq;
        ResetClipboardSong(&ClipboardSong);
        m_dir = TempTestDir("clipsystem");
    }
    void TearDown() override
    {
        ClearClipboardSong(&ClipboardSong);
        g_pSeq = nullptr;       // the song is the test's, not the frame's
        m_pFrame.reset();
        if (m_hwndOther) DestroyWindow(m_hwndOther);
        CSEQ::DESTROY(m_pSeq);
    }
    void CopyRange(long lFrom, long lThru)
    {
        CTimeSelection sel(m_pSeq);
        sel.SelectTrack(0, TRUE);
        sel.SelectTrack(1, TRUE);
        sel.SelectByTime(lFrom, lThru);
        CCopyCmd copy;
        copy.m_bMeters = copy.m_bMarkers = FALSE;
        ASSERT_TRUE(copy.Do(&sel));
    }
    std::unique_ptr<CTestFrame> m_pFrame;
    HWND m_hwndOther = NULL;
    CSEQ* m_pSeq = nullptr;
    std::string m_dir;
};

TEST_F(ClipSystem, AnotherProgramReadsTheCopyAsAStandardMidiFile)
{
    std::string mid = m_dir + "fromclip.mid", csv = m_dir + "fromclip.csv";
    char szExe[MAX_PATH];
    GetModuleFileName(NULL, szExe, MAX_PATH);
    // the test programs running beside this one share the clipboard: one of
    // them may take it between the Copy and the reading, so a few tries
    int rc = -1;
    for (int nTry = 0; nTry < 5 && rc != 0; nTry++) {
        CopyRange(480, 959);
        ASSERT_TRUE(ClipboardSong.pSeq);
        rc = RunAndPump(std::string("\"") + szExe + "\" --read-clipboard-smf=" + mid, 30000);
    }
    ASSERT_EQ(0, rc) << "the other program got no MIDI file";
    std::string bytes = ReadFile(mid);
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(0, bytes.compare(0, 4, "MThd"));
    EXPECT_EQ(ClipImageLength((const BYTE*)bytes.data(), (DWORD)bytes.size()), bytes.size())
        << "the block holds the file and nothing after it";
    ASSERT_EQ(0, RunShell("midicsv '" + UnixPath(mid) + "' '" + UnixPath(csv) + "'"));
    std::string text = ReadFile(csv);
    std::vector<std::string> lines;
    std::istringstream is(text);
    for (std::string l; std::getline(is, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(0u, lines[0].find("0, 0, Header, 1, ")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(", 120")) << "the song's timebase";
    auto Has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
    // track 0's notes at 480..840 and track 1's at 540..900, from the start of the copy
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(", " + std::to_string(i * 120) + ", Note_on_c, 0, " + std::to_string(64 + i) + ", 90") != std::string::npos;
        })) << "piano note " << i << "\n" << text;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(", " + std::to_string(60 + i * 120) + ", Note_on_c, 1, " + std::to_string(44 + i) + ", 90") != std::string::npos;
        })) << "bass note " << i << "\n" << text;
    }
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Tempo, 600000") != std::string::npos;      // 100 BPM from the start
    })) << text;
    (void)Has;
}

TEST_F(ClipSystem, AFileThatCsvmidiWroteOnTheClipboardPastes)
{
    std::string csv = m_dir + "in.csv", mid = m_dir + "in.mid";
    {
        std::ofstream f(csv, std::ios::binary);
        f << "0, 0, Header, 1, 2, 96\n"
             "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n1, 0, End_track\n"
             "2, 0, Start_track\n2, 0, Note_on_c, 0, 60, 100\n2, 48, Note_off_c, 0, 60, 0\n"
             "2, 96, Note_on_c, 0, 64, 80\n2, 144, Note_off_c, 0, 64, 0\n2, 192, End_track\n"
             "0, 0, End_of_file\n";
    }
    ASSERT_EQ(0, RunShell("csvmidi '" + UnixPath(csv) + "' '" + UnixPath(mid) + "'"));
    std::string bytes = ReadFile(mid);
    ASSERT_GT(bytes.size(), 14u);
    m_hwndOther = MakeOtherOwner();
    // a block larger than the file, as global blocks often are
    PutOnClipboard(m_hwndOther, g_cfMidiFile, bytes, 300);
    ASSERT_TRUE(IsPasteAvailable(&ClipboardSong));
    ASSERT_TRUE(FetchClipboardSong(&ClipboardSong));
    ASSERT_TRUE(ClipboardSong.pSeq);
    m_pSeq->SETPPQ(96);
    CPasteCmd paste;
    paste.m_lStart = 960;
    paste.m_nStartTrack = 5;
    paste.m_bTempos = paste.m_bMeters = paste.m_bMarkers = FALSE;
    CTimeSelection sel(m_pSeq);
    ASSERT_TRUE(paste.Do(&sel));
    std::vector<std::string> all;
    for (int t = 0; t < 256; t++)
        for (const std::string& n : NotesOf(m_pSeq, t))
            if (t >= 5) all.push_back(n);
    EXPECT_EQ((std::vector<std::string>{ "960:60", "1056:64" }), all);
}

TEST_F(ClipSystem, BadDataFromAnotherProgramIsRefusedAndTheInternalClipStays)
{
    CopyRange(0, 479);
    CSEQ* pClip = ClipboardSong.pSeq;
    std::vector<std::string> before = NotesOf(pClip, 0);
    m_hwndOther = MakeOtherOwner();
    const std::string aBad[] = {
        std::string("MThd\0\0\0\6\0\1\0\2\0\x60MTrk\0\0\1\0\x90", 27),     // a track past the block
        std::string("MThd\0\0\0\6\0\1", 10),                              // a header cut short
        std::string("RIFF....garbage"),
        std::string("MThd\xFF\xFF\xFF\xFF", 8),
    };
    for (const std::string& bad : aBad) {
        PutOnClipboard(m_hwndOther, g_cfMidiFile, bad, 0);
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(FetchClipboardSong(&ClipboardSong));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_NE(std::string::npos, driver.seen[0].AllText().find("Problem reading scrap data from Windows Clipboard"));
        EXPECT_EQ(pClip, ClipboardSong.pSeq);
        EXPECT_EQ(before, NotesOf(ClipboardSong.pSeq, 0));
    }
    // another program's text on the clipboard: Paste still pastes the internal clip
    ASSERT_TRUE(OpenClipboard(m_hwndOther));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
    memcpy(GlobalLock(h), "hi", 3);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    EXPECT_TRUE(IsPasteEnabled());
    EXPECT_EQ(pClip, ClipboardSong.pSeq);
}

TEST_F(ClipSystem, OldFormatRendersWithoutTheTextsAndKeepsThem)
{
    CopyRange(0, 479);
    ClipboardSong.pSeq->SETINFO(SEQINFO_TITLE, "Title");
    ClipboardSong.pSeq->SETINFO(SEQINFO_COMMENTS, "Comment");
    m_hwndOther = MakeOtherOwner();
    ASSERT_TRUE(OpenClipboard(m_hwndOther));
    HANDLE hOld = GetClipboardData(g_cfOrvSeq);
    HANDLE hNew = GetClipboardData(g_cfMolveran);
    ASSERT_TRUE(hOld && hNew);
    CSEQ* pOld = CSEQ::CREATE();
    CSEQ* pNew = CSEQ::CREATE();
    EXPECT_EQ(SEQRES_SUCCESS, LoadClipImage(pOld, (const BYTE*)GlobalLock(hOld), (DWORD)GlobalSize(hOld)));
    EXPECT_EQ(SEQRES_SUCCESS, LoadClipImage(pNew, (const BYTE*)GlobalLock(hNew), (DWORD)GlobalSize(hNew)));
    GlobalUnlock(hOld);
    GlobalUnlock(hNew);
    CloseClipboard();
    EXPECT_STREQ("", pOld->GETINFO(SEQINFO_TITLE));
    EXPECT_STREQ("Title", pNew->GETINFO(SEQINFO_TITLE));
    EXPECT_EQ(NotesOf(ClipboardSong.pSeq, 0), NotesOf(pOld, 0));
    EXPECT_STREQ("Title", ClipboardSong.pSeq->GETINFO(SEQINFO_TITLE)) << "put back after the rendering";
    EXPECT_STREQ("Comment", ClipboardSong.pSeq->GETINFO(SEQINFO_COMMENTS));
    EXPECT_EQ(SEQFMT_WORK, ClipboardSong.pSeq->m_nFileFormat);
    CSEQ::DESTROY(pOld);
    CSEQ::DESTROY(pNew);
}

TEST_F(ClipSystem, TheFramesFormatsLeaveWithItAndTheInternalClipStays)
{
    CopyRange(0, 479);
    ASSERT_TRUE(IsClipboardFormatAvailable(g_cfMolveran));
    // another program takes the clipboard: the internal clip stays
    m_hwndOther = MakeOtherOwner();
    ASSERT_TRUE(OpenClipboard(m_hwndOther));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_TRUE(ClipboardSong.pSeq);
    EXPECT_TRUE(IsPasteEnabled());
    // the program exits after a Copy: nothing of it stays on the clipboard
    CopyRange(0, 479);
    g_pSeq = nullptr;
    m_pFrame.reset();
    EXPECT_FALSE(IsClipboardFormatAvailable(g_cfMolveran));
    EXPECT_FALSE(IsClipboardFormatAvailable(g_cfMidiFile));
    // with no clip at all the formats give no data
    ResetClipboardSong(&ClipboardSong);
    EXPECT_FALSE(IsPasteEnabled());
}

} // namespace
