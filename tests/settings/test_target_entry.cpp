// Target entries against Wine's registry and spooler. Each test owns the target lists through a
// private HKEY_CURRENT_USER; the drivers and printers it names are real spooler objects.
#include "settings/target_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "settings/printer_entry.h"
#include "shared/model_profile.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "tests/settings/settings_test_util.h"
#include "tests/support/test_support.h"

namespace {

using namespace settingstest;
using pmtest::CTestDriver;
using pmtest::CTestPrinter;

// Copies as std::wstring so that the paths below can be put together with a plus sign.
const std::wstring kLocal = pm::kLocalTargetListKey;
const std::wstring kNetwork = pm::kNetworkTargetListKey;

// This is the section name in the generated profile, the model that the tests pass and the ModelID
// in the install information, so all three have to change together.
constexpr wchar_t kModel[] = L"VK-T920";
constexpr wchar_t kEntryDriver[] = L"PM Settings Entry Driver";   // PrnDll lacks the export
constexpr wchar_t kNoLibDriver[] = L"PM Settings NoLib Driver";   // PrnDll names no file
constexpr wchar_t kCoreDriver[] = L"PM Settings Core Driver";     // PrnDll is a copy of pmcore
constexpr wchar_t kPrinterA[] = L"PM Settings Entry A";
constexpr wchar_t kPrinterB[] = L"PM Settings Entry B";
const std::wstring kPrinterU = L"PM Settings \u00DCn\u00EF \u6F22\u5B57";  // beyond any 8-bit code page
constexpr wchar_t kNoLibPrinter[] = L"PM Settings NoLib Printer";
constexpr wchar_t kCorePrinter[] = L"PM Settings Core Printer";

// Makes a file name from a driver name by turning characters other than letters and digits into
// underscores: "PM Settings Core Driver" becomes "PM_Settings_Core_Driver". Names that differ in
// punctuation alone would share a stem, so the driver names here must differ in their letters.
std::wstring FileStem(const std::wstring& strName) {
    std::wstring strOut;
    for (wchar_t c : strName) strOut += iswalnum(c) ? c : L'_';
    return strOut;
}

// Builds a driver whose profile is the same for all three kinds except for PrnDll and the file
// stem. PrnDll decides how far GetCurrentUserKey and CreateDefaultRegistry get: the library is
// missing, it lacks the export, or it can write the defaults.
std::unique_ptr<CTestDriver> MakeDriver(const std::wstring& strDriver, const std::wstring& strPrnDll,
                                        std::vector<std::pair<std::wstring, std::wstring>> vecRenamed) {
    const std::wstring strStem = FileStem(strDriver);
    CTestDriver::Files files;
    files.strProfile = std::wstring(L"[") + kModel + L"]\nINKCOLORNUM=4\nPrnDll=" + strPrnDll +
                       L"\nSoundNotifyEnable=1\nTrayIconEnable=1\nTrayIconSelected=2\nITEMNUM=2\nITEM001=1\n"
                       L"ITEM005=0\n\n[Language]\nENU=09,01\n\n[ENU]\nResDll=VKS700RE.DLL\n\n"
                       L"[User Mode Printer Driver Information]\nSADatI=" + strStem + L".INF\nVKAUDF01=PMSETQA1.DLL\n";
    // The profile path has to use the same stem as the driver's own files, or the lookup from
    // driver to profile would lead nowhere and no library name would be read.
    files.strInstallInfo = pmtest::InstallInfoText(
        strDriver, {{"InstallPath", "DRIVERDIR"},
                    {"ModelID", "\"VK-T920\""},
                    {"Profile", "DRIVERDIR+\"\\" + pmtest::ToUtf8(strStem) + ".DAT\""}});
    // pmcore binds the driver helper when it writes the defaults.
    files.vecRenamed = std::move(vecRenamed);
    // Every driver gets this file, named by VKAUDF01 in the profile. For the entry driver it is
    // also the PrnDll, a library that loads but has no export to write the defaults. It is
    // appended after the move because the move replaces the whole list.
    files.vecRenamed.emplace_back(L"QAUDF1.DLL", L"PMSETQA1.DLL");
    return std::make_unique<CTestDriver>(strDriver, files);
}

// The index is padded to 16 digits after the "P", so 3 gives "P0000000000000003" and 12 has 14
// zeros before it. The tests build paths here, independently of the code under test, to check the
// numbering. The index must not be negative.
std::wstring EntryPath(const std::wstring& strList, int nIndex) {
    std::wstring strDigits = std::to_wstring(nIndex);
    return strList + L"\\P" + std::wstring(16 - strDigits.size(), L'0') + strDigits;
}

// The placeholder keeps an entry without a readable name apart from one whose name is empty. Both
// occur in these tests.
std::wstring Name(const std::wstring& strEntry) {
    std::wstring strName;
    return RawString(HKEY_CURRENT_USER, strEntry, L"Name", strName) ? strName : L"<none>";
}

// 0xDEAD stands for a value that is missing or not a DWORD, since 0 is a valid setting.
DWORD Dword(const std::wstring& strEntry, const wchar_t* pszName) {
    DWORD dwValue = 0;
    return RawDword(HKEY_CURRENT_USER, strEntry, pszName, dwValue) ? dwValue : 0xDEADu;
}

// Gives full paths, so the results can be passed straight to the other helpers. Several tests
// compare them with an ordered list and so rely on the order in which Subkeys returns the names.
std::vector<std::wstring> Entries(const std::wstring& strList) {
    std::vector<std::wstring> vecPaths;
    for (const std::wstring& strName : Subkeys(HKEY_CURRENT_USER, strList)) vecPaths.push_back(strList + L"\\" + strName);
    return vecPaths;
}

// Looks for the export in the library in the build directory, so that the test which needs it can
// skip instead of fail. The export is asked for only after the load has succeeded.
bool HasPrSetRegDefaultValue() {
    pm::CScopedModule core(::LoadLibraryW((pmtest::BinDir() + L"\\pmcore.dll").c_str()));
    return core.IsValid() && ::GetProcAddress(core.Get(), "PrSetRegDefaultValue") != nullptr;
}

// Drivers and printers are installed once for the whole suite and shared, while each test gets its
// own private hive. Tests must therefore leave the spooler objects as they are but may change the
// target lists freely.
class TargetEntryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pEntryDriver = MakeDriver(kEntryDriver, L"PMSETQA1.DLL", {});
        s_pNoLibDriver = MakeDriver(kNoLibDriver, L"PMSETMISSING.DLL", {});
        s_pCoreDriver = MakeDriver(kCoreDriver, L"PMSETCORE.DLL", {{L"pmcore.dll", L"PMSETCORE.DLL"}});
        // The drivers have to exist before the printers that use them. The first pair spells out
        // its type because the type of the bare braces after it is taken from there.
        for (auto [pszPrinter, pszDriver] : {std::pair<std::wstring, const wchar_t*>{kPrinterA, kEntryDriver},
                                             {kPrinterB, kEntryDriver},
                                             {kPrinterU, kEntryDriver},
                                             {kNoLibPrinter, kNoLibDriver},
                                             {kCorePrinter, kCoreDriver}}) {
            s_vecPrinters.push_back(std::make_unique<CTestPrinter>(pszPrinter, pszDriver));
        }
    }
    static void TearDownTestSuite() {
        // Printers go first, since the spooler does not delete a driver that a printer still uses.
        s_vecPrinters.clear();
        s_pEntryDriver.reset();
        s_pNoLibDriver.reset();
        s_pCoreDriver.reset();
    }
    void SetUp() override {
        // Setting up the suite checks nothing itself, so a failed installation shows up here, in
        // each test, with the name of the driver or printer. The hive is swapped after these
        // checks.
        for (CTestDriver* pDriver : {s_pEntryDriver.get(), s_pNoLibDriver.get(), s_pCoreDriver.get()}) {
            ASSERT_TRUE(pDriver->IsInstalled()) << pmtest::ToUtf8(pDriver->Name()) << " " << pDriver->LastError();
        }
        for (const auto& pPrinter : s_vecPrinters) ASSERT_TRUE(pPrinter->IsAdded()) << pmtest::ToUtf8(pPrinter->Name());
        m_hive.emplace();
        ASSERT_TRUE(m_hive->IsActive());
    }
    void TearDown() override { m_hive.reset(); }

    // An entry made without the code under test; no "Name" when pszName is null.
    static void MakeEntry(const std::wstring& strPath, const wchar_t* pszName, DWORD dwSetting = 0) {
        // The key is made on its own first, so that an entry without a name still exists as a key.
        ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, strPath));
        if (pszName != nullptr) {
            ASSERT_TRUE(SetRawString(HKEY_CURRENT_USER, strPath, L"Name", pszName));
        }
        // Tests pass a setting other than 0 when they want to see whether the code under test
        // resets it.
        ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, strPath, L"Setting", dwSetting));
    }

    std::optional<CPrivateUserHive> m_hive;
    static inline std::unique_ptr<CTestDriver> s_pEntryDriver, s_pNoLibDriver, s_pCoreDriver;
    static inline std::vector<std::unique_ptr<CTestPrinter>> s_vecPrinters;
};

