/*
 * Raises real hardware faults inside pm::CallGuarded and pm::Guarded and checks that each comes
 * back as false, so the test process goes on. The three fault helpers share one signature, so a
 * table can pass them to the guard as plain function pointers. The other tests cover an
 * undisturbed call, nesting and several threads at once.
 */
#include "shared/fault_guard.h"

#include <gtest/gtest.h>

#include <windows.h>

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
