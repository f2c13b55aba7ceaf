// The Sysx view in a real frame, opened by its menu command: the byte editor
// with good and bad text, .syx files saved, loaded, damaged and too large,
// sending through the engine's capture port, auto-send, the dump-request
// macros and a receive from injected input.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"
#include "orvfile.h"
#include "tarvek.h"
#include "resource.h"
#include "res_sysx.h"
#include "core/song.h"
#include "core/songfile.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"
#include "app/frame/frame.h"
#include "app/frame/startup.h"
#include "utilviews/sysx/sysxview.h"

namespace {

typedef std::vector<BYTE> Bytes;

// Writes two upper-case digits per byte with one space between, so { 0xF0, 0x01 } gives "F0 01"
// and an empty vector gives "". The tests compare byte strings in this form, which makes a failed
// expectation readable.
std::string Hex(const Bytes& ab)
{
    std::string s;
    // Room for the longest piece: a space, two digits and the terminator.
    char sz[4];
    for (BYTE b : ab) { snprintf(sz, sizeof sz, s.empty() ? "%02X" : " %02X", b); s += sz; }
    return s;
}

// Returns a copy of the bank's data. A missing bank and a bank without data both give an empty
// vector, so a test that must tell them apart asks Bank() instead.
Bytes BankBytes(int n)
{
    CSYSXBANK* p = nullptr;
    if (!g_pSeq->m_sysxBanks.LOOKUP(n, &p) || !p->m_pData) return {};
    return Bytes(p->m_pData, p->m_pData + p->m_cbData);
}

// Null when the song has no bank of that number. The pointer belongs to the song and is not to be
// freed by the caller.
CSYSXBANK* Bank(int n)
{
    CSYSXBANK* p = nullptr;
    return g_pSeq->m_sysxBanks.LOOKUP(n, &p) ? p : nullptr;
}

// Puts the bank straight into g_pSeq, past the view, so the song must exist first. The checks are
// EXPECTs because gtest's ASSERT macros need a function that returns void; hence the explicit null
// return.
CSYSXBANK* MakeBank(int n, const Bytes& ab, BOOL bAuto = FALSE)
{
    CSYSXBANK* p = CSYSXBANK::CREATE(g_pSeq, n);
    EXPECT_TRUE(p);
    if (!p) return nullptr;
    EXPECT_TRUE(p->APPENDDATA(ab.data(), (DWORD)ab.size()));
    p->m_wAutoSend = (WORD)bAuto;
    return p;
}

// Collects the captured long messages in the order they went out, skipping captures of other
// kinds. The capture keeps growing until SEQCLEARCAPTURE, so a test that sends twice clears it in
// between or counts from the earlier messages on.
std::vector<Bytes> CapturedSysx()
{
    std::vector<Bytes> v;
    for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
        SEQCAPTURED c;
        SEQGETCAPTURED(i, &c);
        if (c.dwMsg != 0xF0) continue;
        // The call without a buffer gives the length, and the next one fills a vector of exactly
        // that size.
        Bytes ab(SEQGETCAPTUREDSYSX(i, nullptr, 0));
        SEQGETCAPTUREDSYSX(i, ab.data(), (DWORD)ab.size());
        v.push_back(ab);
    }
    return v;
}

// Binary mode keeps the bytes as they are, with no CR LF translation. A file that can't be opened
// gives an empty vector, not an error.
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteFileBytes(const std::string& path, const Bytes& ab)
{
    // In text mode a 0A byte would be written as 0D 0A and the file would no longer match the
    // vector.
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)ab.data(), (std::streamsize)ab.size());
}

// the file dialogs answer with this path (empty: Cancel)
std::string s_sFileAnswer;
int s_nFileDialogs;
// Stands in for both the open and the save dialog: the BOOL is ignored, so one answer serves
// saving and loading alike. The copy is cut to the caller's buffer, terminator included.
BOOL FakeFileDialog(OPENFILENAME* pofn, BOOL)
{
    s_nFileDialogs++;
    if (s_sFileAnswer.empty()) return FALSE;
    lstrcpyn(pofn->lpstrFile, s_sFileAnswer.c_str(), pofn->nMaxFile);
    return TRUE;
}

