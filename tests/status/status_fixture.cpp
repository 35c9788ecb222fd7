/*
 * Sets up the printer environment of the status decoder tests in two layers. A global environment
 * installs the test driver and printer and loads the sample resources once for the program;
 * StatusTest::SetUp then checks that this worked and resets whatever a test can change: the
 * simulated printer, the utility's registry values and log, and the process identity. A test may
 * switch to a profile of its own with UseTestIdentity. The remaining functions build printer
 * states and turn their replies into status objects.
 */
#include "tests/status/status_fixture.h"

#include <shlobj.h>

#include "core/frame/module_state.h"
#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/reply_builder.h"
#include "shared/driver_helper.h"
#include "shared/model_profile.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace statustest {

namespace {

constexpr wchar_t kUtilityKey[] = L"Software\\VorekStandIn\\Utility";
constexpr wchar_t kInstallInfoFile[] = L"PM_Status_Test_Driver.INF";

// Members are destroyed in reverse order, so the printer goes before the driver it uses.
struct Package {
    std::unique_ptr<pmtest::CTestDriver> pDriver;
    std::unique_ptr<pmtest::CTestPrinter> pPrinter;
    pm::CScopedModule sampleResources;
};
// Null except between the environment's SetUp and TearDown; the accessors below dereference it
// unchecked and may be called only from tests.
Package* g_pPackage = nullptr;

// The test driver: the sample resources, the driver helper, the monitoring library and every
// utility variant beside it.
class PackageEnvironment : public ::testing::Environment {
public:
    // Nothing is asserted here. A failed installation or a sample folder that isn't found shows up
    // in StatusTest::SetUp, which tests each part.
    void SetUp() override {
        g_pPackage = new Package;
        pmtest::CTestDriver::Files files;
        files.strProfile = pmtest::ProfileText(kModel, kInstallInfoFile);
        files.strInstallInfo = pmtest::InstallInfoText(kDriver, {{"InstallPath", "DRIVERDIR"}});
        files.vecBinFiles = {L"VKS700RE.DLL", L"QAUDF1.DLL",      L"pmcore.dll",     L"VKS700UT.DLL",
                             L"VKS700UTNOQ.DLL", L"VKS700UTWND.DLL", L"VKS700UT.EXE"};
        g_pPackage->pDriver = std::make_unique<pmtest::CTestDriver>(kDriver, files);
        // Comes after the driver, since a printer is added by its driver's name.
        g_pPackage->pPrinter = std::make_unique<pmtest::CTestPrinter>(kPrinter, kDriver, kPort);

        std::wstring strSampleDir;
        if (pm::LocateInstallPath(sample::kDriverName, sample::kPrinterName, strSampleDir)) {
            // Loaded as data: resources can be read, but no code of the library runs.
            g_pPackage->sampleResources.Reset(::LoadLibraryExW((strSampleDir + sample::kResourceFile).c_str(),
                                                               nullptr, LOAD_LIBRARY_AS_DATAFILE));
        }
    }
    void TearDown() override {
        // The library is unloaded when the package is deleted, so the module state must let go of
        // its handle first.
        pm::GetModuleState().hResource = nullptr;
        // A driver can't be removed while a printer uses it.
        g_pPackage->pPrinter.reset();
        g_pPackage->pDriver.reset();
        delete g_pPackage;
        g_pPackage = nullptr;
        ClearUtilityControls();
    }
};

::testing::Environment* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new PackageEnvironment);

void SetUtilityDword(const wchar_t* pszName, DWORD dwValue) {
    pm::CScopedRegKey key;
    // Creates the key when it is missing, as it is after ClearUtilityControls. A failure marks the
    // test as failed but lets it go on.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kUtilityKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                          nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "utility control key";
        return;
    }
    ::RegSetValueExW(key.Get(), pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

std::wstring UtilityLogPath() {
    wchar_t sz[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, sz);
    return std::wstring(sz) + L"\\PmSim\\utility.log";
}

}  // namespace

std::vector<uint8_t> Reply(const sim::PrinterState& state) { return sim::BuildStatusReply(state); }

sim::PrinterState InkState(int nSlot, uint8_t bRemaining, int nError) {
    sim::PrinterState state = sim::ReadyState();
    // nSlot isn't range-checked, so it must be a valid index of inks.
    state.inks[nSlot].remaining = bRemaining;
    // 0 counts as an error code; only a negative value keeps the ready status, as in InkState(2,
    // 10, -1), which changes nothing but the remaining byte.
    if (nError >= 0) {
        state.statusCode = sim::kStatusError;
        state.errorCode = static_cast<int16_t>(nError);
    }
    return state;
}

sim::PrinterState WarningState(std::initializer_list<uint8_t> warnings) {
    sim::PrinterState state = sim::ReadyState();
    // Appends behind the warnings already counted; the list must fit the array.
    for (uint8_t bCode : warnings) state.warnings[state.warningCount++] = bCode;
    return state;
}

StatusPtr Create(pm::CStatusInfo& decoder, unsigned long dwChannel, const sim::PrinterState& state, int nForced,
                 int bForceButtons, int nKeepButtons) {
    // Lives until the function returns, so the bytes stay valid for the whole decoder call.
    std::vector<uint8_t> reply = Reply(state);
    return StatusPtr(
        decoder.CreateStatusObject(dwChannel, reply.data(), reply.size(), nForced, bForceButtons, nKeepButtons));
}

