// What the progress meter asks the print spooler about its jobs, behind one small class so that
// a host whose spooler keeps less of a job than the meter needs can answer in its stead.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace pm {

class CJobSpooler {
public:
    enum class JobState { Present, Gone, Unknown };

    CJobSpooler() = default;
    virtual ~CJobSpooler() = default;
    CJobSpooler(const CJobSpooler&) = delete;
    CJobSpooler& operator=(const CJobSpooler&) = delete;

    // Asks the spooler for each job (job information level 1), with the printer opened once.
    // A job the spooler does not return (no data, or an invalid parameter) is Gone; any other
    // failure leaves it Unknown. False, with every job Unknown, when the printer cannot be opened.
    virtual bool QueryJobs(const std::wstring& strPrinterName, const std::vector<DWORD>& vecJobIds,
                           std::vector<JobState>& vecStates);
    // The data type the job was spooled with ("NT EMF 1.008", "RAW"); empty when unknown.
    virtual std::wstring GetJobDataType(const std::wstring& strPrinterName, DWORD dwJobId);

    // One job, on a printer handle already open.
    static JobState QueryJob(HANDLE hPrinter, DWORD dwJobId, std::wstring* pstrDataType);
};

}  // namespace pm
