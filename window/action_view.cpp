/*
 * Works out the visibility and enabled state of the panel's four controls from a few stored flags.
 * The setters change a flag and then call ApplyControls, which derives every control's state
 * afresh, so the order of the setter calls does not matter to the result. Initialize must come
 * first, as it records the template's button widths and gap, which FitButtons uses as minimum
 * sizes whenever SetButtons changes the captions.
 */
#include "window/action_view.h"

#include <algorithm>
#include <iterator>

#include "core/decoding/printer_status.h"
#include "shared/trace_log.h"
#include "window/status_window_ids.h"

namespace pm {

namespace {
// A COLORREF is laid out as 0x00BBGGRR, so this is red FF, green CC, blue 00: an amber yellow.
constexpr COLORREF kBuyButtonFill = 0x00CCFF;
}

CActionView::CActionView()
    : CViewPanel(IDC_MARK_ACTION_TOP, IDC_MARK_TIPS_TOP, {IDOK, IDC_SUB_BTN, IDC_ACTION_BUY_BTN, IDC_ACTION_QUEUE_LINK}) {}

bool CActionView::Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) {
    CTraceScope trace(L"CActionView::Initialize");
    if (!CViewPanel::Initialize(hDlg, hResource, info)) return false;
    m_buyButton.Attach(hDlg, IDC_ACTION_BUY_BTN, hResource, IDS_BUY_INK, kBuyButtonFill, FW_BOLD);
    // Mode 0 is neither popup nor detail, so ApplyControls keeps the main and sub buttons hidden
    // until SetMode picks one of the two.
    m_nMode = 0;
    const RECT rcMain = ControlRect(IDOK);
    const RECT rcSub = ControlRect(IDC_SUB_BTN);
    // Measured before any caption has widened the buttons. With the sub button at 100 to 175 and
    // the main at 181 to 256, both widths are 75 and the gap is 6.
    m_cxMainTemplate = rcMain.right - rcMain.left;
    m_cxSubTemplate = rcSub.right - rcSub.left;
    m_cxGap = rcMain.left - rcSub.right;
    return true;
}

bool CActionView::Enable(bool bEnable) {
    const bool bPrevious = CViewPanel::Enable(bEnable);
    // Runs after the base class, so that a control without a caption or without ink ordering ends
    // up disabled even when the panel is enabled.
    ApplyControls();
    return bPrevious;
}

bool CActionView::Show(bool bShow) {
    const bool bPrevious = CViewPanel::Show(bShow);
    ApplyControls();
    return bPrevious;
}

int CActionView::SetMode(int nMode) {
    const int nPrevious = m_nMode;
    m_nMode = nMode;
    ApplyControls();
    return nPrevious;
}

void CActionView::SetInkOrderAvailable(bool bAvailable) {
    m_bInkOrder = bAvailable;
    ApplyControls();
}

void CActionView::SetButtons(int nMainType, int nSubType) {
    const std::pair<int, int> buttons[] = {{IDOK, nMainType}, {IDC_SUB_BTN, nSubType}};
    for (const auto& [idCtl, nType] : buttons) {
        const std::wstring strCaption = nType != 0 ? LoadResourceText(m_hResource, static_cast<UINT>(nType)) : std::wstring();
        const bool bCaption = !strCaption.empty();
        // Without a new caption the old text stays in the control; the cleared flag is what hides
        // the button and keeps that text out of the fitting.
        if (bCaption) ::SetDlgItemTextW(m_hDlg, idCtl, strCaption.c_str());
        (idCtl == IDOK ? m_bMainCaption : m_bSubCaption) = bCaption;
    }
    // Comes after the captions are set, because CaptionWidth reads the text back from the
    // controls.
    FitButtons();
    ApplyControls();
}

// Measures the control's current text in its own font. A missing control or device context gives
// 0, which leaves the template width in force in FitButtons.
int CActionView::CaptionWidth(int idCtl) const {
    HWND hCtl = ::GetDlgItem(m_hDlg, idCtl);
    if (hCtl == nullptr) return 0;
    wchar_t szText[256] = {};
    const int nLength = ::GetWindowTextW(hCtl, szText, static_cast<int>(std::size(szText)));
    HDC hdc = ::GetDC(hCtl);
    if (hdc == nullptr) return 0;
    HGDIOBJ hOld = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(::SendMessageW(hCtl, WM_GETFONT, 0, 0)));
    RECT rcText = {0, 0, 0, 0};
    ::DrawTextW(hdc, szText, nLength, &rcText, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(hdc, hOld);
    ::ReleaseDC(hCtl, hdc);
    // The button's frame and a margin of one average character each side, as the template gives.
    RECT rcMargin = {0, 0, 8, 0};
    ::MapDialogRect(m_hDlg, &rcMargin);
    // Eight dialog units are two average characters, added on each side. With a 6 pixel average
    // character the margin is 12, so a 60 pixel text needs 84.
    return rcText.right + 2 * rcMargin.right;
}

