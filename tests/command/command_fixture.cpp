/*
 * Puts a simulated printer, an installed driver and the shared binding object into a known state
 * around each command test, and collects the replies that a command channel hands to a callback.
 * The driver and printer live for the whole suite, while the simulator, the printer source and the
 * binding are set anew before every test. The binding learns its printer through
 * TestPrinterSource, which copies the global that SetCurrentPrinter writes. CDeliveries is filled
 * through its static callback and read by the test, with one mutex guarding its list and flags.
 */
#include "tests/command/command_fixture.h"

#include <cstring>
#include <utility>

#include "shared/trace_log.h"

namespace cmdtest {

namespace {

pm::BxPrinter g_currentPrinter{kPrinter, kDriver};

pm::BxPrinter TestPrinterSource() { return g_currentPrinter; }

}  // namespace

Bytes Text(const char* pszText) { return Bytes(pszText, pszText + std::strlen(pszText)); }

sim::CommandReply Answer(const Bytes& prefix, const Bytes& reply, uint32_t dwDelayMs) {
    return sim::MakeCommandReply(prefix.data(), prefix.size(), reply.data(), reply.size(), dwDelayMs);
}

// Phase::Any lets the fault hit either call of a size pair; a test that wants just the second call
// changes the phase of the returned value.
sim::Fault Fault(sim::FaultKind kind, int32_t nValue, int32_t nTimes) {
    return sim::MakeFault(kind, nValue, sim::Phase::Any, nTimes);
}

void SetCurrentPrinter(const std::wstring& strPrinter, const std::wstring& strDriver) {
    g_currentPrinter = pm::BxPrinter{strPrinter, strDriver};
}

void CDeliveries::Callback(pm::CBxCmdChnl*, void* pUser, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = static_cast<CDeliveries*>(pUser);
    // The record and the late check share one hold of the lock, so a delivery either comes before
    // Close or is marked late, with nothing in between.
    std::lock_guard<std::mutex> hold(pThis->m_lock);
    pThis->m_vecDeliveries.push_back({uMsg, wParam, static_cast<int>(lParam)});
    if (pThis->m_bClosed) pThis->m_bLate = true;
}

std::vector<CDeliveries::Delivery> CDeliveries::WaitFor(size_t nCount, DWORD dwMs) {
    // A time-out is not reported: the list returned can be shorter than nCount, so the caller has
    // to check its size.
    pmtest::WaitUntil([&] { return Count() >= nCount; }, dwMs);
    return All();
}

size_t CDeliveries::Count() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_vecDeliveries.size();
}

std::vector<CDeliveries::Delivery> CDeliveries::All() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_vecDeliveries;
}

void CDeliveries::Close() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_bClosed = true;
}

void CDeliveries::Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_vecDeliveries.clear();
    m_bClosed = false;
    m_bLate = false;
}

bool CDeliveries::HadLateDelivery() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_bLate;
}

pmtest::CTestDriver* CommandTest::s_pDriver = nullptr;
pmtest::CTestPrinter* CommandTest::s_pPrinter = nullptr;

void CommandTest::SetUpTestSuite() {
    pmtest::CTestDriver::Files files;
    files.strProfile = pmtest::ProfileText(L"VK-S700", L"PM_Command_Test_Driver.INF");
    files.strInstallInfo = pmtest::InstallInfoText(kDriver, {{"InstallPath", "DRIVERDIR"}});
    s_pDriver = new pmtest::CTestDriver(kDriver, files);
    s_pPrinter = new pmtest::CTestPrinter(kPrinter, kDriver);
}

void CommandTest::TearDownTestSuite() {
    // The printer goes first because Windows does not remove a driver that a printer still uses.
    delete s_pPrinter;
    delete s_pDriver;
    s_pPrinter = nullptr;
    s_pDriver = nullptr;
}

void CommandTest::SetUp() {
    ASSERT_TRUE(s_pDriver->IsInstalled()) << s_pDriver->LastError();
    ASSERT_TRUE(s_pPrinter->IsAdded());
    ASSERT_TRUE(m_sim.IsOpen());
    m_sim.Reset();
    ASSERT_TRUE(m_sim.PutPrinter(sim::SampleConfig(kPrinterA, kPort, false), sim::ReadyState()));
    SetCurrentPrinter(kPrinter, kDriver);
    pm::SetBxPrinterSource(&TestPrinterSource);
    // The binding is one object for the whole process, so what it kept from an earlier test must
    // go once the new source is in place.
    pm::CBxApiBase::Instance().ResetForTests();
}

void CommandTest::TearDown() {
    m_sim.ClearFaults();
    m_sim.ReleaseHang();
    pm::CBxApiBase& base = pm::CBxApiBase::Instance();
    // Every test leaves its channels behind it: nothing is in use and nothing stays open.
    EXPECT_EQ(base.UserCount(), 0);
    EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
    base.ResetForTests();
    pm::SetBxPrinterSource(nullptr);
    pm::CTraceLog::SetOn(false);
}

void CommandTest::PutConfig(const sim::PrinterConfig& config) { ASSERT_TRUE(m_sim.PutPrinter(config, sim::ReadyState())); }

void CommandTest::PutPrintServer() {
    sim::PrinterConfig config = sim::SampleConfig(kPrinterA, kPort, true);
    sim::SetPrintServer(config);
    PutConfig(config);
}

void CommandTest::AddAnswer(const Bytes& prefix, const Bytes& reply, uint32_t dwDelayMs) {
    ASSERT_TRUE(m_sim.AddCommandReply(kPrinterA, Answer(prefix, reply, dwDelayMs)));
}

void CommandTest::SetManagementMode(sim::ManagementMode mode) {
    sim::ManagementSetting setting;
    setting.mode = mode;
    ASSERT_TRUE(m_sim.SetManagement(kPrinterA, setting));
}

}  // namespace cmdtest
