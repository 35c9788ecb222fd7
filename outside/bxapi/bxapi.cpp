// BXAPI.DLL stand-in: the bidirectional communication library answered by simulated printers.
//
// The printers, their states and scenarios, the per-call faults and the call counts live in the
// shared state of the simulator instance that PMSIM_INSTANCE names (outside/simprinter); tests,
// the demo and pmsim set them through CSimControl. What belongs to one process stays here: the
// BXInitialize count and the open channels (handles are per process, counted up from 1).
//
// Every entry point first counts its call, then looks for a fault set for it (see sim_types.h
// for their kinds); only then does it check its arguments and answer. Size queries follow the
// two-call pattern: without a buffer -4 and the size needed; with a buffer of *size bytes the data,
// or -4 and the size again when the buffer is too small.
//
// Commands: BXSend looks the bytes up in the printer's answer table (CSimControl::AddCommandReply)
// and queues the answer on the channel, due after the entry's delay; on channel 0x00000004 a
// management GetRequest is answered by the simulated print server instead (mgmt_agent.h,
// CSimControl::SetManagement). BXReceive hands out the queued answers in order, waiting for the
// next one at most the time-out it is given, and answers -10 when none is due by then or the
// receive is cancelled.
//
// BXRelease also obeys the environment variable PMSIM_BXRELEASE of its process before anything
// else, which works even after the library was detached at process exit (when the shared state
// is gone): "crash" makes every BXRelease fault, "hang" makes it wait 60 s, "hang=MS" MS
// milliseconds. Such a call is not counted.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include <deque>
#include <string>

#include "outside/simprinter/mgmt_agent.h"
#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_shared.h"

namespace {

using namespace sim;

constexpr size_t kMaxOpenChannels = 64;
constexpr DWORD kHangSliceMs = 50;
constexpr DWORD kReceiveSliceMs = 20;
constexpr size_t kMaxQueuedReplies = 64;     // per channel; older answers are dropped beyond it

// Decrements a count, never below 0 (a reset may have cleared a shared one meanwhile).
void DecrementToZero(LONG& lCount)
{
    LONG lValue = InterlockedCompareExchange(&lCount, 0, 0);
    while (lValue > 0) {
        const LONG lSeen = InterlockedCompareExchange(&lCount, lValue - 1, lValue);
        if (lSeen == lValue) {
            break;
        }
        lValue = lSeen;
    }
}

// An answer to a command, due at `readyAtMs` (GetTickCount64).
struct CPendingReply {
    std::vector<uint8_t> m_vecBytes;
    ULONGLONG m_qwReadyAtMs = 0;
};

// An open channel of this process.
struct CChannel {
    int m_nHandle = 0;
    size_t m_nPrinter = 0;              // index into the shared printers
    uint32_t m_dwGeneration = 0;        // of the printer when it was opened
    uint32_t m_dwChannelId = 0;
    uint16_t m_wMode = 0;
    CSimHandle m_hCancel;               // set by BXReceiveCancel and BXCloseChannel
    bool m_bPending = false;            // a status size query was answered from m_statePending
    PrinterState m_statePending;
    std::deque<CPendingReply> m_replies;    // answers to commands sent on it, in order
};

// The per-process side of the library.
class CBxSim {
public:
    static CBxSim& Get()
    {
        static CBxSim sim;
        return sim;
    }

    bool Ready() const { return m_shared.IsOpen(); }
    CSimShared& Shared() { return m_shared; }
    SharedState& State() { return *m_shared.State(); }
    bool Initialized() { return InterlockedCompareExchange(&m_lInitCount, 0, 0) > 0; }
    void AddInit() { InterlockedIncrement(&m_lInitCount); }
    void DropInit() { DecrementToZero(m_lInitCount); }

