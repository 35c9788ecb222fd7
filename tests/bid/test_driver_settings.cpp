// CDriverSettings against the qset32.dll stand-in: where the library is loaded from, when the
// binding is usable, the calls and the order of the releases, and GetHelpFile; and what the
// sample package offers both bindings.
#include "core/bid/driver_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/bid/agent_control.h"
#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "shared/model_profile.h"
#include "shared/win_util.h"
#include "tests/bid/bid_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace bidtest;

class DriverSettingsTest : public BidTest {
protected:
    // The copy is removed before the base class clears up. By now the test's own objects are gone,
    // which matters because a DLL that is still loaded cannot be deleted.
    void TearDown() override {
        InstallDir().Remove(L"qset32.dll");
        BidTest::TearDown();
    }
    // The bare name matches the module whichever folder it came from.
    static bool LibraryLoaded() { return ::GetModuleHandleW(L"qset32.dll") != nullptr; }
    // The pointer lets a test choose the moment of destruction and look at the releases
    // afterwards.
    static std::unique_ptr<pm::CDriverSettings> MakeSettings() {
        return std::make_unique<pm::CDriverSettings>(kDriver, kModel, kPrinter, L"FILE:");
    }
};

TEST_F(DriverSettingsTest, WhereTheLibraryComesFrom) {
    struct Case {
        const char* pszWhat;
        bool bInstallPath;            // the install information names the private directory
        const wchar_t* pszFileThere;  // the bin file copied there as qset32.dll, or null
        bool bUsable;
        std::wstring strLibrary;
    };
    const std::wstring strInDir = InstallDir().Path() + L"\\qset32.dll";
    // A known install directory is the only place looked in: the third case fails although the
    // fourth shows that the plain name would load. LibraryPath tells the path tried, even when
    // loading failed.
    const Case cases[] = {
        {"complete library in the install directory", true, L"qset32.dll", true, strInDir},
        {"library lacking VKDM_GetDevMode", true, L"QSET32PART.DLL", false, strInDir},
        {"no library in the install directory", true, nullptr, false, strInDir},
        {"no install directory: the plain name", false, nullptr, true, L"qset32.dll"},
    };
    for (const Case& c : cases) {
        // The copy of the previous case would otherwise make "no library in the install directory"
        // succeed.
        InstallDir().Remove(L"qset32.dll");
        if (c.pszFileThere) {
            ASSERT_TRUE(InstallDir().CopyFromBin(c.pszFileThere, L"qset32.dll")) << c.pszWhat;
        }
        UseInstallInfo({}, c.bInstallPath);
        {
            // The block destroys the binding, so that the check after it sees whether the library
            // was released.
            auto pSettings = MakeSettings();
            EXPECT_EQ(pSettings->IsUsable(), c.bUsable) << c.pszWhat;
            EXPECT_EQ(pSettings->LibraryPath(), c.strLibrary) << c.pszWhat;
            EXPECT_EQ(LibraryLoaded(), c.bUsable) << c.pszWhat << ": an incomplete library is released at once";
            if (c.bUsable && c.bInstallPath) {
                // Equal handles mean that the loaded module is the copy in the private directory.
                EXPECT_EQ(::GetModuleHandleW(strInDir.c_str()), ::GetModuleHandleW(L"qset32.dll")) << c.pszWhat;
            }
            if (!c.bUsable) {
                EXPECT_FALSE(pSettings->Open()) << c.pszWhat;
                LONG lMin = 0, lMax = 0;
                // An unusable binding still takes calls. Those returning a number give
                // VKDM_NOT_BOUND, those returning a handle give null.
                EXPECT_EQ(pSettings->GetRange(1, lMin, lMax), pm::VKDM_NOT_BOUND) << c.pszWhat;
                EXPECT_EQ(pSettings->CreateDeviceContext(), nullptr) << c.pszWhat;
                EXPECT_EQ(pSettings->Close(), pm::VKDM_NOT_BOUND) << c.pszWhat;
            }
        }
        EXPECT_FALSE(LibraryLoaded()) << c.pszWhat;
    }
    EXPECT_EQ(QSetCalls(), L"") << "an unusable binding calls nothing";
}

