// The meter and the remote interface against the stand-in service pmpgsrv.exe running in the
// prefix: local calls for a printer of this computer, the named pipe for another server name
// ("localhost"), failures of the service, and the rules of what is sent.
//
// Local calls without an endpoint are resolved by the system's endpoint mapper (RpcSs). In a Wine
// prefix used right after its first boot, two service managers may run and RpcSs never comes up;
// the test of local calls is then skipped with a note (restarting the prefix's wine server after
// set-up cures it). Everything else goes over the named pipe, which needs no mapper.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "shared/fault_guard.h"
#include "tests/progress/meter_fixture.h"
#include "tests/support/test_support.h"
#include "window/progress_interface.h"

namespace pmtest {
namespace {

using namespace pm;

// The service runs from the start of the program, so that the system's endpoint mapper it
// registers with has come up by the time the tests of local calls run.
std::unique_ptr<pgsim::CServiceProcess> g_pService;
std::wstring g_strServiceError;

bool LaunchService(const std::wstring& strServiceName) {
    g_pService = std::make_unique<pgsim::CServiceProcess>();
    g_strServiceError.clear();
    return g_pService->Start(BinDir(), strServiceName, 20000, g_strServiceError);
}

class CServiceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { LaunchService(L""); }
    void TearDown() override { g_pService.reset(); }
};
[[maybe_unused]] ::testing::Environment* const g_pServiceEnvironment =
    ::testing::AddGlobalTestEnvironment(new CServiceEnvironment);

class MeterRemote : public MeterTest {
protected:
    void SetUp() override {
        MeterTest::SetUp();
        if (!g_pService || !g_pService->IsRunning()) LaunchService(L"");
        ASSERT_TRUE(g_pService->IsRunning()) << ToUtf8(g_strServiceError);
        m_pSpooler = std::make_shared<CTestSpooler>();
    }

    // Local calls need the service's endpoint in the endpoint mapper.
    bool WaitForLocalCalls() {
        return WaitUntil([&] { return m_control.IsServiceRegistered(); });
    }

    // A meter for the printer as a print server's, its job spooled as EMF: this computer's name
    // gives local calls, "localhost" the named pipe.
    CProgressMeter& MakeRemoteMeter(DWORD dwJobId, bool bLocalCalls) {
        m_pSpooler->SetDataType(dwJobId, L"NT EMF 1.008");
        return MakeMeter(RemotePrinter(bLocalCalls), m_pSpooler);
    }
    static std::wstring RemotePrinter(bool bLocalCalls) {
        return bLocalCalls ? ServerPrinterName(kMeterPrinter) : L"\\\\localhost\\" + std::wstring(kMeterPrinter);
    }

    void FollowScriptedJob(bool bLocalCalls);

    std::shared_ptr<CTestSpooler> m_pSpooler;
};

void MeterRemote::FollowScriptedJob(bool bLocalCalls) {
    CSpoolJob spool(kMeterPrinter, L"Remote report");
    m_control.PutJob(pgsim::ScriptedJob(kMeterPrinter, spool.Id(), L"Remote report", 150));
    CProgressMeter& meter = MakeRemoteMeter(spool.Id(), bLocalCalls);
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 3), 1);
    ASSERT_TRUE(PumpUntilIdle(15000)) << SequenceText(m_window.Sequence());

    EXPECT_EQ(SequenceText(m_window.Sequence()), "STATUS WAIT STATUS WAIT STATUS WAIT STATUS");
    EXPECT_EQ(m_window.ClearedReasons(), (std::vector<DWORD>{0x4, 0x8, 0x2000}));
    EXPECT_EQ(SetValues(m_control, VKM_JOBINFO_WAITREASON), (std::vector<uint32_t>{0x4, 0x8, 0x2000}));
    for (const pgsim::SetRecord& record : m_control.SetLog()) EXPECT_EQ(record.size, 4u) << record.item;

    // The service was loaded with the whole name and opened with the printer's own name.
    EXPECT_EQ(m_control.LoadCount(), 1u);
    EXPECT_EQ(std::wstring(m_control.LastLoad().printerName), RemotePrinter(bLocalCalls));
    const pgsim::OpenRecord open = m_control.LastOpen();
    EXPECT_EQ(std::wstring(open.printerName), kMeterPrinter);
    EXPECT_EQ(open.windowsJobId, spool.Id());
    EXPECT_EQ(open.dataSize, 4u);
    DWORD dwLevel = 0;
    EXPECT_EQ(std::wstring(m_control.LastLoad().interfaceName), meter.GetInterfaceName(&dwLevel));
    EXPECT_EQ(open.level, dwLevel);

    bool bSawRecord = false;
    for (const CNoticeWindow::Notice& notice : m_window.Notices()) {
        if (notice.nRecordValid != 1) continue;
        bSawRecord = true;
        EXPECT_STREQ(notice.record.szDocument, L"Remote report");
        EXPECT_EQ(notice.record.dwParam, 3u);
    }
    EXPECT_TRUE(bSawRecord);
    EXPECT_EQ(m_control.Snapshot(spool.Id()).dwEndProgressCount, 1u);
    EXPECT_EQ(m_control.OpenMeterCount(), 0u);
    EXPECT_EQ(m_control.CallCount(pgsim::Op::Free), 1u);
}

