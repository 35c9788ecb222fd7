// Entry point of pmctl32.dll / pmctl64.dll: the two control classes are registered while the
// library is loaded.
#include <windows.h>

#include "controls/control_classes.h"
#include "shared/trace_log.h"

namespace {

pm::CControlClasses g_classes;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved) {
    switch (dwReason) {
        case DLL_PROCESS_ATTACH:
            ::DisableThreadLibraryCalls(hInstance);
            pm::CTraceLog::ReadSwitch();
            // Without its classes the library has no use: loading fails.
            return g_classes.Register(hInstance) ? TRUE : FALSE;
        case DLL_PROCESS_DETACH:
            // At process exit (pReserved set) the window manager is left alone.
            if (pReserved == nullptr) g_classes.Unregister();
            break;
        default:
            break;
    }
    return TRUE;
}
