// Plain data of the simulated printer behind the BXAPI.DLL stand-in.
//
// Everything here is fixed-size plain data: it is copied byte for byte into and out of the
// shared memory that every process loading the stand-in sees, so no pointers, no owning members.
// No windows.h: the reply builder and its unit tests build natively too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace sim {

// Results the stand-in answers besides the data counts of its calls.
constexpr int kResultOk = 0;
constexpr int kResultBadArgument = -1;      // null size pointer, unknown address kind, null name
constexpr int kResultUnknownPrinter = -3;   // no printer of that name or port
constexpr int kResultSizeReturned = -4;     // the size is in *size; call again with a buffer
constexpr int kResultNoSuchChannel = -5;    // the printer does not offer that channel
constexpr int kResultBadHandle = -6;        // not an open handle, or its printer was removed or replaced
constexpr int kResultNotStatusChannel = -7; // status read on a channel without mode bit 0x0004
constexpr int kResultTooManyHandles = -8;   // the process holds the maximum of open channels
constexpr int kResultNoSimulator = -9;      // the shared state of the instance could not be opened
constexpr int kResultTimeout = -10;         // nothing received in time
constexpr int kResultNotNow = -17;          // the status cannot be read now (only ever set as a fault)

// Channel mode bits.
constexpr uint16_t kModeRead = 0x0001;
constexpr uint16_t kModeWrite = 0x0002;
constexpr uint16_t kModeStatus = 0x0004;
constexpr uint16_t kModeNetwork = 0x8000;

// Channel identifiers the sample printers offer.
constexpr uint32_t kStatusChannelId = 0x10000005;
constexpr uint32_t kCommandChannelId = 0x10000001;
// The channel of a printer behind a print server; management packets are answered on it.
constexpr uint32_t kPrintServerChannelId = 0x00000004;

constexpr size_t kMaxPrinters = 8;
constexpr size_t kMaxChannels = 8;
constexpr size_t kMaxSteps = 16;
constexpr size_t kMaxInks = 10;
constexpr size_t kMaxWarnings = 30;
constexpr size_t kMaxPaperPath = 10;
constexpr size_t kMaxJobName = 32;
constexpr size_t kMaxRawBytes = 4096;
constexpr size_t kMaxSentBytes = 512;
constexpr uint32_t kMaxWaitMs = 60000;      // no delay, hang or receive waits longer than this
constexpr size_t kMaxCommandReplies = 8;    // answer table entries per printer, the default aside
constexpr size_t kMaxCommandPrefix = 16;
constexpr size_t kMaxCommandReply = 1024;
constexpr size_t kMaxCommunity = 31;
constexpr size_t kSendHistory = 16;         // sends kept per printer, the latest last
constexpr size_t kMaxHistoryBytes = 64;     // of each of them

// Status code of an idle printer that is ready to print.
constexpr uint8_t kStatusIdle = 0x04;
// Status code that goes with an error code.
constexpr uint8_t kStatusError = 0x00;

enum class ReplyFormat : uint8_t { Binary = 0, Ascii = 1 };

// One cartridge slot. `remaining` is the byte as the printer sends it in a binary reply:
// 0-100 percent, or one of the letters 'n', 'r', 'w', 'i'.
struct InkSlot {
    uint8_t code;
    uint8_t colour;
    uint8_t remaining;
    uint8_t extra;      // sent only when the ink entry size is 4
};

struct PrinterState {
    ReplyFormat format = ReplyFormat::Binary;
    uint8_t statusCode = kStatusIdle;
    int16_t errorCode = -1;             // -1: no error field; else the low byte is sent
    uint8_t warningCount = 0;           // fields are omitted when a count is 0
    uint8_t warnings[kMaxWarnings] = {};
    uint8_t inkEntrySize = 3;           // 3 or 4; any other value is sent as is with 3-byte entries
    uint8_t inkCount = 0;
    InkSlot inks[kMaxInks] = {};
    bool hasJob = false;
    uint8_t jobKind = 0;
    uint32_t jobId = 0;
    char jobName[kMaxJobName + 1] = {};
    bool hasPaperRemaining = false;
    uint8_t paperRemaining[3] = {};
    bool hasRcFlags = false;
    uint32_t rcFlags = 0;
    bool hasLogo = false;
    uint32_t logo = 0;
    uint8_t paperPathLen = 0;
    uint8_t paperPath[kMaxPaperPath] = {};
};

