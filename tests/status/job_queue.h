// Print jobs held in the spooler for the offline rule, and the seam that lets the decoder see
// them under Wine.
//
// Wine's spooler keeps a job only while the document that made it is open: StartDocPrinterW
// adds it to the printer's queue (GetJobW finds it through any handle of that printer in the
// process), EndDocPrinter and ClosePrinter send it to its port and drop it, whether or not the
// printer is set to work offline. Its EnumJobsW is a stub that never reports a job, so the
// decoder's "first print job" question is always answered "none". CEnumJobsSeam replaces
// EnumJobsW in this program's import table while it lives: the size query (no buffer) is
// answered from the jobs CQueuedJob holds, asked of the spooler through GetJobW on the handle
// the caller passed, so the answer still follows the spooler's own state; calls with a buffer
// go to the real function.
#pragma once
#include <windows.h>

#include <string>

namespace statustest {

// One document open on a printer: a queued job until End or the object's end. Its data go to a
// file of its own in the temporary folder (removed afterwards), never to the printer's port.
class CQueuedJob {
public:
    explicit CQueuedJob(const std::wstring& strPrinterName);
    ~CQueuedJob();
    CQueuedJob(const CQueuedJob&) = delete;
    CQueuedJob& operator=(const CQueuedJob&) = delete;

    bool IsQueued() const { return m_dwJobId != 0; }
    DWORD JobId() const { return m_dwJobId; }
    // Ends the document: the spooler sends the job on and drops it.
    void End();

private:
    HANDLE m_hPrinter = nullptr;
    DWORD m_dwJobId = 0;
    std::wstring m_strOutput;
};

class CEnumJobsSeam {
public:
    CEnumJobsSeam();
    ~CEnumJobsSeam();
    CEnumJobsSeam(const CEnumJobsSeam&) = delete;
    CEnumJobsSeam& operator=(const CEnumJobsSeam&) = delete;
    bool IsInstalled() const { return m_pSlot != nullptr; }

private:
    void** m_pSlot = nullptr;  // the import table entry replaced
    void* m_pReal = nullptr;
};

}  // namespace statustest
