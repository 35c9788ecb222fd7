// Status reports of one printer for the console status tool, through the package's own code
// paths: the identity from the spooler and the driver's install information (CBaseInfo), one
// read with the one-shot reader (CGetPrinterStatus), decoded by the status decoder
// (CStatusInfo::CreateStatusObject) with its texts and cartridge names. A read runs on a worker
// thread of its own, so that a library that hangs can be given up after a bound.
#pragma once
#include <windows.h>

#include <string>

#include "pmstat/status_report.h"
#include "shared/win_util.h"

namespace pm {

struct PrinterIdentity {
    std::wstring strPrinter;
    std::wstring strDriver;
    std::wstring strPort;
    std::wstring strModel;
};

enum class IdentityResult {
    Ok,
    UnknownPrinter,   // the spooler does not know the printer, or it names no driver
    NotThisPackage,   // the printer's driver has no "ModelID" in its install information
    NoIdentity,       // the identity could not be stored (the driver helper cannot be bound)
};

// Looks the printer up by name: driver and port from the spooler, the model ID from the driver's
// install information, then completes the process's identity (the module state's CBaseInfo:
// profile, resource library, the settings key when one exists; none is made) and makes the
// model's resource library, loaded as data into resource, the current resource module. Without a resource library the reports carry
// no texts. strError (not Ok) says why, for the user.
IdentityResult SetUpPrinterIdentity(const std::wstring& strPrinterName, PrinterIdentity& identity,
                                    CScopedModule& resource, std::wstring& strError);

// One read on the calling thread: the reply decoded into the report, or, when no reply could
// be read or decoded, the reason and the substitute status the monitoring frame would show
// (72 when the spooler marks the printer offline, else 22). Blocks as long as the library does.
void ReadStatusReport(const PrinterIdentity& identity, StatusReport& report);

// The report of a read that was given up: unreachable with strFailure, status 22 with its
// texts, taken from the tables and the resource module alone (no call into the library).
void MakeGivenUpReport(const PrinterIdentity& identity, const std::wstring& strFailure, StatusReport& report);

// Runs ReadStatusReport on a worker thread, one read at a time, and waits for it at most a
// bound. A read that overruns is given up: its thread is left to finish on its own (it owns
// what it works on and frees it when it ends) and no further read starts until it has ended.
// Reads and the identity's module state are used by one worker at a time only.
class CBoundedStatusReader {
public:
    enum class Outcome {
        Read,      // the report is the read's
        GivenUp,   // the read overran the bound, or an earlier one that did has not ended yet
        Stopped,   // hStop was signalled while waiting; the read is given up
        Failed,    // no worker thread could be started; the report says so
    };

    CBoundedStatusReader(PrinterIdentity identity, DWORD dwBoundMs);
    ~CBoundedStatusReader();
    CBoundedStatusReader(const CBoundedStatusReader&) = delete;
    CBoundedStatusReader& operator=(const CBoundedStatusReader&) = delete;

    // Reads once into report (given-up reports state the bound). hStop may be null.
    Outcome Read(StatusReport& report, HANDLE hStop);
    // True while a given-up worker may still run. Such a process should end with ExitProcess,
    // which stops the worker before anything is torn down under it.
    bool HasRunningGivenUpWorker();
    DWORD BoundMs() const { return m_dwBoundMs; }

private:
    std::wstring GivenUpText() const;

    PrinterIdentity m_identity;
    DWORD m_dwBoundMs;
    CScopedKernelHandle m_hGivenUp;  // thread of a given-up read until it has ended
};

}  // namespace pm
