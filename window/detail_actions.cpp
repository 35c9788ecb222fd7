// The status window's buttons, links and printer commands, and the start of the window.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/decoding/status_tables.h"
#include "core/frame/module_state.h"
#include "settings/entry_icon_check.h"
#include "shared/command_line.h"
#include "shared/driver_helper.h"
#include "shared/model_profile.h"
#include "shared/param_file.h"
#include "shared/printer_map.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "shared/view_shell.h"
#include "window/detail.h"
#include "window/status_window_ids.h"
#include "window/support_view.h"
#include "window/tip_view.h"
#include "window/version_dlg.h"
#include "window/window_messages.h"

namespace pm {

namespace {

// Button types (strings of the resource module).
constexpr int BTN_CLOSE = 1600;
constexpr int BTN_STOP = 1601;
constexpr int BTN_DISCHARGE_PAPER = 1605;
constexpr int BTN_INK_CANCEL = 1606;
constexpr int BTN_INK_RETURN = 1608;
constexpr int BTN_INK_STOPRESET = 1612;
constexpr int BTN_INK_OFFLINE_CANCEL = 1614;
constexpr int BTN_PRINT = 1616;

constexpr int IDC_SERVICE_CALL_BTN = 91;

bool BeginsWith(const std::vector<BYTE>& vecReply, const char* pszPrefix) {
    const size_t nLength = std::strlen(pszPrefix);
    return vecReply.size() >= nLength && std::equal(pszPrefix, pszPrefix + nLength, vecReply.begin());
}

}  // namespace

void CDetail::OnCommand(UINT nId) {
    switch (nId) {
        case IDOK:
            OnMainButton();
            break;
        case IDCANCEL:  // Escape: closes where closing is allowed
            if (m_view.IsCloseAllowed()) EndWindow(IDCANCEL);
            break;
        case IDC_SERVICE_CALL_BTN:
            OnServiceCall();
            break;
        case IDC_TROUBLE_SHOOT_BTN:
            OnTroubleShoot();
            break;
        case IDC_PRNSTOP_BTN:
        case IDC_PRNCANCEL_BTN:
            OnStopButton();
            break;
        case IDC_PRNPAUSE_BTN:
            OnPauseButton();
            break;
        case IDC_TIPS_BTN:
            OnTipBtn();
            break;
        case IDC_TIPS_HELP_BTN:
            if (HWND hHelp = m_view.Tips().OnHelpButton(m_hWnd)) m_hHtmlHelp = hHelp;
            break;
        case IDC_SUB_BTN:
            OnSubButton();
            break;
        case IDC_SUPPORT_BTN: {
            const SupportTarget target = FindSupportTarget(m_strDriverName, GetModuleState().baseInfo.InstallPath());
            m_view.Support().OnSupportButton(m_hWnd, target);
            break;
        }
        case IDC_ACTION_BUY_BTN:
        case IDC_PROGRESS_BUY_BTN:
            OpenBuyPage();
            break;
        case IDC_ACTION_QUEUE_LINK:
        case IDC_PROGRESS_QUEUE_LINK:
            StartPrintQueue();
            break;
        default:
            break;
    }
}

void CDetail::CancelDisplayedJob(bool bForWaitReason) {
    CTraceScope trace(nullptr);
    const DWORD dwJobId = DisplayedJobId();
    EnableDisplayedJob(false);
    trace.Write(L"Job Cancel\n");
    trace.Write(L"  Job ID : 0x%08X\n", dwJobId);
    DWORD dwReason = 0;
    if (bForWaitReason && m_pMeter && m_pMeter->GetWaitReason(dwReason) && dwReason == VKM_WAIT_REMAINPAPER) {
        trace.Write(L"CancelReason : WaitRemainPaper\n");
        m_bDispPaperRemain = false;
        if (m_pMeter) m_pMeter->CancelJob(dwJobId, VKM_DELREASON_PAPERWAIT);
        return;
    }
    if (m_pMeter) m_pMeter->CancelJob(dwJobId, VKM_DELREASON_USER);
}

void CDetail::SendResetUnlessKept() {
    int nKeep = 0;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        if (m_pStatus) nKeep = m_pStatus->KeepButtons();
    }
    if (m_view.GetDialogType() == HLX_DLGTYPE_POPUP && nKeep != 0) return;
    SendWaitedCommand(&CBxCmdChnl::AddRsRequest);
}

