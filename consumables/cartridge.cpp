/*
 * Resolves a cartridge's display texts in two steps: a table row found by slot and ink code gives
 * a string identifier and a cartridge type, then the string is loaded from a resource module and
 * the type is looked up in the INI-style data file of the printer's driver. Product number lookups
 * open the printer afresh to find that file, so they depend on the spooler, while plain name
 * lookups need no printer. CPrnInkInfo does the loading, CPrnSlotInkInfo adds the printer name and
 * the table search, and the free functions build on these two. Ink ordering runs last through the
 * registry, whose texts can replace the ones found in the tables.
 */
#include "consumables/cartridge.h"

#include <algorithm>
#include <iterator>

#include "core/frame/module_state.h"
#include "shared/driver_helper.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

constexpr wchar_t kInkInfoSection[] = L"InkInfo";

// The data file of the printer's driver (level-2 driver information). The printer is closed
// again before this returns.
bool GetDriverDataFile(const std::wstring& strPrinterName, std::wstring& strDataFile, CTraceScope& trace) {
    // Cleared first, so each failure return below leaves an empty path.
    strDataFile.clear();
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) {
        trace.Write(L"Error : OpenPrinter(%s) : %u\n", strPrinterName.c_str(), static_cast<unsigned>(::GetLastError()));
        return false;
    }
    const std::string info = GetPrinterDriverInfo(printer.Get(), 2);
    if (info.empty()) {
        trace.Write(L"Error : GetPrinterDriver : %u\n", static_cast<unsigned>(::GetLastError()));
        return false;
    }
    // The strings of a DRIVER_INFO_2W lie in the same buffer as the structure, so pInfo and
    // pDataFile are valid just as long as info lives. The path is therefore copied into
    // strDataFile before returning.
    const DRIVER_INFO_2W* pInfo = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (pInfo->pDataFile == nullptr || *pInfo->pDataFile == L'\0') {
        trace.Write(L"Error : the driver names no data file\n");
        return false;
    }
    strDataFile = pInfo->pDataFile;
    return true;
}

// The value names of a slot's overrides in the ordering key: prefix "01" (name) or "11"
// (number) followed by the slot counted from 1.
std::wstring OverrideValueName(const wchar_t* pszPrefix, int nSlot) {
    // Slot 0 with prefix "01" gives "011", and slot 7 with prefix "11" gives "118". The slot
    // becomes a single digit character, so the caller must have checked its range beforehand.
    return std::wstring(pszPrefix) + static_cast<wchar_t>(L'1' + nSlot);
}

}  // namespace

HINSTANCE CPrnInkInfo::ResourceModule() const {
    return m_hResource != nullptr ? m_hResource : GetModuleState().ResourceModule();
}

bool CPrnInkInfo::GetCardridgeTypeName(UINT uId, std::wstring& strName) const {
    CTraceScope trace(L"CPrnInkInfo::GetCardridgeTypeName");
    strName.clear();
    const HINSTANCE hResource = ResourceModule();
    trace.Write(L"hResource = %p, nID = %u\n", static_cast<void*>(hResource), uId);
    // Without a resource library a load would search the host program: no name is better
    // than a text of someone else's.
    if (hResource == nullptr) {
        trace.Write(L"Error : no resource module\n");
        return false;
    }
    wchar_t szName[kResourceNameChars] = {};
    // LoadString returns 0 for a missing string as well as for an empty one, so both count as
    // failure. A longer string is cut to 126 characters without an error, because the buffer of
    // 127 includes the terminating null.
    const int nLength = ::LoadStringW(hResource, uId, szName, kResourceNameChars);
    if (nLength <= 0) {
        trace.Write(L"Error : LoadString(%u) : %u\n", uId, static_cast<unsigned>(::GetLastError()));
        return false;
    }
    strName.assign(szName, static_cast<size_t>(nLength));
    return true;
}

