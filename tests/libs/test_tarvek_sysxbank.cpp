// System-exclusive banks: text form, files, sending, receiving, playback of bank
// references and the work file's bank chunk.
#include <gtest/gtest.h>
#include "tarvek.h"
#include "tarvek_testutil.h"
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Tests the banks of system-exclusive data that a song owns, from their text and file forms to
// sending, receiving, playback and saving. Most tests start from a song with one bank, number 4,
// holding F0 01 F7, so that a refused operation can be shown to leave those bytes alone. Output
// goes to the capture list and is read back as port and bytes; input is injected from inside the
// progress callbacks or from a second thread. The work file tests save a song to bytes, patch the
// bytes, load them again and compare text dumps of both songs.
typedef std::vector<BYTE> Bytes;

// A bank whose m_pData is null reads as an empty vector, so tests can compare an empty bank like a
// filled one.
Bytes BankBytes(const CSYSXBANK* b) { return b->m_pData ? Bytes(b->m_pData, b->m_pData + b->m_cbData) : Bytes(); }

// GETTEXTLENGTH counts the closing zero, so the string returned ends in a '\0' of its own that the
// expected text has to include.
std::string BankText(const CSYSXBANK* b, int nPerLine)
{
    std::string s(b->GETTEXTLENGTH(nPerLine), '?');
    b->CONVERTDATATOTEXT(&s[0], nPerLine);
    return s;
}

// every bank of the song, with all a file keeps of it
std::string DumpBanks(const CSEQ* s)
{
    // Number, name, port, auto flag and bytes go into one line a bank, such as "0 'Init' port 1
    // auto 1: F0 41 10 42 12 F7". Two songs whose dumps are equal therefore hold the same banks in
    // the same order.
    std::string out;
    int n;
    CSYSXBANK* b;
    // GETAT fills in the number and the bank and answers FALSE past the last one, which ends the
    // loop.
    for (int i = 0; s->m_sysxBanks.GETAT(i, &n, &b); i++) {
        // A name keeps at most 39 characters, so the longest head is 68 characters: 3 for the
        // number, 39 for the name, 5 each for port and flag, and 16 of fixed text. A longer name
        // limit needs a larger buffer here.
        char sz[96];
        snprintf(sz, sizeof sz, "%d '%s' port %d auto %d:", n, b->GETNAME(), b->m_wPort, b->m_wAutoSend);
        out += sz;
        for (BYTE x : BankBytes(b)) { snprintf(sz, sizeof sz, " %02X", x); out += sz; }
        out += "\n";
    }
    return out;
}

// The fixture owns the song; the tests add and remove banks in it freely. TearDown destroys the
// song without touching m_pBank, so a test may leave that pointer stale.
class SysxBankTest : public ::testing::Test {
protected:
    CSEQ* m_pSeq = nullptr;
    // One test destroys and recreates this bank for each case, so use the member and keep no copy
    // of the pointer.
    CSYSXBANK* m_pBank = nullptr;
    // A small complete message: what is refused must leave just these three bytes, and what is
    // appended must come after them.
    static inline const Bytes s_abStart = {0xF0, 0x01, 0xF7};
    void SetUp() override
    {
        m_pSeq = CSEQ::CREATE();
        // Number 4 is taken from here on, so tests that need further banks pick other numbers.
        m_pBank = CSYSXBANK::CREATE(m_pSeq, 4);
        ASSERT_TRUE(m_pBank);
        ASSERT_TRUE(m_pBank->APPENDDATA(s_abStart.data(), (DWORD)s_abStart.size()));
        SEQSETCAPTURE(TRUE);
    }
    void TearDown() override
    {
        SEQSETCAPTURE(FALSE);
        CSEQ::DESTROY(m_pSeq);
    }
    // the captured system-exclusive messages: (port, bytes)
    static std::vector<std::pair<int, Bytes>> CapturedSysx()
    {
        // Entries come back in the order they were captured, one for each long message, with short
        // messages passed over.
        std::vector<std::pair<int, Bytes>> v;
        for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
            SEQCAPTURED c;
            SEQGETCAPTURED(i, &c);
            // A long message is captured with a dwMsg of exactly 0xF0 and its bytes kept apart, so
            // the whole value is compared and not just the status nibble.
            if (c.dwMsg != 0xF0) continue;
            // The first call, with no buffer, gives the length; the second one fills the vector
            // sized by it.
            Bytes ab(SEQGETCAPTUREDSYSX(i, nullptr, 0));
            SEQGETCAPTUREDSYSX(i, ab.data(), (DWORD)ab.size());
            v.emplace_back(c.nPort, ab);
        }
        return v;
    }
};

