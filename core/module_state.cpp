#include "core/module_state.h"

#include "core/fault_guard.h"
#include "shared/trace_log.h"

namespace pm {

ModuleState& GetModuleState() {
    static ModuleState s_state;
    return s_state;
}

}  // namespace pm

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    switch (dwReason) {
        case DLL_PROCESS_ATTACH:
            ::DisableThreadLibraryCalls(hInstance);
            pm::GetModuleState().hInstance = hInstance;
            pm::CTraceLog::ReadSwitch();
            break;
        case DLL_PROCESS_DETACH:
            pm::RemoveFaultGuard();
            break;
        default:
            break;
    }
    return TRUE;
}
