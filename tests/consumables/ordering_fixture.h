// The ordering tests' printers: four drivers of their own, installed once for the program and
// removed at its end, each with a printer:
//   - Programs: ordering enabled ("InkTankType"), the stand-ins of the ink order program
//     (VKINKORD.EXE, "DepExe") and the ink monitor program (VKINKMON.EXE, "INKMONITOR_NAME")
//     beside the driver;
//   - Quiet: ordering enabled without programs (decisions that start nothing);
//   - Off: no ink tank type (ordering disabled);
//   - Broken: ordering enabled, both programs named but not there (starts that fail).
// Each test gets fresh target entries for the printers, no ordering or ink monitor keys
// (it writes the ones it needs), stand-in controls at 0 and empty stand-in records.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "consumables/ink_monitor.h"
#include "consumables/ink_order.h"
#include "core/decoding/status_decoder.h"

namespace ordertest {

enum class Driver { Programs, Quiet, Off, Broken };
constexpr int kDrivers = 4;

constexpr wchar_t kModelId[] = L"VK-ORD";
constexpr wchar_t kPort[] = L"FILE:";
constexpr wchar_t kInkTankType[] = L"VKT1";

// Stand-in records and controls (outside/menuprog/ink_order_program.cpp,
// outside/inkmon/ink_monitor_program.cpp, outside/weblog/web_log.cpp).
constexpr wchar_t kInkOrderLog[] = L"inkorder.log";
constexpr wchar_t kInkMonitorLog[] = L"inkmonitor.log";
constexpr wchar_t kWebLog[] = L"web.log";
constexpr wchar_t kInkOrderControl[] = L"Software\\VorekStandIn\\InkOrder";
constexpr wchar_t kInkMonitorControl[] = L"Software\\VorekStandIn\\InkMonitor";

// A registry value a test writes: a DWORD or a string.
using Value = std::variant<DWORD, std::wstring>;
using Values = std::vector<std::pair<std::wstring, Value>>;

class OrderingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static const std::wstring& DriverName(Driver driver);
    static const std::wstring& PrinterName(Driver driver);
    // The printer's target entry of this test.
    const std::wstring& TargetKey(Driver driver) const { return m_astrTargetKey[static_cast<int>(driver)]; }
    // The printer's identity for CInkOrder, with this test's target entry and no resources.
    pm::InkOrderPrinter OrderPrinter(Driver driver) const;
    pm::InkMonitorPrinter MonitorPrinter(Driver driver) const;

    // Machine-wide keys of a driver, written for this test and removed after it.
    bool SetOrderingKey(Driver driver, const Values& values);
    bool SetMachineInkMonitorKey(Driver driver, const Values& values);
    // Per-user values below this test's target entry (strSubkey may be empty).
    bool SetUserValues(const std::wstring& strKey, const Values& values);

    // The folder the spooler reports for a driver (the stand-in programs lie beside Programs).
    static const std::wstring& DriverDir(Driver driver);

private:
    std::wstring m_astrTargetKey[kDrivers];
};

// A raw status record with the given ink levels and codes (the count is the number of levels),
// error code and warning codes; everything else at its defaults.
pm::RawStatusRecord Record(const std::vector<uint8_t>& vecRemain, const std::vector<uint16_t>& vecCodes,
                           uint8_t bErrorCode = 0xFF, const std::vector<uint8_t>& vecWarnings = {});

// Per-user reads (absent: false).
bool UserDword(const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue);
bool UserString(const std::wstring& strKey, const wchar_t* pszName, std::wstring& strValue);
bool UserKeyExists(const std::wstring& strKey);
bool MachineDword(const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue);

// The lines of a stand-in record file that contain strText.
std::vector<std::wstring> RecordsWith(const wchar_t* pszFile, const std::wstring& strText);
// Waits (bounded) until a record line contains strText.
bool WaitForRecord(const wchar_t* pszFile, const std::wstring& strText);

}  // namespace ordertest