// Bank numbers run from 0 to 255, and CREATE answers null for 256, for -1 and for a number in use.
// Callers have to destroy a bank before they can make another with its number.
TEST_F(SysxBankTest, CreateLookupDestroyAndNames)
{
    EXPECT_EQ(CSYSXBANK::CREATE(m_pSeq, 4), nullptr);          // taken: no second bank 4
    EXPECT_EQ(CSYSXBANK::CREATE(m_pSeq, 256), nullptr);
    EXPECT_EQ(CSYSXBANK::CREATE(m_pSeq, -1), nullptr);
    CSYSXBANK* b = CSYSXBANK::CREATE(m_pSeq, 255);
    ASSERT_TRUE(b);
    CSYSXBANK* p = nullptr;
    EXPECT_TRUE(m_pSeq->m_sysxBanks.LOOKUP(255, &p));
    EXPECT_EQ(p, b);
    int n = -1;
    // Index 1 is the second bank in the song's list, here 255 after the fixture's 4.
    EXPECT_TRUE(m_pSeq->m_sysxBanks.GETAT(1, &n, &p));
    EXPECT_EQ(n, 255);
    // SETNAME succeeds with a name that is too long: of these 43 characters the first 39 are kept.
    EXPECT_TRUE(b->SETNAME("0123456789012345678901234567890123456789ABC"));
    EXPECT_STREQ(b->GETNAME(), "012345678901234567890123456789012345678");     // 39 characters
    // DESTROY also takes the bank out of the song's list, so the lookup that follows fails and
    // just bank 4 is counted.
    CSYSXBANK::DESTROY(b);
    EXPECT_FALSE(m_pSeq->m_sysxBanks.LOOKUP(255, &p));
    EXPECT_EQ(m_pSeq->m_sysxBanks.GETCOUNT(), 1);
    m_pSeq->REMOVEALLSYSXBANKS();
    EXPECT_TRUE(m_pSeq->m_sysxBanks.ISEMPTY());
}

// Hex digits may be of either case, one digit makes a byte ("0" is 00), and spaces, tabs and line
// breaks separate. The offset points at the character at fault: in "F0 4G F7" that is 4, the G,
// and in "F0 1F0 F7" it is 5, the third digit. A text that ends without F7 reports its own length,
// 8 for "F0 43 10".
TEST_F(SysxBankTest, TextIsParsedOrRefusedWithTheOffsetAtFault)
{
    // nOffset is compared for refused texts alone and abWant for accepted ones, so the other field
    // of a row is just filler.
    static const struct { const char* psz; int nRes, nOffset; Bytes abWant; } s_a[] = {
        {"F0 43 10 F7", SYSXTEXT_OK, 0, {0xF0, 0x43, 0x10, 0xF7}},
        {"  f0 7e\r\n0 f7\tF0 01 F7 ", SYSXTEXT_OK, 0, {0xF0, 0x7E, 0x00, 0xF7, 0xF0, 0x01, 0xF7}},
        {"", SYSXTEXT_OK, 0, {}},
        {"43 10 F7", SYSXTEXT_NOF0, 0, {}},
        {"F0 01 F7 02 F0 F7", SYSXTEXT_NOF0, 9, {}},             // a byte between two messages
        {"F0 43 10", SYSXTEXT_NOF7, 8, {}},
        {"F0 43 F0 F7", SYSXTEXT_NOF7, 6, {}},                   // a new message inside one
        {"F0 4G F7", SYSXTEXT_NOTANUMBER, 4, {}},
        {"F0 1F0 F7", SYSXTEXT_NOTANUMBER, 5, {}},               // three digits are no byte
        {"F0,43 F7", SYSXTEXT_NOTANUMBER, 2, {}},
    };
    for (const auto& c : s_a) {
        // The old bank has to go first, since CREATE would answer null while number 4 is in use.
        // Each case then starts from the same three bytes, whatever the case before it stored.
        CSYSXBANK::DESTROY(m_pBank);
        m_pBank = CSYSXBANK::CREATE(m_pSeq, 4);
        m_pBank->APPENDDATA(s_abStart.data(), (DWORD)s_abStart.size());
        int nOffset = -1;
        EXPECT_EQ(m_pBank->SETDATAFROMTEXT(c.psz, &nOffset), c.nRes) << c.psz;
        if (c.nRes == SYSXTEXT_OK) {
            EXPECT_EQ(BankBytes(m_pBank), c.abWant) << c.psz;
        } else {
            EXPECT_EQ(nOffset, c.nOffset) << c.psz;
            EXPECT_EQ(BankBytes(m_pBank), s_abStart) << c.psz;   // a bad text changes nothing
        }
    }
}

// F0, then SEQ_MAXSYSXLENGTH - 1 zero bytes, then F7 make one byte more than the limit. The text
// itself is well formed, so its length is the one reason to refuse it.
TEST_F(SysxBankTest, TextPastTheLimitIsRefused)
{
    std::string s = "F0";
    for (DWORD i = 0; i < SEQ_MAXSYSXLENGTH - 1; i++) s += " 00";
    s += " F7";
    EXPECT_EQ(m_pBank->SETDATAFROMTEXT(s.c_str(), nullptr), SYSXTEXT_NOMEMORY);
    EXPECT_EQ(BankBytes(m_pBank), s_abStart);
}

