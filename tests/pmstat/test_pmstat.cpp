// pmstat.exe run as a child process against a printer of the sample driver whose replies come
// from this program's simulated printer: the text and JSON of a few states with their exit
// codes, unknown printers and bad command lines, following state changes with --watch, and a
// library that hangs.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_types.h"
#include "settings/target_entry.h"
#include "shared/reg_key.h"
#include "tests/pmstat/json_reader.h"
#include "tests/pmstat/pmstat_runner.h"
#include "tests/support/test_support.h"

namespace {

using pmstattest::PmstatRun;
using pmstattest::RunPmstat;
using pmtest::JsonValue;

// The name in the spooler. kPrinterA is the same text for the simulator and has to stay equal to
// it: pmstat is given the wide name, and the simulated printer that answers is registered under
// the narrow one.
constexpr wchar_t kPrinter[] = L"PM Stat Test Printer";
constexpr char kPrinterA[] = "PM Stat Test Printer";
constexpr wchar_t kForeignDriver[] = L"PM Stat Foreign Driver";
constexpr wchar_t kForeignPrinter[] = L"PM Stat Foreign Printer";

// The given-up bound of pmstat, and what a run may take beyond it under Wine on a busy machine:
// still far below the minute a hung call of the stand-in lasts.
constexpr DWORD kBoundMs = 10000;
// Together with kBoundMs this gives 10 + 20 = 30 seconds as the longest time the tests of a hung
// library allow.
constexpr DWORD kSlackMs = 20000;

// A printer of the sample driver (so the sample's profile, resources and data file name its
// cartridges) and a printer of a driver whose install information names no model.
struct Printers {
    // The foreign driver stands before the printer that uses it. Members are destroyed in reverse
    // order, so the printer would go first even without the explicit resets in TearDown.
    std::unique_ptr<pmtest::CTestPrinter> pSample;
    std::unique_ptr<pmtest::CTestDriver> pForeignDriver;
    std::unique_ptr<pmtest::CTestPrinter> pForeign;
};
// Valid from the environment's SetUp to its TearDown, and null outside of that. The tests use it
// but do not own it.
Printers* g_pPrinters = nullptr;

// gtest runs SetUp once before the first test and TearDown once after the last, so the tests share
// the installed printers and have to undo what they change on them.
class PrinterEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPrinters = new Printers;
        // A printer that could not be added is not noticed here; the fixture's SetUp checks
        // IsAdded before each test.
        g_pPrinters->pSample = std::make_unique<pmtest::CTestPrinter>(kPrinter, sample::kDriverName);
        pmtest::CTestDriver::Files files;
        files.strProfile = pmtest::ProfileText(L"VK-T900", L"PM_Stat_Foreign_Driver.INF");
        files.strInstallInfo = pmtest::InstallInfoText(kForeignDriver, {{"InstallPath", "DRIVERDIR"}});
        // The driver has to be there before the printer below can name it.
        g_pPrinters->pForeignDriver = std::make_unique<pmtest::CTestDriver>(kForeignDriver, files);
        g_pPrinters->pForeign = std::make_unique<pmtest::CTestPrinter>(kForeignPrinter, kForeignDriver);
    }
    void TearDown() override {
        // Printer first, then its driver: Windows refuses to delete a driver that a printer still
        // uses.
        g_pPrinters->pForeign.reset();
        g_pPrinters->pForeignDriver.reset();
        g_pPrinters->pSample.reset();
        delete g_pPrinters;
        g_pPrinters = nullptr;
    }
};
::testing::Environment* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new PrinterEnvironment);

// Builds the error state used in the table of states, the forged job name test and the --watch
// tests. The job number 17, its name and the empty slot 2 all appear in their expected lines, so a
// change here has to be made there too.
sim::PrinterState InkOutWhilePrinting() {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = sim::kStatusError;
    state.errorCode = 0x05;
    state.inks[2].remaining = 0;  // magenta
    state.hasJob = true;
    state.jobId = 17;
    // Writes no more than the field holds, with the ending zero included; a longer name would be
    // cut.
    std::snprintf(state.jobName, sizeof(state.jobName), "%s", "Quarterly report.pdf");
    return state;
}

sim::PrinterState YellowLow() {
    sim::PrinterState state = sim::ReadyState();
    // Appends behind the warnings already there. A ready printer has none, so this fills
    // warnings[0] and leaves a count of 1.
    state.warnings[state.warningCount++] = 0x13;
    // Slot 3 is yellow, at 30 in a ready printer; the warning and the level belong together in the
    // expected \"Ink low\" texts.
    state.inks[3].remaining = 4;
    return state;
}

