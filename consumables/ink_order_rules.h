// The rules of automatic ink ordering: the order thresholds ("BorderLine"), when a status asks
// for an order request and with which urgency, and the text of the order request file the ink
// order program reads. Pure logic without platform headers; consumables/ink_order.h keeps the
// state in the registry and starts the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pm {

// Slots whose order state is kept per printer ("InkOrderLast_1".."_8", "InkOrderLevel_1".."_8").
constexpr int kOrderSlots = 8;
// An order level that is absent (or a key that cannot be read): no request is due at any level.
constexpr uint32_t ORDERLEVEL_NONE = 0xFFFFFFFF;
// The remaining ink an absent "InkOrderLast_n" stands for.
constexpr uint32_t kDefaultLastRemain = 100;
// The longest "BorderLine" value read, in characters with the terminating null.
constexpr size_t kBorderLineChars = 260;

// The four order thresholds t0..t3 in percent remaining, most generous first.
struct OrderThresholds {
    uint32_t adwLevel[4] = {20, 10, 5, 0};
};

// Reads a "BorderLine" value: four decimal fields separated by commas ("20,10,5,0"). Each field
// is converted as the C library's decimal conversion does (leading white space, an optional
// sign, digits up to the first other character; no digits read as 0; a value beyond the 32-bit
// signed range saturates), the result taken as unsigned. A value with fewer fields repeats its
// last one ("30,15" gives 30, 15, 15, 15). An empty value leaves the defaults.
OrderThresholds ParseBorderLine(std::wstring_view strValue, const OrderThresholds& defaults = OrderThresholds());

// The urgency keyword of an order level: "AUTO20", "AUTO10", "AUTO05", "AUTO00" for the first of
// t0..t3 equal to dwLevel; empty when none is.
std::wstring_view UrgencyKeyword(const OrderThresholds& thresholds, uint32_t dwLevel);

// The urgency level of a request for the lowest remaining ink: 0 when it is at or above t0,
// otherwise the smallest threshold above it, and t3 itself when it equals t3.
uint32_t NextThreshold(const OrderThresholds& thresholds, uint32_t dwLevel);

// The order level every slot gets when a cartridge was replaced: t0, lowered to t1 when t0 is
// above the lowest remaining ink, to t2 when t1 is above it, to t3 when t2 is above it (each
// threshold itself compared with the lowest level, in this order).
uint32_t ResetLevel(const OrderThresholds& thresholds, uint32_t dwLowest);

// What a status's remaining ink says before the stored order levels are looked at.
struct OrderScan {
    bool bInkReported = false;  // false for a status that reports no inks: nothing is decided or stored
    bool bReplaced = false;     // a slot shows more ink than last seen: a cartridge was replaced
    uint32_t dwLowest = 0;      // the least ink remaining over the reported slots
    int nStoredSlots = 0;       // slots whose remaining ink is stored as last seen (at most 8)
};

// Scans the remaining ink of a status: pbRemain holds nRemainSlots bytes (the record's slots),
// of which the first nInkCount are reported; padwLast the eight last-seen values. A count beyond
// the record's slots counts as all of them.
OrderScan ScanOrderRemain(const uint8_t* pbRemain, size_t nRemainSlots, size_t nInkCount,
                          const uint32_t (&adwLast)[kOrderSlots]);

// Whether a request is due: with no ink left at all always (level 0); otherwise when the due
// level (the least stored order level) is above the lowest remaining ink, at the urgency level
// NextThreshold gives. dwLevel receives the level of a request.
bool IsOrderRequestDue(const OrderThresholds& thresholds, uint32_t dwLowest, uint32_t dwDue, uint32_t& dwLevel);

// The whole decision of one status over stored state held in memory: the scan, the levels reset
// after a replaced cartridge, the due level and the request. The registry form (PopupInkOrder)
// runs the same steps with the levels read back after the reset.
struct InkOrderDecision {
    OrderScan scan;
    uint32_t adwLevels[kOrderSlots] = {};  // the order levels after the status
    uint32_t dwDue = ORDERLEVEL_NONE;
    bool bRequest = false;
    uint32_t dwLevel = 0;                  // of the request
};
InkOrderDecision DecideInkOrder(const OrderThresholds& thresholds, const uint8_t* pbRemain, size_t nRemainSlots,
                                size_t nInkCount, const uint32_t (&adwLast)[kOrderSlots],
                                const uint32_t (&adwLevels)[kOrderSlots]);

// A text the fixed request formats can carry inside their quotes: at most 259 characters, no
// double quote and no control character (a quote would end the value early, a line break would
// split the line). The formats have no room for a length, so other texts are refused.
constexpr size_t kMaxRequestValueChars = 259;
bool IsRequestValue(std::wstring_view strValue);

// The order request the ink order program reads.
struct OrderRequest {
    std::wstring_view strKeyword;      // urgency keyword, may be empty
    std::wstring_view strPrinterName;
    std::wstring_view strDriverName;
    std::wstring_view strModelId;
    std::wstring_view strPortName;
    const uint8_t* pbRemain = nullptr;   // remaining ink per slot
    const uint16_t* pwInkCode = nullptr; // ink code per slot
    size_t nSlots = 0;                   // slots listed (the caller gives at most 8)
};

// The nine lines of the order request file:
//    /A
//    /T "<keyword>"
//    /P "<printer>"
//    /D "<driver>"
//    /M "<model ID>"
//    /O "<port>"
//   /L "<remaining ink per slot, %02X each>"
//   /N "<colour number of each slot's ink code, %02d each>"
//   /IC "<ink code per slot, %02d each>"
// (the first six begin with a space), each ending in a line feed. False, with pszRefused naming
// the field, when one of the texts is not a request value (IsRequestValue); strText is then empty.
bool FormatOrderRequest(const OrderRequest& request, std::wstring& strText, const wchar_t** ppszRefused = nullptr);

}  // namespace pm
