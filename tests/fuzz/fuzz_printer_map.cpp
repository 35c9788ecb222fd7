// Fuzz target of the shared printer map's record operations. The input is a small map as some
// other process left it (one to six records, any bytes) followed by a list of operations; the
// map lies in a buffer of exactly its size, so any read or write past it is caught. Besides
// running the operations under the sanitizers it checks:
//  - results are the documented ones, and a live window is only ever one that was stored;
//  - a window registered with result 0 is found again as live by the next check, unless no
//    record could be claimed;
//  - a record before the terminator whose name has no terminating zero is never changed (the
//    records after the terminator are unused, the terminator moves over them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shared/printer_map_table.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

bool AllLive(uint32_t dwWindow, int, void*) { return dwWindow != 0xFFFFFFFFu; }
bool NoneLive(uint32_t, int, void*) { return false; }

// Reads from the input, giving zeros once it is used up.
class CInput {
public:
    CInput(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t Byte() { return m_i < m_n ? m_p[m_i++] : 0; }
    size_t Left() const { return m_n - m_i; }
    const uint8_t* Take(size_t n) {
        const uint8_t* p = m_p + m_i;
        m_i += n;
        return p;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

std::wstring Name(CInput& input) {
    // Short names from a small alphabet, so that operations meet each other's records; now
    // and then one at the size limit or a character from the input.
    const uint8_t nKind = input.Byte();
    if (nKind == 0xFE) return std::wstring(pm::kMapMaxNameChars, L'L');
    if (nKind == 0xFF) return std::wstring(pm::kMapNameChars, L'L');
    std::wstring strName;
    const size_t nLength = nKind % 4;
    for (size_t i = 0; i < nLength; ++i) {
        const uint8_t b = input.Byte();
        strName.push_back(b < 0x80 ? static_cast<wchar_t>(L'a' + b % 3) : static_cast<wchar_t>(b));
    }
    return strName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    CInput input(pData, nSize);
    const size_t nRecords = 1 + input.Byte() % 6;
    std::vector<unsigned char> vecMap(nRecords * pm::kMapRecordSize, 0);
    const bool bFresh = (input.Byte() & 1) != 0;
    if (bFresh) {
        pm::CPrinterMapTable(vecMap.data(), vecMap.size(), pm::MapNamesEqualAscii).InitialiseNew();
    } else {
        // The map's bytes from the input, record by record (a short input leaves zeros).
        for (size_t i = 0; i < nRecords && input.Left() > 0; ++i) {
            // Now and then a name field filled to the end, without its terminating zero.
            const uint8_t nFill = input.Byte();
            if ((nFill & 1) != 0) std::memset(vecMap.data() + i * pm::kMapRecordSize, nFill, pm::kMapNameChars * 2);
            const size_t n = input.Left() < 64 ? input.Left() : 64;
            std::memcpy(vecMap.data() + i * pm::kMapRecordSize, input.Take(n), n);
            // The window fields, so that garbage handles meet the live test too.
            vecMap[i * pm::kMapRecordSize + 1042] = input.Byte();
            vecMap[i * pm::kMapRecordSize + 1050] = input.Byte();
        }
    }
    pm::CPrinterMapTable table(vecMap.data(), vecMap.size(), pm::MapNamesEqualAscii);
    Check(table.RecordCount() == nRecords);

    std::vector<bool> vecUnterminated(nRecords);
    std::vector<std::vector<unsigned char>> vecUnterminatedBytes(nRecords);
    for (size_t i = 0; i < nRecords; ++i) {
        if (pm::ReadMapRecord(vecMap.data() + i * pm::kMapRecordSize).eState == pm::MapRecord::EState::Terminator) break;
        vecUnterminated[i] = pm::ReadMapRecord(vecMap.data() + i * pm::kMapRecordSize).eState ==
                             pm::MapRecord::EState::Unterminated;
        if (vecUnterminated[i])
            vecUnterminatedBytes[i].assign(vecMap.begin() + static_cast<long>(i * pm::kMapRecordSize),
                                           vecMap.begin() + static_cast<long>((i + 1) * pm::kMapRecordSize));
    }

    for (int nOps = 0; nOps < 64 && input.Left() > 0; ++nOps) {
        const uint8_t nOp = input.Byte();
        const int nKind = static_cast<int>(input.Byte() % 5);
        const std::wstring strName = Name(input);
        const uint32_t dwValue = 1u + input.Byte();
        switch (nOp % 3) {
        case 0: {
            const bool bLive = (nOp & 0x80) != 0;
            const pm::MapCheckResult result = table.Check(strName, nKind, dwValue, bLive ? AllLive : NoneLive, nullptr);
            Check(result.nResult >= 0 && result.nResult <= 2);
            if (result.nResult == pm::MAPCHECK_LIVE && result.eWay == pm::EMapCheckWay::Live)
                Check(bLive && result.dwLive != 0);
            else
                Check(result.dwLive == 0);
            if (pm::MapHandleOffset(nKind) == 0) Check(result.eWay == pm::EMapCheckWay::BadKind);
            if (result.nResult == pm::MAPCHECK_REGISTERED && result.eWay != pm::EMapCheckWay::Unstorable &&
                table.SetWindow(strName, nKind, dwValue) == 0) {
                const pm::MapCheckResult again = table.Check(strName, nKind, dwValue + 1, AllLive, nullptr);
                Check(again.nResult == pm::MAPCHECK_LIVE && again.dwLive == dwValue);
            }
            break;
        }
        case 1:
            table.Release(strName, nKind);
            break;
        case 2: {
            const int nResult = table.SetWindow(strName, nKind, dwValue);
            Check(nResult == 0 || nResult == -2 || nResult == 1);
            break;
        }
        }
    }

    for (size_t i = 0; i < nRecords; ++i) {
        if (!vecUnterminated[i]) continue;
        Check(std::memcmp(vecMap.data() + i * pm::kMapRecordSize, vecUnterminatedBytes[i].data(), pm::kMapRecordSize) == 0);
    }
    return 0;
}
