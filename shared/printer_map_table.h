// The records of the shared printer map: which window of each kind is open for a printer, in a
// block of memory that every process of the session maps. Pure byte work without windows.h; the
// mapping itself, the window test and the case-insensitive comparison are the caller's.
//
// Every record is written by some other process as well, so nothing in it is trusted: a record
// is copied before it is read, a name without its terminating zero matches nothing, and no read
// or write leaves the record or the block given.
//
// Record layout (1054 bytes, little-endian):
//   0    1040  name, UTF-16 with its terminating zero (at most 519 characters);
//              first character 0 = free record, 255 = terminator (this and all later records unused)
//   1040 2     reserved, 0
//   1042 4     window, kinds 1 and 2 (status window)
//   1046 4     window, kind 0 (preferences window)
//   1050 4     window, kind 3 (tray program)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pm {

constexpr size_t kMapRecordSize = 1054;
constexpr size_t kMapRecordCount = 500;
constexpr size_t kMapSize = kMapRecordSize * kMapRecordCount;  // 527000
constexpr size_t kMapNameChars = 520;                           // with the terminating zero
constexpr size_t kMapMaxNameChars = kMapNameChars - 1;
constexpr size_t kMapReservedOffset = 1040;
constexpr uint16_t kMapFreeMark = 0;
constexpr uint16_t kMapTerminatorMark = 255;

// Window kinds.
constexpr int MAPKIND_PREFERENCES = 0;
constexpr int MAPKIND_STATUS = 1;
constexpr int MAPKIND_STATUS2 = 2;
constexpr int MAPKIND_TRAY = 3;

// The offset of the kind's window field in a record; 0 for a kind that has none.
size_t MapHandleOffset(int nKind);

// One record as read.
struct MapRecord {
    enum class EState { Free, Terminator, Named, Unterminated };
    EState eState = EState::Free;
    std::wstring strName;        // Named only
    uint32_t dwStatus = 0;       // kinds 1 and 2
    uint32_t dwPreferences = 0;  // kind 0
    uint32_t dwTray = 0;         // kind 3
};
// Reads the record at pRecord (exactly kMapRecordSize bytes are read, once).
MapRecord ReadMapRecord(const unsigned char* pRecord);

// CheckMapPrinter's outcome: the result (0, 1, 2) and which way it came there, for the log.
constexpr int MAPCHECK_REGISTERED = 0;
constexpr int MAPCHECK_LIVE = 1;
constexpr int MAPCHECK_FAILED = 2;
enum class EMapCheckWay {
    Live,          // a live window of the kind: "exit : CheckMapPrinter(1)"
    EmptySlot,     // the slot was empty: "(0)[1]"
    DeadSlot,      // the slot held a dead window: "(0)[2]"
    Claimed,       // the name was not found; a record was claimed or there was no room: "(0)[3]"
    BadKind,       // a kind without a slot: result 1, no window
    Unstorable,    // a name that would read as a mark (first character 255): result 0, nothing stored
    Failed,        // result 2: the name does not fit, or the terminator would leave the map
};
struct MapCheckResult {
    int nResult = MAPCHECK_FAILED;
    EMapCheckWay eWay = EMapCheckWay::Failed;
    uint32_t dwLive = 0;  // the live window for MAPCHECK_LIVE, else 0
};

// The record operations on a block of cbSize bytes (at most kMapRecordCount records are used;
// a block that holds fewer is used up to its last whole record).
class CPrinterMapTable {
public:
    // Tests a stored window value: true when it names a live window of the kind.
    using IsLiveFn = bool (*)(uint32_t dwWindow, int nKind, void* pContext);
    // Compares two names; true when they are equal without regard to case.
    using EqualsFn = bool (*)(std::wstring_view a, std::wstring_view b);

    CPrinterMapTable(unsigned char* pBase, size_t cbSize, EqualsFn pfnEquals);

    size_t RecordCount() const { return m_nRecords; }
    // A block that did not exist before: the terminator into record 0.
    void InitialiseNew();

    // Looks for a live window of the kind for the name; when there is none, registers dwValue in
    // the name's record, claiming a record for a new name.
    MapCheckResult Check(std::wstring_view strName, int nKind, uint32_t dwValue, IsLiveFn pfnIsLive,
                         void* pContext);
    // Clears the kind's window of the name's record, and frees the record when the other kinds
    // have none. Nothing happens when no record matches.
    void Release(std::wstring_view strName, int nKind);
    // Stores dwValue in the kind's window of the name's existing record: 0 stored, -2 no record
    // (terminator reached), 1 no record after all records (also for a kind without a slot).
    int SetWindow(std::wstring_view strName, int nKind, uint32_t dwValue);

private:
    unsigned char* Record(size_t nIndex) const { return m_pBase + nIndex * kMapRecordSize; }
    bool NameMatches(const MapRecord& record, std::wstring_view strName) const;
    void WriteName(size_t nIndex, std::wstring_view strName);
    void WriteMark(size_t nIndex, uint16_t wMark);
    void WriteWindow(size_t nIndex, size_t nOffset, uint32_t dwValue);

    unsigned char* m_pBase;
    size_t m_nRecords;
    EqualsFn m_pfnEquals;
};

// The name comparison for platforms without a better one: ASCII letters without regard to case,
// every other character exactly.
bool MapNamesEqualAscii(std::wstring_view a, std::wstring_view b);

}  // namespace pm
