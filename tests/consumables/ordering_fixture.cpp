#include "tests/consumables/ordering_fixture.h"

#include <memory>

#include "consumables/ink_monitor.h"
#include "outside/sample/sample_install.h"
#include "outside/standin_control.h"
#include "settings/target_entry.h"
#include "shared/driver_helper.h"
#include "shared/reg_key.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace ordertest {

namespace {

// Parallel arrays: index i is the Driver value, so the name, driver and printer of one entry
// belong together.
struct Package {
    std::wstring astrDriver[kDrivers];
    std::wstring astrPrinter[kDrivers];
    std::unique_ptr<pmtest::CTestDriver> apDriver[kDrivers];
    std::unique_ptr<pmtest::CTestPrinter> apPrinter[kDrivers];
};
// Null except between the environment's SetUp and TearDown. The accessors use it without a check,
// so they may be called from tests but not from static initialisers.
Package* g_pPackage = nullptr;

// Turns a driver name into a usable file name: "PM Ink Order Quiet 1234" becomes
// "PM_Ink_Order_Quiet_1234".
std::wstring FileSafe(const std::wstring& strName) {
    std::wstring strOut;
    for (wchar_t c : strName) strOut += (iswalnum(c) ? c : L'_');
    return strOut;
}

// The install information of a test driver: its driver key, and the ink order key when it
// orders ink.
std::string InstallInfo(const std::wstring& strDriver, Driver driver) {
    const std::string strKey = "HKEY_LOCAL_MACHINE\\Software\\VOREK\\HLX3\\Driver\\" + pmtest::ToUtf8(strDriver);
    // The REGPATH lines name the two keys DRV and ORDER, and the REGENTER lines refer to them by
    // those names. DRIVERDIR stands outside the quotes because it is a symbol and not text.
    std::string strText = "[Install]\r\nREGPATH=DRV,\"" + strKey + "\"\r\nREGPATH=ORDER,\"" + strKey + "\\InkOrder\"\r\n" +
                          "REGENTER=DRV,\"InstallPath\",DRIVERDIR\r\nREGENTER=DRV,\"ModelID\",\"VK-ORD\"\r\n";
    // Programs points to files that are installed with the driver, Broken to a file that is not
    // among them. Quiet and Off get no program entries at all.
    if (driver == Driver::Programs) {
        strText += "REGENTER=DRV,\"DepExe\",DRIVERDIR+\"\\VKINKORD.EXE\"\r\n"
                   "REGENTER=DRV,\"INKMONITOR_NAME\",DRIVERDIR+\"\\VKINKMON.EXE\"\r\n";
    } else if (driver == Driver::Broken) {
        strText += "REGENTER=DRV,\"DepExe\",DRIVERDIR+\"\\PMNOSUCH.EXE\"\r\n"
                   "REGENTER=DRV,\"INKMONITOR_NAME\",DRIVERDIR+\"\\PMNOSUCH.EXE\"\r\n";
    }
    // Only Off lacks this value, so Quiet differs from Off by having an ink tank type but no
    // programs.
    if (driver != Driver::Off) strText += "REGENTER=ORDER,\"InkTankType\",\"VKT1\"\r\n";
    return strText;
}

class PackageEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPackage = new Package;
        // The process ID keeps the names of two test programs running at the same time apart,
        // since drivers and printers are shared by the whole machine.
        const std::wstring strTag = std::to_wstring(::GetCurrentProcessId());
        // The order has to follow the values of Driver, because the loop casts its index to that
        // type.
        const wchar_t* apszNames[kDrivers] = {L"Programs", L"Quiet", L"Off", L"Broken"};
        for (int i = 0; i < kDrivers; ++i) {
            const Driver driver = static_cast<Driver>(i);
            const std::wstring strDriver = L"PM Ink Order " + std::wstring(apszNames[i]) + L" " + strTag;
            pmtest::CTestDriver::Files files;
            files.strProfile = pmtest::ProfileText(kModelId, FileSafe(strDriver) + L".INF");
            files.strInstallInfo = InstallInfo(strDriver, driver);
            // These two files make the paths written by InstallInfo valid for this driver.
            if (driver == Driver::Programs) files.vecBinFiles = {L"VKINKORD.EXE", L"VKINKMON.EXE"};
            g_pPackage->astrDriver[i] = strDriver;
            g_pPackage->astrPrinter[i] = L"PM Ink Order " + std::wstring(apszNames[i]) + L" Printer " + strTag;
            // The driver comes first because the printer is created with it. A failed installation
            // is not reported here; SetUp of each test asserts both.
            g_pPackage->apDriver[i] = std::make_unique<pmtest::CTestDriver>(strDriver, files);
            g_pPackage->apPrinter[i] = std::make_unique<pmtest::CTestPrinter>(g_pPackage->astrPrinter[i], strDriver, kPort);
        }
    }
    void TearDown() override {
        for (int i = 0; i < kDrivers; ++i) {
            std::wstring strKey;
            // The key is looked up by printer name and deleted while the printer is still
            // installed.
            if (pm::GetTargetPrnKey(g_pPackage->astrPrinter[i], false, strKey) == pm::TARGETKEY_FOUND) {
                pm::DeleteTargetPrnKey(strKey);
            }
            // The printer goes before its driver, as Windows does not remove a driver that a
            // printer still uses.
            g_pPackage->apPrinter[i].reset();
            g_pPackage->apDriver[i].reset();
        }
        delete g_pPackage;
        g_pPackage = nullptr;
    }
};

