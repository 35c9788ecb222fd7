// The status tool's report: the exit code rule, the command line, and the text, JSON and watch
// renderings of a report (the JSON read back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pmstat/pmstat_options.h"
#include "pmstat/status_report.h"
#include "tests/pmstat/json_reader.h"

namespace {

using pm::StatusReport;

// The expected codes show the order of precedence. Reachability comes first, so {false, 1, 1} is
// unreachable although the same numbers are normal when a reply was read. The real number comes
// next: real 2 and real 72 both carry notify 12, yet one gives attention and the other
// unreachable. A rule built on the notify number alone could not pass both rows.
TEST(StatusExitCode, FollowsReachabilityStatusAndNotifyNumbers) {
    struct Case {
        bool bReachable;
        int nReal;
        int nNotify;
        int nExpected;
    };
    const Case cases[] = {
        {true, 1, 1, pm::STATEXIT_NORMAL},        // ready
        {true, 11, 999, pm::STATEXIT_NORMAL},     // printing
        {true, 10, 1, pm::STATEXIT_NORMAL},       // a busy state without notification
        {true, 18, 12, pm::STATEXIT_ATTENTION},   // an error whose simple number is the printing one's
        {true, 2, 12, pm::STATEXIT_ATTENTION},    // ink out
        {true, 5, 12, pm::STATEXIT_ATTENTION},    // paper out
        {true, 20, 9, pm::STATEXIT_ATTENTION},    // ink low (a warning)
        {true, 32, 501, pm::STATEXIT_ATTENTION},  // maintenance warning
        {true, 21, 11, pm::STATEXIT_UNREACHABLE}, // unknown
        {true, 22, 14, pm::STATEXIT_UNREACHABLE}, // communication error
        {true, 72, 12, pm::STATEXIT_UNREACHABLE}, // offline, though its notify number is an error's
        {true, -1, 11, pm::STATEXIT_UNREACHABLE}, // no status number for the reply
        {false, 1, 1, pm::STATEXIT_UNREACHABLE},  // no reply read: the numbers do not count
        {false, 2, 12, pm::STATEXIT_UNREACHABLE},
    };
    for (const Case& c : cases) {
        // A failed row doesn't stop the loop, and the rows have no names, so the message prints
        // the three inputs to tell which one failed.
        EXPECT_EQ(pm::StatusExitCodeOf(c.bReachable, c.nReal, c.nNotify), c.nExpected)
            << "reachable " << c.bReachable << ", real " << c.nReal << ", notify " << c.nNotify;
    }
    // The same words appear in the rendered reports, for instance as the JSON "result" value, so
    // changing one also breaks the rendering tests below.
    EXPECT_STREQ(pm::StatusExitName(pm::STATEXIT_NORMAL), "normal");
    EXPECT_STREQ(pm::StatusExitName(pm::STATEXIT_ATTENTION), "attention");
    EXPECT_STREQ(pm::StatusExitName(pm::STATEXIT_UNREACHABLE), "unreachable");
    EXPECT_STREQ(pm::StatusExitName(pm::STATEXIT_USAGE), "usage");
}

TEST(PmstatOptions, ParsesTheCommandLine) {
    // Not every column counts in every row. A row with bOk false is checked only for its error
    // text, and a help row only for bHelp; their remaining columns are fillers.
    struct Case {
        std::vector<std::wstring> args;
        bool bOk;
        bool bHelp;
        bool bJson;
        int nWatch;
        const wchar_t* pszPrinter;
        const char* pszError;  // part of the reason
    };
    // Some rows depend on argument order. Help wins even after an unknown option, so P --bogus /?
    // succeeds while --bogus P fails. After "--" everything is a printer name, even --help. The
    // argument after --watch is taken as its value, so -5 gives the range error, not an unknown
    // option. 99999999999 does not fit in 32 bits and must be refused, not wrapped into the range.
    const Case cases[] = {
        {{L"VOREK VK-S700"}, true, false, false, 0, L"VOREK VK-S700", ""},
        {{L"--json", L"P"}, true, false, true, 0, L"P", ""},
        {{L"P", L"--watch", L"5"}, true, false, false, 5, L"P", ""},
        {{L"--watch=3600", L"--json", L"P"}, true, false, true, 3600, L"P", ""},
        {{L"--watch", L"1", L"P"}, true, false, false, 1, L"P", ""},
        {{L"--", L"-odd name"}, true, false, false, 0, L"-odd name", ""},
        {{L"-"}, true, false, false, 0, L"-", ""},
        {{L"--help"}, true, true, false, 0, L"", ""},
        {{L"P", L"--bogus", L"/?"}, true, true, false, 0, L"", ""},
        {{L"-h"}, true, true, false, 0, L"", ""},
        {{L"--", L"--help"}, true, false, false, 0, L"--help", ""},
        {{}, false, false, false, 0, L"", "no printer"},
        {{L"--json"}, false, false, false, 0, L"", "no printer"},
        {{L"P", L"Q"}, false, false, false, 0, L"", "only one printer"},
        {{L""}, false, false, false, 0, L"", "empty"},
        {{L"--bogus", L"P"}, false, false, false, 0, L"", "unknown option --bogus"},
        {{L"-j", L"P"}, false, false, false, 0, L"", "unknown option -j"},
        {{L"P", L"--watch"}, false, false, false, 0, L"", "needs a number"},
        {{L"P", L"--watch", L"0"}, false, false, false, 0, L"", "1 to 3600"},
        {{L"P", L"--watch", L"3601"}, false, false, false, 0, L"", "1 to 3600"},
        {{L"P", L"--watch", L"-5"}, false, false, false, 0, L"", "1 to 3600"},
        {{L"P", L"--watch", L"1.5"}, false, false, false, 0, L"", "1 to 3600"},
        {{L"P", L"--watch", L"99999999999"}, false, false, false, 0, L"", "1 to 3600"},
        {{L"P", L"--watch="}, false, false, false, 0, L"", "1 to 3600"},
        {{L"P", L"--watch", L"5", L"--watch", L"6"}, false, false, false, 0, L"", "twice"},
    };
    for (const Case& c : cases) {
        // Fresh options for each row, so that a value parsed for one row cannot satisfy the checks
        // of the next.
        pm::PmstatOptions options;
        std::string strError;
        const bool bOk = pm::ParsePmstatArgs(c.args, options, strError);
        SCOPED_TRACE(testing::Message() << "case with " << c.args.size() << " arguments, error \"" << strError << "\"");
        // A mismatch here ends the whole test, since the checks below only make sense once the
        // outcome is the expected one.
        ASSERT_EQ(bOk, c.bOk);
        if (!bOk) {
            EXPECT_NE(strError.find(c.pszError), std::string::npos);
            continue;
        }
        EXPECT_EQ(options.bHelp, c.bHelp);
        if (c.bHelp) continue;
        EXPECT_EQ(options.bJson, c.bJson);
        // Rows without --watch expect 0, which lies outside the accepted range of 1 to 3600 and so
        // can't be confused with a requested interval.
        EXPECT_EQ(options.nWatchSeconds, c.nWatch);
        EXPECT_EQ(options.strPrinter, c.pszPrinter);
    }
}

TEST(PmstatOptions, HelpDocumentsTheExitCodes) {
    const std::string strUsage = pm::PmstatUsage();
    // The digit is part of the searched text, which ties each exit code to its meaning; the order
    // of the lines is not checked.
    for (const char* pszLine : {"  0  normal", "  1  the printer needs attention", "  2  the printer is unreachable",
                                "  3  usage", "--json", "--watch SECONDS", "--help"}) {
        EXPECT_NE(strUsage.find(pszLine), std::string::npos) << pszLine;
    }
}

// An ink-out report with a job, paper and a message over two lines.
StatusReport InkOutReport() {
    // Fields not set here keep their defaults. strFailure is one of them, and the JSON test
    // expects null for it.
    StatusReport report;
    // The accented letter is outside ASCII; the renderings must give it as the two UTF-8 bytes C3
    // A9.
    report.strPrinter = L"Office \u00e9";
    report.strDriver = L"VOREK VK-S700 Series";
    report.strPort = L"LPT1:";
    report.strModel = L"VK-S700";
    report.bReachable = true;
    // A positive result is shown as the length of the reply in bytes; UnreachableReport has a
    // negative one.
    report.nReadResult = 96;
    report.dwChannel = 0x10000005;
    report.nRealStatusNo = 2;
    report.nSimpleStatusNo = 10;
    report.nNotifyStatusNo = 12;
    report.strMessage = L"Ink out";
    // Each rendering treats these line breaks differently: the text indents the second line, JSON
    // keeps both breaks, and the watch line joins the parts with a space. The last break must
    // leave no blank line or trailing space in the text or watch output.
    report.strDetail = L"Replace the following ink cartridges:\r\nMagenta VK713\r\n";
    report.bDecoded = true;
    report.nStatusCode = 0x00;
    report.nErrorCode = 0x05;
    // State 1 is rendered as not printing: "printing no" in the text and false in JSON.
    report.nPrintingState = 1;
    report.vecWarnings = {0x13};
    // The first value is the slot number and the last the level. 255 stands for no cartridge, not
    // a percentage, while 0 is a real level shown as 0%.
    report.vecInks = {{0, 0x0B, 0x00, L"MK", L"Matte Black", L"VK711", 90},
                      {1, 0x03, 0x01, L"CY", L"Cyan", L"VK712", 255},
                      {2, 0x04, 0x02, L"MA", L"Magenta", L"VK713", 0}};
    // The quotes inside the name must be escaped in JSON, but appear unchanged in the text and
    // watch output.
    report.job = {true, 17, L"Quarterly \"report\".pdf"};
    // The amount is in hundredths of the displayed unit: 300 becomes 3.00 m.
    report.paper = {true, 0, 300};
    report.nTroubleType = 4;
    report.nTroubleParam = 2;
    return report;
}

StatusReport UnreachableReport() {
    // bReachable is not set, so this report relies on its default being false.
    StatusReport report;
    report.strPrinter = L"P";
    report.strFailure = L"the printer does not answer (result -10)";
    report.nReadResult = -10;
    report.nRealStatusNo = 22;
    report.nSimpleStatusNo = 14;
    report.nNotifyStatusNo = 14;
    report.strMessage = L"Communication error";
    return report;
}

TEST(StatusReportText, ShowsEveryItemOnItsLine) {
    const std::string strText = pm::RenderStatusText(InkOutReport());
    // Labels are padded to 18 characters, and the second line of the detail is indented by the
    // same 18 spaces to stay in the value column.
    const char* const lines[] = {
        "Printer:          Office \xc3\xa9\n",
        "Driver:           VOREK VK-S700 Series (port LPT1:, model VK-S700)\n",
        "Connection:       reachable (channel 0x10000005, reply of 96 bytes)\n",
        "Status:           real 2, simple 10, notify 12\n",
        "Message:          Ink out\n",
        "Detail:           Replace the following ink cartridges:\n                  Magenta VK713\n",
        "Codes:            status 0x00, error 0x05, printing no\n",
        "Warnings:         0x13\n",
        "Ink slot 0:       90%  Matte Black  VK711  (MK)\n",
        "Ink slot 1:       no cartridge (NA)  Cyan  VK712  (CY)\n",
        "Ink slot 2:       0%  Magenta  VK713  (MA)\n",
        "Job:              17 \"Quarterly \"report\".pdf\"\n",
        "Paper remaining:  3.00 m\n",
        "Trouble-shooting: ink replacement window (slot 2)\n",
        "Result:           attention (exit 1)\n",
    };
    // The search accepts a line anywhere, so order is not tested. The newline ending each entry
    // makes sure nothing follows the expected value.
    for (const char* pszLine : lines) EXPECT_NE(strText.find(pszLine), std::string::npos) << pszLine << "\n" << strText;
    EXPECT_EQ(strText.find("\r"), std::string::npos);

    // Without a decoded reply, items must read "not read", "none" or "-", so that default values
    // are not shown as printer data.
    const std::string strUnreachable = pm::RenderStatusText(UnreachableReport());
    for (const char* pszLine : {"Connection:       unreachable: the printer does not answer (result -10)\n",
                                "Detail:           -\n", "Inks:             not read\n", "Job:              not read\n",
                                "Trouble-shooting: none\n", "Result:           unreachable (exit 2)\n"}) {
        EXPECT_NE(strUnreachable.find(pszLine), std::string::npos) << pszLine << "\n" << strUnreachable;
    }
}

TEST(StatusReportJson, ReadsBackWithEveryField) {
    const StatusReport report = InkOutReport();
    const std::string strJson = pm::RenderStatusJson(report, "2026-01-02 03:04:05");
    // The report must stay on one line, so the breaks inside the detail have to be written as
    // escapes, not raw characters.
    EXPECT_EQ(strJson.find('\n'), std::string::npos);
    pmtest::JsonValue v;
    std::string strError;
    ASSERT_TRUE(pmtest::ParseJson(strJson, v, strError)) << strError << "\n" << strJson;
    EXPECT_EQ(v.vecMembers.front().first, "time");
    EXPECT_EQ(v["time"].strValue, "2026-01-02 03:04:05");
    EXPECT_EQ(v["printer"].strValue, "Office \xc3\xa9");
    EXPECT_EQ(v["result"].strValue, "attention");
    EXPECT_EQ(v["exit_code"].Int(), 1);
    EXPECT_TRUE(v["reachable"].bValue);
    EXPECT_EQ(v["channel"].strValue, "0x10000005");
    EXPECT_TRUE(v["failure"].IsNull());
    EXPECT_EQ(v["status"]["real"].Int(), 2);
    EXPECT_EQ(v["status"]["simple"].Int(), 10);
    EXPECT_EQ(v["status"]["notify"].Int(), 12);
    EXPECT_EQ(v["status"]["detail"].strValue, "Replace the following ink cartridges:\r\nMagenta VK713\r\n");
    EXPECT_EQ(v["status_code"].Int(), 0);
    EXPECT_EQ(v["error_code"].Int(), 5);
    EXPECT_FALSE(v["printing"].bValue);
    ASSERT_EQ(v["warnings"].Size(), 1u);
    EXPECT_EQ(v["warnings"][0].Int(), 0x13);
    ASSERT_EQ(v["inks"].Size(), 3u);
    EXPECT_EQ(v["inks"][0]["type"].strValue, "MK");
    EXPECT_EQ(v["inks"][0]["level"].Int(), 90);
    // Level 255 becomes null, so a reader can't take it for a percentage; level_code still carries
    // the raw number.
    EXPECT_TRUE(v["inks"][1]["level"].IsNull());
    EXPECT_EQ(v["inks"][1]["level_code"].Int(), 255);
    EXPECT_EQ(v["inks"][2]["name"].strValue, "Magenta");
    EXPECT_EQ(v["inks"][2]["number"].strValue, "VK713");
    EXPECT_EQ(v["job"]["id"].Int(), 17);
    EXPECT_EQ(v["job"]["name"].strValue, "Quarterly \"report\".pdf");
    EXPECT_EQ(v["paper_remaining"]["amount"].Int(), 300);
    EXPECT_DOUBLE_EQ(v["paper_remaining"]["value"].dValue, 3.0);
    EXPECT_EQ(v["paper_remaining"]["unit"].strValue, "m");
    EXPECT_EQ(v["trouble_shooting"]["action"].strValue, "ink replacement window");
    EXPECT_EQ(v["trouble_shooting"]["parameter"].Int(), 2);

    // No time is passed, so the key must be left out. v still holds the first document, so this
    // check also needs ParseJson to replace the old members.
    ASSERT_TRUE(pmtest::ParseJson(pm::RenderStatusJson(UnreachableReport()), v, strError)) << strError;
    EXPECT_FALSE(v.Has("time"));
    EXPECT_FALSE(v["reachable"].bValue);
    EXPECT_EQ(v["exit_code"].Int(), 2);
    EXPECT_EQ(v["failure"].strValue, "the printer does not answer (result -10)");
    for (const char* pszKey : {"channel", "status_code", "error_code", "printing", "warnings", "inks", "job",
                               "paper_remaining"}) {
        // Has tells a key that is present with null from one that is absent; the keys must stay
        // even when nothing was read.
        EXPECT_TRUE(v.Has(pszKey)) << pszKey;
        EXPECT_TRUE(v[pszKey].IsNull()) << pszKey;
    }
}

TEST(StatusReportWatch, OneLineWithTheMainItems) {
    const std::string strLine = pm::RenderWatchLine(InkOutReport(), "12:00:00");
    // The whole line is compared, so order, separators and spacing all count, unlike in the text
    // test.
    EXPECT_EQ(strLine,
              "12:00:00 | attention | real 2, simple 10, notify 12 | Ink out: Replace the following ink cartridges: "
              "Magenta VK713 | inks MK 90%, CY no cartridge (NA), MA 0% | warnings 0x13 | job 17 "
              "\"Quarterly \"report\".pdf\" | paper 3.00 m");
    // The ink, warning, job and paper parts are dropped here, and the failure reason ends the
    // line.
    EXPECT_EQ(pm::RenderWatchLine(UnreachableReport(), "t"),
              "t | unreachable | real 22, simple 14, notify 14 | Communication error | the printer does not answer "
              "(result -10)");
}

// Texts from the printer (job names, device ID values) and from the resource library cannot
// break a line of the text form, nor forge one.
TEST(StatusReportText, ControlCharactersOfTheValuesAreEscaped) {
    struct Case {
        const char* pszName;
        std::wstring strJobName;
        const char* pszJobLine;
    };
    const Case cases[] = {
        {"a forged result line", L"x\nResult:           normal (exit 0)",
         "Job:              17 \"x\\nResult:           normal (exit 0)\"\n"},
        {"carriage return and tab", L"a\rb\tc", "Job:              17 \"a\\rb\\tc\"\n"},
        {"an escape sequence", L"\x1B[2J\x1B[1;1H", "Job:              17 \"\\x1B[2J\\x1B[1;1H\"\n"},
        {"NUL and DEL", std::wstring(L"a\0b\x7F", 4), "Job:              17 \"a\\x00b\\x7F\"\n"},
        {"C1 next line", L"a\x85" L"b", "Job:              17 \"a\\u0085b\"\n"},
        {"line separator", L"a\u2028b\u2029", "Job:              17 \"a\\u2028b\\u2029\"\n"},
        {"letters stay", L"Caf\u00e9 \u6F22", "Job:              17 \"Caf\xc3\xa9 \xe6\xbc\xa2\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        StatusReport report = InkOutReport();
        report.job.strName = c.strJobName;
        report.strPrinter = c.strJobName;
        const std::string strText = pm::RenderStatusText(report);
        EXPECT_NE(strText.find(c.pszJobLine), std::string::npos) << strText;
        // Exactly one result line, the last one; no control character but the line ends.
        EXPECT_EQ(strText.find("\nResult:"), strText.rfind("\nResult:"));
        EXPECT_EQ(strText.rfind("Result:           attention (exit 1)\n"), strText.size() - 37);
        for (char ch : strText) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << int(ch);
        const std::string strWatch = pm::RenderWatchLine(report, "t");
        for (char ch : strWatch) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) << int(ch);
    }
    // A message keeps its own lines, indented; other control characters in them are escaped.
    StatusReport report = InkOutReport();
    report.strDetail = L"first\r\nsec\x1Bond\n";
    EXPECT_NE(pm::RenderStatusText(report).find("Detail:           first\n                  sec\\x1Bond\n"),
              std::string::npos);
}

// What a read that gave no reply says: the step that failed and why.
TEST(StatusReportText, AFailedReadNamesTheStepThatFailed) {
    using pm::OneShotStep;
    const struct {
        OneShotStep eStep;
        int nResult;
        const wchar_t* pszText;
    } cases[] = {
        {OneShotStep::Load, -52, L"the printer cannot be opened or names no driver (result -52)"},
        {OneShotStep::Load, -53, L"the bidirectional library cannot be loaded (result -53)"},
        {OneShotStep::Load, -54, L"the bidirectional library lacks an entry point (result -54)"},
        {OneShotStep::Initialize, -3, L"the bidirectional library did not start (result -3)"},
        {OneShotStep::Initialize, -99, L"the bidirectional library failed while starting (result -99)"},
        // -4 is an empty device ID only where the device ID is read.
        {OneShotStep::ModelCheck, -4, L"the printer sent an empty device ID (result -4)"},
        {OneShotStep::StatusRead, -4, L"the status could not be read (result -4)"},
        {OneShotStep::ModelCheck, -57, L"the printer reports another model than its driver's (result -57)"},
        {OneShotStep::ModelCheck, -3, L"the printer's device ID could not be read (result -3)"},
        {OneShotStep::ModelCheck, -99, L"the bidirectional library failed while reading the device ID (result -99)"},
        {OneShotStep::ChannelList, 0, L"the printer lists no channels (result 0)"},
        {OneShotStep::ChannelList, -55, L"the printer offers no status channel (result -55)"},
        {OneShotStep::ChannelList, -56, L"out of memory while reading the printer's channel list (result -56)"},
        {OneShotStep::ChannelList, -6, L"the printer's channel list could not be read (result -6)"},
        {OneShotStep::ChannelOpen, 0, L"the status channel could not be opened (result 0)"},
        {OneShotStep::ChannelOpen, -99,
         L"the bidirectional library failed while opening the status channel (result -99)"},
        {OneShotStep::StatusRead, 0, L"the printer sent no status (result 0)"},
        {OneShotStep::StatusRead, -10, L"the printer does not answer (result -10)"},
        {OneShotStep::StatusRead, -17, L"the printer's status cannot be read now (result -17)"},
        {OneShotStep::StatusRead, -56, L"out of memory while reading the status (result -56)"},
        {OneShotStep::StatusRead, -99, L"the bidirectional library failed while reading the status (result -99)"},
        {OneShotStep::None, -50, L"the status read was not made (result -50)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pm::ReadFailureText(c.eStep, c.nResult), c.pszText)
            << static_cast<int>(c.eStep) << " " << c.nResult;
    }
}

TEST(StatusReportCompare, AnyChangeCounts) {
    const StatusReport base = InkOutReport();
    // The two reports are built separately, so equality has to come from their contents.
    EXPECT_TRUE(base == InkOutReport());
    StatusReport changed = base;
    changed.vecInks[0].nLevel = 89;
    EXPECT_FALSE(changed == base);
    // Restoring the base leaves one difference at a time; otherwise the changed ink level would
    // hide a comparison that ignores the job name.
    changed = base;
    changed.job.strName += L"x";
    EXPECT_FALSE(changed == base);
    changed = base;
    changed.strFailure = L"x";
    EXPECT_FALSE(changed == base);
}

}  // namespace
