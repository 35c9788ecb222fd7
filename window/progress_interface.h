// The two ways to reach the driver's progress-meter component: its interface library loaded
// into this process (direct mode), or its remote procedure call service on the print server
// that prints the job (remote mode). Both carry the same VKMA_ operations; every result is a
// 32-bit value, nonzero = success unless stated. An interface object is used by one thread.
//
// Every call into the library or the remote service runs under the fault guard: a fault escaping
// from the library, or a remote call that fails (no server, a server gone mid-call), gives 0; a
// fault the library handles itself leaves its answer as it is.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "shared/win_util.h"

namespace pm {

enum class ProgressMode { None, Direct, Remote };

// Remote when the system is NT, the printer name is "\\server\..." with a non-empty server name,
// and the job was spooled with a data type that contains "EMF"; else direct.
ProgressMode ChooseProgressMode(bool bWindowsNT, const std::wstring& strPrinterName, const std::wstring& strDataType);

// Splits "\\server\printer" into its server name and the printer part after the server's
// backslash. False (outputs empty) when the name does not have that form.
bool SplitServerName(const std::wstring& strPrinterName, std::wstring& strServer, std::wstring& strPrinterPart);

// The printer name sent to the remote service: a name that begins with two backslashes is reduced
// to the part after the server name and its backslash.
std::wstring RemotePrinterName(const std::wstring& strPrinterName);

// The string binding of the remote service: "ncalrpc" without address or endpoint when the server
// is this computer or its name begins with "."; else "ncacn_np" to the server with the endpoint
// "\pipe\" + the service name (or the default service name when none is given).
struct RemoteBinding {
    std::wstring strProtocolSequence;
    std::wstring strNetworkAddress;
    std::wstring strEndpoint;
};
RemoteBinding MakeRemoteBinding(const std::wstring& strServer, const std::wstring& strServiceName,
                                const std::wstring& strLocalComputerName);

// Bytes a remote SetJobInfo sends for an item; 0 means none (the dummy data goes instead).
DWORD RemoteSetDataSize(DWORD dwItem, const void* pData);

// The operations with no interface behind them: every one gives 0. The two modes override them.
class CProgressInterface {
public:
    CProgressInterface() = default;
    virtual ~CProgressInterface() = default;
    CProgressInterface(const CProgressInterface&) = delete;
    CProgressInterface& operator=(const CProgressInterface&) = delete;

    virtual ProgressMode Mode() const { return ProgressMode::None; }

    // VKMA_Load / VKMA_Free: the instance handle (nonzero) or 0; Free gives nonzero on success.
    virtual DWORD Load(const std::wstring& strInterfaceName, const std::wstring& strPrinterName);
    virtual DWORD Free();
    // VKMA_Open: the meter handle (also kept by the object) or 0. VKMA_Close forgets it.
    virtual DWORD Open(const std::wstring& strPrinterName, const std::wstring& strPortName, DWORD dwLevel,
                       DWORD dwWindowsJobId);
    virtual DWORD Close();
    // VKMA_Test: nonzero while the meter has jobs. VKMA_GetCurrentJob: the meter job ID.
    virtual DWORD Test();
    virtual DWORD GetCurrentJob();
    // Operations on one meter job.
    virtual DWORD TestJob(DWORD dwJobId);
    virtual DWORD SetJobInfo(DWORD dwJobId, DWORD dwItem, const void* pData);
    virtual DWORD GetJobInfo(DWORD dwJobId, DWORD dwItem, void* pBuffer, DWORD dwBufferSize, DWORD* pdwReturned);
    virtual DWORD StartProgress(DWORD dwJobId);
    virtual DWORD EndProgress(DWORD dwJobId);

    DWORD MeterHandle() const { return m_hMeter; }

    // A new interface object of the mode; the server and service names matter in remote mode.
    static std::unique_ptr<CProgressInterface> Create(ProgressMode mode, const std::wstring& strServer,
                                                      const std::wstring& strServiceName);

protected:
    DWORD m_hMeter = 0;
};

// Direct mode: the library is loaded from the folder of the host program, and every call looks
// its entry point up by ordinal at the time of the call (a missing one gives 0).
class CDirectProgressInterface : public CProgressInterface {
public:
    CDirectProgressInterface() = default;
    ~CDirectProgressInterface() override;

    ProgressMode Mode() const override { return ProgressMode::Direct; }
    DWORD Load(const std::wstring& strInterfaceName, const std::wstring& strPrinterName) override;
    DWORD Free() override;
    DWORD Open(const std::wstring& strPrinterName, const std::wstring& strPortName, DWORD dwLevel,
               DWORD dwWindowsJobId) override;
    DWORD Close() override;
    DWORD Test() override;
    DWORD GetCurrentJob() override;
    DWORD TestJob(DWORD dwJobId) override;
    DWORD SetJobInfo(DWORD dwJobId, DWORD dwItem, const void* pData) override;
    DWORD GetJobInfo(DWORD dwJobId, DWORD dwItem, void* pBuffer, DWORD dwBufferSize, DWORD* pdwReturned) override;
    DWORD StartProgress(DWORD dwJobId) override;
    DWORD EndProgress(DWORD dwJobId) override;

    // Where Load looks for the library: beside the host program, or the name alone when the
    // program's path has no folder; a name that is a path already is used as it stands (loaded by
    // LoadOutsideLibrary, which refuses a relative one).
    static std::wstring LibraryPath(const std::wstring& strInterfaceName, const std::wstring& strHostProgramPath);

private:
    FARPROC Entry(WORD wOrdinal, const wchar_t* pszOperation) const;

    CScopedModule m_hLibrary;
};

// Remote mode: the remote procedure call service of the print server. The instance context from
// the Load procedure identifies the session; the meter handle is only kept.
class CRemoteProgressInterface : public CProgressInterface {
public:
    CRemoteProgressInterface(std::wstring strServer, std::wstring strServiceName);
    ~CRemoteProgressInterface() override;

    ProgressMode Mode() const override { return ProgressMode::Remote; }
    DWORD Load(const std::wstring& strInterfaceName, const std::wstring& strPrinterName) override;
    DWORD Free() override;
    DWORD Open(const std::wstring& strPrinterName, const std::wstring& strPortName, DWORD dwLevel,
               DWORD dwWindowsJobId) override;
    DWORD Close() override;
    DWORD Test() override;
    DWORD GetCurrentJob() override;
    DWORD TestJob(DWORD dwJobId) override;
    DWORD SetJobInfo(DWORD dwJobId, DWORD dwItem, const void* pData) override;
    DWORD GetJobInfo(DWORD dwJobId, DWORD dwItem, void* pBuffer, DWORD dwBufferSize, DWORD* pdwReturned) override;
    DWORD StartProgress(DWORD dwJobId) override;
    DWORD EndProgress(DWORD dwJobId) override;

    // The exception code of the last remote call that failed (0 after one that returned).
    unsigned long LastRpcFailure() const { return m_dwLastFailure; }

private:
    bool Bind();
    void DropBinding();
    template <class Fn>
    DWORD CallRemote(const wchar_t* pszOperation, Fn&& fn);

    std::wstring m_strServer;
    std::wstring m_strServiceName;
    void* m_hBinding = nullptr;   // RPC_BINDING_HANDLE
    void* m_hContext = nullptr;   // the instance context
    unsigned long m_dwLastFailure = 0;
};

}  // namespace pm
