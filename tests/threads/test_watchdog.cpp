// The watchdog with a period unit of 10 ms instead of a second: the rule is the same. Feeds
// come far more often than a period, and calls are waited for, so that a busy machine changes
// nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "core/threads/watchdog.h"
#include "tests/support/test_support.h"

namespace {

std::atomic<int> g_nEmergencies{0};
void CountEmergency() { ++g_nEmergencies; }

class WatchDogTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_nEmergencies = 0;
        m_dog.SetPeriodUnitMs(10);
    }
    pm::CWatchDog m_dog;
};

TEST_F(WatchDogTest, AFedWatchdogNeverCallsAndAnUnfedOneCallsEveryPeriod) {
    m_dog.ResetCounter();  // before Wakeup there is no event yet: harmless
    m_dog.SetPeriodSecond(500);
    ASSERT_TRUE(m_dog.Wakeup(L"Printer\\One", &CountEmergency));
    EXPECT_EQ(m_dog.EventName(), L"WatchDogPeriodEvent_Printer/One");

    // Fed every 10 units for 150 units.
    for (int i = 0; i < 15; ++i) {
        ::Sleep(100);
        m_dog.IncrementCounter();
    }
    EXPECT_EQ(g_nEmergencies.load(), 0);

    // A period of 45 units, taken up with the next feed; then unfed: a call every period.
    m_dog.SetPeriodSecond(45);
    m_dog.IncrementCounter();
    const ULONGLONG qwLastFeed = ::GetTickCount64();
    ASSERT_TRUE(pmtest::WaitUntil([] { return g_nEmergencies.load() >= 3; }));
    EXPECT_GE(::GetTickCount64() - qwLastFeed, 3 * 450u - 30);  // no sooner than three periods
}

TEST_F(WatchDogTest, AResetThatLeavesTheCounterAsItWasCountsAsNoFeed) {
    m_dog.SetPeriodSecond(6000);  // a minute: every call below comes from a reset
    ASSERT_TRUE(m_dog.Wakeup(L"reset", &CountEmergency));
    // The counter was 0 and stays 0. A reset before the watch thread waits is not one it sees,
    // so the reset is repeated until a call comes.
    EXPECT_TRUE(pmtest::WaitUntil([&] {
        m_dog.ResetCounter();
        return g_nEmergencies.load() >= 1;
    }));
}

TEST_F(WatchDogTest, ShutdownIsPromptAndRestoresTheDefaults) {
    m_dog.SetPeriodSecond(0);   // ignored
    m_dog.SetPeriodSecond(-5);  // ignored
    m_dog.SetPeriodUnitMs(1000);
    m_dog.SetPeriodSecond(3600);
    ASSERT_TRUE(m_dog.Wakeup(L"prompt", &CountEmergency));
    EXPECT_TRUE(m_dog.Wakeup(L"again", nullptr));  // a running watch is kept
    EXPECT_EQ(m_dog.EventName(), L"WatchDogPeriodEvent_prompt");
    ::Sleep(50);
    const ULONGLONG qwStart = ::GetTickCount64();
    m_dog.Shutdown();
    EXPECT_LT(::GetTickCount64() - qwStart, pmtest::kPromptMs);
    EXPECT_FALSE(m_dog.IsRunning());
    EXPECT_TRUE(m_dog.EventName().empty());
    EXPECT_EQ(g_nEmergencies.load(), 0);
}

pm::CWatchDog* g_pSelfStopping = nullptr;
void StopFromInside() {
    ++g_nEmergencies;
    g_pSelfStopping->Shutdown();
}

TEST_F(WatchDogTest, TheEmergencyProcedureMayEndTheWatch) {
    g_pSelfStopping = &m_dog;
    m_dog.SetPeriodSecond(5);
    ASSERT_TRUE(m_dog.Wakeup(L"self", &StopFromInside));
    ASSERT_TRUE(pmtest::WaitUntil([&] { return g_nEmergencies.load() >= 1 && !m_dog.IsRunning(); }));
    ::Sleep(200);  // a few more periods
    EXPECT_EQ(g_nEmergencies.load(), 1);
    EXPECT_FALSE(m_dog.IsRunning());
}

}  // namespace
