/*
 * Provides the setup and helpers shared by the binding tests. A driver and a printer are created
 * once per suite and kept in static pointers, while every test starts with a reset simulator, the
 * test printer published to it and a current printer that the binding reads through
 * TestPrinterSource. SetUp resets the base last, once the printer source is in place, and TearDown
 * checks the user count before it resets the base again.
 */
#include "tests/binding/binding_fixture.h"

#include <vector>

#include "shared/trace_log.h"

namespace bindtest {

namespace {

pm::BxPrinter g_currentPrinter{kPrinter, kDriver};

}  // namespace

void SetCurrentPrinter(const std::wstring& strPrinter, const std::wstring& strDriver) {
    g_currentPrinter = pm::BxPrinter{strPrinter, strDriver};
}

pm::BxPrinter TestPrinterSource() { return g_currentPrinter; }

sim::PrinterConfig TestConfig(const char* pszPrinter, const char* pszModel) {
    sim::PrinterConfig config = sim::SampleConfig(pszPrinter, kPort, false);
    sim::SetModel(config, pszModel);
    return config;
}

bool ModuleLoaded(const wchar_t* pszFile) { return ::GetModuleHandleW(pszFile) != nullptr; }

pmtest::CTestDriver* BindingTest::s_pDriver = nullptr;
pmtest::CTestPrinter* BindingTest::s_pPrinter = nullptr;

void BindingTest::SetUpTestSuite() {
    pmtest::CTestDriver::Files files;
    files.strProfile = pmtest::ProfileText(pmtest::Widen(kModel), L"PM_Binding_Test_Driver.INF");
    files.strInstallInfo = pmtest::InstallInfoText(kDriver, {{"InstallPath", "DRIVERDIR"}});
    s_pDriver = new pmtest::CTestDriver(kDriver, files);
    s_pPrinter = new pmtest::CTestPrinter(kPrinter, kDriver);
}

void BindingTest::TearDownTestSuite() {
    // The printer was added with the driver's name, so it is removed first, in the reverse order
    // of SetUpTestSuite.
    delete s_pPrinter;
    delete s_pDriver;
    s_pPrinter = nullptr;
    s_pDriver = nullptr;
}

void BindingTest::SetUp() {
    // A failed assertion here leaves SetUp at once and the test body is skipped, but GoogleTest
    // still runs TearDown.
    ASSERT_TRUE(s_pDriver->IsInstalled()) << s_pDriver->LastError();
    ASSERT_TRUE(s_pPrinter->IsAdded());
    ASSERT_TRUE(m_sim.IsOpen());
    m_sim.Reset();
    ASSERT_TRUE(m_sim.PutPrinter(TestConfig(), sim::ReadyState()));
    SetCurrentPrinter(kPrinter, kDriver);
    pm::SetBxPrinterSource(&TestPrinterSource);
    pm::CBxApiBase::Instance().ResetForTests();
}

void BindingTest::TearDown() {
    pm::CBxApiBase& base = pm::CBxApiBase::Instance();
    // Every test leaves its handles behind it: nothing is in use and the library is gone.
    EXPECT_EQ(base.UserCount(), 0);
    // These checks must come before ResetForTests, which would otherwise wipe out the leftovers
    // they look for.
    EXPECT_FALSE(base.IsLoaded());
    base.ResetForTests();
    pm::SetBxPrinterSource(nullptr);
    pm::CTraceLog::SetOn(false);
}

void BindingTest::PutChannels(std::initializer_list<sim::Channel> channels) {
    sim::PrinterConfig config = TestConfig();
    config.channelCount = static_cast<uint32_t>(channels.size());
    size_t i = 0;
    for (const sim::Channel& channel : channels) config.channels[i++] = channel;
    ASSERT_TRUE(m_sim.PutPrinter(config, sim::ReadyState()));
}

}  // namespace bindtest
