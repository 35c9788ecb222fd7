// The registry key object against Wine's registry: defaults for closed keys and for values of
// the wrong type or size, the string size hint, enumeration and depth-first deletion.
#include "shared/reg_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/settings/settings_test_util.h"
#include "tests/support/test_support.h"

namespace {

using namespace settingstest;
using pm::RegKey;

// These tests use HKEY_CURRENT_USER without a private hive, so they stay below a key of their own.
// SetUp clears what an interrupted run may have left, and TearDown removes the shared parent only
// if nothing else is in it, which is why the subtree has to go first.
class RegKeyTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteTree(HKEY_CURRENT_USER, m_strKey); }
    void TearDown() override {
        DeleteTree(HKEY_CURRENT_USER, m_strKey);
        DeleteIfEmpty(HKEY_CURRENT_USER, kTestsKey);
    }

    const std::wstring m_strKey = std::wstring(kTestsKey) + L"\\RegKey" + ProcessTag();
};

// Builds the raw data of a string value with an exact byte count. Extra bytes are zero and a short
// count cuts the text: "abc" in 8 bytes has its null, "abcd" in 8 bytes has none, and "abc" in 7
// bytes has half of one.
std::vector<BYTE> Bytes(const std::wstring& strText, size_t nBytes) {
    std::vector<BYTE> bytes(nBytes, 0);
    memcpy(bytes.data(), strText.data(), std::min(nBytes, strText.size() * sizeof(wchar_t)));
    return bytes;
}

TEST_F(RegKeyTest, ClosedOrFailedKeyAnswersDefaultsAndRefusesWrites) {
    RegKey never;
    RegKey failed;
    EXPECT_FALSE(failed.Open(HKEY_CURRENT_USER, m_strKey + L"\\Missing"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, m_strKey + L"\\Missing"));  // opening never creates
    // The key is really created before the object is closed, so the defaults expected below must
    // come from the closed object and not from a missing key.
    RegKey closed;
    ASSERT_TRUE(closed.Open(HKEY_CURRENT_USER, m_strKey, true));
    closed.Close();
    RegKey nullRoot;
    EXPECT_FALSE(nullRoot.Open(nullptr, L"Software"));
    RegKey cutPath;  // a path with a null inside would name another key
    // The explicit length of 11 covers the eight letters of "Software", the null and "PM". Passed
    // on as a plain C string the path would end at the null and open "Software", so Open has to
    // refuse it.
    EXPECT_FALSE(cutPath.Open(HKEY_CURRENT_USER, std::wstring(L"Software\0PM", 11)));

    // The five objects reach the unopened state in different ways but must behave alike: reads
    // give the caller's default or an empty result, and writes and deletions report false instead
    // of failing later.
    for (RegKey* pKey : {&never, &failed, &closed, &nullRoot, &cutPath}) {
        RegKey& key = *pKey;
        EXPECT_FALSE(key.IsOpen());
        EXPECT_EQ(key.ReadDword(L"x", 77u), 77u);
        EXPECT_EQ(key.ReadDwordOrNone(L"x"), pm::REGKEY_NONE);
        EXPECT_EQ(key.ReadString(L"x", L"dflt", 0), L"dflt");
        EXPECT_EQ(key.ReadString(L"x", L"dflt", 64), L"dflt");
        EXPECT_EQ(key.ValueSize(L"x"), 0u);
        EXPECT_TRUE(key.ReadBinary(L"x").empty());
        EXPECT_EQ(key.EnumSubkey(0), L"");
        EXPECT_EQ(key.EnumValue(0), L"");
        EXPECT_FALSE(key.WriteDword(L"x", 1));
        EXPECT_FALSE(key.WriteString(L"x", L"y"));
        EXPECT_FALSE(key.WriteBinary(L"x", "ab", 2));
        EXPECT_FALSE(key.DeleteValue(L"x"));
        EXPECT_FALSE(key.DeleteSubtree(L"x"));
    }
}

