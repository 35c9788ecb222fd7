// Cartridge names and product numbers from the resource library and the driver's data file:
// CPrnInkInfo, the slot lookups of CPrnSlotInkInfo and the ink set name.
#include "consumables/cartridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "tests/consumables/cartridge_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace carttest;

// Passed where opening the printer has to fail, so no printer on the test machine may have this
// name.
constexpr wchar_t kNoSuchPrinter[] = L"PM Cartridge No Such Printer";

// Builds a default record with one ink code and the given state. A slot outside the array leaves
// the ink codes at their defaults, which lets the cases with slots such as -1 or INT_MAX build a
// record without writing out of bounds. The state replaces the whole of qwError.
pm::RawStatusRecord RecordWith(int nSlot, uint16_t wInkCode, uint64_t qwInkState) {
    pm::RawStatusRecord record;
    pm::SetStatusDefaults(record);
    if (nSlot >= 0 && nSlot < static_cast<int>(pm::kMaxInkSlots)) record.awInkCode[nSlot] = wInkCode;
    record.Condition.qwError = qwInkState;
    return record;
}

TEST_F(CartridgeTest, NamesComeFromTheGivenOrTheCurrentResourceLibrary) {
    std::wstring strName;
    EXPECT_TRUE(pm::CPrnInkInfo(Resources()).GetCardridgeTypeName(31401, strName));
    EXPECT_EQ(strName, L"Cyan");
    // Filling the string first shows that a failed lookup empties it; an untouched string would
    // still read "stale". The other tests use the same device.
    strName = L"stale";
    EXPECT_FALSE(pm::CPrnInkInfo(Resources()).GetCardridgeTypeName(4106, strName));  // no such string
    EXPECT_EQ(strName, L"");

    {
        // The block ends before the next CCurrentResources is made, so that one saves the original
        // handles and not the ones set here.
        CCurrentResources current(Resources());
        EXPECT_TRUE(pm::CPrnInkInfo().GetCardridgeTypeName(31401, strName));
        EXPECT_EQ(strName, L"Cyan");
    }
    // Without any resource library nothing is loaded, not even from the program itself.
    CCurrentResources none(nullptr);
    // strName still holds "Cyan" from the block above, so the check for an empty string has
    // something to detect.
    EXPECT_FALSE(pm::CPrnInkInfo().GetCardridgeTypeName(31401, strName));
    EXPECT_EQ(strName, L"");
}

// An absent entry and an empty one give the same answer, false with an empty string, while a value
// that is too long counts as success: the 200 sevens come back cut to kInkInfoEntryChars - 1
// characters. The type rows cover the first number past the range, one far beyond it and a
// negative one.
TEST_F(CartridgeTest, InkInfoEntriesOfADataFile) {
    struct Case {
        const char* pszWhat;
        int nType;
        bool bResult;
        std::wstring strExpected;
    } const cases[] = {
        {"present", TYPE_MK, true, kNumberMK},
        {"absent", TYPE_LK, false, L""},
        {"empty", TYPE_RD, false, L""},
        {"cut at the value limit", TYPE_OR, true, OverlongNumberOR().substr(0, pm::kInkInfoEntryChars - 1)},
        {"type 16", pm::kCartridgeTypeCount, false, L""},
        {"type above 16", 1000, false, L""},
        {"negative type", -1, false, L""},
    };
    const pm::CPrnInkInfo info(Resources());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::wstring strEntry = L"stale";
        EXPECT_EQ(info.GetInkInfoEntry(DataFile(), c.nType, strEntry), c.bResult);
        EXPECT_EQ(strEntry, c.strExpected);
    }
    std::wstring strEntry;
    // Only the file name differs from the "present" case, so the failure comes from the missing
    // file and not from the type.
    EXPECT_FALSE(info.GetInkInfoEntry(DataFile() + L".missing", TYPE_MK, strEntry));
}