// types the text into the control and presses the button
CModalDriver::Action SetAndPress(int id, std::string text, int idButton)
{
    // Captures by value, because the action runs later, when the arguments of SetAndPress are
    // gone.
    return [=](HWND hwnd, const SeenDialog&) {
        HWND hwndEdit = GetDlgItem(hwnd, id);
        SetWindowText(hwndEdit, text.c_str());
        // SetWindowText clears an edit control's modified flag, so it is set again to make the
        // text look typed.
        SendMessage(hwndEdit, EM_SETMODIFY, TRUE, 0);
        // Posted, not sent, so that the action returns before the dialog acts on the button and
        // perhaps closes.
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(idButton, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, idButton));
    };
}

// Joins the texts of all the controls, not just the static ones, each followed by a bar. Tests
// search the result for part of a message, whichever control shows it.
std::string StaticText(const SeenDialog& d)
{
    std::string s;
    for (const SeenControl& c : d.controls) s += c.sText + "|";
    return s;
}

// Gives each test its own frame, an empty song in g_pSeq, a temporary directory and a running
// capture. Tests fill the banks first, then call Open(), Select() and Press(), which drive the
// view through window messages as a user's clicks would.
class Sysx : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(900, 600);
        ASSERT_TRUE(m_frame->hwnd());
        WNDCLASS wc;
        // A window class stays registered for the life of the process, and registering it again
        // would fail, so only the first test to get here does it.
        if (!GetClassInfo(GetModuleHandle(NULL), "SYSX.1", &wc))
            ASSERT_TRUE(RegisterSysxViewClass(GetModuleHandle(NULL)));
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        // Tests read this counter to tell whether an action changed the song, so it has to start
        // from zero.
        g_nChanges = 0;
        SetFileDialogFunc(FakeFileDialog);
        s_sFileAnswer.clear();
        s_nFileDialogs = 0;
        m_dir = TempTestDir("sysx");
        // Drops the last character of the path, since the tests put their own backslash before
        // each file name.
        m_dir.pop_back();
        SEQSETCAPTURE(TRUE);
    }
    void TearDown() override
    {
        SEQSETCAPTURE(FALSE);
        // The view goes first, while its frame and the song it shows still exist. The pump then
        // lets messages left in the queue run before the frame is destroyed, and the song goes
        // last.
        CloseSysxView();
        CTestFrame::Pump();
        SetFileDialogFunc(NULL);
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
    }
    // Takes the same path as the menu, through the frame's command handler. The result is the
    // view's window, which callers check before they go on.
    HWND Open()
    {
        SendMessage(m_frame->hwnd(), WM_COMMAND, IDM_VIEW_SYSX, 0);
        CTestFrame::Pump();
        return GetSysxViewWnd();
    }
    // The row number is also the bank number. LB_SETCURSEL doesn't notify the parent, so the
    // selection change is sent by hand; without it the view wouldn't learn of the new row.
    void Select(int r)
    {
        HWND hwndList = GetDlgItem(GetSysxViewWnd(), SYSX_LIST);
        SendMessage(hwndList, LB_SETCURSEL, r, 0);
        SendMessage(GetSysxViewWnd(), WM_COMMAND, MAKEWPARAM(SYSX_LIST, LBN_SELCHANGE), (LPARAM)hwndList);
    }
    // Sends the command straight to the view, so it arrives even when the button is disabled. The
    // call returns only after the handler has finished, with any modal dialogs it ran, so a test
    // must set up its CModalDriver before pressing.
    void Press(int id)
    {
        HWND hwndButton = GetDlgItem(GetSysxViewWnd(), id);
        SendMessage(GetSysxViewWnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)hwndButton);
        CTestFrame::Pump();
    }
    BOOL Enabled(int id) { return IsWindowEnabled(GetDlgItem(GetSysxViewWnd(), id)); }
    std::unique_ptr<CTestFrame> m_frame;
    std::string m_dir;
};