// GETTEXTLENGTH must announce exactly what CONVERTDATATOTEXT writes, closing zero included,
// because callers allocate by it. The sizes lie on both sides of one and two full lines of 18
// bytes, where a line break too many or too few would show.
TEST_F(SysxBankTest, TextLengthMatchesTheTextAroundLineBreaks)
{
    // Bytes on one line are parted by a space and lines by CR LF, with nothing after the last
    // byte.
    EXPECT_EQ(BankText(m_pBank, 2), std::string("F0 01\r\nF7") + '\0');
    for (DWORD cb : {2u, 3u, 17u, 18u, 19u, 35u, 36u, 37u}) {
        Bytes ab(cb);
        // Masking with 0x7F keeps the filler below 0x80, so no F0 or F7 turns up inside the
        // message and the text can be parsed back as one message.
        for (DWORD i = 0; i < cb; i++) ab[i] = (BYTE)(i * 7 & 0x7F);
        ab.front() = 0xF0;
        ab.back() = 0xF7;
        m_pBank->REMOVEALL();
        ASSERT_TRUE(m_pBank->APPENDDATA(ab.data(), cb));
        // With 0 bytes to a line the text has no breaks at all; with 1 there is a break after each
        // byte but the last.
        for (int nPerLine : {18, 1, 0}) {
            DWORD n = m_pBank->GETTEXTLENGTH(nPerLine);
            // The extra '#' lies just behind the announced length and would be overwritten if the
            // conversion wrote one character too many.
            std::string s(n + 1, '#');                           // a guard after the text
            m_pBank->CONVERTDATATOTEXT(&s[0], nPerLine);
            EXPECT_EQ(strlen(s.c_str()) + 1, n) << cb << " " << nPerLine;
            EXPECT_EQ(s[n], '#') << cb << " " << nPerLine;
            size_t nBreaks = 0;
            for (size_t k = 0; k + 1 < s.size(); k++) if (s[k] == '\r' && s[k + 1] == '\n') nBreaks++;
            // The last line gets no break, hence cb - 1: at 18 to a line, 18 bytes give 0 breaks,
            // 19 give 1 and 37 give 2.
            EXPECT_EQ(nBreaks, nPerLine > 0 ? (cb - 1) / nPerLine : 0) << cb << " " << nPerLine;
            // The text is read back through a second bank, which is destroyed in each round so
            // that number 9 is free again for the next.
            CSYSXBANK* b = CSYSXBANK::CREATE(m_pSeq, 9);
            EXPECT_EQ(b->SETDATAFROMTEXT(s.c_str(), nullptr), SYSXTEXT_OK);
            EXPECT_EQ(BankBytes(b), ab) << cb << " " << nPerLine;
            CSYSXBANK::DESTROY(b);
        }
    }
    m_pBank->REMOVEALL();
    // An empty bank still needs room for the closing zero, so its length is 1 and not 0.
    EXPECT_EQ(m_pBank->GETTEXTLENGTH(18), 1u);
    EXPECT_EQ(BankText(m_pBank, 18), std::string(1, '\0'));
}

// Appending takes the whole file or none of it. In the last case the file has just two bytes, but
// the size asked for, added to the three bytes already there, passes the limit: the answer is
// NOMEMORY, not READERROR.
TEST_F(SysxBankTest, FileDataIsFramedOrRefused)
{
    static const struct { const char* pszCase; Bytes abFile; DWORD cb; int nRes; } s_a[] = {
        {"two messages", {0xF0, 0x41, 0xF7, 0xF0, 0x42, 0x00, 0xF7}, 7, SYSXFILE_OK},
        {"no F0", {0x41, 0xF7}, 2, SYSXFILE_FRAMING},
        {"no F7", {0xF0, 0x41}, 2, SYSXFILE_FRAMING},
        {"a byte between messages", {0xF0, 0xF7, 0x00, 0xF0, 0xF7}, 5, SYSXFILE_FRAMING},
        {"empty", {}, 0, SYSXFILE_FRAMING},
        {"shorter than said", {0xF0, 0x41, 0xF7}, 8, SYSXFILE_READERROR},
        {"past the limit", {0xF0, 0xF7}, SEQ_MAXSYSXLENGTH, SYSXFILE_NOMEMORY},
    };
    for (const auto& c : s_a) {
        m_pBank->REMOVEALL();
        m_pBank->APPENDDATA(s_abStart.data(), (DWORD)s_abStart.size());
        CVecFile f(c.abFile);
        EXPECT_EQ(m_pBank->APPENDDATAFROMFILE(&f, c.cb), c.nRes) << c.pszCase;
        Bytes want = s_abStart;
        // Good data follows the three starting bytes; after a refusal those three are all there
        // is.
        if (c.nRes == SYSXFILE_OK) want.insert(want.end(), c.abFile.begin(), c.abFile.end());
        EXPECT_EQ(BankBytes(m_pBank), want) << c.pszCase;
    }
}

// Keeps the byte counts that SEND reports. The answer 1 lets the sending go on and 0 cancels it.
struct SendProgress : public ISYSXSEND {
    std::vector<DWORD> calls;
    size_t nStopAt = 1000;                  // answers 0 at this call
    int OnProgress(DWORD cb) override
    {
        calls.push_back(cb);
        // The count is stored before the test, so nStopAt = 1 already cancels at the first report.
        return calls.size() >= nStopAt ? 0 : 1;
    }
};

