/* The C side of the fault guard (shared/fault_guard.h is the interface to use). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Calls pfn(pContext) with a frame-based handler around the call. Returns 1 when the call
 * returned, 0 when a fault the guard takes escaped from it; *pdwCode (never null) receives the
 * exception code of that fault, 0 after a normal return. */
int pm_call_guarded_frame(void (*pfn)(void*), void* pContext, unsigned long* pdwCode);

/* 1 for the exception codes the guard takes: hardware faults and the failure codes of the
 * remote procedure call run time. */
int pm_fault_guard_takes(unsigned long dwCode);
int pm_is_rpc_failure_code(unsigned long dwCode);

#ifdef __cplusplus
}
#endif
