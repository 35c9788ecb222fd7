// The shared state of the simulated print jobs of one simulator instance, and the job engine
// that both progress-meter stand-ins (qpgi10.dll in the caller's process, pmpgsrv.exe as the
// remote service) answer the interface's operations with.
//
// Each instance (PMSIM_INSTANCE, "default" when unset, as for the simulated printer) has
//   - a file "<common application data>\PmSim\<instance>.jobs" mapped by every process under the
//     name "Local\PmPgSim_<instance>_State" (sim::CSharedStateFile): the jobs, their scripts and where they stand, the
//     meters opened, the faults set, call counts and the log of SetJobInfo calls;
//   - a mutex "Local\PmPgSim_<instance>_Lock" held only while the state is read or changed (never
//     while a delayed or hung call waits).
// A job's script runs on its own clock, which starts with the first call of the interface after
// the job was put (a slow start of the meter skips nothing) and only moves while the job is
// neither paused nor waiting; the state is brought up to date whenever it is read. With a limit
// set (CJobControl::LimitClockStep) the clock moves on by at most that much between two looks,
// so that a reader held up on a busy machine still sees every step.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "outside/progress/pgsim_types.h"
#include "outside/simprinter/sim_shared.h"

namespace pgsim {

constexpr char kSharedMagic[8] = {'P', 'M', 'P', 'G', 'S', 'I', 'M', '1'};
constexpr uint32_t kSharedVersion = 3;

struct SharedJobState {
    char magic[8];
    uint32_t version;
    uint32_t totalSize;
    uint32_t nextSequence;
    uint32_t nextMeterJobId;
    uint32_t nextSessionHandle;
    uint32_t hangReleases;
    OpFault faults[kOpCount];
    LONG callCounts[kOpCount];
    SimJob jobs[kMaxJobs];
    SimSession sessions[kMaxSessions];
    uint32_t setLogCount;               // all calls so far; the log keeps the last kMaxSetLog
    SetRecord setLog[kMaxSetLog];
    uint32_t openCount;                 // Open calls that found their job
    OpenRecord lastOpen;                // the last Open call, found or not
    uint32_t loadCount;                 // remote Load calls
    LoadRecord lastLoad;
    uint32_t servicePid;                // the remote service while it listens, else 0
    uint32_t serviceRegistered;         // 1 once its local endpoint is in the endpoint mapper
    uint32_t maxAdvanceMs;              // 0, or how far a job's script moves on at most between two looks
    uint8_t spare[4092];
};
static_assert(std::is_trivially_copyable_v<SharedJobState>);

// Opens (creating when needed) the shared state of one instance.
class CJobShared {
public:
    class CLock : public sim::CSharedStateFile::CLock {
    public:
        explicit CLock(const CJobShared& shared) : sim::CSharedStateFile::CLock(shared.m_file) {}
    };

    CJobShared() = default;
    CJobShared(const CJobShared&) = delete;
    CJobShared& operator=(const CJobShared&) = delete;

    bool Open(const wchar_t* pszInstance);
    bool IsOpen() const { return m_pState != nullptr; }
    SharedJobState* State() const { return m_pState; }
    const std::wstring& Instance() const { return m_strInstance; }
    const std::wstring& FilePath() const { return m_file.FilePath(); }

    static void Clear(SharedJobState& state);

private:
    std::wstring m_strInstance;
    sim::CSharedStateFile m_file;
    SharedJobState* m_pState = nullptr;
};

// The names of the instance's kernel objects ("Local\PmPgSim_<instance>_<what>").
std::wstring JobObjectName(const std::wstring& strInstance, const wchar_t* pszWhat);

// The printer name without a "\\server\" part.
std::wstring LocalPrinterName(const wchar_t* pszPrinterName);

// Brings a job up to date at the tick count `qwNowMs`: its clock, its steps, a deletion's end.
// bPrinting: whether the job is the one its printer prints now (else its clock stands);
// dwMaxAdvanceMs: 0, or how far the clock may move on in this one look.
void AdvanceJob(SimJob& job, uint64_t qwNowMs, bool bPrinting, uint32_t dwMaxAdvanceMs);
// Brings every job up to date; on each printer only the oldest live job prints. A look through
// the interface (bInterface) first starts the clocks of jobs put since.
void AdvanceJobs(SharedJobState& state, uint64_t qwNowMs, bool bInterface = false);
// The item-101 status of a job as the component reports it.
uint32_t ReportedStatus(const SimJob& job);
// Bytes a SetJobInfo of the item carries in direct mode (4 for unknown items).
uint32_t DirectSetDataSize(uint32_t dwItem);

// The operations of the interface against the shared state, for both stand-ins. Every
// operation counts its call and applies the fault set for it before it answers; 0 = failure.
class CJobEngine {
public:
    bool Open(const wchar_t* pszInstance = nullptr) { return m_shared.Open(pszInstance); }
    bool IsOpen() const { return m_shared.IsOpen(); }
    CJobShared& Shared() { return m_shared; }

    // Counts a call and applies the operation's fault: false when the call is to fail.
    bool Enter(Op op);
    // Remote load of an interface: recorded; true when the call may go on.
    bool RecordLoad(const wchar_t* pszPrinterName, const wchar_t* pszInterfaceName);

    uint32_t OpenMeter(const wchar_t* pszPrinterName, const wchar_t* pszPortName, uint32_t dwLevel,
                       const void* pData, uint32_t dwDataSize);
    uint32_t CloseMeter(uint32_t hMeter);
    uint32_t TestMeter(uint32_t hMeter);
    uint32_t CurrentJob(uint32_t hMeter);
    uint32_t TestJob(uint32_t hMeter, uint32_t dwMeterJobId);
    uint32_t SetJobInfo(uint32_t hMeter, uint32_t dwMeterJobId, uint32_t dwItem, const void* pData, uint32_t dwSize);
    uint32_t GetJobInfo(uint32_t hMeter, uint32_t dwMeterJobId, uint32_t dwItem, void* pBuffer, uint32_t dwSize,
                        uint32_t* pdwReturned);
    uint32_t StartProgress(uint32_t hMeter, uint32_t dwMeterJobId);
    uint32_t EndProgress(uint32_t hMeter, uint32_t dwMeterJobId);

private:
    // Under the lock: the session of a handle, the live job of a meter job ID on its printer.
    SimSession* FindSession(uint32_t hMeter);
    SimJob* FindLiveJob(const SimSession& session, uint32_t dwMeterJobId, uint64_t qwNow);

    CJobShared m_shared;
};

}  // namespace pgsim
