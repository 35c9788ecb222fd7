// The status window's text rules: help contexts, counts, format checks, support addresses and
// package documents.
#include <gtest/gtest.h>

#include "window/view_text.h"

namespace {

using pm::FormatArg;

TEST(ViewTextTest, HelpContexts) {
    const struct {
        const wchar_t* pszText;
        int nContext;
    } cases[] = {
        {L"0x1A", 26}, {L"0x1a", 26}, {L"0x1G", 0}, {L"0x", 0}, {L"0X10", 16}, {L"1001", 1001}, {L"-5", -5},
        {L"12a", 0},   {L"", 0},      {L"-", 0},    {L"0xFFFFFFFF", -1},       {L"0x100000000", 0},
        {L"2147483647", 2147483647},  {L"2147483648", 0}, {L"-2147483648", -2147483647 - 1}, {L" 12", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.nContext, pm::ParseHelpContext(c.pszText)) << c.pszText;
}

TEST(ViewTextTest, DecimalCounts) {
    EXPECT_EQ(5, pm::ParseDecimalCount(L"5"));
    EXPECT_EQ(0, pm::ParseDecimalCount(L""));
    EXPECT_EQ(0, pm::ParseDecimalCount(L"-1"));
    EXPECT_EQ(0, pm::ParseDecimalCount(L"5 "));
    EXPECT_EQ(9999, pm::ParseDecimalCount(L"9999"));
    EXPECT_EQ(0, pm::ParseDecimalCount(L"10000"));
}

TEST(ViewTextTest, FormatsTakeExactlyTheirArguments) {
    const struct {
        const wchar_t* pszFormat;
        std::initializer_list<FormatArg> args;
        bool bUsable;
    } cases[] = {
        {L"Sheet %d of %d", {FormatArg::Int, FormatArg::Int}, true},
        {L"Sheet %d of %d", {FormatArg::Int}, false},
        {L"Sheet %d", {FormatArg::Int, FormatArg::Int}, false},
        {L"About %d minutes", {FormatArg::Int}, true},
        {L"About %s minutes", {FormatArg::Int}, false},
        {L"100%% done in %3d s", {FormatArg::Int}, true},
        {L"%-05.2f m", {FormatArg::Double}, true},
        {L"%*d", {FormatArg::Int}, false},
        {L"%ld", {FormatArg::Int}, false},
        {L"%n", {FormatArg::Int}, false},
        {L"%p", {FormatArg::Int}, false},
        {L"50%", {}, false},
        {L"no conversion", {}, true},
        {L"no conversion", {FormatArg::Int}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bUsable, pm::IsFormatFor(c.pszFormat, c.args)) << c.pszFormat;
}

TEST(ViewTextTest, WebAddresses) {
    const struct {
        const wchar_t* pszText;
        bool bAddress;
    } cases[] = {
        {L"https://support.example/vk-s700", true}, {L"HTTP://support.example", true},
        {L"http://support.example/a?b=c&d=e", true}, {L"https://", false},
        {L"https:///path", false}, {L"ftp://support.example", false},
        {L"file:///C:/Windows/calc.exe", false}, {L"javascript:alert(1)", false},
        {L"https://x.example/ \"C:\\evil.exe\"", false}, {L"https://x.example/\t", false},
        {L"https://x.example\\..\\y", false}, {L"C:\\Drivers\\index.htm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bAddress, pm::IsWebAddress(c.pszText)) << c.pszText;
}

TEST(ViewTextTest, PackageDocuments) {
    const std::wstring strFolder = L"C:\\Drivers\\VK\\";
    const struct {
        const wchar_t* pszPath;
        const wchar_t* pszResolved;  // null: refused
    } cases[] = {
        {L"C:\\Drivers\\VK\\solver\\index.htm", L"C:\\Drivers\\VK\\solver\\index.htm"},
        {L"c:/drivers/vk/ps.HTML", L"c:\\drivers\\vk\\ps.HTML"},
        {L"C:\\Drivers\\VK\\.\\a\\..\\guide.pdf", L"C:\\Drivers\\VK\\guide.pdf"},
        {L"C:\\Drivers\\VK\\..\\evil.htm", nullptr},
        {L"C:\\Drivers\\VKX\\index.htm", nullptr},
        {L"C:\\Drivers\\VK", nullptr},
        {L"C:\\Drivers\\VK\\setup.exe", nullptr},
        {L"C:\\Drivers\\VK\\index.htm:evil.exe", nullptr},
        {L"C:\\Drivers\\VK\\index.htm.", nullptr},
        {L"C:\\Drivers\\VK\\noextension", nullptr},
        {L"index.htm", nullptr},
        {L"\\\\?\\C:\\Drivers\\VK\\index.htm", nullptr},
        {L"\\\\server\\share\\index.htm", nullptr},
        {L"..\\..\\C:\\Drivers\\VK\\index.htm", nullptr},
    };
    for (const auto& c : cases) {
        std::wstring strResolved = L"old";
        EXPECT_EQ(c.pszResolved != nullptr, pm::IsPackageDocument(c.pszPath, strFolder, strResolved)) << c.pszPath;
        EXPECT_EQ(c.pszResolved ? c.pszResolved : L"", strResolved) << c.pszPath;
    }
    std::wstring strResolved;
    EXPECT_TRUE(pm::IsPackageDocument(L"\\\\server\\share\\drv\\a.chm", L"\\\\server\\share\\drv", strResolved));
}

}  // namespace