// SEND splits the bank at its message ends and reports after each message with the bytes sent so
// far.
TEST_F(SysxBankTest, SendPutsEachMessageOutAndHonoursTheProgress)
{
    const Bytes ab = {0xF0, 0x43, 0x10, 0x01, 0xF7, 0xF0, 0x02, 0xF7, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x00, 0xF7};
    m_pBank->REMOVEALL();
    m_pBank->APPENDDATA(ab.data(), (DWORD)ab.size());
    SendProgress all;
    EXPECT_EQ(m_pBank->SEND(&all), SYSXSEND_OK);
    // The messages are 5, 3 and 7 bytes long, so the running totals are 5, 8 and 15.
    EXPECT_EQ(all.calls, (std::vector<DWORD>{5, 8, 15}));
    auto v = CapturedSysx();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].second, Bytes(ab.begin(), ab.begin() + 5));
    EXPECT_EQ(v[1].second, Bytes(ab.begin() + 5, ab.begin() + 8));
    EXPECT_EQ(v[2].second, Bytes(ab.begin() + 8, ab.end()));
    for (const auto& x : v) EXPECT_EQ(x.first, 0);

    SEQCLEARCAPTURE();
    SendProgress stop;
    stop.nStopAt = 1;
    EXPECT_EQ(m_pBank->SEND(&stop), SYSXSEND_CANCELLED);
    // The report comes after the message has gone out, so a cancel at the first report leaves one
    // message sent.
    EXPECT_EQ(CapturedSysx().size(), 1u);

    SEQCLEARCAPTURE();
    m_pBank->m_wPort = 200;                 // past any port there can be
    EXPECT_EQ(m_pBank->SEND(nullptr), SYSXSEND_NOPORT);
    // The bank is emptied and its port made valid again, so that missing data alone is the cause
    // of the next refusal.
    m_pBank->REMOVEALL();
    m_pBank->m_wPort = 0;
    EXPECT_EQ(m_pBank->SEND(nullptr), SYSXSEND_NODATA);
    EXPECT_TRUE(CapturedSysx().empty());
}

// The banks are created in the order 9, 2, 5, 7 and must go out by number: 2, 7, 9. Each message
// carries its bank's number as its second byte, which tells the captured messages apart.
TEST_F(SysxBankTest, AutoSendGoesInNumberOrderAndStopsAtAMissingPort)
{
    static const struct { int n; BOOL bAuto; BYTE b; } s_a[] = { {9, TRUE, 9}, {2, TRUE, 2}, {5, FALSE, 5}, {7, TRUE, 7} };
    for (const auto& x : s_a) {
        CSYSXBANK* b = CSYSXBANK::CREATE(m_pSeq, x.n);
        BYTE ab[] = {0xF0, x.b, 0xF7};
        b->APPENDDATA(ab, 3);
        b->m_wAutoSend = (WORD)x.bAuto;
    }
    // The fixture's own bank 4 must stay out of this, or its message would come between 2 and 7.
    m_pBank->m_wAutoSend = 0;
    EXPECT_EQ(m_pSeq->SENDAUTOSYSXBANKS(nullptr), SYSXSEND_OK);
    auto v = CapturedSysx();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].second[1], 2);
    EXPECT_EQ(v[1].second[1], 7);
    EXPECT_EQ(v[2].second[1], 9);

    SEQCLEARCAPTURE();
    CSYSXBANK* p = nullptr;
    m_pSeq->m_sysxBanks.LOOKUP(7, &p);
    // Bank 7 now has no port to go to. Bank 2 has been sent by then, and bank 9 is not tried.
    p->m_wPort = 200;
    EXPECT_EQ(m_pSeq->SENDAUTOSYSXBANKS(nullptr), SYSXSEND_NOPORT);
    ASSERT_EQ(CapturedSysx().size(), 1u);                       // bank 2 only
    SEQCLEARCAPTURE();
    SendProgress stop;
    stop.nStopAt = 1;
    // With the port valid again, the cancel at the first report is what ends the sending after
    // bank 2.
    p->m_wPort = 0;
    EXPECT_EQ(m_pSeq->SENDAUTOSYSXBANKS(&stop), SYSXSEND_CANCELLED);
    EXPECT_EQ(CapturedSysx().size(), 1u);
}

// Feeds scripted input on its calls, then stops.
struct ReceiveProgress : public ISYSXRECEIVE {
    // The device the injected input claims to come from; null makes it input that the receive on
    // dev must ignore.
    CMIDIINDEV* pDev = nullptr;
    // The outer index is the call and the inner one the buffer. An empty buffer is injected as a
    // null pointer, the way a device reports a broken message.
    std::vector<std::vector<Bytes>> script;     // buffers to inject at each call
    BOOL bCancel = FALSE;
    std::vector<DWORD> received;
    // Keeps the last value reported, for comparison with the number of buffers times their size.
    DWORD cbSpace = 0;
    int OnProgress(BOOL* pbCancel, DWORD cbReceived, DWORD cbSpace_) override
    {
        received.push_back(cbReceived);
        cbSpace = cbSpace_;
        // The call just stored gives the index into the script, so one object serves one receive
        // and has to be made anew for the next case.
        size_t i = received.size() - 1;
        if (i < script.size()) {
            for (const Bytes& b : script[i]) SEQINJECTMIDIINLONGFROM(pDev, b.empty() ? nullptr : b.data(), (DWORD)b.size());
            return 1;
        }
        // One call without input follows the script, and the call after it ends the receive. An
        // empty script thus takes two calls.
        if (i == script.size()) return 1;       // one more look at what came
        *pbCancel = bCancel;
        return 0;
    }
};