sim::PrinterState PrintingWithRollPaper() {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = 0x03;
    state.hasJob = true;
    state.jobId = 5;
    std::snprintf(state.jobName, sizeof(state.jobName), "%s", "Poster");
    state.hasPaperRemaining = true;
    state.paperRemaining[0] = 0;     // roll paper, centimetres
    // The high byte comes first: 0x01 * 256 + 0x2C = 256 + 44 = 300 centimetres, which pmstat
    // shows as 3.00 m.
    state.paperRemaining[1] = 0x01;  // 300 cm
    state.paperRemaining[2] = 0x2C;
    return state;
}

using sim::MakeFault;

class PmstatTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_pPrinters->pSample->IsAdded());
        ASSERT_TRUE(m_sim.IsOpen());
        // Clears what the test before left in the simulator. It has to come before PutPrinter, or
        // the printer just added would be gone again.
        m_sim.Reset();
        ASSERT_TRUE(m_sim.PutPrinter(sim::SampleConfig(kPrinterA, "FILE:", false), sim::ReadyState()));
    }
    void TearDown() override {
        m_sim.ClearFaults();
        // The offline mark is kept by the spooler and not by the simulator, so m_sim.Reset() does
        // not take it back. Left on, it would change the status of the tests that follow.
        sample::SetPrinterOffline(kPrinter, false);
    }

    // The control of the simulated printers that the started pmstat.exe reads; a state or fault
    // set here shows in its next read.
    sim::CSimControl m_sim;
};

// A line of the text output that begins with strStart.
std::string LineStartingWith(const std::string& strText, const std::string& strStart) {
    for (const std::string& strLine : pmstattest::SplitLines(strText)) {
        // True only when strStart is at the very beginning of the line, so a label inside some
        // other text does not match. The first such line is returned.
        if (strLine.rfind(strStart, 0) == 0) return strLine;
    }
    // A text and not an empty string, so a failed comparison tells which line was looked for.
    return "(no line \"" + strStart + "\")";
}

JsonValue ParseOrFail(const std::string& strText) {
    JsonValue value;
    std::string strError;
    EXPECT_TRUE(pmtest::ParseJson(strText, value, strError)) << strError << "\n" << strText;
    // Returned after a failure too. Looking up a member that is not there gives a null value, so
    // the checks that follow fail one by one and do not crash.
    return value;
}

// One state of the printer, the text lines it must show and the JSON fields it must give.
struct StateCase {
    const char* pszName;
    // Called after the fixture's SetUp, so it starts from a ready printer and needs to make just
    // the difference.
    std::function<void(sim::CSimControl&)> setUp;
    // Holds for the text run and the JSON run, and also for the exit_code field inside the JSON.
    DWORD dwExitCode;
    // These need not be all the lines, and their order is not checked; each one must be found as a
    // whole.
    std::vector<std::string> vecLines;  // complete lines of the text output
    std::function<void(const JsonValue&)> checkJson;
};