    // Returns the new handle, or kResultTooManyHandles.
    int AddChannel(size_t nPrinter, uint32_t dwGeneration, const Channel& channel)
    {
        auto pChannel = std::make_shared<CChannel>();
        pChannel->m_nPrinter = nPrinter;
        pChannel->m_dwGeneration = dwGeneration;
        pChannel->m_dwChannelId = channel.id;
        pChannel->m_wMode = channel.mode;
        pChannel->m_hCancel.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!pChannel->m_hCancel.Valid()) {
            return kResultTooManyHandles;
        }
        AcquireSRWLockExclusive(&m_lockChannels);
        int nHandle = kResultTooManyHandles;
        if (m_vecChannels.size() < kMaxOpenChannels) {
            nHandle = m_nNextHandle;
            m_nNextHandle = m_nNextHandle == INT_MAX ? 1 : m_nNextHandle + 1;
            pChannel->m_nHandle = nHandle;
            m_vecChannels.push_back(pChannel);
        }
        ReleaseSRWLockExclusive(&m_lockChannels);
        return nHandle;
    }

    std::shared_ptr<CChannel> FindChannel(int nHandle)
    {
        AcquireSRWLockShared(&m_lockChannels);
        std::shared_ptr<CChannel> pFound;
        for (const auto& pChannel : m_vecChannels) {
            if (pChannel->m_nHandle == nHandle) {
                pFound = pChannel;
            }
        }
        ReleaseSRWLockShared(&m_lockChannels);
        return pFound;
    }

    std::shared_ptr<CChannel> RemoveChannel(int nHandle)
    {
        AcquireSRWLockExclusive(&m_lockChannels);
        std::shared_ptr<CChannel> pFound;
        const auto it = std::find_if(m_vecChannels.begin(), m_vecChannels.end(),
                                     [nHandle](const auto& pChannel) { return pChannel->m_nHandle == nHandle; });
        if (it != m_vecChannels.end()) {
            pFound = *it;
            m_vecChannels.erase(it);
        }
        ReleaseSRWLockExclusive(&m_lockChannels);
        return pFound;
    }

    // The pending status of a size pair lives with its channel, guarded by the channel lock.
    void StorePending(CChannel& channel, const PrinterState& state)
    {
        AcquireSRWLockExclusive(&m_lockChannels);
        channel.m_statePending = state;
        channel.m_bPending = true;
        ReleaseSRWLockExclusive(&m_lockChannels);
    }

    bool PendingState(CChannel& channel, PrinterState& state)
    {
        AcquireSRWLockShared(&m_lockChannels);
        const bool bPending = channel.m_bPending;
        if (bPending) {
            state = channel.m_statePending;
        }
        ReleaseSRWLockShared(&m_lockChannels);
        return bPending;
    }

    void DropPending(CChannel& channel)
    {
        AcquireSRWLockExclusive(&m_lockChannels);
        channel.m_bPending = false;
        ReleaseSRWLockExclusive(&m_lockChannels);
    }

    // Command answers, guarded by the channel lock like the pending status.
    void QueueReply(CChannel& channel, CPendingReply reply)
    {
        AcquireSRWLockExclusive(&m_lockChannels);
        if (channel.m_replies.size() >= kMaxQueuedReplies) {
            channel.m_replies.pop_front();
        }
        channel.m_replies.push_back(std::move(reply));
        ReleaseSRWLockExclusive(&m_lockChannels);
    }

    // A copy of the first answer; false when none is queued.
    bool PeekReply(CChannel& channel, CPendingReply& reply)
    {
        AcquireSRWLockShared(&m_lockChannels);
        const bool bAny = !channel.m_replies.empty();
        if (bAny) {
            reply = channel.m_replies.front();
        }
        ReleaseSRWLockShared(&m_lockChannels);
        return bAny;
    }

    void PopReply(CChannel& channel)
    {
        AcquireSRWLockExclusive(&m_lockChannels);
        if (!channel.m_replies.empty()) {
            channel.m_replies.pop_front();
        }
        ReleaseSRWLockExclusive(&m_lockChannels);
    }

private:
    CBxSim() { m_shared.Open(nullptr); }

    CSimShared m_shared;
    LONG m_lInitCount = 0;
    SRWLOCK m_lockChannels = SRWLOCK_INIT;
    std::vector<std::shared_ptr<CChannel>> m_vecChannels;
    int m_nNextHandle = 1;
};

// Raises an access violation inside the library, as a broken library would.
__attribute__((noinline)) void CrashHere()
{
    volatile int* volatile pNull = nullptr;
    *pNull = 0x5A;
}

// Reads the unmapped probe address through IsBadReadPtr: an access violation that the system
// function handles itself, as a library that probes memory under its own handler raises.
__attribute__((noinline)) void FaultAndHandleHere()
{
    IsBadReadPtr(reinterpret_cast<const void*>(kUnmappedProbeAddress), sizeof(int));
}