TEST_F(RegKeyTest, OpenDefaultsTheAccessAndReportsOnlyNewKeys) {
    RegKey key;
    bool bCreated = false;
    // An access of 0 asks for the default, which depends on the create flag: KEY_ALL_ACCESS when
    // creating, KEY_READ when just opening, as checked further down. The same object is opened
    // again and again without a Close in between.
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey, true, 0, &bCreated));
    EXPECT_TRUE(bCreated);
    EXPECT_EQ(key.Access(), static_cast<REGSAM>(KEY_ALL_ACCESS));
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey, true, 0, &bCreated));
    EXPECT_FALSE(bCreated);

    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey, false, 0, &bCreated));
    EXPECT_FALSE(bCreated);
    EXPECT_EQ(key.Access(), static_cast<REGSAM>(KEY_READ));
    EXPECT_FALSE(key.WriteDword(L"x", 1));  // read access only

    RegKey child;  // a child opened below an open key's handle
    // bCreated was false after the previous open, so true here shows that it is set anew by this
    // call.
    ASSERT_TRUE(child.Open(key.Handle(), L"Child", true, KEY_ALL_ACCESS, &bCreated));
    EXPECT_TRUE(bCreated);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_strKey + L"\\Child"));
}

TEST_F(RegKeyTest, DwordsOfTheWrongTypeOrSizeReadAsTheDefault) {
    const DWORD dwFive = 5;
    // The values of the wrong size all begin with the bytes of 5. A reader that took just the
    // first bytes, or ignored the size, would return 5 instead of the default.
    const ULONGLONG qwFive = 5;
    const BYTE abShort[2] = {5, 0};
    struct Case {
        const wchar_t* pszName;
        DWORD dwType;
        const void* pData;
        DWORD cb;
        DWORD dwExpected;  // 77 = the default
    } const cases[] = {
        {L"dword", REG_DWORD, &dwFive, 4, 5},
        {L"string", REG_SZ, L"5", 4, 77},
        {L"binary4", REG_BINARY, &dwFive, 4, 77},
        {L"shortdword", REG_DWORD, abShort, 2, 77},
        {L"longdword", REG_DWORD, &qwFive, 8, 77},
        {L"qword", REG_QWORD, &qwFive, 8, 77},
        {L"bigendian", REG_DWORD_BIG_ENDIAN, &dwFive, 4, 77},
    };
    // The string "5" with its null is 4 bytes long, as are the binary and big-endian values, so
    // the size alone does not reject them and the type has to be checked too.
    for (const Case& c : cases) ASSERT_TRUE(SetRaw(HKEY_CURRENT_USER, m_strKey, c.pszName, c.dwType, c.pData, c.cb));
    RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey));
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszName));
        EXPECT_EQ(key.ReadDword(c.pszName, 77), c.dwExpected);
        EXPECT_EQ(key.ReadDwordOrNone(c.pszName), c.dwExpected == 77 ? pm::REGKEY_NONE : c.dwExpected);
    }
    EXPECT_EQ(key.ReadDword(L"absent", 77), 77u);
    // An absent value answers 0xFFFFFFFF, so ReadDwordOrNone cannot tell it from a stored
    // 0xFFFFFFFF. Callers that need the difference have to use HasValue.
    EXPECT_EQ(key.ReadDwordOrNone(L"absent"), 0xFFFFFFFFu);

    // Reopened with full access because the open above took the read default, under which
    // WriteDword fails.
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey, false, KEY_ALL_ACCESS));
    EXPECT_TRUE(key.WriteDword(L"written", 0xFFFFFFFE));
    DWORD dwRaw = 0;
    EXPECT_TRUE(RawDword(HKEY_CURRENT_USER, m_strKey, L"written", dwRaw));
    EXPECT_EQ(dwRaw, 0xFFFFFFFEu);
}

