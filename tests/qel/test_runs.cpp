// Runs: reports, limits, the song's pseudo-variables, prompts, files and waits.
#include <gtest/gtest.h>
#include "qeltesthost.h"
#include <stdio.h>
#include <string.h>
#include <set>
#include <stdexcept>
#include <string>

namespace {
// Checks whole runs against a simulated host: the wording of reports, the limits on results,
// messages, lists, nesting and heap, and what a run asks of its host. A test sets fields of
// CTestHost such as the clock, the song position or the answer to a prompt, runs a text with
// RunQel and then reads what the host recorded. Where something has to happen in the middle of a
// run, the test overrides Beep or KeepAnswering, and the program's own (beep) or loop calls it.
// Only one run can be active, so each has to end completely before the next starts.
std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}
std::string TempFile(const char* pszName, const std::string& sText)
{
    std::string s = testing::TempDir() + pszName;
    // Binary mode keeps the length exact, which the include limits of 65534 and 65535 bytes depend
    // on.
    FILE* pf = fopen(s.c_str(), "wb");
    fwrite(sText.data(), 1, sText.size(), pf);
    fclose(pf);
    return s;
}
}  // namespace

TEST(QelRuns, ErrorReports)
{
    // A text given to (error) is reported alone, without number or heading. The numbered reports
    // may add a last line with the name or expression at fault.
    static const struct { const char* pszProgram; const char* pszReport; } s_aCases[] = {
        { "(error boom)", "boom" },
        { "(error)", "QEL Error 017:\n  Program called (error):" },
        { "(exit)", "QEL Error 021:\n  Program called (exit)" },
        { "(+ 1 foo)", "QEL Error 001:\n  Syntax error\nfoo" },
        { "(/ 1 0)", "QEL Error 002:\n  Divide by zero" },
        { "(include \"missing.qel\")", "QEL Error 023:\n  Cannot open include file\nmissing.qel" },
        { "(index)", "QEL Error 015:\n  Valid only in (forEachEvent), or, body expression\n(index)" },
        { "(nosuch)", "QEL Error 004:\n  Unknown procedure\nnosuch" },
        { "(DLL \"a\")", "QEL Error 003:\n  Wrong number of arguments\nDLL" },
        { "(DLL \"a\" \"b\")", "QEL Error 018:\n  Miscellaneous error\n(DLL) is not available here" },
    };
    for (const auto& c : s_aCases) {
        CTestHost host;
        EXPECT_EQ(RunQel(host, c.pszProgram), "#ERROR#") << c.pszProgram;
        ASSERT_EQ(host.errors.size(), 1u) << c.pszProgram;
        EXPECT_EQ(host.errors[0], c.pszReport);
    }
    // a long text is cut to 127 characters, never run past
    CTestHost host;
    std::string sName(300, 'z');
    RunQel(host, "(undef " + sName + ")");
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].size(), 127u);
    EXPECT_EQ(host.errors[0].substr(0, 50), std::string("QEL Error 020:\n  'undef' of undefined variable\nzzz"));
    CTestHost own;
    RunQel(own, "(error " + sName + ")");
    // A program's own text is cut at the same 127 characters as a numbered report.
    EXPECT_EQ(own.errors.at(0), std::string(127, 'z'));
    EXPECT_EQ(own.status.back(), "<default>") << "the status line is reset after every run";
}

TEST(QelRuns, ResultsAndMessagesStopWhereTheyNoLongerFit)
{
    CTestHost host;
    // 20 words of "1 " fit 40 characters; with a reserve of 6 the run stops adding at 58
    std::string s = RunQel(host, Repeat("1\n", 40));
    // Forty values would need 80 characters. After 29 of them the text has 58, and 58 plus the
    // reserve of 6 reaches 64.
    EXPECT_EQ(s, Repeat("1 ", 29));
    EXPECT_LE(s.size(), 63u);
    // a string fits when its length stays below the room
    CTestHost str;
    EXPECT_EQ(RunQel(str, "(format \"" + std::string(63, 'a') + "\")"), "");
    CTestHost str2;
    EXPECT_EQ(RunQel(str2, "(format \"" + std::string(62, 'a') + "\")"), std::string(62, 'a'));

    // message: 128 bytes; the items after the first that does not fit are not evaluated
    CTestHost msg;
    std::string sLong(100, 'm');
    // The first item takes 100 of the 128 bytes and 100 + 30 would exceed them, so the message
    // ends there and (++ n) is not reached. The second run shows this by n, which is still 0.
    RunQel(msg, "(int n 0)\n(message \"" + sLong + "\" \"" + std::string(30, 'x') + "\" (++ n))\nn");
    ASSERT_GE(msg.status.size(), 1u);
    EXPECT_EQ(msg.status[0], sLong);
    CTestHost count;
    EXPECT_EQ(RunQel(count, "(int n 0)\n(message \"" + sLong + "\" \"" + std::string(30, 'x') + "\" (++ n))\nn"),
              "0 NIL0 ");
    CTestHost pct;
    // A percent sign in the text has to arrive as it is, which would go wrong if the message were
    // used as a format string.
    EXPECT_EQ(RunQel(pct, "(message \"50%\" 7)"), "NIL");
    EXPECT_EQ(pct.status.at(0), "50%7 ");
}