TEST_F(TargetEntryTest, FindsEntriesByNameWithoutRegardToCase) {
    // The unreadable name sits at index 0, in front of the entries that are searched for, so a
    // search that gave up at the first bad entry would find nothing.
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, EntryPath(kLocal, 0), L"Name", 5));  // unreadable: skipped
    MakeEntry(EntryPath(kLocal, 1), kPrinterA);
    MakeEntry(EntryPath(kLocal, 2), kPrinterU.c_str());
    MakeEntry(EntryPath(kLocal, 3), nullptr);
    MakeEntry(EntryPath(kNetwork, 0), L"USB001");
    struct Case {
        std::wstring strName;
        bool bNetwork;
        int nExpected;
        std::wstring strPath;
    } const cases[] = {
        {L"pm settings entry a", false, pm::TARGETKEY_FOUND, EntryPath(kLocal, 1)},
        {L"PM SETTINGS \u00FCN\u00CF \u6F22\u5B57", false, pm::TARGETKEY_FOUND, EntryPath(kLocal, 2)},
        {L"usb001", true, pm::TARGETKEY_FOUND, EntryPath(kNetwork, 0)},
        {L"USB001", false, pm::TARGETKEY_NOT_FOUND, L""},
        {kPrinterA, true, pm::TARGETKEY_NOT_FOUND, L""},
        {L"PM Settings Entry", false, pm::TARGETKEY_NOT_FOUND, L""},
        {L"", false, pm::TARGETKEY_NOT_FOUND, L""},  // never an entry that lacks its name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.strName));
        // The buffer starts with text so that the cases that find nothing also prove that it is
        // emptied. Both overloads must give the same answer.
        wchar_t szKey[261] = L"junk";
        EXPECT_EQ(pm::GetTargetPrnKey(c.strName, c.bNetwork, szKey, 261), c.nExpected);
        EXPECT_EQ(std::wstring(szKey), c.strPath);
        std::wstring strKey;
        EXPECT_EQ(pm::GetTargetPrnKey(c.strName, c.bNetwork, strKey), c.nExpected);
        EXPECT_EQ(strKey, c.strPath);
    }
}