TEST_F(CartridgeTest, ProductNumbersOfAPrinterPlainAndStacked) {
    const std::wstring strLong = LongNumberBK();
    // Replaces the first "/" (index 3) by a two-character line break: 3 + 2 + 122 makes 127
    // characters. Replacing the second one as well would make 128.
    const std::wstring strLongStackedOnce = strLong.substr(0, 3) + L"\r\n" + strLong.substr(4);
    struct Case {
        const char* pszWhat;
        std::wstring strPrinter;
        int nType;
        bool bPlain;
        std::wstring strPlain;
        bool bStacked;
        std::wstring strStacked;
    } const cases[] = {
        {"one number", kPrinterName, TYPE_MK, true, kNumberMK, true, kNumberMK},
        {"two alternatives", kPrinterName, TYPE_PK, true, kNumberPK, true, L"VK715\r\nVK715XL"},
        {"three alternatives", kPrinterName, TYPE_CL, true, kNumberCL, true, L"VK720\r\nVK721\r\nVK722"},
        // Stacked, the second "/" would take the text past 127 characters: it keeps the first.
        {"too long stacked", kPrinterName, TYPE_BK, true, strLong, false, strLongStackedOnce},
        {"no entry", kPrinterName, TYPE_LK, false, L"", false, L""},
        {"type 16", kPrinterName, pm::kCartridgeTypeCount, false, L"", false, L""},
        {"unknown printer", kNoSuchPrinter, TYPE_MK, false, L"", false, L""},
        {"no printer", L"", TYPE_MK, false, L"", false, L""},
    };
    const pm::CPrnInkInfo info(Resources());
    // The two forms are checked separately because they can differ for the same entry. For the
    // long number the plain call succeeds, while the stacked call returns false and still delivers
    // the partly stacked text, so false does not imply an empty string here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::wstring strOut = L"stale";
        EXPECT_EQ(info.GetVifInkInfo(c.strPrinter, c.nType, strOut), c.bPlain);
        EXPECT_EQ(strOut, c.strPlain);
        strOut = L"stale";
        EXPECT_EQ(info.GetVifInkInfoVertical(c.strPrinter, c.nType, strOut), c.bStacked);
        EXPECT_EQ(strOut, c.strStacked);
        // The longest stacked text has 127 characters, so this holds only while
        // kProductNumberChars is at least 128.
        EXPECT_LT(strOut.size(), static_cast<size_t>(pm::kProductNumberChars));
    }
}

// The returned pointer is read again after later calls on the same object, so a failed call may
// neither change nor release the text of the last success. The text is the name, a space and the
// plain number, as in "Cyan" and "VK712".
TEST_F(CartridgeTest, NameAndNumberTogetherKeepTheLastSuccess) {
    pm::CPrnInkInfo info(Resources());
    const wchar_t* pszFirst = info.GetCardridgeTypeNum(kPrinterName, 4101, TYPE_CY);
    ASSERT_NE(pszFirst, nullptr);
    EXPECT_STREQ(pszFirst, L"Cyan VK712");

    // Each row spoils one input of a call that otherwise works: the printer, the string id or the
    // type.
    struct Case {
        const char* pszWhat;
        const wchar_t* pszPrinter;
        UINT uNameId;
        int nType;
    } const failures[] = {
        {"unknown printer", kNoSuchPrinter, 4101, TYPE_CY},
        {"no printer", L"", 4101, TYPE_CY},
        {"no such string", kPrinterName, 4106, TYPE_CY},
        {"no product number", kPrinterName, 4108, TYPE_LK},
        {"type 16", kPrinterName, 4101, pm::kCartridgeTypeCount},
    };
    // All failures run on the one object that produced pszFirst; a new object per row would not
    // show that the earlier result survives.
    for (const Case& c : failures) {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(info.GetCardridgeTypeNum(c.pszPrinter, c.uNameId, c.nType), nullptr);
        EXPECT_STREQ(pszFirst, L"Cyan VK712");  // the previous result is still there
    }

    // A success after the failures shows that the object is still usable. pszFirst is not read
    // from here on, since this call may replace its text. The number keeps its "/" and is not
    // stacked.
    const wchar_t* pszSecond = info.GetCardridgeTypeNum(kPrinterName, 4100, TYPE_PK);
    ASSERT_NE(pszSecond, nullptr);
    EXPECT_STREQ(pszSecond, L"Photo Black VK715/VK715XL");
}