TEST(QelRuns, LimitsOfListsAndNesting)
{
    CTestHost ok;
    // The name do counts as an item as well: with 254 arguments the list has 255 items and still
    // works, and one more gives error 009.
    EXPECT_EQ(RunQel(ok, "(do" + Repeat(" 1", 254) + ")"), "1 ");
    CTestHost many;
    EXPECT_EQ(RunQel(many, "(do" + Repeat(" 1", 255) + ")"), "#ERROR#");
    EXPECT_EQ(many.errors.at(0).substr(0, 14), "QEL Error 009:");

    CTestHost deep32;
    // 32 lists inside each other are evaluated; the 33rd gives error 012.
    EXPECT_EQ(RunQel(deep32, Repeat("(do ", 32) + "7" + std::string(32, ')')), "7 ");
    CTestHost deep33;
    EXPECT_EQ(RunQel(deep33, Repeat("(do ", 33) + "7" + std::string(33, ')')), "#ERROR#");
    EXPECT_EQ(deep33.errors.at(0).substr(0, 14), "QEL Error 012:");

    // a while body is copied again on every pass: the heap does not grow with the passes
    CTestHost loop;
    EXPECT_EQ(RunQel(loop, "(dword i 0)\n(while (< i 20000) (do (+= i 1) (format \"abc\" i)))\ni"), "0 NIL20000 ");
}

TEST(QelRuns, PseudoVariablesReadAndMoveTheSong)
{
    CTestHost host;
    host.dwNow = 960;
    host.dwEnd = 5000;
    host.bSelection = TRUE;
    host.dwFrom = 100;
    host.dwThru = 200;
    // From cannot be moved by a program: the assignment raises no error, answers the present 100
    // and leaves the host's value alone.
    EXPECT_EQ(RunQel(host, "Now\nFrom\nThru\nEnd\n(= Now 0)\n(= From 5)"), "960 100 200 5000 0 100 ");
    EXPECT_EQ(host.dwNow, 0u);
    EXPECT_EQ(host.dwFrom, 100u);

    CTestHost playing;
    playing.dwNow = 300;
    playing.bPlaying = TRUE;
    // While the song plays, assigning to Now is passed over in the same quiet way and answers the
    // present position.
    EXPECT_EQ(RunQel(playing, "(= Now 0)"), "300 ");
    EXPECT_EQ(playing.dwNow, 300u);

    CTestHost none;
    // Without a selection both read as 0.
    EXPECT_EQ(RunQel(none, "From\nThru"), "0 0 ");
    CTestHost bad;
    EXPECT_EQ(RunQel(bad, "(= Now \"a\")"), "#ERROR#");
    EXPECT_EQ(bad.errors.at(0).substr(0, 14), "QEL Error 010:");
    // a variable of the name hides the song's
    CTestHost hide;
    hide.dwNow = 5;
    // The assignment goes to the program's variable, which becomes 9, so the host's position stays
    // at 5.
    EXPECT_EQ(RunQel(hide, "(word Now 7)\nNow\n(= Now 9)"), "7 7 9 ");
    EXPECT_EQ(hide.dwNow, 5u);
}

