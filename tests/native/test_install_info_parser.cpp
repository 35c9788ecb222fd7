// Unit tests of the install-information parser: file layout, fields, REGPATH and REGENTER
// entries, conditions, the replacement rule and the lookups.
#include "shared/install_info_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using pm::CInstallInfoParser;
using pm::InstallInfoPlatform;

// The two directories differ, so a mix-up of DRIVERDIR and SYSTEMDIR shows in the values. kKey
// leaves out the HKEY_LOCAL_MACHINE root because the parser stores and looks up key paths without
// it.
constexpr std::wstring_view kDriverDir = L"C:\\Drivers\\3";
constexpr std::wstring_view kSystemDir = L"C:\\Windows\\system32";
constexpr std::wstring_view kKey = L"Software\\VOREK\\HLX3\\Driver\\Model 100";

// The [Install] header and one REGPATH entry "HLX" for kKey, followed by the given lines.
std::string InstallFile(std::string_view strBody)
{
    // Parse fails when no path is kept, so this entry lets a test vary the REGENTER lines alone.
    // The text ends with a line feed, which makes strBody start on a line of its own.
    std::string strFile = "[Install]\n"
                          "REGPATH=HLX,\"HKEY_LOCAL_MACHINE\\Software\\VOREK\\HLX3\\Driver\\Model 100\"\n";
    strFile += strBody;
    return strFile;
}

InstallInfoPlatform Nt(unsigned nMajor, unsigned nMinor, bool bBuild64 = false)
{
    InstallInfoPlatform platform;
    platform.bNT = true;
    platform.nMajor = nMajor;
    platform.nMinor = nMinor;
    platform.bBuild64 = bBuild64;
    return platform;
}

// The major version is 4, the same as NT 4.0. A WINNT40 check that looked at the number without
// bNT would wrongly hold here.
InstallInfoPlatform Win9x()
{
    InstallInfoPlatform platform;
    platform.bWin9x = true;
    platform.bNT = false;
    platform.nMajor = 4;
    platform.nMinor = 10;
    return platform;
}

// Returns what Parse returns. Tests that do not care about conditions run as a 32-bit build on NT
// 10.0.
bool ParseFile(CInstallInfoParser& parser, std::string_view strFile, const InstallInfoPlatform& platform = Nt(10, 0))
{
    return parser.Parse(strFile, kDriverDir, kSystemDir, platform);
}

// ---------------------------------------------------------------------------------------------
// File layout: lines, comments, sections

TEST(InstallInfoFile, ReadsOnlyTheInstallSectionOfARealisticFile)
{
    // Three values survive: InstallPath, Url and Timer. The other lines each break one rule: they
    // stand before the section or after its end, have no equals sign, no key or no value, or use a
    // longer key such as REGENTERX. The section ends at the next header, and a second [Install]
    // does not reopen it. The Url value holds equals signs of its own, so only the first one on a
    // line may split key from value.
    const std::string strFile =
        "; written by the driver installer\r\n"
        "[Version]\r\n"
        "REGPATH=OLD,\"HKEY_LOCAL_MACHINE\\Software\\Old\"\r\n"
        "REGENTER=HLX,\"Before\",1\r\n"
        "\r\n"
        "  [install]   ; header in another case, with a comment\r\n"
        "\tregpath = HLX , \"HKEY_LOCAL_MACHINE\\Software\\VOREK\\HLX3\\Driver\\Model 100\"\r\n"
        "   \r\n"
        "no equals sign here\r\n"
        "REGENTER=\r\n"
        "=HLX,\"Orphan\",1\r\n"
        "REGENTERX=HLX,\"Other\",1\r\n"
        "RegEnter = HLX , \"InstallPath\" , DRIVERDIR   \r\n"
        "REGENTER=HLX,\"Url\",\"http://example.com/?a=1&b=2\"\r\n"
        "REGENTER=HLX,\"Timer\",0x10\r\n"
        "[Strings]\r\n"
        "REGENTER=HLX,\"After\",2\r\n"
        "[Install]\r\n"
        "REGENTER=HLX,\"SecondInstall\",3";  // no line feed at the end
    CInstallInfoParser parser;
    ASSERT_TRUE(ParseFile(parser, strFile));

    // The OLD path of [Version] must not be counted.
    ASSERT_EQ(parser.Paths().size(), 1u);
    EXPECT_EQ(parser.Paths()[0].strPathName, L"HLX");
    EXPECT_EQ(parser.Paths()[0].strKeyPath, kKey);

    ASSERT_EQ(parser.Values().size(), 3u);
    EXPECT_EQ(parser.Values()[0].strValueName, L"InstallPath");
    // Type 1 marks a string and type 4, used in the number cases below, a 32-bit number.
    EXPECT_EQ(parser.Values()[0].nType, 1);
    EXPECT_EQ(parser.Values()[0].strValue, kDriverDir);
    EXPECT_EQ(parser.FindString(kKey, L"Url"), L"http://example.com/?a=1&b=2");
    EXPECT_EQ(parser.FindNumber(kKey, L"Timer"), 16);
    // FindNumber answers -1 when it finds nothing. These names were given numbers in the file, so
    // -1 shows that the entry was not kept, not that it has the wrong type.
    for (const wchar_t* pszName : {L"Before", L"Orphan", L"Other", L"After", L"SecondInstall"})
        EXPECT_EQ(parser.FindNumber(kKey, pszName), -1) << pszName;
    EXPECT_EQ(parser.FindString(L"Software\\Old", L"Before"), L"");
}

