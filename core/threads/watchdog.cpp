/*
 * Runs a thread that compares the feed counter before and after a wait and calls the emergency
 * procedure, on that same thread, when it has not moved. Wakeup creates the event and the thread;
 * a feed changes the counter and signals the event, which starts a new round. Shutdown clears the
 * running flag before it signals, so the woken loop sees the flag and leaves.
 */
#include "core/threads/watchdog.h"

#include "shared/trace_log.h"

namespace pm {

void CWatchDog::SetPeriodSecond(int nSeconds) {
    if (nSeconds > 0) m_nPeriod = nSeconds;
}

bool CWatchDog::Wakeup(const std::wstring& strName, PFN_EMERGENCY pfnEmergency) {
    CTraceScope trace(L"CWatchDog::Wakeup");
    if (m_thread.IsValid()) {
        trace.Write(L"Thread is running\n");
        return true;
    }
    m_pfnEmergency = pfnEmergency;
    std::wstring strEventName = L"WatchDogPeriodEvent_" + strName;
    for (wchar_t& c : strEventName) {
        // A backslash in an event name marks a namespace prefix such as Global\, so CreateEventW
        // would fail on a name holding \\srv\p1.
        if (c == L'\\') c = L'/';
    }
    m_strEventName = strEventName;
    trace.Write(L"EventName = %s\n", m_strEventName.c_str());
    m_event.Reset(::CreateEventW(nullptr, TRUE, FALSE, m_strEventName.c_str()));
    // The watch still runs without the event: WatchMain falls back to SleepPeriod, and a feed then
    // shows only in the counter.
    if (!m_event.IsValid()) trace.Write(L"Error : CreateEvent : %lu\n", ::GetLastError());
    m_bRunning = 1;
    m_thread.Reset(::CreateThread(nullptr, 0, &CWatchDog::ThreadProc, this, 0, nullptr));
    if (!m_thread.IsValid()) {
        trace.Write(L"Error : CreateThread : %lu\n", ::GetLastError());
        m_bRunning = 0;
        m_event.Reset();
        return false;
    }
    return true;
}

void CWatchDog::IncrementCounter() {
    ++m_lFeedCounter;
    if (m_event.IsValid()) ::SetEvent(m_event.Get());
}

void CWatchDog::ResetCounter() {
    m_lFeedCounter = 0;
    if (m_event.IsValid()) ::SetEvent(m_event.Get());
}

void CWatchDog::Shutdown() {
    if (m_thread.IsValid()) {
        m_bRunning = 0;
        if (m_event.IsValid()) ::SetEvent(m_event.Get());
        // From the emergency procedure itself the thread cannot be waited for: it ends when the
        // procedure returns, seeing the flag clear.
        if (::GetThreadId(m_thread.Get()) != ::GetCurrentThreadId()) ::WaitForSingleObject(m_thread.Get(), INFINITE);
        m_thread.Reset();
        m_event.Reset();
    }
    m_bRunning = 0;
    m_strEventName.clear();
    m_nPeriod = kDefaultPeriodSeconds;
    m_lFeedCounter = 0;
    m_pfnEmergency = nullptr;
}

DWORD WINAPI CWatchDog::ThreadProc(LPVOID pParam) { return static_cast<CWatchDog*>(pParam)->WatchMain(); }

void CWatchDog::SleepPeriod(int nPeriod) {
    const ULONGLONG qwStart = ::GetTickCount64();
    const ULONGLONG qwPeriodMs = static_cast<ULONGLONG>(nPeriod) * m_dwUnitMs;
    for (int i = 0; i < nPeriod && m_bRunning.load(); ++i) {
        ::Sleep(m_dwUnitMs);
        // Sleeps may overrun, so elapsed time counts too: with period 3 and unit 1000, two sleeps
        // of 1600 ms reach 3200 and end the wait without a third.
        if (::GetTickCount64() - qwStart >= qwPeriodMs) break;
    }
}

DWORD CWatchDog::WatchMain() {
    CTraceScope trace(L"CWatchDog::WatchMain");
    for (;;) {
        const int nPeriod = m_nPeriod.load();
        const LONG lSnapshot = m_lFeedCounter.load();
        if (m_event.IsValid()) {
            ::ResetEvent(m_event.Get());
            // A feed between the snapshot and the reset would be lost as a wake-up, not as a feed:
            // the counter below still shows it.
            if (m_lFeedCounter.load() == lSnapshot && m_bRunning.load()) {
                ::WaitForSingleObject(m_event.Get(), static_cast<DWORD>(nPeriod) * m_dwUnitMs);
            }
        } else {
            SleepPeriod(nPeriod);
        }
        if (!m_bRunning.load()) {
            trace.Write(L"end of watch\n");
            return 0;
        }
        // The loop goes on after the call, so a counter that stays still brings the procedure
        // again after the next period.
        if (m_lFeedCounter.load() == lSnapshot && m_pfnEmergency != nullptr) {
            trace.Write(L"call emergency proc\n");
            m_pfnEmergency();
        }
    }
}

}  // namespace pm
