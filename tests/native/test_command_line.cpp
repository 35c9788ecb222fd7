// The switch tokenizer, the command-line record and the parameter-file texts: tables of command
// lines as the writers and Run entries make them, and of printer names that must come back
// whole without adding, dropping or changing a switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/command_line.h"

namespace {

using pm::CCommandRecord;
using pm::ESwitch;

// nResult is kept beside the value because the two can disagree: /P10 "abc" gives an empty
// strValue but nResult 10, the length that was written.
struct Token {
    std::wstring strName;
    std::wstring strValue;
    int nResult;
};

// Every switch of the text, as FindSwitch hands them out by index.
std::vector<Token> AllSwitches(std::wstring_view strText) {
    std::vector<Token> vecTokens;
    pm::SwitchToken token;
    for (int nIndex = 0;; ++nIndex) {
        // A flag such as /S gives 0, which is still a found switch, so the loop may stop only at
        // SWITCH_MISSING and not at zero.
        const int nResult = pm::FindSwitch(strText, nIndex, token);
        if (nResult == pm::SWITCH_MISSING) break;
        // bHasValue has to follow the text handed out, not the length: for /P10 "abc" it must be
        // false although the result is 10.
        EXPECT_EQ(token.bHasValue, !token.strValue.empty());
        vecTokens.push_back({token.strName, token.strValue, nResult});
        // Guards against a FindSwitch that never reports SWITCH_MISSING. No row expects more than
        // three switches, so a runaway list fails the count comparison instead of hanging the
        // test.
        if (nIndex > 1000) break;
    }
    return vecTokens;
}

// For failure messages only. A character outside 32 to 126 becomes '?', so a value holding a line
// feed prints as a?b/c, and two different values can look alike.
std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t ch : s) out += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '?';
    return out;
}

// Gives one bracket per switch, such as [P=abc][R=]. The results are left out, so a wrong nResult
// shows only in the comparison of that element.
std::string Describe(const std::vector<Token>& vecTokens) {
    std::string out;
    for (const Token& t : vecTokens) out += "[" + Narrow(t.strName) + "=" + Narrow(t.strValue) + "]";
    return out;
}