TEST(QelRuns, PauseAndPromptsAssignOrCancel)
{
    CTestHost host;
    host.lPromptValue = 42;
    // The variable's present value 5 goes to the host with the limits 1 and 99. The answer 42 is
    // stored in n and is also the value of the call, which is why it appears twice.
    EXPECT_EQ(RunQel(host, "(int n 5)\n(getInt n \"How many?\" 1 99)\nn"), "5 42 42 ");
    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(host.prompts[0].nType, 1);
    EXPECT_EQ(host.prompts[0].sPrompt, "How many?");
    EXPECT_EQ(host.prompts[0].lValue, 5);
    EXPECT_EQ(host.prompts[0].lMin, 1);
    EXPECT_EQ(host.prompts[0].lMax, 99);

    CTestHost word;
    word.lPromptValue = 60000;
    EXPECT_EQ(RunQel(word, "(word w 1)\n(getWord w \"w\" 0 65535)\n(dword t 480)\n(getTime t \"When?\")"),
              "1 60000 480 60000 ");
    // The type number tells the host which prompt to show: 1 for getInt, 9 for getWord and 3 for
    // getTime.
    EXPECT_EQ(word.prompts.at(0).nType, 9);
    EXPECT_EQ(word.prompts.at(1).nType, 3);

    CTestHost cancel;
    cancel.bPromptAnswer = FALSE;
    // Cancel ends the whole run; the program does not go on with the old value of n.
    EXPECT_EQ(RunQel(cancel, "(int n 5)\n(getInt n \"?\" 1 9)"), "#ERROR#");
    EXPECT_EQ(cancel.errors.at(0), "QEL Error 022:\n  User pressed Cancel");

    CTestHost pause;
    EXPECT_EQ(RunQel(pause, "(pause \"Go on \" 3)"), "NIL");
    EXPECT_EQ(pause.pauses.at(0), "Go on 3 ");
    CTestHost stop;
    stop.bPauseAnswer = FALSE;
    // The (beep) after the cancelled pause must not be evaluated, which the beep count of 0
    // confirms.
    EXPECT_EQ(RunQel(stop, "(pause)\n(beep)"), "#ERROR#");
    EXPECT_EQ(stop.nBeeps, 0);
}

TEST(QelRuns, EscapeAndDelayEndTheRun)
{
    CTestHost esc;
    esc.nEscapeAfter = 50;
    // This loop has no end of its own, so only the simulated Escape can stop it.
    EXPECT_EQ(RunQel(esc, "(while 1 (beep))"), "#ERROR#");
    EXPECT_EQ(esc.nCancelBoxes, 1);
    EXPECT_EQ(esc.errors.at(0), "QEL Error 022:\n  User pressed Cancel");

    // the wait counts elapsed time: a start just before the clock wraps still ends
    CTestHost wrap;
    // The clock starts 16 ms before it wraps and moves 7 ms at each look, so the third step lands
    // on 5. A precomputed end time would be 84 after wrapping, and the start would already count
    // as later than that.
    wrap.dwClock = 0xFFFFFFF0u;
    wrap.dwClockStep = 7;
    EXPECT_EQ(RunQel(wrap, "(delay 100)"), "NIL");
    CTestHost wait;
    wait.dwClockStep = 1;
    wait.nEscapeAfter = 10;
    // This wait would last more than 49 days, so a run that ends here was ended by Escape.
    EXPECT_EQ(RunQel(wait, "(delay 4294967295)"), "#ERROR#");
}

TEST(QelRuns, MenuCommandRows)
{
    CTestHost host;
    EXPECT_EQ(RunQel(host, "(Play)\n(Rewind)"), "NILNIL");
    EXPECT_EQ(host.commands, (std::vector<int>{ 201, 203 }));
    // Each row hands the host its number twice, once as the command and once as the help context.
    EXPECT_EQ(host.helpContexts, (std::vector<int>{ 201, 203 }));
    CTestHost off;
    off.bCommandsEnabled = FALSE;
    EXPECT_EQ(RunQel(off, "(Record)"), "#ERROR#");
    EXPECT_EQ(off.errors.at(0), "QEL Error 024:\n  Command is disabled on the menu\nRecord");
    // A disabled command is an error that names the row, and nothing is sent to the host.
    EXPECT_TRUE(off.commands.empty());
}