TEST_F(TargetEntryTest, WithoutListKeysNothingIsFoundOrCleaned) {
    wchar_t szKey[261] = {};
    EXPECT_EQ(pm::GetTargetPrnKey(kPrinterA, false, szKey, 261), pm::TARGETKEY_NO_LIST);
    EXPECT_EQ(pm::GetTargetPrnKey(L"USB001", true, szKey, 261), pm::TARGETKEY_NO_LIST);
    // With neither list present the result is -1, distinct from the 0 given when the lists exist
    // but hold nothing stale.
    EXPECT_EQ(pm::CleanupTargetPrnKeys(), -1);
    // CreateMonitoringReg makes every missing level.
    EXPECT_EQ(pm::CreateMonitoringReg(kPrinterA, szKey, 261), static_cast<int>(EntryPath(kLocal, 0).size()));
    EXPECT_EQ(std::wstring(szKey), EntryPath(kLocal, 0));
    EXPECT_EQ(pm::CreateTargetPrnKey(L"USB001", true, szKey, 261), pm::CREATETARGET_OK);
    EXPECT_EQ(std::wstring(szKey), EntryPath(kNetwork, 0));
}

TEST_F(TargetEntryTest, NamesAreStoredAsValuesNeverAsKeyPaths) {
    const std::wstring str300(300, L'w');
    const std::wstring names[] = {
        str300,
        str300.substr(0, 259),  // the longer name must not answer for this one, nor this for it
        L"PM\\Set\\tings",
        L"\\\\server\\queue",
        L"\"quoted\" 'name'",
        L"%s%n%d",
        L"PM \u6F22\u5B57 \u0394 \U0001F5A8",
        L"..\\..\\HLX3",
    };
    // All the names are created before the first lookup, so every search runs with the similar
    // ones present. A comparison cut off at 259 characters would return entry 0 for the second
    // name.
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        wchar_t szKey[261] = {};
        ASSERT_EQ(pm::CreateTargetPrnKey(names[i], true, szKey, 261), pm::CREATETARGET_OK);
        EXPECT_EQ(std::wstring(szKey), EntryPath(kNetwork, static_cast<int>(i)));
        EXPECT_EQ(Name(szKey), names[i]);
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        std::wstring strKey;
        EXPECT_EQ(pm::GetTargetPrnKey(names[i], true, strKey), pm::TARGETKEY_FOUND);
        EXPECT_EQ(strKey, EntryPath(kNetwork, static_cast<int>(i)));
    }
    // A name used as a path would leave extra keys: "..\\..\\HLX3" among the parents checked here,
    // or "PM\\Set\\tings" as subkeys of entry 2, checked last. Only the network list may exist,
    // because no local entry was made.
    EXPECT_EQ(Subkeys(HKEY_CURRENT_USER, L"Software\\VOREK\\HLX3\\HLXData"), std::vector<std::wstring>{L"VKNTarget"});
    EXPECT_EQ(Entries(kNetwork).size(), std::size(names));
    EXPECT_EQ(Subkeys(HKEY_CURRENT_USER, L"Software\\VOREK"), std::vector<std::wstring>{L"HLX3"});
    EXPECT_EQ(Subkeys(HKEY_CURRENT_USER, EntryPath(kNetwork, 2)), std::vector<std::wstring>{});
}

TEST_F(TargetEntryTest, NewEntriesTakeTheLowestFreeIndex) {
    // Entries 0 and 2 leave a gap, so the first new entry goes to 1 and the next one to 3. The
    // network list counts for itself and starts at 0.
    MakeEntry(EntryPath(kLocal, 0), kPrinterA);
    MakeEntry(EntryPath(kLocal, 2), kPrinterB);
    wchar_t szKey[261] = {};
    ASSERT_EQ(pm::CreateTargetPrnKey(kPrinterU, false, szKey, 261), pm::CREATETARGET_OK);
    EXPECT_EQ(std::wstring(szKey), EntryPath(kLocal, 1));
    EXPECT_EQ(Name(szKey), kPrinterU);
    EXPECT_EQ(Dword(szKey, L"Setting"), 0u);
    EXPECT_EQ(Dword(szKey, L"Timer"), 10u);
    ASSERT_EQ(pm::CreateTargetPrnKey(L"PM Settings Fourth", false, szKey, 261), pm::CREATETARGET_OK);
    EXPECT_EQ(std::wstring(szKey), EntryPath(kLocal, 3));
    ASSERT_EQ(pm::CreateTargetPrnKey(L"USB001", true, szKey, 261), pm::CREATETARGET_OK);
    EXPECT_EQ(std::wstring(szKey), EntryPath(kNetwork, 0));
    EXPECT_EQ(Name(szKey), L"USB001");
}

