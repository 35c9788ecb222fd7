// Calls into the bidirectional library under the fault guard.
#pragma once
#include "core/binding/bxapi.h"
#include "shared/fault_guard.h"
#include "shared/trace_log.h"

namespace pm {

// Runs fn() (a call of one library entry point) and returns its result; a fault inside it
// becomes BX_FAULT and the trace line "Exception Error : " + the operation's name.
template <class Fn>
int GuardedBxCall(CTraceScope& trace, const wchar_t* pszOperation, Fn&& fn) {
    int nResult = BX_FAULT;
    if (!Guarded([&] { nResult = fn(); })) {
        trace.Write(L"Exception Error : %s\n", pszOperation);
        return BX_FAULT;
    }
    return nResult;
}

}  // namespace pm
