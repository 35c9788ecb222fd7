#include "consumables/ink_order_rules.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "consumables/ink_tables.h"

namespace pm {

namespace {

constexpr std::wstring_view kUrgencyKeywords[4] = {L"AUTO20", L"AUTO10", L"AUTO05", L"AUTO00"};

bool IsSpace(wchar_t ch) { return ch == L' ' || (ch >= L'\t' && ch <= L'\r'); }

// The C library's decimal conversion of a field, saturating at the signed 32-bit range.
uint32_t ConvertField(std::wstring_view strField) {
    size_t nPos = 0;
    while (nPos < strField.size() && IsSpace(strField[nPos])) ++nPos;
    bool bNegative = false;
    if (nPos < strField.size() && (strField[nPos] == L'+' || strField[nPos] == L'-')) {
        bNegative = strField[nPos] == L'-';
        ++nPos;
    }
    int64_t nValue = 0;
    for (; nPos < strField.size() && strField[nPos] >= L'0' && strField[nPos] <= L'9'; ++nPos) {
        nValue = nValue * 10 + (strField[nPos] - L'0');
        if (nValue > static_cast<int64_t>(INT_MAX) + 1) nValue = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (bNegative) nValue = -nValue;
    nValue = std::clamp<int64_t>(nValue, INT_MIN, INT_MAX);
    return static_cast<uint32_t>(static_cast<int32_t>(nValue));
}

void AppendLine(std::wstring& strText, std::wstring_view strSwitch, std::wstring_view strValue) {
    strText += strSwitch;
    strText += L" \"";
    strText += strValue;
    strText += L"\"\n";
}

}  // namespace

OrderThresholds ParseBorderLine(std::wstring_view strValue, const OrderThresholds& defaults) {
    OrderThresholds thresholds = defaults;
    if (strValue.empty()) return thresholds;
    std::wstring_view strRest = strValue;
    for (uint32_t& dwLevel : thresholds.adwLevel) {
        const size_t nComma = strRest.find(L',');
        dwLevel = ConvertField(strRest.substr(0, nComma));
        if (nComma != std::wstring_view::npos) strRest.remove_prefix(nComma + 1);
    }
    return thresholds;
}

std::wstring_view UrgencyKeyword(const OrderThresholds& thresholds, uint32_t dwLevel) {
    for (int i = 0; i < 4; ++i) {
        if (thresholds.adwLevel[i] == dwLevel) return kUrgencyKeywords[i];
    }
    return {};
}

uint32_t NextThreshold(const OrderThresholds& thresholds, uint32_t dwLevel) {
    const uint32_t(&t)[4] = thresholds.adwLevel;
    if (dwLevel >= t[0]) return 0;
    if (dwLevel >= t[1]) return t[0];
    if (dwLevel >= t[2]) return t[1];
    if (dwLevel > t[3]) return t[2];
    return t[3];
}

uint32_t ResetLevel(const OrderThresholds& thresholds, uint32_t dwLowest) {
    const uint32_t(&t)[4] = thresholds.adwLevel;
    uint32_t dwLevel = t[0];
    if (t[0] > dwLowest) dwLevel = t[1];
    if (t[1] > dwLowest) dwLevel = t[2];
    if (t[2] > dwLowest) dwLevel = t[3];
    return dwLevel;
}

OrderScan ScanOrderRemain(const uint8_t* pbRemain, size_t nRemainSlots, size_t nInkCount,
                          const uint32_t (&adwLast)[kOrderSlots]) {
    OrderScan scan;
    const size_t nCount = std::min(nInkCount, nRemainSlots);
    if (pbRemain == nullptr || nCount == 0) return scan;
    scan.bInkReported = true;
    scan.nStoredSlots = static_cast<int>(std::min<size_t>(nCount, kOrderSlots));
    for (int n = 0; n < scan.nStoredSlots; ++n) {
        if (pbRemain[n] > adwLast[n]) {
            scan.bReplaced = true;
            break;
        }
    }
    scan.dwLowest = *std::min_element(pbRemain, pbRemain + nCount);
    return scan;
}

bool IsOrderRequestDue(const OrderThresholds& thresholds, uint32_t dwLowest, uint32_t dwDue, uint32_t& dwLevel) {
    if (dwLowest == 0) {
        dwLevel = 0;
        return true;
    }
    if (dwDue > dwLowest) {
        dwLevel = NextThreshold(thresholds, dwLowest);
        return true;
    }
    return false;
}

InkOrderDecision DecideInkOrder(const OrderThresholds& thresholds, const uint8_t* pbRemain, size_t nRemainSlots,
                                size_t nInkCount, const uint32_t (&adwLast)[kOrderSlots],
                                const uint32_t (&adwLevels)[kOrderSlots]) {
    InkOrderDecision decision;
    std::copy(std::begin(adwLevels), std::end(adwLevels), decision.adwLevels);
    decision.scan = ScanOrderRemain(pbRemain, nRemainSlots, nInkCount, adwLast);
    if (!decision.scan.bInkReported) return decision;
    if (decision.scan.bReplaced) {
        std::fill(std::begin(decision.adwLevels), std::end(decision.adwLevels),
                  ResetLevel(thresholds, decision.scan.dwLowest));
    }
    decision.dwDue = *std::min_element(std::begin(decision.adwLevels), std::end(decision.adwLevels));
    decision.bRequest = IsOrderRequestDue(thresholds, decision.scan.dwLowest, decision.dwDue, decision.dwLevel);
    return decision;
}

bool IsRequestValue(std::wstring_view strValue) {
    if (strValue.size() > kMaxRequestValueChars) return false;
    return std::none_of(strValue.begin(), strValue.end(),
                        [](wchar_t ch) { return ch == L'"' || ch < 0x20 || ch == 0x7F; });
}

bool FormatOrderRequest(const OrderRequest& request, std::wstring& strText, const wchar_t** ppszRefused) {
    strText.clear();
    const std::pair<const wchar_t*, std::wstring_view> fields[] = {
        {L"keyword", request.strKeyword},   {L"printer name", request.strPrinterName},
        {L"driver name", request.strDriverName}, {L"model ID", request.strModelId},
        {L"port name", request.strPortName},
    };
    for (const auto& [pszField, strValue] : fields) {
        if (!IsRequestValue(strValue)) {
            if (ppszRefused != nullptr) *ppszRefused = pszField;
            return false;
        }
    }

    std::wstring strRemain, strColour, strCode;
    const size_t nSlots = (request.pbRemain != nullptr && request.pwInkCode != nullptr) ? request.nSlots : 0;
    for (size_t n = 0; n < nSlots; ++n) {
        wchar_t sz[16];
        std::swprintf(sz, 16, L"%02X", static_cast<unsigned>(request.pbRemain[n]));
        strRemain += sz;
        std::swprintf(sz, 16, L"%02d", GetInkColorNumber(request.pwInkCode[n]));
        strColour += sz;
        std::swprintf(sz, 16, L"%02d", static_cast<int>(request.pwInkCode[n]));
        strCode += sz;
    }

    strText = L" /A\n";
    AppendLine(strText, L" /T", request.strKeyword);
    AppendLine(strText, L" /P", request.strPrinterName);
    AppendLine(strText, L" /D", request.strDriverName);
    AppendLine(strText, L" /M", request.strModelId);
    AppendLine(strText, L" /O", request.strPortName);
    AppendLine(strText, L"/L", strRemain);
    AppendLine(strText, L"/N", strColour);
    AppendLine(strText, L"/IC", strCode);
    return true;
}

}  // namespace pm