TEST_F(DriverSettingsTest, CallsAndReleaseOrder) {
    ASSERT_TRUE(InstallDir().CopyFromBin(L"qset32.dll"));
    UseInstallInfo({});
    auto pSettings = MakeSettings();
    ASSERT_TRUE(pSettings->IsUsable());
    // Usable means only that the library and its entries were found; calls need an open handle as
    // well.
    EXPECT_EQ(pSettings->GetCommandLevel(), pm::VKDM_NOT_BOUND) << "nothing is open yet";
    ASSERT_TRUE(pSettings->Open());
    EXPECT_EQ(QSetCalls(), std::wstring(L"VKDM_OpenW ") + kPrinter + L" " + kModel + L"\n");

    pm::VKDM_DRIVERINFO info = {};
    EXPECT_EQ(pSettings->GetDriverInfo(info), pm::VKDM_OK);
    EXPECT_STREQ(info.szModelName, kModel);
    EXPECT_EQ(pSettings->GetCommandLevel(), 2);
    LONG lMin = -1, lMax = -1;
    EXPECT_EQ(pSettings->GetRange(5, lMin, lMax), pm::VKDM_OK);
    EXPECT_EQ(lMin, 0);
    EXPECT_EQ(lMax, 100);

    DWORD cb = 0;
    // Without a buffer the call fails with VKDM_ERR_SIZE but puts the needed size in cb, which the
    // next line uses.
    EXPECT_EQ(pSettings->GetData(1, nullptr, &cb), pm::VKDM_ERR_SIZE);
    // The size is in bytes, so 16 bytes would make 8 characters.
    std::vector<wchar_t> model(cb / sizeof(wchar_t), L'\0');
    EXPECT_GT(pSettings->GetData(1, model.data(), &cb), 0);
    EXPECT_STREQ(model.data(), kModel);
    const DWORD dwValue = 0x5A5A;
    EXPECT_EQ(pSettings->SetData(40, &dwValue, sizeof(dwValue)), pm::VKDM_OK);
    DWORD dwRead = 0;
    // The size goes in and comes out, so it has to hold the size of this buffer before the call.
    cb = sizeof(dwRead);
    // On success the return value is the number of bytes, 4 for a DWORD, and not VKDM_OK.
    EXPECT_EQ(pSettings->GetData(40, &dwRead, &cb), static_cast<int>(sizeof(dwRead)));
    EXPECT_EQ(dwRead, dwValue);

    cb = 0;
    EXPECT_EQ(pSettings->GetDevMode(nullptr, &cb), pm::VKDM_ERR_SIZE);
    // A driver may keep private data behind the public structure, so the size may be larger but
    // never smaller.
    ASSERT_GE(cb, sizeof(DEVMODEW));
    std::vector<BYTE> devmode(cb);
    auto* pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    EXPECT_EQ(pSettings->GetDevMode(pDevMode, &cb), static_cast<int>(cb));
    EXPECT_STREQ(pDevMode->dmDeviceName, kPrinter);
    pDevMode->dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(pSettings->UpdateDevMode(pDevMode), pm::VKDM_OK);
    // The buffer still holds the landscape setting written above. Zeroing it makes sure that the
    // value checked next comes from the library.
    std::memset(devmode.data(), 0, devmode.size());
    EXPECT_GT(pSettings->GetDevMode(pDevMode, &cb), 0);
    EXPECT_EQ(pDevMode->dmOrientation, DMORIENT_LANDSCAPE);

    EXPECT_EQ(pSettings->ResetDeviceContext(), pm::VKDM_NOT_BOUND) << "no context yet";
    ASSERT_NE(pSettings->CreateDeviceContext(), nullptr);
    EXPECT_EQ(pSettings->ResetDeviceContext(), pm::VKDM_OK);

    DWORD dwOpen = 0;
    EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kQSetKey, L"OpenHandles", dwOpen));
    EXPECT_EQ(dwOpen, 1u);
    // The log now starts empty and holds only what the destructor does.
    ClearQSetCalls();
    pSettings.reset();
    // The context was made from the open handle, so closing first would leave it without its
    // owner. The library goes last, as both calls are in it.
    EXPECT_EQ(QSetCalls(), L"VKDM_DeleteDC\nVKDM_Close\n") << "the context goes before the handle";
    EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kQSetKey, L"OpenHandles", dwOpen));
    EXPECT_EQ(dwOpen, 0u);
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(DriverSettingsTest, CloseDeletesTheContextFirstAndReopenCloses) {
    ASSERT_TRUE(InstallDir().CopyFromBin(L"qset32.dll"));
    UseInstallInfo({});
    pm::CDriverSettings settings(kDriver, kModel, kPrinter, L"FILE:");
    ASSERT_TRUE(settings.Open());
    ASSERT_NE(settings.CreateDeviceContext(), nullptr);
    ClearQSetCalls();
    // Opening an open binding releases the old context and handle first, so no handle is left
    // over.
    ASSERT_TRUE(settings.Open());
    EXPECT_EQ(QSetCalls(), std::wstring(L"VKDM_DeleteDC\nVKDM_Close\nVKDM_OpenW ") + kPrinter + L" " + kModel + L"\n");
    EXPECT_EQ(settings.DeviceContext(), nullptr);
    ClearQSetCalls();
    EXPECT_EQ(settings.Close(), pm::VKDM_OK);
    EXPECT_FALSE(settings.IsOpen());
    EXPECT_EQ(settings.Close(), pm::VKDM_NOT_BOUND);
    // There is no VKDM_DeleteDC, because the reopening already dropped the context, and the second
    // Close did not reach the library.
    EXPECT_EQ(QSetCalls(), L"VKDM_Close\n");
}