// A receive is all or nothing: in the "unfinished" case the complete F0 41 F7 is dropped together
// with the message left open. Real-time bytes such as F8 are taken out of a message and do not
// break it.
TEST_F(SysxBankTest, ReceiveSendsTheRequestAndKeepsOnlyCompleteMessages)
{
    int nOpen = 0;
    // The third field points at nOpen here and is null in "closed" further down, for which RECEIVE
    // answers SYSXRECV_CANNOT.
    CMIDIINDEV dev{CSTRING(), 0, &nOpen};      // stands for an open input
    const Bytes req = {0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7};
    // nBuffers times cbBuffer is the room for input. The last case has 1 buffer of 16 bytes
    // against a message of 42, so it must run out.
    static const struct {
        const char* pszCase;
        std::vector<std::vector<Bytes>> script;
        BOOL bCancel; int nBuffers; DWORD cbBuffer;
        int nRes; Bytes abAppended;
    } s_a[] = {
        {"two messages, one split over buffers", {{{0xF0, 0x41, 0xF7}}, {{0xF0, 0x42, 0xF8, 0x01}, {0x02, 0xF7}}},
         FALSE, 8, 64, SYSXRECV_OK, {0xF0, 0x41, 0xF7, 0xF0, 0x42, 0x01, 0x02, 0xF7}},
        {"nothing came", {}, FALSE, 8, 64, SYSXRECV_OK, {}},
        {"unfinished", {{{0xF0, 0x41, 0xF7, 0xF0, 0x42}}}, FALSE, 8, 64, SYSXRECV_INCOMPLETE, {}},
        {"broken by a status byte", {{{0xF0, 0x41, 0x90, 0xF0, 0x42, 0xF7}}}, FALSE, 8, 64, SYSXRECV_INCOMPLETE, {}},
        {"broken by the device", {{{0xF0, 0x41}, {}}}, FALSE, 8, 64, SYSXRECV_INCOMPLETE, {}},
        {"cancelled", {{{0xF0, 0x41, 0xF7}}}, TRUE, 8, 64, SYSXRECV_CANCELLED, {}},
        {"more than the buffers hold", {{Bytes(40, 0x10)}, {{0xF0}, Bytes(40, 0x10), {0xF7}}}, FALSE, 1, 16,
         SYSXRECV_NOMEMORY, {}},
    };
    for (const auto& c : s_a) {
        SEQCLEARCAPTURE();
        m_pBank->REMOVEALL();
        m_pBank->APPENDDATA(s_abStart.data(), (DWORD)s_abStart.size());
        ReceiveProgress pr;
        pr.pDev = &dev;
        pr.script = c.script;
        pr.bCancel = c.bCancel;
        EXPECT_EQ(m_pBank->RECEIVE(&dev, &pr, req.data(), (DWORD)req.size(), c.nBuffers, c.cbBuffer), c.nRes) << c.pszCase;
        Bytes want = s_abStart;
        want.insert(want.end(), c.abAppended.begin(), c.abAppended.end());
        EXPECT_EQ(BankBytes(m_pBank), want) << c.pszCase;
        auto v = CapturedSysx();
        // The request goes out once in each case, including those where the receive then fails or
        // is cancelled.
        ASSERT_EQ(v.size(), 1u) << c.pszCase;
        EXPECT_EQ(v[0].second, req) << c.pszCase;
        EXPECT_EQ(pr.cbSpace, (DWORD)(c.nBuffers * c.cbBuffer)) << c.pszCase;
    }
    // input of another device is not this receive's; the tap ends with the receive
    ReceiveProgress other;
    other.pDev = nullptr;
    other.script = {{{0xF0, 0x43, 0xF7}}};
    m_pBank->REMOVEALL();
    EXPECT_EQ(m_pBank->RECEIVE(&dev, &other, nullptr, 0, 8, 64), SYSXRECV_OK);
    // Input from elsewhere is no error: the receive ends well with nothing in the bank.
    EXPECT_EQ(m_pBank->m_cbData, 0u);
    const BYTE abLate[] = {0xF0, 0x44, 0xF7};
    // RECEIVE has returned, so a message from the same device must no longer reach the bank.
    SEQINJECTMIDIINLONGFROM(&dev, abLate, 3);
    EXPECT_EQ(m_pBank->m_cbData, 0u);
    CMIDIINDEV closed{CSTRING(), 0, nullptr};
    EXPECT_EQ(m_pBank->RECEIVE(&closed, &other, nullptr, 0, 8, 64), SYSXRECV_CANNOT);
    // The device is open again in this call; what fails is sending the request, as the bank's port
    // does not exist.
    m_pBank->m_wPort = 200;
    EXPECT_EQ(m_pBank->RECEIVE(&dev, &other, req.data(), (DWORD)req.size(), 8, 64), SYSXRECV_CANNOT);
}

// Stops once the bytes wanted have come, or after a bounded wait.
struct WaitProgress : public ISYSXRECEIVE {
    // Left at 0 the first call would already end the receive.
    DWORD cbWant = 0;
    // The ten seconds run from the construction of the object, so make it shortly before the
    // receive starts.
    std::chrono::steady_clock::time_point tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::atomic<bool> bListening{false};   // the receive has begun: input counts from now
    int OnProgress(BOOL* pbCancel, DWORD cbReceived, DWORD) override
    {
        bListening = true;
        *pbCancel = FALSE;
        return cbReceived < cbWant && std::chrono::steady_clock::now() < tEnd ? 1 : 0;
    }
};