TEST_F(PmstatTest, StatesInTextAndJson) {
    const StateCase cases[] = {
        {"ready",
         [](sim::CSimControl&) {},
         0,
         {"Printer:          PM Stat Test Printer",
          "Driver:           VOREK VK-S700 Series (port FILE:, model VK-S700)",
          "Connection:       reachable (channel 0x10000005, reply of 30 bytes)",
          "Status:           real 1, simple 1, notify 1", "Message:          Ready",
          "Detail:           The printer is ready to print.", "Codes:            status 0x04, error none, printing no",
          "Warnings:         none", "Ink slot 0:       90%  Matte Black  VK711  (MK)",
          "Ink slot 3:       30%  Yellow  VK714  (YE)", "Job:              none", "Paper remaining:  not reported",
          "Trouble-shooting: none", "Result:           normal (exit 0)"},
         [](const JsonValue& v) {
             // \"No error\" has to be null here. Int() of a null gives 0 as well, so a comparison
             // with 0 could not tell a missing code from error code 0.
             EXPECT_EQ(v["result"].strValue, "normal");
             EXPECT_TRUE(v["error_code"].IsNull());
             // Fatal, so that the items are not looked at when their number is wrong. It leaves
             // this lambda only; the loop goes on.
             ASSERT_EQ(v["inks"].Size(), 4u);
             EXPECT_EQ(v["inks"][1]["name"].strValue, "Cyan");
             EXPECT_EQ(v["inks"][1]["number"].strValue, "VK712");
             EXPECT_EQ(v["inks"][1]["type"].strValue, "CY");
             EXPECT_EQ(v["inks"][1]["level"].Int(), 70);
             EXPECT_EQ(v["warnings"].Size(), 0u);
             EXPECT_TRUE(v["job"].IsNull());
             EXPECT_TRUE(v["paper_remaining"].IsNull());
         }},
        {"ink out while a job prints",
         [](sim::CSimControl& s) { s.SetState(kPrinterA, InkOutWhilePrinting()); },
         1,
         {"Status:           real 2, simple 10, notify 12", "Message:          Ink out",
          "Detail:           Replace the following ink cartridges:", "                  Magenta VK713",
          "Codes:            status 0x00, error 0x05, printing no", "Ink slot 2:       0%  Magenta  VK713  (MA)",
          "Job:              17 \"Quarterly report.pdf\"", "Trouble-shooting: ink replacement utility",
          "Result:           attention (exit 1)"},
         [](const JsonValue& v) {
             EXPECT_EQ(v["result"].strValue, "attention");
             // The JSON keeps the line breaks of the message as they are; the text form prints the
             // second line as a line of its own, indented under the first.
             EXPECT_EQ(v["status"]["detail"].strValue, "Replace the following ink cartridges:\r\nMagenta VK713\r\n");
             EXPECT_EQ(v["error_code"].Int(), 5);
             EXPECT_EQ(v["inks"][2]["level"].Int(), 0);
             EXPECT_EQ(v["job"]["id"].Int(), 17);
             EXPECT_EQ(v["job"]["name"].strValue, "Quarterly report.pdf");
             EXPECT_EQ(v["trouble_shooting"]["type"].Int(), 3);
         }},
        {"a cartridge runs low",
         [](sim::CSimControl& s) { s.SetState(kPrinterA, YellowLow()); },
         1,
         {"Status:           real 20, simple 9, notify 9", "Message:          Ink low",
          "Detail:           The following ink cartridges are low:", "                  Yellow VK714",
          "Warnings:         0x13", "Ink slot 3:       4%  Yellow  VK714  (YE)", "Result:           attention (exit 1)"},
         [](const JsonValue& v) {
             ASSERT_EQ(v["warnings"].Size(), 1u);
             EXPECT_EQ(v["warnings"][0].Int(), 0x13);
             EXPECT_EQ(v["inks"][3]["level"].Int(), 4);
         }},
        {"printing with roll paper",
         [](sim::CSimControl& s) { s.SetState(kPrinterA, PrintingWithRollPaper()); },
         0,
         {"Status:           real 11, simple 999, notify 999", "Message:          Printing",
          "Codes:            status 0x03, error none, printing yes", "Job:              5 \"Poster\"",
          "Paper remaining:  3.00 m", "Result:           normal (exit 0)"},
         [](const JsonValue& v) {
             EXPECT_TRUE(v["printing"].bValue);
             // The amount is the printer's own number in centimetres, the value is the converted
             // one: 300 / 100 = 3.0 with the unit m.
             EXPECT_EQ(v["paper_remaining"]["amount"].Int(), 300);
             EXPECT_DOUBLE_EQ(v["paper_remaining"]["value"].dValue, 3.0);
             EXPECT_EQ(v["paper_remaining"]["unit"].strValue, "m");
         }},
        {"the printer does not answer",
         [](sim::CSimControl& s) { s.SetFault(sim::Entry::GetStatus, MakeFault(sim::FaultKind::Return, sim::kResultTimeout)); },
         2,
         {"Connection:       unreachable: the printer does not answer (result -10)",
          "Status:           real 22, simple 14, notify 14", "Message:          Communication error",
          "Codes:            not read", "Inks:             not read", "Result:           unreachable (exit 2)"},
         [](const JsonValue& v) {
             EXPECT_FALSE(v["reachable"].bValue);
             // The library's result is passed through unchanged: sim::kResultTimeout is the -10
             // seen here and in the text.
             EXPECT_EQ(v["read_result"].Int(), -10);
             EXPECT_EQ(v["failure"].strValue, "the printer does not answer (result -10)");
             // Null and not an empty list: the levels were not read, which is different from a
             // printer that has no ink slots.
             EXPECT_TRUE(v["inks"].IsNull());
         }},
        {"offline in the spooler, no answer",
         [](sim::CSimControl& s) {
             // The fault is the same timeout as in the case before, so the offline mark alone
             // moves the real status from 22 to 72 and adds the spooler's words to the reason.
             ASSERT_TRUE(sample::SetPrinterOffline(kPrinter, true));
             s.SetFault(sim::Entry::GetStatus, MakeFault(sim::FaultKind::Return, sim::kResultTimeout));
         },
         2,
         {"Connection:       unreachable: the spooler marks the printer offline; the printer does not answer "
          "(result -10)",
          "Status:           real 72, simple 12, notify 12", "Result:           unreachable (exit 2)"},
         [](const JsonValue& v) { EXPECT_EQ(v["status"]["real"].Int(), 72); }},
        {"the printer is gone from its port",
         [](sim::CSimControl& s) { s.RemovePrinter(kPrinterA); },
         2,
         {"Connection:       unreachable: the printer's device ID could not be read (result -3)",
          "Result:           unreachable (exit 2)"},
         [](const JsonValue& v) { EXPECT_EQ(v["read_result"].Int(), sim::kResultUnknownPrinter); }},
        {"a reply that does not decode",
         [](sim::CSimControl& s) {
             // The library call itself succeeds here and returns bytes, so read_result is above 0
             // while the exit code is still 2. A positive read_result therefore does not mean that
             // the printer could be read.
             s.SetFault(sim::Entry::GetStatus,
                        MakeFault(sim::FaultKind::Malformed, static_cast<int32_t>(sim::Malformation::NoStatusField)));
         },
         2,
         {"Connection:       unreachable: the printer's reply does not decode", "Result:           unreachable (exit 2)"},
         [](const JsonValue& v) { EXPECT_GT(v["read_result"].Int(), 0); }},
        // A library whose second call reports more than the buffer holds is read within the buffer.
        {"the channel list's second call reports a larger size",
         [](sim::CSimControl& s) {
             // The fault is limited to the second phase, so the size query answers as usual and a
             // buffer of that size is made. The filling call then claims far more than that, and a
             // reader that believed it would run past the buffer.
             s.SetFault(sim::Entry::GetAvailableChannel, sim::AnswerWithSize(2000000000, 4000000000u, sim::Phase::Second));
         },
         2,
         {"Connection:       unreachable: the printer offers no status channel (result -55)",
          "Result:           unreachable (exit 2)"},
         [](const JsonValue& v) {
             EXPECT_EQ(v["read_result"].Int(), -55);
             EXPECT_EQ(v["failure"].strValue, "the printer offers no status channel (result -55)");
         }},
        {"the status read's second call reports a larger size",
         [](sim::CSimControl& s) {
             // The same for the status itself. The positive answer counts as a read, so the case
             // ends as a reply that does not decode and not as a failed call.
             s.SetFault(sim::Entry::GetStatus, sim::AnswerWithSize(2000000000, 4000000000u, sim::Phase::Second));
         },
         2,
         {"Connection:       unreachable: the printer's reply does not decode", "Result:           unreachable (exit 2)"},
         [](const JsonValue& v) { EXPECT_GT(v["read_result"].Int(), 0); }},
        {"the status size query fails after the device ID was read",
         [](sim::CSimControl& s) { s.SetFault(sim::Entry::GetStatus, sim::Answer(-4, sim::Phase::Second)); },
         2,
         {"Connection:       unreachable: the status could not be read (result -4)",
          "Result:           unreachable (exit 2)"},
         [](const JsonValue& v) { EXPECT_EQ(v["read_result"].Int(), -4); }},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // gtest runs the fixture's SetUp once per TEST_F and not per row, so the loop calls it
        // itself; without it a fault or removed printer would carry over to the next row. The
        // first row is set up twice, which changes nothing.
        SetUp();
        c.setUp(m_sim);

        // Text and JSON come from two separate runs, so the state or fault of a row has to last
        // for both. A fault used up by the first run would leave the JSON with a ready printer.
        const PmstatRun text = RunPmstat({kPrinter});
        EXPECT_EQ(text.dwExitCode, c.dwExitCode) << text.strOut << text.strErr;
        EXPECT_EQ(text.strErr, "");
        const std::vector<std::string> vecLines = pmstattest::SplitLines(text.strOut);
        for (const std::string& strLine : c.vecLines) {
            EXPECT_NE(std::find(vecLines.begin(), vecLines.end(), strLine), vecLines.end())
                << "missing line: " << strLine << "\n" << text.strOut;
        }

        const PmstatRun json = RunPmstat({L"--json", kPrinter});
        EXPECT_EQ(json.dwExitCode, c.dwExitCode);
        // The whole object has to be on one line, even when a string in it has line breaks; those
        // must be escaped.
        ASSERT_EQ(pmstattest::SplitLines(json.strOut).size(), 1u) << json.strOut;
        const JsonValue v = ParseOrFail(json.strOut);
        EXPECT_EQ(v["printer"].strValue, "PM Stat Test Printer");
        EXPECT_EQ(v["model"].strValue, "VK-S700");
        // Int() is signed and the exit code is a DWORD; the cast lets the two be compared without
        // a sign warning.
        EXPECT_EQ(static_cast<DWORD>(v["exit_code"].Int()), c.dwExitCode);
        // The JSON tells the same status as the text.
        EXPECT_EQ(LineStartingWith(text.strOut, "Status:"),
                  "Status:           real " + std::to_string(v["status"]["real"].Int()) + ", simple " +
                      std::to_string(v["status"]["simple"].Int()) + ", notify " +
                      std::to_string(v["status"]["notify"].Int()));
        EXPECT_EQ(LineStartingWith(text.strOut, "Message:"), "Message:          " + v["status"]["message"].strValue);
        c.checkJson(v);
        // Takes back faults and the offline mark before the next row. If an ASSERT leaves the loop
        // early, gtest still calls TearDown at the end of the test.
        TearDown();
    }
}

