/* Code with a frame-based handler of its own, as an outside module built with structured
 * exception handling has: the fault guard's tests run it inside and around guarded calls. */
#include <windows.h>
#include <excpt.h>

#include "tests/shared/seh_probe.h"

/* The exception code the probe's handler takes; read by its filter. */
static volatile unsigned long s_dwProbeCode;

__attribute__((used)) LONG seh_probe_filter(EXCEPTION_POINTERS* pInfo, void* pEstablisherFrame);

LONG seh_probe_filter(EXCEPTION_POINTERS* pInfo, void* pEstablisherFrame)
{
    (void)pEstablisherFrame;
    return pInfo->ExceptionRecord->ExceptionCode == s_dwProbeCode ? EXCEPTION_EXECUTE_HANDLER
                                                                   : EXCEPTION_CONTINUE_SEARCH;
}

__attribute__((noinline, noclone)) int seh_probe_call(void (*pfn)(void*), void* pContext, unsigned long dwCode)
{
    volatile int bReturned = 0;
    s_dwProbeCode = dwCode;
    __try1(seh_probe_filter)
    pfn(pContext);
    bReturned = 1;
    __except1
    return bReturned;
}
