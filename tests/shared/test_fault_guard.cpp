#include "shared/fault_guard.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "tests/shared/seh_probe.h"

namespace {

// Kept out of the optimiser's sight, so the write is a real one through a null pointer.
volatile int* volatile g_pNull = nullptr;

__attribute__((noinline)) void WriteThroughNull(void*) { *g_pNull = 1; }

// The volatile read hides the divisor, so the division happens at run time. The argument must
// point to an int holding 0.
__attribute__((noinline)) void DivideByZero(void* p) {
    volatile int nZero = *static_cast<int*>(p);
    volatile int nResult = 10 / nZero;
    (void)nResult;
}

__attribute__((noinline)) void ExecuteBadAddress(void*) {
    reinterpret_cast<void (*)()>(static_cast<uintptr_t>(0x10))();
}

TEST(FaultGuardTest, CatchesHardwareFaultsAndLetsTheCallerGoOn) {
    int nZero = 0;
    struct Case {
        const char* pszName;
        void (*pfn)(void*);
    } const cases[] = {
        {"access violation", WriteThroughNull},
        {"division by zero", DivideByZero},
        {"jump to an unmapped address", ExecuteBadAddress},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(pm::CallGuarded(c.pfn, &nZero)) << c.pszName;
        // The guard is ready again after every fault.
        EXPECT_FALSE(pm::CallGuarded(c.pfn, &nZero)) << c.pszName << " (again)";
    }
}

TEST(FaultGuardTest, NormalCallsRunToTheEnd) {
    int nCalls = 0;
    EXPECT_TRUE(pm::Guarded([&] { ++nCalls; }));
    EXPECT_EQ(nCalls, 1);
}

TEST(FaultGuardTest, NestedGuardsCatchAtTheInnermostLevel) {
    // Starts as true, so the false checked below can only come from the inner guard's return
    // value.
    bool bInner = true;
    bool bOuter = pm::Guarded([&] { bInner = pm::Guarded([] { WriteThroughNull(nullptr); }); });
    EXPECT_TRUE(bOuter);
    EXPECT_FALSE(bInner);
}

TEST(FaultGuardTest, GuardsAreIndependentPerThread) {
    struct Shared {
        LONG nCaught = 0;
    } shared;
    auto worker = [](void* p) -> DWORD {
        auto* pShared = static_cast<Shared*>(p);
        for (int i = 0; i < 50; ++i) {
            // Four threads with 50 faults each must add up to 200; the interlocked add keeps
            // simultaneous counts from being lost.
            if (!pm::CallGuarded(WriteThroughNull, nullptr)) ::InterlockedIncrement(&pShared->nCaught);
        }
        return 0;
    };
    HANDLE ahThreads[4];
    for (HANDLE& h : ahThreads) {
        h = ::CreateThread(nullptr, 0, worker, &shared, 0, nullptr);
        ASSERT_NE(h, nullptr);
    }
    ::WaitForMultipleObjects(4, ahThreads, TRUE, 30000);
    for (HANDLE h : ahThreads) ::CloseHandle(h);
    EXPECT_EQ(shared.nCaught, 200);
}

}  // namespace