// Parse succeeds only if at least one path and one value are kept and the driver directory is not
// empty. A failure leaves nothing behind, so a caller that reuses the parser cannot read results
// of the previous file.
TEST(InstallInfoFile, FailsAndClearsBothListsWhenAListStaysEmpty)
{
    struct SCase {
        const char* pszName;
        std::string strFile;
        std::wstring_view strDriverDir;
    };
    // In "no REGENTER kept" both lines are well formed but dropped: the first by its condition on
    // NT 10.0, the second because an empty string is no value. A list that ends up empty this way
    // counts the same as one without lines.
    const SCase cases[] = {
        {"empty file", "", kDriverDir},
        {"no Install section", "[Other]\nREGPATH=HLX,\"HKEY_LOCAL_MACHINE\\Software\\A\"\nREGENTER=HLX,\"V\",1\n",
         kDriverDir},
        {"header only", "[Install]\n", kDriverDir},
        {"no REGPATH kept", "[Install]\nREGPATH=HLX,\"HKEY_CURRENT_USER\\Software\\A\"\nREGENTER=HLX,\"V\",1\n",
         kDriverDir},
        {"no REGENTER", InstallFile(""), kDriverDir},
        {"no REGENTER kept", InstallFile("REGENTER=HLX,\"V\",1,WIN9X\nREGENTER=HLX,\"W\",\"\"\n"), kDriverDir},
        {"empty driver directory", InstallFile("REGENTER=HLX,\"V\",1\n"), L""},
    };
    const std::string strGood = InstallFile("REGENTER=HLX,\"V\",1\n");
    for (const SCase& testCase : cases) {
        CInstallInfoParser parser;
        ASSERT_TRUE(ParseFile(parser, strGood));  // the failing parse must drop these results
        EXPECT_FALSE(parser.Parse(testCase.strFile, testCase.strDriverDir, kSystemDir, Nt(10, 0)))
            << testCase.pszName;
        EXPECT_TRUE(parser.Paths().empty()) << testCase.pszName;
        EXPECT_TRUE(parser.Values().empty()) << testCase.pszName;
        EXPECT_EQ(parser.FindNumber(kKey, L"V"), -1) << testCase.pszName;
    }
}

// Comments are cut before the fields are split, so quotes give a semicolon no protection. The
// third entry loses its value field this way and is dropped.
TEST(InstallInfoFile, SemicolonCutsTheLineEvenInsideQuotes)
{
    CInstallInfoParser parser;
    ASSERT_TRUE(ParseFile(parser, InstallFile("REGENTER=HLX,\"Quoted\",\"abc;def\"\n"
                                              "REGENTER=HLX,\"Plain\",123;456\n"
                                              "REGENTER=HLX,\"Gone\";,\"text\"\n")));
    // "abc is no longer quoted, so it is read as a number.
    EXPECT_EQ(parser.FindString(kKey, L"Quoted"), L"");
    // With the closing quote cut off, the field starts with a quote and holds no digits to read,
    // which gives 0. That is a stored number, unlike the -1 of a missing value.
    EXPECT_EQ(parser.FindNumber(kKey, L"Quoted"), 0);
    EXPECT_EQ(parser.FindNumber(kKey, L"Plain"), 123);
    EXPECT_EQ(parser.FindString(kKey, L"Gone"), L"");
    EXPECT_EQ(parser.Values().size(), 2u);
}

