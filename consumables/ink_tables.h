// Cartridge identification tables: which ink codes the printer reports, which ink may sit in
// which of the eight cartridge slots, and which resource strings and cartridge types name a
// (slot, ink code) pair. Pure lookups without platform headers; the texts themselves come from
// the model's resource library and the driver's data file (consumables/cartridge.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/decoding/status_decoder.h"

namespace pm {

constexpr int kCartridgeSlots = 8;       // slots with cartridges
constexpr int kCartridgeTypeCount = 16;  // cartridge type numbers 0..15

// Terminators of the constant tables.
constexpr uint16_t INKCODE_END = 0xFF;   // ink code of the ink slot table's last row
constexpr int SLOT_END = -1;             // slot of a slot name table's last row

// String identifiers of the two ink set names.
constexpr unsigned IDS_INKSET_PHOTO = 30590;         // slots 4..7 hold the photo inks
constexpr unsigned IDS_INKSET_SECOND_BASIC = 30591;  // slots 4..7 hold second basic cartridges

// Ink-state flag bits that make slots 4..7 use their composite status name: bits 1 to 3 of the
// low 32 bits.
constexpr uint64_t kCompositeNameStateMask = 0x0E;

// An ink code the printer reports, the cartridge type key it resolves to and its colour number.
struct InkCodeRow {
    uint16_t wInkCode;
    const wchar_t* pszTypeKey;
    int nColorNo;
};

// A row of the ink slot table: an ink code that may sit in a slot.
struct InkSlotRow {
    int nSlot;
    uint16_t wInkCode;
    int nColorNo;
};

// A row of a slot name table: the string identifier and cartridge type of a (slot, ink code).
struct SlotNameRow {
    int nSlot;
    uint16_t wInkCode;
    unsigned uStringId;
    int nCartridgeType;
};

// The three slot name tables.
enum class SlotNameKind {
    Status,   // status messages
    Warning,  // genuine-cartridge warnings
    Order,    // ink ordering and gauge labels
};

// The composite status name of slots 4..7: a format taking the product numbers of the photo
// ink's cartridge type, then of the basic ink's.
struct CompositeNameRow {
    int nSlot;
    unsigned uFormatId;
    int nFirstType;
    int nSecondType;
};

// The row of a known ink code; null for any other code.
const InkCodeRow* FindInkCode(uint16_t wInkCode);

// The InkInfo key a cartridge type number selects; null outside 0..15.
const wchar_t* CartridgeTypeKey(int nCartridgeType);

// The ink slot table, ending with its INKCODE_END row.
const InkSlotRow* InkSlotTable();

// True when the code sits in some row of the ink slot table (the terminator excluded).
bool IsSlotTableInkCode(uint16_t wInkCode);

// The first row of the chosen table whose slot and ink code match; null when there is none.
const SlotNameRow* FindSlotNameRow(SlotNameKind kind, int nSlot, uint16_t wInkCode);

// The composite status name of a slot; null for slots other than 4..7.
const CompositeNameRow* FindCompositeName(int nSlot);

// True when slot nSlot of the record is named by its composite status name: a slot 4..7 while
// any of the ink-state bits kCompositeNameStateMask is set.
bool UsesCompositeName(const RawStatusRecord& record, int nSlot);

// The default ink set: for each slot, the ink code of its first row in the ink slot table.
// Writes eight 16-bit codes; false (nothing written) when the buffer is missing or cbSize is
// below 16 bytes.
bool GetDefaultInkCodes(uint16_t* pwBuffer, size_t cbSize);
// The default ink code of a slot; INKCODE_END outside 0..7.
uint16_t DefaultInkCode(int nSlot);

// The colour number of the slot's default ink; 0 when there is none.
int GetDefaultInkColor(int nSlot);
// The colour number of the first ink slot table row with this code; 0 when there is none.
int GetInkColorNumber(uint16_t wInkCode);

// The string naming the ink set in slots 4..7 of the record: IDS_INKSET_PHOTO,
// IDS_INKSET_SECOND_BASIC, or 0 when the slots hold neither set.
unsigned InkSetNameId(const RawStatusRecord& record);

// Fills a composite name format: the first "%s" takes strFirst, the second strSecond, "%%"
// gives '%'. Every other '%' sequence, a third "%s" included, is copied as it stands, so a
// format of the wrong shape gives a visible text instead of reading arguments that are not
// there.
std::wstring FormatCompositeName(const std::wstring& strFormat, const std::wstring& strFirst,
                                 const std::wstring& strSecond);

// Rewrites every "/" of a product number as a line break ("\r\n"), one at a time. Returns false
// as soon as a rewrite would make the text longer than nMaxChars; the text then holds the last
// form that fitted.
bool StackAlternatives(std::wstring& strText, size_t nMaxChars);

}  // namespace pm