void CDetail::SendWaitedCommand(int (CBxCmdChnl::*pfnAdd)()) {
    m_view.EnableMainSubButtons(false);
    // The buttons come back with the printer's answer, or after the grace when none comes.
    if (m_pCommandChannel && (m_pCommandChannel.get()->*pfnAdd)()) {
        ::SetTimer(m_hWnd, TIMER_COMMAND_REPLY, m_timings.dwCommandReplyGraceMs, nullptr);
    }
}

void CDetail::OnMainButton() {
    CTraceScope trace(L"IDOK");
    const bool bPopup = m_view.GetDialogType() == HLX_DLGTYPE_POPUP;
    switch (m_view.MainButtonType()) {
        case BTN_STOP:
            trace.Write(L"ButtonType : IDS_STOP\n");
            m_view.EnableMainSubButtons(false);
            if (bPopup) CancelDisplayedJob(true);
            break;
        case BTN_DISCHARGE_PAPER:
            trace.Write(L"ButtonType : IDS_DISCHARGE_PAPER\n");
            SendWaitedCommand(&CBxCmdChnl::AddPjRequest);
            break;
        case BTN_INK_CANCEL:
        case BTN_INK_STOPRESET:
            trace.Write(m_view.MainButtonType() == BTN_INK_CANCEL ? L"ButtonType : IDS_INK_CANCEL\n"
                                                                  : L"ButtonType : IDS_INK_STOPRESET\n");
            m_view.EnableMainSubButtons(false);
            SendResetUnlessKept();
            if (bPopup) CancelDisplayedJob(false);
            break;
        default:
            if ((!m_pMeter || m_pMeter->GetJobCount() <= 0) && !(m_hHtmlHelp != nullptr && ::IsWindow(m_hHtmlHelp))) {
                EndWindow(IDOK);
            } else {
                m_bAutomatic = true;
                m_view.ChangeDialogType(HLX_DLGTYPE_HIDEPROGRESS);
            }
            break;
    }
}

void CDetail::OnSubButton() {
    CTraceScope trace(L"IDC_SUB_BTN");
    switch (m_view.SubButtonType()) {
        case BTN_DISCHARGE_PAPER:
            trace.Write(L"ButtonType : IDS_DISCHARGE_PAPER\n");
            SendWaitedCommand(&CBxCmdChnl::AddPjRequest);
            break;
        case BTN_INK_RETURN:
            trace.Write(L"ButtonType : IDS_INK_RETURN\n");
            SendWaitedCommand(&CBxCmdChnl::AddPeRequest);
            break;
        case BTN_INK_OFFLINE_CANCEL:
            trace.Write(L"ButtonType : IDS_INK_OFFLINE_CANCEL\n");
            m_view.EnableMainSubButtons(false);
            DeleteWaitingSpoolerJobs();
            m_view.EnableMainSubButtons(true);
            break;
        case BTN_PRINT: {
            trace.Write(L"ButtonType : IDS_PRINT\n");
            DWORD dwReason = 0;
            if (m_pMeter && m_pMeter->GetWaitReason(dwReason) && dwReason == VKM_WAIT_REMAINPAPER) {
                m_view.EnableMainSubButtons(false);
                m_pMeter->ClearWaitReason(VKM_WAIT_REMAINPAPER);
                m_bDispPaperRemain = false;
            }
            break;
        }
        default:
            break;
    }
}

void CDetail::OnCommandReplyTimeout() {
    CTraceScope trace(L"CDetail::OnCommandReplyTimeout");
    ::KillTimer(m_hWnd, TIMER_COMMAND_REPLY);
    // The printer never answered: the user gets the buttons back, and can close the window.
    trace.Write(L"no reply to the command : buttons and closing given back\n");
    m_view.EnableMainSubButtons(true);
    if (HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE)) ::EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
}

