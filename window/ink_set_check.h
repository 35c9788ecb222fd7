// The ink-set wait's comparison, without a window: the cartridges a print job needs (the job's
// ink-set data from the progress meter) against the cartridges the printer reports in a decoded
// status record. No platform headers: built natively too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/decoding/status_decoder.h"

namespace pm {

constexpr size_t kInkSetDataSize = 64;   // the meter's ink-set data
constexpr size_t kMaxInkSetCodes = 31;   // cartridge codes after the 16-bit count

// The job's ink set: a 16-bit count and up to 31 16-bit cartridge codes, little-endian.
struct InkSetData {
    uint16_t wCount = 0;                  // as the data gives it
    uint16_t awCodes[kMaxInkSetCodes] = {};
    // The codes there is room for: wCount, at most kMaxInkSetCodes.
    size_t UsableCount() const { return wCount < kMaxInkSetCodes ? wCount : kMaxInkSetCodes; }
};

InkSetData ParseInkSetData(const uint8_t (&abData)[kInkSetDataSize]);

// The first index i below the ink set's usable count where the printer reports a nonzero ink
// code that differs from the job's code i; -1 when every reported code matches. Slots beyond the
// record's kMaxInkSlots report no code.
int FindInkSetMismatch(const RawStatusRecord& record, const InkSetData& inkSet);

}  // namespace pm