bool CPrnInkInfo::GetInkInfoEntry(const std::wstring& strDataFile, int nCartridgeType, std::wstring& strEntry) const {
    CTraceScope trace(L"CPrnInkInfo::GetInkInfoEntry");
    strEntry.clear();
    const wchar_t* pszKey = CartridgeTypeKey(nCartridgeType);
    if (pszKey == nullptr) {
        trace.Write(L"Error : cartridge type %d\n", nCartridgeType);
        return false;
    }
    wchar_t szEntry[kInkInfoEntryChars] = {};
    // With an empty default, a missing file, section or key gives length 0, the same as an empty
    // value. Longer values are cut to 126 characters and still count as success.
    const DWORD dwLength = ::GetPrivateProfileStringW(kInkInfoSection, pszKey, L"", szEntry, kInkInfoEntryChars,
                                                      strDataFile.c_str());
    if (dwLength == 0) {
        trace.Write(L"Error : no %s in [%s] of %s\n", pszKey, kInkInfoSection, strDataFile.c_str());
        return false;
    }
    strEntry.assign(szEntry, dwLength);
    return true;
}

bool CPrnInkInfo::GetVifInkInfo(const std::wstring& strPrinterName, int nCartridgeType, std::wstring& strOut) const {
    CTraceScope trace(L"CPrnInkInfo::GetVifInkInfo");
    strOut.clear();
    if (strPrinterName.empty()) {
        trace.Write(L"Error : no printer name\n");
        return false;
    }
    std::wstring strDataFile;
    if (!GetDriverDataFile(strPrinterName, strDataFile, trace)) return false;
    std::wstring strEntry;
    if (!GetInkInfoEntry(strDataFile, nCartridgeType, strEntry)) return false;
    // The limit counts the terminating null, so at most 127 characters pass.
    if (strEntry.size() >= static_cast<size_t>(kProductNumberChars)) {
        trace.Write(L"Error : product number too long : %s\n", strEntry.c_str());
        return false;
    }
    strOut = strEntry;
    return true;
}

bool CPrnInkInfo::GetVifInkInfoVertical(const std::wstring& strPrinterName, int nCartridgeType,
                                        std::wstring& strOut) const {
    CTraceScope trace(L"CPrnInkInfo::GetVifInkInfoVertical");
    if (!GetVifInkInfo(strPrinterName, nCartridgeType, strOut)) return false;
    // The limit is 127 because StackAlternatives counts characters without the null, and each "/"
    // makes the text one longer. A 126-character number with two slashes grows to 127 at the first
    // and fails at the second, so strOut comes back partly rewritten together with false.
    if (!StackAlternatives(strOut, kProductNumberChars - 1)) {
        trace.Write(L"Error : stacked product number too long : %s\n", strOut.c_str());
        return false;
    }
    return true;
}

// Collects the data file, the name and the entry in locals and stores the joined text last, which
// is why a failure leaves the earlier result alone. A later success assigns to the same string, so
// a caller that needs the text longer must copy it. Slashes in the product number stay as they
// are, unlike in the vertical lookups.
const wchar_t* CPrnInkInfo::GetCardridgeTypeNum(const std::wstring& strPrinterName, UINT uNameId,
                                                int nCartridgeType) {
    CTraceScope trace(L"CPrnInkInfo::GetCardridgeTypeNum");
    trace.Write(L"PrinterName = %s, nID = %u, nType = %d\n", strPrinterName.c_str(), uNameId, nCartridgeType);
    std::wstring strDataFile;
    if (!GetDriverDataFile(strPrinterName, strDataFile, trace)) return nullptr;
    trace.Write(L"DataFile = %s\n", strDataFile.c_str());
    std::wstring strName;
    if (!GetCardridgeTypeName(uNameId, strName)) return nullptr;
    std::wstring strEntry;
    if (!GetInkInfoEntry(strDataFile, nCartridgeType, strEntry)) return nullptr;
    trace.Write(L"Name = %s, InkInfo = %s\n", strName.c_str(), strEntry.c_str());
    if (strName.size() + strEntry.size() >= static_cast<size_t>(kTypeNumChars)) {
        trace.Write(L"Error : name and number too long\n");
        return nullptr;
    }
    m_strTypeNum = strName + strEntry;
    return m_strTypeNum.c_str();
}

