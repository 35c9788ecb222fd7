#include "outside/progress/pgsim_control.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "outside/progress/pgsim_shared.h"

namespace pgsim {
namespace {

template <size_t N>
void CopyText(wchar_t (&szDest)[N], const wchar_t* pszSource) {
    // Zeroing the whole array keeps the text terminated, because wcsncpy writes at most N - 1
    // characters and adds no terminator when it cuts. A null source leaves an empty string.
    std::memset(szDest, 0, sizeof(szDest));
    if (pszSource != nullptr) wcsncpy(szDest, pszSource, N - 1);
}

// Call with the lock held; the pointer refers to a slot in the shared state. The match is on the
// job ID alone, while PutJob also compares the printer name, so with one ID on two printers the
// lowest slot is returned.
SimJob* FindJob(SharedJobState& state, uint32_t dwWindowsJobId) {
    for (SimJob& job : state.jobs) {
        if (job.inUse != 0 && job.windowsJobId == dwWindowsJobId) return &job;
    }
    return nullptr;
}

}  // namespace

// The result is not visible to anyone until PutJob, which assigns the meter job ID, sequence and
// timing. Change the returned job before that call, since PutJob stores a copy.
SimJob MakeJob(const wchar_t* pszPrinterName, uint32_t dwWindowsJobId, const wchar_t* pszDocument) {
    SimJob job = {};
    CopyText(job.printerName, LocalPrinterName(pszPrinterName).c_str());
    job.windowsJobId = dwWindowsJobId;
    CopyText(job.document, pszDocument);
    job.deleteLingerMs = 300;
    return job;
}

JobView MakeView(uint32_t dwSheet, uint32_t dwSheets, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwRemainSeconds,
                 uint32_t dwStatus) {
    // The initializer follows the field order of JobView, not the parameter order: the status
    // comes first although it is the last argument, and a fixed 1 stands between the total and the
    // remaining seconds. Reordering the fields of JobView would shift these values without a
    // compile error.
    return JobView{dwStatus, dwSheet, dwSheets, dwPosition, dwTotal, 1, dwRemainSeconds};
}

bool AddStep(SimJob& job, uint32_t dwDurationMs, const JobView& view, uint32_t dwRaiseWait) {
    // A full script leaves the job unchanged. The scripted jobs below ignore this result, so
    // ScriptedJob counts on kMaxJobSteps being at least 7.
    if (job.stepCount >= kMaxJobSteps) return false;
    job.steps[job.stepCount++] = JobStep{dwDurationMs, dwRaiseWait, view};
    return true;
}

void SetPaper(SimJob& job, uint16_t wProperty0, uint16_t wProperty1, uint16_t wProperty2, const wchar_t* pszSource,
              const wchar_t* pszMediaType, const wchar_t* pszSize) {
    job.hasProperty = 1;
    job.paperProperty[0] = wProperty0;
    job.paperProperty[1] = wProperty1;
    job.paperProperty[2] = wProperty2;
    CopyText(job.paperSource, pszSource);
    CopyText(job.mediaType, pszMediaType);
    CopyText(job.paperSize, pszSize);
}

void SetHostInfo(SimJob& job, const uint8_t* pbData, size_t nLength) {
    job.hasHostInfo = 1;
    std::memset(job.hostInfo, 0, sizeof(job.hostInfo));
    // Data longer than the field is cut to its size; shorter data is followed by the zeros written
    // above.
    std::memcpy(job.hostInfo, pbData, std::min(nLength, sizeof(job.hostInfo)));
}

void SetInkSet(SimJob& job, const uint16_t* pwCodes, uint16_t wCount) {
    job.hasInkSet = 1;
    std::memset(job.inkSet, 0, sizeof(job.inkSet));
    // The block holds a 16-bit count followed by the codes, so 31 codes fill 2 + 31 * 2 = 64
    // bytes. The stored count is the capped one: 40 codes passed in are recorded as 31. The two
    // codes of ScriptedJob take 2 + 4 = 6 bytes, and the rest stays zero.
    const uint16_t wKept = std::min<uint16_t>(wCount, 31);
    std::memcpy(job.inkSet, &wKept, sizeof(wKept));
    std::memcpy(job.inkSet + 2, pwCodes, wKept * sizeof(uint16_t));
}

SimJob ScriptedJob(const wchar_t* pszPrinterName, uint32_t dwWindowsJobId, const wchar_t* pszDocument, uint32_t dwStepMs) {
    SimJob job = MakeJob(pszPrinterName, dwWindowsJobId, pszDocument);
    SetPaper(job, 9, 1, 0, L"Rear Tray", L"Plain Paper", L"A4");
    const uint8_t abHost[] = {32, 0x5A, 'V', 'K', '-', 'S', '7', '0', '0', 0, 1, 2, 3, 4};
    SetHostInfo(job, abHost, sizeof(abHost));
    const uint16_t awInks[] = {0x0031, 0x0032};
    SetInkSet(job, awInks, 2);
    // Each of the seven steps lasts the same time, and the position climbs 0, 25, 40, 50, 75, 80,
    // 100 of 100. The third, fourth and sixth steps carry a wait flag, so a test passes through
    // three different interruptions.
    const uint32_t t = dwStepMs;
    AddStep(job, t, MakeView(0, 4, 0, 100, 40));
    AddStep(job, t, MakeView(1, 4, 25, 100, 30));
    AddStep(job, t, MakeView(2, 4, 40, 100, 24), 0x4);       // turn the sheets over by hand
    AddStep(job, t, MakeView(2, 4, 50, 100, 20), 0x8);       // replace the ink set
    AddStep(job, t, MakeView(3, 4, 75, 100, 10));
    AddStep(job, t, MakeView(3, 4, 80, 100, 8), 0x2000);     // too little paper left
    AddStep(job, t, MakeView(4, 4, 100, 100, 0, 0x08));      // the last sheet, ending
    return job;
}

SimJob PaperWaitJob(const wchar_t* pszPrinterName, uint32_t dwWindowsJobId, const wchar_t* pszDocument) {
    SimJob job = MakeJob(pszPrinterName, dwWindowsJobId, pszDocument);
    SetPaper(job, 9, 1, 0, L"Rear Tray", L"Photo Paper", L"10x15cm");
    // As the wait belongs to the first step, PutJob copies 0x2000 into waitFlags at once, and the
    // job is waiting from the moment it is placed.
    AddStep(job, 0, MakeView(0, 2, 0, 100, 60), 0x2000);
    return job;
}

CJobControl::CJobControl() : CJobControl(nullptr) {}

CJobControl::CJobControl(const wchar_t* pszInstance) : m_pShared(std::make_unique<CJobShared>()) {
    // A failed open does not throw here; callers find out through IsOpen, and the other methods
    // then return empty results or do nothing.
    m_pShared->Open(pszInstance);
}

// Defined here because the unique_ptr can delete a CJobShared only where that type is complete.
CJobControl::~CJobControl() = default;

bool CJobControl::IsOpen() const { return m_pShared->IsOpen(); }
std::wstring CJobControl::InstanceName() const { return m_pShared->Instance(); }
std::wstring CJobControl::StateFilePath() const { return m_pShared->FilePath(); }

void CJobControl::Reset() {
    if (!IsOpen()) return;
    CJobShared::CLock lock(*m_pShared);
    if (!lock.Locked()) return;
    SharedJobState& state = *m_pShared->State();
    // Counters keep going so that handles and job IDs of before never match again; the service
    // stays registered.
    const uint32_t dwReleases = state.hangReleases + 1;
    // These values must be read before Clear and written back after it.
    const uint32_t dwMeterJobId = state.nextMeterJobId;
    const uint32_t dwSession = state.nextSessionHandle;
    const uint32_t dwPid = state.servicePid;
    const uint32_t dwRegistered = state.serviceRegistered;
    CJobShared::Clear(state);
    state.serviceRegistered = dwRegistered;
    state.hangReleases = dwReleases;
    state.nextMeterJobId = dwMeterJobId;
    state.nextSessionHandle = dwSession;
    state.servicePid = dwPid;
}

void CJobControl::LimitClockStep(uint32_t dwMaxMs) {
    if (!IsOpen()) return;
    CJobShared::CLock lock(*m_pShared);
    if (lock.Locked()) m_pShared->State()->maxAdvanceMs = dwMaxMs;
}

uint32_t CJobControl::PutJob(const SimJob& job) {
    if (!IsOpen()) return 0;
    CJobShared::CLock lock(*m_pShared);
    if (!lock.Locked()) return 0;
    SharedJobState& state = *m_pShared->State();
    SimJob* pSlot = nullptr;
    for (SimJob& existing : state.jobs) {
        if (existing.inUse != 0 && existing.windowsJobId == job.windowsJobId &&
            _wcsicmp(existing.printerName, job.printerName) == 0) {
            pSlot = &existing;
        }
    }
    for (SimJob& existing : state.jobs) {
        if (pSlot == nullptr && existing.inUse == 0) pSlot = &existing;
    }
    if (pSlot == nullptr) return 0;
    *pSlot = job;
    pSlot->inUse = 1;
    pSlot->sequence = state.nextSequence++;
    pSlot->meterJobId = state.nextMeterJobId++;
    pSlot->stepCount = std::min<uint32_t>(pSlot->stepCount, kMaxJobSteps);
    pSlot->stepIndex = 0;
    pSlot->clockMs = 0;
    pSlot->lastTickMs = GetTickCount64();
    pSlot->waitFlags = pSlot->stepCount > 0 ? pSlot->steps[0].raiseWait : 0;
    pSlot->waitRaisedAtMs = pSlot->lastTickMs;
    pSlot->paused = pSlot->deleted = pSlot->ended = pSlot->started = 0;
    pSlot->startProgressCount = pSlot->endProgressCount = 0;
    return pSlot->meterJobId;
}

// Empties the slot so that PutJob can use it again, whereas FinishJob leaves the job in its slot,
// marked as ended.
bool CJobControl::RemoveJob(uint32_t dwWindowsJobId) {
    if (!IsOpen()) return false;
    CJobShared::CLock lock(*m_pShared);
    SimJob* pJob = lock.Locked() ? FindJob(*m_pShared->State(), dwWindowsJobId) : nullptr;
    if (pJob == nullptr) return false;
    *pJob = SimJob{};
    return true;
}

bool CJobControl::RaiseWait(uint32_t dwWindowsJobId, uint32_t dwFlags) {
    if (!IsOpen()) return false;
    CJobShared::CLock lock(*m_pShared);
    SimJob* pJob = lock.Locked() ? FindJob(*m_pShared->State(), dwWindowsJobId) : nullptr;
    if (pJob == nullptr) return false;
    // Time up to now is settled under the old flags before new ones are added. The flags are
    // combined with those already raised, and the single time stamp restarts for all of them.
    AdvanceJobs(*m_pShared->State(), GetTickCount64());
    pJob->waitFlags |= dwFlags;
    pJob->waitRaisedAtMs = GetTickCount64();
    return true;
}

bool CJobControl::FinishJob(uint32_t dwWindowsJobId) {
    if (!IsOpen()) return false;
    CJobShared::CLock lock(*m_pShared);
    SimJob* pJob = lock.Locked() ? FindJob(*m_pShared->State(), dwWindowsJobId) : nullptr;
    if (pJob == nullptr) return false;
    // The index now lies one past the last step, 7 for a job of seven steps, so it must not be
    // used to read steps once the job has ended.
    pJob->stepIndex = pJob->stepCount;
    pJob->ended = 1;
    return true;
}

bool CJobControl::SetPaused(uint32_t dwWindowsJobId, bool bPaused) {
    if (!IsOpen()) return false;
    CJobShared::CLock lock(*m_pShared);
    SimJob* pJob = lock.Locked() ? FindJob(*m_pShared->State(), dwWindowsJobId) : nullptr;
    if (pJob == nullptr) return false;
    // The time that has passed is accounted for under the old pause state before the flag changes.
    AdvanceJobs(*m_pShared->State(), GetTickCount64());
    pJob->paused = bPaused ? 1 : 0;
    return true;
}

namespace {

// The job as it stands; the state is brought up to date by the caller.
JobSnapshot SnapshotOf(const SimJob& job) {
    JobSnapshot snapshot;
    snapshot.bFound = true;
    snapshot.bEnded = job.ended != 0;
    snapshot.dwWindowsJobId = job.windowsJobId;
    snapshot.dwMeterJobId = job.meterJobId;
    snapshot.dwStepIndex = job.stepIndex;
    // The status is computed by ReportedStatus from the whole job, not copied from the view of the
    // current step.
    snapshot.dwStatus = ReportedStatus(job);
    snapshot.dwWaitFlags = job.waitFlags;
    snapshot.bPaused = job.paused != 0;
    snapshot.bDeleted = job.deleted != 0;
    snapshot.dwDeleteReason = job.deleteReason;
    snapshot.dwLastCommand = job.lastCommand;
    snapshot.dwStartProgressCount = job.startProgressCount;
    snapshot.dwEndProgressCount = job.endProgressCount;
    return snapshot;
}

}  // namespace

// A closed state, a failed lock and an unknown job all give the same default snapshot. Though
// const, the method writes to the shared state through AdvanceJobs.
JobSnapshot CJobControl::Snapshot(uint32_t dwWindowsJobId) const {
    if (!IsOpen()) return JobSnapshot{};
    CJobShared::CLock lock(*m_pShared);
    if (!lock.Locked()) return JobSnapshot{};
    AdvanceJobs(*m_pShared->State(), GetTickCount64());
    SimJob* pJob = FindJob(*m_pShared->State(), dwWindowsJobId);
    return pJob != nullptr ? SnapshotOf(*pJob) : JobSnapshot{};
}

std::vector<JobSnapshot> CJobControl::Jobs() const {
    std::vector<std::pair<uint32_t, JobSnapshot>> vecJobs;
    if (IsOpen()) {
        CJobShared::CLock lock(*m_pShared);
        if (lock.Locked()) {
            AdvanceJobs(*m_pShared->State(), GetTickCount64());
            for (SimJob& job : m_pShared->State()->jobs) {
                if (job.inUse != 0) vecJobs.emplace_back(job.sequence, SnapshotOf(job));
            }
        }
    }
    // Slots are reused, so array order is not the order of placing. If slot 0 was refilled with
    // sequence 5 while slot 1 holds sequence 2, slot 1 comes first; a replaced job moves to the
    // end.
    std::sort(vecJobs.begin(), vecJobs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<JobSnapshot> vecSnapshots;
    for (const auto& entry : vecJobs) vecSnapshots.push_back(entry.second);
    return vecSnapshots;
}

void CJobControl::SetFault(Op op, const OpFault& fault) {
    const size_t nOp = static_cast<size_t>(op);
    if (!IsOpen() || nOp >= kOpCount) return;
    CJobShared::CLock lock(*m_pShared);
    if (lock.Locked()) m_pShared->State()->faults[nOp] = fault;
}

void CJobControl::ClearFaults() {
    if (!IsOpen()) return;
    CJobShared::CLock lock(*m_pShared);
    if (!lock.Locked()) return;
    // Wipes every fault setting, while ReleaseHang clears just the hang member and leaves the
    // other fault settings in force. Both move hangReleases on under the same lock.
    std::memset(m_pShared->State()->faults, 0, sizeof(m_pShared->State()->faults));
    ++m_pShared->State()->hangReleases;
}

void CJobControl::ReleaseHang() {
    if (!IsOpen()) return;
    CJobShared::CLock lock(*m_pShared);
    if (!lock.Locked()) return;
    for (OpFault& fault : m_pShared->State()->faults) fault.hang = 0;
    ++m_pShared->State()->hangReleases;
}

uint32_t CJobControl::CallCount(Op op) const {
    const size_t nOp = static_cast<size_t>(op);
    if (!IsOpen() || nOp >= kOpCount) return 0;
    // Reads the counter atomically without taking the lock: exchanging 0 for 0 leaves the value as
    // it is.
    return static_cast<uint32_t>(InterlockedCompareExchange(&m_pShared->State()->callCounts[nOp], 0, 0));
}

std::vector<SetRecord> CJobControl::SetLog() const {
    std::vector<SetRecord> vecLog;
    if (!IsOpen()) return vecLog;
    CJobShared::CLock lock(*m_pShared);
    if (!lock.Locked()) return vecLog;
    const SharedJobState& state = *m_pShared->State();
    // setLogCount is the running total, while the array holds the last kMaxSetLog records as a
    // ring. Were the limit 4 and the total 6, i would run from 2 to 5 and read slots 2, 3, 0, 1,
    // oldest first.
    const uint32_t dwCount = std::min<uint32_t>(state.setLogCount, kMaxSetLog);
    for (uint32_t i = state.setLogCount - dwCount; i < state.setLogCount; ++i) {
        vecLog.push_back(state.setLog[i % kMaxSetLog]);
    }
    return vecLog;
}

void CJobControl::ClearSetLog() {
    if (!IsOpen()) return;
    CJobShared::CLock lock(*m_pShared);
    // The records stay in the array, but SetLog goes by the count and no longer returns them.
    if (lock.Locked()) m_pShared->State()->setLogCount = 0;
}

uint32_t CJobControl::OpenCount() const {
    if (!IsOpen()) return 0;
    CJobShared::CLock lock(*m_pShared);
    // A 0 can also mean that the lock was not obtained; LoadCount, OpenMeterCount and ServicePid
    // answer the same way.
    return lock.Locked() ? m_pShared->State()->openCount : 0;
}

OpenRecord CJobControl::LastOpen() const {
    if (!IsOpen()) return OpenRecord{};
    CJobShared::CLock lock(*m_pShared);
    return lock.Locked() ? m_pShared->State()->lastOpen : OpenRecord{};
}

uint32_t CJobControl::LoadCount() const {
    if (!IsOpen()) return 0;
    CJobShared::CLock lock(*m_pShared);
    return lock.Locked() ? m_pShared->State()->loadCount : 0;
}

LoadRecord CJobControl::LastLoad() const {
    if (!IsOpen()) return LoadRecord{};
    CJobShared::CLock lock(*m_pShared);
    return lock.Locked() ? m_pShared->State()->lastLoad : LoadRecord{};
}

uint32_t CJobControl::OpenMeterCount() const {
    if (!IsOpen()) return 0;
    CJobShared::CLock lock(*m_pShared);
    if (!lock.Locked()) return 0;
    uint32_t dwCount = 0;
    for (const SimSession& session : m_pShared->State()->sessions) dwCount += session.inUse != 0 ? 1 : 0;
    return dwCount;
}

uint32_t CJobControl::ServicePid() const {
    if (!IsOpen()) return 0;
    CJobShared::CLock lock(*m_pShared);
    return lock.Locked() ? m_pShared->State()->servicePid : 0;
}

bool CJobControl::IsServiceRegistered() const {
    if (!IsOpen()) return false;
    CJobShared::CLock lock(*m_pShared);
    // Both the process ID and the flag must be set; Reset carries both over.
    return lock.Locked() && m_pShared->State()->servicePid != 0 && m_pShared->State()->serviceRegistered != 0;
}

// ---- the service process ----

CServiceProcess::~CServiceProcess() { Stop(); }

// Ends a process started earlier, then returns true only once the new one has signalled its Ready
// event. On failure strError says why and no process is left held; a stop event that was created
// stays open until the next Stop, which Start and the destructor both call.
bool CServiceProcess::Start(const std::wstring& strFolder, const std::wstring& strServiceName, DWORD dwTimeoutMs,
                            std::wstring& strError) {
    Stop();
    const std::wstring strInstance = sim::SimInstanceName(nullptr);
    m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, JobObjectName(strInstance, L"Stop").c_str());
    HANDLE hReady = CreateEventW(nullptr, TRUE, FALSE, JobObjectName(strInstance, L"Ready").c_str());
    if (m_hStopEvent == nullptr || hReady == nullptr) {
        strError = L"cannot create the service's events (" + std::to_wstring(GetLastError()) + L")";
        if (hReady != nullptr) CloseHandle(hReady);
        return false;
    }
    // CreateEventW opens an event that already exists under the name and then ignores the initial
    // state. A signal left from an earlier run would otherwise stop the new process or report it
    // ready too early.
    ResetEvent(m_hStopEvent);
    ResetEvent(hReady);
    const std::wstring strExe = strFolder + L"\\pmpgsrv.exe";
    // CreateProcessW may write to its command line, so it gets a modifiable string.
    std::wstring strCommand = L"\"" + strExe + L"\"";
    if (!strServiceName.empty()) strCommand += L" \"" + strServiceName + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(strExe.c_str(), strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        strError = L"cannot start " + strExe + L" (" + std::to_wstring(GetLastError()) + L")";
        CloseHandle(hReady);
        return false;
    }
    CloseHandle(pi.hThread);
    m_hProcess = pi.hProcess;
    m_dwProcessId = pi.dwProcessId;
    // Waiting on the process as well reports an early exit at once instead of after the full
    // timeout. Ready stands first because the lowest index wins when both are signalled.
    HANDLE ahWait[2] = {hReady, m_hProcess};
    const DWORD dwWait = WaitForMultipleObjects(2, ahWait, FALSE, dwTimeoutMs);
    CloseHandle(hReady);
    if (dwWait == WAIT_OBJECT_0) return true;
    DWORD dwExit = 0;
    GetExitCodeProcess(m_hProcess, &dwExit);
    strError = dwWait == WAIT_OBJECT_0 + 1 ? L"the service ended at start with " + std::to_wstring(dwExit)
                                           : L"the service did not get ready in time";
    Kill();
    return false;
}

void CServiceProcess::Stop(DWORD dwTimeoutMs) {
    if (m_hProcess != nullptr) {
        if (m_hStopEvent != nullptr) SetEvent(m_hStopEvent);
        // The process is asked to end through the event first and is terminated only if it does
        // not end in time.
        if (WaitForSingleObject(m_hProcess, dwTimeoutMs) != WAIT_OBJECT_0) TerminateProcess(m_hProcess, 1);
        // TerminateProcess returns before the process is gone, so this waits for the actual end;
        // it returns at once if the process had already ended. Stop can therefore take up to twice
        // dwTimeoutMs.
        WaitForSingleObject(m_hProcess, dwTimeoutMs);
        CloseHandle(m_hProcess);
        m_hProcess = nullptr;
        m_dwProcessId = 0;
    }
    // Outside the branch above, because a failed Start or a Kill leaves the event open with no
    // process.
    if (m_hStopEvent != nullptr) {
        CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
    }
}

// Ends the process without signalling the stop event, so it gets no chance to shut down in order.
// The event handle is left for Stop to close.
void CServiceProcess::Kill() {
    if (m_hProcess == nullptr) return;
    TerminateProcess(m_hProcess, 9);
    WaitForSingleObject(m_hProcess, 5000);
    CloseHandle(m_hProcess);
    m_hProcess = nullptr;
    m_dwProcessId = 0;
}

bool CServiceProcess::IsRunning() const {
    // A wait of 0 ms only polls. A process that ended by itself gives false even though its handle
    // is held until Stop or Kill.
    return m_hProcess != nullptr && WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT;
}

}  // namespace pgsim
