/*
 * Keeps a list of fixed-size printer records in a raw memory block that other processes may change
 * at the same time. Records are searched from index 0 up to a terminator mark: Check finds or
 * claims a record and stores a window in it, SetWindow replaces the window in an existing record,
 * and Release clears one and frees the record when no other window is left. InitialiseNew must
 * have run once on a new block, or Check registers nothing. ReadMapRecord decodes a record from a
 * private copy, and names are compared through the caller's function.
 */
#include "shared/printer_map_table.h"

#include <cstring>

namespace pm {
namespace {

// Each field takes four bytes, so the tray field ends at 1054, the record size. No window lies at
// offset 0, which lets MapHandleOffset use 0 for a kind without a slot.
constexpr size_t kStatusOffset = 1042;
constexpr size_t kPreferencesOffset = 1046;
constexpr size_t kTrayOffset = 1050;

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Joining single bytes works at any alignment. Widening before the shift keeps a top byte of 0x80
// or more out of an int's sign bit.
uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool IsUsableName(std::wstring_view strName) {
    // 519 characters and a zero fill the 1040-byte name field exactly; one more would run into the
    // fields behind it.
    if (strName.empty() || strName.size() > kMapMaxNameChars) return false;
    for (wchar_t ch : strName) {
        // The record holds UTF-16 units; a name with a zero, or (where wchar_t is wider) beyond 16
        // bits, cannot be stored whole.
        const uint32_t nUnit = static_cast<uint32_t>(ch);
        if (nUnit == 0 || nUnit > 0xFFFFu) return false;
    }
    return true;
}

}  // namespace

size_t MapHandleOffset(int nKind) {
    switch (nKind) {
    case MAPKIND_PREFERENCES: return kPreferencesOffset;
    case MAPKIND_STATUS:
    case MAPKIND_STATUS2: return kStatusOffset;
    case MAPKIND_TRAY: return kTrayOffset;
    default: return 0;
    }
}

MapRecord ReadMapRecord(const unsigned char* pRecord) {
    // One copy, so that a record another process changes meanwhile is read as one state.
    unsigned char abRecord[kMapRecordSize];
    std::memcpy(abRecord, pRecord, kMapRecordSize);

    MapRecord record;
    record.dwStatus = ReadU32(abRecord + kStatusOffset);
    record.dwPreferences = ReadU32(abRecord + kPreferencesOffset);
    record.dwTray = ReadU32(abRecord + kTrayOffset);
    // The marks are tested before the name, so a stored name beginning with character 255 would
    // end the list; Check refuses such names.
    const uint16_t wFirst = ReadU16(abRecord);
    if (wFirst == kMapFreeMark) {
        record.eState = MapRecord::EState::Free;
        return record;
    }
    if (wFirst == kMapTerminatorMark) {
        record.eState = MapRecord::EState::Terminator;
        return record;
    }
    for (size_t i = 0; i < kMapNameChars; ++i) {
        const uint16_t wChar = ReadU16(abRecord + 2 * i);
        if (wChar == 0) {
            record.eState = MapRecord::EState::Named;
            return record;
        }
        record.strName.push_back(static_cast<wchar_t>(wChar));
    }
    // No zero in all 520 units: the text gathered so far is dropped, and NameMatches passes over
    // the record because it is not Named.
    record.strName.clear();
    record.eState = MapRecord::EState::Unterminated;
    return record;
}

// Only a to z are folded, so an accented letter in two cases makes two different names.
bool MapNamesEqualAscii(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - L'a' + L'A');
        if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - L'a' + L'A');
        if (x != y) return false;
    }
    return true;
}

// Only whole records count: 5000 bytes give 4 records (4216 bytes), and a block above 527000 bytes
// still gives 500. A null block gives 0 records, so no operation touches memory.
CPrinterMapTable::CPrinterMapTable(unsigned char* pBase, size_t cbSize, EqualsFn pfnEquals)
    : m_pBase(pBase),
      m_nRecords(pBase == nullptr ? 0 : (cbSize / kMapRecordSize < kMapRecordCount ? cbSize / kMapRecordSize : kMapRecordCount)),
      m_pfnEquals(pfnEquals != nullptr ? pfnEquals : MapNamesEqualAscii) {}

void CPrinterMapTable::InitialiseNew() {
    if (m_nRecords > 0) WriteMark(0, kMapTerminatorMark);
}

bool CPrinterMapTable::NameMatches(const MapRecord& record, std::wstring_view strName) const {
    return record.eState == MapRecord::EState::Named && m_pfnEquals(record.strName, strName);
}

void CPrinterMapTable::WriteName(size_t nIndex, std::wstring_view strName) {
    unsigned char* p = Record(nIndex);
    // The name and its zero; the rest of the name field keeps what it held (readers stop at the zero).
    for (size_t i = 0; i <= strName.size(); ++i) {
        const uint16_t wChar = i < strName.size() ? static_cast<uint16_t>(strName[i]) : 0;
        p[2 * i] = static_cast<unsigned char>(wChar & 0xFF);
        p[2 * i + 1] = static_cast<unsigned char>(wChar >> 8);
    }
    // Clears 14 bytes, the reserved field and the three windows, so that no window of the record's
    // former printer is taken over.
    std::memset(p + kMapReservedOffset, 0, kMapRecordSize - kMapReservedOffset);
}

