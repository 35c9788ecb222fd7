// A watch thread that calls an emergency procedure when its owner stops feeding it: the status
// window feeds it with every status it handles, and a period without any feed means the
// window's status source has stalled.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "shared/win_util.h"

namespace pm {

using PFN_EMERGENCY = void (*)();

class CWatchDog {
public:
    static constexpr int kDefaultPeriodSeconds = 180;

    CWatchDog() = default;
    ~CWatchDog() { Shutdown(); }
    CWatchDog(const CWatchDog&) = delete;
    CWatchDog& operator=(const CWatchDog&) = delete;

    // A value above 0 replaces the period.
    void SetPeriodSecond(int nSeconds);
    // Tests only: the unit of the period in milliseconds (1000: seconds).
    void SetPeriodUnitMs(DWORD dwUnitMs) { m_dwUnitMs = dwUnitMs == 0 ? 1 : dwUnitMs; }

    // When no thread runs: stores the procedure, makes the event "WatchDogPeriodEvent_" + name
    // (every '\' turned into '/') and starts watching. False when the thread cannot be started.
    bool Wakeup(const std::wstring& strName, PFN_EMERGENCY pfnEmergency);
    // A feed: adds 1 to the feed counter and ends the current wait.
    void IncrementCounter();
    // Sets the feed counter to 0 and ends the current wait.
    void ResetCounter();
    // Ends the watch thread (waiting for it, also while the emergency procedure runs; called from
    // the procedure itself it does not wait) and resets every field to its initial value.
    void Shutdown();

    bool IsRunning() const { return m_bRunning.load() != 0; }
    const std::wstring& EventName() const { return m_strEventName; }

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    DWORD WatchMain();
    // Waits one period, or until the running flag clears, without an event.
    void SleepPeriod(int nPeriod);

    std::atomic<int> m_bRunning{0};
    CScopedKernelHandle m_thread;
    CScopedKernelHandle m_event;
    std::wstring m_strEventName;
    std::atomic<int> m_nPeriod{kDefaultPeriodSeconds};
    std::atomic<LONG> m_lFeedCounter{0};
    PFN_EMERGENCY m_pfnEmergency = nullptr;
    DWORD m_dwUnitMs = 1000;
};

}  // namespace pm
