// Program texts and their exact result texts and error reports.
#include <gtest/gtest.h>
#include "qeltesthost.h"
#include <string.h>
#include <fstream>

namespace {

// Runs short program texts on a test host and compares the exact result text and, for a failing
// program, the error number. The tests hold tables of rows that CheckCases walks; it makes a new
// host for each row, so no variable or report passes from one program to the next. ReportCode
// takes the number out of the reports. In the expected texts a number is followed by a space while
// NIL and strings are not, so three lines giving 3, NIL and "a" read "3 NILa". A row with error 0
// also demands that nothing was reported.
struct ProgramCase {
    const char* pszProgram;
    const char* pszResult;
    int nError;                 // the code of the report, 0 for none
};

std::string ReportCode(const std::vector<std::string>& errors)
{
    // The prefix is ten characters long, so the three after it are the number, 003 for instance.
    // The first report with the prefix decides; without one the empty string fails against every
    // expected number.
    for (const auto& s : errors)
        if (s.rfind("QEL Error ", 0) == 0)
            return s.substr(10, 3);
    return "";
}

void CheckCases(const ProgramCase* pCases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const ProgramCase& c = pCases[i];
        CTestHost host;
        std::string s = RunQel(host, c.pszProgram);
        EXPECT_EQ(s, c.pszResult) << c.pszProgram;
        if (c.nError) {
            char sz[8];
            // The report pads its number to three digits and the comparison is between texts, so 3
            // has to become 003.
            snprintf(sz, sizeof sz, "%03d", c.nError);
            EXPECT_EQ(ReportCode(host.errors), sz) << c.pszProgram;
        } else {
            EXPECT_TRUE(host.errors.empty()) << c.pszProgram << ": " << (host.errors.empty() ? "" : host.errors[0]);
        }
    }
}

}  // namespace

TEST(QelLanguage, ReaderJoinsLinesAndSplitsLists)
{
    // Joining lines without a space turns "(+ 1" and "2)" into (+ 12), a single argument and hence
    // error 3; the two leading spaces in the next row keep 1 and 2 apart. Names are
    // case-sensitive, so (If 1) is an unknown procedure.
    static const ProgramCase s_aCases[] = {
        { "(+ 1 2)\n(format 5)", "3 5 ", 0 },
        { "(+ 1 2)\r\n(format 5)\r\n", "3 5 ", 0 },
        // two lists on one line are one list of five items
        { "(+ 1 2)(format 5)", "#ERROR#", 3 },
        // lines are joined with nothing between them
        { "(+ 1\n2)", "#ERROR#", 3 },
        { "(+ 1\n  2)", "3 ", 0 },
        { "(format \"x;y\")\n(format \"a b\")", "x;ya b", 0 },
        { "(+ 1 2) ; a comment (\n(+ 2 2)", "3 4 ", 0 },
        { "  \n\n  (+ 1 1)  \n\n", "2 ", 0 },
        // atoms after the list join its items
        { "(+ 1) 2", "3 ", 0 },
        { "(do 1 (do 2 (+ 1 2)))", "3 ", 0 },
        { "(do \"abc)", "#ERROR#", 8 },
        { "(do \"(\" ))", "#ERROR#", 19 },
        { "()", "#ERROR#", 4 },
        { "(nosuch 1)", "#ERROR#", 4 },
        { "(If 1)", "#ERROR#", 4 },
    };
    CheckCases(s_aCases, std::size(s_aCases));

    // A text that ends too early gives a plain message without an error number, so ReportCode
    // could not see it and these two cases stand outside the table.
    CTestHost host;
    RunQel(host, "");
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Unexpected end of file");
    CTestHost open;
    RunQel(open, "(message \"(\")");
    ASSERT_EQ(open.errors.size(), 1u);
    EXPECT_EQ(open.errors[0], "missing one or more closing parentheses");
    EXPECT_TRUE(open.status.size() == 1 && open.status[0] == "<default>") << "nothing was evaluated";
}

TEST(QelLanguage, LiteralsAndTheirTypes)
{
    // Letters after a decimal number are dropped, so 12abc is 12, but a wrong digit after 0x is a
    // syntax error. A lone minus sign counts as 0.
    static const ProgramCase s_aCases[] = {
        { "5", "5 ", 0 },
        { "(format 70000 -5 -0 -)", "70000 -5 0 0 ", 0 },
        { "-32768", "-32768 ", 0 },
        { "0xFFFF\n0x10000\n0Xff", "65535 65536 255 ", 0 },
        { "'A'", "65 ", 0 },
        { "12abc", "12 ", 0 },
        { "\"abc\"def", "abc", 0 },
        { "'AB'", "#ERROR#", 1 },
        { "0x12G", "#ERROR#", 1 },
        { "\"abc", "#ERROR#", 1 },
        { "foo", "#ERROR#", 1 },
        { "12345678901234567890", "#ERROR#", 1 },
        { "0x0000000000000000001", "#ERROR#", 1 },
        { "VERSION\nTRUE\nNOTE\nNIL\n-32768", "31 1 144 NIL-32768 ", 0 },
        { "(format TIMEBASE SYSX MCI WHEEL NOTHING)", "120 0 4 224 NIL", 0 },
    };
    CheckCases(s_aCases, std::size(s_aCases));
}