// Bytes are widened one by one without decoding: E9 becomes U+00E9 and FF becomes U+00FF. A null
// byte is an ordinary character and ends neither the line nor the value.
TEST(InstallInfoFile, TakesEachByteAsOneCharacter)
{
    std::string strFile = InstallFile("REGENTER=HLX,\"Name\",\"caf\xE9 \xFF\"\n"
                                      "REGENTER=HLX,\"Nul\",\"a");
    // The null is appended on its own because a literal passed as a string_view would end at it.
    strFile += '\0';
    strFile += "b\"\n";
    CInstallInfoParser parser;
    ASSERT_TRUE(ParseFile(parser, strFile));
    EXPECT_EQ(parser.FindString(kKey, L"Name"), L"caf\u00E9 \u00FF");
    // The explicit length 3 keeps the null and the "b" in the expected text.
    EXPECT_EQ(parser.FindString(kKey, L"Nul"), std::wstring(L"a\0b", 3));
}

// ---------------------------------------------------------------------------------------------
// REGPATH entries

TEST(InstallInfoPaths, KeepsOnlyUsableEntriesUnderTheLocalMachineRoot)
{
    struct SCase {
        const char* pszValue;
        const wchar_t* pszPathName;  // null: dropped
        const wchar_t* pszKeyPath;
    };
    // The root is matched in exact case and may stand anywhere in the quoted text; the key path is
    // what follows its first occurrence and the backslash. So "ROOT
    // HKEY_LOCAL_MACHINE\HKEY_LOCAL_MACHINE\S" gives "HKEY_LOCAL_MACHINE\S". A path name keeps its
    // quotes as part of the name, while the key path must be quoted and loses them. Fields after
    // the second are ignored.
    const SCase cases[] = {
        {"A,\"HKEY_LOCAL_MACHINE\\Software\\A\"", L"A", L"Software\\A"},
        {"A,\"HKEY_LOCAL_MACHINE\\Software\\A\",extra", L"A", L"Software\\A"},
        {"\"A\",\"HKEY_LOCAL_MACHINE\\S, with comma\"", L"\"A\"", L"S, with comma"},
        {"A,\"ROOT HKEY_LOCAL_MACHINE\\HKEY_LOCAL_MACHINE\\S\"", L"A", L"HKEY_LOCAL_MACHINE\\S"},
        {"A,\"HKEY_CURRENT_USER\\Software\\A\"", nullptr, nullptr},
        {"A,\"hkey_local_machine\\Software\\A\"", nullptr, nullptr},
        {"A,HKEY_LOCAL_MACHINE\\Software\\A", nullptr, nullptr},
        {"A,\"HKEY_LOCAL_MACHINE\\\"", nullptr, nullptr},
        {"A,\"HKEY_LOCAL_MACHINE\"", nullptr, nullptr},
        {",\"HKEY_LOCAL_MACHINE\\Software\\A\"", nullptr, nullptr},
        {"A", nullptr, nullptr},
    };
    for (const SCase& testCase : cases) {
        // The body ends without a line feed, so the case text appended next completes this REGPATH
        // line.
        std::string strFile = InstallFile("REGPATH=");
        strFile += testCase.pszValue;
        // This value belongs to the HLX path of InstallFile, so Parse succeeds even when the path
        // under test is dropped.
        strFile += "\nREGENTER=HLX,\"V\",1\n";
        CInstallInfoParser parser;
        ASSERT_TRUE(ParseFile(parser, strFile)) << testCase.pszValue;
        if (testCase.pszPathName == nullptr) {
            // Only the HLX path is left.
            EXPECT_EQ(parser.Paths().size(), 1u) << testCase.pszValue;
            continue;
        }
        // Paths keep the file's order, so the one under test comes after HLX at index 1.
        ASSERT_EQ(parser.Paths().size(), 2u) << testCase.pszValue;
        EXPECT_EQ(parser.Paths()[1].strPathName, testCase.pszPathName) << testCase.pszValue;
        EXPECT_EQ(parser.Paths()[1].strKeyPath, testCase.pszKeyPath) << testCase.pszValue;
    }
}

// ---------------------------------------------------------------------------------------------
// REGENTER values

