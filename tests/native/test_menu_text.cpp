// The tray menu's text work: separator positions and how an item's command text splits into the
// program and its parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trayicon/menu_text.h"

namespace {

// A field that is no number or does not fit an int is dropped and the rest still count:
// "99999999999,1" gives 1 alone. Signs are read and negative positions are kept.
TEST(MenuText, SeparatorPositions) {
    const std::vector<std::pair<std::wstring, std::vector<int>>> cases = {
        {L"2,3", {2, 3}},
        {L" 4 , 6 ", {4, 6}},
        {L"", {}},
        {L"x,2", {2}},                      // not a number: skipped
        {L"99999999999,1", {1}},            // overflows: skipped
        {L"2147483647,-1,+5", {2147483647, -1, 5}},
        {L"1,,2", {1, 2}},
    };
    for (const auto& [strValue, vecExpected] : cases) {
        EXPECT_EQ(pm::ParseSeparatorPositions(strValue), vecExpected);
    }
    std::wstring strMany;
    // One hundred valid positions, more than the limit, so the result must stop at kMaxSeparators.
    for (int i = 1; i <= 100; ++i) strMany += std::to_wstring(i) + L",";
    EXPECT_EQ(pm::ParseSeparatorPositions(strMany).size(), pm::kMaxSeparators);
}

// A bar anywhere wins over a slash before it, which keeps a web address whole when a bar follows
// it. Only the first bar splits, so "a|b|c" leaves "b|c" as the parameters. Blanks around both
// parts are removed.
TEST(MenuText, ShellItemsSplitAtTheBarOrTheFirstSlash) {
    struct Case {
        std::wstring strText;
        std::wstring strProgram;
        std::wstring strParameters;
    };
    const std::vector<Case> cases = {
        {L"C:\\drv\\SUPPORT.EXE | /ONLINE /LANG=EN", L"C:\\drv\\SUPPORT.EXE", L"/ONLINE /LANG=EN"},
        {L"notepad.exe|a.txt b.txt", L"notepad.exe", L"a.txt b.txt"},
        {L"C:\\drv\\SUPPORT.EXE /ONLINE", L"C:\\drv\\SUPPORT.EXE", L"/ONLINE"},
        {L"  https://www.vorek.example/support | ", L"https://www.vorek.example/support", L""},  // the bar comes first
        {L"https://www.vorek.example/support", L"https:", L"//www.vorek.example/support"},      // without one, the slash
        {L"  C:\\drv\\SUPPORT.EXE  ", L"C:\\drv\\SUPPORT.EXE", L""},
        {L"a|b|c", L"a", L"b|c"},
    };
    for (const Case& c : cases) {
        const pm::ProgramAndParameters item = pm::SplitShellItem(c.strText);
        EXPECT_EQ(item.strProgram, c.strProgram);
        EXPECT_EQ(item.strParameters, c.strParameters);
    }
}

// Every "%s" is replaced by the folder, in the program as well as in the parameters, and the
// inserted text is not searched again. A "%s" inside the folder's own name therefore stays.
TEST(MenuText, DriverUpdateItemsTakeTheFolderAsPlainText) {
    pm::ProgramAndParameters item = pm::SplitDriverUpdateItem(L"C:\\drv\\UPD.EXE /FOLDER=%s /Q", L"C:\\drv\\");
    EXPECT_EQ(item.strProgram, L"C:\\drv\\UPD.EXE");
    EXPECT_EQ(item.strParameters, L"/FOLDER=C:\\drv\\ /Q");
    // A folder with format characters stays as it is; other "%" forms in the text are not formats.
    item = pm::SplitDriverUpdateItem(L"%s\\UPD.EXE /F=%s %d %n", L"C:\\100%s %n\\");
    // The doubled backslash is right: the folder ends with one and the item's text adds its own.
    EXPECT_EQ(item.strProgram, L"C:\\100%s %n\\\\UPD.EXE");
    EXPECT_EQ(item.strParameters, L"/F=C:\\100%s %n\\ %d %n");
    item = pm::SplitDriverUpdateItem(L"UPD.EXE   ", L"x");
    EXPECT_EQ(item.strProgram, L"UPD.EXE");
    EXPECT_EQ(item.strParameters, L"");
}

// ParseUtilityCommand needs a blank before "/U" and reads the digits after it up to the first
// other character, so "/U11 extra" gives 11. No digits or a number too large give 0 and still
// count as parsed.
TEST(MenuText, OtherItemsAndUtilityCommands) {
    pm::ProgramAndArguments item = pm::SplitAtFirstBlank(L"C:\\drv\\INK.EXE /MENU /X");
    EXPECT_TRUE(item.bHasBlank);
    EXPECT_EQ(item.strProgram, L"C:\\drv\\INK.EXE");
    EXPECT_EQ(item.strArguments, L"/MENU /X");
    // bHasBlank tells an item without arguments from one that has a blank.
    item = pm::SplitAtFirstBlank(L"C:\\drv\\INK.EXE");
    EXPECT_FALSE(item.bHasBlank);

    struct Case {
        std::wstring strText;
        bool bParsed;
        std::wstring strLibrary;
        int nFunction;
    };
    const std::vector<Case> cases = {
        {L"C:\\drv\\VKS700UT.DLL /U1", true, L"C:\\drv\\VKS700UT.DLL", 1},
        {L"C:\\drv\\VKS700UT.DLL /U11 extra", true, L"C:\\drv\\VKS700UT.DLL", 11},
        {L"C:\\drv\\VKS700UT.DLL /U", true, L"C:\\drv\\VKS700UT.DLL", 0},
        {L"C:\\drv\\VKS700UT.DLL /U99999999999", true, L"C:\\drv\\VKS700UT.DLL", 0},
        {L"C:\\drv\\VKS700UT.DLL/U1", false, L"", 0},
    };
    for (const Case& c : cases) {
        std::wstring strLibrary;
        // Starts at -1 so that the row that is not parsed shows the function number being set to
        // 0.
        int nFunction = -1;
        EXPECT_EQ(pm::ParseUtilityCommand(c.strText, strLibrary, nFunction), c.bParsed);
        EXPECT_EQ(strLibrary, c.strLibrary);
        EXPECT_EQ(nFunction, c.nFunction);
    }
    EXPECT_EQ(pm::FileNameOf(L"C:\\drv\\VKINKORD.EXE"), L"VKINKORD.EXE");
    // The folder part keeps its last backslash, so a file name can be appended directly.
    EXPECT_EQ(pm::FolderPartOf(L"C:\\drv\\VKINKORD.EXE"), L"C:\\drv\\");
    EXPECT_EQ(pm::UpperAscii(L"c:\\drv\\vkInkOrd.exe"), L"C:\\DRV\\VKINKORD.EXE");
}

}  // namespace
