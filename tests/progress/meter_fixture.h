// The fixture of the meter's tests: the simulated jobs of this program's instance (reset for
// every test), the notification window, and a meter made on demand (destroyed before the window).
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "outside/progress/pgsim_control.h"
#include "tests/progress/progress_test_util.h"
#include "window/progress_defs.h"
#include "window/progress_meter.h"
#include "window/window_messages.h"

namespace pmtest {

class MeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_control.IsOpen());
        m_control.Reset();
        // A meter held up on a busy machine sees every step of a script all the same: steps are
        // 100 ms and more, and a status read of the meter takes a handful of calls.
        m_control.LimitClockStep(10);
    }
    void TearDown() override {
        m_control.ReleaseHang();
        m_pMeter.reset();
    }

    pm::CProgressMeter& MakeMeter(const std::wstring& strPrinter = kMeterPrinter,
                                  std::shared_ptr<pm::CJobSpooler> pSpooler = nullptr,
                                  DWORD dwMask = pm::VKM_WAIT_AUTOCLEAR_STATUSWINDOW) {
        m_pMeter = std::make_unique<pm::CProgressMeter>(std::move(pSpooler), FastTimings());
        EXPECT_EQ(m_pMeter->Initialize(strPrinter, kMeterPort), 1);
        m_pMeter->SetNotification(pm::PM_NOTIFY_WINDOW, reinterpret_cast<LONG_PTR>(m_window.Get()));
        m_pMeter->SetNotification(pm::PM_NOTIFY_AUTOCLEAR_MASK, static_cast<LONG_PTR>(dwMask));
        m_window.Attach(m_pMeter.get());
        return *m_pMeter;
    }

    // Runs the window until the meter has no job and no thread left.
    bool PumpUntilIdle(DWORD dwTimeoutMs = kWaitMs) {
        return m_window.PumpUntil([&] { return m_pMeter->GetJobCount() == 0 && !m_pMeter->IsThreadRunning(); },
                                  dwTimeoutMs);
    }
    // Runs the window until n more status notices have come.
    bool PumpStatuses(size_t n, DWORD dwTimeoutMs = kWaitMs) {
        const size_t nTarget = m_window.Count(pm::WM_PROGRESSIF_STATUS) + n;
        return m_window.PumpUntil([&] { return m_window.Count(pm::WM_PROGRESSIF_STATUS) >= nTarget; },
                                  dwTimeoutMs);
    }

    pgsim::CJobControl m_control;
    CNoticeWindow m_window;
    std::unique_ptr<pm::CProgressMeter> m_pMeter;
};

}  // namespace pmtest
