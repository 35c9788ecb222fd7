// Install-information lookups through the spooler: the file is found from the printer's or the
// driver's data file and read anew on every lookup.
#include "shared/install_info.h"

#include <gtest/gtest.h>

#include <string>

#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace {

using pmtest::CTestDriver;
using pmtest::CTestPrinter;

constexpr wchar_t kDriver[] = L"PM Info Test Driver";
constexpr wchar_t kPrinter[] = L"PM Info Test Printer";
const std::wstring kKey = pm::HlxDriverKey(kDriver);

// The profile names the install-information file and strInstallInfo supplies its text, so a lookup
// has to pass through both. The default name must stay equal to the one
// TheFileIsReadAnewForEveryLookup overwrites and deletes.
CTestDriver::Files InfoFiles(const std::string& strInstallInfo, const wchar_t* pszInfName = L"PM_Info_Test_Driver.INF") {
    CTestDriver::Files files;
    files.strProfile = pmtest::ProfileText(L"VK-T200", pszInfName);
    files.strInstallInfo = strInstallInfo;
    return files;
}

// Covers the forms a value can take: a quoted string, DRIVERDIR alone or joined to a string with
// +, a bare number such as 0x10, and entries that hold for one build only through a trailing
// BUILD64 or BUILD32.
std::string StandardInfo() {
    return pmtest::InstallInfoText(kDriver, {{"InstallPath", "DRIVERDIR"},
                                             {"ModelID", "\"VK-T200\""},
                                             {"Q_SICN", "DRIVERDIR+\"\\QICON2.EXE\""},
                                             {"LocalMonitoringTimer", "\"5,30\""},
                                             {"BXAPI_VERSION", "0x10"},
                                             {"Only64", "\"yes\",BUILD64"},
                                             {"Only32", "\"yes\",BUILD32"}});
}

