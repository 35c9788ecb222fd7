/*
 * Looks up a printer's identity, reads its status once and fills a StatusReport that stays usable
 * when the read fails. SetUpPrinterIdentity has to succeed first, since it stores the profile and
 * resource module in the process-wide module state that later reads use. CBoundedStatusReader then
 * gives a copy of the identity to a worker thread and waits for the worker's event, the stop
 * handle or the time limit. A report finished in time is moved to the caller; otherwise the worker
 * runs on and a report is made up without it.
 */
#include "pmstat/status_reader.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "consumables/cartridge.h"
#include "consumables/ink_tables.h"
#include "core/identity/driver_data.h"
#include "core/oneshot/get_printer_status.h"
#include "core/frame/module_state.h"
#include "core/decoding/printer_status.h"
#include "core/decoding/status_info.h"
#include "shared/driver_helper.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

// The channel a substitute status is built for: a status channel, so that the status number
// finds its own row (and the one the button rule leaves alone).
constexpr unsigned long kSubstituteChannel = 0x10000005;

struct StatusDeleter {
    void operator()(CPrinterStatus* p) const { CStatusInfo::ReleaseStatusObject(p); }
};
using StatusPtr = std::unique_ptr<CPrinterStatus, StatusDeleter>;

// Runs right after a report is reset, so failed reads name their printer too, and before
// FillFromStatus, which takes the printer name for the cartridge lookup from the report.
void SetIdentity(const PrinterIdentity& identity, StatusReport& report) {
    report.strPrinter = identity.strPrinter;
    report.strDriver = identity.strDriver;
    report.strPort = identity.strPort;
    report.strModel = identity.strModel;
}

// Puts a stacked text on one line: "A\r\nB" becomes "A/B". The loop ends because each pass removes
// a pair and the slash cannot form a new one.
std::wstring StackedToSlashes(std::wstring strText) {
    for (size_t n; (n = strText.find(L"\r\n")) != std::wstring::npos;) strText.replace(n, 2, L"/");
    return strText;
}

// Numbers, texts and trouble-shooting of a status, and what its raw record holds.
void FillFromStatus(const CPrinterStatus& status, StatusReport& report) {
    report.nRealStatusNo = status.GetRealStatusNo();
    report.nSimpleStatusNo = status.GetSimpleStatusNo();
    report.nNotifyStatusNo = status.GetNotifyStatusNo();
    status.GetStatusMessage(report.strMessage);
    status.GetSubMessage(report.strDetail);
    TroubleInfo trouble;
    report.nTroubleType = status.GetTroubleInfo(&trouble);
    report.nTroubleParam = trouble.nParam;

    RawStatusRecord record = {};
    // Without a raw record the numbers and texts above still stand, and bDecoded stays unset to
    // tell the renderers that codes, inks, job and paper are unknown.
    if (!status.GetRawStatus(record)) return;
    report.bDecoded = true;
    report.nStatusCode = record.bStatusCode;
    // 0xFF in the record means no error; it becomes -1, which the renderers show as "none" or
    // null.
    report.nErrorCode = record.bErrorCode == 0xFF ? -1 : record.bErrorCode;
    report.nPrintingState = status.GetPrintingState();
    for (size_t i = 0; i < record.bWarningCount && i < kMaxWarnings; ++i) report.vecWarnings.push_back(record.abWarning[i]);

    CPrnSlotInkInfo inks(report.strPrinter, GetModuleState().ResourceModule());
    for (size_t i = 0; i < record.bInkCount && i < kMaxInkSlots; ++i) {
        ReportInk ink;
        ink.nSlot = static_cast<int>(i);
        ink.wInkCode = record.awInkCode[i];
        ink.wColour = record.awInkColour[i];
        ink.nLevel = record.abInkRemain[i];
        if (const InkCodeRow* pRow = FindInkCode(ink.wInkCode)) ink.strType = pRow->pszTypeKey;
        if (ink.nSlot < kCartridgeSlots) {
            std::wstring strNumber;
            inks.GetSlotOrderNames(ink.wInkCode, ink.nSlot, ink.strName, strNumber);
            ink.strNumber = StackedToSlashes(strNumber);
        }
        report.vecInks.push_back(std::move(ink));
    }

    const size_t nNameLength = strnlen(record.szJobName, sizeof(record.szJobName));
    if (record.dwJobId != 0 || nNameLength != 0) {
        report.job.bPresent = true;
        report.job.dwId = record.dwJobId;
        const std::string strName(record.szJobName, nNameLength);
        if (!AnsiToWide(strName.c_str(), report.job.strName)) report.job.strName.clear();
    }
    if (record.bPaperRemainPresent) {
        report.paper.bPresent = true;
        report.paper.nKind = record.abPaperRemain[0];
        // High byte first: bytes 1 and 2 of 0x01 and 0x2C give 256 + 44 = 300, which PaperValue
        // turns into 3.00 m for kind 0.
        report.paper.uAmount = 256u * record.abPaperRemain[1] + record.abPaperRemain[2];
    }
}

