/*
 * Carries the VKMA_ operations to the progress-meter component, either through entry points of a
 * library in this process or through remote procedure calls to a print server. ChooseProgressMode
 * picks the way from the printer name and data type, Create makes the matching object, and the
 * caller then works through the base class alone. The order is Load, Open, the job operations,
 * Close, Free. In both modes each operation goes through one guarded helper, CallEntry or
 * CallRemote, which turns a fault into the result 0. The remote object also keeps a binding, which
 * outlives a single Load, and a context, which its other operations require.
 */
#include "window/progress_interface.h"

#include <rpc.h>

#include <cstring>

#include "shared/fault_guard.h"
#include "shared/outside_library.h"
#include "shared/trace_log.h"
#include "vkma_rpc.h"
#include "window/progress_defs.h"

// Memory the remote procedure call stubs allocate for this process.
extern "C" void* __RPC_USER MIDL_user_allocate(size_t cbSize) {
    // This must stay the same heap that MIDL_user_free uses, since a block allocated here is
    // released there. A failed allocation gives null.
    return ::HeapAlloc(::GetProcessHeap(), 0, cbSize);
}
extern "C" void __RPC_USER MIDL_user_free(void* pMemory) {
    if (pMemory != nullptr) ::HeapFree(::GetProcessHeap(), 0, pMemory);
}