bool CPrnSlotInkInfo::GetSlotCartridgeName(const RawStatusRecord& record, int nSlot, std::wstring& strOut) {
    CTraceScope trace(L"CPrnSlotInkInfo::GetSlotCartridgeName");
    strOut.clear();
    // The record holds kMaxInkSlots ink codes; a slot beyond them has no code to look at.
    if (nSlot < 0 || nSlot >= static_cast<int>(kMaxInkSlots)) {
        trace.Write(L"Error : slot %d\n", nSlot);
        return false;
    }
    const uint16_t wInkCode = record.awInkCode[nSlot];
    const SlotNameRow* pRow = FindSlotNameRow(SlotNameKind::Status, nSlot, wInkCode);
    if (pRow == nullptr) {
        trace.Write(L"Error : no name for slot %d, ink code %#x\n", nSlot, static_cast<unsigned>(wInkCode));
        return false;
    }
    // The plain row must exist even when the composite name is used, so an unknown ink code fails
    // before this point. UsesCompositeName is true only for slots that have a composite row, so
    // pComposite cannot be null here. In slot 4, for example, format 4109 takes the numbers of
    // types 8 and 10.
    if (UsesCompositeName(record, nSlot)) {
        const CompositeNameRow* pComposite = FindCompositeName(nSlot);
        std::wstring strFormat, strFirst, strSecond;
        // The three results are ignored on purpose of the contract: a missing number leaves a gap
        // in the text, and a missing format gives an empty text, yet the answer is still true.
        GetCardridgeTypeName(pComposite->uFormatId, strFormat);
        GetVifInkInfo(m_strPrinterName, pComposite->nFirstType, strFirst);
        GetVifInkInfo(m_strPrinterName, pComposite->nSecondType, strSecond);
        strOut = FormatCompositeName(strFormat, strFirst, strSecond);
        return true;
    }
    // A null result leaves strOut empty and still returns true, since the slot and code do have a
    // status name.
    if (const wchar_t* pszText = GetCardridgeTypeNum(m_strPrinterName, pRow->uStringId, pRow->nCartridgeType)) {
        strOut = pszText;
    }
    return true;
}

// Uses the order table for the cartridge type alone and ignores its string identifier. No array is
// indexed by nSlot, so an out-of-range slot simply finds no row.
bool CPrnSlotInkInfo::GetSlotCartridgeNumber(uint16_t wInkCode, int nSlot, std::wstring& strOut) const {
    CTraceScope trace(L"CPrnSlotInkInfo::GetSlotCartridgeNumber");
    strOut.clear();
    const SlotNameRow* pRow = FindSlotNameRow(SlotNameKind::Order, nSlot, wInkCode);
    if (pRow == nullptr) {
        trace.Write(L"Error : no row for slot %d, ink code %#x\n", nSlot, static_cast<unsigned>(wInkCode));
        return false;
    }
    return GetVifInkInfoVertical(m_strPrinterName, pRow->nCartridgeType, strOut);
}

bool CPrnSlotInkInfo::GetSlotOrderNames(uint16_t wInkCode, int nSlot, std::wstring& strName,
                                        std::wstring& strNumber) const {
    CTraceScope trace(L"CPrnSlotInkInfo::GetSlotOrderNames");
    strName.clear();
    strNumber.clear();
    const SlotNameRow* pRow = FindSlotNameRow(SlotNameKind::Order, nSlot, wInkCode);
    if (pRow == nullptr) {
        trace.Write(L"Error : no row for slot %d, ink code %#x\n", nSlot, static_cast<unsigned>(wInkCode));
        return false;
    }
    // The two lookups are independent and their results are dropped: a printer that cannot be
    // opened still yields the name, with an empty number. Callers tell a missing text by its being
    // empty.
    GetCardridgeTypeName(pRow->uStringId, strName);
    GetVifInkInfoVertical(m_strPrinterName, pRow->nCartridgeType, strNumber);
    return true;
}

