// The cartridge identification tables: slot rules, colour numbers, the default ink set, and the
// text helpers of composite names and stacked product numbers.
#include "consumables/ink_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

using pm::SlotNameKind;

constexpr SlotNameKind kAllKinds[] = {SlotNameKind::Status, SlotNameKind::Warning, SlotNameKind::Order};

TEST(InkTablesTest, EverySlotTableRowIsNamedConsistentlyByAllThreeTables) {
    int nRows = 0;
    for (const pm::InkSlotRow* pRow = pm::InkSlotTable(); pRow->wInkCode != pm::INKCODE_END; ++pRow, ++nRows) {
        SCOPED_TRACE("slot " + std::to_string(pRow->nSlot) + " ink code " + std::to_string(pRow->wInkCode));
        const pm::InkCodeRow* pInk = pm::FindInkCode(pRow->wInkCode);
        ASSERT_NE(pInk, nullptr);
        EXPECT_EQ(pInk->nColorNo, pRow->nColorNo);
        const pm::SlotNameRow* pStatus = pm::FindSlotNameRow(SlotNameKind::Status, pRow->nSlot, pRow->wInkCode);
        ASSERT_NE(pStatus, nullptr);
        // The type a name row gives selects the InkInfo key of the ink itself.
        ASSERT_NE(pm::CartridgeTypeKey(pStatus->nCartridgeType), nullptr);
        EXPECT_STREQ(pm::CartridgeTypeKey(pStatus->nCartridgeType), pInk->pszTypeKey);
        for (SlotNameKind kind : kAllKinds) {
            const pm::SlotNameRow* pName = pm::FindSlotNameRow(kind, pRow->nSlot, pRow->wInkCode);
            ASSERT_NE(pName, nullptr);
            EXPECT_EQ(pName->nCartridgeType, pStatus->nCartridgeType);
            EXPECT_NE(pName->uStringId, 0u);
        }
    }
    EXPECT_EQ(nRows, 12);
}

TEST(InkTablesTest, PairsOutsideTheSlotRulesHaveNoName) {
    struct Case {
        int nSlot;
        uint16_t wInkCode;
    } const cases[] = {
        {0, 0x01},             // a photo ink in a basic slot
        {1, 0x0B},             // a basic ink in another basic ink's slot
        {5, 0x0B},             // a second cartridge in the wrong photo slot
        {4, 0x02},             // a code the printer has no cartridge for
        {8, 0x0B},             // no such slot
        {-1, 0x00},            // the tables' own end row
        {0, pm::INKCODE_END},  // the slot table's end row
    };
    for (const Case& c : cases) {
        for (SlotNameKind kind : kAllKinds) {
            EXPECT_EQ(pm::FindSlotNameRow(kind, c.nSlot, c.wInkCode), nullptr)
                << "slot " << c.nSlot << " ink code " << c.wInkCode << " kind " << static_cast<int>(kind);
        }
    }
    EXPECT_EQ(pm::CartridgeTypeKey(-1), nullptr);
    EXPECT_EQ(pm::CartridgeTypeKey(pm::kCartridgeTypeCount), nullptr);
    EXPECT_EQ(pm::FindInkCode(0x02), nullptr);
}

TEST(InkTablesTest, ColourNumbersOfSlotsAndInkCodes) {
    const int anExpected[pm::kCartridgeSlots] = {1, 2, 3, 4, 1, 5, 6, 8};
    for (int nSlot = 0; nSlot < pm::kCartridgeSlots; ++nSlot) {
        EXPECT_EQ(pm::GetDefaultInkColor(nSlot), anExpected[nSlot]) << "slot " << nSlot;
        EXPECT_EQ(pm::GetInkColorNumber(pm::DefaultInkCode(nSlot)), anExpected[nSlot]) << "slot " << nSlot;
    }
    EXPECT_EQ(pm::GetDefaultInkColor(-1), 0);
    EXPECT_EQ(pm::GetDefaultInkColor(pm::kCartridgeSlots), 0);
    EXPECT_EQ(pm::GetInkColorNumber(0x0B), 1);
    EXPECT_EQ(pm::GetInkColorNumber(0x02), 0);
    EXPECT_EQ(pm::GetInkColorNumber(pm::INKCODE_END), 0);  // the end row is no ink
}

