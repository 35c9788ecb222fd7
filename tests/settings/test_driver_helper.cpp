// The driver helper binding with the QAUDF1 stand-in beside test drivers: finding and binding
// the library, the redirected key, and driver data read directly first.
#include "shared/driver_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "outside/standin_control.h"
#include "tests/settings/settings_test_util.h"
#include "tests/support/test_support.h"

namespace {

using namespace settingstest;
using pmtest::CTestDriver;
using pmtest::CTestPrinter;

// The stand-in serves HKEY_LOCAL_MACHINE\<path> from HKEY_LOCAL_MACHINE\<kStore>\<path>.
constexpr wchar_t kStore[] = L"Software\\VorekStandIn\\QAUDF\\";

// One driver for each outcome of looking up the library: a complete one, one lacking an ordinal, a
// file that is absent, a name that is too long, and no name given at all.
constexpr wchar_t kHelperDriver[] = L"PM Settings Helper Driver";
constexpr wchar_t kPartDriver[] = L"PM Settings HelperPart Driver";
constexpr wchar_t kMissingDriver[] = L"PM Settings HelperMissing Driver";
constexpr wchar_t kLongDriver[] = L"PM Settings HelperLong Driver";
constexpr wchar_t kDefaultDriver[] = L"PM Settings HelperDefault Driver";
constexpr wchar_t kHelperPrinter[] = L"PM Settings Helper Printer";

// Makes a file name from a driver name: "PM Settings Helper Driver" becomes
// "PM_Settings_Helper_Driver". Names that differ only in punctuation or spaces would give the same
// stem, so driver names here must differ in letters or digits.
std::wstring FileStem(const std::wstring& strName) {
    std::wstring strOut;
    for (wchar_t c : strName) strOut += iswalnum(c) ? c : L'_';
    return strOut;
}

// A driver whose data file names the helper library with the line given (none when empty).
std::unique_ptr<CTestDriver> MakeDriver(const std::wstring& strDriver, const std::wstring& strHelperLine,
                                        std::vector<std::pair<std::wstring, std::wstring>> vecRenamed = {}) {
    CTestDriver::Files files;
    // The helper line is appended last so that it falls into the [User Mode Printer Driver
    // Information] section; a section added after it would have to come behind strHelperLine.
    files.strProfile = L"[VK-T910]\nINKCOLORNUM=4\n\n[Language]\nENU=09,01\n\n[ENU]\nResDll=VKS700RE.DLL\n\n"
                       L"[User Mode Printer Driver Information]\nSADatI=" +
                       FileStem(strDriver) + L".INF\n" + strHelperLine;
    files.strInstallInfo = pmtest::InstallInfoText(strDriver, {{"InstallPath", "DRIVERDIR"}});
    files.vecRenamed = std::move(vecRenamed);
    return std::make_unique<CTestDriver>(strDriver, files);
}

// Drivers and the printer are made once for the suite and shared, while the binding, which is
// state of the whole process, and the registry keys are reset around each test. A test can
// therefore bind and write freely, but must not change the shared drivers.
class DriverHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pHelper = MakeDriver(kHelperDriver, L"VKAUDF01=PMSETQA1.DLL\n", {{L"QAUDF1.DLL", L"PMSETQA1.DLL"}});
        s_pPart = MakeDriver(kPartDriver, L"VKAUDF01=PMSETQAP.DLL\n", {{L"QAUDF1PART.DLL", L"PMSETQAP.DLL"}});
        s_pMissing = MakeDriver(kMissingDriver, L"VKAUDF01=PMSETNONE.DLL\n");
        // 70 letters and ".DLL" make a name of 74 characters, beyond the limit of 64 that the
        // binding test relies on.
        s_pLong = MakeDriver(kLongDriver, L"VKAUDF01=" + std::wstring(70, L'L') + L".DLL\n");
        s_pDefault = MakeDriver(kDefaultDriver, L"");
        // The default library lies in the driver folder that every driver here shares; it may be
        // there already (and loaded by another program), so it is only added, never replaced.
        if (s_pDefault->IsInstalled()) {
            ::CopyFileW((pmtest::BinDir() + L"\\QAUDF1.DLL").c_str(), (s_pDefault->Dir() + L"\\QAUDF1.DLL").c_str(),
                        TRUE);
        }
        // Made after the drivers, since it is attached to kHelperDriver; the lookup by printer
        // name reaches PMSETQA1.DLL through it.
        s_pPrinter = std::make_unique<CTestPrinter>(kHelperPrinter, kHelperDriver);
    }
    static void TearDownTestSuite() {
        // The order matters: unbinding lets go of the library in a driver's folder, and the
        // printer must go before its driver, because Windows refuses to delete a driver that a
        // printer still uses.
        pm::UnbindDriverHelper();
        s_pPrinter.reset();
        s_pHelper.reset();
        s_pPart.reset();
        s_pMissing.reset();
        s_pLong.reset();
        s_pDefault.reset();
    }
    void SetUp() override {
        // Creation in SetUpTestSuite is not checked there, so a failed installation shows up here,
        // with the driver's name and error, in each test.
        for (CTestDriver* pDriver : {s_pHelper.get(), s_pPart.get(), s_pMissing.get(), s_pLong.get(), s_pDefault.get()}) {
            ASSERT_TRUE(pDriver->IsInstalled()) << pmtest::ToUtf8(pDriver->Name()) << " " << pDriver->LastError();
        }
        ASSERT_TRUE(s_pPrinter->IsAdded());
        pm::UnbindDriverHelper();
        Clean();
    }
    void TearDown() override {
        pm::UnbindDriverHelper();
        Clean();
    }
    // Clears both sides of each test key, the plain one and its copy below kStore, since a
    // leftover on either side would change which source answers. The parents go only when no
    // subkey is left, as another test process may have its own keys there.
    void Clean() {
        DeleteTree(HKEY_LOCAL_MACHINE, m_strKey);
        DeleteTree(HKEY_LOCAL_MACHINE, kStore + m_strKey);
        DeleteTree(HKEY_LOCAL_MACHINE, m_strOrderKey);
        DeleteTree(HKEY_LOCAL_MACHINE, kStore + m_strOrderKey);
        DeleteIfEmpty(HKEY_LOCAL_MACHINE, kTestsKey);
        DeleteIfEmpty(HKEY_LOCAL_MACHINE, kStore + std::wstring(kTestsKey));
    }

    const std::wstring m_strKey = std::wstring(kTestsKey) + L"\\Redirect" + ProcessTag();
    const std::wstring m_strOrderDriver = L"PM Settings Order " + ProcessTag();
    // Initialised from m_strOrderDriver, so it must stay declared after it.
    const std::wstring m_strOrderKey = pm::OrderingKeyPath(m_strOrderDriver);

    static inline std::unique_ptr<CTestDriver> s_pHelper, s_pPart, s_pMissing, s_pLong, s_pDefault;
    static inline std::unique_ptr<CTestPrinter> s_pPrinter;
};

