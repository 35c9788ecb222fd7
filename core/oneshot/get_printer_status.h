// The one-shot status read: finds the bidirectional library from the driver's install
// information, loads and initialises it, checks the printer's model against the driver's,
// picks a status channel, reads one reply and releases everything again within one call.
// Shares nothing with the long-lived library binding.
#pragma once
#include <windows.h>

#include <string>

#include "core/binding/bxapi.h"
#include "core/oneshot/oneshot_result.h"

namespace pm {

class CGetPrinterStatus {
public:
    CGetPrinterStatus() = default;
    ~CGetPrinterStatus();
    CGetPrinterStatus(const CGetPrinterStatus&) = delete;
    CGetPrinterStatus& operator=(const CGetPrinterStatus&) = delete;

    // Reads one status reply. On a result > 0, *ppStatus is a zero-filled global-memory buffer
    // one byte longer than the reply, for the caller to free with GlobalFree; otherwise it is null.
    int ProcMain(const wchar_t* pszPrinterName, BYTE** ppStatus);

    // The channel identifier last opened (0 before any).
    unsigned long LastChannelId() const { return m_dwChannelId; }
    // The step the last ProcMain ended in: with a result of 0 or less, the step that failed.
    OneShotStep LastStep() const { return m_eStep; }

private:
    struct Entries {
        PFN_BXInitialize pInitialize = nullptr;
        PFN_BXRelease pRelease = nullptr;
        PFN_BXGetAvailableChannel pGetAvailableChannel = nullptr;
        PFN_BXOpenChannel pOpenChannel = nullptr;
        PFN_BXCloseChannel pCloseChannel = nullptr;
        PFN_BXGetStatus pGetStatus = nullptr;
        PFN_BXGetDeviceID pGetDeviceID = nullptr;
    };

    int StartProc(const std::wstring& strPrinterName);
    int LoadBxapi(const std::wstring& strPrinterName);
    bool SetBxapiFunc();
    int CheckModelID(const std::wstring& strPrinterName);
    int SelectChannel(const std::wstring& strPrinterName);
    int GetPrnStatus(int hChannel, BYTE** ppStatus);
    void EndProc(int hChannel);
    void Unload();

    HMODULE m_hBxapi = nullptr;
    Entries m_fn;
    unsigned long m_dwChannelId = 0;
    OneShotStep m_eStep = OneShotStep::None;
};

}  // namespace pm