namespace pm {

namespace {

bool BeginsWithTwoBackslashes(const std::wstring& strName) {
    return strName.size() >= 2 && strName[0] == L'\\' && strName[1] == L'\\';
}

}  // namespace

// For "\\srv\Laser" the next backslash is found at index 5, so the server is characters 2 to 4,
// "srv", and the printer part is "Laser". "\\srv" has no further backslash and "\\\Laser" has an
// empty server name, so both give false. "\\srv\" is accepted with an empty printer part.
bool SplitServerName(const std::wstring& strPrinterName, std::wstring& strServer, std::wstring& strPrinterPart) {
    // Both outputs are cleared before the first test, so no caller sees old text after a false
    // result.
    strServer.clear();
    strPrinterPart.clear();
    if (!BeginsWithTwoBackslashes(strPrinterName)) return false;
    const size_t nSlash = strPrinterName.find(L'\\', 2);
    if (nSlash == std::wstring::npos || nSlash == 2) return false;
    strServer = strPrinterName.substr(2, nSlash - 2);
    strPrinterPart = strPrinterName.substr(nSlash + 1);
    return true;
}

// The data type is searched for "EMF" anywhere and with case respected, so "NT EMF 1.008" counts
// and "RAW" does not. An empty data type, which ProgressMain passes when it did not ask the
// spooler, gives direct mode.
ProgressMode ChooseProgressMode(bool bWindowsNT, const std::wstring& strPrinterName, const std::wstring& strDataType) {
    std::wstring strServer, strPrinterPart;
    if (bWindowsNT && SplitServerName(strPrinterName, strServer, strPrinterPart) &&
        strDataType.find(L"EMF") != std::wstring::npos) {
        return ProgressMode::Remote;
    }
    return ProgressMode::Direct;
}

// A name without two leading backslashes comes back unchanged, and "\\srv\Laser" gives "Laser".
// "\\srv" names no printer and gives an empty string.
std::wstring RemotePrinterName(const std::wstring& strPrinterName) {
    if (!BeginsWithTwoBackslashes(strPrinterName)) return strPrinterName;
    const size_t nSlash = strPrinterName.find(L'\\', 2);
    return nSlash == std::wstring::npos ? std::wstring() : strPrinterName.substr(nSlash + 1);
}

RemoteBinding MakeRemoteBinding(const std::wstring& strServer, const std::wstring& strServiceName,
                                const std::wstring& strLocalComputerName) {
    RemoteBinding binding;
    // The empty checks come first because an empty server name has no first character to look at,
    // and because an empty computer name, which Bind passes when it could not be read, must not
    // match an empty server name.
    const bool bLocal = (!strServer.empty() && strServer[0] == L'.') ||
                        (!strLocalComputerName.empty() && EqualsNoCase(strServer, strLocalComputerName));
    if (bLocal) {
        binding.strProtocolSequence = L"ncalrpc";
        return binding;
    }
    binding.strProtocolSequence = L"ncacn_np";
    binding.strNetworkAddress = strServer;
    // With the service name "meter" the endpoint becomes "\pipe\meter". The doubled backslashes
    // are only the source notation.
    binding.strEndpoint = L"\\pipe\\" + (strServiceName.empty() ? std::wstring(kDefaultProgressService) : strServiceName);
    return binding;
}

// The remote call needs an explicit byte count, which the untyped pointer cannot give, so the size
// follows from the item. The caller's data must really hold that many bytes: item 21 reads 6 and
// item 102 reads 8, whatever was passed.
DWORD RemoteSetDataSize(DWORD dwItem, const void* pData) {
    if (pData == nullptr) return 0;
    switch (dwItem) {
        case 0:
        case 1:
            // Counts the terminating zero as well, so "abc" is sent as 4 bytes. The data must be a
            // zero-terminated string of single bytes.
            return static_cast<DWORD>(std::strlen(static_cast<const char*>(pData)) + 1);
        case 2:
            return 16;
        case 3:
        case 100:
        case 101:
        case 104:
        case 200:
        case 201:
        case 202:
        case 203:
            return 4;
        case 21:
            return 6;
        case 102:
        case 103:
            return 8;
        default:
            return 0;
    }
}

// ---- no mode ----

DWORD CProgressInterface::Load(const std::wstring&, const std::wstring&) { return 0; }
DWORD CProgressInterface::Free() { return 0; }
DWORD CProgressInterface::Open(const std::wstring&, const std::wstring&, DWORD, DWORD) { return 0; }
DWORD CProgressInterface::Close() { return 0; }
DWORD CProgressInterface::Test() { return 0; }
DWORD CProgressInterface::GetCurrentJob() { return 0; }
DWORD CProgressInterface::TestJob(DWORD) { return 0; }
DWORD CProgressInterface::SetJobInfo(DWORD, DWORD, const void*) { return 0; }
DWORD CProgressInterface::GetJobInfo(DWORD, DWORD, void*, DWORD, DWORD*) { return 0; }
DWORD CProgressInterface::StartProgress(DWORD) { return 0; }
DWORD CProgressInterface::EndProgress(DWORD) { return 0; }

// The caller owns the object and gets it unloaded: Load still has to be called on it. A mode other
// than the two real ones gives the base class, whose operations all return 0, so callers need no
// null test.
std::unique_ptr<CProgressInterface> CProgressInterface::Create(ProgressMode mode, const std::wstring& strServer,
                                                               const std::wstring& strServiceName) {
    switch (mode) {
        case ProgressMode::Direct:
            return std::make_unique<CDirectProgressInterface>();
        case ProgressMode::Remote:
            return std::make_unique<CRemoteProgressInterface>(strServer, strServiceName);
        default:
            return std::make_unique<CProgressInterface>();
    }
}

// ---- direct mode ----

CDirectProgressInterface::~CDirectProgressInterface() {
    // Close comes before Free because it looks up its entry point in the library. Both calls
    // belong in this destructor: in the base destructor they would reach the empty base versions,
    // and m_hLibrary would be gone.
    if (m_hMeter != 0) Close();
    if (m_hLibrary.IsValid()) Free();
}

// With the host "C:\App\host.exe" and the name "meter.dll", the last backslash is at index 6, so
// the folder "C:\App\" is kept and the result is "C:\App\meter.dll". A name that contains a
// backslash, slash or colon counts as a path and is returned unchanged.
std::wstring CDirectProgressInterface::LibraryPath(const std::wstring& strInterfaceName,
                                                   const std::wstring& strHostProgramPath) {
    if (strInterfaceName.find_first_of(L"\\/:") != std::wstring::npos) return strInterfaceName;
    const size_t nSlash = strHostProgramPath.find_last_of(L'\\');
    if (nSlash == std::wstring::npos) return strInterfaceName;
    return strHostProgramPath.substr(0, nSlash + 1) + strInterfaceName;
}

DWORD CDirectProgressInterface::Load(const std::wstring& strInterfaceName, const std::wstring& strPrinterName) {
    CTraceScope trace(L"CProgressInterface::VKMA_Load");
    // A second Load replaces the library, so the old one is released first. A failed second Load
    // therefore leaves no library loaded.
    if (m_hLibrary.IsValid()) Free();
    wchar_t szHost[MAX_PATH] = {};
    // GetModuleFileNameW returns the buffer size when the path was cut, so only a length below
    // MAX_PATH is a whole path. Otherwise LibraryPath gets an empty host path and returns the name
    // alone.
    const DWORD dwLength = ::GetModuleFileNameW(nullptr, szHost, MAX_PATH);
    const std::wstring strPath =
        LibraryPath(strInterfaceName, dwLength > 0 && dwLength < MAX_PATH ? std::wstring(szHost, dwLength) : L"");
    // Not under the fault guard: leaving the loader half-way would leave its lock held. The loader
    // itself turns a fault in the library's start-up into a failed load.
    CScopedModule library = LoadOutsideLibrary(strPath);
    if (!library.IsValid()) {
        trace.Write(L"LoadLibrary(%s) for %s failed: %u\n", strPath.c_str(), strPrinterName.c_str(), ::GetLastError());
        return 0;
    }
    // The member is set only after a successful load, so m_hLibrary.IsValid() tells the other
    // methods whether there is a library to call.
    m_hLibrary = std::move(library);
    trace.Write(L"loaded %s\n", strPath.c_str());
    return 1;
}

DWORD CDirectProgressInterface::Free() {
    if (!m_hLibrary.IsValid()) return 0;
    m_hLibrary.Reset();
    return 1;
}

// GetProcAddress takes an ordinal in place of a name when the value sits in the low word of the
// pointer and the rest is zero, which the widening from WORD ensures. The address is looked up for
// each call, so none is kept past Free. The operation name serves only the trace.
FARPROC CDirectProgressInterface::Entry(WORD wOrdinal, const wchar_t* pszOperation) const {
    FARPROC pfn = m_hLibrary.IsValid()
                      ? ::GetProcAddress(m_hLibrary.Get(), reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(wOrdinal)))
                      : nullptr;
    if (pfn == nullptr) {
        CTraceScope trace(L"CProgressInterface::Entry");
        trace.Write(L"*** Error *** : %s (ordinal %u) not found\n", pszOperation, static_cast<unsigned>(wOrdinal));
    }
    return pfn;
}