// The shared state of one read: the worker and the waiting thread each hold a reference, and
// whoever lets go last deletes it, so a given-up worker never writes into freed memory.
struct ReadJob {
    // A copy, so that the worker needs nothing of the CBoundedStatusReader, which may be destroyed
    // while a given-up read still runs.
    PrinterIdentity identity;
    StatusReport report;
    CScopedKernelHandle hDone;
    LONG nRefs = 2;
};

// InterlockedDecrement returns the new count, so exactly one holder sees 0 and deletes. The caller
// must not touch the job afterwards.
void ReleaseJob(ReadJob* pJob) {
    if (::InterlockedDecrement(&pJob->nRefs) == 0) delete pJob;
}

// The event is set only after the report is complete, which lets the waiting side move it out
// without a lock. The reference is dropped last, because that may delete the job together with its
// event handle.
DWORD WINAPI ReadThreadMain(void* pParam) {
    auto* pJob = static_cast<ReadJob*>(pParam);
    ReadStatusReport(pJob->identity, pJob->report);
    ::SetEvent(pJob->hDone.Get());
    ReleaseJob(pJob);
    return 0;
}

}  // namespace

IdentityResult SetUpPrinterIdentity(const std::wstring& strPrinterName, PrinterIdentity& identity,
                                    CScopedModule& resource, std::wstring& strError) {
    CTraceScope trace(L"SetUpPrinterIdentity");
    identity = PrinterIdentity();
    identity.strPrinter = strPrinterName;
    {
        CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
        if (!printer.IsValid()) {
            trace.Write(L"Error : OpenPrinter : %d\n", static_cast<int>(::GetLastError()));
            strError = L"the spooler knows no printer \"" + strPrinterName + L"\"";
            return IdentityResult::UnknownPrinter;
        }
        // info owns the memory that pInfo and its strings point into, so driver and port are
        // copied before this block ends.
        const std::string info = GetPrinterInfo(printer.Get(), 2);
        const auto* pInfo = info.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
        if (pInfo == nullptr || pInfo->pDriverName == nullptr || *pInfo->pDriverName == L'\0') {
            trace.Write(L"Error : No driver name\n");
            strError = L"the printer \"" + strPrinterName + L"\" names no driver";
            return IdentityResult::UnknownPrinter;
        }
        identity.strDriver = pInfo->pDriverName;
        identity.strPort = pInfo->pPortName ? pInfo->pPortName : L"";
    }
    trace.Write(L"DriverName : %s, PortName : %s\n", identity.strDriver.c_str(), identity.strPort.c_str());

    if (GetHlxDrvRegData(strPrinterName, L"ModelID", identity.strModel) != 1 || identity.strModel.empty()) {
        trace.Write(L"Error : No ModelID\n");
        strError = L"the printer \"" + strPrinterName + L"\" uses the driver \"" + identity.strDriver +
                   L"\", whose install information names no \"ModelID\": it is not a printer of this package";
        return IdentityResult::NotThisPackage;
    }
    // A port is not needed for the read; the identity record insists on one.
    const std::wstring strPort = identity.strPort.empty() ? std::wstring(L"-") : identity.strPort;

    ModuleState& state = GetModuleState();
    // A status read leaves the user's settings alone: no entry is made, reset or removed, and
    // no defaults are written.
    const int nEnable = state.baseInfo.SetPrinterInformation(identity.strPrinter.c_str(), identity.strDriver.c_str(),
                                                             strPort.c_str(), identity.strModel.c_str(), nullptr,
                                                             nullptr, nullptr, SettingsKeyMode::FindOnly);
    UnbindDriverHelper();
    if (nEnable == PRNINFO_NONE) {
        trace.Write(L"Error : SetPrinterInformation\n");
        strError = L"the identity of the printer \"" + strPrinterName + L"\" cannot be completed";
        return IdentityResult::NoIdentity;
    }
    if (!state.baseInfo.ResDllName().empty()) {
        resource = LoadResourceLibrary(state.baseInfo.ResDllName());
        if (!resource.IsValid()) {
            trace.Write(L"Error : LoadLibrary %s : %d\n", state.baseInfo.ResDllName().c_str(),
                        static_cast<int>(::GetLastError()));
        }
    }
    // The module state gets the raw handle alone, while the caller's resource object keeps the
    // library; it has to outlive every read and report that loads texts.
    state.hResource = resource.Get();
    return IdentityResult::Ok;
}

