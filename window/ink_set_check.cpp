/*
 * Decodes a job's ink set, then compares it slot by slot with the printer's codes.
 */
#include "window/ink_set_check.h"

namespace pm {

InkSetData ParseInkSetData(const uint8_t (&abData)[kInkSetDataSize]) {
    InkSetData data;
    data.wCount = static_cast<uint16_t>(abData[0] | (abData[1] << 8));
    for (size_t i = 0; i < kMaxInkSetCodes; ++i) {
        // The last code (i = 30) takes bytes 62 and 63.
        data.awCodes[i] = static_cast<uint16_t>(abData[2 + 2 * i] | (abData[3 + 2 * i] << 8));
    }
    return data;
}

int FindInkSetMismatch(const RawStatusRecord& record, const InkSetData& inkSet) {
    const size_t nCount = inkSet.UsableCount();
    for (size_t i = 0; i < nCount && i < kMaxInkSlots; ++i) {
        const uint16_t wPrinterCode = record.awInkCode[i];
        // A zero job code still mismatches a nonzero printer code.
        if (wPrinterCode != 0 && wPrinterCode != inkSet.awCodes[i]) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace pm
