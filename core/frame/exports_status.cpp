// The one-shot status exports.
#include "core/frame/exports.h"

#include <string>

#include "core/oneshot/get_printer_status.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

extern "C" int __cdecl PrGetPrinterStatus(const char* pszPrinterName, BYTE** ppStatus) {
    pm::CTraceScope trace(L"PrGetPrinterStatus()");
    trace.Write(L"PrinterName : %S\n", pszPrinterName ? pszPrinterName : "(null)");
    // Cleared before anything can fail, so the caller can hand the pointer to
    // PrReleasePrinterStatus after an error too.
    if (ppStatus != nullptr) *ppStatus = nullptr;
    std::wstring strPrinterName;
    // A null name skips the conversion and reaches ProcMain as null, not as an empty string.
    if (pszPrinterName != nullptr && !pm::AnsiToWide(pszPrinterName, strPrinterName)) {
        trace.Write(L"PrinterName Convert Error : %d\n", static_cast<int>(::GetLastError()));
        return pm::GPS_NO_MEMORY;
    }
    pm::CGetPrinterStatus reader;
    int nResult = reader.ProcMain(pszPrinterName ? strPrinterName.c_str() : nullptr, ppStatus);
    trace.Write(L"PrGetPrinterStatus : %d\n", nResult);
    return nResult;
}

extern "C" void __cdecl PrReleasePrinterStatus(BYTE* pStatus) {
    pm::CTraceScope trace(L"PrReleasePrinterStatus()");
    if (pStatus == nullptr) return;
    // GlobalFree returns null on success and the handle itself on failure. The buffer must
    // therefore come from the global heap; memory from new or malloc cannot be released here.
    if (::GlobalFree(pStatus) != nullptr) trace.Write(L"Error : Buffer Free\n");
}
