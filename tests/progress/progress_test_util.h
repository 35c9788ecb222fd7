// Helpers of the progress meter's tests: a notification window that records what the meter tells
// it and answers as the status window does, a job in the spooler, a spooler that also knows data
// types, and the pace and printer the tests use.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "outside/progress/pgsim_control.h"
#include "tests/support/test_support.h"
#include "window/progress_meter.h"

namespace pmtest {

// The sample package's printer on "FILE:" (the spooler keeps its jobs while their document is open).
inline constexpr wchar_t kMeterPrinter[] = L"VOREK VK-S700 (Network)";
inline constexpr wchar_t kMeterPort[] = L"FILE:";

// A fast pace: 50 ms rounds, 10 ms status reads, Destroy waits at most 1.5 s.
pm::ProgressMeterTimings FastTimings();

// "\\<this computer>\<printer>": the form of a printer on a print server, here served locally.
std::wstring ServerPrinterName(const std::wstring& strPrinterName);

// A document being spooled: the job exists in the spooler until End (or the object goes).
class CSpoolJob {
public:
    explicit CSpoolJob(const std::wstring& strPrinterName, const std::wstring& strDocument = L"test page");
    ~CSpoolJob();
    CSpoolJob(const CSpoolJob&) = delete;
    CSpoolJob& operator=(const CSpoolJob&) = delete;
    DWORD Id() const { return m_dwJobId; }
    void End();

private:
    HANDLE m_hPrinter = nullptr;
    DWORD m_dwJobId = 0;
    std::wstring m_strOutput;
};

// The system's spooler, and data types for jobs it does not keep them for. Hold() makes the
// data type question wait until Release(), so that a test can act while a meter thread starts.
class CTestSpooler : public pm::CJobSpooler {
public:
    CTestSpooler();
    ~CTestSpooler() override;
    void SetDataType(DWORD dwJobId, const std::wstring& strDataType);
    std::wstring GetJobDataType(const std::wstring& strPrinterName, DWORD dwJobId) override;
    void Hold();
    void Release();
    bool WaitUntilAsked(DWORD dwTimeoutMs);

private:
    std::mutex m_mutex;
    std::map<DWORD, std::wstring> m_mapDataTypes;
    HANDLE m_hGate = nullptr;    // set: questions go on
    HANDLE m_hAsked = nullptr;   // set when a question came
};

// A message-only window on the creating thread that records the meter's messages. On
// WM_PROGRESSIF_WAIT it answers as the status window does by default: every 100 ms it takes the
// next reason (GetWaitReason) and clears it (ClearWaitReason), until none is left; OnWait replaces
// that. On WM_NOTIFYJOBINIT it copies the job record.
class CNoticeWindow {
public:
    struct Notice {
        UINT uMessage;
        LPARAM lParam;
        int nRecordValid;          // STATUS: GetJobStatus's result; NOTIFYJOBINIT: -1
        pm::PMJobRecord record;    // STATUS and NOTIFYJOBINIT: the record then
    };

    CNoticeWindow();
    ~CNoticeWindow();
    CNoticeWindow(const CNoticeWindow&) = delete;
    CNoticeWindow& operator=(const CNoticeWindow&) = delete;

    HWND Get() const { return m_hWnd; }
    void Attach(pm::CProgressMeter* pMeter) { m_pMeter = pMeter; }
    // Replaces the default answer to WM_PROGRESSIF_WAIT.
    std::function<void(CNoticeWindow&)> OnWait;

    // Runs this thread's messages until done() or the time-out; false on time-out.
    bool PumpUntil(const std::function<bool()>& done, DWORD dwTimeoutMs = kWaitMs);
    // Runs this thread's messages for a while (to see that something does not happen).
    void PumpFor(DWORD dwMs);

    const std::vector<Notice>& Notices() const { return m_vecNotices; }
    // The messages in order, runs of WM_PROGRESSIF_STATUS counted as one.
    std::vector<UINT> Sequence() const;
    size_t Count(UINT uMessage) const;
    // The wait reasons the window took and cleared, in order.
    const std::vector<DWORD>& ClearedReasons() const { return m_vecCleared; }
    void Clear();

    pm::CProgressMeter* Meter() const { return m_pMeter; }
    void StartAnswering();  // the default answer

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT uMessage, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    pm::CProgressMeter* m_pMeter = nullptr;
    std::vector<Notice> m_vecNotices;
    std::vector<DWORD> m_vecCleared;
};

const wchar_t* MessageName(UINT uMessage);
std::string SequenceText(const std::vector<UINT>& vecSequence);

// The SetJobInfo calls of one item, their values in order.
std::vector<uint32_t> SetValues(const pgsim::CJobControl& control, uint32_t dwItem);

}  // namespace pmtest
