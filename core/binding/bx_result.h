// Result codes of the bidirectional library, as plain values without windows.h (the console
// tool's texts about them build natively too). 0 or more is success.
#pragma once

namespace pm {

constexpr int BX_SIZE_RETURNED = -4;     // ask the size without a buffer, then call with size + 1 bytes
constexpr int BX_RECEIVE_TIMEOUT = -10;  // nothing received in time
constexpr int BX_NOT_BOUND = -15;
constexpr int BX_STATUS_NOT_READY = -17;  // status not readable now
constexpr int BX_FAULT = -99;             // a fault inside the library was caught

}  // namespace pm