void CDetail::DeleteWaitingSpoolerJobs() {
    CTraceScope trace(L"CDetail::DeleteWaitingSpoolerJobs");
    if (!m_pMeter || m_bNoPrinterName) return;
    // One round per meter job at most: a round that deletes nothing (the printer cannot be
    // opened, or the spooler no longer lists the meter's jobs) ends the loop rather than spin.
    const int nRounds = m_pMeter->GetJobCount() + 1;
    for (int nRound = 0; nRound < nRounds && m_pMeter->GetJobCount() > 0; ++nRound) {
        HANDLE hPrinter = nullptr;
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER};
        if (!::OpenPrinterW(const_cast<wchar_t*>(m_strPrinterName.c_str()), &hPrinter, &defaults)) {
            trace.Write(L"Error : OpenPrinter : %lu\n", ::GetLastError());
            break;
        }
        CScopedPrinter printer(hPrinter);
        trace.Write(L"OpenPrinter Success\n");
        DWORD dwNeeded = 0, dwCount = 0;
        ::EnumJobsW(printer.Get(), 0, 0xFFFFFFFF, 2, nullptr, 0, &dwNeeded, &dwCount);
        std::vector<BYTE> buffer(dwNeeded);
        bool bDeleted = false;
        if (dwNeeded > 0 && ::EnumJobsW(printer.Get(), 0, 0xFFFFFFFF, 2, buffer.data(), dwNeeded, &dwNeeded, &dwCount)) {
            trace.Write(L"Job info is found\n");
            trace.Write(L"Job Info Num : %d\n", static_cast<int>(dwCount));
            const auto* pJobs = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
            const int nMeterJobs = m_pMeter->GetJobCount();
            trace.Write(L"Max Job Num: %d\n", nMeterJobs);
            for (DWORD i = 0; i < dwCount && !bDeleted; ++i) {
                for (int n = 0; n < nMeterJobs; ++n) {
                    const DWORD dwMeterJob = m_pMeter->GetJobIdByIndex(n);
                    if (dwMeterJob == 0 || dwMeterJob != pJobs[i].JobId) continue;
                    trace.Write(L"Del Job ID : %d\n", static_cast<int>(dwMeterJob));
                    ::SetJobW(printer.Get(), dwMeterJob, 0, nullptr, JOB_CONTROL_DELETE);
                    m_pMeter->RemoveJobById(dwMeterJob);
                    trace.Write(L"Del Spooler Job\n");
                    bDeleted = true;
                    break;
                }
            }
        }
        if (!bDeleted) {
            trace.Write(L"no job of the meter is in the queue : ending\n");
            break;
        }
    }
}

void CDetail::OnStopButton() {
    CTraceScope trace(L"IDC_PRNSTOP_BTN");
    m_view.EnableStopCancelButtons(false);
    m_view.EnablePauseButton(false);
    const DWORD dwJobId = DisplayedJobId();
    EnableDisplayedJob(false);
    if (m_pMeter) m_pMeter->CancelJob(dwJobId, VKM_DELREASON_USER);
}

void CDetail::OnPauseButton() {
    CTraceScope trace(L"IDC_PRNPAUSE_BTN");
    m_view.EnablePauseButton(false);
    PMJobRecord record = {};
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        m_progress.GetProgressData(record, 1);
    }
    if (!m_pMeter) return;
    if (record.dwJobStatus & VKM_JOBSTATUS_PAUSED) {
        m_pMeter->ResumeJob(record.dwJobId);
    } else {
        m_pMeter->PauseJob(record.dwJobId);
    }
}

void CDetail::OnTipBtn() {
    CTraceScope trace(L"CDetail::OnTipBtn");
    m_view.SetDisplayTips(!m_view.IsDisplayTips());
    KeepOnScreen();
}

void CDetail::OnServiceCall() const {
    CTraceScope trace(L"CDetail::OnServiceCall");
    RegKey data;
    if (!data.Open(HKEY_CURRENT_USER, L"Software\\VOREK\\HLX3\\HLXData", false, KEY_READ)) return;
    const std::wstring strText = data.ReadString(MapRecordName(m_strPrinterName, m_strPortName).c_str());
    if (strText.empty()) return;
    ViewShell().MessageBox(m_hWnd, strText, L"Service Call Error!", MB_OK | MB_ICONINFORMATION);
}

