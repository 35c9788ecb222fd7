/*
 * Installs a driver and printer, loads pmcore.dll and binds its exports into one table, once per
 * test suite. The static wrappers call through that table, so they work only between suite setup
 * and teardown. Before each test the simulated printer, the timers, the offline flag and the trace
 * are put back to known values, and afterwards the frame is ended and the stored ComStatus
 * removed. The entry helpers reach the printer's settings under HKEY_CURRENT_USER, so tests can
 * prepare and check what the frame keeps there.
 */
#include "tests/frame/frame_fixture.h"

#include <cstring>

#include "outside/drvhost/frame_exports.h"
#include "outside/sample/sample_install.h"
#include "settings/com_status.h"
#include "settings/target_entry.h"
#include "shared/reg_key.h"

namespace frametest {

namespace {

// Filled by Bind during suite setup. Its pointers lead into pmcore.dll and must not be called
// after FreeLibrary.
drvhost::FrameExports g_fn;

// A null timer leaves its value out altogether, which differs from an empty one. A given text such
// as 5,30 is written in quotes.
std::string InstallInfo(const char* pszLocal, const char* pszNetwork) {
    std::vector<std::pair<std::string, std::string>> values = {
        {"InstallPath", "DRIVERDIR"},
        {"ModelID", "\"VK-S700\""},
        {"Profile", "DRIVERDIR+\"\\PM_Frame_Test_Driver.DAT\""},
    };
    if (pszLocal) values.push_back({"LocalMonitoringTimer", std::string("\"") + pszLocal + "\""});
    if (pszNetwork) values.push_back({"NetworkMonitoringTimer", std::string("\"") + pszNetwork + "\""});
    return pmtest::InstallInfoText(kDriver, values);
}

// Looks the entry up on each call and returns an empty path if the printer has none. A null or
// empty subkey means the entry itself.
std::wstring EntryPath(const wchar_t* pszSubkey) {
    std::wstring strKey;
    if (!pm::FindPrinterEntry(kPrinter, kPort, strKey)) return {};
    if (pszSubkey && *pszSubkey) strKey += std::wstring(L"\\") + pszSubkey;
    return strKey;
}

}  // namespace

HMODULE FrameTest::s_hCore = nullptr;
pmtest::CTestDriver* FrameTest::s_pDriver = nullptr;
pmtest::CTestPrinter* FrameTest::s_pPrinter = nullptr;

sim::PrinterState ReadyState() { return sim::ReadyState(); }

sim::PrinterState InkOutWhilePrintingState() {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = 0x00;
    state.errorCode = 0x05;
    state.inks[2].remaining = 0;
    return state;
}

sim::PrinterState WarningState(uint8_t bWarning) {
    sim::PrinterState state = sim::ReadyState();
    state.warningCount = 1;
    state.warnings[0] = bWarning;
    return state;
}

void FrameTest::SetUpTestSuite() {
    pmtest::CTestDriver::Files files;
    files.strProfile = L"[VK-S700]\nINKCOLORNUM=4\nPrnDll=pmcore.dll\nSoundNotifyEnable=1\n"
                       L"ITEMNUM=5\nITEM012=1\nITEM011=1\nITEM009=1\nITEM501=0\nITEM013=0\n"
                       L"[Language]\nENU=09,01\n[ENU]\nResDll=VKS700RE.DLL\n"
                       L"[User Mode Printer Driver Information]\nSADatI=PM_Frame_Test_Driver.INF\n";
    files.strInstallInfo = InstallInfo("5,30", "10,60");
    files.vecBinFiles = {L"VKS700RE.DLL", L"pmcore.dll", L"QAUDF1.DLL", L"BXAPI.DLL"};
    s_pDriver = new pmtest::CTestDriver(kDriver, files);
    ASSERT_TRUE(s_pDriver->IsInstalled()) << s_pDriver->LastError();
    s_pPrinter = new pmtest::CTestPrinter(kPrinter, kDriver, kPort);
    ASSERT_TRUE(s_pPrinter->IsAdded());

    // Has to come before LoadLibraryW, because pmcore.dll reads the switch when it is loaded.
    pmtest::SetTraceSwitch(true);
    s_hCore = ::LoadLibraryW(L"pmcore.dll");
    ASSERT_NE(s_hCore, nullptr);
    const char* pszMissing = "";
    ASSERT_TRUE(g_fn.Bind(s_hCore, &pszMissing)) << pszMissing;
}

void FrameTest::TearDownTestSuite() {
    // Undoes the setup in reverse: the library goes first, then the printer, then the driver it
    // was created on.
    if (s_hCore) ::FreeLibrary(s_hCore);
    s_hCore = nullptr;
    pmtest::SetTraceSwitch(false);
    delete s_pPrinter;
    s_pPrinter = nullptr;
    delete s_pDriver;
    s_pDriver = nullptr;
}

void FrameTest::SetUp() {
    sim::PrinterConfig config = sim::SampleConfig(kPrinterA, kPortA, false);
    ASSERT_TRUE(m_sim.PutPrinter(config, ReadyState()));
    m_sim.ClearFaults();
    m_sim.ResetCounts();
    // A test may have rewritten the timers in the driver's INF, which all tests of the suite
    // share, so the defaults are written again.
    SetTimerValues("5,30", "10,60");
    sample::SetPrinterOffline(kPrinter, false);
    pmtest::DeleteTraceFile();
}

void FrameTest::TearDown() {
    // Every start of a test is ended; a few more ends are harmless once the buffer is gone.
    for (int i = 0; i < 4; ++i) End();
    m_sim.ClearFaults();
    sample::SetPrinterOffline(kPrinter, false);
    // The value lives in the registry and would otherwise be seen by the next test.
    DeleteEntryValue(L"ComStatus");
}

int FrameTest::Start(HWND hWnd, const wchar_t* pszPrinter, const wchar_t* pszResDll, const void* pJobInfo) {
    return g_fn.pStart(hWnd, pszPrinter, kDriver, kPort, kModel, nullptr, pszResDll, pJobInfo);
}
int FrameTest::GetChannel(unsigned long* pdwChannel) { return g_fn.pGetChannel(pdwChannel); }
int FrameTest::GetTimerValue(unsigned long dwChannel, int* pnNetwork) { return g_fn.pGetTimer(dwChannel, pnNetwork); }
int FrameTest::End() { return g_fn.pEnd(); }
int FrameTest::CheckModel() { return g_fn.pCheckModel(); }

StatusCall FrameTest::GetStatus(int iEnableGetStatusErr) {
    StatusCall call;
    call.nResult =
        g_fn.pGetStatus(iEnableGetStatusErr, &call.bPopup, &call.bSound, &call.bPrinting, &call.nReal, &call.nSimple);
    return call;
}

// Returns dwDefault if the key cannot be opened, so callers should pass a default that differs
// from the value they expect.
DWORD FrameTest::EntryDword(const wchar_t* pszSubkey, const wchar_t* pszName, DWORD dwDefault) {
    pm::RegKey key;
    if (!key.Open(HKEY_CURRENT_USER, EntryPath(pszSubkey), false, KEY_READ)) return dwDefault;
    return key.ReadDword(pszName, dwDefault);
}

void FrameTest::SetEntryDword(const wchar_t* pszSubkey, const wchar_t* pszName, DWORD dwValue) {
    pm::RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, EntryPath(pszSubkey), true, KEY_READ | KEY_WRITE));
    ASSERT_TRUE(key.WriteDword(pszName, dwValue));
}

// A missing key is no error, since TearDown calls this after tests that stored nothing too.
void FrameTest::DeleteEntryValue(const wchar_t* pszName) {
    pm::RegKey key;
    if (key.Open(HKEY_CURRENT_USER, EntryPath(nullptr), false, KEY_READ | KEY_WRITE)) key.DeleteValue(pszName);
}

std::vector<BYTE> FrameTest::EntryBinary(const wchar_t* pszName) {
    pm::RegKey key;
    if (!key.Open(HKEY_CURRENT_USER, EntryPath(nullptr), false, KEY_READ)) return {};
    return key.ReadBinary(pszName);
}

// Rewrites the whole INF, not just the two timers, so the other values come from InstallInfo
// again. A failed write is recorded as a fatal failure but leaves only this function, and the
// caller goes on.
void FrameTest::SetTimerValues(const char* pszLocal, const char* pszNetwork) {
    std::wstring strDir = s_pDriver->Dir();
    if (!strDir.empty() && strDir.back() != L'\\') strDir += L'\\';
    const std::wstring strInf = strDir + L"PM_Frame_Test_Driver.INF";
    ASSERT_TRUE(sample::WriteBytes(strInf, InstallInfo(pszLocal, pszNetwork)));
}

}  // namespace frametest