namespace {

// Calls an entry point of the library under the fault guard; 0 when it is missing or faulted.
template <class Pfn, class... Args>
DWORD CallEntry(FARPROC pfnEntry, const wchar_t* pszOperation, Args... args) {
    if (pfnEntry == nullptr) return 0;
    Pfn pfn = reinterpret_cast<Pfn>(reinterpret_cast<void*>(pfnEntry));
    DWORD dwResult = 0;
    // The lambda writes the result through a reference. The value is used only when Guarded
    // reports that the call came back, so a partly finished call never leaks a result.
    if (!Guarded([&] { dwResult = pfn(args...); })) {
        CTraceScope trace(L"CProgressInterface::CallEntry");
        trace.Write(L"*** Error *** : fault inside %s\n", pszOperation);
        return 0;
    }
    return dwResult;
}

}  // namespace

DWORD CDirectProgressInterface::Open(const std::wstring& strPrinterName, const std::wstring& strPortName,
                                     DWORD dwLevel, DWORD dwWindowsJobId) {
    // The library gets the address of this local, which is valid only until Open returns.
    const DWORD dwData = dwWindowsJobId;
    m_hMeter = CallEntry<PFN_VKMA_OPEN>(Entry(VKMA_ORDINAL_OPEN, L"VKMA_Open"), L"VKMA_Open", strPrinterName.c_str(),
                                        strPortName.c_str(), dwLevel, static_cast<const void*>(&dwData));
    return m_hMeter;
}

DWORD CDirectProgressInterface::Close() {
    // The handle is cleared before the call, so the destructor does not close the same meter again
    // even when the library faults here.
    const DWORD hMeter = m_hMeter;
    m_hMeter = 0;
    return CallEntry<PFN_VKMA_CLOSE>(Entry(VKMA_ORDINAL_CLOSE, L"VKMA_Close"), L"VKMA_Close", hMeter);
}

DWORD CDirectProgressInterface::Test() {
    return CallEntry<PFN_VKMA_TEST>(Entry(VKMA_ORDINAL_TEST, L"VKMA_Test"), L"VKMA_Test", m_hMeter);
}