struct Channel {
    uint32_t id;
    uint16_t mode;
};

// What the printer answers to the channel list and the device ID; 8-bit names, matched
// without regard to letter case (ASCII letters).
struct PrinterConfig {
    char printerName[128];
    char portName[128];
    char deviceId[512];
    uint32_t channelCount;
    Channel channels[kMaxChannels];
};

enum class Entry : int {
    Initialize, Release, GetAvailableChannel, GetDeviceID, OpenChannel, CloseChannel,
    GetStatus, Send, Receive, ReceiveCancel, SetOption, GetOption, Count
};
constexpr size_t kEntryCount = static_cast<size_t>(Entry::Count);

// Kinds of per-call fault:
//   Return     answer `value` (writing `size` to *size first when setSize and a size pointer is given)
//   Malformed  a broken payload: the status reply (variant `value`, see Malformation) or the device ID
//              (value 0: no "MDL:", 1: "MDL:" without its closing ';'); other entries ignore it
//   Truncated  the payload cut to `value` bytes (half of it when `value` is 0 or more than it holds);
//              status reply, device ID, channel list
//   RawBytes   the bytes set with SetRawReply as the payload: status reply, device ID, channel list,
//              or a received command reply (both calls of a size pair need it: leave the phase Any)
//   Delay      wait `delayMs`, then answer normally
//   Hang       wait until ReleaseHang (at most `delayMs` when not 0, never more than 60 s), then answer normally
//   Crash      an access violation inside the entry point (a write through a null pointer)
//   HandledInside  an access violation the library handles itself (IsBadReadPtr on the unmapped
//              address kUnmappedProbeAddress), then the normal answer
enum class FaultKind : int { None, Return, Malformed, Truncated, RawBytes, Delay, Hang, Crash, HandledInside };

// The address a HandledInside fault reads from: in the first page, which is never mapped.
constexpr uintptr_t kUnmappedProbeAddress = 0x10;

// Which call of a size pair a fault hits: First is the call without a buffer, Second the one with.
// Entries without a size pair are hit whatever the phase.
enum class Phase : int { Any, First, Second };

struct Fault {
    FaultKind kind = FaultKind::None;
    Phase phase = Phase::Any;
    int32_t value = 0;
    bool setSize = false;
    uint32_t size = 0;
    uint32_t delayMs = 0;
    int32_t times = -1;     // calls it hits; -1: until cleared
};

// Variants of a malformed status reply (Fault::value with FaultKind::Malformed).
enum class Malformation : int32_t {
    StatusLength2 = 0,  // binary: the status field's length byte is 2
    AreaTooLong = 1,    // binary: the field-area length counts 8 bytes more than follow
    NoStatusField = 2,  // binary: well-formed fields, none of them a status field
    EmptyArea = 3,      // binary: the header and a field-area length of 0
    BadHeader = 4,      // a reply that begins with neither header
    TooManyInks = 5,    // binary: an ink field with eleven entries
    AsciiNoEnd = 6,     // ASCII: the end mark is missing
    AsciiTooManyIq = 7, // ASCII: "IQ:" with eleven tokens
};

// How a printer answers a command sent with BXSend (a later BXReceive on the same channel gets
// the reply). The first entry of the printer's table whose prefix begins the command, whose
// step fits and whose `times` is not used up answers; without one the default entry does, and
// without a default nothing is answered (the receive times out).
struct CommandReply {
    uint8_t prefixLength;               // 0 matches every command
    uint8_t prefix[kMaxCommandPrefix];
    uint8_t silent;                     // 1: matches and answers nothing
    uint8_t reserved[2];
    uint16_t replyLength;
    uint8_t reply[kMaxCommandReply];
    uint32_t delayMs;                   // the reply is there this long after the send
    int32_t times;                      // answers it gives; -1: until cleared
    int32_t step;                       // -1: always; else only while that scenario step is active
};

