// The printer identity: completed from the driver package, with the settings key created on
// first use; and the two exports that store identity and defaults.
#include "core/identity/base_info.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "settings/target_entry.h"
#include "shared/driver_helper.h"
#include "shared/model_profile.h"
#include "shared/reg_key.h"
#include "tests/support/test_support.h"

namespace {

using pm::CBaseInfo;

// Reads one value of a settings entry, from the entry itself or from a key below it: (entry,
// L"Notify", L"012") reads entry\Notify\012, a null pszSubKey reads entry\012. The result of Open
// is not passed on, so a caller sees a missing key only through the value that comes back; the
// tests below expect 0xFFFFFFFF where nothing was written.
DWORD ReadEntryDword(const std::wstring& strKey, const wchar_t* pszSubKey, const wchar_t* pszName) {
    std::wstring strPath = pszSubKey ? strKey + L"\\" + pszSubKey : strKey;
    pm::RegKey key;
    key.Open(HKEY_CURRENT_USER, strPath, false, 0);
    return key.ReadDwordOrNone(pszName);
}

// Makes the next set-up of this printer a first use. It loops because more than one entry can
// carry the same name: a pass finds one entry and deletes it, until the search finds none.
void ForgetEntry(const std::wstring& strPrinterName) {
    std::wstring strKey;
    while (pm::GetTargetPrnKey(strPrinterName, false, strKey) == pm::TARGETKEY_FOUND) {
        // Without this exit a failed deletion would make the loop find the same entry again and
        // never end.
        if (pm::DeleteTargetPrnKey(strKey) != 0) break;
    }
}

class BaseInfoTest : public ::testing::Test {
protected:
    // SetPrinterInformation can leave the driver helper bound for the whole process. gtest also
    // calls TearDown after a failed ASSERT, so the next test does not start with the helper of
    // this one.
    void TearDown() override { pm::UnbindDriverHelper(); }
};

// Checks two set-ups in a row. The first starts without an entry, so it must report a creation and
// write the defaults; the second must take over the same key and report none.
TEST_F(BaseInfoTest, TheSamplePrintersIdentityIsCompleteFromItsPackage) {
    // An entry left by an earlier run would make bCreated stay 0 and would hide whether the
    // defaults are written.
    ForgetEntry(sample::kPrinterName);
    CBaseInfo info;
    int bCreated = 0;
    ASSERT_EQ(info.SetPrinterInformation(sample::kPrinterName, sample::kDriverName, sample::kPrinterPort,
                                         sample::kModelId, nullptr, nullptr, &bCreated),
              pm::PRNINFO_COMPLETE);
    EXPECT_EQ(bCreated, 1);
    std::wstring strDir;
    // Fatal on failure, because the paths expected below are built on strDir. The file names are
    // appended without a separator, so the directory has to end in a backslash.
    ASSERT_TRUE(pm::LocateInstallPath(sample::kDriverName, sample::kPrinterName, strDir));
    EXPECT_EQ(info.ProfileName(), strDir + L"VKS700.DAT");
    EXPECT_EQ(info.ResDllName(), strDir + L"VKS700RE.DLL");
    EXPECT_EQ(info.BmpResName(), strDir + L"VKS700BM.DLL");
    EXPECT_EQ(info.InstallPath(), strDir);
    EXPECT_EQ(info.HlxDriverKey(), L"Software\\VOREK\\HLX3\\Driver\\VOREK VK-S700 Series");
    EXPECT_EQ(info.UtilityDllName(), strDir + L"VKS700UT.DLL");
    // rfind with position 0 can only match at the start, so this is a prefix test. What follows
    // the P is left open, since it differs between entries.
    EXPECT_EQ(info.CurrentUserKey().rfind(L"Software\\VOREK\\HLX3\\HLXData\\VKLTarget\\P", 0), 0u);

    // The new entry holds the model's defaults.
    const std::wstring strKey = info.CurrentUserKey();
    EXPECT_EQ(ReadEntryDword(strKey, nullptr, L"Setting"), 0u);
    EXPECT_EQ(ReadEntryDword(strKey, nullptr, L"Timer"), 10u);
    EXPECT_EQ(ReadEntryDword(strKey, nullptr, L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(ReadEntryDword(strKey, nullptr, L"TrayIconEnable"), 1u);
    EXPECT_EQ(ReadEntryDword(strKey, nullptr, L"TrayIconSelected"), 0u);
    EXPECT_EQ(ReadEntryDword(strKey, L"Notify", L"012"), 1u);
    EXPECT_EQ(ReadEntryDword(strKey, L"Notify", L"501"), 0u);

    // A second set-up finds the entry and creates nothing.
    CBaseInfo again;
    // Cleared so that the 1 from the first set-up cannot be mistaken for an answer of the second.
    bCreated = 0;
    EXPECT_EQ(again.SetPrinterInformation(sample::kPrinterName, sample::kDriverName, sample::kPrinterPort,
                                          sample::kModelId, nullptr, nullptr, &bCreated),
              pm::PRNINFO_COMPLETE);
    EXPECT_EQ(bCreated, 0);
    EXPECT_EQ(again.CurrentUserKey(), strKey);
}

// With SettingsKeyMode::FindOnly the identity still comes out complete, but the user key stays
// empty when no entry exists. The lookups afterwards go to the registry itself to show that
// nothing was added for the sample printer and nothing removed for the other one.
TEST_F(BaseInfoTest, AFindOnlySetUpLeavesTheSettingsAlone) {
    ForgetEntry(sample::kPrinterName);
    // A stale entry of a printer the spooler no longer knows is left as it is too.
    const std::wstring strStale = std::wstring(pm::kLocalTargetListKey) + L"\\P0000000000000077";
    {
        pm::RegKey stale;
        // Here the third argument is true because the key has to be created; the readers and the
        // later tests pass false for keys that should already exist.
        ASSERT_TRUE(stale.Open(HKEY_CURRENT_USER, strStale, true, KEY_ALL_ACCESS));
        // The lookup by printer name goes by this value: the search for this name further down has
        // to return strStale.
        ASSERT_TRUE(stale.WriteString(L"Name", L"PM Identity Printer Gone"));
    }
    CBaseInfo info;
    int bCreated = 0;
    EXPECT_EQ(info.SetPrinterInformation(sample::kPrinterName, sample::kDriverName, sample::kPrinterPort,
                                         sample::kModelId, nullptr, nullptr, &bCreated, pm::SettingsKeyMode::FindOnly),
              pm::PRNINFO_COMPLETE);
    EXPECT_EQ(bCreated, 0);
    EXPECT_TRUE(info.CurrentUserKey().empty());
    std::wstring strKey;
    EXPECT_EQ(pm::GetTargetPrnKey(sample::kPrinterName, false, strKey), pm::TARGETKEY_NOT_FOUND);
    EXPECT_EQ(pm::GetTargetPrnKey(L"PM Identity Printer Gone", false, strKey), pm::TARGETKEY_FOUND);
    EXPECT_EQ(strKey, strStale);
    // Part of the check and the clean-up as well: the entry belongs to no installed printer, so
    // this test has to remove it.
    EXPECT_EQ(pm::DeleteTargetPrnKey(strStale), 0);
}

// Each row leaves out one of the four names, as null or as an empty string, while the other three
// are valid. A single missing name is enough for PRNINFO_NONE.
TEST_F(BaseInfoTest, MissingNamesGiveNoIdentity) {
    struct Case {
        const wchar_t* pszPrinter;
        const wchar_t* pszDriver;
        const wchar_t* pszPort;
        const wchar_t* pszModel;
    } const cases[] = {
        {nullptr, sample::kDriverName, L"LPT1:", sample::kModelId},
        {sample::kPrinterName, L"", L"LPT1:", sample::kModelId},
        {sample::kPrinterName, sample::kDriverName, nullptr, sample::kModelId},
        {sample::kPrinterName, sample::kDriverName, L"LPT1:", L""},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that no state of an earlier row can reach IsEnablePrnInfo,
        // which has to agree with the value just returned.
        CBaseInfo info;
        EXPECT_EQ(info.SetPrinterInformation(c.pszPrinter, c.pszDriver, c.pszPort, c.pszModel, nullptr, nullptr,
                                             nullptr),
                  pm::PRNINFO_NONE);
        EXPECT_EQ(info.IsEnablePrnInfo(), pm::PRNINFO_NONE);
    }
}

// The model section of the identity tests' profile: pmcore writes the defaults.
constexpr wchar_t kModelLines[] = L"PrnDll=pmcore.dll\nSoundNotifyEnable=1\nITEMNUM=1\nITEM012=1\n";

// Drivers of the test's own show the rules that depend on the package.
struct PackageCase {
    const char* pszName;
    // Pairs of name and value for the install information. DRIVERDIR stands outside the inner
    // quotes, literal text inside them, as in DRIVERDIR+"\PM_Identity_Driver.DAT".
    std::vector<std::pair<std::string, std::string>> vecValues;
    bool bWithHelper;
    const wchar_t* pszResDll;  // given by the caller, or null
    // The registry is compared only when this is PRNINFO_COMPLETE; for other results the two
    // defaults below are not looked at.
    int nExpected;
    // The initial values here and below let a row name only what differs from the normal first
    // use.
    const wchar_t* pszModelLines = kModelLines;
    DWORD dwSoundDefault = 1;  // "SoundNotifyEnable" of the new entry; 0xFFFFFFFF: none written
    DWORD dwNotify012 = 1;     // "Notify\012" of the new entry; 0xFFFFFFFF: none written
};

// Installs a driver and a printer of its own for each row and compares the state with what the
// package offers. The last two rows separate the steps of a first use: without ITEMNUM the sound
// default is still written (1) but no notification (0xFFFFFFFF), and when the library named by
// PrnDll cannot be loaded neither is written. The entry itself exists in both.
TEST_F(BaseInfoTest, TheEnableStateFollowsWhatThePackageProvides) {
    const wchar_t kDriver[] = L"PM Identity Driver";
    const wchar_t kPrinter[] = L"PM Identity Printer";
    const PackageCase cases[] = {
        {"complete", {{"InstallPath", "DRIVERDIR"}, {"Profile", "DRIVERDIR+\"\\PM_Identity_Driver.DAT\""}}, true,
         nullptr, pm::PRNINFO_COMPLETE},
        {"no driver helper", {{"InstallPath", "DRIVERDIR"}, {"Profile", "DRIVERDIR+\"\\PM_Identity_Driver.DAT\""}},
         false, nullptr, pm::PRNINFO_NONE},
        {"no profile", {{"InstallPath", "DRIVERDIR"}}, true, nullptr, pm::PRNINFO_INCOMPLETE},
        {"resource library given, no picture library",
         {{"InstallPath", "DRIVERDIR"}, {"Profile", "DRIVERDIR+\"\\PM_Identity_Driver.DAT\""}}, true,
         L"C:\\given\\RES.DLL", pm::PRNINFO_COMPLETE},
        // A first use whose defaults cannot be written still keeps the entry it made.
        {"first use, no ITEMNUM for the notification defaults",
         {{"InstallPath", "DRIVERDIR"}, {"Profile", "DRIVERDIR+\"\\PM_Identity_Driver.DAT\""}}, true, nullptr,
         pm::PRNINFO_COMPLETE, L"PrnDll=pmcore.dll\nSoundNotifyEnable=1\n", 1, 0xFFFFFFFF},
        {"first use, the monitoring library cannot be loaded",
         {{"InstallPath", "DRIVERDIR"}, {"Profile", "DRIVERDIR+\"\\PM_Identity_Driver.DAT\""}}, true, nullptr,
         pm::PRNINFO_COMPLETE, L"PrnDll=PMNOCORE.DLL\nSoundNotifyEnable=1\nITEMNUM=1\nITEM012=1\n", 0xFFFFFFFF,
         0xFFFFFFFF},
    };
    for (const PackageCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        pmtest::CTestDriver::Files files;
        // The model section takes the name passed as the model below, VK-T400. The driver
        // information section has to stay last, because the helper line is added at the end of the
        // text and belongs to whichever section stands there.
        files.strProfile = std::wstring(L"[VK-T400]\n") + c.pszModelLines +
                           L"[Language]\nENU=09,01\n[ENU]\nResDll=VKS700RE.DLL\n"
                           L"[User Mode Printer Driver Information]\nSADatI=PM_Identity_Driver.INF\n";
        // Renames the key, not the value: the 6 characters of ResDll become NoResDll, so the
        // profile no longer names a resource library under the expected key and the path given by
        // the caller is the one to be found.
        if (c.pszResDll != nullptr) files.strProfile.replace(files.strProfile.find(L"ResDll"), 6, L"NoResDll");
        files.strInstallInfo = pmtest::InstallInfoText(kDriver, c.vecValues);
        files.vecBinFiles = {L"VKS700RE.DLL", L"pmcore.dll", L"QAUDF1.DLL"};
        // Drivers share one folder, so a missing helper is one the data file names and nobody ships.
        if (!c.bWithHelper) files.strProfile += L"VKAUDF01=PMNOHELPER.DLL\n";
        // Declared before the printer, which uses this driver by name. At the end of the row the
        // objects are destroyed in reverse order, so the printer goes first.
        pmtest::CTestDriver driver(kDriver, files);
        ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
        pmtest::CTestPrinter printer(kPrinter, kDriver);
        ASSERT_TRUE(printer.IsAdded());
        CBaseInfo info;
        EXPECT_EQ(info.SetPrinterInformation(kPrinter, kDriver, L"FILE:", L"VK-T400", nullptr, c.pszResDll, nullptr),
                  c.nExpected);
        if (c.nExpected == pm::PRNINFO_COMPLETE) {
            std::wstring strEntry;
            ASSERT_EQ(pm::GetTargetPrnKey(kPrinter, false, strEntry), pm::TARGETKEY_FOUND);
            EXPECT_EQ(info.CurrentUserKey(), strEntry);
            // A first-use default, valid only because ForgetEntry at the end of the previous row
            // removed the entry that the rows share by printer name.
            EXPECT_EQ(ReadEntryDword(strEntry, nullptr, L"SoundNotifyEnable"), c.dwSoundDefault);
            EXPECT_EQ(ReadEntryDword(strEntry, L"Notify", L"012"), c.dwNotify012);
            if (c.pszResDll) {
                EXPECT_EQ(info.ResDllName(), c.pszResDll);
            }
            // A set-up that only finds the key takes the same one.
            CBaseInfo found;
            // The entry exists by now, so FindOnly has something to find, unlike in the test above
            // where the key stayed empty.
            EXPECT_EQ(found.SetPrinterInformation(kPrinter, kDriver, L"FILE:", L"VK-T400", nullptr, c.pszResDll, nullptr,
                                                  pm::SettingsKeyMode::FindOnly),
                      c.nExpected);
            EXPECT_EQ(found.CurrentUserKey(), strEntry);
        }
        // Done in each row and not left to TearDown, so that the next row binds the helper of its
        // own package and not the one still bound from here.
        pm::UnbindDriverHelper();
        ForgetEntry(kPrinter);
    }
}

}  // namespace

namespace {

// The exports of pmcore.dll that store identity and defaults.
class SettingsExportsTest : public ::testing::Test {
protected:
    using SetDefaultsFn = int(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);
    using ReleaseFn = int(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);
    // Fetches both exports by name from a library loaded at run time. The assertions are fatal, so
    // gtest skips the test body when one is missing and no null pointer is called.
    void SetUp() override {
        m_hCore = ::LoadLibraryW(L"pmcore.dll");
        ASSERT_NE(m_hCore, nullptr);
        m_pSetDefaults = reinterpret_cast<SetDefaultsFn>(
            reinterpret_cast<void*>(::GetProcAddress(m_hCore, "PrSetRegDefaultValue")));
        m_pRelease = reinterpret_cast<ReleaseFn>(reinterpret_cast<void*>(::GetProcAddress(m_hCore, "PrReleaseRegistry")));
        ASSERT_NE(m_pSetDefaults, nullptr);
        ASSERT_NE(m_pRelease, nullptr);
    }
    void TearDown() override {
        // gtest runs TearDown even when SetUp failed, and then the handle may still be null.
        if (m_hCore) ::FreeLibrary(m_hCore);
    }
    HMODULE m_hCore = nullptr;
    SetDefaultsFn m_pSetDefaults = nullptr;
    ReleaseFn m_pRelease = nullptr;
};

// Shows the two rules for storing defaults over an existing entry. General values are overwritten
// whatever they hold: SoundNotifyEnable goes from 0 back to 1, TrayIconSelected from 2 back to 0.
// Notifications are only filled in where missing: 012 stays 0, the deleted 011 comes back as 1.
TEST_F(SettingsExportsTest, PrSetRegDefaultValueRewritesTheDefaultsAndKeepsChosenNotifications) {
    CBaseInfo info;
    ASSERT_EQ(info.SetPrinterInformation(sample::kPrinterName, sample::kDriverName, sample::kPrinterPort,
                                         sample::kModelId, nullptr, nullptr, nullptr),
              pm::PRNINFO_COMPLETE);
    // The identity was needed only for its key; the export below has to manage without a helper
    // bound by this test.
    pm::UnbindDriverHelper();
    const std::wstring strKey = info.CurrentUserKey();
    {
        pm::RegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, strKey, false, KEY_ALL_ACCESS));
        key.WriteDword(L"SoundNotifyEnable", 0);
        key.WriteDword(L"TrayIconSelected", 2);
        pm::RegKey notify;
        // Opened without creating, so this also requires that the set-up above has made the Notify
        // key.
        ASSERT_TRUE(notify.Open(HKEY_CURRENT_USER, strKey + L"\\Notify", false, KEY_ALL_ACCESS));
        notify.WriteDword(L"012", 0);  // the user's choice
        notify.DeleteValue(L"011");
    }
    EXPECT_EQ(m_pSetDefaults(sample::kPrinterName, sample::kDriverName, sample::kPrinterPort, sample::kModelId, nullptr),
              0);
    EXPECT_EQ(ReadEntryDword(strKey, nullptr, L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(ReadEntryDword(strKey, nullptr, L"TrayIconSelected"), 0u);
    EXPECT_EQ(ReadEntryDword(strKey, L"Notify", L"012"), 0u);  // kept
    EXPECT_EQ(ReadEntryDword(strKey, L"Notify", L"011"), 1u);  // written again
}

// Calls both exports for each row. A missing printer name or model gives 1 from both. A profile
// whose ITEMNUM is 0 or absent gives 4 when storing defaults, yet the release that follows still
// answers 0.
TEST_F(SettingsExportsTest, ResultsOfTheStandAloneExports) {
    struct Case {
        const char* pszName;
        const wchar_t* pszPrinter;
        const wchar_t* pszModel;
        const wchar_t* pszProfileText;  // written to a profile of its own when given
        int nSetDefaults;
        int nRelease;
    } const cases[] = {
        {"sample printer", sample::kPrinterName, sample::kModelId, nullptr, 0, 0},
        {"no printer name", L"", sample::kModelId, nullptr, 1, 1},
        {"no model", sample::kPrinterName, nullptr, nullptr, 1, 1},
        {"ITEMNUM 0", sample::kPrinterName, L"VK-S700", L"[VK-S700]\nSoundNotifyEnable=1\nITEMNUM=0\n", 4, 0},
        {"no ITEMNUM", sample::kPrinterName, L"VK-S700", L"[VK-S700]\nTrayIconEnable=1\n", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::wstring strProfile;
        if (c.pszProfileText) {
            wchar_t szTemp[MAX_PATH] = {};
            ::GetTempPathW(MAX_PATH, szTemp);
            // One file name serves all rows, which works because a row deletes its file before the
            // next one writes it.
            strProfile = std::wstring(szTemp) + L"pm_itemnum_test.dat";
            ASSERT_TRUE(sample::WriteUtf16Text(strProfile, c.pszProfileText));
        }
        // Rows without a profile text pass null here, the others the path of the file just
        // written.
        EXPECT_EQ(m_pSetDefaults(c.pszPrinter, sample::kDriverName, sample::kPrinterPort, c.pszModel,
                                 c.pszProfileText ? strProfile.c_str() : nullptr),
                  c.nSetDefaults);
        EXPECT_EQ(m_pRelease(c.pszPrinter, sample::kDriverName, sample::kPrinterPort, c.pszModel), c.nRelease);
        if (!strProfile.empty()) ::DeleteFileW(strProfile.c_str());
    }
}

}  // namespace