TEST_F(MeterRemote, FollowsAScriptedJobOverTheNamedPipe) { FollowScriptedJob(false); }

TEST_F(MeterRemote, FollowsAScriptedJobOverLocalCalls) {
    if (!WaitForLocalCalls()) GTEST_SKIP() << "the endpoint mapper (RpcSs) of this prefix is not available";
    FollowScriptedJob(true);
}

TEST_F(MeterRemote, NetworkJobNotSpooledAsEmfUsesTheLibrary) {
    CSpoolJob spool(kMeterPrinter);
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"raw");
    pgsim::AddStep(job, 100, pgsim::MakeView(1, 1, 50, 100, 1));
    m_control.PutJob(job);
    m_pSpooler->SetDataType(spool.Id(), L"RAW");
    CProgressMeter& meter = MakeMeter(ServerPrinterName(kMeterPrinter), m_pSpooler);
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(m_control.LoadCount(), 0u);
    EXPECT_EQ(m_control.Snapshot(spool.Id()).dwStartProgressCount, 1u);
    // The library was given the printer name as it stands.
    EXPECT_EQ(std::wstring(m_control.LastOpen().printerName), ServerPrinterName(kMeterPrinter));
}

TEST_F(MeterRemote, InterfaceOverTheNamedPipe) {
    // "localhost" is not this computer's name, so the binding is the named pipe of the service.
    CSpoolJob spool(kMeterPrinter);
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"pipe");
    pgsim::AddStep(job, 0, pgsim::MakeView(1, 2, 10, 100, 9));
    const DWORD dwMeterJob = m_control.PutJob(job);
    CRemoteProgressInterface remote(L"localhost", L"");

    EXPECT_EQ(remote.Load(L"nosuchpg.dll", L"\\\\localhost\\x"), 0u);  // the service has no such library
    ASSERT_NE(remote.Load(L"qpgi10.dll", L"\\\\localhost\\x"), 0u);
    EXPECT_EQ(remote.Open(L"\\\\localhost\\" + std::wstring(kMeterPrinter), kMeterPort, 1, spool.Id() + 1), 0u);
    ASSERT_NE(remote.Open(L"\\\\localhost\\" + std::wstring(kMeterPrinter), kMeterPort, 1, spool.Id()), 0u);
    EXPECT_EQ(remote.Test(), 1u);
    EXPECT_EQ(remote.GetCurrentJob(), dwMeterJob);
    DWORD dwJobId = 0, dwReturned = 0;
    EXPECT_EQ(remote.GetJobInfo(dwMeterJob, VKM_JOBINFO_WINJOBID, &dwJobId, sizeof(dwJobId), &dwReturned), 1u);
    EXPECT_EQ(dwJobId, spool.Id());
    EXPECT_EQ(dwReturned, 4u);
    // No buffer: the dummy data goes in its place; the size needed comes back.
    EXPECT_EQ(remote.GetJobInfo(dwMeterJob, VKM_JOBINFO_SHEETS, nullptr, 0, &dwReturned), 1u);
    EXPECT_EQ(dwReturned, 8u);
    // An item without a size and a null pointer send the 15 dummy bytes.
    BYTE abInk[64] = {};
    m_control.ClearSetLog();
    EXPECT_EQ(remote.SetJobInfo(dwMeterJob, VKM_JOBINFO_INKSET, abInk), 1u);
    EXPECT_EQ(remote.SetJobInfo(dwMeterJob, VKM_JOBINFO_COMMAND, nullptr), 0u);  // 15 bytes are not a command
    const DWORD dwPause = VKM_COMMAND_PAUSE;
    EXPECT_EQ(remote.SetJobInfo(dwMeterJob, VKM_JOBINFO_COMMAND, &dwPause), 1u);
    const std::vector<pgsim::SetRecord> vecLog = m_control.SetLog();
    ASSERT_EQ(vecLog.size(), 3u);
    EXPECT_EQ(vecLog[0].size, 15u);
    EXPECT_EQ(vecLog[0].value, 0x414D4B56u);  // "VKMA"
    EXPECT_EQ(vecLog[1].size, 15u);
    EXPECT_EQ(vecLog[2].size, 4u);
    EXPECT_TRUE(m_control.Snapshot(spool.Id()).bPaused);
    EXPECT_EQ(remote.Close(), 1u);
    EXPECT_EQ(remote.MeterHandle(), 0u);
    EXPECT_EQ(remote.Free(), 1u);
    EXPECT_EQ(m_control.OpenMeterCount(), 0u);
}

