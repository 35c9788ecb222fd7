#include "settings/entry_icon_check.h"

#include <windows.h>

#include "shared/trace_log.h"

namespace pm {

std::wstring EntryIconMutexName(const std::wstring& strPrinterName) {
    return L"ENTRY_ICON_DLG_MUOBJNAME_" + strPrinterName;
}

bool MultiEntryIconDlgCheck(const std::wstring& strPrinterName) {
    if (strPrinterName.empty()) return false;
    CTraceScope trace(L"MultiEntryIconDlgCheck");
    const std::wstring strName = EntryIconMutexName(strPrinterName);
    trace.Write(L"Mutex name = %s\n", strName.c_str());
    HANDLE hMutex = ::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, strName.c_str());
    if (hMutex == nullptr) return false;
    ::CloseHandle(hMutex);
    return true;
}

}  // namespace pm
