#include "outside/progress/pgsim_shared.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace pgsim {
namespace {

// How often a hung call looks whether it has been released.
constexpr DWORD kHangSliceMs = 20;

// Compares without regard to case and after dropping the server part, so "\\srv\Office" and
// "office" are the same printer.
bool SamePrinter(const wchar_t* pszA, const wchar_t* pszB) {
    return _wcsicmp(LocalPrinterName(pszA).c_str(), LocalPrinterName(pszB).c_str()) == 0;
}

template <size_t N>
void CopyText(wchar_t (&szDest)[N], const wchar_t* pszSource) {
    // Clearing the whole array first leaves no remains of a longer earlier text, and copying at
    // most N - 1 characters keeps the last one as terminator. A null source gives an empty text;
    // the source must not lie inside szDest.
    std::memset(szDest, 0, sizeof(szDest));
    if (pszSource != nullptr) wcsncpy(szDest, pszSource, N - 1);
}

const JobView& CurrentView(const SimJob& job) {
    static const JobView s_empty = {};
    if (job.stepCount == 0) return s_empty;
    // A finished job has stepIndex equal to stepCount, so the index is held at the last step: with
    // 3 steps and stepIndex 3 the view of step 2 is given.
    return job.steps[std::min<uint32_t>(job.stepIndex, job.stepCount - 1)].view;
}

// An ended job keeps its place in the array (inUse stays set) but is passed over by the lookups
// that use this test.
bool IsLive(const SimJob& job) { return job.inUse != 0 && job.ended == 0; }

}  // namespace

std::wstring JobObjectName(const std::wstring& strInstance, const wchar_t* pszWhat) {
    return L"Local\\PmPgSim_" + strInstance + L"_" + pszWhat;
}

std::wstring LocalPrinterName(const wchar_t* pszPrinterName) {
    std::wstring strName = pszPrinterName != nullptr ? pszPrinterName : L"";
    if (strName.size() >= 2 && strName[0] == L'\\' && strName[1] == L'\\') {
        // The search starts behind the two leading backslashes: "\\srv\Office" finds index 5 and
        // gives "Office". A server with no printer behind it gives an empty name, as null does.
        const size_t nSlash = strName.find(L'\\', 2);
        strName = nSlash == std::wstring::npos ? std::wstring() : strName.substr(nSlash + 1);
    }
    return strName;
}

// The caller must hold the lock. The counters start above 0 because 0 stands for failure or "no
// job" in the answers of the engine.
void CJobShared::Clear(SharedJobState& state) {
    std::memset(static_cast<void*>(&state), 0, sizeof(state));
    std::memcpy(state.magic, kSharedMagic, sizeof(kSharedMagic));
    state.version = kSharedVersion;
    state.totalSize = sizeof(SharedJobState);
    state.nextSequence = 1;
    state.nextMeterJobId = 101;
    state.nextSessionHandle = 0x100;
}

bool CJobShared::Open(const wchar_t* pszInstance) {
    if (IsOpen()) return true;
    m_strInstance = sim::SimInstanceName(pszInstance);
    const auto prepare = [](void* pView) {
        auto* pState = static_cast<SharedJobState*>(pView);
        if (std::memcmp(pState->magic, kSharedMagic, sizeof(kSharedMagic)) != 0 ||
            pState->version != kSharedVersion || pState->totalSize != sizeof(SharedJobState)) {
            Clear(*pState);
        }
    };
    if (!m_file.Open(L"Local\\PmPgSim_" + m_strInstance, m_strInstance + L".jobs", sizeof(SharedJobState), prepare)) {
        return false;
    }
    m_pState = static_cast<SharedJobState*>(m_file.View());
    return true;
}