// Input arrives on one thread while RECEIVE runs on another. All fifty messages must arrive whole
// and in order, although each is split over two buffers.
TEST_F(SysxBankTest, ReceiveTakesInputFromTheDeviceThread)
{
    int nOpen = 0;
    CMIDIINDEV dev{CSTRING(), 0, &nOpen};
    m_pBank->REMOVEALL();
    const int nMessages = 50;
    WaitProgress pr;
    pr.cbWant = nMessages * 4;
    // The thread waits until the receive has begun, since earlier input would not count. The wait
    // has the same deadline as the receive, so the join below cannot hang on it.
    std::thread t([&] {
        while (!pr.bListening && std::chrono::steady_clock::now() < pr.tEnd) std::this_thread::yield();
        for (int i = 0; i < nMessages; i++) {
            // The message's number is its third byte. It stays below 50, so it is a plain data
            // byte and cannot break the message.
            const BYTE ab[] = {0xF0, 0x41, (BYTE)i, 0xF7};
            SEQINJECTMIDIINLONGFROM(&dev, ab, 2);       // each message over two buffers
            SEQINJECTMIDIINLONGFROM(&dev, ab + 2, 2);
            if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The input comes in 100 pieces of two bytes; 128 buffers are enough even if each piece takes
    // up one of its own.
    int res = m_pBank->RECEIVE(&dev, &pr, nullptr, 0, 128, 512);
    // The thread uses dev and pr, both locals of this test, so it has to end before they do and
    // before the result is read.
    t.join();
    EXPECT_EQ(res, SYSXRECV_OK);
    ASSERT_EQ(m_pBank->m_cbData, (DWORD)nMessages * 4);
    for (int i = 0; i < nMessages; i++) EXPECT_EQ(m_pBank->m_pData[i * 4 + 2], i) << i;
}

// A sysx event can name a bank instead of holding bytes. The bank's data then goes to the bank's
// port, 3, while an event with bytes of its own goes to the track's port, 1, so the port shows
// which of the two was sent.
TEST(SysxBankPlayback, BankReferencesPlayTheBankOnItsPort)
{
    SEQUSEVIRTUALCLOCK(TRUE);
    SEQSETCAPTURE(TRUE);
    CSEQ* s = CSEQ::CREATE();
    ASSERT_TRUE(s->SETPPQ(480));
    // Metronome and echo are off so that the capture holds the song's own events and nothing else.
    s->m_metronome.wPlayback = s->m_metronome.wRecording = 0;
    s->m_midiEcho.wMode = 0;
    ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(s));
    CSYSXBANK* b = CSYSXBANK::CREATE(s, 5);
    const Bytes ab = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    b->APPENDDATA(ab.data(), (DWORD)ab.size());
    b->m_wPort = 3;
    CSYSXBANK::CREATE(s, 7);                 // empty
    CTRACK* t = CTRACK::CREATE(s, 0);
    t->SETPORT(1);
    CSTREAM* c = CSTREAM::CREATE(t);
    // Bank 6 does not exist and bank 7 is empty, so the events at 120 and 240 must send nothing
    // and not disturb those after them.
    static const struct { LONG lTick; int nBank; Bytes abOwn; } s_aEv[] = {
        {0, 5, {}}, {120, 6, {}}, {240, 7, {}}, {360, 5, {0xF0, 0x7F, 0xF7}}, {480, 5, {}},
    };
    for (const auto& x : s_aEv) {
        CEVENT e(EVK_SYSX);
        e.SETTIME(x.lTick);
        e.SETSYSXBANK(x.nBank);
        // Storing bytes after the bank number makes the event one with its own data: event 3 is no
        // bank reference, although bank 5 was set on it first.
        if (!x.abOwn.empty()) e.SETSYSXDATA(x.abOwn.data(), (DWORD)x.abOwn.size());
        c->APPEND(e);
    }
    ASSERT_TRUE(c->GETAT(0).ISSYSXBANKREF());
    ASSERT_FALSE(c->GETAT(3).ISSYSXBANKREF());
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    // Two seconds at the default 120 BPM are 1920 ticks, well past the last event at 480.
    SEQADVANCECLOCK(2000);
    struct Want { LONG lTick; int nPort; Bytes ab; };
    const Want aWant[] = { {0, 3, ab}, {360, 1, {0xF0, 0x7F, 0xF7}}, {480, 3, ab} };
    std::vector<Want> got;
    for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
        SEQCAPTURED cap;
        SEQGETCAPTURED(i, &cap);
        if (cap.dwMsg != 0xF0) continue;
        Bytes x(SEQGETCAPTUREDSYSX(i, nullptr, 0));
        SEQGETCAPTUREDSYSX(i, x.data(), (DWORD)x.size());
        got.push_back(Want{cap.lTick, cap.nPort, x});
    }
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].lTick, aWant[i].lTick) << i;
        EXPECT_EQ(got[i].nPort, aWant[i].nPort) << i;
        EXPECT_EQ(got[i].ab, aWant[i].ab) << i;
    }
    // Playback has to end and the transport let go of the song before the song is destroyed.
    CTRANSPORT::STOP(0);
    CTRANSPORT::SETPLAYSEQ(nullptr);
    CSEQ::DESTROY(s);
    SEQSETCAPTURE(FALSE);
    SEQUSEVIRTUALCLOCK(FALSE);
}