StatusPtr CreateWithoutReply(pm::CStatusInfo& decoder, unsigned long dwChannel, int nForced) {
    // Should the decoder return null, the pointer is simply empty and the deleter isn't called.
    return StatusPtr(decoder.CreateStatusObject(dwChannel, nullptr, 0, nForced, 0, 0));
}

HINSTANCE SampleResources() { return g_pPackage->sampleResources.Get(); }

const std::wstring& TestDriverDir() { return g_pPackage->pDriver->Dir(); }

void SetUtilitySupport(DWORD dwMask) { SetUtilityDword(L"Supported", dwMask); }

void SetUtilitySupportValue(DWORD dwValue) { SetUtilityDword(L"SupportValue", dwValue); }

// The result is ignored because the key is often absent already.
void ClearUtilityControls() { ::RegDeleteKeyW(HKEY_CURRENT_USER, kUtilityKey); }

std::string ReadUtilityLog() {
    // Shares reading, writing and deletion, so the log can be read while another handle to it is
    // open. A log that doesn't exist reads as empty.
    pm::CScopedFile file(::CreateFileW(UtilityLogPath().c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
    if (!file.IsValid()) return {};
    std::string strText(::GetFileSize(file.Get(), nullptr), '\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strText.data(), static_cast<DWORD>(strText.size()), &dwRead, nullptr);
    // Trims to the bytes really read; after a failed read the result is empty instead of a run of
    // zeros.
    strText.resize(dwRead);
    return strText;
}

void DeleteUtilityLog() { ::DeleteFileW(UtilityLogPath().c_str()); }

// The package is checked first, as everything later depends on it. An ASSERT inside PutTestPrinter
// or UseSampleIdentity leaves only that helper, but googletest still skips the test body after a
// fatal failure during SetUp, and TearDown runs all the same.
void StatusTest::SetUp() {
    ASSERT_TRUE(g_pPackage->pDriver->IsInstalled()) << g_pPackage->pDriver->LastError();
    ASSERT_TRUE(g_pPackage->pPrinter->IsAdded());
    ASSERT_NE(SampleResources(), nullptr);
    ASSERT_TRUE(m_sim.IsOpen());
    m_sim.Reset();
    PutTestPrinter(false);
    ClearUtilityControls();
    DeleteUtilityLog();
    UseSampleIdentity();
}

void StatusTest::TearDown() {
    // The identity is dropped before the profiles it was read from are deleted.
    pm::GetModuleState().baseInfo = pm::CBaseInfo();
    pm::GetModuleState().hResource = nullptr;
    pm::GetModuleState().hResourceOverride = nullptr;
    pm::UnbindDriverHelper();
    for (const std::wstring& strPath : m_vecProfiles) ::DeleteFileW(strPath.c_str());
}

void StatusTest::UseSampleIdentity() {
    pm::ModuleState& state = pm::GetModuleState();
    ASSERT_EQ(state.baseInfo.SetPrinterInformation(sample::kPrinterName, sample::kDriverName, sample::kPrinterPort,
                                                   sample::kModelId, nullptr, nullptr, nullptr),
              pm::PRNINFO_COMPLETE);
    state.hResource = SampleResources();
    state.hResourceOverride = nullptr;
    // Follows each change of identity, so that a helper bound for the previous printer isn't
    // carried over.
    pm::UnbindDriverHelper();
}

std::wstring StatusTest::UseTestIdentity(const std::wstring& strModelKeys, const std::wstring& strLanguageKeys) {
    // Counts on across tests, giving PMSTAT1.DAT, PMSTAT2.DAT and so on, so a name is never reused
    // within a run.
    static int s_nProfile = 0;
    const std::wstring strPath = TestDriverDir() + L"\\PMSTAT" + std::to_wstring(++s_nProfile) + L".DAT";
    // The keys land directly under their section headers: "INKCOLORNUM=4" becomes a line below
    // [VK-S700]. The text supplies the line break after them, so the arguments need none at the
    // end, and an empty argument leaves its section with just the fixed keys.
    const std::wstring strText = L"[" + std::wstring(kModel) + L"]\n" + strModelKeys +
                                 L"\n[Language]\nENU=09,01\n\n[ENU]\nResDll=VKS700RE.DLL\n" + strLanguageKeys +
                                 L"\n[User Mode Printer Driver Information]\nSADatI=" + kInstallInfoFile + L"\n";
    // EXPECT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(sample::WriteUtf16Text(strPath, strText));
    m_vecProfiles.push_back(strPath);
    // hResource is left alone, so the sample resources set by SetUp stay current under the test
    // identity.
    pm::ModuleState& state = pm::GetModuleState();
    EXPECT_EQ(state.baseInfo.SetPrinterInformation(kPrinter, kDriver, kPort, kModel, strPath.c_str(),
                                                   (TestDriverDir() + L"\\VKS700RE.DLL").c_str(), nullptr),
              pm::PRNINFO_COMPLETE);
    pm::UnbindDriverHelper();
    return strPath;
}

void StatusTest::PutTestPrinter(bool bNetwork) {
    // Passes a ready state along with the configuration, so a test that needs another state must
    // set it after this call.
    ASSERT_TRUE(m_sim.PutPrinter(sim::SampleConfig(kPrinterA, kPortA, bNetwork), sim::ReadyState()));
}

}  // namespace statustest