TEST(QelRuns, IncludeReadsAFileIntoTheScope)
{
    std::string sPath = TempFile("inc.qel", "(int fromFile 7)\n(beep)\n");
    CTestHost host;
    // The file runs in the scope of the program that includes it, so fromFile is known afterwards.
    // The values of the file's own lines are not printed; include adds only its NIL.
    EXPECT_EQ(RunQel(host, "(include \"" + sPath + "\")\nfromFile"), "NIL7 ");
    EXPECT_EQ(host.nBeeps, 1);
    std::string sBig = TempFile("big.qel", std::string(65535, ' '));
    CTestHost big;
    EXPECT_EQ(RunQel(big, "(include \"" + sBig + "\")"), "#ERROR#");
    EXPECT_EQ(big.errors.at(0).substr(0, 14), "QEL Error 023:");
    // 65534 bytes is the largest file accepted, one less than the refused one above. A file of
    // blanks is no error when included.
    std::string sSmall = TempFile("small.qel", std::string(65534, ' '));
    CTestHost small;
    EXPECT_EQ(RunQel(small, "(include \"" + sSmall + "\")"), "NIL");
    // an including file that includes itself ends at the frame limit
    std::string sSelf = testing::TempDir() + "self.qel";
    // The file names itself by its full path, so every level of inclusion opens the same file
    // again.
    TempFile("self.qel", "(include \"" + sSelf + "\")\n");
    CTestHost self;
    EXPECT_EQ(RunQel(self, "(include \"" + sSelf + "\")"), "#ERROR#");
    EXPECT_EQ(self.errors.at(0).substr(0, 14), "QEL Error 012:");
}

TEST(QelRuns, OneRunAtATimeAndArgCountOutsideARun)
{
    QelArgCountError((QelItem*)"x");           // outside a run: nothing
    struct CNested : CTestHost {
        short nInner = -1;
        // Beep is called by the outer run, so this QelRun starts while one is active and has to
        // return 0. The outer run must still finish normally with NIL.
        void Beep() override { nInner = QelRun("(+ 1 1)", NULL, 0, this); }
    } host;
    EXPECT_EQ(RunQel(host, "(beep)"), "NIL");
    EXPECT_EQ(host.nInner, 0);
    // With the first run over, a new one starts again; a null buffer of size 0 is allowed when no
    // result text is wanted.
    EXPECT_EQ(QelRun("(+ 1 1)", NULL, 0, &host), 1);
}

TEST(QelValues, ScopesHashesAndConversions)
{
    // Bytes from 0x80 up are negative where char is signed, and the hash must still be an index
    // from 0 to 63.
    for (const char* psz : { "\xff\xfe", "\x80", "a", "", "Event.Time", "\xff\xff\xff" }) {
        int h = QelHashName(psz);
        EXPECT_TRUE(h >= 0 && h < 64) << h;
    }
    // The hash is the length plus the character codes, modulo 64: 2 + 97 + 98 = 197, which leaves
    // 5.
    EXPECT_EQ(QelHashName("ab"), (2 + 'a' + 'b') % 64);

    // Widening follows the source type: 0xFFFF as an int is -1 and becomes 0xFFFFFFFF, while as a
    // word it stays 65535.
    static const struct { WORD wFrom; DWORD dwFrom; WORD wTo; DWORD dwTo; } s_aConv[] = {
        { QELV_LONG, 65536, QELV_INT, 65536 },          // the low half 0 is the value
        { QELV_DWORD, 0xFFFFFFFFu, QELV_LONG, 0xFFFFFFFFu },
        { QELV_INT, 0xFFFF, QELV_LONG, 0xFFFFFFFFu },
        { QELV_WORD, 0xFFFF, QELV_DWORD, 0xFFFF },
        { QELV_INT, 0x1234FFFF, QELV_DWORD, 0xFFFFFFFFu },  // the high half is never read
    };
    for (const auto& c : s_aConv) {
        QelValue v = QelMakeValue(c.wFrom, c.dwFrom);
        EXPECT_TRUE(QelConvertValue(c.wTo, &v));
        EXPECT_EQ(v.wType, c.wTo);
        EXPECT_EQ(v.dwValue, c.dwTo);
    }
    QelValue s = QelMakeValue(QELV_NIL, 0);
    // A refused conversion must leave the value's type as it was.
    EXPECT_FALSE(QelConvertValue(QELV_INT, &s));
    EXPECT_EQ(s.wType, QELV_NIL);
    QelValue w = QelMakeValue(QELV_WORD, 3);
    EXPECT_FALSE(QelConvertValue(QELV_STRING, &w));
    EXPECT_EQ(QelKindName(144), std::string("NOTE"));
    EXPECT_EQ(QelKindName(3), std::string("WAVE"));
    EXPECT_EQ(QelKindName(240), std::string("Unknown!"));
}

