// CDetail: the status window of one printer for the length of one PrStartView call. It owns the
// window (template 102 of the resource module, run modelessly with a message loop of its own),
// the status polling thread, three command channels, the watchdog, the job progress meter and
// the sound player; it turns the polling thread's results into the current status record, lets
// the condition table choose the dialog type (pop-up, detail, progress meter, hidden progress
// meter, or closed), hands the drawing to CDialogView, and carries out the buttons' actions.
//
// Threads: every handler runs on the window's thread. The polling thread, the command channels,
// the meter and the watchdog only post to the window (the watchdog's emergency call is posted
// too: window work never runs on another thread). The current record and the displayed job are
// replaced under one lock, held only around the replacement and its readers, never across a call
// into another component.
//
// Ending: EndProc stops every worker without waiting on a library call that may hang; what is
// still inside one is finished and freed off the window's thread, so the window always closes.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/command/bx_command.h"
#include "core/decoding/progress_info.h"
#include "core/decoding/status_info.h"
#include "core/decoding/status_tables.h"
#include "core/threads/status_thread.h"
#include "core/threads/watchdog.h"
#include "window/dialog_base.h"
#include "window/dialog_view.h"
#include "window/job_block.h"
#include "window/progress_meter.h"
#include "window/sound_player.h"
#include "shared/win_util.h"

namespace pm {

// PrStartView's view types.
constexpr int VIEWREQ_POPUP = 1;
constexpr int VIEWREQ_DETAIL = 2;
constexpr int VIEWREQ_PROGRESS = 3;

// DoModal's results besides the dialog's own (IDOK, IDCANCEL).
constexpr INT_PTR DETAIL_NOT_STARTED = 2;

// The status number of a library that cannot read the status now (the others the window
// produces itself are in core/decoding/status_tables.h).
constexpr int STATUSNO_LIBRARY_BUSY = 16;

// The paces of the window's workers. The defaults are the product's; tests run faster.
struct DetailTimings {
    StatusThreadTimings status;
    CommandTimings command;
    DWORD dwCommandPassMs = 1000;
    DWORD dwWatchdogUnitMs = 1000;  // the watchdog's 45 units
    ProgressMeterTimings meter;
    DWORD dwProgressTimerMs = 1000;
    DWORD dwEndWaitMs = 1000;       // how long EndProc waits for the workers before leaving them
    DWORD dwCommandReplyGraceMs = 15000;  // a command's reply may take this long before the
                                          // buttons it disabled are given back
};
// Tests: the timings of the windows opened from now on (null: the defaults).
void SetDetailTimingsForTests(const DetailTimings* pTimings);

class CDetail : public CModelessDialogBase {
public:
    explicit CDetail(HINSTANCE hResource);
    ~CDetail() override;

    // Runs the window: nViewType 1 pop-up, 3 (or 4) progress with the job block, anything else
    // detail. Returns DETAIL_NOT_STARTED when the window could not run (no driver key, the meter
    // would not initialise), -1 when the template could not be made, else IDOK or IDCANCEL.
    INT_PTR DoModal(const std::wstring& strPrinterName, const std::wstring& strPortName,
                    const std::wstring& strModelId, const std::wstring& strProfile, int nViewType,
                    const uint8_t* pJobBlock, size_t cbJobBlock);

    // True once the window was fully started (it then runs until it is closed), or when the
    // request went to the printer's window that was open already: PrStartView tells these from a
    // window that could not start.
    bool HasRun() const { return m_bRunning; }
    bool WasForwarded() const { return m_bForwarded; }
    bool WasShown() const { return m_bOpened; }

    // The watchdog's emergency procedure (no arguments, any thread): posts the refresh to the
    // window of the process's status window, if one is open.
    static void EmergencyProc();

    // State for tests and diagnostics, read on the window's thread.
    int DisplayedType() const { return m_view.GetDialogType(); }
    int CurrentStatusNo() const;
    bool IsAutomatic() const { return m_bAutomatic; }
    bool IsCommErrorAllowed() const { return m_bCommErrAllowed; }
    const CDialogView& View() const { return m_view; }
    CProgressMeter* Meter() { return m_pMeter.get(); }

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    enum : UINT_PTR {
        TIMER_PROGRESS = 9,
        TIMER_WAIT = 10,
        TIMER_COMMERR = 11,
        TIMER_COMMAND_REPLY = 12,  // a command the buttons wait for is unanswered
    };

    // Start and end.
    bool InitBxapiObject();
    bool StartWorkers();
    void EndProc();
    void EndWindow(INT_PTR nResult);
    void ReportLibraryError();
    void ReadPollingPeriods();
    void PlaceWindow();
    void KeepOnScreen();
    void ShowVersionDialog();

    // The status path.
    void UpdateStatus(int nReason, int nResult);
    void StatusProc(int nReason, int nResult);
    int GetStatus(int nResult);
    int SetDefStatus();
    void InstallRecord(CPrinterStatus* pRecord);
    void InstallSearching();
    void InstallForced(int nStatusNo, bool bThreadChannel);
    int SubstituteNumber(int nResult);
    int ErrorNumber();
    void CheckWaitPaperReamain(unsigned long dwChannel, const std::vector<BYTE>& vecReply);
    int CheckDialogCondition();
    bool IsStopError();
    bool IsNotified(int nNotifyNo, bool* pbSound) const;
    void SetSoundStatus();
    void ApplyStatusToView();
    int EnableGetStatusErr();
    int RemoteFlag() const;