bool EndsWithNoCase(const std::wstring& strText, const std::wstring& strEnd) {
    // The length is compared first; without that, the subtraction would wrap around for a text
    // shorter than the ending and substr would throw.
    return strText.size() >= strEnd.size() &&
           pm::EqualsNoCase(strText.substr(strText.size() - strEnd.size()), strEnd);
}

// Runs each way of naming a driver against an unbound helper and checks that the return value, the
// bound flag, the path and the binding number agree. A result of 1 means bound, -1 a failed lookup
// and 0 an empty name; the last two leave no path and the number 0.
TEST_F(DriverHelperTest, BindsTheLibraryTheDriverNamesOrRefuses) {
    std::wstring strUpper = kHelperDriver;
    for (wchar_t& c : strUpper) c = static_cast<wchar_t>(towupper(c));
    struct Case {
        int nKind;
        std::wstring strName;
        int nExpected;
        const wchar_t* pszLibrary;  // the file bound
    } const cases[] = {
        {pm::DRIVER_HELPER_BY_DRIVER, kHelperDriver, 1, L"\\PMSETQA1.DLL"},
        {pm::DRIVER_HELPER_BY_DRIVER, strUpper, 1, L"\\PMSETQA1.DLL"},  // driver names without case
        {pm::DRIVER_HELPER_BY_PRINTER, kHelperPrinter, 1, L"\\PMSETQA1.DLL"},
        {pm::DRIVER_HELPER_BY_DRIVER, kDefaultDriver, 1, L"\\QAUDF1.DLL"},  // no VKAUDF01
        {pm::DRIVER_HELPER_BY_DRIVER, kPartDriver, -1, nullptr},           // an ordinal is missing
        {pm::DRIVER_HELPER_BY_DRIVER, kMissingDriver, -1, nullptr},        // no such file
        {pm::DRIVER_HELPER_BY_DRIVER, kLongDriver, -1, nullptr},           // a name over 64 characters
        {pm::DRIVER_HELPER_BY_DRIVER, L"PM Settings No Such Driver", -1, nullptr},
        {pm::DRIVER_HELPER_BY_PRINTER, L"PM Settings No Such Printer", -1, nullptr},
        {pm::DRIVER_HELPER_BY_PRINTER, kHelperDriver, -1, nullptr},  // a driver name is no printer
        {3, kHelperDriver, -1, nullptr},
        {pm::DRIVER_HELPER_BY_DRIVER, L"", 0, nullptr},
        {pm::DRIVER_HELPER_BY_PRINTER, L"", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.strName) + " kind " + std::to_string(c.nKind));
        EXPECT_EQ(pm::BindDriverHelper(c.nKind, c.strName), c.nExpected);
        EXPECT_EQ(pm::IsDriverHelperBound(), c.nExpected == 1);
        if (c.pszLibrary != nullptr) {
            // The backslash at the front of each expected ending makes the whole file name count,
            // so a library such as XQAUDF1.DLL would not pass for QAUDF1.DLL.
            EXPECT_TRUE(EndsWithNoCase(pm::BoundDriverHelperPath(), c.pszLibrary)) << pmtest::ToUtf8(pm::BoundDriverHelperPath());
            EXPECT_NE(pm::DriverHelperBinding(), 0u);
        } else {
            EXPECT_EQ(pm::BoundDriverHelperPath(), L"");
            EXPECT_EQ(pm::DriverHelperBinding(), 0u);
        }
        // Needed between cases: while a helper is bound, the next call answers 1 without looking
        // at its name, and the cases that expect a refusal would fail.
        pm::UnbindDriverHelper();
    }
}

