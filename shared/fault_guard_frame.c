/* The frame of the fault guard: an exception handler tied to the frame of one function, so that
 * it is asked only after every handler of the called code has declined (the called module's own
 * structured exception handling comes first, the guard only takes what escapes).
 *
 * x86_64: a scope entry in this function's unwind information (__try1/__except1 of excpt.h)
 *   names pm_fault_guard_filter; the system's __C_specific_handler calls it, and when it takes
 *   the fault, unwinds the frames in between and resumes at the landing point after __except1.
 * i686: a registration record on this thread's handler chain; when its handler takes the fault,
 *   it unwinds the records in between (RtlUnwind) and jumps back into this function.
 *
 * Plain C on purpose: the labels of __try1 are fixed names, so this file holds one guarded call
 * only, and no C++ cleanups may live in its frame. */
#include <windows.h>
#include <excpt.h>

#include "shared/fault_guard_frame.h"

int pm_fault_guard_takes(unsigned long dwCode)
{
    switch (dwCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
        return 1;
    default:
        return pm_is_rpc_failure_code(dwCode);
    }
}

int pm_is_rpc_failure_code(unsigned long dwCode)
{
    /* RPC_S_*, RPC_X_* and EPT_S_* codes lie in 1700-1999; a stale context handle raises
     * ERROR_INVALID_HANDLE (RPC_X_SS_CONTEXT_MISMATCH), memory shortage 8 or 14. */
    return (dwCode >= 1700 && dwCode <= 1999) || dwCode == ERROR_INVALID_HANDLE ||
           dwCode == ERROR_NOT_ENOUGH_MEMORY || dwCode == ERROR_OUTOFMEMORY;
}

#if defined(__x86_64__)

/* The code of the fault the guard took last on this thread, written by the filter and read at
 * the landing point. Touched before every call, so that the filter never allocates it. */
static __thread unsigned long t_dwTakenCode;

/* Named only from the scope table that __try1 writes. */
__attribute__((used)) LONG pm_fault_guard_filter(EXCEPTION_POINTERS* pInfo, void* pEstablisherFrame);

LONG pm_fault_guard_filter(EXCEPTION_POINTERS* pInfo, void* pEstablisherFrame)
{
    (void)pEstablisherFrame;
    const DWORD dwCode = pInfo->ExceptionRecord->ExceptionCode;
    if (!pm_fault_guard_takes(dwCode)) return EXCEPTION_CONTINUE_SEARCH;
    t_dwTakenCode = dwCode;
    return EXCEPTION_EXECUTE_HANDLER;
}

__attribute__((noinline, noclone)) int pm_call_guarded_frame(void (*pfn)(void*), void* pContext,
                                                             unsigned long* pdwCode)
{
    /* Read after the landing point: kept in memory, not in registers. */
    volatile int bReturned = 0;
    unsigned long* volatile pdwCodeOut = pdwCode;
    t_dwTakenCode = 0;
    __try1(pm_fault_guard_filter)
    pfn(pContext);
    bReturned = 1;
    __except1
    *pdwCodeOut = bReturned ? 0 : t_dwTakenCode;
    return bReturned;
}

#elif defined(__i386__)

/* A registration record of the thread's handler chain with what the handler needs to resume. */
typedef struct PmGuardRecord {
    EXCEPTION_REGISTRATION_RECORD registration; /* first: the chain links this part */
    void* apJump[5];                            /* __builtin_setjmp buffer */
    volatile unsigned long dwCode;
} PmGuardRecord;

/* The head of this thread's handler chain (the first field of the thread's information block). */
static EXCEPTION_REGISTRATION_RECORD* pm_chain_head(void)
{
    EXCEPTION_REGISTRATION_RECORD* pHead;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(pHead));
    return pHead;
}

static void pm_set_chain_head(EXCEPTION_REGISTRATION_RECORD* pHead)
{
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(pHead) : "memory");
}

static EXCEPTION_DISPOSITION NTAPI pm_fault_guard_handler(EXCEPTION_RECORD* pRecord, void* pEstablisherFrame,
                                                           CONTEXT* pContext, void* pDispatcherContext)
{
    (void)pContext;
    (void)pDispatcherContext;
    if ((pRecord->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        !pm_fault_guard_takes(pRecord->ExceptionCode)) {
        return ExceptionContinueSearch;
    }
    /* Kept in memory across RtlUnwind, which need not keep ebx, esi and edi. */
    PmGuardRecord* volatile pGuard = (PmGuardRecord*)pEstablisherFrame;
    pGuard->dwCode = pRecord->ExceptionCode;
    /* Runs the handlers of the records above this one for the unwind and unlinks them. */
    RtlUnwind(pEstablisherFrame, NULL, pRecord, NULL);
    __builtin_longjmp(pGuard->apJump, 1);
}

__attribute__((noinline, noclone)) int pm_call_guarded_frame(void (*pfn)(void*), void* pContext,
                                                             unsigned long* pdwCode)
{
    PmGuardRecord guard;
    PmGuardRecord* volatile pGuard = &guard;
    unsigned long* volatile pdwCodeOut = pdwCode;
    guard.registration.Next = pm_chain_head();
    guard.registration.Handler = pm_fault_guard_handler;
    guard.dwCode = 0;
    if (__builtin_setjmp(guard.apJump) == 0) {
        pm_set_chain_head(&guard.registration);
        pfn(pContext);
        pm_set_chain_head(guard.registration.Next);
        *pdwCodeOut = 0;
        return 1;
    }
    /* Landed from the handler: the unwind left this record at the head of the chain. */
    pm_set_chain_head(pGuard->registration.Next);
    *pdwCodeOut = pGuard->dwCode;
    return 0;
}

#else
#error "the fault guard knows x86_64 and i686 only"
#endif