TEST_F(DriverSettingsTest, LibraryFailuresAndFaults) {
    ASSERT_TRUE(InstallDir().CopyFromBin(L"qset32.dll"));
    UseInstallInfo({});
    pm::CDriverSettings settings(kDriver, kModel, kPrinter, L"FILE:");
    SetQSet(L"OpenFails", 1);
    EXPECT_FALSE(settings.Open());
    EXPECT_FALSE(settings.IsOpen());
    SetQSet(L"OpenFails", 0);
    ASSERT_TRUE(settings.Open());
    SetQSet(L"Fault", 2);
    EXPECT_EQ(settings.GetCommandLevel(), 2) << "a fault the library handles itself stays inside it";
    SetQSet(L"Fault", 1);
    EXPECT_EQ(settings.GetCommandLevel(), pm::VKDM_FAULT);
    EXPECT_EQ(settings.CreateDeviceContext(), nullptr);
    SetQSet(L"Fault", 0);
    EXPECT_EQ(settings.GetCommandLevel(), 2) << "the binding still works after a caught fault";
}

TEST_F(DriverSettingsTest, GetHelpFile) {
    ASSERT_TRUE(InstallDir().CopyFromBin(L"VKS700RE.DLL"));  // profiles below need their ResDll beside them
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    auto writeProfile = [](const wchar_t* pszName, const std::wstring& strLanguageKeys) {
        const std::wstring strPath = InstallDir().Path() + L"\\" + pszName;
        // The extra keys come last and so fall into the [ENU] section, where the help key is
        // looked for.
        EXPECT_TRUE(sample::WriteUtf16Text(strPath, L"[Language]\nENU=09,01\n\n[ENU]\nResDll=VKS700RE.DLL\n" +
                                                        strLanguageKeys));
        return strPath;
    };
    const std::wstring strNoVif = writeProfile(L"NOVIF.DAT", L"");
    const std::wstring strOtherKey = writeProfile(L"OTHER.DAT", L"VifHelpFile=PmBidOtherKey\n");
    const std::wstring strMissingKey = writeProfile(L"MISSING.DAT", L"VifHelpFile=PmBidNoSuchKey\n");
    const std::wstring strSpoolerHelp = Driver().Dir() + L"\\" + kHelpFile;
    const std::wstring strDir = InstallDir().Path() + L"\\";

    struct Case {
        const char* pszWhat;
        std::wstring strProfile;
        bool bInstallPath;
        std::wstring strExpected;
    };
    // The help file is found in steps: VifHelpFile in the given profile names a key, the driver's
    // own data file gives the file name for that key, and the install directory is put before it.
    // OTHER.DAT holds just the key name, yet PMBIDOTH.CHM is found. If any step gives nothing, the
    // help file reported by the spooler is the answer.
    const Case cases[] = {
        {"the driver's profile", Driver().DataFilePath(), true, strDir + L"PMBIDUSR.CHM"},
        {"the key is read from the driver's data file", strOtherKey, true, strDir + L"PMBIDOTH.CHM"},
        {"no profile", L"", true, strSpoolerHelp},
        {"no VifHelpFile", strNoVif, true, strSpoolerHelp},
        {"VifHelpFile names a missing key", strMissingKey, true, strSpoolerHelp},
        {"no install directory", Driver().DataFilePath(), false, strSpoolerHelp},
    };
    for (const Case& c : cases) {
        UseInstallInfo({}, c.bInstallPath);
        pm::CDriverSettings settings(kDriver, kModel, kPrinter, L"FILE:");
        // The comparison ignores case, as Windows file names do, since the spooler may spell the
        // path differently.
        EXPECT_TRUE(pm::EqualsNoCase(settings.GetHelpFile(c.strProfile), c.strExpected))
            << c.pszWhat << ": " << pmtest::ToUtf8(settings.GetHelpFile(c.strProfile));
    }
    // Without a printer name the driver is found by its name.
    UseInstallInfo({});
    pm::CDriverSettings byDriver(kDriver, kModel, L"", L"FILE:");
    EXPECT_TRUE(pm::EqualsNoCase(byDriver.GetHelpFile(L""), strSpoolerHelp));
    for (const wchar_t* pszFile : {L"NOVIF.DAT", L"OTHER.DAT", L"MISSING.DAT", L"VKS700RE.DLL"}) {
        InstallDir().Remove(pszFile);
    }
}

