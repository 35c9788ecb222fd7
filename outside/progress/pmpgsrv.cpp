// pmpgsrv.exe: stand-in for the progress-meter service of a print server. It serves the remote
// interface of vkma_rpc.idl from the simulated jobs of the instance PMSIM_INSTANCE names.
//
//   pmpgsrv [service-name]
//
// Listens on the named pipe "\pipe\<service-name>" ("\pipe\VOREK_PM_RPCV2_02" when none is given)
// and on local calls. Signals "Local\PmPgSim_<instance>_Ready" when it listens and ends when
// "Local\PmPgSim_<instance>_Stop" is set. The local endpoint is registered in the endpoint mapper,
// so that a client binding without an endpoint finds it, from a thread of its own: the system's
// RPC service that keeps the mapper can take many seconds to start in a fresh Wine prefix. The
// shared state tells when the registration is done. An interface library name given to Load is
// accepted when a file of that name lies beside this program.
#include <windows.h>

#include <cstdio>
#include <string>

#include "outside/progress/pgsim_shared.h"
#include "vkma_rpc.h"
#include "window/progress_defs.h"

namespace {

using namespace pgsim;

CJobEngine g_engine;

// One session of a client, created by Load and given back as its context.
struct ServerInstance {
    DWORD dwMagic;
    DWORD hMeter;
};
constexpr DWORD kInstanceMagic = 0x4D47504B;

ServerInstance* InstanceOf(VKMA_CONTEXT hContext) {
    auto* pInstance = static_cast<ServerInstance*>(hContext);
    return pInstance != nullptr && pInstance->dwMagic == kInstanceMagic ? pInstance : nullptr;
}

std::wstring ProgramFolder() {
    wchar_t szPath[MAX_PATH] = {};
    const DWORD dwLength = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring strPath(szPath, dwLength);
    const size_t nSlash = strPath.rfind(L'\\');
    return nSlash == std::wstring::npos ? std::wstring(L".") : strPath.substr(0, nSlash);
}

bool InterfaceLibraryExists(const wchar_t* pszName) {
    if (pszName == nullptr || *pszName == L'\0' || wcspbrk(pszName, L"\\/:") != nullptr) return false;
    const DWORD dwAttributes = GetFileAttributesW((ProgramFolder() + L"\\" + pszName).c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The endpoint mapper runs in the system's RPC service: start it unless it runs or is starting,
// and wait (at most dwTimeoutMs) until it runs.
void StartRpcService(DWORD dwTimeoutMs) {
    SC_HANDLE hManager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (hManager == nullptr) return;
    SC_HANDLE hService = OpenServiceW(hManager, L"RpcSs", SERVICE_START | SERVICE_QUERY_STATUS);
    if (hService != nullptr) {
        SERVICE_STATUS status = {};
        if (QueryServiceStatus(hService, &status) && status.dwCurrentState == SERVICE_STOPPED) {
            StartServiceW(hService, 0, nullptr);
        }
        const ULONGLONG qwStart = GetTickCount64();
        while (QueryServiceStatus(hService, &status) && status.dwCurrentState != SERVICE_RUNNING &&
               GetTickCount64() - qwStart < dwTimeoutMs) {
            Sleep(100);
        }
        CloseServiceHandle(hService);
    }
    CloseServiceHandle(hManager);
}

RPC_BINDING_VECTOR* g_pBindings = nullptr;
volatile LONG g_lStopping = 0;
volatile LONG g_lRegistered = 0;

DWORD WINAPI RegisterEndpoints(LPVOID) {
    StartRpcService(60000);
    const ULONGLONG qwStart = GetTickCount64();
    RPC_STATUS lastStatus = RPC_S_OK;
    while (g_lStopping == 0 && GetTickCount64() - qwStart < 120000) {
        // Replaces the registration of a service of before that ended without taking it back.
        const RPC_STATUS status = RpcEpRegisterW(VkmaProgress_v1_0_s_ifspec, g_pBindings, nullptr,
                                                 reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"progress-meter stand-in")));
        if (status == RPC_S_OK) {
            InterlockedExchange(&g_lRegistered, 1);
            CJobShared::CLock lock(g_engine.Shared());
            if (lock.Locked()) g_engine.Shared().State()->serviceRegistered = 1;
            return 0;
        }
        if (status != lastStatus) {
            fwprintf(stderr, L"pmpgsrv: endpoint mapper not reachable yet (%ld); trying again\n", static_cast<long>(status));
            lastStatus = status;
        }
        Sleep(500);
    }
    return 1;
}

void SetServicePid(DWORD dwPid) {
    CJobShared::CLock lock(g_engine.Shared());
    if (!lock.Locked()) return;
    g_engine.Shared().State()->servicePid = dwPid;
    g_engine.Shared().State()->serviceRegistered = 0;
}

}  // namespace