struct SValueCase {
    const char* pszField;
    int nType;               // 0: the entry is dropped
    std::wstring strValue;   // for strings
    int32_t nValue;          // for numbers
};

// Runs each field text as the value of "Val", then checks the stored entry and both lookups.
// "Anchor" comes first so that the value list is not empty and Parse succeeds even when "Val" is
// dropped; "Val" is therefore found at index 1.
void CheckValueCases(const SValueCase* pCases, size_t nCount)
{
    for (size_t nIndex = 0; nIndex < nCount; ++nIndex) {
        const SValueCase& testCase = pCases[nIndex];
        std::string strFile = InstallFile("REGENTER=HLX,\"Anchor\",1\nREGENTER=HLX,\"Val\",");
        strFile += testCase.pszField;
        strFile += "\n";
        CInstallInfoParser parser;
        // A failed assertion returns from this helper only: the remaining cases are skipped, but
        // the calling test goes on.
        ASSERT_TRUE(ParseFile(parser, strFile)) << testCase.pszField;
        if (testCase.nType == 0) {
            EXPECT_EQ(parser.Values().size(), 1u) << testCase.pszField;
            continue;
        }
        ASSERT_EQ(parser.Values().size(), 2u) << testCase.pszField;
        const pm::InstallInfoValue& value = parser.Values()[1];
        EXPECT_EQ(value.strPathName, L"HLX");
        EXPECT_EQ(value.strValueName, L"Val");
        EXPECT_EQ(value.nType, testCase.nType) << testCase.pszField;
        if (testCase.nType == 1) {
            EXPECT_EQ(value.strValue, testCase.strValue) << testCase.pszField;
            EXPECT_EQ(parser.FindString(kKey, L"Val"), testCase.strValue) << testCase.pszField;
            // A lookup of the other type finds nothing and does not convert: a string gives -1
            // here, and a number gives an empty string below.
            EXPECT_EQ(parser.FindNumber(kKey, L"Val"), -1) << testCase.pszField;
        } else {
            EXPECT_EQ(value.nValue, testCase.nValue) << testCase.pszField;
            EXPECT_EQ(parser.FindNumber(kKey, L"Val"), testCase.nValue) << testCase.pszField;
            EXPECT_EQ(parser.FindString(kKey, L"Val"), L"") << testCase.pszField;
        }
    }
}

TEST(InstallInfoValues, StringFieldsAndDirectoryForms)
{
    const std::wstring strDriver(kDriverDir);
    const std::wstring strSystem(kSystemDir);
    // A directory word alone matches in any case. Followed by a plus it must be in capitals with
    // the plus directly behind it, otherwise the entry is dropped and not read as the number 0.
    // The appended text loses blanks outside and inside its quotes: DRIVERDIR+  " \a b.dll " gives
    // the directory and "\a b.dll". In a quoted string a doubled quote stands for one, and a comma
    // does not end the field.
    const SValueCase cases[] = {
        {"\"QICON2.EXE\"", 1, L"QICON2.EXE", 0},
        {"\"hello, world\" ", 1, L"hello, world", 0},
        {"\"say \"\"hi\"\"\"", 1, L"say \"hi\"", 0},
        {"\"\"", 0, L"", 0},
        {"DRIVERDIR", 1, strDriver, 0},
        {"driverdir", 1, strDriver, 0},
        {"SystemDir", 1, strSystem, 0},
        {"DRIVERDIR+\"\\QICON2.EXE\"", 1, strDriver + L"\\QICON2.EXE", 0},
        {"DRIVERDIR+  \" \\a b.dll \" ", 1, strDriver + L"\\a b.dll", 0},
        {"SYSTEMDIR+\"\\spool\"", 1, strSystem + L"\\spool", 0},
        {"driverdir+\"\\QICON2.EXE\"", 0, L"", 0},
        {"DRIVERDIR +\"\\QICON2.EXE\"", 0, L"", 0},
        {"DRIVERDIR\"", 0, L"", 0},
        // The text after the plus is not quoted, so nothing is appended.
        {"DRIVERDIR+\\QICON2.EXE", 1, strDriver, 0},
        // A word in another case is plain text, not a directory.
        {"\"C:\\DriverDir\\x\"", 1, L"C:\\DriverDir\\x", 0},
    };
    CheckValueCases(cases, std::size(cases));
}

