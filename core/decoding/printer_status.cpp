/*
 * Turns one printer status record and its display row into message texts and small result codes.
 * The constructor copies what it is given, so the getters work on the object's own data. The
 * longest path is GetSubMessage: message B's id selects a resource template, which is filled
 * either with the names of the cartridges whose slot bits match a rule or with a number from the
 * paper bytes. Templates are never passed whole to a printf function; FillFirst takes them apart
 * and replaces one conversion.
 */
#include "core/decoding/printer_status.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "consumables/cartridge.h"
#include "core/frame/module_state.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

// Message B ids that name cartridges, and the slot rule each uses.
enum class SlotRule { RemainEmpty, RemainUnusable, Unknown, WarningLow, WarningNearEnd };

// rule is set only when the result is true; GetSubMessage passes it uninitialised and must not
// read it otherwise.
bool TemplateRule(int nMessage, SlotRule& rule) {
    switch (nMessage) {
        case 3024: case 3029: case 3032: case 3047: rule = SlotRule::RemainEmpty; return true;
        case 3026: rule = SlotRule::RemainUnusable; return true;
        case 3103: rule = SlotRule::Unknown; return true;
        case 3051: rule = SlotRule::WarningLow; return true;
        case 3052: rule = SlotRule::WarningNearEnd; return true;
        default: return false;
    }
}

// Both words hold four bits per slot, slot i starting at bit 4 * i, so i may be at most 7. With
// dwFlags 0x200, bit 9 is set, the second bit of slot 2, and RemainEmpty marks that slot.
bool SlotMarked(SlotRule rule, uint32_t dwFlags, uint32_t dwWarnings, int i) {
    auto bit = [](uint32_t dw, int n) { return (dw >> n) & 1u; };
    switch (rule) {
        case SlotRule::RemainEmpty: return bit(dwFlags, 4 * i) || bit(dwFlags, 4 * i + 1) || bit(dwFlags, 4 * i + 2);
        case SlotRule::RemainUnusable:
            return bit(dwFlags, 4 * i + 1) || bit(dwFlags, 4 * i + 2) || bit(dwFlags, 4 * i + 3);
        case SlotRule::Unknown: return bit(dwFlags, 4 * i + 3);
        // A slot whose fourth error bit is set, the one the Unknown rule lists, is left out of
        // both warning lists.
        case SlotRule::WarningLow: return bit(dwWarnings, 4 * i) && !bit(dwFlags, 4 * i + 3);
        case SlotRule::WarningNearEnd: return bit(dwWarnings, 4 * i + 1) && !bit(dwFlags, 4 * i + 3);
    }
    return false;
}

// One printf conversion at strText[nPos] ('%' there): its length, and its conversion letter.
size_t ConversionLength(const std::wstring& strText, size_t nPos, wchar_t& cConversion) {
    // Skips flags, width, precision and length modifiers in printf order: "%-5.2lf" gives length 7
    // and the letter f.
    size_t n = nPos + 1;
    while (n < strText.size() && std::wcschr(L"-+ #0", strText[n]) != nullptr) ++n;
    while (n < strText.size() && strText[n] >= L'0' && strText[n] <= L'9') ++n;
    if (n < strText.size() && strText[n] == L'.') {
        ++n;
        while (n < strText.size() && strText[n] >= L'0' && strText[n] <= L'9') ++n;
    }
    while (n < strText.size() && std::wcschr(L"hlLqjzt", strText[n]) != nullptr) ++n;  // length modifiers
    cConversion = n < strText.size() ? strText[n] : L'\0';
    // 0 when the text ends before a conversion letter, as in "50%"; FillFirst then copies the rest
    // unchanged.
    return n < strText.size() ? n - nPos + 1 : 0;
}