TEST_F(Sysx, ListsEveryBankAndEnablesTheButtonsOfAnExistingOne)
{
    MakeBank(3, { 0xF0, 0x43, 0xF7 });
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    char szTitle[64] = "";
    GetWindowText(hwnd, szTitle, sizeof szTitle);
    EXPECT_STREQ("Sysx", szTitle);
    // One row for each possible bank number, though only bank 3 exists.
    EXPECT_EQ(256, (int)SendDlgItemMessage(hwnd, SYSX_LIST, LB_GETCOUNT, 0, 0));
    static const int s_aNeedBank[] = { SYSX_SEND, SYSX_NAME, SYSX_AUTO, SYSX_PORT, SYSX_DELETE, SYSX_SAVEBANK };
    static const int s_aAlways[] = { SYSX_SENDALL, SYSX_EDITBYTES, SYSX_LOADBANK };
    // Row 0 has no bank and row 3 has one, so the first group of buttons must be off and then on,
    // while the second group stays on for both.
    for (int r : { 0, 3 }) {
        Select(r);
        for (int id : s_aNeedBank) EXPECT_EQ(r == 3, Enabled(id)) << "row " << r << " button " << id;
        for (int id : s_aAlways) EXPECT_TRUE(Enabled(id)) << "row " << r << " button " << id;
        EXPECT_FALSE(Enabled(SYSX_RECEIVE));        // no MIDI input is open
    }
    // a Receive that comes all the same does nothing but beep
    Press(SYSX_RECEIVE);
    EXPECT_EQ(0u, g_nChanges);
}

TEST_F(Sysx, ByteEditorRefusesBadTextAndKeepsTheBank)
{
    const Bytes abOld = { 0xF0, 0x01, 0xF7 };
    MakeBank(5, abOld);
    ASSERT_TRUE(Open());
    Select(5);
    // Each text breaks one rule: a digit that isn't hexadecimal, no F0 at the start, no F7 at the
    // end, and a value above FF. The editor refuses 1F0, whereas a dump-request macro keeps its
    // low byte.
    static const struct { const char* pszText; UINT idMessage; } s_aCases[] = {
        { "F0 4G F7", IDS_SYSX_NOTANUMBER },
        { "43 10 F7", IDS_SYSX_NOF0 },
        { "F0 43 10", IDS_SYSX_NOF7 },
        { "F0 1F0 F7", IDS_SYSX_NOTANUMBER },
    };
    for (auto& c : s_aCases) {
        char szWant[128];
        LoadString(GetModuleHandle(NULL), c.idMessage, szWant, sizeof szWant);
        // the text, OK; the error box answered; then the editor cancelled
        CModalDriver driver({ SetAndPress(IDC_SYSX_TEXT, c.pszText, IDOK), [](HWND hwnd, const SeenDialog&) {
            // The order matters: OK ends the error box, and only then does the editor's own loop
            // take the Cancel posted to it as the box's owner.
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
            PostMessage(GetWindow(hwnd, GW_OWNER), WM_COMMAND, IDCANCEL, 0);
        } });
        Press(SYSX_EDITBYTES);
        // The editor and then the error box. Had the bad text been accepted, only the editor would
        // have been seen.
        ASSERT_EQ(2u, driver.seen.size()) << c.pszText;
        EXPECT_FALSE(driver.bWatchdogFired) << c.pszText;
        EXPECT_NE(std::string::npos, StaticText(driver.seen[1]).find(szWant)) << c.pszText;
        EXPECT_EQ(Hex(abOld), Hex(BankBytes(5))) << c.pszText;
        EXPECT_EQ(0u, g_nChanges) << c.pszText;
    }
    // the editor shows the bank's bytes; good text replaces them
    {
        std::string sShown;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog& d) {
            // Read from the driver's record of the dialog before the new text replaces what the
            // editor showed.
            sShown = d.Find(IDC_SYSX_TEXT) ? d.Find(IDC_SYSX_TEXT)->sText : "";
            // Lower case and a line break between bytes are both accepted; the bank ends up as the
            // five bytes F0 43 10 7F F7.
            SetAndPress(IDC_SYSX_TEXT, "f0 43 10\r\n7f F7", IDOK)(hDlg, d);
        } });
        Press(SYSX_EDITBYTES);
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_NE(std::string::npos, sShown.find("F0 01 F7")) << sShown;
    }
    EXPECT_EQ("F0 43 10 7F F7", Hex(BankBytes(5)));
    EXPECT_GT(g_nChanges, 0u);
    // an emptied bank is gone
    {
        CModalDriver driver({ SetAndPress(IDC_SYSX_TEXT, "", IDOK) });
        Press(SYSX_EDITBYTES);
    }
    // Looks the bank up instead of reading its bytes, since BankBytes would also be empty for a
    // bank that was still there without data.
    EXPECT_FALSE(Bank(5));
}