DWORD CDirectProgressInterface::GetCurrentJob() {
    return CallEntry<PFN_VKMA_GETCURRENTJOB>(Entry(VKMA_ORDINAL_GETCURRENTJOB, L"VKMA_GetCurrentJob"),
                                             L"VKMA_GetCurrentJob", m_hMeter);
}

DWORD CDirectProgressInterface::TestJob(DWORD dwJobId) {
    return CallEntry<PFN_VKMA_TESTJOB>(Entry(VKMA_ORDINAL_TESTJOB, L"VKMA_TestJob"), L"VKMA_TestJob", m_hMeter, dwJobId);
}

DWORD CDirectProgressInterface::SetJobInfo(DWORD dwJobId, DWORD dwItem, const void* pData) {
    return CallEntry<PFN_VKMA_SETJOBINFO>(Entry(VKMA_ORDINAL_SETJOBINFO, L"VKMA_SetJobInfo"), L"VKMA_SetJobInfo",
                                          m_hMeter, dwJobId, dwItem, pData);
}

DWORD CDirectProgressInterface::GetJobInfo(DWORD dwJobId, DWORD dwItem, void* pBuffer, DWORD dwBufferSize,
                                           DWORD* pdwReturned) {
    // The library always gets a valid place for the count, even when the caller passes null. The
    // count stays 0 when the entry point is missing.
    DWORD dwReturned = 0;
    const DWORD dwResult = CallEntry<PFN_VKMA_GETJOBINFO>(Entry(VKMA_ORDINAL_GETJOBINFO, L"VKMA_GetJobInfo"),
                                                          L"VKMA_GetJobInfo", m_hMeter, dwJobId, dwItem, pBuffer,
                                                          dwBufferSize, &dwReturned);
    if (pdwReturned != nullptr) *pdwReturned = dwReturned;
    return dwResult;
}

DWORD CDirectProgressInterface::StartProgress(DWORD dwJobId) {
    return CallEntry<PFN_VKMA_STARTPROGRESS>(Entry(VKMA_ORDINAL_STARTPROGRESS, L"VKMA_StartProgress"),
                                             L"VKMA_StartProgress", m_hMeter, dwJobId);
}

DWORD CDirectProgressInterface::EndProgress(DWORD dwJobId) {
    return CallEntry<PFN_VKMA_ENDPROGRESS>(Entry(VKMA_ORDINAL_ENDPROGRESS, L"VKMA_EndProgress"),
                                           L"VKMA_EndProgress", m_hMeter, dwJobId);
}

// ---- remote mode ----

CRemoteProgressInterface::CRemoteProgressInterface(std::wstring strServer, std::wstring strServiceName)
    : m_strServer(std::move(strServer)), m_strServiceName(std::move(strServiceName)) {}

// Teardown runs against the order of setup, which is binding, context, meter. Close needs the
// context and returns at once without it, so it must come before Free, and the binding goes last.
CRemoteProgressInterface::~CRemoteProgressInterface() {
    if (m_hMeter != 0) Close();
    if (m_hContext != nullptr) Free();
    DropBinding();
}

// Runs one client stub and notes how it ended. A result of 0 can mean that the server answered 0
// or that the call failed. LastRpcFailure tells them apart, because the code is reset to 0 after
// each call that returned.
template <class Fn>
DWORD CRemoteProgressInterface::CallRemote(const wchar_t* pszOperation, Fn&& fn) {
    DWORD dwResult = 0;
    unsigned long dwCode = 0;
    if (!GuardedRpc([&] { dwResult = fn(); }, &dwCode)) {
        m_dwLastFailure = dwCode;
        CTraceScope trace(L"CProgressInterface::CallRemote");
        trace.Write(L"*** Error *** : %s failed, exception %u (0x%08x)\n", pszOperation, dwCode, dwCode);
        return 0;
    }
    m_dwLastFailure = 0;
    return dwResult;
}

