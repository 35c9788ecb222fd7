/*
 * Reduces a driver's job information block to two facts, whether the job goes to a file port and
 * what its job number is, without reading past the caller's copy. ReadJobInfoBlock first settles
 * one limit for the whole block, then tests the table and each job text with Inside before it
 * forms a pointer into them. ReadU32 and ParseDecimalUtf16 check no bounds themselves and depend
 * on that order.
 */
#include "core/frame/job_info_block.h"

#include <algorithm>

namespace pm {

namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter: 0A 00 00
// 00 gives 10.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// True when [nOffset, nOffset + nLength) lies inside nLimit bytes.
bool Inside(uint64_t nOffset, uint64_t nLength, uint64_t nLimit) { return nOffset <= nLimit && nLength <= nLimit - nOffset; }

// The decimal value of UTF-16LE digits (leading spaces skipped, ends at the first non-digit);
// 0 when there are none or the value does not fit 32 bits.
uint32_t ParseDecimalUtf16(const uint8_t* p, size_t nBytes) {
    size_t i = 0;
    // An odd last byte is dropped, so charAt never reads half a character.
    const size_t nChars = nBytes / 2;
    auto charAt = [&](size_t n) { return static_cast<uint16_t>(p[2 * n] | (p[2 * n + 1] << 8)); };
    while (i < nChars && charAt(i) == u' ') ++i;
    uint64_t nValue = 0;
    for (; i < nChars; ++i) {
        const uint16_t c = charAt(i);
        if (c < u'0' || c > u'9') break;
        nValue = nValue * 10 + (c - u'0');
        // Tested after each digit: the value before was at most UINT32_MAX, so ten times that plus
        // 9 cannot overflow 64 bits. "4294967296" gives 0, while " 42x" gives 42.
        if (nValue > UINT32_MAX) return 0;
    }
    return static_cast<uint32_t>(nValue);
}

}  // namespace

uint32_t JobInfoBlockSize(const uint8_t* pBlock) { return pBlock ? ReadU32(pBlock) : 0; }

JobInfoBlockFacts ReadJobInfoBlock(const uint8_t* pBlock, size_t nSize) {
    JobInfoBlockFacts facts;
    if (pBlock == nullptr || nSize < kJobInfoHeaderSize) return facts;
    const uint32_t nTotal = ReadU32(pBlock);
    if (nTotal == 0) return facts;
    // The smaller of the claimed and the supplied size bounds each later read.
    const uint64_t nLimit = std::min<uint64_t>(nTotal, nSize);
    const uint32_t nTableOffset = ReadU32(pBlock + 4);
    const uint32_t nTableSize = ReadU32(pBlock + 8);
    const uint32_t nEntries = ReadU32(pBlock + 16);
    const uint32_t nPortTypes = ReadU32(pBlock + 20);

    if (Inside(nTableOffset, nTableSize, nLimit)) {
        // The entry count is not taken on its own word: a table of 40 bytes that claims 5 entries
        // yields 2.
        const uint64_t nFit = std::min<uint64_t>(nEntries, nTableSize / kJobInfoEntrySize);
        for (uint64_t n = 0; n < nFit; ++n) {
            const uint8_t* pEntry = pBlock + nTableOffset + n * kJobInfoEntrySize;
            if (ReadU32(pEntry + 8) != kJobInfoTypeJobId) continue;
            // Set before the data is checked, so an entry whose text lies outside the block still
            // counts, with job number 0.
            facts.bHasJobId = true;
            const uint32_t nDataOffset = ReadU32(pEntry);
            const uint32_t nDataSize = ReadU32(pEntry + 4);
            facts.dwJobId = Inside(nDataOffset, nDataSize, nLimit) ? ParseDecimalUtf16(pBlock + nDataOffset, nDataSize) : 0;
        }
    }

    bool bFilePort = false;
    // Added in 64 bits, because two large 32-bit fields could wrap round to a small offset that
    // passes the test.
    const uint64_t nAreaOffset = static_cast<uint64_t>(nTableOffset) + nTableSize;
    if (nAreaOffset <= nLimit) {
        // The area is clipped, not rejected: with a limit of 100, an offset of 96 and a claimed
        // length of 10, the last 4 bytes are searched.
        const uint64_t nArea = std::min<uint64_t>(nPortTypes, nLimit - nAreaOffset);
        bFilePort = std::find(pBlock + nAreaOffset, pBlock + nAreaOffset + nArea, kJobInfoPortFile) !=
                    pBlock + nAreaOffset + nArea;
    }
    facts.bPortFile = bFilePort && facts.bHasJobId;
    return facts;
}

}  // namespace pm