void AdvanceJob(SimJob& job, uint64_t qwNowMs, bool bPrinting, uint32_t dwMaxAdvanceMs) {
    if (!IsLive(job)) return;
    uint64_t qwElapsed = (job.started != 0 && qwNowMs >= job.lastTickMs) ? qwNowMs - job.lastTickMs : 0;
    if (dwMaxAdvanceMs != 0) qwElapsed = std::min<uint64_t>(qwElapsed, dwMaxAdvanceMs);
    job.lastTickMs = qwNowMs;
    if (job.deleted != 0) {
        if (qwNowMs - job.deletedAtMs >= job.deleteLingerMs) job.ended = 1;
        return;
    }
    if ((job.waitFlags & kSelfClearingWait) != 0 && qwNowMs - job.waitRaisedAtMs >= kSelfClearingWaitMs) {
        job.waitFlags &= ~kSelfClearingWait;
    }
    uint64_t qwLeft = bPrinting ? qwElapsed : 0;
    // The clock stands while the job is paused or waits; time spent so is not made up later.
    while (job.stepIndex < job.stepCount && job.paused == 0 && job.waitFlags == 0) {
        const JobStep& step = job.steps[job.stepIndex];
        if (step.durationMs == 0) break;
        const uint64_t qwStepLeft = step.durationMs > job.clockMs ? step.durationMs - job.clockMs : 0;
        if (qwLeft < qwStepLeft) {
            job.clockMs += qwLeft;
            break;
        }
        qwLeft -= qwStepLeft;
        job.clockMs = 0;
        ++job.stepIndex;
        if (job.stepIndex < job.stepCount) {
            if (job.steps[job.stepIndex].raiseWait != 0) {
                job.waitFlags |= job.steps[job.stepIndex].raiseWait;
                job.waitRaisedAtMs = qwNowMs;
            }
        } else {
            job.ended = 1;
        }
    }
}

void AdvanceJobs(SharedJobState& state, uint64_t qwNowMs, bool bInterface) {
    SimJob* apOrder[kMaxJobs] = {};
    size_t nCount = 0;
    for (SimJob& job : state.jobs) {
        if (!IsLive(job)) continue;
        apOrder[nCount++] = &job;
        if (bInterface && job.started == 0) {
            job.started = 1;
            job.lastTickMs = qwNowMs;
            if (job.waitFlags != 0) job.waitRaisedAtMs = qwNowMs;
        }
    }
    std::sort(apOrder, apOrder + nCount, [](const SimJob* a, const SimJob* b) { return a->sequence < b->sequence; });
    for (size_t i = 0; i < nCount; ++i) {
        bool bAhead = false;
        for (size_t j = 0; j < i && !bAhead; ++j) {
            bAhead = IsLive(*apOrder[j]) && SamePrinter(apOrder[j]->printerName, apOrder[i]->printerName);
        }
        AdvanceJob(*apOrder[i], qwNowMs, !bAhead, state.maxAdvanceMs);
    }
}

uint32_t ReportedStatus(const SimJob& job) {
    // The script's own bits are kept and the two state bits added: a view status of 0x01 on a
    // paused and deleted job gives 0x19.
    uint32_t dwStatus = CurrentView(job).status;
    if (job.paused != 0) dwStatus |= 0x10;
    if (job.deleted != 0) dwStatus |= 0x08;
    return dwStatus;
}

// The sizes for items 21, 102 and 103 equal what GetJobInfo returns for them: three 16-bit values,
// or two 32-bit ones. Items 201 to 203 fall under the default, and SetJobInfo accepts them with
// exactly 4 bytes.
uint32_t DirectSetDataSize(uint32_t dwItem) {
    switch (dwItem) {
        case 2: return 16;
        case 21: return 6;
        case 102:
        case 103: return 8;
        default: return 4;
    }
}

// ---- engine ----

bool CJobEngine::Enter(Op op) {
    if (!m_shared.IsOpen()) return false;
    SharedJobState& state = *m_shared.State();
    const size_t nOp = static_cast<size_t>(op);
    InterlockedIncrement(&state.callCounts[nOp]);
    OpFault fault = {};
    uint32_t dwReleases = 0;
    {
        CJobShared::CLock lock(m_shared);
        if (!lock.Locked()) return false;
        fault = state.faults[nOp];
        dwReleases = state.hangReleases;
    }
    if (fault.delayMs != 0) Sleep(std::min(fault.delayMs, kMaxWaitMs));
    if (fault.hang != 0) {
        const ULONGLONG qwStart = GetTickCount64();
        while (GetTickCount64() - qwStart < kMaxWaitMs) {
            {
                CJobShared::CLock lock(m_shared);
                if (state.hangReleases != dwReleases || state.faults[nOp].hang == 0) break;
            }
            Sleep(kHangSliceMs);
        }
    }
    if (fault.handledInside != 0) {
        IsBadReadPtr(reinterpret_cast<const void*>(kUnmappedProbeAddress), sizeof(uint32_t));
    }
    if (fault.crash != 0) {
        volatile uint32_t* pNowhere = nullptr;
        *pNowhere = 0xDEAD;
    }
    CJobShared::CLock lock(m_shared);
    if (!lock.Locked()) return false;
    OpFault& current = state.faults[nOp];
    if (current.failCount != 0) {
        if (current.failCount > 0) --current.failCount;
        return false;
    }
    return true;
}

