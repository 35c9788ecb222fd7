// Destroy ends the meter thread promptly in every state, without a deadlock, also when the
// interface is slow or does not answer at all.
#include <gtest/gtest.h>

#include "tests/progress/meter_fixture.h"

namespace pmtest {
namespace {

using namespace pm;

class MeterDestroy : public MeterTest {
protected:
    // Destroys the meter and gives the time it took.
    DWORD TimedDestroy() {
        const ULONGLONG qwStart = ::GetTickCount64();
        m_pMeter->Destroy();
        return static_cast<DWORD>(::GetTickCount64() - qwStart);
    }
};

TEST_F(MeterDestroy, EndsTheThreadInEveryState) {
    enum class State { NoJob, Following, WaitingForTheWindow, InterfaceSlow, InterfaceHung };
    struct Case {
        const char* pszName;
        State state;
        DWORD dwMaxMs;          // how long Destroy may take
        bool bThreadEnded;      // whether the thread has ended when Destroy returns
    };
    // A Destroy that does not end the thread waits out dwDestroyWaitMs and leaves it running.
    const DWORD dwBound = FastTimings().dwDestroyWaitMs;
    const Case aCases[] = {
        {"before any job", State::NoJob, kPromptMs, true},
        {"while following a job", State::Following, kPromptMs, true},
        {"while a wait is with the window", State::WaitingForTheWindow, kPromptMs, true},
        {"while every read takes 400 ms", State::InterfaceSlow, 400 + kPromptMs, true},
        {"while a call does not come back", State::InterfaceHung, dwBound + kPromptMs, false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        m_control.Reset();
        m_window.Clear();
        CSpoolJob spool(kMeterPrinter);
        pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"destroyed");
        pgsim::AddStep(job, 0, pgsim::MakeView(1, 2, 10, 100, 30), c.state == State::WaitingForTheWindow ? 0x4 : 0);
        m_control.PutJob(job);
        CProgressMeter& meter = MakeMeter();
        m_window.OnWait = [](CNoticeWindow&) {};  // the user does not answer
        if (c.state != State::NoJob) {
            ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
            const UINT uFirst = c.state == State::WaitingForTheWindow ? WM_PROGRESSIF_WAIT : WM_PROGRESSIF_STATUS;
            ASSERT_TRUE(m_window.PumpUntil([&] { return m_window.Count(uFirst) > 0; }));
        }
        if (c.state == State::InterfaceSlow || c.state == State::InterfaceHung) {
            m_control.SetFault(pgsim::Op::GetJobInfo, c.state == State::InterfaceSlow ? pgsim::OpFault{400, 0, 0, 0, 0}
                                                                                       : pgsim::OpFault{0, 1, 0, 0, 0});
            // A read that started after the fault was set: slow, or hung.
            const uint32_t dwCalls = m_control.CallCount(pgsim::Op::GetJobInfo);
            ASSERT_TRUE(m_window.PumpUntil([&] { return m_control.CallCount(pgsim::Op::GetJobInfo) > dwCalls; }));
        }
        if (c.state == State::InterfaceHung) {
            // The meter thread waits inside the interface without its lock: the window's
            // operations go on at once.
            const ULONGLONG qwStart = ::GetTickCount64();
            PMJobRecord record = {};
            DWORD dwReason = 0;
            meter.GetJobStatus(record);
            meter.GetWaitReason(dwReason);
            meter.PauseJob(0);
            EXPECT_EQ(meter.AddPMJob(spool.Id() + 5000, 0), 1);
            EXPECT_TRUE(meter.RemoveJobById(spool.Id() + 5000));
            EXPECT_EQ(meter.GetJobCount(), 1);
            EXPECT_LT(::GetTickCount64() - qwStart, kPromptMs);  // the call hangs for a minute
        }

        EXPECT_LE(TimedDestroy(), c.dwMaxMs);
        EXPECT_TRUE(CProgressMeter::IsShuttingDown());
        EXPECT_EQ(meter.IsThreadRunning(), !c.bThreadEnded);
        if (!c.bThreadEnded) {
            // Left to finish on its own: it ends as soon as the call comes back.
            m_control.ReleaseHang();
            EXPECT_TRUE(m_window.PumpUntil([&] { return !meter.IsThreadRunning(); }));
        }
        EXPECT_EQ(m_control.OpenMeterCount(), 0u);  // the meter was closed on the way out
        m_control.ClearFaults();
        m_pMeter.reset();
        m_window.OnWait = nullptr;
    }
}

TEST_F(MeterDestroy, HandlesTheJobInitNoticeWhileWaiting) {
    // The meter thread sends WM_NOTIFYJOBINIT while the window's thread is already in Destroy:
    // Destroy must let the notice through instead of waiting for a thread that waits for it.
    CSpoolJob spool(kMeterPrinter);
    m_control.PutJob(pgsim::PaperWaitJob(kMeterPrinter, spool.Id(), L"paper"));
    CProgressMeter& meter = MakeMeter();
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
    // No message is handled here, so the notice stays pending; once it is, it is no longer new
    // to this thread's queue when Destroy begins.
    ASSERT_TRUE(WaitUntil([] { return HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) != 0; }));
    EXPECT_LE(TimedDestroy(), kPromptMs);
    EXPECT_FALSE(meter.IsThreadRunning());
    EXPECT_EQ(m_window.Count(WM_NOTIFYJOBINIT), 1u);
}

TEST(MeterShutdownFlag, SetByDestroyAndClearedByANewMeter) {
    CProgressMeter first;
    EXPECT_FALSE(CProgressMeter::IsShuttingDown());
    first.Destroy();
    EXPECT_TRUE(CProgressMeter::IsShuttingDown());
    first.Destroy();  // again: nothing left to end
    CProgressMeter second;
    EXPECT_FALSE(CProgressMeter::IsShuttingDown());
}

}  // namespace
}  // namespace pmtest
