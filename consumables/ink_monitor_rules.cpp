/*
 * Turns a raw status record and the stored values of each ink into decisions about the ink monitor
 * pop-ups, and builds the texts the program is started with. UpdatePopupInk brings an ink's state
 * in line with the status, PlanInkMonitorLaunches lists the pop-ups the status asks for,
 * IsInkMonitorPopupDue filters them by the stored "Popup", and PopupAfterLaunch gives the value to
 * store next. Nothing here keeps state between calls, so the caller must load and save it.
 */
#include "consumables/ink_monitor_rules.h"

#include <algorithm>
#include <cstdio>

#include "consumables/ink_order_rules.h"

namespace pm {

namespace {

// The colour table in its search order.
struct ColourRow {
    uint16_t wInkCode;
    const wchar_t* pszText;
};
constexpr ColourRow kColourTable[] = {{5, L"Y"}, {1, L"BK"}, {6, L"LC"}, {7, L"LM"}, {4, L"M"}, {3, L"C"}};

// The error code of the ink-out error.
constexpr uint8_t kInkOutErrorCode = 0x05;
// Warning code of ink low in slot i: 16 + i.
constexpr int kInkLowWarningBase = 16;

// The precision pads to at least two digits: 3 gives "03" and 12 gives "12".
std::wstring TwoDigits(int n) {
    wchar_t sz[16];
    std::swprintf(sz, 16, L"%.2d", n);
    return sz;
}

}  // namespace

const wchar_t* InkMonitorColourText(uint16_t wInkCode) {
    for (const ColourRow& row : kColourTable) {
        if (row.wInkCode == wInkCode) return row.pszText;
    }
    return nullptr;
}

PopupInkUpdate UpdatePopupInk(PopupInkState& state, std::wstring_view strColour, uint8_t bLevel) {
    PopupInkUpdate update;
    // This must precede the level check: with InkRemain reset to 100, a first level of 80 is
    // stored without counting as a rise.
    if (state.strColor != strColour) {
        update.bColourChanged = true;
        state.strColor = strColour;
        state.dwPopup = INKPOPUP_NONE;
        state.dwInkRemain = 100;
        state.dwIsPopup = 0;
    }
    // Marker bytes are skipped, as a stored marker would spoil the next comparison. With 20
    // stored, a level of 60 clears Popup and is stored; a following 40 is only stored.
    if (IsInkLevelKnown(bLevel)) {
        if (bLevel > state.dwInkRemain) {
            update.bLevelRose = true;
            state.dwPopup = INKPOPUP_NONE;
        }
        update.bLevelStored = true;
        state.dwInkRemain = bLevel;
    }
    return update;
}

// The result bounds every index into the record's ink arrays; a negative count becomes 0 and
// yields no launches.
int InkMonitorInkCount(int nInkColorNum) { return std::clamp(nInkColorNum, 0, static_cast<int>(kMaxInkSlots)); }

std::vector<InkMonitorLaunch> PlanInkMonitorLaunches(const RawStatusRecord& record, int nInkColorNum) {
    std::vector<InkMonitorLaunch> vecLaunches;
    const int nInks = InkMonitorInkCount(nInkColorNum);
    if (record.bErrorCode == kInkOutErrorCode) {
        for (int i = 0; i < nInks; ++i) {
            if (record.abInkRemain[i] == 0) vecLaunches.push_back({INKMONITOR_END, i});
        }
    }
    const int nWarnings = std::min<int>(record.bWarningCount, static_cast<int>(kMaxWarnings));
    for (int w = 0; w < nWarnings; ++w) {
        for (int i = 0; i < nInks; ++i) {
            // With three inks, code 18 asks for ink 2, while code 19 matches none. A code that
            // occurs twice gives two launches.
            if (record.abWarning[w] == kInkLowWarningBase + i) vecLaunches.push_back({INKMONITOR_LOW, i});
        }
    }
    return vecLaunches;
}

bool IsInkMonitorPopupDue(std::wstring_view strKind, uint32_t dwPopup) {
    if (strKind == INKMONITOR_LOW) return dwPopup == INKPOPUP_NONE;
    // The ink-out pop-up may follow the low-ink one, but not the reverse: after "E" the stored 2
    // blocks both kinds until UpdatePopupInk clears it.
    if (strKind == INKMONITOR_END) return dwPopup == INKPOPUP_NONE || dwPopup == INKPOPUP_LOW;
    return true;
}

uint32_t PopupAfterLaunch(std::wstring_view strKind) {
    return strKind == INKMONITOR_LOW ? INKPOPUP_LOW : INKPOPUP_END;
}

std::wstring InkMonitorMutexBase(std::wstring_view strPrinterName) {
    std::wstring strBase(strPrinterName);
    std::replace(strBase.begin(), strBase.end(), L'\\', L'/');
    return strBase;
}

std::wstring InkMonitorMutexName(std::wstring_view strPrinterName, int nInk) {
    return InkMonitorMutexBase(strPrinterName) + TwoDigits(nInk);
}

InkMonitorRefusal FormatInkMonitorRequest(const InkMonitorRequest& request, std::wstring& strText) {
    strText.clear();
    const std::pair<InkMonitorRefusal, std::wstring_view> fields[] = {
        {InkMonitorRefusal::NoPrinterName, request.strPrinterName},
        {InkMonitorRefusal::NoDriverName, request.strDriverName},
        {InkMonitorRefusal::NoPortName, request.strPortName},
        {InkMonitorRefusal::NoModelId, request.strModelId},
        {InkMonitorRefusal::NoKind, request.strKind},
    };
    for (const auto& [refusal, strValue] : fields) {
        if (strValue.empty()) return refusal;
    }
    // Runs after all the empty checks, so a missing name is reported ahead of a malformed one. The
    // values are put between quotes without escaping, so a quote inside one would end it early.
    for (const auto& field : fields) {
        if (!IsRequestValue(field.second)) return InkMonitorRefusal::NotARequestValue;
    }
    strText = L"/PPOP\n";
    strText += L" /p\"" + std::wstring(request.strPrinterName) + L"\"\n";
    strText += L" /d\"" + std::wstring(request.strDriverName) + L"\"\n";
    strText += L" /o\"" + std::wstring(request.strPortName) + L"\"\n";
    strText += L" /m\"" + std::wstring(request.strModelId) + L"\"\n";
    strText += L" /PS \"" + std::wstring(request.strKind) + L"\"\n";
    strText += L" /X \"" + TwoDigits(request.nInk) + L"\"\n";
    return InkMonitorRefusal::None;
}

}  // namespace pm