TEST_F(Sysx, SyxFilesRoundTripAndBadFilesLoseNothing)
{
    // Two complete messages of six bytes each, so saving and loading must not stop at the first
    // F7.
    const Bytes ab = { 0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    CSYSXBANK* p = MakeBank(1, ab);
    p->SETNAME("Piano");
    ASSERT_TRUE(Open());
    // save: the file holds the bank's bytes and nothing else
    std::string path = m_dir + "\\BANK ONE.SYX";
    s_sFileAnswer = path;
    Select(1);
    {
        // No box is expected. The Cancel is there so that an unexpected one is answered and shows
        // up in the driver's list.
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        Press(SYSX_SAVEBANK);
        EXPECT_TRUE(driver.seen.empty());
    }
    EXPECT_EQ(Hex(ab), Hex(ReadFileBytes(path)));
    // load into an empty bank: the same bytes, named by the file's path
    Select(2);
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        Press(SYSX_LOADBANK);
        EXPECT_TRUE(driver.seen.empty());
    }
    EXPECT_EQ(Hex(ab), Hex(BankBytes(2)));
    ASSERT_TRUE(Bank(2));
    // The name is the full path, cut to SEQ_MAXSYSXBANKNAME characters when it is longer.
    EXPECT_STREQ(std::string(path, 0, SEQ_MAXSYSXBANKNAME).c_str(), Bank(2)->GETNAME());
    // Starts the count afresh, so that the check after the loop covers the failed loads alone.
    g_nChanges = 0;

    // damaged and oversized files: a message, no new bank, an old one untouched
    std::string damaged = m_dir + "\\damaged.syx", large = m_dir + "\\large.syx";
    WriteFileBytes(damaged, { 0xF0, 0x41, 0x10 });
    // Longer than the limit but correctly framed, with data bytes below 80 in between, so size is
    // the only reason to refuse it.
    Bytes abLarge(SEQ_MAXSYSXLENGTH + 2, 0x10);
    abLarge.front() = 0xF0;
    abLarge.back() = 0xF7;
    WriteFileBytes(large, abLarge);
    char szFraming[128];
    LoadString(GetModuleHandle(NULL), IDS_SYSX_FRAMING, szFraming, sizeof szFraming);
    // Bank 7 doesn't exist and bank 1 holds data, so each failure is tried both where a bank would
    // have to be created and where bytes would be appended. missing.syx is never written.
    static const struct { int nBank; const char* pszFile; const char* pszMessage; } s_aCases[] = {
        { 7, "damaged.syx", "Missing F0 or F7" },
        { 7, "large.syx", "too large" },
        { 7, "missing.syx", "Cannot open file" },
        { 1, "damaged.syx", "Missing F0 or F7" },        // appended to: kept as it was
        { 1, "large.syx", "too large" },
    };
    for (auto& c : s_aCases) {
        s_sFileAnswer = m_dir + "\\" + c.pszFile;
        Select(c.nBank);
        Bytes abBefore = BankBytes(c.nBank);
        // For bank 1, Yes answers the append question and OK the error message. For bank 7 there
        // is no question, so the first action already meets the message.
        CModalDriver driver({ CModalDriver::Press(IDYES), CModalDriver::Press(IDOK) });
        Press(SYSX_LOADBANK);
        size_t nBoxes = c.nBank == 1 ? 2u : 1u;     // the append question first
        ASSERT_EQ(nBoxes, driver.seen.size()) << c.pszFile;
        EXPECT_NE(std::string::npos, StaticText(driver.seen.back()).find(c.pszMessage))
            << c.pszFile << ": " << StaticText(driver.seen.back());
        EXPECT_EQ(c.nBank == 1, Bank(c.nBank) != nullptr) << c.pszFile;
        EXPECT_EQ(Hex(abBefore), Hex(BankBytes(c.nBank))) << c.pszFile;
    }
    EXPECT_EQ(0u, g_nChanges);
    // a cancelled file dialog leaves no bank behind
    s_sFileAnswer.clear();
    Select(9);
    Press(SYSX_LOADBANK);
    EXPECT_FALSE(Bank(9));
}

