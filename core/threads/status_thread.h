// Worker threads that read printer status in the background and hand the results to a window
// (posted messages) or to a callback, so that no window ever waits on the printer.
//
// CBxStatChannel: a status channel with a one-shot reader thread (wait and check dialogs).
// CDetailBxStatus: the polling thread of the status window. While the printer driver's monitor
//   prints (its monitor map "Q_HLXS_" + suffix exists), it only follows the communication state
//   the driver side leaves in the registry; otherwise it reads the status itself.
//
// Owners end the thread with EndStatusThread(1) before the target window goes: that returns
// once the thread has left (after its current library call), and nothing is delivered after it.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/binding/bx_api.h"
#include "core/threads/worker_thread.h"
#include "shared/win_util.h"

namespace pm {

// Receives results when no target window is set: (user data, message, result, 0).
using PFN_STATUS_RESULT = void (*)(void* pUserData, UINT uMsg, WPARAM wResult, LPARAM lParam);

// The waits of the threads; tests shorten them, the rule stays the same.
struct StatusThreadTimings {
    DWORD dwStartDelayMs = 500;  // before the first step
    DWORD dwPassMs = 1000;       // one pass of the polling loop
};

class CBxStatChannel : public CBxApiChannel {
public:
    CBxStatChannel(int nKind, const wchar_t* pszName, const StatusThreadTimings& timings = StatusThreadTimings());
    // Ends the thread, waiting for it, and closes the status channel it opened.
    ~CBxStatChannel() override;
    CBxStatChannel(const CBxStatChannel&) = delete;
    CBxStatChannel& operator=(const CBxStatChannel&) = delete;

    // 0 when a thread runs; otherwise stores the target (window, or callback and user data),
    // starts the thread body and returns 1 (0 when the thread cannot be created).
    virtual int StartStatusThread(HWND hTarget, PFN_STATUS_RESULT pfnCallback, void* pUserData);
    // Clears the running flag; with bWait 1 waits for the thread without time limit.
    virtual void EndStatusThread(int bWait);
    // Reads one status over the open channel: 1 with a new stored reply, 0 no data, -1 no open
    // channel, -2 no memory, else the library's failure.
    virtual int GetPrinterStatus();
    // The channels tried for status, by index; 0 ends the list.
    virtual unsigned long EnumChannel(int nIndex);

    // Selects the first listed channel offered for status and opens it: 1 open, 0 it would not
    // open, -1 no channel could be selected.
    int OpenStatusChannel();
    bool IsRunning() const { return m_worker.IsRunning(); }
    // A copy of the last stored reply (empty when none).
    std::vector<BYTE> GetStatusReply() const;

protected:
    virtual DWORD BxStatusThreadMain();
    // Posts to the target window or calls the callback, unless the thread is being ended (then
    // nothing is delivered once EndStatusThread has returned, with or without waiting).
    void Deliver(UINT uMsg, int nResult);
    // Waits dwMs or until the thread is ended; false when ended.
    bool Pause(DWORD dwMs);
    // Where a status read stopped.
    enum class ReplyStop { None, SizeQuery, Memory, Read };
    // The size query pair of BXGetStatus on the open channel into vecReply (size + 1 zeroed
    // bytes, cut to the reply): > 0 the reply's size, else the first failing answer (-2 when
    // the memory cannot be had). *peStop (may be null) tells where it stopped.
    int ReadStatusReply(std::vector<BYTE>& vecReply, ReplyStop* peStop = nullptr);
    void StoreReply(std::vector<BYTE> vecReply);

    StatusThreadTimings m_timings;

private:
    static DWORD ThreadMain(void* pParam);

    mutable std::mutex m_replyLock;
    std::vector<BYTE> m_vecReply;
    PFN_STATUS_RESULT m_pfnCallback = nullptr;
    void* m_pUserData = nullptr;
    HWND m_hTarget = nullptr;
    CWorkerThread m_worker;
};

class CDetailBxStatus : public CBxStatChannel {
public:
    CDetailBxStatus(int nKind, const wchar_t* pszName, const StatusThreadTimings& timings = StatusThreadTimings());
    ~CDetailBxStatus() override;

    // Stores the non-null names and the monitor map name; refused (0) while the thread runs.
    int Initialize(const wchar_t* pszPrinterName, const wchar_t* pszPortName, const wchar_t* pszModelId,
                   const wchar_t* pszMapSuffix);
    // Each value other than 0 replaces the stored period (in passes).
    void SetPeriods(int nLocal, int nNetwork);

    // 1 while the driver's monitor map exists.
    int IsPrinting() const;
    // While printing, the result of the communication state the driver side stored; else 0.
    int GetCurrentResult() const;
    // The passes until the next status cycle: 1 while printing, else the network or local period.
    int GetPeriod() const;
    int GetPrintingFlag() const { return m_bPrinting.load(); }
    // A status window opened as a pop-up by the driver's monitor knows it prints before the
    // thread has looked.
    void SetPrintingFlag(int bPrinting) { m_bPrinting = bPrinting != 0 ? 1 : 0; }
    const std::wstring& MonitorMapName() const { return m_strMapName; }

    // While printing: 1 when the registry holds a stored status for the window, else -1.
    // Otherwise: read over the channel and stored ("Status", "Channel") under the printer's
    // settings key: 1 stored, 0 no data or no key, -1 library failure, -2 no memory / not now.
    int GetPrinterStatus() override;
    unsigned long EnumChannel(int nIndex) override;

protected:
    DWORD BxStatusThreadMain() override;

private:
    // The model of the printer's device ID: 1 the model ID's, -1 none, -2 another.
    int CheckModel();

    std::atomic<int> m_bPrinting{0};
    std::wstring m_strModelId;
    std::wstring m_strPrinterName;
    std::wstring m_strPortName;
    std::wstring m_strMapName;
    int m_nLocalPeriod = 5;
    int m_nNetworkPeriod = 30;
};

}  // namespace pm