TEST_F(MeterRemote, NamedServiceAndNoService) {
    // A service known by another name is reached by that pipe; a name nobody serves fails at once.
    ASSERT_TRUE(LaunchService(L"PMPG_TEST_SERVICE")) << ToUtf8(g_strServiceError);
    {
        CRemoteProgressInterface named(L"localhost", L"PMPG_TEST_SERVICE");
        EXPECT_NE(named.Load(L"qpgi10.dll", L"p"), 0u);
        EXPECT_EQ(named.Free(), 1u);
    }
    const ULONGLONG qwStart = ::GetTickCount64();
    CRemoteProgressInterface nobody(L"localhost", L"PMPG_NOBODY");
    EXPECT_EQ(nobody.Load(L"qpgi10.dll", L"p"), 0u);
    EXPECT_GE(nobody.LastRpcFailure(), 1700u);
    EXPECT_LE(nobody.LastRpcFailure(), 1999u);
    EXPECT_EQ(nobody.Test(), 0u);  // no instance, no call
    EXPECT_LT(::GetTickCount64() - qwStart, 5000u);
    ASSERT_TRUE(LaunchService(L"")) << ToUtf8(g_strServiceError);
}

// Handles and private bytes of this process. Wine answers 0 for the handle count and for the
// private bytes: the handles are then counted by asking for each handle value's flags, and the
// commit charge (the same figure on Windows) stands for the private bytes.
struct ProcessCounts {
    DWORD dwHandles = 0;
    SIZE_T cbPrivate = 0;
};

ProcessCounts CountProcess() {
    ProcessCounts counts;
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &counts.dwHandles) || counts.dwHandles == 0) {
        counts.dwHandles = 0;
        DWORD dwFlags = 0;
        for (ULONG_PTR uValue = 4; uValue < 0x10000; uValue += 4) {
            if (::GetHandleInformation(reinterpret_cast<HANDLE>(uValue), &dwFlags)) ++counts.dwHandles;
        }
    }
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                               sizeof(memory))) {
        counts.cbPrivate = memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
    }
    return counts;
}

