// Small helpers shared by the export files of pmcore.
#pragma once
#include <exception>
#include <new>

#include "shared/driver_helper.h"
#include "shared/trace_log.h"

namespace pm {

// A wide argument for the trace: "(null)" for a null pointer.
inline const wchar_t* TraceText(const wchar_t* psz) { return psz ? psz : L"(null)"; }

// The trace line of an exception that reached an export; never throws itself.
inline void TraceEscapedException(const wchar_t* pszExport, const char* pszWhat) noexcept {
    try {
        CTraceScope trace(pszExport);
        trace.Write(L"Error : exception : %S\n", pszWhat ? pszWhat : "unknown");
    } catch (...) {
        // Nothing is left to write it with.
    }
}

// Runs the body of an export and keeps its C contract: a C++ exception that leaves the body (a
// failed allocation above all) is caught here, written to the trace, and the export answers
// failure, the result its callers know as "failed" (for example 1 for PrMonitoringStart). The
// body's own scopes are unwound first. Every export of pmcore runs its body through this.
template <class Result, class Fn>
Result RunExport(const wchar_t* pszExport, Result failure, Fn&& fnBody) noexcept {
    try {
        return fnBody();
    } catch (const std::bad_alloc&) {
        TraceEscapedException(pszExport, "out of memory");
    } catch (const std::exception& e) {
        TraceEscapedException(pszExport, e.what());
    } catch (...) {
        TraceEscapedException(pszExport, nullptr);
    }
    return failure;
}

// The same for an export without a result.
template <class Fn>
void RunExport(const wchar_t* pszExport, Fn&& fnBody) noexcept {
    RunExport(pszExport, 0, [&] {
        fnBody();
        return 0;
    });
}

// The driver helper is bound by the identity set-up and released before the export returns,
// unless the caller had it bound already (the export can run nested inside an identity set-up
// of the same module, through the settings entry's creation).
class CUnbindOnReturn {
public:
    CUnbindOnReturn() : m_bWasBound(IsDriverHelperBound()) {}
    ~CUnbindOnReturn() {
        if (!m_bWasBound) UnbindDriverHelper();
    }
    CUnbindOnReturn(const CUnbindOnReturn&) = delete;
    CUnbindOnReturn& operator=(const CUnbindOnReturn&) = delete;

private:
    bool m_bWasBound;
};

}  // namespace pm
