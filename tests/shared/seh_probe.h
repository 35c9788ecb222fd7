/* A frame-based handler for one exception code, in plain C (tests only, x86_64). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Calls pfn(pContext) with a handler that takes exceptions of code dwCode. 1 when the call
 * returned, 0 when such an exception escaped from it and was handled here. */
int seh_probe_call(void (*pfn)(void*), void* pContext, unsigned long dwCode);

#ifdef __cplusplus
}
#endif
