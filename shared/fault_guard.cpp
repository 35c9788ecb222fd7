#include "shared/fault_guard.h"

#include "shared/fault_guard_frame.h"

namespace pm {

bool IsRpcFailureCode(unsigned long dwCode) { return pm_is_rpc_failure_code(dwCode) != 0; }

bool CallGuarded(void (*pfn)(void*), void* pContext) {
    unsigned long dwCode = 0;
    return pm_call_guarded_frame(pfn, pContext, &dwCode) != 0;
}

bool CallGuardedRpc(void (*pfn)(void*), void* pContext, unsigned long* pdwCode) {
    unsigned long dwCode = 0;
    const bool bReturned = pm_call_guarded_frame(pfn, pContext, &dwCode) != 0;
    if (pdwCode != nullptr) *pdwCode = dwCode;
    return bReturned;
}

}  // namespace pm
