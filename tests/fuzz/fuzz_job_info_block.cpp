// Fuzz target of the job information block reader. The input is the block. Besides running the
// reader under the sanitizers it checks:
//  - a job printed to a file port always has a job identifier entry, and without one the job
//    identifier is 0;
//  - what the reader finds depends only on the bytes inside the block's own total size: the
//    same block followed by other bytes, handed over with the larger size, gives the same
//    facts, and so does a copy cut to its total size;
//  - a block claiming a total size of 0, or shorter than its header, gives no facts;
//  - the reader never looks past the input (it is copied to a buffer of its own size).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/frame/job_info_block.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

bool Same(const pm::JobInfoBlockFacts& a, const pm::JobInfoBlockFacts& b) {
    return a.bPortFile == b.bPortFile && a.bHasJobId == b.bHasJobId && a.dwJobId == b.dwJobId;
}

bool Empty(const pm::JobInfoBlockFacts& facts) { return !facts.bPortFile && !facts.bHasJobId && facts.dwJobId == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize > 1 << 16) return 0;
    const std::vector<uint8_t> vecBlock(pData, pData + nSize);
    const pm::JobInfoBlockFacts facts = pm::ReadJobInfoBlock(vecBlock.data(), vecBlock.size());
    Check(!facts.bPortFile || facts.bHasJobId);
    Check(facts.bHasJobId || facts.dwJobId == 0);
    if (nSize < pm::kJobInfoHeaderSize) {
        Check(Empty(facts));
        return 0;
    }
    const uint32_t nTotal = pm::JobInfoBlockSize(vecBlock.data());
    if (nTotal == 0) Check(Empty(facts));

    if (nTotal <= nSize) {
        // Bytes after the block's end are not the block's.
        std::vector<uint8_t> vecLonger(vecBlock);
        vecLonger.insert(vecLonger.end(), 64, 0x07);
        for (size_t i = 0; i < 64; i += 16) vecLonger[nSize + i + 8] = 10;  // entries of type 10 and port-type 7 beyond
        Check(Same(pm::ReadJobInfoBlock(vecLonger.data(), vecLonger.size()), facts));
        if (nTotal >= pm::kJobInfoHeaderSize) {
            const std::vector<uint8_t> vecCut(vecBlock.begin(), vecBlock.begin() + nTotal);
            Check(Same(pm::ReadJobInfoBlock(vecCut.data(), vecCut.size()), facts));
        }
    }
    Check(pm::ReadJobInfoBlock(nullptr, nSize).bHasJobId == false);
    return 0;
}