namespace {

// A code no guard takes, raised as a software exception.
constexpr DWORD kForeignCode = 0xE0000042;

__attribute__((noinline)) void RaiseCode(void* p) { ::RaiseException(*static_cast<DWORD*>(p), 0, 0, nullptr); }

TEST(FaultGuardTest, AFaultTheCalledCodeHandlesItselfStaysInsideAndTheCallGoesOn) {
    struct Case {
        const char* pszName;
        int (*pfnCall)();  // the called code: faults, handles the fault, answers 42
    } const cases[] = {
        {"IsBadReadPtr on an unmapped address",
         [] { return ::IsBadReadPtr(reinterpret_cast<const void*>(static_cast<uintptr_t>(0x10)), 4) ? 42 : 0; }},
        {"its own handler takes an access violation",
         [] { return seh_probe_call(WriteThroughNull, nullptr, EXCEPTION_ACCESS_VIOLATION) == 0 ? 42 : 0; }},
        {"its own handler takes a remote call failure code",
         [] {
             DWORD dwCode = RPC_S_SERVER_UNAVAILABLE;
             return seh_probe_call(RaiseCode, &dwCode, RPC_S_SERVER_UNAVAILABLE) == 0 ? 42 : 0;
         }},
    };
    for (const Case& c : cases) {
        int nAnswer = 0;
        unsigned long dwCode = 99;
        EXPECT_TRUE(pm::Guarded([&] { nAnswer = c.pfnCall(); })) << c.pszName;
        EXPECT_EQ(nAnswer, 42) << c.pszName;
        EXPECT_TRUE(pm::GuardedRpc([&] { nAnswer = c.pfnCall() + 1; }, &dwCode)) << c.pszName;
        EXPECT_EQ(nAnswer, 43) << c.pszName;
        EXPECT_EQ(dwCode, 0u) << c.pszName;
    }
}

TEST(FaultGuardTest, RemoteCallFailureCodesAndHardwareFaultsAreTakenWithTheirCode) {
    const DWORD adwCodes[] = {RPC_S_SERVER_UNAVAILABLE, RPC_S_CALL_FAILED, 1700, 1999, ERROR_INVALID_HANDLE,
                              ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY};
    for (DWORD dwRaised : adwCodes) {
        unsigned long dwCode = 0;
        EXPECT_FALSE(pm::CallGuardedRpc(RaiseCode, &dwRaised, &dwCode)) << dwRaised;
        EXPECT_EQ(dwCode, dwRaised);
        EXPECT_TRUE(pm::IsRpcFailureCode(dwRaised)) << dwRaised;
        EXPECT_FALSE(pm::CallGuarded(RaiseCode, &dwRaised)) << dwRaised;
    }
    unsigned long dwCode = 0;
    EXPECT_FALSE(pm::CallGuardedRpc(WriteThroughNull, nullptr, &dwCode));
    EXPECT_EQ(dwCode, static_cast<unsigned long>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_FALSE(pm::IsRpcFailureCode(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_FALSE(pm::IsRpcFailureCode(1699));
    EXPECT_FALSE(pm::IsRpcFailureCode(2000));
}

TEST(FaultGuardTest, AnExceptionTheGuardDoesNotTakePassesToTheHandlerAroundIt) {
    struct Outer {
        bool bGuardReturned = false;
        bool bAfterRaise = false;
    } outer;
    auto run = [](void* p) {
        auto* pOuter = static_cast<Outer*>(p);
        pOuter->bGuardReturned = pm::Guarded([&] {
            DWORD dwCode = kForeignCode;
            RaiseCode(&dwCode);
            pOuter->bAfterRaise = true;
        });
        pOuter->bAfterRaise = true;
    };
    EXPECT_EQ(seh_probe_call(run, &outer, kForeignCode), 0);
    EXPECT_FALSE(outer.bAfterRaise);
    EXPECT_FALSE(outer.bGuardReturned);
}

TEST(FaultGuardTest, AThousandFaultsInARowAreAllTaken) {
    int nTaken = 0;
    for (int i = 0; i < 1000; ++i) {
        if (!pm::CallGuarded(WriteThroughNull, nullptr)) ++nTaken;
    }
    EXPECT_EQ(nTaken, 1000);
}

// Frames of C++ code between the fault and the guard are unwound; GCC's unwinder does not run
// their destructors for a fault (a foreign exception to it), so guarded code keeps no objects.
TEST(FaultGuardTest, AFaultBelowCxxFramesWithCleanupsIsTaken) {
    struct CSentinel {
        int* pn;
        ~CSentinel() { ++*pn; }
    };
    int nDestroyed = 0;
    const bool bReturned = pm::Guarded([&] {
        CSentinel sentinel{&nDestroyed};
        WriteThroughNull(nullptr);
    });
    EXPECT_FALSE(bReturned);
    EXPECT_LE(nDestroyed, 1);
    EXPECT_TRUE(pm::Guarded([] {}));
}

}  // namespace
