// The status window's calls into the dialogs and the ordering pieces it starts: the job wait
// dialogs, the genuine-cartridge check, the trouble-shooting actions, ink ordering and the ink
// monitor.
#include "consumables/ink_monitor.h"
#include "consumables/ink_order.h"
#include "core/frame/module_state.h"
#include "shared/model_profile.h"
#include "shared/trace_log.h"
#include "window/detail.h"
#include "window/job_wait_dlg.h"
#include "window/trouble_shoot.h"

namespace pm {

int CDetail::RunWaitDialog(DWORD dwReason, DWORD dwJobId) {
    CTraceScope trace(L"CDetail::RunWaitDialog");
    // The printer name, or the port name for a network printer without a queue name.
    const int bUsePrinterName = m_bNoPrinterName ? 0 : 1;
    const std::wstring& strName = m_bNoPrinterName ? m_strPortName : m_strPrinterName;
    if (dwReason == VKM_WAIT_INKSET) {
        const int nLanguage = CModelProfile(m_strProfile).ReadInt(m_strModelId, L"Language", 0);
        CInkSetDlg dialog(m_hResource, m_decoder, nLanguage, m_timings.status);
        return static_cast<int>(dialog.DoModal(dwReason, m_pMeter.get(), bUsePrinterName, strName.c_str(), dwJobId));
    }
    CDoubleSidesDlg dialog(m_hResource, GetModuleState().hBitmap);
    return static_cast<int>(dialog.DoModal(dwReason, m_pMeter.get(), bUsePrinterName, strName.c_str(), dwJobId));
}

int CDetail::RunGenuineCheck(DWORD dwJobId) {
    CTraceScope trace(L"CDetail::RunGenuineCheck");
    trace.Write(L"job %#x : the genuine-cartridge check is not part of this library\n", dwJobId);
    return 0;
}

void CDetail::RunTroubleShooting(const TroubleInfo& info) {
    const TroublePrinter printer{m_strPrinterName, m_strDriverName, m_strPortName, m_strModelId};
    pm::RunTroubleShooting(m_hWnd, info, printer, GetModuleState().baseInfo.UtilityDllName(), m_hResource,
                           GetModuleState().hBitmap);
}

void CDetail::PopupInkOrder() {
    CTraceScope trace(L"CDetail::PopupInkOrder");
    std::unique_ptr<CPrinterStatus> pStatus = CopyStatus();
    if (!pStatus || m_strTargetKey.empty()) return;
    pm::PopupInkOrder(*pStatus, m_strTargetKey);
}

void CDetail::PopupInkMonitor() {
    CTraceScope trace(L"CDetail::PopupInkMonitor");
    if (m_strDriverName.empty() || m_strTargetKey.empty()) return;
    std::unique_ptr<CPrinterStatus> pStatus = CopyStatus();
    const InkMonitorPrinter printer{m_strPrinterName, m_strDriverName, m_strPortName, m_strModelId};
    pm::PopupInkMonitor(pStatus.get(), printer, m_strTargetKey, m_decoder.InkColorNum());
}

void CDetail::OpenBuyPage() const {
    CTraceScope trace(L"CDetail::OpenBuyPage");
    CInkOrder().OpenBuyPage();
}

bool CDetail::IsInkOrderOffered() const {
    CInkOrder order;
    return order.IsEnabled() && order.IsOrderKeyPresent(m_strDriverName);
}

void CDetail::StartInkOrder() const {
    if (m_strTargetKey.empty()) return;
    CInkOrder order;
    if (!order.IsEnabled()) return;
    order.InitLevels(m_strTargetKey);
    order.SetDisableState(m_strTargetKey, 0);
}

void CDetail::ClearInkOrderDisabled() const {
    if (m_strTargetKey.empty()) return;
    CInkOrder order;
    if (order.IsEnabled()) order.SetDisableState(m_strTargetKey, 0);
}

}  // namespace pm