TEST_F(RegKeyTest, StringsFollowTheSizeHintAndTheirType) {
    // With its null this text fills 260 characters, or 520 bytes, and so fits a hint of 520
    // exactly. The text of 300 characters needs 602 bytes and does not.
    const std::wstring str259(259, L'n');
    const std::wstring str300(300, L'x');
    struct Value {
        const wchar_t* pszName;
        DWORD dwType;
        std::vector<BYTE> bytes;
    } const values[] = {
        {L"abc", REG_SZ, Bytes(L"abc", 8)},
        {L"n259", REG_SZ, Bytes(str259, 520)},
        {L"x300", REG_SZ, Bytes(str300, 602)},
        {L"unterminated", REG_SZ, Bytes(L"abcd", 8)},
        {L"oddsize", REG_SZ, Bytes(L"abc", 7)},
        {L"innernull", REG_SZ, Bytes(std::wstring(L"ab\0cd", 5), 12)},
        {L"empty", REG_SZ, Bytes(L"", 2)},
        {L"zerolength", REG_SZ, {}},
        {L"expand", REG_EXPAND_SZ, Bytes(L"%TEMP%", 14)},
        {L"multi", REG_MULTI_SZ, Bytes(std::wstring(L"a\0b\0", 4), 10)},
        {L"binary", REG_BINARY, Bytes(L"abc", 8)},
        {L"dword", REG_DWORD, {1, 0, 0, 0}},
    };
    // The values are written raw because WriteString adds the terminating null and could not
    // produce the unterminated, odd-sized or zero-length ones.
    for (const Value& v : values) {
        ASSERT_TRUE(SetRaw(HKEY_CURRENT_USER, m_strKey, v.pszName, v.dwType, v.bytes.data(),
                           static_cast<DWORD>(v.bytes.size())));
    }
    struct Case {
        const wchar_t* pszName;
        // The hint is in bytes and includes the null. "abc" takes 8 bytes, so a hint of 8 succeeds
        // and 6 gives the default. A hint of 0 sets no limit, and the text of 300 characters is
        // read whole.
        DWORD cbHint;
        std::wstring strExpected;  // "<default>" = the default
    } const cases[] = {
        {L"abc", 0, L"abc"},
        {L"abc", 8, L"abc"},
        {L"abc", 6, L"<default>"},  // the value does not fit the hint
        {L"abc", 2000000, L"abc"},  // a huge hint is not allocated as it stands
        {L"n259", 520, str259},
        {L"x300", 520, L"<default>"},
        {L"x300", 0, str300},
        {L"unterminated", 8, L"abcd"},
        {L"unterminated", 0, L"abcd"},
        {L"oddsize", 0, L"abc"},
        {L"innernull", 0, L"ab"},
        {L"empty", 0, L""},
        {L"empty", 16, L""},
        {L"zerolength", 0, L""},
        {L"expand", 0, L"%TEMP%"},  // not expanded
        {L"multi", 0, L"<default>"},
        {L"binary", 0, L"<default>"},
        {L"dword", 0, L"<default>"},
        {L"dword", 16, L"<default>"},
        {L"absent", 0, L"<default>"},
        {L"absent", 16, L"<default>"},
    };
    RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey));
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszName) + " hint " + std::to_string(c.cbHint));
        EXPECT_EQ(key.ReadString(c.pszName, L"<default>", c.cbHint), c.strExpected);
        // The text set beforehand shows that a failed TryReadString empties its output instead of
        // leaving the old content for the caller to use by mistake.
        std::wstring strRead = L"junk";
        EXPECT_EQ(key.TryReadString(c.pszName, strRead, c.cbHint), c.strExpected != L"<default>");
        if (c.strExpected == L"<default>") {
            EXPECT_EQ(strRead, L"");
        }
    }
}

