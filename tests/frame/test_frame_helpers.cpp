// The frame's helpers linked into this program, and the driver monitor host driving the frame.
#include <windows.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "core/binding/bx_api.h"
#include "core/frame/export_util.h"
#include "core/frame/module_state.h"
#include "core/frame/monitor_frame.h"
#include "tests/frame/frame_fixture.h"

namespace frametest {
namespace {

// Checks the frame's timer, model and job-block helpers by calling them in this process, then runs
// the driver monitor host as a separate program and judges it by its exit code and printed output.
// The helpers depend on process-wide state, such as the module state's library handles and the API
// singleton, so the tests set that state before a call and clear it afterwards. The host tests
// prepare the simulated printer through m_sim, and the started process sees that same printer.
TEST(GetTimerNumTest, ThePeriodOfTheResourceModuleIsTakenWithinTwoToSixtySeconds) {
    // A period outside 2 to 60 is replaced by 10, not clamped: the libraries for 1 and 61 both
    // give 10, as does having no library.
    const struct {
        const wchar_t* pszLibrary;  // null: no resource module
        int nExpected;
    } cases[] = {{L"PMTIMER30.DLL", 30}, {L"PMTIMER1.DLL", 10}, {L"PMTIMER61.DLL", 10}, {L"VKS700RE.DLL", 5},
                 {nullptr, 10}};
    pm::ModuleState& state = pm::GetModuleState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLibrary ? pmtest::ToUtf8(c.pszLibrary) : "none");
        HMODULE hModule = nullptr;
        if (c.pszLibrary) {
            hModule = ::LoadLibraryExW((pmtest::BinDir() + L"\\" + c.pszLibrary).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
            ASSERT_NE(hModule, nullptr);
        }
        state.hResource = hModule;
        EXPECT_EQ(pm::GetTimerNum(), c.nExpected);
        // The override wins over the current module.
        state.hResourceOverride = hModule;
        // With the current module cleared, the expected 30 can come only from the override,
        // because no module at all gives 10.
        state.hResource = nullptr;
        EXPECT_EQ(pm::GetTimerNum(), c.nExpected);
        // Both handles must be null before the library is freed, or the shared state would carry a
        // dangling handle into the next case.
        state.hResourceOverride = nullptr;
        if (hModule) ::FreeLibrary(hModule);
    }
}

pm::BxPrinter FramePrinter() { return pm::BxPrinter{kPrinter, kDriver}; }

class CheckModelIdTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        pm::SetBxPrinterSource(&FramePrinter);
        pm::CBxApiBase::Instance().ResetForTests();
    }
    void TearDown() override {
        pm::CBxApiBase::Instance().ResetForTests();
        pm::SetBxPrinterSource(nullptr);
        FrameTest::TearDown();
    }
};