TEST(InkTablesTest, TheDefaultInkSetNamesEverySlotAndNeedsSixteenBytes) {
    uint16_t awCodes[pm::kCartridgeSlots + 1];
    std::fill(std::begin(awCodes), std::end(awCodes), uint16_t{0xBEEF});
    EXPECT_FALSE(pm::GetDefaultInkCodes(nullptr, sizeof(awCodes)));
    EXPECT_FALSE(pm::GetDefaultInkCodes(awCodes, 15));
    EXPECT_EQ(awCodes[0], 0xBEEF);

    ASSERT_TRUE(pm::GetDefaultInkCodes(awCodes, 16));
    EXPECT_EQ(awCodes[pm::kCartridgeSlots], 0xBEEF);  // nothing beyond the eight codes
    for (int nSlot = 0; nSlot < pm::kCartridgeSlots; ++nSlot) {
        EXPECT_TRUE(pm::IsSlotTableInkCode(awCodes[nSlot]));
        EXPECT_NE(pm::FindSlotNameRow(SlotNameKind::Status, nSlot, awCodes[nSlot]), nullptr) << "slot " << nSlot;
    }
    // Slots 4 to 7 of the default set hold the photo inks.
    pm::RawStatusRecord record;
    pm::SetStatusDefaults(record);
    std::copy(awCodes, awCodes + pm::kCartridgeSlots, record.awInkCode);
    EXPECT_EQ(pm::InkSetNameId(record), pm::IDS_INKSET_PHOTO);
}

TEST(InkTablesTest, CompositeNamesOnlyForSlotsFourToSevenInTheSpecialStates) {
    struct Case {
        int nSlot;
        uint64_t qwInkState;
        bool bComposite;
    } const cases[] = {
        {4, 0x02, true},
        {5, 0x04, true},
        {6, 0x08, true},
        {7, 0x0E, true},
        {5, 0x00, false},
        {5, 0x01, false},                 // slot 0 empty: bit 0
        {5, 0x10, false},                 // a state of slot 1
        {5, uint64_t{0x0E} << 32, false}, // high word only
        {0, 0x0E, false},
        {3, 0x0E, false},
        {8, 0x0E, false},
        {-1, 0x0E, false},
    };
    for (const Case& c : cases) {
        pm::RawStatusRecord record;
        pm::SetStatusDefaults(record);
        record.Condition.qwError = c.qwInkState;
        EXPECT_EQ(pm::UsesCompositeName(record, c.nSlot), c.bComposite) << "slot " << c.nSlot << " state " << c.qwInkState;
    }
}

TEST(InkTablesTest, InkSetOfSlotsFourToSeven) {
    struct Case {
        uint16_t awCodes[pm::kCartridgeSlots];
        unsigned uExpected;
    } const cases[] = {
        {{0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x07, 0x0A}, pm::IDS_INKSET_PHOTO},
        {{0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x07, 0x0A}, pm::IDS_INKSET_PHOTO},  // slots 0-3 do not count
        {{0x0B, 0x03, 0x04, 0x05, 0x0B, 0x03, 0x04, 0x05}, pm::IDS_INKSET_SECOND_BASIC},
        {{0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x04, 0x05}, 0},  // mixed
        {{0x0B, 0x03, 0x04, 0x05, 0x0A, 0x07, 0x06, 0x01}, 0},  // the photo inks in other slots
        {{}, 0},
    };
    for (const Case& c : cases) {
        pm::RawStatusRecord record;
        pm::SetStatusDefaults(record);
        std::copy(std::begin(c.awCodes), std::end(c.awCodes), record.awInkCode);
        EXPECT_EQ(pm::InkSetNameId(record), c.uExpected);
    }
}

TEST(InkTablesTest, CompositeFormatsTakeTwoTextsAndNoMore) {
    struct Case {
        const wchar_t* pszFormat;
        const wchar_t* pszExpected;
    } const cases[] = {
        {L"Photo (%s) or Matte (%s)", L"Photo (A/B) or Matte (C)"},
        {L"%s%s", L"A/BC"},
        {L"100%% %s", L"100% A/B"},
        {L"%s %d %s %s %", L"A/B %d C %s %"},  // other specifiers and a third text stay as they are
        {L"no texts", L"no texts"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pm::FormatCompositeName(c.pszFormat, L"A/B", L"C"), c.pszExpected);
    }
}

TEST(InkTablesTest, StackedAlternativesStopAtTheLimit) {
    struct Case {
        const wchar_t* pszText;
        size_t nMaxChars;
        bool bResult;
        const wchar_t* pszExpected;
    } const cases[] = {
        {L"VK1/VK2", 127, true, L"VK1\r\nVK2"},
        {L"VK1/VK2/VK3", 127, true, L"VK1\r\nVK2\r\nVK3"},
        {L"VK1", 127, true, L"VK1"},
        {L"/", 127, true, L"\r\n"},
        {L"", 127, true, L""},
        {L"AB/C/D", 7, false, L"AB\r\nC/D"},  // the second rewrite would need 8 characters
        {L"AB/C", 4, false, L"AB/C"},
    };
    for (const Case& c : cases) {
        std::wstring strText = c.pszText;
        EXPECT_EQ(pm::StackAlternatives(strText, c.nMaxChars), c.bResult);
        EXPECT_EQ(strText, c.pszExpected);
    }
}

}  // namespace