bool GetInkSetName(const RawStatusRecord& record, std::wstring& strOut, HINSTANCE hResource) {
    CTraceScope trace(L"GetInkSetName");
    strOut.clear();
    // The identifier depends on the four codes together, so a mixture of the two sets has no name.
    const unsigned uId = InkSetNameId(record);
    if (uId == 0) {
        trace.Write(L"Error : slots 4 to 7 hold no known ink set\n");
        return false;
    }
    return CPrnInkInfo(hResource).GetCardridgeTypeName(uId, strOut);
}

bool GetCartridgeNumber(InkOrderCartridges& order, HINSTANCE hResource, int nSlot, std::wstring& strName,
                        std::wstring& strNumber) {
    CTraceScope trace(L"GetCartridgeNumber");
    if (hResource == nullptr) {
        trace.Write(L"Error : no resource module\n");
        return false;
    }
    // The order holds eight ink codes; a slot beyond them has none.
    if (nSlot < 0 || nSlot >= kCartridgeSlots) {
        trace.Write(L"Error : slot %d\n", nSlot);
        return false;
    }
    // This tests whether a code occurs anywhere in the slot table, not whether it suits its own
    // slot. Code 0x06 in slot 0 passes here, but then finds no order row and ends in the
    // empty-name failure below. A code of 0 in one slot replaces the whole set.
    if (!std::all_of(std::begin(order.awInkCode), std::end(order.awInkCode), IsSlotTableInkCode)) {
        trace.Write(L"unknown ink code : the default ink set is used\n");
        // The defaults are written into the caller's order, so later calls with the same order see
        // the replaced codes too.
        GetDefaultInkCodes(order.awInkCode, sizeof(order.awInkCode));
    }

    std::wstring strTableName, strTableNumber;
    CPrnSlotInkInfo slotInfo(order.strPrinterName, hResource);
    slotInfo.GetSlotOrderNames(order.awInkCode[nSlot], nSlot, strTableName, strTableNumber);
    // The table name is required before the registry is consulted, so an override cannot supply a
    // name for a slot and code that the tables do not know.
    if (strTableName.empty()) {
        trace.Write(L"Error : no order name for slot %d\n", nSlot);
        return false;
    }

    // Overrides of the driver's ordering key; the key opens directly, or else through the
    // driver helper.
    std::wstring strOverrideName, strOverrideNumber;
    CDriverDataKey key;
    if (key.Open(OrderingKeyPath(order.strDriverName))) {
        // The limit is given in bytes: 260 characters of 2 bytes make 520.
        constexpr DWORD cbOverride = kOrderOverrideChars * sizeof(wchar_t);
        strOverrideName = key.ReadString(OverrideValueName(L"01", nSlot).c_str(), std::wstring(), cbOverride);
        // The number override is read only once a name override exists; an override number on its
        // own has no effect.
        if (!strOverrideName.empty()) {
            strOverrideNumber = key.ReadString(OverrideValueName(L"11", nSlot).c_str(), std::wstring(), cbOverride);
        }
    }
    if (strOverrideName.empty()) {
        strName = strTableName;
        strNumber = strTableNumber;
    } else {
        strName = strOverrideName;
        if (!strOverrideNumber.empty()) strNumber = strOverrideNumber;
    }
    trace.Write(L"csBuff1 = %s, csBuff2 = %s\n", strName.c_str(), strNumber.c_str());
    return true;
}

}  // namespace pm