// Makes the binding once and keeps it, so a later Load on the same object reuses it. Creating a
// binding does not contact the server, so an unreachable one shows up only in the first remote
// call.
bool CRemoteProgressInterface::Bind() {
    if (m_hBinding != nullptr) return true;
    CTraceScope trace(L"CProgressInterface::Bind");
    wchar_t szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD dwSize = MAX_COMPUTERNAME_LENGTH + 1;
    // An unreadable computer name becomes an empty one, and MakeRemoteBinding then treats a server
    // as local only when its name begins with a dot.
    if (!::GetComputerNameW(szComputer, &dwSize)) szComputer[0] = L'\0';
    const RemoteBinding binding = MakeRemoteBinding(m_strServer, m_strServiceName, szComputer);
    RPC_WSTR pszBinding = nullptr;
    // Parts that are empty go in as null, meaning absent. A local binding has neither address nor
    // endpoint, so it depends on this.
    auto Text = [](const std::wstring& str) {
        return str.empty() ? nullptr : reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(str.c_str()));
    };
    RPC_STATUS status = ::RpcStringBindingComposeW(nullptr, Text(binding.strProtocolSequence),
                                                   Text(binding.strNetworkAddress), Text(binding.strEndpoint),
                                                   nullptr, &pszBinding);
    if (status != RPC_S_OK) {
        trace.Write(L"*** Error *** : RpcStringBindingCompose = %d\n", static_cast<int>(status));
        return false;
    }
    RPC_BINDING_HANDLE hBinding = nullptr;
    status = ::RpcBindingFromStringBindingW(pszBinding, &hBinding);
    trace.Write(L"binding %s = %d\n", reinterpret_cast<const wchar_t*>(pszBinding), static_cast<int>(status));
    ::RpcStringFreeW(&pszBinding);
    // The binding string is already freed at this point, so both outcomes release it. The member
    // is set only on success, which lets the next Load try again.
    if (status != RPC_S_OK) return false;
    m_hBinding = hBinding;
    return true;
}

// Does nothing without a binding and clears the member after freeing, so a repeated call does no
// harm.
void CRemoteProgressInterface::DropBinding() {
    if (m_hBinding != nullptr) {
        RPC_BINDING_HANDLE hBinding = m_hBinding;
        ::RpcBindingFree(&hBinding);
        m_hBinding = nullptr;
    }
}

DWORD CRemoteProgressInterface::Load(const std::wstring& strInterfaceName, const std::wstring& strPrinterName) {
    CTraceScope trace(L"CProgressInterface::VKMA_Load");
    // Ends an earlier session on the server before its context would be overwritten.
    if (m_hContext != nullptr) Free();
    if (!Bind()) return 0;
    VKMA_CONTEXT hContext = nullptr;
    const wchar_t* pszPrinter = strPrinterName.c_str();
    const wchar_t* pszInterface = strInterfaceName.c_str();
    RPC_BINDING_HANDLE hBinding = m_hBinding;
    const DWORD dwInstance = CallRemote(L"VKMA_Load", [&] {
        return static_cast<DWORD>(VkmaRpcLoad(hBinding, &hContext, pszPrinter, pszInterface));
    });
    if (dwInstance == 0) {
        // A context the server handed out with a failure is of no use either.
        if (hContext != nullptr) ::RpcSsDestroyClientContext(&hContext);
        trace.Write(L"*** Error *** : remote load of %s failed\n", pszInterface);
        return 0;
    }
    // Kept only after success, so a non-null context means that Load succeeded. The other
    // operations return 0 without a remote call while it is null.
    m_hContext = hContext;
    return dwInstance;
}

// The stub gets the address of a local copy, which it sets to null when the server has released
// the context. The member is cleared whatever the result, and the binding stays for another Load.
DWORD CRemoteProgressInterface::Free() {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    const DWORD dwResult = CallRemote(L"VKMA_Free", [&] { return static_cast<DWORD>(VkmaRpcFree(&hContext)); });
    // When the server could not be reached the context still holds the client's resources.
    if (hContext != nullptr) ::RpcSsDestroyClientContext(&hContext);
    m_hContext = nullptr;
    return dwResult;
}

DWORD CRemoteProgressInterface::Open(const std::wstring& strPrinterName, const std::wstring& strPortName,
                                     DWORD dwLevel, DWORD dwWindowsJobId) {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    // The server is already addressed by the binding, so "\\srv\Laser" is sent as "Laser".
    const std::wstring strRemotePrinter = RemotePrinterName(strPrinterName);
    const wchar_t* pszPrinter = strRemotePrinter.c_str();
    const wchar_t* pszPort = strPortName.c_str();
    const DWORD dwData = dwWindowsJobId;
    const DWORD hMeter = CallRemote(L"VKMA_Open", [&] {
        return static_cast<DWORD>(VkmaRpcOpen(hContext, pszPrinter, pszPort, dwLevel, sizeof(dwData),
                                              reinterpret_cast<const byte*>(&dwData)));
    });
    // Stored even when it is 0, so after a failed Open the destructor does not try to close a
    // meter. Later operations identify the session by the context, not by this handle.
    m_hMeter = hMeter;
    return hMeter;
}