bool CJobEngine::RecordLoad(const wchar_t* pszPrinterName, const wchar_t* pszInterfaceName) {
    // Neither counts an operation nor applies a fault; that is left to Enter.
    CJobShared::CLock lock(m_shared);
    if (!lock.Locked()) return false;
    SharedJobState& state = *m_shared.State();
    ++state.loadCount;
    CopyText(state.lastLoad.printerName, pszPrinterName);
    CopyText(state.lastLoad.interfaceName, pszInterfaceName);
    return true;
}

// The result points into the shared state, so the caller must hold the lock for as long as it uses
// it.
SimSession* CJobEngine::FindSession(uint32_t hMeter) {
    if (hMeter == 0) return nullptr;
    for (SimSession& session : m_shared.State()->sessions) {
        if (session.inUse != 0 && session.handle == hMeter) return &session;
    }
    return nullptr;
}

SimJob* CJobEngine::FindLiveJob(const SimSession& session, uint32_t dwMeterJobId, uint64_t qwNow) {
    AdvanceJobs(*m_shared.State(), qwNow, true);
    for (SimJob& job : m_shared.State()->jobs) {
        if (job.meterJobId == dwMeterJobId && IsLive(job) && SamePrinter(job.printerName, session.printerName)) {
            return &job;
        }
    }
    return nullptr;
}

uint32_t CJobEngine::OpenMeter(const wchar_t* pszPrinterName, const wchar_t* pszPortName, uint32_t dwLevel,
                               const void* pData, uint32_t dwDataSize) {
    if (!Enter(Op::Open)) return 0;
    CJobShared::CLock lock(m_shared);
    if (!lock.Locked()) return 0;
    SharedJobState& state = *m_shared.State();
    uint32_t dwJobId = 0;
    if (pData != nullptr && dwDataSize >= sizeof(dwJobId)) std::memcpy(&dwJobId, pData, sizeof(dwJobId));
    CopyText(state.lastOpen.printerName, pszPrinterName);
    CopyText(state.lastOpen.portName, pszPortName);
    state.lastOpen.level = dwLevel;
    state.lastOpen.windowsJobId = dwJobId;
    state.lastOpen.dataSize = dwDataSize;

    AdvanceJobs(state, GetTickCount64(), true);
    bool bFound = false;
    for (SimJob& job : state.jobs) {
        if (IsLive(job) && job.windowsJobId == dwJobId && SamePrinter(job.printerName, pszPrinterName)) bFound = true;
    }
    if (!bFound) return 0;
    for (SimSession& session : state.sessions) {
        if (session.inUse != 0) continue;
        session.inUse = 1;
        session.handle = state.nextSessionHandle++;
        CopyText(session.printerName, LocalPrinterName(pszPrinterName).c_str());
        ++state.openCount;
        return session.handle;
    }
    return 0;
}

uint32_t CJobEngine::CloseMeter(uint32_t hMeter) {
    if (!Enter(Op::Close)) return 0;
    CJobShared::CLock lock(m_shared);
    // FindSession runs only if the lock was obtained; a lock timeout is answered like an unknown
    // handle. The other operations follow the same pattern.
    SimSession* pSession = lock.Locked() ? FindSession(hMeter) : nullptr;
    if (pSession == nullptr) return 0;
    *pSession = SimSession{};
    return 1;
}

uint32_t CJobEngine::TestMeter(uint32_t hMeter) {
    if (!Enter(Op::Test)) return 0;
    CJobShared::CLock lock(m_shared);
    SimSession* pSession = lock.Locked() ? FindSession(hMeter) : nullptr;
    if (pSession == nullptr) return 0;
    AdvanceJobs(*m_shared.State(), GetTickCount64(), true);
    for (SimJob& job : m_shared.State()->jobs) {
        if (IsLive(job) && SamePrinter(job.printerName, pSession->printerName)) return 1;
    }
    return 0;
}

