/*
 * Reads and builds the byte block that carries a job ID, an option and request bytes. The parser
 * bounds the block first, then walks the item table and the request bytes, and picks one request
 * kind from what it found. An item or request range that does not fit is skipped while the rest
 * still counts. The builder lays out the same fields, so both sides must change together.
 */
#include "window/job_block.h"

#include <limits>
#include <string>

namespace pm {

namespace {

uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened before the shift, so a top byte of 0x80 or more never reaches the sign
    // bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(std::vector<uint8_t>& vec, size_t nAt, uint32_t dwValue) {
    for (int i = 0; i < 4; ++i) vec[nAt + i] = static_cast<uint8_t>(dwValue >> (8 * i));
}

// True when [nOffset, nOffset + nLength) lies inside nSize bytes (no wrap-around).
bool Inside(uint64_t nOffset, uint64_t nLength, size_t nSize) { return nOffset <= nSize && nLength <= nSize - nOffset; }

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

// Text without digits succeeds with 0, and parsing stops at the first other character, so "12x"
// gives 12. On failure nValue is left alone.
bool ParseWideDecimal(const uint8_t* pText, size_t nChars, int32_t& nValue) {
    auto At = [pText](size_t i) { return static_cast<char16_t>(pText[2 * i] | (pText[2 * i + 1] << 8)); };
    size_t i = 0;
    while (i < nChars && At(i) != 0 && IsSpace(At(i))) ++i;
    bool bNegative = false;
    if (i < nChars && (At(i) == u'+' || At(i) == u'-')) {
        bNegative = At(i) == u'-';
        ++i;
    }
    int64_t nMagnitude = 0;
    // The negative side reaches one further: -2147483648 is accepted, +2147483648 is not.
    const int64_t nLimit = bNegative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
    for (; i < nChars && At(i) >= u'0' && At(i) <= u'9'; ++i) {
        nMagnitude = nMagnitude * 10 + (At(i) - u'0');
        // Checked after every digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (nMagnitude > nLimit) return false;
    }
    nValue = static_cast<int32_t>(bNegative ? -nMagnitude : nMagnitude);
    return true;
}

JobBlockInfo ParseJobBlock(const uint8_t* pData, size_t cbReceived) {
    JobBlockInfo info;
    if (pData == nullptr || cbReceived < kJobBlockHeaderSize) return info;
    const uint32_t dwTotal = ReadU32(pData);
    if (dwTotal < kJobBlockHeaderSize) return info;
    // Nothing beyond what arrived is ever read, whatever the size field claims.
    const size_t nSize = dwTotal < cbReceived ? dwTotal : cbReceived;
    info.nSize = nSize;
    const uint32_t dwTableOffset = ReadU32(pData + 4);
    const uint32_t dwTableSize = ReadU32(pData + 8);
    const uint32_t dwItems = ReadU32(pData + 16);
    const uint32_t dwRequestLength = ReadU32(pData + 20);

    bool bHasJobId = false;
    int32_t nJobId = 0, nOption = 0;
    if (Inside(dwTableOffset, dwTableSize, nSize)) {
        const uint64_t nFit = dwTableSize / kJobBlockItemSize;
        // The claimed count is capped by the whole items the table holds: a 40-byte table yields
        // at most 2.
        const uint64_t nCount = dwItems < nFit ? dwItems : nFit;
        for (uint64_t n = 0; n < nCount; ++n) {
            const uint8_t* pItem = pData + dwTableOffset + n * kJobBlockItemSize;
            const uint32_t dwDataOffset = ReadU32(pItem);
            const uint32_t dwDataSize = ReadU32(pItem + 4);
            const uint32_t dwType = ReadU32(pItem + 8);
            if (!Inside(dwDataOffset, dwDataSize, nSize)) continue;
            int32_t nValue = 0;
            if (dwType != JOBBLOCK_ITEM_JOBID && dwType != JOBBLOCK_ITEM_OPTION) continue;
            // A failed text leaves an earlier item's value in place; otherwise the last item of a
            // type wins. The halving drops an odd trailing byte.
            if (!ParseWideDecimal(pData + dwDataOffset, dwDataSize / 2, nValue)) continue;
            if (dwType == JOBBLOCK_ITEM_JOBID) {
                nJobId = nValue;
                bHasJobId = true;
            } else {
                nOption = nValue;
            }
        }
    }
    bool bPopup = false;
    // Added in 64 bits, since two 32-bit fields could wrap to a small offset that passes the
    // check.
    const uint64_t nRequestOffset = uint64_t{dwTableOffset} + dwTableSize;
    if (Inside(nRequestOffset, dwRequestLength, nSize)) {
        for (uint64_t n = 0; n < dwRequestLength; ++n) {
            if (pData[nRequestOffset + n] == JOBBLOCK_POPUP_BYTE) bPopup = true;
        }
    }
    info.dwJobId = static_cast<uint32_t>(nJobId);
    info.dwOption = static_cast<uint32_t>(nOption);
    // The pop-up byte outranks a job ID, and a job ID of 0 counts as none, which leaves the detail
    // request.
    if (bPopup) {
        info.eRequest = JOBBLOCK_POPUP;
    } else if (bHasJobId && nJobId != 0) {
        info.eRequest = JOBBLOCK_ADDJOB;
    } else {
        info.eRequest = JOBBLOCK_DETAIL;
    }
    return info;
}

std::vector<uint8_t> BuildJobBlock(uint32_t dwJobId, uint32_t dwOption, const std::vector<uint8_t>& vecRequest) {
    const std::string strJob = std::to_string(dwJobId);
    const std::string strOption = std::to_string(dwOption);
    // With one request byte and job 12, the table is at 24, the request at 56, the job text at 57
    // and the option text at 63.
    const size_t nTable = kJobBlockHeaderSize;
    const size_t nTableSize = 2 * kJobBlockItemSize;
    const size_t nRequest = nTable + nTableSize;
    const size_t nJobText = nRequest + vecRequest.size();
    const size_t nOptionText = nJobText + 2 * (strJob.size() + 1);
    const size_t nTotal = nOptionText + 2 * (strOption.size() + 1);
    // The zero fill supplies the reserved fields, the text terminators and the high byte of each
    // digit.
    std::vector<uint8_t> vec(nTotal, 0);
    PutU32(vec, 0, static_cast<uint32_t>(nTotal));
    PutU32(vec, 4, static_cast<uint32_t>(nTable));
    PutU32(vec, 8, static_cast<uint32_t>(nTableSize));
    PutU32(vec, 16, 2);
    PutU32(vec, 20, static_cast<uint32_t>(vecRequest.size()));
    PutU32(vec, nTable, static_cast<uint32_t>(nJobText));
    PutU32(vec, nTable + 4, static_cast<uint32_t>(2 * (strJob.size() + 1)));
    PutU32(vec, nTable + 8, JOBBLOCK_ITEM_JOBID);
    PutU32(vec, nTable + 16, static_cast<uint32_t>(nOptionText));
    PutU32(vec, nTable + 20, static_cast<uint32_t>(2 * (strOption.size() + 1)));
    PutU32(vec, nTable + 24, JOBBLOCK_ITEM_OPTION);
    for (size_t i = 0; i < vecRequest.size(); ++i) vec[nRequest + i] = vecRequest[i];
    for (size_t i = 0; i < strJob.size(); ++i) vec[nJobText + 2 * i] = static_cast<uint8_t>(strJob[i]);
    for (size_t i = 0; i < strOption.size(); ++i) vec[nOptionText + 2 * i] = static_cast<uint8_t>(strOption[i]);
    return vec;
}

}  // namespace pm