// Replaces the first conversion accepted by pfnAccept with what pfnFormat makes of it;
// "%%" becomes "%", every other conversion is kept as text.
template <class Accept, class Format>
std::wstring FillFirst(const std::wstring& strTemplate, Accept pfnAccept, Format pfnFormat) {
    std::wstring strOut;
    bool bFilled = false;
    for (size_t i = 0; i < strTemplate.size(); ++i) {
        if (strTemplate[i] != L'%') {
            strOut += strTemplate[i];
            continue;
        }
        if (i + 1 < strTemplate.size() && strTemplate[i + 1] == L'%') {
            strOut += L'%';
            ++i;
            continue;
        }
        wchar_t cConversion = L'\0';
        size_t nLength = ConversionLength(strTemplate, i, cConversion);
        if (nLength == 0) {
            strOut += strTemplate.substr(i);
            break;
        }
        std::wstring strSpec = strTemplate.substr(i, nLength);
        if (!bFilled && pfnAccept(cConversion)) {
            // The result goes straight to the output and is not scanned again, so a percent sign
            // in a cartridge name stays text.
            strOut += pfnFormat(strSpec, cConversion);
            bFilled = true;
        } else {
            strOut += strSpec;
        }
        // One less than the length, because the loop adds one itself.
        i += nLength - 1;
    }
    return strOut;
}

}  // namespace

std::wstring LoadResourceText(HINSTANCE hModule, UINT uId) {
    if (hModule == nullptr) return {};
    const wchar_t* pszText = nullptr;
    // With a zero buffer size the call hands out a pointer into the resource itself.
    int n = ::LoadStringW(hModule, uId, reinterpret_cast<wchar_t*>(&pszText), 0);
    // Strings in the resource carry a length and need no terminating zero, so the copy must use n.
    // A missing module or string gives an empty text.
    return (n > 0 && pszText != nullptr) ? std::wstring(pszText, static_cast<size_t>(n)) : std::wstring();
}

// A template without a string conversion comes back without the value, and only the first of
// several is filled.
std::wstring FormatTemplateText(const std::wstring& strTemplate, const std::wstring& strValue) {
    return FillFirst(
        strTemplate, [](wchar_t c) { return c == L's' || c == L'S'; },
        [&](const std::wstring&, wchar_t) { return strValue; });
}

std::wstring FormatTemplateNumber(const std::wstring& strTemplate, double dValue) {
    // wcschr also finds the terminating zero of its list, hence the separate test for it.
    return FillFirst(
        strTemplate, [](wchar_t c) { return std::wcschr(L"diufFeEgG", c) != nullptr && c != L'\0'; },
        [&](const std::wstring& strSpec, wchar_t c) {
            // The conversion is re-made from its flags, width and precision alone, with a known argument type.
            std::wstring strClean = strSpec;
            // The range leaves out the leading percent sign and the conversion letter. "%.1lf"
            // becomes "%.1f", so 12.34 is printed as 12.3.
            strClean.erase(std::remove_if(strClean.begin() + 1, strClean.end() - 1,
                                          [](wchar_t ch) { return std::wcschr(L"hlLqjzt", ch) != nullptr; }),
                           strClean.end() - 1);
            // _snwprintf writes no terminator when the text is cut off; with a limit of 127 the
            // last zero of the array remains.
            wchar_t sz[128] = {};
            if (c == L'd' || c == L'i' || c == L'u') {
                // "%u" is turned into "%d" as well, to match the int passed; the cast drops any
                // fraction.
                strClean.back() = L'd';
                _snwprintf(sz, 127, strClean.c_str(), static_cast<int>(dValue));
            } else {
                _snwprintf(sz, 127, strClean.c_str(), dValue);
            }
            return std::wstring(sz);
        });
}

CPrinterStatus::CPrinterStatus() = default;

