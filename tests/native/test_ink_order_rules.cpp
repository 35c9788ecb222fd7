// The rules of automatic ink ordering as tables: the "BorderLine" reader, the urgency of a
// request, the levels after a replaced cartridge, the whole decision of one status over stored
// state, and the order request file's text byte for byte, with the names it cannot carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "consumables/ink_order_rules.h"
#include "core/decoding/status_decoder.h"
#include "outside/request_lines.h"

namespace {

using pm::OrderThresholds;

// Takes the levels as they come and does not sort them, so a test can also build a set that is out
// of order.
OrderThresholds Thresholds(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t t3) {
    OrderThresholds thresholds;
    thresholds.adwLevel[0] = t0;
    thresholds.adwLevel[1] = t1;
    thresholds.adwLevel[2] = t2;
    thresholds.adwLevel[3] = t3;
    return thresholds;
}

// Joins the four levels into one text, so that a failed row shows the whole set at once.
std::string Levels(const OrderThresholds& t) {
    return std::to_string(t.adwLevel[0]) + "," + std::to_string(t.adwLevel[1]) + "," + std::to_string(t.adwLevel[2]) +
           "," + std::to_string(t.adwLevel[3]);
}

// When the value runs out, the last field read fills the rest: "30,15" gives 30,15,15,15. A fifth
// field is ignored. An empty value keeps the defaults, but ",,," has four empty fields and gives
// four zeros. Numbers are held to the signed 32-bit range before they are taken as unsigned:
// 99999999999 becomes 2147483647 and -99999999999 becomes 2147483648.
TEST(BorderLine, SplitsFourFieldsAndRepeatsTheLastOne) {
    struct Case {
        const wchar_t* pszValue;
        const char* pszExpected;
    } const cases[] = {
        {L"", "20,10,5,0"},  // the defaults stay
        {L"20,10,5,0", "20,10,5,0"},
        {L"30,15,8,1", "30,15,8,1"},
        {L"30,15", "30,15,15,15"},
        {L"5", "5,5,5,5"},
        {L"1,2,3,4,5", "1,2,3,4"},
        {L" 7, x,9", "7,0,9,9"},             // leading blanks skipped; no digits read as 0
        {L"12abc,8;,+4,3", "12,8,4,3"},     // digits up to the first other character
        {L",,,", "0,0,0,0"},
        {L"-1,0,0,0", "4294967295,0,0,0"},  // a signed conversion, taken as unsigned
        {L"99999999999,-99999999999,2147483647,2147483648", "2147483647,2147483648,2147483647,2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pszValue)));
        EXPECT_EQ(Levels(pm::ParseBorderLine(c.pszValue)), c.pszExpected);
    }
    // Another set of defaults stays for an empty value.
    EXPECT_EQ(Levels(pm::ParseBorderLine(L"", Thresholds(9, 8, 7, 6))), "9,8,7,6");
}

// With thresholds in falling order, NextThreshold gives the lowest one that lies above the level,
// so 10 gives 20 and 9 gives 10. The last threshold also counts when the level equals it: 1 gives
// 1 in the custom set. ResetLevel gives the highest threshold that the level still reaches, or the
// last one: 19 gives 10 and 4 gives 0.
TEST(OrderUrgency, NextThresholdResetLevelAndKeyword) {
    const OrderThresholds standard;
    const OrderThresholds custom = Thresholds(30, 15, 8, 1);
    struct Case {
        const OrderThresholds* pThresholds;
        uint32_t dwLevel;
        // 0 has two meanings with the standard set: no threshold lies above the level (20 and
        // more), or the level has reached the last threshold, which is itself 0.
        uint32_t dwNext;   // NextThreshold
        uint32_t dwReset;  // ResetLevel with dwLevel as the lowest remaining ink
    } const cases[] = {
        {&standard, 100, 0, 20}, {&standard, 25, 0, 20}, {&standard, 20, 0, 20}, {&standard, 19, 20, 10},
        {&standard, 15, 20, 10}, {&standard, 10, 20, 10}, {&standard, 9, 10, 5}, {&standard, 5, 10, 5},
        {&standard, 4, 5, 0},    {&standard, 1, 5, 0},    {&standard, 0, 0, 0},  {&custom, 12, 15, 8},
        {&custom, 1, 1, 1},      {&custom, 0, 1, 1},      {&custom, 8, 15, 8},   {&custom, 2, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Levels(*c.pThresholds) + " level " + std::to_string(c.dwLevel));
        EXPECT_EQ(pm::NextThreshold(*c.pThresholds, c.dwLevel), c.dwNext);
        // ResetLevel tests the lower thresholds first. For 10,50,5,0 and level 20 the test against
        // 5 fails and the one against 50 holds, which gives 5 before the first threshold is looked
        // at.
        EXPECT_EQ(pm::ResetLevel(*c.pThresholds, c.dwLevel), c.dwReset);
    }
    // Each of the three tests compares a threshold itself: thresholds out of order skip a step.
    EXPECT_EQ(pm::ResetLevel(Thresholds(10, 50, 5, 0), 20), 5u);

    // The keyword follows the place of the threshold and not its value: 15 is second in the custom
    // set and gives AUTO10. A level that equals no threshold, such as 7, gives an empty keyword,
    // so the function should be handed a result of NextThreshold and not a raw ink level.
    struct KeywordCase {
        const OrderThresholds* pThresholds;
        uint32_t dwLevel;
        const wchar_t* pszKeyword;
    } const keywords[] = {
        {&standard, 20, L"AUTO20"}, {&standard, 10, L"AUTO10"}, {&standard, 5, L"AUTO05"}, {&standard, 0, L"AUTO00"},
        {&standard, 7, L""},        {&custom, 15, L"AUTO10"},   {&custom, 1, L"AUTO00"},   {&custom, 0, L""},
    };
    for (const KeywordCase& c : keywords) {
        EXPECT_EQ(pm::UrgencyKeyword(*c.pThresholds, c.dwLevel), c.pszKeyword) << c.dwLevel;
    }
    // The first equal threshold names it.
    EXPECT_EQ(pm::UrgencyKeyword(Thresholds(5, 5, 5, 5), 5), L"AUTO20");
}

// One status over stored state: remaining ink per slot (the record's ten), the reported count,
// the last-seen values and the stored levels.
struct DecisionCase {
    const char* pszName;
    OrderThresholds thresholds;
    std::vector<uint8_t> vecRemain;
    // Given apart from the length of vecRemain, so that a row can report fewer inks than it lists,
    // or 200 of them.
    size_t nCount;
    std::vector<uint32_t> vecLast;    // eight values; empty: all 100 (absent)
    std::vector<uint32_t> vecLevels;  // eight values; one value: all eight
    bool bReported;
    bool bReplaced;
    uint32_t dwLowest;
    // The level that the lowest ink is compared with: the stored one, or the reset level once a
    // cartridge was replaced. It stays ORDERLEVEL_NONE when nothing is stored.
    uint32_t dwDue;
    bool bRequest;
    // The threshold the request is made for, not the ink level: 15 left with the standard set asks
    // at 20.
    uint32_t dwLevel;
    const wchar_t* pszKeyword;
    // The reported count held to the eight slots that have stored values: 4 gives 4, 10 and 200
    // give 8.
    int nStored;
};

// A slot counts as replaced when its level is above the last one seen or is 255, and a 255 is left
// out of the lowest. A replacement sets the due level from the new lowest: {50, 100, 60, 70} after
// a 9 has the lowest 50, resets to 20 and asks nothing. Otherwise a request is due when the lowest
// is below the due level or is 0, and NextThreshold names its level: 9 against a stored 10 asks at
// 10.
TEST(InkOrderDecision, ThresholdsReplacedCartridgesAndTheEdgesOfAStatus) {
    const OrderThresholds standard;
    const OrderThresholds custom = Thresholds(30, 15, 8, 1);
    // A missing level acts as one above every ink level. 25 left therefore asks at once, and since
    // no standard threshold lies above 25 the level is 0, which reads as AUTO00.
    const uint32_t NONE = pm::ORDERLEVEL_NONE;
    const std::vector<DecisionCase> cases = {
        {"the lowest slot falls below the stored level", standard, {50, 15, 60, 70}, 4, {}, {20},
         true, false, 15, 20, true, 20, L"AUTO20", 4},
        {"after remind-me-later nothing until below 10", standard, {50, 15, 60, 70}, 4, {50, 15, 60, 70}, {10},
         true, false, 15, 10, false, 0, L"", 4},
        {"below 10 then", standard, {50, 9, 60, 70}, 4, {50, 15, 60, 70}, {10},
         true, false, 9, 10, true, 10, L"AUTO10", 4},
        {"a new cartridge resets the levels from the new lowest", standard, {50, 100, 60, 70}, 4, {50, 9, 60, 70},
         {5}, true, true, 50, 20, false, 0, L"", 4},
        {"the reset levels lie below a slot still low: no request for it", standard, {8, 100, 60, 70}, 4,
         {8, 9, 60, 70}, {5}, true, true, 8, 5, false, 0, L"", 4},
        {"no cartridge (255) counts as replaced against any last level", standard, {255, 40, 60, 70}, 4, {},
         {5}, true, true, 40, 20, false, 0, L"", 4},
        {"no ink left always asks with AUTO00, even with levels at 0", standard, {0, 40, 60, 70}, 4,
         {0, 40, 60, 70}, {0}, true, false, 0, 0, true, 0, L"AUTO00", 4},
        {"no stored levels at all: level 0", standard, {25, 40, 60, 70}, 4, {}, {NONE},
         true, false, 25, NONE, true, 0, L"AUTO00", 4},
        {"custom thresholds: 12 asks at 15", custom, {12, 40, 60, 70}, 4, {}, {30},
         true, false, 12, 30, true, 15, L"AUTO10", 4},
        {"custom thresholds: 1 asks at t3", custom, {1, 40, 60, 70}, 4, {}, {8},
         true, false, 1, 8, true, 1, L"AUTO00", 4},
        {"one ink: its level is the lowest", standard, {18, 0, 0, 0}, 1, {}, {20},
         true, false, 18, 20, true, 20, L"AUTO20", 1},
        {"the lowest counts all ten slots, the stored values eight", standard,
         {50, 50, 50, 50, 50, 50, 50, 50, 4, 100}, 10, {50, 50, 50, 50, 50, 50, 50, 50}, {20},
         true, false, 4, 20, true, 5, L"AUTO05", 8},
        {"a count beyond the record's slots counts the ten", standard, {50, 50, 50, 50, 50, 50, 50, 50, 50, 3}, 200,
         {50, 50, 50, 50, 50, 50, 50, 50}, {20}, true, false, 3, 20, true, 5, L"AUTO05", 8},
        {"a status that reports no inks decides nothing", standard, {0, 0, 0, 0}, 0, {}, {20},
         false, false, 0, NONE, false, 0, L"", 0},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Slots that a row does not list are 0, which would be empty inks. Only the reported count
        // keeps them out of the lowest.
        uint8_t abRemain[pm::kMaxInkSlots] = {};
        std::copy(c.vecRemain.begin(), c.vecRemain.end(), abRemain);
        uint32_t adwLast[pm::kOrderSlots];
        // Absent values are 100, so no level up to 100 looks like a refilled cartridge on the
        // first status.
        std::fill(std::begin(adwLast), std::end(adwLast), pm::kDefaultLastRemain);
        std::copy(c.vecLast.begin(), c.vecLast.end(), adwLast);
        uint32_t adwLevels[pm::kOrderSlots];
        // Each row needs at least one stored level, because front() on an empty vector is
        // undefined.
        std::fill(std::begin(adwLevels), std::end(adwLevels), c.vecLevels.front());
        if (c.vecLevels.size() == pm::kOrderSlots) std::copy(c.vecLevels.begin(), c.vecLevels.end(), adwLevels);

        // The array's length and the reported count are passed separately, and the smaller one
        // limits the scan. That keeps a count of 200 within the ten slots.
        const pm::InkOrderDecision d =
            pm::DecideInkOrder(c.thresholds, abRemain, pm::kMaxInkSlots, c.nCount, adwLast, adwLevels);
        EXPECT_EQ(d.scan.bInkReported, c.bReported);
        EXPECT_EQ(d.scan.bReplaced, c.bReplaced);
        EXPECT_EQ(d.scan.dwLowest, c.dwLowest);
        EXPECT_EQ(d.scan.nStoredSlots, c.nStored);
        EXPECT_EQ(d.dwDue, c.dwDue);
        EXPECT_EQ(d.bRequest, c.bRequest);
        // Rows without a request do not have their level and keyword checked.
        if (c.bRequest) {
            EXPECT_EQ(d.dwLevel, c.dwLevel);
            EXPECT_EQ(pm::UrgencyKeyword(c.thresholds, d.dwLevel), c.pszKeyword);
        }
        // After a replacement all eight levels carry the same new value, also those of slots that
        // were not replaced.
        if (c.bReplaced) {
            EXPECT_TRUE(std::all_of(std::begin(d.adwLevels), std::end(d.adwLevels),
                                    [&](uint32_t v) { return v == d.dwDue; }));
        }
    }
}

// Fills a request that is valid apart from the given name. The two arrays are kept as pointers, so
// they must outlive the request and hold at least n entries.
pm::OrderRequest Request(std::wstring_view strPrinter, const uint8_t* pbRemain, const uint16_t* pwCodes, size_t n) {
    pm::OrderRequest request;
    request.strKeyword = L"AUTO20";
    request.strPrinterName = strPrinter;
    request.strDriverName = L"VOREK VK-S700 Series";
    request.strModelId = L"VK-S700";
    request.strPortName = L"LPT1:";
    request.pbRemain = pbRemain;
    request.pwInkCode = pwCodes;
    request.nSlots = n;
    return request;
}

// The three lists write their slots differently. /L has the raw level byte as two hex digits (100
// is 64, 30 is 1E), /N the colour number, and /IC the ink code in decimal with at least two digits
// (0x0B is 11). These three lines begin without the blank that the six before them have.
TEST(OrderRequestFile, NineLinesByteForByte) {
    const uint8_t abRemain[] = {100, 30, 15, 5, 255, 254, 253, 0};
    const uint16_t awCodes[] = {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x07, 0x0A};
    std::wstring strText;
    ASSERT_TRUE(pm::FormatOrderRequest(Request(L"VOREK VK-S700", abRemain, awCodes, 4), strText));
    EXPECT_EQ(strText,
              L" /A\n /T \"AUTO20\"\n /P \"VOREK VK-S700\"\n /D \"VOREK VK-S700 Series\"\n /M \"VK-S700\"\n"
              L" /O \"LPT1:\"\n/L \"641E0F05\"\n/N \"01020304\"\n/IC \"11030405\"\n");
    // With six slots the special levels 255 and 254 are written as they are, FF and FE. Ink code
    // 0x01 shares the colour number 01 with 0x0B.
    ASSERT_TRUE(pm::FormatOrderRequest(Request(L"VOREK VK-S700", abRemain, awCodes, 6), strText));
    EXPECT_EQ(strText,
              L" /A\n /T \"AUTO20\"\n /P \"VOREK VK-S700\"\n /D \"VOREK VK-S700 Series\"\n /M \"VK-S700\"\n"
              L" /O \"LPT1:\"\n/L \"641E0F05FFFE\"\n/N \"010203040105\"\n/IC \"110304050106\"\n");
    // No slots: the three lists are empty; an ink code without a colour number lists 00.
    pm::OrderRequest request = Request(L"P", abRemain, awCodes, 0);
    // An empty keyword is no reason to refuse: the line is written with empty quotes.
    request.strKeyword = L"";
    ASSERT_TRUE(pm::FormatOrderRequest(request, strText));
    EXPECT_EQ(strText, L" /A\n /T \"\"\n /P \"P\"\n /D \"VOREK VK-S700 Series\"\n /M \"VK-S700\"\n /O \"LPT1:\"\n"
                       L"/L \"\"\n/N \"\"\n/IC \"\"\n");
    // 0x123 is 291 in decimal and takes three digits, so the list for these two codes is 02
    // followed by 291.
    const uint16_t awUnknown[] = {0x02, 0x123};
    ASSERT_TRUE(pm::FormatOrderRequest(Request(L"P", abRemain, awUnknown, 2), strText));
    EXPECT_NE(strText.find(L"/N \"0000\"\n/IC \"02291\"\n"), std::wstring::npos);
}

// Values stand in quotes, so slashes and blanks are harmless to the format and only what ends the
// quotes or the line must be refused. Control characters and names over 259 characters are refused
// as well.
TEST(OrderRequestFile, APrinterNameNeverAddsASwitchOrBreaksALine) {
    const uint8_t abRemain[] = {50, 40, 30, 20};
    const uint16_t awCodes[] = {0x0B, 0x03, 0x04, 0x05};
    struct Case {
        const char* pszName;
        // A wide string with an explicit length can hold the row with a zero in the middle; a
        // plain pointer would end at "VK".
        std::wstring strPrinter;
        bool bCarried;
    } const cases[] = {
        {"plain", L"VOREK VK-S700", true},
        {"slashes", L"Office/2 /A /T \"x\"", false},
        {"slashes without quotes", L"Office/2 /FU C:/x", true},
        {"network name", L"\\\\server\\queue", true},
        {"a quote", L"VK\"S700", false},
        {"a line feed", L"VK\nS700", false},
        {"a carriage return", L"VK\rS700", false},
        {"a tab", L"VK\tS700", false},
        {"a zero", std::wstring(L"VK\0S700", 7), false},
        {"259 characters", std::wstring(259, L'p'), true},
        {"260 characters", std::wstring(260, L'p'), false},
        {"umlauts", L"Drucker B\u00fcro", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Filled beforehand to show that a refusal empties it.
        std::wstring strText = L"stale";
        const wchar_t* pszRefused = nullptr;
        // The check on its own and the formatter must agree on every name, since the other fields
        // of the request are valid.
        EXPECT_EQ(pm::IsRequestValue(c.strPrinter), c.bCarried);
        EXPECT_EQ(pm::FormatOrderRequest(Request(c.strPrinter, abRemain, awCodes, 4), strText, &pszRefused), c.bCarried);
        if (!c.bCarried) {
            EXPECT_TRUE(strText.empty());
            EXPECT_STREQ(pszRefused, L"printer name");
            continue;
        }
        // Nine lines, one switch each, and the name comes back whole.
        const std::vector<standin::RequestLine> vecLines = standin::ParseRequestLines(strText);
        // This must stop the test on any other count, because the loop below uses the same index
        // for the nine names.
        ASSERT_EQ(vecLines.size(), 9u);
        const wchar_t* apszNames[] = {L"A", L"T", L"P", L"D", L"M", L"O", L"L", L"N", L"IC"};
        for (size_t i = 0; i < vecLines.size(); ++i) EXPECT_EQ(vecLines[i].strName, apszNames[i]);
        EXPECT_EQ(standin::RequestValue(vecLines, L"P"), c.strPrinter);
        EXPECT_EQ(standin::RequestValue(vecLines, L"T"), L"AUTO20");
        EXPECT_EQ(standin::RequestValue(vecLines, L"IC"), L"11030405");
    }
    // Every text field is checked, not only the printer name.
    pm::OrderRequest request = Request(L"P", abRemain, awCodes, 4);
    // The printer name is valid here, so the refusal has to name the port.
    request.strPortName = L"FILE:\"";
    const wchar_t* pszRefused = nullptr;
    std::wstring strText;
    EXPECT_FALSE(pm::FormatOrderRequest(request, strText, &pszRefused));
    EXPECT_STREQ(pszRefused, L"port name");
}

}  // namespace
