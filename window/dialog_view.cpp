#include "window/dialog_view.h"

#include <algorithm>

#include "core/decoding/printer_status.h"
#include "core/decoding/progress_info.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "window/action_view.h"
#include "window/ink_tank_view.h"
#include "window/progress_view.h"
#include "window/status_view.h"
#include "window/status_window_ids.h"
#include "window/support_view.h"
#include "window/tip_view.h"

namespace pm {

namespace {

const wchar_t* DialogTypeName(int nType) {
    switch (nType) {
        case HLX_DLGTYPE_POPUP: return L"HLX_DLGTYPE_POPUP";
        case HLX_DLGTYPE_DETAIL: return L"HLX_DLGTYPE_DETAIL";
        case HLX_DLGTYPE_PROGRESS: return L"HLX_DLGTYPE_PROGRESS";
        case HLX_DLGTYPE_HIDEPROGRESS: return L"HLX_DLGTYPE_HIDEPROGRESS";
        default: return L"?";
    }
}

}  // namespace

CDialogView::CDialogView() {
    m_apPanels[VIEW_STATUS] = std::make_unique<CStatusView>();
    m_apPanels[VIEW_PROGRESS] = std::make_unique<CProgressView>();
    m_apPanels[VIEW_SUPPORT] = std::make_unique<CSupportView>();
    m_apPanels[VIEW_INK] = std::make_unique<CInkTankView>();
    m_apPanels[VIEW_ACTION] = std::make_unique<CActionView>();
    m_apPanels[VIEW_TIPS] = std::make_unique<CTipView>();
}

CDialogView::~CDialogView() = default;

void CDialogView::SetInkPanel(std::unique_ptr<CViewPanel> pInkPanel) {
    if (pInkPanel) m_apPanels[VIEW_INK] = std::move(pInkPanel);
}

CStatusView& CDialogView::Status() const { return static_cast<CStatusView&>(*m_apPanels[VIEW_STATUS]); }
CProgressView& CDialogView::Progress() const { return static_cast<CProgressView&>(*m_apPanels[VIEW_PROGRESS]); }
CSupportView& CDialogView::Support() const { return static_cast<CSupportView&>(*m_apPanels[VIEW_SUPPORT]); }
CActionView& CDialogView::Action() const { return static_cast<CActionView&>(*m_apPanels[VIEW_ACTION]); }
CTipView& CDialogView::Tips() const { return static_cast<CTipView&>(*m_apPanels[VIEW_TIPS]); }

bool CDialogView::Initialize(HWND hWnd, HINSTANCE hResource, const PanelInitInfo& info) {
    CTraceScope trace(L"CDialogView::Initialize");
    m_hWnd = hWnd;
    m_hResource = hResource;
    m_info = info;
    for (size_t i = 0; i < VIEW_COUNT; ++i) {
        if (!m_apPanels[i]->Initialize(hWnd, hResource, info)) {
            trace.Write(L"panel %d failed\n", static_cast<int>(i));
            return false;
        }
    }
    RegKey target;
    if (!info.strTargetKey.empty()) target.Open(HKEY_CURRENT_USER, info.strTargetKey, false, KEY_ALL_ACCESS);
    Tips().SetDisplayTips(target.ReadDword(L"DisplayTips", 1) != 0);

    RECT rcWindow = {}, rcClient = {};
    ::GetWindowRect(hWnd, &rcWindow);
    ::GetClientRect(hWnd, &rcClient);
    m_nWidth = rcWindow.right - rcWindow.left;
    m_nHeight = rcWindow.bottom - rcWindow.top;
    m_nNonClientHeight = m_nHeight - rcClient.bottom;
    m_nDialogType = 0;
    m_nMainButtonType = IDS_CLOSE;
    m_nSubButtonType = 0;
    CollectDecorations();
    return true;
}

void CDialogView::CollectDecorations() {
    for (auto& vec : m_aDecorations) vec.clear();
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        const int idCtl = ::GetDlgCtrlID(hChild);
        if (std::any_of(m_apPanels.begin(), m_apPanels.end(), [&](const auto& p) { return p->OwnsControl(idCtl); })) {
            continue;
        }
        RECT rc = {};
        ::GetWindowRect(hChild, &rc);
        ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
        // The band whose top is the last one at or above the control's top.
        size_t nBand = VIEW_COUNT;
        for (size_t i = 0; i < VIEW_COUNT; ++i) {
            if (m_apPanels[i]->Top() <= rc.top && (nBand == VIEW_COUNT || m_apPanels[i]->Top() >= m_apPanels[nBand]->Top())) {
                nBand = i;
            }
        }
        if (nBand == VIEW_COUNT) continue;
        ::OffsetRect(&rc, 0, -m_apPanels[nBand]->Top());
        m_aDecorations[nBand].push_back({hChild, rc});
    }
}

