// The watchdog with a period unit of 10 ms instead of a second: the rule is the same.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "core/threads/watchdog.h"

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
    m_dog.SetPeriodSecond(45);
    ASSERT_TRUE(m_dog.Wakeup(L"Printer\\One", &CountEmergency));
    EXPECT_EQ(m_dog.EventName(), L"WatchDogPeriodEvent_Printer/One");

    // Fed every 10 units for 150 units.
    for (int i = 0; i < 15; ++i) {
        ::Sleep(100);
        m_dog.IncrementCounter();
    }
    EXPECT_EQ(g_nEmergencies.load(), 0);

    // Unfed for 140 units: calls at 45, 90 and 135.
    ::Sleep(1400);
    EXPECT_GE(g_nEmergencies.load(), 2);
    EXPECT_LE(g_nEmergencies.load(), 4);
}

TEST_F(WatchDogTest, AResetThatLeavesTheCounterAsItWasCountsAsNoFeed) {
    m_dog.SetPeriodSecond(100);
    ASSERT_TRUE(m_dog.Wakeup(L"reset", &CountEmergency));
    ::Sleep(100);
    m_dog.ResetCounter();  // the counter was 0 and stays 0
    ::Sleep(200);
    EXPECT_EQ(g_nEmergencies.load(), 1);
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
    EXPECT_LT(::GetTickCount64() - qwStart, 500u);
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
    ::Sleep(400);
    EXPECT_EQ(g_nEmergencies.load(), 1);
    EXPECT_FALSE(m_dog.IsRunning());
}

}  // namespace