TEST_F(RegKeyTest, WritesStringsWithTheirNullAndBinariesWhole) {
    RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey, true));
    const std::wstring strText = L"a\\b \"quoted\" %s \u00DC\u6F22";
    ASSERT_TRUE(key.WriteString(L"text", strText));
    // The stored size counts the terminating null, so it is one character more than the text.
    EXPECT_EQ(key.ValueSize(L"text"), (strText.size() + 1) * sizeof(wchar_t));
    std::wstring strRaw;
    EXPECT_TRUE(RawString(HKEY_CURRENT_USER, m_strKey, L"text", strRaw));
    EXPECT_EQ(strRaw, strText);
    EXPECT_EQ(key.ReadString(L"text"), strText);

    std::vector<BYTE> status(248);
    // The cast keeps the low eight bits, so i=37 gives 259 and is stored as 3. The first byte is
    // 0, so code that treated the data as a string would stop at once.
    for (size_t i = 0; i < status.size(); ++i) status[i] = static_cast<BYTE>(i * 7);
    ASSERT_TRUE(key.WriteBinary(L"Status", status.data(), static_cast<DWORD>(status.size())));
    EXPECT_EQ(key.ValueSize(L"Status"), 248u);
    EXPECT_EQ(key.ReadBinary(L"Status"), status);
    EXPECT_TRUE(key.ReadBinary(L"text").empty());  // not binary
    EXPECT_TRUE(key.ReadBinary(L"absent").empty());
    EXPECT_EQ(key.ValueSize(L"absent"), 0u);

    EXPECT_TRUE(key.HasValue(L"text"));
    EXPECT_TRUE(key.DeleteValue(L"text"));
    EXPECT_FALSE(key.HasValue(L"text"));
    // A second deletion reports false, because a value that is already gone counts as a failure.
    EXPECT_FALSE(key.DeleteValue(L"text"));
}

TEST_F(RegKeyTest, EnumeratesSubkeysAndValuesUntilEmpty) {
    ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, m_strKey + L"\\Alpha"));
    // 255 characters is the longest key name the registry allows, so the buffer behind EnumSubkey
    // needs 256 with the null.
    ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, m_strKey + L"\\" + std::wstring(255, L'k')));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, m_strKey, L"one", 1));
    ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, m_strKey, L"two", 2));
    RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey));
    std::vector<std::wstring> vecKeys, vecValues;
    // An empty name marks the end of the list. The index is asked for twice, which works because
    // nothing changes the key between the calls.
    for (DWORD i = 0; !key.EnumSubkey(i).empty(); ++i) vecKeys.push_back(key.EnumSubkey(i));
    for (DWORD i = 0; !key.EnumValue(i).empty(); ++i) vecValues.push_back(key.EnumValue(i));
    std::sort(vecKeys.begin(), vecKeys.end());
    std::sort(vecValues.begin(), vecValues.end());
    EXPECT_EQ(vecKeys, (std::vector<std::wstring>{L"Alpha", std::wstring(255, L'k')}));
    EXPECT_EQ(vecValues, (std::vector<std::wstring>{L"one", L"two"}));
}

TEST_F(RegKeyTest, DeleteSubtreeGoesDepthFirstAndStopsAtAKeyThatCannotGo) {
    for (const wchar_t* pszPath : {L"\\Tree\\a\\b\\c", L"\\Tree\\a\\d", L"\\Tree\\e", L"\\Keep"}) {
        ASSERT_TRUE(SetRawDword(HKEY_CURRENT_USER, m_strKey + pszPath, L"v", 1));
    }
    RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_strKey, false, KEY_ALL_ACCESS));
    // An empty name would stand for the open key itself, so it must be refused before anything
    // below it is deleted.
    EXPECT_FALSE(key.DeleteSubtree(L""));  // never this key itself
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_strKey + L"\\Tree\\a\\b\\c"));
    EXPECT_TRUE(key.DeleteSubtree(L"Tree"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, m_strKey + L"\\Tree"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_strKey + L"\\Keep"));
    EXPECT_FALSE(key.DeleteSubtree(L"Tree"));

    // A child that can be neither opened nor deleted ends the deletion instead of being tried
    // again for ever.
    ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, m_strKey + L"\\Stuck\\Zeta"));
    // The dangling link sits beside an ordinary child in "Stuck". A loop that kept asking for the
    // first remaining child would get the same link again and again.
    ASSERT_TRUE(MakeDanglingLink(HKEY_CURRENT_USER, m_strKey + L"\\Stuck", L"Alpha"));
    EXPECT_FALSE(key.DeleteSubtree(L"Stuck"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_strKey + L"\\Stuck"));
    // With the link gone the same call succeeds, which shows that the link alone caused the
    // failure. It also leaves nothing stuck for TearDown to clear.
    EXPECT_TRUE(RemoveLink(HKEY_CURRENT_USER, m_strKey + L"\\Stuck", L"Alpha"));
    EXPECT_TRUE(key.DeleteSubtree(L"Stuck"));
}

}  // namespace