TEST_F(CartridgeTest, SlotNamesForStatusMessages) {
    constexpr uint64_t kNone = 0;
    // The result tells whether slot and ink code belong together, not whether there is a text:
    // slot 7 with 0x0A gives true and an empty string. Ink code 0x0B is accepted in slots 0 and 4
    // but refused in slot 5. In slots 4 to 7 a state bit of 0x02, 0x04 or 0x08 selects the text
    // naming both cartridges; 0x01, 0x10 and the same bits moved up by 32 do not. For example,
    // slot 5 with 0x03 changes from "Cyan 2 VK712" to "Light Cyan (VK716) or Cyan (VK712)".
    struct Case {
        int nSlot;
        uint16_t wInkCode;
        uint64_t qwInkState;
        bool bResult;
        const wchar_t* pszExpected;
    } const cases[] = {
        {0, 0x0B, kNone, true, L"Matte Black VK711"},
        {0, 0x0B, 0x0E, true, L"Matte Black VK711"},  // basic slots are never composite
        {3, 0x05, 0x02, true, L"Yellow VK714"},
        {4, 0x01, kNone, true, L"Photo Black VK715/VK715XL"},
        {4, 0x0B, kNone, true, L"Matte Black 2 VK711"},
        {4, 0x0B, 0x04, true, L"Photo Black (VK715/VK715XL) or Matte Black (VK711)"},
        {5, 0x06, kNone, true, L"Light Cyan VK716"},
        {5, 0x03, kNone, true, L"Cyan 2 VK712"},
        {5, 0x03, 0x02, true, L"Light Cyan (VK716) or Cyan (VK712)"},
        {5, 0x03, 0x04, true, L"Light Cyan (VK716) or Cyan (VK712)"},
        {5, 0x03, 0x08, true, L"Light Cyan (VK716) or Cyan (VK712)"},
        {5, 0x03, 0x01, true, L"Cyan 2 VK712"},
        {5, 0x03, 0x10, true, L"Cyan 2 VK712"},
        {5, 0x03, uint64_t{0x0E} << 32, true, L"Cyan 2 VK712"},
        {6, 0x04, 0x02, true, L"Light Magenta (VK717) or Magenta (VK713)"},
        // No LK product number: the plain name is empty, the composite one has an empty part.
        {7, 0x0A, kNone, true, L""},
        {7, 0x0A, 0x08, true, L"Light Black () or Yellow (VK714)"},
        {0, 0x01, kNone, false, L""},
        {5, 0x0B, kNone, false, L""},
        {2, 0x00, kNone, false, L""},
        {8, 0x0B, kNone, false, L""},
        {9, 0x0B, kNone, false, L""},
        {-1, 0x0B, kNone, false, L""},
        // Slots beyond the record's ink codes.
        {10, 0x0B, kNone, false, L""},
        {1000, 0x0B, kNone, false, L""},
        {INT_MAX, 0x0B, kNone, false, L""},
    };
    // One object serves all rows, so a result must not depend on the slot asked for before.
    pm::CPrnSlotInkInfo info(kPrinterName, Resources());
    for (const Case& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.nSlot) + " ink code " + std::to_string(c.wInkCode) + " state " +
                     std::to_string(c.qwInkState));
        std::wstring strOut = L"stale";
        EXPECT_EQ(info.GetSlotCartridgeName(RecordWith(c.nSlot, c.wInkCode, c.qwInkState), c.nSlot, strOut),
                  c.bResult);
        EXPECT_EQ(strOut, c.pszExpected);
    }

    // A printer that cannot be read still has the slot's row: true, without a text.
    pm::CPrnSlotInkInfo unknown(kNoSuchPrinter, Resources());
    std::wstring strOut = L"stale";
    EXPECT_TRUE(unknown.GetSlotCartridgeName(RecordWith(1, 0x03, 0), 1, strOut));
    EXPECT_EQ(strOut, L"");
}