TEST_F(TargetEntryTest, CreateMonitoringRegResetsThePrintersOwnEntry) {
    // The stored name differs from the printer's in the case of the letters A to Z alone, so it
    // counts as the printer's own entry. It is reused, its Setting goes from 255 to 0 and its
    // Timer from 3 to 10.
    MakeEntry(EntryPath(kLocal, 0), L"PM SETTINGS ENTRY A", 255);
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, EntryPath(kLocal, 0), L"Timer", 3));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, EntryPath(kLocal, 0), L"TrayIconEnable", 1));
    MakeEntry(EntryPath(kLocal, 2), kPrinterB, 7);  // behind a gap
    const std::wstring strUpperU = L"PM SETTINGS \u00DCN\u00CF \u6F22\u5B57";
    // This name differs from kPrinterU in accented letters as well, which CreateMonitoringReg does
    // not fold. It is therefore taken for another printer, and the entry must come through both
    // passes unchanged.
    MakeEntry(EntryPath(kLocal, 3), strUpperU.c_str());
    const int nLength = static_cast<int>(EntryPath(kLocal, 0).size());
    struct Case {
        std::wstring strPrinter;
        std::wstring strPath;
    } const cases[] = {
        {kPrinterA, EntryPath(kLocal, 0)},
        {kPrinterB, EntryPath(kLocal, 2)},  // its own entry, not a second one in the gap
        {kPrinterU, EntryPath(kLocal, 1)},  // only A to Z fold: a new entry, in the gap
        {L"PM Settings Entry C", EntryPath(kLocal, 4)},
        {std::wstring(300, L'c'), EntryPath(kLocal, 5)},
    };
    // In the first pass the gap at 1 is filled and then 4 and 5 are added, which makes six
    // entries. The second pass must return the same paths without adding any, and Setting is
    // changed to 9 beforehand to show that it is reset every time.
    for (int nPass = 0; nPass < 2; ++nPass) {  // the second pass finds every entry again
        for (const Case& c : cases) {
            SCOPED_TRACE(pmtest::ToUtf8(c.strPrinter.substr(0, 40)) + " pass " + std::to_string(nPass));
            wchar_t szKey[261] = {};
            if (nPass == 1) {
                ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, c.strPath, L"Setting", 9));
            }
            ASSERT_EQ(pm::CreateMonitoringReg(c.strPrinter, szKey, 261), nLength);
            EXPECT_EQ(std::wstring(szKey), c.strPath);
            // For entry 0 this also shows that the name in capitals was replaced. The printer name
            // of 300 characters must not be cut, or the second pass would not find its entry.
            EXPECT_EQ(Name(c.strPath), c.strPrinter);  // written whole, in the printer's spelling
            EXPECT_EQ(Dword(c.strPath, L"Setting"), 0u);
            EXPECT_EQ(Dword(c.strPath, L"Timer"), 10u);
        }
    }
    EXPECT_EQ(Dword(EntryPath(kLocal, 0), L"TrayIconEnable"), 1u);  // other settings stay
    EXPECT_EQ(Name(EntryPath(kLocal, 3)), strUpperU);
    EXPECT_EQ(Entries(kLocal).size(), 6u);
    // The locale-aware lookup finds the first entry that differs only in case.
    std::wstring strKey;
    EXPECT_EQ(pm::GetTargetPrnKey(kPrinterU, false, strKey), pm::TARGETKEY_FOUND);
    EXPECT_EQ(strKey, EntryPath(kLocal, 1));

    wchar_t szKey[261] = {};
    // An empty printer name fails before a key is made, so the count stays at six.
    EXPECT_EQ(pm::CreateMonitoringReg(L"", szKey, 261), -1);
    EXPECT_EQ(Entries(kLocal).size(), 6u);
}

