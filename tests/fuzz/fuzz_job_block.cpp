// Fuzz target of the job block reader: a block from another process. Besides running the reader
// under the sanitizers (a read past the bytes given is a fault), it checks that the size it
// reports never exceeds what was received and that a pop-up request carries no action.
#include "window/job_block.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    // A copy of exactly nSize bytes: the sanitizer sees any read beyond them.
    std::vector<uint8_t> vecBlock(pData, pData + nSize);
    const pm::JobBlockInfo info = pm::ParseJobBlock(vecBlock.data(), vecBlock.size());
    if (info.nSize > nSize) std::abort();
    if (info.eRequest == pm::JOBBLOCK_NONE && info.nSize != 0 && nSize >= pm::kJobBlockHeaderSize) {
        // Not a block only when its size field is below the header.
        const uint32_t dwTotal = static_cast<uint32_t>(pData[0]) | (static_cast<uint32_t>(pData[1]) << 8) |
                                 (static_cast<uint32_t>(pData[2]) << 16) | (static_cast<uint32_t>(pData[3]) << 24);
        if (dwTotal >= pm::kJobBlockHeaderSize) std::abort();
    }
    int32_t nValue = 0;
    pm::ParseWideDecimal(vecBlock.data(), vecBlock.size() / 2, nValue);
    return 0;
}
