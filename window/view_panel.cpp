/*
 * Keeps a band of dialog controls together and moves them as a block. Initialize has to run first,
 * because it stores the dialog and measures the band between its two markers; Move then works
 * relative to that stored position. Enable and Show here store flags and leave the controls
 * untouched.
 */
#include "window/view_panel.h"

#include <algorithm>

#include "shared/trace_log.h"

namespace pm {

CViewPanel::CViewPanel(int idTop, int idBottom, std::initializer_list<int> controls)
    : m_idTop(idTop), m_idBottom(idBottom), m_vecControls(controls) {
    // The markers join the list so that they move with the band. AddControl skips an id already
    // listed, since Move would shift a doubled one twice.
    AddControl(idTop);
    AddControl(idBottom);
}

bool CViewPanel::Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo&) {
    m_hDlg = hDlg;
    m_hResource = hResource;
    return MeasureBand(m_idTop, m_idBottom);
}

bool CViewPanel::Enable(bool bEnable) {
    const bool bPrevious = m_bEnabled;
    m_bEnabled = bEnable;
    return bPrevious;
}

bool CViewPanel::Show(bool bShow) {
    const bool bPrevious = m_bShown;
    m_bShown = bShow;
    return bPrevious;
}

void CViewPanel::GetSize(int& nWidth, int& nHeight) const {
    nWidth = m_nWidth;
    nHeight = m_nHeight;
}

void CViewPanel::Move(int x, int y) {
    // With the band at (0, 40), Move(0, 100) shifts the controls down by 60 and stores the new
    // corner, so repeating the call does nothing.
    const int dx = x - m_nLeft;
    const int dy = y - m_nTop;
    if (dx == 0 && dy == 0) return;
    for (int idCtl : m_vecControls) MoveControl(idCtl, dx, dy);
    m_nLeft = x;
    m_nTop = y;
}

void CViewPanel::MoveControl(int idCtl, int dx, int dy) {
    HWND hCtl = ::GetDlgItem(m_hDlg, idCtl);
    if (hCtl == nullptr) return;
    const RECT rc = ControlRect(idCtl);
    ::SetWindowPos(hCtl, nullptr, rc.left + dx, rc.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CViewPanel::OwnsControl(int idCtl) const {
    return std::find(m_vecControls.begin(), m_vecControls.end(), idCtl) != m_vecControls.end();
}

bool CViewPanel::MeasureBand(int idTop, int idBottom) {
    CTraceScope trace(L"CViewPanel::MeasureBand");
    if (::GetDlgItem(m_hDlg, idTop) == nullptr || ::GetDlgItem(m_hDlg, idBottom) == nullptr) {
        trace.Write(L"marker missing : %d, %d\n", idTop, idBottom);
        return false;
    }
    RECT rcClient = {};
    ::GetClientRect(m_hDlg, &rcClient);
    const RECT rcTop = ControlRect(idTop);
    const RECT rcBottom = ControlRect(idBottom);
    m_nLeft = 0;
    m_nTop = rcTop.top;
    m_nWidth = rcClient.right - rcClient.left;
    // Measured from top edge to top edge: tops of 40 and 112 give 72, and markers in reverse order
    // give 0.
    m_nHeight = std::max(0, static_cast<int>(rcBottom.top - rcTop.top));
    return true;
}

void CViewPanel::AddControl(int idCtl) {
    if (!OwnsControl(idCtl)) m_vecControls.push_back(idCtl);
}

RECT CViewPanel::ControlRect(int idCtl) const {
    RECT rc = {};
    HWND hCtl = ::GetDlgItem(m_hDlg, idCtl);
    // The empty rectangle looks like a position at (0, 0), so MeasureBand and MoveControl check
    // that the control exists first.
    if (hCtl == nullptr) return rc;
    ::GetWindowRect(hCtl, &rc);
    ::MapWindowPoints(HWND_DESKTOP, m_hDlg, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

void CViewPanel::ShowControl(int idCtl, bool bShow) const {
    // SW_SHOWNA shows the control without activating it.
    if (HWND hCtl = ::GetDlgItem(m_hDlg, idCtl)) ::ShowWindow(hCtl, bShow ? SW_SHOWNA : SW_HIDE);
}

void CViewPanel::EnableControl(int idCtl, bool bEnable) const {
    if (HWND hCtl = ::GetDlgItem(m_hDlg, idCtl)) ::EnableWindow(hCtl, bEnable ? TRUE : FALSE);
}

}  // namespace pm
