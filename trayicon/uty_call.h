// Utility calls: maintenance functions of the driver's utility library (nozzle check, head
// cleaning, gap alignment, automatic cleaning) run from the tray menu on a thread of their own,
// at most one at a time per printer across all processes. Holding the printer's named semaphore
// "HLX_UtyCall_OBJ_" + printer name (backslashes as slashes) means a call is running.
#pragma once
#include <windows.h>

#include <string>

#include "shared/win_util.h"

namespace pm {

class CUtyCall {
public:
    CUtyCall() = default;
    ~CUtyCall();
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;

    // TRUE when the command text names the model's utility library (the profile's "UTILITY" of
    // the model section, found through the driver's "Profile"), case-sensitively.
    static BOOL IsUtyCallMenu(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                              const std::wstring& strModelId, const std::wstring& strCommand);
    // Starts the call the command text names ("<library> /U<number>") on a new thread, unless a
    // call for this printer is running anywhere; does nothing then, or on a malformed text.
    void StartUtyCall(const std::wstring& strPrinterName, const std::wstring& strCommand);
    // bWait TRUE: blocks until no call is running and returns TRUE. bWait FALSE: FALSE while a
    // call is running, else TRUE. The semaphore is free again when either returns TRUE.
    BOOL CheckUtyCall(BOOL bWait);

    static std::wstring SemaphoreName(const std::wstring& strPrinterName);

private:
    static DWORD WINAPI ThreadProc(void* pParam);
    void UtyCallMain();

    // The printer name and the library path; set before the thread starts and left alone while
    // the semaphore is held.
    std::wstring m_strPrinterName;
    std::wstring m_strLibraryPath;
    int m_nFunction = 0;
    CScopedKernelHandle m_hSemaphore;
    CScopedKernelHandle m_hThread;
};

}  // namespace pm
