// Entry point of pmcore.dll. It runs under the loader lock, so it does only what is safe there:
// at load, the module handle, the trace switch (a registry read) and this library's own defaults
// writer for the settings store (a pointer); at an unload by FreeLibrary,
// the release of what the module holds, in order; at process exit, nothing at all.
#include <windows.h>

#include "core/binding/bx_api.h"
#include "core/frame/exports.h"
#include "core/frame/module_state.h"
#include "settings/target_entry.h"
#include "shared/driver_helper.h"
#include "shared/trace_log.h"
#include "window/print_completion.h"

namespace {

// A host unloads the module while it may still hold what a start made (a library pin and an open
// status channel of PrMonitoringStart without PrMonitoringEnd, the completion meter, the driver
// helper). Released in the order they depend on each other; every outside call runs under the
// fault guard. No trace lines: the log's first line would look up its folder with a shell call.
void ReleaseForUnload() {
    pm::CTraceLog::SetOn(false);
    pm::ReleaseCompletionMeter();
    pm::ReleaseModuleState();
    pm::CBxApiBase::ReleaseInstance();
    pm::UnbindDriverHelper();
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved) {
    switch (dwReason) {
        case DLL_PROCESS_ATTACH:
            ::DisableThreadLibraryCalls(hInstance);
            pm::CTraceLog::ReadSwitch();
            pm::GetModuleState().hInstance = hInstance;
            // The entries this library makes get their defaults from its own export.
            pm::SetDefaultsWriter(&PrSetRegDefaultValue);
            break;
        case DLL_PROCESS_DETACH:
            // With pReserved set the process is ending: its other threads are gone and the
            // libraries this one loaded may be detached already, so nothing is called or freed.
            if (pReserved == nullptr) ReleaseForUnload();
            break;
        default:
            break;
    }
    return TRUE;
}
