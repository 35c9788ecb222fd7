// The job information block a printer driver hands to the monitoring frame: a header of six
// little-endian 32-bit fields (total size, entry table offset, entry table size, reserved,
// entry count, port-type area length), a table of 16-byte entries (data offset, data size,
// data type, reserved) and the port-type byte area right after the table. Pure byte code.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pm {

constexpr size_t kJobInfoHeaderSize = 24;
constexpr size_t kJobInfoEntrySize = 16;
constexpr uint32_t kJobInfoTypeJobId = 10;    // data: the print job identifier as decimal UTF-16 text
constexpr uint8_t kJobInfoPortFile = 7;       // port-type byte of a job printed to a file port
// A block claiming more than this is not believed.
constexpr uint32_t kMaxJobInfoBlockSize = 1u << 20;

// The total size the block's header claims (0: no block); 0 for a null pointer.
uint32_t JobInfoBlockSize(const uint8_t* pBlock);

struct JobInfoBlockFacts {
    bool bPortFile = false;   // a port-type byte of 7 and a job identifier entry
    bool bHasJobId = false;   // an entry of type 10 exists
    uint32_t dwJobId = 0;     // decimal value of the last type-10 entry, 0 when none
};

// Reads a block of nSize bytes (the caller's copy). Entries, texts and the port-type area are
// taken only as far as they lie inside both the block's own total size and nSize; anything
// outside is ignored. A block of total size 0 gives no facts.
JobInfoBlockFacts ReadJobInfoBlock(const uint8_t* pBlock, size_t nSize);

}  // namespace pm
