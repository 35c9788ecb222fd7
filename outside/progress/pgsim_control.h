// Control of the simulated print jobs behind the progress-meter stand-ins, for tests, the demo
// and the pmpgsim command: jobs and their scripts, faults per operation, what the stand-ins were
// asked, and the remote service process.
//
// A CJobControl opens the shared state of one instance (PMSIM_INSTANCE, "default" when unset, or
// the name given); every process that loads qpgi10.dll, and the service pmpgsrv.exe, with the same
// instance see what is set here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/progress/pgsim_types.h"

namespace pgsim {

class CJobShared;

// A job to add: printer, Windows job ID and document, then steps. Paper, host information and
// ink-set data are optional.
SimJob MakeJob(const wchar_t* pszPrinterName, uint32_t dwWindowsJobId, const wchar_t* pszDocument);
JobView MakeView(uint32_t dwSheet, uint32_t dwSheets, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwRemainSeconds,
                 uint32_t dwStatus = 0);
bool AddStep(SimJob& job, uint32_t dwDurationMs, const JobView& view, uint32_t dwRaiseWait = 0);
void SetPaper(SimJob& job, uint16_t wProperty0, uint16_t wProperty1, uint16_t wProperty2, const wchar_t* pszSource,
              const wchar_t* pszMediaType, const wchar_t* pszSize);
void SetHostInfo(SimJob& job, const uint8_t* pbData, size_t nLength);   // up to 34 bytes
void SetInkSet(SimJob& job, const uint16_t* pwCodes, uint16_t wCount);  // up to 31 cartridges

// The job of the demo and the tests: printing; a manual double-sided wait (0x4); an ink-set wait
// (0x8, two cartridges); more sheets; a paper-remaining wait (0x2000); the last sheets. Each step
// lasts dwStepMs on the job's clock.
SimJob ScriptedJob(const wchar_t* pszPrinterName, uint32_t dwWindowsJobId, const wchar_t* pszDocument, uint32_t dwStepMs);
// A job that is found waiting for paper (0x2000) and stays until it is cancelled.
SimJob PaperWaitJob(const wchar_t* pszPrinterName, uint32_t dwWindowsJobId, const wchar_t* pszDocument);

// Where a job stands.
struct JobSnapshot {
    bool bFound = false;
    bool bEnded = false;
    uint32_t dwWindowsJobId = 0;
    uint32_t dwMeterJobId = 0;
    uint32_t dwStepIndex = 0;
    uint32_t dwStatus = 0;          // as item 101 reports it
    uint32_t dwWaitFlags = 0;
    bool bPaused = false;
    bool bDeleted = false;
    uint32_t dwDeleteReason = 0;
    uint32_t dwLastCommand = 0;
    uint32_t dwStartProgressCount = 0;
    uint32_t dwEndProgressCount = 0;
};

class CJobControl {
public:
    CJobControl();                                  // the instance PMSIM_INSTANCE names
    explicit CJobControl(const wchar_t* pszInstance);
    ~CJobControl();
    CJobControl(const CJobControl&) = delete;
    CJobControl& operator=(const CJobControl&) = delete;

    bool IsOpen() const;
    std::wstring InstanceName() const;
    std::wstring StateFilePath() const;

    // No jobs, no meters, no faults, counts and logs cleared, hung calls released, no clock limit.
    void Reset();
    // From now on a job's script moves on by at most dwMaxMs between two looks at it (0: with
    // the time that passed, however long).
    void LimitClockStep(uint32_t dwMaxMs);

    // Adds a job (its script starts with the next call of the interface) and gives its meter job
    // ID, or 0 when all places are taken.
    // A job of the same Windows job ID on the same printer is replaced.
    uint32_t PutJob(const SimJob& job);
    bool RemoveJob(uint32_t dwWindowsJobId);
    // Raises wait flags on a job now; ends a job now (as if it had printed its last sheet).
    bool RaiseWait(uint32_t dwWindowsJobId, uint32_t dwFlags);
    bool FinishJob(uint32_t dwWindowsJobId);
    // Pauses or resumes a job as the printer's own buttons would.
    bool SetPaused(uint32_t dwWindowsJobId, bool bPaused);
    JobSnapshot Snapshot(uint32_t dwWindowsJobId) const;
    std::vector<JobSnapshot> Jobs() const;   // every job, oldest first

    // One fault per operation; setting one replaces the one before.
    void SetFault(Op op, const OpFault& fault);
    void ClearFaults();       // also releases hung calls
    void ReleaseHang();       // hung calls go on, and hang faults are cleared

    uint32_t CallCount(Op op) const;
    // SetJobInfo calls as received (the last kMaxSetLog), oldest first; ClearSetLog forgets them.
    std::vector<SetRecord> SetLog() const;
    void ClearSetLog();
    uint32_t OpenCount() const;
    OpenRecord LastOpen() const;
    uint32_t LoadCount() const;
    LoadRecord LastLoad() const;
    uint32_t OpenMeterCount() const;    // meters opened and not closed
    uint32_t ServicePid() const;        // the remote service while it listens, else 0
    // Whether the service's local endpoint is registered, so that a client binding without an
    // endpoint finds it (the system's endpoint mapper may take a while to start).
    bool IsServiceRegistered() const;

private:
    std::unique_ptr<CJobShared> m_pShared;
};

// The remote service of one instance, started from a folder (where pmpgsrv.exe lies) and stopped
// again when the object goes.
class CServiceProcess {
public:
    CServiceProcess() = default;
    ~CServiceProcess();
    CServiceProcess(const CServiceProcess&) = delete;
    CServiceProcess& operator=(const CServiceProcess&) = delete;

    // Starts "<strFolder>\pmpgsrv.exe" serving the pipe "\pipe\<strServiceName>" (the default name
    // when empty) and local calls, and waits until it listens (at most dwTimeoutMs). strError tells
    // what failed.
    bool Start(const std::wstring& strFolder, const std::wstring& strServiceName, DWORD dwTimeoutMs,
               std::wstring& strError);
    // Asks the service to stop and waits for it (at most dwTimeoutMs), else ends it.
    void Stop(DWORD dwTimeoutMs = 5000);
    // Ends the process at once, as a crash would.
    void Kill();
    bool IsRunning() const;
    DWORD ProcessId() const { return m_dwProcessId; }

private:
    HANDLE m_hProcess = nullptr;
    HANDLE m_hStopEvent = nullptr;
    DWORD m_dwProcessId = 0;
};

}  // namespace pgsim
