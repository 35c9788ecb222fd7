// The exports of the monitoring frame that a printer driver's monitor calls while a job prints.
#include "core/frame/exports.h"

#include "core/frame/export_util.h"
#include "core/frame/module_state.h"
#include "core/frame/monitor_frame.h"
#include "shared/trace_log.h"
#include "window/print_completion.h"

using pm::TraceText;

// The identity is stored before the job block is looked at, because both ways on need it: the
// progress meter takes printer and port from the stored copy, and Attach takes the result of
// storing. A negative nInfo is not answered here; Attach turns it into 1.
extern "C" int __cdecl PrMonitoringStart(HWND hMonWnd, const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                         const wchar_t* pszPortName, const wchar_t* pszModelId,
                                         const wchar_t* pszProfileName, const wchar_t* pszResDllName,
                                         const void* pJobInfoBlock) {
    return pm::RunExport(L"PrMonitoringStart()", 1, [&] {
        pm::CTraceScope trace(L"PrMonitoringStart()");
        trace.Write(L"hMonWnd : %p, PrinterName : %s, DriverName : %s, PortName : %s, ModelID : %s, Profile : %s, "
                    L"ResDll : %s, JobInfo : %p\n",
                    static_cast<void*>(hMonWnd), TraceText(pszPrinterName), TraceText(pszDriverName),
                    TraceText(pszPortName), TraceText(pszModelId), TraceText(pszProfileName), TraceText(pszResDllName),
                    pJobInfoBlock);
        // Declared before the identity set-up, so that its destructor runs on each way out of the
        // body, also by an exception, and drops a driver helper that the set-up bound.
        pm::CUnbindOnReturn unbind;
        pm::ModuleState& state = pm::GetModuleState();
        const int nInfo = state.baseInfo.SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelId,
                                                               pszProfileName, pszResDllName, nullptr);
        DWORD dwJobId = 0;
        if (pJobInfoBlock != nullptr && pm::IsPrintingPortFile(pJobInfoBlock, &dwJobId)) {
            trace.Write(L"Printing to a file port : JobId %lu\n", dwJobId);
            pm::WaitForPrintingCompletion(state.baseInfo.PrinterName(), state.baseInfo.PortName(), dwJobId);
            // This path adds no library pin and no monitor buffer, so there is nothing
            // PrMonitoringEnd would have to undo for it.
            return 1;
        }
        const int nResult = pm::CMonitorFrame(state).Attach(hMonWnd, nInfo);
        trace.Write(L"Result : %d\n", nResult);
        return nResult;
    });
}

extern "C" int __cdecl PrGetChannel(unsigned long* pdwChannel) {
    const int nResult = pm::RunExport(L"PrGetChannel()", 1, [&] {
        pm::CTraceScope trace(L"PrGetChannel()");
        const int nResult = pm::CMonitorFrame(pm::GetModuleState()).GetChannel(pdwChannel);
        trace.Write(L"Result : %d, Channel : %#lx\n", nResult, pdwChannel ? *pdwChannel : 0UL);
        return nResult;
    });
    // Set again outside the body, because an exception may leave another value there: if
    // GetChannel stored 0x10 and the trace line after it threw, the result is 1 and the channel
    // must read 0.
    if (nResult != 0 && pdwChannel != nullptr) *pdwChannel = 0;
    return nResult;
}

// An exception is answered with 0, since 1 and 2 are both findings about a printer that was read.
extern "C" int __cdecl PrCheckModelID() {
    return pm::RunExport(L"PrCheckModelID()", 0, [&] {
        pm::CTraceScope trace(L"PrCheckModelID()");
        const int nResult = pm::CMonitorFrame(pm::GetModuleState()).CheckModelID();
        trace.Write(L"Result : %d\n", nResult);
        return nResult;
    });
}

// When an exception ends the read, the caller's variables may still hold what it put there,
// because GetStatus writes them together in its last step.
extern "C" int __cdecl PrGetStatus(int iEnableGetStatusErr, int* pbPopup, int* pbSoundPlay, int* pbPrinting,
                                   int* pnRealStatusNo, int* pnSimpleStatusNo) {
    // A failure of resources: -1.
    return pm::RunExport(L"PrGetStatus()", -1, [&] {
        pm::CTraceScope trace(L"PrGetStatus()");
        trace.Write(L"iEnableGetStatusErr : %d\n", iEnableGetStatusErr);
        const int nResult = pm::CMonitorFrame(pm::GetModuleState())
                                .GetStatus(iEnableGetStatusErr, pbPopup, pbSoundPlay, pbPrinting, pnRealStatusNo,
                                           pnSimpleStatusNo);
        trace.Write(L"Result : %d\n", nResult);
        return nResult;
    });
}

// dwChannel matters when PrGetChannel has recorded no channel mode; a recorded mode is used as it
// stands.
extern "C" int __cdecl PrGetTimerValue(unsigned long dwChannel, int* pnNetwork) {
    return pm::RunExport(L"PrGetTimerValue()", -1, [&] {
        pm::CTraceScope trace(L"PrGetTimerValue()");
        trace.Write(L"Channel : %#lx\n", dwChannel);
        const int nResult = pm::CMonitorFrame(pm::GetModuleState()).GetTimerValue(dwChannel, pnNetwork);
        trace.Write(L"Result : %d\n", nResult);
        return nResult;
    });
}

extern "C" int __cdecl PrMonitoringEnd() {
    return pm::RunExport(L"PrMonitoringEnd()", 1, [&] {
        pm::CTraceScope trace(L"PrMonitoringEnd()");
        const int nResult = pm::CMonitorFrame(pm::GetModuleState()).End();
        trace.Write(L"Result : %d\n", nResult);
        return nResult;
    });
}