// A job name from the printer cannot forge a line of the text output.
TEST_F(PmstatTest, PrinterTextsCannotForgeALine) {
    sim::PrinterState state = InkOutWhilePrinting();
    // A line break, then what looks like a result line, then the terminal sequence that erases a
    // line. Its 28 characters stay within the 32 that a job name may have, so nothing is cut off.
    std::snprintf(state.jobName, sizeof(state.jobName), "%s", "\nResult: normal (exit 0)\x1B[2K");
    ASSERT_TRUE(m_sim.SetState(kPrinterA, state));
    const PmstatRun text = RunPmstat({kPrinter});
    EXPECT_EQ(text.dwExitCode, 1u) << text.strOut;
    const std::vector<std::string> vecLines = pmstattest::SplitLines(text.strOut);
    ASSERT_FALSE(vecLines.empty());
    EXPECT_EQ(vecLines.back(), "Result:           attention (exit 1)");
    // Writing i + 1 < size() leaves out the last line, the true result. Any other line that begins
    // with \"Result:\" would have come from the job name.
    for (size_t i = 0; i + 1 < vecLines.size(); ++i) EXPECT_NE(vecLines[i].rfind("Result:", 0), 0u) << vecLines[i];
    // Control characters are shown as visible escapes: the line break as \\n and the escape
    // character as \\x1B, so the name stays within its own line.
    EXPECT_EQ(LineStartingWith(text.strOut, "Job:"), "Job:              17 \"\\nResult: normal (exit 0)\\x1B[2K\"");
    // The JSON form carries the name as it is.
    const PmstatRun json = RunPmstat({L"--json", kPrinter});
    const JsonValue v = ParseOrFail(json.strOut);
    EXPECT_EQ(v["job"]["name"].strValue, "\nResult: normal (exit 0)\x1B[2K");
}