::testing::Environment* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new PackageEnvironment);

// Writes each value as a DWORD or a string according to the type it holds. It stops at the first
// failure and returns false, leaving the values already written in place.
bool WriteValues(HKEY hRoot, const std::wstring& strKey, const Values& values) {
    pm::RegKey key;
    if (!key.Open(hRoot, strKey, true, KEY_ALL_ACCESS)) return false;
    for (const auto& [strName, value] : values) {
        const bool bWritten = std::holds_alternative<DWORD>(value)
                                  ? key.WriteDword(strName.c_str(), std::get<DWORD>(value))
                                  : key.WriteString(strName.c_str(), std::get<std::wstring>(value));
        if (!bWritten) return false;
    }
    return true;
}

// The results are ignored because a test that never wrote these keys leaves nothing to delete. It
// runs before each test as well as after it, so an aborted run does not affect the next one.
void RemoveMachineKeys(int i) {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, pm::OrderingKeyPath(g_pPackage->astrDriver[i]).c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, pm::OrderingKeyPath(g_pPackage->astrDriver[i]).c_str());
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, pm::InkMonitorMachineKeyPath(g_pPackage->astrDriver[i]).c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, pm::InkMonitorMachineKeyPath(g_pPackage->astrDriver[i]).c_str());
}

// A delay set by one test would otherwise act on the programs started by the next, and an old log
// line would satisfy WaitForRecord at once.
void ResetStandins() {
    standin::CControlKey(kInkOrderControl).WriteDword(L"HoldMutexMs", 0);
    standin::CControlKey(kInkMonitorControl).WriteDword(L"ShowMs", 0);
    for (const wchar_t* pszFile : {kInkOrderLog, kInkMonitorLog, kWebLog}) pmtest::DeleteStandinRecords(pszFile);
}

}  // namespace

void OrderingTest::SetUp() {
    for (int i = 0; i < kDrivers; ++i) {
        ASSERT_TRUE(g_pPackage->apDriver[i]->IsInstalled()) << g_pPackage->apDriver[i]->LastError();
        ASSERT_TRUE(g_pPackage->apPrinter[i]->IsAdded());
        RemoveMachineKeys(i);
        std::wstring strKey;
        // A target key left from before is deleted first, so the one created below does not start
        // with its values.
        if (pm::GetTargetPrnKey(g_pPackage->astrPrinter[i], false, strKey) == pm::TARGETKEY_FOUND) {
            pm::DeleteTargetPrnKey(strKey);
        }
        wchar_t szKey[pm::kMaxTargetKeyChars + 1] = {};
        ASSERT_EQ(pm::CreateTargetPrnKey(g_pPackage->astrPrinter[i], false, szKey, pm::kMaxTargetKeyChars + 1),
                  pm::CREATETARGET_OK);
        m_astrTargetKey[i] = szKey;
    }
    ResetStandins();
}

void OrderingTest::TearDown() {
    ResetStandins();
    for (int i = 0; i < kDrivers; ++i) {
        RemoveMachineKeys(i);
        // The path is empty when SetUp stopped at an assertion before reaching this printer;
        // GoogleTest calls TearDown in that case too.
        if (!m_astrTargetKey[i].empty()) pm::DeleteTargetPrnKey(m_astrTargetKey[i]);
    }
}

// The reference points into the package, so it stays valid until the environment is torn down.
const std::wstring& OrderingTest::DriverName(Driver driver) { return g_pPackage->astrDriver[static_cast<int>(driver)]; }