void CDialogView::PlaceDecorations(size_t nPanel) {
    const CViewPanel& panel = *m_apPanels[nPanel];
    int cx = 0, cy = 0;
    panel.GetSize(cx, cy);
    for (const Decoration& decor : m_aDecorations[nPanel]) {
        ::SetWindowPos(decor.hWnd, nullptr, decor.rcFromPanelTop.left, panel.Top() + decor.rcFromPanelTop.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(decor.hWnd, panel.IsShown() && decor.rcFromPanelTop.top < cy ? SW_SHOWNA : SW_HIDE);
    }
}

int CDialogView::ChangeDialogType(int nType) {
    CTraceScope trace(L"CDialogView::ChangeDialogType");
    trace.Write(L"Dialog type : %s\n", DialogTypeName(nType));
    const int nPrevious = m_nDialogType;
    if (nType == m_nDialogType) return nPrevious;
    if (nType < HLX_DLGTYPE_POPUP || nType > HLX_DLGTYPE_HIDEPROGRESS) {
        trace.Write(L"unknown dialog type %d\n", nType);
        return nPrevious;
    }
    m_nDialogType = nType;
    if (nType == HLX_DLGTYPE_DETAIL && m_nMainButtonType == IDS_STOP) m_nMainButtonType = IDS_CLOSE;
    SetCaption(nType);
    ApplyLayout(nType);
    SetSystemMenu(nType);
    if (::IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
    ChangeDialogSize();
    ShowByType(0);
    if (nType != HLX_DLGTYPE_PROGRESS) Action().SetFocus();
    return nPrevious;
}

void CDialogView::ApplyLayout(int nType) {
    const bool bWindow = nType == HLX_DLGTYPE_POPUP || nType == HLX_DLGTYPE_DETAIL;
    Status().SetMode(nType == HLX_DLGTYPE_DETAIL ? STATUSVIEW_MODE_DETAIL : STATUSVIEW_MODE_POPUP);
    Status().Show(bWindow);
    Status().Enable(bWindow);
    Progress().Show(!bWindow);
    Progress().Enable(nType == HLX_DLGTYPE_PROGRESS);
    Support().Show(true);
    Support().Enable(nType != HLX_DLGTYPE_HIDEPROGRESS);
    Panel(VIEW_INK).Show(true);
    Panel(VIEW_INK).Enable(nType != HLX_DLGTYPE_HIDEPROGRESS);
    Action().SetMode(nType);
    Action().Show(bWindow);
    Action().Enable(bWindow);
    if (bWindow) ApplyButtons(m_nMainButtonType, m_nSubButtonType);
    Tips().Show(!bWindow);
    Tips().Enable(nType == HLX_DLGTYPE_PROGRESS);
}

void CDialogView::ApplyButtons(int nMainType, int nSubType) {
    Action().SetButtons(nMainType, nSubType);
    m_nMainButtonType = nMainType;
    m_nSubButtonType = nSubType;
}

void CDialogView::SetSystemMenu(int nType) {
    const bool bWindow = nType == HLX_DLGTYPE_POPUP || nType == HLX_DLGTYPE_DETAIL;
    EnableClose(bWindow && m_nMainButtonType == IDS_CLOSE);
    HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE);
    if (hMenu) ::EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | (bWindow ? MF_GRAYED : MF_ENABLED));
    const LONG_PTR nStyle = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    const LONG_PTR nNewStyle = bWindow ? (nStyle & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX)) : (nStyle | WS_MINIMIZEBOX);
    if (nNewStyle != nStyle) {
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, nNewStyle);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

void CDialogView::EnableClose(bool bEnable) const {
    if (HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        ::EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_GRAYED));
    }
}

bool CDialogView::IsCloseAllowed() const {
    HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE);
    if (hMenu == nullptr) return false;
    const UINT uState = ::GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND);
    return uState != static_cast<UINT>(-1) && (uState & (MF_GRAYED | MF_DISABLED)) == 0;
}

void CDialogView::SetCaption(int nType) {
    const std::wstring& strPrinter = m_info.strPrinterName;
    const std::wstring strName = strPrinter.empty() ? m_info.strPortName : strPrinter;
    if (nType == HLX_DLGTYPE_PROGRESS) {
        m_strCaption = strPrinter.empty() ? m_info.strPortName : strPrinter + L" - " + m_info.strPortName;
    } else {
        m_strCaption = LoadResourceText(m_hResource, IDS_STATUS_CAPTION) + L" : " + strName;
    }
    ::SetWindowTextW(m_hWnd, m_strCaption.c_str());
}

void CDialogView::ChangeDialogSize() {
    CTraceScope trace(L"CDialogView::ChangeDialogSize");
    int y = 0;
    for (size_t i = 0; i < VIEW_COUNT; ++i) {
        CViewPanel& panel = *m_apPanels[i];
        if (panel.IsShown()) {
            panel.Move(0, y);
            int cx = 0, cy = 0;
            panel.GetSize(cx, cy);
            y += cy;
        }
        PlaceDecorations(i);
    }
    RECT rcClient = {};
    ::GetClientRect(m_hWnd, &rcClient);
    RECT rc = {0, 0, rcClient.right, y};
    ::AdjustWindowRectEx(&rc, static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)));
    m_nHeight = rc.bottom - rc.top;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CDialogView::ShowByType(int nType) {
    if (!m_bShown) return;
    switch (nType != 0 ? nType : m_nDialogType) {
        case HLX_DLGTYPE_PROGRESS:
            ::ShowWindow(m_hWnd, SW_SHOWNA);
            ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            break;
        case HLX_DLGTYPE_HIDEPROGRESS:
            ::ShowWindow(m_hWnd, SW_HIDE);
            break;
        default:
            ::ShowWindow(m_hWnd, SW_SHOW);
            ::SetForegroundWindow(m_hWnd);
            break;
    }
}

