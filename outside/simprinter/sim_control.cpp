#include "outside/simprinter/sim_control.h"

#include <algorithm>
#include <cstring>

#include "outside/simprinter/sim_shared.h"

namespace sim {
namespace {

void Terminate(char* pszField, size_t nSize) { pszField[nSize - 1] = '\0'; }

}  // namespace

CSimControl::CSimControl() : CSimControl(nullptr) {}

CSimControl::CSimControl(const wchar_t* instance) : m_pShared(std::make_unique<CSimShared>())
{
    m_pShared->Open(instance);
}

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
        state.hangReleases = dwReleases;
    }
    ReleaseHang();
}

bool CSimControl::PutPrinter(const PrinterConfig& config, const PrinterState& state)
{
    if (!IsOpen() || config.printerName[0] == '\0') {
        return false;
    }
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
        shared.printers[nIndex] = SharedPrinter{};
    }
    SharedPrinter& printer = shared.printers[nIndex];
    if (printer.inUse == 0 || std::memcmp(&printer.config, &stored, sizeof(stored)) != 0) {
        printer.generation = shared.nextGeneration++;
    }
    printer.inUse = 1;
    printer.config = stored;
    printer.state = state;
    printer.stepCount = 0;
    return true;
}

bool CSimControl::RemovePrinter(const char* printerName)
{
    if (!IsOpen()) {
        return false;
    }
    CSimShared::CLock lock(*m_pShared);
    const int nIndex = lock.Locked() ? FindPrinter(*m_pShared->State(), 1, printerName) : -1;
    if (nIndex < 0) {
        return false;
    }
    m_pShared->State()->printers[nIndex] = SharedPrinter{};
    return true;
}

bool CSimControl::SetState(const char* printerName, const PrinterState& state)
{
    if (!IsOpen()) {
        return false;
    }
    CSimShared::CLock lock(*m_pShared);
    const int nIndex = lock.Locked() ? FindPrinter(*m_pShared->State(), 1, printerName) : -1;
    if (nIndex < 0) {
        return false;
    }
    SharedPrinter& printer = m_pShared->State()->printers[nIndex];
    printer.state = state;
    printer.stepCount = 0;
    return true;
}

bool CSimControl::SetScenario(const char* printerName, const ScenarioStep* steps, size_t count, bool loop)
{
    if (!IsOpen() || steps == nullptr || count == 0 || count > kMaxSteps) {
        return false;
    }
    CSimShared::CLock lock(*m_pShared);
    const int nIndex = lock.Locked() ? FindPrinter(*m_pShared->State(), 1, printerName) : -1;
    if (nIndex < 0) {
        return false;
    }
    SharedPrinter& printer = m_pShared->State()->printers[nIndex];
    std::copy(steps, steps + count, printer.steps);
    printer.stepCount = static_cast<uint32_t>(count);
    printer.loop = loop ? 1 : 0;
    printer.state = steps[count - 1].state;
    printer.scenarioStartMs = GetTickCount64();
    return true;
}

bool CSimControl::GetState(const char* printerName, PrinterState& state) const
{
    if (!IsOpen()) {
        return false;
    }
    CSimShared::CLock lock(*m_pShared);
    const int nIndex = lock.Locked() ? FindPrinter(*m_pShared->State(), 1, printerName) : -1;
    if (nIndex < 0) {
        return false;
    }
    state = CurrentState(m_pShared->State()->printers[nIndex]);
    return true;
}

bool CSimControl::GetConfig(const char* printerName, PrinterConfig& config) const
{
    if (!IsOpen()) {
        return false;
    }
    CSimShared::CLock lock(*m_pShared);
    const int nIndex = lock.Locked() ? FindPrinter(*m_pShared->State(), 1, printerName) : -1;
    if (nIndex < 0) {
        return false;
    }
    config = m_pShared->State()->printers[nIndex].config;
    return true;
}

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
    if (!IsOpen() || nIndex >= kEntryCount) {
        return;
    }
    CSimShared::CLock lock(*m_pShared);
    if (!lock.Locked()) {
        return;
    }
    m_pShared->State()->faults[nIndex] = fault;
    if (fault.kind == FaultKind::Hang) {
        ResetEvent(m_pShared->HangEvent());
    }
}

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
    const size_t nLength = data == nullptr ? 0 : std::min(len, kMaxRawBytes);
    CSimShared::CLock lock(*m_pShared);
    if (!lock.Locked()) {
        return;
    }
    SharedState& state = *m_pShared->State();
    std::memset(state.raw, 0, sizeof(state.raw));
    if (nLength > 0) {
        std::memcpy(state.raw, data, nLength);
    }
    state.rawLength = static_cast<uint32_t>(nLength);
}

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
    return lOpen > 0 ? static_cast<uint32_t>(lOpen) : 0;
}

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

std::vector<uint8_t> CSimControl::LastSent(const char* printerName) const
{
    if (!IsOpen()) {
        return {};
    }
    CSimShared::CLock lock(*m_pShared);
    const int nIndex = lock.Locked() ? FindPrinter(*m_pShared->State(), 1, printerName) : -1;
    if (nIndex < 0) {
        return {};
    }
    const SharedPrinter& printer = m_pShared->State()->printers[nIndex];
    const size_t nLength = std::min<size_t>(printer.lastSentLength, kMaxSentBytes);
    return std::vector<uint8_t>(printer.lastSent, printer.lastSent + nLength);
}

uint32_t CSimControl::SendCount(const char* printerName) const
{
    if (!IsOpen()) {
        return 0;
    }
    CSimShared::CLock lock(*m_pShared);
    const int nIndex = lock.Locked() ? FindPrinter(*m_pShared->State(), 1, printerName) : -1;
    return nIndex < 0 ? 0 : m_pShared->State()->printers[nIndex].sendCount;
}

}  // namespace sim