TEST_F(TargetEntryTest, BuffersTooSmallForThePathFailWithoutMakingEntries) {
    MakeEntry(EntryPath(kLocal, 0), kPrinterA);
    const size_t nLength = EntryPath(kLocal, 0).size();
    wchar_t szKey[261] = {};
    struct Case {
        const char* pszWhat;
        // Plain function pointers are enough because the lambdas capture nothing and use only
        // constants of this namespace. That lets one loop run calls with different parameters and
        // result codes.
        int (*pfnCall)(wchar_t*, size_t);
        int nFits;
        int nDoesNotFit;
        size_t nNewEntries;  // made when the buffer fits
    } const cases[] = {
        {"GetTargetPrnKey", [](wchar_t* p, size_t n) { return pm::GetTargetPrnKey(kPrinterA, false, p, n); },
         pm::TARGETKEY_FOUND, pm::TARGETKEY_NOT_FOUND, 0},
        {"CreateTargetPrnKey", [](wchar_t* p, size_t n) { return pm::CreateTargetPrnKey(kPrinterB, false, p, n); },
         pm::CREATETARGET_OK, pm::CREATETARGET_PATH_DOES_NOT_FIT, 1},
        {"CreateMonitoringReg", [](wchar_t* p, size_t n) { return pm::CreateMonitoringReg(kPrinterB, p, n); },
         static_cast<int>(nLength), -1, 1},
        {"GetCurrentUserKey found",
         [](wchar_t* p, size_t n) { return pm::GetCurrentUserKey(kPrinterA, L"FILE:", kModel, nullptr, p, n, nullptr); },
         0, 1, 0},
        {"GetCurrentUserKey new",
         [](wchar_t* p, size_t n) { return pm::GetCurrentUserKey(kPrinterB, L"FILE:", kModel, nullptr, p, n, nullptr); },
         5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Two buffers are too small: none at all, and one that holds the path but not its null.
        // One character more, nLength + 1, is the smallest that works and is tried afterwards.
        for (size_t nChars : {size_t{0}, nLength}) {
            szKey[0] = L'x';
            EXPECT_EQ(c.pfnCall(nChars == 0 ? nullptr : szKey, nChars), c.nDoesNotFit);
            if (nChars != 0) {
                EXPECT_EQ(szKey[0], L'\0');
            }
            // The size has to be checked before anything is written. Otherwise a failed call would
            // leave an entry whose path the caller never learned.
            EXPECT_EQ(Entries(kLocal).size(), 1u);
        }
        EXPECT_EQ(c.pfnCall(szKey, nLength + 1), c.nFits);
        EXPECT_EQ(std::wstring(szKey).size(), nLength);
        EXPECT_EQ(Entries(kLocal).size(), 1u + c.nNewEntries);
        for (const std::wstring& strEntry : Entries(kLocal)) {
            // Entries made by this case are removed so that the next one starts with the entry of
            // printer A alone. Otherwise a call meant to create an entry would find the old one.
            if (strEntry != EntryPath(kLocal, 0)) DeleteTree(HKEY_CURRENT_USER, strEntry);
        }
    }
}

TEST_F(TargetEntryTest, CleanupRemovesStaleEntriesOfBothListsSideBySide) {
    MakeEntry(EntryPath(kLocal, 0), kPrinterA);
    // Deleting an entry moves the later ones down by one in the enumeration, so a loop that still
    // advanced its index would skip the second of two stale neighbours.
    MakeEntry(EntryPath(kLocal, 1), L"PM Settings Gone 1");  // two stale entries next to each other
    MakeEntry(EntryPath(kLocal, 2), L"PM Settings Gone 2");
    MakeEntry(EntryPath(kLocal, 3), nullptr);
    MakeEntry(EntryPath(kLocal, 4), L"");
    MakeEntry(EntryPath(kLocal, 5), kPrinterU.c_str());
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, EntryPath(kLocal, 5) + L"\\Notify", L"012", 1));
    MakeEntry(EntryPath(kLocal, 6), L"PM\\Settings\\Gone");
    MakeEntry(EntryPath(kNetwork, 0), L"USB001");
    MakeEntry(EntryPath(kNetwork, 1), nullptr);
    MakeEntry(EntryPath(kNetwork, 2), L"");
    ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, EntryPath(kNetwork, 2) + L"\\Notify"));
    // A network entry is judged by its name alone: a port that does not exist keeps its entry,
    // while a missing or empty name makes the entry stale. Local entries also need a printer in
    // the spooler.
    MakeEntry(EntryPath(kNetwork, 3), L"PM Settings No Such Port");  // kept whatever its state

    // The seven are local entries 1, 2, 3, 4 and 6 and network entries 1 and 2. The last of these
    // has a subkey, so the deletion has to take whole subtrees.
    EXPECT_EQ(pm::CleanupTargetPrnKeys(), 7);
    EXPECT_EQ(Entries(kLocal), (std::vector<std::wstring>{EntryPath(kLocal, 0), EntryPath(kLocal, 5)}));
    EXPECT_EQ(Entries(kNetwork), (std::vector<std::wstring>{EntryPath(kNetwork, 0), EntryPath(kNetwork, 3)}));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, EntryPath(kLocal, 5) + L"\\Notify"));
    EXPECT_EQ(pm::CleanupTargetPrnKeys(), 0);

    // A missing local list does not keep stale network entries.
    DeleteTree(HKEY_CURRENT_USER, kLocal);
    MakeEntry(EntryPath(kNetwork, 1), L"");
    // One missing list is not a failure. The result is the count from the other list, and -1 is
    // left for the case where both are missing.
    EXPECT_EQ(pm::CleanupTargetPrnKeys(), 1);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, EntryPath(kNetwork, 1)));
}