TEST(InstallInfoValues, NumberFieldsReadLikeStrtolOnA32BitLong)
{
    // A leading 0x selects base 16 and is skipped, and the rest is read as strtol would: "0x-10"
    // gives -16, and "0x0x10" gives 16 because strtol accepts a prefix of its own. "-0x10" does
    // not start with 0x, so it is read in base 10 and stops at the x with 0. A leading zero does
    // not mean octal. Values out of range stop at the 32-bit limits, so 0xFFFFFFFF becomes
    // INT32_MAX and not -1.
    const SValueCase cases[] = {
        {"0x10", 4, L"", 16},
        {"0X1f", 4, L"", 31},
        {"010", 4, L"", 10},
        {"-5", 4, L"", -5},
        {"+7", 4, L"", 7},
        {"12abc", 4, L"", 12},
        {"1 2", 4, L"", 1},
        {"abc", 4, L"", 0},
        {"-", 4, L"", 0},
        {"0x", 4, L"", 0},
        {"0xg", 4, L"", 0},
        {"0x-10", 4, L"", -16},
        {"0x 1A", 4, L"", 26},
        {"0x0x10", 4, L"", 16},
        {"-0x10", 4, L"", 0},
        {"2147483647", 4, L"", INT32_MAX},
        {"2147483648", 4, L"", INT32_MAX},
        {"-2147483648", 4, L"", INT32_MIN},
        {"-2147483649", 4, L"", INT32_MIN},
        {"99999999999999999999999", 4, L"", INT32_MAX},
        {"-99999999999999999999999", 4, L"", INT32_MIN},
        {"0x7fffffff", 4, L"", INT32_MAX},
        {"0x80000000", 4, L"", INT32_MAX},
        {"0xFFFFFFFF", 4, L"", INT32_MAX},
        {"0x-80000000", 4, L"", INT32_MIN},
        {"\"12", 4, L"", 0},
    };
    CheckValueCases(cases, std::size(cases));
}

// An entry needs a path name, a quoted value name that is not empty, and a value. Blanks alone are
// no value, even when a condition that holds follows them.
TEST(InstallInfoValues, EntriesMissingAFieldAreDropped)
{
    const char* const apszEntries[] = {
        "REGENTER=,\"V\",1",
        "REGENTER=HLX,V,1",
        "REGENTER=HLX,\"\",1",
        "REGENTER=HLX,\"V\"",
        "REGENTER=HLX,\"V\",",
        "REGENTER=HLX,\"V\",  ,ALL",
    };
    for (const char* pszEntry : apszEntries) {
        std::string strFile = InstallFile("REGENTER=HLX,\"Anchor\",1\n");
        // The entry is the last line and has no line feed.
        strFile += pszEntry;
        CInstallInfoParser parser;
        ASSERT_TRUE(ParseFile(parser, strFile)) << pszEntry;
        // Only "Anchor" remains.
        EXPECT_EQ(parser.Values().size(), 1u) << pszEntry;
    }
}

// ---------------------------------------------------------------------------------------------
// Conditions

