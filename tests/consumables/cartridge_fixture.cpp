/*
 * Sets up one printer package for the whole test program and gives the tests access to it.
 * Googletest runs the registered environment's SetUp before the first test, which fills the object
 * behind g_pPackage, and TearDown destroys it after the last. A package that failed to install is
 * not reported there: CartridgeTest::SetUp asserts its parts before each test body.
 * CCurrentResources is independent of this and swaps the library's module handles for a scope.
 */
#include "tests/consumables/cartridge_fixture.h"

#include <memory>

#include "core/frame/module_state.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace carttest {

namespace {

constexpr wchar_t kHelperFile[] = L"PMCARTQA.DLL";

struct Package {
    std::unique_ptr<pmtest::CTestDriver> pDriver;
    std::unique_ptr<pmtest::CTestPrinter> pPrinter;
    pm::CScopedModule resources;
    std::wstring strDataFile;
};
Package* g_pPackage = nullptr;

// The VKAUDF01 line has to stay above the [InkInfo] heading, since a key belongs to the section
// heading before it.
std::wstring ProfileWithInkInfo() {
    return pmtest::ProfileText(L"VK-C100", L"PM_Cartridge_Driver.INF") + L"VKAUDF01=" + kHelperFile +
           L"\n\n[InkInfo]\n"
           L"MK=" + kNumberMK + L"\nCY=" + kNumberCY + L"\nMA=VK713\nYE=" + kNumberYE + L"\nPK=" + kNumberPK +
           L"\nLC=" + kNumberLC + L"\nLM=VK717\nCL=" + kNumberCL + L"\nBK=" + LongNumberBK() + L"\nRD=\nOR=" +
           OverlongNumberOR() + L"\n";
}

std::wstring QueryDataFile() {
    pm::CScopedPrinter printer = pm::OpenPrinterForUse(kPrinterName);
    if (!printer.IsValid()) return {};
    const std::string info = pm::GetPrinterDriverInfo(printer.Get(), 2);
    if (info.empty()) return {};
    // pDataFile points into the buffer held by info, so the text is copied into the returned
    // string before that buffer goes away.
    const wchar_t* pszDataFile = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDataFile;
    return pszDataFile != nullptr ? pszDataFile : L"";
}

class PackageEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPackage = new Package;
        pmtest::CTestDriver::Files files;
        files.strProfile = ProfileWithInkInfo();
        files.strInstallInfo = pmtest::InstallInfoText(kDriverName, {{"InstallPath", "DRIVERDIR"}});
        files.vecRenamed = {{L"QAUDF1.DLL", kHelperFile}};
        g_pPackage->pDriver = std::make_unique<pmtest::CTestDriver>(kDriverName, files);
        g_pPackage->pPrinter = std::make_unique<pmtest::CTestPrinter>(kPrinterName, kDriverName);
        g_pPackage->resources.Reset(::LoadLibraryExW((pmtest::BinDir() + L"\\VKS700RE.DLL").c_str(), nullptr,
                                                     LOAD_LIBRARY_AS_DATAFILE));
        g_pPackage->strDataFile = QueryDataFile();
    }
    void TearDown() override {
        // The printer goes first because Windows refuses to delete a driver that a printer still
        // uses.
        g_pPackage->pPrinter.reset();
        g_pPackage->pDriver.reset();
        delete g_pPackage;
        g_pPackage = nullptr;
    }
};

::testing::Environment* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new PackageEnvironment);

}  // namespace

// The prefix has 7 characters, so 7 + 119 gives the 126 stated in the header.
std::wstring LongNumberBK() { return L"VK7/BK/" + std::wstring(119, L'9'); }
std::wstring OverlongNumberOR() { return std::wstring(200, L'7'); }

void CartridgeTest::SetUp() {
    ASSERT_TRUE(g_pPackage->pDriver->IsInstalled()) << g_pPackage->pDriver->LastError();
    ASSERT_TRUE(g_pPackage->pPrinter->IsAdded());
    ASSERT_TRUE(g_pPackage->resources.IsValid());
    ASSERT_FALSE(g_pPackage->strDataFile.empty());
}

HINSTANCE CartridgeTest::Resources() { return g_pPackage->resources.Get(); }

const std::wstring& CartridgeTest::DataFile() { return g_pPackage->strDataFile; }

CCurrentResources::CCurrentResources(HINSTANCE hResource)
    : m_hSaved(pm::GetModuleState().hResource), m_hSavedOverride(pm::GetModuleState().hResourceOverride) {
    // Both handles were saved by the initializer list before this write. Nested objects therefore
    // unwind correctly, as long as they are destroyed in reverse order.
    pm::GetModuleState().hResource = hResource;
    pm::GetModuleState().hResourceOverride = nullptr;
}

CCurrentResources::~CCurrentResources() {
    pm::GetModuleState().hResource = m_hSaved;
    pm::GetModuleState().hResourceOverride = m_hSavedOverride;
}

}  // namespace carttest
