// Profile defaults of a target entry and the notification settings of a status, in a private
// HKEY_CURRENT_USER with model profiles written for each test.
#include "settings/notify_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "outside/sample/sample_install.h"
#include "settings/target_entry.h"
#include "tests/settings/settings_test_util.h"
#include "tests/support/test_support.h"

namespace {

using namespace settingstest;

// The same name is written as the section header in WriteProfile and passed as the model argument,
// so the lookup and the profile text cannot drift apart.
constexpr wchar_t kModel[] = L"VK-T930";
const std::wstring kEntry = std::wstring(pm::kLocalTargetListKey) + L"\\P0000000000000000";
const std::wstring kNotify = kEntry + L"\\Notify";

class NotifySettingsTest : public ::testing::Test {
protected:
    // The hive must be active before the first write, otherwise the entry would land in the real
    // user's registry. Writing "Name" also makes the entry key itself, which SetRegDefaultValue
    // needs because it does not create a missing entry.
    void SetUp() override {
        m_hive.emplace();
        ASSERT_TRUE(m_hive->IsActive());
        ASSERT_TRUE(SetRawString(HKEY_CURRENT_USER, kEntry, L"Name", L"PM Settings Notify"));
    }
    void TearDown() override { m_hive.reset(); }

    // A profile whose model section holds the lines given.
    void WriteProfile(const std::wstring& strModelLines) {
        // The sections around the model's are decoys. A reader that ignored section bounds would
        // pick up ITEM009 from [Other], and the checks of the value names would then show "009".
        // The lines passed in must end with a newline so that [Tail] starts on its own line.
        ASSERT_TRUE(sample::WriteUtf16Text(m_profile.Path(), std::wstring(L"[Other]\nITEM009=1\n\n[") + kModel +
                                                                 L"]\n" + strModelLines + L"\n[Tail]\nX=1\n"));
    }

    // Returns 0xDEAD when the value cannot be read as a DWORD, so a test can tell a missing value
    // from a stored 0.
    static DWORD Dword(const std::wstring& strKey, const wchar_t* pszName) {
        DWORD dwValue = 0;
        return RawDword(HKEY_CURRENT_USER, strKey, pszName, dwValue) ? dwValue : 0xDEADu;
    }
    // Names are sorted because the registry promises no enumeration order. A key that cannot be
    // opened gives an empty list, the same as a key without values, so a comparison with {}
    // accepts both.
    static std::vector<std::wstring> ValueNames(const std::wstring& strKey) {
        std::vector<std::wstring> vecNames;
        pm::CScopedRegKey key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, strKey.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
            key.Release();
            return vecNames;
        }
        for (DWORD i = 0;; ++i) {
            wchar_t szName[64] = {};
            // The call takes the buffer size in and gives the name length back without the null,
            // so cch has to be set again on every round. A name of 64 characters or more would
            // fail the call and end the list early.
            DWORD cch = 64;
            if (::RegEnumValueW(key.Get(), i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            vecNames.emplace_back(szName, cch);
        }
        std::sort(vecNames.begin(), vecNames.end());
        return vecNames;
    }

    std::optional<CPrivateUserHive> m_hive;
    pmtest::CTempFile m_profile;
};

TEST_F(NotifySettingsTest, SetRegDefaultValueWritesTheModelsDefaults) {
    WriteProfile(L"SoundNotifyEnable=1\nTrayIconEnable=1\nTrayIconSelected=2\nITEMNUM=2\nITEM001=1\nITEM005=0\n");
    // The entry starts with 0 while the profile says 1, so reading 1 afterwards shows that the
    // three entry values overwrite what is there, unlike the values below "Notify".
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, kEntry, L"TrayIconEnable", 0));  // replaced
    EXPECT_EQ(pm::SetRegDefaultValue(m_profile.Path(), kModel, kEntry), pm::REGDEFAULT_OK);
    EXPECT_EQ(Dword(kEntry, L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(Dword(kEntry, L"TrayIconEnable"), 1u);
    EXPECT_EQ(Dword(kEntry, L"TrayIconSelected"), 2u);
    EXPECT_EQ(ValueNames(kNotify), (std::vector<std::wstring>{L"001", L"005"}));
    EXPECT_EQ(Dword(kNotify, L"001"), 1u);
    EXPECT_EQ(Dword(kNotify, L"005"), 0u);
}

// The profile offers 001=1 and 005=0 while the key already holds 005=1. The stored 1 wins over the
// profile's 0, and just the absent 001 is added.
TEST_F(NotifySettingsTest, ValuesOfAnExistingNotifyKeyStay) {
    WriteProfile(L"ITEMNUM=2\nITEM001=1\nITEM005=0\n");
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, kNotify, L"005", 1));
    ASSERT_TRUE(SetRawString(HKEY_CURRENT_USER, kNotify, L"009", L"user"));
    EXPECT_TRUE(pm::SetNotifyDefaults(kEntry, kModel, m_profile.Path()));
    EXPECT_EQ(Dword(kNotify, L"005"), 1u);
    EXPECT_EQ(Dword(kNotify, L"001"), 1u);  // absent until now
    std::wstring strUser;
    EXPECT_TRUE(RawString(HKEY_CURRENT_USER, kNotify, L"009", strUser));
}