// The main button's right edge stays fixed, so repeated calls do not drift, and a short caption
// brings the template width back. Take widths of 75, a gap of 6, the main's right edge at 256, the
// link's at 50 and a main caption needing 120: the main starts at 136, the sub ends at 130 and is
// cut from 75 to 74 to start at 56.
void CActionView::FitButtons() {
    if (m_cxMainTemplate <= 0) return;
    HWND hMain = ::GetDlgItem(m_hDlg, IDOK);
    HWND hSub = ::GetDlgItem(m_hDlg, IDC_SUB_BTN);
    if (hMain == nullptr || hSub == nullptr) return;
    const RECT rcMain = ControlRect(IDOK);
    const RECT rcSub = ControlRect(IDC_SUB_BTN);
    const RECT rcQueue = ControlRect(IDC_ACTION_QUEUE_LINK);
    const int cxMain = std::max(m_cxMainTemplate, m_bMainCaption ? CaptionWidth(IDOK) : 0);
    int cxSub = std::max(m_cxSubTemplate, m_bSubCaption ? CaptionWidth(IDC_SUB_BTN) : 0);
    const int xMain = std::max<int>(rcMain.right - cxMain, rcQueue.right + m_cxGap);
    const int xSubRight = xMain - m_cxGap;
    // The sub button gives way when space runs out, down to a width of 0.
    cxSub = std::min(cxSub, std::max(0, static_cast<int>(xSubRight - (rcQueue.right + m_cxGap))));
    ::SetWindowPos(hMain, nullptr, xMain, rcMain.top, rcMain.right - xMain, rcMain.bottom - rcMain.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(hSub, nullptr, xSubRight - cxSub, rcSub.top, cxSub, rcSub.bottom - rcSub.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// Stores nothing and ignores the mode: the next ApplyControls sets both buttons from the panel's
// flags again.
void CActionView::EnableMainSubButtons(bool bEnable) const {
    EnableControl(IDOK, bEnable && m_bMainCaption);
    EnableControl(IDC_SUB_BTN, bEnable && m_bSubCaption);
}

void CActionView::ApplyControls() const {
    const bool bButtons = ButtonsInMode();
    ShowControl(IDOK, m_bShown && bButtons && m_bMainCaption);
    EnableControl(IDOK, m_bEnabled && bButtons && m_bMainCaption);
    ShowControl(IDC_SUB_BTN, m_bShown && bButtons && m_bSubCaption);
    EnableControl(IDC_SUB_BTN, m_bEnabled && bButtons && m_bSubCaption);
    // The buy button follows ink ordering and the link only the panel, so neither depends on the
    // mode.
    ShowControl(IDC_ACTION_BUY_BTN, m_bShown && m_bInkOrder);
    EnableControl(IDC_ACTION_BUY_BTN, m_bEnabled && m_bInkOrder);
    ShowControl(IDC_ACTION_QUEUE_LINK, m_bShown);
    EnableControl(IDC_ACTION_QUEUE_LINK, m_bEnabled);
}

bool CActionView::SetFocus() {
    int idCtl = 0;
    if (m_nMode == ACTIONVIEW_MODE_POPUP) idCtl = IDC_SUB_BTN;
    if (m_nMode == ACTIONVIEW_MODE_DETAIL) idCtl = IDOK;
    HWND hCtl = idCtl ? ::GetDlgItem(m_hDlg, idCtl) : nullptr;
    // Reads the control's own WS_VISIBLE bit, unlike IsWindowVisible, which is also false while a
    // parent is hidden. The button can thus be chosen before the dialog appears.
    if (hCtl == nullptr || (::GetWindowLongPtrW(hCtl, GWL_STYLE) & WS_VISIBLE) == 0 || !::IsWindowEnabled(hCtl)) {
        return false;
    }
    // Through the dialog manager, so the default button follows the focus.
    ::SendMessageW(m_hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hCtl), TRUE);
    return true;
}

// The control id is not needed, as Draw compares window handles and returns false for other
// controls.
bool CActionView::DrawItem(UINT, const DRAWITEMSTRUCT* pDraw) { return m_buyButton.Draw(pDraw); }

}  // namespace pm
