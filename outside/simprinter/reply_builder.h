// Status replies of the simulated printer, built from its state, and the broken variants the
// faults hand out. Pure byte work: no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outside/simprinter/sim_types.h"

namespace sim {

// The reply in the state's format.
//
// Binary: "@BDC ST2\r\n", the field-area length (16-bit little-endian), then fields of
// type, length, data in this order, optional ones only when the state has them:
//   0x01 status (1 byte); 0x02 error (1 byte, when errorCode >= 0); 0x04 warning codes;
//   0x06 paper path; 0x0E RC flags (4 bytes big-endian); 0x0F inks (entry size, then per slot
//   code, colour, remaining and, for entry size 4, the extra byte); 0x19 job (kind, 4-byte
//   little-endian id, name); 0x21 paper remaining (3 bytes); 0x24 logo (4 bytes big-endian).
//
// ASCII: "@BDC ST\r\n", then "ST:xx;", "ER:xx;" (when errorCode >= 0), "IQ:" one token per slot
// ("NA", "RE", "WE", "CI" for the letters n, r, w, i, else two hex digits) ";",
// "WR:" hex pairs separated by ',' ";", "INK:" twenty groups of four hex digits separated by ','
// (ten slot ink codes, then ten slot colours, unused slots 0000) ";", and the end byte 0x0C.
// The ink and warning fields are left out when their count is 0. Job, paper, RC flags and logo
// exist only in the binary format.
//
// Counts above the field limits (10 inks, 30 warnings, 10 paper path bytes, 32 job name bytes)
// are cut to the limit.
std::vector<uint8_t> BuildStatusReply(const PrinterState& state);

// A reply that a careful decoder must refuse, of the given variant.
std::vector<uint8_t> BuildMalformedReply(const PrinterState& state, Malformation variant);

// `bytes` cut to `keep` bytes; when `keep` is 0 or not below the size, cut to half its size.
std::vector<uint8_t> TruncateBytes(std::vector<uint8_t> bytes, int32_t keep);

// A broken device ID: variant 0 drops every "MDL:" entry, variant 1 cuts the text right after
// the model name so that its ';' is missing (and any other variant acts as 0).
std::string BuildMalformedDeviceId(std::string_view deviceId, int32_t variant);

// The channel list as the library hands it out: 8 bytes per channel, identifier (u32 LE),
// mode (u16 LE), two zero bytes.
std::vector<uint8_t> BuildChannelList(const PrinterConfig& config);

// Index of the step active `elapsedMs` after the scenario was set: the step whose time span holds
// it. Past the end the last step holds, or the list starts over when `loop` is set (a list whose
// steps all last 0 ms holds its last step). `count` must be at least 1.
size_t ActiveStep(const ScenarioStep* steps, size_t count, bool loop, uint64_t elapsedMs);

// "40 42 44" form: two upper-case hex digits per byte, separated by single spaces.
std::string HexText(const uint8_t* data, size_t size);

}  // namespace sim