extern "C" {

void* __RPC_USER MIDL_user_allocate(size_t cbSize) { return HeapAlloc(GetProcessHeap(), 0, cbSize); }
void __RPC_USER MIDL_user_free(void* pMemory) {
    if (pMemory != nullptr) HeapFree(GetProcessHeap(), 0, pMemory);
}

// A client that went away without Free: its meter is closed and its session dropped.
void __RPC_USER VKMA_CONTEXT_rundown(VKMA_CONTEXT hContext) {
    if (ServerInstance* pInstance = InstanceOf(hContext)) {
        if (pInstance->hMeter != 0) g_engine.CloseMeter(pInstance->hMeter);
        pInstance->dwMagic = 0;
        delete pInstance;
    }
}

ULONG VkmaRpcReserved0(handle_t) { return 0; }
ULONG VkmaRpcReserved3(handle_t) { return 0; }
ULONG VkmaRpcReserved4(handle_t) { return 0; }
ULONG VkmaRpcReserved5(handle_t) { return 0; }
ULONG VkmaRpcReserved9(handle_t) { return 0; }
ULONG VkmaRpcReserved10(handle_t) { return 0; }
ULONG VkmaRpcReserved14(handle_t) { return 0; }

ULONG VkmaRpcLoad(handle_t, VKMA_CONTEXT* phContext, const wchar_t* pszPrinterName, const wchar_t* pszInterfaceName) {
    *phContext = nullptr;
    if (!g_engine.Enter(Op::Load)) return 0;
    g_engine.RecordLoad(pszPrinterName, pszInterfaceName);
    if (!InterfaceLibraryExists(pszInterfaceName)) return 0;
    *phContext = new ServerInstance{kInstanceMagic, 0};
    return 1;
}

ULONG VkmaRpcFree(VKMA_CONTEXT* phContext) {
    ServerInstance* pInstance = InstanceOf(*phContext);
    if (pInstance == nullptr || !g_engine.Enter(Op::Free)) return 0;
    if (pInstance->hMeter != 0) g_engine.CloseMeter(pInstance->hMeter);
    pInstance->dwMagic = 0;
    delete pInstance;
    *phContext = nullptr;
    return 1;
}

ULONG VkmaRpcOpen(VKMA_CONTEXT hContext, const wchar_t* pszPrinterName, const wchar_t* pszPortName, ULONG dwLevel,
                  ULONG dwDataSize, const byte* pData) {
    ServerInstance* pInstance = InstanceOf(hContext);
    if (pInstance == nullptr) return 0;
    const uint32_t hMeter = g_engine.OpenMeter(pszPrinterName, pszPortName, dwLevel, pData, dwDataSize);
    if (hMeter != 0) pInstance->hMeter = hMeter;
    return hMeter;
}

ULONG VkmaRpcClose(VKMA_CONTEXT hContext) {
    ServerInstance* pInstance = InstanceOf(hContext);
    if (pInstance == nullptr) return 0;
    const uint32_t dwResult = g_engine.CloseMeter(pInstance->hMeter);
    if (dwResult != 0) pInstance->hMeter = 0;
    return dwResult;
}

ULONG VkmaRpcTest(VKMA_CONTEXT hContext) {
    ServerInstance* pInstance = InstanceOf(hContext);
    return pInstance != nullptr ? g_engine.TestMeter(pInstance->hMeter) : 0;
}

ULONG VkmaRpcGetCurrentJob(VKMA_CONTEXT hContext) {
    ServerInstance* pInstance = InstanceOf(hContext);
    return pInstance != nullptr ? g_engine.CurrentJob(pInstance->hMeter) : 0;
}

ULONG VkmaRpcTestJob(VKMA_CONTEXT hContext, ULONG dwJobId) {
    ServerInstance* pInstance = InstanceOf(hContext);
    return pInstance != nullptr ? g_engine.TestJob(pInstance->hMeter, dwJobId) : 0;
}

ULONG VkmaRpcSetJobInfo(VKMA_CONTEXT hContext, ULONG dwJobId, ULONG dwItem, ULONG dwDataSize, const byte* pData) {
    ServerInstance* pInstance = InstanceOf(hContext);
    return pInstance != nullptr ? g_engine.SetJobInfo(pInstance->hMeter, dwJobId, dwItem, pData, dwDataSize) : 0;
}

ULONG VkmaRpcGetJobInfo(VKMA_CONTEXT hContext, ULONG dwJobId, ULONG dwItem, ULONG dwBufferSize, byte* pBuffer,
                        ULONG* pdwReturned) {
    *pdwReturned = 0;
    ServerInstance* pInstance = InstanceOf(hContext);
    if (pInstance == nullptr) return 0;
    uint32_t dwReturned = 0;
    const uint32_t dwResult = g_engine.GetJobInfo(pInstance->hMeter, dwJobId, dwItem, pBuffer, dwBufferSize, &dwReturned);
    *pdwReturned = dwReturned;
    return dwResult;
}

ULONG VkmaRpcStartProgress(VKMA_CONTEXT hContext, ULONG dwJobId) {
    ServerInstance* pInstance = InstanceOf(hContext);
    return pInstance != nullptr ? g_engine.StartProgress(pInstance->hMeter, dwJobId) : 0;
}

ULONG VkmaRpcEndProgress(VKMA_CONTEXT hContext, ULONG dwJobId) {
    ServerInstance* pInstance = InstanceOf(hContext);
    return pInstance != nullptr ? g_engine.EndProgress(pInstance->hMeter, dwJobId) : 0;
}

}  // extern "C"