TEST_F(Sysx, SendGoesOutThroughTheCapturePort)
{
    // Bank 0 holds two messages and has auto-send off; banks 4 and 9 hold one each with it on. A
    // bank's messages are captured separately, so sending bank 0 gives two entries.
    MakeBank(0, { 0xF0, 0x43, 0x10, 0xF7, 0xF0, 0x43, 0x11, 0xF7 });
    MakeBank(4, { 0xF0, 0x7E, 0x01, 0xF7 }, TRUE);
    MakeBank(9, { 0xF0, 0x41, 0x02, 0xF7 }, TRUE);
    ASSERT_TRUE(Open());
    Select(0);
    Press(SYSX_SEND);
    auto v = CapturedSysx();
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("F0 43 10 F7", Hex(v[0]));
    EXPECT_EQ("F0 43 11 F7", Hex(v[1]));

    SEQCLEARCAPTURE();
    Press(SYSX_SENDALL);
    v = CapturedSysx();
    // Send All ignores the auto-send switch and goes by bank number: two messages from bank 0,
    // then one each from 4 and 9.
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ("F0 7E 01 F7", Hex(v[2]));
    EXPECT_EQ("F0 41 02 F7", Hex(v[3]));

    // auto-send: only the banks switched on; the Play List's call never asks
    static const struct { BOOL bAsk, bAskSetting; int nAnswer; size_t nBoxes, nSent; } s_aCases[] = {
        { FALSE, TRUE, IDCANCEL, 0, 2 },
        { TRUE, FALSE, IDCANCEL, 0, 2 },
        { TRUE, TRUE, IDCANCEL, 1, 0 },
        { TRUE, TRUE, IDOK, 1, 2 },
    };
    BOOL bAskBefore = g_bAskSysxAutoSend;
    // The question appears only when both the caller and the setting ask for it, and Cancel then
    // sends nothing. The rows without a question carry Cancel too, so a box that came up wrongly
    // would also change the number sent.
    for (auto& c : s_aCases) {
        SEQCLEARCAPTURE();
        g_bAskSysxAutoSend = c.bAskSetting;
        // the send's progress dialog is left to run
        size_t nBoxes = 0;
        int nAnswer = c.nAnswer;
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog& d) {
            if (d.sCaption == "Sysx Send") return;
            nBoxes++;
            PostMessage(hwnd, WM_COMMAND, nAnswer, 0);
        } });
        SendAutoSysxBanks(c.bAsk);
        EXPECT_EQ(c.nBoxes, nBoxes) << c.bAsk << c.bAskSetting;
        v = CapturedSysx();
        ASSERT_EQ(c.nSent, v.size()) << c.bAsk << c.bAskSetting;
        if (c.nSent) {
            EXPECT_EQ("F0 7E 01 F7", Hex(v[0]));
            EXPECT_EQ("F0 41 02 F7", Hex(v[1]));
        }
    }
    g_bAskSysxAutoSend = bAskBefore;
    // switched off in the view: no longer sent
    Select(4);
    // The button toggles the switch of the selected bank, which MakeBank had turned on; only bank
    // 9 is left to send.
    Press(SYSX_AUTO);
    EXPECT_FALSE(Bank(4)->m_wAutoSend);
    SEQCLEARCAPTURE();
    SendAutoSysxBanks(FALSE);
    v = CapturedSysx();
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("F0 41 02 F7", Hex(v[0]));
}