void CDialogView::ShowRequest(bool bShow) {
    m_bShown = bShow;
    ::ShowWindow(m_hWnd, bShow && m_nDialogType != HLX_DLGTYPE_HIDEPROGRESS ? SW_SHOW : SW_HIDE);
}

int CDialogView::VisibleMainType(int nType, int nMainType, int nKeepButtons) {
    if (nType == HLX_DLGTYPE_DETAIL &&
        (nMainType == IDS_STOP || nMainType == IDS_INK_STOPRESET || (nMainType == IDS_INK_CANCEL && nKeepButtons != 0))) {
        return IDS_CLOSE;
    }
    return nMainType;
}

void CDialogView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) {
    CTraceScope trace(L"CDialogView::SetViewStatus");
    if (m_nDialogType == HLX_DLGTYPE_PROGRESS && ::IsIconic(m_hWnd)) {
        // Minimised, the progress meter shows only in its caption.
        PMJobRecord record = {};
        std::wstring strCaption = m_strCaption;
        if (pProgress != nullptr && pProgress->GetProgressData(record, 0) && record.adwSheets[1] != 0) {
            const unsigned long long ullPercent =
                std::min<unsigned long long>(100, static_cast<unsigned long long>(record.adwSheets[0]) * 100 / record.adwSheets[1]);
            wchar_t szPrefix[32] = {};
            swprintf(szPrefix, 32, L"(%d%%) ", static_cast<int>(ullPercent));
            strCaption = szPrefix + m_strCaption;
        }
        ::SetWindowTextW(m_hWnd, strCaption.c_str());
        trace.Write(L"CDialogView::SetViewStatus exit\n");
        return;
    }
    for (auto& pPanel : m_apPanels) pPanel->SetViewStatus(pStatus, pProgress);
    if ((m_nDialogType == HLX_DLGTYPE_POPUP || m_nDialogType == HLX_DLGTYPE_DETAIL) && pStatus != nullptr) {
        const int nMain = VisibleMainType(m_nDialogType, pStatus->GetButtonSet(), pStatus->KeepButtons());
        const int nSub = pStatus->GetSpecialAction();
        if (nMain != m_nMainButtonType || nSub != m_nSubButtonType) {
            trace.Write(L"Button Condition Change\n");
            ApplyButtons(nMain, nSub);
            EnableClose(nMain == IDS_CLOSE);
        }
    }
    trace.Write(L"CDialogView::SetViewStatus exit\n");
}

void CDialogView::OnSize(UINT nSizeType) {
    if (nSizeType == SIZE_RESTORED && !m_strCaption.empty()) ::SetWindowTextW(m_hWnd, m_strCaption.c_str());
}

void CDialogView::EnableMainSubButtons(bool bEnable) { Action().EnableMainSubButtons(bEnable); }
void CDialogView::EnablePauseButton(bool bEnable) { Progress().EnablePauseButton(bEnable); }
void CDialogView::EnableStopCancelButtons(bool bEnable) { Progress().EnableStopButtons(bEnable); }

bool CDialogView::IsDisplayTips() const { return Tips().IsDisplayTips(); }

void CDialogView::SetDisplayTips(bool bDisplay) {
    CTraceScope trace(L"CDialogView::SetDisplayTips");
    if (bDisplay == Tips().IsDisplayTips()) return;
    Tips().SetDisplayTips(bDisplay);
    ChangeDialogSize();
    RegKey target;
    if (m_info.strTargetKey.empty() || !target.Open(HKEY_CURRENT_USER, m_info.strTargetKey, false, KEY_ALL_ACCESS) ||
        !target.WriteDword(L"DisplayTips", bDisplay ? 1 : 0)) {
        trace.Write(L"DisplayTips not stored\n");
    }
}

void CDialogView::SetSupportState(bool bHtmlAvailable, bool bTargetPresent) {
    Support().SetSupportState(bHtmlAvailable, bTargetPresent);
    if (m_nDialogType != 0) ChangeDialogSize();  // the support band takes room only with a target
}

void CDialogView::SetInkOrderAvailable(bool bAvailable) {
    Progress().SetInkOrderAvailable(bAvailable);
    Action().SetInkOrderAvailable(bAvailable);
}

void CDialogView::StopAll() {
    for (auto& pPanel : m_apPanels) pPanel->Stop();
}

bool CDialogView::DrawItem(UINT idCtl, const DRAWITEMSTRUCT* pDraw) {
    for (auto& pPanel : m_apPanels) {
        if (pPanel->DrawItem(idCtl, pDraw)) return true;
    }
    return false;
}

}  // namespace pm
