// Entry point of pmcore.dll: builds the module state when the library is loaded.
#include <windows.h>

#include "core/frame/module_state.h"
#include "core/identity/os_check.h"
#include "shared/trace_log.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    switch (dwReason) {
        case DLL_PROCESS_ATTACH: {
            ::DisableThreadLibraryCalls(hInstance);
            pm::CTraceLog::ReadSwitch();
            pm::ModuleState& state = pm::GetModuleState();
            state.hInstance = hInstance;
            state.nOsCheck = pm::CheckOSVersion();
            break;
        }
        default:
            break;
    }
    return TRUE;
}
