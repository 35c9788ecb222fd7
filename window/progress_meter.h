// CProgressMeter: follows the print jobs the status window has been told about through the
// driver's progress-meter interface (progress_interface.h) and reports their progress, their
// waits and their start to the window with the messages of window_messages.h:
//   WM_PROGRESSIF_STATUS (posted, lParam = Windows job ID) after each status read,
//   WM_PROGRESSIF_WAIT   (posted, lParam = Windows job ID) when a wait starts,
//   WM_NOTIFYJOBINIT     (sent, no parameters) when a job that waits for paper is picked up.
//
// One meter thread per meter runs from the first AddPMJob until no job remains; the window's
// thread only calls the operations below, which touch the meter's state under its lock and never
// call the interface. Pause, resume and cancel are carried out by the meter thread in its next round.
//
// Destroy ends the meter thread. It never blocks for long: when the interface does not answer
// (a library that hangs, a remote service that froze), it returns after a bounded wait and the
// thread finishes on its own when the call comes back; the meter's state lives as long as the
// thread needs it, and the thread keeps this module loaded until it has ended.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "window/job_spooler.h"
#include "window/progress_defs.h"

namespace pm {

// The meter's pace. The defaults are the product's; tests run faster.
struct ProgressMeterTimings {
    DWORD dwRoundMs = 1000;           // between meter rounds, between wait checks, after a handled command
    DWORD dwStatusMs = 10;            // between status reads otherwise
    DWORD dwDestroyWaitMs = 3000;     // how long Destroy waits for the thread before leaving it to finish
    DWORD dwNoticeTimeoutMs = 5000;   // how long the window may take to handle WM_NOTIFYJOBINIT
};

class CProgressMeterState;

class CProgressMeter {
public:
    // pSpooler answers what the meter asks the print spooler (null: the system's spooler).
    explicit CProgressMeter(std::shared_ptr<CJobSpooler> pSpooler = nullptr,
                            const ProgressMeterTimings& timings = ProgressMeterTimings());
    ~CProgressMeter();  // Destroy
    CProgressMeter(const CProgressMeter&) = delete;
    CProgressMeter& operator=(const CProgressMeter&) = delete;

    // Finds the interface library (driver key "ProgressDllName", else "ProgressMeterI" of the
    // driver's data file, else "qpgi10.dll"), the remote service name and the spooler-check switch.
    // 1 on first initialisation, 0 if already initialised, -1 if the meter's lock could not be made.
    int Initialize(const std::wstring& strPrinterName, const std::wstring& strPortName);

    // PM_NOTIFY_WINDOW: the notification window (an HWND); PM_NOTIFY_AUTOCLEAR_MASK: the wait
    // bits cleared at the meter as soon as they are seen.
    void SetNotification(int nKind, LONG_PTR lValue);
    // The notification window set last (null when none); a wait dialog takes it over while it
    // runs and gives it back.
    HWND GetNotificationWindow() const;

    // 1 added (starting the meter thread when none runs), 0 already present.
    int AddPMJob(DWORD dwJobId, DWORD dwOption);
    int GetJobCount() const;
    DWORD GetJobIdByIndex(int nIndex) const;     // 0 when out of range
    bool RemoveJobById(DWORD dwJobId);           // false when absent
    int DeleteOldestJob();                       // 1 removed, 0 none

    // The job record: GetJobStatus copies it and returns 1 when it is valid; CopyJobRecord copies
    // it regardless (for WM_NOTIFYJOBINIT). GetWaitingJobId is the record's Windows job ID.
    int GetJobStatus(PMJobRecord& record) const;
    void CopyJobRecord(PMJobRecord& record) const;
    DWORD GetWaitingJobId() const;

    // Pending commands for the Windows job (0: the job being followed).
    void CancelJob(DWORD dwJobId, DWORD dwReason);
    void PauseJob(DWORD dwJobId);
    void ResumeJob(DWORD dwJobId);

    // The single wait reason to handle next (1), or 0 with the reason 0 when nothing waits.
    int GetWaitReason(DWORD& dwWaitReason) const;
    // Clears wait bits the window has handled; the meter sends them on to the interface.
    void ClearWaitReason(DWORD dwBits);
    // The ink-set data of the last ink-set wait (VKM_INKSET_SIZE bytes).
    void CopyInkSetData(BYTE (&abData)[VKM_INKSET_SIZE]) const;

    // Ends the meter thread; also sets the process-wide shutdown flag that ends every meter loop.
    void Destroy();

    // What Initialize found, and whether the meter thread runs (for diagnostics and tests).
    std::wstring GetInterfaceName(DWORD* pdwLevel = nullptr) const;
    std::wstring GetServiceName() const;
    bool IsSpoolerCheckOff() const;
    bool IsThreadRunning() const;

    // The process-wide shutdown flag: cleared when a meter is constructed, set by Destroy.
    static bool IsShuttingDown();

private:
    std::shared_ptr<CProgressMeterState> m_pState;
};

// The wait reason handled first among the flags: 0x1, 0x4000, 0x8000, 0x40, 0x80, 0x100, 0x20,
// 0x10, 0x200, 0x8, 0x400, 0x2, 0x4, 0x2000 in that order, else the lowest set bit; 0 for none.
DWORD SelectWaitReason(DWORD dwWaitFlags);

}  // namespace pm