void CDetail::OnTroubleShoot() {
    CTraceScope trace(L"IDC_TROUBLE_SHOOT_BTN");
    TroubleInfo info;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        if (!m_pStatus || m_pStatus->GetTroubleInfo(&info) == TROUBLE_NONE) return;
    }
    const bool bAutomatic = m_bAutomatic;
    m_bStopUpdates = true;
    m_bAutomatic = false;
    RunTroubleShooting(info);
    m_bAutomatic = bAutomatic;
    m_bStopUpdates = false;
    if (!m_bEnded) ::PostMessageW(m_hWnd, WM_RESULT_BXSTATUS, 1, 0);
}

void CDetail::OnBxSendRev(int hChannel, int nResult) {
    CTraceScope trace(L"CDetail::OnBxSendRev");
    if (m_bEnded) {
        trace.Write(L"process thread end:return 0\n");
        return;
    }
    const int hCommand = m_pCommandChannel ? m_pCommandChannel->GetChannelHandle() : 0;
    const int hReset = m_pResetChannel ? m_pResetChannel->GetChannelHandle() : 0;
    const int hRemote = m_pRemoteChannel ? m_pRemoteChannel->GetChannelHandle() : 0;
    trace.Write(L"CommandChannelHandle : %d\n", hCommand);
    trace.Write(L"ResetCommandChannelHandle : %d\n", hReset);
    trace.Write(L"RemoteCommandHandle : %d\n", hRemote);
    (void)nResult;
    CBxCmdChnl* pChannel = nullptr;
    if (hChannel == hCommand && m_pCommandChannel) {
        pChannel = m_pCommandChannel.get();
    } else if (hChannel == hReset && m_pResetChannel) {
        pChannel = m_pResetChannel.get();
    } else if (hChannel == hRemote && m_pRemoteChannel) {
        pChannel = m_pRemoteChannel.get();
    }
    if (pChannel == nullptr) return;
    BxCommandRecord record;
    if (!pChannel->GetReply(record)) return;
    trace.Write(L"Result = %d\n", record.nResult);
    if (!record.vecReply.empty()) {
        std::string strText(record.vecReply.begin(), record.vecReply.end());
        trace.Write(L"Buffer : %S\n", strText.c_str());
    }
    pChannel->RemoveReply();
    if (pChannel == m_pCommandChannel.get() &&
        (BeginsWith(record.vecReply, "pe:01:") || BeginsWith(record.vecReply, "pj:01:"))) {
        ::KillTimer(m_hWnd, TIMER_COMMAND_REPLY);
        m_view.EnableMainSubButtons(true);
    }
}

bool CDetail::StartPrintQueue() const {
    CTraceScope trace(L"CDetail::StartPrintQueue");
    std::wstring strHost;
    if (!LocateHostProgram(m_strDriverName, m_strPrinterName, L"Q_SRUN", L"QRUN2.EXE", strHost)) {
        trace.Write(L"Error : no status host program\n");
        return false;
    }
    std::wstring strText;
    if (!FormatQueueLinkSwitches(m_strPrinterName, m_strDriverName, m_strModelId, MapValueOf(m_hWnd), strText)) {
        trace.Write(L"Error : a value does not fit the parameter file\n");
        return false;
    }
    std::wstring strCommand;
    unsigned long nError = 0;
    const bool bStarted = StartWithParamFile(strHost, strText, strCommand, &nError);
    trace.Write(L"CmdLine = %s\n", strCommand.c_str());
    if (!bStarted) trace.Write(L"Error : CreateProcess : %lu\n", nError);
    return bStarted;
}

void CDetail::ShowVersionDialog() {
    CTraceScope trace(L"CDetail::ShowVersionDialog");
    CVersionDlg dialog(m_hResource, GetModuleState().baseInfo);
    dialog.DoModal(m_hWnd);
}

// ---------------------------------------------------------------------------------------------
// PrStartView and PrDisplaySpoolJob

namespace {

// Monitoring is off for the printer when it cannot be opened or its "HLXSetting" is 1.
bool IsMonitoringDisabled(const std::wstring& strPrinterName) {
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) return true;
    DWORD dwValue = 0, dwType = 0, cbNeeded = 0;
    const DWORD dwError = ::GetPrinterDataW(printer.Get(), const_cast<wchar_t*>(L"HLXSetting"), &dwType,
                                            reinterpret_cast<BYTE*>(&dwValue), sizeof(dwValue), &cbNeeded);
    return dwError == ERROR_SUCCESS && cbNeeded == sizeof(dwValue) && dwValue == 1;
}