TEST_F(CheckModelIdTest, TheDeviceIdsModelDecides) {
    // Only an equal model name gives 1; a different model, a missing printer name and a failed
    // device ID read all give -1, so a caller cannot tell them apart.
    const struct {
        const char* pszName;
        const char* pszDeviceModel;  // null: the sample's
        sim::Fault fault;
        const wchar_t* pszPrinter;
        const wchar_t* pszModel;
        int nExpected;
    } cases[] = {
        {"same model", nullptr, {}, kPrinter, L"VK-S700", 1},
        {"letter case ignored", nullptr, {}, kPrinter, L"vk-s700", 1},
        {"another model", "VK-S900", {}, kPrinter, L"VK-S700", -1},
        {"no printer name", nullptr, {}, L"", L"VK-S700", -1},
        {"device ID not readable", nullptr, Answer(-3), kPrinter, L"VK-S700", -1},
        {"fault in the library", nullptr, Crash(), kPrinter, L"VK-S700", -1},
        {"no model in the device ID", nullptr, {sim::FaultKind::Malformed, sim::Phase::Any, 0}, kPrinter, L"VK-S700",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        sim::PrinterConfig config = sim::SampleConfig(kPrinterA, kPortA, false);
        if (c.pszDeviceModel) sim::SetModel(config, c.pszDeviceModel);
        ASSERT_TRUE(m_sim.PutPrinter(config, ReadyState()));
        m_sim.SetFault(sim::Entry::GetDeviceID, c.fault);
        EXPECT_EQ(pm::CheckModelID(c.pszPrinter, c.pszModel), c.nExpected);
        m_sim.ClearFaults();
        // The singleton outlives the loop pass; without the reset the next case could be answered
        // from what this one left behind.
        pm::CBxApiBase::Instance().ResetForTests();
    }
}

TEST(JobInfoBlockTest, ABlockThatCannotBeReadAsFarAsItClaimsIsNoBlock) {
    // The block's header claims 64 KiB, but only one page is readable.
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    BYTE* pPages = static_cast<BYTE*>(
        ::VirtualAlloc(nullptr, info.dwPageSize * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pPages, nullptr);
    DWORD dwOld = 0;
    ASSERT_TRUE(::VirtualProtect(pPages + info.dwPageSize, info.dwPageSize, PAGE_NOACCESS, &dwOld));
    const uint32_t dwClaim = 0x10000;
    // With 4096-byte pages the claim of 65536 bytes spans 16 pages, so a reader that follows it
    // hits the inaccessible page right after the first.
    std::memcpy(pPages, &dwClaim, sizeof(dwClaim));
    // Starts at 77 so that the 0 expected below proves the helper clears the output even when it
    // rejects the block.
    DWORD dwJobId = 77;
    EXPECT_FALSE(pm::IsPrintingPortFile(pPages, &dwJobId));
    EXPECT_EQ(dwJobId, 0u);
    EXPECT_FALSE(pm::IsPrintingPortFile(nullptr, &dwJobId));
    ::VirtualFree(pPages, 0, MEM_RELEASE);
}

// Every export runs its body through RunExport: no C++ exception leaves it, and the caller gets
// the export's failure value.
TEST(RunExportTest, AnExceptionBecomesTheFailureValueAndATraceLine) {
    const struct {
        const char* pszName;
        std::function<int()> fnBody;
        int nExpected;
        const wchar_t* pszTrace;  // null: no exception line
    } cases[] = {
        {"a result", [] { return 7; }, 7, nullptr},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, 1, L"Error : exception : out of memory"},
        {"a standard exception", []() -> int { throw std::length_error("too long"); }, 1,
         L"Error : exception : too long"},
        {"anything else", []() -> int { throw 5; }, 1, L"Error : exception : unknown"},
    };
    pm::CTraceLog::SetOn(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        pmtest::DeleteTraceFile();
        const int nResult = pm::RunExport(L"PrTestExport()", 1, [&] {
            pm::CTraceScope inner(L"inner scope");  // unwound before the line is written
            return c.fnBody();
        });
        EXPECT_EQ(nResult, c.nExpected);
        const std::wstring strTrace = pmtest::ReadTraceFile();
        if (c.pszTrace != nullptr) {
            EXPECT_NE(strTrace.find(std::wstring(L"PrTestExport()\n")), std::wstring::npos);
            // One step in, inside the export's own scope: the inner scope is closed by then.
            EXPECT_NE(strTrace.find(std::wstring(L";   ") + c.pszTrace), std::wstring::npos) << pmtest::ToUtf8(strTrace);
        } else {
            EXPECT_EQ(strTrace.find(L"Error : exception"), std::wstring::npos);
        }
    }
    // An export without a result.
    bool bRan = false;
    pm::RunExport(L"PrTestExport()", [&] {
        bRan = true;
        throw std::bad_alloc();
    });
    EXPECT_TRUE(bRan);
    pm::CTraceLog::SetOn(false);
    pmtest::DeleteTraceFile();
}

// The driver monitor host in a process of its own (the library's device ID is read once per
// process, so each model case needs a fresh one).
class DriverHostTest : public FrameTest {
protected:
    pmtest::ProgramRun Host(const std::wstring& strArgs,
                            const std::vector<std::pair<std::wstring, std::wstring>>& extraEnv = {}) {
        return pmtest::RunProgram(pmtest::QuoteArg(pmtest::BinDir() + L"\\pmdrvhost.exe") + L" --printer " +
                                      pmtest::QuoteArg(kPrinter) + L" " + strArgs,
                                  extraEnv);
    }
};

TEST_F(DriverHostTest, FollowsAJobUntilItEndsAndReportsThePopupAtInkOut) {
    // The job prints, a cartridge runs out, the job ends: each state is set once the host has
    // read the one before.
    sim::PrinterState printing = ReadyState();
    printing.statusCode = 0x03;
    ASSERT_TRUE(m_sim.SetState(kPrinterA, printing));
    pmtest::CChildProcess host;
    ASSERT_TRUE(host.Start(pmtest::QuoteArg(pmtest::BinDir() + L"\\pmdrvhost.exe") + L" --printer " +
                           pmtest::QuoteArg(kPrinter) + L" --cycles 1000 --period-ms 100 --until-ready"));
    ASSERT_TRUE(host.WaitForOutput("printing 2", pmtest::kWaitMs)) << host.Out();
    ASSERT_TRUE(m_sim.SetState(kPrinterA, InkOutWhilePrintingState()));
    ASSERT_TRUE(host.WaitForOutput("pop-up: the driver starts", pmtest::kWaitMs)) << host.Out();
    ASSERT_TRUE(m_sim.SetState(kPrinterA, ReadyState()));
    ASSERT_TRUE(host.WaitForExit(pmtest::kWaitMs)) << host.Out();
    const pmtest::ProgramRun run{host.ExitCode(), host.Out()};
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("PrMonitoringStart = 0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("PrGetChannel = 0, channel 0x10000005"), std::string::npos);
    EXPECT_NE(run.output.find("PrCheckModelID = 1"), std::string::npos);
    EXPECT_NE(run.output.find("PrGetTimerValue = 5, network 0"), std::string::npos);
    EXPECT_NE(run.output.find("printing 2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("real 2, simple 10, printing 1, pop-up 1, sound 1, ComStatus 1"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("pop-up: the driver starts the status window now"), std::string::npos);
    // It stops at the first ready status after the job.
    const size_t nEnd = run.output.find("PrMonitoringEnd = 0");
    ASSERT_NE(nEnd, std::string::npos);
    const size_t nLastRead = run.output.rfind("PrGetStatus", nEnd);
    ASSERT_NE(nLastRead, std::string::npos);
    EXPECT_NE(run.output.substr(nLastRead, nEnd - nLastRead).find("real 1, simple 1, printing 1, pop-up 0, sound 0"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
}

TEST_F(DriverHostTest, ReportsTheModelCheck) {
    // The exported check gives 2 for another model and 0 for an unreadable one, a distinction that
    // pm::CheckModelID folds into -1.
    const struct {
        const char* pszName;
        const wchar_t* pszArgs;
        sim::Fault fault;
        const char* pszExpected;
    } cases[] = {
        {"another model named", L"--model VK-S900", {}, "PrCheckModelID = 2"},
        {"no model in the device ID", L"", {sim::FaultKind::Malformed, sim::Phase::Any, 0}, "PrCheckModelID = 0"},
        {"device ID not readable", L"", Answer(-3), "PrCheckModelID = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.SetFault(sim::Entry::GetDeviceID, c.fault);
        const pmtest::ProgramRun run = Host(std::wstring(c.pszArgs) + L" --cycles 1 --period-ms 0");
        EXPECT_NE(run.output.find(c.pszExpected), std::string::npos) << run.output;
        m_sim.ClearFaults();
    }
}

// A host that never calls PrMonitoringEnd: unloading pmcore.dll closes the channel and releases
// the library under the fault guard, so a BXRelease that faults or takes its time does not stop
// the host; ending the process calls nothing of the library (which may be detached by then), so
// a BXRelease that would fault or hang is never reached and the exit code is 0.
TEST_F(DriverHostTest, AHostThatLeavesWithoutEndingTheFrameGoesOnAndExitsCleanly) {
    sim::Fault hangAWhile = sim::MakeFault(sim::FaultKind::Hang, 0, sim::Phase::Any, 1);
    hangAWhile.delayMs = 1000;
    const struct {
        const char* pszName;
        const wchar_t* pszLeave;
        sim::Fault fault;         // of the next BXRelease (counted)
        const wchar_t* pszEnv;    // PMSIM_BXRELEASE: every BXRelease, also in a detached library
        uint32_t nReleases;
        uint32_t nCloses;
        const char* pszExpected;
    } cases[] = {
        {"unloaded while BXRelease faults", L"free", sim::MakeFault(sim::FaultKind::Crash, 0, sim::Phase::Any, 1),
         L"", 2, 2, "pmcore.dll unloaded without PrMonitoringEnd; BXAPI.DLL unloaded"},
        {"unloaded while BXRelease takes its time", L"free", hangAWhile, L"", 2, 2,
         "pmcore.dll unloaded without PrMonitoringEnd; BXAPI.DLL unloaded"},
        {"exit while BXRelease would fault", L"exit", {}, L"crash", 0, 0,
         "leaving with pmcore.dll loaded, without PrMonitoringEnd"},
        {"exit while BXRelease would hang", L"exit", {}, L"hang", 0, 0,
         "leaving with pmcore.dll loaded, without PrMonitoringEnd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ResetCounts();
        m_sim.SetFault(sim::Entry::Release, c.fault);
        const pmtest::ProgramRun run =
            Host(std::wstring(L"--cycles 1 --period-ms 0 --leave ") + c.pszLeave, {{L"PMSIM_BXRELEASE", c.pszEnv}});
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(run.output.find(c.pszExpected), std::string::npos) << run.output;
        EXPECT_EQ(m_sim.CallCount(sim::Entry::Release), c.nReleases) << run.output;
        EXPECT_EQ(m_sim.CallCount(sim::Entry::CloseChannel), c.nCloses) << run.output;
        if (std::wstring(c.pszLeave) == L"free") {
            EXPECT_NE(run.output.find("again: PrMonitoringStart = 0, PrGetChannel = 0, PrGetStatus = 1"),
                      std::string::npos)
                << run.output;
        }
        m_sim.ClearFaults();
    }
    // A process that ended with a channel open leaves the stand-in's count of open channels up.
    m_sim.Reset();
    ASSERT_TRUE(m_sim.PutPrinter(sim::SampleConfig(kPrinterA, kPortA, false), ReadyState()));
}

TEST_F(DriverHostTest, HoldsTheMonitorMapWhileItRuns) {
    // The suffix is a\b but the map name shows a/b: in a Windows object name a backslash separates
    // the namespace prefix, so it cannot stay.
    const pmtest::ProgramRun run = Host(L"--suffix \"a\\b\" --cycles 1 --period-ms 0");
    EXPECT_NE(run.output.find("monitor map Q_HLXS_a/b held"), std::string::npos) << run.output;
    EXPECT_EQ(Host(L"--cycles x").exitCode, 3u);
    // Started without Host(), which would add the missing --printer argument; the exit code is the
    // same 3 as for a cycle count that is no number.
    EXPECT_EQ(pmtest::RunProgram(pmtest::QuoteArg(pmtest::BinDir() + L"\\pmdrvhost.exe")).exitCode, 3u);
}

}  // namespace
}  // namespace frametest