TEST(SysxProgress, CountAndTotalAreHalvedTogether)
{
    // Both values are halved until the total fits in 16 bits, which keeps their ratio. 70000 needs
    // one halving, giving 17500 of 35000; 131072 needs two, since 65536 is still one too many,
    // giving 16384 of 32768. A total of 65535 stays as it is.
    static const struct { DWORD cbCount, cbTotal, cbCountShown, cbTotalShown; } s_aCases[] = {
        { 100, 65535, 100, 65535 },
        { 35000, 70000, 17500, 35000 },
        { 65536, 131072, 16384, 32768 },
        { 0, 65536, 0, 32768 },
    };
    for (auto& c : s_aCases) {
        DWORD cbCount = c.cbCount, cbTotal = c.cbTotal;
        CSysxSendProgress::Scale(&cbCount, &cbTotal);
        EXPECT_EQ(c.cbCountShown, cbCount) << c.cbTotal;
        EXPECT_EQ(c.cbTotalShown, cbTotal) << c.cbTotal;
    }
}

// each question of a macro answered with a number in turn; a message box answered OK
CModalDriver::Action AnswerPrompt(std::vector<std::string>* pAnswers)
{
    // Holds a pointer, so that each answer used is removed from the caller's vector and the next
    // question gets the next one. The vector must outlive the driver.
    return [pAnswers](HWND hwnd, const SeenDialog& d) {
        // Control 257 is the question's edit field; a dialog without it is taken for a message
        // box.
        if (d.Find(257) && !pAnswers->empty()) {
            SetAndPress(257, pAnswers->front(), IDOK)(hwnd, d);
            pAnswers->erase(pAnswers->begin());
        } else {
            // A question with no answers left is cancelled, which is how a row with an empty
            // answer list tests cancelling.
            PostMessage(hwnd, WM_COMMAND, d.Find(257) ? IDCANCEL : IDOK, 0);
        }
    };
}

TEST(SysxMacros, DumpRequestsBecomeBytes)
{
    CTestFrame frame;
    // FC holds back the next byte until FD asks for a channel, counted from 1: 20 with channel 1
    // stays 20, with 16 becomes 2F, with 4 becomes 23. FE asks for a whole byte, so 127 gives 7F.
    // N and S set the number and size of the buffers, and a semicolon ends the macro. A null
    // pszBytes means that the parser must return null.
    static const struct {
        const char* pszMacro; std::vector<std::string> answers;
        const char* pszBytes; int nBuffers; DWORD cbBuffer; const char* pszMessage;
    } s_aCases[] = {
        { "F0 43 FC 20 FD 04 F7", { "1" }, "F0 43 20 04 F7", 128, 512, nullptr },
        { "F0 43 FC 20 FD 04 F7", { "16" }, "F0 43 2F 04 F7", 128, 512, nullptr },
        { "FC 20 FD", { "4" }, "23", 128, 512, nullptr },
        { "F0 43 FE F7", { "127" }, "F0 43 7F F7", 128, 512, nullptr },
        { "F0 41 10 F7 ; the comment F8", {}, "F0 41 10 F7", 128, 512, nullptr },
        { "N64 S1024 F0 7E 00 F7", {}, "F0 7E 00 F7", 64, 1024, nullptr },
        { "1F0 F7", {}, "F0 F7", 128, 512, nullptr },
        { "F0 FC 10", {}, "F0", 128, 512, nullptr },                   // a held value is dropped
        { "F0 7E G1 F7", {}, nullptr, 0, 0, "Please use a number." },
        { "N F0 F7", {}, nullptr, 0, 0, "Please use a number." },
        { "N0 F0 F7", {}, nullptr, 0, 0, "Please use a number." },
        { "N4096 S4096 F0 F7", {}, nullptr, 0, 0, "more receive space" },
        { "S99999999999 F0 F7", {}, nullptr, 0, 0, "more receive space" },
        { "F0 43 FD F7", {}, nullptr, 0, 0, nullptr },                // the question cancelled
    };
    for (auto& c : s_aCases) {
        std::vector<std::string> answers = c.answers;
        CModalDriver driver({ AnswerPrompt(&answers) });
        // The parser takes a writable string, so each macro is copied out of the constant table.
        char sz[512];
        lstrcpyn(sz, c.pszMacro, sizeof sz);
        // A value that no row expects, so a length the parser failed to set would be noticed.
        DWORD cb = 99;
        // The defaults 128 and 512 must survive a macro without N or S.
        int nBuffers = 128;
        DWORD cbBuffer = 512;
        BYTE* p = ParseDumpRequest(sz, &cb, &nBuffers, &cbBuffer);
        if (c.pszBytes) {
            ASSERT_TRUE(p) << c.pszMacro;
            EXPECT_EQ(c.pszBytes, Hex(Bytes(p, p + cb))) << c.pszMacro;
            EXPECT_EQ(c.nBuffers, nBuffers) << c.pszMacro;
            EXPECT_EQ(c.cbBuffer, cbBuffer) << c.pszMacro;
            // One dialog for each answer, so a successful macro shows no message box besides its
            // questions.
            EXPECT_EQ(c.answers.size(), driver.seen.size()) << c.pszMacro;
        } else {
            EXPECT_FALSE(p) << c.pszMacro;
            if (c.pszMessage) {
                ASSERT_EQ(1u, driver.seen.size()) << c.pszMacro;
                EXPECT_NE(std::string::npos, StaticText(driver.seen[0]).find(c.pszMessage))
                    << c.pszMacro << ": " << StaticText(driver.seen[0]);
            }
        }
        // Also called with null, after the rows that fail.
        FreeDumpRequest(p);
    }
}