const std::wstring& OrderingTest::PrinterName(Driver driver) {
    return g_pPackage->astrPrinter[static_cast<int>(driver)];
}

const std::wstring& OrderingTest::DriverDir(Driver driver) {
    return g_pPackage->apDriver[static_cast<int>(driver)]->Dir();
}

// Includes the user key of the running test, so a result must not be kept for another test, whose
// SetUp creates the key again.
pm::InkOrderPrinter OrderingTest::OrderPrinter(Driver driver) const {
    pm::InkOrderPrinter printer;
    printer.strPrinterName = PrinterName(driver);
    printer.strDriverName = DriverName(driver);
    printer.strPortName = kPort;
    printer.strModelId = kModelId;
    printer.strCurrentUserKey = TargetKey(driver);
    return printer;
}

pm::InkMonitorPrinter OrderingTest::MonitorPrinter(Driver driver) const {
    return {PrinterName(driver), DriverName(driver), kPort, kModelId};
}

bool OrderingTest::SetOrderingKey(Driver driver, const Values& values) {
    return WriteValues(HKEY_LOCAL_MACHINE, pm::OrderingKeyPath(DriverName(driver)), values);
}

bool OrderingTest::SetMachineInkMonitorKey(Driver driver, const Values& values) {
    return WriteValues(HKEY_LOCAL_MACHINE, pm::InkMonitorMachineKeyPath(DriverName(driver)), values);
}

bool OrderingTest::SetUserValues(const std::wstring& strKey, const Values& values) {
    return WriteValues(HKEY_CURRENT_USER, strKey, values);
}

// The counts come from the full vector sizes, while the arrays are filled only up to their limits.
// A vector longer than kMaxInkSlots thus gives a record whose count exceeds its slots. The
// defaults are set first because they would overwrite the fields filled here.
pm::RawStatusRecord Record(const std::vector<uint8_t>& vecRemain, const std::vector<uint16_t>& vecCodes,
                           uint8_t bErrorCode, const std::vector<uint8_t>& vecWarnings) {
    pm::RawStatusRecord record;
    pm::SetStatusDefaults(record);
    record.bStatusCode = 0;
    record.bErrorCode = bErrorCode;
    record.bInkCount = static_cast<uint8_t>(vecRemain.size());
    record.bInkCodeCount = static_cast<uint8_t>(vecCodes.size());
    for (size_t i = 0; i < vecRemain.size() && i < pm::kMaxInkSlots; ++i) record.abInkRemain[i] = vecRemain[i];
    for (size_t i = 0; i < vecCodes.size() && i < pm::kMaxInkSlots; ++i) record.awInkCode[i] = vecCodes[i];
    record.bWarningCount = static_cast<uint8_t>(vecWarnings.size());
    for (size_t i = 0; i < vecWarnings.size() && i < pm::kMaxWarnings; ++i) record.abWarning[i] = vecWarnings[i];
    return record;
}

// False means that either the key or the value is missing; without the key, dwValue is left
// untouched.
bool UserDword(const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue) {
    pm::RegKey key;
    return key.Open(HKEY_CURRENT_USER, strKey, false, KEY_READ) && key.TryReadDword(pszName, dwValue);
}

bool UserString(const std::wstring& strKey, const wchar_t* pszName, std::wstring& strValue) {
    pm::RegKey key;
    return key.Open(HKEY_CURRENT_USER, strKey, false, KEY_READ) && key.TryReadString(pszName, strValue);
}

bool UserKeyExists(const std::wstring& strKey) {
    pm::RegKey key;
    return key.Open(HKEY_CURRENT_USER, strKey, false, KEY_READ);
}

bool MachineDword(const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue) {
    pm::RegKey key;
    return key.Open(HKEY_LOCAL_MACHINE, strKey, false, KEY_READ) && key.TryReadDword(pszName, dwValue);
}

// Returns the matching lines in log order, so a test can check how often a program ran as well as
// what it was given. The match is a case-sensitive substring search.
std::vector<std::wstring> RecordsWith(const wchar_t* pszFile, const std::wstring& strText) {
    std::vector<std::wstring> vecLines;
    for (const std::wstring& strLine : pmtest::StandinRecords(pszFile)) {
        if (strLine.find(strText) != std::wstring::npos) vecLines.push_back(strLine);
    }
    return vecLines;
}

bool WaitForRecord(const wchar_t* pszFile, const std::wstring& strText) {
    return pmtest::WaitUntil([&] { return pmtest::StandinRecordsHave(pszFile, strText); });
}

}  // namespace ordertest