TEST(InstallInfoConditions, EntryIsKeptWhenNoConditionOrAnyConditionHolds)
{
    struct SCase {
        const char* pszConditions;  // appended after the value field
        InstallInfoPlatform platform;
        bool bKept;
    };
    // WINNT40 needs NT with major version 4, WIN2000 holds from NT 5.0 on and WIN2KLATER only
    // above 5.0, so 5.1 passes both. BUILD32 and BUILD64 follow bBuild64 and not the version. An
    // unknown word such as XP does not hold, but it does not end the list either. In ",,WIN9X" the
    // first condition is already empty, so the entry counts as having none and is kept; in
    // ",WIN9X,,WINNT" one condition was read and failed before the list ended.
    const SCase cases[] = {
        {"", Nt(5, 1), true},
        {",", Nt(5, 1), true},
        {",WIN9X,WINNT40", Nt(5, 1), false},
        {",WIN9X,WINNT40", Nt(4, 0), true},
        {",WIN9X,WINNT40", Win9x(), true},
        {",WINNT40", Nt(4, 0), true},
        {",WINNT40", Nt(5, 0), false},
        {",WINNT40", Win9x(), false},
        {",WINNT", Nt(4, 0), true},
        {",WINNT", Win9x(), false},
        {",WIN2000", Nt(4, 0), false},
        {",WIN2000", Nt(5, 0), true},
        {",WIN2000", Nt(10, 0), true},
        {",WIN2000", Win9x(), false},
        {",WIN2KLATER", Nt(5, 0), false},
        {",WIN2KLATER", Nt(5, 1), true},
        {",WIN2KLATER", Nt(6, 0), true},
        {",win2klater", Nt(5, 2), true},
        {",ALL", Win9x(), true},
        {",all", Nt(10, 0), true},
        {",BUILD32", Nt(10, 0), true},
        {",BUILD32", Nt(10, 0, true), false},
        {",BUILD64", Nt(10, 0), false},
        {",build64", Nt(10, 0, true), true},
        {",XP", Nt(10, 0), false},
        {",WIN9X,XP, WINNT ", Nt(10, 0), true},
        // An empty field ends the list: WINNT is never read.
        {",WIN9X,,WINNT", Nt(10, 0), false},
        {",WIN9X,  ,WINNT", Nt(10, 0), false},
        {",,WIN9X", Nt(10, 0), true},
    };
    for (const SCase& testCase : cases) {
        std::string strFile = InstallFile("REGENTER=HLX,\"Anchor\",1\nREGENTER=HLX,\"Val\",7");
        strFile += testCase.pszConditions;
        CInstallInfoParser parser;
        // "Anchor" has no condition, so Parse succeeds on each platform, and a dropped "Val" shows
        // only in the lookup.
        ASSERT_TRUE(ParseFile(parser, strFile, testCase.platform)) << testCase.pszConditions;
        EXPECT_EQ(parser.FindNumber(kKey, L"Val"), testCase.bKept ? 7 : -1)
            << testCase.pszConditions << " on " << testCase.platform.nMajor << "." << testCase.platform.nMinor
            << (testCase.platform.bWin9x ? " 9x" : "") << (testCase.platform.bBuild64 ? " 64-bit" : "");
    }
}

// ---------------------------------------------------------------------------------------------
// Repeated entries