uint32_t CJobEngine::CurrentJob(uint32_t hMeter) {
    if (!Enter(Op::GetCurrentJob)) return 0;
    CJobShared::CLock lock(m_shared);
    SimSession* pSession = lock.Locked() ? FindSession(hMeter) : nullptr;
    if (pSession == nullptr) return 0;
    AdvanceJobs(*m_shared.State(), GetTickCount64(), true);
    const SimJob* pOldest = nullptr;
    for (SimJob& job : m_shared.State()->jobs) {
        if (IsLive(job) && SamePrinter(job.printerName, pSession->printerName) &&
            (pOldest == nullptr || job.sequence < pOldest->sequence)) {
            pOldest = &job;
        }
    }
    return pOldest != nullptr ? pOldest->meterJobId : 0;
}

uint32_t CJobEngine::TestJob(uint32_t hMeter, uint32_t dwMeterJobId) {
    if (!Enter(Op::TestJob)) return 0;
    CJobShared::CLock lock(m_shared);
    SimSession* pSession = lock.Locked() ? FindSession(hMeter) : nullptr;
    return pSession != nullptr && FindLiveJob(*pSession, dwMeterJobId, GetTickCount64()) != nullptr ? 1 : 0;
}

uint32_t CJobEngine::SetJobInfo(uint32_t hMeter, uint32_t dwMeterJobId, uint32_t dwItem, const void* pData,
                                uint32_t dwSize) {
    if (!Enter(Op::SetJobInfo)) return 0;
    CJobShared::CLock lock(m_shared);
    SimSession* pSession = lock.Locked() ? FindSession(hMeter) : nullptr;
    if (pSession == nullptr) return 0;
    SharedJobState& state = *m_shared.State();
    const uint64_t qwNow = GetTickCount64();
    SimJob* pJob = FindLiveJob(*pSession, dwMeterJobId, qwNow);
    uint32_t dwValue = 0;
    if (pData != nullptr && dwSize >= sizeof(dwValue)) std::memcpy(&dwValue, pData, sizeof(dwValue));
    // The log is a ring: with 256 places, the 257th call (setLogCount 256) lands in place 0 and
    // overwrites the oldest. The count itself keeps rising.
    SetRecord& record = state.setLog[state.setLogCount % kMaxSetLog];
    // Written before the job and the size are checked, so refused calls are logged too, but not
    // those with an unknown meter handle.
    record = SetRecord{pJob != nullptr ? pJob->windowsJobId : 0, dwItem, dwSize, dwValue};
    ++state.setLogCount;
    if (pJob == nullptr) return 0;
    switch (dwItem) {
        case 201:
            if (dwSize != 4) return 0;
            pJob->lastCommand = dwValue;
            if (dwValue == 1) {
                pJob->paused = 1;
            } else if (dwValue == 2) {
                pJob->paused = 0;
            } else if (dwValue == 3 && pJob->deleted == 0) {
                pJob->deleted = 1;
                pJob->deletedAtMs = qwNow;
            }
            return 1;
        case 202:
            if (dwSize != 4) return 0;
            pJob->deleteReason = dwValue;
            return 1;
        case 203:
            if (dwSize != 4) return 0;
            // Clears only the flags named: 0x0C with a value of 0x04 leaves 0x08, and the job's
            // clock still stands.
            pJob->waitFlags &= ~dwValue;
            return 1;
        default:
            // Other items are accepted with no effect beyond the log entry.
            return 1;
    }
}