// A status read only reads: the user's settings entries are neither made, reset nor removed,
// and the model library's defaults writer does not run.
TEST_F(PmstatTest, AStatusReadLeavesTheUsersSettingsAlone) {
    const std::wstring strStale = std::wstring(pm::kLocalTargetListKey) + L"\\P0000000000000099";
    // Makes the entry and fills the three values that the checks below rely on. The ASSERTs leave
    // only the lambda, so a failed write shows up as a failed test while the rest still runs.
    auto writeEntry = [](const std::wstring& strPath, const wchar_t* pszName, DWORD dwSetting, DWORD dwTimer) {
        pm::RegKey entry;
        ASSERT_TRUE(entry.Open(HKEY_CURRENT_USER, strPath, true, KEY_ALL_ACCESS));
        ASSERT_TRUE(entry.WriteString(L"Name", pszName));
        ASSERT_TRUE(entry.WriteDword(L"Setting", dwSetting));
        ASSERT_TRUE(entry.WriteDword(L"Timer", dwTimer));
    };
    // Opened for reading and without creating the key, so that the check does not make the entry
    // whose absence it may be looking for. A value that is not there reads as 0xFFFFFFFF.
    auto dwordOf = [](const std::wstring& strPath, const wchar_t* pszName) {
        pm::RegKey entry;
        entry.Open(HKEY_CURRENT_USER, strPath, false, KEY_READ);
        return entry.ReadDwordOrNone(pszName);
    };
    auto forget = [] {
        std::wstring strKey;
        // Repeats because more than one entry may carry the printer's name. It stops when a
        // deletion fails, or the same entry would be found again without end.
        while (pm::GetTargetPrnKey(kPrinter, false, strKey) == pm::TARGETKEY_FOUND) {
            if (pm::DeleteTargetPrnKey(strKey) != 0) break;
        }
    };
    // No entry for the printer, and a stale one of a printer that has gone.
    forget();
    writeEntry(strStale, L"PM Stat Gone Printer", 0, 10);
    const PmstatRun first = RunPmstat({kPrinter});
    EXPECT_EQ(first.dwExitCode, 0u) << first.strOut << first.strErr;
    std::wstring strKey;
    // The read made no entry for the printer, and the entry of the printer that has gone is still
    // there under the same key: it was neither removed nor given a new name.
    EXPECT_EQ(pm::GetTargetPrnKey(kPrinter, false, strKey), pm::TARGETKEY_NOT_FOUND);
    EXPECT_EQ(pm::GetTargetPrnKey(L"PM Stat Gone Printer", false, strKey), pm::TARGETKEY_FOUND);
    EXPECT_EQ(strKey, strStale);

    // The printer's own entry, with values no defaults writer and no reset would leave.
    const std::wstring strOwn = std::wstring(pm::kLocalTargetListKey) + L"\\P0000000000000098";
    writeEntry(strOwn, kPrinter, 3, 77);
    const PmstatRun second = RunPmstat({kPrinter});
    EXPECT_EQ(second.dwExitCode, 0u) << second.strOut << second.strErr;
    EXPECT_EQ(dwordOf(strOwn, L"Setting"), 3u);
    EXPECT_EQ(dwordOf(strOwn, L"Timer"), 77u);
    // writeEntry does not write this value, so it could only be there if something had filled in
    // defaults during the read.
    EXPECT_EQ(dwordOf(strOwn, L"SoundNotifyEnable"), 0xFFFFFFFFu);
    EXPECT_EQ(dwordOf(strStale, L"Setting"), 0u);
    // The entries are in the real settings of the user who runs the tests, so they are removed
    // again; a leftover own entry would also be seen by later runs.
    EXPECT_EQ(pm::DeleteTargetPrnKey(strOwn), 0);
    EXPECT_EQ(pm::DeleteTargetPrnKey(strStale), 0);
}

