// The records of the shared printer map on a block of memory of its own: registration, live and
// dead windows, release, the terminator at the end of the map, and records written by others
// that are not to be trusted.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "shared/printer_map_table.h"

namespace {

using pm::CPrinterMapTable;
using pm::EMapCheckWay;
using pm::MapRecord;

// A map of a few records (or the full size) with the windows that count as live.
class CMapFixture {
public:
    explicit CMapFixture(size_t nRecords = pm::kMapRecordCount) : m_vecBytes(nRecords * pm::kMapRecordSize, 0) {
        Table().InitialiseNew();
    }
    CPrinterMapTable Table() { return CPrinterMapTable(m_vecBytes.data(), m_vecBytes.size(), pm::MapNamesEqualAscii); }
    pm::MapCheckResult Check(const std::wstring& strName, int nKind, uint32_t dwValue) {
        return Table().Check(strName, nKind, dwValue, &IsLive, &m_setLive);
    }
    MapRecord Record(size_t nIndex) const { return pm::ReadMapRecord(m_vecBytes.data() + nIndex * pm::kMapRecordSize); }
    unsigned char* RecordBytes(size_t nIndex) { return m_vecBytes.data() + nIndex * pm::kMapRecordSize; }
    std::vector<unsigned char>& Bytes() { return m_vecBytes; }
    void SetLive(uint32_t dwWindow, bool bLive) {
        if (bLive) m_setLive.insert(dwWindow);
        else m_setLive.erase(dwWindow);
    }

private:
    static bool IsLive(uint32_t dwWindow, int, void* pContext) {
        return static_cast<std::set<uint32_t>*>(pContext)->count(dwWindow) != 0;
    }
    std::vector<unsigned char> m_vecBytes;
    std::set<uint32_t> m_setLive;
};

TEST(PrinterMapTable, FirstWindowClaimsRecordZeroAndMovesTheTerminator) {
    CMapFixture map;
    EXPECT_EQ(map.Record(0).eState, MapRecord::EState::Terminator);
    const pm::MapCheckResult result = map.Check(L"VOREK VK-S700", pm::MAPKIND_STATUS, 0x10010);
    EXPECT_EQ(result.nResult, pm::MAPCHECK_REGISTERED);
    EXPECT_EQ(result.eWay, EMapCheckWay::Claimed);
    const MapRecord record = map.Record(0);
    EXPECT_EQ(record.eState, MapRecord::EState::Named);
    EXPECT_EQ(record.strName, L"VOREK VK-S700");
    EXPECT_EQ(record.dwStatus, 0x10010u);
    EXPECT_EQ(record.dwPreferences, 0u);
    EXPECT_EQ(record.dwTray, 0u);
    EXPECT_EQ(map.Record(1).eState, MapRecord::EState::Terminator);
    // The window field lies at offset 1042, little-endian.
    EXPECT_EQ(map.RecordBytes(0)[1042], 0x10);
    EXPECT_EQ(map.RecordBytes(0)[1043], 0x00);
    EXPECT_EQ(map.RecordBytes(0)[1044], 0x01);
}

TEST(PrinterMapTable, LiveDeadAndEmptySlots) {
    CMapFixture map;
    map.SetLive(0x100, true);
    ASSERT_EQ(map.Check(L"P", pm::MAPKIND_STATUS, 0x100).nResult, pm::MAPCHECK_REGISTERED);

    // A second status window while the first is open: the first one's handle, the map unchanged.
    const std::vector<unsigned char> before = map.Bytes();
    pm::MapCheckResult result = map.Check(L"P", pm::MAPKIND_STATUS, 0x200);
    EXPECT_EQ(result.nResult, pm::MAPCHECK_LIVE);
    EXPECT_EQ(result.dwLive, 0x100u);
    EXPECT_EQ(map.Bytes(), before);

    // Kind 2 shares the status slot.
    EXPECT_EQ(map.Check(L"P", pm::MAPKIND_STATUS2, 0x200).nResult, pm::MAPCHECK_LIVE);

    // Its window crashed: the stale handle does not count and is overwritten.
    map.SetLive(0x100, false);
    result = map.Check(L"p", pm::MAPKIND_STATUS, 0x300);
    EXPECT_EQ(result.nResult, pm::MAPCHECK_REGISTERED);
    EXPECT_EQ(result.eWay, EMapCheckWay::DeadSlot);
    EXPECT_EQ(map.Record(0).dwStatus, 0x300u);

    // The preferences window of the same printer goes into the same record.
    result = map.Check(L"P", pm::MAPKIND_PREFERENCES, 0x400);
    EXPECT_EQ(result.eWay, EMapCheckWay::EmptySlot);
    EXPECT_EQ(map.Record(0).dwPreferences, 0x400u);
    EXPECT_EQ(map.Record(1).eState, MapRecord::EState::Terminator);

    // The tray program's start marker never counts as live.
    EXPECT_EQ(map.Check(L"P", pm::MAPKIND_TRAY, 0xFFFFFFFF).eWay, EMapCheckWay::EmptySlot);
    EXPECT_EQ(map.Check(L"P", pm::MAPKIND_TRAY, 0x500).eWay, EMapCheckWay::DeadSlot);

    // A kind without a slot: result 1 and no window.
    result = map.Check(L"P", 7, 0x600);
    EXPECT_EQ(result.nResult, pm::MAPCHECK_LIVE);
    EXPECT_EQ(result.eWay, EMapCheckWay::BadKind);
    EXPECT_EQ(result.dwLive, 0u);
}

TEST(PrinterMapTable, ReleaseKeepsTheRecordUntilTheLastWindowGoes) {
    CMapFixture map;
    ASSERT_EQ(map.Check(L"First", pm::MAPKIND_STATUS, 0x10).nResult, 0);
    ASSERT_EQ(map.Check(L"First", pm::MAPKIND_PREFERENCES, 0x20).nResult, 0);
    ASSERT_EQ(map.Check(L"Second", pm::MAPKIND_TRAY, 0x30).nResult, 0);
    EXPECT_EQ(map.Record(1).strName, L"Second");

    map.Table().Release(L"FIRST", pm::MAPKIND_STATUS);
    EXPECT_EQ(map.Record(0).eState, MapRecord::EState::Named);
    EXPECT_EQ(map.Record(0).dwStatus, 0u);
    EXPECT_EQ(map.Record(0).dwPreferences, 0x20u);

    map.Table().Release(L"First", pm::MAPKIND_PREFERENCES);
    EXPECT_EQ(map.Record(0).eState, MapRecord::EState::Free);
    map.Table().Release(L"Nobody", pm::MAPKIND_TRAY);  // no record: nothing happens

    // The next new name takes the freed record; the terminator stays where it is.
    EXPECT_EQ(map.Check(L"Third", pm::MAPKIND_TRAY, 0x40).eWay, EMapCheckWay::Claimed);
    EXPECT_EQ(map.Record(0).strName, L"Third");
    EXPECT_EQ(map.Record(0).dwTray, 0x40u);
    EXPECT_EQ(map.Record(0).dwStatus, 0u);
    EXPECT_EQ(map.Record(0).dwPreferences, 0u);
    EXPECT_EQ(map.Record(2).eState, MapRecord::EState::Terminator);
}

TEST(PrinterMapTable, TheLastRecordIsNeverClaimed) {
    CMapFixture map(3);
    EXPECT_EQ(map.Check(L"A", pm::MAPKIND_TRAY, 1).nResult, 0);
    EXPECT_EQ(map.Check(L"B", pm::MAPKIND_TRAY, 2).nResult, 0);
    EXPECT_EQ(map.Record(2).eState, MapRecord::EState::Terminator);
    const std::vector<unsigned char> before = map.Bytes();
    EXPECT_EQ(map.Check(L"C", pm::MAPKIND_TRAY, 3).nResult, pm::MAPCHECK_FAILED);
    EXPECT_EQ(map.Bytes(), before);
    // A freed record makes room again.
    map.Table().Release(L"A", pm::MAPKIND_TRAY);
    EXPECT_EQ(map.Check(L"C", pm::MAPKIND_TRAY, 3).nResult, 0);
    EXPECT_EQ(map.Record(0).strName, L"C");

    // At full size: 499 names fit, the 500th does not.
    CMapFixture full;
    for (int i = 0; i < 499; ++i) ASSERT_EQ(full.Check(L"N" + std::to_wstring(i), pm::MAPKIND_TRAY, 1).nResult, 0) << i;
    EXPECT_EQ(full.Check(L"one more", pm::MAPKIND_TRAY, 1).nResult, pm::MAPCHECK_FAILED);
}

TEST(PrinterMapTable, NamesThatDoNotFitOrCannotBeStored) {
    CMapFixture map;
    EXPECT_EQ(map.Check(std::wstring(519, L'n'), pm::MAPKIND_TRAY, 1).nResult, 0);
    EXPECT_EQ(map.Record(0).strName, std::wstring(519, L'n'));
    EXPECT_EQ(map.Check(std::wstring(520, L'n'), pm::MAPKIND_TRAY, 1).nResult, pm::MAPCHECK_FAILED);
    EXPECT_EQ(map.Check(L"", pm::MAPKIND_TRAY, 1).nResult, pm::MAPCHECK_FAILED);
    EXPECT_EQ(map.Check(std::wstring(L"a\0b", 3), pm::MAPKIND_TRAY, 1).nResult, pm::MAPCHECK_FAILED);
    // A name beginning with the terminator mark would read as the end of the map.
    const std::vector<unsigned char> before = map.Bytes();
    const pm::MapCheckResult result = map.Check(L"\u00ffnames", pm::MAPKIND_TRAY, 1);
    EXPECT_EQ(result.nResult, pm::MAPCHECK_REGISTERED);
    EXPECT_EQ(result.eWay, EMapCheckWay::Unstorable);
    EXPECT_EQ(map.Bytes(), before);
}

TEST(PrinterMapTable, RecordsWrittenByOthersAreReadAsUntrusted) {
    CMapFixture map(4);
    // Record 0: a name without a terminating zero, garbage in every handle field.
    std::memset(map.RecordBytes(0), 'A', pm::kMapRecordSize);
    // Record 1: the terminator.
    std::memset(map.RecordBytes(1), 0, pm::kMapRecordSize);
    map.RecordBytes(1)[0] = 0xFF;
    EXPECT_EQ(map.Record(0).eState, MapRecord::EState::Unterminated);

    // The unterminated name matches nothing (not even its own first 519 characters) and is
    // never freed or written; the new name goes after it.
    const std::wstring strA519(519, static_cast<wchar_t>(0x4141));
    EXPECT_EQ(map.Check(strA519, pm::MAPKIND_TRAY, 5).eWay, EMapCheckWay::Claimed);
    EXPECT_EQ(map.Record(1).strName, strA519);
    EXPECT_EQ(map.Record(2).eState, MapRecord::EState::Terminator);
    map.Table().Release(strA519, pm::MAPKIND_TRAY);
    EXPECT_EQ(map.Record(0).eState, MapRecord::EState::Unterminated);
    EXPECT_EQ(map.RecordBytes(0)[1050], 'A');

    // A map without any terminator (all named): nothing is registered, nothing is read past it.
    CMapFixture noEnd(2);
    for (size_t i = 0; i < 2; ++i) {
        std::memset(noEnd.RecordBytes(i), 0, pm::kMapRecordSize);
        noEnd.RecordBytes(i)[0] = 'x';
    }
    const std::vector<unsigned char> before = noEnd.Bytes();
    const pm::MapCheckResult result = noEnd.Check(L"y", pm::MAPKIND_TRAY, 1);
    EXPECT_EQ(result.nResult, pm::MAPCHECK_REGISTERED);
    EXPECT_EQ(noEnd.Bytes(), before);
    EXPECT_EQ(noEnd.Table().SetWindow(L"y", pm::MAPKIND_TRAY, 1), 1);

    // A block smaller than one record has no records at all.
    std::vector<unsigned char> tiny(100, 0);
    CPrinterMapTable tinyTable(tiny.data(), tiny.size(), pm::MapNamesEqualAscii);
    EXPECT_EQ(tinyTable.RecordCount(), 0u);
    tinyTable.InitialiseNew();
    EXPECT_EQ(tinyTable.Check(L"x", pm::MAPKIND_TRAY, 1, nullptr, nullptr).nResult, pm::MAPCHECK_REGISTERED);
    EXPECT_EQ(tiny, std::vector<unsigned char>(100, 0));
}

TEST(PrinterMapTable, SetWindowStoresOnlyInAnExistingRecord) {
    CMapFixture map;
    EXPECT_EQ(map.Table().SetWindow(L"P", pm::MAPKIND_TRAY, 0x77), -2);
    ASSERT_EQ(map.Check(L"P", pm::MAPKIND_TRAY, 0xFFFFFFFF).nResult, 0);
    EXPECT_EQ(map.Table().SetWindow(L"p", pm::MAPKIND_TRAY, 0x77), 0);
    EXPECT_EQ(map.Record(0).dwTray, 0x77u);
    EXPECT_EQ(map.Table().SetWindow(L"P", 9, 0x77), 1);
}

}  // namespace