TEST(QelValues, TheTableIsSortedAndFindsEveryName)
{
    SortQelFunctionTable();
    std::set<std::string> names;
    for (int i = 0; i < QEL_BUILTINS; i++) {
        names.insert(QelBuiltinTable[i].pszName);
        if (i) {
            // A strictly rising order also rules out two rows with the same name.
            EXPECT_LT(strcmp(QelBuiltinTable[i - 1].pszName, QelBuiltinTable[i].pszName), 0);
        }
        EXPECT_EQ(QelFindBuiltin(QelBuiltinTable[i].pszName), &QelBuiltinTable[i]);
    }
    EXPECT_EQ(names.size(), (size_t)QEL_BUILTINS);
    EXPECT_STREQ(QelBuiltinTable[0].pszName, "!=");
    EXPECT_STREQ(QelBuiltinTable[QEL_BUILTINS - 1].pszName, "||");
    // These are near misses: another case, a trailing space, an operator too short or too long,
    // and the mere beginning of a longer name.
    for (const char* psz : { "If", "do ", "", "zzz", "!", "|||", "Settings" })
        EXPECT_EQ(QelFindBuiltin(psz), nullptr) << psz;
}

TEST(QelValues, StringVariablesGiveIndependentCopies)
{
    CTestHost host;
    // The new text is built from the old one while s still holds it, so the assignment has to work
    // on a copy. The three parts of the result are one, onetwo and onetwo|onetwo.
    EXPECT_EQ(RunQel(host, "(string s \"one\")\n(= s (format s \"two\"))\n(format s \"|\" s)"), "oneonetwoonetwo|onetwo");
}

TEST(QelRuns, AnExhaustedHeapEndsTheRun)
{
    // The settings are global, so the small heap limit would reach every later test if they were
    // not put back at the end.
    QelSettings saved = g_qelSettings;
    // room for the frames and the scope, not for the predefined names
    g_qelSettings.cbHeapLimit = sizeof(QelScope) + sizeof(QelFrame) * (size_t)g_qelSettings.nMaxEvalStack + 64;
    CTestHost host;
    EXPECT_EQ(RunQel(host, "1"), "#ERROR#");
    EXPECT_EQ(host.errors.at(0), "QEL Error 007:\n  Out of memory");
    // not even the frames: the run does not start
    g_qelSettings.cbHeapLimit = 1024;
    CTestHost none;
    EXPECT_EQ(RunQel(none, "1"), "");
    // This failure comes before a run exists, so the message carries no number and the result is
    // empty instead of #ERROR#.
    EXPECT_EQ(none.errors.at(0), "Out of memory.");
    g_qelSettings = saved;
}

TEST(QelRuns, ACancelledRunEndsAtItsNextEvaluation)
{
    struct CGone : CTestHost {
        void Beep() override { CTestHost::Beep(); QelCancelRun(); }
    } host;
    EXPECT_EQ(RunQel(host, "(int i 0)\n(while 1 (do (++ i) (beep)))"), "#ERROR#");
    // QelCancelRun is called inside the first (beep), and the run stops before the loop can reach
    // a second one.
    EXPECT_EQ(host.nBeeps, 1);
    EXPECT_EQ(host.errors.at(0), "QEL Error 022:\n  User pressed Cancel");
    QelCancelRun();                             // without a run: nothing
    CTestHost next;
    EXPECT_EQ(RunQel(next, "1"), "1 ");
}

TEST(QelRuns, ATimeBelowZeroIsZero)
{
    // With Now at 100, subtracting 480 wraps to 4294966916, which is -380 when read as signed;
    // such values become 0. Starting from 960 the same program gives a plain 480.
    static const struct { const char* pszProgram; DWORD dwNow, dwAfter; } s_aCases[] = {
        { "(= Now (- Now 480))", 100, 0 },              // wrapped below 0: not the song's end
        { "(= Now (- Now 480))", 960, 480 },
        { "(= Now -1)", 960, 0 },
        { "(= Now (makeTime 1 1 -5))", 960, 0 },
        { "(= Now 0x7FFFFFFF)", 0, 0x7FFFFFFF },        // large but not below 0: the host holds it to the song
    };
    for (const auto& c : s_aCases) {
        CTestHost host;
        host.dwNow = c.dwNow;
        RunQel(host, c.pszProgram);
        EXPECT_EQ(host.dwNow, c.dwAfter) << c.pszProgram << " from " << c.dwNow;
        EXPECT_TRUE(host.errors.empty()) << c.pszProgram;
    }
}

