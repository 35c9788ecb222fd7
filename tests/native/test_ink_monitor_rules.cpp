// The rules of the ink monitor pop-ups as tables: the colour table, the per-ink bookkeeping of
// one status, the pop-ups a status asks for, when one is due, the mutex names and the parameter
// text with the names it cannot carry; and which addresses count as web addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "consumables/ink_monitor_rules.h"
#include "core/decoding/status_decoder.h"
#include "outside/request_lines.h"
#include "shared/web_address.h"

namespace {

// The code is looked up as a whole 16-bit value. 0x105 has the low byte 5, which alone would be Y,
// yet it must give null.
TEST(InkMonitorColours, TheTableInItsOrderAndNothingElse) {
    struct Case {
        uint16_t wCode;
        const wchar_t* pszText;  // null: not in the table
    } const cases[] = {
        {5, L"Y"}, {1, L"BK"}, {6, L"LC"}, {7, L"LM"}, {4, L"M"}, {3, L"C"},
        {0x0B, nullptr}, {0x0A, nullptr}, {0, nullptr}, {2, nullptr}, {0x105, nullptr},
    };
    for (const Case& c : cases) {
        const wchar_t* pszText = pm::InkMonitorColourText(c.wCode);
        if (c.pszText == nullptr) {
            EXPECT_EQ(pszText, nullptr) << c.wCode;
        } else {
            // A null here ends the whole test, so the rows after it are not run.
            ASSERT_NE(pszText, nullptr) << c.wCode;
            EXPECT_STREQ(pszText, c.pszText);
        }
    }
}

// UpdatePopupInk first compares the colour, and a change restarts the ink at level 100 with both
// pop-up values at 0. It then compares and stores the level. The order decides the result: for
// {BK, 2, 5, 1} with C at 40 the restart puts 100 in place of 5, so 40 is no rise; compared with
// the old 5 it would be one.
TEST(InkMonitorBookkeeping, ANewColourRestartsTheInkAndARisingLevelClearsItsPopup) {
    struct Case {
        const char* pszName;
        // The values stand in the order colour, dwPopup, dwInkRemain, dwIsPopup, so {BK, 2, 5, 1}
        // is an ink last seen at 5.
        pm::PopupInkState before;
        const wchar_t* pszColour;
        uint8_t bLevel;
        // bLevelStored is false for the level bytes 253 to 255 alone. 252 passes as a level and
        // even counts as a rise over 20.
        bool bColourChanged, bLevelRose, bLevelStored;
        // A rising level clears dwPopup and leaves dwIsPopup as it was (1 stays 1); a new colour
        // clears both.
        uint32_t dwPopup, dwInkRemain, dwIsPopup;
    } const cases[] = {
        {"falling level keeps the pop-up state", {L"BK", 1, 40, 0}, L"BK", 30, false, false, true, 1, 30, 0},
        {"same level", {L"BK", 2, 30, 1}, L"BK", 30, false, false, true, 2, 30, 1},
        {"rising level: a refilled or new cartridge", {L"BK", 2, 5, 1}, L"BK", 90, false, true, true, 0, 90, 1},
        {"a new colour restarts before the level is stored", {L"BK", 2, 5, 1}, L"C", 40, true, false, true, 0, 40, 0},
        {"a new colour and a full cartridge", {L"BK", 2, 5, 1}, L"C", 100, true, false, true, 0, 100, 0},
        {"first sight of an ink", {L"", 0, 0, 0}, L"Y", 60, true, false, true, 0, 60, 0},
        {"no level (255): nothing stored", {L"M", 1, 20, 0}, L"M", 0xFF, false, false, false, 1, 20, 0},
        {"no level (254)", {L"M", 1, 20, 0}, L"M", 0xFE, false, false, false, 1, 20, 0},
        {"no level (253)", {L"M", 1, 20, 0}, L"M", 0xFD, false, false, false, 1, 20, 0},
        {"a level byte of 252 is a level", {L"M", 1, 20, 0}, L"M", 0xFC, false, true, true, 0, 0xFC, 0},
        {"no level on a new colour keeps 100", {L"M", 1, 20, 0}, L"LC", 0xFF, true, false, false, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // UpdatePopupInk changes the state in place, so each row works on its own copy.
        pm::PopupInkState state = c.before;
        const pm::PopupInkUpdate update = pm::UpdatePopupInk(state, c.pszColour, c.bLevel);
        EXPECT_EQ(update.bColourChanged, c.bColourChanged);
        EXPECT_EQ(update.bLevelRose, c.bLevelRose);
        EXPECT_EQ(update.bLevelStored, c.bLevelStored);
        // The new colour is taken over even when no level is stored: M at 20 becomes LC at 100 for
        // the level byte 255.
        EXPECT_EQ(state.strColor, c.pszColour);
        EXPECT_EQ(state.dwPopup, c.dwPopup);
        EXPECT_EQ(state.dwInkRemain, c.dwInkRemain);
        EXPECT_EQ(state.dwIsPopup, c.dwIsPopup);
    }
}

// Builds a status with the given error code, ink levels and warning codes. The counts take the
// full length of the vectors while the copies stop at the ends of the record's arrays, so a count
// can be larger than what was copied.
pm::RawStatusRecord Record(uint8_t bError, const std::vector<uint8_t>& vecRemain, const std::vector<uint8_t>& vecWarnings) {
    pm::RawStatusRecord record;
    // The defaults go in first because the lines below replace some of them. Slots that are not
    // filled here keep their default value.
    pm::SetStatusDefaults(record);
    record.bStatusCode = 0;
    record.bErrorCode = bError;
    record.bInkCount = static_cast<uint8_t>(vecRemain.size());
    for (size_t i = 0; i < vecRemain.size() && i < pm::kMaxInkSlots; ++i) record.abInkRemain[i] = vecRemain[i];
    record.bWarningCount = static_cast<uint8_t>(vecWarnings.size());
    for (size_t i = 0; i < vecWarnings.size() && i < pm::kMaxWarnings; ++i) record.abWarning[i] = vecWarnings[i];
    return record;
}

// Writes launches as short text for a failed comparison: ink out for ink 0 and then ink low for
// ink 1 reads "E0 W1" in the table's letters but "E0 L1 " here. A kind other than "L" is shown as
// E.
std::string Describe(const std::vector<pm::InkMonitorLaunch>& vecLaunches) {
    std::string strOut;
    for (const pm::InkMonitorLaunch& l : vecLaunches) {
        strOut += (std::wstring(l.pszKind) == L"L" ? "L" : "E") + std::to_string(l.nInk) + " ";
    }
    return strOut;
}

// The plan is made in two passes. With error 0x05 each counted ink at 0 asks for an ink-out
// pop-up; after that each warning from 0x10 upwards asks for ink low, with the ink index as its
// distance from 0x10. So 0x12 gives ink 2, while 0x30 is no ink of a four-ink model and is
// dropped. The level is not consulted for a warning: the last check gets ink low for an ink at 40.
TEST(InkMonitorLaunches, InkOutForEmptyInksThenInkLowPerWarning) {
    using L = pm::InkMonitorLaunch;
    const wchar_t* E = pm::INKMONITOR_END;
    const wchar_t* W = pm::INKMONITOR_LOW;
    struct Case {
        const char* pszName;
        pm::RawStatusRecord record;
        // The model's number of inks limits both passes. With 4, an empty slot 4 and the warning
        // 0x14 ask for nothing; with 12, the record's last slot, index 9, still counts.
        int nInkColorNum;
        std::vector<L> vecExpected;
    };
    const std::vector<Case> cases = {
        {"ink out: every empty ink", Record(0x05, {0, 40, 0, 60}, {}), 4, {{E, 0}, {E, 2}}},
        {"empty inks without the ink-out error ask nothing", Record(0x04, {0, 40, 0, 60}, {}), 4, {}},
        {"an empty ink beyond the model's inks", Record(0x05, {40, 40, 40, 40, 0}, {}), 4, {}},
        {"ink low per warning, in warning order", Record(0xFF, {40, 9, 8, 60}, {0x12, 0x30, 0x11}), 4,
         {{W, 2}, {W, 1}}},
        {"a warning beyond the model's inks", Record(0xFF, {40, 9, 8, 60, 5}, {0x14}), 4, {}},
        {"ink out first, then ink low", Record(0x05, {0, 9, 60, 60}, {0x11}), 4, {{E, 0}, {W, 1}}},
        {"the same warning twice asks twice", Record(0xFF, {40, 9, 60, 60}, {0x11, 0x11}), 4, {{W, 1}, {W, 1}}},
        {"a model of twelve inks counts the record's ten", Record(0x05, {40, 40, 40, 40, 40, 40, 40, 40, 40, 0}, {0x19}),
         12, {{E, 9}, {W, 9}}},
        {"no inks", Record(0x05, {0, 0}, {0x10}), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<L> vecLaunches = pm::PlanInkMonitorLaunches(c.record, c.nInkColorNum);
        EXPECT_EQ(vecLaunches, c.vecExpected) << Describe(vecLaunches);
    }
    // A warning count beyond the record's codes reads the thirty codes only.
    pm::RawStatusRecord record = Record(0xFF, {40, 40, 40, 40}, {});
    // The count is raised by hand after Record() has set it to 0 for the empty list. The codes
    // before the last one are still the defaults and must lead to no launch.
    record.bWarningCount = 200;
    // The last code of the array has to be read: 0x13 gives ink 3.
    record.abWarning[pm::kMaxWarnings - 1] = 0x13;
    EXPECT_EQ(pm::PlanInkMonitorLaunches(record, 4), (std::vector<L>{{W, 3}}));
}

// Ink low is due only while dwPopup is 0, ink out until it is 2. One cartridge can therefore go
// from 0 to 1 with "L" and on to 2 with "E", after which neither is due. The kind is compared with
// its case: "l" at 1 is due like an unknown kind, where "L" at 1 is not.
TEST(InkMonitorPopupDue, OncePerCartridgeAndInkOutAlsoAfterInkLow) {
    struct Case {
        const wchar_t* pszKind;
        uint32_t dwPopup;
        bool bDue;
        // PopupAfterLaunch looks at the kind alone, so its result is meant for a pop-up that was
        // due. Stored for an "L" that was not due at 2, it would take the state back to 1 and make
        // ink out due again.
        uint32_t dwAfter;
    } const cases[] = {
        {L"L", 0, true, 1},  {L"L", 1, false, 1}, {L"L", 2, false, 1}, {L"E", 0, true, 2}, {L"E", 1, true, 2},
        {L"E", 2, false, 2}, {L"", 2, true, 2},   {L"X", 2, true, 2},  {L"l", 1, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pszKind)) + " Popup " + std::to_string(c.dwPopup));
        EXPECT_EQ(pm::IsInkMonitorPopupDue(c.pszKind, c.dwPopup), c.bDue);
        EXPECT_EQ(pm::PopupAfterLaunch(c.pszKind), c.dwAfter);
    }
}

// Windows takes a backslash in a mutex name as the end of a namespace prefix, so a network
// printer's name needs its backslashes replaced. Forward slashes already in the name stay, and the
// ink index is padded to two digits: 9 gives "a/b09".
TEST(InkMonitorMutex, ForwardSlashesAndTwoDigits) {
    EXPECT_EQ(pm::InkMonitorMutexBase(L"\\\\server\\queue"), L"//server/queue");
    EXPECT_EQ(pm::InkMonitorMutexName(L"\\\\server\\queue", 3), L"//server/queue03");
    EXPECT_EQ(pm::InkMonitorMutexName(L"VOREK VK-S700", 0), L"VOREK VK-S700" L"00");
    EXPECT_EQ(pm::InkMonitorMutexName(L"a/b", 9), L"a/b09");
}

// The request is checked as exact text and then read back through ParseRequestLines, so a change
// of the format has to suit both.
TEST(InkMonitorRequest, SevenLinesAndTheNamesItCannotCarry) {
    pm::InkMonitorRequest request;
    request.strPrinterName = L"\\\\server\\VK S700";
    request.strDriverName = L"VOREK VK-S700 Series";
    request.strPortName = L"LPT1:";
    request.strModelId = L"VK-S700";
    request.strKind = L"L";
    request.nInk = 3;
    std::wstring strText;
    ASSERT_EQ(pm::FormatInkMonitorRequest(request, strText), pm::InkMonitorRefusal::None);
    EXPECT_EQ(strText, L"/PPOP\n /p\"\\\\server\\VK S700\"\n /d\"VOREK VK-S700 Series\"\n /o\"LPT1:\"\n"
                       L" /m\"VK-S700\"\n /PS \"L\"\n /X \"03\"\n");
    // The last member of a parsed line tells whether it had a quoted value; it is false for PPOP,
    // which stands alone.
    const std::vector<standin::RequestLine> vecLines = standin::ParseRequestLines(strText);
    const std::vector<standin::RequestLine> vecExpected = {
        {L"PPOP", L"", false}, {L"p", L"\\\\server\\VK S700", true}, {L"d", L"VOREK VK-S700 Series", true},
        {L"o", L"LPT1:", true}, {L"m", L"VK-S700", true}, {L"PS", L"L", true}, {L"X", L"03", true}};
    EXPECT_EQ(vecLines, vecExpected);

    using R = pm::InkMonitorRefusal;
    // Each row replaces one field of the valid request above, so the refusal can come from that
    // field only.
    struct Case {
        const char* pszName;
        // The row owns its text because the request's fields are views, and the text must outlive
        // the call.
        std::wstring strValue;
        int nField;  // 0 printer, 1 driver, 2 port, 3 model, 4 kind
        R refusal;
    };
    const std::vector<Case> cases = {
        {"no printer", L"", 0, R::NoPrinterName},
        {"no driver", L"", 1, R::NoDriverName},
        {"no port", L"", 2, R::NoPortName},
        {"no model ID", L"", 3, R::NoModelId},
        {"no kind", L"", 4, R::NoKind},
        {"a quote in the printer name", L"VK\" /PS \"E", 0, R::NotARequestValue},
        {"a line break in the printer name", L"VK\n/X \"07\"", 0, R::NotARequestValue},
        {"a printer name of 260 characters", std::wstring(260, L'p'), 0, R::NotARequestValue},
        {"a printer name of 259 characters", std::wstring(259, L'p'), 0, R::None},
        {"slashes in the printer name", L"a/b /PS x", 0, R::None},
        {"a quote in the port", L"LPT\"1", 2, R::NotARequestValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        pm::InkMonitorRequest changed = request;
        // The order of these pointers must match the numbers of nField. A new field belongs in
        // both places.
        std::wstring_view* fields[] = {&changed.strPrinterName, &changed.strDriverName, &changed.strPortName,
                                       &changed.strModelId, &changed.strKind};
        *fields[c.nField] = c.strValue;
        // The old text shows that a refusal empties the output instead of leaving an earlier
        // request in it.
        std::wstring strOut = L"stale";
        EXPECT_EQ(pm::FormatInkMonitorRequest(changed, strOut), c.refusal);
        if (c.refusal != R::None) {
            EXPECT_TRUE(strOut.empty());
            continue;
        }
        // An accepted name adds no line. "a/b /PS x" stays inside its quotes, so the kind still
        // reads back as "L" and not as x.
        EXPECT_EQ(std::count(strOut.begin(), strOut.end(), L'\n'), 7);
        const std::vector<standin::RequestLine> vecParsed = standin::ParseRequestLines(strOut);
        ASSERT_EQ(vecParsed.size(), 7u);
        EXPECT_EQ(standin::RequestValue(vecParsed, L"p"), changed.strPrinterName);
        EXPECT_EQ(standin::RequestValue(vecParsed, L"PS"), L"L");
        EXPECT_EQ(standin::RequestValue(vecParsed, L"X"), L"03");
    }
}

TEST(WebAddress, OnlyHttpAndHttpsAddressesWithNothingThatEndsThemEarly) {
    struct Case {
        const wchar_t* pszAddress;
        bool bWeb;
    } const cases[] = {
        {L"https://www.vorek.example/ink/order?model=VK-S700", true},
        {L"http://shop.example/", true},
        {L"HTTPS://SHOP.EXAMPLE", true},
        {L"https://www.vorek.example/redirect?to=https://shop.example/a%20b", true},
        {L"https://", false},
        {L"https:///path", false},
        {L"", false},
        {L"ftp://shop.example/", false},
        {L"file:///C:/windows/system32/calc.exe", false},
        {L"C:\\windows\\system32\\calc.exe", false},
        {L"calc.exe", false},
        {L"javascript:alert(1)", false},
        {L"mailto:ink@vorek.example", false},
        {L"httpx://shop.example", false},
        {L" https://shop.example", false},
        {L"https://shop.example/ a", false},
        {L"https://shop.example/\" --new-window \"x", false},
        {L"https://shop.example/\n", false},
        {L"https://shop.example/<script>", false},
        {L"https://shop.example/\u00a0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pm::IsWebAddress(c.pszAddress), c.bWeb) << testing::PrintToString(std::wstring(c.pszAddress));
    }
}

}  // namespace