// Offers the notification-area icon once: the host program asks the user when the printer's
// icon is enabled but has no logon entry yet.
void OfferEntryIcon(const CBaseInfo& info) {
    CTraceScope trace(nullptr);
    const std::wstring& strName = MapRecordName(info.PrinterName(), info.PortName());
    RegKey target;
    if (info.CurrentUserKey().empty() || !target.Open(HKEY_CURRENT_USER, info.CurrentUserKey(), false, KEY_READ) ||
        target.ReadDword(L"TrayIconEnable", 0) == 0) {
        return;
    }
    RegKey run;
    if (run.Open(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", false, KEY_READ) &&
        run.HasValue(strName.c_str())) {
        return;
    }
    std::wstring strHost;
    if (!LocateHostProgram(info.DriverName(), info.PrinterName(), L"Q_SRUN", L"QRUN2.EXE", strHost)) return;
    if (MultiEntryIconDlgCheck(info.PrinterName())) return;
    std::wstring strText;
    if (!FormatEntryIconSwitches(info.PrinterName(), strText)) return;
    std::wstring strCommand;
    const bool bStarted = StartWithParamFile(strHost, strText, strCommand);
    trace.Write(L"Entry icon param : %s\n", strCommand.c_str());
    if (!bStarted) trace.Write(L"Kick Error Entry icon dialog\n");
}

}  // namespace

int StartView(int nViewType, const wchar_t* pszPrinterName, const wchar_t* pszDriverName, const wchar_t* pszPortName,
              const wchar_t* pszModelId, const wchar_t* pszProfile, const wchar_t* pszResDllName,
              const uint8_t* pJobBlock, size_t cbJobBlock) {
    CTraceScope trace(L"PrStartView");
    auto Text = [](const wchar_t* psz) { return psz != nullptr ? psz : L"(null)"; };
    trace.Write(L"iViewType = %d\nlpszPrnName = %s\nlpszDrvName = %s\nlpszPortName = %s\nlpszModelID = %s\n"
                L"lpszDatName = %s\nlpszResDllName = %s\ndwJobInfoSize = %u\n",
                nViewType, Text(pszPrinterName), Text(pszDriverName), Text(pszPortName), Text(pszModelId),
                Text(pszProfile), Text(pszResDllName), static_cast<unsigned>(cbJobBlock));
    const std::wstring strPrinterName = pszPrinterName != nullptr ? pszPrinterName : L"";
    if (!strPrinterName.empty() && IsMonitoringDisabled(strPrinterName)) {
        trace.Write(L"func = PrStartView, Hlx is Invalid.\n");
        return 1;
    }
    ModuleState& state = GetModuleState();
    if (state.baseInfo.SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelId, pszProfile,
                                             pszResDllName, nullptr) == PRNINFO_NONE) {
        trace.Write(L"Error : SetPrinterInformation\n");
        return 1;
    }
    const CBaseInfo& info = state.baseInfo;
    CScopedModule resource = LoadResourceLibrary(info.ResDllName());
    if (!resource.IsValid()) {
        trace.Write(L"Error : LoadLibrary %s\n", info.ResDllName().c_str());
        return 1;
    }
    CScopedModule bitmaps = LoadResourceLibrary(info.BmpResName());
    const HINSTANCE hPreviousResource = state.hResource;
    const HINSTANCE hPreviousBitmap = state.hBitmap;
    state.hResource = resource.Get();
    state.hBitmap = bitmaps.Get();

    OfferEntryIcon(info);

    bool bRan = false;
    {
        CDetail detail(resource.Get());
        detail.DoModal(info.PrinterName(), info.PortName(), info.ModelId(), info.ProfileName(), nViewType, pJobBlock,
                       cbJobBlock);
        bRan = detail.HasRun() || detail.WasForwarded();
    }
    state.hResource = hPreviousResource;
    state.hBitmap = hPreviousBitmap;
    // A window that could not start is reported, not passed off as one that ran.
    trace.Write(L"Result : %d (%s)\n", bRan ? 0 : 1, bRan ? L"ran" : L"not opened");
    return bRan ? 0 : 1;
}

}  // namespace pm
