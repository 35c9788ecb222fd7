// Helpers of the status window's tests: a printer of the test's own on the simulated printer, a
// status window run through PrStartView's work on a thread of its own, a shell and a sound player
// that record instead of acting, and the fast pace of the window's workers.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_types.h"
#include "shared/view_shell.h"
#include "tests/support/test_support.h"
#include "window/detail.h"

namespace detailtest {

// The pace the tests run the window at: 20 ms passes, the watchdog's 45 units of 20 ms.
pm::DetailTimings FastTimings();

// A printer of the sample driver on "FILE:", known to the simulated printer, with a settings
// entry of its own; removed with the object.
class CDetailPrinter {
public:
    explicit CDetailPrinter(const std::wstring& strName);
    ~CDetailPrinter();
    CDetailPrinter(const CDetailPrinter&) = delete;
    CDetailPrinter& operator=(const CDetailPrinter&) = delete;

    bool IsReady() const { return m_bReady; }
    const std::wstring& Name() const { return m_strName; }
    std::string NameA() const;
    bool SetState(const sim::PrinterState& state);
    sim::CSimControl& Sim() { return m_sim; }
    // The printer's settings entry (below HKEY_CURRENT_USER).
    std::wstring TargetKey() const;

private:
    std::wstring m_strName;
    pmtest::CTestPrinter m_printer;
    sim::CSimControl m_sim;
    bool m_bReady = false;
};

// States of the simulated printer.
sim::PrinterState ReadyState();
sim::PrinterState InkOutState(int nSlot = 2);        // error 0x05, the slot empty: real status 2
sim::PrinterState PaperJamState();                   // error 0x04: real status 6, button 1606
sim::PrinterState PrintingState();

// PrStartView's work for a printer, on a thread of its own (the window's thread).
class CViewRun {
public:
    CViewRun(int nViewType, const std::wstring& strPrinterName, std::vector<uint8_t> vecJobBlock = {});
    ~CViewRun();  // closes the window if it is still open and waits for the thread
    CViewRun(const CViewRun&) = delete;
    CViewRun& operator=(const CViewRun&) = delete;

    // The status window of the thread (visible or not), once it exists; null when none came.
    HWND WaitWindow(DWORD dwTimeoutMs = pmtest::kWaitMs);
    HWND Window() const;
    // A dialog of the thread owned by the status window (a dialog running inside it), or null.
    HWND OwnedDialog() const;
    // A visible dialog of the thread other than the status window (owned or not), or null.
    HWND OtherDialog() const;
    // Waits for the call to return; false when it did not within dwTimeoutMs.
    bool WaitEnded(DWORD dwTimeoutMs = pmtest::kWaitMs);
    bool HasEnded() const;
    int Result() const { return m_nResult; }
    DWORD ThreadId() const { return m_dwThreadId; }

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);

    int m_nViewType;
    std::wstring m_strPrinterName;
    std::vector<uint8_t> m_vecJobBlock;
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    mutable HWND m_hStatus = nullptr;  // the status window once found
    volatile int m_nResult = -100;
};

// Text of a control of a window.
std::wstring ControlText(HWND hWnd, int idCtl);
std::wstring WindowText(HWND hWnd);
bool IsControlShownAndEnabled(HWND hWnd, int idCtl);
// Whether the system menu's close item is enabled.
bool IsCloseEnabled(HWND hWnd);

// The shell the window uses while a test runs: records opened targets and boxes, answers every
// box with IDOK.
class CRecordingShell : public pm::CViewShell {
public:
    CRecordingShell();
    ~CRecordingShell() override;
    INT_PTR OpenTarget(HWND hOwner, const std::wstring& strTarget) override;
    HWND OpenHtmlHelp(HWND hOwner, const std::wstring& strFile, int nContext) override;
    bool OpenWinHelp(HWND hOwner, const std::wstring& strFile, int nContext) override;
    int MessageBox(HWND hOwner, const std::wstring& strText, const std::wstring& strCaption, UINT uType) override;
    std::vector<std::wstring> Opened() const;
    std::vector<std::wstring> Boxes() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_vecOpened;
    std::vector<std::wstring> m_vecBoxes;
};

// The sounds played while it lives (resource numbers), in order.
class CSoundRecorder {
public:
    CSoundRecorder();
    ~CSoundRecorder();
    std::vector<int> Played() const;
};

}  // namespace detailtest