// How a printer behind a print server answers management GetRequests on channel 0x00000004.
enum class ManagementMode : uint8_t {
    Auto = 0,         // Answer when the device ID's "CMD:" value holds "D4", else NoAnswer
    Answer,           // a GetResponse: the status reply for the status query, else the command's answer
    ErrorStatus,      // a GetResponse with the error status and index set
    WrongStructure,   // a GetResponse whose PDU lacks its binding list
    SeveralBindings,  // a GetResponse with two bindings
    OneByteValue,     // a GetResponse whose value is one byte long
    NoAnswer,         // nothing: the receive times out
};

struct ManagementSetting {
    ManagementMode mode = ManagementMode::Auto;
    uint8_t errorStatus = 2;            // ErrorStatus: noSuchName, at binding 1
    uint8_t errorIndex = 1;
    char community[kMaxCommunity + 1] = {};  // answered only with this community; empty: any
    uint32_t delayMs = 0;
    int32_t times = -1;                 // queries the mode answers before it goes back to Auto; -1: all
};

struct ScenarioStep {
    PrinterState state;
    uint32_t durationMs;
};

static_assert(std::is_trivially_copyable_v<PrinterState> && std::is_standard_layout_v<PrinterState>);
static_assert(std::is_trivially_copyable_v<PrinterConfig> && std::is_standard_layout_v<PrinterConfig>);
static_assert(std::is_trivially_copyable_v<Fault> && std::is_standard_layout_v<Fault>);
static_assert(std::is_trivially_copyable_v<ScenarioStep> && std::is_standard_layout_v<ScenarioStep>);
static_assert(std::is_trivially_copyable_v<CommandReply> && std::is_standard_layout_v<CommandReply>);
static_assert(std::is_trivially_copyable_v<ManagementSetting> && std::is_standard_layout_v<ManagementSetting>);

// Fault builders: a fault of any kind; the library answer nValue (with the size first, for
// AnswerWithSize); an access violation; one the library handles itself; a delay.
Fault MakeFault(FaultKind kind, int32_t value = 0, Phase phase = Phase::Any, int32_t times = -1);
Fault Answer(int32_t value, Phase phase = Phase::Any, int32_t times = -1);
Fault AnswerWithSize(int32_t value, uint32_t size, Phase phase = Phase::Any);
Fault Crash(Phase phase = Phase::Any);
Fault HandledInside(Phase phase = Phase::Any);
Fault Delay(uint32_t delayMs);

// A ready printer with four inks (black, cyan, magenta, yellow at 90, 70, 50 and 30 percent),
// binary replies, no error, no warnings.
PrinterState ReadyState();

// A printer named `printerName` on `portName` with the device ID of model "VK-S700" and two channels:
// 0x10000005 for status and commands (mode 0x0007) and 0x10000001 for commands only (mode 0x0003);
// both modes carry 0x8000 when `network` is set. Names longer than the fields are cut.
PrinterConfig SampleConfig(const char* printerName, const char* portName, bool network);

// Rewrites the device ID of `config` for another model, in the sample's form.
void SetModel(PrinterConfig& config, const char* model);

// Puts the printer behind a print server: its "CMD:" value gains "D4" and its channels become
// 0x00000004 (mode 0x8007: status, read, write, network) and 0x10000001 (mode 0x8003).
void SetPrintServer(PrinterConfig& config);

// An answer table entry: `prefix` (at most 16 bytes) answered with `reply` (at most 1024) after
// `delayMs`; longer inputs are cut.
CommandReply MakeCommandReply(const void* prefix, size_t prefixLength, const void* reply, size_t replyLength,
                              uint32_t delayMs = 0);
// An entry that matches `prefix` and answers nothing.
CommandReply MakeSilentReply(const void* prefix, size_t prefixLength);

}  // namespace sim