// Bindings are not counted: three successful calls are undone by a single unbind. The binding
// number tells the cases apart, staying the same across repeated calls and changing with a real
// new binding.
TEST_F(DriverHelperTest, ABindingStaysUntilOneUnbind) {
    ASSERT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kHelperDriver), 1);
    const unsigned int nFirst = pm::DriverHelperBinding();
    // Already bound: nothing is looked up, even for a name that would fail.
    EXPECT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kPartDriver), 1);
    EXPECT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, L""), 1);
    EXPECT_EQ(pm::DriverHelperBinding(), nFirst);
    EXPECT_TRUE(EndsWithNoCase(pm::BoundDriverHelperPath(), L"\\PMSETQA1.DLL"));
    pm::UnbindDriverHelper();
    EXPECT_FALSE(pm::IsDriverHelperBound());
    pm::UnbindDriverHelper();  // harmless
    ASSERT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kHelperDriver), 1);
    EXPECT_NE(pm::DriverHelperBinding(), nFirst);  // every binding has a number of its own
}

TEST_F(DriverHelperTest, EntryPointsAnswerErrorTwelveWhenUnbound) {
    HKEY hKey = nullptr;
    DWORD dwType = 0, cb = 0;
    // The arguments would succeed on the plain registry, where HKEY_LOCAL_MACHINE\Software exists.
    // Getting 12, with hKey still null at the end, shows that an unbound entry point does not fall
    // back to it.
    EXPECT_EQ(pm::HelperOpenKey(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &hKey), 12);
    EXPECT_EQ(pm::HelperCreateKey(HKEY_LOCAL_MACHINE, L"Software", 0, nullptr, 0, KEY_READ, nullptr, &hKey, nullptr), 12);
    EXPECT_EQ(pm::HelperQueryValue(HKEY_LOCAL_MACHINE, L"x", nullptr, &dwType, nullptr, &cb), 12);
    EXPECT_EQ(pm::HelperCloseKey(HKEY_LOCAL_MACHINE), 12);
    EXPECT_EQ(hKey, nullptr);
}