TEST_F(TargetEntryTest, DeleteTargetPrnKeyMarksTheEntryThenDeletesItWhole) {
    const std::wstring strEntry = EntryPath(kLocal, 0);
    MakeEntry(strEntry, kPrinterA);
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, strEntry + L"\\Notify", L"012", 1));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, strEntry + L"\\IC_JP\\PopupInk01", L"IsPopup", 1));
    EXPECT_EQ(pm::DeleteTargetPrnKey(strEntry), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, strEntry));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kLocal));
    // Deleting an entry that no longer exists is reported as a failure, not as success.
    EXPECT_EQ(pm::DeleteTargetPrnKey(strEntry), -1);

    // A subkey that cannot go stops the deletion: the mark written first is what is left, and
    // the failure is reported.
    const std::wstring strStuck = EntryPath(kNetwork, 1);
    MakeEntry(strStuck, L"USB001");
    ASSERT_TRUE(MakeDanglingLink(HKEY_CURRENT_USER, strStuck, L"AAA"));
    EXPECT_EQ(pm::DeleteTargetPrnKey(strStuck), -1);
    // The entry was made with Setting 0, so 255 can only come from the call. Writing the mark
    // before deleting means that an entry whose deletion fails is still marked.
    EXPECT_EQ(Dword(strStuck, L"Setting"), 255u);
    EXPECT_EQ(Name(strStuck), L"USB001");
    ASSERT_TRUE(RemoveLink(HKEY_CURRENT_USER, strStuck, L"AAA"));
    EXPECT_EQ(pm::DeleteTargetPrnKey(strStuck), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, strStuck));

    // Only entries directly below a list key are taken.
    MakeEntry(EntryPath(kLocal, 1), kPrinterB);
    ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, EntryPath(kLocal, 1) + L"\\Notify"));
    ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, L"Software\\Other\\P0000000000000001"));
    // The paths cover what a loose prefix or name check would let through: the empty path, a
    // parent, the list itself with and without a trailing backslash, a key one level too deep, an
    // entry name below a foreign key, and a list path that lacks its last letter.
    for (const std::wstring& strPath :
         {std::wstring(), std::wstring(L"Software"), kLocal, kLocal + L"\\", EntryPath(kLocal, 1) + L"\\Notify",
          std::wstring(L"Software\\Other\\P0000000000000001"), kLocal.substr(0, kLocal.size() - 1) + L"\\P0000000000000001",
          std::wstring(L"Software\\VOREK\\HLX3\\HLXData")}) {
        SCOPED_TRACE(pmtest::ToUtf8(strPath));
        EXPECT_EQ(pm::DeleteTargetPrnKey(strPath), -1);
    }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, EntryPath(kLocal, 1) + L"\\Notify"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Other\\P0000000000000001"));
    // A refused path must be turned down before the mark is written, so the entry above the
    // refused "Notify" key still has its Setting of 0.
    EXPECT_EQ(Dword(EntryPath(kLocal, 1), L"Setting"), 0u);
}