void CPrinterMapTable::WriteMark(size_t nIndex, uint16_t wMark) {
    unsigned char* p = Record(nIndex);
    p[0] = static_cast<unsigned char>(wMark & 0xFF);
    p[1] = static_cast<unsigned char>(wMark >> 8);
}

void CPrinterMapTable::WriteWindow(size_t nIndex, size_t nOffset, uint32_t dwValue) {
    // One 32-bit store (the fields lie at offsets 2 mod 4).
    std::memcpy(Record(nIndex) + nOffset, &dwValue, sizeof(dwValue));
}

MapCheckResult CPrinterMapTable::Check(std::wstring_view strName, int nKind, uint32_t dwValue, IsLiveFn pfnIsLive,
                                       void* pContext) {
    MapCheckResult result;
    const size_t nOffset = MapHandleOffset(nKind);
    if (nOffset == 0) {
        result.nResult = MAPCHECK_LIVE;
        result.eWay = EMapCheckWay::BadKind;
        return result;
    }
    if (!IsUsableName(strName)) return result;  // MAPCHECK_FAILED
    if (static_cast<uint16_t>(strName[0]) == kMapTerminatorMark) {
        result.nResult = MAPCHECK_REGISTERED;
        result.eWay = EMapCheckWay::Unstorable;
        return result;
    }

    // Search pass: the name's record up to the terminator.
    bool bTerminator = false;
    for (size_t i = 0; i < m_nRecords; ++i) {
        const MapRecord record = ReadMapRecord(Record(i));
        if (record.eState == MapRecord::EState::Terminator) {
            bTerminator = true;
            break;
        }
        if (!NameMatches(record, strName)) continue;
        const uint32_t dwStored = ReadU32(Record(i) + nOffset);
        // The first record with the name decides; a live window in it ends the call with nothing
        // written.
        if (dwStored != 0 && pfnIsLive != nullptr && pfnIsLive(dwStored, nKind, pContext)) {
            result.nResult = MAPCHECK_LIVE;
            result.eWay = EMapCheckWay::Live;
            result.dwLive = dwStored;
            return result;
        }
        WriteWindow(i, nOffset, dwValue);
        result.nResult = MAPCHECK_REGISTERED;
        result.eWay = dwStored == 0 ? EMapCheckWay::EmptySlot : EMapCheckWay::DeadSlot;
        return result;
    }
    result.nResult = MAPCHECK_REGISTERED;
    result.eWay = EMapCheckWay::Claimed;
    if (!bTerminator) return result;  // no terminator in the whole map: nothing registered

    // Claim pass: the first free record, or the terminator, which moves one record on.
    for (size_t i = 0; i < m_nRecords; ++i) {
        const MapRecord record = ReadMapRecord(Record(i));
        // A freed record is reused before the list grows: with A, free, B, terminator in records 0
        // to 3, a new name goes into 1 and the terminator stays at 3.
        if (record.eState == MapRecord::EState::Free) {
            WriteName(i, strName);
        } else if (record.eState == MapRecord::EState::Terminator) {
            // With 500 records, index 499 can hold only the terminator, so at most 499 names fit.
            if (i + 1 >= m_nRecords) {
                // The last record can never be claimed: the terminator has nowhere to go.
                result.nResult = MAPCHECK_FAILED;
                result.eWay = EMapCheckWay::Failed;
                return result;
            }
            WriteName(i, strName);
            WriteMark(i + 1, kMapTerminatorMark);
        } else {
            continue;
        }
        // Read back before the window is stored: if another process has put its own name here, the
        // window would land in that printer's record.
        if (NameMatches(ReadMapRecord(Record(i)), strName)) {
            WriteWindow(i, nOffset, dwValue);
            return result;
        }
        // Another process wrote the record meanwhile: look further.
    }
    return result;
}

void CPrinterMapTable::Release(std::wstring_view strName, int nKind) {
    const size_t nOffset = MapHandleOffset(nKind);
    if (nOffset == 0 || strName.empty()) return;
    for (size_t i = 0; i < m_nRecords; ++i) {
        const MapRecord record = ReadMapRecord(Record(i));
        if (record.eState == MapRecord::EState::Terminator) return;
        if (!NameMatches(record, strName)) continue;
        // The kind's own window is left out. With status 0x10 and tray 0x20, releasing the status
        // window leaves 0x20 and keeps the name; releasing the tray window next leaves 0 and frees
        // the record. The others are not tested for being alive, so a dead window also keeps the
        // record.
        const uint32_t dwOthers = (nOffset == kStatusOffset ? 0 : record.dwStatus) |
                                  (nOffset == kPreferencesOffset ? 0 : record.dwPreferences) |
                                  (nOffset == kTrayOffset ? 0 : record.dwTray);
        if (dwOthers == 0) WriteMark(i, kMapFreeMark);
        WriteWindow(i, nOffset, 0);
        return;
    }
}

// Unlike Check, this overwrites the stored window without asking whether it is live, and it never
// claims a record.
int CPrinterMapTable::SetWindow(std::wstring_view strName, int nKind, uint32_t dwValue) {
    const size_t nOffset = MapHandleOffset(nKind);
    if (nOffset == 0) return 1;
    for (size_t i = 0; i < m_nRecords; ++i) {
        const MapRecord record = ReadMapRecord(Record(i));
        if (record.eState == MapRecord::EState::Terminator) return -2;
        if (!NameMatches(record, strName)) continue;
        WriteWindow(i, nOffset, dwValue);
        return 0;
    }
    return 1;
}

}  // namespace pm
