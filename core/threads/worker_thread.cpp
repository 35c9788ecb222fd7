#include "core/threads/worker_thread.h"

#include "shared/trace_log.h"

namespace pm {

namespace {

struct StartBlock {
    CWorkerThread* pWorker;
    CWorkerThread::PFN_MAIN pfnMain;
    void* pParam;
};

}  // namespace

DWORD WINAPI CWorkerThread::ThreadEntry(LPVOID pStart) {
    const StartBlock block = *static_cast<StartBlock*>(pStart);
    delete static_cast<StartBlock*>(pStart);
    const DWORD dwResult = block.pfnMain(block.pParam);
    // The body has left: the worker is idle again, though its handle is not closed yet. The
    // owner waits for the handle before it lets the object go, so it is still there.
    block.pWorker->MarkEnded();
    return dwResult;
}

void CWorkerThread::MarkEnded() {
    std::lock_guard<std::recursive_mutex> hold(m_deliverLock);
    m_bRunning = 0;
}

CWorkerThread::~CWorkerThread() {
    RequestStop();
    Join();
}

bool CWorkerThread::Start(PFN_MAIN pfnMain, void* pParam) {
    CTraceScope trace(L"CWorkerThread::Start");
    if (!m_stopEvent.IsValid()) m_stopEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_stopEvent.IsValid()) {
        trace.Write(L"Error : CreateEvent : %lu\n", ::GetLastError());
        return false;
    }
    ::ResetEvent(m_stopEvent.Get());
    auto* pBlock = new (std::nothrow) StartBlock{this, pfnMain, pParam};
    if (pBlock == nullptr) {
        trace.Write(L"Error : no memory\n");
        return false;
    }
    m_bRunning = 1;
    m_thread.Reset(::CreateThread(nullptr, 0, &ThreadEntry, pBlock, 0, &m_dwThreadId));
    if (!m_thread.IsValid()) {
        trace.Write(L"Error : CreateThread : %lu\n", ::GetLastError());
        delete pBlock;
        m_bRunning = 0;
        m_dwThreadId = 0;
        return false;
    }
    return true;
}

void CWorkerThread::RequestStop() {
    {
        // The lock is recursive, so a delivery running on the worker may itself request the stop.
        std::lock_guard<std::recursive_mutex> hold(m_deliverLock);
        m_bRunning = 0;
    }
    if (m_stopEvent.IsValid()) ::SetEvent(m_stopEvent.Get());
}

void CWorkerThread::Join(const std::function<void()>& fnWhileWaiting, DWORD dwSliceMs) {
    if (!m_thread.IsValid() || IsCurrentThread()) return;
    for (;;) {
        if (fnWhileWaiting) fnWhileWaiting();
        if (::WaitForSingleObject(m_thread.Get(), fnWhileWaiting ? dwSliceMs : INFINITE) != WAIT_TIMEOUT) break;
    }
    m_thread.Reset();
    m_dwThreadId = 0;
}

bool CWorkerThread::Pause(DWORD dwMs) const {
    if (!IsRunning()) return false;
    // The event is manual-reset: once signalled, it ends later pauses too, until Start resets it.
    if (m_stopEvent.IsValid() && ::WaitForSingleObject(m_stopEvent.Get(), dwMs) == WAIT_OBJECT_0) return false;
    return IsRunning();
}

}  // namespace pm
