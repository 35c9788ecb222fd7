// A worker thread that its owner can end at any moment: every wait of the worker ends at once
// when the owner asks it to stop, and results are handed out under a lock that the stop request
// takes too, so that nothing is delivered once RequestStop has returned.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "shared/win_util.h"

namespace pm {

class CWorkerThread {
public:
    using PFN_MAIN = DWORD (*)(void* pParam);

    CWorkerThread() = default;
    // Asks the thread to stop and waits for it.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts pfnMain(pParam) on a new thread with the running flag set. False (and a trace line)
    // when the stop event or the thread cannot be created. The caller ends a thread before.
    bool Start(PFN_MAIN pfnMain, void* pParam);
    // Clears the running flag (waiting for a delivery in progress) and wakes the worker's waits.
    void RequestStop();
    // Waits for the thread to leave and forgets it; nothing when called on the worker itself.
    // fnWhileWaiting (may be empty) runs before the wait and then every dwSliceMs until the
    // thread has left (for example to cancel a pending library call).
    void Join(const std::function<void()>& fnWhileWaiting = {}, DWORD dwSliceMs = INFINITE);

    // On the worker: waits dwMs; false when the thread is to stop.
    bool Pause(DWORD dwMs) const;
    // True from Start until a stop is requested or the thread body has returned.
    bool IsRunning() const { return m_bRunning.load() != 0; }
    bool HasThread() const { return m_thread.IsValid(); }
    bool IsCurrentThread() const { return m_dwThreadId != 0 && m_dwThreadId == ::GetCurrentThreadId(); }

    // Runs fnDeliver while the thread runs, under the delivery lock; false (not run) once a stop
    // was requested.
    template <class Fn>
    bool DeliverWhileRunning(Fn&& fnDeliver) {
        std::lock_guard<std::recursive_mutex> hold(m_deliverLock);
        if (!IsRunning()) return false;
        fnDeliver();
        return true;
    }

private:
    static DWORD WINAPI ThreadEntry(LPVOID pStart);
    // Called on the worker once its body has returned.
    void MarkEnded();

    std::recursive_mutex m_deliverLock;
    std::atomic<int> m_bRunning{0};
    CScopedKernelHandle m_thread;
    CScopedKernelHandle m_stopEvent;  // signalled while the thread is to end
    DWORD m_dwThreadId = 0;
};

}  // namespace pm