// What a size query answers with, for the faults that change it.
enum class Payload { StatusReply, DeviceId, ChannelList, Received, Other };

// The start of every entry point: counts the call, takes the fault that hits it and acts on the
// faults that do not depend on the entry's data (return, delay, hang, crash).
class CCall {
public:
    CCall(Entry entry, bool bSizePair, bool bBufferGiven)
    {
        CBxSim& sim = CBxSim::Get();
        if (!sim.Ready()) {
            Answer(kResultNoSimulator);
            return;
        }
        SharedState& state = sim.State();
        const size_t nEntry = static_cast<size_t>(entry);
        InterlockedIncrement(&state.callCounts[nEntry]);
        if (entry != Entry::Initialize && !sim.Initialized()) {
            InterlockedIncrement(&state.uninitializedCalls);
        }

        uint32_t dwReleases = 0;
        {
            CSimShared::CLock lock(sim.Shared());
            if (!lock.Locked()) {
                Answer(kResultNoSimulator);
                return;
            }
            Fault& fault = state.faults[nEntry];
            const bool bPhase = !bSizePair || fault.phase == Phase::Any ||
                                (fault.phase == Phase::First) == !bBufferGiven;
            if (fault.kind != FaultKind::None && fault.times != 0 && bPhase) {
                m_fault = fault;
                if (fault.times > 0 && --fault.times == 0) {
                    fault = Fault{};
                }
                if (m_fault.kind == FaultKind::RawBytes) {
                    const size_t nLength = std::min<size_t>(state.rawLength, kMaxRawBytes);
                    m_vecRaw.assign(state.raw, state.raw + nLength);
                }
                dwReleases = state.hangReleases;
            }
        }

        switch (m_fault.kind) {
        case FaultKind::Return:
            Answer(m_fault.value);
            break;
        case FaultKind::Delay:
            Sleep(std::min(m_fault.delayMs, kMaxWaitMs));
            break;
        case FaultKind::Hang:
            Hang(sim, dwReleases);
            break;
        case FaultKind::Crash:
            CrashHere();
            break;
        case FaultKind::HandledInside:
            FaultAndHandleHere();
            break;
        default:
            break;
        }
    }

    bool Answered() const { return m_bAnswered; }

    int Result(unsigned long* pSize) const
    {
        if (m_fault.kind == FaultKind::Return && m_fault.setSize && pSize != nullptr) {
            *pSize = m_fault.size;
        }
        return m_nResult;
    }

    bool HasRawBytes() const { return m_fault.kind == FaultKind::RawBytes; }

    // `vecBase` changed by a malformed, truncated or raw-bytes fault. `pState` is the state the
    // status reply was built from.
    std::vector<uint8_t> Shape(std::vector<uint8_t> vecBase, Payload payload, const PrinterState* pState) const
    {
        switch (m_fault.kind) {
        case FaultKind::Malformed:
            if (payload == Payload::StatusReply && pState != nullptr) {
                return BuildMalformedReply(*pState, static_cast<Malformation>(m_fault.value));
            }
            if (payload == Payload::DeviceId) {
                const std::string strText = BuildMalformedDeviceId(
                    std::string_view(reinterpret_cast<const char*>(vecBase.data()), vecBase.size()), m_fault.value);
                return std::vector<uint8_t>(strText.begin(), strText.end());
            }
            return vecBase;
        case FaultKind::Truncated:
            return payload == Payload::Other ? vecBase : TruncateBytes(std::move(vecBase), m_fault.value);
        case FaultKind::RawBytes:
            return payload == Payload::Other ? vecBase : m_vecRaw;
        default:
            return vecBase;
        }
    }

private:
    void Answer(int nResult)
    {
        m_bAnswered = true;
        m_nResult = nResult;
    }