TEST_F(NotifySettingsTest, OnlyTheFirstItemLinesUpToTheCountAreTaken) {
    // ITEMNUM=3 counts accepted lines, not item numbers. ITEM0001, ITEMX01 and XITEM002 do not
    // have the form ITEM plus three digits and use up no count. Then item003, ITEM004 and ITEM006
    // are taken, which makes three, so ITEM007 is left out. Case and blanks around the equals sign
    // do not matter, "abc" reads as 0 and -1 wraps to 0xFFFFFFFF.
    WriteProfile(L"ITEMNUM=3\nITEM0001=1\nITEMX01=1\nXITEM002=1\nitem003 = 7\nITEM004=abc\nITEM006=-1\nITEM007=1\n");
    EXPECT_TRUE(pm::SetNotifyDefaults(kEntry, kModel, m_profile.Path()));
    EXPECT_EQ(ValueNames(kNotify), (std::vector<std::wstring>{L"003", L"004", L"006"}));
    EXPECT_EQ(Dword(kNotify, L"003"), 7u);
    EXPECT_EQ(Dword(kNotify, L"004"), 0u);
    EXPECT_EQ(Dword(kNotify, L"006"), 0xFFFFFFFFu);
}

TEST_F(NotifySettingsTest, NotificationListFailuresGiveFourAfterTheThreeDefaults) {
    std::wstring strHuge = L"ITEMNUM=1\n";
    // Each line is nine characters of name, "=1" and a newline, 12 in all, so 3000 of them make
    // 36000 characters. ITEM001 follows them, so a list cut off at the limit would lack it.
    for (int i = 0; i < 3000; ++i) strHuge += L"PAD" + std::to_wstring(100000 + i) + L"=1\n";  // over 32767 characters
    strHuge += L"ITEM001=1\n";
    struct Case {
        const char* pszWhat;
        std::optional<std::wstring> strLines;  // none: no profile file at all
        bool bEmptyPath;
    } const cases[] = {
        {"ITEMNUM 0", L"SoundNotifyEnable=1\nTrayIconEnable=1\nITEMNUM=0\nITEM001=1\n", false},
        {"no ITEMNUM", L"SoundNotifyEnable=1\nTrayIconEnable=1\nITEM001=1\n", false},
        {"section too long", L"SoundNotifyEnable=1\nTrayIconEnable=1\n" + strHuge, false},
        {"no profile file", std::nullopt, false},
        {"empty profile name", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Both the key and the file left by the previous case must go. Otherwise old notification
        // values would fail the final check, and the cases without a profile would still read the
        // last one written.
        DeleteTree(HKEY_CURRENT_USER, kNotify);
        ::DeleteFileW(m_profile.Path().c_str());
        if (c.strLines) WriteProfile(*c.strLines);
        // Without a profile the three values are still written, as 0. The earlier cases left 1 in
        // two of them, so reading 0 here proves a fresh write, and a value that was never written
        // would read as 0xDEAD.
        const DWORD dwSound = c.strLines ? 1 : 0;
        EXPECT_EQ(pm::SetRegDefaultValue(c.bEmptyPath ? L"" : m_profile.Path(), kModel, kEntry),
                  pm::REGDEFAULT_NOTIFY_FAILED);
        EXPECT_EQ(Dword(kEntry, L"SoundNotifyEnable"), dwSound);
        EXPECT_EQ(Dword(kEntry, L"TrayIconEnable"), dwSound);
        EXPECT_EQ(Dword(kEntry, L"TrayIconSelected"), 0u);
        EXPECT_EQ(ValueNames(kNotify), std::vector<std::wstring>{});
    }
}

TEST_F(NotifySettingsTest, AnEntryThatCannotBeOpenedGivesOne) {
    WriteProfile(L"SoundNotifyEnable=1\nITEMNUM=1\nITEM001=1\n");
    const std::wstring strMissing = std::wstring(pm::kLocalTargetListKey) + L"\\P0000000000000009";
    EXPECT_EQ(pm::SetRegDefaultValue(m_profile.Path(), kModel, strMissing), pm::REGDEFAULT_NO_ENTRY);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, strMissing));
    // An empty path opens the root key itself on Windows, so it has to be refused explicitly or
    // the defaults would be written straight into HKEY_CURRENT_USER.
    EXPECT_EQ(pm::SetRegDefaultValue(m_profile.Path(), kModel, L""), pm::REGDEFAULT_NO_ENTRY);
    EXPECT_EQ(Dword(L"", L"SoundNotifyEnable"), 0xDEADu);  // nothing written at the root
    EXPECT_FALSE(pm::SetNotifyDefaults(L"", kModel, m_profile.Path()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Notify"));
}

TEST_F(NotifySettingsTest, NotifyFlagsOfAStatus) {
    // This entry gets a "Notify" key but no SoundNotifyEnable, which is the opposite of the port
    // entry below, with a sound setting and no "Notify" key. Together they show that the two are
    // read separately.
    const std::wstring strSilent = std::wstring(pm::kLocalTargetListKey) + L"\\P0000000000000001";
    const std::wstring strPort = std::wstring(pm::kNetworkTargetListKey) + L"\\P0000000000000000";
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, kEntry, L"SoundNotifyEnable", 1));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, kNotify, L"012", 1));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, kNotify, L"011", 0));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, kNotify, L"501", 1));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, kNotify, L"1000", 1));
    ASSERT_TRUE(SetRawString(HKEY_CURRENT_USER, kNotify, L"013", L"1"));  // wrong type
    ASSERT_TRUE(SetRawString(HKEY_CURRENT_USER, strSilent, L"Name", L"PM Settings Silent"));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, strSilent + L"\\Notify", L"012", 1));
    ASSERT_TRUE(SetRawString(HKEY_CURRENT_USER, strPort, L"Name", L"USB001"));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, strPort, L"SoundNotifyEnable", 1));
    struct Case {
        const wchar_t* pszPrinter;
        const wchar_t* pszPort;
        int nNotifyNo;
        int nResult;
        DWORD dwNotify;
        DWORD dwSound;
    } const cases[] = {
        {L"PM Settings Notify", L"LPT1:", 12, 0, 1, 1},
        {L"pm settings notify", L"", 501, 0, 1, 1},
        {L"PM Settings Notify", L"LPT1:", 11, 0, 0, 0},    // no sound without the notification
        {L"PM Settings Notify", L"LPT1:", 9, 0, 0, 0},     // absent
        {L"PM Settings Notify", L"LPT1:", 13, 0, 0, 0},    // wrong type
        {L"PM Settings Notify", L"LPT1:", 1000, 0, 1, 1},  // more than three digits
        {L"PM Settings Silent", L"LPT1:", 12, 0, 1, 0},    // sound switched off
        {L"", L"USB001", 12, 1, 0, 1},                     // no "Notify" key: the sound setting alone
        {L"PM Settings Unknown", L"USB001", 12, 1, 0, 0},  // the printer name decides the list
        {L"", L"", 12, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(std::wstring(c.pszPrinter) + L"|" + c.pszPort) + " " + std::to_string(c.nNotifyNo));
        // Both flags start at 7, a value no case expects, so a call that left them untouched would
        // fail even where 0 is expected.
        pm::NotifyFlags flags{7, 7};
        EXPECT_EQ(pm::ReadNotifyFlags(c.pszPrinter, c.pszPort, c.nNotifyNo, flags), c.nResult);
        EXPECT_EQ(flags.dwNotify, c.dwNotify);
        EXPECT_EQ(flags.dwSound, c.dwSound);
    }
    EXPECT_EQ(pm::NotifyValueName(12), L"012");
    EXPECT_EQ(pm::NotifyValueName(501), L"501");
    // The number is padded with zeros to a width of three that includes the sign, so -1 becomes
    // "-01". Longer numbers are not cut, which is why the value "1000" above is found.
    EXPECT_EQ(pm::NotifyValueName(-1), L"-01");
}

}  // namespace
