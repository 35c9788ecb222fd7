// Fuzz target of the ink ordering and ink monitor rules. The input gives a status's remaining
// ink (ten bytes and a count), the eight last-seen values and eight order levels, and then UTF-16LE
// text split at its first zero: a "BorderLine" value and a printer name. Besides running the
// rules under the sanitizers it checks:
//  - a request is made only at level 0 or at one of the four thresholds, and always when no ink
//    is left; the levels after a replaced cartridge are all the same;
//  - an order request or ink monitor text is made exactly when the printer name is a request
//    value, and then has its nine (seven) lines with the name back whole from its line;
//  - a text taken as a web address starts with http:// or https:// and holds no blank.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "consumables/ink_monitor_rules.h"
#include "consumables/ink_order_rules.h"
#include "outside/request_lines.h"
#include "shared/web_address.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    constexpr size_t kFixed = 1 + pm::kMaxInkSlots + 4 * pm::kOrderSlots * 2;
    if (nSize < kFixed || nSize > 4096) return 0;
    const size_t nCount = pData[0];
    uint8_t abRemain[pm::kMaxInkSlots];
    std::memcpy(abRemain, pData + 1, pm::kMaxInkSlots);
    uint32_t adwLast[pm::kOrderSlots], adwLevels[pm::kOrderSlots];
    for (int n = 0; n < pm::kOrderSlots; ++n) {
        adwLast[n] = Read32(pData + 1 + pm::kMaxInkSlots + 4 * n);
        adwLevels[n] = Read32(pData + 1 + pm::kMaxInkSlots + 4 * (pm::kOrderSlots + n));
    }
    std::wstring strText;
    for (size_t i = kFixed; i + 1 < nSize; i += 2) strText.push_back(static_cast<wchar_t>(pData[i] | (pData[i + 1] << 8)));
    const size_t nZero = strText.find(L'\0');
    const std::wstring strBorderLine = strText.substr(0, nZero);
    const std::wstring strPrinter = nZero == std::wstring::npos ? std::wstring() : strText.substr(nZero + 1);

    const pm::OrderThresholds thresholds = pm::ParseBorderLine(strBorderLine);
    const pm::InkOrderDecision d =
        pm::DecideInkOrder(thresholds, abRemain, pm::kMaxInkSlots, nCount, adwLast, adwLevels);
    Check(d.scan.bInkReported == (nCount > 0));
    Check(d.scan.nStoredSlots <= pm::kOrderSlots);
    if (d.bRequest) {
        const uint32_t(&t)[4] = thresholds.adwLevel;
        Check(d.dwLevel == 0 || d.dwLevel == t[0] || d.dwLevel == t[1] || d.dwLevel == t[2] || d.dwLevel == t[3]);
    }
    if (d.scan.bInkReported && d.scan.dwLowest == 0) Check(d.bRequest && d.dwLevel == 0);
    if (d.scan.bReplaced) {
        for (uint32_t v : d.adwLevels) Check(v == d.adwLevels[0]);
    }

    const uint16_t awCodes[pm::kMaxInkSlots] = {0x0B, 3, 4, 5, 1, 6, 7, 0x0A, 0x02, 0xFFFF};
    pm::OrderRequest request;
    request.strKeyword = pm::UrgencyKeyword(thresholds, d.dwLevel);
    request.strPrinterName = strPrinter;
    request.strDriverName = L"D";
    request.strModelId = L"M";
    request.strPortName = L"O";
    request.pbRemain = abRemain;
    request.pwInkCode = awCodes;
    request.nSlots = d.scan.nStoredSlots;
    std::wstring strRequest;
    const bool bValue = pm::IsRequestValue(strPrinter);
    Check(pm::FormatOrderRequest(request, strRequest) == bValue);
    if (bValue) {
        const auto vecLines = standin::ParseRequestLines(strRequest);
        Check(vecLines.size() == 9);
        Check(standin::RequestValue(vecLines, L"P") == strPrinter);
    }
    pm::InkMonitorRequest popup;
    popup.strPrinterName = strPrinter;
    popup.strDriverName = L"D";
    popup.strPortName = L"O";
    popup.strModelId = L"M";
    popup.strKind = pm::INKMONITOR_LOW;
    popup.nInk = static_cast<int>(nCount % 10);
    const pm::InkMonitorRefusal refusal = pm::FormatInkMonitorRequest(popup, strRequest);
    Check((refusal == pm::InkMonitorRefusal::None) == (bValue && !strPrinter.empty()));
    if (refusal == pm::InkMonitorRefusal::None) {
        const auto vecLines = standin::ParseRequestLines(strRequest);
        Check(vecLines.size() == 7);
        Check(standin::RequestValue(vecLines, L"p") == strPrinter);
    }
    Check(pm::InkMonitorMutexBase(strPrinter).find(L'\\') == std::wstring::npos);

    if (pm::IsWebAddress(strText)) {
        std::wstring strScheme = strText.substr(0, 8);
        for (wchar_t& ch : strScheme) {
            if (ch >= L'A' && ch <= L'Z') ch = static_cast<wchar_t>(ch - L'A' + L'a');
        }
        Check(strScheme.rfind(L"http://", 0) == 0 || strScheme == L"https://");
        Check(strText.find(L' ') == std::wstring::npos && strText.find(L'"') == std::wstring::npos);
    }
    return 0;
}