uint32_t CJobEngine::GetJobInfo(uint32_t hMeter, uint32_t dwMeterJobId, uint32_t dwItem, void* pBuffer,
                                uint32_t dwSize, uint32_t* pdwReturned) {
    // Set to 0 first, so every early return reports no size.
    if (pdwReturned != nullptr) *pdwReturned = 0;
    if (!Enter(Op::GetJobInfo)) return 0;
    CJobShared::CLock lock(m_shared);
    SimSession* pSession = lock.Locked() ? FindSession(hMeter) : nullptr;
    SimJob* pJob = pSession != nullptr ? FindLiveJob(*pSession, dwMeterJobId, GetTickCount64()) : nullptr;
    if (pJob == nullptr) return 0;

    // Put does not check the length, so each item must fit here; the longest text takes 80
    // characters, 160 bytes.
    uint8_t abData[256] = {};
    uint32_t dwNeeded = 0;
    auto Put = [&](const void* pSource, uint32_t dwBytes) {
        std::memcpy(abData, pSource, dwBytes);
        dwNeeded = dwBytes;
    };
    auto PutText = [&](const wchar_t* pszText) {
        // The size includes the terminator: "A4" takes 3 characters, 6 bytes. The scan stops at 79
        // characters.
        Put(pszText, static_cast<uint32_t>((wcsnlen(pszText, kTextChars - 1) + 1) * sizeof(wchar_t)));
    };
    const JobView& view = CurrentView(*pJob);
    switch (dwItem) {
        case 3: Put(&pJob->windowsJobId, 4); break;
        case 4:
            // Data the job lacks fails with a returned size of 0, which sets it apart from a
            // buffer that is too small.
            if (pJob->hasHostInfo == 0) return 0;
            Put(pJob->hostInfo, sizeof(pJob->hostInfo));
            break;
        case 21:
            if (pJob->hasProperty == 0) return 0;
            Put(pJob->paperProperty, sizeof(pJob->paperProperty));
            break;
        case 22:
            if (pJob->hasInkSet == 0) return 0;
            Put(pJob->inkSet, sizeof(pJob->inkSet));
            break;
        case 23: PutText(pJob->document); break;
        case 24: PutText(pJob->paperSource); break;
        case 25: PutText(pJob->mediaType); break;
        case 26: PutText(pJob->paperSize); break;
        case 101: {
            const uint32_t dwStatus = ReportedStatus(*pJob);
            Put(&dwStatus, 4);
            break;
        }
        case 102: {
            const uint32_t adw[2] = {view.sheetCurrent, view.sheetTotal};
            Put(adw, sizeof(adw));
            break;
        }
        case 103: {
            const uint32_t adw[2] = {view.progressPos, view.progressTotal};
            Put(adw, sizeof(adw));
            break;
        }
        case 104:
            if (view.remainValid == 0) return 0;
            Put(&view.remainSeconds, 4);
            break;
        case 203: Put(&pJob->waitFlags, 4); break;
        default: return 0;
    }
    // Reported before the buffer is checked, so a caller can ask with a null buffer, get 0
    // together with the size needed, and call again. Nothing is copied in part.
    if (pdwReturned != nullptr) *pdwReturned = dwNeeded;
    if (pBuffer == nullptr || dwSize < dwNeeded) return 0;
    std::memcpy(pBuffer, abData, dwNeeded);
    return 1;
}

uint32_t CJobEngine::StartProgress(uint32_t hMeter, uint32_t dwMeterJobId) {
    if (!Enter(Op::StartProgress)) return 0;
    CJobShared::CLock lock(m_shared);
    SimSession* pSession = lock.Locked() ? FindSession(hMeter) : nullptr;
    SimJob* pJob = pSession != nullptr ? FindLiveJob(*pSession, dwMeterJobId, GetTickCount64()) : nullptr;
    if (pJob == nullptr) return 0;
    // Only counted; the job's clock and status do not depend on it.
    ++pJob->startProgressCount;
    return 1;
}

uint32_t CJobEngine::EndProgress(uint32_t hMeter, uint32_t dwMeterJobId) {
    if (!Enter(Op::EndProgress)) return 0;
    CJobShared::CLock lock(m_shared);
    SimSession* pSession = lock.Locked() ? FindSession(hMeter) : nullptr;
    // AdvanceJobs is not called and only inUse is tested below, but the meter itself must still be
    // open.
    if (pSession == nullptr) return 0;
    // The job may have ended already: the end is counted for it all the same.
    for (SimJob& job : m_shared.State()->jobs) {
        if (job.inUse != 0 && job.meterJobId == dwMeterJobId) {
            ++job.endProgressCount;
            return 1;
        }
    }
    return 0;
}

}  // namespace pgsim