// The one early way out is a reply that decodes. Every other path leaves its reason in strFailure
// and falls through to the substitute status at the end.
void ReadStatusReport(const PrinterIdentity& identity, StatusReport& report) {
    CTraceScope trace(L"ReadStatusReport");
    report = StatusReport();
    SetIdentity(identity, report);

    CGetPrinterStatus reader;
    BYTE* pStatus = nullptr;
    const int nResult = reader.ProcMain(identity.strPrinter.c_str(), &pStatus);
    // Holds the reply for all return paths; being declared before decoder and pDecoded, it is also
    // destroyed after them.
    CScopedGlobal buffer(static_cast<HGLOBAL>(pStatus));
    report.nReadResult = nResult;
    report.eReadStep = reader.LastStep();
    report.dwChannel = reader.LastChannelId();

    CStatusInfo decoder;
    decoder.SetProfile(GetModuleState().baseInfo.ProfileName().c_str());
    if (nResult > 0 && pStatus != nullptr) {
        if (ReplyKindOfChannel(report.dwChannel) != REPLYKIND_STATUS) {
            trace.Write(L"Error : Reply of channel %#lx is not decoded\n", report.dwChannel);
            report.strFailure = L"the printer's replies on its channel are of a format that is not decoded";
        } else {
            StatusPtr pDecoded(decoder.CreateStatusObject(report.dwChannel, pStatus, static_cast<size_t>(nResult), 0, 0, 0));
            if (pDecoded) {
                report.bReachable = true;
                FillFromStatus(*pDecoded, report);
                return;
            }
            trace.Write(L"Error : The reply does not decode\n");
            report.strFailure = L"the printer's reply does not decode";
        }
    } else {
        trace.Write(L"Error : Read : %d\n", nResult);
        report.strFailure = ReadFailureText(report.eReadStep, nResult);
    }

    int nSubstitute = STATUSNO_COMMUNICATION_ERROR;
    if (decoder.CheckPrinterOffline(identity.strPrinter)) {
        nSubstitute = STATUSNO_OFFLINE;
        report.strFailure = L"the spooler marks the printer offline; " + report.strFailure;
    }
    trace.Write(L"Substitute status : %d\n", nSubstitute);
    // No reply goes in, just the status number. bReachable stays unset, so the exit code is
    // "unreachable" whatever numbers and texts FillFromStatus adds.
    StatusPtr pSubstitute(decoder.CreateStatusObject(kSubstituteChannel, nullptr, 0, nSubstitute, 0, 0));
    if (pSubstitute) {
        FillFromStatus(*pSubstitute, report);
    } else {
        trace.Write(L"Error : No substitute status\n");
        report.nRealStatusNo = nSubstitute;
    }
}

// May run while a given-up worker is still busy, so it looks up the status row itself instead of
// using CStatusInfo and FillFromStatus.
void MakeGivenUpReport(const PrinterIdentity& identity, const std::wstring& strFailure, StatusReport& report) {
    report = StatusReport();
    SetIdentity(identity, report);
    report.strFailure = strFailure;
    report.nRealStatusNo = STATUSNO_COMMUNICATION_ERROR;
    const int nRow = SearchStatusInfo(ReplyKindOfChannel(kSubstituteChannel), STATUSNO_COMMUNICATION_ERROR);
    if (nRow < 0) return;
    const StatusInfoRow& row = g_aStatusInfoTable[nRow];
    report.nSimpleStatusNo = row.nSimpleStatusNo;
    report.nNotifyStatusNo = row.nNotifyStatusNo;
    const HINSTANCE hResource = GetModuleState().ResourceModule();
    report.strMessage = LoadResourceText(hResource, static_cast<UINT>(row.nMessageA));
    report.strDetail = LoadResourceText(hResource, static_cast<UINT>(row.nMessageB));
}

