// The one-shot status read: finds the bidirectional library from the driver's install
// information, loads and initialises it, checks the printer's model against the driver's,
// picks a status channel, reads one reply and releases everything again within one call.
// Shares nothing with the long-lived library binding.
#pragma once
#include <windows.h>

#include <string>

#include "core/binding/bxapi.h"

namespace pm {

// Results of ProcMain besides the reply size (> 0), 0 and the library's own results.
enum GetPrinterStatusResult : int {
    GPS_NO_PRINTER_NAME = -50,
    GPS_NO_BUFFER_POINTER = -51,
    GPS_NO_DRIVER = -52,
    GPS_LOAD_FAILED = -53,
    GPS_ENTRY_MISSING = -54,
    GPS_NO_STATUS_CHANNEL = -55,
    GPS_NO_MEMORY = -56,
    GPS_MODEL_MISMATCH = -57,
};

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
};

}  // namespace pm