// The same value names are stored on both sides with different contents, "registry" and 1 against
// "helper" and 2, so each read reveals which side answered.
TEST_F(DriverHelperTest, RedirectedKeyGoesToTheHelperOnlyWhileBound) {
    ASSERT_TRUE(SetRawString(HKEY_LOCAL_MACHINE, m_strKey, L"Where", L"registry"));
    ASSERT_TRUE(SetRawDword(HKEY_LOCAL_MACHINE, m_strKey, L"Number", 1));
    ASSERT_TRUE(SetRawString(HKEY_LOCAL_MACHINE, kStore + m_strKey, L"Where", L"helper"));
    ASSERT_TRUE(SetRawDword(HKEY_LOCAL_MACHINE, kStore + m_strKey, L"Number", 2));
    ASSERT_TRUE(SetRawString(HKEY_LOCAL_MACHINE, kStore + m_strKey, L"Text", L"0123456789"));

    pm::RedirectedRegKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, m_strKey));
    EXPECT_FALSE(key.IsRedirected());
    EXPECT_EQ(key.ReadString(L"Where"), L"registry");
    EXPECT_EQ(key.ReadDword(L"Number", 0), 1u);

    ASSERT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kHelperDriver), 1);
    // The side is chosen when the key is opened, so the same object has to be opened again after
    // binding to reach the helper.
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, m_strKey));
    EXPECT_TRUE(key.IsRedirected());
    EXPECT_EQ(key.Access(), static_cast<REGSAM>(KEY_READ));
    EXPECT_EQ(key.ReadString(L"Where"), L"helper");
    EXPECT_EQ(key.ReadDword(L"Number", 0), 2u);
    EXPECT_EQ(key.ReadDword(L"Where", 9), 9u);                   // wrong type
    // The size hint is in bytes and must cover the terminating null: ten digits need (10 + 1) * 2
    // = 22 bytes, so 22 is just enough and 20, which leaves out the null, yields the default.
    EXPECT_EQ(key.ReadString(L"Text", L"dflt", 22), L"0123456789");
    EXPECT_EQ(key.ReadString(L"Text", L"dflt", 20), L"dflt");    // does not fit the hint
    EXPECT_EQ(key.ReadString(L"Absent", L"dflt"), L"dflt");

    // The create entry reports a new key, made in the helper's store only.
    pm::RedirectedRegKey created;
    bool bCreated = false;
    // The third argument asks for creation. The key then has full access, where the plain open
    // above had KEY_READ, and bCreated tells a new key from one that existed.
    ASSERT_TRUE(created.Open(HKEY_LOCAL_MACHINE, m_strKey + L"\\New", true, 0, &bCreated));
    EXPECT_TRUE(bCreated);
    EXPECT_EQ(created.Access(), static_cast<REGSAM>(KEY_ALL_ACCESS));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kStore + m_strKey + L"\\New"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, m_strKey + L"\\New"));
    // The second open finds the key made by the first, so bCreated must be set back to false
    // rather than left at its earlier value.
    ASSERT_TRUE(created.Open(HKEY_LOCAL_MACHINE, m_strKey + L"\\New", true, 0, &bCreated));
    EXPECT_FALSE(bCreated);

    pm::RedirectedRegKey missing;
    EXPECT_FALSE(missing.Open(HKEY_LOCAL_MACHINE, m_strKey + L"\\Missing"));
    // An object whose open failed can still be read; it gives the caller's default.
    EXPECT_EQ(missing.ReadString(L"Where", L"dflt"), L"dflt");
}

// A redirected key belongs to the binding it was opened under. Once that is released its handle
// means nothing, so reads must give the default without calling into the library, which may be
// unloaded.
TEST_F(DriverHelperTest, KeyOfAReleasedBindingReadsAsClosed) {
    ASSERT_TRUE(SetRawString(HKEY_LOCAL_MACHINE, kStore + m_strKey, L"Where", L"helper"));
    ASSERT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kHelperDriver), 1);
    pm::RedirectedRegKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, m_strKey));
    pm::UnbindDriverHelper();  // the library and its handles are gone
    EXPECT_EQ(key.ReadString(L"Where", L"dflt"), L"dflt");
    // The same driver is bound again, yet this is a new binding with another number; the key has
    // not been opened again and still belongs to the old one.
    ASSERT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kHelperDriver), 1);
    EXPECT_EQ(key.ReadDword(L"Where", 5), 5u);  // nor is it passed to a new binding
    // Closing must also work when the binding the key came from has gone, and leaves the object
    // closed.
    key.Close();
    EXPECT_FALSE(key.IsOpen());
}

TEST_F(DriverHelperTest, AFaultEscapingFromTheHelperFailsTheCallAndOneItHandlesDoesNot) {
    ASSERT_TRUE(SetRawString(HKEY_LOCAL_MACHINE, kStore + m_strKey, L"Where", L"helper"));
    ASSERT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kHelperDriver), 1);
    pm::RedirectedRegKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, m_strKey));
    standin::CControlKey control(L"Software\\VorekStandIn\\QAUDF Control");
    const struct {
        const char* pszName;
        DWORD dwFault;  // the stand-in's control: 1 escaping, 2 handled inside
        LONG lOpen;
        const wchar_t* pszRead;
    } cases[] = {
        {"no fault", 0, ERROR_SUCCESS, L"helper"},
        {"a fault the helper handles itself", 2, ERROR_SUCCESS, L"helper"},
        {"a fault escaping from the helper", 1, ERROR_NOACCESS, L"dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        control.WriteDword(L"Fault", c.dwFault);
        HKEY hKey = nullptr;
        EXPECT_EQ(pm::HelperOpenKey(HKEY_LOCAL_MACHINE, m_strKey.c_str(), 0, KEY_READ, &hKey), c.lOpen);
        if (c.lOpen == ERROR_SUCCESS) {
            EXPECT_EQ(pm::HelperCloseKey(hKey), ERROR_SUCCESS);
        }
        EXPECT_EQ(key.ReadString(L"Where", L"dflt"), c.pszRead);
    }
    control.DeleteValue(L"Fault");
    // The process goes on and the binding still answers.
    EXPECT_EQ(key.ReadString(L"Where", L"dflt"), L"helper");
}

