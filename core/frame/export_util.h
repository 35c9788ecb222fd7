// Small helpers shared by the export files of pmcore.
#pragma once
#include "shared/driver_helper.h"

namespace pm {

// A wide argument for the trace: "(null)" for a null pointer.
inline const wchar_t* TraceText(const wchar_t* psz) { return psz ? psz : L"(null)"; }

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