    // The job progress path.
    LRESULT OnProgressIFStatus(WPARAM wSource, LPARAM lParam);
    void ProgressTimer();
    void OnNotifyJobInit();
    void OnProgressIFWait(WPARAM wParam, DWORD dwJobId);
    int RunWaitDialog(DWORD dwReason, DWORD dwJobId);
    int RunGenuineCheck(DWORD dwJobId);
    void OnUserDetail();
    void OnCopyData(const COPYDATASTRUCT* pData);
    void HandleJobBlock(const JobBlockInfo& block, bool bFromInit);
    void OnTimer(UINT_PTR nId);
    void EnableDisplayedJob(bool bEnable);
    DWORD DisplayedJobId() const;

    // Buttons, links and printer commands (detail_actions.cpp).
    void OnCommand(UINT nId);
    void OnMainButton();
    void OnSubButton();
    void OnTroubleShoot();
    void OnServiceCall() const;
    void OnStopButton();
    void OnPauseButton();
    void OnTipBtn();
    void OnBxSendRev(int hChannel, int nResult);
    void OnCommandReplyTimeout();
    void RunTroubleShooting(const TroubleInfo& info);
    void CancelDisplayedJob(bool bForWaitReason);
    void SendResetUnlessKept();
    void SendWaitedCommand(int (CBxCmdChnl::*pfnAdd)());
    void DeleteWaitingSpoolerJobs();
    bool StartPrintQueue() const;
    void PopupInkOrder();
    void PopupInkMonitor();
    void OpenBuyPage() const;
    bool IsInkOrderOffered() const;
    void ClearInkOrderDisabled() const;
    void StartInkOrder() const;

    // Copies of the current record and the displayed job, taken under the lock.
    std::unique_ptr<CPrinterStatus> CopyStatus() const;
    CProgressInfo CopyProgress() const;

    // Identity of the printer.
    std::wstring m_strPrinterName;
    std::wstring m_strPortName;
    std::wstring m_strModelId;
    std::wstring m_strProfile;
    std::wstring m_strDriverName;
    std::wstring m_strTargetKey;
    bool m_bNoPrinterName = false;
    int m_iDialogType = VIEWREQ_DETAIL;
    std::vector<uint8_t> m_vecJobBlock;

    // Owned parts.
    CStatusInfo m_decoder;
    mutable std::mutex m_statusLock;           // the current record and the displayed job
    std::unique_ptr<CPrinterStatus> m_pStatus;
    CProgressInfo m_progress;
    std::unique_ptr<CDetailBxStatus> m_pStatusThread;
    std::unique_ptr<CBxCmdChnl> m_pCommandChannel;
    std::unique_ptr<CBxCmdChnl> m_pResetChannel;
    std::unique_ptr<CBxCmdChnl> m_pRemoteChannel;
    CWatchDog m_watchDog;
    std::unique_ptr<CProgressMeter> m_pMeter;
    std::unique_ptr<CSoundPlayer> m_pSound;
    CDialogView m_view;
    DetailTimings m_timings;
    HANDLE m_hMap = nullptr;                   // the printer map, kept while registered
    HBRUSH m_hBuyBrush = nullptr;              // 0x00CCFF

    // Timers.
    UINT_PTR m_hWaitTimer = 0;
    DWORD m_dwWaitJobId = 0;
    bool m_bUseProgressTimer = false;
    bool m_TimerFlag = false;
    bool m_bCommErrTimer = false;

    // Flags.
    bool m_bEnded = false;
    bool m_bCommErrAllowed = true;
    bool m_bPopupPosition = false;
    bool m_bAutomatic = false;
    bool m_bInSizeMove = false;
    bool m_bDispWaitDlg = false;
    bool m_bDispPaperRemain = false;
    bool m_bStopUpdates = false;
    bool m_bAlreadyOpen = false;
    bool m_bLibraryErrorReported = false;
    bool m_bOpened = false;
    bool m_bRunning = false;
    bool m_bForwarded = false;
    bool m_bEmergencyPending = false;
    HWND m_hWaitDlg = nullptr;
    HWND m_hHtmlHelp = nullptr;
    int m_nEnableGetStatusErr = -1;
    int m_nLastSound = -1;
    DWORD m_dwLastProgressJobId = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// PrStartView's work: returns 0 when a status window ran (or the request went to the printer's
// open window), 1 when none was opened.
int StartView(int nViewType, const wchar_t* pszPrinterName, const wchar_t* pszDriverName, const wchar_t* pszPortName,
              const wchar_t* pszModelId, const wchar_t* pszProfile, const wchar_t* pszResDllName,
              const uint8_t* pJobBlock, size_t cbJobBlock);
// PrDisplaySpoolJob's work.
int DisplaySpoolJob(const wchar_t* pszPrinterName, HWND hWnd);

}  // namespace pm
