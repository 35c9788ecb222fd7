// The job block: what a caller hands the status window with a progress request, and what one
// status window forwards to another by WM_COPYDATA. Little-endian 32-bit fields:
//   0 total size, 4 item table offset, 8 item table size, 12 reserved, 16 item count,
//   20 length of the request bytes (they follow the item table);
// items of 16 bytes: data offset, data size, type (10 job ID, 11 job option, as wide decimal
// text), reserved.
//
// The block comes from another process: every offset and size is checked against the bytes
// actually received before anything is read. Pure code without windows.h (tested natively and
// fuzzed).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pm {

constexpr size_t kJobBlockHeaderSize = 24;
constexpr size_t kJobBlockItemSize = 16;
constexpr uint32_t JOBBLOCK_ITEM_JOBID = 10;
constexpr uint32_t JOBBLOCK_ITEM_OPTION = 11;
// A request byte of this value makes the block a pop-up request.
constexpr uint8_t JOBBLOCK_POPUP_BYTE = 8;

enum JobBlockRequest : int {
    JOBBLOCK_NONE = 0,    // not a block: too short, or its size field is below the header
    JOBBLOCK_POPUP = 1,   // no action
    JOBBLOCK_DETAIL = 2,  // show the detail window
    JOBBLOCK_ADDJOB = 3,  // add the job to the progress meter
};

struct JobBlockInfo {
    JobBlockRequest eRequest = JOBBLOCK_NONE;
    uint32_t dwJobId = 0;   // 0 when absent or not convertible
    uint32_t dwOption = 0;
    size_t nSize = 0;       // the block's bytes: its size field, bounded by what was received
};

// Reads a block of which cbReceived bytes are at pData.
JobBlockInfo ParseJobBlock(const uint8_t* pData, size_t cbReceived);

// A wide decimal text of nChars UTF-16LE code units at pText (up to a zero), read as the C
// library's wcstol does; false when it over- or underflows a 32-bit long.
bool ParseWideDecimal(const uint8_t* pText, size_t nChars, int32_t& nValue);

// Builds a block with the job ID and option items (decimal texts with their zero) and the
// request bytes given.
std::vector<uint8_t> BuildJobBlock(uint32_t dwJobId, uint32_t dwOption, const std::vector<uint8_t>& vecRequest);

}  // namespace pm
