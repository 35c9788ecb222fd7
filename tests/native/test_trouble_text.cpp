// The trouble-shooting rules without a window: guide resources, the buttons of a page, the
// utility module's kind and the utility program's command line; and the ink-set comparison of
// the ink-set wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/ink_set_check.h"
#include "window/trouble_text.h"

namespace {

// Each word goes in low byte first, so 3700 (0x0E74) becomes 0x74, 0x0E. The tail follows byte for
// byte and no zero is added after it: a test that wants one puts it into the string with an
// explicit length.
std::vector<uint8_t> Guide(std::initializer_list<uint16_t> words, const std::string& strTail) {
    std::vector<uint8_t> vecBytes;
    for (uint16_t w : words) {
        vecBytes.push_back(static_cast<uint8_t>(w & 0xFF));
        vecBytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    vecBytes.insert(vecBytes.end(), strTail.begin(), strTail.end());
    return vecBytes;
}

TEST(GuideResourceTest, PagesAndTitle) {
    // The first word is the page count, then come four words for each page: text identifier,
    // picture count, first picture, flags. The second page counts 2 pictures from 3101, hence 3101
    // and 3102. The title starts right behind the last page, at byte 18, and the length 14 keeps
    // the zero and "tail" in the data.
    const std::vector<uint8_t> vecGuide =
        Guide({2, 3700, 1, 3100, 0x0A, 3701, 2, 3101, 0x05}, std::string("Replacing\0tail", 14));
    pm::GuideData guide;
    ASSERT_TRUE(pm::ParseGuideResource(vecGuide.data(), vecGuide.size(), guide));
    // An ASSERT, because the lines below index both pages.
    ASSERT_EQ(guide.vecPages.size(), 2u);
    EXPECT_EQ(guide.vecPages[0].wTextId, 3700);
    EXPECT_EQ(guide.vecPages[0].Pictures(), std::vector<int>{3100});
    EXPECT_EQ(guide.vecPages[0].wFlags, 0x0A);
    EXPECT_EQ(guide.vecPages[1].Pictures(), (std::vector<int>{3101, 3102}));
    EXPECT_EQ(guide.strTitle, "Replacing");  // up to the zero
}

// One page needs 2 + 8 = 10 bytes: {1, 3700, 1, 3100} has 8 and is refused, {1, 3700, 0, 0, 1} has
// exactly 10 and parses with an empty title. A page count of 0 is refused even when a title
// follows.
TEST(GuideResourceTest, ShortOrEmptyGuidesAreRefused) {
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> vecBytes;
        bool bParsed;
        const char* pszTitle;
    };
    const Case cases[] = {
        {"nothing", {}, false, ""},
        {"half a count", {1}, false, ""},
        {"no page", Guide({0}, "Title"), false, ""},
        {"a page cut short", Guide({1, 3700, 1, 3100}, ""), false, ""},
        {"two pages said, one there", Guide({2, 3700, 1, 3100, 1}, ""), false, ""},
        {"no title", Guide({1, 3700, 0, 0, 1}, ""), true, ""},
        {"a title without its zero", Guide({1, 3700, 0, 0, 1}, "Jam"), true, "Jam"},
    };
    for (const Case& c : cases) {
        pm::GuideData guide;
        EXPECT_EQ(pm::ParseGuideResource(c.vecBytes.data(), c.vecBytes.size(), guide), c.bParsed) << c.pszWhat;
        EXPECT_EQ(guide.strTitle, c.pszTitle) << c.pszWhat;
        // A refusal leaves nothing half read: with two pages said and one there, the first page is
        // complete, yet it must not stay in the list.
        if (!c.bParsed) EXPECT_TRUE(guide.vecPages.empty()) << c.pszWhat;
    }
    // A null pointer is refused whatever size comes with it. The temporary object gives the
    // reference parameter something to bind to until the statement ends.
    EXPECT_FALSE(pm::ParseGuideResource(nullptr, 10, *std::make_unique<pm::GuideData>()));
}

TEST(GuideResourceTest, PictureIdentifiersStopAtTheirLimit) {
    pm::GuidePage page;
    page.wFirstPicture = 0xFFFE;
    page.wPictureCount = 5;
    // Identifiers are 16 bits wide. Five pictures from 0xFFFE would run to 0x10002, so the list
    // ends at 0xFFFF with two entries instead of wrapping to 0.
    EXPECT_EQ(page.Pictures(), (std::vector<int>{0xFFFE, 0xFFFF}));
    page.wPictureCount = 0;
    EXPECT_TRUE(page.Pictures().empty());
}

// The last four characters decide, in any letter case. "EXE" fails for want of the dot, and
// ".EXE.DLL" fails because the ending is what counts, not the first match.
TEST(UtilityTextTest, ProgramsByTheirEnding) {
    const struct {
        const wchar_t* pszName;
        bool bProgram;
    } cases[] = {
        {L"C:\\drv\\VKS700UT.EXE", true}, {L"C:\\drv\\vks700ut.exe", true}, {L"C:\\drv\\VKS700UT.Exe", true},
        {L"C:\\drv\\VKS700UT.DLL", false}, {L"C:\\drv\\VKS700UT.EXE.DLL", false}, {L"EXE", false},
        {L".EXE", true}, {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pm::IsUtilityProgram(c.pszName), c.bProgram) << c.pszName;
}

// The number in the switch is not the kind: 6 gives 16 and 7 gives 13. Kinds without a switch give
// an empty text, and no surrounding spaces are part of the text.
TEST(UtilityTextTest, SwitchTextOfEachKind) {
    const struct {
        int nKind;
        const wchar_t* pszSwitch;
    } cases[] = {{3, L""}, {4, L"/U \"4\""}, {5, L""}, {6, L"/U \"16\""}, {7, L"/U \"13\""}, {8, L""}, {0, L""}};
    for (const auto& c : cases) EXPECT_EQ(pm::UtilitySwitchText(c.nKind), c.pszSwitch) << c.nKind;
}

// A complete set of values that is accepted as it stands. It is returned by value, so each test
// can change one field without touching another test's command.
pm::UtilityCommand Command() {
    pm::UtilityCommand command;
    command.strProgram = L"C:\\Program Files\\VOREK\\VKS700UT.EXE";
    command.strPrinterName = L"VOREK VK-S700";
    command.strDriverName = L"VOREK VK-S700 Series";
    command.strPortName = L"USB001";
    command.strModelId = L"VK-S700";
    command.strSwitch = pm::UtilitySwitchText(4);
    command.nWindow = 655432;
    return command;
}

TEST(UtilityTextTest, CommandLineOfTheProgram) {
    std::wstring strLine;
    ASSERT_EQ(pm::BuildUtilityCommandLine(Command(), strLine), pm::CommandLineFault::None);
    EXPECT_EQ(strLine,
              L"\"C:\\Program Files\\VOREK\\VKS700UT.EXE\" /P \"VOREK VK-S700\" /D \"VOREK VK-S700 Series\" "
              L"/O \"USB001\" /M \"VK-S700\" /U \"4\" /H \"655432\"");
    pm::UtilityCommand command = Command();
    command.strSwitch.clear();
    command.strPortName.clear();
    command.nWindow = -5;
    ASSERT_EQ(pm::BuildUtilityCommandLine(command, strLine), pm::CommandLineFault::None);
    // Empty values keep their place: the port still yields /O "", and the missing switch leaves
    // its two separating spaces before /H. The window is written as a signed decimal.
    EXPECT_EQ(strLine, L"\"C:\\Program Files\\VOREK\\VKS700UT.EXE\" /P \"VOREK VK-S700\" /D \"VOREK VK-S700 Series\" "
                       L"/O \"\" /M \"VK-S700\"  /H \"-5\"");
}

// The values are put between quotes without escaping, so one that could end its quotes early must
// be refused. P" /U "13 would turn into /P "P" /U "13", a second switch; a backslash before the
// closing quote can make that quote a literal one; a zero would cut the line off.
TEST(UtilityTextTest, ValuesThatWouldLeaveTheirQuotesAreRefused) {
    using pm::CommandLineFault;
    struct Case {
        const char* pszWhat;
        // A pointer to member lets one loop replace a different field of the command in each case.
        std::wstring pm::UtilityCommand::*pField;
        std::wstring strValue;
        CommandLineFault fault;
        const char* pszWhich;
    };
    // The length 10 in the model ID case keeps the characters behind the zero; without it the
    // string would be a harmless "VK". "C:VKS700UT.EXE" counts as relative because it depends on
    // the current directory of drive C.
    const Case cases[] = {
        {"a quote in the printer name", &pm::UtilityCommand::strPrinterName, L"P\" /U \"13", CommandLineFault::QuoteInValue,
         "printer"},
        {"a quote at the end of the driver", &pm::UtilityCommand::strDriverName, L"D\"", CommandLineFault::QuoteInValue,
         "driver"},
        {"a trailing backslash in the port", &pm::UtilityCommand::strPortName, L"\\\\server\\share\\",
         CommandLineFault::TrailingBackslash, "port"},
        {"a zero in the model ID", &pm::UtilityCommand::strModelId, std::wstring(L"VK\0 /H \"1\"", 10),
         CommandLineFault::NulInValue, "model"},
        {"a relative program", &pm::UtilityCommand::strProgram, L"VKS700UT.EXE", CommandLineFault::RelativeProgram,
         "program"},
        {"a drive-relative program", &pm::UtilityCommand::strProgram, L"C:VKS700UT.EXE",
         CommandLineFault::RelativeProgram, "program"},
        {"a quote in the program", &pm::UtilityCommand::strProgram, L"C:\\a\" b\\VKS700UT.EXE",
         CommandLineFault::QuoteInValue, "program"},
        // What stays inside quotes whatever the program's rules is passed as it stands.
        {"backslashes inside a value", &pm::UtilityCommand::strPortName, L"\\\\server\\VK S700", CommandLineFault::None,
         ""},
        {"switch characters inside a value", &pm::UtilityCommand::strPrinterName, L"P /U 13 /H 0", CommandLineFault::None,
         ""},
        {"a UNC program", &pm::UtilityCommand::strProgram, L"\\\\server\\drv\\VKS700UT.EXE", CommandLineFault::None, ""},
    };
    for (const Case& c : cases) {
        pm::UtilityCommand command = Command();
        command.*c.pField = c.strValue;
        // Filled beforehand so that the check for an empty line proves a refusal clears the output
        // rather than leaving it alone.
        std::wstring strLine = L"left over";
        const char* pszWhich = "";
        EXPECT_EQ(pm::BuildUtilityCommandLine(command, strLine, &pszWhich), c.fault)
            << c.pszWhat << ": " << pm::CommandLineFaultName(pm::BuildUtilityCommandLine(command, strLine));
        EXPECT_STREQ(pszWhich, c.pszWhich) << c.pszWhat;
        EXPECT_EQ(strLine.empty(), c.fault != CommandLineFault::None) << c.pszWhat;
        if (c.fault == CommandLineFault::None) {
            // An accepted value must appear unchanged between its quotes, with no backslash
            // doubled.
            EXPECT_NE(strLine.find(L"\"" + c.strValue + L"\""), std::wstring::npos) << c.pszWhat;
        }
    }
}

// The result is the index of the first differing slot, or -1. A code of 0 in the printer's record
// matches any job code, which is why a job of 12 codes passes against a printer reporting only
// slot 0.
TEST(InkSetCheckTest, MismatchesAmongTheReportedCodes) {
    struct Case {
        const char* pszWhat;
        std::vector<uint16_t> vecPrinter;  // slot codes of the record
        std::vector<uint16_t> vecJob;      // count = size
        int nMismatch;
    };
    const Case cases[] = {
        {"all match", {0x0B, 0x03, 0x04, 0x05}, {0x0B, 0x03, 0x04, 0x05}, -1},
        {"a differing slot", {0x0B, 0x03, 0x04, 0x05, 0x01}, {0x0B, 0x03, 0x04, 0x05, 0x0B}, 4},
        {"the first of two", {0x0B, 0x06, 0x07}, {0x0B, 0x03, 0x04}, 1},
        {"a slot without a code matches anything", {0x0B, 0x00, 0x04}, {0x0B, 0x33, 0x04}, -1},
        {"slots beyond the job's count are not looked at", {0x0B, 0x03, 0x99}, {0x0B, 0x03}, -1},
        {"a job asking for more slots than the printer has", {0x0B}, {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x07, 0x0A, 0x08, 0x09, 0x0C, 0x0D}, -1},
        {"no cartridges asked for", {0x0B}, {}, -1},
    };
    for (const Case& c : cases) {
        // Zeroed first, so slots a case does not list count as having no code.
        pm::RawStatusRecord record = {};
        for (size_t i = 0; i < c.vecPrinter.size(); ++i) record.awInkCode[i] = c.vecPrinter[i];
        uint8_t abData[pm::kInkSetDataSize] = {};
        abData[0] = static_cast<uint8_t>(c.vecJob.size());
        for (size_t i = 0; i < c.vecJob.size(); ++i) {
            // The count takes the first two bytes and the codes follow low byte first: slot 4 lies
            // in bytes 10 and 11.
            abData[2 + 2 * i] = static_cast<uint8_t>(c.vecJob[i] & 0xFF);
            abData[3 + 2 * i] = static_cast<uint8_t>(c.vecJob[i] >> 8);
        }
        EXPECT_EQ(pm::FindInkSetMismatch(record, pm::ParseInkSetData(abData)), c.nMismatch) << c.pszWhat;
    }
}

TEST(InkSetCheckTest, ACountBeyondTheDataIsCut) {
    uint8_t abData[pm::kInkSetDataSize] = {};
    abData[0] = 0xFF;
    abData[1] = 0xFF;
    abData[2 + 2 * 30] = 0x41;  // the last code there is room for
    const pm::InkSetData data = pm::ParseInkSetData(abData);
    // The count is kept as read; readers of the codes must go by UsableCount(), which is cut to
    // the room there is.
    EXPECT_EQ(data.wCount, 0xFFFF);
    EXPECT_EQ(data.UsableCount(), pm::kMaxInkSetCodes);
    EXPECT_EQ(data.awCodes[30], 0x41);
    pm::RawStatusRecord record = {};
    record.awInkCode[9] = 0x05;  // the last slot of the record: the job wants 0 there
    // Slots 0 to 8 report no code and match. Slot 9 holds 5 against the job's 0, which is a
    // mismatch: 0 is a wildcard on the printer's side only.
    EXPECT_EQ(pm::FindInkSetMismatch(record, data), 9);
}

}  // namespace