DWORD CRemoteProgressInterface::Close() {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    const DWORD dwResult = CallRemote(L"VKMA_Close", [&] { return static_cast<DWORD>(VkmaRpcClose(hContext)); });
    // Only the answer 1 counts as closed. After another result the handle stays set, and the
    // destructor calls Close once more.
    if (dwResult == 1) m_hMeter = 0;
    return dwResult;
}

DWORD CRemoteProgressInterface::Test() {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    return CallRemote(L"VKMA_Test", [&] { return static_cast<DWORD>(VkmaRpcTest(hContext)); });
}

DWORD CRemoteProgressInterface::GetCurrentJob() {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    return CallRemote(L"VKMA_GetCurrentJob", [&] { return static_cast<DWORD>(VkmaRpcGetCurrentJob(hContext)); });
}

DWORD CRemoteProgressInterface::TestJob(DWORD dwJobId) {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    return CallRemote(L"VKMA_TestJob", [&] { return static_cast<DWORD>(VkmaRpcTestJob(hContext, dwJobId)); });
}

DWORD CRemoteProgressInterface::SetJobInfo(DWORD dwJobId, DWORD dwItem, const void* pData) {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    // Null data or an item that RemoteSetDataSize does not list gives 0, and then the dummy bytes
    // are sent instead of the caller's data. A new item therefore needs an entry there before its
    // data can travel.
    DWORD dwSize = RemoteSetDataSize(dwItem, pData);
    const byte* pSent = static_cast<const byte*>(pData);
    if (dwSize == 0) {
        // Never an empty buffer on the wire.
        pSent = reinterpret_cast<const byte*>(kVkmaDummyData);
        dwSize = VKMA_DUMMY_DATA_SIZE;
    }
    return CallRemote(L"VKMA_SetJobInfo",
                      [&] { return static_cast<DWORD>(VkmaRpcSetJobInfo(hContext, dwJobId, dwItem, dwSize, pSent)); });
}

DWORD CRemoteProgressInterface::GetJobInfo(DWORD dwJobId, DWORD dwItem, void* pBuffer, DWORD dwBufferSize,
                                           DWORD* pdwReturned) {
    // Set before the context test, so the caller's count is defined even when no call is made.
    if (pdwReturned != nullptr) *pdwReturned = 0;
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    byte abDummy[VKMA_DUMMY_DATA_SIZE];
    byte* pReceive = static_cast<byte*>(pBuffer);
    DWORD dwSize = dwBufferSize;
    // A caller that gives no buffer still gets the result and the returned count. The bytes
    // themselves land in abDummy and are discarded.
    if (pBuffer == nullptr || dwBufferSize == 0) {
        std::memcpy(abDummy, kVkmaDummyData, VKMA_DUMMY_DATA_SIZE);
        pReceive = abDummy;
        dwSize = VKMA_DUMMY_DATA_SIZE;
    }
    ULONG dwReturned = 0;
    const DWORD dwResult = CallRemote(L"VKMA_GetJobInfo", [&] {
        return static_cast<DWORD>(VkmaRpcGetJobInfo(hContext, dwJobId, dwItem, dwSize, pReceive, &dwReturned));
    });
    if (pdwReturned != nullptr) *pdwReturned = dwReturned;
    return dwResult;
}

DWORD CRemoteProgressInterface::StartProgress(DWORD dwJobId) {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    return CallRemote(L"VKMA_StartProgress",
                      [&] { return static_cast<DWORD>(VkmaRpcStartProgress(hContext, dwJobId)); });
}

DWORD CRemoteProgressInterface::EndProgress(DWORD dwJobId) {
    if (m_hContext == nullptr) return 0;
    VKMA_CONTEXT hContext = m_hContext;
    return CallRemote(L"VKMA_EndProgress", [&] { return static_cast<DWORD>(VkmaRpcEndProgress(hContext, dwJobId)); });
}

}  // namespace pm