// Builds a song for the save tests, which the caller destroys. Its banks take in the edges:
// numbers 0 and 255, a name of the full 39 characters, an empty name and no data. The offsets in
// the damage test depend on the first bank's name and data, so change them together.
CSEQ* SongWithBanks()
{
    CSEQ* s = CSEQ::CREATE();
    CTRACK* t = CTRACK::CREATE(s, 2);
    t->SETNAME("Keys");
    CSTREAM* c = CSTREAM::CREATE(t);
    CEVENT e(EVK_SYSX);
    e.SETTIME(10);
    e.SETSYSXBANK(200);
    // The event names bank 200 before that bank exists; the reference is by number, not by
    // pointer.
    c->APPEND(e);
    static const struct { int n; const char* pszName; WORD wPort, wAuto; Bytes ab; } s_a[] = {
        {0, "Init", 1, 1, {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}},
        {200, "012345678901234567890123456789012345678", 3, 0, {0xF0, 0x00, 0xF7, 0xF0, 0x7F, 0xF7}},
        {255, "", 0, 1, {}},
    };
    for (const auto& x : s_a) {
        CSYSXBANK* b = CSYSXBANK::CREATE(s, x.n);
        b->SETNAME(x.pszName);
        b->m_wPort = x.wPort;
        b->m_wAutoSend = x.wAuto;
        b->APPENDDATA(x.ab.data(), (DWORD)x.ab.size());
    }
    return s;
}

// Both work formats must carry the banks, and loading must replace the banks of the song loaded
// into rather than add to them.
TEST(SysxBankWork, BanksSurviveSaveAndLoad)
{
    CSEQ* s = SongWithBanks();
    for (int nFmt : {SEQFMT_WORK, SEQFMT_WORKOLD}) {
        int res = 0;
        Bytes ab = SaveSong(s, nFmt, &res);
        ASSERT_EQ(res, SEQRES_SUCCESS);
        // Saving a second time must give the same bytes, so a save neither changes the song nor
        // writes anything that varies between runs.
        EXPECT_EQ(SaveSong(s, nFmt), ab);
        CSEQ* t = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(t, ab), SEQRES_SUCCESS) << nFmt;
        EXPECT_EQ(DumpBanks(t), DumpBanks(s)) << nFmt;
        EXPECT_EQ(DumpSong(t, false), DumpSong(s, false)) << nFmt;
        CSYSXBANK* p = nullptr;
        ASSERT_TRUE(t->m_sysxBanks.LOOKUP(0, &p));
        // The bank's pointer to its song must lead to the song loaded into, not to the one that
        // was saved.
        EXPECT_EQ(p->m_pSeq, t);
        EXPECT_EQ(t->m_tracks[0]->m_streams[0]->GETAT(0).GETSYSXBANK(), 200);
        EXPECT_TRUE(t->m_tracks[0]->m_streams[0]->GETAT(0).ISSYSXBANKREF());
        CSEQ::DESTROY(t);
    }
    // a file without banks loads with none, also over a song that had some
    CSEQ* r = BuildRichSong();
    Bytes abOld = SaveSong(r, SEQFMT_WORK);
    EXPECT_EQ(DumpBanks(r), "");
    ASSERT_EQ(LoadSong(s, abOld), SEQRES_SUCCESS);
    EXPECT_TRUE(s->m_sysxBanks.ISEMPTY());
    EXPECT_EQ(DumpSong(s), DumpSong(r));
    CSEQ::DESTROY(r);
    CSEQ::DESTROY(s);
}

// where the SYSX chunk starts in a saved file
size_t SysxChunkAt(const Bytes& ab)
{
    // The chunks start after 8 bytes and follow each other without padding, each with a 4-byte tag
    // and a 4-byte length, low byte first. As the search starts at 8, the answer 0 can stand for
    // "not found".
    for (size_t i = 8; i + 8 <= ab.size(); ) {
        if (memcmp(&ab[i], "SYSX", 4) == 0) return i;
        // The top byte is widened to DWORD before the shift, so that a value of 0x80 or more does
        // not run into the sign of an int.
        DWORD cb = ab[i + 4] | (ab[i + 5] << 8) | (ab[i + 6] << 16) | ((DWORD)ab[i + 7] << 24);
        i += 8 + cb;
    }
    return 0;
}

// Writes the low byte first, so 300 becomes 2C 01 00 00. It overwrites in place and leaves the
// size of the data as it was.
void PutU32(Bytes& ab, size_t at, DWORD v) { for (int i = 0; i < 4; i++) ab[at + i] = (BYTE)(v >> (8 * i)); }
void PutU16(Bytes& ab, size_t at, unsigned v) { ab[at] = (BYTE)v; ab[at + 1] = (BYTE)(v >> 8); }

