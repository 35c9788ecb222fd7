// The simulated printers seen from other processes: pmsim.exe, and this program started again
// as a child that reads the status through BXAPI.DLL; and instances that do not meet.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>

#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_text.h"
#include "tests/outside/outside_test_util.h"

namespace simtest {
namespace {

using namespace sim;

// InstancesDoNotMeet passes this name to its second CSimControl, to its children and to pmsim's
// --instance. It has to differ from the name m_control uses, or both controls would show the same
// printers and counts.
constexpr const wchar_t* kOtherInstance = L"pm_outside_tests_other";
constexpr const char* kOtherPrinter = "Other Printer";

// Each char becomes one wchar_t, which is right for ASCII alone: a two-byte UTF-8 character would
// come out as two wrong characters. The printer names passed here are ASCII.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The child side: started by ReadStatusInAChild, never in a normal run. It reads the status of
// the printer PM_OUTSIDE_CHILD_PRINTER of the instance PM_OUTSIDE_CHILD_INSTANCE once and
// writes "CHILD-REPLY: <hex>" or "CHILD-OPEN: <error>".
TEST(SimChild, DISABLED_ReadStatusOnce)
{
    wchar_t szInstance[128] = {};
    wchar_t szPrinterWide[128] = {};
    // GetEnvironmentVariableW returns 0 for a variable that is not set, so a start by hand without
    // the two variables fails here and does not go on with an empty name.
    ASSERT_GT(GetEnvironmentVariableW(L"PM_OUTSIDE_CHILD_INSTANCE", szInstance, 128), 0u);
    ASSERT_GT(GetEnvironmentVariableW(L"PM_OUTSIDE_CHILD_PRINTER", szPrinterWide, 128), 0u);
    const std::string strPrinter(szPrinterWide, szPrinterWide + wcslen(szPrinterWide));   // ASCII names only
    // Points into strPrinter, so that string has to stay alive and unchanged until OpenChannel has
    // been called.
    const char* szPrinter = strPrinter.c_str();
    // Before the library's first call, which picks the instance.
    SetEnvironmentVariableW(L"PMSIM_INSTANCE", szInstance);
    ASSERT_TRUE(Bx().Complete());
    ASSERT_EQ(Bx().Initialize(), 0);
    const int handle = Bx().OpenChannel(1, szPrinter, kStatusChannelId);
    // A handle is above 0; 0 and below is the library's error. It is printed and not asserted,
    // because InstancesDoNotMeet expects such a refusal and compares the number.
    if (handle <= 0) {
        std::printf("CHILD-OPEN: %d\n", handle);
    } else {
        unsigned long size = 0;
        // The null buffer asks for the size alone; the call below then fetches the reply. One run
        // of the child thus makes two GetStatus calls, the 2 that ChildProcessReadsTheStateSetHere
        // counts.
        ASSERT_EQ(Bx().GetStatus(handle, nullptr, &size), kResultSizeReturned);
        // The extra byte keeps the vector from being empty, so data() has a real buffer even for a
        // size of 0. The library is still told the size it gave itself.
        Bytes reply(size + 1);
        const int got = Bx().GetStatus(handle, reply.data(), &size);
        ASSERT_GT(got, 0);
        // Cut to the bytes delivered; otherwise the spare byte would show up as "00" at the end of
        // the hex text and the parent's comparison would fail.
        reply.resize(static_cast<size_t>(got));
        std::printf("CHILD-REPLY: %s\n", Hex(reply).c_str());
        Bx().CloseChannel(handle);
    }
    Bx().Release();
    std::fflush(stdout);
}

// Removes line ends and blanks at the end only. The \r matters: ReadStatusInAChild cuts at '\n',
// so a line that ended in "\r\n" still has its '\r', and "CHILD-OPEN: -3\r" has to become
// "CHILD-OPEN: -3" to compare equal.
std::string Trim(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Runs SimChild.DISABLED_ReadStatusOnce in a new process; its CHILD- line.
std::string ReadStatusInAChild(const std::wstring& instance, const std::string& printer)
{
    wchar_t szSelf[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    // The quotes keep a path with blanks together as one argument. The filter picks the one test,
    // and since its name begins with DISABLED_, gtest skips it unless it is told to run disabled
    // tests as well.
    const std::wstring command = L"\"" + std::wstring(szSelf) +
                                 L"\" --gtest_filter=SimChild.DISABLED_ReadStatusOnce --gtest_also_run_disabled_tests --gtest_brief=1";
    const pmtest::ProgramRun run = pmtest::RunProgram(command, {{L"PM_OUTSIDE_CHILD_INSTANCE", instance},
                                            {L"PM_OUTSIDE_CHILD_PRINTER", Widen(printer)}});
    // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a string. After a failure the caller still gets a text to compare,
    // which then shows what the child wrote.
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    const size_t start = run.output.find("CHILD-");
    if (start == std::string::npos) {
        return "(no answer) " + run.output;
    }
    // If no '\n' follows, find gives npos and the length becomes a huge number; substr then stops
    // at the end of the text, so an unfinished last line is still returned.
    return Trim(run.output.substr(start, run.output.find('\n', start) - start));
}

using SimProcesses = SimTest;

TEST_F(SimProcesses, ChildProcessReadsTheStateSetHere)
{
    PrinterState state = ReadyState();
    state.statusCode = kStatusError;
    state.errorCode = 0x05;
    state.inks[1].remaining = 'n';
    ASSERT_TRUE(m_control.SetState(kPrinter, state));

    // The expected bytes are built here from the same state, so the comparison holds only if
    // status, error and ink slot 1 all reached the child unchanged.
    EXPECT_EQ(ReadStatusInAChild(m_control.InstanceName(), kPrinter), "CHILD-REPLY: " + Hex(BuildStatusReply(state)));
    // The child's calls count in the same place.
    EXPECT_EQ(m_control.CallCount(Entry::GetStatus), 2u);
    // The one Initialize is the child's own. Its channel was counted as open too and is back to 0
    // because the child closes it before it ends.
    EXPECT_EQ(m_control.CallCount(Entry::Initialize), 1u);
    EXPECT_EQ(m_control.OpenChannelCount(), 0u);
}

TEST_F(SimProcesses, InstancesDoNotMeet)
{
    CSimControl other(kOtherInstance);
    ASSERT_TRUE(other.IsOpen());
    // The exact count of 2 further down needs a fresh start, whatever an earlier run left in this
    // instance.
    other.Reset();
    PrinterState state = ReadyState();
    // A status other than that of a ready printer, so a reply with 0x07 in it can be told from one
    // of the ready printer in this program's instance.
    state.statusCode = 0x07;
    ASSERT_TRUE(other.PutPrinter(SampleConfig(kOtherPrinter, "LPT2:", true), state));

    // Not in this program's instance...
    EXPECT_EQ(Bx().OpenChannel(1, kOtherPrinter, kStatusChannelId), kResultUnknownPrinter);
    EXPECT_EQ(m_control.Printers().size(), 1u);
    // ...but in the other one, for a process that uses it.
    EXPECT_EQ(ReadStatusInAChild(kOtherInstance, kOtherPrinter), "CHILD-REPLY: " + Hex(BuildStatusReply(state)));
    EXPECT_EQ(ReadStatusInAChild(kOtherInstance, kPrinter), "CHILD-OPEN: " + std::to_string(kResultUnknownPrinter));
    // A refused OpenChannel counts as well: the 1 is the failed call of this process above. The
    // other instance has 2, one from each child, although the second child was refused.
    EXPECT_EQ(m_control.CallCount(Entry::OpenChannel), 1u);
    EXPECT_EQ(other.CallCount(Entry::OpenChannel), 2u);

    const pmtest::ProgramRun list = RunPmsim({L"--instance", kOtherInstance, L"list"});
    EXPECT_EQ(list.exitCode, 0u);
    EXPECT_NE(list.output.find(kOtherPrinter), std::string::npos) << list.output;
    // npos is the wanted result here: the list of the other instance must not name this instance's
    // printer.
    EXPECT_EQ(list.output.find(kPrinter), std::string::npos) << list.output;
    other.Reset();
}

TEST_F(SimProcesses, PmsimPrintsAndChangesTheState)
{
    PrinterState state = ReadyState();
    state.hasJob = true;
    state.jobId = 42;
    std::strcpy(state.jobName, "Report.pdf");
    ASSERT_TRUE(m_control.SetState(kPrinter, state));
    // The name is given in lower case on purpose; the reply has to be that of kPrinter all the
    // same, so pmsim must find printers without regard to case.
    pmtest::ProgramRun run = RunPmsim({L"reply", L"sim printer a"});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Trim(run.output), Hex(BuildStatusReply(state)));

    // One argument may hold several statements, parted by ';'. They change the state the printer
    // already has, so job 42 stays and the expected state below gets just the three changes:
    // status, error and the level of slot 2.
    run = RunPmsim({L"state", Widen(kPrinter), L"status 0; error 0x05", L"level 2 0"});
    EXPECT_EQ(run.exitCode, 0u);
    state.statusCode = 0x00;
    state.errorCode = 0x05;
    state.inks[2].remaining = 0;
    // Read through the library in this process, which shows that a change made by pmsim.exe
    // reaches a program that is already running.
    EXPECT_EQ(Hex(ReadStatus(OpenStatus())), Hex(BuildStatusReply(state)));

    // Exit code 1 is for a command that is well formed but cannot be carried out: no such printer,
    // or an ink slot 9 where the printer has four. A malformed command line gives 2, as the tests
    // below check.
    EXPECT_EQ(RunPmsim({L"reply", L"Nobody"}).exitCode, 1u);
    EXPECT_EQ(RunPmsim({L"state", Widen(kPrinter), L"level 9 0"}).exitCode, 1u);
}

TEST_F(SimProcesses, PmsimAddsListsAndRemovesPrinters)
{
    // --channels takes pairs of id and mode joined by ':' and parted by ','. The two pairs here
    // have to become channels[0] and channels[1] in the same order.
    pmtest::ProgramRun run = RunPmsim({L"add", L"Other", L"LPT1:", L"--network", L"--ascii", L"--model", L"VK-Z1",
                             L"--channels", L"0x10000005:0x8004,0x00000004:0x8003"});
    ASSERT_EQ(run.exitCode, 0u);
    PrinterConfig config{};
    ASSERT_TRUE(m_control.GetConfig("Other", config));
    EXPECT_STREQ(config.portName, "LPT1:");
    EXPECT_NE(std::strstr(config.deviceId, "MDL:VK-Z1;"), nullptr);
    ASSERT_EQ(config.channelCount, 2u);
    EXPECT_EQ(config.channels[0].id, 0x10000005u);
    EXPECT_EQ(config.channels[0].mode, 0x8004);
    EXPECT_EQ(config.channels[1].id, 0x00000004u);
    PrinterState state;
    // --ascii ends up in the printer's state and not in its configuration, so it is looked up with
    // GetState.
    ASSERT_TRUE(m_control.GetState("Other", state));
    EXPECT_EQ(state.format, ReplyFormat::Ascii);

    run = RunPmsim({L"list"});
    EXPECT_NE(run.output.find("Other\tport LPT1:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("channel 0x00000004 mode 0x8003"), std::string::npos) << run.output;
    EXPECT_EQ(RunPmsim({L"remove", L"other"}).exitCode, 0u);
    EXPECT_FALSE(m_control.GetConfig("Other", config));
    // The same command again: the printer is gone after the first removal, so the exit code
    // changes from 0 to 1.
    EXPECT_EQ(RunPmsim({L"remove", L"other"}).exitCode, 1u);
    // "5" has no ":mode" part, so the command line itself is wrong and the exit code is 2.
    EXPECT_EQ(RunPmsim({L"add", L"X", L"P", L"--channels", L"5"}).exitCode, 2u);
}

TEST_F(SimProcesses, PmsimLoadsScenarioFiles)
{
    // The text mixes "\r\n" and "\n", a blank before ';', a comment after a statement and an
    // indented line, all of which a file written by hand may have.
    const pmtest::CTempFile scenario("# printing, then out of ink\r\n"
                             "loop\n"
                             "step 20000; status 0x03; job 1 42 Annual report\n"
                             "step 1000 ; status 0; error 5 # runs out\n"
                             "  level 0 0\n");
    ASSERT_EQ(RunPmsim({L"scenario", Widen(kPrinter), scenario.Path()}).exitCode, 0u);
    PrinterState state;
    ASSERT_TRUE(m_control.GetState(kPrinter, state));
    // Loading starts the scenario with its first step. That step lasts 20000 ms, so the state read
    // here is still that of the first step and not the out-of-ink one.
    EXPECT_EQ(state.statusCode, 0x03);
    EXPECT_TRUE(state.hasJob);
    EXPECT_STREQ(state.jobName, "Annual report");

    // A file without "step" sets one lasting state. "ready" replaces what the scenario before
    // left, so its job is gone below.
    const pmtest::CTempFile single("ready; format ascii; warnings 0x10\n");
    ASSERT_EQ(RunPmsim({L"scenario", Widen(kPrinter), single.Path()}).exitCode, 0u);
    ASSERT_TRUE(m_control.GetState(kPrinter, state));
    EXPECT_EQ(state.format, ReplyFormat::Ascii);
    EXPECT_EQ(state.warningCount, 1);
    EXPECT_FALSE(state.hasJob);

    // The value 0x100 is one more than a byte holds. An error inside the file gives exit code 1,
    // the same as a file that cannot be read or an unknown printer.
    const pmtest::CTempFile broken("step 100\nstatus 0x100\n");
    EXPECT_EQ(RunPmsim({L"scenario", Widen(kPrinter), broken.Path()}).exitCode, 1u);
    EXPECT_EQ(RunPmsim({L"scenario", Widen(kPrinter), L"C:\\no\\such\\file.txt"}).exitCode, 1u);
    EXPECT_EQ(RunPmsim({L"scenario", L"Nobody", single.Path()}).exitCode, 1u);
}

TEST_F(SimProcesses, PmsimSetsFaultsAndRawBytesAndCounts)
{
    ASSERT_EQ(RunPmsim({L"fault", L"GetStatus", L"return", L"-17", L"--phase", L"first", L"--times", L"2"}).exitCode, 0u);
    Fault fault = m_control.GetFault(Entry::GetStatus);
    EXPECT_EQ(fault.kind, FaultKind::Return);
    EXPECT_EQ(fault.value, -17);
    EXPECT_EQ(fault.phase, Phase::First);
    EXPECT_EQ(fault.times, 2);

    // The entry is named with the BX prefix and in lower case. Without --times the fault gets -1,
    // and the 2 given for GetStatus before has no effect on it.
    ASSERT_EQ(RunPmsim({L"fault", L"bxreceive", L"return", L"-4", L"--size", L"0x7FFFFFFF"}).exitCode, 0u);
    fault = m_control.GetFault(Entry::Receive);
    EXPECT_TRUE(fault.setSize);
    EXPECT_EQ(fault.size, 0x7FFFFFFFu);
    EXPECT_EQ(fault.times, -1);

    // The number after "hang" becomes delayMs. This test makes no library call until clear-faults
    // has run, so it does not wait for the 500 ms itself.
    ASSERT_EQ(RunPmsim({L"fault", L"GetDeviceID", L"hang", L"500"}).exitCode, 0u);
    EXPECT_EQ(m_control.GetFault(Entry::GetDeviceID).kind, FaultKind::Hang);
    EXPECT_EQ(m_control.GetFault(Entry::GetDeviceID).delayMs, 500u);

    ASSERT_EQ(RunPmsim({L"clear-faults"}).exitCode, 0u);
    for (size_t i = 0; i < kEntryCount; ++i) {
        EXPECT_EQ(m_control.GetFault(static_cast<Entry>(i)).kind, FaultKind::None);
    }

    // Both arguments are hex text, with or without blanks, and are joined in order: "40 42" and
    // "4443" give 40 42 44 43. The bytes are returned once the "raw" fault is set for GetStatus.
    ASSERT_EQ(RunPmsim({L"raw", L"40 42", L"4443"}).exitCode, 0u);
    ASSERT_EQ(RunPmsim({L"fault", L"GetStatus", L"raw"}).exitCode, 0u);
    const int handle = OpenStatus();
    EXPECT_EQ(ReadStatus(handle), (Bytes{0x40, 0x42, 0x44, 0x43}));

    const pmtest::ProgramRun counts = RunPmsim({L"counts"});
    EXPECT_EQ(counts.exitCode, 0u);
    std::istringstream lines(counts.output);
    std::string name;
    unsigned count = 0;
    size_t entries = 0;
    // Reads pairs of a name and a number and stops at the end or at the first pair that does not
    // fit. The comparison of entries with kEntryCount afterwards catches a list that broke off
    // early.
    while (lines >> name >> count) {
        Entry entry{};
        if (ParseEntry(name, entry)) {
            EXPECT_EQ(count, m_control.CallCount(entry)) << name;
            ++entries;
        } else if (name == "open-channels") {
            // The handle from OpenStatus is still open here, so CloseChannel has to come after the
            // counts.
            EXPECT_EQ(count, 1u);
        }
    }
    EXPECT_EQ(entries, kEntryCount) << counts.output;
    // ReadStatus took two calls, the size query and the read, the same as the child does.
    EXPECT_EQ(m_control.CallCount(Entry::GetStatus), 2u);
    Bx().CloseChannel(handle);

    for (const auto& args : {std::vector<std::wstring>{L"fault", L"Nope", L"return"},
                             std::vector<std::wstring>{L"fault", L"GetStatus", L"explode"},
                             std::vector<std::wstring>{L"fault", L"GetStatus", L"return", L"--phase", L"third"},
                             std::vector<std::wstring>{L"raw", L"4"},
                             std::vector<std::wstring>{L"frobnicate"},
                             std::vector<std::wstring>{}}) {
        // args[0] of an empty list would be undefined behaviour, so the case without arguments
        // gets its own text.
        EXPECT_EQ(RunPmsim(args).exitCode, 2u) << (args.empty() ? "(none)" : std::string(args[0].begin(), args[0].end()));
    }
    const pmtest::ProgramRun help = RunPmsim({L"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_NE(help.output.find("step [MS]"), std::string::npos);
}

TEST_F(SimProcesses, PmsimReleasesAHangOfThisProcess)
{
    Fault fault;
    fault.kind = FaultKind::Hang;
    m_control.SetFault(Entry::GetStatus, fault);
    const int handle = OpenStatus();
    // The handle is copied into the lambda and size is a local of it, so the waiting thread uses
    // no variable of the test's own stack.
    CAsyncCall call([handle] {
        unsigned long size = 0;
        return Bx().GetStatus(handle, nullptr, &size);
    });
    // Still not back after 200 ms: this shows that the call really hangs before pmsim is asked to
    // release it.
    ASSERT_FALSE(call.Wait(200));
    EXPECT_EQ(RunPmsim({L"release"}).exitCode, 0u);
    EXPECT_TRUE(call.Wait(pmtest::kWaitMs));
    // A released call goes on as if there had been no fault and gives the normal answer to a size
    // query. The channel is closed only after that.
    EXPECT_EQ(call.Result(), kResultSizeReturned);
    Bx().CloseChannel(handle);
}

}  // namespace
}  // namespace simtest