CBoundedStatusReader::CBoundedStatusReader(PrinterIdentity identity, DWORD dwBoundMs)
    : m_identity(std::move(identity)), m_dwBoundMs(dwBoundMs) {}

// Does not wait for a given-up worker; the owner has to ask HasRunningGivenUpWorker before it lets
// the process wind down.
CBoundedStatusReader::~CBoundedStatusReader() = default;

std::wstring CBoundedStatusReader::GivenUpText() const {
    return L"the status read did not finish within " + std::to_wstring(m_dwBoundMs / 1000) + L" s";
}

// Polls with a zero wait, so it does not block. Once the thread has ended its handle is dropped,
// which opens the way for the next Read.
bool CBoundedStatusReader::HasRunningGivenUpWorker() {
    if (!m_hGivenUp.IsValid()) return false;
    if (::WaitForSingleObject(m_hGivenUp.Get(), 0) == WAIT_TIMEOUT) return true;
    m_hGivenUp.Reset();
    return false;
}

CBoundedStatusReader::Outcome CBoundedStatusReader::Read(StatusReport& report, HANDLE hStop) {
    CTraceScope trace(L"CBoundedStatusReader::Read");
    // Answered at once, without waiting out the bound again, because a second worker would share
    // the module state. A watching caller gets this report each round until the old read ends.
    if (HasRunningGivenUpWorker()) {
        trace.Write(L"Error : An earlier read has not ended\n");
        MakeGivenUpReport(m_identity, GivenUpText(), report);
        return Outcome::GivenUp;
    }

    auto* pJob = new (std::nothrow) ReadJob;
    if (pJob != nullptr) {
        pJob->identity = m_identity;
        pJob->hDone.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
    CScopedKernelHandle thread;
    if (pJob != nullptr && pJob->hDone.IsValid()) {
        thread.Reset(::CreateThread(nullptr, 0, ReadThreadMain, pJob, 0, nullptr));
    }
    // One check for three failures: no memory for the job, no event or no thread. No worker holds
    // a reference then, so the job is deleted directly although nRefs is still 2; deleting null
    // does nothing.
    if (!thread.IsValid()) {
        trace.Write(L"Error : CreateThread : %d\n", static_cast<int>(::GetLastError()));
        delete pJob;
        MakeGivenUpReport(m_identity, L"no thread could be started for the read", report);
        return Outcome::Failed;
    }

    // The order matters: when both handles are signalled the wait returns the lower index, so a
    // finished read wins over a stop. Without hStop the count of 1 leaves the null entry out.
    HANDLE ahWait[2] = {pJob->hDone.Get(), hStop};
    const DWORD dwWait = ::WaitForMultipleObjects(hStop ? 2 : 1, ahWait, FALSE, m_dwBoundMs);
    if (dwWait == WAIT_OBJECT_0) {
        report = std::move(pJob->report);
        ReleaseJob(pJob);
        ::WaitForSingleObject(thread.Get(), INFINITE);  // it only returns now
        return Outcome::Read;
    }
    // Given up: the worker keeps its reference and frees the job when it ends.
    ReleaseJob(pJob);
    // The check at the top made sure that no earlier worker is replaced here. A stopped read is
    // remembered as well, not just an overrun.
    m_hGivenUp = std::move(thread);
    if (dwWait == WAIT_OBJECT_0 + 1) {
        trace.Write(L"Read stopped\n");
        MakeGivenUpReport(m_identity, L"the read was stopped", report);
        return Outcome::Stopped;
    }
    trace.Write(L"Error : The read did not finish within %lu ms\n", m_dwBoundMs);
    MakeGivenUpReport(m_identity, GivenUpText(), report);
    return Outcome::GivenUp;
}

}  // namespace pm
