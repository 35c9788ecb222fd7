// Cartridge names and numbers: turns a slot and the ink code the printer reports for it into the
// texts the user sees. Colour names come from the model's resource library by string
// identifier, product numbers from the InkInfo section of the driver's data file (the file the
// spooler's level-2 driver information names), and for ink ordering the driver's ordering key
// may override both per slot.
//
// Every lookup runs synchronously and answers false or an empty text on failure; nothing is
// kept between calls except the last result of CPrnInkInfo::GetCardridgeTypeNum.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "consumables/ink_tables.h"
#include "core/decoding/status_decoder.h"

namespace pm {

// Text limits in characters, terminating null included.
constexpr int kResourceNameChars = 127;    // a string loaded from the resource library
constexpr int kInkInfoEntryChars = 127;    // an InkInfo value
constexpr int kProductNumberChars = 128;   // a product number handed to callers
constexpr int kTypeNumChars = 259;         // colour name and product number together
constexpr int kOrderOverrideChars = 260;   // an override of the ordering key

class CPrnInkInfo {
public:
    // A null module means the library's current resource module, taken at each lookup.
    explicit CPrnInkInfo(HINSTANCE hResource = nullptr) : m_hResource(hResource) {}

    // Loads string uId of the resource module. True when a non-empty string was loaded.
    bool GetCardridgeTypeName(UINT uId, std::wstring& strName) const;
    // Reads the key that nCartridgeType selects from section InkInfo of the INI file
    // strDataFile. True when the value is non-empty; false at once for a type outside 0..15.
    bool GetInkInfoEntry(const std::wstring& strDataFile, int nCartridgeType, std::wstring& strEntry) const;
    // The printer's product number of a cartridge type, from its driver's data file. False (and
    // an empty text) when the printer cannot be opened, has no driver information or no entry.
    bool GetVifInkInfo(const std::wstring& strPrinterName, int nCartridgeType, std::wstring& strOut) const;
    // As GetVifInkInfo, with every "/" rewritten as a line break so that alternatives stack in a
    // label. False when the lookup fails, or when a rewrite would no longer fit a product number
    // (strOut then holds the last text that fitted).
    bool GetVifInkInfoVertical(const std::wstring& strPrinterName, int nCartridgeType, std::wstring& strOut) const;
    // The colour name (string uNameId) immediately followed by the printer's product number of
    // the cartridge type. Returns the text, kept by this object until the next success or its
    // end; null on any failure, the previous result staying as it was.
    const wchar_t* GetCardridgeTypeNum(const std::wstring& strPrinterName, UINT uNameId, int nCartridgeType);

protected:
    // The module strings are loaded from: the one given, else the current resource module.
    HINSTANCE ResourceModule() const;

private:
    HINSTANCE m_hResource = nullptr;
    std::wstring m_strTypeNum;  // last result of GetCardridgeTypeNum
};

// The slot lookups of one printer.
class CPrnSlotInkInfo : public CPrnInkInfo {
public:
    // Either may be empty.
    CPrnSlotInkInfo(std::wstring strPrinterName, HINSTANCE hResource)
        : CPrnInkInfo(hResource), m_strPrinterName(std::move(strPrinterName)) {}

    const std::wstring& PrinterName() const { return m_strPrinterName; }

    // The name of the cartridge in a slot of a status record, for status messages: the status
    // name and product number, or for slots 4..7 in the special ink states the composite name
    // listing both product numbers the slot takes. True when the slot and its ink code have a
    // status name (strOut may still be empty when the texts are missing); false otherwise.
    bool GetSlotCartridgeName(const RawStatusRecord& record, int nSlot, std::wstring& strOut);
    // The product number of the cartridge with this ink code in a slot, laid out vertically
    // (gauge labels). False for a slot and code without an order name.
    bool GetSlotCartridgeNumber(uint16_t wInkCode, int nSlot, std::wstring& strOut) const;
    // The order name and the vertical product number of the cartridge. False for a slot and
    // code without an order name; otherwise true, the texts empty where they are missing.
    bool GetSlotOrderNames(uint16_t wInkCode, int nSlot, std::wstring& strName, std::wstring& strNumber) const;

private:
    std::wstring m_strPrinterName;
};

// The name of the ink set in slots 4..7 of a record (photo inks, or second basic cartridges),
// from the resource module (null: the current one). False when the slots hold neither set or
// the string cannot be loaded.
bool GetInkSetName(const RawStatusRecord& record, std::wstring& strOut, HINSTANCE hResource = nullptr);

// The cartridges an ink order lists: the printer, its driver and the ink code of each slot.
struct InkOrderCartridges {
    std::wstring strPrinterName;
    std::wstring strDriverName;
    uint16_t awInkCode[kCartridgeSlots] = {};
};

// The name and product number of a slot's cartridge for an ink order. When any of the eight
// ink codes is not one the slots take, all eight are replaced by the default ink set first.
// The order name and vertical product number come from the tables, unless the driver's ordering
// key names the slot: "011".."018" override the name, and with it "111".."118" the number
// (without an override number strNumber keeps what the caller passed). False for a missing
// resource module, a slot outside 0..7, or a slot whose order name is empty.
bool GetCartridgeNumber(InkOrderCartridges& order, HINSTANCE hResource, int nSlot, std::wstring& strName,
                        std::wstring& strNumber);

}  // namespace pm