TEST_F(CartridgeTest, SlotNumbersAndOrderNames) {
    // The number follows the ink code, while the name lists both cartridges the slot can take:
    // slot 4 gives "Photo Black / Matte Black" for 0x01 and for 0x0B, but VK715 and VK715XL
    // stacked for the first and VK711 for the second. Slot 7 shows that the names succeed even
    // when the number lookup fails.
    struct Case {
        int nSlot;
        uint16_t wInkCode;
        bool bNumber;
        const wchar_t* pszNumber;
        bool bNames;
        const wchar_t* pszName;
    } const cases[] = {
        {0, 0x0B, true, L"VK711", true, L"Matte Black"},
        {4, 0x01, true, L"VK715\r\nVK715XL", true, L"Photo Black / Matte Black"},
        {4, 0x0B, true, L"VK711", true, L"Photo Black / Matte Black"},
        {5, 0x03, true, L"VK712", true, L"Light Cyan / Cyan"},
        {7, 0x0A, false, L"", true, L"Light Black / Yellow"},  // no LK product number
        {1, 0x05, false, L"", false, L""},
        {8, 0x0B, false, L"", false, L""},
        {-1, 0x0B, false, L"", false, L""},
    };
    const pm::CPrnSlotInkInfo info(kPrinterName, Resources());
    for (const Case& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.nSlot) + " ink code " + std::to_string(c.wInkCode));
        std::wstring strNumber = L"stale";
        EXPECT_EQ(info.GetSlotCartridgeNumber(c.wInkCode, c.nSlot, strNumber), c.bNumber);
        EXPECT_EQ(strNumber, c.pszNumber);
        std::wstring strName = L"stale";
        // Both calls write strNumber. Without this reset, a GetSlotOrderNames that left it alone
        // would pass on the value from the call before.
        strNumber = L"stale";
        EXPECT_EQ(info.GetSlotOrderNames(c.wInkCode, c.nSlot, strName, strNumber), c.bNames);
        EXPECT_EQ(strName, c.pszName);
        EXPECT_EQ(strNumber, c.pszNumber);
    }
}

TEST_F(CartridgeTest, InkSetNames) {
    // A set is named only when all four codes fit it. The third row takes two codes from each of
    // the rows above it and gets no name.
    struct Case {
        uint16_t awCodes[4];  // slots 4 to 7
        bool bResult;
        const wchar_t* pszExpected;
    } const cases[] = {
        {{0x01, 0x06, 0x07, 0x0A}, true, L"Photo ink set"},
        {{0x0B, 0x03, 0x04, 0x05}, true, L"Double colour ink set"},
        {{0x01, 0x06, 0x04, 0x05}, false, L""},
        {{0x00, 0x00, 0x00, 0x00}, false, L""},
    };
    for (const Case& c : cases) {
        pm::RawStatusRecord record;
        pm::SetStatusDefaults(record);
        // Fills indexes 4 to 7 and leaves the other slots at their defaults.
        std::copy(std::begin(c.awCodes), std::end(c.awCodes), record.awInkCode + 4);
        std::wstring strOut = L"stale";
        EXPECT_EQ(pm::GetInkSetName(record, strOut, Resources()), c.bResult);
        EXPECT_EQ(strOut, c.pszExpected);
    }

    pm::RawStatusRecord photo;
    pm::SetStatusDefaults(photo);
    // Reuses the first row, so the photo set has to stay at the head of the table.
    std::copy(std::begin(cases[0].awCodes), std::end(cases[0].awCodes), photo.awInkCode + 4);
    std::wstring strOut;
    {
        CCurrentResources current(Resources());
        EXPECT_TRUE(pm::GetInkSetName(photo, strOut));
        EXPECT_EQ(strOut, L"Photo ink set");
    }
    CCurrentResources none(nullptr);
    // The same record was named just above, so this failure comes from the missing resource module
    // alone.
    EXPECT_FALSE(pm::GetInkSetName(photo, strOut));
}

}  // namespace
