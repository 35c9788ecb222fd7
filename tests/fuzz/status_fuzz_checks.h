// Checks shared by the status reply fuzz targets: what any decoded record must satisfy, and the
// status number and table lookups run on it.
#pragma once

#include <cstdlib>
#include <cstring>

#include "core/decoding/status_decoder.h"

namespace pmfuzz {

inline void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

inline bool SameRecord(const pm::RawStatusRecord& left, const pm::RawStatusRecord& right)
{
    return std::memcmp(&left, &right, sizeof(left)) == 0;
}

inline bool IsRemainValue(uint8_t bValue)
{
    return bValue <= 100 || bValue == pm::INKREMAIN_NA || bValue == pm::INKREMAIN_RE_WE || bValue == pm::INKREMAIN_CI;
}

// Invariants of any record a decoder left behind, decoded or not.
inline void CheckBounds(const pm::RawStatusRecord& record, size_t nMaxInkCodeCount)
{
    Check(record.bInkCount <= pm::kMaxInkSlots);
    Check(record.bInkCodeCount <= nMaxInkCodeCount);
    Check(record.bWarningCount <= pm::kMaxWarnings);
    Check(record.szJobName[pm::kMaxJobName] == 0);
    Check(record.bPaperRemainPresent <= 1);
    Check(record.Condition.qwError == 0 && record.Condition.qwWarning == 0);
    for (size_t nSlot = 0; nSlot < record.bInkCount; ++nSlot)
        Check(IsRemainValue(record.abInkRemain[nSlot]));
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&record);
    for (size_t nOffset = offsetof(pm::RawStatusRecord, abTail); nOffset < sizeof(record); ++nOffset)
        Check(pBytes[nOffset] == 0);
}

// Status number, condition flags and table lookups of a decoded record.
inline void CheckStatus(const pm::RawStatusRecord& decoded)
{
    for (int nInkColorNum : {-1, 0, 4, 8, 10, 64}) {
        int nRow = -2;
        const int nReal = pm::GetStatusNo(decoded, nInkColorNum, &nRow);
        // The last row matches every record.
        Check(nRow >= 0 && static_cast<size_t>(nRow) < pm::kStatusCodeRowCount);
        Check(pm::g_aStatusCodeTable[nRow].nRealStatusNo == nReal);
        Check(pm::GetStatusNo(decoded, nInkColorNum) == nReal);

        const int nInfo = pm::SearchStatusInfo(pm::REPLYKIND_STATUS, nReal);
        Check(nInfo >= 0 && static_cast<size_t>(nInfo) < pm::kStatusInfoRowCount);
        Check(pm::g_aStatusInfoTable[nInfo].nRealStatusNo == nReal);
        Check(pm::FindDisplayRow(pm::g_aStatusInfoTable[nInfo].nDisplayKey) != nullptr);

        pm::RawStatusRecord record = decoded;
        pm::SetConditionFlags(record, nInkColorNum);
        // Ink-state bits only for the slots looked at, never beyond slot 8.
        const int nSlots = nInkColorNum < 9 ? (nInkColorNum < 0 ? 0 : nInkColorNum) : 9;
        Check((record.Condition.qwError >> (4 * nSlots)) == 0);
        Check((record.Condition.qwWarning & ~0x111111111ull) == 0);
    }
    const uint8_t bDominant = pm::GetDominantWarning(decoded);
    bool bFound = decoded.bWarningCount == 0 && bDominant == 0;
    for (size_t nIndex = 0; nIndex < decoded.bWarningCount; ++nIndex)
        bFound = bFound || decoded.abWarning[nIndex] == bDominant;
    Check(bFound);
}

}  // namespace pmfuzz