// Checks that the source is chosen for a whole key, not value by value: the direct key wins
// wherever it exists, and the helper is asked only when it does not.
TEST_F(DriverHelperTest, DriverDataIsReadDirectlyFirst) {
    // Present only through the helper: read through it while bound, absent otherwise.
    ASSERT_TRUE(SetRawString(HKEY_LOCAL_MACHINE, kStore + m_strOrderKey, L"INK_OrderURL", L"http://helper/order"));
    ASSERT_TRUE(SetRawDword(HKEY_LOCAL_MACHINE, kStore + m_strOrderKey, L"EnablePopup", 1));
    // The defaults "none" and 7 differ from what is stored, so a default returned here proves that
    // the value was not found.
    EXPECT_EQ(pm::ReadDriverDataString(m_strOrderKey, L"INK_OrderURL", L"none"), L"none");
    EXPECT_EQ(pm::ReadDriverDataDword(m_strOrderKey, L"EnablePopup", 7), 7u);
    ASSERT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kHelperDriver), 1);
    EXPECT_EQ(pm::ReadDriverDataString(m_strOrderKey, L"INK_OrderURL", L"none"), L"http://helper/order");
    EXPECT_EQ(pm::ReadDriverDataDword(m_strOrderKey, L"EnablePopup", 7), 1u);
    {
        pm::CDriverDataKey key;
        ASSERT_TRUE(key.Open(m_strOrderKey));
        EXPECT_TRUE(key.IsRedirected());
    }

    // Present directly: read directly even while bound; a value the direct key lacks is not
    // looked for through the helper.
    ASSERT_TRUE(SetRawString(HKEY_LOCAL_MACHINE, m_strOrderKey, L"INK_OrderURL", L"http://direct/order"));
    EXPECT_EQ(pm::ReadDriverDataString(m_strOrderKey, L"INK_OrderURL", L"none"), L"http://direct/order");
    // The helper's copy holds 1, but the direct key exists without EnablePopup, so the default 7
    // comes back.
    EXPECT_EQ(pm::ReadDriverDataDword(m_strOrderKey, L"EnablePopup", 7), 7u);
    pm::CDriverDataKey key;
    ASSERT_TRUE(key.Open(m_strOrderKey));
    EXPECT_FALSE(key.IsRedirected());
    EXPECT_EQ(key.ReadString(L"INK_OrderURL", L"none", 0), L"http://direct/order");

    // A failed open also drops the key held before: the object was open on m_strOrderKey, whose
    // INK_OrderURL exists, and yet the next read gives the default.
    EXPECT_FALSE(key.Open(m_strOrderKey + L"\\Missing"));
    EXPECT_EQ(key.ReadString(L"INK_OrderURL", L"none"), L"none");
    EXPECT_FALSE(key.Open(L""));  // never HKEY_LOCAL_MACHINE itself
}

// The driver name becomes one key name below Software\VOREK with " IO_URL" added; quotes and
// percent signs pass unchanged. A name that is empty or holds a backslash or a null gives an empty
// path, which CDriverDataKey::Open refuses, so no other key is reached by mistake.
TEST_F(DriverHelperTest, OrderingKeyPathNamesOneKeyOrNone) {
    EXPECT_EQ(pm::OrderingKeyPath(L"VOREK VK-S700 Series"), L"Software\\VOREK\\VOREK VK-S700 Series IO_URL");
    EXPECT_EQ(pm::OrderingKeyPath(L"Quote \"x\" 100%"), L"Software\\VOREK\\Quote \"x\" 100% IO_URL");
    EXPECT_EQ(pm::OrderingKeyPath(L"..\\HLX3"), L"");
    // The length 3 is passed explicitly; built from the literal alone, the string would end at the
    // null and be the valid name "a".
    EXPECT_EQ(pm::OrderingKeyPath(std::wstring(L"a\0b", 3)), L"");
    EXPECT_EQ(pm::OrderingKeyPath(L""), L"");
    EXPECT_EQ(pm::kHlxCommonKeyPath, std::wstring(L"Software\\VOREK\\HLX3\\HLXCommon"));
}

}  // namespace
