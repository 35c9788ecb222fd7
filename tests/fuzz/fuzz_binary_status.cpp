// Fuzz target of the binary status decoder. The input is a whole reply; it is decoded both through
// the header dispatch and by the binary decoder directly (so that inputs with a damaged header
// still reach the field area). Besides running under the sanitizers it checks:
//  - counts stay within the record's fields, the job name stays terminated, the tail stays zero;
//  - the only bytes of the reply the decoder changes are ink remaining bytes, now 100;
//  - decoding the (now changed) reply again gives the same result and the same record, and
//    changes nothing more;
//  - a decoded record gets a status number from the table, a status info row and a display row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/decoding/status_decoder.h"
#include "tests/fuzz/status_fuzz_checks.h"

using pmfuzz::Check;

namespace {

void RunDecoder(const uint8_t* pData, size_t nSize, bool bDirect)
{
    // Exactly the input's bytes on the heap, so that a read past them is caught.
    std::vector<uint8_t> vecReply(pData, pData + nSize);
    pm::RawStatusRecord first;
    pm::DecodeFailure failure = pm::DecodeFailure::None;
    const int nFirst = bDirect ? pm::ConvertBinaryStatus(first, vecReply.data(), vecReply.size(), &failure)
                               : pm::ConvertStatusInfo(first, vecReply.data(), vecReply.size(), &failure);
    Check(nFirst == 0 || nFirst == 1);
    Check((nFirst == 1) == (failure == pm::DecodeFailure::None));
    // Through the dispatch an input with the ASCII header reaches the ASCII decoder.
    static const char kBinaryHeader[] = "@BDC ST2\r\n";
    const bool bBinary = bDirect || (nSize >= 10 && std::memcmp(pData, kBinaryHeader, 10) == 0);
    pmfuzz::CheckBounds(first, bBinary ? pm::kMaxInkSlots : pm::kMaxInkGroups);
    if (bBinary)
        Check(first.bInkCount == first.bInkCodeCount);

    for (size_t nIndex = 0; nIndex < nSize; ++nIndex) {
        if (vecReply[nIndex] != pData[nIndex])
            Check(vecReply[nIndex] == 100 && pData[nIndex] > 100 && nIndex >= 12);
    }

    const std::vector<uint8_t> vecSaved = vecReply;
    pm::RawStatusRecord second;
    const int nSecond = bDirect ? pm::ConvertBinaryStatus(second, vecReply.data(), vecReply.size())
                                : pm::ConvertStatusInfo(second, vecReply.data(), vecReply.size());
    Check(nSecond == nFirst);
    Check(pmfuzz::SameRecord(first, second));
    Check(vecReply == vecSaved);

    if (nFirst == 1)
        pmfuzz::CheckStatus(first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    RunDecoder(pData, nSize, false);
    RunDecoder(pData, nSize, true);
    return 0;
}