TEST_F(Sysx, ReceiveSendsTheRequestAndKeepsTheDump)
{
    static const SEQFAKEMIDIDEVICE s_aDevices[] = { { "Synth Out", FALSE, TRUE }, { "Synth In", TRUE, TRUE } };
    SEQSETFAKEMIDIDEVICES(s_aDevices, 2);
    CMIDIINDEV* pIn = SEQGETTHEMIDIINDEVICES()->GETAT(0);
    // The input is opened before the view, because Receive is enabled only while one is open.
    ASSERT_TRUE(pIn && pIn->OPEN());
    WritePrivateProfileString("Dump Request Macros", "Voice Dump", "F0 43 FC 20 FD 09 F7 ; bulk", GetIniFile());
    ASSERT_TRUE(Open());
    Select(12);
    EXPECT_TRUE(Enabled(SYSX_RECEIVE));
    // Differs from the request in content and length, so the bank can't pass by holding the
    // request's own bytes.
    const Bytes abDump = { 0xF0, 0x43, 0x00, 0x09, 0x01, 0x7F, 0xF7 };
    std::vector<std::string> seenRows;
    CModalDriver driver({
        // the request list: pick the macro
        [&](HWND hDlg, const SeenDialog&) {
            HWND hwndList = GetDlgItem(hDlg, IDC_SYSX_REQUEST);
            for (int i = 0; i < (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0); i++) {
                char sz[128] = "";
                SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)sz);
                seenRows.push_back(sz);
            }
            // Chosen by its text, not by a fixed row, as the list also has an entry for a dump
            // started on the instrument.
            SendMessage(hwndList, LB_SETCURSEL, SendMessage(hwndList, LB_FINDSTRINGEXACT, -1, (LPARAM)"Voice Dump"), 0);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        },
        // the channel: 3
        SetAndPress(257, "3", IDOK),
        // the receive's status: the dump arrives, then Done
        [&](HWND hDlg, const SeenDialog&) {
            // Injected while the status dialog is up and before Done is posted, so the bytes are
            // there when the dialog handles the button.
            SEQINJECTMIDIINLONGFROM(pIn, abDump.data(), (DWORD)abDump.size());
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        },
    });
    // Returns only after the list, the channel question and the status dialog have all closed.
    Press(SYSX_RECEIVE);
    ASSERT_EQ(3u, driver.seen.size());
    EXPECT_FALSE(driver.bWatchdogFired);
    ASSERT_EQ(2u, seenRows.size());
    EXPECT_EQ("<You start dump on instrument>", seenRows[0]);
    auto v = CapturedSysx();
    ASSERT_EQ(1u, v.size());
    // Channel 3 counts as 2, so the held 20 goes out as 22; the text after the semicolon is not
    // sent.
    EXPECT_EQ("F0 43 22 09 F7", Hex(v[0]));
    EXPECT_EQ(Hex(abDump), Hex(BankBytes(12)));
    ASSERT_TRUE(Bank(12));
    // The new bank takes its name from the macro that was picked.
    EXPECT_STREQ("Voice Dump", Bank(12)->GETNAME());
    EXPECT_GT(g_nChanges, 0u);

    // a cancelled channel question cancels the receive and leaves no bank
    Select(13);
    SEQCLEARCAPTURE();
    {
        CModalDriver cancel({ [](HWND hDlg, const SeenDialog&) {
            HWND hwndList = GetDlgItem(hDlg, IDC_SYSX_REQUEST);
            SendMessage(hwndList, LB_SETCURSEL, SendMessage(hwndList, LB_FINDSTRINGEXACT, -1, (LPARAM)"Voice Dump"), 0);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        }, CModalDriver::Press(IDCANCEL) });
        Press(SYSX_RECEIVE);
        // The list and the question only: the status dialog never opens, and so no request is sent
        // either.
        EXPECT_EQ(2u, cancel.seen.size());
    }
    EXPECT_FALSE(Bank(13));
    EXPECT_TRUE(CapturedSysx().empty());
    // A null key name deletes the whole section, so the macro doesn't stay in the ini file for
    // later tests.
    WritePrivateProfileString("Dump Request Macros", NULL, NULL, GetIniFile());
    // Closed before the list of fake devices it comes from is taken away.
    pIn->CLOSE();
    SEQSETFAKEMIDIDEVICES(NULL, 0);
}

} // namespace