// Any exception from the host ends the run as a failed one: nothing leaves the
// run, and the next run starts.
TEST(QelRuns, AnyExceptionEndsTheRunAndTheNextOneStarts)
{
    struct CThrows : CTestHost {
        int nKind = 0;
        void Beep() override
        {
            // Running out of memory has a report of its own, 007; any other exception becomes the
            // general 018.
            if (nKind == 0) throw std::bad_alloc();
            throw std::runtime_error("not the language's own");
        }
    };
    static const struct { int nKind; const char* pszReport; } s_aCases[] = {
        { 0, "QEL Error 007:\n  Out of memory" },
        { 1, "QEL Error 018:\n  Miscellaneous error" },
    };
    for (const auto& c : s_aCases) {
        CThrows host;
        host.nKind = c.nKind;
        std::string s;
        // i stays 1, so the loop would go on for ever if the exception did not end the run.
        EXPECT_NO_THROW(s = RunQel(host, "(int i 1)\n(while i (do (beep) 1))"));
        EXPECT_EQ(s, "#ERROR#");
        EXPECT_EQ(host.errors, std::vector<std::string>{ c.pszReport });
        EXPECT_EQ(host.status.back(), "<default>");
        // A pointer left behind here would make every later run look like a second one and be
        // refused.
        EXPECT_EQ(g_pQelRun, nullptr) << "the run is over";
        CTestHost next;
        EXPECT_EQ(RunQel(next, "(+ 1 2)"), "3 ");
    }
}

// A long loop lets the program answer its messages now and then (bounded by
// the clock), and a cancel that arrives so ends it.
TEST(QelRuns, ALongLoopKeepsAnswering)
{
    struct CCounts : CTestHost {
        // The count never equals -1, so a host cancels only if the test sets nCancelAfter.
        int nAnswered = 0, nCancelAfter = -1;
        void KeepAnswering() override
        {
            nAnswered++;
            if (nAnswered == nCancelAfter) QelCancelRun();
        }
    };
    CCounts host;
    host.dwClockStep = 10;          // each look at the clock is 10 ms later
    EXPECT_EQ(RunQel(host, "(int i 0)\n(while (< i 100) (++ i))\ni"), "0 NIL100 ");
    // About 20 answers for 100 passes means one for every five or so: the clock decides, not the
    // number of passes. The bounds leave room for a few looks more or less.
    EXPECT_GE(host.nAnswered, 15);
    EXPECT_LE(host.nAnswered, 25);
    CCounts quick;
    quick.dwClockStep = 0;          // no time passes: no message is looked at
    EXPECT_EQ(RunQel(quick, "(int i 0)\n(while (< i 100) (++ i))\ni"), "0 NIL100 ");
    EXPECT_EQ(quick.nAnswered, 0);
    CCounts gone;
    gone.dwClockStep = 10;
    // Cancelling at the third answer ends the loop long before its 10000 passes are done.
    gone.nCancelAfter = 3;
    EXPECT_EQ(RunQel(gone, "(int i 0)\n(while (< i 10000) (++ i))"), "#ERROR#");
    EXPECT_EQ(gone.errors.at(0), "QEL Error 022:\n  User pressed Cancel");
}

// A long text of many expressions is read whole and in order.
TEST(QelRuns, ALongTextOfManyExpressions)
{
    std::string text = "(dword n 0)\n";
    const int nLines = 60000;           // about 500 KB
    for (int i = 0; i < nLines; i++)
        text += "(+= n 1) ; one more\n";
    // The result text is full long before the last line, so the final count is passed out through
    // the song position.
    text += "(= Now n)\n";
    ASSERT_GT(text.size(), 500u * 1024);
    CTestHost host;
    // Only the start of the result is compared. Evaluation goes on after the text is full, as the
    // host's position of 60000 shows.
    EXPECT_EQ(RunQel(host, text).substr(0, 8), "0 1 2 3 ");
    EXPECT_EQ(host.dwNow, (DWORD)nLines);
    EXPECT_TRUE(host.errors.empty());
}
