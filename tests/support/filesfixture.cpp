/*
 * Runs a file-command test against a real frame, with a probe MDI child that records what views
 * are told and a fake file dialog that takes its answers from a queue. The window procedure and
 * the dialog function are plain callbacks, so they share file-level state with the fixture, which
 * clears it in SetUp and reads it back for the test. The free functions build small songs, save
 * and load them, and dump their notes as text, so that a song can be compared before and after a
 * command.
 */
#include "filesfixture.h"
#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include "core/song.h"
#include "core/songfile.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"
#include "core/clipboard/clipsong.h"

namespace {

std::deque<FileDialogAnswer> s_answers;
std::vector<FileDialogCall> s_calls;
std::vector<int> s_hints;
// Lets ProbeWndProc reach the running test's onCommitEdits. TearDown clears it before the frame
// goes, so a commit message sent during destruction no longer calls into the test.
FilesTest* s_pTest;

// Records the call before looking for an answer, so an unexpected dialog still shows up in
// DialogCalls.
BOOL FakeFileDialog(OPENFILENAME* pofn, BOOL bSave)
{
    FileDialogCall call;
    call.bSave = bSave;
    // The filter holds several strings separated by nulls. The assignment stops at the first null
    // and so keeps only the first label.
    call.sFirstFilter = pofn->lpstrFilter ? pofn->lpstrFilter : "";
    call.nFilterIndex = (int)pofn->nFilterIndex;
    call.sInitialDir = pofn->lpstrInitialDir ? pofn->lpstrInitialDir : "";
    call.sTitle = pofn->lpstrTitle ? pofn->lpstrTitle : "";
    // lpstrFile is both input and output: the proposed name must be read before the answer
    // overwrites it.
    call.sInitialFile = pofn->lpstrFile ? pofn->lpstrFile : "";
    s_calls.push_back(call);
    if (s_answers.empty()) {
        ADD_FAILURE() << "a file dialog nobody expected";
        return FALSE;
    }
    FileDialogAnswer a = s_answers.front();
    s_answers.pop_front();
    if (!a.bOk)
        return FALSE;
    // Cuts a name that is too long to nMaxFile - 1 characters. A cancelled dialog has returned by
    // now, leaving the caller's buffer as it was.
    lstrcpyn(pofn->lpstrFile, a.sFile.c_str(), (int)pofn->nMaxFile);
    if (a.nFilterIndex)
        pofn->nFilterIndex = (DWORD)a.nFilterIndex;
    return TRUE;
}

LRESULT CALLBACK ProbeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // HINT_NOW is not recorded; it goes on to the default procedure.
    if (msg == WMU_SONGCHANGED && (int)wParam != HINT_NOW) {
        s_hints.push_back((int)wParam);
        return 0;
    }
    if (msg == WMU_COMMITEDITS) {
        if (s_pTest && s_pTest->onCommitEdits)
            s_pTest->onCommitEdits();
        return 0;
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// Drops the last character without looking at it, so the path must end in a backslash: "C:\work\"
// becomes "C:\work".
std::string NoSlash(const std::string& s)
{
    return s.substr(0, s.size() - 1);
}

}  // namespace

void FilesTest::SetUp()
{
    // The frame comes first: its constructor sets up the INI file that SetRecent writes below, and
    // the probe needs its MDI client.
    m_pFrame = std::make_unique<CTestFrame>();
    ASSERT_TRUE(g_hwndFrame && g_hwndMDIClient);
    if (!g_pSeq)
        g_pSeq = CSEQ::CREATE();
    CTRANSPORT::SETPLAYSEQ(g_pSeq);
    m_sWorkDir = TempTestDir("files_work");
    m_sStartDir = TempTestDir("files_start");
    lstrcpyn(g_szWorkDir, NoSlash(m_sWorkDir).c_str(), sizeof g_szWorkDir);
    lstrcpyn(g_szStartDir, NoSlash(m_sStartDir).c_str(), sizeof g_szStartDir);
    g_szSongPath[0] = g_szSongTitle[0] = 0;
    g_nChanges = 0;
    SetRecent({});
    s_answers.clear();
    s_calls.clear();
    s_hints.clear();
    s_pTest = this;
    SetFileDialogFunc(FakeFileDialog);

    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc = {};
    // A window class stays registered after its windows are gone, so only the first test registers
    // it.
    if (!GetClassInfo(hInst, "FilesProbe", &wc)) {
        wc.lpfnWndProc = ProbeWndProc;
        wc.hInstance = hInst;
        wc.lpszClassName = "FilesProbe";
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        RegisterClass(&wc);
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "FilesProbe";
    mcs.szTitle = "probe";
    mcs.hOwner = hInst;
    mcs.x = mcs.y = 0;
    mcs.cx = 200;
    mcs.cy = 100;
    m_hwndProbe = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    ASSERT_TRUE(m_hwndProbe);
    // the probe is not the active view: it hears hints as any other view does
    g_hwndActiveView = NULL;
    // Dispatches what the creation left in the queue, then forgets the hints it caused, so a test
    // sees only its own.
    CTestFrame::Pump();
    ClearHints();
}

void FilesTest::TearDown()
{
    SetFileDialogFunc(NULL);
    // A leftover answer means that the command opened fewer dialogs than the test prepared.
    EXPECT_TRUE(s_answers.empty()) << "a prepared file dialog never ran";
    s_answers.clear();
    s_pTest = nullptr;
    ResetClipboardSong(&ClipboardSong);
    g_nChanges = 0;
    // Destroying the frame also destroys the probe inside it, so the probe's handle is only
    // forgotten.
    m_pFrame.reset();
    m_hwndProbe = NULL;
}

void FilesTest::AnswerDialog(const std::string& sFile, int nFilterIndex, BOOL bOk)
{
    s_answers.push_back({ bOk, sFile, nFilterIndex });
}

std::vector<FileDialogCall> FilesTest::DialogCalls() const
{
    return s_calls;
}

std::string FilesTest::Title() const
{
    char sz[512] = "";
    GetWindowText(g_hwndFrame, sz, sizeof sz);
    return sz;
}

std::string FilesTest::Recent(int i) const
{
    char szKey[8], sz[300];
    wsprintf(szKey, "File%d", i);
    GetIniString("Recent Files List", szKey, "", sz, sizeof sz, NULL);
    return sz;
}

// Writes all four slots each time: two files fill File0 and File1 and blank File2 and File3. Names
// after the fourth are ignored.
void FilesTest::SetRecent(const std::vector<std::string>& files)
{
    for (int i = 0; i < 4; i++) {
        char szKey[8];
        wsprintf(szKey, "File%d", i);
        WriteIniString("Recent Files List", szKey, i < (int)files.size() ? files[i].c_str() : "", NULL);
    }
}

std::vector<int> FilesTest::Hints() const
{
    return s_hints;
}

void FilesTest::ClearHints()
{
    s_hints.clear();
}

// The caller owns the song and frees it with CSEQ::DESTROY. Note i starts at i * 120 with key 60 +
// i and lasts 100, so three notes start at 0, 120 and 240 without overlap. More than 68 notes
// would pass key 127, the highest in MIDI.
CSEQ* MakeSong(const char* pszName, int nNotes)
{
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(s, 0);
    t->SETNAME(pszName);
    t->SETCHAN(0);
    CSTREAM* c = CSTREAM::CREATE(t, 1, FALSE, FALSE);
    for (int i = 0; i < nNotes; i++) {
        CEVENT e(EVK_NOTE);
        e.SETTIME(i * 120);
        e.SETKEY(60 + i);
        e.SETVELOCITY(90);
        e.SETDURATION(100);
        c->APPEND(e);
    }
    return s;
}

BOOL WriteSong(CSEQ* pSeq, const std::string& sPath, int nFormat)
{
    int nOld = pSeq->m_nFileFormat;
    // The format is borrowed for this save and put back whatever the result, so the caller's song
    // keeps its own.
    pSeq->m_nFileFormat = (WORD)nFormat;
    CBUFDISKFILE f(8192);
    BOOL bOk = f.OPEN(sPath.c_str(), CFILE::modeWrite | CFILE::modeCreate);
    bOk = bOk && pSeq->SAVE(&f) == SEQRES_SUCCESS;
    // CLOSE stands first so that it runs even after a failed save; its own failure also makes the
    // result FALSE.
    bOk = f.CLOSE() && bOk;
    pSeq->m_nFileFormat = (WORD)nOld;
    return bOk;
}

// The dump comes from the song in memory, not from the file, so it can be compared with what a
// later load yields.
std::string WriteSongFileOf(const std::string& sPath, const char* pszName, int nFormat, int nNotes)
{
    CSEQ* s = MakeSong(pszName, nNotes);
    EXPECT_TRUE(WriteSong(s, sPath, nFormat)) << sPath;
    std::string sNotes = NotesOf(s);
    CSEQ::DESTROY(s);
    return sNotes;
}

// A partly loaded song is returned too; pnResult tells it from a complete one. The caller destroys
// the song. A file that can't be opened leaves SEQRES_NOFILE.
CSEQ* ReadSong(const std::string& sPath, int* pnResult)
{
    CBUFDISKFILE f(8192);
    int res = SEQRES_NOFILE;
    CSEQ* s = CSEQ::CREATE();
    if (f.OPEN(sPath.c_str(), CFILE::modeRead)) {
        res = s->LOAD(&f, sPath.c_str());
        f.CLOSE();
    }
    if (pnResult)
        *pnResult = res;
    if (res != SEQRES_SUCCESS && res != SEQRES_PARTIAL) {
        CSEQ::DESTROY(s);
        return nullptr;
    }
    return s;
}

// Each note is written as time/key/velocity/duration, so a track "A" with one MakeSong note gives
// "track 'A': 0/60/90/100". Channels and other kinds of event are left out, so songs differing
// only there compare equal.
std::string NotesOf(const CSEQ* pSeq)
{
    std::ostringstream out;
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        const CTRACK* t = pSeq->m_tracks[i];
        out << "track '" << t->m_strName.GETTEXT() << "':";
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            const CSTREAM* p = t->m_streams.GETAT(c);
            for (int k = 0; k < p->GETCOUNT(); k++) {
                const CEVENT& e = p->GETAT(k);
                if (e.GETKIND() == EVK_NOTE)
                    out << " " << e.GETTIME() << "/" << e.GETKEY() << "/" << e.GETVELOCITY() << "/" << e.GETDURATION();
            }
        }
        out << "\n";
    }
    return out.str();
}

// Binary mode keeps line ends as they are. A missing file gives an empty string, just as an empty
// file does.
std::string FileBytes(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(sBytes.data(), (std::streamsize)sBytes.size());
}

// sDir must end in a backslash, since the wildcard is appended directly. A folder that can't be
// searched gives an empty list.
std::vector<std::string> FilesIn(const std::string& sDir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile((sDir + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(Lower(fd.cFileName));
    } while (FindNextFile(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Lower(std::string s)
{
    if (!s.empty()) CharLowerBuff(&s[0], (DWORD)s.size());
    return s;
}

std::string Upper(std::string s)
{
    if (!s.empty()) CharUpperBuff(&s[0], (DWORD)s.size());
    return s;
}

std::string LoadText(UINT id)
{
    char sz[512] = "";
    LoadString(GetModuleHandle(NULL), id, sz, sizeof sz);
    return sz;
}

// A part of the text is enough. The static texts of one dialog are joined, but a match can't span
// two dialogs.
BOOL SawText(const CModalDriver& driver, const std::string& sText)
{
    for (const SeenDialog& d : driver.seen)
        if (d.AllText().find(sText) != std::string::npos)
            return TRUE;
    return FALSE;
}
