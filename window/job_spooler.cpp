/*
 * Asks the print spooler whether jobs still exist and which data type they were spooled with. Both
 * public queries open the printer by name and leave each job to QueryJob, which sorts the
 * spooler's answer into present, gone or unknown.
 */
#include "window/job_spooler.h"

#include <winspool.h>

#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

// Calls GetJob twice: first without a buffer to learn the size, which normally fails with
// ERROR_INSUFFICIENT_BUFFER, then with a buffer of that size. A first failure that reports no size
// counts as Gone whatever the error code.
CJobSpooler::JobState CJobSpooler::QueryJob(HANDLE hPrinter, DWORD dwJobId, std::wstring* pstrDataType) {
    CTraceScope trace(L"CJobSpooler::QueryJob", 2);
    DWORD dwNeeded = 0;
    // Some spoolers leave the last error alone when they know no such job.
    ::SetLastError(ERROR_SUCCESS);
    if (!::GetJobW(hPrinter, dwJobId, 1, nullptr, 0, &dwNeeded)) {
        const DWORD dwError = ::GetLastError();
        if (dwError == ERROR_INVALID_PARAMETER || dwNeeded == 0) {
            trace.Write(L"job %u not in the queue (%u)\n", dwJobId, dwError);
            return JobState::Gone;
        }
        if (dwError != ERROR_INSUFFICIENT_BUFFER) {
            trace.Write(L"GetJob(%u) failed: %u\n", dwJobId, dwError);
            return JobState::Unknown;
        }
    }
    std::vector<BYTE> buffer(dwNeeded);
    ::SetLastError(ERROR_SUCCESS);
    // The job can leave the queue between the two calls, so an invalid parameter means Gone here
    // too.
    if (!::GetJobW(hPrinter, dwJobId, 1, buffer.data(), dwNeeded, &dwNeeded)) {
        const DWORD dwError = ::GetLastError();
        trace.Write(L"GetJob(%u) failed with a buffer: %u\n", dwJobId, dwError);
        return dwError == ERROR_INVALID_PARAMETER ? JobState::Gone : JobState::Unknown;
    }
    if (pstrDataType != nullptr) {
        // The strings of JOB_INFO_1 lie inside the buffer, so the text is copied out before the
        // buffer is freed.
        const auto* pInfo = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
        *pstrDataType = pInfo->pDatatype != nullptr ? pInfo->pDatatype : L"";
    }
    return JobState::Present;
}

bool CJobSpooler::QueryJobs(const std::wstring& strPrinterName, const std::vector<DWORD>& vecJobIds,
                            std::vector<JobState>& vecStates) {
    // Sized before the printer is opened, so vecStates matches vecJobIds index by index even on
    // failure.
    vecStates.assign(vecJobIds.size(), JobState::Unknown);
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) {
        CTraceScope trace(L"CJobSpooler::QueryJobs", 2);
        trace.Write(L"OpenPrinter(%s) failed: %u\n", strPrinterName.c_str(), ::GetLastError());
        return false;
    }
    for (size_t i = 0; i < vecJobIds.size(); ++i) {
        vecStates[i] = QueryJob(printer.Get(), vecJobIds[i], nullptr);
    }
    return true;
}

std::wstring CJobSpooler::GetJobDataType(const std::wstring& strPrinterName, DWORD dwJobId) {
    std::wstring strDataType;
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) {
        CTraceScope trace(L"CJobSpooler::GetJobDataType", 2);
        trace.Write(L"OpenPrinter(%s) failed: %u\n", strPrinterName.c_str(), ::GetLastError());
        return strDataType;
    }
    // The state can be ignored: only a present job writes strDataType.
    QueryJob(printer.Get(), dwJobId, &strDataType);
    return strDataType;
}

}  // namespace pm