// A kept entry serves while it lives; once deleted (gone, or made anew, maybe at its old place
// for another printer) the entry is looked up again, and a printer without one has none.
TEST_F(TargetEntryTest, AKeptEntryIsFoundAgainOnceDeleted) {
    const std::wstring strFirst = EntryPath(kLocal, 0), strSecond = EntryPath(kLocal, 3);
    const std::wstring strPort = EntryPath(kNetwork, 2);
    MakeEntry(strFirst, kPrinterA);
    MakeEntry(strPort, L"USB007");
    pm::CPrinterEntry printer(kPrinterA, L"USB001");
    pm::CPrinterEntry port(L"", L"usb007");
    // Which entry a write through the kept entry reaches ("<none>" when it reaches none).
    const auto reached = [](pm::CPrinterEntry& entry) -> std::wstring {
        if (!entry.With([](pm::RegKey& key) { return key.WriteDword(L"Mark", 1); })) return L"<none>";
        std::wstring strMarked = L"<unmarked>";
        for (const std::wstring& strList : {kLocal, kNetwork}) {
            for (const std::wstring& strPath : Entries(strList)) {
                pm::RegKey key;
                if (key.Open(HKEY_CURRENT_USER, strPath, false, KEY_ALL_ACCESS) && key.HasValue(L"Mark")) {
                    strMarked = strPath;
                    key.DeleteValue(L"Mark");
                }
            }
        }
        return strMarked;
    };
    const struct {
        const char* pszName;
        std::function<void()> change;  // done before the write
        pm::CPrinterEntry* pEntry;
        std::wstring strExpected;
    } cases[] = {
        {"found", [] {}, &printer, strFirst},
        {"kept", [] {}, &printer, strFirst},
        {"by port", [] {}, &port, strPort},
        {"made anew elsewhere, its place another printer's",
         [&] {
             DeleteTree(HKEY_CURRENT_USER, strFirst);
             MakeEntry(strFirst, kPrinterB);
             MakeEntry(strSecond, kPrinterA);
         },
         &printer, strSecond},
        {"deleted", [&] { DeleteTree(HKEY_CURRENT_USER, strSecond); }, &printer, L"<none>"},
        {"made again", [&] { MakeEntry(EntryPath(kLocal, 5), kPrinterA); }, &printer, EntryPath(kLocal, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        c.change();
        EXPECT_EQ(reached(*c.pEntry), c.strExpected);
    }
}

TEST_F(TargetEntryTest, GetCurrentUserKeyFindsOrCreatesWithTheMonitoringLibrary) {
    MakeEntry(EntryPath(kLocal, 0), kPrinterA);
    MakeEntry(EntryPath(kLocal, 1), L"PM Settings Printer Deleted");  // stale: removed before creating
    MakeEntry(EntryPath(kNetwork, 0), L"");
    struct Case {
        std::wstring strPrinter;
        std::wstring strPort;
        int nExpected;
        int nNetwork;
        std::wstring strPath;  // empty: nothing found or made
    } const cases[] = {
        {L"pm settings entry a", L"FILE:", 0, 0, EntryPath(kLocal, 0)},
        {kPrinterB, L"FILE:", 5, 0, EntryPath(kLocal, 1)},      // the library lacks the export
        {kNoLibPrinter, L"FILE:", 4, 0, EntryPath(kLocal, 2)},  // the library is missing
        {L"", L"USB001", 4, 1, EntryPath(kNetwork, 0)},        // no driver for a port alone
        {L"", L"", 1, 0, L""},
        // Names no spooler printer has: made once, then found, never made twice; each goes as
        // stale when the next entry is made.
        {std::wstring(300, L'p'), L"FILE:", 4, 0, EntryPath(kLocal, 3)},
        {std::wstring(300, L'p'), L"FILE:", 0, 0, EntryPath(kLocal, 3)},
        {std::wstring(259, L'p'), L"FILE:", 4, 0, EntryPath(kLocal, 3)},
        {std::wstring(259, L'p'), L"FILE:", 0, 0, EntryPath(kLocal, 3)},
        {L"", L"PM\\Port \"quoted\" \u6F22", 4, 1, EntryPath(kNetwork, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.strPrinter.substr(0, 40) + L"|" + c.strPort));
        // Both outputs start at 7, which no call produces. The network flag must be overwritten in
        // every case, while bCreated must stay as it is because none of these libraries can write
        // the defaults.
        int nNetwork = 7, bCreated = 7;
        wchar_t szKey[261] = L"junk";
        EXPECT_EQ(pm::GetCurrentUserKey(c.strPrinter, c.strPort, kModel, &nNetwork, szKey, 261, &bCreated),
                  c.nExpected);
        EXPECT_EQ(nNetwork, c.nNetwork);
        EXPECT_EQ(bCreated, 7);  // set only when the defaults were written
        EXPECT_EQ(std::wstring(szKey), c.strPath);
        if (c.nExpected != 0 && !c.strPath.empty()) {  // a new entry carries the name asked for
            EXPECT_EQ(Name(c.strPath), c.strPrinter.empty() ? c.strPort : c.strPrinter);
        }
    }
    EXPECT_EQ(Name(EntryPath(kLocal, 0)), kPrinterA);  // found, not rewritten
    EXPECT_EQ(Name(EntryPath(kLocal, 1)), kPrinterB);  // took the stale entry's index
    // Three local entries remain: printers A, B and the one without a library. The entry with 259
    // letters took index 3 from the one with 300, and went itself when the last port entry was
    // made.
    EXPECT_EQ(Entries(kLocal).size(), 3u);
    EXPECT_EQ(Entries(kNetwork).size(), 2u);

    std::wstring strKey;
    int nNetwork = 0;
    // The created flag may be null when the caller does not need it. The entry made earlier is
    // found now, so the result is 0 although its defaults were never written.
    EXPECT_EQ(pm::GetCurrentUserKey(kPrinterB, L"FILE:", kModel, &nNetwork, strKey, nullptr), 0);
    EXPECT_EQ(strKey, EntryPath(kLocal, 1));
}

TEST_F(TargetEntryTest, GetCurrentUserKeyWritesTheDefaultsThroughPmcore) {
    if (!HasPrSetRegDefaultValue()) GTEST_SKIP() << "pmcore.dll has no PrSetRegDefaultValue yet";
    int nNetwork = 7, bCreated = 0;
    std::wstring strKey;
    // The result 0 covers both an entry that was found and a new one with its defaults written.
    // bCreated tells them apart, so it starts at 0 and must become 1.
    EXPECT_EQ(pm::GetCurrentUserKey(kCorePrinter, L"FILE:", kModel, &nNetwork, strKey, &bCreated), 0);
    EXPECT_EQ(bCreated, 1);
    EXPECT_EQ(strKey, EntryPath(kLocal, 0));
    // The expected numbers are those that MakeDriver puts in the profile: SoundNotifyEnable=1,
    // TrayIconSelected=2 and ITEM001=1. Reading them here shows that the whole path from printer
    // to driver, profile and library worked.
    EXPECT_EQ(Dword(strKey, L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(Dword(strKey, L"TrayIconSelected"), 2u);
    EXPECT_EQ(Dword(strKey + L"\\Notify", L"001"), 1u);
    EXPECT_TRUE(pm::CreateDefaultRegistry(kCorePrinter, kCoreDriver, kModel, L"FILE:"));
}

TEST_F(TargetEntryTest, CreateDefaultRegistryMakesTheEntryAndNeedsTheExport) {
    // The stale entry in front shows that the cleanup runs as well. It disappears, while printer A
    // keeps index 1 and does not move to the free place.
    MakeEntry(EntryPath(kLocal, 0), L"PM Settings Printer Deleted");
    MakeEntry(EntryPath(kLocal, 1), kPrinterA, 255);
    // The export is missing from this model's library: the entry is made and reset, the
    // defaults are not written, and that is reported.
    EXPECT_FALSE(pm::CreateDefaultRegistry(kPrinterA, kEntryDriver, kModel, L"FILE:"));
    EXPECT_EQ(Entries(kLocal), std::vector<std::wstring>{EntryPath(kLocal, 1)});
    EXPECT_EQ(Dword(EntryPath(kLocal, 1), L"Setting"), 0u);
    EXPECT_EQ(Dword(EntryPath(kLocal, 1), L"Timer"), 10u);
    // No profile for an unknown driver and model; no entry for an empty printer name.
    EXPECT_FALSE(pm::CreateDefaultRegistry(kPrinterB, L"PM Settings No Such Driver", L"VK-NONE", L"FILE:"));
    EXPECT_EQ(Name(EntryPath(kLocal, 0)), kPrinterB);
    EXPECT_FALSE(pm::CreateDefaultRegistry(L"", kEntryDriver, kModel, L"FILE:"));
    EXPECT_EQ(Entries(kLocal).size(), 2u);
}

// What a defaults writer registered with the settings store was called with.
struct WriterCall {
    int nCalls = 0;
    std::wstring strPrinter, strDriver, strPort, strModel, strProfile;
    int nResult = 0;
};
WriterCall g_writerCall;

int __cdecl RecordingWriter(const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
                            const wchar_t* pszModel, const wchar_t* pszProfile) {
    ++g_writerCall.nCalls;
    g_writerCall.strPrinter = pszPrinter ? pszPrinter : L"(null)";
    g_writerCall.strDriver = pszDriver ? pszDriver : L"(null)";
    g_writerCall.strPort = pszPort ? pszPort : L"(null)";
    g_writerCall.strModel = pszModel ? pszModel : L"(null)";
    g_writerCall.strProfile = pszProfile ? pszProfile : L"(null)";
    return g_writerCall.nResult;
}

TEST_F(TargetEntryTest, CreateDefaultRegistryRunsTheWriterOfItsOwnModule) {
    // The model's "PrnDll" lacks the export: only the registered writer can write the defaults.
    std::wstring strProfile;
    ASSERT_TRUE(pm::LocateProfile(kEntryDriver, kModel, kPrinterA, strProfile));
    for (int nWriterResult : {0, 4, 1}) {
        SCOPED_TRACE(nWriterResult);
        g_writerCall = WriterCall();
        g_writerCall.nResult = nWriterResult;
        const pm::PFN_PR_SET_REG_DEFAULT_VALUE pfnBefore = pm::SetDefaultsWriter(&RecordingWriter);
        const bool bResult = pm::CreateDefaultRegistry(kPrinterA, kEntryDriver, kModel, L"FILE:");
        EXPECT_EQ(pm::SetDefaultsWriter(pfnBefore), &RecordingWriter);
        EXPECT_TRUE(bResult);  // the writer ran, whatever it answered
        EXPECT_EQ(g_writerCall.nCalls, 1);
        EXPECT_EQ(g_writerCall.strPrinter, kPrinterA);
        EXPECT_EQ(g_writerCall.strDriver, kEntryDriver);
        EXPECT_EQ(g_writerCall.strPort, L"FILE:");
        EXPECT_EQ(g_writerCall.strModel, kModel);
        EXPECT_EQ(g_writerCall.strProfile, strProfile);
        EXPECT_EQ(Entries(kLocal), std::vector<std::wstring>{EntryPath(kLocal, 0)});
        EXPECT_EQ(Name(EntryPath(kLocal, 0)), kPrinterA);
    }
    // Without an entry or a profile the writer is not called.
    g_writerCall = WriterCall();
    const pm::PFN_PR_SET_REG_DEFAULT_VALUE pfnBefore = pm::SetDefaultsWriter(&RecordingWriter);
    EXPECT_FALSE(pm::CreateDefaultRegistry(L"", kEntryDriver, kModel, L"FILE:"));
    EXPECT_FALSE(pm::CreateDefaultRegistry(kPrinterB, L"PM Settings No Such Driver", L"VK-NONE", L"FILE:"));
    pm::SetDefaultsWriter(pfnBefore);
    EXPECT_EQ(g_writerCall.nCalls, 0);
}

TEST_F(TargetEntryTest, WritesItsTraceLines) {
    pm::CTraceLog::SetOn(true);
    // Lines from earlier tests have to go first, or the searches below could succeed on text that
    // these calls did not write.
    pmtest::DeleteTraceFile();
    EXPECT_FALSE(pm::CreateDefaultRegistry(kPrinterA, kEntryDriver, kModel, L"FILE:"));
    EXPECT_FALSE(pm::CreateDefaultRegistry(L"", kEntryDriver, kModel, L"FILE:"));
    wchar_t szKey[261] = {};
    // Names reach the log as arguments, never as formats.
    EXPECT_EQ(pm::GetTargetPrnKey(L"%s%n%s", false, szKey, 261), pm::TARGETKEY_NOT_FOUND);
    // Tracing is switched off before the file is read, so later calls add nothing to it and the
    // other tests run without it.
    pm::CTraceLog::SetOn(false);
    const std::wstring strTrace = pmtest::ReadTraceFile();
    pmtest::DeleteTraceFile();
    // The lines are looked for one by one as parts of the text, so neither their order nor what
    // surrounds them is checked.
    for (const std::wstring& strLine :
         {std::wstring(L"CreateDefaultRegistry() : start"), L"szRegKey 2 = " + EntryPath(kLocal, 0),
          L"CreateMonitoringReg(). - " + EntryPath(kLocal, 0), std::wstring(L"CreateDefaultRegistry() : end"),
          std::wstring(L"return -1"), std::wstring(L"failed CreateMonitoringReg()."),
          std::wstring(L"not found : %s%n%s")}) {
        EXPECT_NE(strTrace.find(strLine), std::wstring::npos) << pmtest::ToUtf8(strLine);
    }
}

}  // namespace