TEST(QelLanguage, PromotionWrappingAndArithmetic)
{
    // Small literals calculate in 16 bits: 0 - 1 wraps to 65535, and 300 * 300 = 90000 leaves
    // 90000 - 65536 = 24464. A literal such as 70000 makes the calculation 32 bits wide, but an
    // int keeps only the low half: += answers 70001 while x holds 70001 - 65536 = 4465.
    static const ProgramCase s_aCases[] = {
        { "(- 0 1)", "65535 ", 0 },
        { "(- 0 -1)", "1 ", 0 },
        { "(* 300 300)", "24464 ", 0 },
        { "(/ -7 2)\n(% 7 -2)", "-3 1 ", 0 },
        { "(/ 7 0)", "#ERROR#", 2 },
        { "(% 7 0)", "#ERROR#", 2 },
        { "(int x 5)\n(/= x 0)", "#ERROR#", 2 },
        { "(< 1 -1)\n(< 65536 1)\n(== -1 4294967295)", "0 0 1 ", 0 },
        { "(int a -1)\n(< a 1)\n(< 1 a)", "-1 1 1 ", 0 },
        { "(int x 5)\n(+= x 1)\nx", "5 6 6 ", 0 },
        { "(word w 65535)\n(+= w 1)\n(++ w)", "65535 0 1 ", 0 },
        { "(int i 70000)\n(dword d -1)\n(word v -1)", "4464 4294967295 65535 ", 0 },
        { "(+ (int a 1) 70000)", "70001 ", 0 },
        { "(int x 1)\n(+= x 70000)\nx", "1 70001 4465 ", 0 },
        { "(long l -2147483647)\n(- l 2)", "-2147483647 2147483647 ", 0 },
        { "(long m (- -2147483647 1))\n(/ m -1)\n(% m -1)", "-2147483648 -2147483648 0 ", 0 },
        { "(int n -32767)\n(-- n)\n(-- n)", "-32767 -32768 32767 ", 0 },
        { "(> 2 1)\n(>= 1 1)\n(<= 2 1)\n(!= 1 1)\n(&& 1 0)\n(|| 0 65536)", "1 1 0 0 0 1 ", 0 },
        // the 32-bit side wins
        { "(== (int a 0) 65536)", "0 ", 0 },
        { "(+ \"a\" 1)", "#ERROR#", 10 },
        { "(< NIL 1)", "#ERROR#", 10 },
    };
    CheckCases(s_aCases, std::size(s_aCases));
}

TEST(QelLanguage, ControlAndDeclarations)
{
    // A while condition is judged by its low 16 bits, so 65536 is false and its body never runs.
    // Times use 120 ticks a beat and four beats a measure: measure 2 starts at 480, and tick 500
    // is therefore measure 2, beat 1, tick 20.
    static const ProgramCase s_aCases[] = {
        { "(do)\n(do 1 2 3)\n(if 1 (beep))\n(if)", "NIL3 NILNIL", 0 },
        { "(switch 2 1 (beep) 2 (format \"two\"))\n(switch 3 1 (beep))", "twoNIL", 0 },
        { "(switch 1 1)", "NIL", 0 },
        { "(int i 0)\n(while (< i 3) (++ i))\ni", "0 NIL3 ", 0 },
        { "(while (- 0 32768) 0)", "#ERROR#", 14 },
        { "(while 65536 (beep))", "NIL", 0 },
        { "(int x)\n(int x)", "#ERROR#", 11 },
        { "(int x)\n(undef x)\n(int x 2)", "0 NIL2 ", 0 },
        { "(= foo 1)", "#ERROR#", 5 },
        { "(undef foo)", "#ERROR#", 20 },
        { "(= NOTE 1)", "#ERROR#", 6 },
        { "(= End 5)", "#ERROR#", 5 },
        { "(int)", "#ERROR#", 3 },
        { "(int a 1 2)", "#ERROR#", 3 },
        { "(word x \"a\")", "#ERROR#", 10 },
        { "(word x 5)\n(= x 9)\n(= x \"a\")", "#ERROR#", 10 },
        { "(string s \"ab\")\n(= s \"cd\")\ns\n(format s s)", "abcdcdcdcd", 0 },
        { "(string s)\n(format \"<\" s \">\")", "<>", 0 },
        { "(= s 5)\n", "#ERROR#", 5 },
        { "(while 1)", "#ERROR#", 3 },
        { "(Play 1)", "#ERROR#", 3 },
        { "(index)", "#ERROR#", 15 },
        { "(delete)", "#ERROR#", 15 },
        { "(random 5 5)", "5 ", 0 },
        { "(random 5 4)", "5 ", 0 },
        // a span over 32767 wraps the range: lo
        { "(random -32767 32767)", "-32767 ", 0 },
        { "(insert 1 2)\n(sendMIDI 1)\n(SetTempo 1 2)\n(TrackInsert)", "NILNILNILNIL", 0 },
        { "(TrackDelete)", "#ERROR#", 3 },
        { "(makeTime 2 1 0)\n(meas 500)\n(beat 500)\n(tick 500)", "480 2 1 20 ", 0 },
        { "(makeTime 0 1 0)", "#ERROR#", 14 },
    };
    CheckCases(s_aCases, std::size(s_aCases));
}
