// Fuzz target of the ASCII status decoder. The input is a whole reply; it is decoded through the
// header dispatch and by the ASCII decoder directly. Besides running under the sanitizers it
// checks:
//  - counts stay within the record's fields ("IQ:" tokens 10, warnings 30, "INK:" groups 20);
//  - the reply is not written to; decoding it again gives the same result and record;
//  - with the ASCII header, the dispatch and the direct decoder agree;
//  - a decoded record gets a status number from the table, a status info row and a display row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/decoding/status_decoder.h"
#include "tests/fuzz/status_fuzz_checks.h"

using pmfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // Exactly the input's bytes on the heap, so that a read past them is caught.
    std::vector<uint8_t> vecReply(pData, pData + nSize);

    pm::RawStatusRecord direct;
    pm::DecodeFailure failure = pm::DecodeFailure::None;
    const int nDirect = pm::ConvertAsciiStatus(direct, vecReply.data(), vecReply.size(), &failure);
    Check(nDirect == 0 || nDirect == 1);
    Check((nDirect == 1) == (failure == pm::DecodeFailure::None));
    pmfuzz::CheckBounds(direct, pm::kMaxInkGroups);
    Check(nSize == 0 || std::memcmp(vecReply.data(), pData, nSize) == 0);

    pm::RawStatusRecord again;
    Check(pm::ConvertAsciiStatus(again, vecReply.data(), vecReply.size()) == nDirect);
    Check(pmfuzz::SameRecord(direct, again));

    pm::RawStatusRecord dispatched;
    const int nDispatched = pm::ConvertStatusInfo(dispatched, vecReply.data(), vecReply.size());
    static const char kAsciiHeader[] = "@BDC ST\r\n";
    static const char kBinaryHeader[] = "@BDC ST2\r\n";
    const bool bAsciiHeader = nSize >= 9 && std::memcmp(pData, kAsciiHeader, 9) == 0;
    const bool bBinaryHeader = nSize >= 10 && std::memcmp(pData, kBinaryHeader, 10) == 0;
    if (bAsciiHeader && !bBinaryHeader) {
        Check(nDispatched == nDirect);
        Check(pmfuzz::SameRecord(dispatched, direct));
    } else if (!bBinaryHeader) {
        Check(nDispatched == 0);
    }

    if (nDirect == 1)
        pmfuzz::CheckStatus(direct);
    return 0;
}
