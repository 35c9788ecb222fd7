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

// The handler is installed on first use; a DLL that uses the guard removes it when unloaded.
void RemoveFaultGuard();

}  // namespace pm
