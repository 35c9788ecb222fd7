/*
 * Registers and unregisters the two control window classes and remembers, class by class, what
 * this object registered, so that only its own registrations are undone. The built-in pair of
 * functions puts a user count over one shared object: the first user registers, the last one out
 * unregisters. Each successful RegisterControlClasses has to be matched by one
 * UnregisterControlClasses.
 */
#include "controls/control_classes.h"

#include "controls/ink_meter.h"
#include "controls/track_bar.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

struct ClassDefinition {
    const char* pszName;
    WNDPROC pfnWndProc;
};

const ClassDefinition kClasses[2] = {
    {kInkMeterClassName, InkMeterWndProc},
    {kTrackBarClassName, TrackBarWndProc},
};

// Held through the whole of both built-in calls, as CControlClasses has no lock of its own.
SRWLOCK g_lockUsers = SRWLOCK_INIT;
int g_nUsers = 0;
CControlClasses* g_pBuiltIn = nullptr;

}  // namespace

CControlClasses::~CControlClasses() { Unregister(); }

bool CControlClasses::Register(HINSTANCE hInstance) {
    CTraceScope trace(L"CControlClasses::Register");
    Unregister();
    m_hInstance = hInstance;
    for (int i = 0; i < 2; ++i) {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = kClasses[i].pfnWndProc;
        wc.cbWndExtra = kControlExtraBytes;
        wc.hInstance = hInstance;
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kClasses[i].pszName;
        if (m_abOwned[i]) continue;  // still registered from before
        if (::RegisterClassA(&wc) != 0) {
            m_abOwned[i] = true;
            continue;
        }
        // Read at once, before another call can overwrite it.
        const DWORD dwError = ::GetLastError();
        WNDCLASSA existing = {};
        if (dwError == ERROR_CLASS_ALREADY_EXISTS && ::GetClassInfoA(hInstance, kClasses[i].pszName, &existing)) {
            // Not marked as owned, so Unregister passes over this class.
            trace.Write(L"class %S registered by another module\n", kClasses[i].pszName);
            continue;
        }
        trace.Write(L"RegisterClass %S failed : %lu\n", kClasses[i].pszName, dwError);
        // When the second class fails, the first one, registered a moment ago, is taken out again.
        Unregister();
        return false;
    }
    return true;
}

void CControlClasses::Unregister() {
    for (int i = 0; i < 2; ++i) {
        if (!m_abOwned[i]) continue;
        if (::UnregisterClassA(kClasses[i].pszName, m_hInstance)) {
            m_abOwned[i] = false;
            continue;
        }
        // Windows of the class still exist: kept, and tried again later.
        CTraceScope trace(L"CControlClasses::Unregister");
        trace.Write(L"UnregisterClass %S failed : %lu\n", kClasses[i].pszName, ::GetLastError());
    }
}

bool RegisterControlClasses() {
    ::AcquireSRWLockExclusive(&g_lockUsers);
    bool bOk = true;
    if (g_nUsers == 0) {
        // Kept to the module's end, which unregisters what is left (a class whose windows
        // outlived the last release).
        static CControlClasses s_classes;
        bOk = s_classes.Register(ControlModule());
        g_pBuiltIn = &s_classes;
    }
    // A failed registration is not counted: it needs no release, and the next call tries again.
    if (bOk) ++g_nUsers;
    ::ReleaseSRWLockExclusive(&g_lockUsers);
    return bOk;
}

void UnregisterControlClasses() {
    ::AcquireSRWLockExclusive(&g_lockUsers);
    // With two users the count goes 2, 1, 0 and only the second release unregisters; a surplus
    // call at 0 does nothing.
    if (g_nUsers > 0 && --g_nUsers == 0 && g_pBuiltIn != nullptr) g_pBuiltIn->Unregister();
    ::ReleaseSRWLockExclusive(&g_lockUsers);
}

// Finds the module through this function's own address. The reference count stays unchanged, so
// the caller has no handle to free.
HINSTANCE ControlModule() {
    HMODULE hModule = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ControlModule), &hModule);
    return hModule;
}

}  // namespace pm
