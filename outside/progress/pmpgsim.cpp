// pmpgsim: controls the simulated print jobs behind the progress-meter stand-ins from the shell.
//
//   pmpgsim reset                               no jobs, faults, counts or logs
//   pmpgsim list                                the jobs and where they stand
//   pmpgsim add PRINTER JOBID DOCUMENT [STEPMS] the scripted job (printing, double-sided, ink-set
//                                               and paper waits) on the Windows job JOBID
//   pmpgsim paperwait PRINTER JOBID DOCUMENT    a job found waiting for paper
//   pmpgsim wait JOBID FLAGS                    raises wait flags (hexadecimal with 0x)
//   pmpgsim finish JOBID | remove JOBID         ends a job now | forgets it
//   pmpgsim fault OP [delay=MS] [hang] [crash] [handled] [fail=N]
//                                               sets the fault of an operation (fail=-1: always)
//   pmpgsim release | clearfaults               lets hung calls go on | clears every fault
//   pmpgsim log                                 SetJobInfo calls, calls per operation, last Open
//
// The instance is the one PMSIM_INSTANCE names ("default" when unset).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "outside/progress/pgsim_control.h"

namespace {

using namespace pgsim;

const wchar_t* const kOpNames[kOpCount] = {L"load", L"free", L"open", L"close", L"test", L"currentjob",
                                           L"testjob", L"setjobinfo", L"getjobinfo", L"startprogress",
                                           L"endprogress"};

uint32_t Number(const wchar_t* psz) { return static_cast<uint32_t>(wcstoul(psz, nullptr, 0)); }

int Usage() {
    fwprintf(stderr, L"usage: pmpgsim reset | list | add PRINTER JOBID DOCUMENT [STEPMS] |"
                     L" paperwait PRINTER JOBID DOCUMENT | wait JOBID FLAGS | finish JOBID | remove JOBID |"
                     L" fault OP [delay=MS] [hang] [crash] [handled] [fail=N] | release | clearfaults | log\n");
    return 2;
}

void List(const CJobControl& control) {
    for (const JobSnapshot& snapshot : control.Jobs()) {
        wprintf(L"job %u: meter job %u, step %u, status 0x%02x, wait 0x%08x%ls%ls%ls\n", snapshot.dwWindowsJobId,
                snapshot.dwMeterJobId, snapshot.dwStepIndex, snapshot.dwStatus, snapshot.dwWaitFlags,
                snapshot.bPaused ? L", paused" : L"", snapshot.bDeleted ? L", deleted" : L"",
                snapshot.bEnded ? L", ended" : L"");
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return Usage();
    CJobControl control;
    if (!control.IsOpen()) {
        fwprintf(stderr, L"pmpgsim: cannot open the simulated jobs\n");
        return 1;
    }
    const std::wstring strCommand = argv[1];
    if (strCommand == L"reset") {
        control.Reset();
    } else if (strCommand == L"list") {
        List(control);
    } else if ((strCommand == L"add" || strCommand == L"paperwait") && argc >= 5) {
        const SimJob job = strCommand == L"add" ? ScriptedJob(argv[2], Number(argv[3]), argv[4], argc > 5 ? Number(argv[5]) : 2000)
                                                : PaperWaitJob(argv[2], Number(argv[3]), argv[4]);
        const uint32_t dwMeterJobId = control.PutJob(job);
        if (dwMeterJobId == 0) {
            fwprintf(stderr, L"pmpgsim: no room for another job\n");
            return 1;
        }
        wprintf(L"meter job %u\n", dwMeterJobId);
    } else if (strCommand == L"wait" && argc >= 4) {
        if (!control.RaiseWait(Number(argv[2]), Number(argv[3]))) return 1;
    } else if (strCommand == L"finish" && argc >= 3) {
        if (!control.FinishJob(Number(argv[2]))) return 1;
    } else if (strCommand == L"remove" && argc >= 3) {
        if (!control.RemoveJob(Number(argv[2]))) return 1;
    } else if (strCommand == L"fault" && argc >= 3) {
        size_t nOp = 0;
        while (nOp < kOpCount && _wcsicmp(kOpNames[nOp], argv[2]) != 0) ++nOp;
        if (nOp == kOpCount) return Usage();
        OpFault fault = {};
        for (int i = 3; i < argc; ++i) {
            if (wcsncmp(argv[i], L"delay=", 6) == 0) fault.delayMs = Number(argv[i] + 6);
            else if (wcscmp(argv[i], L"hang") == 0) fault.hang = 1;
            else if (wcscmp(argv[i], L"crash") == 0) fault.crash = 1;
            else if (wcscmp(argv[i], L"handled") == 0) fault.handledInside = 1;
            else if (wcsncmp(argv[i], L"fail=", 5) == 0) fault.failCount = static_cast<int32_t>(wcstol(argv[i] + 5, nullptr, 0));
            else return Usage();
        }
        control.SetFault(static_cast<Op>(nOp), fault);
    } else if (strCommand == L"release") {
        control.ReleaseHang();
    } else if (strCommand == L"clearfaults") {
        control.ClearFaults();
    } else if (strCommand == L"log") {
        for (const SetRecord& record : control.SetLog()) {
            wprintf(L"set job %u item %u size %u value 0x%08x\n", record.windowsJobId, record.item, record.size, record.value);
        }
        for (size_t nOp = 0; nOp < kOpCount; ++nOp) {
            wprintf(L"%ls: %u calls\n", kOpNames[nOp], control.CallCount(static_cast<Op>(nOp)));
        }
        const OpenRecord open = control.LastOpen();
        wprintf(L"last open: printer \"%ls\" port \"%ls\" level %u job %u; %u meters open; service pid %u%ls\n",
                open.printerName, open.portName, open.level, open.windowsJobId, control.OpenMeterCount(),
                control.ServicePid(), control.IsServiceRegistered() ? L", registered" : L"");
    } else {
        return Usage();
    }
    return 0;
}
