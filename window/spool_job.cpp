// PrDisplaySpoolJob's work: the printer's queue window through the shell. The shell's printer
// command is declared for shell version 6 on.
#ifndef _WIN32_IE
#define _WIN32_IE 0x0600
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "shared/driver_helper.h"
#include "shared/trace_log.h"
#include "window/detail.h"

namespace pm {

int DisplaySpoolJob(const wchar_t* pszPrinterName, HWND hWnd) {
    CTraceScope trace(L"PrDisplaySpoolJob");
    trace.Write(L"PrDisplaySpoolJob\n");
    const std::wstring strPrinterName = pszPrinterName != nullptr ? pszPrinterName : L"";
    const bool bWasBound = IsDriverHelperBound();
    BindDriverHelper(DRIVER_HELPER_BY_PRINTER, strPrinterName);
    int nResult = -1;
    if (!strPrinterName.empty()) {
        if (!::SHInvokePrinterCommandW(hWnd, PRINTACTION_OPEN, strPrinterName.c_str(), nullptr, TRUE)) {
            trace.Write(L"Error : SHInvokePrinterCommand : %lu\n", ::GetLastError());
        }
        nResult = 0;
    }
    if (!bWasBound) UnbindDriverHelper();
    return nResult;
}

}  // namespace pm