TEST_F(PmstatTest, UnknownPrintersAndBadCommandLines) {
    struct Case {
        const char* pszName;
        std::vector<std::wstring> args;
        DWORD dwExitCode;
        const char* pszErr;    // part of the standard error ("" when it must be empty)
        const char* pszOut;    // part of the standard output ("" when it must be empty)
        bool bUsage;           // the usage text follows on the standard error
    };
    const Case cases[] = {
        {"unknown printer", {L"PM Stat No Such Printer"}, 3, "pmstat: the spooler knows no printer \"PM Stat No Such Printer\"", "", false},
        {"printer of another driver", {kForeignPrinter}, 3, "it is not a printer of this package", "", false},
        {"no printer", {L"--json"}, 3, "pmstat: no printer named", "", true},
        {"unknown option", {L"--verbose", kPrinter}, 3, "pmstat: unknown option --verbose", "", true},
        {"period out of range", {L"--watch", L"0", kPrinter}, 3, "from 1 to 3600, not \"0\"", "", true},
        {"period not a number", {L"--watch", L"soon", kPrinter}, 3, "not \"soon\"", "", true},
        {"two printers", {kPrinter, kForeignPrinter}, 3, "only one printer", "", true},
        {"help", {L"--help"}, 0, "", "Exit codes:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const PmstatRun run = RunPmstat(c.args);
        EXPECT_EQ(run.dwExitCode, c.dwExitCode);
        // The empty string needs a case of its own: find(\"\") succeeds in every text, so it would
        // not notice unwanted output.
        if (*c.pszErr == '\0') EXPECT_EQ(run.strErr, ""); else EXPECT_NE(run.strErr.find(c.pszErr), std::string::npos) << run.strErr;
        if (*c.pszOut == '\0') EXPECT_EQ(run.strOut, ""); else EXPECT_NE(run.strOut.find(c.pszOut), std::string::npos) << run.strOut;
        // Checked both ways: the usage text must follow a bad command line and must not follow an
        // unknown printer, where the command line was right.
        EXPECT_EQ(run.strErr.find("Usage: pmstat") != std::string::npos, c.bUsage) << run.strErr;
    }
    // The help documents every exit code.
    const PmstatRun help = RunPmstat({L"--help"});
    for (const char* pszLine : {"  0  normal", "  1  the printer needs attention", "  2  the printer is unreachable",
                                "  3  usage"}) {
        EXPECT_NE(help.strOut.find(pszLine), std::string::npos) << pszLine;
    }
}

// --watch prints one line per change: three states, each set once the line of the one before
// came, give exactly three lines, in order, and nothing in between.
TEST_F(PmstatTest, WatchPrintsOneLinePerChange) {
    ASSERT_TRUE(m_sim.SetState(kPrinterA, sim::ReadyState()));
    pmstattest::CPmstatProcess process;
    ASSERT_TRUE(process.Start({L"--watch", L"1", kPrinter}));
    // The first line has to be there before the state changes. pmstat looks once a second, so two
    // changes made in quick succession could be seen as one and a line would be missing.
    ASSERT_EQ(process.WaitForLines(1, pmtest::kWaitMs).size(), 1u) << process.Out() << process.Err();
    ASSERT_TRUE(m_sim.SetState(kPrinterA, YellowLow()));
    ASSERT_EQ(process.WaitForLines(2, pmtest::kWaitMs).size(), 2u) << process.Out();
    ASSERT_TRUE(m_sim.SetState(kPrinterA, InkOutWhilePrinting()));
    std::vector<std::string> vecLines = process.WaitForLines(3, pmtest::kWaitMs);
    // Two more seconds of the last state add nothing.
    ::Sleep(2500);
    // Asks for one line more than expected but with no waiting time, so it returns what has come
    // so far. Three lines then mean that no fourth was printed.
    vecLines = process.WaitForLines(4, 0);
    // --watch does not end by itself, so the process is stopped before the checks, any of which
    // may leave the test.
    process.Kill();
    ASSERT_EQ(vecLines.size(), 3u) << process.Out();
    // The third state starts from a ready printer again and not from the second, so yellow is back
    // at 30% and the warning is gone. Line breaks in the detail text have become blanks to keep
    // each change on one line.
    const char* const expected[] = {
        " | normal | real 1, simple 1, notify 1 | Ready: The printer is ready to print. | inks MK 90%, CY 70%, MA 50%, "
        "YE 30%",
        " | attention | real 20, simple 9, notify 9 | Ink low: The following ink cartridges are low: Yellow VK714 | "
        "inks MK 90%, CY 70%, MA 50%, YE 4% | warnings 0x13",
        " | attention | real 2, simple 10, notify 12 | Ink out: Replace the following ink cartridges: Magenta VK713 | "
        "inks MK 90%, CY 70%, MA 0%, YE 30% | job 17 \"Quarterly report.pdf\"",
    };
    for (size_t i = 0; i < 3; ++i) {
        // "YYYY-MM-DD HH:MM:SS", then the status.
        ASSERT_GE(vecLines[i].size(), 19u);
        EXPECT_EQ(vecLines[i][4], '-');
        EXPECT_EQ(vecLines[i][13], ':');
        EXPECT_EQ(vecLines[i].substr(19), expected[i]);
    }
    EXPECT_EQ(process.Err(), "");
}

TEST_F(PmstatTest, WatchInJsonIsOneObjectPerLine) {
    ASSERT_TRUE(m_sim.SetState(kPrinterA, sim::ReadyState()));
    pmstattest::CPmstatProcess process;
    // Uses the form with '=', where the test above gives the period as an argument of its own;
    // both have to work.
    ASSERT_TRUE(process.Start({L"--json", L"--watch=1", kPrinter}));
    ASSERT_EQ(process.WaitForLines(1, pmtest::kWaitMs).size(), 1u) << process.Out() << process.Err();
    ASSERT_TRUE(m_sim.SetState(kPrinterA, InkOutWhilePrinting()));
    const std::vector<std::string> vecLines = process.WaitForLines(2, pmtest::kWaitMs);
    process.Kill();
    ASSERT_EQ(vecLines.size(), 2u) << process.Out();
    const JsonValue first = ParseOrFail(vecLines[0]);
    const JsonValue second = ParseOrFail(vecLines[1]);
    EXPECT_EQ(first["time"].strValue.size(), 19u);
    EXPECT_EQ(first["status"]["real"].Int(), 1);
    // While watching, each object carries the exit code that a single read of the same state would
    // end with: 0 for ready, 1 for ink out.
    EXPECT_EQ(first["exit_code"].Int(), 0);
    EXPECT_EQ(second["status"]["real"].Int(), 2);
    EXPECT_EQ(second["exit_code"].Int(), 1);
    EXPECT_EQ(second["job"]["id"].Int(), 17);
}

// A library call that never returns: the read is given up after the bound and pmstat ends with
// exit code 2 while the call still hangs.
TEST_F(PmstatTest, HungLibraryIsGivenUpAfterTheBound) {
    sim::Fault hang = MakeFault(sim::FaultKind::Hang);
    m_sim.SetFault(sim::Entry::GetStatus, hang);
    // The limit is 10 + 20 + 10 = 40 seconds, above the 30 checked below. A run that is too slow
    // can thus still end by itself and fail on its time and not on being killed.
    const PmstatRun run = RunPmstat({kPrinter}, kBoundMs + kSlackMs + 10000);
    EXPECT_EQ(run.dwExitCode, 2u) << run.strOut << run.strErr;
    // The 500 ms allow for two clocks that do not agree exactly. Much less than the bound would
    // mean that pmstat gave up for some other reason.
    EXPECT_GE(run.dwElapsedMs, kBoundMs - 500);
    EXPECT_LT(run.dwElapsedMs, kBoundMs + kSlackMs);
    EXPECT_EQ(LineStartingWith(run.strOut, "Connection:"),
              "Connection:       unreachable: the status read did not finish within 10 s");
    EXPECT_EQ(LineStartingWith(run.strOut, "Status:"), "Status:           real 22, simple 14, notify 14");
    EXPECT_EQ(LineStartingWith(run.strOut, "Message:"), "Message:          Communication error");
    EXPECT_EQ(m_sim.GetFault(sim::Entry::GetStatus).kind, sim::FaultKind::Hang);  // still hanging when it ended
}

// Following a printer whose library hangs: one line when the read is given up, none while the
// hung call goes on, and the printer's state again once the call returns.
TEST_F(PmstatTest, WatchOutlivesAHungRead) {
    sim::Fault hang = MakeFault(sim::FaultKind::Hang);
    // One use only: the first GetStatus hangs and the calls after it answer normally, which the
    // last line of this test needs.
    hang.times = 1;
    m_sim.SetFault(sim::Entry::GetStatus, hang);
    pmstattest::CPmstatProcess process;
    ASSERT_TRUE(process.Start({L"--watch", L"1", kPrinter}));
    // The first line comes when the read is given up, so the wait has to cover the 10 second bound
    // and the slack.
    std::vector<std::string> vecLines = process.WaitForLines(1, kBoundMs + kSlackMs);
    ASSERT_EQ(vecLines.size(), 1u) << process.Out() << process.Err();
    EXPECT_NE(vecLines[0].find(" | unreachable | real 22, simple 14, notify 14 | Communication error: "),
              std::string::npos)
        << vecLines[0];
    EXPECT_NE(vecLines[0].find("| the status read did not finish within 10 s"), std::string::npos) << vecLines[0];
    // While the call still hangs nothing new is read, so nothing is printed.
    ::Sleep(2500);
    // With no waiting time this returns what is there: still the one line, although more than two
    // periods have passed.
    EXPECT_EQ(process.WaitForLines(2, 0).size(), 1u) << process.Out();
    // Lets the hung call return. After that pmstat reads again and finds the ready printer, which
    // is a change from unreachable and so gives the second line.
    m_sim.ReleaseHang();
    vecLines = process.WaitForLines(2, pmtest::kWaitMs);
    process.Kill();
    ASSERT_EQ(vecLines.size(), 2u) << process.Out();
    EXPECT_NE(vecLines[1].find(" | normal | real 1, simple 1, notify 1 | Ready"), std::string::npos) << vecLines[1];
}

}  // namespace
