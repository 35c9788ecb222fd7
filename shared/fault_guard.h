// Runs calls into outside libraries so that a hardware fault inside them (an access violation,
// an illegal instruction, a division by zero) returns control to the caller instead of ending
// the process. GCC has no structured exception handling, so a vectored exception handler
// redirects the faulting thread to a resume point recorded before the call.
#pragma once

namespace pm {

// Calls pfn(pContext). Returns true when it returned normally, false when a fault inside it was
// caught; in that case everything the call had not finished is abandoned (its locals are not
// destroyed). Guards may nest. Thread-safe.
bool CallGuarded(void (*pfn)(void*), void* pContext);

template <class Fn>
bool Guarded(Fn&& fn) {
    return CallGuarded([](void* p) { (*static_cast<Fn*>(p))(); }, &fn);
}

// As CallGuarded, and also catches the status codes the remote procedure call run time raises
// as exceptions from a client stub (1700-1999, and the context and memory codes 6, 8 and 14),
// so that a server that is gone or broke the call becomes a failed result. The exception code
// of what was caught goes to *pdwCode (0 when the call returned normally). Hardware faults are
// caught as by CallGuarded.
bool CallGuardedRpc(void (*pfn)(void*), void* pContext, unsigned long* pdwCode = nullptr);

template <class Fn>
bool GuardedRpc(Fn&& fn, unsigned long* pdwCode = nullptr) {
    return CallGuardedRpc([](void* p) { (*static_cast<Fn*>(p))(); }, &fn, pdwCode);
}

// True for the exception codes CallGuardedRpc catches besides hardware faults.
bool IsRpcFailureCode(unsigned long dwCode);

// The handler is installed on first use; a DLL that uses the guard removes it when unloaded.
void RemoveFaultGuard();

}  // namespace pm
