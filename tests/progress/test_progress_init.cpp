// What Initialize finds in the driver's configuration, the fall-back to the default interface,
// and the switch that stops the checks against the spooler.
#include <gtest/gtest.h>

#include "tests/progress/meter_fixture.h"
#include "tests/support/test_support.h"
#include "shared/win_util.h"

namespace pmtest {
namespace {

using namespace pm;

// Installs a test driver and a printer on it with varying configuration text, then checks which
// interface library, level and service Initialize takes from them. One test goes on to follow a
// job through the default library when the configured one does not load, and another sets a
// registry switch around the making of a meter. The driver has to be installed before its printer,
// and both must exist before the meter is initialized.
constexpr wchar_t kDriver[] = L"PM Progress Test Driver";
constexpr wchar_t kPrinter[] = L"PM Progress Test Printer";

// The values go into the install information and the interface name into the profile, as a line
// such as "ProgressMeterI=qpgvif.dll". A null name leaves the line out, which is how "not
// configured" is tested.
CTestDriver::Files DriverFiles(const std::vector<std::pair<std::string, std::string>>& vecValues,
                               const wchar_t* pszDataFileInterface) {
    CTestDriver::Files files;
    files.strProfile = ProfileText(L"VK-T700", L"PM_Progress_Test_Driver.INF");
    if (pszDataFileInterface != nullptr) files.strProfile += std::wstring(L"ProgressMeterI=") + pszDataFileInterface + L"\n";
    files.strInstallInfo = InstallInfoText(kDriver, vecValues);
    return files;
}

// Returns void because the fatal assertion inside requires it; a failure leaves only this helper,
// not the calling test. The key is machine-wide, so the caller has to turn the switch back.
void SetSpoolerCheckSwitch(bool bOff) {
    CScopedRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vorek\\HLX3\\Debug", 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    if (bOff) {
        const DWORD dwValue = 1;
        ::RegSetValueExW(key.Get(), L"EnableProgress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
    } else {
        ::RegDeleteValueW(key.Get(), L"EnableProgress");
    }
}

class MeterInit : public MeterTest {};

TEST_F(MeterInit, FindsTheInterfaceAndTheService) {
    struct Case {
        const char* pszName;
        std::vector<std::pair<std::string, std::string>> vecValues;
        const wchar_t* pszDataFileInterface;
        const wchar_t* pszInterface;
        DWORD dwLevel;
        const wchar_t* pszService;
    };
    // The third case names a library in both places, and the driver key wins. The quotes belong to
    // the install information; the names read back have none.
    const Case aCases[] = {
        {"named in the driver key", {{"ProgressDllName", "\"qpgi11.dll\""}, {"HLXSRV_INTERNALNAME", "\"QSRV2_PM\""}},
         nullptr, L"qpgi11.dll", VKMA_LEVEL_CONFIGURED, L"QSRV2_PM"},
        {"named in the data file", {}, L"qpgvif.dll", L"qpgvif.dll", VKMA_LEVEL_CONFIGURED, L""},
        {"the driver key before the data file", {{"ProgressDllName", "\"qpgkey.dll\""}}, L"qpgvif.dll", L"qpgkey.dll",
         VKMA_LEVEL_CONFIGURED, L""},
        {"named nowhere", {}, nullptr, L"qpgi10.dll", VKMA_LEVEL_DEFAULT, L""},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CTestDriver driver(kDriver, DriverFiles(c.vecValues, c.pszDataFileInterface));
        ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
        // Declared after the driver, so it is destroyed before the driver it uses.
        CTestPrinter printer(kPrinter, kDriver);
        ASSERT_TRUE(printer.IsAdded());
        CProgressMeter meter;
        EXPECT_EQ(meter.Initialize(kPrinter, L"FILE:"), 1);
        // The refused second call must also leave the values read below as the first one found
        // them.
        EXPECT_EQ(meter.Initialize(kPrinter, L"FILE:"), 0);  // once only
        DWORD dwLevel = 0;
        EXPECT_EQ(meter.GetInterfaceName(&dwLevel), c.pszInterface);
        EXPECT_EQ(dwLevel, c.dwLevel);
        EXPECT_EQ(meter.GetServiceName(), c.pszService);
    }
}

TEST_F(MeterInit, ConfiguredInterfaceThatDoesNotLoadFallsBackToTheDefault) {
    CTestDriver driver(kDriver, DriverFiles({{"ProgressDllName", "\"nosuchpg.dll\""}}, nullptr));
    ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
    CTestPrinter printer(kPrinter, kDriver);
    ASSERT_TRUE(printer.IsAdded());
    CSpoolJob spool(kPrinter);
    ASSERT_NE(spool.Id(), 0u);
    // Printer and id both match the spooled job, so it is known to the spooler and to the
    // simulator alike.
    pgsim::SimJob job = pgsim::MakeJob(kPrinter, spool.Id(), L"fall-back");
    pgsim::AddStep(job, 100, pgsim::MakeView(1, 1, 50, 100, 1));
    m_control.PutJob(job);
    CProgressMeter& meter = MakeMeter(kPrinter);
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
    ASSERT_TRUE(PumpUntilIdle());
    // The default level at the open, together with the one start below, shows that the job really
    // was followed through the fall-back.
    EXPECT_EQ(m_control.LastOpen().level, VKMA_LEVEL_DEFAULT);
    EXPECT_EQ(m_control.Snapshot(spool.Id()).dwStartProgressCount, 1u);
}

TEST_F(MeterInit, SpoolerCheckSwitch) {
    // With the switch on, a job the spooler does not know is still followed.
    const DWORD dwUnknownJob = 0x7FFF0002;
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, dwUnknownJob, L"not spooled");
    pgsim::AddStep(job, 100, pgsim::MakeView(1, 1, 50, 100, 1));
    m_control.PutJob(job);
    // The meter reads the switch while it is made and keeps the result, so the switch can be
    // turned back at once, before any fatal check could end the test with it still set.
    SetSpoolerCheckSwitch(true);
    CProgressMeter& meter = MakeMeter();
    SetSpoolerCheckSwitch(false);
    EXPECT_TRUE(meter.IsSpoolerCheckOff());
    ASSERT_EQ(meter.AddPMJob(dwUnknownJob, 0), 1);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(m_control.Snapshot(dwUnknownJob).dwStartProgressCount, 1u);

    // A meter made after the value is gone checks the spooler again, so the setting belongs to
    // each meter and is not shared.
    CProgressMeter other;
    other.Initialize(kMeterPrinter, kMeterPort);
    EXPECT_FALSE(other.IsSpoolerCheckOff());
}

}  // namespace
}  // namespace pmtest