namespace {

// a song file with auto-send banks: opening it asks, then sends only those banks
TEST_F(Sysx, OpeningASongSendsItsAutoBanksAfterTheQuestion)
{
    // Built apart from g_pSeq, so that its banks can reach the open song only through the file.
    CSEQ* pSong = CSEQ::CREATE();
    ASSERT_TRUE(pSong);
    pSong->m_nFileFormat = SEQFMT_WORK;
    CSYSXBANK* pAuto = CSYSXBANK::CREATE(pSong, 2);
    CSYSXBANK* pOff = CSYSXBANK::CREATE(pSong, 3);
    ASSERT_TRUE(pAuto && pOff);
    // Different bytes in the two banks, so the capture shows which of them was sent.
    const BYTE abAuto[] = { 0xF0, 0x43, 0x12, 0xF7 }, abOff[] = { 0xF0, 0x41, 0x13, 0xF7 };
    pAuto->APPENDDATA(abAuto, sizeof abAuto);
    pAuto->m_wAutoSend = 1;
    pOff->APPENDDATA(abOff, sizeof abOff);
    std::string path = m_dir + "\\banks.wrk";
    {
        // The inner block ends the file object's life before OpenSong reads the same path.
        CBUFDISKFILE file(8192);
        ASSERT_TRUE(file.OPEN(path.c_str(), CFILE::modeCreate | CFILE::modeWrite));
        ASSERT_EQ(SEQRES_SUCCESS, pSong->SAVE(&file));
        ASSERT_TRUE(file.CLOSE());
    }
    CSEQ::DESTROY(pSong);
    BOOL bAskBefore = g_bAskSysxAutoSend;
    g_bAskSysxAutoSend = TRUE;
    std::vector<std::string> texts;
    // Must exist before OpenSong, which asks its question while it runs. The progress dialog is
    // neither recorded nor answered, so texts holds just the question.
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog& d) {
        if (d.sCaption == "Sysx Send") return;
        texts.push_back(d.AllText());
        PostMessage(hwnd, WM_COMMAND, IDOK, 0);
    } });
    ASSERT_TRUE(OpenSong(path.c_str()));
    g_bAskSysxAutoSend = bAskBefore;
    ASSERT_EQ(1u, texts.size());
    EXPECT_NE(std::string::npos, texts[0].find("auto send banks")) << texts[0];
    auto v = CapturedSysx();
    // One message: bank 3 was loaded too, but its auto-send was never turned on.
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("F0 43 12 F7", Hex(v[0]));
}

} // namespace
