// The one-shot status exports.
#include "core/frame/exports.h"

#include <string>

#include "core/frame/export_util.h"
#include "core/oneshot/get_printer_status.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

extern "C" int __cdecl PrGetPrinterStatus(const char* pszPrinterName, BYTE** ppStatus) {
    // Cleared before anything can fail, because the check after the body frees the non-null
    // pointer it finds there; a leftover value of the caller's would otherwise reach GlobalFree.
    if (ppStatus != nullptr) *ppStatus = nullptr;
    // An exception means memory ran out: -56.
    const int nResult = pm::RunExport(L"PrGetPrinterStatus()", static_cast<int>(pm::GPS_NO_MEMORY), [&] {
        pm::CTraceScope trace(L"PrGetPrinterStatus()");
        trace.Write(L"PrinterName : %S\n", pszPrinterName ? pszPrinterName : "(null)");
        std::wstring strPrinterName;
        if (pszPrinterName != nullptr && !pm::AnsiToWide(pszPrinterName, strPrinterName)) {
            trace.Write(L"PrinterName Convert Error : %d\n", static_cast<int>(::GetLastError()));
            return static_cast<int>(pm::GPS_NO_MEMORY);
        }
        pm::CGetPrinterStatus reader;
        // A null name stays null for the reader, since strPrinterName is empty for a null and for
        // an empty name alike.
        int nRead = reader.ProcMain(pszPrinterName ? strPrinterName.c_str() : nullptr, ppStatus);
        trace.Write(L"PrGetPrinterStatus : %d\n", nRead);
        return nRead;
    });
    // Only a reply comes with a buffer, also when the read was cut short.
    if (nResult <= 0 && ppStatus != nullptr && *ppStatus != nullptr) {
        ::GlobalFree(*ppStatus);
        *ppStatus = nullptr;
    }
    return nResult;
}

extern "C" void __cdecl PrReleasePrinterStatus(BYTE* pStatus) {
    pm::RunExport(L"PrReleasePrinterStatus()", [&] {
        pm::CTraceScope trace(L"PrReleasePrinterStatus()");
        if (pStatus == nullptr) return;
        // GlobalFree returns null on success and the handle on failure. Memory from malloc or new
        // must not be passed in, as it does not belong to the global heap.
        if (::GlobalFree(pStatus) != nullptr) trace.Write(L"Error : Buffer Free\n");
    });
}
