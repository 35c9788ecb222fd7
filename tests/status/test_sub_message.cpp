// Message B of a status: cartridge lists for the ink templates, the paper amount for the paper
// templates, and the template filling that never reads an argument it was not given.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

#include "tests/status/status_fixture.h"
#include "tests/support/test_support.h"

namespace statustest {

namespace {

// ReadyState (slots: 0 Matte Black, 1 Cyan, 2 Magenta, 3 Yellow) with some slots changed.
sim::PrinterState Inks(std::initializer_list<std::pair<int, uint8_t>> slots, int nError = 0x05) {
    sim::PrinterState state = sim::ReadyState();
    // The same byte carries a level from 0 to 100 or one of the letters 'r', 'n' and 'i' that the
    // cases pass for a cartridge in a special state.
    for (const auto& [nSlot, bRemaining] : slots) state.inks[nSlot].remaining = bRemaining;
    // The default 0x05 makes an error reply. With -1 the ready status code stays, so a warning can
    // decide the row even though a slot is at 'i'.
    if (nError >= 0) {
        state.statusCode = sim::kStatusError;
        state.errorCode = static_cast<int16_t>(nError);
    }
    return state;
}

sim::PrinterState Warnings(sim::PrinterState state, std::initializer_list<uint8_t> warnings) {
    // Appends behind the warnings already there, in the order given. 0x13 before 0x10 goes into
    // the reply that way round, while the message still lists slot 0 first.
    for (uint8_t bCode : warnings) state.warnings[state.warningCount++] = bCode;
    return state;
}

}  // namespace

using SubMessageTest = StatusTest;

// The message number decides which slot state is listed, and the slots appear in ascending order.
// A list without entries leaves the heading alone: row 2 forced on a ready reply finds no slot at
// 0, so the text is just strReplace.
TEST_F(SubMessageTest, InkTemplatesListTheCartridgesOfTheirSlots) {
    const std::wstring strReplace = L"Replace the following ink cartridges:\r\n";
    const std::wstring strLow = L"The following ink cartridges are low:\r\n";
    // Slots 0 and 1 are both empty, so the status is still ink out, but only Cyan has a name to
    // put in the list.
    sim::PrinterState photoBlack = Inks({{0, 0}, {1, 0}});
    photoBlack.inks[0].code = 0x01;  // a code slot 0 has no status name for
    struct Case {
        const char* pszName;
        sim::PrinterState state;
        int nForced;
        int nMessage;
        std::wstring strExpected;
    } const cases[] = {
        {"one slot empty", Inks({{1, 0}}), 0, 3024, strReplace + L"Cyan VK712\r\n"},
        {"two slots empty, in slot order", Inks({{2, 0}, {0, 0}}), 0, 3024,
         strReplace + L"Matte Black VK711\r\nMagenta VK713\r\n"},
        {"every slot between 1 and 100", sim::ReadyState(), 2, 3024, strReplace},
        {"a slot without a name is left out", photoBlack, 0, 3024, strReplace + L"Cyan VK712\r\n"},
        // 254 wins over 0 (real status 76); its template lists the empty slot as well.
        {"not installed and empty", Inks({{1, 'r'}, {3, 0}}), 0, 3032,
         L"These ink cartridges are not installed correctly:\r\nCyan VK712\r\nYellow VK714\r\n"},
        {"not recognised", Inks({{3, 'n'}}), 0, 3029,
         L"The printer does not recognise these ink cartridges:\r\nYellow VK714\r\n"},
        {"ink level unknown", Inks({{3, 'i'}, {2, 'i'}}), 0, 3103,
         L"The printer cannot detect the ink level of:\r\nMagenta VK713\r\nYellow VK714\r\n"},
        // 0 wins over 253 (real status 2); the empty list leaves the 253 slot out.
        {"empty and unknown", Inks({{2, 'i'}, {0, 0}}), 0, 3024, strReplace + L"Matte Black VK711\r\n"},
        {"low warnings", Warnings(sim::ReadyState(), {0x13, 0x10}), 0, 3051,
         strLow + L"Matte Black VK711\r\nYellow VK714\r\n"},
        {"a low warning of a slot at 253 is left out", Warnings(Inks({{1, 'i'}}, -1), {0x11, 0x10}), 0, 3051,
         strLow + L"Matte Black VK711\r\n"},
        // The warning flags carry no bit 4i+1: the nearly-expended list is always empty.
        {"nearly expended", Warnings(sim::ReadyState(), {0x31}), 0, 3052,
         L"The following ink cartridges are nearly expended:\r\n"},
        {"not a template", sim::ReadyState(), 0, 3004, L"The printer is ready to print."},
    };
    pm::CStatusInfo decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        StatusPtr pStatus = Create(decoder, kChannelStatus, c.state, c.nForced);
        ASSERT_NE(pStatus, nullptr);
        ASSERT_EQ(pStatus->Row().nMessageB, c.nMessage);
        // The old text must be replaced, not extended. The return value is the length of the new
        // text in characters, without a terminating null.
        std::wstring strText = L"stale";
        EXPECT_EQ(pStatus->GetSubMessage(strText), static_cast<int>(c.strExpected.size()));
        EXPECT_EQ(strText, c.strExpected);
    }
}