    // Waits until ReleaseHang (the release count moves on) or the time limit.
    void Hang(CBxSim& sim, uint32_t dwReleases) const
    {
        const DWORD dwLimit = (m_fault.delayMs != 0 && m_fault.delayMs < kMaxWaitMs) ? m_fault.delayMs : kMaxWaitMs;
        const ULONGLONG qwStart = GetTickCount64();
        volatile const uint32_t* pReleases = &sim.State().hangReleases;
        for (;;) {
            const ULONGLONG qwElapsed = GetTickCount64() - qwStart;
            if (*pReleases != dwReleases || qwElapsed >= dwLimit) {
                return;
            }
            const DWORD dwSlice = static_cast<DWORD>(std::min<ULONGLONG>(kHangSliceMs, dwLimit - qwElapsed));
            // The event may be set from an earlier release (or be new and set); then only the count tells.
            if (WaitForSingleObject(sim.Shared().HangEvent(), dwSlice) == WAIT_OBJECT_0 && *pReleases == dwReleases) {
                Sleep(dwSlice);
            }
        }
    }

    Fault m_fault;
    std::vector<uint8_t> m_vecRaw;
    bool m_bAnswered = false;
    int m_nResult = 0;
};

// The two-call pattern over `vecPayload`. `nSuccess` is the answer when the data fits.
int AnswerSizePair(const std::vector<uint8_t>& vecPayload, void* pBuffer, unsigned long* pSize, int nSuccess,
                   bool bTerminate)
{
    const unsigned long ulNeeded = static_cast<unsigned long>(vecPayload.size());
    if (pBuffer == nullptr || *pSize < ulNeeded) {
        *pSize = ulNeeded;
        return kResultSizeReturned;
    }
    if (!vecPayload.empty()) {
        std::memcpy(pBuffer, vecPayload.data(), vecPayload.size());
    }
    if (bTerminate && *pSize > ulNeeded) {
        static_cast<char*>(pBuffer)[ulNeeded] = '\0';
    }
    *pSize = ulNeeded;
    return nSuccess;
}

int LookupError(int nKind, const char* pszName)
{
    return (pszName == nullptr || (nKind != 0 && nKind != 1)) ? kResultBadArgument : kResultUnknownPrinter;
}

// Checks under the lock that the channel's printer still exists; copies what is asked for.
bool ChannelPrinter(const CChannel& channel, PrinterState* pState)
{
    CBxSim& sim = CBxSim::Get();
    CSimShared::CLock lock(sim.Shared());
    if (!lock.Locked()) {
        return false;
    }
    const SharedPrinter& printer = sim.State().printers[channel.m_nPrinter];
    if (printer.inUse == 0 || printer.generation != channel.m_dwGeneration) {
        return false;
    }
    if (pState != nullptr) {
        *pState = CurrentState(printer);
    }
    return true;
}

// True when the device ID's "CMD:" value (up to ';') holds "D4": a printer behind a print server.
bool BehindPrintServer(const PrinterConfig& config)
{
    const std::string strId(config.deviceId, strnlen(config.deviceId, sizeof(config.deviceId)));
    const size_t nStart = strId.find("CMD:");
    if (nStart == std::string::npos) {
        return false;
    }
    const size_t nEnd = strId.find(';', nStart);
    const std::string strValue = strId.substr(nStart + 4, nEnd == std::string::npos ? std::string::npos : nEnd - nStart - 4);
    return strValue.find("D4") != std::string::npos;
}

bool Matches(const CommandReply& entry, const uint8_t* pCommand, size_t nLength, int nStep)
{
    const size_t nPrefix = std::min<size_t>(entry.prefixLength, kMaxCommandPrefix);
    return entry.times != 0 && (entry.step < 0 || entry.step == nStep) && nPrefix <= nLength &&
           (nPrefix == 0 || std::memcmp(entry.prefix, pCommand, nPrefix) == 0);
}

// The printer's answer table for a command: the entry that answers (its count used), or null.
const CommandReply* TakeCommandReply(SharedPrinter& printer, const uint8_t* pCommand, size_t nLength)
{
    const int nStep = CurrentStep(printer);
    CommandReply* pFound = nullptr;
    const uint32_t dwCount = std::min<uint32_t>(printer.replyCount, kMaxCommandReplies);
    for (uint32_t i = 0; i < dwCount && pFound == nullptr; ++i) {
        if (Matches(printer.replies[i], pCommand, nLength, nStep)) {
            pFound = &printer.replies[i];
        }
    }
    if (pFound == nullptr && printer.hasDefaultReply != 0 && Matches(printer.defaultReply, pCommand, nLength, nStep)) {
        pFound = &printer.defaultReply;
    }
    if (pFound != nullptr && pFound->times > 0) {
        --pFound->times;
    }
    return pFound;
}