// The sample package installs the settings library and the agent control library beside its
// driver and offers a help file through its model profile.
using SamplePackageTest = BidTest;

TEST_F(SamplePackageTest, OffersLibrariesAndHelpFile) {
    std::wstring strInstallPath;
    ASSERT_TRUE(pm::LocateInstallPath(sample::kDriverName, sample::kPrinterName, strInstallPath));
    std::wstring strProfile;
    ASSERT_TRUE(pm::LocateProfile(sample::kDriverName, sample::kModelId, sample::kPrinterName, strProfile));
    {
        pm::CDriverSettings settings(sample::kDriverName, sample::kModelId, sample::kPrinterName, sample::kPrinterPort);
        EXPECT_TRUE(settings.IsUsable());
        // The file name is joined on directly, so the located path must already end with '\'.
        EXPECT_EQ(settings.LibraryPath(), strInstallPath + L"qset32.dll");
        EXPECT_TRUE(pm::EqualsNoCase(settings.GetHelpFile(strProfile), strInstallPath + L"VKS700E.CHM"))
            << pmtest::ToUtf8(settings.GetHelpFile(strProfile));
    }
    pm::CAgentControl agent;
    ASSERT_TRUE(agent.Bind(sample::kDriverName, sample::kPrinterName));
    // The full path shows that the agent library was taken from beside the sample driver and not
    // from another folder.
    EXPECT_NE(::GetModuleHandleW((strInstallPath + L"VKSAGENT.DLL").c_str()), nullptr);
    // The -1 is only a start value; Check has to replace it with the state of an agent not yet
    // installed.
    int nState = -1;
    EXPECT_EQ(agent.Check(&nState), 0);
    EXPECT_EQ(nState, pm::SAGENT_STATE_NOT_INSTALLED);
}

}  // namespace