// The amount is the field's second and third byte, high byte first: 0x01 0x2C is 256 + 44 = 300.
// The length templates show it divided by 100, as 3.00, the others as it is. 0xFF 0xFF comes out
// as 655.35 or 65535, so the value is unsigned.
TEST_F(SubMessageTest, PaperTemplatesShowTheAmountAndMissingTextsAreEmpty) {
    struct Case {
        int nMessage;
        uint8_t bHigh, bLow;
        const wchar_t* pszExpected;
    } const cases[] = {
        {3088, 0x01, 0x2C, L"Roll paper remaining: 3.00 m"},
        {3091, 0x01, 0x2C, L"Roll paper remaining: 3.00 ft"},
        {3088, 0xFF, 0xFF, L"Roll paper remaining: 655.35 m"},
        {3088, 0x00, 0x07, L"Roll paper remaining: 0.07 m"},
        {3089, 0x01, 0x2C, L"Sheets remaining: 300"},
        {3090, 0x00, 0x2A, L"Paper remaining: 42 %"},
        {3092, 0x00, 0x00, L"Sheets remaining: 0"},
        {3093, 0xFF, 0xFF, L"Cut sheets remaining: 65535"},
        {9999, 0x01, 0x2C, L""},  // no such string
    };
    // A record as decoded from a reply with the paper field; the row is the one of a ready
    // printer with message B replaced.
    pm::CStatusInfo decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMessage);
        sim::PrinterState state = sim::ReadyState();
        state.hasPaperRemaining = true;
        // The first byte is not part of the amount; it stays 1 while the two bytes after it vary.
        state.paperRemaining[0] = 1;
        state.paperRemaining[1] = c.bHigh;
        state.paperRemaining[2] = c.bLow;
        StatusPtr pDecoded = Create(decoder, kChannelStatus, state);
        ASSERT_NE(pDecoded, nullptr);
        pm::RawStatusRecord record = {};
        ASSERT_EQ(pDecoded->GetRawStatus(record), 1);
        // A copy, so replacing message B changes neither the status table nor the row pDecoded
        // reports.
        pm::StatusInfoRow row = pDecoded->Row();
        row.nMessageB = c.nMessage;
        pm::StatusClassInfo info;
        // The info structure points at the locals record and row. Both are declared before status
        // and therefore outlive it.
        info.pStatusBuff = &record;
        info.pStatusInfo = &row;
        const pm::CPrinterStatus status(info);
        std::wstring strText = L"stale";
        EXPECT_EQ(status.GetSubMessage(strText), static_cast<int>(std::wcslen(c.pszExpected)));
        EXPECT_EQ(strText, c.pszExpected);
    }
}

// One value is passed, so one conversion is filled and any later one stays in the text as written.
// Conversions of the wrong kind are passed over, %% becomes a single %, and a * is left alone
// because it would need an argument of its own.
TEST(TemplateFillingTest, OnlyTheFirstConversionOfTheRightKindIsFilled) {
    struct TextCase {
        const wchar_t* pszTemplate;
        const wchar_t* pszValue;
        const wchar_t* pszExpected;
    } const textCases[] = {
        {L"%s %s %n %d", L"X", L"X %s %n %d"},
        {L"%d then %s", L"X", L"%d then X"},
        {L"100%% %s", L"X", L"100% X"},
        {L"%ls and %S", L"X", L"X and %S"},
        {L"%s", L"50% %s %n", L"50% %s %n"},  // the value is never read as a template
        {L"no conversion", L"X", L"no conversion"},
        {L"ends in %", L"X", L"ends in %"},
        {L"%*s %.*s", L"X", L"%*s %.*s"},
        {L"", L"X", L""},
    };
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszTemplate));
        EXPECT_EQ(pm::FormatTemplateText(c.pszTemplate, c.pszValue), c.pszExpected);
    }

    // An integer conversion shows the double as a whole number, with or without a length prefix:
    // %lld turns 300.0 into 300. In "%x %p %c %i" the first three are passed over and %i is
    // filled. Width and precision count: %5.1f gives 3.0 with two spaces in front.
    struct NumberCase {
        const wchar_t* pszTemplate;
        double dValue;
        const wchar_t* pszExpected;
    } const numberCases[] = {
        {L"%n %s %.2f %d", 3.0, L"%n %s 3.00 %d"},
        {L"%d %.2f", 300.0, L"300 %.2f"},
        {L"%5.1f|", 3.0, L"  3.0|"},
        {L"%lld and %hd", 300.0, L"300 and %hd"},
        {L"%u", 7.0, L"7"},
        {L"%x %p %c %i", 42.0, L"%x %p %c 42"},
        {L"%d %%", 42.0, L"42 %"},
        {L"%*d", 42.0, L"%*d"},
        {L"%g m", 0.5, L"0.5 m"},
    };
    for (const NumberCase& c : numberCases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszTemplate));
        EXPECT_EQ(pm::FormatTemplateNumber(c.pszTemplate, c.dValue), c.pszExpected);
    }
}

}  // namespace statustest
