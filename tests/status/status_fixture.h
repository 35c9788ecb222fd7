// What the status decoder tests share: the printer identity of the process (the sample printer,
// or a test printer of a driver of their own whose profile names a utility library), the sample
// resource library as the current resource module, the simulated printer, replies built from
// printer states, and the utility stand-in's controls and log.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/decoding/printer_status.h"
#include "core/decoding/status_info.h"
#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_types.h"

namespace statustest {

constexpr wchar_t kDriver[] = L"PM Status Test Driver";
constexpr wchar_t kPrinter[] = L"PM Status Test Printer";
constexpr char kPrinterA[] = "PM Status Test Printer";
constexpr wchar_t kPort[] = L"FILE:";
constexpr char kPortA[] = "FILE:";
constexpr wchar_t kModel[] = L"VK-S700";

// Status channels by reply kind.
constexpr unsigned long kChannelStatus = 0x10000005;   // kind 1, the sample's status channel
constexpr unsigned long kChannelLocal = 0x10000003;    // kind 1
constexpr unsigned long kChannelKind2 = 0x02000001;    // kind 2
constexpr unsigned long kChannelNone = 0;              // kind 0

// The reply of a state, as the simulated printer sends it.
std::vector<uint8_t> Reply(const sim::PrinterState& state);
// ReadyState with one slot's remaining byte changed and, when nError >= 0, an error code
// (status code 0x00 then).
sim::PrinterState InkState(int nSlot, uint8_t bRemaining, int nError = 0x05);
// ReadyState with warning codes.
sim::PrinterState WarningState(std::initializer_list<uint8_t> warnings);

// CreateStatusObject's result, released through the decoder.
struct StatusDeleter {
    void operator()(pm::CPrinterStatus* p) const { pm::CStatusInfo::ReleaseStatusObject(p); }
};
using StatusPtr = std::unique_ptr<pm::CPrinterStatus, StatusDeleter>;

// Builds a status object from a state's reply (a copy: the decoder may write to it).
StatusPtr Create(pm::CStatusInfo& decoder, unsigned long dwChannel, const sim::PrinterState& state,
                 int nForced = 0, int bForceButtons = 0, int nKeepButtons = 0);
// Without a reply: a substitute status.
StatusPtr CreateWithoutReply(pm::CStatusInfo& decoder, unsigned long dwChannel, int nForced);

// The sample resource library of the sample driver's folder (loaded as data for the program).
HINSTANCE SampleResources();
// The test driver's folder (where the utility variants lie).
const std::wstring& TestDriverDir();

// The utility stand-in's controls (HKEY_CURRENT_USER\Software\VorekStandIn\Utility): the
// support mask (bit k: function k supported) and the value a supported query answers; both
// removed by ClearUtilityControls (everything supported, answer 1).
void SetUtilitySupport(DWORD dwMask);
void SetUtilitySupportValue(DWORD dwValue);
void ClearUtilityControls();
// The stand-in's log, and removing it.
std::string ReadUtilityLog();
void DeleteUtilityLog();

// Base of every test: the simulated printer knows the test printer (local, ready), the identity
// is the sample printer with the sample resources current, no utility control is set and the
// utility's log is empty. The identity and the resource module are cleared after the test.
class StatusTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The identity of the process: the sample printer (its driver's InkInfo names the cartridges).
    static void UseSampleIdentity();
    // The identity of the test printer with a profile of the given model section and language
    // section keys (the model section has no INKCOLORNUM unless given), written to a file of its
    // own beside the test driver (the profile reader caches files by name and time). Returns the
    // profile's path, for CStatusInfo::SetProfile.
    std::wstring UseTestIdentity(const std::wstring& strModelKeys, const std::wstring& strLanguageKeys);
    // The simulated printer's view of the test printer: on the network or local.
    void PutTestPrinter(bool bNetwork);

    sim::CSimControl m_sim;
    std::vector<std::wstring> m_vecProfiles;  // written by UseTestIdentity, deleted after the test
};

}  // namespace statustest
