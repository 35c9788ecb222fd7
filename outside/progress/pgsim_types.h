// Plain data of the simulated print jobs behind the progress-meter stand-ins (qpgi10.dll and the
// remote service pmpgsrv.exe). Everything is fixed-size and copied byte for byte into the shared
// state that every process of one simulator instance sees: no pointers, no owning members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace pgsim {

constexpr size_t kMaxJobs = 16;
constexpr size_t kMaxJobSteps = 16;
constexpr size_t kMaxSessions = 32;
constexpr size_t kMaxSetLog = 256;
constexpr size_t kNameChars = 128;
constexpr size_t kTextChars = 80;          // room for texts longer than the meter keeps
constexpr uint32_t kMaxWaitMs = 60000;     // no delay or hang lasts longer than this

// The operations of the interface, for faults and call counts.
enum class Op : uint32_t {
    Load, Free, Open, Close, Test, GetCurrentJob, TestJob, SetJobInfo, GetJobInfo, StartProgress, EndProgress,
    Count
};
constexpr size_t kOpCount = static_cast<size_t>(Op::Count);

// A fault on an operation: every call first waits delayMs, then, with `hang`, until ReleaseHang
// (at most kMaxWaitMs); with `crash` it then writes through a null pointer (an access violation
// in the caller's process, or the end of the remote service); with `handledInside` it reads the
// unmapped address kUnmappedProbeAddress through IsBadReadPtr (an access violation the component
// handles itself) and goes on; then the next `failCount` calls answer 0 (-1: all of them).
struct OpFault {
    uint32_t delayMs;
    uint32_t hang;
    int32_t failCount;
    uint32_t crash;
    uint32_t handledInside;
};

// In the first page, which is never mapped.
constexpr uintptr_t kUnmappedProbeAddress = 0x10;

// What the component reports of a job at one moment.
struct JobView {
    uint32_t status;            // item 101 (the paused and ending bits are added by the simulator)
    uint32_t sheetCurrent;      // item 102
    uint32_t sheetTotal;
    uint32_t progressPos;       // item 103
    uint32_t progressTotal;
    uint32_t remainValid;       // 0: item 104 cannot be read
    uint32_t remainSeconds;     // item 104
};

// The wait the component ends by itself (the window's clearing it is not passed on): the
// simulator drops it this long after it was raised.
constexpr uint32_t kSelfClearingWait = 0x20;
constexpr uint32_t kSelfClearingWaitMs = 150;

// One step of a job's script. The job's clock runs while the job is the oldest of its printer
// (a printer prints one job at a time) and is neither paused nor waiting;
// a step lasts durationMs on that clock (0: it never ends, the job stays in it until deleted).
// Entering the step raises its wait flags; the job then waits until they are all cleared.
struct JobStep {
    uint32_t durationMs;
    uint32_t raiseWait;
    JobView view;
};

// A simulated job: what it is, its script, and where it stands.
struct SimJob {
    uint32_t inUse;
    uint32_t sequence;          // order of creation; the meter's current job is the oldest live one
    uint32_t windowsJobId;
    uint32_t meterJobId;
    wchar_t printerName[kNameChars];   // without a "\\server\" part
    wchar_t document[kTextChars];
    uint32_t hasProperty;
    uint16_t paperProperty[3];
    uint16_t reserved;
    wchar_t paperSource[kTextChars];
    wchar_t mediaType[kTextChars];
    wchar_t paperSize[kTextChars];
    uint32_t hasHostInfo;
    uint8_t hostInfo[34];
    uint8_t reserved2[2];
    uint32_t hasInkSet;
    uint8_t inkSet[64];
    uint32_t deleteLingerMs;    // how long a deleted job stays, ending (bit 0x08)
    uint32_t stepCount;
    JobStep steps[kMaxJobSteps];

    // Where it stands.
    uint32_t stepIndex;         // stepCount: finished
    uint64_t clockMs;           // time spent in the current step
    uint64_t lastTickMs;
    uint32_t waitFlags;         // item 203
    uint64_t waitRaisedAtMs;    // when wait flags were last raised
    uint32_t paused;
    uint32_t deleted;
    uint32_t deleteReason;      // item 202 as last set
    uint64_t deletedAtMs;
    uint32_t ended;
    uint32_t startProgressCount;
    uint32_t endProgressCount;
    uint32_t lastCommand;       // item 201 as last set
    uint32_t started;           // 0 until the interface first looked at the job: its script stands till then
};

// A meter opened with Open, until Close.
struct SimSession {
    uint32_t inUse;
    uint32_t handle;
    wchar_t printerName[kNameChars];
};

// One SetJobInfo call as the component received it.
struct SetRecord {
    uint32_t windowsJobId;      // of the meter job it named (0 when unknown)
    uint32_t item;
    uint32_t size;              // bytes received (direct mode: what the item needs)
    uint32_t value;             // the first 4 bytes (0 when fewer)
};

struct OpenRecord {
    wchar_t printerName[kNameChars];
    wchar_t portName[kNameChars];
    uint32_t level;
    uint32_t windowsJobId;
    uint32_t dataSize;
};

struct LoadRecord {
    wchar_t printerName[kNameChars];
    wchar_t interfaceName[kNameChars];
};

static_assert(std::is_trivially_copyable_v<SimJob>);

}  // namespace pgsim
