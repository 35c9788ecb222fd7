// Status reply decoders, condition flags and table lookups. The decode path allocates nothing:
// the defaults come from one constant record, the byte classes from constant tables.
#include "core/decoding/status_decoder.h"

#include <array>
#include <bit>
#include <cstring>

namespace pm {

namespace {

constexpr uint8_t kBinaryHeader[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
constexpr uint8_t kAsciiHeader[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '\r', '\n'};
constexpr size_t kBinaryAreaStart = 12;     // header, then the 16-bit field-area length
constexpr size_t kAsciiFieldStart = sizeof(kAsciiHeader);

// Binary field types.
constexpr uint8_t FIELD_STATUS = 0x01;
constexpr uint8_t FIELD_ERROR = 0x02;
constexpr uint8_t FIELD_WARNINGS = 0x04;
constexpr uint8_t FIELD_PAPER_PATH = 0x06;
constexpr uint8_t FIELD_RC_FLAGS = 0x0E;
constexpr uint8_t FIELD_INKS = 0x0F;
constexpr uint8_t FIELD_JOB = 0x19;
constexpr uint8_t FIELD_PAPER_REMAIN = 0x21;
constexpr uint8_t FIELD_LOGO = 0x24;

constexpr size_t kPaperRemainFieldSize = 5;  // type, length byte and 3 data bytes, whatever the length byte says
constexpr size_t kJobHeadSize = 5;           // kind byte and the 4-byte identifier
constexpr uint8_t kMaxJobKind = 3;
constexpr uint8_t kLongInkEntry = 4;

constexpr RawStatusRecord MakeDefaultRecord()
{
    RawStatusRecord record{};
    record.bStatusCode = 0xFF;
    record.bErrorCode = 0xFF;
    record.wReserved1 = 0xFFFF;
    record.bReserved2 = 8;
    record.dwLogo = 0xFFFFFFFF;
    record.dwRcFlags = 0xFFFFFFFF;
    for (uint32_t& dwValue : record.adwReserved4)
        dwValue = 0xFFFFFFFF;
    for (uint8_t& bValue : record.abInkExtra)
        bValue = 0xFF;
    for (uint8_t& bValue : record.abReserved6)
        bValue = 0xFF;
    for (uint32_t& dwValue : record.adwReserved7)
        dwValue = 0xFFFFFFFF;
    return record;
}

constexpr RawStatusRecord kDefaultRecord = MakeDefaultRecord();

// Remaining byte of a binary ink entry -> remaining value.
constexpr std::array<uint8_t, 256> MakeRemainMap()
{
    std::array<uint8_t, 256> map{};
    for (size_t nByte = 0; nByte < map.size(); ++nByte)
        map[nByte] = nByte <= 100 ? static_cast<uint8_t>(nByte) : 100;
    map['n'] = INKREMAIN_NA;
    map['r'] = INKREMAIN_RE_WE;
    map['w'] = INKREMAIN_RE_WE;
    map['i'] = INKREMAIN_CI;
    return map;
}

constexpr std::array<uint8_t, 256> kRemainMap = MakeRemainMap();

// True for the ink codes of the identification table.
constexpr std::array<bool, 256> MakeKnownInkCodes()
{
    std::array<bool, 256> known{};
    for (uint8_t bCode : kInkIdCode)
        known[bCode] = true;
    return known;
}

constexpr std::array<bool, 256> kKnownInkCodes = MakeKnownInkCodes();

// Hex digit value, or -1.
constexpr std::array<int8_t, 256> MakeHexMap()
{
    std::array<int8_t, 256> map{};
    for (int8_t& nValue : map)
        nValue = -1;
    for (int nDigit = 0; nDigit < 10; ++nDigit)
        map['0' + nDigit] = static_cast<int8_t>(nDigit);
    for (int nDigit = 0; nDigit < 6; ++nDigit) {
        map['A' + nDigit] = static_cast<int8_t>(10 + nDigit);
        map['a' + nDigit] = static_cast<int8_t>(10 + nDigit);
    }
    return map;
}

constexpr std::array<int8_t, 256> kHexMap = MakeHexMap();

int Fail(DecodeFailure* pFailure, DecodeFailure failure)
{
    if (pFailure)
        *pFailure = failure;
    return 0;
}

int Succeed(DecodeFailure* pFailure)
{
    if (pFailure)
        *pFailure = DecodeFailure::None;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Binary

// One ink entry at pEntry (3 bytes, or 4 with bHasExtra) into slot nSlot.
bool DecodeInkEntry(RawStatusRecord& record, uint8_t* pEntry, size_t nSlot, bool bHasExtra)
{
    const uint8_t bCode = pEntry[0];
    const uint8_t bColour = pEntry[1];
    if (kKnownInkCodes[bCode]) {
        record.awInkCode[nSlot] = bCode;
    } else {
        // The colour row is searched from the entry's own position, wrapping from 7 to 0.
        size_t nTry = 0;
        for (; nTry < kInkIdCount; ++nTry) {
            const size_t nPos = (nSlot + nTry) % kInkIdCount;
            if (kInkIdColour[nPos] == bColour) {
                record.awInkCode[nSlot] = kInkIdCode[nPos];
                break;
            }
        }
        if (nTry == kInkIdCount)
            return false;
    }
    record.awInkColour[nSlot] = bColour;

    const uint8_t bRemain = pEntry[2];
    const uint8_t bValue = kRemainMap[bRemain];
    if (bValue == 100 && bRemain != 100)
        pEntry[2] = 100;
    record.abInkRemain[nSlot] = bValue;
    if (bHasExtra)
        record.abInkExtra[nSlot] = pEntry[3];
    ++record.bInkCount;
    ++record.bInkCodeCount;
    return true;
}

// The ink field's data: the entry size byte, then whole entries.
DecodeFailure DecodeInkField(RawStatusRecord& record, uint8_t* pData, size_t nLength)
{
    if (nLength == 0)
        return DecodeFailure::None;
    const bool bHasExtra = pData[0] == kLongInkEntry;
    const size_t nEntrySize = bHasExtra ? 4 : 3;
    for (size_t nPos = 1; nPos < nLength; nPos += nEntrySize) {
        if (nLength - nPos < nEntrySize)
            return DecodeFailure::PartialInkEntry;
        if (record.bInkCount >= kMaxInkSlots)
            return DecodeFailure::TooManyInks;
        if (!DecodeInkEntry(record, pData + nPos, record.bInkCount, bHasExtra))
            return DecodeFailure::UnknownInkColour;
    }
    return DecodeFailure::None;
}

uint32_t BigEndianValue(const uint8_t* pData, size_t nLength)
{
    uint32_t dwValue = 0;
    for (size_t nIndex = 0; nIndex < nLength; ++nIndex)
        dwValue = (dwValue << 8) | pData[nIndex];
    return dwValue;
}

int DecodeBinary(RawStatusRecord& record, uint8_t* pReply, size_t nSize, DecodeFailure* pFailure)
{
    if (nSize < kBinaryAreaStart)
        return Fail(pFailure, DecodeFailure::TooShort);
    const size_t nAreaLength = pReply[10] | (static_cast<size_t>(pReply[11]) << 8);
    if (nAreaLength == 0)
        return Fail(pFailure, DecodeFailure::EmptyArea);

    uint8_t* const pArea = pReply + kBinaryAreaStart;
    const size_t nReceived = nSize - kBinaryAreaStart;
    size_t nStatusFields = 0;
    size_t nPos = 0;
    while (nPos < nAreaLength) {
        if (nPos >= nReceived || nReceived - nPos < 2)
            return Fail(pFailure, DecodeFailure::Truncated);
        const uint8_t bType = pArea[nPos];
        const size_t nLength = pArea[nPos + 1];

        if (bType == FIELD_PAPER_REMAIN) {
            if (nReceived - nPos < kPaperRemainFieldSize)
                return Fail(pFailure, DecodeFailure::Truncated);
            record.bPaperRemainPresent = 1;
            std::memcpy(record.abPaperRemain, pArea + nPos + 2, sizeof(record.abPaperRemain));
            nPos += kPaperRemainFieldSize;
            continue;
        }

        // Type and length lie within the received bytes, so pData is at most one past their end;
        // each case checks its data against nReceived before reading it.
        uint8_t* const pData = pArea + nPos + 2;
        const size_t nDataPos = nPos + 2;
        nPos = nDataPos + nLength;
        const bool bComplete = nPos <= nReceived;

        switch (bType) {
        case FIELD_STATUS:
        case FIELD_ERROR:
            if (nLength != 1)
                return Fail(pFailure, DecodeFailure::BadFieldLength);
            if (!bComplete)
                return Fail(pFailure, DecodeFailure::Truncated);
            if (bType == FIELD_STATUS) {
                record.bStatusCode = pData[0];
                ++nStatusFields;
            } else {
                record.bErrorCode = pData[0];
            }
            break;

        case FIELD_WARNINGS: {
            if (!bComplete)
                return Fail(pFailure, DecodeFailure::Truncated);
            const size_t nKept = nLength < kMaxWarnings ? nLength : kMaxWarnings;
            std::memcpy(record.abWarning, pData, nKept);
            record.bWarningCount = static_cast<uint8_t>(nKept);
            break;
        }

        case FIELD_PAPER_PATH:
            if (!bComplete)
                return Fail(pFailure, DecodeFailure::Truncated);
            std::memcpy(record.abPaperPath, pData, nLength < kMaxPaperPath ? nLength : kMaxPaperPath);
            break;

        case FIELD_RC_FLAGS:
        case FIELD_LOGO:
            if (!bComplete)
                return Fail(pFailure, DecodeFailure::Truncated);
            (bType == FIELD_RC_FLAGS ? record.dwRcFlags : record.dwLogo) = BigEndianValue(pData, nLength);
            break;

        case FIELD_INKS: {
            if (!bComplete)
                return Fail(pFailure, DecodeFailure::Truncated);
            const DecodeFailure failure = DecodeInkField(record, pData, nLength);
            if (failure != DecodeFailure::None)
                return Fail(pFailure, failure);
            break;
        }

        case FIELD_JOB:
            // A job field of kind 0-3 with fewer than 5 data bytes has no room for its identifier;
            // it is skipped like a field of another kind rather than read past its end.
            if (nLength == 0)
                break;
            if (nDataPos >= nReceived)
                return Fail(pFailure, DecodeFailure::Truncated);
            if (pData[0] > kMaxJobKind || nLength < kJobHeadSize)
                break;
            if (!bComplete)
                return Fail(pFailure, DecodeFailure::Truncated);
            record.dwJobId = pData[1] | (static_cast<uint32_t>(pData[2]) << 8) |
                             (static_cast<uint32_t>(pData[3]) << 16) | (static_cast<uint32_t>(pData[4]) << 24);
            {
                const size_t nName = nLength - kJobHeadSize;
                std::memset(record.szJobName, 0, sizeof(record.szJobName));
                std::memcpy(record.szJobName, pData + kJobHeadSize, nName < kMaxJobName ? nName : kMaxJobName);
            }
            break;

        default:
            break;  // skipped by its length, unread
        }
    }
    if (nStatusFields == 0)
        return Fail(pFailure, DecodeFailure::NoStatusField);
    return Succeed(pFailure);
}

// ---------------------------------------------------------------------------------------------
// ASCII

class CAsciiReader {
public:
    CAsciiReader(const uint8_t* pReply, size_t nSize) : m_pReply(pReply), m_nSize(nSize), m_nPos(kAsciiFieldStart) {}

    bool AtEnd() const { return m_nPos >= m_nSize; }
    uint8_t Peek() const { return m_pReply[m_nPos]; }
    void Skip(size_t nCount) { m_nPos += nCount; }

    // True (and the name consumed) when the bytes at the position are the name.
    bool TakeName(const char* pszName, size_t nLength)
    {
        if (m_nSize - m_nPos < nLength || std::memcmp(m_pReply + m_nPos, pszName, nLength) != 0)
            return false;
        m_nPos += nLength;
        return true;
    }

    // Two hex digits as one byte value.
    DecodeFailure TakeHexPair(uint8_t& bValue)
    {
        if (m_nSize - m_nPos < 2)
            return DecodeFailure::Truncated;
        const int nHigh = kHexMap[m_pReply[m_nPos]];
        const int nLow = kHexMap[m_pReply[m_nPos + 1]];
        if (nHigh < 0 || nLow < 0)
            return DecodeFailure::BadHexDigits;
        bValue = static_cast<uint8_t>(nHigh * 16 + nLow);
        m_nPos += 2;
        return DecodeFailure::None;
    }

    // The two bytes of an "IQ:" token as a remaining value.
    DecodeFailure TakeIqToken(uint8_t& bValue)
    {
        if (m_nSize - m_nPos < 2)
            return DecodeFailure::Truncated;
        const char chFirst = static_cast<char>(m_pReply[m_nPos]);
        const char chSecond = static_cast<char>(m_pReply[m_nPos + 1]);
        if (chFirst == 'N' && chSecond == 'A') {
            bValue = INKREMAIN_NA;
        } else if ((chFirst == 'R' || chFirst == 'W') && chSecond == 'E') {
            bValue = INKREMAIN_RE_WE;
        } else if (chFirst == 'C' && chSecond == 'I') {
            bValue = INKREMAIN_CI;
        } else {
            const int nHigh = kHexMap[static_cast<uint8_t>(chFirst)];
            const int nLow = kHexMap[static_cast<uint8_t>(chSecond)];
            const int nValue = nHigh * 16 + nLow;
            bValue = (nHigh < 0 || nLow < 0 || nValue > 100) ? 100 : static_cast<uint8_t>(nValue);
        }
        m_nPos += 2;
        return DecodeFailure::None;
    }

    DecodeFailure TakeSemicolon()
    {
        if (AtEnd())
            return DecodeFailure::Truncated;
        if (Peek() != ';')
            return DecodeFailure::MissingSemicolon;
        ++m_nPos;
        return DecodeFailure::None;
    }

    // ';' ends a list: true (and consumed) when it is next.
    DecodeFailure TakeListEnd(bool& bEnd)
    {
        if (AtEnd())
            return DecodeFailure::Truncated;
        bEnd = Peek() == ';';
        if (bEnd)
            ++m_nPos;
        return DecodeFailure::None;
    }

    void SkipComma()
    {
        if (!AtEnd() && Peek() == ',')
            ++m_nPos;
    }

private:
    const uint8_t* m_pReply;
    size_t m_nSize;
    size_t m_nPos;
};

// "ST:" or "ER:" data: a hex pair and ';'.
DecodeFailure TakeCode(CAsciiReader& reader, uint8_t& bCode)
{
    const DecodeFailure failure = reader.TakeHexPair(bCode);
    return failure != DecodeFailure::None ? failure : reader.TakeSemicolon();
}

DecodeFailure TakeIq(CAsciiReader& reader, RawStatusRecord& record)
{
    size_t nCount = 0;
    for (;;) {
        bool bEnd = false;
        if (DecodeFailure failure = reader.TakeListEnd(bEnd); failure != DecodeFailure::None)
            return failure;
        if (bEnd)
            break;
        if (nCount == kMaxIqTokens)
            return DecodeFailure::TooManyIqTokens;
        if (DecodeFailure failure = reader.TakeIqToken(record.abInkRemain[nCount]); failure != DecodeFailure::None)
            return failure;
        ++nCount;
    }
    record.bInkCount = static_cast<uint8_t>(nCount);
    return DecodeFailure::None;
}

DecodeFailure TakeWarnings(CAsciiReader& reader, RawStatusRecord& record)
{
    size_t nCount = 0;
    for (;;) {
        bool bEnd = false;
        if (DecodeFailure failure = reader.TakeListEnd(bEnd); failure != DecodeFailure::None)
            return failure;
        if (bEnd)
            break;
        if (nCount == kMaxWarnings)
            return DecodeFailure::TooManyWarnings;
        if (DecodeFailure failure = reader.TakeHexPair(record.abWarning[nCount]); failure != DecodeFailure::None)
            return failure;
        ++nCount;
        reader.SkipComma();
    }
    record.bWarningCount = static_cast<uint8_t>(nCount);
    return DecodeFailure::None;
}

DecodeFailure TakeInkGroups(CAsciiReader& reader, RawStatusRecord& record)
{
    size_t nCount = 0;
    for (;;) {
        bool bEnd = false;
        if (DecodeFailure failure = reader.TakeListEnd(bEnd); failure != DecodeFailure::None)
            return failure;
        if (bEnd)
            break;
        if (nCount == kMaxInkGroups)
            return DecodeFailure::TooManyInkGroups;
        uint8_t bHigh = 0;
        uint8_t bLow = 0;
        if (DecodeFailure failure = reader.TakeHexPair(bHigh); failure != DecodeFailure::None)
            return failure;
        if (DecodeFailure failure = reader.TakeHexPair(bLow); failure != DecodeFailure::None)
            return failure;
        const uint16_t wValue = static_cast<uint16_t>((bHigh << 8) | bLow);
        if (nCount < kMaxInkSlots)
            record.awInkCode[nCount] = wValue;
        else
            record.awInkColour[nCount - kMaxInkSlots] = wValue;
        ++nCount;
        reader.SkipComma();
    }
    record.bInkCodeCount = static_cast<uint8_t>(nCount);
    return DecodeFailure::None;
}

int DecodeAscii(RawStatusRecord& record, const uint8_t* pReply, size_t nSize, DecodeFailure* pFailure)
{
    CAsciiReader reader(pReply, nSize);
    size_t nStatusFields = 0;
    for (;;) {
        if (reader.AtEnd())
            return Fail(pFailure, DecodeFailure::NoEndMark);
        const uint8_t bByte = reader.Peek();
        if (bByte == 0xFF || bByte == 0x0C)
            break;

        DecodeFailure failure = DecodeFailure::None;
        if (reader.TakeName("ST:", 3)) {
            failure = TakeCode(reader, record.bStatusCode);
            ++nStatusFields;
        } else if (reader.TakeName("ER:", 3)) {
            failure = TakeCode(reader, record.bErrorCode);
        } else if (reader.TakeName("IQ:", 3)) {
            failure = TakeIq(reader, record);
        } else if (reader.TakeName("WR:", 3)) {
            failure = TakeWarnings(reader, record);
        } else if (reader.TakeName("INK:", 4)) {
            failure = TakeInkGroups(reader, record);
        } else {
            reader.Skip(1);
        }
        if (failure != DecodeFailure::None)
            return Fail(pFailure, failure);
    }
    if (nStatusFields == 0)
        return Fail(pFailure, DecodeFailure::NoStatusField);
    return Succeed(pFailure);
}

size_t KeptWarnings(const RawStatusRecord& record)
{
    return record.bWarningCount < kMaxWarnings ? record.bWarningCount : kMaxWarnings;
}

// ---------------------------------------------------------------------------------------------
// Status code table matching
//
// The table has fewer than 64 rows, so the rows a column value allows form one 64-bit set (bit n
// for row n). The rows a record can match are the intersection of the sets of its status code,
// error code, warnings and paper remaining; they are tried in row order (lowest bit first), and
// the first whose ink-state mask is 0 or shares a bit with the record's ink-state flags wins.

static_assert(kStatusCodeRowCount <= 64);

struct SStatusIndex {
    uint64_t aqwByStatus[256];
    uint64_t aqwByError[256];
    uint64_t aqwByWarning[256];     // by dominant warning, for a record with warnings
    uint64_t qwNoWarnings;          // for a record without warnings
    uint64_t aqwByPaper[256];       // by first paper-remaining byte, when present
    uint64_t qwNoPaper;             // when the paper remaining is absent
    uint64_t aqwInkStateMask[kStatusCodeRowCount];
};

// Adds row bit qwBit to the set of every value the column value sValue allows.
void AddToColumn(uint64_t (&aqwByValue)[256], int16_t sValue, uint64_t qwBit)
{
    if (sValue == STCOL_ANY) {
        for (uint64_t& qwRows : aqwByValue)
            qwRows |= qwBit;
    } else if (sValue >= 0 && sValue <= 0xFF) {
        aqwByValue[sValue] |= qwBit;
    }
}

SStatusIndex MakeStatusIndex()
{
    SStatusIndex index{};
    for (size_t nRow = 0; nRow < kStatusCodeRowCount; ++nRow) {
        const StatusCodeRow& row = g_aStatusCodeTable[nRow];
        const uint64_t qwBit = uint64_t{1} << nRow;
        AddToColumn(index.aqwByStatus, row.sStatusCode, qwBit);
        AddToColumn(index.aqwByError, row.sErrorCode, qwBit);
        AddToColumn(index.aqwByWarning, row.sWarning, qwBit);
        if (row.sWarning == STCOL_ANY || row.sWarning == STCOL_NONE)
            index.qwNoWarnings |= qwBit;
        AddToColumn(index.aqwByPaper, row.sPaperRemain, qwBit);
        if (row.sPaperRemain == STCOL_ANY)
            index.qwNoPaper |= qwBit;
        index.aqwInkStateMask[nRow] = row.qwInkStateMask & kInkStateMaskBits;
    }
    return index;
}

}  // namespace

const char* DecodeFailureName(DecodeFailure failure)
{
    switch (failure) {
    case DecodeFailure::None: return "None";
    case DecodeFailure::BadHeader: return "BadHeader";
    case DecodeFailure::TooShort: return "TooShort";
    case DecodeFailure::EmptyArea: return "EmptyArea";
    case DecodeFailure::Truncated: return "Truncated";
    case DecodeFailure::BadFieldLength: return "BadFieldLength";
    case DecodeFailure::TooManyInks: return "TooManyInks";
    case DecodeFailure::UnknownInkColour: return "UnknownInkColour";
    case DecodeFailure::PartialInkEntry: return "PartialInkEntry";
    case DecodeFailure::NoStatusField: return "NoStatusField";
    case DecodeFailure::NoEndMark: return "NoEndMark";
    case DecodeFailure::BadHexDigits: return "BadHexDigits";
    case DecodeFailure::MissingSemicolon: return "MissingSemicolon";
    case DecodeFailure::TooManyIqTokens: return "TooManyIqTokens";
    case DecodeFailure::TooManyWarnings: return "TooManyWarnings";
    case DecodeFailure::TooManyInkGroups: return "TooManyInkGroups";
    }
    return "?";
}

void SetStatusDefaults(RawStatusRecord& record)
{
    std::memcpy(&record, &kDefaultRecord, sizeof(record));
}

int ConvertStatusInfo(RawStatusRecord& record, uint8_t* pReply, size_t nSize, DecodeFailure* pFailure)
{
    SetStatusDefaults(record);
    if (pReply == nullptr)
        return Fail(pFailure, DecodeFailure::BadHeader);
    if (nSize >= sizeof(kBinaryHeader) && std::memcmp(pReply, kBinaryHeader, sizeof(kBinaryHeader)) == 0)
        return DecodeBinary(record, pReply, nSize, pFailure);
    if (nSize >= sizeof(kAsciiHeader) && std::memcmp(pReply, kAsciiHeader, sizeof(kAsciiHeader)) == 0)
        return DecodeAscii(record, pReply, nSize, pFailure);
    return Fail(pFailure, DecodeFailure::BadHeader);
}

int ConvertBinaryStatus(RawStatusRecord& record, uint8_t* pReply, size_t nSize, DecodeFailure* pFailure)
{
    SetStatusDefaults(record);
    if (pReply == nullptr)
        return Fail(pFailure, DecodeFailure::TooShort);
    return DecodeBinary(record, pReply, nSize, pFailure);
}

int ConvertAsciiStatus(RawStatusRecord& record, const uint8_t* pReply, size_t nSize, DecodeFailure* pFailure)
{
    SetStatusDefaults(record);
    if (pReply == nullptr)
        return Fail(pFailure, DecodeFailure::NoEndMark);
    return DecodeAscii(record, pReply, nSize, pFailure);
}

uint64_t GetInkStateFlags(const RawStatusRecord& record, int nInkColorNum)
{
    // Slot 9 would reach bits 36-39, beyond the ink-state masks: it sets nothing.
    constexpr int kFlaggedSlots = 9;
    const int nSlots = nInkColorNum < kFlaggedSlots ? nInkColorNum : kFlaggedSlots;
    uint64_t qwFlags = 0;
    for (int nSlot = 0; nSlot < nSlots; ++nSlot) {
        int nBit;
        switch (record.abInkRemain[nSlot]) {
        case 0: nBit = 0; break;
        case INKREMAIN_RE_WE: nBit = 1; break;
        case INKREMAIN_NA: nBit = 2; break;
        case INKREMAIN_CI: nBit = 3; break;
        default: continue;
        }
        qwFlags |= uint64_t{1} << (4 * nSlot + nBit);
    }
    return qwFlags;
}

uint64_t GetWarningFlags(const RawStatusRecord& record)
{
    uint64_t qwFlags = 0;
    const size_t nCount = KeptWarnings(record);
    for (size_t nIndex = 0; nIndex < nCount; ++nIndex) {
        const uint8_t bCode = record.abWarning[nIndex];
        if (bCode >= 0x10 && bCode <= 0x18)
            qwFlags |= uint64_t{1} << (4 * (bCode - 0x10));
    }
    return qwFlags;
}

void SetConditionFlags(RawStatusRecord& record, int nInkColorNum)
{
    record.Condition.qwError = GetInkStateFlags(record, nInkColorNum);
    record.Condition.qwWarning = GetWarningFlags(record);
}

uint8_t GetDominantWarning(const RawStatusRecord& record)
{
    const size_t nCount = KeptWarnings(record);
    if (nCount == 0)
        return 0;
    static constexpr uint8_t abClassOrder[] = {0x2, 0x4, 0x3, 0x1};
    for (uint8_t bClass : abClassOrder) {
        for (size_t nIndex = 0; nIndex < nCount; ++nIndex) {
            if ((record.abWarning[nIndex] >> 4) == bClass)
                return record.abWarning[nIndex];
        }
    }
    return record.abWarning[0];
}

int GetStatusNo(const RawStatusRecord& record, int nInkColorNum, int* pnRowIndex)
{
    static const SStatusIndex s_index = MakeStatusIndex();

    uint64_t qwRows = s_index.aqwByStatus[record.bStatusCode] & s_index.aqwByError[record.bErrorCode];
    qwRows &= KeptWarnings(record) != 0 ? s_index.aqwByWarning[GetDominantWarning(record)] : s_index.qwNoWarnings;
    qwRows &= record.bPaperRemainPresent != 0 ? s_index.aqwByPaper[record.abPaperRemain[0]] : s_index.qwNoPaper;

    bool bFlagsKnown = false;
    uint64_t qwInkState = 0;
    for (; qwRows != 0; qwRows &= qwRows - 1) {
        const int nRow = std::countr_zero(qwRows);
        const uint64_t qwMask = s_index.aqwInkStateMask[nRow];
        if (qwMask != 0) {
            if (!bFlagsKnown) {
                qwInkState = GetInkStateFlags(record, nInkColorNum);
                bFlagsKnown = true;
            }
            if ((qwInkState & qwMask) == 0)
                continue;
        }
        if (pnRowIndex)
            *pnRowIndex = nRow;
        return g_aStatusCodeTable[nRow].nRealStatusNo;
    }
    if (pnRowIndex)
        *pnRowIndex = -1;
    return 0;
}

int SearchStatusInfo(int nKind, int nRealStatusNo)
{
    const uint16_t wKind = static_cast<uint16_t>(nKind);
    for (size_t nRow = 0; nRow < kStatusInfoRowCount; ++nRow) {
        const StatusInfoRow& row = g_aStatusInfoTable[nRow];
        if (row.wKind == wKind && row.nRealStatusNo == nRealStatusNo)
            return static_cast<int>(nRow);
        if (row.wKind == 0 && row.nRealStatusNo == -1)
            break;  // the last row
    }
    return -1;
}

const DisplayRow* FindDisplayRow(int nKey)
{
    for (const DisplayRow& row : g_aDisplayTable) {
        if (row.nKey == 0)
            break;
        if (row.nKey == nKey)
            return &row;
    }
    return nullptr;
}

}  // namespace pm
