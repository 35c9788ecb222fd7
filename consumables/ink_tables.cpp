/*
 * Answers questions about cartridge slots and ink codes by scanning small constant tables from the
 * top, so the first matching row wins and row order carries meaning. The slot table supplies valid
 * codes, default inks and colour numbers; the name tables turn a slot and code into a string
 * identifier and a cartridge type, which in turn selects an InkInfo key. Tests on a status record
 * decide between plain and composite names and recognise ink sets. Two text helpers then shape the
 * loaded strings. Nothing here changes shared state, and returned row pointers refer to constants
 * that last as long as the module.
 */
#include "consumables/ink_tables.h"

#include <algorithm>
#include <iterator>

namespace pm {

namespace {

// Colour numbers are not unique: codes 0x0B and 0x01 both have colour 1, so a number cannot be
// turned back into a code. The numbers must agree with those in the ink slot table, which repeats
// them.
constexpr InkCodeRow kInkCodes[] = {
    {0x0B, L"MK", 1},
    {0x01, L"PK", 1},
    {0x03, L"CY", 2},
    {0x04, L"MA", 3},
    {0x05, L"YE", 4},
    {0x06, L"LC", 5},
    {0x07, L"LM", 6},
    {0x0A, L"LK", 8},
};

// Cartridge type numbers: the index is the number.
constexpr const wchar_t* kCartridgeTypeKeys[kCartridgeTypeCount] = {
    L"BK", L"CL", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY",
    L"PK", L"LK", L"MK", L"RD", L"BL", L"LLK", L"CB", L"OR",
};

// These values are indexes into kCartridgeTypeKeys and must move with it. They are not colour
// numbers: LK is type 9 but colour 8, and MK is type 10 but colour 1.
enum : int {
    TYPE_CY = 2,
    TYPE_MA = 3,
    TYPE_YE = 4,
    TYPE_LC = 5,
    TYPE_LM = 6,
    TYPE_PK = 8,
    TYPE_LK = 9,
    TYPE_MK = 10,
};

// Slots 0 to 3 take one ink each; slots 4 to 7 a photo ink or a second cartridge of one of the
// four basic inks. The first row of a slot is its default ink.
constexpr InkSlotRow kInkSlots[] = {
    {0, 0x0B, 1},
    {1, 0x03, 2},
    {2, 0x04, 3},
    {3, 0x05, 4},
    {4, 0x01, 1},
    {4, 0x0B, 1},
    {5, 0x06, 5},
    {5, 0x03, 2},
    {6, 0x07, 6},
    {6, 0x04, 3},
    {7, 0x0A, 8},
    {7, 0x05, 4},
    {0, INKCODE_END, 0},
};

// The three slot name tables share the keys and types of the ink slot table, in its order.
constexpr SlotNameRow kStatusNames[] = {
    {0, 0x0B, 4107, TYPE_MK},
    {1, 0x03, 4101, TYPE_CY},
    {2, 0x04, 4102, TYPE_MA},
    {3, 0x05, 4103, TYPE_YE},
    {4, 0x01, 4100, TYPE_PK},
    {4, 0x0B, 4128, TYPE_MK},
    {5, 0x06, 4104, TYPE_LC},
    {5, 0x03, 4129, TYPE_CY},
    {6, 0x07, 4105, TYPE_LM},
    {6, 0x04, 4130, TYPE_MA},
    {7, 0x0A, 4108, TYPE_LK},
    {7, 0x05, 4131, TYPE_YE},
    {SLOT_END, 0, 0, 0},
};

// In slots 4 to 7 both possible inks share one string, and just the cartridge type tells them
// apart: slot 4 uses 30669 with type 8 for code 0x01 and with type 10 for 0x0B.
constexpr SlotNameRow kWarningNames[] = {
    {0, 0x0B, 30665, TYPE_MK},
    {1, 0x03, 30666, TYPE_CY},
    {2, 0x04, 30667, TYPE_MA},
    {3, 0x05, 30668, TYPE_YE},
    {4, 0x01, 30669, TYPE_PK},
    {4, 0x0B, 30669, TYPE_MK},
    {5, 0x06, 30670, TYPE_LC},
    {5, 0x03, 30670, TYPE_CY},
    {6, 0x07, 30671, TYPE_LM},
    {6, 0x04, 30671, TYPE_MA},
    {7, 0x0A, 30672, TYPE_LK},
    {7, 0x05, 30672, TYPE_YE},
    {SLOT_END, 0, 0, 0},
};

// The identifiers equal 31400 plus the slot, whichever ink is fitted. The SLOT_END row must stay
// last, as the search has no other bound.
constexpr SlotNameRow kOrderNames[] = {
    {0, 0x0B, 31400, TYPE_MK},
    {1, 0x03, 31401, TYPE_CY},
    {2, 0x04, 31402, TYPE_MA},
    {3, 0x05, 31403, TYPE_YE},
    {4, 0x01, 31404, TYPE_PK},
    {4, 0x0B, 31404, TYPE_MK},
    {5, 0x06, 31405, TYPE_LC},
    {5, 0x03, 31405, TYPE_CY},
    {6, 0x07, 31406, TYPE_LM},
    {6, 0x04, 31406, TYPE_MA},
    {7, 0x0A, 31407, TYPE_LK},
    {7, 0x05, 31407, TYPE_YE},
    {SLOT_END, 0, 0, 0},
};

// The format identifiers do not follow slot order (slot 5 has 4126, slot 6 has 4125), so they
// cannot be computed from the slot.
constexpr CompositeNameRow kCompositeNames[] = {
    {4, 4109, TYPE_PK, TYPE_MK},
    {5, 4126, TYPE_LC, TYPE_CY},
    {6, 4125, TYPE_LM, TYPE_MA},
    {7, 4127, TYPE_LK, TYPE_YE},
};

// Slots 4..7 of the two ink sets.
constexpr uint16_t kPhotoSet[4] = {0x01, 0x06, 0x07, 0x0A};
// Position matters: element 0 belongs to slot 4. These are the codes of slots 0 to 3 in the same
// order.
constexpr uint16_t kSecondBasicSet[4] = {0x0B, 0x03, 0x04, 0x05};

const SlotNameRow* SlotNameTable(SlotNameKind kind) {
    switch (kind) {
    case SlotNameKind::Status: return kStatusNames;
    case SlotNameKind::Warning: return kWarningNames;
    case SlotNameKind::Order: return kOrderNames;
    }
    // Reached for a value outside the enumeration; FindSlotNameRow treats the null as an empty
    // table.
    return nullptr;
}

// Taking the set as a reference to an array of four fixes the comparison to the record's codes 4
// to 7, and all four must match in order.
bool SlotsHoldSet(const RawStatusRecord& record, const uint16_t (&awSet)[4]) {
    return std::equal(std::begin(awSet), std::end(awSet), record.awInkCode + 4);
}

}  // namespace

const InkCodeRow* FindInkCode(uint16_t wInkCode) {
    for (const InkCodeRow& row : kInkCodes) {
        if (row.wInkCode == wInkCode) return &row;
    }
    return nullptr;
}

const wchar_t* CartridgeTypeKey(int nCartridgeType) {
    if (nCartridgeType < 0 || nCartridgeType >= kCartridgeTypeCount) return nullptr;
    return kCartridgeTypeKeys[nCartridgeType];
}

const InkSlotRow* InkSlotTable() { return kInkSlots; }

// The slot is ignored, so 0x06 is accepted even though slot 5 alone lists it.
bool IsSlotTableInkCode(uint16_t wInkCode) {
    for (const InkSlotRow* pRow = kInkSlots; pRow->wInkCode != INKCODE_END; ++pRow) {
        if (pRow->wInkCode == wInkCode) return true;
    }
    return false;
}

const SlotNameRow* FindSlotNameRow(SlotNameKind kind, int nSlot, uint16_t wInkCode) {
    // The end marker is tested before the row is compared, so a search for slot -1 with code 0
    // does not return the terminator.
    for (const SlotNameRow* pRow = SlotNameTable(kind); pRow != nullptr && pRow->nSlot != SLOT_END; ++pRow) {
        if (pRow->nSlot == nSlot && pRow->wInkCode == wInkCode) return pRow;
    }
    return nullptr;
}

const CompositeNameRow* FindCompositeName(int nSlot) {
    for (const CompositeNameRow& row : kCompositeNames) {
        if (row.nSlot == nSlot) return &row;
    }
    return nullptr;
}

// The cast drops the upper half of qwError before masking. A value of 0x04 selects the composite
// name, while 0x01 or a bit above 31 does not.
bool UsesCompositeName(const RawStatusRecord& record, int nSlot) {
    return FindCompositeName(nSlot) != nullptr &&
           (static_cast<uint32_t>(record.Condition.qwError) & kCompositeNameStateMask) != 0;
}

// Swapping two rows of a slot changes its default: slot 4 gives 0x01 because that row stands
// before 0x0B.
uint16_t DefaultInkCode(int nSlot) {
    for (const InkSlotRow* pRow = kInkSlots; pRow->wInkCode != INKCODE_END; ++pRow) {
        if (pRow->nSlot == nSlot) return pRow->wInkCode;
    }
    return INKCODE_END;
}

bool GetDefaultInkCodes(uint16_t* pwBuffer, size_t cbSize) {
    // The size is in bytes, not elements: eight codes need 16.
    if (pwBuffer == nullptr || cbSize < kCartridgeSlots * sizeof(uint16_t)) return false;
    for (int nSlot = 0; nSlot < kCartridgeSlots; ++nSlot) pwBuffer[nSlot] = DefaultInkCode(nSlot);
    return true;
}

// For a slot outside the table the default is INKCODE_END, which no row before the terminator
// holds, so the result is 0.
int GetDefaultInkColor(int nSlot) {
    const uint16_t wDefault = DefaultInkCode(nSlot);
    for (const InkSlotRow* pRow = kInkSlots; pRow->wInkCode != INKCODE_END; ++pRow) {
        if (pRow->nSlot == nSlot && pRow->wInkCode == wDefault) return pRow->nColorNo;
    }
    return 0;
}

int GetInkColorNumber(uint16_t wInkCode) {
    for (const InkSlotRow* pRow = kInkSlots; pRow->wInkCode != INKCODE_END; ++pRow) {
        // The first match is enough because a code that occurs in two slots has the same colour
        // number in both, as 0x0B does in slots 0 and 4.
        if (pRow->wInkCode == wInkCode) return pRow->nColorNo;
    }
    return 0;
}

// The sets differ in each position, so the order of the tests does not matter. Codes 01, 06, 07,
// 05 match neither and give 0.
unsigned InkSetNameId(const RawStatusRecord& record) {
    if (SlotsHoldSet(record, kPhotoSet)) return IDS_INKSET_PHOTO;
    if (SlotsHoldSet(record, kSecondBasicSet)) return IDS_INKSET_SECOND_BASIC;
    return 0;
}

// Works in one pass and does not scan inserted text again, so a '%' inside a product number stays
// literal. The format "%s or %s, 100%%" with A and B gives "A or B, 100%".
std::wstring FormatCompositeName(const std::wstring& strFormat, const std::wstring& strFirst,
                                 const std::wstring& strSecond) {
    std::wstring strOut;
    int nArgument = 0;
    for (size_t i = 0; i < strFormat.size(); ++i) {
        const wchar_t c = strFormat[i];
        const wchar_t next = i + 1 < strFormat.size() ? strFormat[i + 1] : L'\0';
        if (c == L'%' && next == L'%') {
            strOut += L'%';
            ++i;
        } else if (c == L'%' && next == L's' && nArgument < 2) {
            strOut += nArgument == 0 ? strFirst : strSecond;
            ++nArgument;
            ++i;
        } else {
            strOut += c;
        }
    }
    return strOut;
}

bool StackAlternatives(std::wstring& strText, size_t nMaxChars) {
    for (size_t nPos = strText.find(L'/'); nPos != std::wstring::npos; nPos = strText.find(L'/', nPos)) {
        // One character becomes two, hence the + 1. With a limit of 6, "A/B/C" grows from 5 to 6
        // at the first slash and is refused at the second, leaving the first break in place.
        // Length is checked only before a rewrite, so an overlong text without a slash still
        // returns true.
        if (strText.size() + 1 > nMaxChars) return false;
        strText.replace(nPos, 1, L"\r\n");
        // Continues behind the inserted break, so the next search starts at text not yet examined.
        nPos += 2;
    }
    return true;
}

}  // namespace pm