TEST(InstallInfoTest, LooksValuesUpForAPrinterAndForItsDriver) {
    CTestDriver driver(kDriver, InfoFiles(StandardInfo()));
    ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
    // Declared after the driver it names, so it is destroyed before that driver.
    CTestPrinter printer(kPrinter, kDriver);
    ASSERT_TRUE(printer.IsAdded());

    // Each row carries the answers of both readers, because a value serves only the one of its own
    // type. BXAPI_VERSION, stored as 0x10, gives 16 as a number and an empty string as text;
    // ModelID gives its text and -1. A missing value gives the empty string and -1.
    struct Case {
        const wchar_t* pszValue;
        std::wstring strText;
        int32_t nNumber;
    } const cases[] = {
        {L"InstallPath", driver.Dir(), -1},
        {L"installpath", driver.Dir(), -1},  // value names compare without regard to case
        {L"ModelID", L"VK-T200", -1},
        {L"Q_SICN", driver.Dir() + L"\\QICON2.EXE", -1},
        {L"LocalMonitoringTimer", L"5,30", -1},
        {L"BXAPI_VERSION", L"", 16},
        {L"Only64", pm::IsBuild64() ? L"yes" : L"", -1},
        {L"Only32", pm::IsBuild64() ? L"" : L"yes", -1},
        {L"Missing", L"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszValue));
        // The first pair goes in by printer name, the second by driver name; both routes must give
        // the same answers.
        EXPECT_EQ(pm::GetInstallInfoString(kPrinter, kKey, c.pszValue), c.strText);
        EXPECT_EQ(pm::GetInstallInfoNumber(kPrinter, kKey, c.pszValue), c.nNumber);
        EXPECT_EQ(pm::GetDriverInstallInfoString(kDriver, kKey, c.pszValue), c.strText);
        EXPECT_EQ(pm::GetDriverInstallInfoNumber(kDriver, kKey, c.pszValue), c.nNumber);
    }
    // Key paths compare without regard to case; driver names exactly.
    std::wstring strUpperKey = kKey;
    // Only the key path changes case here; value names are covered by the "installpath" row above.
    for (wchar_t& c : strUpperKey) c = static_cast<wchar_t>(towupper(c));
    EXPECT_EQ(pm::GetInstallInfoString(kPrinter, strUpperKey, L"ModelID"), L"VK-T200");
    EXPECT_EQ(pm::GetDriverInstallInfoString(L"pm info test driver", kKey, L"ModelID"), L"");
}

TEST(InstallInfoTest, EveryMissingPieceAnswersEmptyOrMinusOne) {
    CTestDriver driver(kDriver, InfoFiles(StandardInfo()));
    ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
    CTestPrinter printer(kPrinter, kDriver);
    ASSERT_TRUE(printer.IsAdded());
    // Each row spoils one argument of a lookup that otherwise succeeds, so the empty answer can be
    // traced to that argument. The printer exists in all but the first two rows.
    struct Case {
        const char* pszName;
        std::wstring strPrinter;
        std::wstring strKey;
        std::wstring strValue;
    } const cases[] = {
        {"no such printer", L"No Such Printer", kKey, L"ModelID"},
        {"empty printer name", L"", kKey, L"ModelID"},
        {"empty key path", kPrinter, L"", L"ModelID"},
        {"empty value name", kPrinter, kKey, L""},
        {"another driver's key", kPrinter, pm::HlxDriverKey(L"Other Driver"), L"ModelID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(pm::GetInstallInfoString(c.strPrinter, c.strKey, c.strValue), L"");
        EXPECT_EQ(pm::GetInstallInfoNumber(c.strPrinter, c.strKey, c.strValue), -1);
    }
    // The driver route has no printer to start from, so an unknown driver name is checked
    // separately.
    EXPECT_EQ(pm::GetDriverInstallInfoString(L"No Such Driver", kKey, L"ModelID"), L"");
}

TEST(InstallInfoTest, TheFileIsReadAnewForEveryLookup) {
    CTestDriver driver(kDriver, InfoFiles(StandardInfo()));
    ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
    CTestPrinter printer(kPrinter, kDriver);
    ASSERT_TRUE(printer.IsAdded());
    const std::wstring strInf = driver.Dir() + L"\\PM_Info_Test_Driver.INF";
    EXPECT_EQ(pm::GetInstallInfoString(kPrinter, kKey, L"ModelID"), L"VK-T200");
    // The new text holds ModelID alone, with another value. An answer kept from the lookup before
    // would still be VK-T200.
    ASSERT_TRUE(sample::WriteBytes(strInf, pmtest::InstallInfoText(kDriver, {{"ModelID", "\"VK-T201\""}})));
    EXPECT_EQ(pm::GetInstallInfoString(kPrinter, kKey, L"ModelID"), L"VK-T201");
    // With the file gone the value must vanish too, which shows that no earlier content is served.
    ASSERT_TRUE(::DeleteFileW(strInf.c_str()));
    EXPECT_EQ(pm::GetInstallInfoString(kPrinter, kKey, L"ModelID"), L"");
}

TEST(InstallInfoTest, ADataFileWithoutTheEntryNamesNoFile) {
    CTestDriver::Files files = InfoFiles(StandardInfo());
    // Replaces the profile with one that lacks the entry naming the install-information file. The
    // information text is still supplied with ModelID in it, so the empty answer comes from the
    // missing link and not from a missing value.
    files.strProfile = L"[VK-T200]\nINKCOLORNUM=4\n";
    CTestDriver driver(kDriver, files);
    ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
    EXPECT_EQ(pm::GetDriverInstallInfoString(kDriver, kKey, L"ModelID"), L"");
}

// Installs nothing itself: the sample driver and both of its printers must already be present. The
// BXAPI_VERSION of 0 is a value that was found, since a missing one would give -1.
TEST(InstallInfoTest, TheSamplePackageIsInstalledInThePrefix) {
    const std::wstring strKey = pm::HlxDriverKey(sample::kDriverName);
    EXPECT_EQ(pm::GetInstallInfoString(sample::kPrinterName, strKey, L"ModelID"), sample::kModelId);
    EXPECT_EQ(pm::GetInstallInfoString(sample::kNetworkPrinterName, strKey, L"BXAPI32"), L"BXAPI.DLL");
    EXPECT_EQ(pm::GetInstallInfoNumber(sample::kPrinterName, strKey, L"BXAPI_VERSION"), 0);
}

}  // namespace
