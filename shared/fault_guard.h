// Runs calls into outside libraries so that a fault escaping from them (an access violation, an
// illegal instruction, a division by zero, or a failure the remote procedure call run time raises)
// returns control to the caller instead of ending the process.
//
// The guard is tied to the frame of the call: the called module's own exception handlers are asked
// first, so a fault it handles itself (IsBadReadPtr, its own structured exception handling) stays
// inside it and the call goes on. Only a fault that escapes is taken; the frames between the fault
// and the guard are unwound (their termination handlers run) and the guarded call returns false.
// Guards nest (the innermost takes the fault) and work on every thread; no set-up, nothing to remove.
#pragma once

namespace pm {

// Calls pfn(pContext). Returns true when it returned normally, false when a fault escaped from
// it; everything the call had not finished is abandoned (C++ objects in the frames in between
// are not destroyed, so the guarded code should be a plain call of an outside entry point).
bool CallGuarded(void (*pfn)(void*), void* pContext);

template <class Fn>
bool Guarded(Fn&& fn) {
    return CallGuarded([](void* p) { (*static_cast<Fn*>(p))(); }, &fn);
}

// As CallGuarded; the exception code of what was taken goes to *pdwCode (0 when the call
// returned normally), so that a remote call can say why it failed: the run time raises its
// status codes (1700-1999, and the context and memory codes 6, 8 and 14) from a client stub when
// a server is gone or broke the call.
bool CallGuardedRpc(void (*pfn)(void*), void* pContext, unsigned long* pdwCode = nullptr);

template <class Fn>
bool GuardedRpc(Fn&& fn, unsigned long* pdwCode = nullptr) {
    return CallGuardedRpc([](void* p) { (*static_cast<Fn*>(p))(); }, &fn, pdwCode);
}

// True for the remote procedure call failure codes the guard takes besides hardware faults.
bool IsRpcFailureCode(unsigned long dwCode);

}  // namespace pm