TEST(InstallInfoRepeats, OnlyTheEntryJustAddedIsReplaced)
{
    struct SCase {
        const char* pszName;
        const char* pszBody;
        int32_t nExpected;
        size_t nValueCount;
    };
    // A new entry is compared with the last one kept, so a dropped entry in between does not
    // prevent the replacement. With "U" between them both "T" entries stay, and the lookup returns
    // the first, 1, out of three values. Names are compared in exact case here although lookups
    // ignore case: "T" and "t" remain two entries, and looking up "T" finds the earlier one. A
    // replacement takes over the type as well as the value.
    const SCase cases[] = {
        {"consecutive", "REGENTER=HLX,\"T\",1\nREGENTER=HLX,\"T\",2\n", 2, 1},
        {"another entry between", "REGENTER=HLX,\"T\",1\nREGENTER=HLX,\"U\",5\nREGENTER=HLX,\"T\",2\n", 1, 3},
        {"dropped entry between", "REGENTER=HLX,\"T\",1\nREGENTER=HLX,\"U\",5,WIN9X\nREGENTER=HLX,\"T\",2\n", 2, 1},
        {"dropped repeat", "REGENTER=HLX,\"T\",1\nREGENTER=HLX,\"T\",2,WIN9X\n", 1, 1},
        {"string replaced by number", "REGENTER=HLX,\"T\",\"text\"\nREGENTER=HLX,\"T\",3\n", 3, 1},
        {"value name in another case", "REGENTER=HLX,\"T\",1\nREGENTER=HLX,\"t\",2\n", 1, 2},
        {"path name in another case", "REGENTER=HLX,\"T\",1\nREGENTER=hlx,\"T\",2\n", 1, 2},
    };
    for (const SCase& testCase : cases) {
        CInstallInfoParser parser;
        ASSERT_TRUE(ParseFile(parser, InstallFile(testCase.pszBody))) << testCase.pszName;
        EXPECT_EQ(parser.FindNumber(kKey, L"T"), testCase.nExpected) << testCase.pszName;
        EXPECT_EQ(parser.Values().size(), testCase.nValueCount) << testCase.pszName;
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups

TEST(InstallInfoLookups, MatchKeyPathAndNamesWithoutRegardToAsciiCase)
{
    // The first entry says "hlx" while the path is named "HLX", so the link between the two lists
    // ignores case as well.
    const std::string strFile = InstallFile("REGENTER=hlx,\"ModelID\",\"VK-100\"\n"
                                            "REGENTER=HLX,\"Timer\",5\n"
                                            "REGENTER=HLX,\"Caf\xE9\",6\n");
    CInstallInfoParser parser;
    ASSERT_TRUE(ParseFile(parser, strFile));
    EXPECT_EQ(parser.FindString(L"SOFTWARE\\vorek\\hlx3\\DRIVER\\model 100", L"MODELID"), L"VK-100");
    EXPECT_EQ(parser.FindNumber(L"software\\VOREK\\HLX3\\Driver\\Model 100", L"timer"), 5);
    EXPECT_EQ(parser.FindNumber(kKey, L"CAF\u00E9"), 6);
    EXPECT_EQ(parser.FindNumber(kKey, L"CAF\u00C9"), -1);  // only ASCII letters fold
    // Key paths must match in full: neither a shorter path nor a longer one that starts the same
    // is accepted. The value name "Model" below fails against "ModelID" for the same reason.
    EXPECT_EQ(parser.FindString(L"Software\\VOREK\\HLX3\\Driver\\Model 10", L"ModelID"), L"");
    EXPECT_EQ(parser.FindString(L"Software\\VOREK\\HLX3\\Driver\\Model 1000", L"ModelID"), L"");
    EXPECT_EQ(parser.FindString(kKey, L"Model"), L"");
}

TEST(InstallInfoLookups, EmptyArgumentsAndTypeMismatchGiveNothing)
{
    CInstallInfoParser parser;
    ASSERT_TRUE(ParseFile(parser, InstallFile("REGENTER=HLX,\"Text\",\"abc\"\nREGENTER=HLX,\"Num\",0x10\n")));
    // An empty key path or value name is not a wildcard; each gives the same answer as a name that
    // does not exist.
    EXPECT_EQ(parser.FindString(L"", L"Text"), L"");
    EXPECT_EQ(parser.FindString(kKey, L""), L"");
    EXPECT_EQ(parser.FindNumber(L"", L"Num"), -1);
    EXPECT_EQ(parser.FindNumber(kKey, L""), -1);
    EXPECT_EQ(parser.FindString(kKey, L"Num"), L"");
    EXPECT_EQ(parser.FindNumber(kKey, L"Text"), -1);

    // Lookups may be called before any Parse. They then find nothing, with the same answers as
    // after a failed one.
    const CInstallInfoParser unparsed;
    EXPECT_EQ(unparsed.FindString(kKey, L"Text"), L"");
    EXPECT_EQ(unparsed.FindNumber(kKey, L"Num"), -1);
}

TEST(InstallInfoLookups, UseTheFirstPathWithTheKeyPathAndItsLiteralPathName)
{
    // A lookup takes two steps: the key path selects a path entry, and that entry's path name
    // selects the values. FIRST and SECOND have the same key path apart from case, so the search
    // stops at FIRST and SECOND's value cannot be reached through it. The USER path is dropped for
    // its root, but its REGENTER entry does not make Parse fail.
    const std::string strFile =
        "[Install]\n"
        "REGPATH=FIRST,\"HKEY_LOCAL_MACHINE\\Software\\A\"\n"
        "REGPATH=SECOND,\"HKEY_LOCAL_MACHINE\\software\\a\"\n"
        "REGPATH=\"Q\",\"HKEY_LOCAL_MACHINE\\Software\\Q\"\n"
        "REGPATH=USER,\"HKEY_CURRENT_USER\\Software\\U\"\n"
        "REGENTER=SECOND,\"OnlySecond\",1\n"
        "REGENTER=first,\"InFirst\",2\n"
        "REGENTER=Q,\"Unquoted\",3\n"
        "REGENTER=\"Q\",\"Quoted\",4\n"
        "REGENTER=USER,\"User\",5\n";
    CInstallInfoParser parser;
    ASSERT_TRUE(ParseFile(parser, strFile));
    EXPECT_EQ(parser.FindNumber(L"Software\\A", L"InFirst"), 2);
    EXPECT_EQ(parser.FindNumber(L"Software\\A", L"OnlySecond"), -1);
    // The path name was stored with its quotes, so the entry written as Q without them belongs to
    // no path, while the quoted one matches.
    EXPECT_EQ(parser.FindNumber(L"Software\\Q", L"Unquoted"), -1);
    EXPECT_EQ(parser.FindNumber(L"Software\\Q", L"Quoted"), 4);
    EXPECT_EQ(parser.FindNumber(L"Software\\U", L"User"), -1);
}

}  // namespace