CPrinterStatus::CPrinterStatus(const StatusClassInfo& info) {
    CTraceScope trace(L"CPrinterStatus::CPrinterStatus");
    trace.Write(L"pStatusClassInfo->pStatusBuff = %#x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(info.pStatusBuff)));
    // Each pointer may be null, and its member then keeps its initial value. Only the raw record
    // has a presence flag, which GetRawStatus, GetPrintingState and GetPaperRemainNo test.
    if (info.pStatusBuff != nullptr) {
        m_raw = *info.pStatusBuff;
        m_bRawPresent = 1;
    }
    if (info.pStatusInfo != nullptr) m_row = *info.pStatusInfo;
    if (info.pDisplayInfo != nullptr) m_display = *info.pDisplayInfo;
    m_tsInfo = info.tsInfo;
    m_nKeepButtons = info.nKeepButtons;
}

int CPrinterStatus::GetRawStatus(RawStatusRecord& record) const {
    // record is left untouched when there is nothing to copy.
    if (!m_bRawPresent) return 0;
    record = m_raw;
    return 1;
}

int CPrinterStatus::GetPrintingState() const {
    if (!m_bRawPresent) return 0;
    // 0 is reserved for a missing record, so a present one gives 2 for status code 3 and 1 for
    // other codes.
    return m_raw.bStatusCode == 3 ? 2 : 1;
}

int CPrinterStatus::GetDisplayInfo(DisplayRow& row) const {
    // Returns 1 even when no display row was passed to the constructor; row then receives the
    // initial values.
    row = m_display;
    return 1;
}

int CPrinterStatus::GetTroubleInfo(TroubleInfo* pInfo) const {
    // Callers that want only the type may pass null.
    if (pInfo != nullptr) *pInfo = m_tsInfo;
    return m_tsInfo.dwType;
}

void CPrinterStatus::GetStatusMessage(std::wstring& strMessage) const {
    strMessage = LoadResourceText(GetModuleState().ResourceModule(), static_cast<UINT>(m_row.nMessageA));
}

int CPrinterStatus::GetSubMessage(std::wstring& strMessage) const {
    CTraceScope trace(L"CPrinterStatus::GetSubMessage");
    const HINSTANCE hResource = GetModuleState().ResourceModule();
    const int nMessage = m_row.nMessageB;
    strMessage = LoadResourceText(hResource, static_cast<UINT>(nMessage));

    SlotRule rule;
    if (TemplateRule(nMessage, rule)) {
        // The low 32 bits are enough: eight slots of four bits each.
        const uint32_t dwFlags = static_cast<uint32_t>(m_raw.Condition.qwError);
        const uint32_t dwWarnings = static_cast<uint32_t>(m_raw.Condition.qwWarning);
        std::wstring strList;
        CPrnSlotInkInfo inkInfo(GetModuleState().baseInfo.PrinterName(), hResource);
        for (int i = 0; i < 8; ++i) {
            if (!SlotMarked(rule, dwFlags, dwWarnings, i)) continue;
            std::wstring strName;
            // A marked slot without a name is skipped. Each name ends its own line, the last one
            // too; with no names the list is empty and the conversion simply disappears from the
            // text.
            if (inkInfo.GetSlotCartridgeName(m_raw, i, strName) && !strName.empty()) strList += strName + L"\r\n";
        }
        trace.Write(L"csSubMsg = %s\n", strList.c_str());
        strMessage = FormatTemplateText(strMessage, strList);
    } else if (nMessage >= 3088 && nMessage <= 3093 && !strMessage.empty()) {
        // High byte first: 0x04 and 0xD2 give 1234. Ids 3088 and 3091 show it divided by 100, as
        // 12.34 in a two-decimal template, the other four as 1234.
        const int nValue = 256 * m_raw.abPaperRemain[1] + m_raw.abPaperRemain[2];
        strMessage = (nMessage == 3088 || nMessage == 3091) ? FormatTemplateNumber(strMessage, nValue / 100.0)
                                                            : FormatTemplateNumber(strMessage, nValue);
    }
    // The length in characters, so 0 tells the caller there is no text to show.
    return static_cast<int>(strMessage.size());
}

int CPrinterStatus::GetPaperRemainNo() const {
    if (!m_bRawPresent || !m_raw.bPaperRemainPresent) return -1;
    // Byte 0 selects the number, while bytes 1 and 2 hold the amount GetSubMessage prints. An
    // unlisted byte gives the same -1 as absent data.
    switch (m_raw.abPaperRemain[0]) {
        case 0: return 82;
        case 1: return 83;
        case 2: return 84;
        default: return -1;
    }
}

}  // namespace pm