// What the printer answers to a command, decided under the instance lock when it is sent.
// False when it answers nothing.
bool AnswerCommand(SharedPrinter& printer, uint32_t dwChannelId, const uint8_t* pCommand, size_t nLength,
                   CPendingReply& reply)
{
    const ULONGLONG qwNow = GetTickCount64();
    ManagementRequest request;
    if (dwChannelId == kPrintServerChannelId && ReadManagementRequest(pCommand, nLength, request)) {
        ++printer.managementQueries;
        ManagementSetting& setting = printer.management;
        ManagementMode mode = setting.mode;
        if (mode == ManagementMode::Auto) {
            mode = BehindPrintServer(printer.config) ? ManagementMode::Answer : ManagementMode::NoAnswer;
        }
        const uint32_t dwDelay = setting.delayMs;
        const ManagementSetting answered = setting;
        if (setting.mode != ManagementMode::Auto && setting.times > 0 && --setting.times == 0) {
            setting = ManagementSetting{};
        }
        const size_t nCommunity = strnlen(answered.community, sizeof(answered.community));
        if (mode == ManagementMode::NoAnswer ||
            (nCommunity > 0 && (request.community.size() != nCommunity ||
                                std::memcmp(request.community.data(), answered.community, nCommunity) != 0))) {
            return false;
        }
        std::vector<uint8_t> vecPayload;
        std::vector<uint8_t> vecSuffix;
        uint8_t nErrorStatus = answered.errorStatus;
        uint8_t nErrorIndex = answered.errorIndex;
        if (!ManagementSuffix(request, vecSuffix)) {
            mode = ManagementMode::ErrorStatus;  // not the printer's branch: noSuchName
            nErrorStatus = 2;
            nErrorIndex = 1;
        } else if (IsStatusQuerySuffix(vecSuffix)) {
            vecPayload = BuildStatusReply(CurrentState(printer));
        } else if (const CommandReply* pEntry = TakeCommandReply(printer, vecSuffix.data(), vecSuffix.size())) {
            if (pEntry->silent != 0) {
                return false;
            }
            vecPayload.assign(pEntry->reply, pEntry->reply + std::min<size_t>(pEntry->replyLength, kMaxCommandReply));
        } else if (mode == ManagementMode::Answer) {
            mode = ManagementMode::ErrorStatus;  // an object the printer does not know
            nErrorStatus = 2;
            nErrorIndex = 1;
        }
        reply.m_vecBytes = BuildManagementReply(request, mode, vecPayload, nErrorStatus, nErrorIndex);
        reply.m_qwReadyAtMs = qwNow + std::min(dwDelay, kMaxWaitMs);
        return true;
    }
    const CommandReply* pEntry = TakeCommandReply(printer, pCommand, nLength);
    if (pEntry == nullptr || pEntry->silent != 0) {
        return false;
    }
    reply.m_vecBytes.assign(pEntry->reply, pEntry->reply + std::min<size_t>(pEntry->replyLength, kMaxCommandReply));
    reply.m_qwReadyAtMs = qwNow + std::min(pEntry->delayMs, kMaxWaitMs);
    return true;
}

void KeepInHistory(SharedPrinter& printer, const void* pData, size_t nLength)
{
    if (printer.historyCount >= kSendHistory) {
        for (size_t i = 1; i < kSendHistory; ++i) {
            std::memcpy(printer.history[i - 1], printer.history[i], kMaxHistoryBytes);
            printer.historyLengths[i - 1] = printer.historyLengths[i];
        }
        printer.historyCount = kSendHistory - 1;
    }
    const size_t nSlot = printer.historyCount++;
    std::memset(printer.history[nSlot], 0, kMaxHistoryBytes);
    if (nLength > 0) {
        std::memcpy(printer.history[nSlot], pData, std::min(nLength, kMaxHistoryBytes));
    }
    printer.historyLengths[nSlot] = static_cast<uint32_t>(std::min<size_t>(nLength, UINT32_MAX));
}