// Runs call 1000 times after a few rounds that let the run time set up what it keeps; prints
// the counts before and after and checks that they grew by no more than a little slack (a leak
// of a handle, or of 512 bytes, per call shows far beyond it).
void ExpectNoLeakOverAThousandCalls(const char* pszWhat, const std::function<void()>& call) {
    for (int i = 0; i < 50; ++i) call();
    const ProcessCounts before = CountProcess();
    const ULONGLONG qwStart = ::GetTickCount64();
    for (int i = 0; i < 1000; ++i) call();
    const ULONGLONG qwElapsed = ::GetTickCount64() - qwStart;
    const ProcessCounts after = CountProcess();
    std::printf("%s: 1000 failed calls in %llu ms; handles %lu -> %lu, private bytes %llu -> %llu\n", pszWhat,
                static_cast<unsigned long long>(qwElapsed), static_cast<unsigned long>(before.dwHandles),
                static_cast<unsigned long>(after.dwHandles), static_cast<unsigned long long>(before.cbPrivate),
                static_cast<unsigned long long>(after.cbPrivate));
    EXPECT_LE(after.dwHandles, before.dwHandles + 20) << pszWhat;
    EXPECT_LE(after.cbPrivate, before.cbPrivate + 512 * 1024) << pszWhat;
}

TEST_F(MeterRemote, AThousandCallsAgainstAStoppedServiceLeakNothing) {
    // A service that is not there: every load fails in the run time and is caught.
    ExpectNoLeakOverAThousandCalls("load from a service that is not running", [] {
        CRemoteProgressInterface remote(L"localhost", L"PMPG_STOPPED");
        EXPECT_EQ(remote.Load(L"qpgi10.dll", L"p"), 0u);
        EXPECT_TRUE(pm::IsRpcFailureCode(remote.LastRpcFailure())) << remote.LastRpcFailure();
    });

    // A service stopped while a client holds its context: every call on the context fails.
    ASSERT_TRUE(LaunchService(L"PMPG_STOPPED_LATER")) << ToUtf8(g_strServiceError);
    CRemoteProgressInterface held(L"localhost", L"PMPG_STOPPED_LATER");
    ASSERT_NE(held.Load(L"qpgi10.dll", L"p"), 0u);
    g_pService->Kill();
    ExpectNoLeakOverAThousandCalls("calls on the context of a service that stopped", [&] {
        EXPECT_EQ(held.Test(), 0u);
        EXPECT_TRUE(pm::IsRpcFailureCode(held.LastRpcFailure())) << held.LastRpcFailure();
    });
    ASSERT_TRUE(LaunchService(L"")) << ToUtf8(g_strServiceError);
}

TEST_F(MeterRemote, ServiceThatDisappearsEndsTheJob) {
    CSpoolJob spool(kMeterPrinter);
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"orphan");
    pgsim::AddStep(job, 0, pgsim::MakeView(1, 9, 10, 100, 90));
    m_control.PutJob(job);
    CProgressMeter& meter = MakeRemoteMeter(spool.Id(), false);
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
    ASSERT_TRUE(PumpStatuses(2));
    g_pService->Kill();
    // The window's thread keeps running its messages; the meter ends the job and its thread.
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(m_window.Notices().back().uMessage, WM_PROGRESSIF_STATUS);
    EXPECT_EQ(m_window.Notices().back().nRecordValid, 0);
}

TEST_F(MeterRemote, DestroyReturnsWhileTheServiceIsFrozen) {
    CSpoolJob spool(kMeterPrinter);
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"frozen");
    pgsim::AddStep(job, 0, pgsim::MakeView(1, 9, 10, 100, 90));
    m_control.PutJob(job);
    CProgressMeter& meter = MakeRemoteMeter(spool.Id(), false);
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
    ASSERT_TRUE(PumpStatuses(1));
    m_control.SetFault(pgsim::Op::GetJobInfo, pgsim::OpFault{0, 1, 0, 0, 0});
    const uint32_t dwCalls = m_control.CallCount(pgsim::Op::GetJobInfo);
    ASSERT_TRUE(m_window.PumpUntil([&] { return m_control.CallCount(pgsim::Op::GetJobInfo) > dwCalls; }));  // hung
    const ULONGLONG qwStart = ::GetTickCount64();
    meter.Destroy();
    EXPECT_LE(::GetTickCount64() - qwStart, FastTimings().dwDestroyWaitMs + kPromptMs);
    EXPECT_TRUE(meter.IsThreadRunning());
    m_control.ReleaseHang();
    EXPECT_TRUE(m_window.PumpUntil([&] { return !meter.IsThreadRunning(); }));
    EXPECT_EQ(m_control.OpenMeterCount(), 0u);
}

}  // namespace
}  // namespace pmtest