TEST(SwitchTokenizer, FindsNamesLengthsAndValuesAsWritten) {
    // The two lengths lie on either side of the longest value the tokenizer takes: 259 characters
    // are returned whole, while 260 end the parse, so that even a later /I is not found.
    const std::wstring str259(259, L'x');
    const std::wstring str260(260, L'x');
    struct Case {
        const char* pszName;
        std::wstring strText;
        std::vector<Token> vecExpected;
    };
    // The last number of each expected token is the value's length, or 0 for a flag. In the first
    // row a"b/c d"e/f 123 has 15 characters, so its inner quotes and slashes are data. 1x2 reads
    // as 12 because only the digits count. The two /J rows differ only in the length: without it
    // the value ends at the second quote and the third opens a stretch that swallows /R; with 3
    // the whole a"b is stepped over and /R is found.
    const std::vector<Case> cases = {
        {"length-prefixed value with quotes and a slash", L"/P15 \"a\"b/c d\"e/f 123\"\n/O5 \"LPT1:\"",
         {{L"P", L"a\"b/c d\"e/f 123", 15}, {L"O", L"LPT1:", 5}}},
        {"length-prefixed value with a line break", L"/P5 \"a\nb/c\"\n/M2 \"VK\"", {{L"P", L"a\nb/c", 5}, {L"M", L"VK", 2}}},
        {"value without a length ends at its quote; a slash inside does not start a switch",
         L"/P \"a/b\" /O \"c\"", {{L"P", L"a/b", 3}, {L"O", L"c", 1}}},
        {"flags on lines of their own", L"/S\n/R\n/I\n", {{L"S", L"", 0}, {L"R", L"", 0}, {L"I", L"", 0}}},
        {"/I directly followed by /R hides /R", L"/I/R", {{L"I", L"", 0}}},
        {"flags separated by a blank", L"/I /R", {{L"I", L"", 0}, {L"R", L"", 0}}},
        {"names of any case", L"/p3 \"abc\" /eF \"hkcu\"", {{L"p", L"abc", 3}, {L"eF", L"hkcu", 4}}},
        {"a length with blanks and other characters between", L"/P 1x2 \"abcdefghijkl\"", {{L"P", L"abcdefghijkl", 12}}},
        {"a 259-character value", L"/P259 \"" + str259 + L"\"/R", {{L"P", str259, 259}, {L"R", L"", 0}}},
        {"a 260-character value with a length ends parsing there", L"/R /P260 \"" + str260 + L"\" /I", {{L"R", L"", 0}}},
        {"a 260-character value without a length ends parsing there", L"/P \"" + str260 + L"\" /I", {}},
        {"a length running past the end returns the name alone", L"/P10 \"abc\"", {{L"P", L"", 10}}},
        {"a value without its closing quote runs to the end", L"/P \"abc", {{L"P", L"abc", 3}}},
        {"a line feed ends a value without a length", L"/P \"ab\ncd\" /R", {{L"P", L"ab", 2}, {L"R", L"", 0}}},
        {"an unmatched quote in a value without a length hides what follows", L"/J \"a\"b\" /R", {{L"J", L"a", 1}}},
        {"a skipped length-prefixed value is not a quote toggle", L"/J3 \"a\"b\" /R", {{L"J", L"a\"b", 3}, {L"R", L"", 0}}},
        {"text before the first switch is ignored", L"junk \"/x\" /P1 \"y\"", {{L"P", L"y", 1}}},
        {"an empty text", L"", {}},
        {"a lone slash", L"/", {{L"", L"", 0}}},
        {"a name ended by the end of the text", L"/TD", {{L"TD", L"", 0}}},
        {"a Run entry's command line", L"\"C:\\drv\\QICON2.EXE\" /FU \"C:\\t\\Q_S1A.tmp\" /EF \"HKCU\"",
         {{L"FU", L"C:\\t\\Q_S1A.tmp", 14}, {L"EF", L"HKCU", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<Token> vecTokens = AllSwitches(c.strText);
        // Must be an ASSERT: the loop below indexes vecExpected by the position in vecTokens and
        // would read past its end if more switches came back than expected. It leaves the whole
        // test, so later rows do not run after a wrong count.
        ASSERT_EQ(vecTokens.size(), c.vecExpected.size()) << Describe(vecTokens);
        for (size_t i = 0; i < vecTokens.size(); ++i) {
            EXPECT_EQ(vecTokens[i].strName, c.vecExpected[i].strName) << i;
            EXPECT_EQ(vecTokens[i].strValue, c.vecExpected[i].strValue) << i;
            EXPECT_EQ(vecTokens[i].nResult, c.vecExpected[i].nResult) << i;
        }
    }
}

TEST(CommandRecord, AppliesTheVocabulary) {
    struct Case {
        const char* pszName;
        std::wstring strText;
        int nIconFrom;
        int fRemove;
        int fIconInstall;
    };
    // Each row starts from a new record, so the zeros and ICONFROM_NONE also check the defaults.
    // Values of /EF compare without regard to case, and a value that is not known changes nothing,
    // rather than resetting an earlier good one.
    const Case cases[] = {
        {"/EF with HKCU", L"/EF \"HKCU\"", pm::ICONFROM_HKCU, 0, 0},
        {"/EF with hklm in lower case", L"/EF \"hklm\"", pm::ICONFROM_HKLM, 0, 0},
        {"/EF with a length", L"/EF4 \"HKLM\"", pm::ICONFROM_HKLM, 0, 0},
        {"/EF with another value", L"/EF \"HKCR\"", pm::ICONFROM_NONE, 0, 0},
        {"/EF without a value", L"/EF", pm::ICONFROM_NONE, 0, 0},
        {"a later /EF with a bad value leaves the earlier one", L"/EF \"HKCU\" /EF \"x\"", pm::ICONFROM_HKCU, 0, 0},
        {"flags ignore their values", L"/R \"0\" /i \"no\"", pm::ICONFROM_NONE, 1, 1},
        {"/I/R takes /I alone", L"/I/R", pm::ICONFROM_NONE, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CCommandRecord record;
        record.Parse(c.strText);
        EXPECT_EQ(record.m_IconFrom, c.nIconFrom);
        EXPECT_EQ(record.m_fRemove, c.fRemove);
        EXPECT_EQ(record.m_fIconInstall, c.fIconInstall);
    }

    CCommandRecord record;
    // Mixes values with and without a length. /FU comes after the unknown /ZZ, so finding
    // m_szParamFile set shows that an unknown switch does not stop the parse. The 80-character
    // name must be passed over as well, without touching the printer name.
    record.Parse(L"/P3 \"Prn\"\n/D \"Drv\"\n/O \"USB001\"\n/M \"VK-S700\"\n/HWND \"655394\"\n/J \"job\"\n/SPL\n"
                 L"/ZZ \"unknown\"\n/FU \"Q_S12.tmp\"\n/" + std::wstring(80, L'P') + L" \"long name\"");
    EXPECT_EQ(record.m_szPrinterName, L"Prn");
    EXPECT_EQ(record.m_szDriverName, L"Drv");
    EXPECT_EQ(record.m_szPortName, L"USB001");
    EXPECT_EQ(record.m_szModelID, L"VK-S700");
    EXPECT_EQ(record.m_szParamFile, L"Q_S12.tmp");
    EXPECT_TRUE(record.m_bHwndSet);
    // The window handle is read as decimal: 655394 is 0xA0022.
    EXPECT_EQ(record.m_dwHwnd, 655394u);
    EXPECT_EQ(record.Text(ESwitch::J), L"job");
    EXPECT_TRUE(record.Flag(ESwitch::SPL));
    EXPECT_FALSE(record.Flag(ESwitch::S));
    // Apply reports a name outside the vocabulary by returning false, whereas Parse above simply
    // went on past the same names.
    EXPECT_FALSE(record.Apply(L"ZZ", L"x"));
    EXPECT_FALSE(record.Apply(std::wstring(80, L'P'), L"x"));
}

TEST(ParamFileText, RecordTextKeepsTheOrderAndGivesEveryValueItsLength) {
    CCommandRecord record;
    std::wstring strText;
    record.m_szPrinterName = L"P";
    record.m_szPortName = L"O";
    record.m_szModelID = L"M";
    ASSERT_TRUE(pm::FormatRecordText(record, strText));
    // A member left empty writes no line: the driver name is not set, so there is no /D between /P
    // and /O.
    EXPECT_EQ(strText, L"/P1 \"P\"\n/O1 \"O\"\n/M1 \"M\"\n");
    // The record is reused from here on and gains switches step by step, while strText must be
    // replaced by each call, not appended to.
    record.m_fRemove = 1;
    ASSERT_TRUE(pm::FormatRecordText(record, strText));
    EXPECT_EQ(strText, L"/P1 \"P\"\n/O1 \"O\"\n/M1 \"M\"\n/R\n");

    // Set in an order unlike that of the expected text: TD goes in first and comes out last. The
    // order belongs to the writer. The handle is written as decimal digits with their count, so 42
    // becomes /HWND2 "42".
    record.SetFlag(ESwitch::TD, true);
    record.SetText(ESwitch::VKM, L"v");
    record.SetFlag(ESwitch::I, true);
    record.m_dwHwnd = 42;
    record.m_bHwndSet = true;
    record.SetText(ESwitch::RP, L"rp");
    ASSERT_TRUE(pm::FormatRecordText(record, strText));
    EXPECT_EQ(strText, L"/P1 \"P\"\n/O1 \"O\"\n/M1 \"M\"\n/R\n/VKM1 \"v\"\n/I\n/HWND2 \"42\"\n/RP2 \"rp\"\n/TD\n");

    // One character more than the reader takes. strText still holds the previous text here, so
    // finding it empty shows that a refusal clears the output.
    record.m_szDriverName = std::wstring(260, L'd');
    EXPECT_FALSE(pm::FormatRecordText(record, strText));
    EXPECT_TRUE(strText.empty());

    ASSERT_TRUE(pm::FormatHostSwitches(L"Prn", L"LPT1:", L"VK-S700", false, strText));
    EXPECT_EQ(strText, L"/P3 \"Prn\"\n/O5 \"LPT1:\"\n/M7 \"VK-S700\"\n");
    // The flag adds /E as the last switch, with no line feed after it, unlike the lines before.
    ASSERT_TRUE(pm::FormatHostSwitches(L"Prn", L"LPT1:", L"VK-S700", true, strText));
    EXPECT_EQ(strText, L"/P3 \"Prn\"\n/O5 \"LPT1:\"\n/M7 \"VK-S700\"\n/E");
    // The first argument becomes a line of its own in front. The model and driver come before the
    // port here, an order different from that of the record text.
    ASSERT_TRUE(pm::FormatMenuProgramSwitches(L"/MENU", L"Prn", L"VK", L"Drv", L"LPT1:", strText));
    EXPECT_EQ(strText, L"/MENU\n/P3 \"Prn\"\n/M2 \"VK\"\n/D3 \"Drv\"\n/O5 \"LPT1:\"\n");
}

// Printer names are the user's choice: none of them may add, drop or change a switch of the
// texts the tray program writes.
TEST(ParamFileText, NoPrinterNameChangesTheSwitches) {
    // Each name would do harm if the reader looked for a closing quote instead of counting. For
    // example x" /R "y is written as /P8 "x" /R "y", and only the 8 keeps /R inside the value. The
    // names of 259 characters are the longest that can be written.
    const std::vector<std::pair<const char*, std::wstring>> names = {
        {"plain", L"VOREK VK-S700"},
        {"quote", L"Office \"2\""},
        {"quote, blank and a switch", L"x\" /R \"y"},
        {"a switch of its own", L"/R"},
        {"a parameter file switch", L"\" /FU \"C:\\Windows\\win.ini"},
        {"line feed and a switch", L"name\n/R\n/I"},
        {"carriage return and line feed", L"a\r\n/EF \"HKCU\""},
        {"trailing backslash", L"\\\\server\\printer\\"},
        {"only quotes", L"\"\"\""},
        {"digits after a slash", L"/15 \"x\""},
        {"tab and unicode", L"Dr\u00fccker\t\u65e5\u672c"},
        {"259 slashes", std::wstring(259, L'/')},
        {"259 quotes", std::wstring(259, L'"')},
        {"259 line feeds", std::wstring(259, L'\n')},
    };
    for (const auto& [pszName, strPrinter] : names) {
        SCOPED_TRACE(pszName);
        // The host's switches, the preferences form, and a menu program's.
        for (int nForm = 0; nForm < 4; ++nForm) {
            std::wstring strText;
            // Filled through its members and never parsed, so it holds what the text should mean
            // whatever the name contains.
            CCommandRecord expected;
            expected.m_szPrinterName = strPrinter;
            expected.m_szPortName = L"LPT1:";
            expected.m_szModelID = L"VK-S700";
            switch (nForm) {
            case 0:
            case 1:
                ASSERT_TRUE(pm::FormatHostSwitches(strPrinter, L"LPT1:", L"VK-S700", nForm == 1, strText));
                expected.SetFlag(ESwitch::E, nForm == 1);
                break;
            case 2:
                // /MENU is not entered in expected, yet the two record texts must match, so
                // parsing it may not set anything that FormatRecordText writes.
                ASSERT_TRUE(pm::FormatMenuProgramSwitches(L"/MENU", strPrinter, L"VK-S700", L"Drv", L"LPT1:", strText));
                expected.m_szDriverName = L"Drv";
                break;
            case 3:
                // Has to be set before the call below, since this form writes its text from
                // expected itself: a full round trip from record to text and back.
                expected.m_fRemove = 1;
                ASSERT_TRUE(pm::FormatRecordText(expected, strText));
                break;
            }
            CCommandRecord parsed;
            parsed.Parse(strText);
            std::wstring strExpected, strParsed;
            // Putting both records through the same writer lets one string comparison catch an
            // added, dropped or changed switch among those it writes.
            ASSERT_TRUE(pm::FormatRecordText(expected, strExpected));
            ASSERT_TRUE(pm::FormatRecordText(parsed, strParsed));
            EXPECT_EQ(parsed.m_szPrinterName, strPrinter) << nForm;
            EXPECT_EQ(strParsed, strExpected) << nForm;
            // Looks straight at the two members that the /EF and /FU hidden in some of the names
            // would set.
            EXPECT_EQ(parsed.m_IconFrom, pm::ICONFROM_NONE) << nForm;
            EXPECT_TRUE(parsed.m_szParamFile.empty()) << nForm;
        }
    }
    // A name the reader could not take whole is refused by the writers.
    std::wstring strText;
    EXPECT_FALSE(pm::FormatHostSwitches(std::wstring(260, L'a'), L"LPT1:", L"VK-S700", false, strText));
    EXPECT_FALSE(pm::FormatMenuProgramSwitches(L"", std::wstring(260, L'a'), L"M", L"D", L"O", strText));
}

TEST(ParamFileText, OnlyTheTemporaryFileFormIsAParamFileName) {
    // Accepted is Q_S, one to four hexadecimal digits and .tmp, in any case, with nothing before
    // or after. Q_SFFFF.tmp passes, five digits or none fail, and a folder in front is refused
    // even when the last part has the right form.
    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"Q_S1.tmp", true},        {L"Q_SFFFF.tmp", true},  {L"q_s1a2b.TMP", true}, {L"Q_S0.tmp", true},
        {L"Q_S.tmp", false},        {L"Q_S12345.tmp", false}, {L"Q_S12G.tmp", false}, {L"Q_S12.tmpx", false},
        {L"Q_S12.txt", false},      {L"X_S12.tmp", false},   {L"..\\Q_S1.tmp", false}, {L"C:\\t\\Q_S1.tmp", false},
        {L"Q_S1.tmp\\x", false},    {L"", false},             {L"Q_S 1.tmp", false},
    };
    for (const auto& [strName, bExpected] : cases) {
        EXPECT_EQ(pm::IsParamFileName(strName), bExpected) << Narrow(strName);
    }
}

}  // namespace
