// qpgi10.dll stand-in: the progress-meter interface library of the driver, exporting the VKMA_
// operations by ordinal only, answered from the simulated jobs of the instance PMSIM_INSTANCE
// names (pgsim_shared.h). The shared state is opened on the first call, not while loading.
//
// Loading itself fails when a Load fault with a fail count is set: the library's start-up reads
// that one field through the named mapping alone, as nothing but kernel calls belong there.
#include <windows.h>

#include <cstring>

#include "outside/progress/pgsim_shared.h"
#include "window/progress_defs.h"

namespace {

using namespace pgsim;

INIT_ONCE g_initOnce = INIT_ONCE_STATIC_INIT;
CJobEngine* g_pEngine = nullptr;

BOOL CALLBACK OpenEngine(PINIT_ONCE, PVOID, PVOID*) {
    static CJobEngine s_engine;
    s_engine.Open();
    g_pEngine = &s_engine;
    return TRUE;
}

CJobEngine& Engine() {
    InitOnceExecuteOnce(&g_initOnce, OpenEngine, nullptr, nullptr);
    return *g_pEngine;
}

// Called while the loader holds its lock: kernel objects only, no shell and no other library.
bool LoadIsRefused() {
    wchar_t szInstance[128] = {};
    const DWORD dwLength = GetEnvironmentVariableW(L"PMSIM_INSTANCE", szInstance, 128);
    std::wstring strName = L"Local\\PmPgSim_" + sim::SimInstanceName(dwLength > 0 && dwLength < 128 ? szInstance : nullptr) +
                           L"_State";
    HANDLE hMapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, strName.c_str());
    if (hMapping == nullptr) return false;
    bool bRefused = false;
    auto* pState = static_cast<SharedJobState*>(MapViewOfFile(hMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedJobState)));
    if (pState != nullptr) {
        if (std::memcmp(pState->magic, kSharedMagic, sizeof(kSharedMagic)) == 0) {
            LONG* plCount = reinterpret_cast<LONG*>(&pState->faults[static_cast<size_t>(Op::Load)].failCount);
            InterlockedIncrement(&pState->callCounts[static_cast<size_t>(Op::Load)]);
            LONG lCount = InterlockedCompareExchange(plCount, 0, 0);
            while (lCount != 0) {
                const LONG lNext = lCount > 0 ? lCount - 1 : lCount;
                const LONG lSeen = InterlockedCompareExchange(plCount, lNext, lCount);
                if (lSeen == lCount) {
                    bRefused = true;
                    break;
                }
                lCount = lSeen;
            }
        }
        UnmapViewOfFile(pState);
    }
    CloseHandle(hMapping);
    return bRefused;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH && LoadIsRefused()) return FALSE;
    return TRUE;
}

DWORD WINAPI VkmaOpen(LPCWSTR pszPrinterName, LPCWSTR pszPortName, DWORD dwLevel, const void* pData) {
    return Engine().OpenMeter(pszPrinterName, pszPortName, dwLevel, pData, pData != nullptr ? 4 : 0);
}

DWORD WINAPI VkmaClose(DWORD hMeter) { return Engine().CloseMeter(hMeter); }

DWORD WINAPI VkmaTest(DWORD hMeter) { return Engine().TestMeter(hMeter); }

DWORD WINAPI VkmaGetCurrentJob(DWORD hMeter) { return Engine().CurrentJob(hMeter); }

DWORD WINAPI VkmaTestJob(DWORD hMeter, DWORD dwJobId) { return Engine().TestJob(hMeter, dwJobId); }

DWORD WINAPI VkmaSetJobInfo(DWORD hMeter, DWORD dwJobId, DWORD dwItem, const void* pData) {
    return Engine().SetJobInfo(hMeter, dwJobId, dwItem, pData, pData != nullptr ? DirectSetDataSize(dwItem) : 0);
}

DWORD WINAPI VkmaGetJobInfo(DWORD hMeter, DWORD dwJobId, DWORD dwItem, void* pBuffer, DWORD dwBufferSize,
                            DWORD* pdwReturned) {
    uint32_t dwReturned = 0;
    const DWORD dwResult = Engine().GetJobInfo(hMeter, dwJobId, dwItem, pBuffer, dwBufferSize, &dwReturned);
    if (pdwReturned != nullptr) *pdwReturned = dwReturned;
    return dwResult;
}

DWORD WINAPI VkmaStartProgress(DWORD hMeter, DWORD dwJobId) { return Engine().StartProgress(hMeter, dwJobId); }

DWORD WINAPI VkmaEndProgress(DWORD hMeter, DWORD dwJobId) { return Engine().EndProgress(hMeter, dwJobId); }

}  // extern "C"

// The entry points have the signatures the interface's users call them through.
static const pm::PFN_VKMA_OPEN s_pfnOpen [[maybe_unused]] = &VkmaOpen;
static const pm::PFN_VKMA_GETJOBINFO s_pfnGetJobInfo [[maybe_unused]] = &VkmaGetJobInfo;
static const pm::PFN_VKMA_SETJOBINFO s_pfnSetJobInfo [[maybe_unused]] = &VkmaSetJobInfo;