int wmain(int argc, wchar_t** argv) {
    const std::wstring strService = argc > 1 && argv[1][0] != L'\0' ? argv[1] : pm::kDefaultProgressService;
    if (!g_engine.Open()) {
        fwprintf(stderr, L"pmpgsrv: cannot open the simulated jobs\n");
        return 2;
    }
    const std::wstring strInstance = g_engine.Shared().Instance();
    HANDLE hStop = CreateEventW(nullptr, TRUE, FALSE, JobObjectName(strInstance, L"Stop").c_str());
    HANDLE hReady = CreateEventW(nullptr, TRUE, FALSE, JobObjectName(strInstance, L"Ready").c_str());
    if (hStop == nullptr || hReady == nullptr) {
        fwprintf(stderr, L"pmpgsrv: cannot create the events\n");
        return 2;
    }

    const std::wstring strPipe = L"\\pipe\\" + strService;
    const std::wstring strLocal = L"PMPGSRV_" + strInstance;
    RPC_STATUS status = RpcServerUseProtseqEpW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncacn_np")),
                                               RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                               reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(strPipe.c_str())), nullptr);
    if (status == RPC_S_OK) {
        status = RpcServerUseProtseqEpW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncalrpc")),
                                        RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                        reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(strLocal.c_str())), nullptr);
    }
    if (status == RPC_S_OK) status = RpcServerRegisterIf(VkmaProgress_v1_0_s_ifspec, nullptr, nullptr);
    if (status == RPC_S_OK) status = RpcServerInqBindings(&g_pBindings);
    if (status == RPC_S_OK) status = RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, TRUE);
    if (status != RPC_S_OK) {
        fwprintf(stderr, L"pmpgsrv: cannot listen on %ls (%ld)\n", strPipe.c_str(), static_cast<long>(status));
        return 3;
    }
    SetServicePid(GetCurrentProcessId());
    HANDLE hRegister = CreateThread(nullptr, 0, RegisterEndpoints, nullptr, 0, nullptr);
    SetEvent(hReady);

    WaitForSingleObject(hStop, INFINITE);

    InterlockedExchange(&g_lStopping, 1);
    SetServicePid(0);
    if (g_lRegistered != 0) RpcEpUnregister(VkmaProgress_v1_0_s_ifspec, g_pBindings, nullptr);
    RpcMgmtStopServerListening(nullptr);
    // Calls still running (a hung one) and a registration still trying are not waited for: the
    // process ends with them.
    if (hRegister != nullptr) CloseHandle(hRegister);
    CloseHandle(hReady);
    CloseHandle(hStop);
    ExitProcess(0);
}
