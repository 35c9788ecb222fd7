#include "shared/fault_guard.h"

#include <windows.h>

namespace pm {

namespace {

struct GuardFrame {
    void* apJump[5];  // __builtin_setjmp buffer
    GuardFrame* pPrev;
    bool bCatchRpc;    // also catch the run time's remote call failures
    DWORD dwCode;      // the exception code that was caught
};

thread_local GuardFrame* t_pTopFrame = nullptr;

PVOID g_pHandler = nullptr;
INIT_ONCE g_initOnce = INIT_ONCE_STATIC_INIT;

bool IsHardwareFault(DWORD dwCode) {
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
            return true;
        default:
            return false;
    }
}

// Entered in place of the faulting instruction, on the faulting thread's stack below the
// faulting frame; jumps back into CallGuarded.
[[noreturn]] __attribute__((noinline)) void ResumeAfterFault(GuardFrame* pFrame) {
    __builtin_longjmp(pFrame->apJump, 1);
}

LONG CALLBACK FaultHandler(EXCEPTION_POINTERS* pInfo) {
    GuardFrame* pFrame = t_pTopFrame;
    if (pFrame == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const DWORD dwCode = pInfo->ExceptionRecord->ExceptionCode;
    if (!IsHardwareFault(dwCode) && !(pFrame->bCatchRpc && IsRpcFailureCode(dwCode))) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    pFrame->dwCode = dwCode;
    // Resume through the system's own continue path rather than jumping out of the handler, so
    // that the exception dispatcher finishes cleanly. The new stack pointer leaves room below
    // the faulting frame and is aligned as at a function's entry.
    CONTEXT* pCtx = pInfo->ContextRecord;
#if defined(_WIN64)
    DWORD64 sp = ((pCtx->Rsp - 1024) & ~static_cast<DWORD64>(15)) - 8;
    pCtx->Rsp = sp;
    pCtx->Rcx = reinterpret_cast<DWORD64>(pFrame);
    pCtx->Rip = reinterpret_cast<DWORD64>(&ResumeAfterFault);
#else
    DWORD sp = ((pCtx->Esp - 1024) & ~static_cast<DWORD>(15)) - 8;
    reinterpret_cast<DWORD*>(sp)[0] = 0;                                  // return address
    reinterpret_cast<DWORD*>(sp)[1] = reinterpret_cast<DWORD>(pFrame);    // first argument
    pCtx->Esp = sp;
    pCtx->Eip = reinterpret_cast<DWORD>(&ResumeAfterFault);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

BOOL CALLBACK InstallHandler(PINIT_ONCE, PVOID, PVOID*) {
    g_pHandler = ::AddVectoredExceptionHandler(1, FaultHandler);
    return TRUE;
}

__attribute__((noinline)) bool CallGuardedFrame(void (*pfn)(void*), void* pContext, bool bCatchRpc,
                                                unsigned long* pdwCode) {
    ::InitOnceExecuteOnce(&g_initOnce, InstallHandler, nullptr, nullptr);
    // The frame lives in memory (its address is published), so it is intact after the jump back.
    volatile GuardFrame frame;
    GuardFrame* pFrame = const_cast<GuardFrame*>(&frame);
    pFrame->pPrev = t_pTopFrame;
    pFrame->bCatchRpc = bCatchRpc;
    pFrame->dwCode = 0;
    t_pTopFrame = pFrame;
    if (__builtin_setjmp(pFrame->apJump) == 0) {
        pfn(pContext);
        t_pTopFrame = pFrame->pPrev;
        if (pdwCode != nullptr) *pdwCode = 0;
        return true;
    }
    // Registers are not trusted after the jump.
    GuardFrame* pCaught = const_cast<GuardFrame*>(&frame);
    t_pTopFrame = pCaught->pPrev;
    if (pdwCode != nullptr) *pdwCode = pCaught->dwCode;
    return false;
}

}  // namespace

bool IsRpcFailureCode(unsigned long dwCode) {
    // RPC_S_*, RPC_X_* and EPT_S_* codes lie in 1700-1999; a stale context handle raises
    // ERROR_INVALID_HANDLE (RPC_X_SS_CONTEXT_MISMATCH), memory shortage 8 or 14.
    return (dwCode >= 1700 && dwCode <= 1999) || dwCode == ERROR_INVALID_HANDLE ||
           dwCode == ERROR_NOT_ENOUGH_MEMORY || dwCode == ERROR_OUTOFMEMORY;
}

bool CallGuarded(void (*pfn)(void*), void* pContext) {
    return CallGuardedFrame(pfn, pContext, false, nullptr);
}

bool CallGuardedRpc(void (*pfn)(void*), void* pContext, unsigned long* pdwCode) {
    return CallGuardedFrame(pfn, pContext, true, pdwCode);
}

void RemoveFaultGuard() {
    if (g_pHandler != nullptr) {
        ::RemoveVectoredExceptionHandler(g_pHandler);
        g_pHandler = nullptr;
    }
}

}  // namespace pm