// A damaged bank chunk must fail the whole load and leave the song as it was, with its old bank
// and track. Each case overwrites one field of a good file.
TEST(SysxBankWork, DamagedChunksAreRefusedAndChangeNothing)
{
    CSEQ* s = SongWithBanks();
    const Bytes ab = SaveSong(s, SEQFMT_WORK);
    const size_t at = SysxChunkAt(ab);
    ASSERT_NE(at, 0u);
    // The chunk's tag and length take 8 bytes and the bank count 4, so the first bank starts at
    // 12. The 4 in the sum is the four letters of "Init"; another name there moves the offsets
    // behind it.
    const size_t atBank0 = at + 12, atLen0 = atBank0 + 2 + 2 + 4 + 2 + 2;      // bank 0 is "Init"
    // Skips the 4-byte data length and the 6 data bytes of the first bank, which leads to the
    // number of the second.
    const size_t atBank1 = atLen0 + 4 + 6;
    static const struct { const char* pszCase; int nField; DWORD v; } s_a[] = {
        {"chunk length past the end", 0, 0x7FFFFFF0},
        {"more than 256 banks", 1, 300},
        {"bank number past 255", 2, 256},
        {"duplicate bank number", 3, 0},
        {"data longer than the limit", 4, SEQ_MAXSYSXLENGTH + 1},
        {"data longer than the chunk", 4, 1000},
    };
    // This song has content of its own, so a load that clears first and fails later would show in
    // the dump.
    CSEQ* t = CSEQ::CREATE();
    CSYSXBANK* b = CSYSXBANK::CREATE(t, 17);
    b->SETNAME("kept");
    const BYTE abKept[] = {0xF0, 0x01, 0xF7};
    b->APPENDDATA(abKept, 3);
    CTRACK::CREATE(t, 9)->SETNAME("kept too");
    const std::string before = DumpBanks(t) + DumpSong(t);
    for (const auto& c : s_a) {
        Bytes bad = ab;
        switch (c.nField) {
        case 0: PutU32(bad, at + 4, c.v); break;
        case 1: PutU32(bad, at + 8, c.v); break;
        case 2: PutU16(bad, atBank0, c.v); break;
        case 3: PutU16(bad, atBank1, c.v); break;
        case 4: PutU32(bad, atLen0, c.v); break;
        }
        ResealWork(bad.data(), bad.size());
        EXPECT_EQ(LoadSong(t, bad), SEQRES_READERROR) << c.pszCase;
        EXPECT_EQ(DumpBanks(t) + DumpSong(t), before) << c.pszCase;
    }
    // any one byte of the chunk changed: loaded whole or refused, never half
    for (size_t i = at + 4; i < at + 8 + 12 + 12 + 6; i++)
        for (BYTE v : {(BYTE)0x00, (BYTE)0x01, (BYTE)0x7F, (BYTE)0xFF}) {
            // The bytes tried run from the chunk's length to the start of the second bank. A
            // changed letter or the byte's own old value still loads, so success is accepted, and
            // a refusal must leave the new song without banks.
            Bytes bad = ab;
            bad[i] = v;
            ResealWork(bad.data(), bad.size());
            CSEQ* u = CSEQ::CREATE();
            int res = LoadSong(u, bad);
            if (res != SEQRES_SUCCESS) {
                EXPECT_EQ(res, SEQRES_READERROR) << i << " " << (int)v;
                EXPECT_TRUE(u->m_sysxBanks.ISEMPTY()) << i << " " << (int)v;
            }
            CSEQ::DESTROY(u);
        }
    // the same file undamaged loads
    ASSERT_EQ(LoadSong(t, ab), SEQRES_SUCCESS);
    EXPECT_EQ(DumpBanks(t), DumpBanks(s));
    CSEQ::DESTROY(t);
    CSEQ::DESTROY(s);
}

} // namespace

namespace {

// A MIDI file has no banks: a reference is written as the bank's messages, each
// an event of its own at the reference's time; a reference to no bank writes nothing.
TEST(SysxBankSmf, AReferenceIsWrittenAsTheBanksMessages)
{
    CSEQ* s = CSEQ::CREATE();
    CSYSXBANK* b = CSYSXBANK::CREATE(s, 7);
    ASSERT_NE(b, nullptr);
    int nOffset = 0;
    // The bank holds two messages, of 4 and 6 bytes, so one reference has to become two events.
    ASSERT_EQ(b->SETDATAFROMTEXT("F0 43 10 F7 F0 7E 00 09 01 F7", &nOffset), 0);
    CTRACK* t = CTRACK::CREATE(s, 0);
    CSTREAM* c = CSTREAM::CREATE(t);
    CEVENT ref(EVK_SYSX);
    ref.SETTIME(240);
    ref.SETSYSXBANK(7);
    c->APPEND(ref);
    CEVENT none(EVK_SYSX);
    none.SETTIME(480);
    // No bank 9 exists, so this reference must leave nothing in the file.
    none.SETSYSXBANK(9);
    c->APPEND(none);
    c->APPEND(MakeEvent(0x90, 480, 60, 100, 10));
    for (int nFmt : { SEQFMT_MIDI0, SEQFMT_MIDI1 }) {
        int res = 0;
        Bytes ab = SaveSong(s, nFmt, &res);
        ASSERT_EQ(res, SEQRES_SUCCESS);
        CSEQ* r = CSEQ::CREATE();
        ASSERT_EQ(LoadSong(r, ab), SEQRES_SUCCESS);
        std::vector<std::pair<LONG, Bytes>> got;
        // The tracks of the loaded song are all searched, so the same check serves both formats
        // however they spread the events.
        for (int n = 0; n < r->m_tracks.GETCOUNT(); n++)
            for (int k = 0; k < r->m_tracks[n]->m_streams.GETCOUNT(); k++) {
                const CSTREAM* p = r->m_tracks[n]->m_streams.GETAT(k);
                for (int i = 0; i < p->GETCOUNT(); i++)
                    if (p->GETAT(i).GETKIND() == EVK_SYSX) {
                        const CEVENT& e = p->GETAT(i);
                        got.emplace_back(e.GETTIME(), Bytes(e.GETSYSXDATA(), e.GETSYSXDATA() + e.GETSYSXLENGTH()));
                    }
            }
        // Both messages stand at the reference's tick 240 in the bank's own order, and none comes
        // from tick 480.
        std::vector<std::pair<LONG, Bytes>> want = {
            { 240, { 0xF0, 0x43, 0x10, 0xF7 } }, { 240, { 0xF0, 0x7E, 0x00, 0x09, 0x01, 0xF7 } },
        };
        EXPECT_EQ(got, want) << nFmt;
        CSEQ::DESTROY(r);
    }
    CSEQ::DESTROY(s);
}

}  // namespace
