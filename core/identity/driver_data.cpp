/*
 * Both lookups work in two steps: the printer name gives the driver name, and the driver name
 * gives the key that is read from the install information. Only a failure of the first step is
 * reported as an error; an absent value still returns 1.
 */
#include "core/identity/driver_data.h"

#include <windows.h>
#include <winspool.h>

#include "shared/install_info.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

int GetHlxDrvRegData(const std::wstring& strPrinterName, const std::wstring& strValueName, std::wstring& strOut) {
    CTraceScope trace(L"GetHlxDrvRegData");
    // Cleared first, so the caller gets an empty string, not an old value, on HLX_ERR_NO_DRIVER.
    strOut.clear();
    std::wstring strDriverName;
    if (!GetPrinterDriverName(strPrinterName, strDriverName)) {
        trace.Write(L"Error : Get Driver Name : %s (%d)\n", strPrinterName.c_str(), static_cast<int>(::GetLastError()));
        return HLX_ERR_NO_DRIVER;
    }
    strOut = GetInstallInfoString(strPrinterName, HlxDriverKey(strDriverName), strValueName);
    trace.Write(L"%s = %s\n", strValueName.c_str(), strOut.c_str());
    return 1;
}

int GetHlxDrvRegNumber(const std::wstring& strPrinterName, const std::wstring& strValueName, int32_t& nOut) {
    CTraceScope trace(L"GetHlxDrvRegNumber");
    // A stored -1 cannot be told from an absent value, since both come back as -1 with result 1.
    nOut = -1;
    std::wstring strDriverName;
    if (!GetPrinterDriverName(strPrinterName, strDriverName)) {
        trace.Write(L"Error : Get Driver Name : %s (%d)\n", strPrinterName.c_str(), static_cast<int>(::GetLastError()));
        return HLX_ERR_NO_DRIVER;
    }
    nOut = GetInstallInfoNumber(strPrinterName, HlxDriverKey(strDriverName), strValueName);
    trace.Write(L"%s = %d\n", strValueName.c_str(), static_cast<int>(nOut));
    return 1;
}

}  // namespace pm