// What PMSIM_BXRELEASE asks of BXRelease: kernel calls only, usable in a detached library.
void ReleaseFaultFromEnvironment()
{
    wchar_t szValue[32] = {};
    const DWORD dwLength = GetEnvironmentVariableW(L"PMSIM_BXRELEASE", szValue, 32);
    if (dwLength == 0 || dwLength >= 32) {
        return;
    }
    if (wcscmp(szValue, L"crash") == 0) {
        CrashHere();
    } else if (wcsncmp(szValue, L"hang", 4) == 0) {
        const DWORD dwMs = szValue[4] == L'=' ? static_cast<DWORD>(wcstoul(szValue + 5, nullptr, 10)) : kMaxWaitMs;
        Sleep(std::min<DWORD>(dwMs, kMaxWaitMs));
    }
}

}  // namespace

extern "C" {

int __cdecl BXInitialize()
{
    CCall call(Entry::Initialize, false, false);
    if (call.Answered()) {
        return call.Result(nullptr);
    }
    CBxSim::Get().AddInit();
    return kResultOk;
}

int __cdecl BXRelease()
{
    ReleaseFaultFromEnvironment();
    CCall call(Entry::Release, false, false);
    if (call.Answered()) {
        return call.Result(nullptr);
    }
    CBxSim::Get().DropInit();
    return kResultOk;
}

int __cdecl BXGetAvailableChannel(int kind, const char* name, void* buf, unsigned long* size)
{
    CCall call(Entry::GetAvailableChannel, true, buf != nullptr);
    if (call.Answered()) {
        return call.Result(size);
    }
    if (size == nullptr) {
        return kResultBadArgument;
    }
    CBxSim& sim = CBxSim::Get();
    std::vector<uint8_t> vecList;
    {
        CSimShared::CLock lock(sim.Shared());
        const int nIndex = lock.Locked() ? FindPrinter(sim.State(), kind, name) : -1;
        if (nIndex < 0) {
            return LookupError(kind, name);
        }
        vecList = BuildChannelList(sim.State().printers[nIndex].config);
    }
    const std::vector<uint8_t> vecPayload = call.Shape(std::move(vecList), Payload::ChannelList, nullptr);
    return AnswerSizePair(vecPayload, buf, size, static_cast<int>(vecPayload.size() / 8), false);
}

int __cdecl BXGetDeviceID(int kind, const char* name, char* buf, unsigned long* size)
{
    CCall call(Entry::GetDeviceID, true, buf != nullptr);
    if (call.Answered()) {
        return call.Result(size);
    }
    if (size == nullptr) {
        return kResultBadArgument;
    }
    CBxSim& sim = CBxSim::Get();
    std::vector<uint8_t> vecText;
    {
        CSimShared::CLock lock(sim.Shared());
        const int nIndex = lock.Locked() ? FindPrinter(sim.State(), kind, name) : -1;
        if (nIndex < 0) {
            return LookupError(kind, name);
        }
        const PrinterConfig& config = sim.State().printers[nIndex].config;
        vecText.assign(config.deviceId, config.deviceId + strnlen(config.deviceId, sizeof(config.deviceId)));
    }
    const std::vector<uint8_t> vecPayload = call.Shape(std::move(vecText), Payload::DeviceId, nullptr);
    return AnswerSizePair(vecPayload, buf, size, static_cast<int>(vecPayload.size()), true);
}

int __cdecl BXOpenChannel(int kind, const char* name, unsigned long channelId)
{
    CCall call(Entry::OpenChannel, false, false);
    if (call.Answered()) {
        return call.Result(nullptr);
    }
    CBxSim& sim = CBxSim::Get();
    size_t nPrinter = 0;
    uint32_t dwGeneration = 0;
    Channel channel{};
    {
        CSimShared::CLock lock(sim.Shared());
        const int nIndex = lock.Locked() ? FindPrinter(sim.State(), kind, name) : -1;
        if (nIndex < 0) {
            return LookupError(kind, name);
        }
        const SharedPrinter& printer = sim.State().printers[nIndex];
        const uint32_t dwCount = std::min<uint32_t>(printer.config.channelCount, kMaxChannels);
        const Channel* pEnd = printer.config.channels + dwCount;
        const Channel* pFound = std::find_if(printer.config.channels, pEnd,
                                             [channelId](const Channel& c) { return c.id == channelId; });
        if (pFound == pEnd) {
            return kResultNoSuchChannel;
        }
        nPrinter = static_cast<size_t>(nIndex);
        dwGeneration = printer.generation;
        channel = *pFound;
    }
    const int nHandle = sim.AddChannel(nPrinter, dwGeneration, channel);
    if (nHandle > 0) {
        InterlockedIncrement(&sim.State().openChannels);
    }
    return nHandle;
}

int __cdecl BXCloseChannel(int handle)
{
    CCall call(Entry::CloseChannel, false, false);
    if (call.Answered()) {
        return call.Result(nullptr);
    }
    CBxSim& sim = CBxSim::Get();
    const std::shared_ptr<CChannel> pChannel = sim.RemoveChannel(handle);
    if (!pChannel) {
        return kResultBadHandle;
    }
    SetEvent(pChannel->m_hCancel.Get());
    DecrementToZero(sim.State().openChannels);
    return kResultOk;
}

int __cdecl BXGetStatus(int handle, void* buf, unsigned long* size)
{
    CCall call(Entry::GetStatus, true, buf != nullptr);
    if (call.Answered()) {
        return call.Result(size);
    }
    if (size == nullptr) {
        return kResultBadArgument;
    }
    CBxSim& sim = CBxSim::Get();
    const std::shared_ptr<CChannel> pChannel = sim.FindChannel(handle);
    if (!pChannel) {
        return kResultBadHandle;
    }
    PrinterState state;
    if (!ChannelPrinter(*pChannel, &state)) {
        return kResultBadHandle;
    }
    if ((pChannel->m_wMode & kModeStatus) == 0) {
        return kResultNotStatusChannel;
    }
    // Both calls of a size pair answer the same reply, even when a scenario moves on in between:
    // the second call takes the state the first one sized, until the data has been handed out.
    if (buf == nullptr) {
        sim.StorePending(*pChannel, state);
    } else {
        sim.PendingState(*pChannel, state);
    }
    const std::vector<uint8_t> vecPayload = call.Shape(BuildStatusReply(state), Payload::StatusReply, &state);
    if (buf != nullptr && *size >= vecPayload.size()) {
        sim.DropPending(*pChannel);
    }
    return AnswerSizePair(vecPayload, buf, size, static_cast<int>(vecPayload.size()), false);
}

int __cdecl BXSend(int handle, const void* data, unsigned long len)
{
    CCall call(Entry::Send, false, false);
    if (call.Answered()) {
        return call.Result(nullptr);
    }
    CBxSim& sim = CBxSim::Get();
    const std::shared_ptr<CChannel> pChannel = sim.FindChannel(handle);
    if (!pChannel) {
        return kResultBadHandle;
    }
    if (data == nullptr && len > 0) {
        return kResultBadArgument;
    }
    // Kept per printer so that a test in another process can see what was sent; the answer is
    // decided now, from the printer's table and state at the time of the send.
    CPendingReply reply;
    bool bAnswer = false;
    {
        CSimShared::CLock lock(sim.Shared());
        if (!lock.Locked()) {
            return kResultNoSimulator;
        }
        SharedPrinter& printer = sim.State().printers[pChannel->m_nPrinter];
        if (printer.inUse == 0 || printer.generation != pChannel->m_dwGeneration) {
            return kResultBadHandle;
        }
        const size_t nKept = std::min<size_t>(len, kMaxSentBytes);
        std::memset(printer.lastSent, 0, sizeof(printer.lastSent));
        if (nKept > 0) {
            std::memcpy(printer.lastSent, data, nKept);
        }
        printer.lastSentLength = static_cast<uint32_t>(nKept);
        ++printer.sendCount;
        KeepInHistory(printer, data, len);
        bAnswer = AnswerCommand(printer, pChannel->m_dwChannelId, static_cast<const uint8_t*>(data), len, reply);
    }
    if (bAnswer) {
        sim.QueueReply(*pChannel, std::move(reply));
    }
    return static_cast<int>(std::min<unsigned long>(len, INT_MAX));
}

int __cdecl BXReceive(int handle, void* buf, unsigned long* size, unsigned long timeoutMs)
{
    CCall call(Entry::Receive, true, buf != nullptr);
    if (call.Answered()) {
        return call.Result(size);
    }
    if (size == nullptr) {
        return kResultBadArgument;
    }
    CBxSim& sim = CBxSim::Get();
    const std::shared_ptr<CChannel> pChannel = sim.FindChannel(handle);
    if (!pChannel) {
        return kResultBadHandle;
    }
    // A cancel counts from the moment the receive is counted (a waiter may see the count and
    // cancel at once); one that came before the call is not for it.
    ResetEvent(pChannel->m_hCancel.Get());
    {
        CSimShared::CLock lock(sim.Shared());
        if (!lock.Locked()) {
            return kResultNoSimulator;
        }
        SharedPrinter& printer = sim.State().printers[pChannel->m_nPrinter];
        if (printer.inUse == 0 || printer.generation != pChannel->m_dwGeneration) {
            return kResultBadHandle;
        }
        ++printer.receiveCount;
        printer.lastReceiveTimeoutMs = static_cast<uint32_t>(timeoutMs);
    }
    if (call.HasRawBytes()) {
        const std::vector<uint8_t> vecPayload = call.Shape({}, Payload::Received, nullptr);
        return AnswerSizePair(vecPayload, buf, size, static_cast<int>(vecPayload.size()), false);
    }
    // Wait for the next answer to be due, at most the time-out, unless the receive is cancelled.
    const ULONGLONG qwDeadline = GetTickCount64() + std::min<unsigned long>(timeoutMs, kMaxWaitMs);
    for (;;) {
        const ULONGLONG qwNow = GetTickCount64();
        CPendingReply reply;
        const bool bQueued = sim.PeekReply(*pChannel, reply);
        if (bQueued && reply.m_qwReadyAtMs <= qwNow) {
            const int nResult = AnswerSizePair(reply.m_vecBytes, buf, size, static_cast<int>(reply.m_vecBytes.size()), false);
            if (nResult >= 0) {
                sim.PopReply(*pChannel);
            }
            return nResult;
        }
        if (qwNow >= qwDeadline) {
            return kResultTimeout;
        }
        ULONGLONG qwWait = std::min<ULONGLONG>(qwDeadline - qwNow, kReceiveSliceMs);
        if (bQueued) {
            qwWait = std::min<ULONGLONG>(qwWait, reply.m_qwReadyAtMs - qwNow);
        }
        if (WaitForSingleObject(pChannel->m_hCancel.Get(), static_cast<DWORD>(qwWait)) == WAIT_OBJECT_0) {
            return kResultTimeout;
        }
    }
}

int __cdecl BXReceiveCancel(int handle)
{
    CCall call(Entry::ReceiveCancel, false, false);
    if (call.Answered()) {
        return call.Result(nullptr);
    }
    const std::shared_ptr<CChannel> pChannel = CBxSim::Get().FindChannel(handle);
    if (!pChannel) {
        return kResultBadHandle;
    }
    SetEvent(pChannel->m_hCancel.Get());
    return kResultOk;
}

// Options are accepted and forgotten; none is known.
int __cdecl BXSetOption(int handle, unsigned long option, const void* data, unsigned long len)
{
    (void)handle;
    (void)option;
    (void)data;
    (void)len;
    CCall call(Entry::SetOption, false, false);
    return call.Answered() ? call.Result(nullptr) : kResultOk;
}

int __cdecl BXGetOption(int handle, unsigned long option, void* buf, unsigned long* size)
{
    (void)handle;
    (void)option;
    CCall call(Entry::GetOption, true, buf != nullptr);
    if (call.Answered()) {
        return call.Result(size);
    }
    if (size == nullptr) {
        return kResultBadArgument;
    }
    return AnswerSizePair(call.Shape({}, Payload::Other, nullptr), buf, size, 0, false);
}

// Only current libraries have this entry point (BXAPIOLD.DLL, an older one, lacks it): the
// library's version text, in the size pattern, terminated when the buffer has room.
int __cdecl BXGetEnvInfo(char* buf, unsigned long* size)
{
    if (size == nullptr) {
        return kResultBadArgument;
    }
    const char szVersion[] = PM_BXAPI_VERSION_TEXT;
    return AnswerSizePair(std::vector<uint8_t>(szVersion, szVersion + sizeof(szVersion) - 1), buf, size, kResultOk,
                          true);
}

}  // extern "C"
