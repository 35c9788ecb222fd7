/*
 * Sets up and inspects simulated printers, faults and call counters in a SharedState block reached
 * through CSimShared. Work on a single printer mostly goes through WithPrinter, which takes the
 * lock, looks the printer up by name and runs a callback on its slot. The global call counters are
 * read and reset with interlocked calls instead of the lock. Methods that end a hang give up the
 * lock first and then call ReleaseHang, which takes it again. When the block is not open, setters
 * do nothing or return false, and getters return false, zero or something empty.
 */
#include "outside/simprinter/sim_control.h"

#include <algorithm>
#include <cstring>

#include "outside/simprinter/sim_shared.h"

namespace sim {
namespace {

// nSize must be the size of the whole array and at least 1. Text that fills the field loses its
// last character, and shorter text is unchanged.
void Terminate(char* pszField, size_t nSize) { pszField[nSize - 1] = '\0'; }

// Cuts both lengths to the array sizes in a copy, so that the prefix comparison in AddCommandReply
// stays within the arrays.
CommandReply Clean(const CommandReply& entry)
{
    CommandReply clean = entry;
    clean.prefixLength = static_cast<uint8_t>(std::min<size_t>(clean.prefixLength, kMaxCommandPrefix));
    clean.replyLength = static_cast<uint16_t>(std::min<size_t>(clean.replyLength, kMaxCommandReply));
    return clean;
}

}  // namespace

// Runs fn on the printer's slot while the lock is held. False means that the block is not open,
// the lock was not obtained or the name is unknown, and fn has then not run. The slot may change
// once the lock is gone, so callbacks copy values out and keep no reference to it. Being const
// covers only this object: fn can still change the shared slot.
template <class Fn>
bool CSimControl::WithPrinter(const char* printerName, Fn&& fn) const
{
    if (!IsOpen()) {
        return false;
    }
    CSimShared::CLock lock(*m_pShared);
    const int nIndex = lock.Locked() ? FindPrinter(*m_pShared->State(), 1, printerName) : -1;
    if (nIndex < 0) {
        return false;
    }
    fn(m_pShared->State()->printers[nIndex]);
    return true;
}

CSimControl::CSimControl() : CSimControl(nullptr) {}

// The outcome of Open is not reported here; callers learn it from IsOpen.
CSimControl::CSimControl(const wchar_t* instance) : m_pShared(std::make_unique<CSimShared>())
{
    m_pShared->Open(instance);
}

// Defined here because unique_ptr needs the complete CSimShared type to delete it, and
// sim_shared.h supplies that.
CSimControl::~CSimControl() = default;

bool CSimControl::IsOpen() const { return m_pShared->IsOpen(); }

std::wstring CSimControl::InstanceName() const { return m_pShared->Instance(); }

std::wstring CSimControl::StateFilePath() const { return m_pShared->FilePath(); }

void CSimControl::Reset()
{
    if (!IsOpen()) {
        return;
    }
    {
        // The inner braces end the lock before ReleaseHang below asks for it. If the lock is not
        // obtained, nothing is cleared or released.
        CSimShared::CLock lock(*m_pShared);
        if (!lock.Locked()) {
            return;
        }
        SharedState& state = *m_pShared->State();
        const uint32_t dwGeneration = state.nextGeneration;
        const uint32_t dwReleases = state.hangReleases;
        CSimShared::Clear(state);
        // Generations keep counting so that handles into the old printers stay invalid.
        state.nextGeneration = dwGeneration + 1;
        // The release count carries on across a reset: with 5 before, it is 5 again here and 6
        // after ReleaseHang.
        state.hangReleases = dwReleases;
    }
    ReleaseHang();
}

// Adds a printer or replaces the one of the same name. An existing printer keeps its canned
// replies, send history and management setting; only its config, state and scenario change.
// Returns false for an empty name, or when a new printer finds no free slot.
bool CSimControl::PutPrinter(const PrinterConfig& config, const PrinterState& state)
{
    if (!IsOpen() || config.printerName[0] == '\0') {
        return false;
    }
    // The copy is cut to its limits before the lookup, so a name that is too long is searched for
    // in the same form in which it is stored.
    PrinterConfig stored = config;
    Terminate(stored.printerName, sizeof(stored.printerName));
    Terminate(stored.portName, sizeof(stored.portName));
    Terminate(stored.deviceId, sizeof(stored.deviceId));
    stored.channelCount = std::min<uint32_t>(stored.channelCount, kMaxChannels);

    CSimShared::CLock lock(*m_pShared);
    if (!lock.Locked()) {
        return false;
    }
    SharedState& shared = *m_pShared->State();
    int nIndex = FindPrinter(shared, 1, stored.printerName);
    if (nIndex < 0) {
        for (size_t i = 0; i < kMaxPrinters && nIndex < 0; ++i) {
            if (shared.printers[i].inUse == 0) {
                nIndex = static_cast<int>(i);
            }
        }
        if (nIndex < 0) {
            return false;
        }
        // Wipes what an earlier printer may have left in the slot, such as counters and replies.
        shared.printers[nIndex] = SharedPrinter{};
    }
    SharedPrinter& printer = shared.printers[nIndex];
    // A new printer or a changed config gets a fresh generation, which makes handles into the old
    // one invalid. Storing the same config again keeps the generation, so tests can change the
    // state this way without that effect. With nextGeneration at 7, the printer gets 7 and the
    // counter moves to 8.
    if (printer.inUse == 0 || std::memcmp(&printer.config, &stored, sizeof(stored)) != 0) {
        printer.generation = shared.nextGeneration++;
    }
    printer.inUse = 1;
    printer.config = stored;
    printer.state = state;
    // Drops a running scenario, so that the state just stored applies.
    printer.stepCount = 0;
    return true;
}

// Resets the whole slot, so replies, history and counts are lost too and a later PutPrinter starts
// afresh.
bool CSimControl::RemovePrinter(const char* printerName)
{
    return WithPrinter(printerName, [](SharedPrinter& printer) { printer = SharedPrinter{}; });
}

// Also ends a scenario by setting its step count to 0.
bool CSimControl::SetState(const char* printerName, const PrinterState& state)
{
    return WithPrinter(printerName, [&](SharedPrinter& printer) {
        printer.state = state;
        printer.stepCount = 0;
    });
}

bool CSimControl::SetScenario(const char* printerName, const ScenarioStep* steps, size_t count, bool loop)
{
    // A list that is too long is refused rather than cut, and the printer keeps its old scenario.
    if (steps == nullptr || count == 0 || count > kMaxSteps) {
        return false;
    }
    return WithPrinter(printerName, [&](SharedPrinter& printer) {
        std::copy(steps, steps + count, printer.steps);
        printer.stepCount = static_cast<uint32_t>(count);
        printer.loop = loop ? 1 : 0;
        // Stores the state that a scenario without loop ends on.
        printer.state = steps[count - 1].state;
        // Taken under the lock, so time spent waiting for the lock does not count towards the
        // first step.
        printer.scenarioStartMs = GetTickCount64();
    });
}

// CurrentState works out the result, as the stored state alone does not reflect a scenario's
// progress. On false the caller's variable is left as it was.
bool CSimControl::GetState(const char* printerName, PrinterState& state) const
{
    return WithPrinter(printerName, [&](const SharedPrinter& printer) { state = CurrentState(printer); });
}

bool CSimControl::GetConfig(const char* printerName, PrinterConfig& config) const
{
    return WithPrinter(printerName, [&](const SharedPrinter& printer) { config = printer.config; });
}

// The order is that of the slots, not of adding: a new printer takes the first free slot, which
// may lie before older ones.
std::vector<PrinterConfig> CSimControl::Printers() const
{
    std::vector<PrinterConfig> vecPrinters;
    if (!IsOpen()) {
        return vecPrinters;
    }
    CSimShared::CLock lock(*m_pShared);
    if (lock.Locked()) {
        for (const SharedPrinter& printer : m_pShared->State()->printers) {
            if (printer.inUse != 0) {
                vecPrinters.push_back(printer.config);
            }
        }
    }
    return vecPrinters;
}

void CSimControl::SetFault(Entry entry, const Fault& fault)
{
    const size_t nIndex = static_cast<size_t>(entry);
    // The cast turns a negative entry into a huge index, so this one test covers both ends of the
    // range.
    if (!IsOpen() || nIndex >= kEntryCount) {
        return;
    }
    CSimShared::CLock lock(*m_pShared);
    if (!lock.Locked()) {
        return;
    }
    m_pShared->State()->faults[nIndex] = fault;
    // An earlier ReleaseHang may have left the event signalled, and waits for the new hang would
    // then pass at once.
    if (fault.kind == FaultKind::Hang) {
        ResetEvent(m_pShared->HangEvent());
    }
}

// A default Fault also stands for a bad entry or a failed lock, so it does not prove that the
// entry has no fault.
Fault CSimControl::GetFault(Entry entry) const
{
    const size_t nIndex = static_cast<size_t>(entry);
    if (!IsOpen() || nIndex >= kEntryCount) {
        return Fault{};
    }
    CSimShared::CLock lock(*m_pShared);
    return lock.Locked() ? m_pShared->State()->faults[nIndex] : Fault{};
}

void CSimControl::ClearFaults()
{
    if (!IsOpen()) {
        return;
    }
    {
        // The faults are gone before the event is set below, so a call that comes in between finds
        // no hang to enter.
        CSimShared::CLock lock(*m_pShared);
        if (!lock.Locked()) {
            return;
        }
        std::fill(std::begin(m_pShared->State()->faults), std::end(m_pShared->State()->faults), Fault{});
    }
    ReleaseHang();
}

void CSimControl::SetRawReply(const void* data, size_t len)
{
    if (!IsOpen()) {
        return;
    }
    // Null data counts as length 0 and so clears the raw reply; data that is too long is cut to
    // kMaxRawBytes.
    const size_t nLength = data == nullptr ? 0 : std::min(len, kMaxRawBytes);
    CSimShared::CLock lock(*m_pShared);
    if (!lock.Locked()) {
        return;
    }
    SharedState& state = *m_pShared->State();
    // Zeroed first so that no bytes of a longer earlier reply remain behind a shorter one.
    std::memset(state.raw, 0, sizeof(state.raw));
    if (nLength > 0) {
        std::memcpy(state.raw, data, nLength);
    }
    state.rawLength = static_cast<uint32_t>(nLength);
}

// The count goes up before the event is set, so a woken waiter can already see the new number. The
// event is set after the lock is given up, and even when the lock was not obtained, so that
// waiters still wake.
void CSimControl::ReleaseHang()
{
    if (!IsOpen()) {
        return;
    }
    {
        CSimShared::CLock lock(*m_pShared);
        if (lock.Locked()) {
            ++m_pShared->State()->hangReleases;
        }
    }
    SetEvent(m_pShared->HangEvent());
}

uint32_t CSimControl::CallCount(Entry entry) const
{
    const size_t nIndex = static_cast<size_t>(entry);
    if (!IsOpen() || nIndex >= kEntryCount) {
        return 0;
    }
    // Exchanging 0 for 0 changes nothing and returns the value in one atomic read, without waiting
    // for the lock.
    return static_cast<uint32_t>(InterlockedCompareExchange(&m_pShared->State()->callCounts[nIndex], 0, 0));
}

uint32_t CSimControl::UninitializedCallCount() const
{
    return IsOpen() ? static_cast<uint32_t>(InterlockedCompareExchange(&m_pShared->State()->uninitializedCalls, 0, 0)) : 0;
}

uint32_t CSimControl::OpenChannelCount() const
{
    if (!IsOpen()) {
        return 0;
    }
    const LONG lOpen = InterlockedCompareExchange(&m_pShared->State()->openChannels, 0, 0);
    // A count below zero is given as 0, as the cast would turn -1 into 4294967295.
    return lOpen > 0 ? static_cast<uint32_t>(lOpen) : 0;
}

// The counters are zeroed one by one, so calls running meanwhile may already count again. The
// number of open channels stays, because it describes the present and is not a tally; counts held
// per printer stay as well.
void CSimControl::ResetCounts()
{
    if (!IsOpen()) {
        return;
    }
    SharedState& state = *m_pShared->State();
    for (LONG& lCount : state.callCounts) {
        InterlockedExchange(&lCount, 0);
    }
    InterlockedExchange(&state.uninitializedCalls, 0);
}

// Empty both when the printer is unknown and when nothing was sent.
std::vector<uint8_t> CSimControl::LastSent(const char* printerName) const
{
    std::vector<uint8_t> vecSent;
    WithPrinter(printerName, [&](const SharedPrinter& printer) {
        const size_t nLength = std::min<size_t>(printer.lastSentLength, kMaxSentBytes);
        vecSent.assign(printer.lastSent, printer.lastSent + nLength);
    });
    return vecSent;
}

uint32_t CSimControl::SendCount(const char* printerName) const
{
    uint32_t dwCount = 0;
    WithPrinter(printerName, [&](const SharedPrinter& printer) { dwCount = printer.sendCount; });
    return dwCount;
}

// Returns copies in the order of the history array, each cut to kMaxHistoryBytes, so a long send
// may appear shortened.
std::vector<std::vector<uint8_t>> CSimControl::SendHistory(const char* printerName) const
{
    std::vector<std::vector<uint8_t>> vecHistory;
    WithPrinter(printerName, [&](const SharedPrinter& printer) {
        const uint32_t dwCount = std::min<uint32_t>(printer.historyCount, kSendHistory);
        for (uint32_t i = 0; i < dwCount; ++i) {
            const size_t nLength = std::min<size_t>(printer.historyLengths[i], kMaxHistoryBytes);
            vecHistory.emplace_back(printer.history[i], printer.history[i] + nLength);
        }
    });
    return vecHistory;
}

// Prefix length, step and prefix bytes form the key. Adding 1B 40 twice for the same step leaves
// one entry with the newer reply in the old position, while 1B alone is a separate entry. A full
// table still accepts replacements, but a new key returns false.
bool CSimControl::AddCommandReply(const char* printerName, const CommandReply& entry)
{
    const CommandReply clean = Clean(entry);
    bool bStored = false;
    const bool bFound = WithPrinter(printerName, [&](SharedPrinter& printer) {
        const uint32_t dwCount = std::min<uint32_t>(printer.replyCount, kMaxCommandReplies);
        for (uint32_t i = 0; i < dwCount && !bStored; ++i) {
            CommandReply& old = printer.replies[i];
            if (old.prefixLength == clean.prefixLength && old.step == clean.step &&
                std::memcmp(old.prefix, clean.prefix, clean.prefixLength) == 0) {
                old = clean;
                bStored = true;
            }
        }
        if (!bStored && dwCount < kMaxCommandReplies) {
            printer.replies[dwCount] = clean;
            printer.replyCount = dwCount + 1;
            bStored = true;
        }
    });
    // WithPrinter only tells whether the printer was found, so a full table shows up in bStored
    // alone.
    return bFound && bStored;
}

bool CSimControl::SetDefaultReply(const char* printerName, const CommandReply& entry)
{
    const CommandReply clean = Clean(entry);
    return WithPrinter(printerName, [&](SharedPrinter& printer) {
        printer.defaultReply = clean;
        printer.hasDefaultReply = 1;
    });
}

// Drops the default reply along with the table.
bool CSimControl::ClearCommandReplies(const char* printerName)
{
    return WithPrinter(printerName, [](SharedPrinter& printer) {
        printer.replyCount = 0;
        std::fill(std::begin(printer.replies), std::end(printer.replies), CommandReply{});
        printer.hasDefaultReply = 0;
        printer.defaultReply = CommandReply{};
    });
}

std::vector<CommandReply> CSimControl::CommandReplies(const char* printerName) const
{
    std::vector<CommandReply> vecEntries;
    WithPrinter(printerName, [&](const SharedPrinter& printer) {
        const uint32_t dwCount = std::min<uint32_t>(printer.replyCount, kMaxCommandReplies);
        vecEntries.assign(printer.replies, printer.replies + dwCount);
    });
    return vecEntries;
}

// False covers both an unknown printer and one without a default reply; entry is then left
// unchanged.
bool CSimControl::GetDefaultReply(const char* printerName, CommandReply& entry) const
{
    bool bSet = false;
    WithPrinter(printerName, [&](const SharedPrinter& printer) {
        bSet = printer.hasDefaultReply != 0;
        if (bSet) {
            entry = printer.defaultReply;
        }
    });
    return bSet;
}

bool CSimControl::SetManagement(const char* printerName, const ManagementSetting& setting)
{
    ManagementSetting clean = setting;
    // Ends the text in the copy, so the shared block never receives an unterminated community from
    // here.
    Terminate(clean.community, sizeof(clean.community));
    return WithPrinter(printerName, [&](SharedPrinter& printer) { printer.management = clean; });
}

bool CSimControl::GetManagement(const char* printerName, ManagementSetting& setting) const
{
    return WithPrinter(printerName, [&](const SharedPrinter& printer) { setting = printer.management; });
}

uint32_t CSimControl::ManagementQueryCount(const char* printerName) const
{
    uint32_t dwCount = 0;
    WithPrinter(printerName, [&](const SharedPrinter& printer) { dwCount = printer.managementQueries; });
    return dwCount;
}

uint32_t CSimControl::ReceiveCount(const char* printerName) const
{
    uint32_t dwCount = 0;
    WithPrinter(printerName, [&](const SharedPrinter& printer) { dwCount = printer.receiveCount; });
    return dwCount;
}

// 0 is also returned for an unknown printer, so ReceiveCount is needed to tell the cases apart.
uint32_t CSimControl::LastReceiveTimeout(const char* printerName) const
{
    uint32_t dwTimeout = 0;
    WithPrinter(printerName, [&](const SharedPrinter& printer) { dwTimeout = printer.lastReceiveTimeoutMs; });
    return dwTimeout;
}

}  // namespace sim
